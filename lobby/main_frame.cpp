/*
 * Runs the lobby's main window from creation to close, together with the state that lives as long
 * as one login. OnCreate builds the skinned caption bar first and the content window second, and
 * OnSize then stacks them. A login fills m_context, the game kinds, the friend ids and the
 * strongbox options through OnLoggedIn, and Logout saves the options and clears the login flag
 * again. Longer operations go through RunProgress, whose modal box comes back to OnOwnerCall to
 * have the work done. Opening the strongbox, closing it and the timed logout all turn on
 * m_bankSettings, whose loggedIn flag says whether the strongbox is open to the user.
 */
#include "lobby/main_frame.h"

#include "account/security_tip_dlg.h"
#include "core/base/program_folder.h"
#include "core/lobby/lobby_api.h"
#include "shell/controls/link_address.h"
#include "shell/listeners.h"
#include "shell/lobby_message.h"
#include "shell/op_dlg.h"
#include "shell/controls/skin_images.h"
#include "shell/skin_engine.h"

#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The extern declaration in the header gives this constant external linkage; without it a const at
// namespace scope would stay private to this source file.
const char* const kPlayingRefusal = "您正在游戏中，请先退出游戏再操作。";

namespace {

const char kFrameTitle[] = "Tev游戏大厅";
constexpr UINT kCaptionId = 1001;
constexpr UINT kContentId = 1002;
constexpr UINT kSkinChangeCommand = 0xF01F;

// Keeps a copy of at most 127 characters plus the terminator, so each buffer passed in must hold
// 128 bytes. A null text empties the buffer and makes the pointer null, which keeps "not given"
// apart from an empty string.
void CopyProxyText(char* buffer, const char* text, char*& pointer)
{
    if (!text) {
        buffer[0] = '\0';
        pointer = nullptr;
        return;
    }
    lstrcpynA(buffer, text, 128);
    pointer = buffer;
}

}  // namespace

// OnClose has no entry here because it overrides a virtual of the base class.
FX_BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
    FX_ON_WM_CREATE(OnCreate)
    FX_ON_WM_DESTROY(OnDestroy)
    FX_ON_WM_SIZE(OnSize)
    FX_ON_MESSAGE(WM_NCHITTEST, OnNcHitTest)
    FX_ON_WM_NCPAINT(OnNcPaint)
    FX_ON_WM_ERASEBKGND(OnEraseBkgnd)
    FX_ON_WM_TIMER(OnTimer)
    FX_ON_MESSAGE(WM_SYSCOMMAND, OnSysCommand)
    FX_ON_MESSAGE(WM_LOBBY_EVENT, OnLobbyEvent)
    FX_ON_UPDATE_COMMAND_UI(ID_LOBBY_STRONGBOX, OnUpdateStrongbox)
    FX_ON_UPDATE_COMMAND_UI(ID_LOBBY_SETTINGS, OnUpdateSettings)
    FX_ON_COMMAND(ID_LOBBY_LOGIN, OnLoginCommand)
    FX_ON_COMMAND(ID_LOBBY_GIFT, OnGift)
    FX_ON_COMMAND(ID_LOBBY_STRONGBOX, OnStrongbox)
    FX_ON_COMMAND(ID_LOBBY_SHOP, OnShop)
    FX_ON_COMMAND(ID_LOBBY_SETTINGS, OnSettings)
    FX_ON_COMMAND(ID_LOBBY_EXIT, OnExitCommand)
FX_END_MESSAGE_MAP()

CMainFrame::CMainFrame()
{
    PUBLIC_CFG& cfg = m_context.loginInfo.publicCfg;
    cfg.inviteMode = 0;
    cfg.callMode = 0;
    cfg.ownTextColour = 0xFF8080;
    cfg.friendsColour = 0x40FF00;
    std::string folder = ProgramFolder();
    // m_folder is kept without its trailing backslash, since every path built from it adds its
    // own. The test matters because pop_back on an empty string is undefined.
    if (!folder.empty())
        folder.pop_back();
    SetProgramFolder(folder);
    m_content.SetUserContext(&m_context);
    m_roomFactory.SetFloatWnd(&m_content.GetFloatMsgWnd());
    m_content.SetRoomWndFactory(&m_roomFactory);
    ResetStrongboxSettings();
    m_bank.SetOwner(this);
    m_bank.SetContext(&m_kinds, &m_balance, &m_bankSettings);
    m_bank.SetLoginInfo(&m_context.loginInfo.login);
    // The record points into this object's own buffers, so it reads as empty strings until
    // SetProxyInfo runs. A null argument there turns the matching pointer null.
    m_proxy.host = m_proxyHost;
    m_proxy.user = m_proxyUser;
    m_proxy.password = m_proxyPassword;
}

CMainFrame::~CMainFrame()
{
    free(m_kinds.entries);
    m_kinds = {};
}

// Also rebuilds the favourite.ini path: "C:\Lobby" gives "C:\Lobby\favourite.ini", cut to MAX_PATH
// - 1 characters. The strongbox options are read from and written to that path, so a change of
// folder has to come before a login.
void CMainFrame::SetProgramFolder(const std::string& folder)
{
    m_folder = folder;
    m_roomFactory.SetProgramFolder(folder);
    std::string path = folder + "\\favourite.ini";
    lstrcpynA(m_context.favouritePath, path.c_str(), MAX_PATH);
}

// OnCreate runs inside CreateEx, so the caption and content windows exist once that call succeeds,
// and a -1 from OnCreate makes it fail. WS_VISIBLE is masked out so that the frame stays hidden
// until the caller shows it. An icon that fails to load does not fail the frame.
bool CMainFrame::LoadFrame(UINT resourceId, DWORD style)
{
    if (!CreateEx(0, nullptr, kFrameTitle, style & ~WS_VISIBLE, CRect(0, 0, 1024, 720), nullptr, 0))
        return false;
    HINSTANCE module = FxGetResourceModule();
    HICON big = static_cast<HICON>(LoadImageA(module, MAKEINTRESOURCEA(resourceId), IMAGE_ICON,
                                              GetSystemMetrics(SM_CXICON),
                                              GetSystemMetrics(SM_CYICON), 0));
    HICON small = static_cast<HICON>(LoadImageA(module, MAKEINTRESOURCEA(resourceId), IMAGE_ICON,
                                                GetSystemMetrics(SM_CXSMICON),
                                                GetSystemMetrics(SM_CYSMICON), 0));
    if (big)
        SetIcon(big, true);
    if (small)
        SetIcon(small, false);
    return true;
}

int CMainFrame::OnCreate(LPCREATESTRUCTA)
{
    // The skinned bar takes the place of the system title bar. SWP_FRAMECHANGED makes Windows work
    // out the client area again without it.
    ModifyStyle(WS_CAPTION, 0, SWP_FRAMECHANGED);
    ::SetMenu(m_hWnd, nullptr);
    CenterWindow();
    if (!CreateCaption())
        return -1;
    // A caption without a toolbar is tolerated: the frame then comes up without its command
    // buttons.
    if (CSkinBarCtrl* toolbar = m_caption.GetToolBar()) {
        static const struct {
            UINT id;
            const char* text;
        } kItems[] = {{ID_LOBBY_LOGIN, "登录"},      {ID_LOBBY_GIFT, "赠送"},
                      {ID_LOBBY_STRONGBOX, "保管箱"}, {ID_LOBBY_SHOP, "商城"},
                      {ID_LOBBY_SETTINGS, "设置"},    {ID_LOBBY_EXIT, "退出"}};
        for (const auto& item : kItems) {
            _ITEM_INFO info = {};
            info.id = item.id;
            info.text = item.text;
            info.image = -1;
            toolbar->Add(&info);
        }
    }
    // The rectangle is provisional; OnSize gives the content window all the room below the
    // caption.
    if (!m_content.Create(m_hWnd, CRect(0, 0, 200, 20), kContentId))
        return -1;
    // Both handles are read after Create, because the content window has none before it.
    m_gameTree = m_content.GetGameTreeWnd();
    m_bank.SetNotifyWindows(m_gameTree, m_content.m_hWnd);
    CSkinChangeListener::Attach(&g_skinListeners);
    SetWindowText(kFrameTitle);
    return 0;
}

// The timer is stopped while the window handle it is tied to still exists. Detach pairs with the
// Attach in OnCreate and keeps the listener list from holding a destroyed frame.
void CMainFrame::OnDestroy()
{
    StopBankTimer();
    m_bank.DestroyWindow();
    Default();
    CSkinChangeListener::Detach();
}

void CMainFrame::OnSize(UINT, int, int)
{
    Default();
    // WM_SIZE already arrives during creation, before the caption exists.
    if (!m_caption.m_hWnd)
        return;
    CRect client = GetClientRect();
    // The caption keeps its own height and only its width follows the frame. With a 1024 × 720
    // client area and a caption 80 high, the content gets the rectangle (0, 80, 1024, 720).
    int height = m_caption.GetWindowRect().Height();
    ::MoveWindow(m_caption.m_hWnd, 0, 0, client.Width(), height, TRUE);
    m_caption.UpdateSysBtns(1);
    if (m_content.m_hWnd)
        m_content.MoveWindow(CRect(0, height, client.Width(), client.bottom), true);
}

// Answering HTCAPTION lets the user drag the frame by the skinned bar as if it were a title bar.
// The point and the window rectangle are both in screen coordinates, so no conversion is needed.
// Windows asks the frame about a point over a child only when that child answers HTTRANSPARENT.
LRESULT CMainFrame::OnNcHitTest(WPARAM, LPARAM lParam)
{
    POINT point = {FX_X_LPARAM(lParam), FX_Y_LPARAM(lParam)};
    RECT bar;
    if (m_caption.m_hWnd && ::GetWindowRect(m_caption.m_hWnd, &bar) &&
        ::PtInRect(&bar, point))
        return HTCAPTION;
    return Default();
}

// Leaving out Default() keeps Windows from drawing its standard border around the skinned window.
void CMainFrame::OnNcPaint(HRGN)
{ }

// Nothing is erased, since the caption and content windows cover the client area and a fill
// beneath them would only flicker.
BOOL CMainFrame::OnEraseBkgnd(HDC)
{
    return FALSE;
}

// True means the caller must give up its action, as the user has already been told why. Only a
// positive result of SelectPlayingRoom counts as playing.
bool CMainFrame::ShowRefusalIfPlaying()
{
    if (!m_content.m_hWnd || m_content.SelectPlayingRoom() <= 0)
        return false;
    ShowLobbyMessage(m_hWnd, {kPlayingRefusal, 0, MB_ICONINFORMATION, kLobbyCaption});
    return true;
}

// Blocks until the box ends and returns its dialog result. The operation itself is carried out by
// OnOwnerCall under OC_RUN_OPERATION, so a new operation needs a case there.
int CMainFrame::RunProgress(int operation, const char* text, int* result)
{
    COPProgressDlg progress(m_hWnd);
    progress.SetOperation(this, operation, text, result);
    return static_cast<int>(progress.DoModal());
}

// The logout runs while the window still exists, because its box is owned by the frame and Logout
// works on the caption and content windows. Only then does the base class close the frame.
void CMainFrame::OnClose()
{
    if (ShowRefusalIfPlaying())
        return;
    RunProgress(FRAME_OP_LOGOUT, "正在退出大厅...");
    CFrameWnd::OnClose();
}

void CMainFrame::OnExitCommand()
{
    OnClose();
}

void CMainFrame::OnTimer(UINT_PTR id)
{
    if (id == kBankLogoutTimer) {
        // A window timer repeats until it is killed, so stopping it first makes the automatic
        // logout happen once.
        StopBankTimer();
        LogoutStrongbox(FALSE, TRUE);
    }
    Default();
}

LRESULT CMainFrame::OnSysCommand(WPARAM wParam, LPARAM)
{
    // 0xF01F shares SC_MOVE's upper bits: the default handling would start
    // a move from the keyboard, so the command ends with the skin manager.
    if (wParam == kSkinChangeCommand) {
        CSkinChangeDlg dialog(m_hWnd);
        dialog.SetHost(this);
        dialog.SetProgramFolder(m_folder);
        dialog.DoModal();
        return 0;
    }
    // Windows uses the low four bits of a system command itself, so they are masked off: 0xF122
    // still matches SC_RESTORE, which is 0xF120.
    if ((wParam & 0xFFF0) == SC_RESTORE && m_content.m_hWnd)
        m_content.RecalcLayout(nullptr);
    return Default();
}

LRESULT CMainFrame::OnLobbyEvent(WPARAM, LPARAM)
{
    return 1;
}

void CMainFrame::OnUpdateStrongbox(CCmdUI* cmd)
{
    cmd->Enable(m_loggedIn != 0);
}

void CMainFrame::OnUpdateSettings(CCmdUI* cmd)
{
    cmd->Enable(m_loggedIn != 0);
}

// The item operation with 0: the item is greyed until the update handler
// enables it again.
void CMainFrame::DisableItem(UINT id)
{
    CSkinBarItem* item = m_caption.IsWindow() ? m_caption.GetID(id) : nullptr;
    if (item)
        item->Enable(FALSE);
}

// False makes OnCreate return -1, so without a skin engine the frame is not created at all. The
// rectangle is provisional until OnSize sets the width.
bool CMainFrame::CreateCaption()
{
    CSkinEngine* engine = GetSkinImageEngine();
    if (!engine || !engine->SkinEngineCreateControl)
        return false;
    RECT rect = {0, 0, 200, 20};
    HWND bar = engine->SkinEngineCreateControl(&m_caption, "captionbar", m_hWnd,
                                               WS_CHILD | WS_VISIBLE, kCaptionId, &rect, nullptr);
    return bar != nullptr;
}

// Returns 0 when done, or the positive value from SelectPlayingRoom when a game in progress
// refuses the logout; in that case nothing has been changed. Without a login the rooms and
// strongbox are skipped, but the listeners are still notified and LC_Logout is still called.
int CMainFrame::Logout(HWND notify)
{
    if (m_loggedIn) {
        if (m_content.m_hWnd) {
            int playing = m_content.SelectPlayingRoom();
            if (playing > 0) {
                ShowLobbyMessage(m_hWnd, {kPlayingRefusal, 0, MB_ICONINFORMATION, kLobbyCaption});
                return playing;
            }
            m_content.CloseAllRooms();
        }
        // The options are saved while the login record still names the user, whose id is the
        // section name. The strongbox is then cleared only locally, since LC_Logout follows for
        // the whole session.
        LoadSaveStrongboxSettings(TRUE);
        LogoutStrongbox(FALSE, FALSE);
    }
    // The last argument tells the two states apart: 0 here, the game kind list in OnLoggedIn.
    g_listeners.NotifyAll(LE_LOGIN_STATE, 0, 0, 0);
    LC_Logout(notify);
    DisableItem(ID_LOBBY_STRONGBOX);
    DisableItem(ID_LOBBY_SETTINGS);
    m_loggedIn = 0;
    return 0;
}

// Carries out the hand-over after a login. A non-zero result from any of the LC_ calls is returned
// at once, and m_loggedIn is set only after all of them have succeeded.
uint32_t CMainFrame::OnLoggedIn(HWND notify)
{
    LOGIN_INFO_EX& record = m_context.loginInfo;
    uint32_t result = LC_GetLoginInfoEx(&record, notify);
    if (result)
        return result;
    m_caption.SetAdviseURL(record.scheme.texts[SCHEME_CAPTION_ADVERT]);
    // The buffer belongs to whoever called SetAdviseUrlBuffer and must hold 256 bytes; without one
    // the address is not handed on.
    if (m_adviseUrl) {
        memset(m_adviseUrl, 0, 256);
        lstrcpynA(m_adviseUrl, record.scheme.texts[SCHEME_LOGOUT_ADVERT], 256);
    }
    // The list of an earlier login is released before the refill. Zeroing it leaves a null pointer
    // for the destructor's free should the enumeration fill nothing.
    free(m_kinds.entries);
    m_kinds = {};
    result = LC_EnumGameKinds(&m_kinds, notify);
    if (result)
        return result;
    g_listeners.NotifyAll(LE_LOGIN_STATE, 0, 0, static_cast<int>(reinterpret_cast<INT_PTR>(&m_kinds)));
    result = LC_StartOnlineRefresh(m_gameTree, notify);
    if (result)
        return result;
    PLAYER_ID_LIST friends = {};
    result = LC_EnumPlayerList(1, m_hWnd, &friends);
    if (result)
        return result;
    // The ids are copied into the vector, so the enumerated array can be freed below.
    m_friendIds.assign(friends.ids, friends.ids + friends.count);
    // Needs the login record filled above, because the section read from favourite.ini is the user
    // id.
    LoadSaveStrongboxSettings(FALSE);
    m_loggedIn = 1;
    free(friends.ids);
    return 0;
}

void CMainFrame::GetLoginInfo(LOGIN_INFO* out) const
{
    *out = m_context.loginInfo.login;
}

uint64_t CMainFrame::GetUserRights() const
{
    return UserContextRights(&m_context);
}

void CMainFrame::FillFriendIds(CPlayerListCtrl& list)
{
    list.SetFriends(m_friendIds.data(), static_cast<int>(m_friendIds.size()));
}

void CMainFrame::SetProxyInfo(uint32_t type, const char* host, uint16_t port, const char* user,
                              const char* password)
{
    m_proxy.type = static_cast<int32_t>(type);
    m_proxy.port = port;
    CopyProxyText(m_proxyHost, host, m_proxy.host);
    CopyProxyText(m_proxyUser, user, m_proxy.user);
    CopyProxyText(m_proxyPassword, password, m_proxy.password);
}

// Shows nothing when no flag is set. The tip opens a settings page through OpenAccountSettings,
// which acts only while logged in.
void CMainFrame::ShowSecurityTip()
{
    uint32_t missing = m_context.loginInfo.securityMissing;
    if (!missing)
        return;
    CSecurityTipDlg tip;
    tip.SetMissingFlags(missing);
    tip.SetPageOpener([this](int page) { OpenAccountSettings(page); });
    tip.DoModal();
}

// The frame opens nothing itself; it only sends the page number to the listeners.
void CMainFrame::OpenAccountSettings(int page)
{
    if (m_loggedIn)
        g_listeners.NotifyAll(LE_OPEN_ACCOUNT_PAGE, 0, 0, page);
}

void CMainFrame::GetSkinFile(BOOL save, CString& path)
{
    std::string setting = m_folder + "\\setting.ini";
    if (!save) {
        char skin[MAX_PATH] = {};
        GetPrivateProfileStringA("LocalSkin", "skin", "basic", skin, MAX_PATH, setting.c_str());
        // With "basic", the default, this gives m_folder followed by "\SkinTheme\basic\Skin.xml".
        path = CString((m_folder + "\\SkinTheme\\" + skin + "\\Skin.xml").c_str());
        return;
    }
    std::string file = path.str();
    size_t end = file.find_last_of('\\');
    if (end == std::string::npos)
        return;
    std::string folder = file.substr(0, end);
    // "C:\Lobby\SkinTheme\blue\Skin.xml" has become "C:\Lobby\SkinTheme\blue", which yields
    // "blue". If no backslash is left, npos + 1 wraps to 0 and the whole string is taken as the
    // name.
    std::string name = folder.substr(folder.find_last_of('\\') + 1);
    WritePrivateProfileStringA("LocalSkin", "skin", name.c_str(), setting.c_str());
}

int CMainFrame::MinimizeWindow(RECT* out)
{
    // The rectangle has to be read first, because a minimised window no longer reports its normal
    // position.
    if (out)
        GetWindowRect(out);
    ShowWindow(SW_MINIMIZE);
    return 1;
}

int CMainFrame::RestoreWindow()
{
    ShowWindow(SW_RESTORE);
    return 1;
}

// Returns 1 only if the list changed. Adding an id already kept or removing an unknown one gives
// 0, so the list stays free of duplicates from this path.
int CMainFrame::UpdateFriendId(uint64_t id, BOOL add)
{
    auto found = std::find(m_friendIds.begin(), m_friendIds.end(), id);
    if (add) {
        if (found != m_friendIds.end())
            return 0;
        m_friendIds.push_back(id);
        return 1;
    }
    if (found == m_friendIds.end())
        return 0;
    m_friendIds.erase(found);
    return 1;
}

int CMainFrame::AddFriendsToRooms(const uint64_t* ids, int count)
{
    return m_content.AddFriendsToRooms(ids, count);
}

HWND CMainFrame::GetFriendWnd()
{
    return m_content.GetSheet().GetLeftPane().GetPopUp().GetFriendWnd().m_hWnd;
}

int CMainFrame::RemoveFriendsFromRooms(const uint64_t* ids, int count)
{
    return m_content.RemoveFriendsFromRooms(ids, count);
}

std::string CMainFrame::FavouriteSection() const
{
    // The user id as "%I64d" writes it: signed.
    return std::to_string(static_cast<int64_t>(m_context.loginInfo.login.userId));
}

// The defaults 1, 0 and 180 appear again as fallbacks in LoadSaveStrongboxSettings; the two places
// must be changed together.
void CMainFrame::ResetStrongboxSettings()
{
    m_bankSettings = {0, 1, 0, 180};
}

// Listeners are told 0 before the options are written and 1 after they are read, so whatever a
// listener puts into m_bankSettings during the first call is still saved. The result is 1 in both
// directions, and a failed write is not reported.
int CMainFrame::LoadSaveStrongboxSettings(BOOL save)
{
    std::string section = FavouriteSection();
    const char* path = m_context.favouritePath;
    if (save) {
        g_listeners.NotifyAll(LE_BANK_SETTINGS, 0, 0, 0);
        char value[16];
        // Marks the section as saved; loading ignores the other keys unless this one reads exactly
        // "true".
        WritePrivateProfileStringA(section.c_str(), "bHasSave", "true", path);
        snprintf(value, sizeof value, "%d", m_bankSettings.showLogoutDlg != 0 ? 1 : 0);
        WritePrivateProfileStringA(section.c_str(), "bShowLogoutDlg", value, path);
        snprintf(value, sizeof value, "%d", static_cast<int>(m_bankSettings.logoutType));
        WritePrivateProfileStringA(section.c_str(), "nLogoutType", value, path);
        snprintf(value, sizeof value, "%d", static_cast<int>(m_bankSettings.logoutTime));
        WritePrivateProfileStringA(section.c_str(), "nLogoutTime", value, path);
        return 1;
    }
    // Starting from the defaults keeps a user without a saved section from inheriting the previous
    // user's options.
    ResetStrongboxSettings();
    std::vector<char> hasSave(10000, '\0');
    GetPrivateProfileStringA(section.c_str(), "bHasSave", "", hasSave.data(), 10000, path);
    if (strcmp(hasSave.data(), "true") == 0) {
        auto read = [&](const char* key, uint32_t fallback) {
            char text[64] = {};
            GetPrivateProfileStringA(section.c_str(), key, "", text, sizeof text, path);
            // Only a missing or empty value takes the fallback. Text that is not a number, such as
            // "abc", is read as 0.
            if (!text[0])
                return fallback;
            return static_cast<uint32_t>(_strtoi64(text, nullptr, 10));
        };
        m_bankSettings.showLogoutDlg = read("bShowLogoutDlg", 1) == 1 ? 1 : 0;
        m_bankSettings.logoutType = read("nLogoutType", 0);
        m_bankSettings.logoutTime = read("nLogoutTime", 180);
    }
    g_listeners.NotifyAll(LE_BANK_SETTINGS, 0, 0, 1);
    // A fresh login always has to unlock the strongbox again, whatever the listeners did with the
    // settings.
    m_bankSettings.loggedIn = 0;
    return 1;
}

// showProgress counts only together with doLogout. With doLogout false no LC_LogoutBank call is
// made and just the local state goes, as Logout needs. The balance, the loaded mark and the window
// are cleared even if the strongbox was not logged in.
void CMainFrame::LogoutStrongbox(BOOL showProgress, BOOL doLogout)
{
    if (m_bankSettings.loggedIn) {
        if (doLogout) {
            if (showProgress)
                RunProgress(FRAME_OP_LOGOUT_BANK, "正在注销保管箱,请稍候...");
            else
                LC_LogoutBank(nullptr);
        }
        m_bankSettings.loggedIn = 0;
    }
    m_balance = 0;
    m_bank.SetInfoLoaded(0);
    m_bank.DestroyWindow();
}

// The product is formed in 64 bits because 32 would wrap: 4294968 seconds would come out as 704
// ms. So 180 gives 180000, 0 is raised to USER_TIMER_MINIMUM and very long times are held at
// USER_TIMER_MAXIMUM.
UINT CMainFrame::LogoutTimerPeriod(uint32_t seconds)
{
    uint64_t ms = static_cast<uint64_t>(seconds) * 1000u;
    if (ms < USER_TIMER_MINIMUM)
        ms = USER_TIMER_MINIMUM;
    if (ms > USER_TIMER_MAXIMUM)
        ms = USER_TIMER_MAXIMUM;
    return static_cast<UINT>(ms);
}

void CMainFrame::StartBankTimer()
{
    m_bankTimerMs = LogoutTimerPeriod(m_bankSettings.logoutTime);
    // Setting a timer with an id already in use replaces it, so a second start begins the wait
    // afresh.
    if (m_hWnd)
        SetTimer(kBankLogoutTimer, m_bankTimerMs);
}

void CMainFrame::StopBankTimer()
{
    if (m_hWnd)
        KillTimer(kBankLogoutTimer);
    m_bankTimerMs = 0;
}

// Does the work for the progress boxes and reacts to the closing strongbox. The two query
// operations return 0 or the error code of their LC_ call; the logouts, unknown codes and other
// kinds return -1.
int CMainFrame::OnOwnerCall(int kind, int code, int)
{
    if (kind == OC_RUN_OPERATION) {
        switch (code) {
        case FRAME_OP_TEST_BANK:
            return static_cast<int>(LC_TestBankExists(&m_bankExists, m_hWnd));
        case FRAME_OP_GET_BANK_INFO: {
            BANK_INFO info = {};
            uint32_t result = LC_GetBankInfo(&info, m_hWnd);
            if (result)
                return static_cast<int>(result);
            // The balance is taken over only after a successful query, so a failure leaves the
            // last known one.
            m_balance = info.beans;
            return 0;
        }
        case FRAME_OP_LOGOUT:
            Logout(nullptr);
            return -1;
        case FRAME_OP_LOGOUT_BANK:
            LC_LogoutBank(m_hWnd);
            return -1;
        default:
            return -1;
        }
    }
    if (kind == OC_BANK_CLOSED) {
        // Type 0 logs out as soon as the strongbox closes and type 1 after the set time. With any
        // other value it stays logged in until the lobby logout.
        if (m_bankSettings.logoutType == 0)
            LogoutStrongbox(TRUE, TRUE);
        else if (m_bankSettings.logoutType == 1)
            StartBankTimer();
    }
    return -1;
}

// Gives the skin engine the names under which the frame and its caption bar are skinned. Handles
// are tested for null so that a null query cannot match a window not yet created. Other windows
// get *skinIt = 0, while other query kinds leave it untouched.
BOOL CMainFrame::OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt)
{
    if (kind != SKIN_QUERY_NAME)
        return 0;
    if (window == m_hWnd && m_hWnd) {
        text = "Lobby.MainFrame";
    } else if (window && window == m_caption.m_hWnd) {
        text = "Lobby.MainFrame.CaptionBar";
    } else {
        if (skinIt)
            *skinIt = 0;
        return 0;
    }
    if (skinIt)
        *skinIt = 1;
    return 1;
}

INT_PTR CMainFrame::RunLoginDialog(CLoginDlg& dialog)
{
    return dialog.DoModal();
}

void CMainFrame::OnLoginCommand()
{
    if (ShowRefusalIfPlaying())
        return;
    // Cleared beforehand so that a cancelled dialog does not bring up the tip of an earlier login.
    m_context.loginInfo.securityMissing = 0;
    CLoginDlg dialog(m_hWnd);
    dialog.SetFrame(this);
    INT_PTR ended = RunLoginDialog(dialog);
    // A cancelled dialog and one that could not be shown (-1) both keep the previous proxy.
    // Otherwise the texts are copied, because the record belongs to the local dialog.
    if (ended != IDCANCEL && ended != -1) {
        const UPD_PROXY_INFO& used = dialog.GetProxyRecord();
        SetProxyInfo(static_cast<uint32_t>(used.type), used.host, static_cast<uint16_t>(used.port),
                     used.user, used.password);
    }
    LC_StoreMainWindow(m_hWnd);
    ShowSecurityTip();
}

// The address comes from the login record, and ShellExecuteA would start a program or open a
// document just as readily as a page, hence the check first.
void CMainFrame::OpenWebPage(const char* address)
{
    if (IsOpenableLinkAddress(address))
        ShellExecuteA(m_hWnd, nullptr, address, nullptr, nullptr, SW_SHOWNORMAL);
}

void CMainFrame::OnGift()
{
    OpenWebPage(m_context.loginInfo.scheme.texts[SCHEME_GIFT_PAGE]);
}

void CMainFrame::OnShop()
{
    OpenWebPage(m_context.loginInfo.scheme.texts[SCHEME_SHOP_PAGE]);
}

void CMainFrame::OnSettings()
{
    OpenAccountSettings(0);
}

// If the strongbox is not yet logged in, the steps are: test whether one exists, create it if not,
// then ask for its password. Giving up at any of them returns before loggedIn is set.
void CMainFrame::OnStrongbox()
{
    if (m_bankSettings.loggedIn) {
        // Reopened within the waiting time; a timer left running would log out and destroy the
        // window in use.
        if (m_bankSettings.logoutType == 1)
            StopBankTimer();
    } else {
        int result = 0;
        if (RunProgress(FRAME_OP_TEST_BANK, "正在读取保管箱信息,请稍候...", &result) != IDOK) {
            ShowLobbyMessage(m_hWnd, {"检测游戏保管箱失败。", static_cast<uint32_t>(result),
                                      MB_ICONINFORMATION, kLobbyCaption});
            return;
        }
        // Holds 20 characters and the terminator. The create dialog works on this buffer, and a
        // password left in it is preset in the login dialog so that it need not be typed again.
        char password[21] = {};
        if (!m_bankExists) {
            CCreateBankDlg create;
            create.m_password = password;
            if (create.DoModal() != IDOK)
                return;
        }
        CBankLoginDlg login(m_hWnd);
        if (password[0])
            login.m_presetPassword = password;
        INT_PTR ended = login.DoModal();
        // Wiped before the result is looked at, so both outcomes clear it. A plain memset could be
        // optimised away, as the buffer is not read again.
        SecureZeroMemory(password, sizeof password);
        if (ended != IDOK)
            return;
        m_bankSettings.loggedIn = 1;
    }
    // The window is created on first use, and again after LogoutStrongbox has destroyed it.
    if (!m_bank.m_hWnd && !m_bank.Create(IDD_BANK, m_hWnd))
        return;
    ::ShowWindow(m_bank.m_hWnd, SW_SHOW);
    ::UpdateWindow(m_bank.m_hWnd);
}
