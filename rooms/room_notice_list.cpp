/*
 * Owns each notice from its successful creation until Done hands it to DestroyAndDelete or the
 * destructor deletes it.
 */
#include "rooms/room_notice_list.h"

#include <algorithm>
#include <new>

CRoomNoticeList::~CRoomNoticeList()
{
    for (CHintDlg* notice : m_notices)
        delete notice;
}

CHintDlg* CRoomNoticeList::Open(HWND parent, const char* text, int seconds)
{
    auto* notice = new (std::nothrow) CHintDlg(parent);
    if (!notice)
        return nullptr;
    notice->SetMessage(text, seconds, MB_ICONINFORMATION);
    if (!notice->Create(0, parent)) {
        delete notice;
        return nullptr;
    }
    m_notices.push_back(notice);
    notice->ShowWindow(SW_SHOW);
    return notice;
}

bool CRoomNoticeList::Done(LPARAM lParam)
{
    auto* notice = reinterpret_cast<CHintDlg*>(lParam);
    // The pointer is only compared until it is found, so a notice of some other list is never
    // dereferenced.
    auto found = std::find(m_notices.begin(), m_notices.end(), notice);
    if (found == m_notices.end())
        return false;
    // Erased first, so the destructor cannot delete it a second time.
    m_notices.erase(found);
    notice->DestroyAndDelete();
    return true;
}
