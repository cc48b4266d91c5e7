// The lobby's private window messages. One value may carry several
// meanings; the receiver decides which (a window never takes two of them).
// WM_LOBBY_EVENT (WM_USER + 0x100) is the core's notification and lives
// in core/lobby_events.h; the updater's WM_UPD_ messages live with the updater; the
// registered WM_SKIN_CHANGE_CHECK is in shell/skin_listener.h.
#pragma once

#include <windows.h>

enum : UINT {
    WM_SOFTKEY_PRESSED = WM_USER + 0x01,   // to a soft keyboard; lParam = the key
    WM_SOFTKEY_CHAR = WM_USER + 0x01,      // to the keyboard's target; wParam 0/6/24, lParam = char
    WM_CLOSE_ROOM_TAB = WM_USER + 0x01,    // to the content window
    WM_INDEX_NAVIGATE = WM_USER + 0x01,    // to the home page; lParam = URL (char*)
    WM_LOGIN_AUTOLOGIN = WM_USER + 0x01,   // posted by the login dialog to itself
    WM_OWNERTREE_NOTIFY = WM_USER + 0x01,  // to the owner of a COwnerTreeCtrl
    WM_THREADED_DLG_CALL = WM_USER + 0x01,  // to CThreadedModalDlg
    WM_THREADED_DLG_END = WM_USER + 0x02,   // posted to CThreadedModalDlg; wParam = work result
    WM_LOGIN_STYLE_APPLY = WM_USER + 0x02,  // to the login dialog
    WM_OUTLOOK_NOTIFY = WM_USER + 0x17,     // to the game list's left pane
    WM_PLAYER_CALL = WM_USER + 0x65,        // to the room window; lParam = player
    WM_PLAYER_INVITE = WM_USER + 0x66,
    WM_POPUP_DONE = WM_USER + 0x67,   // to a notice's parent; lParam = the closing dialog
    WM_OP_START = WM_USER + 0x69,     // posted by COPDlg to itself
    WM_ROOM_LEAVE = WM_USER + 0x6A,   // wParam 1 = enter again; lParam = who gets WM_ROOM_CLOSED
    WM_ROOM_CLOSED = WM_USER + 0x6B,  // posted to the content window
    WM_MODIFY_ENABLE_OK = WM_USER + 0x6C,
    WM_CREATEBANK_NEXT = WM_USER + 0x6D,
    WM_REGIST_ENABLE_PAGING = WM_USER + 0x6E,
    WM_PLAYER_SHOW_INFO = WM_USER + 0x6F,
    WM_BANK_OP_NEXT = WM_USER + 0x70,
    WM_PLAYER_KICK = WM_USER + 0x71,
    WM_SELECT_ROOM_TAB = WM_USER + 0x73,
    WM_FRIEND_ADD = WM_USER + 0x74,
    WM_FRIEND_REMOVE = WM_USER + 0x75,
    WM_PLAYER_LOOKON = WM_USER + 0x76,
    WM_PLAYER_JOIN = WM_USER + 0x77,
    WM_ROOM_EVENT_NEXT = WM_USER + 0x78,  // posted by the content window to itself
    WM_BANK_AUTOLOGIN = WM_USER + 0x3E8,  // posted by the strongbox login dialog to itself
};

static_assert(WM_OP_START == 0x469, "WM_OP_START");
static_assert(WM_ROOM_EVENT_NEXT == 0x478, "WM_ROOM_EVENT_NEXT");
static_assert(WM_BANK_AUTOLOGIN == 0x7E8, "WM_BANK_AUTOLOGIN");
