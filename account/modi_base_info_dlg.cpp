/*
 * Shows the user's login name, numeric ID, sex and signature, and sends an edited signature to the
 * platform. OnInitDialog copies the two records into members, and DoDataExchange moves those
 * members to and from the controls. Save reads the controls back before it starts operation 12, so
 * RunOperation works from m_signature and not from the edit control.
 */
#include "account/modi_base_info_dlg.h"

#include "core/lobby/lobby_api.h"
#include "fx/controls.h"
#include "fx/ddx.h"
#include "res/account_res.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kSignatureLimit = 63;  // bytes of code page 936
constexpr int kNameLimit = 12;

}  // namespace

CModiBaseInfoDlg::CModiBaseInfoDlg(HWND parent) : CModifyPage(IDD_MODI_BASE_INFO, parent)
{ }

void CModiBaseInfoDlg::SetUserData(USER_INFO* info, LOGIN_INFO* login)
{
    m_info = info;
    m_login = login;
}

BOOL CModiBaseInfoDlg::OnInitDialog()
{
    CModifyPage::OnInitDialog();
    if (m_login) {
        m_userId = m_login->loginId;
        m_userName = CString(m_login->name, static_cast<int>(strnlen(m_login->name, sizeof m_login->name)));
    }
    // A nonzero male flag gives index 0, so the index has to match the order in which the two
    // strings are added to the combo below.
    if (m_info) {
        m_sex = m_info->male ? 0 : 1;
        m_signature = CString(m_info->signature,
                              static_cast<int>(strnlen(m_info->signature, kSignatureLimit)));
    }
    CComboBox sex;
    sex.Attach(GetDlgItem(IDC_BASE_SEX));
    sex.ResetContent();
    sex.AddString("男");
    sex.AddString("女");
    sex.Detach();
    ::SendDlgItemMessageA(m_hWnd, IDC_BASE_NAME, EM_LIMITTEXT, kNameLimit, 0);
    ::SendDlgItemMessageA(m_hWnd, IDC_BASE_SIGNATURE, EM_LIMITTEXT, kSignatureLimit, 0);
    // Comes after the combo is filled, because DDX_CBIndex can select only an item that already
    // exists.
    UpdateData(FALSE);
    return TRUE;
}

void CModiBaseInfoDlg::DoDataExchange(CDataExchange* dx)
{
    CModifyPage::DoDataExchange(dx);
    DDX_Text(dx, IDC_BASE_NAME, m_userName);
    // The ID goes to the control only and is never read back, so m_userId keeps the login's value.
    if (!dx->m_bSaveAndValidate) {
        char id[24];
        std::snprintf(id, sizeof id, "%" PRIu64, m_userId);
        SetDlgItemText(IDC_BASE_ID, id);
    }
    DDX_CBIndex(dx, IDC_BASE_SEX, m_sex);
    DDX_Text(dx, IDC_BASE_SIGNATURE, m_signature);
}

void CModiBaseInfoDlg::Save()
{
    UpdateData(TRUE);
    int result = 0;
    if (Run(12, "正在设置基本信息...", &result))
        ShowMessage("修改成功。");
    else
        ShowMessage("设置个性签名失败。", static_cast<uint32_t>(result));
}

int CModiBaseInfoDlg::RunOperation(int operation)
{
    if (operation != 12)
        return -1;
    // The zeroed buffer and the 63-byte cap keep the last byte zero: a 10-byte signature leaves 54
    // zero bytes behind it.
    char label[64] = {};
    const size_t length = static_cast<size_t>(m_signature.GetLength());
    std::memcpy(label, m_signature.GetString(), length < sizeof label - 1 ? length : sizeof label - 1);
    const uint32_t result =
        LC_SetUserLabel(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(label)), m_hWnd);
    // The shared record changes only once the platform has accepted the text; after a failure it
    // keeps the old signature.
    if (result == 0 && m_info)
        std::memcpy(m_info->signature, label, sizeof m_info->signature);
    return static_cast<int>(result);
}
