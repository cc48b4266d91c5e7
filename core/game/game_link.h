// The room session's handle on game clients: starts a game program over the
// game channel, binds the channel's delivery to a message handler, sends the
// fixed-layout lobby-to-game messages and closes the link. Stateless: each
// running client is a GAME_LINK_CLIENT the room session keeps.
#pragma once

#include <cstdint>

#include "core/game/game_channel.h"

class CGameLink;

struct GAME_LINK_CLIENT {
    CGameLink* link;  // receives the messages
    void* context;    // handler context (the room's record)
    GAME_CONN* conn;
};

// Result when the client record cannot be allocated.
constexpr int kGameLinkNoRecord = 514;

class CGameLink {
public:
    virtual ~CGameLink() = default;

    // Called on the connection's dispatcher thread for every message and for
    // GM_CHANNEL_CLOSED; nonzero stops delivery on that connection.
    virtual uint32_t OnGameMessage(GAME_CONN* conn, void* context, uint16_t id, const uint8_t* data,
                                   uint16_t length) = 0;

    // Launches the program (no command line, no accept time limit: only the
    // process's end stops the wait). 0, the launch results 1-7, or 514.
    int StartGame(const char* programPath, int showCommand, GAME_LINK_CLIENT** out, uint32_t keyed);
    // The same, with a keep-going check asked while the connection is awaited
    // (0 ends the wait with the launch's result 5).
    int StartGame(const char* programPath, int showCommand, GAME_LINK_CLIENT** out, uint32_t keyed,
                  GAME_KEEP_GOING keepGoing, void* keepGoingArg);
    // 0, or the result of StartChannelThreads (4 or 7).
    int AttachHandler(GAME_LINK_CLIENT* client, void* context);
    // Stops the threads, closes the connection and the process handle, frees
    // the connection and the client record. 0.
    int Close(GAME_LINK_CLIENT* client);
    // Ends delivery; the connection stays open.
    void StopThreads(GAME_LINK_CLIENT* client);

    // One send per fixed-layout message; each returns SendFrame's result.
    int SendPlayerUpdate(GAME_LINK_CLIENT* client, const GAME_PLAYER& player);
    int SendPlayerLeftTable(GAME_LINK_CLIENT* client, uint64_t playerId);
    int SendPlayerReady(GAME_LINK_CLIENT* client, uint64_t playerId);
    int SendLookerAdded(GAME_LINK_CLIENT* client, const GAME_PLAYER& player);
    int SendPlayerGone(GAME_LINK_CLIENT* client, uint64_t playerId);
    // Block {u32 count; count GAME_SEAT_ENTRY}.
    int SendSeatsChanged(GAME_LINK_CLIENT* client, const void* block);
    int SendTableGameStarted(GAME_LINK_CLIENT* client);
    int SendTableGameEnded(GAME_LINK_CLIENT* client, const void* data, uint16_t length);
    // Block {u32 count; count GAME_VALUES_ENTRY}.
    int SendPlayerValues(GAME_LINK_CLIENT* client, const void* block);
    int SendPlayerMarked(GAME_LINK_CLIENT* client, uint64_t playerId);
    int SendPlayerUnmarked(GAME_LINK_CLIENT* client, uint64_t playerId);
    int SendGameData(GAME_LINK_CLIENT* client, const void* data, uint16_t length);
    int SendCloseNotice(GAME_LINK_CLIENT* client, uint32_t value);
    int SendGameStartInfo(GAME_LINK_CLIENT* client, const void* data, uint32_t length);
    int SendPlayerMessage(GAME_LINK_CLIENT* client, const void* data, uint16_t length);
    int SendRoomFlags(GAME_LINK_CLIENT* client, uint64_t flags);
    int SendGameNotice(GAME_LINK_CLIENT* client, const uint32_t words[4]);
    // Null value: an empty payload.
    int SendHelloReply(GAME_LINK_CLIENT* client, const int32_t* value);
    int SendSelfReply(GAME_LINK_CLIENT* client, const GAME_START_SELF& self);
    // Block {u32 count; count GAME_TABLE_PLAYER}; null: an empty payload.
    int SendTablePlayersReply(GAME_LINK_CLIENT* client, const void* block);
    // Block {u32 count; count GAME_PLAYER}; null: an empty payload.
    int SendLookersOnReply(GAME_LINK_CLIENT* client, const void* block);
    int SendRoomFactsReply(GAME_LINK_CLIENT* client, const GAME_ROOM_FACTS& facts);
    int SendReadyReply(GAME_LINK_CLIENT* client, const int32_t* value);
    // Any id with the given bytes (the codec messages go this way).
    int SendRaw(GAME_LINK_CLIENT* client, uint16_t id, const void* data, uint16_t length);

private:
    static uint32_t Deliver(GAME_CONN* conn, void* context, uint16_t id, const uint8_t* data,
                            uint16_t length);
    int SendCounted(GAME_LINK_CLIENT* client, uint16_t id, const void* block, uint32_t entrySize);
    int SendU64(GAME_LINK_CLIENT* client, uint16_t id, uint64_t value);
};
