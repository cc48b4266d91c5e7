// The codec messages' byte form: round trips of every message kind, the
// exact encodings the protocol fixes, and refusals of truncated, oversized
// and malformed input.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "proto/game_codec.h"
#include "proto/game_protocol.h"

// The codec allocates with the nothrow forms; while watching, the largest
// size asked of them is kept.
namespace {
// Set around a single decode call, so that allocations made elsewhere in the test program are not
// counted.
std::atomic<bool> g_watchAllocations{false};
std::atomic<size_t> g_largestAllocation{0};

// Zero becomes 1 because malloc(0) may return null, which callers of new would take for failure.
// Failure itself is reported by null, as the nothrow forms require.
void* WatchedAllocation(size_t n) noexcept
{
    if (g_watchAllocations && n > g_largestAllocation)
        g_largestAllocation = n;
    return malloc(n ? n : 1);
}
}  // namespace

// Replaces the form for the whole test program, the codec's own calls included. The throwing forms
// are left alone, so vectors and GoogleTest do not show up in the count.
void* operator new(size_t n, const std::nothrow_t&) noexcept
{
    return WatchedAllocation(n);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept
{
    return WatchedAllocation(n);
}

namespace {

// The encoder hands over an array that the caller frees with delete[]; the bytes are copied out so
// the tests need not care. On failure the result is three 0xEE bytes, short enough for a length
// check to catch.
std::vector<uint8_t> Encode(uint16_t id, const void* record)
{
    uint8_t* bytes = nullptr;
    uint16_t length = 0;
    if (EncodeGameMessage(id, record, &bytes, &length) != 0)
        return {0xEE, 0xEE, 0xEE};  // never a valid encoding in these tests
    std::vector<uint8_t> v(bytes, bytes + length);
    delete[] bytes;
    return v;
}

// Both outputs start out non-zero, so success here means the encoder returned -1 and also cleared
// the pointer and the length itself.
bool EncodeFails(uint16_t id, const void* record)
{
    uint8_t* bytes = reinterpret_cast<uint8_t*>(1);
    uint16_t length = 1;
    const int r = EncodeGameMessage(id, record, &bytes, &length);
    return r == -1 && bytes == nullptr && length == 0;
}

// Ties a decoded record to its id, because FreeGameMessage needs the id to release it. A refused
// decode leaves record null and the destructor still runs. Do not copy one: both copies would
// release the same record.
struct Decoded {
    uint16_t id;
    void* record = nullptr;
    int result = -1;
    Decoded(uint16_t i, const std::vector<uint8_t>& bytes) : id(i)
    {
        result = DecodeGameMessage(id, bytes.data(), static_cast<uint16_t>(bytes.size()), &record);
    }
    ~Decoded() { FreeGameMessage(id, record); }
    template <typename T>
    const T& As() const
    {
        // An unchecked cast: T must be the record type of the id, and result must have been found
        // 0 first, since record is null otherwise.
        return *static_cast<const T*>(record);
    }
};

GAME_PLAYER MakePlayer(uint64_t id, const char* name, uint32_t seat)
{
    // Zeroed before filling because the round-trip tests compare records with memcmp, where the
    // unused ends of the text arrays count too.
    GAME_PLAYER p = {};
    p.userId = id;
    p.secondId = id * 1000 + 7;
    strcpy(p.name, name);
    strcpy(p.secondName, "别名");
    p.flag1 = 1;
    // Values that show up a lost top bit or sign: this one has its highest and lowest bits set,
    // the score is negative, and beans does not fit in 32 bits.
    p.flag2 = 0x80000001u;
    p.value1 = 3;
    p.score = -42;
    p.beans = -1234567890123LL;
    p.value2 = 5;
    p.level = 9;
    strcpy(p.levelTitle, "大师");
    for (int i = 0; i < 4; ++i)
        p.counters[i] = 100 + i;
    p.seat = seat;
    return p;
}

GAME_TABLE_PLAYER MakeTablePlayer(uint64_t id, const char* name, uint32_t seat)
{
    GAME_TABLE_PLAYER t = {};
    t.player = MakePlayer(id, name, seat);
    t.ready = 1;
    // 0x100 puts its one set bit in the second byte, which makes the byte order visible in the
    // encoding.
    t.mark = 0x100;
    return t;
}

// ---------------------------------------------------------------------------
// Round trips: a record that decodes back to the same bytes and fields.

TEST(GameCodecRoundTrip, FlatRecordsDecodeToTheSameBytes)
{
    const uint32_t window = 0x00012345;
    const uint32_t which = 1;
    const uint64_t player = 0x1122334455667788ULL;
    const GAME_INSTRUCT_FEE fee = {0xAABBCCDD, 0x01020304};
    const PUBLIC_CFG cfg = {1, 2, 0xFF8080, 0x40FF00};
    const GAME_TABLE_PLAYER caller = MakeTablePlayer(88, "张三", 2);
    const GAME_RESULT result = {-4112};
    GAME_ROOM_NAMES names = {};
    strcpy(names.room, "新手房");
    strcpy(names.server, "电信一区");
    strcpy(names.kind, "斗地主");

    struct Case {
        uint16_t id;
        const void* record;
        size_t size;
        size_t encodedSize;
    };
    // Taken from the encoder, as the texts make the size depend on their bytes; the next test
    // fixes the layout behind it.
    const size_t tableSize = Encode(GM_PLAYER_CALLS, &caller).size();
    // The sizes are those of the record in memory and of its encoding. Fixed-width records have
    // the same size in both; the names record shrinks from 96 bytes to its three texts with a zero
    // each.
    const Case cases[] = {
        {GM_GET_START_INFO, &window, 4, 4},
        {GM_GET_FRIENDS, &which, 4, 4},
        {GM_CALL_PLAYER, &player, 8, 8},
        {GM_INVITE_PLAYER, &player, 8, 8},
        {GM_SET_INSTRUCT_FEE, &fee, 8, 8},
        {GM_PUBLIC_OPTIONS, &cfg, 10, 10},
        {GM_PLAYER_CALLS, &caller, 236, tableSize},
        {GM_PLAYER_INVITES, &caller, 236, tableSize},
        {GM_ADD_FRIENDS_REPLY, &result, 4, 4},
        {GM_REMOVE_FRIENDS_REPLY, &result, 4, 4},
        {GM_INSTRUCT_FEE_REPLY, &result, 4, 4},
        {GM_ROOM_NAMES_REPLY, &names, 96,
         strlen(names.room) + strlen(names.server) + strlen(names.kind) + 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::vector<uint8_t> bytes = Encode(c.id, c.record);
        EXPECT_EQ(c.encodedSize, bytes.size());
        Decoded d(c.id, bytes);
        ASSERT_EQ(0, d.result);
        EXPECT_EQ(0, memcmp(d.record, c.record, c.size));
    }
}

TEST(GameCodecRoundTrip, PlayerEncodingIsFieldByField)
{
    const GAME_TABLE_PLAYER t = MakeTablePlayer(0x0102030405060708ULL, "ab", 3);
    // The total is 89 bytes. It counts two bytes per Chinese character, so the string literals
    // here have to be compiled to GBK; in UTF-8 each character would take three.
    const std::vector<uint8_t> b = Encode(GM_PLAYER_CALLS, &t);
    // u64, u64, "ab\0", "别名\0" (4 GBK bytes), 4 × u32, u64, 2 × u32, "大师\0", 5 × u32, 2 × u32.
    ASSERT_EQ(8u + 8 + 3 + 5 + 16 + 8 + 8 + 5 + 20 + 8, b.size());
    EXPECT_EQ(0x08, b[0]);
    EXPECT_EQ(0x01, b[7]);
    EXPECT_EQ('a', b[16]);
    EXPECT_EQ(0, b[18]);
    // Offset 36: after the ids and two texts come flag1, flag2 and value1, then score. -42 is
    // 0xFFFFFFD6, hence 0xD6 first and 0xFF last.
    const size_t score = 16 + 3 + 5 + 12;
    EXPECT_EQ(0xD6, b[score]);  // -42 little-endian
    EXPECT_EQ(0xFF, b[score + 3]);
    // Counted from the end, which does not move with the texts: seat starts at 77, ready at 81,
    // mark at 85, so size - 3 = 86 is the second byte of mark.
    EXPECT_EQ(3, b[b.size() - 12]);  // seat, then ready and mark
    EXPECT_EQ(1, b[b.size() - 8]);
    EXPECT_EQ(0x01, b[b.size() - 3]);
}

TEST(GameCodecRoundTrip, IdListsKeepTypeAndIds)
{
    uint64_t ids[] = {1, 0xFFFFFFFFFFFFFFFFULL, 77};
    const uint16_t listIds[] = {GM_ADD_FRIENDS, GM_REMOVE_FRIENDS, GM_FRIENDS_ADDED,
                                GM_FRIENDS_REMOVED, GM_FRIENDS_LIST_2003};
    for (uint16_t id : listIds) {
        SCOPED_TRACE(id);
        GAME_ID_LIST list = {5, 3, ids};
        const std::vector<uint8_t> bytes = Encode(id, &list);
        ASSERT_EQ(8u + 24, bytes.size());
        Decoded d(id, bytes);
        ASSERT_EQ(0, d.result);
        const auto& out = d.As<GAME_ID_LIST>();
        EXPECT_EQ(5u, out.first);
        ASSERT_EQ(3u, out.count);
        EXPECT_EQ(0, memcmp(out.ids, ids, sizeof(ids)));
    }
}

TEST(GameCodecRoundTrip, EmptyIdListIsEightBytesAndNoArray)
{
    GAME_ID_LIST list = {1, 0, nullptr};
    const std::vector<uint8_t> bytes = Encode(GM_FRIENDS_ADDED, &list);
    EXPECT_EQ((std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0}), bytes);
    Decoded d(GM_FRIENDS_ADDED, bytes);
    ASSERT_EQ(0, d.result);
    EXPECT_EQ(0u, d.As<GAME_ID_LIST>().count);
    EXPECT_EQ(nullptr, d.As<GAME_ID_LIST>().ids);
}

TEST(GameCodecRoundTrip, FriendsReplyWithSeveralLists)
{
    uint64_t a[] = {10, 11};
    GAME_ID_LIST lists[] = {{1, 2, a}, {2, 0, nullptr}};
    GAME_FRIENDS_REPLY reply = {2, lists};
    const std::vector<uint8_t> bytes = Encode(GM_FRIENDS_REPLY, &reply);
    EXPECT_EQ(4u + 8 + 16 + 8, bytes.size());
    Decoded d(GM_FRIENDS_REPLY, bytes);
    ASSERT_EQ(0, d.result);
    const auto& out = d.As<GAME_FRIENDS_REPLY>();
    ASSERT_EQ(2u, out.count);
    EXPECT_EQ(1u, out.lists[0].first);
    ASSERT_EQ(2u, out.lists[0].count);
    EXPECT_EQ(11u, out.lists[0].ids[1]);
    EXPECT_EQ(2u, out.lists[1].first);
    EXPECT_EQ(nullptr, out.lists[1].ids);

    // The lobby's answer for an empty friends map: {1, {1, 0, no array}}.
    GAME_ID_LIST none = {1, 0, nullptr};
    GAME_FRIENDS_REPLY empty = {1, &none};
    EXPECT_EQ((std::vector<uint8_t>{1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}),
              Encode(GM_FRIENDS_REPLY, &empty));
}

TEST(GameCodecRoundTrip, StartInfoWithThreePlayersAndTwoLookersOn)
{
    GAME_TABLE_PLAYER table[3] = {MakeTablePlayer(1, "甲", 0), MakeTablePlayer(2, "乙", 1),
                                  MakeTablePlayer(3, "丙", 2)};
    GAME_PLAYER lookers[2] = {MakePlayer(4, "丁", 0), MakePlayer(5, "戊", 1)};
    GAME_START_INFO_EX info = {};
    strcpy(info.self.roomName, "欢乐房");
    memset(info.self.longText, 'x', 511);
    info.self.table = 12;
    info.self.gameRunning = 1;
    info.self.scoreMode = 1;
    info.facts.ownUserId = 2;
    info.facts.lookingOn = 0;
    info.cfg = {0, 1, 0xFF8080, 0x40FF00};
    info.tableCount = 3;
    info.tablePlayers = table;
    info.lookerCount = 2;
    info.lookers = lookers;

    const std::vector<uint8_t> bytes = Encode(GM_START_INFO_REPLY, &info);
    Decoded d(GM_START_INFO_REPLY, bytes);
    ASSERT_EQ(0, d.result);
    const auto& out = d.As<GAME_START_INFO_EX>();
    EXPECT_EQ(0, memcmp(&out.self, &info.self, sizeof(info.self)));
    EXPECT_EQ(0, memcmp(&out.facts, &info.facts, sizeof(info.facts)));
    EXPECT_EQ(0, memcmp(&out.cfg, &info.cfg, sizeof(info.cfg)));
    ASSERT_EQ(3u, out.tableCount);
    ASSERT_EQ(2u, out.lookerCount);
    // The arrays come back whole, so comparing memory covers the fields of each element; a table
    // player is 8 bytes longer than a plain one for ready and mark.
    EXPECT_EQ(0, memcmp(out.tablePlayers, table, sizeof(table)));  // 3 × 236 bytes
    EXPECT_EQ(0, memcmp(out.lookers, lookers, sizeof(lookers)));   // 2 × 228 bytes
    // Decoding again what the decoder produced gives the same bytes.
    EXPECT_EQ(bytes, Encode(GM_START_INFO_REPLY, d.record));
}

TEST(GameCodecRoundTrip, RoomNamesRequestIsEmpty)
{
    uint8_t* bytes = nullptr;
    uint16_t length = 99;
    ASSERT_EQ(0, EncodeGameMessage(GM_GET_ROOM_NAMES, nullptr, &bytes, &length));
    EXPECT_EQ(0, length);
    delete[] bytes;
    // Too short to decode: the lobby answers this id without decoding it.
    void* record = nullptr;
    EXPECT_EQ(-1, DecodeGameMessage(GM_GET_ROOM_NAMES, nullptr, 0, &record));
}

// ---------------------------------------------------------------------------
// Texts and their limits.

TEST(GameCodecTexts, LevelTitleLimitIsThirtyOneCharacters)
{
    GAME_TABLE_PLAYER t = MakeTablePlayer(1, "a", 0);
    memset(t.player.levelTitle, 'T', 31);
    t.player.levelTitle[31] = 0;
    const std::vector<uint8_t> ok = Encode(GM_PLAYER_CALLS, &t);
    Decoded good(GM_PLAYER_CALLS, ok);
    ASSERT_EQ(0, good.result);
    EXPECT_EQ(31u, strlen(good.As<GAME_TABLE_PLAYER>().player.levelTitle));

    // Craft the same message with a 32-character title: refused.
    std::vector<uint8_t> bad = ok;
    // Offset 55: ids 16, "a" with its zero 2, second name 5, then 16 + 8 + 8 of numbers. The check
    // on the next line stops the test if the layout moves.
    const size_t title = 8 + 8 + 2 + 5 + 16 + 8 + 8;
    ASSERT_EQ('T', bad[title]);
    // One more character, with the bytes after it moved along unchanged, so the length of the
    // title is the reason left for refusing.
    bad.insert(bad.begin() + title, 'T');
    Decoded refused(GM_PLAYER_CALLS, bad);
    EXPECT_EQ(-1, refused.result);
    EXPECT_EQ(nullptr, refused.record);
}

TEST(GameCodecTexts, EncoderCutsAFieldWithoutItsZero)
{
    GAME_ROOM_NAMES names;
    memset(&names, 'k', sizeof(names));  // no terminators anywhere
    const std::vector<uint8_t> bytes = Encode(GM_ROOM_NAMES_REPLY, &names);
    // Each text is cut to 31 bytes and given its zero, 32 in all, instead of running on into the
    // next field.
    EXPECT_EQ(3u * 32, bytes.size());
    Decoded d(GM_ROOM_NAMES_REPLY, bytes);
    ASSERT_EQ(0, d.result);
    EXPECT_EQ(31u, strlen(d.As<GAME_ROOM_NAMES>().kind));
}

// ---------------------------------------------------------------------------
// Refusals.

TEST(GameCodecRefusals, UnknownIdsOnBothSides)
{
    const uint32_t v = 0;
    const uint8_t bytes[8] = {};
    void* record = nullptr;
    for (uint16_t id : {uint16_t(0x209), uint16_t(0x200D), uint16_t(0x2000), uint16_t(0x101)}) {
        EXPECT_TRUE(EncodeFails(id, &v)) << id;
        EXPECT_EQ(-1, DecodeGameMessage(id, bytes, sizeof(bytes), &record)) << id;
        EXPECT_EQ(nullptr, record);
    }
}

TEST(GameCodecRefusals, NullOutOnlyChecksTheLength)
{
    const uint8_t bytes[2] = {};
    // With no place for the record, two bytes are accepted although a start info takes at least
    // 44; a result of 0 therefore does not promise that the same bytes decode.
    EXPECT_EQ(0, DecodeGameMessage(GM_START_INFO_REPLY, bytes, 2, nullptr));
    EXPECT_EQ(-1, DecodeGameMessage(GM_START_INFO_REPLY, bytes, 1, nullptr));
}

TEST(GameCodecRefusals, EveryTruncationOfEveryKindIsRefused)
{
    uint64_t ids[] = {3, 4};
    GAME_ID_LIST list = {1, 2, ids};
    GAME_FRIENDS_REPLY friends = {1, &list};
    GAME_TABLE_PLAYER table[1] = {MakeTablePlayer(1, "甲", 0)};
    GAME_PLAYER lookers[1] = {MakePlayer(4, "丁", 0)};
    GAME_START_INFO_EX info = {};
    strcpy(info.self.roomName, "r");
    info.tableCount = 1;
    info.tablePlayers = table;
    info.lookerCount = 1;
    info.lookers = lookers;
    GAME_ROOM_NAMES names = {"a", "b", "c"};
    const uint64_t player = 5;
    const GAME_INSTRUCT_FEE fee = {1, 2};
    const PUBLIC_CFG cfg = {1, 1, 2, 3};
    const uint32_t word = 9;

    struct Case {
        uint16_t id;
        const void* record;
    };
    // Lists hold at least one element, so cuts fall inside arrays as well as inside headers.
    // GM_GET_ROOM_NAMES is left out because its encoding has no bytes to cut.
    const Case cases[] = {
        {GM_GET_START_INFO, &word},       {GM_GET_FRIENDS, &word},
        {GM_ADD_FRIENDS, &list},          {GM_REMOVE_FRIENDS, &list},
        {GM_CALL_PLAYER, &player},        {GM_INVITE_PLAYER, &player},
        {GM_SET_INSTRUCT_FEE, &fee},      {GM_FRIENDS_ADDED, &list},
        {GM_FRIENDS_REMOVED, &list},      {GM_FRIENDS_LIST_2003, &list},
        {GM_PUBLIC_OPTIONS, &cfg},        {GM_PLAYER_CALLS, &table[0]},
        {GM_PLAYER_INVITES, &table[0]},   {GM_START_INFO_REPLY, &info},
        {GM_FRIENDS_REPLY, &friends},     {GM_ADD_FRIENDS_REPLY, &word},
        {GM_REMOVE_FRIENDS_REPLY, &word}, {GM_ROOM_NAMES_REPLY, &names},
        {GM_INSTRUCT_FEE_REPLY, &word},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> full = Encode(c.id, c.record);
        // A failed Encode gives three bytes, so this catches it before the marker is taken for a
        // message.
        ASSERT_GE(full.size(), 4u) << c.id;
        Decoded whole(c.id, full);
        // The uncut message has to decode, or the refusals below would prove nothing.
        EXPECT_EQ(0, whole.result) << c.id;
        for (size_t n = 0; n < full.size(); ++n) {
            // Each cut gets a vector of its own length, so the decoder has the length n and
            // nothing behind it to go by.
            std::vector<uint8_t> cut(full.begin(), full.begin() + n);
            void* record = nullptr;
            EXPECT_EQ(-1, DecodeGameMessage(c.id, cut.data(), static_cast<uint16_t>(n), &record))
                << "id " << c.id << " cut to " << n;
            EXPECT_EQ(nullptr, record);
        }
    }
}

TEST(GameCodecRefusals, CountsLargerThanTheBytesAreRefusedBeforeAllocating)
{
    // Each count claims far more elements than the message holds; a decoder
    // that allocated first would ask for gigabytes.
    const std::vector<uint8_t> idList = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F,
                                         1, 2, 3, 4, 5,    6,    7,    8};
    const std::vector<uint8_t> friends = {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0};
    GAME_START_INFO_EX info = {};
    std::vector<uint8_t> start = Encode(GM_START_INFO_REPLY, &info);
    // 44 bytes for a cleared record: two empty texts of one zero each, three fixed blocks, two
    // counts. The offsets 36 and 40 poked below depend on this.
    ASSERT_EQ(1u + 1 + 12 + 12 + 10 + 4 + 4, start.size());
    std::vector<uint8_t> startTables = start;
    // Little-endian, so the count becomes 0x00FFFF00, and 0x10001000 for the lookers below.
    startTables[37] = 0xFF;  // table-player count at offset 36
    startTables[38] = 0xFF;
    std::vector<uint8_t> startLookers = start;
    startLookers[41] = 0x10;  // lookers-on count at offset 40
    startLookers[43] = 0x10;
    // Counts whose arrays would be a plain allocation of some kilobytes: only
    // the allocation counter shows whether they were asked for.
    const std::vector<uint8_t> idListThousand = {0, 0, 0, 0, 0xE8, 0x03, 0, 0,
                                                 1, 2, 3, 4, 5,    6,    7, 8};
    std::vector<uint8_t> startTablesHundred = start;
    // 100 players at 236 bytes would be 23,600 bytes, an allocation that would succeed unnoticed
    // without the counter.
    startTablesHundred[36] = 100;

    struct Case {
        uint16_t id;
        const std::vector<uint8_t>* bytes;
        size_t recordSize;  // the decoded record itself
    };
    const Case cases[] = {{GM_ADD_FRIENDS, &idList, sizeof(GAME_ID_LIST)},
                          {GM_FRIENDS_ADDED, &idList, sizeof(GAME_ID_LIST)},
                          {GM_FRIENDS_REPLY, &friends, sizeof(GAME_FRIENDS_REPLY)},
                          {GM_START_INFO_REPLY, &startTables, sizeof(GAME_START_INFO_EX)},
                          {GM_START_INFO_REPLY, &startLookers, sizeof(GAME_START_INFO_EX)},
                          {GM_ADD_FRIENDS, &idListThousand, sizeof(GAME_ID_LIST)},
                          {GM_START_INFO_REPLY, &startTablesHundred, sizeof(GAME_START_INFO_EX)}};
    for (const Case& c : cases) {
        void* record = nullptr;
        // Cleared before watching starts, and watching ends right after the call, so the figure
        // belongs to this one decode.
        g_largestAllocation = 0;
        g_watchAllocations = true;
        EXPECT_EQ(-1,
                  DecodeGameMessage(c.id, c.bytes->data(), static_cast<uint16_t>(c.bytes->size()),
                                    &record))
            << c.id;
        g_watchAllocations = false;
        EXPECT_EQ(nullptr, record);
        // Nothing beyond the message's own record was asked for.
        EXPECT_LE(g_largestAllocation.load(), c.recordSize) << c.id;
    }
}

TEST(GameCodecRefusals, EncodingAboveTheLimitIsRefused)
{
    // 8 + 4095 × 8 = 32768 fits exactly; one id more does not.
    std::vector<uint64_t> ids(4096, 0x55);
    GAME_ID_LIST list = {0, 4095, ids.data()};
    EXPECT_EQ(32768u, Encode(GM_ADD_FRIENDS, &list).size());
    // The vector holds 4096 ids, so the array is long enough and the 32776 bytes are the reason
    // for the refusal.
    list.count = 4096;
    EXPECT_TRUE(EncodeFails(GM_ADD_FRIENDS, &list));

    // Also in the middle of a list of players.
    std::vector<GAME_PLAYER> many(400, MakePlayer(1, "很长的名字很长的名字很长的名字", 0));
    GAME_START_INFO_EX info = {};
    // With its 31-byte name one of these players takes 109 bytes, so 44 + 300 × 109 = 32744 still
    // fits and the 301st crosses 32768.
    info.lookerCount = 400;
    info.lookers = many.data();
    EXPECT_TRUE(EncodeFails(GM_START_INFO_REPLY, &info));
}

TEST(GameCodecRefusals, ListCountWithoutItsArrayIsNotEncoded)
{
    // Two ids are claimed and none are there; the encoder must refuse the whole message and not
    // send an empty list or read through null.
    GAME_ID_LIST list = {0, 2, nullptr};
    EXPECT_TRUE(EncodeFails(GM_REMOVE_FRIENDS, &list));
    GAME_START_INFO_EX info = {};
    info.tableCount = 1;
    EXPECT_TRUE(EncodeFails(GM_START_INFO_REPLY, &info));
}

TEST(GameCodecRefusals, LongInputIsReadOnlyUpToTheLimit)
{
    // An id list whose ids lie past byte 32768 cannot be decoded even when
    // the caller hands more bytes.
    std::vector<uint8_t> bytes(40000, 0);
    // The 33608 bytes are within the 40000 passed, so the claim is true to the input; what refuses
    // it is the 32768 limit, which leaves room for 4095 ids.
    const uint32_t count = 4200;  // 8 + 4200 × 8 = 33608 bytes
    memcpy(&bytes[4], &count, 4);
    void* record = nullptr;
    EXPECT_EQ(-1, DecodeGameMessage(GM_ADD_FRIENDS, bytes.data(), 40000, &record));
    EXPECT_EQ(nullptr, record);
}

}  // namespace
