// The main frame switched to the second theme through its skin manager, on
// a real display; the picture is saved as build/artifacts/second_theme.png
// for a person to look at.
#include "tests/lobby/skin_frame_fixture.h"
#include "tests/support/screenshot.h"

namespace {

const auto* g_theme = ::testing::AddGlobalTestEnvironment(new CControlsThemeEnvironment);

using skinframe::FrameWithThemes;
using skinframe::ManagerDriver;
using testsupport::Screenshot;

int CountNear(const Screenshot& shot, COLORREF colour, int top, int bottom)
{
    int n = 0;
    for (int y = top; y < bottom && y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            n += testsupport::Near(shot.At(x, y), colour);
    return n;
}

TEST_F(FrameWithThemes, SecondThemeScreenshot)
{
    m_frame.SetWindowPos(HWND_TOPMOST, 20, 20, 900, 640, SWP_SHOWWINDOW);
    testsupport::PumpMessagesFor(500);
    Screenshot before;
    ASSERT_TRUE(testsupport::CaptureWindow(m_frame.m_hWnd, before));
    RunSkinCommand([&](ManagerDriver& d) {
        d.Select("翡翠绿");
        d.Press(IDOK);
    });
    ASSERT_EQ("jade", StoredSkin());
    testsupport::PumpMessagesFor(800);
    Screenshot shot;
    ASSERT_TRUE(testsupport::CaptureWindow(m_frame.m_hWnd, shot));
    EXPECT_TRUE(testsupport::SavePng(shot, testsupport::ArtifactFolder() + "second_theme.png"));
    // The frame's background and borders went from the default theme's
    // blues (E8F0FA, 3A6EA5) to the second theme's greens (E6F4EA, 3A8A5A).
    const COLORREF blueBack = RGB(0xE8, 0xF0, 0xFA), greenBack = RGB(0xE6, 0xF4, 0xEA);
    const COLORREF blueLine = RGB(0x3A, 0x6E, 0xA5), greenLine = RGB(0x3A, 0x8A, 0x5A);
    EXPECT_GT(CountNear(before, blueBack, 0, before.height), before.width * 20);
    EXPECT_GT(CountNear(before, blueLine, 0, before.height), before.width);
    EXPECT_GT(CountNear(shot, greenBack, 0, shot.height), shot.width * 20);
    EXPECT_GT(CountNear(shot, greenLine, 0, shot.height), shot.width);
    EXPECT_EQ(0, CountNear(shot, blueBack, 0, shot.height));
    EXPECT_EQ(0, CountNear(shot, blueLine, 0, shot.height));
}

}  // namespace
