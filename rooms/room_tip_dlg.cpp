/*
 * Shows a player's figures in a small pop-up after a delay. ShowFor stores the target and starts a
 * timer, OnTimer stops it, and FillAndShow looks the player up, fills the controls, places the
 * window and shows it. The name and the frame are not controls but are drawn by OnPaint from what
 * FillAndShow and OnInitDialog stored. CreateTip has to come first, since ShowFor does nothing
 * without a window.
 */
#include "rooms/room_tip_dlg.h"

#include "core/room/room_api.h"
#include "fx/gdi.h"
#include "res/room_dlgs_res.h"
#include "rooms/room_platform.h"

#include <stdio.h>

// Each rate is a share of all four counters together. With 3 wins, 1 draw, 4 losses and 2 flees
// the total is 10, giving 30.0% and 20.0%; a total of 0 skips the division.
void FormatTipRates(uint32_t wins, uint32_t draws, uint32_t losses, uint32_t flees,
                    CString& winRate, CString& fleeRate)
{
    const uint32_t total = wins + draws + losses + flees;
    double win = 0, flee = 0;
    if (total != 0) {
        win = static_cast<double>(wins) / total;
        flee = static_cast<double>(flees) / total;
    }
    winRate.Format("%.1f%%", win * 100);
    fleeRate.Format("%.1f%%", flee * 100);
}

// The two axes are decided separately, and an exact fit does not flip. With a seat from 900 to
// 980, a width of 100 and a screen of 1024, 980 + 100 is too far, so x becomes 900 - 100 = 800.
POINT PlaceTip(const RECT& seat, int width, int height, int screenWidth, int screenHeight)
{
    POINT at = {seat.right, seat.bottom};
    if (at.x + width > screenWidth)
        at.x = seat.left - width;
    if (at.y + height > screenHeight)
        at.y = seat.top - height;
    return at;
}

CRoomTipDlg::CRoomTipDlg(HWND parent) : CNoneFrameDlg(IDD_ROOM_TIP, parent)
{ }

FX_BEGIN_MESSAGE_MAP(CRoomTipDlg, CNoneFrameDlg)
FX_ON_WM_TIMER(OnTimer)
FX_ON_WM_PAINT(OnPaint)
FX_END_MESSAGE_MAP()

bool CRoomTipDlg::CreateTip(HWND roomWindow)
{
    return Create(IDD_ROOM_TIP, roomWindow);
}

BOOL CRoomTipDlg::OnInitDialog()
{
    CNoneFrameDlg::OnInitDialog();
    using SetLayeredFn = BOOL(WINAPI*)(HWND, COLORREF, BYTE, DWORD);
    // The function is looked up at run time, so the dialog still opens where User32 lacks it; the
    // tip is then opaque. The module handle is not counted and needs no release.
    HMODULE user32 = ::GetModuleHandleA("User32.DLL");
    auto setLayered = user32 ? reinterpret_cast<SetLayeredFn>(reinterpret_cast<void*>(
                                   ::GetProcAddress(user32, "SetLayeredWindowAttributes")))
                             : nullptr;
    if (setLayered) {
        ::SetWindowLongPtrA(m_hWnd, GWL_EXSTYLE,
                            static_cast<LONG_PTR>(GetExStyle() | WS_EX_LAYERED));
        // The layered style must be set before this call. LWA_ALPHA ignores the colour argument,
        // and 200 of 255 is about 78% opaque.
        setLayered(m_hWnd, 0, kAlpha, LWA_ALPHA);
    }
    // The control supplies the place where OnPaint draws the name, so its screen rectangle is
    // mapped to client coordinates.
    HWND name = GetDlgItem(IDC_TIP_NAME);
    if (name) {
        ::GetWindowRect(name, &m_nameRect);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&m_nameRect), 2);
    }
    return TRUE;
}

void CRoomTipDlg::ShowFor(bool show, ENTERED_ROOM** room, uint64_t playerId, const RECT& seat)
{
    if (!m_hWnd)
        return;
    if (!show) {
        KillTimer(kTimer);
        Hide();
        return;
    }
    // This is the address of the room window's pointer, not the room itself. FillAndShow reads
    // through it after the delay and finds null if the room was detached meanwhile.
    m_room = room;
    m_playerId = playerId;
    m_seat = seat;
    if (!m_shown) {
        // Killing the timer first restarts the delay: a second call after 300 ms waits the full
        // 450 ms again.
        KillTimer(kTimer);
        SetTimer(kTimer, m_delay);
    }
}

void CRoomTipDlg::OnTimer(UINT_PTR id)
{
    if (id != kTimer)
        return;
    // Windows timers repeat until killed, and the tip needs a single tick.
    KillTimer(kTimer);
    FillAndShow();
}

void CRoomTipDlg::FillAndShow()
{
    if (m_shown || !m_room || !*m_room)
        return;
    PLAYER_INFO info{};
    // LC_FindPlayer takes the id as low and high halves: 0x0000000500000007 is passed as 7 and 5.
    const int known = m_platform ? m_platform->FindPlayer(*m_room, m_playerId, &info)
                                 : LC_FindPlayer(*m_room, static_cast<uint32_t>(m_playerId),
                                                 static_cast<uint32_t>(m_playerId >> 32), &info);
    if (known != 1)
        return;
    // The text fields are ended by force, because the string assignments below read up to a zero.
    info.name[sizeof info.name - 1] = '\0';
    info.levelTitle[sizeof info.levelTitle - 1] = '\0';
    m_name = info.name;
    m_beans = info.beans;
    m_score = info.score;
    m_level = info.levelTitle;
    m_wins = info.counters[0];
    m_draws = info.counters[1];
    m_losses = info.counters[2];
    m_flees = info.counters[3];
    FormatTipRates(m_wins, m_draws, m_losses, m_flees, m_winRate, m_fleeRate);

    char number[32];
    snprintf(number, sizeof number, "%lld", static_cast<long long>(m_beans));
    SetDlgItemText(IDC_TIP_BEANS, number);
    snprintf(number, sizeof number, "%ld", static_cast<long>(m_score));
    SetDlgItemText(IDC_TIP_SCORE, number);
    SetDlgItemText(IDC_TIP_LEVEL, m_level.GetString());
    const struct {
        int id;
        uint32_t value;
    } counts[] = {{IDC_TIP_LOSSES, m_losses},
                  {IDC_TIP_WINS, m_wins},
                  {IDC_TIP_DRAWS, m_draws},
                  {IDC_TIP_FLEES, m_flees}};
    for (const auto& c : counts) {
        snprintf(number, sizeof number, "%lu", static_cast<unsigned long>(c.value));
        SetDlgItemText(c.id, number);
    }
    SetDlgItemText(IDC_TIP_WIN_RATE, m_winRate.GetString());
    SetDlgItemText(IDC_TIP_FLEE_RATE, m_fleeRate.GetString());

    const CRect own = GetWindowRect();
    const POINT at =
        PlaceTip(m_seat, own.Width(), own.Height(), ::GetSystemMetrics(SM_CXFULLSCREEN),
                 ::GetSystemMetrics(SM_CYFULLSCREEN));
    // SWP_NOACTIVATE leaves the keyboard focus where it was when the tip appears.
    SetWindowPos(HWND_TOP, at.x, at.y, own.Width(), own.Height(), SWP_NOACTIVATE | SWP_SHOWWINDOW);
    Invalidate();
    m_shown = 1;
}

void CRoomTipDlg::Hide()
{
    ShowWindow(SW_HIDE);
    m_shown = 0;
}

void CRoomTipDlg::OnCancel()
{
    KillTimer(kTimer);
    Hide();
}

void CRoomTipDlg::OnPaint()
{
    ::ValidateRect(m_hWnd, nullptr);
    // A client DC does not validate the window as BeginPaint does. Without the call above,
    // WM_PAINT would keep coming.
    CClientDC dc(m_hWnd);
    if (!dc.GetSafeHdc())
        return;
    // Validating skipped the erase a paint would have asked for.
    SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()));
    {
        const int oldMode = ::SetBkMode(dc.GetSafeHdc(), TRANSPARENT);
        CSelectObject font(dc.GetSafeHdc(), GetFont());
        CRect nameRect = m_nameRect;
        ::DrawTextA(dc.GetSafeHdc(), m_name.GetString(), -1, &nameRect,
                    DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS);
        ::SetBkMode(dc.GetSafeHdc(), oldMode);
    }
    const CRect client = GetClientRect();
    // The frame is the client area minus the same area shrunk by one pixel per side: for 100 x 50
    // the inner 98 x 48 is cut out.
    CRgn edge, inner;
    CBrush brush(m_frameColour);
    if (edge.CreateRectRgn(client.left, client.top, client.right, client.bottom) &&
        inner.CreateRectRgn(client.left + 1, client.top + 1, client.right - 1, client.bottom - 1) &&
        brush.GetSafeHandle()) {
        ::CombineRgn(edge, edge, inner, RGN_DIFF);
        ::FillRgn(dc.GetSafeHdc(), edge, brush);
    }
}
