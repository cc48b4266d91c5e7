/*
 * Enters a room while a progress dialog is shown, and undoes the steps already taken when a later
 * one fails. SetRoom must come before RunOperation, which runs the update check if the room's kind
 * names update servers and then goes on to EnterRoomNow. That enters the room, has the owner
 * prepare its window and opens the session. The dialog ends with IDOK on success; otherwise Fail
 * stores the error that GetFailureText later turns into a message. Cancelling only sets
 * m_cancelled, which the running step looks up.
 */
#include "rooms/enter_room_dlg.h"

#include "core/base/result_codes.h"
#include "core/platform/lobby_events.h"
#include "core/room/room_api.h"
#include "fx/app.h"
#include "res/enter_room_res.h"
#include "rooms/game_tree_node.h"
#include "rooms/room_rule.h"
#include "updater/include/wendrel.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstring>

namespace {

const int kProgressWidth = 224;

// The child's rectangle in its parent's client coordinates.
RECT ChildRect(HWND child)
{
    // Mapping two points at once converts both corners of the rectangle from screen to client
    // coordinates.
    RECT rect = {};
    ::GetWindowRect(child, &rect);
    ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

}  // namespace

FX_BEGIN_MESSAGE_MAP(CEnterRoomDlg, COPDlg)
FX_ON_WM_DESTROY(OnDestroy)
FX_ON_WM_SIZE(OnSize)
FX_ON_MESSAGE(WM_LOBBY_EVENT, OnLobbyEvent)
FX_ON_MESSAGE(WM_UPD_CHECK_CANCEL, OnUpgradeCheckCancel)
FX_ON_MESSAGE(WM_UPD_CHECK_CANCEL_FILE, OnUpgradeCheckCancel)
FX_ON_MESSAGE(WM_UPD_SELECT_FILES, OnUpgradeSelectFiles)
FX_ON_MESSAGE(WM_UPD_SHOW_DOWNLOAD, OnUpgradeShowDownload)
FX_END_MESSAGE_MAP()

CEnterRoomDlg::CEnterRoomDlg(HWND parent) : COPDlg(IDD_ENTER_ROOM, parent)
{ }

// Only the server list is copied; the record, kind, owner and icon slot are kept as pointers and
// must stay valid while the dialog runs. Without a kind the list stays empty, and RunOperation
// then skips the update check.
void CEnterRoomDlg::SetRoom(ROOM_TAB_RECORD* record, GAME_TREE_NODE* kind, COwnerCallback* owner,
                            HICON* icon)
{
    m_record = record;
    m_kind = kind;
    m_owner = owner;
    m_icon = icon;
    m_rule = record ? record->roomRule : nullptr;
    m_updateServers[0] = 0;
    if (kind) {
        // The length is bounded by the source array, so a list without a terminator is not read
        // past its end, and then by the destination less one byte for the terminator.
        size_t n = strnlen(kind->updateServers, sizeof kind->updateServers);
        if (n > sizeof m_updateServers - 1)
            n = sizeof m_updateServers - 1;
        memcpy(m_updateServers, kind->updateServers, n);
        m_updateServers[n] = 0;
    }
}

BOOL CEnterRoomDlg::OnInitDialog()
{
    COPDlg::OnInitDialog();
    // Paired with the Detach in OnDestroy, so the listener list does not keep a dialog whose
    // window is gone.
    CSkinChangeListener::Attach(&g_skinListeners);
    return TRUE;
}

void CEnterRoomDlg::OnDestroy()
{
    CSkinChangeListener::Detach();
    Default();
}

void CEnterRoomDlg::OnSize(UINT, int, int)
{
    Default();
    RECT window = {};
    ::GetWindowRect(m_hWnd, &window);
    const int width = window.right - window.left;
    // Centred horizontally at its fixed width, with top and height kept: a dialog 400 wide puts
    // the bar at (400 - 224) / 2 = 88. A control that does not exist yet is skipped.
    if (HWND bar = GetDlgItem(IDC_ENTERING_PROGRESS)) {
        RECT r = ChildRect(bar);
        ::MoveWindow(bar, (width - kProgressWidth) / 2, r.top, kProgressWidth, r.bottom - r.top,
                     TRUE);
    }
    if (HWND cancel = GetDlgItem(IDCANCEL)) {
        RECT r = ChildRect(cancel);
        const int w = r.right - r.left;
        ::MoveWindow(cancel, (width - w) / 2, r.top, w, r.bottom - r.top, TRUE);
    }
}

// A blocking core call asks whether the entry is still wanted.
LRESULT CEnterRoomDlg::OnLobbyEvent(WPARAM, LPARAM)
{
    return m_cancelled ? 0 : 1;
}

// Empty so that the Enter key cannot end the dialog; IDOK is reported only once the session is
// open.
void CEnterRoomDlg::OnOK()
{ }

void CEnterRoomDlg::OnCancel()
{
    // The dialog stays open, because the running step still uses its window. That step sees the
    // flag through OnLobbyEvent or the pointer in the update request.
    m_cancelled = 1;
}

LRESULT CEnterRoomDlg::OnUpgradeCheckCancel(WPARAM wParam, LPARAM lParam)
{
    return m_update.OnUpgradeCheckCancel(wParam, lParam);
}

LRESULT CEnterRoomDlg::OnUpgradeSelectFiles(WPARAM wParam, LPARAM lParam)
{
    return m_update.OnUpgradeSelectFiles(wParam, lParam);
}

LRESULT CEnterRoomDlg::OnUpgradeShowDownload(WPARAM wParam, LPARAM lParam)
{
    return m_update.OnUpgradeShowDownload(wParam, lParam);
}

int CEnterRoomDlg::Owner(int kind, int code, int param) const
{
    // Without an owner the answer is 0, which EnterRoomNow takes as a successful RT_PREPARE.
    return m_owner ? m_owner->OnOwnerCall(kind, code, param) : 0;
}

void CEnterRoomDlg::RunOperation()
{
    SendDlgItemMessageA(m_hWnd, IDC_ENTERING_PROGRESS, PBM_SETPOS, 1, 0);
    if (!m_record) {
        Fail(LR_CANCELLED);
        return;
    }
    if (m_updateServers[0] == 0 || !m_kind)
        EnterRoomNow(false);
    else
        RunUpdateCheck();
}

// The update sessions connect directly: the lobby's proxy record is the
// main frame's and is not handed down to the rooms.
void CEnterRoomDlg::RunUpdateCheck()
{
    GAME_UPDATE_REQUEST request = {m_updateServers, &m_kind->lastUpdateServer,
                                   m_record->programPath, nullptr, &m_cancelled};
    const GAME_UPDATE_RESULT result = m_update.Run(m_hWnd, request);
    switch (result.outcome) {
    // In both cases the program file was not replaced, so EnterRoomNow leaves the icon alone.
    case GAME_UPDATE_SKIPPED:
    case GAME_UPDATE_CURRENT: EnterRoomNow(false); return;
    case GAME_UPDATE_UPDATED: EnterRoomNow(true); return;
    case GAME_UPDATE_CANCELLED:
        SendDlgItemMessageA(m_hWnd, IDC_ENTERING_PROGRESS, PBM_SETPOS, 0, 0);
        Fail(static_cast<int32_t>(LR_CANCELLED));
        return;
    case GAME_UPDATE_FAILED:
        m_updatePassed = 0;
        Fail(result.code);
        return;
    }
}

void CEnterRoomDlg::Fail(int32_t error)
{
    // The error is stored before the dialog ends, so it is there for GetFailureText afterwards.
    m_error = error;
    EndDialog(IDCANCEL);
}

void CEnterRoomDlg::EnterRoomNow(bool updated)
{
    if (updated && m_icon) {
        HICON icon = ::ExtractIconA(::GetModuleHandleA(nullptr), m_record->programPath, 0);
        // ExtractIcon answers null when the file has no icon and 1 when it is not an executable or
        // icon file; the old icon is kept in both cases. Otherwise the old handle is destroyed
        // before its slot is overwritten.
        if (icon && icon != reinterpret_cast<HICON>(1)) {
            if (*m_icon)
                ::DestroyIcon(*m_icon);
            *m_icon = icon;
        }
    }
    // Checked after any update and before the core is asked, so a missing program does not lead to
    // a room being entered and left again.
    if (m_record->programPath[0] == 0 ||
        ::GetFileAttributesA(m_record->programPath) == INVALID_FILE_ATTRIBUTES) {
        Fail(static_cast<int32_t>(LR_GAME_FILE_MISSING));
        return;
    }
    SetDlgItemText(IDC_ENTERING_TEXT, "正在进入房间，请稍候...");
    ENTERED_ROOM* entered = nullptr;
    uint32_t result = LC_EnterRoom(m_record->roomId, m_hWnd, &entered, &m_record->gameCfg);
    if (result != 0) {
        Fail(static_cast<int32_t>(result));
        return;
    }
    // Set before RT_PREPARE because the owner receives this record and can then find the entered
    // room in it. The failure paths below reset it after leaving, so that it does not point to a
    // room already left.
    m_record->enteredRoom = entered;
    // Leaving again is not asked whether it is still wanted: a cancel must
    // not cut the exit short.
    if (Owner(OC_ROOM_TAB, RT_PREPARE, reinterpret_cast<int>(m_record)) != 0) {
        LC_LeaveRoom(entered, nullptr);
        m_record->enteredRoom = nullptr;
        Fail(static_cast<int32_t>(LR_ROOM_INIT_FAILED));
        return;
    }
    // Comes after RT_PREPARE, since the session is given the window handle from the record.
    result = LC_OpenRoomSession(entered, m_hWnd, m_record->windowHandle);
    if (result == 0) {
        EndDialog(IDOK);
        return;
    }
    // Undone in reverse order: first the prepared window, then the room itself.
    Owner(OC_ROOM_TAB, RT_ABANDON, 0);
    LC_LeaveRoom(entered, nullptr);
    m_record->enteredRoom = nullptr;
    Fail(static_cast<int32_t>(result));
}

bool CEnterRoomDlg::GetFailureText(CString& text) const
{
    text.Empty();
    const auto error = static_cast<uint32_t>(m_error);
    // False means there is nothing to show: the user cancelled, or there was no record to work on.
    if (error == LR_CANCELLED)
        return false;
    if (error == LR_NOT_ENOUGH_BEANS_OR_SCORE && m_rule && m_rule->ruleId != 0) {
        const ROOM_RULE& rule = *m_rule;
        // The first match wins, so a minimum score hides any bean limits. With both bean flags
        // set, the combined text is used rather than one for a single limit.
        if (rule.flags & RULE_ENTER_MIN_SCORE)
            text.Format("本房间进入的最低积分是%d。", rule.enterMinScore);
        else if ((rule.flags & RULE_ENTER_MIN_BEANS) && (rule.flags & RULE_ENTER_MAX_BEANS))
            text.Format("本房间进入的最低欢乐豆是%I64d，最高欢乐豆是%I64d。", rule.enterMinBeans,
                        rule.enterMaxBeans);
        else if (rule.flags & RULE_ENTER_MIN_BEANS)
            text.Format("本房间进入的最低欢乐豆是%I64d。", rule.enterMinBeans);
        else if (rule.flags & RULE_ENTER_MAX_BEANS)
            text.Format("本房间进入的最高欢乐豆是%I64d。", rule.enterMaxBeans);
        return true;
    }
    text = GetResultText(error).c_str();
    return true;
}

BOOL CEnterRoomDlg::OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt)
{
    // GetDlgItem answers null for a missing control, so a null window would otherwise pass for the
    // progress bar.
    if (!window)
        return FALSE;
    if (kind == SKIN_QUERY_NAME) {
        if (window == m_hWnd) {
            text = "Lobby.EnterRoom.Dlg";
        } else if (window == GetDlgItem(IDC_ENTERING_PROGRESS)) {
            text = "Lobby.EnterRoom.ProgressCtrl";
        } else {
            return FALSE;
        }
        *skinIt = TRUE;
        return TRUE;
    }
    if (kind == SKIN_QUERY_RELAYOUT && window == m_hWnd) {
        PlaceOnMainMonitor();
        return TRUE;
    }
    return FALSE;
}

// Centred in the work area of the monitor that shows the main frame, one
// pixel right and two down, kept inside that work area.
void CEnterRoomDlg::PlaceOnMainMonitor()
{
    CWinApp* app = FxGetApp();
    HWND frame = app && app->m_pMainWnd ? app->m_pMainWnd->m_hWnd : nullptr;
    HMONITOR monitor = frame ? ::MonitorFromWindow(frame, MONITOR_DEFAULTTONEAREST)
                             : ::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    if (!::GetMonitorInfoA(monitor, &info))
        return;
    const RECT& work = info.rcWork;
    RECT own = {};
    ::GetWindowRect(m_hWnd, &own);
    const int w = own.right - own.left;
    const int h = own.bottom - own.top;
    // In a work area from 0 to 1920, a dialog 400 wide gets x = 760 + 1 = 761.
    int x = work.left + (work.right - work.left - w) / 2 + 1;
    int y = work.top + (work.bottom - work.top - h) / 2 + 2;
    if (x + w > work.right)
        x = work.right - w;
    if (y + h > work.bottom)
        y = work.bottom - h;
    // Left and top are corrected last, so a dialog larger than the work area keeps its upper left
    // corner visible: 900 wide in 800 gives -49, then -100, and finally 0.
    if (x < work.left)
        x = work.left;
    if (y < work.top)
        y = work.top;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
