/*
 * These tests cover the window class from message maps and modal loops to the lifetime of window
 * and object, and the application's main loop. Small window classes log or count what reaches
 * them, and private messages make them answer, end a loop or delete themselves. Messages are
 * posted before a loop starts, so that it finds them in order and comes to an end. Who destroys
 * what depends on how object and window were joined: a created window dies with its object, a
 * subclassed one lives on.
 */
#include "fx/app.h"
#include "fx/frame.h"
#include "fx/wnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const UINT WM_TEST_PING = WM_APP + 10;
const UINT WM_TEST_END = WM_APP + 11;
const UINT WM_TEST_SELF_DELETE = WM_APP + 12;

class CBaseWnd : public CWnd {
public:
    std::vector<std::string> log;

protected:
    LRESULT OnPing(WPARAM wParam, LPARAM)
    {
        log.push_back("base ping");
        // One more than wParam, so a sender can tell this handler's answer from a default 0.
        return static_cast<LRESULT>(wParam) + 1;
    }
    LRESULT OnEnd(WPARAM wParam, LPARAM)
    {
        // Called from inside the loop's own dispatch; the value becomes the return value of
        // RunModalLoop.
        EndModalLoop(static_cast<int>(wParam));
        return 0;
    }
    void OnTimer(UINT_PTR id) { log.push_back("timer " + std::to_string(id)); }

    FX_DECLARE_MESSAGE_MAP()
};

FX_BEGIN_MESSAGE_MAP(CBaseWnd, CWnd)
FX_ON_MESSAGE(WM_TEST_PING, OnPing)
FX_ON_MESSAGE(WM_TEST_END, OnEnd)
FX_ON_WM_TIMER(OnTimer)
FX_END_MESSAGE_MAP()

// Overrides one entry of its base's map and keeps the others.
class CDerivedWnd : public CBaseWnd {
public:
    std::vector<MSG> pretranslated;
    bool swallowKeys = false;

    BOOL PreTranslateMessage(MSG* msg) override
    {
        // Only key presses are recorded, and they are held back only if swallowKeys is set.
        // Returning FALSE lets a message go on to its window.
        if (msg->message == WM_KEYDOWN) {
            pretranslated.push_back(*msg);
            return swallowKeys;
        }
        return FALSE;
    }

protected:
    LRESULT OnDerivedPing(WPARAM wParam, LPARAM lParam)
    {
        log.push_back("derived ping");
        // With a non-zero lParam the base handler is called directly as well, which shows that
        // overriding an entry doesn't hide the base's method.
        return lParam ? OnPing(wParam, lParam) : 100;
    }
    int OnCreate(LPCREATESTRUCTA create)
    {
        log.push_back(std::string("create ") + create->lpszName);
        // Returning -1 here would make the creation fail.
        return 0;
    }

    FX_DECLARE_MESSAGE_MAP()
};

FX_BEGIN_MESSAGE_MAP(CDerivedWnd, CBaseWnd)
FX_ON_MESSAGE(WM_TEST_PING, OnDerivedPing)
FX_ON_WM_CREATE(OnCreate)
FX_END_MESSAGE_MAP()

TEST(WndMessageMap, DerivedEntriesComeFirstAndTheRestFallThrough)
{
    CDerivedWnd wnd;
    ASSERT_TRUE(
        wnd.CreateEx(0, nullptr, "测试窗口", WS_OVERLAPPED, CRect(0, 0, 100, 100), nullptr, 0));
    EXPECT_EQ("create 测试窗口", wnd.log.at(0));
    // With lParam 0 the derived handler answers 100 by itself. With 1 it calls the base, which
    // gives 1 + 1 = 2 and adds a second log line. The timer has no derived entry and falls through
    // to the base map.
    EXPECT_EQ(100, wnd.SendMessage(WM_TEST_PING, 1, 0));
    EXPECT_EQ(2, wnd.SendMessage(WM_TEST_PING, 1, 1));
    SendMessageA(wnd.m_hWnd, WM_TIMER, 7, 0);
    EXPECT_EQ((std::vector<std::string>{"create 测试窗口", "derived ping", "derived ping",
                                        "base ping", "timer 7"}),
              wnd.log);
    // Unmapped messages reach the window's previous procedure.
    EXPECT_EQ(CString("测试窗口"), wnd.GetWindowText());
    EXPECT_TRUE(wnd.DestroyWindow());
    EXPECT_EQ(nullptr, wnd.m_hWnd);
}

TEST(WndModalLoop, RunsOnAnyWindowAndChainsPreTranslate)
{
    CDerivedWnd parent;
    ASSERT_TRUE(
        parent.CreateEx(0, nullptr, "parent", WS_OVERLAPPED, CRect(0, 0, 200, 200), nullptr, 0));
    CBaseWnd child;
    ASSERT_TRUE(
        child.CreateEx(0, nullptr, "child", WS_CHILD, CRect(0, 0, 50, 50), parent.m_hWnd, 5));
    parent.swallowKeys = true;
    // The key is meant for the child, yet the loop's window, its parent, must get to see it first.
    // It is queued ahead of the end message, so it is handled before the loop stops.
    child.PostMessage(WM_KEYDOWN, 'A', 0);
    parent.PostMessage(WM_TEST_END, 42);
    EXPECT_EQ(42, parent.RunModalLoop());
    ASSERT_EQ(1u, parent.pretranslated.size());
    EXPECT_EQ(child.m_hWnd, parent.pretranslated[0].hwnd);
    EXPECT_FALSE(parent.IsInModalLoop());
}

TEST(WndModalLoop, EndsWhenItsWindowIsDestroyed)
{
    CBaseWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0));
    // No entry handles the close, so default handling destroys the window. The loop must notice
    // that and return -1, as no further message would end it.
    PostMessageA(wnd.m_hWnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(-1, wnd.RunModalLoop());
    EXPECT_EQ(nullptr, wnd.m_hWnd);
}

// Destroys itself and asks for its deletion from inside its own handler.
class CSelfDeletingWnd : public CWnd {
public:
    // The flag lives outside the object, so it can still be read after the deletion.
    explicit CSelfDeletingWnd(bool* deleted) : m_deleted(deleted) { }
    ~CSelfDeletingWnd() override { *m_deleted = true; }
    bool aliveAfterDestroy = false;

protected:
    LRESULT OnSelfDelete(WPARAM, LPARAM)
    {
        // The window goes at once, but the object stays until later, because this handler is still
        // running on it.
        DestroyAndDelete();
        // The object must still be usable until the handler returns.
        aliveAfterDestroy = !*m_deleted && m_hWnd == nullptr;
        return aliveAfterDestroy ? 1 : 0;
    }

    FX_DECLARE_MESSAGE_MAP()

private:
    bool* m_deleted;
};

FX_BEGIN_MESSAGE_MAP(CSelfDeletingWnd, CWnd)
FX_ON_MESSAGE(WM_TEST_SELF_DELETE, OnSelfDelete)
FX_END_MESSAGE_MAP()

void PumpPending()
{
    // Empties the queue without waiting for more. The null window takes in the messages of all
    // windows on this thread.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

TEST(WndLifetime, DeletionFromOwnHandlerIsDeferred)
{
    bool deleted = false;
    auto* wnd = new CSelfDeletingWnd(&deleted);
    ASSERT_TRUE(wnd->CreateEx(0, nullptr, "", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0));
    HWND window = wnd->m_hWnd;
    EXPECT_EQ(1, SendMessageA(window, WM_TEST_SELF_DELETE, 0, 0));
    EXPECT_FALSE(IsWindow(window));
    // The handler has returned, but the object is deleted only once the pending messages are
    // dispatched. The test never deletes it itself.
    EXPECT_FALSE(deleted);
    PumpPending();
    EXPECT_TRUE(deleted);
}

TEST(WndLifetime, SubclassingAnExistingWindowAndLettingGo)
{
    HWND window =
        CreateWindowA("STATIC", "原文", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    // Remembered so that the test can check that the window gets this very procedure back.
    WNDPROC original = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
    {
        CBaseWnd wnd;
        ASSERT_TRUE(wnd.SubclassWindow(window));
        // The temporary object is refused and dies at the end of this line. The ping that follows
        // still gets 5 + 1 = 6, so the first binding is undisturbed.
        EXPECT_FALSE(CBaseWnd().SubclassWindow(window));  // bound once only
        EXPECT_EQ(6, SendMessageA(window, WM_TEST_PING, 5, 0));
        EXPECT_EQ(CString("原文"), wnd.GetWindowText());
    }
    // The object died first: the window lives on with its own procedure.
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(nullptr, CWnd::FromHandle(window));
    EXPECT_EQ(original, reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC)));
    // The plain static control doesn't know the message and answers 0, so no handler of the dead
    // object is reached.
    EXPECT_EQ(0, SendMessageA(window, WM_TEST_PING, 5, 0));
    DestroyWindow(window);
}

TEST(WndLifetime, ObjectThatDiesFirstDestroysItsWindow)
{
    HWND window;
    {
        CBaseWnd wnd;
        ASSERT_TRUE(wnd.CreateEx(0, nullptr, "", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0));
        window = wnd.m_hWnd;
    }
    // Unlike the subclassed window above, this one was created by the object and so goes with it.
    EXPECT_FALSE(IsWindow(window));
}

// The application's loop: idle time updates the main window, closing the
// main frame ends the loop, ExitInstance gives the exit code.
class CTestFrame : public CFrameWnd {
public:
    int idleUpdates = 0;

protected:
    void OnIdleUpdate()
    {
        // Only the first idle update asks for the close; later ones just count. The close is
        // posted, so it is handled after this handler has returned.
        if (++idleUpdates == 1)
            PostMessage(WM_CLOSE);
    }

    FX_DECLARE_MESSAGE_MAP()
};

FX_BEGIN_MESSAGE_MAP(CTestFrame, CFrameWnd)
FX_ON_IDLE_UPDATE_CMDUI(OnIdleUpdate)
FX_END_MESSAGE_MAP()

class CTestApp : public CWinApp {
public:
    // Kept besides m_pMainWnd, which is null after the run, so that the test can still inspect and
    // delete the frame.
    CTestFrame* frame = nullptr;
    int exitCalls = 0;
    BOOL InitInstance() override
    {
        frame = new CTestFrame;
        if (!frame->Create("主窗口", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200)))
            return FALSE;
        m_pMainWnd = frame;
        return TRUE;
    }
    int ExitInstance() override
    {
        ++exitCalls;
        // Adding 7 to the base's exit code, 0 in this run, shows that Start returns what
        // ExitInstance gives.
        return CWinApp::ExitInstance() + 7;
    }
};

TEST(WinApp, IdleUpdateThenCloseEndsTheLoop)
{
    CTestApp app;
    // The application object registers itself when it is constructed, before Start is called.
    EXPECT_EQ(&app, FxGetApp());
    EXPECT_EQ(7, app.Start(GetModuleHandleA(nullptr), ""));
    EXPECT_EQ(1, app.exitCalls);
    ASSERT_NE(nullptr, app.frame);
    EXPECT_GE(app.frame->idleUpdates, 1);
    EXPECT_EQ(nullptr, app.frame->m_hWnd);
    EXPECT_EQ(nullptr, app.m_pMainWnd);
    // Closing destroyed the frame's window but not the object, which the test therefore has to
    // delete.
    delete app.frame;
}

}  // namespace
