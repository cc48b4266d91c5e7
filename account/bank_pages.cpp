#include "account/bank_pages.h"

#include "account/bank_config_dlg.h"
#include "account/bank_exchange_dlg.h"
#include "account/bank_log_dlg.h"
#include "account/bank_pwd_dlg.h"
#include "account/bank_send_dlg.h"
#include "res/bank_pages_res.h"
#include "res/bank_res.h"

namespace {

// The options page: the record is its whole context, and showing the
// window again reloads it from the record.
class CBankOptionsPage : public IBankPage {
public:
    CDialog& GetDialog() override { return m_page; }
    UINT GetTemplateId() const override { return IDD_BANK_CONFIG; }
    void SetContext(const BANK_PAGE_CONTEXT& context) override
    {
        m_page.SetSettings(context.settings);
    }
    void ShowAgain() override { m_page.ShowPage(TRUE, TRUE); }

private:
    CBankConfigDlg m_page;
};

// The exchange page: the shared balance and info-loaded flag, and the game
// choice filled from the frame's kinds.
class CBankExchangePage : public IBankPage {
public:
    CDialog& GetDialog() override { return m_page; }
    UINT GetTemplateId() const override { return IDD_BANK_EXCHANGE; }
    void SetContext(const BANK_PAGE_CONTEXT& context) override
    {
        m_page.SetBalancePtr(context.balance);
        m_page.SetInfoLoadedPtr(context.infoLoaded);
    }
    void SetGameList(GAME_KIND_LIST* kinds) override { m_page.SetGameList(kinds); }

private:
    CBankExchangeDlg m_page;
};

// The gift page shares the balance and the info-loaded flag.
class CBankSendPage : public IBankPage {
public:
    CDialog& GetDialog() override { return m_page; }
    UINT GetTemplateId() const override { return IDD_BANK_SEND; }
    void SetContext(const BANK_PAGE_CONTEXT& context) override
    {
        m_page.SetBalancePtr(context.balance);
        m_page.SetInfoLoadedPtr(context.infoLoaded);
    }

private:
    CBankSendDlg m_page;
};

// The gift log tells the direction of each gift by the user's own ID.
class CBankLogPage : public IBankPage {
public:
    CDialog& GetDialog() override { return m_page; }
    UINT GetTemplateId() const override { return IDD_BANK_LOG; }
    void SetContext(const BANK_PAGE_CONTEXT&) override { }
    void SetLoginInfo(const LOGIN_INFO* login) override { m_page.SetLoginInfo(login); }

private:
    CBankLogDlg m_page;
};

class CBankPasswordPage : public IBankPage {
public:
    CDialog& GetDialog() override { return m_page; }
    UINT GetTemplateId() const override { return IDD_BANK_PWD; }
    void SetContext(const BANK_PAGE_CONTEXT&) override { }

private:
    CBankPwdDlg m_page;
};

}  // namespace

std::unique_ptr<IBankPage> CreateBankPage(uint32_t type)
{
    switch (type) {
    case BANK_PAGE_SEND:
        return std::make_unique<CBankSendPage>();
    case BANK_PAGE_PASSWORD:
        return std::make_unique<CBankPasswordPage>();
    case BANK_PAGE_EXCHANGE:
        return std::make_unique<CBankExchangePage>();
    case BANK_PAGE_LOG:
        return std::make_unique<CBankLogPage>();
    case BANK_PAGE_OPTIONS:
        return std::make_unique<CBankOptionsPage>();
    default:
        return nullptr;
    }
}
