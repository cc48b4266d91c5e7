// The login dialog's window: creation, the controls it fills from the
// settings, the advanced toggle, the proxy choice, remembered accounts,
// registration, painting and skinning. The login itself is in
// login_flow.cpp.
#include "shell/login/login_dlg.h"

#include "account/regist_dlg.h"
#include "core/lobby/lobby_api.h"
#include "fx/app.h"
#include "fx/ddx.h"
#include "fx/gdi.h"
#include "outside/glazel/include/glazel_controls.h"
#include "res/shell_res.h"
#include "shell/controls/skin_images.h"
#include "shell/html_view.h"
#include "shell/skin_engine.h"
#include "shell/window_messages.h"

#include <winsock2.h>
#include <objbase.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The order is the login style number used throughout: tab 0 matches saved accounts by name, tab 1
// by ID.
const char* const kStyleNames[] = {"用户名", "用户ID"};
// The position in this list is the proxy choice: 0 none, 1 the IE settings, 2 HTTP, 3 SOCKS5. The
// handlers below compare against these numbers, so reordering or inserting an entry means changing
// them too.
const char* const kProxyTypes[] = {"不使用代理", "IE代理设置", "HTTP", "SOCKS5"};
const DWORD kStyleTabBits = 0x204;
// Passed to strncmp in ShowSavedPassword, so two texts that agree in their first 50 characters
// count as the same account.
const int kAccountCompareLength = 50;

}  // namespace

// Takes the proxy choice less one, as GetProxyInfo passes it, and gives the type number for
// UPD_PROXY_INFO. IE (choice 1) arrives as 0 and becomes 4, HTTP (choice 2) stays 1, and SOCKS5
// (choice 3) arrives as 2 and becomes 3. Other values pass through unchanged.
int MapProxyType(int type)
{
    switch (type) {
    case 0: return 4;
    case 1: return 1;
    case 2: return 3;
    default: return type;
    }
}

CLoginDlg::CLoginDlg(HWND parent) : CDialog(IDD_LOGIN, parent)
{ }

// The style tab lives until here unless its creation failed. The advert is normally gone already,
// because OnDestroy deletes it and clears the pointer, which makes the second delete harmless.
CLoginDlg::~CLoginDlg()
{
    delete m_styleTab;
    delete m_advert;
}

FX_BEGIN_MESSAGE_MAP(CLoginDlg, CDialog)
FX_ON_WM_PAINT(OnPaint)
FX_ON_WM_QUERYDRAGICON(OnQueryDragIcon)
FX_ON_WM_NCPAINT(OnNcPaint)
FX_ON_WM_DESTROY(OnDestroy)
FX_ON_WM_MOVE(OnMove)
FX_ON_WM_WINDOWPOSCHANGING(OnWindowPosChanging)
FX_ON_BN_CLICKED(IDC_LOGIN_ADVANCED, OnAdvanced)
FX_ON_BN_CLICKED(IDC_LOGIN_OK, OnLoginClicked)
FX_ON_BN_CLICKED(IDC_LOGIN_EXIT, OnExit)
FX_ON_CBN_SELENDOK(IDC_LOGIN_PROXY_TYPE, OnProxyTypeSelected)
FX_ON_MESSAGE(WM_LOBBY_EVENT, OnLobbyEvent)
FX_ON_MESSAGE(WM_LOGIN_AUTOLOGIN, OnAutoLogin)
FX_ON_MESSAGE(WM_LOGIN_STYLE_APPLY, OnLoginStyleApply)
FX_ON_MESSAGE(WM_UPD_CHECK_CANCEL, OnUpgradeCheckCancel)
FX_ON_MESSAGE(WM_UPD_CHECK_CANCEL_FILE, OnUpgradeCheckCancel)
FX_ON_MESSAGE(WM_UPD_SELECT_FILES, OnUpgradeSelectFiles)
FX_ON_MESSAGE(WM_UPD_SHOW_DOWNLOAD, OnUpgradeShowDownload)
FX_END_MESSAGE_MAP()

CString CLoginDlg::GetExeDir()
{
    // One byte more than the call is told about, and zeroed, so the path stays terminated even
    // when it is cut at 1024.
    char path[1025] = {};
    ::GetModuleFileNameA(nullptr, path, 1024);
    CString folder = path;
    // The result has no trailing backslash: "C:\Lobby\a.exe" gives "C:\Lobby". A path without a
    // backslash is returned whole.
    int slash = folder.ReverseFind('\\');
    return slash >= 0 ? folder.Left(slash) : folder;
}

// Prefers the frame set on the dialog and otherwise tries the application's main window. The
// result is null when that window is missing or is not a CLoginFrame, so callers have to test it.
CLoginFrame* CLoginDlg::Frame() const
{
    if (m_frame)
        return m_frame;
    CWinApp* app = FxGetApp();
    return app ? dynamic_cast<CLoginFrame*>(app->m_pMainWnd) : nullptr;
}

void CLoginDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_LOGIN_SEPARATOR, m_separator);
    DDX_Control(dx, IDC_LOGIN_ADVANCED, m_advanced);
    DDX_Control(dx, IDC_LOGIN_PROGRESS, m_progress);
    DDX_Control(dx, IDC_LOGIN_SERVER, m_server);
    DDX_Control(dx, IDC_LOGIN_PROXY_HOST, m_proxyServerEdit);
    DDX_Control(dx, IDC_LOGIN_PROXY_PORT, m_proxyPortEdit);
    DDX_Control(dx, IDC_LOGIN_PROXY_USER, m_proxyUserEdit);
    DDX_Control(dx, IDC_LOGIN_PROXY_PASSWORD, m_proxyPasswordEdit);
    DDX_Control(dx, IDC_LOGIN_PROXY_TYPE, m_proxyType);
    DDX_Control(dx, IDC_LOGIN_OK, m_login);
    DDX_Control(dx, IDC_LOGIN_EXIT, m_exit);
    // These four members are a copy of the edits that is current only right after UpdateData.
    // OnInitDialog writes them out before ShowStoredConnection puts the stored texts straight into
    // the edits; in the other order the members would overwrite those texts. OnRegister reads them
    // back before using them.
    DDX_Text(dx, IDC_LOGIN_PROXY_HOST, m_proxyServerText);
    DDX_Text(dx, IDC_LOGIN_PROXY_PORT, m_proxyPortText);
    DDX_Text(dx, IDC_LOGIN_PROXY_USER, m_proxyUserText);
    DDX_Text(dx, IDC_LOGIN_PROXY_PASSWORD, m_proxyPasswordText);
}

BOOL CLoginDlg::OnInitDialog()
{
    // 1. Framework initialisation (binds the controls).
    CDialog::OnInitDialog();
    m_progress.SetRange(0, 100);
    // The template's initial lists.
    m_server.ResetContent();
    // The automatic choice has to be item 0: the cached servers of step 9 are appended after it,
    // and ShowStoredConnection falls back to index 0 when no choice can be read.
    m_server.AddString("自动");
    m_proxyType.ResetContent();
    for (const char* type : kProxyTypes)
        m_proxyType.AddString(type);

    // 2. Fold.
    m_fullRect = GetWindowRect();
    // Hidden but still placed: its bottom edge marks where the folded dialog ends, and
    // ToggleAdvanced reads it from the window.
    m_separator.ShowWindow(SW_HIDE);
    // m_fullRect was taken just above, so the heights are equal and this first toggle folds the
    // dialog. The folded rectangle must be read after it.
    ToggleAdvanced();
    m_captionWnd = this;
    m_separatorRect = m_separator.GetWindowRect();
    m_foldedRect = GetWindowRect();

    // 3. Icon, Winsock and COM for the dialog's lifetime.
    m_icon = ::LoadIconA(FxGetResourceModule(), MAKEINTRESOURCEA(IDI_LOBBY));
    if (!m_icon)
        m_icon = ::LoadIconA(nullptr, IDI_APPLICATION);
    SetIcon(m_icon, true);
    SetIcon(m_icon, false);
    WSADATA wsa;
    // The result is remembered so that OnDestroy calls WSACleanup only for a startup that
    // succeeded.
    m_winsockStarted = ::WSAStartup(MAKEWORD(2, 2), &wsa) == 0;
    // SUCCEEDED also accepts S_FALSE, returned when COM is already initialised on this thread, and
    // that case needs its CoUninitialize as well. A failure, such as a different threading model
    // already in force, must not be balanced.
    m_comStarted = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));

    // 4. Advert pane.
    m_advert = new CSkinHtmlView;
    m_advert->SetNoScroll(1);
    m_advert->Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 10, 10), m_hWnd,
                     IDC_LOGIN_ADVERT);
    // The pane starts on a blank page; step 7 navigates on only if the settings hold an advert
    // address.
    m_advert->Navigate("about:blank");

    // 5. Account page, its client area at 7, 135.
    m_page.SetOwner(this);
    m_page.Create(IDD_LOGIN_TAB_NAME, m_hWnd);
    CRect pageRect = m_page.GetWindowRect();
    CPoint pageClient(0, 0);
    m_page.ClientToScreen(&pageClient);
    // SetWindowPos places the outer window, so the thickness of the page's frame is subtracted to
    // bring its client area to 7, 135. With a frame of 2 pixels on the left and top, the window
    // goes to 5, 133.
    m_page.SetWindowPos(nullptr, 7 - (pageClient.x - pageRect.left),
                        135 - (pageClient.y - pageRect.top), 0, 0,
                        SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A modeless page is not shown by a modal loop of its own.
    m_page.ShowWindow(SW_SHOWNA);

    // 6. Style tab through the skin engine.
    CSkinEngine* engine = GetSkinImageEngine();
    m_styleTab = new CSkinTabCtrl;
    RECT tabRect = {11, 114, 194, 136};
    HWND tab = engine && engine->SkinEngineCreateControl
        ? engine->SkinEngineCreateControl(m_styleTab, "tabctrl", m_hWnd,
                                          WS_CHILD | WS_VISIBLE | kStyleTabBits,
                                          IDC_LOGIN_STYLE_TAB, &tabRect, nullptr)
        : nullptr;
    // Reached when there is no skin engine, when it lacks the create function, or when creation
    // fails. The pointer must be cleared along with the delete, because the other methods test
    // m_styleTab to learn whether there is a tab.
    if (!tab) {
        delete m_styleTab;
        m_styleTab = nullptr;
        return -1;
    }
    m_styleTab->InsertItem(0, kStyleNames[0]);
    m_styleTab->InsertItem(1, kStyleNames[1]);

    // 7. System.ini and the advert page.
    m_settings.SetFolder(GetExeDir());
    CString advert = m_settings.ReadAdvertUrl();
    if (!advert.IsEmpty())
        m_advert->Navigate(advert);

    // 8. config.ini and the remembered accounts.
    LoadAccounts("UserKey");

    // 9. Cached login servers.
    for (const CString& name : m_settings.ReadServerNames())
        m_server.AddString(name);

    // 10. First choices and the Caps Lock warnings.
    SelectStyleTab(0);
    // Starts with no proxy and the four proxy fields disabled. ShowStoredConnection relies on
    // this, since it enables them for HTTP and SOCKS5 but does not disable them for the other
    // choices.
    m_proxyType.SetCurSel(0);
    m_proxyServerEdit.EnableWindow(false);
    m_proxyPortEdit.EnableWindow(false);
    m_proxyUserEdit.EnableWindow(false);
    m_proxyPasswordEdit.EnableWindow(false);
    m_proxyPasswordEdit.SetCapsWarning(TRUE);
    m_page.m_password.SetCapsWarning(TRUE);
    // Limits that keep every stored text within its field.
    m_page.m_account.LimitText(LOGIN_TEXT_LIMIT);
    m_page.m_password.SetLimitText(LOGIN_PASSWORD_LIMIT);
    m_proxyServerEdit.SetLimitText(LOGIN_TEXT_LIMIT);
    m_proxyPortEdit.SetLimitText(LOGIN_TEXT_LIMIT);
    m_proxyUserEdit.SetLimitText(LOGIN_TEXT_LIMIT);
    m_proxyPasswordEdit.SetLimitText(LOGIN_PROXY_PASSWORD_LIMIT);

    // 11. Members into the controls.
    UpdateData(FALSE);

    // 12. Terms.
    m_page.m_agree.SetCheck(BST_CHECKED);
    m_page.m_termsLink.SetLinkText("同意条款");
    m_page.m_termsLink.SetLinkURL(m_settings.ReadClauseUrl());

    // 13. Remembered accounts.
    m_page.m_account.ResetContent();
    for (const SAVED_ACCOUNT& account : m_settings.GetAccounts())
        m_page.m_account.AddString(account.name);
    m_page.m_account.SetCurSel(0);

    // 14.
    ShowStoredConnection();

    // 15. Tips.
    m_tips.Create(m_hWnd);
    // The tips stay inactive while the tools are being added.
    m_tips.Activate(false);
    m_tips.SetMaxTipWidth(400);
    m_tips.AddTool(m_page.m_clearRecords, "将保存在本地的登录信息清楚");
    m_tips.AddTool(m_page.m_remember, "将密码保存在本地，下次无需再输入");
    m_tips.Activate(true);

    // 16.
    CSkinChangeListener::Attach(&g_skinListeners);

    // 17. The login style of the last login.
    int style = -1000;
    m_settings.ReadLoginStyle(&style);
    SelectStyleTab(style);
    OnLoginStyleSelected();

    // 18.-20.
    LC_StoreMainWindow(m_hWnd);
    CWinApp* app = FxGetApp();
    // When the application already has a main window, the dialog gives up the style that forces a
    // taskbar button of its own.
    if (app && app->m_pMainWnd && app->m_pMainWnd->IsWindow())
        ModifyStyleEx(WS_EX_APPWINDOW, 0);
    // Tagged with the dialog's window: DM_SETDEFID has the same number
    // (and lParam 0) and belongs to the dialog manager.
    PostMessage(WM_LOGIN_AUTOLOGIN, 0, reinterpret_cast<LPARAM>(m_hWnd));
    // FALSE tells the dialog manager not to set the default focus itself. The auto-login message
    // was posted rather than sent, so it is handled after this method has returned.
    return FALSE;
}

void CLoginDlg::SelectStyleTab(int index)
{
    // An index the tab lacks (the missing marker among them) keeps item 0.
    if (!m_styleTab)
        return;
    if (index < 0 || index >= m_styleTab->GetItemCount())
        index = 0;
    m_styleTab->SetCurSel(index);
}

// Returns 0 for name, 1 for ID and -1 when there is no tab. With -1 ShowSavedPassword finds no
// match, and OnRegister fills in the user name.
int CLoginDlg::GetLoginStyle() const
{
    return m_styleTab ? m_styleTab->GetCurSel() : -1;
}

// Tells the current state from the height alone: at full height it folds down to the separator, at
// another height it unfolds. With the top at 100, a full height of 500 and the separator's bottom
// at 380, folding leaves a height of 280 and the next call restores 500. The top edge stays put.
// m_fullRect must be set before the first call.
void CLoginDlg::ToggleAdvanced()
{
    CRect now = GetWindowRect();
    CRect target = now;
    if (now.Height() == m_fullRect.Height()) {
        m_advanced.SetWindowText("高级设置↓");
        target.bottom = m_separator.GetWindowRect().bottom;
    } else {
        m_advanced.SetWindowText("高级设置↑");
        target.bottom = target.top + m_fullRect.Height();
    }
    MoveWindow(target, true);
}

void CLoginDlg::OnAdvanced()
{
    ToggleAdvanced();
}

void CLoginDlg::OnProxyTypeSelected()
{
    int index = m_proxyType.GetCurSel();
    // With no selection the index is -1, and the proxy fields keep the state they have.
    if (index < 0 || index > 3)
        return;
    // HTTP and SOCKS5 need a server typed in; no proxy and the IE settings do not.
    bool enable = index >= 2;
    m_proxyServerEdit.EnableWindow(enable);
    m_proxyPortEdit.EnableWindow(enable);
    m_proxyUserEdit.EnableWindow(enable);
    m_proxyPasswordEdit.EnableWindow(enable);
}

// Sets the listed controls alike, the proxy fields included, whatever the proxy choice. Use
// EnableInputs to unlock the dialog, as it then corrects those fields. The login button is not
// among the controls switched here.
void CLoginDlg::SetInputsEnabled(bool enable)
{
    m_advanced.EnableWindow(enable);
    if (m_styleTab && m_styleTab->GetSafeHwnd())
        ::EnableWindow(m_styleTab->GetSafeHwnd(), enable);
    m_proxyType.EnableWindow(enable);
    m_server.EnableWindow(enable);
    m_page.m_account.EnableWindow(enable);
    m_page.m_password.EnableWindow(enable);
    m_proxyUserEdit.EnableWindow(enable);
    m_proxyPasswordEdit.EnableWindow(enable);
    m_proxyServerEdit.EnableWindow(enable);
    m_proxyPortEdit.EnableWindow(enable);
    m_page.m_agree.EnableWindow(enable);
    m_page.m_remember.EnableWindow(enable);
    m_page.m_register.EnableWindow(enable);
    m_page.m_clearRecords.EnableWindow(enable);
    m_exit.EnableWindow(enable);
}

void CLoginDlg::EnableInputs(BOOL enable)
{
    SetInputsEnabled(enable != FALSE);
    // Enabled again, the proxy fields follow the proxy choice; disabled,
    // they stay disabled with everything else.
    if (enable)
        OnProxyTypeSelected();
}

// Fills the record from the controls as they are now, not from the DDX members. If host is null on
// entry, the three text pointers are set to buffers inside this dialog, so they are valid only
// while it exists. Otherwise the caller's own buffers are used, and host, user and password must
// each have room for 128 bytes.
void CLoginDlg::GetProxyInfo(UPD_PROXY_INFO* record)
{
    int index = m_proxyType.GetCurSel();
    // Null pointers report that there is no proxy; type and port are left as they were.
    if (index == 0) {
        record->host = nullptr;
        record->user = nullptr;
        record->password = nullptr;
        return;
    }
    if (!record->host) {
        std::memset(m_proxyHost, 0, sizeof m_proxyHost);
        std::memset(m_proxyUser, 0, sizeof m_proxyUser);
        std::memset(m_proxyPassword, 0, sizeof m_proxyPassword);
        record->host = m_proxyHost;
        record->user = m_proxyUser;
        record->password = m_proxyPassword;
    }
    record->type = MapProxyType(index - 1);
    // lstrcpynA counts the terminator, so at most 127 characters are copied and the result is
    // terminated.
    lstrcpynA(record->host, m_proxyServerEdit.GetWindowText(), 128);
    lstrcpynA(record->user, m_proxyUserEdit.GetWindowText(), 128);
    CString password = m_proxyPasswordEdit.GetWindowText();
    // The placeholder in the edit means the stored password was not retyped, so the real one is
    // fetched from the settings. Without this the placeholder itself would go out as the password.
    if (password == kPasswordPlaceholder)
        password = GetSavedProxyPassword();
    lstrcpynA(record->password, password, 128);
    int port = std::atoi(m_proxyPortEdit.GetWindowText());
    // Replaces the low 16 bits and keeps the high ones: a port field of 0x00010050 with "8080"
    // typed (0x1F90) becomes 0x00011F90. Text that does not start with a number gives port 0.
    record->port = (record->port & ~0xFFFF) | (port & 0xFFFF);
}

void CLoginDlg::ShowStoredConnection()
{
    int serverList = 0;
    if (!m_settings.ReadServerChoice(&serverList))
        serverList = 0;
    LOGIN_PROXY_TEXTS stored = m_settings.ReadStoredProxy();
    m_server.SetCurSel(serverList);
    m_proxyType.SetCurSel(stored.index);
    // Selecting an item from code sends no selection notification, so OnProxyTypeSelected does not
    // run and the fields are enabled here.
    if (stored.index > 1) {
        m_proxyServerEdit.EnableWindow(true);
        m_proxyPortEdit.EnableWindow(true);
        m_proxyUserEdit.EnableWindow(true);
        m_proxyPasswordEdit.EnableWindow(true);
        m_proxyServerEdit.SetWindowText(stored.server);
        m_proxyPortEdit.SetWindowText(stored.port);
        m_proxyUserEdit.SetWindowText(stored.user);
        // The edit gets the placeholder instead of the stored password; GetProxyInfo and
        // OnRegister exchange it for the real one when they need it.
        if (!stored.password.IsEmpty())
            m_proxyPasswordEdit.SetWindowText(kPasswordPlaceholder);
    }
}

// Looks up the account text among the remembered accounts and shows the placeholder and the tick
// if the first match has a stored password. In the other cases the password field is emptied and
// the tick removed, so a password typed earlier is replaced on every call.
void CLoginDlg::ShowSavedPassword()
{
    if (m_settings.GetAccounts().empty()) {
        m_page.m_password.SetWindowText("");
        m_page.m_remember.SetCheck(BST_UNCHECKED);
        return;
    }
    CString text = m_page.m_account.GetWindowText();
    int style = GetLoginStyle();
    const SAVED_ACCOUNT* match = nullptr;
    for (const SAVED_ACCOUNT& account : m_settings.GetAccounts()) {
        // The style decides which field is compared; without a style tab the key is null and
        // nothing matches.
        const char* key = style == 1 ? account.id : style == 0 ? account.name : nullptr;
        if (key && std::strncmp(key, text, kAccountCompareLength) == 0) {
            match = &account;
            break;
        }
    }
    if (match && match->password[0]) {
        m_page.m_password.SetWindowText(kPasswordPlaceholder);
        m_page.m_remember.SetCheck(BST_CHECKED);
    } else {
        m_page.m_password.SetWindowText("");
        m_page.m_remember.SetCheck(BST_UNCHECKED);
    }
}

void CLoginDlg::OnAccountSelChange()
{
    int selection = m_page.m_account.GetCurSel();
    // ShowSavedPassword reads the edit text, which can still be the old one while a selection
    // change is being reported, so the chosen entry is written there first.
    if (selection >= 0)
        m_page.m_account.SetWindowText(m_page.m_account.GetLBText(selection));
    ShowSavedPassword();
}

void CLoginDlg::OnAccountEditChange()
{
    ShowSavedPassword();
}

void CLoginDlg::OnClearRecords()
{
    // Taken before the list changes: DeleteString and SetCurSel alter the edit text, and
    // ClearRecords further down needs the account the user meant.
    CString text = m_page.m_account.GetWindowText();
    int selection = m_page.m_account.GetCurSel();
    if (selection >= 0)
        m_page.m_account.DeleteString(selection);
    // Selects the entry that moved into the deleted one's place, or the new last one. Deleting
    // index 2 of 3 leaves 2 entries, so 2 is brought back to 1. An emptied list gives -1, which
    // clears the selection.
    int next = selection > 0 ? selection : 0;
    if (next >= m_page.m_account.GetCount())
        next = m_page.m_account.GetCount() - 1;
    m_page.m_account.SetCurSel(next);
    ShowSavedPassword();
    // The accounts of that text are forgotten and [UserKey] is rewritten
    // from those that remain, each with its own texts.
    m_settings.ClearRecords(text, GetLoginStyle());
    FillAccountList(GetLoginStyle(), m_page.m_account.GetCurSel());
}

void CLoginDlg::RemoveSavedAccounts(const CString& account, int style)
{
    m_settings.RemoveAccounts(account, style);
}

// Runs the registration wizard with the dialog's entry hosts and proxy. If the user finishes it
// and asks to log in at once, the new account and password go into the login controls and OnLogin
// is started; otherwise the controls keep their contents.
void CLoginDlg::OnRegister()
{
    UpdateData(TRUE);
    // Entry hosts.
    std::vector<LOGIN_ENTRY_HOST> entries = m_settings.ReadEntryHosts();
    std::vector<HOST_PORT> hosts(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        hosts[i].address =
            static_cast<uint32_t>(reinterpret_cast<uintptr_t>(entries[i].host.GetString()));
        hosts[i].port = entries[i].port;
    }
    // The registration's proxy.
    int index = m_proxyType.GetCurSel();
    // proxy stores bare pointers into these strings, so they are declared outside the branch and
    // have to stay alive and unchanged until DoModal returns.
    std::string host, user, password;
    PROXY_INFO proxy = {};
    // Stays null when no proxy is chosen or nothing is selected, and the wizard then gets no proxy
    // record.
    PROXY_INFO* proxyArg = nullptr;
    if (index == 1) {
        proxy.type = 0;
        proxyArg = &proxy;
    } else if (index == 2 || index == 3) {
        // PROXY_INFO counts differently from UPD_PROXY_INFO: here IE is 0, HTTP 1 and SOCKS5 2,
        // without MapProxyType.
        proxy.type = static_cast<uint32_t>(index - 1);
        host = m_proxyServerText.str();
        user = m_proxyUserText.str();
        password = m_proxyPasswordText == kPasswordPlaceholder ? GetSavedProxyPassword().str()
                                                               : m_proxyPasswordText.str();
        proxy.host = host.c_str();
        proxy.port = static_cast<uint16_t>(std::atoi(m_proxyPortText));
        proxy.user = user.c_str();
        proxy.password = password.c_str();
        proxyArg = &proxy;
    }

    CRegistDlg wizard(m_hWnd);
    wizard.SetConnectInfo(hosts.empty() ? nullptr : hosts.data(),
                          static_cast<uint32_t>(hosts.size()), proxyArg);
    INT_PTR result = wizard.DoModal();
    if (result == IDCANCEL)
        return;
    REGISTER_INFO record = {};
    uint64_t loginId = 0;
    uint32_t logInNow = 0;
    wizard.GetRegisteredUser(&record, &loginId, &logInNow);
    // Registered, but not logging in now: the record holds the new password, so it is wiped before
    // leaving.
    if (!logInNow) {
        SecureZeroMemory(&record, sizeof record);
        return;
    }
    // The text has to suit the selected tab: the numeric ID for style 1, the user name otherwise.
    // strnlen bounds the read in case the name fills its field without a terminator.
    CString account;
    if (GetLoginStyle() == 1)
        account.Format("%I64d", loginId);
    else
        account = CString(record.userName,
                          static_cast<int>(strnlen(record.userName, sizeof record.userName)));
    // Account first, password last: ShowSavedPassword rewrites the password field and the tick, so
    // if it ran after them it would replace the new password.
    m_page.m_account.SetWindowText(account);
    m_page.m_remember.SetCheck(BST_UNCHECKED);
    CString newPassword(record.password,
                        static_cast<int>(strnlen(record.password, sizeof record.password)));
    m_page.m_password.SetWindowText(newPassword);
    // No copy of the new password stays behind: the edit holds it now.
    if (newPassword.GetLength() > 0)
        SecureZeroMemory(const_cast<char*>(newPassword.GetString()),
                         static_cast<size_t>(newPassword.GetLength()));
    SecureZeroMemory(&record, sizeof record);
    OnLogin();
}

// Answers the skin engine. For a name query it gives the skin name of the dialog, advert, progress
// bar or style tab and sets skinIt; other windows get 0. For an attribute query on the dialog
// itself, text is the input and the colours are taken from it.
BOOL CLoginDlg::OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt)
{
    if (kind == SKIN_QUERY_NAME) {
        // The null test matters in these comparisons: a control not yet created has a null handle
        // too, and would otherwise match a null window.
        if (window && window == m_hWnd) {
            *skinIt = 1;
            text = "Lobby.Login.Dlg";
            return 1;
        }
        if (m_advert && window && window == m_advert->GetSafeHwnd()) {
            *skinIt = 1;
            text = "Lobby.Content.IndexWnd.HtmlView";
            // The name query also serves to place the advert, which step 4 created at a
            // provisional 10 by 10.
            m_advert->MoveWindow(CRect(7, 7, 347, 93), true);
            return 1;
        }
        if (window && window == m_progress.GetSafeHwnd()) {
            *skinIt = 1;
            text = "Lobby.Login.ProgressCtrl";
            return 1;
        }
        if (m_styleTab && window && window == m_styleTab->GetSafeHwnd()) {
            *skinIt = 1;
            text = "Login.ContentWnd.Tab";
            return 1;
        }
        *skinIt = 0;
        return 0;
    }
    if (kind == SKIN_QUERY_ATTRIBUTES && window && window == m_hWnd) {
        // Keys missing from the list leave these two at 0, which is black, while m_hintColour
        // keeps its previous value.
        COLORREF border = 0;
        COLORREF linkBack = 0;
        std::string list = text.str();
        std::string key, value;
        while (ParseSkinAttr(list, key, value)) {
            if (lstrcmpiA(key.c_str(), "ADBorder") == 0)
                ParseSkinColour(value, border);
            else if (lstrcmpiA(key.c_str(), "URLLinkBK") == 0)
                ParseSkinColour(value, linkBack);
            else if (lstrcmpiA(key.c_str(), "OtherColor") == 0)
                ParseSkinColour(value, m_hintColour);
        }
        if (m_advert)
            m_advert->SetBorderColors(border, static_cast<COLORREF>(-1));
        m_page.m_termsLink.SetBkColor(linkBack);
        // OnPaint draws the hint with m_hintColour, so a new colour needs a repaint.
        Invalidate();
        return 1;
    }
    return 0;
}

void CLoginDlg::OnPaint()
{
    // Constructed before the early returns because it validates the update region; without that
    // Windows would keep sending WM_PAINT.
    CPaintDC dc(m_hWnd);
    if (IsIconic()) {
        CRect client = GetClientRect();
        // Centres the icon, rounding up: a 36-pixel client area and a 32-pixel icon give (36 - 32
        // + 1) / 2 = 2.
        int x = (client.Width() - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
        int y = (client.Height() - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
        dc.DrawIcon(x, y, m_icon);
        return;
    }
    if (!m_advert || !m_advert->IsWindow())
        return;
    CRect pane = m_advert->GetWindowRect();
    ScreenToClient(&pane);
    // The hint is placed relative to the advert. With the pane at 7, 7, 347, 93 the band runs from
    // 118 to 133, beside the style tab and just above the account page at 135.
    CRect band(pane.left, pane.bottom + 25, pane.right, pane.bottom + 40);
    int oldMode = dc.SetBkMode(TRANSPARENT);
    COLORREF oldColour = dc.SetTextColor(m_hintColour);
    HGDIOBJ oldFont = dc.SelectObject(GetFont());
    dc.DrawText("←请选择登录方式", band, DT_RIGHT | DT_SINGLELINE);
    dc.SelectObject(oldFont);
    dc.SetTextColor(oldColour);
    dc.SetBkMode(oldMode);
}

HCURSOR CLoginDlg::OnQueryDragIcon()
{
    return reinterpret_cast<HCURSOR>(m_icon);
}

void CLoginDlg::OnNcPaint(HRGN)
{
    // The skin engine draws the frame.
}

BOOL CLoginDlg::PreTranslateMessage(MSG* msg)
{
    // IsChild covers nested descendants, so the controls on the account page count as well.
    bool ours = msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd);
    if (ours && msg->message == WM_KEYDOWN) {
        // Enter starts the login whichever control has the focus. Escape is swallowed below, so it
        // does not reach the dialog manager, which would turn it into a cancel.
        if (msg->wParam == VK_RETURN) {
            OnLogin();
            return TRUE;
        }
        if (msg->wParam == VK_ESCAPE)
            return TRUE;
    }
    if (m_tips.IsWindow())
        m_tips.RelayEvent(msg);
    return CDialog::PreTranslateMessage(msg);
}

void CLoginDlg::OnDestroy()
{
    Default();
    // The advert is destroyed while COM is still initialised, since it was created under it;
    // CoUninitialize has to come afterwards.
    if (m_advert) {
        m_advert->DestroyWindow();
        delete m_advert;
        m_advert = nullptr;
    }
    if (m_comStarted)
        ::CoUninitialize();
    // Clearing the flags keeps each startup matched by a single cleanup.
    m_comStarted = false;
    if (m_winsockStarted)
        ::WSACleanup();
    m_winsockStarted = false;
    CSkinChangeListener::Detach();
}

void CLoginDlg::OnMove(int, int)
{
    Default();
    m_page.PositionKeyboard(nullptr);
}

void CLoginDlg::OnWindowPosChanging(WINDOWPOS* position)
{
    // Default handling goes first because it may still adjust the pending position. The structure
    // is then passed on, as the window rectangle holds the old place until the move is done.
    Default();
    m_page.PositionKeyboard(position);
}

LRESULT CLoginDlg::OnLoginStyleApply(WPARAM, LPARAM)
{
    OnLoginStyleSelected();
    return 0;
}

// ---- Settings, through the settings store ----

CString CLoginDlg::EncodePassword(const CString& password) const
{
    return m_settings.EncodePassword(password);
}

CString CLoginDlg::DecodePassword(const CString& stored) const
{
    return m_settings.DecodePassword(stored);
}

bool CLoginDlg::LoadAccounts(const char*)
{
    return m_settings.LoadAccounts();
}

CString CLoginDlg::GetSavedProxyPassword()
{
    return m_settings.GetSavedProxyPassword();
}

// Returns the controls' raw contents; the password may be the placeholder rather than a real one.
LOGIN_PROXY_TEXTS CLoginDlg::ReadProxyControls() const
{
    LOGIN_PROXY_TEXTS proxy;
    proxy.index = m_proxyType.GetCurSel();
    proxy.server = m_proxyServerEdit.GetWindowText();
    proxy.port = m_proxyPortEdit.GetWindowText();
    proxy.user = m_proxyUserEdit.GetWindowText();
    proxy.password = m_proxyPasswordEdit.GetWindowText();
    return proxy;
}

void CLoginDlg::SaveLoginSettings()
{
    LOGIN_SAVE_INPUT input;
    input.account = m_page.m_account.GetWindowText();
    input.style = GetLoginStyle();
    input.remember = m_page.m_remember.GetCheck() == BST_CHECKED;
    input.password = m_page.m_password.GetWindowText();
    input.proxy = ReadProxyControls();
    // Zeroed, so without a frame the session name is empty and the login ID 0. The password above
    // is handed over as shown, placeholder included.
    LOGIN_INFO info = {};
    if (CLoginFrame* frame = Frame())
        frame->GetLoginInfo(&info);
    input.sessionName = CString(info.name, static_cast<int>(strnlen(info.name, sizeof info.name)));
    input.sessionLoginId = info.loginId;
    m_settings.SaveLoginSettings(input);
}

void CLoginDlg::SaveUpdateRestart()
{
    UPDATE_RESTART_DATA data;
    data.account = m_page.m_account.GetWindowText();
    data.password = m_page.m_password.GetWindowText();
    data.remember = m_page.m_remember.GetCheck() == BST_CHECKED;
    data.agree = m_page.m_agree.GetCheck() == BST_CHECKED;
    m_settings.SaveUpdateRestart(data);
}

// The counterpart of SaveUpdateRestart. The controls are set from the data whatever the result is,
// and the result is passed on to the caller.
int CLoginDlg::LoadUpdateRestart()
{
    UPDATE_RESTART_DATA data;
    int result = m_settings.LoadUpdateRestart(data);
    m_page.m_account.SetWindowText(data.account);
    m_page.m_password.SetWindowText(data.password);
    m_page.m_remember.SetCheck(data.remember ? BST_CHECKED : BST_UNCHECKED);
    m_page.m_agree.SetCheck(data.agree ? BST_CHECKED : BST_UNCHECKED);
    return result;
}
