// The MRLT_ exports: test control of the stand-in.
#include <windows.h>

#include <algorithm>

#include "outside/mirelle/engine.h"
#include "outside/mirelle/include/mirelle_test.h"
#include "outside/mirelle/world.h"

namespace mirelle {
void ResetExports();
void SetScriptedToken(uint32_t token);
}  // namespace mirelle

using namespace mirelle;

MRLT_API MRLT_Reset(void)
{
    // Both resets run before the state lock is taken; the lock covers just the activity switch
    // that follows.
    ResetEngine();
    ResetExports();
    std::lock_guard<std::mutex> lock(StateLock());
    TheWorld().SetActivityLocked(false);
    return 0;
}

MRLT_API MRLT_SetLatency(const char* function, uint32_t ms)
{
    SetLatency(function, ms);
    return 0;
}

MRLT_API MRLT_PushAnswer(const char* function, const MRLT_ANSWER* answer)
{
    // Checked first, so a refused call queues nothing.
    if (!function || !answer)
        return MRL_E_BAD_ARGUMENT;
    ScriptedAnswer a;
    a.result = answer->result;
    a.latencyMs = answer->latencyMs;
    // The pointer and a nonzero length are both needed; otherwise the answer is queued with an
    // empty out part.
    if (answer->out && answer->outLength) {
        const uint8_t* p = static_cast<const uint8_t*>(answer->out);
        a.out.assign(p, p + answer->outLength);
    }
    // Item i is the slice from i * itemSize up to (i + 1) * itemSize: with 48-byte items, item 2
    // is bytes 96 to 143. A zero itemSize yields no items, whatever itemCount says.
    if (answer->items && answer->itemSize) {
        const uint8_t* p = static_cast<const uint8_t*>(answer->items);
        for (uint32_t i = 0; i < answer->itemCount; ++i) {
            a.items.emplace_back(p + i * answer->itemSize, p + (i + 1) * answer->itemSize);
        }
    }
    PushAnswer(function, std::move(a));
    return 0;
}

MRLT_API MRLT_SetToken(uint32_t token)
{
    SetScriptedToken(token);
    return 0;
}

MRLT_API MRLT_SetChallengeCode(uint32_t fixed, uint32_t code)
{
    std::lock_guard<std::mutex> lock(StateLock());
    TheWorld().FixChallengeCodeLocked(fixed != 0, code);
    return 0;
}

MRLT_API MRLT_PushRoomEvent(uint32_t room, uint32_t event, const void* data, uint32_t length,
                            const void* payload, uint32_t payloadLength, uint32_t pointerOffset)
{
    const uint8_t* d = static_cast<const uint8_t*>(data);
    const uint8_t* p = static_cast<const uint8_t*>(payload);
    // Null data or payload becomes an empty byte string, and its length is then not looked at.
    // Without a payload there is no address to write into the data, and the offset passed is ~0u,
    // as in MRLT_LoseRoom.
    QueueRoomEvent(room, event, d ? Bytes(d, d + length) : Bytes(),
                   p ? Bytes(p, p + payloadLength) : Bytes(), p ? pointerOffset : ~0u, false);
    return 0;
}

MRLT_API MRLT_HoldRoomEvents(uint32_t hold)
{
    HoldRoomEvents(hold != 0);
    return 0;
}

MRLT_API MRLT_GetDeliveredEvents(void)
{
    return DeliveredEvents();
}

MRLT_API MRLT_GetViolations(void)
{
    return Violations();
}

MRLT_API MRLT_SetWorldActivity(uint32_t on)
{
    std::lock_guard<std::mutex> lock(StateLock());
    TheWorld().SetActivityLocked(on != 0);
    return 0;
}

MRLT_API MRLT_StepWorld(uint32_t steps)
{
    std::lock_guard<std::mutex> lock(StateLock());
    TheWorld().StepLocked(EnteredRoomsLocked(), steps);
    return 0;
}

MRLT_API MRLT_StepUserTable(uint32_t roomId, uint32_t playing, uint32_t* steps)
{
    std::lock_guard<std::mutex> lock(StateLock());
    World& world = TheWorld();
    // The room list is read once and reused for all steps, with the lock held from before it until
    // the return.
    const auto rooms = EnteredRoomsLocked();
    uint32_t taken = 0;
    // Zeroed before the checks, so a refused call reports 0 steps as well.
    if (steps)
        *steps = 0;
    const bool entered = std::any_of(rooms.begin(), rooms.end(),
                                     [&](const std::pair<uint32_t, uint32_t>& r) {
                                         return r.second == roomId;
                                     });
    if (!entered || !world.UserSeatedLocked(roomId))
        return MRL_E_BAD_ARGUMENT;
    uint32_t r = 0;
    // The goal is tested before the limit, so a state reached by step 64 still counts as reached;
    // if it is not, `steps` reports 64 along with the timeout. Comparing with `playing != 0` lets
    // any nonzero value mean running.
    while (world.UserTablePlayingLocked(roomId) != (playing != 0)) {
        if (taken == MRLT_USER_TABLE_STEPS) {
            r = MRL_E_TIMEOUT;
            break;
        }
        world.StepLocked(rooms, 1);
        ++taken;
    }
    if (steps)
        *steps = taken;
    return r;
}

MRLT_API MRLT_GetLogCount(void)
{
    return LogCount();
}

MRLT_API MRLT_GetLogEntry(uint32_t index, MRLT_LOG_ENTRY* entry)
{
    return LogEntry(index, entry) ? 1 : 0;
}

MRLT_API MRLT_LoseRoom(uint32_t roomId, uint32_t reason)
{
    std::lock_guard<std::mutex> lock(StateLock());
    uint32_t lost = 0;
    for (const auto& entered : EnteredRoomsLocked()) {
        // The pair is the room's handle and its world id. Events go to the handle, so a world room
        // entered under two handles would lose both and count 2.
        if (entered.second != roomId)
            continue;
        ++lost;
        if (reason == 3) {
            // The player id stays 0, which is also what the user's own row in a room snapshot
            // carries.
            MRL_EV_PLAYER_DATA own{};
            own.roomId = roomId;
            const auto* b = reinterpret_cast<const uint8_t*>(&own);
            QueueRoomEvent(entered.first, 3, Bytes(b, b + sizeof own), Bytes(), ~0u, true);
        } else if (reason == 14) {
            MRL_EV_REMOVED_DATA own{};
            own.roomId = roomId;
            const auto* b = reinterpret_cast<const uint8_t*>(&own);
            QueueRoomEvent(entered.first, 27, Bytes(b, b + sizeof own), Bytes(), ~0u, true);
        } else {
            // This event's data is just the four bytes of the room id, with no player in it.
            const auto* b = reinterpret_cast<const uint8_t*>(&roomId);
            QueueRoomEvent(entered.first, 19, Bytes(b, b + sizeof roomId), Bytes(), ~0u, true);
        }
    }
    return lost;
}

MRLT_API MRLT_SetBank(const char* name, uint32_t exists, const char* password, int64_t beans)
{
    if (!name)
        return MRL_E_BAD_ARGUMENT;
    std::lock_guard<std::mutex> lock(StateLock());
    return TheWorld().SetBankLocked(name, exists != 0, password, beans);
}

MRLT_API MRLT_AddGift(const char* from, const char* to, int64_t beans, double date)
{
    std::lock_guard<std::mutex> lock(StateLock());
    return TheWorld().AddGiftLocked(from, to, beans, date);
}

MRLT_API MRLT_ClearGifts(void)
{
    std::lock_guard<std::mutex> lock(StateLock());
    TheWorld().ClearGiftsLocked();
    return 0;
}
