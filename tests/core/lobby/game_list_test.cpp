// The game-list maps: room-count items into the maps, the refresh's summary
// records in their order, the arrays built from the maps, and concurrent use
// by a refresh and an enumeration.
#include "core/lobby/game_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Stands in the id fields that do not apply to a summary record: the server of a kind record, the
// kind of a category record, the category of the total. A server whose kind has left the map gets
// it as its category too.
constexpr uint32_t kNone = 0xFFFFFFFFu;

// Builds a raw kind record by byte offset: id at 0, category at 4, name at 16, program file at
// 816. The strings are copied without their terminators, so the zero fill is what ends them, and a
// name has to fit its field.
RecordBytes Kind(uint32_t id, uint32_t category, const char* name = "kind")
{
    RecordBytes k(kLibGameKindSize, 0);
    WriteU32(k.data(), 0, id);
    WriteU32(k.data(), 4, category);
    memcpy(k.data() + 16, name, strlen(name));
    memcpy(k.data() + 816, "game.exe", 8);
    return k;
}

// The group number sits at offset 302, which is not a multiple of four, so the fields are written
// by byte offset and not through a struct.
RecordBytes Server(uint32_t id, uint32_t kind, uint32_t group, const char* name)
{
    RecordBytes s(kLibGameServerSize, 0);
    WriteU32(s.data(), 0, id);
    WriteU32(s.data(), 4, kind);
    memcpy(s.data() + 8, name, strlen(name));
    WriteU32(s.data(), 302, group);
    return s;
}

// Puts the room's name at offset 32. The record is otherwise zero, which makes two calls with the
// same arguments equal byte for byte.
RecordBytes Room(uint32_t id, uint32_t server, const char* name)
{
    RecordBytes r(kLibGameRoomSize, 0);
    WriteU32(r.data(), 0, id);
    WriteU32(r.data(), 4, server);
    memcpy(r.data() + 32, name, strlen(name));
    return r;
}

// The argument order is the order of the words in the record: room at 0, kind at 4, server at 8,
// online at 12, group at 16.
RecordBytes CountItem(uint32_t room, uint32_t kind, uint32_t server, uint32_t online,
                      uint32_t group)
{
    RecordBytes item(kLibRoomCountSize, 0);
    const uint32_t words[5] = {room, kind, server, online, group};
    memcpy(item.data(), words, sizeof words);
    return item;
}

// Compares the raw bytes, so a difference in any field is enough to fail.
bool Same(const ONLINE_COUNT& a, const ONLINE_COUNT& b)
{
    return memcmp(&a, &b, sizeof a) == 0;
}

// Server, kind and category are printed as signed numbers, so that kNone shows as -1. The longest
// text is seven numbers, six commas and two braces, at most 81 characters, which fits the buffer.
std::string Show(const ONLINE_COUNT& c)
{
    char text[128];
    snprintf(text, sizeof text, "{%u,%u,%d,%u,%d,%d,%u}", c.type, c.roomId,
             static_cast<int>(c.serverId), c.serverGroupId, static_cast<int>(c.kindId),
             static_cast<int>(c.category), c.onlineCount);
    return text;
}

// The size check returns from this helper before the loop would index the shorter vector; the
// calling test itself goes on after it.
void ExpectRecords(const std::vector<ONLINE_COUNT>& expected, const std::vector<ONLINE_COUNT>& got)
{
    ASSERT_EQ(expected.size(), got.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(Same(expected[i], got[i]))
            << i << ": want " << Show(expected[i]) << " got " << Show(got[i]);
    }
}

// Two kinds (category 1 and 2), three servers, two groups of kind 10.
class GameListFixture : public ::testing::Test {
protected:
    // The kinds go in first because AddRoomCount ignores an item whose kind the map does not hold.
    void SetUp() override
    {
        ASSERT_TRUE(maps.AddKind(Kind(10, 1, "斗地主").data()));
        ASSERT_TRUE(maps.AddKind(Kind(20, 2, "象棋").data()));
    }

    // Requires that the item is stored. The arguments are in the order of CountItem, with the
    // group last.
    void Count(uint32_t room, uint32_t kind, uint32_t server, uint32_t online, uint32_t group)
    {
        ONLINE_COUNT record{};
        ASSERT_EQ(CGameListMaps::COUNT_STORED,
                  maps.AddRoomCount(CountItem(room, kind, server, online, group).data(), &record));
    }

    // The sums the tests rely on: server 101 has 5 + 7 = 12, 102 has 4, 103 has 3, 201 has 11.
    // Group 1 spans servers 101 and 103 and has 15, kind 10 has 19, kind 20 has 11, and the total
    // is 30.
    void CountAll()
    {
        Count(1001, 10, 101, 5, 1);
        Count(1002, 10, 101, 7, 1);
        Count(1003, 10, 102, 4, 2);
        Count(1004, 10, 103, 3, 1);
        Count(2001, 20, 201, 11, 9);
    }

    CGameListMaps maps;
};

TEST_F(GameListFixture, RoomItemRecordAndCounts)
{
    ONLINE_COUNT record{};
    ASSERT_EQ(CGameListMaps::COUNT_STORED,
              maps.AddRoomCount(CountItem(1001, 10, 101, 5, 1).data(), &record));
    // The item carries no category; the 1 in the record comes from kind 10 in the map.
    EXPECT_TRUE(Same(ONLINE_COUNT{OCT_ROOM, 1001, 101, 1, 10, 1, 5}, record)) << Show(record);
    CountAll();  // room 1001 again: its count is replaced, the others add up
    EXPECT_EQ(5u, maps.RoomOnline(1001));
    EXPECT_EQ(17u, maps.ServerOnline(101));  // 5 + 5 + 7
    // 5 from the single item, then 5 + 7 + 4 + 3 = 19 from CountAll. Server and kind counts add up
    // until ResetCounts, while a room's count is replaced.
    EXPECT_EQ(24u, maps.KindOnline(10));
    // Six items went in, but room 1001 came twice and keeps one entry.
    EXPECT_EQ(5u, maps.RoomCount());
    EXPECT_EQ(4u, maps.ServerCount());
}

// The item must leave no trace: a room or server entered without its kind would turn up in the
// summary.
TEST_F(GameListFixture, ItemOfAnUnknownKindChangesNothing)
{
    ONLINE_COUNT record{};
    EXPECT_EQ(CGameListMaps::COUNT_IGNORED,
              maps.AddRoomCount(CountItem(9001, 99, 901, 50, 1).data(), &record));
    EXPECT_EQ(0u, maps.RoomCount());
    EXPECT_EQ(0u, maps.ServerCount());
    std::vector<ONLINE_COUNT> summary;
    ASSERT_TRUE(maps.BuildSummary(&summary));
    EXPECT_TRUE(summary.empty());
}

TEST_F(GameListFixture, SummaryInSendingOrder)
{
    // Reset, count, summarise is also the order in which the refresh thread of the concurrency
    // test uses the maps.
    maps.ResetCounts();
    CountAll();
    std::vector<ONLINE_COUNT> summary;
    ASSERT_TRUE(maps.BuildSummary(&summary));
    // Servers, groups, kinds and categories each come in ascending order and each add up to the
    // total: 12 + 4 + 3 + 11, 15 + 4 + 11 and 19 + 11 are all 30.
    ExpectRecords(
        {
            {OCT_SERVER, 0, 101, 0, 10, 1, 12},
            {OCT_SERVER, 0, 102, 0, 10, 1, 4},
            {OCT_SERVER, 0, 103, 0, 10, 1, 3},
            {OCT_SERVER, 0, 201, 0, 20, 2, 11},
            {OCT_SERVER_GROUP, 0, 101, 1, 10, 1, 15},  // first server of group 1 in id order
            {OCT_SERVER_GROUP, 0, 102, 2, 10, 1, 4},
            {OCT_SERVER_GROUP, 0, 201, 9, 20, 2, 11},
            {OCT_KIND, 0, kNone, 0, 10, 1, 19},
            {OCT_KIND, 0, kNone, 0, 20, 2, 11},
            {OCT_CATEGORY, 0, kNone, 0, kNone, 1, 19},
            {OCT_CATEGORY, 0, kNone, 0, kNone, 2, 11},
            {OCT_TOTAL, 0, kNone, 0, kNone, kNone, 30},
        },
        summary);
}

// A reset sets the counts of servers and kinds to zero but keeps their entries, so the summary has
// its full length.
TEST_F(GameListFixture, ResetKeepsRoomCountsOnly)
{
    CountAll();
    maps.ResetCounts();
    EXPECT_EQ(5u, maps.RoomOnline(1001));
    EXPECT_EQ(0u, maps.ServerOnline(101));
    EXPECT_EQ(0u, maps.KindOnline(10));
    std::vector<ONLINE_COUNT> summary;
    ASSERT_TRUE(maps.BuildSummary(&summary));
    // 4 servers, 3 groups, 2 kinds, 2 categories and the total.
    ASSERT_EQ(12u, summary.size());
    for (const ONLINE_COUNT& c : summary)
        EXPECT_EQ(0u, c.onlineCount) << Show(c);
}

TEST_F(GameListFixture, NoCategoriesMeansNoTotal)
{
    CountAll();
    // A fresh kind enumeration empties the kind map (and the categories);
    // the servers stay.
    maps.ClearKinds();
    // Kind 20 is entered again, but no room is counted after that, and the summary is expected to
    // end with the kind records.
    ASSERT_TRUE(maps.AddKind(Kind(20, 2).data()));
    std::vector<ONLINE_COUNT> summary;
    ASSERT_TRUE(maps.BuildSummary(&summary));
    ASSERT_FALSE(summary.empty());
    EXPECT_EQ(OCT_KIND, summary.back().type);
    EXPECT_EQ(kNone, summary[0].category);  // server 101's kind is gone
    for (const ONLINE_COUNT& c : summary)
        EXPECT_NE(OCT_TOTAL, c.type);
}

TEST_F(GameListFixture, NoServersMeansNoSummary)
{
    // The vector starts with one record, so finding it empty shows that BuildSummary cleared it.
    // The fixture's two kinds are in the map, yet without a server there is nothing to report.
    std::vector<ONLINE_COUNT> summary{ONLINE_COUNT{}};
    ASSERT_TRUE(maps.BuildSummary(&summary));
    EXPECT_TRUE(summary.empty());
}

TEST_F(GameListFixture, KindEntriesInIdOrder)
{
    // Kind 5 is added last and expected first, which tells id order from the order of insertion.
    ASSERT_TRUE(maps.AddKind(Kind(5, 4, "连连看").data()));
    // The count of 99 must be overwritten by the call.
    GAME_KIND_LIST list{99, nullptr};
    ASSERT_EQ(0u, maps.BuildKindEntries("C:\\Lobby\\", &list));
    ASSERT_EQ(3u, list.count);
    EXPECT_EQ(5u, list.entries[0].kindId);
    EXPECT_EQ(10u, list.entries[1].kindId);
    EXPECT_EQ(20u, list.entries[2].kindId);
    // The folder is put in front of the record's program file as given, so it has to end with a
    // backslash.
    EXPECT_EQ("C:\\Lobby\\game.exe", std::string(list.entries[0].programPath));
    EXPECT_EQ("象棋", maps.KindName(20));
    EXPECT_EQ("", maps.KindName(99));
    // The array belongs to the caller and is released with free.
    free(list.entries);

    maps.ClearKinds();
    // The pointer value 1 is a marker that is not dereferenced. With no kinds the call has to
    // replace it with null and set the count to 0, so a caller can pass the result to free.
    list = GAME_KIND_LIST{99, reinterpret_cast<GAME_KIND_ENTRY*>(1)};
    ASSERT_EQ(0u, maps.BuildKindEntries("C:\\", &list));
    EXPECT_EQ(0u, list.count);
    EXPECT_EQ(nullptr, list.entries);
}

TEST_F(GameListFixture, RefreshKnownRecordsOnly)
{
    Count(1001, 10, 101, 5, 1);
    EXPECT_EQ("", maps.ServerName(101, nullptr));  // the zeroed record has no name yet
    // The return value is the count held for the server, 5 from the item above; the call also puts
    // the fresh record, and with it the name, into the map.
    EXPECT_EQ(5u, maps.RefreshServer(Server(101, 10, 1, "一区").data()));
    uint32_t kind = 0;
    EXPECT_EQ("一区", maps.ServerName(101, &kind));
    EXPECT_EQ(10u, kind);
    // A server the refresh has not seen: count 0, not entered.
    EXPECT_EQ(0u, maps.RefreshServer(Server(555, 10, 1, "新区").data()));
    EXPECT_EQ(1u, maps.ServerCount());
    // The 77 has to survive: a lookup that finds no server leaves the caller's kind as it was.
    kind = 77;
    EXPECT_EQ("", maps.ServerName(555, &kind));
    EXPECT_EQ(77u, kind);

    // Room 1001 has been counted, 1099 has not. Both must appear in the array, the second with
    // count 0, but the map still holds one room afterwards.
    std::vector<RecordBytes> rooms{Room(1001, 101, "甲"), Room(1099, 101, "乙")};
    GAME_ROOM_LIST list{};
    ASSERT_EQ(0u, maps.BuildRoomEntries(rooms, &list));
    ASSERT_EQ(2u, list.count);
    EXPECT_EQ(5u, list.entries[0].online);
    EXPECT_EQ("甲", std::string(list.entries[0].name));
    EXPECT_EQ(0u, list.entries[1].online);
    EXPECT_EQ(1u, maps.RoomCount());
    RecordBytes stored;
    ASSERT_TRUE(maps.CopyRoom(1001, &stored));
    EXPECT_EQ(rooms[0], stored);  // replaced by the fresh record
    free(list.entries);

    // An empty input resets the count of 7 to 0 and still reports success.
    list = GAME_ROOM_LIST{7, nullptr};
    ASSERT_EQ(0u, maps.BuildRoomEntries({}, &list));
    EXPECT_EQ(0u, list.count);
}

TEST_F(GameListFixture, ServerGroupsInOrderOfTheirFirstServer)
{
    CountAll();
    // Platform order: group 2 first, then 1, then 3 (not counted yet).
    std::vector<RecordBytes> servers{Server(102, 10, 2, "二区"), Server(101, 10, 1, "一区"),
                                     Server(103, 10, 1, "一区B"), Server(104, 10, 3, "三区")};
    SERVER_GROUP_LIST list{};
    ASSERT_EQ(0u, maps.BuildServerGroups(10, servers, &list));
    ASSERT_EQ(3u, list.count);
    // Group 1 takes the name of server 101, the first of its servers in the given order, and the
    // counts of both: 12 + 3 = 15. Group 3 has a server with no counted room, so its count is 0.
    const struct {
        uint32_t group;
        const char* name;
        uint32_t online;
    } want[] = {{2, "二区", 4}, {1, "一区", 15}, {3, "三区", 0}};
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(10u, list.entries[i].kindId);
        EXPECT_EQ(want[i].group, list.entries[i].groupId);
        EXPECT_EQ(want[i].name, std::string(list.entries[i].name));
        EXPECT_EQ(want[i].online, list.entries[i].online);
    }
    // Released before the next call, which fills the same list again.
    free(list.entries);
    EXPECT_EQ("一区", maps.ServerName(101, nullptr));  // known servers refreshed

    // A kind the map does not hold: one zeroed entry per group, result 0.
    ASSERT_EQ(0u, maps.BuildServerGroups(77, servers, &list));
    ASSERT_EQ(3u, list.count);
    // Whole entries are compared, so kind, group, name and count must all be zero. The kind asked
    // for decides this, not the kind 10 in the server records.
    SERVER_GROUP_ENTRY zero{};
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(0, memcmp(&zero, &list.entries[i], sizeof zero));
    free(list.entries);
}

// The refresh worker (counts and summaries) and an enumeration worker
// (emptying and rebuilding the kinds, building arrays) at the same time.
TEST(GameListConcurrency, RefreshAndEnumerationsTogether)
{
    CGameListMaps maps;
    // Kinds 1 to 8 fall into categories 1, 2, 3, 4, 0, 1, 2, 3, so some categories hold two kinds.
    for (uint32_t k = 1; k <= 8; ++k)
        maps.AddKind(Kind(k, k % 5).data());
    std::atomic<bool> stop{false};
    std::atomic<uint32_t> summaries{0};
    std::thread refresh([&] {
        std::vector<ONLINE_COUNT> records;
        for (uint32_t round = 0; !stop; ++round) {
            maps.ResetCounts();
            for (uint32_t r = 0; r < 64; ++r) {
                ONLINE_COUNT record;
                // 16 is a multiple of 8, so a server keeps one kind in all rounds: server 103
                // comes with r = 3, 19, 35 and 51, and each of these gives kind 4.
                const uint32_t kind = 1 + r % 8;
                // The result is not checked, because the other thread may have emptied the kinds
                // just then and the item is ignored. Adding the round shifts the room numbers
                // between 1000 and 1112, so a room changes its server and kind from round to
                // round.
                maps.AddRoomCount(
                    CountItem(1000 + r + round % 50, kind, 100 + r % 16, r, r % 3).data(), &record);
            }
            if (maps.BuildSummary(&records))
                ++summaries;
        }
    });
    // Both sides go on until each has done its share, however the threads
    // are scheduled.
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < 300 || summaries < 50; ++i) {
        // Ends a run in which the refresh thread makes no progress; the check after the join then
        // fails instead of the loop going on without end.
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(20))
            break;
        maps.ClearKinds();
        for (uint32_t k = 1; k <= 8; ++k)
            maps.AddKind(Kind(k, k % 5).data());
        GAME_KIND_LIST kinds{};
        ASSERT_EQ(0u, maps.BuildKindEntries("C:\\", &kinds));
        free(kinds.entries);
        // Some of these rooms are known to the refresh and some are not, so the fresh records both
        // replace entries in use and miss.
        std::vector<RecordBytes> rooms{Room(1000 + i % 64, 100, "r"), Room(1001, 101, "s")};
        GAME_ROOM_LIST list{};
        ASSERT_EQ(0u, maps.BuildRoomEntries(rooms, &list));
        free(list.entries);
        // Every 50th round also drops rooms and servers, beginning with round 0, while the refresh
        // goes on counting into the maps.
        if (i % 50 == 0)
            maps.ClearAll();
        // The name is not looked at; the call is here as one more reader while the refresh adds
        // servers 100 to 115.
        maps.ServerName(100 + i % 16, nullptr);
    }
    // The refresh loop ends only when it sees this flag, so it is set before the join.
    stop = true;
    refresh.join();
    EXPECT_GE(summaries.load(), 50u);
}

}  // namespace
