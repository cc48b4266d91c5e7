/*
 * Joins the lobby session g_core and the room session g_room, and gives room windows plain
 * functions over the latter. Calls pass through Room(), which on first use hands g_room its
 * lookups into the lobby and registers observers that carry lobby changes back to the open rooms.
 * The wrappers then only join id words, replace a null password or turn a bool into a number, and
 * return the session's result.
 */
#include "core/room/room_api.h"

#include "core/lobby/lobby_core.h"
#include "core/room/room_session.h"

namespace {

uint64_t Id(uint32_t low, uint32_t high)
{
    // The cast comes before the shift because shifting a 32-bit value by 32 is undefined. High 1
    // and low 2 give 4294967298.
    return (static_cast<uint64_t>(high) << 32) | low;
}

// The room session reads the lobby session's player-list map and names.
CRoomSession& Room()
{
    // The static's initialiser runs once, on the first call, so the wiring does not depend on the
    // order in which global objects are constructed.
    static const bool wired = [] {
        ROOM_LOBBY_FACTS facts;
        facts.inPlayerList = [](uint64_t id) { return g_core.PlayerListCopy().count(id) != 0; };
        facts.publicOptions = [] { return g_core.PublicCfgCopy(); };
        g_room.SetLobbyFacts(facts);
        ROOM_LOBBY_LISTS lists;
        lists.playerList = [] {
            // Growing this list can throw std::bad_alloc and nothing here catches it, so the
            // session has to call it inside Checked().
            std::vector<uint64_t> ids;
            for (const auto& entry : g_core.PlayerListCopy())
                ids.push_back(entry.first);
            return ids;
        };
        lists.playerListChanged = [](const uint64_t* ids, uint32_t count, bool added) {
            g_core.NotePlayerListChange(ids, count, added);
        };
        lists.roomNames = [](const ENTERED_ROOM* room, std::string* server, std::string* kind) {
            if (!room->roomInfo)
                return;
            // The server lookup fills kindId, so it must run before the kind lookup. Without room
            // info both names stay as the caller had them.
            uint32_t kindId = 0;
            *server = g_core.GetServerName(room->roomInfo->serverId, &kindId);
            *kind = g_core.GetKindName(kindId);
        };
        g_room.SetLobbyLists(lists);
        // The observers use g_room directly: calling Room() from one that fired during the wiring
        // would re-enter the static's initialisation.
        g_core.SetPublicCfgObserver(
            [](const PUBLIC_CFG& cfg) { g_room.BroadcastPublicOptions(cfg); });
        // The lobby's own player-list requests reach every open room's game
        // client; none is left out, as no game client asked for them.
        g_core.SetPlayerListObserver(
            [](uint32_t listType, const uint64_t* ids, uint32_t count, bool added) {
                if (added)
                    g_room.BroadcastFriendsAdded(listType, ids, count, nullptr, 0);
                else
                    g_room.BroadcastFriendsRemoved(ids, count, nullptr, 0);
            });
        g_core.SetGameCfgObserver(
            [](ENTERED_ROOM* room, const GAME_CFG& cfg) { g_room.NoteGameCfgSaved(room, cfg); });
        return true;
    }();
    (void)wired;
    return g_room;
}

}  // namespace

CRoomSession g_room;

uint32_t LC_EnterRoom(uint32_t roomId, HWND notifyWindow, ENTERED_ROOM** room, GAME_CFG* cfg)
{
    // Room() is evaluated before the entry starts, so the session is already wired when it
    // receives its first event.
    return g_core.EnterRoom(roomId, room, &Room(), notifyWindow, cfg);
}

uint32_t LC_OpenRoomSession(ENTERED_ROOM* room, HWND waitWindow, HWND roomWindow)
{
    // Read at each opening rather than in the one-time wiring, so a user id that changed since the
    // last room is picked up.
    Room().SetUserId(g_core.GetUserId());
    return Room().Open(room, waitWindow, roomWindow);
}

uint32_t LC_LeaveRoom(ENTERED_ROOM* room, HWND waitWindow)
{
    return Room().Leave(room, waitWindow);
}

uint32_t LC_CloseRoom(ENTERED_ROOM* room)
{
    return Room().CloseRoom(room);
}

uint32_t LC_SitDown(ENTERED_ROOM* room, uint32_t table, uint32_t seat, const char* password)
{
    return Room().SitDown(room, table, seat, password);
}

uint32_t LC_LookOn(ENTERED_ROOM* room, uint32_t table, uint32_t seat, const char* password)
{
    return Room().LookOn(room, table, seat, password);
}

uint32_t LC_LeaveTable(ENTERED_ROOM* room)
{
    return Room().LeaveTable(room);
}

uint32_t LC_SetTablePassword(ENTERED_ROOM* room, const char* password, HWND waitWindow)
{
    // The link is read from the record here, so room must not be null.
    return Room().RequestSetPlayerPassword(room->link, "", password ? password : "", 2, waitWindow);
}

uint32_t LC_SetIPRestriction(ENTERED_ROOM* room, uint32_t value, HWND waitWindow)
{
    return Room().RequestSetIPRestriction(room->link, value, waitWindow);
}

uint32_t LC_CallPlayer(ENTERED_ROOM* room, uint32_t idLow, uint32_t idHigh)
{
    return Room().CallPlayer(room, Id(idLow, idHigh));
}

uint32_t LC_InvitePlayer(ENTERED_ROOM* room, uint32_t idLow, uint32_t idHigh)
{
    return Room().InvitePlayer(room, Id(idLow, idHigh));
}

uint32_t LC_KickPlayer(ENTERED_ROOM* room, uint32_t idLow, uint32_t idHigh)
{
    return Room().KickPlayer(room, Id(idLow, idHigh));
}

uint32_t LC_SendChat(ENTERED_ROOM* room, uint32_t targetLow, uint32_t targetHigh, const char* text,
                     uint16_t length)
{
    // Both target words 0xFFFFFFFF join to a 64-bit id of all ones, the value for everybody.
    return Room().SendChat(room, Id(targetLow, targetHigh), text, length);
}

int LC_FindPlayer(ENTERED_ROOM* room, uint32_t idLow, uint32_t idHigh, PLAYER_INFO* out)
{
    return Room().FindPlayer(room, Id(idLow, idHigh), out);
}

uint32_t LC_RunRoomCall(ENTERED_ROOM* room, ROOM_CALL* call)
{
    return Room().RunRoomCall(room, call);
}

uint32_t LC_IsRoomLinked(ENTERED_ROOM* room)
{
    return Room().IsGameLinked(room) ? 1 : 0;
}

uint32_t LC_StartGameClient(ENTERED_ROOM* room)
{
    return Room().StartGameClient(room);
}

uint32_t LC_SendGameStartInfo(ENTERED_ROOM* room)
{
    return Room().SendGameStartInfo(room);
}

uint32_t LC_StopGameClient(ENTERED_ROOM* room)
{
    return Room().StopGameClient(room);
}
