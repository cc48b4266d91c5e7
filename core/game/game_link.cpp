/*
 * Ties a launched game program to a message handler and frames the messages sent to it. StartGame
 * yields a client record with a live connection but no delivery; AttachHandler then fills in the
 * handler and starts the threads, and from there received messages pass through Deliver to
 * OnGameMessage. Sends go the other way, through SendFrame on the record's connection, some of
 * them by way of SendU64 or SendCounted. Close ends both directions and frees the record, so it
 * comes last.
 */
#include "core/game/game_link.h"

#include <cstring>
#include <new>

int CGameLink::StartGame(const char* programPath, int showCommand, GAME_LINK_CLIENT** out,
                         uint32_t keyed)
{
    return StartGame(programPath, showCommand, out, keyed, nullptr, nullptr);
}

// The out pointer is cleared first, so after any failure the caller holds null and has nothing to
// close.
int CGameLink::StartGame(const char* programPath, int showCommand, GAME_LINK_CLIENT** out,
                         uint32_t keyed, GAME_KEEP_GOING keepGoing, void* keepGoingArg)
{
    *out = nullptr;
    GAME_CONN* conn = nullptr;
    const int result = LaunchGameProcess(programPath, nullptr, showCommand, keyed, kGameWaitForever,
                                         keepGoing, keepGoingArg, &conn);
    if (result != GCR_OK)
        return result;
    auto* client = new (std::nothrow) GAME_LINK_CLIENT();
    if (!client) {
        // The game is already connected here, and without a record no caller could reach the
        // connection, so it is released at once.
        DestroyChannel(conn);
        return kGameLinkNoRecord;
    }
    // Both stay null until AttachHandler; no thread delivers before that, so Deliver never sees
    // them null.
    client->link = nullptr;
    client->context = nullptr;
    client->conn = conn;
    *out = client;
    return GCR_OK;
}

// Static, to fit the plain function pointer of the channel. The channel's context is the client
// record; the handler gets the context stored inside it instead.
uint32_t CGameLink::Deliver(GAME_CONN* conn, void* context, uint16_t id, const uint8_t* data,
                            uint16_t length)
{
    auto* client = static_cast<GAME_LINK_CLIENT*>(context);
    return client->link->OnGameMessage(conn, client->context, id, data, length);
}

int CGameLink::AttachHandler(GAME_LINK_CLIENT* client, void* context)
{
    // Set before the threads start, because the dispatcher may call Deliver immediately.
    client->link = this;
    client->context = context;
    return StartChannelThreads(client->conn, Deliver, client);
}

int CGameLink::Close(GAME_LINK_CLIENT* client)
{
    if (!client)
        return 0;
    // This stops the threads before the record is deleted, since Deliver reads it. For the same
    // reason Close must not be called from within OnGameMessage.
    const int result = DestroyChannel(client->conn);
    delete client;
    return result;
}

void CGameLink::StopThreads(GAME_LINK_CLIENT* client)
{
    // The record and its connection remain allocated, so Close is still needed afterwards.
    StopChannelThreads(client->conn);
}

int CGameLink::SendRaw(GAME_LINK_CLIENT* client, uint16_t id, const void* data, uint16_t length)
{
    return SendFrame(client->conn, id, data, length);
}

int CGameLink::SendU64(GAME_LINK_CLIENT* client, uint16_t id, uint64_t value)
{
    return SendFrame(client->conn, id, &value, sizeof(value));
}

// The length comes from the count at the start of the block, so the block must really hold that
// many entries. Dividing the limit avoids a 32-bit wrap: with 12-byte entries, a count of
// 357913942 would multiply to 8 and pass as a 12-byte message. A count of 0 sends just the four
// count bytes.
int CGameLink::SendCounted(GAME_LINK_CLIENT* client, uint16_t id, const void* block,
                           uint32_t entrySize)
{
    if (!block)
        return SendFrame(client->conn, id, nullptr, 0);
    uint32_t count;
    memcpy(&count, block, sizeof(count));
    // A count the channel cannot carry is refused before its length is taken.
    if (count > (kGameMaxPayload - 4) / entrySize)
        return GCR_CIPHER;
    return SendFrame(client->conn, id, block, count * entrySize + 4);
}

int CGameLink::SendPlayerUpdate(GAME_LINK_CLIENT* client, const GAME_PLAYER& player)
{
    // The struct is sent as it lies in memory, so changing its layout changes the message.
    return SendFrame(client->conn, GM_PLAYER_UPDATE, &player, sizeof(player));
}
int CGameLink::SendPlayerLeftTable(GAME_LINK_CLIENT* client, uint64_t playerId)
{
    return SendU64(client, GM_PLAYER_LEFT_TABLE, playerId);
}
int CGameLink::SendPlayerReady(GAME_LINK_CLIENT* client, uint64_t playerId)
{
    return SendU64(client, GM_PLAYER_READY, playerId);
}
int CGameLink::SendLookerAdded(GAME_LINK_CLIENT* client, const GAME_PLAYER& player)
{
    return SendFrame(client->conn, GM_LOOKER_ADDED, &player, sizeof(player));
}
int CGameLink::SendPlayerGone(GAME_LINK_CLIENT* client, uint64_t playerId)
{
    return SendU64(client, GM_PLAYER_GONE, playerId);
}
int CGameLink::SendSeatsChanged(GAME_LINK_CLIENT* client, const void* block)
{
    // Refused here because SendCounted would turn null into an empty payload, without even a
    // count.
    if (!block)
        return GCR_CIPHER;
    return SendCounted(client, GM_SEATS_CHANGED, block, sizeof(GAME_SEAT_ENTRY));
}
int CGameLink::SendTableGameStarted(GAME_LINK_CLIENT* client)
{
    return SendFrame(client->conn, GM_TABLE_GAME_STARTED, nullptr, 0);
}
int CGameLink::SendTableGameEnded(GAME_LINK_CLIENT* client, const void* data, uint16_t length)
{
    return SendFrame(client->conn, GM_TABLE_GAME_ENDED, data, length);
}
int CGameLink::SendPlayerValues(GAME_LINK_CLIENT* client, const void* block)
{
    if (!block)
        return GCR_CIPHER;
    return SendCounted(client, GM_PLAYER_VALUES, block, sizeof(GAME_VALUES_ENTRY));
}
int CGameLink::SendPlayerMarked(GAME_LINK_CLIENT* client, uint64_t playerId)
{
    return SendU64(client, GM_PLAYER_MARKED, playerId);
}
int CGameLink::SendPlayerUnmarked(GAME_LINK_CLIENT* client, uint64_t playerId)
{
    return SendU64(client, GM_PLAYER_UNMARKED, playerId);
}
int CGameLink::SendGameData(GAME_LINK_CLIENT* client, const void* data, uint16_t length)
{
    return SendFrame(client->conn, GM_GAME_DATA, data, length);
}
int CGameLink::SendCloseNotice(GAME_LINK_CLIENT* client, uint32_t value)
{
    return SendFrame(client->conn, GM_CLOSE_NOTICE, &value, sizeof(value));
}
int CGameLink::SendGameStartInfo(GAME_LINK_CLIENT* client, const void* data, uint32_t length)
{
    // The 32-bit length reaches SendFrame's size check uncut; in 16 bits, 65540 would become 4.
    return SendFrame(client->conn, GM_GAME_START_INFO, data, length);
}
int CGameLink::SendPlayerMessage(GAME_LINK_CLIENT* client, const void* data, uint16_t length)
{
    return SendFrame(client->conn, GM_PLAYER_MESSAGE, data, length);
}
int CGameLink::SendRoomFlags(GAME_LINK_CLIENT* client, uint64_t flags)
{
    return SendU64(client, GM_ROOM_FLAGS, flags);
}
int CGameLink::SendGameNotice(GAME_LINK_CLIENT* client, const uint32_t words[4])
{
    // The array parameter is really a pointer, so sizeof would not give the 16 bytes of the four
    // words.
    return SendFrame(client->conn, GM_GAME_NOTICE, words, 16);
}
int CGameLink::SendHelloReply(GAME_LINK_CLIENT* client, const int32_t* value)
{
    // A pointer lets an absent value differ from 0, which is sent as four bytes.
    return SendFrame(client->conn, GM_HELLO_REPLY, value, value ? 4 : 0);
}
int CGameLink::SendSelfReply(GAME_LINK_CLIENT* client, const GAME_START_SELF& self)
{
    return SendFrame(client->conn, GM_SELF_REPLY, &self, sizeof(self));
}
int CGameLink::SendTablePlayersReply(GAME_LINK_CLIENT* client, const void* block)
{
    return SendCounted(client, GM_TABLE_PLAYERS_REPLY, block, sizeof(GAME_TABLE_PLAYER));
}
int CGameLink::SendLookersOnReply(GAME_LINK_CLIENT* client, const void* block)
{
    return SendCounted(client, GM_LOOKERS_ON_REPLY, block, sizeof(GAME_PLAYER));
}
int CGameLink::SendRoomFactsReply(GAME_LINK_CLIENT* client, const GAME_ROOM_FACTS& facts)
{
    return SendFrame(client->conn, GM_ROOM_FACTS_REPLY, &facts, sizeof(facts));
}
int CGameLink::SendReadyReply(GAME_LINK_CLIENT* client, const int32_t* value)
{
    return SendFrame(client->conn, GM_READY_REPLY, value, value ? 4 : 0);
}
