/*
 * Forwards session requests to the LC_ functions with their answers unchanged, and runs the modal
 * boxes that go with them. The boxes live on the stack and are registered with the room window
 * just for the time DoModal runs, so every Begin call needs its End call before the function
 * returns. For the password and start boxes, WasStepEnded outranks the result of DoModal.
 */
#include "rooms/room_platform.h"

#include "core/room/room_api.h"
#include "rooms/room_wait_dlgs.h"
#include "rooms/room_wnd.h"
#include "shell/notices.h"

#include <mmsystem.h>

namespace {

// The LC_ calls take a player id as two halves: 0x0000000500000007 goes out as Low 7 and High 5.
uint32_t Low(uint64_t id)
{
    return static_cast<uint32_t>(id);
}

uint32_t High(uint64_t id)
{
    // The shift must come before the cast, which would drop the upper half.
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

// The table password box; IDABORT when the room went while it was open.
int CRoomPlatform::RunPasswordBox(CLobbyRoomWnd& room, std::string* password)
{
    CEnterPSWDlg box(room.m_hWnd);
    // This box is registered twice, as the password modal and as the current step dialog, and is
    // released in reverse order.
    room.BeginModal(CLobbyRoomWnd::MODAL_PASSWORD, &box);
    room.BeginStepDialog(&box);
    const int result = static_cast<int>(box.DoModal());
    room.EndStepDialog(&box);
    room.EndModal(CLobbyRoomWnd::MODAL_PASSWORD);
    // Tested before the result, so a password typed into a box the room ended is dropped.
    if (box.WasStepEnded())
        return IDABORT;
    // The caller's string is written on IDOK alone and keeps its old value otherwise; a null
    // pointer is accepted.
    if (result == IDOK && password)
        *password = box.GetPassword().str();
    return result;
}

// The start boxes run the client's start while the tables stay visible:
// IDOK started, IDCANCEL failed, IDABORT the room went meanwhile.
int CRoomPlatform::RunSitDownBox(CLobbyRoomWnd& room, HWND centreOver)
{
    CSitDownDlg box(room.m_hWnd);
    box.Setup(room.GetEnteredRoom(), centreOver);
    room.BeginStepDialog(&box);
    const int result = static_cast<int>(box.DoModal());
    room.EndStepDialog(&box);
    // Even an IDOK from the box turns into IDABORT when the step was ended.
    return box.WasStepEnded() ? IDABORT : result;
}

int CRoomPlatform::RunLookOnBox(CLobbyRoomWnd& room, int x, int y)
{
    CLookonDlg box(room.m_hWnd);
    box.Setup(room.GetEnteredRoom(), x, y);
    room.BeginStepDialog(&box);
    const int result = static_cast<int>(box.DoModal());
    room.EndStepDialog(&box);
    return box.WasStepEnded() ? IDABORT : result;
}

int CRoomPlatform::ShowNotice(CLobbyRoomWnd& room, const char* text)
{
    CHintDlg notice(room.m_hWnd);
    notice.SetMessage(text, 0, MB_ICONINFORMATION);
    // Registered as a modal but not as a step dialog, so the plain result of DoModal goes back.
    room.BeginModal(CLobbyRoomWnd::MODAL_NOTICE, &notice);
    int result = static_cast<int>(notice.DoModal());
    room.EndModal(CLobbyRoomWnd::MODAL_NOTICE);
    return result;
}

UINT CRoomPlatform::TrackMenu(CLobbyRoomWnd& room, HMENU menu, POINT point)
{
    // TPM_RETURNCMD makes the call return the chosen command id, which is why its BOOL is cast to
    // UINT.
    return static_cast<UINT>(::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD,
                                              point.x, point.y, 0, room.m_hWnd, nullptr));
}

// The wave is looked up in the program's own module. SND_NODEFAULT keeps silence when it is not
// found, where Windows would otherwise play its default sound.
void CRoomPlatform::PlayCallSound()
{
    ::PlaySoundA(MAKEINTRESOURCEA(kCallSound), ::GetModuleHandleA(nullptr),
                 SND_RESOURCE | SND_ASYNC | SND_NODEFAULT);
}
