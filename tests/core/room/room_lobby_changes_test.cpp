// Changes the lobby session makes through its own requests that the open
// rooms follow, against the Mirelle stand-in: player-list changes reach the
// running demo game client as GM_FRIENDS_ADDED / GM_FRIENDS_REMOVED, and the
// saved game settings decide whether the next sit-down locks the own table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/lobby/lobby_api.h"
#include "core/lobby/lobby_core.h"
#include "core/platform/lobby_events.h"
#include "core/room/room_api.h"
#include "core/room/room_session.h"
#include "outside/mirelle/include/mirelle_records.h"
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
std::vector<std::string> CallsSince(uint32_t first)
{
    std::vector<std::string> names;
    for (uint32_t i = first; i < MRLT_GetLogCount(); ++i) {
        MRLT_LOG_ENTRY e{};
        MRLT_GetLogEntry(i, &e);
        names.push_back(e.function);
    }
    return names;
}

bool Contains(const std::vector<std::string>& names, const char* name)
{
    for (const std::string& n : names)
        if (n == name)
            return true;
    return false;
}

void Script(const char* function, uint32_t result, const void* out = nullptr,
            uint32_t outLength = 0)
{
    MRLT_ANSWER a{result, 0, out, outLength, nullptr, 0, 0};
    MRLT_PushAnswer(function, &a);
}

GAME_CFG Settings(const char* password)
{
    GAME_CFG cfg;
    memset(&cfg, 0, sizeof cfg);
    strncpy(cfg.sitdownPassword, password, sizeof cfg.sitdownPassword - 1);
    return cfg;
}

// Logged in as the demo account, inside room kRoom with its session open.
class LobbyChangesInRoom : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::ResetQuietStandIn();
        window.OnMessage([this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            if (message != WM_LOBBY_EVENT)
                return false;
            *result = 1;
            if (LobbyEventKind(wParam) == LEK_ROOM_CALL)
                LC_RunRoomCall(room, reinterpret_cast<ROOM_CALL*>(lParam));
            else if (LobbyEventKind(wParam) == LEK_ROOM_TABLE && LobbyEventCode(wParam) == LRT_LOCK)
                locks.push_back(*reinterpret_cast<const ROOM_TABLE_LOCK*>(lParam));
            return true;
        });

        testsupport::LoginSetup login(window.Get(), "demo", "demo123", 1, 1, 16);
        ASSERT_EQ(LC_Login(&login.request), 0u);
        loggedIn = true;

        GAME_KIND_LIST kinds{};
        ASSERT_EQ(g_core.EnumGameKinds(window.Get(), &kinds), 0u);
        free(kinds.entries);
        ASSERT_EQ(g_core.RefreshOnlineCounts(window.Get(), window.Get()), 0u);
        GAME_SERVER_LIST serverList{};
        ASSERT_EQ(g_core.EnumGameServers(kKind, window.Get(), &serverList), 0u);
        for (uint32_t i = 0; i < serverList.count; ++i)
            free(serverList.entries[i].rooms.entries);
        free(serverList.entries);
        GAME_ROOM_LIST rooms{};
        ASSERT_EQ(g_core.EnumGameRooms(kServer, window.Get(), &rooms), 0u);
        free(rooms.entries);
        GAME_CFG cfg;
        ASSERT_EQ(LC_EnterRoom(kRoom, window.Get(), &room, &cfg), 0u);
        ASSERT_NE(room, nullptr);
        ASSERT_EQ(LC_OpenRoomSession(room, window.Get(), window.Get()), 0u);
    }

    void TearDown() override
    {
        if (room)
            LC_LeaveRoom(room, window.Get());
        DrainMessages();
        if (loggedIn)
            LC_Logout(window.Get());
        if (!report.empty())
            DeleteFileA(report.c_str());
    }

    // Sits down and starts the demo game client, which stays until stopped.
    void StartGameClient()
    {
        ASSERT_EQ(LC_SitDown(room, kTable, 0, nullptr), 0u);
        report = gametest::NewReportPath();
        const std::string args = gametest::ClientArgs(report, "-do wait:60000 -quit");
        SetEnvironmentVariableA("DEMOGAME_ARGS", args.c_str());
        const uint32_t started = LC_StartGameClient(room);
        SetEnvironmentVariableA("DEMOGAME_ARGS", nullptr);
        ASSERT_EQ(started, 0u);
        ASSERT_TRUE(testsupport::PumpUntil([&] { return room->busy == 0; }));
    }

    // Waits for the report line; on timeout the failure shows the report.
    ::testing::AssertionResult Received(const std::string& line)
    {
        return gametest::ReportShows(report, line);
    }

    size_t LinesStartingWith(const std::string& prefix)
    {
        size_t n = 0;
        for (const std::string& line : gametest::ReadReport(report))
            n += line.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return n;
    }

    CTestWindow window;
    ENTERED_ROOM* room = nullptr;
    bool loggedIn = false;
    std::string report;
    std::vector<ROOM_TABLE_LOCK> locks;
};

TEST_F(LobbyChangesInRoom, PlayerListRequestsReachTheRunningGameClient)
{
    StartGameClient();
    ASSERT_FALSE(HasFatalFailure());

    // Opcode 41: the ids with the list type the lobby gave.
    const uint64_t added[] = {90011, 90012};
    ASSERT_EQ(LC_AddToPlayerList(0, 1, added, 2, window.Get()), 0u);
    ASSERT_TRUE(Received("friends_added type=1 ids= 90011 90012"));

    // Opcode 42: the one id the platform answered, with the caller's list type.
    MRL_PLAYER_RECORD answer{};
    answer.playerId = 90021;
    Script("MRL_AddToPlayerList2", 0, &answer, sizeof answer);
    PLAYER_LIST_ENTRY entry{};
    ASSERT_EQ(LC_AddToPlayerList2(1, 0, 2, &entry, window.Get()), 0u);
    EXPECT_EQ(entry.playerId, 90021u);
    ASSERT_TRUE(Received("friends_added type=2 ids= 90021"));

    // Opcode 43: the removed ids.
    ASSERT_EQ(LC_DeleteFromPlayerList(added, 2, window.Get()), 0u);
    ASSERT_TRUE(Received("friends_removed type=0 ids= 90011 90012"));

    // A refused removal tells nobody: the client's next removal notice is the
    // one of the request that succeeded after it (one channel, in order).
    const uint64_t later[] = {90021};
    Script("MRL_DeleteFromPlayerList", 3);
    EXPECT_NE(LC_DeleteFromPlayerList(later, 1, window.Get()), 0u);
    ASSERT_EQ(LC_DeleteFromPlayerList(later, 1, window.Get()), 0u);
    ASSERT_TRUE(Received("friends_removed type=0 ids= 90021"));
    EXPECT_EQ(LinesStartingWith("friends_removed"), 2u);
    EXPECT_EQ(LinesStartingWith("friends_added"), 2u);

    // The lobby session's own map followed the same requests.
    EXPECT_EQ(g_core.PlayerListCopy().count(90011), 0u);
    EXPECT_EQ(g_core.PlayerListCopy().count(90021), 0u);

    LC_StopGameClient(room);
    EXPECT_EQ(MRLT_GetViolations(), 0u);
}

TEST_F(LobbyChangesInRoom, SavedSitdownPasswordDecidesWhetherTheNextSitdownLocks)
{
    // With a password saved, the next sit-down tests it and locks the table.
    GAME_CFG withPassword = Settings("pw1234");
    ASSERT_EQ(LC_SetGameCfg(0, room, &withPassword, window.Get()), 0u);
    uint32_t first = MRLT_GetLogCount();
    ASSERT_EQ(LC_SitDown(room, kTable, 0, nullptr), 0u);
    std::vector<std::string> calls = CallsSince(first);
    EXPECT_TRUE(Contains(calls, "MRL_SitdownToTable"));
    EXPECT_TRUE(Contains(calls, "MRL_TestSitdownPassword"));
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0].roomId, kRoom);
    EXPECT_EQ(locks[0].table, kTable);
    EXPECT_EQ(locks[0].locked, 1u);
    ASSERT_EQ(LC_LeaveTable(room), 0u);

    // An empty password saved: the next sit-down neither tests nor locks; a
    // save the platform refused changes nothing.
    GAME_CFG none = Settings("");
    ASSERT_EQ(LC_SetGameCfg(0, room, &none, window.Get()), 0u);
    Script("MRL_SetGameCfg", 3);
    EXPECT_NE(LC_SetGameCfg(0, room, &withPassword, window.Get()), 0u);
    const size_t locksBefore = locks.size();
    first = MRLT_GetLogCount();
    ASSERT_EQ(LC_SitDown(room, kTable, 0, nullptr), 0u);
    calls = CallsSince(first);
    EXPECT_TRUE(Contains(calls, "MRL_SitdownToTable"));
    EXPECT_FALSE(Contains(calls, "MRL_TestSitdownPassword"));
    for (size_t i = locksBefore; i < locks.size(); ++i)
        EXPECT_EQ(locks[i].locked, 0u);
    ASSERT_EQ(LC_LeaveTable(room), 0u);

    // Saved again, it locks again without entering the room anew.
    ASSERT_EQ(LC_SetGameCfg(0, room, &withPassword, window.Get()), 0u);
    first = MRLT_GetLogCount();
    ASSERT_EQ(LC_SitDown(room, kTable, 0, nullptr), 0u);
    EXPECT_TRUE(Contains(CallsSince(first), "MRL_TestSitdownPassword"));
    ASSERT_FALSE(locks.empty());
    EXPECT_EQ(locks.back().locked, 1u);
    EXPECT_EQ(MRLT_GetViolations(), 0u);
}

}  // namespace
