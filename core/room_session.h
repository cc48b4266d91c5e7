// The room session as the lobby's windows reach it: running the room calls
// posted to a room window, the actions a busy room defers, and the messages
// of a room's running game client.
#pragma once

#include <cstdint>

#include "core/room_events.h"

class CRoomSession : public CRoomEventHandler {
public:
    // Runs on the UI thread what a posted LEK_ROOM_CALL carries, and frees
    // the record when it was made on the heap. The call's result.
    uint32_t RunRoomCall(ENTERED_ROOM* room, ROOM_CALL* call);

    // Clears busy and runs the queued actions in arrival order.
    void RunQueuedActions(ENTERED_ROOM* room);

    // The game link's delivery, on the connection's dispatch thread: the
    // message is handed to the UI thread and its answer awaited in 200 ms
    // slices (given up at once when the link is being closed).
    uint32_t OnGameMessage(GAME_CONN* conn, void* context, uint16_t id, const uint8_t* data,
                           uint16_t length) override;
    uint32_t OnGameClientMessage(ENTERED_ROOM* room, uint16_t id, const uint8_t* data,
                                 uint16_t length);

    // A game client's message, on the UI thread.
    uint32_t HandleGameMessage(ENTERED_ROOM* room, uint16_t id, const uint8_t* data,
                               uint16_t length);

    // Ids handed to the UI thread; the others are answered on the dispatch
    // thread (-1 for the client's exit and the channel's end, else 0).
    static bool IsHandedGameMessage(uint16_t id);

private:
    uint32_t OnHello(ENTERED_ROOM* room, const uint8_t* data, uint16_t length);
    uint32_t OnClientGone(ENTERED_ROOM* room);
    uint32_t OnSetInstructFee(ENTERED_ROOM* room, const uint8_t* data, uint16_t length);
    // Encodes a codec reply and sends it; the send's result, -1 when the
    // message cannot be encoded.
    int SendCodecReply(ENTERED_ROOM* room, uint16_t id, const void* record);
    void FailHandshake(ENTERED_ROOM* room);
};
