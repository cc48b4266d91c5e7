/*
 * Hosts a browser window as a child, frames it and relays its messages to virtual handlers.
 * OnCreate makes the browser; OnSize keeps it fitted to the client area and tries once to subclass
 * its inner window. The border settings take effect through the nonclient handlers, so a change
 * forces a new frame calculation. Teardown unhooks the inner window before it destroys the
 * browser.
 */
#include "shell/html_view.h"

#include "fx/gdi.h"

namespace {

// The framework's window class, which the view's window has when the view
// made it itself (the hook looks for the browser only under such a view).
const char kFrameworkClass[] = "FxWnd";
const char kServerClass[] = "Internet Explorer_Server";
// The child id of the browser inside the view.
const UINT kBrowserId = 0xE900;

}  // namespace

FX_BEGIN_MESSAGE_MAP(CMyWnd, CWnd)
FX_ON_WM_ERASEBKGND(OnEraseBkgnd)
FX_END_MESSAGE_MAP()

BOOL CMyWnd::OnEraseBkgnd(HDC)
{
    return TRUE;
}

FX_BEGIN_MESSAGE_MAP(CSkinHtmlView, CWnd)
FX_ON_WM_CREATE(OnCreate)
FX_ON_WM_DESTROY(OnDestroy)
FX_ON_MESSAGE(WM_NCCALCSIZE, OnNcCalcSize)
FX_ON_WM_NCPAINT(OnNcPaint)
FX_ON_WM_ERASEBKGND(OnEraseBkgnd)
FX_ON_MESSAGE(WM_MOUSEACTIVATE, OnMouseActivate)
FX_ON_WM_SIZE(OnSize)
FX_ON_REGISTERED_MESSAGE(BrowserHostInfoMessage(), OnHostInfo)
FX_ON_REGISTERED_MESSAGE(BrowserEventMessage(), OnBrowserEvent)
FX_END_MESSAGE_MAP()

CSkinHtmlView::CSkinHtmlView() = default;

CSkinHtmlView::~CSkinHtmlView()
{
    // After OnDestroy has run, m_hookedWnd is null and this is skipped. The other tests cover an
    // inner window that died first or that m_innerWnd has already let go.
    if (m_hookedWnd && ::IsWindow(m_hookedWnd) && m_innerWnd.m_hWnd == m_hookedWnd)
        m_innerWnd.UnsubclassWindow();
    m_hookedWnd = nullptr;
    // The browser's windows go while the view is still whole.
    m_browser.Destroy();
}

bool CSkinHtmlView::Create(DWORD style, const RECT& rect, HWND parent, UINT id)
{
    DWORD exStyle = 0;
    // WS_EX_CLIENTEDGE is what the frame handlers test: a view created without WS_BORDER draws no
    // rings, whatever m_border says.
    if (style & WS_BORDER) {
        exStyle |= WS_EX_CLIENTEDGE;
        style &= ~WS_BORDER;
    }
    return CreateEx(exStyle, nullptr, "", style | WS_CHILD | WS_CLIPCHILDREN, rect, parent, id);
}

int CSkinHtmlView::OnCreate(LPCREATESTRUCTA)
{
    // A result of -1 makes Windows abandon the creation, so a view without a browser is not kept.
    if (Default() == -1)
        return -1;
    CRect client = GetClientRect();
    return m_browser.Create(m_hWnd, client, kBrowserId) ? 0 : -1;
}

void CSkinHtmlView::OnDestroy()
{
    if (m_hookedWnd && ::IsWindow(m_hookedWnd) && m_innerWnd.m_hWnd == m_hookedWnd)
        m_innerWnd.UnsubclassWindow();
    m_hookedWnd = nullptr;
    m_browser.Destroy();
    Default();
}

void CSkinHtmlView::SetBorderColors(COLORREF outer, COLORREF inner)
{
    m_outerBorderColor = outer;
    m_innerBorderColor = inner;
    RecalcFrame();
}

void CSkinHtmlView::SetBorder(uint8_t on)
{
    m_border = on;
    RecalcFrame();
}

void CSkinHtmlView::RecalcFrame()
{
    // SWP_FRAMECHANGED makes Windows send WM_NCCALCSIZE again; a plain repaint would leave the old
    // frame width. Before creation the values are only stored.
    if (IsWindow())
        SetWindowPos(nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

bool CSkinHtmlView::Navigate(const char* url)
{
    return m_browser.Navigate(url);
}

DWORD CSkinHtmlView::OnGetHostInfo(DWORD flags) const
{
    if (m_noScroll)
        return BROWSER_UIFLAG_SCROLL_NO;
    return flags | BROWSER_UIFLAG_NO3DBORDER;
}

LRESULT CSkinHtmlView::OnHostInfo(WPARAM, LPARAM lParam)
{
    auto* info = reinterpret_cast<BROWSER_HOSTINFO*>(lParam);
    if (!info || info->size < sizeof(BROWSER_HOSTINFO))
        return 0;
    info->flags = OnGetHostInfo(info->flags);
    return 1;
}

LRESULT CSkinHtmlView::OnBrowserEvent(WPARAM wParam, LPARAM lParam)
{
    // The meaning of lParam depends on the event: a navigation whose URL the browser looks up, or
    // a command in the low word and its state in the high one, so 0x00010002 enables command 2.
    switch (static_cast<UINT>(wParam)) {
    case BROWSER_EVENT_NAVIGATECOMPLETE2:
        OnNavigateComplete2(m_browser.GetNavigationUrl(lParam).c_str());
        break;
    case BROWSER_EVENT_DOCUMENTCOMPLETE:
        OnDocumentComplete(m_browser.GetNavigationUrl(lParam).c_str());
        break;
    case BROWSER_EVENT_COMMANDSTATECHANGE:
        OnCommandStateChange(LOWORD(lParam), HIWORD(lParam) != 0);
        break;
    }
    return 0;
}

void CSkinHtmlView::OnNavigateComplete2(const char*)
{ }

void CSkinHtmlView::OnDocumentComplete(const char*)
{ }

void CSkinHtmlView::OnCommandStateChange(UINT, bool)
{ }

// With its own border and no inner ring the frame is 1 pixel wide.
LRESULT CSkinHtmlView::OnNcCalcSize(WPARAM wParam, LPARAM lParam)
{
    // wParam says which structure lParam points to; in both, the first rectangle enters as the
    // window and leaves as the client area. A 100 x 50 window gets a 98 x 48 client area.
    if ((GetExStyle() & WS_EX_CLIENTEDGE) && m_border &&
        m_innerBorderColor == static_cast<COLORREF>(-1)) {
        RECT* proposed = wParam ? reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc
                                : reinterpret_cast<RECT*>(lParam);
        InflateRect(proposed, -1, -1);
        return 0;
    }
    return Default();
}

void CSkinHtmlView::OnNcPaint(HRGN)
{
    Default();
    if (!(GetExStyle() & WS_EX_CLIENTEDGE) || !m_border)
        return;
    CWindowDC dc(m_hWnd);
    CRect rect = GetWindowRect();
    // A window DC has its origin at the window's corner, so the screen rectangle is moved to 0, 0.
    rect.OffsetRect(-rect.left, -rect.top);
    CBrush outer(m_outerBorderColor);
    dc.FrameRect(rect, outer);
    if (m_innerBorderColor != static_cast<COLORREF>(-1)) {
        rect.DeflateRect(1, 1);
        CBrush inner(m_innerBorderColor);
        dc.FrameRect(rect, inner);
    }
}

BOOL CSkinHtmlView::OnEraseBkgnd(HDC)
{
    return TRUE;
}

LRESULT CSkinHtmlView::OnMouseActivate(WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(m_hWnd, WM_MOUSEACTIVATE, wParam, lParam);
}

void CSkinHtmlView::OnSize(UINT, int, int)
{
    Default();
    HWND browser = m_browser.GetWindow();
    // With a 2-pixel edge, a 300 x 200 client area puts the browser at -2, -2 with a size of 304 x
    // 204, and the view clips the edge off.
    if (browser && ::IsWindow(browser)) {
        // The browser's own edge lies outside the view's client area.
        CRect client = GetClientRect();
        ::AdjustWindowRectEx(&client, GetStyle(), FALSE, WS_EX_CLIENTEDGE);
        ::SetWindowPos(browser, nullptr, client.left, client.top, client.Width(), client.Height(),
                       SWP_NOZORDER | SWP_NOACTIVATE);
        Invalidate();
    }
    if (!m_hookTried && browser && ::IsWindow(browser))
        HookInnerWindow();
}

void CSkinHtmlView::HookInnerWindow()
{
    // Set before the search, so a failed one is not repeated at each resize.
    m_hookTried = true;
    char name[64] = {};
    ::GetClassNameA(m_hWnd, name, sizeof name);
    if (lstrcmpA(name, kFrameworkClass) != 0)
        return;
    // GW_CHILD returns the top child, so the walk goes straight down and visits no siblings.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_CHILD)) {
        ::GetClassNameA(child, name, sizeof name);
        if (lstrcmpA(name, kServerClass) == 0) {
            if (m_innerWnd.SubclassWindow(child))
                m_hookedWnd = child;
            return;
        }
    }
}
