#include "account/under_popup_wnd.h"

BOOL CUnderPopUpWnd::OnLobbyEvent(int event, int, int, int param)
{
    if (event == LE_OPEN_ACCOUNT_PAGE)
        m_requestedPage = param;
    return TRUE;
}
