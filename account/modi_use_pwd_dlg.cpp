/*
 * Changes the login password from three edits. Save pulls the edits into the members, checks
 * length and equality, and calls Run, which comes back into RunOperation as operation 11 while the
 * members still hold the text. Every path out of Save wipes the members; a success also clears the
 * edits.
 */
#include "account/modi_use_pwd_dlg.h"

#include "core/lobby/lobby_api.h"
#include "fx/ddx.h"
#include "res/account_res.h"

namespace {

constexpr int kMinLength = 6;
constexpr int kMaxLength = 20;

}  // namespace

CModiUsePwdDlg::CModiUsePwdDlg(HWND parent) : CModifyPage(IDD_MODI_USE_PWD, parent)
{ }

CModiUsePwdDlg::~CModiUsePwdDlg()
{
    WipePasswords();
}

BOOL CModiUsePwdDlg::OnInitDialog()
{
    CModifyPage::OnInitDialog();
    ::SendDlgItemMessageA(m_hWnd, IDC_PWD_NEW, EM_LIMITTEXT, kMaxLength, 0);
    ::SendDlgItemMessageA(m_hWnd, IDC_PWD_CONFIRM, EM_LIMITTEXT, kMaxLength, 0);
    return TRUE;
}

void CModiUsePwdDlg::DoDataExchange(CDataExchange* dx)
{
    CModifyPage::DoDataExchange(dx);
    DDX_Text(dx, IDC_PWD_OLD, m_oldPassword);
    DDX_Text(dx, IDC_PWD_NEW, m_newPassword);
    DDX_Text(dx, IDC_PWD_CONFIRM, m_confirm);
}

void CModiUsePwdDlg::WipePasswords()
{
    WipeString(m_oldPassword);
    WipeString(m_newPassword);
    WipeString(m_confirm);
}

void CModiUsePwdDlg::Save()
{
    UpdateData(TRUE);
    // Testing the confirmation's upper bound covers the new password too, because the next check
    // demands that both are equal: lengths 21 and 21 stop here, 21 and 20 stop there.
    if (m_newPassword.GetLength() < kMinLength || m_confirm.GetLength() > kMaxLength) {
        WipePasswords();
        ShowMessage("密码长度应为6-20位。");
        return;
    }
    if (m_newPassword.Compare(m_confirm) != 0) {
        WipePasswords();
        ShowMessage("两次输入的用户密码不一致。");
        return;
    }
    int result = 0;
    const bool ok = Run(11, "正在设置密码...", &result);
    // Not earlier: RunOperation reads the members during Run.
    WipePasswords();
    if (ok) {
        // The members are empty now: pushing them empties the edits.
        UpdateData(FALSE);
        ShowMessage("操作成功。");
    } else {
        ShowMessage("设置密码失败。", static_cast<uint32_t>(result));
    }
}

int CModiUsePwdDlg::RunOperation(int operation)
{
    if (operation != 11)
        return -1;
    return static_cast<int>(
        CallWithPasswords(&LC_SetUserPasswordEx, m_oldPassword, m_newPassword, m_hWnd));
}
