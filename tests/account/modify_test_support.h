// The account settings dialog run modally over the real core and the
// Mirelle stand-in, logged in as demo: the modal hook plays the user in the
// dialog and in the password prompt, the message-box seam records what the
// pages say.
#pragma once

#include "account/modify_dlg.h"
#include "res/account_res.h"
#include "tests/account/account_test_support.h"

#include <functional>

namespace accounttest {

class ModifyDlgFixture : public AccountFixture {
protected:
    void SetUp() override
    {
        AccountFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(LogInAsDemo());
        ASSERT_EQ(0u, LC_GetLoginInfo(&m_login, m_window.Get()));
        uint32_t mask = 0;
        ASSERT_EQ(0u, LC_GetUserInfo(&mask, &m_info, m_window.Get()));
    }

    // Runs the dialog on the page; `body` plays the user once it is up,
    // and the dialog is closed after it unless it ended already.
    INT_PTR Run(int firstPage, std::function<void(CModifyDlg&)> drive)
    {
        m_body = std::move(drive);
        CDialog::SetModalHook(&Hook, this);
        CModifyDlg dialog(m_window.Get());
        dialog.SetUserData(&m_info, &m_login, firstPage);
        INT_PTR result = dialog.DoModal();
        CDialog::SetModalHook(nullptr, nullptr);
        return result;
    }
    static void Hook(CDialog* dialog, void* context)
    {
        auto* self = static_cast<ModifyDlgFixture*>(context);
        if (dialog->GetTemplateId() == IDD_MODI_BIND_ENSURE) {
            ++self->m_prompts;
            if (self->m_promptPassword) {
                dialog->SetDlgItemText(IDC_ENSURE_PASSWORD, self->m_promptPassword);
                dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            } else {
                dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            }
            return;
        }
        if (dialog->GetTemplateId() != IDD_MODIFY)
            return;
        auto& modify = *static_cast<CModifyDlg*>(dialog);
        modify.ShowWindow(SW_SHOW);
        if (self->m_body)
            self->m_body(modify);
        if (modify.IsWindow() && modify.GetEndResult() == -1)
            modify.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }

    static void Pick(CModifyDlg& dialog, int page)
    {
        const CTreeCtrl& tree = dialog.GetTree();
        for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item)) {
            const int* index = reinterpret_cast<const int*>(tree.GetItemData(item));
            if (index && *index == page) {
                tree.SelectItem(item);
                return;
            }
        }
        ADD_FAILURE() << "no tree item for page " << page;
    }
    // Keys as the user presses them, through the dialogs' own handling.
    static void Press(HWND target, UINT key)
    {
        ::PostMessageA(target, WM_KEYDOWN, key, 1);
        ::PostMessageA(target, WM_KEYUP, key, 0xC0000001);
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!FxPreTranslate(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageA(&msg);
            }
        }
    }
    static void Type(HWND edit, const char* text)
    {
        for (const char* p = text; *p; ++p)
            ::SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(*p), 1);
    }

    USER_INFO Stored()
    {
        USER_INFO info{};
        uint32_t mask = 0;
        EXPECT_EQ(0u, LC_GetUserInfo(&mask, &info, m_window.Get()));
        return info;
    }

    LOGIN_INFO m_login{};
    USER_INFO m_info{};
    const char* m_promptPassword = nullptr;  // null: the prompt is cancelled
    int m_prompts = 0;
    std::function<void(CModifyDlg&)> m_body;
};

}  // namespace accounttest
