#include "outside/glazel/call_log.h"

#include "outside/glazel/include/glazel_test.h"

#include <vector>

namespace {

// Tests read the log from the thread that drives the engine, but a test
// may read it from another; the lock keeps a copy whole.
CRITICAL_SECTION* Lock()
{
    static CRITICAL_SECTION lock;
    static bool made = (InitializeCriticalSection(&lock), true);
    (void)made;
    return &lock;
}

std::vector<GLZT_CALL>& Calls()
{
    static std::vector<GLZT_CALL> calls;
    return calls;
}

}  // namespace

void glazel::LogCall(uint32_t ordinal, BOOL result, const char* path)
{
    GLZT_CALL call = {};
    call.ordinal = ordinal;
    call.result = result ? 1 : 0;
    if (path)
        lstrcpynA(call.path, path, sizeof call.path);
    EnterCriticalSection(Lock());
    try {
        Calls().push_back(call);
    } catch (...) {
        // A call that cannot be logged is left out of the log.
    }
    LeaveCriticalSection(Lock());
}

extern "C" {

uint32_t GLZT_GetCallCount(void)
{
    EnterCriticalSection(Lock());
    uint32_t count = static_cast<uint32_t>(Calls().size());
    LeaveCriticalSection(Lock());
    return count;
}

BOOL GLZT_GetCall(uint32_t index, GLZT_CALL* call)
{
    if (!call)
        return FALSE;
    EnterCriticalSection(Lock());
    bool found = index < Calls().size();
    if (found)
        *call = Calls()[index];
    LeaveCriticalSection(Lock());
    return found ? TRUE : FALSE;
}

}  // extern "C"
