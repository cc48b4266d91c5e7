// The block that Swapwick is started with: an anonymous shared-memory block
// whose inherited handle, in unsigned decimal, is its whole command line.
// The updater lays the block out from its own public header; this is the
// helper's reading of the same bytes, held to the same offsets.
#pragma once

#include <cstdint>

#include "compat/layout.h"

#pragma pack(push, 1)
struct SWAPWICK_BLOCK {
    uint32_t cbSize;  // where the pending-file list text starts
    uint32_t flagA;
    uint32_t flagB;
    uint32_t waitForHelper;
    // Waiting: the helper's result is written here before it ends.
    // Not waiting: a handle of the caller's process to wait for, or 0.
    uint32_t resultOrHandle;
    char restartProgram[260];
    char restartCommandLine[260];
    uint32_t dialogStyle;
    // At cbSize: the pending-file list as XML in code page 936, then a NUL.
};
#pragma pack(pop)

LOBBY_ASSERT_SIZE(SWAPWICK_BLOCK, 544);
LOBBY_ASSERT_OFFSET(SWAPWICK_BLOCK, waitForHelper, 12);
LOBBY_ASSERT_OFFSET(SWAPWICK_BLOCK, resultOrHandle, 16);
LOBBY_ASSERT_OFFSET(SWAPWICK_BLOCK, restartProgram, 20);
LOBBY_ASSERT_OFFSET(SWAPWICK_BLOCK, restartCommandLine, 280);
LOBBY_ASSERT_OFFSET(SWAPWICK_BLOCK, dialogStyle, 540);

// The helper's own results beside 0 (success).
enum : int32_t {
    SWAPWICK_STOP_A = 161,
    SWAPWICK_STOP_B = 162,
    SWAPWICK_FAILED = 255,
};

// For tests, from the helper's environment: the file it records what it
// was given and did in, and the result it writes in waiting mode ("0",
// "161", "162", or "none" to write nothing).
#define SWAPWICK_RECORD_VARIABLE "SWAPWICK_RECORD"
#define SWAPWICK_RESULT_VARIABLE "SWAPWICK_RESULT"
