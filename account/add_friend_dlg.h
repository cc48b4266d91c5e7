// CAddFriendDlg: the modal "添加好友" dialog: who to add, by user name or
// by user ID, and the name or number typed.
#pragma once

#include "account/friend_request.h"
#include "fx/dialog.h"
#include "fx/string.h"

class CAddFriendDlg : public CDialog {
public:
    enum : int { KIND_NAME = 0, KIND_ID = 1 };

    CAddFriendDlg();

    // A request with no room and count 1: by name, data is a new copy of
    // the text (free with FreeRequest); by id, a new u64 from the text's
    // leading digits, read as a signed decimal number (0 without any).
    void GetRequest(FRIEND_REQUEST* out) const;
    static void FreeRequest(FRIEND_REQUEST* request);
    // The id a typed text stands for: "000123" is 123.
    static uint64_t ParseUserId(const char* text);

    const CString& GetText() const { return m_text; }
    const CString& GetLabel() const { return m_label; }
    int GetKind() const { return m_kind; }

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void OnKindChange();
    void OnShowWindow(BOOL show, UINT status);

    FX_DECLARE_MESSAGE_MAP()

private:
    void SetLabelFromKind();

    CString m_text;
    CString m_label;
    int m_kind = KIND_NAME;
};
