/*
 * Wraps tree-view messages, copies items along with their records, and intercepts the
 * notifications the tree sends its parent. WindowProc installs ParentProc as a subclass on the
 * parent window, and ParentProc offers this tree's WM_NOTIFY messages to OnReflectedNotify before
 * the parent gets them. The hook carries a raw pointer to the tree, so it is removed when either
 * window is destroyed and, at the latest, in the destructor.
 */
#include "rooms/drag_tree.h"

#include "rooms/game_tree_text.h"

#include <new>

FX_BEGIN_MESSAGE_MAP(CDragTreeCtrl, CTreeCtrl)
FX_ON_WM_MOUSEMOVE(OnMouseMove)
FX_END_MESSAGE_MAP()

CDragTreeCtrl::~CDragTreeCtrl()
{
    StopWatchingParent();
}

bool CDragTreeCtrl::SetItemText(HTREEITEM item, const char* text) const
{
    TVITEMA tv = {};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = const_cast<char*>(text);
    return SendMessage(TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&tv)) != 0;
}

bool CDragTreeCtrl::GetItemImage(HTREEITEM item, int* image, int* selectedImage) const
{
    TVITEMA tv = {};
    tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    tv.hItem = item;
    if (!SendMessage(TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv)))
        return false;
    *image = tv.iImage;
    *selectedImage = tv.iSelectedImage;
    return true;
}

// False when the item is not visible, for example under a collapsed parent; the rectangle is then
// not usable.
bool CDragTreeCtrl::GetItemRect(HTREEITEM item, RECT* rect, bool textOnly) const
{
    // TVM_GETITEMRECT takes the item in the rectangle it fills.
    *reinterpret_cast<HTREEITEM*>(rect) = item;
    return SendMessage(TVM_GETITEMRECT, textOnly, reinterpret_cast<LPARAM>(rect)) != 0;
}

HTREEITEM CDragTreeCtrl::HitTest(POINT point) const
{
    TVHITTESTINFO info = {};
    info.pt = point;
    return reinterpret_cast<HTREEITEM>(SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
}

HTREEITEM CDragTreeCtrl::InsertNodeItem(const char* text, int image, GAME_TREE_NODE* node,
                                        HTREEITEM parent)
{
    TVINSERTSTRUCTA insert = {};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    insert.item.pszText = const_cast<char*>(text);
    insert.item.iImage = image;
    insert.item.iSelectedImage = image;
    // Only the pointer is stored, so the record must outlive the item's use of it.
    insert.item.lParam = reinterpret_cast<LPARAM>(node);
    return reinterpret_cast<HTREEITEM>(
        SendMessage(TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

CString CDragTreeCtrl::FormatNodeText(const GAME_TREE_NODE& node) const
{
    return FormatGameTreeText(node, false).c_str();
}

HTREEITEM CDragTreeCtrl::CopyItem(HTREEITEM source, HTREEITEM parent, HTREEITEM after)
{
    // Holds 259 characters; longer text is cut, which matters only for an item without a record.
    char text[260] = {};
    TVITEMA tv = {};
    tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN | TVIF_STATE | TVIF_PARAM | TVIF_TEXT;
    tv.hItem = source;
    tv.stateMask = TVIS_STATEIMAGEMASK;
    tv.pszText = text;
    tv.cchTextMax = sizeof text;
    if (!source || !SendMessage(TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv)))
        return nullptr;

    GAME_TREE_NODE* node = reinterpret_cast<GAME_TREE_NODE*>(tv.lParam);
    GAME_TREE_NODE* made = nullptr;
    // `made` stays null for a shared record. Clearing the count on the duplicate leaves the source
    // folder's own count untouched.
    if (node && (node->type < GTN_KIND || node->type > GTN_ROOM)) {
        made = new (std::nothrow) GAME_TREE_NODE(*node);
        if (!made)
            return nullptr;
        made->onlineCount = 0;
        node = made;
    }
    CString shown = node ? FormatNodeText(*node) : CString(text);

    TVINSERTSTRUCTA insert = {};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE;
    insert.item.pszText = const_cast<char*>(shown.GetString());
    insert.item.iImage = tv.iImage;
    insert.item.iSelectedImage = tv.iSelectedImage;
    insert.item.lParam = reinterpret_cast<LPARAM>(node);
    // Selection and expansion are not carried over, only the state-image bits.
    insert.item.state = tv.state & TVIS_STATEIMAGEMASK;
    insert.item.stateMask = TVIS_STATEIMAGEMASK;
    HTREEITEM copy = reinterpret_cast<HTREEITEM>(
        SendMessage(TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
    // Without an item nothing refers to the duplicate, so it is freed here; for a shared record
    // this deletes null, which does nothing.
    if (!copy)
        delete made;
    return copy;
}

HTREEITEM CDragTreeCtrl::CopyBranch(HTREEITEM source, HTREEITEM parent, HTREEITEM after)
{
    HTREEITEM copy = CopyItem(source, parent, after);
    if (!copy)
        return nullptr;
    // `after` goes unchanged to every level, so TVI_LAST keeps the children in source order. A
    // child that cannot be copied loses its branch, but its siblings are still copied.
    for (HTREEITEM child = GetChildItem(source); child; child = GetNextSiblingItem(child))
        CopyBranch(child, copy, after);
    return copy;
}

void CDragTreeCtrl::OnMouseMove(UINT keys, CPoint point)
{
    HWND parent = GetParent();
    if (parent) {
        RECT own, theirs;
        ::GetWindowRect(m_hWnd, &own);
        ::GetWindowRect(parent, &theirs);
        // Shifts the point by the distance between the two window corners: with the tree at
        // (110,250) and the parent at (100,200), the point (5,7) becomes (15,57). Points outside
        // the parent, possible during mouse capture, are not passed on.
        POINT at = {point.x + own.left - theirs.left, point.y + own.top - theirs.top};
        if (at.x >= 0 && at.y >= 0 && at.x < theirs.right - theirs.left &&
            at.y < theirs.bottom - theirs.top)
            ::SendMessageA(parent, WM_MOUSEMOVE, keys, MAKELPARAM(at.x, at.y));
    }
    Default();
}

bool CDragTreeCtrl::OnReflectedNotify(NMHDR*, LRESULT*)
{
    return false;
}

// The framework reflects no notifications: the tree watches its parent for
// the WM_NOTIFY messages it sends and handles them first.
LRESULT CDragTreeCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Until a parent is watched, each message retries the hook. The two destruction messages are
    // left out so that a dying tree does not hook its parent again.
    if (msg == WM_NCDESTROY)
        StopWatchingParent();
    else if (!m_watchedParent && msg != WM_DESTROY)
        WatchParent();
    return CTreeCtrl::WindowProc(msg, wParam, lParam);
}

void CDragTreeCtrl::WatchParent()
{
    if (m_watchedParent || !m_hWnd)
        return;
    HWND parent = ::GetParent(m_hWnd);
    // The object's address serves as the subclass id, so several trees can watch the same parent
    // independently. The parent is remembered only if the hook was installed.
    if (parent &&
        ::SetWindowSubclass(parent, &CDragTreeCtrl::ParentProc, reinterpret_cast<UINT_PTR>(this),
                            reinterpret_cast<DWORD_PTR>(this)))
        m_watchedParent = parent;
}

void CDragTreeCtrl::StopWatchingParent()
{
    // Clearing the member makes repeated calls harmless, as the destructor usually follows a
    // WM_NCDESTROY that has already removed the hook.
    if (!m_watchedParent)
        return;
    if (::IsWindow(m_watchedParent))
        ::RemoveWindowSubclass(m_watchedParent, &CDragTreeCtrl::ParentProc,
                               reinterpret_cast<UINT_PTR>(this));
    m_watchedParent = nullptr;
}

LRESULT CALLBACK CDragTreeCtrl::ParentProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam,
                                           UINT_PTR, DWORD_PTR data)
{
    auto* tree = reinterpret_cast<CDragTreeCtrl*>(data);
    try {
        if (msg == WM_NOTIFY && tree && tree->m_hWnd && lParam &&
            reinterpret_cast<NMHDR*>(lParam)->hwndFrom == tree->m_hWnd) {
            LRESULT result = 0;
            // A handled notification ends here, and `result` becomes the answer the tree control
            // receives.
            if (tree->OnReflectedNotify(reinterpret_cast<NMHDR*>(lParam), &result))
                return result;
        } else if (msg == WM_NCDESTROY && tree) {
            tree->StopWatchingParent();
        }
    } catch (...) {
        // Nothing may leave a window procedure; the parent gets the message.
    }
    return ::DefSubclassProc(window, msg, wParam, lParam);
}
