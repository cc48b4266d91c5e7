/*
 * Collects and checks registration input on dialog pages that all write to one REGISTER_INFO,
 * which they hold by pointer and do not own. The record has to be handed over first; Validate then
 * returns 1 once the page's fields are in the record, or 0 when the user has to stay, and a null
 * record gives 0 as well. Refused input produces a single message and puts the focus on the field
 * concerned. Passwords and the card number stay in page strings only while one operation runs.
 */
#include "account/regist_pages.h"

#include "account/modify_page.h"
#include "account/page_fields.h"
#include "account/page_keys.h"
#include "account/region_combo.h"
#include "account/region_lists.h"
#include "core/base/result_codes.h"
#include "core/lobby/lobby_api.h"
#include "res/account_res.h"
#include "shell/lobby_message.h"
#include "shell/window_messages.h"

#include <cstdio>
#include <cstring>

namespace {

// Both bounds are inclusive: lengths 6 and 20 pass, 5 and 21 are refused. The length messages on
// the login and bank pages spell out 6-20 as fixed text, so a changed bound has to be carried into
// them by hand.
constexpr int kMinPassword = 6;
constexpr int kMaxPassword = 20;
constexpr int kUserNameQuery = 1;

const EditLimit kBaseLimits[] = {
    {IDC_REG_NAME, 12},      {IDC_REG_PASSWORD, kMaxPassword}, {IDC_REG_CONFIRM, kMaxPassword},
    {IDC_REG_REAL_NAME, 12}, {IDC_REG_ID_CARD, 18},            {IDC_REG_MOBILE, 31},
    {IDC_REG_QQ, 15},        {IDC_REG_SIGNATURE, 63},
};
const EditLimit kExtendLimits[] = {
    {IDC_REG_ZIP, 6},      {IDC_REG_ADDRESS, 63}, {IDC_REG_EMAIL, 127},
    {IDC_REG_HOMEPAGE, 255}, {IDC_REG_PHONE, 31}, {IDC_REG_MSN, 127},
};
const EditLimit kBankLimits[] = {
    {IDC_REG_BANK_PASSWORD, kMaxPassword},
    {IDC_REG_BANK_CONFIRM, kMaxPassword},
};
// Indices the platform gets: 本科 0, 大专 1, 高中 2.
const char* const kEducation[] = {"本科", "大专", "高中"};

// The code pages are named explicitly, so the answer does not depend on the ANSI code page of the
// user's system. One of the two accepting the byte is enough.
bool IsLeadByte(unsigned char byte)
{
    return ::IsDBCSLeadByteEx(936, byte) || ::IsDBCSLeadByteEx(950, byte);
}

// Plain range tests keep the answer independent of the C locale, which isalnum would consult.
bool IsAsciiLetterOrDigit(unsigned char byte)
{
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= '0' && byte <= '9');
}

}  // namespace

int ClassifyUserName(const char* name, size_t length)
{
    if (!name || length == 0)
        return USER_NAME_EMPTY;
    const auto* bytes = reinterpret_cast<const unsigned char*>(name);
    for (size_t i = 0; i < length; ++i) {
        const unsigned char byte = bytes[i];
        if (IsLeadByte(byte)) {
            if (i + 1 >= length)
                return USER_NAME_BAD_CHARACTER;
            // Stepping over the second byte keeps it from being judged as a character of its own;
            // a trail byte such as 0x5C would otherwise be refused as a backslash. For the four
            // bytes 'a' 0xB0 0xA1 '1' the loop judges indices 0, 1 and 3 and accepts the name.
            const unsigned char second = bytes[++i];
            if (byte >= 0xA1 && byte <= 0xA9)
                return USER_NAME_BAD_CHARACTER;
            if (byte == 0xD7 && second >= 0xFA && second <= 0xFE)
                return USER_NAME_BAD_CHARACTER;
            continue;
        }
        if (!IsAsciiLetterOrDigit(byte))
            return USER_NAME_BAD_CHARACTER;
    }
    return USER_NAME_ACCEPTED;
}

int CheckUserName(HWND owner, const CString& name)
{
    // Only the message is shown here; both callers put the focus back on the name field
    // themselves.
    switch (ClassifyUserName(name.GetString(), static_cast<size_t>(name.GetLength()))) {
    case USER_NAME_EMPTY:
        ShowLobbyMessage(owner, LOBBY_MESSAGE{"用户名不能为空。", 0, MB_ICONINFORMATION,
                                              kLobbyCaption});
        return 0;
    case USER_NAME_BAD_CHARACTER:
        ShowLobbyMessage(owner, LOBBY_MESSAGE{"用户名只能由汉字，英文字母或数字组成。", 0,
                                              MB_ICONWARNING, kLobbyCaption});
        return 0;
    default:
        return 1;
    }
}

// ---- CRegPage ----

CRegPage::CRegPage(UINT templateId, HWND parent) : CNoneFrameDlg(templateId, parent)
{ }

BOOL CRegPage::PreTranslateMessage(MSG* msg)
{
    if (!IsPageKey(m_hWnd, msg))
        return CNoneFrameDlg::PreTranslateMessage(msg);
    // A multi-line edit takes Enter as a new line.
    return RunPageKey(*this, msg, true);
}

void CRegPage::ShowMessage(const char* text, uint32_t code, UINT icon)
{
    ShowLobbyMessage(m_hWnd, LOBBY_MESSAGE{text, code, icon, kLobbyCaption});
}

void CRegPage::FocusEdit(int id, bool select)
{
    HWND edit = GetDlgItem(id);
    ::SetFocus(edit);
    // Selecting the whole text lets the next keystroke replace the refused entry.
    if (select)
        ::SendMessageA(edit, EM_SETSEL, 0, -1);
}

// ---- Page 0 ----

CRegWelcomeDlg::CRegWelcomeDlg(HWND parent) : CRegPage(IDD_REG_WELCOME, parent)
{ }

FX_BEGIN_MESSAGE_MAP(CRegWelcomeDlg, CRegPage)
FX_ON_WM_ERASEBKGND(OnEraseBkgnd)
FX_END_MESSAGE_MAP()

BOOL CRegWelcomeDlg::OnEraseBkgnd(HDC)
{
    // TRUE tells Windows that the background is already dealt with, so no default fill takes
    // place.
    return TRUE;
}

// ---- Page 1 ----

CRegBaseDlg::CRegBaseDlg(HWND parent) : CRegPage(IDD_REG_BASE, parent)
{ }

CRegBaseDlg::~CRegBaseDlg()
{
    WipeCopies();
}

FX_BEGIN_MESSAGE_MAP(CRegBaseDlg, CRegPage)
FX_ON_WM_SHOWWINDOW(OnShowWindow)
FX_ON_BN_CLICKED(IDC_REG_CHECK_NAME, OnCheckName)
FX_END_MESSAGE_MAP()

void CRegBaseDlg::SetConnectInfo(HOST_PORT* hosts, uint32_t hostCount, PROXY_INFO* proxy,
                                 REGISTER_INFO* record, HWND wizard)
{
    // The pointers are stored as given, so hosts, proxy and record must stay valid for as long as
    // the page can check a name or validate.
    m_hosts = hosts;
    m_hostCount = hostCount;
    m_proxy = proxy;
    m_record = record;
    m_wizard = wizard;
}

BOOL CRegBaseDlg::OnInitDialog()
{
    CRegPage::OnInitDialog();
    ApplyLimits(m_hWnd, kBaseLimits);
    // ReadControls compares the selected text with the literal "女", so an entry renamed here has
    // to be renamed there too.
    HWND sex = GetDlgItem(IDC_REG_SEX);
    ::SendMessageA(sex, CB_RESETCONTENT, 0, 0);
    ::SendMessageA(sex, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("男"));
    ::SendMessageA(sex, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("女"));
    ::SendMessageA(sex, CB_SETCURSEL, 0, 0);
    return TRUE;
}

void CRegBaseDlg::OnShowWindow(BOOL show, UINT)
{
    // The default handling runs first; the focus moves to the name field only when the page is
    // being shown, not when it is hidden.
    Default();
    if (show)
        ::SetFocus(GetDlgItem(IDC_REG_NAME));
}

void CRegBaseDlg::ReadControls()
{
    m_name = GetDlgItemText(IDC_REG_NAME);
    m_password = GetDlgItemText(IDC_REG_PASSWORD);
    m_confirm = GetDlgItemText(IDC_REG_CONFIRM);
    m_realName = GetDlgItemText(IDC_REG_REAL_NAME);
    m_idCard = GetDlgItemText(IDC_REG_ID_CARD);
    m_mobile = GetDlgItemText(IDC_REG_MOBILE);
    m_qq = GetDlgItemText(IDC_REG_QQ);
    m_signature = GetDlgItemText(IDC_REG_SIGNATURE);
    // Anything but "女" counts as male, including an empty selection.
    m_male = ComboText(GetDlgItem(IDC_REG_SEX)).Compare("女") != 0;
}

// The page keeps no copy of a password or identity-card number once an
// operation has returned: the record holds them.
void CRegBaseDlg::WipeCopies()
{
    WipeString(m_password);
    WipeString(m_confirm);
    WipeString(m_idCard);
}

void CRegBaseDlg::OnCheckName()
{
    ReadControls();
    // ReadControls fetches every field of the page, but the name check needs only m_name, so the
    // passwords and the card number are dropped before any message box or platform call can keep
    // this method waiting.
    WipeCopies();
    if (!CheckUserName(m_hWnd, m_name)) {
        ::SetFocus(GetDlgItem(IDC_REG_NAME));
        return;
    }
    ::EnableWindow(GetDlgItem(IDC_REG_CHECK_NAME), FALSE);
    ::SendMessageA(m_wizard, WM_REGIST_ENABLE_PAGING, 0, 0);
    // The check button and the wizard's paging are off from here until the end of the method.
    // Every outcome of the call has to reach the two lines that switch them on again, so an early
    // return added below would leave the wizard stuck.
    int32_t taken = 0;
    // The local copy keeps the pointer passed to the call valid even if m_name is assigned again
    // in the meantime.
    const std::string name = m_name.str();
    const uint32_t result = LC_TestUserExists(m_hosts, m_hostCount, m_proxy, kUserNameQuery,
                                              name.c_str(), &taken, m_wizard);
    // The error code is looked at before taken, which says something about the name only when the
    // call succeeded. A cancelled check ends without a message.
    if (result != 0) {
        if (result != LR_CANCELLED)
            ShowMessage("用户名检测失败。", result);
    } else if (taken) {
        ShowMessage("用户名已经存在。");
        ::SetFocus(GetDlgItem(IDC_REG_NAME));
        // Clearing the field makes the user type another name; a failed or cancelled check leaves
        // the text as it was.
        SetDlgItemText(IDC_REG_NAME, "");
    } else {
        ShowMessage("用户名不存在，可以注册。");
    }
    ::EnableWindow(GetDlgItem(IDC_REG_CHECK_NAME), TRUE);
    ::SendMessageA(m_wizard, WM_REGIST_ENABLE_PAGING, 1, 0);
}

int CRegBaseDlg::Validate(int)
{
    // The chain stops at the first field that fails, so the user sees one message at a time. The
    // record is written only in the last branch, which means a refused page leaves the record
    // exactly as it was.
    ReadControls();
    int accepted = 0;
    if (!CheckUserName(m_hWnd, m_name)) {
        ::SetFocus(GetDlgItem(IDC_REG_NAME));
    } else if (m_password.GetLength() < kMinPassword || m_password.GetLength() > kMaxPassword) {
        ShowMessage("密码长度应为6-20位。");
        FocusEdit(IDC_REG_PASSWORD, true);
    } else if (m_confirm.Compare(m_password) != 0) {
        ShowMessage("两次输入的密码不一致，请重新输入。");
        FocusEdit(IDC_REG_CONFIRM, true);
    } else if (m_realName.IsEmpty()) {
        ShowMessage("真实姓名不能为空。");
        FocusEdit(IDC_REG_REAL_NAME, false);
    } else if (m_mobile.IsEmpty()) {
        ShowMessage("移动电话不能为空。");
        FocusEdit(IDC_REG_MOBILE, false);
    } else if (m_qq.IsEmpty()) {
        ShowMessage("QQ号码不能为空。");
        FocusEdit(IDC_REG_QQ, false);
    } else if (const int card = CheckIdCardNumber(m_idCard.GetString()); card != ID_CARD_VALID) {
        // The card number is tested last among the fields, and being under age gets its own text
        // because the number itself may be well formed. Every other result that is not
        // ID_CARD_VALID shares the general message.
        ShowMessage(card == ID_CARD_UNDER_AGE ? "您未满18周岁，不能注册账号。"
                                              : "无效的身份证号码。");
        FocusEdit(IDC_REG_ID_CARD, true);
    } else if (m_record) {
        USER_INFO& user = m_record->user;
        CopyField(user.realName, m_realName);
        CopyField(user.idCard, m_idCard);
        CopyField(m_record->userName, m_name);
        CopyField(m_record->password, m_password);
        CopyField(user.signature, m_signature);
        user.male = m_male ? 1 : 0;
        CopyField(user.qq, m_qq);
        CopyField(user.mobile, m_mobile);
        accepted = 1;
    }
    // Accepted and refused input both pass through here, so no branch above may return by itself;
    // the passwords and card number would stay in the members.
    WipeCopies();
    return accepted;
}

// ---- Page 2 ----

CRegExtendDlg::CRegExtendDlg(HWND parent) : CRegPage(IDD_REG_EXTEND, parent)
{ }

FX_BEGIN_MESSAGE_MAP(CRegExtendDlg, CRegPage)
FX_ON_CBN_SELCHANGE(IDC_REG_PROVINCE, OnProvinceChanged)
FX_END_MESSAGE_MAP()

BOOL CRegExtendDlg::OnInitDialog()
{
    CRegPage::OnInitDialog();
    ApplyLimits(m_hWnd, kExtendLimits);
    HWND education = GetDlgItem(IDC_REG_EDUCATION);
    ::SendMessageA(education, CB_RESETCONTENT, 0, 0);
    for (const char* item : kEducation)
        ::SendMessageA(education, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    ::SendMessageA(education, CB_SETCURSEL, 0, 0);
    FillRegionCombo(GetDlgItem(IDC_REG_COUNTRY), kCountryList);
    FillRegionCombo(GetDlgItem(IDC_REG_PROVINCE), kProvinceList);
    // City list 0 belongs to province index 0; OnProvinceChanged replaces it as soon as another
    // province is picked.
    FillRegionCombo(GetDlgItem(IDC_REG_CITY), kCityLists[0]);
    return TRUE;
}

void CRegExtendDlg::OnProvinceChanged()
{
    const int index =
        static_cast<int>(::SendDlgItemMessageA(m_hWnd, IDC_REG_PROVINCE, CB_GETCURSEL, 0, 0));
    // The position in the province combo is used directly as the index into kCityLists, so
    // kProvinceList and kCityLists must keep the same order. Without a selection CB_GETCURSEL
    // gives CB_ERR, which is -1, and the city list stays unchanged.
    if (index >= 0 && index < kProvinceCount)
        FillRegionCombo(GetDlgItem(IDC_REG_CITY), kCityLists[index]);
}

int CRegExtendDlg::Validate(int)
{
    const CString email = GetDlgItemText(IDC_REG_EMAIL);
    if (!m_record)
        return 0;
    // This is set before the e-mail check, so the mask is 3 even after the page has been refused.
    m_record->partMask = 3;
    // An empty e-mail is allowed and only a filled one has to be well formed. It is the only field
    // tested here; the others are copied as they are, and nothing is copied before this test has
    // passed.
    if (!email.IsEmpty() && !IsValidEmail(email.GetString())) {
        ShowMessage("请输入正确的Email。");
        FocusEdit(IDC_REG_EMAIL, true);
        return 0;
    }
    USER_INFO& user = m_record->user;
    CopyField(user.email, email);
    CopyField(user.msn, GetDlgItemText(IDC_REG_MSN));
    CopyField(user.homepage, GetDlgItemText(IDC_REG_HOMEPAGE));
    // The list is sorted in the platform's order, so the index is the value.
    const LRESULT education =
        ::SendDlgItemMessageA(m_hWnd, IDC_REG_EDUCATION, CB_GETCURSEL, 0, 0);
    // With "高中" selected the value is 2. No selection is stored as 0, which is also the value of
    // the first entry.
    user.education = education == CB_ERR ? 0u : static_cast<uint32_t>(education);
    CopyField(user.country, ComboText(GetDlgItem(IDC_REG_COUNTRY)));
    CopyField(user.province, ComboText(GetDlgItem(IDC_REG_PROVINCE)));
    CopyField(user.city, ComboText(GetDlgItem(IDC_REG_CITY)));
    CopyField(user.phone, GetDlgItemText(IDC_REG_PHONE));
    CopyField(user.zipCode, GetDlgItemText(IDC_REG_ZIP));
    CopyField(user.address, GetDlgItemText(IDC_REG_ADDRESS));
    return 1;
}

// ---- Page 3 ----

CRegBankDlg::CRegBankDlg(HWND parent) : CRegPage(IDD_REG_BANK, parent)
{ }

BOOL CRegBankDlg::OnInitDialog()
{
    CRegPage::OnInitDialog();
    ApplyLimits(m_hWnd, kBankLimits);
    // The strongbox starts empty; the field only shows it.
    const int64_t beans = 0;
    char text[32];
    // The longest 64-bit value takes 20 characters with its sign, so 32 bytes leave room for the
    // terminator.
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(beans));
    SetDlgItemText(IDC_REG_BEANS, text);
    return TRUE;
}

int CRegBankDlg::Validate(int)
{
    if (!m_record)
        return 0;
    CString password = GetDlgItemText(IDC_REG_BANK_PASSWORD);
    CString confirm = GetDlgItemText(IDC_REG_BANK_CONFIRM);
    // An earlier visit to this page may have stored a password. Resetting the flag and the buffer
    // first means that going back, emptying the field and moving on withdraws the strongbox
    // request, and that a refused entry leaves no old password behind.
    m_record->createBank = 0;
    SecureZeroMemory(m_record->bankPassword, sizeof m_record->bankPassword);
    int accepted = 1;
    // An empty password means that no strongbox is wanted and is accepted whatever the
    // confirmation field holds, leaving createBank at 0.
    if (password.IsEmpty()) {
        accepted = 1;
    } else if (password.GetLength() < kMinPassword || password.GetLength() > kMaxPassword) {
        ShowMessage("密码长度应为6-20位。");
        FocusEdit(IDC_REG_BANK_PASSWORD, true);
        accepted = 0;
    } else if (confirm.Compare(password) != 0) {
        ShowMessage("两次输入的密码不一致。");
        FocusEdit(IDC_REG_BANK_CONFIRM, true);
        accepted = 0;
    } else {
        // The flag is raised only together with a password that passed both tests, so createBank 1
        // implies a filled bankPassword.
        CopyField(m_record->bankPassword, password);
        m_record->createBank = 1;
    }
    // The branches above set accepted instead of returning, so that both local copies are wiped on
    // each of these paths.
    WipeString(password);
    WipeString(confirm);
    return accepted;
}

// ---- Pages 4 and 5 ----

CRegProgressDlg::CRegProgressDlg(HWND parent) : CRegPage(IDD_REG_PROGRESS, parent)
{ }

CRegFinishDlg::CRegFinishDlg(HWND parent) : CRegPage(IDD_REG_FINISH, parent)
{ }

// The texts go straight into the page's controls and are not applied again later, so the page's
// window must exist before this is called. A null name is shown as empty text.
void CRegFinishDlg::SetResult(const char* userName, uint64_t userId)
{
    m_userName = userName ? userName : "";
    m_userId = userId;
    // The largest 64-bit id has 20 digits, so 24 bytes hold it with its terminator.
    char id[24];
    std::snprintf(id, sizeof id, "%llu", static_cast<unsigned long long>(userId));
    SetDlgItemText(IDC_REG_RESULT_NAME, m_userName);
    SetDlgItemText(IDC_REG_RESULT_ID, id);
}
