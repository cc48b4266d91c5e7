// The strongbox login and the creation of a strongbox as a user meets
// them, over the real core and the Mirelle stand-in.
#include "tests/account/bank_test_support.h"

#include <string>

namespace {

using accounttest::Boxes;
using accounttest::Said;

// Runs the strongbox login and creation dialogs modally and checks messages, results and platform
// calls. A test first hands Drive a template id and a function that types and presses buttons,
// then calls DoModal, during which that function runs. It must therefore end the dialog itself or
// leave it in a state where it ends on its own. Values seen inside are kept in locals and compared
// after DoModal returns. Each test starts logged in as demo, and the strongbox state on the test
// platform decides which password is right.
class BankLogin : public banktest::BankFixture { };

TEST_F(BankLogin, PasswordIsCheckedHereThenByThePlatform)
{
    const std::string twenty(20, 'k');
    // Replaces demo's usual strongbox password with twenty k's, which makes "demobank" a wrong one
    // below. The balance of 900 proves at the end that this strongbox was opened.
    ASSERT_EQ(0u, MRLT_SetBank("demo", 1, twenty.c_str(), 900));
    struct Case {
        std::string typed;
        INT_PTR result;
        std::string said;  // empty: nothing
        size_t calls;      // MRL_LoginBank calls
    } cases[] = {
        {"", -1, Said("请输入密码。"), 0},
        {std::string(21, 'k'), -1, Said("请输入密码。"), 0},  // past the edit's limit
        {"demobank", -1, Said("登录保管箱失败。", LR_WRONG_PASSWORD), 1},
        {twenty, IDOK, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Boxes().clear();
        // The log runs on through all cases, so each one counts its calls from this mark.
        const uint32_t from = MRLT_GetLogCount();
        bool idle = false;
        CString caption;
        Drive(IDD_BANK_LOGIN, [&](CDialog& d) {
            d.SetDlgItemText(IDC_BANK_PASSWORD, c.typed.c_str());
            Click(d, IDOK);
            // Click returns after the attempt is over, so this tells whether OK was enabled again.
            idle = Enabled(d, IDOK);
            caption = d.GetWindowText();
            // -1 means the dialog has not ended. It then has to be cancelled here, or DoModal
            // would not return.
            if (d.GetEndResult() == -1) {
                // The text is selected for another try.
                DWORD start = 0, end = 0;
                ::SendDlgItemMessageA(d, IDC_BANK_PASSWORD, EM_GETSEL,
                                      reinterpret_cast<WPARAM>(&start),
                                      reinterpret_cast<LPARAM>(&end));
                EXPECT_EQ(0u, start);
                EXPECT_EQ(c.typed.size(), end);
                Click(d, IDCANCEL);
            }
        });
        CBankLoginDlg login(m_window.Get());
        const INT_PTR result = login.DoModal();
        // -1 in the table stands for "stayed open", and such a dialog was closed by Cancel above.
        EXPECT_EQ(c.result == -1 ? IDCANCEL : c.result, result);
        EXPECT_EQ(c.said.empty() ? 0u : 1u, Boxes().size());
        if (!c.said.empty() && !Boxes().empty()) {
            EXPECT_EQ(c.said, Boxes()[0]);
        }
        EXPECT_EQ(c.calls, Calls("MRL_LoginBank", from));
        // After a success the dialog has already ended, so the state of its button says nothing
        // and is not compared.
        if (result != IDOK) {
            EXPECT_TRUE(idle);
            // The caption changes only while a call runs, so its return to normal is worth
            // checking only where a call was made.
            if (c.calls) {
                EXPECT_EQ(CString("登录保管箱"), caption);
            }
        }
    }
    BANK_INFO info{};
    EXPECT_EQ(0u, LC_GetBankInfo(&info, m_window.Get()));  // logged in to the strongbox
    EXPECT_EQ(900, info.beans);
}

TEST_F(BankLogin, PresetPasswordLogsInWithoutAClick)
{
    char preset[21] = "demobank";
    CString shown;
    // The function only reads the edit and presses nothing. DoModal returning IDOK therefore shows
    // that the dialog started the login itself.
    Drive(IDD_BANK_LOGIN, [&](CDialog& d) { shown = d.GetDlgItemText(IDC_BANK_PASSWORD); });
    CBankLoginDlg login(m_window.Get());
    login.m_presetPassword = preset;
    EXPECT_EQ(IDOK, login.DoModal());
    EXPECT_EQ(CString("demobank"), shown);
    EXPECT_EQ(1u, Calls("MRL_LoginBank"));
    EXPECT_TRUE(Boxes().empty());
    BANK_INFO info{};
    EXPECT_EQ(0u, LC_GetBankInfo(&info, m_window.Get()));
    EXPECT_EQ(200000, info.beans);
}

TEST_F(BankLogin, CancelWhileBusyAbandonsSilentlyASecondCancelCloses)
{
    // The scripted call does not finish until it is abandoned, which gives the cancel below
    // something to interrupt.
    Script("MRL_LoginBank", 0, MRLT_UNTIL_ABANDONED);
    // Each flag starts at the opposite of what is expected, so a handler that did not run makes
    // the test fail.
    bool busyDuring = false, enabledDuring = true, openAfter = false, enabledAfter = false;
    CString captionDuring, captionAfter;
    Drive(IDD_BANK_LOGIN, [&](CDialog& d) {
        auto& login = static_cast<CBankLoginDlg&>(d);
        d.SetDlgItemText(IDC_BANK_PASSWORD, "demobank");
        // Seen and pressed while the login call blocks (it pumps messages).
        m_window.OnMessage([&](UINT message, WPARAM, LPARAM, LRESULT* result) {
            if (message == WM_APP) {
                busyDuring = login.IsBusy();
                enabledDuring = Enabled(login, IDOK);
                captionDuring = login.GetWindowText();
                return true;
            }
            if (message != WM_LOBBY_EVENT)
                return false;
            *result = 1;
            return true;
        });
        ::PostMessageA(m_window.Get(), WM_APP, 0, 0);
        // Both messages are posted before OK is clicked, because Click blocks until the call ends.
        // They wait in the queue until the call pumps them in order: first WM_APP records the busy
        // state, then Cancel abandons the call. Clicking first would leave nothing to end it.
        d.PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        Click(d, IDOK);  // returns once the call was abandoned
        openAfter = d.GetEndResult() == -1;
        enabledAfter = Enabled(d, IDOK);
        captionAfter = d.GetWindowText();
        EXPECT_FALSE(login.IsBusy());
        // With no call running, the same button now closes the dialog.
        Click(d, IDCANCEL);
    });
    CBankLoginDlg login(m_window.Get());
    EXPECT_EQ(IDCANCEL, login.DoModal());
    EXPECT_TRUE(busyDuring);
    EXPECT_FALSE(enabledDuring);
    EXPECT_EQ(CString("正在登录保管箱..."), captionDuring);
    EXPECT_TRUE(openAfter);
    EXPECT_TRUE(enabledAfter);
    EXPECT_EQ(CString("登录保管箱"), captionAfter);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(1u, Calls("MRL_LoginBank"));
    BANK_INFO info{};
    EXPECT_NE(0u, LC_GetBankInfo(&info, m_window.Get()));  // not logged in
}

TEST_F(BankLogin, CreationChecksLengthBeforeMatchThenCreates)
{
    ASSERT_EQ(0u, MRLT_SetBank("demo", 0, nullptr, 0));
    // "abcde" with "xyz" is both too short and different, and only the length is reported. The 21
    // characters match but are one too many. The last pair has a valid length and differs in its
    // final letter.
    struct Case {
        const char* password;
        const char* confirm;
        std::string said;
    } cases[] = {
        {"abcde", "xyz", Said("密码长度应为6-20位。")},
        {"abcdefghijklmnopqrstu", "abcdefghijklmnopqrstu", Said("密码长度应为6-20位。")},
        {"abcdef", "abcdeg", Said("两次输入的密码不一致。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        Boxes().clear();
        Drive(IDD_CREATE_BANK, [&](CDialog& d) {
            d.SetDlgItemText(IDC_BANK_PASSWORD, c.password);
            d.SetDlgItemText(IDC_BANK_CONFIRM, c.confirm);
            Click(d, IDOK);
            EXPECT_EQ(-1, d.GetEndResult());
            EXPECT_EQ(d.GetDlgItem(IDC_BANK_PASSWORD), ::GetFocus());
            Click(d, IDCANCEL);
        });
        char out[21] = {};
        CCreateBankDlg create;
        // The dialog writes the accepted password into this caller's buffer, which needs room for
        // 20 characters and the end. After a cancel it must still be empty.
        create.m_password = out;
        EXPECT_EQ(IDCANCEL, create.DoModal());
        ASSERT_EQ(1u, Boxes().size());
        EXPECT_EQ(c.said, Boxes()[0]);
        EXPECT_STREQ("", out);
    }
    EXPECT_EQ(0u, Calls("MRL_AddBank"));

    // A platform failure keeps the dialog for another try.
    Script("MRL_AddBank", MRL_E_TIMEOUT);
    Boxes().clear();
    const std::string twenty(20, 'p');
    Drive(IDD_CREATE_BANK, [&](CDialog& d) {
        d.SetDlgItemText(IDC_BANK_PASSWORD, twenty.c_str());
        d.SetDlgItemText(IDC_BANK_CONFIRM, twenty.c_str());
        Click(d, IDOK);
        EXPECT_EQ(-1, d.GetEndResult());
        ASSERT_EQ(1u, Boxes().size());
        EXPECT_EQ(Said("初始化保管箱密码失败。", LR_TIMEOUT), Boxes()[0]);
        Click(d, IDOK);
    });
    char out[21];
    // The buffer is filled with x so that the end mark cannot be there by chance: the dialog has
    // to write 20 letters and the closing zero, all 21 bytes.
    std::memset(out, 'x', sizeof out);
    CCreateBankDlg create;
    create.m_password = out;
    EXPECT_EQ(IDOK, create.DoModal());
    EXPECT_EQ(twenty, std::string(out));
    EXPECT_EQ(2u, Calls("MRL_AddBank"));
    uint32_t exists = 0;
    EXPECT_EQ(0u, LC_TestBankExists(&exists, m_window.Get()));
    EXPECT_EQ(1u, exists);
    // A login with the new password shows that the platform stored the same text that was handed
    // back.
    EXPECT_TRUE(LogsInWith(twenty.c_str()));
}

TEST_F(BankLogin, PasswordFieldsHideTheirText)
{
    for (UINT id : {UINT(IDD_CREATE_BANK), UINT(IDD_BANK_LOGIN)}) {
        std::vector<DWORD> styles;
        Drive(id, [&](CDialog& d) {
            for (int edit : {IDC_BANK_PASSWORD, IDC_BANK_CONFIRM}) {
                // The login dialog has no confirmation edit, so a missing item is skipped. The
                // count below then expects two edits for creation and one for login, which also
                // catches a password edit that was not found.
                if (HWND item = d.GetDlgItem(edit)) {
                    styles.push_back(static_cast<DWORD>(::GetWindowLongA(item, GWL_STYLE)));
                    EXPECT_EQ(20, static_cast<int>(::SendMessageA(item, EM_GETLIMITTEXT, 0, 0)));
                }
            }
            Click(d, IDCANCEL);
        });
        if (id == IDD_CREATE_BANK) {
            CCreateBankDlg create;
            create.DoModal();
        } else {
            CBankLoginDlg login(m_window.Get());
            login.DoModal();
        }
        ASSERT_EQ(id == IDD_CREATE_BANK ? 2u : 1u, styles.size());
        for (DWORD style : styles) {
            EXPECT_TRUE(style & ES_PASSWORD);
            EXPECT_TRUE(style & WS_VISIBLE);
        }
    }
}

}  // namespace
