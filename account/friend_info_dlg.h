// CFriendInfoDlg: the friend's details ("基本资料") the friend window
// opens beside itself: profile picture in a frame, name, user ID, sex and
// signature. Modeless, without a parent; Esc hides it, Enter does nothing.
#pragma once

#include "account/friend_info.h"
#include "fx/dialog.h"
#include "shell/skin_listener.h"

#include <windows.h>

class CFriendInfoDlg : public CDialog, public CSkinChangeListener {
public:
    CFriendInfoDlg();
    ~CFriendInfoDlg() override;

    // Copies the record and refreshes the texts.
    void SetFriend(const FRIEND_INFO& info);
    // Owned from now on; the previous one deleted. Null: no picture and no
    // frame. The picture sits at (5, 8) at its own size.
    void SetPicture(HBITMAP picture);
    uint64_t GetFriendId() const { return m_friend.userId; }
    const FRIEND_INFO& GetFriend() const { return m_friend; }
    HBITMAP GetPicture() const { return m_picture; }
    const RECT& GetPictureRect() const { return m_pictureRect; }

    BOOL OnInitDialog() override;
    void OnOK() override { }
    void OnCancel() override;
    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override;

protected:
    int OnCreate(LPCREATESTRUCTA create);
    void OnDestroy();
    void OnPaint();

    FX_DECLARE_MESSAGE_MAP()

private:
    void RefreshTexts();

    FRIEND_INFO m_friend = {};
    HBITMAP m_picture = nullptr;
    RECT m_pictureRect = {};
    HPEN m_framePen = nullptr;
};
