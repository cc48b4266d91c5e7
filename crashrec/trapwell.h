// Trapwell: records crashes of the process that loads it. Its filter for
// unhandled exceptions cannot be replaced by later callers; on a crash it
// writes a mini dump and, when asked, a full-memory dump, then starts a
// reporter program and ends the process.
#pragma once

#include <windows.h>

#ifdef __cplusplus
#include "compat/compat.h"

#include <cstddef>

extern "C" {
#endif

// Dump flags of SEH_CONFIG.flags and InstallSEH.
#define SEH_MINI_DUMP 0x1u
#define SEH_FULL_DUMP 0x2u

// The configuration EnableSEH reads. The caller owns it; the library copies
// what it keeps. Every text is zero-terminated within its field.
typedef struct SEH_CONFIG {
    DWORD flags;                 // SEH_MINI_DUMP, SEH_FULL_DUMP
    char reporter[260];          // full path of the program started after the dumps
    char miniDumpPath[260];      // empty: derived from the program's name and version
    char fullDumpPath[260];      // empty: derived
    char reporterVersion[2048];  // handed to the reporter after -rcver
    WORD port;                   // handed to the reporter after -port
    char userName[256];          // handed to the reporter after -username
    char password[32];           // kept, never put on the reporter's command line
    char padding[2];
} SEH_CONFIG;

// Called after the dumps with the argument given to InstallSEH; answering 0
// ends the process, anything else passes the crash on to the previous filter.
typedef int(WINAPI* SEH_AFTER_DUMP)(int argument);

// Installs the filter. moduleFilter non-zero: only crashes in that module (or
// with it on the faulting stack) are recorded, and SetUnhandledExceptionFilter
// is not intercepted. Answers 0, or the flags when they are installed already.
int WINAPI InstallSEH(HMODULE moduleFilter, DWORD flags, const char* miniDumpPath,
                      const char* fullDumpPath, SEH_AFTER_DUMP afterDump, int afterDumpArgument);

// Writes one dump of this process to path (full memory when full is
// non-zero). Answers non-zero on success.
BOOL WINAPI RecordException(EXCEPTION_POINTERS* pointers, const char* path, int full);

// Removes the interception and puts the previous filter back.
int WINAPI RestoreSEH(void);

// on non-zero: configures from config and installs with the reporter start as
// after-dump callback; answers 0. on 0: RestoreSEH.
int WINAPI EnableSEH(int on, const SEH_CONFIG* config);

#ifdef __cplusplus
}

LOBBY_ASSERT_SIZE(SEH_CONFIG, 3124);
LOBBY_ASSERT_OFFSET(SEH_CONFIG, flags, 0);
LOBBY_ASSERT_OFFSET(SEH_CONFIG, reporter, 4);
LOBBY_ASSERT_OFFSET(SEH_CONFIG, miniDumpPath, 264);
LOBBY_ASSERT_OFFSET(SEH_CONFIG, fullDumpPath, 524);
LOBBY_ASSERT_OFFSET(SEH_CONFIG, reporterVersion, 784);
LOBBY_ASSERT_OFFSET(SEH_CONFIG, port, 2832);
LOBBY_ASSERT_OFFSET(SEH_CONFIG, userName, 2834);
LOBBY_ASSERT_OFFSET(SEH_CONFIG, password, 3090);
LOBBY_ASSERT_OFFSET(SEH_CONFIG, padding, 3122);
#endif
