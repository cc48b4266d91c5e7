// CContentWnd: the window below the main frame's caption bar. Tab 0 is
// the home page, every further tab one open room; below the tab strip the
// content sheet shows the caption strip, the game-list column and the
// current tab's window. The only place where room tabs open and close.
#pragma once

#include "fx/wnd.h"
#include "rooms/content_sheet.h"
#include "rooms/room_tab_record.h"
#include "rooms/room_wnd_factory.h"
#include "rooms/user_context.h"
#include "shell/float_msg_wnd.h"
#include "shell/listeners.h"
#include "shell/owner_callback.h"
#include "shell/skin_listener.h"

#include <stdint.h>
#include <windows.h>

#include <deque>
#include <vector>

struct GAME_TREE_NODE;
class CHintDlg;
class CLobbyIndexWnd;

class CContentWnd : public CWnd,
                    public CSkinChangeListener,
                    public CEventListener,
                    public COwnerCallback {
public:
    CContentWnd();
    ~CContentWnd() override;

    // The frame makes it its child with id 1002.
    bool Create(HWND parent, const RECT& rect, UINT id = 1002);

    // Right after construction: the frame's per-user record (kept, not
    // copied; handed on to the sheet).
    void SetUserContext(LOBBY_USER_CONTEXT* context);
    // Where room windows come from; without one no room can be opened.
    void SetRoomWndFactory(CRoomWndFactory* factory) { m_factory = factory; }

    HWND GetGameTreeWnd() const;
    // With a record: that room repaints now; without: the current room tab
    // repaints now and every room tab is marked to repaint when shown.
    void RecalcLayout(ROOM_TAB_RECORD* record = nullptr);
    // 1 (and that tab made current) when a room answers that its game runs;
    // 0 without room tabs; otherwise minus the number of tabs.
    int SelectPlayingRoom();
    // Leaves every room without asking, the home tab current. Returns 1.
    int CloseAllRooms();
    int AddFriendsToRooms(const uint64_t* ids, int count);
    int RemoveFriendsFromRooms(const uint64_t* ids, int count);

    // OC_ROOM_TAB (RT_*) from the game tree; OC_CLOSE_ROOM (param = room
    // id) closes that room's tab without asking: 0 closed, 1 no such tab or
    // its game runs; other kinds answer 0.
    int OnOwnerCall(int kind, int code, int param) override;
    // LE_LOGIN_STATE sets the login line; LE_ROOM_LOST queues the loss of
    // a room (b = room id, param = reason); answers 1.
    BOOL OnLobbyEvent(int event, int a, int b, int param) override;
    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override;

    // Read-outs.
    int GetTabCount() const;
    int GetCurrentTab() const;
    ROOM_TAB_RECORD* GetTabRecord(int index) const;
    ROOM_TAB_RECORD* GetPendingRecord() const { return m_pending; }
    size_t GetQueuedLosses() const { return m_losses.size(); }
    bool IsHandlingLoss() const { return m_handling != 0; }
    const CString& GetLoginLine() const { return m_loginLine; }
    CContentSheetWnd& GetSheet() { return m_sheet; }
    CContentTopBKWnd& GetTabBackground() { return m_topBk; }
    CLobbyIndexWnd* GetHomePage() const;
    // Shared by the room windows for their rooms' system messages.
    CFloatMsgWnd& GetFloatMsgWnd() { return m_floatMsg; }

protected:
    FX_DECLARE_MESSAGE_MAP()
    int OnCreate(LPCREATESTRUCTA create);
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    BOOL OnEraseBkgnd(HDC dc);
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT OnCloseRoomTab(WPARAM, LPARAM);
    void OnMenuClose();
    LRESULT OnSelectRoomTab(WPARAM, LPARAM lParam);
    LRESULT OnRoomClosed(WPARAM wParam, LPARAM lParam);
    LRESULT OnRoomEventNext(WPARAM, LPARAM);

private:
    bool AddHomeTab();
    int PrepareRoom(ROOM_TAB_RECORD* record);
    void ShowPendingRoom();
    void AbandonPendingRoom();
    void UpdateCounts(const GAME_TREE_NODE* node);
    void SelectRoomById(uint32_t roomId);
    void ShowTab(int index);
    void HideTab(int index);
    void MakeCurrent(int index);
    void UpdateCaption(int index);
    int QueryPlayerState(HWND roomWnd);
    void ReleaseTab(int index, bool leaveRoom);
    int AddProgramIcon(const char* path);
    // Closing rooms and the queue of lost rooms.
    enum ClosePath { CLOSE_BY_MENU, CLOSE_BY_ID };
    int FindTabByHandle(HWND window) const;
    int FindTabByRoomId(uint32_t roomId) const;
    bool RefusedWhilePlaying(const ROOM_TAB_RECORD* record);
    void CloseWithConfirmation();
    int CloseWithoutConfirmation(int index, ClosePath path);
    void LeaveTab(int index);
    void ShowAfterRemoval(int index);
    void HandleNextLoss();
    void HandleLoss(uint32_t roomId, uint32_t reason);
    void LoadCommonIcon();
    void CreateFloatMsgWnd();

    CContentSheetWnd m_sheet;
    CContentTopBKWnd m_topBk;
    HMODULE m_common = nullptr;
    PUBLIC_CFG* m_publicCfg = nullptr;
    CString m_loginLine;
    ROOM_TAB_RECORD* m_pending = nullptr;
    CString m_pendingCaption;
    LOGIN_INFO* m_loginInfo = nullptr;
    LOBBY_USER_CONTEXT* m_context = nullptr;
    CRoomWndFactory* m_factory = nullptr;
    uint32_t m_closing = 0;
    CFloatMsgWnd m_floatMsg;
    struct LostRoom {
        uint32_t roomId;
        uint32_t reason;
    };
    std::deque<LostRoom> m_losses;
    uint32_t m_handling = 0;
    int m_returnTab = 0;
    int m_menuTab = 0;
    std::vector<CHintDlg*> m_notices;
};
