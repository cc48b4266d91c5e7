// The Mirelle stand-in's world at the user's own table: bots come to its
// free seats and get ready, a full ready table starts its game with the
// user and ends it a few steps later, all under MRLT_StepWorld, with the
// steps the README promises; and the test control that steps to a start or
// an end.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "outside/mirelle/include/mirelle.h"
#include "outside/mirelle/include/mirelle_test.h"
#include "tests/support/wait.h"

namespace {

using testsupport::WaitUntil;

constexpr uint64_t kDemoId = 10001;

int __stdcall KeepWaiting(uint32_t, void*)
{
    return 1;
}

uint16_t NetPort(uint16_t port)
{
    return static_cast<uint16_t>((port >> 8) | (port << 8));
}

// What the events tell about one table, in delivery order: "sit<seat>",
// "ready" (a sitter there), "stand" (a sitter leaves), "start", "data",
// "notice", "end"; and the end's records.
struct TableStory {
    uint32_t table = 0;
    std::mutex lock;
    std::vector<std::string> story;
    std::map<uint64_t, uint32_t> sitters;  // bot id -> seat
    uint32_t endedValue = 0;
    std::vector<MRL_PLAYER_VALUE_CHANGE> deltas;
    std::vector<MRL_BEANS_TAKEN> taken;
    std::vector<MRL_BEANS_GIVEN> given;
    std::vector<MRL_ROOM_PLAYER> snapshot;  // the last snapshot
    int flushes = 0;                        // kFlushEvent seen

    std::vector<std::string> Story()
    {
        std::lock_guard<std::mutex> guard(lock);
        return story;
    }
};

template <class T>
T Field(const void* data, size_t offset)
{
    T value;
    memcpy(&value, static_cast<const uint8_t*>(data) + offset, sizeof value);
    return value;
}

// Not an event of the platform: pushed behind the world's events, its
// delivery shows that all queued before it were delivered.
constexpr uint32_t kFlushEvent = 1000;

int __stdcall StoryHook(uint32_t event, const void* data, void* context)
{
    auto* t = static_cast<TableStory*>(context);
    std::lock_guard<std::mutex> guard(t->lock);
    switch (event) {
    case kFlushEvent: ++t->flushes; break;
    case MRL_EV_SNAPSHOT: {
        const auto* d = static_cast<const MRL_EV_SNAPSHOT_DATA*>(data);
        t->snapshot.assign(d->entries, d->entries + d->entryCount);
        break;
    }
    case MRL_EV_PLAYER_SIT:
    case MRL_EV_PLAYER_SIT_LOCKED: {
        const auto* d = static_cast<const MRL_EV_SEAT_DATA*>(data);
        if (d->table == t->table) {
            t->sitters[d->playerId] = d->seat;
            t->story.push_back("sit" + std::to_string(d->seat));
        }
        break;
    }
    case MRL_EV_PLAYER_READY:
    case MRL_EV_PLAYER_STAND:
    case MRL_EV_LEAVE_TABLE:
    case MRL_EV_PLAYER_MARKED: {
        const auto* d = static_cast<const MRL_EV_PLAYER_DATA*>(data);
        if (t->sitters.count(d->playerId)) {
            t->story.push_back(event == MRL_EV_PLAYER_READY    ? "ready"
                                   : event == MRL_EV_PLAYER_MARKED ? "marked"
                                                                   : "stand");
            if (event != MRL_EV_PLAYER_READY && event != MRL_EV_PLAYER_MARKED)
                t->sitters.erase(d->playerId);
        }
        break;
    }
    case MRL_EV_TABLE_SEATS:
        if (static_cast<const MRL_EV_SEATS_DATA*>(data)->table == t->table)
            t->story.push_back("renumbered");
        break;
    case MRL_EV_TABLE_GAME_STARTED:
        if (static_cast<const MRL_EV_TABLE_DATA*>(data)->table == t->table)
            t->story.push_back("start");
        break;
    case MRL_EV_GAME_DATA:
        if (static_cast<const MRL_EV_TRANSFER_DATA*>(data)->table == t->table)
            t->story.push_back("data");
        break;
    case MRL_EV_GAME_NOTICE:
        if (static_cast<const MRL_EV_NOTICE_DATA*>(data)->table == t->table)
            t->story.push_back("notice");
        break;
    case MRL_EV_TABLE_GAME_ENDED: {
        const auto* d = static_cast<const MRL_EV_TABLE_ENDED_DATA*>(data);
        if (d->table == t->table) {
            t->story.push_back("end");
            t->endedValue = d->value;
            t->deltas.clear();
        }
        break;
    }
    case MRL_EV_VALUES_ADD: {
        // The end's deltas follow its event 14 at once.
        const auto* d = static_cast<const MRL_EV_VALUES_DATA*>(data);
        if (!t->story.empty() && t->story.back() == "end" && t->deltas.empty())
            t->deltas.assign(d->entries, d->entries + d->count);
        break;
    }
    case MRL_EV_BEANS_TAKEN: {
        const auto* d = static_cast<const MRL_EV_BEANS_DATA*>(data);
        if (!t->story.empty() && t->story.back() == "end" && t->taken.empty()) {
            const auto* e = static_cast<const MRL_BEANS_TAKEN*>(d->entries);
            t->taken.assign(e, e + d->count);
        }
        break;
    }
    case MRL_EV_BEANS_GIVEN: {
        const auto* d = static_cast<const MRL_EV_BEANS_DATA*>(data);
        if (!t->story.empty() && t->story.back() == "end" && t->given.empty()) {
            const auto* e = static_cast<const MRL_BEANS_GIVEN*>(d->entries);
            t->given.assign(e, e + d->count);
        }
        break;
    }
    default: break;
    }
    return 0;
}

class MirelleTable : public ::testing::Test {
protected:
    void SetUp() override { MRLT_Reset(); }
    void TearDown() override
    {
        if (m_room)
            MRL_ExitRoom(m_room, 1000, KeepWaiting, nullptr);
        MRLT_Reset();
    }

    // Logs `user` in to the built-in world.
    void LogIn(const char* user, const char* password)
    {
        MRL_HOST_PORT locator{0x0100007F, NetPort(6000)};
        int32_t start = 0;
        MRL_SERVER_ENTRY servers[8];
        int32_t count = 8;
        ASSERT_EQ(MRL_GetServerAddr(&locator, 1, &start, 0, nullptr, 15000, KeepWaiting, nullptr,
                                    servers, &count),
                  0u);
        MRL_HOST_PORT host{servers[0].address, servers[0].port};
        uint32_t session = 0, token = 0;
        ASSERT_EQ(MRL_ConnectToServerEx(&host, 1, &session, nullptr, 15000, KeepWaiting, nullptr,
                                        &token),
                  0u);
        ASSERT_EQ(MRL_Login(2, user, password, 15000, KeepWaiting, nullptr), 0u);
        uint8_t challenge[8];
        ASSERT_EQ(MRL_LoginWithHostInfo(token, 2, user, password, 15000, KeepWaiting, nullptr,
                                        challenge),
                  0u);
    }

    // Enters a world room with demo logged in; its events go to `story`.
    void Enter(uint32_t roomId, TableStory* story)
    {
        LogIn("demo", "demo123");
        MRL_HOST_PORT host{0x0100007F, NetPort(7101)};
        MRL_ROOM_ENTRY_ANSWER answer;
        ASSERT_EQ(MRL_EnterRoomEx(&host, 1, roomId, -1, KeepWaiting, nullptr, StoryHook, story,
                                  &m_room, &answer),
                  0u);
    }

    // Waits until every event queued so far has been delivered.
    ::testing::AssertionResult Flush(TableStory& t)
    {
        int before;
        {
            std::lock_guard<std::mutex> guard(t.lock);
            before = t.flushes;
        }
        const uint32_t word = 0;
        MRLT_PushRoomEvent(m_room, kFlushEvent, &word, sizeof word, nullptr, 0, 0);
        return WaitUntil([&] {
            std::lock_guard<std::mutex> guard(t.lock);
            return t.flushes > before;
        });
    }

    // Once every queued event is delivered, the table's story is `expected`.
    ::testing::AssertionResult StoryIs(TableStory& t, const std::vector<std::string>& expected)
    {
        if (!Flush(t))
            return ::testing::AssertionFailure() << "events not delivered";
        const std::vector<std::string> story = t.Story();
        if (story == expected)
            return ::testing::AssertionSuccess();
        std::string text;
        for (const std::string& s : story)
            text += s + " ";
        return ::testing::AssertionFailure() << "story: " << text;
    }

    // A story that outlives the room whose hook writes it: the fixture's
    // rooms are left in TearDown.
    TableStory& NewStory(uint32_t table)
    {
        m_stories.emplace_back();
        m_stories.back().table = table;
        return m_stories.back();
    }

    uint32_t m_room = 0;
    std::deque<TableStory> m_stories;
};

int64_t DemoBeans(uint32_t kind)
{
    MRL_RESOURCE_RECORD record{};
    EXPECT_EQ(MRL_GetGameResource(kind, 15000, KeepWaiting, nullptr, &record), 0u);
    return record.amount;
}

TEST_F(MirelleTable, BotsFillTheUsersTableAndPlayOneGameWithTheUser)
{
    TableStory& t = NewStory(5);
    ASSERT_NO_FATAL_FAILURE(Enter(10111, &t));
    const int64_t beansBefore = DemoBeans(101);
    ASSERT_EQ(MRL_SitdownToTable(m_room, 5, 1, 15000, KeepWaiting, nullptr, nullptr), 0u);

    // Two steps seat a bot in each free seat, two more make them ready;
    // without the user's ready the table waits, whatever else the bots do.
    MRLT_StepWorld(4);
    EXPECT_TRUE(StoryIs(t, {"sit0", "sit2", "ready", "ready"}));
    MRLT_StepWorld(6);
    EXPECT_TRUE(StoryIs(t, {"sit0", "sit2", "ready", "ready"}));

    // The user's ready starts the game at the next step; it gets game data,
    // a notice, and ends at the third step.
    ASSERT_EQ(MRL_PreparedBySitdown(m_room, 15000, KeepWaiting, nullptr), 0u);
    MRLT_StepWorld(1);
    EXPECT_TRUE(StoryIs(t, {"sit0", "sit2", "ready", "ready", "start"}));

    // Meanwhile a fresh snapshot shows the user and both bots playing there.
    ASSERT_EQ(MRL_SetEventMonitor(m_room, 1, -1, KeepWaiting, nullptr), 0u);
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> guard(t.lock);
        return !t.snapshot.empty();
    }));
    {
        std::lock_guard<std::mutex> guard(t.lock);
        EXPECT_EQ(t.snapshot[0].id, 0u);
        EXPECT_EQ(t.snapshot[0].table, 5u);
        EXPECT_EQ(t.snapshot[0].seat, 1u);
        EXPECT_EQ(t.snapshot[0].status, 0x7u);
        int playing = 0;
        for (const MRL_ROOM_PLAYER& p : t.snapshot)
            playing += p.id != 0 && p.table == 5 && p.status == 0x7;
        EXPECT_EQ(playing, 2);
    }

    MRLT_StepWorld(3);
    EXPECT_TRUE(StoryIs(t, {"sit0", "sit2", "ready", "ready", "start", "data", "notice", "end"}));

    // The end: three sitters in seat order, the user in seat 1; the scores
    // sum to 0, the losers pay 100 each to the winner, and the user's beans
    // of the game follow.
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> guard(t.lock);
        return !t.given.empty();
    }));
    std::lock_guard<std::mutex> guard(t.lock);
    EXPECT_EQ(t.endedValue, 3u);
    ASSERT_EQ(t.deltas.size(), 3u);
    EXPECT_EQ(t.deltas[1].playerId, kDemoId);
    EXPECT_EQ(t.sitters.at(t.deltas[0].playerId), 0u);
    EXPECT_EQ(t.sitters.at(t.deltas[2].playerId), 2u);
    int score = 0;
    for (const MRL_PLAYER_VALUE_CHANGE& d : t.deltas) {
        score += d.score;
        EXPECT_EQ(d.counter1, 1u);
    }
    EXPECT_EQ(score, 0);
    const auto winner = std::find_if(t.deltas.begin(), t.deltas.end(),
                                     [](const MRL_PLAYER_VALUE_CHANGE& d) { return d.counter2 == 1; });
    ASSERT_NE(winner, t.deltas.end());
    ASSERT_EQ(t.taken.size(), 2u);
    ASSERT_EQ(t.given.size(), 1u);
    EXPECT_EQ(t.given[0].playerId, winner->playerId);
    EXPECT_EQ(t.given[0].a, 200u);
    for (const MRL_BEANS_TAKEN& p : t.taken) {
        EXPECT_NE(p.playerId, winner->playerId);
        EXPECT_EQ(p.amount, 100u);
    }
    EXPECT_EQ(DemoBeans(101) - beansBefore, winner->playerId == kDemoId ? 200 : -100);
}

TEST_F(MirelleTable, TheStartTakesTwoStepsPerFreeSeatAndOneMoreAndTheEndThree)
{
    // Rooms of two, three and four seats, the user ready before the first
    // step: the bound the README gives is reached exactly.
    const struct {
        uint32_t room;
        uint32_t seats;
    } cases[] = {{20111, 2}, {10111, 3}, {10211, 4}};
    for (const auto& c : cases) {
        MRLT_Reset();
        TableStory& t = NewStory(7);
        ASSERT_NO_FATAL_FAILURE(Enter(c.room, &t));
        ASSERT_EQ(MRL_SitdownToTable(m_room, 7, 0, 15000, KeepWaiting, nullptr, nullptr), 0u);
        ASSERT_EQ(MRL_PreparedBySitdown(m_room, 15000, KeepWaiting, nullptr), 0u);
        uint32_t steps = 99;
        EXPECT_EQ(MRLT_StepUserTable(c.room, 1, &steps), 0u) << c.room;
        EXPECT_EQ(steps, 2 * (c.seats - 1) + 1) << c.room;
        // Already running: nothing to do.
        EXPECT_EQ(MRLT_StepUserTable(c.room, 1, &steps), 0u) << c.room;
        EXPECT_EQ(steps, 0u) << c.room;
        EXPECT_EQ(MRLT_StepUserTable(c.room, 0, &steps), 0u) << c.room;
        EXPECT_EQ(steps, 3u) << c.room;
        std::vector<std::string> story;
        for (uint32_t seat = 1; seat < c.seats; ++seat)
            story.push_back("sit" + std::to_string(seat));
        for (uint32_t seat = 1; seat < c.seats; ++seat)
            story.push_back("ready");
        for (const char* s : {"start", "data", "notice", "end"})
            story.push_back(s);
        EXPECT_TRUE(StoryIs(t, story)) << c.room;
        MRL_ExitRoom(m_room, 1000, KeepWaiting, nullptr);
        m_room = 0;
    }
}

TEST_F(MirelleTable, OnlyASeatedUserHasATableToStep)
{
    TableStory& t = NewStory(3);
    ASSERT_NO_FATAL_FAILURE(Enter(10111, &t));
    uint32_t steps = 99;
    // Not seated, or a room not entered.
    EXPECT_EQ(MRLT_StepUserTable(10111, 1, &steps), 2u);
    EXPECT_EQ(steps, 0u);
    ASSERT_EQ(MRL_SitdownToTable(m_room, 3, 2, 15000, KeepWaiting, nullptr, nullptr), 0u);
    EXPECT_EQ(MRLT_StepUserTable(10112, 1, &steps), 2u);
    // Seated but not ready: the bots come and get ready, the game never
    // starts, and the bound ends the stepping.
    EXPECT_EQ(MRLT_StepUserTable(10111, 1, &steps), 4u);
    EXPECT_EQ(steps, static_cast<uint32_t>(MRLT_USER_TABLE_STEPS));
    EXPECT_TRUE(StoryIs(t, {"sit0", "sit1", "ready", "ready"}));
    // Ready, then not ready again: still no game.
    ASSERT_EQ(MRL_PreparedBySitdown(m_room, 15000, KeepWaiting, nullptr), 0u);
    ASSERT_EQ(MRL_CancelPrepared(m_room, 15000, KeepWaiting, nullptr), 0u);
    EXPECT_EQ(MRLT_StepUserTable(10111, 1, &steps), 4u);
    // Looking on is no seat; leaving the table neither.
    ASSERT_EQ(MRL_EnterLookon(m_room, 0, 0, 90001, 0, 15000, KeepWaiting, nullptr, nullptr), 0u);
    EXPECT_EQ(MRLT_StepUserTable(10111, 1, &steps), 2u);
    ASSERT_EQ(MRL_SitdownToTable(m_room, 3, 2, 15000, KeepWaiting, nullptr, nullptr), 0u);
    ASSERT_EQ(MRL_PreparedBySitdown(m_room, 15000, KeepWaiting, nullptr), 0u);
    ASSERT_EQ(MRL_LeaveTable(m_room, 15000, KeepWaiting, nullptr), 0u);
    EXPECT_EQ(MRLT_StepUserTable(10111, 1, &steps), 2u);
    // The bots keep the user's seat free: sitting there again works, and
    // with the ready the game starts at the next step.
    ASSERT_EQ(MRL_SitdownToTable(m_room, 3, 2, 15000, KeepWaiting, nullptr, nullptr), 0u);
    ASSERT_EQ(MRL_PreparedBySitdown(m_room, 15000, KeepWaiting, nullptr), 0u);
    EXPECT_EQ(MRLT_StepUserTable(10111, 1, &steps), 0u);
    EXPECT_EQ(steps, 1u);
}

}  // namespace
