// The strongbox dialogs over the real core and the Mirelle stand-in, logged
// in as demo (whose strongbox password is "demobank"): the modal hook plays
// the user in each dialog by its template, the message-box seam records
// what the dialogs say.
#pragma once

#include "account/bank_config_dlg.h"
#include "account/bank_dlg.h"
#include "tests/account/modify_test_support.h"
#include "res/bank_res.h"

#include <functional>
#include <map>

namespace banktest {

class BankFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_skinListeners.SetUiThreadId(GetCurrentThreadId());
        testsupport::ResetQuietStandIn();
        accounttest::Boxes().clear();
        m_previousBox = SetLobbyMessageBox(&accounttest::RecordBox);
        m_window.OnMessage([](UINT message, WPARAM, LPARAM, LRESULT* result) {
            if (message != WM_LOBBY_EVENT)
                return false;
            *result = 1;
            return true;
        });
        testsupport::LoginSetup login(m_window.Get());
        ASSERT_EQ(0u, LC_Login(&login.request));
        CDialog::SetModalHook(&Hook, this);
    }
    void TearDown() override
    {
        CDialog::SetModalHook(nullptr, nullptr);
        LC_Logout(m_window.Get());
        SetLobbyMessageBox(m_previousBox);
        MRLT_Reset();
    }

    // What the user does in the dialog of a template once it is up; a
    // dialog without a driver runs on its own (progress boxes).
    void Drive(UINT templateId, std::function<void(CDialog&)> driver)
    {
        m_drivers[templateId] = std::move(driver);
    }
    static void Hook(CDialog* dialog, void* context)
    {
        auto* self = static_cast<BankFixture*>(context);
        auto found = self->m_drivers.find(dialog->GetTemplateId());
        if (found != self->m_drivers.end() && found->second)
            found->second(*dialog);
    }

    static void Click(HWND dialog, int id)
    {
        ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
    }
    static bool Enabled(HWND dialog, int id) { return ::IsWindowEnabled(::GetDlgItem(dialog, id)); }
    static bool Checked(HWND dialog, int id)
    {
        return ::IsDlgButtonChecked(dialog, id) == BST_CHECKED;
    }
    static int Item(HWND dialog, int id)
    {
        return static_cast<int>(::SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0));
    }
    static void Choose(HWND dialog, int item)
    {
        ::SendDlgItemMessageA(dialog, IDC_BANK_MINUTES, CB_SETCURSEL, item, 0);
        ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_BANK_MINUTES, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDC_BANK_MINUTES)));
    }
    // Calls of a platform function logged since `from`.
    static size_t Calls(const char* function, uint32_t from = 0)
    {
        size_t n = 0;
        for (uint32_t i = from; i < MRLT_GetLogCount(); ++i) {
            MRLT_LOG_ENTRY entry;
            if (MRLT_GetLogEntry(i, &entry) && std::strcmp(entry.function, function) == 0)
                ++n;
        }
        return n;
    }
    static void Script(const char* function, uint32_t result, int32_t latency = 0)
    {
        const MRLT_ANSWER answer = {result, latency, nullptr, 0, nullptr, 0, 0};
        ASSERT_EQ(0u, MRLT_PushAnswer(function, &answer));
    }
    // Whether the stand-in takes this strongbox password now.
    bool LogsInWith(const char* password)
    {
        const uint32_t r = LC_LoginBank(
            static_cast<uint32_t>(reinterpret_cast<uintptr_t>(password)), m_window.Get());
        return r == 0;
    }

    CTestWindow m_window;
    std::map<UINT, std::function<void(CDialog&)>> m_drivers;
    LobbyMessageBoxFn m_previousBox = nullptr;
};

}  // namespace banktest
