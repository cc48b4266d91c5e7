#include "core/lobby/lobby_core.h"

#include <memory>

#include "core/platform/lobby_events.h"
#include "core/lobby/lobby_internal.h"

using namespace lobby_impl;

namespace {

constexpr uint32_t kStopWaitMs = 500;
constexpr uint32_t kRefreshStepMs = 200;

}  // namespace

// ---- Online refresh ----

uint32_t CLobbyCore::RefreshOnlineCounts(HWND countWindow, HWND waitWindow)
{
    return RefreshOnce(countWindow, waitWindow, nullptr);
}

uint32_t CLobbyCore::RefreshOnce(HWND countWindow, HWND waitWindow, RefreshRun* run)
{
    m_maps.ResetCounts();
    ENUM_REQUEST e = EnumRequest(waitWindow, ENUM_ROOM_COUNTS, 0, nullptr);
    e.countWindow = countWindow;
    e.refreshRun = run;
    CORE_REQUEST request{waitWindow, OP_ENUM, &e};
    uint32_t r =
        IsWindow(waitWindow) ? RunOnWorkerThread(&request, 0, nullptr) : Dispatch(&request);
    if (r == 0) {
        // The summary is a copy: the maps are not held while windows answer.
        std::vector<ONLINE_COUNT> records;
        if (!m_maps.BuildSummary(&records))
            r = LR_NO_MEMORY;
        for (size_t i = 0; r == 0 && i < records.size(); ++i) {
            if (RunCancelled(run)) {
                r = LR_CANCELLED;
                break;
            }
            const LRESULT go = SendMessageA(countWindow, WM_LOBBY_EVENT,
                                            LobbyEventParam(LEK_ONLINE_COUNTS, GAME_LIST_COUNT),
                                            reinterpret_cast<LPARAM>(&records[i]));
            if (go == 0)
                r = LR_CANCELLED;
        }
    }
    SendMessageA(countWindow, WM_LOBBY_EVENT, LobbyEventParam(LEK_ONLINE_COUNTS, GAME_LIST_END), 0);
    return r;
}

uint32_t CLobbyCore::StartOnlineRefresh(HWND countWindow, HWND waitWindow)
{
    // One periodic refresh at a time.
    StopOnlineRefresh();
    m_refreshCancel = 0;
    return AnswerNoMemory<uint32_t>(LR_NO_MEMORY, [&]() -> uint32_t {
        auto run = std::make_shared<RefreshRun>();
        // Kept before the first refresh, so that a logout while it runs (from
        // a window's handler) stops it and no worker starts after it.
        m_refreshRun = run;
        uint32_t r = RefreshOnce(countWindow, waitWindow, run.get());
        if (r == 0 && RunCancelled(run.get()))
            r = LR_CANCELLED;
        if (r != 0) {
            if (m_refreshRun == run)
                m_refreshRun.reset();
            return r;
        }

        std::unique_ptr<RefreshArgs> args(new RefreshArgs{countWindow, run});
        std::unique_ptr<CORE_REQUEST> request(
            new CORE_REQUEST{countWindow, OP_ONLINE_REFRESH, args.get()});
        ++m_refreshWorkers;
        HANDLE thread = nullptr;
        r = RunOnWorkerThread(request.get(), 1, &thread);
        if (r != 0) {
            --m_refreshWorkers;
            return r;
        }
        // The worker frees both when it ends.
        args.release();
        request.release();
        m_refreshThread.Reset(thread);
        m_refreshRun = run;
        return LR_OK;
    });
}

uint32_t CLobbyCore::RunRefreshBody(CORE_REQUEST* request)
{
    auto* args = static_cast<RefreshArgs*>(request->args);
    const uint32_t interval = m_refreshInterval.load();
    if (interval != 0 && args) {
        DWORD last = GetTickCount();
        // Cancel is looked at on every turn, so that a short interval cannot
        // keep a stopped refresh going.
        while (!RunCancelled(args->run.get())) {
            if (TickDifference(last) >= interval) {
                RefreshOnce(args->countWindow, nullptr, args->run.get());
                last = GetTickCount();
            } else {
                Sleep(kRefreshStepMs);
            }
        }
    }
    delete args;
    delete request;
    --m_refreshWorkers;
    return LR_OK;
}

void CLobbyCore::StopOnlineRefresh()
{
    if (!m_refreshThread.Valid() && !m_refreshRun)
        return;
    m_refreshCancel = 1;
    if (m_refreshRun)
        m_refreshRun->cancel = 1;
    if (m_refreshThread.Valid()) {
        HANDLE thread = m_refreshThread.Get();
        WaitPumpingMessages(1, &thread, FALSE, kStopWaitMs, QS_ALLINPUT, nullptr, 0);
        // The worker may still be in a library call; it holds its own run
        // and touches nothing but the locked maps from here on.
        m_refreshThread.Reset();
    }
    m_refreshRun.reset();
}

int CLobbyCore::OnGetPlayerOnlinesPending(uint32_t)
{
    return m_refreshCancel ? 0 : 1;
}

bool CLobbyCore::RunCancelled(const RefreshRun* run)
{
    return run && run->cancel.load() != 0;
}
