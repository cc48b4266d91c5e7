// The home page: the view's navigation prefix, its back and forward states
// and the style text put on each page, and the home page window's toolbar
// commands, update handlers, skin attributes and frame pixels.
#include "shell/home_page.h"

#include "outside/glazel/include/glazel_controls.h"
#include "shell/window_messages.h"
#include "tests/shell/skin_theme_fixture.h"
#include "tests/support/test_window.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs during static initialization, before any test starts, so the theme is registered as a
// global environment in time. GoogleTest takes ownership of the object, so nothing here deletes
// it.
const auto* g_theme = ::testing::AddGlobalTestEnvironment(new CControlsThemeEnvironment);

// Writes at a raw byte offset into the record, with no check of the length. The offset plus the
// text and its terminator must fit inside LOGIN_INFO_EX. The tests below use 1024 for the home
// address and 1280 for the navigation prefix.
void SetRecordText(LOGIN_INFO_EX& record, size_t offset, const char* text)
{
    strcpy(reinterpret_cast<char*>(&record) + offset, text);
}

// Both conditions must hold at the same moment: the browser is idle and the thread's queue is
// empty. PM_NOREMOVE only looks, so a waiting message stays queued for the pump instead of being
// lost here. Callers assert the result, since log and state checks mean nothing while a page is
// still loading.
bool Settle(CSkinHtmlView& view)
{
    return testsupport::PumpUntil([&] {
        MSG msg;
        return !view.GetBrowser().IsBusy() && !PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    });
}

// A window DC has its origin at the window's outer corner, so (0, 0) is a border pixel and not the
// first client pixel.
COLORREF WindowPixel(HWND window, int x, int y)
{
    HDC dc = GetWindowDC(window);
    COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return colour;
}

// Asks the window's own update handlers for the state of a command, without going through the
// toolbar, whose items may still show an older state.
int UpdateState(HWND window, UINT id)
{
    CCmdUI cmd(id);
    cmd.DoUpdate(window);
    return cmd.GetEnable();
}

TEST(SkinHtmlViewEx, NavigatesThroughThePrefixWhenOneIsSet)
{
    struct Case {
        bool withRecord;
        const char* prefix;
        const char* expected;
    };
    const Case cases[] = {
        {false, "", "navigate about:blank"},
        {true, "", "navigate about:blank"},
        {true, "http://go.example/jump", "navigate http://go.example/jump??about:blank"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        CTestWindow parent;
        // Declared before the view and therefore destroyed after it, so the pointer handed to
        // SetHomeRecord stays valid for the view's whole life.
        LOGIN_INFO_EX record = {};
        SetRecordText(record, 1280, c.prefix);
        CSkinHtmlViewEx view;
        ASSERT_TRUE(view.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 40}, parent.Get(), 111));
        if (c.withRecord)
            view.SetHomeRecord(&record);
        // There is no wait here: the request is logged by the time Navigate returns, and exactly
        // one entry is expected.
        view.Navigate("about:blank");
        std::vector<std::string> log = view.GetBrowser().GetLog();
        ASSERT_EQ(1u, log.size());
        EXPECT_EQ(c.expected, log[0]);
    }
}

TEST(SkinHtmlViewEx, StyleTextGoesOnEveryPageAfterItsDocumentCompletes)
{
    CTestWindow parent;
    CSkinHtmlViewEx view;
    ASSERT_TRUE(view.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 40}, parent.Get(), 111));
    // Without a document the text is only kept.
    view.SetCss("color:#FF0000");
    EXPECT_EQ("color:#FF0000", std::string(view.GetCss()));
    EXPECT_FALSE(view.GetBrowser().HasDocument());

    view.Navigate("about:blank");
    ASSERT_TRUE(Settle(view));
    EXPECT_EQ("color:#FF0000", view.GetBrowser().GetBodyCss());
    EXPECT_EQ(RGB(255, 0, 0), view.GetBrowser().GetTextColor());
    std::vector<std::string> log = view.GetBrowser().GetLog();
    // Exactly two entries, in this order: the text set before any document existed logged nothing,
    // and it was applied once, after the navigation.
    ASSERT_EQ(2u, log.size());
    EXPECT_EQ("navigate about:blank", log[0]);
    EXPECT_EQ("css color:#FF0000", log[1]);

    // A new text is put on the shown page at once, and on the next page
    // again (every new document starts without one).
    view.SetCss("background-color:#00FF00");
    // Checked without pumping messages, which is what shows that SetCss acts on the shown page at
    // once.
    EXPECT_EQ(RGB(0, 255, 0), view.GetBrowser().GetBackgroundColor());
    view.Navigate("http://other.example/");
    ASSERT_TRUE(Settle(view));
    // SetCss was not called again for this page, so the text can only come from what the view
    // kept.
    EXPECT_EQ("background-color:#00FF00", view.GetBrowser().GetBodyCss());
}

// Members are destroyed in reverse order: the home window goes first, while its record and its
// parent still exist. Keep m_home last.
class HomePageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetRecordText(m_record, 1024, "about:blank");
        m_home.SetHomeRecord(&m_record);
        ASSERT_TRUE(m_home.Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300},
                                  m_parent.Get(), 1));
        // The tests use GetView() without checking it. A fatal failure here makes GoogleTest skip
        // the test body.
        ASSERT_NE(nullptr, m_home.GetView());
    }
    // SendMessage returns after the command handler has run, but the page it opens loads later, so
    // a Settle must follow before the browser is examined.
    void Click(UINT id) { SendMessageA(m_home.m_hWnd, WM_COMMAND, id, 0); }

    CTestWindow m_parent;
    LOGIN_INFO_EX m_record = {};
    CLobbyIndexWnd m_home;
};

TEST_F(HomePageTest, ToolbarItemsAndCommands)
{
    CSkinToolbar* bar = m_home.GetToolbar();
    ASSERT_TRUE(bar->IsWindow());
    EXPECT_EQ(1000, bar->GetDlgCtrlID());
    EXPECT_EQ(111, m_home.GetView()->GetDlgCtrlID());
    const UINT ids[] = {100, 101, 102, 103, 104, 105};
    const char* texts[] = {"后退", "前进", "停止", "刷新", "主页", "论坛"};
    ASSERT_EQ(6, bar->GetItemCount());
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(ids[i], bar->GetItemID(i));
        ASSERT_NE(nullptr, bar->GetID(ids[i]));
        EXPECT_STREQ(texts[i], bar->GetID(ids[i])->GetText());
    }

    CWebBrowser& browser = m_home.GetView()->GetBrowser();
    // Home opens the record's address; a login that completes does too.
    Click(ID_INDEX_HOME);
    ASSERT_TRUE(Settle(*m_home.GetView()));
    SendMessageA(m_home.m_hWnd, WM_INDEX_NAVIGATE, 0,
                 reinterpret_cast<LPARAM>("http://tree.example/"));
    ASSERT_TRUE(Settle(*m_home.GetView()));
    g_listeners.NotifyAll(LE_LOGIN_STATE, 0, 0, 0);
    Click(ID_INDEX_FORUM);
    ASSERT_TRUE(Settle(*m_home.GetView()));
    // Neither the login notification ending in 0 nor the forum command may navigate. Settling
    // first gives a stray navigation time to appear, and the exact comparison would then catch it.
    // It also shows that creating the window opens no page by itself.
    std::vector<std::string> before = browser.GetLog();
    EXPECT_EQ((std::vector<std::string>{"navigate about:blank", "navigate http://tree.example/"}),
              before);
    g_listeners.NotifyAll(LE_LOGIN_STATE, 0, 0, 1);
    ASSERT_TRUE(Settle(*m_home.GetView()));
    // The same notification with 1 as its last argument does open the record's address.
    EXPECT_EQ("navigate about:blank", browser.GetLog().back());

    // Back is off until the browser reports state 2 on; forward likewise
    // with state 1.
    Click(ID_INDEX_BACK);
    // The history is now about:blank, tree.example, about:blank. Going back lands on the middle
    // entry, so both directions are enabled; going forward again reaches the end and turns forward
    // off.
    ASSERT_TRUE(Settle(*m_home.GetView()));
    EXPECT_EQ("back http://tree.example/", browser.GetLog().back());
    EXPECT_EQ(1, UpdateState(m_home.m_hWnd, ID_INDEX_BACK));
    EXPECT_EQ(1, UpdateState(m_home.m_hWnd, ID_INDEX_FORWARD));
    Click(ID_INDEX_FORWARD);
    ASSERT_TRUE(Settle(*m_home.GetView()));
    EXPECT_EQ("forward about:blank", browser.GetLog().back());
    EXPECT_EQ(0, UpdateState(m_home.m_hWnd, ID_INDEX_FORWARD));
    Click(ID_INDEX_REFRESH);
    ASSERT_TRUE(Settle(*m_home.GetView()));
    EXPECT_EQ("refresh about:blank", browser.GetLog().back());
}

TEST_F(HomePageTest, BackIsDisabledUntilTheBrowserAllowsIt)
{
    EXPECT_EQ(0, UpdateState(m_home.m_hWnd, ID_INDEX_BACK));
    EXPECT_EQ(0, UpdateState(m_home.m_hWnd, ID_INDEX_FORWARD));
    m_home.GetView()->Navigate("about:blank");
    ASSERT_TRUE(Settle(*m_home.GetView()));
    // One page is not enough: there is still nothing before it to go back to.
    EXPECT_EQ(0, UpdateState(m_home.m_hWnd, ID_INDEX_BACK));
    m_home.GetView()->Navigate("http://second.example/");
    ASSERT_TRUE(Settle(*m_home.GetView()));
    EXPECT_EQ(1u, m_home.GetView()->GetBackAllowed());
    EXPECT_EQ(1, UpdateState(m_home.m_hWnd, ID_INDEX_BACK));
    // The toolbar takes the state when the loop goes idle.
    SendMessageA(m_home.GetToolbar()->m_hWnd, WM_FX_IDLEUPDATECMDUI, 0, 0);
    EXPECT_TRUE(m_home.GetToolbar()->GetID(ID_INDEX_BACK)->IsEnabled());
    EXPECT_FALSE(m_home.GetToolbar()->GetID(ID_INDEX_FORWARD)->IsEnabled());
}

TEST_F(HomePageTest, SkinAttributesColourTheFrameAndSetTheMargin)
{
    // The parent is made larger than the 400 by 300 home window and shown, so that the border
    // pixels read below are really on screen and not clipped.
    SetWindowPos(m_parent.Get(), nullptr, 0, 0, 600, 500, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(m_parent.Get(), SW_SHOWNOACTIVATE);
    // Entries are separated by "|" and a name ends at its first colon, so the last value keeps its
    // own colon and arrives as "color:#0000FF". The list is a writable array, and sizeof counts
    // the terminator too.
    char list[] = "ieclr:FF0000|bottomoffset:0|scrollBarStyleText:color:#0000FF";
    SKIN_TEXT text = {list, sizeof list};
    SkinQueryCallback(&g_skinListeners, SKIN_QUERY_ATTRIBUTES, m_home.m_hWnd, &text);
    CSkinHtmlViewEx* view = m_home.GetView();
    // The digits are read as red, green, blue. Taken directly as a COLORREF number, FF0000 would
    // be blue.
    EXPECT_EQ(RGB(255, 0, 0), view->GetOuterBorderColor());
    EXPECT_EQ(static_cast<COLORREF>(-1), view->GetInnerBorderColor());
    EXPECT_EQ(0, m_home.GetMargin());
    EXPECT_EQ("color:#0000FF", std::string(view->GetCss()));

    // A 1-pixel red ring in the non-client pixels, nothing inside it.
    SendMessageA(view->m_hWnd, WM_NCPAINT, 1, 0);
    CRect outer = view->GetWindowRect();
    EXPECT_EQ(RGB(255, 0, 0), WindowPixel(view->m_hWnd, 0, 0));
    EXPECT_EQ(RGB(255, 0, 0), WindowPixel(view->m_hWnd, outer.Width() - 1, outer.Height() - 1));
    EXPECT_EQ(RGB(255, 0, 0), WindowPixel(view->m_hWnd, outer.Width() / 2, 0));
    // The single ring takes one pixel from each side, hence 2 from the width.
    EXPECT_EQ(outer.Width() - 2, view->GetClientRect().Width());

    // Margin 0: the view touches the left, right and bottom edges, below the
    // toolbar.
    CRect client = m_home.GetClientRect();
    CRect placed = view->GetWindowRect();
    // GetWindowRect answers in screen coordinates; the margins can only be compared after
    // converting to the home window's client coordinates.
    m_home.ScreenToClient(&placed);
    CRect bar = m_home.GetToolbar()->GetWindowRect();
    EXPECT_EQ(0, placed.left);
    EXPECT_EQ(client.right, placed.right);
    EXPECT_EQ(client.bottom, placed.bottom);
    EXPECT_EQ(bar.Height(), placed.top);

    // Skin keys of the window and its toolbar.
    const std::pair<HWND, const char*> keys[] = {
        {m_home.m_hWnd, "Lobby.Content.IndexWnd"},
        {m_home.GetToolbar()->m_hWnd, "Lobby.IndexWnd.Toolbar"},
    };
    for (const auto& key : keys) {
        // A fresh zeroed buffer for each key, so a name left from the previous turn cannot pass
        // for this one.
        char buffer[64] = {};
        SKIN_TEXT name = {buffer, sizeof buffer};
        EXPECT_TRUE(SkinQueryCallback(&g_skinListeners, SKIN_QUERY_NAME, key.first, &name));
        EXPECT_STREQ(key.second, buffer);
    }
}

}  // namespace
