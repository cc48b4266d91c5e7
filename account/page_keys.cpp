/*
 * Decides whether a message is Enter or Esc for a page and carries the key out there. IsPageKey
 * has to be asked first, because RunPageKey takes whatever is not Esc for Enter.
 */
#include "account/page_keys.h"

bool IsPageKey(HWND page, const MSG* msg)
{
    const bool key = msg->message == WM_KEYDOWN &&
        (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE);
    return key && page && (msg->hwnd == page || ::IsChild(page, msg->hwnd));
}

BOOL RunPageKey(CDialog& page, const MSG* msg, bool multilineTakesEnter)
{
    if (msg->wParam == VK_ESCAPE) {
        page.OnCancel();
        return TRUE;
    }
    HWND focus = ::GetFocus();
    const LRESULT code = focus ? ::SendMessageA(focus, WM_GETDLGCODE, 0, 0) : 0;
    if (multilineTakesEnter && focus && (code & DLGC_WANTALLKEYS) &&
        (::GetWindowLongA(focus, GWL_STYLE) & ES_MULTILINE))
        return FALSE;
    // The press is sent to the page as a BN_CLICKED command. A focused button outside the page
    // does not count, and Enter then reaches OnOK.
    if (focus && ::IsChild(page.m_hWnd, focus) && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
        page.SendMessage(WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(focus), BN_CLICKED),
                         reinterpret_cast<LPARAM>(focus));
    else
        page.OnOK();
    return TRUE;
}
