// The owning handle closes what it holds exactly once and only while it owns
// it; the in-process lock keeps a second thread out while it is held.
#include "compat/handles.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// Whether `handle` is still an open handle of this process.
bool IsOpen(HANDLE handle)
{
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != 0;
}

HANDLE NewEvent()
{
    return CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

TEST(OwnedHandle, ClosesOnResetAndOnDestruction)
{
    const HANDLE first = NewEvent();
    const HANDLE second = NewEvent();
    ASSERT_TRUE(first && second);
    {
        COwnedHandle owned(first);
        EXPECT_TRUE(owned.Valid());
        EXPECT_EQ(first, owned.Get());

        owned.Reset(second);
        EXPECT_FALSE(IsOpen(first));
        EXPECT_TRUE(IsOpen(second));
        EXPECT_EQ(second, owned.Get());
    }
    EXPECT_FALSE(IsOpen(second));

    COwnedHandle emptied(NewEvent());
    const HANDLE held = emptied.Get();
    ASSERT_TRUE(IsOpen(held));
    emptied.Reset();
    EXPECT_FALSE(IsOpen(held));
    EXPECT_FALSE(emptied.Valid());
    EXPECT_EQ(nullptr, emptied.Get());
}

TEST(OwnedHandle, ReleaseGivesTheHandleUpWithoutClosingIt)
{
    HANDLE raw = nullptr;
    {
        COwnedHandle owned(NewEvent());
        ASSERT_TRUE(owned.Valid());
        raw = owned.Release();
        EXPECT_FALSE(owned.Valid());
        EXPECT_EQ(nullptr, owned.Get());
    }
    EXPECT_TRUE(IsOpen(raw));
    EXPECT_TRUE(CloseHandle(raw));
}

TEST(OwnedHandle, MoveTransfersOwnership)
{
    const HANDLE event = NewEvent();
    ASSERT_TRUE(event);
    COwnedHandle source(event);
    COwnedHandle built(std::move(source));
    EXPECT_EQ(nullptr, source.Get());
    EXPECT_EQ(event, built.Get());

    // Assigning over an owner closes what it held and takes the other's.
    const HANDLE replaced = NewEvent();
    ASSERT_TRUE(replaced);
    COwnedHandle assigned(replaced);
    assigned = std::move(built);
    EXPECT_FALSE(IsOpen(replaced));
    EXPECT_EQ(nullptr, built.Get());
    EXPECT_EQ(event, assigned.Get());
    EXPECT_TRUE(IsOpen(event));

    source.Reset();  // the moved-from owner holds nothing to close
    EXPECT_TRUE(IsOpen(event));
}

TEST(OwnedHandle, InvalidHandleValueCountsAsNone)
{
    COwnedHandle invalid(INVALID_HANDLE_VALUE);
    EXPECT_FALSE(invalid.Valid());
    EXPECT_FALSE(static_cast<bool>(invalid));
    COwnedHandle none;
    EXPECT_FALSE(none.Valid());

    // Taking INVALID_HANDLE_VALUE in place of an event still closes the event.
    const HANDLE event = NewEvent();
    ASSERT_TRUE(event);
    COwnedHandle owned(event);
    owned.Reset(INVALID_HANDLE_VALUE);
    EXPECT_FALSE(IsOpen(event));
    EXPECT_FALSE(owned.Valid());
}

// A second thread that announces its attempt, then takes the lock.
struct Contender {
    CLock* lock;
    HANDLE trying;
    HANDLE entered;
};

DWORD WINAPI Contend(LPVOID param)
{
    auto* contender = static_cast<Contender*>(param);
    SetEvent(contender->trying);
    CLockHold hold(*contender->lock);
    SetEvent(contender->entered);
    return 0;
}

TEST(LockHold, KeepsAnotherThreadOutUntilItEnds)
{
    CLock lock;
    COwnedHandle trying(NewEvent());
    COwnedHandle entered(NewEvent());
    ASSERT_TRUE(trying.Valid() && entered.Valid());
    Contender contender = {&lock, trying.Get(), entered.Get()};
    COwnedHandle thread;
    {
        CLockHold hold(lock);
        thread.Reset(CreateThread(nullptr, 0, Contend, &contender, 0, nullptr));
        ASSERT_TRUE(thread.Valid());
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(trying.Get(), 10000));
        // The contender is at the lock now and cannot pass it while it is held.
        EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(entered.Get(), 300));
    }
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(entered.Get(), 10000));
    const DWORD joined = WaitForSingleObject(thread.Get(), 10000);
    if (joined != WAIT_OBJECT_0)
        TerminateThread(thread.Get(), 1);  // it must not outlive what it points to
    EXPECT_EQ(WAIT_OBJECT_0, joined);
}

}  // namespace
