// The splitter behind CSkinSplitWnd: a host window holding the splitter,
// which lays out two pane windows side by side with a bar between them.
// Column 0 has an ideal width, a minimum and a maximum; column 1 takes the
// rest, unless column 1 was given limits: then column 1 keeps its width
// within them and column 0 takes the rest. Column 0 can be hidden (its pane goes, the bar stays at the left
// edge) and shown again with a given width or with the width it had.
#include "outside/glazel/split_wnd.h"

#include "outside/glazel/skin_colours.h"

#include "fx/gdi.h"

namespace glazel {

namespace {

const char kHostClass[] = "GlazelSplitHost";
const char kSplitterClass[] = "GlazelSplitter";
const char kPaneClass[] = "GlazelSplitPane";
const int kBarWidth = 5;
// The largest value a signed 16-bit message half can carry, so no width sent that way exceeds it.
const int kNoMaximum = 0x7FFF;

// The flag is set only after all three classes are in. After a partial failure the next call tries
// again, and the classes already registered count as success.
bool RegisterClasses()
{
    static bool registered = false;
    if (registered)
        return true;
    const char* names[] = {kHostClass, kSplitterClass, kPaneClass};
    for (const char* name : names) {
        WNDCLASSA wc = {};
        // Without CS_DBLCLKS the splitter would get no WM_LBUTTONDBLCLK and the bar could not be
        // toggled by mouse. Comparing pointers is enough, because the array holds these very
        // constants.
        wc.style = name == kSplitterClass ? CS_DBLCLKS : 0;
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursor(nullptr, name == kSplitterClass ? IDC_SIZEWE : IDC_ARROW);
        // Host and panes show the window colour wherever nothing covers them.
        if (name != kSplitterClass)
            wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = name;
        if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return false;
    }
    registered = true;
    return true;
}

// A window that keeps its first child as large as its client area: the
// host keeps the splitter so, each pane its window.
class CFillWnd : public CWnd {
public:
    // The flag is still false while CreateEx runs, so PostNcDestroy during a failed creation does
    // not delete the object. After a false return the caller deletes it; after true the window's
    // end does.
    bool Make(const char* className, HWND parent, DWORD style, UINT id, const RECT& rect)
    {
        m_ownsItself = CreateEx(0, className, "", style | WS_CHILD, rect, parent, id);
        return m_ownsItself;
    }

private:
    FX_DECLARE_MESSAGE_MAP()
    void OnSize(UINT, int cx, int cy)
    {
        HWND child = ::GetWindow(m_hWnd, GW_CHILD);
        // A size of zero, as when minimized, is passed over and the child keeps the size it had.
        if (child && cx > 0 && cy > 0)
            ::MoveWindow(child, 0, 0, cx, cy, TRUE);
    }
    // The last call for a window, and so the place where the object can delete itself. Objects of
    // this class must therefore come from new.
    void PostNcDestroy() override
    {
        if (m_ownsItself)
            delete this;
    }
    bool m_ownsItself = false;
};

FX_BEGIN_MESSAGE_MAP(CFillWnd, CWnd)
FX_ON_WM_SIZE(OnSize)
FX_END_MESSAGE_MAP()

class CSplitter : public CWnd {
public:
    // Can return false with the splitter's window already made, when a pane fails. The object then
    // belongs to that window, so the caller has to look at m_hWnd before deleting it.
    bool Make(HWND host)
    {
        CRect client;
        ::GetClientRect(host, &client);
        m_ownsItself = CreateEx(0, kSplitterClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                                client, host, 1);
        if (!m_ownsItself)
            return false;
        for (int c = 0; c < 2; ++c) {
            CFillWnd* pane = new CFillWnd;
            // A placeholder size: Layout gives the panes their real places once both exist.
            RECT rect = {0, 0, 1, 1};
            if (!pane->Make(kPaneClass, m_hWnd, WS_VISIBLE | WS_CLIPCHILDREN, c + 1u, rect)) {
                delete pane;
                return false;
            }
            m_panes[c] = pane->m_hWnd;
        }
        Layout();
        return true;
    }

private:
    FX_DECLARE_MESSAGE_MAP()
    LRESULT OnSetColumnInfo(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetColWidth(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetColWidth(WPARAM wParam, LPARAM);
    LRESULT OnGetPane(WPARAM wParam, LPARAM lParam)
    {
        // There is one row, so the row must be 0 and the column 0 or 1; other values give a null
        // handle.
        return wParam == 0 && lParam >= 0 && lParam < 2 ? reinterpret_cast<LRESULT>(m_panes[lParam])
                                                        : 0;
    }
    LRESULT OnIsHide(WPARAM, LPARAM) { return m_hidden ? TRUE : FALSE; }
    LRESULT OnToggle(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetHidePaneSize(WPARAM wParam, LPARAM)
    {
        m_hiddenSize = static_cast<int>(wParam);
        return 0;
    }
    LRESULT OnGetHidePaneSize(WPARAM, LPARAM) { return m_hiddenSize; }
    LRESULT OnRecalcLayout(WPARAM, LPARAM)
    {
        Layout();
        return 0;
    }
    LRESULT OnGetBarWidth(WPARAM, LPARAM) { return kBarWidth; }
    LRESULT OnSetColLimits(WPARAM wParam, LPARAM lParam);
    LRESULT OnLButtonDblClk(WPARAM, LPARAM lParam);
    void OnSize(UINT, int, int) { Layout(); }
    // Skips the erase to avoid flicker: the panes cover their areas and OnPaint fills the bar.
    BOOL OnEraseBkgnd(HDC) { return TRUE; }
    void OnPaint();
    void OnLButtonDown(UINT keys, CPoint point);
    void OnLButtonUp(UINT keys, CPoint point);
    void OnMouseMove(UINT keys, CPoint point);
    void PostNcDestroy() override
    {
        if (m_ownsItself)
            delete this;
    }

    // The minimum is applied after the maximum and so wins when they conflict: width 90 with
    // maximum 80 and minimum 100 gives 100. The result is never negative.
    int Clamp(int width) const
    {
        if (width > m_maximum[0])
            width = m_maximum[0];
        if (width < m_minimum[0])
            width = m_minimum[0];
        return width < 0 ? 0 : width;
    }
    int ClampColumnOne(int width) const
    {
        if (width > m_maximum[1])
            width = m_maximum[1];
        if (width < m_minimum[1])
            width = m_minimum[1];
        return width < 0 ? 0 : width;
    }
    // Where the bar starts while column 0 is shown.
    int BarLeft() const;
    RECT BarRect() const;
    void Layout();

    bool m_ownsItself = false;
    HWND m_panes[2] = {nullptr, nullptr};
    // The widths asked for, not the ones on screen. BarRect fits the bar into a small window
    // without changing them, so they come back when the window grows.
    int m_width[2] = {0, 0};
    int m_minimum[2] = {0, 0};
    int m_maximum[2] = {kNoMaximum, kNoMaximum};
    bool m_hidden = false;
    // The width column 0 returns to when it is shown without a given one.
    int m_hiddenSize = 0;
    // Set once column 1 is given limits and not cleared again. It decides which column keeps its
    // width when the window is resized.
    bool m_columnOneSized = false;
    bool m_dragging = false;
    // How far into the bar the mouse took hold, so the bar does not jump to the pointer.
    int m_dragOffset = 0;
};

FX_BEGIN_MESSAGE_MAP(CSplitter, CWnd)
FX_ON_MESSAGE(SKIN_SPM_SETCOLUMNINFO, OnSetColumnInfo)
FX_ON_MESSAGE(SKIN_SPM_SETCOLWIDTH, OnSetColWidth)
FX_ON_MESSAGE(SKIN_SPM_GETCOLWIDTH, OnGetColWidth)
FX_ON_MESSAGE(SKIN_SPM_GETPANE, OnGetPane)
FX_ON_MESSAGE(SKIN_SPM_ISHIDE, OnIsHide)
FX_ON_MESSAGE(SKIN_SPM_TOGGLE, OnToggle)
FX_ON_MESSAGE(SKIN_SPM_SETHIDEPANESIZE, OnSetHidePaneSize)
FX_ON_MESSAGE(SKIN_SPM_GETHIDEPANESIZE, OnGetHidePaneSize)
FX_ON_MESSAGE(SKIN_SPM_RECALCLAYOUT, OnRecalcLayout)
FX_ON_MESSAGE(SKIN_SPM_GETBARWIDTH, OnGetBarWidth)
FX_ON_MESSAGE(SKIN_SPM_SETCOLLIMITS, OnSetColLimits)
FX_ON_MESSAGE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
FX_ON_WM_SIZE(OnSize)
FX_ON_WM_ERASEBKGND(OnEraseBkgnd)
FX_ON_WM_PAINT(OnPaint)
FX_ON_WM_LBUTTONDOWN(OnLButtonDown)
FX_ON_WM_LBUTTONUP(OnLButtonUp)
FX_ON_WM_MOUSEMOVE(OnMouseMove)
FX_END_MESSAGE_MAP()

LRESULT CSplitter::OnSetColumnInfo(WPARAM wParam, LPARAM lParam)
{
    if (wParam > 1)
        return FALSE;
    // The low half is the width and the high half the minimum, both signed. They are only stored;
    // the panes move at the next layout, which SKIN_SPM_RECALCLAYOUT can ask for.
    m_width[wParam] = static_cast<short>(LOWORD(lParam));
    m_minimum[wParam] = static_cast<short>(HIWORD(lParam));
    return TRUE;
}

LRESULT CSplitter::OnSetColWidth(WPARAM wParam, LPARAM lParam)
{
    if (wParam > 1)
        return FALSE;
    int maximum = static_cast<short>(HIWORD(lParam));
    // A negative maximum means none, while 0 is a real limit. It is set before the width, because
    // Clamp below already has to use it.
    m_maximum[wParam] = maximum < 0 ? kNoMaximum : maximum;
    int width = static_cast<short>(LOWORD(lParam));
    // Column 0 is limited here: with minimum 50, a width of 30 is stored as 50. Column 1 is stored
    // as given, and BarLeft limits it when it is used.
    m_width[wParam] = wParam == 0 ? Clamp(width) : width;
    Layout();
    return TRUE;
}

LRESULT CSplitter::OnSetColLimits(WPARAM wParam, LPARAM lParam)
{
    if (wParam > 1)
        return FALSE;
    // Here the minimum is in the low half, unlike in OnSetColumnInfo, where it is in the high
    // half.
    int minimum = static_cast<short>(LOWORD(lParam));
    int maximum = static_cast<short>(HIWORD(lParam));
    m_minimum[wParam] = minimum < 0 ? 0 : minimum;
    m_maximum[wParam] = maximum < 0 ? kNoMaximum : maximum;
    // Limits on column 1, even -1 for both, hand the remaining space to column 0 from now on.
    if (wParam == 1)
        m_columnOneSized = true;
    Layout();
    return TRUE;
}

// Reports the layout on screen, not the stored widths. In a client 400 wide with the bar at 120,
// column 0 is 120 and column 1 is 400 - 125 = 275. An unknown column gives -1.
LRESULT CSplitter::OnGetColWidth(WPARAM wParam, LPARAM)
{
    if (wParam == 0)
        return m_hidden ? 0 : BarRect().left;
    if (wParam == 1) {
        CRect client = GetClientRect();
        RECT bar = BarRect();
        int rest = client.right - bar.right;
        return rest < 0 ? 0 : rest;
    }
    return -1;
}

// lParam points to two ints. The first is the width to show with, negative for the remembered one;
// a nonzero second leaves the remembered width alone when hiding. At width 180, {-1, 0} hides and
// remembers 180, and the same call again brings 180 back within the limits.
LRESULT CSplitter::OnToggle(WPARAM wParam, LPARAM lParam)
{
    const int* args = reinterpret_cast<const int*>(lParam);
    if (wParam != 0 || !args)
        return FALSE;
    if (!m_hidden) {
        if (!args[1])
            m_hiddenSize = m_width[0];
        m_hidden = true;
    } else {
        m_width[0] = Clamp(args[0] >= 0 ? args[0] : m_hiddenSize);
        m_hidden = false;
    }
    Layout();
    return TRUE;
}

// With limits on column 1 the bar is placed from the right: client 400 and column 1 at 100 give
// 400 - 5 - 100 = 295. The result may lie outside the client area; BarRect corrects that.
int CSplitter::BarLeft() const
{
    if (!m_columnOneSized)
        return m_width[0];
    CRect client = GetClientRect();
    return client.right - kBarWidth - ClampColumnOne(m_width[1]);
}

RECT CSplitter::BarRect() const
{
    CRect client = GetClientRect();
    int left = m_hidden ? 0 : BarLeft();
    // The right edge is applied first and 0 last, so a client narrower than the bar still has it
    // start at 0: width 3 gives -2, then 0.
    if (left > client.right - kBarWidth)
        left = client.right - kBarWidth;
    if (left < 0)
        left = 0;
    return RECT{left, client.top, left + kBarWidth, client.bottom};
}

void CSplitter::Layout()
{
    // WM_SIZE can arrive while the splitter is still being created, before there are panes to
    // move.
    if (!m_panes[0] || !m_panes[1])
        return;
    CRect client = GetClientRect();
    RECT bar = BarRect();
    if (m_hidden) {
        ::ShowWindow(m_panes[0], SW_HIDE);
    } else {
        ::MoveWindow(m_panes[0], 0, 0, bar.left, client.bottom, TRUE);
        ::ShowWindow(m_panes[0], SW_SHOWNA);
    }
    int rest = client.right - bar.right;
    ::MoveWindow(m_panes[1], bar.right, 0, rest < 0 ? 0 : rest, client.bottom, TRUE);
    Invalidate();
}

void CSplitter::OnPaint()
{
    CPaintDC dc(m_hWnd);
    COLORREF background = SkinColour(m_hWnd, "bkColor", GetSysColor(COLOR_BTNFACE));
    // The bar takes the section's background colour when it has no barColor of its own.
    COLORREF barColour = SkinColour(m_hWnd, "barColor", background);
    COLORREF border = SkinColour(m_hWnd, "borderColor", GetSysColor(COLOR_BTNSHADOW));
    RECT bar = BarRect();
    dc.FillSolidRect(bar, barColour);
    RECT left = {bar.left, bar.top, bar.left + 1, bar.bottom};
    RECT right = {bar.right - 1, bar.top, bar.right, bar.bottom};
    dc.FillSolidRect(left, border);
    dc.FillSolidRect(right, border);
    // A grip in the middle of the bar.
    int cy = (bar.top + bar.bottom) / 2;
    // Five marks, 2 high and 4 apart: around a middle of 100 they start at 92, 96, 100, 104 and
    // 108.
    for (int i = -2; i <= 2; ++i) {
        RECT dot = {bar.left + 2, cy + i * 4, bar.left + 3, cy + i * 4 + 2};
        dc.FillSolidRect(dot, border);
    }
}

// Starts a drag only on a visible column's bar. The capture keeps the moves coming when the
// pointer leaves the splitter. Taken at 122 with the bar at 120, the offset is 2, so a move to 150
// asks for 148.
void CSplitter::OnLButtonDown(UINT, CPoint point)
{
    RECT bar = BarRect();
    if (m_hidden || !PtInRect(&bar, point))
        return;
    m_dragging = true;
    m_dragOffset = point.x - bar.left;
    ::SetCapture(m_hWnd);
}

void CSplitter::OnMouseMove(UINT, CPoint point)
{
    if (!m_dragging)
        return;
    if (m_columnOneSized) {
        CRect client = GetClientRect();
        // Column 1 is measured from the right edge: client 400, pointer at 300 and offset 2 give
        // 400 - 5 - 298 = 97.
        int width = ClampColumnOne(client.right - kBarWidth - (point.x - m_dragOffset));
        if (width != m_width[1]) {
            m_width[1] = width;
            Layout();
        }
        return;
    }
    int width = Clamp(point.x - m_dragOffset);
    // Moves that leave the limited width unchanged cause no new layout or repaint.
    if (width != m_width[0]) {
        m_width[0] = width;
        Layout();
    }
}

void CSplitter::OnLButtonUp(UINT, CPoint)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    // Releases the capture only if the splitter still holds it, so another window's capture is not
    // taken away.
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
}

LRESULT CSplitter::OnLButtonDblClk(WPARAM, LPARAM lParam)
{
    POINT point = {FX_X_LPARAM(lParam), FX_Y_LPARAM(lParam)};
    RECT bar = BarRect();
    if (PtInRect(&bar, point)) {
        // Hides with the current width remembered, or shows with that width. It works while hidden
        // too, as BarRect then puts the bar at the left edge.
        int args[2] = {-1, FALSE};
        OnToggle(0, reinterpret_cast<LPARAM>(args));
    }
    return 0;
}

}  // namespace

HWND CreateSplitter(CSkinSplitWnd* object, HWND parent, DWORD style, UINT id, const RECT& rect,
                    const SKIN_SPLIT_CREATE* creation)
{
    // Only one row, two columns and no flags are supported; other records are refused before
    // anything is created.
    if (!creation || creation->rows != 1 || creation->columns != 2 || creation->flags != 0)
        return nullptr;
    if ((object && object->m_hWnd) || !RegisterClasses())
        return nullptr;
    CFillWnd* host = new CFillWnd;
    if (!host->Make(kHostClass, parent, style | WS_CLIPCHILDREN, id, rect)) {
        delete host;
        return nullptr;
    }
    // Kept apart from the object, which deletes itself when its window is destroyed.
    HWND hostWindow = host->m_hWnd;
    CSplitter* splitter = new CSplitter;
    if (!splitter->Make(hostWindow)) {
        // The splitter's own window, if made, goes with the host.
        if (!splitter->m_hWnd)
            delete splitter;
        ::DestroyWindow(hostWindow);
        return nullptr;
    }
    // The caller's object is bound to the splitter, which answers the SKIN_SPM messages, while the
    // returned handle is the host's, the one to place and size.
    if (object)
        object->Attach(splitter->m_hWnd);
    return hostWindow;
}

}  // namespace glazel
