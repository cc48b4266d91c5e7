/*
 * Draws a static control as a link that follows the mouse and opens its web address, and provides
 * a host window that sizes its child to fit. Setup runs once, on explicit subclassing or on the
 * first message through WindowProc. Mouse handlers keep hover and press in flags and invalidate;
 * the paint handler turns the flags into colours and also resizes the window to its text. A press
 * captures the mouse and notes the link's screen rectangle, and the release is compared with it
 * before the address opens and the parent is told.
 */
#include "shell/controls/hyperlink.h"

#include "shell/buffer_dc.h"
#include "shell/controls/link_address.h"

#include <shellapi.h>

#include <cstring>
#include <string>

namespace {

void ShellOpen(const char* address)
{
    // The shell's default way of showing (show command 10); its result is
    // not reported.
    ::ShellExecuteA(nullptr, "open", address, nullptr, nullptr, SW_SHOWDEFAULT);
}

LinkShellOpenFn g_linkOpen = &ShellOpen;

// A static control's id counts when it is neither 0 nor the "no id" value.
bool HasId(int id)
{
    // Dialog templates hold 16-bit ids, so the "no id" value -1 can come back as 0xFFFF; both
    // forms are tested.
    return id != 0 && id != 0xFFFF && id != -1;
}

}  // namespace

LinkShellOpenFn SetLinkShellOpen(LinkShellOpenFn open)
{
    LinkShellOpenFn previous = g_linkOpen;
    g_linkOpen = open ? open : &ShellOpen;
    return previous;
}

// ---- CHyperLink -----------------------------------------------------------

FX_BEGIN_MESSAGE_MAP(CHyperLink, CStatic)
FX_ON_MESSAGE(WM_ENABLE, OnEnable)
FX_ON_WM_PAINT(OnPaint)
FX_ON_WM_MOUSEMOVE(OnMouseMove)
FX_ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
FX_ON_WM_TIMER(OnTimer)
FX_ON_WM_LBUTTONDOWN(OnLButtonDown)
FX_ON_WM_LBUTTONUP(OnLButtonUp)
FX_ON_MESSAGE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
FX_ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChanged)
FX_ON_MESSAGE(WM_DRAWITEM, OnDrawItem)
FX_END_MESSAGE_MAP()

CHyperLink::CHyperLink() : m_bkColour(::GetSysColor(COLOR_BTNFACE))
{
    LOGFONTA font = {};
    font.lfHeight = 14;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = ANSI_CHARSET;
    font.lfQuality = ANTIALIASED_QUALITY;
    lstrcpynA(font.lfFaceName, "Arial", LF_FACESIZE);
    m_font.CreateFontIndirect(font);
    // A system cursor is shared, so the destructor has nothing to destroy for it.
    m_handCursor = ::LoadCursor(nullptr, IDC_HAND);
}

CHyperLink::~CHyperLink()
{
    if (m_toolTip.GetSafeHwnd())
        m_toolTip.DestroyWindow();
    delete[] m_text;
    delete[] m_address;
}

char* CHyperLink::Copy(const char* text)
{
    if (!text)
        return nullptr;
    size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

void CHyperLink::SetLinkText(const char* text)
{
    // The copy is made before the old text is freed, so the pointer returned by GetLinkText may be
    // passed back in. Null clears the text, and painting then falls back to the window's own text.
    char* copy = Copy(text);
    delete[] m_text;
    m_text = copy;
}

void CHyperLink::SetLinkURL(const char* address)
{
    char* copy = Copy(address);
    delete[] m_address;
    m_address = copy;
    // The tool was registered with the address current at setup, so a later change has to be
    // passed on to the tip.
    if (m_toolTip.GetSafeHwnd() && m_hWnd)
        m_toolTip.UpdateTipText(m_hWnd, m_address ? m_address : "");
}

void CHyperLink::SetLinkFont(const LOGFONTA& font)
{
    m_font.DeleteObject();
    m_font.CreateFontIndirect(font);
    if (m_hWnd)
        SetFont(m_font, true);
}

bool CHyperLink::SubclassWindow(HWND window)
{
    if (!CStatic::SubclassWindow(window))
        return false;
    SetUp();
    return true;
}

bool CHyperLink::SubclassDlgItem(UINT id, HWND parent)
{
    return SubclassWindow(::GetDlgItem(parent, static_cast<int>(id)));
}

// Also reached from the first message of a link bound by the framework's
// plain subclassing (data exchange), which has no hook of its own.
void CHyperLink::SetUp()
{
    if (m_setUp || !m_hWnd)
        return;
    // Set before anything else: changing the style sends messages to this same window, and
    // WindowProc would otherwise enter SetUp again.
    m_setUp = true;
    ModifyStyle(SS_TYPEMASK, SS_OWNERDRAW | SS_NOTIFY);
    m_disabled = (GetStyle() & WS_DISABLED) != 0;
    if (m_toolTip.Create(m_hWnd)) {
        // The link is the one tool; the mouse reaches the tip by relaying.
        TOOLINFOA info = {};
        info.cbSize = TTTOOLINFOA_V2_SIZE;
        // With this flag uId is a window handle, not a number; SetLinkURL names the same handle
        // when it updates the text.
        info.uFlags = TTF_IDISHWND;
        info.hwnd = GetParent();
        info.uId = reinterpret_cast<UINT_PTR>(m_hWnd);
        info.lpszText = const_cast<char*>(m_address ? m_address : "");
        m_toolTip.SendMessage(TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
        m_toolTip.SendMessage(TTM_SETDELAYTIME, TTDT_INITIAL, 1200);
        m_toolTip.SendMessage(TTM_SETDELAYTIME, TTDT_AUTOPOP, 1600);
    }
}

LRESULT CHyperLink::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!m_setUp)
        SetUp();
    return CStatic::WindowProc(msg, wParam, lParam);
}

BOOL CHyperLink::PreTranslateMessage(MSG* msg)
{
    if (msg->hwnd == m_hWnd && m_toolTip.GetSafeHwnd()) {
        switch (msg->message) {
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_MOUSELEAVE: m_toolTip.RelayEvent(msg); break;
        default: break;
        }
    }
    return CStatic::PreTranslateMessage(msg);
}

LRESULT CHyperLink::OnEnable(WPARAM, LPARAM)
{
    m_disabled = !IsWindowEnabled();
    // Redrawn so that the new look shows at once.
    Invalidate(false);
    return 0;
}

void CHyperLink::SetHandCursor()
{
    if (m_disabled)
        return;
    ::ShowCursor(FALSE);
    HCURSOR previous = ::SetCursor(m_handCursor);
    // Repeated moves find the hand already set; saving it would lose the cursor that RestoreCursor
    // has to bring back.
    if (previous != m_handCursor)
        m_savedCursor = previous;
    ::ShowCursor(TRUE);
}

void CHyperLink::RestoreCursor()
{
    if (m_disabled || !m_savedCursor)
        return;
    ::SetCursor(m_savedCursor);
}

bool CHyperLink::CursorOverLink() const
{
    POINT cursor = {};
    if (!::GetCursorPos(&cursor))
        return false;
    CRect rect = GetClientRect();
    ClientToScreen(&rect);
    if (!rect.PtInRect(cursor))
        return false;
    HWND under = ::WindowFromPoint(cursor);
    // The tip can lie between the cursor and the link, so its window counts as the link too.
    return under == m_hWnd || (under && under == m_toolTip.GetSafeHwnd());
}

void CHyperLink::OnMouseMove(UINT flags, CPoint)
{
    SetHandCursor();
    // Tracking, the pressed flag and the redraw are needed only on entry; later moves just keep
    // the cursor.
    if (m_hover)
        return;
    TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, m_hWnd, 0};
    ::TrackMouseEvent(&track);
    m_hover = true;
    // The mouse may enter with the button already held, and the link then shows its pressed
    // colour.
    m_pressed = (flags & MK_LBUTTON) != 0;
    Invalidate(false);
}

LRESULT CHyperLink::OnMouseLeave(WPARAM, LPARAM)
{
    if (m_toolTip.GetSafeHwnd())
        m_toolTip.SendMessage(TTM_POP);
    TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE | TME_CANCEL, m_hWnd, 0};
    ::TrackMouseEvent(&track);
    m_hover = false;
    // A tip over the link sends the mouse "away" while it is still there:
    // the look stays until the timer finds it really gone.
    if (CursorOverLink())
        SetTimer(kLeaveTimer, 300);
    else
        Invalidate(false);
    RestoreCursor();
    return 0;
}

void CHyperLink::OnTimer(UINT_PTR id)
{
    if (id != kLeaveTimer) {
        Default();
        return;
    }
    // The timer serves as a single delayed check; OnMouseLeave starts it anew when needed.
    KillTimer(kLeaveTimer);
    if (m_pressed)
        return;
    if (CursorOverLink())
        return;
    m_hover = false;
    Invalidate(false);
}

void CHyperLink::OnLButtonDown(UINT, CPoint)
{
    SetHandCursor();
    m_pressed = true;
    ::SetCapture(m_hWnd);
    Invalidate(false);
    // Kept in screen coordinates from the moment of the press, so the release is judged against
    // where the link was then, even if a repaint has resized it since. The capture brings the
    // release here from outside the window as well.
    m_pressedRect = GetClientRect();
    ClientToScreen(&m_pressedRect);
}

LRESULT CHyperLink::OnLButtonDblClk(WPARAM wParam, LPARAM lParam)
{
    if (!m_disabled && (GetStyle() & SS_NOTIFY) && m_openOnClick)
        Default();
    // The second press of a double click is treated as an ordinary press, so its release can open
    // the address again.
    OnLButtonDown(static_cast<UINT>(wParam), CPoint(FX_X_LPARAM(lParam), FX_Y_LPARAM(lParam)));
    return 0;
}

void CHyperLink::OnLButtonUp(UINT, CPoint point)
{
    SetHandCursor();
    m_pressed = false;
    POINT screen = point;
    ClientToScreen(&screen);
    // Edges included.
    m_hover = screen.x >= m_pressedRect.left && screen.x <= m_pressedRect.right &&
        screen.y >= m_pressedRect.top && screen.y <= m_pressedRect.bottom;
    ::ReleaseCapture();
    Invalidate(false);
    if (m_disabled || !m_hover)
        return;
    OpenAddress();
    int id = GetDlgCtrlID();
    HWND parent = GetParent();
    // Code 0 in the high word is the plain click notification. It is sent whether or not
    // OpenAddress accepted the address, so the parent can act on a link without one.
    if (parent && HasId(id) && (GetStyle() & SS_NOTIFY))
        ::SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, 0), reinterpret_cast<LPARAM>(m_hWnd));
}

void CHyperLink::OpenAddress() const
{
    if (!m_address || !m_openOnClick)
        return;
    // Anything but a web address (programs, files, other schemes) is refused.
    if (!IsOpenableLinkAddress(m_address))
        return;
    g_linkOpen(m_address);
}

LRESULT CHyperLink::OnCaptureChanged(WPARAM, LPARAM)
{
    return 0;
}

LRESULT CHyperLink::OnDrawItem(WPARAM, LPARAM)
{
    // OnPaint does all the drawing, so an owner-draw request has nothing to add.
    return 0;
}

void CHyperLink::OnPaint()
{
    // SetWindowPos below can cause a paint while this one is still running; the flag stops it from
    // measuring and resizing again.
    if (m_resizing) {
        // Validated, nothing drawn.
        CPaintDC dc(m_hWnd);
        return;
    }
    CBufferDC dc(m_hWnd);
    int saved = dc.SaveDC();
    ::SetMapMode(dc, MM_TEXT);
    dc.SetBkMode(TRANSPARENT);
    dc.SelectObject(m_font.GetSafeHandle());
    CRect client = GetClientRect();
    dc.FillSolidRect(client, m_bkColour);

    std::string text = m_text ? m_text : GetWindowText().str();
    CSize whole = dc.GetTextExtent(text.c_str(), static_cast<int>(text.size()));
    std::string line = text;
    // Trailing line breaks would add to the measured width; text made only of them leaves no line
    // to draw and keeps the width of the whole.
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    int lines = line.empty() ? 0 : 1;
    int cx = lines ? dc.GetTextExtent(line.c_str(), static_cast<int>(line.size())).cx : whole.cx;
    int cy = whole.cy;

    m_resizing = true;
    // Room for the margins and the underline: text measuring 40 by 14 gives a window of 46 by 17.
    // Without a border y then becomes (17 - 17) / 2 = 0 and the underline lies at 14, inside the
    // window.
    SetWindowPos(nullptr, 0, 0, cx + 6, cy + 2 + lines,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    m_resizing = false;
    client = GetClientRect();
    dc.ResizeBuffer(&client, 0);
    dc.FillSolidRect(client, m_bkColour);

    COLORREF textColour = m_normalColour;
    // At rest the underline is drawn in the background colour, which hides it without a separate
    // path.
    COLORREF underline = m_bkColour;
    if (m_disabled) {
        textColour = ::GetSysColor(COLOR_BTNSHADOW);
        underline = m_bkColour;
    } else if (m_hover && !m_pressed) {
        textColour = underline = m_hoverColour;
    } else if (m_hover && m_pressed) {
        textColour = underline = m_pressedColour;
    }
    m_lastTextColour = textColour;
    m_lastUnderlineColour = underline;

    int y = (client.Height() - (cy + 3)) / 2;
    if (y < 0)
        y = 0;
    if (lines) {
        dc.SetTextColor(textColour);
        dc.TextOut(1, y, line.c_str(), static_cast<int>(line.size()));
        CPen pen(PS_SOLID, 1, underline);
        HGDIOBJ oldPen = dc.SelectObject(pen.GetSafeHandle());
        dc.MoveTo(1, y + cy);
        dc.LineTo(1 + cx, y + cy);
        // The pen must leave the device context before its destructor deletes it at the end of
        // this block.
        dc.SelectObject(oldPen);
    }
    // Also takes the link's font out of the device context, which was selected without keeping the
    // old one.
    dc.RestoreDC(saved);
}

// ---- CHostWnd -------------------------------------------------------------

FX_BEGIN_MESSAGE_MAP(CHostWnd, CWnd)
FX_ON_WM_SIZE(OnSize)
FX_ON_WM_ERASEBKGND(OnEraseBkgnd)
FX_END_MESSAGE_MAP()

void CHostWnd::OnSize(UINT, int cx, int cy)
{
    Default();
    HWND child = GetDlgItem(kHostedChildId);
    if (child)
        ::MoveWindow(child, 0, 0, cx, cy, TRUE);
}

BOOL CHostWnd::OnEraseBkgnd(HDC dc)
{
    HWND child = GetDlgItem(kHostedChildId);
    if (child) {
        CRect rect;
        ::GetWindowRect(child, &rect);
        // The child's rectangle comes in screen coordinates, while clipping works in those of this
        // window.
        ScreenToClient(&rect);
        ::ExcludeClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    }
    return TRUE;
}
