// The compact download dialog under the lobby's skin engine with the default
// theme: the dialog and its picture name their keys when the engine asks,
// and wear the colours of the theme's sections for them.
#include "shell/skin_engine.h"
#include "shell/skin_listener.h"
#include "tests/updater/dialogs/dialog_harness.h"

namespace {

using testsupport::Near;

TEST(SkinnedDownloadDialog, CompactDialogWearsTheDefaultTheme)
{
    CSkinEngine engine;
    ASSERT_TRUE(engine.Load());
    g_skinListeners.SetUiThreadId(GetCurrentThreadId());
    ASSERT_TRUE(
        engine.Start((testsupport::ProgramFolder() + "SkinTheme\\basic\\Skin.xml").c_str()));

    dialogtest::CDialogHarness harness;
    testsupport::Screenshot shot;
    RECT client = {}, picture = {};
    bool captured = false;
    const int32_t result =
        harness.RunDownload(dialogtest::Info("斗地主", 1, 1000), 2, [&](HWND dialog) {
            EXPECT_TRUE(testsupport::WaitUntil([&] { return IsWindowVisible(dialog) != FALSE; }));
            EXPECT_EQ(0, dialogtest::SendProgress(dialog, WM_UPD_FILE_DONE, "x", 0, 400));
            dialogtest::SavePicture(dialog, "-1006");
            captured = testsupport::CaptureWindow(dialog, shot);
            // Client and picture rectangles in the picture's coordinates.
            RECT window;
            GetWindowRect(dialog, &window);
            GetClientRect(dialog, &client);
            MapWindowPoints(dialog, nullptr, reinterpret_cast<POINT*>(&client), 2);
            GetWindowRect(GetDlgItem(dialog, 1006), &picture);
            OffsetRect(&client, -window.left, -window.top);
            OffsetRect(&picture, -window.left, -window.top);
            SendMessageA(dialog, WM_UPD_RUN_DONE, 0, UPD_OK);
        });
    EXPECT_EQ(1, result);
    engine.Shutdown();
    ASSERT_TRUE(captured);

    const COLORREF themeBackground = RGB(0xF4, 0xF8, 0xFD);
    // The dialog's background beside its text, and the picture control's
    // area right of and below the 40-pixel picture.
    EXPECT_TRUE(Near(shot.At(client.right - 4, client.top + 4), themeBackground))
        << std::hex << shot.At(client.right - 4, client.top + 4);
    ASSERT_GT(picture.right - picture.left, 42);
    EXPECT_TRUE(Near(shot.At(picture.right - 2, picture.bottom - 2), themeBackground))
        << std::hex << shot.At(picture.right - 2, picture.bottom - 2);
    // The picture itself: its lit dot in the theme's dark blue.
    int lit = 0;
    for (int y = picture.top; y < picture.top + 40; ++y)
        for (int x = picture.left; x < picture.left + 40; ++x)
            lit += Near(shot.At(x, y), RGB(0x2B, 0x5F, 0x9E), 16);
    EXPECT_GT(lit, 4);
}

}  // namespace
