// The tab strip behind CSkinTabCtrl: items laid out left to right, each as
// wide as its image and text plus a margin; the selected one is drawn raised
// in the skin's selection colour and open towards the bottom line. A click
// on another item tells the parent before and after the selection moves;
// double and right clicks tell it the item and the point.
#include "outside/glazel/tab_ctrl.h"

#include "outside/glazel/skin_colours.h"

#include "fx/gdi.h"

#include <commctrl.h>

#include <string>
#include <vector>

namespace glazel {

namespace {

const char kClassName[] = "GlazelTabCtrl";
// Left free on both sides of an item's contents, so it counts twice in the width; an image starts
// this far from the left edge.
const int kTextMargin = 10;
const int kMinItemWidth = 40;
const int kImageGap = 3;

// Registers the window class on the first call and answers from the static flag afterwards. A
// class that already exists counts as success, while a real failure leaves the flag false so that
// the next call tries again.
bool RegisterTabClass()
{
    static bool registered = false;
    if (registered)
        return true;
    WNDCLASSA wc = {};
    // Without this style Windows sends no WM_LBUTTONDBLCLK, and OnLButtonDblClk would not run.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    registered = RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    return registered;
}

// Keeps the items, the selection and the drawing options, and answers the SKIN_TCM messages from
// them. m_selected is -1 or an index into m_items, and a change to the list has to preserve that.
// Item positions are not stored: Layout computes them anew for painting, hit tests and item
// rectangles, so the three agree.
class CTabStrip : public CWnd {
public:
    // The object lives as long as its window from a successful creation
    // on; before that its creator owns it.
    bool Make(HWND parent, DWORD style, UINT id, const RECT& rect)
    {
        // The flag is set after CreateEx has returned, so a window destroyed during a failed
        // creation leaves the object alone in PostNcDestroy and CreateTabCtrl can delete it.
        m_ownsItself = CreateEx(0, kClassName, "", style | WS_CHILD, rect, parent, id);
        return m_ownsItself;
    }

private:
    FX_DECLARE_MESSAGE_MAP()
    struct Item {
        std::string text;
        // Index into m_images, or -1 for none; Insert turns other negative values into -1.
        int image;
        LPARAM data;
    };

    LRESULT OnInsertItem(WPARAM wParam, LPARAM lParam);
    LRESULT OnInsertItemEx(WPARAM wParam, LPARAM lParam);
    LRESULT OnDeleteItem(WPARAM wParam, LPARAM lParam);
    LRESULT OnDeleteAllItems(WPARAM, LPARAM);
    LRESULT OnGetItemData(WPARAM wParam, LPARAM)
    {
        const Item* item = At(wParam);
        // An index out of range gives 0, the same answer as an item whose data is 0.
        return item ? item->data : 0;
    }
    LRESULT OnSetItemData(WPARAM wParam, LPARAM lParam)
    {
        Item* item = At(wParam);
        if (item)
            item->data = lParam;
        return item != nullptr;
    }
    LRESULT OnGetItemImage(WPARAM wParam, LPARAM)
    {
        const Item* item = At(wParam);
        return item ? item->image : -1;
    }
    LRESULT OnSetImageList(WPARAM, LPARAM lParam);
    LRESULT OnGetImageList(WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(m_images); }
    LRESULT OnRemoveImage(WPARAM wParam, LPARAM);
    LRESULT OnSetItemHeight(WPARAM wParam, LPARAM);
    LRESULT OnHitTest(WPARAM, LPARAM lParam)
    {
        const POINT* point = reinterpret_cast<const POINT*>(lParam);
        return point ? HitTest(*point) : -1;
    }
    LRESULT OnLButtonDblClk(WPARAM, LPARAM lParam);
    LRESULT OnRButtonUp(WPARAM, LPARAM lParam);
    LRESULT OnGetCurSel(WPARAM, LPARAM) { return m_selected; }
    LRESULT OnSetCurSel(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetItemCount(WPARAM, LPARAM) { return static_cast<LRESULT>(m_items.size()); }
    LRESULT OnGetItemRect(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetFont(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetFont(WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(m_font); }
    // Reports the background as erased, because OnPaint fills the whole client area itself and
    // erasing first would add flicker.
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
    // WPARAM is unsigned, so an index of -1 arrives as a huge number and fails this one
    // comparison. The pointer holds until m_items next changes.
    Item* At(WPARAM index) { return index < m_items.size() ? &m_items[index] : nullptr; }
    int Insert(int index, const char* text, int image, LPARAM data);

    std::vector<Item> m_items;
    int m_selected = -1;
    HIMAGELIST m_images = nullptr;  // not owned
    int m_itemHeight = 0;           // 0 = the full client height
    HFONT m_font = nullptr;         // set by WM_SETFONT; not owned
    bool m_ownsItself = false;
};

FX_BEGIN_MESSAGE_MAP(CTabStrip, CWnd)
FX_ON_MESSAGE(SKIN_TCM_INSERTITEM, OnInsertItem)
FX_ON_MESSAGE(SKIN_TCM_GETCURSEL, OnGetCurSel)
FX_ON_MESSAGE(SKIN_TCM_SETCURSEL, OnSetCurSel)
FX_ON_MESSAGE(SKIN_TCM_GETITEMCOUNT, OnGetItemCount)
FX_ON_MESSAGE(SKIN_TCM_GETITEMRECT, OnGetItemRect)
FX_ON_MESSAGE(SKIN_TCM_INSERTITEMEX, OnInsertItemEx)
FX_ON_MESSAGE(SKIN_TCM_DELETEITEM, OnDeleteItem)
FX_ON_MESSAGE(SKIN_TCM_DELETEALLITEMS, OnDeleteAllItems)
FX_ON_MESSAGE(SKIN_TCM_GETITEMDATA, OnGetItemData)
FX_ON_MESSAGE(SKIN_TCM_SETITEMDATA, OnSetItemData)
FX_ON_MESSAGE(SKIN_TCM_GETITEMIMAGE, OnGetItemImage)
FX_ON_MESSAGE(SKIN_TCM_SETIMAGELIST, OnSetImageList)
FX_ON_MESSAGE(SKIN_TCM_GETIMAGELIST, OnGetImageList)
FX_ON_MESSAGE(SKIN_TCM_REMOVEIMAGE, OnRemoveImage)
FX_ON_MESSAGE(SKIN_TCM_SETITEMHEIGHT, OnSetItemHeight)
FX_ON_MESSAGE(SKIN_TCM_HITTEST, OnHitTest)
FX_ON_MESSAGE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
FX_ON_MESSAGE(WM_RBUTTONUP, OnRButtonUp)
FX_ON_MESSAGE(WM_SETFONT, OnSetFont)
FX_ON_MESSAGE(WM_GETFONT, OnGetFont)
FX_ON_WM_ERASEBKGND(OnEraseBkgnd)
FX_ON_WM_PAINT(OnPaint)
FX_ON_WM_LBUTTONDOWN(OnLButtonDown)
FX_END_MESSAGE_MAP()

int CTabStrip::Insert(int index, const char* text, int image, LPARAM data)
{
    int count = static_cast<int>(m_items.size());
    // An index outside 0 to count appends. With three items, 0 to 3 are taken as given, while -1
    // or 9 becomes 3.
    if (index < 0 || index > count)
        index = count;
    m_items.insert(m_items.begin() + index, Item{text ? text : "", image < 0 ? -1 : image, data});
    // Keeps the same item selected. With item 2 selected, an insertion at 1 or 2 moves the
    // selection to 3 and one at 3 leaves it. Without a selection, -1 is below the index and stays.
    if (m_selected >= index)
        ++m_selected;
    Invalidate();
    return index;
}

LRESULT CTabStrip::OnInsertItem(WPARAM wParam, LPARAM lParam)
{
    return Insert(static_cast<int>(wParam), reinterpret_cast<const char*>(lParam), -1, 0);
}

LRESULT CTabStrip::OnInsertItemEx(WPARAM wParam, LPARAM lParam)
{
    const SKIN_TAB_ITEM* item = reinterpret_cast<const SKIN_TAB_ITEM*>(lParam);
    if (!item)
        return -1;
    return Insert(static_cast<int>(wParam), item->text, item->image, item->data);
}

LRESULT CTabStrip::OnDeleteItem(WPARAM wParam, LPARAM)
{
    // Compared before the narrowing to int, so a huge value cannot turn into a valid index.
    if (wParam >= m_items.size())
        return FALSE;
    int index = static_cast<int>(wParam);
    m_items.erase(m_items.begin() + index);
    // Deleting the selected item leaves nothing selected; no neighbour is picked and the parent is
    // not notified. A later selection slides down with its item: with 3 selected, deleting 1 gives
    // 2.
    if (m_selected == index)
        m_selected = -1;
    else if (m_selected > index)
        --m_selected;
    Invalidate();
    return TRUE;
}

LRESULT CTabStrip::OnDeleteAllItems(WPARAM, LPARAM)
{
    m_items.clear();
    m_selected = -1;
    Invalidate();
    return TRUE;
}

LRESULT CTabStrip::OnSetImageList(WPARAM, LPARAM lParam)
{
    // The old list goes back to the caller, who can then destroy it; the strip does not.
    HIMAGELIST previous = m_images;
    m_images = reinterpret_cast<HIMAGELIST>(lParam);
    Invalidate();
    return reinterpret_cast<LRESULT>(previous);
}

LRESULT CTabStrip::OnRemoveImage(WPARAM wParam, LPARAM)
{
    int image = static_cast<int>(wParam);
    if (m_images)
        ImageList_Remove(m_images, image);
    // ImageList_Remove moves the later images down by one, so the stored indices have to follow.
    // Removing image 2 turns a stored 2 into -1 and a 3 into 2, and leaves a 1 alone.
    for (Item& item : m_items) {
        if (item.image == image)
            item.image = -1;
        else if (item.image > image)
            --item.image;
    }
    Invalidate();
    return 0;
}

LRESULT CTabStrip::OnSetItemHeight(WPARAM wParam, LPARAM)
{
    int previous = m_itemHeight;
    int height = static_cast<int>(wParam);
    // A negative height is stored as 0 and so means the full client height.
    m_itemHeight = height < 0 ? 0 : height;
    Invalidate();
    return previous;
}

LRESULT CTabStrip::OnSetCurSel(WPARAM wParam, LPARAM)
{
    int index = static_cast<int>(wParam);
    // An index out of range is refused, so this message cannot clear the selection. The -1
    // returned here is also what a successful call returns when nothing was selected before.
    // Unlike a click, a change made this way sends the parent no notification.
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
    // Layout measures text and so needs a device context. It returns one rectangle per item, which
    // makes the index checked above valid for its result.
    CClientDC dc(m_hWnd);
    *out = Layout(dc)[static_cast<size_t>(index)];
    return TRUE;
}

LRESULT CTabStrip::OnSetFont(WPARAM wParam, LPARAM lParam)
{
    m_font = reinterpret_cast<HFONT>(wParam);
    // The low word of lParam is the redraw flag of WM_SETFONT; without it the new font shows at
    // the next paint.
    if (LOWORD(lParam))
        Invalidate();
    return 0;
}

HFONT CTabStrip::Font() const
{
    return m_font ? m_font : ControlFont(m_hWnd);
}

// Gives one rectangle per item in client coordinates, in the order of m_items. Items are placed
// edge to edge from x = 0 and are neither shrunk nor wrapped, so later ones may run past the right
// edge of the client area.
std::vector<RECT> CTabStrip::Layout(HDC dc) const
{
    CRect client = GetClientRect();
    // OnPaint selects the same font; measuring with another would make the widths disagree with
    // the drawn text.
    CSelectObject font(dc, Font());
    int imageWidth = 0, imageHeight = 0;
    if (m_images)
        ImageList_GetIconSize(m_images, &imageWidth, &imageHeight);
    int top = client.top;
    // Items stand on the bottom edge. In a client area 30 high, an item height of 24 gives top 6;
    // a height of 30 or more leaves the top at 0.
    if (m_itemHeight > 0 && client.bottom - m_itemHeight > top)
        top = client.bottom - m_itemHeight;
    std::vector<RECT> rects;
    int x = 0;
    for (const auto& item : m_items) {
        SIZE extent = {0, 0};
        GetTextExtentPoint32A(dc, item.text.c_str(), static_cast<int>(item.text.size()), &extent);
        // A text 30 pixels wide gives 30 + 20 = 50, and with a 16 pixel image 50 + 16 + 3 = 69. A
        // text of 12 gives 32, which the minimum raises to 40.
        int width = extent.cx + 2 * kTextMargin;
        if (m_images && item.image >= 0)
            width += imageWidth + kImageGap;
        if (width < kMinItemWidth)
            width = kMinItemWidth;
        rects.push_back(RECT{x, top, x + width, client.bottom});
        x += width;
    }
    return rects;
}

int CTabStrip::HitTest(POINT point) const
{
    CClientDC dc(m_hWnd);
    std::vector<RECT> rects = Layout(dc);
    // PtInRect leaves out the right and bottom edges, so neighbours do not overlap: with items at
    // 0-50 and 50-90, x = 50 hits the second.
    for (size_t i = 0; i < rects.size(); ++i)
        if (PtInRect(&rects[i], point))
            return static_cast<int>(i);
    return -1;
}

void CTabStrip::OnPaint()
{
    CPaintDC dc(m_hWnd);
    CRect client = GetClientRect();
    // Each colour falls back when the skin does not give it: the item colour to the background,
    // the selected text to the normal text and the others to a system colour or white. The order
    // matters, since later lines use earlier results.
    COLORREF background = SkinColour(m_hWnd, "bkColor", GetSysColor(COLOR_BTNFACE));
    COLORREF itemColour = SkinColour(m_hWnd, "tabColor", background);
    COLORREF selectedColour = SkinColour(m_hWnd, "selColor", RGB(255, 255, 255));
    COLORREF textColour = SkinColour(m_hWnd, "textColor", GetSysColor(COLOR_BTNTEXT));
    COLORREF selectedText = SkinColour(m_hWnd, "selTextColor", textColour);
    COLORREF border = SkinColour(m_hWnd, "borderColor", GetSysColor(COLOR_BTNSHADOW));
    // A disabled control overrides both text colours, including those from the skin.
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
        // Starting the others two pixels lower makes the selected item look raised. The rectangles
        // that HitTest uses are not lowered, so a click in that strip still hits the item.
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
        int image = m_items[i].image;
        // The same condition as in Layout, so space for an image is reserved exactly when one is
        // drawn.
        if (m_images && image >= 0) {
            int imageWidth = 0, imageHeight = 0;
            ImageList_GetIconSize(m_images, &imageWidth, &imageHeight);
            int y = item.top + (item.bottom - item.top - imageHeight) / 2;
            ImageList_Draw(m_images, image, dc, item.left + kTextMargin, y, ILD_TRANSPARENT);
            // For the item of width 69 above, the text runs from 10 + 16 + 3 = 29 to 69 - 10 = 59,
            // just the 30 pixels that were measured.
            text.left += kTextMargin + imageWidth + kImageGap;
            text.right -= kTextMargin;
        }
        dc.DrawText(m_items[i].text.c_str(), text,
                    DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // The bottom line, open under the selected item.
    RECT line = {client.left, client.bottom - 1, client.right, client.bottom};
    // Drawn after the items, whose fills reach the client bottom and would cover it.
    dc.FillRect(line, frame);
    if (m_selected >= 0 && m_selected < static_cast<int>(rects.size())) {
        const RECT& sel = rects[static_cast<size_t>(m_selected)];
        // One pixel short on both sides, so the side edges of the selected item still meet the
        // bottom line.
        RECT gap = {sel.left + 1, client.bottom - 1, sel.right - 1, client.bottom};
        dc.FillSolidRect(gap, selectedColour);
    }
}

bool CTabStrip::Notify(UINT code, int index, POINT point) const
{
    // Copied to a local because the object deletes itself with its window; after the send, m_hWnd
    // may no longer be readable. When the result is false, the caller must not touch a member
    // either.
    HWND window = m_hWnd;
    // Lives on the stack for the length of the send, so the parent has to copy what it wants to
    // keep.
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

LRESULT CTabStrip::OnLButtonDblClk(WPARAM, LPARAM lParam)
{
    POINT point = {FX_X_LPARAM(lParam), FX_Y_LPARAM(lParam)};
    // The index is -1 when the point is on no item. The result can be ignored because no member is
    // used afterwards.
    Notify(SKIN_TCN_DBLCLK, HitTest(point), point);
    return 0;
}

LRESULT CTabStrip::OnRButtonUp(WPARAM, LPARAM lParam)
{
    POINT point = {FX_X_LPARAM(lParam), FX_Y_LPARAM(lParam)};
    Notify(SKIN_TCN_RCLICK, HitTest(point), point);
    return 0;
}

void CTabStrip::OnLButtonDown(UINT, CPoint point)
{
    int index = HitTest(point);
    if (index < 0 || index == m_selected)
        return;
    // The result tells whether the window still exists. The parent's reply to WM_NOTIFY is not
    // read, so it cannot refuse the change.
    if (!Notify(SKIN_TCN_SELCHANGING, index, point))
        return;
    // The list may have changed while the parent was told.
    if (index >= static_cast<int>(m_items.size()))
        return;
    // Moved before the second notification, so that a parent asking for SKIN_TCM_GETCURSEL while
    // handling it gets the new index.
    m_selected = index;
    Invalidate();
    Notify(SKIN_TCN_SELCHANGE, index, point);
}

}  // namespace

HFONT ControlFont(HWND control)
{
    HFONT parentFont =
        reinterpret_cast<HFONT>(::SendMessageA(::GetParent(control), WM_GETFONT, 0, 0));
    if (parentFont)
        return parentFont;
    // A Chinese face for a parent without a font; made once, kept.
    static HFONT fallback =
        CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
    return fallback ? fallback : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

HWND CreateTabCtrl(CSkinTabCtrl* object, HWND parent, DWORD style, UINT id, const RECT& rect)
{
    // Checked before anything is allocated; an object already attached to a window is refused.
    if ((object && object->m_hWnd) || !RegisterTabClass())
        return nullptr;
    CTabStrip* strip = new CTabStrip;
    if (!strip->Make(parent, style, id, rect)) {
        delete strip;
        return nullptr;
    }
    HWND window = strip->m_hWnd;
    // The caller's object is a second one on the same window. The strip itself is not handed out:
    // it goes when the window is destroyed.
    if (object)
        object->Attach(window);
    return window;
}

}  // namespace glazel
