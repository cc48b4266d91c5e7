// The window classes of the room controls (glazel_room_controls.h),
// registered for the whole process when Glazel.dll is loaded.
#pragma once

#include "outside/glazel/include/glazel_room_controls.h"

#include <windows.h>

namespace glazel {

bool RegisterListClass(HINSTANCE instance);
bool RegisterChatClass(HINSTANCE instance);
bool RegisterSysMsgClass(HINSTANCE instance);

// SkinEngineCreateControl's "listctrl" (a CSkinListCtrl, whose overridables
// the control does not call) and "sysmsgwnd" (a CSysMsgWnd): the object
// creates the window, bound from its first message; null when it cannot.
HWND CreateRoomControl(CWnd* object, const char* classWord, HWND parent, DWORD style, UINT id,
                       const RECT& rect);

}  // namespace glazel
