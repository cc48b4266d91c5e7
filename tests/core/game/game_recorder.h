// A channel message handler for tests: records what it is given, can stop
// delivery after a number of messages, and lets a test wait for a message.
#pragma once

#include <windows.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "core/game/game_channel.h"

namespace gametest {

class Recorder {
public:
    Recorder()
    {
        InitializeCriticalSection(&m_lock);
        m_event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    }
    ~Recorder()
    {
        CloseHandle(m_event);
        DeleteCriticalSection(&m_lock);
    }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // The handler returns `result` for message number `n` (1-based), 0 otherwise.
    void StopAt(size_t n, uint32_t result)
    {
        m_stopAt = n;
        m_stopResult = result;
    }

    static uint32_t Handler(GAME_CONN*, void* context, uint16_t id, const uint8_t* data,
                            uint16_t length)
    {
        return static_cast<Recorder*>(context)->Take(id, data, length);
    }

    uint32_t Take(uint16_t id, const uint8_t* data, uint16_t length)
    {
        EnterCriticalSection(&m_lock);
        m_messages.emplace_back(id, std::vector<uint8_t>(data, data + length));
        const size_t n = m_messages.size();
        LeaveCriticalSection(&m_lock);
        SetEvent(m_event);
        return n == m_stopAt ? m_stopResult : 0;
    }

    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> Messages()
    {
        EnterCriticalSection(&m_lock);
        auto copy = m_messages;
        LeaveCriticalSection(&m_lock);
        return copy;
    }

    std::vector<uint16_t> Ids()
    {
        std::vector<uint16_t> ids;
        for (const auto& m : Messages())
            ids.push_back(m.first);
        return ids;
    }

    size_t Count() { return Messages().size(); }

    void Clear()
    {
        EnterCriticalSection(&m_lock);
        m_messages.clear();
        LeaveCriticalSection(&m_lock);
    }

    // Waits until a message with `id` was recorded.
    bool WaitFor(uint16_t id, DWORD timeoutMs = 10000)
    {
        const DWORD start = GetTickCount();
        for (;;) {
            for (const auto& m : Messages())
                if (m.first == id)
                    return true;
            const DWORD elapsed = GetTickCount() - start;
            if (elapsed >= timeoutMs)
                return false;
            WaitForSingleObject(m_event, timeoutMs - elapsed < 50 ? timeoutMs - elapsed : 50);
        }
    }

    // Waits until at least `n` messages were recorded.
    bool WaitCount(size_t n, DWORD timeoutMs = 10000)
    {
        const DWORD start = GetTickCount();
        while (Count() < n) {
            if (GetTickCount() - start >= timeoutMs)
                return false;
            WaitForSingleObject(m_event, 50);
        }
        return true;
    }

private:
    CRITICAL_SECTION m_lock;
    HANDLE m_event;
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> m_messages;  // guarded by m_lock
    size_t m_stopAt = 0;
    uint32_t m_stopResult = 0;
};

}  // namespace gametest
