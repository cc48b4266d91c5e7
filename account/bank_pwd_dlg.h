// CBankPwdDlg: the strongbox page "密码修改" (template 158): changes the
// strongbox password with the old one (operation 1,
// LC_SetBankPasswordEx). The texts stay in the edits after a failure.
#pragma once

#include "account/modify_page.h"

class CBankPwdDlg : public CModifyPage {
public:
    explicit CBankPwdDlg(HWND parent = nullptr);
    ~CBankPwdDlg();

    BOOL OnInitDialog() override;

protected:
    void Save() override;
    int RunOperation(int operation) override;

private:
    void WipePasswords();
    void SelectNew();

    CString m_old, m_new, m_confirm;
};
