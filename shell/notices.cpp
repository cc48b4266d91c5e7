/*
 * Runs small message dialogs that fit themselves to their text and may press their own button when
 * a countdown ends. The content must be stored before the window opens, because initialisation
 * measures it, places the buttons and starts the timer if wanted. Ticks rewrite the button caption
 * until the count reaches zero, then take the same path as a click. In the notices that report,
 * that path stops the timer, ends the dialog and tells the parent last.
 */
#include "shell/notices.h"

#include "fx/ddx.h"
#include "fx/gdi.h"
#include "res/shell_res.h"
#include "shell/window_messages.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr UINT_PTR kCountdownTimer = 1;
constexpr UINT kCountdownMs = 1000;
constexpr int kMargin = 10;
constexpr int kButtonGap = 6;
constexpr int kSeatUser = 3;  // OC_ROOM_ACTION code: sit down at the given seat

// A child's rectangle in its dialog's client coordinates.
CRect ChildRect(HWND dialog, HWND child)
{
    CRect rect;
    ::GetWindowRect(child, &rect);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

}  // namespace

CNoticeDlg::CNoticeDlg(UINT templateId, HWND parent) : CDialog(templateId, parent)
{ }

FX_BEGIN_MESSAGE_MAP(CNoticeDlg, CDialog)
FX_ON_WM_PAINT(OnPaint)
FX_END_MESSAGE_MAP()

void CNoticeDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_HINT_TEXT, m_text);
}

// The marker is read first because FitToText needs the icon's height and bottom edge; centring
// comes last because it depends on the final size.
void CNoticeDlg::PlaceAndFit(int buttons)
{
    if (HWND marker = GetDlgItem(IDC_HINT_ICON))
        m_iconRect = ChildRect(m_hWnd, marker);
    FitToText(buttons);
    CenterWindow();
}

void CNoticeDlg::FitToText(int buttons)
{
    HWND text = GetDlgItem(IDC_HINT_TEXT);
    HWND ok = GetDlgItem(IDOK);
    HWND cancel = GetDlgItem(IDCANCEL);
    if (!text || !ok)
        return;
    CRect window = GetWindowRect();
    CRect client = GetClientRect();
    const int frameWidth = window.Width() - client.Width();
    const int frameHeight = window.Height() - client.Height();

    CRect textRect = ChildRect(m_hWnd, text);
    const int left = textRect.left;
    const int top = textRect.top;

    // The text's own line breaks only, no width limit.
    CRect measured(0, 0, 0, 0);
    {
        // Measured in the static's own font, as another would give a wrong size; a null WM_GETFONT
        // answer means the system font.
        CClientDC dc(text);
        HFONT font = reinterpret_cast<HFONT>(::SendMessageA(text, WM_GETFONT, 0, 0));
        CSelectObject selected(dc, font ? static_cast<HGDIOBJ>(font)
                                        : ::GetStockObject(SYSTEM_FONT));
        dc.DrawText(m_text.GetString(), measured, DT_CALCRECT | DT_NOPREFIX);
    }
    const int tw = measured.Width();
    const int th = measured.Height();

    const CRect okRect = ChildRect(m_hWnd, ok);
    const int bw = okRect.Width();
    const int bh = okRect.Height();

    const int contentHeight = std::max(th, m_iconRect.Height());
    // Three gaps of top: above the content, above the buttons and below them. With top 10, text 12
    // high, an icon 32 high at the same top and buttons 24 high, the client is 32 + 24 + 30 = 86
    // high. The text moves down to 20, and the buttons run from 42 + 10 = 52 to 76, leaving 10.
    const int clientHeight = contentHeight + bh + 3 * top;
    // For buttons 75 wide, one needs 75 + 20 = 95 and two need 150 + 6 + 20 = 176, so a short text
    // cannot squeeze the row.
    const int buttonsWidth = buttons == 1 ? bw + 2 * kMargin : 2 * bw + kButtonGap + 2 * kMargin;
    // Without an icon the marker's place stays empty and the layout is the same.
    const int clientWidth = std::max(tw + left + kMargin, buttonsWidth);

    int textTop = top;
    if (m_iconRect.Height() > th)
        textTop += (m_iconRect.Height() - th) / 2;
    ::MoveWindow(text, left, textTop, tw, th, TRUE);

    const int rowTop = std::max(static_cast<int>(m_iconRect.bottom), textTop + th) + top;
    if (buttons == 1) {
        ::MoveWindow(ok, (clientWidth - bw) / 2, rowTop, bw, bh, TRUE);
    } else {
        const int okLeft = (clientWidth - kButtonGap - 2 * bw) / 2;
        ::MoveWindow(ok, okLeft, rowTop, bw, bh, TRUE);
        if (cancel)
            ::MoveWindow(cancel, okLeft + bw + kButtonGap, rowTop, bw, bh, TRUE);
    }
    SetWindowPos(nullptr, 0, 0, clientWidth + frameWidth, clientHeight + frameHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void CNoticeDlg::SetCountingCaption(int button, const char* caption, int seconds) const
{
    CString text;
    text.Format("%s(%d)", caption, seconds);
    SetDlgItemText(button, text.GetString());
}

void CNoticeDlg::StartCountdown()
{
    m_counting = true;
    SetTimer(kCountdownTimer, kCountdownMs);
}

void CNoticeDlg::StopCountdown()
{
    // The flag is cleared as well because KillTimer does not remove a WM_TIMER already in the
    // queue; OnTimer checks the flag and drops the late tick.
    m_counting = false;
    KillTimer(kCountdownTimer);
}

void CNoticeDlg::ReportDone()
{
    HWND parent = GetParentHwnd();
    if (parent)
        ::SendMessageA(parent, WM_POPUP_DONE, 0, reinterpret_cast<LPARAM>(this));
}

void CNoticeDlg::OnPaint()
{
    // Only this window's own update region: ValidateRect would validate
    // the text's and the buttons' share too (the notice does not clip its
    // children), and they would never paint.
    PAINTSTRUCT paint;
    ::BeginPaint(m_hWnd, &paint);
    ::EndPaint(m_hWnd, &paint);
    if (!m_icon)
        return;
    // EndPaint has released the painting DC, so the icon is drawn whole through a fresh one, not
    // clipped to the invalid area.
    CClientDC dc(m_hWnd);
    dc.DrawIcon(m_iconRect.left, m_iconRect.top, m_icon);
}

// ---- CHintDlg ----

CHintDlg::CHintDlg(HWND parent) : CNoticeDlg(IDD_HINT, parent)
{ }

FX_BEGIN_MESSAGE_MAP(CHintDlg, CNoticeDlg)
FX_ON_WM_TIMER(OnTimer)
FX_END_MESSAGE_MAP()

void CHintDlg::SetMessage(const char* text, int seconds, UINT flags)
{
    m_text = text;
    m_countdown = seconds;
    m_style = flags;
    // Without the flag m_icon stays as it was, null on a fresh notice. System icons are shared and
    // need no DestroyIcon.
    if (flags & MB_ICONINFORMATION)
        m_icon = ::LoadIconA(nullptr, IDI_INFORMATION);
}

BOOL CHintDlg::OnInitDialog()
{
    CNoticeDlg::OnInitDialog();
    PlaceAndFit(1);
    if (m_countdown >= 1) {
        m_remaining = m_countdown;
        SetCountingCaption(IDOK, "确定", m_remaining);
        StartCountdown();
    }
    return TRUE;
}

void CHintDlg::OnTimer(UINT_PTR id)
{
    if (id != kCountdownTimer || !IsCounting())
        return;
    // A count of 5 shows 4, 3, 2 and 1 on the first four ticks; the fifth reaches 0 and presses
    // OK, about five seconds after opening.
    if (--m_remaining > 0) {
        SetCountingCaption(IDOK, "确定", m_remaining);
        return;
    }
    StopCountdown();
    OnOK();
}

void CHintDlg::OnOK()
{
    Close(IDOK);
}

void CHintDlg::OnCancel()
{
    Close(IDCANCEL);
}

// Shared ending of both buttons and the timeout. m_countdown keeps the original seconds while
// m_remaining runs down, so it still tells after a timeout whether a report is due.
void CHintDlg::Close(int result)
{
    StopCountdown();
    EndDialog(result);
    if (m_countdown >= 1)
        ReportDone();
}

// ---- CHint2Dlg ----

CHint2Dlg::CHint2Dlg(HWND parent) : CNoticeDlg(IDD_HINT2, parent)
{ }

FX_BEGIN_MESSAGE_MAP(CHint2Dlg, CNoticeDlg)
FX_ON_WM_TIMER(OnTimer)
FX_END_MESSAGE_MAP()

void CHint2Dlg::SetMessage(const char* text, int seconds, CInvitingTable* table,
                           COwnerCallback* owner)
{
    m_text = text;
    m_countdown = seconds;
    m_table = table;
    m_owner = owner;
}

BOOL CHint2Dlg::OnInitDialog()
{
    CNoticeDlg::OnInitDialog();
    m_icon = ::LoadIconA(nullptr, IDI_QUESTION);
    PlaceAndFit(2);
    m_remaining = m_countdown;
    SetCountingCaption(IDCANCEL, "取消", m_remaining);
    StartCountdown();
    return TRUE;
}

void CHint2Dlg::OnTimer(UINT_PTR id)
{
    if (id != kCountdownTimer || !IsCounting())
        return;
    if (--m_remaining > 0) {
        SetCountingCaption(IDCANCEL, "取消", m_remaining);
        return;
    }
    StopCountdown();
    OnCancel();
}

// With no table, no free seat or no owner nothing is requested, yet OnOK still closes the notice
// with IDOK.
void CHint2Dlg::AcceptInvitation()
{
    CGameSeat* seat = m_table ? m_table->FindFreeSeat() : nullptr;
    if (seat && m_owner)
        m_owner->OnOwnerCall(OC_ROOM_ACTION, kSeatUser,
                             static_cast<int>(reinterpret_cast<intptr_t>(seat)));
}

void CHint2Dlg::OnOK()
{
    StopCountdown();
    // Hidden first, because the owner's call has to return before EndDialog is reached. The
    // seating must precede the report, after which the members may be gone.
    ShowWindow(SW_HIDE);
    AcceptInvitation();
    EndDialog(IDOK);
    ReportDone();
}

void CHint2Dlg::OnCancel()
{
    StopCountdown();
    EndDialog(IDCANCEL);
    ReportDone();
}

// ---- CHint3Dlg ----

CHint3Dlg::CHint3Dlg(HWND parent) : CNoticeDlg(IDD_HINT2, parent)
{ }

BOOL CHint3Dlg::OnInitDialog()
{
    CNoticeDlg::OnInitDialog();
    m_icon = ::LoadIconA(nullptr, IDI_QUESTION);
    PlaceAndFit(2);
    return TRUE;
}

// ---- CHint4Dlg ----

CHint4Dlg::CHint4Dlg(HWND parent) : CNoticeDlg(IDD_HINT2, parent)
{ }

FX_BEGIN_MESSAGE_MAP(CHint4Dlg, CNoticeDlg)
FX_ON_WM_TIMER(OnTimer)
FX_END_MESSAGE_MAP()

void CHint4Dlg::SetMessage(const char* text, int seconds, int style)
{
    m_text = text;
    m_countdown = seconds;
    m_style = style;
}

BOOL CHint4Dlg::OnInitDialog()
{
    CNoticeDlg::OnInitDialog();
    m_icon = ::LoadIconA(nullptr, IDI_QUESTION);
    // Only the captions change: the buttons keep their ids, so Yes ends with IDOK and No with
    // IDCANCEL, not IDYES and IDNO.
    if (m_style == MB_YESNO) {
        m_okCaption = "是";
        m_cancelCaption = "否";
    }
    PlaceAndFit(2);
    SetDlgItemText(IDOK, m_okCaption.GetString());
    if (m_countdown < 1) {
        SetDlgItemText(IDCANCEL, m_cancelCaption.GetString());
    } else {
        SetCountingCaption(IDCANCEL, m_cancelCaption.GetString(), m_countdown);
        StartCountdown();
    }
    return TRUE;
}

void CHint4Dlg::OnTimer(UINT_PTR id)
{
    if (id != kCountdownTimer || !IsCounting())
        return;
    if (--m_countdown > 0) {
        SetCountingCaption(IDCANCEL, m_cancelCaption.GetString(), m_countdown);
        return;
    }
    StopCountdown();
    OnCancel();
}

void CHint4Dlg::OnOK()
{
    StopCountdown();
    ShowWindow(SW_HIDE);
    EndDialog(IDOK);
    ReportDone();
}

// Also the timeout's path. The report is sent even when no countdown was asked for, unlike in
// CHintDlg.
void CHint4Dlg::OnCancel()
{
    StopCountdown();
    EndDialog(IDCANCEL);
    ReportDone();
}
