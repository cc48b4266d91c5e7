// The item bars behind CSkinToolbar and CSkinLobbyCaption. Both keep a row
// of command items, each as wide as its text plus a margin; a left button
// pressed and released on the same enabled item sends its WM_COMMAND to the
// bar's parent. At idle time the parent's update handlers set each item's
// state. The caption bar also draws its root window's title at the left and
// four system buttons at the right, which send WM_SYSCOMMAND to the parent.
#include "outside/glazel/bar_ctrl.h"

#include "outside/glazel/skin_colours.h"

#include "fx/gdi.h"

#include <memory>
#include <string>
#include <vector>

namespace glazel {

namespace {

// Lays out, draws and operates a row of command items in one window class that serves as toolbar
// or, with m_caption set, as caption bar. Callers drive the bar by messages to its window, and the
// items they get back repaint it when their state changes. Painting and hit testing both take
// their rectangles from ItemRects and SysButtonRect, which work them out afresh, so what is drawn
// and what is clicked agree. The mouse handlers share m_hot and m_pressed with OnPaint, and a
// completed click ends in Fire. A bar that was created successfully deletes itself when its window
// goes.
const char kClassName[] = "GlazelItemBar";
const int kTextMargin = 10;
const int kMinItemWidth = 40;
const int kBarMargin = 4;
const int kTitleGap = 24;
const int kSysButtonWidth = 26;
const int kSysButtonHeight = 18;
const int kSysButtonTop = 4;

bool RegisterBarClass()
{
    static bool registered = false;
    if (registered)
        return true;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    // A class that is already registered counts as success. A failure is not remembered, so the
    // next call tries again.
    registered = RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    return registered;
}

class CItemBar;

// One command of a bar. The setters repaint just on a real change, which matters because
// OnIdleUpdate calls them again and again; without the comparison, idle passes would keep
// repainting an unchanged bar.
class CBarItem : public CSkinBarItem {
public:
    CBarItem(CItemBar* bar, const _ITEM_INFO& info)
        : m_bar(bar), m_id(info.id), m_text(info.text ? info.text : ""), m_style(info.style)
    { }

    void Enable(BOOL enable) override;
    BOOL IsEnabled() const override { return m_enabled; }
    void SetCheck(int check) override;
    int GetCheck() const override { return m_check; }
    void SetText(const char* text) override;
    const char* GetText() const override { return m_text.c_str(); }
    UINT GetCmdID() const override { return m_id; }
    UINT32 Style() const { return m_style; }

private:
    void Changed() const;

    CItemBar* m_bar;
    UINT m_id;
    std::string m_text;
    UINT32 m_style;
    BOOL m_enabled = TRUE;
    int m_check = 0;
};

// What a point of the bar is over.
struct Part {
    enum Kind { NONE, ITEM, SYSBUTTON } kind = NONE;
    int index = -1;
    bool operator==(const Part& other) const { return kind == other.kind && index == other.index; }
};

// The window behind both kinds of bar. Items are held by pointer, so an address handed out by
// OnGetItem stays good when the vector grows; no method here removes an item, so it lasts as long
// as the bar.
class CItemBar : public CWnd {
public:
    explicit CItemBar(bool caption) : m_caption(caption) { }

    bool Make(HWND parent, DWORD style, UINT id, const RECT& rect)
    {
        // The flag is still false while CreateEx runs. If creation fails midway and the window is
        // torn down, PostNcDestroy leaves the object alone and Create deletes it, so it is freed
        // once.
        m_ownsItself = CreateEx(0, kClassName, "", style | WS_CHILD, rect, parent, id);
        return m_ownsItself;
    }

private:
    FX_DECLARE_MESSAGE_MAP()
    LRESULT OnAddItem(WPARAM, LPARAM lParam);
    LRESULT OnGetItem(WPARAM wParam, LPARAM)
    {
        // The cast to the base class comes first so that the number holds a CSkinBarItem pointer,
        // the type a caller can turn it back into. An unknown id gives null.
        return reinterpret_cast<LRESULT>(
            static_cast<CSkinBarItem*>(Find(static_cast<UINT>(wParam))));
    }
    LRESULT OnGetItemCount(WPARAM, LPARAM) { return static_cast<LRESULT>(m_items.size()); }
    LRESULT OnGetItemRect(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetItemId(WPARAM wParam, LPARAM)
    {
        // An index past the end answers 0, so an item whose own id is 0 cannot be told from a
        // missing one.
        return wParam < m_items.size() ? m_items[wParam]->GetCmdID() : 0;
    }
    LRESULT OnSetAdviseUrl(WPARAM, LPARAM lParam);
    LRESULT OnGetAdviseUrl(WPARAM wParam, LPARAM lParam);
    LRESULT OnUpdateSysButtons(WPARAM wParam, LPARAM);
    LRESULT OnGetSysButtonRect(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetFont(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetFont(WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(m_font); }
    LRESULT OnNcHitTest(WPARAM, LPARAM lParam);
    LRESULT OnMouseLeave(WPARAM, LPARAM);
    // OnPaint fills the whole client area itself, so erasing first would just add flicker.
    BOOL OnEraseBkgnd(HDC) { return TRUE; }
    void OnPaint();
    void OnLButtonDown(UINT keys, CPoint point);
    void OnLButtonUp(UINT keys, CPoint point);
    void OnMouseMove(UINT keys, CPoint point);
    void OnIdleUpdate();
    void PostNcDestroy() override
    {
        if (m_ownsItself)
            delete this;
    }

    friend class CBarItem;

    // The font set by WM_SETFONT is borrowed: the bar never deletes it, and whoever set it must
    // keep it alive while the bar uses it.
    HFONT Font() const { return m_font ? m_font : ControlFont(m_hWnd); }
    CBarItem* Find(UINT id) const;
    std::string Title() const;
    std::vector<RECT> ItemRects(HDC dc) const;
    bool SysButtonRect(int button, RECT* rect) const;
    Part HitTest(POINT point) const;
    void Fire(const Part& part);
    void DrawSysButton(CDC& dc, int button, COLORREF text, COLORREF hot, COLORREF pressed) const;

    bool m_caption;
    bool m_ownsItself = false;
    std::vector<std::unique_ptr<CBarItem>> m_items;
    std::string m_adviseUrl;
    std::string m_title;  // the title last drawn
    HFONT m_font = nullptr;
    Part m_hot;
    Part m_pressed;
    bool m_tracking = false;
};

void CBarItem::Changed() const
{
    m_bar->Invalidate();
}

void CBarItem::Enable(BOOL enable)
{
    // Reduced to TRUE or FALSE so that two different non-zero values do not count as a change.
    BOOL value = enable ? TRUE : FALSE;
    if (value != m_enabled) {
        m_enabled = value;
        Changed();
    }
}

void CBarItem::SetCheck(int check)
{
    if (check != m_check) {
        m_check = check;
        Changed();
    }
}

void CBarItem::SetText(const char* text)
{
    std::string value = text ? text : "";
    if (value != m_text) {
        m_text = value;
        Changed();
    }
}

// Ties messages to the handlers declared in the class; a new handler needs an entry here as well
// before it is called.
FX_BEGIN_MESSAGE_MAP(CItemBar, CWnd)
FX_ON_MESSAGE(SKIN_BCM_ADDITEM, OnAddItem)
FX_ON_MESSAGE(SKIN_BCM_GETITEM, OnGetItem)
FX_ON_MESSAGE(SKIN_BCM_GETITEMCOUNT, OnGetItemCount)
FX_ON_MESSAGE(SKIN_BCM_GETITEMRECT, OnGetItemRect)
FX_ON_MESSAGE(SKIN_BCM_GETITEMID, OnGetItemId)
FX_ON_MESSAGE(SKIN_CBM_SETADVISEURL, OnSetAdviseUrl)
FX_ON_MESSAGE(SKIN_CBM_GETADVISEURL, OnGetAdviseUrl)
FX_ON_MESSAGE(SKIN_CBM_UPDATESYSBTNS, OnUpdateSysButtons)
FX_ON_MESSAGE(SKIN_CBM_GETSYSBTNRECT, OnGetSysButtonRect)
FX_ON_MESSAGE(WM_SETFONT, OnSetFont)
FX_ON_MESSAGE(WM_GETFONT, OnGetFont)
FX_ON_MESSAGE(WM_NCHITTEST, OnNcHitTest)
FX_ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
FX_ON_WM_ERASEBKGND(OnEraseBkgnd)
FX_ON_WM_PAINT(OnPaint)
FX_ON_WM_LBUTTONDOWN(OnLButtonDown)
FX_ON_WM_LBUTTONUP(OnLButtonUp)
FX_ON_WM_MOUSEMOVE(OnMouseMove)
FX_ON_IDLE_UPDATE_CMDUI(OnIdleUpdate)
FX_END_MESSAGE_MAP()

CBarItem* CItemBar::Find(UINT id) const
{
    for (const auto& item : m_items)
        if (item->GetCmdID() == id)
            return item.get();
    return nullptr;
}

LRESULT CItemBar::OnAddItem(WPARAM, LPARAM lParam)
{
    const _ITEM_INFO* info = reinterpret_cast<const _ITEM_INFO*>(lParam);
    // Ids are kept unique, because Find and the click command identify an item by its id alone. A
    // null record or a repeated id gives -1; otherwise the answer is the new item's index, 0 for
    // the first.
    if (!info || Find(info->id))
        return -1;
    m_items.push_back(std::make_unique<CBarItem>(this, *info));
    Invalidate();
    return static_cast<LRESULT>(m_items.size() - 1);
}

LRESULT CItemBar::OnGetItemRect(WPARAM wParam, LPARAM lParam)
{
    RECT* out = reinterpret_cast<RECT*>(lParam);
    if (!out || wParam >= m_items.size())
        return FALSE;
    CClientDC dc(m_hWnd);
    *out = ItemRects(dc)[wParam];
    return TRUE;
}

LRESULT CItemBar::OnSetAdviseUrl(WPARAM, LPARAM lParam)
{
    const char* url = reinterpret_cast<const char*>(lParam);
    m_adviseUrl = url ? url : "";
    return 0;
}

LRESULT CItemBar::OnGetAdviseUrl(WPARAM wParam, LPARAM lParam)
{
    char* out = reinterpret_cast<char*>(lParam);
    // Copies at most wParam - 1 characters and a terminator, but the result is always the full
    // length. With a 20-character address and a buffer of 10, the caller gets 9 characters and the
    // answer 20, and so can tell that the text was cut.
    if (out && wParam > 0)
        lstrcpynA(out, m_adviseUrl.c_str(), static_cast<int>(wParam));
    return static_cast<LRESULT>(m_adviseUrl.size());
}

LRESULT CItemBar::OnUpdateSysButtons(WPARAM wParam, LPARAM)
{
    // The maximise button's glyph and command are read from the parent's
    // state when drawn and clicked; here the bar only repaints.
    if (wParam)
        Invalidate();
    return 0;
}

LRESULT CItemBar::OnGetSysButtonRect(WPARAM wParam, LPARAM lParam)
{
    RECT* out = reinterpret_cast<RECT*>(lParam);
    if (!out)
        return FALSE;
    return SysButtonRect(static_cast<int>(wParam), out);
}

LRESULT CItemBar::OnSetFont(WPARAM wParam, LPARAM lParam)
{
    // Item widths come from this font too, so changing it moves the items as well as their text.
    m_font = reinterpret_cast<HFONT>(wParam);
    if (LOWORD(lParam))
        Invalidate();
    return 0;
}

std::string CItemBar::Title() const
{
    HWND root = ::GetAncestor(m_hWnd, GA_ROOT);
    char text[256] = {};
    if (root)
        ::GetWindowTextA(root, text, sizeof text);
    return text;
}

bool CItemBar::SysButtonRect(int button, RECT* rect) const
{
    if (!m_caption || button < 0 || button >= SKIN_SYSBTN_COUNT)
        return false;
    // Buttons are placed from the right edge inwards, the highest index last. In a client area 400
    // wide the last button spans 370 to 396 and the one before it 344 to 370. When the method
    // returns false, the rectangle is left untouched.
    CRect client = GetClientRect();
    int right = client.right - kBarMargin - (SKIN_SYSBTN_COUNT - 1 - button) * kSysButtonWidth;
    *rect = RECT{right - kSysButtonWidth, kSysButtonTop, right, kSysButtonTop + kSysButtonHeight};
    return true;
}

std::vector<RECT> CItemBar::ItemRects(HDC dc) const
{
    CRect client = GetClientRect();
    // The font must be selected before anything is measured; with another one the widths would not
    // match the text that OnPaint draws.
    CSelectObject font(dc, Font());
    int x = kBarMargin;
    if (m_caption) {
        std::string title = Title();
        SIZE extent = {0, 0};
        GetTextExtentPoint32A(dc, title.c_str(), static_cast<int>(title.size()), &extent);
        // Items start after the title, so a longer title pushes them right: a title 100 wide puts
        // the first item at 8 + 100 + 24 = 132.
        x = 2 * kBarMargin + extent.cx + kTitleGap;
    }
    int top = client.top + 2;
    int bottom = client.bottom - 2;
    // At client height 30 the row is 26 high, so it becomes 4 to 26. At height 28 it is exactly 24
    // and stays at 2 to 26.
    if (m_caption && bottom - top > 24) {
        // Caption items sit in a row as tall as the system buttons' band.
        top = kSysButtonTop;
        bottom = client.bottom - kSysButtonTop;
    }
    std::vector<RECT> rects;
    for (const auto& item : m_items) {
        const char* text = item->GetText();
        SIZE extent = {0, 0};
        GetTextExtentPoint32A(dc, text, lstrlenA(text), &extent);
        // Text 13 wide would give 33 and is raised to 40, while text 50 wide gives 70. In a
        // toolbar these two items span 4 to 44 and 46 to 116, with a gap of 2 between them that
        // belongs to neither.
        int width = extent.cx + 2 * kTextMargin;
        if (width < kMinItemWidth)
            width = kMinItemWidth;
        rects.push_back(RECT{x, top, x + width, bottom});
        x += width + 2;
    }
    return rects;
}

Part CItemBar::HitTest(POINT point) const
{
    Part part;
    // System buttons are tested first, so they win where a long row of items runs beneath them. On
    // a toolbar SysButtonRect refuses each index and the loop finds nothing.
    for (int b = 0; b < SKIN_SYSBTN_COUNT; ++b) {
        RECT rect;
        if (SysButtonRect(b, &rect) && PtInRect(&rect, point)) {
            part.kind = Part::SYSBUTTON;
            part.index = b;
            return part;
        }
    }
    CClientDC dc(m_hWnd);
    std::vector<RECT> rects = ItemRects(dc);
    for (size_t i = 0; i < rects.size(); ++i) {
        if (PtInRect(&rects[i], point)) {
            part.kind = Part::ITEM;
            part.index = static_cast<int>(i);
            return part;
        }
    }
    return part;
}

LRESULT CItemBar::OnNcHitTest(WPARAM, LPARAM lParam)
{
    // This message carries screen coordinates, while HitTest works in client ones.
    POINT point = {FX_X_LPARAM(lParam), FX_Y_LPARAM(lParam)};
    ScreenToClient(&point);
    // Blank parts of the caption let the frame beneath answer (and be
    // dragged); the toolbar is all client.
    if (m_caption && HitTest(point).kind == Part::NONE)
        return HTTRANSPARENT;
    return HTCLIENT;
}

void CItemBar::OnLButtonDown(UINT, CPoint point)
{
    // Remembers where the press began; OnLButtonUp compares against it. A press on a disabled item
    // is forgotten at once, so its release does nothing.
    m_pressed = HitTest(point);
    if (m_pressed.kind == Part::ITEM && !m_items[static_cast<size_t>(m_pressed.index)]->IsEnabled())
        m_pressed = Part();
    // With the mouse captured, the release arrives even when the pointer has left the bar, and the
    // pressed state gets cleared.
    if (m_pressed.kind != Part::NONE) {
        ::SetCapture(m_hWnd);
        Invalidate();
    }
}

void CItemBar::OnLButtonUp(UINT, CPoint point)
{
    // The press is copied and cleared before anything else runs, so no later step finds a stale
    // one. Fire comes last because the parent's handler may destroy the bar, and with it this
    // object; no member is used after it.
    Part pressed = m_pressed;
    m_pressed = Part();
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (pressed.kind == Part::NONE)
        return;
    Invalidate();
    if (HitTest(point) == pressed)
        Fire(pressed);
}

void CItemBar::Fire(const Part& part)
{
    HWND parent = GetParent();
    if (part.kind == Part::ITEM) {
        if (static_cast<size_t>(part.index) >= m_items.size())
            return;
        const CBarItem& item = *m_items[static_cast<size_t>(part.index)];
        // Checked again although OnLButtonDown did so, because an idle update may have disabled
        // the item while the button was held.
        if (!item.IsEnabled())
            return;
        ::SendMessageA(parent, WM_COMMAND, MAKEWPARAM(item.GetCmdID(), 0),
                       reinterpret_cast<LPARAM>(m_hWnd));
        return;
    }
    UINT command = 0;
    switch (part.index) {
    case SKIN_SYSBTN_SKIN: command = SKIN_SC_SKIN; break;
    case SKIN_SYSBTN_MINIMIZE: command = SC_MINIMIZE; break;
    // Follows the parent's current state, the same test DrawSysButton uses to choose the glyph, so
    // picture and command agree.
    case SKIN_SYSBTN_MAXIMIZE: command = ::IsZoomed(parent) ? SC_RESTORE : SC_MAXIMIZE; break;
    case SKIN_SYSBTN_CLOSE: command = SC_CLOSE; break;
    default: return;
    }
    ::SendMessageA(parent, WM_SYSCOMMAND, command, 0);
}

void CItemBar::OnMouseMove(UINT, CPoint point)
{
    Part hot = HitTest(point);
    // Repaints when the pointer passes to another part, not on every move within the same one.
    if (!(hot == m_hot)) {
        m_hot = hot;
        Invalidate();
    }
    // A tracking request yields one WM_MOUSELEAVE and is then used up, so OnMouseLeave clears the
    // flag and the next move asks again. If the request fails, the flag stays false and the
    // following move retries.
    if (!m_tracking) {
        TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, m_hWnd, 0};
        m_tracking = ::TrackMouseEvent(&track) != FALSE;
    }
}

LRESULT CItemBar::OnMouseLeave(WPARAM, LPARAM)
{
    m_tracking = false;
    if (m_hot.kind != Part::NONE) {
        m_hot = Part();
        Invalidate();
    }
    return 0;
}

void CItemBar::OnIdleUpdate()
{
    HWND owner = GetParent();
    for (const auto& item : m_items) {
        CCmdUI state(item->GetCmdID());
        // An item whose command gets no answer from the owner keeps its present state. Below, a
        // negative enable or check value likewise leaves that part alone.
        if (!state.DoUpdate(owner))
            continue;
        if (state.GetEnable() >= 0)
            item->Enable(state.GetEnable());
        if (state.GetCheck() >= 0)
            item->SetCheck(state.GetCheck());
        if (state.HasText())
            item->SetText(state.GetText());
    }
    // Compares the root window's title with the one last painted, so a changed title is noticed at
    // idle time. OnPaint stores the new one, after which the two match again.
    if (m_caption && Title() != m_title)
        Invalidate();
}

void CItemBar::DrawSysButton(CDC& dc, int button, COLORREF text, COLORREF hot,
                             COLORREF pressed) const
{
    RECT rect;
    // The result is not checked, so callers must pass a valid index on a caption bar; OnPaint does
    // both.
    SysButtonRect(button, &rect);
    Part self;
    self.kind = Part::SYSBUTTON;
    self.index = button;
    if (m_pressed == self)
        dc.FillSolidRect(rect, pressed);
    else if (m_hot == self)
        dc.FillSolidRect(rect, hot);
    // Glyphs drawn with lines in the text colour, centred in the button.
    CPen pen(PS_SOLID, 1, text);
    CSelectObject oldPen(dc, pen);
    // The hollow brush keeps Rectangle from painting over the hot or pressed fill, and lets both
    // outlines of the restore glyph show.
    CSelectObject oldBrush(dc, GetStockObject(NULL_BRUSH));
    int cx = (rect.left + rect.right) / 2;
    int cy = (rect.top + rect.bottom) / 2;
    switch (button) {
    case SKIN_SYSBTN_SKIN: {
        // A small palette: a box with a band across its top.
        RECT box = {cx - 5, cy - 4, cx + 6, cy + 5};
        dc.Rectangle(box);
        RECT band = {cx - 5, cy - 4, cx + 6, cy - 1};
        dc.FillSolidRect(band, text);
        break;
    }
    case SKIN_SYSBTN_MINIMIZE: {
        RECT bar = {cx - 5, cy + 3, cx + 6, cy + 5};
        dc.FillSolidRect(bar, text);
        break;
    }
    case SKIN_SYSBTN_MAXIMIZE:
        if (::IsZoomed(GetParent())) {
            RECT back = {cx - 2, cy - 5, cx + 6, cy + 2};
            RECT front = {cx - 5, cy - 2, cx + 3, cy + 5};
            dc.Rectangle(back);
            dc.Rectangle(front);
        } else {
            RECT box = {cx - 5, cy - 5, cx + 6, cy + 5};
            dc.Rectangle(box);
            RECT top = {cx - 5, cy - 5, cx + 6, cy - 3};
            dc.FillSolidRect(top, text);
        }
        break;
    case SKIN_SYSBTN_CLOSE:
        // Draws the cross twice, one pixel apart, to thicken its strokes. LineTo leaves out its
        // end point, so a stroke from -4 to 5 covers -4 to 4 and the cross comes out even.
        for (int d = 0; d < 2; ++d) {
            dc.MoveTo(cx - 4 + d, cy - 4);
            dc.LineTo(cx + 5 + d, cy + 5);
            dc.MoveTo(cx + 4 + d, cy - 4);
            dc.LineTo(cx - 5 + d, cy + 5);
        }
        break;
    default: break;
    }
}

void CItemBar::OnPaint()
{
    CPaintDC dc(m_hWnd);
    CRect client = GetClientRect();
    // Some of these lookups take an earlier colour as their last argument, such as background for
    // the items and pressedColour for checked ones, so their order matters.
    COLORREF background = SkinColour(m_hWnd, "bkColor", GetSysColor(COLOR_BTNFACE));
    COLORREF textColour = SkinColour(m_hWnd, "textColor", GetSysColor(COLOR_BTNTEXT));
    COLORREF border = SkinColour(m_hWnd, "borderColor", GetSysColor(COLOR_BTNSHADOW));
    COLORREF itemColour = SkinColour(m_hWnd, "itemColor", background);
    COLORREF hotColour = SkinColour(m_hWnd, "hotColor", GetSysColor(COLOR_BTNHIGHLIGHT));
    COLORREF pressedColour = SkinColour(m_hWnd, "pressColor", GetSysColor(COLOR_BTNSHADOW));
    COLORREF checkedColour = SkinColour(m_hWnd, "checkColor", pressedColour);
    COLORREF disabledText = SkinColour(m_hWnd, "disabledTextColor", GetSysColor(COLOR_GRAYTEXT));
    COLORREF titleColour = SkinColour(m_hWnd, "titleColor", textColour);

    dc.FillSolidRect(client, background);
    CSelectObject font(dc, Font());
    dc.SetBkMode(TRANSPARENT);
    CBrush frame(border);

    if (m_caption) {
        std::string title = Title();
        // Kept for OnIdleUpdate; without it the idle check would see a difference each time and
        // repaint without end.
        m_title = title;
        dc.SetTextColor(titleColour);
        RECT text = {2 * kBarMargin, client.top, client.right, client.bottom};
        dc.DrawText(title.c_str(), text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }

    std::vector<RECT> rects = ItemRects(dc);
    for (size_t i = 0; i < rects.size(); ++i) {
        const CBarItem& item = *m_items[i];
        RECT rect = rects[i];
        Part self;
        self.kind = Part::ITEM;
        self.index = static_cast<int>(i);
        // A disabled item shows neither hot nor pressed, but it can still show as checked.
        bool enabled = item.IsEnabled() != FALSE;
        bool pressed = enabled && m_pressed == self;
        bool hot = enabled && m_hot == self;
        // Pressed outranks checked, and checked outranks hot, so a checked item does not change
        // colour when the pointer passes over it.
        COLORREF fill = itemColour;
        if (pressed)
            fill = pressedColour;
        else if (item.GetCheck())
            fill = checkedColour;
        else if (hot)
            fill = hotColour;
        // A flat item gets a box just while it is pressed, hot or checked; at rest its text stands
        // on the bar's background. Other styles are boxed at all times.
        bool framed = item.Style() != SKIN_ITEM_STYLE_FLAT || pressed || hot || item.GetCheck();
        if (framed) {
            dc.FillSolidRect(rect, fill);
            dc.FrameRect(rect, frame);
        }
        dc.SetTextColor(enabled ? textColour : disabledText);
        dc.DrawText(item.GetText(), rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }

    if (m_caption)
        for (int b = 0; b < SKIN_SYSBTN_COUNT; ++b)
            DrawSysButton(dc, b, textColour, hotColour, pressedColour);

    RECT line = {client.left, client.bottom - 1, client.right, client.bottom};
    dc.FillRect(line, frame);
}

template <typename Object>
HWND Create(Object* object, bool caption, HWND parent, DWORD style, UINT id, const RECT& rect)
{
    // An object that already has a window is refused before anything is created. A null object is
    // allowed: the bar is made and the caller works with the returned handle.
    if ((object && object->m_hWnd) || !RegisterBarClass())
        return nullptr;
    CItemBar* bar = new CItemBar(caption);
    // Until Make succeeds the bar belongs to this function. Afterwards the window owns it and
    // PostNcDestroy frees it, so it must not be deleted here or by the caller.
    if (!bar->Make(parent, style, id, rect)) {
        delete bar;
        return nullptr;
    }
    HWND window = bar->m_hWnd;
    if (object)
        object->Attach(window);
    return window;
}

}  // namespace

HWND CreateToolbar(CSkinToolbar* object, HWND parent, DWORD style, UINT id, const RECT& rect)
{
    // False makes a plain toolbar: no title, no system buttons, and blank areas that keep the
    // mouse for themselves.
    return Create(object, false, parent, style, id, rect);
}

HWND CreateCaptionBar(CSkinLobbyCaption* object, HWND parent, DWORD style, UINT id,
                      const RECT& rect)
{
    return Create(object, true, parent, style, id, rect);
}

}  // namespace glazel
