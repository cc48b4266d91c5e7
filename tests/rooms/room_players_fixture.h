// Players of the room window's screenshot tests: seated where told, with a
// level and beans that follow from the id.
#pragma once

#include "core/room/room_store.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

namespace roomshot {

inline PLAYER_INFO Player(uint64_t id, const char* name, uint32_t state, uint32_t table,
                          uint32_t seat)
{
    PLAYER_INFO p;
    memset(&p, 0, sizeof p);
    p.userId = id;
    lstrcpynA(p.name, name, sizeof p.name);
    p.state = state;
    p.table = table;
    p.seat = seat;
    p.level = static_cast<uint32_t>(id % 6);
    p.beans = static_cast<int64_t>(id * 730);
    return p;
}

}  // namespace roomshot
