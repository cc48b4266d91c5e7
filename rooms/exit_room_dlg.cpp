/*
 * Shows a flat coloured progress box while one room is left. The constructor makes one brush that
 * serves all the background colour messages, OnInitDialog sets the text and joins the skin
 * listeners, and RunOperation leaves the room and ends the dialog with the outcome.
 */
#include "rooms/exit_room_dlg.h"

#include "core/room/room_api.h"
#include "res/shell_res.h"

const COLORREF CExitRoomDlg::kColour = RGB(35, 78, 128);

FX_BEGIN_MESSAGE_MAP(CExitRoomDlg, COPDlg)
FX_ON_WM_DESTROY(OnDestroy)
FX_ON_WM_CTLCOLOR(OnCtlColor)
FX_ON_MESSAGE(WM_NCCALCSIZE, OnNcCalcSize)
FX_END_MESSAGE_MAP()

CExitRoomDlg::CExitRoomDlg(HWND parent)
    : COPDlg(IDD_OP_PROGRESS, parent), m_brush(::CreateSolidBrush(kColour))
{ }

CExitRoomDlg::~CExitRoomDlg()
{
    if (m_brush)
        ::DeleteObject(m_brush);
}

BOOL CExitRoomDlg::OnInitDialog()
{
    COPDlg::OnInitDialog();
    SetDlgItemText(IDC_OP_TEXT, "正在退出房间，请稍候...");
    CSkinChangeListener::Attach(&g_skinListeners);
    return TRUE;
}

void CExitRoomDlg::OnDestroy()
{
    CSkinChangeListener::Detach();
    Default();
}

// The whole window is client area: the box has no frame.
LRESULT CExitRoomDlg::OnNcCalcSize(WPARAM, LPARAM)
{
    return 0;
}

HBRUSH CExitRoomDlg::OnCtlColor(HDC dc, HWND, UINT message)
{
    if (message == WM_CTLCOLORSTATIC) {
        ::SetBkColor(dc, kColour);
        ::SetTextColor(dc, RGB(255, 255, 255));
    }
    // Windows does not delete a brush returned here, so it stays owned by this object until the
    // destructor.
    if (message == WM_CTLCOLORDLG || message == WM_CTLCOLORSTATIC)
        return m_brush;
    return reinterpret_cast<HBRUSH>(Default());
}

void CExitRoomDlg::RunOperation()
{
    // With no room set, nothing is called and the 1 counts as a failure, giving IDCANCEL.
    const uint32_t result = m_room ? LC_LeaveRoom(m_room, nullptr) : 1;
    EndDialog(result == 0 ? IDOK : IDCANCEL);
}

BOOL CExitRoomDlg::OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt)
{
    if (kind != SKIN_QUERY_NAME || !window || window != m_hWnd)
        return FALSE;
    text = "SingleBorder.Dlg";
    *skinIt = TRUE;
    return TRUE;
}
