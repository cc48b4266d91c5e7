// CEnumSrvDlg: the game tree's wait dialog for one enumeration of server
// groups or rooms. Never shown, never skinned, and it takes no
// WM_LOBBY_EVENT, so the query cannot be abandoned. Ends with IDOK when
// the query answered 0, IDCANCEL otherwise.
#pragma once

#include "core/platform/core_records.h"
#include "shell/op_dlg.h"
#include "shell/skin_listener.h"

#include <stdint.h>

class CEnumSrvDlg : public COPDlg, public CSkinChangeListener {
public:
    explicit CEnumSrvDlg(HWND parent);

    void SetGroupQuery(uint32_t kindId, SERVER_GROUP_LIST* out);
    void SetRoomQuery(uint32_t kindId, uint32_t groupId, GAME_ROOM_LIST* out);

    void RunOperation() override;
    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override;

    // The last query's result (LR_ code).
    uint32_t GetResult() const { return m_result; }

protected:
    int OnCreate(LPCREATESTRUCTA create);
    void OnDestroy();
    // The box stays hidden: the framework would show a modal dialog when
    // its loop first goes idle.
    void OnModalIdle() override { }

    FX_DECLARE_MESSAGE_MAP()

private:
    uint32_t m_kindId = 0;
    uint32_t m_groupId = 0;
    SERVER_GROUP_LIST* m_groups = nullptr;
    GAME_ROOM_LIST* m_rooms = nullptr;
    uint32_t m_result = 0;
};
