// The account settings dialog run modally over the real core and the
// Mirelle stand-in, logged in as demo: the modal hook plays the user in the
// dialog and in the password prompt, the message-box seam records what the
// pages say.
#pragma once

#include "account/modify_dlg.h"
#include "core/base/result_codes.h"
#include "core/lobby/lobby_api.h"
#include "core/platform/lobby_events.h"
#include "outside/mirelle/include/mirelle_test.h"
#include "res/account_res.h"
#include "shell/lobby_message.h"
#include "shell/skin_listener.h"
#include "tests/support/demo_login.h"
#include "tests/support/test_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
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

// What a page says: caption, text (with the code's text) and the icon.
inline std::string Said(const std::string& text, uint32_t code = 0)
{
    std::string shown = text;
    if (code != 0)
        shown += "\n" + GetResultText(code);
    return std::string(kLobbyCaption) + "|" + shown + "|" + std::to_string(MB_ICONINFORMATION);
}

class ModifyDlgFixture : public ::testing::Test {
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
        testsupport::LoginSetup login(m_window.Get());
        ASSERT_EQ(0u, LC_Login(&login.request));
        ASSERT_EQ(0u, LC_GetLoginInfo(&m_login, m_window.Get()));
        uint32_t mask = 0;
        ASSERT_EQ(0u, LC_GetUserInfo(&mask, &m_info, m_window.Get()));
    }
    void TearDown() override
    {
        CDialog::SetModalHook(nullptr, nullptr);
        LC_Logout(m_window.Get());
        SetLobbyMessageBox(m_previousBox);
        MRLT_Reset();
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
    static void Click(CWnd& page, int id)
    {
        page.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                         reinterpret_cast<LPARAM>(page.GetDlgItem(id)));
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
    static void Script(const char* function, uint32_t result)
    {
        const MRLT_ANSWER answer = {result, 0, nullptr, 0, nullptr, 0, 0};
        ASSERT_EQ(0u, MRLT_PushAnswer(function, &answer));
    }
    USER_INFO Stored()
    {
        USER_INFO info{};
        uint32_t mask = 0;
        EXPECT_EQ(0u, LC_GetUserInfo(&mask, &info, m_window.Get()));
        return info;
    }

    CTestWindow m_window;
    LOGIN_INFO m_login{};
    USER_INFO m_info{};
    const char* m_promptPassword = nullptr;  // null: the prompt is cancelled
    int m_prompts = 0;
    std::function<void(CModifyDlg&)> m_body;
    LobbyMessageBoxFn m_previousBox = nullptr;
};

}  // namespace accounttest
