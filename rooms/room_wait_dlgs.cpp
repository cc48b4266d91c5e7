/*
 * Holds the modal boxes shown around joining a table. The two progress boxes share CRoomStartDlg,
 * whose RunOperation starts the game client and turns its result into the dialog's end code, while
 * the derived classes choose position and look. Setup has to hand over the room before the
 * operation runs. The password box works alone: it reads its edit field and reports to its owner
 * window with a message.
 */
#include "rooms/room_wait_dlgs.h"

#include "core/base/result_codes.h"
#include "core/room/room_api.h"
#include "fx/ddx.h"
#include "res/room_dlgs_res.h"
#include "res/shell_res.h"
#include "shell/window_messages.h"

// ---- CRoomStartDlg ----

CRoomStartDlg::CRoomStartDlg(HWND parent)
    : COPDlg(IDD_OP_PROGRESS, parent), CRoomStepEnd(this), m_text("正在读取数据…")
{ }

FX_BEGIN_MESSAGE_MAP(CRoomStartDlg, COPDlg)
FX_ON_WM_CREATE(OnCreate)
FX_ON_WM_DESTROY(OnDestroy)
FX_END_MESSAGE_MAP()

int CRoomStartDlg::OnCreate(LPCREATESTRUCTA)
{
    if (Default() == -1)
        return -1;
    // Attached only after the default creation succeeded; OnDestroy detaches again, so the
    // listener list does not keep a destroyed dialog.
    CSkinChangeListener::Attach(&g_skinListeners);
    return 0;
}

void CRoomStartDlg::OnDestroy()
{
    CSkinChangeListener::Detach();
    Default();
}

BOOL CRoomStartDlg::OnInitDialog()
{
    COPDlg::OnInitDialog();
    SetDlgItemText(IDC_OP_TEXT, m_text.GetString());
    return TRUE;
}

void CRoomStartDlg::RunOperation()
{
    // The step may have been ended before the operation began, in which case the game client is
    // not started at all.
    if (WasStepEnded())
        return;
    const uint32_t result = m_room ? LC_StartGameClient(m_room) : LR_ROOM_CLOSED;
    // Ended from outside while the client started: the dialog already
    // holds IDABORT and the room window does nothing more with it.
    if (WasStepEnded())
        return;
    if (result != 0) {
        // Stored before the dialog ends, so the caller finds the failure code in GetResult as soon
        // as it sees IDCANCEL.
        m_result = static_cast<int>(result);
        EndDialog(IDCANCEL);
    } else {
        EndDialog(IDOK);
    }
}

BOOL CRoomStartDlg::OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt)
{
    if (kind != SKIN_QUERY_NAME)
        return FALSE;
    if (window && window == m_hWnd) {
        *skinIt = TRUE;
        // Only the dialog's own window gets this key; for any other window the query stays
        // unanswered and skinIt is cleared.
        text = "SingleBorder.Dlg";
        return TRUE;
    }
    *skinIt = FALSE;
    return FALSE;
}

// ---- CSitDownDlg ----

void CSitDownDlg::Setup(ENTERED_ROOM* room, HWND centreOver)
{
    m_room = room;
    m_centreOver = centreOver;
}

BOOL CSitDownDlg::OnInitDialog()
{
    CRoomStartDlg::OnInitDialog();
    // Runs after the base has set the text, so the box is placed as the last step.
    CenterWindow(m_centreOver);
    return TRUE;
}

// ---- CLookonDlg ----

CLookonDlg::CLookonDlg(HWND parent) : CRoomStartDlg(parent), m_brush(kBackColour)
{ }

FX_BEGIN_MESSAGE_MAP(CLookonDlg, CRoomStartDlg)
FX_ON_WM_CTLCOLOR(OnCtlColor)
FX_ON_MESSAGE(WM_NCCALCSIZE, OnNcCalcSize)
FX_END_MESSAGE_MAP()

void CLookonDlg::Setup(ENTERED_ROOM* room, int x, int y)
{
    m_room = room;
    m_x = x;
    m_y = y;
}

BOOL CLookonDlg::OnInitDialog()
{
    CRoomStartDlg::OnInitDialog();
    const CRect rect = GetWindowRect();
    // Half the height is subtracted to centre the box on m_y: for y = 400 and a height of 120 the
    // top goes to 340. The zero size is ignored because of SWP_NOSIZE.
    SetWindowPos(nullptr, m_x, m_y - rect.Height() / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

HBRUSH CLookonDlg::OnCtlColor(HDC dc, HWND, UINT message)
{
    if (message == WM_CTLCOLORSTATIC) {
        // Light text on the dark background, which the text's own cell
        // shows through.
        ::SetTextColor(dc, RGB(255, 255, 255));
        ::SetBkColor(dc, kBackColour);
    }
    // The brush stays the dialog's property: Windows uses it but does not delete it, so it has to
    // live as long as the window.
    return m_brush;
}

LRESULT CLookonDlg::OnNcCalcSize(WPARAM, LPARAM)
{
    // No frame: the client area is the whole window.
    return 0;
}

// ---- CEnterPSWDlg ----

CEnterPSWDlg::CEnterPSWDlg(HWND parent)
    : CDialog(IDD_ENTER_PSWD, parent), CRoomStepEnd(this), m_ownerWindow(parent)
{ }

void CEnterPSWDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_PSWD_EDIT, m_password);
    DDV_MaxChars(dx, m_password, kMaxPassword);
}

BOOL CEnterPSWDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ::SetFocus(GetDlgItem(IDC_PSWD_EDIT));
    // The focus was placed here.
    return FALSE;
}

void CEnterPSWDlg::OnOK()
{
    // UpdateData runs DoDataExchange, and a refused exchange leaves the box open.
    if (!UpdateData(TRUE))
        return;
    if (!EndDialog(IDOK))
        return;
    // Sent rather than posted, so the owner handles it while this dialog, passed as the pointer,
    // still exists.
    if (m_ownerWindow)
        ::SendMessageA(m_ownerWindow, WM_POPUP_DONE, 0, reinterpret_cast<LPARAM>(this));
}
