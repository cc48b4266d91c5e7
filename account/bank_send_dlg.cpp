/*
 * Gives beans from the strongbox to another user and shows a balance that is shared through a
 * pointer. A gift runs in a fixed order: OnGive checks the edits and keeps them in members,
 * operation 5 fills m_recipient, the confirmation shows that record, and operation 3 sends the
 * same identity and amount. Operation 2 reads the balance again, by the button or by a posted
 * message when the page appears before the information is loaded. Both shared pointers may be
 * null.
 */
#include "account/bank_send_dlg.h"

#include "account/bank_amount.h"
#include "fx/ddx.h"
#include "core/lobby/lobby_api.h"
#include "fx/gdi.h"
#include "res/bank_pages_res.h"

#include <cstdio>
#include <cstring>

namespace {

// LC_SetBankTransferEx takes addresses as 32-bit words. The cast keeps the low 32 bits, so the
// pointer must fit in them.
uint32_t Word(const void* p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

}  // namespace

// ---- The confirmation ----

CBankEnsureDlg::CBankEnsureDlg(HWND parent) : CDialog(IDD_BANK_ENSURE, parent)
{ }

CBankEnsureDlg::~CBankEnsureDlg() = default;

FX_BEGIN_MESSAGE_MAP(CBankEnsureDlg, CDialog)
FX_ON_WM_PAINT(OnPaint)
FX_END_MESSAGE_MAP()

void CBankEnsureDlg::SetInfo(const USER_NAME_INFO* info, int64_t amount)
{
    // A name that fills all 64 bytes has no terminator, so strnlen bounds the copy.
    if (info)
        m_name = CString(info->name, static_cast<int>(strnlen(info->name, sizeof info->name)));
    m_id = info ? info->userId : 0;
    m_amount.Format("%lld", static_cast<long long>(amount));
}

void CBankEnsureDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_ENSURE_AMOUNT, m_amountEdit);
}

BOOL CBankEnsureDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_icon = ::LoadIconA(nullptr, IDI_QUESTION);
    // OnPaint draws the icon itself, so the placeholder's screen rectangle is mapped to client
    // coordinates for it. Without a placeholder the icon goes to (0, 0).
    RECT place{};
    if (HWND placeholder = GetDlgItem(IDC_ENSURE_ICON)) {
        ::GetWindowRect(placeholder, &place);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&place), 2);
    }
    m_iconAt = {place.left, place.top};
    SetDlgItemText(IDC_ENSURE_AMOUNT, m_amount);
    SetDlgItemText(IDC_ENSURE_NAME, m_name);
    // The largest 64-bit number has 20 digits, which fit with the terminator.
    char id[24];
    std::snprintf(id, sizeof id, "%llu", static_cast<unsigned long long>(m_id));
    SetDlgItemText(IDC_ENSURE_ID, id);
    // "否" is the default button: Enter declines.
    ::SetFocus(GetDlgItem(IDCANCEL));
    // FALSE keeps the focus set above; TRUE would let the dialog manager choose the control.
    return FALSE;
}

void CBankEnsureDlg::OnPaint()
{
    CPaintDC dc(m_hWnd);
    if (m_icon)
        ::DrawIcon(dc.m_hDC, m_iconAt.x, m_iconAt.y, m_icon);
}

// ---- The gift page ----

CBankSendDlg::CBankSendDlg(HWND parent) : CModifyPage(IDD_BANK_SEND, parent)
{ }

FX_BEGIN_MESSAGE_MAP(CBankSendDlg, CModifyPage)
FX_ON_WM_SHOWWINDOW(OnShowWindow)
FX_ON_CBN_SELCHANGE(IDC_SEND_KIND, OnKindChanged)
FX_ON_BN_CLICKED(IDC_SEND_REFRESH, OnRefresh)
FX_ON_BN_CLICKED(IDC_SEND_GIVE, OnGive)
FX_ON_MESSAGE(WM_BANK_OP_NEXT, OnOpNext)
FX_END_MESSAGE_MAP()

void CBankSendDlg::DoDataExchange(CDataExchange* dx)
{
    CModifyPage::DoDataExchange(dx);
    DDX_Control(dx, IDC_SEND_BANK, m_bankEdit);
    DDX_Control(dx, IDC_SEND_AMOUNT, m_amountEdit);
}

BOOL CBankSendDlg::OnInitDialog()
{
    CModifyPage::OnInitDialog();
    HWND kind = GetDlgItem(IDC_SEND_KIND);
    ::SendMessageA(kind, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("用户名"));
    ::SendMessageA(kind, CB_INSERTSTRING, 1, reinterpret_cast<LPARAM>("用户ID"));
    ::SendMessageA(kind, CB_SETCURSEL, static_cast<WPARAM>(m_kind), 0);
    ShowSharedBalance();
    SetLabel();
    return TRUE;
}

int CBankSendDlg::CurrentKind() const
{
    return static_cast<int>(::SendMessageA(GetDlgItem(IDC_SEND_KIND), CB_GETCURSEL, 0, 0));
}

void CBankSendDlg::SetLabel()
{
    SetDlgItemText(IDC_SEND_WHO_LABEL, m_kind == 1 ? "用户ID:" : "用户名:");
}

// The refresh button is not among these controls, so a failed read can be repeated while the gift
// is disabled.
void CBankSendDlg::EnableGift(bool enable)
{
    for (int id : {IDC_SEND_WHO, IDC_SEND_AMOUNT, IDC_SEND_GIVE})
        ::EnableWindow(GetDlgItem(id), enable);
}

// The shared balance goes to 1020 and is never read back from it: the
// edit cannot show every value the balance may hold.
void CBankSendDlg::ShowSharedBalance()
{
    if (m_balance)
        ShowAmount(m_hWnd, IDC_SEND_BANK, *m_balance);
}

void CBankSendDlg::OnShowWindow(BOOL show, UINT)
{
    Default();
    // Hiding leaves the entries alone; they are cleared at the next showing.
    if (!show)
        return;
    WipeString(m_identity);
    SetDlgItemText(IDC_SEND_WHO, "");
    m_amount = 0;
    m_kind = 0;
    ::SendMessageA(GetDlgItem(IDC_SEND_KIND), CB_SETCURSEL, 0, 0);
    SetLabel();
    ShowSharedBalance();
    SetDlgItemText(IDC_SEND_AMOUNT, "");
    // Posted, not called, so that the read starts only after the show message has been handled.
    if (m_infoLoaded && *m_infoLoaded == 0)
        PostMessage(WM_BANK_OP_NEXT, 0, 0);
}

void CBankSendDlg::OnKindChanged()
{
    const int kind = CurrentKind();
    // Without a selection CurrentKind gives -1. Choosing the same kind again keeps what was typed.
    if (kind == m_kind || kind < 0)
        return;
    m_kind = kind;
    SetLabel();
    m_identity.Empty();
    SetDlgItemText(IDC_SEND_WHO, "");
    SetDlgItemText(IDC_SEND_AMOUNT, "");
}

LRESULT CBankSendDlg::OnOpNext(WPARAM, LPARAM)
{
    OnRefresh();
    return 0;
}

void CBankSendDlg::OnRefresh()
{
    ::EnableWindow(GetDlgItem(IDC_SEND_REFRESH), FALSE);
    // Stays 0 unless the read succeeds, so after a failure the gift controls are off until a later
    // refresh works.
    m_giftEnabled = 0;
    int result = 0;
    if (Run(2, "正在读取保管箱信息...", &result)) {
        m_giftEnabled = 1;
        if (m_infoLoaded)
            *m_infoLoaded = 1;
        if (m_balance)
            *m_balance = m_bankInfo.beans;
        ShowSharedBalance();
    } else {
        ShowMessage("读取保管箱信息失败。", static_cast<uint32_t>(result));
    }
    EnableGift(m_giftEnabled != 0);
    ::EnableWindow(GetDlgItem(IDC_SEND_REFRESH), TRUE);
}

void CBankSendDlg::OnGive()
{
    m_kind = CurrentKind();
    m_identity = GetDlgItemText(IDC_SEND_WHO);
    if (m_identity.IsEmpty()) {
        ShowMessage("请输入对方身份。");
        return;
    }
    HWND amountEdit = GetDlgItem(IDC_SEND_AMOUNT);
    m_amount = ReadAmount(m_hWnd, IDC_SEND_AMOUNT);
    if (m_amount <= 0) {
        ShowMessage("请输入赠送欢乐豆数。");
        ::SetFocus(amountEdit);
        return;
    }
    // Compared with the shared balance, not with the edit. With 500 in the strongbox 500 passes
    // and 501 is refused; without a balance pointer each amount is refused.
    if (!m_balance || m_amount > *m_balance) {
        ShowMessage("保管箱欢乐豆不足，请重新输入。");
        ::SetFocus(amountEdit);
        ::SendMessageA(amountEdit, EM_SETSEL, 0, 0);
        return;
    }
    // Converted for both kinds, but RunOperation uses the number only when m_kind is 1.
    m_identityId = IdFromText(m_identity.GetString());
    int result = 0;
    if (!Run(5, "正在读取用户信息...", &result)) {
        ShowMessage("读取用户信息失败。", static_cast<uint32_t>(result));
        return;
    }
    CBankEnsureDlg ensure(m_hWnd);
    // Operation 3 reads the identity and amount members again, so they must not change between the
    // lookup and the gift.
    ensure.SetInfo(&m_recipient, m_amount);
    if (ensure.DoModal() != IDOK)
        return;
    if (!Run(3, "正在赠送...", &result)) {
        ShowMessage("赠送失败。", static_cast<uint32_t>(result));
        return;
    }
    SetDlgItemText(IDC_SEND_WHO, "");
    m_identity.Empty();
    SetDlgItemText(IDC_SEND_AMOUNT, "");
    // Operation 3 was given the address of the shared balance, so the edit is filled from it
    // again.
    ShowSharedBalance();
    ShowMessage("赠送成功。");
}

int CBankSendDlg::RunOperation(int operation)
{
    // By user ID (kind 1 of the choice) the platform gets kind 0 and the
    // number; otherwise kind 1 and the text.
    const bool byId = m_kind == 1;
    const uint32_t kind = byId ? 0 : 1;
    // The address points into a member, either the number or the text, and has to stay valid
    // during the platform call.
    const void* identity = byId ? static_cast<const void*>(&m_identityId)
                                : static_cast<const void*>(m_identity.GetString());
    switch (operation) {
    case 2:
        return static_cast<int>(LC_GetBankInfo(&m_bankInfo, m_hWnd));
    case 3:
        return static_cast<int>(
            LC_SetBankTransferEx(kind, Word(identity), m_amount, m_hWnd, Word(m_balance)));
    case 5:
        return static_cast<int>(LC_QueryUserName(kind, identity, &m_recipient, m_hWnd));
    default:
        return -1;
    }
}
