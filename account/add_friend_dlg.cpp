/*
 * Collects a user name or a user ID in a modal dialog and turns it into a friend lookup request.
 * OnOK copies the edit into m_text, and GetRequest builds the request from that copy and m_kind,
 * so text still in the edit does not count until OnOK has run. The request owns one heap block
 * whose type follows lookupKind, and FreeRequest picks the matching delete by that same field.
 */
#include "account/add_friend_dlg.h"

#include "res/account_res.h"
#include "shell/lobby_message.h"

#include <cstdlib>
#include <cstring>

FX_BEGIN_MESSAGE_MAP(CAddFriendDlg, CDialog)
FX_ON_CBN_SELCHANGE(IDC_ADD_FRIEND_KIND, OnKindChange)
FX_ON_WM_SHOWWINDOW(OnShowWindow)
FX_END_MESSAGE_MAP()

CAddFriendDlg::CAddFriendDlg() : CDialog(IDD_ADD_FRIEND, nullptr) { }

BOOL CAddFriendDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The items are added in the order of KIND_NAME and KIND_ID, because OnKindChange takes the
    // selected index as the new m_kind.
    HWND combo = GetDlgItem(IDC_ADD_FRIEND_KIND);
    ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("用户名"));
    ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("用户ID"));
    ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(m_kind), 0);
    ::SendDlgItemMessageA(m_hWnd, IDC_ADD_FRIEND_NAME, EM_LIMITTEXT, 12, 0);
    SetLabelFromKind();
    ::SetFocus(GetDlgItem(IDC_ADD_FRIEND_NAME));
    // FALSE keeps the focus just set on the name edit; TRUE would let the dialog manager set its
    // own default.
    return FALSE;
}

void CAddFriendDlg::SetLabelFromKind()
{
    m_label = m_kind == KIND_ID ? "用户ID:" : "用户名:";
    SetDlgItemText(IDC_ADD_FRIEND_LABEL, m_label);
}

void CAddFriendDlg::OnKindChange()
{
    const int kind = static_cast<int>(
        ::SendDlgItemMessageA(m_hWnd, IDC_ADD_FRIEND_KIND, CB_GETCURSEL, 0, 0));
    // CB_GETCURSEL gives -1 without a selection. Choosing the same kind again returns here too, so
    // the typed text is kept.
    if (kind < 0 || kind == m_kind)
        return;
    m_kind = kind;
    SetLabelFromKind();
    SetDlgItemText(IDC_ADD_FRIEND_NAME, "");
}

void CAddFriendDlg::OnShowWindow(BOOL show, UINT)
{
    Default();
    if (!show)
        return;
    SetDlgItemText(IDC_ADD_FRIEND_NAME, "");
    SetDlgItemText(IDC_ADD_FRIEND_LABEL, "用户名:");
    ::SetFocus(GetDlgItem(IDC_ADD_FRIEND_NAME));
}

void CAddFriendDlg::OnOK()
{
    m_text = GetDlgItemText(IDC_ADD_FRIEND_NAME);
    m_label = GetDlgItemText(IDC_ADD_FRIEND_LABEL);
    if (m_text.IsEmpty()) {
        ShowLobbyMessage(m_hWnd, LOBBY_MESSAGE{m_kind == KIND_ID ? "用户ID不能为空。"
                                                                 : "用户名不能为空。",
                                               0, MB_ICONINFORMATION, kLobbyCaption});
        return;
    }
    EndDialog(IDOK);
}

uint64_t CAddFriendDlg::ParseUserId(const char* text)
{
    // strtoll stops at the first character that is not a digit: "12ab" is
    // 12, "ab" is 0; a sign is taken as a signed number would be.
    return static_cast<uint64_t>(std::strtoll(text ? text : "", nullptr, 10));
}

void CAddFriendDlg::GetRequest(FRIEND_REQUEST* out) const
{
    memset(out, 0, sizeof *out);
    out->count = 1;
    if (m_kind == KIND_ID) {
        out->lookupKind = FRIEND_LOOKUP_ID;
        out->ids = new uint64_t(ParseUserId(m_text));
        return;
    }
    out->lookupKind = FRIEND_LOOKUP_NAME;
    const size_t length = static_cast<size_t>(m_text.GetLength());
    // One byte more than the length, so that the copy takes the terminator along.
    char* name = new char[length + 1];
    memcpy(name, m_text.GetString(), length + 1);
    out->name = name;
}

void CAddFriendDlg::FreeRequest(FRIEND_REQUEST* request)
{
    if (request->lookupKind == FRIEND_LOOKUP_NAME)
        delete[] request->name;
    else
        delete request->ids;
    request->ids = nullptr;
}
