// LOBBY_USER_CONTEXT: the main frame's per-user record. One pointer to it
// is handed to the content window, the content sheet, the game-list pane
// and the game tree; none of them copies it.
#pragma once

#include "core/platform/core_records.h"

#include <windows.h>

// The most room entry rules the record holds (the login record's tail).
enum : uint32_t { USER_CONTEXT_MAX_RULES = 64 };

struct LOBBY_USER_CONTEXT {
    // The platform's extended login record as the login filled it: lobby
    // page address at 1024, navigation prefix at 1280, per-client room
    // limit at 1792, LOGIN_INFO at 1796 (rights word at 1956), PUBLIC_CFG at
    // 1964, rule count at 1978 and the 48-byte rules from 1982.
    LOGIN_INFO_EX loginInfo;
    // Program folder plus "favourite.ini".
    char favouritePath[MAX_PATH];
};
LOBBY_ASSERT_OFFSET(LOBBY_USER_CONTEXT, loginInfo, 0);

// The user's rights word (bit 0x80: captions show head counts).
inline uint64_t UserContextRights(const LOBBY_USER_CONTEXT* context)
{
    if (!context)
        return 0;
    return (static_cast<uint64_t>(context->loginInfo.login.rightsHigh) << 32) |
        context->loginInfo.login.rightsLow;
}
