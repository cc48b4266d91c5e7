// Glazel's room controls: the skinned report list and the player list on
// it, the chat region with its phrase list, and the scrolling message
// strip. Their windows belong to classes Glazel.dll registers for the whole
// process when it is loaded ("GlazelListCtrl", "GlazelChatRegion",
// "GlazelSysMsg"). The lobby creates a control through its object (Create
// below, or SkinEngineCreateControl with "listctrl" / "sysmsgwnd"), so the
// object is bound by the framework before the window's first message: the
// object's own message map runs first and whatever it leaves goes to the
// control's procedure in Glazel.dll. The methods are messages to that
// window; the overridables are virtual calls the control makes on the
// object it was created with.
#pragma once

#include "compat/compat.h"
#include "fx/wnd.h"

#include <windows.h>

#include <commctrl.h>
#include <stdint.h>

#define GLAZEL_LIST_CLASS "GlazelListCtrl"
#define GLAZEL_CHAT_CLASS "GlazelChatRegion"
#define GLAZEL_SYSMSG_CLASS "GlazelSysMsg"

// ---- The report list ----

// Column flags: what a column shows of a row. The lobby addresses columns
// by these flags; a skin's column list names them.
enum : DWORD {
    PLC_STATE = 0x1,        // the status picture (column image list)
    PLC_NAME = 0x2,         // the name
    PLC_HEAD = 0x4,         // the head picture
    PLC_SECOND_NAME = 0x8,  // the second name
    PLC_AMOUNT = 0x10,      // the amount
    PLC_LEVEL = 0x20,       // the level text
    PLC_PROFILE = 0x40,     // the profile picture
    PLC_TABLE = 0x80,       // text kept per row (the lobby's table number)
    PLC_SCORE = 0x100,      // row word U4
    PLC_STATUS = 0x4000,    // the status number as text
};

#pragma pack(push, 4)
// One row of the player list.
struct CPlayerListPlayerInfo {
    uint64_t id;
    uint64_t secondId;
    char name[64];
    char secondName[64];
    uint32_t u1;
    uint32_t u2;
    char levelText[256];
    uint32_t u3;
    uint32_t u4;
    uint32_t unused;
    int64_t amount;
    uint32_t games[4];
    uint32_t status;
    int32_t table;
    uint32_t u5;
    uint32_t u6;
    int32_t seat;
    uint32_t last;
};
#pragma pack(pop)

// What LoadSkin hands the list: the resource texts of its skin keys and
// the skin's handle. The first text is the column list:
// "flag,width,title;flag,width,title;..." (flag in hexadecimal, width in
// pixels).
struct SKIN_LIST_SKIN {
    const char* texts[5];
    void* skinHandle;
};

// Colours of the list (SKIN_LCM_SETCOLOR's wParam).
enum {
    SKIN_LC_BACKGROUND = 0,
    SKIN_LC_TEXT,
    SKIN_LC_SELECTED,
    SKIN_LC_OWN_ROW,
    SKIN_LC_FRIEND_ROW,
    SKIN_LC_OTHER_ROW,
    SKIN_LC_COUNT,
};

typedef HBITMAP (*PFN_PlayerPicture)(uint32_t index);

enum : UINT {
    SKIN_LCM_LOADSKIN = WM_USER + 0x600,  // lParam SKIN_LIST_SKIN* -> columns built
    SKIN_LCM_GETCOLUMNCOUNT,
    SKIN_LCM_FINDCOLUMN,         // wParam flag -> column index, -1 none
    SKIN_LCM_GETCOLUMNFLAG,      // wParam column -> flag, 0 none
    SKIN_LCM_SETCOLUMNWIDTH,     // wParam column, lParam width -> TRUE
    SKIN_LCM_GETCOLUMNWIDTH,     // wParam column -> width, -1 none
    SKIN_LCM_ADDPLAYER,          // lParam CPlayerListPlayerInfo* -> row index, -1 duplicate id
    SKIN_LCM_REMOVEPLAYER,       // lParam uint64_t* -> TRUE when the row was there
    SKIN_LCM_FINDPLAYER,         // lParam uint64_t* -> row index, -1 none
    SKIN_LCM_GETPLAYER,          // wParam row -> CPlayerListPlayerInfo* (until the next change)
    SKIN_LCM_GETCOUNT,           // -> rows
    SKIN_LCM_SETITEMTEXT,        // wParam row, lParam SKIN_LIST_TEXT* -> TRUE
    SKIN_LCM_GETITEMTEXT,        // wParam row, lParam SKIN_LIST_TEXT* (buffer out) -> TRUE
    SKIN_LCM_SETSTATUS,          // wParam row, lParam status -> TRUE
    SKIN_LCM_REFRESHITEM,        // wParam row: redraws it from its record
    SKIN_LCM_SORT,               // wParam column, lParam ascending -> TRUE
    SKIN_LCM_GETSORT,            // -> MAKELONG(column, ascending); column 0xFFFF none
    SKIN_LCM_SETSELFID,          // lParam uint64_t*: that row is kept first
    SKIN_LCM_GETSELFID,          // lParam uint64_t* out
    SKIN_LCM_SETRIGHT,           // lParam uint64_t*
    SKIN_LCM_GETRIGHT,           // lParam uint64_t* out
    SKIN_LCM_SETFRIENDS,         // wParam count, lParam const uint64_t*
    SKIN_LCM_GETFRIENDCOUNT,     // -> count
    SKIN_LCM_ISFRIEND,           // lParam uint64_t* -> TRUE
    SKIN_LCM_SETCOLOR,           // wParam SKIN_LC_*, lParam COLORREF
    SKIN_LCM_GETCOLOR,           // wParam SKIN_LC_* -> COLORREF
    SKIN_LCM_SETCOLUMNIMAGELIST, // wParam column, lParam HIMAGELIST (not owned)
    SKIN_LCM_HITTEST,            // lParam POINT* (client) -> row, -1 none
    SKIN_LCM_GETITEMRECT,        // wParam row, lParam RECT* -> TRUE when shown
    SKIN_LCM_SETMENUPLAYER,      // lParam uint64_t*: the player the menu commands are for
    SKIN_LCM_GETMENUPLAYER,      // lParam uint64_t* out
    SKIN_LCM_SETPICTUREFUNCS,    // wParam profile, lParam head (PFN_PlayerPicture)
    SKIN_LCM_GETSELECTED,        // -> row, -1 none
    SKIN_LCM_GETTOPINDEX,        // -> first row shown
    SKIN_LCM_FINDTEXT,           // wParam first row, lParam SKIN_LIST_TEXT* -> row, -1 none
    // The list tells itself of clicks as a list view tells its parent
    // (reflected): lParam NMLISTVIEW* for LVN_COLUMNCLICK (after sorting),
    // NMITEMACTIVATE* for NM_RCLICK (iItem the row, -1 none; ptAction in
    // client coordinates). Left to the control's procedure they do nothing.
    SKIN_LCM_REFLECTNOTIFY,
    // wParam count, lParam const SKIN_LIST_ROW*: rows added as
    // SKIN_LCM_ADDPLAYER adds them, with their table text, laid out once
    // -> the number added (duplicate ids refused).
    SKIN_LCM_ADDPLAYERS,
    // Rows of texts by column position, for lists that are not player
    // lists: columns inserted with a title, an alignment and a width (they
    // have no flag), rows inserted with their first column's text, each row
    // with its own colours and a word of data. A double click on a row
    // tells the parent WM_NOTIFY NM_DBLCLK (NMITEMACTIVATE, iItem the row,
    // -1 none).
    SKIN_LCM_INSERTCOLUMN,    // wParam index, lParam const SKIN_LIST_COLUMN* -> index, -1 failed
    SKIN_LCM_INSERTITEM,      // wParam row (past the end: appended), lParam const char* -> row
    SKIN_LCM_SETCELLTEXT,     // wParam row, lParam const SKIN_LIST_CELL* -> TRUE
    SKIN_LCM_GETCELLTEXT,     // wParam row, lParam SKIN_LIST_CELL* (buffer out) -> TRUE
    SKIN_LCM_SETITEMCOLOR,    // wParam row, lParam const SKIN_LIST_ITEM_COLOR* -> TRUE
    SKIN_LCM_GETITEMCOLOR,    // wParam row, lParam SKIN_LIST_ITEM_COLOR* out -> TRUE when set
    SKIN_LCM_SETITEMDATA,     // wParam row, lParam the data -> TRUE
    SKIN_LCM_GETITEMDATA,     // wParam row -> the data, 0 none
    SKIN_LCM_DELETEALLITEMS,  // -> TRUE
    SKIN_LCM_SETITEMHEIGHT,   // wParam row height in pixels (> 0) -> TRUE
    SKIN_LCM_GETITEMHEIGHT,   // -> row height
};

// A column of SKIN_LCM_INSERTCOLUMN.
struct SKIN_LIST_COLUMN {
    const char* title;
    int format;  // LVCFMT_LEFT or LVCFMT_RIGHT
    int width;   // pixels
};

// One cell of a row by column position.
struct SKIN_LIST_CELL {
    int column;
    char* text;
    int capacity;  // for SKIN_LCM_GETCELLTEXT
};

// A row's own colours, used instead of the list's while it is not selected.
struct SKIN_LIST_ITEM_COLOR {
    COLORREF background;
    COLORREF text;
};

// One row of SKIN_LCM_ADDPLAYERS.
struct SKIN_LIST_ROW {
    const CPlayerListPlayerInfo* info;
    const char* tableText;  // null: none
};

// A row's column text by flag.
struct SKIN_LIST_TEXT {
    DWORD flag;
    char* text;
    int capacity;  // for SKIN_LCM_GETITEMTEXT
};

// Menu commands of the player list; the control's procedure takes 1025-1031
// (WM_COMMAND to the list): call, invite, the friend commands and kick call
// the overridables with the menu player's id; copy puts the player's name
// on the clipboard; details shows the player's record in a message box.
enum : UINT {
    PLM_CALL = 1025,
    PLM_INVITE = 1026,
    PLM_ADD_FRIEND = 1027,
    PLM_DEL_FRIEND = 1028,
    PLM_DETAILS = 1029,
    PLM_KICK = 1030,
    PLM_COPY_NAME = 1031,
    PLM_LOOKON = 1032,
    PLM_JOIN = 1033,
};

// The owner-drawn report list: a header line, rows in the skin's colours.
class CSkinListCtrl : public CWnd {
public:
    bool Create(DWORD style, const RECT& rect, HWND parent, UINT id)
    {
        return CreateEx(0, GLAZEL_LIST_CLASS, nullptr, style, rect, parent, id, nullptr);
    }
    int FindColumn(DWORD flag) const { return Int(SKIN_LCM_FINDCOLUMN, flag); }
    int GetColumnCount() const { return Int(SKIN_LCM_GETCOLUMNCOUNT); }
    DWORD GetColumnFlag(int column) const
    {
        return static_cast<DWORD>(SendMessage(SKIN_LCM_GETCOLUMNFLAG, static_cast<WPARAM>(column)));
    }
    bool SetColumnWidth(int column, int width) const
    {
        return Int(SKIN_LCM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), width) != 0;
    }
    int GetColumnWidth(int column) const
    {
        return Int(SKIN_LCM_GETCOLUMNWIDTH, static_cast<WPARAM>(column));
    }
    int GetItemCount() const { return Int(SKIN_LCM_GETCOUNT); }
    bool SetItemTextByFlag(int row, DWORD flag, const char* text) const
    {
        SKIN_LIST_TEXT t = {flag, const_cast<char*>(text), 0};
        return Int(SKIN_LCM_SETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&t)) != 0;
    }
    CString GetItemTextByFlag(int row, DWORD flag) const
    {
        char buffer[512] = {};
        SKIN_LIST_TEXT t = {flag, buffer, static_cast<int>(sizeof buffer)};
        Int(SKIN_LCM_GETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&t));
        return CString(buffer);
    }
    // The first row from `start` whose column of that flag shows the text.
    int FindItemByText(DWORD flag, const char* text, int start = 0) const
    {
        SKIN_LIST_TEXT t = {flag, const_cast<char*>(text), 0};
        return Int(SKIN_LCM_FINDTEXT, static_cast<WPARAM>(start < 0 ? 0 : start),
                   reinterpret_cast<LPARAM>(&t));
    }
    void SetSkinBkColor(COLORREF c) const { SetColor(SKIN_LC_BACKGROUND, c); }
    void SetSkinTextColor(COLORREF c) const { SetColor(SKIN_LC_TEXT, c); }
    void SetSkinSelectedColor(COLORREF c) const { SetColor(SKIN_LC_SELECTED, c); }
    void SetColor(int which, COLORREF c) const
    {
        SendMessage(SKIN_LCM_SETCOLOR, static_cast<WPARAM>(which), static_cast<LPARAM>(c));
    }
    COLORREF GetColor(int which) const
    {
        return static_cast<COLORREF>(SendMessage(SKIN_LCM_GETCOLOR, static_cast<WPARAM>(which)));
    }
    void SetSkinColumnImageList(int column, HIMAGELIST list) const
    {
        SendMessage(SKIN_LCM_SETCOLUMNIMAGELIST, static_cast<WPARAM>(column),
                    reinterpret_cast<LPARAM>(list));
    }
    int HitTest(POINT point) const
    {
        return Int(SKIN_LCM_HITTEST, 0, reinterpret_cast<LPARAM>(&point));
    }
    bool GetItemRect(int row, RECT* rect) const
    {
        return Int(SKIN_LCM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(rect)) != 0;
    }
    // Rows of texts by column position (see SKIN_LCM_INSERTCOLUMN).
    int SkinInsertColumn(int index, const char* title, int format, int width) const
    {
        SKIN_LIST_COLUMN c = {title, format, width};
        return Int(SKIN_LCM_INSERTCOLUMN, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&c));
    }
    int InsertItem(int row, const char* text) const
    {
        return Int(SKIN_LCM_INSERTITEM, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
    }
    bool SetItemText(int row, int column, const char* text) const
    {
        SKIN_LIST_CELL c = {column, const_cast<char*>(text), 0};
        return Int(SKIN_LCM_SETCELLTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&c)) != 0;
    }
    CString GetItemText(int row, int column) const
    {
        char buffer[512] = {};
        SKIN_LIST_CELL c = {column, buffer, static_cast<int>(sizeof buffer)};
        Int(SKIN_LCM_GETCELLTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&c));
        return CString(buffer);
    }
    bool SetSkinItemColor(int row, COLORREF background, COLORREF text) const
    {
        SKIN_LIST_ITEM_COLOR c = {background, text};
        return Int(SKIN_LCM_SETITEMCOLOR, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&c)) != 0;
    }
    bool GetSkinItemColor(int row, SKIN_LIST_ITEM_COLOR* colour) const
    {
        return Int(SKIN_LCM_GETITEMCOLOR, static_cast<WPARAM>(row),
                   reinterpret_cast<LPARAM>(colour)) != 0;
    }
    bool SetItemData(int row, LPARAM data) const
    {
        return Int(SKIN_LCM_SETITEMDATA, static_cast<WPARAM>(row), data) != 0;
    }
    LPARAM GetItemData(int row) const
    {
        return SendMessage(SKIN_LCM_GETITEMDATA, static_cast<WPARAM>(row));
    }
    void DeleteAllItems() const { SendMessage(SKIN_LCM_DELETEALLITEMS); }
    void SetSkinItemHeight(int height) const
    {
        SendMessage(SKIN_LCM_SETITEMHEIGHT, static_cast<WPARAM>(height));
    }
    int GetSkinItemHeight() const { return Int(SKIN_LCM_GETITEMHEIGHT); }

protected:
    int Int(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return static_cast<int>(SendMessage(msg, wParam, lParam));
    }
};

// The player list: rows by player id, the user's own row always first,
// friends marked in their colour, sorting by column, and the player menu's
// commands given to the overridables.
typedef HWND (*PFN_GlazelShowPlayInfo)(HWND list, uint64_t id);

class CPlayerListCtrl : public CSkinListCtrl {
public:
    // The control calls this object's overridables.
    bool Create(DWORD style, const RECT& rect, HWND parent, UINT id)
    {
        return CreateEx(0, GLAZEL_LIST_CLASS, nullptr, style, rect, parent, id, this);
    }
    // Builds the columns from the skin (see SKIN_LIST_SKIN); OnBuildColFlag
    // is called before (built = false, the flags may be narrowed) and after.
    bool LoadSkin(const char* list, const char* info, const char* gameInfo, const char* attributes,
                  const char* fifth, void* skinHandle) const
    {
        SKIN_LIST_SKIN s = {{list, info, gameInfo, attributes, fifth}, skinHandle};
        return Int(SKIN_LCM_LOADSKIN, 0, reinterpret_cast<LPARAM>(&s)) != 0;
    }
    int AddPlayer(const CPlayerListPlayerInfo& row) const
    {
        return Int(SKIN_LCM_ADDPLAYER, 0, reinterpret_cast<LPARAM>(&row));
    }
    int AddPlayers(const SKIN_LIST_ROW* rows, int count) const
    {
        return Int(SKIN_LCM_ADDPLAYERS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(rows));
    }
    bool RemovePlayer(uint64_t id) const
    {
        return Int(SKIN_LCM_REMOVEPLAYER, 0, reinterpret_cast<LPARAM>(&id)) != 0;
    }
    int FindPlayer(uint64_t id) const
    {
        return Int(SKIN_LCM_FINDPLAYER, 0, reinterpret_cast<LPARAM>(&id));
    }
    CPlayerListPlayerInfo* GetPlayer(int row) const
    {
        return reinterpret_cast<CPlayerListPlayerInfo*>(
            SendMessage(SKIN_LCM_GETPLAYER, static_cast<WPARAM>(row)));
    }
    bool SetStatus(int row, uint32_t status) const
    {
        return Int(SKIN_LCM_SETSTATUS, static_cast<WPARAM>(row), static_cast<LPARAM>(status)) != 0;
    }
    void RefreshItemData(int row) const { SendMessage(SKIN_LCM_REFRESHITEM, static_cast<WPARAM>(row)); }
    bool SortColumn(int column, bool ascending) const
    {
        return Int(SKIN_LCM_SORT, static_cast<WPARAM>(column), ascending) != 0;
    }
    // The column whose flag is given, ascending.
    bool SortColumnByFlag(DWORD flag) const
    {
        int column = FindColumn(flag);
        return column >= 0 && SortColumn(column, true);
    }
    int GetSortColumn() const
    {
        int column = static_cast<short>(LOWORD(SendMessage(SKIN_LCM_GETSORT)));
        return column;
    }
    bool GetSortAscending() const { return HIWORD(SendMessage(SKIN_LCM_GETSORT)) != 0; }
    void SetSelfID(uint64_t id) const { SendMessage(SKIN_LCM_SETSELFID, 0, reinterpret_cast<LPARAM>(&id)); }
    uint64_t GetSelfID() const { return Get64(SKIN_LCM_GETSELFID); }
    void SetRight(uint64_t rights) const
    {
        SendMessage(SKIN_LCM_SETRIGHT, 0, reinterpret_cast<LPARAM>(&rights));
    }
    uint64_t GetRight() const { return Get64(SKIN_LCM_GETRIGHT); }
    void SetFriends(const uint64_t* ids, int count) const
    {
        SendMessage(SKIN_LCM_SETFRIENDS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(ids));
    }
    int GetFriendCount() const { return Int(SKIN_LCM_GETFRIENDCOUNT); }
    bool IsFriend(uint64_t id) const
    {
        return Int(SKIN_LCM_ISFRIEND, 0, reinterpret_cast<LPARAM>(&id)) != 0;
    }
    void SetMenuPlayer(uint64_t id) const
    {
        SendMessage(SKIN_LCM_SETMENUPLAYER, 0, reinterpret_cast<LPARAM>(&id));
    }
    uint64_t GetMenuPlayer() const { return Get64(SKIN_LCM_GETMENUPLAYER); }
    void SetPictureFunctions(PFN_PlayerPicture profile, PFN_PlayerPicture head) const
    {
        SendMessage(SKIN_LCM_SETPICTUREFUNCS, reinterpret_cast<WPARAM>(profile),
                    reinterpret_cast<LPARAM>(head));
    }
    int GetSelectedRow() const { return Int(SKIN_LCM_GETSELECTED); }
    // A small pop-up with what the player's row holds; null when the list
    // has no such player (GlazelShowPlayInfo).
    HWND ShowPlayInfo(uint64_t id) const
    {
        HMODULE glazel = ::GetModuleHandleA("Glazel.dll");
        auto show = glazel ? reinterpret_cast<PFN_GlazelShowPlayInfo>(
                                 reinterpret_cast<void*>(::GetProcAddress(glazel, "GlazelShowPlayInfo")))
                           : nullptr;
        return show ? show(m_hWnd, id) : nullptr;
    }

    // Overridables, called by the control with the menu player's id.
    virtual void OnCall(uint64_t) { }
    virtual void OnInvite(uint64_t) { }
    virtual void OnAddFriend(uint64_t) { }
    virtual void OnDelFriend(uint64_t) { }
    virtual void OnKick(uint64_t) { }
    // The column flags the skin asks for, before (built false) the columns
    // are built, and once more after.
    virtual void OnBuildColFlag(DWORD& /*flags*/, bool /*built*/) { }

private:
    uint64_t Get64(UINT msg) const
    {
        uint64_t value = 0;
        SendMessage(msg, 0, reinterpret_cast<LPARAM>(&value));
        return value;
    }
};

// ---- The chat region ----

enum : UINT {
    // wParam COLORREF or (WPARAM)-1 for the region's text colour, lParam
    // const char* markup: "<font color = #rrggbb>" (spaces round "=" are
    // allowed) changes the colour, "</font>" returns to the default, "<br>"
    // ends the line; "&lt;", "&gt;", "&amp;", "&quot;" and "&nbsp;" stand
    // for their characters. Any other tag is dropped.
    SKIN_CHM_ADDTEXT = WM_USER + 0x640,
    SKIN_CHM_SETENABLE,     // wParam: the input and the send button
    SKIN_CHM_SPEAK,         // as a click on the send button
    SKIN_CHM_CLEARINPUT,
    SKIN_CHM_LOAD,          // lParam SKIN_LIST_SKIN* (texts[0] the region's attributes) -> TRUE
    SKIN_CHM_GETLINECOUNT,  // -> shown lines
    SKIN_CHM_GETLINE,       // wParam line, lParam SKIN_CHAT_LINE* -> TRUE
    SKIN_CHM_GETRUN,        // wParam MAKEWPARAM(line, run), lParam SKIN_CHAT_RUN* -> TRUE
    SKIN_CHM_GETLANGWND,    // -> the phrase list window
};

struct SKIN_CHAT_LINE {
    char* text;  // the line's plain text out
    int capacity;
    int runs;  // out: number of colour runs
};

struct SKIN_CHAT_RUN {
    char* text;
    int capacity;
    COLORREF colour;
};

// Child ids inside the chat region.
enum : UINT {
    CHAT_ID_INPUT = 101,
    CHAT_ID_SEND = 102,
    CHAT_ID_PHRASES = 103,
};

// The phrase list: a drop-down whose choice goes into the chat's input.
class CCommonLangWnd : public CWnd {
public:
    int AddString(const char* text) const
    {
        return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    }
    int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
};

// The text area, the input line with its send button and the phrase list.
class CChatRegionWnd : public CWnd {
public:
    bool Create(DWORD style, const RECT& rect, HWND parent, UINT id)
    {
        return CreateEx(0, GLAZEL_CHAT_CLASS, nullptr, style, rect, parent, id, this);
    }
    bool Load(const char* resource, const char* second, void* skinHandle, int flag) const
    {
        SKIN_LIST_SKIN s = {{resource, second, nullptr, nullptr, nullptr}, skinHandle};
        return SendMessage(SKIN_CHM_LOAD, static_cast<WPARAM>(flag), reinterpret_cast<LPARAM>(&s)) != 0;
    }
    void SetEnable(BOOL enable) const { SendMessage(SKIN_CHM_SETENABLE, static_cast<WPARAM>(enable)); }
    void AddText(const char* markup, COLORREF colour) const
    {
        SendMessage(SKIN_CHM_ADDTEXT, static_cast<WPARAM>(colour), reinterpret_cast<LPARAM>(markup));
    }
    void OnSpeakClick() const { SendMessage(SKIN_CHM_SPEAK); }
    void ClearInputEdit() const { SendMessage(SKIN_CHM_CLEARINPUT); }
    CCommonLangWnd* GetWndLang()
    {
        if (!m_lang.m_hWnd && IsWindow())
            m_lang.Attach(reinterpret_cast<HWND>(SendMessage(SKIN_CHM_GETLANGWND)));
        return m_lang.m_hWnd ? &m_lang : nullptr;
    }

    // Called with the input's text when the user sends; the answer is the
    // send's result (0 sent).
    virtual int SendText(const char* /*text*/) { return 0; }

private:
    CCommonLangWnd m_lang;
};

// ---- The message strip ----

// A message as the strip shows it; texts are copied by AddMsg.
struct CSysMsg {
    CString title;
    CString text;
    DWORD showMs = 0;
    int kind = 0;  // 0 system, 1 custom
};

struct SKIN_SYSMSG {
    const char* title;
    const char* text;
    DWORD showMs;
    int kind;
};

enum : UINT {
    SKIN_SMM_ADDMSG = WM_USER + 0x660,  // lParam SKIN_SYSMSG*
    SKIN_SMM_SETMSGCOLOR,               // wParam kind, lParam SKIN_SYSMSG_COLOR*
    SKIN_SMM_GETMSGCOLOR,               // wParam kind, lParam SKIN_SYSMSG_COLOR* out
    SKIN_SMM_SETSCROLL,                 // lParam SKIN_SCROLL_SETTINGS*
    SKIN_SMM_GETSCROLL,                 // lParam SKIN_SCROLL_SETTINGS* out
    SKIN_SMM_GETMSGCOUNT,               // -> messages waiting or shown
    SKIN_SMM_GETCURRENT,                // lParam SKIN_SYSMSG_TEXT* -> TRUE while one is shown
};

struct SKIN_SYSMSG_COLOR {
    COLORREF text;  // (COLORREF)-1 keeps the current one
    COLORREF link;
};

struct SKIN_SCROLL_SETTINGS {
    int direction;  // 0 upward, 1 leftward
    int step;       // pixels per tick
    int timerMs;    // tick
};

struct SKIN_SYSMSG_TEXT {
    char* text;  // "title: text"
    int capacity;
    int kind;
};

// One message of a windowless strip, read back into the caller's buffers.
struct SKIN_STRIP_MSG {
    char* title;
    int titleCapacity;
    char* text;
    int textCapacity;
    DWORD showMs;
    int kind;
};

// The windowless strip inside Glazel.dll (GlazelCreateScrollStrip). It lives
// on a rectangle of a host window: it sets its own timer on the host (a timer
// procedure, so the host's WM_TIMER never sees it), invalidates only its
// rectangle on every step without erasing, and paints when the host asks.
// Messages come round in turn: each enters from the far edge (the first one
// starts in place), holds at the near edge for its show time, then runs out.
class IGlazelScrollStrip {
public:
    virtual void Release() = 0;
    virtual void Init(HWND host, const RECT& rect) = 0;
    virtual void AddMsg(const SKIN_SYSMSG& msg) = 0;
    virtual void SetMsgColor(int kind, COLORREF text, COLORREF link) = 0;
    virtual SKIN_SYSMSG_COLOR GetMsgColor(int kind) const = 0;
    virtual void SetBkColor(COLORREF colour) = 0;
    virtual COLORREF GetBkColor() const = 0;
    virtual void SetAlpha(int alpha) = 0;
    virtual int GetAlpha() const = 0;
    virtual void SetScroll(const SKIN_SCROLL_SETTINGS& scroll) = 0;
    virtual SKIN_SCROLL_SETTINGS GetScroll() const = 0;
    virtual void SetFont(HFONT font) = 0;
    virtual void Tick() = 0;
    virtual void Paint(HDC target, HDC background) = 0;
    virtual BOOL HitTest(POINT point) const = 0;
    virtual BOOL OnLButtonDown(POINT point) = 0;
    virtual BOOL OnLButtonUp(POINT point) = 0;
    virtual void OnMouseLeave() = 0;
    virtual int GetMsgCount() const = 0;
    virtual BOOL GetMsg(int index, SKIN_STRIP_MSG& out) const = 0;
    virtual int GetCurrent() const = 0;
    virtual int GetOffset() const = 0;
    virtual RECT GetRect() const = 0;
    virtual BOOL IsTimerRunning() const = 0;

protected:
    ~IGlazelScrollStrip() = default;
};
typedef IGlazelScrollStrip* (*PFN_GlazelCreateScrollStrip)(void);

// A strip that moves its content by step pixels every tick. With a window
// (created as "sysmsgwnd") the methods are messages to it; without one, Init
// puts it on a host's rectangle and the methods go to the windowless strip,
// which is made on first use once Glazel.dll is loaded.
class CScrollWnd : public CWnd {
public:
    CScrollWnd() = default;
    ~CScrollWnd() override
    {
        if (m_strip)
            m_strip->Release();
    }
    CScrollWnd(const CScrollWnd&) = delete;
    CScrollWnd& operator=(const CScrollWnd&) = delete;

    void SetScroll(int direction, int step, int timerMs) const
    {
        SKIN_SCROLL_SETTINGS s = {direction, step, timerMs};
        if (!m_hWnd) {
            if (IGlazelScrollStrip* strip = Strip())
                strip->SetScroll(s);
            return;
        }
        SendMessage(SKIN_SMM_SETSCROLL, 0, reinterpret_cast<LPARAM>(&s));
    }
    SKIN_SCROLL_SETTINGS GetScroll() const
    {
        SKIN_SCROLL_SETTINGS s = {};
        if (!m_hWnd) {
            if (IGlazelScrollStrip* strip = Strip())
                s = strip->GetScroll();
            return s;
        }
        SendMessage(SKIN_SMM_GETSCROLL, 0, reinterpret_cast<LPARAM>(&s));
        return s;
    }

    // Windowless: the strip on `rect` of `host` (host client coordinates).
    // Again with a new rectangle it keeps its messages and their place.
    bool Init(HWND host, const RECT& rect) const
    {
        IGlazelScrollStrip* strip = Strip();
        if (!strip)
            return false;
        strip->Init(host, rect);
        return true;
    }
    void AddMsg(const CSysMsg& msg) const
    {
        SKIN_SYSMSG m = {msg.title, msg.text, msg.showMs, msg.kind};
        if (IGlazelScrollStrip* strip = Strip())
            strip->AddMsg(m);
    }
    // A colour of (COLORREF)-1 keeps the current one.
    void SetMsgColor(int kind, COLORREF text, COLORREF link) const
    {
        if (IGlazelScrollStrip* strip = Strip())
            strip->SetMsgColor(kind, text, link);
    }
    SKIN_SYSMSG_COLOR GetMsgColor(int kind) const
    {
        IGlazelScrollStrip* strip = Strip();
        return strip ? strip->GetMsgColor(kind) : SKIN_SYSMSG_COLOR{0, 0};
    }
    void SetBkColor(COLORREF colour) const
    {
        if (IGlazelScrollStrip* strip = Strip())
            strip->SetBkColor(colour);
    }
    COLORREF GetBkColor() const
    {
        IGlazelScrollStrip* strip = Strip();
        return strip ? strip->GetBkColor() : 0;
    }
    // 0 (background not shown) to 255 (opaque).
    void SetAlpha(int alpha) const
    {
        if (IGlazelScrollStrip* strip = Strip())
            strip->SetAlpha(alpha);
    }
    int GetAlpha() const
    {
        IGlazelScrollStrip* strip = Strip();
        return strip ? strip->GetAlpha() : 0;
    }
    // The font stays the caller's; a strip with a window takes WM_SETFONT.
    void SetFont(HFONT font, bool redraw = true) const
    {
        if (m_hWnd)
            CWnd::SetFont(font, redraw);
        else if (IGlazelScrollStrip* strip = Strip())
            strip->SetFont(font);
    }
    // One step, as the strip's timer takes it.
    void OnTimer() const
    {
        if (IGlazelScrollStrip* strip = Strip())
            strip->Tick();
    }
    // The strip's rectangle from `background` (same coordinates as target),
    // the background colour over it at the alpha, then the current message.
    void Paint(HDC target, HDC background) const
    {
        if (IGlazelScrollStrip* strip = Strip())
            strip->Paint(target, background);
    }
    bool HitTest(POINT point) const
    {
        IGlazelScrollStrip* strip = Strip();
        return strip && strip->HitTest(point);
    }
    // True when the strip takes the press (or the release of its press).
    bool OnLButtonDown(POINT point) const
    {
        IGlazelScrollStrip* strip = Strip();
        return strip && strip->OnLButtonDown(point);
    }
    bool OnLButtonUp(POINT point) const
    {
        IGlazelScrollStrip* strip = Strip();
        return strip && strip->OnLButtonUp(point);
    }
    void OnMouseLeave() const
    {
        if (IGlazelScrollStrip* strip = Strip())
            strip->OnMouseLeave();
    }
    int GetMsgCount() const
    {
        IGlazelScrollStrip* strip = Strip();
        return strip ? strip->GetMsgCount() : 0;
    }
    // The message at `index` in the order added; an empty one when none.
    CSysMsg GetMsg(int index) const
    {
        CSysMsg out;
        char title[512] = {};
        char text[512] = {};
        SKIN_STRIP_MSG m = {title, static_cast<int>(sizeof title), text,
                            static_cast<int>(sizeof text), 0, 0};
        IGlazelScrollStrip* strip = Strip();
        if (strip && strip->GetMsg(index, m)) {
            out.title = title;
            out.text = text;
            out.showMs = m.showMs;
            out.kind = m.kind;
        }
        return out;
    }
    // The index of the message shown, -1 with none.
    int GetCurrent() const
    {
        IGlazelScrollStrip* strip = Strip();
        return strip ? strip->GetCurrent() : -1;
    }
    // Where the message shown starts, from the strip's left (leftward) or
    // top (upward) edge.
    int GetOffset() const
    {
        IGlazelScrollStrip* strip = Strip();
        return strip ? strip->GetOffset() : 0;
    }
    RECT GetRect() const
    {
        IGlazelScrollStrip* strip = Strip();
        return strip ? strip->GetRect() : RECT{0, 0, 0, 0};
    }
    bool IsTimerRunning() const
    {
        IGlazelScrollStrip* strip = Strip();
        return strip && strip->IsTimerRunning();
    }

private:
    IGlazelScrollStrip* Strip() const
    {
        if (!m_strip) {
            HMODULE glazel = ::GetModuleHandleA("Glazel.dll");
            auto create = glazel ? reinterpret_cast<PFN_GlazelCreateScrollStrip>(
                                       reinterpret_cast<void*>(::GetProcAddress(glazel, "GlazelCreateScrollStrip")))
                                 : nullptr;
            if (create)
                m_strip = create();
        }
        return m_strip;
    }

    mutable IGlazelScrollStrip* m_strip = nullptr;
};

// The message strip: messages one after the other, each for its show time.
class CSysMsgWnd : public CScrollWnd {
public:
    void AddMsg(CSysMsg msg) const
    {
        SKIN_SYSMSG m = {msg.title, msg.text, msg.showMs, msg.kind};
        SendMessage(SKIN_SMM_ADDMSG, 0, reinterpret_cast<LPARAM>(&m));
    }
    void SetMsgColor(int kind, COLORREF text, COLORREF link) const
    {
        SKIN_SYSMSG_COLOR c = {text, link};
        SendMessage(SKIN_SMM_SETMSGCOLOR, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(&c));
    }
    SKIN_SYSMSG_COLOR GetMsgColor(int kind) const
    {
        SKIN_SYSMSG_COLOR c = {};
        SendMessage(SKIN_SMM_GETMSGCOLOR, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(&c));
        return c;
    }
    int GetMsgCount() const { return static_cast<int>(SendMessage(SKIN_SMM_GETMSGCOUNT)); }
};
