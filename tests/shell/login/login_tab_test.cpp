// The login dialog's account page on its own: a hidden parent window, the
// page created from its template, messages sent to it as the system and
// its controls would.
#include "fx/app.h"
#include "res/shell_res.h"
#include "shell/controls/skin_images.h"
#include "shell/login/login_tab.h"
#include "shell/skin_engine.h"
#include "shell/window_messages.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

// Each test drives one login page by window messages or direct calls, then reads the result from
// the page's controls or from the counters of a recording owner. The fixture builds a new parent,
// owner and page for each test, so no state passes between them. Sent messages have taken effect
// by the next line, while posted ones need the pump, which also gives the page's key handling its
// turn. The skin test adds a real engine and has to detach it before it goes away.
std::string ProgramFolder()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    // Cuts before the last backslash, so "C:\t\a.exe" gives "C:\t" and callers add their own
    // separator.
    return folder.substr(0, folder.find_last_of('\\'));
}

// Dispatches what is queued, through the windows' pre-translation as the
// dialog's message loop does.
void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // A message taken by the pre-translation must not be dispatched as well, or it would be
        // handled twice.
        if (FxPreTranslate(&msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Counts calls per notification, so a test can tell a missing call from a repeated one and see
// that no other handler ran.
class CountingOwner : public CLoginTabOwner {
public:
    void OnRegister() override { ++registers; }
    void OnClearRecords() override { ++clears; }
    void OnAccountSelChange() override { ++selChanges; }
    void OnAccountEditChange() override { ++editChanges; }
    void OnLogin() override { ++logins; }
    int registers = 0, clears = 0, selChanges = 0, editChanges = 0, logins = 0;
};

class LoginTab : public testing::Test {
protected:
    void SetUp() override
    {
        // The thread running the test creates the windows and pumps their messages, so it is named
        // as the UI thread before any window exists.
        g_skinListeners.SetUiThreadId(GetCurrentThreadId());
        parent.CreateEx(0, nullptr, "", WS_POPUP, CRect(100, 100, 500, 400), nullptr, 0);
        // Set before Create, so a notification raised while the controls come up already has a
        // receiver.
        page.SetOwner(&owner);
        ASSERT_NE(nullptr, parent.m_hWnd);
        // A fatal failure here makes the framework skip the test body, so no test works on a page
        // without a window.
        ASSERT_TRUE(page.Create(IDD_LOGIN_TAB_NAME, parent.m_hWnd)) << GetLastError();
        Pump();
    }

    std::string Password() const { return page.m_password.GetWindowText().str(); }
    void SendChar(WPARAM command, char ch)
    {
        // The cast through unsigned char keeps a byte such as 0xC4 at 196; a signed char would
        // arrive as a negative number.
        page.SendMessage(WM_SOFTKEY_CHAR, command,
                         static_cast<LPARAM>(static_cast<unsigned char>(ch)));
    }

    // Members are destroyed in reverse order: the page goes first, while the owner it points to
    // and its parent still exist.
    CWnd parent;
    CountingOwner owner;
    CLoginTab_name page;
};

TEST_F(LoginTab, SoftKeyboardCharactersAppendAndBackspaceShortens)
{
    SendChar(SK_BACKSPACE, 0);
    EXPECT_EQ("", Password());
    SendChar(0, 'a');
    EXPECT_EQ("a", Password());
    SendChar(SK_BACKSPACE, 0);
    EXPECT_EQ("", Password());
    SendChar(0, 'x');
    SendChar(0, '7');
    // Reset leaves the text alone: the field goes "x", "x7" and is still "x7" afterwards.
    SendChar(SK_RESET, 0);
    EXPECT_EQ("x7", Password());
}

TEST_F(LoginTab, AccountLabelFollowsTheLoginStyle)
{
    EXPECT_EQ("", page.GetAccountLabel().str());
    // One page takes all the rows in order. Styles 2, 3 and -1 share a label, and the repeated 1
    // at the end shows that the page can leave that label again.
    const struct {
        int style;
        const char* label;
    } cases[] = {{0, "用户名:"}, {1, "用户ID:"},  {2, "匿  名:"},
                 {3, "匿  名:"}, {-1, "匿  名:"}, {1, "用户ID:"}};
    for (const auto& c : cases) {
        page.SetLoginStyle(c.style);
        EXPECT_EQ(c.label, page.GetAccountLabel().str()) << "style " << c.style;
    }
}

TEST_F(LoginTab, ButtonsAndAccountBoxReachTheOwner)
{
    page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TAB_REGISTER, BN_CLICKED),
                     reinterpret_cast<LPARAM>(page.m_register.m_hWnd));
    page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TAB_CLEAR_RECORDS, BN_CLICKED),
                     reinterpret_cast<LPARAM>(page.m_clearRecords.m_hWnd));
    page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TAB_ACCOUNT, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(page.m_account.m_hWnd));
    page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TAB_ACCOUNT, CBN_EDITCHANGE),
                     reinterpret_cast<LPARAM>(page.m_account.m_hWnd));
    EXPECT_EQ(1, owner.registers);
    EXPECT_EQ(1, owner.clears);
    EXPECT_EQ(1, owner.selChanges);
    EXPECT_EQ(1, owner.editChanges);
    EXPECT_EQ(0, owner.logins);
}

TEST_F(LoginTab, EnterInTheAccountFieldLogsInAndEscapeDoesNothing)
{
    // The combo box keeps its own child edit, and that is the window which receives the
    // keystrokes.
    HWND edit = FindWindowExA(page.m_account.m_hWnd, nullptr, "Edit", nullptr);
    ASSERT_NE(nullptr, edit);
    // Posted, not sent: only messages taken from the queue pass through FxPreTranslate, so a sent
    // key would bypass it.
    PostMessageA(edit, WM_KEYDOWN, VK_ESCAPE, 0);
    Pump();
    EXPECT_EQ(0, owner.logins);
    EXPECT_TRUE(page.IsWindow());
    PostMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
    Pump();
    EXPECT_EQ(1, owner.logins);
}

TEST_F(LoginTab, KeyboardButtonShowsTheKeyboardBesideTheParentAndHidesItAgain)
{
    CSoftKeyWnd& keyboard = page.GetKeyboard();
    ASSERT_TRUE(keyboard.IsWindow());
    EXPECT_FALSE(keyboard.IsWindowVisible());
    page.SendMessage(WM_COMMAND, MAKEWPARAM(CLoginTab_name::kKeyboardButtonId, 0), 0);
    Pump();
    ASSERT_TRUE(keyboard.IsWindowVisible());
    CRect board = keyboard.GetWindowRect();
    CRect parentRect = parent.GetWindowRect();
    CRect edit = page.m_password.GetWindowRect();
    // Both rectangles are in screen coordinates: the keyboard starts at the parent's right edge,
    // 500 at first and 540 after the move below, and its bottom lines up with the password edit's.
    EXPECT_EQ(parentRect.right, board.left);
    EXPECT_EQ(edit.bottom, board.bottom);

    // The parent moves: the page's placement follows it.
    parent.SetWindowPos(nullptr, parentRect.left + 40, parentRect.top + 30, 0, 0,
                        SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(0, page.PositionKeyboard(nullptr));
    board = keyboard.GetWindowRect();
    EXPECT_EQ(parent.GetWindowRect().right, board.left);
    EXPECT_EQ(page.m_password.GetWindowRect().bottom, board.bottom);

    // With SWP_NOMOVE set there is nothing to follow and the result is 1; without it the keyboard
    // is placed and the result is 0, as with a null pointer.
    WINDOWPOS still = {};
    still.flags = SWP_NOMOVE | SWP_NOSIZE;
    WINDOWPOS moving = {};
    moving.flags = SWP_NOSIZE;
    EXPECT_EQ(1, page.PositionKeyboard(&still));
    EXPECT_EQ(0, page.PositionKeyboard(&moving));

    page.SendMessage(WM_COMMAND, MAKEWPARAM(CLoginTab_name::kKeyboardButtonId, 0), 0);
    EXPECT_FALSE(keyboard.IsWindowVisible());
}

TEST_F(LoginTab, DestroyingThePageHidesAVisibleKeyboard)
{
    page.ToggleKeyboard();
    ASSERT_TRUE(page.GetKeyboard().IsWindowVisible());
    page.DestroyWindow();
    // The keyboard's window outlives the page's and is only hidden.
    EXPECT_TRUE(page.GetKeyboard().IsWindow());
    EXPECT_FALSE(page.GetKeyboard().IsWindowVisible());
}

TEST_F(LoginTab, SkinKeysOfThePageAndItsControls)
{
    const struct {
        HWND window;
        const char* key;
    } cases[] = {{page.m_account.m_hWnd, "Login.Tab.Combobox"},
                 {page.m_remember.m_hWnd, "Login.Tab.CheckBtn"},
                 {page.m_hWnd, "Login.tab.Dlg"}};
    for (const auto& c : cases) {
        CString text;
        // 7 is neither TRUE nor FALSE, so it shows whether the query wrote the flag.
        BOOL skinIt = 7;
        EXPECT_EQ(1, page.OnSkinQuery(SKIN_QUERY_NAME, c.window, text, &skinIt));
        EXPECT_EQ(1, skinIt);
        EXPECT_EQ(c.key, text.str());
    }
    CString text;
    BOOL skinIt = 7;
    // A control without a key returns 0 and has the flag cleared, not left at 7.
    EXPECT_EQ(0, page.OnSkinQuery(SKIN_QUERY_NAME, page.m_password.m_hWnd, text, &skinIt));
    EXPECT_EQ(0, skinIt);
}

TEST_F(LoginTab, KeyboardButtonTakesThePwdImagesOnlyAllThreeTogether)
{
    CSkinEngine engine;
    ASSERT_TRUE(engine.Load());
    ASSERT_TRUE(engine.Start((ProgramFolder() + "\\SkinTheme\\basic\\Skin.xml").c_str()));
    SetSkinImageEngine(&engine);

    // Two of three: the button stays without images.
    CString two = "pwd1:softkey.letter1|pwd2:softkey.letter2|other:softkey.letter3";
    BOOL skinIt = 7;
    // Unlike the name query, the attribute query leaves the flag untouched, so 7 survives.
    EXPECT_EQ(0, page.OnSkinQuery(SKIN_QUERY_ATTRIBUTES, page.m_hWnd, two, &skinIt));
    EXPECT_EQ(7, skinIt);
    EXPECT_EQ(nullptr, page.GetKeyboardButton().GetStateImage(1));

    // A name compared with case is not a pwd key.
    CString wrongCase = "pwd1:softkey.letter1|pwd2:softkey.letter2|PWD3:softkey.letter3";
    page.OnSkinQuery(SKIN_QUERY_ATTRIBUTES, page.m_hWnd, wrongCase, &skinIt);
    EXPECT_EQ(nullptr, page.GetKeyboardButton().GetStateImage(1));

    CString three = "pwd1:softkey.letter1|pwd2:softkey.letter2|pwd3:softkey.letter3";
    page.OnSkinQuery(SKIN_QUERY_ATTRIBUTES, page.m_hWnd, three, &skinIt);
    EXPECT_NE(nullptr, page.GetKeyboardButton().GetStateImage(1));
    EXPECT_NE(nullptr, page.GetKeyboardButton().GetStateImage(3));
    // Placed under the password edit.
    CRect edit = page.m_password.GetWindowRect();
    // The button's rectangle is in the page's client coordinates, so the edit's screen rectangle
    // is converted before comparing.
    page.ScreenToClient(&edit);
    EXPECT_EQ(edit.left, page.GetKeyboardButton().GetRect().left);
    EXPECT_EQ(edit.bottom + 1, page.GetKeyboardButton().GetRect().top);

    // A theme missing one of them later keeps the images there are.
    void* kept = page.GetKeyboardButton().GetStateImage(1);
    // Comparing the pointer with the earlier one shows that the same image stayed, not merely that
    // some image is set.
    page.OnSkinQuery(SKIN_QUERY_ATTRIBUTES, page.m_hWnd, two, &skinIt);
    EXPECT_EQ(kept, page.GetKeyboardButton().GetStateImage(1));

    // The order matters: the engine is local to this test while the page belongs to the fixture,
    // so the page's window goes first, then the global pointer is cleared, and only then does the
    // engine shut down.
    page.DestroyWindow();
    SetSkinImageEngine(nullptr);
    engine.Shutdown();
}

}  // namespace
