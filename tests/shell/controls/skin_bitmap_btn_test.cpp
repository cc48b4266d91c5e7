/*
 * Calls the mouse handlers of a button directly with client points and checks the three things it
 * can change: pixels on an off-screen canvas, the Win32 mouse capture, and the commands a hidden
 * recording window receives. The state images are solid colours, so a single sampled pixel tells
 * which one was drawn. Show and Enable take no point and read the mouse through the global
 * g_skinBtnMouseSource, which the fixture saves and puts back so that a fake can stand in for it.
 * Later tests cover captions, colour keys, three-part stretching and the different image sources.
 */
#include "shell/controls/gdi_image.h"
#include "shell/controls/skin_bitmap_btn.h"
#include "tests/shell/controls/control_test_util.h"
#include "tests/shell/controls/controls_test_res.h"

#include <gtest/gtest.h>

namespace {

const COLORREF kNormal = RGB(200, 0, 0);
const COLORREF kHover = RGB(0, 200, 0);
const COLORREF kPressed = RGB(0, 0, 200);
const COLORREF kDisabled = RGB(90, 90, 90);
// Wider than 16 bits on purpose of the check below: the command carries just the low word, 0x2345.
const UINT kId = 0x12345;

class SkinBitmapBtnTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(owner.CreateHidden());
        saved = g_skinBtnMouseSource;
    }
    // Both are state outside the fixture: the mouse source is a global and the capture belongs to
    // the thread, so either would leak into the next test.
    void TearDown() override
    {
        g_skinBtnMouseSource = saved;
        ReleaseCapture();
    }

    // The 40 x 20 images at (10, 10) cover 10..49 by 10..29. Right and bottom are exclusive, so
    // (49, 29) is the last point on the button and (50, 30) is already off it.
    void CreateButton(CSkinBitmapBtn& button, bool withDisabled = true)
    {
        button.Create(owner, kId, SolidBitmap(40, 20, kNormal), SolidBitmap(40, 20, kHover),
                      SolidBitmap(40, 20, kPressed),
                      withDisabled ? SolidBitmap(40, 20, kDisabled) : nullptr,
                      CSkinBitmapBtn::kNoTransparentColour, CSkinBitmapBtn::IMAGE_BITMAPS);
        button.MoveTo(10, 10);
    }

    // Samples the centre of the button as CreateButton places it. White is none of the image
    // colours, so a white result means nothing was painted there.
    COLORREF Drawn(CSkinBitmapBtn& button)
    {
        CTestCanvas canvas(100, 60, RGB(255, 255, 255));
        button.Paint(canvas.dc());
        return canvas.At(30, 20);
    }

    size_t Commands() const { return owner.sent.size(); }

    CRecordingWnd owner;
    SKIN_BTN_MOUSE_SOURCE saved;
};

TEST_F(SkinBitmapBtnTest, StatesAndTheirImages)
{
    CSkinBitmapBtn button;
    CreateButton(button);
    EXPECT_EQ(button.GetRect(), CRect(10, 10, 50, 30));
    EXPECT_EQ(Drawn(button), kNormal);

    // Hovering takes the capture for the owner window, so the owner goes on getting mouse moves
    // once the cursor has left the button and can reset it.
    EXPECT_TRUE(button.OnMouseMove(0, CPoint(20, 20)));
    EXPECT_EQ(button.GetState(), 2);
    EXPECT_EQ(GetCapture(), owner.m_hWnd);
    EXPECT_TRUE(button.HoldsCapture());
    EXPECT_EQ(Drawn(button), kHover);

    // The press changes the image but sends nothing; the command waits for the release.
    EXPECT_TRUE(button.OnLButtonDown(MK_LBUTTON, CPoint(20, 20)));
    EXPECT_EQ(Drawn(button), kPressed);
    EXPECT_EQ(Commands(), 0u);

    // Released on the last pixel inside. The cursor is still over the button, so the state falls
    // back to hover (2), not to normal (1).
    EXPECT_TRUE(button.OnLButtonUp(0, CPoint(49, 29)));
    EXPECT_EQ(button.GetState(), 2);
    ASSERT_EQ(Commands(), 1u);
    // 0x12345 cut to its low word is 0x2345. The high word, where WM_COMMAND has its notification
    // code, must stay 0.
    EXPECT_EQ(owner.sent[0].wParam, static_cast<WPARAM>(0x2345));
    EXPECT_EQ(owner.sent[0].lParam, 0);

    // Off the button: normal again and the capture goes.
    EXPECT_FALSE(button.OnMouseMove(0, CPoint(50, 30)));
    EXPECT_EQ(button.GetState(), 1);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(button.HoldsCapture());

    // Disabling swaps the image without a state of its own: GetState still says 1 while the
    // disabled picture is drawn.
    button.Enable(FALSE);
    EXPECT_EQ(Drawn(button), kDisabled);
    EXPECT_FALSE(button.OnLButtonDown(MK_LBUTTON, CPoint(20, 20)));
    EXPECT_FALSE(button.OnLButtonUp(0, CPoint(20, 20)));
    EXPECT_EQ(button.GetState(), 1);
    EXPECT_EQ(Commands(), 1u);
    EXPECT_EQ(button.OnMouseLeave(), TRUE);  // inert
}

TEST_F(SkinBitmapBtnTest, ReleaseOverTheButtonAloneSendsTheCommand)
{
    CSkinBitmapBtn button;
    CreateButton(button);
    // A press beside the button is refused and leaves no trace, yet the release that follows on
    // the button sends the command. The button does not remember where the press began.
    EXPECT_FALSE(button.OnLButtonDown(MK_LBUTTON, CPoint(80, 50)));
    EXPECT_TRUE(button.OnLButtonUp(0, CPoint(15, 15)));
    EXPECT_EQ(Commands(), 1u);
    // Press on it, release beside it: nothing.
    EXPECT_TRUE(button.OnLButtonDown(MK_LBUTTON, CPoint(15, 15)));
    EXPECT_FALSE(button.OnLButtonUp(0, CPoint(80, 50)));
    EXPECT_EQ(Commands(), 1u);
    EXPECT_EQ(button.GetState(), 1);
}

TEST_F(SkinBitmapBtnTest, DisabledWithoutItsImageDrawsTheNormalOne)
{
    CSkinBitmapBtn button;
    // With a null disabled image, painting must fall back to the normal one instead of leaving a
    // hole.
    CreateButton(button, false);
    button.Enable(FALSE);
    EXPECT_EQ(Drawn(button), kNormal);
}

TEST_F(SkinBitmapBtnTest, HiddenButtonNeitherDrawsNorReacts)
{
    CSkinBitmapBtn button;
    CreateButton(button);
    button.Show(FALSE);
    EXPECT_EQ(Drawn(button), RGB(255, 255, 255));
    EXPECT_FALSE(button.OnLButtonUp(0, CPoint(20, 20)));
    EXPECT_FALSE(button.OnMouseMove(0, CPoint(20, 20)));
    EXPECT_EQ(Commands(), 0u);
    EXPECT_EQ(GetCapture(), nullptr);
}

// Static members, because the mouse source holds plain function pointers that cannot carry an
// object. A test sets the three values before the button reads them.
struct FakeMouse {
    static POINT cursor;
    static bool swapped;
    static int down;  // the virtual key that is down, or 0
    static BOOL WINAPI CursorPos(POINT* p)
    {
        *p = cursor;
        return TRUE;
    }
    // The high bit marks a key as down, as in the Win32 key state calls. With down at 0 no real
    // key code matches, so nothing is pressed.
    static SHORT WINAPI KeyState(int key) { return key == down ? static_cast<SHORT>(0x8000) : 0; }
    static int WINAPI Metrics(int index)
    {
        // Just the swap setting is faked; other metrics still come from the system.
        return index == SM_SWAPBUTTON ? (swapped ? 1 : 0) : GetSystemMetrics(index);
    }
};
POINT FakeMouse::cursor;
bool FakeMouse::swapped;
int FakeMouse::down;

TEST_F(SkinBitmapBtnTest, ShowingReadsThePrimaryButton)
{
    g_skinBtnMouseSource = {&FakeMouse::CursorPos, &FakeMouse::KeyState, &FakeMouse::Metrics};
    POINT over = {20, 20};
    // The cursor position is in screen coordinates, while the button's rectangle is in the owner's
    // client area.
    ClientToScreen(owner, &over);
    // State 3 needs the primary button down over the control. With swapped buttons that is
    // VK_RBUTTON, so VK_LBUTTON in the last case counts as no press and gives hover (2).
    struct Case {
        bool swapped;
        int down;
        int state;
    } cases[] = {
        {false, VK_LBUTTON, 3},
        {false, 0, 2},
        {true, VK_RBUTTON, 3},  // swapped: the primary button is the right-hand one
        {true, VK_LBUTTON, 2},
    };
    for (const auto& c : cases) {
        CSkinBitmapBtn button;
        CreateButton(button);
        // Hidden first, so that Show(TRUE) is the change that reads the mouse.
        button.Show(FALSE);
        FakeMouse::cursor = over;
        FakeMouse::swapped = c.swapped;
        FakeMouse::down = c.down;
        button.Show(TRUE);
        EXPECT_EQ(button.GetState(), c.state) << c.swapped << " " << c.down;
        // Frees the capture that hovering may have taken, so the next button starts from the same
        // situation.
        ReleaseCapture();
    }
    // Enabling again re-reads the mouse the same way; the cursor is elsewhere.
    CSkinBitmapBtn button;
    CreateButton(button);
    button.Enable(FALSE);
    FakeMouse::cursor = {0, 0};
    button.Enable(TRUE);
    EXPECT_EQ(button.GetState(), 1);
}

TEST_F(SkinBitmapBtnTest, WithoutImagesTheButtonIsEmptyAndNeverReacts)
{
    CSkinBitmapBtn button;
    button.Create(owner, kId, nullptr, nullptr, nullptr, nullptr,
                  CSkinBitmapBtn::kNoTransparentColour, 0);
    // Size comes from the images; without them the rectangle is empty and even its own corner (0,
    // 0) is not a hit.
    EXPECT_TRUE(button.GetRect().IsRectEmpty());
    EXPECT_FALSE(button.OnLButtonDown(MK_LBUTTON, CPoint(0, 0)));
    EXPECT_FALSE(button.OnLButtonUp(0, CPoint(0, 0)));
    EXPECT_EQ(Commands(), 0u);
    // Not created at all: inert.
    CSkinBitmapBtn unowned;
    EXPECT_FALSE(unowned.OnLButtonUp(0, CPoint(0, 0)));
    EXPECT_EQ(unowned.OnMouseLeave(), TRUE);
}

// A button takes the capture just when the owner does not have it yet. If b sees the move first, a
// still holds it, so b hovers without it; a then releases, and nobody has the capture. If a goes
// first, it is free by the time b asks.
TEST_F(SkinBitmapBtnTest, CaptureMovesBetweenButtonsOnlyInOneOrder)
{
    for (bool newFirst : {true, false}) {
        CSkinBitmapBtn a, b;
        CreateButton(a);
        CreateButton(b);
        // Puts b at 60..99, so (70, 20) is on b and off a.
        b.MoveTo(60, 10);
        ASSERT_TRUE(a.OnMouseMove(0, CPoint(20, 20)));
        ASSERT_TRUE(a.HoldsCapture());
        CPoint onB(70, 20);
        if (newFirst) {
            b.OnMouseMove(0, onB);
            a.OnMouseMove(0, onB);
            EXPECT_FALSE(b.HoldsCapture());
            EXPECT_EQ(GetCapture(), nullptr);
        } else {
            a.OnMouseMove(0, onB);
            b.OnMouseMove(0, onB);
            EXPECT_TRUE(b.HoldsCapture());
            EXPECT_EQ(GetCapture(), owner.m_hWnd);
        }
        EXPECT_FALSE(a.HoldsCapture());
        EXPECT_EQ(b.GetState(), 2);
        ReleaseCapture();
    }
}

TEST_F(SkinBitmapBtnTest, CaptionMovesOnePixelWhenPressed)
{
    CSkinBitmapBtn button;
    // White images for the three states hide the canvas, so black pixels can come from the caption
    // alone.
    button.Create(owner, kId, SolidBitmap(40, 20, RGB(255, 255, 255)),
                  SolidBitmap(40, 20, RGB(255, 255, 255)), SolidBitmap(40, 20, RGB(255, 255, 255)),
                  nullptr, CSkinBitmapBtn::kNoTransparentColour, 0);
    button.SetText("登录");
    CTestCanvas hover(40, 20), pressed(40, 20);
    button.DrawState(hover.dc(), 2);
    button.DrawState(pressed.dc(), 3);
    int black = 0;
    // Stops one short of 40 x 20 because each pixel is compared with its neighbour at (x + 1, y +
    // 1).
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 39; ++x) {
            bool ink = hover.At(x, y) == RGB(0, 0, 0);
            black += ink;
            EXPECT_EQ(ink, pressed.At(x + 1, y + 1) == RGB(0, 0, 0)) << x << "," << y;
        }
    // Without ink the comparisons above would match trivially, so some text must really be there.
    EXPECT_GT(black, 10);
}

TEST_F(SkinBitmapBtnTest, TransparentColourIsSkipped)
{
    CSkinBitmapBtn button;
    // The whole image has the key colour, so painting must leave the canvas as it was. The second
    // button draws the same picture without a key, and there it covers the canvas.
    button.Create(owner, kId, SolidBitmap(40, 20, RGB(255, 0, 255)), nullptr, nullptr, nullptr,
                  RGB(255, 0, 255), 0);
    CTestCanvas canvas(40, 20, RGB(1, 2, 3));
    button.Paint(canvas.dc());
    EXPECT_EQ(canvas.At(5, 5), RGB(1, 2, 3));
    CSkinBitmapBtn plain;
    plain.Create(owner, kId, SolidBitmap(40, 20, RGB(255, 0, 255)), nullptr, nullptr, nullptr,
                 CSkinBitmapBtn::kNoTransparentColour, 0);
    plain.Paint(canvas.dc());
    EXPECT_EQ(canvas.At(5, 5), RGB(255, 0, 255));
}

TEST_F(SkinBitmapBtnTest, ThreePartStretch)
{
    // A 30 x 10 image: red left, green middle, blue right, 10 pixels each.
    HBITMAP image = SolidBitmap(30, 10, RGB(0, 0, 255));
    {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, image);
        RECT left = {0, 0, 10, 10}, middle = {10, 0, 20, 10};
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), green = CreateSolidBrush(RGB(0, 255, 0));
        FillRect(dc, &left, red);
        FillRect(dc, &middle, green);
        DeleteObject(red);
        DeleteObject(green);
        // A bitmap can be selected into one DC at a time, so it must leave this one before the
        // button draws from it.
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    CSkinBitmapBtn button;
    button.Create(owner, kId, image, nullptr, nullptr, nullptr,
                  CSkinBitmapBtn::kNoTransparentColour, 0);
    // After the first two numbers come three source rectangles as left, top, right, bottom. At
    // width 100 the ends keep their 10 pixels and the middle fills the other 80, x = 10..89. So 89
    // is the last green column, and 105 lies beyond the button.
    button.SetStretch(2, 100, 0, 0, 10, 10, 10, 0, 20, 10, 20, 0, 30, 10);
    EXPECT_EQ(button.GetRect(), CRect(0, 0, 100, 10));
    CTestCanvas canvas(120, 10);
    button.Paint(canvas.dc());
    EXPECT_EQ(canvas.At(5, 5), RGB(255, 0, 0));
    EXPECT_EQ(canvas.At(50, 5), RGB(0, 255, 0));
    EXPECT_EQ(canvas.At(89, 5), RGB(0, 255, 0));
    EXPECT_EQ(canvas.At(95, 5), RGB(0, 0, 255));
    EXPECT_EQ(canvas.At(105, 5), RGB(0, 0, 0));
}

TEST_F(SkinBitmapBtnTest, PicturesAndResources)
{
    CSkinBitmapBtn pictures;
    pictures.Create(owner, kId, CGdiImage::FromMemory(kTestPng, sizeof kTestPng), nullptr, nullptr,
                    nullptr, CSkinBitmapBtn::kNoTransparentColour, CSkinBitmapBtn::IMAGE_GDIPLUS);
    pictures.MoveTo(3, 4);
    // The picture is 4 x 3, so at (3, 4) it ends at (7, 7). Canvas point (5, 6) below is picture
    // point (2, 2).
    EXPECT_EQ(pictures.GetRect(), CRect(3, 4, 7, 7));
    CTestCanvas canvas(10, 10);
    pictures.Paint(canvas.dc());
    EXPECT_EQ(canvas.At(3, 4), RGB(255, 0, 0));
    EXPECT_EQ(canvas.At(5, 6), RGB(0, 0, 255));
    pictures.Destroy();
    EXPECT_EQ(pictures.GetOwner(), nullptr);
    EXPECT_TRUE(pictures.GetRect().IsRectEmpty());

    CSkinBitmapBtn resources;
    ASSERT_TRUE(resources.CreateFromResources(owner, kId, IDB_TEST_BTN_NORMAL, IDB_TEST_BTN_HOVER,
                                              IDB_TEST_BTN_PRESSED, IDB_TEST_BTN_DISABLED,
                                              CSkinBitmapBtn::kNoTransparentColour));
    EXPECT_EQ(resources.GetRect(), CRect(0, 0, 80, 24));
    // States 1 to 4 each need an image here; 4 is the disabled picture, which GetState does not
    // report in the tests above.
    for (int state = 1; state <= 4; ++state)
        EXPECT_NE(resources.GetStateImage(state), nullptr) << state;
}

}  // namespace
