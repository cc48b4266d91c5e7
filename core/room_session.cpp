#include "core/room_session.h"

#include <cstdlib>
#include <cstring>

#include "core/game_codec.h"
#include "core/game_protocol.h"
#include "core/lobby_events.h"
#include "core/result_codes.h"

namespace {

constexpr uint32_t kGameAnswerSliceMs = 200;
constexpr int32_t kRelayTimeLimitMs = 15000;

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
            CRoomUse use(this, owner);
            if (owner->released.load()) {
                if (!noWait && owner->handOffEvent)
                    SetEvent(owner->handOffEvent);
            } else {
                HandleRoomEvent(event, data, owner, !noWait);
            }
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
            if (!owner->released.load())
                result = HandleGameMessage(owner, id, data, length);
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
                if (!room->released.load())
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
    room->busy = 0;
    while (room->actions && !room->actions->empty()) {
        ROOM_ACTION action = room->actions->front();
        room->actions->pop_front();
        switch (action.kind) {
        case ROOM_ACTION_LEFT_ROOM:
            if (room->gameClient)
                CloseGameLinkIfAny(room, 3, false);
            if (action.data == ROOM_ACTION_LOST) {
                ROOM_LOST lost{0};
                Notify(room, LEK_ROOM_LOST, 0, &lost);
            }
            // The rest stays queued: the room is on its way out.
            return;
        case ROOM_ACTION_CLIENT_ENDED:
            CloseGameLinkIfAny(room, 0, true);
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
        return id >= GM_GET_START_INFO && id <= GM_SET_INSTRUCT_FEE;
    }
}

uint32_t CRoomSession::OnGameMessage(GAME_CONN*, void* context, uint16_t id,
                                     const uint8_t* data, uint16_t length)
{
    return OnGameClientMessage(static_cast<ENTERED_ROOM*>(context), id, data, length);
}

uint32_t CRoomSession::OnGameClientMessage(ENTERED_ROOM* room, uint16_t id, const uint8_t* data,
                                           uint16_t length)
{
    if (!room)
        return static_cast<uint32_t>(-1);
    room->gameCall = MakeGameMessageCall(room, id, length, data);
    int32_t result = 0;
    if (IsHandedGameMessage(id)) {
        room->gameMessageResult = 0;
        ResetEvent(room->gameMessageEvent);
        if (!PostRoomCall(room, &room->gameCall)) {
            result = -1;
        } else {
            result = -1;
            for (;;) {
                if (room->linkClosing.load())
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
    if (result != 0 && !room->linkClosing.load()) {
        // A failed request ends the link on the UI side.
        auto* copy = static_cast<ROOM_CALL*>(HandOffAlloc(sizeof(ROOM_CALL)));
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
    if (room->closing.load() || !room->gameClient) {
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
    case GM_SET_INSTRUCT_FEE:
        result = static_cast<int32_t>(OnSetInstructFee(room, data, length));
        break;
    default:
        break;
    }
    // A failed answer fails the start handshake only while a start waits
    // for it: a request asked later must not reset a running link.
    if (result != 0 && (id == GM_GET_START_INFO || id == GM_GET_FRIENDS || id == GM_GET_ROOM_NAMES))
        FailHandshake(room);
    room->gameMessageResult = result;
    if (room->gameMessageEvent)
        SetEvent(room->gameMessageEvent);
    return static_cast<uint32_t>(result);
}

void CRoomSession::FailHandshake(ENTERED_ROOM* room)
{
    if (!room->startEvent)
        return;
    room->handshakeResult = -1;
    SetEvent(room->startEvent);
}

uint32_t CRoomSession::OnHello(ENTERED_ROOM* room, const uint8_t* data, uint16_t length)
{
    uint16_t version = 0;
    if (data && length >= sizeof(version))
        memcpy(&version, data, sizeof(version));
    const int32_t answer = version == kGameProtocolVersion ? 0 : -1;
    return static_cast<uint32_t>(SendHelloReply(room->gameClient, &answer));
}

uint32_t CRoomSession::OnClientGone(ENTERED_ROOM* room)
{
    if (room->startEvent) {
        // The start then fails at once instead of after its time limit.
        SetEvent(room->startEvent);
    } else if (room->busy) {
        QueueAction(room, ROOM_ACTION_CLIENT_ENDED, nullptr);
    } else {
        CloseGameLinkIfAny(room, 0, true);
    }
    return static_cast<uint32_t>(-1);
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
    GAME_RESULT reply{static_cast<int32_t>(MapFeeResult(netResult))};
    return static_cast<uint32_t>(SendCodecReply(room, GM_INSTRUCT_FEE_REPLY, &reply));
}

int CRoomSession::SendCodecReply(ENTERED_ROOM* room, uint16_t id, const void* record)
{
    uint8_t* bytes = nullptr;
    uint16_t length = 0;
    if (EncodeGameMessage(id, record, &bytes, &length) != 0)
        return -1;
    const int sent = SendRaw(room->gameClient, id, bytes, length);
    delete[] bytes;
    return sent;
}
