// CModiIPBoundDlg: page 2 of the account settings ("主机绑定"), template
// 157: binds the account to this computer or removes the binding, each
// change confirmed with the login password (CModiBindEnsuerDlg).
// CModiBindEnsuerDlg: the password prompt, template 191.
#pragma once

#include "account/modify_page.h"
#include "fx/dialog.h"

class CModiBindEnsuerDlg : public CDialog {
public:
    explicit CModiBindEnsuerDlg(HWND parent);
    ~CModiBindEnsuerDlg();

    void OnOK() override;

    // The password entered; TakePassword moves it out and wipes this copy.
    void TakePassword(CString& out);

private:
    CString m_password;
};

class CModiIPBoundDlg : public CModifyPage {
public:
    explicit CModiIPBoundDlg(HWND parent);
    ~CModiIPBoundDlg();

    // 1 when the state is known and shown, 0 when reading it failed. The
    // platform is asked once per page (and again after "刷新").
    int ReadBindState();

    bool IsBound() const { return m_bound != 0; }
    bool IsLoaded() const { return m_loaded != 0; }

protected:
    int RunOperation(int operation) override;

    void OnBindClicked();
    void OnRefreshClicked();

    FX_DECLARE_MESSAGE_MAP()

private:
    void ShowState();

    int m_bound = 0;
    int m_loaded = 0;
    CString m_password;
};
