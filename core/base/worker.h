// Running one blocking request on a thread made for it while the calling UI
// thread keeps dispatching window messages, and the message-pumping wait the
// runner and several callers use on their own.
#pragma once

#include "compat/compat.h"

#include <cstdint>

// A request the runner executes on a worker thread. What the request points
// to is the implementer's business; the runner only passes the pointer on.
class CWorkerTask {
public:
    virtual uint32_t Run(void* request) = 0;

    // Synchronous (detached == 0): runs Run(request) on a new thread, waits
    // for it while pumping messages and returns Run's result; threadOut is
    // not used. Detached (detached != 0): starts the thread, stores its handle
    // in *threadOut (the caller owns and closes it) and returns 0 at once.
    // LR_NO_THREAD when the record, the event or the thread cannot be made;
    // nothing was run then.
    uint32_t RunOnWorkerThread(void* request, uint32_t detached, HANDLE* threadOut);

protected:
    ~CWorkerTask() = default;
};

// One run. A synchronous run keeps it on the caller's stack, a detached run
// on the heap, where the worker frees it.
struct WORKER_RUN_RECORD {
    void* request;
    CWorkerTask* task;
    uint32_t detached;  // 1 detached, 0 synchronous
    uint32_t result;    // written by the worker before it signals `done`
    HANDLE done;        // auto-reset; none for a detached run
};

// The worker's thread procedure; its parameter is a WORKER_RUN_RECORD*.
unsigned __stdcall WorkerThreadProc(void* record);

// Asked by WaitPumpingMessages at least every 200 ms and after each burst of
// messages; the first argument is always 0. Nonzero keeps waiting.
typedef int (*WAIT_PUMP_HOOK)(uint32_t zero, uint32_t context);

// Results of WaitPumpingMessages besides the handle numbers and WAIT_TIMEOUT.
enum : int32_t {
    WAIT_PUMP_HOOK_ENDED = -2,  // the hook answered 0
    WAIT_PUMP_QUIT = -3,        // a WM_QUIT was taken from the queue
};

// Waits on the handles while translating and dispatching every message of
// the thread. Returns the number of the signalled handle (0..count-1), 258
// (WAIT_TIMEOUT) when timeLimit ms have passed (INFINITE for none), -3 when a
// WM_QUIT was taken (it stays taken), -2 when the hook answered 0, or any
// other result of MsgWaitForMultipleObjects (abandoned, failed) as it came.
int32_t WaitPumpingMessages(uint32_t count, const HANDLE* handles, BOOL waitAll, uint32_t timeLimit,
                            uint32_t wakeMask, WAIT_PUMP_HOOK hook, uint32_t hookContext);

// Milliseconds from `start` to `now`, modulo 2^32 (right across the wrap of
// the tick counter).
inline uint32_t TickSpan(uint32_t start, uint32_t now)
{
    return now - start;
}

// Milliseconds since the GetTickCount value `start`.
uint32_t TickDifference(uint32_t start);
