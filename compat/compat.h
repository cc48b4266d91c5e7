// Quirks of the mingw-w64 headers and runtime, in one place.
#pragma once

#include <windows.h>

// Records that cross a process or module boundary are checked with these.
#define LOBBY_ASSERT_SIZE(type, size) \
    static_assert(sizeof(type) == (size), #type " must be " #size " bytes")
#define LOBBY_ASSERT_OFFSET(type, field, off) \
    static_assert(offsetof(type, field) == (off), #type "." #field " must be at " #off)

// mingw-w64 declares these GUIDs but defines them nowhere; modules that need
// them spell them out with LOBBY_DEFINE_GUID.
#define LOBBY_DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    static const GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}

#ifndef SMTO_NOTIMEOUTIFNOTHUNG
#define SMTO_NOTIMEOUTIFNOTHUNG 0x0008
#endif
