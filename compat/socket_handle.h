// The owning socket, apart from compat/handles.h because Winsock's header
// must come before windows.h.
#pragma once

#include <winsock2.h>

#include "compat/handles.h"

struct SocketTraits {
    using Type = SOCKET;
    static Type None() { return INVALID_SOCKET; }
    static bool Valid(Type s) { return s != INVALID_SOCKET; }
    static void Close(Type s) { closesocket(s); }
};
using COwnedSocket = CUniqueHandle<SocketTraits>;
