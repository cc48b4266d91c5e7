#include "account/bank_dlg.h"

namespace {

CCreateBankDlg::Runner g_createRunner = nullptr;
CBankLoginDlg::Runner g_loginRunner = nullptr;

}  // namespace

void CBankDlg::SetContext(GAME_KIND_LIST* kinds, int64_t* balance, STRONGBOX_SETTINGS* settings)
{
    m_kinds = kinds;
    m_balance = balance;
    m_settings = settings;
}

void CBankDlg::SetNotifyWindows(HWND gameTree, HWND content)
{
    m_gameTree = gameTree;
    m_content = content;
}

bool CBankDlg::Create(UINT, HWND)
{
    return false;
}

bool CBankDlg::DestroyWindow()
{
    if (!m_hWnd)
        return false;
    ::DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
    return true;
}

CCreateBankDlg::Runner CCreateBankDlg::SetRunner(Runner runner)
{
    Runner previous = g_createRunner;
    g_createRunner = runner;
    return previous;
}

INT_PTR CCreateBankDlg::DoModal()
{
    return g_createRunner ? g_createRunner(*this) : IDCANCEL;
}

CBankLoginDlg::Runner CBankLoginDlg::SetRunner(Runner runner)
{
    Runner previous = g_loginRunner;
    g_loginRunner = runner;
    return previous;
}

INT_PTR CBankLoginDlg::DoModal()
{
    return g_loginRunner ? g_loginRunner(*this) : IDCANCEL;
}
