/*
 * Drives a room store through joins, seating, looking on, game starts and departures, and checks
 * that players, seats and tables still agree afterwards. A fixture owns one room record and the
 * store that works on it; most tests fill the room, apply operations and compare a compact text
 * dump of the whole state. A second check walks the pointers in both directions, catching stale
 * links that the text can't show. Tests about notifications pass a window whose handler records
 * what arrives, while the others pass null and look only at the state.
 */
#include "core/room/room_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/platform/lobby_events.h"
#include "tests/support/test_window.h"

namespace {

// Larger than the other ids that share a room with it, so the own player comes last wherever
// players are listed by ascending id.
constexpr uint64_t kOwn = 500;

// Gives the store a concrete type whose game message hook does nothing, because these tests call
// the room operations directly.
class TestStore : public CRoomStore {
public:
    uint32_t OnGameMessage(GAME_CONN*, void*, uint16_t, const uint8_t*, uint16_t) override
    {
        return 0;
    }
};

// Builds a player record whose numbers follow from the id, so a test can tell whose data it got.
// Id 21 gets the name "p21", score 21 and beans 210. Without a table and seat the player is in the
// room but has no place.
PLAYER_INFO View(uint64_t id, uint32_t state = 0, uint32_t table = kNoPlace,
                 uint32_t seat = kNoPlace, uint32_t locked = 0)
{
    PLAYER_INFO v{};
    v.userId = id;
    snprintf(v.name, sizeof(v.name), "p%u", static_cast<unsigned>(id));
    v.state = state;
    v.roomId = 77;
    v.table = table;
    v.seat = seat;
    v.locked = locked;
    v.score = static_cast<int32_t>(id);
    v.beans = static_cast<int64_t>(id) * 10;
    return v;
}

// Globals because the level callback is a plain function with no context argument. They keep their
// values from one test to the next, so read them only after a call that sets them.
int64_t g_lastAmount;
uint32_t g_lastFlag;

// Level = amount / 10; a null title for the amount 200.
const char* __stdcall RecordingLevel(uint32_t* level, int64_t amount, uint32_t beans)
{
    g_lastAmount = amount;
    g_lastFlag = beans;
    *level = static_cast<uint32_t>(amount / 10);
    return amount == 200 ? nullptr : "等级";
}

// Each test gets a fresh room and store. The room record is a plain struct here, so the fixture
// has to set it up through Init and release it through Free.
class RoomStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clear has to come before the room number is written, or it would wipe it, and before
        // Init, which should find no leftover bytes in the record.
        memset(&room, 0, sizeof(room));
        room.roomId = 77;
        store.SetOwnUserId(kOwn);
        // A fatal failure here makes gtest skip the test body, so no test runs on a room that was
        // not set up; TearDown still runs.
        ASSERT_EQ(store.Init(&room), 1);
    }
    void TearDown() override { CRoomStore::Free(&room); }

    // Players as id:state@table/seat, then tables as t<n>{seat:sitter[lookers]}
    // with p/l for playing and locked tables.
    std::string Dump()
    {
        // Seats are printed in the order the table stores them, not by number, so expected strings
        // also pin down when a seat was created or recreated.
        std::ostringstream s;
        for (const auto& e : *room.players) {
            // The state is in hex so that the mark shows as its own digit: 101 is a seated player
            // (1) with the mark 0x100. The stream must return to decimal, or later ids and seat
            // numbers would print in hex.
            s << e.first << ":" << std::hex << e.second->state << std::dec;
            if (e.second->seat)
                s << "@" << e.second->seat->table->table << "/" << e.second->seat->seat;
            s << " ";
        }
        s << "|";
        for (const auto& e : *room.tables) {
            s << " t" << e.first << (e.second->playing ? "p" : "") << (e.second->locked ? "l" : "")
              << "{";
            for (const ROOM_SEAT* seat : e.second->seats) {
                // An empty seat prints sitter 0, which is unambiguous because no test uses id 0.
                s << seat->seat << ":" << (seat->sitter ? seat->sitter->userId : 0) << "[";
                for (const ROOM_PLAYER* l : seat->lookers)
                    s << l->userId << ",";
                s << "]";
            }
            s << "}";
        }
        return s.str();
    }

    // Every place points both ways; no seat holds a player twice or one that
    // the players map does not own.
    void ExpectConsistent()
    {
        // First pass, from players to seats: whoever has a seat must be known to that seat, and
        // the seat's table must be the one registered under its number.
        for (const auto& e : *room.players) {
            const ROOM_PLAYER* p = e.second;
            if (!p->seat)
                continue;
            const ROOM_SEAT* seat = p->seat;
            const bool asSitter = seat->sitter == p;
            const size_t asLooker = std::count(seat->lookers.begin(), seat->lookers.end(), p);
            // The sum catches both kinds of error: 0 means the seat has forgotten the player, 2 or
            // more means a double entry, such as sitter and looker-on at once.
            EXPECT_EQ((asSitter ? 1u : 0u) + asLooker, 1u) << "player " << p->userId;
            // Fatal, because the at() below would throw for a missing table.
            ASSERT_EQ(room.tables->count(seat->table->table), 1u);
            EXPECT_EQ(room.tables->at(seat->table->table), seat->table);
        }
        // Second pass, from tables to players, finds what the first can't: empty tables or seats
        // left behind, and seats pointing at players who are gone or placed elsewhere.
        for (const auto& e : *room.tables) {
            EXPECT_FALSE(e.second->seats.empty()) << "table " << e.first;
            for (const ROOM_SEAT* seat : e.second->seats) {
                EXPECT_TRUE(seat->sitter || !seat->lookers.empty());
                EXPECT_EQ(seat->table, e.second);
                if (seat->sitter) {
                    ASSERT_EQ(room.players->count(seat->sitter->userId), 1u);
                    EXPECT_EQ(room.players->at(seat->sitter->userId), seat->sitter);
                    EXPECT_EQ(seat->sitter->seat, seat);
                }
                for (const ROOM_PLAYER* l : seat->lookers) {
                    ASSERT_EQ(room.players->count(l->userId), 1u);
                    EXPECT_EQ(l->seat, seat);
                }
            }
        }
    }

    // Places the records one at a time in the given order, without a window. The order matters
    // when two records claim the same seat, as the later one takes it.
    void Snapshot(const std::vector<PLAYER_INFO>& views)
    {
        for (const PLAYER_INFO& v : views)
            ASSERT_NE(store.AddPlacedPlayer(&room, v, nullptr), nullptr);
    }

    ENTERED_ROOM room;
    TestStore store;
};

// One operation with its expected return value and the dump expected after it. Operations that
// return nothing are wrapped to yield 0, so for those only the dump tells success from failure.
struct Step {
    const char* what;
    std::function<int(TestStore&, ENTERED_ROOM&)> run;
    int result;
    const char* after;
};

TEST_F(RoomStoreTest, EventSequencesKeepPlayersSeatsAndViewsInStep)
{
    // The returned function captures by value because it runs long after this call's parameters
    // are gone. A null player pointer is turned into -1 to fit the result convention of the other
    // steps.
    auto enter = [](uint64_t id) {
        return [id](TestStore& s, ENTERED_ROOM& r) {
            return s.AddPlayer(&r, View(id), nullptr) ? 0 : -1;
        };
    };
    auto sit = [](uint64_t id, uint32_t t, uint32_t seat) {
        return [=](TestStore& s, ENTERED_ROOM& r) { return s.SitDown(&r, id, t, seat, nullptr); };
    };
    auto ready = [](uint64_t id, uint32_t t, uint32_t seat) {
        return [=](TestStore& s, ENTERED_ROOM& r) { return s.Ready(&r, id, t, seat, nullptr); };
    };
    auto lookon = [](uint64_t id, uint32_t t, uint32_t seat) {
        return
            [=](TestStore& s, ENTERED_ROOM& r) { return s.EnterLookon(&r, id, t, seat, nullptr); };
    };
    auto stand = [](uint64_t id, uint32_t t, uint32_t seat) {
        return
            [=](TestStore& s, ENTERED_ROOM& r) { return s.LeaveTable(&r, id, t, seat, nullptr); };
    };
    auto lookonEnd = [](uint64_t id, uint32_t t, uint32_t seat) {
        return [=](TestStore& s, ENTERED_ROOM& r) {
            s.ExitLookon(&r, id, t, seat, nullptr);
            return 0;
        };
    };
    auto leave = [](uint64_t id) {
        return [=](TestStore& s, ENTERED_ROOM& r) {
            s.PlayerLeft(&r, id, nullptr);
            return 0;
        };
    };
    auto removed = [](uint64_t id) {
        return [=](TestStore& s, ENTERED_ROOM& r) {
            s.PlayerRemoved(&r, 1, 2, id, nullptr);
            return 0;
        };
    };
    auto started = [](uint32_t t) {
        return [=](TestStore& s, ENTERED_ROOM& r) {
            s.TableGameStarted(&r, t, nullptr);
            return 0;
        };
    };
    auto ended = [](uint32_t t) {
        return [=](TestStore& s, ENTERED_ROOM& r) {
            s.TableGameEnded(&r, t, nullptr);
            return 0;
        };
    };
    auto mark = [](uint64_t id) {
        return [=](TestStore& s, ENTERED_ROOM& r) {
            s.SetMark(&r, id, nullptr);
            return 0;
        };
    };
    // The steps build on each other: each starts from the state the previous one left, so
    // inserting or moving one changes the dumps after it. In the dumps the states are 0 without a
    // place, 1 seated, 2 ready, 3 playing and 4 looking on. A refused step must repeat the
    // previous dump exactly.
    const std::vector<Step> sequence = {
        {"enter 1", enter(1), 0, "1:0 |"},
        {"enter 2", enter(2), 0, "1:0 2:0 |"},
        {"enter 3", enter(3), 0, "1:0 2:0 3:0 |"},
        {"enter 1 again keeps one record", enter(1), 0, "1:0 2:0 3:0 |"},
        {"sit 1", sit(1, 3, 0), 0, "1:1@3/0 2:0 3:0 | t3{0:1[]}"},
        {"seat taken", sit(2, 3, 0), -1, "1:1@3/0 2:0 3:0 | t3{0:1[]}"},
        {"unknown player sits", sit(9, 4, 0), -1, "1:1@3/0 2:0 3:0 | t3{0:1[]}"},
        {"ready 1", ready(1, 3, 0), 0, "1:2@3/0 2:0 3:0 | t3{0:1[]}"},
        {"ready at another's seat", ready(2, 3, 0), -1, "1:2@3/0 2:0 3:0 | t3{0:1[]}"},
        {"2 looks on at 1", lookon(2, 3, 0), 0, "1:2@3/0 2:4@3/0 3:0 | t3{0:1[2,]}"},
        {"2 looks on again: no duplicate", lookon(2, 3, 0), 0, "1:2@3/0 2:4@3/0 3:0 | t3{0:1[2,]}"},
        {"3 looks on at 1", lookon(3, 3, 0), 0, "1:2@3/0 2:4@3/0 3:4@3/0 | t3{0:1[2,3,]}"},
        {"1 switches table: the old seat keeps its lookers-on", sit(1, 5, 2), 0,
         "1:1@5/2 2:4@3/0 3:4@3/0 | t3{0:0[2,3,]} t5{2:1[]}"},
        {"2 sits down while looking on: taken out of the lookers-on", sit(2, 5, 1), 0,
         "1:1@5/2 2:1@5/1 3:4@3/0 | t3{0:0[3,]} t5{2:1[]1:2[]}"},
        {"2 moves to another seat of the same table", sit(2, 5, 0), 0,
         "1:1@5/2 2:1@5/0 3:4@3/0 | t3{0:0[3,]} t5{2:1[]0:2[]}"},
        {"last looker-on ends: the seat and table go", lookonEnd(3, 3, 0), 0,
         "1:1@5/2 2:1@5/0 3:0 | t5{2:1[]0:2[]}"},
        {"look-on end without looking on does nothing", lookonEnd(3, 3, 0), 0,
         "1:1@5/2 2:1@5/0 3:0 | t5{2:1[]0:2[]}"},
        {"3 looks on at 2", lookon(3, 5, 0), 0, "1:1@5/2 2:1@5/0 3:4@5/0 | t5{2:1[]0:2[3,]}"},
        {"mark 1", mark(1), 0, "1:101@5/2 2:1@5/0 3:4@5/0 | t5{2:1[]0:2[3,]}"},
        {"game starts: sitters playing, mark cleared", started(5), 0,
         "1:3@5/2 2:3@5/0 3:4@5/0 | t5p{2:1[]0:2[3,]}"},
        {"game ends", ended(5), 0, "1:1@5/2 2:1@5/0 3:4@5/0 | t5{2:1[]0:2[3,]}"},
        {"2 stands: the seat stays for its looker-on", stand(2, 5, 0), 0,
         "1:1@5/2 2:0 3:4@5/0 | t5{2:1[]0:0[3,]}"},
        {"stand where not seated", stand(2, 5, 0), -1, "1:1@5/2 2:0 3:4@5/0 | t5{2:1[]0:0[3,]}"},
        {"1 leaves the room while seated", leave(1), 0, "2:0 3:4@5/0 | t5{0:0[3,]}"},
        {"unknown player leaves", leave(1), 0, "2:0 3:4@5/0 | t5{0:0[3,]}"},
        {"3 is removed while looking on", removed(3), 0, "2:0 |"},
        {"2 sits and leaves", sit(2, 1, 1), 0, "2:1@1/1 | t1{1:2[]}"},
        {"2 leaves: seat and table go", leave(2), 0, "|"},
    };
    // The trace names the step in a failure message. The checks don't stop the loop, so one wrong
    // step can make the following ones fail too; read the first failure first.
    for (const Step& step : sequence) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(step.run(store, room), step.result);
        EXPECT_EQ(Dump(), step.after);
        ExpectConsistent();
    }
}

TEST_F(RoomStoreTest, RepeatedSnapshotPlacesEveryPlayerOnceWhereTheLatestSays)
{
    const std::vector<PLAYER_INFO> first = {
        View(kOwn, PS_SEATED, 2, 0),
        View(11, PS_PLAYING, 2, 1, 1),
        View(12, PS_LOOKING, 2, 1),
        View(13),
    };
    Snapshot(first);
    // Player 11's record brings both the playing and the locked flag to table 2. Player 12 comes
    // after with locked 0, and that must not clear the lock.
    EXPECT_EQ(Dump(), "11:3@2/1 12:4@2/1 13:0 500:1@2/0 | t2pl{0:500[]1:11[12,]}");
    ExpectConsistent();

    // Again: the same places (the own seat is made anew, so it comes last).
    Snapshot(first);
    EXPECT_EQ(Dump(), "11:3@2/1 12:4@2/1 13:0 500:1@2/0 | t2pl{1:11[12,]0:500[]}");
    ExpectConsistent();

    // A later snapshot moves players; nothing keeps pointing at an old place.
    const std::vector<PLAYER_INFO> second = {
        View(kOwn, PS_LOOKING, 4, 0),
        View(11, PS_READY, 4, 0),
        View(12, PS_SEATED, 2, 1),
    };
    // The own player looks on at table 4 before anyone sits there, so the seat starts with a
    // looker-on only and 11 then becomes its sitter. Player 12 turns from looker-on into sitter at
    // the same seat. Player 13 is absent from this list and stays: a snapshot adds and moves
    // players but removes nobody.
    Snapshot(second);
    EXPECT_EQ(Dump(), "11:2@4/0 12:1@2/1 13:0 500:4@4/0 | t2{1:12[]} t4{0:11[500,]}");
    ExpectConsistent();

    // The player whose seat another record took loses the place.
    Snapshot({View(14, PS_SEATED, 2, 1)});
    // Player 12 is still in the room, but with state 0 and no table.
    EXPECT_EQ(store.GetState(&room, 12), 0u);
    EXPECT_EQ(store.TableNoOf(&room, 12), kNoPlace);
    ExpectConsistent();
    // The displaced player leaves first, which must not disturb 14 on the seat they once held.
    // When 14 goes too, table 2 has nobody left and must disappear.
    store.PlayerLeft(&room, 12, nullptr);
    store.PlayerLeft(&room, 14, nullptr);
    EXPECT_EQ(store.FindTable(&room, 2), nullptr);
    ExpectConsistent();
    EXPECT_EQ(room.roomId, 77u);
}

TEST_F(RoomStoreTest, ViewsCarryPlacesLocksAndLevels)
{
    // The ids are added out of order, so the export below shows that its ascending order does not
    // come from the order of arrival.
    Snapshot({View(kOwn, PS_SEATED, 6, 2, 1), View(21), View(20, PS_LOOKING, 6, 2)});
    PLAYER_INFO v;
    ASSERT_EQ(store.CopyPlayer(&room, kOwn, &v), 1);
    EXPECT_EQ(v.table, 6u);
    EXPECT_EQ(v.seat, 2u);
    EXPECT_EQ(v.locked, 1u);
    EXPECT_EQ(v.roomId, 77u);
    // The same record is reused on purpose: it still holds table 6, seat 2 and locked 1, so these
    // checks fail if a player without a place leaves fields unwritten.
    ASSERT_EQ(store.CopyPlayer(&room, 21, &v), 1);
    EXPECT_EQ(v.table, kNoPlace);
    EXPECT_EQ(v.seat, kNoPlace);
    EXPECT_EQ(v.locked, 0u);
    EXPECT_EQ(store.CopyPlayer(&room, 99, &v), 0);
    EXPECT_EQ(store.OwnTableNo(&room), 6u);
    EXPECT_EQ(store.OwnSeatNo(&room), 2u);
    EXPECT_EQ(store.TableNoOf(&room, 21), kNoPlace);
    // Player 20 is looking on at this seat and is not counted; only sitters are.
    EXPECT_EQ(store.CountSitters(&room, 6), 1u);
    EXPECT_EQ(store.IsSeatFree(&room, 6, 2), 0);
    // Nobody has used seat 3, so the table has no record of it, and that counts as free.
    EXPECT_EQ(store.IsSeatFree(&room, 6, 3), 1);
    EXPECT_EQ(store.IsSitterAt(&room, kOwn, 6, 2), 1);

    // The export: ascending ids, count lowered, level recomputed from the
    // amount the room's mode names (beans here).
    room.levelInfo = RecordingLevel;
    PLAYER_INFO all[8];
    // Goes in as the capacity of the array and comes back as the number of players written.
    uint16_t count = 8;
    store.ExportPlayers(&room, &count, all);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(all[0].userId, 20u);
    EXPECT_EQ(all[1].userId, 21u);
    EXPECT_EQ(all[2].userId, kOwn);
    // Player 21 has 210 beans, and 210 / 10 gives level 21. Player 20 has 200, the amount with a
    // null title, yet still gets level 20.
    EXPECT_EQ(all[1].level, 21u);
    EXPECT_STREQ(all[1].levelTitle, "等级");
    EXPECT_EQ(all[0].level, 20u);
    EXPECT_STREQ(all[0].levelTitle, "");  // a null title leaves it empty
    EXPECT_EQ(g_lastFlag, 1u);            // a bean room (no room record: not a score room)
    EXPECT_EQ(all[2].locked, 1u);
}

TEST_F(RoomStoreTest, NotificationsGoToTheWindowOwnOperationsToNobody)
{
    CTestWindow window;
    std::vector<std::pair<uint16_t, uint16_t>> seen;
    std::vector<ROOM_PLAYER_PLACE> places;
    // Records the kind and code of each lobby event in order of arrival. No message loop runs in
    // this test, so the checks count on events reaching this handler before the store call
    // returns.
    window.OnMessage([&](UINT message, WPARAM w, LPARAM l, LRESULT*) {
        if (message != WM_LOBBY_EVENT)
            return false;
        seen.emplace_back(LobbyEventKind(w), LobbyEventCode(w));
        // Only the codes in this range are read as a place record; for other events the parameter
        // must not be cast to one. The record is copied at once, so the later checks don't depend
        // on the sender's memory.
        if (LobbyEventKind(w) == LEK_ROOM_PLAYER && LobbyEventCode(w) >= LRP_SAT_DOWN &&
            LobbyEventCode(w) <= LRP_LOOKON_END)
            places.push_back(*reinterpret_cast<const ROOM_PLAYER_PLACE*>(l));
        return true;
    });
    const HWND w = window.Get();
    Snapshot({View(kOwn)});
    store.AddPlayer(&room, View(31), w);
    store.AddPlayer(&room, View(31), w);  // repeated: not announced again
    store.SitDown(&room, 31, 1, 0, w);
    store.SitDown(&room, kOwn, 1, 0, w);  // taken: nothing sent
    // Filled with nonzero words so that the clearing at the end of the own look-on can be seen.
    room.ticket = SEAT_TICKET{{1, 2, 3, 4}};
    // The own operations take no window, so neither this call nor its counterpart below appears
    // among the expected events.
    store.OwnEnterLookon(&room, 1, 0);
    store.Ready(&room, 31, 1, 0, w);
    store.TableGameStarted(&room, 42, w);  // unknown table: still announced
    store.OwnExitLookon(&room, 1, 0);
    EXPECT_EQ(room.ticket.words[0], 0u);  // the own look-on end clears the ticket
    store.SetMark(&room, 99, w);          // unknown: nothing
    store.LeaveTable(&room, 31, 1, 0, w);
    store.PlayerRemoved(&room, 5, 6, 31, w);

    const std::vector<std::pair<uint16_t, uint16_t>> expected = {
        {LEK_ROOM_PLAYER, LRP_ENTERED},    {LEK_ROOM_PLAYER, LRP_SAT_DOWN},
        {LEK_ROOM_PLAYER, LRP_READY},      {LEK_ROOM_TABLE, LRT_GAME_STARTED},
        {LEK_ROOM_PLAYER, LRP_LEFT_TABLE}, {LEK_ROOM_PLAYER, LRP_REMOVED},
    };
    EXPECT_EQ(seen, expected);
    // Sitting down, getting ready and leaving the table carry a place; entering and being removed
    // lie outside the range read above.
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[0].roomId, 77u);
    EXPECT_EQ(places[0].table, 1u);
    EXPECT_EQ(places[0].playerId, 31u);
}

TEST_F(RoomStoreTest, RenumberedSeatsFollowTheirPlayersAtThatTableOnly)
{
    Snapshot({View(41, PS_SEATED, 3, 0), View(42, PS_SEATED, 3, 1), View(43, PS_SEATED, 4, 0)});
    // 41 and 42 swap seats, so after the first change alone both would be at seat 1; the changes
    // must not be resolved by looking up seat numbers in between. 43 sits at table 4 and 99 is not
    // in the room, so their entries must have no effect.
    const MRL_SEAT_CHANGE changes[] = {{1, 41}, {0, 42}, {5, 43}, {2, 99}};
    MRL_EV_SEATS_DATA data{77, 3, changes, 4};
    CTestWindow window;
    const void* sent = nullptr;
    window.OnMessage([&](UINT message, WPARAM w, LPARAM l, LRESULT*) {
        if (message == WM_LOBBY_EVENT && LobbyEventKind(w) == LEK_ROOM_TABLE &&
            LobbyEventCode(w) == LRT_SEATS_CHANGED)
            sent = reinterpret_cast<const void*>(l);
        return message == WM_LOBBY_EVENT;
    });
    store.RenumberSeats(&room, &data, window.Get());
    // The seats keep their positions in the table's list and only their numbers change, hence seat
    // 1 before seat 0.
    EXPECT_EQ(Dump(), "41:1@3/1 42:1@3/0 43:1@4/0 | t3{1:41[]0:42[]} t4{0:43[]}");
    EXPECT_EQ(sent, &data);  // the event's own data
    ExpectConsistent();
}

TEST_F(RoomStoreTest, ASitterRenumberedOntoASeatKeptByLookersTakesItsNumberAlone)
{
    // 44 watches seat 0, whose sitter 41 leaves; 42 is then renumbered to 0.
    Snapshot({View(41, PS_SEATED, 3, 0), View(44, PS_LOOKING, 3, 0), View(42, PS_SEATED, 3, 1)});
    // Seat 0 now has no sitter but remains, because 44 is still watching it.
    ASSERT_EQ(store.LeaveTable(&room, 41, 3, 0, nullptr), 0);
    const MRL_SEAT_CHANGE changes[] = {{0, 42}};
    MRL_EV_SEATS_DATA data{77, 3, changes, 1};
    store.RenumberSeats(&room, &data, nullptr);
    // One seat 0 must remain, holding 42 as sitter and 44 as looker-on. With two seats of that
    // number, a lookup could find the one without 42.
    EXPECT_EQ(Dump(), "41:0 42:1@3/0 44:4@3/0 | t3{0:42[44,]}");
    ExpectConsistent();
    // Seat 0 is 42's: his ready and his leaving are found there.
    EXPECT_EQ(store.Ready(&room, 42, 3, 0, nullptr), 0);
    // The seat survives its sitter once more, since 44 still looks on there.
    EXPECT_EQ(store.LeaveTable(&room, 42, 3, 0, nullptr), 0);
    EXPECT_EQ(Dump(), "41:0 42:0 44:4@3/0 | t3{0:0[44,]}");
    ExpectConsistent();
}

}  // namespace
