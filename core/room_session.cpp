/*
 * Moves work for a room onto the UI thread and runs it there: room events, messages of the running
 * game client, and actions put off while the room was busy. A client message enters on the
 * dispatch thread in OnGameClientMessage, which posts the room's embedded call and sleeps on
 * gameMessageEvent; RunRoomCall picks it up, and HandleGameMessage stores the answer and then
 * signals. A nonzero answer makes the dispatch thread post a second, heap-made call, which reaches
 * OnClientGone and ends the link. The fields busy, closing, linkClosing and startEvent decide
 * whether work runs now, is queued or is dropped.
 */
#include "core/room_session.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/game_codec.h"
#include "core/game_protocol.h"
#include "core/lobby_events.h"
#include "core/result_codes.h"

namespace {

// Bounds how long the dispatch thread can take to notice linkClosing while the UI thread gives no
// answer.
constexpr uint32_t kGameAnswerSliceMs = 200;
constexpr int32_t kRelayTimeLimitMs = 15000;

// Copies bytes so that a field at an unaligned offset can be read. The offset is not checked: the
// block must hold at least offset + sizeof(T) bytes.
template <class T>
T Read(const void* data, size_t offset)
{
    T value;
    memcpy(&value, static_cast<const uint8_t*>(data) + offset, sizeof(value));
    return value;
}

}  // namespace

// ---- Posted room calls ----

uint32_t CRoomSession::RunRoomCall(ENTERED_ROOM* room, ROOM_CALL* call)
{
    if (!call)
        return 0;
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
            // The use ends before RoomCallDone runs, so the posting's pending count keeps the
            // record alive until that last access to owner.
            CRoomUse use(this, owner);
            // HandleRoomEvent, which normally wakes a waiting poster, is skipped for a released
            // room, so the signal is given here instead.
            if (IsReleased(owner)) {
                if (!noWait && owner->handOffEvent)
                    SetEvent(owner->handOffEvent);
            } else {
                HandleRoomEvent(event, data, owner, !noWait);
            }
            // Only a posting without waiting hands over heap blocks: the call and, except for the
            // room-lost event, a copy of the data. Otherwise both belong to the poster, which may
            // already have been woken, so neither is touched here.
            if (noWait) {
                if (event != RE_ROOM_LOST)
                    HandOffFree(data);
                HandOffFree(call);
            }
        }
        RoomCallDone(owner);
        return 0;
    }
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
            // The call embedded in the room is part of owner and must not reach HandOffFree. Only
            // its address is compared, because the dispatch thread may already be refilling it for
            // the next message.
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
    default:
        return 0;
    }
}

void CRoomSession::RunQueuedActions(ENTERED_ROOM* room)
{
    // Cleared first, so that a client ending while the queue runs is dealt with at once by
    // OnClientGone instead of being queued again.
    room->busy = 0;
    CRoomStore& store = Store();
    const uint64_t own = UserId();
    while (room->queuedActions && !room->queuedActions->empty()) {
        // Copied and taken off the queue before it runs, so a nested run cannot meet the same
        // action twice and new actions can be appended meanwhile.
        ROOM_ACTION action = room->queuedActions->front();
        room->queuedActions->pop_front();
        switch (action.kind) {
        case ROOM_ACTION_LEFT_TABLE: {
            const uint32_t state = store.GetState(room, own);
            const uint32_t table = store.OwnTableNo(room);
            const uint32_t seat = store.OwnSeatNo(room);
            // The place is looked up now, not when the action was queued. If the own player no
            // longer sits at a table, only the data is freed.
            if (action.data && table != kNoPlace &&
                (state == PS_SEATED || state == PS_READY || state == PS_PLAYING)) {
                const auto roomId = Read<uint32_t>(action.data, 0);
                ROOM_TABLE* t = store.FindTable(room, table);
                // Read before leaving, since the lock is lifted only when the last sitter goes. If
                // a locked table counts 0 sitters afterwards, the window gets a lock value of 0
                // and the record is cleared; with 1 left, it stays locked.
                const bool wasLocked = t && t->locked;
                store.LeaveTable(room, own, table, seat, room->roomWindow);
                if (room->gameClient)
                    CloseGameLinkIfAny(room, CLOSE_LINK_LEFT_TABLE, false);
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
            // Both flags are up before the window or the store hears of the departure, so a client
            // message handled from then on is answered 0 without running its handler.
            room->busy = 1;
            room->closing = 1;
            // ROOM_ACTION_LOST is a marker carried in the data pointer, not a heap block. It may
            // be compared but never read or freed, which is why the default case tests for it too.
            if (action.data == ROOM_ACTION_LOST) {
                ROOM_LOST lost{0};
                Notify(room, LEK_ROOM_LOST, 0, &lost);
            } else {
                store.PlayerLeft(room, own, room->roomWindow);
            }
            // The rest stays queued: the room is on its way out.
            return;
        case ROOM_ACTION_CLIENT_ENDED:
            EndClient(room);
            break;
        case ROOM_ACTION_REMOVED:
            if (room->gameClient)
                CloseGameLinkIfAny(room, CLOSE_LINK_NOTICE_1, false);
            if (action.data) {
                store.PlayerRemoved(room, Read<uint32_t>(action.data, offsetof(MRL_EV_REMOVED_DATA, a)),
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

// Asks the server first and changes the local store only on success, so a refused or timed-out
// request leaves the own player's place as it was. A looker-on and a sitter take different
// requests; no place at all gives LR_BAD_SEAT_STATE.
uint32_t CRoomSession::LeaveOwnPlace(ENTERED_ROOM* room)
{
    CRoomStore& store = Store();
    const uint64_t own = UserId();
    if (!room->ownPlayer)
        return LR_BUSY;
    const uint32_t state = store.GetState(room, own);
    const uint32_t table = store.OwnTableNo(room);
    const uint32_t seat = store.OwnSeatNo(room);
    if (state == PS_NONE)
        return LR_BAD_SEAT_STATE;
    if (state == PS_LOOKING) {
        const uint32_t r = MapNetError(ExitLookon(room->link, table, seat, kRelayTimeLimitMs, 0));
        if (r == 0)
            store.OwnExitLookon(room, table, seat);
        return r;
    }
    ROOM_TABLE* t = store.FindTable(room, table);
    const bool wasLocked = t && t->locked;
    const uint32_t r = MapNetError(LeaveTable(room->link, table, seat, kRelayTimeLimitMs, 0));
    if (r != 0)
        return r;
    store.OwnLeaveTable(room, table, seat);
    if (wasLocked && store.CountSitters(room, table) == 0) {
        ROOM_TABLE_LOCK lock{room->roomId, table, 0};
        Notify(room, LEK_ROOM_TABLE, LRT_LOCK, &lock);
        if (ROOM_TABLE* still = store.FindTable(room, table))
            still->locked = 0;
    }
    return 0;
}

// ---- Game client messages ----

bool CRoomSession::IsHandedGameMessage(uint16_t id)
{
    switch (id) {
    case GM_CLIENT_HELLO:
    case GM_GET_SELF:
    case GM_GET_TABLE_PLAYERS:
    case GM_GET_LOOKERS_ON:
    case GM_GET_ROOM_FACTS:
    case 7:
    case GM_READY:
    case GM_GAME_DATA:
    case GM_PLAYER_MESSAGE:
        return true;
    default:
        // Both ends are included, so a new id numbered inside this range is handed over without
        // being listed above.
        return id >= GM_GET_START_INFO && id <= GM_SET_INSTRUCT_FEE;
    }
}

uint32_t CRoomSession::OnGameClientMessage(ENTERED_ROOM* room, uint16_t id, const uint8_t* data,
                                           uint16_t length)
{
    if (!room)
        return static_cast<uint32_t>(-1);
    room->gameCall = MakeGameMessageCall(room, id, length, data);
    int32_t result = 0;
    if (IsHandedGameMessage(id)) {
        // Result and event are reset before posting, because the UI thread may answer before the
        // wait begins, and a signal left from an earlier message would pass for this one's answer.
        room->gameMessageResult = 0;
        ResetEvent(room->gameMessageEvent);
        // Stands unless an answer arrives, so a failed post, a closing link and a failed wait all
        // count as failure.
        result = -1;
        if (PostRoomCall(room, &room->gameCall)) {
            for (;;) {
                // Tested before each slice, with no overall limit. An answer after 450 ms comes in
                // the third wait, after two timeouts; if the link starts closing, the loop ends at
                // the next test.
                if (room->linkClosing)
                    break;
                const DWORD waited = WaitForSingleObject(room->gameMessageEvent, kGameAnswerSliceMs);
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
    if (result != 0 && !room->linkClosing) {
        // A failed request ends the link on the UI side.
        auto* copy = static_cast<ROOM_CALL*>(HandOffAlloc(sizeof(ROOM_CALL)));
        // Nobody waits for this call and gameCall is reused by the next message, so it needs its
        // own block. RunRoomCall frees it once it has run; if posting fails, it is still owned
        // here.
        if (copy) {
            *copy = MakeGameMessageCall(room, id == GM_CLIENT_EXIT ? GM_CLIENT_EXIT : GM_CHANNEL_CLOSED,
                                        0, nullptr);
            if (!PostRoomCall(room, copy))
                HandOffFree(copy);
        }
    }
    return static_cast<uint32_t>(result);
}

uint32_t CRoomSession::HandleGameMessage(ENTERED_ROOM* room, uint16_t id, const uint8_t* data,
                                         uint16_t length)
{
    // Answering 0 releases the dispatch thread without making it post a request to end the link.
    if (room->closing || !room->gameClient) {
        room->gameMessageResult = 0;
        if (room->gameMessageEvent)
            SetEvent(room->gameMessageEvent);
        return 0;
    }
    int32_t result = 0;
    switch (id) {
    case GM_CLIENT_HELLO:
        result = static_cast<int32_t>(OnHello(room, data, length));
        break;
    case GM_CLIENT_EXIT:
    case GM_CHANNEL_CLOSED:
        result = static_cast<int32_t>(OnClientGone(room));
        break;
    case GM_ADD_FRIENDS:
        result = static_cast<int32_t>(OnChangeFriends(room, data, length, true));
        break;
    case GM_REMOVE_FRIENDS:
        result = static_cast<int32_t>(OnChangeFriends(room, data, length, false));
        break;
    case GM_GET_ROOM_NAMES:
        result = static_cast<int32_t>(OnRoomNames(room));
        break;
    case GM_SET_INSTRUCT_FEE:
        result = static_cast<int32_t>(OnSetInstructFee(room, data, length));
        break;
    default:
        break;
    }
    if (result != 0 && (id == GM_GET_START_INFO || id == GM_GET_FRIENDS || id == GM_GET_ROOM_NAMES))
        FailHandshake(room);
    // Must be stored before the signal, as the dispatch thread reads it as soon as it wakes.
    room->gameMessageResult = result;
    if (room->gameMessageEvent)
        SetEvent(room->gameMessageEvent);
    return static_cast<uint32_t>(result);
}

void CRoomSession::FailHandshake(ENTERED_ROOM* room)
{
    // A request asked after the start (the client asks the names again,
    // say) must not reset a running link's handshake.
    if (!room->startEvent)
        return;
    room->handshakeResult = -1;
    SetEvent(room->startEvent);
}

uint32_t CRoomSession::OnHello(ENTERED_ROOM* room, const uint8_t* data, uint16_t length)
{
    // Missing or short data leaves 0 here, which is then compared like any received version. The
    // value returned is the result of sending the reply, not the answer inside it.
    uint16_t version = 0;
    if (data && length >= sizeof(version))
        memcpy(&version, data, sizeof(version));
    const int32_t answer = version == kGameProtocolVersion ? 0 : -1;
    return static_cast<uint32_t>(Store().SendHelloReply(room->gameClient, &answer));
}

// Picks by the room's state: a start under way is woken, a busy room gets the ending queued for
// RunQueuedActions, and otherwise the client is ended now. The result is -1 in each case.
uint32_t CRoomSession::OnClientGone(ENTERED_ROOM* room)
{
    if (room->startEvent) {
        // The start then fails at once instead of after its time limit.
        SetEvent(room->startEvent);
    } else if (room->busy) {
        QueueAction(room, ROOM_ACTION_CLIENT_ENDED, nullptr);
    } else {
        EndClient(room);
    }
    return static_cast<uint32_t>(-1);
}

void CRoomSession::EndClient(ENTERED_ROOM* room)
{
    // Closed directly, without a farewell, since the client that would receive it is gone. The
    // window is told only if the own place was then given up successfully.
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
    // An undecodable message is dropped with 0, so it does not end the link.
    if (DecodeGameMessage(id, data, length, &decoded) != 0)
        return 0;
    const auto* list = static_cast<const GAME_ID_LIST*>(decoded);
    const uint32_t count = list->count;
    const uint64_t* ids = list->ids;
    uint32_t result;
    if (add) {
        std::vector<MRL_PLAYER_LIST_ENTRY> entries;
        // The count comes from the message, so a failed allocation is turned into an error result,
        // and the decoded list is freed on this path too.
        try {
            entries.resize(count);
        } catch (...) {
            FreeGameMessage(id, decoded);
            return LR_NO_MEMORY;
        }
        for (uint32_t i = 0; i < count; ++i) {
            memset(&entries[i], 0, sizeof(entries[i]));
            entries[i].ownerId = UserId();
            entries[i].playerId = ids[i];
            entries[i].listType = 1;
        }
        result = MapNetError(AddToPlayerList(0, entries.data(), count, kRelayTimeLimitMs, 0));
    } else {
        result = MapNetError(DeleteFromPlayerList(ids, count, kRelayTimeLimitMs, 0));
    }
    // Depends on the server's result alone: the list has changed even if the reply to the client
    // cannot be sent.
    if (result == 0 && m_lists.playerListChanged)
        m_lists.playerListChanged(ids, count, add);
    GAME_RESULT reply{static_cast<int32_t>(result)};
    const int sent = SendCodecReply(room, add ? GM_ADD_FRIENDS_REPLY : GM_REMOVE_FRIENDS_REPLY, &reply);
    // A refused addition is returned as a failure even when the reply went out, while a refused
    // removal is not. With sent 0 and result 5, adding gives 5 and removing gives 0.
    uint32_t outcome = add ? (sent != 0 ? static_cast<uint32_t>(sent) : result)
                           : static_cast<uint32_t>(sent);
    if (sent == 0 && result == 0) {
        ENTERED_ROOM* self = room;
        if (add)
            BroadcastFriendsAdded(1, ids, count, &self, 1);
        else
            BroadcastFriendsRemoved(ids, count, &self, 1);
        FRIENDS_REQUEST notice{count, const_cast<uint64_t*>(ids)};
        Notify(room, LEK_GAME_CLIENT, add ? LGC_ADD_FRIENDS : LGC_REMOVE_FRIENDS, &notice);
    }
    // Freed last, because ids points into the decoded block and is used by the callback, the
    // broadcasts and the notice.
    FreeGameMessage(id, decoded);
    return outcome;
}

uint32_t CRoomSession::OnRoomNames(ENTERED_ROOM* room)
{
    GAME_ROOM_NAMES names;
    // The zero fill supplies the terminators: each copy below stops one byte short of its field,
    // and strncpy adds none when the source fills the space. Without room info or a callback, the
    // names stay empty.
    memset(&names, 0, sizeof(names));
    if (room->roomInfo)
        memcpy(names.room, room->roomInfo->name, sizeof(names.room) - 1);
    std::string server, kind;
    if (m_lists.roomNames)
        m_lists.roomNames(room, &server, &kind);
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
    FreeGameMessage(GM_SET_INSTRUCT_FEE, decoded);
    // A refused fee reaches the client inside the reply. Only a reply that could not be encoded or
    // sent makes the message itself fail.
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
    // Encode hands over an array that this method owns, so it is released whether or not the send
    // succeeded.
    delete[] bytes;
    return sent;
}
