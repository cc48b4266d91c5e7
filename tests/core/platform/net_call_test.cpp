// The platform call layer against the Mirelle stand-in: slot order, the
// wait-code table, each wrapper's slot and arguments, the connection loop,
// token renewal, abandoning and time limits, room links and enumerations.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "proto/des.h"
#include "core/platform/net_call.h"
#include "outside/mirelle/include/mirelle_test.h"
#include "tests/support/fresh_folder.h"
#include "tests/support/wait.h"

// Deletions of watched pointers are counted, so that tests can see the layer
// free its room records.
namespace {
// Atomic because memory may be freed on other threads than the test's. A null entry watches
// nothing.
std::atomic<void*> g_watched[2];
std::atomic<int> g_watchedDeletes[2];
}  // namespace

// Replaces the global operator for the whole test program. The null check keeps a delete of a null
// pointer from matching an empty watch entry, and the count is taken before the memory goes back.
void operator delete(void* p) noexcept
{
    for (int i = 0; i < 2; ++i) {
        if (p && g_watched[i].load() == p)
            ++g_watchedDeletes[i];
    }
    free(p);
}
// The compiler may pick the sized form for a complete type, so it forwards to the counting one;
// otherwise such deletions would be missed.
void operator delete(void* p, size_t) noexcept
{
    ::operator delete(p);
}

namespace {

// Scales the performance counter to milliseconds, multiplying first to keep the fraction:
// 25,000,000 ticks at 10,000,000 per second give 2500. The result is cut to 32 bits and wraps, so
// only unsigned differences between two readings mean anything.
uint32_t NowMs()
{
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return static_cast<uint32_t>(c.QuadPart * 1000 / f.QuadPart);
}

// One question put to the sink, kept so that a test can check which slot was asked, with what, and
// on which thread.
struct Ask {
    int slot;
    uint32_t parameter;
    uint32_t kind;      // OnEnumItem only
    bool waiting;       // OnEnumItem asked during the wait
    uint32_t itemWord;  // first word of an enumerated item
    DWORD thread;
};

// Records every slot asked; answers `answer`, or 0 from ask number `abandonAt`.
class RecordingSink : public CNetCallSink {
public:
    std::vector<Ask> asks;
    std::vector<uint32_t> askTimes;
    // 1 means keep waiting, so by default this sink lets a call run to its end or its limit.
    int answer = 1;
    // Counts from zero and is off while negative: with 3, the first three asks get answer and the
    // fourth gets 0.
    int abandonAt = -1;
    uint32_t stopAtItem = 0;  // an item whose first word this is gets 0

// Expanded once for each entry of the slot list, so each pending method records its own slot
// number. Kind, waiting and item word stay empty because they belong to OnEnumItem.
#define RECORD_SLOT(n, name)              \
    int name(uint32_t p) override         \
    {                                     \
        return Record(n, p, 0, false, 0); \
    }
    NET_PENDING_SLOTS(RECORD_SLOT)
#undef RECORD_SLOT

    int OnEnumItem(uint32_t kind, const void* item, uint32_t p) override
    {
        // The waiting marker is compared by address and not read as an item; only a real item has
        // its first four bytes copied.
        bool waiting = item == NET_ENUM_WAITING;
        uint32_t word = 0;
        if (!waiting && item)
            memcpy(&word, item, 4);
        // The item is recorded before the stop is decided, so the item that ends an enumeration
        // still shows up in asks. A stopAtItem of 0 means no stop, so an item whose first word is
        // 0 cannot be chosen.
        int r = Record(6, p, kind, waiting, word);
        return (!waiting && stopAtItem != 0 && word == stopAtItem) ? 0 : r;
    }

private:
    // The vectors have no lock. That works because the layer asks on the thread that made the
    // call, which the wrapper and thread tests check.
    int Record(int slot, uint32_t p, uint32_t kind, bool waiting, uint32_t word)
    {
        asks.push_back({slot, p, kind, waiting, word, GetCurrentThreadId()});
        askTimes.push_back(NowMs());
        // The ask is already in the list here, so the size is its number counted from one.
        if (abandonAt >= 0 && static_cast<int>(asks.size()) > abandonAt)
            return 0;
        return answer;
    }
};

// Counts room events; flags any that starts after `exited` was set.
class EventSink : public CNetCallSink {
public:
    // Room events come in on a thread other than the test's, hence the atomics. Only sleepMs is
    // plain, so it has to be set before a room is entered.
    std::atomic<int> count{0};
    std::atomic<int> late{0};
    std::atomic<bool> exited{false};
    std::atomic<ENTERED_ROOM*> lastRoom{nullptr};
    std::atomic<uint32_t> lastEvent{0};
    std::atomic<DWORD> thread{0};
    DWORD sleepMs = 0;

    int OnRoomEvent(uint32_t event, const void*, ENTERED_ROOM* room) override
    {
        if (exited)
            ++late;
        lastRoom = room;
        lastEvent = event;
        thread = GetCurrentThreadId();
        // Raised after room, event and thread are stored, so a test that has seen the count may
        // read those fields.
        ++count;
        // Makes each event slow, so that a long burst is still being delivered when the test
        // leaves the room.
        if (sleepMs)
            Sleep(sleepMs);
        return 0;
    }
};

// Queues one answer for the named library function; several answers for one function are used up
// in the order pushed. A failed assertion here leaves only this helper, and the test itself goes
// on.
void Script(const char* function, uint32_t result, int32_t latency = 1, const void* out = nullptr,
            uint32_t outLength = 0, const void* items = nullptr, uint32_t itemSize = 0,
            uint32_t itemCount = 0)
{
    MRLT_ANSWER a{result, latency, out, outLength, items, itemSize, itemCount};
    ASSERT_EQ(MRLT_PushAnswer(function, &a), 0u);
}

MRLT_LOG_ENTRY LogAt(uint32_t index)
{
    // Cleared first so that a failed read yields an empty entry. The check is an EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    MRLT_LOG_ENTRY e{};
    EXPECT_EQ(MRLT_GetLogEntry(index, &e), 1u) << "log entry " << index;
    return e;
}

MRLT_LOG_ENTRY LastLog()
{
    // An empty log gives an empty entry, since n - 1 would wrap round to the largest index.
    uint32_t n = MRLT_GetLogCount();
    return n ? LogAt(n - 1) : MRLT_LOG_ENTRY{};
}

using testsupport::WaitUntil;

class NetCall : public ::testing::Test {
protected:
    void SetUp() override { MRLT_Reset(); }
    void TearDown() override { MRLT_Reset(); }
};

// ---- Slots and the wait-code table ----

// The virtual-table index of a virtual member function (Itanium C++ ABI:
// the pointer word holds 1 + the byte offset in the table).
template <class M>
int VtableIndex(M member)
{
    struct Rep {
        uintptr_t ptr;
        ptrdiff_t adjust;
    } rep;
    // The two-word layout is an assumption about the compiler's ABI; where the size differs the
    // build stops here.
    static_assert(sizeof(M) == sizeof(Rep), "pointer to member layout");
    memcpy(&rep, &member, sizeof(rep));
    // A clear low bit means a plain function address, so the member is not virtual. The -1 matches
    // no expected entry.
    if ((rep.ptr & 1) == 0)
        return -1;
    // With 8-byte pointers, the method at entry 2 has byte offset 16 and is stored as 17, so (17 -
    // 1) / 8 gives 2, which is slot 1.
    return static_cast<int>((rep.ptr - 1) / sizeof(void*));
}

TEST(NetCallSlots, VirtualOperationsStandInSlotOrder)
{
    // The destructor takes table entries 0 and 1 (complete and deleting), so
    // slot n is entry n + 1.
#define CHECK_SLOT(n, name) EXPECT_EQ(VtableIndex(&CNetCallSink::name), (n) + 1) << #name;
    NET_PENDING_SLOTS(CHECK_SLOT)
#undef CHECK_SLOT
    EXPECT_EQ(VtableIndex(&CNetCallSink::OnEnumItem), 7);
    // Entry 56 is slot 55. No wait code maps to that slot, as room events are not questions asked
    // during a wait.
    EXPECT_EQ(VtableIndex(&CNetCallSink::OnRoomEvent), 56);
}

TEST(NetCallSlots, DefaultsKeepWaitingAndRoomEventsGive0)
{
    // The plain base class is usable as a sink: it answers 1 to each wait, so it does not abandon
    // a call. Several tests below use it where the asks do not matter.
    CNetCallSink sink;
#define CHECK_DEFAULT(n, name) EXPECT_EQ(sink.name(123), 1) << #name;
    NET_PENDING_SLOTS(CHECK_DEFAULT)
#undef CHECK_DEFAULT
    EXPECT_EQ(sink.OnEnumItem(1, NET_ENUM_WAITING, 0), 1);
    EXPECT_EQ(sink.OnRoomEvent(1, nullptr, nullptr), 0);
    EXPECT_EQ(sink.LoginToken(), 0u);
    EXPECT_EQ(sizeof(CNetCallSink), 2 * sizeof(void*));  // the table and the token
}

TEST(NetCallSlots, EveryWaitCodeReachesExactlyItsSlot)
{
    // Slot asked by each wait code 0-66; -1 marks the enumeration wait.
    const int expected[67] = {1,  2,  3,  4,  5,  -1, 26, 7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                              17, 18, 21, 24, 23, 22, 27, 28, 29, 30, 32, 33, 34, 35, 36, 38, 41,
                              42, 40, 43, 44, 45, 46, 47, 48, 49, 50, 19, 20, 31, 25, 39, 37, 51,
                              52, 54, 53, 56, 57, 58, 59, 60, 61, 61, 62, -1, 63, 64, 65, 66};
    // Runs past the last code, 66, so that 67 to 70 show what happens outside the table: nobody is
    // asked and the result is 0.
    for (uint32_t code = 0; code <= 70; ++code) {
        RecordingSink sink;
        // Switches between 0 and 5 so that both a refusal and an answer other than 1 are seen to
        // pass through OnNetIdle unchanged.
        sink.answer = (code % 3 == 0) ? 0 : 5;
        // The parameter differs for each code, for example 0x1006 for code 6. The 9 is the
        // enumeration kind, which only the enumeration waits pass on.
        NET_WAIT_TARGET target{&sink, 0x1000 + code, 9};
        NET_WAIT_CONTEXT context{code, &target};
        int r = OnNetIdle(0, &context);
        if (code > 66) {
            EXPECT_EQ(r, 0) << "code " << code;
            EXPECT_TRUE(sink.asks.empty()) << "code " << code;
            continue;
        }
        ASSERT_EQ(sink.asks.size(), 1u) << "code " << code;
        EXPECT_EQ(r, sink.answer) << "code " << code;
        const Ask& a = sink.asks[0];
        EXPECT_EQ(a.parameter, 0x1000 + code) << "code " << code;
        if (expected[code] < 0) {
            EXPECT_EQ(a.slot, 6) << "code " << code;
            EXPECT_TRUE(a.waiting) << "code " << code;
            EXPECT_EQ(a.kind, 9u) << "code " << code;
        } else {
            EXPECT_EQ(a.slot, expected[code]) << "code " << code;
        }
    }
}

// ---- Wrappers ----

struct WrapperCase {
    // Serves both to queue the scripted answer and to check the logged call, so it must be the
    // library's exact name.
    const char* function;
    int slot;
    std::function<uint32_t(CNetCallSink&, uint32_t parameter)> call;
    std::vector<uint32_t> args = {};  // expected leading argument words, when given
};

TEST_F(NetCall, EachWrapperCallsItsFunctionAndAsksItsSlot)
{
    static HOST_PORT hosts[2] = {{0x0100007F, 1}, {0x0200007F, 2}};
    static int32_t index = 0, count = 0;
    static uint32_t mask = 0, out = 0;
    static uint8_t record[6000];
    static MRL_SEAT_TICKET ticket{{1, 2, 3, 4}};
    static uint64_t ids[2] = {5, 6};
    static uint64_t first = 0, second = 0;
    // The wrappers pass the handle and not the link, so 0x4242 is expected as the first argument
    // of most room calls. The link has no event context, which these calls do not need.
    static ROOM_LINK link{0x4242, nullptr};
    auto rec = [] { return record; };
    // Gives the shared record buffer the pointer type a wrapper wants. The null argument is used
    // only for its type and is not read.
    auto R = [](auto* typed) { return reinterpret_cast<decltype(typed)>(record); };
    // The common time limit in milliseconds. The loop below expects the same 15000 in each log
    // entry.
    const uint32_t T = 15000;
    const std::vector<WrapperCase> cases = {
        {"MRL_GetServerAddr", 1,
         [&](CNetCallSink& s, uint32_t p) {
             return s.GetServerAddr(hosts, 2, &index, 0, nullptr, T, p,
                                    reinterpret_cast<MRL_SERVER_ENTRY*>(rec()), &count);
         }},
        {"MRL_ConnectToServerEx", 2,
         [&](CNetCallSink& s, uint32_t p) {
             return s.ConnectToServerEx(hosts, 1, &index, nullptr, T, p);
         }},
        {"MRL_Login",
         3,
         [&](CNetCallSink& s, uint32_t p) { return s.Login(2, "u", "pw", T, p); },
         {2}},
        {"MRL_LoginWithHostInfo", 64,
         [&](CNetCallSink& s, uint32_t p) {
             return s.LoginWithHostInfo(2, "u", "pw", T, p, rec());
         }},
        {"MRL_LoginWithSecurityInfo", 65,
         [&](CNetCallSink& s, uint32_t p) {
             return s.LoginWithSecurityInfo(2, "u", "pw", rec(), "code", T, p);
         }},
        {"MRL_Logout", 4, [&](CNetCallSink& s, uint32_t p) { return s.Logout(T, p); }},
        {"MRL_ResetConnection", 7,
         [&](CNetCallSink& s, uint32_t p) { return s.ResetConnection(T, p); }},
        {"MRL_GetLoginInfo", 5,
         [&](CNetCallSink& s, uint32_t p) {
             return s.GetLoginInfo(0, 0, T, p, reinterpret_cast<MRL_LOGIN_RECORD*>(rec()));
         }},
        {"MRL_GetLoginInfoEx", 56,
         [&](CNetCallSink& s, uint32_t p) {
             return s.GetLoginInfoEx(0, 0, T, p, reinterpret_cast<MRL_LOGIN_RECORD_EX*>(rec()));
         }},
        {"MRL_GetLobbyScheme",
         27,
         [&](CNetCallSink& s, uint32_t p) {
             return s.GetLobbyScheme(1, T, p, reinterpret_cast<MRL_SCHEME_RECORD*>(rec()));
         },
         {1}},
        {"MRL_TestUserExists", 32,
         [&](CNetCallSink& s, uint32_t p) {
             return s.TestUserExists(hosts, 2, &index, nullptr, 1, "u", T, p, &out);
         }},
        {"MRL_UserRegister", 33,
         [&](CNetCallSink& s, uint32_t p) {
             return s.UserRegister(hosts, 2, &index, nullptr,
                                   R(static_cast<MRL_REGISTER_RECORD*>(nullptr)), T, p, &out);
         }},
        {"MRL_QueryUserName", 42,
         [&](CNetCallSink& s, uint32_t p) {
             return s.QueryUserName(1, "u", T, p, R(static_cast<MRL_USER_NAME_RECORD*>(nullptr)));
         }},
        {"MRL_SetUserInfo",
         34,
         [&](CNetCallSink& s, uint32_t p) {
             return s.SetUserInfo(3, R(static_cast<MRL_USER_RECORD*>(nullptr)), T, p);
         },
         {3}},
        {"MRL_GetUserInfo",
         35,
         [&](CNetCallSink& s, uint32_t p) {
             return s.GetUserInfo(T, p, &mask, R(static_cast<MRL_USER_RECORD*>(nullptr)));
         },
         {T}},
        {"MRL_SetUserPassword",
         36,
         [&](CNetCallSink& s, uint32_t p) { return s.SetUserPassword(11, T, p); },
         {11, T}},
        {"MRL_SetUserPasswordEx",
         37,
         [&](CNetCallSink& s, uint32_t p) { return s.SetUserPasswordEx(11, 12, T, p); },
         {11, 12, T}},
        {"MRL_BindMAC", 38, [&](CNetCallSink& s, uint32_t p) { return s.BindMAC(11, T, p); }},
        {"MRL_BindMACEx", 39,
         [&](CNetCallSink& s, uint32_t p) { return s.BindMACEx(11, 12, T, p); }},
        {"MRL_TestBindMAC",
         41,
         [&](CNetCallSink& s, uint32_t p) { return s.TestBindMAC(T, p, 11); },
         {T}},
        {"MRL_SetUserLabel", 40,
         [&](CNetCallSink& s, uint32_t p) { return s.SetUserLabel(11, T, p); }},
        {"MRL_AddBank", 43, [&](CNetCallSink& s, uint32_t p) { return s.AddBank(11, T, p); }},
        {"MRL_LoginBank", 44, [&](CNetCallSink& s, uint32_t p) { return s.LoginBank(11, T, p); }},
        {"MRL_LogoutBank", 45, [&](CNetCallSink& s, uint32_t p) { return s.LogoutBank(T, p); }},
        {"MRL_GetBankInfo", 46,
         [&](CNetCallSink& s, uint32_t p) {
             return s.GetBankInfo(T, p, R(static_cast<MRL_BANK_RECORD*>(nullptr)));
         }},
        {"MRL_SetGameTransfer",
         47,
         [&](CNetCallSink& s, uint32_t p) {
             // A 64-bit amount shows in the log as two words, low half first: 0x0000000300000002
             // becomes 2, then 3.
             return s.SetGameTransfer(11, 0x0000000300000002LL, 1, T, p);
         },
         {11, 2, 3, 1, T}},
        {"MRL_SetBankTransfer",
         48,
         [&](CNetCallSink& s, uint32_t p) { return s.SetBankTransfer(1, 11, 12, 13, T, p); },
         {1, 11, 12, 13, T}},
        {"MRL_SetGameTransferEx",
         53,
         [&](CNetCallSink& s, uint32_t p) {
             // A negative amount keeps its sign across both words: -2 becomes 0xFFFFFFFE, then
             // 0xFFFFFFFF.
             return s.SetGameTransferEx(11, -2, 0, T, p, &first, &second);
         },
         {11, 0xFFFFFFFEu, 0xFFFFFFFFu, 0, T}},
        {"MRL_SetBankTransferEx",
         54,
         [&](CNetCallSink& s, uint32_t p) {
             return s.SetBankTransferEx(2, 11, 0x0000000500000004LL, T, p, 12);
         },
         {2, 11, 4, 5, T}},
        {"MRL_TestBankExists", 48,
         [&](CNetCallSink& s, uint32_t p) { return s.TestBankExists(T, p, &out); }},
        {"MRL_SetBankPassword", 49,
         [&](CNetCallSink& s, uint32_t p) { return s.SetBankPassword(11, T, p); }},
        {"MRL_SetBankPasswordEx", 51,
         [&](CNetCallSink& s, uint32_t p) { return s.SetBankPasswordEx(11, 12, T, p); }},
        {"MRL_GetGameResource", 50,
         [&](CNetCallSink& s, uint32_t p) {
             return s.GetGameResource(11, T, p, R(static_cast<MRL_RESOURCE_RECORD*>(nullptr)));
         }},
        {"MRL_QueryBankTransferLog",
         52,
         [&](CNetCallSink& s, uint32_t p) {
             return s.QueryBankTransferLog(11, 12, T, p, 13, 14, 15);
         },
         {11, 12, T}},
        {"MRL_SetGameCfg",
         57,
         [&](CNetCallSink& s, uint32_t p) {
             return s.SetGameCfg(&link, R(static_cast<MRL_GAME_CFG_RECORD*>(nullptr)), T, p);
         },
         {0x4242}},
        {"MRL_SetPublicCfg", 59,
         [&](CNetCallSink& s, uint32_t p) {
             return s.SetPublicCfg(R(static_cast<MRL_PUBLIC_RECORD*>(nullptr)), T, p);
         }},
        {"MRL_GetPublicCfg", 60,
         [&](CNetCallSink& s, uint32_t p) {
             return s.GetPublicCfg(T, p, R(static_cast<MRL_PUBLIC_RECORD*>(nullptr)));
         }},
        {"MRL_AddToPlayerList", 61,
         [&](CNetCallSink& s, uint32_t p) {
             return s.AddToPlayerList(1, R(static_cast<MRL_PLAYER_LIST_ENTRY*>(nullptr)), 2, T, p);
         }},
        {"MRL_AddToPlayerList2",
         61,
         [&](CNetCallSink& s, uint32_t p) {
             return s.AddToPlayerList2(2, 11, 1, T, p, R(static_cast<MRL_PLAYER_RECORD*>(nullptr)));
         },
         {2, 11, 1, T}},
        {"MRL_DeleteFromPlayerList", 62,
         [&](CNetCallSink& s, uint32_t p) { return s.DeleteFromPlayerList(ids, 2, T, p); }},
        {"MRL_ExitRoom",
         10,
         [&](CNetCallSink& s, uint32_t p) {
             // ExitRoom frees its link: give it one of its own.
             return s.ExitRoom(new ROOM_LINK{0x4242, new ROOM_EVENT_CONTEXT{}}, T, p);
         },
         {0x4242, T}},
        {"MRL_SetEventMonitor",
         9,
         [&](CNetCallSink& s, uint32_t p) { return s.SetEventMonitor(&link, 1, T, p); },
         {0x4242, 1, T}},
        {"MRL_SitdownToTable",
         12,
         [&](CNetCallSink& s, uint32_t p) { return s.SitdownToTable(&link, 3, 2, T, p, &ticket); },
         {0x4242, 3, 2, T}},
        {"MRL_StandupFromTable",
         13,
         [&](CNetCallSink& s, uint32_t p) { return s.StandupFromTable(&link, 3, 2, T, p); },
         {0x4242, T}},
        {"MRL_PreparedBySitdown",
         14,
         [&](CNetCallSink& s, uint32_t p) { return s.PreparedBySitdown(&link, 3, 2, T, p); },
         {0x4242, T}},
        {"MRL_CancelPrepared",
         15,
         [&](CNetCallSink& s, uint32_t p) { return s.CancelPrepared(&link, 3, 2, T, p); },
         {0x4242, T}},
        {"MRL_EnterLookon",
         16,
         [&](CNetCallSink& s, uint32_t p) {
             // The 64-bit value is logged as its low half 7 and then its high half 8.
             return s.EnterLookon(&link, 3, 2, 0x0000000800000007ULL, T, p, &ticket);
         },
         {0x4242, 3, 2, 7, 8, T}},
        {"MRL_ExitLookon",
         17,
         [&](CNetCallSink& s, uint32_t p) { return s.ExitLookon(&link, 3, 2, T, p); },
         {0x4242, T}},
        {"MRL_LeaveTable",
         18,
         [&](CNetCallSink& s, uint32_t p) { return s.LeaveTable(&link, 3, 2, T, p); },
         {0x4242, T}},
        {"MRL_SwitchTable",
         30,
         [&](CNetCallSink& s, uint32_t p) {
             // The logged words after the handle are 9, 1 and the limit, so the 3 and 2 are not
             // among the leading arguments the library gets.
             return s.SwitchTable(&link, 3, 2, 9, 1, T, p, &ticket);
         },
         {0x4242, 9, 1, T}},
        {"MRL_ReentryGame",
         23,
         [&](CNetCallSink& s, uint32_t p) { return s.ReentryGame(&link, 77, 78, T, p); },
         {0x4242, T}},
        {"MRL_TestSitdownPassword",
         29,
         [&](CNetCallSink& s, uint32_t p) {
             return s.TestSitdownPassword(&link, 3, T, p, &ticket);
         },
         {0x4242, 3, T}},
        {"MRL_SetPlayerPassword",
         28,
         [&](CNetCallSink& s, uint32_t p) { return s.SetPlayerPassword(&link, 2, "", "pw", T, p); },
         {0x4242, 2}},
        {"MRL_SetIPRestriction",
         20,
         [&](CNetCallSink& s, uint32_t p) { return s.SetIPRestriction(&link, 1, T, p); },
         {0x4242, 1, T}},
        {"MRL_TransferPlayerData", 22,
         [&](CNetCallSink& s, uint32_t p) {
             return s.TransferPlayerData(&link, 4, rec(), 9, 0x0000000600000005ULL, 7, T, p);
         }},
        {"MRL_TransferGameData",
         21,
         [&](CNetCallSink& s, uint32_t p) {
             // The ticket is passed by value, so its four words 1 to 4 stand directly in the
             // argument list after the 3.
             return s.TransferGameData(&link, 3, ticket, rec(), 9, T, p);
         },
         {0x4242, 3, 1, 2, 3, 4}},
        {"MRL_SendPlayerMessage", 19,
         [&](CNetCallSink& s, uint32_t p) {
             return s.SendPlayerMessage(&link, &ticket, 1, rec(), 9, 3, 0, 0, T, p);
         }},
        {"MRL_KickFromRoom",
         31,
         [&](CNetCallSink& s, uint32_t p) {
             return s.KickFromRoom(&link, 0x0000000A00000009ULL, T, p);
         },
         {0x4242, 9, 10, T}},
        {"MRL_SetInstructFee", 66,
         [&](CNetCallSink& s, uint32_t p) {
             return s.SetInstructFee(&link, &ticket, 11, 12, T, p);
         }},
    };
    // Raised for each case, so a parameter left over from an earlier call would not match.
    uint32_t parameter = 0x5000;
    for (const WrapperCase& c : cases) {
        RecordingSink sink;
        ++parameter;
        // The result is derived from the slot, so Login on slot 3 has to return 303, which shows
        // that the library's result comes back unchanged. The latency of 30 keeps the call pending
        // long enough for the sink to be asked at least once.
        Script(c.function, 300 + c.slot, 30);
        EXPECT_EQ(c.call(sink, parameter), 300u + c.slot) << c.function;
        ASSERT_FALSE(sink.asks.empty()) << c.function;
        for (const Ask& a : sink.asks) {
            EXPECT_EQ(a.slot, c.slot) << c.function;
            EXPECT_EQ(a.parameter, parameter) << c.function;
            // The question must come on the calling thread, since callers' sinks may keep plain,
            // unlocked state.
            EXPECT_EQ(a.thread, GetCurrentThreadId()) << c.function;
        }
        MRLT_LOG_ENTRY e = LastLog();
        EXPECT_STREQ(e.function, c.function);
        EXPECT_EQ(e.timeLimit, 15000) << c.function;
        EXPECT_EQ(e.threadId, GetCurrentThreadId()) << c.function;
        // Compares only the leading words a case lists; a case without args checks none.
        for (size_t i = 0; i < c.args.size(); ++i) {
            EXPECT_EQ(e.args[i], c.args[i]) << c.function << " argument " << i;
        }
    }
}

TEST_F(NetCall, SetGameTransferExCopiesItsAnswerOnlyOnSuccess)
{
    uint8_t answer[16];
    for (int i = 0; i < 16; ++i)
        answer[i] = static_cast<uint8_t>(i + 1);
    Script("MRL_SetGameTransferEx", 0, 1, answer, 16);
    // The failing answer carries the same 16 bytes, so the only thing that can keep them out of
    // the outputs is the wrapper's check of the result.
    Script("MRL_SetGameTransferEx", 345, 1, answer, 16);
    CNetCallSink sink;
    uint64_t first = 0, second = 0;
    ASSERT_EQ(sink.SetGameTransferEx(1, 100, 1, 15000, 0, &first, &second), 0u);
    // Bytes 1 to 8 read as a little-endian number give 0x0807060504030201, and bytes 9 to 16 fill
    // the second value.
    EXPECT_EQ(first, 0x0807060504030201ULL);
    EXPECT_EQ(second, 0x100F0E0D0C0B0A09ULL);
    // A marker that differs from both the earlier values and zero, so clearing the outputs on
    // failure would be noticed too.
    first = second = 77;
    EXPECT_EQ(sink.SetGameTransferEx(1, 100, 1, 15000, 0, &first, &second), 345u);
    EXPECT_EQ(first, 77u);
    EXPECT_EQ(second, 77u);
}

TEST_F(NetCall, GetGameCfgMakesNoLibraryCall)
{
    RecordingSink sink;
    uint8_t out[69];
    // Filled with a pattern so that even a written zero would be seen.
    memset(out, 0xAB, sizeof(out));
    uint32_t before = MRLT_GetLogCount();
    EXPECT_EQ(sink.GetGameCfg(1, 15000, 9, out), 0u);
    EXPECT_EQ(MRLT_GetLogCount(), before);
    EXPECT_TRUE(sink.asks.empty());
    for (uint8_t b : out)
        EXPECT_EQ(b, 0xAB);
}

// ---- Connection loop ----

TEST_F(NetCall, ConnectionLoopTriesTheRememberedServerFirst)
{
    // results are the scripted answers in order, tried the table positions that should be called
    // in order, and finalIndex what the caller's index holds afterwards.
    struct Case {
        uint32_t hosts;
        int32_t index;
        std::vector<uint32_t> results;
        uint32_t expected;
        int32_t finalIndex;
        std::vector<int> tried;
    };
    // An index of -1 or 3 lies outside a table of three, so the loop starts at 0. In the case {3,
    // 6, 4} with index 2 the hosts 2, 0 and 1 are tried, the last result 4 is returned and the
    // index stays 2. Result 14 ends the loop at once: after host 1 gave 3 and host 0 gave 14, host
    // 2 is not tried.
    const Case cases[] = {
        {3, -1, {0}, 0, 0, {0}},      {3, 3, {0}, 0, 0, {0}},
        {3, 1, {0}, 0, 1, {1}},       {3, 1, {3, 14}, 14, 1, {1, 0}},
        {2, 0, {3, 0}, 0, 1, {0, 1}}, {3, 0, {3, 0}, 0, 1, {0, 1}},
        {3, 0, {14}, 14, 0, {0}},     {3, 2, {3, 6, 4}, 4, 2, {2, 0, 1}},
        {1, 0, {6}, 6, 0, {0}},
    };
    HOST_PORT hosts[3] = {{0x0100007F, 10}, {0x0200007F, 20}, {0x0300007F, 30}};
    for (const Case& c : cases) {
        // Each case needs an empty log and no leftover answers, because the log count is compared
        // with the number of tries.
        MRLT_Reset();
        for (uint32_t r : c.results)
            Script("MRL_ConnectToServerEx", r);
        RecordingSink sink;
        int32_t index = c.index;
        std::string name = "hosts " + std::to_string(c.hosts) + " index " + std::to_string(c.index);
        EXPECT_EQ(sink.ConnectToServerEx(hosts, c.hosts, &index, nullptr, 15000, 3), c.expected)
            << name;
        EXPECT_EQ(index, c.finalIndex) << name;
        ASSERT_EQ(MRLT_GetLogCount(), c.tried.size()) << name;
        for (size_t i = 0; i < c.tried.size(); ++i) {
            MRLT_LOG_ENTRY e = LogAt(static_cast<uint32_t>(i));
            // The library gets a pointer into the caller's own table with a count of 1, so it sees
            // one host at a time and the loop decides the order.
            EXPECT_EQ(e.args[0], reinterpret_cast<uintptr_t>(&hosts[c.tried[i]])) << name;
            EXPECT_EQ(e.args[1], 1u) << name;
        }
        for (const Ask& a : sink.asks)
            EXPECT_EQ(a.slot, 2) << name;
    }
}

TEST_F(NetCall, ConnectionWritesTheTokenIntoTheSink)
{
    MRLT_SetToken(0xABCD1234);
    Script("MRL_ConnectToServerEx", 0);
    HOST_PORT host{0x0100007F, 10};
    CNetCallSink sink;
    int32_t index = 0;
    ASSERT_EQ(sink.ConnectToServerEx(&host, 1, &index, nullptr, 15000, 0), 0u);
    EXPECT_EQ(sink.LoginToken(), 0xABCD1234u);
    // An empty table tries nothing.
    EXPECT_EQ(sink.ConnectToServerEx(&host, 0, &index, nullptr, 15000, 0), 3u);
    // The one entry is the first connection; the call with no hosts returned 3 without reaching
    // the library.
    EXPECT_EQ(MRLT_GetLogCount(), 1u);
}

// ---- Login token renewal ----

uint32_t Renew(uint32_t token)
{
    uint8_t block[8];
    memcpy(block, &token, 4);
    memcpy(block + 4, &token, 4);
    const char key[] = "TevLobby@2007";
    // 13 is the key length without the terminating zero.
    EXPECT_TRUE(RunDesCipher(block, block, 8, reinterpret_cast<const uint8_t*>(key), 13, false));
    uint32_t renewed;
    memcpy(&renewed, block + 4, 4);
    return renewed;
}

TEST_F(NetCall, LoginTokenIsRenewedAndKeptOn0And369Only)
{
    EXPECT_EQ(LoginTokenKey(), "TevLobby@2007");
    const uint32_t start = 0x11223344;
    // If renewal gave back the same number, a kept and a dropped token could not be told apart
    // below.
    ASSERT_NE(Renew(start), start);
    struct Case {
        uint32_t result;
        bool kept;
    };
    // The token is stored after 0 and 369 and left alone after 15 and 4. A failed attempt
    // therefore starts again from the old token.
    for (const Case& c : {Case{0, true}, Case{369, true}, Case{15, false}, Case{4, false}}) {
        MRLT_Reset();
        MRLT_SetToken(start);
        Script("MRL_ConnectToServerEx", 0);
        Script("MRL_LoginWithHostInfo", c.result);
        CNetCallSink sink;
        HOST_PORT host{0x0100007F, 10};
        int32_t index = 0;
        ASSERT_EQ(sink.ConnectToServerEx(&host, 1, &index, nullptr, 15000, 0), 0u);
        uint8_t challenge[8];
        EXPECT_EQ(sink.LoginWithHostInfo(2, "u", "p", 15000, 0, challenge), c.result);
        // The renewed token is what goes to the library in each case, even when it is not kept
        // afterwards.
        EXPECT_EQ(LastLog().args[0], Renew(start)) << c.result;
        EXPECT_EQ(sink.LoginToken(), c.kept ? Renew(start) : start) << c.result;
    }
}

TEST(NetCallTokenKey, ComesFromConfigIniWhenItHas13Characters)
{
    // Each run starts the probe as a process of its own in a new folder, so the key this process
    // uses plays no part. The last argument is the key the probe should find, and it exits with 0
    // on a match.
    const auto binaries = WithRuntime({"token_key_probe.exe", "Mirelle.dll"});
    auto config = [](const std::string& key) {
        return std::vector<std::pair<std::string, std::string>>{
            {"config.ini", "[Platform]\r\nTokenKey=" + key + "\r\n"}};
    };
    EXPECT_EQ(RunInFreshFolder(binaries, config("Other#Key2026"), "Other#Key2026"), 0u);
    // A key of 8 or 14 characters is ignored as a whole, not padded or cut, and the built-in key
    // stays in use.
    EXPECT_EQ(RunInFreshFolder(binaries, config("TooShort"), "TevLobby@2007"), 0u);
    EXPECT_EQ(RunInFreshFolder(binaries, config("FourteenChars!"), "TevLobby@2007"), 0u);
    EXPECT_EQ(RunInFreshFolder(binaries, {}, "TevLobby@2007"), 0u);
    // Asks for a key that is not in use, to show that the probe really does report a mismatch and
    // the zeros above mean something.
    EXPECT_EQ(RunInFreshFolder(binaries, {}, "Other#Key2026"), 1u);
}

TEST_F(NetCall, SecurityLoginRenewsTheStoredTokenOnceMore)
{
    MRLT_SetToken(0x0BADF00D);
    Script("MRL_ConnectToServerEx", 0);
    // 369 asks for the second step but still keeps the renewed token, so the security login starts
    // from the token renewed once.
    Script("MRL_LoginWithHostInfo", 369);
    Script("MRL_LoginWithSecurityInfo", 0);
    CNetCallSink sink;
    HOST_PORT host{0x0100007F, 10};
    int32_t index = 0;
    ASSERT_EQ(sink.ConnectToServerEx(&host, 1, &index, nullptr, 15000, 0), 0u);
    uint8_t challenge[8], answer[8] = {};
    ASSERT_EQ(sink.LoginWithHostInfo(2, "u", "p", 15000, 0, challenge), 369u);
    ASSERT_EQ(sink.LoginWithSecurityInfo(2, "u", "p", answer, "8866", 15000, 0), 0u);
    const uint32_t twice = Renew(Renew(0x0BADF00D));
    EXPECT_EQ(LastLog().args[0], twice);
    EXPECT_EQ(sink.LoginToken(), twice);
}

// Against the stand-in's built-in platform: server list, connection and
// the login steps, with identity verification for the account that needs it.
TEST_F(NetCall, LogsInToTheBuiltInPlatform)
{
    // hostInfo and security are the results expected from the two login steps. A null code means
    // the account is finished after the first step.
    struct Case {
        const char* user;
        const char* password;
        uint32_t hostInfo;
        const char* code;
        uint32_t security;
    };
    for (const Case& c :
         {Case{"demo", "demo123", 0, nullptr, 0}, Case{"check", "check123", 369, "8866", 0},
          Case{"check", "check123", 369, "0000", 365}}) {
        MRLT_Reset();
        RecordingSink sink;
        HOST_PORT locator{0x0100007F, 0x7017};
        int32_t start = 0;
        MRL_SERVER_ENTRY entries[128];
        // Goes in as the capacity of entries and comes back as the number of servers filled in.
        int32_t count = 128;
        ASSERT_EQ(sink.GetServerAddr(&locator, 1, &start, 0, nullptr, 15000, 1, entries, &count),
                  0u);
        ASSERT_EQ(count, 2);
        // A stale first entry: the loop moves on to the listed servers.
        HOST_PORT servers[3] = {{0x0A0A0A0A, 1},
                                {entries[0].address, entries[0].port},
                                {entries[1].address, entries[1].port}};
        int32_t index = 0;
        ASSERT_EQ(sink.ConnectToServerEx(servers, 3, &index, nullptr, 15000, 2), 0u);
        EXPECT_EQ(index, 1);
        // Saved because the later expectations are all counted in renewals from the token of this
        // connection.
        const uint32_t connected = sink.LoginToken();
        EXPECT_NE(connected, 0u);
        ASSERT_EQ(sink.Login(2, c.user, c.password, 15000, 3), 0u) << c.user;
        uint8_t challenge[8] = {};
        ASSERT_EQ(sink.LoginWithHostInfo(2, c.user, c.password, 15000, 4, challenge), c.hostInfo);
        // One renewal only, although Login was called before: Login leaves the token as it is. The
        // token is kept here for both 0 and 369.
        EXPECT_EQ(sink.LoginToken(), Renew(connected));
        if (c.code) {
            uint8_t answer[8];
            memcpy(answer, challenge, sizeof answer);  // the answer echoes the challenge
            EXPECT_EQ(sink.LoginWithSecurityInfo(2, c.user, c.password, answer, c.code, 15000, 5),
                      c.security);
            // A refused code leaves the token at one renewal, an accepted one brings it to two.
            EXPECT_EQ(sink.LoginToken(),
                      c.security == 0 ? Renew(Renew(connected)) : Renew(connected));
        }
        MRL_LOGIN_RECORD record{};
        // The login record can be had only once the login is complete; after a refused code the
        // call gives 6.
        EXPECT_EQ(sink.GetLoginInfo(0, 0, 15000, 6, &record), c.security == 0 ? 0u : 6u);
        EXPECT_EQ(sink.Logout(0, 7), 0u);
        EXPECT_EQ(sink.Disconnect(), 0u);
    }
}

// ---- Abandoning and time limits ----

TEST_F(NetCall, CallAbandonedBySlotReturns5WithinOnePeriod)
{
    // A scripted call that does not finish by itself, so something on this side has to end it.
    Script("MRL_Login", 0, MRLT_UNTIL_ABANDONED);
    RecordingSink sink;
    sink.abandonAt = 3;
    // With -1 there is no time limit, which leaves the sink's 0 as the only way out.
    uint32_t r = sink.Login(2, "u", "p", -1, 1);
    // Taken right after the return, so that the checks below add nothing to the measured time.
    uint32_t end = NowMs();
    EXPECT_EQ(r, 5u);
    // Three asks are answered with 1 and the fourth with 0, and no further ask follows the
    // refusal.
    ASSERT_EQ(sink.asks.size(), 4u);
    EXPECT_LE(end - sink.askTimes.back(), testsupport::kCeilingMs);
    EXPECT_EQ(LastLog().timeLimit, -1);
}

TEST_F(NetCall, CallPastItsLimitReturns4)
{
    // The sink keeps answering 1 here, so only the limit can end the call. That gives 4, while a
    // refusal by the sink gives 5.
    Script("MRL_GetBankInfo", 0, MRLT_UNTIL_ABANDONED);
    RecordingSink sink;
    MRL_BANK_RECORD record;
    uint32_t start = NowMs();
    EXPECT_EQ(sink.GetBankInfo(1000, 1, &record), 4u);
    uint32_t took = NowMs() - start;
    // Slightly under the limit of 1000 to allow for timer rounding.
    EXPECT_GE(took, 950u);
    EXPECT_LE(took, 1000 + testsupport::kCeilingMs);
}

TEST_F(NetCall, CallsAreLoggedOnTheThreadThatMadeThem)
{
    RecordingSink sink;
    DWORD worker = 0;
    std::thread t([&] {
        worker = GetCurrentThreadId();
        sink.Logout(0, 1);
        sink.ResetConnection(15000, 2);
    });
    // After the join the worker is done with the sink, so this thread may read its unlocked
    // vectors.
    t.join();
    sink.Disconnect();
    ASSERT_EQ(MRLT_GetLogCount(), 3u);
    EXPECT_STREQ(LogAt(0).function, "MRL_Logout");
    EXPECT_EQ(LogAt(0).timeLimit, 0);
    EXPECT_EQ(LogAt(0).threadId, worker);
    EXPECT_EQ(LogAt(1).threadId, worker);
    EXPECT_STREQ(LogAt(2).function, "MRL_Disconnect");
    EXPECT_EQ(LogAt(2).threadId, GetCurrentThreadId());
    ASSERT_FALSE(sink.asks.empty());
    // This also covers Disconnect: it ran on the main thread, so any ask it made would show up
    // here with another thread id.
    for (const Ask& a : sink.asks)
        EXPECT_EQ(a.thread, worker);
}

// ---- Room links ----

ENTERED_ROOM* FakeRoom()
{
    static int storage;
    return reinterpret_cast<ENTERED_ROOM*>(&storage);
}

// Enters a scripted room and returns the link, which the caller must hand to ExitRoom to have it
// freed. The event sink must outlive that exit, because events may arrive until then. A failed
// entry returns null, so callers check the link before use.
ROOM_LINK* Enter(CNetCallSink& sink, EventSink& events)
{
    Script("MRL_EnterRoomEx", 0);
    HOST_PORT host{0x0100007F, 7101};
    ROOM_LINK* link = nullptr;
    MRL_ROOM_ENTRY_ANSWER answer;
    EXPECT_EQ(sink.EnterRoomEx(&host, 1, 10111, -1, 4, &events, FakeRoom(), &link, &answer), 0u);
    return link;
}

TEST_F(NetCall, RoomEventsReachTheEventSinkWithTheRoom)
{
    RecordingSink sink;
    EventSink events;
    ROOM_LINK* link = Enter(sink, events);
    ASSERT_NE(link, nullptr);
    EXPECT_NE(link->roomHandle, 0u);
    ASSERT_NE(link->events, nullptr);
    EXPECT_EQ(link->events->eventSink, &events);
    EXPECT_EQ(link->events->room, FakeRoom());
    // Waits during the entry are put to the calling sink on slot 25, while the room's events go to
    // the separate event sink.
    for (const Ask& a : sink.asks)
        EXPECT_EQ(a.slot, 25);
    uint32_t data[3] = {10111, 1, 0};
    MRLT_PushRoomEvent(link->roomHandle, 7, data, sizeof(data), nullptr, 0, 0);
    // The event is delivered on another thread, so the test has to wait for it.
    ASSERT_TRUE(WaitUntil([&] { return events.count == 1; }));
    EXPECT_EQ(events.lastEvent.load(), 7u);
    EXPECT_EQ(events.lastRoom.load(), FakeRoom());
    EXPECT_NE(events.thread.load(), GetCurrentThreadId());
    // Needed before events goes out of scope, as the link still points to it.
    sink.ExitRoom(link, 1000, 0);
}

TEST_F(NetCall, FailedEntryLeavesNoLink)
{
    Script("MRL_EnterRoomEx", 265);
    CNetCallSink sink;
    EventSink events;
    HOST_PORT host{0x0100007F, 7101};
    ROOM_LINK* link = nullptr;
    MRL_ROOM_ENTRY_ANSWER answer;
    EXPECT_EQ(sink.EnterRoomEx(&host, 1, 10111, -1, 4, &events, FakeRoom(), &link, &answer), 265u);
    // With no link handed out, the caller has nothing to exit or free after a failed entry.
    EXPECT_EQ(link, nullptr);
}

TEST_F(NetCall, FailingExitRoomStillFreesTheLinkAndItsContext)
{
    CNetCallSink sink;
    EventSink events;
    ROOM_LINK* link = Enter(sink, events);
    ASSERT_NE(link, nullptr);
    // Copied now because ExitRoom frees the link, and the handle is still needed afterwards.
    const uint32_t handle = link->roomHandle;
    // The link and its event context are separate allocations, so each gets its own watch and must
    // be deleted exactly once.
    g_watched[0] = link;
    g_watched[1] = link->events;
    g_watchedDeletes[0] = 0;
    g_watchedDeletes[1] = 0;
    Script("MRL_ExitRoom", 6);
    // The library's error is passed on, but the link is gone all the same, so a caller must not
    // try the exit again with it.
    EXPECT_EQ(sink.ExitRoom(link, 1000, 0), 6u);
    EXPECT_EQ(g_watchedDeletes[0], 1);
    EXPECT_EQ(g_watchedDeletes[1], 1);
    // The freed addresses may be handed out again, so the watches end before later deletions could
    // be counted.
    g_watched[0] = nullptr;
    g_watched[1] = nullptr;
    EXPECT_EQ(LastLog().args[0], handle);
    // The room is over for the library too: its events go nowhere.
    uint32_t data[3] = {10111, 1, 0};
    MRLT_PushRoomEvent(handle, 7, data, sizeof(data), nullptr, 0, 0);
    // The absence of an event cannot be waited for, so this allows a fixed time in which a stray
    // one would show.
    Sleep(150);
    EXPECT_EQ(events.count, 0);
}

TEST_F(NetCall, ExitRoomWithoutALinkIsTwoAndCallsNothing)
{
    RecordingSink sink;
    // A null link is refused before any wait starts, which is why neither the log nor the sink has
    // an entry.
    EXPECT_EQ(sink.ExitRoom(nullptr, 1000, 3), 2u);
    EXPECT_EQ(MRLT_GetLogCount(), 0u);
    EXPECT_TRUE(sink.asks.empty());
}

TEST_F(NetCall, NoEventArrivesAfterExitRoomReturnsEvenFromABurst)
{
    // Long enough that the exit comes in the middle of it even when this
    // thread is kept waiting on a loaded machine.
    constexpr int kBurst = 2000;
    for (int round = 0; round < 4; ++round) {
        CNetCallSink sink;
        EventSink events;
        events.sleepMs = 1;
        ROOM_LINK* link = Enter(sink, events);
        ASSERT_NE(link, nullptr);
        // Delivery is held back while the burst is pushed, so that it starts with the full queue.
        MRLT_HoldRoomEvents(1);
        uint32_t data[3] = {10111, 1, 0};
        for (int i = 0; i < kBurst; ++i) {
            MRLT_PushRoomEvent(link->roomHandle, 7, data, sizeof(data), nullptr, 0, 0);
        }
        MRLT_HoldRoomEvents(0);
        // Leaves after more than 0, 10, 20 or 30 events, so the rounds exit at different depths of
        // the burst.
        ASSERT_TRUE(WaitUntil([&] { return events.count > 10 * round; }));
        // Odd rounds exit with a limit of 0 and even ones with 1000; the promise must hold for
        // both.
        sink.ExitRoom(link, round % 2 ? 0 : 1000, 0);
        // Set only after ExitRoom has returned, so late counts exactly the events that begin after
        // that.
        events.exited = true;
        Sleep(100);
        EXPECT_EQ(events.late, 0) << "round " << round;
        // Shows that the exit really cut the burst short. Had all 2000 events been delivered
        // first, the check for late ones would prove nothing.
        EXPECT_LT(events.count, kBurst) << "round " << round;
    }
    EXPECT_EQ(MRLT_GetViolations(), 0u);
}

// ---- Enumerations ----

TEST_F(NetCall, EnumerationsPassTheirKindAndItemsInOrder)
{
    struct Case {
        const char* function;
        uint32_t kind;
        std::function<uint32_t(CNetCallSink&)> call;
    };
    // Kinds belong to the item type and not to the function: both room enumerations use 6, while
    // the two player-list calls differ with 5 and 7.
    const Case cases[] = {
        {"MRL_EnumGameKind", 1, [](CNetCallSink& s) { return s.EnumGameKind(2, 0, 15000, 8); }},
        {"MRL_EnumGameServer", 2, [](CNetCallSink& s) { return s.EnumGameServer(101, 15000, 8); }},
        {"MRL_EnumGameRoom", 6, [](CNetCallSink& s) { return s.EnumGameRoom(1011, 15000, 8); }},
        {"MRL_EnumGameRoom2Ex", 6,
         [](CNetCallSink& s) { return s.EnumGameRoom2Ex(1, 1011, 15000, 8); }},
        {"MRL_EnumRoomPlayers", 4,
         [](CNetCallSink& s) { return s.EnumRoomPlayers(1, 0, 15000, 8); }},
        {"MRL_EnumPlayerList", 5, [](CNetCallSink& s) { return s.EnumPlayerList(0, 15000, 8); }},
        {"MRL_EnumPlayerList2", 7, [](CNetCallSink& s) { return s.EnumPlayerList2(0, 15000, 8); }},
    };
    for (const Case& c : cases) {
        // The first word names the kind and position, so kind 6 yields 601, 602 and 603; the
        // second word is zero. Items of another case could not pass unnoticed.
        const uint32_t items[3][2] = {{c.kind * 100 + 1}, {c.kind * 100 + 2}, {c.kind * 100 + 3}};
        // The latency of 30 leaves time for a waiting question before the items are handed out.
        Script(c.function, 0, 30, nullptr, 0, items, sizeof(items[0]), 3);
        RecordingSink sink;
        ASSERT_EQ(c.call(sink), 0u) << c.function;
        std::vector<uint32_t> got;
        bool askedWaiting = false;
        // One slot serves two purposes: it is asked during the wait with the marker, and once for
        // each item. Both must carry the same kind and parameter.
        for (const Ask& a : sink.asks) {
            EXPECT_EQ(a.slot, 6) << c.function;
            EXPECT_EQ(a.kind, c.kind) << c.function;
            EXPECT_EQ(a.parameter, 8u) << c.function;
            if (a.waiting) {
                askedWaiting = true;
            } else {
                got.push_back(a.itemWord);
            }
        }
        EXPECT_TRUE(askedWaiting) << c.function;
        EXPECT_EQ(got,
                  (std::vector<uint32_t>{c.kind * 100 + 1, c.kind * 100 + 2, c.kind * 100 + 3}))
            << c.function;
        EXPECT_STREQ(LastLog().function, c.function);
    }
}

TEST_F(NetCall, ItemSlotAnswering0StopsTheEnumeration)
{
    // Each item is five words long with only the first one set, which is the word the sink records
    // and compares.
    const uint32_t items[3][5] = {{1}, {2}, {3}};
    Script("MRL_EnumGameRoom", 0, 1, nullptr, 0, items, sizeof(items[0]), 3);
    RecordingSink sink;
    sink.stopAtItem = 2;
    // Stopping at an item gives 5, the same result as abandoning a call during its wait.
    EXPECT_EQ(sink.EnumGameRoom(1011, 15000, 0), 5u);
    std::vector<uint32_t> got;
    for (const Ask& a : sink.asks) {
        if (!a.waiting)
            got.push_back(a.itemWord);
    }
    // Item 2 was still delivered, as it is the one that was refused; item 3 was not.
    EXPECT_EQ(got, (std::vector<uint32_t>{1, 2}));
}

}  // namespace
