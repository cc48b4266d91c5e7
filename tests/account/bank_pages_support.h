// The strongbox pages for beans as children of a test window over the real
// core and the Mirelle stand-in, logged in as demo and to its strongbox
// (200000 beans, 50000 beans in every game). The modal hook answers the gift confirmation
// and counts the progress boxes; the message-box seam records what the
// pages say.
#pragma once

#include "account/bank_exchange_dlg.h"
#include "account/bank_log_dlg.h"
#include "account/bank_pwd_dlg.h"
#include "account/bank_send_dlg.h"
#include "core/base/result_codes.h"
#include "core/lobby/lobby_api.h"
#include "outside/mirelle/include/mirelle.h"
#include "outside/mirelle/include/mirelle_test.h"
#include "res/bank_pages_res.h"
#include "shell/controls/amount_edit.h"
#include "res/shell_res.h"
#include "tests/account/modify_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace banktest {

using accounttest::Boxes;
using accounttest::Said;

class BankPagesFixture : public accounttest::ModifyDlgFixture {
protected:
    void SetUp() override
    {
        accounttest::ModifyDlgFixture::SetUp();
        ASSERT_EQ(0u, LC_LoginBank(static_cast<uint32_t>(reinterpret_cast<uintptr_t>("demobank")),
                                   m_window.Get()));
        ASSERT_EQ(0u, LC_EnumGameKinds(&m_kinds, m_window.Get()));
        ASSERT_GE(m_kinds.count, 2u);
        CDialog::SetModalHook(&PageHook, this);
    }
    void TearDown() override
    {
        CDialog::SetModalHook(nullptr, nullptr);
        accounttest::ModifyDlgFixture::TearDown();
    }

    static void PageHook(CDialog* dialog, void* context)
    {
        auto* self = static_cast<BankPagesFixture*>(context);
        if (dialog->GetTemplateId() == IDD_OP_PROGRESS) {
            ++self->m_progressBoxes;
            return;
        }
        if (dialog->GetTemplateId() != IDD_BANK_ENSURE)
            return;
        ++self->m_ensures;
        self->m_ensureName = dialog->GetDlgItemText(IDC_ENSURE_NAME).GetString();
        self->m_ensureId = dialog->GetDlgItemText(IDC_ENSURE_ID).GetString();
        self->m_ensureAmount = dialog->GetDlgItemText(IDC_ENSURE_AMOUNT).GetString();
        self->m_ensureShown = Shown(dialog->m_hWnd, IDC_ENSURE_AMOUNT);
        self->m_ensureDefault = static_cast<int>(LOWORD(dialog->SendMessage(DM_GETDEFID)));
        if (self->m_onEnsure)
            self->m_onEnsure(*dialog);
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(self->m_ensureAnswer, BN_CLICKED), 0);
    }

    // Creates the page as a child of the test window and shows it.
    template <class Page>
    void Open(Page& page, UINT templateId)
    {
        ASSERT_TRUE(page.Create(templateId, m_window.Get()));
        page.ShowWindow(SW_SHOW);
        Pump();
    }
    static void Pump()
    {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
    static std::string Text(CWnd& page, int id) { return page.GetDlgItemText(id).GetString(); }
    // What an amount edit of the page shows, with its commas; "?" when the
    // control is not an amount edit.
    static std::string Shown(HWND page, int id)
    {
        auto* edit = dynamic_cast<CAmountEdit*>(CWnd::FromHandle(::GetDlgItem(page, id)));
        return edit ? edit->GetDisplayText() : "?";
    }
    static bool Enabled(CWnd& page, int id) { return ::IsWindowEnabled(page.GetDlgItem(id)) != 0; }
    GAME_KIND_LIST m_kinds{};
    int64_t m_balance = 0;
    int m_infoLoaded = 0;
    int m_progressBoxes = 0;
    int m_ensures = 0;
    int m_ensureAnswer = IDOK;
    int m_ensureDefault = 0;
    std::function<void(CDialog&)> m_onEnsure;
    std::string m_ensureName, m_ensureId, m_ensureAmount, m_ensureShown;
};

}  // namespace banktest
