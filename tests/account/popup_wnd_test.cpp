// The personal-info strip made through the real engine with the default
// theme, as the game-list pane makes it: its texts by rights value, the
// buttons from the program's PNG pictures working only while logged in,
// the arrow's background following the mouse, and the panel's picture.
#include "account/popup_wnd.h"
#include "shell/lobby_message.h"
#include "shell/skin_engine.h"
#include "shell/skin_listener.h"
#include "tests/support/unique_name.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char kKey[] = "Lobby.Content.LeftPane.PersonalInfo";

// Answers the strip's key for the strip only.
class StripKey : public CSkinChangeListener {
public:
    HWND strip = nullptr;
    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override
    {
        if (kind != SKIN_QUERY_NAME)
            return FALSE;
        if (!strip || window != strip) {
            *skinIt = FALSE;
            return FALSE;
        }
        text = kKey;
        *skinIt = TRUE;
        return TRUE;
    }
};

class CHost : public CWnd { };

COLORREF Pixel(HWND window, int x, int y)
{
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    HDC dc = GetDC(window);
    COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return colour;
}

std::vector<std::string>& Boxes()
{
    static std::vector<std::string> boxes;
    return boxes;
}

int RecordBox(HWND, const char* text, const char*, UINT)
{
    Boxes().push_back(text);
    return IDOK;
}

// The cursor the strip and the panel see, in screen coordinates.
POINT g_cursor = {-1000, -1000};

BOOL WINAPI TestCursor(POINT* at)
{
    *at = g_cursor;
    return TRUE;
}

void Mouse(HWND window, UINT msg, POINT at)
{
    SendMessageA(window, msg, msg == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MAKELPARAM(at.x, at.y));
}

class PopUpWndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string bin = testsupport::ProgramFolder();
        Boxes().clear();
        g_cursor = POINT{-1000, -1000};
        m_previousBox = SetLobbyMessageBox(&RecordBox);
        m_previousCursor = CUnderPopUpWnd::SetCursorSource(&TestCursor);
        ASSERT_TRUE(m_engine.Load((bin + "Glazel.dll").c_str()));
        g_skinListeners.SetUiThreadId(GetCurrentThreadId());
        m_key.Attach(&g_skinListeners);
        ASSERT_TRUE(m_engine.Start((bin + "SkinTheme\\basic\\Skin.xml").c_str()));
        ASSERT_TRUE(m_host.Create(nullptr, "strip host", WS_POPUP | WS_VISIBLE, CRect(20, 20, 320, 120),
                                  nullptr, 0));
        RECT rect = {3, 0, 288, 20};
        // The engine asks the new window's key during its creation, before
        // its handle is known here: the test skins it by key afterwards.
        ASSERT_NE(nullptr, m_engine.SkinEngineCreateControl(&m_strip, "personalinfownd", m_host,
                                                            WS_CHILD | WS_VISIBLE, 1004, &rect,
                                                            nullptr));
        m_key.strip = m_strip.m_hWnd;
        m_engine.SkinEngineSkinWindow(m_strip.m_hWnd, m_engine.GetHandle(), kKey, 0);
    }
    void TearDown() override
    {
        if (m_host.IsWindow())
            m_host.DestroyWindow();
        m_engine.Unload();
        m_key.Detach();
        g_skinListeners.SetUiThreadId(0);
        CUnderPopUpWnd::SetCursorSource(m_previousCursor);
        SetLobbyMessageBox(m_previousBox);
    }

    // A press and release at a client point of the strip.
    void Click(POINT at)
    {
        Mouse(m_strip, WM_LBUTTONDOWN, at);
        Mouse(m_strip, WM_LBUTTONUP, at);
    }
    static POINT InArrow()
    {
        RECT arrow = CPopUpWnd::ArrowRect();
        return POINT{arrow.left + 2, arrow.top + 2};
    }
    void LogIn()
    {
        m_strip.SetHeadPicture(nullptr, FALSE);
        m_strip.SetUserName("demo");
    }

    LobbyMessageBoxFn m_previousBox = nullptr;
    CUnderPopUpWnd::CursorSource m_previousCursor = nullptr;

    CSkinEngine m_engine;
    StripKey m_key;
    CHost m_host;
    CPopUpWnd m_strip;
};

TEST_F(PopUpWndTest, NameTextFollowsTheRightsValue)
{
    const struct {
        uint32_t rights;
        const char* text;
    } cases[] = {
        {1, "用 户 名: demo(普通玩家)"},
        {2, "用 户 名: demo(管理员)"},
        {0, "用 户 名: demo"},
        {3, "用 户 名: demo"},
    };
    for (const auto& c : cases) {
        m_strip.SetUserRight(c.rights);
        m_strip.SetUserName("demo");
        EXPECT_EQ(CString(c.text), m_strip.GetNameText()) << c.rights;
    }
    // A name given while logged out brings the strip back in.
    m_strip.SetHeadPicture(nullptr, TRUE);
    EXPECT_TRUE(m_strip.IsLoggedOut());
    m_strip.SetUserName("check");
    EXPECT_FALSE(m_strip.IsLoggedOut());
}

TEST_F(PopUpWndTest, ButtonsFromTheProgramsPicturesWorkOnlyWhileLoggedIn)
{
    ASSERT_TRUE(m_strip.CreateButtons());
    CSkinBitmapBtn& settings = m_strip.GetButton(CPopUpWnd::ID_SETTINGS);
    CSkinBitmapBtn& friends = m_strip.GetButton(CPopUpWnd::ID_FRIENDS);
    EXPECT_EQ(CRect(68, 29, 92, 53), settings.GetRect());
    EXPECT_EQ(CRect(102, 29, 126, 53), friends.GetRect());
    ASSERT_NE(nullptr, m_strip.GetToolTip());
    EXPECT_EQ(2, SendMessageA(m_strip.GetToolTip(), TTM_GETTOOLCOUNT, 0, 0));

    HICON head = LoadIcon(nullptr, IDI_APPLICATION);
    m_strip.SetHeadPicture(head, TRUE);
    EXPECT_FALSE(settings.IsEnabled());
    EXPECT_FALSE(friends.IsEnabled());
    // A press on a button while logged out is not taken by it.
    Mouse(m_strip, WM_LBUTTONDOWN, POINT{80, 40});
    EXPECT_FALSE(settings.HoldsCapture());
    Mouse(m_strip, WM_LBUTTONUP, POINT{80, 40});

    m_strip.SetHeadPicture(head, FALSE);
    EXPECT_EQ(head, m_strip.GetHeadIcon());
    EXPECT_TRUE(settings.IsEnabled());
    EXPECT_TRUE(friends.IsEnabled());
    Mouse(m_strip, WM_LBUTTONDOWN, POINT{80, 40});
    EXPECT_EQ(3, settings.GetState());  // pressed
    // The release runs "设置": the user information is read first, which
    // fails without a platform session and says so.
    Mouse(m_strip, WM_LBUTTONUP, POINT{80, 40});
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ(0u, Boxes()[0].find("读取用户信息失败。")) << Boxes()[0];
    // The picture drawn is the button's own, not the strip's background.
    COLORREF behind = Pixel(m_strip, 140, 40);
    EXPECT_NE(behind, Pixel(m_strip, 80, 41));
}

TEST_F(PopUpWndTest, ArrowBackgroundFollowsTheMouse)
{
    // The engine gave the strip the theme's four pictures and its height.
    for (int i = 0; i < CPersonalInfoWnd::BACKGROUND_COUNT; ++i)
        EXPECT_NE(nullptr, m_strip.GetBackground(i)) << i;
    EXPECT_EQ(62, m_strip.GetClientRect().Height());
    m_strip.SetHeadPicture(nullptr, FALSE);
    m_strip.SetUserName("demo");
    RECT arrow = CPopUpWnd::ArrowRect();
    POINT inside = {arrow.left + 2, arrow.top + 2};
    COLORREF normal = Pixel(m_strip, inside.x, inside.y);
    Mouse(m_strip, WM_MOUSEMOVE, inside);
    EXPECT_EQ(CPopUpWnd::ARROW_HOVER, m_strip.GetArrowState());
    EXPECT_NE(normal, Pixel(m_strip, inside.x, inside.y));
    Mouse(m_strip, WM_MOUSEMOVE, POINT{20, 50});
    EXPECT_EQ(CPopUpWnd::ARROW_NORMAL, m_strip.GetArrowState());
    Mouse(m_strip, WM_MOUSEMOVE, inside);
    SendMessageA(m_strip, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(CPopUpWnd::ARROW_NORMAL, m_strip.GetArrowState());
    EXPECT_EQ(normal, Pixel(m_strip, inside.x, inside.y));
}

TEST_F(PopUpWndTest, ArrowOpensThePanelBelowTheStripAndClosesIt)
{
    CUnderPopUpWnd& panel = m_strip.GetPanel();
    ASSERT_TRUE(panel.IsWindow());
    // A pop-up's owner is the top-level window of the strip it was given.
    EXPECT_EQ(m_host.m_hWnd, GetWindow(panel, GW_OWNER));
    EXPECT_FALSE(panel.IsWindowVisible());
    EXPECT_FALSE(IsWindowEnabled(panel.GetDlgItem(CUnderPopUpWnd::ID_SCORE)));

    // Logged out the arrow does nothing.
    m_strip.SetHeadPicture(nullptr, TRUE);
    Click(InArrow());
    EXPECT_FALSE(panel.IsWindowVisible());

    LogIn();
    Click(InArrow());
    ASSERT_TRUE(panel.IsWindowVisible());
    EXPECT_TRUE(panel.IsShown());
    EXPECT_NE(panel.m_hWnd, GetForegroundWindow());
    EXPECT_EQ(CPopUpWnd::ARROW_OPEN, m_strip.GetArrowState());
    CRect strip = m_strip.GetWindowRect();
    CRect placed = panel.GetWindowRect();
    EXPECT_EQ(strip.left, placed.left);
    EXPECT_EQ(strip.bottom, placed.top);
    EXPECT_EQ(strip.Width(), placed.Width());
    // The first opening lays the buttons out under the picture (5, 5) -
    // (81, 144): the height base becomes its bottom.
    EXPECT_EQ(144, panel.GetHeightBase());
    EXPECT_EQ(144 + 26, placed.Height());
    HWND modify = panel.GetDlgItem(CUnderPopUpWnd::ID_MODIFY);
    RECT button;
    GetWindowRect(modify, &button);
    MapWindowPoints(nullptr, panel, reinterpret_cast<POINT*>(&button), 2);
    EXPECT_EQ(81 + 29, button.left);
    EXPECT_EQ(144 - 19, button.top);
    EXPECT_EQ(65, button.right - button.left);

    Click(InArrow());
    EXPECT_FALSE(panel.IsWindowVisible());
    EXPECT_FALSE(panel.IsShown());
    EXPECT_EQ(CPopUpWnd::ARROW_NORMAL, m_strip.GetArrowState());

    // Logging out closes an open panel.
    Click(InArrow());
    ASSERT_TRUE(panel.IsWindowVisible());
    m_strip.SetHeadPicture(nullptr, TRUE);
    EXPECT_FALSE(panel.IsWindowVisible());
}

TEST_F(PopUpWndTest, APressBegunOnAButtonOpensNothing)
{
    LogIn();
    ASSERT_TRUE(m_strip.CreateButtons());
    // Pressed on "好友管理", released over the arrow.
    Mouse(m_strip, WM_LBUTTONDOWN, POINT{110, 40});
    Mouse(m_strip, WM_LBUTTONUP, InArrow());
    EXPECT_FALSE(m_strip.GetPanel().IsWindowVisible());
    // Pressed beside the arrow, released on it.
    Mouse(m_strip, WM_LBUTTONDOWN, POINT{200, 40});
    Mouse(m_strip, WM_LBUTTONUP, InArrow());
    EXPECT_FALSE(m_strip.GetPanel().IsWindowVisible());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(PopUpWndTest, LeavingBothWindowsClosesThePanel)
{
    LogIn();
    CUnderPopUpWnd& panel = m_strip.GetPanel();
    RedrawWindow(m_strip, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    Click(InArrow());
    ASSERT_TRUE(panel.IsWindowVisible());
    CRect strip = m_strip.GetWindowRect();
    CRect placed = panel.GetWindowRect();

    // The strip's leave with the cursor on the panel, then on the strip:
    // the panel stays, the timer leaves it too.
    g_cursor = POINT{placed.left + 20, placed.bottom - 10};
    SendMessageA(m_strip, WM_MOUSELEAVE, 0, 0);
    EXPECT_TRUE(panel.IsWindowVisible());
    g_cursor = POINT{strip.left + 20, strip.top + 5};
    SendMessageA(panel, WM_TIMER, CUnderPopUpWnd::TIMER_ID, 0);
    EXPECT_TRUE(panel.IsWindowVisible());

    // Out of both: the panel's own timer closes it, and the strip's arrow
    // follows.
    g_cursor = POINT{placed.right + 50, placed.bottom + 50};
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !panel.IsWindowVisible(); }));
    EXPECT_FALSE(panel.IsShown());
    EXPECT_EQ(CPopUpWnd::ARROW_NORMAL, m_strip.GetArrowState());

    // The strip's leave outside both closes it as well.
    Click(InArrow());
    ASSERT_TRUE(panel.IsWindowVisible());
    SendMessageA(m_strip, WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(panel.IsWindowVisible());
    EXPECT_EQ(CPopUpWnd::ARROW_NORMAL, m_strip.GetArrowState());
}

TEST(UnderPopUpWnd, PictureReplacedOnlyByAPictureColourAlways)
{
    CUnderPopUpWnd panel;
    EXPECT_EQ(RGB(0xB4, 0xDC, 0xFF), panel.GetFrameColour());
    panel.SetPicture(nullptr, RGB(1, 2, 3));
    EXPECT_EQ(nullptr, panel.GetPicture());
    EXPECT_EQ(RGB(1, 2, 3), panel.GetFrameColour());
    HDC screen = GetDC(nullptr);
    HBITMAP first = CreateCompatibleBitmap(screen, 4, 4);
    HBITMAP second = CreateCompatibleBitmap(screen, 4, 4);
    ReleaseDC(nullptr, screen);
    panel.SetPicture(first, RGB(4, 5, 6));
    panel.SetPicture(nullptr, RGB(7, 8, 9));
    EXPECT_EQ(first, panel.GetPicture());
    EXPECT_EQ(RGB(7, 8, 9), panel.GetFrameColour());
    panel.SetPicture(second, RGB(7, 8, 9));
    EXPECT_EQ(second, panel.GetPicture());
    BITMAP info;
    EXPECT_EQ(0, GetObjectA(first, sizeof info, &info));  // the old one deleted
}

}  // namespace
