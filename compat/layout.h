// Layout checks for records that cross a process or module boundary. No
// Windows headers, so window-free code can use them.
#pragma once

#include <cstddef>

#define LOBBY_ASSERT_SIZE(type, size) \
    static_assert(sizeof(type) == (size), #type " must be " #size " bytes")
#define LOBBY_ASSERT_OFFSET(type, field, off) \
    static_assert(offsetof(type, field) == (off), #type "." #field " must be at " #off)
