// The record of a room the user is in: made when the room is entered, owned
// by the room session from then on, released when the room is left, lost or
// closed.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>

#include "compat/compat.h"
#include "core/net_call.h"
#include "core/room_call.h"

struct GAME_LINK_CLIENT;  // core/game_link.h
struct ROOM_PLAYER;       // the room state store's records
struct ROOM_TABLE;

// The library's reply words of sitting down, looking on and switching tables.
struct SEAT_TICKET {
    uint32_t words[4];
};
LOBBY_ASSERT_SIZE(SEAT_TICKET, 16);

using ROOM_PLAYER_MAP = std::map<uint64_t, ROOM_PLAYER*>;
using ROOM_TABLE_MAP = std::map<uint32_t, ROOM_TABLE*>;
using ROOM_ACTION_LIST = std::deque<ROOM_ACTION>;

// GetLevelInfo of a game's level library: writes the level, returns the
// title (at most 255 characters) or null.
typedef const char*(__cdecl* LEVEL_INFO_FN)(uint32_t* level, int64_t amount, uint32_t beansFlag);

struct ENTERED_ROOM {
    ROOM_LINK* link;                    // library room handle and event context
    GAME_LINK_CLIENT* gameClient;       // null when no game client runs
    HANDLE startEvent;                  // while a game start waits for its handshake
    HANDLE clientReadyEvent;            // manual reset; set for good when a start ends
    int32_t handshakeResult;            // -1 pending, 0 done
    HANDLE gameMessageEvent;            // auto-reset, created signalled
    int32_t gameMessageResult;
    std::atomic<uint32_t> linkClosing;  // set to release a waiting dispatch thread
    HWND gameWindow;
    ROOM_CALL gameCall;                 // the game message handed to the UI thread
    HWND roomWindow;                    // receives the room's WM_LOBBY_EVENT
    char programPath[260];
    uint32_t roomId;
    SEAT_TICKET ticket;
    uint32_t entryValueA;
    uint32_t entryValueB;
    uint32_t entryMode;
    ROOM_PLAYER_MAP* players;
    ROOM_TABLE_MAP* tables;
    ROOM_PLAYER* ownPlayer;             // null when the own player is not in the store
    uint32_t reentry;                   // entered again while its game still runs
    LEVEL_INFO_FN levelInfo;
    HMODULE levelModule;
    const uint8_t* roomInfo;            // the room map's GAME_ROOM_INFO bytes
    uint32_t busy;                      // UI thread only
    std::atomic<uint32_t> closing;      // read by the library's thread
    ROOM_ACTION_LIST* actions;
    HANDLE snapshotEvent;               // only while the opening waits for it
    std::atomic<uint32_t> active;       // read by the library's thread
    HANDLE handOffEvent;                // auto-reset; lives as long as the record
    uint32_t spare;
    uint32_t ownTablePassword;
    uint32_t posted;

    // Lifetime: posted room calls not yet run, entries of the UI thread that
    // still use the record, and whether it has been released. The record is
    // freed only when released with no call pending and no entry running.
    std::atomic<int32_t> pendingCalls;
    std::atomic<int32_t> uiUsers;
    std::atomic<uint32_t> released;
};
