// The registration wizard on each of its pages, skinned with the default
// theme on a real display, over the stand-in; pictures saved as
// build/artifacts/account_regist_<page>_<process>.png for a person to look
// at. The registration notice is taken while the registration runs.
#include "tests/account/regist_test_support.h"

#include "tests/shell/skin_theme_fixture.h"
#include "tests/support/screenshot.h"
#include "tests/support/unique_name.h"

#include <string>

namespace {

::testing::Environment* const g_theme =
    ::testing::AddGlobalTestEnvironment(new CControlsThemeEnvironment);

class RegistScreenshot : public registtest::RegistFixture { };

TEST_F(RegistScreenshot, EachPageInTheTheme)
{
    // Pictures are taken while the wizard runs and examined after it has closed; both arrays are
    // indexed by page number.
    testsupport::Screenshot shots[REGIST_PAGE_COUNT];
    bool taken[REGIST_PAGE_COUNT] = {};
    POINT line = {};
    COLORREF top = 0, bottom = 0;
    Run([&](CRegistDlg& w) {
        // Topmost at a fixed place, so that other windows do not cover it in the pictures.
        w.SetWindowPos(HWND_TOPMOST, 30, 30, 0, 0, SWP_NOSIZE);
        const auto take = [&](int page) {
            // Gives the new page time to paint before it is captured.
            testsupport::PumpMessagesFor(400);
            EXPECT_EQ(page, w.GetCurrentPage());
            taken[page] = testsupport::CaptureWindow(w, shots[page]);
        };
        take(0);
        Next(w);
        FillBase(w);
        take(1);
        Next(w);
        take(2);
        Next(w);
        // The two entries must match, or Next would be refused and the progress page never
        // reached.
        w.GetBankPage().SetDlgItemText(IDC_REG_BANK_PASSWORD, "box12345");
        w.GetBankPage().SetDlgItemText(IDC_REG_BANK_CONFIRM, "box12345");
        take(3);
        // Must stay well above the 400 ms that take spends pumping, or page 4 would be gone before
        // its picture.
        MRLT_SetLatency("MRL_UserRegister", 1500);
        RegisterWhile(w, [&] { take(4); });
        take(5);
        CRect rule;
        ::GetWindowRect(w.GetDlgItem(IDC_REGIST_LINE), &rule);
        CRect window = w.GetWindowRect();
        // Turned from screen to window coordinates, which the pictures use, and moved 20 pixels in
        // from the rule's left end. The rule belongs to the wizard, so one point serves all six
        // pages.
        line = {rule.left - window.left + 20, rule.top - window.top};
        top = w.GetTopLineColour();
        bottom = w.GetBottomLineColour();
    });
    // In page order, since the page number picks the name.
    const char* const names[] = {"welcome", "base", "extend", "bank", "progress", "finish"};
    for (int page = 0; page < REGIST_PAGE_COUNT; ++page) {
        ASSERT_TRUE(taken[page]) << names[page];
        EXPECT_TRUE(testsupport::SavePng(shots[page], testsupport::ArtifactFolder() +
                                                          "account_regist_" + names[page] + "_" +
                                                          std::to_string(GetCurrentProcessId()) +
                                                          ".png"));
        // The wizard's two-line rule above its buttons.
        EXPECT_TRUE(testsupport::Near(shots[page].At(line.x, line.y), top))
            << names[page] << " " << std::hex << shots[page].At(line.x, line.y);
        // The rule's second line lies one pixel below the first and has its own colour.
        EXPECT_TRUE(testsupport::Near(shots[page].At(line.x, line.y + 1), bottom))
            << names[page] << " " << std::hex << shots[page].At(line.x, line.y + 1);
    }
    EXPECT_TRUE(registtest::Boxes().empty());
}

}  // namespace
