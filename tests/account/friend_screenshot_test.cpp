// The friend window with both icon sizes and its details panel, and the
// personal-info strip with its panel open, skinned with the default theme
// on a real display over the stand-in; pictures saved as
// build/artifacts/account_friends_<what>_<process>.png for a person to
// look at.
#include "tests/account/modify_test_support.h"

#include "account/friend_manager_dlg.h"
#include "account/popup_wnd.h"
#include "tests/shell/skin_theme_fixture.h"
#include "tests/support/screenshot.h"
#include "tests/support/unique_name.h"

#include <string>

namespace {

::testing::Environment* const g_theme =
    ::testing::AddGlobalTestEnvironment(new CControlsThemeEnvironment);

// The cursor position OverTheStrip reports, in screen coordinates. It is a global because the
// cursor source is a plain function that gets no context, and it has to be set before that
// function is installed.
POINT g_over;

// Has the signature of GetCursorPos and takes its place, so the open panel does not depend on
// where the real mouse happens to be.
BOOL WINAPI OverTheStrip(POINT* at)
{
    *at = g_over;
    return TRUE;
}

// Answers each call with a constant and keeps nothing, because these tests look at the friend
// window alone and never at a frame's own list.
class NoFrame : public CFriendFrame {
public:
    int UpdateFriendId(uint64_t, BOOL) override { return 1; }
    int GetFriendCount() const override { return 0; }
    int AddFriendsToRooms(const uint64_t*, int) override { return 0; }
    int RemoveFriendsFromRooms(const uint64_t*, int) override { return 0; }
};

// Builds the windows, brings them into the state wanted for a picture and saves it. A few sizes
// and pixels are checked on the way; the rest is left to the eye of whoever opens the files.
class FriendScreenshot : public accounttest::ModifyDlgFixture {
protected:
    // Pumps messages first so that pending paints and timers are done before the capture. The shot
    // belongs to the caller, who can check pixels in it afterwards. A failed ASSERT leaves only
    // this helper and the test goes on. The process id in the name keeps separate runs from
    // writing over each other.
    void Save(HWND window, const char* what, testsupport::Screenshot& shot)
    {
        testsupport::PumpMessagesFor(400);
        ASSERT_TRUE(testsupport::CaptureWindow(window, shot)) << what;
        EXPECT_TRUE(testsupport::SavePng(shot, testsupport::ArtifactFolder() + "account_friends_" +
                                                   what + "_" +
                                                   std::to_string(GetCurrentProcessId()) + ".png"));
    }
};

TEST_F(FriendScreenshot, WindowInBothIconSizesAndTheDetails)
{
    // The friends are added on the platform before the dialog exists, so that LoadFriends has
    // something to find.
    for (const char* name : {"风清扬", "小明", "快乐小猪", "阿强", "check"}) {
        PLAYER_LIST_ENTRY entry;
        ASSERT_EQ(0u, LC_AddToPlayerList2(1, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(name)),
                                          1, &entry, m_window.Get()));
    }
    // Declared before the dialog and so destroyed after it, because the dialog is given a pointer
    // to the frame.
    NoFrame frame;
    CFriendManagerDlg dialog;
    dialog.SetFrame(&frame);
    ASSERT_TRUE(dialog.Create(IDD_FRIEND_MANAGER, m_window.Get()));
    ASSERT_EQ(0, dialog.LoadFriends());
    CFriendInfoDlg& panel = dialog.GetInfoPanel();
    // Leaves the panel's width and 40 pixels more free to the left of the window, so there is room
    // for the details on that side.
    dialog.SetWindowPos(HWND_TOPMOST, panel.GetWindowRect().Width() + 40, 30, 0, 0, SWP_NOSIZE);
    dialog.ShowWindow(SW_SHOW);
    // The theme's buttons and colours.
    const CRect add = dialog.GetButton(CFriendManagerDlg::ID_ADD).GetRect();
    EXPECT_EQ(63, add.Width());
    EXPECT_EQ(25, add.Height());

    // A click on 阿强 opens the details beside the window.
    COwnerTreeCtrl& tree = dialog.GetTree();
    // The second row is 阿强 although that name was added fourth, so the rows do not follow the
    // order of adding. The name is asserted before the row's rectangle is used for the click.
    OWNER_TREE_NODE* item = tree.GetChildItem(dialog.GetGroup());
    item = tree.GetNextSibling(item);
    ASSERT_STREQ("阿强", item->text);
    SendMessageA(tree, WM_LBUTTONDOWN, MK_LBUTTON,
                 MAKELPARAM(item->itemRect.left + 30, item->itemRect.top + 10));
    ASSERT_TRUE(panel.IsWindowVisible());
    panel.SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    testsupport::Screenshot large, details, small;
    Save(dialog, "large", large);
    Save(panel, "details", details);
    // The profile picture's frame around (5, 8) of the panel's client area.
    POINT edge = {4, 20};
    // At counts from the corner of the captured window, borders included, so the client point goes
    // to screen coordinates first and the window's origin is taken off. With the window at (100,
    // 100) and a border of 3, client (4, 20) is screen (107, 123) and so (7, 23) in the picture.
    MapWindowPoints(panel, nullptr, &edge, 1);
    CRect window = panel.GetWindowRect();
    EXPECT_TRUE(testsupport::Near(details.At(edge.x - window.left, edge.y - window.top),
                                  RGB(0x00, 0x78, 0xB0)));
    dialog.SendMessage(WM_COMMAND, CFriendManagerDlg::ID_MENU_SMALL, 0);
    Save(dialog, "small", small);
    // The node was fetched before the switch to small icons and is read again after it, so the
    // switch has to change the height in place and keep the node alive.
    EXPECT_EQ(28u, item->height);
    EXPECT_TRUE(accounttest::Boxes().empty());
}

TEST_F(FriendScreenshot, StripAndItsPanel)
{
    CSkinEngine& engine = CControlsThemeEnvironment::Engine();
    CWnd host;
    ASSERT_TRUE(host.CreateEx(WS_EX_TOPMOST, "Static", "strip host", WS_POPUP | WS_VISIBLE,
                              CRect(30, 30, 330, 100), nullptr, 0));
    CPopUpWnd strip;
    RECT rect = {3, 4, 288, 20};
    ASSERT_NE(nullptr, engine.SkinEngineCreateControl(&strip, "personalinfownd", host,
                                                      WS_CHILD | WS_VISIBLE, 1004, &rect,
                                                      nullptr));
    // Skinning works on the window handle, so it follows the creation of the control.
    engine.SkinEngineSkinWindow(strip.m_hWnd, engine.GetHandle(),
                                "Lobby.Content.LeftPane.PersonalInfo", 0);
    strip.CreateButtons();
    strip.SetUserRight(1);
    strip.SetUserName("demo");
    strip.SetHeadPicture(LoadIcon(nullptr, IDI_APPLICATION), FALSE);
    CUnderPopUpWnd& panel = strip.GetPanel();
    HDC screen = GetDC(nullptr);
    HBITMAP picture = CreateCompatibleBitmap(screen, 76, 139);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, picture);
    RECT all = {0, 0, 76, 139};
    HBRUSH fill = CreateSolidBrush(RGB(0x4F, 0x86, 0xC6));
    FillRect(dc, &all, fill);
    DeleteObject(fill);
    // Takes the bitmap out of the memory DC before that is deleted, since a bitmap can be selected
    // into one DC at a time and the panel is to draw it next.
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    panel.SetPicture(picture, RGB(0x4F, 0x86, 0xC6));
    panel.SetUserIdText("10001");
    panel.SetSignatureText("今天手气好");
    RedrawWindow(strip, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);

    // The panel stays open while the cursor the strip and panel read is
    // over the strip.
    g_over = POINT{40, 20};
    ClientToScreen(strip, &g_over);
    CUnderPopUpWnd::CursorSource previous = CUnderPopUpWnd::SetCursorSource(&OverTheStrip);
    RECT arrow = CPopUpWnd::ArrowRect();
    // Two pixels inside the arrow's corner, so that both the press and the release land on it.
    const LPARAM at = MAKELPARAM(arrow.left + 2, arrow.top + 2);
    SendMessageA(strip, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(strip, WM_LBUTTONUP, 0, at);
    ASSERT_TRUE(panel.IsWindowVisible());
    panel.SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    testsupport::Screenshot both;
    // Strip and panel are separate windows, so one rectangle is built from the strip's top and
    // sides and the panel's bottom, and captured from the screen.
    CRect area = strip.GetWindowRect();
    area.bottom = panel.GetWindowRect().bottom;
    testsupport::PumpMessagesFor(300);
    EXPECT_TRUE(panel.IsWindowVisible());
    ASSERT_TRUE(testsupport::CaptureScreen(area, both));
    EXPECT_TRUE(testsupport::SavePng(both, testsupport::ArtifactFolder() +
                                               "account_friends_strip_" +
                                               std::to_string(GetCurrentProcessId()) + ".png"));
    EXPECT_EQ(CString("今天手气好"), panel.GetDlgItemText(CUnderPopUpWnd::ID_SIGNATURE));
    // The host goes first, taking the strip with it as its child, so the strip is gone before the
    // real cursor is read again.
    host.DestroyWindow();
    CUnderPopUpWnd::SetCursorSource(previous);
}

}  // namespace
