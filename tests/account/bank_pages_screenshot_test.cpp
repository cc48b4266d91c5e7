// The strongbox pages for beans and the gift confirmation on a real
// display, skinned with the default theme, over the stand-in; pictures
// saved as build/artifacts/bank_<page>_<process>.png for a person to look
// at.
#include "tests/account/bank_pages_support.h"

#include "tests/shell/skin_theme_fixture.h"
#include "tests/support/screenshot.h"
#include "tests/support/unique_name.h"

#include <string>

namespace {

::testing::Environment* const g_theme =
    ::testing::AddGlobalTestEnvironment(new CControlsThemeEnvironment);

// Opens the exchange, gift, log and password pages one after another, brings each into a telling
// state and saves a picture of it. Each page lives in its own block and is destroyed before the
// next is created, so a picture shows one page at a time. The exchange and gift pages point at the
// same balance and loaded flag in the fixture. The gift confirmation is modal and is captured from
// the fixture's hook while it is open.
class BankScreenshot : public banktest::BankPagesFixture {
protected:
    void SetUp() override
    {
        banktest::BankPagesFixture::SetUp();
        ::SetWindowPos(m_window.Get(), HWND_TOPMOST, 30, 30, 480, 360, SWP_SHOWWINDOW);
    }
    // Captures the window and saves it under the name.
    static void Save(HWND window, const char* name)
    {
        // Messages are pumped for half a second so that the window can paint before it is
        // captured.
        testsupport::PumpMessagesFor(500);
        testsupport::Screenshot shot;
        ASSERT_TRUE(testsupport::CaptureWindow(window, shot)) << name;
        // The process id keeps two runs from overwriting each other's pictures.
        EXPECT_TRUE(testsupport::SavePng(shot, testsupport::ArtifactFolder() + "bank_" + name +
                                                   "_" + std::to_string(GetCurrentProcessId()) +
                                                   ".png"));
    }
};

TEST_F(BankScreenshot, ExchangeGiftConfirmationLogAndPassword)
{
    {
        CBankExchangeDlg page;
        page.SetBalancePtr(&m_balance);
        page.SetInfoLoadedPtr(&m_infoLoaded);
        ASSERT_TRUE(page.Create(IDD_BANK_EXCHANGE, m_window.Get()));
        page.SetGameList(&m_kinds);
        page.ShowWindow(SW_SHOW);
        page.SetDlgItemText(IDC_EXCHANGE_AMOUNT, "2500");
        Click(page, IDC_EXCHANGE_WITHDRAW);
        // The withdrawal leaves 200000 - 2500 = 197500 in the strongbox. The 800 is typed only for
        // the picture and not submitted, so the balance stays there.
        page.SetDlgItemText(IDC_EXCHANGE_AMOUNT, "800");
        EXPECT_EQ("197500", Text(page, IDC_EXCHANGE_BANK));
        Save(page, "exchange");
        page.DestroyWindow();
    }
    {
        CBankSendDlg page;
        page.SetBalancePtr(&m_balance);
        page.SetInfoLoadedPtr(&m_infoLoaded);
        ASSERT_TRUE(page.Create(IDD_BANK_SEND, m_window.Get()));
        page.ShowWindow(SW_SHOW);
        Pump();
        // The hook runs m_onEnsure first and sends this answer afterwards, so the picture is taken
        // while the confirmation is open and the gift is then called off.
        m_ensureAnswer = IDCANCEL;
        m_onEnsure = [](CDialog& ensure) {
            ensure.SetWindowPos(HWND_TOPMOST, 60, 60, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
            Save(ensure, "ensure");
        };
        page.SetDlgItemText(IDC_SEND_WHO, "check");
        page.SetDlgItemText(IDC_SEND_AMOUNT, "1500");
        Click(page, IDC_SEND_GIVE);
        EXPECT_EQ(1, m_ensures);
        Save(page, "send");
        page.DestroyWindow();
    }
    {
        CBankLogDlg page;
        page.SetLoginInfo(&m_login);
        ASSERT_TRUE(page.Create(IDD_BANK_LOG, m_window.Get()));
        page.ShowWindow(SW_SHOW);
        // The gifts are not cleared in this fixture, so there are rows to show without adding any.
        Click(page, IDC_LOG_QUERY);  // the built-in log between demo and check
        EXPECT_EQ("第1/2页", Text(page, IDC_LOG_PAGE_TEXT));
        Save(page, "log");
        page.DestroyWindow();
    }
    {
        CBankPwdDlg page;
        ASSERT_TRUE(page.Create(IDD_BANK_PWD, m_window.Get()));
        page.ShowWindow(SW_SHOW);
        page.SetDlgItemText(IDC_BANKPWD_OLD, "demobank");
        Save(page, "password");
        page.DestroyWindow();
    }
    // Counts over the whole test: the cancelled gift, the log query and the unsent password page
    // must add no box.
    EXPECT_EQ(1u, banktest::Boxes().size());  // the withdrawal's "操作成功。"
}

}  // namespace
