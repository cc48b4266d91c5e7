// A value per window handle, shared by all threads. A window property would
// serve, but under Wine every property read is a server round trip, and
// these tables are read for every message.
#pragma once

#include <windows.h>

#include <new>
#include <unordered_map>
#include <vector>

template <typename T>
class CWindowTable {
public:
    CWindowTable() = default;
    CWindowTable(const CWindowTable&) = delete;
    CWindowTable& operator=(const CWindowTable&) = delete;

    // The window's value; T() for a window without one.
    T Find(HWND window) const
    {
        AcquireSRWLockShared(&m_lock);
        auto it = m_values.find(window);
        T value = it == m_values.end() ? T() : it->second;
        ReleaseSRWLockShared(&m_lock);
        return value;
    }

    // False when there is no memory for the entry.
    bool Set(HWND window, T value)
    {
        bool stored = true;
        AcquireSRWLockExclusive(&m_lock);
        try {
            m_values[window] = value;
        } catch (const std::bad_alloc&) {
            stored = false;
        }
        ReleaseSRWLockExclusive(&m_lock);
        return stored;
    }

    void Erase(HWND window)
    {
        AcquireSRWLockExclusive(&m_lock);
        m_values.erase(window);
        ReleaseSRWLockExclusive(&m_lock);
    }

    // Forgets the window only while its value is `expected`.
    void EraseIf(HWND window, T expected)
    {
        AcquireSRWLockExclusive(&m_lock);
        auto it = m_values.find(window);
        if (it != m_values.end() && it->second == expected)
            m_values.erase(it);
        ReleaseSRWLockExclusive(&m_lock);
    }

    // The windows with a value (as many as memory allows).
    std::vector<HWND> Windows() const
    {
        std::vector<HWND> windows;
        AcquireSRWLockShared(&m_lock);
        try {
            windows.reserve(m_values.size());
            for (const auto& entry : m_values)
                windows.push_back(entry.first);
        } catch (const std::bad_alloc&) {
            // The windows gathered so far.
        }
        ReleaseSRWLockShared(&m_lock);
        return windows;
    }

private:
    mutable SRWLOCK m_lock = SRWLOCK_INIT;
    std::unordered_map<HWND, T> m_values;
};
