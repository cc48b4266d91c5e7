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

// Adds nothing to the fixture but a suite name. Run fills m_record, m_userId and m_logInNow only
// after the wizard has closed, so tests check those after Run and use w.GetRecord() inside the
// lambda.
class Regist : public registtest::RegistFixture { };

TEST(UserName, TheRuleTakesLettersDigitsAndChineseOnly)
{
    // The rule works on bytes, taken in pairs once a lead byte is met. In the last row the second
    // byte, 0x40, is "@" by itself, so the name passes only if the pair is judged as one
    // character.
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
    // Length 2 ends the name after the lead byte although the array goes on; length 3 takes in
    // 0xA1 and completes the character.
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
    // The windows are gone once Run returns, so whatever is compared later is copied out while the
    // wizard is up.
    std::vector<Seen> seen;
    std::string shownName, shownId;
    const auto look = [&](CRegistDlg& w) {
        seen.push_back({w.GetCurrentPage(), Enabled(w, IDC_REGIST_BACK),
                        Enabled(w, IDC_REGIST_NEXT), ButtonText(w, IDC_REGIST_NEXT),
                        ButtonText(w, IDCANCEL)});
        // Exactly one page may be visible, the current one; this catches a page left showing under
        // the next.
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
        // Next pumps messages until the registration has ended, so the look inside sees page 4 and
        // the one on the line below already sees page 5.
        RegisterWhile(w, [&] { look(w); });
        look(w);
        // Read before the last Next, which ends the wizard and takes the page's controls with it.
        shownName = Text(w.GetFinishPage().GetDlgItem(IDC_REG_RESULT_NAME));
        shownId = Text(w.GetFinishPage().GetDlgItem(IDC_REG_RESULT_ID));
        Next(w);  // "完成(&N)"
    });
    EXPECT_EQ(IDOK, result);
    // One row per look, in page order. While the registration runs the captions stay as on the
    // strongbox page and only Back and Next are disabled.
    const std::vector<std::tuple<int, bool, bool, std::string, std::string>> expected = {
        {0, false, true, "下一步(&N)>", "取消(&C)"}, {1, true, true, "下一步(&N)>", "取消(&C)"},
        {2, true, true, "下一步(&N)>", "取消(&C)"},  {3, true, true, "注册(&N)", "取消(&C)"},
        {4, false, false, "注册(&N)", "取消(&C)"},   {5, false, true, "完成(&N)", "登录(&C)"},
    };
    // The loop indexes expected by seen's positions, so the sizes must agree first.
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
    // The strongbox page was passed with its password left blank, so no strongbox is asked for.
    EXPECT_EQ(0u, m_record.createBank);
    EXPECT_EQ(1u, Calls("MRL_UserRegister").size());
    // The account is there: its name is now taken.
    int32_t taken = 0;
    // The return value tells only whether the query worked; the answer comes through taken, which
    // starts at 0 so that an unwritten result fails the next check.
    EXPECT_EQ(0u, LC_TestUserExists(m_hosts, 1, nullptr, 1, "newcomer", &taken, m_window.Get()));
    EXPECT_NE(0, taken);
}

TEST_F(Regist, PageOneRefusesInItsOrderAndKeepsTheWizardThere)
{
    BaseData shortPassword;
    // Both fields get the same five characters, so they agree and only the length, one short of 6,
    // is wrong.
    shortPassword.password = shortPassword.confirm = "abc12";
    BaseData mismatch;
    mismatch.confirm = "secret13";
    BaseData noRealName;
    noRealName.realName = "";
    BaseData noMobile;
    noMobile.mobile = "";
    BaseData noQq;
    noQq.qq = "";
    BaseData badCard;
    // The default card with its last digit raised by one: the weighted sum 116 leaves 6 modulo 11,
    // which calls for 6, not 7.
    badCard.idCard = "110105198001010017";
    BaseData young;
    young.idCard = "440301201506151230";  // valid checksum, born 2015
    BaseData badName;
    badName.name = "new_comer";
    BaseData noName;
    noName.name = "";
    const struct {
        BaseData data;
        std::string said;
        int focus;
    } cases[] = {
        {noName, Said("用户名不能为空。"), IDC_REG_NAME},
        {badName, Said("用户名只能由汉字，英文字母或数字组成。", 0, MB_ICONWARNING), IDC_REG_NAME},
        {shortPassword, Said("密码长度应为6-20位。"), IDC_REG_PASSWORD},
        {mismatch, Said("两次输入的密码不一致，请重新输入。"), IDC_REG_CONFIRM},
        {noRealName, Said("真实姓名不能为空。"), IDC_REG_REAL_NAME},
        {noMobile, Said("移动电话不能为空。"), IDC_REG_MOBILE},
        {noQq, Said("QQ号码不能为空。"), IDC_REG_QQ},
        {badCard, Said("无效的身份证号码。"), IDC_REG_ID_CARD},
        {young, Said("您未满18周岁，不能注册账号。"), IDC_REG_ID_CARD},
    };
    Run([&](CRegistDlg& w) {
        Next(w);
        for (const auto& c : cases) {
            // Emptied for each case, so that the count of one below means this refusal and not an
            // earlier one.
            Boxes().clear();
            // Rewrites all seven fields, which also clears the bad value of the case before.
            FillBase(w, c.data);
            Next(w);
            EXPECT_EQ(REGIST_PAGE_BASE, w.GetCurrentPage()) << c.said;
            // A failed ASSERT leaves only this lambda; the fixture's hook then closes the wizard,
            // so Run still returns and the checks after it still execute.
            ASSERT_EQ(1u, Boxes().size()) << c.said;
            EXPECT_EQ(c.said, Boxes()[0]);
            EXPECT_EQ(w.GetBasePage().GetDlgItem(c.focus), ::GetFocus()) << c.said;
            // What the user typed stays.
            EXPECT_EQ(c.data.password, Text(w.GetBasePage().GetDlgItem(IDC_REG_PASSWORD)));
        }
        // The record is still blank after nine refusals, so the page must pass as a whole before
        // its name is copied.
        EXPECT_EQ(0, w.GetRecord().userName[0]);  // nothing written while refused
    });
    EXPECT_TRUE(Calls("MRL_UserRegister").empty());
}

TEST_F(Regist, BackToPageOneAndForwardValidatesAndWritesAgain)
{
    Run([&](CRegistDlg& w) {
        Next(w);
        FillBase(w);
        Next(w);
        ASSERT_EQ(REGIST_PAGE_EXTEND, w.GetCurrentPage());
        EXPECT_STREQ("newcomer", w.GetRecord().userName);
        Back(w);
        ASSERT_EQ(REGIST_PAGE_BASE, w.GetCurrentPage());
        EXPECT_TRUE(Boxes().empty());  // moving back checks nothing
        // The page has been accepted once already. Spoiling one field now shows that moving
        // forward checks again instead of relying on the first pass.
        w.GetBasePage().SetDlgItemText(IDC_REG_CONFIRM, "other123");
        Next(w);
        EXPECT_EQ(REGIST_PAGE_BASE, w.GetCurrentPage());
        ASSERT_EQ(1u, Boxes().size());
        EXPECT_EQ(Said("两次输入的密码不一致，请重新输入。"), Boxes()[0]);
        BaseData second;
        second.name = "second";
        // This puts the confirmation right again as well as changing the name, so the next step
        // forward can succeed.
        FillBase(w, second);
        ::SendDlgItemMessageA(w.GetBasePage().m_hWnd, IDC_REG_SEX, CB_SETCURSEL, 1, 0);
        Next(w);
        EXPECT_EQ(REGIST_PAGE_EXTEND, w.GetCurrentPage());
        EXPECT_STREQ("second", w.GetRecord().userName);
        // Selecting entry 1 in the sex box gives 0 here; the untouched box gives 1 in the test of
        // the whole run.
        EXPECT_EQ(0u, w.GetRecord().user.male);
        // Back to the welcome page and on again, twice validated on the way.
        Back(w);
        Back(w);
        EXPECT_EQ(REGIST_PAGE_WELCOME, w.GetCurrentPage());
        EXPECT_FALSE(Enabled(w, IDC_REGIST_BACK));
        // Nothing is filled in again on this way forward, so the pages must have kept their
        // contents while hidden.
        Next(w);
        Next(w);
        EXPECT_EQ(REGIST_PAGE_EXTEND, w.GetCurrentPage());
    });
    // The mismatch is the only message of the whole walk; the later passes over page 1 are silent.
    EXPECT_EQ(1u, Boxes().size());
}

TEST_F(Regist, ExtraDataAndStrongboxPages)
{
    // An empty password means no strongbox, and then the confirmation is not looked at. The row
    // that sets createBank stands last, so the three before it can expect a record without a
    // strongbox.
    const struct {
        const char* password;
        const char* confirm;
        std::string said;  // empty: accepted
        uint32_t createBank;
    } cases[] = {
        {"", "whatever", "", 0},
        {"abc", "abc", Said("密码长度应为6-20位。"), 0},
        {"box12345", "box12346", Said("两次输入的密码不一致。"), 0},
        {"box12345", "box12345", "", 1},
    };
    Run([&](CRegistDlg& w) {
        Next(w);
        FillBase(w);
        Next(w);
        CWnd& extend = w.GetExtendPage();
        // The address is optional: this text is refused, while the empty one set further down lets
        // the page pass.
        extend.SetDlgItemText(IDC_REG_EMAIL, "not-an-address");
        Next(w);
        EXPECT_EQ(REGIST_PAGE_EXTEND, w.GetCurrentPage());
        ASSERT_EQ(1u, Boxes().size());
        EXPECT_EQ(Said("请输入正确的Email。"), Boxes()[0]);
        EXPECT_EQ(extend.GetDlgItem(IDC_REG_EMAIL), ::GetFocus());
        extend.SetDlgItemText(IDC_REG_EMAIL, "");
        Next(w);
        ASSERT_EQ(REGIST_PAGE_BANK, w.GetCurrentPage());
        EXPECT_EQ(3u, w.GetRecord().partMask);
        EXPECT_STREQ("中国", w.GetRecord().user.country);
        EXPECT_EQ(0u, w.GetRecord().user.education);  // 本科
        EXPECT_EQ("0", Text(w.GetBankPage().GetDlgItem(IDC_REG_BEANS)));
        for (const auto& c : cases) {
            Boxes().clear();
            w.GetBankPage().SetDlgItemText(IDC_REG_BANK_PASSWORD, c.password);
            w.GetBankPage().SetDlgItemText(IDC_REG_BANK_CONFIRM, c.confirm);
            // Validate is called directly rather than through Next, because an accepted page would
            // otherwise start the registration and leave the loop's page.
            const int accepted = w.GetBankPage().Validate(0);
            EXPECT_EQ(c.said.empty() ? 1 : 0, accepted) << c.password;
            EXPECT_EQ(c.said.empty() ? 0u : 1u, Boxes().size()) << c.password;
            if (!c.said.empty() && !Boxes().empty()) {
                EXPECT_EQ(c.said, Boxes()[0]);
            }
            EXPECT_EQ(c.createBank, w.GetRecord().createBank) << c.password;
            // A refused password must not reach the record, so the field is expected to be empty
            // unless a strongbox is to be created.
            EXPECT_STREQ(c.createBank ? c.password : "", w.GetRecord().bankPassword);
        }
    });
}

TEST_F(Regist, EveryPasswordFieldIsAPasswordEdit)
{
    Run([&](CRegistDlg& w) {
        const struct {
            CWnd* page;
            int id;
        } fields[] = {{&w.GetBasePage(), IDC_REG_PASSWORD},
                      {&w.GetBasePage(), IDC_REG_CONFIRM},
                      {&w.GetBankPage(), IDC_REG_BANK_PASSWORD},
                      {&w.GetBankPage(), IDC_REG_BANK_CONFIRM}};
        // The wizard is still on its welcome page: the controls of the later pages must exist
        // already, hidden, for these lookups to succeed.
        for (const auto& f : fields) {
            HWND edit = f.page->GetDlgItem(f.id);
            ASSERT_NE(nullptr, edit) << f.id;
            EXPECT_NE(0, ::GetWindowLongA(edit, GWL_STYLE) & ES_PASSWORD) << f.id;
        }
    });
}

TEST_F(Regist, TheNameCheckAsksThePlatform)
{
    // A name that is taken is cleared from the field; a failed query or a malformed name leaves
    // the text for the user to correct.
    const struct {
        const char* name;
        uint32_t scripted;  // 0: the world answers
        std::string said;
        const char* left;  // the name field afterwards
    } cases[] = {
        {"freename", 0, Said("用户名不存在，可以注册。"), "freename"},
        {"demo", 0, Said("用户名已经存在。"), ""},
        {"freename", MRL_E_TIMEOUT, Said("用户名检测失败。", LR_TIMEOUT), "freename"},
        {"bad name", 0, Said("用户名只能由汉字，英文字母或数字组成。", 0, MB_ICONWARNING),
         "bad name"},
    };
    Run([&](CRegistDlg& w) {
        Next(w);
        CWnd& page = w.GetBasePage();
        for (const auto& c : cases) {
            Boxes().clear();
            if (c.scripted)
                Script("MRL_TestUserExists", c.scripted);
            page.SetDlgItemText(IDC_REG_NAME, c.name);
            // Click returns when the check is over, so the message and the re-enabled buttons can
            // be tested straight away.
            Click(page, IDC_REG_CHECK_NAME);
            ASSERT_EQ(1u, Boxes().size()) << c.name;
            EXPECT_EQ(c.said, Boxes()[0]);
            EXPECT_EQ(c.left, Text(page.GetDlgItem(IDC_REG_NAME)));
            EXPECT_TRUE(::IsWindowEnabled(page.GetDlgItem(IDC_REG_CHECK_NAME)));
            EXPECT_TRUE(Enabled(w, IDC_REGIST_BACK));
            EXPECT_TRUE(Enabled(w, IDC_REGIST_NEXT));
        }
    });
    // Four rows but three calls: "bad name" is refused by the local rule before the platform is
    // asked.
    EXPECT_EQ(3u, Calls("MRL_TestUserExists").size());
}

TEST_F(Regist, CancelDuringTheNameCheckAbandonsItAndStays)
{
    bool checkDisabled = false, backDisabled = false, nextDisabled = false;
    INT_PTR result = Run([&](CRegistDlg& w) {
        Next(w);
        CWnd& page = w.GetBasePage();
        page.SetDlgItemText(IDC_REG_NAME, "freename");
        // Scripted to stay pending until it is abandoned, so the check can end only through the
        // Cancel below, not by finishing first.
        Script("MRL_TestUserExists", 0, MRLT_UNTIL_ABANDONED);
        // Once the check runs: look, then press Cancel.
        RunDuring([&] { Click(page, IDC_REG_CHECK_NAME); },
                  [&] { return !::IsWindowEnabled(page.GetDlgItem(IDC_REG_CHECK_NAME)); },
                  [&] {
                      checkDisabled = true;
                      backDisabled = !Enabled(w, IDC_REGIST_BACK);
                      nextDisabled = !Enabled(w, IDC_REGIST_NEXT);
                      Cancel(w);
                  });
        // -1 means the dialog has not been ended: this Cancel was used up by the check.
        EXPECT_EQ(-1, w.GetEndResult());
        EXPECT_EQ(REGIST_PAGE_BASE, w.GetCurrentPage());
        EXPECT_TRUE(::IsWindowEnabled(page.GetDlgItem(IDC_REG_CHECK_NAME)));
        EXPECT_TRUE(Enabled(w, IDC_REGIST_BACK));
        EXPECT_TRUE(Enabled(w, IDC_REGIST_NEXT));
        // Cancel now ends the wizard.
        Cancel(w);
    });
    // checkDisabled is set only if the second lambda ran, which needs the check button to have
    // been disabled; it also guards against the Cancel never having been pressed.
    EXPECT_TRUE(checkDisabled && backDisabled && nextDisabled);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(IDCANCEL, result);
    // The platform call running then was abandoned, and nothing followed it.
    ASSERT_LT(0u, MRLT_GetLogCount());
    MRLT_LOG_ENTRY last;
    ASSERT_TRUE(MRLT_GetLogEntry(MRLT_GetLogCount() - 1, &last));
    // Any call made after the abandoned one would have taken its place as the last entry.
    EXPECT_EQ(static_cast<uint32_t>(MRL_E_ABANDONED), last.result) << last.function;
}

TEST_F(Regist, AFailedRegistrationReturnsToTheStrongboxPage)
{
    BaseData taken;
    taken.name = "demo";  // never checked on page 1
    Run([&](CRegistDlg& w) {
        ToBankPage(w, taken);
        // On the strongbox page Next starts the registration, and it is this call that finds the
        // name taken.
        Next(w);
        EXPECT_EQ(REGIST_PAGE_BANK, w.GetCurrentPage());
        ASSERT_EQ(1u, Boxes().size());
        EXPECT_EQ(Said("用户名已经存在。"), Boxes()[0]);
        EXPECT_EQ("注册(&N)", ButtonText(w, IDC_REGIST_NEXT));
        EXPECT_TRUE(Enabled(w, IDC_REGIST_NEXT));
        // The second attempt fails for another reason, showing that the page can be submitted
        // again and that the platform's timeout is reported as LR_TIMEOUT.
        Script("MRL_UserRegister", MRL_E_TIMEOUT);
        Next(w);
        EXPECT_EQ(REGIST_PAGE_BANK, w.GetCurrentPage());
        ASSERT_EQ(2u, Boxes().size());
        EXPECT_EQ(Said("注册失败。", LR_TIMEOUT), Boxes()[1]);
        // Back to page 1, another name, and the registration goes through.
        Back(w);
        // Two steps back lead from page 3 to page 1. Of the three Nexts that follow, two return to
        // page 3 and the third registers.
        Back(w);
        w.GetBasePage().SetDlgItemText(IDC_REG_NAME, "another");
        Next(w);
        Next(w);
        Next(w);
        EXPECT_EQ(REGIST_PAGE_FINISH, w.GetCurrentPage());
        EXPECT_EQ("another", Text(w.GetFinishPage().GetDlgItem(IDC_REG_RESULT_NAME)));
    });
    EXPECT_EQ(2u, Boxes().size());
    // The taken name, the timeout and the success: each press reached the platform once.
    EXPECT_EQ(3u, Calls("MRL_UserRegister").size());
}

// While the registration runs nothing ends the wizard, leaves its page or
// starts a second one: Cancel, Esc, Enter and "注册(&N)" are all ignored.
TEST_F(Regist, NothingInterruptsARunningRegistration)
{
    // Neither start value can pass the checks after Run: -1 is no page, and 0 is not the -1 of a
    // running dialog. A lambda that never ran is therefore noticed.
    int pageDuring = -1;
    INT_PTR endedDuring = 0;
    INT_PTR result = Run([&](CRegistDlg& w) {
        ToBankPage(w);
        MRLT_SetLatency("MRL_UserRegister", 300);
        RegisterWhile(w, [&] {
            Cancel(w);
            Click(w, IDOK);  // Enter on the wizard
            Next(w);
            // Esc as the user presses it on a button of the wizard.
            HWND cancel = w.GetDlgItem(IDCANCEL);
            ::PostMessageA(cancel, WM_KEYDOWN, VK_ESCAPE, 1);
            ::PostMessageA(cancel, WM_KEYUP, VK_ESCAPE, 0xC0000001);
            // Enter can also arrive as IDOK at the page's own window, so it is tried there as well
            // as on the wizard.
            w.GetPage(REGIST_PAGE_PROGRESS)->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            pageDuring = w.GetCurrentPage();
            // The Esc messages above were posted, not sent, so they are handled after this line by
            // the registration's loop. Their effect shows in the checks on the page and end result
            // once RegisterWhile returns.
            endedDuring = w.GetEndResult();
        });
        EXPECT_EQ(REGIST_PAGE_FINISH, w.GetCurrentPage());
        EXPECT_EQ(-1, w.GetEndResult());
        Cancel(w);  // "登录(&C)"
    });
    EXPECT_EQ(REGIST_PAGE_PROGRESS, pageDuring);
    EXPECT_EQ(-1, endedDuring);
    EXPECT_EQ(1u, Calls("MRL_UserRegister").size());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(1u, m_logInNow);
    EXPECT_STREQ("newcomer", m_record.userName);
}

TEST_F(Regist, TheLastPageEndsWithOrWithoutLoggingIn)
{
    const struct {
        const char* how;
        uint32_t logInNow;
    } cases[] = {{"完成", 0}, {"登录", 1}, {"Esc", 1}};
    // The platform keeps the accounts from one round to the next, so each needs a fresh name:
    // user1, user2, user3.
    int serial = 0;
    for (const auto& c : cases) {
        INT_PTR result = Run([&](CRegistDlg& w) {
            BaseData d;
            const std::string name = "user" + std::to_string(++serial);
            // Only the pointer is stored, so name must live until ToBankPage has copied the text
            // into the field.
            d.name = name.c_str();
            ToBankPage(w, d);
            Next(w);
            ASSERT_EQ(REGIST_PAGE_FINISH, w.GetCurrentPage());
            if (std::string(c.how) == "完成") {
                Next(w);
            } else if (std::string(c.how) == "登录") {
                Cancel(w);
            } else {
                HWND button = w.GetDlgItem(IDC_REGIST_NEXT);
                ::SetFocus(button);
                ::PostMessageA(button, WM_KEYDOWN, VK_ESCAPE, 1);
                MSG msg;
                // PeekMessage rather than GetMessage: if Esc does not end the wizard, the loop
                // stops at an empty queue instead of hanging.
                while (w.GetEndResult() == -1 && ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                    if (!FxPreTranslate(&msg)) {
                        ::TranslateMessage(&msg);
                        ::DispatchMessageA(&msg);
                    }
                }
            }
            // Checked inside the lambda because the fixture's hook cancels a wizard that is still
            // open, which would log in and hide an Esc that did nothing.
            EXPECT_NE(-1, w.GetEndResult()) << c.how;
        });
        // All three ways return IDOK, since the account exists in each; only m_logInNow tells them
        // apart.
        EXPECT_EQ(IDOK, result) << c.how;
        EXPECT_EQ(c.logInNow, m_logInNow) << c.how;
    }
}

}  // namespace
