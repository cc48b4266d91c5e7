/*
 * Gives the settings pages their key handling, progress box and messages. Run opens a modal
 * progress box with the page as its owner callback; the box's request arrives in OnOwnerCall,
 * which passes the operation number to the page's RunOperation, and Run turns the outcome into a
 * bool and a code. The two free functions shorten the time that passwords stay in memory around
 * such calls.
 */
#include "account/modify_page.h"

#include "account/page_keys.h"
#include "core/platform/lobby_events.h"
#include "shell/lobby_message.h"
#include "shell/op_dlg.h"

#include <cstring>
#include <vector>

CModifyPage::CModifyPage(UINT templateId, HWND parent) : CNoneFrameDlg(templateId, parent)
{ }

FX_BEGIN_MESSAGE_MAP(CModifyPage, CNoneFrameDlg)
FX_ON_MESSAGE(WM_LOBBY_EVENT, OnLobbyEvent)
FX_END_MESSAGE_MAP()

void CModifyPage::OnOK()
{
    Save();
}

BOOL CModifyPage::PreTranslateMessage(MSG* msg)
{
    if (!IsPageKey(m_hWnd, msg))
        return CNoneFrameDlg::PreTranslateMessage(msg);
    // A focused push button is pressed, as in any dialog; elsewhere Enter
    // saves the page.
    return RunPageKey(*this, msg, false);
}

int CModifyPage::OnOwnerCall(int kind, int code, int)
{
    if (kind != OC_RUN_OPERATION)
        return -1;
    return RunOperation(code);
}

bool CModifyPage::Run(int operation, const char* progressText, int* result)
{
    // Starts at -1, so that a box ending without a stored result does not look like code 0, which
    // ShowMessage shows without an error text.
    int code = -1;
    COPProgressDlg progress(m_hWnd);
    progress.SetOperation(this, operation, progressText, &code);
    const bool ok = progress.DoModal() == IDOK;
    if (result)
        *result = ok ? 0 : code;
    return ok;
}

void CModifyPage::ShowMessage(const char* text, uint32_t code)
{
    ShowLobbyMessage(m_hWnd, LOBBY_MESSAGE{text, code, MB_ICONINFORMATION, kLobbyCaption});
}

// The page is the notify window of its platform calls: keep waiting, the
// pages offer no cancel.
LRESULT CModifyPage::OnLobbyEvent(WPARAM, LPARAM)
{
    return 1;
}

void WipeString(CString& text)
{
    // In place: the string's own buffer, without a resize that could move
    // the characters first.
    const int length = text.GetLength();
    if (length > 0)
        SecureZeroMemory(const_cast<char*>(text.GetString()), static_cast<size_t>(length));
    text.Empty();
}

uint32_t CallWithPasswords(PasswordCall call, const CString& oldPassword,
                           const CString& newPassword, HWND window)
{
    constexpr size_t kNewPasswordBuffer = 21;
    std::vector<char> old(static_cast<size_t>(oldPassword.GetLength()) + 1, '\0');
    std::memcpy(old.data(), oldPassword.GetString(), old.size() - 1);
    char fresh[kNewPasswordBuffer] = {};
    const size_t length = static_cast<size_t>(newPassword.GetLength());
    // The last byte is not written and stays zero: a 25-byte password gives 20 bytes and the
    // terminator, a 6-byte one is followed by 15 zeros.
    std::memcpy(fresh, newPassword.GetString(),
                length < kNewPasswordBuffer - 1 ? length : kNewPasswordBuffer - 1);
    const uint32_t result = call(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(old.data())),
                                 static_cast<uint32_t>(reinterpret_cast<uintptr_t>(fresh)), window);
    // Both buffers end with this function, so the call must be done with them when it returns.
    SecureZeroMemory(old.data(), old.size());
    SecureZeroMemory(fresh, sizeof fresh);
    return result;
}
