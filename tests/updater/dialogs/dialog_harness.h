// Wendrel's dialogs as a caller meets them: a caller window on the test's
// UI thread calls the real exports of Wendrel.dll while it handles the
// session's messages, and a second thread plays the session (and the user):
// it sends the WM_UPD_ messages the session sends, posts the clicks a user
// makes and reads the dialogs back through window messages.
#pragma once

#include "tests/support/screenshot.h"
#include "tests/support/test_window.h"
#include "tests/support/unique_name.h"
#include "tests/support/wait.h"
#include "updater/include/wendrel.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dialogtest {

// The idle message that a pump waiting for the cancel question drops, and a
// plain message posted after it.
constexpr UINT kIdleMessage = 0x036A;
constexpr UINT kMarkerMessage = WM_APP + 0x25;

inline std::string TextOf(HWND window)
{
    char text[512] = {};
    SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

inline std::string ItemText(HWND dialog, int id)
{
    return TextOf(GetDlgItem(dialog, id));
}

// What a click on the dialog's button sends, posted as the button does.
inline void PostClick(HWND dialog, int id)
{
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

struct OwnedSearch {
    HWND owner;
    bool visibleOnly;
    HWND found;
};

inline BOOL CALLBACK TakeOwned(HWND window, LPARAM context)
{
    auto* s = reinterpret_cast<OwnedSearch*>(context);
    if (GetWindow(window, GW_OWNER) == s->owner && (!s->visibleOnly || IsWindowVisible(window))) {
        s->found = window;
        return FALSE;
    }
    return TRUE;
}

// A window of the thread owned by `owner` (a visible one unless told), or
// null.
inline HWND OwnedWindow(DWORD threadId, HWND owner, bool visibleOnly = true)
{
    OwnedSearch search = {owner, visibleOnly, nullptr};
    EnumThreadWindows(threadId, &TakeOwned, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// One progress message as a download thread sends it; the answer's i32 is
// preset to `preset`.
inline int32_t SendProgress(HWND dialog, UINT message, const char* url, uint32_t second,
                            uint32_t third, int32_t preset = 0)
{
    UPD_PROGRESS_ARGS args = {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(url)), second,
                              third};
    int32_t answer = preset;
    SendMessageA(dialog, message, reinterpret_cast<WPARAM>(&args),
                 reinterpret_cast<LPARAM>(&answer));
    return answer;
}

inline int BarPosition(HWND bar)
{
    return static_cast<int>(SendMessageA(bar, PBM_GETPOS, 0, 0));
}

inline int BarUpper(HWND bar)
{
    return static_cast<int>(SendMessageA(bar, PBM_GETRANGE, FALSE, 0));
}

inline void SavePicture(HWND window, const std::string& suffix)
{
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Sleep(300);  // lets the UI thread finish painting what it was sent
    testsupport::Screenshot shot;
    ASSERT_TRUE(testsupport::CaptureWindow(window, shot));
    EXPECT_TRUE(testsupport::SavePng(shot, testsupport::ArtifactPath(suffix + ".png")));
}

// The caller window on this (the UI) thread and the session thread.
class CDialogHarness {
public:
    CDialogHarness()
    {
        m_uiThread = GetCurrentThreadId();
        m_caller.OnMessage([this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            return OnCallerMessage(message, wParam, lParam, result);
        });
        // On screen, so that dialogs centred on it are wholly visible.
        SetWindowPos(m_caller.Get(), nullptr, 400, 400, 200, 100,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        m_hook =
            SetWindowsHookExA(WH_GETMESSAGE, &CDialogHarness::GetMessageHook, nullptr, m_uiThread);
        s_current = this;
    }
    ~CDialogHarness()
    {
        if (m_session.joinable())
            m_session.join();
        if (m_hook)
            UnhookWindowsHookEx(m_hook);
        s_current = nullptr;
    }

    HWND Caller() const { return m_caller.Get(); }
    DWORD UiThread() const { return m_uiThread; }

    // The caller's answers to the dialog's queries.
    std::atomic<int32_t> hideAllow{1};
    std::atomic<int32_t> showAllow{1};
    struct Query {
        UINT message;
        int32_t allowPreset;
        uint32_t value;  // the hot key preset (hide) or the id (show)
    };
    std::vector<Query> Queries()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_queries;
    }

    // Each WM_UPD_DLG_END taken from the UI thread's queue: window, wParam.
    std::vector<std::pair<HWND, WPARAM>> DialogEnds()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_ends;
    }

    // Runs `script` on the session thread: it gets the request after
    // WM_UPD_SHOW_DOWNLOAD came back. The UI thread handles messages until
    // the export has returned; its result is returned.
    int32_t RunDownload(UPD_DOWNLOAD_INFO info, uint32_t style,
                        std::function<void(HWND dialog)> script)
    {
        info.callerWindow = Caller();
        m_exportResult = -100;
        m_session = std::thread([this, info, style, script]() mutable {
            UPD_DIALOG_REQUEST request = {nullptr, style};
            SendMessageA(Caller(), WM_UPD_SHOW_DOWNLOAD, reinterpret_cast<WPARAM>(&info),
                         reinterpret_cast<LPARAM>(&request));
            m_sessionSawDialog = request.dialog;
            if (request.dialog)
                script(request.dialog);
        });
        EXPECT_TRUE(testsupport::PumpUntil([this] { return m_exportResult != -100; }, 60000));
        m_session.join();
        return m_exportResult;
    }
    HWND SessionSawDialog() const { return m_sessionSawDialog; }

    // How often the caller window was handed the message.
    int Dispatched(UINT message)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        int count = 0;
        for (UINT seen : m_dispatched)
            count += seen == message;
        return count;
    }

    // The selection dialog as the session asks for it; `user` runs on a
    // thread of its own while the dialog is up.
    int32_t RunSelect(UPD_PROJECT_INFO* project, UPD_FILE_LIST* list,
                      std::function<void(HWND dialog)> user)
    {
        m_exportResult = -100;
        m_session = std::thread([this, project, list] {
            SendMessageA(Caller(), WM_UPD_SELECT_FILES, reinterpret_cast<WPARAM>(project),
                         reinterpret_cast<LPARAM>(list));
        });
        std::thread userThread([this, user] {
            HWND dialog = nullptr;
            EXPECT_TRUE(testsupport::WaitUntil([&] {
                dialog = OwnedWindow(m_uiThread, Caller());
                return dialog != nullptr || m_exportResult != -100;
            }));
            if (dialog)
                user(dialog);
        });
        EXPECT_TRUE(testsupport::PumpUntil([this] { return m_exportResult != -100; }, 60000));
        userThread.join();
        m_session.join();
        return m_exportResult;
    }

private:
    bool OnCallerMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
    {
        if (message == kIdleMessage || message == kMarkerMessage) {
            std::lock_guard<std::mutex> hold(m_lock);
            m_dispatched.push_back(message);
        }
        switch (message) {
        case WM_UPD_SHOW_DOWNLOAD:
            m_exportResult =
                UpgradeDownloadDialog(reinterpret_cast<UPD_DOWNLOAD_INFO*>(wParam),
                                      reinterpret_cast<UPD_DIALOG_REQUEST*>(lParam), Caller());
            *result = 0;
            return true;
        case WM_UPD_SELECT_FILES:
            m_exportResult = UpgradeSelectDialog(static_cast<uint32_t>(wParam),
                                                 static_cast<uint32_t>(lParam), Caller());
            *result = 0;
            return true;
        case WM_UPD_HIDE_QUERY:
        case WM_UPD_SHOW_QUERY: {
            auto* allow = reinterpret_cast<int32_t*>(wParam);
            const uint32_t value = message == WM_UPD_HIDE_QUERY
                ? *reinterpret_cast<uint32_t*>(lParam)
                : static_cast<uint32_t>(lParam);
            {
                std::lock_guard<std::mutex> hold(m_lock);
                m_queries.push_back({message, *allow, value});
            }
            *allow = message == WM_UPD_HIDE_QUERY ? hideAllow.load() : showAllow.load();
            *result = 0;
            return true;
        }
        default: return false;
        }
    }

    static LRESULT CALLBACK GetMessageHook(int code, WPARAM wParam, LPARAM lParam)
    {
        const MSG* msg = reinterpret_cast<const MSG*>(lParam);
        if (code == HC_ACTION && wParam == PM_REMOVE && msg->message == WM_UPD_DLG_END &&
            s_current) {
            std::lock_guard<std::mutex> hold(s_current->m_lock);
            s_current->m_ends.emplace_back(msg->hwnd, msg->wParam);
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static inline CDialogHarness* s_current = nullptr;
    CTestWindow m_caller;
    DWORD m_uiThread = 0;
    HHOOK m_hook = nullptr;
    std::thread m_session;
    std::atomic<int32_t> m_exportResult{-100};
    HWND m_sessionSawDialog = nullptr;
    std::mutex m_lock;
    std::vector<Query> m_queries;
    std::vector<std::pair<HWND, WPARAM>> m_ends;
    std::vector<UINT> m_dispatched;
};

inline UPD_DOWNLOAD_INFO Info(const char* group, uint32_t fileCount, uint64_t totalBytes)
{
    UPD_DOWNLOAD_INFO info = {};
    lstrcpynA(info.groupName, group, sizeof info.groupName);
    info.fileCount = fileCount;
    info.totalBytes = totalBytes;
    return info;
}

}  // namespace dialogtest
