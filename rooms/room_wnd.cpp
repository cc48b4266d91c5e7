/*
 * Runs one room tab: it creates the splitter with the table area and the player list, keeps a
 * record per player, and turns room events into changes of records, seats and tables. Events enter
 * through OnRoomEvent, which updates the records first and then forwards the event to the player
 * list. A seated player's record and seat point at each other, while an onlooker's record points
 * at a seat that does not point back. Steps with their own message loop are counted by CStep, and
 * leaving the room waits for that count to reach zero. BuildTables should come before the player
 * events, since these look up tables and seats.
 */
#include "rooms/room_wnd.h"

#include "core/platform/lobby_events.h"
#include "core/room/room_api.h"
#include "core/room/room_events.h"
#include "core/room/room_paths.h"
#include "core/room/room_store.h"
#include "res/room_dlgs_res.h"
#include "rooms/config_dlg.h"
#include "rooms/room_step.h"
#include "shell/controls/skin_images.h"
#include "shell/float_msg_wnd.h"
#include "res/shell_res.h"
#include "shell/notices.h"
#include "shell/skin_engine.h"
#include "shell/window_messages.h"

#include <string.h>

#include <algorithm>
#include <new>

namespace {

// Signature of the export that LoadLevelIcons calls, with kind 0 for the normal icons and 1 for
// the alternate ones. The calling convention has to match the library's.
typedef HICON(__stdcall* PFN_GetGameLevelIcon)(uint32_t kind, uint8_t attribute, uint32_t level,
                                              uint32_t beanRoom);

// Copies the description of the stock GUI font and changes its height, so the result is a new font
// that the room window must delete. A positive lfHeight means the height of the cell, not of the
// characters alone.
HFONT MakeTableFont()
{
    LOGFONTA font = {};
    ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    font.lfHeight = 12;
    return ::CreateFontIndirectA(&font);
}

// Returns true whatever skin is, so that OnSkinQuery can answer in one expression. A window with
// skin false is still answered, with skinIt set to FALSE.
bool AnswerKey(const char* key, bool skin, CString& text, BOOL* skinIt)
{
    text = key;
    *skinIt = skin ? TRUE : FALSE;
    return true;
}

// The game path below the program folder, or null when it lies elsewhere.
const char* BelowFolder(const char* path, const std::string& folder)
{
    size_t n = folder.size();
    if (n == 0 || strlen(path) <= n)
        return nullptr;
    if (::CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, path, static_cast<int>(n),
                         folder.c_str(), static_cast<int>(n)) != CSTR_EQUAL)
        return nullptr;
    return path + n;
}

bool SeatStateIn(uint32_t state, uint32_t low, uint32_t high)
{
    // The PLAYER_ALTERNATE bit is taken off first, so a marked player counts in the same range as
    // an unmarked one. The range test relies on the order of the state values.
    uint32_t seat = state & ~static_cast<uint32_t>(PLAYER_ALTERNATE);
    return seat >= low && seat <= high;
}

// The room session's platform, used unless a room window is given another.
CRoomPlatform g_sessionPlatform;

// Takes the record off the seat it was linked to.
void Unlink(ROOM_PLAYER_REF* ref)
{
    // The seat may already show the next player, and then it must be left alone. The record's own
    // seat pointer is not touched; callers set it afterwards.
    if (ref->seat && ref->seat->GetPlayer() == ref)
        ref->seat->SetPlayer(nullptr);
}

}  // namespace

FX_BEGIN_MESSAGE_MAP(CLobbyRoomWnd, CWnd)
FX_ON_WM_CREATE(OnCreate)
FX_ON_WM_DESTROY(OnDestroy)
FX_ON_WM_SIZE(OnSize)
FX_ON_WM_SHOWWINDOW(OnShowWindow)
FX_ON_WM_ERASEBKGND(OnEraseBkgnd)
FX_ON_MESSAGE(WM_LOBBY_EVENT, OnLobbyEventMessage)
FX_ON_MESSAGE(WM_ROOM_LEAVE, OnRoomLeave)
FX_ON_MESSAGE(WM_PLAYER_CALL, OnPlayerCall)
FX_ON_MESSAGE(WM_PLAYER_INVITE, OnPlayerInvite)
FX_ON_MESSAGE(WM_POPUP_DONE, OnPopupDone)
FX_ON_MESSAGE(WM_PLAYER_SHOW_INFO, OnPlayerShowInfo)
FX_ON_MESSAGE(WM_PLAYER_KICK, OnPlayerKick)
FX_ON_MESSAGE(WM_FRIEND_ADD, OnFriendAdd)
FX_ON_MESSAGE(WM_PLAYER_LOOKON, OnPlayerLookOn)
FX_ON_MESSAGE(WM_PLAYER_JOIN, OnPlayerJoin)
FX_END_MESSAGE_MAP()

CLobbyRoomWnd::CLobbyRoomWnd(CRoomFrameLink* frame, const std::string& programFolder)
    : m_frame(frame), m_programFolder(programFolder), m_gameCfg{}, m_platform(&g_sessionPlatform)
{
    // File paths are made by joining strings and BelowFolder compares a plain prefix, so both need
    // the closing backslash. An empty folder stays empty instead of turning into the drive's root.
    if (!m_programFolder.empty() && m_programFolder.back() != '\\')
        m_programFolder += '\\';
    m_tableFont = MakeTableFont();
}

CLobbyRoomWnd::~CLobbyRoomWnd()
{
    // The window is destroyed here, while the members still exist, because OnDestroy works with
    // the pop-ups, the tip and the find dialog.
    if (IsWindow())
        DestroyWindow();
    for (CHint2Dlg* popup : m_popups)
        delete popup;
    m_popups.clear();
    // The tables point at the records; the records go after the tables'
    // links are no longer followed.
    for (ROOM_PLAYER_REF* ref : m_players)
        delete ref;
    m_players.clear();
    // The font was made in the constructor and belongs to this window; BuildTables only passes it
    // on.
    if (m_tableFont)
        ::DeleteObject(m_tableFont);
}

void CLobbyRoomWnd::SetRoom(PUBLIC_CFG* options, ROOM_TAB_RECORD* record, HWND, CFloatMsgWnd* floatWnd)
{
    m_options = options;
    m_floatWnd = floatWnd;
    m_record = record;
    // Options and float window are kept even without a record; what follows is read from the
    // record.
    if (!record)
        return;
    m_kindName = record->kindName;
    m_kindId = record->kindId;
    m_enteredRoom = record->enteredRoom;
    m_roomRule = record->roomRule;
    // This caption also names the sender in the player messages that OnRoomMessage passes to the
    // float window.
    m_caption.Format("%s > %s > %s", record->kindName, record->serverName, record->roomName);
    m_rightPane.SetRoom(m_enteredRoom);
    m_rightPane.SetSortKey(static_cast<int>(m_kindId));
    m_rightPane.SetRight(m_frame ? m_frame->GetUserRights() : 0);
}

bool CLobbyRoomWnd::CreateRoom(HWND parent, UINT id, const RECT& rect)
{
    // WS_VISIBLE is left out, so the room starts hidden and the caller shows it. WS_CLIPCHILDREN
    // keeps the room from painting over its splitter.
    return Create(nullptr, nullptr, WS_CHILD | WS_CLIPCHILDREN, rect, parent, id);
}

int CLobbyRoomWnd::OnCreate(LPCREATESTRUCTA)
{
    // A result of -1 makes Windows give up the creation and destroy the window, so each failure
    // below ends the same way.
    if (Default() == -1)
        return -1;
    CSkinEngine* engine = GetSkinImageEngine();
    if (!engine || !engine->SkinEngineCreateControl)
        return -1;
    // A provisional size for the splitter and the panes; OnSize later stretches the splitter over
    // the whole room.
    const RECT small = {0, 0, 20, 20};
    // One row and two columns: panes (0, 0) and (0, 1) become the parents of the table side and
    // the list side.
    SKIN_SPLIT_CREATE creation = {1, 2, 0};
    m_splitterHost = engine->SkinEngineCreateControl(&m_splitter, "SplitterWnd", m_hWnd,
                                                     WS_CHILD | WS_VISIBLE, 0xE800, &small,
                                                     &creation);
    if (!m_splitterHost)
        return -1;
    m_splitter.SetColumnInfo(1, kRightColumnIdeal, 0);
    // Column 1 is the right one, so the limits apply to the list side.
    m_splitter.SetColLimits(1, kRightColumnMin, kRightColumnMax);
    HWND left = m_splitter.GetPane(0, 0);
    HWND right = m_splitter.GetPane(0, 1);
    if (!left || !right)
        return -1;
    if (!m_leftPane.Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, small, left,
                           kLeftPaneId))
        return -1;
    if (!m_rightPane.Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, small, right,
                            kRightPaneId))
        return -1;
    // The find dialog lives as long as the room, hidden until asked for,
    // as a window of its own; its searches and joins go to the table area.
    m_findDlg.SetOwner(&m_leftPane.GetTableArea());
    if (!m_findDlg.Create(IDD_ROOM_FIND, nullptr))
        return -1;
    // Announced after all children exist, as a listener may turn to the window at once. The room
    // attaches itself below, so it is not called for its own creation.
    g_listeners.NotifyAll(LE_ROOM_WND_CREATED, 0, 0, reinterpret_cast<int>(m_hWnd));
    CSkinChangeListener::Attach(&g_skinListeners);
    CEventListener::Attach(&g_listeners);
    return 0;
}

void CLobbyRoomWnd::OnDestroy()
{
    // Both are owned pop-ups of the frame, not children of the room.
    if (m_findDlg.GetSafeHwnd())
        m_findDlg.DestroyWindow();
    // Cleared so that a late OnShowWindow does not try to bring the find dialog back.
    m_findShown = 0;
    if (m_tip.GetSafeHwnd())
        m_tip.DestroyWindow();
    // Only the windows go here. The CHint2Dlg objects stay in m_popups until the destructor
    // deletes them.
    for (CHint2Dlg* popup : m_popups)
        if (popup->IsWindow())
            popup->DestroyWindow();
    if (m_passwordDlg && m_passwordDlg->IsWindow())
        m_passwordDlg->DestroyWindow();
    m_passwordDlg = nullptr;
    Default();
    CSkinChangeListener::Detach();
    CEventListener::Detach();
}

void CLobbyRoomWnd::OnSize(UINT, int cx, int cy)
{
    Default();
    // A size message can arrive before OnCreate has made the splitter, and then there is nothing
    // to stretch.
    if (m_splitterHost) {
        ::MoveWindow(m_splitterHost, 0, 0, cx, cy, TRUE);
        ::InvalidateRect(m_splitterHost, nullptr, TRUE);
    }
}

// Another tab hides the room: its pop-ups go with it and the find dialog
// comes back with the room when it was open.
void CLobbyRoomWnd::OnShowWindow(BOOL show, UINT)
{
    if (!show) {
        // m_findShown is left as it is: it records that the user has the dialog open, and the
        // branch below relies on it when the room returns.
        if (m_findDlg.GetSafeHwnd())
            m_findDlg.ShowWindow(SW_HIDE);
        HideTip();
    } else if (m_findShown && m_findDlg.GetSafeHwnd()) {
        m_findDlg.ShowWindow(SW_SHOW);
    }
    Default();
}

BOOL CLobbyRoomWnd::OnEraseBkgnd(HDC)
{
    // Reports the background as erased. The splitter covers the client area, so erasing beneath it
    // would only cause flicker.
    return TRUE;
}

// ---------------------------------------------------------------------------
// Tables

int CLobbyRoomWnd::BuildTables(const ROOM_TAB_RECORD* record)
{
    if (!record)
        return 0;
    ROOM_TABLE_SOURCE source = {};
    source.roomId = record->roomId;
    source.schemaId = record->schemaId;
    source.tableCount = record->tableCount;
    source.beanRoom = record->beanRoom;
    source.roomMode = record->roomMode;
    source.noticeTitle = record->noticeTitle;
    source.noticeText = record->noticeText;
    source.programPath = record->programPath;
    // Everything below depends on the tables. On 0 the panes are left as they were and the caller
    // gets 0.
    if (!m_tables.BuildTables(source, m_programFolder.c_str(), m_tableFont))
        return 0;
    // The pane receives pointers to the room's own containers, so players added to m_players later
    // are there without another call.
    m_leftPane.SetTables(this, &m_tables.GetTables(), &m_players, &m_tables.GetDisplayInfo(), m_hWnd);
    if (m_frame && m_rightPane.GetPlayerList().IsWindow()) {
        m_frame->FillFriendIds(m_rightPane.GetPlayerList());
        m_rightPane.GetPlayerList().SetFriendWindow(m_frame->GetFriendWnd());
        // Sorting comes last, once the friend ids are in the list.
        ResortPlayerList();
    }
    // The room's own copy, whose address RunSettings gives to the settings dialog.
    m_gameCfg = record->gameCfg;
    return 1;
}

void CLobbyRoomWnd::ResortPlayerList()
{
    CLobbyPlayerList& list = m_rightPane.GetPlayerList();
    if (!list.IsWindow())
        return;
    // A negative column means the list is not sorted. Otherwise the same column and direction are
    // applied again, so new content falls into the order already chosen.
    int column = list.GetSortColumn();
    if (column >= 0)
        list.SortColumn(column, list.GetSortAscending());
}

CGameTable* CLobbyRoomWnd::FindTable(int index) const
{
    // The cast is there because GetTables has no const form; nothing is changed. Table numbers
    // come from events, so callers must expect null for one that is not in this room.
    for (CGameTable* table : const_cast<CRoomTables&>(m_tables).GetTables())
        if (table->GetIndex() == index)
            return table;
    return nullptr;
}

void CLobbyRoomWnd::Redraw(CGameTable* table)
{
    // Null is accepted, so callers can pass the result of a lookup without testing it.
    if (table && m_leftPane.IsWindow())
        m_leftPane.RedrawTable(table);
}

void CLobbyRoomWnd::RepaintTables(bool now)
{
    CLobbyRoomInnerWnd& area = m_leftPane.GetTableArea();
    if (now) {
        if (area.IsWindow())
            area.PaintTables();
    } else {
        // Without now the tables are just marked, and the drawing is left to a later paint.
        area.MarkAllTablesDirty();
    }
}

void CLobbyRoomWnd::ApplyListColours()
{
    CLobbyPlayerList& list = m_rightPane.GetPlayerList();
    if (!m_options || !list.IsWindow())
        return;
    list.SetColor(SKIN_LC_OWN_ROW, m_options->ownTextColour);
    list.SetColor(SKIN_LC_FRIEND_ROW, m_options->friendsColour);
    list.Invalidate();
}

// The frame's friend list already holds the change; the list takes the
// whole list again and keeps its order.
void CLobbyRoomWnd::AddFriends(const uint64_t*, int)
{
    if (m_frame && m_rightPane.GetPlayerList().IsWindow()) {
        m_frame->FillFriendIds(m_rightPane.GetPlayerList());
        ResortPlayerList();
    }
}

void CLobbyRoomWnd::RemoveFriends(const uint64_t* ids, int count)
{
    // Removing takes the same work as adding: the frame's current list is fetched again whole, so
    // the ids themselves are not looked at.
    AddFriends(ids, count);
}

CWnd* CLobbyRoomWnd::DetachRoom()
{
    // The tip holds the address of this member, so a delay still running finds null here and shows
    // nothing.
    m_enteredRoom = nullptr;
    m_rightPane.SetRoom(nullptr);
    return m_modalDlg;
}

CWnd*& CLobbyRoomWnd::Modal(ModalKind kind)
{
    // Returns a reference to the slot, so that BeginModal and EndModal can write through it. The
    // notice kind leaves the switch and gets the slot below.
    switch (kind) {
    case MODAL_SETTINGS: return m_settingsDlg;
    case MODAL_PASSWORD: return m_passwordDlg;
    case MODAL_NOTICE: break;
    }
    return m_notice;
}

void CLobbyRoomWnd::BeginModal(ModalKind kind, CWnd* dialog)
{
    Modal(kind) = dialog;
    m_modalDlg = dialog;
}

void CLobbyRoomWnd::EndModal(ModalKind kind)
{
    CWnd*& slot = Modal(kind);
    // A dialog opened later may have taken m_modalDlg over. If a notice opened over the settings,
    // ending the settings clears their slot and leaves m_modalDlg on the notice.
    if (m_modalDlg == slot)
        m_modalDlg = nullptr;
    slot = nullptr;
}

// While a step runs (a menu, a sit-down, a look-on) the window must outlive
// it: the closing is posted when the last step returns.
LRESULT CLobbyRoomWnd::OnRoomLeave(WPARAM wParam, LPARAM lParam)
{
    // Set before any dialog is ended, since ending one can let code continue that has to know the
    // room is closing.
    m_leaving = true;
    if (m_stepDialog)
        m_stepDialog->EndStep();
    for (CWnd* dialog : {m_passwordDlg, m_notice, m_settingsDlg})
        if (dialog && dialog->IsWindow())
            dialog->SendMessage(WM_CLOSE);
    auto* content = reinterpret_cast<CWnd*>(lParam);
    // The object is reduced to its window handle. The message may be posted much later, when the
    // CWnd might be gone, and a handle can still be tested with IsWindow.
    HWND target = content && content->IsWindow() ? content->m_hWnd : nullptr;
    // Some step is still on the stack. EndMenu closes an open menu so that its step can return,
    // and the saved target makes the last CStep post the message.
    if (m_steps > 0) {
        ::EndMenu();
        m_leaveWParam = wParam;
        m_leaveContent = target;
        return 0;
    }
    // No step is running, so the message goes out now. It is posted, not sent, which lets this
    // handler return before the receiver deals with the room.
    if (target)
        ::PostMessageA(target, WM_ROOM_CLOSED, wParam, reinterpret_cast<LPARAM>(this));
    return 0;
}

CLobbyRoomWnd::CStep::~CStep()
{
    // The count drops on each exit, but only the outermost step goes on: with two nested steps the
    // inner one brings 2 to 1 and returns, the outer one brings 1 to 0 and posts.
    if (--m_room->m_steps > 0 || !m_room->m_leaveContent)
        return;
    HWND target = m_room->m_leaveContent;
    // Cleared before posting, so one leave request gives one message.
    m_room->m_leaveContent = nullptr;
    if (::IsWindow(target))
        ::PostMessageA(target, WM_ROOM_CLOSED, m_room->m_leaveWParam, reinterpret_cast<LPARAM>(m_room));
}

void CLobbyRoomWnd::SetPlatform(CRoomPlatform* platform)
{
    // Null selects the session's platform again, which lets ForwardRoomEvent use m_platform
    // without a test.
    m_platform = platform ? platform : &g_sessionPlatform;
}

// ---------------------------------------------------------------------------
// Player records

ROOM_PLAYER_REF* CLobbyRoomWnd::FindPlayerRef(uint64_t playerId) const
{
    // A plain search through the list. Null means that the room has no record of this player, and
    // events about such players are mostly skipped.
    for (ROOM_PLAYER_REF* ref : m_players)
        if (ref->playerId == playerId)
            return ref;
    return nullptr;
}

ROOM_PLAYER_REF* CLobbyRoomWnd::AddPlayerRef(const PLAYER_INFO& player)
{
    // A player the room already knows gets his record renewed in place, so
    // no two records name one id and no seat keeps a stale link.
    ROOM_PLAYER_REF* known = FindPlayerRef(player.userId);
    // The old table is read before the links are cut, because it has to be redrawn at the end.
    CGameTable* oldTable = known && known->seat ? known->seat->GetTable() : nullptr;
    if (known) {
        Unlink(known);
        known->seat = nullptr;
    }
    ROOM_PLAYER_REF* ref = known ? known : new ROOM_PLAYER_REF;
    // The name may fill its array without a closing zero, so the length is bounded by the array.
    ref->name.assign(player.name, strnlen(player.name, sizeof player.name));
    ref->playerId = player.userId;
    ref->state = player.state;
    ref->level = player.level;
    ref->attribute = player.value2 == 1 ? 1 : 0;
    LoadLevelIcons(ref);

    uint32_t seatState = player.state & ~static_cast<uint32_t>(PLAYER_ALTERNATE);
    CGameTable* table = nullptr;
    CGameSeat* seat = nullptr;
    // Standing players and places marked kNoPlace are left without a seat, as are places that the
    // room does not have.
    if (seatState >= PLAYER_SEATED && seatState <= PLAYER_LOOKING_ON &&
        player.table != kNoPlace && player.seat != kNoPlace) {
        table = FindTable(static_cast<int>(player.table));
        seat = table ? table->FindSeat(static_cast<int>(player.seat)) : nullptr;
    }
    if (seat) {
        ref->seat = seat;
        // An onlooker is linked from his record alone; the seat keeps showing the player he
        // watches.
        if (seatState != PLAYER_LOOKING_ON)
            seat->SetPlayer(ref);
        // The mark chooses the request: a playing player with PLAYER_ALTERNATE sets table state 2,
        // one without asks for 1. Seated and ready players leave the play state alone.
        if (seatState == PLAYER_PLAYING) {
            if (player.state & PLAYER_ALTERNATE)
                table->SetPlayState(2);
            else
                table->SetPlayingUnlessAlternate(1);
        }
        // This can raise the lock mark but not clear it; LRT_LOCK writes the value either way.
        if (player.locked)
            table->m_iconFlag = 1;
    }
    if (known) {
        // The old table is skipped when the new seat is at the same one, so that table is redrawn
        // once instead of twice.
        if (oldTable && (!seat || seat->GetTable() != oldTable))
            Redraw(oldTable);
        if (seat)
            Redraw(seat->GetTable());
        return ref;
    }
    m_players.push_back(ref);
    return ref;
}

void CLobbyRoomWnd::RemovePlayerRef(uint64_t playerId)
{
    auto it = std::find_if(m_players.begin(), m_players.end(),
                           [playerId](const ROOM_PLAYER_REF* ref) { return ref->playerId == playerId; });
    if (it == m_players.end())
        return;
    ROOM_PLAYER_REF* ref = *it;
    // The record leaves the list first, so no lookup can find it while its links are being cut.
    m_players.erase(it);
    if (ref->seat) {
        // The tip must go while the record still knows its seat.
        HideTipFor(ref->seat);
        // An onlooker does not occupy the seat, so his going changes nothing in the table's
        // picture.
        if (SeatStateIn(ref->state, PLAYER_SEATED, PLAYER_PLAYING)) {
            CGameTable* table = ref->seat->GetTable();
            if (ref->seat->GetPlayer() == ref)
                ref->seat->SetPlayer(nullptr);
            Redraw(table);
        }
        ref->seat = nullptr;
    }
    ref->state = 0;
    delete ref;
}

// Returns 1 when the icons were asked for again and 0 when no library or export is available.
// OnLevels uses the answer to decide on a redraw.
int CLobbyRoomWnd::LoadLevelIcons(ROOM_PLAYER_REF* ref)
{
    if (!ref)
        return 0;
    if (!m_gameLibrary && !m_gameLibraryTried) {
        // Tried once: a room without a game library keeps its icons empty
        // instead of searching again for every player.
        m_gameLibraryTried = true;
        // The path comes from the display record that BuildTables fills. Before that it is empty,
        // and the single try would be spent on nothing.
        const char* relative = BelowFolder(m_tables.GetDisplayInfo().programPath, m_programFolder);
        GAME_PATHS paths;
        if (relative && ResolveGamePaths(m_programFolder, relative, &paths) == GAME_PATH_OK) {
            // The places are tried in order and the first library that loads is kept.
            for (const std::string& place : paths.levelLibrary) {
                m_gameLibrary.Reset(
                    ::LoadLibraryExA(place.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
                if (m_gameLibrary)
                    break;
            }
        }
    }
    if (!m_gameLibrary)
        return 0;
    auto getIcon = reinterpret_cast<PFN_GetGameLevelIcon>(
        reinterpret_cast<void*>(::GetProcAddress(m_gameLibrary.Get(), "GetGameLevelIcon")));
    if (!getIcon)
        return 0;
    uint32_t beans = m_tables.GetDisplayInfo().beanRoom;
    for (HICON& icon : ref->normalIcons)
        icon = getIcon(0, ref->attribute, ref->level, beans);
    for (HICON& icon : ref->alternateIcons)
        icon = getIcon(1, ref->attribute, ref->level, beans);
    return 1;
}

// ---------------------------------------------------------------------------
// Room events

LRESULT CLobbyRoomWnd::OnLobbyEventMessage(WPARAM wParam, LPARAM lParam)
{
    return OnRoomEvent(wParam, lParam);
}

LRESULT CLobbyRoomWnd::OnRoomEvent(WPARAM wParam, LPARAM lParam)
{
    const uint16_t kind = LobbyEventKind(wParam);
    const uint16_t code = LobbyEventCode(wParam);
    // Answered before everything else and not forwarded; 1 tells the asker that the room still
    // wants its events.
    if (kind == LEK_STILL_WANTED)
        return 1;
    if (kind == LEK_ROOM_CALL) {
        // Run even once the room is detached: the call carries its own room,
        // and running it frees it and releases the platform thread waiting
        // on it.
        if (lParam)
            LC_RunRoomCall(m_enteredRoom, reinterpret_cast<ROOM_CALL*>(lParam));
    } else if (kind == LEK_ROOM_LOST) {
        const auto* lost = reinterpret_cast<const ROOM_LOST*>(lParam);
        // Only a loss with value 0 is announced to the listeners. Other values pass through and
        // still reach the player list.
        if (lost && lost->value == 0)
            g_listeners.NotifyAll(LE_ROOM_LOST, reinterpret_cast<int>(m_hWnd),
                                  static_cast<int>(m_tables.GetDisplayInfo().roomId), 0);
    } else if (kind == LEK_ROOM_PLAYER && lParam) {
        switch (code) {
        case LRP_SNAPSHOT: {
            const auto* snapshot = reinterpret_cast<const ROOM_PLAYER_SNAPSHOT*>(lParam);
            // Each player goes through AddPlayerRef, so a repeated snapshot renews records instead
            // of doubling them. Players missing from it are not removed.
            for (uint32_t i = 0; snapshot->players && i < snapshot->count; ++i)
                AddPlayerRef(snapshot->players[i]);
            break;
        }
        case LRP_ENTERED: AddPlayerRef(*reinterpret_cast<const PLAYER_INFO*>(lParam)); break;
        case LRP_LEFT:
            OnPlayerGone(reinterpret_cast<const ROOM_PLAYER_ID*>(lParam)->playerId, LRP_LEFT);
            break;
        case LRP_REMOVED:
            OnPlayerGone(reinterpret_cast<const ROOM_PLAYER_REMOVED*>(lParam)->playerId, LRP_REMOVED);
            break;
        // These four codes share one record type and differ only in what OnSeatEvent does with the
        // place.
        case LRP_SAT_DOWN:
        case LRP_LEFT_TABLE:
        case LRP_READY:
        case LRP_LOOKON_END:
            OnSeatEvent(code, *reinterpret_cast<const ROOM_PLAYER_PLACE*>(lParam));
            break;
        case LRP_MARKED:
        case LRP_UNMARKED: {
            ROOM_PLAYER_REF* ref = FindPlayerRef(reinterpret_cast<const ROOM_PLAYER_ID*>(lParam)->playerId);
            if (!ref)
                break;
            // The player may be standing; his mark then changes without any table being involved.
            CGameTable* table = ref->seat ? ref->seat->GetTable() : nullptr;
            if (code == LRP_MARKED) {
                ref->state |= PLAYER_ALTERNATE;
                if (table)
                    table->SetPlayState(2);
            } else {
                ref->state &= ~static_cast<uint32_t>(PLAYER_ALTERNATE);
                if (table)
                    table->SetPlayingUnlessAlternate(1);
            }
            Redraw(table);
            break;
        }
        case LRP_VALUES: OnLevels(reinterpret_cast<const void*>(lParam)); break;
        default: break;
        }
    } else if (kind == LEK_ROOM_TABLE && lParam) {
        if (code == LRT_SEATS_CHANGED) {
            OnSeatsChanged(*reinterpret_cast<const ROOM_SEATS_CHANGED*>(lParam));
        } else if (code == LRT_GAME_STARTED || code == LRT_GAME_ENDED) {
            CGameTable* table = FindTable(static_cast<int>(reinterpret_cast<const ROOM_TABLE_ID*>(lParam)->table));
            if (table) {
                if (code == LRT_GAME_STARTED)
                    table->StartGame();
                else
                    table->EndGame();
                Redraw(table);
            }
        } else if (code == LRT_LOCK) {
            const auto* lock = reinterpret_cast<const ROOM_TABLE_LOCK*>(lParam);
            CGameTable* table = FindTable(static_cast<int>(lock->table));
            if (table) {
                table->m_iconFlag = static_cast<int>(lock->locked);
                Redraw(table);
            }
        }
    } else if (kind == LEK_GAME_CLIENT) {
        // Called without testing lParam, because the ready and gone codes carry nothing that is
        // read. The friend codes test the pointer themselves.
        OnGameClient(code, lParam);
    } else if (kind == LEK_ROOM_MESSAGE && lParam) {
        OnRoomMessage(code, lParam);
    }
    // Comes last, so records and seats are already up to date. For another player's LRP_LEFT this
    // means that his record is already deleted.
    ForwardRoomEvent(wParam, lParam);
    return 0;
}

// Only the seat whose tip is open hides it.
void CLobbyRoomWnd::HideTipFor(CGameSeat* seat)
{
    if (seat && seat->m_tipShown)
        HideTip();
}

// Hides the tip and clears the flag of the seat it was open for.
void CLobbyRoomWnd::HideTip()
{
    if (m_tipSeat) {
        m_tipSeat->m_tipShown = 0;
        m_tipSeat = nullptr;
    }
    // This also stops a delay that is still running. When hiding, ShowFor ignores the room, the id
    // and the rectangle.
    if (m_tip.GetSafeHwnd())
        m_tip.ShowFor(false, &m_enteredRoom, 0, RECT{});
}

void CLobbyRoomWnd::OnSeatEvent(uint16_t code, const ROOM_PLAYER_PLACE& place)
{
    CGameTable* table = FindTable(static_cast<int>(place.table));
    CGameSeat* seat = table ? table->FindSeat(static_cast<int>(place.seat)) : nullptr;
    // m_ownId is 0 until the room was opened with a user, so an event with id 0 must not pass for
    // the user's own.
    const bool own = m_ownId != 0 && place.playerId == m_ownId;
    switch (code) {
    case LRP_SAT_DOWN: {
        ROOM_PLAYER_REF* ref = FindPlayerRef(place.playerId);
        if (!seat || !ref)
            return;
        // Kept before the record moves on, as a player can change tables without a separate leave
        // event.
        CGameTable* oldTable = ref->seat ? ref->seat->GetTable() : nullptr;
        Unlink(ref);
        ref->seat = seat;
        // Overwrites the whole state, so a PLAYER_ALTERNATE mark from the last game ends here.
        ref->state = PLAYER_SEATED;
        seat->SetPlayer(ref);
        if (oldTable && oldTable != table)
            Redraw(oldTable);
        Redraw(table);
        return;
    }
    case LRP_LEFT_TABLE: {
        // The record is the event's player, not whoever the seat shows: the
        // seat may already hold the next player.
        ROOM_PLAYER_REF* ref = FindPlayerRef(place.playerId);
        if (!seat || !ref)
            return;
        // Has to precede the changes below, which clear the seat pointer that tells whose tip is
        // open.
        HideTipFor(ref->seat);
        CGameTable* placeTable = ref->seat ? ref->seat->GetTable() : nullptr;
        if (SeatStateIn(ref->state, PLAYER_SEATED, PLAYER_PLAYING)) {
            if (own && placeTable) {
                placeTable->m_frameFlag = 0;
                placeTable->m_buttonFlag = 0;
            }
            // Unlink frees the seat the record knows. The test after it also frees the seat the
            // event names, in case the two differ.
            Unlink(ref);
            if (seat->GetPlayer() == ref)
                seat->SetPlayer(nullptr);
            ref->state = PLAYER_STANDING;
            ref->seat = nullptr;
            if (placeTable && placeTable != table)
                Redraw(placeTable);
            Redraw(table);
        } else if (SeatStateIn(ref->state, PLAYER_LOOKING_ON, PLAYER_LOOKING_ON)) {
            if (own && placeTable) {
                placeTable->m_frameFlag = 0;
                Redraw(placeTable);
            }
            ref->state = PLAYER_STANDING;
            ref->seat = nullptr;
        }
        return;
    }
    case LRP_READY:
        // Goes by whoever the seat shows, not by the event's player id.
        if (seat && seat->GetPlayer()) {
            seat->GetPlayer()->state = PLAYER_READY;
            Redraw(table);
        }
        return;
    case LRP_LOOKON_END: {
        // Only the user's own looking-on is ended here; for other players the event changes no
        // record.
        ROOM_PLAYER_REF* ref = own ? OwnRef() : nullptr;
        if (!ref)
            return;
        if (ref->seat) {
            CGameTable* watched = ref->seat->GetTable();
            watched->m_frameFlag = 0;
            Redraw(watched);
        }
        ref->seat = nullptr;
        ref->state = PLAYER_STANDING;
        return;
    }
    default: return;
    }
}

void CLobbyRoomWnd::OnSeatsChanged(const ROOM_SEATS_CHANGED& seats)
{
    CGameTable* table = FindTable(static_cast<int>(seats.table));
    if (!table)
        return;
    for (uint32_t i = 0; seats.entries && i < seats.count; ++i) {
        ROOM_PLAYER_REF* ref = FindPlayerRef(seats.entries[i].playerId);
        CGameSeat* seat = table->FindSeat(static_cast<int>(seats.entries[i].seat));
        if (!ref || !seat)
            continue;
        // Unlink leaves a seat that was already given away, so swaps work. With A on seat 0 and B
        // on seat 1, the entry for A empties seat 0 and puts A on seat 1; the entry for B then
        // finds A there, leaves him, and puts B on seat 0.
        Unlink(ref);
        ref->seat = seat;
        seat->SetPlayer(ref);
    }
    Redraw(table);
}

void CLobbyRoomWnd::OnGameClient(uint16_t code, LPARAM lParam)
{
    // Client events concern the user alone, so his record is looked up once for all codes.
    ROOM_PLAYER_REF* own = OwnRef();
    switch (code) {
    case LGC_READY:
        if (!own)
            return;
        own->state = PLAYER_READY;
        if (own->seat)
            Redraw(own->seat->GetTable());
        return;
    case LGC_GONE: {
        if (!own || !own->seat)
            return;
        // Seat and table are held in locals because the record's link is cleared before the case
        // ends.
        CGameSeat* seat = own->seat;
        CGameTable* table = seat->GetTable();
        HideTipFor(seat);
        // Only a player who held the seat is taken off it; after looking on, the seat belongs to
        // someone else.
        if (SeatStateIn(own->state, PLAYER_SEATED, PLAYER_PLAYING))
            Unlink(own);
        if (m_tables.GetDisplayInfo().roomMode == 1)
            table->m_buttonFlag = 0;
        table->m_frameFlag = 0;
        Redraw(table);
        own->state = PLAYER_STANDING;
        own->seat = nullptr;
        return;
    }
    case LGC_ADD_FRIENDS: {
        const auto* request = reinterpret_cast<const FRIENDS_REQUEST*>(lParam);
        HWND friends = m_frame ? m_frame->GetFriendWnd() : nullptr;
        if (!request || !request->ids || !friends)
            return;
        // One request per id: the friend window takes one id at a time.
        std::vector<uint64_t> ids(request->ids, request->ids + request->count);
        for (uint64_t& id : ids) {
            // The request points at the loop's own id. That works because SendMessage returns only
            // after the friend window has handled it.
            FRIEND_REQUEST add = {m_enteredRoom, 1, 0, 0, &id};
            ::SendMessageA(friends, WM_FRIEND_ADD, 0, reinterpret_cast<LPARAM>(&add));
        }
        return;
    }
    case LGC_REMOVE_FRIENDS: {
        const auto* request = reinterpret_cast<const FRIENDS_REQUEST*>(lParam);
        HWND friends = m_frame ? m_frame->GetFriendWnd() : nullptr;
        // Unlike adding, removal passes the whole array with its count in one message.
        if (request && friends)
            ::SendMessageA(friends, WM_FRIEND_REMOVE, request->count,
                           reinterpret_cast<LPARAM>(request->ids));
        return;
    }
    default: return;
    }
}

void CLobbyRoomWnd::OnRoomMessage(uint16_t code, LPARAM lParam)
{
    if (code == LRM_ROOM_TEXT) {
        const auto* message = reinterpret_cast<const ROOM_TEXT_MESSAGE*>(lParam);
        CSysMsg line;
        line.title = CString(std::string(message->sender, strnlen(message->sender, sizeof message->sender)).c_str());
        line.text = CString(std::string(message->text, strnlen(message->text, sizeof message->text)).c_str());
        // Ten seconds on display.
        line.showMs = 10000;
        line.kind = 0;
        if (m_rightPane.IsWindow())
            m_rightPane.AddSystemMessage(line);
    } else if (code == LRM_PLAYER_MESSAGE) {
        const auto* message = reinterpret_cast<const ROOM_PLAYER_MESSAGE*>(lParam);
        if (!m_floatWnd)
            return;
        // The text comes with its length, not always zero-terminated.
        std::string text;
        // The copy ends at the first zero or at the given length, whichever comes first; a null
        // text gives an empty message.
        if (message->text)
            text.assign(message->text, strnlen(message->text, message->length));
        CString title;
        title.Format("来自\"%s\"的系统消息:", static_cast<const char*>(m_caption));
        m_floatWnd->AddMessage(title, CString(text.c_str()));
    }
}

void CLobbyRoomWnd::OpenInvitation(uint64_t inviterId)
{
    ROOM_PLAYER_REF* inviter = FindPlayerRef(inviterId);
    // The question names the inviter's table, so an inviter without a seat cannot be shown.
    if (!inviter || !inviter->seat || !m_hWnd)
        return;
    CGameTable* table = inviter->seat->GetTable();
    CString text;
    // Tables are numbered from 0 inside and from 1 for the user: index 0 reads as table 1.
    text.Format("\"%s\"%d号桌的\"%s\"邀请您加入游戏？", static_cast<const char*>(m_kindName),
                table->GetIndex() + 1, inviter->name.c_str());
    auto* popup = new (std::nothrow) CHint2Dlg(nullptr);
    if (!popup)
        return;
    // Stored before the window is made, so the room owns the object. If creation fails it is taken
    // off again and deleted, which leaves only pop-ups whose window was made.
    m_popups.push_back(popup);
    popup->SetMessage(text, 20, table, &m_leftPane.GetTableArea());
    if (!popup->Create(IDD_HINT2, m_hWnd)) {
        m_popups.pop_back();
        delete popup;
        return;
    }
    // With the focus on the cancel button, a stray Enter or Space declines the invitation instead
    // of accepting it.
    HWND cancel = ::GetDlgItem(popup->m_hWnd, IDCANCEL);
    if (cancel)
        ::SetFocus(cancel);
    popup->ShowWindow(SW_SHOW);
}

void CLobbyRoomWnd::OnPlayerGone(uint64_t playerId, int reason)
{
    // While m_ownId is 0 nobody counts as the user, and any player who goes is simply removed.
    if (playerId != m_ownId || m_ownId == 0) {
        RemovePlayerRef(playerId);
        return;
    }
    // The user's own record stays; the content window closes the room.
    ROOM_PLAYER_REF* own = FindPlayerRef(playerId);
    if (own && own->seat) {
        CGameTable* table = own->seat->GetTable();
        table->m_frameFlag = 0;
        Redraw(table);
    }
    g_listeners.NotifyAll(LE_ROOM_LOST, reinterpret_cast<int>(m_hWnd),
                          static_cast<int>(m_tables.GetDisplayInfo().roomId), reason);
}

void CLobbyRoomWnd::OnLevels(const void* record)
{
    const auto* values = static_cast<const ROOM_PLAYER_VALUES*>(record);
    for (uint32_t i = 0; values->rows && i < values->count; ++i) {
        const PLAYER_VALUE_ROW& row = values->rows[i];
        ROOM_PLAYER_REF* ref = FindPlayerRef(row.userId);
        // An unchanged level needs no new icons, so the library is not asked and the table is not
        // redrawn.
        if (!ref || ref->level == row.level)
            continue;
        ref->level = row.level;
        if (LoadLevelIcons(ref) == 1 && ref->seat)
            Redraw(ref->seat->GetTable());
    }
}

void CLobbyRoomWnd::ForwardRoomEvent(WPARAM wParam, LPARAM lParam)
{
    CLobbyPlayerList& list = m_rightPane.GetPlayerList();
    const uint16_t kind = LobbyEventKind(wParam);
    const uint16_t code = LobbyEventCode(wParam);
    if (kind == LEK_ROOM_PLAYER && lParam && (code == LRP_CALL || code == LRP_INVITE)) {
        // The user's options: 0 everyone, 1 friends only, 2 nobody.
        uint64_t from = code == LRP_CALL ? reinterpret_cast<const ROOM_PLAYER_CALL*>(lParam)->callerId
                                         : reinterpret_cast<const ROOM_PLAYER_PLACE*>(lParam)->playerId;
        // Without options the mode is 0 and everyone may call or invite.
        int mode = m_options ? (code == LRP_CALL ? m_options->callMode : m_options->inviteMode) : 0;
        // Returning here also keeps the refused event from the player list. Friends-only needs
        // that list to know the friends, so without its window the caller counts as a stranger.
        if (mode == 2 || (mode == 1 && !(list.IsWindow() && list.IsFriend(from))))
            return;
        if (code == LRP_CALL)
            m_platform->PlayCallSound();
        else
            OpenInvitation(from);
    }
    if (list.IsWindow())
        list.OnRoomEvent(wParam, lParam);
}

// ---------------------------------------------------------------------------
// Listeners and owner calls

// The table area's seat and button events, and the toolbar's and the room
// dialogs' actions. Every call answers 0 but a seat click's.
int CLobbyRoomWnd::OnOwnerCall(int kind, int code, int param)
{
    if (kind == OC_ROOM_ACTION) {
        switch (code) {
        case RA_SETTINGS: RunSettings(); break;
        case RA_OPEN_FIND:
            if (m_findDlg.GetSafeHwnd()) {
                m_findDlg.ShowWindow(SW_SHOW);
                m_findShown = 1;
            }
            break;
        case RA_SETTINGS_APPLIED: ApplyListColours(); break;
        case RA_FIND_CLOSED:
            if (m_findDlg.GetSafeHwnd())
                m_findDlg.ShowWindow(SW_HIDE);
            m_findShown = 0;
            break;
        default: break;
        }
        return 0;
    }
    if (kind != OC_TABLE_ACTION)
        return 0;
    // The int carries an object's address. It is a seat for the seat codes, but a table for the
    // button codes, which OnTableHover casts again for itself.
    CGameSeat* seat = reinterpret_cast<CGameSeat*>(static_cast<intptr_t>(param));
    switch (code) {
    case TE_SEAT_CLICK: return OnSeatChosen(seat);
    case TE_BUTTON_CLICK: LaunchOrShowGame(); return 0;
    case TE_SEAT_MENU: OpenSeatMenu(seat); return 0;
    default: OnTableHover(code, param); return 0;
    }
}

void CLobbyRoomWnd::OnTableHover(int code, int param)
{
    if (!param)
        return;
    // The button codes have to be sorted out before the cast below, since their parameter is a
    // table and not a seat.
    if (code == TE_BUTTON_HOVER || code == TE_BUTTON_PRESS || code == TE_BUTTON_LEAVE) {
        Redraw(reinterpret_cast<CGameTable*>(static_cast<intptr_t>(param)));
        return;
    }
    auto* seat = reinterpret_cast<CGameSeat*>(static_cast<intptr_t>(param));
    CGameTable* table = seat->GetTable();
    // Seat changes under the pointer redraw a table only while its play state is 0.
    const bool idle = table && table->GetPlayState() == 0;
    switch (code) {
    case TE_SEAT_HOVER: {
        if (idle)
            Redraw(table);
        ROOM_PLAYER_REF* player = seat->GetPlayer();
        if (!player)
            return;
        // The tip window is made at the first hover over an occupied seat and kept. If that fails,
        // the seat is not flagged.
        if (!m_tip.GetSafeHwnd() && !m_tip.CreateTip(m_hWnd))
            return;
        m_tip.SetPlatform(m_platform);
        // The seat left behind loses its flag, so that one seat at a time counts as having the
        // tip.
        if (m_tipSeat && m_tipSeat != seat)
            m_tipSeat->m_tipShown = 0;
        m_tip.ShowFor(true, &m_enteredRoom, player->playerId, seat->m_screenRect);
        // Set when the delay starts, not when the tip appears. If the player leaves within those
        // 450 ms, HideTipFor still finds the flag and stops the timer.
        seat->m_tipShown = 1;
        m_tipSeat = seat;
        return;
    }
    case TE_SEAT_LEAVE:
        if (idle)
            Redraw(table);
        if (seat->GetPlayer() && m_tip.GetSafeHwnd()) {
            HideTip();
            // HideTip clears the flag of m_tipSeat; this covers the case that the pointer left a
            // different seat.
            seat->m_tipShown = 0;
        }
        return;
    case TE_SEAT_PRESS:
        HideTip();
        if (idle)
            Redraw(table);
        return;
    default: return;
    }
}

// Only while the room is held; a step of the room, so that leaving it
// ends the dialog and waits for it.
void CLobbyRoomWnd::RunSettings()
{
    if (Gone() || !m_options || m_settingsDlg)
        return;
    // Declared before the dialog and so destroyed after it: a closing message held back meanwhile
    // is posted once the dialog object is gone.
    CStep step(this);
    CConfigDlg dialog(m_hWnd);
    dialog.Setup(m_enteredRoom, m_options, this, m_kindId, &m_gameCfg);
    // Entered in both places, so that OnRoomLeave can end the dialog as a step or close it by its
    // slot, and DetachRoom can return it.
    BeginModal(MODAL_SETTINGS, &dialog);
    BeginStepDialog(&dialog);
    dialog.DoModal();
    EndStepDialog(&dialog);
    // Slot and step are cleared while the dialog still exists, as both point at a local of this
    // function.
    EndModal(MODAL_SETTINGS);
}

BOOL CLobbyRoomWnd::OnLobbyEvent(int event, int a, int, int param)
{
    // The listener list is shared, and a names the room window an event is meant for. Events for
    // other rooms pass with TRUE.
    if (reinterpret_cast<HWND>(a) != m_hWnd)
        return TRUE;
    if (event == LE_ROOM_OPENED) {
        m_userInfo = reinterpret_cast<const LOGIN_INFO*>(param);
        // From here on events can be recognised as the user's own; without login data the id stays
        // 0.
        m_ownId = m_userInfo ? m_userInfo->userId : 0;
        return TRUE;
    }
    if (event == LE_QUERY_PLAYER_STATE) {
        int* answer = reinterpret_cast<int*>(param);
        ROOM_PLAYER_REF* own = m_ownId ? FindPlayerRef(m_ownId) : nullptr;
        if (answer)
            *answer = own ? static_cast<int>(own->state) : 0;
        // FALSE tells the asker that the user has no record here; the answer was set to 0 in that
        // case.
        return own ? TRUE : FALSE;
    }
    return TRUE;
}

BOOL CLobbyRoomWnd::OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt)
{
    if (kind != SKIN_QUERY_NAME || !window)
        return FALSE;
    if (window == m_hWnd)
        return AnswerKey("NoBorderWnd", true, text, skinIt);
    if (m_splitter.m_hWnd && window == m_splitter.m_hWnd)
        return AnswerKey("Lobby.Content.Room.SplitterWnd", true, text, skinIt);
    // The splitter's host and its two bare panes are answered with skinning off. The host is
    // tested first because GetPane is of use only once the splitter exists.
    if (m_splitterHost && (window == m_splitterHost || window == m_splitter.GetPane(0, 0) ||
                           window == m_splitter.GetPane(0, 1)))
        return AnswerKey("NoBorderWnd", false, text, skinIt);
    return FALSE;
}

// ---------------------------------------------------------------------------
// Factory

void CLobbyRoomWndFactory::SetProgramFolder(const std::string& folder)
{
    m_programFolder = folder;
    // The same ending rule as in the room window's constructor, which leaves a folder that already
    // ends in a backslash unchanged.
    if (!m_programFolder.empty() && m_programFolder.back() != '\\')
        m_programFolder += '\\';
}

CRoomWndBase* CLobbyRoomWndFactory::MakeRoomWnd(PUBLIC_CFG* options, ROOM_TAB_RECORD* record,
                                                HWND contentWnd)
{
    // A failed allocation gives null, which is returned to the caller. The object comes back
    // filled but without a window; CreateRoom makes that.
    auto* room = new (std::nothrow) CLobbyRoomWnd(m_frame, m_programFolder);
    if (room)
        room->SetRoom(options, record, contentWnd, m_floatWnd);
    return room;
}
