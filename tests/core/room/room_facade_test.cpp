// The room session's entries against the Mirelle stand-in, with a hidden
// test window as the room window and the wait window: opening with its
// snapshot wait and hook, the start of a game client clearing busy on every
// path, and a release while a start still runs.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/platform/lobby_events.h"
#include "core/base/result_codes.h"
#include "core/room/room_session.h"
#include "outside/mirelle/include/mirelle_records.h"
#include "outside/mirelle/include/mirelle_test.h"
#include "tests/support/game_test_support.h"
#include "tests/support/test_window.h"
#include "tests/support/wait.h"

namespace {

using testsupport::PumpUntil;
using testsupport::PumpUntilEq;

constexpr uint32_t kRoomId = 10111;
constexpr UINT WM_TEST_CLOSE_ROOM = WM_APP + 1;

class RoomFacade : public ::testing::Test {
protected:
    void SetUp() override
    {
        MRLT_Reset();
        freedBefore = CRoomEventHandler::FreedRecords();
        blocksBefore = CRoomEventHandler::LiveHandOffBlocks();
        room = new ENTERED_ROOM();
        room->queuedActions = new ROOM_ACTION_LIST();
        room->roomId = kRoomId;
        session.SetUserId(10001);
        window.OnMessage([this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            if (message == WM_TEST_CLOSE_ROOM) {
                closeResult = session.CloseRoom(room);
                closed = true;
                return true;
            }
            if (message != WM_LOBBY_EVENT)
                return false;
            const uint16_t kind = LobbyEventKind(wParam);
            *result = 1;
            if (kind == LEK_STILL_WANTED) {
                // Only the opening's own wait (asked on this thread) is
                // given up; the monitor call's wait (asked from its worker)
                // goes on.
                const bool fromWorker = InSendMessage() != FALSE;
                *result = stillWanted || fromWorker ? 1 : 0;
                asked += fromWorker ? 0 : 1;
            } else if (kind == LEK_ROOM_CALL) {
                session.RunRoomCall(room, reinterpret_cast<ROOM_CALL*>(lParam));
            } else {
                codes.emplace_back(kind, LobbyEventCode(wParam));
            }
            return true;
        });
        MRLT_ANSWER answer{0, 1, nullptr, 0, nullptr, 0, 0};
        MRLT_PushAnswer("MRL_EnterRoomEx", &answer);
        HOST_PORT host{0x0100007F, 7101};
        MRL_ROOM_ENTRY_ANSWER entry;
        ASSERT_EQ(
            session.EnterRoomEx(&host, 1, kRoomId, -1, 0, &session, room, &room->link, &entry), 0u);
    }

    void TearDown() override
    {
        if (!closed) {
            session.CloseRoom(room);
        }
        // The stand-in's event thread may still hold the record for an event
        // in flight; it is freed once that event's hook call has returned.
        EXPECT_TRUE(PumpUntilEq([] { return CRoomEventHandler::FreedRecords(); }, freedBefore + 1))
            << "freed records";
        EXPECT_TRUE(PumpUntilEq([this] { return session.RetiredCount(); }, size_t{0}))
            << "retired records";
        EXPECT_TRUE(
            PumpUntilEq([] { return CRoomEventHandler::LiveHandOffBlocks(); }, blocksBefore))
            << "hand-off blocks";
        EXPECT_EQ(MRLT_GetViolations(), 0u);
    }

    CTestWindow window;
    CRoomSession session;
    ENTERED_ROOM* room = nullptr;
    std::vector<std::pair<uint16_t, uint16_t>> codes;
    bool stillWanted = true;
    int asked = 0;
    bool closed = false;
    uint32_t closeResult = 0;
    int32_t freedBefore = 0;
    int32_t blocksBefore = 0;
};

TEST_F(RoomFacade, OpenWaitsForTheSnapshotAndListsTheRoom)
{
    ASSERT_EQ(session.Open(room, window.Get(), window.Get()), 0u);
    EXPECT_EQ(room->active, 1u);
    EXPECT_EQ(room->snapshotEvent, nullptr);
    EXPECT_EQ(session.OpenRooms().count(room), 1u);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), std::make_pair(uint16_t{LEK_ROOM_PLAYER}, uint16_t{LRP_SNAPSHOT}));
    ASSERT_NE(room->ownPlayer, nullptr);
}

// Regression: a snapshot that came after an abandoned or timed-out opening
// touched the maps the opening had freed.
TEST_F(RoomFacade, AbandonedOpeningLeavesNothingForALateSnapshot)
{
    // The monitor is switched on but the snapshot is held back.
    MRLT_HoldRoomEvents(1);
    stillWanted = false;
    EXPECT_EQ(session.Open(room, window.Get(), window.Get()), static_cast<uint32_t>(LR_CANCELLED));
    EXPECT_GT(asked, 0);
    EXPECT_EQ(room->players, nullptr);
    EXPECT_EQ(room->tables, nullptr);
    EXPECT_EQ(room->snapshotEvent, nullptr);
    EXPECT_EQ(session.OpenRooms().count(room), 0u);
    MRLT_HoldRoomEvents(0);
    ASSERT_TRUE(PumpUntil([] { return MRLT_GetDeliveredEvents() >= 1; }));
    DrainMessages();
    EXPECT_EQ(room->active, 0u);
    EXPECT_TRUE(codes.empty());
}

// Regression: busy stayed set when the start of the game client failed or
// its end could not be posted.
TEST_F(RoomFacade, BusyIsClearedOnEveryPathOfAGameStart)
{
    ASSERT_EQ(session.Open(room, window.Get(), window.Get()), 0u);
    strcpy(room->programPath, "no-such-folder\\no-such-game.exe");
    EXPECT_EQ(session.StartGameClient(room), static_cast<uint32_t>(LR_GAME_START_FAILED));
    EXPECT_EQ(room->busy, 1);  // until the posted end has run
    ASSERT_TRUE(PumpUntil([&] { return room->busy == 0; }));

    // The end cannot be posted (the room window is gone): cleared at once,
    // and what was queued meanwhile runs.
    room->busy = 1;
    MRL_EV_PLAYER_DATA ownLeft{kRoomId, 0};
    session.HandleRoomEvent(RE_PLAYER_LEAVE, &ownLeft, room, false);
    ASSERT_EQ(room->queuedActions->size(), 1u);
    room->busy = 0;
    CTestWindow gone;
    room->roomWindow = gone.Get();
    gone.Destroy();
    EXPECT_EQ(session.StartGameClient(room), static_cast<uint32_t>(LR_GAME_START_FAILED));
    EXPECT_EQ(room->busy, 1);  // set again by the queued own "left"
    EXPECT_EQ(room->closing, 1);
    EXPECT_TRUE(room->queuedActions->empty());
    EXPECT_EQ(room->ownPlayer, nullptr);
}

// A release while the game client's start still runs ends that start first;
// the record lives until the start's entry has returned.
TEST_F(RoomFacade, ReleaseDuringAGameStartEndsTheStart)
{
    struct Case {
        const char* client;  // the demo client's switches
        DWORD closeAfterMs;
    };
    // Connected but never answering the handshake; not yet connected.
    const Case cases[] = {{"-road none -linger 3000", 1500}, {"-delay 3000 -linger 100", 500}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.client);
        if (closed) {
            // A fresh room for the second case.
            room = new ENTERED_ROOM();
            room->queuedActions = new ROOM_ACTION_LIST();
            room->roomId = kRoomId;
            MRLT_ANSWER answer{0, 1, nullptr, 0, nullptr, 0, 0};
            MRLT_PushAnswer("MRL_EnterRoomEx", &answer);
            HOST_PORT host{0x0100007F, 7101};
            MRL_ROOM_ENTRY_ANSWER entry;
            ASSERT_EQ(
                session.EnterRoomEx(&host, 1, kRoomId, -1, 0, &session, room, &room->link, &entry),
                0u);
            closed = false;
            ++freedBefore;  // two records are freed in this test
        }
        ASSERT_EQ(session.Open(room, window.Get(), window.Get()), 0u);
        const std::string program = gametest::GameClientPath();
        strcpy(room->programPath, program.c_str());
        SetEnvironmentVariableA("DEMOGAME_ARGS", k.client);
        HWND target = window.Get();
        std::thread closer([target, &k] {
            Sleep(k.closeAfterMs);
            PostMessageA(target, WM_TEST_CLOSE_ROOM, 0, 0);
        });
        const DWORD start = GetTickCount();
        const uint32_t result = session.StartGameClient(room);
        const DWORD took = GetTickCount() - start;
        closer.join();
        SetEnvironmentVariableA("DEMOGAME_ARGS", nullptr);
        EXPECT_EQ(result, static_cast<uint32_t>(LR_GAME_START_FAILED));
        EXPECT_TRUE(closed);
        // Ended by the release, not by the handshake's 45 s limit.
        EXPECT_GE(took, k.closeAfterMs - 100);
        EXPECT_LT(took, k.closeAfterMs + testsupport::kCeilingMs);
        EXPECT_TRUE(PumpUntilEq([this] { return session.RetiredCount(); }, size_t{0}))
            << "retired records";
        EXPECT_TRUE(
            PumpUntilEq([] { return CRoomEventHandler::LiveHandOffBlocks(); }, blocksBefore))
            << "hand-off blocks";
    }
}

}  // namespace

namespace {

TEST_F(RoomFacade, RoomChatGoesToEverybodyAndRefusesWhatDoesNotFit)
{
    ASSERT_EQ(session.Open(room, window.Get(), window.Get()), 0u);
    EXPECT_EQ(session.SendChat(room, ~uint64_t{0}, "大家好", 6), 0u);
    MRLT_LOG_ENTRY e{};
    uint32_t calls = 0;
    for (uint32_t i = 0; i < MRLT_GetLogCount(); ++i) {
        MRLT_LOG_ENTRY x{};
        MRLT_GetLogEntry(i, &x);
        if (strcmp(x.function, "MRL_SendPlayerMessage") == 0) {
            e = x;
            ++calls;
        }
    }
    ASSERT_EQ(calls, 1u);
    EXPECT_EQ(e.args[1], 0u);        // kind 0: the room
    EXPECT_EQ(e.args[3], 18u + 6u);  // ids, length, text
    EXPECT_EQ(e.args[4], 0xFFFFFFFFu);
    // 18 bytes of ids and length plus the text must fit one message.
    std::vector<char> big(65518, 'x');
    EXPECT_EQ(session.SendChat(room, 1, big.data(), static_cast<uint16_t>(big.size())),
              static_cast<uint32_t>(LR_BUFFER_TOO_SMALL));
    uint32_t after = 0;
    for (uint32_t i = 0; i < MRLT_GetLogCount(); ++i) {
        MRLT_LOG_ENTRY x{};
        MRLT_GetLogEntry(i, &x);
        after += strcmp(x.function, "MRL_SendPlayerMessage") == 0;
    }
    EXPECT_EQ(after, 1u);
}

// The longest text that fits: 18 bytes of ids and length plus 65,517 bytes
// make the largest message of 65,535 bytes, and it reaches the platform.
TEST_F(RoomFacade, RoomChatOfTheLongestTextThatFitsIsSent)
{
    ASSERT_EQ(session.Open(room, window.Get(), window.Get()), 0u);
    std::vector<char> longest(65517, 'x');
    EXPECT_EQ(
        session.SendChat(room, ~uint64_t{0}, longest.data(), static_cast<uint16_t>(longest.size())),
        0u);
    std::vector<MRLT_LOG_ENTRY> sends;
    for (uint32_t i = 0; i < MRLT_GetLogCount(); ++i) {
        MRLT_LOG_ENTRY x{};
        MRLT_GetLogEntry(i, &x);
        if (strcmp(x.function, "MRL_SendPlayerMessage") == 0)
            sends.push_back(x);
    }
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].args[1], 0u);  // kind 0: the room
    EXPECT_EQ(sends[0].args[3], 65535u);
    EXPECT_EQ(sends[0].result, 0u);
}

}  // namespace
