/*
 * Wraps the system's standard and common controls so that each method sends one message, or a few,
 * to the window behind the object. The Create methods pass a window class name to CreateEx; the
 * progress bar, tool tip and tree view first call FxInitCommonControls, because their classes must
 * be registered before a window can be made from them. Later calls turn typed arguments into
 * WPARAM and LPARAM and turn the answer back, and nothing is cached, so the control itself holds
 * the state. Tool tip calls share FillToolInfo, so that a tool is named the same way each time.
 */
#include "fx/controls.h"

void FxInitCommonControls()
{
    // Set only when registration succeeds, so after a failure the next Create tries again.
    static bool done = false;
    if (done)
        return;
    INITCOMMONCONTROLSEX init = {sizeof init,
                                 ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS | ICC_TREEVIEW_CLASSES |
                                     ICC_BAR_CLASSES};
    done = InitCommonControlsEx(&init) != FALSE;
}

bool CButton::Create(const char* text, DWORD style, const RECT& rect, HWND parent, UINT id)
{
    // BUTTON, like EDIT, COMBOBOX and STATIC, is a class the system registers itself, so this
    // needs no FxInitCommonControls.
    return CreateEx(0, "BUTTON", text, style, rect, parent, id);
}

bool CEdit::Create(DWORD style, const RECT& rect, HWND parent, UINT id)
{
    return CreateEx(WS_EX_CLIENTEDGE, "EDIT", "", style, rect, parent, id);
}

bool CComboBox::Create(DWORD style, const RECT& rect, HWND parent, UINT id)
{
    return CreateEx(0, "COMBOBOX", "", style, rect, parent, id);
}

// Unlike AddString, this does not sort, even in a CBS_SORT box. An index of -1 appends; a failure
// comes back as a negative code.
int CComboBox::InsertString(int index, const char* text) const
{
    return static_cast<int>(
        SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
}

// Asks for the length first, because CB_GETLBTEXT takes no buffer size and writes the whole item
// plus its terminator. A bad index and an empty item both give an empty string.
CString CComboBox::GetLBText(int index) const
{
    CString text;
    int length = static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index)));
    if (length == CB_ERR || length <= 0)
        return text;
    char* buffer = text.GetBuffer(length);
    SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
    text.ReleaseBuffer();
    return text;
}

// The search begins after start and wraps round, so -1 covers the whole list from the top. The
// whole text must match, ignoring case; CB_ERR means no match.
int CComboBox::FindStringExact(int start, const char* text) const
{
    return static_cast<int>(SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(start),
                                        reinterpret_cast<LPARAM>(text)));
}

// Matches by prefix, not the whole text: "Re" selects "Red" if that is the first match after
// start. Without a match the selection stays as it was and CB_ERR is returned.
int CComboBox::SelectString(int start, const char* text) const
{
    return static_cast<int>(
        SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
}

bool CStatic::Create(const char* text, DWORD style, const RECT& rect, HWND parent, UINT id)
{
    return CreateEx(0, "STATIC", text, style, rect, parent, id);
}

// Returns the picture shown before, which the control does not delete; the caller decides what
// becomes of it.
HBITMAP CStatic::SetBitmap(HBITMAP bitmap) const
{
    return reinterpret_cast<HBITMAP>(
        SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
}

HICON CStatic::SetIcon(HICON icon) const
{
    return reinterpret_cast<HICON>(
        SendMessage(STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)));
}

bool CProgressCtrl::Create(DWORD style, const RECT& rect, HWND parent, UINT id)
{
    FxInitCommonControls();
    return CreateEx(0, PROGRESS_CLASSA, "", style, rect, parent, id);
}

void CProgressCtrl::GetRange(int& lower, int& upper) const
{
    // Zeroed so that both limits read 0 if the message fills nothing in. The TRUE passed below
    // only selects which limit is the return value, which is ignored here.
    PBRANGE range = {};
    SendMessage(PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    lower = range.iLow;
    upper = range.iHigh;
}

bool CToolTipCtrl::Create(HWND parent, DWORD style)
{
    FxInitCommonControls();
    CRect none(0, 0, 0, 0);
    if (!CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSA, "",
                  WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP | style, none, parent, 0))
        return false;
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return true;
}

// The control finds a tool by the pair hwnd and uId, so adding, updating and reading must all
// build it here. TTF_IDISHWND says that uId is a window handle, and TTF_SUBCLASS lets the tip
// watch the tool's mouse messages itself. Giving the tool another parent after AddTool changes the
// pair, and later lookups miss it.
void CToolTipCtrl::FillToolInfo(TOOLINFOA& info, HWND tool) const
{
    info = {};
    // The size without the trailing reserved field, which the system's
    // version-5 controls do not accept.
    info.cbSize = TTTOOLINFOA_V2_SIZE;
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = ::GetParent(tool);
    info.uId = reinterpret_cast<UINT_PTR>(tool);
}

bool CToolTipCtrl::AddTool(HWND tool, const char* text) const
{
    TOOLINFOA info;
    FillToolInfo(info, tool);
    info.lpszText = const_cast<char*>(text ? text : "");
    return SendMessage(TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info)) != 0;
}

void CToolTipCtrl::UpdateTipText(HWND tool, const char* text) const
{
    TOOLINFOA info;
    FillToolInfo(info, tool);
    info.lpszText = const_cast<char*>(text ? text : "");
    SendMessage(TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&info));
}

CString CToolTipCtrl::GetText(HWND tool) const
{
    TOOLINFOA info;
    FillToolInfo(info, tool);
    // Starts zeroed, so a tool that was never added reads as an empty string.
    char buffer[1024] = {};
    info.lpszText = buffer;
    SendMessage(TTM_GETTEXTA, sizeof buffer, reinterpret_cast<LPARAM>(&info));
    return CString(buffer);
}

bool CTreeCtrl::Create(DWORD style, const RECT& rect, HWND parent, UINT id)
{
    FxInitCommonControls();
    return CreateEx(0, WC_TREEVIEWA, "", style, rect, parent, id);
}

HTREEITEM CTreeCtrl::InsertItem(const char* text, HTREEITEM parent, HTREEITEM after) const
{
    return InsertItem(text, 0, parent, after);
}

HTREEITEM CTreeCtrl::InsertItem(const char* text, LPARAM data, HTREEITEM parent,
                                HTREEITEM after) const
{
    TVINSERTSTRUCTA insert = {};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    // The mask names the fields the tree reads; a field filled in without its flag would be
    // ignored.
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = const_cast<char*>(text ? text : "");
    insert.item.lParam = data;
    return reinterpret_cast<HTREEITEM>(
        SendMessage(TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

bool CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) const
{
    TVITEMA info = {};
    info.mask = TVIF_PARAM;
    info.hItem = item;
    info.lParam = static_cast<LPARAM>(data);
    return SendMessage(TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&info)) != 0;
}

// Returns 0 both for a failed lookup and for an item whose stored value is 0.
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const
{
    TVITEMA info = {};
    info.mask = TVIF_PARAM;
    info.hItem = item;
    if (!SendMessage(TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&info)))
        return 0;
    return static_cast<DWORD_PTR>(info.lParam);
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const
{
    // Holds 511 characters and the terminator; longer item text is cut.
    char buffer[512] = {};
    TVITEMA info = {};
    info.mask = TVIF_TEXT;
    info.hItem = item;
    info.pszText = buffer;
    info.cchTextMax = sizeof buffer;
    if (!SendMessage(TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&info)))
        return CString();
    return CString(buffer);
}

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM item, UINT code) const
{
    return reinterpret_cast<HTREEITEM>(
        SendMessage(TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}
