// CLobbyRoomLeftPane: the room window's left column, a skinned toolbar
// ("查找座位", "设置") on top and the table area below it. The toolbar's
// buttons become OC_ROOM_ACTION calls to the room window.
#pragma once

#include "fx/wnd.h"
#include "outside/glazel/include/glazel_controls.h"
#include "rooms/room_inner_wnd.h"
#include "shell/owner_callback.h"
#include "shell/skin_listener.h"

#include <windows.h>

#include <vector>

class CLobbyRoomLeftPane : public CWnd, public CSkinChangeListener {
public:
    enum : UINT {
        kToolbarId = 1000,
        kTableAreaId = 1001,
        kFindSeatCommand = 101,
        kSettingsCommand = 103,
    };

    // Hands the tables to the table area and keeps the owner for the
    // toolbar's commands.
    void SetTables(COwnerCallback* owner, std::vector<CGameTable*>* tables,
                   std::vector<ROOM_PLAYER_REF*>* players, ROOM_DISPLAY_INFO* display,
                   HWND roomWnd);
    void RedrawTable(CGameTable* table) { m_tableArea.RedrawTable(table); }
    // Room-state hook of the room window; nothing to do here.
    void OnRoomState(int) { }

    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override;

    CLobbyRoomInnerWnd& GetTableArea() { return m_tableArea; }
    CSkinToolbar& GetToolbar() { return m_toolbar; }
    int GetMargin() const { return m_margin; }

protected:
    FX_DECLARE_MESSAGE_MAP()
    int OnCreate(LPCREATESTRUCTA create);
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    BOOL OnEraseBkgnd(HDC dc);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void ApplyAttributes(const char* list);

    CSkinToolbar m_toolbar;
    COwnerCallback* m_owner = nullptr;
    int m_margin = 2;
    CLobbyRoomInnerWnd m_tableArea;
};
