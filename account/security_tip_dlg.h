// CSecurityTipDlg: the account security reminder (template 207, no
// parent), shown after a login when the account lacks protection
// information (bit 0) or a machine binding (bit 1). Its pages are not there
// yet: DoModal ends with IDCANCEL unless a runner is installed.
#pragma once

#include <windows.h>

#include <cstdint>

enum : UINT { IDD_SECURITY_TIP = 207 };

class CSecurityTipDlg {
public:
    using Runner = INT_PTR (*)(CSecurityTipDlg& dialog);
    static Runner SetRunner(Runner runner);

    CSecurityTipDlg() = default;
    void SetMissingFlags(uint32_t flags) { m_missing = flags; }
    uint32_t GetMissingFlags() const { return m_missing; }
    INT_PTR DoModal();

private:
    uint32_t m_missing = 0;
};
