// CMainFrame: the lobby's one top-level window. A skinned caption bar with
// six command buttons runs across the top, the content window fills the
// rest. Beyond the window it holds the per-login state (the login record,
// the game kinds, the friend ids, the login's proxy, the strongbox and its
// options), carries out the lobby logout and the hand-over after a login,
// and runs the operations of its progress boxes.
#pragma once

#include "account/bank_dlg.h"
#include "account/friend_frame.h"
#include "account/under_popup_wnd.h"
#include "core/platform/core_records.h"
#include "fx/frame.h"
#include "rooms/content_wnd.h"
#include "rooms/room_wnd.h"
#include "rooms/user_context.h"
#include "fx/cmdui.h"
#include "outside/glazel/include/glazel_controls.h"
#include "shell/login/login_dlg.h"
#include "shell/login/login_frame.h"
#include "shell/owner_callback.h"
#include "shell/skin_change_dlg.h"
#include "shell/skin_listener.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// Command ids of the caption bar's buttons, in the order they are added.
enum : UINT {
    ID_LOBBY_LOGIN = 1200,
    ID_LOBBY_SHOP = 1201,
    ID_LOBBY_GIFT = 1202,
    ID_LOBBY_STRONGBOX = 1203,
    ID_LOBBY_SETTINGS = 1205,
    ID_LOBBY_EXIT = 1206,
};

// Operations the frame runs for its progress boxes (OC_RUN_OPERATION).
enum : int {
    FRAME_OP_TEST_BANK = 0,
    FRAME_OP_GET_BANK_INFO = 2,
    FRAME_OP_LOGOUT = 15,
    FRAME_OP_LOGOUT_BANK = 16,
};

extern const char* const kPlayingRefusal;

class CMainFrame : public CFrameWnd,
                   public CSkinChangeListener,
                   public COwnerCallback,
                   public CLoginFrame,
                   public CSkinChangeHost,
                   public CRoomFrameLink,
                   public CFriendFrame {
public:
    CMainFrame();
    ~CMainFrame() override;

    // The program folder (no trailing backslash) the settings files are in;
    // set before LoadFrame (the frame takes the running program's folder
    // otherwise).
    void SetProgramFolder(const std::string& folder);
    // Creates the window, hidden: icon and resource 128, the given style.
    virtual bool LoadFrame(UINT resourceId, DWORD style);

    // CLoginFrame.
    bool IsLoggedIn() const override { return m_loggedIn != 0; }
    int Logout(HWND notify) override;
    uint32_t OnLoggedIn(HWND notify) override;
    void GetLoginInfo(LOGIN_INFO* out) const override;

    uint64_t GetUserRights() const override;
    // Hands the kept friend ids to a room's player list.
    void FillFriendIds(CPlayerListCtrl& list) override;
    void SetProxyInfo(uint32_t type, const char* host, uint16_t port, const char* user,
                      const char* password);
    void SetAdviseUrlBuffer(char* buffer) { m_adviseUrl = buffer; }
    void ShowSecurityTip();
    void OpenAccountSettings(int page);
    // Read: the path of the current skin's Skin.xml. Save: stores the name of
    // the folder holding the given file as the current skin.
    void GetSkinFile(BOOL save, CString& path) override;
    int MinimizeWindow(RECT* out) override;
    int RestoreWindow() override;
    // CFriendFrame.
    int UpdateFriendId(uint64_t id, BOOL add) override;
    int GetFriendCount() const override { return static_cast<int>(m_friendIds.size()); }
    int AddFriendsToRooms(const uint64_t* ids, int count) override;
    int RemoveFriendsFromRooms(const uint64_t* ids, int count) override;
    // The strip's friend window, which the rooms and game clients send
    // WM_FRIEND_ADD and WM_FRIEND_REMOVE.
    HWND GetFriendWnd() override;
    const std::vector<uint64_t>& GetFriendIds() const { return m_friendIds; }
    int LoadSaveStrongboxSettings(BOOL save);
    void ResetStrongboxSettings();
    void LogoutStrongbox(BOOL showProgress, BOOL doLogout);

    int OnOwnerCall(int kind, int code, int param) override;
    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override;

    // Commands of the caption bar.
    void OnLoginCommand();
    void OnGift();
    void OnStrongbox();
    void OnShop();
    void OnSettings();
    void OnExitCommand();

    // Read-outs.
    LOBBY_USER_CONTEXT& GetUserContext() { return m_context; }
    const LOGIN_INFO_EX& GetLoginRecord() const { return m_context.loginInfo; }
    CContentWnd& GetContentWnd() { return m_content; }
    CSkinLobbyCaption& GetCaption() { return m_caption; }
    STRONGBOX_SETTINGS& GetStrongboxSettings() { return m_bankSettings; }
    int64_t GetBalance() const { return m_balance; }
    uint32_t GetBankExists() const { return m_bankExists; }
    const GAME_KIND_LIST& GetGameKinds() const { return m_kinds; }
    const UPD_PROXY_INFO& GetProxyRecord() const { return m_proxy; }
    HWND GetGameTreeWnd() const { return m_gameTree; }
    CBankDlg& GetBankDlg() { return m_bank; }
    const std::string& GetProgramFolder() const { return m_folder; }
    // The automatic strongbox logout's timer id and its last period in ms
    // (0 while it does not run).
    static constexpr UINT_PTR kBankLogoutTimer = 1;
    UINT GetBankTimerPeriod() const { return m_bankTimerMs; }

    // The period of the strongbox's automatic logout: seconds × 1000, held
    // within the range a timer accepts.
    static UINT LogoutTimerPeriod(uint32_t seconds);

protected:
    int OnCreate(LPCREATESTRUCTA create);
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnNcHitTest(WPARAM wParam, LPARAM lParam);
    void OnNcPaint(HRGN region);
    BOOL OnEraseBkgnd(HDC dc);
    void OnClose() override;
    void OnTimer(UINT_PTR id);
    LRESULT OnSysCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnLobbyEvent(WPARAM wParam, LPARAM lParam);
    void OnUpdateStrongbox(CCmdUI* cmd);
    void OnUpdateSettings(CCmdUI* cmd);
    FX_DECLARE_MESSAGE_MAP()

    // Runs one modal login dialog for the frame; its result.
    virtual INT_PTR RunLoginDialog(CLoginDlg& dialog);

private:
    bool ShowRefusalIfPlaying();
    int RunProgress(int operation, const char* text, int* result = nullptr);
    void StartBankTimer();
    void StopBankTimer();
    void OpenWebPage(const char* address);
    bool CreateCaption();
    void DisableItem(UINT id);
    std::string FavouriteSection() const;

    std::string m_folder;
    UPD_PROXY_INFO m_proxy = {};
    char m_proxyHost[128] = {};
    char m_proxyUser[128] = {};
    char m_proxyPassword[128] = {};
    // The login record and the favourite.ini path, handed to the content
    // window and the panes below it.
    LOBBY_USER_CONTEXT m_context = {};
    GAME_KIND_LIST m_kinds = {};
    CContentWnd m_content;
    CLobbyRoomWndFactory m_roomFactory{this};
    CSkinLobbyCaption m_caption;
    HWND m_gameTree = nullptr;
    uint32_t m_loggedIn = 0;
    std::vector<uint64_t> m_friendIds;
    char* m_adviseUrl = nullptr;
    uint32_t m_bankExists = 0;
    STRONGBOX_SETTINGS m_bankSettings = {};
    CBankDlg m_bank;
    int64_t m_balance = 0;
    UINT m_bankTimerMs = 0;
};
