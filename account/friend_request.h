// FRIEND_REQUEST: the record WM_FRIEND_ADD points to (lParam); the sender
// owns it. From a room the data is the picked player's id; otherwise the
// lookup kind says whether it is a user name or a user id.
#pragma once

#include <cstdint>

struct ENTERED_ROOM;

enum : uint32_t {
    FRIEND_LOOKUP_ID = 0,
    FRIEND_LOOKUP_NAME = 1,
};

#pragma pack(push, 4)
struct FRIEND_REQUEST {
    ENTERED_ROOM* room;  // the room the player was picked in, or none
    uint32_t count;      // always 1
    uint32_t lookupKind;  // FRIEND_LOOKUP_, when there is no room
    uint32_t reserved;
    union {
        const uint64_t* ids;  // a room's player, or a user id
        const char* name;     // FRIEND_LOOKUP_NAME: zero-terminated
    };
};
#pragma pack(pop)
static_assert(sizeof(FRIEND_REQUEST) == 20, "FRIEND_REQUEST is five words");
