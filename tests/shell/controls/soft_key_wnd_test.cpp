/*
 * Runs whole soft keyboards as real windows, with images from the test theme, and sends them mouse
 * messages. A layout is built first, using random numbers from a replaceable source; Create then
 * loads the images and places the keys, and SetTarget names the window that receives the typed
 * characters. The fixture fixes the random source and records what arrives. The tests after it
 * draw single keys on a canvas and check what a theme change does to the images.
 */
#include "shell/controls/soft_key_wnd.h"
#include "shell/window_messages.h"
#include "tests/shell/controls/control_test_util.h"
#include "tests/shell/skin_theme_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

::testing::Environment* const g_theme =
    ::testing::AddGlobalTestEnvironment(new CControlsThemeEnvironment);

// Values the fake random source returns. A test must set them before it builds a layout, because
// the key order is drawn at that point.
uint32_t g_seconds = 0;
uint32_t g_stamp = 0;
uint32_t FixedSeconds()
{
    return g_seconds;
}
uint32_t FixedStamp()
{
    return g_stamp;
}

std::string Describe(const std::vector<CSoftKey>& keys)
{
    std::string out;
    for (const CSoftKey& k : keys) {
        if (!out.empty())
            out += ' ';
        // Same encoding as in the layout lists: a non-zero character is an ordinary key, otherwise
        // the shifted byte tells which special one it is.
        if (k.GetChar() != 0)
            out += static_cast<char>(k.GetChar());
        else if (k.IsRowBreak())
            out += '|';
        else if (k.GetShifted() == SK_BACKSPACE)
            out += "BS";
        else if (k.GetShifted() == SK_RESET)
            out += "RESET";
        else if (k.GetShifted() == SK_SHIFT)
            out += "SHIFT";
        else if (k.GetShifted() == SK_CAPS)
            out += "CAPS";
    }
    return out;
}

class SoftKeyWndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = g_softKeyRandomSource;
        g_softKeyRandomSource = {&FixedSeconds, &FixedStamp};
        // The recorder is told which message to keep, so target.sent holds typed keys.
        target.recorded = WM_SOFTKEY_CHAR;
        ASSERT_TRUE(target.CreateHidden());
    }
    void TearDown() override { g_softKeyRandomSource = saved; }

    // Clicks the first key with these bytes: press and release at its centre.
    static void Click(CSoftKeyWnd& keyboard, signed char ch, signed char shifted)
    {
        // Looks the key up by its bytes, since its position depends on the rotation. SendMessage
        // returns after the window has handled the message, so the effects can be checked straight
        // after a click.
        for (const CSoftKey& k : keyboard.GetKeys()) {
            if (k.GetChar() == ch && k.GetShifted() == shifted) {
                CPoint c = k.GetRect().CenterPoint();
                keyboard.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y));
                keyboard.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(c.x, c.y));
                return;
            }
        }
        // A key that is not found fails the test; otherwise a wrong layout would pass as a click
        // without effect.
        ADD_FAILURE() << "no key " << static_cast<int>(ch) << "/" << static_cast<int>(shifted);
    }

    std::string Typed() const
    {
        std::string out;
        for (const auto& s : target.sent) {
            // Characters arrive with wParam 0 and the character in lParam. Special keys put their
            // code in wParam and leave lParam 0; other combinations show up as <?> and spoil the
            // comparison.
            if (s.wParam == 0)
                out += static_cast<char>(s.lParam);
            else if (s.wParam == SK_BACKSPACE && s.lParam == 0)
                out += "<BS>";
            else if (s.wParam == SK_RESET && s.lParam == 0)
                out += "<RESET>";
            else
                out += "<?>";
        }
        return out;
    }

    SOFT_KEY_RANDOM_SOURCE saved;
    CRecordingWnd target;
};

TEST_F(SoftKeyWndTest, FullKeyboardLayoutFromAFixedSeed)
{
    // This seed draws R = 29445, which selects the rotations that 12345 does.
    g_seconds = 1700000301;
    CSoftKeyWnd keyboard;
    BuildFullLayout(keyboard);
    EXPECT_EQ(Describe(keyboard.GetKeys()),
              "| 5 6 7 8 9 0 ` 1 2 3 4 BS | SHIFT \\ [ ] ; ' , . / - = CAPS "
              "| j k l m a b c d e f g h i | w x y z n o p q r s t u v");

    // Create does not show the window. It gives the existing keys their owner, images and
    // rectangles, which is why the layout has to be built before it.
    ASSERT_TRUE(keyboard.Create(target));
    EXPECT_FALSE(keyboard.IsWindowVisible());
    EXPECT_TRUE(keyboard.GetExStyle() & WS_EX_TOPMOST);
    EXPECT_TRUE(keyboard.GetExStyle() & WS_EX_TOOLWINDOW);
    EXPECT_EQ(keyboard.GetBkColor(), RGB(0xD6, 0xE4, 0xF5));
    const std::vector<CSoftKey>& keys = keyboard.GetKeys();
    for (const CSoftKey& k : keys) {
        EXPECT_EQ(k.GetOwner(), keyboard.m_hWnd);
        if (k.IsRowBreak())
            continue;
        ASSERT_NE(k.GetBitmap(0), nullptr);
        // Key sizes come from the theme images: 25 wide for characters, 45 for special keys.
        EXPECT_EQ(k.GetRect().Width(), k.GetChar() ? 25 : 45);
        EXPECT_EQ(k.GetRect().Height(), 21);
    }
    EXPECT_EQ(keys[1].GetRect().top, 1);
    EXPECT_EQ(keys[14].GetRect().top, 24);
    EXPECT_EQ(keys[28].GetRect().top, 47);
    EXPECT_EQ(keys[42].GetRect().top, 70);
    EXPECT_EQ(keys[1].GetRect().left, 1);
    EXPECT_EQ(keys[2].GetRect().left, 27);
    // The widest row: Shift, ten symbols, Caps.
    EXPECT_EQ(keyboard.GetKeyAreaSize(), CSize(1 + 46 + 10 * 26 + 46, 93));

    // The second value is the bottom edge, so the keyboard opens upwards: 500 - 93 = 407, and the
    // right edge is 100 + 353 = 453.
    keyboard.PlaceAt(100, 500);
    EXPECT_EQ(keyboard.GetWindowRect(), CRect(100, 407, 453, 500));
    EXPECT_EQ(keyboard.GetClientRect(), CRect(0, 0, 353, 93));
    // The point (0, 0) leaves the window where it is.
    keyboard.PlaceAt(0, 0);
    EXPECT_EQ(keyboard.GetWindowRect(), CRect(100, 407, 453, 500));
}

TEST_F(SoftKeyWndTest, KeysReachTheTarget)
{
    g_seconds = 1700000301;
    CSoftKeyWnd keyboard;
    BuildFullLayout(keyboard);
    ASSERT_TRUE(keyboard.Create(target));
    // The target is set separately from the parent passed to Create, though both are the same
    // window here.
    keyboard.SetTarget(target);

    Click(keyboard, 'a', 'A');
    Click(keyboard, '1', '!');
    Click(keyboard, '`', '`');
    // Special keys that latch send nothing themselves; they change how later clicks are
    // translated.
    Click(keyboard, 0, SK_SHIFT);  // Shift stays on for both letters
    EXPECT_TRUE(keyboard.IsShiftOn());
    Click(keyboard, 'q', 'Q');
    Click(keyboard, 'w', 'W');
    Click(keyboard, '1', '!');
    Click(keyboard, '`', '`');
    // With Shift and Caps on, z stays lower case but 2 still gives @, as Caps does not touch
    // digits.
    Click(keyboard, 0, SK_CAPS);  // both on: lower case again
    Click(keyboard, 'z', 'Z');
    Click(keyboard, '2', '@');
    // A second click on Shift turns it off and leaves Caps on: Z, but a plain 2.
    Click(keyboard, 0, SK_SHIFT);  // caps alone
    Click(keyboard, 'z', 'Z');
    Click(keyboard, '2', '@');
    Click(keyboard, 0, SK_BACKSPACE);
    EXPECT_EQ(Typed(), "a1`QW!`z@Z2<BS>");
    for (const auto& s : target.sent)
        EXPECT_EQ(s.msg, static_cast<UINT>(WM_SOFTKEY_CHAR));
    EXPECT_TRUE(keyboard.IsCapsOn());
    EXPECT_FALSE(keyboard.IsShiftOn());
    // Press on one key, release on another: nothing sent, nothing armed.
    target.sent.clear();
    const std::vector<CSoftKey>& keys = keyboard.GetKeys();
    // The second pass swaps the points, so the pressed key comes once before and once after the
    // released one in the key list.
    for (int order = 0; order < 2; ++order) {
        CPoint a = keys[2].GetRect().CenterPoint(), b = keys[3].GetRect().CenterPoint();
        if (order)
            std::swap(a, b);
        keyboard.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(a.x, a.y));
        keyboard.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(b.x, b.y));
    }
    EXPECT_TRUE(target.sent.empty());
    // An armed flag left behind would let a later release on that key type a character without a
    // press.
    for (const CSoftKey& k : keys)
        EXPECT_FALSE(k.IsArmed());
}

TEST_F(SoftKeyWndTest, KeyStatesFollowTheMouse)
{
    g_seconds = 1700000301;
    CSoftKeyWnd keyboard;
    BuildFullLayout(keyboard);
    ASSERT_TRUE(keyboard.Create(target));
    // A reference into the keyboard's own list, so it shows each new state without another lookup.
    // It holds as long as the list is not rebuilt.
    const CSoftKey& key = keyboard.GetKeys()[1];
    CPoint c = key.GetRect().CenterPoint();
    keyboard.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(c.x, c.y));
    EXPECT_EQ(key.GetState(), CSoftKey::STATE_HOVER);
    keyboard.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y));
    EXPECT_EQ(key.GetState(), CSoftKey::STATE_PRESSED);
    // Key 1 covers 1..25 by 1..21, so (300, 90) is well off it. The look goes back to normal, but
    // the key stays armed.
    keyboard.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(300, 90));
    EXPECT_EQ(key.GetState(), CSoftKey::STATE_NORMAL);
    keyboard.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(c.x, c.y));
    EXPECT_EQ(key.GetState(), CSoftKey::STATE_PRESSED);  // still armed
    // Leaving the window resets the look alone. Armed is kept apart from the state, so a held
    // press outlives the trip outside.
    keyboard.SendMessage(WM_MOUSELEAVE);
    EXPECT_EQ(key.GetState(), CSoftKey::STATE_NORMAL);
    EXPECT_TRUE(key.IsArmed());
}

TEST_F(SoftKeyWndTest, NumericKeyboard)
{
    struct Seed {
        uint32_t seconds, stamp;
    } seeds[] = {
        {1699999990, 10}, {1700000011, 0xFFFFFFFF},  // the sum wraps to the same seed
    };
    for (const Seed& seed : seeds) {
        g_seconds = seed.seconds;
        g_stamp = seed.stamp;
        // A new keyboard for each seed, because the order is drawn while the layout is being
        // built.
        CSoftKeyNumWnd keyboard;
        BuildNumericLayout(keyboard);
        // The seed draws R = 28462; 28462 mod 11 = 5, as 16 mod 11.
        EXPECT_EQ(Describe(keyboard.GetKeys()), "| 5 6 7 8 9 | 0 X 1 2 3 | 4 BS RESET");
    }
    CSoftKeyNumWnd keyboard;
    BuildNumericLayout(keyboard);
    ASSERT_TRUE(keyboard.Create(target));
    keyboard.SetTarget(target);
    EXPECT_NE(keyboard.GetBackground(), nullptr);
    const std::vector<CSoftKey>& keys = keyboard.GetKeys();
    // Digit keys are 36 x 30 and start at gap 4 + margin 8 = 12.
    EXPECT_EQ(keys[1].GetRect(), CRect(12, 12, 48, 42));
    EXPECT_EQ(keys[7].GetRect().top, 46);
    EXPECT_EQ(keys[13].GetRect().top, 80);
    EXPECT_EQ(keys[14].GetRect().Width(), 40);
    EXPECT_NE(keys[15].GetBitmap(0), nullptr);  // Reset has its images
    // Five digits of 36 + 4 make the widest row, 200; with 4 + 16 around it the width is 220.
    EXPECT_EQ(keyboard.GetKeyAreaSize(), CSize(4 + 16 + 5 * 40, 122));

    // Digits and X carry 0 as their shifted byte, so they are looked up with 0.
    Click(keyboard, '5', 0);
    Click(keyboard, 'X', 0);
    Click(keyboard, 0, SK_BACKSPACE);
    Click(keyboard, 0, SK_RESET);
    EXPECT_EQ(Typed(), "5X<BS><RESET>");
}

TEST_F(SoftKeyWndTest, WithoutThemeImagesKeysAreEmptyAndDead)
{
    // No engine while Create runs, so the keys find no images and keep empty rectangles.
    SetSkinImageEngine(nullptr);
    g_seconds = 1700000301;
    CSoftKeyWnd keyboard;
    BuildFullLayout(keyboard);
    ASSERT_TRUE(keyboard.Create(target));
    keyboard.SetTarget(target);
    // The engine is shared by the whole program and must be back for later tests. The keys do not
    // pick up images afterwards; they stay empty.
    SetSkinImageEngine(&CControlsThemeEnvironment::Engine());
    for (const CSoftKey& k : keyboard.GetKeys())
        EXPECT_TRUE(k.GetRect().IsRectEmpty());
    // With images this point would hit the first key.
    keyboard.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
    keyboard.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
    EXPECT_TRUE(target.sent.empty());
}

TEST_F(SoftKeyWndTest, DestroyingTheWindowDropsTheImages)
{
    g_seconds = 1700000301;
    CSoftKeyWnd keyboard;
    BuildFullLayout(keyboard);
    ASSERT_TRUE(keyboard.Create(target));
    // A raw copy of the handle, kept to ask GDI about the bitmap after the keys have let go of it.
    HBITMAP shared = keyboard.GetKeys()[1].GetBitmap(0);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(keyboard.GetKeys()[2].GetBitmap(0), shared);  // keys share the keyboard's images
    // The window goes but the object and its key list live on, so the keys must no longer point at
    // the deleted bitmaps.
    keyboard.DestroyWindow();
    EXPECT_EQ(keyboard.GetKeys()[1].GetBitmap(0), nullptr);
    BITMAP info;
    // GetObject returns 0 for a handle that no longer names an object, which shows that the bitmap
    // was deleted and not merely forgotten.
    EXPECT_EQ(GetObjectA(shared, sizeof info, &info), 0);  // released
}

}  // namespace

namespace {

// Counts the pixels of a colour in a part of the canvas.
int CountColour(const CTestCanvas& canvas, const RECT& part, COLORREF colour)
{
    int count = 0;
    for (int y = part.top; y < part.bottom; ++y)
        for (int x = part.left; x < part.right; ++x)
            count += canvas.At(x, y) == colour;
    return count;
}

TEST(SoftKeyDraw, TwoSymbolsShowWhichOneShiftSelects)
{
    HBITMAP white = SolidBitmap(40, 30, RGB(255, 255, 255));
    CSoftKey key;
    key.SetChars('1', '!');
    // The same white image for the three states, so what differs from white is text. The test
    // keeps ownership and deletes the bitmap at the end.
    key.SetBitmaps(white, white, white);
    const RECT lowerLeft = {0, 15, 20, 30};
    const RECT upperRight = {20, 0, 40, 15};
    // Ink is anti-aliased: judged by the darkest pixel of each part (black
    // text goes well below grey, grey text never below 3 * 142).
    auto darkest = [](const CTestCanvas& canvas, const RECT& part) {
        // 765 is 3 * 255, pure white, the highest sum a pixel can have.
        int value = 765;
        for (int y = part.top; y < part.bottom; ++y)
            for (int x = part.left; x < part.right; ++x) {
                COLORREF c = canvas.At(x, y);
                value = std::min(value, GetRValue(c) + GetGValue(c) + GetBValue(c));
            }
        return value;
    };
    for (bool shift : {false, true}) {
        CTestCanvas canvas(40, 30);
        SelectObject(canvas.dc(), GetStockObject(DEFAULT_GUI_FONT));
        // Keeps the text output from filling its background over the key image.
        SetBkMode(canvas.dc(), TRANSPARENT);
        key.Draw(canvas.dc(), shift, false);
        // Shift off: "1" black bottom left, "!" grey top right; on: the reverse.
        int selected = darkest(canvas, shift ? upperRight : lowerLeft);
        int other = darkest(canvas, shift ? lowerLeft : upperRight);
        // The limits leave a gap: selected ink must go below 330, while grey may not fall under
        // 426 - 10 = 416. The bound of 700 then tells grey ink from an untouched white corner at
        // 765.
        EXPECT_LT(selected, 330) << shift;
        EXPECT_GE(other, 3 * 142 - 10) << shift;
        EXPECT_LT(other, 700) << shift;  // drawn, not missing
    }
    // A row break draws nothing at all.
    CSoftKey rowBreak;
    // Given images on purpose: a key without characters counts as a row break and must ignore
    // them, leaving the 1200 canvas pixels unchanged.
    rowBreak.SetBitmaps(white, white, white);
    CTestCanvas canvas(40, 30, RGB(9, 9, 9));
    rowBreak.Draw(canvas.dc(), false, false);
    EXPECT_EQ(CountColour(canvas, {0, 0, 40, 30}, RGB(9, 9, 9)), 40 * 30);
    DeleteObject(white);
}

// Neither key gets a mouse event, so the pressed image can come just from the flags passed to
// Draw. The crossed cases show that each key follows its own flag and not the other's.
TEST(SoftKeyDraw, LatchedShiftAndCapsUseTheirPressedImages)
{
    HBITMAP normal = SolidBitmap(45, 21, RGB(10, 10, 200));
    HBITMAP pressed = SolidBitmap(45, 21, RGB(200, 10, 10));
    CSoftKey shiftKey, capsKey;
    shiftKey.SetChars(0, SK_SHIFT);
    capsKey.SetChars(0, SK_CAPS);
    shiftKey.SetBitmaps(normal, normal, pressed);
    capsKey.SetBitmaps(normal, normal, pressed);
    struct Case {
        const CSoftKey* key;
        bool shift, caps;
        COLORREF expected;
    } cases[] = {
        {&shiftKey, true, false, RGB(200, 10, 10)},
        {&shiftKey, false, true, RGB(10, 10, 200)},
        {&capsKey, false, true, RGB(200, 10, 10)},
        {&capsKey, true, false, RGB(10, 10, 200)},
    };
    for (const auto& c : cases) {
        CTestCanvas canvas(45, 21);
        c.key->Draw(canvas.dc(), c.shift, c.caps);
        // A corner pixel, away from the caption in the middle.
        EXPECT_EQ(canvas.At(1, 1), c.expected);
    }
    DeleteObject(normal);
    DeleteObject(pressed);
}

}  // namespace

namespace {

TEST(SoftKeyTheme, ThemeChangeReplacesTheImagesWithoutResizing)
{
    CRecordingWnd owner;
    ASSERT_TRUE(owner.CreateHidden());
    CSoftKeyNumWnd keyboard;
    // Uses the ordinary random source, as the fixture is not involved. The order does not matter
    // here: key 1 is a character key of the same size whatever the rotation.
    BuildNumericLayout(keyboard);
    ASSERT_TRUE(keyboard.Create(owner));
    keyboard.PlaceAt(10, 300);
    CRect placed = keyboard.GetWindowRect();
    HBITMAP oldKey = keyboard.GetKeys()[1].GetBitmap(0);
    HBITMAP oldBackground = keyboard.GetBackground();
    ASSERT_NE(oldKey, nullptr);
    ASSERT_NE(oldBackground, nullptr);

    // The keyboard must have swapped its images by the time this call returns, since no messages
    // are pumped before the checks.
    CControlsThemeEnvironment::Engine().ChangeTheme(
        (testsupport::ProgramFolder() + "SkinTheme\\basic\\Skin.xml").c_str());
    HBITMAP newKey = keyboard.GetKeys()[1].GetBitmap(0);
    ASSERT_NE(newKey, nullptr);
    EXPECT_NE(newKey, oldKey);
    EXPECT_NE(keyboard.GetBackground(), oldBackground);
    BITMAP info;
    // The old handles must be gone from GDI and the new one alive; a keyboard that just replaced
    // its pointers would leak a set of bitmaps with each theme change.
    EXPECT_EQ(GetObjectA(oldKey, sizeof info, &info), 0);
    EXPECT_EQ(GetObjectA(oldBackground, sizeof info, &info), 0);
    EXPECT_NE(GetObjectA(newKey, sizeof info, &info), 0);
    // New images do not lead to a new layout: window and keys keep the place they had.
    EXPECT_EQ(keyboard.GetWindowRect(), placed);
    EXPECT_EQ(keyboard.GetKeys()[1].GetRect(), CRect(12, 12, 48, 42));
}

}  // namespace
