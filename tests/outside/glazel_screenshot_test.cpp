// A skinned dialog with Glazel's tab control and an HTML view showing a
// page, drawn on a real display and saved as
// build/artifacts/tab_and_html_view.png for a person to look at.
#include "outside/glazel/include/glazel_controls.h"
#include "shell/html_view.h"
#include "shell/skin_engine.h"
#include "shell/skin_listener.h"
#include "tests/outside/glazel_test_res.h"
#include "tests/support/screenshot.h"
#include "tests/support/unique_name.h"

#include "fx/dialog.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

using testsupport::Distance;
using testsupport::ProgramFolder;
using testsupport::PumpMessagesFor;

// The dialog and its tab take keys of the default theme.
class Keys : public CSkinChangeListener {
public:
    // Both handles stay null until OnInitDialog fills them in, so a name query for a real window
    // before then is answered with skinIt FALSE.
    HWND dialog = nullptr;
    HWND tab = nullptr;
    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override
    {
        // Queries of other kinds leave text and skinIt untouched.
        if (kind != SKIN_QUERY_NAME)
            return FALSE;
        // The HTML view's window ends here too and is refused a skin.
        if (window != dialog && window != tab) {
            *skinIt = FALSE;
            return FALSE;
        }
        text = window == dialog ? "SingleBorder.Dlg" : "Login.ContentWnd.Tab";
        *skinIt = TRUE;
        return TRUE;
    }
};

class ShowcaseDialog : public CDialog {
public:
    // The references are kept, so the engine and the keys must outlive the dialog; the test
    // declares them first.
    ShowcaseDialog(CSkinEngine& engine, Keys& keys)
        : CDialog(IDD_GLAZEL_TEST_DLG), m_engine(engine), m_keys(keys)
    { }
    CSkinTabCtrl tab;
    CSkinHtmlView view;

    BOOL OnInitDialog() override
    {
        // The dialog's handle is recorded before the tab is created, the tab's own only once its
        // creation returns.
        m_keys.dialog = m_hWnd;
        RECT tabRect = {8, 8, 200, 30};
        m_keys.tab = m_engine.SkinEngineCreateControl(
            &tab, "tabctrl", m_hWnd, WS_CHILD | WS_VISIBLE | 0x204, 1003, &tabRect, nullptr);
        if (!m_keys.tab)
            return -1;
        tab.InsertItem(0, "用户名");
        tab.InsertItem(1, "用户ID");
        // Index 1 is the second item, the one whose colour the test samples.
        tab.SetCurSel(1);
        view.SetNoScroll(1);
        if (!view.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{8, 40, 290, 160}, m_hWnd, 400))
            return -1;
        view.SetBorderColors(RGB(0xC0, 0x30, 0x30), static_cast<COLORREF>(-1));
        return TRUE;
    }

private:
    CSkinEngine& m_engine;
    Keys& m_keys;
};

TEST(GlazelScreenshot, TabControlAndHtmlViewInASkinnedDialog)
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    // The process id keeps runs at the same time apart; CreateDirectoryA fails on an existing
    // folder, so the test starts with an empty one.
    std::string folder =
        std::string(temp) + "glazel_screenshot_" + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    std::string page = folder + "\\notice.htm";
    FILE* file = std::fopen(page.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    const char html[] = "<html><head><title>游戏公告</title></head><body>欢迎来到游戏大厅！"
                        "今晚八点有比赛，请准时参加。</body></html>";
    // The array's size counts the closing zero, which must not go into the page.
    std::fwrite(html, 1, sizeof html - 1, file);
    std::fclose(file);

    CSkinEngine engine;
    ASSERT_TRUE(engine.Load());
    g_skinListeners.SetUiThreadId(GetCurrentThreadId());
    Keys keys;
    // Attached before the engine starts and the dialog exists, so the listener is in place for
    // their queries.
    keys.Attach(&g_skinListeners);
    ASSERT_TRUE(engine.Start((ProgramFolder() + "SkinTheme\\basic\\Skin.xml").c_str()));

    ShowcaseDialog dialog(engine, keys);
    // OnInitDialog runs inside Create, so the tab and the view are there when it returns.
    ASSERT_TRUE(dialog.Create(IDD_GLAZEL_TEST_DLG));
    dialog.SetWindowText("大厅公告");
    // The capture reads the screen, so a window on top would spoil it; SWP_NOSIZE makes the two
    // zeros ignored.
    dialog.SetWindowPos(HWND_TOPMOST, 20, 20, 0, 0, SWP_NOSIZE);
    dialog.ShowWindow(SW_SHOW);
    dialog.view.Navigate(page.c_str());
    // Loading needs the message loop, and the document must exist before its title and CSS are
    // used.
    PumpMessagesFor(500);
    ASSERT_TRUE(dialog.view.GetBrowser().HasDocument());
    EXPECT_EQ("游戏公告", dialog.view.GetBrowser().GetTitle());
    dialog.view.GetBrowser().SetBodyCss("color:#1E3C64;background-color:#FFF8DC");
    // Repaints frame, client area and children before returning, so the new CSS and the skin are
    // both drawn.
    RedrawWindow(dialog.m_hWnd, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpMessagesFor(500);

    CRect rect = dialog.GetWindowRect();
    testsupport::Screenshot shot;
    ASSERT_TRUE(testsupport::CaptureScreen(rect, shot));

    // The page's CSS background inside the view, the view's red ring, the
    // selected tab's colour of the theme and the engine's caption colour.
    CRect view = dialog.view.GetWindowRect();
    // From screen to picture coordinates: with the dialog at 20, 20, a screen point 30, 70 is
    // pixel 10, 50.
    view.OffsetRect(-rect.left, -rect.top);
    EXPECT_LE(Distance(shot.ColourAt(view.right - 6, view.bottom - 6), RGB(0xFF, 0xF8, 0xDC)), 6);
    EXPECT_EQ(RGB(0xC0, 0x30, 0x30), shot.ColourAt(view.left, view.top + 10));
    RECT item;
    ASSERT_TRUE(dialog.tab.GetItemRect(1, &item));
    // Near the item's lower left corner, to keep clear of its label.
    POINT at = {item.left + 3, item.bottom - 3};
    MapWindowPoints(dialog.tab.m_hWnd, nullptr, &at, 1);
    EXPECT_EQ(RGB(0xFF, 0xFF, 0xFF), shot.ColourAt(at.x - rect.left, at.y - rect.top));
    // The client area's top on the screen, less the window's top, is the height of caption and
    // frame; half of it, say 15 of 30, is a row inside the caption.
    POINT client = {0, 0};
    ClientToScreen(dialog.m_hWnd, &client);
    // The section's border colour as the active caption, or its blend with
    // the background while another window is active.
    COLORREF caption = shot.ColourAt(rect.Width() - 40, (client.y - rect.top) / 2);
    EXPECT_TRUE(caption == RGB(0x2B, 0x5F, 0x9E) || caption == RGB(0x83, 0xA3, 0xCA))
        << std::hex << caption;

    std::string png = testsupport::ArtifactFolder() + "tab_and_html_view.png";
    // An old picture is removed first, so a failed save cannot pass for a new one.
    DeleteFileA(png.c_str());
    EXPECT_TRUE(testsupport::SavePng(shot, png));

    // The dialog goes while the engine and listener still serve it.
    dialog.DestroyWindow();
    engine.Shutdown();
    keys.Detach();
    DeleteFileA(page.c_str());
    // Removes only an empty folder, hence the page is deleted before it.
    RemoveDirectoryA(folder.c_str());
}

}  // namespace
