// Waiting for what another thread or process does eventually: a deadline
// instead of a guessed moment, and on timeout the last value seen.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace testsupport {

// The one upper bound for a step that should be prompt. The suite runs many
// test processes at once under Wine on a machine shared with other builds;
// there a process start, a thread switch or a socket round trip has been seen
// to take several seconds. Fifteen seconds holds on such a machine and stays far
// below ctest's 120 s per test, so a hang still fails on its own.
constexpr DWORD kCeilingMs = 15000;

// Handles this thread's messages (leaving WM_QUIT in place) while it waits up
// to `timeoutMs` for any input or the next poll.
void PumpFor(DWORD timeoutMs);

// Polls `done` until it holds, handling this thread's messages between polls
// (the other side's notifications reach this thread sent or posted). Fails
// after `limitMs` and says how long it waited.
::testing::AssertionResult PumpUntil(const std::function<bool()>& done, DWORD limitMs = kCeilingMs);

// The same wait for a thread that must not handle its messages meanwhile
// (a test proving that something waits for this thread's answer).
::testing::AssertionResult WaitUntil(const std::function<bool()>& done, DWORD limitMs = kCeilingMs);

// Polls `probe` until `accept` takes its value, as above; on timeout the
// failure shows the last value observed.
template <typename Probe, typename Accept>
::testing::AssertionResult PumpUntilValue(Probe probe, Accept accept, DWORD limitMs = kCeilingMs)
{
    auto last = probe();
    const ::testing::AssertionResult waited = PumpUntil(
        [&] {
            last = probe();
            return accept(last);
        },
        limitMs);
    if (waited)
        return waited;
    return ::testing::AssertionFailure()
        << waited.message() << "; last value seen: " << ::testing::PrintToString(last);
}

// Waits until `probe` returns `expected`; on timeout the failure shows the
// last value observed.
template <typename Probe, typename T>
::testing::AssertionResult PumpUntilEq(Probe probe, const T& expected, DWORD limitMs = kCeilingMs)
{
    return PumpUntilValue(
               probe, [&](const auto& v) { return v == expected; }, limitMs)
        << " (expected " << ::testing::PrintToString(expected) << ")";
}

}  // namespace testsupport
