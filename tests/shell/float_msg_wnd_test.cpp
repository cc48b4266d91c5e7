// The floating system-message window under the real skin engine with the
// default theme: the rise driven by WM_TIMER sent directly, the paging
// buttons clicked through mouse messages, the buttons only with all nine
// images.
#include "shell/float_msg_wnd.h"

#include "tests/shell/skin_theme_fixture.h"
#include "tests/support/unique_name.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>

namespace {

const auto* g_theme = ::testing::AddGlobalTestEnvironment(new CControlsThemeEnvironment);

const char kEightImages[] =
    "prev1:float.prev1|prev2:float.prev2|prev3:float.prev3|prev4:float.prev4|"
    "next1:float.next1|next2:float.next2|next3:float.next3|next4:float.next4";

void Step(const CFloatMsgWnd& window)
{
    SendMessageA(window.m_hWnd, WM_TIMER, CFloatMsgWnd::kRiseTimer, 0);
}

// Hands the window an attribute list as the engine does when it applies a
// theme.
void HandAttributes(CFloatMsgWnd& window, const std::string& list)
{
    CString text(list);
    BOOL skinIt = 0;
    EXPECT_EQ(1, window.OnSkinQuery(SKIN_QUERY_ATTRIBUTES, window.m_hWnd, text, &skinIt));
}

// A click as the mouse gives it, in the window's client coordinates.
void Click(const CFloatMsgWnd& window, const CSkinBitmapBtn& button)
{
    CRect rect = button.GetRect();
    LPARAM at = MAKELPARAM(rect.left + rect.Width() / 2, rect.top + rect.Height() / 2);
    SendMessageA(window.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(window.m_hWnd, WM_LBUTTONUP, 0, at);
}

class FloatMsgWndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_skinListeners.SetUiThreadId(GetCurrentThreadId());
        ASSERT_TRUE(window.Create());
        window.SetShowRect(500, 300, 748, 456);
    }
    // The first message and the rise to the top, one tick at a time; the
    // real timer is stopped first so that only the sent ticks move it.
    void ShowRisen(const char* title = "来自\"新手房\"的系统消息:", const char* text = "欢迎")
    {
        window.AddMessage(title, text);
        ASSERT_TRUE(KillTimer(window.m_hWnd, CFloatMsgWnd::kRiseTimer));
        for (int i = 0; i < 8; ++i)
            Step(window);
        ASSERT_EQ(window.GetShowRect().top, window.GetWindowRect().top);
    }
    CFloatMsgWnd window;
};

TEST_F(FloatMsgWndTest, CreatedHiddenOwnerlessTopmostWithItsCaptionAndKey)
{
    EXPECT_FALSE(window.IsWindowVisible());
    EXPECT_EQ(nullptr, GetWindow(window.m_hWnd, GW_OWNER));
    EXPECT_TRUE(window.GetExStyle() & WS_EX_TOPMOST);
    EXPECT_TRUE(window.GetExStyle() & WS_EX_TOOLWINDOW);
    EXPECT_EQ((DWORD)WS_CAPTION, window.GetStyle() & WS_CAPTION);
    EXPECT_STREQ("Tev游戏 - 系统消息", window.GetWindowText());
    // The engine asked it and handed it the default theme's section.
    EXPECT_NE(nullptr, window.GetBarImage());
    EXPECT_EQ(26, window.GetBarHeight());
    CString key;
    BOOL skinIt = 0;
    EXPECT_EQ(1, window.OnSkinQuery(SKIN_QUERY_NAME, window.m_hWnd, key, &skinIt));
    EXPECT_STREQ("Lobby.Message.Floatwnd", key);
    EXPECT_EQ(1, skinIt);
}

// Twenty pixels a tick from the bottom edge, ending exactly at the show
// rectangle's top, with the show rectangle's left, width and bottom.
TEST_F(FloatMsgWndTest, RisesTwentyPixelsATickAndEndsExactlyAtTheTop)
{
    struct Case {
        int height;
        int ticks;
    } cases[] = {{156, 8}, {150, 8}, {20, 1}, {41, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        window.Hide();
        window.SetShowRect(400, 500 - c.height, 648, 500);
        window.AddMessage("标题", "内容");
        // Timer 1 was started; from here on only the sent ticks move it.
        ASSERT_TRUE(KillTimer(window.m_hWnd, CFloatMsgWnd::kRiseTimer));
        for (int tick = 1; tick <= c.ticks; ++tick) {
            Step(window);
            CRect rect = window.GetWindowRect();
            EXPECT_EQ(std::max(500 - 20 * tick, 500 - c.height), rect.top) << "tick " << tick;
            EXPECT_EQ(400, rect.left);
            EXPECT_EQ(648, rect.right);
            EXPECT_EQ(500, rect.bottom);
            EXPECT_TRUE(window.IsWindowVisible());
            // Placed without the no-activate option: it becomes active.
            EXPECT_EQ(window.m_hWnd, GetActiveWindow());
        }
        EXPECT_EQ(500 - c.height, window.GetWindowRect().top);
        // A further tick after the top was reached moves nothing.
        Step(window);
        EXPECT_EQ(500 - c.height, window.GetWindowRect().top);
    }
}

TEST_F(FloatMsgWndTest, TheRealTimerStopsAtTheTop)
{
    window.AddMessage("标题", "内容");
    ASSERT_TRUE(testsupport::PumpUntil(
        [&] { return window.GetWindowRect().top == window.GetShowRect().top; }));
    // Stopped by the last step: there is no timer 1 left to kill.
    EXPECT_FALSE(KillTimer(window.m_hWnd, CFloatMsgWnd::kRiseTimer));
    EXPECT_EQ(window.GetShowRect(), window.GetWindowRect());
}

TEST_F(FloatMsgWndTest, PagesThroughTheMessagesWithTheButtons)
{
    ShowRisen("标题一", "内容一");
    const CSkinBitmapBtn& prev = window.GetPrevButton();
    const CSkinBitmapBtn& next = window.GetNextButton();
    EXPECT_FALSE(prev.IsEnabled());
    EXPECT_FALSE(next.IsEnabled());
    EXPECT_STREQ("第 1/1 条", window.GetPageText());

    window.AddMessage("标题二", "内容二");
    EXPECT_FALSE(prev.IsEnabled());
    EXPECT_TRUE(next.IsEnabled());
    EXPECT_STREQ("第 1/2 条", window.GetPageText());

    Click(window, next);
    EXPECT_STREQ("第 2/2 条", window.GetPageText());
    EXPECT_TRUE(prev.IsEnabled());
    EXPECT_FALSE(next.IsEnabled());
    // Beyond either end nothing changes.
    SendMessageA(window.m_hWnd, WM_COMMAND, 2, 0);
    EXPECT_EQ(1, window.GetCurrentIndex());
    Click(window, prev);
    EXPECT_STREQ("第 1/2 条", window.GetPageText());
    SendMessageA(window.m_hWnd, WM_COMMAND, 1, 0);
    EXPECT_EQ(0, window.GetCurrentIndex());

    // Closing hides it without destroying it; the next message starts a
    // fresh list.
    SendMessageA(window.m_hWnd, WM_CLOSE, 0, 0);
    ASSERT_TRUE(window.IsWindow());
    EXPECT_FALSE(window.IsWindowVisible());
    EXPECT_FALSE(window.IsShowing());
    EXPECT_FALSE(prev.IsVisible());
    EXPECT_EQ(2, window.GetMessageCount());
    window.AddMessage("标题三", "内容三");
    EXPECT_EQ(1, window.GetMessageCount());
    EXPECT_STREQ("第 1/1 条", window.GetPageText());
    EXPECT_TRUE(prev.IsVisible());
    EXPECT_TRUE(KillTimer(window.m_hWnd, CFloatMsgWnd::kRiseTimer));
}

// The buttons sit at 106 + (bar height - image height) / 2, the division
// truncating toward zero; the bar is as high as its image.
TEST_F(FloatMsgWndTest, ButtonsSitOnTheBarByItsHeight)
{
    struct Case {
        const char* bar;
        const char* images;
        int barHeight;
        int buttonTop;
    } cases[] = {
        // A 26-pixel bar and 20-pixel buttons: 3 pixels below the bar's top.
        {"float.bar", kEightImages, 26, 109},
        // 21 - 24 = -3, halved toward zero: 1 pixel above the bar's top.
        {"softkey.letter1",
         "prev1:button.normal|prev2:button.hover|prev3:button.pressed|prev4:button.disabled|"
         "next1:button.normal|next2:button.hover|next3:button.pressed|next4:button.disabled",
         21, 105},
        {"numkey.bk", kEightImages, 122, 157},
    };
    ShowRisen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bar);
        HandAttributes(window, std::string("bk:") + c.bar + "|" + c.images);
        Step(window);
        EXPECT_EQ(c.barHeight, window.GetBarHeight());
        CRect prev = window.GetPrevButton().GetRect();
        CRect next = window.GetNextButton().GetRect();
        EXPECT_EQ(c.buttonTop, prev.top);
        EXPECT_EQ(c.buttonTop, next.top);
        EXPECT_EQ(10, prev.left);
        EXPECT_EQ(36, next.left);
        CRect client = window.GetClientRect();
        EXPECT_EQ(CRect(client.right - 80, c.buttonTop, client.right, client.bottom),
                  window.GetPageTextRect());
    }
}

TEST_F(FloatMsgWndTest, ButtonsOnlyWithAllNineImages)
{
    ShowRisen("标题一", "内容一");
    window.AddMessage("标题二", "内容二");
    ASSERT_NE(nullptr, window.GetNextButton().GetStateImage(1));
    struct Case {
        const char* what;
        std::string list;
    } cases[] = {
        {"no bar", kEightImages},
        {"no next4", std::string("bk:float.bar|") + "prev1:float.prev1|prev2:float.prev2|"
                     "prev3:float.prev3|prev4:float.prev4|next1:float.next1|"
                     "next2:float.next2|next3:float.next3"},
        {"an image the theme lacks",
         std::string("bk:float.bar|") + kEightImages + "|prev3:no.such.image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HandAttributes(window, "bk:softkey.letter1|" + std::string(kEightImages));
        ASSERT_EQ(window.m_hWnd, window.GetNextButton().GetOwner());
        HandAttributes(window, c.list);
        Step(window);
        EXPECT_EQ(nullptr, window.GetPrevButton().GetOwner());
        EXPECT_EQ(nullptr, window.GetNextButton().GetOwner());
        EXPECT_EQ(nullptr, window.GetNextButton().GetStateImage(1));
        // The bar keeps its last height.
        EXPECT_EQ(21, window.GetBarHeight());
        // Inert buttons do not react: paging is impossible.
        Click(window, window.GetNextButton());
        EXPECT_EQ(0, window.GetCurrentIndex());
    }
    // A complete set again makes them work.
    HandAttributes(window, std::string("bk:float.bar|") + kEightImages);
    Step(window);
    Click(window, window.GetNextButton());
    EXPECT_EQ(1, window.GetCurrentIndex());
}

}  // namespace
