// CRoomNoticeList: the modeless information notices a room dialog opens.
// Each is a CHintDlg with the information icon and a countdown, a child of
// the dialog's window, kept until it reports WM_POPUP_DONE; those still
// open when the list goes are deleted with it.
#pragma once

#include "shell/notices.h"

#include <windows.h>

#include <vector>

class CRoomNoticeList {
public:
    CRoomNoticeList() = default;
    CRoomNoticeList(const CRoomNoticeList&) = delete;
    CRoomNoticeList& operator=(const CRoomNoticeList&) = delete;
    ~CRoomNoticeList();

    // Opens and shows one; null when it could not be made.
    CHintDlg* Open(HWND parent, const char* text, int seconds);
    // WM_POPUP_DONE's lParam: when it is one of ours, its window goes now,
    // the object with the next message (its handler is still running).
    bool Done(LPARAM notice);

    int GetCount() const { return static_cast<int>(m_notices.size()); }
    CHintDlg* GetAt(int i) const { return m_notices[static_cast<size_t>(i)]; }

private:
    std::vector<CHintDlg*> m_notices;
};
