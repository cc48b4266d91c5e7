// The room window's records that its panes read, and the codes of the owner
// calls between the tables, the table area, the left pane and the room
// window.
#pragma once

#include <stdint.h>
#include <windows.h>

#include <string>

class CGameSeat;
struct TABLE_LAYOUT;

// Codes of OC_TABLE_ACTION (kind 0): param = the table for the button
// codes, the seat for the seat codes.
enum : int {
    TE_BUTTON_HOVER = 0,
    TE_BUTTON_PRESS = 1,
    TE_BUTTON_CLICK = 2,
    TE_BUTTON_LEAVE = 3,
    TE_SEAT_PRESS = 4,
    TE_SEAT_CLICK = 5,
    TE_SEAT_HOVER = 6,
    TE_SEAT_LEAVE = 7,
    TE_SEAT_MENU = 8,
};

// Codes of OC_ROOM_ACTION (kind 2).
enum : int {
    RA_FIND_SEAT = 0,         // param: mask of free-seat counts; answers the seat or 0
    RA_FIND_RESET = 1,        // the next search starts at the first table
    RA_JOIN_FOUND = 2,        // param: the seat found
    RA_JOIN_SEAT = 3,         // param: a seat to sit on
    RA_SETTINGS = 4,          // open the room settings
    RA_OPEN_FIND = 5,         // show the find-a-seat dialog
    RA_SETTINGS_APPLIED = 6,  // the settings dialog applied its changes
    RA_FIND_CLOSED = 7,       // the find-a-seat dialog closed
};

// Bits of the search mask beside "exactly k free seats" (bit k).
enum : int {
    FIND_MASK_THREE_OR_MORE = 8,
    FIND_MASK_EMPTY_TABLE = 16,
};

// Player states (the low bits of ROOM_PLAYER_REF::state).
enum : uint32_t {
    PLAYER_STANDING = 0,
    PLAYER_SEATED = 1,
    PLAYER_READY = 2,
    PLAYER_PLAYING = 3,
    PLAYER_LOOKING_ON = 4,
    PLAYER_ALTERNATE = 0x100,
};

// One player of the room as the tables draw it.
struct ROOM_PLAYER_REF {
    uint32_t state = 0;      // PLAYER_ state, PLAYER_ALTERNATE or-ed in
    uint8_t attribute = 0;   // 1 when PLAYER_INFO's first attribute word is 1
    uint64_t playerId = 0;
    uint32_t level = 0;
    std::string name;
    CGameSeat* seat = nullptr;  // seated or watched seat; null when standing
    HICON normalIcons[3] = {};
    HICON alternateIcons[3] = {};
};

// The room's display record, read by the table area.
struct ROOM_DISPLAY_INFO {
    uint32_t roomId;
    char noticeTitle[256];
    char noticeText[256];
    uint32_t backColour;  // COLORREF of the table area
    uint32_t roomMode;    // 1: the table's button starts the game client
    TABLE_LAYOUT* layout;
    uint32_t beanRoom;  // 1 beans, 0 score
    char programPath[MAX_PATH];
};
