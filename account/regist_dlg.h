// CRegistDlg: the registration wizard as the login dialog runs it. The
// wizard's pages are not there yet: DoModal gives IDCANCEL (the user gave
// up) unless a runner is installed, through which a test plays the wizard
// against the platform.
#pragma once

#include "core/platform/core_records.h"
#include "core/platform/net_call.h"

#include <windows.h>

#include <cstdint>

class CRegistDlg {
public:
    // Runs in place of the wizard's pages; its result is DoModal's.
    using Runner = INT_PTR (*)(CRegistDlg& wizard);
    // Installs a runner (null: none) and returns the previous one.
    static Runner SetRunner(Runner runner);

    explicit CRegistDlg(HWND parent);
    CRegistDlg(const CRegistDlg&) = delete;
    CRegistDlg& operator=(const CRegistDlg&) = delete;
    ~CRegistDlg();

    // Called once before DoModal; the caller keeps the hosts, their texts
    // and the proxy alive until DoModal has returned.
    void SetConnectInfo(HOST_PORT* hosts, uint32_t hostCount, PROXY_INFO* proxy);
    INT_PTR DoModal();
    // The registration record, the new account's login id and 1 when an
    // account was registered.
    void GetRegisteredUser(REGISTER_INFO* record, uint64_t* loginId, uint32_t* registered) const;

    // For the wizard's pages (and a runner).
    HWND GetParentHwnd() const { return m_parent; }
    HOST_PORT* GetHosts() const { return m_hosts; }
    uint32_t GetHostCount() const { return m_hostCount; }
    PROXY_INFO* GetProxy() const { return m_proxy; }
    void SetRegisteredUser(const REGISTER_INFO& record, uint64_t loginId);

private:
    HWND m_parent;
    HOST_PORT* m_hosts = nullptr;
    uint32_t m_hostCount = 0;
    PROXY_INFO* m_proxy = nullptr;
    REGISTER_INFO m_record = {};
    uint64_t m_loginId = 0;
    uint32_t m_registered = 0;
};
