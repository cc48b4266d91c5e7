// The amount edit's copy and paste through the session's one clipboard
// (this test holds the clipboard lock, so no other test changes it
// meanwhile).
#include "shell/controls/amount_edit.h"

#include "tests/support/test_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

void PutOnClipboard(HWND owner, const char* text)
{
    ASSERT_TRUE(::OpenClipboard(owner));
    ::EmptyClipboard();
    // CF_TEXT ends at a null character, so the block has room for one.
    const size_t size = std::strlen(text) + 1;
    // The clipboard takes movable memory and owns the block once SetClipboardData succeeds, so it
    // is not freed here.
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, size);
    ASSERT_TRUE(block);
    std::memcpy(::GlobalLock(block), text, size);
    ::GlobalUnlock(block);
    ::SetClipboardData(CF_TEXT, block);
    ::CloseClipboard();
}

std::string FromClipboard(HWND owner)
{
    // Stays "(none)" when the clipboard can't be opened or holds no CF_TEXT, which keeps that case
    // apart from an empty string that was really copied.
    std::string text = "(none)";
    if (!::OpenClipboard(owner))
        return text;
    if (HANDLE data = ::GetClipboardData(CF_TEXT)) {
        // The text is copied before the unlock, and the handle is not freed because it belongs to
        // the clipboard.
        text = static_cast<const char*>(::GlobalLock(data));
        ::GlobalUnlock(data);
    }
    ::CloseClipboard();
    return text;
}

class AmountClipboard : public ::testing::Test {
protected:
    // The style is given at creation, so each test calls this itself before it uses m_edit.
    void Make(DWORD extraStyle)
    {
        HWND edit = ::CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | extraStyle,
                                      0, 0, 180, 20, m_parent.Get(), nullptr,
                                      ::GetModuleHandleA(nullptr), nullptr);
        ASSERT_TRUE(edit);
        ASSERT_TRUE(m_edit.SubclassWindow(edit));
    }
    void TearDown() override
    {
        // Runs while m_edit still exists, so the subclass can handle the messages of the window's
        // destruction.
        if (m_edit.m_hWnd)
            ::DestroyWindow(m_edit.m_hWnd);
    }
    CTestWindow m_parent;
    CAmountEdit m_edit;
};

TEST_F(AmountClipboard, PasteTakesOnlyTextThatMakesAValidAmount)
{
    Make(0);
    // start and end count characters of the grouped text: "1234" shows as "1,234", so 0 to 5
    // selects all of it. In the out of range row the paste would make 19223372036854775807.
    struct Case {
        const char* before;
        int start, end;
        const char* clip;
        const char* shown;
    } cases[] = {
        {"", 0, 0, "12,500", "12,500"},
        {"", 0, 0, "12a", ""},                 // a letter: nothing changes
        {"34", 0, 0, "05", "34"},              // a 0 at the start of the field
        {"34", 2, 2, "05", "3,405"},           // a 0 further on is fine
        {"1234", 0, 5, "99", "99"},            // the selection is replaced
        {"1", 1, 1, "9223372036854775807", "1"},  // out of range
        {"1", 0, 0, "-", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " + " + c.clip);
        m_edit.SetWindowText(c.before);
        m_edit.SetSel(c.start, c.end);
        PutOnClipboard(m_parent.Get(), c.clip);
        m_edit.SendMessage(WM_PASTE);
        EXPECT_EQ(c.shown, m_edit.GetDisplayText());
    }
    // Ctrl+V reaches the paste through the edit's own handling; the menu
    // command 2 does too.
    m_edit.SetWindowText("");
    PutOnClipboard(m_parent.Get(), "77");
    // 0x16 is the character that Ctrl+V produces, V being the 22nd letter.
    m_edit.SendMessage(WM_CHAR, 0x16, 1);
    EXPECT_EQ("77", m_edit.GetDisplayText());
    m_edit.SetSel(2, 2);
    m_edit.SendMessage(WM_COMMAND, CAmountEdit::ID_AMOUNT_PASTE, 0);
    EXPECT_EQ("7,777", m_edit.GetDisplayText());
    HMENU menu = m_edit.CreateContextMenu();
    EXPECT_FALSE(::GetMenuState(menu, CAmountEdit::ID_AMOUNT_PASTE, MF_BYCOMMAND) & MF_GRAYED);
    ::DestroyMenu(menu);
}

TEST_F(AmountClipboard, PasteIntoAReadOnlyAmountChangesNothing)
{
    Make(ES_READONLY);
    m_edit.SetWindowText("2500");
    // The caret stands at the end of "2,500", where a paste that got through would give "25,009".
    m_edit.SetSel(5, 5);
    PutOnClipboard(m_parent.Get(), "9");
    m_edit.SendMessage(WM_PASTE);
    m_edit.SendMessage(WM_COMMAND, CAmountEdit::ID_AMOUNT_PASTE, 0);
    EXPECT_EQ("2,500", m_edit.GetDisplayText());
}

TEST_F(AmountClipboard, CopyPutsThePlainDigitsOfTheSelection)
{
    Make(0);
    m_edit.SetWindowText("1234567");
    m_edit.SetSel(0, 5);  // "1,234"
    m_edit.SendMessage(WM_COPY);
    EXPECT_EQ("1234", FromClipboard(m_parent.Get()));
    m_edit.SetSel(6, 9);  // "567"
    m_edit.SendMessage(WM_COMMAND, CAmountEdit::ID_AMOUNT_COPY, 0);
    EXPECT_EQ("567", FromClipboard(m_parent.Get()));
    // Copying an empty selection still replaces the clipboard's text; otherwise the "567" of the
    // copy before would be read back here.
    m_edit.SetSel(3, 3);
    m_edit.SendMessage(WM_COPY);
    EXPECT_EQ("", FromClipboard(m_parent.Get()));
    // There is no cut.
    m_edit.SetSel(0, 9);
    m_edit.SendMessage(WM_CUT);
    EXPECT_EQ("1,234,567", m_edit.GetDisplayText());
}

}  // namespace
