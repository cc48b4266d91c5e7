// The gift page and its confirmation as a user meets them, over the real
// core and the Mirelle stand-in; and the reading of typed user IDs.
#include "tests/account/bank_pages_support.h"

#include "account/bank_amount.h"

#include <limits>

namespace {

using banktest::Boxes;
using banktest::Said;

// IDs are read as an optional run of blanks and a sign, then digits up to the first other
// character, so "12abc" gives 12 and text without leading digits gives 0. A value outside the
// 64-bit range stops at the nearest limit: 9223372036854775808 is one above the maximum and gives
// the maximum.
TEST(BankAmounts, TypedIdsReadLikeTheLibraryButSaturate)
{
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    const struct {
        const char* text;
        int64_t id;
    } cases[] = {
        {"10002", 10002},
        {"12abc", 12},
        {"  +42", 42},
        {"abc", 0},
        {"", 0},
        {"9223372036854775807", kMax},
        {"9223372036854775808", kMax},
        // 2^64 + 10002 would wrap onto the ID 10002.
        {"18446744073709561618", kMax},
        {"-9223372036854775808", kMin},
        {"-99999999999999999999", kMin},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.id, IdFromText(c.text)) << c.text;
    // Amounts are read more strictly than IDs: commas are skipped, but a stray letter or a minus
    // sign makes the whole text 0, so "12a" is 0 here where an ID would be 12. Too many digits
    // still stop at the maximum.
    const struct {
        const char* text;
        int64_t amount;
    } amounts[] = {{"", 0}, {"2,500,000", 2500000}, {"-5", 0}, {"12a", 0},
                   {"99999999999999999999", kMax}};
    for (const auto& c : amounts)
        EXPECT_EQ(c.amount, AmountFromText(c.text)) << c.text;
}

class BankSend : public banktest::BankPagesFixture {
protected:
    // The page works on the fixture's balance and loaded flag through these pointers, and opening
    // it already uses both. They are set before Open, and a test that wants other starting values
    // writes them before calling this.
    void OpenSend()
    {
        m_page.SetBalancePtr(&m_balance);
        m_page.SetInfoLoadedPtr(&m_infoLoaded);
        Open(m_page, IDD_BANK_SEND);
    }
    // CB_SETCURSEL does not notify the parent, so the CBN_SELCHANGE a user's choice would cause is
    // sent by hand. Kind 0 is by name, 1 by user ID.
    void SetKind(int kind)
    {
        ::SendDlgItemMessageA(m_page, IDC_SEND_KIND, CB_SETCURSEL, static_cast<WPARAM>(kind), 0);
        m_page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SEND_KIND, CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(m_page.GetDlgItem(IDC_SEND_KIND)));
    }
    // The confirmation is answered during the click, so m_ensureAnswer has to be set before this
    // call.
    void Give(const char* who, const char* amount)
    {
        m_page.SetDlgItemText(IDC_SEND_WHO, who);
        m_page.SetDlgItemText(IDC_SEND_AMOUNT, amount);
        Click(m_page, IDC_SEND_GIVE);
    }
    CBankSendDlg m_page;
};

TEST_F(BankSend, AGiftByNameIsConfirmedThenShowsThePlatformsBalance)
{
    OpenSend();
    EXPECT_EQ(1u, Calls("MRL_GetBankInfo").size());
    // Text gives the bare digits, Shown the same number with its thousands separators.
    EXPECT_EQ("200000", Text(m_page, IDC_SEND_BANK));
    EXPECT_EQ("200,000", Shown(m_page, IDC_SEND_BANK));
    EXPECT_EQ(1, m_infoLoaded);
    EXPECT_EQ("用户名:", Text(m_page, IDC_SEND_WHO_LABEL));
    EXPECT_TRUE(Enabled(m_page, IDC_SEND_GIVE));

    // Declined: no gift, the entries stay.
    m_ensureAnswer = IDCANCEL;
    Give("check", "1500");
    EXPECT_EQ(1, m_ensures);
    EXPECT_EQ("check", m_ensureName);
    EXPECT_EQ("10002", m_ensureId);
    EXPECT_EQ("1500", m_ensureAmount);
    EXPECT_EQ("1,500", m_ensureShown);
    EXPECT_EQ(IDCANCEL, m_ensureDefault);  // Enter declines
    EXPECT_TRUE(Calls("MRL_SetBankTransferEx").empty());
    EXPECT_EQ("check", Text(m_page, IDC_SEND_WHO));
    EXPECT_EQ("1500", Text(m_page, IDC_SEND_AMOUNT));
    EXPECT_EQ("1,500", Shown(m_page, IDC_SEND_AMOUNT));
    auto lookups = Calls("MRL_QueryUserName");
    // The recipient is looked up before the question is asked, which is how the confirmation can
    // show ID 10002 for a typed name; declining comes after that request.
    ASSERT_EQ(1u, lookups.size());
    EXPECT_EQ(2u, lookups[0].args[0]);  // by name

    // Another strongbox use moves the platform's balance meanwhile: the
    // page shows the platform's answer, not its old balance minus the gift.
    int64_t bank = 0, game = 0;
    // The page is not told of this withdrawal, so its own balance is still 200000 while the
    // platform holds 199000.
    ASSERT_EQ(0u, LC_GameTransferExWithdraw(
                      m_kinds.entries[0].kindId, 1000, m_window.Get(),
                      static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&bank)),
                      static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&game))));
    ASSERT_EQ(199000, bank);
    m_ensureAnswer = IDOK;
    Give("check", "1500");
    auto gifts = Calls("MRL_SetBankTransferEx");
    // The log is counted from its start, so one call also covers the declined attempt.
    ASSERT_EQ(1u, gifts.size());
    EXPECT_EQ(2u, gifts[0].args[0]);
    EXPECT_EQ(1500u, gifts[0].args[2]);
    // 199000 - 1500 = 197500; subtracting from the page's old balance would have given 198500.
    EXPECT_EQ(197500, m_balance);
    EXPECT_EQ("197500", Text(m_page, IDC_SEND_BANK));
    EXPECT_EQ("", Text(m_page, IDC_SEND_WHO));
    EXPECT_EQ("", Text(m_page, IDC_SEND_AMOUNT));
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Said("赠送成功。"), Boxes().back());

    // Shown again: entries reset, the balance not read again.
    m_page.SetDlgItemText(IDC_SEND_WHO, "x");
    SetKind(1);
    // Hidden first, because showing a window that is already visible sends no WM_SHOWWINDOW.
    m_page.ShowWindow(SW_HIDE);
    m_page.ShowWindow(SW_SHOW);
    Pump();
    EXPECT_EQ(1u, Calls("MRL_GetBankInfo").size());
    EXPECT_EQ("用户名:", Text(m_page, IDC_SEND_WHO_LABEL));
    EXPECT_EQ(0, static_cast<int>(::SendDlgItemMessageA(m_page, IDC_SEND_KIND, CB_GETCURSEL, 0, 0)));
    EXPECT_EQ("", Text(m_page, IDC_SEND_WHO));
}

TEST_F(BankSend, ByUserIdTheLeadingDigitsAreTheIdAndLongDigitsDoNotWrap)
{
    OpenSend();
    SetKind(1);
    EXPECT_EQ("用户ID:", Text(m_page, IDC_SEND_WHO_LABEL));
    Give("10002abc", "100");
    EXPECT_EQ(1, m_ensures);
    EXPECT_EQ("check", m_ensureName);
    auto gifts = Calls("MRL_SetBankTransferEx");
    ASSERT_EQ(1u, gifts.size());
    EXPECT_EQ(1u, gifts[0].args[0]);  // by ID
    EXPECT_EQ(199900, m_balance);

    // 2^64 + 10002: not check's ID.
    Boxes().clear();
    Give("18446744073709561618", "100");
    // The ID stops at the 64-bit maximum, which no user has, so the lookup fails before a second
    // confirmation. Wrapped to 10002, it would have offered the gift to check.
    EXPECT_EQ(1, m_ensures);
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ(Said("读取用户信息失败。", MapNetError(MRL_E_USER_NOT_FOUND)), Boxes()[0]);
    EXPECT_EQ(1u, Calls("MRL_SetBankTransferEx").size());
}

TEST_F(BankSend, TheLocalChecksAndThePlatformsRefusals)
{
    OpenSend();
    struct Case {
        const char* who;
        const char* amount;
        std::string said;
        bool looksUp;
    };
    // The first three are refused on the page without a request; 200001 is one bean over the
    // balance. "nobody" fails in the lookup, while "demo" and "banned" are found and refused only
    // when the gift is sent.
    const Case cases[] = {
        {"", "10", Said("请输入对方身份。"), false},
        {"check", "", Said("请输入赠送欢乐豆数。"), false},
        {"check", "200001", Said("保管箱欢乐豆不足，请重新输入。"), false},
        {"nobody", "10", Said("读取用户信息失败。", MapNetError(MRL_E_USER_NOT_FOUND)), true},
        {"demo", "10", Said("赠送失败。", MapNetError(MRL_E_GIFT_TO_SELF)), true},
        {"banned", "10", Said("赠送失败。", MapNetError(MRL_E_BANK_MISSING)), true},
    };
    for (const Case& c : cases) {
        Boxes().clear();
        // Taken anew for each case, so lookups of earlier cases are not counted.
        const uint32_t from = MRLT_GetLogCount();
        Give(c.who, c.amount);
        ASSERT_EQ(1u, Boxes().size()) << c.who << " " << c.amount;
        EXPECT_EQ(c.said, Boxes()[0]);
        EXPECT_EQ(c.looksUp, !Calls("MRL_QueryUserName", from).empty()) << c.who;
    }
    // Too many beans: the caret goes to the start of the amount.
    Give("check", "200001");
    // Both start at 1 so that a 0 can only come from the edit's answer.
    DWORD start = 1, end = 1;
    ::SendDlgItemMessageA(m_page, IDC_SEND_AMOUNT, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                          reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(0u, start);
    EXPECT_EQ(0u, end);
    EXPECT_EQ(m_page.GetDlgItem(IDC_SEND_AMOUNT), ::GetFocus());
    // The whole balance passes the local check.
    m_ensureAnswer = IDCANCEL;
    // Cases above have already opened confirmations, so only the increase counts.
    const int ensures = m_ensures;
    Give("check", "200000");
    EXPECT_EQ(ensures + 1, m_ensures);
    EXPECT_EQ(200000, m_balance);

    // Switching the kind clears the recipient and the amount.
    m_page.SetDlgItemText(IDC_SEND_WHO, "check");
    m_page.SetDlgItemText(IDC_SEND_AMOUNT, "5");
    SetKind(1);
    EXPECT_EQ("", Text(m_page, IDC_SEND_WHO));
    EXPECT_EQ("", Text(m_page, IDC_SEND_AMOUNT));
}

TEST_F(BankSend, ANegativeBalanceStaysAfterAGiftAttempt)
{
    m_balance = -5;
    // With the flag already set, opening the page keeps the given balance instead of reading it.
    m_infoLoaded = 1;
    OpenSend();
    EXPECT_TRUE(Calls("MRL_GetBankInfo").empty());
    // The amount edit shows no negative number; the balance is not taken
    // from it.
    EXPECT_EQ("", Shown(m_page, IDC_SEND_BANK));
    Give("check", "1");
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ(Said("保管箱欢乐豆不足，请重新输入。"), Boxes()[0]);
    EXPECT_EQ(-5, m_balance);
    // The second try would show a balance overwritten by the first, for example with the 0 an
    // empty edit reads as.
    Give("check", "1");
    EXPECT_EQ(-5, m_balance);
}

TEST_F(BankSend, AFailedReadKeepsTheGiftOffUntilRefresh)
{
    // The failure is used up by the read on opening, so the refresh below gets the real answer.
    Script("MRL_GetBankInfo", MRL_E_TIMEOUT);
    OpenSend();
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ(Said("读取保管箱信息失败。", LR_TIMEOUT), Boxes()[0]);
    for (int id : {IDC_SEND_WHO, IDC_SEND_AMOUNT, IDC_SEND_GIVE})
        EXPECT_FALSE(Enabled(m_page, id)) << id;
    EXPECT_EQ(0, m_infoLoaded);
    Click(m_page, IDC_SEND_REFRESH);
    for (int id : {IDC_SEND_WHO, IDC_SEND_AMOUNT, IDC_SEND_GIVE})
        EXPECT_TRUE(Enabled(m_page, id)) << id;
    EXPECT_EQ("200000", Text(m_page, IDC_SEND_BANK));
}

}  // namespace
