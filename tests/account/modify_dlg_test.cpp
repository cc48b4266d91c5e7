// The account settings dialog and its four pages as a user meets them,
// over the real core and the Mirelle stand-in.
#include "tests/account/modify_test_support.h"

#include "account/region_lists.h"
#include "account/under_popup_wnd.h"
#include "core/base/result_codes.h"
#include "outside/mirelle/include/mirelle.h"
#include "shell/listeners.h"

#include <string>

namespace {

using accounttest::Boxes;
using accounttest::Said;

// Plays a user in the account settings dialog. Tests hand Run a body that acts on the open dialog,
// or set Hook and m_body themselves where something else opens it. The outcome is read in several
// places: the page's texts, the collected boxes, the log of platform calls, and the record, both
// as m_info in memory and as Stored on the platform. Scripted answers are used up one per call in
// the order given, so the order of clicks decides which answer each one gets.
class ModifyDlg : public accounttest::ModifyDlgFixture { };

bool Visible(CWnd& window)
{
    return window.IsWindowVisible();
}

TEST_F(ModifyDlg, OpensOnTheGivenPage)
{
    // The index is the page number, so this order has to stay that of the pages.
    const char* const names[] = {"基本资料", "详细资料", "主机绑定", "登录密码"};
    // Page 2 is left out because showing it asks the platform for the binding, and the last check
    // wants no such call.
    for (int first : {0, 1, 3}) {
        INT_PTR result = Run(first, [&](CModifyDlg& d) {
            EXPECT_EQ(first, d.GetCurrentPage());
            EXPECT_EQ(CString(names[first]), d.GetDlgItemText(IDC_MODIFY_FRAME));
            for (int i = 0; i < MODIFY_PAGE_COUNT; ++i)
                EXPECT_EQ(i == first, Visible(*d.GetPage(i))) << first << " " << i;
            // Page 0 is filled at creation whichever page is shown.
            EXPECT_EQ(CString("demo"), d.GetBasePage().GetDlgItemText(IDC_BASE_NAME));
            EXPECT_EQ(CString("10001"), d.GetBasePage().GetDlgItemText(IDC_BASE_ID));
            EXPECT_EQ(0, static_cast<int>(::SendDlgItemMessageA(d.GetBasePage(), IDC_BASE_SEX,
                                                                 CB_GETCURSEL, 0, 0)));
            // 4 is one past the last page. Whatever ShowPage makes of it, the dialog has to be
            // able to return to the first page afterwards.
            d.ShowPage(4);
            d.ShowPage(first);
            EXPECT_EQ(first, d.GetCurrentPage());
            // Picks a page that differs from the current one, 3 from page 0 and 0 from the others,
            // and so stays clear of page 2 as well.
            Pick(d, first == 0 ? 3 : 0);
            EXPECT_EQ(first == 0 ? 3 : 0, d.GetCurrentPage());
            EXPECT_FALSE(Visible(*d.GetPage(first)));
        });
        // The body does not end the dialog itself; when Run closes it, that counts as a cancel.
        EXPECT_EQ(IDCANCEL, result);
    }
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(Calls("MRL_TestBindMAC").empty());  // page 2 never shown
}

// The user pop-ups answer LE_OPEN_ACCOUNT_PAGE by opening the dialog on
// the page asked for; a listener of the test does the same here.
class PageOpener : public CEventListener {
public:
    PageOpener(HWND parent, USER_INFO* info, LOGIN_INFO* login)
        : m_parent(parent), m_info(info), m_login(login)
    { }
    BOOL OnLobbyEvent(int event, int, int, int page) override
    {
        // OpenOnPage returns when the dialog has closed, so NotifyAll comes back to the test with
        // the result already stored. Other events are answered with TRUE and change nothing.
        if (event == LE_OPEN_ACCOUNT_PAGE)
            m_result = CModifyDlg::OpenOnPage(m_parent, m_info, m_login, page);
        return TRUE;
    }
    HWND m_parent;
    USER_INFO* m_info;
    LOGIN_INFO* m_login;
    // Starts at 0, which is not IDCANCEL, so the test can tell that the dialog was really opened
    // and closed.
    INT_PTR m_result = 0;
};

TEST_F(ModifyDlg, OpensOnThePageTheAccountPageEventAsksFor)
{
    PageOpener opener(m_window.Get(), &m_info, &m_login);
    opener.Attach(&g_listeners);
    // -1 is no page number, so it stays visible if the body never runs.
    int shown = -1;
    CString caption;
    m_body = [&](CModifyDlg& d) {
        shown = d.GetCurrentPage();
        caption = d.GetDlgItemText(IDC_MODIFY_FRAME);
    };
    // The listener opens the dialog here instead of Run, so the test installs the hook itself and
    // takes it away once the event has been handled.
    CDialog::SetModalHook(&Hook, this);
    g_listeners.NotifyAll(LE_OPEN_ACCOUNT_PAGE, 0, 0, MODIFY_PAGE_PASSWORD);
    CDialog::SetModalHook(nullptr, nullptr);
    opener.Detach();
    EXPECT_EQ(IDCANCEL, opener.m_result);
    EXPECT_EQ(MODIFY_PAGE_PASSWORD, shown);
    EXPECT_EQ(CString("登录密码"), caption);
}

// The user panel under the personal-info strip is what answers the event
// in the lobby: it reads the user information, opens the dialog on the page
// and shows the signature the dialog leaves.
TEST_F(ModifyDlg, TheUserPanelOpensTheAskedPageAndShowsTheNewSignature)
{
    CUnderPopUpWnd panel;
    ASSERT_TRUE(panel.CreatePanel(m_window.Get()));
    panel.SetAccountContext(&m_login);
    std::vector<int> shown;
    // Runs once for each of the three events. The signature is typed and saved on the base page
    // alone; the other two visits just record their page.
    m_body = [&](CModifyDlg& d) {
        shown.push_back(d.GetCurrentPage());
        if (d.GetCurrentPage() != MODIFY_PAGE_BASE)
            return;
        d.GetBasePage().SetDlgItemText(IDC_BASE_SIGNATURE, "今天手气好");
        Click(d.GetBasePage(), IDOK);
    };
    // Log entries from before this point, such as those of the login, are left out, so the count
    // of three further down is one read for each opening.
    const uint32_t logFrom = MRLT_GetLogCount();
    CDialog::SetModalHook(&Hook, this);
    for (int page : {MODIFY_PAGE_BASE, MODIFY_PAGE_EXTEND, MODIFY_PAGE_BIND})
        g_listeners.NotifyAll(LE_OPEN_ACCOUNT_PAGE, 0, 0, page);
    CDialog::SetModalHook(nullptr, nullptr);
    EXPECT_EQ((std::vector<int>{0, 1, 2}), shown);
    EXPECT_EQ(3u, Calls("MRL_GetUserInfo", logFrom).size());
    // Read after two more openings, so the new signature has to outlast them as well.
    EXPECT_EQ(CString("今天手气好"), panel.GetDlgItemText(CUnderPopUpWnd::ID_SIGNATURE));
    EXPECT_STREQ("今天手气好", Stored().signature);
}

TEST_F(ModifyDlg, TheUserPanelSaysWhenTheUserInformationCannotBeRead)
{
    CUnderPopUpWnd panel;
    ASSERT_TRUE(panel.CreatePanel(m_window.Get()));
    // The platform's MRL_E_TIMEOUT comes back from the core as LR_TIMEOUT, which is both returned
    // by OpenAccountDialog and named in the box.
    Script("MRL_GetUserInfo", MRL_E_TIMEOUT);
    int dialogs = 0;
    // Counts dialogs instead of looking into them: the failed read has to stop the opening before
    // any dialog goes modal.
    m_body = [&](CModifyDlg&) { ++dialogs; };
    CDialog::SetModalHook(&Hook, this);
    EXPECT_EQ(static_cast<int>(LR_TIMEOUT), panel.OpenAccountDialog(MODIFY_PAGE_BASE));
    CDialog::SetModalHook(nullptr, nullptr);
    EXPECT_EQ(0, dialogs);
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ(Said("读取用户信息失败。", LR_TIMEOUT), Boxes()[0]);
}

TEST_F(ModifyDlg, PageTwoFirstWithAFailedReadShowsNoPage)
{
    // Scripted before Run, because opening on page 2 reads the binding at once; the box is already
    // there when the body starts.
    Script("MRL_TestBindMAC", MRL_E_TIMEOUT);
    Run(MODIFY_PAGE_BIND, [&](CModifyDlg& d) {
        ASSERT_EQ(1u, Boxes().size());
        EXPECT_EQ(Said("读取绑定信息失败。", LR_TIMEOUT), Boxes()[0]);
        // After a failed read no page counts as current, not even the one that was asked for.
        EXPECT_EQ(-1, d.GetCurrentPage());
        for (int i = 0; i < MODIFY_PAGE_COUNT; ++i)
            EXPECT_FALSE(Visible(*d.GetPage(i))) << i;
        // Choosing the page again asks again, and the platform answers.
        Pick(d, MODIFY_PAGE_BASE);
        EXPECT_EQ(MODIFY_PAGE_BASE, d.GetCurrentPage());
        Pick(d, MODIFY_PAGE_BIND);
        EXPECT_EQ(MODIFY_PAGE_BIND, d.GetCurrentPage());
        EXPECT_EQ(CString("当前状态:未绑定"), d.GetBindPage().GetDlgItemText(IDC_BOUND_STATUS));
        EXPECT_EQ(CString("绑定"), d.GetBindPage().GetDlgItemText(IDC_BOUND_ACTION));
    });
    // One call is the refused read at the opening, the other the answered one when the page was
    // picked again. The second added no box.
    EXPECT_EQ(2u, Calls("MRL_TestBindMAC").size());
    EXPECT_EQ(1u, Boxes().size());
}

TEST_F(ModifyDlg, EnterSavesOnAPageEscapeClosesOnlyFromTheDialog)
{
    INT_PTR result = Run(MODIFY_PAGE_PASSWORD, [&](CModifyDlg& d) {
        // The focus is in a control of the page, so Enter goes to the page's save and Escape does
        // not close the dialog around it.
        HWND edit = d.GetPasswordPage().GetDlgItem(IDC_PWD_NEW);
        ::SetFocus(edit);
        Press(edit, VK_RETURN);
        ASSERT_EQ(1u, Boxes().size());  // the page's save ran
        // The new password is still empty, and its length 0 lies outside 6 to 20. This check comes
        // before any platform call, as the empty log at the end shows.
        EXPECT_EQ(Said("密码长度应为6-20位。"), Boxes()[0]);
        Press(edit, VK_ESCAPE);
        EXPECT_EQ(-1, d.GetEndResult());
        // The tree belongs to the dialog and not to a page. From here Enter neither saves nor
        // closes, and Escape ends the dialog.
        HWND tree = d.GetTree().m_hWnd;
        ::SetFocus(tree);
        Press(tree, VK_RETURN);
        EXPECT_EQ(1u, Boxes().size());
        EXPECT_EQ(-1, d.GetEndResult());
        Press(tree, VK_ESCAPE);
        EXPECT_EQ(IDCANCEL, d.GetEndResult());
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_TRUE(Calls("MRL_SetUserPasswordEx").empty());
}

TEST_F(ModifyDlg, SignatureEntersTheRecordOnlyAfterThePlatformTookIt)
{
    const std::string typed(70, 'a');
    const std::string kept(63, 'a');
    const std::string before = m_info.signature;
    // The first click on save gets the abandoned answer, the second the timeout, and the third,
    // with nothing scripted any more, the normal one.
    Script("MRL_SetUserLabel", MRL_E_ABANDONED);
    Script("MRL_SetUserLabel", MRL_E_TIMEOUT);
    Run(MODIFY_PAGE_BASE, [&](CModifyDlg& d) {
        CModiBaseInfoDlg& page = d.GetBasePage();
        HWND edit = page.GetDlgItem(IDC_BASE_SIGNATURE);
        ::SetWindowTextA(edit, "");
        // Typed instead of set, because SetWindowTextA is not held back by an edit's text limit.
        // Of the 70 characters 63 stay.
        Type(edit, typed.c_str());
        EXPECT_EQ(CString(kept.c_str()), page.GetDlgItemText(IDC_BASE_SIGNATURE));
        Click(page, IDOK);  // cancelled: nothing said, nothing kept
        EXPECT_TRUE(Boxes().empty());
        EXPECT_EQ(before, m_info.signature);
        Click(page, IDOK);
        ASSERT_EQ(1u, Boxes().size());
        EXPECT_EQ(Said("设置个性签名失败。", LR_TIMEOUT), Boxes()[0]);
        EXPECT_EQ(before, m_info.signature);
        // The typed text survives the failure, so the next click can send it again without more
        // typing.
        EXPECT_EQ(CString(kept.c_str()), page.GetDlgItemText(IDC_BASE_SIGNATURE));
        Click(page, IDOK);
        ASSERT_EQ(2u, Boxes().size());
        EXPECT_EQ(Said("修改成功。"), Boxes()[1]);
    });
    EXPECT_EQ(kept, m_info.signature);
    EXPECT_EQ(kept, Stored().signature);
}

TEST_F(ModifyDlg, RefusedBindingKeepsUnboundAndSuccessFlipsTheStateUnread)
{
    Run(MODIFY_PAGE_BIND, [&](CModifyDlg& d) {
        CModiIPBoundDlg& page = d.GetBindPage();
        // A null password stands for a user who cancels the prompt: it is counted as shown, but
        // nothing reaches the platform and no box follows.
        m_promptPassword = nullptr;
        Click(page, IDC_BOUND_ACTION);
        EXPECT_EQ(1, m_prompts);
        EXPECT_TRUE(Calls("MRL_BindMACEx").empty());
        EXPECT_TRUE(Boxes().empty());

        // This time the call is made and the platform refuses it, so status and button keep their
        // unbound texts.
        m_promptPassword = "wrong";
        Click(page, IDC_BOUND_ACTION);
        ASSERT_EQ(1u, Boxes().size());
        EXPECT_EQ(Said("绑定失败。", LR_PASSWORD_WRONG), Boxes()[0]);
        EXPECT_EQ(CString("当前状态:未绑定"), page.GetDlgItemText(IDC_BOUND_STATUS));
        EXPECT_EQ(CString("绑定"), page.GetDlgItemText(IDC_BOUND_ACTION));

        m_promptPassword = "demo123";
        Click(page, IDC_BOUND_ACTION);
        ASSERT_EQ(2u, Boxes().size());
        EXPECT_EQ(Said("操作成功。"), Boxes()[1]);
        EXPECT_EQ(CString("当前状态:已绑定到本机"), page.GetDlgItemText(IDC_BOUND_STATUS));
        EXPECT_EQ(CString("解绑"), page.GetDlgItemText(IDC_BOUND_ACTION));
        EXPECT_EQ(1u, Calls("MRL_TestBindMAC").size());  // read once, flipped unread

        // Refresh does ask the platform, which makes the second read, and the answer agrees with
        // the state that was flipped without one.
        Click(page, IDC_BOUND_REFRESH);
        EXPECT_EQ(2u, Calls("MRL_TestBindMAC").size());
        EXPECT_TRUE(page.IsBound());

        // Unbinding refused: the message follows the state before.
        m_promptPassword = "demo12";
        Click(page, IDC_BOUND_ACTION);
        ASSERT_EQ(3u, Boxes().size());
        EXPECT_EQ(Said("解绑失败。", LR_PASSWORD_WRONG), Boxes()[2]);
        EXPECT_EQ(CString("当前状态:已绑定到本机"), page.GetDlgItemText(IDC_BOUND_STATUS));
    });
    // The cancelled prompt left no entry, so the three are the wrong password, the accepted
    // binding and the refused unbinding. The second argument tells the direction, 1 for binding
    // and 0 for unbinding.
    const std::vector<MRLT_LOG_ENTRY> binds = Calls("MRL_BindMACEx");
    ASSERT_EQ(3u, binds.size());
    EXPECT_EQ(1u, binds[0].args[1]);  // bind
    EXPECT_EQ(0u, binds[2].args[1]);  // unbind
    auto* ex = new LOGIN_INFO_EX;
    ASSERT_EQ(0u, LC_GetLoginInfoEx(ex, m_window.Get()));
    // The field works as a set of flags: 1 means the protection information is missing and 2 the
    // binding, so accepting the binding leaves just the 1.
    EXPECT_EQ(1u, ex->securityMissing);  // bound now; protection still missing
    delete ex;
}

TEST_F(ModifyDlg, PasswordFieldsArePasswordEdits)
{
    Run(MODIFY_PAGE_PASSWORD, [&](CModifyDlg& d) {
        for (int id : {IDC_PWD_OLD, IDC_PWD_NEW, IDC_PWD_CONFIRM})
            EXPECT_NE(0, ::GetWindowLongA(d.GetPasswordPage().GetDlgItem(id), GWL_STYLE) & ES_PASSWORD)
                << id;
    });
    // The prompt's edit, seen while it is up.
    struct Probe {
        // Stays 0 if the hook never runs, and then the check for ES_PASSWORD fails.
        LONG style = 0;
    } probe;
    // The lambda captures nothing, so the style comes out through the context. The hook also has
    // to cancel the prompt, as DoModal would otherwise wait for a user.
    CDialog::SetModalHook(
        [](CDialog* dialog, void* context) {
            static_cast<Probe*>(context)->style =
                ::GetWindowLongA(dialog->GetDlgItem(IDC_ENSURE_PASSWORD), GWL_STYLE);
            dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        },
        &probe);
    CModiBindEnsuerDlg prompt(m_window.Get());
    EXPECT_EQ(IDCANCEL, prompt.DoModal());
    CDialog::SetModalHook(nullptr, nullptr);
    EXPECT_NE(0, probe.style & ES_PASSWORD);
}

TEST_F(ModifyDlg, PasswordChecksThenTheNextLoginNeedsTheNewPassword)
{
    Run(MODIFY_PAGE_PASSWORD, [&](CModifyDlg& d) {
        CModiUsePwdDlg& page = d.GetPasswordPage();
        auto set = [&](const char* old, const char* fresh, const char* confirm) {
            page.SetDlgItemText(IDC_PWD_OLD, old);
            page.SetDlgItemText(IDC_PWD_NEW, fresh);
            page.SetDlgItemText(IDC_PWD_CONFIRM, confirm);
            Click(page, IDOK);
        };
        set("demo123", "abcde", "abcde");
        set("demo123", "abcdef", "ABCDEF");
        // "abcde" has 5 characters, one too few. "abcdef" is long enough but differs from its
        // confirmation in case, so the comparison is case-sensitive. Neither attempt gets as far
        // as the platform.
        ASSERT_EQ(2u, Boxes().size());
        EXPECT_EQ(Said("密码长度应为6-20位。"), Boxes()[0]);
        EXPECT_EQ(Said("两次输入的用户密码不一致。"), Boxes()[1]);
        EXPECT_TRUE(Calls("MRL_SetUserPasswordEx").empty());

        HWND fresh = page.GetDlgItem(IDC_PWD_NEW);
        ::SetWindowTextA(fresh, "");
        Type(fresh, "abcdefghijklmnopqrstu");  // 21
        // The edit takes no more than 20 characters, the upper end of the range in the length
        // message, so the last of the 21 letters is dropped.
        EXPECT_EQ(20, ::GetWindowTextLengthA(fresh));

        set("nope", "fresh12", "fresh12");
        ASSERT_EQ(3u, Boxes().size());
        EXPECT_EQ(Said("设置密码失败。", LR_PASSWORD_WRONG), Boxes()[2]);
        // After a refusal the fields keep their text for another try; they are emptied once the
        // platform has accepted.
        EXPECT_EQ(CString("fresh12"), page.GetDlgItemText(IDC_PWD_CONFIRM));

        set("demo123", "fresh12", "fresh12");
        ASSERT_EQ(4u, Boxes().size());
        EXPECT_EQ(Said("操作成功。"), Boxes()[3]);
        for (int id : {IDC_PWD_OLD, IDC_PWD_NEW, IDC_PWD_CONFIRM})
            EXPECT_EQ(CString(""), page.GetDlgItemText(id)) << id;
    });
    LC_Logout(m_window.Get());
    {
        testsupport::LoginSetup old(m_window.Get(), "demo", "demo123");
        // The old password is tried before the new one, to prove that it was replaced and not
        // joined by a second valid one.
        EXPECT_NE(0u, LC_Login(&old.request));
    }
    LC_Logout(m_window.Get());
    testsupport::LoginSetup changed(m_window.Get(), "demo", "fresh12");
    EXPECT_EQ(0u, LC_Login(&changed.request));
}

TEST_F(ModifyDlg, SkinAnswersAndOperationsThePagesDoNotKnow)
{
    Run(MODIFY_PAGE_BASE, [&](CModifyDlg& d) {
        CString key;
        BOOL skin = FALSE;
        // The dialog names a skin for its own window. For a page it answers no and has to set the
        // flag back to FALSE, which still holds TRUE from this call.
        EXPECT_TRUE(d.OnSkinQuery(SKIN_QUERY_NAME, d, key, &skin));
        EXPECT_TRUE(skin);
        EXPECT_EQ(CString("PlayerInfo.Modify.Dlg"), key);
        EXPECT_FALSE(d.OnSkinQuery(SKIN_QUERY_NAME, d.GetBasePage(), key, &skin));
        EXPECT_FALSE(skin);
        const COLORREF background =
            static_cast<COLORREF>(d.GetTree().SendMessage(TVM_GETBKCOLOR));
        // Entries are separated by bars and hold six hex digits, red first, so 102030 becomes
        // RGB(0x10, 0x20, 0x30). An entry without a value leaves the colour as it was, and an
        // unknown name is passed over.
        CString attributes("TREEBORDERCLR:102030|treeBKClr:|other:FFFFFF");
        EXPECT_TRUE(d.OnSkinQuery(SKIN_QUERY_ATTRIBUTES, d, attributes, &skin));
        EXPECT_EQ(RGB(0x10, 0x20, 0x30), d.GetTreeBorderColour());
        EXPECT_EQ(background, static_cast<COLORREF>(d.GetTree().SendMessage(TVM_GETBKCOLOR)));
        CString colour("treeBKClr:A0B0C0");
        d.OnSkinQuery(SKIN_QUERY_ATTRIBUTES, d, colour, &skin);
        EXPECT_EQ(RGB(0xA0, 0xB0, 0xC0), static_cast<COLORREF>(d.GetTree().SendMessage(TVM_GETBKCOLOR)));
        for (int page = 0; page < MODIFY_PAGE_COUNT; ++page) {
            auto* owner = dynamic_cast<COwnerCallback*>(d.GetPage(page));
            ASSERT_NE(nullptr, owner);
            // 99 is an operation no page knows. Each page has to refuse it with -1 and call
            // nothing, which the empty log confirms after the dialog has closed.
            EXPECT_EQ(-1, owner->OnOwnerCall(OC_RUN_OPERATION, 99, 0)) << page;
            EXPECT_EQ(1, d.GetPage(page)->SendMessage(WM_LOBBY_EVENT, 0, 0)) << page;
        }
        EXPECT_EQ(1, d.SendMessage(WM_LOBBY_EVENT, 0, 0));
    });
    // Unknown operations reach no platform call.
    for (const char* function : {"MRL_SetUserLabel", "MRL_SetUserInfo", "MRL_TestBindMAC",
                                 "MRL_BindMACEx", "MRL_SetUserPasswordEx"})
        EXPECT_TRUE(Calls(function).empty()) << function;
}

}  // namespace
