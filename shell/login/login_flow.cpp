// The login flow of the login dialog: from the Login button to the main
// frame's hand-over, with its progress, the identity check, cancelling and
// the login style switch.
#include "shell/login/login_dlg.h"

#include "core/base/result_codes.h"
#include "core/lobby/lobby_api.h"
#include "outside/glazel/include/glazel_controls.h"
#include "shell/lobby_message.h"
#include "shell/login/identify_dlg.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

namespace {

const char* const kIdleCaption = "Tev游戏";
// OnLogin compares the button's text with this constant to tell an idle dialog from a running
// login, so whatever puts the dialog back to idle has to set exactly this text.
const char* const kLoginText = "登录";
const char* const kCancelText = "取消";
const char* const kTimeFormat = "%Y-%m-%d %H:%M:%S";
const int kAccountCompareLength = 50;

// The fields of a "%Y-%m-%d %H:%M:%S" text as the flow reads them: the
// year from the first four characters, each other field from the two
// characters after its separator; a missing or non-numeric part gives 0.
struct TIME_FIELDS {
    int year, month, day, hour, minute, second;
};

// Reads at most two characters, and atoi stops at the first non-digit: "07" gives 7 and "5:" gives
// 5. The length test keeps substr from throwing when the separator was near the end of the text.
int TwoDigits(const std::string& text, size_t at)
{
    if (at >= text.size())
        return 0;
    return std::atoi(text.substr(at, 2).c_str());
}

// Walks the separators from left to right. For "2024-03-05 14:07:09" the year comes from
// characters 0 to 3, the "-" at 4 gives month 3, the "-" at 7 gives day 5, and so on. The first
// separator not found ends the walk, and the remaining fields stay 0.
TIME_FIELDS ParseTimeText(const std::string& text)
{
    TIME_FIELDS fields = {};
    fields.year = std::atoi(text.substr(0, 4).c_str());
    const char separators[] = {'-', '-', ' ', ':', ':'};
    int* parts[] = {&fields.month, &fields.day, &fields.hour, &fields.minute, &fields.second};
    size_t from = 0;
    for (int i = 0; i < 5; ++i) {
        size_t at = text.find(separators[i], from);
        if (at == std::string::npos)
            break;
        *parts[i] = TwoDigits(text, at + 1);
        // Searching on from just after the separator lets one-digit fields work too: in "2024-3-5"
        // the month text is "3-", which atoi reads as 3, and the next "-" is still found.
        from = at + 1;
    }
    return fields;
}

// Checks ranges field by field, not the calendar, so 31 February passes and mktime moves it into
// March. A text without a time part passes as midnight, but one without a month or day fails,
// since those fields are then 0.
bool FieldsValid(const TIME_FIELDS& f)
{
    return f.year >= 1985 && f.month >= 1 && f.month <= 12 && f.day >= 1 && f.day <= 31 &&
        f.hour >= 0 && f.hour <= 23 && f.minute >= 0 && f.minute <= 59 && f.second >= 0 &&
        f.second <= 59;
}

// Fills a tm, whose years count from 1900 and whose months count from 0. An isDst of -1 lets
// mktime work out whether daylight saving applies, while a positive value states that it does.
time_t LocalTime(const TIME_FIELDS& f, int isDst)
{
    std::tm tm = {};
    tm.tm_year = f.year - 1900;
    tm.tm_mon = f.month - 1;
    tm.tm_mday = f.day;
    tm.tm_hour = f.hour;
    tm.tm_min = f.minute;
    tm.tm_sec = f.second;
    tm.tm_isdst = isDst;
    return std::mktime(&tm);
}

// Formats local time with kTimeFormat, the layout ParseTimeText reads back. A time that localtime
// cannot represent gives an empty text.
std::string FormatTime(time_t when)
{
    char text[64] = {};
    std::tm* local = std::localtime(&when);
    if (local)
        std::strftime(text, sizeof text, kTimeFormat, local);
    return text;
}

}  // namespace

// What one login allocates: the entry hosts, the server list and the
// proxy texts; released when the login has returned.
struct CLoginDlg::LoginBuffers {
    // Owns the texts that hosts[i].address points to, so it must live, unchanged, as long as hosts
    // is in use.
    std::vector<std::string> hostTexts;
    std::vector<HOST_PORT> hosts;
    std::vector<SERVER_ADDR> servers;
    int32_t serverCount = 0;
    // -1000 is the index ReadServerIndex gives when no server has been chosen or stored.
    int32_t serverIndex = -1000;
    int32_t refreshFlag = 0;
    bool fresh = false;
    time_t now = 0;
    // Its host, user and password members point into the three arrays below, so a copy of it is of
    // no use once these buffers are gone.
    PROXY_INFO proxy = {};
    bool useProxy = false;
    char proxyHost[128] = {};
    char proxyUser[128] = {};
    char proxyPassword[128] = {};
    CString account;
    CString password;

    // Overwrites both passwords before their memory is given back. This runs on each way out of
    // OnLogin that has created the buffers, early returns included.
    ~LoginBuffers()
    {
        SecureZeroMemory(proxyPassword, sizeof proxyPassword);
        if (!password.IsEmpty())
            SecureZeroMemory(password.GetBuffer(password.GetLength()),
                             static_cast<size_t>(password.GetLength()));
    }
};

void CLoginDlg::SetCaption(const char* text)
{
    if (m_captionWnd)
        m_captionWnd->SetWindowText(text);
}

void CLoginDlg::SetLoginCaption(const char* text)
{
    m_login.SetWindowText(text);
}

void CLoginDlg::SetProgress(int pos)
{
    m_progress.SetPos(pos);
}

void CLoginDlg::Message(const char* text, uint32_t code)
{
    LOBBY_MESSAGE message;
    message.text = text;
    message.code = code;
    message.flags = MB_ICONINFORMATION;
    message.caption = kLobbyCaption;
    ShowLobbyMessage(m_hWnd, message);
}

// Undoes what step 5 of OnLogin changed. Restoring the button text matters most, because OnLogin
// takes a press under another caption as a cancel.
void CLoginDlg::BackToIdle()
{
    SetProgress(0);
    EnableInputs(TRUE);
    SetCaption(kIdleCaption);
    SetLoginCaption(kLoginText);
}

void CLoginDlg::OnLoginClicked()
{
    OnLogin();
}

void CLoginDlg::OnExit()
{
    OnCancel();
}

void CLoginDlg::OnCancel()
{
    // During the update check the dialog cannot end under the runner's
    // loop: the check is cancelled and ends the dialog when it returns.
    if (m_updateRunning) {
        m_cancelRequested = 1;
        m_cancelFlag = 1;
        return;
    }
    // LC_Login or a logout is still running further up the stack. The request is only noted here;
    // OnLobbyEvent then answers 0 to the core, and OnLogin ends the dialog once the call has
    // returned.
    if (m_loginRunning) {
        m_cancelRequested = 1;
        return;
    }
    EndDialog(IDCANCEL);
}

// Runs one whole attempt inside a single call. Messages still arrive meanwhile, so OnLogin,
// OnCancel and OnLobbyEvent can be entered again; they talk to this call through the flags.
// m_cancelFlag stops the attempt and leaves the dialog open, while m_cancelRequested also makes
// step 15 close it.
void CLoginDlg::OnLogin()
{
    // A press while a login is under way (also while it is returning)
    // only asks it to stop.
    if (m_flowActive) {
        m_cancelFlag = 1;
        SetCaption(kIdleCaption);
        return;
    }
    // 1.
    if (m_page.m_agree.GetCheck() != BST_CHECKED) {
        Message("亲爱的用户，如果您想登录大厅，请先同意条款!");
        return;
    }
    // 2.
    if (m_login.GetWindowText() != kLoginText) {
        m_cancelFlag = 1;
        SetCaption(kIdleCaption);
        return;
    }
    m_flowActive = true;
    // The guard clears m_flowActive on each return below. Left set, it would turn later presses of
    // Login into mere cancel requests.
    struct FlowGuard {
        bool& active;
        ~FlowGuard() { active = false; }
    } guard{m_flowActive};

    // 3.
    if (!LogoutCurrent())
        return;
    // 4.
    if (m_page.m_account.GetWindowTextLength() == 0 ||
        m_page.m_password.GetWindowTextLength() == 0) {
        // The controls are still in their idle state here, so a plain return is enough. From step
        // 5 on, an early return has to call BackToIdle unless the dialog has already ended.
        ReportEmptyInput();
        return;
    }
    // 5.
    m_cancelFlag = 0;
    SetLoginCaption(kCancelText);
    UpdateData(TRUE);
    SetProgress(1);
    SetInputsEnabled(false);

    // 6.
    int update = CheckLobbyUpdate();
    if (update == UPDATE_CHECK_RESTART)
        return;
    if (update == UPDATE_CHECK_STOP) {
        BackToIdle();
        return;
    }

    // 7.
    std::unique_ptr<LoginBuffers> buffers(new LoginBuffers);
    // PrepareServerList gives false just after it has ended the dialog itself, so nothing is put
    // back to idle.
    if (!PrepareServerList(*buffers))
        return;

    // 8.
    ReadEntryHosts(*buffers);
    buffers->serverIndex = ReadServerIndex();
    buffers->useProxy = ReadProxy(*buffers);
    buffers->account = m_page.m_account.GetWindowText();
    if (buffers->account.IsEmpty()) {
        ReportEmptyInput();
        BackToIdle();
        return;
    }

    // 9. The placeholder stands for the remembered password of the same
    // account; without one it is refused like an empty field.
    CString typed = m_page.m_password.GetWindowText();
    LOGIN_PASSWORD_RESULT resolved =
        m_settings.ResolvePassword(buffers->account, GetLoginStyle(), typed, buffers->password);
    if (!typed.IsEmpty())
        SecureZeroMemory(typed.GetBuffer(typed.GetLength()),
                         static_cast<size_t>(typed.GetLength()));
    if (resolved == LOGIN_PASSWORD_REFUSED) {
        ReportEmptyInput();
        BackToIdle();
        return;
    }

    // 10.
    LOGIN_REQUEST request = {};
    // The request holds pointers into *buffers, not copies. The buffers must therefore outlive
    // both LC_Login calls and are released only in step 14.
    request.hosts = buffers->hosts.empty() ? nullptr : buffers->hosts.data();
    request.hostCount = static_cast<uint32_t>(buffers->hosts.size());
    request.proxy = buffers->useProxy ? &buffers->proxy : nullptr;
    request.serverIndex = &buffers->serverIndex;
    request.servers = buffers->servers.data();
    request.serverCount = &buffers->serverCount;
    // The kinds run opposite to the tab styles: style 0, the account name, is sent as 1, and style
    // 1, the ID, as 0.
    request.loginKind = GetLoginStyle() == 0 ? 1 : 0;
    request.user = buffers->account;
    request.password = buffers->password;
    request.notifyWindow = m_hWnd;
    request.refreshFlag = &buffers->refreshFlag;
    // From here until step 14 OnCancel defers to this call, which covers the hand-over to the
    // frame as well as LC_Login.
    m_loginRunning = 1;
    uint32_t result = LC_Login(&request);
    // One repeat at most. Index, count and refresh flag were passed by address, so the second call
    // starts from the values the first one left in the buffers.
    if (result == LR_BUFFER_TOO_SMALL && buffers->refreshFlag != 0)
        result = LC_Login(&request);
    SecureZeroMemory(&request, sizeof request);

    // 11.-12.
    if (result == 0 && (buffers->fresh || buffers->refreshFlag != 0))
        RewriteServerList(*buffers);
    if (result == 0) {
        // Must come after RewriteServerList, which replaces the whole section and would drop the
        // choice. The file holds the index plus 1: index 4 is stored as 5, and ReadServerIndex
        // turns it back into 4.
        m_settings.WriteServerChoice(buffers->serverIndex + 1);
    }

    // 13.
    CLoginFrame* frame = Frame();
    if (result == 0) {
        SetCaption("正在读取大厅数据...");
        // Without a frame the login counts as handed over. If the frame refuses, the session is
        // closed again, but result keeps the frame's code, so step 16 treats it like a failed
        // login.
        result = frame ? frame->OnLoggedIn(m_hWnd) : 0;
        if (result != 0) {
            SetCaption("正在关闭房间...");
            if (frame)
                frame->Logout(m_hWnd);
            else
                LC_Logout(m_hWnd);
            SetCaption(kIdleCaption);
        }
    }

    // 14.
    m_loginRunning = 0;
    // Wipes and frees the passwords before the dialog ends or a failure message is shown.
    buffers.reset();

    // 15. Cancelled while the login ran: a session that was opened after
    // all is closed again, and the dialog ends once, as cancelled.
    if (m_cancelRequested) {
        // A failed hand-over has already logged out above, so only a result of 0 still leaves a
        // session to close.
        if (result == 0) {
            if (frame)
                frame->Logout(m_hWnd);
            else
                LC_Logout(m_hWnd);
        }
        m_cancelFlag = 0;
        EndDialog(IDCANCEL);
        return;
    }

    // 16.
    if (result == 0) {
        SaveLoginSettings();
        GetProxyInfo(&m_proxyRecord);
        EndDialog(IDOK);
    } else if (result == LR_CANCELLED) {
        // The user's own cancel brings the dialog back without a message; other failures are
        // reported with their code.
        EnableAfterCancel();
    } else {
        ShowLoginFailed(result);
    }
    // 17.
    m_cancelFlag = 0;
}

// Does the same for a cancelled login as BackToIdle does for the others, but sets the proxy fields
// one by one: they become usable again unless entry 0, no proxy, is selected.
void CLoginDlg::EnableAfterCancel()
{
    SetLoginCaption(kLoginText);
    SetProgress(0);
    SetInputsEnabled(true);
    bool proxy = m_proxyType.GetCurSel() != 0;
    m_proxyServerEdit.EnableWindow(proxy);
    m_proxyPortEdit.EnableWindow(proxy);
    m_proxyUserEdit.EnableWindow(proxy);
    m_proxyPasswordEdit.EnableWindow(proxy);
    SetCaption(kIdleCaption);
}

// Decides whether this login may use the cached server list or has to ask for a new one, and sets
// up the buffers for either case. An unreadable publish time in System.ini ends the dialog and
// gives false.
bool CLoginDlg::PrepareServerList(LoginBuffers& buffers)
{
    CString publishText = m_settings.ReadPublishTime();
    int interval = m_settings.ReadRefreshInterval();
    TIME_FIELDS publishFields = ParseTimeText(publishText.str());
    if (!FieldsValid(publishFields)) {
        Message("系统文件出错，请重新安装!");
        EndDialog(IDCANCEL);
        return false;
    }
    time_t publish = LocalTime(publishFields, -1);
    buffers.now = std::time(nullptr);

    CString lastText = m_settings.ReadLastRefresh();
    // Writes the current time to the file, yet goes on with the empty text. That parses to zeros
    // and is corrected below to 1985-01-01 00:00:00, so with an ordinary interval this login still
    // fetches a new list.
    if (lastText.IsEmpty())
        m_settings.WriteLastRefresh(FormatTime(buffers.now).c_str());
    TIME_FIELDS last = ParseTimeText(lastText.str());
    // A damaged refresh time must not stop the login, so bad fields are replaced one by one
    // instead of being refused like the publish time.
    if (last.month < 1 || last.month > 12)
        last.month = 1;
    if (last.day < 1 || last.day > 31)
        last.day = 1;
    if (last.hour < 0 || last.hour > 23)
        last.hour = 1;
    if (last.minute < 0 || last.minute > 59)
        last.minute = 1;
    if (last.second < 0 || last.second > 59)
        last.second = 1;
    if (last.year < 1985)
        last.year = 1985;
    time_t lastRefresh = LocalTime(last, 1);

    // With an interval of 7 the limit is now minus 604800 seconds: a list from 3 days ago is kept,
    // one from 8 days ago is fetched anew. With 0, which also stands for a missing key, the last
    // refresh would have to lie in the future to be kept. The cast makes the product a time_t
    // before it can grow past an int.
    buffers.fresh = publish > buffers.now ||
        !(lastRefresh > buffers.now - static_cast<time_t>(interval) * 24 * 60 * 60) ||
        !m_settings.HasServerCache();
    // Full capacity in both cases, because ReadServerCache clears that many entries whatever the
    // cached count is.
    buffers.servers.assign(LOGIN_SERVER_CAPACITY, SERVER_ADDR{});
    if (buffers.fresh) {
        buffers.serverCount = LOGIN_SERVER_CAPACITY;
        buffers.refreshFlag = 1;
        return true;
    }
    buffers.refreshFlag = 0;
    buffers.serverCount = m_settings.ReadServerCache(buffers.servers.data());
    return true;
}

void CLoginDlg::ReadEntryHosts(LoginBuffers& buffers) const
{
    // Without [NATServer] "count" the request carries no entry hosts.
    std::vector<LOGIN_ENTRY_HOST> entries = m_settings.ReadEntryHosts();
    // Both vectors get their final size before the loop. Growing hostTexts later could move its
    // strings and leave the addresses already taken pointing nowhere.
    buffers.hostTexts.resize(entries.size());
    buffers.hosts.resize(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        buffers.hostTexts[i] = entries[i].host.str();
        // The address field carries a pointer to the host text as a 32-bit number, so the pointer
        // has to fit into 32 bits.
        buffers.hosts[i].address =
            static_cast<uint32_t>(reinterpret_cast<uintptr_t>(buffers.hostTexts[i].c_str()));
        buffers.hosts[i].port = entries[i].port;
    }
}

// Entry 0 of the box, or no selection, means the stored choice. Box entry 3 gives 2; otherwise a
// stored 5 gives 4.
int CLoginDlg::ReadServerIndex() const
{
    int selection = m_server.GetCurSel();
    if (selection > 0)
        return selection - 1;
    int serverList = 0;
    if (!m_settings.ReadServerChoice(&serverList))
        return -1000;
    return serverList - 1;
}

// Fills buffers.proxy and gives true if a proxy is selected. The texts are cut to 127 bytes by
// their arrays, and the type is the box index minus 1, without MapProxyType.
bool CLoginDlg::ReadProxy(LoginBuffers& buffers)
{
    int index = m_proxyType.GetCurSel();
    if (index <= 0)
        return false;
    buffers.proxy.type = static_cast<uint32_t>(index - 1);
    lstrcpynA(buffers.proxyHost, m_proxyServerEdit.GetWindowText(), sizeof buffers.proxyHost);
    lstrcpynA(buffers.proxyUser, m_proxyUserEdit.GetWindowText(), sizeof buffers.proxyUser);
    CString password = m_proxyPasswordEdit.GetWindowText();
    // The field then shows the placeholder for a saved password, so the real one is fetched from
    // the settings.
    if (password == kPasswordPlaceholder)
        password = GetSavedProxyPassword();
    lstrcpynA(buffers.proxyPassword, password, sizeof buffers.proxyPassword);
    buffers.proxy.host = buffers.proxyHost;
    buffers.proxy.port = static_cast<uint16_t>(std::atoi(m_proxyPortEdit.GetWindowText()));
    buffers.proxy.user = buffers.proxyUser;
    buffers.proxy.password = buffers.proxyPassword;
    return true;
}

// The count may have been changed by LC_Login, so it is bounded before it is used on the array.
// The list is stamped with the time taken before the login, the same one the age check used.
void CLoginDlg::RewriteServerList(const LoginBuffers& buffers)
{
    int count = buffers.serverCount;
    if (count > LOGIN_SERVER_CAPACITY)
        count = LOGIN_SERVER_CAPACITY;
    if (count < 0)
        count = 0;
    m_settings.WriteServerCache(buffers.servers.data(), count, FormatTime(buffers.now).c_str());
}

// Gives true when no session is open or the open one was closed, with the controls idle again, so
// OnLogin can go on. A refusal gives false after a message.
bool CLoginDlg::LogoutCurrent()
{
    CLoginFrame* frame = Frame();
    if (!frame || !frame->IsLoggedIn())
        return true;
    SetProgress(1);
    EnableInputs(FALSE);
    SetCaption("正在注销大厅...");
    SetLoginCaption(kCancelText);
    // Makes OnCancel note the request instead of ending the dialog during the logout. The refusal
    // branch below then carries out a noted request.
    m_loginRunning = 1;
    int result = frame->Logout(m_hWnd);
    SetProgress(0);
    m_loginRunning = 0;
    if (result != 0) {
        Message("您正在游戏中，请先退出游戏再操作。");
        SetLoginCaption(kLoginText);
        EnableInputs(TRUE);
        SetCaption(kIdleCaption);
        if (m_cancelRequested)
            EndDialog(IDCANCEL);
        return false;
    }
    EnableInputs(TRUE);
    SetLoginCaption(kLoginText);
    SetCaption(kIdleCaption);
    return true;
}

void CLoginDlg::ReportEmptyInput()
{
    int style = GetLoginStyle();
    if (style == 1)
        Message("用户ID或密码不能为空。");
    else if (style == 0)
        Message("用户名或密码不能为空。");
    // Puts the focus on the first empty field. If both hold text, as when a placeholder had no
    // saved password behind it, the focus stays where it is.
    if (m_page.m_account.GetWindowTextLength() == 0)
        m_page.m_account.SetFocus();
    else if (m_page.m_password.GetWindowTextLength() == 0)
        m_page.m_password.SetFocus();
}

void CLoginDlg::ShowLoginFailed(uint32_t result)
{
    SetProgress(0);
    // The inputs are enabled only after the message call has returned.
    Message("登录失败。", result);
    EnableInputs(TRUE);
    SetCaption(kIdleCaption);
    SetLoginCaption(kLoginText);
}

// The block is both input and output: the check starts from its contents, and it is rewritten only
// when the user confirms.
bool CLoginDlg::RunIdentityCheck(LOGIN_VERIFY_BLOCK* block)
{
    // The login dialog owns the check, so that its keyboard moves with it.
    CIdentifyDlg check(m_hWnd);
    check.SetVerifyBlock(block);
    if (check.DoModal() != IDOK)
        return false;
    check.GetVerifyBlock(block);
    return true;
}

// Answers the core's questions during LC_Login: 1 means go on, 0 means stop or no answer. The low
// word of wParam is the kind of event, the high word the login step.
LRESULT CLoginDlg::OnLobbyEvent(WPARAM wParam, LPARAM lParam)
{
    uint16_t kind = LOWORD(wParam);
    uint16_t code = HIWORD(wParam);
    bool cancelling = m_cancelRequested || m_cancelFlag;
    if (kind == LEK_STILL_WANTED) {
        if (cancelling) {
            // The inputs come back at once, before LC_Login has returned. A press of Login in that
            // gap is caught by m_flowActive.
            EnableInputs(TRUE);
            SetLoginCaption(kLoginText);
            return 0;
        }
        return 1;
    }
    if (kind != LEK_LOGIN_STEP)
        return 1;
    if (cancelling)
        return 0;
    switch (code) {
    case LOGIN_STEP_SERVER_LIST: SetCaption("正在获取服务器列表..."); return 1;
    case LOGIN_STEP_CONNECT: SetCaption("正在建立连接..."); return 1;
    case LOGIN_STEP_LOGIN: SetCaption("正在登录..."); return 1;
    case LOGIN_STEP_VERIFY: {
        SetCaption("正在验证身份...");
        // The check is modal, so LOGIN_STEP_VERIFY_GONE can arrive while it is open and set this
        // back to 0. The user therefore works on a private copy, and the core's block is written
        // only if the answer is still wanted.
        m_verifyAnswerWanted = 1;
        auto* coreBlock = reinterpret_cast<LOGIN_VERIFY_BLOCK*>(lParam);
        LOGIN_VERIFY_BLOCK own;
        std::memcpy(&own, coreBlock, sizeof own);
        bool confirmed = RunIdentityCheck(&own);
        if (!confirmed) {
            SecureZeroMemory(&own, sizeof own);
            SetCaption("正在登录...");
            return 0;
        }
        if (m_verifyAnswerWanted == 1)
            std::memcpy(coreBlock, &own, sizeof own);
        SecureZeroMemory(&own, sizeof own);
        SetCaption("正在验证身份...");
        return 1;
    }
    case LOGIN_STEP_VERIFY_GONE:
        SetCaption("");
        m_verifyAnswerWanted = 0;
        return 1;
    default: SetCaption(""); return 1;
    }
}

BOOL CLoginDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (m_styleTab && header && header->hwndFrom == m_styleTab->GetSafeHwnd()) {
        if (header->code == SKIN_TCN_SELCHANGING) {
            // Before the tab changes, the typed text is looked up among the saved accounts by the
            // old style. If it is the name of record 2, the index 2 is kept, and the new tab can
            // show the ID of that same record.
            m_rememberedAccount = -1;
            CString text = m_page.m_account.GetWindowText();
            int style = GetLoginStyle();
            if (!text.IsEmpty()) {
                const std::vector<SAVED_ACCOUNT>& saved = m_settings.GetAccounts();
                for (size_t i = 0; i < saved.size(); ++i) {
                    const char* key = style == 1 ? saved[i].id : saved[i].name;
                    if (std::strncmp(key, text, kAccountCompareLength) == 0) {
                        m_rememberedAccount = static_cast<int>(i);
                        break;
                    }
                }
            }
        } else if (header->code == SKIN_TCN_SELCHANGE) {
            OnLoginStyleSelected();
        }
    }
    return CDialog::OnNotify(wParam, lParam, result);
}

void CLoginDlg::OnLoginStyleSelected()
{
    int style = GetLoginStyle();
    int selection = m_page.m_account.GetCurSel();
    // A text typed by hand has no list selection, so the index found while the tab was changing is
    // used. If that is -1 too, nothing is selected.
    if (selection < 0)
        selection = m_rememberedAccount;
    FillAccountList(style, selection);
    m_page.SetLoginStyle(style);
}

// Refills the list in the order of the saved accounts, so that a position means the same record
// under both styles. Style 2 takes no account and only disables the two fields.
void CLoginDlg::FillAccountList(int style, int selection)
{
    if (style == 2) {
        m_page.m_account.EnableWindow(false);
        m_page.m_password.EnableWindow(false);
        return;
    }
    if (style != 0 && style != 1)
        return;
    m_page.m_account.EnableWindow(true);
    m_page.m_password.EnableWindow(true);
    m_page.m_account.ResetContent();
    for (const SAVED_ACCOUNT& account : m_settings.GetAccounts())
        m_page.m_account.AddString(style == 1 ? account.id : account.name);
    m_page.m_account.SetCurSel(selection);
    // Called by hand, since setting a combo box selection from code sends no change notification.
    OnAccountSelChange();
}
