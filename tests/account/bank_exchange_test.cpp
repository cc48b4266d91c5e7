// The game deposits and withdrawals page as a user meets it, over the real
// core and the Mirelle stand-in.
#include "tests/account/bank_pages_support.h"

#include <limits>

namespace {

using banktest::Boxes;
using banktest::Said;

// Works the exchange page through its buttons and game list, and checks the shown amounts against
// the platform's call log, which tells what was really sent. The page writes the balance and the
// loaded flag through pointers to fixture members, so tests read both there. Each test marks the
// log's length before a step and looks only at the calls after it. The last two tests go past the
// page and call the core directly, to show that the platform itself enforces the limits on amounts
// and balances.
class BankExchange : public banktest::BankPagesFixture {
protected:
    // The order counts: the pointers and the game list must be in place before the show, since the
    // first show reads the balance into the one and then asks for the chosen game of the other.
    void OpenExchange()
    {
        m_page.SetBalancePtr(&m_balance);
        m_page.SetInfoLoadedPtr(&m_infoLoaded);
        ASSERT_TRUE(m_page.Create(IDD_BANK_EXCHANGE, m_window.Get()));
        m_page.SetGameList(&m_kinds);
        m_page.ShowWindow(SW_SHOW);
        Pump();
    }
    void Choose(int item)
    {
        ::SendDlgItemMessageA(m_page, IDC_EXCHANGE_GAME, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
        // CB_SETCURSEL sends no notification, so the CBN_SELCHANGE a user's choice would cause is
        // sent by hand.
        m_page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_EXCHANGE_GAME, CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(m_page.GetDlgItem(IDC_EXCHANGE_GAME)));
    }
    // Both buttons and the amount field must be enabled or disabled together; a difference fails
    // the test, and the deposit button's state is returned.
    bool TransferEnabled()
    {
        const bool deposit = Enabled(m_page, IDC_EXCHANGE_DEPOSIT);
        EXPECT_EQ(deposit, Enabled(m_page, IDC_EXCHANGE_WITHDRAW));
        EXPECT_EQ(deposit, Enabled(m_page, IDC_EXCHANGE_AMOUNT));
        return deposit;
    }
    CBankExchangeDlg m_page;
};

TEST_F(BankExchange, FirstShowReadsTheBalanceThenTheGameAndTransfersShowThePlatformsAnswer)
{
    OpenExchange();
    // The balance first, then the chosen game's beans.
    const uint32_t info = MRLT_GetLogCount();
    // Only these two functions are kept, so other calls in the log do not disturb the comparison
    // of the order.
    std::vector<std::string> order;
    for (uint32_t i = 0; i < info; ++i) {
        MRLT_LOG_ENTRY e;
        if (MRLT_GetLogEntry(i, &e) && (std::strcmp(e.function, "MRL_GetBankInfo") == 0 ||
                                        std::strcmp(e.function, "MRL_GetGameResource") == 0))
            order.push_back(e.function);
    }
    EXPECT_EQ((std::vector<std::string>{"MRL_GetBankInfo", "MRL_GetGameResource"}), order);
    EXPECT_EQ(m_kinds.entries[0].kindId, Calls("MRL_GetGameResource")[0].args[0]);
    // Text is compared as bare digits, Shown with the thousands separators the user sees.
    EXPECT_EQ("200000", Text(m_page, IDC_EXCHANGE_BANK));
    EXPECT_EQ("50000", Text(m_page, IDC_EXCHANGE_GAME_BEANS));
    EXPECT_EQ("200,000", Shown(m_page, IDC_EXCHANGE_BANK));
    EXPECT_EQ("50,000", Shown(m_page, IDC_EXCHANGE_GAME_BEANS));
    // The page has stored what it read through the two pointers.
    EXPECT_EQ(200000, m_balance);
    EXPECT_EQ(1, m_infoLoaded);
    EXPECT_TRUE(TransferEnabled());

    // An empty amount or 0 sends nothing.
    for (const char* amount : {"", "0"}) {
        m_page.SetDlgItemText(IDC_EXCHANGE_AMOUNT, amount);
        Click(m_page, IDC_EXCHANGE_WITHDRAW);
        Click(m_page, IDC_EXCHANGE_DEPOSIT);
    }
    // Two amounts times two buttons.
    ASSERT_EQ(4u, Boxes().size());
    for (const auto& box : Boxes())
        EXPECT_EQ(Said("请输入欢乐豆数。"), box);
    // The page turned these down itself, before any call to the platform.
    EXPECT_TRUE(Calls("MRL_SetGameTransferEx").empty());

    // Direction 0 takes beans from the strongbox to the game, 1 brings them back. The last two
    // fields are the balances after the step.
    struct Step {
        int button;
        const char* amount;
        uint32_t direction;
        const char* bank;
        const char* game;
    };
    // The steps build on each other: 200000 - 2500 = 197500 and 50000 + 2500 = 52500, then 500 go
    // back, giving 198000 and 52000.
    const Step steps[] = {
        {IDC_EXCHANGE_WITHDRAW, "2500", 0, "197500", "52500"},
        {IDC_EXCHANGE_DEPOSIT, "500", 1, "198000", "52000"},
    };
    for (const Step& s : steps) {
        Boxes().clear();
        const uint32_t from = MRLT_GetLogCount();
        m_page.SetDlgItemText(IDC_EXCHANGE_AMOUNT, s.amount);
        Click(m_page, s.button);
        auto calls = Calls("MRL_SetGameTransferEx", from);
        ASSERT_EQ(1u, calls.size()) << s.amount;
        EXPECT_EQ(m_kinds.entries[0].kindId, calls[0].args[0]);
        EXPECT_EQ(static_cast<uint32_t>(std::stoul(s.amount)), calls[0].args[1]);
        EXPECT_EQ(s.direction, calls[0].args[3]);
        EXPECT_EQ(s.bank, Text(m_page, IDC_EXCHANGE_BANK));
        EXPECT_EQ(s.game, Text(m_page, IDC_EXCHANGE_GAME_BEANS));
        // Success empties the amount field; a refusal, further down, leaves it.
        EXPECT_EQ("", Text(m_page, IDC_EXCHANGE_AMOUNT));
        EXPECT_EQ(std::stoll(s.bank), m_balance);
        ASSERT_EQ(1u, Boxes().size());
        EXPECT_EQ(Said("操作成功。"), Boxes()[0]);
    }

    // More than the game holds: the platform refuses and nothing changes.
    Boxes().clear();
    // One bean more than the 52000 left in the game.
    m_page.SetDlgItemText(IDC_EXCHANGE_AMOUNT, "52001");
    Click(m_page, IDC_EXCHANGE_DEPOSIT);
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ(Said("操作失败。", MapNetError(MRL_E_TOO_FEW_BEANS)), Boxes()[0]);
    EXPECT_EQ("198000", Text(m_page, IDC_EXCHANGE_BANK));
    EXPECT_EQ("52000", Text(m_page, IDC_EXCHANGE_GAME_BEANS));
    EXPECT_EQ("52001", Text(m_page, IDC_EXCHANGE_AMOUNT));
    // The amount stays, grouped, all of it selected.
    EXPECT_EQ("52,001", Shown(m_page, IDC_EXCHANGE_AMOUNT));
    // Starts from values no selection has, so the check fails if EM_GETSEL writes nothing.
    // Positions count the shown characters, separator included: "52,001" runs from 0 to 6.
    DWORD start = 1, end = 0;
    ::SendDlgItemMessageA(m_page, IDC_EXCHANGE_AMOUNT, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                          reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(0u, start);
    EXPECT_EQ(6u, end);
    EXPECT_EQ(198000, m_balance);
}

TEST_F(BankExchange, GamesReadOnceEachAndTheBalanceNotAgainWhileLoaded)
{
    OpenExchange();
    m_page.SetDlgItemText(IDC_EXCHANGE_AMOUNT, "1000");
    // Makes the first game's beans 51000, different from the 50000 a game starts with, so the
    // checks below can tell the two games apart.
    Click(m_page, IDC_EXCHANGE_WITHDRAW);
    const uint32_t from = MRLT_GetLogCount();
    Choose(0);  // the same game: nothing
    // No new log entry means no platform call of any kind.
    EXPECT_EQ(from, MRLT_GetLogCount());

    Choose(1);  // never read: its beans only
    EXPECT_TRUE(Calls("MRL_GetBankInfo", from).empty());
    auto reads = Calls("MRL_GetGameResource", from);
    ASSERT_EQ(1u, reads.size());
    EXPECT_EQ(m_kinds.entries[1].kindId, reads[0].args[0]);
    EXPECT_EQ("50000", Text(m_page, IDC_EXCHANGE_GAME_BEANS));
    // 200000 - 1000, still shown without reading the balance again.
    EXPECT_EQ("199000", Text(m_page, IDC_EXCHANGE_BANK));

    const uint32_t back = MRLT_GetLogCount();
    Choose(0);  // read before: its stored beans at once
    EXPECT_EQ(back, MRLT_GetLogCount());
    // The stored value includes the withdrawal, so the transfer updated it and not just the
    // display.
    EXPECT_EQ("51000", Text(m_page, IDC_EXCHANGE_GAME_BEANS));
}

TEST_F(BankExchange, AFailedFirstReadKeepsTheTransferOffUntilRefreshSucceeds)
{
    // Scripted before the page opens, because the first show already reads. The answer serves one
    // call; later reads succeed again.
    Script("MRL_GetBankInfo", MRL_E_TIMEOUT);
    OpenExchange();
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ(Said("读取保管箱信息失败。", LR_TIMEOUT), Boxes()[0]);
    EXPECT_EQ("0", Text(m_page, IDC_EXCHANGE_GAME_BEANS));
    EXPECT_FALSE(TransferEnabled());
    EXPECT_EQ(0, m_infoLoaded);
    // The game is read only after a balance that succeeded.
    EXPECT_TRUE(Calls("MRL_GetGameResource").empty());

    // Now the balance is read but the game's beans time out: one good read of the two is not
    // enough to enable the transfer.
    Script("MRL_GetGameResource", MRL_E_TIMEOUT);
    Click(m_page, IDC_EXCHANGE_REFRESH);
    EXPECT_FALSE(TransferEnabled());
    // Refresh must stay usable, as it is the way out of this state.
    EXPECT_TRUE(Enabled(m_page, IDC_EXCHANGE_REFRESH));

    // No scripted answer is left, so both reads succeed.
    Click(m_page, IDC_EXCHANGE_REFRESH);
    EXPECT_TRUE(TransferEnabled());
    EXPECT_EQ("200000", Text(m_page, IDC_EXCHANGE_BANK));
    EXPECT_EQ("50000", Text(m_page, IDC_EXCHANGE_GAME_BEANS));
    EXPECT_EQ(1, m_infoLoaded);
}

// The platform itself refuses amounts of 0 or less, whatever a page sends.
TEST_F(BankExchange, ThePlatformRefusesAmountsOfZeroOrLess)
{
    // The core takes the address of a result as a 32-bit word, which holds a whole pointer only in
    // a 32-bit process.
    const auto word = [](const void* p) {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
    };
    // Both start at 1, a value no balance here has, so the check after the loop shows that no
    // refused call wrote a result.
    int64_t bank = 1, game = 1;
    const uint64_t check = 10002;
    const uint32_t kind = m_kinds.entries[0].kindId;
    // The smallest value is included because it has no positive counterpart in 64 bits.
    for (int64_t amount : {int64_t{0}, int64_t{-1}, std::numeric_limits<int64_t>::min()}) {
        EXPECT_EQ(MapNetError(MRL_E_BAD_ARGUMENT),
                  LC_GameTransferExDeposit(kind, amount, m_window.Get(), word(&bank), word(&game)));
        EXPECT_EQ(MapNetError(MRL_E_BAD_ARGUMENT),
                  LC_GameTransferExWithdraw(kind, amount, m_window.Get(), word(&bank), word(&game)));
        EXPECT_EQ(MapNetError(MRL_E_BAD_ARGUMENT),
                  LC_SetBankTransferEx(0, word(&check), amount, m_window.Get(), word(&bank)));
    }
    EXPECT_EQ(1, bank);
    EXPECT_EQ(1, game);
    BANK_INFO info{};
    // Read anew from the platform: nine refused calls have left the strongbox as it was.
    ASSERT_EQ(0u, LC_GetBankInfo(&info, m_window.Get()));
    EXPECT_EQ(200000, info.beans);
}

// No transfer or gift may leave a balance above the largest signed 64-bit
// number: the platform refuses it and changes nothing; the amount that
// reaches the largest value exactly passes.
TEST_F(BankExchange, ThePlatformRefusesResultsAboveTheLargestBalance)
{
    const auto word = [](const void* p) {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
    };
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    const uint32_t kind = m_kinds.entries[0].kindId;
    const uint64_t check = 10002;
    // Asks the platform for the balance instead of relying on a transfer's output. It uses EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    const auto bankOf = [&] {
        BANK_INFO info{};
        EXPECT_EQ(0u, LC_GetBankInfo(&info, m_window.Get()));
        return info.beans;
    };
    int64_t bank = 0, game = 0;

    // Into the strongbox: game beans 50000, strongbox 10 below the largest.
    ASSERT_EQ(0u, MRLT_SetBank("demo", 1, "demobank", kMax - 10));
    EXPECT_EQ(MapNetError(MRL_E_BAD_ARGUMENT),
              LC_GameTransferExDeposit(kind, 11, m_window.Get(), word(&bank), word(&game)));
    // 11 would have gone one above the largest value; 10 reaches it exactly.
    EXPECT_EQ(kMax - 10, bankOf());
    ASSERT_EQ(0u, LC_GameTransferExDeposit(kind, 10, m_window.Get(), word(&bank), word(&game)));
    EXPECT_EQ(kMax, bank);
    EXPECT_EQ(49990, game);

    // Into the game: 49990 beans there, the whole strongbox asked for.
    EXPECT_EQ(MapNetError(MRL_E_BAD_ARGUMENT),
              LC_GameTransferExWithdraw(kind, kMax, m_window.Get(), word(&bank), word(&game)));
    EXPECT_EQ(kMax, bankOf());
    // The strongbox was checked above; this checks that the refusal left the game's side alone
    // too.
    int64_t gameBeans = 0;
    ASSERT_EQ(0u, LC_GetGameResource(kind, &gameBeans, m_window.Get()));
    EXPECT_EQ(49990, gameBeans);
    // Fills the game exactly: 49990 + (kMax - 49990) = kMax, and the strongbox keeps 49990.
    ASSERT_EQ(0u, LC_GameTransferExWithdraw(kind, kMax - 49990, m_window.Get(), word(&bank),
                                            word(&game)));
    EXPECT_EQ(49990, bank);
    EXPECT_EQ(kMax, game);

    // A gift to a strongbox 5 below the largest.
    ASSERT_EQ(0u, MRLT_SetBank("check", 1, "checkbank", kMax - 5));
    EXPECT_EQ(MapNetError(MRL_E_BAD_ARGUMENT),
              LC_SetBankTransferEx(0, word(&check), 6, m_window.Get(), word(&bank)));
    // The sender had far more than 6 beans, so only the receiver's limit can have refused the
    // gift, and nothing was taken from the sender.
    EXPECT_EQ(49990, bankOf());
    ASSERT_EQ(0u, LC_SetBankTransferEx(0, word(&check), 5, m_window.Get(), word(&bank)));
    // 49990 - 5: the gift that brings the receiver exactly to the largest value passes.
    EXPECT_EQ(49985, bank);
}

}  // namespace
