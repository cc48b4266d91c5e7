// Pictures of the login dialog on a real display, for a person to look at:
// build/artifacts/login_folded.png, login_unfolded.png and
// login_keyboard.png (with .bmp copies).
#include "login_test_support.h"

#include "tests/support/screenshot.h"
#include "tests/support/unique_name.h"

using namespace logintest;
using testsupport::CaptureScreen;
using testsupport::Screenshot;

namespace {

// Distinct colours in a picture (a blank or black capture has one or two).
size_t ColourCount(const Screenshot& capture)
{
    // The break at 51 entries keeps this linear search cheap on a large capture. The result is
    // therefore exact only up to 50, which is plenty for the limit of 8 that Save tests.
    std::vector<DWORD> seen;
    for (DWORD pixel : capture.pixels) {
        // Drops the top byte, so that pixels differing only there count as one colour.
        pixel &= 0xFFFFFF;
        bool known = false;
        for (DWORD colour : seen)
            known = known || colour == pixel;
        if (!known) {
            seen.push_back(pixel);
            if (seen.size() > 50)
                break;
        }
    }
    return seen.size();
}

void Save(const Screenshot& shot, const char* name)
{
    const std::string artifacts = testsupport::ArtifactFolder(BuildFolder());
    EXPECT_TRUE(testsupport::SaveBmp(shot, artifacts + name + ".bmp"));
    EXPECT_TRUE(testsupport::SavePng(shot, artifacts + name + ".png"));
    EXPECT_GT(ColourCount(shot), 8u) << name;
}

RECT WindowRect(HWND window)
{
    RECT rect;
    GetWindowRect(window, &rect);
    return rect;
}

}  // namespace

TEST(LoginScreenshot, FoldedUnfoldedAndWithItsKeyboard)
{
    LOGIN_CASE(
        {"System.ini", SystemIni("[MiscURL]\r\nClauseURL=http://example.invalid/terms\r\n")},
        {"config.ini",
         "[UserKey]\r\nNUM=1\r\nuser1name=demo\r\nuser1id=10001\r\n"
         "user1password=9bc26e70d3b626e3\r\n[LoginServer]\r\ncount=1\r\nsvrname1=一号服务器\r\n"
         "svraddr1=0100007f,6000\r\n"});
    CLoginRun run;
    ASSERT_TRUE(run.EngineReady());
    CLoginDlg dialog(run.Frame().m_hWnd);
    Screenshot folded, unfolded, keyboard;
    run.Run(dialog, [&](CDriver& d) {
        // The capture takes a rectangle of the screen, not the window's own contents, so another
        // window on top would end up in the picture. SWP_NOSIZE makes the two zeros for the size
        // ignored.
        SetWindowPos(d.Dialog(), HWND_TOPMOST, 40, 40, 0, 0, SWP_NOSIZE);
        Sleep(800);
        EXPECT_TRUE(CaptureScreen(WindowRect(d.Dialog()), folded));

        d.Click(IDC_LOGIN_ADVANCED);
        WaitUntil([&] { return TextOf(d.Item(IDC_LOGIN_ADVANCED)) == "高级设置↑"; });
        Sleep(600);
        EXPECT_TRUE(CaptureScreen(WindowRect(d.Dialog()), unfolded));

        d.Click(IDC_LOGIN_ADVANCED);
        HWND board = dialog.GetAccountPage().GetKeyboard().m_hWnd;
        // Posted and not sent: the call returns at once, and the wait below watches for the board
        // to appear.
        PostMessageA(d.Page(), WM_COMMAND, MAKEWPARAM(CLoginTab_name::kKeyboardButtonId, 0), 0);
        WaitUntil([&] { return IsWindowVisible(board) != FALSE; });
        Sleep(800);
        RECT both = WindowRect(d.Dialog());
        RECT boardRect = WindowRect(board);
        // The smallest rectangle around both windows. The later check that this picture is wider
        // than the folded one holds only if the board reaches past the dialog's side.
        UnionRect(&both, &both, &boardRect);
        EXPECT_TRUE(CaptureScreen(both, keyboard));
        d.CloseBox();
    });
    // An ASSERT, so a failed first capture ends the test here and no files are written from it.
    ASSERT_GT(folded.width, 100);
    EXPECT_GT(unfolded.height, folded.height);
    EXPECT_GT(keyboard.width, folded.width);
    Save(folded, "login_folded");
    Save(unfolded, "login_unfolded");
    Save(keyboard, "login_keyboard");
}
