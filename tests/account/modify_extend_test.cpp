// The extended information page: protection information entered once and
// locked, the checks in their order, the region combos from the record.
#include "tests/account/modify_test_support.h"

#include "core/base/result_codes.h"
#include "outside/mirelle/include/mirelle.h"

#include <string>

namespace {

using accounttest::Boxes;
using accounttest::Said;

// Works the extended information page through its controls and compares what the page shows, what
// m_info holds and what the platform has stored. Ticking the protection box opens four fields. A
// successful save with it ticked locks them behind asterisks, while the real values stay in
// m_info. The page takes its contents from m_info when the dialog opens, so tests change the
// record before Run. A later Run in the same test starts from whatever the earlier one left there.
class ExtendPage : public accounttest::ModifyDlgFixture {
protected:
    static CString Text(CWnd& page, int id) { return page.GetDlgItemText(id); }
    static bool Enabled(CWnd& page, int id) { return ::IsWindowEnabled(page.GetDlgItem(id)) != 0; }
    // Gives CB_ERR, which is -1, when no row is selected, so an empty selection is not mistaken
    // for row 0.
    static int Selected(CWnd& page, int id)
    {
        return static_cast<int>(::SendDlgItemMessageA(page, id, CB_GETCURSEL, 0, 0));
    }
    static int Count(CWnd& page, int id)
    {
        return static_cast<int>(::SendDlgItemMessageA(page, id, CB_GETCOUNT, 0, 0));
    }
    // BM_SETCHECK changes the box without telling its parent, so the click that follows is what
    // makes the page react to the tick.
    static void CheckProtection(CModiExtendInfoDlg& page)
    {
        ::SendDlgItemMessageA(page, IDC_EXT_PROTECT, BM_SETCHECK, BST_CHECKED, 0);
        Click(page, IDC_EXT_PROTECT);
    }
    // Setting text from the program works on disabled edits too, so the fields can be filled even
    // with the protection box unchecked.
    static void Fill(CModiExtendInfoDlg& page, const char* name, const char* mobile, const char* qq,
                     const char* idCard, const char* email)
    {
        page.SetDlgItemText(IDC_EXT_REAL_NAME, name);
        page.SetDlgItemText(IDC_EXT_MOBILE, mobile);
        page.SetDlgItemText(IDC_EXT_QQ, qq);
        page.SetDlgItemText(IDC_EXT_ID_CARD, idCard);
        page.SetDlgItemText(IDC_EXT_EMAIL, email);
    }
};

TEST_F(ExtendPage, ProtectionSaveLocksAndASecondSaveResendsTheStoredValues)
{
    Run(MODIFY_PAGE_EXTEND, [&](CModifyDlg& d) {
        CModiExtendInfoDlg& page = d.GetExtendPage();
        // demo's profile has no protection information: unlocked, unchecked.
        EXPECT_FALSE(page.IsLocked());
        // The box can be used but the fields cannot: ticking it is the way to open them.
        EXPECT_TRUE(Enabled(page, IDC_EXT_PROTECT));
        EXPECT_FALSE(Enabled(page, IDC_EXT_REAL_NAME));
        CheckProtection(page);
        for (int id : {IDC_EXT_REAL_NAME, IDC_EXT_ID_CARD, IDC_EXT_MOBILE, IDC_EXT_QQ})
            EXPECT_TRUE(Enabled(page, id)) << id;
        Fill(page, "张三", "13800000000", "12345", "11010119800101007x", "zs@example.com");
        // Refused first: neither the record nor the lock changes.
        Script("MRL_SetUserInfo", MRL_E_TIMEOUT);
        Click(page, IDOK);
        ASSERT_EQ(1u, Boxes().size());
        EXPECT_EQ(Said("设置用户信息失败。", LR_TIMEOUT), Boxes()[0]);
        EXPECT_FALSE(page.IsLocked());
        // The record in memory changes only on success. The typed values stay on the page, so the
        // next click sends them again.
        EXPECT_STREQ("", m_info.realName);
        EXPECT_EQ(CString("11010119800101007x"), Text(page, IDC_EXT_ID_CARD));
        Boxes().clear();
        Click(page, IDOK);
        ASSERT_EQ(1u, Boxes().size());
        EXPECT_EQ(Said("修改成功。"), Boxes()[0]);
        EXPECT_TRUE(page.IsLocked());
        EXPECT_FALSE(Enabled(page, IDC_EXT_PROTECT));
        for (int id : {IDC_EXT_REAL_NAME, IDC_EXT_ID_CARD, IDC_EXT_MOBILE, IDC_EXT_QQ}) {
            EXPECT_FALSE(Enabled(page, id)) << id;
            // Six asterisks whatever the length of the value, so a two-character name and an
            // 11-digit number look the same.
            EXPECT_EQ(CString("******"), Text(page, id)) << id;
        }
        // The fields hold asterisks now, so this save has to take the values from the record. The
        // checks on Stored below would find "******" if it read the edits instead.
        Click(page, IDOK);
        ASSERT_EQ(2u, Boxes().size());
        EXPECT_EQ(Said("修改成功。"), Boxes()[1]);
    });
    // One refused save, one accepted and one made while locked: the lock does not keep the page
    // from sending.
    ASSERT_EQ(3u, Calls("MRL_SetUserInfo").size());
    EXPECT_EQ(3u, Calls("MRL_SetUserInfo")[2].args[0]);  // both groups
    const USER_INFO stored = Stored();
    EXPECT_STREQ("张三", stored.realName);
    EXPECT_STREQ("11010119800101007x", stored.idCard);
    EXPECT_STREQ("13800000000", stored.mobile);
    EXPECT_STREQ("12345", stored.qq);
    EXPECT_STREQ("zs@example.com", stored.email);
    EXPECT_STREQ("中国", stored.country);
    EXPECT_EQ(2.0, stored.date);
    EXPECT_STREQ("张三", m_info.realName);
    auto* ex = new LOGIN_INFO_EX;
    ASSERT_EQ(0u, LC_GetLoginInfoEx(ex, m_window.Get()));
    // 2 is the flag for the missing binding. The flag 1, for missing protection information, went
    // away with the accepted save.
    EXPECT_EQ(2u, ex->securityMissing);  // only the binding missing now
    delete ex;

    // Opened again on the stored record: locked from the start.
    Run(MODIFY_PAGE_EXTEND, [&](CModifyDlg& d) {
        CModiExtendInfoDlg& page = d.GetExtendPage();
        EXPECT_TRUE(page.IsLocked());
        EXPECT_EQ(BST_CHECKED,
                  ::SendDlgItemMessageA(page, IDC_EXT_PROTECT, BM_GETCHECK, 0, 0));
        EXPECT_FALSE(Enabled(page, IDC_EXT_PROTECT));
        EXPECT_EQ(CString("******"), Text(page, IDC_EXT_ID_CARD));
        // The email is not one of the locked fields and is shown in clear.
        EXPECT_EQ(CString("zs@example.com"), Text(page, IDC_EXT_EMAIL));
    });
}

// Unchecked, the page used to copy its empty mobile and QQ over the stored
// ones; they are sent as stored now.
TEST_F(ExtendPage, RegressionUncheckedSaveKeepsTheStoredMobileAndQQ)
{
    // Written into the record before the dialog opens, so the page meets values it has to keep
    // without having been given them by a user.
    strcpy(m_info.mobile, "13900000000");
    strcpy(m_info.qq, "67890");
    strcpy(m_info.realName, "李四");  // a real name alone does not lock
    Run(MODIFY_PAGE_EXTEND, [&](CModifyDlg& d) {
        CModiExtendInfoDlg& page = d.GetExtendPage();
        EXPECT_FALSE(page.IsLocked());
        // With the box unchecked the page does not show what the record holds. An empty edit
        // therefore does not mean an empty value, and the save must not treat it as one.
        EXPECT_EQ(CString(""), Text(page, IDC_EXT_MOBILE));
        EXPECT_EQ(CString(""), Text(page, IDC_EXT_REAL_NAME));
        Click(page, IDOK);
        ASSERT_EQ(1u, Boxes().size());
        EXPECT_EQ(Said("修改成功。"), Boxes()[0]);
    });
    const USER_INFO stored = Stored();
    EXPECT_STREQ("13900000000", stored.mobile);
    EXPECT_STREQ("67890", stored.qq);
    EXPECT_STREQ("李四", stored.realName);
    EXPECT_STREQ("", stored.idCard);
}

TEST_F(ExtendPage, ChecksInTheirOrderSendNothing)
{
    // Each row passes the checks of the rows before it and fails the next. Empty fields come
    // first: the second row has a bad id card and email, yet the missing mobile is reported. For
    // mobile and QQ being filled is enough, as "138" and "1" pass. An id card of 15 digits is
    // refused; in the 18-character form digits 7 to 14 are the birth date, 20100101 in the row
    // that is too young. Unchecked, the empty protected fields are skipped and the email is still
    // checked.
    struct Case {
        bool checked;
        const char *name, *mobile, *qq, *idCard, *email;
        const char* message;
        int focus;
        // Whether the refused text has to be selected in full for retyping; false in the rows
        // where the field is empty and there is nothing to select.
        bool selected;
    } cases[] = {
        {true, "", "", "", "", "", "真实姓名不能为空。", IDC_EXT_REAL_NAME, false},
        {true, "张三", "", "", "bad", "bad", "移动电话不能为空。", IDC_EXT_MOBILE, false},
        {true, "张三", "138", "", "bad", "", "QQ号码不能为空。", IDC_EXT_QQ, false},
        {true, "张三", "138", "1", "110101800101007", "", "无效的身份证号码。", IDC_EXT_ID_CARD, true},
        {true, "张三", "138", "1", "110101201001010007", "", "您未满18周岁，不能注册账号。",
         IDC_EXT_ID_CARD, true},
        {true, "张三", "138", "1", "11010119800101007X", "a@b", "请输入正确的Email。",
         IDC_EXT_EMAIL, true},
        {false, "", "", "", "", "user@host", "请输入正确的Email。", IDC_EXT_EMAIL, true},
    };
    for (const Case& c : cases) {
        Boxes().clear();
        Run(MODIFY_PAGE_EXTEND, [&](CModifyDlg& d) {
            CModiExtendInfoDlg& page = d.GetExtendPage();
            if (c.checked)
                CheckProtection(page);
            Fill(page, c.name, c.mobile, c.qq, c.idCard, c.email);
            Click(page, IDOK);
            // Exactly one box: the checks stop at the first failure even when later fields are
            // wrong too.
            ASSERT_EQ(1u, Boxes().size()) << c.message;
            EXPECT_EQ(Said(c.message), Boxes()[0]);
            EXPECT_EQ(page.GetDlgItem(c.focus), ::GetFocus()) << c.message;
            DWORD start = 0, end = 0;
            ::SendMessageA(page.GetDlgItem(c.focus), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                           reinterpret_cast<LPARAM>(&end));
            if (c.selected) {
                // Start and end differ by the full length of the text, so nothing in the field is
                // left out of the selection.
                EXPECT_EQ(static_cast<DWORD>(::GetWindowTextLengthA(page.GetDlgItem(c.focus))),
                          end - start)
                    << c.message;
            }
            EXPECT_EQ(CString(c.idCard), Text(page, IDC_EXT_ID_CARD));  // typed values stay
        });
    }
    // Looked at after the whole table, so no row may have reached the platform.
    EXPECT_TRUE(Calls("MRL_SetUserInfo").empty());
}

TEST_F(ExtendPage, RegionCombosFollowTheRecordAndTheProvince)
{
    struct Case {
        const char *province, *city;
        // The row expected in the province combo. Row 0 has no cities, which is why an unknown
        // province, falling back to it, also leaves the city list empty.
        int provinceIndex;
        const char* cityShown;
        int cities;
    } cases[] = {
        {"广", "深圳", 20, "深圳", 21},        // a beginning selects the first match
        {"广东", "火星", 20, "广州", 21},      // unknown city: the first
        {"火星", "深圳", 0, "", 0},            // unknown province: empty city list
        {"香港", "香港", 32, "香港", 1},
    };
    for (const Case& c : cases) {
        // Province and city go into the record first, because the combos are filled from it as the
        // dialog opens. Each turn overwrites what the last one set.
        strcpy(m_info.province, c.province);
        strcpy(m_info.city, c.city);
        Run(MODIFY_PAGE_EXTEND, [&](CModifyDlg& d) {
            CModiExtendInfoDlg& page = d.GetExtendPage();
            EXPECT_EQ(35, Count(page, IDC_EXT_PROVINCE));
            EXPECT_EQ(1, Count(page, IDC_EXT_COUNTRY));
            EXPECT_EQ(CString("中国"), Text(page, IDC_EXT_COUNTRY));
            EXPECT_EQ(c.provinceIndex, Selected(page, IDC_EXT_PROVINCE)) << c.province;
            EXPECT_EQ(c.cities, Count(page, IDC_EXT_CITY)) << c.province;
            EXPECT_EQ(CString(c.cityShown), Text(page, IDC_EXT_CITY)) << c.province;
        });
    }
    Boxes().clear();
    Run(MODIFY_PAGE_EXTEND, [&](CModifyDlg& d) {
        CModiExtendInfoDlg& page = d.GetExtendPage();
        ::SendDlgItemMessageA(page, IDC_EXT_PROVINCE, CB_SETCURSEL, 33, 0);
        // CB_SETCURSEL sends no CBN_SELCHANGE by itself. Without this message the city combo would
        // keep the list of the province from the record, 香港.
        page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_EXT_PROVINCE, CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(page.GetDlgItem(IDC_EXT_PROVINCE)));
        EXPECT_EQ(1, Count(page, IDC_EXT_CITY));
        // The new list has its first city selected right away, so province and city fit together
        // without a second choice.
        EXPECT_EQ(CString("澳门"), Text(page, IDC_EXT_CITY));
        ::SendDlgItemMessageA(page, IDC_EXT_EDUCATION, CB_SETCURSEL, 2, 0);
        EXPECT_EQ(CString("高中"), Text(page, IDC_EXT_EDUCATION));
        // Saved at this point on purpose: the change of province that follows is never saved and
        // must not show up in the stored record.
        Click(page, IDOK);
        ::SendDlgItemMessageA(page, IDC_EXT_PROVINCE, CB_SETCURSEL, 0, 0);
        page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_EXT_PROVINCE, CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(page.GetDlgItem(IDC_EXT_PROVINCE)));
        EXPECT_EQ(0, Count(page, IDC_EXT_CITY));
    });
    ASSERT_EQ(1u, Boxes().size());
    const USER_INFO stored = Stored();
    EXPECT_STREQ("澳门", stored.province);
    EXPECT_STREQ("澳门", stored.city);
    // Education is stored as the row number of its combo, 2 for 高中, while province and city are
    // stored as text.
    EXPECT_EQ(2u, stored.education);
}

}  // namespace
