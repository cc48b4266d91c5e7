// The amount edit in a real edit control: typing with the caret and the
// selection, the key filter, the text messages, copy and paste through the
// clipboard and the right-click menu's states.
#include "shell/controls/amount_edit.h"
#include "shell/controls/amount_text.h"

#include "tests/support/test_window.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class AmountEditTest : public ::testing::Test {
protected:
    // Tests start with an editable control. One that needs another style calls Make again.
    void SetUp() override { Make(0); }
    void TearDown() override
    {
        if (m_edit.m_hWnd)
            ::DestroyWindow(m_edit.m_hWnd);
    }

    void Make(DWORD extraStyle)
    {
        // m_edit serves one window at a time, so the window from SetUp is destroyed before the
        // next one is subclassed.
        if (m_edit.m_hWnd)
            ::DestroyWindow(m_edit.m_hWnd);
        HWND edit = ::CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | extraStyle,
                                      0, 0, 180, 20, m_parent.Get(), nullptr,
                                      ::GetModuleHandleA(nullptr), nullptr);
        ASSERT_TRUE(edit);
        ASSERT_TRUE(m_edit.SubclassWindow(edit));
    }

    // The text the user sees, and the one a program reads.
    std::string Shown() const { return m_edit.GetDisplayText(); }
    // GetWindowTextA on a window of the same process sends WM_GETTEXT, so the subclass decides
    // what is read: plain digits, where Shown gives the grouped ones. The longest amount has 19
    // digits, well inside the buffer.
    std::string Read() const
    {
        char text[64] = {};
        ::GetWindowTextA(m_edit.m_hWnd, text, sizeof text);
        return text;
    }
    // The text may be plain digits, but start and end count in the grouped text that results,
    // because the selection is set after the text.
    void Show(const std::string& shown, int start, int end)
    {
        m_edit.SetWindowText(shown.c_str());
        m_edit.SetSel(start, end);
    }
    std::pair<int, int> Selection() const
    {
        DWORD start = 0, end = 0;
        m_edit.SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                           reinterpret_cast<LPARAM>(&end));
        return {static_cast<int>(start), static_cast<int>(end)};
    }
    // A key as the user presses it: the filter, then the control's own
    // handling (which makes the WM_CHAR).
    void Press(UINT key)
    {
        ::PostMessageA(m_edit.m_hWnd, WM_KEYDOWN, key, 1);
        ::PostMessageA(m_edit.m_hWnd, WM_KEYUP, key, 0xC0000001);
        // The key-up's 0xC0000001 sets the "was down" and "being released" bits with a repeat
        // count of 1, as a real release does.
        MSG msg;
        // Runs until the queue is empty, so a WM_CHAR that TranslateMessage posts is handled here
        // too. A key the filter takes is not translated and makes no character.
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!FxPreTranslate(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageA(&msg);
            }
        }
    }
    // Goes straight to the window procedure, past the queue and the key filter, so it tests the
    // character handling alone.
    void Type(const char* text)
    {
        for (const char* p = text; *p; ++p)
            m_edit.SendMessage(WM_CHAR, static_cast<unsigned char>(*p), 1);
    }

    CTestWindow m_parent;
    CAmountEdit m_edit;
};

TEST_F(AmountEditTest, TypingKeepsTheGroupingAndTheCaretsDistanceFromTheEnd)
{
    // Positions count commas too: 23 is the end of 18 digits with 5 commas. Typing 9 at position 1
    // of "1,234" leaves ",234" behind the caret, so in "19,234" it stands at 6 - 4 = 2.
    struct Case {
        const char* before;  // plain digits set first
        int start, end;      // selection
        unsigned key;        // WM_CHAR code, or 46 for Delete (WM_KEYDOWN)
        const char* shown;
        int caret;
    } cases[] = {
        {"", 0, 0, '1', "1", 1},
        {"123", 3, 3, '4', "1,234", 5},
        {"", 0, 0, '0', "", 0},                 // no leading zero
        {"1234", 0, 5, '0', "0", 1},            // all selected
        {"1234", 2, 2, 8, "234", 0},            // after the comma: comma and 1 go
        {"1234", 1, 1, 8, "234", 0},            // before the comma
        {"1234567", 5, 5, 8, "123,567", 4},     // a digit; the comma moves
        {"1234", 5, 5, 8, "123", 3},
        {"1234", 0, 0, 8, "1,234", 0},          // nothing before the caret
        {"1234", 0, 0, 46, "234", 0},           // Delete before the 1
        {"1234", 1, 1, 46, "134", 1},           // Delete at the comma: comma and 2 go
        {"1234", 5, 5, 46, "1,234", 5},         // nothing after the caret
        {"1234567", 2, 7, 8, "167", 1},         // a selection goes
        {"1234", 1, 1, '9', "19,234", 2},       // typed before the comma
        {"1234", 5, 5, '-', "", 0},             // a minus empties it
        {"1234", 5, 5, '!', "1,234", 5},        // other characters do nothing
        {"922337203685477580", 23, 23, '7', "9,223,372,036,854,775,807", 25},
        {"922337203685477580", 23, 23, '8', "922,337,203,685,477,580", 23},  // above the maximum
        {"1234567890123456789", 25, 25, '1', "1,234,567,890,123,456,789", 25},  // a 20th digit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " key " + std::to_string(c.key));
        Show(c.before, c.start, c.end);
        // 46 is VK_DELETE but also the character code of a full stop, so this table can't be used
        // to type one.
        if (c.key == 46)
            m_edit.SendMessage(WM_KEYDOWN, VK_DELETE, 1);
        else
            m_edit.SendMessage(WM_CHAR, c.key, 1);
        EXPECT_EQ(c.shown, Shown());
        // Equal ends mean that no selection is left after the key, just a caret.
        EXPECT_EQ(std::make_pair(c.caret, c.caret), Selection());
    }
}

TEST_F(AmountEditTest, TypedDigitsReadBackPlain)
{
    // The text after each of the digits 1 to 4. The fourth brings the comma, so the caret must
    // move two places, from 3 to 5, to stay at the end.
    const char* const steps[] = {"1", "12", "123", "1,234"};
    for (int i = 0; i < 4; ++i) {
        Type(std::string(1, static_cast<char>('1' + i)).c_str());
        EXPECT_EQ(steps[i], Shown());
        const int length = static_cast<int>(Shown().size());
        EXPECT_EQ(std::make_pair(length, length), Selection());
    }
    EXPECT_EQ("1234", Read());
    // Room for two characters and the null. The cut is made in the plain "1234"; cutting the
    // grouped text would give "1,".
    char small[3] = {};
    EXPECT_EQ(2, ::GetWindowTextA(m_edit.m_hWnd, small, sizeof small));
    EXPECT_STREQ("12", small);
}

TEST_F(AmountEditTest, SetTextShowsOnlyValidAmounts)
{
    struct Case {
        const char* given;
        const char* shown;
    } cases[] = {
        {"1000000", "1,000,000"},  {"0012", "12"},   {"000", "0"},
        {"-5", ""},                {"12a", ""},      {"1,5", "15"},
        {"9223372036854775807", "9,223,372,036,854,775,807"},
        {"9223372036854775808", ""},  {"09223372036854775807", ""},  // leading zeros count
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        // Sets a valid amount first, so that an empty result shows the refused text cleared the
        // field and did not just leave it empty from the case before.
        m_edit.SetWindowText("77");
        m_edit.SetWindowText(c.given);
        EXPECT_EQ(c.shown, Shown());
    }
}

TEST_F(AmountEditTest, KeyFilterPassesDigitsEditingKeysAndCtrlShortcutsOnly)
{
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    // True when the filter lets the key through, that is, when PreTranslateMessage does not take
    // the message. A MSG carries no Ctrl state, so it is put into the thread's keyboard table,
    // where 0x80 marks a key as down.
    auto passes = [&](UINT key, bool ctrl) {
        keys[VK_CONTROL] = ctrl ? 0x80 : 0;
        ::SetKeyboardState(keys);
        MSG msg = {m_edit.m_hWnd, WM_KEYDOWN, key, 1, 0, {0, 0}};
        return !m_edit.PreTranslateMessage(&msg);
    };
    for (UINT key : {UINT('0'), UINT('9'), UINT(VK_NUMPAD0), UINT(VK_NUMPAD9), UINT(VK_BACK),
                     UINT(VK_TAB), UINT(VK_ESCAPE), UINT(VK_END), UINT(VK_HOME), UINT(VK_LEFT),
                     UINT(VK_RIGHT), UINT(VK_DELETE), UINT(VK_PROCESSKEY)}) {
        EXPECT_TRUE(passes(key, false)) << key;
    }
    for (UINT key : {UINT('A'), UINT('C'), UINT('V'), UINT('Z'), UINT(VK_UP), UINT(VK_DOWN),
                     UINT(VK_RETURN), UINT(VK_SPACE), UINT(VK_SUBTRACT), UINT(VK_OEM_MINUS),
                     UINT(VK_OEM_COMMA), UINT(VK_SHIFT), UINT(VK_CONTROL), UINT(VK_INSERT)}) {
        EXPECT_FALSE(passes(key, false)) << key;
    }
    for (UINT key : {UINT('C'), UINT('V'), UINT('Z')})
        EXPECT_TRUE(passes(key, true)) << key;
    // Ctrl+X is held back, unlike the other three shortcuts, in line with the edit having no cut.
    EXPECT_FALSE(passes('X', true));
    // Ctrl left down in this table would carry over to the key presses below and to later tests on
    // the same thread.
    keys[VK_CONTROL] = 0;
    ::SetKeyboardState(keys);
    // Other messages and other windows' keys are not the filter's.
    MSG up = {m_edit.m_hWnd, WM_KEYUP, 'A', 1, 0, {0, 0}};
    // False leaves the message to normal handling, even for a letter whose WM_KEYDOWN is refused.
    EXPECT_FALSE(m_edit.PreTranslateMessage(&up));
    MSG other = {m_parent.Get(), WM_KEYDOWN, 'A', 1, 0, {0, 0}};
    EXPECT_FALSE(m_edit.PreTranslateMessage(&other));

    // Through the message loop: letters, minus and Enter change nothing,
    // digit keys type.
    m_edit.SetWindowText("12");
    m_edit.SetSel(2, 2);
    for (UINT key : {UINT('A'), UINT(VK_OEM_MINUS), UINT(VK_SUBTRACT), UINT(VK_RETURN),
                     UINT(VK_SPACE), UINT(VK_UP)})
        Press(key);
    EXPECT_EQ("12", Shown());
    // These digits become WM_CHAR in the message loop, so "12" grows to "123" and then "1,234" by
    // the same path as a user's typing.
    Press('3');
    Press('4');
    EXPECT_EQ("1,234", Shown());
}

TEST_F(AmountEditTest, ReadOnlyTakesNoTypingAndGreysPaste)
{
    Make(ES_READONLY);
    // Read-only stops the user, not the program: SetWindowText still changes what is shown.
    m_edit.SetWindowText("-5");
    EXPECT_EQ("", Shown());  // a negative balance shows nothing
    m_edit.SetWindowText("2500");
    m_edit.SetSel(5, 5);
    Type("7");
    // Backspace arrives as character 8 and Delete as a key-down, so each needs its own check
    // beside the typed digit.
    m_edit.SendMessage(WM_CHAR, 8, 1);
    m_edit.SendMessage(WM_KEYDOWN, VK_DELETE, 1);
    EXPECT_EQ("2,500", Shown());
    HMENU menu = m_edit.CreateContextMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(::GetMenuState(menu, CAmountEdit::ID_AMOUNT_PASTE, MF_BYCOMMAND) & MF_GRAYED);
    // Copy is grey here for want of a selection, since SetSel(5, 5) just places the caret. Paste
    // is grey because the edit is read-only.
    EXPECT_TRUE(::GetMenuState(menu, CAmountEdit::ID_AMOUNT_COPY, MF_BYCOMMAND) & MF_GRAYED);
    char label[32] = {};
    ::GetMenuStringA(menu, CAmountEdit::ID_AMOUNT_PASTE, label, sizeof label, MF_BYCOMMAND);
    EXPECT_STREQ("粘贴(&P)", label);
    ::GetMenuStringA(menu, CAmountEdit::ID_AMOUNT_COPY, label, sizeof label, MF_BYCOMMAND);
    EXPECT_STREQ("复制(&C)", label);
    ::DestroyMenu(menu);
    m_edit.SetSel(0, 5);
    // A new menu is made after the selection changes, the first one being destroyed. Copy is
    // available even in a read-only edit.
    menu = m_edit.CreateContextMenu();
    EXPECT_FALSE(::GetMenuState(menu, CAmountEdit::ID_AMOUNT_COPY, MF_BYCOMMAND) & MF_GRAYED);
    ::DestroyMenu(menu);
}

TEST(AmountText, ConversionAndGrouping)
{
    // A starting value no conversion could produce, so finding it later proves that refused input
    // leaves the output alone.
    std::string digits = "kept";
    EXPECT_EQ(AMOUNT_INVALID, AmountToDigits("-0", &digits));
    EXPECT_EQ(AMOUNT_INVALID, AmountToDigits("1 000", &digits));
    EXPECT_EQ("kept", digits);
    EXPECT_EQ(AMOUNT_OUT_OF_RANGE, AmountToDigits("9223372036854775808", &digits));
    // Would still fit an unsigned 64-bit number; the limit is the signed maximum,
    // 9223372036854775807.
    EXPECT_EQ(AMOUNT_OUT_OF_RANGE, AmountToDigits("10000000000000000000", &digits));
    EXPECT_EQ(AMOUNT_VALID, AmountToDigits("0,012", &digits));
    EXPECT_EQ("0012", digits);  // leading zeros stay here
    // Grouping is the step that drops leading zeros. It keeps one digit of "000", while an empty
    // string stays empty.
    EXPECT_EQ("12", GroupAmountDigits(digits));
    EXPECT_EQ("0", GroupAmountDigits("000"));
    EXPECT_EQ("123", GroupAmountDigits("123"));
    EXPECT_EQ("2,500,000", GroupAmountDigits("2500000"));
    EXPECT_EQ("", GroupAmountDigits(""));
}

}  // namespace
