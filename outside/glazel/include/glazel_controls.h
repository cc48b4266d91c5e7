// Glazel's skinned control classes as the lobby uses them. The engine
// exports nothing by name, so a control is reached through its window:
// the lobby keeps an object of the class below, hands its address to
// SkinEngineCreateControl (ordinal 11) with the control's class word, and
// the engine creates the control's window and attaches the object to it.
// Every method is one message to that window; the control's items, drawing
// and mouse handling live inside Glazel.dll.
//
// Class words the engine knows: "tabctrl" (CSkinTabCtrl), "toolbar"
// (CSkinToolbar), "captionbar" (CSkinLobbyCaption), "SplitterWnd"
// (CSkinSplitWnd, with a SKIN_SPLIT_CREATE record), "outlookbar"
// (COutlook2Ctrl) and "personalinfownd" (a class derived from
// CPersonalInfoWnd, created through the object itself); "listctrl" and
// "sysmsgwnd" are the room controls of glazel_room_controls.h. Any other
// class word fails the creation (null window, object left unattached).
#pragma once

#include "compat/compat.h"
#include "fx/wnd.h"
#include "outside/glazel/include/glazel.h"

#include <windows.h>

#include <commctrl.h>

// Messages of the "tabctrl" control (its window class is private to the
// engine; these numbers mean nothing to other windows).
enum : UINT {
    // wParam = position to insert at (clamped to the item count), lParam =
    // const char* text (code page 936) -> the new item's index, -1 on failure.
    SKIN_TCM_INSERTITEM = WM_USER + 0x580,
    // -> the selected item, -1 when none.
    SKIN_TCM_GETCURSEL,
    // wParam = item -> the previously selected item; an item the control
    // does not have changes nothing and answers -1. Sends no notification.
    SKIN_TCM_SETCURSEL,
    // -> the number of items.
    SKIN_TCM_GETITEMCOUNT,
    // wParam = item, lParam = RECT* (client coordinates) -> TRUE when the
    // control has that item.
    SKIN_TCM_GETITEMRECT,
    // wParam = position, lParam = const SKIN_TAB_ITEM* -> the new item's
    // index, -1 on failure.
    SKIN_TCM_INSERTITEMEX,
    // wParam = item -> TRUE when the control had it. The selection stays on
    // the same item; deleting the selected one leaves none selected.
    SKIN_TCM_DELETEITEM,
    // Removes every item; nothing is selected.
    SKIN_TCM_DELETEALLITEMS,
    // wParam = item -> its data (0 for an item the control does not have).
    SKIN_TCM_GETITEMDATA,
    // wParam = item, lParam = data -> TRUE when the control has the item.
    SKIN_TCM_SETITEMDATA,
    // wParam = item -> its image index, -1 for none or no such item.
    SKIN_TCM_GETITEMIMAGE,
    // lParam = HIMAGELIST (not owned; drawn at each item's left) -> the
    // previous list.
    SKIN_TCM_SETIMAGELIST,
    // -> the image list.
    SKIN_TCM_GETIMAGELIST,
    // wParam = image index: removes it from the image list; items showing
    // it show none, items after it move down one.
    SKIN_TCM_REMOVEIMAGE,
    // wParam = height in pixels (0 = the control's full height): items are
    // that tall, standing on the control's bottom edge -> the previous.
    SKIN_TCM_SETITEMHEIGHT,
    // lParam = POINT* (client coordinates) -> the item there, -1 for none.
    SKIN_TCM_HITTEST,
};

#pragma pack(push, 4)
// One item to insert.
struct SKIN_TAB_ITEM {
    const char* text;  // code page 936
    int image;         // index in the image list, -1 for none
    LPARAM data;       // the caller's item data
};
#pragma pack(pop)

// WM_NOTIFY codes the tab control sends its parent. A left click on an
// item other than the selected one sends SKIN_TCN_SELCHANGING before the
// selection moves (GetCurSel still answers the item being left) and
// SKIN_TCN_SELCHANGE after it; a left click on the selected item or outside
// every item sends nothing. A double click sends SKIN_TCN_DBLCLK and a right
// click SKIN_TCN_RCLICK, both with the item under the point (-1 for none).
enum : UINT {
    SKIN_TCN_SELCHANGE = 0,
    SKIN_TCN_SELCHANGING = 5,
    SKIN_TCN_DBLCLK = static_cast<UINT>(-3),
    SKIN_TCN_RCLICK = static_cast<UINT>(-5),
};

#pragma pack(push, 4)
// The record of both notifications (lParam of WM_NOTIFY).
struct SKIN_TAB_NOTIFY {
    NMHDR hdr;    // the control's window, its id, the code above
    int index;    // the clicked item
    POINT point;  // where it was clicked, in the control's client coordinates
};
#pragma pack(pop)
LOBBY_ASSERT_SIZE(SKIN_TAB_NOTIFY, 24);
LOBBY_ASSERT_OFFSET(SKIN_TAB_NOTIFY, index, 12);
LOBBY_ASSERT_OFFSET(SKIN_TAB_NOTIFY, point, 16);

// The tab strip: items in a row, the selected one raised, drawn in the
// theme's colours of the control's skin key. A thin, non-owning wrapper:
// the window belongs to its parent and goes with it.
class CSkinTabCtrl : public CWnd {
public:
    int InsertItem(int index, const char* text) const
    {
        return static_cast<int>(SendMessage(SKIN_TCM_INSERTITEM, static_cast<WPARAM>(index),
                                            reinterpret_cast<LPARAM>(text)));
    }
    int GetCurSel() const { return static_cast<int>(SendMessage(SKIN_TCM_GETCURSEL)); }
    int SetCurSel(int index) const
    {
        return static_cast<int>(SendMessage(SKIN_TCM_SETCURSEL, static_cast<WPARAM>(index)));
    }
    int GetItemCount() const { return static_cast<int>(SendMessage(SKIN_TCM_GETITEMCOUNT)); }
    bool GetItemRect(int index, RECT* rect) const
    {
        return SendMessage(SKIN_TCM_GETITEMRECT, static_cast<WPARAM>(index),
                           reinterpret_cast<LPARAM>(rect)) != 0;
    }
    int InsertItem(int index, const char* text, int image, LPARAM data) const
    {
        SKIN_TAB_ITEM item = {text, image, data};
        return static_cast<int>(SendMessage(SKIN_TCM_INSERTITEMEX, static_cast<WPARAM>(index),
                                            reinterpret_cast<LPARAM>(&item)));
    }
    bool DeleteItem(int index) const
    {
        return SendMessage(SKIN_TCM_DELETEITEM, static_cast<WPARAM>(index)) != 0;
    }
    void DeleteAllItems() const { SendMessage(SKIN_TCM_DELETEALLITEMS); }
    LPARAM GetItemData(int index) const
    {
        return SendMessage(SKIN_TCM_GETITEMDATA, static_cast<WPARAM>(index));
    }
    bool SetItemData(int index, LPARAM data) const
    {
        return SendMessage(SKIN_TCM_SETITEMDATA, static_cast<WPARAM>(index), data) != 0;
    }
    int GetItemImage(int index) const
    {
        return static_cast<int>(SendMessage(SKIN_TCM_GETITEMIMAGE, static_cast<WPARAM>(index)));
    }
    HIMAGELIST SetImageList(HIMAGELIST list) const
    {
        return reinterpret_cast<HIMAGELIST>(
            SendMessage(SKIN_TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list)));
    }
    HIMAGELIST GetImageList() const
    {
        return reinterpret_cast<HIMAGELIST>(SendMessage(SKIN_TCM_GETIMAGELIST));
    }
    void RemoveImage(int image) const
    {
        SendMessage(SKIN_TCM_REMOVEIMAGE, static_cast<WPARAM>(image));
    }
    int SetItemHeight(int height) const
    {
        return static_cast<int>(SendMessage(SKIN_TCM_SETITEMHEIGHT, static_cast<WPARAM>(height)));
    }
    int HitTest(POINT point) const
    {
        return static_cast<int>(SendMessage(SKIN_TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&point)));
    }
};

// ---- Item bars: the toolbar and the caption bar's command items ----

#pragma pack(push, 4)
// One command item as the callers describe it: 32 bytes, zeroed, then
// filled.
struct _ITEM_INFO {
    UINT32 id;           // command id sent with WM_COMMAND
    UINT32 reserved[4];  // zero
    const char* text;    // code page 936; copied by the bar
    INT32 image;         // -1: text only (the bars draw no images)
    UINT32 style;        // SKIN_ITEM_STYLE_*
};
#pragma pack(pop)
LOBBY_ASSERT_SIZE(_ITEM_INFO, 32);
LOBBY_ASSERT_OFFSET(_ITEM_INFO, text, 20);
LOBBY_ASSERT_OFFSET(_ITEM_INFO, image, 24);
LOBBY_ASSERT_OFFSET(_ITEM_INFO, style, 28);

enum : UINT32 {
    SKIN_ITEM_STYLE_BUTTON = 0,  // framed all the time
    SKIN_ITEM_STYLE_FLAT = 2,    // framed only under the mouse or pressed
};

// Messages of the item bars (the "toolbar" control and the caption bar).
enum : UINT {
    // lParam = const _ITEM_INFO* -> the new item's index (at the end), -1
    // when the record is null or the id is already there.
    SKIN_BCM_ADDITEM = WM_USER + 0x5A0,
    // wParam = command id -> CSkinBarItem* of that item, null when none.
    SKIN_BCM_GETITEM,
    // -> the number of items.
    SKIN_BCM_GETITEMCOUNT,
    // wParam = item index, lParam = RECT* (client coordinates) -> TRUE when
    // the bar has that item.
    SKIN_BCM_GETITEMRECT,
    // wParam = item index -> its command id, 0 for no such item.
    SKIN_BCM_GETITEMID,
};

// An item of a bar, owned by the bar's window (valid until that window
// goes). Enable(FALSE) greys the item; a grey item sends no WM_COMMAND.
class CSkinBarItem {
public:
    virtual void Enable(BOOL enable) = 0;
    virtual BOOL IsEnabled() const = 0;
    virtual void SetCheck(int check) = 0;
    virtual int GetCheck() const = 0;
    virtual void SetText(const char* text) = 0;
    virtual const char* GetText() const = 0;
    virtual UINT GetCmdID() const = 0;

protected:
    ~CSkinBarItem() = default;
};

// A row of command items. A left click on an enabled item sends WM_COMMAND
// (wParam = the item's id, lParam = the bar's window) to the bar's owner
// window: the toolbar's parent, the caption bar's parent frame. When the
// message loop goes idle (WM_FX_IDLEUPDATECMDUI) the bar asks that window's
// update handler of every item (CCmdUI, fx/cmdui.h) and takes its enabled
// state, check and text.
class CSkinBarCtrl : public CWnd {
public:
    int Add(const _ITEM_INFO* item) const
    {
        return static_cast<int>(SendMessage(SKIN_BCM_ADDITEM, 0, reinterpret_cast<LPARAM>(item)));
    }
    CSkinBarItem* GetID(UINT id) const
    {
        return reinterpret_cast<CSkinBarItem*>(SendMessage(SKIN_BCM_GETITEM, id));
    }
    int GetItemCount() const { return static_cast<int>(SendMessage(SKIN_BCM_GETITEMCOUNT)); }
    bool GetItemRect(int index, RECT* rect) const
    {
        return SendMessage(SKIN_BCM_GETITEMRECT, static_cast<WPARAM>(index),
                           reinterpret_cast<LPARAM>(rect)) != 0;
    }
    UINT GetItemID(int index) const
    {
        return static_cast<UINT>(SendMessage(SKIN_BCM_GETITEMID, static_cast<WPARAM>(index)));
    }
};

// The "toolbar" control: items from the left, in the theme's colours.
class CSkinToolbar : public CSkinBarCtrl { };

// Messages of the caption bar only.
enum : UINT {
    // lParam = const char* URL: kept for the caption's advert.
    SKIN_CBM_SETADVISEURL = WM_USER + 0x5C0,
    // lParam = char* out, wParam = its capacity -> the URL's length.
    SKIN_CBM_GETADVISEURL,
    // wParam = redraw: the system buttons follow the frame's state
    // (maximise or restore) and are laid out again.
    SKIN_CBM_UPDATESYSBTNS,
    // wParam = SKIN_SYSBTN_* , lParam = RECT* (client coordinates) -> TRUE
    // when the bar shows that button.
    SKIN_CBM_GETSYSBTNRECT,
};

// The caption bar's buttons at its right end, left to right.
enum {
    SKIN_SYSBTN_SKIN = 0,  // WM_SYSCOMMAND SKIN_SC_SKIN to the frame
    SKIN_SYSBTN_MINIMIZE,  // WM_SYSCOMMAND SC_MINIMIZE
    SKIN_SYSBTN_MAXIMIZE,  // SC_MAXIMIZE, or SC_RESTORE while the frame is maximised
    SKIN_SYSBTN_CLOSE,     // SC_CLOSE
    SKIN_SYSBTN_COUNT,
};

// The system command of the caption bar's skin button.
enum : UINT {
    SKIN_SC_SKIN = 0xF01F,
};

// The "captionbar" control: the frame's title at the left, then its
// command items, then the system buttons. Blank parts answer the hit test
// as transparent, so that the frame under them is dragged by them.
class CSkinLobbyCaption : public CSkinBarCtrl {
public:
    // The bar of the command items (the caption bar itself once created).
    CSkinBarCtrl* GetToolBar() { return IsWindow() ? this : nullptr; }
    void SetAdviseURL(const char* url) const
    {
        SendMessage(SKIN_CBM_SETADVISEURL, 0, reinterpret_cast<LPARAM>(url));
    }
    CString GetAdviseURL() const
    {
        char buffer[1024] = {};
        SendMessage(SKIN_CBM_GETADVISEURL, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
        return CString(buffer);
    }
    void UpdateSysBtns(BOOL redraw) const
    {
        SendMessage(SKIN_CBM_UPDATESYSBTNS, static_cast<WPARAM>(redraw));
    }
    bool GetSysBtnRect(int button, RECT* rect) const
    {
        return SendMessage(SKIN_CBM_GETSYSBTNRECT, static_cast<WPARAM>(button),
                           reinterpret_cast<LPARAM>(rect)) != 0;
    }
};

// ---- The splitter ----

#pragma pack(push, 4)
// The creation record of "SplitterWnd": {1, 2, 0} is the one layout the
// engine has: one row of two columns, the bar between them.
struct SKIN_SPLIT_CREATE {
    int rows;
    int columns;
    int flags;  // 0
};
#pragma pack(pop)
LOBBY_ASSERT_SIZE(SKIN_SPLIT_CREATE, 12);

// Messages of the splitter window.
enum : UINT {
    // wParam = column, lParam = MAKELPARAM(ideal, minimum) -> TRUE for a
    // column the splitter has. Takes effect at the next layout.
    SKIN_SPM_SETCOLUMNINFO = WM_USER + 0x5E0,
    // wParam = column, lParam = MAKELPARAM(width, maximum): the column is
    // that wide now (within minimum and maximum) and at most maximum when
    // the bar is dragged -> TRUE for a column the splitter has.
    SKIN_SPM_SETCOLWIDTH,
    // wParam = column -> its current width (0 while it is hidden), -1 for
    // no such column.
    SKIN_SPM_GETCOLWIDTH,
    // wParam = row, lParam = column -> HWND of that pane, null when none.
    SKIN_SPM_GETPANE,
    // -> TRUE while column 0 is hidden.
    SKIN_SPM_ISHIDE,
    // wParam = column (0), lParam = const int[2] {width, keepHiddenSize}
    // -> TRUE when the column changed. See CSkinSplitWnd::Toggle.
    SKIN_SPM_TOGGLE,
    // wParam = size: the width column 0 gets back when shown with -1.
    SKIN_SPM_SETHIDEPANESIZE,
    // -> that width.
    SKIN_SPM_GETHIDEPANESIZE,
    // Lays the panes out again from the columns' widths.
    SKIN_SPM_RECALCLAYOUT,
    // -> the width of the bar between the columns.
    SKIN_SPM_GETBARWIDTH,
    // wParam = column, lParam = MAKELPARAM(minimum, maximum) -> TRUE for a
    // column the splitter has. Limits on column 1 make it the sized column:
    // it keeps its ideal width within them and column 0 takes the rest.
    SKIN_SPM_SETCOLLIMITS,
};

// The splitter. SkinEngineCreateControl returns a borderless host window
// (child of the given parent, with the given id) that keeps the splitter
// sized to its client area; this object is attached to the splitter, whose
// two pane windows (ids 1 and 2) keep their first child sized to them.
// Dragging the bar resizes column 0 within its minimum and maximum; a
// double click on the bar toggles column 0.
class CSkinSplitWnd : public CWnd {
public:
    bool SetColumnInfo(int column, int ideal, int minimum) const
    {
        return SendMessage(SKIN_SPM_SETCOLUMNINFO, static_cast<WPARAM>(column),
                           MAKELPARAM(ideal, minimum)) != 0;
    }
    bool SetColWidth(int column, int width, int maximum) const
    {
        return SendMessage(SKIN_SPM_SETCOLWIDTH, static_cast<WPARAM>(column),
                           MAKELPARAM(width, maximum)) != 0;
    }
    // The column's current width, 0 while hidden.
    int SkinGetColumnInfo(int column) const
    {
        return static_cast<int>(SendMessage(SKIN_SPM_GETCOLWIDTH, static_cast<WPARAM>(column)));
    }
    HWND GetPane(int row, int column) const
    {
        return reinterpret_cast<HWND>(
            SendMessage(SKIN_SPM_GETPANE, static_cast<WPARAM>(row), static_cast<LPARAM>(column)));
    }
    BOOL IsHide() const { return static_cast<BOOL>(SendMessage(SKIN_SPM_ISHIDE)); }
    // Shown column: hidden, its width kept as the hidden size unless
    // keepHiddenSize. Hidden column: shown with width, or with the hidden
    // size when width is -1.
    BOOL Toggle(int column, int width, BOOL keepHiddenSize) const
    {
        int args[2] = {width, keepHiddenSize};
        return static_cast<BOOL>(SendMessage(SKIN_SPM_TOGGLE, static_cast<WPARAM>(column),
                                             reinterpret_cast<LPARAM>(args)));
    }
    void SetHidePaneSize(int size) const
    {
        SendMessage(SKIN_SPM_SETHIDEPANESIZE, static_cast<WPARAM>(size));
    }
    int GetHidePaneSize() const { return static_cast<int>(SendMessage(SKIN_SPM_GETHIDEPANESIZE)); }
    void RecalcLayout() const { SendMessage(SKIN_SPM_RECALCLAYOUT); }
    int GetBarWidth() const { return static_cast<int>(SendMessage(SKIN_SPM_GETBARWIDTH)); }
    bool SetColLimits(int column, int minimum, int maximum) const
    {
        return SendMessage(SKIN_SPM_SETCOLLIMITS, static_cast<WPARAM>(column),
                           MAKELPARAM(minimum, maximum)) != 0;
    }
};

// ---- The outlook bar ----

// Messages of the "outlookbar" control.
enum : UINT {
    // lParam = const char* caption -> the new folder's index (at the end),
    // -1 on failure. wParam is the folder's data.
    SKIN_OBM_ADDFOLDER = WM_USER + 0x600,
    // wParam = folder (-1: the last), lParam = const char* text -> the new
    // item's index in that folder, -1 for no such folder.
    SKIN_OBM_ADDFOLDERITEM,
    // wParam = folder (-1: the last), lParam = HWND -> TRUE when the window
    // now fills that folder's body (it is made the bar's child).
    SKIN_OBM_ADDSUBITEM,
    // wParam = folder -> the previous current folder, -1 for no such folder.
    SKIN_OBM_SETCURFOLDER,
    // -> the current folder, -1 when the bar has none.
    SKIN_OBM_GETCURFOLDER,
    // -> the number of folders.
    SKIN_OBM_GETFOLDERCOUNT,
    // wParam = folder, lParam = const char* caption -> TRUE for a folder the
    // bar has; its caption is drawn again.
    SKIN_OBM_SETFOLDERTEXT,
    // wParam = folder, lParam = SKIN_TEXT* out -> TRUE for a folder the bar
    // has.
    SKIN_OBM_GETFOLDERTEXT,
    // lParam = HWND: the window that gets the notifications and commands of
    // the folders' windows (null: the bar's parent).
    SKIN_OBM_SETTREEPARENT,
    // wParam = folder, lParam = RECT* out (client coordinates) -> TRUE for a
    // folder the bar has: its caption button.
    SKIN_OBM_GETFOLDERRECT,
};

// The outlook bar: folder captions stacked as buttons (the current one's
// and those before it at the top, the later ones at the bottom) and the
// current folder's window filling the space between them. A click on a
// caption makes that folder current. WM_NOTIFY and WM_COMMAND from the
// folders' windows go on to the tree parent.
class COutlook2Ctrl : public CWnd {
public:
    int AddFolderRes(const char* caption, UINT resource, DWORD data) const
    {
        (void)resource;  // the bar draws no folder images
        return static_cast<int>(
            SendMessage(SKIN_OBM_ADDFOLDER, data, reinterpret_cast<LPARAM>(caption)));
    }
    int AddFolderItem(const char* text, int image, int folder) const
    {
        (void)image;
        return static_cast<int>(SendMessage(SKIN_OBM_ADDFOLDERITEM, static_cast<WPARAM>(folder),
                                            reinterpret_cast<LPARAM>(text)));
    }
    // The window fills the folder's body; `fill` and the item index are
    // kept for the callers' sake: a folder holds one window.
    bool AddSubItem(HWND window, bool fill, int folder, int item) const
    {
        (void)fill;
        (void)item;
        return SendMessage(SKIN_OBM_ADDSUBITEM, static_cast<WPARAM>(folder),
                           reinterpret_cast<LPARAM>(window)) != 0;
    }
    int SetCurFolder(int folder, bool redraw) const
    {
        int previous = static_cast<int>(SendMessage(SKIN_OBM_SETCURFOLDER,
                                                    static_cast<WPARAM>(folder)));
        if (redraw)
            Invalidate();
        return previous;
    }
    int GetCurFolder() const { return static_cast<int>(SendMessage(SKIN_OBM_GETCURFOLDER)); }
    int GetFolderCount() const { return static_cast<int>(SendMessage(SKIN_OBM_GETFOLDERCOUNT)); }
    bool SetFolderText(int folder, const char* caption) const
    {
        return SendMessage(SKIN_OBM_SETFOLDERTEXT, static_cast<WPARAM>(folder),
                           reinterpret_cast<LPARAM>(caption)) != 0;
    }
    CString GetFolderText(int folder) const
    {
        char buffer[256] = {};
        SKIN_TEXT text = {buffer, sizeof buffer};
        SendMessage(SKIN_OBM_GETFOLDERTEXT, static_cast<WPARAM>(folder),
                    reinterpret_cast<LPARAM>(&text));
        return CString(buffer);
    }
    void SetTreeParent(HWND window) const
    {
        SendMessage(SKIN_OBM_SETTREEPARENT, 0, reinterpret_cast<LPARAM>(window));
    }
    bool GetFolderRect(int folder, RECT* rect) const
    {
        return SendMessage(SKIN_OBM_GETFOLDERRECT, static_cast<WPARAM>(folder),
                           reinterpret_cast<LPARAM>(rect)) != 0;
    }
};

// ---- The personal-info strip ----

// The base of a personal-info strip. Unlike the thin wrappers above, the
// caller derives from it: the engine creates the window through the
// caller's own object ("personalinfownd"), so the object's message map
// handles the window, painting included. The engine gives the strip its
// four background pictures and the widths of their fixed left and right
// parts from the theme section of the strip's skin key (attributes
// "bkNormal", "bkHover", "bkOpen", "bkOpenHover" naming theme images,
// "leftWidth" and "rightWidth" in pixels), when it is skinned and whenever
// a theme is applied.
class CPersonalInfoWnd : public CWnd {
public:
    enum { BACKGROUND_COUNT = 4 };

    CPersonalInfoWnd() = default;
    ~CPersonalInfoWnd() override
    {
        for (int i = 0; i < BACKGROUND_COUNT; ++i)
            SetBackground(i, nullptr);
    }

    // Takes the picture (owned from now on; null: none), deleting the one
    // it replaces.
    void SetBackground(int index, HBITMAP picture)
    {
        if (index < 0 || index >= BACKGROUND_COUNT)
            return;
        if (m_backgrounds[index] && m_backgrounds[index] != picture)
            ::DeleteObject(m_backgrounds[index]);
        m_backgrounds[index] = picture;
    }
    HBITMAP GetBackground(int index) const
    {
        return index >= 0 && index < BACKGROUND_COUNT ? m_backgrounds[index] : nullptr;
    }
    void SetPartWidths(int left, int right)
    {
        m_leftWidth = left;
        m_rightWidth = right;
    }
    int GetLeftWidth() const { return m_leftWidth; }
    int GetRightWidth() const { return m_rightWidth; }

protected:
    HBITMAP m_backgrounds[BACKGROUND_COUNT] = {};
    int m_leftWidth = 0;
    int m_rightWidth = 0;
};
