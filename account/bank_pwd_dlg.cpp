/*
 * Takes the old, new and repeated strongbox password, checks the new one and hands old and new to
 * the platform. Save copies the edits into members because RunOperation, reached through Run,
 * takes the passwords from there. The members are wiped on every way out of Save and again in the
 * destructor. A refused entry leaves the edits as they are and selects the new password.
 */
#include "account/bank_pwd_dlg.h"

#include "core/lobby/lobby_api.h"
#include "res/bank_pages_res.h"

namespace {

constexpr int kMinLength = 6;
constexpr int kMaxLength = 20;

}  // namespace

CBankPwdDlg::CBankPwdDlg(HWND parent) : CModifyPage(IDD_BANK_PWD, parent)
{ }

CBankPwdDlg::~CBankPwdDlg()
{
    WipePasswords();
}

BOOL CBankPwdDlg::OnInitDialog()
{
    CModifyPage::OnInitDialog();
    ::SendDlgItemMessageA(m_hWnd, IDC_BANKPWD_NEW, EM_LIMITTEXT, kMaxLength, 0);
    ::SendDlgItemMessageA(m_hWnd, IDC_BANKPWD_CONFIRM, EM_LIMITTEXT, kMaxLength, 0);
    return TRUE;
}

void CBankPwdDlg::WipePasswords()
{
    WipeString(m_old);
    WipeString(m_new);
    WipeString(m_confirm);
}

void CBankPwdDlg::SelectNew()
{
    HWND edit = GetDlgItem(IDC_BANKPWD_NEW);
    ::SetFocus(edit);
    ::SendMessageA(edit, EM_SETSEL, 0, -1);
}

void CBankPwdDlg::Save()
{
    m_old = GetDlgItemText(IDC_BANKPWD_OLD);
    m_new = GetDlgItemText(IDC_BANKPWD_NEW);
    if (m_new.GetLength() < kMinLength || m_new.GetLength() > kMaxLength) {
        WipePasswords();
        ShowMessage("密码长度应为6-20位。");
        SelectNew();
        return;
    }
    m_confirm = GetDlgItemText(IDC_BANKPWD_CONFIRM);
    if (m_new.Compare(m_confirm) != 0) {
        WipePasswords();
        ShowMessage("您两次输入的密码不一致，请重新输入。");
        SelectNew();
        return;
    }
    int result = 0;
    // Operation 1 reads m_old and m_new in RunOperation, so the wipe has to wait until Run has
    // returned.
    const bool ok = Run(1, "正在设置密码,请稍候...", &result);
    WipePasswords();
    if (ok) {
        SetDlgItemText(IDC_BANKPWD_NEW, "");
        SetDlgItemText(IDC_BANKPWD_CONFIRM, "");
        SetDlgItemText(IDC_BANKPWD_OLD, "");
        ShowMessage("密码设置成功。");
    } else {
        ShowMessage("设置密码失败。", static_cast<uint32_t>(result));
    }
}

int CBankPwdDlg::RunOperation(int operation)
{
    if (operation != 1)
        return -1;
    return static_cast<int>(CallWithPasswords(&LC_SetBankPasswordEx, m_old, m_new, m_hWnd));
}
