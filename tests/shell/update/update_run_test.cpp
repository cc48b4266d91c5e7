// The update runner on scripted sessions: the work runs on a worker thread
// with COM initialised, the updater's messages are answered on the UI
// thread inside the runner's loop, results come back unchanged, and the
// run window is hidden or a shown dialog that Enter and Escape cannot end.
#include "shell/update/update_run_dlg.h"

#include "shell/window_messages.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>

#include <atomic>
#include <cstring>

namespace {

const UINT kShownTemplate = 9301;

// What the scripted session saw; one session at a time.
struct SCRIPT {
    // Set by the test before a run. Most other fields are written by the worker and read after the
    // run has returned, so they need no lock.
    int32_t result = 0;
    UPGRADE_ARGS seen = {};
    DWORD workerThread = 0;
    bool comReady = false;
    // -1 stands for no answer, since 0 and 1 are both real answers.
    int cancelAnswer = -1;
    HWND runWindow = nullptr;
    // Starts as true so that a run window that was never found cannot pass for a hidden one.
    bool runWindowVisible = true;
    RECT runWindowRect = {};
    HWND runWindowOwner = nullptr;
    DWORD runWindowStyle = 0;
    bool parentEnabled = false;
    HWND parent = nullptr;
};
SCRIPT g_script;

// Returns FALSE to stop the enumeration at the first match, and leaves runWindow null when nothing
// matches.
BOOL CALLBACK FindRunWindow(HWND window, LPARAM)
{
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // EnumWindows covers the whole desktop, so the process and owner are compared too: another
    // running copy of the tests may have a window of the same class.
    if (process == GetCurrentProcessId() && std::strcmp(name, "LobbyThreadedModal") == 0 &&
        GetWindow(window, GW_OWNER) == g_script.parent) {
        g_script.runWindow = window;
        return FALSE;
    }
    return TRUE;
}

int32_t WINAPI ScriptedUpgrade(char** listUrls, int32_t urlCount, int32_t* urlIndex,
                               UPD_PROXY_INFO* proxy, int32_t timeLimitMs, char* programFolder,
                               char* tempFolder, char* helperProgram, UPD_OPTIONS* options,
                               HWND callerWindow)
{
    // The list is positional and must follow the member order of UPGRADE_ARGS.
    g_script.seen = {listUrls,      urlCount,   urlIndex,      proxy,   timeLimitMs,
                     programFolder, tempFolder, helperProgram, options, callerWindow};
    g_script.workerThread = GetCurrentThreadId();
    // S_FALSE: COM was initialised on this thread already.
    HRESULT again = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // S_OK would mean the worker had no COM yet. A different apartment model gives a failure code,
    // which also leaves comReady false.
    g_script.comReady = again == S_FALSE;
    // S_FALSE counts as a success and must be balanced too; the worker's own initialisation stays
    // in place.
    if (SUCCEEDED(again))
        CoUninitialize();
    // The search has to happen here, while the session is running, because the run window is
    // destroyed by the end of the run.
    EnumWindows(&FindRunWindow, 0);
    if (g_script.runWindow) {
        g_script.runWindowVisible = IsWindowVisible(g_script.runWindow) != FALSE;
        GetWindowRect(g_script.runWindow, &g_script.runWindowRect);
        g_script.runWindowOwner = GetWindow(g_script.runWindow, GW_OWNER);
        g_script.runWindowStyle = static_cast<DWORD>(GetWindowLongA(g_script.runWindow, GWL_STYLE));
    }
    g_script.parentEnabled = IsWindowEnabled(g_script.parent) != FALSE;
    int cancel = -1;
    // Sending to a window of another thread blocks until that thread handles the message. The UI
    // thread must therefore keep pumping during the run, or the worker would hang here; the wait
    // also keeps the address of the local valid.
    SendMessageA(callerWindow, WM_UPD_CHECK_CANCEL, 0, reinterpret_cast<LPARAM>(&cancel));
    g_script.cancelAnswer = cancel;
    return g_script.result;
}

int32_t WINAPI NoDownloadDialog(UPD_DOWNLOAD_INFO*, UPD_DIALOG_REQUEST*, HWND)
{
    return 0;
}
int32_t WINAPI NoSelectDialog(uint32_t, uint32_t, HWND)
{
    return 0;
}
// Entries are positional. The table is handed over by address, so it has static lifetime.
const UPDATER_EXPORTS kScripted = {&ScriptedUpgrade, &NoDownloadDialog, &NoSelectDialog};

// The requesting window: answers the cancel question from its flag and
// records the thread it ran on.
struct CALLER {
    HWND window = nullptr;
    int flag = 0;
    DWORD answeredOn = 0;
};
CALLER g_caller;

// Runs on the thread that created the window, which is the test's own thread, even when the worker
// sends the message.
LRESULT CALLBACK CallerProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_UPD_CHECK_CANCEL) {
        g_caller.answeredOn = GetCurrentThreadId();
        *reinterpret_cast<int*>(lParam) = g_caller.flag;
        return 0;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

class UpdateRunner : public ::testing::Test {
protected:
    // Both globals are reset first, so nothing seen by one test reaches the next. The parent is
    // stored last, once its window exists, because FindRunWindow compares owners with it.
    void SetUp() override
    {
        g_script = SCRIPT();
        g_caller = CALLER();
        SetUpdaterExports(&kScripted);
        WNDCLASSA wc = {};
        wc.lpfnWndProc = &CallerProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "UpdateRunnerCaller";
        // The class stays registered after the first test, so later calls fail harmlessly and the
        // window is created from the existing class.
        RegisterClassA(&wc);
        g_caller.window = CreateWindowExA(0, "UpdateRunnerCaller", "caller", WS_OVERLAPPEDWINDOW, 0,
                                          0, 200, 100, nullptr, nullptr, wc.hInstance, nullptr);
        g_script.parent = g_caller.window;
    }
    void TearDown() override
    {
        SetUpdaterExports(nullptr);
        DestroyWindow(g_caller.window);
    }

    // The checks compare addresses, not contents, and must stay inside this method: the arguments
    // are its locals, and the pointers kept in g_script.seen dangle once it returns.
    int RunOnce(CUpdateRunDlg& runner)
    {
        char url[] = "http://127.0.0.1:1/update/lobby.xml";
        char* urls[] = {url};
        int32_t index = 0;
        UPD_PROXY_INFO proxy = {};
        char folder[] = "C:\\game\\";
        char temp[] = "C:\\game\\TempDir\\";
        char helper[] = "C:\\game\\Swapwick.exe";
        UPD_OPTIONS options = {};
        options.cbSize = UPD_OPTIONS_SIZE;
        int result = runner.RunSmartUpgrade(urls, 1, &index, &proxy, 15000, folder, temp, helper,
                                            &options, g_caller.window);
        EXPECT_EQ(urls, g_script.seen.listUrls);
        EXPECT_EQ(1, g_script.seen.urlCount);
        EXPECT_EQ(&index, g_script.seen.urlIndex);
        EXPECT_EQ(&proxy, g_script.seen.proxy);
        EXPECT_EQ(15000, g_script.seen.timeLimitMs);
        EXPECT_EQ(folder, g_script.seen.programFolder);
        EXPECT_EQ(temp, g_script.seen.tempFolder);
        EXPECT_EQ(helper, g_script.seen.helperProgram);
        EXPECT_EQ(&options, g_script.seen.options);
        EXPECT_EQ(g_caller.window, g_script.seen.callerWindow);
        return result;
    }
};

TEST_F(UpdateRunner, EverySessionResultComesBackUnchangedWithTheArgumentsPassedThrough)
{
    CUpdateRunDlg runner(g_caller.window);
    // One runner serves all the rounds, so each result must replace the one before it.
    for (int32_t result : {UPD_CANCELLED, UPD_OK, UPD_NOTHING_TO_UPDATE, UPD_ERR_TIMEOUT,
                           UPD_HELPER_STOP_B, UPD_ERR_OTHER}) {
        g_script.result = result;
        EXPECT_EQ(result, RunOnce(runner)) << result;
        EXPECT_EQ(result, runner.GetResult());
    }
}

TEST_F(UpdateRunner, TheSessionRunsOnAWorkerWithComAndIsAnsweredOnTheUiThread)
{
    CUpdateRunDlg runner(g_caller.window);
    g_caller.flag = 1;
    g_script.result = UPD_CANCELLED;
    EXPECT_EQ(UPD_CANCELLED, RunOnce(runner));
    // Needed beside the next check, which an untouched 0 would also pass.
    EXPECT_NE(0u, g_script.workerThread);
    EXPECT_NE(GetCurrentThreadId(), g_script.workerThread);
    EXPECT_TRUE(g_script.comReady);
    EXPECT_EQ(GetCurrentThreadId(), g_caller.answeredOn);
    // The flag of 1 travels through CallerProc into the worker's local and from there into
    // cancelAnswer.
    EXPECT_EQ(1, g_script.cancelAnswer);
}

TEST_F(UpdateRunner, AHiddenRunShowsNothingAndLeavesTheParentEnabled)
{
    CUpdateRunDlg runner(g_caller.window);
    ShowWindow(g_caller.window, SW_SHOWNA);
    g_script.result = UPD_NOTHING_TO_UPDATE;
    RunOnce(runner);
    ASSERT_NE(nullptr, g_script.runWindow);
    EXPECT_FALSE(g_script.runWindowVisible);
    EXPECT_EQ(1, g_script.runWindowRect.right - g_script.runWindowRect.left);
    EXPECT_EQ(1, g_script.runWindowRect.bottom - g_script.runWindowRect.top);
    EXPECT_EQ(g_caller.window, g_script.runWindowOwner);
    // WS_CAPTION is made of the border and dialog frame bits, so the mask also rules out either of
    // those alone.
    EXPECT_EQ(static_cast<DWORD>(WS_POPUP),
              g_script.runWindowStyle & (WS_POPUP | WS_CHILD | WS_CAPTION));
    // Sampled by the worker during the session, not after it.
    EXPECT_TRUE(g_script.parentEnabled);
    // The run window is gone after the run.
    EXPECT_FALSE(IsWindow(g_script.runWindow));
}

// A shown threaded dialog whose work waits for the cancel flag.
class CWaitingDlg : public CThreadedModalDlg {
public:
    explicit CWaitingDlg(HWND parent) : CThreadedModalDlg(parent) { }
    std::atomic<HWND> shown{nullptr};
    // Written on the worker and read on the test's thread.
    std::atomic<bool> visibleAfterKeys{false};
    std::atomic<DWORD> callThread{0};
    LRESULT callAnswer = 0;

protected:
    // Reached through WM_THREADED_DLG_CALL; the worker sends 14 and must get 14 * 3 = 42 back.
    LRESULT OnThreadCall(WPARAM wParam, LPARAM) override
    {
        callThread = GetCurrentThreadId();
        return static_cast<LRESULT>(wParam * 3);
    }
    // Each outcome has its own result: -5 when the window never shows, -6 when the cancel flag
    // never rises, 77 when all steps were reached.
    int DoWork(void*) override
    {
        // The worker may get here before the dialog is visible, and keys need a window to go to.
        if (!testsupport::WaitUntil([&] { return m_hWnd && ::IsWindowVisible(m_hWnd); }))
            return -5;
        HWND window = m_hWnd;
        callAnswer = ::SendMessageA(window, WM_THREADED_DLG_CALL, 14, 0);
        ::PostMessageA(window, WM_KEYDOWN, VK_RETURN, 0);
        ::PostMessageA(window, WM_KEYUP, VK_RETURN, 0);
        // Posted keys are handled later by the UI thread, so the loop gets time to act on Enter
        // before the window is checked.
        Sleep(100);
        bool stillThere = ::IsWindowVisible(window) != FALSE;
        ::PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
        ::PostMessageA(window, WM_KEYUP, VK_ESCAPE, 0);
        if (!testsupport::WaitUntil([&] { return GetCancelFlag() != 0; }))
            return -6;
        // Escape may only raise the flag; the dialog has to stay up until the work itself returns.
        visibleAfterKeys = stillThere && ::IsWindowVisible(window) != FALSE;
        return 77;
    }
};

TEST_F(UpdateRunner, AShownDialogIgnoresEnterAndTakesEscapeAsTheCancelFlag)
{
    ShowWindow(g_caller.window, SW_SHOW);
    CWaitingDlg dialog(g_caller.window);
    EXPECT_TRUE(dialog.Run(TRUE, kShownTemplate, TRUE, nullptr));
    EXPECT_EQ(77, dialog.GetResult());
    // The flag outlives the run and can still be read afterwards.
    EXPECT_EQ(1u, dialog.GetCancelFlag());
    EXPECT_TRUE(dialog.visibleAfterKeys.load());
    EXPECT_EQ(42, dialog.callAnswer);
    EXPECT_EQ(GetCurrentThreadId(), dialog.callThread.load());
    // The parent, disabled for the run, is enabled again.
    EXPECT_TRUE(::IsWindowEnabled(g_caller.window));
    EXPECT_FALSE(dialog.IsWindow());
    // A second run starts with the flag cleared.
    class CQuick : public CThreadedModalDlg {
    protected:
        int DoWork(void*) override { return static_cast<int>(GetCancelFlag()); }
    } quick;
    // Cancelling before the run would make DoWork return a nonzero flag if Run did not clear it
    // first.
    quick.OnCancel();
    EXPECT_TRUE(quick.Run(FALSE, 0, FALSE, nullptr));
    EXPECT_EQ(0, quick.GetResult());
}

// The parent is disabled while a disabling run works.
class CParentProbe : public CThreadedModalDlg {
public:
    explicit CParentProbe(HWND parent) : CThreadedModalDlg(parent), m_parent(parent) { }

protected:
    // Evaluated on the worker during the run: 0 means the parent was disabled at that moment.
    int DoWork(void*) override { return ::IsWindowEnabled(m_parent) ? 1 : 0; }

private:
    HWND m_parent;
};

TEST_F(UpdateRunner, AWorkerThatEndsAtOnceStillEndsTheLoopAndTheParentComesBack)
{
    ShowWindow(g_caller.window, SW_SHOW);
    CParentProbe probe(g_caller.window);
    // The work is so short that it may finish before the UI thread is waiting in its loop.
    // Repeating the run gives that timing more chances to occur; a lost end signal would leave Run
    // waiting.
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(probe.Run(FALSE, 0, TRUE, nullptr));
        EXPECT_EQ(0, probe.GetResult()) << "the parent was enabled during the run";
        EXPECT_TRUE(::IsWindowEnabled(g_caller.window));
    }
    // A template that does not exist: no window, FALSE, result -1, parent enabled.
    EXPECT_FALSE(probe.Run(TRUE, 9399, TRUE, nullptr));
    // The rounds above left 0, so -1 shows that the failed run set a result of its own.
    EXPECT_EQ(-1, probe.GetResult());
    EXPECT_TRUE(::IsWindowEnabled(g_caller.window));
}

}  // namespace
