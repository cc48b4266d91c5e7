/*
 * Runs tasks on worker threads and waits on kernel handles while window messages keep flowing,
 * then checks results, timing and what is left in the message queue. Task bodies are lambdas that
 * run on the worker, while window handlers run on the test thread as it pumps, so the two sides
 * meet through sent or posted messages, events and captured locals. RunOnWorkerThread is tried
 * waiting, detached, nested and interrupted by WM_QUIT; WaitPumpingMessages is tried against its
 * hook, time limit, signals and quit. The tests share one thread's queue, so a message left behind
 * by one could disturb the next.
 */
#include "core/base/worker.h"

#include "core/base/result_codes.h"
#include "tests/support/test_window.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>

namespace {

// Adapts a callable to the task interface, so what the lambda returns becomes the result of Run.
// The lambdas capture test locals by reference, so a run has to end before the test function
// returns.
class CFnTask : public CWorkerTask {
public:
    explicit CFnTask(std::function<uint32_t(void*)> fn) : m_fn(std::move(fn)) { }
    uint32_t Run(void* request) override { return m_fn(request); }

private:
    std::function<uint32_t(void*)> m_fn;
};

constexpr UINT kAskMessage = WM_APP + 1;
constexpr UINT kStartNested = WM_APP + 2;
constexpr UINT kPostedNote = WM_APP + 3;
constexpr UINT kAnyPosted = WM_APP + 4;  // answers whether posted messages wait

// Takes WM_QUIT out of the queue, if there is one; its exit code in *code.
bool TakeQuit(WPARAM* code)
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // PeekMessageA reports WM_QUIT like any other message, without the special return value of
        // GetMessage, so it has to be recognised here.
        if (msg.message == WM_QUIT) {
            *code = msg.wParam;
            return true;
        }
        // Messages queued ahead of the quit are dispatched rather than dropped, so window handlers
        // still get them and can count them.
        DispatchMessageA(&msg);
    }
    // The queue ran empty without a quit; *code keeps the value the caller gave it.
    return false;
}

TEST(RunOnWorkerThread, SynchronousRunReturnsRunsResultFromAnotherThread)
{
    int request = 0;
    DWORD workerThread = 0;
    void* seen = nullptr;
    CFnTask task([&](void* r) {
        workerThread = GetCurrentThreadId();
        seen = r;
        // Keeps the worker busy past the start of the caller's wait, so a call that returned too
        // early would miss the result.
        Sleep(50);
        return uint32_t{LR_CANCELLED};
    });
    // With 0 as the second argument the call returns after Run has ended, which is why the plain
    // locals written on the worker can be read below without a lock.
    EXPECT_EQ(uint32_t{LR_CANCELLED}, task.RunOnWorkerThread(&request, 0, nullptr));
    EXPECT_EQ(&request, seen);
    EXPECT_NE(0u, workerThread);
    EXPECT_NE(GetCurrentThreadId(), workerThread);
}

TEST(RunOnWorkerThread, DetachedRunReturnsAtOnceWithALiveThread)
{
    // Manual-reset and unsignalled: it holds the worker inside Run until the checks on the live
    // thread are done.
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> ran{false};
    CFnTask task([&](void*) {
        WaitForSingleObject(go, 5000);
        ran = true;
        return uint32_t{LR_NETWORK_ERROR};  // a failing Run changes nothing for the caller
    });
    HANDLE thread = nullptr;
    // A nonzero second argument detaches the run: the call gives 0 at once, not the result of Run,
    // and hands out the thread handle.
    EXPECT_EQ(0u, task.RunOnWorkerThread(nullptr, 1, &thread));
    ASSERT_NE(nullptr, thread);
    // A zero timeout only asks whether the thread has ended; with the event still unset it cannot
    // have.
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(thread, 0));
    EXPECT_FALSE(ran);

    SetEvent(go);
    // Joining here also keeps the captured locals and the task alive for as long as the worker
    // uses them.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 5000));
    EXPECT_TRUE(ran);
    // Starts at 1 so that the 0 expected below must have been written by GetExitCodeThread.
    DWORD exitCode = 1;
    EXPECT_TRUE(GetExitCodeThread(thread, &exitCode));
    EXPECT_EQ(0u, exitCode);
    CloseHandle(thread);
    CloseHandle(go);
}

TEST(RunOnWorkerThread, MessagesSentByTheWorkerAreHandledWhileTheCallerWaits)
{
    CTestWindow window;
    ASSERT_NE(nullptr, window.Get());
    DWORD handledOn = 0;
    window.OnMessage([&](UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
        if (message != kAskMessage)
            return false;
        handledOn = GetCurrentThreadId();
        *result = static_cast<LRESULT>(wParam) + 1;
        return true;
    });
    // SendMessageA to another thread's window blocks until that thread handles the message. A
    // caller that waited without pumping would leave both threads stuck; here 41 goes out, the
    // handler answers 42, and 42 becomes the run's result.
    CFnTask task([&](void*) {
        return static_cast<uint32_t>(SendMessageA(window.Get(), kAskMessage, 41, 0));
    });
    EXPECT_EQ(42u, task.RunOnWorkerThread(nullptr, 0, nullptr));
    EXPECT_EQ(GetCurrentThreadId(), handledOn);
}

// A handler that starts a second run while the first waits: the first
// worker finishes while the second one still runs, and each run still ends
// only with its own worker and returns its own result.
TEST(RunOnWorkerThread, NestedRunsEachReturnTheirOwnResult)
{
    CTestWindow window;
    ASSERT_NE(nullptr, window.Get());
    std::atomic<bool> outerDone{false};
    std::atomic<bool> innerDone{false};
    uint32_t innerResult = 0;
    bool outerDoneBeforeInnerEnded = false;

    CFnTask inner([&](void*) {
        // Ends only after the first worker has finished.
        testsupport::WaitUntil([&] { return outerDone.load(); });
        innerDone = true;
        return uint32_t{222};
    });
    window.OnMessage([&](UINT message, WPARAM, LPARAM, LRESULT*) {
        if (message != kStartNested)
            return false;
        // This runs on the test thread, inside the wait of the outer run, so two waits are stacked
        // on one stack.
        innerResult = inner.RunOnWorkerThread(nullptr, 0, nullptr);
        outerDoneBeforeInnerEnded = outerDone && innerDone;
        return true;
    });
    CFnTask outer([&](void*) {
        // Posted, not sent: a sent message would hold the outer worker until the handler returned,
        // while the handler waits for a worker that needs outerDone, and neither could finish.
        PostMessageA(window.Get(), kStartNested, 0, 0);
        // Gives the test thread time to dispatch the message and start the nested run before this
        // worker ends and completes the outer wait.
        Sleep(50);
        outerDone = true;
        return uint32_t{111};
    });
    EXPECT_EQ(111u, outer.RunOnWorkerThread(nullptr, 0, nullptr));
    EXPECT_EQ(222u, innerResult);
    EXPECT_TRUE(outerDoneBeforeInnerEnded);
}

// A WM_QUIT ends the pumping wait before the worker is done. The runner
// stays until the worker has written its result (still answering messages
// the worker sends), returns that result, leaves posted messages queued and
// posts the WM_QUIT again for the loops outside.
TEST(RunOnWorkerThread, QuitDuringASynchronousRunWaitsForTheWorkerAndIsPostedAgain)
{
    CTestWindow window;
    ASSERT_NE(nullptr, window.Get());
    const DWORD uiThread = GetCurrentThreadId();
    int sentHandled = 0;
    int postedHandled = 0;
    // -1 cannot be a count, so a missed assignment would show in the check.
    int postedHandledDuringRun = -1;
    window.OnMessage([&](UINT message, WPARAM, LPARAM, LRESULT* result) {
        if (message == kAskMessage) {
            ++sentHandled;
            *result = 7;
            return true;
        }
        if (message == kPostedNote) {
            ++postedHandled;
            return true;
        }
        // The high word of GetQueueStatus tells what is in the queue now; the low word would tell
        // what was added since the last look.
        if (message == kAnyPosted) {
            *result = (HIWORD(GetQueueStatus(QS_POSTMESSAGE)) & QS_POSTMESSAGE) != 0;
            return true;
        }
        return false;
    });

    std::atomic<bool> workerFinished{false};
    CFnTask task([&](void*) {
        // PostQuitMessage would put the quit in the worker's own queue, so the message is posted
        // to the caller's thread by its id.
        PostThreadMessageA(uiThread, WM_QUIT, 77, 0);
        // The caller takes WM_QUIT and stops pumping: nothing posted waits.
        testsupport::WaitUntil([&] { return SendMessageA(window.Get(), kAnyPosted, 0, 0) == 0; });
        PostMessageA(window.Get(), kPostedNote, 0, 0);
        // The posted note must stay queued, yet this sent message must still be answered, or the
        // worker would block forever. The answer 7 makes the result 1007.
        const LRESULT answer = SendMessageA(window.Get(), kAskMessage, 0, 0);
        // The flag is set only after this delay, so a runner that left when the quit arrived would
        // be caught with the flag still false.
        Sleep(100);
        workerFinished = true;
        return static_cast<uint32_t>(1000 + answer);
    });
    const uint32_t result = task.RunOnWorkerThread(nullptr, 0, nullptr);
    // Taken before TakeQuit, which dispatches the waiting note and raises the count to 1.
    postedHandledDuringRun = postedHandled;

    EXPECT_TRUE(workerFinished);
    EXPECT_EQ(1007u, result);
    EXPECT_EQ(1, sentHandled);
    EXPECT_EQ(0, postedHandledDuringRun);
    WPARAM quitCode = 0;
    EXPECT_TRUE(TakeQuit(&quitCode));
    EXPECT_EQ(77u, quitCode);
    EXPECT_EQ(1, postedHandled);  // dispatched ahead of the re-posted quit
}

// WM_QUIT seen by the inner of two nested runs reaches the outer wait too,
// and from there the test's own queue.
TEST(RunOnWorkerThread, QuitTakenByANestedRunReachesTheOuterRun)
{
    CTestWindow window;
    ASSERT_NE(nullptr, window.Get());
    const DWORD uiThread = GetCurrentThreadId();
    uint32_t innerResult = 0;
    CFnTask inner([&](void*) {
        PostThreadMessageA(uiThread, WM_QUIT, 9, 0);
        // Keeps the inner worker running after the quit is posted, so the quit arrives while the
        // nested wait is still on.
        Sleep(100);
        return uint32_t{5};
    });
    window.OnMessage([&](UINT message, WPARAM, LPARAM, LRESULT*) {
        if (message != kStartNested)
            return false;
        innerResult = inner.RunOnWorkerThread(nullptr, 0, nullptr);
        return true;
    });
    CFnTask outer([&](void*) {
        // Sent rather than posted: the outer worker stays blocked until the nested run has
        // returned, so the outer wait is still running when the quit with code 9 is posted again.
        SendMessageA(window.Get(), kStartNested, 0, 0);
        return uint32_t{6};
    });
    EXPECT_EQ(6u, outer.RunOnWorkerThread(nullptr, 0, nullptr));
    EXPECT_EQ(5u, innerResult);
    WPARAM quitCode = 0;
    EXPECT_TRUE(TakeQuit(&quitCode));
    EXPECT_EQ(9u, quitCode);
}

// Waits without limit on whatever handle it gets. Given a mutex, the wait takes ownership and the
// thread ends still holding it, which is how the abandoned case is made.
DWORD WINAPI WaitForEventThread(void* handle)
{
    WaitForSingleObject(static_cast<HANDLE>(handle), INFINITE);
    return 0;
}

DWORD WINAPI SignalLaterThread(void* event)
{
    Sleep(100);
    SetEvent(static_cast<HANDLE>(event));
    return 0;
}

// Starts counting when constructed, so it belongs right before the measured call. The unsigned
// subtraction stays right when the tick count wraps.
struct WaitClock {
    DWORD start = GetTickCount();
    DWORD Elapsed() const { return GetTickCount() - start; }
};

// Counts its questions and answers 0 at the `stopAt`-th one.
struct HookScript {
    int stopAt;
    int asked = 0;
};

// The context is 32 bits wide, so the script's address passes through it whole only in a 32-bit
// process. With stopAt 3 the answers are 1, 1 and 0.
int ScriptedHook(uint32_t zero, uint32_t context)
{
    auto* script = reinterpret_cast<HookScript*>(static_cast<uintptr_t>(context));
    EXPECT_EQ(0u, zero);
    return ++script->asked < script->stopAt;
}

DWORD WINAPI PostLaterThread(void* window)
{
    Sleep(50);
    PostMessageA(static_cast<HWND>(window), WM_APP + 3, 0, 0);
    return 0;
}

// Supplies an event that stays unsignalled unless a test sets it, so a wait on it must end for
// some other reason, and empties the queue after the test.
class WaitPumpingMessagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        ASSERT_NE(nullptr, never);
    }
    void TearDown() override
    {
        CloseHandle(never);
        DrainMessages();
    }
    HANDLE never = nullptr;
};

// The hook is asked after every 200 ms slice and whenever input arrives.
TEST_F(WaitPumpingMessagesTest, HookAnsweringZeroEndsTheWait)
{
    struct Case {
        int stopAt;
        bool messageAt50Ms;
        // Bounds in milliseconds. The lower ones lie 10 to 20 ms under the nominal time because
        // GetTickCount moves in coarse steps.
        DWORD atLeast, below;
    };
    const Case cases[] = {
        {1, false, 180, 200 + testsupport::kCeilingMs},  // the first slice
        {3, false, 580, 600 + testsupport::kCeilingMs},  // three slices
        {1, true, 40, 50 + testsupport::kCeilingMs},     // the message's arrival
    };
    for (const Case& c : cases) {
        CTestWindow window;
        ASSERT_NE(nullptr, window.Get());
        HANDLE poster = c.messageAt50Ms
            ? CreateThread(nullptr, 0, PostLaterThread, window.Get(), 0, nullptr)
            : nullptr;
        HookScript script{c.stopAt};
        WaitClock clock;
        EXPECT_EQ(WAIT_PUMP_HOOK_ENDED,
                  WaitPumpingMessages(1, &never, FALSE, INFINITE, QS_ALLINPUT, ScriptedHook,
                                      static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&script))));
        const DWORD elapsed = clock.Elapsed();
        EXPECT_EQ(c.stopAt, script.asked);
        EXPECT_GE(elapsed, c.atLeast) << c.stopAt << " " << c.messageAt50Ms;
        EXPECT_LT(elapsed, c.below) << c.stopAt << " " << c.messageAt50Ms;
        if (poster) {
            // The poster uses the window handle, so it has to finish before the window goes out of
            // scope at the end of this round.
            WaitForSingleObject(poster, 5000);
            CloseHandle(poster);
        }
        // A message left over from this round would wake the next round's wait early and spoil its
        // timing.
        DrainMessages();
    }
}

TEST_F(WaitPumpingMessagesTest, SignalledHandleWinsBeforeQueuedMessagesAreDispatched)
{
    CTestWindow window;
    ASSERT_NE(nullptr, window.Get());
    int dispatched = 0;
    window.OnMessage([&](UINT message, WPARAM, LPARAM, LRESULT*) {
        if (message != kPostedNote)
            return false;
        ++dispatched;
        return true;
    });
    HANDLE handles[2] = {never, CreateEventA(nullptr, TRUE, TRUE, nullptr)};
    PostMessageA(window.Get(), kPostedNote, 0, 0);
    // The return value is the index of the signalled handle: 1 here, as handle 0 is still unset.
    // The note stays queued because the handles are looked at first.
    EXPECT_EQ(1, WaitPumpingMessages(2, handles, FALSE, INFINITE, QS_ALLINPUT, nullptr, 0));
    EXPECT_EQ(0, dispatched);
    SetEvent(never);
    EXPECT_EQ(0, WaitPumpingMessages(1, handles, FALSE, INFINITE, QS_ALLINPUT, nullptr, 0));
    EXPECT_EQ(0, dispatched);
    DrainMessages();
    EXPECT_EQ(1, dispatched);
    CloseHandle(handles[1]);
}

TEST_F(WaitPumpingMessagesTest, TimeLimitOnAThreadThatDoesNotEnd)
{
    CTestWindow window;
    ASSERT_NE(nullptr, window.Get());
    int dispatched = 0;
    HANDLE thread = CreateThread(nullptr, 0, WaitForEventThread, never, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    // A message arriving late in the wait is dispatched and does not start
    // the limit again (that would end the wait at about 900 ms).
    SetTimer(window.Get(), 1, 400, nullptr);
    window.OnMessage([&](UINT message, WPARAM, LPARAM, LRESULT*) {
        if (message != WM_TIMER)
            return false;
        // A window timer repeats until killed; stopping it keeps the count at 1 even if the wait
        // overran to a second tick at 800 ms.
        KillTimer(window.Get(), 1);
        ++dispatched;
        return true;
    });
    WaitClock clock;
    EXPECT_EQ(int32_t{WAIT_TIMEOUT},
              WaitPumpingMessages(1, &thread, FALSE, 500, QS_ALLINPUT, nullptr, 0));
    const DWORD elapsed = clock.Elapsed();
    EXPECT_GE(elapsed, 480u);
    EXPECT_LT(elapsed, 500 + testsupport::kCeilingMs);
    EXPECT_EQ(1, dispatched);
    // Lets the thread finish, so it is no longer waiting on the event when TearDown closes it.
    SetEvent(never);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 5000));
    CloseHandle(thread);
}

TEST_F(WaitPumpingMessagesTest, QuitEndsTheWaitAndStaysTaken)
{
    PostQuitMessage(3);
    EXPECT_EQ(WAIT_PUMP_QUIT,
              WaitPumpingMessages(1, &never, FALSE, INFINITE, QS_ALLINPUT, nullptr, 0));
    WPARAM code = 0;
    // WaitPumpingMessages consumes the quit and does not post it again, so a caller has to pass it
    // on itself if outer loops need it.
    EXPECT_FALSE(TakeQuit(&code));
}

TEST_F(WaitPumpingMessagesTest, SignalFromAnotherThreadWhileWaiting)
{
    // The second event is auto-reset: the wait that sees the signal also clears it, so the index
    // must come from that same wait.
    HANDLE handles[2] = {never, CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    HANDLE thread = CreateThread(nullptr, 0, SignalLaterThread, handles[1], 0, nullptr);
    ASSERT_NE(nullptr, thread);
    EXPECT_EQ(1, WaitPumpingMessages(2, handles, FALSE, 5000, QS_ALLINPUT, nullptr, 0));
    WaitForSingleObject(thread, 5000);
    CloseHandle(thread);
    CloseHandle(handles[1]);
}

// A mutex whose owner ended reports "abandoned", whether it is found so at
// the first look or during the wait.
TEST_F(WaitPumpingMessagesTest, AbandonedMutexIsReportedAsItCame)
{
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    ASSERT_NE(nullptr, mutex);
    // The thread ends holding the mutex.
    HANDLE thread = CreateThread(nullptr, 0, WaitForEventThread, mutex, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    // The mutex counts as abandoned only once its owner has ended, so the thread is joined first.
    WaitForSingleObject(thread, 5000);
    CloseHandle(thread);
    EXPECT_EQ(int32_t{WAIT_ABANDONED_0},
              WaitPumpingMessages(1, &mutex, FALSE, 1000, QS_ALLINPUT, nullptr, 0));
    // A wait that reports abandonment still takes ownership, so this thread has to release the
    // mutex.
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

TEST(TickDifference, CountsAcrossTheWrap)
{
    // 4294967040 is 256 ticks before the 32-bit wrap and 256 is that far after it, which makes
    // 512.
    EXPECT_EQ(512u, TickSpan(4294967040u, 256u));
    EXPECT_EQ(0u, TickSpan(1000u, 1000u));
    EXPECT_EQ(250u, TickSpan(1000u, 1250u));
    const uint32_t start = GetTickCount() - 1000;
    const uint32_t elapsed = TickDifference(start);
    EXPECT_GE(elapsed, 1000u);
    EXPECT_LT(elapsed, 1000 + testsupport::kCeilingMs);
}

}  // namespace
