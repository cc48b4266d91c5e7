/*
 * Runs one operation behind a small dialog. Initialisation posts a start message, so the work
 * begins from the message loop and not inside the setup; the handler shows the window if wanted
 * and calls RunOperation. The progress dialog passes its operation code to the requester and
 * closes through OnOK for result 0, otherwise with IDCANCEL.
 */
#include "shell/op_dlg.h"

#include "fx/ddx.h"
#include "res/shell_res.h"
#include "shell/window_messages.h"

COPDlg::COPDlg(UINT templateId, HWND parent) : CDialog(templateId, parent)
{ }

FX_BEGIN_MESSAGE_MAP(COPDlg, CDialog)
FX_ON_MESSAGE(WM_OP_START, OnOpStart)
FX_END_MESSAGE_MAP()

BOOL COPDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    PostMessage(WM_OP_START);
    return TRUE;
}

LRESULT COPDlg::OnOpStart(WPARAM, LPARAM)
{
    if (m_show) {
        ShowWindow(SW_SHOW);
        // Painted at once, because the operation may hold this thread and keep later paint
        // messages waiting.
        UpdateWindow();
    }
    RunOperation();
    return 0;
}

COPProgressDlg::COPProgressDlg(HWND parent)
    : COPDlg(IDD_OP_PROGRESS, parent), m_text("正在读取数据...")
{ }

FX_BEGIN_MESSAGE_MAP(COPProgressDlg, COPDlg)
FX_ON_WM_CREATE(OnCreate)
FX_ON_WM_DESTROY(OnDestroy)
FX_END_MESSAGE_MAP()

void COPProgressDlg::SetOperation(COwnerCallback* requester, int operation, const CString& text,
                                  int* result)
{
    m_requester = requester;
    m_operation = operation;
    m_text = text;
    // Must stay valid until the operation has run; null means the caller does not want the result.
    m_result = result;
}

void COPProgressDlg::DoDataExchange(CDataExchange* dx)
{
    COPDlg::DoDataExchange(dx);
    DDX_Text(dx, IDC_OP_TEXT, m_text);
}

BOOL COPProgressDlg::OnInitDialog()
{
    return COPDlg::OnInitDialog();
}

int COPProgressDlg::OnCreate(LPCREATESTRUCTA)
{
    if (Default() == -1)
        return -1;
    CSkinChangeListener::Attach(&g_skinListeners);
    return 0;
}

void COPProgressDlg::OnDestroy()
{
    CSkinChangeListener::Detach();
    Default();
}

void COPProgressDlg::RunOperation()
{
    // Without its text control, or without a requester to run it, the
    // operation cannot run.
    if (!GetDlgItem(IDC_OP_TEXT) || !m_requester) {
        // The caller's result variable is not written on this path, so it keeps its earlier value.
        EndDialog(IDCANCEL);
        return;
    }
    int result = m_requester->OnOwnerCall(OC_RUN_OPERATION, m_operation, 0);
    if (m_result)
        *m_result = result;
    if (result == 0)
        OnOK();
    else
        EndDialog(IDCANCEL);
}

BOOL COPProgressDlg::OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt)
{
    if (kind != SKIN_QUERY_NAME)
        return FALSE;
    if (window && window == m_hWnd) {
        *skinIt = TRUE;
        text = "SingleBorder.Dlg";
        return TRUE;
    }
    *skinIt = FALSE;
    return FALSE;
}
