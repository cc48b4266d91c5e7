/*
 * Checks how processes sharing a guard name find each other, using guard_child.exe as the second
 * process. RunChild starts it and returns its exit code, which packs Create's result times 16 plus
 * the result of the second operation. StoredWindow and LockEventExists open the guard's named
 * mapping and event directly, so the shared state is checked without going through the guard
 * itself. The guard in the test must stay open while a child runs, because the child counts as a
 * latecomer only as long as the block exists.
 */
#include "core/base/instance_guard.h"

#include "core/base/worker.h"
#include "tests/support/test_window.h"
#include "tests/support/unique_name.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Stands for a child that could not be started or did not finish in time; it differs from every
// exit code the tests expect.
constexpr DWORD kChildRunning = 0x7FFFFFFF;

// A guard name of this test process, unique per use.
std::string GuardName(const char* tag)
{
    return testsupport::UniqueName(std::string("LobbyGuardTest_") + tag);
}

std::string ChildPath()
{
    // The child program must lie in the same folder as the test program.
    return testsupport::ProgramFolder() + "guard_child.exe";
}

// Starts guard_child with the arguments; the process handle, or null.
HANDLE StartChild(const std::string& args)
{
    // The path is quoted because it may contain spaces. The string is a local copy because
    // CreateProcessA takes a non-const command line.
    std::string command = "\"" + ChildPath() + "\" " + args;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
        return nullptr;
    // Only the process handle is handed on; FinishChild waits on it and closes it.
    CloseHandle(info.hThread);
    return info.hProcess;
}

// Waits for the child while this thread's windows keep answering (showing
// a window of another process waits for the thread that owns it).
DWORD FinishChild(HANDLE process, uint32_t limitMs = 15000)
{
    DWORD code = kChildRunning;
    // A result of 0 means the process handle, the only one waited on, was signalled. On a timeout
    // or failure the child is terminated and `code` keeps kChildRunning, so the caller's
    // comparison fails instead of the test hanging.
    if (WaitPumpingMessages(1, &process, FALSE, limitMs, QS_ALLINPUT, nullptr, 0) == 0)
        GetExitCodeProcess(process, &code);
    else
        TerminateProcess(process, 1);
    CloseHandle(process);
    return code;
}

DWORD RunChild(const std::string& args)
{
    HANDLE process = StartChild(args);
    if (!process)
        return kChildRunning;
    return FinishChild(process);
}

// The first four bytes of the named block, read through a mapping of our own.
uint32_t StoredWindow(const std::string& name)
{
    // 0xFFFFFFFF reports that the block could not be opened or mapped, which keeps it apart from
    // 0, a block with no window stored yet.
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, ("__SA_FM_" + name).c_str());
    if (!mapping)
        return 0xFFFFFFFF;
    uint32_t value = 0xFFFFFFFF;
    if (void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 256)) {
        std::memcpy(&value, view, sizeof value);
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
    return value;
}

bool LockEventExists(const std::string& name)
{
    // Opens without creating, so it succeeds only while some process still has a handle to the
    // event. The tests use it to see that an operation leaves no lock event behind.
    HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, ("__SA_OBJ_" + name).c_str());
    if (!event)
        return false;
    CloseHandle(event);
    return true;
}

std::string WindowArg(HWND window)
{
    // The child parses this argument as decimal. Window handles carry 32 significant bits, so the
    // narrowing loses nothing.
    return std::to_string(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)));
}

TEST(SingleInstanceGuard, FirstInstanceGetsZeroAndLaterOnesTwo)
{
    const std::string name = GuardName("first");
    // The child's handles close when it exits, so the name is free again for the guard below.
    EXPECT_EQ(0u, RunChild(name + " create"));  // alone: the first instance

    CSingleInstanceGuard guard;
    ASSERT_EQ(0u, guard.Create(name.c_str()));
    EXPECT_EQ(0u, StoredWindow(name));
    EXPECT_EQ(2u, RunChild(name + " create"));
    // A second guard counts as a latecomer even within the same process.
    CSingleInstanceGuard sameProcess;
    EXPECT_EQ(2u, sameProcess.Create(name.c_str()));
    EXPECT_EQ(0u, sameProcess.Close());

    EXPECT_EQ(0u, guard.Close());
    EXPECT_EQ(0u, RunChild(name + " create"));  // the block went with the last handle
}

TEST(SingleInstanceGuard, LatecomerBeforeTheWindowIsStoredShowsNothing)
{
    const std::string name = GuardName("early");
    CSingleInstanceGuard guard;
    ASSERT_EQ(0u, guard.Create(name.c_str()));
    CTestWindow window;
    ASSERT_NE(nullptr, window.Get());

    // Activation reports 0 although no window is stored yet, so the exit code is 2 * 16 + 0 = 32.
    EXPECT_EQ(2u * 16 + 0, RunChild(name + " activate"));
    EXPECT_FALSE(IsWindowVisible(window.Get()));
    EXPECT_EQ(0u, StoredWindow(name));
}

// The latecomer restores a minimised owner window and shows a hidden one.
// Whether it also became the foreground window is not checked: without a
// real display the driver gives no reliable answer.
TEST(SingleInstanceGuard, LatecomerBringsTheStoredWindowForward)
{
    const std::string name = GuardName("forward");
    CSingleInstanceGuard guard;
    ASSERT_EQ(0u, guard.Create(name.c_str()));

    CTestWindow minimised;
    ASSERT_NE(nullptr, minimised.Get());
    ShowWindow(minimised.Get(), SW_SHOWMINNOACTIVE);
    ASSERT_TRUE(IsIconic(minimised.Get()));
    ASSERT_EQ(0u, guard.StoreWindow(minimised.Get()));
    EXPECT_EQ(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(minimised.Get())),
              StoredWindow(name));
    // The lock event exists only during an access; once StoreWindow has returned, no handle to it
    // is left.
    EXPECT_FALSE(LockEventExists(name));
    EXPECT_EQ(2u * 16 + 0, RunChild(name + " activate"));
    EXPECT_FALSE(IsIconic(minimised.Get()));
    EXPECT_TRUE(IsWindowVisible(minimised.Get()));

    CTestWindow hidden;
    ASSERT_NE(nullptr, hidden.Get());
    // Storing again replaces the earlier window, so the next latecomer acts on this one.
    ASSERT_EQ(0u, guard.StoreWindow(hidden.Get()));
    EXPECT_EQ(2u * 16 + 0, RunChild(name + " activate"));
    EXPECT_TRUE(IsWindowVisible(hidden.Get()));
    EXPECT_FALSE(IsIconic(hidden.Get()));

    // A stored window that is gone is left alone and still counts as done.
    hidden.Destroy();
    EXPECT_EQ(2u * 16 + 0, RunChild(name + " activate"));
    EXPECT_FALSE(LockEventExists(name));
}

TEST(SingleInstanceGuard, WindowStoredByAnotherProcessIsReadHere)
{
    const std::string name = GuardName("store");
    CSingleInstanceGuard guard;
    ASSERT_EQ(0u, guard.Create(name.c_str()));
    CTestWindow window;
    ASSERT_NE(nullptr, window.Get());

    EXPECT_EQ(2u * 16 + 0, RunChild(name + " store " + WindowArg(window.Get())));
    EXPECT_EQ(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window.Get())), StoredWindow(name));
    // The first instance can activate too: it reads the handle the child wrote and shows this
    // process's own window.
    EXPECT_EQ(0u, guard.ActivateOther());
    EXPECT_TRUE(IsWindowVisible(window.Get()));
}

// While one process holds the lock event, another one's access waits for it.
TEST(SingleInstanceGuard, AccessWaitsForTheLockHolder)
{
    const std::string name = GuardName("lock");
    CSingleInstanceGuard guard;
    ASSERT_EQ(0u, guard.Create(name.c_str()));
    // Auto-reset and initially signalled, so the successful wait below takes the lock by resetting
    // the event.
    HANDLE lock = CreateEventA(nullptr, FALSE, TRUE, ("__SA_OBJ_" + name).c_str());
    ASSERT_NE(nullptr, lock);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(lock, 0));  // taken

    // 4660 is 0x1234, only a recognisable number here; storing it does not need a real window.
    HANDLE child = StartChild(name + " store 4660");
    ASSERT_NE(nullptr, child);
    // The child must still be running after half a second, and the block must still hold 0, so it
    // is waiting before it writes.
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(child, 500));
    EXPECT_EQ(0u, StoredWindow(name));
    SetEvent(lock);  // released
    EXPECT_EQ(2u * 16 + 0, FinishChild(child));
    EXPECT_EQ(4660u, StoredWindow(name));
    CloseHandle(lock);
    EXPECT_FALSE(LockEventExists(name));
}

TEST(SingleInstanceGuard, OperationsWithoutABlockGiveFour)
{
    const std::string name = GuardName("closed");
    CSingleInstanceGuard guard;
    // Without a block, before Create or after Close, each operation returns 4; closing twice is
    // therefore harmless but reported.
    EXPECT_EQ(4u, guard.StoreWindow(nullptr));
    EXPECT_EQ(4u, guard.ActivateOther());
    EXPECT_EQ(4u, guard.Close());
    ASSERT_EQ(0u, guard.Create(name.c_str()));
    EXPECT_EQ(0u, guard.Close());
    EXPECT_EQ(4u, guard.StoreWindow(reinterpret_cast<HWND>(0x1234)));
    EXPECT_EQ(4u, guard.ActivateOther());
    EXPECT_EQ(4u, guard.Close());
    EXPECT_EQ(4u, guard.Create(nullptr));
}

TEST(SingleInstanceGuard, NamesOf246CharactersOrMoreAreRefused)
{
    struct Case {
        size_t length;
        uint32_t result;
    };
    const Case cases[] = {{245, 0}, {246, 4}, {300, 4}};
    for (const Case& c : cases) {
        std::string name = GuardName("len");
        // Pads the unique name with 'x' up to the exact length under test.
        name.resize(c.length, 'x');
        CSingleInstanceGuard guard;
        EXPECT_EQ(c.result, guard.Create(name.c_str())) << c.length;
        if (c.result == 0) {
            // The longest accepted name must also work once the mapping and event prefixes are
            // added, so storing, reading back and activating are all tried with it.
            EXPECT_EQ(0u, guard.StoreWindow(reinterpret_cast<HWND>(0x5678)));
            EXPECT_EQ(0x5678u, StoredWindow(name));
            EXPECT_EQ(2u * 16 + 0, RunChild(name + " activate"));
        } else {
            EXPECT_EQ(4u, guard.StoreWindow(nullptr));
        }
    }
}

}  // namespace
