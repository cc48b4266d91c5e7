// What the account dialogs' tests share: the message-box seam that records
// what a dialog says, a test window whose own platform calls keep waiting,
// the Mirelle stand-in reset around each test, its call log and scripted
// answers, and a login as demo for the fixtures that need one.
#pragma once

#include "core/base/result_codes.h"
#include "core/lobby/lobby_api.h"
#include "core/platform/lobby_events.h"
#include "fx/dialog.h"
#include "outside/mirelle/include/mirelle_test.h"
#include "shell/lobby_message.h"
#include "shell/skin_listener.h"
#include "tests/support/demo_login.h"
#include "tests/support/test_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace accounttest {

inline std::vector<std::string>& Boxes()
{
    static std::vector<std::string> boxes;
    return boxes;
}

inline int RecordBox(HWND, const char* text, const char* caption, UINT flags)
{
    Boxes().push_back(std::string(caption) + "|" + text + "|" + std::to_string(flags));
    return IDOK;
}

// What a dialog says: caption, text (with the code's text) and the icon.
inline std::string Said(const std::string& text, uint32_t code = 0,
                        UINT icon = MB_ICONINFORMATION)
{
    std::string shown = text;
    if (code != 0)
        shown += "\n" + GetResultText(code);
    return std::string(kLobbyCaption) + "|" + shown + "|" + std::to_string(icon);
}

class AccountFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_skinListeners.SetUiThreadId(GetCurrentThreadId());
        testsupport::ResetQuietStandIn();
        Boxes().clear();
        m_previousBox = SetLobbyMessageBox(&RecordBox);
        // The notify window of the test's own calls keeps them waiting.
        m_window.OnMessage([](UINT message, WPARAM, LPARAM, LRESULT* result) {
            if (message != WM_LOBBY_EVENT)
                return false;
            *result = 1;
            return true;
        });
    }
    void TearDown() override
    {
        CDialog::SetModalHook(nullptr, nullptr);
        if (m_loggedIn)
            LC_Logout(m_window.Get());
        SetLobbyMessageBox(m_previousBox);
        MRLT_Reset();
    }

    // Logs the test window in as demo; the test's end logs it out.
    void LogInAsDemo()
    {
        m_loggedIn = true;
        testsupport::LoginSetup login(m_window.Get());
        ASSERT_EQ(0u, LC_Login(&login.request));
    }

    static void Click(HWND window, int id)
    {
        ::SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(window, id)));
    }

    // Calls of a platform function logged since `from`.
    static std::vector<MRLT_LOG_ENTRY> Calls(const char* function, uint32_t from = 0)
    {
        std::vector<MRLT_LOG_ENTRY> calls;
        for (uint32_t i = from; i < MRLT_GetLogCount(); ++i) {
            MRLT_LOG_ENTRY entry;
            if (MRLT_GetLogEntry(i, &entry) && std::strcmp(entry.function, function) == 0)
                calls.push_back(entry);
        }
        return calls;
    }
    static void Script(const char* function, uint32_t result, int32_t latencyMs = 0)
    {
        const MRLT_ANSWER answer = {result, latencyMs, nullptr, 0, nullptr, 0, 0};
        ASSERT_EQ(0u, MRLT_PushAnswer(function, &answer));
    }

    CTestWindow m_window;
    LobbyMessageBoxFn m_previousBox = nullptr;
    bool m_loggedIn = false;
};

}  // namespace accounttest
