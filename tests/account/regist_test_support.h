// The registration wizard run modally over the real core and the Mirelle
// stand-in, before any login: the modal hook plays the user, the
// message-box seam records what the pages say.
#pragma once

#include "account/regist_dlg.h"
#include "res/account_res.h"
#include "tests/account/account_test_support.h"

#include <functional>

namespace registtest {

using accounttest::Boxes;
using accounttest::Said;

// What page 1 takes; the defaults pass.
struct BaseData {
    const char* name = "newcomer";
    const char* password = "secret12";
    const char* confirm = "secret12";
    const char* realName = "张三";
    const char* idCard = "110105198001010016";
    const char* mobile = "13800000000";
    const char* qq = "12345";
};

class RegistFixture : public accounttest::AccountFixture {
protected:
    void SetUp() override
    {
        AccountFixture::SetUp();
        m_hosts[0].address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>("127.0.0.1"));
        m_hosts[0].port = 5000;
    }

    // Runs the wizard; `drive` plays the user once it is up, and the wizard
    // is closed after it unless it ended already.
    INT_PTR Run(std::function<void(CRegistDlg&)> drive)
    {
        m_body = std::move(drive);
        CDialog::SetModalHook(&Hook, this);
        CRegistDlg wizard(m_window.Get());
        wizard.SetConnectInfo(m_hosts, 1, nullptr);
        INT_PTR result = wizard.DoModal();
        CDialog::SetModalHook(nullptr, nullptr);
        wizard.GetRegisteredUser(&m_record, &m_userId, &m_logInNow);
        return result;
    }
    static void Hook(CDialog* dialog, void* context)
    {
        auto* self = static_cast<RegistFixture*>(context);
        if (dialog->GetTemplateId() != IDD_REGIST)
            return;
        auto& wizard = *static_cast<CRegistDlg*>(dialog);
        wizard.ShowWindow(SW_SHOW);
        if (self->m_body)
            self->m_body(wizard);
        if (wizard.IsWindow() && wizard.GetEndResult() == -1) {
            // Esc on page 5 logs in; leave the wizard by its Cancel elsewhere.
            wizard.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            if (wizard.IsWindow() && wizard.GetEndResult() == -1)
                wizard.EndDialog(IDABORT);
        }
    }

    static void Next(CRegistDlg& w) { Click(w, IDC_REGIST_NEXT); }
    static void Back(CRegistDlg& w) { Click(w, IDC_REGIST_BACK); }
    static void Cancel(CRegistDlg& w) { Click(w, IDCANCEL); }

    static void FillBase(CRegistDlg& w, const BaseData& d = BaseData())
    {
        CWnd& page = w.GetBasePage();
        page.SetDlgItemText(IDC_REG_NAME, d.name);
        page.SetDlgItemText(IDC_REG_PASSWORD, d.password);
        page.SetDlgItemText(IDC_REG_CONFIRM, d.confirm);
        page.SetDlgItemText(IDC_REG_REAL_NAME, d.realName);
        page.SetDlgItemText(IDC_REG_ID_CARD, d.idCard);
        page.SetDlgItemText(IDC_REG_MOBILE, d.mobile);
        page.SetDlgItemText(IDC_REG_QQ, d.qq);
    }
    // From the welcome page to the strongbox page with accepted data.
    static void ToBankPage(CRegistDlg& w, const BaseData& d = BaseData())
    {
        Next(w);
        FillBase(w, d);
        Next(w);
        Next(w);
        ASSERT_EQ(REGIST_PAGE_BANK, w.GetCurrentPage());
    }

    // Runs `start`, and `during` once from the message loop that `start`
    // runs as soon as `ready` holds.
    static void RunDuring(const std::function<void()>& start, const std::function<bool()>& ready,
                          const std::function<void()>& during)
    {
        CTestWindow probe;
        probe.OnMessage([&](UINT message, WPARAM, LPARAM, LRESULT* r) {
            if (message != WM_APP)
                return false;
            *r = 0;
            if (ready())
                during();
            else
                ::PostMessageA(probe.Get(), WM_APP, 0, 0);
            return true;
        });
        ::PostMessageA(probe.Get(), WM_APP, 0, 0);
        start();
    }
    // Presses "注册(&N)" and runs `during` while the registration call is
    // under way (a latency scripted for MRL_UserRegister keeps it running).
    static void RegisterWhile(CRegistDlg& w, const std::function<void()>& during)
    {
        RunDuring([&] { Next(w); }, [&] { return w.IsRegistering(); }, during);
    }

    static std::string Text(HWND window)
    {
        char text[256] = {};
        ::GetWindowTextA(window, text, sizeof text);
        return text;
    }
    static std::string ButtonText(CRegistDlg& w, int id) { return Text(w.GetDlgItem(id)); }
    static bool Enabled(CRegistDlg& w, int id) { return ::IsWindowEnabled(w.GetDlgItem(id)) != 0; }

    HOST_PORT m_hosts[1] = {};
    std::function<void(CRegistDlg&)> m_body;
    REGISTER_INFO m_record = {};
    uint64_t m_userId = 0;
    uint32_t m_logInNow = 0;
};

}  // namespace registtest
