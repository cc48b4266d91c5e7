// Quirks of the mingw-w64 headers and runtime, in one place: the Windows
// part. Window-free headers include compat/layout.h instead.
#pragma once

#include <windows.h>

#include "compat/layout.h"

// mingw-w64 declares these GUIDs but defines them nowhere; modules that need
// them spell them out with LOBBY_DEFINE_GUID.
#define LOBBY_DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    static const GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}

#ifndef SMTO_NOTIMEOUTIFNOTHUNG
#define SMTO_NOTIMEOUTIFNOTHUNG 0x0008
#endif
