#include "account/security_tip_dlg.h"

namespace {

CSecurityTipDlg::Runner g_runner = nullptr;

}  // namespace

CSecurityTipDlg::Runner CSecurityTipDlg::SetRunner(Runner runner)
{
    Runner previous = g_runner;
    g_runner = runner;
    return previous;
}

INT_PTR CSecurityTipDlg::DoModal()
{
    return g_runner ? g_runner(*this) : IDCANCEL;
}
