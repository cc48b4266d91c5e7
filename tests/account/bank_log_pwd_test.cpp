// The gift log and the strongbox password page as a user meets them, over
// the real core and the Mirelle stand-in; the texts of one log record.
#include "tests/account/bank_pages_support.h"

#include "tests/shell/skin_theme_fixture.h"

#include <oleauto.h>

#include <limits>

namespace {

// The skin engine makes the gift log's list; its theme gives the rows'
// colours.
::testing::Environment* const g_theme =
    ::testing::AddGlobalTestEnvironment(new CControlsThemeEnvironment);

using banktest::Boxes;
using banktest::Said;

// Checks how one gift record becomes display texts, then drives the log and password pages through
// clicks and reads their controls back. A log test stores gifts on the test platform, opens the
// page, presses query and compares rows, page text, button states and logged platform calls. A
// password test fills three edits, presses OK and compares the message and what is left in the
// edits. Boxes and logged calls pile up during a test, so Boxes() is cleared between steps, while
// call lists are compared as running totals.
constexpr uint64_t kDemo = 10001, kCheck = 10002;

// Number, names and date are the same in each record, so a case differs only in who gave to whom
// and in the four balances from which the amount has to be worked out.
BANK_LOG_RECORD Record(uint64_t from, uint64_t to, int64_t fromBefore, int64_t fromAfter,
                       int64_t toBefore, int64_t toAfter)
{
    BANK_LOG_RECORD r{};
    r.number = 77;
    r.fromId = from;
    r.toId = to;
    std::strcpy(r.fromName, "giver");
    std::strcpy(r.toName, "taker");
    r.fromBefore = fromBefore;
    r.fromAfter = fromAfter;
    r.toBefore = toBefore;
    r.toAfter = toAfter;
    // The third value is the day of the week, which the conversion does not need, so 0 stands
    // there although 5 March 2009 has a weekday.
    SYSTEMTIME t = {2009, 3, 0, 5, 7, 8, 9, 0};
    SystemTimeToVariantTime(&t, &r.date);
    return r;
}

TEST(BankLogTexts, DirectionAmountNameAndDate)
{
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    // The amount is the balance change on the viewer's own side. As giver demo sees 1000 - 700 =
    // 300; as taker it sees 360 - 50 = 310, although the giver lost only 300. A record between 5
    // and 6 does not concern demo, so just number and date are filled. At the limits, kMax - (-1)
    // and kMin - 1 leave the int64_t range, while -1 - kMin is exactly 9223372036854775807 and
    // must still be shown.
    const struct {
        BANK_LOG_RECORD record;
        const char* name;
        const char* id;
        const char* kind;
        const char* amount;
    } cases[] = {
        {Record(kDemo, kCheck, 1000, 700, 50, 350), "taker", "10002", "送出", "300"},
        {Record(kCheck, kDemo, 1000, 700, 50, 360), "giver", "10002", "收到", "310"},
        {Record(5, 6, 1000, 700, 50, 360), "", "", "", ""},
        // Differences that do not fit stay empty.
        {Record(kDemo, kCheck, kMax, -1, 0, 0), "taker", "10002", "送出", ""},
        {Record(kCheck, kDemo, 0, 0, 1, kMin), "giver", "10002", "收到", ""},
        {Record(kCheck, kDemo, 0, 0, kMin, -1), "giver", "10002", "收到", "9223372036854775807"},
    };
    for (const auto& c : cases) {
        // The second argument is the viewer. It decides which side's name, id and balances are
        // used, so the same record would read differently for check.
        const BANK_LOG_TEXTS t = DescribeGift(c.record, kDemo);
        EXPECT_EQ("77", std::string(t.number.GetString()));
        EXPECT_EQ(c.name, std::string(t.name.GetString()));
        EXPECT_EQ(c.id, std::string(t.id.GetString()));
        EXPECT_EQ(c.kind, std::string(t.kind.GetString()));
        EXPECT_EQ(c.amount, std::string(t.amount.GetString()));
        EXPECT_EQ("09-03-05 07:08:09", std::string(t.date.GetString()));
    }
    // A name that fills its 64 bytes without an end is cut at the field.
    BANK_LOG_RECORD full = Record(kCheck, kDemo, 0, 0, 0, 1);
    std::memset(full.fromName, 'n', sizeof full.fromName);
    // These bytes are all the letter A and hold no zero, so a copy that ran past the field would
    // show up as extra letters after the 64. The gift is received, so the giver's balance has no
    // part in the amount.
    full.fromBefore = 0x4141414141414141;  // the bytes right after the name
    EXPECT_EQ(std::string(64, 'n'), std::string(DescribeGift(full, kDemo).name.GetString()));
}

class BankLog : public banktest::BankPagesFixture {
protected:
    void SetUp() override
    {
        banktest::BankPagesFixture::SetUp();
        // The test platform starts with gifts of its own between demo and check. Left in place
        // they would add to the row and page counts below.
        MRLT_ClearGifts();
    }
    // `n` gifts, the newest an hour ago, one minute apart, alternating sides.
    void Gifts(int n)
    {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        double date = 0;
        SystemTimeToVariantTime(&now, &date);
        for (int i = 0; i < n; ++i) {
            const bool sent = i % 2 == 0;
            // Dates count in days, so 1.0 / 24 is an hour and 1 / 1440.0 a minute. With n = 10 the
            // first gift lies 70 minutes back and the last 61. Amounts run from 100 upwards, which
            // lets a test tell from the amount which gift a row shows; even ones are sent by demo,
            // odd ones received. A failed ASSERT leaves only this helper, not the calling test.
            ASSERT_EQ(0u, MRLT_AddGift(sent ? "demo" : "check", sent ? "check" : "demo", 100 + i,
                                       date - 1.0 / 24 - (n - i) / 1440.0));
        }
    }
    void OpenLog()
    {
        m_page.SetLoginInfo(&m_login);
        Open(m_page, IDD_BANK_LOG);
    }
    int Rows() { return m_page.GetList().GetItemCount(); }
    std::string Cell(int row, int column)
    {
        return m_page.GetList().GetItemText(row, column).GetString();
    }
    // A double click where the user would make it: on the row, or below
    // the rows when there is none.
    void DoubleClick(int row)
    {
        CSkinListCtrl& list = m_page.GetList();
        RECT at{};
        // Row -1 has no rectangle, so the call fails and the click goes to a strip just above the
        // bottom edge. With a client height of 200 the strip is 196 to 198 and the click lands at
        // 197. This is below the rows only while they do not fill the list.
        if (!list.GetItemRect(row, &at)) {
            const CRect client = list.GetClientRect();
            at = {0, client.bottom - 4, client.right, client.bottom - 2};
        }
        const LPARAM point = MAKELPARAM(40, (at.top + at.bottom) / 2);
        // Windows reports a double click as down, up, double click, up, and the list gets the same
        // sequence here.
        list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, point);
        list.SendMessage(WM_LBUTTONUP, 0, point);
        list.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, point);
        list.SendMessage(WM_LBUTTONUP, 0, point);
    }
    // Enabled states of <<首页, <上页, 下页>, 尾页>>.
    std::string Buttons()
    {
        // One digit for each button in the order of the list below, so "0011" is a first page with
        // more to come and "1100" is a last page.
        std::string s;
        for (int id : {IDC_LOG_FIRST, IDC_LOG_PREVIOUS, IDC_LOG_NEXT, IDC_LOG_LAST})
            s += Enabled(m_page, id) ? '1' : '0';
        return s;
    }
    // The second argument of a log query is the index of the first record wanted, so page p asks
    // for (p - 1) * 9. The result shows which pages were fetched and in what order; a page shown
    // from the cache leaves no entry.
    std::vector<uint32_t> Firsts(uint32_t from = 0)
    {
        std::vector<uint32_t> firsts;
        for (const auto& e : Calls("MRL_QueryBankTransferLog", from))
            firsts.push_back(e.args[1]);
        return firsts;
    }
    CBankLogDlg m_page;
};

TEST_F(BankLog, TenGiftsMakeTwoPagesAndAVisitedPageComesFromTheCache)
{
    Gifts(10);
    OpenLog();
    // Opening the page does not query by itself: until the button is pressed there is no page and
    // no way to move.
    EXPECT_EQ("第0/0页", Text(m_page, IDC_LOG_PAGE_TEXT));
    EXPECT_EQ("0000", Buttons());
    Click(m_page, IDC_LOG_QUERY);
    EXPECT_EQ("第1/2页", Text(m_page, IDC_LOG_PAGE_TEXT));
    ASSERT_EQ(9, Rows());
    EXPECT_EQ("0011", Buttons());
    // The range: seven days exactly, ending now.
    EXPECT_DOUBLE_EQ(7.0, m_page.GetRange()[1] - m_page.GetRange()[0]);
    // Newest first: the last gift made was demo's tenth, received by demo.
    EXPECT_EQ("check", Cell(0, 1));
    EXPECT_EQ("收到", Cell(0, 2));
    EXPECT_EQ("109", Cell(0, 3));
    // Row 1 is the gift with i = 8, which is even and therefore sent by demo, with 100 + 8 = 108.
    EXPECT_EQ("送出", Cell(1, 2));
    EXPECT_EQ("108", Cell(1, 3));

    Click(m_page, IDC_LOG_NEXT);
    EXPECT_EQ("第2/2页", Text(m_page, IDC_LOG_PAGE_TEXT));
    // Nine of the ten gifts fill page one, which leaves the oldest, i = 0, with amount 100.
    ASSERT_EQ(1, Rows());
    EXPECT_EQ("送出", Cell(0, 2));
    EXPECT_EQ("100", Cell(0, 3));
    EXPECT_EQ("1100", Buttons());

    // The hook counts each progress box. An unchanged count after going back means no new wait was
    // shown, and the query list further down confirms that only records 0 and 9 were ever asked
    // for.
    const int boxes = m_progressBoxes;
    Click(m_page, IDC_LOG_PREVIOUS);
    EXPECT_EQ(boxes, m_progressBoxes);
    EXPECT_EQ("第1/2页", Text(m_page, IDC_LOG_PAGE_TEXT));
    EXPECT_EQ(9, Rows());
    EXPECT_EQ((std::vector<uint32_t>{0, 9}), Firsts());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(BankLog, NoGiftsAndOnePageOfNine)
{
    OpenLog();
    Click(m_page, IDC_LOG_QUERY);
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ(Said("未找到相关记录。"), Boxes()[0]);
    EXPECT_EQ(0, Rows());
    EXPECT_EQ("0000", Buttons());
    EXPECT_EQ("第0/0页", Text(m_page, IDC_LOG_PAGE_TEXT));

    Boxes().clear();
    // Nine is the edge case: exactly one full page, so no second page may be offered. The gifts
    // are added after an empty result, so the second query must ask again and not keep the earlier
    // answer.
    Gifts(9);
    Click(m_page, IDC_LOG_QUERY);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(9, Rows());
    EXPECT_EQ("第1/1页", Text(m_page, IDC_LOG_PAGE_TEXT));
    EXPECT_EQ("0000", Buttons());
}

// The skin engine made the list and gave it the theme's colours
// ("Lobby.BankLog.ListCtrl"), which every row then carries.
TEST_F(BankLog, TheListAndItsRowsTakeTheThemesColours)
{
    Gifts(2);
    OpenLog();
    CSkinListCtrl& list = m_page.GetList();
    ASSERT_TRUE(list.IsWindow());
    EXPECT_EQ(std::string(GLAZEL_LIST_CLASS), [&] {
        char name[64] = {};
        ::GetClassNameA(list.m_hWnd, name, sizeof name);
        return std::string(name);
    }());
    // The scroll bars' styles come and go with the bars themselves.
    const DWORD bars = WS_HSCROLL | WS_VSCROLL;
    // Both sides drop the two scroll bar bits before they are compared, which turns 0x50310409
    // into 0x50010409. Otherwise the result would depend on whether the bars happen to be showing.
    EXPECT_EQ(0x50310409u & ~bars,
              static_cast<DWORD>(::GetWindowLongA(list.m_hWnd, GWL_STYLE)) & ~bars);
    EXPECT_EQ(18, list.GetSkinItemHeight());
    EXPECT_EQ(RGB(0xFF, 0xFF, 0xFF), list.GetColor(SKIN_LC_BACKGROUND));
    EXPECT_EQ(RGB(0x1E, 0x3C, 0x64), list.GetColor(SKIN_LC_TEXT));
    EXPECT_EQ(RGB(0xC9, 0xDB, 0xF0), list.GetColor(SKIN_LC_SELECTED));
    Click(m_page, IDC_LOG_QUERY);
    ASSERT_EQ(2, Rows());
    for (int row = 0; row < 2; ++row) {
        SKIN_LIST_ITEM_COLOR colour = {};
        // The colours are read back per row, since each row keeps its own pair and could differ
        // from the list's general colours checked above.
        ASSERT_TRUE(list.GetSkinItemColor(row, &colour)) << row;
        EXPECT_EQ(RGB(0xFF, 0xFF, 0xFF), colour.background) << row;
        EXPECT_EQ(RGB(0x1E, 0x3C, 0x64), colour.text) << row;
    }
}

TEST_F(BankLog, TheLastPageOfFortyFiveIsFetchedDirectly)
{
    Gifts(45);
    // A gift older than seven days is not listed.
    SYSTEMTIME now{};
    GetLocalTime(&now);
    double date = 0;
    SystemTimeToVariantTime(&now, &date);
    // If this gift were counted, 46 records would need six pages and the page text below would not
    // end in 5.
    ASSERT_EQ(0u, MRLT_AddGift("demo", "check", 5, date - 7.5));
    OpenLog();
    Click(m_page, IDC_LOG_QUERY);
    EXPECT_EQ("第1/5页", Text(m_page, IDC_LOG_PAGE_TEXT));
    Click(m_page, IDC_LOG_LAST);
    EXPECT_EQ("第5/5页", Text(m_page, IDC_LOG_PAGE_TEXT));
    EXPECT_EQ(9, Rows());
    EXPECT_EQ("1100", Buttons());
    // The last page starts at (5 - 1) * 9 = 36. Pages two to four must not be fetched on the way
    // there.
    EXPECT_EQ((std::vector<uint32_t>{0, 36}), Firsts());
    Click(m_page, IDC_LOG_PREVIOUS);
    EXPECT_EQ("第4/5页", Text(m_page, IDC_LOG_PAGE_TEXT));
    // Page four has not been visited yet, so going back to it costs a query from record 27, unlike
    // a return to a page already seen.
    EXPECT_EQ((std::vector<uint32_t>{0, 36, 27}), Firsts());
    EXPECT_EQ("1111", Buttons());
}

TEST_F(BankLog, AFailedFetchAndACountAboveThePage)
{
    Gifts(12);
    OpenLog();
    // The scripted failure is used up by one call, so the next query gets the answer pushed
    // further down.
    Script("MRL_QueryBankTransferLog", MRL_E_TIMEOUT);
    Click(m_page, IDC_LOG_QUERY);
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ(Said("查询失败,", LR_TIMEOUT), Boxes()[0]);
    EXPECT_EQ(0, Rows());
    EXPECT_EQ("第0/0页", Text(m_page, IDC_LOG_PAGE_TEXT));
    EXPECT_EQ("0000", Buttons());

    // A platform that says 40 records for a page of nine, total 40.
    std::vector<BANK_LOG_RECORD> records(12, Record(kCheck, kDemo, 0, 0, 10, 25));
    // The platform claims 40 records but hands over 12, and the page may show only nine. The total
    // still sets the page count: four full pages hold 36, and the other 4 need a fifth.
    const int32_t told[2] = {40, 40};
    const MRLT_ANSWER answer = {0, 0, told, sizeof told, records.data(), sizeof(BANK_LOG_RECORD),
                                static_cast<uint32_t>(records.size())};
    ASSERT_EQ(0u, MRLT_PushAnswer("MRL_QueryBankTransferLog", &answer));
    Boxes().clear();
    Click(m_page, IDC_LOG_QUERY);
    EXPECT_TRUE(Boxes().empty());
    ASSERT_EQ(9, Rows());
    EXPECT_EQ("收到", Cell(8, 2));
    // The ninth record is the last that fits, and its amount is 25 - 10 = 15.
    EXPECT_EQ("15", Cell(8, 3));
    EXPECT_EQ("第1/5页", Text(m_page, IDC_LOG_PAGE_TEXT));
}

TEST_F(BankLog, ADoubleClickedRowShowsItsDetail)
{
    Gifts(2);
    OpenLog();
    Click(m_page, IDC_LOG_QUERY);
    ASSERT_EQ(2, Rows());
    std::vector<std::string> shown;
    // This replaces the fixture's own hook, so progress boxes are not counted in this test.
    // TearDown removes whichever hook is set.
    CDialog::SetModalHook(
        [](CDialog* dialog, void* context) {
            if (dialog->GetTemplateId() != IDD_BANK_LOG_DETAIL)
                return;
            auto* texts = static_cast<std::vector<std::string>*>(context);
            for (int id : {IDC_DETAIL_NUMBER, IDC_DETAIL_NAME, IDC_DETAIL_ID, IDC_DETAIL_KIND,
                           IDC_DETAIL_AMOUNT})
                texts->push_back(dialog->GetDlgItemText(id).GetString());
            // The detail is modal, so without this OK it would wait for a user and the double
            // click would not return.
            dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        },
        &shown);
    DoubleClick(1);
    // Row 1 is the older of the two gifts, sent by demo with amount 100. The number is taken from
    // the list because the platform assigns it.
    EXPECT_EQ((std::vector<std::string>{Cell(1, 0), "check", "10002", "送出", "100"}), shown);
    // A double click below the rows shows nothing.
    shown.clear();
    DoubleClick(-1);
    EXPECT_TRUE(shown.empty());
}

class BankPwd : public banktest::BankPagesFixture {
protected:
    // Sets all three edits and presses OK. Each call starts from fresh texts, so nothing left over
    // from an earlier attempt can influence the next.
    void Fill(const char* old, const char* fresh, const char* confirm)
    {
        m_page.SetDlgItemText(IDC_BANKPWD_OLD, old);
        m_page.SetDlgItemText(IDC_BANKPWD_NEW, fresh);
        m_page.SetDlgItemText(IDC_BANKPWD_CONFIRM, confirm);
        Click(m_page, IDOK);
    }
    CBankPwdDlg m_page;
};

TEST_F(BankPwd, LengthThenExactMatchThenThePlatformDecides)
{
    Open(m_page, IDD_BANK_PWD);
    // "abcde" with an empty confirmation breaks both rules and gets only the length message, so
    // length is tested first. The second text has 21 characters and matches, so only its length
    // can refuse it. The third pair differs in case alone, which counts as different.
    const struct {
        const char* fresh;
        const char* confirm;
        std::string said;
    } refused[] = {
        {"abcde", "", Said("密码长度应为6-20位。")},
        {"abcdefghijklmnopqrstu", "abcdefghijklmnopqrstu", Said("密码长度应为6-20位。")},
        {"abcdef", "ABCDEF", Said("您两次输入的密码不一致，请重新输入。")},
    };
    for (const auto& c : refused) {
        Boxes().clear();
        // The edits take 20 characters at most; a longer text set directly
        // stands for a paste around the limit.
        ::SendDlgItemMessageA(m_page, IDC_BANKPWD_NEW, EM_LIMITTEXT, 0, 0);
        Fill("demobank", c.fresh, c.confirm);
        ASSERT_EQ(1u, Boxes().size()) << c.fresh;
        EXPECT_EQ(c.said, Boxes()[0]);
        // After a refusal the focus is on the new password, ready to be typed again.
        EXPECT_EQ(m_page.GetDlgItem(IDC_BANKPWD_NEW), ::GetFocus());
    }
    EXPECT_TRUE(Calls("MRL_SetBankPasswordEx").empty());

    // A failure keeps what the user typed.
    Boxes().clear();
    Script("MRL_SetBankPasswordEx", 328);
    Fill("wrong", "abcdef", "abcdef");
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ(Said("设置密码失败。", MapNetError(328)), Boxes()[0]);
    EXPECT_EQ("wrong", Text(m_page, IDC_BANKPWD_OLD));
    EXPECT_EQ("abcdef", Text(m_page, IDC_BANKPWD_NEW));
    EXPECT_EQ("abcdef", Text(m_page, IDC_BANKPWD_CONFIRM));

    // 20 characters pass; success empties all three.
    Boxes().clear();
    Fill("demobank", "abcdefghijklmnopqrst", "abcdefghijklmnopqrst");
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ(Said("密码设置成功。"), Boxes()[0]);
    for (int id : {IDC_BANKPWD_OLD, IDC_BANKPWD_NEW, IDC_BANKPWD_CONFIRM})
        EXPECT_EQ("", Text(m_page, id)) << id;
    // One call is the scripted failure and one the success; the refused attempts add none.
    EXPECT_EQ(2u, Calls("MRL_SetBankPasswordEx").size());
}

}  // namespace
