// Both soft keyboards and a skinned button in each of its four states,
// shown on a real display and saved as build/artifacts/<suite>.<test>.png.
#include "shell/controls/gdi_image.h"
#include "shell/controls/skin_bitmap_btn.h"
#include "shell/controls/soft_key_wnd.h"
#include "tests/shell/controls/control_test_util.h"
#include "tests/shell/skin_theme_fixture.h"
#include "tests/support/screenshot.h"
#include "tests/support/unique_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

::testing::Environment* const g_theme =
    ::testing::AddGlobalTestEnvironment(new CControlsThemeEnvironment);

// Four buttons, one per state.
class CButtonPanel : public CWnd {
public:
    // The panel paints these itself in OnPaint and hands them mouse events by direct calls.
    CSkinBitmapBtn buttons[4];

    // Call after the panel's window exists, because the buttons are created on m_hWnd.
    void MakeButtons()
    {
        static const char* const kCaptions[4] = {"正常", "悬停", "按下", "禁用"};
        void* source = GetSkinImageSource();
        for (int i = 0; i < 4; ++i) {
            buttons[i].Create(m_hWnd, 200 + i, LoadSkinImage(source, "button.normal"),
                              LoadSkinImage(source, "button.hover"),
                              LoadSkinImage(source, "button.pressed"),
                              LoadSkinImage(source, "button.disabled"),
                              CSkinBitmapBtn::kNoTransparentColour, CSkinBitmapBtn::IMAGE_BITMAPS);
            // Button i starts at x = 10 + 90 * i, which gives 10, 100, 190 and 280. The mouse
            // points below and the pixel checks in the test rely on this spacing.
            buttons[i].MoveTo(10 + i * 90, 10);
            buttons[i].SetText(kCaptions[i]);
        }
        // Points are in the panel's coordinates: x = 110 is 10 pixels into button 1, and x = 200
        // is 10 pixels into button 2. No button-up follows, so button 2 stays pressed for the
        // picture.
        buttons[1].OnMouseMove(0, CPoint(110, 20));
        buttons[2].OnLButtonDown(MK_LBUTTON, CPoint(200, 20));
        buttons[3].Enable(FALSE);
    }

protected:
    void OnPaint()
    {
        CPaintDC dc(m_hWnd);
        dc.FillSolidRect(GetClientRect(), RGB(255, 255, 255));
        for (CSkinBitmapBtn& b : buttons)
            b.Paint(dc);
    }
    FX_DECLARE_MESSAGE_MAP()
};

// OnPaint is not virtual; this entry is what routes WM_PAINT to it.
FX_BEGIN_MESSAGE_MAP(CButtonPanel, CWnd)
FX_ON_WM_PAINT(OnPaint)
FX_END_MESSAGE_MAP()

using testsupport::Distance;

using testsupport::PumpMessagesFor;

TEST(ControlsScreenshot, KeyboardsAndButtonStates)
{
    ASSERT_TRUE(GdiPlusEnsureStarted());
    CButtonPanel panel;
    ASSERT_TRUE(
        panel.CreateEx(0, nullptr, "", WS_POPUP | WS_BORDER, CRect(20, 20, 400, 64), nullptr, 0));
    panel.MakeButtons();
    panel.ShowWindow(SW_SHOWNOACTIVATE);

    CSoftKeyWnd full;
    BuildFullLayout(full);
    ASSERT_TRUE(full.Create(panel));
    full.PlaceAt(20, 190);
    full.ShowWindow(SW_SHOWNOACTIVATE);
    // Shift latched: its pressed look, and the shifted symbols in black.
    for (const CSoftKey& k : full.GetKeys())
        if (k.GetChar() == 0 && k.GetShifted() == SK_SHIFT) {
            // Key rectangles are relative to the keyboard's client area, so the centre can go into
            // the mouse messages unchanged. The down and up together make one click, and Shift
            // stays latched after it.
            CPoint c = k.GetRect().CenterPoint();
            full.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y));
            full.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(c.x, c.y));
        }

    CSoftKeyNumWnd numeric;
    BuildNumericLayout(numeric);
    ASSERT_TRUE(numeric.Create(panel));
    numeric.PlaceAt(400, 190);
    numeric.ShowWindow(SW_SHOWNOACTIVATE);
    // Gives the windows time to appear. UpdateWindow then forces any paint still due, and the
    // second wait lets the result reach the screen before it is captured.
    PumpMessagesFor(500, PumpMessages);
    panel.UpdateWindow();
    full.UpdateWindow();
    numeric.UpdateWindow();
    PumpMessagesFor(200, PumpMessages);

    const int width = 640, height = 210;
    testsupport::Screenshot shot;
    // The capture starts at the screen's origin, so screen coordinates serve directly as pixel
    // positions in the shot.
    ASSERT_TRUE(testsupport::CaptureScreen(RECT{0, 0, width, height}, shot));

    // Each button's top border in its state's colour.
    CRect panelClient = panel.GetClientRect();
    // The panel has a border, so its client area does not start at the window's corner. The
    // buttons are placed in client coordinates and need this origin.
    panel.ClientToScreen(&panelClient);
    // Normal and hover share a border colour, so the fills below are what tells those two apart.
    const COLORREF borders[4] = {RGB(0x1F, 0x4E, 0x87), RGB(0x1F, 0x4E, 0x87),
                                 RGB(0x16, 0x39, 0x5F), RGB(0x9A, 0x9A, 0x9A)};
    const COLORREF fills[4] = {RGB(0x6F, 0xA3, 0xE0), RGB(0x9C, 0xC4, 0xF2), RGB(0x2A, 0x5F, 0x9E),
                               RGB(0xE4, 0xE4, 0xE4)};
    for (int i = 0; i < 4; ++i) {
        int x = panelClient.left + 10 + i * 90;
        int y = panelClient.top + 10;
        // For button 2 this samples 10 + 180 + 5 = 195 pixels from the client's left edge. The
        // border must match exactly, while the fill one row down may differ by a distance of up to
        // 12.
        EXPECT_EQ(shot.ColourAt(x + 5, y), borders[i]) << "button " << i;
        EXPECT_LE(Distance(shot.ColourAt(x + 3, y + 1), fills[i]), 12) << "button " << i;
    }
    // The full keyboard's background colour in its top-left gap; the numeric
    // keyboard's background picture.
    CRect fullRect = full.GetWindowRect();
    EXPECT_EQ(shot.ColourAt(fullRect.left, fullRect.top), RGB(0xD6, 0xE4, 0xF5));
    CRect numRect = numeric.GetWindowRect();
    EXPECT_LE(Distance(shot.ColourAt(numRect.left + 2, numRect.top + 2), RGB(0xEA, 0xF2, 0xFB)), 6);
    // A key's normal image at the first key of each keyboard.
    const CSoftKey& firstFull = full.GetKeys()[1];
    EXPECT_EQ(shot.ColourAt(fullRect.left + firstFull.GetRect().left + 5,
                            fullRect.top + firstFull.GetRect().top),
              RGB(0x7F, 0x9D, 0xB9));

    std::string file = testsupport::ArtifactPath(".png");
    // Removes a picture left by an earlier run, so that finding the file afterwards shows this run
    // wrote it.
    DeleteFileA(file.c_str());
    EXPECT_TRUE(testsupport::SavePng(shot, file));
    EXPECT_NE(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
