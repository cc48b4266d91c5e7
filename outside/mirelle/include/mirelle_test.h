// Test control of the Mirelle stand-in: exports with the MRLT_ prefix, used
// only by tests. They script answers, push room events, read the call log and
// reset the stand-in. None of them is part of the library's interface.
#pragma once

#include <cstdint>

#define MRLT_API extern "C" uint32_t __stdcall

// Latency value of a scripted answer: the call blocks until its hook abandons
// it or its time limit passes.
#define MRLT_UNTIL_ABANDONED (-1)

// One scripted answer for the next call of a function. The call blocks for
// `latencyMs` (asking its wait hook), then copies `outLength` bytes of `out`
// into the call's out record (when it has one), delivers `itemCount` items of
// `itemSize` bytes each from `items` (enumerations), and returns `result`.
// The bytes are copied when the answer is pushed.
struct MRLT_ANSWER {
    uint32_t result;
    int32_t latencyMs;
    const void* out;
    uint32_t outLength;
    const void* items;
    uint32_t itemSize;
    uint32_t itemCount;
};

// One entry of the call log.
struct MRLT_LOG_ENTRY {
    char function[40];
    uint32_t argCount;
    uint32_t args[16];  // the call's arguments as 32-bit words, in order
    int32_t timeLimit;  // the time limit argument, or -2 when the call has none
    uint32_t threadId;  // the calling thread
    uint32_t tick;      // GetTickCount at entry
    uint32_t result;    // the call's result
};

// Back to the start: no scripts, empty log, default latencies, no rooms, no
// queued events, violation count 0, the world's activity (bots, drifting
// counts) stopped, the world reloaded, not connected.
MRLT_API MRLT_Reset(void);

// Latency of every later call of `function` (null: every function without a
// latency of its own). The default is 5 ms.
MRLT_API MRLT_SetLatency(const char* function, uint32_t ms);

// Queues a scripted answer for `function` ("MRL_Login"); answers are used in
// order, one per call; a function without queued answers serves the world.
MRLT_API MRLT_PushAnswer(const char* function, const MRLT_ANSWER* answer);

// The token the connection call writes through its token address (0: a
// fresh random one per connection).
MRLT_API MRLT_SetToken(uint32_t token);

// The code word of every later identity challenge (its bytes 0-3), so that
// a test knows which four characters the lobby shows; fixed 0: a fresh
// random word per challenge (the default, and after MRLT_Reset).
MRLT_API MRLT_SetChallengeCode(uint32_t fixed, uint32_t code);

// Queues a room event for the room `room` (a handle from MRL_EnterRoomEx),
// delivered on the event thread. `data` is copied; when `payload` is given it
// is copied too and its address written into the data at `pointerOffset`.
// Events of a room that has been left are discarded.
MRLT_API MRLT_PushRoomEvent(uint32_t room, uint32_t event, const void* data, uint32_t length,
                            const void* payload, uint32_t payloadLength, uint32_t pointerOffset);

// While held (nonzero), queued events wait; releasing delivers them back to
// back (a burst).
MRLT_API MRLT_HoldRoomEvents(uint32_t hold);

// Room events delivered so far, and events whose hook call would have begun
// after the room's MRL_ExitRoom had returned (0 when the library is sound).
MRLT_API MRLT_GetDeliveredEvents(void);
MRLT_API MRLT_GetViolations(void);

// Starts or stops the world's own activity (bots, drifting online counts).
MRLT_API MRLT_SetWorldActivity(uint32_t on);

// Runs `steps` bot actions in every entered room at once (whether the world
// is active or not); their events are queued as the bots' own are.
MRLT_API MRLT_StepWorld(uint32_t steps);

// The most steps MRLT_StepUserTable takes.
#define MRLT_USER_TABLE_STEPS 64

// Runs world steps, one at a time as MRLT_StepWorld(1) does, until the game
// at the user's table in the entered room with world id `roomId` runs
// (`playing` nonzero) or does not (0), and writes the steps taken through
// `steps` (0 when it already was so). Returns 0 when reached, 2 when the
// user sits at no table of such a room (looking on does not count), 4 when
// MRLT_USER_TABLE_STEPS steps did not reach it (the user not ready, no bot
// free to come).
MRLT_API MRLT_StepUserTable(uint32_t roomId, uint32_t playing, uint32_t* steps);

// The platform ends the user's stay in every entered room with that world
// room id: reason 3 (logged in to the room elsewhere) queues the own
// player's event 3, reason 14 (kicked out) the own player's event 27, any
// other reason event 19 (connection lost). Returns the rooms concerned.
MRLT_API MRLT_LoseRoom(uint32_t roomId, uint32_t reason);

// The call log: number of entries, and a copy of one (returns 0 when the
// index is out of range, else 1).
MRLT_API MRLT_GetLogCount(void);
MRLT_API MRLT_GetLogEntry(uint32_t index, MRLT_LOG_ENTRY* entry);

// Gives the account `name` a strongbox with that password and balance
// (exists 0 takes it away); MRL_E_USER_NOT_FOUND for an unknown name. The
// strongbox login of the session is kept unless its strongbox goes.
MRLT_API MRLT_SetBank(const char* name, uint32_t exists, const char* password, int64_t beans);
// Adds a gift of `beans` from the account `from` to the account `to`
// (names) dated `date` (an OLE automation date, local time) to the gift
// log; the strongbox balances do not change. MRL_E_USER_NOT_FOUND for an
// unknown name, MRL_E_BAD_ARGUMENT for beans <= 0 or a gift to oneself.
MRLT_API MRLT_AddGift(const char* from, const char* to, int64_t beans, double date);
// Empties the gift log.
MRLT_API MRLT_ClearGifts(void);
