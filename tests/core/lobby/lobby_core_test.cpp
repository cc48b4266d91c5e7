// The lobby session against the Mirelle stand-in, driven from hidden windows
// that answer LEK_STILL_WANTED and record every WM_LOBBY_EVENT: the login
// matrix, resets after abandoned calls, every opcode's library call, the
// enumerations, the online refresh and logging out while it runs.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/lobby/lobby_api.h"
#include "core/lobby/lobby_core.h"
#include "core/platform/lobby_events.h"
#include "core/base/result_codes.h"
#include "core/base/trace_log.h"
#include "outside/mirelle/include/mirelle_test.h"
#include "tests/support/demo_login.h"
#include "tests/support/fresh_folder.h"
#include "tests/support/quarantine_heap.h"
#include "tests/support/test_window.h"
#include "tests/support/unique_name.h"
#include "tests/support/wait.h"

namespace {

constexpr uint32_t kAny = 0xA5A5A5A5;  // a logged word the test does not check

// One WM_LOBBY_EVENT as the window saw it. The count is copied out of the sender's record while
// the message is handled, so a test can read it after the sender has gone on.
struct Event {
    uint16_t kind;
    uint16_t code;
    ONLINE_COUNT count;  // GAME_LIST_COUNT only
    DWORD thread;
};

// A hidden window as the core's windows behave: answers LEK_STILL_WANTED
// and the login steps, and records every WM_LOBBY_EVENT.
class LobbyWindow {
public:
    LobbyWindow()
    {
        // The handler captures this, so the object must stay where it was built. Returning false
        // leaves all messages other than WM_LOBBY_EVENT to the test window.
        m_window.OnMessage([this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            if (message != WM_LOBBY_EVENT)
                return false;
            *result = Handle(wParam, lParam);
            return true;
        });
    }

    HWND Get() const { return m_window.Get(); }
    // Lets a test take the window away in the middle of a request, even from inside onEvent.
    void Destroy() { m_window.Destroy(); }

    // Answer to LEK_STILL_WANTED; and to each login step code.
    std::atomic<int> stillWanted{1};
    // Indexed by the step code; 0 cancels the login at that step. It is a plain array, so tests
    // set it before the login starts.
    int stepAnswer[6] = {1, 1, 1, 1, 1, 1};
    // LOGIN_STEP_VERIFY: the code written into the block, and how long the
    // window takes before it answers.
    std::string verifyCode = "8866";
    DWORD verifySleepMs = 0;
    // Called for each event before it is answered (may re-enter the core).
    std::function<void(const Event&)> onEvent;

    std::vector<Event> Events()
    {
        // Returns a copy, so the caller can loop over it while more events are being recorded.
        std::lock_guard<std::mutex> hold(m_lock);
        return m_events;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_events.clear();
    }
    // Counts exact pairs of kind and code; each comparison adds 0 or 1.
    size_t CountOf(uint16_t kind, uint16_t code)
    {
        size_t n = 0;
        for (const Event& e : Events())
            n += e.kind == kind && e.code == code;
        return n;
    }
    // Login step codes in order, repeats folded.
    std::vector<uint16_t> Steps()
    {
        // A step is asked repeatedly while its call waits, and how often depends on timing.
        // Folding makes the result stable: connect, connect, login becomes connect, login. A step
        // that comes back after another one is listed again.
        std::vector<uint16_t> steps;
        for (const Event& e : Events()) {
            if (e.kind == LEK_LOGIN_STEP && (steps.empty() || steps.back() != e.code))
                steps.push_back(e.code);
        }
        return steps;
    }

private:
    // Records the event, then runs onEvent, then works out the answer. The order matters: the
    // event is in the list before the test's callback looks, and the callback can still change the
    // answer to the very event it is given.
    LRESULT Handle(WPARAM wParam, LPARAM lParam)
    {
        Event e{LobbyEventKind(wParam), LobbyEventCode(wParam), {}, GetCurrentThreadId()};
        // lParam is read as a count for this one kind and code; other events use it differently or
        // leave it empty.
        if (e.kind == LEK_ONLINE_COUNTS && e.code == GAME_LIST_COUNT && lParam) {
            e.count = *reinterpret_cast<const ONLINE_COUNT*>(lParam);
        }
        {
            // The lock is released before onEvent runs. The callback may call into the core, which
            // sends further events to this window on the same thread, and taking a std::mutex
            // twice on one thread would deadlock.
            std::lock_guard<std::mutex> hold(m_lock);
            m_events.push_back(e);
        }
        if (onEvent)
            onEvent(e);
        if (e.kind == LEK_STILL_WANTED)
            return stillWanted;
        if (e.kind == LEK_LOGIN_STEP && e.code == LOGIN_STEP_VERIFY) {
            // Answers after the sender has stopped waiting, so the block in lParam must not be
            // touched any more, and this path returns before using it.
            if (verifySleepMs) {
                Sleep(verifySleepMs);
                return 1;  // too late: the block is no longer written
            }
            if (stepAnswer[LOGIN_STEP_VERIFY] == 0)
                return 0;
            // One byte less than the field is copied, which leaves its last byte alone. The
            // challenge is sent back unchanged as the answer, and the core accepts that in
            // IdentityVerification.
            auto* block = reinterpret_cast<LOGIN_VERIFY_BLOCK*>(lParam);
            strncpy(block->code, verifyCode.c_str(), sizeof block->code - 1);
            memcpy(block->answer, block->challenge, sizeof block->answer);
            return 1;
        }
        // The bound is the size of stepAnswer; a login step with a higher code gets the answer 1
        // below.
        if (e.kind == LEK_LOGIN_STEP && e.code < 6)
            return stepAnswer[e.code];
        // 1 means go on. For online count records a 0 here would stop the refresh with
        // LR_CANCELLED.
        return 1;
    }

    CTestWindow m_window;
    // Guards m_events.
    std::mutex m_lock;
    std::vector<Event> m_events;
};

// A window on a thread of its own, for a count window that is slow to
// answer while the test thread stops the refresh.
class WindowThread {
public:
    // Windows delivers a window's messages on the thread that created it, so the window is
    // created, pumped and destroyed inside the thread function. The handler is copied into it and
    // runs on that thread; whatever it captures by reference has to outlive this object.
    explicit WindowThread(std::function<LRESULT(WPARAM, LPARAM)> handler)
        : m_thread([this, handler] {
              CTestWindow window;
              window.OnMessage([handler](UINT message, WPARAM w, LPARAM l, LRESULT* result) {
                  if (message != WM_LOBBY_EVENT)
                      return false;
                  *result = handler(w, l);
                  return true;
              });
              {
                  // The handle and thread id are set together under the lock, so the constructor
                  // cannot see one without the other.
                  std::lock_guard<std::mutex> hold(m_lock);
                  m_window = window.Get();
                  m_threadId = GetCurrentThreadId();
              }
              m_ready.notify_all();
              MSG msg;
              // GetMessageA returns 0 for WM_QUIT and -1 on an error; testing for more than 0 ends
              // the loop on both.
              while (GetMessageA(&msg, nullptr, 0, 0) > 0)
                  DispatchMessageA(&msg);
          })
    {
        std::unique_lock<std::mutex> hold(m_lock);
        // The condition covers a notification that came before this wait and a wakeup without one.
        // Once the constructor returns the handle no longer changes, which is why Get needs no
        // lock.
        m_ready.wait(hold, [this] { return m_window != nullptr; });
    }
    ~WindowThread()
    {
        // A thread must have a message queue before anything can be posted to it. The thread has
        // created a window by the time its id is set, so the queue exists.
        PostThreadMessageA(m_threadId, WM_QUIT, 0, 0);
        // Waits for a handler that is still running. A handler blocked on an event therefore has
        // to be released, or run into its own time limit, before this object goes.
        m_thread.join();
    }
    HWND Get() const { return m_window; }

private:
    std::mutex m_lock;
    std::condition_variable m_ready;
    HWND m_window = nullptr;
    DWORD m_threadId = 0;
    // Declared last because members are initialised in this order: the thread starts at once and
    // uses the lock, the condition variable and both fields above.
    std::thread m_thread;
};

// Takes a snapshot: the number of entries is read once, and calls logged after that are left out.
std::vector<MRLT_LOG_ENTRY> Log()
{
    std::vector<MRLT_LOG_ENTRY> log(MRLT_GetLogCount());
    for (uint32_t i = 0; i < log.size(); ++i)
        MRLT_GetLogEntry(i, &log[i]);
    return log;
}

// The names are turned into strings, so that lists of calls can be compared by content and printed
// on failure.
std::vector<std::string> Functions()
{
    std::vector<std::string> names;
    for (const MRLT_LOG_ENTRY& e : Log())
        names.push_back(e.function);
    return names;
}

// The functions called from log entry `first` on.
std::vector<std::string> CallsSince(size_t first)
{
    // A start beyond the end of the log is cut to the end and gives an empty list, not an invalid
    // range.
    const std::vector<std::string> all = Functions();
    return std::vector<std::string>(all.begin() + (first < all.size() ? first : all.size()),
                                    all.end());
}

size_t Calls(const char* function)
{
    size_t n = 0;
    for (const std::string& f : Functions())
        n += f == function;
    return n;
}

// A scripted answer with an out record.
void Push(const char* function, uint32_t result, const void* out = nullptr, uint32_t outLength = 0,
          int32_t latencyMs = 0)
{
    MRLT_ANSWER a{result, latencyMs, out, outLength, nullptr, 0, 0};
    MRLT_PushAnswer(function, &a);
}

void PushItems(const char* function, uint32_t result, const void* items, uint32_t size,
               uint32_t count)
{
    // For enumerations: count items of size bytes each, stored one after the other, in place of an
    // out record.
    MRLT_ANSWER a{result, 0, nullptr, 0, items, size, count};
    MRLT_PushAnswer(function, &a);
}

// Dispatches messages for about ms milliseconds. A worker's message to a window of this thread is
// delivered only while this thread handles messages, so a plain Sleep would hold the worker up.
void Pump(DWORD ms)
{
    const DWORD start = GetTickCount();
    // Unsigned subtraction keeps the elapsed time right even when the tick counter wraps.
    while (GetTickCount() - start < ms) {
        DrainMessages();
        Sleep(5);
    }
}

using testsupport::LoginSetup;

constexpr uint32_t kLoginServer1 = 0x0100007F;  // 127.0.0.1 in network order
// 6000 is 0x1770; its bytes in network order are 17 70, which a little-endian word reads as
// 0x7017.
constexpr uint16_t kLoginPort = 0x7017;         // port 6000 in network order

class CoreFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before the core is made, so the core starts against a library with an empty log
        // and no leftover answers.
        testsupport::ResetQuietStandIn();
        core.reset(new CLobbyCore);
    }
    void TearDown() override
    {
        // The core goes first, so that whatever it still calls while ending is over before the
        // library is reset.
        core.reset();
        MRLT_Reset();
    }

    uint32_t LoginDemo()
    {
        // The request lives only for the duration of this call.
        LoginSetup setup(window.Get(), "demo", "demo123");
        return core->Login(&setup.request);
    }

    LobbyWindow window;
    std::unique_ptr<CLobbyCore> core;
};

// ---- Login ----

TEST_F(CoreFixture, LoginQueriesServersConnectsAndLogsIn)
{
    MRLT_SetLatency(nullptr, 60);  // long enough for the steps to be asked
    LoginSetup setup(window.Get(), "demo", "demo123");
    ASSERT_EQ(0u, core->Login(&setup.request));
    EXPECT_TRUE(core->IsLoggedIn());
    EXPECT_TRUE(core->IsConnected());
    ASSERT_EQ(2, setup.serverCount);
    EXPECT_EQ(kLoginServer1, setup.servers[0].address);
    EXPECT_EQ(kLoginPort, setup.servers[0].port);
    EXPECT_STREQ("登录服务器一", setup.servers[0].name);
    // One step per phase. The host information is sent within the login and has no step of its
    // own.
    EXPECT_EQ((std::vector<uint16_t>{LOGIN_STEP_SERVER_LIST, LOGIN_STEP_CONNECT, LOGIN_STEP_LOGIN}),
              window.Steps());
    const std::vector<std::string> expected{"MRL_GetServerAddr", "MRL_ConnectToServerEx",
                                            "MRL_Login", "MRL_LoginWithHostInfo"};
    EXPECT_EQ(expected, Functions());
    // The 15 second limit is passed with every library call of a login.
    for (const MRLT_LOG_ENTRY& e : Log())
        EXPECT_EQ(15000, e.timeLimit) << e.function;
    const MRLT_LOG_ENTRY query = Log()[0];
    EXPECT_EQ(1u, query.args[1]);  // one entry host
    EXPECT_EQ(0u, query.args[3]);  // reserved
    EXPECT_EQ(0u, query.args[4]);  // no proxy
    const MRLT_LOG_ENTRY login = Log()[2];
    EXPECT_EQ(2u, login.args[0]);  // by name
    // The session is in use, so a second login is refused, even with the same request.
    EXPECT_EQ(LR_ALREADY_LOGGED_IN, core->Login(&setup.request));
}

TEST_F(CoreFixture, LoginWithCachedServersSkipsTheQuery)
{
    // The last argument selects login by id; the text is then read as a number, and the library
    // sees kind 1 where a name gives 2.
    LoginSetup setup(window.Get(), "10001", "demo123", 0);
    setup.Cache({{0x0200007F, kLoginPort}, {kLoginServer1, kLoginPort}});
    setup.serverIndex = 1;
    ASSERT_EQ(0u, core->Login(&setup.request));
    EXPECT_EQ(0, setup.refreshFlag);
    EXPECT_EQ(0u, Calls("MRL_GetServerAddr"));
    const auto log = Log();
    // Checked before the entries are indexed. Without the query the connection is entry 0 and the
    // login entry 1.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(std::string("MRL_Login"), log[1].function);
    EXPECT_EQ(1u, log[1].args[0]);  // by id
}

TEST_F(CoreFixture, StaleServerListFallsBackToOneFreshQuery)
{
    LoginSetup setup(window.Get(), "demo", "demo123");
    setup.Cache({{0x0A0A0A0A, 1}});  // refuses: not a login server of the platform
    // The fresh list holds two servers, more than the one the count says the
    // list has room for: the count gets the number, and the caller logs in
    // again with the same request.
    EXPECT_EQ(LR_BUFFER_TOO_SMALL, core->Login(&setup.request));
    // The flag is set on the failed attempt, so the next login with this request asks for the list
    // straight away and does not try the stale address again.
    EXPECT_EQ(1, setup.refreshFlag);
    EXPECT_EQ(2, setup.serverCount);
    EXPECT_EQ((std::vector<std::string>{"MRL_ConnectToServerEx", "MRL_GetServerAddr"}),
              Functions());
    ASSERT_EQ(0u, core->Login(&setup.request));
    EXPECT_EQ(kLoginServer1, setup.servers[0].address);
    // The log runs on over both attempts: the first two calls belong to the failed login, the
    // other four to the second one.
    EXPECT_EQ(
        (std::vector<std::string>{"MRL_ConnectToServerEx", "MRL_GetServerAddr", "MRL_GetServerAddr",
                                  "MRL_ConnectToServerEx", "MRL_Login", "MRL_LoginWithHostInfo"}),
        Functions());

    // Both lists fail: the second failure is the result, no third try.
    CLobbyCore second;
    // Empties the log, so the single query counted below belongs to the second core alone.
    MRLT_Reset();
    // Four refusals are enough for one try of each of the two cached and the two fresh servers.
    for (int i = 0; i < 4; ++i)
        Push("MRL_ConnectToServerEx", 3);
    LoginSetup again(window.Get(), "demo", "demo123");
    again.Cache({{0x0A0A0A0A, 1}, {0x0B0B0B0B, 1}});  // room for the fresh list
    EXPECT_EQ(LR_CANNOT_CONNECT, second.Login(&again.request));
    EXPECT_EQ(1u, Calls("MRL_GetServerAddr"));
    EXPECT_FALSE(second.IsConnected());
    EXPECT_FALSE(second.IsLoggedIn());
}

TEST_F(CoreFixture, ServerListLargerThanTheCallersList)
{
    LoginSetup setup(window.Get(), "demo", "demo123", 1, 1, 1);
    // A marker: a list that does not fit must not be filled in part, and the count alone tells the
    // caller how much room is needed.
    setup.servers[0].address = 0x12345678;
    EXPECT_EQ(LR_BUFFER_TOO_SMALL, core->Login(&setup.request));
    EXPECT_EQ(2, setup.serverCount);
    EXPECT_EQ(0x12345678u, setup.servers[0].address);
    // The size problem ends the login before any connection is tried.
    EXPECT_EQ(0u, Calls("MRL_ConnectToServerEx"));
    EXPECT_FALSE(core->IsConnected());
}

// A platform that reports more servers than the 128 the core's array holds:
// only those 128 are read.
TEST_F(CoreFixture, ServerCountFromThePlatformIsBounded)
{
    // Two entries more than the core's array takes. Entry 0 is a server that accepts the login,
    // the others are filler addresses, and the port sits at offset 4 of each entry.
    std::vector<uint8_t> entries(130 * kLibServerEntrySize, 0);
    for (uint32_t i = 0; i < 130; ++i) {
        WriteU32(entries.data(), i * kLibServerEntrySize, i == 0 ? kLoginServer1 : 0x0A000000 + i);
        const uint16_t port = kLoginPort;
        memcpy(entries.data() + i * kLibServerEntrySize + 4, &port, 2);
    }
    Push("MRL_GetServerAddr", 0, entries.data(), static_cast<uint32_t>(entries.size()));
    // Room for 200, so that the core's own limit is what cuts the list and not the caller's.
    LoginSetup setup(window.Get(), "demo", "demo123", 1, 1, 200);
    // Index 128 is the first entry past the 128 that may be written; the marker shows that nothing
    // was.
    setup.servers[128].address = 0x77777777;
    ASSERT_EQ(0u, core->Login(&setup.request));
    EXPECT_EQ(128, setup.serverCount);
    EXPECT_EQ(0x77777777u, setup.servers[128].address);
}

TEST_F(CoreFixture, IdentityVerification)
{
    // The account used here is one the platform wants verified, so each case reaches
    // LOGIN_STEP_VERIFY. The cases differ in what the window then does.
    struct Case {
        const char* name;
        int answer;     // the window's answer to LOGIN_STEP_VERIFY
        DWORD sleepMs;  // the window's delay
        uint32_t result;
        bool securityCall;
    } cases[] = {
        {"answered", 1, 0, LR_OK, true},
        {"refused", 0, 0, LR_CANCELLED, false},
        {"not answered in time", 1, 1600, LR_TIMEOUT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets an empty log, a core and a window of its own, so the counts below belong
        // to this case.
        MRLT_Reset();
        CLobbyCore session;
        // The limit is 800 ms and the late window sleeps 1600 ms, twice that, so the third case
        // runs out clearly and still takes little time.
        session.SetLoginVerifyTimeout(800);
        LobbyWindow w;
        w.stepAnswer[LOGIN_STEP_VERIFY] = c.answer;
        w.verifySleepMs = c.sleepMs;
        LoginSetup setup(w.Get(), "check", "check123");
        EXPECT_EQ(c.result, session.Login(&setup.request));
        EXPECT_EQ(c.result == LR_OK, session.IsLoggedIn());
        EXPECT_EQ(1u, w.CountOf(LEK_LOGIN_STEP, LOGIN_STEP_VERIFY));
        // The window is told that the verification is gone only when time ran out; a refusal needs
        // no such notice, because the window itself ended the step.
        EXPECT_EQ(c.sleepMs ? 1u : 0u, w.CountOf(LEK_LOGIN_STEP, LOGIN_STEP_VERIFY_GONE));
        // The security call follows an accepted answer. After a refusal or a timeout it must not
        // be made.
        EXPECT_EQ(c.securityCall ? 1u : 0u, Calls("MRL_LoginWithSecurityInfo"));
        // The first login call has already gone through when verification is asked, so a failure
        // has to undo it: log out, then disconnect, as the last two calls.
        if (c.result != LR_OK) {
            const auto f = Functions();
            // Keeps the index size - 2 below from wrapping on a short log.
            ASSERT_GE(f.size(), 2u);
            EXPECT_EQ("MRL_Logout", f[f.size() - 2]);
            EXPECT_EQ("MRL_Disconnect", f.back());
            // This logout is sent with a time limit of 0, unlike the calls of the login.
            EXPECT_EQ(0, Log()[f.size() - 2].timeLimit);
        }
        if (c.sleepMs) {
            // The late answer arrives before VERIFY_GONE is handled.
            const auto events = w.Events();
            EXPECT_EQ(LOGIN_STEP_VERIFY_GONE, events.back().code);
        }
    }
}

TEST_F(CoreFixture, VerificationWindowGoneBeforeTheStep)
{
    // The window is alive when the login call starts and gone when the verification would be
    // asked. The core then has nobody to ask and must end the login, not wait.
    window.onEvent = [this](const Event& e) {
        if (e.kind == LEK_LOGIN_STEP && e.code == LOGIN_STEP_LOGIN)
            window.Destroy();
    };
    // Makes the login call last long enough for LOGIN_STEP_LOGIN to be sent, which is what
    // triggers the destruction.
    MRLT_SetLatency("MRL_Login", 60);
    LoginSetup setup(window.Get(), "check", "check123");
    EXPECT_EQ(369u, core->Login(&setup.request));
    EXPECT_EQ(0u, Calls("MRL_LoginWithSecurityInfo"));
    // The platform had taken the name and password, so one logout is due before the connection
    // closes.
    EXPECT_EQ(1u, Calls("MRL_Logout"));
    EXPECT_FALSE(core->IsConnected());
}

TEST_F(CoreFixture, CancelDuringEachStep)
{
    // lastCall shows how much had to be undone. A cancel during the query or the connecting leaves
    // that call as the last one; a cancel during the login already has a connection to close.
    struct Case {
        uint16_t step;
        const char* lastCall;
    } cases[] = {
        {LOGIN_STEP_SERVER_LIST, "MRL_GetServerAddr"},
        {LOGIN_STEP_CONNECT, "MRL_ConnectToServerEx"},
        {LOGIN_STEP_LOGIN, "MRL_Disconnect"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        MRLT_Reset();
        // The steps are asked while a call waits, so each call has to last a while or the window's
        // 0 would not be seen.
        MRLT_SetLatency(nullptr, 80);
        CLobbyCore session;
        LobbyWindow w;
        w.stepAnswer[c.step] = 0;
        LoginSetup setup(w.Get(), "demo", "demo123");
        EXPECT_EQ(LR_CANCELLED, session.Login(&setup.request));
        EXPECT_EQ(c.lastCall, Functions().back());
        EXPECT_FALSE(session.IsConnected());
        EXPECT_FALSE(session.IsLoggedIn());
        // Even when the cancel comes during the login itself, the follow-up call must not be made.
        EXPECT_EQ(0u, Calls("MRL_LoginWithHostInfo"));
    }
}

TEST_F(CoreFixture, LoginByIdReadsTheDecimalText)
{
    // A text that is not a number fails as a bad login after the connection has been made, so a
    // disconnect is the last call. The same core can then log in with a proper id.
    LoginSetup wrong(window.Get(), "not a number", "demo123", 0);
    EXPECT_EQ(LR_BAD_LOGIN, core->Login(&wrong.request));
    const auto log = Log();
    ASSERT_EQ(std::string("MRL_Disconnect"), log.back().function);
    LoginSetup right(window.Get(), "10001", "demo123", 0);
    EXPECT_EQ(0u, core->Login(&right.request));
}

TEST_F(CoreFixture, BusyWhileALoginRuns)
{
    uint32_t secondLogin = 0, guarded = 0, unguarded = 1;
    // The window's handler runs inside the outer Login, so the calls made here meet a core that is
    // in the middle of a request.
    window.onEvent = [&](const Event& e) {
        // The connect step is asked several times during the delay. Once secondLogin holds a code
        // other than 0, the later rounds return here, which keeps the count of MRL_GetBankInfo at
        // one.
        if (e.kind != LEK_LOGIN_STEP || e.code != LOGIN_STEP_CONNECT || secondLogin)
            return;
        LoginSetup other(window.Get(), "demo", "demo123");
        secondLogin = core->Login(&other.request);
        LOGIN_INFO_EX info;
        guarded = core->GetLoginInfoEx(&info, window.Get());
        BANK_INFO bank;
        unguarded = core->GetBankInfo(&bank, nullptr);  // not guarded: runs
    };
    // Keeps the connecting going long enough for the window to be asked in it.
    MRLT_SetLatency("MRL_ConnectToServerEx", 80);
    ASSERT_EQ(0u, LoginDemo());
    EXPECT_EQ(LR_BUSY, secondLogin);
    EXPECT_EQ(LR_BUSY, guarded);
    // What the bank request returns without a login does not matter here; the test is that it got
    // past the busy check and, as the next line shows, reached the library.
    EXPECT_NE(LR_BUSY, unguarded);
    EXPECT_EQ(1u, Calls("MRL_GetBankInfo"));
}

// ---- Reset after an abandoned or expired call ----

TEST_F(CoreFixture, NextRequestResetsTheConnectionFirst)
{
    ASSERT_EQ(0u, LoginDemo());
    // Two ways to lose track of a call: the window gives it up while it waits, or the library
    // reports that its time ran out. Both leave the connection in doubt and make the next request
    // reset it.
    struct Case {
        const char* name;
        uint32_t scripted;  // result of the first call (0: abandoned by the window)
        uint32_t result;
    } cases[] = {{"abandoned", 0, LR_CANCELLED}, {"expired", 4, LR_TIMEOUT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BANK_INFO bank;
        if (c.scripted) {
            Push("MRL_GetBankInfo", c.scripted);
        } else {
            // 200 ms leaves time for the core to ask the window, whose 0 then abandons the call.
            MRLT_SetLatency("MRL_GetBankInfo", 200);
            window.stillWanted = 0;
        }
        EXPECT_EQ(c.result, core->GetBankInfo(&bank, window.Get()));
        // Both settings go back to normal first, or the next request would be abandoned as well.
        window.stillWanted = 1;
        MRLT_SetLatency("MRL_GetBankInfo", 5);
        const size_t before = Functions().size();
        uint32_t exists = 0;
        EXPECT_EQ(0u, core->TestBankExists(&exists, window.Get()));
        auto f = Functions();
        // Exactly two calls: the reset and then the request itself.
        ASSERT_EQ(before + 2, f.size());
        EXPECT_EQ("MRL_ResetConnection", f[before]);
        EXPECT_EQ(15000, Log()[before].timeLimit);
        EXPECT_EQ("MRL_TestBankExists", f[before + 1]);
        // Reset done: the request after it goes straight to its call.
        EXPECT_EQ(0u, core->TestBankExists(&exists, window.Get()));
        EXPECT_EQ("MRL_TestBankExists", Functions()[before + 2]);
    }

    // A failed reset skips the request.
    Push("MRL_GetBankInfo", 5);
    // Library result 5 is reported as cancelled and marks the connection for a reset, as a call
    // abandoned by the window does.
    BANK_INFO bank;
    EXPECT_EQ(LR_CANCELLED, core->GetBankInfo(&bank, window.Get()));
    // The reset's own failure, 6, becomes the result of the request as LR_NETWORK_ERROR, and the
    // bank call is not made.
    Push("MRL_ResetConnection", 6);
    const size_t before = Functions().size();
    uint32_t exists = 0;
    EXPECT_EQ(LR_NETWORK_ERROR, core->TestBankExists(&exists, window.Get()));
    EXPECT_EQ((std::vector<std::string>{"MRL_ResetConnection"}), CallsSince(before));
}

// A login abandoned after its connection was made leaves no reset pending
// for the next login's fresh connection.
TEST_F(CoreFixture, AbandonedLoginLeavesNoResetForTheNextConnection)
{
    window.stepAnswer[LOGIN_STEP_LOGIN] = 0;
    // The delay lets the login step be asked, so the login is abandoned while its connection is
    // open.
    MRLT_SetLatency("MRL_Login", 80);
    EXPECT_EQ(LR_CANCELLED, LoginDemo());
    window.stepAnswer[LOGIN_STEP_LOGIN] = 1;
    ASSERT_EQ(0u, LoginDemo());
    const size_t before = Functions().size();
    uint32_t exists = 0;
    // The result is left unchecked; what counts is which library call comes first.
    core->TestBankExists(&exists, window.Get());
    // The entry at this position would be MRL_ResetConnection if the mark had outlived the old
    // connection.
    EXPECT_EQ("MRL_TestBankExists", Functions()[before]);
}

// The reset mark goes with the session: after an abandoned call and a
// logout, the next session's first request makes no reset.
TEST_F(CoreFixture, LogoutLeavesNoResetForTheNextSession)
{
    ASSERT_EQ(0u, LoginDemo());
    // Abandoning a slow call sets the reset mark that the logout below has to clear.
    MRLT_SetLatency("MRL_GetBankInfo", 200);
    window.stillWanted = 0;
    BANK_INFO bank;
    EXPECT_EQ(LR_CANCELLED, core->GetBankInfo(&bank, window.Get()));
    window.stillWanted = 1;
    MRLT_SetLatency("MRL_GetBankInfo", 5);
    core->Logout(window.Get());
    // Taken after the logout, so that the calls looked at belong to the second session alone.
    const size_t loggedOut = Functions().size();
    ASSERT_EQ(0u, LoginDemo());
    uint32_t exists = 0;
    EXPECT_EQ(0u, core->TestBankExists(&exists, window.Get()));
    const std::vector<std::string> calls = CallsSince(loggedOut);
    // Searches the whole second session, its login included, for a reset.
    EXPECT_EQ(0, std::count(calls.begin(), calls.end(), std::string("MRL_ResetConnection")));
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ("MRL_TestBankExists", calls.back());
}

// ---- Every opcode's library call ----

struct OpCase {
    // Shown with a failure to tell which entry of the table was running.
    const char* name;
    // Makes one request on the core with the window given. Its result is not compared; the case is
    // about the library call it leads to.
    std::function<uint32_t(CLobbyCore&, HWND)> run;
    const char* function;
    std::vector<uint32_t> args;  // leading logged words; kAny skips one
    // 0 also tells the test to skip the check on whether the window was asked.
    int32_t timeLimit;
    bool asks = true;  // the window is asked while the call waits
};

// Runs a table of requests in one session and compares the last library call of each with the
// expected name, time limit and leading words. The order counts: the requests share one login, and
// the logout has to come last.
TEST_F(CoreFixture, EveryOpcodeReachesItsCall)
{
    ASSERT_EQ(0u, LoginDemo());
    // Addresses travel as 32-bit words here and in the words below, which relies on a build with
    // 32-bit pointers.
    HOST_PORT hosts[1] = {{static_cast<uint32_t>(reinterpret_cast<uintptr_t>("127.0.0.1")), 5000}};
    // Static, like most of the data below, so that lambdas with an empty capture can use it and
    // its address stays valid for the whole run.
    static const uint64_t ids[2] = {0x100000001ull, 0x200000002ull};
    static uint8_t out[256];
    static const char* value = "who";
    static ROOM_LINK link{77, nullptr};
    static ROOM_LINK* fakeRoom[1] = {&link};  // an ENTERED_ROOM starts with its link
    const uint32_t valueWord = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value));
    // The calls whose words are addresses get real ones: the stand-in reads them.
    static const char label[] = "label";
    static int32_t bound = 0;
    static const char oldPassword[] = "old", newPassword[] = "new";
    static const uint32_t labelWord = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(label));
    static const uint32_t boundWord = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&bound));
    static const uint32_t oldWord = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(oldPassword));
    static const uint32_t newWord = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(newPassword));
    // A name and an id that belong to no player, so the lookup reads valid memory and finds
    // nobody.
    static const char unknownName[] = "nobody";
    static const uint64_t unknownId = 4242;
    static const uint32_t lookupName = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(unknownName));
    static const uint32_t lookupId = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&unknownId));
    const uint32_t idsWord = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(ids));
    // The gift and its log: a receiver's ID, the balance, a range, records.
    static const uint64_t receiver = 10002;
    static int64_t balance = 0;
    static const double range[2] = {0, 0};
    static uint8_t logRecords[270];
    static int32_t logCount = 1, logTotal = 0;
    const auto word = [](const void* p) {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
    };
    const uint32_t receiverWord = word(&receiver), balanceWord = word(&balance);
    const uint32_t rangeWord = word(range), recordsWord = word(logRecords);
    const uint32_t countWord = word(&logCount), totalWord = word(&logTotal);
    // Has different halves, so the order in which the amount is split shows: the low word 4 is
    // expected first, then the high word 3.
    const int64_t beans = 0x0000000300000004LL;
    // Some requests appear twice because the core translates a selector. Querying a name with kind
    // 1 sends 2 and any other kind, here 7, sends 0. A bank transfer with direction 0 sends 1 and
    // with 9 sends 2. Deposit and withdraw share one call and differ in its fourth word, 1 or 0.
    const std::vector<OpCase> cases = {
        {"login info",
         [](CLobbyCore& c, HWND w) {
             LOGIN_INFO i;
             return c.GetLoginInfo(&i, w);
         },
         "MRL_GetLoginInfo",
         {0, 0},
         15000},
        {"scheme",
         [](CLobbyCore& c, HWND w) {
             LOBBY_SCHEME s;
             return c.GetLobbyScheme(&s, w);
         },
         "MRL_GetLobbyScheme",
         {1},
         15000},
        {"test user",
         [&](CLobbyCore& c, HWND w) {
             // One host goes in, but the logged second word is 2: the server list is queried first
             // and gives two servers. The name kind 0 is sent as 1.
             return c.TestUserExists(hosts, 1, nullptr, 0, value, out, w);
         },
         "MRL_TestUserExists",
         {kAny, 2, kAny, 0, 1, valueWord},
         15000},
        {"register",
         [&](CLobbyCore& c, HWND w) {
             REGISTER_INFO r{};
             return c.UserRegister(hosts, 1, nullptr, &r, out, w);
         },
         "MRL_UserRegister",
         {kAny, 2, kAny, 0},
         15000},
        {"get user",
         [](CLobbyCore& c, HWND w) {
             uint32_t m = 3;
             USER_INFO u{};
             return c.GetUserInfo(&m, &u, w);
         },
         "MRL_GetUserInfo",
         {15000},
         15000},
        {"set user",
         [](CLobbyCore& c, HWND w) {
             USER_INFO u{};
             return c.SetUserInfo(3, u, w);
         },
         "MRL_SetUserInfo",
         {3},
         15000},
        {"password",
         [](CLobbyCore& c, HWND w) { return c.SetUserPassword(0xA13, w); },
         "MRL_SetUserPassword",
         {0xA13},
         15000},
        {"label",
         [](CLobbyCore& c, HWND w) { return c.SetUserLabel(labelWord, w); },
         "MRL_SetUserLabel",
         {labelWord},
         15000},
        {"bind",
         [](CLobbyCore& c, HWND w) { return c.BindMac(0xA15, w); },
         "MRL_BindMAC",
         {0xA15},
         15000},
        {"test bind",
         [](CLobbyCore& c, HWND w) { return c.TestBindMac(boundWord, w); },
         "MRL_TestBindMAC",
         {15000, kAny, kAny, boundWord},
         15000},
        {"query name",
         [&](CLobbyCore& c, HWND w) { return c.QueryUserName(1, value, out, w); },
         "MRL_QueryUserName",
         {2, valueWord},
         15000},
        {"query name other kind",
         [&](CLobbyCore& c, HWND w) { return c.QueryUserName(7, value, out, w); },
         "MRL_QueryUserName",
         {0, valueWord},
         15000},
        {"bank exists",
         [](CLobbyCore& c, HWND w) { return c.TestBankExists(out, w); },
         "MRL_TestBankExists",
         {15000, kAny, kAny, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(out))},
         15000},
        {"add bank",
         [](CLobbyCore& c, HWND w) { return c.AddBank(newWord, w); },
         "MRL_AddBank",
         {newWord},
         15000},
        {"bank password",
         [](CLobbyCore& c, HWND w) { return c.SetBankPassword(0xA20, w); },
         "MRL_SetBankPassword",
         {0xA20},
         15000},
        {"login bank",
         [](CLobbyCore& c, HWND w) { return c.LoginBank(oldWord, w); },
         "MRL_LoginBank",
         {oldWord},
         15000},
        {"logout bank",
         [](CLobbyCore& c, HWND w) { return c.LogoutBank(w); },
         "MRL_LogoutBank",
         {15000},
         15000},
        {"bank transfer",
         [](CLobbyCore& c, HWND w) { return c.SetBankTransfer(0, 0xB1, 0xB2, 0xB3, w); },
         "MRL_SetBankTransfer",
         {1, 0xB1, 0xB2, 0xB3},
         15000},
        {"bank transfer other direction",
         [](CLobbyCore& c, HWND w) { return c.SetBankTransfer(9, 0xB1, 0xB2, 0xB3, w); },
         "MRL_SetBankTransfer",
         {2, 0xB1, 0xB2, 0xB3},
         15000},
        {"deposit",
         [&](CLobbyCore& c, HWND w) { return c.GameTransferDeposit(0xC1, beans, w); },
         "MRL_SetGameTransfer",
         {0xC1, 4, 3, 1},
         15000},
        {"withdraw",
         [&](CLobbyCore& c, HWND w) { return c.GameTransferWithdraw(0xC1, beans, w); },
         "MRL_SetGameTransfer",
         {0xC1, 4, 3, 0},
         15000},
        {"bank info",
         [](CLobbyCore& c, HWND w) {
             BANK_INFO b;
             return c.GetBankInfo(&b, w);
         },
         "MRL_GetBankInfo",
         {15000},
         15000},
        {"resource",
         [](CLobbyCore& c, HWND w) {
             int64_t v;
             return c.GetGameResource(0xA27, &v, w);
         },
         "MRL_GetGameResource",
         {0xA27},
         15000},
        {"bind ex",
         [](CLobbyCore& c, HWND w) { return c.BindMacEx(oldWord, 0xB28, w); },
         "MRL_BindMACEx",
         {oldWord, 0xB28},
         15000},
        {"password ex",
         [](CLobbyCore& c, HWND w) { return c.SetUserPasswordEx(oldWord, newWord, w); },
         "MRL_SetUserPasswordEx",
         {oldWord, newWord},
         15000},
        {"bank password ex",
         [](CLobbyCore& c, HWND w) { return c.SetBankPasswordEx(oldWord, newWord, w); },
         "MRL_SetBankPasswordEx",
         {oldWord, newWord},
         15000},
        {"transfer log",
         [&](CLobbyCore& c, HWND w) {
             // The window argument sits between the inputs and the outputs. In the logged call its
             // place is taken by the time limit and two words the test does not check.
             return c.QueryBankTransferLog(rangeWord, 2, w, recordsWord, countWord, totalWord);
         },
         "MRL_QueryBankTransferLog",
         {rangeWord, 2, 15000, kAny, kAny, recordsWord, countWord, totalWord},
         15000},
        {"bank transfer ex",
         [&](CLobbyCore& c, HWND w) {
             // Direction 0 becomes 1, and the amount arrives as the words 4 and 3.
             return c.SetBankTransferEx(0, receiverWord, beans, w, balanceWord);
         },
         "MRL_SetBankTransferEx",
         {1, receiverWord, 4, 3, 15000, kAny, kAny, balanceWord},
         15000},
        {"deposit ex",
         [&](CLobbyCore& c, HWND w) { return c.GameTransferExDeposit(0xE1, beans, w, 0, 0); },
         "MRL_SetGameTransferEx",
         {0xE1, 4, 3, 1},
         15000},
        {"withdraw ex",
         [&](CLobbyCore& c, HWND w) { return c.GameTransferExWithdraw(0xE1, beans, w, 0, 0); },
         "MRL_SetGameTransferEx",
         {0xE1, 4, 3, 0},
         15000},
        {"rooms ex",
         [](CLobbyCore& c, HWND w) {
             GAME_ROOM_LIST l{};
             uint32_t r = c.EnumGameRoomsEx(0xF1, 0xF2, w, &l);
             // The arrays of the game list enumerations are released with free. The pointer starts
             // as null, which free accepts, so a failed call needs no branch.
             free(l.entries);
             return r;
         },
         "MRL_EnumGameRoom2Ex",
         {0xF1, 0xF2},
         15000,
         false},
        {"login info ex",
         [](CLobbyCore& c, HWND w) {
             auto* i = new LOGIN_INFO_EX;
             uint32_t r = c.GetLoginInfoEx(i, w);
             delete i;
             return r;
         },
         "MRL_GetLoginInfoEx",
         {0, 0},
         15000},
        {"game settings",
         [&](CLobbyCore& c, HWND w) {
             GAME_CFG g{};
             return c.SetGameCfg(5, reinterpret_cast<ENTERED_ROOM*>(fakeRoom), &g, w);
         },
         "MRL_SetGameCfg",
         {77},
         15000},
        {"public settings",
         [](CLobbyCore& c, HWND w) {
             PUBLIC_CFG p{};
             return c.SetPublicCfg(&p, w);
         },
         "MRL_SetPublicCfg",
         {kAny, 15000},
         15000},
        {"get public settings",
         [](CLobbyCore& c, HWND w) {
             PUBLIC_CFG p{};
             return c.GetPublicCfg(w, &p);
         },
         "MRL_GetPublicCfg",
         {15000},
         15000},
        {"add players",
         [&](CLobbyCore& c, HWND w) { return c.AddToPlayerList(1, 2, ids, 2, w); },
         "MRL_AddToPlayerList",
         {1, kAny, 2},
         15000},
        // The stand-in looks the player up: the data word points to a
        // name (kind 1) or an id (kind 0) nobody has.
        {"add player",
         [&](CLobbyCore& c, HWND w) {
             PLAYER_LIST_ENTRY e;
             // Kind 1, a name, is sent as 2, and the relation 7 is sent as 1.
             return c.AddToPlayerList2(1, lookupName, 7, &e, w);
         },
         "MRL_AddToPlayerList2",
         {2, lookupName, 1},
         15000},
        {"add player other kind",
         [&](CLobbyCore& c, HWND w) {
             PLAYER_LIST_ENTRY e;
             // Kind 0, an id, is sent as 1, and the relation 2 goes through unchanged.
             return c.AddToPlayerList2(0, lookupId, 2, &e, w);
         },
         "MRL_AddToPlayerList2",
         {1, lookupId, 2},
         15000},
        {"delete players",
         [&](CLobbyCore& c, HWND w) { return c.DeleteFromPlayerList(ids, 2, w); },
         "MRL_DeleteFromPlayerList",
         {idsWord, 2},
         15000},
        {"kinds",
         [](CLobbyCore& c, HWND w) {
             GAME_KIND_LIST l{};
             uint32_t r = c.EnumGameKinds(w, &l);
             free(l.entries);
             return r;
         },
         "MRL_EnumGameKind",
         {2, 0},
         15000},
        {"server groups",
         [](CLobbyCore& c, HWND w) {
             SERVER_GROUP_LIST l{};
             uint32_t r = c.EnumServerGroups(101, w, &l);
             free(l.entries);
             return r;
         },
         "MRL_EnumGameServer",
         {101},
         15000,
         false},
        {"servers with their rooms",
         [](CLobbyCore& c, HWND w) {
             GAME_SERVER_LIST l{};
             uint32_t r = c.EnumGameServers(101, w, &l);
             // Each server has a room array of its own, which is released before the array that
             // holds the pointers.
             for (uint32_t i = 0; i < l.count; ++i)
                 free(l.entries[i].rooms.entries);
             free(l.entries);
             return r;
         },
         "MRL_EnumGameRoom",
         {1012},
         15000,
         false},
        {"room counts",
         [](CLobbyCore& c, HWND w) { return c.RefreshOnlineCounts(w, w); },
         "MRL_EnumRoomPlayers",
         {1, 0},
         15000},
        {"player list",
         [](CLobbyCore& c, HWND w) {
             PLAYER_ID_LIST l{};
             uint32_t r = c.EnumPlayerList(4, w, &l);
             // The player lists are released with delete[], unlike the game lists, which take
             // free.
             delete[] l.ids;
             return r;
         },
         "MRL_EnumPlayerList",
         {4},
         15000},
        {"player details",
         [](CLobbyCore& c, HWND w) {
             PLAYER_LIST l{};
             uint32_t r = c.EnumPlayerList2(6, w, &l);
             delete[] l.entries;
             return r;
         },
         "MRL_EnumPlayerList2",
         {6},
         15000},
        {"logout", [](CLobbyCore& c, HWND w) { return c.RequestLogout(w); }, "MRL_Logout", {}, 0},
    };
    // Long enough for a blocked call to ask the window at least once.
    MRLT_SetLatency(nullptr, 60);
    for (const OpCase& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = MRLT_GetLogCount();
        // The questions counted below then belong to this request alone.
        window.Clear();
        c.run(*core, window.Get());
        const auto log = Log();
        ASSERT_GT(log.size(), before);
        // The last entry is the one compared, since a request may make other calls first, such as
        // the server list query, or one room call for each server, of which 1012 is the last.
        const MRLT_LOG_ENTRY& e = log.back();
        EXPECT_EQ(c.function, std::string(e.function));
        EXPECT_EQ(c.timeLimit, e.timeLimit);
        for (size_t i = 0; i < c.args.size(); ++i) {
            if (c.args[i] != kAny) {
                EXPECT_EQ(c.args[i], e.args[i]) << "word " << i;
            }
        }
        // The window passed is the one asked while the call blocked.
        if (c.timeLimit == 0)
            continue;
        if (c.asks) {
            // At least one question is required, not a fixed number, because that depends on
            // timing.
            EXPECT_GT(window.CountOf(LEK_STILL_WANTED, 0), 0u);
        } else {
            // These enumerations take a window, but it must not be asked.
            EXPECT_EQ(0u, window.CountOf(LEK_STILL_WANTED, 0));
        }
    }

    // No library call: the game settings read, and opcodes 44 and above.
    const size_t before = MRLT_GetLogCount();
    GAME_CFG cfg;
    // The fill value makes sure that the zeros found below were written by the call.
    memset(&cfg, 0x55, sizeof cfg);
    EXPECT_EQ(0u, core->GetGameCfg(1, 2, window.Get(), &cfg));
    EXPECT_EQ(0, cfg.sitdownPassword[0]);
    EXPECT_EQ(0u, cfg.sameAddressLimit);
    EXPECT_EQ(0, cfg.option);
    for (uint32_t opcode : {44u, 45u, 1000u}) {
        // The request has no parameter block, so an opcode without a handler must return 0 without
        // looking for one.
        CORE_REQUEST request{window.Get(), opcode, nullptr};
        EXPECT_EQ(0u, core->Dispatch(&request));
    }
    // Still the number of calls from before the settings read, so none of these requests reached
    // the library.
    EXPECT_EQ(before, MRLT_GetLogCount());
}

TEST_F(CoreFixture, RecordsConvertedOnTheirWayOut)
{
    ASSERT_EQ(0u, LoginDemo());
    LOGIN_INFO_EX* info = new LOGIN_INFO_EX;
    ASSERT_EQ(0u, core->GetLoginInfoEx(info, window.Get()));
    EXPECT_EQ(10001u, info->login.userId);
    EXPECT_STREQ("demo", info->login.name);
    // The scheme comes with the login information in one record. A text the platform leaves out
    // arrives as an empty string.
    EXPECT_STREQ("pages\\home.html", info->scheme.texts[SCHEME_HOME_PAGE]);
    EXPECT_STREQ("", info->scheme.texts[SCHEME_HOME_NAV_PREFIX]);
    EXPECT_STREQ("pages\\logout.html", info->scheme.texts[SCHEME_LOGOUT_ADVERT]);
    EXPECT_EQ(10001u, core->GetUserId());
    // The interval is taken over from that scheme; StartOnlineRefresh works with it later.
    EXPECT_EQ(30000u, core->RefreshInterval());
    delete info;

    // The strongbox's beans, after the strongbox login.
    BANK_INFO bank;
    ASSERT_EQ(0u, core->LoginBank(static_cast<uint32_t>(reinterpret_cast<uintptr_t>("demobank")),
                                  window.Get()));
    ASSERT_EQ(0u, core->GetBankInfo(&bank, window.Get()));
    EXPECT_EQ(200000, bank.beans);  // demo's strongbox

    // The mask goes both ways: in with the parts wanted, out with the parts received. Asked with
    // 1, it comes back as 3.
    uint32_t mask = 1;
    USER_INFO user{};
    ASSERT_EQ(0u, core->GetUserInfo(&mask, &user, window.Get()));
    EXPECT_EQ(3u, mask);  // the parts the platform sent
    EXPECT_EQ(10001u, user.userId);

    // Player lists follow the platform's answers.
    static const uint64_t ids[3] = {11, 12, 13};
    // The first argument says whether to clear the list before adding, the second is the relation
    // stored for each id. The core's map then holds 11, 12 and 13 with relation 1.
    ASSERT_EQ(0u, core->AddToPlayerList(0, 1, ids, 3, window.Get()));
    EXPECT_EQ((std::map<uint64_t, uint32_t>{{11, 1}, {12, 1}, {13, 1}}), core->PlayerListCopy());
    // Starts at the second element with a length of one, so 12 goes and its neighbours stay.
    ASSERT_EQ(0u, core->DeleteFromPlayerList(ids + 1, 1, window.Get()));
    EXPECT_EQ((std::map<uint64_t, uint32_t>{{11, 1}, {13, 1}}), core->PlayerListCopy());
    ASSERT_EQ(0u, core->AddToPlayerList(1, 2, nullptr, 0, window.Get()));  // clear, nothing added
    EXPECT_TRUE(core->PlayerListCopy().empty());
    ASSERT_EQ(0u, core->AddToPlayerList(0, 1, ids, 1, window.Get()));
    Push("MRL_AddToPlayerList", 6);  // failure: the map keeps its ids
    // Had the map been changed before the platform's answer, the clear flag would have left it
    // with id 13 alone.
    EXPECT_EQ(LR_NETWORK_ERROR, core->AddToPlayerList(1, 2, ids + 2, 1, window.Get()));
    EXPECT_EQ((std::map<uint64_t, uint32_t>{{11, 1}}), core->PlayerListCopy());

    // Two items of 24 bytes with the player id at offset 8.
    uint8_t items[2][24] = {};
    WriteU64(items[0], 8, 501);
    WriteU64(items[1], 8, 502);
    PushItems("MRL_EnumPlayerList", 0, items, 24, 2);
    PLAYER_ID_LIST list{};
    ASSERT_EQ(0u, core->EnumPlayerList(0, window.Get(), &list));
    ASSERT_EQ(2u, list.count);
    EXPECT_EQ(501u, list.ids[0]);
    EXPECT_EQ(502u, list.ids[1]);
    delete[] list.ids;
    // An enumeration replaces the map: id 11 from before is gone and the two listed ids are in,
    // with relation 0.
    EXPECT_EQ((std::map<uint64_t, uint32_t>{{501, 0}, {502, 0}}), core->PlayerListCopy());
}

TEST_F(CoreFixture, RequestsBeforeLogin)
{
    HOST_PORT hosts[1] = {{static_cast<uint32_t>(reinterpret_cast<uintptr_t>("127.0.0.1")), 5000}};
    // Starts as 7, so a 1 or a 0 afterwards was written by the call.
    uint32_t exists = 7;
    EXPECT_EQ(0u, core->TestUserExists(hosts, 1, nullptr, 1, "demo", &exists, window.Get()));
    EXPECT_EQ(1u, exists);
    EXPECT_EQ(0u, core->TestUserExists(hosts, 1, nullptr, 1, "nobody", &exists, window.Get()));
    EXPECT_EQ(0u, exists);
    REGISTER_INFO r{};
    strcpy(r.userName, "newcomer");
    strcpy(r.password, "pw");
    uint64_t newId = 0;
    EXPECT_EQ(0u, core->UserRegister(hosts, 1, nullptr, &r, &newId, window.Get()));
    EXPECT_EQ(10004u, newId);
    // Without a session there is no server list to reuse, so each request asks for it before its
    // own call.
    EXPECT_EQ(
        (std::vector<std::string>{"MRL_GetServerAddr", "MRL_TestUserExists", "MRL_GetServerAddr",
                                  "MRL_TestUserExists", "MRL_GetServerAddr", "MRL_UserRegister"}),
        Functions());
    // The list query's failure ends the request.
    Push("MRL_GetServerAddr", 3);
    EXPECT_EQ(LR_CANNOT_CONNECT,
              core->TestUserExists(hosts, 1, nullptr, 1, "demo", &exists, window.Get()));
    // The query is the last call, so the user was not looked up after it failed.
    EXPECT_EQ("MRL_GetServerAddr", Functions().back());
    EXPECT_FALSE(core->IsLoggedIn());
}

TEST_F(CoreFixture, LogoutEndsTheSession)
{
    core->Logout(window.Get());  // not logged in: nothing
    EXPECT_EQ(0u, MRLT_GetLogCount());
    ASSERT_EQ(0u, LoginDemo());
    GAME_KIND_LIST kinds{};
    // Fills the kind map, so that finding it empty after the logout means something.
    ASSERT_EQ(0u, core->EnumGameKinds(window.Get(), &kinds));
    free(kinds.entries);
    const size_t before = MRLT_GetLogCount();
    core->Logout(window.Get());
    EXPECT_FALSE(core->IsLoggedIn());
    EXPECT_FALSE(core->IsConnected());
    EXPECT_EQ(0u, core->GameList().KindCount());
    // The platform is told before the connection is closed; the other way round the logout could
    // not be sent.
    EXPECT_EQ((std::vector<std::string>{"MRL_Logout", "MRL_Disconnect"}), CallsSince(before));
    core->Logout(window.Get());
    // The second logout finds no session and adds nothing to the two calls of the first.
    EXPECT_EQ(before + 2, MRLT_GetLogCount());
    ASSERT_EQ(0u, LoginDemo());  // and a new session can start
}

// The platform keeps what the account pages send: the records travel both
// ways through the core's conversions.
TEST_F(CoreFixture, ProfileSettingsAndPlayerListsRoundTrip)
{
    ASSERT_EQ(0u, LoginDemo());
    // Asks for both parts of the profile.
    uint32_t mask = 3;
    USER_INFO user{};
    ASSERT_EQ(0u, core->GetUserInfo(&mask, &user, window.Get()));
    EXPECT_EQ(1u, user.male);
    EXPECT_STREQ("快乐玩家", user.signature);

    // The record holds values for both parts, but each SetUserInfo sends only the part named in
    // its first argument, so the fields of the other part must stay as they were.
    USER_INFO change{};
    change.male = 0;
    strcpy(change.signature, "不会送出");
    strcpy(change.qq, "12345");
    strcpy(change.email, "a@b.c");
    strcpy(change.homepage, "http://example/");
    change.date = 3.5;
    change.education = 2;
    ASSERT_EQ(0u, core->SetUserInfo(USER_PART_EXTENDED, change, window.Get()));
    USER_INFO back{};
    // Set again before the call, because the previous one wrote the received parts into it.
    mask = 3;
    ASSERT_EQ(0u, core->GetUserInfo(&mask, &back, window.Get()));
    EXPECT_STREQ("快乐玩家", back.signature);  // the basic part was not sent
    EXPECT_EQ(1u, back.male);
    EXPECT_STREQ("12345", back.qq);
    EXPECT_STREQ("a@b.c", back.email);
    EXPECT_STREQ("http://example/", back.homepage);
    EXPECT_EQ(3.5, back.date);
    EXPECT_EQ(2u, back.education);
    strcpy(change.signature, "新签名");
    // This text belongs to the extended part and must not arrive with the basic one; the old
    // number is checked below.
    strcpy(change.qq, "not sent");
    ASSERT_EQ(0u, core->SetUserInfo(USER_PART_BASIC, change, window.Get()));
    // The mask still holds 3 from the last answer.
    ASSERT_EQ(0u, core->GetUserInfo(&mask, &back, window.Get()));
    EXPECT_STREQ("新签名", back.signature);
    EXPECT_EQ(0u, back.male);
    EXPECT_STREQ("12345", back.qq);
    EXPECT_EQ(10001u, back.userId);

    PUBLIC_CFG cfg{2, 1, 0x123456, 0x654321};
    // The observer refers to this local vector, so no settings may be set on this core after the
    // test body ends; TearDown deletes the core.
    std::vector<PUBLIC_CFG> observed;
    core->SetPublicCfgObserver([&](const PUBLIC_CFG& c) { observed.push_back(c); });
    ASSERT_EQ(0u, core->SetPublicCfg(&cfg, window.Get()));
    ASSERT_EQ(1u, observed.size());  // told once, on this thread, after the platform took them
    EXPECT_EQ(0, memcmp(&cfg, &observed[0], sizeof cfg));
    // The settings are checked in three places: the core's own copy, the platform's answer, and
    // the login information.
    const PUBLIC_CFG kept = core->PublicCfgCopy();
    EXPECT_EQ(0, memcmp(&cfg, &kept, sizeof cfg));
    PUBLIC_CFG got{};
    ASSERT_EQ(0u, core->GetPublicCfg(window.Get(), &got));
    EXPECT_EQ(0, memcmp(&cfg, &got, sizeof cfg));
    auto* info = new LOGIN_INFO_EX;
    ASSERT_EQ(0u, core->GetLoginInfoEx(info, window.Get()));
    EXPECT_EQ(0, memcmp(&cfg, &info->publicCfg, sizeof cfg));
    EXPECT_EQ(3u, info->securityMissing);  // no protection information, not bound
    EXPECT_EQ(1u, info->login.userType);
    delete info;

    static const uint64_t friends[2] = {90001, 90002};
    ASSERT_EQ(0u, core->AddToPlayerList(0, 1, friends, 2, window.Get()));
    PLAYER_LIST list{};
    ASSERT_EQ(0u, core->EnumPlayerList2(1, window.Get(), &list));
    ASSERT_EQ(2u, list.count);
    EXPECT_EQ(90001u, list.entries[0].playerId);
    EXPECT_STREQ("小明", list.entries[0].name);
    EXPECT_EQ(1u, list.entries[0].online);
    EXPECT_EQ(1u, list.entries[0].relation);
    EXPECT_STREQ("阿强", list.entries[1].name);
    delete[] list.entries;
    // The length of one removes 90001 only, so the enumeration below finds 90002 alone.
    ASSERT_EQ(0u, core->DeleteFromPlayerList(friends, 1, window.Get()));
    PLAYER_ID_LIST ids{};
    ASSERT_EQ(0u, core->EnumPlayerList(1, window.Get(), &ids));
    ASSERT_EQ(1u, ids.count);
    EXPECT_EQ(90002u, ids.ids[0]);
    delete[] ids.ids;
    // No player has relation 2. The empty result must set the pointer to null, because ids still
    // holds the address released in the line above.
    ASSERT_EQ(0u, core->EnumPlayerList(2, window.Get(), &ids));
    EXPECT_EQ(0u, ids.count);
    EXPECT_EQ(nullptr, ids.ids);

    // A game client's friend requests reach the map through the room session.
    static const uint64_t fromGame[2] = {90007, 90002};
    // This only changes the core's map, where the ids are entered with relation 0.
    core->NotePlayerListChange(fromGame, 2, true);
    EXPECT_EQ(0u, core->PlayerListCopy().at(90007));
    // The offset picks 90002, so 90007 has to stay.
    core->NotePlayerListChange(fromGame + 1, 1, false);
    EXPECT_EQ(0u, core->PlayerListCopy().count(90002));
    EXPECT_EQ(1u, core->PlayerListCopy().count(90007));

    int64_t resource = 0;
    ASSERT_EQ(0u, core->GetGameResource(1, &resource, window.Get()));
    EXPECT_EQ(50000, resource);
}

TEST_F(CoreFixture, RegisteredAccountLogsIn)
{
    HOST_PORT hosts[1] = {{static_cast<uint32_t>(reinterpret_cast<uintptr_t>("127.0.0.1")), 5000}};
    REGISTER_INFO r{};
    // Both parts are marked as filled in. The profile read at the end shows one field of each: the
    // signature from the basic part and the number from the extended one.
    r.partMask = USER_PART_BASIC | USER_PART_EXTENDED;
    r.user.male = 1;
    strcpy(r.user.signature, "你好");
    strcpy(r.user.qq, "999");
    strcpy(r.userName, "newbie");
    strcpy(r.password, "pw123");
    uint64_t newId = 0;
    ASSERT_EQ(0u, core->UserRegister(hosts, 1, nullptr, &r, &newId, window.Get()));
    EXPECT_EQ(10004u, newId);
    // The same request again meets the name it has just registered.
    EXPECT_EQ(LR_USER_EXISTS, core->UserRegister(hosts, 1, nullptr, &r, &newId, window.Get()));
    uint32_t exists = 0;
    ASSERT_EQ(0u, core->TestUserExists(hosts, 1, nullptr, 1, "newbie", &exists, window.Get()));
    EXPECT_EQ(1u, exists);

    LoginSetup setup(window.Get(), "newbie", "pw123");
    // The registration needed no session and left none behind, so the same core can log in with
    // the new name.
    ASSERT_EQ(0u, core->Login(&setup.request));
    uint32_t mask = 3;
    USER_INFO user{};
    ASSERT_EQ(0u, core->GetUserInfo(&mask, &user, window.Get()));
    EXPECT_EQ(10004u, user.userId);
    EXPECT_STREQ("你好", user.signature);
    EXPECT_STREQ("999", user.qq);
}

TEST_F(CoreFixture, RequestWithoutItsRecordAsksNothing)
{
    ASSERT_EQ(0u, LoginDemo());
    const size_t before = MRLT_GetLogCount();
    // A missing record is found before anything is sent, and the request ends as cancelled.
    EXPECT_EQ(LR_CANCELLED, core->GetBankInfo(nullptr, window.Get()));
    EXPECT_EQ(LR_CANCELLED, core->GetLoginInfoEx(nullptr, window.Get()));
    EXPECT_EQ(LR_CANCELLED, core->EnumGameKinds(window.Get(), nullptr));
    EXPECT_EQ(LR_CANCELLED,
              core->UserRegister(nullptr, 0, nullptr, nullptr, nullptr, window.Get()));
    EXPECT_EQ(before, MRLT_GetLogCount());
    // The early return must release the busy state too, or later guarded requests would be refused
    // with LR_BUSY.
    EXPECT_FALSE(core->IsBusy());
}

// ---- Game list and online counts ----

TEST_F(CoreFixture, EnumerationsIntoMapsAndArrays)
{
    ASSERT_EQ(0u, LoginDemo());
    GAME_KIND_LIST kinds{};
    // Comes first, because the refresh below ignores rooms whose kind is not in the map.
    ASSERT_EQ(0u, core->EnumGameKinds(window.Get(), &kinds));
    ASSERT_EQ(10u, kinds.count);
    for (uint32_t i = 1; i < kinds.count; ++i)
        EXPECT_LT(kinds.entries[i - 1].kindId, kinds.entries[i].kindId);
    EXPECT_EQ(101u, kinds.entries[0].kindId);
    EXPECT_STREQ("斗地主", kinds.entries[0].name);
    const std::string path = kinds.entries[0].programPath;
    EXPECT_NE(std::string::npos, path.find(":\\"));
    // The expected tail has 32 characters: 6 for the first folder, 5 for the second, 9 for the
    // third and 12 for the file name.
    EXPECT_EQ("games\\card\\doudizhu\\doudizhu.exe", path.substr(path.size() - 32));
    free(kinds.entries);
    EXPECT_EQ("围棋", core->GetKindName(202));

    // Rooms' counts come from the refresh; servers it has not seen count 0.
    ASSERT_EQ(0u, core->RefreshOnlineCounts(window.Get(), window.Get()));
    GAME_SERVER_LIST servers{};
    // Runs without a window, so there is nobody who could cancel it.
    ASSERT_EQ(0u, core->EnumGameServers(101, nullptr, &servers));
    ASSERT_EQ(2u, servers.count);
    EXPECT_EQ(1011u, servers.entries[0].serverId);
    EXPECT_STREQ("斗地主一区", servers.entries[0].name);
    // A server's count is the sum of its rooms as the refresh stored them: 87 + 42 = 129.
    EXPECT_EQ(87u + 42u, servers.entries[0].online);
    ASSERT_EQ(2u, servers.entries[0].rooms.count);
    EXPECT_EQ(10111u, servers.entries[0].rooms.entries[0].roomId);
    EXPECT_EQ(87u, servers.entries[0].rooms.entries[0].online);
    EXPECT_EQ(1u, servers.entries[0].rooms.entries[0].beansRoom);
    EXPECT_EQ(0u, servers.entries[1].rooms.entries[0].beansRoom);  // the score room
    for (uint32_t i = 0; i < servers.count; ++i)
        free(servers.entries[i].rooms.entries);
    free(servers.entries);
    uint32_t kind = 0;
    EXPECT_EQ("斗地主一区", core->GetServerName(1011, &kind));
    EXPECT_EQ(101u, kind);

    SERVER_GROUP_LIST groups{};
    ASSERT_EQ(0u, core->EnumServerGroups(101, nullptr, &groups));
    ASSERT_EQ(1u, groups.count);
    EXPECT_EQ(1u, groups.entries[0].groupId);
    // The group covers both servers: 129 from server 1011 and 120 from the other one, 249 in all.
    EXPECT_EQ(87u + 42u + 120u, groups.entries[0].online);
    free(groups.entries);

    // A failing room enumeration inside the server list ends it.
    Push("MRL_EnumGameRoom", 6);
    // The old array has been released above. The value 8 is a marker that the failing call must
    // replace with null, so a caller has no pointer to half-built or foreign data.
    servers.entries = reinterpret_cast<GAME_SERVER_ENTRY*>(8);
    EXPECT_EQ(LR_NETWORK_ERROR, core->EnumGameServers(101, nullptr, &servers));
    EXPECT_EQ(nullptr, servers.entries);
}

TEST_F(CoreFixture, OnlineCountsInTheirOrder)
{
    ASSERT_EQ(0u, LoginDemo());
    GAME_KIND_LIST kinds{};
    // Without the kinds in the map every room would be ignored and no count record sent.
    ASSERT_EQ(0u, core->EnumGameKinds(window.Get(), &kinds));
    free(kinds.entries);
    // Drops the events of the login and the enumeration.
    window.Clear();
    ASSERT_EQ(0u, core->RefreshOnlineCounts(window.Get(), window.Get()));
    std::vector<ONLINE_COUNT> records;
    bool ended = false;
    for (const Event& e : window.Events()) {
        if (e.kind != LEK_ONLINE_COUNTS)
            continue;
        // GAME_LIST_END has to come last; a count after it fails here.
        EXPECT_FALSE(ended) << "a record after the end";
        if (e.code == GAME_LIST_END)
            ended = true;
        else
            records.push_back(e.count);
    }
    ASSERT_TRUE(ended);
    // 12 rooms, 11 servers, 10 groups, 10 kinds, 4 categories, the total.
    std::vector<uint32_t> perType(6, 0);
    // The types are numbered in sending order, so the sequence must not go down. Their numbers
    // also index perType, where at() throws for a type outside the six.
    for (size_t i = 0; i < records.size(); ++i) {
        if (i > 0) {
            EXPECT_LE(records[i - 1].type, records[i].type) << i;
        }
        ++perType.at(records[i].type);
    }
    EXPECT_EQ((std::vector<uint32_t>{12, 11, 10, 10, 4, 1}), perType);
    uint32_t roomSum = 0, kindSum = 0;
    for (const ONLINE_COUNT& c : records) {
        if (c.type == OCT_ROOM)
            roomSum += c.onlineCount;
        if (c.type == OCT_KIND)
            kindSum += c.onlineCount;
    }
    // Each room is counted in exactly one kind, so rooms, kinds and the total add up to the same
    // number.
    EXPECT_EQ(roomSum, kindSum);
    EXPECT_EQ(roomSum, records.back().onlineCount);
    EXPECT_EQ(static_cast<uint32_t>(OCT_TOTAL), records.back().type);

    // The count window answering 0 stops the summary.
    WindowThread refusing([&](WPARAM w, LPARAM l) -> LRESULT {
        const auto* c = reinterpret_cast<const ONLINE_COUNT*>(l);
        // The record is read only for a count event, since the code is tested first. Room records
        // are answered with 1, so the refusal comes at the first record of the summary.
        return (LobbyEventCode(w) == GAME_LIST_COUNT && c->type == OCT_SERVER) ? 0 : 1;
    });
    EXPECT_EQ(LR_CANCELLED, core->RefreshOnlineCounts(refusing.Get(), window.Get()));
}

TEST_F(CoreFixture, CountsOfUnknownKindsAreIgnored)
{
    ASSERT_EQ(0u, LoginDemo());
    // No kind enumeration: every room item is for a kind the map lacks.
    window.Clear();
    ASSERT_EQ(0u, core->RefreshOnlineCounts(window.Get(), nullptr));
    // Nothing was counted, but the end is still sent once, so a window waiting for it is not left
    // hanging.
    EXPECT_EQ(0u, window.CountOf(LEK_ONLINE_COUNTS, GAME_LIST_COUNT));
    EXPECT_EQ(1u, window.CountOf(LEK_ONLINE_COUNTS, GAME_LIST_END));
    EXPECT_EQ(0u, core->GameList().RoomCount());
}

// A scheme whose refresh interval is `ms`.
void PushScheme(uint32_t ms)
{
    // Static, so the bytes still exist after this function returns. It is cleared each time
    // because the next call uses the same buffer.
    static uint8_t scheme[kLibSchemeRecordSize];
    memset(scheme, 0, sizeof scheme);
    // The refresh interval is the word at offset 1572.
    WriteU32(scheme, 1572, ms);
    Push("MRL_GetLobbyScheme", 0, scheme, sizeof scheme);
}

TEST_F(CoreFixture, PeriodicRefreshAndItsStop)
{
    ASSERT_EQ(0u, LoginDemo());
    GAME_KIND_LIST kinds{};
    ASSERT_EQ(0u, core->EnumGameKinds(window.Get(), &kinds));
    free(kinds.entries);

    // Interval 0: one refresh at start, nothing after.
    PushScheme(0);
    LOBBY_SCHEME scheme;
    // Reading the scheme is what hands the interval to the core, so it has to happen before the
    // refresh starts.
    ASSERT_EQ(0u, core->GetLobbyScheme(&scheme, window.Get()));
    ASSERT_EQ(0u, core->StartOnlineRefresh(window.Get(), window.Get()));
    // Time enough for a second refresh to show up if an interval of 0 were taken as no delay.
    Pump(500);
    EXPECT_EQ(1u, Calls("MRL_EnumRoomPlayers"));
    core->StopOnlineRefresh();

    // Interval 100 ms: refreshes follow, each ended by GAME_LIST_END.
    PushScheme(100);
    ASSERT_EQ(0u, core->GetLobbyScheme(&scheme, window.Get()));
    // The end of the first refresh is counted too, so three ends mean that at least two periodic
    // ones followed.
    window.Clear();
    ASSERT_EQ(0u, core->StartOnlineRefresh(window.Get(), window.Get()));
    EXPECT_TRUE(testsupport::PumpUntilValue(
        [&] { return window.CountOf(LEK_ONLINE_COUNTS, GAME_LIST_END); },
        [](size_t ends) { return ends >= 3; }));

    // Stopping while the worker waits on a count window that answers only
    // after the stop has returned: back within the 500 ms bound all the same.
    std::atomic<bool> slowArmed{false}, slowOnce{true}, inSlow{false};
    // A manual reset event: once set it stays set, so the window goes on even if it starts to wait
    // after SetEvent.
    HANDLE answer = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    WindowThread slow([&](WPARAM, LPARAM) -> LRESULT {
        if (slowArmed && slowOnce.exchange(false)) {
            inSlow = true;
            // The limit ends the wait if the test stops before it sets the event; the window's
            // thread could not be joined otherwise.
            WaitForSingleObject(answer, 2 * testsupport::kCeilingMs);
        }
        return 1;
    });
    // Ends the refresh that reports to the first window before one for the slow window starts.
    core->StopOnlineRefresh();
    ASSERT_EQ(0u, core->StartOnlineRefresh(slow.Get(), nullptr));
    // Set after the start has returned, because the first refresh runs inside that call and would
    // be held up itself.
    slowArmed = true;
    // The periodic worker is inside the slow answer.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return inSlow.load(); }));
    const DWORD start = GetTickCount();
    core->StopOnlineRefresh();
    const DWORD took = GetTickCount() - start;
    SetEvent(answer);
    // The stop waits up to 500 ms for the worker. The rest is an allowance for a busy machine.
    EXPECT_LE(took, 500 + testsupport::kCeilingMs);  // 500 ms and the pumping around it
    // The core has given up its thread even though the old worker is still waiting in the window.
    EXPECT_FALSE(core->HasRefreshThread());
    // Read after the stop. A worker that missed it would add a call within the 500 ms that follow,
    // which is five intervals.
    const size_t after = Calls("MRL_EnumRoomPlayers");
    Sleep(500);  // the late worker, answered now, ends without another refresh
    EXPECT_EQ(after, Calls("MRL_EnumRoomPlayers"));
    CloseHandle(answer);
}

// Logging out from inside the count window's handling of a record, i.e.
// while the refresh worker is in the middle of a refresh, frees the maps
// under the worker. The freed blocks are quarantined and poisoned: the late
// worker must neither read nor write them.
TEST_F(CoreFixture, LogoutDuringARefreshLeavesNoUseOfFreedMaps)
{
    // Two places to be interrupted in: while the room items arrive, and while the finished summary
    // is being sent.
    for (uint32_t trigger : {static_cast<uint32_t>(OCT_ROOM), static_cast<uint32_t>(OCT_KIND)}) {
        SCOPED_TRACE(trigger);
        // Each round starts from a reset library and a new core, because the round before has
        // ended its session.
        testsupport::ResetQuietStandIn();
        core.reset(new CLobbyCore);
        ASSERT_EQ(0u, LoginDemo());
        GAME_KIND_LIST kinds{};
        ASSERT_EQ(0u, core->EnumGameKinds(window.Get(), &kinds));
        free(kinds.entries);
        PushScheme(50);
        LOBBY_SCHEME scheme;
        ASSERT_EQ(0u, core->GetLobbyScheme(&scheme, window.Get()));

        // The window belongs to the test thread, so the logout in its handler runs there while the
        // worker waits for the answer to the record it has sent.
        LobbyWindow counts;
        std::atomic<bool> armed{false}, loggedOut{false};
        std::atomic<uint32_t> afterLogout{0}, poisoned{0};
        counts.onEvent = [&](const Event& e) {
            if (e.kind != LEK_ONLINE_COUNTS || e.code != GAME_LIST_COUNT)
                return;
            // Anything that comes after the logout is counted. A field holding 0xDDDDDDDD would
            // show that the record was read from a poisoned block.
            if (loggedOut) {
                ++afterLogout;
                if (e.count.onlineCount == 0xDDDDDDDD || e.count.category == 0xDDDDDDDD)
                    ++poisoned;
            }
            // armed lets the first refresh inside StartOnlineRefresh pass, so the logout hits the
            // periodic worker. The exchange makes it happen once, at the first record of the
            // wanted type.
            if (armed && e.count.type == trigger && !loggedOut.exchange(true)) {
                // Starts before the logout, so the blocks that the logout frees are the ones kept
                // and watched.
                quarantine::Start();
                core->Logout(window.Get());
            }
        };
        ASSERT_EQ(0u, core->StartOnlineRefresh(counts.Get(), window.Get()));
        armed = true;
        ASSERT_TRUE(testsupport::PumpUntil([&] { return loggedOut.load(); }));
        // Twelve intervals of 50 ms, with messages handled, so that a worker still at work could
        // get its records through and be noticed.
        Pump(600);  // the late worker runs to its end meanwhile
        size_t kept = 0;
        // Checks that nobody wrote to the kept blocks; reads are caught by the poisoned count.
        EXPECT_TRUE(quarantine::StopAndCheck(&kept));
        EXPECT_GT(kept, 0u);  // the maps' records were freed and kept
        // The logout ends the reporting at once, including the rest of the refresh it interrupted.
        EXPECT_EQ(0u, afterLogout.load());
        EXPECT_EQ(0u, poisoned.load());
        EXPECT_FALSE(core->IsLoggedIn());
        EXPECT_EQ(0u, core->GameList().KindCount());
        EXPECT_EQ(0u, core->GameList().RoomCount());
    }
}

// A logout while the first refresh still runs (inside StartOnlineRefresh)
// starts no periodic worker afterwards.
TEST_F(CoreFixture, LogoutDuringTheFirstRefreshStartsNoWorker)
{
    ASSERT_EQ(0u, LoginDemo());
    GAME_KIND_LIST kinds{};
    ASSERT_EQ(0u, core->EnumGameKinds(window.Get(), &kinds));
    free(kinds.entries);
    PushScheme(50);
    LOBBY_SCHEME scheme;
    ASSERT_EQ(0u, core->GetLobbyScheme(&scheme, window.Get()));
    LobbyWindow counts;
    // A plain bool is enough: the handler runs on the thread that made the window, which is the
    // test's own.
    bool loggedOut = false;
    counts.onEvent = [&](const Event& e) {
        // Reacts to the first count record, so the logout comes while StartOnlineRefresh has not
        // yet returned.
        if (e.kind == LEK_ONLINE_COUNTS && e.code == GAME_LIST_COUNT && !loggedOut) {
            loggedOut = true;
            core->Logout(window.Get());
        }
    };
    // The interrupted first refresh is reported as cancelled, and the start must not go on to
    // create its thread.
    EXPECT_EQ(LR_CANCELLED, core->StartOnlineRefresh(counts.Get(), window.Get()));
    EXPECT_TRUE(loggedOut);
    EXPECT_FALSE(core->HasRefreshThread());
    const size_t calls = Calls("MRL_EnumRoomPlayers");
    // Eight intervals of 50 ms, in which a worker started by mistake would make further calls.
    Pump(400);
    EXPECT_EQ(calls, Calls("MRL_EnumRoomPlayers"));
}

// ---- The flat functions ----

// Set in the copy of this program that runs a case from a fresh folder: the
// file the copy writes to show that it ran the case.
constexpr char kInFreshFolder[] = "LOBBY_CORE_TEST_IN_FRESH_FOLDER";

// Runs in two processes. The first finds the variable unset, starts a copy of the program in an
// empty folder with this test selected, and judges it by exit code and mark file. The copy finds
// the variable set and runs the checks below.
TEST_F(CoreFixture, FlatFunctionsForwardToTheProcessSession)
{
    // The trace's defaults need a program folder without QZ_Trace.cfg: the
    // case runs again from a folder of its own, where no other test puts one.
    char ranMark[MAX_PATH] = {};
    if (GetEnvironmentVariableA(kInFreshFolder, ranMark, MAX_PATH) == 0) {
        char exe[MAX_PATH];
        GetModuleFileNameA(nullptr, exe, MAX_PATH);
        // Only the file name is passed on, since the copy is placed in the new folder.
        const std::string self = std::string(exe).substr(std::string(exe).find_last_of('\\') + 1);
        const std::string mark = testsupport::UniqueTempPath("lobby_core_ran", ".txt");
        // The child process inherits the environment, so this both tells it which role it has and
        // gives it the path of the mark.
        SetEnvironmentVariableA(kInFreshFolder, mark.c_str());
        const DWORD code =
            RunInFreshFolder(WithRuntime({self, "Mirelle.dll"}), {},
                             "--gtest_filter=CoreFixture.FlatFunctionsForwardToTheProcessSession");
        // Removed again, so that repeating the test in this process takes the outer role once
        // more.
        SetEnvironmentVariableA(kInFreshFolder, nullptr);
        EXPECT_EQ(0u, code) << "the case failed in its fresh folder";
        WIN32_FILE_ATTRIBUTE_DATA ran = {};
        // The exit code alone is not enough: a test program whose filter matches nothing also ends
        // with 0. The mark has to exist and hold something.
        EXPECT_TRUE(GetFileAttributesExA(mark.c_str(), GetFileExInfoStandard, &ran) &&
                    ran.nFileSizeLow > 0)
            << "the case did not run in its fresh folder";
        DeleteFileA(mark.c_str());
        // The checks below belong to the copy.
        return;
    }
    // Written before the checks, so the mark shows that the case ran even when one of them fails.
    // A mark that cannot be opened is reported by the outer process, which misses it.
    if (FILE* mark = fopen(ranMark, "wb")) {
        fputs("ran", mark);
        fclose(mark);
    }
    LoginSetup setup(window.Get(), "demo", "demo123");
    ASSERT_EQ(0u, LC_Login(&setup.request));
    // The flat functions work on the one g_core of the process, not on the fixture's core.
    EXPECT_TRUE(g_core.IsLoggedIn());
    EXPECT_EQ(LR_ALREADY_LOGGED_IN, LC_Login(&setup.request));
    // No QZ_Trace.cfg beside the program: level 1, the log named by process.
    EXPECT_EQ(1u, g_coreTrace.GetLevel());
    char path[MAX_PATH];
    g_coreTrace.GetPath(path, sizeof path);
    const std::string expected = "PID" + std::to_string(GetCurrentProcessId()) + "_QZ_Trace.txt";
    // Only the file name is compared, since the folder differs from run to run.
    EXPECT_EQ(expected, std::string(path).substr(std::string(path).rfind('\\') + 1));
    BANK_INFO bank;
    // The strongbox has to be opened first for its beans to be read.
    EXPECT_EQ(0u, LC_LoginBank(static_cast<uint32_t>(reinterpret_cast<uintptr_t>("demobank")),
                               window.Get()));
    EXPECT_EQ(0u, LC_GetBankInfo(&bank, window.Get()));
    EXPECT_EQ(200000, bank.beans);  // demo's strongbox
    LC_Logout(window.Get());
    EXPECT_FALSE(g_core.IsLoggedIn());

    // A name of its own keeps the guard from meeting one held by another run on the same machine.
    const std::string name = testsupport::UniqueName("LobbyCoreTest");
    EXPECT_EQ(0u, LC_CreateInstanceGuard(name.c_str()));
    EXPECT_EQ(0u, LC_StoreMainWindow(window.Get()));
    EXPECT_EQ(0u, LC_CloseInstanceGuard());
    // A name of 250 characters is refused with result 4. The earlier guard has been closed by
    // then, so the length is what decides.
    EXPECT_EQ(4u, LC_CreateInstanceGuard(std::string(250, 'n').c_str()));
}

}  // namespace
