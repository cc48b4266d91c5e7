// The stand-in's call machinery: the lock, scripted answers, the call log,
// blocking with the wait hook, enumeration items, and the room event thread.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "outside/mirelle/include/mirelle.h"
#include "outside/mirelle/include/mirelle_test.h"

namespace mirelle {

// Guards all shared state of the stand-in. Never held while a hook
// runs or a call sleeps.
std::mutex& StateLock();

struct ScriptedAnswer {
    uint32_t result = 0;
    int32_t latencyMs = 0;
    std::vector<uint8_t> out;
    std::vector<std::vector<uint8_t>> items;
};

using Bytes = std::vector<uint8_t>;
using ItemList = std::vector<Bytes>;

template <class T>
uint32_t ToWord(T value)
{
    if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>) {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value));
    } else {
        return static_cast<uint32_t>(value);
    }
}

template <class T>
Bytes RecordBytes(const T& record)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&record);
    return Bytes(p, p + sizeof(T));
}

// One library call from entry to return. Logs itself, takes the function's
// next scripted answer when there is one.
class Call {
public:
    template <class... Args>
    Call(const char* function, int32_t timeLimit, MRL_WAIT_HOOK hook, void* context, Args... args)
        : m_time(timeLimit), m_hook(hook), m_context(context)
    {
        const uint32_t words[] = {ToWord(args)..., 0};
        Begin(function, words, sizeof...(Args));
    }

    bool Scripted() const { return m_scripted; }
    const ScriptedAnswer& Script() const { return m_script; }

    // Blocks for the call's latency, asking the wait hook every 25 ms.
    // Returns 0 when the answer came, MRL_E_ABANDONED or MRL_E_TIMEOUT.
    uint32_t Wait();

    // Asks the wait hook once (between enumeration items); false = abandon.
    bool StillWanted();

    // Copies the scripted out bytes into a record of `capacity` bytes.
    void CopyScriptedOut(void* out, size_t capacity) const;

    // Hands items to the item hook, asking the wait hook between them.
    // Returns 0, or MRL_E_ABANDONED when either hook answered 0.
    uint32_t DeliverItems(MRL_ITEM_HOOK itemHook, void* itemContext, const ItemList& items);

    // Records the result in the log and returns it.
    uint32_t Finish(uint32_t result);

private:
    void Begin(const char* function, const uint32_t* words, size_t count);

    int32_t m_time;
    MRL_WAIT_HOOK m_hook;
    void* m_context;
    std::string m_function;
    size_t m_logIndex = 0;
    bool m_scripted = false;
    ScriptedAnswer m_script;
};

// Serves a call that returns at most one out record: the scripted answer or
// the world's (`body` runs under the state lock after the wait).
template <class Body>
uint32_t Serve(Call& call, void* out, size_t outSize, Body body)
{
    uint32_t r = call.Wait();
    if (r != 0)
        return call.Finish(r);
    if (call.Scripted()) {
        call.CopyScriptedOut(out, outSize);
        return call.Finish(call.Script().result);
    }
    {
        std::lock_guard<std::mutex> lock(StateLock());
        r = body();
    }
    return call.Finish(r);
}

// Serves an enumeration: `produce` fills the item list under the state lock.
template <class Produce>
uint32_t ServeEnum(Call& call, MRL_ITEM_HOOK itemHook, void* itemContext, Produce produce)
{
    uint32_t r = call.Wait();
    if (r != 0)
        return call.Finish(r);
    ItemList items;
    if (call.Scripted()) {
        items = call.Script().items;
        r = call.Script().result;
    } else {
        std::lock_guard<std::mutex> lock(StateLock());
        r = produce(items);
    }
    uint32_t delivered = call.DeliverItems(itemHook, itemContext, items);
    return call.Finish(delivered != 0 ? delivered : r);
}

// ---- Rooms and their events ----

// Registers an entered room and returns its handle. Its events are queued
// but not delivered before ActivateRoomLink, called as the entry returns.
uint32_t OpenRoomLink(uint32_t roomId, MRL_ROOM_EVENT_HOOK hook, void* context);
void ActivateRoomLink(uint32_t handle);
// Ends a room: from the return of this function on no event of it starts.
// Never waits, not even for a hook call in progress.
void CloseRoomLink(uint32_t handle);
// The world's room id of an entered room, or 0.
uint32_t RoomIdOf(uint32_t handle);
// Every entered room: handle and world room id (state lock held).
std::vector<std::pair<uint32_t, uint32_t>> EnteredRoomsLocked();
// Queues an event; `pointerOffset` gets the payload's address (~0u: none).
// The state lock must be held by the caller when `locked` is true.
void QueueRoomEvent(uint32_t handle, uint32_t event, Bytes data, Bytes payload,
                    uint32_t pointerOffset, bool locked);
// Queues an event whose data is one record without a payload (lock held).
template <class T>
void QueuePlain(uint32_t handle, uint32_t event, const T& data)
{
    QueueRoomEvent(handle, event, RecordBytes(data), {}, ~0u, true);
}
void HoldRoomEvents(bool hold);
uint32_t DeliveredEvents();
uint32_t Violations();

// Test control: everything back to the start.
void ResetEngine();
void SetLatency(const char* function, uint32_t ms);
void PushAnswer(const char* function, ScriptedAnswer answer);
uint32_t LogCount();
bool LogEntry(uint32_t index, MRLT_LOG_ENTRY* entry);

}  // namespace mirelle
