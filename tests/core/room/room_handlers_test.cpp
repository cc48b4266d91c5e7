// The room-event handlers on the UI thread: the store, the notifications to
// the room window (a hidden test window) and the actions a busy room defers.
// Events are handed to HandleRoomEvent directly; the hand-off itself is
// tested against the stand-in in room_events_test.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/platform/lobby_events.h"
#include "core/room/room_session.h"
#include "outside/mirelle/include/mirelle_records.h"
#include "tests/support/test_window.h"
#include "tests/support/wait.h"

namespace {

constexpr uint32_t kRoomId = 10111;
// The platform's events may name the own player by 0 or by this id. Stored records and notices
// carry this id, so tests send 0 and expect 10001.
constexpr uint64_t kOwn = 10001;

// A flat copy of one notification. The values are taken out while the window handler runs, so no
// test keeps a pointer into the sender's record. Fields that a kind of notice does not fill stay
// 0.
struct Notice {
    uint16_t kind;
    uint16_t code;
    uint64_t id = 0;  // player id of the notice, when it has one
    uint32_t count = 0;
    uint32_t table = 0;
    uint32_t value = 0;
};

// Builds a player entry as the platform sends it. Table and seat default to all bits set, which
// stands for no place, since 0 is a valid seat here. The zeroed record and the limit of one less
// than the name's size keep the name terminated.
MRL_ROOM_PLAYER Platform(uint64_t id, const char* name, uint32_t table = ~0u, uint32_t seat = ~0u,
                         uint32_t status = 0, uint32_t lookingOn = 0)
{
    MRL_ROOM_PLAYER p{};
    p.id = id;
    strncpy(p.name, name, sizeof(p.name) - 1);
    p.flag = 1;
    p.score = 50;
    p.beans = 1000;
    p.table = table;
    p.seat = seat;
    p.status = status;
    p.lookingOn = lookingOn;
    return p;
}

// There is no link and no game client here. Events go straight into the session, and the window
// handler turns the resulting notifications into a list that the tests compare in order.
class RoomHandlers : public ::testing::Test {
protected:
    void SetUp() override
    {
        room = new ENTERED_ROOM();
        room->queuedActions = new ROOM_ACTION_LIST();
        room->roomWindow = window.Get();
        room->roomId = kRoomId;
        ASSERT_EQ(session.Store().Init(room), 1);
        session.SetUserId(kOwn);
        window.OnMessage([this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            if (message != WM_LOBBY_EVENT)
                return false;
            *result = 1;
            Record(LobbyEventKind(wParam), LobbyEventCode(wParam), lParam);
            return true;
        });
    }

    void TearDown() override
    {
        session.ReleaseRoom(room);
        EXPECT_TRUE(testsupport::PumpUntilEq([this] { return session.RetiredCount(); }, size_t{0}))
            << "retired records";
    }

    // Room calls are executed and not recorded, so the list holds notifications only. For the
    // rest, the kind and code together decide which record the pointer refers to, and a wrong
    // pairing would read foreign memory.
    void Record(uint16_t kind, uint16_t code, LPARAM lParam)
    {
        if (kind == LEK_ROOM_CALL) {
            session.RunRoomCall(room, reinterpret_cast<ROOM_CALL*>(lParam));
            return;
        }
        Notice n{kind, code};
        if (kind == LEK_ROOM_PLAYER) {
            switch (code) {
            case LRP_SNAPSHOT:
                n.count = reinterpret_cast<const ROOM_PLAYER_SNAPSHOT*>(lParam)->count;
                break;
            case LRP_ENTERED: n.id = reinterpret_cast<const PLAYER_INFO*>(lParam)->userId; break;
            case LRP_LEFT:
            case LRP_MARKED:
            case LRP_UNMARKED:
                n.id = reinterpret_cast<const ROOM_PLAYER_ID*>(lParam)->playerId;
                break;
            // Only the first row is kept, which suffices as the tests change one player at a time.
            // With a count of 0 there is no row to read, hence the check.
            case LRP_VALUES: {
                const auto* v = reinterpret_cast<const ROOM_PLAYER_VALUES*>(lParam);
                n.count = v->count;
                if (v->count) {
                    n.id = v->rows[0].userId;
                    n.value = static_cast<uint32_t>(v->rows[0].beans);
                }
                break;
            }
            case LRP_CALL:
                n.id = reinterpret_cast<const ROOM_PLAYER_CALL*>(lParam)->callerId;
                break;
            case LRP_REMOVED:
                n.id = reinterpret_cast<const ROOM_PLAYER_REMOVED*>(lParam)->playerId;
                break;
            // The remaining player codes, such as sitting down, looking on and invitations, are
            // read as a place record. A new code that carries another record needs its own case
            // above.
            default: {
                const auto* place = reinterpret_cast<const ROOM_PLAYER_PLACE*>(lParam);
                n.id = place->playerId;
                n.table = place->table;
                break;
            }
            }
        } else if (kind == LEK_ROOM_TABLE && code == LRT_LOCK) {
            // Only the lock notice has its record read. Other table notices, such as a game's
            // start, keep table and value at 0.
            n.table = reinterpret_cast<const ROOM_TABLE_LOCK*>(lParam)->table;
            n.value = reinterpret_cast<const ROOM_TABLE_LOCK*>(lParam)->locked;
        }
        notices.push_back(n);
    }

    // The notifications reach the window before this returns, so tests look at the list straight
    // afterwards without pumping. Only posted room calls need the messages drained.
    void Event(uint32_t event, const void* data)
    {
        session.HandleRoomEvent(event, data, room, false);
    }

    // The total is passed apart from the entries, so a snapshot can be split: two entries with a
    // total of 3 leave the room waiting for one more.
    void Snapshot(std::vector<MRL_ROOM_PLAYER> players, uint16_t total)
    {
        MRL_EV_SNAPSHOT_DATA d{};
        d.roomId = kRoomId;
        d.totalPlayers = total;
        d.entries = players.data();
        d.entryCount = static_cast<uint32_t>(players.size());
        Event(RE_ROOM_SNAPSHOT, &d);
    }

    // An id of 0 means the own player, as in the snapshot entries.
    void PlayerEvent(uint32_t event, uint64_t id)
    {
        MRL_EV_PLAYER_DATA d{kRoomId, id};
        Event(event, &d);
    }

    // The record wants the table and seat before the player, while the parameters here name the
    // player first.
    void SeatEvent(uint32_t event, uint64_t id, uint32_t table, uint32_t seat)
    {
        MRL_EV_SEAT_DATA d{kRoomId, table, seat, id};
        Event(event, &d);
    }

    std::vector<std::pair<uint16_t, uint16_t>> Codes() const
    {
        std::vector<std::pair<uint16_t, uint16_t>> codes;
        for (const Notice& n : notices)
            codes.emplace_back(n.kind, n.code);
        return codes;
    }

    // The room with the own player and two others, one of them seated.
    void OpenWithThree()
    {
        // Three entries out of a total of 3, so the room opens at once. Player 90001 sits at table
        // 3, seat 0, which the seat and game tests build on.
        Snapshot({Platform(0, "me"), Platform(90001, "a", 3, 0, 0x1), Platform(90002, "b")}, 3);
        ASSERT_EQ(room->active, 1u);
        // Drops the snapshot notice, so the tests count only what their own events cause.
        notices.clear();
    }

    CTestWindow window;
    CRoomSession session;
    ENTERED_ROOM* room = nullptr;
    std::vector<Notice> notices;
};

using P = std::pair<uint16_t, uint16_t>;

// The first part brings two of three players: nothing is announced, the room stays inactive and
// the event stays unset. The third player completes it, and one notice covers all three.
TEST_F(RoomHandlers, SplitSnapshotIsAnnouncedWhenComplete)
{
    room->snapshotEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    Snapshot({Platform(0, "me"), Platform(90001, "a", 3, 1, 0x1 | 0x2)}, 3);
    EXPECT_EQ(room->active, 0u);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(WaitForSingleObject(room->snapshotEvent, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    Snapshot({Platform(90002, "b", 3, 0, 0, 1)}, 3);
    EXPECT_EQ(room->active, 1u);
    ASSERT_EQ(Codes(), (std::vector<P>{{LEK_ROOM_PLAYER, LRP_SNAPSHOT}}));
    EXPECT_EQ(notices[0].count, 3u);
    EXPECT_EQ(WaitForSingleObject(room->snapshotEvent, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    // The own entry (id 0) became the own-player record.
    ASSERT_NE(room->ownPlayer, nullptr);
    EXPECT_EQ(room->ownPlayer->userId, kOwn);
    // Status bits 0x1 and 0x2 together give the ready state, while the looking-on mark of the
    // other player gives the looking state even though its status is 0.
    EXPECT_EQ(session.Store().GetState(room, 90001), static_cast<uint32_t>(PS_READY));
    EXPECT_EQ(session.Store().GetState(room, 90002), static_cast<uint32_t>(PS_LOOKING));
}

// Regression: a snapshot that came after a failed or timed-out opening
// touched the maps the opening had freed.
TEST_F(RoomHandlers, SnapshotAfterAFailedOpeningTouchesNoFreedMaps)
{
    // Leaves the room record alive with its maps gone. A late snapshot must be dropped without
    // opening the room or telling the window, and TearDown must still be able to release such a
    // record.
    CRoomStore::Free(room);
    ASSERT_EQ(room->players, nullptr);
    Snapshot({Platform(0, "me")}, 1);
    EXPECT_EQ(room->active, 0u);
    EXPECT_TRUE(notices.empty());
}

// Regression: the own-player pointer was left on a freed record.
TEST_F(RoomHandlers, OwnPlayerPointerGoesWithTheOwnRecord)
{
    struct Case {
        uint32_t event;
    };
    for (uint32_t event : {RE_PLAYER_LEAVE, RE_PLAYER_REMOVED}) {
        SCOPED_TRACE(event);
        // Both events use the same room, and the first pass leaves it closing and busy. Without
        // this reset the next snapshot would be ignored as an event of a closing room, and the
        // room could not become active again.
        room->closing = 0;
        room->busy = 0;
        room->active = 0;
        OpenWithThree();
        ASSERT_NE(room->ownPlayer, nullptr);
        if (event == RE_PLAYER_LEAVE) {
            PlayerEvent(RE_PLAYER_LEAVE, 0);
        } else {
            MRL_EV_REMOVED_DATA d{kRoomId, 1, 2, 0};
            Event(RE_PLAYER_REMOVED, &d);
        }
        EXPECT_EQ(room->ownPlayer, nullptr);
        // When the own player goes, the room is marked closing and busy in the same step, and the
        // pointer to the own record is cleared with the record.
        EXPECT_EQ(room->closing, 1);
        EXPECT_EQ(room->busy, 1);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].id, kOwn);
        EXPECT_EQ(notices[0].code, event == RE_PLAYER_LEAVE ? LRP_LEFT : LRP_REMOVED);
        // Once closing, events are acknowledged without handling.
        PlayerEvent(RE_PLAYER_LEAVE, 90002);
        EXPECT_EQ(notices.size(), 1u);
    }
}

// Eight notices come from seven events. The locked sit reports the seat and the lock, the sit on a
// taken seat reports nothing, and the last departure reports the leaving and the unlocking.
TEST_F(RoomHandlers, SeatsReadinessLookOnAndLocks)
{
    OpenWithThree();
    SeatEvent(RE_PLAYER_SIT_LOCKED, 90002, 3, 1);
    SeatEvent(RE_PLAYER_SIT, 90001, 3, 1);  // taken by another: nothing
    PlayerEvent(RE_PLAYER_READY, 90002);
    SeatEvent(RE_PLAYER_LOOKON, kOwn, 3, 1);
    // The same player was named by the full id one line earlier and by 0 here, so both forms must
    // lead to the own record.
    PlayerEvent(RE_PLAYER_LOOKON_END, 0);  // the own player, not busy, looking on
    PlayerEvent(RE_PLAYER_STAND, 90001);   // as "left the table"
    PlayerEvent(RE_PLAYER_LEAVE_TABLE, 90002);
    EXPECT_EQ(Codes(),
              (std::vector<P>{{LEK_ROOM_PLAYER, LRP_SAT_DOWN},
                              {LEK_ROOM_TABLE, LRT_LOCK},
                              {LEK_ROOM_PLAYER, LRP_READY},
                              {LEK_ROOM_PLAYER, LRP_LOOKON},
                              {LEK_ROOM_PLAYER, LRP_LOOKON_END},
                              {LEK_ROOM_PLAYER, LRP_LEFT_TABLE},
                              {LEK_ROOM_PLAYER, LRP_LEFT_TABLE},
                              {LEK_ROOM_TABLE, LRT_LOCK}}));
    EXPECT_EQ(notices[1].value, 1u);
    EXPECT_EQ(notices[7].value, 0u);  // the last sitter left the locked table
    // A table record lives only as long as somebody sits there; after the last sitter left, the
    // lookup finds nothing.
    EXPECT_EQ(session.Store().FindTable(room, 3), nullptr);
}

// Follows a mark through a table game. Starting the game replaces the state of the seated players
// and drops an earlier mark; a mark set during play then survives the end event but not an
// explicit unmark.
TEST_F(RoomHandlers, MarksAndTableGames)
{
    OpenWithThree();
    SeatEvent(RE_PLAYER_SIT, 90002, 3, 1);
    PlayerEvent(RE_PLAYER_MARKED, 90001);
    EXPECT_EQ(session.Store().GetState(room, 90001), PS_SEATED | PS_MARK_BIT);
    MRL_EV_TABLE_DATA t{kRoomId, 3};
    Event(RE_TABLE_GAME_STARTED, &t);
    EXPECT_EQ(session.Store().GetState(room, 90001), static_cast<uint32_t>(PS_PLAYING));
    PlayerEvent(RE_PLAYER_MARKED, 90001);
    PlayerEvent(RE_PLAYER_MARK_ENDED, 90001);  // playing: the mark stays
    EXPECT_EQ(session.Store().GetState(room, 90001), PS_PLAYING | PS_MARK_BIT);
    PlayerEvent(RE_PLAYER_UNMARKED, 90001);
    EXPECT_EQ(session.Store().GetState(room, 90001), static_cast<uint32_t>(PS_PLAYING));
    PlayerEvent(RE_PLAYER_UNMARKED, 90001);  // no mark: nothing
    MRL_EV_TABLE_ENDED_DATA ended{kRoomId, 3, 2, nullptr, 0};
    Event(RE_TABLE_GAME_ENDED, &ended);
    // The end of the game puts the players back to seated, not to ready, so they have to declare
    // readiness again.
    EXPECT_EQ(session.Store().GetState(room, 90002), static_cast<uint32_t>(PS_SEATED));
    // Six notices for eight events: the ended mark during play and the second unmark change
    // nothing, so the window is not told.
    EXPECT_EQ(Codes(),
              (std::vector<P>{{LEK_ROOM_PLAYER, LRP_SAT_DOWN},
                              {LEK_ROOM_PLAYER, LRP_MARKED},
                              {LEK_ROOM_TABLE, LRT_GAME_STARTED},
                              {LEK_ROOM_PLAYER, LRP_MARKED},
                              {LEK_ROOM_PLAYER, LRP_UNMARKED},
                              {LEK_ROOM_TABLE, LRT_GAME_ENDED}}));
}

TEST_F(RoomHandlers, ValuesAndBeansReachTheStoreAndTheWindow)
{
    OpenWithThree();
    // A change for a player that the store does not hold is dropped, and with no row left the
    // window gets no notice, not even an empty one.
    MRL_PLAYER_VALUE_CHANGE unknown{};
    unknown.playerId = 77777;
    unknown.beans = 5;
    MRL_EV_VALUES_DATA d{kRoomId, &unknown, 1};
    Event(RE_PLAYER_VALUES_ADD, &d);
    EXPECT_TRUE(notices.empty());  // nobody the store knows

    // A set replaces the stored value instead of adding to it: the player entered with 1000 beans
    // and now has 2000, not 3000.
    MRL_PLAYER_VALUE_CHANGE set{};
    set.playerId = 90001;
    set.beans = 2000;
    set.score = 9;
    d = MRL_EV_VALUES_DATA{kRoomId, &set, 1};
    Event(RE_PLAYER_VALUES_SET, &d);
    MRL_BEANS_TAKEN taken{0, 90001, 300};
    MRL_EV_BEANS_DATA b{kRoomId, &taken, 1};
    Event(RE_PLAYER_BEANS_TAKEN, &b);
    // Both amounts of a gift count. From 2000, taking 300 leaves 1700, and giving 100 and 50
    // brings it to 1850.
    MRL_BEANS_GIVEN given{0, 90001, 100, 50};
    b = MRL_EV_BEANS_DATA{kRoomId, &given, 1};
    Event(RE_PLAYER_BEANS_GIVEN, &b);
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[0].value, 2000u);
    EXPECT_EQ(notices[1].value, 1700u);
    EXPECT_EQ(notices[2].value, 1850u);
    PLAYER_INFO info;
    ASSERT_EQ(session.Store().CopyPlayer(room, 90001, &info), 1);
    EXPECT_EQ(info.beans, 1850);
    // The score from the set must outlast the two bean events, which change the beans alone.
    EXPECT_EQ(info.score, 9);
}

TEST_F(RoomHandlers, CallsAndInvitationsFollowTheOptions)
{
    OpenWithThree();
    PUBLIC_CFG options{};
    std::vector<uint64_t> friends = {90002};
    ROOM_LOBBY_FACTS facts;
    // The options are read through a reference whenever an event asks for them, so each row below
    // takes effect without setting the facts again. The references are to locals and hold only
    // while this test runs.
    facts.publicOptions = [&] { return options; };
    facts.inPlayerList = [&](uint64_t id) {
        for (uint64_t f : friends)
            if (f == id)
                return true;
        return false;
    };
    session.SetLobbyFacts(facts);
    struct Case {
        uint8_t callMode, inviteMode;
        uint32_t type;
        uint64_t sender;
        bool shown;
    };
    // Type 1 follows the call mode and type 2 the invitation mode: 0 admits everybody, 1 friends
    // only, 2 nobody. The other mode is often set to the opposite, so mixing them up would fail.
    // Type 3 is shown under no mode tested here.
    const Case cases[] = {
        {0, 2, 1, 90001, true},  {1, 2, 1, 90001, false}, {1, 2, 1, 90002, true},
        {2, 0, 1, 90002, false}, {2, 0, 2, 90001, true},  {0, 1, 2, 90001, false},
        {0, 1, 2, 90002, true},  {0, 2, 2, 90002, false}, {0, 0, 3, 90001, false},
    };
    MRL_EV_SEAT_DATA invitation{kRoomId, 3, 0, 90001};
    for (const Case& c : cases) {
        notices.clear();
        options.callMode = c.callMode;
        options.inviteMode = c.inviteMode;
        MRL_EV_CALL_DATA d{c.sender, 42, c.type, &invitation};
        Event(RE_PLAYER_CALL, &d);
        SCOPED_TRACE(testing::Message() << "type " << c.type << " sender " << c.sender << " modes "
                                        << int(c.callMode) << int(c.inviteMode));
        ASSERT_EQ(notices.size(), c.shown ? 1u : 0u);
        if (c.shown) {
            EXPECT_EQ(notices[0].code, c.type == 1 ? LRP_CALL : LRP_INVITE);
            // A call names its sender, but an invitation names the player in the attached seat
            // record. In the friend's row 90002 sends it and the notice still says 90001.
            EXPECT_EQ(notices[0].id, c.type == 1 ? c.sender : 90001u);
        }
    }
}

// Own events that arrive while an own action runs are queued and run
// afterwards in arrival order.
TEST_F(RoomHandlers, BusyRoomRunsQueuedOwnEventsAfterwardsInOrder)
{
    OpenWithThree();
    // Seats the own player first, because leaving a table would otherwise have nothing to report.
    SeatEvent(RE_PLAYER_SIT, kOwn, 5, 0);
    notices.clear();
    room->busy = 1;
    PlayerEvent(RE_PLAYER_LEAVE_TABLE, 0);
    PlayerEvent(RE_PLAYER_LEAVE, 90002);  // not the own player: at once
    PlayerEvent(RE_PLAYER_LEAVE, 0);
    PlayerEvent(RE_PLAYER_LEAVE, 90001);  // still open: at once
    EXPECT_EQ(Codes(), (std::vector<P>{{LEK_ROOM_PLAYER, LRP_LEFT}, {LEK_ROOM_PLAYER, LRP_LEFT}}));
    // Only the two own events wait. The other players' departures were told at once, and the
    // second one shows that a queued own departure does not yet close the room.
    ASSERT_EQ(room->queuedActions->size(), 2u);
    notices.clear();
    // What the end of the busy action posts.
    auto* run = static_cast<ROOM_CALL*>(CRoomEventHandler::HandOffAlloc(sizeof(ROOM_CALL)));
    *run = ROOM_CALL{ROOM_CALL_RUN_QUEUED, 0, 0, 0, 0};
    // Posting does not run anything yet. The call waits in the window's message queue until it is
    // drained; the window handler then passes it to the session, which works through the queued
    // events.
    ASSERT_TRUE(session.PostRoomCall(room, run));
    DrainMessages();
    ASSERT_EQ(Codes(),
              (std::vector<P>{{LEK_ROOM_PLAYER, LRP_LEFT_TABLE}, {LEK_ROOM_PLAYER, LRP_LEFT}}));
    EXPECT_EQ(notices[0].id, kOwn);
    EXPECT_EQ(notices[1].id, kOwn);
    // The room starts closing only now, when the queued departure is carried out, and not when the
    // event arrived.
    EXPECT_EQ(room->closing, 1);
    EXPECT_EQ(room->ownPlayer, nullptr);
    EXPECT_TRUE(room->queuedActions->empty());
}

TEST_F(RoomHandlers, RoomLostWhileBusyIsToldAfterTheAction)
{
    OpenWithThree();
    room->busy = 1;
    // This event comes without data, so the handler must not read the pointer. While the room is
    // busy the loss is held back, and running the queue tells the window and marks the room
    // closing.
    Event(RE_ROOM_LOST, nullptr);
    EXPECT_TRUE(notices.empty());
    session.RunQueuedActions(room);
    EXPECT_EQ(Codes(), (std::vector<P>{{LEK_ROOM_LOST, 0}}));
    EXPECT_EQ(room->closing, 1);
}

}  // namespace
