/*
 * Carries room events from the platform library's thread to the thread of the room window, applies
 * them there to the room store and passes on to the game client what concerns the user's own
 * table. OnRoomEvent posts an event as a ROOM_CALL; HandleRoomEvent takes it through RunEventRow
 * to one handler, which reads the packed data, updates the store and may notify the window. The
 * user's own exits are queued while the room is busy. ReleaseRoom only retires a record: it is
 * freed once no library call is in flight and its counts of posted calls and UI users allow it.
 */
#include "core/room/room_events.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "proto/game_codec.h"
#include "core/platform/lobby_events.h"
#include "core/base/result_codes.h"
#include "core/base/worker.h"

namespace {

// Blocks obtained from HandOffAlloc and not yet given back to HandOffFree. Atomic, because the
// library thread allocates blocks that may be freed on the UI thread.
std::atomic<int32_t> g_handOffBlocks{0};
// Records freed by FreeRecord since the program started, over all handlers; it is not lowered
// again.
std::atomic<int32_t> g_freedRecords{0};

// The longest that WaitClientReady waits for a game client, 15 seconds. Messages are pumped
// meanwhile, so other handlers may run inside the wait.
constexpr uint32_t kClientReadyWaitMs = 15000;
// The message of a room text: {u64 sender; u64 target; u16 length; text}.
constexpr uint32_t kPlayerMessageHead = 18;

// Locks a critical section for one scope.
class CLockScope {
public:
    explicit CLockScope(CRITICAL_SECTION* lock) : m_lock(lock) { EnterCriticalSection(m_lock); }
    ~CLockScope() { LeaveCriticalSection(m_lock); }
    // A copy would leave the critical section a second time for a single entry.
    CLockScope(const CLockScope&) = delete;
    CLockScope& operator=(const CLockScope&) = delete;

private:
    CRITICAL_SECTION* m_lock;
};

// Platform records are packed: fields are read by offset.
template <class T>
T Read(const void* data, size_t offset)
{
    // Copied byte by byte into an aligned local: a packed field may lie at an odd address, where
    // reading through a cast pointer is not allowed.
    T value;
    memcpy(&value, static_cast<const uint8_t*>(data) + offset, sizeof(value));
    return value;
}

// Returns the pointer stored in the record at `offset`, not the address of that field. What it
// points to still belongs to the platform.
template <class T>
const T* ReadPointer(const void* data, size_t offset)
{
    return Read<const T*>(data, offset);
}

// Copies a platform text of `size` bytes up to its terminating zero, which is
// forced inside the field when the platform left it out.
void CopyBoundedText(char* out, const char* in, size_t size)
{
    // The limit of size - 1 keeps the last byte for the zero: with a size of 32 at most 31 bytes
    // are copied and the zero lands at index 31 at the latest. `size` must be at least 1, since 0
    // would wrap around. Bytes behind the zero are left as they were, which is why callers clear
    // their records first.
    size_t n = strnlen(in, size - 1);
    memcpy(out, in, n);
    out[n] = '\0';
}

// Lets a state be compared without the bits above the lowest eight: 0x103 gives 0x03.
uint32_t LowByte(uint32_t state)
{
    return state & 0xFF;
}

}  // namespace

CRoomEventHandler::CRoomEventHandler()
{
    InitializeCriticalSection(&m_handOffLock);
}

CRoomEventHandler::~CRoomEventHandler()
{
    {
        // The inner block ends before the critical section is deleted, so the lock is left while
        // it still exists. Records still retired are freed without a look at their counts, so no
        // library call or posted call may refer to them any more when the handler is destroyed.
        CLockScope lock(&m_handOffLock);
        for (ENTERED_ROOM* room : m_retired)
            FreeRecord(room);
        m_retired.clear();
    }
    DeleteCriticalSection(&m_handOffLock);
}

int32_t CRoomEventHandler::LiveHandOffBlocks()
{
    return g_handOffBlocks.load();
}

// Memory for calls and event copies that pass between the threads. Only a block really obtained is
// counted; on failure the result is null and the count stays. Each block must go back through
// HandOffFree, since a plain free would leave the count too high.
void* CRoomEventHandler::HandOffAlloc(size_t bytes)
{
    void* block = malloc(bytes);
    if (block)
        ++g_handOffBlocks;
    return block;
}

void CRoomEventHandler::HandOffFree(void* block)
{
    // Null is accepted and not counted, so a caller can hand over the results of two allocations
    // of which one or both failed.
    if (!block)
        return;
    free(block);
    --g_handOffBlocks;
}

int32_t CRoomEventHandler::FreedRecords()
{
    return g_freedRecords.load();
}

// Picks the events that end the user's own stay: the room is lost, or a leave or removal carries
// player id 0, which stands for the user. OnRoomEvent asks it to choose between posting a copy and
// waiting, and DropRoomCall asks it again to know whether there are blocks to free. Both must get
// the same answer, so the copy has to keep the id 0.
bool CRoomEventHandler::IsPostedWithoutWaiting(uint32_t event, const void* data)
{
    if (event == RE_ROOM_LOST)
        return true;
    // Tested after the room-lost event, which needs no data; the tests below read from it.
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
    // Its destructor runs on each way out of the function. The last call to leave sweeps the
    // retired records, because FreeRetired frees nothing while a call is in flight and a release
    // may have happened meanwhile.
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
    // `active` is set by OnSnapshot once the snapshot is complete. Until then other events are
    // dropped, as the store does not yet hold all the players.
    if (!room->active && event != RE_ROOM_SNAPSHOT)
        return 0;

    // These events return to the library at once, so its data may be gone when the UI thread gets
    // to them. Call and data are therefore copied into blocks of their own.
    if (IsPostedWithoutWaiting(event, data)) {
        auto* call = static_cast<ROOM_CALL*>(HandOffAlloc(sizeof(ROOM_CALL)));
        void* copy = nullptr;
        if (event != RE_ROOM_LOST) {
            const uint32_t bytes = event == RE_PLAYER_LEAVE ? kPlayerLeaveBytes : kPlayerRemovedBytes;
            copy = HandOffAlloc(bytes);
            if (copy)
                memcpy(copy, data, bytes);
        }
        // Either allocation may have failed; the one that succeeded is given back and -1 reports
        // the event as not taken.
        if (!call || (event != RE_ROOM_LOST && !copy)) {
            HandOffFree(call);
            HandOffFree(copy);
            return -1;
        }
        // The room-lost data is not read by its handler and is not copied.
        *call = MakeEventCall(event, event == RE_ROOM_LOST ? data : copy, room);
        // Once posted, the blocks belong to the window's side and must not be touched here. If
        // posting fails they are still owned here and freed, and the event is dropped with result
        // 0.
        if (!PostRoomCall(room, call)) {
            HandOffFree(copy);
            HandOffFree(call);
        }
        return 0;
    }

    // This call lies on the library thread's stack. It stays valid only because the function does
    // not return before the UI thread signals the hand-off event, and nobody may free it.
    ROOM_CALL call = MakeEventCall(event, data, room);
    HANDLE handOff = nullptr;
    {
        // Check, count and post are done under one lock, so ReleaseRoom cannot mark the room
        // released between them. The lock is left before the wait: the UI thread needs it in
        // RoomCallDone and would otherwise block against this thread.
        CLockScope lock(&m_handOffLock);
        LIFE& life = m_life[room];
        if (room->closing || life.released)
            return 0;
        // Kept in a local for the wait outside the lock. The handle stays open there, because
        // FreeRecord closes it and cannot run for this room while m_hooksInFlight is above zero.
        handOff = room->handOffEvent;
        if (!handOff || !room->roomWindow)
            return 0;
        // Must come before the post. A reset afterwards could wipe out the signal of a UI thread
        // that was already done, and this thread would wait forever.
        ResetEvent(handOff);
        ++life.pendingCalls;
        // A failed post takes its count back and skips the wait, as no one would signal the event.
        if (!PostLobbyEvent(room->roomWindow, LEK_ROOM_CALL, 0, reinterpret_cast<LPARAM>(&call))) {
            --life.pendingCalls;
            return 0;
        }
    }
    // The library's data stays valid while this thread waits here.
    WaitForSingleObject(handOff, INFINITE);
    return 0;
}

// Posts a call that nobody waits for. True means that the window's side now owns `call` and what
// it points to; false means that the caller still owns them and must free them.
bool CRoomEventHandler::PostRoomCall(ENTERED_ROOM* room, ROOM_CALL* call)
{
    CLockScope lock(&m_handOffLock);
    LIFE& life = m_life[room];
    // Without a window the call would land in the thread's queue, where
    // nobody runs or frees it.
    if (life.released || !room->roomWindow)
        return false;
    // Counted before posting and under the lock, so FreeRetired cannot find the room without
    // pending calls while one is in the queue.
    ++life.pendingCalls;
    if (PostLobbyEvent(room->roomWindow, LEK_ROOM_CALL, 0, reinterpret_cast<LPARAM>(call)))
        return true;
    --life.pendingCalls;
    return false;
}

// Takes back the count that OnRoomEvent or PostRoomCall added, so it must run exactly once for
// each call that was carried out. Calls removed by DrainQueuedCalls are counted down there
// instead.
void CRoomEventHandler::RoomCallDone(ENTERED_ROOM* room)
{
    if (!room)
        return;
    bool sweep = false;
    {
        CLockScope lock(&m_handOffLock);
        // Looked up with find: operator[] would create a new entry for a room that has already
        // been forgotten.
        auto it = m_life.find(room);
        if (it == m_life.end())
            return;
        --it->second.pendingCalls;
        // Only noted here; the sweep runs after the lock is left. If this was the last pending
        // call of a released room, the record may be freed by it, so `room` must not be used
        // afterwards.
        sweep = it->second.released;
    }
    if (sweep)
        FreeRetired();
}

// Uses the pointer only as a key and does not read the record, so it can be asked about a room
// that may be gone. A room without an entry counts as not released, and that includes one whose
// entry FreeRetired has erased.
bool CRoomEventHandler::IsReleased(const ENTERED_ROOM* room)
{
    CLockScope lock(&m_handOffLock);
    auto it = m_life.find(room);
    return it != m_life.end() && it->second.released;
}

// ---- UI thread: dispatch ----

uint32_t CRoomEventHandler::HandleRoomEvent(uint32_t event, const void* data, ENTERED_ROOM* room,
                                            bool posterWaits)
{
    uint32_t result = 0;
    // A closing room changes nothing more in the store, but the poster below is still let go.
    // Standing up is handled as leaving the table.
    if (!room->closing)
        result = RunEventRow(event == RE_PLAYER_STAND ? RE_PLAYER_LEAVE_TABLE : event, data, room);
    // Signalled only after the handler has returned, because the handler reads the library's data.
    // Leaving it out for a closing room would keep the library thread waiting forever.
    if (posterWaits && room->handOffEvent)
        SetEvent(room->handOffEvent);
    return result;
}

// Picks the handler for an event; an unknown event gives 0 and changes nothing. Pairs of events
// that differ in one respect share a handler and are told apart by its last argument.
uint32_t CRoomEventHandler::RunEventRow(uint32_t event, const void* data, ENTERED_ROOM* room)
{
    // Without its maps (not opened, or the opening failed) the store is
    // never touched.
    if (!room->players || !room->tables)
        return 0;
    switch (event) {
    case RE_ROOM_SNAPSHOT: return OnSnapshot(data, room);
    case RE_PLAYER_ENTER: return OnPlayerEnter(data, room);
    case RE_PLAYER_LEAVE: return OnPlayerLeave(data, room);
    case RE_PLAYER_SIT: return OnPlayerSit(data, room, false);
    case RE_PLAYER_SIT_LOCKED: return OnPlayerSit(data, room, true);
    case RE_PLAYER_READY: return OnPlayerReady(data, room);
    case RE_PLAYER_LOOKON: return OnPlayerLookon(data, room);
    case RE_PLAYER_LOOKON_END: return OnPlayerLookonEnd(data, room);
    case RE_PLAYER_LEAVE_TABLE: return OnPlayerLeaveTable(data, room);
    case RE_PLAYER_MARKED: return OnPlayerMarked(data, room);
    case RE_TABLE_GAME_STARTED: return OnTableGame(data, room, true);
    case RE_TABLE_GAME_ENDED: return OnTableGame(data, room, false);
    case RE_GAME_DATA: return OnGameData(data, room);
    case RE_TABLE_SEATS_CHANGED: return OnSeatsChanged(data, room);
    case RE_PLAYER_VALUES_SET:
    case RE_PLAYER_VALUES_ADD:
        ApplyPlayerValues(room,
                          ReadPointer<MRL_PLAYER_VALUE_CHANGE>(data, offsetof(MRL_EV_VALUES_DATA, entries)),
                          Read<uint32_t>(data, offsetof(MRL_EV_VALUES_DATA, count)),
                          event == RE_PLAYER_VALUES_SET);
        return 0;
    case RE_PLAYER_CALL: return OnPlayerCall(data, room);
    case RE_ROOM_LOST: return OnRoomLost(room);
    case RE_PLAYER_MARK_ENDED: return OnMarkEnded(data, room, false);
    case RE_PLAYER_UNMARKED: return OnMarkEnded(data, room, true);
    case RE_PLAYER_BEANS_TAKEN: return OnBeans(data, room, false);
    case RE_PLAYER_BEANS_GIVEN: return OnBeans(data, room, true);
    case RE_CHAT_TEXT: return OnChatText(data, room);
    case RE_PLAYER_MESSAGE: return OnPlayerMessage(data, room);
    case RE_PLAYER_REMOVED: return OnPlayerRemoved(data, room);
    case RE_GAME_NOTICE: return OnGameNotice(data, room);
    default: return 0;
    }
}

// ---- UI thread: the rows ----

namespace {

// A PLAYER_INFO from the platform's player record (`snapshot`: the entry
// carries the looking-on, status and lock words).
PLAYER_INFO InfoFromPlatform(const MRL_ROOM_PLAYER* p, uint64_t ownId, uint32_t roomId,
                             bool snapshot)
{
    // Cleared first, so that fields not filled below, such as the level and, outside a snapshot,
    // the state and the lock, are zero.
    PLAYER_INFO info;
    memset(&info, 0, sizeof(info));
    const uint64_t id = Read<uint64_t>(p, offsetof(MRL_ROOM_PLAYER, id));
    // The platform gives the user's own entry the id 0; the store is keyed by the real id.
    info.userId = id == 0 ? ownId : id;
    info.secondId = Read<uint64_t>(p, offsetof(MRL_ROOM_PLAYER, secondId));
    CopyBoundedText(info.name, p->name, sizeof(info.name));
    CopyBoundedText(info.secondName, p->secondName, sizeof(info.secondName));
    // Only the value 1 counts as set; any other value gives 0. The platform record has one flag,
    // which fills both fields.
    info.flag1 = Read<uint32_t>(p, offsetof(MRL_ROOM_PLAYER, flag)) == 1 ? 1 : 0;
    info.flag2 = info.flag1;
    info.value1 = Read<uint32_t>(p, offsetof(MRL_ROOM_PLAYER, value1));
    info.score = Read<int32_t>(p, offsetof(MRL_ROOM_PLAYER, score));
    info.beans = Read<int64_t>(p, offsetof(MRL_ROOM_PLAYER, beans));
    info.value2 = Read<uint32_t>(p, offsetof(MRL_ROOM_PLAYER, value2));
    info.counters[0] = Read<uint32_t>(p, offsetof(MRL_ROOM_PLAYER, counter1));
    info.counters[1] = Read<uint32_t>(p, offsetof(MRL_ROOM_PLAYER, counter2));
    info.counters[2] = Read<uint32_t>(p, offsetof(MRL_ROOM_PLAYER, counter3));
    info.counters[3] = Read<uint32_t>(p, offsetof(MRL_ROOM_PLAYER, counter4));
    info.value3 = Read<uint32_t>(p, offsetof(MRL_ROOM_PLAYER, value3));
    info.roomId = roomId;
    info.table = Read<uint32_t>(p, offsetof(MRL_ROOM_PLAYER, table));
    info.seat = Read<uint32_t>(p, offsetof(MRL_ROOM_PLAYER, seat));
    if (snapshot) {
        info.locked = Read<uint32_t>(p, offsetof(MRL_ROOM_PLAYER, tableLocked));
        const uint32_t lookingOn = Read<uint32_t>(p, offsetof(MRL_ROOM_PLAYER, lookingOn));
        // With status 0x3 the state is first PS_SEATED and then PS_READY, which stays; 0x7 ends as
        // PS_PLAYING. 0x9 ends as PS_PLAYING with the mark bit. Status 0 leaves the state at zero,
        // and a player looking on does not get here at all.
        const uint32_t status = Read<uint32_t>(p, offsetof(MRL_ROOM_PLAYER, status));
        if (lookingOn != 0) {
            info.state = PS_LOOKING;
        } else {
            // Bit by bit; a later bit overrides an earlier one.
            if (status & 0x1) info.state = PS_SEATED;
            if (status & 0x2) info.state = PS_READY;
            if (status & 0x4) info.state = PS_PLAYING;
            if (status & 0x8) info.state = PS_PLAYING | PS_MARK_BIT;
        }
    }
    return info;
}

}  // namespace

// A snapshot may arrive in several parts. Each part adds its players, and only when the store
// holds exactly `total` of them is the window told and the room made active. With a total of 120
// and parts of 50, 50 and 20, the first two calls stop at 50 and 100 players and the third goes
// on. While the total is not reached, OnRoomEvent keeps dropping the other events.
uint32_t CRoomEventHandler::OnSnapshot(const void* data, ENTERED_ROOM* room)
{
    const uint32_t roomId = Read<uint32_t>(data, offsetof(MRL_EV_SNAPSHOT_DATA, roomId));
    const uint16_t total = Read<uint16_t>(data, offsetof(MRL_EV_SNAPSHOT_DATA, totalPlayers));
    const auto* entries = ReadPointer<uint8_t>(data, offsetof(MRL_EV_SNAPSHOT_DATA, entries));
    const uint32_t count = Read<uint32_t>(data, offsetof(MRL_EV_SNAPSHOT_DATA, entryCount));
    const uint64_t own = UserId();
    for (uint32_t i = 0; entries && i < count; ++i) {
        const auto* entry = reinterpret_cast<const MRL_ROOM_PLAYER*>(entries + i * sizeof(MRL_ROOM_PLAYER));
        PLAYER_INFO info = InfoFromPlatform(entry, own, roomId, true);
        // Level and title are not in the platform's record; they are worked out from score and
        // beans.
        CRoomStore::LevelOf(room, info.score, info.beans, &info.level, info.levelTitle,
                            sizeof(info.levelTitle));
        ROOM_PLAYER* player = Store().AddPlacedPlayer(room, info, room->roomWindow);
        // The own entry comes with id 0: compared after that is read as the
        // own id.
        if (player && info.userId == own)
            room->ownPlayer = player;
    }
    if (room->players->size() != total)
        return 0;  // a later part completes it
    uint16_t exported = static_cast<uint16_t>(room->players->size());
    // An empty room still gets an array of one element, so the snapshot has an address to carry.
    auto* players = new (std::nothrow) PLAYER_INFO[exported > 0 ? exported : 1];
    if (!players)
        return LR_NO_MEMORY;
    // `exported` goes in as the size of the array, and its value after the call is the count
    // handed to the window.
    Store().ExportPlayers(room, &exported, players);
    ROOM_PLAYER_SNAPSHOT snapshot{exported, players};
    // Notify returns after the window has handled the message, so the array can be deleted right
    // behind it. The window must copy what it wants to keep.
    Notify(room, LEK_ROOM_PLAYER, LRP_SNAPSHOT, &snapshot);
    delete[] players;
    // From here on OnRoomEvent lets the other events through.
    room->active = 1;
    if (room->reentry) {
        // While the client is being launched, `busy` makes the handlers queue the user's own exits
        // instead of tearing the room down under the launch. If the launch fails, the own place is
        // given up and the window hears that the client is gone.
        room->busy = 1;
        if (LaunchGameClient(room) != 0) {
            LeaveOwnPlace(room);
            Notify(room, LEK_GAME_CLIENT, LGC_GONE, nullptr);
        }
        room->busy = 0;
        room->reentry = 0;
    }
    // Signalled last, so whoever waits for it finds the players stored, the window told and a
    // re-entry's launch tried. An incomplete snapshot or a lack of memory returns before this
    // point.
    if (room->snapshotEvent)
        SetEvent(room->snapshotEvent);
    return 0;
}

// Chooses the request by the user's own state: a looker asks to stop looking on, any other state
// except PS_NONE asks to leave the table. Without an own player record the result is LR_BUSY, and
// without a place LR_BAD_SEAT_STATE.
uint32_t CRoomEventHandler::LeaveOwnPlace(ENTERED_ROOM* room)
{
    if (!room->ownPlayer)
        return LR_BUSY;
    CRoomStore& store = Store();
    const uint32_t state = store.GetState(room, UserId());
    const uint32_t table = store.OwnTableNo(room);
    const uint32_t seat = store.OwnSeatNo(room);
    if (state == PS_LOOKING)
        return RequestExitLookon(room, table, seat);
    if (state == PS_NONE)
        return LR_BAD_SEAT_STATE;
    return RequestLeaveTable(room, table, seat);
}

uint32_t CRoomEventHandler::OnPlayerEnter(const void* data, ENTERED_ROOM* room)
{
    const auto* record = ReadPointer<MRL_ROOM_PLAYER>(data, offsetof(MRL_EV_ENTER_DATA, player));
    if (!record)
        return 0;
    // The record of an entering player is read without its status words, so the new player starts
    // with state zero.
    PLAYER_INFO info = InfoFromPlatform(record, UserId(), room->roomId, false);
    CRoomStore::LevelOf(room, info.score, info.beans, &info.level, info.levelTitle,
                        sizeof(info.levelTitle));
    Store().AddPlayer(room, info, room->roomWindow);
    return 0;
}

namespace {

// Turns the platform's 0 into the user's own id: with own id 1001, an event with 0 gives 1001 and
// an event with 2002 gives 2002.
uint64_t EventPlayer(const void* data, size_t offset, uint64_t own)
{
    const uint64_t id = Read<uint64_t>(data, offset);
    return id == 0 ? own : id;
}

// Makes the copy that a queued action keeps, since the library's data ends with the event. It
// comes from plain malloc and must be released with free, as QueueAction and ReleaseRoom do;
// HandOffFree would lower a count that was not raised for it.
void* CopyBlock(const void* data, size_t bytes)
{
    void* copy = malloc(bytes);
    if (copy)
        memcpy(copy, data, bytes);
    return copy;
}

}  // namespace

// Another player's leave only changes the store. Id 0 is the user's own leave, which also closes
// the game link and ends the room's event handling.
uint32_t CRoomEventHandler::OnPlayerLeave(const void* data, ENTERED_ROOM* room)
{
    const uint64_t id = Read<uint64_t>(data, offsetof(MRL_EV_PLAYER_DATA, playerId));
    if (id != 0) {
        Store().PlayerLeft(room, id, room->roomWindow);
        return 0;
    }
    // Work that runs under `busy` may still use the room, so the exit is put in the queue and
    // nothing is changed now.
    if (room->busy) {
        QueueAction(room, ROOM_ACTION_LEFT_ROOM, nullptr);
        return 0;
    }
    CloseGameLinkIfAny(room, CLOSE_LINK_NOTICE_1, false);
    // Both flags are set before the store is changed. `closing` makes HandleRoomEvent skip later
    // events, even those that run while the window is handling the messages of this one.
    room->busy = 1;
    room->closing = 1;
    Store().PlayerLeft(room, UserId(), room->roomWindow);
    return 0;
}

uint32_t CRoomEventHandler::OnPlayerSit(const void* data, ENTERED_ROOM* room, bool locked)
{
    const uint32_t roomId = Read<uint32_t>(data, offsetof(MRL_EV_SEAT_DATA, roomId));
    const uint32_t table = Read<uint32_t>(data, offsetof(MRL_EV_SEAT_DATA, table));
    const uint32_t seat = Read<uint32_t>(data, offsetof(MRL_EV_SEAT_DATA, seat));
    const uint64_t id = EventPlayer(data, offsetof(MRL_EV_SEAT_DATA, playerId), UserId());
    // Asked before SitDown, so it is judged by the user's own table as it was before this event.
    // It may also wait and pump messages, which is better done before anything is looked up in the
    // store.
    const bool forward = Forwarding(room, table);
    const int sat = Store().SitDown(room, id, table, seat, room->roomWindow);
    // A refused seat ends an ordinary sit event, but a locking one goes on, because the table's
    // lock must be noted all the same.
    if (sat != 0 && !locked)
        return 0;
    if (forward) {
        const ROOM_PLAYER* player = Store().FindPlayer(room, id, nullptr, false);
        if (player) {
            GAME_PLAYER gp;
            MakeGamePlayer(*player, seat, &gp);
            Store().SendPlayerUpdate(room->gameClient, gp);
        }
    }
    if (locked) {
        ROOM_TABLE* t = Store().FindTable(room, table);
        // The window hears of a lock once: for a table already locked neither the message nor the
        // field is repeated.
        if (t && !t->locked) {
            ROOM_TABLE_LOCK lock{roomId, table, 1};
            Notify(room, LEK_ROOM_TABLE, LRT_LOCK, &lock);
            t->locked = 1;
        }
    }
    return 0;
}

uint32_t CRoomEventHandler::OnPlayerReady(const void* data, ENTERED_ROOM* room)
{
    const uint64_t id = EventPlayer(data, offsetof(MRL_EV_PLAYER_DATA, playerId), UserId());
    // The event names only the player; table and seat come from the store, so the player must
    // already have a place there.
    const uint32_t table = Store().TableNoOf(room, id);
    const uint32_t seat = Store().SeatNoOf(room, id);
    const bool forward = Forwarding(room, table);
    // The game client is told only if the store accepted the change, which keeps the two in step.
    if (Store().Ready(room, id, table, seat, room->roomWindow) == 0 && forward)
        Store().SendPlayerReady(room->gameClient, id);
    return 0;
}

uint32_t CRoomEventHandler::OnPlayerLookon(const void* data, ENTERED_ROOM* room)
{
    const uint32_t table = Read<uint32_t>(data, offsetof(MRL_EV_SEAT_DATA, table));
    const uint32_t seat = Read<uint32_t>(data, offsetof(MRL_EV_SEAT_DATA, seat));
    const uint64_t id = EventPlayer(data, offsetof(MRL_EV_SEAT_DATA, playerId), UserId());
    // As with sitting down, decided by the own table before the store changes. If the store then
    // refuses the looker, nothing is sent.
    const bool forward = Forwarding(room, table);
    if (Store().EnterLookon(room, id, table, seat, room->roomWindow) != 0)
        return 0;
    if (forward) {
        const ROOM_PLAYER* player = Store().FindPlayer(room, id, nullptr, false);
        if (player) {
            GAME_PLAYER gp;
            MakeGamePlayer(*player, seat, &gp);
            Store().SendLookerAdded(room->gameClient, gp);
        }
    }
    return 0;
}

uint32_t CRoomEventHandler::OnPlayerLookonEnd(const void* data, ENTERED_ROOM* room)
{
    const uint64_t own = UserId();
    const uint64_t id = EventPlayer(data, offsetof(MRL_EV_PLAYER_DATA, playerId), own);
    // Read before ExitLookon, which needs the place that the player is about to lose.
    const uint32_t table = Store().TableNoOf(room, id);
    const uint32_t seat = Store().SeatNoOf(room, id);
    if (id == own) {
        if (room->busy) {
            // The copy carries the real own id in place of a possible 0.
            MRL_EV_PLAYER_DATA copy{Read<uint32_t>(data, 0), own};
            QueueAction(room, ROOM_ACTION_LOOKON_END, CopyBlock(&copy, sizeof(copy)));
            return 0;
        }
        // The user may have stopped looking on already; then the event changes nothing and the
        // link stays open.
        if (Store().GetState(room, own) == PS_LOOKING) {
            Store().ExitLookon(room, own, table, seat, room->roomWindow);
            if (room->gameClient)
                CloseGameLinkIfAny(room, CLOSE_LINK_GONE, false);
        }
        return 0;
    }
    const bool forward = Forwarding(room, table);
    Store().ExitLookon(room, id, table, seat, room->roomWindow);
    if (forward)
        Store().SendPlayerGone(room->gameClient, id);
    return 0;
}

// Handles both leaving a table and standing up. The place is taken from the store, and a player
// who does not sit there according to IsSitterAt is ignored. Once the last sitter has left a
// locked table, its lock is lifted as well.
uint32_t CRoomEventHandler::OnPlayerLeaveTable(const void* data, ENTERED_ROOM* room)
{
    const uint32_t roomId = Read<uint32_t>(data, offsetof(MRL_EV_PLAYER_DATA, roomId));
    const uint64_t own = UserId();
    const uint64_t id = EventPlayer(data, offsetof(MRL_EV_PLAYER_DATA, playerId), own);
    const uint32_t table = Store().TableNoOf(room, id);
    const uint32_t seat = Store().SeatNoOf(room, id);
    if (!Store().IsSitterAt(room, id, table, seat))
        return 0;
    const ROOM_TABLE* t = Store().FindTable(room, table);
    // Noted before LeaveTable and before Forwarding, which can pump messages; `t` is not used
    // after that.
    const bool wasLocked = t && t->locked;
    bool left = false;
    if (id == own) {
        // The exit waits in the queue until the room is no longer busy. The copy holds the own id,
        // not the event's 0.
        if (room->busy) {
            MRL_EV_PLAYER_DATA copy{roomId, own};
            QueueAction(room, ROOM_ACTION_LEFT_TABLE, CopyBlock(&copy, sizeof(copy)));
            return 0;
        }
        const uint32_t state = Store().GetState(room, own);
        if (state == PS_SEATED || state == PS_READY || state == PS_PLAYING) {
            left = Store().LeaveTable(room, own, table, seat, room->roomWindow) == 0;
            if (room->gameClient)
                CloseGameLinkIfAny(room, CLOSE_LINK_LEFT_TABLE, false);
        }
    } else {
        const bool forward = Forwarding(room, table);
        left = Store().LeaveTable(room, id, table, seat, room->roomWindow) == 0;
        if (left && forward && Store().GetState(room, own) != PS_NONE)
            Store().SendPlayerLeftTable(room->gameClient, id);
    }
    // With two sitters at a locked table, the first leave finds one sitter left and keeps the
    // lock; the second finds none and sends a lock record with 0. A table that was not locked
    // sends nothing.
    if (left && wasLocked && Store().CountSitters(room, table) == 0) {
        ROOM_TABLE_LOCK lock{roomId, table, 0};
        Notify(room, LEK_ROOM_TABLE, LRT_LOCK, &lock);
        // Looked up again, because the window's handling of the message may have changed the
        // store; the table may then be missing.
        if (ROOM_TABLE* still = Store().FindTable(room, table))
            still->locked = 0;
    }
    return 0;
}

uint32_t CRoomEventHandler::OnPlayerMarked(const void* data, ENTERED_ROOM* room)
{
    const uint64_t id = EventPlayer(data, offsetof(MRL_EV_PLAYER_DATA, playerId), UserId());
    // Decided before the mark is set. The user must also still have a state other than PS_NONE
    // afterwards for the client to be told.
    const bool forward = Forwarding(room, Store().TableNoOf(room, id));
    Store().SetMark(room, id, room->roomWindow);
    if (forward && Store().GetState(room, UserId()) != PS_NONE)
        Store().SendPlayerMarked(room->gameClient, id);
    return 0;
}

// Serves two events. When a mark has ended, it is cleared only if the player is not playing, and
// the client is not told. When a player is unmarked, the mark is cleared in any state that has it,
// and the client is told if it is the own table.
uint32_t CRoomEventHandler::OnMarkEnded(const void* data, ENTERED_ROOM* room, bool unmarked)
{
    const uint64_t id = EventPlayer(data, offsetof(MRL_EV_PLAYER_DATA, playerId), UserId());
    const uint32_t state = Store().GetState(room, id);
    if (!unmarked) {
        // Compared by the low byte, so that higher bits of the state do not hide that the player
        // is playing.
        if (LowByte(state) != PS_PLAYING)
            Store().ClearMark(room, id, room->roomWindow);
        return 0;
    }
    if (!(state & PS_MARK_BIT))
        return 0;
    const bool forward = Forwarding(room, Store().TableNoOf(room, id));
    Store().ClearMark(room, id, room->roomWindow);
    if (forward && Store().GetState(room, UserId()) != PS_NONE)
        Store().SendPlayerUnmarked(room->gameClient, id);
    return 0;
}

// The store follows the games of all tables; the game client hears only of the user's own. The end
// of a game also carries a value and a block of data for the client.
uint32_t CRoomEventHandler::OnTableGame(const void* data, ENTERED_ROOM* room, bool started)
{
    const uint32_t table = Read<uint32_t>(data, offsetof(MRL_EV_TABLE_DATA, table));
    const bool forward = Forwarding(room, table);
    if (started) {
        Store().TableGameStarted(room, table, room->roomWindow);
        if (forward)
            Store().SendTableGameStarted(room->gameClient);
        return 0;
    }
    Store().TableGameEnded(room, table, room->roomWindow);
    if (!forward)
        return 0;
    const uint32_t value = Read<uint32_t>(data, offsetof(MRL_EV_TABLE_ENDED_DATA, value));
    const auto* bytes = ReadPointer<uint8_t>(data, offsetof(MRL_EV_TABLE_ENDED_DATA, data));
    uint16_t length = Read<uint16_t>(data, offsetof(MRL_EV_TABLE_ENDED_DATA, length));
    // Without data the length is ignored and the client gets the value alone.
    if (!bytes)
        length = 0;
    // Four bytes of the payload are needed for the value; data that does not fit beside it is not
    // sent at all, rather than cut.
    if (length > kGameMaxPayload - 4)
        return 0;
    // The value comes first and the data follows at offset 4: ten bytes of data make a block of
    // 14.
    std::vector<uint8_t> blob(4 + length);
    memcpy(blob.data(), &value, 4);
    if (length)
        memcpy(blob.data() + 4, bytes, length);
    Store().SendTableGameEnded(room->gameClient, blob.data(), static_cast<uint16_t>(blob.size()));
    return 0;
}

// Tells whether an event belongs to the game the user takes part in: the user plays or looks on,
// the table is the own one, and the ticket equals the room's ticket byte for byte. It does not ask
// about the client, so its callers add Forwarding.
bool CRoomEventHandler::OwnGameEvent(ENTERED_ROOM* room, uint32_t table, const void* ticket)
{
    const uint32_t state = Store().GetState(room, UserId());
    if (state != PS_PLAYING && state != PS_LOOKING)
        return false;
    if (table != Store().OwnTableNo(room))
        return false;
    return memcmp(ticket, &room->ticket, sizeof(room->ticket)) == 0;
}

uint32_t CRoomEventHandler::OnGameData(const void* data, ENTERED_ROOM* room)
{
    const uint32_t table = Read<uint32_t>(data, offsetof(MRL_EV_TRANSFER_DATA, table));
    const uint8_t* ticket = static_cast<const uint8_t*>(data) + offsetof(MRL_EV_TRANSFER_DATA, ticket);
    // The quick tests come first; Forwarding may wait for the client and is not reached for events
    // of other games.
    if (!OwnGameEvent(room, table, ticket) || !Forwarding(room, table))
        return 0;
    const auto* bytes = ReadPointer<uint8_t>(data, offsetof(MRL_EV_TRANSFER_DATA, data));
    const uint16_t length = Read<uint16_t>(data, offsetof(MRL_EV_TRANSFER_DATA, length));
    // An empty message is passed on even with a null pointer; a null pointer with a length above
    // zero is not.
    if (bytes || length == 0)
        Store().SendGameData(room->gameClient, bytes, length);
    return 0;
}

uint32_t CRoomEventHandler::OnGameNotice(const void* data, ENTERED_ROOM* room)
{
    const uint32_t table = Read<uint32_t>(data, offsetof(MRL_EV_NOTICE_DATA, table));
    const uint8_t* ticket = static_cast<const uint8_t*>(data) + offsetof(MRL_EV_NOTICE_DATA, ticket);
    if (!OwnGameEvent(room, table, ticket) || !Forwarding(room, table))
        return 0;
    // Copied into an aligned array, as the words may lie at any address in the packed record.
    uint32_t words[4];
    memcpy(words, static_cast<const uint8_t*>(data) + offsetof(MRL_EV_NOTICE_DATA, words),
           sizeof(words));
    Store().SendGameNotice(room->gameClient, words);
    return 0;
}

uint32_t CRoomEventHandler::OnSeatsChanged(const void* data, ENTERED_ROOM* room)
{
    const uint32_t table = Read<uint32_t>(data, offsetof(MRL_EV_SEATS_DATA, table));
    const bool forward = Forwarding(room, table);
    // The store takes the new seats whether or not a client is running; only the part below is for
    // the client.
    Store().RenumberSeats(room, static_cast<const MRL_EV_SEATS_DATA*>(data), room->roomWindow);
    if (!forward)
        return 0;
    const auto* entries = ReadPointer<uint8_t>(data, offsetof(MRL_EV_SEATS_DATA, entries));
    const uint32_t count = Read<uint32_t>(data, offsetof(MRL_EV_SEATS_DATA, count));
    // Dividing the limit instead of multiplying the count keeps a huge count from overflowing and
    // passing the test.
    if (!entries || count > (kGameMaxPayload - 4) / sizeof(GAME_SEAT_ENTRY))
        return 0;
    // The block is the count followed by the entries. It is sent without a length, so the count in
    // front must match what follows. The entries are copied unchanged, which needs the platform's
    // entry to have the layout of GAME_SEAT_ENTRY.
    std::vector<uint8_t> block(4 + count * sizeof(GAME_SEAT_ENTRY));
    memcpy(block.data(), &count, 4);
    memcpy(block.data() + 4, entries, count * sizeof(GAME_SEAT_ENTRY));
    Store().SendSeatsChanged(room->gameClient, block.data());
    return 0;
}

// Turns beans given or taken into ordinary value changes and has them added by ApplyPlayerValues.
// Given amounts of 100 and 20 become +120; a taken amount of 50 becomes -50.
uint32_t CRoomEventHandler::OnBeans(const void* data, ENTERED_ROOM* room, bool given)
{
    const auto* entries = ReadPointer<uint8_t>(data, offsetof(MRL_EV_BEANS_DATA, entries));
    const uint32_t count = Read<uint32_t>(data, offsetof(MRL_EV_BEANS_DATA, count));
    if (!entries || count == 0)
        return 0;
    std::vector<MRL_PLAYER_VALUE_CHANGE> changes(count);
    for (uint32_t i = 0; i < count; ++i) {
        MRL_PLAYER_VALUE_CHANGE& c = changes[i];
        // The other values stay zero, so adding them leaves the player's score and counters
        // unchanged.
        memset(&c, 0, sizeof(c));
        if (given) {
            const uint8_t* e = entries + i * sizeof(MRL_BEANS_GIVEN);
            c.playerId = Read<uint64_t>(e, offsetof(MRL_BEANS_GIVEN, playerId));
            c.beans = static_cast<int64_t>(Read<uint64_t>(e, offsetof(MRL_BEANS_GIVEN, a)) +
                                           Read<uint64_t>(e, offsetof(MRL_BEANS_GIVEN, b)));
        } else {
            const uint8_t* e = entries + i * sizeof(MRL_BEANS_TAKEN);
            c.playerId = Read<uint64_t>(e, offsetof(MRL_BEANS_TAKEN, playerId));
            c.beans = -static_cast<int64_t>(Read<uint64_t>(e, offsetof(MRL_BEANS_TAKEN, amount)));
        }
    }
    ApplyPlayerValues(room, changes.data(), count, false);
    return 0;
}

// Applies value changes in two passes: the first keeps the entries whose player is in the room,
// the second changes the players and collects rows for the window and entries for the game.
// Between them lies at most one wait for the client. `absolute` replaces the values; otherwise
// they are added.
void CRoomEventHandler::ApplyPlayerValues(ENTERED_ROOM* room, const MRL_PLAYER_VALUE_CHANGE* entries,
                                          uint32_t count, bool absolute)
{
    if (!entries || !room->players)
        return;
    // Points into `entries`, which must therefore stay valid for the whole call, the wait
    // included. It does, as the library thread waits or OnBeans holds the vector.
    std::vector<const uint8_t*> known;
    for (uint32_t i = 0; i < count; ++i) {
        const auto* e = reinterpret_cast<const uint8_t*>(entries) + i * sizeof(MRL_PLAYER_VALUE_CHANGE);
        if (Store().FindPlayer(room, Read<uint64_t>(e, 0), nullptr, false))
            known.push_back(e);
    }
    if (known.empty())
        return;
    const uint32_t ownTable = Store().OwnTableNo(room);
    bool forward = false;
    if (room->gameClient && ownTable != kNoPlace) {
        size_t atOwnTable = 0;
        for (const uint8_t* e : known)
            atOwnTable += Store().TableNoOf(room, Read<uint64_t>(e, 0)) == ownTable;
        // The client is waited for only if a changed player sits at the user's own table.
        if (atOwnTable > 0)
            forward = WaitClientReady(room) == 0;
    }
    std::vector<PLAYER_VALUE_ROW> rows(known.size());
    std::vector<GAME_VALUES_ENTRY> toGame;
    for (size_t i = 0; i < known.size(); ++i) {
        const uint8_t* e = known[i];
        const uint64_t id = Read<uint64_t>(e, 0);
        // Looked up again, because messages pumped during the wait may have removed the player.
        ROOM_PLAYER* p = Store().FindPlayer(room, id, nullptr, false);
        if (!p)
            continue;
        const uint32_t c1 = Read<uint32_t>(e, offsetof(MRL_PLAYER_VALUE_CHANGE, counter1));
        const uint32_t c2 = Read<uint32_t>(e, offsetof(MRL_PLAYER_VALUE_CHANGE, counter2));
        const uint32_t c3 = Read<uint32_t>(e, offsetof(MRL_PLAYER_VALUE_CHANGE, counter3));
        const uint32_t c4 = Read<uint32_t>(e, offsetof(MRL_PLAYER_VALUE_CHANGE, counter4));
        const int32_t score = Read<int32_t>(e, offsetof(MRL_PLAYER_VALUE_CHANGE, score));
        const int64_t beans = Read<int64_t>(e, offsetof(MRL_PLAYER_VALUE_CHANGE, beans));
        const uint32_t value2 = Read<uint32_t>(e, offsetof(MRL_PLAYER_VALUE_CHANGE, value2));
        if (absolute) {
            p->counters[0] = c1;
            p->counters[1] = c2;
            p->counters[2] = c3;
            p->counters[3] = c4;
            p->score = score;
            p->beans = beans;
            p->value2 = value2;
        } else {
            // Added to what the player has: beans of 500 with a change of -50 become 450.
            p->counters[0] += c1;
            p->counters[1] += c2;
            p->counters[2] += c3;
            p->counters[3] += c4;
            p->score += score;
            p->beans += beans;
            p->value2 += value2;
        }
        // Must follow the new score and beans, from which the level is worked out.
        CRoomStore::LevelOf(room, p->score, p->beans, &p->level, p->levelTitle,
                            sizeof(p->levelTitle));
        PLAYER_VALUE_ROW& row = rows[i];
        memset(&row, 0, sizeof(row));
        row.userId = id;
        memcpy(row.counters, p->counters, sizeof(row.counters));
        row.score = p->score;
        row.beans = p->beans;
        row.value2 = p->value2;
        // Without level information the row keeps level 0 and an empty title.
        if (room->levelInfo) {
            row.level = p->level;
            CopyBoundedText(row.levelTitle, p->levelTitle, sizeof(row.levelTitle));
        }
        if (forward && Store().TableNoOf(room, id) == ownTable) {
            GAME_VALUES_ENTRY g;
            memset(&g, 0, sizeof(g));
            g.userId = id;
            // The game gets the changes themselves, while the window's row above holds the
            // resulting totals.
            g.counters[0] = c1;
            g.counters[1] = c2;
            g.counters[2] = c3;
            g.counters[3] = c4;
            g.score = score;
            g.beans = beans;
            g.value2 = value2;
            toGame.push_back(g);
        }
    }
    ROOM_PLAYER_VALUES values{room->roomId, rows.data(), static_cast<uint32_t>(rows.size())};
    Notify(room, LEK_ROOM_PLAYER, LRP_VALUES, &values);
    // Absolute values are not sent to the game, whose entries hold changes. A list too long for
    // one message is left out as a whole.
    if (!absolute && forward && !toGame.empty() &&
        toGame.size() <= (kGameMaxPayload - 4) / sizeof(GAME_VALUES_ENTRY)) {
        const uint32_t n = static_cast<uint32_t>(toGame.size());
        std::vector<uint8_t> block(4 + n * sizeof(GAME_VALUES_ENTRY));
        memcpy(block.data(), &n, 4);
        memcpy(block.data() + 4, toGame.data(), n * sizeof(GAME_VALUES_ENTRY));
        Store().SendPlayerValues(room->gameClient, block.data());
    }
}

uint32_t CRoomEventHandler::OnPlayerCall(const void* data, ENTERED_ROOM* room)
{
    const uint64_t sender = Read<uint64_t>(data, offsetof(MRL_EV_CALL_DATA, senderId));
    const uint32_t word = Read<uint32_t>(data, offsetof(MRL_EV_CALL_DATA, value));
    const uint32_t type = Read<uint32_t>(data, offsetof(MRL_EV_CALL_DATA, type));
    // Type 1 is a call and type 2 an invitation; other types are ignored.
    if (type != 1 && type != 2)
        return 0;
    // The callback is asked at the time of the event; without one the options last given to
    // BroadcastPublicOptions apply.
    const PUBLIC_CFG options = m_facts.publicOptions ? m_facts.publicOptions() : m_publicOptions;
    const uint8_t mode = type == 1 ? options.callMode : options.inviteMode;
    // Mode 0 accepts everyone and mode 1 only senders that inPlayerList confirms; without that
    // callback mode 1 accepts nobody. Any other mode refuses.
    const bool accepted =
        mode == 0 || (mode == 1 && m_facts.inPlayerList && m_facts.inPlayerList(sender));
    if (!accepted)
        return 0;
    if (type == 1) {
        ForwardPlayerCall(sender, room);
        ROOM_PLAYER_CALL call{word, sender};
        Notify(room, LEK_ROOM_PLAYER, LRP_CALL, &call);
    } else {
        ForwardPlayerInvite(sender, room);
        Notify(room, LEK_ROOM_PLAYER, LRP_INVITE,
               ReadPointer<void>(data, offsetof(MRL_EV_CALL_DATA, invitation)));
    }
    return 0;
}

uint32_t CRoomEventHandler::OnRoomLost(ENTERED_ROOM* room)
{
    if (room->busy) {
        // ROOM_ACTION_LOST stands in the data field to tell a lost room from an ordinary leave. It
        // is a marker, not allocated memory, and must not be freed.
        QueueAction(room, ROOM_ACTION_LEFT_ROOM, ROOM_ACTION_LOST);
        return 0;
    }
    CloseGameLinkIfAny(room, CLOSE_LINK_NOTICE_1, false);
    room->busy = 1;
    // The own player is not taken out of the store here, unlike with a leave; the window is told
    // of the loss instead.
    room->closing = 1;
    ROOM_LOST lost{0};
    Notify(room, LEK_ROOM_LOST, 0, &lost);
    return 0;
}

// Sends each chat line to the window as a message of its own, in the order of the event. The
// record lies on the stack, which suffices because Notify returns only after the window is done.
uint32_t CRoomEventHandler::OnChatText(const void* data, ENTERED_ROOM* room)
{
    const auto* lines = ReadPointer<uint8_t>(data, offsetof(MRL_EV_CHAT_DATA, lines));
    const uint32_t count = Read<uint32_t>(data, offsetof(MRL_EV_CHAT_DATA, lineCount));
    for (uint32_t i = 0; lines && i < count; ++i) {
        const uint8_t* line = lines + i * sizeof(MRL_CHAT_LINE);
        ROOM_TEXT_MESSAGE message;
        memset(&message, 0, sizeof(message));
        message.roomId = Read<uint32_t>(data, 0);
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

// Kind 0 is a text for the window and kind 1 a message for the game client; other kinds are
// ignored.
uint32_t CRoomEventHandler::OnPlayerMessage(const void* data, ENTERED_ROOM* room)
{
    const uint32_t kind = Read<uint32_t>(data, offsetof(MRL_EV_MESSAGE_DATA, kind));
    const auto* message = ReadPointer<uint8_t>(data, offsetof(MRL_EV_MESSAGE_DATA, message));
    const uint16_t length = Read<uint16_t>(data, offsetof(MRL_EV_MESSAGE_DATA, length));
    if (!message)
        return 0;
    if (kind == 0) {
        // The text's own length must lie within the event's length.
        if (length < kPlayerMessageHead)
            return 0;
        // Read only after the head is known to be there, as this field is its last two bytes.
        const uint16_t textLength = Read<uint16_t>(message, 16);
        // The subtraction cannot go below zero after the test above. An event of 30 bytes has room
        // for 12 bytes of text, so a text length of 13 is dropped.
        if (textLength > length - kPlayerMessageHead)
            return 0;
        auto* copy = static_cast<uint8_t*>(CopyBlock(message, length));
        if (!copy)
            return LR_NO_MEMORY;
        ROOM_PLAYER_MESSAGE record;
        memset(&record, 0, sizeof(record));
        record.roomId = room->roomId;
        record.senderId = Read<uint64_t>(copy, 0);
        record.targetId = Read<uint64_t>(copy, 8);
        record.length = textLength;
        // Points into the copy, which lives until Notify has returned. The text need not end with
        // a zero; `length` tells where it ends.
        record.text = reinterpret_cast<const char*>(copy + kPlayerMessageHead);
        Notify(room, LEK_ROOM_MESSAGE, LRM_PLAYER_MESSAGE, &record);
        free(copy);
        return 0;
    }
    if (kind == 1) {
        const uint32_t table = Read<uint32_t>(data, offsetof(MRL_EV_MESSAGE_DATA, table));
        const uint8_t* ticket = static_cast<const uint8_t*>(data) + offsetof(MRL_EV_MESSAGE_DATA, ticket);
        // Table and ticket are compared first, so that only a message for the current game can
        // lead to a wait for the client.
        if (table == Store().OwnTableNo(room) &&
            memcmp(ticket, &room->ticket, sizeof(room->ticket)) == 0 && Forwarding(room, table))
            Store().SendPlayerMessage(room->gameClient, message, length);
    }
    return 0;
}

// Works like OnPlayerLeave: another player's removal changes the store only, while id 0 ends the
// user's own stay. The words a and b are passed on as they came.
uint32_t CRoomEventHandler::OnPlayerRemoved(const void* data, ENTERED_ROOM* room)
{
    const uint32_t a = Read<uint32_t>(data, offsetof(MRL_EV_REMOVED_DATA, a));
    const uint32_t b = Read<uint32_t>(data, offsetof(MRL_EV_REMOVED_DATA, b));
    const uint64_t id = Read<uint64_t>(data, offsetof(MRL_EV_REMOVED_DATA, playerId));
    if (id != 0) {
        Store().PlayerRemoved(room, a, b, id, room->roomWindow);
        return 0;
    }
    if (room->busy) {
        // Keeps both words for later and replaces the 0 by the own id.
        MRL_EV_REMOVED_DATA copy{Read<uint32_t>(data, 0), a, b, UserId()};
        QueueAction(room, ROOM_ACTION_REMOVED, CopyBlock(&copy, sizeof(copy)));
        return 0;
    }
    CloseGameLinkIfAny(room, CLOSE_LINK_NOTICE_1, false);
    room->busy = 1;
    room->closing = 1;
    Store().PlayerRemoved(room, a, b, UserId(), room->roomWindow);
    return 0;
}

// ---- Game client ----

bool CRoomEventHandler::Forwarding(ENTERED_ROOM* room, uint32_t table)
{
    // The test for kNoPlace is needed because a user without a place has kNoPlace as own table,
    // which would otherwise match a player without one.
    if (!room->gameClient || table == kNoPlace || table != Store().OwnTableNo(room))
        return false;
    // Can take up to 15 seconds and runs other messages meanwhile. Pointers from the store must
    // not be carried across a call of this function.
    return WaitClientReady(room) == 0;
}

// Copies a stored player into the client's form. The seat comes from the caller, so the event's
// seat can be used instead of the stored one.
void CRoomEventHandler::MakeGamePlayer(const ROOM_PLAYER& p, uint32_t seat, GAME_PLAYER* out) const
{
    memset(out, 0, sizeof(*out));
    out->userId = p.userId;
    out->secondId = p.secondId;
    CopyBoundedText(out->name, p.name, sizeof(out->name));
    CopyBoundedText(out->secondName, p.secondName, sizeof(out->secondName));
    out->flag1 = p.flag1;
    out->flag2 = p.flag2;
    out->value1 = p.value1;
    out->score = p.score;
    out->beans = p.beans;
    out->value2 = p.value2;
    out->level = p.level;
    CopyBoundedText(out->levelTitle, p.levelTitle, sizeof(out->levelTitle));
    memcpy(out->counters, p.counters, sizeof(out->counters));
    out->seat = seat;
}

void CRoomEventHandler::MakeTablePlayer(ENTERED_ROOM* room, const ROOM_PLAYER& p,
                                        GAME_TABLE_PLAYER* out) const
{
    memset(out, 0, sizeof(*out));
    // Store() cannot be called on a const object; the cast is used only to look up the seat.
    MakeGamePlayer(p, const_cast<CRoomEventHandler*>(this)->Store().SeatNoOf(room, p.userId),
                   &out->player);
    // The low byte is compared so that a mark does not hide the ready state. `mark` holds the bit
    // itself, not 1.
    out->ready = LowByte(p.state) == PS_READY ? 1 : 0;
    out->mark = p.state & PS_MARK_BIT;
}

// Returns null if the record cannot be encoded. Otherwise the bytes belong to the caller, who must
// release them with delete[].
uint8_t* CRoomEventHandler::Encode(uint16_t id, const void* record, uint16_t* length)
{
    uint8_t* bytes = nullptr;
    if (EncodeGameMessage(id, record, &bytes, length) != 0)
        return nullptr;
    return bytes;
}

void CRoomEventHandler::ForwardPlayerCall(uint64_t sender, ENTERED_ROOM* room)
{
    if (!room->gameClient)
        return;
    const ROOM_PLAYER* p = Store().FindPlayer(room, sender, nullptr, false);
    if (!p)
        return;
    GAME_TABLE_PLAYER record;
    // The record is filled and encoded before the wait below, so it does not matter if the player
    // leaves the store meanwhile.
    MakeTablePlayer(room, *p, &record);
    uint16_t length = 0;
    uint8_t* bytes = Encode(GM_PLAYER_CALLS, &record, &length);
    if (!bytes)
        return;
    if (WaitClientReady(room) == 0)
        Store().SendRaw(room->gameClient, GM_PLAYER_CALLS, bytes, length);
    delete[] bytes;
}

// Does for an invitation what ForwardPlayerCall does for a call; only the message id differs.
void CRoomEventHandler::ForwardPlayerInvite(uint64_t sender, ENTERED_ROOM* room)
{
    if (!room->gameClient)
        return;
    const ROOM_PLAYER* p = Store().FindPlayer(room, sender, nullptr, false);
    if (!p)
        return;
    GAME_TABLE_PLAYER record;
    MakeTablePlayer(room, *p, &record);
    uint16_t length = 0;
    uint8_t* bytes = Encode(GM_PLAYER_INVITES, &record, &length);
    if (!bytes)
        return;
    if (WaitClientReady(room) == 0)
        Store().SendRaw(room->gameClient, GM_PLAYER_INVITES, bytes, length);
    delete[] bytes;
}

// Encodes the message once and sends the same bytes to the client of each open room that is not
// excluded.
void CRoomEventHandler::Broadcast(uint16_t id, const void* record, ENTERED_ROOM* const* excluded,
                                  uint32_t excludedCount)
{
    uint16_t length = 0;
    uint8_t* bytes = Encode(id, record, &length);
    if (!bytes)
        return;
    // The set may change while a wait pumps messages: walk a copy.
    std::vector<ENTERED_ROOM*> rooms;
    for (const auto& entry : OpenRooms())
        rooms.push_back(entry.first);
    for (ENTERED_ROOM* room : rooms) {
        bool skip = false;
        for (uint32_t i = 0; i < excludedCount && !skip; ++i)
            skip = excluded[i] == room;
        // An earlier wait in this loop may have let a room be released. Its membership in the open
        // rooms is tested before the record is read, since the record may be gone.
        if (skip || !OpenRooms().count(room) || !room->gameClient)
            continue;
        if (WaitClientReady(room) == 0 && room->gameClient)
            Store().SendRaw(room->gameClient, id, bytes, length);
    }
    delete[] bytes;
}

void CRoomEventHandler::BroadcastFriendsAdded(uint32_t listType, const uint64_t* ids, uint32_t count,
                                              ENTERED_ROOM* const* excluded, uint32_t excludedCount)
{
    // The list's field takes a pointer to non-const ids; the cast changes only the type.
    GAME_ID_LIST list{listType, count, const_cast<uint64_t*>(ids)};
    Broadcast(GM_FRIENDS_ADDED, &list, excluded, excludedCount);
}

void CRoomEventHandler::BroadcastFriendsRemoved(const uint64_t* ids, uint32_t count,
                                                ENTERED_ROOM* const* excluded, uint32_t excludedCount)
{
    // The list type is not used for a removal and is sent as 0.
    GAME_ID_LIST list{0, count, const_cast<uint64_t*>(ids)};
    Broadcast(GM_FRIENDS_REMOVED, &list, excluded, excludedCount);
}

void CRoomEventHandler::BroadcastPublicOptions(const PUBLIC_CFG& cfg)
{
    // Kept even if no client is running, as OnPlayerCall falls back on these options.
    m_publicOptions = cfg;
    Broadcast(GM_PUBLIC_OPTIONS, &cfg, nullptr, 0);
}

// Takes over `data`. If the room has no queue, the data is freed at once, except for the
// ROOM_ACTION_LOST marker, which is no allocated memory.
void CRoomEventHandler::QueueAction(ENTERED_ROOM* room, uint32_t kind, void* data)
{
    if (room->queuedActions)
        room->queuedActions->push_back(ROOM_ACTION{kind, data});
    else if (data != ROOM_ACTION_LOST)
        free(data);
}

// Sends and does not post: the window has handled the record when this returns, so records on the
// stack are fine. The window's code may change the store meanwhile, so callers should look up
// players and tables again.
LRESULT CRoomEventHandler::Notify(ENTERED_ROOM* room, uint16_t kind, uint16_t code,
                                  const void* record)
{
    return SendMessageA(room->roomWindow, WM_LOBBY_EVENT, LobbyEventParam(kind, code),
                        reinterpret_cast<LPARAM>(record));
}

// Returns 0 if the client is ready and 1 otherwise: there is no event to wait for, the time ran
// out, the link was closed, or the handshake failed.
uint32_t CRoomEventHandler::WaitClientReady(ENTERED_ROOM* room)
{
    if (!room->clientReadyEvent)
        return 1;
    HANDLE ready = room->clientReadyEvent;
    const int32_t waited = WaitPumpingMessages(1, &ready, FALSE, kClientReadyWaitMs, QS_ALLINPUT,
                                               nullptr, 0);
    if (waited != 0)
        return 1;
    // Tested after the wait, because the messages pumped during it may have closed the link.
    if (!room->gameClient || room->handshakeResult != 0)
        return 1;
    return 0;
}

// Returns true once no game link is left, and false if a start is still in progress and the client
// did not become ready. `direct` closes the link at once; otherwise the closing is requested with
// the reason.
bool CRoomEventHandler::CloseGameLinkIfAny(ENTERED_ROOM* room, uint32_t reason, bool direct)
{
    if (!room->gameClient)
        return true;
    // Only a start still in progress is waited for.
    if (room->startEvent && WaitClientReady(room) != 0 && room->startEvent)
        return false;
    // The wait may have run code that closed the link already.
    if (!room->gameClient)
        return true;
    // Set for the time of the closing, so that code running meanwhile can tell it from an open
    // link.
    room->linkClosing = 1;
    if (direct)
        CloseGameLinkDirect(room);
    else
        RequestCloseGameLink(room, reason);
    room->gameClient = nullptr;
    if (room->gameMessageEvent) {
        CloseHandle(room->gameMessageEvent);
        room->gameMessageEvent = nullptr;
    }
    // Cleared as well as closed: WaitClientReady then returns at once and does not wait on a
    // closed handle.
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
    // While such an object lives, the record stays allocated even if the room is released inside
    // its scope. Code that may release the room and still reads the record afterwards needs one.
    CLockScope lock(&m_handler->m_handOffLock);
    ++m_handler->m_life[m_room].uiUsers;
}

CRoomEventHandler::CRoomUse::~CRoomUse()
{
    bool sweep = false;
    {
        CLockScope lock(&m_handler->m_handOffLock);
        LIFE& life = m_handler->m_life[m_room];
        // Read under the lock and acted on after it. The last user of a released room lets the
        // record go, so the room must not be touched afterwards.
        sweep = --life.uiUsers == 0 && life.released;
    }
    if (sweep)
        m_handler->FreeRetired();
}

// Takes the room out of use in a fixed order: end the game start and link, bar new posts, drain
// the queued ones, free the contents, then retire the record. It must run on the thread that owns
// the room window, because PeekMessage sees only that thread's messages. A second call for a
// released room does nothing.
void CRoomEventHandler::ReleaseRoom(ENTERED_ROOM* room)
{
    if (!room || IsReleased(room))
        return;
    // Set before the waits below, which pump messages: events arriving meanwhile change nothing
    // more.
    room->closing = 1;
    // A game start still running is ended first: its start event is
    // signalled (the start then fails and closes its link) and its end
    // awaited; a link that is still open is closed without farewell.
    if (StartPending(room)) {
        CancelGameStart(room);
        if (room->clientReadyEvent) {
            // Waited for without a time limit, as the start still uses the room until it has
            // ended.
            HANDLE ready = room->clientReadyEvent;
            WaitPumpingMessages(1, &ready, FALSE, INFINITE, QS_ALLINPUT, nullptr, 0);
        }
    }
    CloseGameLinkIfAny(room, CLOSE_LINK_NOTICE_1, true);
    {
        // From here on nothing more is posted for the room.
        CLockScope lock(&m_handOffLock);
        m_life[room].released = true;
    }
    // Broadcast checks this set after each wait and so skips the room from now on.
    OpenRooms().erase(room);
    // Done only after `released` is set; otherwise a new call could be posted behind the drained
    // ones.
    DrainQueuedCalls(room);
    // A poster still waiting (its call was drained, or its window is gone)
    // is let go; the event itself stays until the record is freed.
    if (room->handOffEvent)
        SetEvent(room->handOffEvent);
    if (room->tollan) {
        // The level information must not be used after the library is unloaded, so both pointers
        // are cleared together.
        FreeLibrary(room->tollan);
        room->tollan = nullptr;
        room->levelInfo = nullptr;
    }
    CRoomStore::Free(room);
    if (room->queuedActions) {
        // Queued actions are dropped without being run; only their data is freed, apart from the
        // marker.
        for (ROOM_ACTION& action : *room->queuedActions) {
            if (action.data != ROOM_ACTION_LOST)
                free(action.data);
        }
        room->queuedActions->clear();
    }
    {
        CLockScope lock(&m_handOffLock);
        m_retired.push_back(room);
    }
    // May free the record at once, so this is the last step. If something still uses the room, a
    // later sweep by RoomCallDone, CRoomUse or OnRoomEvent frees it.
    FreeRetired();
}

void CRoomEventHandler::DrainQueuedCalls(ENTERED_ROOM* room)
{
    if (!room->roomWindow || !IsWindow(room->roomWindow)) {
        // The window is gone and its queued messages with it.
        CLockScope lock(&m_handOffLock);
        // The calls lost with the window can no longer report themselves done; left as it was,
        // their count would keep the record forever.
        m_life[room].pendingCalls = 0;
        return;
    }
    // Messages not meant for this room are held back until the loop is over. Posted again at once,
    // they would be found again and the loop would not end.
    std::vector<MSG> foreign;
    MSG msg;
    while (PeekMessageA(&msg, room->roomWindow, WM_LOBBY_EVENT, WM_LOBBY_EVENT, PM_REMOVE)) {
        auto* call = reinterpret_cast<ROOM_CALL*>(msg.lParam);
        if (LobbyEventKind(msg.wParam) != LEK_ROOM_CALL || !call) {
            foreign.push_back(msg);
            continue;
        }
        // Calls of other kinds do not name a room and count as this window's room.
        ENTERED_ROOM* owner = room;
        if (call->kind == ROOM_CALL_EVENT)
            owner = WordPointer<ENTERED_ROOM>(call->word3);
        else if (call->kind == ROOM_CALL_GAME_MESSAGE)
            owner = WordPointer<ENTERED_ROOM>(call->word1);
        if (owner != room) {
            foreign.push_back(msg);
            continue;
        }
        // Counts the call down itself, since RoomCallDone will not run for it.
        DropRoomCall(call, room);
        CLockScope lock(&m_handOffLock);
        --m_life[room].pendingCalls;
    }
    // Put back in the order in which they were taken out.
    for (const MSG& m : foreign)
        PostMessageA(m.hwnd, m.message, m.wParam, m.lParam);
}

// Gets rid of a call without running it. What must be freed depends on how it was posted: copies
// are released, while a call on a waiting thread's stack is only signalled.
void CRoomEventHandler::DropRoomCall(ROOM_CALL* call, ENTERED_ROOM* room)
{
    switch (call->kind) {
    case ROOM_CALL_EVENT: {
        const uint32_t event = call->word1;
        const void* data = WordPointer<const void>(call->word2);
        // Decided before anything is freed, as it reads the player id from the copied data.
        if (IsPostedWithoutWaiting(event, data)) {
            if (event != RE_ROOM_LOST)
                HandOffFree(WordPointer<void>(call->word2));
            HandOffFree(call);
        } else if (room->handOffEvent) {
            // The library thread may return at once and take its call with it, so `call` must not
            // be read after this.
            SetEvent(room->handOffEvent);
        }
        break;
    }
    case ROOM_CALL_GAME_MESSAGE:
        // The call kept inside the record is not a block of its own and goes with the record.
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

// Frees the retired records that nothing uses any more. It may be called at any time and by either
// thread; records still in use stay in the list for a later sweep.
void CRoomEventHandler::FreeRetired()
{
    std::vector<ENTERED_ROOM*> done;
    {
        CLockScope lock(&m_handOffLock);
        // A call in flight may hold a pointer to any of the rooms before it is counted as pending,
        // so nothing is freed. The last such call sweeps again when it leaves.
        if (m_hooksInFlight.load() != 0)
            return;
        for (auto it = m_retired.begin(); it != m_retired.end();) {
            ENTERED_ROOM* room = *it;
            auto life = m_life.find(room);
            // The count can fall below zero: DrainQueuedCalls sets it to 0 for a lost window, and
            // a call still being run then takes it to -1.
            if (life == m_life.end() ||
                (life->second.pendingCalls <= 0 && life->second.uiUsers == 0)) {
                // Taken out of both tables under the lock, so that no other sweep can find the
                // record and free it twice. The freeing itself happens after the lock is left.
                done.push_back(room);
                if (life != m_life.end())
                    m_life.erase(life);
                it = m_retired.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (ENTERED_ROOM* room : done)
        FreeRecord(room);
}

void CRoomEventHandler::FreeRecord(ENTERED_ROOM* room)
{
    // Closed here and not in ReleaseRoom, because a library thread may have been waiting on it
    // until now.
    if (room->handOffEvent)
        CloseHandle(room->handOffEvent);
    if (room->snapshotEvent)
        CloseHandle(room->snapshotEvent);
    // The room information is released with free, the queue and the record with delete; their
    // allocation must match.
    free(room->roomInfo);
    delete room->queuedActions;
    delete room;
    ++g_freedRecords;
}
