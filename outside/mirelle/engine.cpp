/*
 * Plays the part of a remote service for its callers: it logs calls, times their answers and
 * delivers room events. A Call takes a scripted answer or a latency in Begin, lets that time pass
 * in Wait and writes its result to the log in Finish. A room is opened, then activated, then
 * closed; its events wait in one queue, from which a single thread hands them to the room's hook.
 * Both halves share the state behind StateLock, which is released while hooks run. ResetEngine
 * clears that state between uses.
 */
#include "outside/mirelle/engine.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>

#include "outside/mirelle/world.h"
#include "outside/mirelle/control_pipe.h"

namespace mirelle {
namespace {

constexpr uint32_t kDefaultLatencyMs = 5;
// The longest sleep between two questions to a waiting call's hook.
constexpr uint32_t kHookPeriodMs = 25;
constexpr uint32_t kWorldTickMs = 100;

// Held by shared pointer from the room table, from queued events and from the delivery in
// progress, so it outlives CloseRoomLink while an event still refers to it.
struct Room {
    uint32_t handle = 0;
    uint32_t roomId = 0;
    MRL_ROOM_EVENT_HOOK hook = nullptr;
    void* context = nullptr;
    bool entered = true;                    // under the state lock
    bool open = false;                      // MRL_EnterRoomEx has returned; under the lock
    std::atomic<bool> exitReturned{false};  // set when MRL_ExitRoom has returned
};

// The record for the hook and a separate block it may point to. The pointer is written into data
// at pointerOffset just before delivery.
struct QueuedEvent {
    std::shared_ptr<Room> room;
    uint32_t event = 0;
    Bytes data;
    Bytes payload;
    uint32_t pointerOffset = ~0u;
};

// Committed: taken from the queue, not yet handed to the hook; MRL_ExitRoom
// may still cancel it. InHook: handed to the hook.
enum class Delivery { Idle, Committed, Cancelled, InHook };

// All of the following under StateLock().
std::map<std::string, std::deque<ScriptedAnswer>> g_scripts;
std::map<std::string, uint32_t> g_latencies;
uint32_t g_defaultLatency = kDefaultLatencyMs;
std::vector<MRLT_LOG_ENTRY> g_log;
std::map<uint32_t, std::shared_ptr<Room>> g_rooms;
uint32_t g_nextHandle = 0x100;
std::deque<QueuedEvent> g_events;
bool g_hold = false;
std::shared_ptr<Room> g_deliveryRoom;  // the room whose event the thread is handing out
Delivery g_delivery = Delivery::Idle;
uint32_t g_delivered = 0;
uint32_t g_violations = 0;

HANDLE g_wake = nullptr;
std::once_flag g_threadOnce;

// Milliseconds cut to 32 bits, which wrap after about 49 days. Use differences only: from
// 0xFFFFFFF0 to 0x10 the unsigned subtraction still gives 32.
uint32_t NowMs()
{
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return static_cast<uint32_t>(c.QuadPart * 1000 / f.QuadPart);
}

// The event resets itself and signals given close together merge into one, which is why
// EventThread empties the queue after each wake-up.
void Wake()
{
    if (g_wake)
        SetEvent(g_wake);
}

// Takes the next deliverable event and commits its delivery, or returns
// false. State lock held.
bool CommitNextLocked(QueuedEvent& out)
{
    if (g_hold)
        return false;
    for (auto it = g_events.begin(); it != g_events.end();) {
        if (!it->room->entered) {  // the room has been left
            it = g_events.erase(it);
            continue;
        }
        // Left in its place while the search goes on, so another room's event may overtake it, but
        // the order within a room is kept.
        if (!it->room->open) {  // its entry call has not returned yet
            ++it;
            continue;
        }
        out = std::move(*it);
        g_events.erase(it);
        g_deliveryRoom = out.room;
        g_delivery = Delivery::Committed;
        return true;
    }
    return false;
}

// Waits for a wake-up or the tick period, then delivers until nothing is deliverable. Each event
// passes through two locked steps, commit and hand-over, and the hook itself is called without the
// lock.
DWORD WINAPI EventThread(void*)
{
    uint32_t lastTick = NowMs();
    for (;;) {
        WaitForSingleObject(g_wake, kWorldTickMs);
        for (;;) {
            QueuedEvent ev;
            {
                std::lock_guard<std::mutex> lock(StateLock());
                uint32_t now = NowMs();
                // Checked before each event too, so a full queue does not stop the world. Missed
                // ticks are not made up: after a gap of 350 ms there is one tick.
                if (now - lastTick >= kWorldTickMs) {
                    lastTick = now;
                    TheWorld().TickLocked(EnteredRoomsLocked());
                }
                if (!CommitNextLocked(ev))
                    break;
            }
            if (!ev.payload.empty() && ev.pointerOffset + sizeof(void*) <= ev.data.size()) {
                // ev owns both buffers until the hook has returned, so this address is valid
                // during the call and no longer.
                const void* p = ev.payload.data();
                memcpy(ev.data.data() + ev.pointerOffset, &p, sizeof(p));
            }
            {
                // The step to InHook is taken under the lock: a delivery that
                // MRL_ExitRoom cancelled meanwhile is dropped. One whose room's
                // exit has already returned without cancelling it would be a
                // fault of this mechanism: it is counted and dropped.
                std::lock_guard<std::mutex> lock(StateLock());
                bool late = ev.room->exitReturned.load();
                if (g_delivery == Delivery::Cancelled || late) {
                    if (g_delivery != Delivery::Cancelled)
                        ++g_violations;
                    g_delivery = Delivery::Idle;
                    g_deliveryRoom.reset();
                    continue;
                }
                g_delivery = Delivery::InHook;
            }
            // StateLock is not held here, so a hook may itself call functions that take it, such
            // as CloseRoomLink, without a deadlock.
            if (ev.room->hook) {
                ev.room->hook(ev.event, ev.data.empty() ? nullptr : ev.data.data(),
                              ev.room->context);
            }
            std::lock_guard<std::mutex> lock(StateLock());
            g_delivery = Delivery::Idle;
            g_deliveryRoom.reset();
            // Counts events without a hook as well, but not the cancelled or late ones, which
            // continue above.
            ++g_delivered;
        }
    }
}

void StartEventThread()
{
    std::call_once(g_threadOnce, [] {
        // Made before the thread, which waits on it from its first step.
        g_wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        HANDLE thread = CreateThread(nullptr, 0, EventThread, nullptr, 0, nullptr);
        if (thread)
            CloseHandle(thread);
    });
}

}  // namespace

std::mutex& StateLock()
{
    // Created on first use, so it is ready even for calls made during static initialisation. It is
    // not recursive: a thread that holds it must use the Locked functions, or QueueRoomEvent with
    // locked set.
    static std::mutex lock;
    return lock;
}

// ---- Calls ----

void Call::Begin(const char* function, const uint32_t* words, size_t count)
{
    StartControlPipeIfNamed();
    m_function = function;
    MRLT_LOG_ENTRY entry{};
    // The entry starts zeroed and the last byte is left out, so a long name is cut but stays
    // terminated.
    strncpy(entry.function, function, sizeof(entry.function) - 1);
    // At most 16 words are logged; a call with 20 keeps the first 16.
    entry.argCount = static_cast<uint32_t>(std::min<size_t>(count, 16));
    memcpy(entry.args, words, entry.argCount * sizeof(uint32_t));
    entry.timeLimit = m_time;
    entry.threadId = GetCurrentThreadId();
    entry.tick = GetTickCount();
    // Stands until Finish stores the real result, and so marks a call still running.
    entry.result = ~0u;

    std::lock_guard<std::mutex> lock(StateLock());
    m_logIndex = g_log.size();
    g_log.push_back(entry);
    auto it = g_scripts.find(m_function);
    // Each scripted answer serves one call, in the order pushed, and brings its own latency. When
    // none is left, the function's latency applies, or else the default.
    if (it != g_scripts.end() && !it->second.empty()) {
        m_script = std::move(it->second.front());
        it->second.pop_front();
        m_scripted = true;
    } else {
        auto lat = g_latencies.find(m_function);
        m_script.latencyMs =
            static_cast<int32_t>(lat != g_latencies.end() ? lat->second : g_defaultLatency);
    }
}

// Lets the answer's latency pass in short sleeps. The hook is asked first, then the answer is
// tested, then the limit, so an answer due exactly at the limit still counts. A negative latency
// never answers and a negative time sets no limit; with both, just the hook can end the wait.
uint32_t Call::Wait()
{
    if (m_time == 0)
        return 0;  // sent without waiting for the answer
    const int32_t latency = m_script.latencyMs;
    const uint32_t start = NowMs();
    for (;;) {
        uint32_t elapsed = NowMs() - start;
        if (m_hook && !m_hook(elapsed, m_context))
            return MRL_E_ABANDONED;
        if (latency >= 0 && elapsed >= static_cast<uint32_t>(latency))
            return 0;
        if (m_time > 0 && elapsed >= static_cast<uint32_t>(m_time))
            return MRL_E_TIMEOUT;
        uint32_t step = kHookPeriodMs;
        // The subtractions cannot wrap, because the tests above have returned once either time was
        // reached. With latency 60 and limit 40, the sleeps are 25 and then 15, and the wait ends
        // in a timeout.
        if (latency >= 0)
            step = std::min(step, static_cast<uint32_t>(latency) - elapsed);
        if (m_time > 0)
            step = std::min(step, static_cast<uint32_t>(m_time) - elapsed);
        Sleep(step);
    }
}

bool Call::StillWanted()
{
    return !m_hook || m_hook(0, m_context) != 0;
}

void Call::CopyScriptedOut(void* out, size_t capacity) const
{
    if (out && !m_script.out.empty()) {
        // Copies the shorter of the two lengths: 16 scripted bytes into a buffer of 64 leave the
        // other 48 untouched.
        memcpy(out, m_script.out.data(), std::min(capacity, m_script.out.size()));
    }
}

uint32_t Call::DeliverItems(MRL_ITEM_HOOK itemHook, void* itemContext, const ItemList& items)
{
    // Between items the call's own hook may abandon the rest, and the item hook may do so at each
    // item, even the last. An empty list succeeds.
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0 && !StillWanted())
            return MRL_E_ABANDONED;
        if (itemHook && !itemHook(static_cast<uint32_t>(i), items[i].data(), itemContext)) {
            return MRL_E_ABANDONED;
        }
    }
    return 0;
}

uint32_t Call::Finish(uint32_t result)
{
    std::lock_guard<std::mutex> lock(StateLock());
    // ResetEngine may have emptied the log since Begin stored the index.
    if (m_logIndex < g_log.size())
        g_log[m_logIndex].result = result;
    return result;
}

// ---- Rooms ----

uint32_t OpenRoomLink(uint32_t roomId, MRL_ROOM_EVENT_HOOK hook, void* context)
{
    // The new room is entered but not open: its events are queued from now on and held back until
    // ActivateRoomLink.
    StartEventThread();
    auto room = std::make_shared<Room>();
    room->roomId = roomId;
    room->hook = hook;
    room->context = context;
    std::lock_guard<std::mutex> lock(StateLock());
    // ResetEngine does not restart the numbering, so a handle from before a reset does not match a
    // new room.
    room->handle = g_nextHandle++;
    g_rooms[room->handle] = room;
    return room->handle;
}

void ActivateRoomLink(uint32_t handle)
{
    std::lock_guard<std::mutex> lock(StateLock());
    auto it = g_rooms.find(handle);
    if (it != g_rooms.end())
        it->second->open = true;
    // Events queued during the entry may be waiting, and their own wake-ups may be spent.
    Wake();
}

void CloseRoomLink(uint32_t handle)
{
    std::lock_guard<std::mutex> lock(StateLock());
    auto it = g_rooms.find(handle);
    if (it == g_rooms.end())
        return;
    // Keeps the room alive past the erase below, which drops the table's reference.
    std::shared_ptr<Room> room = it->second;
    room->entered = false;
    g_rooms.erase(it);
    g_events.erase(std::remove_if(g_events.begin(), g_events.end(),
                                  [&](const QueuedEvent& e) { return e.room == room; }),
                   g_events.end());
    // A delivery taken but not yet handed to the hook is cancelled; one
    // already inside the hook is not waited for.
    if (g_deliveryRoom == room && g_delivery == Delivery::Committed) {
        // EventThread sees this when it takes the lock for the hand-over, and drops the event. Not
        // waiting for a running hook also lets a hook close its own room.
        g_delivery = Delivery::Cancelled;
    }
    // Set under the same lock as the cancellation, so the thread sees both or neither.
    room->exitReturned = true;
}

uint32_t RoomIdOf(uint32_t handle)
{
    std::lock_guard<std::mutex> lock(StateLock());
    auto it = g_rooms.find(handle);
    return it == g_rooms.end() ? 0 : it->second->roomId;
}

// The caller holds StateLock. Rooms not yet activated are included, in order of handle.
std::vector<std::pair<uint32_t, uint32_t>> EnteredRoomsLocked()
{
    std::vector<std::pair<uint32_t, uint32_t>> rooms;
    for (const auto& r : g_rooms)
        rooms.emplace_back(r.first, r.second->roomId);
    return rooms;
}

void QueueRoomEvent(uint32_t handle, uint32_t event, Bytes data, Bytes payload,
                    uint32_t pointerOffset, bool locked)
{
    // Taken only if the caller does not hold the lock already; locking it twice on one thread is
    // not allowed.
    std::unique_lock<std::mutex> lock(StateLock(), std::defer_lock);
    if (!locked)
        lock.lock();
    auto it = g_rooms.find(handle);
    if (it == g_rooms.end())
        return;  // not entered: discarded
    QueuedEvent ev;
    ev.room = it->second;
    ev.event = event;
    ev.data = std::move(data);
    ev.payload = std::move(payload);
    ev.pointerOffset = pointerOffset;
    g_events.push_back(std::move(ev));
    Wake();
}

void HoldRoomEvents(bool hold)
{
    std::lock_guard<std::mutex> lock(StateLock());
    // Events still queue up while held and go out after the release; one already committed is not
    // stopped.
    g_hold = hold;
    Wake();
}

uint32_t DeliveredEvents()
{
    std::lock_guard<std::mutex> lock(StateLock());
    return g_delivered;
}

uint32_t Violations()
{
    std::lock_guard<std::mutex> lock(StateLock());
    return g_violations;
}

// ---- Test control ----

void ResetEngine()
{
    std::lock_guard<std::mutex> lock(StateLock());
    g_scripts.clear();
    g_latencies.clear();
    g_defaultLatency = kDefaultLatencyMs;
    g_log.clear();
    // EventThread may still hold one of these rooms, so they are marked as left before the table
    // lets go of them.
    for (auto& r : g_rooms) {
        r.second->entered = false;
        r.second->exitReturned = true;
    }
    g_rooms.clear();
    g_events.clear();
    // Cancelled rather than idle, so the thread drops the event without counting a violation. A
    // hook already running is left to finish.
    if (g_delivery == Delivery::Committed)
        g_delivery = Delivery::Cancelled;
    g_hold = false;
    g_delivered = 0;
    g_violations = 0;
}

void SetLatency(const char* function, uint32_t ms)
{
    std::lock_guard<std::mutex> lock(StateLock());
    // A null name sets the default, which leaves latencies set for single functions in force.
    // Calls already begun keep the latency they took.
    if (function) {
        g_latencies[function] = ms;
    } else {
        g_defaultLatency = ms;
    }
}

void PushAnswer(const char* function, ScriptedAnswer answer)
{
    std::lock_guard<std::mutex> lock(StateLock());
    g_scripts[function].push_back(std::move(answer));
}

uint32_t LogCount()
{
    std::lock_guard<std::mutex> lock(StateLock());
    return static_cast<uint32_t>(g_log.size());
}

bool LogEntry(uint32_t index, MRLT_LOG_ENTRY* entry)
{
    std::lock_guard<std::mutex> lock(StateLock());
    // A refused index leaves the caller's entry as it was.
    if (!entry || index >= g_log.size())
        return false;
    *entry = g_log[index];
    return true;
}

}  // namespace mirelle
