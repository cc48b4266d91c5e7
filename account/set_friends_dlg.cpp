/*
 * Carries out one friend-list request: a setter stores it, Run opens the progress box, and the box
 * calls back through OnOwnerCall into RunPlatformCall. The result travels back through Run's local
 * variable. The frame's friend ids change only after the platform reported success.
 */
#include "account/set_friends_dlg.h"

#include "core/lobby/lobby_api.h"
#include "shell/lobby_message.h"
#include "shell/op_dlg.h"

#include "fx/app.h"

// A given frame wins. Otherwise the application's main window is used if it really is a
// CFriendFrame; a missing application or another window type gives null.
CFriendFrame* ResolveFriendFrame(CFriendFrame* given)
{
    if (given)
        return given;
    CWinApp* app = FxGetApp();
    return app ? dynamic_cast<CFriendFrame*>(app->m_pMainWnd) : nullptr;
}

HWND FriendMainWindow()
{
    CWinApp* app = FxGetApp();
    return app && app->m_pMainWnd && app->m_pMainWnd->IsWindow() ? app->m_pMainWnd->m_hWnd
                                                                 : nullptr;
}

void CSetFriendsDlg::SetIds(uint32_t operation, const uint64_t* ids, uint32_t count, HWND notify)
{
    m_operation = operation;
    // A null pointer yields an empty list whatever count says.
    m_ids.assign(ids, ids + (ids ? count : 0));
    m_notify = notify;
}

void CSetFriendsDlg::SetLookup(uint32_t operation, uint32_t kind, const void* data,
                               uint32_t listType, PLAYER_LIST_ENTRY* entry, HWND notify)
{
    m_operation = operation;
    m_kind = kind;
    // Unlike the ids, data and entry are kept as pointers and must stay valid until Run returns.
    m_data = data;
    m_listType = listType;
    m_entry = entry;
    m_notify = notify;
}

int CSetFriendsDlg::Run()
{
    const bool removing = m_operation == FOP_REMOVE;
    // Starting at -1 makes a box that closes without running the operation count as a failure.
    int result = -1;
    COPProgressDlg progress(FriendMainWindow());
    progress.SetOperation(this, OP_SET_FRIENDS, removing ? "正在删除好友..." : "正在添加好友...",
                          &result);
    if (progress.DoModal() == IDOK)
        return 0;
    ShowLobbyMessage(m_notify, LOBBY_MESSAGE{removing ? "删除好友失败" : "添加好友失败",
                                             static_cast<uint32_t>(result), MB_ICONINFORMATION,
                                             kLobbyCaption});
    // A box that ended without IDOK although the code is 0 still returns -1, so 0 is left to mean
    // success.
    return result ? result : -1;
}

int CSetFriendsDlg::OnOwnerCall(int kind, int code, int)
{
    if (kind != OC_RUN_OPERATION || code != OP_SET_FRIENDS)
        return -1;
    return RunPlatformCall();
}

int CSetFriendsDlg::RunPlatformCall()
{
    const uint32_t count = static_cast<uint32_t>(m_ids.size());
    uint32_t result = 0;
    switch (m_operation) {
    case FOP_ADD_IDS:
        // An empty list counts as done and makes no platform call.
        if (m_ids.empty())
            return 0;
        result = LC_AddToPlayerList(0, 1, m_ids.data(), count, m_notify);
        break;
    case FOP_ADD_LOOKUP:
        if (!m_entry || !m_data)
            return 0;
        result = LC_AddToPlayerList2(
            m_kind, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_data)), m_listType,
            m_entry, m_notify);
        if (result == 0 && m_frame)
            m_frame->UpdateFriendId(m_entry->playerId, TRUE);
        // This case returns by itself because the loop below works on m_ids, while the player
        // found is in m_entry.
        return static_cast<int>(result);
    case FOP_REMOVE:
        if (m_ids.empty())
            return 0;
        result = LC_DeleteFromPlayerList(m_ids.data(), count, m_notify);
        break;
    default:
        return 0;
    }
    // Every id the platform took, so that the list stays what the
    // platform holds.
    if (result == 0 && m_frame)
        for (uint64_t id : m_ids)
            m_frame->UpdateFriendId(id, m_operation != FOP_REMOVE);
    return static_cast<int>(result);
}
