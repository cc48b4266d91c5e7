// The identity check driven as a user meets it: the real dialog run
// modally, its controls and keyboard reached through window messages.
#include "shell/login/identify_dlg.h"

#include "res/shell_res.h"
#include "shell/lobby_message.h"
#include "shell/window_messages.h"
#include "tests/shell/skin_theme_fixture.h"
#include "tests/support/test_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

::testing::Environment* const g_theme =
    ::testing::AddGlobalTestEnvironment(new CControlsThemeEnvironment);

// One entry per box, as caption, text and flags joined by bars, so one string comparison covers
// all three.
std::vector<std::string> g_boxes;
int CaptureBox(HWND, const char* text, const char* caption, UINT flags)
{
    g_boxes.push_back(std::string(caption) + "|" + text + "|" + std::to_string(flags));
    return IDOK;
}

// Not reset between tests. They only need successive values to differ and do not depend on a
// particular one.
uint32_t g_counter = 0;
// Holds the calendar half of the seed still, so that changes in the random values come from the
// counter alone.
uint32_t FixedSeconds()
{
    return 1700000000;
}
uint32_t Counting()
{
    return ++g_counter;
}

// The block of a challenge: code word and request word, the rest a pattern
// the dialog must leave alone.
LOGIN_VERIFY_BLOCK Challenge(uint32_t code, uint32_t request)
{
    LOGIN_VERIFY_BLOCK block;
    std::memset(&block, 0xAB, sizeof block);
    // Both words are copied in the machine's own byte order, the code word at offset 0 and the
    // request word at offset 4. A request of 1 asks for the identity number, 0 does not.
    std::memcpy(block.challenge, &code, 4);
    std::memcpy(block.challenge + 4, &request, 4);
    return block;
}

// The character must be in the alphabet: for one that is missing, strchr returns null and the
// subtraction has no meaning.
int Position(char ch)
{
    return static_cast<int>(std::strchr(kCodeAlphabet, ch) - kCodeAlphabet);
}

// The code word that shows these four characters.
uint32_t CodeFor(const char* shown)
{
    // The first character ends up in the highest byte. For "aB7z" the positions are 34, 10, 6 and
    // 58, giving 34 << 24 | 10 << 16 | 6 << 8 | 58. Positions stay below 59, so reducing a byte
    // modulo 59 gives the same position back.
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i)
        word = word << 8 | static_cast<uint32_t>(Position(shown[i]));
    return word;
}

class IdentifyDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_boxes.clear();
        // The message box and the random source are process-wide, so the earlier values are kept
        // here and restored in TearDown for the other tests in the same program.
        previousBox = SetLobbyMessageBox(&CaptureBox);
        savedRandom = g_codeRandomSource;
        g_codeRandomSource = {&FixedSeconds, &Counting};
    }
    void TearDown() override
    {
        // Run clears the hook as well. Doing it again here covers a Run that was left early, since
        // the hook's context is this fixture and it is about to be destroyed.
        CDialog::SetModalHook(nullptr, nullptr);
        SetLobbyMessageBox(previousBox);
        g_codeRandomSource = savedRandom;
    }

    // Runs the dialog on the block; `body` drives it once it is up and
    // ends it (or the test's Cancel does).
    INT_PTR Run(CIdentifyDlg& dlg, const LOGIN_VERIFY_BLOCK& block,
                std::function<void(CIdentifyDlg&)> drive)
    {
        dlg.SetVerifyBlock(&block);
        body = std::move(drive);
        // DoModal does not return until the dialog has ended, so the driving code has to run from
        // inside it. The hook carries this fixture as its context to find the body to run.
        CDialog::SetModalHook(&Hook, this);
        INT_PTR result = dlg.DoModal();
        CDialog::SetModalHook(nullptr, nullptr);
        return result;
    }
    static void Hook(CDialog* dialog, void* context)
    {
        IdentifyDlgTest* self = static_cast<IdentifyDlgTest*>(context);
        CIdentifyDlg& dlg = *static_cast<CIdentifyDlg*>(dialog);
        self->body(dlg);
        // An end result of -1 means the dialog is still open. Cancelling it here keeps DoModal
        // from waiting forever after a body that did not close it, and makes IDCANCEL the result
        // of such a run. The window check comes first because the body may already have destroyed
        // the window.
        if (dlg.IsWindow() && dlg.GetEndResult() == -1)
            dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }

    static void Click(CIdentifyDlg& dlg, signed char ch, signed char shifted)
    {
        CSoftKeyNumWnd& keyboard = dlg.GetKeyboard();
        for (const CSoftKey& k : keyboard.GetKeys()) {
            // Both codes must match: character keys are looked up with 0 as the second code, and
            // command keys such as SK_BACKSPACE with 0 as the first. Keys with an empty rectangle
            // have no place to click and are skipped.
            if (k.GetChar() == ch && k.GetShifted() == shifted && !k.GetRect().IsRectEmpty()) {
                CPoint c = k.GetRect().CenterPoint();
                // Press and release go to the same point, in the keyboard's own client
                // coordinates, so the real hit testing is exercised rather than a shortcut into
                // the dialog.
                keyboard.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y));
                keyboard.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(c.x, c.y));
                return;
            }
        }
        // Reached when no key matched. The failure is recorded but the body goes on, so the dialog
        // still gets closed.
        ADD_FAILURE() << "no key " << static_cast<int>(ch) << "/" << static_cast<int>(shifted);
    }
    static void Type(CIdentifyDlg& dlg, const char* digits)
    {
        for (const char* p = digits; *p; ++p)
            Click(dlg, *p, 0);
    }
    static void Ok(CIdentifyDlg& dlg, const char* code)
    {
        // The code is placed in the edit directly, then OK arrives as the same WM_COMMAND a click
        // on the button would send.
        dlg.SetDlgItemText(IDC_IDENTIFY_CODE, code);
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                        reinterpret_cast<LPARAM>(dlg.GetDlgItem(IDOK)));
    }
    static CString Stars(CIdentifyDlg& dlg) { return dlg.GetDlgItemText(IDC_IDENTIFY_NUMBER); }

    std::function<void(CIdentifyDlg&)> body;
    LobbyMessageBoxFn previousBox = nullptr;
    CODE_RANDOM_SOURCE savedRandom;
    CTestWindow parent;
};

TEST(CodeAlphabet, FiftyNineCharactersWithoutZeroOrO)
{
    // The ten digits and 52 letters make 62; without 0, O and o that leaves 59. The set below has
    // the same size only if no character occurs twice.
    EXPECT_EQ(59u, std::strlen(kCodeAlphabet));
    std::set<char> seen(kCodeAlphabet, kCodeAlphabet + 59);
    EXPECT_EQ(59u, seen.size());
    for (char ch : {'0', 'O', 'o'})
        EXPECT_EQ(nullptr, std::strchr(kCodeAlphabet, ch)) << ch;
    for (char ch = '1'; ch <= '9'; ++ch)
        EXPECT_NE(nullptr, std::strchr(kCodeAlphabet, ch));
}

TEST_F(IdentifyDlgTest, GlyphsTakeTheCodeBytesHighestFirst)
{
    // Each byte is reduced modulo 59 to a position in the alphabet. In the first row 100 gives 41,
    // 59 wraps to 0, 255 gives 19 and 0 stays 0. The second row checks that CodeFor is the exact
    // inverse, which the later tests build on.
    struct Case {
        uint32_t code;
        char shown[5];
    } cases[] = {
        {100u << 24 | 59u << 16 | 255u << 8 | 0u,
         {kCodeAlphabet[41], kCodeAlphabet[0], kCodeAlphabet[255 % 59], kCodeAlphabet[0], 0}},
        {CodeFor("aB7z"), "aB7z"},
    };
    for (const Case& c : cases) {
        CIdentifyDlg dlg(parent.Get());
        LOGIN_VERIFY_BLOCK block = Challenge(c.code, 0);
        // The characters can be read as soon as the block is set; no window is needed.
        dlg.SetVerifyBlock(&block);
        std::string shown;
        for (int i = 0; i < 4; ++i)
            shown += dlg.GetCodeChar(i);
        EXPECT_EQ(c.shown, shown);
    }
}

TEST_F(IdentifyDlgTest, CodeIsComparedWithoutCase)
{
    const uint32_t code = CodeFor("aB7z");
    struct Case {
        const char* typed;
        bool accepted;
    } cases[] = {{"Ab7Z", true}, {"aB7z", true},  {"AB7Z", true},
                 {"aB7", false}, {"aB7y", false}, {"", false}};
    for (const Case& c : cases) {
        g_boxes.clear();
        CIdentifyDlg dlg(parent.Get());
        LOGIN_VERIFY_BLOCK block = Challenge(code, 0);
        // These are captured inside the body because the hook cancels a dialog that is still open
        // as soon as the body returns. Afterwards a rejected code could not be told from a closed
        // dialog.
        bool openAfterOk = false;
        CString typedAfter;
        INT_PTR result = Run(dlg, block, [&](CIdentifyDlg& d) {
            Ok(d, c.typed);
            openAfterOk = d.GetEndResult() == -1;
            typedAfter = d.GetDlgItemText(IDC_IDENTIFY_CODE);
        });
        // For a rejected code the IDCANCEL comes from the hook's own cancel, not from the OK
        // button.
        EXPECT_EQ(c.accepted ? IDOK : IDCANCEL, result) << c.typed;
        if (c.accepted) {
            EXPECT_TRUE(g_boxes.empty()) << c.typed;
            LOGIN_VERIFY_BLOCK answer;
            dlg.GetVerifyBlock(&answer);
            // An accepted check hands back the eight challenge bytes, code word and request word,
            // in the answer field.
            EXPECT_EQ(0, std::memcmp(answer.answer, block.challenge, 8));
            // Request word 0: the code text stays as received.
            EXPECT_EQ(0, std::memcmp(answer.code, block.code, sizeof block.code));
        } else {
            ASSERT_EQ(1u, g_boxes.size()) << c.typed;
            // The trailing 64 is 0x40, MB_ICONINFORMATION together with MB_OK, which is 0.
            EXPECT_EQ("Tev游戏|验证码输入有误，请重试。|64", g_boxes[0]);
            EXPECT_TRUE(openAfterOk);
            EXPECT_EQ(CString(c.typed), typedAfter);  // the input stays
        }
    }
}

// The focused control of the dialog, read on the dialog's own thread once it
// is the active window again: another test process's window on the same
// desktop can take the activation at any moment, and activating the dialog
// gives the focus back to the control that had it.
HWND FocusInside(CIdentifyDlg& d)
{
    ::SetActiveWindow(d.m_hWnd);
    return ::GetFocus();
}

TEST_F(IdentifyDlgTest, WithoutTheNumberAskedTheCodeEditTakesTheFocus)
{
    CIdentifyDlg dlg(parent.Get());
    Run(dlg, Challenge(CodeFor("1234"), 0), [&](CIdentifyDlg& d) {
        EXPECT_EQ(CString("Tev安全中心"), d.GetWindowText());
        HWND number = d.GetDlgItem(IDC_IDENTIFY_NUMBER);
        // The six stars are a fixed filler here, not a count of typed characters: the number is
        // not asked and its edit is disabled.
        EXPECT_EQ(CString("******"), Stars(d));
        EXPECT_FALSE(::IsWindowEnabled(number));
        EXPECT_FALSE(::IsWindowEnabled(d.GetDlgItem(IDC_IDENTIFY_NUMBER_LABEL)));
        EXPECT_EQ(d.GetDlgItem(IDC_IDENTIFY_CODE), FocusInside(d));
        // The keyboard window is created even when no number is asked; it merely stays hidden.
        EXPECT_TRUE(d.GetKeyboard().IsWindow());
        EXPECT_FALSE(d.GetKeyboard().IsWindowVisible());
        // Keys typed anyway do not reach the answer.
        d.SendMessage(WM_SOFTKEY_CHAR, 0, '5');
        Ok(d, "1234");
    });
    LOGIN_VERIFY_BLOCK answer;
    dlg.GetVerifyBlock(&answer);
    // The first byte of the code text still holds the fill pattern, so neither the typed 5 nor a
    // terminator was written. The cast is needed where plain char is signed: there the byte reads
    // as -85 and would not equal 0xAB.
    EXPECT_EQ(static_cast<char>(0xAB), answer.code[0]);
}

TEST_F(IdentifyDlgTest, NumberFromTheSoftKeyboard)
{
    CIdentifyDlg dlg(parent.Get());
    LOGIN_VERIFY_BLOCK block = Challenge(CodeFor("XyZ9"), 1);
    INT_PTR result = Run(dlg, block, [&](CIdentifyDlg& d) {
        // The number is asked: its edit has the focus and the keyboard is up.
        EXPECT_EQ(d.GetDlgItem(IDC_IDENTIFY_NUMBER), FocusInside(d));
        EXPECT_TRUE(d.GetKeyboard().IsWindowVisible());
        Type(d, "1234567890123456789");  // 19 digits keep 18
        EXPECT_STREQ("123456789012345678", d.GetIdentityNumber());
        // The edit shows one star per stored character, while the digits themselves come only from
        // GetIdentityNumber.
        EXPECT_EQ(CString(std::string(18, '*').c_str()), Stars(d));
        // Takes off the last character, leaving 17 of the 18.
        Click(d, 0, SK_BACKSPACE);
        EXPECT_STREQ("12345678901234567", d.GetIdentityNumber());
        Click(d, 0, SK_RESET);
        EXPECT_STREQ("", d.GetIdentityNumber());
        EXPECT_EQ(CString(""), Stars(d));
        Click(d, 0, SK_BACKSPACE);  // on an empty number: nothing
        EXPECT_STREQ("", d.GetIdentityNumber());
        // Typing works again after a reset, and X is accepted beside the digits.
        Type(d, "4401X");
        EXPECT_EQ(CString("*****"), Stars(d));
        // The physical keyboard cannot type into the read-only edit.
        EXPECT_TRUE(::GetWindowLongA(d.GetDlgItem(IDC_IDENTIFY_NUMBER), GWL_STYLE) & ES_READONLY);
        Ok(d, "xYz9");
    });
    ASSERT_EQ(IDOK, result);
    LOGIN_VERIFY_BLOCK answer;
    dlg.GetVerifyBlock(&answer);
    EXPECT_EQ(0, std::memcmp(answer.challenge, block.challenge, 8));
    EXPECT_EQ(0, std::memcmp(answer.answer, block.challenge, 8));
    EXPECT_STREQ("4401X", answer.code);
    // The five characters take bytes 0 to 4 and the terminator byte 5, so byte 6 is the first one
    // that must keep the pattern.
    EXPECT_EQ(static_cast<char>(0xAB), answer.code[6]);  // after the NUL: as received
}

// WM_SOFTKEY_CHAR is WM_USER + 1, which is also DM_SETDEFID: the dialog
// manager's own message must not type a character.
TEST_F(IdentifyDlgTest, MovingTheFocusBetweenOkAndCancelTypesNothing)
{
    CIdentifyDlg dlg(parent.Get());
    Run(dlg, Challenge(CodeFor("abcd"), 1), [&](CIdentifyDlg& d) {
        Type(d, "12");
        HWND ok = d.GetDlgItem(IDOK), cancel = d.GetDlgItem(IDCANCEL);
        for (HWND to : {cancel, ok, cancel}) {
            // With TRUE as the last argument the first one is a window handle, not a direction.
            // The dialog manager then moves the focus and updates the default button, which is
            // what produces DM_SETDEFID.
            d.SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(to), TRUE);
            EXPECT_EQ(to, FocusInside(d));
        }
        // Sent directly as well. These carry a control id in wParam and 0 in lParam, whereas a
        // soft key character, as the test above sends it, has 0 in wParam and the character in
        // lParam.
        d.SendMessage(DM_SETDEFID, IDOK, 0);
        d.SendMessage(DM_SETDEFID, IDCANCEL, 0);
        EXPECT_STREQ("12", d.GetIdentityNumber());
        EXPECT_EQ(CString("**"), Stars(d));
        // The dialog manager got them: the default button is Cancel now.
        LRESULT def = d.SendMessage(DM_GETDEFID, 0, 0);
        // The reply holds DC_HASDEFID in its high word and the button's id in the low word. This
        // proves the messages were passed on and not just swallowed.
        EXPECT_EQ(DC_HASDEFID, HIWORD(def));
        EXPECT_EQ(IDCANCEL, LOWORD(def));

        // The code edit hides the keyboard, the identity edit brings it back.
        d.SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(d.GetDlgItem(IDC_IDENTIFY_CODE)),
                      TRUE);
        EXPECT_FALSE(d.GetKeyboard().IsWindowVisible());
        d.SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(d.GetDlgItem(IDC_IDENTIFY_NUMBER)),
                      TRUE);
        EXPECT_TRUE(d.GetKeyboard().IsWindowVisible());
        EXPECT_STREQ("12", d.GetIdentityNumber());
    });
}

// A dialog without an owner never moved its keyboard; the login dialog
// now passes itself as the parent.
TEST_F(IdentifyDlgTest, MovingTheDialogMovesTheKeyboard)
{
    // Request 0 runs the same moves with the keyboard hidden: it has to follow then too.
    for (uint32_t request : {1u, 0u}) {
        CIdentifyDlg dlg(parent.Get());
        Run(dlg, Challenge(CodeFor("abcd"), request), [&](CIdentifyDlg& d) {
            EXPECT_EQ(request == 1, d.GetKeyboard().IsWindowVisible());
            CSize size = d.GetKeyboard().GetWindowRect().Size();
            // Two targets, so a keyboard that merely happened to start in the right place cannot
            // pass.
            for (CPoint to : {CPoint(40, 30), CPoint(200, 120)}) {
                d.SetWindowPos(nullptr, to.x, to.y, 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                // The keyboard's left edge touches the dialog's right edge, and its top lines up
                // with the identity edit rather than with the dialog. All rectangles are in screen
                // coordinates and are read again after each move.
                CRect dialog = d.GetWindowRect();
                CRect edit;
                ::GetWindowRect(d.GetDlgItem(IDC_IDENTIFY_NUMBER), &edit);
                CRect keyboard = d.GetKeyboard().GetWindowRect();
                EXPECT_EQ(dialog.right, keyboard.left) << request;
                EXPECT_EQ(edit.top, keyboard.top) << request;
                EXPECT_EQ(size.cx, keyboard.Width());
                EXPECT_EQ(size.cy, keyboard.Height());
            }
        });
    }
    // Without a parent the keyboard stays where it was when the dialog moves. This pins the
    // difference between the two cases.
    CIdentifyDlg orphan(nullptr);
    Run(orphan, Challenge(CodeFor("abcd"), 1), [&](CIdentifyDlg& d) {
        CRect before = d.GetKeyboard().GetWindowRect();
        d.SetWindowPos(nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_EQ(before, d.GetKeyboard().GetWindowRect());
    });
}

TEST_F(IdentifyDlgTest, CancelEscapeAndTheCloseBox)
{
    // 0 is the Cancel button, 1 the close box and 2 the Escape key.
    for (UINT how : {0u, 1u, 2u}) {
        CIdentifyDlg dlg(parent.Get());
        INT_PTR result = Run(dlg, Challenge(CodeFor("abcd"), 1), [&](CIdentifyDlg& d) {
            // The right code is already in the edit, so the IDCANCEL result can only come from the
            // way the dialog was left.
            d.SetDlgItemText(IDC_IDENTIFY_CODE, "abcd");
            if (how == 0)
                d.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            else if (how == 1)
                d.SendMessage(WM_CLOSE);
            else {
                // Escape is handled on the way through the message loop. Here the body stands in
                // for that loop, so the key message is handed to PreTranslateMessage instead of
                // being sent to the edit.
                MSG msg = {d.GetDlgItem(IDC_IDENTIFY_CODE), WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
                d.PreTranslateMessage(&msg);
            }
        });
        EXPECT_EQ(IDCANCEL, result) << how;
        EXPECT_TRUE(g_boxes.empty());
    }
}

// What a glyph looks like, apart from its character, so two moments can be compared. One noise dot
// is enough as a sample.
struct LOOK {
    int height, angle, width, offset;
    COLORREF colour;
    POINT noise0;
    bool operator==(const LOOK& o) const
    {
        return height == o.height && angle == o.angle && width == o.width && offset == o.offset &&
            colour == o.colour && noise0.x == o.noise0.x && noise0.y == o.noise0.y;
    }
};

std::vector<LOOK> Looks(const CIdentifyDlg& d)
{
    std::vector<LOOK> out;
    for (int i = 0; i < 4; ++i) {
        const CCodeGlyph& g = d.GetGlyph(i);
        // The values are listed in the order of the fields of LOOK; four of them are plain ints,
        // so a swap would compile without complaint.
        out.push_back({g.GetHeight(), g.GetAngle(), g.GetWidth(), g.GetOffset(), g.GetColour(),
                       g.GetNoise(0)});
    }
    return out;
}

TEST_F(IdentifyDlgTest, RefreshChangesTheLookButNotTheCharacters)
{
    CIdentifyDlg dlg(parent.Get());
    Run(dlg, Challenge(CodeFor("Pq7K"), 0), [&](CIdentifyDlg& d) {
        d.ShowWindow(SW_SHOWNOACTIVATE);
        // UpdateWindow paints at once instead of waiting for the message loop, so the look is read
        // from a picture that has been drawn.
        d.UpdateWindow();
        std::vector<LOOK> first = Looks(d);
        int total = 0;
        for (const LOOK& l : first) {
            EXPECT_GE(l.width, 20);
            total += l.width;
        }
        // The four cell widths add up to the picture exactly, with no column left over from the
        // division.
        EXPECT_EQ(d.GetPictureRect().Width(), total);
        EXPECT_GT(d.GetPictureRect().Height(), 28);

        // A repaint without a click keeps the picture.
        d.Invalidate(true);
        d.UpdateWindow();
        EXPECT_TRUE(first == Looks(d));

        // The link and the hidden refresh button give a new look.
        HWND link = d.GetDlgItem(IDC_IDENTIFY_LINK);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_IDENTIFY_LINK, STN_CLICKED),
                      reinterpret_cast<LPARAM>(link));
        std::vector<LOOK> second = Looks(d);
        // The seconds are fixed in this fixture, so the new look comes from the counter that moves
        // on with each call.
        EXPECT_FALSE(first == second);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_IDENTIFY_REFRESH, BN_CLICKED),
                      reinterpret_cast<LPARAM>(d.GetDlgItem(IDC_IDENTIFY_REFRESH)));
        EXPECT_FALSE(second == Looks(d));
        std::string shown;
        for (int i = 0; i < 4; ++i)
            shown += d.GetCodeChar(i);
        EXPECT_EQ("Pq7K", shown);
        // The first code is still accepted after two refreshes, again in the opposite case.
        Ok(d, "pQ7k");
    });
    EXPECT_EQ(IDOK, dlg.GetEndResult());
}

TEST_F(IdentifyDlgTest, SkinKeyAndAttributes)
{
    CIdentifyDlg dlg(parent.Get());
    Run(dlg, Challenge(CodeFor("abcd"), 0), [&](CIdentifyDlg& d) {
        CString text;
        // Starts at 5, which is neither 0 nor 1, so the checks show that the call really wrote the
        // flag. It is set back to 5 before the next query for the same reason.
        BOOL skinIt = 5;
        EXPECT_TRUE(d.OnSkinQuery(SKIN_QUERY_NAME, d.m_hWnd, text, &skinIt));
        EXPECT_EQ(1, skinIt);
        EXPECT_EQ(CString("Identify.Dlg"), text);
        skinIt = 5;
        // A query for another window's handle is refused and clears the flag.
        EXPECT_FALSE(d.OnSkinQuery(SKIN_QUERY_NAME, parent.Get(), text, &skinIt));
        EXPECT_EQ(0, skinIt);
        EXPECT_EQ(&g_skinListeners, d.GetBroadcaster());

        // The colour names match in either case, and the unknown entry does not make the call
        // fail.
        CString list("BARTOPCLR:102030|barBottomClr:405060|bmpNotify:numkey.bk|unknown:1");
        EXPECT_TRUE(d.OnSkinQuery(SKIN_QUERY_ATTRIBUTES, d.m_hWnd, list, &skinIt));
        // The text is in the order red, green, blue, while a COLORREF keeps red in its lowest
        // byte. Using 0x102030 as it stands would swap red and blue.
        EXPECT_EQ(RGB(0x10, 0x20, 0x30), d.GetTopLineColour());
        EXPECT_EQ(RGB(0x40, 0x50, 0x60), d.GetBottomLineColour());
        EXPECT_NE(nullptr, d.GetBanner());
        // The image name is compared with case; a new list drops the old image.
        CString other("BMPNOTIFY:numkey.bk");
        EXPECT_TRUE(d.OnSkinQuery(SKIN_QUERY_ATTRIBUTES, d.m_hWnd, other, &skinIt));
        EXPECT_EQ(nullptr, d.GetBanner());
    });
    // Closing the dialog also takes it off the skin broadcaster, so no later theme change reaches
    // an object whose window is gone.
    EXPECT_EQ(nullptr, dlg.GetBroadcaster());
}

// ---- The glyph -------------------------------------------------------------

TEST_F(IdentifyDlgTest, GlyphRangesForACellOf36)
{
    // The values are random, so many rounds are needed to come near the ends of each range.
    for (int round = 0; round < 200; ++round) {
        CCodeGlyph glyph;
        glyph.Generate(50, 36);
        EXPECT_GE(glyph.GetHeight(), 27);
        EXPECT_LE(glyph.GetHeight(), 34);
        EXPECT_GE(glyph.GetOffset(), 0);
        // The room above or below the character shrinks as it grows: a height of 27 allows offsets
        // 0 to 8, a height of 34 only 0 and 1.
        EXPECT_LT(glyph.GetOffset(), 36 - glyph.GetHeight());
        EXPECT_GE(glyph.GetAngle(), -100);
        EXPECT_LE(glyph.GetAngle(), 99);
        // No blue and less than half green keep the ink apart from the light grey background.
        EXPECT_EQ(0, GetBValue(glyph.GetColour()));
        EXPECT_LT(GetGValue(glyph.GetColour()), 128);
        EXPECT_EQ(50, glyph.GetWidth());
        for (int i = 0; i < CCodeGlyph::NOISE_DOTS; ++i) {
            POINT dot = glyph.GetNoise(i);
            EXPECT_TRUE(dot.x >= 0 && dot.x < 50 && dot.y >= 0 && dot.y < 36);
        }
        EXPECT_NE(nullptr, glyph.GetSafeHandle());
    }
}

TEST(CodeGlyph, TextIndent)
{
    // Negative and zero angles end at the minimum of 3 here, while a height of 30 at angle 99 gets
    // past it to 5.
    EXPECT_EQ(3, CCodeGlyph::TextIndent(30, -100));
    EXPECT_EQ(3, CCodeGlyph::TextIndent(27, 0));
    EXPECT_EQ(5, CCodeGlyph::TextIndent(30, 99));
    EXPECT_EQ(3, CCodeGlyph::TextIndent(20, 50));  // 3.49 rounds down to the floor of 3
}

TEST(CodeGlyph, NoiseDotAtTheOriginIsTheBottomLeftPixel)
{
    const COLORREF background = RGB(220, 220, 220);
    for (bool origin : {true, false}) {
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        // Made from the screen and not from dc, because a new memory DC holds a monochrome bitmap
        // and a bitmap compatible with that would have no colours.
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 60, 40);
        ReleaseDC(nullptr, screen);
        HGDIOBJ old = SelectObject(dc, bitmap);
        CCodeGlyph glyph;
        // A space draws no strokes, so the sampled pixels show either the background or a noise
        // dot.
        glyph.SetChar(' ');
        glyph.Generate(30, 36);
        // All dots go to one corner of the 30 by 36 cell. Noise rows count upwards: row 0 lands on
        // pixel row 2 + 35 = 37 and row 35 on pixel row 2, while column 29 lands on 10 + 29 = 39.
        for (int i = 0; i < CCodeGlyph::NOISE_DOTS; ++i)
            glyph.SetNoise(i, origin ? POINT{0, 0} : POINT{29, 35});
        EXPECT_EQ(30, glyph.Draw(dc, 10, 2, 99, 36, background, FALSE));  // the stored width
        COLORREF ink = glyph.GetColour();
        EXPECT_EQ(origin ? ink : background, GetPixel(dc, 10, 2 + 35));  // bottom-left of the cell
        EXPECT_EQ(background, GetPixel(dc, 10, 2));                      // top-left
        EXPECT_EQ(origin ? background : ink, GetPixel(dc, 39, 2));       // top-right
        // The bitmap has to be selected out of the DC before it can be deleted.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
}

uint32_t OneSecond()
{
    return 1700000123;
}

TEST(CodeGlyph, TwoGlyphsInTheSameSecondDiffer)
{
    CODE_RANDOM_SOURCE saved = g_codeRandomSource;
    g_codeRandomSource.calendarSeconds = &OneSecond;  // the real time-stamp counter stays
    CCodeGlyph a, b;
    a.Generate(40, 36);
    b.Generate(40, 36);
    // Any single value may coincide by chance, so the glyphs count as different if one of them
    // differs, noise dots included.
    bool differ = a.GetAngle() != b.GetAngle() || a.GetHeight() != b.GetHeight() ||
        a.GetColour() != b.GetColour() || a.GetOffset() != b.GetOffset();
    for (int i = 0; i < CCodeGlyph::NOISE_DOTS; ++i)
        differ = differ || a.GetNoise(i).x != b.GetNoise(i).x || a.GetNoise(i).y != b.GetNoise(i).y;
    EXPECT_TRUE(differ);

    // Each value is drawn after its own seeding: a fixed seed repeats it.
    g_codeRandomSource.timeStampLow = &OneSecond;
    int first = CodeRandom();
    EXPECT_EQ(first, CodeRandom());
    // The seed is the sum of the two sources: 3400000246, which fits in 32 unsigned bits but not
    // in a signed int, hence the u suffixes. The value is the first rand() after that seeding.
    srand(1700000123u + 1700000123u);
    EXPECT_EQ(rand(), first);
    // There is no fixture here to restore the source. The checks above are all EXPECTs, which do
    // not leave the test early, so this line is reached even after a failed one.
    g_codeRandomSource = saved;
}

}  // namespace
