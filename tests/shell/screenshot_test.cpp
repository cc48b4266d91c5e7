// Draws the progress box in the default theme on a real display and saves
// a picture of it (build/artifacts/<suite>.<test>.png and .bmp) for a
// person to look at.
#include "shell/op_dlg.h"
#include "shell/skin_engine.h"
#include "shell/skin_listener.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/support/screenshot.h"
#include "tests/support/unique_name.h"

namespace {

using testsupport::ProgramFolder;

using testsupport::Near;
using testsupport::PumpMessagesFor;
using testsupport::Screenshot;

class ScreenshotRequester : public COwnerCallback {
public:
    COPProgressDlg* box = nullptr;
    Screenshot capture;
    bool captured = false;

    int OnOwnerCall(int, int, int) override
    {
        SetWindowPos(box->m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        PumpMessagesFor(800);
        captured = testsupport::CaptureWindow(box->m_hWnd, capture);
        return 0;
    }
};

TEST(SkinnedDialogScreenshot, ProgressBoxInTheDefaultTheme)
{
    CSkinEngine engine;
    ASSERT_TRUE(engine.Load());
    g_skinListeners.SetUiThreadId(GetCurrentThreadId());
    std::string theme = ProgramFolder() + "SkinTheme\\basic\\Skin.xml";
    ASSERT_TRUE(engine.Start(theme.c_str()));

    ScreenshotRequester requester;
    COPProgressDlg box(nullptr);
    requester.box = &box;
    int result = -1;
    box.SetOperation(&requester, 1, "正在进入房间，请稍候...", &result);
    EXPECT_EQ(IDOK, box.DoModal());
    ASSERT_TRUE(requester.captured);
    const Screenshot& shot = requester.capture;
    ASSERT_GT(shot.width, 100);

    EXPECT_TRUE(testsupport::SaveBmp(shot, testsupport::ArtifactPath(".bmp")));
    EXPECT_TRUE(testsupport::SavePng(shot, testsupport::ArtifactPath(".png")));

    // The theme's colours for "SingleBorder.Dlg": background DCE8F6 over
    // most of the box, and the (smoothed) dark text across its middle.
    int background = 0, text = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            DWORD pixel = shot.pixels[static_cast<size_t>(y * shot.width + x)];
            background += Near(pixel, RGB(0xDC, 0xE8, 0xF6));
            int sum =
                static_cast<int>(((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF));
            bool middle = y > shot.height / 3 && y < shot.height * 2 / 3 && x > shot.width / 5 &&
                x < shot.width * 4 / 5;
            text += middle && sum < 450;
        }
    }
    EXPECT_GT(background, static_cast<int>(shot.pixels.size()) / 2);
    EXPECT_GT(text, 50);
    engine.Shutdown();
}

}  // namespace
