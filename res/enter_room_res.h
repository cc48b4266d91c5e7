// Resource ids of the enter-room box (res/enter_room.rc).
#pragma once

#define IDD_ENTER_ROOM 135
#define IDC_ENTERING_TEXT 1009
#define IDC_ENTERING_PROGRESS 1043
