/*
 * Runs one lobby query, for server groups or for rooms, inside a dialog and turns its result into
 * the dialog's end code. One of the two setters must be called before the dialog runs;
 * RunOperation picks the query by whichever output pointer is set and fills that list.
 */
#include "rooms/enum_srv_dlg.h"

#include "core/base/result_codes.h"
#include "core/lobby/lobby_api.h"
#include "res/shell_res.h"

CEnumSrvDlg::CEnumSrvDlg(HWND parent) : COPDlg(IDD_OP_PROGRESS, parent)
{
    SetShowWindow(0);
}

FX_BEGIN_MESSAGE_MAP(CEnumSrvDlg, COPDlg)
FX_ON_WM_CREATE(OnCreate)
FX_ON_WM_DESTROY(OnDestroy)
FX_END_MESSAGE_MAP()

void CEnumSrvDlg::SetGroupQuery(uint32_t kindId, SERVER_GROUP_LIST* out)
{
    m_kindId = kindId;
    m_groups = out;
    m_rooms = nullptr;
}

void CEnumSrvDlg::SetRoomQuery(uint32_t kindId, uint32_t groupId, GAME_ROOM_LIST* out)
{
    m_kindId = kindId;
    m_groupId = groupId;
    m_rooms = out;
    // RunOperation tests m_groups first, so a pointer left from an earlier group query would win
    // over this room query.
    m_groups = nullptr;
}

int CEnumSrvDlg::OnCreate(LPCREATESTRUCTA)
{
    if (Default() == -1)
        return -1;
    CSkinChangeListener::Attach(&g_skinListeners);
    return 0;
}

void CEnumSrvDlg::OnDestroy()
{
    CSkinChangeListener::Detach();
    Default();
}

void CEnumSrvDlg::RunOperation()
{
    if (m_groups)
        m_result = LC_EnumServerGroups(m_kindId, m_groups);
    else if (m_rooms)
        m_result = LC_EnumGameRoomsEx(m_kindId, m_groupId, m_rooms);
    else
        m_result = LR_CANCELLED;  // nothing was set up to run
    EndDialog(m_result == 0 ? IDOK : IDCANCEL);
}

BOOL CEnumSrvDlg::OnSkinQuery(int kind, HWND window, CString&, BOOL* skinIt)
{
    if (kind != SKIN_QUERY_NAME || !window || window != m_hWnd)
        return FALSE;
    *skinIt = FALSE;
    return TRUE;
}
