// CRegistDlg: the modal registration wizard "用户注册向导" (template 161)
// that the login dialog opens from "免费注册". Six pages collect a new
// account into one REGISTER_INFO, LC_UserRegister registers it, and the
// last page shows the new name and ID; "登录(&C)" there (or Esc) asks the
// login dialog to log in with the account at once.
#pragma once

#include "account/regist_pages.h"
#include "core/platform/core_records.h"
#include "core/platform/net_call.h"
#include "fx/dialog.h"
#include "shell/owner_callback.h"
#include "shell/skin_listener.h"

#include <windows.h>

#include <cstdint>

enum : int {
    REGIST_PAGE_WELCOME = 0,
    REGIST_PAGE_BASE = 1,
    REGIST_PAGE_EXTEND = 2,
    REGIST_PAGE_BANK = 3,
    REGIST_PAGE_PROGRESS = 4,
    REGIST_PAGE_FINISH = 5,
    REGIST_PAGE_COUNT = 6,
};

class CRegistDlg : public CDialog, public CSkinChangeListener, public COwnerCallback {
public:
    // Runs in place of the wizard (tests of the login dialog); its result
    // is DoModal's.
    using Runner = INT_PTR (*)(CRegistDlg& wizard);
    // Installs a runner (null: the wizard itself) and returns the previous one.
    static Runner SetRunner(Runner runner);

    explicit CRegistDlg(HWND parent);
    ~CRegistDlg();

    // Called once before DoModal; the caller keeps the hosts, their texts
    // and the proxy alive until DoModal has returned.
    void SetConnectInfo(HOST_PORT* hosts, uint32_t hostCount, PROXY_INFO* proxy);
    // IDOK when the user ended the wizard on its last page, else IDCANCEL.
    INT_PTR DoModal() override;
    // The registration record, the new account's ID and 1 when the user
    // asked to log in now ("登录(&C)" or Esc on the last page).
    void GetRegisteredUser(REGISTER_INFO* record, uint64_t* userId, uint32_t* logInNow) const;

    // Moving forward from pages 1-3 needs the page's data accepted.
    void GoToPage(int index);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    int OnOwnerCall(int kind, int code, int param) override;
    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override;

    int GetCurrentPage() const { return m_current; }
    bool IsRegistering() const { return m_registering; }
    CDialog* GetPage(int index);
    CRegBaseDlg& GetBasePage() { return m_base; }
    CRegExtendDlg& GetExtendPage() { return m_extend; }
    CRegBankDlg& GetBankPage() { return m_bank; }
    CRegFinishDlg& GetFinishPage() { return m_finish; }
    const REGISTER_INFO& GetRecord() const { return m_record; }
    COLORREF GetTopLineColour() const { return m_topLine; }
    COLORREF GetBottomLineColour() const { return m_bottomLine; }

    // For a runner.
    HOST_PORT* GetHosts() const { return m_hosts; }
    uint32_t GetHostCount() const { return m_hostCount; }
    PROXY_INFO* GetProxy() const { return m_proxy; }
    void SetRegisteredUser(const REGISTER_INFO& record, uint64_t userId);

protected:
    int OnCreate(LPCREATESTRUCTA create);
    void OnDestroy();
    void OnPaint();
    void OnBack();
    void OnNext();
    LRESULT OnLobbyEvent(WPARAM, LPARAM);
    LRESULT OnEnablePaging(WPARAM wParam, LPARAM);

    FX_DECLARE_MESSAGE_MAP()

private:
    void Next();
    void Register();
    void EnablePaging(bool enable);

    CRegWelcomeDlg m_welcome;
    CRegBaseDlg m_base;
    CRegExtendDlg m_extend;
    CRegBankDlg m_bank;
    CRegProgressDlg m_progress;
    CRegFinishDlg m_finish;
    HOST_PORT* m_hosts = nullptr;
    uint32_t m_hostCount = 0;
    PROXY_INFO* m_proxy = nullptr;
    REGISTER_INFO m_record = {};
    uint64_t m_userId = 0;
    int m_current = 0;
    bool m_cancelRequested = false;
    bool m_checkRunning = false;
    bool m_registering = false;
    uint32_t m_logInNow = 0;
    RECT m_line = {};
    COLORREF m_topLine = RGB(169, 169, 211);
    // White under the blue-grey line until the skin gives "barBottomClr":
    // the two lines read as one etched rule on any light face.
    COLORREF m_bottomLine = RGB(255, 255, 255);
};
