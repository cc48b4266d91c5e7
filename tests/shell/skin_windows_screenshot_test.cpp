// Pictures of the shell's skinned windows in the default theme on a real
// display, saved under build/artifacts for a person to look at: the skin
// manager showing the second theme's preview, the floating system-message
// window and a notice.
#include "shell/float_msg_wnd.h"
#include "shell/notices.h"
#include "shell/skin_change_dlg.h"
#include "tests/shell/skin_theme_fixture.h"
#include "tests/support/screenshot.h"
#include "tests/support/unique_name.h"
#include "tests/support/wait.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

// Initialised before main runs, which registers the environment in time for the tests. The
// framework owns the object and deletes it.
const auto* g_theme = ::testing::AddGlobalTestEnvironment(new CControlsThemeEnvironment);

using testsupport::Near;
using testsupport::Screenshot;

int CountNear(const Screenshot& shot, COLORREF colour, int tolerance = 8)
{
    int n = 0;
    for (DWORD pixel : shot.pixels)
        n += Near(pixel, colour, tolerance);
    return n;
}

// Hands the dialog the default theme as the stored choice and ignores requests to save, so the run
// changes no setting.
class StoredBasic : public CSkinChangeHost {
public:
    void GetSkinFile(BOOL save, CString& path) override
    {
        if (!save)
            path = (testsupport::ProgramFolder() + "SkinTheme\\basic\\Skin.xml").c_str();
    }
    int MinimizeWindow(RECT*) override { return 1; }
    int RestoreWindow() override { return 1; }
};

// Written by the UI thread in the modal hook and polled by the driver thread, hence atomic.
std::atomic<HWND> g_dialog{nullptr};

TEST(SkinWindowsScreenshot, SkinManagerShowingTheSecondTheme)
{
    g_skinListeners.SetUiThreadId(GetCurrentThreadId());
    StoredBasic host;
    CSkinChangeDlg dialog;
    dialog.SetHost(&host);
    // Set before DoModal, which does not return until the dialog closes; the hook is how the
    // driver learns the window's handle.
    CDialog::SetModalHook([](CDialog* shown, void*) { g_dialog = shown->m_hWnd; }, nullptr);
    Screenshot shot;
    bool captured = false;
    // DoModal keeps the UI thread busy, so a second thread has to select the theme, take the
    // picture and close the dialog.
    std::thread driver([&] {
        if (!testsupport::WaitUntil([] { return g_dialog.load() && IsWindowVisible(g_dialog); }))
            return;
        HWND window = g_dialog.load();
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        HWND tree = GetDlgItem(window, 1067);
        // The root is the first entry and its next sibling the second theme. The tree macros send
        // messages, so the work is done on the dialog's own thread.
        TreeView_SelectItem(tree, TreeView_GetNextSibling(tree, TreeView_GetRoot(tree)));
        // Leaves the dialog time to load and draw the preview before the picture is taken.
        Sleep(800);
        captured = testsupport::CaptureWindow(window, shot);
        SendMessageA(GetDlgItem(window, IDCANCEL), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    // The driver writes shot and captured without a lock, so they may be read only after the join.
    driver.join();
    CDialog::SetModalHook(nullptr, nullptr);
    ASSERT_TRUE(captured);
    EXPECT_TRUE(testsupport::SavePng(shot, testsupport::ArtifactFolder() + "skin_manager.png"));
    // The dialog's background (bkClr E8F0FA), the second theme's preview
    // (its caption band 28784C) and the tree's frame (3A6EA5).
    EXPECT_GT(CountNear(shot, RGB(0xE8, 0xF0, 0xFA)), shot.width * shot.height / 5);
    // 28784C is RGB(40, 120, 76); at least 2001 pixels near it must be found.
    EXPECT_GT(CountNear(shot, RGB(40, 120, 76)), 200 * 10);
    EXPECT_GT(CountNear(shot, RGB(0x3A, 0x6E, 0xA5)), 200);
}

TEST(SkinWindowsScreenshot, FloatingMessageWindow)
{
    g_skinListeners.SetUiThreadId(GetCurrentThreadId());
    CFloatMsgWnd window;
    ASSERT_TRUE(window.Create());
    RECT work = {};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // A rectangle 248 wide and 156 high, 20 pixels from the right edge and resting on the bottom
    // of the work area.
    window.SetShowRect(work.right - 268, work.bottom - 156, work.right - 20, work.bottom);
    window.AddMessage("来自\"斗地主新手房\"的系统消息:",
                      "本房间将于今晚二十二点维护，请各位玩家提前结束游戏。");
    window.AddMessage("来自\"象棋房\"的系统消息:", "欢迎光临。");
    // The window reaches its place while this thread handles messages, so the wait must pump them
    // rather than sleep.
    ASSERT_TRUE(testsupport::PumpUntil(
        [&] { return window.GetWindowRect().top == window.GetShowRect().top; }));
    testsupport::PumpMessagesFor(500);
    Screenshot shot;
    ASSERT_TRUE(testsupport::CaptureWindow(window.m_hWnd, shot));
    EXPECT_TRUE(testsupport::SavePng(shot, testsupport::ArtifactFolder() + "float_msg.png"));
    // The title's red-orange (0x1167FF) and the text's blue, smoothed at
    // their edges, and the bar's top colour.
    int orange = 0, blue = 0;
    for (DWORD pixel : shot.pixels) {
        // Pixels hold red in bits 16 to 23, while a COLORREF has it in the low byte. The title's
        // 0x1167FF is thus red 255, green 103, blue 17, which passes the orange test with r - b =
        // 238. Ranges are used because smoothed edges mix the text colour with the background.
        int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        orange += r > 200 && g > 60 && g < 200 && b < 160 && r - b > 80;
        blue += b > 150 && b - r > 80 && b - g > 80;
    }
    EXPECT_GT(orange, 40);
    EXPECT_GT(blue, 40);
    EXPECT_GT(CountNear(shot, RGB(220, 232, 246), 6), 100);
}

TEST(SkinWindowsScreenshot, Notice)
{
    g_skinListeners.SetUiThreadId(GetCurrentThreadId());
    CHint4Dlg notice;
    notice.SetMessage("您确定要离开房间吗？正在进行的游戏将会结束。", 20);
    ASSERT_TRUE(notice.Create(0, nullptr));
    notice.SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    notice.ShowWindow(SW_SHOW);
    // The notice is not modal, so this thread must pump messages for it to be painted.
    testsupport::PumpMessagesFor(600);
    Screenshot shot;
    ASSERT_TRUE(testsupport::CaptureWindow(notice.m_hWnd, shot));
    EXPECT_TRUE(testsupport::SavePng(shot, testsupport::ArtifactFolder() + "notice.png"));
    // The 20 given to SetMessage appears on the Cancel button and still stands after the 600 ms
    // above.
    EXPECT_STREQ("取消(20)", notice.GetDlgItemText(IDCANCEL));
    // The default theme's background behind the text.
    EXPECT_GT(CountNear(shot, RGB(0xE8, 0xF0, 0xFA)), shot.width * shot.height / 4);
    notice.DestroyWindow();
}

}  // namespace
