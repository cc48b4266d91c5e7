/*
 * Keeps a tree of rows under a hidden root and lays out, scrolls, draws and hit-tests them itself.
 * Nodes are linked twice: by parent and siblings for the structure, and by a chain of shown rows
 * that Layout rebuilds together with the row rectangles. Drawing and hit testing rely on those
 * rectangles, so changes to shown rows lead to Layout, which also sets the scroll bar. The owner
 * hears of events through synchronous messages, during which it may delete items; pointers are
 * therefore checked again with Contains. Destroying the window frees the nodes.
 */
#include "shell/controls/owner_tree_ctrl.h"

#include "core/base/bounded_text.h"

#include <cstdlib>
#include <cstring>

namespace {

const char kTreeClass[] = "LobbyOwnerTree";
const COLORREF kSecondLineColour = RGB(0x48, 0x83, 0xA1);
// White passed to a colour setter means "leave the colour as it is", so these setters cannot make
// anything white.
const COLORREF kIgnoredColour = RGB(0xFF, 0xFF, 0xFF);

// The window class: a plain window with double clicks, so that a second
// click in quick succession is not a second press.
bool RegisterTreeClass()
{
    WNDCLASSA existing;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    // The class is registered once per process; a second tree finds it here, where registering it
    // again would fail.
    if (GetClassInfoA(instance, kTreeClass, &existing))
        return true;
    WNDCLASSA wc = {};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kTreeClass;
    return RegisterClassA(&wc) != 0;
}

void CopyText(char* to, size_t size, const char* text)
{
    // The text must not be null because its length is taken here; callers test for null or put an
    // empty text in its place.
    CopyBoundedText(to, size, text, strlen(text));
}

}  // namespace

FX_BEGIN_MESSAGE_MAP(COwnerTreeCtrl, CWnd)
FX_ON_WM_CREATE(OnCreate)
FX_ON_WM_DESTROY(OnDestroy)
FX_ON_WM_PAINT(OnPaint)
FX_ON_WM_ERASEBKGND(OnEraseBkgnd)
FX_ON_WM_SIZE(OnSize)
FX_ON_WM_LBUTTONDOWN(OnLButtonDown)
FX_ON_MESSAGE(WM_RBUTTONDOWN, OnRButtonDown)
FX_ON_WM_MOUSEMOVE(OnMouseMove)
FX_ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
FX_ON_MESSAGE(WM_MOUSEWHEEL, OnMouseWheel)
FX_ON_MESSAGE(WM_VSCROLL, OnVScroll)
FX_ON_MESSAGE(WM_KEYDOWN, OnKeyDown)
FX_ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCode)
FX_END_MESSAGE_MAP()

COwnerTreeCtrl::COwnerTreeCtrl()
{
    m_bkBrush.CreateSolidBrush(m_bkColour);
    m_selFillBrush.CreateSolidBrush(m_selFillColour);
    m_hoverFillBrush.CreateSolidBrush(m_hoverFillColour);
    m_selFramePen.CreatePen(PS_SOLID, 1, m_selFrameColour);
    m_hoverFramePen.CreatePen(PS_SOLID, 1, m_hoverFrameColour);
}

COwnerTreeCtrl::~COwnerTreeCtrl()
{
    // The window goes first, while this object's handlers can still run: OnDestroy frees the nodes
    // and reports each deletion to the owner.
    DestroyWindow();
    FreeBackBuffer();
    if (m_font)
        DeleteObject(m_font);
    if (m_headBorder)
        DeleteObject(m_headBorder);
}

bool COwnerTreeCtrl::Create(DWORD style, const RECT& rect, HWND parent, UINT id)
{
    if (!RegisterTreeClass())
        return false;
    return CreateEx(0, kTreeClass, "", style | WS_CHILD, rect, parent, id);
}

int COwnerTreeCtrl::OnCreate(LPCREATESTRUCTA create)
{
    m_owner = create->hwndParent;
    // The root is never drawn or returned as a parent. Being visible and expanded from the start,
    // it lets top-level items get their visibility by the same rule as deeper ones.
    m_root = static_cast<OWNER_TREE_NODE*>(calloc(1, sizeof(OWNER_TREE_NODE)));
    if (!m_root)
        return -1;
    CopyText(m_root->text, sizeof(m_root->text), "root");
    m_root->state = OTS_EXPANDED;
    m_root->visible = 1;

    LOGFONTA lf = {};
    lf.lfHeight = -12;
    lf.lfCharSet = GB2312_CHARSET;
    strcpy(lf.lfFaceName, "宋体");
    m_font = CreateFontIndirectA(&lf);
    if (HDC dc = GetDC(m_hWnd)) {
        HGDIOBJ old = SelectObject(dc, m_font ? m_font : GetStockObject(DEFAULT_GUI_FONT));
        TEXTMETRICA tm;
        // Rows place their text by this height, so it is measured with the tree's own font before
        // any item exists.
        if (GetTextMetricsA(dc, &tm))
            m_textHeight = tm.tmHeight;
        SelectObject(dc, old);
        ReleaseDC(m_hWnd, dc);
    }
    ::GetClientRect(m_hWnd, &m_client);
    MakeBackBuffer();
    return 0;
}

void COwnerTreeCtrl::OnDestroy()
{
    // From here on Layout and row redraws do nothing, so deleting the items one by one does not
    // rebuild the rows each time.
    m_destroying = true;
    if (m_root) {
        while (m_root->lastChild)
            DeleteItem(m_root->lastChild);
        free(m_root);
        m_root = nullptr;
    }
    m_selected = m_hover = nullptr;
    FreeBackBuffer();
    if (m_font) {
        DeleteObject(m_font);
        m_font = nullptr;
    }
    m_bkBrush.DeleteObject();
    m_selFillBrush.DeleteObject();
    m_hoverFillBrush.DeleteObject();
    m_selFramePen.DeleteObject();
    m_hoverFramePen.DeleteObject();
}

void COwnerTreeCtrl::SetImageLists(const HIMAGELIST* lists, int count)
{
    m_imageListCount = 0;
    // Slots past the given count are cleared, so a shorter set leaves no old list behind. Slot 0
    // serves small items and slot 1 large ones.
    for (int i = 0; i < kMaxImageLists; ++i)
        m_imageLists[i] = (lists && i < count) ? lists[i] : nullptr;
    if (lists && count > 0)
        m_imageListCount = count < kMaxImageLists ? count : kMaxImageLists;
}

OWNER_TREE_NODE* COwnerTreeCtrl::InsertItem(const char* text, OWNER_TREE_NODE* parent,
                                            OWNER_TREE_NODE* insertAfter, BOOL large, UINT indent,
                                            int measureList, int expandedImage, int collapsedImage)
{
    if (!m_root)
        return nullptr;
    parent = Resolve(parent);
    // Contains does not find the hidden root, so the root is allowed separately; a parent that has
    // been deleted is refused.
    if (!parent || (parent != m_root && !Contains(parent)))
        return nullptr;
    auto* item = static_cast<OWNER_TREE_NODE*>(calloc(1, sizeof(OWNER_TREE_NODE)));
    if (!item)
        return nullptr;
    CopyText(item->text, sizeof(item->text), text ? text : "");
    item->parent = parent;
    item->depth = parent->depth + 1;
    item->large = large ? 1 : 0;
    item->height = large ? kLargeHeight : kSmallHeight;
    item->indent = indent;
    item->expandedImage = expandedImage;
    item->collapsedImage = collapsedImage;
    item->secondColour = kSecondLineColour;
    item->font = &m_font;
    item->imageLists = m_imageLists;
    // The list is used here only to note its icon size; a number out of range leaves both sizes at
    // 0.
    if (measureList >= 0 && measureList < m_imageListCount && m_imageLists[measureList]) {
        int cx = 0, cy = 0;
        ImageList_GetIconSize(m_imageLists[measureList], &cx, &cy);
        item->iconWidth = static_cast<uint32_t>(cx);
        item->iconHeight = static_cast<uint32_t>(cy);
    }
    // Shown when every item above it is open.
    item->visible = (parent->visible && (parent->state & OTS_EXPANDED)) ? 1 : 0;

    // After the given sibling, else at the end.
    OWNER_TREE_NODE* after = parent->lastChild;
    // OTI_LAST is a marker, not a node, so it is ruled out before the pointer is followed. Any
    // other value must be null or a live item; one under a different parent counts as "at the
    // end".
    if (insertAfter != OTI_LAST && insertAfter && insertAfter->parent == parent)
        after = insertAfter;
    item->prevSibling = after;
    // With siblings A and B and insertion after A, the new item gets A before it and B after it.
    // Under an empty parent both links are null and the item becomes first and last child at once.
    item->nextSibling = after ? after->nextSibling : parent->firstChild;
    if (item->nextSibling)
        item->nextSibling->prevSibling = item;
    else
        parent->lastChild = item;
    if (after)
        after->nextSibling = item;
    else
        parent->firstChild = item;

    // Under a closed parent the new item adds no row, so the existing layout stays valid.
    if (parent->state & OTS_EXPANDED)
        Layout();
    return item;
}

void COwnerTreeCtrl::SetItemSecondText(OWNER_TREE_NODE* item, const char* text)
{
    // The place of the second line is worked out in PlaceItem, so a text set here gets its
    // rectangle at the next layout.
    if (item && text)
        CopyText(item->secondText, sizeof(item->secondText), text);
}

bool COwnerTreeCtrl::SetItemLarge(OWNER_TREE_NODE* item, BOOL large)
{
    const uint32_t flag = large ? 1 : 0;
    if (!item || item->large == flag)
        return false;
    // Nothing is laid out here: the result tells the caller whether the height changed and the
    // rows need a new layout.
    item->large = flag;
    item->height = flag ? kLargeHeight : kSmallHeight;
    return true;
}

OWNER_TREE_NODE* COwnerTreeCtrl::GetChildItem(const OWNER_TREE_NODE* item) const
{
    item = item == OTI_ROOT ? m_root : item;
    return item ? item->firstChild : nullptr;
}

OWNER_TREE_NODE* COwnerTreeCtrl::GetNextSibling(const OWNER_TREE_NODE* item) const
{
    return item ? item->nextSibling : nullptr;
}

OWNER_TREE_NODE* COwnerTreeCtrl::GetParentItem(const OWNER_TREE_NODE* item) const
{
    // Top-level items report null, so the hidden root never reaches a caller.
    if (!item || item->parent == m_root)
        return nullptr;
    return item->parent;
}

// Walks the tree in depth-first order and compares addresses without following the given pointer,
// so an item already freed can be asked about. The cost grows with the number of nodes.
bool COwnerTreeCtrl::Contains(const OWNER_TREE_NODE* item) const
{
    if (!item || !m_root)
        return false;
    const OWNER_TREE_NODE* node = m_root->firstChild;
    while (node) {
        if (node == item)
            return true;
        if (node->firstChild) {
            node = node->firstChild;
            continue;
        }
        // At the end of a sibling chain the walk climbs to the nearest ancestor with a next
        // sibling; reaching the root on the way ends it.
        while (node && !node->nextSibling)
            node = node->parent == m_root ? nullptr : node->parent;
        if (node)
            node = node->nextSibling;
    }
    return false;
}

void COwnerTreeCtrl::Notify(UINT code, UINT_PTR param)
{
    // The record lives on the stack and is valid only during the call. SendMessage returns after
    // the owner has handled it, so the tree may have changed by then.
    OWNER_TREE_NOTIFY record = {m_hWnd, kNotifyId, code, param};
    if (m_owner)
        ::SendMessageA(m_owner, WM_OWNERTREE_NOTIFY, kNotifyId, reinterpret_cast<LPARAM>(&record));
}

void COwnerTreeCtrl::PostDeleteKey()
{
    // The Delete key is posted, so the owner acts on it after the key message is finished. The
    // record must outlive this call and therefore comes from malloc; once posted it belongs to the
    // receiver, who has to free it.
    auto* record = static_cast<OWNER_TREE_NOTIFY*>(malloc(sizeof(OWNER_TREE_NOTIFY)));
    if (!record)
        return;
    record->tree = m_hWnd;
    record->id = kNotifyId;
    record->code = OTN_KEY;
    record->param = VK_DELETE;
    // Nobody frees a record that never reached the queue.
    if (!m_owner ||
        !::PostMessageA(m_owner, WM_OWNERTREE_NOTIFY, kNotifyId, reinterpret_cast<LPARAM>(record)))
        free(record);
}

void COwnerTreeCtrl::PlaceItem(OWNER_TREE_NODE* item, int y, int indent)
{
    const int right = m_client.right;
    item->itemRect = {1, y, right, y + static_cast<int>(item->height)};
    item->imageX = indent + 2;
    // Indent 16 with an icon size of 20 gives imageX 18 and text from 18 + 20 + 4 = 42.
    const int textLeft = item->imageX + (item->large ? kLargeIcon : kSmallIcon) + 4;
    const int textTop = item->large ? y + 4 : y + (kSmallHeight - m_textHeight) / 2;
    item->textRect = {textLeft, textTop, right, textTop + m_textHeight};
    // Without a second text the rectangle is emptied, so none is left over from an earlier layout.
    if (item->secondText[0]) {
        const int secondTop = item->textRect.bottom + 1;
        item->secondRect = {textLeft, secondTop, right, secondTop + m_textHeight};
    } else {
        item->secondRect = {};
    }
    if (item->textRect.right > m_contentWidth)
        m_contentWidth = item->textRect.right;
}

// The position, the indent and the last row are passed by reference through the whole recursion,
// so rows run on without a gap from one level to the next. Each shown item is linked to the row
// before it, whatever its depth.
void COwnerTreeCtrl::LayoutChildren(OWNER_TREE_NODE* parent, int& y, int& indent,
                                    OWNER_TREE_NODE*& last)
{
    for (OWNER_TREE_NODE* item = parent->firstChild; item; item = item->nextSibling) {
        if (!item->visible)
            continue;
        PlaceItem(item, y, indent);
        y += static_cast<int>(item->height);
        item->prevVisible = last;
        item->nextVisible = nullptr;
        if (last)
            last->nextVisible = item;
        last = item;
        if ((item->state & OTS_EXPANDED) && item->firstChild) {
            // The first child's indent sets the step for the whole group; the values of its
            // siblings are not used. The step is taken back after the group, so the next item at
            // this level lines up again.
            const int step = static_cast<int>(item->firstChild->indent);
            indent += step;
            LayoutChildren(item, y, indent, last);
            indent -= step;
        }
    }
}

void COwnerTreeCtrl::Layout()
{
    if (!m_root || !m_root->firstChild || m_destroying || !m_hWnd)
        return;
    if (m_inLayout) {
        // A size change from the scroll bar appearing: lay out once more.
        m_layoutAgain = true;
        return;
    }
    m_inLayout = true;
    do {
        m_layoutAgain = false;
        // Rows start at the scroll origin, which is 0 at the top and negative once scrolled, so
        // the rectangles are already in client coordinates.
        int y = m_originY;
        int indent = m_originX;
        OWNER_TREE_NODE* last = nullptr;
        m_contentWidth = 0;
        LayoutChildren(m_root, y, indent, last);
        m_contentBottom = y;
        m_contentHeight = m_contentBottom - m_originY;
        // Showing or hiding the bar changes the client width and can send WM_SIZE at once. OnSize
        // then calls Layout, which lands in the branch above and asks for another round.
        UpdateScrollBar();
    } while (m_layoutAgain);
    // Cleared before the corrections below, because ScrollBy calls Layout itself and would
    // otherwise only leave a request that no loop reads.
    m_inLayout = false;

    const int clientHeight = m_client.bottom - m_client.top;
    // Closes a gap under the last row, as after a collapse: client height 100, content 150 and
    // origin -80 put the bottom at 70, so the rows move down by 30 to origin -50. Content that
    // fits goes back to origin 0.
    if (m_contentBottom < m_client.bottom && m_contentHeight > clientHeight)
        ScrollBy(m_client.bottom - m_contentBottom);
    else if (m_contentHeight <= clientHeight && m_originY < 0)
        ScrollBy(-m_originY);
    Invalidate(false);
}

void COwnerTreeCtrl::UpdateScrollBar()
{
    SCROLLINFO si = {};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // When the page covers the range, Windows hides the bar, so no separate show or hide is
    // needed.
    si.nMax = m_contentHeight;
    si.nPage = static_cast<UINT>(m_client.bottom - m_client.top);
    si.nPos = -m_originY;
    SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
}

bool COwnerTreeCtrl::ScrollBy(int dy)
{
    // With client height 100 and content 150 this is -51, matching the largest position, 51, that
    // a bar with maximum 150 and page 100 can reach. Layout then pulls the last row back onto the
    // bottom edge.
    const int lowest = m_client.bottom - m_contentHeight - 1;
    // Content shorter than the client area stays at the top: the upper
    // limit wins.
    int origin = m_originY + dy;
    if (origin < lowest)
        origin = lowest;
    if (origin > 0)
        origin = 0;
    // An unchanged origin ends here, which also stops Layout and ScrollBy from calling each other
    // without end.
    if (origin == m_originY)
        return false;
    m_originY = origin;
    Layout();
    return true;
}

void COwnerTreeCtrl::RedrawRow(const OWNER_TREE_NODE* item)
{
    if (item && item->visible && !m_destroying)
        InvalidateRect(&item->itemRect, false);
}

bool COwnerTreeCtrl::SelectItem(OWNER_TREE_NODE* item)
{
    // Null is accepted and ignored, so the key handler can pass the end of the row chain without a
    // test.
    if (!item || item == m_selected || !Contains(item))
        return false;
    Notify(OTN_SELCHANGING, reinterpret_cast<UINT_PTR>(item));
    if (!Contains(item))  // the owner deleted it meanwhile
        return false;
    // The old selection is read only after the notification: if the owner deleted that item,
    // FreeItem has already set the pointer to null.
    if (m_selected) {
        m_selected->state &= ~OTS_SELECTED;
        RedrawRow(m_selected);
    }
    item->state |= OTS_SELECTED;
    m_selected = item;
    // An item inside a closed branch can be selected, but it has no current row to scroll to or
    // redraw.
    if (!item->visible)
        return true;
    // Scrolls just far enough: a row ending at 130 in a client area ending at 100 moves by -30.
    // Scrolling lays out and redraws everything, so only the last case redraws the row alone.
    if (item->itemRect.bottom > m_client.bottom)
        ScrollBy(m_client.bottom - item->itemRect.bottom);
    else if (item->itemRect.top < m_client.top)
        ScrollBy(m_client.top - item->itemRect.top);
    else
        RedrawRow(item);
    return true;
}

void COwnerTreeCtrl::SetDescendantsVisible(OWNER_TREE_NODE* item)
{
    // Closed branches further down keep their own expanded flag, so opening an ancestor again
    // brings back the same picture as before.
    const uint32_t shown = (item->visible && (item->state & OTS_EXPANDED)) ? 1 : 0;
    for (OWNER_TREE_NODE* child = item->firstChild; child; child = child->nextSibling) {
        child->visible = shown;
        SetDescendantsVisible(child);
    }
}

void COwnerTreeCtrl::Expand(OWNER_TREE_NODE* item, UINT mode)
{
    if (!Contains(item))
        return;
    const bool expanded = (item->state & OTS_EXPANDED) != 0;
    bool expand;
    switch (mode) {
    case kCollapse: expand = false; break;
    case kExpand:
        // Expanding an item that is open or has no children changes nothing and spares the layout.
        if (!item->firstChild || expanded)
            return;
        expand = true;
        break;
    case kToggle: expand = !expanded; break;
    default: return;
    }
    if (expand)
        item->state |= OTS_EXPANDED;
    else
        item->state &= ~OTS_EXPANDED;
    SetDescendantsVisible(item);
    // Rows taken away leave the chain; the layout below rebuilds it.
    Layout();
}

void COwnerTreeCtrl::FreeItem(OWNER_TREE_NODE* item)
{
    // Children go before their parent, so the owner hears of the deepest items first and each
    // parent pointer is still valid when its child is unlinked.
    while (item->lastChild)
        FreeItem(item->lastChild);

    OWNER_TREE_NODE* parent = item->parent;
    if (item->prevSibling)
        item->prevSibling->nextSibling = item->nextSibling;
    else
        parent->firstChild = item->nextSibling;
    if (item->nextSibling)
        item->nextSibling->prevSibling = item->prevSibling;
    else
        parent->lastChild = item->prevSibling;
    // The row chain is mended as well, so a hit test during the notification below does not run
    // into the freed row before Layout rebuilds the chain.
    if (item->visible) {
        if (item->prevVisible && item->prevVisible->nextVisible == item)
            item->prevVisible->nextVisible = item->nextVisible;
        if (item->nextVisible && item->nextVisible->prevVisible == item)
            item->nextVisible->prevVisible = item->prevVisible;
    }
    // A parent that loses its last child is marked closed; children added later stay hidden until
    // it is expanded again.
    if (!parent->firstChild && parent != m_root)
        parent->state &= ~OTS_EXPANDED;
    if (m_selected == item)
        m_selected = nullptr;
    if (m_hover == item)
        m_hover = nullptr;
    // Sent when the item is out of the tree but its memory is still there: the owner can read the
    // node during this call, and must not keep the pointer.
    Notify(OTN_DELETED, reinterpret_cast<UINT_PTR>(item));
    free(item);
}

void COwnerTreeCtrl::DeleteItem(OWNER_TREE_NODE* item)
{
    // The hidden root is not found by Contains and so cannot be deleted this way.
    if (!Contains(item))
        return;
    // Both values are taken first because the item's memory is gone after FreeItem.
    const bool wasVisible = item->visible != 0;
    const RECT oldRow = item->itemRect;
    FreeItem(item);
    if (!wasVisible || m_destroying)
        return;
    // Layout returns at once for an empty tree, so after the last item its old row is invalidated
    // directly.
    if (m_root->firstChild)
        Layout();
    else
        InvalidateRect(&oldRow, false);
}

namespace {

// A stable merge sort of a sibling chain linked by nextSibling.
OWNER_TREE_NODE* MergeSorted(OWNER_TREE_NODE* list, size_t length, OwnerTreeCompareFn compare,
                             const OWNER_TREE_SORT* param)
{
    if (length < 2) {
        // Cuts the one-item list off from its old chain; the merge relies on each half ending in
        // null.
        if (list)
            list->nextSibling = nullptr;
        return list;
    }
    const size_t half = length / 2;
    // The start of the second half is found before the first half is sorted, since sorting cuts
    // and reorders the links. Five items split into two and three.
    OWNER_TREE_NODE* second = list;
    for (size_t i = 0; i < half; ++i)
        second = second->nextSibling;
    OWNER_TREE_NODE* a = MergeSorted(list, half, compare, param);
    OWNER_TREE_NODE* b = MergeSorted(second, length - half, compare, param);
    OWNER_TREE_NODE head = {};
    OWNER_TREE_NODE* tail = &head;
    while (a && b) {
        // The second half's item is the first argument, so a negative result puts it ahead in
        // ascending order. On equal texts the item of the first half is taken in both directions,
        // which keeps the old order.
        const int order = compare(b->text, a->text, param);
        // Take from the second half only when it strictly comes first.
        const bool takeB = param->ascending ? order < 0 : order > 0;
        // A reference to whichever head was chosen, so moving it on below advances that half and
        // leaves the other where it is.
        OWNER_TREE_NODE*& from = takeB ? b : a;
        tail->nextSibling = from;
        tail = from;
        from = from->nextSibling;
    }
    tail->nextSibling = a ? a : b;
    return head.nextSibling;
}

}  // namespace

void COwnerTreeCtrl::SortChildren(OwnerTreeCompareFn compare, const OWNER_TREE_SORT* param)
{
    if (!compare || !param || !m_root)
        return;
    OWNER_TREE_NODE* parent = Resolve(param->parent);
    if (!parent || (parent != m_root && !Contains(parent)) || !parent->firstChild)
        return;
    size_t count = 0;
    for (OWNER_TREE_NODE* c = parent->firstChild; c; c = c->nextSibling)
        ++count;
    // The sort keeps only the forward links. The loop below restores the backward ones and the
    // last child, without which inserting and deleting would work on the old order.
    OWNER_TREE_NODE* first = MergeSorted(parent->firstChild, count, compare, param);
    parent->firstChild = first;
    OWNER_TREE_NODE* previous = nullptr;
    for (OWNER_TREE_NODE* c = first; c; c = c->nextSibling) {
        c->prevSibling = previous;
        previous = c;
    }
    parent->lastChild = previous;
    Layout();
}

bool COwnerTreeCtrl::SetColour(COLORREF colour, COLORREF& kept)
{
    if (colour == kIgnoredColour)
        return false;
    kept = colour;
    return true;
}

// A brush cannot change its colour, so it is made anew. An ignored colour returns before that and
// keeps the brush in use; the other setters work the same way with their brush or pen.
void COwnerTreeCtrl::SetBkColour(COLORREF colour)
{
    if (!SetColour(colour, m_bkColour))
        return;
    m_bkBrush.DeleteObject();
    m_bkBrush.CreateSolidBrush(m_bkColour);
    if (m_hWnd)
        Invalidate(false);
}

void COwnerTreeCtrl::SetSelectedFillColour(COLORREF colour)
{
    if (!SetColour(colour, m_selFillColour))
        return;
    m_selFillBrush.DeleteObject();
    m_selFillBrush.CreateSolidBrush(m_selFillColour);
    if (m_hWnd)
        Invalidate(false);
}

void COwnerTreeCtrl::SetSelectedFrameColour(COLORREF colour)
{
    if (!SetColour(colour, m_selFrameColour))
        return;
    m_selFramePen.DeleteObject();
    m_selFramePen.CreatePen(PS_SOLID, 1, m_selFrameColour);
    if (m_hWnd)
        Invalidate(false);
}

void COwnerTreeCtrl::SetHoverFillColour(COLORREF colour)
{
    if (!SetColour(colour, m_hoverFillColour))
        return;
    m_hoverFillBrush.DeleteObject();
    m_hoverFillBrush.CreateSolidBrush(m_hoverFillColour);
    if (m_hWnd)
        Invalidate(false);
}

void COwnerTreeCtrl::SetHoverFrameColour(COLORREF colour)
{
    if (!SetColour(colour, m_hoverFrameColour))
        return;
    m_hoverFramePen.DeleteObject();
    m_hoverFramePen.CreatePen(PS_SOLID, 1, m_hoverFrameColour);
    if (m_hWnd)
        Invalidate(false);
}

void COwnerTreeCtrl::SetHeadBorderBitmap(HBITMAP bitmap)
{
    // The tree takes over the bitmap: the one it replaces is deleted here and the last one in the
    // destructor. Passing the current one again must not delete it.
    if (m_headBorder && m_headBorder != bitmap)
        DeleteObject(m_headBorder);
    m_headBorder = bitmap;
}

OWNER_TREE_NODE* COwnerTreeCtrl::HitTest(POINT point) const
{
    if (!m_root)
        return nullptr;
    OWNER_TREE_NODE* item = m_root->firstChild;
    while (item && !item->visible)
        item = item->nextSibling;
    // Walks the shown rows in screen order by the rectangles of the last layout. The lower edge is
    // left out, so with rows at 0 to 20 and 20 to 40 a click at y 20 hits the second.
    for (; item; item = item->nextVisible) {
        const RECT& r = item->itemRect;
        if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom)
            return item;
    }
    return nullptr;
}

void COwnerTreeCtrl::MakeBackBuffer()
{
    FreeBackBuffer();
    const int width = m_client.right - m_client.left;
    const int height = m_client.bottom - m_client.top;
    // A client area without size gets no buffer; OnPaint then draws straight into the window.
    if (width <= 0 || height <= 0)
        return;
    HDC screen = GetDC(m_hWnd);
    if (!screen)
        return;
    m_bufferDC = CreateCompatibleDC(screen);
    m_bufferBitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(m_hWnd, screen);
    if (!m_bufferDC || !m_bufferBitmap) {
        FreeBackBuffer();
        return;
    }
    m_bufferOld = SelectObject(m_bufferDC, m_bufferBitmap);
}

void COwnerTreeCtrl::FreeBackBuffer()
{
    if (m_bufferDC) {
        // The bitmap has to leave the device context before it can be deleted, so the original one
        // is selected back first.
        if (m_bufferOld)
            SelectObject(m_bufferDC, m_bufferOld);
        DeleteDC(m_bufferDC);
    }
    if (m_bufferBitmap)
        DeleteObject(m_bufferBitmap);
    m_bufferDC = nullptr;
    m_bufferBitmap = nullptr;
    m_bufferOld = nullptr;
}

void COwnerTreeCtrl::DrawItem(HDC dc, const OWNER_TREE_NODE* item)
{
    const RECT& row = item->itemRect;
    HGDIOBJ oldPen = nullptr;
    HGDIOBJ oldBrush = nullptr;
    // Selection wins over the hover look when an item has both flags.
    if (item->state & OTS_SELECTED) {
        oldPen = SelectObject(dc, m_selFramePen.GetSafeHandle());
        oldBrush = SelectObject(dc, m_selFillBrush.GetSafeHandle());
    } else if (item->state & OTS_HOT) {
        oldPen = SelectObject(dc, m_hoverFramePen.GetSafeHandle());
        oldBrush = SelectObject(dc, m_hoverFillBrush.GetSafeHandle());
    }
    // Set only when a frame was chosen; a plain row keeps the background that OnPaint filled.
    if (oldPen) {
        RoundRect(dc, row.left, row.top, row.right - 1, row.bottom, 6, 6);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
    }

    const int list = item->large ? 1 : 0;
    // Without a list for its size the row is drawn with text alone.
    if (list < m_imageListCount && m_imageLists[list]) {
        const int size = item->large ? kLargeIcon : kSmallIcon;
        const int image = (item->state & OTS_EXPANDED) ? item->expandedImage : item->collapsedImage;
        ImageList_Draw(m_imageLists[list], image, dc, row.left + item->imageX,
                       row.top + (static_cast<int>(item->height) - size) / 2, ILD_TRANSPARENT);
    }

    const UINT format =
        DT_LEFT | DT_VCENTER | DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS | DT_NOPREFIX;
    RECT text = item->textRect;
    DrawTextA(dc, item->text, -1, &text, format);
    // Small rows have no room for a second line, so it is left out even if the item has the text.
    if (item->large && item->secondText[0]) {
        const COLORREF old = SetTextColor(dc, item->secondColour);
        RECT second = item->secondRect;
        DrawTextA(dc, item->secondText, -1, &second, format);
        SetTextColor(dc, old);
    }
}

void COwnerTreeCtrl::DrawItems(HDC dc, OWNER_TREE_NODE* parent)
{
    for (OWNER_TREE_NODE* item = parent->firstChild; item; item = item->nextSibling) {
        if (!item->visible)
            continue;
        // Rows outside the client area are skipped, but the walk still goes into their children: a
        // parent scrolled off the top can have children in view.
        if (item->itemRect.bottom > m_client.top && item->itemRect.top < m_client.bottom)
            DrawItem(dc, item);
        if ((item->state & OTS_EXPANDED) && item->firstChild)
            DrawItems(dc, item);
    }
}

void COwnerTreeCtrl::OnPaint()
{
    PAINTSTRUCT ps;
    HDC window = BeginPaint(m_hWnd, &ps);
    if (!window)
        return;
    HDC dc = m_bufferDC ? m_bufferDC : window;
    FillRect(dc, &m_client, static_cast<HBRUSH>(m_bkBrush.GetSafeHandle()));
    if (m_root && m_root->firstChild) {
        const int oldMode = SetBkMode(dc, TRANSPARENT);
        HGDIOBJ oldFont = SelectObject(dc, m_font ? m_font : GetStockObject(DEFAULT_GUI_FONT));
        DrawItems(dc, m_root);
        SelectObject(dc, oldFont);
        SetBkMode(dc, oldMode);
    }
    // The whole picture is copied at once to avoid flicker; the paint device context clips the
    // copy to the area that needs it.
    if (dc != window)
        BitBlt(window, 0, 0, m_client.right, m_client.bottom, dc, 0, 0, SRCCOPY);
    EndPaint(m_hWnd, &ps);
}

BOOL COwnerTreeCtrl::OnEraseBkgnd(HDC)
{
    return TRUE;  // the paint fills every pixel
}

void COwnerTreeCtrl::OnSize(UINT, int cx, int cy)
{
    // The new size comes first because the buffer and the layout both read it.
    m_client = {0, 0, cx, cy};
    MakeBackBuffer();
    Layout();
    // Layout does not invalidate when the tree is empty, so the background is repainted from here.
    Invalidate(false);
}

void COwnerTreeCtrl::OnLButtonDown(UINT, CPoint point)
{
    ::SetFocus(m_hWnd);
    OWNER_TREE_NODE* item = HitTest(point);
    if (!item)
        return;
    // Expanding moves the rows, so from here on the item found earlier is used and not the point.
    // The click is reported even for an item that is already selected.
    if (item->firstChild)
        Expand(item, kToggle);
    Notify(OTN_CLICK, reinterpret_cast<UINT_PTR>(item));
    SelectItem(item);  // a no-op when the owner deleted it
}

LRESULT COwnerTreeCtrl::OnRButtonDown(WPARAM, LPARAM lParam)
{
    const POINT point = {FX_X_LPARAM(lParam), FX_Y_LPARAM(lParam)};
    OWNER_TREE_NODE* item = HitTest(point);
    if (!item)
        return 0;
    // Selecting notifies the owner, who may delete the item; the right click is reported only if
    // it is still there.
    SelectItem(item);
    if (Contains(item))
        Notify(OTN_RCLICK, reinterpret_cast<UINT_PTR>(item));
    return 0;
}

void COwnerTreeCtrl::OnMouseMove(UINT, CPoint point)
{
    // Windows reports one leave per request. OnMouseLeave clears the flag so that the next entry
    // asks again, and a failed request is repeated on the next move.
    if (!m_tracking) {
        TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, m_hWnd, 0};
        m_tracking = TrackMouseEvent(&track) != FALSE;
    }
    OWNER_TREE_NODE* item = HitTest(point);
    if (item == m_hover)
        return;
    if (m_hover) {
        m_hover->state &= ~OTS_HOT;
        RedrawRow(m_hover);
    }
    m_hover = item;
    if (item) {
        item->state |= OTS_HOT;
        RedrawRow(item);
    }
}

LRESULT COwnerTreeCtrl::OnMouseLeave(WPARAM, LPARAM)
{
    m_tracking = false;
    if (m_hover) {
        m_hover->state &= ~OTS_HOT;
        RedrawRow(m_hover);
        m_hover = nullptr;
    }
    return 0;
}

LRESULT COwnerTreeCtrl::OnMouseWheel(WPARAM wParam, LPARAM)
{
    const int page = m_client.bottom - m_client.top;
    // Each wheel message moves by one fixed step, whatever the size of its delta; only the sign
    // counts.
    if (page <= m_contentHeight)
        ScrollBy(GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? kScrollStep : -kScrollStep);
    return 0;
}

LRESULT COwnerTreeCtrl::OnVScroll(WPARAM wParam, LPARAM)
{
    switch (LOWORD(wParam)) {
    case SB_LINEUP:
    case SB_PAGEUP: ScrollBy(kScrollStep); break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN: ScrollBy(-kScrollStep); break;
    case SB_THUMBTRACK: {
        SCROLLINFO si = {};
        si.cbSize = sizeof(si);
        si.fMask = SIF_TRACKPOS;
        // The thumb position is read from the bar because the message carries only 16 bits of it.
        // At origin -50 and thumb position 120 the step is -120 + 50 = -70, which gives origin
        // -120.
        if (GetScrollInfo(m_hWnd, SB_VERT, &si))
            ScrollBy(-si.nTrackPos - m_originY);
        break;
    }
    default: break;
    }
    return 0;
}

LRESULT COwnerTreeCtrl::OnKeyDown(WPARAM wParam, LPARAM)
{
    const UINT key = static_cast<UINT>(wParam);
    if ((key >= 65 && key <= 90) || (key >= 97 && key <= 122)) {
        Notify(OTN_KEY, key);
    } else if (key == VK_LEFT) {
        // The first press closes an open item and the next one goes to its parent, stopping at the
        // top level.
        if (m_selected && (m_selected->state & OTS_EXPANDED))
            Expand(m_selected, kCollapse);
        else if (m_selected && m_selected->parent != m_root)
            SelectItem(m_selected->parent);
    } else if (key == VK_UP) {
        // A selected item inside a closed branch keeps row links from an older layout, so they are
        // followed only while it is visible.
        if (m_selected && m_selected->visible)
            SelectItem(m_selected->prevVisible);
    } else if (key == VK_RIGHT) {
        if (m_selected && m_selected->firstChild)
            Expand(m_selected, kExpand);
    } else if (key == VK_DOWN) {
        if (m_selected && m_selected->visible)
            SelectItem(m_selected->nextVisible);
    } else if (key == VK_DELETE) {
        PostDeleteKey();
    }
    return Default();  // the key goes on to the normal handling
}

LRESULT COwnerTreeCtrl::OnGetDlgCode(WPARAM, LPARAM)
{
    // In a dialog the arrow keys would otherwise move the focus between controls and never reach
    // OnKeyDown.
    return DLGC_WANTARROWS | DLGC_WANTCHARS;
}
