/*
 * Runs the registration wizard: six child dialogs share one frame, and the wizard decides which is
 * visible and which of its buttons work. The pages are created and given the shared m_record in
 * OnCreate(), then placed in OnInitDialog(). The Next button and Enter end in Next(), which moves
 * on through GoToPage() or, from the bank page, starts Register(). The call's result selects the
 * finish page or the bank page again. m_registering blocks Next and Cancel during that call;
 * m_checkRunning and m_cancelRequested let Cancel interrupt a check on the base page.
 */
#include "account/regist_dlg.h"

#include "account/bar_line.h"
#include "account/skin_answer.h"
#include "core/base/result_codes.h"
#include "core/lobby/lobby_api.h"
#include "core/platform/lobby_events.h"
#include "res/account_res.h"
#include "shell/lobby_message.h"
#include "shell/window_messages.h"

#include <cstring>
#include <string>

namespace {

CRegistDlg::Runner g_runner = nullptr;

constexpr int kPageBottomGap = 2;

}  // namespace

CRegistDlg::Runner CRegistDlg::SetRunner(Runner runner)
{
    Runner previous = g_runner;
    g_runner = runner;
    return previous;
}

CRegistDlg::CRegistDlg(HWND parent)
    : CDialog(IDD_REGIST, parent), m_welcome(nullptr), m_base(nullptr), m_extend(nullptr),
      m_bank(nullptr), m_progress(nullptr), m_finish(nullptr)
{ }

CRegistDlg::~CRegistDlg()
{
    // The record holds the new account's data; unlike memset, SecureZeroMemory is not optimised
    // away for an object about to die.
    SecureZeroMemory(&m_record, sizeof m_record);
}

FX_BEGIN_MESSAGE_MAP(CRegistDlg, CDialog)
FX_ON_WM_CREATE(OnCreate)
FX_ON_WM_DESTROY(OnDestroy)
FX_ON_WM_PAINT(OnPaint)
FX_ON_BN_CLICKED(IDC_REGIST_BACK, OnBack)
FX_ON_BN_CLICKED(IDC_REGIST_NEXT, OnNext)
FX_ON_MESSAGE(WM_LOBBY_EVENT, OnLobbyEvent)
FX_ON_MESSAGE(WM_REGIST_ENABLE_PAGING, OnEnablePaging)
FX_END_MESSAGE_MAP()

void CRegistDlg::SetConnectInfo(HOST_PORT* hosts, uint32_t hostCount, PROXY_INFO* proxy)
{
    m_hosts = hosts;
    m_hostCount = hostCount;
    m_proxy = proxy;
}

INT_PTR CRegistDlg::DoModal()
{
    // A runner replaces the whole wizard, so no window or page is created here; it can leave its
    // account through SetRegisteredUser().
    if (g_runner)
        return g_runner(*this);
    return CDialog::DoModal();
}

void CRegistDlg::GetRegisteredUser(REGISTER_INFO* record, uint64_t* userId,
                                   uint32_t* logInNow) const
{
    if (record)
        *record = m_record;
    if (userId)
        *userId = m_userId;
    if (logInNow)
        *logInNow = m_logInNow;
}

void CRegistDlg::SetRegisteredUser(const REGISTER_INFO& record, uint64_t userId)
{
    m_record = record;
    m_userId = userId;
    m_logInNow = 1;
}

CDialog* CRegistDlg::GetPage(int index)
{
    switch (index) {
    case REGIST_PAGE_WELCOME:
        return &m_welcome;
    case REGIST_PAGE_BASE:
        return &m_base;
    case REGIST_PAGE_EXTEND:
        return &m_extend;
    case REGIST_PAGE_BANK:
        return &m_bank;
    case REGIST_PAGE_PROGRESS:
        return &m_progress;
    case REGIST_PAGE_FINISH:
        return &m_finish;
    default:
        return nullptr;
    }
}

int CRegistDlg::OnCreate(LPCREATESTRUCTA)
{
    if (Default() == -1)
        return -1;
    CSkinChangeListener::Attach(&g_skinListeners);
    // The order must follow the REGIST_PAGE_ values, because i picks both the template and the
    // page.
    const UINT templates[REGIST_PAGE_COUNT] = {IDD_REG_WELCOME, IDD_REG_BASE,     IDD_REG_EXTEND,
                                               IDD_REG_BANK,    IDD_REG_PROGRESS, IDD_REG_FINISH};
    for (int i = 0; i < REGIST_PAGE_COUNT; ++i)
        GetPage(i)->Create(templates[i], m_hWnd);
    m_welcome.SetOwner(this);
    m_base.SetOwner(this);
    m_extend.SetOwner(this);
    m_bank.SetOwner(this);
    m_finish.SetOwner(this);
    // The page receives the pointers as they are now, so SetConnectInfo() must come before
    // DoModal().
    m_base.SetConnectInfo(m_hosts, m_hostCount, m_proxy, &m_record, m_hWnd);
    m_extend.SetRecord(&m_record);
    m_bank.SetRecord(&m_record);
    return 0;
}

BOOL CRegistDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CRect line;
    ::GetWindowRect(GetDlgItem(IDC_REGIST_LINE), &line);
    ScreenToClient(&line);
    CRect client = GetClientRect();
    // The pages cover the client width from the top to 2 pixels above the line's bottom edge: a
    // bottom at 300 ends them at 298.
    CRect area(client.left, client.top, client.right, line.bottom - kPageBottomGap);
    for (int i = 0; i < REGIST_PAGE_COUNT; ++i) {
        GetPage(i)->ShowWindow(SW_HIDE);
        GetPage(i)->MoveWindow(area);
    }
    m_current = REGIST_PAGE_WELCOME;
    m_welcome.ShowWindow(SW_SHOW);
    ::EnableWindow(GetDlgItem(IDC_REGIST_BACK), FALSE);
    m_line = line;
    return TRUE;
}

void CRegistDlg::GoToPage(int index)
{
    CDialog* next = GetPage(index);
    if (!next)
        return;
    // Only a move forward is validated; going back must work with half-filled fields.
    if (index > m_current) {
        int accepted = 1;
        if (m_current == REGIST_PAGE_BASE)
            accepted = m_base.Validate(0);
        else if (m_current == REGIST_PAGE_EXTEND)
            accepted = m_extend.Validate(0);
        else if (m_current == REGIST_PAGE_BANK)
            accepted = m_bank.Validate(0);
        if (!accepted)
            return;
    }
    if (CDialog* current = GetPage(m_current))
        current->ShowWindow(SW_HIDE);
    m_current = index;
    next->ShowWindow(SW_SHOW);

    HWND back = GetDlgItem(IDC_REGIST_BACK);
    HWND forward = GetDlgItem(IDC_REGIST_NEXT);
    HWND cancel = GetDlgItem(IDCANCEL);
    // The cases set only what differs from the pages leading to them: the bank page, for example,
    // enables the buttons that the progress page turned off.
    switch (index) {
    case REGIST_PAGE_WELCOME:
        ::EnableWindow(back, FALSE);
        break;
    case REGIST_PAGE_BASE:
        ::EnableWindow(back, TRUE);
        break;
    case REGIST_PAGE_EXTEND:
        ::SetWindowTextA(forward, "下一步(&N)>");
        break;
    case REGIST_PAGE_BANK:
        ::EnableWindow(back, TRUE);
        ::EnableWindow(forward, TRUE);
        ::SetWindowTextA(forward, "注册(&N)");
        ::SetWindowTextA(cancel, "取消(&C)");
        break;
    case REGIST_PAGE_PROGRESS:
        ::EnableWindow(back, FALSE);
        ::EnableWindow(forward, FALSE);
        break;
    case REGIST_PAGE_FINISH:
        ::EnableWindow(forward, TRUE);
        ::SetWindowTextA(forward, "完成(&N)");
        ::SetWindowTextA(cancel, "登录(&C)");
        break;
    default:
        break;
    }
}

void CRegistDlg::OnBack()
{
    GoToPage(m_current - 1);
}

void CRegistDlg::OnNext()
{
    Next();
}

// Enter on the wizard's own controls.
void CRegistDlg::OnOK()
{
    Next();
}

int CRegistDlg::OnOwnerCall(int kind, int, int)
{
    if (kind != OC_PAGE_ENTER)
        return 0;
    Next();
    return 0;
}

void CRegistDlg::Next()
{
    switch (m_current) {
    case REGIST_PAGE_BANK:
        // One registration at a time.
        if (!m_registering && m_bank.Validate(0))
            Register();
        break;
    case REGIST_PAGE_PROGRESS:
        // The last page comes with the registration's result only.
        break;
    case REGIST_PAGE_FINISH:
        EndDialog(IDOK);
        break;
    default:
        GoToPage(m_current + 1);
        break;
    }
}

void CRegistDlg::Register()
{
    GoToPage(REGIST_PAGE_PROGRESS);
    // GoToPage() validates the bank page again and may stay there; registering then would send
    // refused data.
    if (m_current != REGIST_PAGE_PROGRESS)
        return;
    m_registering = true;
    uint64_t userId = 0;
    const uint32_t result =
        LC_UserRegister(m_hosts, m_hostCount, m_proxy, &m_record, &userId, m_hWnd);
    m_registering = false;
    // The window can be gone by the time the call returns; the pages and controls must then be
    // left alone.
    if (!IsWindow())
        return;
    if (result == 0) {
        m_userId = userId;
        // userName is a fixed array that may be full without a terminator, so its size bounds the
        // length.
        const std::string name(m_record.userName,
                               strnlen(m_record.userName, sizeof m_record.userName));
        m_finish.SetResult(name.c_str(), m_userId);
        GoToPage(REGIST_PAGE_FINISH);
        return;
    }
    LOBBY_MESSAGE message{"注册失败。", result, MB_ICONINFORMATION, kLobbyCaption};
    if (result == LR_USER_EXISTS) {
        message.text = "用户名已经存在。";
        message.code = 0;
    }
    ShowLobbyMessage(m_hWnd, message);
    // Moving back skips validation, and the bank page's case enables both buttons again.
    GoToPage(REGIST_PAGE_BANK);
}

void CRegistDlg::OnCancel()
{
    // A running registration's outcome decides the page; nothing ends or
    // leaves it meanwhile.
    if (m_registering)
        return;
    switch (m_current) {
    case REGIST_PAGE_BASE:
        // The first Cancel during a check only asks for it to stop and keeps the wizard open.
        // m_checkRunning is cleared at once, so a second Cancel closes the wizard.
        if (m_checkRunning) {
            m_cancelRequested = true;
            m_checkRunning = false;
            return;
        }
        EndDialog(IDCANCEL);
        break;
    case REGIST_PAGE_PROGRESS:
        GoToPage(REGIST_PAGE_BANK);
        break;
    case REGIST_PAGE_FINISH:
        // The account already exists here, so even Cancel ends with IDOK.
        m_logInNow = 1;
        EndDialog(IDOK);
        break;
    default:
        EndDialog(IDCANCEL);
        break;
    }
}

// Answers 1 as long as no cancel is pending. A pending one is answered with 0 once and is then
// used up.
LRESULT CRegistDlg::OnLobbyEvent(WPARAM, LPARAM)
{
    if (m_cancelRequested) {
        m_cancelRequested = false;
        m_checkRunning = false;
        return 0;
    }
    return 1;
}

void CRegistDlg::EnablePaging(bool enable)
{
    ::EnableWindow(GetDlgItem(IDC_REGIST_BACK), enable);
    ::EnableWindow(GetDlgItem(IDC_REGIST_NEXT), enable);
}

// wParam 0 marks the start of a check: Back and Next go off and Cancel changes its meaning. Any
// other value ends it and drops an unused cancel request, which would otherwise hit a later event.
LRESULT CRegistDlg::OnEnablePaging(WPARAM wParam, LPARAM)
{
    m_checkRunning = wParam == 0;
    if (wParam != 0)
        m_cancelRequested = false;
    EnablePaging(wParam != 0);
    return 0;
}

// ValidateRect stands in for BeginPaint: without it Windows would keep sending WM_PAINT. It comes
// before GetDC, so a failed GetDC cannot cause a repaint loop.
void CRegistDlg::OnPaint()
{
    ::ValidateRect(m_hWnd, nullptr);
    HDC dc = ::GetDC(m_hWnd);
    if (!dc)
        return;
    DrawBarLine(dc, m_line, m_topLine, m_bottomLine);
    ::ReleaseDC(m_hWnd, dc);
}

BOOL CRegistDlg::OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt)
{
    if (kind == SKIN_QUERY_NAME)
        return AnswerSkinName(m_hWnd, window, "Register.Dlg", text, skinIt);
    // Attributes are answered for the wizard's own window only; the two colours go straight into
    // the members that OnPaint() draws with.
    if (kind != SKIN_QUERY_ATTRIBUTES || !window || window != m_hWnd)
        return FALSE;
    ReadSkinColours(text, {{"barTopClr", &m_topLine}, {"barBottomClr", &m_bottomLine}});
    return TRUE;
}

void CRegistDlg::OnDestroy()
{
    CSkinChangeListener::Detach();
    Default();
}
