// The login dialog's window: folding, what it shows from the settings, the
// proxy choice, remembered accounts, "清除记录", the style tab, Enter and
// Escape, and the keyboard that follows the dialog.
#include "login_test_support.h"

#include "outside/glazel/include/glazel_controls.h"
#include "shell/login/login_settings.h"
#include "shell/window_messages.h"

using namespace logintest;

namespace {

// The control that has the focus inside the dialog, read once the dialog is
// the active window again: other test processes' windows on the same desktop
// can take the activation at any moment, and activating the dialog gives the
// focus back to the control that had it.
HWND DialogFocus(HWND dialog)
{
    // Only the thread of the foreground window has the keyboard, so the dialog is brought forward
    // before its focus is read.
    SetForegroundWindow(dialog);
    GUITHREADINFO info;
    std::memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    // The driver runs on another thread, where GetFocus would not see the dialog's focus, so the
    // dialog's own thread is asked. cbSize must be set or the call fails; the zeroed struct then
    // yields a null focus.
    GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info);
    return info.hwndFocus;
}

int ComboCount(HWND combo)
{
    return static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
}

int ComboSelection(HWND combo)
{
    return static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
}

std::string ComboItem(HWND combo, int index)
{
    // CB_GETLBTEXT is given no buffer size, so items must stay shorter than 256 bytes. For an
    // index out of range nothing is copied and the zeroed buffer gives an empty string.
    char text[256] = {};
    SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
}

// The outer height in pixels, caption and frame included, so that folding is measured on the whole
// window.
int Height(HWND window)
{
    RECT rect;
    GetWindowRect(window, &rect);
    return rect.bottom - rect.top;
}

// Two remembered accounts: demo with its password, other without one.
std::string TwoAccounts(const std::string& extra = std::string())
{
    // Accounts are numbered from 1 in the file and from 0 in the account box: user1 is item 0. The
    // extra text lands after the last key of [UserKey], so it has to begin with a section header
    // of its own.
    return "[UserKey]\r\nNUM=2\r\nuser1name=demo\r\nuser1id=10001\r\nuser1password="
           "9bdcbf49f6f306ff\r\n"
           "user2name=other\r\nuser2id=20002\r\nuser2password=\r\n" +
        extra;
}

// Walks the dialog's direct children and accepts the control only when both its ID matches and it
// reports two items. Returns null when there is none, so callers assert before using it.
HWND StyleTab(CDriver& d)
{
    for (HWND child = GetWindow(d.Dialog(), GW_CHILD); child;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetDlgCtrlID(child) == IDC_LOGIN_STYLE_TAB &&
            SendMessageA(child, SKIN_TCM_GETITEMCOUNT, 0, 0) == 2)
            return child;
    }
    return nullptr;
}

// Clicks a tab item as the user does.
void ClickTab(HWND tab, int item)
{
    RECT rect = {};
    // The rectangle comes back in the tab's client coordinates, which the mouse messages below
    // also expect, so nothing is converted.
    SendMessageA(tab, SKIN_TCM_GETITEMRECT, static_cast<WPARAM>(item),
                 reinterpret_cast<LPARAM>(&rect));
    // The middle of the item keeps the click clear of its borders: edges at 10 and 70 give x = 40.
    LPARAM at = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    SendMessageA(tab, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(tab, WM_LBUTTONUP, 0, at);
}

}  // namespace

TEST(LoginDialog, OpensFoldedAndTheAdvancedButtonTogglesIt)
{
    LOGIN_CASE({"System.ini", SystemIni()});
    CLoginRun run;
    ASSERT_TRUE(run.EngineReady());
    CLoginDlg dialog(run.Frame().m_hWnd);
    run.Run(dialog, [&](CDriver& d) {
        // The baseline height: the window must grow beyond it when unfolded and return to exactly
        // this value, so an error that adds up with each toggle would show.
        int folded = Height(d.Dialog());
        EXPECT_EQ("高级设置↓", TextOf(d.Item(IDC_LOGIN_ADVANCED)));
        RECT separator, window;
        GetWindowRect(d.Item(IDC_LOGIN_SEPARATOR), &separator);
        GetWindowRect(d.Dialog(), &window);
        // The fold line is the lower edge of the separator. The folded window ends exactly there,
        // although the separator itself is hidden.
        EXPECT_EQ(separator.bottom, window.bottom);
        EXPECT_FALSE(IsWindowVisible(d.Item(IDC_LOGIN_SEPARATOR)));

        d.Click(IDC_LOGIN_ADVANCED);
        // The height is read only after the arrow in the caption has turned, so the measurement
        // belongs to the new state.
        EXPECT_TRUE(WaitUntil([&] { return TextOf(d.Item(IDC_LOGIN_ADVANCED)) == "高级设置↑"; }));
        int unfolded = Height(d.Dialog());
        EXPECT_GT(unfolded, folded);

        d.Click(IDC_LOGIN_ADVANCED);
        EXPECT_TRUE(WaitUntil([&] { return TextOf(d.Item(IDC_LOGIN_ADVANCED)) == "高级设置↓"; }));
        EXPECT_EQ(folded, Height(d.Dialog()));
        d.CloseBox();
    });
}

TEST(LoginDialog, WithoutSettingsItShowsNothingRememberedAndNoProxy)
{
    LOGIN_CASE();
    CLoginRun run;
    ASSERT_TRUE(run.EngineReady());
    CLoginDlg dialog(run.Frame().m_hWnd);
    INT_PTR result = run.Run(dialog, [&](CDriver& d) {
        EXPECT_EQ(0, ComboCount(d.PageItem(IDC_TAB_ACCOUNT)));
        HWND tab = StyleTab(d);
        // A failed ASSERT inside the driver leaves only this lambda, not the test body; the checks
        // after Run still execute.
        ASSERT_NE(nullptr, tab);
        EXPECT_EQ(0, SendMessageA(tab, SKIN_TCM_GETCURSEL, 0, 0));
        // With no server list in config.ini the box holds nothing but the automatic choice.
        EXPECT_EQ(1, ComboCount(d.Item(IDC_LOGIN_SERVER)));
        EXPECT_EQ("自动", ComboItem(d.Item(IDC_LOGIN_SERVER), 0));
        EXPECT_EQ(0, ComboSelection(d.Item(IDC_LOGIN_PROXY_TYPE)));
        EXPECT_EQ("不使用代理", ComboItem(d.Item(IDC_LOGIN_PROXY_TYPE), 0));
        // The position in this box matters: it is the number stored as SupplyStyle, 0 for no proxy
        // and 3 for SOCKS5.
        EXPECT_EQ("SOCKS5", ComboItem(d.Item(IDC_LOGIN_PROXY_TYPE), 3));
        for (int id : {IDC_LOGIN_PROXY_HOST, IDC_LOGIN_PROXY_PORT, IDC_LOGIN_PROXY_USER,
                       IDC_LOGIN_PROXY_PASSWORD})
            EXPECT_FALSE(d.Enabled(d.Item(id))) << id;
        EXPECT_EQ(BST_CHECKED, SendMessageA(d.PageItem(IDC_TAB_AGREE), BM_GETCHECK, 0, 0));
        EXPECT_EQ("用户名:", dialog.GetAccountPage().GetAccountLabel().str());
        // The auto-login message puts the focus on the account field.
        EXPECT_TRUE(WaitUntil([&] { return DialogFocus(d.Dialog()) == d.AccountEdit(); }));
        // DM_SETDEFID has the auto-login's number: the dialog manager takes
        // it and the focus stays where it is.
        SendMessageA(d.Dialog(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(d.Item(IDC_LOGIN_EXIT)),
                     TRUE);
        SendMessageA(d.Dialog(), DM_SETDEFID, IDC_LOGIN_EXIT, 0);
        // Gives a message mistaken for the auto-login time to pull the focus back to the account
        // field, which the next check would then notice.
        Sleep(200);
        {
            EXPECT_TRUE(
                WaitUntil([&] { return DialogFocus(d.Dialog()) == d.Item(IDC_LOGIN_EXIT); }));
            // DM_GETDEFID packs a flag in the high word and the button's ID in the low word; both
            // together show that the dialog manager really took the message.
            LRESULT defId = SendMessageA(d.Dialog(), DM_GETDEFID, 0, 0);
            EXPECT_EQ(DC_HASDEFID, HIWORD(defId));
            EXPECT_EQ(IDC_LOGIN_EXIT, LOWORD(defId));
        }
        // Enter with nothing typed asks for the account.
        PostMessageA(d.AccountEdit(), WM_KEYDOWN, VK_RETURN, 0);
        std::string text;
        // Exit is the default button at this point, so getting this message also shows that Enter
        // in the account field goes to the login and does not press Exit.
        EXPECT_TRUE(d.TakeMessage(&text));
        EXPECT_EQ("用户名或密码不能为空。", text);
        d.CloseBox();
    });
    EXPECT_EQ(IDCANCEL, result);
    // Opening the dialog, refusing the empty input and closing must all happen without one call to
    // the platform.
    EXPECT_EQ(0u, MRLT_GetLogCount());
    // The hint is black until a theme gives "OtherColor".
    EXPECT_EQ(RGB(0, 0, 0), dialog.GetHintColour());
}

TEST(LoginDialog, AStoredHttpProxyIsShownWithThePlaceholderAndHandedOnDeciphered)
{
    // The enciphered password has to exist before LOGIN_CASE, because it becomes part of the
    // config.ini written there. The settings object ends with the block, before the files are laid
    // down.
    CString stored;
    {
        CLoginSettings settings;
        stored = settings.EncodePassword("secret");
    }
    LOGIN_CASE(
        {"System.ini", SystemIni()},
        {"config.ini",
         std::string(
             "[PROXY_INFO]\r\nSupplyStyle=2\r\nSupplyServer=proxy.example\r\nSupplyPort=3128\r\n"
             "SupplyUser=pu\r\nSupplyPassword=") +
             stored.GetString() + "\r\n"});
    CLoginRun run;
    ASSERT_TRUE(run.EngineReady());
    CLoginDlg dialog(run.Frame().m_hWnd);
    INT_PTR result = run.Run(dialog, [&](CDriver& d) {
        // SupplyStyle=2 is used directly as the index in the proxy box.
        EXPECT_EQ(2, ComboSelection(d.Item(IDC_LOGIN_PROXY_TYPE)));
        for (int id : {IDC_LOGIN_PROXY_HOST, IDC_LOGIN_PROXY_PORT, IDC_LOGIN_PROXY_USER,
                       IDC_LOGIN_PROXY_PASSWORD})
            EXPECT_TRUE(d.Enabled(d.Item(id))) << id;
        EXPECT_EQ("proxy.example", TextOf(d.Item(IDC_LOGIN_PROXY_HOST)));
        EXPECT_EQ("3128", TextOf(d.Item(IDC_LOGIN_PROXY_PORT)));
        EXPECT_EQ("pu", TextOf(d.Item(IDC_LOGIN_PROXY_USER)));
        EXPECT_EQ(kPasswordPlaceholder, TextOf(d.Item(IDC_LOGIN_PROXY_PASSWORD)));
        d.SetAccount("demo");
        d.SetPassword("demo123");
        d.Login();
    });
    EXPECT_EQ(IDOK, result);
    // Box index 2 becomes type 1 in the record that is handed on; the two numberings differ.
    EXPECT_EQ(1, dialog.GetProxyRecord().type);
    EXPECT_STREQ("secret", dialog.GetProxyRecord().password);
    // Only the low 16 bits of the field are compared, so the check says nothing about the upper
    // ones.
    EXPECT_EQ(3128, dialog.GetProxyRecord().port & 0xFFFF);
    // The placeholder kept the stored proxy password.
    EXPECT_EQ(stored.str(), IniText("PROXY_INFO", "SupplyPassword"));
}

TEST(LoginDialog, ChoosingARememberedAccountShowsWhetherItsPasswordIsKept)
{
    LOGIN_CASE({"System.ini", SystemIni()}, {"config.ini", TwoAccounts()});
    CLoginRun run;
    ASSERT_TRUE(run.EngineReady());
    CLoginDlg dialog(run.Frame().m_hWnd);
    run.Run(dialog, [&](CDriver& d) {
        HWND box = d.PageItem(IDC_TAB_ACCOUNT);
        ASSERT_EQ(2, ComboCount(box));
        EXPECT_EQ("demo", ComboItem(box, 0));
        // Item 1 comes first because demo is already selected when the dialog opens; in this order
        // both steps are real changes.
        const struct {
            int item;
            const char* account;
            const char* password;
            LRESULT remembered;
        } cases[] = {{1, "other", "", BST_UNCHECKED},
                     {0, "demo", kPasswordPlaceholder, BST_CHECKED}};
        for (const auto& c : cases) {
            // CB_SETCURSEL does not notify the parent, so the CBN_SELCHANGE a user's choice would
            // cause is sent to the page by hand.
            SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(c.item), 0);
            SendMessageA(d.Page(), WM_COMMAND, MAKEWPARAM(IDC_TAB_ACCOUNT, CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(box));
            EXPECT_EQ(c.account, TextOf(d.AccountEdit()));
            EXPECT_EQ(c.password, TextOf(d.PageItem(IDC_TAB_PASSWORD))) << c.account;
            EXPECT_EQ(c.remembered, SendMessageA(d.PageItem(IDC_TAB_REMEMBER), BM_GETCHECK, 0, 0))
                << c.account;
        }
        // Typing a remembered account's name shows its placeholder too.
        d.SetAccount("x");
        // No remembered account is called "x", so the placeholder must vanish. This also makes the
        // return to demo below a real change.
        EXPECT_EQ("", TextOf(d.PageItem(IDC_TAB_PASSWORD)));
        d.SetAccount("demo");
        EXPECT_EQ(kPasswordPlaceholder, TextOf(d.PageItem(IDC_TAB_PASSWORD)));
        d.CloseBox();
    });
}

TEST(LoginDialog, ClearingRecordsKeepsTheOthersWithTheirOwnPasswords)
{
    // The extra sections are there so that their removal can be seen; without them the last checks
    // would hold from the start.
    LOGIN_CASE(
        {"System.ini", SystemIni()},
        {"config.ini", TwoAccounts("[loginstyle]\r\nstyle=0\r\n[LoginServer]\r\ncount=0\r\n")});
    CLoginRun run;
    ASSERT_TRUE(run.EngineReady());
    CLoginDlg dialog(run.Frame().m_hWnd);
    run.Run(dialog, [&](CDriver& d) {
        HWND box = d.PageItem(IDC_TAB_ACCOUNT);
        // demo is selected: clear it; "other" remains with its own (empty)
        // password, not demo's.
        d.ClickPage(IDC_TAB_CLEAR_RECORDS);
        EXPECT_TRUE(WaitUntil([&] { return ComboCount(box) == 1; }));
        EXPECT_EQ("other", ComboItem(box, 0));
        // The remaining entry is renumbered from user2 to user1 and NUM drops from 2 to 1. Name,
        // ID and password must move together.
        EXPECT_EQ("1", IniText("UserKey", "NUM"));
        EXPECT_EQ("other", IniText("UserKey", "user1name"));
        EXPECT_EQ("20002", IniText("UserKey", "user1id"));
        EXPECT_EQ("", IniText("UserKey", "user1password"));

        // The last one: the three sections go.
        d.ClickPage(IDC_TAB_CLEAR_RECORDS);
        EXPECT_TRUE(WaitUntil([&] { return ComboCount(box) == 0; }));
        // IniText tells a missing key from an empty one: the empty password above reads as "",
        // while a removed key reads as kMissing.
        EXPECT_EQ(kMissing, IniText("UserKey", "NUM"));
        EXPECT_EQ(kMissing, IniText("loginstyle", "style"));
        EXPECT_EQ(kMissing, IniText("LoginServer", "count"));
        d.CloseBox();
    });
}

TEST(LoginDialog, TheStoredStyleSelectsItsTabAndAnUnknownOneKeepsTheFirst)
{
    LOGIN_CASE({"System.ini", SystemIni()},
               {"config.ini", TwoAccounts("[loginstyle]\r\nstyle=1\r\n")});
    CLoginRun run;
    ASSERT_TRUE(run.EngineReady());
    // Style 1 lists accounts by ID, so the first item is 10001 and the label changes. Both the
    // missing key and the unknown 7 fall back to tab 0 with names.
    const struct {
        const char* style;  // null: no key
        int tab;
        const char* first;
        const char* label;
    } cases[] = {
        {"1", 1, "10001", "用户ID:"}, {nullptr, 0, "demo", "用户名:"}, {"7", 0, "demo", "用户名:"}};
    for (const auto& c : cases) {
        // A null value deletes the key, which is how the second row gets a file without a style.
        // The write comes before the round's dialog is built.
        WritePrivateProfileStringA("loginstyle", "style", c.style,
                                   (ProgramFolder() + "\\config.ini").c_str());
        CLoginDlg dialog(run.Frame().m_hWnd);
        run.Run(dialog, [&](CDriver& d) {
            HWND tab = StyleTab(d);
            ASSERT_NE(nullptr, tab);
            EXPECT_EQ(c.tab, SendMessageA(tab, SKIN_TCM_GETCURSEL, 0, 0));
            EXPECT_EQ(c.first, ComboItem(d.PageItem(IDC_TAB_ACCOUNT), 0));
            EXPECT_EQ(c.first, TextOf(d.AccountEdit()));
            d.CloseBox();
        });
        EXPECT_EQ(c.label, dialog.GetAccountPage().GetAccountLabel().str());
    }
}

TEST(LoginDialog, SwitchingTheStyleTabKeepsTheTypedAccountsEntry)
{
    LOGIN_CASE({"System.ini", SystemIni()}, {"config.ini", TwoAccounts()});
    CLoginRun run;
    ASSERT_TRUE(run.EngineReady());
    CLoginDlg dialog(run.Frame().m_hWnd);
    run.Run(dialog, [&](CDriver& d) {
        HWND tab = StyleTab(d);
        ASSERT_NE(nullptr, tab);
        // "other" is the second entry on purpose: if the switch merely selected the first item,
        // the field would show 10001 and not 20002.
        d.SetAccount("other");
        ClickTab(tab, 1);
        EXPECT_TRUE(WaitUntil([&] { return SendMessageA(tab, SKIN_TCM_GETCURSEL, 0, 0) == 1; }));
        EXPECT_EQ("10001", ComboItem(d.PageItem(IDC_TAB_ACCOUNT), 0));
        EXPECT_EQ("20002", TextOf(d.AccountEdit()));
        EXPECT_EQ("", TextOf(d.PageItem(IDC_TAB_PASSWORD)));
        ClickTab(tab, 0);
        EXPECT_TRUE(WaitUntil([&] { return SendMessageA(tab, SKIN_TCM_GETCURSEL, 0, 0) == 0; }));
        EXPECT_EQ("other", TextOf(d.AccountEdit()));
        d.CloseBox();
    });
    EXPECT_EQ("用户名:", dialog.GetAccountPage().GetAccountLabel().str());
}

TEST(LoginDialog, TheKeyboardHangsBesideTheDialogAndFollowsIt)
{
    LOGIN_CASE({"System.ini", SystemIni()});
    CLoginRun run;
    ASSERT_TRUE(run.EngineReady());
    CLoginDlg dialog(run.Frame().m_hWnd);
    HWND keyboard = nullptr;
    run.Run(dialog, [&](CDriver& d) {
        // The handle is kept outside the driver so that the keyboard can be checked once more
        // after the dialog has ended.
        keyboard = dialog.GetAccountPage().GetKeyboard().m_hWnd;
        ASSERT_FALSE(IsWindowVisible(keyboard));
        PostMessageA(d.Page(), WM_COMMAND, MAKEWPARAM(CLoginTab_name::kKeyboardButtonId, 0), 0);
        EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(keyboard) != FALSE; }));
        RECT board, window, edit;
        GetWindowRect(keyboard, &board);
        GetWindowRect(d.Dialog(), &window);
        GetWindowRect(d.PageItem(IDC_TAB_PASSWORD), &edit);
        // All rectangles are in screen coordinates. The keyboard's left edge touches the dialog's
        // right edge, and its bottom is level with the password field's.
        EXPECT_EQ(window.right, board.left);
        EXPECT_EQ(edit.bottom, board.bottom);

        // The size arguments of 0 are ignored because of SWP_NOSIZE. The window rectangle is
        // deliberately not read again, so the old right edge plus 30 is the expected new position.
        SetWindowPos(d.Dialog(), nullptr, window.left + 30, window.top + 20, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER);
        EXPECT_TRUE(WaitUntil([&] {
            GetWindowRect(keyboard, &board);
            return board.left == window.right + 30;
        }));
        // The password field moved down with the dialog, so its rectangle must be read afresh
        // before the bottoms are compared.
        GetWindowRect(d.PageItem(IDC_TAB_PASSWORD), &edit);
        EXPECT_EQ(edit.bottom, board.bottom);

        // Characters typed on it reach the password field.
        SendMessageA(d.Page(), WM_SOFTKEY_CHAR, 0, 'q');
        EXPECT_EQ("q", TextOf(d.PageItem(IDC_TAB_PASSWORD)));
        d.CloseBox();
    });
    // This holds for a hidden keyboard and for a destroyed one, since IsWindowVisible returns
    // FALSE for a handle that is no longer a window.
    EXPECT_FALSE(IsWindowVisible(keyboard));
}
