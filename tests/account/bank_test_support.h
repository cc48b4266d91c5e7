// The strongbox dialogs over the real core and the Mirelle stand-in, logged
// in as demo (whose strongbox password is "demobank"): the modal hook plays
// the user in each dialog by its template, the message-box seam records
// what the dialogs say.
#pragma once

#include "account/bank_config_dlg.h"
#include "account/bank_dlg.h"
#include "res/bank_res.h"
#include "tests/account/account_test_support.h"

#include <functional>
#include <map>

namespace banktest {

class BankFixture : public accounttest::AccountFixture {
protected:
    void SetUp() override
    {
        AccountFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(LogInAsDemo());
        CDialog::SetModalHook(&Hook, this);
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
    // How many calls of a platform function were logged since `from`.
    static size_t Calls(const char* function, uint32_t from = 0)
    {
        return AccountFixture::Calls(function, from).size();
    }
    // Whether the stand-in takes this strongbox password now.
    bool LogsInWith(const char* password)
    {
        const uint32_t r = LC_LoginBank(
            static_cast<uint32_t>(reinterpret_cast<uintptr_t>(password)), m_window.Get());
        return r == 0;
    }

    std::map<UINT, std::function<void(CDialog&)>> m_drivers;
};

}  // namespace banktest
