// The tab strip behind CSkinTabCtrl: items laid out left to right, each as
// wide as its text plus a margin; the selected one is drawn raised in the
// skin's selection colour and open towards the bottom line. A click on
// another item tells the parent before and after the selection moves.
#include "outside/glazel/tab_ctrl.h"

#include "outside/glazel/skin_colours.h"

#include "fx/gdi.h"

#include <string>
#include <vector>

namespace glazel {

namespace {

const char kClassName[] = "GlazelTabCtrl";
const int kTextMargin = 10;
const int kMinItemWidth = 40;

bool RegisterTabClass()
{
    static bool registered = false;
    if (registered)
        return true;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    registered = RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    return registered;
}

class CTabStrip : public CWnd {
public:
    // The object lives as long as its window from a successful creation
    // on; before that its creator owns it.
    bool Make(HWND parent, DWORD style, UINT id, const RECT& rect)
    {
        m_ownsItself = CreateEx(0, kClassName, "", style | WS_CHILD, rect, parent, id);
        return m_ownsItself;
    }

private:
    FX_DECLARE_MESSAGE_MAP()
    LRESULT OnInsertItem(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetCurSel(WPARAM, LPARAM) { return m_selected; }
    LRESULT OnSetCurSel(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetItemCount(WPARAM, LPARAM) { return static_cast<LRESULT>(m_items.size()); }
    LRESULT OnGetItemRect(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetFont(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetFont(WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(m_font); }
    BOOL OnEraseBkgnd(HDC) { return TRUE; }
    void OnPaint();
    void OnLButtonDown(UINT keys, CPoint point);
    void PostNcDestroy() override
    {
        if (m_ownsItself)
            delete this;
    }

    HFONT Font() const;
    std::vector<RECT> Layout(HDC dc) const;
    int HitTest(POINT point) const;
    bool Notify(UINT code, int index, POINT point) const;

    std::vector<std::string> m_items;
    int m_selected = -1;
    HFONT m_font = nullptr;  // set by WM_SETFONT; not owned
    bool m_ownsItself = false;
};

FX_BEGIN_MESSAGE_MAP(CTabStrip, CWnd)
FX_ON_MESSAGE(SKIN_TCM_INSERTITEM, OnInsertItem)
FX_ON_MESSAGE(SKIN_TCM_GETCURSEL, OnGetCurSel)
FX_ON_MESSAGE(SKIN_TCM_SETCURSEL, OnSetCurSel)
FX_ON_MESSAGE(SKIN_TCM_GETITEMCOUNT, OnGetItemCount)
FX_ON_MESSAGE(SKIN_TCM_GETITEMRECT, OnGetItemRect)
FX_ON_MESSAGE(WM_SETFONT, OnSetFont)
FX_ON_MESSAGE(WM_GETFONT, OnGetFont)
FX_ON_WM_ERASEBKGND(OnEraseBkgnd)
FX_ON_WM_PAINT(OnPaint)
FX_ON_WM_LBUTTONDOWN(OnLButtonDown)
FX_END_MESSAGE_MAP()

LRESULT CTabStrip::OnInsertItem(WPARAM wParam, LPARAM lParam)
{
    const char* text = reinterpret_cast<const char*>(lParam);
    int count = static_cast<int>(m_items.size());
    int index = static_cast<int>(wParam);
    if (index < 0 || index > count)
        index = count;
    m_items.insert(m_items.begin() + index, text ? text : "");
    if (m_selected >= index)
        ++m_selected;
    Invalidate();
    return index;
}

LRESULT CTabStrip::OnSetCurSel(WPARAM wParam, LPARAM)
{
    int index = static_cast<int>(wParam);
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return -1;
    int previous = m_selected;
    m_selected = index;
    Invalidate();
    return previous;
}

LRESULT CTabStrip::OnGetItemRect(WPARAM wParam, LPARAM lParam)
{
    int index = static_cast<int>(wParam);
    RECT* out = reinterpret_cast<RECT*>(lParam);
    if (!out || index < 0 || index >= static_cast<int>(m_items.size()))
        return FALSE;
    CClientDC dc(m_hWnd);
    *out = Layout(dc)[static_cast<size_t>(index)];
    return TRUE;
}

LRESULT CTabStrip::OnSetFont(WPARAM wParam, LPARAM lParam)
{
    m_font = reinterpret_cast<HFONT>(wParam);
    if (LOWORD(lParam))
        Invalidate();
    return 0;
}

HFONT CTabStrip::Font() const
{
    if (m_font)
        return m_font;
    HFONT parentFont = reinterpret_cast<HFONT>(::SendMessageA(GetParent(), WM_GETFONT, 0, 0));
    if (parentFont)
        return parentFont;
    // A Chinese face for a parent without a font; made once, kept.
    static HFONT fallback =
        CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
    return fallback ? fallback : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

std::vector<RECT> CTabStrip::Layout(HDC dc) const
{
    CRect client = GetClientRect();
    CSelectObject font(dc, Font());
    std::vector<RECT> rects;
    int x = 0;
    for (const auto& item : m_items) {
        SIZE extent = {0, 0};
        GetTextExtentPoint32A(dc, item.c_str(), static_cast<int>(item.size()), &extent);
        int width = extent.cx + 2 * kTextMargin;
        if (width < kMinItemWidth)
            width = kMinItemWidth;
        rects.push_back(RECT{x, client.top, x + width, client.bottom});
        x += width;
    }
    return rects;
}

int CTabStrip::HitTest(POINT point) const
{
    CClientDC dc(m_hWnd);
    std::vector<RECT> rects = Layout(dc);
    for (size_t i = 0; i < rects.size(); ++i)
        if (PtInRect(&rects[i], point))
            return static_cast<int>(i);
    return -1;
}

void CTabStrip::OnPaint()
{
    CPaintDC dc(m_hWnd);
    CRect client = GetClientRect();
    COLORREF background = SkinColour(m_hWnd, "bkColor", GetSysColor(COLOR_BTNFACE));
    COLORREF itemColour = SkinColour(m_hWnd, "tabColor", background);
    COLORREF selectedColour = SkinColour(m_hWnd, "selColor", RGB(255, 255, 255));
    COLORREF textColour = SkinColour(m_hWnd, "textColor", GetSysColor(COLOR_BTNTEXT));
    COLORREF selectedText = SkinColour(m_hWnd, "selTextColor", textColour);
    COLORREF border = SkinColour(m_hWnd, "borderColor", GetSysColor(COLOR_BTNSHADOW));
    if (!IsWindowEnabled())
        textColour = selectedText = GetSysColor(COLOR_GRAYTEXT);

    dc.FillSolidRect(client, background);
    std::vector<RECT> rects = Layout(dc);
    CSelectObject font(dc, Font());
    dc.SetBkMode(TRANSPARENT);
    CBrush frame(border);
    for (size_t i = 0; i < rects.size(); ++i) {
        bool selected = static_cast<int>(i) == m_selected;
        RECT item = rects[i];
        if (!selected)
            item.top += 2;
        dc.FillSolidRect(item, selected ? selectedColour : itemColour);
        // Left, top and right edges; the bottom line is drawn below.
        RECT left = {item.left, item.top, item.left + 1, item.bottom};
        RECT top = {item.left, item.top, item.right, item.top + 1};
        RECT right = {item.right - 1, item.top, item.right, item.bottom};
        dc.FillRect(left, frame);
        dc.FillRect(top, frame);
        dc.FillRect(right, frame);
        dc.SetTextColor(selected ? selectedText : textColour);
        RECT text = item;
        dc.DrawText(m_items[i].c_str(), text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // The bottom line, open under the selected item.
    RECT line = {client.left, client.bottom - 1, client.right, client.bottom};
    dc.FillRect(line, frame);
    if (m_selected >= 0 && m_selected < static_cast<int>(rects.size())) {
        const RECT& sel = rects[static_cast<size_t>(m_selected)];
        RECT gap = {sel.left + 1, client.bottom - 1, sel.right - 1, client.bottom};
        dc.FillSolidRect(gap, selectedColour);
    }
}

bool CTabStrip::Notify(UINT code, int index, POINT point) const
{
    HWND window = m_hWnd;
    SKIN_TAB_NOTIFY record = {};
    record.hdr.hwndFrom = window;
    record.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    record.hdr.code = code;
    record.index = index;
    record.point = point;
    ::SendMessageA(GetParent(), WM_NOTIFY, record.hdr.idFrom, reinterpret_cast<LPARAM>(&record));
    // The parent may have destroyed the control while it was told.
    return ::IsWindow(window) != FALSE;
}

void CTabStrip::OnLButtonDown(UINT, CPoint point)
{
    int index = HitTest(point);
    if (index < 0 || index == m_selected)
        return;
    if (!Notify(SKIN_TCN_SELCHANGING, index, point))
        return;
    // The list may have changed while the parent was told.
    if (index >= static_cast<int>(m_items.size()))
        return;
    m_selected = index;
    Invalidate();
    Notify(SKIN_TCN_SELCHANGE, index, point);
}

}  // namespace

HWND CreateTabCtrl(CSkinTabCtrl* object, HWND parent, DWORD style, UINT id, const RECT& rect)
{
    if ((object && object->m_hWnd) || !RegisterTabClass())
        return nullptr;
    CTabStrip* strip = new CTabStrip;
    if (!strip->Make(parent, style, id, rect)) {
        delete strip;
        return nullptr;
    }
    HWND window = strip->m_hWnd;
    if (object)
        object->Attach(window);
    return window;
}

}  // namespace glazel
