// What room events and lobby changes forward to a room's game client, and
// the end of its link.
#include "core/room/room_events.h"

#include <cstring>

#include "proto/game_codec.h"
#include "core/base/worker.h"
#include "core/base/no_memory.h"

namespace {

// Limits a single wait, not a whole operation. A broadcast waits room by room, so two rooms with
// unfinished starts can hold it for up to 30 seconds.
constexpr uint32_t kClientReadyWaitMs = 15000;

}  // namespace

// ---- Game client ----

bool CRoomEventHandler::Forwarding(ENTERED_ROOM* room, uint32_t table)
{
    // The cheap tests come first, so events of other tables do not start a wait that pumps
    // messages. Without the kNoPlace test, a player without a place would match an own player
    // without one.
    if (!room->gameClient || table == kNoPlace || table != Store().OwnTableNo(room))
        return false;
    return WaitClientReady(room) == 0;
}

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
    // The record is built and encoded before the wait, because WaitClientReady pumps messages and
    // p may no longer point to a player afterwards.
    GAME_TABLE_PLAYER record;
    BuildTablePlayer(room, *p, &record);
    uint16_t length = 0;
    uint8_t* bytes = Encode(GM_PLAYER_CALLS, &record, &length);
    if (!bytes)
        return;
    if (WaitClientReady(room) == 0)
        Store().SendRaw(room->gameClient, GM_PLAYER_CALLS, bytes, length);
    delete[] bytes;
}

void CRoomEventHandler::ForwardPlayerInvite(uint64_t sender, ENTERED_ROOM* room)
{
    if (!room->gameClient)
        return;
    const ROOM_PLAYER* p = Store().FindPlayer(room, sender, nullptr, false);
    if (!p)
        return;
    GAME_TABLE_PLAYER record;
    BuildTablePlayer(room, *p, &record);
    uint16_t length = 0;
    uint8_t* bytes = Encode(GM_PLAYER_INVITES, &record, &length);
    if (!bytes)
        return;
    if (WaitClientReady(room) == 0)
        Store().SendRaw(room->gameClient, GM_PLAYER_INVITES, bytes, length);
    delete[] bytes;
}

void CRoomEventHandler::Broadcast(uint16_t id, const void* record, ENTERED_ROOM* const* excluded,
                                  uint32_t excludedCount)
{
    uint16_t length = 0;
    uint8_t* bytes = Encode(id, record, &length);
    // One encoded buffer serves all rooms and is freed after the loop, so each send only borrows
    // it.
    if (!bytes)
        return;
    // The set may change while a wait pumps messages: walk a copy.
    std::vector<ENTERED_ROOM*> rooms;
    const bool copied = Checked([&] {
        for (const auto& entry : OpenRooms())
            rooms.push_back(entry.first);
    });
    if (!copied) {
        delete[] bytes;
        return;
    }
    for (ENTERED_ROOM* room : rooms) {
        bool skip = false;
        for (uint32_t i = 0; i < excludedCount && !skip; ++i)
            skip = excluded[i] == room;
        // The walk uses a copy, so a room may have been closed during an earlier room's wait.
        // Membership in the open set is tested before the record is read.
        if (skip || !OpenRooms().count(room) || !room->gameClient)
            continue;
        if (WaitClientReady(room) == 0 && room->gameClient)
            Store().SendRaw(room->gameClient, id, bytes, length);
    }
    delete[] bytes;
}

void CRoomEventHandler::BroadcastFriendsAdded(uint32_t listType, const uint64_t* ids,
                                              uint32_t count, ENTERED_ROOM* const* excluded,
                                              uint32_t excludedCount)
{
    GAME_ID_LIST list{listType, count, const_cast<uint64_t*>(ids)};
    Broadcast(GM_FRIENDS_ADDED, &list, excluded, excludedCount);
}

void CRoomEventHandler::BroadcastFriendsRemoved(const uint64_t* ids, uint32_t count,
                                                ENTERED_ROOM* const* excluded,
                                                uint32_t excludedCount)
{
    GAME_ID_LIST list{0, count, const_cast<uint64_t*>(ids)};
    Broadcast(GM_FRIENDS_REMOVED, &list, excluded, excludedCount);
}

void CRoomEventHandler::BroadcastPublicOptions(const PUBLIC_CFG& cfg)
{
    // The kept copy is what OnPlayerCall falls back on while the lobby has set no publicOptions
    // function.
    m_publicOptions = cfg;
    Broadcast(GM_PUBLIC_OPTIONS, &cfg, nullptr, 0);
}

uint32_t CRoomEventHandler::WaitClientReady(ENTERED_ROOM* room)
{
    if (!room->clientReadyEvent)
        return 1;
    HANDLE ready = room->clientReadyEvent;
    // Only 0 counts as the event having been signalled. Any other result means the client is not
    // ready.
    const int32_t waited =
        WaitPumpingMessages(1, &ready, FALSE, kClientReadyWaitMs, QS_ALLINPUT, nullptr, 0);
    if (waited != 0)
        return 1;
    // The signal alone does not prove success. The client may have gone while messages were
    // pumped, or its handshake may have ended with a nonzero result.
    if (!room->gameClient || room->handshakeResult != 0)
        return 1;
    return 0;
}

bool CRoomEventHandler::CloseGameLinkIfAny(ENTERED_ROOM* room, uint32_t reason, bool direct)
{
    if (!room->gameClient)
        return true;
    // Only a start still in progress is waited for.
    if (room->startEvent && WaitClientReady(room) != 0 && room->startEvent)
        return false;
    // The wait above pumps messages, and a handler run by them may already have closed the link.
    if (!room->gameClient)
        return true;
    // The flag is raised before either way of closing begins and is lowered only after the client
    // pointer and the events are gone.
    room->linkClosing = 1;
    if (direct)
        CloseGameLinkDirect(room);
    else
        RequestCloseGameLink(room, reason);
    room->gameClient = nullptr;
    CloseClientEvents(room);
    room->gameMessageResult = 0;
    room->linkClosing = 0;
    return true;
}
