// CSkinHtmlView: its defaults, the UI flags it gives the browser, its own
// border rings, the hook on the browser's inner window and the browser's
// events reaching it.
#include "shell/html_view.h"
#include "tests/support/test_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// All bits set, which RGB() can't produce because it leaves the top byte zero. It means "no ring"
// and can't be mistaken for a colour.
const COLORREF kNone = static_cast<COLORREF>(-1);

// Puts three kinds of browser event into one list, so a test can check their order across kinds
// and not just that each arrived.
class RecordingView : public CSkinHtmlView {
public:
    std::vector<std::string> events;

protected:
    void OnNavigateComplete2(const char* url) override
    {
        events.push_back(std::string("navigate ") + url);
    }
    void OnDocumentComplete(const char* url) override
    {
        events.push_back(std::string("document ") + url);
    }
    void OnCommandStateChange(UINT command, bool enable) override
    {
        events.push_back("state " + std::to_string(command) + (enable ? " on" : " off"));
    }
};

// Waits up to five seconds for an idle browser and an empty queue, and returns false when the time
// runs out. The unsigned subtraction of tick counts stays correct even if the counter wraps during
// the wait.
bool SettleView(CSkinHtmlView& view)
{
    DWORD start = GetTickCount();
    while (GetTickCount() - start < 5000) {
        DrainMessages();
        MSG msg;
        if (!view.GetBrowser().IsBusy() && !PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
            return true;
        Sleep(1);
    }
    return false;
}

// GetPixel gives CLR_INVALID for a point outside the clipping region, so the window must be
// visible for a comparison to mean anything.
COLORREF WindowPixel(HWND window, int x, int y)
{
    HDC dc = GetWindowDC(window);
    COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return colour;
}

TEST(SkinHtmlView, DefaultsBeforeCreation)
{
    CSkinHtmlView view;
    EXPECT_EQ(1, view.GetBorder());
    // A COLORREF holds red in its lowest byte: 255 is pure red, and 0xFFFF00 is full blue and
    // green, that is cyan.
    EXPECT_EQ(255u, view.GetOuterBorderColor());
    EXPECT_EQ(0xFFFF00u, view.GetInnerBorderColor());
    EXPECT_EQ(1u, view.GetNoScroll());
    EXPECT_EQ(nullptr, view.GetHookedWindow());
}

TEST(SkinHtmlView, HostFlagsAreExactlyNoScrollOrGainNo3DBorder)
{
    CSkinHtmlView view;
    // With scrolling off, the incoming flags are dropped altogether: neither 0x10 nor the border
    // flag survives. With scrolling allowed, they are kept and the border flag is added.
    EXPECT_EQ(static_cast<DWORD>(BROWSER_UIFLAG_SCROLL_NO),
              view.OnGetHostInfo(0x10 | BROWSER_UIFLAG_NO3DBORDER));
    view.SetNoScroll(0);
    EXPECT_EQ(0x10u | BROWSER_UIFLAG_NO3DBORDER, view.OnGetHostInfo(0x10));

    // What the browser is given for a page.
    CTestWindow parent;
    CSkinHtmlView shown;
    ASSERT_TRUE(
        shown.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{0, 0, 160, 60}, parent.Get(), 400));
    shown.Navigate("about:blank");
    ASSERT_TRUE(SettleView(shown));
    EXPECT_EQ(static_cast<DWORD>(BROWSER_UIFLAG_SCROLL_NO), shown.GetBrowser().GetUIFlags());
    shown.SetNoScroll(0);
    // The page is loaded again after the change, and the flags are read only once that load has
    // settled.
    shown.Navigate("about:blank");
    ASSERT_TRUE(SettleView(shown));
    EXPECT_EQ(static_cast<DWORD>(BROWSER_UIFLAG_NO3DBORDER), shown.GetBrowser().GetUIFlags());
}

TEST(SkinHtmlView, HooksTheBrowsersInnerWindowSoItNeverErases)
{
    CTestWindow parent;
    CSkinHtmlView view;
    ASSERT_TRUE(
        view.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{0, 0, 10, 10}, parent.Get(), 400));
    EXPECT_EQ(400, view.GetDlgCtrlID());
    // The requested WS_BORDER is exchanged for a client edge, so the plain style bit must be gone.
    // A view created without WS_BORDER gets no such edge, as the events test checks.
    EXPECT_TRUE(view.GetExStyle() & WS_EX_CLIENTEDGE);
    EXPECT_FALSE(view.GetStyle() & WS_BORDER);

    HWND hooked = view.GetHookedWindow();
    ASSERT_NE(nullptr, hooked);
    EXPECT_EQ(view.GetBrowser().GetServerWindow(), hooked);
    char name[64];
    GetClassNameA(hooked, name, sizeof name);
    EXPECT_STREQ("Internet Explorer_Server", name);
    EXPECT_NE(nullptr, CWnd::FromHandle(hooked));

    // Erasing answers "done" and leaves the pixels alone.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made compatible with the screen and not with the memory DC, which starts out with a
    // monochrome bitmap and would yield a monochrome one that can't hold the test colour.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all = {0, 0, 8, 8};
    HBRUSH junk = CreateSolidBrush(RGB(1, 2, 3));
    FillRect(dc, &all, junk);
    DeleteObject(junk);
    // TRUE tells Windows that the background is done. The unchanged pixel proves that nothing was
    // painted, neither by the inner window nor, below, by the view.
    EXPECT_EQ(TRUE, SendMessageA(hooked, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0));
    EXPECT_EQ(RGB(1, 2, 3), GetPixel(dc, 4, 4));
    EXPECT_EQ(TRUE, SendMessageA(view.m_hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0));
    EXPECT_EQ(RGB(1, 2, 3), GetPixel(dc, 4, 4));
    // A bitmap can't be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);

    // The browser covers the client area and its own edge beyond it.
    view.MoveWindow(0, 0, 120, 50);
    RECT browser;
    GetWindowRect(view.GetBrowser().GetWindow(), &browser);
    POINT origin = {0, 0};
    ClientToScreen(view.m_hWnd, &origin);
    CRect client = view.GetClientRect();
    RECT expected = client;
    // Grows the client rectangle outward by the edge, so left and top become negative. With a
    // 2-pixel edge, a client 116 wide becomes -2 to 118, and the browser is 120 wide.
    AdjustWindowRectEx(&expected, view.GetStyle(), FALSE, WS_EX_CLIENTEDGE);
    EXPECT_EQ(origin.x + expected.left, browser.left);
    EXPECT_EQ(origin.y + expected.top, browser.top);
    EXPECT_EQ(expected.right - expected.left, browser.right - browser.left);

    // The hook goes with the view; the inner window stays usable.
    view.DestroyWindow();
    EXPECT_EQ(nullptr, view.GetHookedWindow());
}

TEST(SkinHtmlView, DrawsItsOwnBorderRings)
{
    CTestWindow parent;
    ShowWindow(parent.Get(), SW_SHOWNOACTIVATE);
    CSkinHtmlView view;
    ASSERT_TRUE(
        view.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{5, 5, 105, 45}, parent.Get(), 400));
    // Taken once for the whole test: the window stays 100 by 40, and changing the rings only moves
    // the client area inside it.
    CRect outer = view.GetWindowRect();

    // Both rings: outer colour around the window, inner colour inside it.
    view.SetBorderColors(RGB(0, 200, 0), RGB(0, 0, 200));
    SendMessageA(view.m_hWnd, WM_NCPAINT, 1, 0);
    EXPECT_EQ(RGB(0, 200, 0), WindowPixel(view.m_hWnd, 0, 0));
    EXPECT_EQ(RGB(0, 200, 0), WindowPixel(view.m_hWnd, outer.Width() - 1, outer.Height() / 2));
    EXPECT_EQ(RGB(0, 0, 200), WindowPixel(view.m_hWnd, 1, 1));
    // Two rings of one pixel on both sides take 4 from the width: 100 leaves 96.
    EXPECT_EQ(outer.Width() - 4, view.GetClientRect().Width());

    // No inner ring: a 1-pixel frame.
    view.SetBorderColors(RGB(200, 0, 0), kNone);
    // The client size is already right before WM_NCPAINT is sent, so setting the colours must
    // recalculate the frame itself. One ring leaves 98 by 38.
    EXPECT_EQ(outer.Width() - 2, view.GetClientRect().Width());
    EXPECT_EQ(outer.Height() - 2, view.GetClientRect().Height());
    SendMessageA(view.m_hWnd, WM_NCPAINT, 1, 0);
    EXPECT_EQ(RGB(200, 0, 0), WindowPixel(view.m_hWnd, 0, 0));

    // Without the border flag the system's client edge comes back.
    view.SetBorder(0);
    // The system edge is 2 pixels a side, as wide as two rings together, so the width alone can't
    // tell them apart; the pixel check below does.
    EXPECT_EQ(outer.Width() - 4, view.GetClientRect().Width());
    SendMessageA(view.m_hWnd, WM_NCPAINT, 1, 0);
    EXPECT_NE(RGB(200, 0, 0), WindowPixel(view.m_hWnd, 0, 0));
}

TEST(SkinHtmlView, BrowserEventsReachTheView)
{
    CTestWindow parent;
    RecordingView view;
    ASSERT_TRUE(view.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 40}, parent.Get(), 111));
    EXPECT_FALSE(view.GetExStyle() & WS_EX_CLIENTEDGE);
    view.Navigate("about:blank");
    ASSERT_TRUE(SettleView(view));
    view.Navigate("http://ad.example/");
    ASSERT_TRUE(SettleView(view));
    view.GoBack();
    ASSERT_TRUE(SettleView(view));
    // Each page yields the same four steps: navigated, forward state (1), back state (2), document
    // complete. Going back is reported as an ordinary navigation, after which the two states have
    // changed places.
    const std::vector<std::string> expected = {
        "navigate about:blank",        "state 1 off", "state 2 off", "document about:blank",
        "navigate http://ad.example/", "state 1 off", "state 2 on",  "document http://ad.example/",
        "navigate about:blank",        "state 1 on",  "state 2 off", "document about:blank"};
    EXPECT_EQ(expected, view.events);
    // Two navigations and one step back; the plain view adds no style entries to the log.
    EXPECT_EQ(3u, view.GetBrowser().GetLog().size());
}

}  // namespace
