/*
 * Carries a user's stay in a room from entry to exit: seat changes, looking on, chat, the game
 * client's start and end, and the messages that client sends. Room events and game messages arrive
 * as ROOM_CALL records in RunRoomCall, which hands them to the event handler or HandleGameMessage.
 * OnGameClientMessage posts the record's embedded call and waits until HandleGameMessage has
 * stored a result and set the event. While busy is 1, work such as a client's end is put in
 * queuedActions, and RunQueuedActions clears busy and drains it. Posted calls and waits can
 * outlive a room, so the code takes a CRoomUse and then tests IsReleased before touching it.
 */
#include "core/room/room_session.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "proto/game_codec.h"
#include "proto/game_protocol.h"
#include "core/platform/lobby_events.h"
#include "core/base/result_codes.h"
#include "core/base/no_memory.h"

namespace {

// Length of one wait for the UI thread's answer. Between slices OnGameClientMessage looks at
// linkClosing, so a closing link is noticed after about 200 ms at the latest.
constexpr uint32_t kGameAnswerSliceMs = 200;
constexpr int32_t kRelayTimeLimitMs = 15000;
constexpr uint32_t kSnapshotWaitMs = 15000;

// Copies bytes instead of casting, so the offset need not be aligned for T. There is no length
// check: the caller must know that offset + sizeof(T) bytes are there.
template <class T>
T Read(const void* data, size_t offset)
{
    T value;
    memcpy(&value, static_cast<const uint8_t*>(data) + offset, sizeof(value));
    return value;
}

}  // namespace

// ---- Entries ----

int CRoomSession::OnOpenWait(uint32_t, uint32_t waitWindow)
{
    // The wait hook carries one 32-bit word, in which Open packs the window handle. When the hook
    // ends the wait, Open reports LR_CANCELLED.
    return static_cast<int>(
        AskStillWanted(reinterpret_cast<HWND>(static_cast<uintptr_t>(waitWindow))));
}

// Sets up the store, asks the server for the room's events (or for the running game again on
// re-entry), then waits for the first snapshot. The room joins OpenRooms only after all of that
// succeeded; on failure the store's maps are freed, but the record itself stays with the caller.
uint32_t CRoomSession::Open(ENTERED_ROOM* room, HWND waitWindow, HWND roomWindow)
{
    CRoomUse use(this, room);
    room->roomWindow = roomWindow;
    // The snapshot event is this entry's: the record shows it while it waits.
    COwnedHandle snapshotEvent(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    room->snapshotEvent = snapshotEvent.Get();
    // Unlike the snapshot event this one stays with the record after Open returns. It is
    // auto-reset: one SetEvent lets one waiting poster go.
    if (!room->handOffEvent)
        room->handOffEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    uint32_t result = 0;
    // The order matters: events and maps must exist before the request goes out, because the
    // snapshot may arrive as soon as the server has been asked. A failed step skips the ones after
    // it.
    if (!room->snapshotEvent || !room->handOffEvent)
        result = LR_NO_THREAD;
    else if (!Store().Init(room))
        result = LR_NO_MEMORY;
    else if (room->reentry)
        result = RequestReentryGame(room->link, waitWindow, room->entryValueA, room->entryValueB);
    else
        result = RequestEventMonitor(room->link, waitWindow);
    if (result == 0) {
        HANDLE snapshot = snapshotEvent.Get();
        // Messages are pumped during the wait because room events reach the UI thread as posted
        // calls; a plain wait here would hold up the very snapshot it waits for.
        const int32_t waited =
            WaitPumpingMessages(1, &snapshot, FALSE, kSnapshotWaitMs, QS_ALLINPUT, &OnOpenWait,
                                static_cast<uint32_t>(reinterpret_cast<uintptr_t>(waitWindow)));
        // 0 is the index of the only handle, so the snapshot has come. The other values are the
        // hook's end, the 15 second limit and a failed wait.
        if (waited == 0)
            result = 0;
        else if (waited == WAIT_PUMP_HOOK_ENDED)
            result = LR_CANCELLED;
        else if (waited == static_cast<int32_t>(WAIT_TIMEOUT))
            result = LR_TIMEOUT;
        else
            result = LR_NO_THREAD;
    }
    // The pumped messages may have released the room meanwhile, and a released record must not
    // enter OpenRooms.
    if (result == 0 && !IsReleased(room) && !Checked([&] { OpenRooms()[room] = 1; }))
        result = LR_NO_MEMORY;
    // Cleared while the handle is still open: snapshotEvent owns it and goes out of scope on
    // return, so the record must not keep showing it.
    room->snapshotEvent = nullptr;
    // A snapshot that comes later finds no maps and touches nothing.
    if (result != 0)
        CRoomStore::Free(room);
    return result;
}

uint32_t CRoomSession::SitDown(ENTERED_ROOM* room, uint32_t table, uint32_t seat,
                               const char* password)
{
    if (room->closing)
        return LR_ROOM_CLOSED;
    CRoomUse use(this, room);
    return DoSitDown(room, table, seat, password);
}

uint32_t CRoomSession::LookOn(ENTERED_ROOM* room, uint32_t table, uint32_t seat,
                              const char* password)
{
    if (room->closing)
        return LR_ROOM_CLOSED;
    CRoomUse use(this, room);
    return DoLookOn(room, table, seat, password);
}

uint32_t CRoomSession::LeaveTable(ENTERED_ROOM* room)
{
    CRoomUse use(this, room);
    return LeaveOwnPlace(room);
}

uint32_t CRoomSession::Leave(ENTERED_ROOM* room, HWND waitWindow)
{
    // Both flags go up before the first request. With closing set, SitDown, LookOn and
    // StartGameClient refuse and HandleGameMessage answers without acting, so nothing new begins
    // while the exit runs.
    room->busy = 1;
    room->closing = 1;
    const uint32_t result = ExitSeatAndRoom(room, waitWindow);
    // ReleaseRoom has already run inside ExitSeatAndRoom, so from here the pointer serves only as
    // a key and must not be followed.
    OpenRooms().erase(room);
    return result;
}

uint32_t CRoomSession::ExitSeatAndRoom(ENTERED_ROOM* room, HWND waitWindow)
{
    {
        // The use covers only the seat and link steps. Its block ends before ReleaseRoom is called
        // below.
        CRoomUse use(this, room);
        if (room->ownPlayer) {
            const uint32_t state = Store().GetState(room, UserId());
            if (state == PS_SEATED || state == PS_READY || state == PS_PLAYING ||
                state == PS_LOOKING) {
                // A looker-on and a sitter leave by different requests. Their results are ignored
                // on purpose of the flow: the room is left whatever they say, and the game client
                // gets its notice in both cases.
                if (state == PS_LOOKING)
                    RequestExitLookon(room, Store().OwnTableNo(room), Store().OwnSeatNo(room));
                else
                    LeaveOwnPlace(room);
                CloseGameLinkIfAny(room, CLOSE_LINK_NOTICE_0, false);
            }
        }
    }
    // Uses the short limit of 1000 instead of the usual 15000, so a silent server delays leaving
    // only briefly. The link is then cleared before the release, as its handle is spent.
    const uint32_t result = RequestExitRoom(room->link, waitWindow, kExitRoomTimeLimit);
    room->link = nullptr;
    ReleaseRoom(room);
    return result;
}

uint32_t CRoomSession::CloseRoom(ENTERED_ROOM* room)
{
    // Closes the room without the seat and game-link steps that Leave goes through. The flag comes
    // first so that calls arriving during ExitRoom are refused; the caller must treat the record
    // as gone afterwards.
    room->closing = 1;
    const uint32_t result = ExitRoom(room->link, 0, 0);
    room->link = nullptr;
    ReleaseRoom(room);
    return result;
}

uint32_t CRoomSession::StartGameClient(ENTERED_ROOM* room)
{
    if (room->closing)
        return LR_ROOM_CLOSED;
    CRoomUse use(this, room);
    // Stays 1 for the whole launch, so a client's end or an own-player event that arrives
    // meanwhile is queued instead of changing the room under the launch.
    room->busy = 1;
    const uint32_t result = LaunchGameClient(room);
    // Released while the start ran: a link that was made all the same goes.
    if (IsReleased(room))
        CloseGameLinkIfAny(room, CLOSE_LINK_NOTICE_1, true);
    // The end of the busy action runs what was queued meanwhile; when it
    // cannot be posted it runs here, so busy is cleared on every path.
    auto* run = static_cast<ROOM_CALL*>(HandOffAlloc(sizeof(ROOM_CALL)));
    if (run) {
        *run = ROOM_CALL{ROOM_CALL_RUN_QUEUED, 0, 0, 0, 0};
        // Once posted, the call belongs to RunRoomCall, which frees it. If posting fails it is
        // freed here and the queue is run directly.
        if (PostRoomCall(room, run))
            return result;
        HandOffFree(run);
    }
    if (!IsReleased(room))
        RunQueuedActions(room);
    return run ? result : LR_NO_MEMORY;
}

uint32_t CRoomSession::StopGameClient(ENTERED_ROOM* room)
{
    CRoomUse use(this, room);
    CloseGameLinkIfAny(room, CLOSE_LINK_NOTICE_0, false);
    return 0;
}

uint32_t CRoomSession::SendGameStartInfo(ENTERED_ROOM* room)
{
    if (room->closing)
        return LR_ROOM_CLOSED;
    // Having no game client counts as success, as there is nobody to send the start information
    // to.
    return room->gameClient ? SendStartInfo(room) : 0;
}

int CRoomSession::FindPlayer(ENTERED_ROOM* room, uint64_t id, PLAYER_INFO* out)
{
    return Store().CopyPlayer(room, id, out);
}

uint32_t CRoomSession::SendChat(ENTERED_ROOM* room, uint64_t target, const char* text,
                                uint16_t length)
{
    // Built in a fixed buffer: ids and length first, then the text.
    uint8_t message[65536];
    // Two 8-byte ids and the 2-byte length: 8 + 8 + 2 = 18. The text starts right behind them
    // without a terminator.
    constexpr size_t kHead = 18;
    if (length > sizeof(message) - kHead || (length && !text))
        return LR_BUFFER_TOO_SMALL;
    const uint64_t own = UserId();
    memcpy(message, &own, 8);
    memcpy(message + 8, &target, 8);
    memcpy(message + 16, &length, 2);
    if (length)
        memcpy(message + kHead, text, length);
    const size_t total = kHead + length;
    // The buffer check alone lets 65518 bytes of text through, giving a total of 65536, which a
    // uint16_t would turn into 0. With this test the longest text is 65517 bytes.
    if (total > 0xFFFF)
        return LR_BUFFER_TOO_SMALL;
    return SendRoomText(room, message, static_cast<uint16_t>(total));
}

uint32_t CRoomSession::DoSitDown(ENTERED_ROOM* room, uint32_t table, uint32_t seat,
                                 const char* password)
{
    // Without an own player record there is no own state to choose the request by.
    if (!room->ownPlayer)
        return LR_BUSY;
    CRoomStore& store = Store();
    uint32_t state = store.GetState(room, UserId());
    if (state == PS_PLAYING)
        return LR_BAD_SEAT_STATE;
    const ROOM_TABLE* target = store.FindTable(room, table);
    // Only a table known to be playing is refused here. A table the store does not know goes on to
    // the request, and the server decides.
    if (target && target->playing)
        return LR_SEAT_TAKEN;
    // Looking on has to end before a seat can be taken. The local state is then set to PS_NONE so
    // that the code below sits down instead of switching tables.
    if (state == PS_LOOKING) {
        const uint32_t r = RequestExitLookon(room, store.OwnTableNo(room), store.OwnSeatNo(room));
        if (r != 0)
            return r;
        state = PS_NONE;
    }
    // Seated or ready: one switch request moves the user, with no separate leave and sit-down.
    if (state != PS_NONE)
        return RequestSwitchTable(room, table, seat, password);
    const uint32_t r = RequestSitDown(room, table, seat, password);
    // A game client kept running from an earlier place has no seat to serve once sitting down
    // fails, so its link is closed.
    if (r != 0 && room->gameClient)
        CloseGameLinkIfAny(room, CLOSE_LINK_NOTICE_0, false);
    return r;
}

uint32_t CRoomSession::DoLookOn(ENTERED_ROOM* room, uint32_t table, uint32_t seat,
                                const char* password)
{
    CRoomStore& store = Store();
    // Looking on means watching a particular sitter, so an empty or unknown seat is refused before
    // the user's present place is given up.
    const ROOM_SEAT* target = store.FindSeat(room, table, seat, false);
    if (!target || !target->sitter)
        return LR_BAD_SEAT_STATE;
    // The id is copied now because the requests below can change the store, after which target may
    // no longer point to a valid seat.
    const uint64_t sitter = target->sitter->userId;
    const uint32_t state = store.GetState(room, UserId());
    uint32_t r = 0;
    if (state == PS_LOOKING)
        r = RequestExitLookon(room, store.OwnTableNo(room), store.OwnSeatNo(room));
    else if (state != PS_NONE)
        r = RequestLeaveTable(room, store.OwnTableNo(room), store.OwnSeatNo(room));
    if (r != 0)
        return r;
    r = RequestEnterLookon(room, table, seat, sitter, password);
    if (r != 0)
        return r;
    // Manual reset and not yet signalled, so once set it stays set for later waits too. It is
    // created only when no client runs and none is left from before.
    if (!room->gameClient && !room->clientReadyEvent)
        room->clientReadyEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return 0;
}

uint32_t CRoomSession::SetReady(ENTERED_ROOM* room, uint32_t table, uint32_t seat)
{
    CRoomStore& store = Store();
    // Only a seated player at exactly this place can become ready. One who is already ready or
    // playing gets LR_BAD_SEAT_STATE, which OnReady treats as needing no answer.
    if (store.GetState(room, UserId()) != PS_SEATED || store.OwnTableNo(room) != table ||
        store.OwnSeatNo(room) != seat)
        return LR_BAD_SEAT_STATE;
    return RequestPrepare(room, table, seat);
}

// ---- Posted room calls ----

uint32_t CRoomSession::RunRoomCall(ENTERED_ROOM* room, ROOM_CALL* call)
{
    if (!call)
        return 0;
    // Event and game-message calls name their own room in one of the words; the room parameter is
    // used only for ROOM_CALL_RUN_QUEUED.
    switch (call->kind) {
    case ROOM_CALL_EVENT: {
        ENTERED_ROOM* owner = WordPointer<ENTERED_ROOM>(call->word3);
        const uint32_t event = call->word1;
        void* data = WordPointer<void>(call->word2);
        // Decided before the handler runs, as the poster decided it.
        const bool noWait = IsPostedWithoutWaiting(event, data);
        if (!owner)
            return 0;
        {
            CRoomUse use(this, owner);
            if (IsReleased(owner)) {
                // The poster may be waiting on this event. Even though the event is dropped, it
                // must be signalled or that thread would go on waiting.
                if (!noWait && owner->handOffEvent)
                    SetEvent(owner->handOffEvent);
            } else {
                HandleRoomEvent(event, data, owner, !noWait);
            }
            // When nobody waits, call and data belong to this side and are freed here. When the
            // poster waits, it keeps both. The data of RE_ROOM_LOST is excepted and is not handed
            // to HandOffFree.
            if (noWait) {
                if (event != RE_ROOM_LOST)
                    HandOffFree(data);
                HandOffFree(call);
            }
        }
        // Comes after the block, so that this call's CRoomUse has already ended.
        RoomCallDone(owner);
        return 0;
    }
    // The words are laid out differently from an event call: room, message id, length, then the
    // message bytes.
    case ROOM_CALL_GAME_MESSAGE: {
        ENTERED_ROOM* owner = WordPointer<ENTERED_ROOM>(call->word1);
        const auto id = static_cast<uint16_t>(call->word2);
        const auto length = static_cast<uint16_t>(call->word3);
        const auto* data = WordPointer<const uint8_t>(call->word4);
        if (!owner)
            return 0;
        uint32_t result = 0;
        {
            CRoomUse use(this, owner);
            if (!IsReleased(owner))
                result = HandleGameMessage(owner, id, data, length);
            // The usual call is the one embedded in the record and must not be freed. Only the
            // copy OnGameClientMessage allocates for an ended link is a block of its own.
            if (call != &owner->gameCall)
                HandOffFree(call);
        }
        RoomCallDone(owner);
        return result;
    }
    case ROOM_CALL_RUN_QUEUED:
        HandOffFree(call);
        if (room) {
            {
                CRoomUse use(this, room);
                if (!IsReleased(room))
                    RunQueuedActions(room);
            }
            RoomCallDone(room);
        }
        return 0;
    default: return 0;
    }
}

void CRoomSession::RunQueuedActions(ENTERED_ROOM* room)
{
    // Cleared before the loop, so a client's end reported from now on is handled at once instead
    // of joining the queue being drained.
    room->busy = 0;
    CRoomStore& store = Store();
    const uint64_t own = UserId();
    // The action is copied and popped before it is handled, so a nested run cannot take it twice.
    // The list pointer is tested again each round because handling an action may change the room.
    while (room->queuedActions && !room->queuedActions->empty()) {
        ROOM_ACTION action = room->queuedActions->front();
        room->queuedActions->pop_front();
        switch (action.kind) {
        case ROOM_ACTION_LEFT_TABLE: {
            const uint32_t state = store.GetState(room, own);
            const uint32_t table = store.OwnTableNo(room);
            const uint32_t seat = store.OwnSeatNo(room);
            // The user may have left the table by other means since the action was queued; then
            // there is nothing to undo and only the data is freed.
            if (action.data && table != kNoPlace &&
                (state == PS_SEATED || state == PS_READY || state == PS_PLAYING)) {
                const auto roomId = Read<uint32_t>(action.data, 0);
                ROOM_TABLE* t = store.FindTable(room, table);
                // Read before LeaveTable, which may change the table or its lock.
                const bool wasLocked = t && t->locked;
                store.LeaveTable(room, own, table, seat, room->roomWindow);
                if (room->gameClient)
                    CloseGameLinkIfAny(room, CLOSE_LINK_LEFT_TABLE, false);
                // The last sitter of a locked table has gone, so the lock is announced as 0. The
                // table is looked up again afterwards, since the notified window may have changed
                // the store.
                if (wasLocked && store.CountSitters(room, table) == 0) {
                    ROOM_TABLE_LOCK lock{roomId, table, 0};
                    Notify(room, LEK_ROOM_TABLE, LRT_LOCK, &lock);
                    if (ROOM_TABLE* still = store.FindTable(room, table))
                        still->locked = 0;
                }
            }
            free(action.data);
            break;
        }
        case ROOM_ACTION_LOOKON_END:
            if (store.GetState(room, own) == PS_LOOKING) {
                store.ExitLookon(room, own, store.OwnTableNo(room), store.OwnSeatNo(room),
                                 room->roomWindow);
                if (room->gameClient)
                    CloseGameLinkIfAny(room, CLOSE_LINK_NOTICE_1, false);
            }
            free(action.data);
            break;
        case ROOM_ACTION_LEFT_ROOM:
            if (room->gameClient)
                CloseGameLinkIfAny(room, CLOSE_LINK_NOTICE_1, false);
            // Raised again although the loop began by clearing busy: from here the room accepts no
            // new work.
            room->busy = 1;
            room->closing = 1;
            // ROOM_ACTION_LOST is a marker and not an allocated block. It separates a lost
            // connection from the user's own leaving, and it must not be passed to free.
            if (action.data == ROOM_ACTION_LOST) {
                ROOM_LOST lost{0};
                Notify(room, LEK_ROOM_LOST, 0, &lost);
            } else {
                store.PlayerLeft(room, own, room->roomWindow);
            }
            // The rest stays queued: the room is on its way out.
            return;
        case ROOM_ACTION_CLIENT_ENDED: EndClient(room); break;
        case ROOM_ACTION_REMOVED:
            if (room->gameClient)
                CloseGameLinkIfAny(room, CLOSE_LINK_NOTICE_1, false);
            if (action.data) {
                store.PlayerRemoved(room,
                                    Read<uint32_t>(action.data, offsetof(MRL_EV_REMOVED_DATA, a)),
                                    Read<uint32_t>(action.data, offsetof(MRL_EV_REMOVED_DATA, b)),
                                    own, room->roomWindow);
            }
            free(action.data);
            break;
        default:
            if (action.data != ROOM_ACTION_LOST)
                free(action.data);
            break;
        }
    }
}

// ---- Game client messages ----

bool CRoomSession::IsHandedGameMessage(uint16_t id)
{
    // True for the messages whose sender waits for an answer from the UI thread. Others are
    // answered with 0 at once, apart from the exit and channel-closed messages, which count as the
    // link's end.
    switch (id) {
    case GM_CLIENT_HELLO:
    case GM_GET_SELF:
    case GM_GET_TABLE_PLAYERS:
    case GM_GET_LOOKERS_ON:
    case GM_GET_ROOM_FACTS:
    case 7:
    case GM_READY:
    case GM_GAME_DATA:
    case GM_PLAYER_MESSAGE: return true;
    default: return id >= GM_GET_START_INFO && id <= GM_SET_INSTRUCT_FEE;
    }
}

uint32_t CRoomSession::OnGameClientMessage(ENTERED_ROOM* room, uint16_t id, const uint8_t* data,
                                           uint16_t length)
{
    if (!room)
        return static_cast<uint32_t>(-1);
    // There is one embedded call per room, so a second message must not come in while the first is
    // being answered. The call holds only a pointer to data, which has to stay valid until then.
    room->gameCall = MakeGameMessageCall(room, id, length, data);
    int32_t result = 0;
    if (IsHandedGameMessage(id)) {
        room->gameMessageResult = 0;
        // Reset before posting. Afterwards it could wipe out a quick answer, and without it a late
        // signal for an earlier message would pass as this one's.
        ResetEvent(room->gameMessageEvent);
        // Stands for every way out without an answer: a failed post, a closing link or a failed
        // wait.
        result = -1;
        if (PostRoomCall(room, &room->gameCall)) {
            for (;;) {
                if (room->linkClosing)
                    break;
                const DWORD waited =
                    WaitForSingleObject(room->gameMessageEvent, kGameAnswerSliceMs);
                if (waited == WAIT_OBJECT_0) {
                    result = room->gameMessageResult;
                    break;
                }
                if (waited != WAIT_TIMEOUT)
                    break;
            }
        }
    } else if (id == GM_CLIENT_EXIT || id == GM_CHANNEL_CLOSED) {
        result = -1;
    }
    // Nobody waits for this second call, so it needs a block of its own. An exit keeps its id, and
    // every other failure becomes GM_CHANNEL_CLOSED: a GM_READY answered with an error, for
    // example, leads to OnClientGone. A link already closing needs no such call.
    if (result != 0 && !room->linkClosing) {
        // A failed request ends the link on the UI side.
        auto* copy = static_cast<ROOM_CALL*>(HandOffAlloc(sizeof(ROOM_CALL)));
        if (copy) {
            *copy = MakeGameMessageCall(
                room, id == GM_CLIENT_EXIT ? GM_CLIENT_EXIT : GM_CHANNEL_CLOSED, 0, nullptr);
            if (!PostRoomCall(room, copy))
                HandOffFree(copy);
        }
    }
    return static_cast<uint32_t>(result);
}

uint32_t CRoomSession::HandleGameMessage(ENTERED_ROOM* room, uint16_t id, const uint8_t* data,
                                         uint16_t length)
{
    // The message is dropped, but the link's thread still has to be let go, with 0 so that it does
    // not report a failed link.
    if (room->closing || !room->gameClient) {
        room->gameMessageResult = 0;
        if (room->gameMessageEvent)
            SetEvent(room->gameMessageEvent);
        return 0;
    }
    int32_t result = 0;
    switch (id) {
    case GM_CLIENT_HELLO:
    case GM_GET_SELF:
    case GM_GET_TABLE_PLAYERS:
    case GM_GET_LOOKERS_ON:
    case GM_GET_ROOM_FACTS:
    case GM_GET_START_INFO:
        // The start handshake's own requests.
        return CRoomSessionBase::OnGameMessage(room, id, data, length);
    case GM_CLIENT_EXIT:
    case GM_CHANNEL_CLOSED: result = static_cast<int32_t>(OnClientGone(room)); break;
    case GM_READY: result = static_cast<int32_t>(OnReady(room)); break;
    case GM_GAME_DATA: result = static_cast<int32_t>(RelayGameData(room, data, length)); break;
    case GM_PLAYER_MESSAGE:
        result = static_cast<int32_t>(RelayPlayerMessage(room, data, length));
        break;
    case GM_GET_FRIENDS: result = static_cast<int32_t>(OnGetFriends(room)); break;
    case GM_ADD_FRIENDS:
        result = static_cast<int32_t>(OnChangeFriends(room, data, length, true));
        break;
    case GM_REMOVE_FRIENDS:
        result = static_cast<int32_t>(OnChangeFriends(room, data, length, false));
        break;
    case GM_CALL_PLAYER:
    case GM_INVITE_PLAYER: {
        void* decoded = nullptr;
        // The id is copied out before the decoded block is freed. A message that cannot be decoded
        // is ignored and leaves the result at 0.
        if (DecodeGameMessage(id, data, length, &decoded) == 0) {
            uint64_t target;
            memcpy(&target, decoded, sizeof(target));
            FreeGameMessage(id, decoded);
            if (id == GM_CALL_PLAYER)
                CallPlayer(room, target);
            else
                InvitePlayer(room, target);
        }
        break;
    }
    case GM_GET_ROOM_NAMES: result = static_cast<int32_t>(OnRoomNames(room)); break;
    case GM_SET_INSTRUCT_FEE:
        result = static_cast<int32_t>(OnSetInstructFee(room, data, length));
        break;
    default: break;
    }
    // The client asks for these during its start. Failing the handshake now saves the start from
    // waiting out its time limit.
    if (result != 0 && (id == GM_GET_FRIENDS || id == GM_GET_ROOM_NAMES))
        FailHandshake(room);
    // Stored before the event is set, because the waiting thread reads it as soon as it wakes.
    room->gameMessageResult = result;
    if (room->gameMessageEvent)
        SetEvent(room->gameMessageEvent);
    return static_cast<uint32_t>(result);
}

uint32_t CRoomSession::OnReady(ENTERED_ROOM* room)
{
    CRoomStore& store = Store();
    const uint32_t r = SetReady(room, store.OwnTableNo(room), store.OwnSeatNo(room));
    if (r == LR_BAD_SEAT_STATE)
        return 0;  // no answer at all
    if (r == 0)
        Notify(room, LEK_GAME_CLIENT, LGC_READY, nullptr);
    const int32_t value = static_cast<int32_t>(r);
    // The client may have gone during the request or the notification, and then there is no link
    // to reply on.
    if (!room->gameClient)
        return r;
    return static_cast<uint32_t>(store.SendReadyReply(room->gameClient, &value));
}

uint32_t CRoomSession::OnGetFriends(ENTERED_ROOM* room)
{
    std::vector<uint64_t> ids;
    if (m_lists.playerList && !Checked([&] { ids = m_lists.playerList(); }))
        return LR_NO_MEMORY;
    // The list points into ids, so the vector must live until the reply has been encoded and sent.
    // Without a playerList callback an empty list goes out.
    GAME_ID_LIST list{1, static_cast<uint32_t>(ids.size()), ids.empty() ? nullptr : ids.data()};
    GAME_FRIENDS_REPLY reply{1, &list};
    const int sent = SendCodecReply(room, GM_FRIENDS_REPLY, &reply);
    // A reply that did not go out does not complete the start.
    FinishHandshake(room, sent == 0 ? 0 : -1);
    // The flags follow the friends reply and are sent only when some are set. The client is tested
    // again after the send, and memcpy spares the read any alignment need.
    if (room->roomInfo && room->gameClient) {
        uint64_t flags;
        memcpy(&flags,
               reinterpret_cast<const uint8_t*>(room->roomInfo) + offsetof(MRL_GAME_ROOM, flags),
               sizeof(flags));
        if (flags != 0)
            Store().SendRoomFlags(room->gameClient, flags);
    }
    return 0;
}

void CRoomSession::FailHandshake(ENTERED_ROOM* room)
{
    // A request asked after the start (the client asks the names again,
    // say) must not reset a running link's handshake.
    FinishHandshake(room, -1);
}

uint32_t CRoomSession::OnHello(ENTERED_ROOM* room, const uint8_t* data, uint16_t length)
{
    // Missing or too short data leaves the version at 0, which is then compared like any other. A
    // mismatch is answered with -1.
    uint16_t version = 0;
    if (data && length >= sizeof(version))
        memcpy(&version, data, sizeof(version));
    const int32_t answer = version == kGameProtocolVersion ? 0 : -1;
    return static_cast<uint32_t>(Store().SendHelloReply(room->gameClient, &answer));
}

uint32_t CRoomSession::OnClientGone(ENTERED_ROOM* room)
{
    // This test has to come before busy: StartGameClient holds busy at 1 during a start, so the
    // end would otherwise be queued and the start would wait out its limit.
    if (StartPending(room)) {
        // The start then fails at once instead of after its time limit.
        SignalStart(room);
    } else if (room->busy) {
        QueueAction(room, ROOM_ACTION_CLIENT_ENDED, nullptr);
    } else {
        EndClient(room);
    }
    return static_cast<uint32_t>(-1);
}

void CRoomSession::EndClient(ENTERED_ROOM* room)
{
    // The link goes first, then the seat. LGC_GONE is reported only when the user had a place and
    // leaving it succeeded.
    CloseGameLinkIfAny(room, CLOSE_LINK_LEFT_TABLE, true);
    const uint32_t state = Store().GetState(room, UserId());
    if (room->ownPlayer && state != PS_NONE && LeaveOwnPlace(room) == 0)
        Notify(room, LEK_GAME_CLIENT, LGC_GONE, nullptr);
}

uint32_t CRoomSession::OnChangeFriends(ENTERED_ROOM* room, const uint8_t* data, uint16_t length,
                                       bool add)
{
    const uint16_t id = add ? GM_ADD_FRIENDS : GM_REMOVE_FRIENDS;
    void* decoded = nullptr;
    if (DecodeGameMessage(id, data, length, &decoded) != 0)
        return 0;
    // list and ids point into the decoded block, so it is freed only after the last use of them,
    // the notice at the end.
    const auto* list = static_cast<const GAME_ID_LIST*>(decoded);
    const uint32_t count = list->count;
    const uint64_t* ids = list->ids;
    uint32_t result;
    if (add) {
        std::unique_ptr<MRL_PLAYER_LIST_ENTRY[]> entries(
            new (std::nothrow) MRL_PLAYER_LIST_ENTRY[count ? count : 1]);
        if (!entries) {
            FreeGameMessage(id, decoded);
            return LR_NO_MEMORY;
        }
        for (uint32_t i = 0; i < count; ++i) {
            // Zeroed first, so fields not set here go to the server as 0.
            memset(&entries[i], 0, sizeof(entries[i]));
            entries[i].ownerId = UserId();
            entries[i].playerId = ids[i];
            entries[i].listType = 1;
        }
        result = MapNetError(AddToPlayerList(0, entries.get(), count, kRelayTimeLimitMs, 0));
    } else {
        result = MapNetError(DeleteFromPlayerList(ids, count, kRelayTimeLimitMs, 0));
    }
    // The lobby's own list follows; when it cannot, it catches up at its
    // next refresh.
    if (result == 0 && m_lists.playerListChanged)
        Checked([&] { m_lists.playerListChanged(ids, count, add); });
    GAME_RESULT reply{static_cast<int32_t>(result)};
    const int sent =
        SendCodecReply(room, add ? GM_ADD_FRIENDS_REPLY : GM_REMOVE_FRIENDS_REPLY, &reply);
    // A non-zero outcome makes OnGameClientMessage end the link. If the server refuses but the
    // reply goes out, adding returns the server's error while removing returns 0; for removal only
    // a failed send counts.
    uint32_t outcome =
        add ? (sent != 0 ? static_cast<uint32_t>(sent) : result) : static_cast<uint32_t>(sent);
    if (sent == 0 && result == 0) {
        ENTERED_ROOM* self = room;
        if (add)
            BroadcastFriendsAdded(1, ids, count, &self, 1);
        else
            BroadcastFriendsRemoved(ids, count, &self, 1);
        FRIENDS_REQUEST notice{count, const_cast<uint64_t*>(ids)};
        Notify(room, LEK_GAME_CLIENT, add ? LGC_ADD_FRIENDS : LGC_REMOVE_FRIENDS, &notice);
    }
    FreeGameMessage(id, decoded);
    return outcome;
}

uint32_t CRoomSession::OnRoomNames(ENTERED_ROOM* room)
{
    GAME_ROOM_NAMES names;
    // The copies below stop one byte short of each field, so this zeroing is what ends an overlong
    // name with a 0.
    memset(&names, 0, sizeof(names));
    if (room->roomInfo)
        memcpy(names.room, room->roomInfo->name, sizeof(names.room) - 1);
    std::string server, kind;
    if (m_lists.roomNames && !Checked([&] { m_lists.roomNames(room, &server, &kind); }))
        return LR_NO_MEMORY;
    strncpy(names.server, server.c_str(), sizeof(names.server) - 1);
    strncpy(names.kind, kind.c_str(), sizeof(names.kind) - 1);
    return static_cast<uint32_t>(SendCodecReply(room, GM_ROOM_NAMES_REPLY, &names));
}

uint32_t CRoomSession::OnSetInstructFee(ENTERED_ROOM* room, const uint8_t* data, uint16_t length)
{
    void* decoded = nullptr;
    if (DecodeGameMessage(GM_SET_INSTRUCT_FEE, data, length, &decoded) != 0)
        return 0;
    const auto* fee = static_cast<const GAME_INSTRUCT_FEE*>(decoded);
    MRL_SEAT_TICKET ticket;
    memcpy(&ticket, &room->ticket, sizeof(ticket));
    const uint32_t netResult =
        SetInstructFee(room->link, &ticket, fee->low, fee->high, kRelayTimeLimitMs, 0);
    // fee lies inside the decoded block, so this must follow SetInstructFee. The server's answer
    // travels in the reply, and the returned value tells only whether that reply was sent; a
    // refused fee does not end the link.
    FreeGameMessage(GM_SET_INSTRUCT_FEE, decoded);
    GAME_RESULT reply{static_cast<int32_t>(MapFeeResult(netResult))};
    return static_cast<uint32_t>(SendCodecReply(room, GM_INSTRUCT_FEE_REPLY, &reply));
}

int CRoomSession::SendCodecReply(ENTERED_ROOM* room, uint16_t id, const void* record)
{
    uint16_t length = 0;
    uint8_t* bytes = Encode(id, record, &length);
    if (!bytes)
        return -1;
    const int sent = Store().SendRaw(room->gameClient, id, bytes, length);
    // Encode hands over an array that belongs to this method, so it is freed whether or not the
    // send worked.
    delete[] bytes;
    return sent;
}

void CRoomSession::NoteGameCfgSaved(ENTERED_ROOM* room, const GAME_CFG& cfg)
{
    // The room may have been left while the settings were being saved. The pointer is looked up in
    // OpenRooms as a bare key before anything is written through it.
    if (!room || !OpenRooms().count(room))
        return;
    room->ownTablePassword = cfg.sitdownPassword[0] != '\0' ? 1 : 0;
}
