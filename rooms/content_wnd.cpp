/*
 * Drives a tabbed window in which tab 0 is the home page and later tabs are game rooms; each tab's
 * item data points to a ROOM_TAB_RECORD that holds the page window and is freed with it by
 * ReleaseTab. A room arrives in two steps: PrepareRoom builds its window and parks the record in
 * m_pending, then ShowPendingRoom gives it a tab. Switching tabs saves the splitter state in the
 * record being left and restores it from the one being shown. Lost rooms queue in m_losses and are
 * handled singly while m_closing and m_handling are clear; WM_ROOM_EVENT_NEXT restarts the queue.
 */
#include "rooms/content_wnd.h"

#include "core/base/program_folder.h"
#include "core/room/room_api.h"
#include "fx/gdi.h"
#include "outside/glazel/include/glazel_controls.h"
#include "res/shell_res.h"
#include "rooms/exit_room_dlg.h"
#include "rooms/skin_tree.h"
#include "rooms/game_tree_node.h"
#include "rooms/load_word.h"
#include "shell/home_page.h"
#include "shell/notices.h"
#include "shell/window_messages.h"

#include <commctrl.h>
#include <shellapi.h>

#include <ctime>
#include <string>

namespace {

const UINT kBackgroundId = 1001;
const UINT kSheetId = 1001;
const UINT kTabWndId = 1;
// Starting value of a new record's hidePaneSize; ShowTab hands it to the splitter when the left
// column is to be hidden, and HideTab later replaces it with the size in use.
const int kHidePaneSize = 290;
// With this bit in the user's rights, UpdateCaption adds the exact number of players to the load
// word.
const uint64_t kRightsShowCounts = 0x80;
const UINT kMenuClose = 1;

typedef HICON(__stdcall* PFN_GetGameTreeIco)(int, int);

// A room counts as playing when the low byte of its state word is 3 (the
// flag 0x100 beside it does not change that).
bool IsPlayingState(int answer)
{
    // QueryPlayerState leaves -1 when no listener answers, which counts as not playing. For
    // example 0x103 & 0xFF is 3, so the room is playing, while 0x102 gives 2 and is not.
    return answer != -1 && (answer & 0xFF) == 3;
}

}  // namespace

FX_BEGIN_MESSAGE_MAP(CContentWnd, CWnd)
FX_ON_WM_CREATE(OnCreate)
FX_ON_WM_DESTROY(OnDestroy)
FX_ON_WM_SIZE(OnSize)
FX_ON_WM_ERASEBKGND(OnEraseBkgnd)
FX_ON_MESSAGE(WM_CLOSE_ROOM_TAB, OnCloseRoomTab)
FX_ON_COMMAND(kMenuClose, OnMenuClose)
FX_ON_MESSAGE(WM_SELECT_ROOM_TAB, OnSelectRoomTab)
FX_ON_MESSAGE(WM_ROOM_CLOSED, OnRoomClosed)
FX_ON_MESSAGE(WM_ROOM_EVENT_NEXT, OnRoomEventNext)
FX_END_MESSAGE_MAP()

CContentWnd::CContentWnd()
{
    m_loginLine = "登录时间:未登录";
}

CContentWnd::~CContentWnd()
{
    // The window has to go while the members still exist, because OnDestroy works on the tab
    // strip, the notices and the floating window.
    if (IsWindow())
        DestroyWindow();
    // A record that was prepared but never shown has no tab, so the loop in OnDestroy cannot reach
    // it. At other times the pointer is null and delete does nothing.
    delete m_pending;
}

bool CContentWnd::Create(HWND parent, const RECT& rect, UINT id)
{
    return CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, id);
}

// Keeps pointers into the context, so it must outlive this window. Call it before Create: the home
// page is made during WM_CREATE and gets its login record only if m_context is already set.
void CContentWnd::SetUserContext(LOBBY_USER_CONTEXT* context)
{
    m_context = context;
    m_loginInfo = context ? &context->loginInfo.login : nullptr;
    m_publicCfg = context ? &context->loginInfo.publicCfg : nullptr;
    m_sheet.SetUserContext(context);
}

HWND CContentWnd::GetGameTreeWnd() const
{
    return m_sheet.GetGameTreeWnd();
}

int CContentWnd::OnCreate(LPCREATESTRUCTA)
{
    // A -1 from here or from the steps below makes window creation fail.
    if (Default() == -1)
        return -1;
    if (!m_topBk.CreateImageList())
        return -1;
    // Must come right after the list is made and before any other icon is added: the home tab and
    // rooms without an icon of their own refer to this one as image 0.
    LoadCommonIcon();
    // Placeholder size for both children. OnSize stretches the background's width but keeps
    // whatever height that window has, and gives the rest to the sheet.
    RECT small = {0, 0, 200, 20};
    if (!m_topBk.Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, small, m_hWnd,
                        kBackgroundId))
        return -1;
    if (!m_sheet.Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, small, m_hWnd,
                        kSheetId))
        return -1;
    m_sheet.SetOwner(this);
    // A missing home page does not fail the window; the tab is selected only when it was really
    // inserted.
    if (AddHomeTab())
        MakeCurrent(0);
    CreateFloatMsgWnd();
    // Attached last, since the event handler uses the caption and the tabs, which do not exist
    // before this point.
    CSkinChangeListener::Attach(&g_skinListeners);
    CEventListener::Attach(&g_listeners);
    return 0;
}

// Image 0: Pendrake's tree icon, else the program's own first icon.
void CContentWnd::LoadCommonIcon()
{
    // The name is joined on directly, so the folder has to end with a separator.
    std::string path = ProgramFolder() + "common\\Pendrake.dll";
    m_common = ::LoadLibraryA(path.c_str());
    HICON icon = nullptr;
    // Tells whether the icon belongs to someone else. Icons from the library and from LoadIcon are
    // left alone; only one extracted from the program file is ours to destroy.
    bool shared = false;
    if (m_common) {
        auto getIcon = reinterpret_cast<PFN_GetGameTreeIco>(
            reinterpret_cast<void*>(::GetProcAddress(m_common, "GetGameTreeIco")));
        if (getIcon) {
            icon = getIcon(0, 0);
            shared = icon != nullptr;
        }
    }
    if (!icon) {
        char self[MAX_PATH] = {};
        ::GetModuleFileNameA(nullptr, self, sizeof self);
        ::ExtractIconExA(self, 0, nullptr, &icon, 1);
    }
    if (!icon) {
        icon = ::LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
        shared = true;
    }
    // The image list keeps its own copy, so an owned icon can be destroyed straight after.
    ImageList_AddIcon(m_topBk.GetImageList(), icon);
    if (!shared)
        ::DestroyIcon(icon);
}

// Builds the page inside the right pane, then the tab that carries it. Until the insertion
// succeeds no tab refers to the record, so each failure has to free both objects here.
bool CContentWnd::AddHomeTab()
{
    auto* record = new ROOM_TAB_RECORD();
    record->hidePaneSize = kHidePaneSize;
    auto* home = new CLobbyIndexWnd;
    if (m_context)
        home->SetHomeRecord(&m_context->loginInfo);
    RECT rect = {0, 0, 200, 20};
    HWND pane = m_sheet.GetRightPane().m_hWnd;
    if (!pane || !home->Create(nullptr, "", WS_CHILD | WS_CLIPCHILDREN, rect, pane, kTabWndId)) {
        delete home;
        delete record;
        return false;
    }
    record->window = home;
    record->windowHandle = home->m_hWnd;
    g_listeners.NotifyAll(LE_HOME_PAGE_OPENED, 0, 0, reinterpret_cast<int>(home));
    CSkinTabCtrl& tab = m_topBk.GetTabCtrl();
    // From here on the tab's item data is the way to the record, and ReleaseTab is what frees it.
    int index = tab.InsertItem(tab.GetItemCount(), "游戏大厅", 0, reinterpret_cast<LPARAM>(record));
    if (index < 0) {
        home->DestroyWindow();
        delete home;
        delete record;
        return false;
    }
    return true;
}

// The floating system-message window rises in the lower right corner of
// the work area: 248 x 156, 20 pixels from its right edge.
void CContentWnd::CreateFloatMsgWnd()
{
    if (!m_floatMsg.Create())
        return;
    RECT work = {};
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // With a work area ending at 1920 x 1040 the rectangle is 1652, 884, 1900, 1040.
    m_floatMsg.SetShowRect(work.right - 268, work.bottom - 156, work.right - 20, work.bottom);
}

void CContentWnd::OnDestroy()
{
    if (m_floatMsg.IsWindow())
        m_floatMsg.DestroyWindow();
    if (m_common) {
        ::FreeLibrary(m_common);
        m_common = nullptr;
    }
    // These notices are modeless and stay in the list even after the user has closed them, so the
    // window is checked before it is destroyed but the object is deleted either way.
    for (CHintDlg* notice : m_notices) {
        if (notice->IsWindow())
            notice->DestroyWindow();
        delete notice;
    }
    m_notices.clear();
    Default();
    CSkinChangeListener::Detach();
    CEventListener::Detach();
    // WM_DESTROY reaches a parent before its children are destroyed, so the strip can still be
    // read here. It is absent when creation stopped early.
    CSkinTabCtrl& tab = m_topBk.GetTabCtrl();
    if (tab.IsWindow()) {
        int count = tab.GetItemCount();
        // The tabs themselves are not deleted, so the indexes stay valid throughout the loop.
        for (int i = 0; i < count; ++i)
            ReleaseTab(i, false);
    }
}

// The tab's image, LE_ROOM_CLOSED for a room, its window and its record;
// the tab itself stays (the caller deletes it).
void CContentWnd::ReleaseTab(int index, bool leaveRoom)
{
    CSkinTabCtrl& tab = m_topBk.GetTabCtrl();
    // Null when the tab was already released, which makes a second call harmless.
    auto* record = reinterpret_cast<ROOM_TAB_RECORD*>(tab.GetItemData(index));
    if (!record)
        return;
    int image = tab.GetItemImage(index);
    // Image 0 is shared by the home tab and by rooms without an icon, so only higher numbers are
    // removed.
    if (!leaveRoom && image > 0)
        tab.RemoveImage(image);
    if (record->isRoom) {
        g_listeners.NotifyAll(LE_ROOM_CLOSED, 0, 0, reinterpret_cast<int>(record->treeItem));
        if (leaveRoom && record->enteredRoom)
            LC_LeaveRoom(record->enteredRoom, nullptr);
    }
    // The window goes before the record, because a room window was made with a pointer to that
    // record.
    if (record->window) {
        record->window->DestroyWindow();
        delete record->window;
    }
    delete record;
    // Until the caller deletes the tab, GetTabRecord now returns null for it instead of a freed
    // pointer.
    tab.SetItemData(index, 0);
}

void CContentWnd::OnSize(UINT, int cx, int cy)
{
    int top = 0;
    if (m_topBk.IsWindow()) {
        top = m_topBk.GetWindowRect().Height();
        m_topBk.MoveWindow(0, 0, cx, top);
    }
    // The height is held at zero when the window is lower than the strip: cy 15 with top 20 gives
    // 0, not -5.
    if (m_sheet.IsWindow())
        m_sheet.MoveWindow(0, top, cx, cy - top > 0 ? cy - top : 0);
}

BOOL CContentWnd::OnEraseBkgnd(HDC)
{
    // The two children cover the client area, so reporting the background as done avoids flicker.
    return TRUE;
}

int CContentWnd::GetTabCount() const
{
    // The cast is needed only because GetTabCtrl has no const form; nothing is changed through it.
    CContentTopBKWnd& bk = const_cast<CContentTopBKWnd&>(m_topBk);
    return bk.GetTabCtrl().IsWindow() ? bk.GetTabCtrl().GetItemCount() : 0;
}

int CContentWnd::GetCurrentTab() const
{
    CContentTopBKWnd& bk = const_cast<CContentTopBKWnd&>(m_topBk);
    return bk.GetTabCtrl().IsWindow() ? bk.GetTabCtrl().GetCurSel() : -1;
}

// Accepts any index, -1 included, so results of GetCurrentTab and the Find methods can be passed
// in unchecked. The answer can be null for a valid tab too, once its record has been released.
ROOM_TAB_RECORD* CContentWnd::GetTabRecord(int index) const
{
    CContentTopBKWnd& bk = const_cast<CContentTopBKWnd&>(m_topBk);
    if (!bk.GetTabCtrl().IsWindow() || index < 0 || index >= GetTabCount())
        return nullptr;
    return reinterpret_cast<ROOM_TAB_RECORD*>(bk.GetTabCtrl().GetItemData(index));
}

CLobbyIndexWnd* CContentWnd::GetHomePage() const
{
    ROOM_TAB_RECORD* record = GetTabRecord(0);
    // The cast holds only for the home tab, hence the isRoom test first.
    return record && !record->isRoom ? static_cast<CLobbyIndexWnd*>(record->window) : nullptr;
}

// ---------------------------------------------------------------------------
// Owner calls from the game tree

int CContentWnd::OnOwnerCall(int kind, int code, int param)
{
    if (kind == OC_CLOSE_ROOM) {
        int index = FindTabByRoomId(static_cast<uint32_t>(param));
        // Answers 1 when nothing was closed, because the room has no tab or a game is running, and
        // 0 when the tab is gone.
        return index < 1 ? 1 : CloseWithoutConfirmation(index, CLOSE_BY_ID);
    }
    if (kind != OC_ROOM_TAB)
        return 0;
    switch (code) {
    case RT_PREPARE: return PrepareRoom(reinterpret_cast<ROOM_TAB_RECORD*>(param));
    case RT_SELECT: SelectRoomById(static_cast<uint32_t>(param)); return 0;
    case RT_SHOW: ShowPendingRoom(); return 0;
    case RT_ABANDON: AbandonPendingRoom(); return 0;
    case RT_COUNT: UpdateCounts(reinterpret_cast<const GAME_TREE_NODE*>(param)); return 0;
    // Losses wait while a room is being entered. When entry ends the queue is restarted by a
    // posted message, so a loss notice opens after this call has returned and not inside it.
    case RT_ENTERING:
        if (param == 1) {
            m_closing = 1;
        } else {
            m_closing = 0;
            PostMessage(WM_ROOM_EVENT_NEXT);
        }
        return 0;
    }
    return 0;
}

// Builds the room window without showing it or adding a tab. The record's window pointer is filled
// in only after every step has succeeded, so on -1 the record refers to no window and is not
// deleted here.
int CContentWnd::PrepareRoom(ROOM_TAB_RECORD* record)
{
    if (!record || !m_factory)
        return -1;
    record->window = nullptr;
    record->isRoom = 1;
    CRoomWndBase* room = m_factory->MakeRoomWnd(m_publicCfg, record, m_hWnd);
    if (!room)
        return -1;
    RECT rect = {0, 0, 200, 20};
    HWND pane = m_sheet.GetRightPane().m_hWnd;
    if (!pane || !room->CreateRoom(pane, kTabWndId, rect) || !room->BuildTables()) {
        room->DestroyWindow();
        delete room;
        return -1;
    }
    m_pendingCaption = record->kindName;
    record->windowHandle = room->m_hWnd;
    record->window = room;
    record->hidePaneSize = kHidePaneSize;
    // Set before the listeners are told, so the record is complete and already pending when they
    // run.
    m_pending = record;
    g_listeners.NotifyAll(LE_ROOM_OPENED, reinterpret_cast<int>(room->m_hWnd),
                          static_cast<int>(record->roomId), reinterpret_cast<int>(m_loginInfo));
    return 0;
}

// Returns the new image's index, or 0, the shared icon, when the program has no icon or the list
// will not take it. A result above 0 therefore means the image belongs to one tab.
int CContentWnd::AddProgramIcon(const char* path)
{
    HICON icon = nullptr;
    if (path && *path && ::ExtractIconExA(path, 0, nullptr, &icon, 1) > 0 && icon) {
        int image = ImageList_AddIcon(m_topBk.GetImageList(), icon);
        ::DestroyIcon(icon);
        if (image >= 0)
            return image;
    }
    return 0;
}

void CContentWnd::ShowPendingRoom()
{
    if (!m_pending)
        return;
    ROOM_TAB_RECORD* record = m_pending;
    CSkinTabCtrl& tab = m_topBk.GetTabCtrl();
    int image = AddProgramIcon(record->programPath);
    int index = tab.InsertItem(tab.GetItemCount(), m_pendingCaption, image,
                               reinterpret_cast<LPARAM>(record));
    // The record stays pending after a failed insertion, so it is still reachable; only an image
    // added for this tab is taken back.
    if (index < 0) {
        if (image > 0)
            ImageList_Remove(m_topBk.GetImageList(), image);
        return;
    }
    static_cast<CRoomWndBase*>(record->window)->ApplyListColours();
    // The tab refers to the record now. Leaving it in m_pending as well would let the destructor
    // delete it a second time.
    m_pending = nullptr;
    MakeCurrent(index);
}

// Only forgets the pointer: neither the record nor its window is freed here, and the destructor no
// longer sees them.
void CContentWnd::AbandonPendingRoom()
{
    m_pending = nullptr;
}

// Stores the new count in the matching rooms, hidden ones too, so their captions are right when
// shown later. The caption strip describes one tab, hence the redraw only for the current one.
void CContentWnd::UpdateCounts(const GAME_TREE_NODE* node)
{
    if (!node)
        return;
    int current = GetCurrentTab();
    int count = GetTabCount();
    for (int i = 1; i < count; ++i) {
        ROOM_TAB_RECORD* record = GetTabRecord(i);
        if (!record || record->roomId != node->id)
            continue;
        record->onlineCount = node->onlineCount;
        if (i == current)
            UpdateCaption(i);
    }
}

void CContentWnd::SelectRoomById(uint32_t roomId)
{
    int count = GetTabCount();
    for (int i = 1; i < count; ++i) {
        ROOM_TAB_RECORD* record = GetTabRecord(i);
        if (record && record->roomId == roomId) {
            MakeCurrent(i);
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Showing and hiding tabs

void CContentWnd::MakeCurrent(int index)
{
    int current = GetCurrentTab();
    if (current >= 0 && current != index)
        HideTab(current);
    m_topBk.GetTabCtrl().SetCurSel(index);
    ShowTab(index);
}

void CContentWnd::UpdateCaption(int index)
{
    ROOM_TAB_RECORD* record = GetTabRecord(index);
    CRoomCaptionWnd& caption = m_sheet.GetCaption();
    if (!record || !record->isRoom) {
        caption.SetCaptionText(m_loginLine, "", "");
        return;
    }
    // For kind A, server B, room C and 120 players the strip reads "所在房间: A > B > C (word)(120人)"
    // with the right, and ends after "(word)" without it.
    CString text;
    const char* word = GetLoadWord(record->onlineCount, record->capacity);
    if (UserContextRights(m_context) & kRightsShowCounts)
        text.Format("%s (%s)(%d人)", record->roomName, word, record->onlineCount);
    else
        text.Format("%s (%s)", record->roomName, word);
    caption.SetCaptionText(record->kindName, record->serverName, text);
}

void CContentWnd::ShowTab(int index)
{
    ROOM_TAB_RECORD* record = GetTabRecord(index);
    if (!record)
        return;
    m_sheet.GetCaption().EnableCloseButton(record->isRoom != 0);
    UpdateCaption(index);
    CContentSheetRightPane& pane = m_sheet.GetRightPane();
    // HideTab moved the window out of the pane, so it is brought back and resized here; while
    // parked it did not follow the pane's size.
    if (record->window && record->window->IsWindow() && pane.IsWindow()) {
        ::SetParent(record->window->m_hWnd, pane.m_hWnd);
        CRect client = pane.GetClientRect();
        record->window->MoveWindow(0, 0, client.Width(), client.Height());
        record->window->ShowWindow(SW_SHOW);
    }
    CSkinSplitWnd* splitter = m_sheet.GetSplitter();
    if (splitter) {
        // Width 0 is taken as a hidden left column. With width 0 a visible column is toggled away
        // and the saved pane size set; with width 200 a visible column is resized to 200, and a
        // hidden one is opened at 200.
        if (record->columnWidth == 0) {
            if (!splitter->IsHide())
                splitter->Toggle(0, -1, 0);
            splitter->SetHidePaneSize(record->hidePaneSize);
        } else if (!splitter->IsHide()) {
            splitter->SetColumnInfo(0, record->columnWidth, 0);
            splitter->RecalcLayout();
        } else {
            splitter->Toggle(0, record->columnWidth, 0);
        }
    }
    if (record->isRoom)
        RecalcLayout(record);
}

// Counterpart of ShowTab: saves the column state in the record, then parks the window hidden under
// this one. That leaves the right pane, which sizes its first child, to the tab being shown.
void CContentWnd::HideTab(int index)
{
    ROOM_TAB_RECORD* record = GetTabRecord(index);
    if (!record)
        return;
    CSkinSplitWnd* splitter = m_sheet.GetSplitter();
    if (splitter) {
        record->columnWidth = splitter->SkinGetColumnInfo(0);
        // The pane size is saved only while hidden; otherwise the record keeps its earlier value.
        if (splitter->IsHide())
            record->hidePaneSize = splitter->GetHidePaneSize();
    }
    if (record->window && record->window->IsWindow()) {
        record->window->ShowWindow(SW_HIDE);
        ::SetParent(record->window->m_hWnd, m_hWnd);
    }
}

BOOL CContentWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    CSkinTabCtrl& tab = m_topBk.GetTabCtrl();
    // The lParam may be read as a tab notice only once the sender is known to be the strip; the
    // rest goes to the base class.
    if (!header || !tab.IsWindow() || header->hwndFrom != tab.m_hWnd)
        return CWnd::OnNotify(wParam, lParam, result);
    auto* notice = reinterpret_cast<SKIN_TAB_NOTIFY*>(lParam);
    int code = static_cast<int>(header->code);
    // The strip tells the clicked item; the tab being left is still the
    // selected one while the selection is changing.
    if (code == static_cast<int>(SKIN_TCN_SELCHANGE)) {
        ShowTab(tab.GetCurSel());
    } else if (code == static_cast<int>(SKIN_TCN_SELCHANGING)) {
        HideTab(tab.GetCurSel());
    } else if (code == static_cast<int>(SKIN_TCN_DBLCLK)) {
        // Index 0 is left out so that the home page cannot be closed. The clicked tab must be the
        // current one, since the confirmation works on the current tab.
        if (notice->index > 0 && notice->index == tab.GetCurSel())
            CloseWithConfirmation();
    } else if (code == static_cast<int>(SKIN_TCN_RCLICK)) {
        if (notice->index > 0 && notice->index < GetTabCount()) {
            // The menu command arrives as a separate message after the menu has closed, so the tab
            // is remembered here and its range is checked again in OnMenuClose.
            m_menuTab = notice->index;
            POINT point = notice->point;
            ::ClientToScreen(tab.m_hWnd, &point);
            HMENU menu = ::CreatePopupMenu();
            ::AppendMenuA(menu, MF_STRING, kMenuClose, "关闭");
            ::TrackPopupMenu(menu, TPM_LEFTALIGN, point.x + 7, point.y, 0, m_hWnd, nullptr);
            ::DestroyMenu(menu);
        }
    }
    *result = 0;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Frame calls

void CContentWnd::RecalcLayout(ROOM_TAB_RECORD* record)
{
    if (record) {
        if (record->isRoom && record->window) {
            auto* room = static_cast<CRoomWndBase*>(record->window);
            room->RepaintTables(true);
            room->Invalidate();
            room->UpdateWindow();
        }
        return;
    }
    int current = GetCurrentTab();
    int count = GetTabCount();
    for (int i = 1; i < count; ++i) {
        ROOM_TAB_RECORD* tabRecord = GetTabRecord(i);
        if (!tabRecord || !tabRecord->window)
            continue;
        if (i == current)
            RecalcLayout(tabRecord);
        else
            static_cast<CRoomWndBase*>(tabRecord->window)->RepaintTables(false);
    }
}

// The listeners write the answer through a pointer to a local variable, so it is valid only during
// the call. It stays -1 when none of them knows the window.
int CContentWnd::QueryPlayerState(HWND roomWnd)
{
    int answer = -1;
    g_listeners.NotifyAll(LE_QUERY_PLAYER_STATE, reinterpret_cast<int>(roomWnd), 0,
                          reinterpret_cast<int>(&answer));
    return answer;
}

// Returns 1 after bringing the first playing room to the front. Otherwise it returns minus the
// number of rooms: four tabs, home included, give -3, and the home tab alone gives 0.
int CContentWnd::SelectPlayingRoom()
{
    int count = GetTabCount();
    for (int i = 1; i < count; ++i) {
        ROOM_TAB_RECORD* record = GetTabRecord(i);
        if (!record || !IsPlayingState(QueryPlayerState(record->windowHandle)))
            continue;
        if (GetCurrentTab() != i)
            MakeCurrent(i);
        return 1;
    }
    return count > 1 ? -(count - 1) : 0;
}

int CContentWnd::CloseAllRooms()
{
    int count = GetTabCount();
    if (count < 2)
        return 1;
    // Home is selected first, so that the tabs deleted below are all hidden ones.
    MakeCurrent(0);
    CSkinTabCtrl& tab = m_topBk.GetTabCtrl();
    for (int i = 1; i < count; ++i) {
        // Each deletion moves the rest one place left, so index 1 is the next room each time: with
        // four tabs the loop runs three times. The rooms are left directly, without a question or
        // a check for a running game.
        ReleaseTab(1, true);
        tab.DeleteItem(1);
    }
    return 1;
}

int CContentWnd::AddFriendsToRooms(const uint64_t* ids, int count)
{
    for (int i = 1; i < GetTabCount(); ++i) {
        ROOM_TAB_RECORD* record = GetTabRecord(i);
        if (record && record->window)
            static_cast<CRoomWndBase*>(record->window)->AddFriends(ids, count);
    }
    return 0;
}

int CContentWnd::RemoveFriendsFromRooms(const uint64_t* ids, int count)
{
    for (int i = 1; i < GetTabCount(); ++i) {
        ROOM_TAB_RECORD* record = GetTabRecord(i);
        if (record && record->window)
            static_cast<CRoomWndBase*>(record->window)->RemoveFriends(ids, count);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Listeners

BOOL CContentWnd::OnLobbyEvent(int event, int, int b, int param)
{
    if (event == LE_ROOM_LOST) {
        // For this event b is the room id and param the reason. The loss is queued even when
        // nothing else is waiting, because HandleNextLoss works from the front of the queue.
        m_losses.push_back({static_cast<uint32_t>(b), static_cast<uint32_t>(param)});
        HandleNextLoss();
        return TRUE;
    }
    if (event != LE_LOGIN_STATE)
        return TRUE;
    if (param != 0) {
        time_t now = time(nullptr);
        struct tm local = {};
        localtime_s(&local, &now);
        char stamp[64] = {};
        strftime(stamp, sizeof stamp, "%Y年%m月%d日 %H:%M:%S", &local);
        m_loginLine = "登录时间:";
        m_loginLine += stamp;
    } else {
        m_loginLine = "登录时间:未登录";
    }
    m_sheet.GetCaption().SetCaptionText(m_loginLine, "", "");
    Invalidate();
    return TRUE;
}

BOOL CContentWnd::OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt)
{
    if (kind != SKIN_QUERY_NAME)
        return FALSE;
    if (window && window == m_hWnd) {
        text = "Lobby.MainFrame.ContentWnd";
        *skinIt = TRUE;
        return TRUE;
    }
    *skinIt = FALSE;
    return FALSE;
}

// ---------------------------------------------------------------------------
// Closing room tabs

int CContentWnd::FindTabByHandle(HWND window) const
{
    for (int i = 1; window && i < GetTabCount(); ++i) {
        ROOM_TAB_RECORD* record = GetTabRecord(i);
        if (record && record->windowHandle == window)
            return i;
    }
    return -1;
}

int CContentWnd::FindTabByRoomId(uint32_t roomId) const
{
    for (int i = 1; i < GetTabCount(); ++i) {
        ROOM_TAB_RECORD* record = GetTabRecord(i);
        if (record && record->roomId == roomId)
            return i;
    }
    return -1;
}

// While a game client of the room runs the room stays: a notice says so.
bool CContentWnd::RefusedWhilePlaying(const ROOM_TAB_RECORD* record)
{
    // The notice is modeless, so the caller gets its refusal at once. The refusal stands even if
    // the notice cannot be created.
    if (!IsPlayingState(QueryPlayerState(record->windowHandle)))
        return false;
    auto* notice = new CHintDlg(m_hWnd);
    notice->SetMessage("您正在游戏中，请先退出游戏再操作。", 0, MB_ICONINFORMATION);
    if (notice->Create(IDD_HINT, m_hWnd)) {
        notice->ShowWindow(SW_SHOW);
        m_notices.push_back(notice);
    } else {
        delete notice;
    }
    return true;
}

LRESULT CContentWnd::OnCloseRoomTab(WPARAM, LPARAM)
{
    CloseWithConfirmation();
    return 0;
}

void CContentWnd::CloseWithConfirmation()
{
    const int index = GetCurrentTab();
    ROOM_TAB_RECORD* record = GetTabRecord(index);
    // A dialog already stored in the record means the question is open for this room, so a second
    // one is not asked.
    if (index < 1 || !record || record->dialog)
        return;
    if (RefusedWhilePlaying(record))
        return;
    const HWND window = record->windowHandle;
    CString text;
    text.Format("确定退出\"%s\"房间吗？", record->roomName);
    auto* question = new CHint3Dlg(m_hWnd);
    question->SetText(text);
    // Stored so that other code can close the question, or open a loss notice on top of it, while
    // DoModal is running.
    record->dialog = question;
    // Lets OnRoomClosed come back to this tab if an earlier one disappears while the question is
    // open.
    m_returnTab = index;
    const INT_PTR answer = question->DoModal();
    // Losses handled meanwhile may have removed tabs, this one included.
    delete question;
    m_returnTab = 0;
    // The index and the record from before the question may be stale, so both are looked up again
    // by handle. If the tab is gone this is -1 and nothing more is done.
    const int now = FindTabByHandle(window);
    if (ROOM_TAB_RECORD* still = GetTabRecord(now))
        still->dialog = nullptr;
    if (answer != IDOK || now < 1)
        return;
    LeaveTab(now);
    ShowAfterRemoval(0);
    m_closing = 0;
    PostMessage(WM_ROOM_EVENT_NEXT);
    Invalidate();
}

void CContentWnd::OnMenuClose()
{
    if (m_menuTab > 0 && m_menuTab < GetTabCount())
        CloseWithoutConfirmation(m_menuTab, CLOSE_BY_MENU);
}

// Closes the first room tab whose kindId equals lParam, without asking; later matches stay open.
LRESULT CContentWnd::OnSelectRoomTab(WPARAM, LPARAM lParam)
{
    for (int i = 1; i < GetTabCount(); ++i) {
        ROOM_TAB_RECORD* record = GetTabRecord(i);
        if (record && record->kindId == static_cast<uint32_t>(lParam)) {
            m_menuTab = i;
            CloseWithoutConfirmation(i, CLOSE_BY_MENU);
            break;
        }
    }
    return 0;
}

// Returns 0 when the tab was closed and 1 when it was not. CLOSE_BY_ID falls back to the left
// neighbour of a closed current tab, the menu path to the home page.
int CContentWnd::CloseWithoutConfirmation(int index, ClosePath path)
{
    ROOM_TAB_RECORD* record = GetTabRecord(index);
    if (!record || RefusedWhilePlaying(record))
        return 1;
    m_returnTab = 0;
    if (record->dialog) {
        CWnd* dialog = record->dialog;
        // Cleared before the close message is sent, so that code run by that message no longer
        // finds the dialog in the record.
        record->dialog = nullptr;
        if (dialog->IsWindow())
            dialog->SendMessage(WM_CLOSE);
    }
    const HWND window = record->windowHandle;
    const int current = GetCurrentTab();
    const HWND currentWindow = GetTabRecord(current) ? GetTabRecord(current)->windowHandle : nullptr;
    // Closing the dialog may have run other handlers, so the position is looked up afresh.
    index = FindTabByHandle(window);
    if (index < 1)
        return 1;
    LeaveTab(index);
    if (current == index) {
        ShowAfterRemoval(path == CLOSE_BY_ID ? index - 1 : 0);
    } else {
        // The current tab stays current, one place further left when the
        // closed one lay before it.
        int now = currentWindow ? FindTabByHandle(currentWindow) : 0;
        // ShowTab is not needed, because this tab's window was never hidden. If current was 4 and
        // tab 2 went, it is now 3; a current tab that vanished meanwhile gives -1 and selects
        // home.
        m_topBk.GetTabCtrl().SetCurSel(now < 0 ? 0 : now);
    }
    m_closing = 0;
    PostMessage(WM_ROOM_EVENT_NEXT);
    Invalidate();
    return 0;
}

// The exit box leaves the room, then the tab and all it holds go. Losses
// wait meanwhile (the caller clears the flag once the new tab shows).
void CContentWnd::LeaveTab(int index)
{
    ROOM_TAB_RECORD* record = GetTabRecord(index);
    if (!record)
        return;
    m_closing = 1;
    const HWND window = record->windowHandle;
    CExitRoomDlg box(nullptr);
    box.SetRoom(record->enteredRoom);
    box.DoModal();
    // The exit box runs a message loop, so the tab may have moved or gone. On the early return
    // m_closing is still set, and the caller clears it.
    index = FindTabByHandle(window);
    record = GetTabRecord(index);
    if (!record)
        return;
    // The box's leave released the core's record.
    record->enteredRoom = nullptr;
    // False, because the room has already been left through the box.
    ReleaseTab(index, false);
    m_topBk.GetTabCtrl().DeleteItem(index);
}

// A tab whose window is gone was removed: `index` becomes current.
void CContentWnd::ShowAfterRemoval(int index)
{
    // Used in place of MakeCurrent because the old tab no longer exists: HideTab would store the
    // splitter state in some other tab's record. An index outside the tabs falls back to home.
    if (index < 0 || index >= GetTabCount())
        index = 0;
    m_topBk.GetTabCtrl().SetCurSel(index);
    ShowTab(index);
}

// ---------------------------------------------------------------------------
// Lost rooms, one at a time

LRESULT CContentWnd::OnRoomEventNext(WPARAM, LPARAM)
{
    HandleNextLoss();
    return 0;
}

void CContentWnd::HandleNextLoss()
{
    // The entry stays at the front of the queue and m_handling stays set after HandleLoss returns;
    // OnRoomClosed removes the one and clears the other. The loop goes round again only for losses
    // whose room has no tab.
    while (!m_closing && !m_handling && !m_losses.empty()) {
        const LostRoom lost = m_losses.front();
        m_handling = 1;
        if (FindTabByRoomId(lost.roomId) >= 1) {
            HandleLoss(lost.roomId, lost.reason);
            return;
        }
        // The room has no tab any more: the loss is dropped.
        m_losses.pop_front();
        m_handling = 0;
    }
}

// Relies on the caller having found a tab for this id, so the record is not null here. The room is
// shown and disabled, the user is told, and the room is then asked to leave; OnRoomClosed
// completes the job.
void CContentWnd::HandleLoss(uint32_t roomId, uint32_t reason)
{
    int index = FindTabByRoomId(roomId);
    ROOM_TAB_RECORD* record = GetTabRecord(index);
    if (GetCurrentTab() != index)
        MakeCurrent(index);
    auto* room = static_cast<CRoomWndBase*>(record->window);
    const HWND window = record->windowHandle;
    ::EnableWindow(window, FALSE);
    CString text;
    if (reason == 3)
        text.Format("此账号在其他机器登录了房间:\"%s\"，请注意保护密码。", record->roomName);
    else if (reason == 14)
        text.Format("您被踢出房间:\"%s\"。", record->roomName);
    else
        text.Format("房间\"%s > %s > %s\"\n与服务器断开链接，是否重新进入？", record->kindName,
                    record->serverName, record->roomName);
    // The room gives up its core record before anything can run inside the
    // notice's loop; a dialog open over it carries the notice.
    CWnd* modal = room ? room->DetachRoom() : nullptr;
    // The notice must belong to the topmost dialog, or it could open behind one: the room's own
    // dialog comes first, then the close question, then this window.
    HWND parent = m_hWnd;
    if (modal && modal->IsWindow())
        parent = modal->m_hWnd;
    else if (record->dialog && record->dialog->IsWindow())
        parent = record->dialog->m_hWnd;
    // Entering again is offered only for a broken connection, not after a login elsewhere (3) or a
    // removal from the room (14).
    WPARAM enterAgain = 0;
    if (reason == 3 || reason == 14) {
        CHintDlg notice(parent);
        notice.SetMessage(text, 0, MB_ICONINFORMATION);
        notice.DoModal();
    } else {
        CHint4Dlg notice(parent);
        notice.SetMessage(text, 0, MB_YESNO);
        enterAgain = notice.DoModal() == IDOK ? 1 : 0;
    }
    record = GetTabRecord(FindTabByHandle(window));
    if (!record) {
        // The tab went while the notice was open (all rooms closed).
        m_losses.pop_front();
        m_handling = 0;
        PostMessage(WM_ROOM_EVENT_NEXT);
        return;
    }
    if (record->dialog) {
        CWnd* dialog = record->dialog;
        // An open close question is ended without an OK, so CloseWithConfirmation does not go on
        // to leave a room that is already lost.
        record->dialog = nullptr;
        if (dialog->IsWindow())
            dialog->SendMessage(WM_CLOSE);
    }
    ::SendMessageA(window, WM_ROOM_LEAVE, enterAgain, reinterpret_cast<LPARAM>(this));
}

LRESULT CContentWnd::OnRoomClosed(WPARAM wParam, LPARAM lParam)
{
    // The pointer is only compared with those in the records, so one that matches no tab does no
    // harm.
    auto* closed = reinterpret_cast<CWnd*>(lParam);
    int index = -1;
    for (int i = 1; closed && i < GetTabCount(); ++i) {
        ROOM_TAB_RECORD* record = GetTabRecord(i);
        if (record && record->window == closed)
            index = i;
    }
    if (index >= 1) {
        ROOM_TAB_RECORD* record = GetTabRecord(index);
        // The tree item and the core's record are copied out first, because ReleaseTab deletes the
        // record holding them. The item is kept only when wParam asks to enter again.
        HTREEITEM again = wParam == 1 ? static_cast<HTREEITEM>(record->treeItem) : nullptr;
        ENTERED_ROOM* entered = record->enteredRoom;
        ReleaseTab(index, false);
        m_topBk.GetTabCtrl().DeleteItem(index);
        // A close question is open on a later tab: with it on tab 3 and tab 1 going, the
        // question's tab is now 2 and is shown again. Otherwise the left neighbour is shown.
        if (index < m_returnTab) {
            --m_returnTab;
            ShowAfterRemoval(m_returnTab);
            m_returnTab = 0;
        } else {
            ShowAfterRemoval(index - 1);
        }
        // The lost room's record is closed before entering again, so that
        // no late part of the old exit can reach the new entry.
        if (entered)
            LC_CloseRoom(entered);
        CGameTreeCtrl* tree = m_sheet.GetLeftPane().GetGameTree();
        if (again && tree && tree->IsWindow())
            tree->EnterRoom(again);
    }
    // Runs even when no tab matched, since the queue would stay blocked otherwise.
    if (!m_losses.empty())
        m_losses.pop_front();
    m_handling = 0;
    // The next loss is taken up from the message queue, after the closing room's message has
    // returned. If entering again has set m_closing, it waits until entry ends.
    PostMessage(WM_ROOM_EVENT_NEXT);
    return 0;
}
