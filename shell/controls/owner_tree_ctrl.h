// COwnerTreeCtrl: a plain child window (no common control) that keeps its
// own items in a tree, lays them out in pixel rows of 40 (large) or 28
// (small) pixels, draws them double-buffered with rounded selection and
// hover frames, scrolls vertically in pixels and tells its owner (the parent
// at creation) about clicks, deletions, selection changes and keys.
#pragma once

#include "fx/gdi.h"
#include "fx/wnd.h"
#include "shell/window_messages.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdint>

// To the owner: WM_OWNERTREE_NOTIFY (shell/window_messages.h), wParam = the
// notification id (1), lParam = OWNER_TREE_NOTIFY*.

enum : UINT {
    OTN_CLICK = 1,        // item: left button pressed on it (after the expand toggle)
    OTN_RCLICK = 2,       // item: right button pressed on it (after it was selected)
    OTN_DELETED = 4,      // item: about to be freed
    OTN_SELCHANGING = 5,  // the new item: before the selection changes
    OTN_KEY = 6,          // key code: a letter key, or the delete key (46)
};

// Item state bits.
enum : uint32_t { OTS_EXPANDED = 1, OTS_SELECTED = 2, OTS_HOT = 4 };

struct OWNER_TREE_NODE {
    char text[256];
    char secondText[256];  // drawn only for large items; empty = none
    OWNER_TREE_NODE* parent;
    OWNER_TREE_NODE* firstChild;
    OWNER_TREE_NODE* lastChild;
    OWNER_TREE_NODE* prevSibling;
    OWNER_TREE_NODE* nextSibling;
    OWNER_TREE_NODE* prevVisible;  // the laid-out rows in display order
    OWNER_TREE_NODE* nextVisible;
    uint32_t state;
    int32_t expandedImage;
    int32_t collapsedImage;
    uint32_t data;   // the owner's value
    uint32_t depth;  // 1 for top-level items
    RECT itemRect;   // the full row: left 1, right = the client width
    RECT textRect;
    RECT secondRect;
    int32_t imageX;  // the icon's x inside the row (indent + 2)
    uint32_t visible;
    uint32_t height;  // 40 large, 28 small
    uint32_t iconWidth;
    uint32_t iconHeight;
    HIMAGELIST* imageLists;  // the tree's array
    uint32_t indent;         // horizontal step of this item's children
    COLORREF secondColour;
    HFONT* font;  // the tree's font
    uint32_t large;
};

// What WM_OWNERTREE_NOTIFY points to. Sent notifications carry a record on
// the sender's stack; OTN_KEY with the delete key (46) is posted with a
// record from malloc, which the owner frees with free.
struct OWNER_TREE_NOTIFY {
    HWND tree;
    UINT id;  // 1
    UINT code;
    UINT_PTR param;  // the item, or the key code
};

// The sort's parameter: the parent whose children are sorted (OTI_ROOT for
// the top level), a kind (1), the direction and the owner.
struct OWNER_TREE_SORT {
    OWNER_TREE_NODE* parent;
    UINT kind;
    BOOL ascending;
    HWND owner;
};
// <0, 0 or >0 for two items' texts.
using OwnerTreeCompareFn = int (*)(const char* a, const char* b, const OWNER_TREE_SORT* param);

// Markers for InsertItem: the hidden root as parent, the end as position.
#define OTI_ROOT (reinterpret_cast<OWNER_TREE_NODE*>(static_cast<intptr_t>(-0x10000)))
#define OTI_LAST (reinterpret_cast<OWNER_TREE_NODE*>(static_cast<intptr_t>(-0x0FFFF)))

class COwnerTreeCtrl : public CWnd {
public:
    enum : int { kLargeHeight = 40, kSmallHeight = 28, kLargeIcon = 32, kSmallIcon = 20 };
    enum : int { kScrollStep = 20 };
    enum : UINT { kNotifyId = 1 };
    enum : int { kMaxImageLists = 4 };

    COwnerTreeCtrl();
    ~COwnerTreeCtrl() override;

    // A child window of parent, which becomes the owner of the notifications.
    bool Create(DWORD style, const RECT& rect, HWND parent, UINT id);

    // The lists items draw from (0 small, 1 large); the tree does not own them.
    void SetImageLists(const HIMAGELIST* lists, int count);

    OWNER_TREE_NODE* InsertItem(const char* text, OWNER_TREE_NODE* parent,
                                OWNER_TREE_NODE* insertAfter, BOOL large, UINT indent,
                                int measureList, int expandedImage, int collapsedImage);
    void SetItemData(OWNER_TREE_NODE* item, uint32_t value) { item->data = value; }
    uint32_t GetItemData(const OWNER_TREE_NODE* item) const { return item->data; }
    void SetItemSecondText(OWNER_TREE_NODE* item, const char* text);
    // Sets large and the height; no layout. True when it changed.
    bool SetItemLarge(OWNER_TREE_NODE* item, BOOL large);

    OWNER_TREE_NODE* GetRootItem() const { return m_root ? m_root->firstChild : nullptr; }
    OWNER_TREE_NODE* GetChildItem(const OWNER_TREE_NODE* item) const;
    OWNER_TREE_NODE* GetNextSibling(const OWNER_TREE_NODE* item) const;
    // Null for a top-level item (its parent is the hidden root).
    OWNER_TREE_NODE* GetParentItem(const OWNER_TREE_NODE* item) const;
    OWNER_TREE_NODE* GetSelectedItem() const { return m_selected; }

    // True when the selection changed.
    bool SelectItem(OWNER_TREE_NODE* item);
    enum : UINT { kCollapse = 1, kExpand = 2, kToggle = 3 };
    void Expand(OWNER_TREE_NODE* item, UINT mode);
    void DeleteItem(OWNER_TREE_NODE* item);
    // Stable: equal texts keep their order, every child stays.
    void SortChildren(OwnerTreeCompareFn compare, const OWNER_TREE_SORT* param);
    void Layout();

    // The value FFFFFF is ignored by each colour setter.
    void SetBkColour(COLORREF colour);
    void SetSelectedFillColour(COLORREF colour);
    void SetSelectedFrameColour(COLORREF colour);
    void SetHoverFillColour(COLORREF colour);
    void SetHoverFrameColour(COLORREF colour);
    // Kept for the skin, not drawn; the previous one is deleted.
    void SetHeadBorderBitmap(HBITMAP bitmap);

    // The first laid-out item whose row contains the point, or null.
    OWNER_TREE_NODE* HitTest(POINT point) const;

protected:
    int OnCreate(LPCREATESTRUCTA create);
    void OnDestroy();
    void OnPaint();
    BOOL OnEraseBkgnd(HDC dc);
    void OnSize(UINT type, int cx, int cy);
    void OnLButtonDown(UINT flags, CPoint point);
    LRESULT OnRButtonDown(WPARAM wParam, LPARAM lParam);
    void OnMouseMove(UINT flags, CPoint point);
    LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseWheel(WPARAM wParam, LPARAM lParam);
    LRESULT OnVScroll(WPARAM wParam, LPARAM lParam);
    LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetDlgCode(WPARAM wParam, LPARAM lParam);

    FX_DECLARE_MESSAGE_MAP()

private:
    void Notify(UINT code, UINT_PTR param);
    void PostDeleteKey();
    void LayoutChildren(OWNER_TREE_NODE* parent, int& y, int& indent, OWNER_TREE_NODE*& last);
    void PlaceItem(OWNER_TREE_NODE* item, int y, int indent);
    // Moves the vertical origin by dy within its limits; false when it stays.
    bool ScrollBy(int dy);
    void UpdateScrollBar();
    void RedrawRow(const OWNER_TREE_NODE* item);
    void SetDescendantsVisible(OWNER_TREE_NODE* item);
    void FreeItem(OWNER_TREE_NODE* item);
    bool Contains(const OWNER_TREE_NODE* item) const;
    OWNER_TREE_NODE* Resolve(OWNER_TREE_NODE* item) const
    {
        return item == OTI_ROOT ? m_root : item;
    }
    void DrawItems(HDC dc, OWNER_TREE_NODE* parent);
    void DrawItem(HDC dc, const OWNER_TREE_NODE* item);
    void MakeBackBuffer();
    void FreeBackBuffer();
    static bool SetColour(COLORREF colour, COLORREF& kept);

    HWND m_owner = nullptr;
    OWNER_TREE_NODE* m_root = nullptr;
    OWNER_TREE_NODE* m_selected = nullptr;
    OWNER_TREE_NODE* m_hover = nullptr;
    HFONT m_font = nullptr;
    int m_textHeight = 12;
    HIMAGELIST m_imageLists[kMaxImageLists] = {};
    int m_imageListCount = 0;

    int m_originX = 0;
    int m_originY = 0;  // 0 or negative: minus the scroll position
    int m_contentBottom = 0;
    int m_contentHeight = 0;
    int m_contentWidth = 0;
    RECT m_client = {};

    COLORREF m_bkColour = RGB(0xD2, 0xD7, 0xD2);
    COLORREF m_selFillColour = RGB(0xFF, 0xE4, 0x9F);
    COLORREF m_selFrameColour = RGB(0xFE, 0xE6, 0x9E);
    COLORREF m_hoverFillColour = RGB(0xED, 0xF8, 0xFF);
    COLORREF m_hoverFrameColour = RGB(0x9A, 0xDF, 0xFE);
    CBrush m_bkBrush, m_selFillBrush, m_hoverFillBrush;
    CPen m_selFramePen, m_hoverFramePen;

    HDC m_bufferDC = nullptr;
    HBITMAP m_bufferBitmap = nullptr;
    HGDIOBJ m_bufferOld = nullptr;
    HBITMAP m_headBorder = nullptr;

    bool m_inLayout = false;
    bool m_layoutAgain = false;
    bool m_destroying = false;
    bool m_tracking = false;
};
