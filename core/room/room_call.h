// Room events as the platform numbers them, the kinds of the posted
// LEK_ROOM_CALL record and of the actions a busy room defers.
#pragma once

#include <cstdint>

#include "compat/compat.h"
#include "core/room/room_records.h"

// Room event numbers (the data layouts are the library's MRL_EV_ records).
enum : uint32_t {
    RE_ROOM_SNAPSHOT = 1,
    RE_PLAYER_ENTER = 2,
    RE_PLAYER_LEAVE = 3,
    RE_PLAYER_SIT = 4,
    RE_PLAYER_SIT_LOCKED = 5,
    RE_PLAYER_STAND = 6,
    RE_PLAYER_READY = 7,
    RE_IGNORED_8 = 8,
    RE_PLAYER_LOOKON = 9,
    RE_PLAYER_LOOKON_END = 10,
    RE_PLAYER_LEAVE_TABLE = 11,
    RE_PLAYER_MARKED = 12,
    RE_TABLE_GAME_STARTED = 13,
    RE_TABLE_GAME_ENDED = 14,
    RE_GAME_DATA = 15,
    RE_TABLE_SEATS_CHANGED = 16,
    RE_PLAYER_VALUES_SET = 17,
    RE_PLAYER_CALL = 18,
    RE_ROOM_LOST = 19,
    RE_PLAYER_MARK_ENDED = 20,
    RE_PLAYER_UNMARKED = 21,
    RE_PLAYER_VALUES_ADD = 22,
    RE_PLAYER_BEANS_TAKEN = 23,
    RE_PLAYER_BEANS_GIVEN = 24,
    RE_CHAT_TEXT = 25,
    RE_PLAYER_MESSAGE = 26,
    RE_PLAYER_REMOVED = 27,
    RE_IGNORED_28 = 28,
    RE_GAME_NOTICE = 29,
};

// Data bytes of the events copied for a posting without waiting.
constexpr uint32_t kPlayerLeaveBytes = 12;
constexpr uint32_t kPlayerRemovedBytes = 20;

// What a ROOM_CALL carries (its first word).
enum : uint32_t {
    ROOM_CALL_EVENT = 0,         // a room event handed from the library's thread
    ROOM_CALL_GAME_MESSAGE = 1,  // a message from the game client
    ROOM_CALL_RUN_QUEUED = 2,    // run the actions queued while the room was busy
};

inline uint32_t PointerWord(const void* p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

template <class T>
inline T* WordPointer(uint32_t word)
{
    return reinterpret_cast<T*>(static_cast<uintptr_t>(word));
}

inline ROOM_CALL MakeEventCall(uint32_t event, const void* data, ENTERED_ROOM* room)
{
    return ROOM_CALL{ROOM_CALL_EVENT, event, PointerWord(data), PointerWord(room), 0};
}

inline ROOM_CALL MakeGameMessageCall(ENTERED_ROOM* room, uint16_t id, uint16_t length,
                                     const void* data)
{
    return ROOM_CALL{ROOM_CALL_GAME_MESSAGE, PointerWord(room), id, length, PointerWord(data)};
}

// Kinds of the actions a busy room queues for the own player.
enum : uint32_t {
    ROOM_ACTION_LEFT_TABLE = 1,    // event 11: 12-byte copy with the own id
    ROOM_ACTION_LOOKON_END = 2,    // event 10: 12-byte copy
    ROOM_ACTION_LEFT_ROOM = 3,     // event 3 (data 0) or event 19 (data -1)
    ROOM_ACTION_CLIENT_ENDED = 4,  // the game client ended or its channel closed
    ROOM_ACTION_REMOVED = 5,       // event 27: 20-byte copy
};

// The data word of ROOM_ACTION_LEFT_ROOM for a lost room.
#define ROOM_ACTION_LOST (reinterpret_cast<void*>(~uintptr_t{0}))
