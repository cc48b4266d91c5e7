// CLoginDlg: the modal login dialog. It shows the advert page, the login
// style tab, the account page, the progress bar, the Login and Exit
// buttons and, folded out, the login server and proxy settings; it runs
// the whole login up to the main frame's hand-over.
#pragma once

#include "core/platform/core_records.h"
#include "core/platform/lobby_events.h"
#include "core/platform/net_call.h"
#include "fx/controls.h"
#include "fx/dialog.h"
#include "shell/controls/edit_ex.h"
#include "shell/login/login_frame.h"
#include "shell/login/login_settings.h"
#include "shell/login/login_tab.h"
#include "shell/skin_listener.h"
#include "shell/update/update_run_dlg.h"
#include "updater/include/wendrel.h"

#include <windows.h>

#include <cstdint>
#include <vector>

class CSkinHtmlView;
class CSkinTabCtrl;

// Proxy box index minus 1 to the updater's proxy type: 0 -> 4, 1 -> 1,
// 2 -> 3; any other value unchanged.
int MapProxyType(int type);

// What the lobby update check decided before a login.
enum UPDATE_CHECK_OUTCOME {
    UPDATE_CHECK_CONTINUE = 0,  // log in
    UPDATE_CHECK_STOP = 1,      // back to idle
    UPDATE_CHECK_RESTART = 2,   // the dialog has ended for the restart
};

// Takes the next "-name value" pair from the text (for the automatic
// login after an update restart): false when the text holds no "-".
bool ParseCommandLine(CString& text, CString& name, CString& value);

// The command line the lobby restarts itself with after an update.
extern const char kUpdateRestartCommandLine[];

class CLoginDlg : public CDialog, public CSkinChangeListener, public CLoginTabOwner {
public:
    explicit CLoginDlg(HWND parent = nullptr);
    ~CLoginDlg() override;

    // The frame the dialog hands the session to (see login_frame.h).
    void SetFrame(CLoginFrame* frame) { m_frame = frame; }
    void SetFirstLogin(uint8_t first) { m_firstLogin = first; }
    uint8_t IsFirstLogin() const { return m_firstLogin; }
    static CString GetExeDir();

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnCancel() override;
    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override;

    // Window part.
    void EnableInputs(BOOL enable);
    void GetProxyInfo(UPD_PROXY_INFO* record);
    const UPD_PROXY_INFO& GetProxyRecord() const { return m_proxyRecord; }
    void ShowStoredConnection();
    void ShowSavedPassword();
    void OnAccountSelChange() override;
    void OnAccountEditChange() override;
    void OnClearRecords() override;
    void RemoveSavedAccounts(const CString& account, int style);
    void OnRegister() override;
    void OnAdvanced();
    void ToggleAdvanced();
    void OnProxyTypeSelected();

    // Settings, through the settings store.
    CString EncodePassword(const CString& password) const;
    CString DecodePassword(const CString& stored) const;
    bool LoadAccounts(const char* section);
    void SaveLoginSettings();
    void SaveUpdateRestart();
    int LoadUpdateRestart();
    CString GetSavedProxyPassword();

    // Login flow.
    void OnLogin() override;
    void OnExit();
    bool LogoutCurrent();
    void ReportEmptyInput();
    void ShowLoginFailed(uint32_t result);
    bool RunIdentityCheck(LOGIN_VERIFY_BLOCK* block);
    void FillAccountList(int style, int selection);
    void OnLoginStyleSelected();
    int CheckLobbyUpdate();
    static void UpdateFailedText(CString& out, int result);

    // The command line the automatic login walks (default: the process's).
    void SetCommandLine(const char* text)
    {
        m_commandLine = text;
        m_commandLineSet = true;
    }
    // Opens a file with the shell's default verb; replaceable for tests.
    using ShellOpener = bool (*)(const char* path);
    static void SetShellOpener(ShellOpener opener);

    // State read by tests and by the start-up.
    int GetLoginStyle() const;
    const std::vector<SAVED_ACCOUNT>& GetSavedAccounts() const { return m_settings.GetAccounts(); }
    CLoginTab_name& GetAccountPage() { return m_page; }
    CSkinTabCtrl* GetStyleTab() const { return m_styleTab; }
    COLORREF GetHintColour() const { return m_hintColour; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnNcPaint(HRGN region);
    void OnDestroy();
    void OnMove(int x, int y);
    void OnWindowPosChanging(WINDOWPOS* position);
    LRESULT OnLobbyEvent(WPARAM wParam, LPARAM lParam);
    LRESULT OnAutoLogin(WPARAM wParam, LPARAM lParam);
    LRESULT OnUpgradeCheckCancel(WPARAM wParam, LPARAM lParam);
    LRESULT OnUpgradeSelectFiles(WPARAM wParam, LPARAM lParam);
    LRESULT OnUpgradeShowDownload(WPARAM wParam, LPARAM lParam);
    LRESULT OnLoginStyleApply(WPARAM wParam, LPARAM lParam);
    void OnLoginClicked();
    void OnIgnoredControl();
    FX_DECLARE_MESSAGE_MAP()

private:
    struct LoginBuffers;

    CLoginFrame* Frame() const;
    LOGIN_PROXY_TEXTS ReadProxyControls() const;
    void BackToIdle();
    void SetCaption(const char* text);
    void SetLoginCaption(const char* text);
    void SetProgress(int pos);
    void Message(const char* text, uint32_t code = 0xFFFFFFFFu);
    // Steps of OnLogin.
    bool PrepareServerList(LoginBuffers& buffers);
    void ReadEntryHosts(LoginBuffers& buffers) const;
    int ReadServerIndex() const;
    bool ReadProxy(LoginBuffers& buffers);
    void RewriteServerList(const LoginBuffers& buffers);
    void EnableAfterCancel();
    void SetInputsEnabled(bool enable);
    void SelectStyleTab(int index);
    HWND MainWindow() const;
    void ShowUpdateInfo();

    CRect m_fullRect;
    CSkinTabCtrl* m_styleTab = nullptr;
    CLoginTab_name m_page;
    HICON m_icon = nullptr;
    CToolTipCtrl m_tips;
    CSkinHtmlView* m_advert = nullptr;
    // config.ini and System.ini, and the remembered accounts.
    CLoginSettings m_settings;
    UPD_PROXY_INFO m_proxyRecord = {};
    char m_proxyHost[128] = {};
    char m_proxyUser[128] = {};
    char m_proxyPassword[128] = {};
    CStatic m_separator;
    CButton m_advanced;
    CRect m_foldedRect;
    CRect m_separatorRect;
    CWnd* m_captionWnd = nullptr;
    CProgressCtrl m_progress;
    uint32_t m_verifyAnswerWanted = 0;
    CComboBox m_server;
    CEdit m_proxyServerEdit;
    CEdit m_proxyPortEdit;
    CEdit m_proxyUserEdit;
    CEditEx m_proxyPasswordEdit;
    CComboBox m_proxyType;
    CButton m_login;
    uint8_t m_loginRunning = 0;
    uint8_t m_cancelRequested = 0;
    uint8_t m_cancelFlag = 0;
    uint8_t m_firstLogin = 0;
    CString m_proxyServerText;
    CString m_proxyPortText;
    CString m_proxyUserText;
    CString m_proxyPasswordText;
    COLORREF m_hintColour = 0;
    int m_rememberedAccount = -1;
    CButton m_exit;

    CLoginFrame* m_frame = nullptr;
    // Set while OnLogin runs: a press of Login meanwhile only cancels.
    bool m_flowActive = false;
    bool m_winsockStarted = false;
    bool m_comStarted = false;

    // The lobby update check: its runner and whether a try is under way.
    CUpdateRunDlg m_updateRunner;
    bool m_updateRunning = false;
    CString m_commandLine;
    bool m_commandLineSet = false;
};
