/*
 * Builds the windows that frame the room content: a caption strip with a read-only text and a
 * close button, a sheet that stacks this strip above a two-pane splitter, the splitter's right
 * pane, and a background window holding a tab control. Sizes flow downwards from WM_SIZE, each
 * window placing its own children. The splitter and the tab control come from the skin engine, so
 * the windows that need them fail to create without it. After their children are made, the windows
 * join g_skinListeners, answer the engine's queries with the skin key for their handle, and leave
 * the list on destruction.
 */
#include "rooms/content_sheet.h"

#include "fx/gdi.h"
#include "outside/glazel/include/glazel_controls.h"
#include "shell/controls/skin_images.h"
#include "shell/skin_engine.h"
#include "shell/window_messages.h"

#include <commctrl.h>

#include <string>

namespace {

// Child window ids. The close button's id comes back in WM_COMMAND, where OnCommand compares it.
const UINT kCaptionId = 100;
const UINT kEditId = 256;
const UINT kCloseId = 257;
const UINT kSplitterId = 0xE800;
const UINT kLeftPaneId = 1;
const UINT kRightPaneId = 2;
const UINT kTabId = 1003;
const DWORD kTabStyleBits = 0x204;

// Gives out the key only when the asked window is the caller's own. A null handle never matches,
// even if `own` is null too, so a window not yet created claims nothing.
BOOL AnswerKey(HWND asked, HWND own, const char* key, CString& text, BOOL* skinIt)
{
    if (!asked || asked != own) {
        *skinIt = FALSE;
        return FALSE;
    }
    text = key;
    *skinIt = TRUE;
    return TRUE;
}

// Returns null when there is no engine or it lacks the creation entry. Callers handle that exactly
// like a control that could not be created.
HWND CreateEngineControl(void* object, const char* word, HWND parent, DWORD style, UINT id,
                         const RECT& rect, void* creation)
{
    CSkinEngine* engine = GetSkinImageEngine();
    if (!engine || !engine->SkinEngineCreateControl)
        return nullptr;
    return engine->SkinEngineCreateControl(object, word, parent, style, id, &rect, creation);
}

}  // namespace

// ---------------------------------------------------------------------------
// Caption strip

FX_BEGIN_MESSAGE_MAP(CRoomCaptionWnd, CWnd)
FX_ON_WM_CREATE(OnCreate)
FX_ON_WM_DESTROY(OnDestroy)
FX_ON_WM_SIZE(OnSize)
FX_ON_WM_ERASEBKGND(OnEraseBkgnd)
FX_END_MESSAGE_MAP()

int CRoomCaptionWnd::OnCreate(LPCREATESTRUCTA)
{
    // Returning -1 from WM_CREATE makes Windows destroy the window and the creating call fail; the
    // later checks rely on this too.
    if (Default() == -1)
        return -1;
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(::GetWindowLongPtrA(m_hWnd, GWLP_HINSTANCE));
    m_edit =
        ::CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_READONLY | ES_AUTOHSCROLL, 0, 0,
                          20, 20, m_hWnd, reinterpret_cast<HMENU>(kEditId), instance, nullptr);
    if (!m_edit)
        return -1;
    m_close = ::CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 16,
                                16, m_hWnd, reinterpret_cast<HMENU>(kCloseId), instance, nullptr);
    if (!m_close)
        return -1;
    // Registered last: the failure paths above return before this point, and both child handles
    // are ready to be compared in OnSkinQuery.
    CSkinChangeListener::Attach(&g_skinListeners);
    return 0;
}

void CRoomCaptionWnd::OnDestroy()
{
    // Stops queries from reaching this window before the default handling of its destruction.
    CSkinChangeListener::Detach();
    Default();
}

void CRoomCaptionWnd::OnSize(UINT, int, int)
{
    Layout();
}

// The button keeps its size, right-aligned and centred; the edit runs from
// x = 10 to the button.
void CRoomCaptionWnd::Layout()
{
    // WM_SIZE can arrive before OnCreate has made both children.
    if (!m_edit || !m_close)
        return;
    CRect client = GetClientRect();
    RECT button;
    ::GetWindowRect(m_close, &button);
    int bw = button.right - button.left;
    int bh = button.bottom - button.top;
    // In a client 200 wide with a 16 pixel button, the button starts at 184 and the edit runs from
    // 10 for 174 pixels.
    int bx = client.right - bw;
    ::MoveWindow(m_close, bx, (client.Height() - bh) / 2, bw, bh, TRUE);
    RECT edit;
    ::GetWindowRect(m_edit, &edit);
    // The edit keeps its present height and sits 5 pixels below centre: in a client 30 high, an
    // edit of 20 starts at 10. A strip too narrow for both gives the edit a width of 0.
    int eh = edit.bottom - edit.top;
    int width = bx - 10;
    ::MoveWindow(m_edit, 10, 5 + (client.Height() - eh) / 2, width > 0 ? width : 0, eh, TRUE);
}

// Cuts the button out of the clipping region before the default erase, so the background isn't
// painted over it and it doesn't flicker.
BOOL CRoomCaptionWnd::OnEraseBkgnd(HDC dc)
{
    if (m_close) {
        RECT button;
        ::GetWindowRect(m_close, &button);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&button), 2);
        ::ExcludeClipRect(dc, button.left, button.top, button.right, button.bottom);
    }
    return static_cast<BOOL>(Default());
}

BOOL CRoomCaptionWnd::OnCommand(WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (LOWORD(wParam) == kCloseId && HIWORD(wParam) == BN_CLICKED) {
        // The strip's parent is the sheet; the request goes one level further up, to the window
        // that is told to close the tab. Without such a window the click is still consumed.
        HWND grandparent = ::GetParent(GetParent());
        if (grandparent)
            ::SendMessageA(grandparent, WM_CLOSE_ROOM_TAB, 0, 0);
        result = 0;
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam, result);
}

// Builds a path from up to three parts: A, B and C give "所在房间: A > B > C". Without a second part
// the first stands alone, with no prefix, and the third is ignored. A null first part counts as
// empty.
void CRoomCaptionWnd::SetCaptionText(const char* first, const char* second, const char* third)
{
    first = first ? first : "";
    if (!second || !*second) {
        m_text = first;
    } else {
        m_text = "所在房间: ";
        m_text += first;
        m_text += " > ";
        m_text += second;
        if (third && *third) {
            m_text += " > ";
            m_text += third;
        }
    }
    // The text is also kept in m_text, so the call is valid before the windows exist.
    if (m_edit)
        ::SetWindowTextA(m_edit, m_text);
    if (IsWindow())
        Invalidate();
}

void CRoomCaptionWnd::EnableCloseButton(bool enable)
{
    if (m_close)
        ::EnableWindow(m_close, enable);
}

// The children are tested first. Any other handle falls through to the last AnswerKey, which
// accepts only the strip itself.
BOOL CRoomCaptionWnd::OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt)
{
    if (kind != SKIN_QUERY_NAME)
        return FALSE;
    if (window && window == m_close)
        return AnswerKey(window, m_close, "Lobby.Room.CaptionWnd.ClosBtn", text, skinIt);
    if (window && window == m_edit)
        return AnswerKey(window, m_edit, "Lobby.Room.CaptionWnd.Edit", text, skinIt);
    return AnswerKey(window, m_hWnd, "Lobby.Room.CaptionWnd", text, skinIt);
}

// ---------------------------------------------------------------------------
// Right pane

FX_BEGIN_MESSAGE_MAP(CContentSheetRightPane, CWnd)
FX_ON_WM_CREATE(OnCreate)
FX_ON_WM_DESTROY(OnDestroy)
FX_ON_WM_SIZE(OnSize)
FX_ON_WM_ERASEBKGND(OnEraseBkgnd)
FX_END_MESSAGE_MAP()

int CContentSheetRightPane::OnCreate(LPCREATESTRUCTA)
{
    if (Default() == -1)
        return -1;
    // OnSkinQuery can set m_bottomOffset from here on; LayoutChild uses the value it has at the
    // time.
    CSkinChangeListener::Attach(&g_skinListeners);
    return 0;
}

void CContentSheetRightPane::OnDestroy()
{
    CSkinChangeListener::Detach();
    Default();
}

void CContentSheetRightPane::OnSize(UINT, int, int)
{
    LayoutChild();
}

// Sizes the first child in Z order to the pane less m_bottomOffset, which comes off the width as
// well as the height: 400 by 300 with an offset of 5 gives 395 by 295. If nothing would be left,
// the child keeps its old place.
void CContentSheetRightPane::LayoutChild()
{
    HWND child = ::GetWindow(m_hWnd, GW_CHILD);
    CRect client = GetClientRect();
    int width = client.Width() - m_bottomOffset;
    int height = client.Height() - m_bottomOffset;
    if (child && width > 0 && height > 0)
        ::MoveWindow(child, 0, 0, width, height, TRUE);
}

BOOL CContentSheetRightPane::OnEraseBkgnd(HDC dc)
{
    // Only a visible child is cut out; where it is hidden, the pane must paint its whole
    // background itself.
    HWND child = ::GetWindow(m_hWnd, GW_CHILD);
    if (child && ::IsWindowVisible(child)) {
        RECT rect;
        ::GetWindowRect(child, &rect);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
        ::ExcludeClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    }
    return static_cast<BOOL>(Default());
}

BOOL CContentSheetRightPane::OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt)
{
    // For a foreign window only the name query may touch skinIt; for the other kinds it is left
    // alone.
    if (!window || window != m_hWnd) {
        if (kind == SKIN_QUERY_NAME)
            *skinIt = FALSE;
        return FALSE;
    }
    switch (kind) {
    case SKIN_QUERY_NAME: return AnswerKey(window, m_hWnd, "Lobby.Content.RightPane", text, skinIt);
    case SKIN_QUERY_ATTRIBUTES: {
        // Parsing works on a copy, so the engine's text isn't changed. If "bottomoffset" is absent
        // the earlier value stays, and a value that isn't a number becomes 0.
        std::string list = text.GetString();
        std::string key, value;
        while (ParseSkinAttr(list, key, value)) {
            if (key == "bottomoffset")
                m_bottomOffset = atoi(value.c_str());
        }
        // No WM_SIZE follows a change of attributes, so the child is placed again here.
        LayoutChild();
        return TRUE;
    }
    case SKIN_QUERY_RELAYOUT: {
        HWND parent = GetParent();
        if (parent) {
            RECT rect;
            ::GetClientRect(parent, &rect);
            // Fills the parent's client area; when that changes the size, the resulting WM_SIZE
            // places the child.
            MoveWindow(rect);
        }
        return TRUE;
    }
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// Content sheet

FX_BEGIN_MESSAGE_MAP(CContentSheetWnd, CWnd)
FX_ON_WM_CREATE(OnCreate)
FX_ON_WM_DESTROY(OnDestroy)
FX_ON_WM_SIZE(OnSize)
FX_ON_WM_ERASEBKGND(OnEraseBkgnd)
FX_END_MESSAGE_MAP()

CContentSheetWnd::CContentSheetWnd() = default;

CContentSheetWnd::~CContentSheetWnd()
{
    // The sheet owns the splitter object. OnCreate resets the pointer after a failed creation, so
    // the object isn't deleted twice.
    delete m_splitter;
}

int CContentSheetWnd::OnCreate(LPCREATESTRUCTA)
{
    if (Default() == -1)
        return -1;
    // A placeholder size for all the children; OnSize and the splitter give them their real
    // places.
    RECT small = {0, 0, 20, 20};
    if (!m_caption.Create(nullptr, "", WS_CHILD | WS_VISIBLE, small, m_hWnd, kCaptionId))
        return -1;
    m_splitter = new CSkinSplitWnd;
    SKIN_SPLIT_CREATE creation = {1, 2, 0};
    m_splitterWnd = CreateEngineControl(m_splitter, "SplitterWnd", m_hWnd, WS_CHILD | WS_VISIBLE,
                                        kSplitterId, small, &creation);
    if (!m_splitterWnd) {
        // Deleted and cleared together, because OnSkinQuery and the destructor both test this
        // pointer.
        delete m_splitter;
        m_splitter = nullptr;
        return -1;
    }
    m_splitter->SetColumnInfo(0, 290, 0);
    m_splitter->SetColWidth(0, 290, 5000);
    // The game-list pane is id 1 in pane (0, 0), the right pane id 2 in
    // pane (0, 1); the sheet goes on without either.
    HWND left = m_splitter->GetPane(0, 0);
    // If creation fails, whatever was made is torn down, and GetGameTreeWnd then answers null.
    if (left && !m_leftPane.Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, small,
                                   left, kLeftPaneId))
        m_leftPane.DestroyWindow();
    HWND right = m_splitter->GetPane(0, 1);
    if (right)
        m_rightPane.Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, small, right,
                           kRightPaneId);
    CSkinChangeListener::Attach(&g_skinListeners);
    return 0;
}

// Also passed to the left pane, a member object that exists before its window does, so no window
// is needed for this call.
void CContentSheetWnd::SetOwner(COwnerCallback* owner)
{
    m_owner = owner;
    m_leftPane.SetOwner(owner);
}

void CContentSheetWnd::SetUserContext(LOBBY_USER_CONTEXT* context)
{
    m_context = context;
    m_leftPane.SetUserContext(context);
}

HWND CContentSheetWnd::GetGameTreeWnd() const
{
    // Null before the left pane is created and after it has gone, so callers must test the answer.
    return m_leftPane.IsWindow() ? m_leftPane.GetGameTreeWnd() : nullptr;
}

void CContentSheetWnd::OnDestroy()
{
    CSkinChangeListener::Detach();
    Default();
}

void CContentSheetWnd::OnSize(UINT, int cx, int cy)
{
    int top = 0;
    if (m_caption.IsWindow()) {
        // The strip keeps the height it has now and takes the full width; the splitter gets the
        // rest. With 500 pixels and a strip of 30, the splitter is 470 high from y = 30. A sheet
        // lower than the strip gives it height 0.
        CRect strip = m_caption.GetWindowRect();
        top = strip.Height();
        m_caption.MoveWindow(0, 0, cx, top);
    }
    if (m_splitterWnd)
        ::MoveWindow(m_splitterWnd, 0, top, cx, cy - top > 0 ? cy - top : 0, TRUE);
}

BOOL CContentSheetWnd::OnEraseBkgnd(HDC)
{
    // Reports the background as erased without painting, since the strip and the splitter cover
    // the client area.
    return TRUE;
}

BOOL CContentSheetWnd::OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt)
{
    if (kind != SKIN_QUERY_NAME)
        return FALSE;
    if (window && window == m_hWnd)
        return AnswerKey(window, m_hWnd, "Lobby.Content.SheetWnd", text, skinIt);
    // The handle the engine returned may differ from the splitter object's own. Only when they
    // differ does the object's window get the splitter key; if they are the same, the plain branch
    // below answers.
    if (window && m_splitter && window == m_splitter->GetSafeHwnd() && window != m_splitterWnd)
        return AnswerKey(window, window, "Lobby.Content.SplitterWnd", text, skinIt);
    if (window && m_splitter &&
        (window == m_splitterWnd || window == m_splitter->GetPane(0, 0) ||
         window == m_splitter->GetPane(0, 1))) {
        // The splitter's own windows stay plain.
        text = "NoBorderWnd";
        *skinIt = FALSE;
        // TRUE with skinIt FALSE is a definite answer not to skin the window, unlike the FALSE at
        // the end, which means that the window isn't known here.
        return TRUE;
    }
    *skinIt = FALSE;
    return FALSE;
}

// ---------------------------------------------------------------------------
// Tab background

FX_BEGIN_MESSAGE_MAP(CContentTopBKWnd, CWnd)
FX_ON_WM_CREATE(OnCreate)
FX_ON_WM_DESTROY(OnDestroy)
FX_ON_WM_SIZE(OnSize)
FX_ON_WM_ERASEBKGND(OnEraseBkgnd)
FX_END_MESSAGE_MAP()

CContentTopBKWnd::CContentTopBKWnd() : m_tab(new CSkinTabCtrl)
{ }

CContentTopBKWnd::~CContentTopBKWnd()
{
    // The tab object goes before the image list it was given. A tab control doesn't destroy its
    // image list, so this class has to.
    delete m_tab;
    if (m_images)
        ImageList_Destroy(m_images);
}

// Can be called repeatedly; the list is made once. It starts empty and grows by 255 images at a
// time. Call it before the window is created, because OnCreate is where the tab receives the list.
bool CContentTopBKWnd::CreateImageList()
{
    if (!m_images)
        m_images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 255);
    return m_images != nullptr;
}

int CContentTopBKWnd::OnCreate(LPCREATESTRUCTA)
{
    if (Default() == -1)
        return -1;
    RECT rect = {0, 0, 200, 20};
    if (!CreateEngineControl(m_tab, "tabctrl", m_hWnd, WS_CHILD | WS_VISIBLE | kTabStyleBits,
                             kTabId, rect, nullptr))
        return -1;
    if (m_images)
        m_tab->SetImageList(m_images);
    CSkinChangeListener::Attach(&g_skinListeners);
    return 0;
}

void CContentTopBKWnd::OnDestroy()
{
    CSkinChangeListener::Detach();
    Default();
}

void CContentTopBKWnd::OnSize(UINT, int cx, int cy)
{
    if (!m_tab->IsWindow())
        return;
    CRect tab = m_tab->GetWindowRect();
    // Leaves 8 pixels on the left and 200 on the right: 1000 wide gives a tab of 792. The tab
    // keeps its height and rests on the lower edge, so 25 high in 40 starts at y = 15.
    int width = cx - 200 - 8;
    m_tab->MoveWindow(8, cy - tab.Height(), width > 0 ? width : 0, tab.Height());
}

BOOL CContentTopBKWnd::OnEraseBkgnd(HDC dc)
{
    // The tab paints its own area; erasing beneath it would make it flicker.
    if (m_tab->IsWindow()) {
        CRect tab = m_tab->GetWindowRect();
        ScreenToClient(&tab);
        ::ExcludeClipRect(dc, tab.left, tab.top, tab.right, tab.bottom);
    }
    return static_cast<BOOL>(Default());
}

BOOL CContentTopBKWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // Notifications from the tab are passed on unchanged, so the parent can react to tab changes
    // although the tab isn't its direct child. The parent's answer is dropped, and the base class
    // still handles the message and sets the result.
    if (header && m_tab->IsWindow() && header->hwndFrom == m_tab->m_hWnd) {
        HWND parent = GetParent();
        if (parent)
            ::SendMessageA(parent, WM_NOTIFY, wParam, lParam);
    }
    return CWnd::OnNotify(wParam, lParam, result);
}

BOOL CContentTopBKWnd::OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt)
{
    if (kind != SKIN_QUERY_NAME)
        return FALSE;
    // The tab is tested through IsWindow, since its handle means nothing before creation or after
    // destruction.
    if (window && m_tab->IsWindow() && window == m_tab->m_hWnd)
        return AnswerKey(window, window, "Lobby.ContentWnd.TopTab", text, skinIt);
    return AnswerKey(window, m_hWnd, "Lobby.Content.TabBKWnd", text, skinIt);
}
