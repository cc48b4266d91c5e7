// The registration wizard and its pages as a user meets them, over the real
// core and the Mirelle stand-in.
#include "tests/account/regist_test_support.h"

#include "account/regist_pages.h"
#include "outside/mirelle/include/mirelle.h"
#include "shell/window_messages.h"
#include "tests/support/wait.h"

#include <string>
#include <tuple>

namespace {

using registtest::BaseData;
using registtest::Boxes;
using registtest::Said;

class Regist : public registtest::RegistFixture { };

TEST(UserName, TheRuleTakesLettersDigitsAndChineseOnly)
{
    const struct {
        const char* name;
        int verdict;
    } cases[] = {
        {"", USER_NAME_EMPTY},
        {"abcXYZ019", USER_NAME_ACCEPTED},
        {"中文用户名字", USER_NAME_ACCEPTED},  // six characters, 12 bytes
        {"a b", USER_NAME_BAD_CHARACTER},
        {"a_b", USER_NAME_BAD_CHARACTER},
        {"a-b", USER_NAME_BAD_CHARACTER},
        {"名\xA1\xA1", USER_NAME_BAD_CHARACTER},  // full-width space, row 0xA1
        {"\xA3\xC1", USER_NAME_BAD_CHARACTER},    // full-width "A", row 0xA3
        {"\xA9\xA4", USER_NAME_BAD_CHARACTER},    // box drawing, row 0xA9
        {"\xAA\xA1", USER_NAME_ACCEPTED},         // first row after the symbols
        {"\xD7\xF9", USER_NAME_ACCEPTED},         // last character of row 0xD7
        {"\xD7\xFA", USER_NAME_BAD_CHARACTER},
        {"\xD7\xFE", USER_NAME_BAD_CHARACTER},
        {"ab\xB0", USER_NAME_BAD_CHARACTER},      // a lone lead byte at the end
        {"\x81\x40", USER_NAME_ACCEPTED},         // a lead byte of both code pages
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.verdict, ClassifyUserName(c.name, std::strlen(c.name))) << c.name;
}

TEST(UserName, ALeadByteAtTheEndIsNotJoinedToWhatFollowsIt)
{
    // "a" + lead byte, then a byte past the name's end that would complete it.
    const char bytes[] = {'a', '\xB0', '\xA1', '\0'};
    EXPECT_EQ(USER_NAME_BAD_CHARACTER, ClassifyUserName(bytes, 2));
    EXPECT_EQ(USER_NAME_ACCEPTED, ClassifyUserName(bytes, 3));
}

TEST_F(Regist, CaptionsAndButtonsFollowThePages)
{
    struct Seen {
        int page;
        bool back, next;
        std::string nextText, cancelText;
    };
    std::vector<Seen> seen;
    std::string shownName, shownId;
    const auto look = [&](CRegistDlg& w) {
        seen.push_back({w.GetCurrentPage(), Enabled(w, IDC_REGIST_BACK),
                        Enabled(w, IDC_REGIST_NEXT), ButtonText(w, IDC_REGIST_NEXT),
                        ButtonText(w, IDCANCEL)});
        for (int i = 0; i < REGIST_PAGE_COUNT; ++i)
            EXPECT_EQ(i == w.GetCurrentPage(), w.GetPage(i)->IsWindowVisible()) << i;
    };
    INT_PTR result = Run([&](CRegistDlg& w) {
        char caption[64] = {};
        ::GetWindowTextA(w.m_hWnd, caption, sizeof caption);
        EXPECT_STREQ("用户注册向导", caption);
        look(w);
        Next(w);
        look(w);
        FillBase(w);
        Next(w);
        look(w);
        Next(w);
        look(w);
        // The registration's page, seen while the platform works.
        MRLT_SetLatency("MRL_UserRegister", 200);
        CTestWindow probe;
        probe.OnMessage([&](UINT message, WPARAM, LPARAM, LRESULT* r) {
            if (message != WM_APP)
                return false;
            if (w.IsRegistering())
                look(w);
            else
                ::PostMessageA(probe.Get(), WM_APP, 0, 0);
            *r = 0;
            return true;
        });
        ::PostMessageA(probe.Get(), WM_APP, 0, 0);
        Next(w);
        look(w);
        shownName = Text(w.GetFinishPage().GetDlgItem(IDC_REG_RESULT_NAME));
        shownId = Text(w.GetFinishPage().GetDlgItem(IDC_REG_RESULT_ID));
        Next(w);  // "完成(&N)"
    });
    EXPECT_EQ(IDOK, result);
    const std::vector<std::tuple<int, bool, bool, std::string, std::string>> expected = {
        {0, false, true, "下一步(&N)>", "取消(&C)"}, {1, true, true, "下一步(&N)>", "取消(&C)"},
        {2, true, true, "下一步(&N)>", "取消(&C)"},  {3, true, true, "注册(&N)", "取消(&C)"},
        {4, false, false, "注册(&N)", "取消(&C)"},   {5, false, true, "完成(&N)", "登录(&C)"},
    };
    ASSERT_EQ(expected.size(), seen.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(expected[i], std::make_tuple(seen[i].page, seen[i].back, seen[i].next,
                                               seen[i].nextText, seen[i].cancelText))
            << i;
    }
    EXPECT_TRUE(Boxes().empty());
    // "完成(&N)" registers without logging in; the record is the new account's.
    EXPECT_EQ(0u, m_logInNow);
    EXPECT_NE(0u, m_userId);
    EXPECT_EQ("newcomer", shownName);
    EXPECT_EQ(std::to_string(m_userId), shownId);
    EXPECT_STREQ("newcomer", m_record.userName);
    EXPECT_STREQ("secret12", m_record.password);
    EXPECT_EQ(3u, m_record.partMask);
    EXPECT_STREQ("中国", m_record.user.country);
    EXPECT_STREQ("张三", m_record.user.realName);
    EXPECT_STREQ("110105198001010016", m_record.user.idCard);
    EXPECT_EQ(1u, m_record.user.male);
    EXPECT_EQ(0u, m_record.createBank);
    EXPECT_EQ(1u, Calls("MRL_UserRegister").size());
    // The account is there: its name is now taken.
    int32_t taken = 0;
    EXPECT_EQ(0u, LC_TestUserExists(m_hosts, 1, nullptr, 1, "newcomer", &taken, m_window.Get()));
    EXPECT_NE(0, taken);
}

}  // namespace
