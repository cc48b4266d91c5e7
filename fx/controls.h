// Thin wrappers of the standard controls: one method per control message,
// no state of their own. Bound with DDX_Control or created with Create.
#pragma once

#include "fx/wnd.h"

#include <commctrl.h>

// The check methods matter for check boxes and radio buttons; a plain push button reports
// BST_UNCHECKED.
class FX_API CButton : public CWnd {
public:
    bool Create(const char* text, DWORD style, const RECT& rect, HWND parent, UINT id);
    int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
    void SetCheck(int state) const { SendMessage(BM_SETCHECK, static_cast<WPARAM>(state)); }
    // Acts like a user's press and release, so the parent receives BN_CLICKED before this returns.
    void Click() const { SendMessage(BM_CLICK); }
};

class FX_API CEdit : public CWnd {
public:
    bool Create(DWORD style, const RECT& rect, HWND parent, UINT id);
    // Limits what the user can type or paste, not text set by the program; 0 means the control's
    // largest limit.
    void SetLimitText(int maxChars) const
    {
        SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(maxChars));
    }
    int GetLimitText() const { return static_cast<int>(SendMessage(EM_GETLIMITTEXT)); }
    // The end is exclusive: SetSel(2, 5) selects the three characters at 2, 3 and 4. SetSel(0, -1)
    // selects everything, and a start of -1 removes the selection.
    void SetSel(int start, int end) const
    {
        SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end);
    }
    // Inserts at the caret when nothing is selected. TRUE lets the user undo the change.
    void ReplaceSel(const char* text) const
    {
        SendMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
    }
    void SetPasswordChar(char ch) const
    {
        // Cast through unsigned char so that a character above 127 is not sign-extended: 0xB7 is
        // sent as 183, not as a huge value. A zero character shows the text plainly again.
        SendMessage(EM_SETPASSWORDCHAR, static_cast<WPARAM>(static_cast<unsigned char>(ch)));
    }
    void SetReadOnly(bool readOnly) const { SendMessage(EM_SETREADONLY, readOnly); }
};

class FX_API CComboBox : public CWnd {
public:
    bool Create(DWORD style, const RECT& rect, HWND parent, UINT id);
    // Returns the new item's index, which in a CBS_SORT box is its sorted place and can shift the
    // indexes of items already there.
    int AddString(const char* text) const
    {
        return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    }
    int InsertString(int index, const char* text) const;
    // Returns how many items remain, or CB_ERR for a bad index. Items behind the deleted one move
    // down by one, so delete several from the highest index to the lowest.
    int DeleteString(int index) const
    {
        return static_cast<int>(SendMessage(CB_DELETESTRING, static_cast<WPARAM>(index)));
    }
    void ResetContent() const { SendMessage(CB_RESETCONTENT); }
    int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
    // An index of -1 clears the selection, and then CB_ERR is the normal answer, not a failure.
    // The parent gets no CBN_SELCHANGE for a selection set this way.
    int SetCurSel(int index) const
    {
        return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index)));
    }
    CString GetLBText(int index) const;
    int FindStringExact(int start, const char* text) const;
    int SelectString(int start, const char* text) const;
    bool SetItemData(int index, DWORD_PTR data) const
    {
        return SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)) !=
            CB_ERR;
    }
    // A bad index yields CB_ERR converted to DWORD_PTR, that is all bits set, which looks the same
    // as a stored -1.
    DWORD_PTR GetItemData(int index) const
    {
        return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index)));
    }
    void LimitText(int maxChars) const { SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(maxChars)); }
};

class FX_API CStatic : public CWnd {
public:
    bool Create(const char* text, DWORD style, const RECT& rect, HWND parent, UINT id = 0xFFFF);
    HBITMAP SetBitmap(HBITMAP bitmap) const;
    HICON SetIcon(HICON icon) const;
};

class FX_API CProgressCtrl : public CWnd {
public:
    bool Create(DWORD style, const RECT& rect, HWND parent, UINT id);
    // Uses the 32-bit message, so limits beyond 16 bits and negative ones work.
    void SetRange(int lower, int upper) const
    {
        SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lower), upper);
    }
    void GetRange(int& lower, int& upper) const;
    // Returns the previous position. A value outside the range is moved to the nearest limit.
    int SetPos(int pos) const
    {
        return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos)));
    }
    int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
    int SetStep(int step) const
    {
        return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step)));
    }
    // Advances by the SetStep amount and returns the position before the step. Passing the upper
    // limit starts again from the lower one instead of stopping there.
    int StepIt() const { return static_cast<int>(SendMessage(PBM_STEPIT)); }
};

class FX_API CToolTipCtrl : public CWnd {
public:
    // A tip window owned by the parent's top-level window.
    bool Create(HWND parent, DWORD style = 0);
    // A tip for a child window of the parent, identified by its handle.
    bool AddTool(HWND tool, const char* text) const;
    void UpdateTipText(HWND tool, const char* text) const;
    // Switching tips off keeps the registered tools, so switching them on again needs no new
    // AddTool.
    void Activate(bool active) const { SendMessage(TTM_ACTIVATE, active); }
    // Line breaks in a tip take effect only once a width is set; -1 removes the limit. Returns the
    // previous width.
    int SetMaxTipWidth(int width) const
    {
        return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, width));
    }
    int GetToolCount() const { return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT)); }
    CString GetText(HWND tool) const;
    // For tools registered without TTF_SUBCLASS; those added by AddTool already have their mouse
    // messages watched.
    void RelayEvent(MSG* msg) const
    {
        SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg));
    }

private:
    void FillToolInfo(TOOLINFOA& info, HWND tool) const;
};

class FX_API CTreeCtrl : public CWnd {
public:
    bool Create(DWORD style, const RECT& rect, HWND parent, UINT id);
    // Stores 0 as the item's data. The defaults append a top-level item.
    HTREEITEM InsertItem(const char* text, HTREEITEM parent = TVI_ROOT,
                         HTREEITEM after = TVI_LAST) const;
    // The data is only a number to the tree: if it carries a pointer, the caller still owns what
    // it points to and must free it when the item goes.
    HTREEITEM InsertItem(const char* text, LPARAM data, HTREEITEM parent, HTREEITEM after) const;
    // Removes the item's whole subtree too, so handles to its descendants become invalid as well.
    bool DeleteItem(HTREEITEM item) const
    {
        return SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item)) != 0;
    }
    bool DeleteAllItems() const { return DeleteItem(TVI_ROOT); }
    bool SetItemData(HTREEITEM item, DWORD_PTR data) const;
    DWORD_PTR GetItemData(HTREEITEM item) const;
    CString GetItemText(HTREEITEM item) const;
    // Null clears the selection. The parent is notified as it is for a user's choice, so a handler
    // that selects items can be entered again.
    bool SelectItem(HTREEITEM item) const
    {
        return SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)) != 0;
    }
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
    HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
    // The code is a TVGN_ value. The item is the starting point for child, sibling and parent, but
    // is not used for root and caret, which is why those callers pass null. Null is returned when
    // there is no such item.
    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const;
    int GetCount() const { return static_cast<int>(SendMessage(TVM_GETCOUNT)); }
    bool Expand(HTREEITEM item, UINT code) const
    {
        return SendMessage(TVM_EXPAND, code, reinterpret_cast<LPARAM>(item)) != 0;
    }
    // Returns the previous height. Without TVS_NONEVENHEIGHT an odd height is rounded down, so 17
    // becomes 16; -1 restores the default.
    int SetItemHeight(int height) const
    {
        return static_cast<int>(SendMessage(TVM_SETITEMHEIGHT, static_cast<WPARAM>(height)));
    }
    COLORREF SetBkColor(COLORREF color) const
    {
        return static_cast<COLORREF>(SendMessage(TVM_SETBKCOLOR, 0, static_cast<LPARAM>(color)));
    }
};

// Registers the common control classes the wrappers use (once a process).
FX_API void FxInitCommonControls();
