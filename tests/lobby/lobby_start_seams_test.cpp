// The start-up's order through the application's seams: the login's end,
// a frame that cannot load, and what is left of the frame after an early end.
// The start claims the lobby's single-instance name, so these tests hold the
// suite's lobby-instance lock.
#include "lobby/lobby_app.h"
#include "lobby/main_frame.h"
#include "shell/login/login_dlg.h"
#include "tests/support/unique_name.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Every window this thread shows while the hook is held.
class ShowRecorder {
public:
    ShowRecorder()
    {
        s_shown = &m_shown;
        m_hook = SetWindowsHookExA(WH_CALLWNDPROC, &Hook, nullptr, GetCurrentThreadId());
    }
    ~ShowRecorder()
    {
        UnhookWindowsHookEx(m_hook);
        s_shown = nullptr;
    }
    bool Shown(HWND window) const
    {
        return std::find(m_shown.begin(), m_shown.end(), window) != m_shown.end();
    }
    bool Hooked() const { return m_hook != nullptr; }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && s_shown) {
            bool shows = call->message == WM_SHOWWINDOW && call->wParam;
            if (call->message == WM_WINDOWPOSCHANGING || call->message == WM_WINDOWPOSCHANGED)
                shows = (reinterpret_cast<const WINDOWPOS*>(call->lParam)->flags & SWP_SHOWWINDOW) != 0;
            if (shows)
                s_shown->push_back(call->hwnd);
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static std::vector<HWND>* s_shown;
    HHOOK m_hook = nullptr;
    std::vector<HWND> m_shown;
};
std::vector<HWND>* ShowRecorder::s_shown = nullptr;

// A frame whose loading makes the window and then reports a failure.
class CFailingFrame : public CMainFrame {
public:
    bool LoadFrame(UINT resourceId, DWORD style) override
    {
        CMainFrame::LoadFrame(resourceId, style);
        made = m_hWnd;
        return false;
    }
    HWND made = nullptr;
};

// The application with the steps that reach outside replaced: the crash
// recorder only records, the login dialog answers as told.
class CSeamApp : public CLobbyApp {
public:
    INT_PTR loginAnswer = IDCANCEL;
    bool failLoad = false;
    int logins = 0;
    int crashConfigs = 0;
    HWND frameAtLogin = nullptr;
    bool frameVisibleAtLogin = true;
    HWND frameMade = nullptr;

protected:
    void EnableCrashRecorder(const SEH_CONFIG&) override { ++crashConfigs; }
    CMainFrame* MakeMainFrame() override
    {
        m_made = failLoad ? new CFailingFrame : new CMainFrame;
        return m_made;
    }
    bool CreateFrameWindow(CMainFrame* frame) override
    {
        bool created = CLobbyApp::CreateFrameWindow(frame);
        if (failLoad)
            frameMade = static_cast<CFailingFrame*>(frame)->made;
        return created;
    }
    INT_PTR RunLoginDialog(CLoginDlg&) override
    {
        ++logins;
        frameAtLogin = GetMainFrame() ? GetMainFrame()->m_hWnd : nullptr;
        frameVisibleAtLogin = frameAtLogin && IsWindowVisible(frameAtLogin);
        return loginAnswer;
    }

private:
    CMainFrame* m_made = nullptr;
};

// What the test's program folder holds for a start: the build's folder, so
// that the skin library and its themes are found.
std::string BuildFolder()
{
    std::string folder = testsupport::ProgramFolder();
    folder.pop_back();
    return folder;
}

// After an early end nothing of the frame is left, and nothing ends the
// thread's message loop.
void ExpectNothingLeft(const CSeamApp& app, HWND frame)
{
    EXPECT_EQ(nullptr, app.GetMainFrame());
    EXPECT_EQ(nullptr, app.m_pMainWnd);
    EXPECT_FALSE(IsWindow(frame));
    MSG quit;
    EXPECT_FALSE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

TEST(LobbyStartSeams, LoginThatDoesNotSucceedEndsTheStartWithoutAFrame)
{
    // IDCANCEL is the user's cancel, -1 a dialog that could not come up.
    for (INT_PTR answer : {static_cast<INT_PTR>(IDCANCEL), static_cast<INT_PTR>(-1)}) {
        SCOPED_TRACE(answer);
        CSeamApp app;
        app.SetProgramFolder(BuildFolder());
        app.loginAnswer = answer;
        ShowRecorder shows;
        ASSERT_TRUE(shows.Hooked());
        EXPECT_FALSE(app.InitInstance());
        EXPECT_EQ(1, app.logins);
        EXPECT_EQ(1, app.crashConfigs);
        // The dialog ran over the hidden frame carrying the lobby's mark.
        ASSERT_TRUE(app.frameAtLogin);
        EXPECT_FALSE(app.frameVisibleAtLogin);
        EXPECT_FALSE(shows.Shown(app.frameAtLogin));
        ExpectNothingLeft(app, app.frameAtLogin);
        app.ExitInstance();
    }
}

TEST(LobbyStartSeams, FrameThatFailsToLoadEndsTheStartBeforeTheLogin)
{
    CSeamApp app;
    app.SetProgramFolder(BuildFolder());
    app.failLoad = true;
    app.loginAnswer = IDOK;
    ShowRecorder shows;
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(0, app.logins);
    ASSERT_TRUE(app.frameMade);
    EXPECT_FALSE(shows.Shown(app.frameMade));
    ExpectNothingLeft(app, app.frameMade);
    app.ExitInstance();
}

TEST(LobbyStartSeams, LoginThatSucceedsShowsTheMarkedFrameMaximised)
{
    CSeamApp app;
    app.SetProgramFolder(BuildFolder());
    app.loginAnswer = IDOK;
    ShowRecorder shows;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_TRUE(frame);
    HWND window = frame->m_hWnd;
    EXPECT_EQ(window, app.frameAtLogin);
    EXPECT_FALSE(app.frameVisibleAtLogin);
    EXPECT_EQ(frame, app.m_pMainWnd);
    EXPECT_TRUE(shows.Shown(window));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_TRUE(IsZoomed(window));
    EXPECT_EQ(kAppCheckValue, reinterpret_cast<UINT_PTR>(GetPropA(window, kAppCheckProperty)));
    HWND found = nullptr;
    EnumWindows(&FindRunningInstance, reinterpret_cast<LPARAM>(&found));
    EXPECT_EQ(window, found);
    RemovePropA(window, kAppCheckProperty);
    frame->DestroyWindow();
    delete frame;
    MSG quit;
    while (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) { }
    app.ExitInstance();
}

}  // namespace
