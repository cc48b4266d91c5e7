// The strongbox window on its options page, the strongbox login and the
// creation dialog, skinned with the default theme on a real display over
// the stand-in; pictures saved as build/artifacts/account_bank_<name>_
// <process>.png for a person to look at.
#include "tests/account/bank_test_support.h"

#include "tests/shell/skin_theme_fixture.h"
#include "tests/support/screenshot.h"

#include <string>

namespace {

::testing::Environment* const g_theme =
    ::testing::AddGlobalTestEnvironment(new CControlsThemeEnvironment);

// Saves pictures of the strongbox window and of its two modal dialogs, and compares one pixel with
// the theme. The window is modeless, so the test creates, captures and destroys it directly. The
// dialogs are captured inside Drive while DoModal runs, since they are gone once it returns.
class BankScreenshot : public banktest::BankFixture {
protected:
    static std::string File(const char* name)
    {
        return testsupport::ArtifactFolder() + "account_bank_" + name + "_" +
               std::to_string(GetCurrentProcessId()) + ".png";
    }
};

TEST_F(BankScreenshot, WindowOnItsOptionsPage)
{
    STRONGBOX_SETTINGS settings = {1, 0, 1, 600};
    int64_t balance = 0;
    GAME_KIND_LIST kinds = {0, nullptr};
    CBankDlg bank;
    // The window is given the addresses of these locals before it is created. They are declared
    // ahead of it and so outlive it.
    bank.SetContext(&kinds, &balance, &settings);
    ASSERT_TRUE(bank.Create(IDD_BANK, m_window.Get()));
    bank.SetWindowPos(HWND_TOPMOST, 30, 30, 0, 0, SWP_NOSIZE);
    bank.ShowWindow(SW_SHOW);
    CTreeCtrl& tree = bank.GetTree();
    // Walks the top-level entries by their text, so the test does not depend on their order. If
    // none matches, item ends as null and the ASSERT stops before it is selected.
    HTREEITEM item = tree.GetRootItem();
    while (item && tree.GetItemText(item) != CString("选项"))
        item = tree.GetNextSiblingItem(item);
    ASSERT_TRUE(item);
    tree.SelectItem(item);
    testsupport::PumpMessagesFor(600);
    testsupport::Screenshot shot;
    ASSERT_TRUE(testsupport::CaptureWindow(bank, shot));
    EXPECT_TRUE(testsupport::SavePng(shot, File("options")));
    // The theme's tree border, in the 1-pixel gap around the tree.
    CRect at = tree.GetWindowRect();
    CRect window = bank.GetWindowRect();
    // Both rectangles are in screen coordinates, while the picture starts at the window's corner.
    // With the window at 30 and the tree at 45, the tree begins at 15 in the picture and the
    // border is read at 14.
    at.OffsetRect(-window.left, -window.top);
    EXPECT_EQ(RGB(0x3A, 0x6E, 0xA5), bank.GetTreeBorderColour());
    // The colour itself was checked against the theme just before, so a failure here means that it
    // was not painted. Near allows a small difference, and five pixels down keeps clear of the
    // corner.
    EXPECT_TRUE(testsupport::Near(shot.At(at.left - 1, at.top + 5), bank.GetTreeBorderColour()))
        << std::hex << shot.At(at.left - 1, at.top + 5);
    bank.DestroyWindow();
}

TEST_F(BankScreenshot, LoginAndCreation)
{
    for (UINT id : {UINT(IDD_BANK_LOGIN), UINT(IDD_CREATE_BANK)}) {
        testsupport::Screenshot shot;
        bool taken = false;
        Drive(id, [&](CDialog& d) {
            d.SetWindowPos(HWND_TOPMOST, 30, 30, 0, 0, SWP_NOSIZE);
            d.ShowWindow(SW_SHOW);
            d.SetDlgItemText(IDC_BANK_PASSWORD, "secret");
            testsupport::PumpMessagesFor(600);
            // The result is only stored here. An ASSERT would leave the function before Cancel and
            // the modal dialog would stay open.
            taken = testsupport::CaptureWindow(d, shot);
            Click(d, IDCANCEL);
        });
        if (id == IDD_BANK_LOGIN) {
            CBankLoginDlg login(m_window.Get());
            login.DoModal();
        } else {
            CCreateBankDlg create;
            create.DoModal();
        }
        ASSERT_TRUE(taken) << id;
        EXPECT_TRUE(testsupport::SavePng(shot, File(id == IDD_BANK_LOGIN ? "login" : "create")));
    }
    EXPECT_TRUE(accounttest::Boxes().empty());
}

}  // namespace
