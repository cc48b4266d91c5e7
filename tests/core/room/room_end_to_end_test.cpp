// One whole road through the room session against the Mirelle stand-in and
// the demo game client: log in, enter a room, open the session, sit down,
// start the game client, room events forwarded to it, its requests relayed,
// the client exits, LEK_GAME_CLIENT reported, leave the room. Allocation
// counters of the room session show that no record or posted call is left.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/lobby/lobby_api.h"
#include "core/lobby/lobby_core.h"
#include "core/room/room_api.h"
#include "core/room/room_session.h"
#include "outside/mirelle/include/mirelle_test.h"
#include "tests/support/demo_login.h"
#include "tests/support/game_test_support.h"
#include "tests/support/test_window.h"
#include "tests/support/wait.h"

namespace {

constexpr uint32_t kRoom = 10111;
constexpr uint32_t kServer = 1011;
constexpr uint32_t kKind = 101;
constexpr uint32_t kTable = 5;

using testsupport::PumpUntil;
using testsupport::PumpUntilEq;

uint32_t CountCalls(const char* function, MRLT_LOG_ENTRY* last = nullptr)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < MRLT_GetLogCount(); ++i) {
        MRLT_LOG_ENTRY e{};
        MRLT_GetLogEntry(i, &e);
        if (strcmp(e.function, function) == 0) {
            ++n;
            if (last)
                *last = e;
        }
    }
    return n;
}

TEST(RoomEndToEnd, LoginRoomGameClientAndBackWithNothingLeft)
{
    testsupport::ResetQuietStandIn();
    const int32_t freedBefore = CRoomEventHandler::FreedRecords();
    const int32_t blocksBefore = CRoomEventHandler::LiveHandOffBlocks();

    CTestWindow window;
    ENTERED_ROOM* room = nullptr;
    std::vector<uint16_t> gameClientCodes;
    std::vector<uint16_t> playerCodes;
    window.OnMessage([&](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
        if (message != WM_LOBBY_EVENT)
            return false;
        *result = 1;
        switch (LobbyEventKind(wParam)) {
        case LEK_ROOM_CALL: LC_RunRoomCall(room, reinterpret_cast<ROOM_CALL*>(lParam)); break;
        case LEK_GAME_CLIENT: gameClientCodes.push_back(LobbyEventCode(wParam)); break;
        case LEK_ROOM_PLAYER: playerCodes.push_back(LobbyEventCode(wParam)); break;
        default: break;
        }
        return true;
    });

    // Log in.
    testsupport::LoginSetup login(window.Get(), "demo", "demo123", 1, 1, 16);
    ASSERT_EQ(LC_Login(&login.request), 0u);

    // The game list down to the room, then the entry.
    GAME_KIND_LIST kinds{};
    ASSERT_EQ(g_core.EnumGameKinds(window.Get(), &kinds), 0u);
    free(kinds.entries);
    // The online counts bring the servers and rooms into the maps.
    ASSERT_EQ(g_core.RefreshOnlineCounts(window.Get(), window.Get()), 0u);
    GAME_SERVER_LIST serverList{};
    ASSERT_EQ(g_core.EnumGameServers(kKind, window.Get(), &serverList), 0u);
    free(serverList.entries);
    GAME_ROOM_LIST rooms{};
    ASSERT_EQ(g_core.EnumGameRooms(kServer, window.Get(), &rooms), 0u);
    free(rooms.entries);
    GAME_CFG cfg;
    ASSERT_EQ(LC_EnterRoom(kRoom, window.Get(), &room, &cfg), 0u);
    ASSERT_NE(room, nullptr);

    // Open the session: the snapshot arrives and the room is active.
    ASSERT_EQ(LC_OpenRoomSession(room, window.Get(), window.Get()), 0u);
    EXPECT_EQ(room->active, 1u);
    ASSERT_FALSE(playerCodes.empty());
    EXPECT_EQ(playerCodes.front(), LRP_SNAPSHOT);
    ASSERT_NE(room->ownPlayer, nullptr);

    // Sit down and start the game client, which gets ready, adds a friend,
    // asks the room's names and quits.
    ASSERT_EQ(LC_SitDown(room, kTable, 0, nullptr), 0u);
    const std::string report = gametest::NewReportPath();
    const std::string args =
        "-report \"" + report + "\" -do wait:800,ready,addfriend:90003,names,wait:300 -quit";
    SetEnvironmentVariableA("DEMOGAME_ARGS", args.c_str());
    ASSERT_EQ(LC_StartGameClient(room), 0u);
    SetEnvironmentVariableA("DEMOGAME_ARGS", nullptr);
    EXPECT_EQ(LC_IsRoomLinked(room), 1u);
    // Busy until the posted end of the start has run.
    EXPECT_TRUE(PumpUntil([&] { return room->busy == 0; }));

    // A player sits down at the own table: the store, the window and the
    // game client hear of it.
    MRL_ROOM_PLAYER bot{};
    bot.id = 90003;
    strcpy(bot.name, "阿强");
    bot.table = ~0u;
    bot.seat = ~0u;
    MRL_EV_ENTER_DATA enterData{kRoom, nullptr};
    MRLT_PushRoomEvent(room->link->roomHandle, RE_PLAYER_ENTER, &enterData, sizeof(enterData), &bot,
                       MRL_ROOM_PLAYER_ENTER_BYTES, offsetof(MRL_EV_ENTER_DATA, player));
    MRL_EV_SEAT_DATA sit{kRoom, kTable, 1, 90003};
    MRLT_PushRoomEvent(room->link->roomHandle, RE_PLAYER_SIT, &sit, sizeof(sit), nullptr, 0, 0);

    // The client quits: its link is closed and the own seat left.
    ASSERT_TRUE(PumpUntil(
        [&] {
            for (uint16_t c : gameClientCodes)
                if (c == LGC_GONE)
                    return true;
            return false;
        },
        30000));
    EXPECT_EQ(LC_IsRoomLinked(room), 0u);
    EXPECT_EQ(gameClientCodes, (std::vector<uint16_t>{LGC_READY, LGC_ADD_FRIENDS, LGC_GONE}));
    EXPECT_TRUE(gametest::ReportShows(report, "handshake=done"));
    EXPECT_FALSE(gametest::WaitReportLine(report, "recv id=0x0101").empty());  // the sit-down
    EXPECT_TRUE(gametest::ReportShows(report, "ready_reply=0"));
    EXPECT_FALSE(gametest::WaitReportLine(report, "room_names room=").empty());

    MRLT_LOG_ENTRY call{};
    EXPECT_EQ(CountCalls("MRL_PreparedBySitdown"), 1u);
    ASSERT_EQ(CountCalls("MRL_AddToPlayerList", &call), 1u);
    EXPECT_EQ(call.args[2], 1u);  // one entry
    EXPECT_EQ(call.timeLimit, 15000);
    // The friend the game added is in the lobby session's player list too.
    EXPECT_EQ(g_core.PlayerListCopy().count(90003), 1u);
    EXPECT_EQ(CountCalls("MRL_LeaveTable"), 1u);
    EXPECT_EQ(g_room.Store().GetState(room, g_room.UserId()), 0u);

    // Leave the room: the record is released and freed, nothing is left.
    ASSERT_EQ(LC_LeaveRoom(room, window.Get()), 0u);
    room = nullptr;
    EXPECT_TRUE(PumpUntilEq([] { return CRoomEventHandler::FreedRecords(); }, freedBefore + 1))
        << "freed records";
    EXPECT_TRUE(PumpUntilEq([] { return g_room.RetiredCount(); }, size_t{0})) << "retired records";
    EXPECT_TRUE(PumpUntilEq([] { return CRoomEventHandler::LiveHandOffBlocks(); }, blocksBefore))
        << "hand-off blocks";
    EXPECT_EQ(MRLT_GetViolations(), 0u);
    LC_Logout(window.Get());
    DeleteFileA(report.c_str());
}

}  // namespace
