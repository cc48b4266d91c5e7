// CUnderPopUpWnd: the user information pop-up, here only as the receiver
// of LE_OPEN_ACCOUNT_PAGE. The account settings it opens are not there
// yet: it keeps the page asked for and opens nothing.
#pragma once

#include "shell/listeners.h"

class CUnderPopUpWnd : public CEventListener {
public:
    CUnderPopUpWnd() = default;
    ~CUnderPopUpWnd() { Detach(); }

    BOOL OnLobbyEvent(int event, int a, int b, int param) override;
    // The page of the last LE_OPEN_ACCOUNT_PAGE, -1 before any.
    int GetRequestedPage() const { return m_requestedPage; }

private:
    int m_requestedPage = -1;
};
