// The records of an entered room: the entered-room record every room
// operation works on, the seat ticket, the room requests with their types,
// the argument block of the room entry and the blob sizes of the start
// information sent to a game client.
#pragma once

#include "compat/compat.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>

#include "core/platform/net_call.h"
#include "outside/mirelle/include/mirelle_records.h"

struct GAME_LINK_CLIENT;  // core/game_link.h
struct ROOM_PLAYER;
struct ROOM_TABLE;

// The platform's reply block of sitting down, looking on and switching
// tables; passed on with game data and compared with the one in room events.
struct SEAT_TICKET {
    uint32_t words[4];
};
LOBBY_ASSERT_SIZE(SEAT_TICKET, 16);
static_assert(sizeof(SEAT_TICKET) == sizeof(MRL_SEAT_TICKET), "SEAT_TICKET is the library's");

// A message handed between the library's or a game link's thread and the UI
// thread (five words; kind 0 room event, 1 game message, 2 run queued actions).
struct ROOM_CALL {
    uint32_t kind;
    uint32_t word1;
    uint32_t word2;
    uint32_t word3;
    uint32_t word4;
};
LOBBY_ASSERT_SIZE(ROOM_CALL, 20);

// An own-player room event deferred while the room is busy.
struct ROOM_ACTION {
    uint32_t kind;
    void* data;
};
using ROOM_ACTION_LIST = std::deque<ROOM_ACTION>;

// The store's maps of one room; each owns its records.
using ROOM_PLAYER_MAP = std::map<uint64_t, ROOM_PLAYER*>;
using ROOM_TABLE_MAP = std::map<uint32_t, ROOM_TABLE*>;

// GetLevelInfo of a game's Tollan library: writes the level, returns the
// level title (at most 255 characters) or null.
typedef const char*(__stdcall* LEVEL_INFO_PROC)(uint32_t* level, int64_t amount,
                                                uint32_t beansFlag);

// One room the user is in, from a successful entry until the room session
// releases it. Every field not set by the entry starts at 0.
struct ENTERED_ROOM {
    ROOM_LINK* link;               // library room handle and event context
    GAME_LINK_CLIENT* gameClient;  // null when no game client runs
    HANDLE startEvent;             // while a game start waits for its handshake
    HANDLE clientReadyEvent;       // manual reset; set for good once a start ends
    int32_t handshakeResult;       // -1 pending, 0 succeeded
    HANDLE gameMessageEvent;       // auto-reset hand-off of game messages
    int32_t gameMessageResult;
    volatile LONG linkClosing;
    HWND gameWindow;        // reported by the game client
    ROOM_CALL gameCall;     // embedded record of game messages
    HWND roomWindow;        // receives the room's WM_LOBBY_EVENT
    char programPath[260];  // program folder + the kind's relative path
    uint32_t roomId;
    SEAT_TICKET ticket;
    uint32_t entryValueA;
    uint32_t entryValueB;
    uint32_t entryMode;
    ROOM_PLAYER_MAP* players;
    ROOM_TABLE_MAP* tables;
    ROOM_PLAYER* ownPlayer;
    uint32_t reentry;           // 1: a game of the user still runs here
    LEVEL_INFO_PROC levelInfo;  // null without a level function
    HMODULE tollan;             // the game's Tollan library, or null
    // The room's record as the room map held it at entry. A copy owned by
    // this record: the maps may be emptied while the room is open.
    MRL_GAME_ROOM* roomInfo;
    volatile LONG busy;
    volatile LONG closing;
    ROOM_ACTION_LIST* queuedActions;
    HANDLE snapshotEvent;
    uint32_t active;
    HANDLE handOffEvent;
    uint32_t spare;
    uint32_t ownTablePassword;  // 1 when the room's sit-down password is set
    uint32_t posted;
};
// The lobby core's game-settings request gets the record as an untyped
// pointer and reads the link as its first word.
LOBBY_ASSERT_OFFSET(ENTERED_ROOM, link, 0);

// Room request types.
enum : uint32_t {
    ROP_SET_EVENT_MONITOR = 0,
    ROP_REENTRY_GAME = 1,
    ROP_EXIT_ROOM = 2,
    ROP_SIT_DOWN = 3,
    ROP_STAND_UP = 4,
    ROP_PREPARE = 5,
    ROP_CANCEL_PREPARE = 6,
    ROP_ENTER_LOOKON = 7,
    ROP_EXIT_LOOKON = 8,
    ROP_LEAVE_TABLE = 9,
    ROP_CLOSE_GAME_LINK = 10,
    ROP_START_GAME = 11,
    ROP_SET_PLAYER_PASSWORD = 12,
    ROP_TEST_SITDOWN_PASSWORD = 13,
    ROP_SWITCH_TABLE = 14,
    ROP_SET_IP_RESTRICTION = 15,
};

// One room request, always on the issuing function's stack. For types 10
// and 11 `room` is the ENTERED_ROOM itself, for the others its ROOM_LINK.
struct ROOM_REQUEST {
    uint32_t type;
    void* args;  // type 0: the window handle itself; type 11: none
    void* room;
};
LOBBY_ASSERT_SIZE(ROOM_REQUEST, 12);

// Close-link reasons of ROP_CLOSE_GAME_LINK: the farewell sent first.
enum : uint32_t {
    CLOSE_LINK_LEFT_TABLE = 0,  // GM_PLAYER_LEFT_TABLE with the own id
    CLOSE_LINK_GONE = 1,        // GM_PLAYER_GONE with the own id
    CLOSE_LINK_NOTICE_0 = 2,    // GM_CLOSE_NOTICE 0
    CLOSE_LINK_NOTICE_1 = 3,    // GM_CLOSE_NOTICE 1
};

// Time limits of the room calls.
constexpr int32_t kRoomCallTimeLimit = 15000;
constexpr int32_t kRoomNoTimeLimit = -1;
constexpr int32_t kExitRoomTimeLimit = 1000;
constexpr uint32_t kGameStartHandshakeMs = 45000;

// Invitation block sent to another player.
#pragma pack(push, 4)
struct INVITATION_BLOCK {
    uint32_t roomId;
    uint32_t table;
    uint32_t seat;
    uint64_t userId;
};
#pragma pack(pop)
LOBBY_ASSERT_SIZE(INVITATION_BLOCK, 20);
LOBBY_ASSERT_OFFSET(INVITATION_BLOCK, userId, 12);

// The room entry's host table: the server's main address, then up to 16
// alternates, all with the server's port.
constexpr uint32_t kRoomHostTableSize = 17;
constexpr uint32_t kMaxAlternateHosts = 16;

// Argument block of the room entry (672 bytes, zeroed).
struct ENTER_ROOM_REQUEST {
    HWND notifyWindow;
    uint32_t roomId;
    ENTERED_ROOM** roomSlot;        // out
    CNetCallSink* eventSink;        // receives the room's events
    HOST_PORT* hosts;               // kRoomHostTableSize entries
    const MRL_GAME_ROOM* roomInfo;  // the room's record
    const char* programPath;        // the kind's relative program path
    MRL_ROOM_ENTRY_ANSWER answer;   // from word 7
    uint8_t reserved[672 - 7 * 4 - sizeof(MRL_ROOM_ENTRY_ANSWER) - 4];
    uint32_t hostCount;  // last word
};
#if UINTPTR_MAX == 0xFFFFFFFFu
LOBBY_ASSERT_SIZE(ENTER_ROOM_REQUEST, 672);
LOBBY_ASSERT_OFFSET(ENTER_ROOM_REQUEST, answer, 28);
LOBBY_ASSERT_OFFSET(ENTER_ROOM_REQUEST, hostCount, 668);
#endif
