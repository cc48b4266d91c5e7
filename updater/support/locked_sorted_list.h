// Values kept in the order of a 32-bit key compared as unsigned, behind a
// lock: an auto-reset event created signalled, waited on before every
// operation and set after it. The lock is not re-entrant, so no operation
// calls another.
#pragma once

#include "compat/handles.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

template <typename Value>
class CLockedSortedList {
public:
    CLockedSortedList() : m_lock(CreateEventA(nullptr, FALSE, TRUE, nullptr)) { }
    CLockedSortedList(const CLockedSortedList&) = delete;
    CLockedSortedList& operator=(const CLockedSortedList&) = delete;

    // False when the lock could not be made; then every operation fails.
    bool Valid() const { return m_lock.Valid(); }

    // Inserts after any values of an equal key. False when out of memory.
    bool Add(uint32_t key, const Value& value)
    {
        Hold hold(*this);
        if (!hold.held)
            return false;
        const size_t at = std::upper_bound(m_keys.begin(), m_keys.end(), key) - m_keys.begin();
        try {
            m_keys.insert(m_keys.begin() + at, key);
        } catch (const std::bad_alloc&) {
            return false;
        }
        try {
            m_values.insert(m_values.begin() + at, value);
        } catch (const std::bad_alloc&) {
            m_keys.erase(m_keys.begin() + at);
            return false;
        }
        return true;
    }

    size_t Count() const
    {
        Hold hold(*this);
        return hold.held ? m_keys.size() : 0;
    }

    // The value at `index` in key order; false when there is none.
    bool ValueAt(size_t index, Value& out) const
    {
        Hold hold(*this);
        if (!hold.held || index >= m_values.size())
            return false;
        out = m_values[index];
        return true;
    }

    // The first value of `key`; false when the key is not there.
    bool Find(uint32_t key, Value& out) const
    {
        Hold hold(*this);
        if (!hold.held)
            return false;
        const auto it = std::lower_bound(m_keys.begin(), m_keys.end(), key);
        if (it == m_keys.end() || *it != key)
            return false;
        out = m_values[it - m_keys.begin()];
        return true;
    }

    bool RemoveAt(size_t index)
    {
        Hold hold(*this);
        if (!hold.held || index >= m_keys.size())
            return false;
        m_keys.erase(m_keys.begin() + index);
        m_values.erase(m_values.begin() + index);
        return true;
    }

    // Removes the first value of `key`; false when the key is not there.
    bool RemoveKey(uint32_t key)
    {
        Hold hold(*this);
        if (!hold.held)
            return false;
        const auto it = std::lower_bound(m_keys.begin(), m_keys.end(), key);
        if (it == m_keys.end() || *it != key)
            return false;
        const size_t at = it - m_keys.begin();
        m_keys.erase(m_keys.begin() + at);
        m_values.erase(m_values.begin() + at);
        return true;
    }

    void Clear()
    {
        Hold hold(*this);
        if (!hold.held)
            return;
        m_keys.clear();
        m_values.clear();
    }

private:
    // Holds the event lock for a scope.
    struct Hold {
        explicit Hold(const CLockedSortedList& list) : event(list.m_lock.Get())
        {
            held = event && WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0;
        }
        ~Hold()
        {
            if (held)
                SetEvent(event);
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        HANDLE event;
        bool held = false;
    };

    COwnedHandle m_lock;  // the event lock; guards both vectors
    std::vector<uint32_t> m_keys;
    std::vector<Value> m_values;  // parallel to m_keys
};
