// The account settings dialog on each of its pages, skinned with the
// default theme on a real display, over the stand-in; pictures saved as
// build/artifacts/account_modify_<page>_<process>.png for a person to
// look at.
#include "tests/account/modify_test_support.h"

#include "tests/shell/skin_theme_fixture.h"
#include "tests/support/screenshot.h"
#include "tests/support/unique_name.h"

#include <string>

namespace {

::testing::Environment* const g_theme =
    ::testing::AddGlobalTestEnvironment(new CControlsThemeEnvironment);

// Opens a fresh modal dialog for each page index, fills in the extend and password pages, and
// captures the window while it is still up. The lambda given to Run leaves the picture, the tree's
// rectangle and the border colour in locals, because the dialog is gone once Run returns. Saving
// and pixel checks then work from those locals alone.
class ModifyScreenshot : public accounttest::ModifyDlgFixture { };

TEST_F(ModifyScreenshot, EachPageInTheTheme)
{
    // Indexed by page number, so the order must follow the page constants and there must be a name
    // for each page below MODIFY_PAGE_COUNT.
    const char* const names[] = {"base", "extend", "bind", "password"};
    for (int page = 0; page < MODIFY_PAGE_COUNT; ++page) {
        testsupport::Screenshot shot;
        bool taken = false;
        CRect tree;
        COLORREF border = 0;
        Run(page, [&](CModifyDlg& d) {
            d.SetWindowPos(HWND_TOPMOST, 30, 30, 0, 0, SWP_NOSIZE);
            if (page == MODIFY_PAGE_EXTEND) {
                CModiExtendInfoDlg& extend = d.GetExtendPage();
                ::SendDlgItemMessageA(extend, IDC_EXT_PROTECT, BM_SETCHECK, BST_CHECKED, 0);
                // BM_SETCHECK sends the parent no BN_CLICKED, so the click is made separately.
                Click(extend, IDC_EXT_PROTECT);
                extend.SetDlgItemText(IDC_EXT_REAL_NAME, "张三");
                extend.SetDlgItemText(IDC_EXT_EMAIL, "zs@example.com");
            }
            if (page == MODIFY_PAGE_PASSWORD)
                d.GetPasswordPage().SetDlgItemText(IDC_PWD_NEW, "secret");
            // Lets pending paint messages run before the window is captured.
            testsupport::PumpMessagesFor(600);
            taken = testsupport::CaptureWindow(d, shot);
            tree = d.GetTree().GetWindowRect();
            CRect window = d.GetWindowRect();
            // From screen to window coordinates, as the picture starts at the window's corner: a
            // tree at x 50 in a window at x 30 becomes 20.
            tree.OffsetRect(-window.left, -window.top);
            border = d.GetTreeBorderColour();
        });
        ASSERT_TRUE(taken) << names[page];
        EXPECT_TRUE(testsupport::SavePng(shot, testsupport::ArtifactFolder() + "account_modify_" +
                                                   names[page] + "_" +
                                                   std::to_string(GetCurrentProcessId()) + ".png"));
        // The theme's tree border, painted in the 1-pixel gap around the tree.
        EXPECT_EQ(RGB(0x3A, 0x6E, 0xA5), border);
        EXPECT_TRUE(testsupport::Near(shot.At(tree.left - 1, tree.top + 5), border))
            << std::hex << shot.At(tree.left - 1, tree.top + 5);
        // A rectangle's bottom is exclusive, so this row is already the first one below the tree.
        EXPECT_TRUE(testsupport::Near(shot.At(tree.left + 3, tree.bottom), border));
    }
    EXPECT_TRUE(accounttest::Boxes().empty());
}

}  // namespace
