// The hand-off of room events from the library's event thread to the UI
// thread, the posting of room calls and the lifetime of the entered-room
// records that both threads reach.
#include "core/room/room_events.h"

#include <cstdlib>
#include <cstring>

#include "core/platform/lobby_events.h"
#include "core/base/worker.h"
#include "core/base/no_memory.h"
#include "core/room/room_entry.h"
#include "core/room/room_event_data.h"

using namespace room_event_data;

namespace {

std::atomic<int32_t> g_handOffBlocks{0};
std::atomic<int32_t> g_freedRecords{0};

// Keeps a message of another room (or not a room call) to post again after
// the drain. When it cannot be kept it is posted again at once and the drain
// stops: the room's calls still queued then run later as calls of a released
// room, which keeps the record until they are done.
bool KeepForeign(std::vector<MSG>* foreign, const MSG& msg)
{
    if (Checked([&] { foreign->push_back(msg); }))
        return true;
    PostMessageA(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    return false;
}

}  // namespace

CRoomEventHandler::CRoomEventHandler() = default;

CRoomEventHandler::~CRoomEventHandler()
{
    {
        CLockHold lock(m_handOffLock);
        for (ENTERED_ROOM* room : m_retired)
            FreeRecord(room);
        m_retired.clear();
    }
}

int32_t CRoomEventHandler::LiveHandOffBlocks()
{
    return g_handOffBlocks.load();
}

void* CRoomEventHandler::HandOffAlloc(size_t bytes)
{
    void* block = malloc(bytes);
    if (block)
        ++g_handOffBlocks;
    return block;
}

void CRoomEventHandler::HandOffFree(void* block)
{
    if (!block)
        return;
    free(block);
    --g_handOffBlocks;
}

int32_t CRoomEventHandler::FreedRecords()
{
    return g_freedRecords.load();
}

bool CRoomEventHandler::IsPostedWithoutWaiting(uint32_t event, const void* data)
{
    if (event == RE_ROOM_LOST)
        return true;
    if (!data)
        return false;
    if (event == RE_PLAYER_LEAVE)
        return Read<uint64_t>(data, offsetof(MRL_EV_PLAYER_DATA, playerId)) == 0;
    if (event == RE_PLAYER_REMOVED)
        return Read<uint64_t>(data, offsetof(MRL_EV_REMOVED_DATA, playerId)) == 0;
    return false;
}

// ---- Library thread ----

int CRoomEventHandler::OnRoomEvent(uint32_t event, const void* data, ENTERED_ROOM* room)
{
    // Counted before the record is touched: a release meanwhile keeps the
    // record until this call has left.
    ++m_hooksInFlight;
    struct Leave {
        CRoomEventHandler* self;
        ~Leave()
        {
            if (--self->m_hooksInFlight == 0)
                self->FreeRetired();
        }
    } leave{this};

    if (!room)
        return 0;
    if (!room->active && event != RE_ROOM_SNAPSHOT)
        return 0;

    if (IsPostedWithoutWaiting(event, data)) {
        auto* call = static_cast<ROOM_CALL*>(HandOffAlloc(sizeof(ROOM_CALL)));
        void* copy = nullptr;
        if (event != RE_ROOM_LOST) {
            const uint32_t bytes =
                event == RE_PLAYER_LEAVE ? kPlayerLeaveBytes : kPlayerRemovedBytes;
            copy = HandOffAlloc(bytes);
            if (copy)
                memcpy(copy, data, bytes);
        }
        if (!call || (event != RE_ROOM_LOST && !copy)) {
            HandOffFree(call);
            HandOffFree(copy);
            return -1;
        }
        // The room-lost data is not read by its handler and is not copied.
        *call = MakeEventCall(event, event == RE_ROOM_LOST ? data : copy, room);
        if (!PostRoomCall(room, call)) {
            HandOffFree(copy);
            HandOffFree(call);
        }
        return 0;
    }

    ROOM_CALL call = MakeEventCall(event, data, room);
    HANDLE handOff = nullptr;
    {
        CLockHold lock(m_handOffLock);
        LIFE* life = LifeOf(room);
        if (!life)
            return -1;
        if (room->closing || life->released)
            return 0;
        handOff = room->handOffEvent;
        if (!handOff || !room->roomWindow)
            return 0;
        ResetEvent(handOff);
        ++life->pendingCalls;
        if (!PostLobbyEvent(room->roomWindow, LEK_ROOM_CALL, 0, reinterpret_cast<LPARAM>(&call))) {
            --life->pendingCalls;
            return 0;
        }
    }
    // The library's data stays valid while this thread waits here.
    WaitForSingleObject(handOff, INFINITE);
    return 0;
}

bool CRoomEventHandler::PostRoomCall(ENTERED_ROOM* room, ROOM_CALL* call)
{
    CLockHold lock(m_handOffLock);
    LIFE* life = LifeOf(room);
    // Without a window the call would land in the thread's queue, where
    // nobody runs or frees it.
    if (!life || life->released || !room->roomWindow)
        return false;
    ++life->pendingCalls;
    if (PostLobbyEvent(room->roomWindow, LEK_ROOM_CALL, 0, reinterpret_cast<LPARAM>(call)))
        return true;
    --life->pendingCalls;
    return false;
}

CRoomEventHandler::LIFE* CRoomEventHandler::LifeOf(const ENTERED_ROOM* room)
{
    auto it = m_life.find(room);
    if (it != m_life.end())
        return &it->second;
    LIFE* made = nullptr;
    if (!Checked([&] { made = &m_life[room]; }))
        return nullptr;
    return made;
}

void CRoomEventHandler::RoomCallDone(ENTERED_ROOM* room)
{
    if (!room)
        return;
    bool sweep = false;
    {
        CLockHold lock(m_handOffLock);
        auto it = m_life.find(room);
        if (it == m_life.end())
            return;
        --it->second.pendingCalls;
        sweep = it->second.released;
    }
    if (sweep)
        FreeRetired();
}

bool CRoomEventHandler::IsReleased(const ENTERED_ROOM* room)
{
    CLockHold lock(m_handOffLock);
    auto it = m_life.find(room);
    return it != m_life.end() && it->second.released;
}

// ---- Release ----

CRoomEventHandler::CRoomUse::CRoomUse(CRoomEventHandler* handler, ENTERED_ROOM* room)
    : m_handler(handler), m_room(room)
{
    CLockHold lock(m_handler->m_handOffLock);
    if (LIFE* life = m_handler->LifeOf(m_room))
        ++life->uiUsers;
    else
        m_room = nullptr;
}

CRoomEventHandler::CRoomUse::~CRoomUse()
{
    if (!m_room)
        return;
    bool sweep = false;
    {
        CLockHold lock(m_handler->m_handOffLock);
        auto it = m_handler->m_life.find(m_room);
        if (it != m_handler->m_life.end())
            sweep = --it->second.uiUsers == 0 && it->second.released;
    }
    if (sweep)
        m_handler->FreeRetired();
}

void CRoomEventHandler::ReleaseRoom(ENTERED_ROOM* room)
{
    if (!room || IsReleased(room))
        return;
    room->closing = 1;
    // A game start still running is ended first: its start event is
    // signalled (the start then fails and closes its link) and its end
    // awaited; a link that is still open is closed without farewell.
    if (StartPending(room)) {
        CancelGameStart(room);
        if (room->clientReadyEvent) {
            HANDLE ready = room->clientReadyEvent;
            WaitPumpingMessages(1, &ready, FALSE, INFINITE, QS_ALLINPUT, nullptr, 0);
        }
    }
    CloseGameLinkIfAny(room, CLOSE_LINK_NOTICE_1, true);
    // From here on nothing more is posted for the room. A release that
    // cannot be recorded leaves the record unfreed: a leak, where freeing it
    // could leave a posted call pointing at freed memory.
    bool tracked = false;
    {
        CLockHold lock(m_handOffLock);
        if (LIFE* life = LifeOf(room)) {
            life->released = true;
            tracked = true;
        }
    }
    OpenRooms().erase(room);
    DrainQueuedCalls(room);
    // A poster still waiting (its call was drained, or its window is gone)
    // is let go; the event itself stays until the record is freed.
    if (room->handOffEvent)
        SetEvent(room->handOffEvent);
    FreeLevelLibrary(room);
    CRoomStore::Free(room);
    if (room->queuedActions) {
        for (ROOM_ACTION& action : *room->queuedActions) {
            if (action.data != ROOM_ACTION_LOST)
                free(action.data);
        }
        room->queuedActions->clear();
    }
    if (tracked) {
        CLockHold lock(m_handOffLock);
        tracked = Checked([&] { m_retired.push_back(room); });
    }
    if (tracked)
        FreeRetired();
}

void CRoomEventHandler::DrainQueuedCalls(ENTERED_ROOM* room)
{
    if (!room->roomWindow || !IsWindow(room->roomWindow)) {
        // The window is gone and its queued messages with it.
        CLockHold lock(m_handOffLock);
        if (LIFE* life = LifeOf(room))
            life->pendingCalls = 0;
        return;
    }
    std::vector<MSG> foreign;
    MSG msg;
    while (PeekMessageA(&msg, room->roomWindow, WM_LOBBY_EVENT, WM_LOBBY_EVENT, PM_REMOVE)) {
        auto* call = reinterpret_cast<ROOM_CALL*>(msg.lParam);
        if (LobbyEventKind(msg.wParam) != LEK_ROOM_CALL || !call) {
            if (!KeepForeign(&foreign, msg))
                break;
            continue;
        }
        ENTERED_ROOM* owner = room;
        if (call->kind == ROOM_CALL_EVENT)
            owner = WordPointer<ENTERED_ROOM>(call->word3);
        else if (call->kind == ROOM_CALL_GAME_MESSAGE)
            owner = WordPointer<ENTERED_ROOM>(call->word1);
        if (owner != room) {
            if (!KeepForeign(&foreign, msg))
                break;
            continue;
        }
        DropRoomCall(call, room);
        CLockHold lock(m_handOffLock);
        if (LIFE* life = LifeOf(room))
            --life->pendingCalls;
    }
    for (const MSG& m : foreign)
        PostMessageA(m.hwnd, m.message, m.wParam, m.lParam);
}

void CRoomEventHandler::DropRoomCall(ROOM_CALL* call, ENTERED_ROOM* room)
{
    switch (call->kind) {
    case ROOM_CALL_EVENT: {
        const uint32_t event = call->word1;
        const void* data = WordPointer<const void>(call->word2);
        if (IsPostedWithoutWaiting(event, data)) {
            if (event != RE_ROOM_LOST)
                HandOffFree(WordPointer<void>(call->word2));
            HandOffFree(call);
        } else if (room->handOffEvent) {
            SetEvent(room->handOffEvent);
        }
        break;
    }
    case ROOM_CALL_GAME_MESSAGE:
        if (call != &room->gameCall)
            HandOffFree(call);
        break;
    case ROOM_CALL_RUN_QUEUED: HandOffFree(call); break;
    default: break;
    }
}

size_t CRoomEventHandler::RetiredCount()
{
    CLockHold lock(m_handOffLock);
    return m_retired.size();
}

void CRoomEventHandler::FreeRetired()
{
    // One record at a time, each freed outside the lock.
    for (;;) {
        ENTERED_ROOM* done = nullptr;
        {
            CLockHold lock(m_handOffLock);
            if (m_hooksInFlight.load() != 0)
                return;
            for (auto it = m_retired.begin(); it != m_retired.end(); ++it) {
                auto life = m_life.find(*it);
                if (life == m_life.end() ||
                    (life->second.pendingCalls <= 0 && life->second.uiUsers == 0)) {
                    done = *it;
                    if (life != m_life.end())
                        m_life.erase(life);
                    m_retired.erase(it);
                    break;
                }
            }
        }
        if (!done)
            return;
        FreeRecord(done);
    }
}

void CRoomEventHandler::FreeRecord(ENTERED_ROOM* room)
{
    // The hand-off event lives as long as the record: a poster may wait on
    // it until the record's last call is done.
    if (room->handOffEvent)
        CloseHandle(room->handOffEvent);
    CloseClientEvents(room);
    FreeEnteredRoom(room);
    ++g_freedRecords;
}
