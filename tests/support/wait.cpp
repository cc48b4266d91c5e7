/*
 * Polls a condition against a deadline, either dispatching this thread's messages between polls or
 * only sleeping, which leaves messages sent from other threads unanswered.
 */
#include "tests/support/wait.h"

#include "tests/support/test_window.h"

namespace testsupport {

void PumpFor(DWORD timeoutMs)
{
    // With no handles given, this returns early only for new input, sent messages included.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, timeoutMs, QS_ALLINPUT);
    DrainMessages();
}

namespace {

::testing::AssertionResult Poll(const std::function<bool()>& done, DWORD limitMs, bool pump)
{
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // limit of 0.
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > limitMs)
            return ::testing::AssertionFailure() << "not reached within " << limitMs << " ms";
        if (pump)
            PumpFor(10);
        else
            Sleep(5);
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult PumpUntil(const std::function<bool()>& done, DWORD limitMs)
{
    return Poll(done, limitMs, true);
}

::testing::AssertionResult WaitUntil(const std::function<bool()>& done, DWORD limitMs)
{
    return Poll(done, limitMs, false);
}

}  // namespace testsupport
