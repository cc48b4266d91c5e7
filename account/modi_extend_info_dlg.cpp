/*
 * Edits the extended profile and, once only, the protection details: real name, ID card, mobile
 * and QQ. SetUserInfo decides whether those details are locked, and m_locked together with
 * m_checked then governs which edits are enabled, what Save checks and what RunOperation sends.
 * While locked, the four members hold a mask instead of data, so they must never be copied into
 * the record. SetUserInfo has to run before OnInitDialog, which is where the record reaches the
 * controls.
 */
#include "account/modi_extend_info_dlg.h"

#include "account/page_fields.h"
#include "account/region_combo.h"
#include "account/region_lists.h"
#include "core/lobby/lobby_api.h"
#include "fx/ddx.h"
#include "res/account_res.h"

#include <cstring>

namespace {

const char kMask[] = "******";
// Indices exchanged with the platform: 本科 0, 大专 1, 高中 2.
const char* const kEducation[] = {"本科", "大专", "高中"};
constexpr double kProfileDate = 2.0;

const EditLimit kLimits[] = {
    {IDC_EXT_REAL_NAME, 12}, {IDC_EXT_ID_CARD, 18}, {IDC_EXT_MOBILE, 31}, {IDC_EXT_QQ, 15},
    {IDC_EXT_ZIP, 6},        {IDC_EXT_ADDRESS, 63}, {IDC_EXT_EMAIL, 127}, {IDC_EXT_HOMEPAGE, 255},
    {IDC_EXT_PHONE, 31},     {IDC_EXT_MSN, 127},
};
const int kProtectionEdits[] = {IDC_EXT_REAL_NAME, IDC_EXT_ID_CARD, IDC_EXT_MOBILE, IDC_EXT_QQ};

// The first item that begins with the text, else 0.
int FindPrefix(HWND combo, const CString& text)
{
    // A start index of -1 makes the search begin at the first item. Matching by prefix lets a
    // stored "北京" find an item such as "北京市".
    const LRESULT found =
        ::SendMessageA(combo, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.GetString()));
    return found == CB_ERR ? 0 : static_cast<int>(found);
}

}  // namespace

CModiExtendInfoDlg::CModiExtendInfoDlg(HWND parent) : CModifyPage(IDD_MODI_EXTEND_INFO, parent)
{ }

CModiExtendInfoDlg::~CModiExtendInfoDlg()
{
    WipeString(m_idCard);
    WipeString(m_realName);
}

FX_BEGIN_MESSAGE_MAP(CModiExtendInfoDlg, CModifyPage)
FX_ON_BN_CLICKED(IDC_EXT_PROTECT, OnProtectClicked)
FX_ON_CBN_SELCHANGE(IDC_EXT_PROVINCE, OnProvinceChanged)
FX_END_MESSAGE_MAP()

void CModiExtendInfoDlg::SetUserInfo(USER_INFO* info)
{
    m_info = info;
    // Both fields must be filled for the lock; a record with a name but no ID card stays open for
    // entry.
    if (info && info->realName[0] && info->idCard[0]) {
        m_locked = 1;
        m_checked = 1;
        SetMask();
    }
}

void CModiExtendInfoDlg::SetMask()
{
    m_realName = kMask;
    m_idCard = kMask;
    m_mobile = kMask;
    m_qq = kMask;
}

void CModiExtendInfoDlg::FillCities(int province)
{
    // CB_GETCURSEL gives -1 when nothing is selected, and that must not index the table. Row n of
    // the province combo belongs to kCityLists[n], so both lists must keep the same order.
    const bool known = province >= 0 && province < kProvinceCount;
    FillRegionCombo(GetDlgItem(IDC_EXT_CITY), known ? kCityLists[province] : "");
}

BOOL CModiExtendInfoDlg::OnInitDialog()
{
    CModifyPage::OnInitDialog();
    ApplyLimits(m_hWnd, kLimits);
    HWND education = GetDlgItem(IDC_EXT_EDUCATION);
    ::SendMessageA(education, CB_RESETCONTENT, 0, 0);
    for (const char* item : kEducation)
        ::SendMessageA(education, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));

    HWND country = GetDlgItem(IDC_EXT_COUNTRY);
    HWND province = GetDlgItem(IDC_EXT_PROVINCE);
    HWND city = GetDlgItem(IDC_EXT_CITY);
    FillRegionCombo(country, kCountryList);
    FillRegionCombo(province, kProvinceList);
    // Gives the city combo the first province's cities even when there is no record to load.
    FillCities(0);

    if (m_info) {
        m_msn = FieldText(m_info->msn);
        m_education = static_cast<int>(m_info->education);
        m_homepage = FieldText(m_info->homepage);
        m_phone = FieldText(m_info->phone);
        m_address = FieldText(m_info->address);
        m_zip = FieldText(m_info->zipCode);
        m_email = FieldText(m_info->email);

        // The order matters: the province is found first, then its cities are loaded, and only
        // then can the stored city be searched for. CB_SETCURSEL sends no CBN_SELCHANGE, so
        // OnProvinceChanged does not run here and FillCities is called directly.
        const int provinceIndex = FindPrefix(province, FieldText(m_info->province));
        ::SendMessageA(province, CB_SETCURSEL, static_cast<WPARAM>(provinceIndex), 0);
        FillCities(provinceIndex);
        const int cityIndex = FindPrefix(city, FieldText(m_info->city));
        ::SendMessageA(city, CB_SETCURSEL, static_cast<WPARAM>(cityIndex), 0);
    }

    UpdateProtectionControls();
    UpdateData(FALSE);
    return TRUE;
}

void CModiExtendInfoDlg::DoDataExchange(CDataExchange* dx)
{
    CModifyPage::DoDataExchange(dx);
    DDX_Check(dx, IDC_EXT_PROTECT, m_checked);
    DDX_Text(dx, IDC_EXT_REAL_NAME, m_realName);
    DDX_Text(dx, IDC_EXT_ID_CARD, m_idCard);
    DDX_Text(dx, IDC_EXT_MOBILE, m_mobile);
    DDX_Text(dx, IDC_EXT_QQ, m_qq);
    DDX_Text(dx, IDC_EXT_ZIP, m_zip);
    DDX_Text(dx, IDC_EXT_ADDRESS, m_address);
    DDX_CBIndex(dx, IDC_EXT_EDUCATION, m_education);
    DDX_Text(dx, IDC_EXT_EMAIL, m_email);
    DDX_Text(dx, IDC_EXT_HOMEPAGE, m_homepage);
    DDX_Text(dx, IDC_EXT_PHONE, m_phone);
    DDX_Text(dx, IDC_EXT_MSN, m_msn);
    // The region combos keep their own selection; saving reads their texts.
    if (dx->m_bSaveAndValidate) {
        m_country = ComboText(GetDlgItem(IDC_EXT_COUNTRY));
        m_province = ComboText(GetDlgItem(IDC_EXT_PROVINCE));
        m_city = ComboText(GetDlgItem(IDC_EXT_CITY));
    }
}

void CModiExtendInfoDlg::UpdateProtectionControls()
{
    // Unlocked and ticked enables the four edits; unlocked and unticked leaves just the check box
    // usable; locked disables all five controls.
    const bool editable = !m_locked && m_checked;
    ::EnableWindow(GetDlgItem(IDC_EXT_PROTECT), !m_locked);
    for (int id : kProtectionEdits)
        ::EnableWindow(GetDlgItem(id), editable);
}

void CModiExtendInfoDlg::OnProtectClicked()
{
    if (m_locked)
        return;
    // Brings the new tick into m_checked, which UpdateProtectionControls reads.
    UpdateData(TRUE);
    UpdateProtectionControls();
}

void CModiExtendInfoDlg::OnProvinceChanged()
{
    FillCities(static_cast<int>(::SendDlgItemMessageA(m_hWnd, IDC_EXT_PROVINCE, CB_GETCURSEL, 0, 0)));
}

// The focus is set after the message, so the user ends up in the field to correct. With selectAll,
// typing replaces the whole entry.
void CModiExtendInfoDlg::FailAt(const char* text, int control, bool selectAll)
{
    ShowMessage(text);
    HWND edit = GetDlgItem(control);
    ::SetFocus(edit);
    if (selectAll)
        ::SendMessageA(edit, EM_SETSEL, 0, -1);
}

void CModiExtendInfoDlg::Save()
{
    UpdateData(TRUE);
    // Checks newly entered details only; when locked, the members hold "******", which is no ID
    // card number. The first failure ends the save before anything is sent.
    if (m_checked && !m_locked) {
        if (m_realName.IsEmpty()) {
            FailAt("真实姓名不能为空。", IDC_EXT_REAL_NAME, false);
            return;
        }
        if (m_mobile.IsEmpty()) {
            FailAt("移动电话不能为空。", IDC_EXT_MOBILE, false);
            return;
        }
        if (m_qq.IsEmpty()) {
            FailAt("QQ号码不能为空。", IDC_EXT_QQ, false);
            return;
        }
        switch (CheckIdCardNumber(m_idCard)) {
        case ID_CARD_INVALID:
            // Clears the member only; the edit keeps its text, and the next Save reads it again
            // through UpdateData.
            WipeString(m_idCard);
            FailAt("无效的身份证号码。", IDC_EXT_ID_CARD, true);
            return;
        case ID_CARD_UNDER_AGE:
            WipeString(m_idCard);
            FailAt("您未满18周岁，不能注册账号。", IDC_EXT_ID_CARD, true);
            return;
        default:
            break;
        }
    }
    // Applies whether or not protection is ticked; an empty address is accepted.
    if (!m_email.IsEmpty() && !IsValidEmail(m_email)) {
        FailAt("请输入正确的Email。", IDC_EXT_EMAIL, true);
        return;
    }
    int result = 0;
    const bool ok = Run(13, "正在设置用户信息...", &result);
    // Must wait until Run has returned, since RunOperation copies m_idCard. After a successful
    // entry m_locked is already 1 and the member holds the mask, so nothing is wiped then.
    if (!m_locked)
        WipeString(m_idCard);
    if (ok)
        ShowMessage("修改成功。");
    else
        ShowMessage("设置用户信息失败。", static_cast<uint32_t>(result));
}

int CModiExtendInfoDlg::RunOperation(int operation)
{
    if (operation != 13 || !m_info)
        return -1;
    // Edits go into a copy, so a failed call leaves *m_info as it was, and fields this page does
    // not set keep their stored values.
    USER_INFO local = *m_info;
    // Protection information goes out only when the user entered it now;
    // while it is locked, or not entered, the stored values are sent.
    const bool entering = !m_locked && m_checked;
    if (entering) {
        CopyField(local.realName, m_realName);
        CopyField(local.idCard, m_idCard);
        CopyField(local.mobile, m_mobile);
        CopyField(local.qq, m_qq);
    }
    CopyField(local.email, m_email);
    CopyField(local.msn, m_msn);
    CopyField(local.homepage, m_homepage);
    // With no selection the index is -1, which would become a huge unsigned value; 0 is sent
    // instead.
    local.education = static_cast<uint32_t>(m_education < 0 ? 0 : m_education);
    CopyField(local.country, m_country);
    CopyField(local.province, m_province);
    CopyField(local.city, m_city);
    CopyField(local.phone, m_phone);
    CopyField(local.zipCode, m_zip);
    CopyField(local.address, m_address);
    local.date = kProfileDate;

    const uint32_t result = LC_SetUserInfo(USER_PART_BASIC | USER_PART_EXTENDED, local, m_hWnd);
    if (result == 0) {
        *m_info = local;
        // Details accepted now lock the page at once. SetMask precedes UpdateData(FALSE), which
        // replaces the typed text in the edits with the mask.
        if (entering) {
            m_locked = 1;
            SetMask();
            UpdateProtectionControls();
            UpdateData(FALSE);
        }
    }
    // The copy holds the real name and ID card in clear text. Unlike a plain memset, this call is
    // not optimized away, and it runs after success and failure alike.
    SecureZeroMemory(&local, sizeof local);
    return static_cast<int>(result);
}
