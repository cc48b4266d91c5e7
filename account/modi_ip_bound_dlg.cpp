/*
 * Reads and switches the account's binding to this computer. ReadBindState fetches the state
 * through Run, which comes back into RunOperation as operation 2; m_loaded saves asking again.
 * OnBindClicked takes a password from the modal prompt, runs operation 10 and flips m_bound only
 * after success. The password sits in m_password just for that run, because RunOperation has no
 * parameter for it.
 */
#include "account/modi_ip_bound_dlg.h"

#include "core/lobby/lobby_api.h"
#include "res/account_res.h"

#include <cstring>
#include <vector>

CModiBindEnsuerDlg::CModiBindEnsuerDlg(HWND parent) : CDialog(IDD_MODI_BIND_ENSURE, parent)
{ }

CModiBindEnsuerDlg::~CModiBindEnsuerDlg()
{
    WipeString(m_password);
}

void CModiBindEnsuerDlg::OnOK()
{
    WipeString(m_password);
    // The edit is read while the prompt's window still exists; the caller collects the text after
    // DoModal returns.
    m_password = GetDlgItemText(IDC_ENSURE_PASSWORD);
    EndDialog(IDOK);
}

void CModiBindEnsuerDlg::TakePassword(CString& out)
{
    WipeString(out);
    out = m_password;
    WipeString(m_password);
}

CModiIPBoundDlg::CModiIPBoundDlg(HWND parent) : CModifyPage(IDD_MODI_IP_BOUND, parent)
{ }

CModiIPBoundDlg::~CModiIPBoundDlg()
{
    WipeString(m_password);
}

FX_BEGIN_MESSAGE_MAP(CModiIPBoundDlg, CModifyPage)
FX_ON_BN_CLICKED(IDC_BOUND_ACTION, OnBindClicked)
FX_ON_BN_CLICKED(IDC_BOUND_REFRESH, OnRefreshClicked)
FX_END_MESSAGE_MAP()

void CModiIPBoundDlg::ShowState()
{
    SetDlgItemText(IDC_BOUND_ACTION, m_bound ? "解绑" : "绑定");
    SetDlgItemText(IDC_BOUND_STATUS, m_bound ? "当前状态:已绑定到本机" : "当前状态:未绑定");
}

int CModiIPBoundDlg::ReadBindState()
{
    if (!m_loaded) {
        int result = 0;
        if (!Run(2, "正在读取绑定信息...", &result)) {
            ShowState();
            ShowMessage("读取绑定信息失败。", static_cast<uint32_t>(result));
            return 0;
        }
        // Set only after a successful read, so a failed one is tried again at the next call.
        m_loaded = 1;
    }
    ShowState();
    return 1;
}

void CModiIPBoundDlg::OnRefreshClicked()
{
    m_loaded = 0;
    ReadBindState();
}

void CModiIPBoundDlg::OnBindClicked()
{
    CModiBindEnsuerDlg prompt(m_hWnd);
    if (prompt.DoModal() != IDOK)
        return;
    prompt.TakePassword(m_password);
    // RunOperation picks the direction from m_bound, which must therefore keep its old value until
    // Run returns: bound 1 sends flag 0, and success then stores 0.
    const bool wasBound = m_bound != 0;
    int result = 0;
    const bool ok = Run(10, wasBound ? "正在解绑..." : "正在绑定...", &result);
    WipeString(m_password);
    if (ok) {
        m_bound = wasBound ? 0 : 1;
        ShowState();
        ShowMessage("操作成功。");
    } else {
        ShowState();
        ShowMessage(wasBound ? "解绑失败。" : "绑定失败。", static_cast<uint32_t>(result));
    }
}

int CModiIPBoundDlg::RunOperation(int operation)
{
    if (operation == 2) {
        int32_t bound = 0;
        const uint32_t result =
            LC_TestBindMac(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&bound)), m_hWnd);
        // A failed call leaves the last known state in place.
        if (result == 0)
            m_bound = bound ? 1 : 0;
        return static_cast<int>(result);
    }
    if (operation == 10) {
        // One byte more than the text, so that the zeroed buffer ends in a terminator.
        std::vector<char> password(static_cast<size_t>(m_password.GetLength()) + 1, '\0');
        std::memcpy(password.data(), m_password.GetString(), password.size() - 1);
        const uint32_t result =
            LC_BindMacEx(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(password.data())),
                         m_bound ? 0u : 1u, m_hWnd);
        SecureZeroMemory(password.data(), password.size());
        return static_cast<int>(result);
    }
    return -1;
}
