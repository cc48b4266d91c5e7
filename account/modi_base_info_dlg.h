// CModiBaseInfoDlg: page 0 of the account settings ("基本资料"), template
// 155: name, ID and sex shown, the signature edited and saved with
// LC_SetUserLabel (operation 12).
#pragma once

#include "account/modify_page.h"
#include "core/platform/core_records.h"

#include <cstdint>

class CModiBaseInfoDlg : public CModifyPage {
public:
    explicit CModiBaseInfoDlg(HWND parent);

    // Both records are the caller's and outlive the page.
    void SetUserData(USER_INFO* info, LOGIN_INFO* login);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

protected:
    void Save() override;
    int RunOperation(int operation) override;

private:
    USER_INFO* m_info = nullptr;
    LOGIN_INFO* m_login = nullptr;
    uint64_t m_userId = 0;
    CString m_userName;
    int m_sex = 0;  // 0 "男", 1 "女"
    CString m_signature;
};
