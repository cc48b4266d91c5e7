// The lobby's own update check before each login, the login dialog's
// answers to the updater, and the automatic login after an update restart.
#include "shell/login/login_dlg.h"

#include "fx/app.h"

#include <shellapi.h>

#include <cstdlib>
#include <cstring>
#include <vector>

const char kUpdateRestartCommandLine[] = "-autologin 1 -updateinfo update.txt";

namespace {

const char* const kCheckingCaption = "正在检查更新...";
const char* const kDownloadingCaption = "正在下载升级文件，请等待...";
const char* const kQuestionCaption = "Tev游戏";
const int32_t kUpdateTimeLimitMs = 15000;
const size_t kLocatorBuffer = 2084;

bool OpenWithShell(const char* path)
{
    SHELLEXECUTEINFOA info = {};
    info.cbSize = sizeof info;
    info.lpFile = path;
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteExA(&info) != FALSE;
}

CLoginDlg::ShellOpener g_shellOpener = &OpenWithShell;

// Results after which the lobby is current. 21 (the files were replaced
// directly, nothing is pending) counts as 22, not as a failed server.
bool LobbyIsCurrent(int result)
{
    return result == UPD_NOTHING_TO_UPDATE || result == UPD_NOTHING_REPLACED ||
        result == UPD_REPLACED_DIRECT || result == UPD_HELPER_STOP_A || result == UPD_HELPER_STOP_B;
}

// The whole value is the decimal number 1.
bool IsDecimalOne(const CString& value)
{
    const char* text = value;
    if (!*text)
        return false;
    char* end = nullptr;
    long number = std::strtol(text, &end, 10);
    return *end == '\0' && number == 1 && text[0] >= '0' && text[0] <= '9';
}

}  // namespace

bool ParseCommandLine(CString& text, CString& name, CString& value)
{
    std::string all = static_cast<const char*>(text);
    size_t dash = all.find('-');
    if (dash == std::string::npos)
        return false;
    size_t space = all.find(' ', dash + 1);
    if (space == std::string::npos) {
        name = all.substr(dash + 1).c_str();
        value = "";
        text = "";
        return true;
    }
    name = all.substr(dash + 1, space - dash - 1).c_str();
    size_t next = all.find('-', space + 1);
    if (next != std::string::npos) {
        size_t end = next;
        if (end > space + 1 && all[end - 1] == ' ')
            --end;
        value = all.substr(space + 1, end - space - 1).c_str();
        text = all.substr(next).c_str();
    } else {
        value = all.substr(space + 1).c_str();
        text = "";
    }
    return true;
}

void CLoginDlg::SetShellOpener(ShellOpener opener)
{
    g_shellOpener = opener ? opener : &OpenWithShell;
}

void CLoginDlg::UpdateFailedText(CString& out, int result)
{
    const char* reason = "";
    if (result == UPD_ERR_TIMEOUT)
        reason = "更新服务器未响应，\n";
    else if (result == UPD_ERR_PROXY)
        reason = "代理服务器未响应，\n";
    out.Format("检查游戏大厅更新失败。\n%s是否继续登录？", reason);
}

HWND CLoginDlg::MainWindow() const
{
    CWinApp* app = FxGetApp();
    if (app && app->m_pMainWnd && app->m_pMainWnd->IsWindow())
        return app->m_pMainWnd->m_hWnd;
    return ::GetWindow(m_hWnd, GW_OWNER);
}

int CLoginDlg::CheckLobbyUpdate()
{
    std::vector<CString> locators = m_settings.ReadUpdateLocators();
    // The remembered locator first, then every set one in its order; unset
    // slots are skipped, and with none set the lobby counts as current.
    std::vector<int> order;
    int remembered = -1000;
    bool rememberedFirst = m_settings.ReadLastUpdateUrl(&remembered) && remembered >= 0 &&
        remembered < LOGIN_UPDATE_LOCATORS && !locators[remembered].IsEmpty();
    if (rememberedFirst)
        order.push_back(remembered);
    for (int slot = 0; slot < LOGIN_UPDATE_LOCATORS; ++slot)
        if (!locators[slot].IsEmpty())
            order.push_back(slot);
    if (order.size() == (rememberedFirst ? 1u : 0u))
        return UPDATE_CHECK_CONTINUE;

    SetCaption(kCheckingCaption);

    CString folderText = GetExeDir() + "\\";
    char folder[MAX_PATH] = {};
    char temp[MAX_PATH] = {};
    char helper[MAX_PATH] = {};
    lstrcpynA(folder, folderText, MAX_PATH);
    lstrcpynA(temp, folderText + "TempDir\\", MAX_PATH);
    lstrcpynA(helper, folderText + "Swapwick.exe", MAX_PATH);
    UPD_OPTIONS options = {};
    options.cbSize = UPD_OPTIONS_SIZE;
    options.flagA = 1;
    options.flagB = 1;
    options.waitForHelper = 0;
    options.passProcessHandle = 1;
    ::GetModuleFileNameA(nullptr, options.restartProgram, MAX_PATH);
    lstrcpynA(options.restartCommandLine, kUpdateRestartCommandLine, MAX_PATH);
    options.dialogStyle = 2;

    int32_t index = 0;
    int last = -1;
    m_updateRunner.SetOwner(m_hWnd);
    for (size_t attempt = 0; attempt < order.size(); ++attempt) {
        int slot = order[attempt];
        bool ordered = !(rememberedFirst && attempt == 0);
        char url[kLocatorBuffer] = {};
        lstrcpynA(url, locators[slot], static_cast<int>(sizeof url));
        char* urls[] = {url};
        GetProxyInfo(&m_proxyRecord);
        UPD_PROXY_INFO* proxy =
            m_proxyRecord.host && *m_proxyRecord.host ? &m_proxyRecord : nullptr;
        m_updateRunning = true;
        int result = m_updateRunner.RunSmartUpgrade(urls, 1, &index, proxy, kUpdateTimeLimitMs,
                                                    folder, temp, helper, &options, m_hWnd);
        m_updateRunning = false;
        last = result;
        if (result == UPD_OK) {
            // Installed and handed to the helper, which waits for this
            // process to end: hand the login over and close the program.
            SaveUpdateRestart();
            if (HWND main = MainWindow())
                ::PostMessageA(main, WM_CLOSE, 0, 0);
            EndDialog(IDCANCEL);
            return UPDATE_CHECK_RESTART;
        }
        // The close box or Exit during the try: the dialog ends now.
        if (m_cancelRequested) {
            EndDialog(IDCANCEL);
            return UPDATE_CHECK_RESTART;
        }
        // Login pressed again during the try: the user asked to stop, also
        // when the session ended before its next cancel question.
        if (result == UPD_CANCELLED || m_cancelFlag)
            return UPDATE_CHECK_STOP;
        if (LobbyIsCurrent(result)) {
            if (ordered)
                m_settings.WriteLastUpdateUrl(slot);
            return UPDATE_CHECK_CONTINUE;
        }
    }

    CString question;
    UpdateFailedText(question, last);
    int answer = ::MessageBoxA(m_hWnd, question, kQuestionCaption, MB_OKCANCEL | MB_ICONQUESTION);
    return answer == IDOK ? UPDATE_CHECK_CONTINUE : UPDATE_CHECK_STOP;
}

LRESULT CLoginDlg::OnUpgradeCheckCancel(WPARAM, LPARAM lParam)
{
    if (lParam)
        *reinterpret_cast<int32_t*>(lParam) = m_cancelFlag ? 1 : 0;
    return 0;
}

LRESULT CLoginDlg::OnUpgradeSelectFiles(WPARAM wParam, LPARAM lParam)
{
    m_updateRunner.ShowSelectDialog(wParam, lParam, m_updateRunner.m_hWnd);
    return 0;
}

LRESULT CLoginDlg::OnUpgradeShowDownload(WPARAM wParam, LPARAM lParam)
{
    SetCaption(kDownloadingCaption);
    m_updateRunner.ShowDownloadDialog(wParam, lParam, m_updateRunner.m_hWnd);
    return 0;
}

void CLoginDlg::ShowUpdateInfo()
{
    CString path = GetExeDir() + "\\update.txt";
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!::GetFileAttributesExA(path, GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (data.nFileSizeHigh == 0 && data.nFileSizeLow == 0))
        return;
    g_shellOpener(path);
}

LRESULT CLoginDlg::OnAutoLogin(WPARAM, LPARAM lParam)
{
    // DM_SETDEFID has the same number; the dialog's own post carries its window.
    if (lParam != reinterpret_cast<LPARAM>(m_hWnd))
        return Default();
    m_page.m_account.SetFocus();
    if (!m_firstLogin)
        return 1;
    CString text = m_commandLineSet ? m_commandLine : CString(::GetCommandLineA());
    CString name;
    CString value;
    bool restartSwitch = false;
    while (GetEndResult() == -1 && ParseCommandLine(text, name, value)) {
        if (_strnicmp(name, "autologin", 9) != 0 || !IsDecimalOne(value))
            continue;
        restartSwitch = true;
        ShowUpdateInfo();
        if (LoadUpdateRestart() == 0) {
            OnLogin();
            m_firstLogin = 0;
        }
    }
    // A start without the switch leaves no hand-over behind.
    if (!restartSwitch)
        m_settings.DiscardUpdateRestart();
    return 1;
}
