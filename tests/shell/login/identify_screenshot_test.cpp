// Draws the identity check with its numeric keyboard in the default theme
// on a real display and saves a picture of both for a person to look at
// (build/artifacts/identify_check_<process>.png and .bmp).
#include "shell/login/identify_dlg.h"

#include "res/shell_res.h"
#include "shell/skin_engine.h"
#include "shell/controls/skin_images.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_window.h"
#include "tests/support/unique_name.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using testsupport::Near;
using testsupport::ProgramFolder;

struct Shot {
    testsupport::Screenshot capture;
    CRect picture;   // the code picture, in capture coordinates
    CRect keyboard;  // the keyboard, in capture coordinates
    bool taken = false;
};

void TakeShot(CDialog* dialog, void* context)
{
    Shot& shot = *static_cast<Shot*>(context);
    CIdentifyDlg& dlg = *static_cast<CIdentifyDlg*>(dialog);
    dlg.SetWindowPos(nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dlg.ShowWindow(SW_SHOW);
    dlg.SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // A few digits typed on the keyboard and the code, as a user would.
    for (char ch : {'1', '2', '3'})
        dlg.SendMessage(WM_USER + 1, 0, ch);
    dlg.SetDlgItemText(IDC_IDENTIFY_CODE, "aB7");
    testsupport::PumpMessagesFor(800);
    CRect whole = dlg.GetWindowRect();
    CRect keyboard = dlg.GetKeyboard().GetWindowRect();
    whole.right = std::max(whole.right, keyboard.right);
    whole.bottom = std::max(whole.bottom, keyboard.bottom);
    shot.taken = testsupport::CaptureScreen(whole, shot.capture);
    CRect picture = dlg.GetPictureRect();
    dlg.ClientToScreen(&picture);
    picture.OffsetRect(-whole.left, -whole.top);
    keyboard.OffsetRect(-whole.left, -whole.top);
    shot.picture = picture;
    shot.keyboard = keyboard;
    dlg.EndDialog(IDCANCEL);
}

TEST(IdentifyScreenshot, IdentityCheckWithItsKeyboard)
{
    CSkinEngine engine;
    ASSERT_TRUE(engine.Load());
    g_skinListeners.SetUiThreadId(GetCurrentThreadId());
    ASSERT_TRUE(engine.Start((ProgramFolder() + "SkinTheme\\basic\\Skin.xml").c_str()));
    SetSkinImageEngine(&engine);

    CTestWindow parent;
    CIdentifyDlg dlg(parent.Get());
    LOGIN_VERIFY_BLOCK block = {};
    const uint32_t code = 34u << 24 | 10u << 16 | 6u << 8 | 58u;  // "aB7z"
    const uint32_t request = 1;
    std::memcpy(block.challenge, &code, 4);
    std::memcpy(block.challenge + 4, &request, 4);
    dlg.SetVerifyBlock(&block);
    Shot shot;
    CDialog::SetModalHook(&TakeShot, &shot);
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    CDialog::SetModalHook(nullptr, nullptr);
    ASSERT_TRUE(shot.taken);

    const std::string name =
        testsupport::ArtifactFolder() + "identify_check_" + std::to_string(GetCurrentProcessId());
    EXPECT_TRUE(testsupport::SavePng(shot.capture, name + ".png"));

    // The code picture: its grey background with dark glyph ink on it.
    int grey = 0, ink = 0;
    for (int y = shot.picture.top; y < shot.picture.bottom; ++y)
        for (int x = shot.picture.left; x < shot.picture.right; ++x) {
            DWORD p = shot.capture.At(x, y);
            grey += Near(p, RGB(220, 220, 220));
            ink += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 400;
        }
    int area = shot.picture.Width() * shot.picture.Height();
    EXPECT_GT(grey, area / 2);
    EXPECT_GT(ink, 20);
    // The keyboard beside the dialog, in the theme's colours.
    EXPECT_GT(shot.keyboard.Width(), 100);
    int keyboardPixels = 0;
    for (int y = shot.keyboard.top; y < shot.keyboard.bottom; ++y)
        for (int x = shot.keyboard.left; x < shot.keyboard.right; ++x)
            keyboardPixels += !Near(shot.capture.At(x, y), RGB(0, 0, 0));
    EXPECT_GT(keyboardPixels, shot.keyboard.Width() * shot.keyboard.Height() / 2);
    SetSkinImageEngine(nullptr);
    engine.Shutdown();
}

}  // namespace
