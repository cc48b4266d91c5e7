// WM_LOBBY_EVENT: the one message through which the session core tells
// windows what happens. wParam = MAKELONG(kind, code), lParam = the kind's
// record (valid only while the message is handled, except the posted
// LEK_ROOM_CALL records) or 0.
#pragma once

#include "compat/compat.h"

#include <cstddef>
#include <cstdint>

constexpr UINT WM_LOBBY_EVENT = WM_USER + 0x100;

// Kinds (the low word of wParam). 2 and 3 are never sent.
enum : uint16_t {
    LEK_LOGIN_STEP = 1,     // sent; code 4 by SendMessageTimeout
    LEK_STILL_WANTED = 4,   // sent; nonzero keep waiting, 0 abandon the call
    LEK_ONLINE_COUNTS = 5,  // sent
    LEK_ROOM_PLAYER = 6,    // sent
    LEK_ROOM_TABLE = 7,     // sent
    LEK_GAME_CLIENT = 8,    // sent
    LEK_ROOM_CALL = 9,      // posted, the only posted kind
    LEK_ROOM_LOST = 10,     // sent
    LEK_ROOM_MESSAGE = 11,  // sent
};

// LEK_LOGIN_STEP codes.
enum : uint16_t {
    LOGIN_STEP_SERVER_LIST = 1,  // nonzero keep waiting, 0 abandon
    LOGIN_STEP_CONNECT = 2,      // nonzero keep waiting, 0 abandon
    LOGIN_STEP_LOGIN = 3,        // nonzero keep waiting, 0 abandon
    LOGIN_STEP_VERIFY = 4,       // lParam -> LOGIN_VERIFY_BLOCK; nonzero go on, 0 refuse
    LOGIN_STEP_VERIFY_GONE = 5,  // the block of code 4 must no longer be written
};

// LEK_ONLINE_COUNTS codes.
enum : uint16_t {
    GAME_LIST_COUNT = 1,  // lParam -> ONLINE_COUNT; 0 stops a summary phase
    GAME_LIST_END = 2,    // lParam 0: the refresh is over
};

// LEK_ROOM_PLAYER codes.
enum : uint16_t {
    LRP_SNAPSHOT = 1,    // ROOM_PLAYER_SNAPSHOT
    LRP_ENTERED = 2,     // one PLAYER_INFO
    LRP_LEFT = 3,        // ROOM_PLAYER_ID
    LRP_SAT_DOWN = 4,    // ROOM_PLAYER_PLACE
    LRP_LEFT_TABLE = 5,  // ROOM_PLAYER_PLACE
    LRP_READY = 6,       // ROOM_PLAYER_PLACE
    LRP_LOOKON = 7,      // ROOM_PLAYER_PLACE
    LRP_LOOKON_END = 8,  // ROOM_PLAYER_PLACE
    LRP_MARKED = 9,      // ROOM_PLAYER_ID
    LRP_UNMARKED = 10,   // ROOM_PLAYER_ID
    LRP_VALUES = 11,     // ROOM_PLAYER_VALUES
    LRP_CALL = 12,       // ROOM_PLAYER_CALL
    LRP_INVITE = 13,     // ROOM_PLAYER_PLACE (the invitation block)
    LRP_REMOVED = 14,    // ROOM_PLAYER_REMOVED
};

// LEK_ROOM_TABLE codes.
enum : uint16_t {
    LRT_SEATS_CHANGED = 1,  // ROOM_SEATS_CHANGED
    LRT_GAME_STARTED = 2,   // ROOM_TABLE_ID
    LRT_GAME_ENDED = 3,     // ROOM_TABLE_ID
    LRT_LOCK = 4,           // ROOM_TABLE_LOCK
};

// LEK_GAME_CLIENT codes.
enum : uint16_t {
    LGC_READY = 1,           // the own player is ready at the table; lParam 0
    LGC_GONE = 2,            // the client is gone, the own place was left; lParam 0
    LGC_ADD_FRIENDS = 3,     // FRIENDS_REQUEST
    LGC_REMOVE_FRIENDS = 4,  // FRIENDS_REQUEST
};

// LEK_ROOM_MESSAGE codes.
enum : uint16_t {
    LRM_ROOM_TEXT = 1,       // ROOM_TEXT_MESSAGE, shown 10000 ms
    LRM_PLAYER_MESSAGE = 2,  // ROOM_PLAYER_MESSAGE, shown as a system message
};

// Records kept elsewhere in the core; lParam only points to them here.
struct PLAYER_INFO;
struct PLAYER_VALUE_ROW;
struct ROOM_CALL;

// LOGIN_STEP_VERIFY: zeroed and filled with the challenge by the core; the
// window writes the answer and the code.
struct LOGIN_VERIFY_BLOCK {
    uint8_t challenge[8];  // u32 code value, then u32 1 when the id-card number is asked
    uint8_t answer[8];
    char code[32];  // NUL-terminated; the core uses at most 31 characters
};
LOBBY_ASSERT_SIZE(LOGIN_VERIFY_BLOCK, 48);
LOBBY_ASSERT_OFFSET(LOGIN_VERIFY_BLOCK, answer, 8);
LOBBY_ASSERT_OFFSET(LOGIN_VERIFY_BLOCK, code, 16);

// Online count record types.
enum : uint32_t {
    OCT_ROOM = 0,
    OCT_SERVER = 1,
    OCT_SERVER_GROUP = 2,
    OCT_KIND = 3,
    OCT_CATEGORY = 4,
    OCT_TOTAL = 5,
};

// GAME_LIST_COUNT: one count; ids that do not apply to the type are 0 or
// all ones (-1).
struct ONLINE_COUNT {
    uint32_t type;
    uint32_t roomId;
    uint32_t serverId;
    uint32_t serverGroupId;
    uint32_t kindId;
    uint32_t category;
    uint32_t onlineCount;
};
LOBBY_ASSERT_SIZE(ONLINE_COUNT, 28);
LOBBY_ASSERT_OFFSET(ONLINE_COUNT, serverGroupId, 12);
LOBBY_ASSERT_OFFSET(ONLINE_COUNT, onlineCount, 24);

// The room records follow the platform's room events: 64-bit ids sit at
// 4-byte boundaries.
#pragma pack(push, 4)

// LRP_SNAPSHOT: every player of the room after entering.
struct ROOM_PLAYER_SNAPSHOT {
    uint32_t count;
    PLAYER_INFO* players;
};
LOBBY_ASSERT_SIZE(ROOM_PLAYER_SNAPSHOT, 8);

// LRP_LEFT, LRP_MARKED, LRP_UNMARKED.
struct ROOM_PLAYER_ID {
    uint32_t roomId;
    uint64_t playerId;
};
LOBBY_ASSERT_SIZE(ROOM_PLAYER_ID, 12);
LOBBY_ASSERT_OFFSET(ROOM_PLAYER_ID, playerId, 4);

// LRP_SAT_DOWN .. LRP_LOOKON_END, and the invitation block of LRP_INVITE.
struct ROOM_PLAYER_PLACE {
    uint32_t roomId;
    uint32_t table;
    uint32_t seat;
    uint64_t playerId;
};
LOBBY_ASSERT_SIZE(ROOM_PLAYER_PLACE, 20);
LOBBY_ASSERT_OFFSET(ROOM_PLAYER_PLACE, seat, 8);
LOBBY_ASSERT_OFFSET(ROOM_PLAYER_PLACE, playerId, 12);

// LRP_VALUES: new scores, beans and levels.
struct ROOM_PLAYER_VALUES {
    uint32_t roomId;
    PLAYER_VALUE_ROW* rows;
    uint32_t count;
};
LOBBY_ASSERT_SIZE(ROOM_PLAYER_VALUES, 12);
LOBBY_ASSERT_OFFSET(ROOM_PLAYER_VALUES, count, 8);

// LRP_CALL: another player calls the user.
struct ROOM_PLAYER_CALL {
    uint32_t callWord;
    uint64_t callerId;
};
LOBBY_ASSERT_SIZE(ROOM_PLAYER_CALL, 12);
LOBBY_ASSERT_OFFSET(ROOM_PLAYER_CALL, callerId, 4);

// LRP_REMOVED: a player was removed from the room.
struct ROOM_PLAYER_REMOVED {
    uint32_t roomId;
    uint32_t reasonA;
    uint32_t reasonB;
    uint64_t playerId;
};
LOBBY_ASSERT_SIZE(ROOM_PLAYER_REMOVED, 20);
LOBBY_ASSERT_OFFSET(ROOM_PLAYER_REMOVED, playerId, 12);

// One entry of LRT_SEATS_CHANGED.
struct ROOM_SEAT_ENTRY {
    uint32_t seat;
    uint64_t playerId;
};
LOBBY_ASSERT_SIZE(ROOM_SEAT_ENTRY, 12);
LOBBY_ASSERT_OFFSET(ROOM_SEAT_ENTRY, playerId, 4);

// LRT_SEATS_CHANGED: the room event's own data.
struct ROOM_SEATS_CHANGED {
    uint32_t reserved;
    uint32_t table;
    ROOM_SEAT_ENTRY* entries;
    uint32_t count;
};
LOBBY_ASSERT_SIZE(ROOM_SEATS_CHANGED, 16);
LOBBY_ASSERT_OFFSET(ROOM_SEATS_CHANGED, entries, 8);
LOBBY_ASSERT_OFFSET(ROOM_SEATS_CHANGED, count, 12);

// LRT_GAME_STARTED, LRT_GAME_ENDED.
struct ROOM_TABLE_ID {
    uint32_t roomId;
    uint32_t table;
};
LOBBY_ASSERT_SIZE(ROOM_TABLE_ID, 8);

// LRT_LOCK.
struct ROOM_TABLE_LOCK {
    uint32_t roomId;
    uint32_t table;
    uint32_t locked;  // 1 locked, 0 unlocked
};
LOBBY_ASSERT_SIZE(ROOM_TABLE_LOCK, 12);

// LGC_ADD_FRIENDS, LGC_REMOVE_FRIENDS.
struct FRIENDS_REQUEST {
    uint32_t count;
    uint64_t* ids;
};
LOBBY_ASSERT_SIZE(FRIENDS_REQUEST, 8);

// LEK_ROOM_LOST: one word, 0.
struct ROOM_LOST {
    uint32_t value;
};
LOBBY_ASSERT_SIZE(ROOM_LOST, 4);

// LRM_ROOM_TEXT.
struct ROOM_TEXT_MESSAGE {
    uint32_t roomId;
    char sender[256];
    char text[256];
};
LOBBY_ASSERT_SIZE(ROOM_TEXT_MESSAGE, 516);
LOBBY_ASSERT_OFFSET(ROOM_TEXT_MESSAGE, text, 260);

#pragma pack(pop)

// LRM_PLAYER_MESSAGE, packed without padding.
#pragma pack(push, 1)
struct ROOM_PLAYER_MESSAGE {
    uint32_t roomId;
    uint64_t senderId;
    uint64_t targetId;
    uint16_t length;
    const char* text;
};
#pragma pack(pop)
LOBBY_ASSERT_SIZE(ROOM_PLAYER_MESSAGE, 26);
LOBBY_ASSERT_OFFSET(ROOM_PLAYER_MESSAGE, senderId, 4);
LOBBY_ASSERT_OFFSET(ROOM_PLAYER_MESSAGE, targetId, 12);
LOBBY_ASSERT_OFFSET(ROOM_PLAYER_MESSAGE, length, 20);
LOBBY_ASSERT_OFFSET(ROOM_PLAYER_MESSAGE, text, 22);

// wParam of a WM_LOBBY_EVENT.
inline WPARAM LobbyEventParam(uint16_t kind, uint16_t code)
{
    return static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(kind, code)));
}

inline uint16_t LobbyEventKind(WPARAM wParam)
{
    return LOWORD(wParam);
}

inline uint16_t LobbyEventCode(WPARAM wParam)
{
    return HIWORD(wParam);
}

// Sends the event when `window` is still a window; a window that is gone
// answers 1 (keep waiting, go on) without anything being sent.
LRESULT SendLobbyEvent(HWND window, uint16_t kind, uint16_t code, LPARAM data);

// LEK_STILL_WANTED through SendLobbyEvent: nonzero keeps waiting.
LRESULT AskStillWanted(HWND window);

// LEK_STILL_WANTED as the room-count enumeration asks it: SendMessageTimeout
// with SMTO_NOTIMEOUTIFNOTHUNG and 200 ms; 1 when the window is gone or the
// send fails.
LRESULT AskStillWantedBriefly(HWND window);

// How long the window may take to answer LOGIN_STEP_VERIFY.
constexpr uint32_t kLoginVerifyTimeoutMs = 120000;

// LOGIN_STEP_VERIFY: sent with SendMessageTimeout (flags 0, normal).
// Returns false when the send failed or timed out; else true with the
// window's answer in *answer.
bool SendLoginVerify(HWND window, LOGIN_VERIFY_BLOCK* block, LRESULT* answer,
                     uint32_t timeoutMs = kLoginVerifyTimeoutMs);

// Posts the event (only LEK_ROOM_CALL is posted); false when it could not be
// posted, in which case the caller still owns the record.
bool PostLobbyEvent(HWND window, uint16_t kind, uint16_t code, LPARAM data);
