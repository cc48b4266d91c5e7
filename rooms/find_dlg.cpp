/*
 * Turns the checked seat conditions into a bit mask and runs a search in two steps. OnSearch sends
 * the mask to the owner and keeps the seat it answers with in m_found; OnJoin hands that seat back
 * to the owner to be taken. A hit enables the join button, and a miss, a join or a change of the
 * window's visibility disables it.
 */
#include "rooms/find_dlg.h"

#include "fx/ddx.h"
#include "res/room_dlgs_res.h"
#include "rooms/room_records.h"
#include "shell/window_messages.h"

#include <stdint.h>

namespace {

CGameSeat* ParamSeat(int param)
{
    return reinterpret_cast<CGameSeat*>(static_cast<intptr_t>(param));
}

int SeatParam(CGameSeat* seat)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(seat));
}

bool Checked(HWND dialog, int id)
{
    return ::IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

}  // namespace

CFindDlg::CFindDlg(HWND parent) : CDialog(IDD_ROOM_FIND, parent)
{ }

FX_BEGIN_MESSAGE_MAP(CFindDlg, CDialog)
FX_ON_WM_SHOWWINDOW(OnShowWindow)
FX_ON_BN_CLICKED(IDC_FIND_SEARCH, OnSearch)
FX_ON_BN_CLICKED(IDC_FIND_JOIN, OnJoin)
FX_ON_MESSAGE(WM_POPUP_DONE, OnPopupDone)
FX_END_MESSAGE_MAP()

BOOL CFindDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ::CheckDlgButton(m_hWnd, IDC_FIND_ONE_FREE, static_cast<UINT>(m_oneFree));
    ::CheckDlgButton(m_hWnd, IDC_FIND_TWO_FREE, static_cast<UINT>(m_twoFree));
    ::CheckDlgButton(m_hWnd, IDC_FIND_MORE_FREE, static_cast<UINT>(m_moreFree));
    ::CheckDlgButton(m_hWnd, IDC_FIND_EMPTY, static_cast<UINT>(m_empty));
    m_oneFree = static_cast<int>(::IsDlgButtonChecked(m_hWnd, IDC_FIND_ONE_FREE));
    m_twoFree = static_cast<int>(::IsDlgButtonChecked(m_hWnd, IDC_FIND_TWO_FREE));
    m_moreFree = static_cast<int>(::IsDlgButtonChecked(m_hWnd, IDC_FIND_MORE_FREE));
    m_empty = static_cast<int>(::IsDlgButtonChecked(m_hWnd, IDC_FIND_EMPTY));
    return TRUE;
}

int CFindDlg::ReadMask() const
{
    // Each box adds its own bit, so the first two alone give 2 | 4 = 6, and 0 means no box is
    // checked.
    int mask = 0;
    if (Checked(m_hWnd, IDC_FIND_ONE_FREE))
        mask |= 2;
    if (Checked(m_hWnd, IDC_FIND_TWO_FREE))
        mask |= 4;
    if (Checked(m_hWnd, IDC_FIND_MORE_FREE))
        mask |= FIND_MASK_THREE_OR_MORE;
    if (Checked(m_hWnd, IDC_FIND_EMPTY))
        mask |= FIND_MASK_EMPTY_TABLE;
    return mask;
}

void CFindDlg::EnableJoin(bool on) const
{
    ::EnableWindow(GetDlgItem(IDC_FIND_JOIN), on ? TRUE : FALSE);
}

// WM_SHOWWINDOW arrives for hiding as well as showing, so the owner gets the reset in both cases.
void CFindDlg::OnShowWindow(BOOL, UINT)
{
    Default();
    EnableJoin(false);
    Call(RA_FIND_RESET, 0);
}

void CFindDlg::OnSearch()
{
    const int mask = ReadMask();
    if (mask == 0) {
        Notice("请选择查找条件");
        return;
    }
    // Without an owner Call answers 0, which ends up as a null seat and the same notice as a miss.
    m_found = ParamSeat(Call(RA_FIND_SEAT, mask));
    if (!m_found) {
        EnableJoin(false);
        Notice("没有符合您条件的座位");
        return;
    }
    EnableJoin(true);
}

void CFindDlg::OnJoin()
{
    if (!m_found) {
        Notice("请先找位置");
        return;
    }
    CGameSeat* seat = m_found;
    // The seat is forgotten before the owner is called, so another join needs a new search first.
    m_found = nullptr;
    EnableJoin(false);
    Call(RA_JOIN_FOUND, SeatParam(seat));
}

void CFindDlg::OnCancel()
{
    ShowWindow(SW_HIDE);
    m_found = nullptr;
    EndDialog(IDCANCEL);
    Call(RA_FIND_CLOSED, 0);
}

void CFindDlg::Notice(const char* text)
{
    m_notices.Open(m_hWnd, text, kNoticeSeconds);
}

LRESULT CFindDlg::OnPopupDone(WPARAM, LPARAM lParam)
{
    m_notices.Done(lParam);
    return 0;
}
