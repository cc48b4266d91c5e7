// CModifyPage: the frame the account settings pages share. A frameless
// child page ("noneframedlg") whose "修改" button is IDOK, so that the
// button and Enter both run Save; Esc does nothing. The page runs its
// platform requests through the operation progress box, answering the
// box's OC_RUN_OPERATION with RunOperation, and shows every message with
// the lobby caption and the information icon.
#pragma once

#include "fx/string.h"
#include "shell/none_frame_dlg.h"
#include "shell/owner_callback.h"

#include <windows.h>

#include <cstdint>

class CModifyPage : public CNoneFrameDlg, public COwnerCallback {
public:
    CModifyPage(UINT templateId, HWND parent);

    void OnOK() override;
    // Enter and Esc on the page stay with the page: the dialog manager
    // would hand them to the dialog the page lives in.
    BOOL PreTranslateMessage(MSG* msg) override;
    int OnOwnerCall(int kind, int code, int param) override;

protected:
    // The page's save action (Enter or "修改"); nothing by default.
    virtual void Save() { }
    // Runs the platform request named by the operation number: its result,
    // -1 for a number the page does not know.
    virtual int RunOperation(int operation) = 0;

    // Runs the operation in the progress box: true on success, else false
    // with the result code in *result.
    bool Run(int operation, const char* progressText, int* result);
    // A message on this page: code 0 shows the text alone, any other code
    // appends that code's text.
    void ShowMessage(const char* text, uint32_t code = 0);

    LRESULT OnLobbyEvent(WPARAM, LPARAM);

    FX_DECLARE_MESSAGE_MAP()
};

// Overwrites a string's characters before emptying it, so that a password
// or identity-card number does not stay behind in the heap.
void WipeString(CString& text);

// A password change call: the old password as typed, the new one in a
// zeroed 21-byte buffer (cut to 20 characters), both wiped once the call
// returns. The call's result.
using PasswordCall = uint32_t (*)(uint32_t oldPassword, uint32_t newPassword, HWND window);
uint32_t CallWithPasswords(PasswordCall call, const CString& oldPassword,
                           const CString& newPassword, HWND window);
