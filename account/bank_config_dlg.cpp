/*
 * Edits the logout choices of a STRONGBOX_SETTINGS record through two dialogs: an options page
 * that stays open and a modal dialog that ends with OK. Each copies the record into its own
 * members, moves them to and from the controls in DoDataExchange, and writes the record back in
 * OnOK only. The record belongs to the caller and must outlive its use here. The minutes combo
 * counts as a choice just for logout type 1, and both dialogs share the helpers that map seconds
 * to combo items and back.
 */
#include "account/bank_config_dlg.h"

#include "fx/ddx.h"
#include "res/bank_res.h"
#include "shell/lobby_message.h"

#include <cstdlib>

namespace {

const char* const kMinutes[] = {"1", "3", "5", "10", "20", "30", "60"};
// Must equal the number of texts in kMinutes, since BankMinutesItem runs to this count.
constexpr int kMinuteItems = 7;
// A button's position here is the value stored as logoutType, so reordering the list would change
// the meaning of stored settings. Position 1 is the idle choice, the one that uses the minutes.
const int kRadios[] = {IDC_BANK_LOGOUT_NOW, IDC_BANK_LOGOUT_IDLE, IDC_BANK_LOGOUT_AT_EXIT};

// The radio value of the group: the index of the checked button, or the
// previous value when none is checked.
void ExchangeRadio(CDataExchange* dx, HWND dialog, int& value)
{
    if (dx->m_bSaveAndValidate) {
        for (int i = 0; i < 3; ++i) {
            if (::IsDlgButtonChecked(dialog, kRadios[i]) == BST_CHECKED)
                value = i;
        }
        return;
    }
    for (int i = 0; i < 3; ++i)
        ::CheckDlgButton(dialog, kRadios[i], i == value ? BST_CHECKED : BST_UNCHECKED);
}

// The chosen item's minutes as seconds.
uint32_t ChosenSeconds(HWND combo)
{
    char text[16] = {};
    const int item = static_cast<int>(::SendMessageA(combo, CB_GETCURSEL, 0, 0));
    // CB_GETLBTEXT takes no buffer size, so the length is checked first: 15 characters and the
    // terminator just fit. The result 0 tells the callers to leave the stored time alone.
    if (item < 0 || ::SendMessageA(combo, CB_GETLBTEXTLEN, item, 0) >= LRESULT{sizeof text})
        return 0;
    ::SendMessageA(combo, CB_GETLBTEXT, item, reinterpret_cast<LPARAM>(text));
    return static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) * 60u;
}

void Say(HWND parent, const char* text)
{
    ShowLobbyMessage(parent, {text, 0, MB_ICONINFORMATION, kLobbyCaption});
}

}  // namespace

int BankMinutesItem(uint32_t seconds, int shown)
{
    for (int i = 0; i < kMinuteItems; ++i) {
        // For example, 300 seconds matches "5" and gives item 2, while 90 seconds matches nothing
        // and gives back shown.
        if (std::strtoul(kMinutes[i], nullptr, 10) * 60u == seconds)
            return i;
    }
    return shown;
}

void FillBankMinutes(HWND combo)
{
    // DoDataExchange calls this on every transfer to the controls, so a filled combo is left as it
    // is to avoid doubled items.
    if (::SendMessageA(combo, CB_GETCOUNT, 0, 0) > 0)
        return;
    for (const char* minutes : kMinutes)
        ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(minutes));
}

// ---- Options page ----

CBankConfigDlg::CBankConfigDlg(HWND parent) : CNoneFrameDlg(IDD_BANK_CONFIG, parent)
{ }

FX_BEGIN_MESSAGE_MAP(CBankConfigDlg, CNoneFrameDlg)
FX_ON_WM_SHOWWINDOW(OnShowWindow)
FX_ON_BN_CLICKED(IDC_BANK_LOGOUT_NOW, OnChoice)
FX_ON_BN_CLICKED(IDC_BANK_LOGOUT_IDLE, OnChoice)
FX_ON_BN_CLICKED(IDC_BANK_LOGOUT_AT_EXIT, OnChoice)
FX_ON_BN_CLICKED(IDC_BANK_NO_ASK, OnChoice)
FX_ON_CBN_SELCHANGE(IDC_BANK_MINUTES, OnChoice)
FX_END_MESSAGE_MAP()

void CBankConfigDlg::SetSettings(STRONGBOX_SETTINGS* settings)
{
    m_settings = settings;
    Load();
}

void CBankConfigDlg::Load()
{
    if (!m_settings)
        return;
    // The box has the opposite sense of the record: it is checked when showLogoutDlg is 0.
    m_noAsk = m_settings->showLogoutDlg == 0 ? 1 : 0;
    m_logoutType = static_cast<int>(m_settings->logoutType);
    m_minutesItem = BankMinutesItem(m_settings->logoutTime, m_minutesItem);
}

void CBankConfigDlg::DoDataExchange(CDataExchange* dx)
{
    CNoneFrameDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_BANK_MINUTES, m_minutes);
    // The items must exist before DDX_CBIndex below selects one of them.
    if (!dx->m_bSaveAndValidate)
        FillBankMinutes(m_minutes);
    DDX_Check(dx, IDC_BANK_NO_ASK, m_noAsk);
    ExchangeRadio(dx, m_hWnd, m_logoutType);
    DDX_CBIndex(dx, IDC_BANK_MINUTES, m_minutesItem);
}

BOOL CBankConfigDlg::OnInitDialog()
{
    CNoneFrameDlg::OnInitDialog();
    UpdateData(FALSE);
    EnableControls();
    ::EnableWindow(GetDlgItem(IDOK), FALSE);
    return TRUE;
}

void CBankConfigDlg::EnableControls()
{
    // Reads the controls back first, so that the enabling follows what the user has just clicked
    // and not the last loaded values.
    UpdateData(TRUE);
    // The fixed logout choice applies only when the close does not ask, so the radios and the
    // minutes are off otherwise.
    const bool on = m_noAsk != 0;
    for (int id : kRadios)
        ::EnableWindow(GetDlgItem(id), on);
    ::EnableWindow(GetDlgItem(IDC_BANK_MINUTES), on && m_logoutType == 1);
}

void CBankConfigDlg::OnChoice()
{
    ::EnableWindow(GetDlgItem(IDOK), TRUE);
    EnableControls();
}

void CBankConfigDlg::Reload()
{
    Load();
    // The loaded values must reach the controls before EnableControls runs, because that starts by
    // reading the controls into the same members and would undo the load.
    UpdateData(FALSE);
    ::EnableWindow(GetDlgItem(IDOK), FALSE);
    EnableControls();
}

void CBankConfigDlg::OnShowWindow(BOOL show, UINT)
{
    Default();
    if (show)
        Reload();
}

void CBankConfigDlg::ShowPage(BOOL show, BOOL reload)
{
    if (!show)
        return;
    if (reload)
        Reload();
    ShowWindow(SW_SHOW);
}

void CBankConfigDlg::OnOK()
{
    if (!m_settings)
        return;
    UpdateData(TRUE);
    // The time is replaced only when it is in use. Otherwise logoutTime keeps its old value, which
    // is shown again on the next load.
    if (m_noAsk && m_logoutType == 1) {
        if (const uint32_t seconds = ChosenSeconds(m_minutes))
            m_settings->logoutTime = seconds;
    }
    m_settings->showLogoutDlg = m_noAsk ? 0 : 1;
    m_settings->logoutType = static_cast<uint32_t>(m_logoutType);
    ::EnableWindow(GetDlgItem(IDOK), FALSE);
    Say(m_hWnd, "操作成功。");
}

// ---- Close options ----

CBankLogoutDlg::CBankLogoutDlg(HWND parent) : CDialog(IDD_BANK_LOGOUT, parent)
{ }

// The at-exit button shares OnLogoutNow because both choices need just one thing here, the minutes
// combo switched off.
FX_BEGIN_MESSAGE_MAP(CBankLogoutDlg, CDialog)
FX_ON_BN_CLICKED(IDC_BANK_LOGOUT_NOW, OnLogoutNow)
FX_ON_BN_CLICKED(IDC_BANK_LOGOUT_IDLE, OnLogoutIdle)
FX_ON_BN_CLICKED(IDC_BANK_LOGOUT_AT_EXIT, OnLogoutNow)
FX_END_MESSAGE_MAP()

void CBankLogoutDlg::SetSettings(STRONGBOX_SETTINGS* settings)
{
    m_settings = settings;
    if (!settings)
        return;
    m_logoutType = static_cast<int>(settings->logoutType);
    m_minutesItem = BankMinutesItem(settings->logoutTime, m_minutesItem);
}

void CBankLogoutDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_BANK_MINUTES, m_minutes);
    DDX_Control(dx, IDC_BANK_DONT_SHOW, m_dontShowBox);
    if (!dx->m_bSaveAndValidate)
        FillBankMinutes(m_minutes);
    ExchangeRadio(dx, m_hWnd, m_logoutType);
    DDX_CBIndex(dx, IDC_BANK_MINUTES, m_minutesItem);
    DDX_Check(dx, IDC_BANK_DONT_SHOW, m_dontShow);
}

BOOL CBankLogoutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    UpdateData(FALSE);
    m_minutes.EnableWindow(m_logoutType == 1);
    return TRUE;
}

void CBankLogoutDlg::OnLogoutNow()
{
    m_minutes.EnableWindow(false);
}

void CBankLogoutDlg::OnLogoutIdle()
{
    m_minutes.EnableWindow(true);
}

void CBankLogoutDlg::OnOK()
{
    UpdateData(TRUE);
    if (m_settings) {
        // A checked box sets showLogoutDlg to 0, the same value the options page stores for its
        // no-ask box.
        m_settings->showLogoutDlg = m_dontShow ? 0 : 1;
        m_settings->logoutType = static_cast<uint32_t>(m_logoutType);
        if (m_logoutType == 1) {
            if (const uint32_t seconds = ChosenSeconds(m_minutes))
                m_settings->logoutTime = seconds;
        }
    }
    EndDialog(IDOK);
}
