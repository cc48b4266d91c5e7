#include "rooms/room_platform.h"

#include "core/room/room_api.h"
#include "rooms/room_wnd.h"
#include "shell/notices.h"

#include <mmsystem.h>

namespace {

uint32_t Low(uint64_t id)
{
    return static_cast<uint32_t>(id);
}

uint32_t High(uint64_t id)
{
    return static_cast<uint32_t>(id >> 32);
}

// The wave resource played when another player calls the user.
constexpr int kCallSound = 189;

}  // namespace

uint32_t CRoomPlatform::SitDown(ENTERED_ROOM* room, uint32_t table, uint32_t seat, const char* password)
{
    return LC_SitDown(room, table, seat, password);
}

uint32_t CRoomPlatform::LookOn(ENTERED_ROOM* room, uint32_t table, uint32_t seat, const char* password)
{
    return LC_LookOn(room, table, seat, password);
}

uint32_t CRoomPlatform::LeaveTable(ENTERED_ROOM* room)
{
    return LC_LeaveTable(room);
}

uint32_t CRoomPlatform::IsLinked(ENTERED_ROOM* room)
{
    return LC_IsRoomLinked(room);
}

uint32_t CRoomPlatform::SendGameStartInfo(ENTERED_ROOM* room)
{
    return LC_SendGameStartInfo(room);
}

uint32_t CRoomPlatform::StopGameClient(ENTERED_ROOM* room)
{
    return LC_StopGameClient(room);
}

uint32_t CRoomPlatform::CallPlayer(ENTERED_ROOM* room, uint64_t id)
{
    return LC_CallPlayer(room, Low(id), High(id));
}

uint32_t CRoomPlatform::InvitePlayer(ENTERED_ROOM* room, uint64_t id)
{
    return LC_InvitePlayer(room, Low(id), High(id));
}

uint32_t CRoomPlatform::KickPlayer(ENTERED_ROOM* room, uint64_t id)
{
    return LC_KickPlayer(room, Low(id), High(id));
}

int CRoomPlatform::FindPlayer(ENTERED_ROOM* room, uint64_t id, PLAYER_INFO* out)
{
    return LC_FindPlayer(room, Low(id), High(id), out);
}

// The room's own password box is not part of the lobby yet: without it
// the user cannot give a password, which is giving up.
int CRoomPlatform::RunPasswordBox(CLobbyRoomWnd&, std::string*)
{
    return IDCANCEL;
}

// Until the room's start boxes are in the lobby the client is started
// without a box over the tables.
int CRoomPlatform::RunSitDownBox(CLobbyRoomWnd& room, HWND)
{
    ENTERED_ROOM* entered = room.GetEnteredRoom();
    return entered && LC_StartGameClient(entered) == 0 ? IDOK : IDCANCEL;
}

int CRoomPlatform::RunLookOnBox(CLobbyRoomWnd& room, int, int)
{
    ENTERED_ROOM* entered = room.GetEnteredRoom();
    return entered && LC_StartGameClient(entered) == 0 ? IDOK : IDCANCEL;
}

int CRoomPlatform::ShowNotice(CLobbyRoomWnd& room, const char* text)
{
    CHintDlg notice(room.m_hWnd);
    notice.SetMessage(text, 0, MB_ICONINFORMATION);
    room.BeginModal(CLobbyRoomWnd::MODAL_NOTICE, &notice);
    int result = static_cast<int>(notice.DoModal());
    room.EndModal(CLobbyRoomWnd::MODAL_NOTICE);
    return result;
}

UINT CRoomPlatform::TrackMenu(CLobbyRoomWnd& room, HMENU menu, POINT point)
{
    return static_cast<UINT>(::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD,
                                              point.x, point.y, 0, room.m_hWnd, nullptr));
}

void CRoomPlatform::PlayCallSound()
{
    ::PlaySoundA(MAKEINTRESOURCEA(kCallSound), ::GetModuleHandleA(nullptr),
                 SND_RESOURCE | SND_ASYNC | SND_NODEFAULT);
}
