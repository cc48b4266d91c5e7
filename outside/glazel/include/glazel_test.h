/* Glazel's test interface, exported by name and used only by tests: the
   log of the engine's theme calls in the order they were made. */
#pragma once

#include <stdint.h>
#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One call of SkinEngineCreate (1), SkinEngineLoadTheme (2),
   SkinEngineApplyTheme (7), SkinEnginePrepareChange (8) or
   SkinEngineShutdown (10). */
typedef struct GLZT_CALL {
    uint32_t ordinal;
    uint32_t result; /* the call's result; 1 for the calls without one */
    char path[260];  /* SkinEngineLoadTheme's path, else empty */
} GLZT_CALL;

/* "GLZT_GetCallCount": the number of calls logged since the library was
   loaded. */
typedef uint32_t (*PFN_GLZT_GetCallCount)(void);
/* "GLZT_GetCall": copies one entry; FALSE when the index is past the end. */
typedef BOOL (*PFN_GLZT_GetCall)(uint32_t index, GLZT_CALL* call);

#ifdef __cplusplus
}
#endif
