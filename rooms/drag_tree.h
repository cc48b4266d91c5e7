// CDragTreeCtrl: the tree control under the game tree. It copies items
// together with their GAME_TREE_NODE records (the recently played folder
// mirrors the category folders with them), passes mouse moves on to its
// parent, and lets its subclasses handle the notifications it sends its
// parent before the parent sees them.
#pragma once

#include "fx/controls.h"
#include "rooms/game_tree_node.h"

#include <commctrl.h>

class CDragTreeCtrl : public CTreeCtrl {
public:
    CDragTreeCtrl() = default;
    ~CDragTreeCtrl() override;

    // A copy of `source` under `parent` after `after`: folder records
    // (types 0, 1 and any outside 2-4) are duplicated with count 0, kind,
    // group and room records are shared. The text is made from the record,
    // or copied when the item has none; images and state-image bits follow.
    HTREEITEM CopyItem(HTREEITEM source, HTREEITEM parent, HTREEITEM after);
    // CopyItem, then each child's branch in order under the copy.
    HTREEITEM CopyBranch(HTREEITEM source, HTREEITEM parent, HTREEITEM after);

    GAME_TREE_NODE* GetNode(HTREEITEM item) const
    {
        return item ? reinterpret_cast<GAME_TREE_NODE*>(GetItemData(item)) : nullptr;
    }
    bool SetItemText(HTREEITEM item, const char* text) const;
    bool GetItemImage(HTREEITEM item, int* image, int* selectedImage) const;
    UINT GetItemState(HTREEITEM item, UINT mask) const
    {
        return static_cast<UINT>(
            SendMessage(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), mask));
    }
    HIMAGELIST GetImageList() const
    {
        return reinterpret_cast<HIMAGELIST>(SendMessage(TVM_GETIMAGELIST, TVSIL_NORMAL));
    }
    // The item's row (whole width) or its text, in client coordinates.
    bool GetItemRect(HTREEITEM item, RECT* rect, bool textOnly) const;
    HTREEITEM HitTest(POINT point) const;
    // An item with text, images and record as the last child of `parent`.
    HTREEITEM InsertNodeItem(const char* text, int image, GAME_TREE_NODE* node, HTREEITEM parent);

protected:
    // The text of an item made from its record; the game tree applies the
    // user's rights.
    virtual CString FormatNodeText(const GAME_TREE_NODE& node) const;
    // A notification this tree sent its parent; true when handled here,
    // and then the parent does not see it.
    virtual bool OnReflectedNotify(NMHDR* header, LRESULT* result);

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnMouseMove(UINT keys, CPoint point);

    FX_DECLARE_MESSAGE_MAP()

private:
    void WatchParent();
    void StopWatchingParent();
    static LRESULT CALLBACK ParentProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR id, DWORD_PTR data);

    HWND m_watchedParent = nullptr;
};
