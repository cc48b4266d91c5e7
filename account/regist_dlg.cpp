#include "account/regist_dlg.h"

namespace {

CRegistDlg::Runner g_runner = nullptr;

}  // namespace

CRegistDlg::Runner CRegistDlg::SetRunner(Runner runner)
{
    Runner previous = g_runner;
    g_runner = runner;
    return previous;
}

CRegistDlg::CRegistDlg(HWND parent) : m_parent(parent)
{ }

CRegistDlg::~CRegistDlg()
{
    SecureZeroMemory(&m_record, sizeof m_record);
}

void CRegistDlg::SetConnectInfo(HOST_PORT* hosts, uint32_t hostCount, PROXY_INFO* proxy)
{
    m_hosts = hosts;
    m_hostCount = hostCount;
    m_proxy = proxy;
}

INT_PTR CRegistDlg::DoModal()
{
    if (!g_runner)
        return IDCANCEL;
    return g_runner(*this);
}

void CRegistDlg::GetRegisteredUser(REGISTER_INFO* record, uint64_t* loginId,
                                   uint32_t* registered) const
{
    if (record)
        *record = m_record;
    if (loginId)
        *loginId = m_loginId;
    if (registered)
        *registered = m_registered;
}

void CRegistDlg::SetRegisteredUser(const REGISTER_INFO& record, uint64_t loginId)
{
    m_record = record;
    m_loginId = loginId;
    m_registered = 1;
}
