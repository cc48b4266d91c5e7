// CConfigDlg: the room settings dialog "设置房间" and its page
// CRoomConfigDlg. The page edits the user's public settings (invitations,
// calls, the player-list colours) and the room's game settings (sit-down
// password, same-address rule) in place; OK applies both to the platform
// under a progress box (operation 19) and, on success, tells the room
// window (RA_SETTINGS_APPLIED) and closes. A failure shows "设置失败，请重试。"
// for 10 seconds and keeps the dialog open.
#pragma once

#include "core/platform/core_records.h"
#include "core/room/room_records.h"
#include "fx/dialog.h"
#include "fx/gdi.h"
#include "fx/geometry.h"
#include "fx/string.h"
#include "rooms/room_notice_list.h"
#include "rooms/room_step.h"
#include "shell/owner_callback.h"
#include "shell/skin_listener.h"

#include <stdint.h>

class CRoomConfigDlg : public CDialog, public CSkinChangeListener {
public:
    enum { kMaxPassword = 16 };

    explicit CRoomConfigDlg(HWND parent = nullptr);

    void Setup(ENTERED_ROOM* room, PUBLIC_CFG* publicCfg, GAME_CFG* gameCfg);

    // save: controls to records; otherwise records to controls.
    void Exchange(bool save);

    COLORREF GetOwnColour() const { return m_ownColour; }
    COLORREF GetFriendsColour() const { return m_friendsColour; }
    const CRect& GetOwnSample() const { return m_ownSample; }
    const CRect& GetFriendsSample() const { return m_friendsSample; }
    // Cancels the colour dialog when one is open.
    void CancelColourDialog() const;

    BOOL OnInitDialog() override;
    void OnOK() override { }
    void OnCancel() override { }
    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override;

protected:
    void OnShowWindow(BOOL show, UINT status);
    void OnPasswordCheck();
    void OnIpCheck();
    void OnOwnColour();
    void OnFriendsColour();
    LRESULT OnLButtonDblClk(WPARAM wParam, LPARAM lParam);
    void OnPaint();
    void OnDestroy();

    FX_DECLARE_MESSAGE_MAP()

private:
    // The colour dialog, starting from the stored colour; true on OK.
    bool PickColour(COLORREF stored, COLORREF& picked);
    static UINT_PTR CALLBACK ColourHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    void PushControls();
    void ReadControls();
    int RadioIndex(const int ids[3]) const;

    PUBLIC_CFG* m_publicCfg = nullptr;
    GAME_CFG* m_gameCfg = nullptr;
    CString m_password;
    int m_invite = 0, m_call = 0;
    BOOL m_ipCheck = FALSE;
    int m_ipIndex = 0;
    BOOL m_passwordCheck = FALSE;
    COLORREF m_ownColour = 0, m_friendsColour = 0;
    CRect m_ownSample, m_friendsSample;
    CFont m_sampleFont;
    HWND m_colourDialog = nullptr;  // while the colour dialog is open
};

class CConfigDlg : public CDialog, public COwnerCallback, public CRoomStepEnd {
public:
    enum { kApplyOperation = 19, kNoticeSeconds = 10, kButtonStrip = 30 };

    explicit CConfigDlg(HWND parent = nullptr);

    void Setup(ENTERED_ROOM* room, PUBLIC_CFG* publicCfg, COwnerCallback* owner, uint32_t kindId,
               GAME_CFG* gameCfg);

    CRoomConfigDlg& GetPage() { return m_page; }
    const CRoomNoticeList& GetNotices() const { return m_notices; }

    // OC_RUN_OPERATION 19 applies the settings; anything else answers 0.
    int OnOwnerCall(int kind, int code, int param) override;

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    // The room is going: a colour dialog open over the page goes too.
    void OnStepEnd() override { m_page.CancelColourDialog(); }
    void OnSize(UINT type, int cx, int cy);
    void OnShowWindow(BOOL show, UINT status);
    LRESULT OnLobbyEvent(WPARAM, LPARAM);
    LRESULT OnPopupDone(WPARAM, LPARAM lParam);

    FX_DECLARE_MESSAGE_MAP()

private:
    int ApplySettings();
    void LayOutPage() const;

    CRoomConfigDlg m_page;
    CRoomNoticeList m_notices;
    GAME_CFG* m_gameCfg = nullptr;
    PUBLIC_CFG* m_publicCfg = nullptr;
    ENTERED_ROOM* m_room = nullptr;
    COwnerCallback* m_owner = nullptr;
    uint32_t m_kindId = 0;
};
