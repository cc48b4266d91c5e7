// CEnterRoomDlg: the progress box that enters one room. It brings the game
// up to date first, checks that the game program is there, enters the room
// through the core, has the content window make the room window and opens
// the room session; a failing later step leaves the room again. Cancel only
// marks the entry as unwanted: the running core call is abandoned at its
// next question and the box closes when that step returns.
#pragma once

#include "core/platform/core_records.h"
#include "rooms/game_update_check.h"
#include "rooms/room_tab_record.h"
#include "shell/op_dlg.h"
#include "shell/owner_callback.h"
#include "shell/skin_listener.h"

#include <stdint.h>

struct GAME_TREE_NODE;
struct ROOM_RULE;

class CEnterRoomDlg : public COPDlg, public CSkinChangeListener {
public:
    explicit CEnterRoomDlg(HWND parent = nullptr);

    // The room to enter, its game kind, the owner the content window is
    // reached through and the caller's game icon (replaced when the game
    // was updated; the caller destroys whatever it holds afterwards).
    void SetRoom(ROOM_TAB_RECORD* record, GAME_TREE_NODE* kind, COwnerCallback* owner,
                 HICON* icon);

    BOOL OnInitDialog() override;
    void RunOperation() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override;

    // The text that explains a failed entry; false when nothing is shown.
    bool GetFailureText(CString& text) const;
    int32_t GetError() const { return m_error; }
    uint32_t GetUpdatePassed() const { return m_updatePassed; }
    bool IsCancelled() const { return m_cancelled != 0; }

protected:
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnLobbyEvent(WPARAM wParam, LPARAM lParam);
    LRESULT OnUpgradeCheckCancel(WPARAM wParam, LPARAM lParam);
    LRESULT OnUpgradeSelectFiles(WPARAM wParam, LPARAM lParam);
    LRESULT OnUpgradeShowDownload(WPARAM wParam, LPARAM lParam);

    FX_DECLARE_MESSAGE_MAP()

private:
    // The game update check before entering; it ends in EnterRoomNow or
    // closes the box.
    void RunUpdateCheck();
    void EnterRoomNow(bool updated);
    void Fail(int32_t error);
    int Owner(int kind, int code, int param) const;
    void PlaceOnMainMonitor();

    COwnerCallback* m_owner = nullptr;
    ROOM_TAB_RECORD* m_record = nullptr;
    GAME_TREE_NODE* m_kind = nullptr;
    const ROOM_RULE* m_rule = nullptr;
    volatile uint8_t m_cancelled = 0;
    CGameUpdateCheck m_update;
    char m_updateServers[256] = {};
    HICON* m_icon = nullptr;
    int32_t m_error = -1;
    uint32_t m_updatePassed = 1;
};
