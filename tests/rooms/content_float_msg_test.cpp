// The content window's floating system-message window: made hidden with the
// content window, placed in the work area's lower right corner, and gone
// with it.
#include "rooms/content_wnd.h"
#include "tests/shell/skin_theme_fixture.h"
#include "tests/support/test_window.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

const auto* g_theme = ::testing::AddGlobalTestEnvironment(new CControlsThemeEnvironment);

TEST(ContentFloatMsg, MadeWithTheContentWindowInTheWorkAreasCorner)
{
    g_skinListeners.SetUiThreadId(GetCurrentThreadId());
    CTestWindow parent;
    LOBBY_USER_CONTEXT context = {};
    CContentWnd content;
    content.SetUserContext(&context);
    ASSERT_TRUE(content.Create(parent.Get(), RECT{0, 0, 800, 600}));
    CFloatMsgWnd& floating = content.GetFloatMsgWnd();
    ASSERT_TRUE(floating.IsWindow());
    HWND window = floating.m_hWnd;
    EXPECT_FALSE(floating.IsWindowVisible());
    EXPECT_EQ(nullptr, GetWindow(window, GW_OWNER));

    RECT work = {};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    const CRect expected(work.right - 268, work.bottom - 156, work.right - 20, work.bottom);
    EXPECT_EQ(expected, floating.GetShowRect());
    EXPECT_EQ(248, expected.Width());

    // A room's system message rises it into that rectangle.
    floating.AddMessage("来自\"新手房\"的系统消息:", "欢迎");
    EXPECT_TRUE(testsupport::PumpUntil([&] { return floating.GetWindowRect() == expected; }));
    EXPECT_TRUE(floating.IsWindowVisible());

    content.DestroyWindow();
    EXPECT_FALSE(IsWindow(window));
}

}  // namespace
