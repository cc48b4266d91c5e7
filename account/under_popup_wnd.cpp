#include "account/under_popup_wnd.h"

CUnderPopUpWnd::~CUnderPopUpWnd()
{
    Detach();
    if (m_picture)
        DeleteObject(m_picture);
}

BOOL CUnderPopUpWnd::OnLobbyEvent(int event, int, int, int param)
{
    if (event == LE_OPEN_ACCOUNT_PAGE)
        m_requestedPage = param;
    return TRUE;
}

void CUnderPopUpWnd::SetPicture(HBITMAP picture, COLORREF frameColour)
{
    if (picture && picture != m_picture) {
        if (m_picture)
            DeleteObject(m_picture);
        m_picture = picture;
    }
    m_frameColour = frameColour;
}
