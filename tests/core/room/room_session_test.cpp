// Room session requests against the Mirelle stand-in: each request type's
// library calls in order with their time limits and threads (from the call
// log), the password steps, seat tickets and table locks, invitations by the
// own seat state, and starting the demo game client.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/platform/lobby_events.h"
#include "core/base/result_codes.h"
#include "core/room/room_entry.h"
#include "core/room/room_session_base.h"
#include "outside/mirelle/include/mirelle_test.h"
#include "tests/support/game_test_support.h"
#include "tests/support/test_window.h"

namespace {

constexpr uint64_t kOwn = 10001;
constexpr uint32_t kRoomId = 10111;

struct Call {
    std::string name;
    int32_t timeLimit;
    bool onCaller;  // made on the thread that issued the request
    // The logged argument words in call order. The tests index them by position, so args[1] is the
    // library call's second argument.
    std::vector<uint32_t> args;
};

// Callers read MRLT_GetLogCount() before acting and pass it here afterwards, which leaves just the
// calls the action made. A start equal to the current count gives an empty list, which is how a
// request without library calls shows up.
std::vector<Call> CallsSince(uint32_t first)
{
    std::vector<Call> calls;
    const uint32_t n = MRLT_GetLogCount();
    for (uint32_t i = first; i < n; ++i) {
        MRLT_LOG_ENTRY e;
        if (!MRLT_GetLogEntry(i, &e))
            continue;
        // onCaller compares the logged thread with the thread running this helper. It therefore
        // has to be called from the thread that issued the request, or worker calls and direct
        // calls would be confused.
        calls.push_back({e.function, e.timeLimit, e.threadId == GetCurrentThreadId(),
                         std::vector<uint32_t>(e.args, e.args + e.argCount)});
    }
    return calls;
}

// Queues one answer for a call of the named library function, so it has to run before the request
// under test. A nonzero latency stretches the call, which gives a waiting request time to ask the
// window whether to go on.
void Script(const char* function, uint32_t result, const void* out = nullptr,
            uint32_t outLength = 0, int32_t latency = 0)
{
    MRLT_ANSWER a{result, latency, out, outLength, nullptr, 0, 0};
    MRLT_PushAnswer(function, &a);
}

// The first report line that starts with `prefix`, while this thread keeps
// handling its messages (the client's requests reach it posted).
std::string WaitReportLinePumping(const std::string& path, const std::string& prefix)
{
    // Stays empty when the 30000 limit passes without a match, so a caller comparing the result
    // with a whole line fails instead of hanging.
    std::string found;
    testsupport::PumpUntil(
        [&] {
            // The report is read afresh on each check because the client process is still adding
            // to it. Matching by prefix lets a test wait for "recv id=0x010e" and then compare the
            // full line with its length.
            for (const std::string& line : gametest::ReadReport(path))
                if (line.compare(0, prefix.size(), prefix) == 0) {
                    found = line;
                    return true;
                }
            return false;
        },
        30000);
    return found;
}

// Builds a snapshot record for room kRoomId. Without a table and seat the player is in the room
// but at no table, as in View(23), and such a player must not show up in any table's lists.
PLAYER_INFO View(uint64_t id, uint32_t state = 0, uint32_t table = kNoPlace,
                 uint32_t seat = kNoPlace)
{
    PLAYER_INFO v{};
    v.userId = id;
    snprintf(v.name, sizeof(v.name), "p%llu", static_cast<unsigned long long>(id));
    v.state = state;
    v.roomId = kRoomId;
    v.table = table;
    v.seat = seat;
    return v;
}

// The room session with one entered room whose window answers the core's
// notifications and runs the posted game-client calls.
class RoomSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        MRLT_Reset();
        MRLT_SetLatency(nullptr, 1);
        // The store has to know the own id before players are placed, since the tests go on to ask
        // it for the own state and the own table.
        session.Store().SetOwnUserId(kOwn);
        room = new ENTERED_ROOM();
        room->queuedActions = new ROOM_ACTION_LIST();
        room->roomInfo = static_cast<MRL_GAME_ROOM*>(calloc(1, sizeof(MRL_GAME_ROOM)));
        strcpy(room->roomInfo->name, "新手房");
        strcpy(room->roomInfo->rules, "底分100欢乐豆");
        room->roomId = kRoomId;
        room->roomWindow = window.Get();
        ASSERT_EQ(session.Store().Init(room), 1);
        Script("MRL_EnterRoomEx", 0);
        HOST_PORT host{0x0100007F, 7101};
        MRL_ROOM_ENTRY_ANSWER answer;
        ASSERT_EQ(
            session.EnterRoomEx(&host, 1, kRoomId, -1, 0, &session, room, &room->link, &answer),
            0u);
        // Installed after the entry, so the counters and the lock list start empty for the test
        // body. Every lobby event is reported as handled, even a kind without a branch here, while
        // other messages are passed on.
        window.OnMessage([this](UINT message, WPARAM w, LPARAM l, LRESULT* result) {
            if (message != WM_LOBBY_EVENT)
                return false;
            const uint16_t kind = LobbyEventKind(w);
            if (kind == LEK_STILL_WANTED) {
                // Counting the questions lets a test tell a request that asks and is told to
                // continue from one that does not ask at all.
                ++stillWantedAsks;
                *result = stillWanted;
            } else if (kind == LEK_ROOM_TABLE && LobbyEventCode(w) == LRT_LOCK) {
                // The message carries a pointer to the sender's record, so the record is copied
                // for checks made after the send has returned.
                locks.push_back(*reinterpret_cast<const ROOM_TABLE_LOCK*>(l));
            } else if (kind == LEK_ROOM_CALL) {
                *result = session.RunGameCall(reinterpret_cast<const ROOM_CALL*>(l));
            }
            return true;
        });
    }
    // Takes things down from the outside in: the game link, the room link, the events, the posted
    // messages, and last the store and the room they refer to. The null checks matter because some
    // tests end the link or close the events themselves and clear the fields.
    void TearDown() override
    {
        if (room->gameClient)
            session.CloseGameLinkDirect(room);
        if (room->link)
            session.RequestExitRoom(room->link, nullptr, 0);
        if (room->clientReadyEvent)
            CloseHandle(room->clientReadyEvent);
        if (room->gameMessageEvent)
            CloseHandle(room->gameMessageEvent);
        DrainMessages();  // posted game-client calls name the room
        CRoomStore::Free(room);
        FreeEnteredRoom(room);
    }

    // Places the players in the order given, and that order is part of the test data: lookers-on
    // at one seat are later expected in the order they were placed. The own player's record also
    // becomes room->ownPlayer, which the seat requests work from.
    void Snapshot(const std::vector<PLAYER_INFO>& views)
    {
        for (const PLAYER_INFO& v : views) {
            ROOM_PLAYER* p = session.Store().AddPlacedPlayer(room, v, nullptr);
            if (v.userId == kOwn)
                room->ownPlayer = p;
        }
    }
    std::vector<std::string> Names(const std::vector<Call>& calls)
    {
        std::vector<std::string> names;
        for (const Call& c : calls)
            names.push_back(c.name);
        return names;
    }

    CRoomSessionBase session;
    CTestWindow window;
    ENTERED_ROOM* room = nullptr;
    // The window's answer to LEK_STILL_WANTED: 1 lets a waiting request continue, 0 asks it to
    // give up.
    LRESULT stillWanted = 1;
    int stillWantedAsks = 0;
    std::vector<ROOM_TABLE_LOCK> locks;
};

using NameList = std::vector<std::string>;

TEST_F(RoomSession, EveryRequestTypeMakesItsCallsInOrderWithItsLimitOnItsThread)
{
    // Player 20 sits at 4/0 so that the look-on case has a sitter to watch. His id must reappear
    // in the look-on call's arguments further down.
    Snapshot({View(kOwn), View(20, PS_SEATED, 4, 0)});
    const HWND w = window.Get();
    struct Case {
        const char* what;
        std::function<uint32_t()> run;
        NameList calls;
        int32_t timeLimit;  // of every call
        bool onCaller;
    };
    // The cases share one room and run in this order, so each builds on the place the last one
    // left: sit down at 1/2, ready there, switch to 3/1, leave 3/1, look on at 4/0, end the
    // look-on. The room exit has to stay last because it uses up the link the others need.
    const std::vector<Case> cases = {
        {"0 event monitor",
         [&] { return session.RequestEventMonitor(room->link, w); },
         {"MRL_SetEventMonitor"},
         -1,
         false},
        {"1 re-entry",
         [&] { return session.RequestReentryGame(room->link, w, 7, 8); },
         {"MRL_ReentryGame"},
         -1,
         false},
        {"12 player password",
         [&] { return session.RequestSetPlayerPassword(room->link, "a", "b", 3, w); },
         {"MRL_SetPlayerPassword"},
         15000,
         false},
        {"15 address restriction",
         [&] { return session.RequestSetIPRestriction(room->link, 1, w); },
         {"MRL_SetIPRestriction"},
         15000,
         false},
        {"3 sit down with a password",
         [&] { return session.RequestSitDown(room, 1, 2, "pw"); },
         {"MRL_SetPlayerPassword", "MRL_SitdownToTable"},
         15000,
         true},
        {"5 ready",
         [&] { return session.RequestPrepare(room, 1, 2); },
         {"MRL_PreparedBySitdown"},
         15000,
         true},
        {"14 switch table",
         [&] { return session.RequestSwitchTable(room, 3, 1, nullptr); },
         {"MRL_SwitchTable"},
         15000,
         true},
        {"9 leave table",
         [&] { return session.RequestLeaveTable(room, 3, 1); },
         {"MRL_LeaveTable"},
         15000,
         true},
        {"7 look on with a password",
         [&] { return session.RequestEnterLookon(room, 4, 0, 20, "pw"); },
         {"MRL_SetPlayerPassword", "MRL_EnterLookon"},
         15000,
         true},
        {"8 look-on end",
         [&] { return session.RequestExitLookon(room, 4, 0); },
         {"MRL_ExitLookon"},
         15000,
         true},
        {"13 sit-down password test",
         [&] {
             uint32_t answer = 0;
             return session.RequestTestSitdownPassword(room, 4, &answer);
         },
         {"MRL_TestSitdownPassword"},
         15000,
         true},
        {"4 stand up",
         [&] {
             // Stand-up and cancel-ready are issued as hand-built requests instead of through a
             // Request method. The two words are the table and seat, the same 1/2 as in the
             // sit-down case.
             uintptr_t args[] = {1, 2};
             ROOM_REQUEST r{ROP_STAND_UP, args, room->link};
             return session.Issue(&r);
         },
         {"MRL_StandupFromTable"},
         15000,
         true},
        {"6 cancel ready",
         [&] {
             uintptr_t args[] = {1, 2};
             ROOM_REQUEST r{ROP_CANCEL_PREPARE, args, room->link};
             return session.Issue(&r);
         },
         {"MRL_CancelPrepared"},
         15000,
         true},
        {"10 close the game link without one",
         [&] { return session.RequestCloseGameLink(room, CLOSE_LINK_NOTICE_0); },
         {},
         0,
         true},
        {"16 unknown type",
         [&] {
             // An unknown type is expected to return 0, not an error, and to reach no library
             // function. With an empty call list the time limit and thread in the case are not
             // compared.
             ROOM_REQUEST r{16, nullptr, room->link};
             return session.Issue(&r);
         },
         {},
         0,
         true},
        {"2 exit room",
         [&] {
             const uint32_t r = session.RequestExitRoom(room->link, w, kExitRoomTimeLimit);
             // With the link cleared, TearDown skips its own exit request, which would otherwise
             // use the freed link.
             room->link = nullptr;  // freed by the request
             return r;
         },
         {"MRL_ExitRoom"},
         1000,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t first = MRLT_GetLogCount();
        EXPECT_EQ(c.run(), 0u);
        const std::vector<Call> calls = CallsSince(first);
        EXPECT_EQ(Names(calls), c.calls);
        // A request with a password step makes two calls, and both must carry the same limit and
        // run on the same thread; for the sit-down that is 15000 on the caller's thread for each.
        for (const Call& call : calls) {
            EXPECT_EQ(call.timeLimit, c.timeLimit) << call.name;
            EXPECT_EQ(call.onCaller, c.onCaller) << call.name;
        }
    }
    // The arguments that travel: the monitor's flag, the password type 2 of a
    // seat request, the switch's new place, the looked-on sitter's id.
    const std::vector<Call> all = CallsSince(0);
    // Finds the nth call of a name, counting from 0. The decrement sits behind the name test, so
    // other calls do not use up the count: for nth 1 the first match compares 1 with 0 and is
    // passed over, and the second is returned. The pointer leads into `all`, which must stay
    // unchanged while it is used.
    auto find = [&](const char* name, size_t nth = 0) -> const Call* {
        for (const Call& c : all)
            if (c.name == name && nth-- == 0)
                return &c;
        return nullptr;
    };
    ASSERT_NE(find("MRL_SetEventMonitor"), nullptr);
    EXPECT_EQ(find("MRL_SetEventMonitor")->args[1], 1u);
    ASSERT_NE(find("MRL_SetPlayerPassword", 1), nullptr);
    // Match 0 is the direct password request, which passes its caller's type 3 through. Match 1
    // belongs to the sit-down, where the session itself supplies type 2.
    EXPECT_EQ(find("MRL_SetPlayerPassword", 0)->args[1], 3u);
    EXPECT_EQ(find("MRL_SetPlayerPassword", 1)->args[1], 2u);
    ASSERT_NE(find("MRL_SwitchTable"), nullptr);
    EXPECT_EQ(find("MRL_SwitchTable")->args[1], 3u);
    EXPECT_EQ(find("MRL_SwitchTable")->args[2], 1u);
    ASSERT_NE(find("MRL_EnterLookon"), nullptr);
    EXPECT_EQ(find("MRL_EnterLookon")->args[3], 20u);
    EXPECT_EQ(find("MRL_EnterLookon")->args[4], 0u);
}

TEST_F(RoomSession, SeatCallsKeepWaitingWhileWorkerCallsAskTheWindow)
{
    // The same window answer meets both kinds of request, so the different outcomes come from how
    // each one waits.
    stillWanted = 0;  // the window wants to abandon everything
    Script("MRL_SitdownToTable", 0, nullptr, 0, 120);
    Snapshot({View(kOwn)});
    EXPECT_EQ(session.RequestSitDown(room, 1, 0, nullptr), 0u);
    // Checked before the second request, because the counter is shared and the worker call is
    // expected to raise it.
    EXPECT_EQ(stillWantedAsks, 0);
    Script("MRL_SetIPRestriction", 0, nullptr, 0, 120);
    // The library call is scripted to succeed, so LR_CANCELLED can come only from the window's
    // answer of 0 during the wait.
    EXPECT_EQ(session.RequestSetIPRestriction(room->link, 1, window.Get()), LR_CANCELLED);
    EXPECT_GT(stillWantedAsks, 0);
}

TEST_F(RoomSession, PasswordStepsTicketsAndTheOwnSeat)
{
    // Four distinct words, so that the memcmp below shows the ticket was taken over whole and in
    // order.
    const SEAT_TICKET ticket{{11, 12, 13, 14}};
    struct Case {
        const char* what;
        uint32_t passwordResult;
        const char* seatCall;  // scripted with the ticket; null: not made
        std::function<uint32_t()> run;
        NameList calls;
        uint32_t result;
    };
    // A failed password step is tolerated for sitting down and switching, but it ends a look-on
    // with the mapped error. The successful look-on comes last because the checks after the loop
    // expect the own player to be looking on at table 5.
    const std::vector<Case> cases = {
        {"sit-down whose password step fails still sits down",
         14,
         "MRL_SitdownToTable",
         [&] { return session.RequestSitDown(room, 1, 0, "pw"); },
         {"MRL_SetPlayerPassword", "MRL_SitdownToTable"},
         0},
        {"switch whose password step fails still switches",
         14,
         "MRL_SwitchTable",
         [&] { return session.RequestSwitchTable(room, 2, 0, "pw"); },
         {"MRL_SetPlayerPassword", "MRL_SwitchTable"},
         0},
        {"look-on whose password step fails stops there",
         14,
         nullptr,
         [&] { return session.RequestEnterLookon(room, 5, 0, 20, "pw"); },
         {"MRL_SetPlayerPassword"},
         MapNetError(14)},
        {"look-on without a password has no password step",
         0,
         "MRL_EnterLookon",
         [&] { return session.RequestEnterLookon(room, 5, 0, 20, nullptr); },
         {"MRL_EnterLookon"},
         0},
    };
    Snapshot({View(kOwn), View(20, PS_SEATED, 5, 0)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.passwordResult)
            Script("MRL_SetPlayerPassword", c.passwordResult);
        // The stopped look-on expects no seat call, so no answer is queued for one.
        if (c.seatCall)
            Script(c.seatCall, 0, &ticket, sizeof(ticket));
        const uint32_t first = MRLT_GetLogCount();
        EXPECT_EQ(c.run(), c.result);
        EXPECT_EQ(Names(CallsSince(first)), c.calls);
    }
    // After the look-on: the own player looks on at 5/0 with the new ticket.
    EXPECT_EQ(session.Store().GetState(room, kOwn), uint32_t{PS_LOOKING});
    EXPECT_EQ(session.Store().OwnTableNo(room), 5u);
    EXPECT_EQ(memcmp(&room->ticket, &ticket, sizeof(ticket)), 0);

    // A refused sit-down leaves the store and the ticket as they were.
    Script("MRL_SitdownToTable", 265);
    // The refused request names table 7 while the player looks on at 5. Had the store been updated
    // before the library's answer, the state would no longer be PS_LOOKING.
    EXPECT_EQ(session.RequestSitDown(room, 7, 0, nullptr), MapNetError(265));
    EXPECT_EQ(session.Store().GetState(room, kOwn), uint32_t{PS_LOOKING});
    EXPECT_EQ(memcmp(&room->ticket, &ticket, sizeof(ticket)), 0);
}

TEST_F(RoomSession, OwnTablePasswordLocksTheTableAndLeavingUnlocksIt)
{
    room->ownTablePassword = 1;
    // Table 3 is empty, so sitting there makes the own player its sole sitter. Player 20 at 6/1
    // keeps table 6 occupied for the switch later on.
    Snapshot({View(kOwn), View(20, PS_SEATED, 6, 1)});
    // Sole sitter: the test answers locked (fourth word), the table locks.
    const MRL_SEAT_TICKET locked{{0, 0, 0, 1}};
    Script("MRL_TestSitdownPassword", 0, &locked, sizeof(locked));
    uint32_t first = MRLT_GetLogCount();
    ASSERT_EQ(session.RequestSitDown(room, 3, 0, nullptr), 0u);
    EXPECT_EQ(Names(CallsSince(first)),
              (NameList{"MRL_SitdownToTable", "MRL_TestSitdownPassword"}));
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0].table, 3u);
    EXPECT_EQ(locks[0].locked, 1u);
    // The lock must show in two places: the notice sent to the window and the table record in the
    // store. The assertion guards the pointer used on the next line.
    ASSERT_NE(session.Store().FindTable(room, 3), nullptr);
    EXPECT_EQ(session.Store().FindTable(room, 3)->locked, 1u);

    // Switching to a table with another sitter: the old one unlocks, no test.
    first = MRLT_GetLogCount();
    // Table 6 already has a sitter, so the password setting does not lead to a test there,
    // although it is still on. The one new notice is about the table that was left, number 3, with
    // locked 0.
    ASSERT_EQ(session.RequestSwitchTable(room, 6, 0, nullptr), 0u);
    EXPECT_EQ(Names(CallsSince(first)), (NameList{"MRL_SwitchTable"}));
    ASSERT_EQ(locks.size(), 2u);
    EXPECT_EQ(locks[1].table, 3u);
    EXPECT_EQ(locks[1].locked, 0u);

    // Without the setting there is no test at all.
    room->ownTablePassword = 0;
    // Leaves table 6 before the log position is taken, so the leave call is not counted with the
    // sit-down. Neither this nor sitting alone at table 8 adds a lock notice, so the count stays
    // at 2.
    session.RequestLeaveTable(room, 6, 0);
    first = MRLT_GetLogCount();
    ASSERT_EQ(session.RequestSitDown(room, 8, 0, nullptr), 0u);
    EXPECT_EQ(Names(CallsSince(first)), (NameList{"MRL_SitdownToTable"}));
    EXPECT_EQ(locks.size(), 2u);
}

TEST_F(RoomSession, InvitationsOnlyFromASeatThatIsNotPlaying)
{
    struct Case {
        uint32_t state;
        uint32_t result;
        size_t calls;
    };
    // A marked seated state is refused like an unsuitable one, so the mark bit may not be masked
    // away before the state is tested. Each refusal must also make no library call, not just
    // return the error.
    const Case cases[] = {
        {PS_SEATED, 0, 1},
        {PS_READY, 0, 1},
        {PS_PLAYING, LR_BAD_SEAT_STATE, 0},
        {PS_LOOKING, LR_BAD_SEAT_STATE, 0},
        {PS_NONE, LR_BAD_SEAT_STATE, 0},
        {PS_SEATED | PS_MARK_BIT, LR_BAD_SEAT_STATE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // Empties and rebuilds the store for each state, so the own player is not placed a second
        // time beside the record of the previous case. The room link is kept.
        CRoomStore::Free(room);
        session.Store().Init(room);
        Snapshot({View(kOwn, c.state, 2, 1)});
        const uint32_t first = MRLT_GetLogCount();
        // Player 30 is not in the store, so the invitation does not depend on the target being
        // known in this room.
        EXPECT_EQ(session.InvitePlayer(room, 30), c.result);
        const std::vector<Call> calls = CallsSince(first);
        ASSERT_EQ(calls.size(), c.calls);
        if (!calls.empty()) {
            EXPECT_EQ(calls[0].name, "MRL_TransferPlayerData");
            EXPECT_EQ(calls[0].args[1], 2u);   // invitation
            EXPECT_EQ(calls[0].args[3], 20u);  // block length
            EXPECT_EQ(calls[0].args[4], 30u);  // target
            EXPECT_EQ(calls[0].args[6], 12u);
            EXPECT_EQ(calls[0].timeLimit, 15000);
        }
    }
}

TEST_F(RoomSession, GameClientRecordsDescribeTheOwnTable)
{
    // Own table 4: two sitters (seat order), lookers-on at both seats, and a
    // player at another table who is left out.
    Snapshot({View(kOwn, PS_READY, 4, 0), View(31, PS_LOOKING, 4, 1), View(32, PS_SEATED, 4, 1),
              View(33, PS_LOOKING, 4, 0), View(34, PS_LOOKING, 4, 1), View(35, PS_SEATED, 7, 0)});
    ROOM_TABLE* own = session.Store().FindTable(room, 4);
    ASSERT_NE(own, nullptr);
    // Set straight on the table record, since no game runs here; it must come out as gameRunning 1
    // in the blob.
    own->playing = 1;
    uint8_t* blob = nullptr;
    uint32_t bytes = 0;
    // The session allocates the blob and the caller releases it with free().
    ASSERT_EQ(session.BuildStartInfo(room, &blob, &bytes), 0u);
    ASSERT_EQ(bytes, GameStartInfoBytes(2, 3));
    // Fixes the layout in numbers: a 568-byte head, a count and two 236-byte sitters, a count and
    // three 228-byte lookers-on, 1732 bytes in all. A changed structure size would break this even
    // if GameStartInfoBytes changed along with it.
    EXPECT_EQ(bytes, 568u + 4 + 2 * 236 + 4 + 3 * 228);
    GAME_START_SELF self;
    memcpy(&self, blob, sizeof(self));
    EXPECT_STREQ(self.roomName, "新手房");
    EXPECT_STREQ(self.longText, "底分100欢乐豆");
    EXPECT_EQ(self.table, 4u);
    EXPECT_EQ(self.gameRunning, 1u);
    GAME_ROOM_FACTS facts;
    memcpy(&facts, blob + sizeof(self), sizeof(facts));
    EXPECT_EQ(facts.ownUserId, kOwn);
    EXPECT_EQ(facts.lookingOn, 0u);
    // The lists start right after the head. Each is a 4-byte count followed by its records, copied
    // out with memcpy so that nothing depends on the alignment inside the blob.
    const uint8_t* at = blob + 568;
    uint32_t n;
    memcpy(&n, at, 4);
    ASSERT_EQ(n, 2u);
    GAME_TABLE_PLAYER sitter;
    memcpy(&sitter, at + 4, sizeof(sitter));
    EXPECT_EQ(sitter.player.userId, kOwn);
    EXPECT_EQ(sitter.player.seat, 0u);
    // The own player was placed as PS_READY and player 32 as PS_SEATED, so the flag has to come
    // out as 1 here and 0 for the second sitter.
    EXPECT_EQ(sitter.ready, 1u);
    memcpy(&sitter, at + 4 + sizeof(sitter), sizeof(sitter));
    EXPECT_EQ(sitter.player.userId, 32u);
    EXPECT_EQ(sitter.ready, 0u);
    // Steps over the first count and both sitters, to 568 + 4 + 472 = 1044, where the lookers'
    // count stands.
    at += 4 + 2 * sizeof(GAME_TABLE_PLAYER);
    memcpy(&n, at, 4);
    ASSERT_EQ(n, 3u);
    // Seat by seat in the seats' order, then in the order they began.
    std::vector<uint64_t> lookers;
    for (uint32_t i = 0; i < n; ++i) {
        GAME_PLAYER p;
        memcpy(&p, at + 4 + i * sizeof(p), sizeof(p));
        lookers.push_back(p.userId);
    }
    // Placed in the order 31, 33, 34, but 33 watches seat 0 and so comes first; 31 and 34 watch
    // seat 1 and keep their order.
    EXPECT_EQ(lookers, (std::vector<uint64_t>{33, 31, 34}));
    free(blob);

    // A title longer than the field is cut before a character it would split.
    ROOM_PLAYER* p = session.Store().FindPlayer(room, kOwn, nullptr, false);
    ASSERT_NE(p, nullptr);
    memset(p->levelTitle, 0, sizeof(p->levelTitle));
    strcpy(p->levelTitle, "a");
    for (int i = 0; i < 20; ++i)
        strcat(p->levelTitle, "级");
    GAME_PLAYER gp;
    session.BuildGamePlayer(room, *p, &gp);
    // The prefix check below counts each 级 as two bytes, so the full title is 1 + 20 * 2 = 41
    // bytes. The expected 31 are the "a" and 15 whole characters.
    EXPECT_EQ(strlen(gp.levelTitle), 31u);
    EXPECT_EQ(std::string(gp.levelTitle, 3), std::string("a") + "级");

    // An own player at no table gives empty lists.
    session.Store().OwnLeaveTable(room, 4, 0);
    ASSERT_EQ(session.BuildStartInfo(room, &blob, &bytes), 0u);
    // Both counts are still written, as zeros, so the block is not shorter than its head and two
    // count words: 568 + 4 + 4 = 576 bytes.
    EXPECT_EQ(bytes, GameStartInfoBytes(0, 0));
    free(blob);
}

// The stand-in's world end to end: the saved sit-down password comes with
// the entry, and sitting down alone locks the table.
TEST(RoomSessionWorld, SavedSitdownPasswordLocksTheOwnTable)
{
    MRLT_Reset();
    MRLT_SetWorldActivity(0);
    CTestWindow window;
    std::vector<ROOM_TABLE_LOCK> locks;
    window.OnMessage([&](UINT message, WPARAM w, LPARAM l, LRESULT* result) {
        if (message != WM_LOBBY_EVENT)
            return false;
        if (LobbyEventKind(w) == LEK_ROOM_TABLE && LobbyEventCode(w) == LRT_LOCK)
            locks.push_back(*reinterpret_cast<const ROOM_TABLE_LOCK*>(l));
        *result = 1;
        return true;
    });
    CRoomSessionBase session;
    HOST_PORT locator{0x0100007F, 0x7017};
    // count goes in as the capacity of entries and has to match the array's size.
    int32_t start = 0, count = 8, index = 0;
    MRL_SERVER_ENTRY entries[8];
    ASSERT_EQ(session.GetServerAddr(&locator, 1, &start, 0, nullptr, 15000, 0, entries, &count),
              0u);
    HOST_PORT server{entries[0].address, entries[0].port};
    // Nothing is scripted in this test, so the session has to go through the whole sequence
    // itself: ask for the server list, connect to the first entry, then make both login calls
    // before any room is entered.
    ASSERT_EQ(session.ConnectToServerEx(&server, 1, &index, nullptr, 15000, 0), 0u);
    ASSERT_EQ(session.Login(2, "demo", "demo123", 15000, 0), 0u);
    uint8_t challenge[8] = {};
    ASSERT_EQ(session.LoginWithHostInfo(2, "demo", "demo123", 15000, 0, challenge), 0u);
    session.Store().SetOwnUserId(kOwn);

    HOST_PORT roomHost{0x0100007F, 7101};
    ENTERED_ROOM room{};
    MRL_ROOM_ENTRY_ANSWER answer;
    ASSERT_EQ(
        session.EnterRoomEx(&roomHost, 1, kRoomId, -1, 0, &session, &room, &room.link, &answer),
        0u);
    // Shows the starting point is empty, so the password read after the second entry must come
    // from the save in between.
    EXPECT_EQ(answer.sitdownPassword[0], 0);
    MRL_GAME_CFG_RECORD cfg{};
    strcpy(cfg.sitdownPassword, "secret");
    ASSERT_EQ(session.SetGameCfg(room.link, &cfg, 15000, 0), 0u);
    // The saved password is delivered in the entry's answer, so the room has to be left and
    // entered again to see it. The second entry fills room.link anew.
    session.ExitRoom(room.link, 0, 0);
    ASSERT_EQ(
        session.EnterRoomEx(&roomHost, 1, kRoomId, -1, 0, &session, &room, &room.link, &answer),
        0u);
    EXPECT_STREQ(answer.sitdownPassword, "secret");

    room.roomId = kRoomId;
    room.roomWindow = window.Get();
    // Reduces the password to the flag the session reads at sit-down: "secret" gives 1, an empty
    // string gives 0.
    room.ownTablePassword = answer.sitdownPassword[0] ? 1 : 0;
    ASSERT_EQ(session.Store().Init(&room), 1);
    room.ownPlayer = session.Store().AddPlacedPlayer(&room, View(kOwn), nullptr);
    ASSERT_EQ(session.RequestSitDown(&room, 5, 1, nullptr), 0u);
    EXPECT_EQ(room.ticket.words[0], kRoomId);  // the stand-in's ticket
    EXPECT_EQ(room.ticket.words[1], 5u);
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0].table, 5u);
    EXPECT_EQ(locks[0].locked, 1u);
    EXPECT_EQ(session.Store().FindTable(&room, 5)->locked, 1u);
    // The room is a local here, so its store data is released and the link ended by hand before it
    // goes out of scope. The final reset keeps the saved password from carrying over into later
    // tests.
    CRoomStore::Free(&room);
    session.ExitRoom(room.link, 0, 0);
    MRLT_Reset();
}

// ---- Starting the game client ----

// What a thread timer runs on the UI thread while a start waits.
std::function<void()> g_during;

// A thread timer has no window, so this runs when the UI thread dispatches its messages. A start
// that blocked without handling messages would never get here, and the cancelling cases would miss
// their time limit.
void CALLBACK RunDuring(HWND, UINT, UINT_PTR id, DWORD)
{
    // SetTimer repeats until killed, so killing it first makes this a single shot, even if the
    // action handles messages itself.
    KillTimer(nullptr, id);
    if (g_during)
        g_during();
}

class GameStart : public RoomSession {
protected:
    void SetUp() override
    {
        // The base has to run first because it creates the room whose programPath is filled in
        // below.
        RoomSession::SetUp();
        gametest::StartWinsock();
        report = gametest::NewReportPath();
        strcpy(room->programPath, gametest::GameClientPath().c_str());
    }
    void TearDown() override
    {
        // The client is a separate process, so its report is the best trace of what went wrong. It
        // has to be printed before the file is deleted.
        if (HasFailure())
            for (const std::string& line : gametest::ReadReport(report))
                printf("client: %s\n", line.c_str());
        SetEnvironmentVariableA("DEMOGAME_ARGS", nullptr);
        RoomSession::TearDown();
        // Comes after the base's TearDown, which closes a game link that is still open.
        DeleteFileA(report.c_str());
    }
    uint32_t Launch(const std::string& args)
    {
        // The child process takes its environment when it is created, so the variable is set just
        // around the launch and cleared again before the result is returned.
        SetEnvironmentVariableA("DEMOGAME_ARGS", gametest::ClientArgs(report, args).c_str());
        const uint32_t r = session.LaunchGameClient(room);
        SetEnvironmentVariableA("DEMOGAME_ARGS", nullptr);
        return r;
    }
    std::string report;
};

TEST_F(GameStart, HandshakeCompletesOnBothRoadsAndTheStartInformationHasItsSize)
{
    for (const char* road : {"fixed", "codec"}) {
        SCOPED_TRACE(road);
        // Both passes use the same room, so the store is rebuilt for each. Player 23 has no table
        // and must be missing from the sizes checked below.
        CRoomStore::Free(room);
        session.Store().Init(room);
        Snapshot({View(kOwn, PS_SEATED, 4, 0), View(21, PS_READY, 4, 1), View(22, PS_SEATED, 4, 2),
                  View(23)});
        // Removes the first pass's lines; otherwise the second pass could find its expected lines
        // in the old report.
        DeleteFileA(report.c_str());
        ASSERT_EQ(Launch(std::string("-road ") + road), LR_OK);
        EXPECT_NE(room->gameClient, nullptr);
        EXPECT_EQ(room->handshakeResult, 0);
        EXPECT_EQ(room->startEvent, nullptr);
        // A zero timeout means the event must already be set when the launch returns, not some
        // time later.
        EXPECT_EQ(WaitForSingleObject(room->clientReadyEvent, 0), WAIT_OBJECT_0);
        ASSERT_EQ(WaitReportLinePumping(report, "handshake=done"), "handshake=done");

        // Three seated players, no lookers-on: 568 + 4 + 3 * 236 + 4 bytes.
        ASSERT_EQ(session.SendStartInfo(room), 0u);
        // The size is spelled out as well: 568 + 4 + 708 + 4 = 1284, the same length the client
        // must report having received.
        EXPECT_EQ(GameStartInfoBytes(3, 0), 1284u);
        EXPECT_EQ(WaitReportLinePumping(report, "recv id=0x010e"), "recv id=0x010e len=1284");
        EXPECT_EQ(WaitReportLinePumping(report, "start_blob"),
                  "start_blob room=" + std::string("新手房") + " tables=3 lookers=0");

        HANDLE process = nullptr;
        // Closing the link clears room->gameClient, and with it the way to the process handle. The
        // test's own duplicate lets it wait for the process to end afterwards.
        DuplicateHandle(GetCurrentProcess(), room->gameClient->conn->process, GetCurrentProcess(),
                        &process, 0, FALSE, DUPLICATE_SAME_ACCESS);
        ASSERT_EQ(session.RequestCloseGameLink(room, CLOSE_LINK_NOTICE_1), 0u);
        EXPECT_EQ(room->gameClient, nullptr);
        EXPECT_EQ(WaitForSingleObject(process, 20000), WAIT_OBJECT_0);
        CloseHandle(process);
        CloseHandle(room->clientReadyEvent);
        // Cleared after closing so that TearDown does not close the handle again, and so the
        // second road starts without events as the first did.
        room->clientReadyEvent = nullptr;
        CloseHandle(room->gameMessageEvent);
        room->gameMessageEvent = nullptr;
    }
}

TEST_F(GameStart, ClientsThatNeverFinishFailTheStartAndCloseTheLink)
{
    struct Case {
        const char* what;
        const char* args;
        std::function<void()> during;  // run from the UI thread while the start waits
        DWORD withinMs;
    };
    // The first two cases fail through what the client does. The other two would keep the start
    // waiting, so an action fired 700 ms in has to end it, and their limit is that delay plus the
    // common ceiling.
    const std::vector<Case> cases = {
        {"exits before connecting", "-exitearly", nullptr, testsupport::kCeilingMs},
        {"closes its channel during the handshake", "-closemidstart", nullptr,
         testsupport::kCeilingMs},
        {"never connects: leaving the room ends the start", "-noconnect -linger 3000",
         [&] {
             EXPECT_TRUE(session.StartPending(room));  // the launch counts as the start
             session.CancelGameStart(room);
         },
         700 + testsupport::kCeilingMs},
        {"connects and never asks: leaving the room ends the start", "-road none -linger 3000",
         [&] { session.CancelGameStart(room); }, 700 + testsupport::kCeilingMs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        room->closing = 0;
        UINT_PTR timer = 0;
        g_during = c.during;
        if (c.during)
            timer = SetTimer(nullptr, 0, 700, RunDuring);
        // Unsigned subtraction keeps the elapsed time right even if the tick counter wraps during
        // the start.
        const DWORD start = GetTickCount();
        EXPECT_EQ(Launch(c.args), LR_GAME_START_FAILED);
        EXPECT_LT(GetTickCount() - start, c.withinMs);
        // Covers a start that returned before the timer fired, which could otherwise run a later
        // case's action.
        if (timer)
            KillTimer(nullptr, timer);
        g_during = nullptr;
        // A failed start must leave neither a link nor events behind, and the next case launches
        // with the same room.
        EXPECT_EQ(room->gameClient, nullptr);
        EXPECT_EQ(room->startEvent, nullptr);
        EXPECT_EQ(room->clientReadyEvent, nullptr);
        EXPECT_EQ(room->gameMessageEvent, nullptr);
        // A late answer from the UI side finds no start event to signal and
        // leaves the failed result as it is.
        const int32_t before = room->handshakeResult;
        session.FinishHandshake(room, 0);
        session.SignalStart(room);
        EXPECT_EQ(room->handshakeResult, before);
        DrainMessages();
    }
}

TEST_F(GameStart, TheLobbysEndStopsAStartAndRefusesNewOnes)
{
    g_during = [&] { session.StopGameStarts(); };
    const UINT_PTR timer = SetTimer(nullptr, 0, 700, RunDuring);
    const DWORD start = GetTickCount();
    EXPECT_EQ(Launch("-noconnect -linger 3000"), LR_GAME_START_FAILED);
    EXPECT_LT(GetTickCount() - start, 700 + testsupport::kCeilingMs);
    KillTimer(nullptr, timer);
    g_during = nullptr;
    // "-road fixed" completes its handshake in the test above, so this failure comes from the
    // earlier StopGameStarts and not from the client. No timer is set this time, so the refusal
    // has to come from the launch itself.
    EXPECT_EQ(Launch("-road fixed"), LR_GAME_START_FAILED);
    EXPECT_EQ(room->gameClient, nullptr);
}

}  // namespace
