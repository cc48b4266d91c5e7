// CUnderPopUpWnd: the user information panel below the personal-info
// strip. Here it keeps the profile picture and its frame colour the
// game-list pane hands it, and receives LE_OPEN_ACCOUNT_PAGE; the account
// settings it opens are not there yet: it keeps the page asked for and
// opens nothing.
#pragma once

#include "shell/listeners.h"

#include <windows.h>

class CUnderPopUpWnd : public CEventListener {
public:
    CUnderPopUpWnd() = default;
    ~CUnderPopUpWnd();

    BOOL OnLobbyEvent(int event, int a, int b, int param) override;
    // The page of the last LE_OPEN_ACCOUNT_PAGE, -1 before any.
    int GetRequestedPage() const { return m_requestedPage; }

    // A given bitmap replaces the picture (owned from now on; the old one
    // deleted); null keeps the picture. The colour is always stored.
    void SetPicture(HBITMAP picture, COLORREF frameColour);
    HBITMAP GetPicture() const { return m_picture; }
    COLORREF GetFrameColour() const { return m_frameColour; }

private:
    int m_requestedPage = -1;
    HBITMAP m_picture = nullptr;
    COLORREF m_frameColour = RGB(0xB4, 0xDC, 0xFF);
};
