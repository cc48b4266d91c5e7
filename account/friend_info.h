// FRIEND_INFO: the record behind each row of the friend window's tree.
#pragma once

#include <cstdint>

enum : uint32_t {
    FRIEND_KIND_FRIEND = 1,
    FRIEND_KIND_GROUP = 2,
};

struct FRIEND_INFO {
    uint32_t kind;     // FRIEND_KIND_
    uint64_t userId;   // the platform's id: duplicates, removal, the rooms
    uint64_t shownId;  // the number the details panel shows
    char name[64];
    char signature[64];
    uint32_t listValue;  // copied from the list entry, not used
    uint32_t sex;        // nonzero male
    uint32_t headIcon;   // for GetPlayerSysHeadIco
    uint32_t profile;    // for GetPlayerSysProfile
};
