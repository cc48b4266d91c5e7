// CFindDlg: the room's find-a-seat dialog ("查找座位"). It lives as long as
// the room window, hidden until the room window shows it. It searches
// nothing itself: its owner, the table area, answers RA_FIND_SEAT with the
// seat it found and highlighted, and seats the user on RA_JOIN_FOUND.
#pragma once

#include "fx/dialog.h"
#include "rooms/room_notice_list.h"
#include "shell/owner_callback.h"

class CGameSeat;

class CFindDlg : public CDialog {
public:
    enum { kNoticeSeconds = 3 };

    explicit CFindDlg(HWND parent = nullptr);

    void SetOwner(COwnerCallback* owner) { m_owner = owner; }

    // The mask of the checked conditions as the boxes show them now.
    int ReadMask() const;
    CGameSeat* GetFoundSeat() const { return m_found; }
    const CRoomNoticeList& GetNotices() const { return m_notices; }

    BOOL OnInitDialog() override;
    void OnOK() override { }
    void OnCancel() override;

protected:
    void OnShowWindow(BOOL show, UINT status);
    void OnSearch();
    void OnJoin();
    LRESULT OnPopupDone(WPARAM, LPARAM lParam);

    FX_DECLARE_MESSAGE_MAP()

private:
    int Call(int code, int param) const
    {
        return m_owner ? m_owner->OnOwnerCall(OC_ROOM_ACTION, code, param) : 0;
    }
    void EnableJoin(bool on) const;
    void Notice(const char* text);

    COwnerCallback* m_owner = nullptr;
    CGameSeat* m_found = nullptr;
    int m_oneFree = BST_CHECKED, m_twoFree = BST_CHECKED, m_moreFree = BST_CHECKED;
    int m_empty = BST_UNCHECKED;
    CRoomNoticeList m_notices;
};
