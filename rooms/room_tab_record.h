// The record behind every tab of the content window, and the codes of the
// OC_ROOM_TAB owner call through which the game tree opens rooms.
#pragma once

#include "core/platform/core_records.h"

#include <stdint.h>
#include <windows.h>

struct ENTERED_ROOM;
struct ROOM_RULE;
class CWnd;

// Codes of OC_ROOM_TAB.
enum : int {
    RT_PREPARE = 0,   // param: ROOM_TAB_RECORD*; 0 success, -1 failure
    RT_SELECT = 1,    // param: room id
    RT_SHOW = 2,      // insert and select the pending room's tab
    RT_ABANDON = 3,   // forget the pending room
    RT_COUNT = 4,     // param: the room's GAME_TREE_NODE*
    RT_ENTERING = 5,  // param 1: hold the room-lost queue; other: release it
};

// Zero-filled by whoever makes it (the game tree for a room, the content
// window for the home tab); the content window owns it from RT_PREPARE on
// and deletes it when the tab closes.
struct ROOM_TAB_RECORD {
    uint32_t isRoom;  // 1 room tab, 0 home tab
    CWnd* window;     // the room window, or the home page for tab 0
    CWnd* dialog;     // a dialog open over the tab, else null
    char roomName[100];
    char serverName[100];
    char kindName[100];    // also the tab text
    int32_t columnWidth;   // splitter column 0 while hidden; 0 = none kept
    int32_t hidePaneSize;  // collapsed pane size while hidden; 290 at first
    uint32_t capacity;
    uint32_t roomId;
    uint32_t onlineCount;
    ENTERED_ROOM* enteredRoom;
    HWND windowHandle;
    void* treeItem;  // the room's game tree item (HTREEITEM)
    uint32_t kindId;
    char programPath[MAX_PATH];  // its first icon is the tab icon
    // What the room window builds its tables and notice from.
    uint32_t schemaId;    // the room's GAME_ROOM_ENTRY value28
    uint32_t tableCount;
    uint32_t beanRoom;    // 1 the room plays for beans
    uint32_t roomMode;    // the kind's mode; 1 the table's button starts the game
    char noticeTitle[256];  // GAME_ROOM_ENTRY text1
    char noticeText[256];   // GAME_ROOM_ENTRY text2
    const ROOM_RULE* roomRule;  // entry and sit-down limits; may be null
    GAME_CFG gameCfg;
};
