#include "account/bank_pages.h"

#include "account/bank_config_dlg.h"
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

}  // namespace

std::unique_ptr<IBankPage> CreateBankPage(uint32_t type)
{
    switch (type) {
    case BANK_PAGE_OPTIONS:
        return std::make_unique<CBankOptionsPage>();
    default:
        // The gift, gift log, exchange and password pages are made by
        // their own classes once this library has them.
        return nullptr;
    }
}
