/*
 * Drives a password edit through focus changes and key messages and checks the balloon that warns
 * about Caps Lock. The key state comes from a replaceable function, so the tests switch Caps Lock
 * through g_capsOn and leave the real keyboard alone. The fixture builds a parent with this edit
 * and a plain second one, turns the warning on and pumps the queue, so the balloon exists before a
 * test body starts. The earlier key state source is put back afterwards.
 */
#include "shell/controls/edit_ex.h"
#include "tests/shell/controls/control_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

bool g_capsOn = false;
SHORT WINAPI FakeKeyState(int key)
{
    // Bit 0 is the toggle bit of GetKeyState, so 1 reads as switched on but not held down.
    return key == VK_CAPITAL && g_capsOn ? 1 : 0;
}

class EditExTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_capsOn = false;
        previous = SetCapsKeyStateSource(&FakeKeyState);
        ASSERT_TRUE(parent.CreateHidden(300, 120, WS_POPUP | WS_VISIBLE));
        SetForegroundWindow(parent);
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | ES_PASSWORD,
                                CRect(10, 10, 200, 34), parent, 1022));
        ASSERT_TRUE(
            other.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 50, 200, 74), parent, 1023));
        edit.SetCapsWarning(TRUE);
        // Any queued message of the edit makes its balloon.
        edit.PostMessage(WM_NULL);
        PumpMessages();
    }
    void TearDown() override { SetCapsKeyStateSource(previous); }

    bool Shown() const
    {
        return edit.IsBalloonShown() && edit.GetBalloon() && IsWindowVisible(edit.GetBalloon());
    }
    void PressCaps()
    {
        g_capsOn = !g_capsOn;  // the toggle bit already shows the new state
        edit.SendMessage(WM_KEYDOWN, VK_CAPITAL, 1);
    }

    CapsKeyStateFn previous = nullptr;
    CRecordingWnd parent;
    CEditEx edit;
    CEdit other;
};

TEST_F(EditExTest, BalloonIsMadeOnceWithItsTitleAndText)
{
    HWND balloon = edit.GetBalloon();
    ASSERT_NE(balloon, nullptr);
    EXPECT_TRUE(GetWindowLongPtrA(balloon, GWL_STYLE) & TTS_BALLOON);
    EXPECT_EQ(SendMessageA(balloon, TTM_GETTOOLCOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessageA(balloon, TTM_GETMAXTIPWIDTH, 0, 0), 300);
    TOOLINFOA info = {};
    info.cbSize = TTTOOLINFOA_V2_SIZE;
    info.hwnd = edit.m_hWnd;
    char text[512] = {};
    info.lpszText = text;
    SendMessageA(balloon, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&info));
    // The control hands back at most 79 characters of a tip.
    const std::string expected = "保持大写锁定打开可能会使您错误输入密码。\n\n在输入密码前，您应该"
                                 "按\"Caps Lock\"键来将其关闭";
    // Only as many bytes as came back are compared with the start of the expected text, and the
    // minimum of 60 keeps an empty answer from passing as a match.
    ASSERT_GE(strlen(text), 60u);
    EXPECT_EQ(expected.compare(0, strlen(text), text), 0) << text;
    edit.PostMessage(WM_NULL);
    PumpMessages();
    EXPECT_EQ(edit.GetBalloon(), balloon);
}

TEST_F(EditExTest, FocusWithCapsLockOnShowsTheBalloonAtTheCaret)
{
    g_capsOn = true;
    edit.SetFocus();
    ASSERT_EQ(GetFocus(), edit.m_hWnd);
    EXPECT_TRUE(Shown());
    POINT caret = {};
    GetCaretPos(&caret);
    // The caret is in client coordinates and the balloon in screen ones. The balloon sits half the
    // edit's height below the caret: the edit is 24 high, so 12 pixels.
    edit.ClientToScreen(&caret);
    EXPECT_EQ(edit.GetBalloonPosition().x, caret.x);
    EXPECT_EQ(edit.GetBalloonPosition().y, caret.y + edit.GetWindowRect().Height() / 2);
    // Leaving the edit hides it.
    other.SetFocus();
    EXPECT_FALSE(Shown());
}

TEST_F(EditExTest, CapsLockKeySwitchesTheBalloon)
{
    edit.SetFocus();
    EXPECT_FALSE(Shown());
    PressCaps();
    EXPECT_TRUE(Shown());
    PressCaps();
    EXPECT_FALSE(Shown());
    PressCaps();
    EXPECT_TRUE(Shown());
    // Typing hides it; it comes back with the next focus.
    edit.SendMessage(WM_CHAR, 'A', 1);
    EXPECT_EQ(edit.GetWindowTextLength(), 1);
    EXPECT_FALSE(Shown());
    other.SetFocus();
    edit.SetFocus();
    EXPECT_TRUE(Shown());
}

TEST_F(EditExTest, WarningOffNeverShows)
{
    edit.SetCapsWarning(FALSE);
    g_capsOn = true;
    edit.SetFocus();
    EXPECT_FALSE(Shown());
    // Two presses take the state from on to off and back to on, so neither change may show the
    // balloon.
    PressCaps();
    PressCaps();
    EXPECT_FALSE(Shown());
}

}  // namespace
