/*
 * Carries room events from the library's thread to the UI thread and frees room records once
 * nobody uses them. OnRoomEvent posts a ROOM_CALL to the room window and usually waits until
 * HandleRoomEvent has run the handler and set the hand-off event; a few events are posted as heap
 * copies without a wait. ReleaseRoom stops further posts, empties the queue and retires the
 * record, which FreeRetired deletes when no hook, pending call or UI user is left. The hand-off
 * lock makes testing for release and posting one step.
 */
#include "core/room_events.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/lobby_events.h"
#include "core/result_codes.h"
#include "core/worker.h"
#include "outside/mirelle/mirelle_records.h"

namespace {

// Raised in NewRoomRecord and lowered in FreeRecord, which can run on either thread.
std::atomic<int32_t> g_liveRecords{0};
// Blocks from HandOffAlloc not yet returned to HandOffFree. One thread may allocate what another
// frees, hence the atomic.
std::atomic<int32_t> g_handOffBlocks{0};

// Locks a critical section for one scope.
class CLockScope {
public:
    explicit CLockScope(CRITICAL_SECTION* lock) : m_lock(lock) { EnterCriticalSection(m_lock); }
    ~CLockScope() { LeaveCriticalSection(m_lock); }
    // A copy would leave the critical section a second time.
    CLockScope(const CLockScope&) = delete;
    CLockScope& operator=(const CLockScope&) = delete;

private:
    CRITICAL_SECTION* m_lock;
};

// Copies the bytes instead of casting the pointer, since a field in the library's data need not be
// aligned for its type.
uint64_t ReadU64(const void* data, size_t offset)
{
    uint64_t value;
    memcpy(&value, static_cast<const uint8_t*>(data) + offset, sizeof(value));
    return value;
}

uint32_t ReadU32(const void* data, size_t offset)
{
    uint32_t value;
    memcpy(&value, static_cast<const uint8_t*>(data) + offset, sizeof(value));
    return value;
}

// Copies a platform text of `size` bytes up to its terminating zero, which is
// forced inside the field when the platform left it out.
void CopyBoundedText(char* out, const char* in, size_t size)
{
    size_t n = strnlen(in, size - 1);
    memcpy(out, in, n);
    out[n] = '\0';
}

// Limits WaitClientReady to 15 seconds; ReleaseRoom waits for the same event without a limit.
constexpr uint32_t kClientReadyWaitMs = 15000;

}  // namespace

CRoomEventHandler::CRoomEventHandler()
{
    InitializeCriticalSection(&m_handOffLock);
}

// Frees the retired records without the tests FreeRetired makes, so hooks, posted calls and UI
// users must have ended before the handler is destroyed.
CRoomEventHandler::~CRoomEventHandler()
{
    {
        CLockScope lock(&m_handOffLock);
        for (ENTERED_ROOM* room : m_retired)
            FreeRecord(room);
        m_retired.clear();
    }
    // Must come after the inner scope has left the lock.
    DeleteCriticalSection(&m_handOffLock);
}

ENTERED_ROOM* CRoomEventHandler::NewRoomRecord()
{
    auto* room = new (std::nothrow) ENTERED_ROOM();
    if (!room)
        return nullptr;
    room->actions = new (std::nothrow) ROOM_ACTION_LIST();
    if (!room->actions) {
        delete room;
        return nullptr;
    }
    // Counted only once the record is complete; the failure path above uses plain delete and not
    // FreeRecord, which would lower the count.
    ++g_liveRecords;
    return room;
}

int32_t CRoomEventHandler::LiveHandOffBlocks()
{
    return g_handOffBlocks.load();
}

// Only successful allocations are counted. Such a block must go back through HandOffFree, or the
// count stays too high.
void* CRoomEventHandler::HandOffAlloc(size_t bytes)
{
    void* block = malloc(bytes);
    if (block)
        ++g_handOffBlocks;
    return block;
}

// Accepts null, so failure paths can pass both blocks without knowing which one was obtained.
void CRoomEventHandler::HandOffFree(void* block)
{
    if (!block)
        return;
    free(block);
    --g_handOffBlocks;
}

int32_t CRoomEventHandler::LiveRecords()
{
    return g_liveRecords.load();
}

// Decides who owns a posted call, and is asked twice: by OnRoomEvent to choose between heap copy
// and waiting, and by DropRoomCall to know whether to free the call or wake its poster. Both must
// get the same answer, which holds because the copied data still contains the player id. The lost
// event is tested before data, as it needs none.
bool CRoomEventHandler::IsPostedWithoutWaiting(uint32_t event, const void* data)
{
    if (event == RE_ROOM_LOST)
        return true;
    if (!data)
        return false;
    if (event == RE_PLAYER_LEAVE)
        return ReadU64(data, offsetof(MRL_EV_PLAYER_DATA, playerId)) == 0;
    if (event == RE_PLAYER_REMOVED)
        return ReadU64(data, offsetof(MRL_EV_REMOVED_DATA, playerId)) == 0;
    return false;
}

// ---- Library thread ----

int CRoomEventHandler::OnRoomEvent(uint32_t event, const void* data, ENTERED_ROOM* room)
{
    // Counted before the record is touched: a release meanwhile keeps the
    // record until this call has left.
    ++m_hooksInFlight;
    // Runs on each return path below. The last hook to leave frees the records whose release had
    // to wait for it.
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
    // A room that is not active yet accepts nothing but its snapshot.
    if (!room->active.load() && event != RE_ROOM_SNAPSHOT)
        return 0;

    if (IsPostedWithoutWaiting(event, data)) {
        auto* call = static_cast<ROOM_CALL*>(HandOffAlloc(sizeof(ROOM_CALL)));
        void* copy = nullptr;
        if (event != RE_ROOM_LOST) {
            const uint32_t bytes = event == RE_PLAYER_LEAVE ? kPlayerLeaveBytes : kPlayerRemovedBytes;
            copy = HandOffAlloc(bytes);
            if (copy)
                memcpy(copy, data, bytes);
        }
        // The two blocks are used together or not at all; for a lost room a null copy is expected
        // and no failure.
        if (!call || (event != RE_ROOM_LOST && !copy)) {
            HandOffFree(call);
            HandOffFree(copy);
            return -1;
        }
        // The room-lost data is not read by its handler and is not copied.
        *call = MakeEventCall(event, event == RE_ROOM_LOST ? data : copy, room);
        // False means that no message will arrive to free the blocks, so they are still owned
        // here. After true they belong to the receiver and must not be touched.
        if (!PostRoomCall(room, call)) {
            HandOffFree(copy);
            HandOffFree(call);
        }
        return 0;
    }

    // Lives on this thread's stack, which works because the thread does not return before the UI
    // thread has signalled.
    ROOM_CALL call = MakeEventCall(event, data, room);
    // Copied out under the lock but waited on outside it: ReleaseRoom needs the same lock on the
    // UI thread before it can let this thread go, so waiting inside would block both.
    HANDLE handOff = nullptr;
    {
        CLockScope lock(&m_handOffLock);
        // Tested under the lock that ReleaseRoom holds while setting released, so a call is either
        // posted before that and found by the drain, or not posted at all.
        if (room->closing.load() || room->released.load())
            return 0;
        handOff = room->handOffEvent;
        if (!handOff)
            return 0;
        // Reset before posting. A signal left from an earlier call would end the wait too soon,
        // and a reset after posting could wipe out the answer.
        ResetEvent(handOff);
        // Raised before posting, because the UI thread may finish the call before the post
        // returns.
        ++room->pendingCalls;
        if (!PostLobbyEvent(room->roomWindow, LEK_ROOM_CALL, 0, reinterpret_cast<LPARAM>(&call))) {
            --room->pendingCalls;
            return 0;
        }
    }
    // The library's data stays valid while this thread waits here.
    WaitForSingleObject(handOff, INFINITE);
    return 0;
}

// Posts a call without waiting. On false the caller keeps ownership. Only released is tested here,
// not closing, so calls still go through while a room is closing.
bool CRoomEventHandler::PostRoomCall(ENTERED_ROOM* room, ROOM_CALL* call)
{
    CLockScope lock(&m_handOffLock);
    if (room->released.load())
        return false;
    ++room->pendingCalls;
    if (PostLobbyEvent(room->roomWindow, LEK_ROOM_CALL, 0, reinterpret_cast<LPARAM>(call)))
        return true;
    --room->pendingCalls;
    return false;
}

// Balances the increment made when posting. The count can drop below zero, since DrainQueuedCalls
// sets it to 0 when the window is gone while a call may still be running; hence the test for <= 0.
void CRoomEventHandler::RoomCallDone(ENTERED_ROOM* room)
{
    if (!room)
        return;
    if (--room->pendingCalls <= 0 && room->released.load())
        FreeRetired();
}

// ---- UI thread ----

uint32_t CRoomEventHandler::HandleRoomEvent(uint32_t event, const void* data, ENTERED_ROOM* room,
                                            bool posterWaits)
{
    uint32_t result = 0;
    // A closing room runs no handler, yet execution goes on to the signal below.
    if (!room->closing.load())
        result = RunEventRow(event == RE_PLAYER_STAND ? RE_PLAYER_LEAVE_TABLE : event, data, room);
    // Set only after the handler is done with the poster's data, and also when no handler ran,
    // because the poster waits without a time limit.
    if (posterWaits && room->handOffEvent)
        SetEvent(room->handOffEvent);
    return result;
}

uint32_t CRoomEventHandler::RunEventRow(uint32_t event, const void* data, ENTERED_ROOM* room)
{
    switch (event) {
    case RE_ROOM_LOST:
        return OnRoomLost(room);
    case RE_CHAT_TEXT:
        return OnChatText(data, room);
    case RE_PLAYER_MESSAGE:
        return OnPlayerMessage(data, room);
    default:
        return 0;
    }
}

uint32_t CRoomEventHandler::OnRoomLost(ENTERED_ROOM* room)
{
    // While the room is busy the loss is only queued. ROOM_ACTION_LOST is a marker and not a heap
    // block, and ReleaseRoom leaves it out when freeing.
    if (room->busy) {
        QueueAction(room, ROOM_ACTION_LEFT_ROOM, ROOM_ACTION_LOST);
        return 0;
    }
    CloseGameLinkIfAny(room, 3, false);
    room->busy = 1;
    // Set before the window is told, so room events that arrive while it handles the message run
    // no handler.
    room->closing = 1;
    ROOM_LOST lost{0};
    Notify(room, LEK_ROOM_LOST, 0, &lost);
    return 0;
}

// Sends one message per chat line. The pointer and the count are read bytewise, and a null line
// array yields no message.
uint32_t CRoomEventHandler::OnChatText(const void* data, ENTERED_ROOM* room)
{
    const auto* ev = static_cast<const MRL_EV_CHAT_DATA*>(data);
    const uint8_t* lines = nullptr;
    memcpy(&lines, reinterpret_cast<const uint8_t*>(ev) + offsetof(MRL_EV_CHAT_DATA, lines),
           sizeof(lines));
    const uint32_t count = ReadU32(ev, offsetof(MRL_EV_CHAT_DATA, lineCount));
    if (!lines)
        return 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* line = lines + i * sizeof(MRL_CHAT_LINE);
        ROOM_TEXT_MESSAGE message{};
        message.roomId = ReadU32(ev, 0);
        // The size of the destination field also limits how far the source is read, so the
        // library's field must be at least as long.
        CopyBoundedText(message.sender,
                        reinterpret_cast<const char*>(line + offsetof(MRL_CHAT_LINE, sender)),
                        sizeof(message.sender));
        CopyBoundedText(message.text,
                        reinterpret_cast<const char*>(line + offsetof(MRL_CHAT_LINE, text)),
                        sizeof(message.text));
        Notify(room, LEK_ROOM_MESSAGE, LRM_ROOM_TEXT, &message);
    }
    return 0;
}

// The message of a room text: {u64 sender; u64 target; u16 length; text}.
constexpr uint32_t kPlayerMessageHead = 18;

uint32_t CRoomEventHandler::OnPlayerMessage(const void* data, ENTERED_ROOM* room)
{
    const uint32_t kind = ReadU32(data, offsetof(MRL_EV_MESSAGE_DATA, kind));
    const uint8_t* message = nullptr;
    memcpy(&message, static_cast<const uint8_t*>(data) + offsetof(MRL_EV_MESSAGE_DATA, message),
           sizeof(message));
    uint16_t length;
    memcpy(&length, static_cast<const uint8_t*>(data) + offsetof(MRL_EV_MESSAGE_DATA, length),
           sizeof(length));
    // Other kinds are ignored and return 0.
    if (kind == 0) {
        // The text's own length must lie within the event's length.
        if (!message || length < kPlayerMessageHead)
            return 0;
        uint16_t textLength;
        memcpy(&textLength, message + 16, sizeof(textLength));
        // The head takes 8 + 8 + 2 = 18 bytes, so an event length of 30 allows a text of up to 12.
        // The test above ensures that the subtraction cannot wrap.
        if (textLength > length - kPlayerMessageHead)
            return 0;
        auto* copy = static_cast<uint8_t*>(malloc(length));
        if (!copy)
            return LR_NO_MEMORY;
        memcpy(copy, message, length);
        ROOM_PLAYER_MESSAGE record{};
        record.roomId = room->roomId;
        memcpy(&record.senderId, copy, 8);
        memcpy(&record.targetId, copy + 8, 8);
        record.length = textLength;
        // Points into the copy freed below, so the window must copy what it wants to keep. No
        // terminator is added; record.length gives the end.
        record.text = reinterpret_cast<const char*>(copy + kPlayerMessageHead);
        Notify(room, LEK_ROOM_MESSAGE, LRM_PLAYER_MESSAGE, &record);
        free(copy);
        return 0;
    }
    return 0;
}

// Queued data is later released with free, so it must come from malloc, be null or be the lost
// marker.
void CRoomEventHandler::QueueAction(ENTERED_ROOM* room, uint32_t kind, void* data)
{
    if (room->actions)
        room->actions->push_back(ROOM_ACTION{kind, data});
}

LRESULT CRoomEventHandler::Notify(ENTERED_ROOM* room, uint16_t kind, uint16_t code,
                                  const void* record)
{
    return SendMessageA(room->roomWindow, WM_LOBBY_EVENT, LobbyEventParam(kind, code),
                        reinterpret_cast<LPARAM>(record));
}

// Returns 0 only if the ready event came in time, a client exists and its handshake succeeded.
// Client and handshake result are read after the wait because they may change during it.
uint32_t CRoomEventHandler::WaitClientReady(ENTERED_ROOM* room)
{
    if (!room->clientReadyEvent)
        return 1;
    HANDLE ready = room->clientReadyEvent;
    const int32_t waited = WaitPumpingMessages(1, &ready, FALSE, kClientReadyWaitMs, QS_ALLINPUT,
                                               nullptr, 0);
    if (waited != 0)
        return 1;
    if (!room->gameClient || room->handshakeResult != 0)
        return 1;
    return 0;
}

// Returns true when no link is open any more, and false when a game start is still under way and
// its client did not become ready. With direct set, the threads are not stopped here and no
// farewell is sent.
bool CRoomEventHandler::CloseGameLinkIfAny(ENTERED_ROOM* room, uint32_t reason, bool direct)
{
    if (!room->gameClient)
        return true;
    // The start event marks a running start. It is tested again after the wait, since the start
    // may have ended by then, perhaps closing its own link, which the next test catches.
    if (room->startEvent && WaitClientReady(room) != 0 && room->startEvent)
        return false;
    if (!room->gameClient)
        return true;
    room->linkClosing = 1;
    GAME_LINK_CLIENT* client = room->gameClient;
    if (!direct) {
        StopThreads(client);
        switch (reason) {
        case 0:
            SendPlayerLeftTable(client, m_userId);
            break;
        case 1:
            SendPlayerGone(client, m_userId);
            break;
        case 2:
            SendCloseNotice(client, 0);
            break;
        case 3:
            SendCloseNotice(client, 1);
            break;
        default:
            break;
        }
    }
    Close(client);
    room->gameClient = nullptr;
    // Handles are nulled as they are closed, so a later call cannot close them twice.
    if (room->gameMessageEvent) {
        CloseHandle(room->gameMessageEvent);
        room->gameMessageEvent = nullptr;
    }
    if (room->clientReadyEvent) {
        CloseHandle(room->clientReadyEvent);
        room->clientReadyEvent = nullptr;
    }
    room->gameMessageResult = 0;
    room->linkClosing = 0;
    return true;
}

// ---- Release ----

CRoomEventHandler::CRoomUse::CRoomUse(CRoomEventHandler* handler, ENTERED_ROOM* room)
    : m_handler(handler), m_room(room)
{
    ++m_room->uiUsers;
}

CRoomEventHandler::CRoomUse::~CRoomUse()
{
    // The last user of a released room may free it here, so the room must not be touched after its
    // CRoomUse has ended.
    if (--m_room->uiUsers == 0 && m_room->released.load())
        m_handler->FreeRetired();
}

// Takes the room out of use in a fixed order: end a game start, close the link, forbid posts,
// drain, wake a poster, then retire. The record may be gone when this returns. A second call is
// harmless only while the record still exists.
void CRoomEventHandler::ReleaseRoom(ENTERED_ROOM* room)
{
    if (!room || room->released.load())
        return;
    room->closing = 1;
    // A game start still running is ended first: its start event is
    // signalled (the start then fails and closes its link) and its end
    // awaited; a link that is still open is closed without farewell.
    if (room->startEvent) {
        SetEvent(room->startEvent);
        if (room->clientReadyEvent) {
            HANDLE ready = room->clientReadyEvent;
            WaitPumpingMessages(1, &ready, FALSE, INFINITE, QS_ALLINPUT, nullptr, 0);
        }
    }
    CloseGameLinkIfAny(room, 3, true);
    {
        // From here on nothing more is posted for the room.
        CLockScope lock(&m_handOffLock);
        room->released = 1;
    }
    m_openRooms.erase(room);
    // Has to follow the setting of released, otherwise a call could be posted after the drain.
    DrainQueuedCalls(room);
    // A poster still waiting (its call was drained, or its window is gone)
    // is let go; the event itself stays until the record is freed.
    if (room->handOffEvent)
        SetEvent(room->handOffEvent);
    if (room->levelModule) {
        FreeLibrary(room->levelModule);
        room->levelModule = nullptr;
        // Cleared along with the module, so that LevelOf returns false instead of calling into
        // unloaded code.
        room->levelInfo = nullptr;
    }
    if (room->actions) {
        for (ROOM_ACTION& action : *room->actions) {
            if (action.data != ROOM_ACTION_LOST)
                free(action.data);
        }
        delete room->actions;
        room->actions = nullptr;
    }
    {
        CLockScope lock(&m_handOffLock);
        m_retired.push_back(room);
    }
    FreeRetired();
}

// Removes this room's calls from the window's queue and disposes of them. Lobby events of other
// kinds or other rooms are set aside and put back.
void CRoomEventHandler::DrainQueuedCalls(ENTERED_ROOM* room)
{
    if (!room->roomWindow || !IsWindow(room->roomWindow)) {
        // The window is gone and its queued messages with it.
        room->pendingCalls = 0;
        return;
    }
    std::vector<MSG> foreign;
    MSG msg;
    while (PeekMessageA(&msg, room->roomWindow, WM_LOBBY_EVENT, WM_LOBBY_EVENT, PM_REMOVE)) {
        auto* call = reinterpret_cast<ROOM_CALL*>(msg.lParam);
        if (LobbyEventKind(msg.wParam) != LEK_ROOM_CALL || !call) {
            foreign.push_back(msg);
            continue;
        }
        // The room sits in word3 of an event call and in word1 of a game message; other kinds
        // count as belonging to this room.
        ENTERED_ROOM* owner = room;
        if (call->kind == ROOM_CALL_EVENT)
            owner = WordPointer<ENTERED_ROOM>(call->word3);
        else if (call->kind == ROOM_CALL_GAME_MESSAGE)
            owner = WordPointer<ENTERED_ROOM>(call->word1);
        if (owner != room) {
            foreign.push_back(msg);
            continue;
        }
        DropRoomCall(call, room);
        --room->pendingCalls;
    }
    // Reposted only after the loop, which would otherwise fetch the same messages again without
    // end. Their order among themselves is kept.
    for (const MSG& m : foreign)
        PostMessageA(m.hwnd, m.message, m.wParam, m.lParam);
}

// Disposes of a call that will not be handled, according to where it lives: posted copies are
// freed, while a waiting event's call is on its poster's stack, so the poster is only woken.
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
        // The call embedded in the room record is not a heap block and goes with the record.
        if (call != &room->gameCall)
            HandOffFree(call);
        break;
    case ROOM_CALL_RUN_QUEUED:
        HandOffFree(call);
        break;
    default:
        break;
    }
}

size_t CRoomEventHandler::RetiredCount()
{
    CLockScope lock(&m_handOffLock);
    return m_retired.size();
}

// Picks the finished records under the lock and frees them outside it. Taking them off the list
// first means two threads cannot free the same one.
void CRoomEventHandler::FreeRetired()
{
    std::vector<ENTERED_ROOM*> done;
    {
        CLockScope lock(&m_handOffLock);
        // The count covers hooks of all rooms, as a hook may hold a room pointer before it has
        // raised that room's pending count. The last hook to leave tries again.
        if (m_hooksInFlight.load() != 0)
            return;
        for (auto it = m_retired.begin(); it != m_retired.end();) {
            ENTERED_ROOM* room = *it;
            if (room->pendingCalls.load() <= 0 && room->uiUsers == 0) {
                done.push_back(room);
                it = m_retired.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (ENTERED_ROOM* room : done)
        FreeRecord(room);
}

// The hand-off event is closed only here, because a poster may wait on it until the record is
// given up. ReleaseRoom has already nulled actions, which makes the delete below harmless.
void CRoomEventHandler::FreeRecord(ENTERED_ROOM* room)
{
    if (room->handOffEvent)
        CloseHandle(room->handOffEvent);
    if (room->snapshotEvent)
        CloseHandle(room->snapshotEvent);
    delete room->actions;
    delete room;
    --g_liveRecords;
}
