#include "core/base/worker.h"

#include "compat/handles.h"
#include "core/base/result_codes.h"

#include <process.h>

#include <algorithm>
#include <new>

namespace {

constexpr uint32_t kHookSliceMs = 200;

// A first look that found a handle signalled or abandoned ends the wait:
// the look has already taken an abandoned mutex, so waiting on would take
// it a second time and report it as merely signalled.
bool EndsWait(DWORD polled, uint32_t count)
{
    return polled < count || (polled >= WAIT_ABANDONED_0 && polled < WAIT_ABANDONED_0 + count);
}

// WaitPumpingMessages, also telling the exit code of a WM_QUIT it took.
int32_t PumpWait(uint32_t count, const HANDLE* handles, BOOL waitAll, uint32_t timeLimit,
                 uint32_t wakeMask, WAIT_PUMP_HOOK hook, uint32_t hookContext, WPARAM* quitCode)
{
    const uint32_t start = GetTickCount();
    for (;;) {
        DWORD polled = WaitForMultipleObjects(count, handles, waitAll, 0);
        if (EndsWait(polled, count))
            return static_cast<int32_t>(polled);

        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                if (quitCode)
                    *quitCode = msg.wParam;
                return WAIT_PUMP_QUIT;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            polled = WaitForMultipleObjects(count, handles, waitAll, 0);
            if (EndsWait(polled, count))
                return static_cast<int32_t>(polled);
        }

        // Wait for what is left of the limit, so that input arriving during
        // the wait does not restart it; with a hook, in slices of 200 ms.
        DWORD wait = INFINITE;
        if (timeLimit != INFINITE) {
            const uint32_t elapsed = TickDifference(start);
            wait = elapsed >= timeLimit ? 0 : timeLimit - elapsed;
        }
        if (hook)
            wait = std::min<DWORD>(wait, kHookSliceMs);

        const DWORD woke = MsgWaitForMultipleObjects(count, handles, waitAll, wait, wakeMask);
        if (woke != WAIT_TIMEOUT && woke != WAIT_OBJECT_0 + count)
            return static_cast<int32_t>(woke);
        if (timeLimit != INFINITE && TickDifference(start) >= timeLimit)
            return WAIT_TIMEOUT;
        if (hook && !hook(0, hookContext))
            return WAIT_PUMP_HOOK_ENDED;
    }
}

// Waits for a synchronous run's worker after the pumping wait has ended
// early. Messages sent to this thread's windows are still handled, so a
// worker that is inside SendMessage to us finishes instead of deadlocking;
// posted messages stay queued for whoever pumps next.
void WaitForWorkerAnsweringSends(HANDLE done, HANDLE thread)
{
    for (;;) {
        const DWORD woke = MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_SENDMESSAGE);
        if (woke == WAIT_OBJECT_0)
            return;
        if (woke == WAIT_OBJECT_0 + 1) {
            MSG msg;
            PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            continue;
        }
        // A wait on our own event does not fail in practice; should it, the
        // end of the thread still tells that the record is no longer used.
        WaitForSingleObject(thread, INFINITE);
        return;
    }
}

}  // namespace

unsigned __stdcall WorkerThreadProc(void* param)
{
    auto* record = static_cast<WORKER_RUN_RECORD*>(param);
    uint32_t result;
    try {
        result = record->task->Run(record->request);
    } catch (...) {
        // No exception may leave a thread procedure; the only one our tasks
        // can meet is a failed allocation.
        result = LR_NO_MEMORY;
    }
    record->result = result;
    if (record->detached) {
        delete record;
    } else {
        // The result is stored before the event is signalled; after the
        // signal the record belongs to the caller again and is not touched.
        SetEvent(record->done);
    }
    return 0;
}

uint32_t CWorkerTask::RunOnWorkerThread(void* request, uint32_t detached, HANDLE* threadOut)
{
    if (detached) {
        auto* record = new (std::nothrow) WORKER_RUN_RECORD();
        if (!record)
            return LR_NO_THREAD;
        record->request = request;
        record->task = this;
        record->detached = 1;
        COwnedHandle thread(reinterpret_cast<HANDLE>(
            _beginthreadex(nullptr, 0, WorkerThreadProc, record, 0, nullptr)));
        if (!thread.Valid()) {
            delete record;
            return LR_NO_THREAD;
        }
        if (threadOut)
            *threadOut = thread.Release();
        return 0;
    }

    COwnedHandle done(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    if (!done.Valid())
        return LR_NO_THREAD;
    WORKER_RUN_RECORD record = {request, this, 0, 0, done.Get()};
    COwnedHandle thread(reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, 0, WorkerThreadProc, &record, 0, nullptr)));
    if (!thread.Valid())
        return LR_NO_THREAD;

    // The record lives on this stack, and so, usually, does the request.
    // When the pumping wait ends before the worker signalled (a WM_QUIT was
    // taken, the wait failed), returning would leave the worker writing into
    // dead memory; so the runner waits on for the worker, answering only
    // sent messages, and returns Run's own result as usual. A WM_QUIT taken
    // here is posted again so that every enclosing wait and the
    // application's message loop still see it and end in turn.
    WPARAM quitCode = 0;
    const int32_t waited =
        PumpWait(1, &record.done, FALSE, INFINITE, QS_ALLINPUT, nullptr, 0, &quitCode);
    if (waited != 0) {
        WaitForWorkerAnsweringSends(record.done, thread.Get());
        if (waited == WAIT_PUMP_QUIT)
            PostQuitMessage(static_cast<int>(quitCode));
    }
    return record.result;
}

int32_t WaitPumpingMessages(uint32_t count, const HANDLE* handles, BOOL waitAll, uint32_t timeLimit,
                            uint32_t wakeMask, WAIT_PUMP_HOOK hook, uint32_t hookContext)
{
    return PumpWait(count, handles, waitAll, timeLimit, wakeMask, hook, hookContext, nullptr);
}

uint32_t TickDifference(uint32_t start)
{
    return TickSpan(start, GetTickCount());
}
