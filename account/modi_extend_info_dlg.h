// CModiExtendInfoDlg: page 1 of the account settings ("详细资料"), template
// 156: the protection information (real name, identity card, mobile, QQ),
// entered once and then locked, and the extended information (region,
// address, zip, education, e-mail, homepage, phone, MSN), all sent with
// LC_SetUserInfo (operation 13).
#pragma once

#include "account/modify_page.h"
#include "core/platform/core_records.h"

class CModiExtendInfoDlg : public CModifyPage {
public:
    explicit CModiExtendInfoDlg(HWND parent);
    ~CModiExtendInfoDlg();

    // The caller's record, before the page's window exists. A record with
    // both a real name and an identity card locks the protection fields.
    void SetUserInfo(USER_INFO* info);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

    bool IsLocked() const { return m_locked != 0; }
    bool IsChecked() const { return m_checked != 0; }

    // Disables what the protection state does not let the user change.
    void UpdateProtectionControls();

protected:
    void Save() override;
    int RunOperation(int operation) override;

    void OnProtectClicked();
    void OnProvinceChanged();

    FX_DECLARE_MESSAGE_MAP()

private:
    void SetMask();
    void FillCities(int province);
    void FailAt(const char* text, int control, bool selectAll);

    USER_INFO* m_info = nullptr;
    int m_checked = 0;
    int m_locked = 0;
    CString m_realName, m_idCard, m_mobile, m_qq;
    CString m_address, m_zip, m_email, m_homepage, m_phone, m_msn;
    CString m_country, m_province, m_city;
    int m_education = 0;
};
