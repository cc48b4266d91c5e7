// The room session as the lobby's windows reach it: running the room calls
// posted to a room window, the actions a busy room defers, and the messages
// of a room's running game client.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/platform/core_records.h"
#include "core/room/room_events.h"

// What the game client's requests need of the lobby session: its player-list
// map (read and changed) and the names of a room's server and kind.
struct ROOM_LOBBY_LISTS {
    std::function<std::vector<uint64_t>()> playerList;
    std::function<void(const uint64_t*, uint32_t, bool added)> playerListChanged;
    std::function<void(const ENTERED_ROOM*, std::string* server, std::string* kind)> roomNames;
};

class CRoomSession : public CRoomEventHandler {
public:
    void SetLobbyLists(ROOM_LOBBY_LISTS lists) { m_lists = std::move(lists); }

    // ---- Entries (UI thread; LR_ codes) ----
    // Follows the room's events: the hand-off and snapshot events, the store's
    // maps, the event monitor (or the re-entry), then a wait of up to
    // 15000 ms for the snapshot while pumping messages, asking the wait
    // window whether to go on.
    uint32_t Open(ENTERED_ROOM* room, HWND waitWindow, HWND roomWindow);
    uint32_t SitDown(ENTERED_ROOM* room, uint32_t table, uint32_t seat, const char* password);
    uint32_t LookOn(ENTERED_ROOM* room, uint32_t table, uint32_t seat, const char* password);
    uint32_t LeaveTable(ENTERED_ROOM* room);
    // Leaves the own place and the room and releases the record.
    uint32_t Leave(ENTERED_ROOM* room, HWND waitWindow);
    // The exit call with time limit 0, then the record released; the
    // library's result of the exit.
    uint32_t CloseRoom(ENTERED_ROOM* room);
    uint32_t StartGameClient(ENTERED_ROOM* room);
    uint32_t StopGameClient(ENTERED_ROOM* room);
    uint32_t SendGameStartInfo(ENTERED_ROOM* room);
    bool IsGameLinked(const ENTERED_ROOM* room) const { return room->gameClient != nullptr; }
    int FindPlayer(ENTERED_ROOM* room, uint64_t id, PLAYER_INFO* out);
    // The room chat: {own id; target id; u16 length; text} to the room.
    // LR_BUFFER_TOO_SMALL when the text does not fit the 65536-byte message.
    uint32_t SendChat(ENTERED_ROOM* room, uint64_t target, const char* text, uint16_t length);

    // The lobby session saved a room's game settings: the room's
    // own-table-password flag follows the sit-down password, so the next
    // sit-down locks the own table, or no longer does. Only a room open in
    // this session is touched (one left while the request waited is gone).
    void NoteGameCfgSaved(ENTERED_ROOM* room, const GAME_CFG& cfg);

    // Runs on the UI thread what a posted LEK_ROOM_CALL carries, and frees
    // the record when it was made on the heap. The call's result.
    uint32_t RunRoomCall(ENTERED_ROOM* room, ROOM_CALL* call);

    // Clears busy and runs the queued actions in arrival order.
    void RunQueuedActions(ENTERED_ROOM* room);

    // On the link's dispatch thread: the message is handed to the UI thread
    // and its answer awaited in 200 ms slices (given up at once when the
    // link is being closed). The client's exit and the channel's end are
    // posted without waiting.
    uint32_t OnGameClientMessage(ENTERED_ROOM* room, uint16_t id, const uint8_t* data,
                                 uint16_t length) override;

    // A game client's message, on the UI thread.
    uint32_t HandleGameMessage(ENTERED_ROOM* room, uint16_t id, const uint8_t* data,
                               uint16_t length);

    // Ids handed to the UI thread; the others are answered on the dispatch
    // thread (-1 for the client's exit and the channel's end, else 0).
    static bool IsHandedGameMessage(uint16_t id);

protected:
    uint32_t ExitSeatAndRoom(ENTERED_ROOM* room, HWND waitWindow);
    uint32_t DoSitDown(ENTERED_ROOM* room, uint32_t table, uint32_t seat, const char* password);
    uint32_t DoLookOn(ENTERED_ROOM* room, uint32_t table, uint32_t seat, const char* password);
    uint32_t SetReady(ENTERED_ROOM* room, uint32_t table, uint32_t seat);
    static int OnOpenWait(uint32_t zero, uint32_t waitWindow);

    uint32_t OnGetFriends(ENTERED_ROOM* room);
    uint32_t OnReady(ENTERED_ROOM* room);
    uint32_t OnHello(ENTERED_ROOM* room, const uint8_t* data, uint16_t length);
    uint32_t OnClientGone(ENTERED_ROOM* room);
    uint32_t OnChangeFriends(ENTERED_ROOM* room, const uint8_t* data, uint16_t length, bool add);
    uint32_t OnRoomNames(ENTERED_ROOM* room);
    uint32_t OnSetInstructFee(ENTERED_ROOM* room, const uint8_t* data, uint16_t length);
    // The client is gone: its link closed, the own place left when it had
    // one (then LEK_GAME_CLIENT code 2).
    void EndClient(ENTERED_ROOM* room);
    // Encodes a codec reply and sends it; the send's result, -1 when the
    // message cannot be encoded.
    int SendCodecReply(ENTERED_ROOM* room, uint16_t id, const void* record);
    // A failed answer to a start request fails the handshake, but only while
    // a start waits for it.
    void FailHandshake(ENTERED_ROOM* room);

    ROOM_LOBBY_LISTS m_lists;
};
