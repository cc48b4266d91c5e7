// ROOM_RULE: the platform's limit record of a room (what a user needs to
// enter it and to sit down in it), as the login record's tail carries them,
// and the two values of the login record that entering a room reads.
#pragma once

#include "compat/layout.h"
#include "rooms/user_context.h"

#include <stdint.h>

#include <cstring>

enum : uint32_t {
    RULE_ENTER_MIN_SCORE = 1,
    RULE_ENTER_MIN_BEANS = 2,
    RULE_SIT_MIN_SCORE = 4,
    RULE_SIT_MIN_BEANS = 8,
    RULE_ENTER_MAX_BEANS = 16,
    RULE_SIT_MAX_BEANS = 32,
};

#pragma pack(push, 1)
struct ROOM_RULE {
    uint32_t ruleId;  // 0: no rule
    uint32_t flags;   // RULE_*
    int32_t enterMinScore;
    int64_t enterMinBeans;
    int32_t sitMinScore;
    int64_t sitMinBeans;
    int64_t enterMaxBeans;
    int64_t sitMaxBeans;
};
#pragma pack(pop)
LOBBY_ASSERT_SIZE(ROOM_RULE, 48);
LOBBY_ASSERT_OFFSET(ROOM_RULE, enterMinBeans, 12);
LOBBY_ASSERT_OFFSET(ROOM_RULE, sitMinScore, 20);
LOBBY_ASSERT_OFFSET(ROOM_RULE, enterMaxBeans, 32);
LOBBY_ASSERT_OFFSET(ROOM_RULE, sitMaxBeans, 40);

// The rules start right after their count, at 1982 of the login record.
static_assert(offsetof(LOGIN_INFO_EX, tail) + 4 == 1982, "rules");
static_assert(sizeof(LOGIN_INFO_EX::tail) == 4 + USER_CONTEXT_MAX_RULES * sizeof(ROOM_RULE),
              "the tail holds the count and 64 rules");

// How many rooms one client may be in at once (u32 at 1792).
inline uint32_t UserRoomLimit(const LOBBY_USER_CONTEXT* context)
{
    return context ? context->loginInfo.scheme.value : 0;
}

// The number of rules the login gave (u32 at 1978), never more than 64.
inline uint32_t UserRuleCount(const LOBBY_USER_CONTEXT* context)
{
    if (!context)
        return 0;
    uint32_t count = 0;
    memcpy(&count, context->loginInfo.tail, sizeof count);
    return count > USER_CONTEXT_MAX_RULES ? USER_CONTEXT_MAX_RULES : count;
}

// The first of the context's rules with that id; null for id 0 or none.
inline const ROOM_RULE* FindRoomRule(const LOBBY_USER_CONTEXT* context, uint32_t ruleId)
{
    if (ruleId == 0)
        return nullptr;
    const auto* rules = reinterpret_cast<const ROOM_RULE*>(context->loginInfo.tail + 4);
    uint32_t count = UserRuleCount(context);
    for (uint32_t i = 0; i < count; ++i) {
        if (rules[i].ruleId == ruleId)
            return &rules[i];
    }
    return nullptr;
}
