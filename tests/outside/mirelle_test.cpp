// The Mirelle stand-in on its own: blocking with hooks and limits,
// enumerations, room events and their end, the embedded platform, the log.
#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "outside/mirelle/include/mirelle.h"
#include "outside/mirelle/include/mirelle_test.h"
#include "tests/support/fresh_folder.h"
#include "tests/support/unique_name.h"
#include "tests/support/wait.h"

namespace {

uint16_t NetPort(uint16_t port)
{
    return static_cast<uint16_t>((port >> 8) | (port << 8));
}

uint32_t NowMs()
{
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return static_cast<uint32_t>(c.QuadPart * 1000 / f.QuadPart);
}

// Wait hook state: answers `answer` from call number `abandonAt` on.
struct HookLog {
    std::vector<uint32_t> times;
    std::vector<DWORD> threads;
    int abandonAt = -1;
    std::vector<std::string> events;  // "w" wait, "i<n>" item
};

int __stdcall WaitHook(uint32_t, void* context)
{
    auto* log = static_cast<HookLog*>(context);
    log->times.push_back(NowMs());
    log->threads.push_back(GetCurrentThreadId());
    log->events.push_back("w");
    return (log->abandonAt >= 0 && static_cast<int>(log->times.size()) > log->abandonAt) ? 0 : 1;
}

struct ItemLog {
    HookLog* wait = nullptr;
    std::vector<uint32_t> values;
    size_t stopAfter = ~size_t{0};
};

int __stdcall ItemHook(uint32_t, const void* item, void* context)
{
    auto* log = static_cast<ItemLog*>(context);
    uint32_t v;
    memcpy(&v, item, 4);
    log->values.push_back(v);
    log->wait->events.push_back("i" + std::to_string(v));
    return log->values.size() < log->stopAfter ? 1 : 0;
}

void Script(const char* function, uint32_t result, int32_t latency, const void* out = nullptr,
            uint32_t outLength = 0, const void* items = nullptr, uint32_t itemSize = 0,
            uint32_t itemCount = 0)
{
    MRLT_ANSWER a{result, latency, out, outLength, items, itemSize, itemCount};
    ASSERT_EQ(MRLT_PushAnswer(function, &a), 0u);
}

class Mirelle : public ::testing::Test {
protected:
    void SetUp() override { MRLT_Reset(); }
    void TearDown() override { MRLT_Reset(); }
};

// ---- Blocking ----

TEST_F(Mirelle, WaitHookRunsOnTheCallingThreadEvery20To50Ms)
{
    Script("MRL_Logout", 0, 300);
    HookLog log;
    ASSERT_EQ(MRL_Logout(15000, WaitHook, &log), 0u);
    ASSERT_GE(log.times.size(), 7u);
    // Every gap but the last (which ends with the answer) is one period; the
    // median is checked against the upper bound, so a busy machine's late
    // wake-up does not count against the stand-in.
    std::vector<uint32_t> gaps;
    for (size_t i = 1; i + 1 < log.times.size(); ++i) {
        gaps.push_back(log.times[i] - log.times[i - 1]);
        EXPECT_GE(gaps.back(), 18u) << "call " << i;
    }
    std::sort(gaps.begin(), gaps.end());
    EXPECT_LE(gaps[gaps.size() / 2], 50u);
    for (DWORD t : log.threads)
        EXPECT_EQ(t, GetCurrentThreadId());
}

TEST_F(Mirelle, HookAnswering0EndsTheCallWith5WithinOnePeriod)
{
    Script("MRL_Logout", 0, MRLT_UNTIL_ABANDONED);
    HookLog log;
    log.abandonAt = 4;
    uint32_t r = MRL_Logout(-1, WaitHook, &log);
    uint32_t end = NowMs();
    EXPECT_EQ(r, 5u);
    ASSERT_EQ(log.times.size(), 5u);
    EXPECT_LE(end - log.times.back(), testsupport::kCeilingMs);  // at once after the hook's 0
}

TEST_F(Mirelle, TimeLimitsEndCallsWith4)
{
    struct Case {
        int32_t limit;
        int32_t latency;
        uint32_t result;
        uint32_t minMs, maxMs;
    };
    const Case cases[] = {
        {1000, MRLT_UNTIL_ABANDONED, 4, 950, 1000 + testsupport::kCeilingMs},
        {1000, 100, 0, 90, 100 + testsupport::kCeilingMs},
        {-1, 200, 0, 190, 200 + testsupport::kCeilingMs},
        {0, MRLT_UNTIL_ABANDONED, 0, 0, testsupport::kCeilingMs},  // sent without waiting
    };
    for (const Case& c : cases) {
        Script("MRL_ExitRoom", 0, c.latency);
        HookLog log;
        uint32_t start = NowMs();
        uint32_t r = MRL_ExitRoom(0x77, c.limit, WaitHook, &log);
        uint32_t took = NowMs() - start;
        EXPECT_EQ(r, c.result) << "limit " << c.limit;
        EXPECT_GE(took, c.minMs) << "limit " << c.limit;
        EXPECT_LE(took, c.maxMs) << "limit " << c.limit;
        if (c.limit == 0) {
            EXPECT_TRUE(log.times.empty());
        }
    }
}

TEST_F(Mirelle, ScriptedOutBytesReachTheOutRecord)
{
    MRL_BANK_RECORD bank{};
    bank.beans = 123456789012LL;
    strcpy(bank.name, "name");
    Script("MRL_GetBankInfo", 0, 1, &bank, sizeof(bank));
    Script("MRL_GetBankInfo", 345, 1);
    MRL_BANK_RECORD out{};
    HookLog log;
    ASSERT_EQ(MRL_GetBankInfo(15000, WaitHook, &log, &out), 0u);
    EXPECT_EQ(memcmp(&out, &bank, sizeof(bank)), 0);
    EXPECT_EQ(MRL_GetBankInfo(15000, WaitHook, &log, &out), 345u);
}

// ---- Enumerations ----

TEST_F(Mirelle, EnumerationItemsArriveInOrderWithWaitCallsBetween)
{
    const uint32_t items[4][5] = {{11}, {12}, {13}, {14}};
    Script("MRL_EnumRoomPlayers", 0, 1, nullptr, 0, items, sizeof(items[0]), 4);
    HookLog wait;
    ItemLog itemLog;
    itemLog.wait = &wait;
    ASSERT_EQ(MRL_EnumRoomPlayers(1, 0, 15000, WaitHook, &wait, ItemHook, &itemLog), 0u);
    EXPECT_EQ(itemLog.values, (std::vector<uint32_t>{11, 12, 13, 14}));
    // After the latency's waits: item, wait, item, wait, ...
    std::vector<std::string> tail(wait.events.end() - 7, wait.events.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"i11", "w", "i12", "w", "i13", "w", "i14"}));
}

TEST_F(Mirelle, ItemHookAnswering0StopsTheEnumeration)
{
    const uint32_t items[3][5] = {{1}, {2}, {3}};
    Script("MRL_EnumRoomPlayers", 0, 1, nullptr, 0, items, sizeof(items[0]), 3);
    HookLog wait;
    ItemLog itemLog;
    itemLog.wait = &wait;
    itemLog.stopAfter = 2;
    EXPECT_EQ(MRL_EnumRoomPlayers(1, 0, 15000, WaitHook, &wait, ItemHook, &itemLog), 5u);
    EXPECT_EQ(itemLog.values, (std::vector<uint32_t>{1, 2}));
}

// ---- Room events ----

struct EventLog {
    std::atomic<int> count{0};
    std::atomic<int> late{0};  // events that started after ExitRoom returned
    std::atomic<bool> exited{false};
    std::atomic<DWORD> thread{0};
    HANDLE release = nullptr;  // when set, the hook blocks on it
    std::atomic<bool> inHook{false};
    DWORD sleepMs = 0;              // time each hook call takes
    std::vector<uint32_t> numbers;  // event numbers in order (first 1000)
};

int __stdcall EventHook(uint32_t event, const void*, void* context)
{
    auto* log = static_cast<EventLog*>(context);
    if (log->exited)
        ++log->late;
    log->thread = GetCurrentThreadId();
    if (log->numbers.size() < 1000)
        log->numbers.push_back(event);
    ++log->count;
    if (log->sleepMs)
        Sleep(log->sleepMs);
    if (log->release) {
        log->inHook = true;
        WaitForSingleObject(log->release, INFINITE);
        log->inHook = false;
    }
    return 0;
}

using testsupport::WaitUntil;

uint32_t EnterScriptedRoom(EventLog* log)
{
    Script("MRL_EnterRoomEx", 0, 1);
    MRL_HOST_PORT host{0x0100007F, 7000};
    uint32_t handle = 0;
    MRL_ROOM_ENTRY_ANSWER answer;
    HookLog wait;
    EXPECT_EQ(
        MRL_EnterRoomEx(&host, 1, 10111, -1, WaitHook, &wait, EventHook, log, &handle, &answer),
        0u);
    EXPECT_NE(handle, 0u);
    return handle;
}

TEST_F(Mirelle, RoomEventsComeOnTheLibrarysThreadInOrder)
{
    EventLog log;
    uint32_t room = EnterScriptedRoom(&log);
    uint32_t data[3] = {10111, 5, 0};
    for (uint32_t e : {2u, 4u, 7u})
        MRLT_PushRoomEvent(room, e, data, sizeof(data), nullptr, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return log.count == 3; }));
    EXPECT_EQ(log.numbers, (std::vector<uint32_t>{2, 4, 7}));
    EXPECT_NE(log.thread.load(), GetCurrentThreadId());
    HookLog wait;
    MRL_ExitRoom(room, 1000, WaitHook, &wait);
}

TEST_F(Mirelle, EventsForARoomNotEnteredAreDiscarded)
{
    EventLog log;
    uint32_t room = EnterScriptedRoom(&log);
    HookLog wait;
    ASSERT_EQ(MRL_ExitRoom(room, 1000, WaitHook, &wait), 0u);
    uint32_t data[3] = {10111, 5, 0};
    MRLT_PushRoomEvent(room, 2, data, sizeof(data), nullptr, 0, 0);
    Sleep(200);
    EXPECT_EQ(log.count, 0);
    EXPECT_EQ(MRLT_GetDeliveredEvents(), 0u);
}

TEST_F(Mirelle, NoEventStartsAfterExitRoomReturnsEvenInABurst)
{
    // Long enough that the exit comes in the middle of it even when this
    // thread is kept waiting on a loaded machine.
    constexpr int kBurst = 3000;
    for (int round = 0; round < 5; ++round) {
        EventLog log;
        log.sleepMs = 1;
        uint32_t room = EnterScriptedRoom(&log);
        MRLT_HoldRoomEvents(1);
        uint32_t data[3] = {10111, 1, 0};
        for (int i = 0; i < kBurst; ++i) {
            MRLT_PushRoomEvent(room, 7, data, sizeof(data), nullptr, 0, 0);
        }
        MRLT_HoldRoomEvents(0);
        ASSERT_TRUE(WaitUntil([&] { return log.count > 20 * round; }));
        HookLog wait;
        MRL_ExitRoom(room, 0, WaitHook, &wait);
        log.exited = true;
        int seen = log.count;
        Sleep(100);
        EXPECT_EQ(log.late, 0) << "round " << round;
        EXPECT_LE(log.count - seen, 1) << "round " << round;  // at most the one in progress
        EXPECT_LT(log.count, kBurst);
    }
    EXPECT_EQ(MRLT_GetViolations(), 0u);
}

TEST_F(Mirelle, ExitRoomDoesNotWaitForAHookThatBlocks)
{
    EventLog log;
    log.release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    uint32_t room = EnterScriptedRoom(&log);
    uint32_t data[3] = {10111, 1, 0};
    MRLT_PushRoomEvent(room, 7, data, sizeof(data), nullptr, 0, 0);
    MRLT_PushRoomEvent(room, 7, data, sizeof(data), nullptr, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return log.inHook.load(); }));
    HookLog wait;
    uint32_t start = NowMs();
    Script("MRL_ExitRoom", 6, 20);  // even a failing exit ends the room
    EXPECT_EQ(MRL_ExitRoom(room, 1000, WaitHook, &wait), 6u);
    EXPECT_LT(NowMs() - start, testsupport::kCeilingMs);
    log.exited = true;
    EXPECT_TRUE(log.inHook);
    SetEvent(log.release);
    Sleep(100);
    EXPECT_EQ(log.count, 1);  // the second event was never started
    EXPECT_EQ(log.late, 0);
    CloseHandle(log.release);
}

// ---- The embedded platform ----

struct Session {
    HookLog wait;
    uint32_t token = 0;

    uint32_t Connect()
    {
        MRL_HOST_PORT locator{0x0100007F, NetPort(6000)};
        int32_t start = 0;
        MRL_SERVER_ENTRY entries[128];
        int32_t count = 128;
        uint32_t r = MRL_GetServerAddr(&locator, 1, &start, 0, nullptr, 15000, WaitHook, &wait,
                                       entries, &count);
        if (r != 0)
            return r;
        EXPECT_EQ(count, 2);
        MRL_HOST_PORT host{entries[1].address, entries[1].port};
        uint32_t session = 0;
        return MRL_ConnectToServerEx(&host, 1, &session, nullptr, 15000, WaitHook, &wait, &token);
    }

    // Connects and logs the demo account in, both login steps.
    uint32_t LogInDemo()
    {
        uint32_t r = Connect();
        if (r != 0)
            return r;
        r = MRL_Login(2, "demo", "demo123", 15000, WaitHook, &wait);
        if (r != 0)
            return r;
        uint8_t challenge[8];
        return MRL_LoginWithHostInfo(token, 2, "demo", "demo123", 15000, WaitHook, &wait,
                                     challenge);
    }
};

TEST_F(Mirelle, EmbeddedPlatformLogsInItsAccounts)
{
    struct Case {
        const char* user;
        const char* password;
        uint32_t login, hostInfo;
    };
    const Case cases[] = {
        {"demo", "demo123", 0, 0}, {"check", "check123", 0, 369}, {"banned", "banned123", 16, 0},
        {"demo", "wrong", 15, 0},  {"nobody", "demo123", 15, 0},
    };
    for (const Case& c : cases) {
        MRLT_Reset();
        Session s;
        ASSERT_EQ(s.Connect(), 0u);
        EXPECT_NE(s.token, 0u);
        EXPECT_EQ(MRL_Login(2, c.user, c.password, 15000, WaitHook, &s.wait), c.login) << c.user;
        if (c.login != 0)
            continue;
        uint8_t challenge[8] = {};
        EXPECT_EQ(MRL_LoginWithHostInfo(s.token, 2, c.user, c.password, 15000, WaitHook, &s.wait,
                                        challenge),
                  c.hostInfo)
            << c.user;
    }
}

TEST_F(Mirelle, IdentityVerificationTakesTheAccountsCode)
{
    Session s;
    ASSERT_EQ(s.Connect(), 0u);
    uint64_t id = 10002;  // "check", by id
    ASSERT_EQ(MRL_Login(1, &id, "check123", 15000, WaitHook, &s.wait), 0u);
    uint8_t challenge[8] = {};
    ASSERT_EQ(MRL_LoginWithHostInfo(1, 1, &id, "check123", 15000, WaitHook, &s.wait, challenge),
              369u);
    uint8_t answer[8];
    memcpy(answer, challenge, sizeof answer);  // the answer echoes the challenge
    EXPECT_EQ(
        MRL_LoginWithSecurityInfo(2, 1, &id, "check123", answer, "1111", 15000, WaitHook, &s.wait),
        365u);
    EXPECT_EQ(
        MRL_LoginWithSecurityInfo(3, 1, &id, "check123", answer, "8866", 15000, WaitHook, &s.wait),
        0u);
    MRL_LOGIN_RECORD record{};
    ASSERT_EQ(MRL_GetLoginInfo(0, 0, 15000, WaitHook, &s.wait, &record), 0u);
    EXPECT_EQ(record.userId, 10002u);
    EXPECT_STREQ(record.name, "check");
    EXPECT_EQ(record.rightsLow, 0x20u);  // no online counts
    // check's profile holds a real name and an identity card: only the
    // binding is missing.
    auto* ex = new MRL_LOGIN_RECORD_EX;
    ASSERT_EQ(MRL_GetLoginInfoEx(0, 0, 15000, WaitHook, &s.wait, ex), 0u);
    EXPECT_EQ(ex->securityMissing, 2u);
    delete ex;
}

TEST_F(Mirelle, AccountsCarryTheirRightsAndUserType)
{
    // Rights bits: 1 may kick, 0x20 may chat, 0x80 sees online counts; user
    // type 1 ordinary player, 2 administrator.
    const struct {
        const char* user;
        const char* password;
        uint64_t id;
        uint32_t rights, type;
    } cases[] = {
        {"demo", "demo123", 10001, 0xA0, 1},
        {"keeper", "keeper123", 8001, 0x21, 1},
        {"admin", "admin123", 8002, 0x21, 2},
    };
    for (const auto& c : cases) {
        MRLT_Reset();
        Session s;
        ASSERT_EQ(s.Connect(), 0u);
        ASSERT_EQ(MRL_Login(2, c.user, c.password, 15000, WaitHook, &s.wait), 0u) << c.user;
        uint8_t challenge[8];
        ASSERT_EQ(MRL_LoginWithHostInfo(s.token, 2, c.user, c.password, 15000, WaitHook, &s.wait,
                                        challenge),
                  0u)
            << c.user;
        MRL_LOGIN_RECORD record{};
        ASSERT_EQ(MRL_GetLoginInfo(0, 0, 15000, WaitHook, &s.wait, &record), 0u);
        EXPECT_EQ(record.userId, c.id) << c.user;
        EXPECT_EQ(record.rightsLow, c.rights) << c.user;
        EXPECT_EQ(record.valueA, c.type) << c.user;
    }
}

uint32_t Word(const void* p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

TEST_F(Mirelle, AccountKeepsSignaturePasswordAndBinding)
{
    Session s;
    ASSERT_EQ(s.LogInDemo(), 0u);
    auto missing = [&] {
        auto* ex = new MRL_LOGIN_RECORD_EX;
        uint32_t r = MRL_GetLoginInfoEx(0, 0, 15000, WaitHook, &s.wait, ex);
        uint32_t flags = r == 0 ? ex->securityMissing : 0xFFFFFFFFu;
        delete ex;
        return flags;
    };
    EXPECT_EQ(missing(), 3u);  // no real name or identity card, not bound

    int32_t bound = -1;
    ASSERT_EQ(MRL_TestBindMAC(15000, WaitHook, &s.wait, Word(&bound)), 0u);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(MRL_BindMACEx(Word("wrong"), 1, 15000, WaitHook, &s.wait), 354u);
    ASSERT_EQ(MRL_BindMACEx(Word("demo123"), 1, 15000, WaitHook, &s.wait), 0u);
    ASSERT_EQ(MRL_TestBindMAC(15000, WaitHook, &s.wait, Word(&bound)), 0u);
    EXPECT_EQ(bound, 1);
    EXPECT_EQ(missing(), 1u);

    ASSERT_EQ(MRL_SetUserLabel(Word("新的签名"), 15000, WaitHook, &s.wait), 0u);
    uint32_t mask = 0;
    MRL_USER_RECORD profile{};
    ASSERT_EQ(MRL_GetUserInfo(15000, WaitHook, &s.wait, &mask, &profile), 0u);
    EXPECT_STREQ(profile.basicText1, "新的签名");

    // Real name and identity card stored: bit 0 goes.
    MRL_USER_RECORD given = profile;
    strcpy(given.basicText2, "110101199003070003");
    strcpy(given.extText3, "张三");
    ASSERT_EQ(MRL_SetUserInfo(3, &given, 15000, WaitHook, &s.wait), 0u);
    EXPECT_EQ(missing(), 0u);

    EXPECT_EQ(MRL_SetUserPasswordEx(Word("demo12"), Word("fresh1"), 15000, WaitHook, &s.wait),
              354u);
    ASSERT_EQ(MRL_SetUserPasswordEx(Word("demo123"), Word("fresh1"), 15000, WaitHook, &s.wait),
              0u);
    ASSERT_EQ(MRL_Logout(15000, WaitHook, &s.wait), 0u);
    EXPECT_EQ(MRL_Login(2, "demo", "demo123", 15000, WaitHook, &s.wait), 15u);
    EXPECT_EQ(MRL_Login(2, "demo", "fresh1", 15000, WaitHook, &s.wait), 0u);
    // Unbinding asks for the login password as it is now.
    uint8_t challenge[8];
    ASSERT_EQ(MRL_LoginWithHostInfo(s.token, 2, "demo", "fresh1", 15000, WaitHook, &s.wait,
                                    challenge),
              0u);
    EXPECT_EQ(MRL_BindMACEx(Word("demo123"), 0, 15000, WaitHook, &s.wait), 354u);
    ASSERT_EQ(MRL_BindMACEx(Word("fresh1"), 0, 15000, WaitHook, &s.wait), 0u);
    EXPECT_EQ(missing(), 2u);
}

TEST_F(Mirelle, ConnectingToAnUnknownServerFails)
{
    HookLog wait;
    MRL_HOST_PORT host{0x0900000A, NetPort(1)};
    uint32_t token = 0, session = 0;
    EXPECT_EQ(MRL_ConnectToServerEx(&host, 1, &session, nullptr, 15000, WaitHook, &wait, &token),
              3u);
    EXPECT_EQ(token, 0u);
}

using testsupport::ProgramFolder;

struct GameList {
    std::vector<std::vector<uint8_t>> items;
};

int __stdcall CollectItem(uint32_t, const void* item, void* context)
{
    auto* list = static_cast<std::pair<GameList*, size_t>*>(context);
    const uint8_t* p = static_cast<const uint8_t*>(item);
    list->first->items.emplace_back(p, p + list->second);
    return 1;
}

TEST_F(Mirelle, EmbeddedGameListHangsTogether)
{
    Session s;
    ASSERT_EQ(s.LogInDemo(), 0u);
    GameList kinds;
    std::pair<GameList*, size_t> kctx{&kinds, sizeof(MRL_GAME_KIND)};
    ASSERT_EQ(MRL_EnumGameKind(2, 0, 15000, WaitHook, &s.wait, CollectItem, &kctx), 0u);
    ASSERT_GE(kinds.items.size(), 9u);
    std::vector<uint32_t> categories;
    size_t rooms = 0;
    for (const auto& k : kinds.items) {
        const auto* kind = reinterpret_cast<const MRL_GAME_KIND*>(k.data());
        EXPECT_NE(kind->name[0], 0);
        EXPECT_EQ(strncmp(kind->programPath, "games\\", 6), 0) << kind->programPath;
        // The built-in world gives no kind an update-server list.
        EXPECT_EQ(kind->text1[0], 0) << kind->kindId;
        // The build installs the demo game client at every kind's path.
        EXPECT_NE(GetFileAttributesA((ProgramFolder() + kind->programPath).c_str()),
                  INVALID_FILE_ATTRIBUTES)
            << kind->programPath;
        // ... and it carries an icon for the game list.
        EXPECT_GT(ExtractIconExA((ProgramFolder() + kind->programPath).c_str(), -1, nullptr,
                                 nullptr, 0),
                  0u)
            << kind->programPath;
        categories.push_back(kind->category);
        GameList servers;
        std::pair<GameList*, size_t> sctx{&servers, sizeof(MRL_GAME_SERVER)};
        ASSERT_EQ(MRL_EnumGameServer(kind->kindId, 15000, WaitHook, &s.wait, CollectItem, &sctx),
                  0u);
        EXPECT_FALSE(servers.items.empty()) << kind->kindId;
        for (const auto& sv : servers.items) {
            const auto* server = reinterpret_cast<const MRL_GAME_SERVER*>(sv.data());
            EXPECT_EQ(server->kindId, kind->kindId);
            GameList roomList;
            std::pair<GameList*, size_t> rctx{&roomList, sizeof(MRL_GAME_ROOM)};
            ASSERT_EQ(
                MRL_EnumGameRoom(server->serverId, 15000, WaitHook, &s.wait, CollectItem, &rctx),
                0u);
            for (const auto& rm : roomList.items) {
                const auto* room = reinterpret_cast<const MRL_GAME_ROOM*>(rm.data());
                EXPECT_EQ(room->serverId, server->serverId);
                EXPECT_GT(room->capacity, 0u);
                // Word 28 names the room's table schema: one per seat count.
                EXPECT_EQ(room->seatsPerTable, room->minimumScore);
                ++rooms;
            }
        }
    }
    std::sort(categories.begin(), categories.end());
    categories.erase(std::unique(categories.begin(), categories.end()), categories.end());
    EXPECT_GE(categories.size(), 3u);
    EXPECT_GE(rooms, 10u);
}

struct Snapshot {
    std::atomic<int> events{0};
    uint32_t roomId = 0, total = 0, count = 0;
    uint64_t firstId = 1;
    std::string firstName;
};

int __stdcall SnapshotHook(uint32_t event, const void* data, void* context)
{
    auto* sp = static_cast<Snapshot*>(context);
    if (event == MRL_EV_SNAPSHOT && sp->events == 0) {
        const auto* d = static_cast<const MRL_EV_SNAPSHOT_DATA*>(data);
        sp->roomId = d->roomId;
        sp->total = d->totalPlayers;
        sp->count = d->entryCount;
        sp->firstId = d->entries[0].id;
        sp->firstName = d->entries[0].name;
    }
    ++sp->events;
    return 0;
}

TEST_F(Mirelle, EventMonitorBringsTheRoomsSnapshot)
{
    Session s;
    ASSERT_EQ(s.LogInDemo(), 0u);

    Snapshot snap;
    MRL_HOST_PORT host{0x0100007F, NetPort(7101)};
    uint32_t room = 0;
    MRL_ROOM_ENTRY_ANSWER answer;
    ASSERT_EQ(MRL_EnterRoomEx(&host, 1, 10111, -1, WaitHook, &s.wait, SnapshotHook, &snap, &room,
                              &answer),
              0u);
    EXPECT_EQ(answer.gameRunning, 0u);
    ASSERT_EQ(MRL_SetEventMonitor(room, 1, -1, WaitHook, &s.wait), 0u);
    ASSERT_TRUE(WaitUntil([&] { return snap.events > 0; }));
    EXPECT_EQ(snap.roomId, 10111u);
    EXPECT_EQ(snap.total, snap.count);
    EXPECT_GE(snap.count, 2u);  // the user and the bots already there
    EXPECT_EQ(snap.firstId, 0u);
    EXPECT_EQ(snap.firstName, "demo");
    MRL_ExitRoom(room, 1000, WaitHook, &s.wait);
}

// All players of the first snapshot.
struct RoomPlayers {
    std::atomic<int> events{0};
    std::vector<MRL_ROOM_PLAYER> players;
};

int __stdcall RoomPlayersHook(uint32_t event, const void* data, void* context)
{
    auto* rp = static_cast<RoomPlayers*>(context);
    if (event == MRL_EV_SNAPSHOT && rp->events == 0) {
        const auto* d = static_cast<const MRL_EV_SNAPSHOT_DATA*>(data);
        rp->players.assign(d->entries, d->entries + d->entryCount);
        ++rp->events;
    }
    return 0;
}

TEST_F(Mirelle, AddToPlayerList2FindsAccountsAndBotsByIdOrName)
{
    Session s;
    ASSERT_EQ(s.LogInDemo(), 0u);
    const uint64_t checkId = 10002, unknownId = 4242;
    struct Case {
        uint32_t kind;
        const void* data;
        uint32_t result;
        uint64_t id;
        const char* name;
    };
    const Case cases[] = {
        {1, &checkId, 0, 10002, "check"},
        {2, "阿强", 0, 90002, "阿强"},
        {2, "风清扬", 0, 90005, "风清扬"},
        {2, "nobody", 323, 0, ""},
        {1, &unknownId, 323, 0, ""},
    };
    for (const Case& c : cases) {
        MRL_PLAYER_RECORD record;
        memset(&record, 0xCC, sizeof record);
        EXPECT_EQ(MRL_AddToPlayerList2(c.kind, Word(c.data), 1, 15000, WaitHook, &s.wait, &record),
                  c.result)
            << c.name;
        if (c.result != 0)
            continue;
        EXPECT_EQ(record.playerId, c.id);
        EXPECT_EQ(record.secondId, c.id);
        EXPECT_EQ(record.value1, 1u);  // the list type
        EXPECT_STREQ(record.name, c.name);
    }
    // The list holds the three found players, once each, with the same
    // records as the adds answered.
    GameList list;
    std::pair<GameList*, size_t> ctx{&list, sizeof(MRL_PLAYER_RECORD)};
    ASSERT_EQ(MRL_EnumPlayerList2(1, 15000, WaitHook, &s.wait, CollectItem, &ctx), 0u);
    ASSERT_EQ(list.items.size(), 3u);
    std::vector<MRL_PLAYER_RECORD> records(3);
    for (size_t i = 0; i < 3; ++i)
        memcpy(&records[i], list.items[i].data(), sizeof(MRL_PLAYER_RECORD));
    EXPECT_EQ(records[0].playerId, 10002u);
    EXPECT_EQ(records[1].playerId, 90002u);
    EXPECT_EQ(records[2].playerId, 90005u);

    // The bots in a room carry the sex, head and profile numbers and the
    // signature that their list records carry.
    RoomPlayers room;
    MRL_HOST_PORT host{0x0100007F, NetPort(7101)};
    uint32_t handle = 0;
    MRL_ROOM_ENTRY_ANSWER answer;
    ASSERT_EQ(MRL_EnterRoomEx(&host, 1, 10111, -1, WaitHook, &s.wait, RoomPlayersHook, &room,
                              &handle, &answer),
              0u);
    ASSERT_EQ(MRL_SetEventMonitor(handle, 1, -1, WaitHook, &s.wait), 0u);
    ASSERT_TRUE(WaitUntil([&] { return room.events > 0; }));
    MRL_ExitRoom(handle, 1000, WaitHook, &s.wait);
    int bots = 0;
    for (const MRL_ROOM_PLAYER& p : room.players) {
        if (p.id < 90000)
            continue;
        ++bots;
        MRL_PLAYER_RECORD listed;
        ASSERT_EQ(MRL_AddToPlayerList2(1, Word(&p.id), 1, 15000, WaitHook, &s.wait, &listed), 0u);
        EXPECT_EQ(listed.online, p.value1) << p.name;
        EXPECT_EQ(listed.online == 1 ? 1u : 0u, p.value2) << p.name;
        EXPECT_EQ(listed.value4, p.value3) << p.name;
        EXPECT_STREQ(listed.text, p.secondName);
        EXPECT_STREQ(listed.name, p.name);
    }
    EXPECT_GE(bots, 2);
}

struct BotWatch {
    std::atomic<int> botEvents{0};
    std::atomic<uint32_t> firstEvent{0};
    char text[64] = {};  // a name or chat line carried by the first bot event
};

int __stdcall BotHook(uint32_t event, const void* data, void* context)
{
    auto* w = static_cast<BotWatch*>(context);
    if (event == MRL_EV_SNAPSHOT || w->botEvents > 0)
        return 0;
    if (event == MRL_EV_PLAYER_ENTER) {
        memcpy(w->text, static_cast<const MRL_EV_ENTER_DATA*>(data)->player->name, 63);
    } else if (event == MRL_EV_CHAT_TEXT) {
        memcpy(w->text, static_cast<const MRL_EV_CHAT_DATA*>(data)->lines[0].text, 63);
    } else {
        strcpy(w->text, "-");
    }
    w->firstEvent = event;
    ++w->botEvents;
    return 0;
}

TEST_F(Mirelle, BotsActInTheRoomsTheUserIsIn)
{
    MRLT_SetWorldActivity(1);
    Session s;
    ASSERT_EQ(s.LogInDemo(), 0u);
    BotWatch watch;
    MRL_HOST_PORT host{0x0100007F, NetPort(7101)};
    uint32_t room = 0;
    MRL_ROOM_ENTRY_ANSWER answer;
    ASSERT_EQ(
        MRL_EnterRoomEx(&host, 1, 10111, -1, WaitHook, &s.wait, BotHook, &watch, &room, &answer),
        0u);
    ASSERT_TRUE(WaitUntil([&] { return watch.botEvents > 0; }, 15000));
    const uint32_t e = watch.firstEvent;
    EXPECT_TRUE(e >= 2 && e <= 29 && e != 8 && e != 19 && e != 28) << e;
    EXPECT_NE(watch.text[0], 0);
    MRL_ExitRoom(room, 1000, WaitHook, &s.wait);
}

// Every event the bots produce, with the pointers its data carries.
struct EventCensus {
    std::mutex lock;
    std::set<uint32_t> events;
    int badPointers = 0;
};

int __stdcall CensusHook(uint32_t event, const void* data, void* context)
{
    auto* c = static_cast<EventCensus*>(context);
    // Offsets of the pointer each event carries (0: none).
    size_t at = 0;
    switch (event) {
    case MRL_EV_PLAYER_ENTER: at = offsetof(MRL_EV_ENTER_DATA, player); break;
    case MRL_EV_TABLE_GAME_ENDED: at = offsetof(MRL_EV_TABLE_ENDED_DATA, data); break;
    case MRL_EV_GAME_DATA: at = offsetof(MRL_EV_TRANSFER_DATA, data); break;
    case MRL_EV_TABLE_SEATS: at = offsetof(MRL_EV_SEATS_DATA, entries); break;
    case MRL_EV_VALUES_SET:
    case MRL_EV_VALUES_ADD: at = offsetof(MRL_EV_VALUES_DATA, entries); break;
    case MRL_EV_PLAYER_CALL: at = offsetof(MRL_EV_CALL_DATA, invitation); break;
    case MRL_EV_BEANS_TAKEN:
    case MRL_EV_BEANS_GIVEN: at = offsetof(MRL_EV_BEANS_DATA, entries); break;
    case MRL_EV_CHAT_TEXT: at = offsetof(MRL_EV_CHAT_DATA, lines); break;
    case MRL_EV_PLAYER_MESSAGE: at = offsetof(MRL_EV_MESSAGE_DATA, message); break;
    default: break;
    }
    std::lock_guard<std::mutex> guard(c->lock);
    c->events.insert(event);
    if (at != 0) {
        const void* p = nullptr;
        memcpy(&p, static_cast<const uint8_t*>(data) + at, sizeof(p));
        c->badPointers += p == nullptr;
    }
    if (event == MRL_EV_PLAYER_MESSAGE) {
        const auto* m = static_cast<const MRL_EV_MESSAGE_DATA*>(data);
        uint16_t textLength;
        memcpy(&textLength, static_cast<const uint8_t*>(m->message) + 16, 2);
        c->badPointers += textLength + 18 != m->length;
    }
    return 0;
}

TEST_F(Mirelle, BotsProduceEveryKindOfRoomEvent)
{
    Session s;
    ASSERT_EQ(s.LogInDemo(), 0u);
    EventCensus census;
    MRL_HOST_PORT host{0x0100007F, NetPort(7101)};
    uint32_t room = 0;
    MRL_ROOM_ENTRY_ANSWER answer;
    ASSERT_EQ(MRL_EnterRoomEx(&host, 1, 10111, -1, WaitHook, &s.wait, CensusHook, &census, &room,
                              &answer),
              0u);
    const std::set<uint32_t> expected = {2,  3,  4,  5,  6,  7,  9,  10, 11, 12, 13, 14, 15,
                                         16, 17, 18, 20, 21, 22, 23, 24, 25, 26, 27, 29};
    bool complete = false;
    for (int round = 0; round < 40 && !complete; ++round) {
        MRLT_StepWorld(500);
        WaitUntil(
            [&] {
                std::lock_guard<std::mutex> guard(census.lock);
                return std::includes(census.events.begin(), census.events.end(), expected.begin(),
                                     expected.end());
            },
            200);
        std::lock_guard<std::mutex> guard(census.lock);
        complete = std::includes(census.events.begin(), census.events.end(), expected.begin(),
                                 expected.end());
    }
    MRL_ExitRoom(room, 1000, WaitHook, &s.wait);
    std::lock_guard<std::mutex> guard(census.lock);
    for (uint32_t e : expected)
        EXPECT_EQ(census.events.count(e), 1u) << "event " << e;
    EXPECT_EQ(census.events.count(MRL_EV_ROOM_LOST), 0u);
    EXPECT_EQ(census.badPointers, 0);
}

// Who is in the room, by the snapshot and the events 2, 3 and 27; and the
// kicks seen, with their kicker words.
struct KickWatch {
    std::mutex lock;
    std::set<uint64_t> present;
    int kicks = 0;
    int badKickers = 0;  // a kicker not in the room, or the kicked player itself
};

int __stdcall KickHook(uint32_t event, const void* data, void* context)
{
    auto* w = static_cast<KickWatch*>(context);
    std::lock_guard<std::mutex> guard(w->lock);
    if (event == MRL_EV_SNAPSHOT) {
        const auto* d = static_cast<const MRL_EV_SNAPSHOT_DATA*>(data);
        for (uint32_t i = 0; i < d->entryCount; ++i)
            w->present.insert(d->entries[i].id);
    } else if (event == MRL_EV_PLAYER_ENTER) {
        w->present.insert(static_cast<const MRL_EV_ENTER_DATA*>(data)->player->id);
    } else if (event == MRL_EV_PLAYER_LEAVE) {
        w->present.erase(static_cast<const MRL_EV_PLAYER_DATA*>(data)->playerId);
    } else if (event == MRL_EV_PLAYER_REMOVED) {
        const auto* d = static_cast<const MRL_EV_REMOVED_DATA*>(data);
        const uint64_t kicker = d->a | (static_cast<uint64_t>(d->b) << 32);
        ++w->kicks;
        w->badKickers += kicker == d->playerId || w->present.count(kicker) == 0 || kicker < 90000;
        w->present.erase(d->playerId);
    }
    return 0;
}

TEST_F(Mirelle, BotKicksCarryTheKickingBotInWordsAAndB)
{
    Session s;
    ASSERT_EQ(s.LogInDemo(), 0u);
    KickWatch watch;
    MRL_HOST_PORT host{0x0100007F, NetPort(7101)};
    uint32_t room = 0;
    MRL_ROOM_ENTRY_ANSWER answer;
    ASSERT_EQ(
        MRL_EnterRoomEx(&host, 1, 10111, -1, WaitHook, &s.wait, KickHook, &watch, &room, &answer),
        0u);
    ASSERT_EQ(MRL_SetEventMonitor(room, 1, -1, WaitHook, &s.wait), 0u);
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> guard(watch.lock);
        return !watch.present.empty();
    }));
    for (int round = 0; round < 40; ++round) {
        MRLT_StepWorld(200);
        if (WaitUntil(
                [&] {
                    std::lock_guard<std::mutex> guard(watch.lock);
                    return watch.kicks >= 5;
                },
                200))
            break;
    }
    MRL_ExitRoom(room, 1000, WaitHook, &s.wait);
    std::lock_guard<std::mutex> guard(watch.lock);
    EXPECT_GE(watch.kicks, 5);
    EXPECT_EQ(watch.badKickers, 0);
}

TEST_F(Mirelle, OnlineCountsDriftWithinTheRoomsCapacity)
{
    MRLT_SetWorldActivity(1);
    Session s;
    ASSERT_EQ(s.LogInDemo(), 0u);
    GameList first, later;
    std::pair<GameList*, size_t> c1{&first, sizeof(MRL_ROOM_COUNT)};
    ASSERT_EQ(MRL_EnumRoomPlayers(1, 0, 15000, WaitHook, &s.wait, CollectItem, &c1), 0u);
    for (int i = 0; i < 5; ++i) {
        later.items.clear();
        std::pair<GameList*, size_t> c2{&later, sizeof(MRL_ROOM_COUNT)};
        ASSERT_EQ(MRL_EnumRoomPlayers(1, 0, 15000, WaitHook, &s.wait, CollectItem, &c2), 0u);
    }
    ASSERT_EQ(first.items.size(), later.items.size());
    ASSERT_GE(first.items.size(), 10u);
    int changed = 0;
    for (size_t i = 0; i < first.items.size(); ++i) {
        const auto* a = reinterpret_cast<const MRL_ROOM_COUNT*>(first.items[i].data());
        const auto* b = reinterpret_cast<const MRL_ROOM_COUNT*>(later.items[i].data());
        EXPECT_EQ(a->roomId, b->roomId);
        EXPECT_NE(b->kindId, 0u);
        EXPECT_LE(b->online, 300u);
        changed += a->online != b->online;
    }
    EXPECT_GT(changed, 0);
}

TEST_F(Mirelle, DemoSeesCountsAndRoomsAreListedByKindAndServerGroup)
{
    Session s;
    ASSERT_EQ(s.LogInDemo(), 0u);
    MRL_LOGIN_RECORD record;
    ASSERT_EQ(MRL_GetLoginInfo(0, 0, 15000, WaitHook, &s.wait, &record), 0u);
    EXPECT_EQ(record.rightsLow, 0xA0u);
    EXPECT_EQ(record.rightsHigh, 0u);

    struct Case {
        uint32_t kind, group;
        std::vector<uint32_t> rooms;
    };
    // Kind 101's two servers share group 1; group 2 belongs to kind 102.
    const Case cases[] = {
        {101, 1, {10111, 10112, 10121}},
        {102, 2, {10211}},
        {101, 2, {}},
        {1011, 1011, {}},  // a server id is not a group
    };
    for (const Case& c : cases) {
        GameList rooms;
        std::pair<GameList*, size_t> ctx{&rooms, sizeof(MRL_GAME_ROOM)};
        ASSERT_EQ(MRL_EnumGameRoom2Ex(c.kind, c.group, 15000, WaitHook, &s.wait, CollectItem, &ctx),
                  0u);
        std::vector<uint32_t> ids;
        for (const auto& r : rooms.items)
            ids.push_back(reinterpret_cast<const MRL_GAME_ROOM*>(r.data())->roomId);
        EXPECT_EQ(c.rooms, ids) << c.kind << "/" << c.group;
    }
}

// ---- The world file ----

DWORD RunProbeWithWorld(const std::string& world, const char* user, const char* password)
{
    return RunInFreshFolder(WithRuntime({"mirelle_world_probe.exe", "Mirelle.dll"}),
                            {{"mirelle_world.txt", world}}, std::string(user) + " " + password);
}

const char kTestWorld[] = "# 测试世界\r\n"
                          "login 127.0.0.9 6100 测试登录\r\n"
                          "account tester 555 secret ok 测试员 100\r\n"
                          "category 1 牌类\r\n"
                          "kind 11 1 跑得快 games\\pdk\\pdk.exe 0\r\n"
                          "kind 12 1 拖拉机 games\\tlj\\tlj.exe 0\r\n"
                          "server 110 11 跑得快一区 127.0.0.9 7000 1\r\n"
                          "room 1100 110 新手 100 10 3 beans 5 规则\r\n";

TEST(MirelleWorld, AWorldFileInTheProgramFolderReplacesTheBuiltInWorld)
{
    EXPECT_EQ(RunProbeWithWorld(kTestWorld, "tester", "secret"), 102u);
    EXPECT_EQ(RunProbeWithWorld(kTestWorld, "demo", "demo123"), 1u);  // not in that world
}

TEST(MirelleWorld, AKindLinesOptionalLastFieldIsItsUpdateServerList)
{
    const std::string world = std::string(kTestWorld) +
        "kind 13 1 升级 games\\sj\\sj.exe 0 http://127.0.0.1:81/a.xml|http://127.0.0.1:82/b.xml\r\n";
    EXPECT_EQ(RunProbeWithWorld(world, "tester", "secret 13 http://127.0.0.1:81/a.xml|http://127.0.0.1:82/b.xml"), 7u);
    EXPECT_EQ(RunProbeWithWorld(world, "tester", "secret 13 http://127.0.0.1:81/a.xml"), 8u);
    // Without the field the list is empty.
    EXPECT_EQ(RunProbeWithWorld(world, "tester", "secret 12 -"), 7u);
}

TEST(MirelleWorld, AnUnreadableWorldFileLeavesTheBuiltInWorld)
{
    EXPECT_EQ(RunProbeWithWorld("room 1 2 broken\r\n", "demo", "demo123"), 210u);
}

TEST(MirelleWorld, ARightsRecordNeedsAnAccountBeforeIt)
{
    const std::string world = std::string(kTestWorld) + "rights tester 0x80\r\n";
    EXPECT_EQ(RunProbeWithWorld(world, "tester", "secret"), 102u);
    // Before its account the record is unreadable: the built-in world is used.
    const std::string early = "rights tester 0x80\r\n" + std::string(kTestWorld);
    EXPECT_EQ(RunProbeWithWorld(early, "tester", "secret"), 1u);
    EXPECT_EQ(RunProbeWithWorld(std::string(kTestWorld) + "rights tester 0x8z\r\n", "tester",
                                "secret"),
              1u);
}

TEST(MirelleWorld, AUserTypeRecordNeedsAnAccountBeforeItAndTakes1Or2)
{
    EXPECT_EQ(RunProbeWithWorld(std::string(kTestWorld) + "usertype tester 2\r\n", "tester",
                                "secret"),
              102u);
    for (const char* bad : {"usertype tester 3\r\n", "usertype nobody 2\r\n", "usertype tester\r\n"}) {
        EXPECT_EQ(RunProbeWithWorld(std::string(kTestWorld) + bad, "tester", "secret"), 1u) << bad;
    }
}

// ---- The call log ----

TEST_F(Mirelle, CallLogShowsEachCallWithItsThreadAndLimit)
{
    HookLog wait;
    MRL_ResetConnection(15000, WaitHook, &wait);
    DWORD worker = 0;
    std::thread t([&] {
        HookLog w;
        worker = GetCurrentThreadId();
        MRL_SetUserLabel(42, 1000, WaitHook, &w);
    });
    t.join();
    MRL_Disconnect();
    ASSERT_EQ(MRLT_GetLogCount(), 3u);
    MRLT_LOG_ENTRY e[3];
    for (uint32_t i = 0; i < 3; ++i)
        ASSERT_EQ(MRLT_GetLogEntry(i, &e[i]), 1u);
    EXPECT_STREQ(e[0].function, "MRL_ResetConnection");
    EXPECT_EQ(e[0].threadId, GetCurrentThreadId());
    EXPECT_EQ(e[0].timeLimit, 15000);
    EXPECT_EQ(e[0].result, 6u);  // not connected
    EXPECT_STREQ(e[1].function, "MRL_SetUserLabel");
    EXPECT_EQ(e[1].threadId, worker);
    EXPECT_NE(worker, GetCurrentThreadId());
    EXPECT_EQ(e[1].timeLimit, 1000);
    EXPECT_EQ(e[1].argCount, 4u);
    EXPECT_EQ(e[1].args[0], 42u);
    EXPECT_STREQ(e[2].function, "MRL_Disconnect");
    EXPECT_EQ(e[2].timeLimit, -2);
    EXPECT_EQ(MRLT_GetLogEntry(3, &e[0]), 0u);
}

// ---- Strongbox ----

TEST_F(Mirelle, StrongboxHasItsOwnLoginAndPassword)
{
    Session s;
    ASSERT_EQ(s.LogInDemo(), 0u);
    auto exists = [&] {
        uint32_t out = 7;
        EXPECT_EQ(MRL_TestBankExists(15000, WaitHook, &s.wait, &out), 0u);
        return out;
    };
    MRL_BANK_RECORD bank{};
    EXPECT_EQ(exists(), 1u);
    EXPECT_EQ(MRL_AddBank(Word("another"), 15000, WaitHook, &s.wait), 340u);
    // Without the strongbox login its other calls are refused.
    EXPECT_EQ(MRL_GetBankInfo(15000, WaitHook, &s.wait, &bank), 338u);
    EXPECT_EQ(MRL_SetBankPasswordEx(Word("demobank"), Word("newbank"), 15000, WaitHook, &s.wait),
              338u);
    EXPECT_EQ(MRL_LoginBank(Word("demo123"), 15000, WaitHook, &s.wait), 328u);
    ASSERT_EQ(MRL_LoginBank(Word("demobank"), 15000, WaitHook, &s.wait), 0u);
    ASSERT_EQ(MRL_GetBankInfo(15000, WaitHook, &s.wait, &bank), 0u);
    EXPECT_EQ(bank.beans, 200000);

    EXPECT_EQ(MRL_SetBankPasswordEx(Word("demobanK"), Word("newbank"), 15000, WaitHook, &s.wait),
              328u);
    ASSERT_EQ(MRL_SetBankPasswordEx(Word("demobank"), Word("newbank"), 15000, WaitHook, &s.wait),
              0u);
    ASSERT_EQ(MRL_LogoutBank(15000, WaitHook, &s.wait), 0u);
    EXPECT_EQ(MRL_GetBankInfo(15000, WaitHook, &s.wait, &bank), 338u);
    EXPECT_EQ(MRL_LoginBank(Word("demobank"), 15000, WaitHook, &s.wait), 328u);
    ASSERT_EQ(MRL_LoginBank(Word("newbank"), 15000, WaitHook, &s.wait), 0u);
    // The lobby logout ends the strongbox login too.
    ASSERT_EQ(MRL_Logout(15000, WaitHook, &s.wait), 0u);
    ASSERT_EQ(s.LogInDemo(), 0u);
    EXPECT_EQ(MRL_GetBankInfo(15000, WaitHook, &s.wait, &bank), 338u);

    // Taken away by the test control: creation gives a fresh one with 0 beans.
    ASSERT_EQ(MRLT_SetBank("demo", 0, nullptr, 0), 0u);
    EXPECT_EQ(exists(), 0u);
    EXPECT_EQ(MRL_LoginBank(Word("newbank"), 15000, WaitHook, &s.wait), 339u);
    ASSERT_EQ(MRL_AddBank(Word("fresh1"), 15000, WaitHook, &s.wait), 0u);
    EXPECT_EQ(exists(), 1u);
    ASSERT_EQ(MRL_LoginBank(Word("fresh1"), 15000, WaitHook, &s.wait), 0u);
    ASSERT_EQ(MRL_GetBankInfo(15000, WaitHook, &s.wait, &bank), 0u);
    EXPECT_EQ(bank.beans, 0);
    EXPECT_EQ(MRLT_SetBank("nobody", 1, "x", 1), 323u);
    // The log keeps the password's address, not its text.
    const uint32_t n = MRLT_GetLogCount();
    for (uint32_t i = 0; i < n; ++i) {
        MRLT_LOG_ENTRY e{};
        ASSERT_EQ(MRLT_GetLogEntry(i, &e), 1u);
        const char* bytes = reinterpret_cast<const char*>(&e);
        const std::string text = "fresh1";
        EXPECT_EQ(bytes + sizeof e, std::search(bytes, bytes + sizeof e, text.begin(), text.end()))
            << e.function;
    }
}

TEST_F(Mirelle, RegistrationWithAStrongboxPasswordMakesTheStrongbox)
{
    Session s;
    ASSERT_EQ(s.Connect(), 0u);
    struct Case {
        const char* name;
        uint32_t flag;
        const char* bankPassword;
        uint32_t exists;
    } cases[] = {{"withbank", 1, "box123", 1}, {"flagonly", 1, "", 0}, {"nobank", 0, "box123", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* record = new MRL_REGISTER_RECORD{};
        strcpy(record->registerText1, c.name);
        strcpy(record->registerText2, "pass123");
        record->extraFlag = c.flag;
        strcpy(record->extraText, c.bankPassword);
        uint64_t id = 0;
        MRL_HOST_PORT host{0x0100007F, NetPort(6000)};
        int32_t start = 0;
        const uint32_t r =
            MRL_UserRegister(&host, 1, &start, nullptr, record, 15000, WaitHook, &s.wait, &id);
        delete record;
        ASSERT_EQ(r, 0u);
        ASSERT_EQ(MRL_Login(2, c.name, "pass123", 15000, WaitHook, &s.wait), 0u);
        uint8_t challenge[8];
        ASSERT_EQ(MRL_LoginWithHostInfo(s.token, 2, c.name, "pass123", 15000, WaitHook, &s.wait,
                                        challenge),
                  0u);
        uint32_t exists = 7;
        ASSERT_EQ(MRL_TestBankExists(15000, WaitHook, &s.wait, &exists), 0u);
        EXPECT_EQ(exists, c.exists);
        if (c.exists) {
            EXPECT_EQ(MRL_LoginBank(Word("box123"), 15000, WaitHook, &s.wait), 0u);
        }
        ASSERT_EQ(MRL_Logout(15000, WaitHook, &s.wait), 0u);
    }
}

}  // namespace
