// CModiUsePwdDlg: page 3 of the account settings ("登录密码"), template
// 153: changes the login password with LC_SetUserPasswordEx (operation
// 11). The platform judges the old password.
#pragma once

#include "account/modify_page.h"
#include "core/platform/core_records.h"

class CModiUsePwdDlg : public CModifyPage {
public:
    explicit CModiUsePwdDlg(HWND parent);
    ~CModiUsePwdDlg();

    // Kept for the caller; the page reads nothing from it.
    void SetUserInfo(USER_INFO* info) { m_info = info; }

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

protected:
    void Save() override;
    int RunOperation(int operation) override;

private:
    void WipePasswords();

    USER_INFO* m_info = nullptr;
    CString m_oldPassword, m_newPassword, m_confirm;
};
