/*
 * Asks whether to cancel and hands the decision over through a reference to the owner's flag.
 * SetGroupName has to come before DoModal, because OnInitDialog builds the question from the
 * stored name. Either button then posts the end message, and OnDialogEnd closes the window when
 * that message arrives.
 */
#include "updater/dialogs/download_cancel_dlg.h"

#include "updater/dialogs/dialog_module.h"
#include "updater/dialogs/dialog_res.h"
#include "updater/include/wendrel.h"

#include <cstring>
#include <string>

FX_BEGIN_MESSAGE_MAP(CDownloadCancelDlg, CDialog)
FX_ON_MESSAGE(WM_UPD_DLG_END, OnDialogEnd)
FX_END_MESSAGE_MAP()

CDownloadCancelDlg::CDownloadCancelDlg(HWND parent, uint32_t& cancelled)
    : CDialog(IDD_DOWNLOAD_CANCEL, parent), m_cancelled(cancelled)
{
    SetResourceModule(WendrelModule());
}

void CDownloadCancelDlg::SetGroupName(const char* name, size_t fieldSize)
{
    m_groupName = std::string(name, name ? strnlen(name, fieldSize) : 0).c_str();
}

BOOL CDownloadCancelDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_CANCEL_TEXT,
                   FormatWithName(IDS_CANCEL_QUESTION, m_groupName, m_groupName.GetLength()));
    SendDlgItemMessageA(m_hWnd, IDC_CANCEL_ICON, STM_SETICON,
                        reinterpret_cast<WPARAM>(LoadIconA(nullptr, IDI_QUESTION)), 0);
    CenterWindow();
    return TRUE;
}

void CDownloadCancelDlg::OnOK()
{
    // Set before the post, so that a pump that sees the end message already finds the decision in
    // the flag.
    m_cancelled = 1;
    PostMessage(WM_UPD_DLG_END, 1);
}

void CDownloadCancelDlg::OnCancel()
{
    PostMessage(WM_UPD_DLG_END, 2);
}

LRESULT CDownloadCancelDlg::OnDialogEnd(WPARAM result, LPARAM)
{
    EndDialog(static_cast<int>(result));
    return 0;
}
