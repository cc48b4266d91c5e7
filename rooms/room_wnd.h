// CLobbyRoomWnd: the window of one entered room. A splitter holds the left
// pane (toolbar and table area) and the right pane (player list, message
// strip, chat); the window builds the room's tables from the common
// library's schema, keeps one ROOM_PLAYER_REF per player of the room for
// the tables to draw, and is the receiver of the room's WM_LOBBY_EVENT
// notifications, which it applies to its records before handing them on
// to the player list.
#pragma once

#include "outside/glazel/include/glazel_controls.h"
#include "rooms/find_dlg.h"
#include "rooms/room_left_pane.h"
#include "rooms/room_platform.h"
#include "rooms/room_records.h"
#include "rooms/room_right_pane.h"
#include "rooms/room_tables.h"
#include "rooms/room_tip_dlg.h"
#include "rooms/room_wnd_factory.h"
#include "shell/listeners.h"
#include "shell/owner_callback.h"
#include "shell/skin_listener.h"

#include <stdint.h>
#include <windows.h>

#include <string>
#include <vector>

class CFloatMsgWnd;
class CRoomStepEnd;
class CHint2Dlg;
struct PLAYER_INFO;
struct ROOM_PLAYER_PLACE;
struct ROOM_SEATS_CHANGED;

// What the room window asks of the main frame.
class CRoomFrameLink {
public:
    // The logged-in user's rights word.
    virtual uint64_t GetUserRights() const = 0;
    // Marks every friend the frame keeps as a friend in the list.
    virtual void FillFriendIds(CPlayerListCtrl& list) = 0;
    // How many friends the user keeps.
    virtual int GetFriendCount() const { return 0; }
    // The window that takes WM_FRIEND_ADD and WM_FRIEND_REMOVE; null while
    // there is none.
    virtual HWND GetFriendWnd() { return nullptr; }

protected:
    ~CRoomFrameLink() = default;
};

class CLobbyRoomWnd : public CRoomWndBase,
                      public CSkinChangeListener,
                      public COwnerCallback,
                      public CEventListener {
public:
    enum : UINT { kLeftPaneId = 1, kRightPaneId = 2 };
    // The right column's ideal width and its limits.
    enum : int { kRightColumnIdeal = 300, kRightColumnMin = 300, kRightColumnMax = 500 };

    // programFolder ends with a backslash; the common library, the game
    // libraries and the players' level icons are found from it.
    CLobbyRoomWnd(CRoomFrameLink* frame, const std::string& programFolder);
    ~CLobbyRoomWnd() override;

    // Before creation: keeps the options, the record and the floating
    // message window, and hands the room, the rights and the kind on to the
    // right pane, which applies them when it is created.
    void SetRoom(PUBLIC_CFG* options, ROOM_TAB_RECORD* record, HWND contentWnd,
                 CFloatMsgWnd* floatWnd);

    // CRoomWndBase.
    bool CreateRoom(HWND parent, UINT id, const RECT& rect) override;
    bool BuildTables() override { return BuildTables(m_record) != 0; }
    void ApplyListColours() override;
    void RepaintTables(bool now) override;
    void AddFriends(const uint64_t* ids, int count) override;
    void RemoveFriends(const uint64_t* ids, int count) override;

    // The table set-up from a tab record: 1, or 0 when the common library,
    // its schema call or the schema is missing, or the room has too many
    // tables.
    int BuildTables(const ROOM_TAB_RECORD* record);
    // No room call reaches the room from here on; returns the modal dialog
    // open over the room, or null.
    CWnd* DetachRoom();

    // The dialogs that run modally over the room register here while they
    // are open, so that leaving the room can close them.
    enum ModalKind { MODAL_SETTINGS, MODAL_PASSWORD, MODAL_NOTICE };
    void BeginModal(ModalKind kind, CWnd* dialog);
    void EndModal(ModalKind kind);
    // The dialog a step is running, ended from outside when the room goes.
    void BeginStepDialog(CRoomStepEnd* dialog) { m_stepDialog = dialog; }
    void EndStepDialog(CRoomStepEnd* dialog)
    {
        if (m_stepDialog == dialog)
            m_stepDialog = nullptr;
    }

    CGameTable* FindTable(int index) const;
    ROOM_PLAYER_REF* FindPlayerRef(uint64_t playerId) const;
    // A new record for the player, seated as its state says, appended to
    // the players; nothing is redrawn.
    ROOM_PLAYER_REF* AddPlayerRef(const PLAYER_INFO& player);
    // Takes another player's record out of the room, freeing its seat.
    void RemovePlayerRef(uint64_t playerId);
    // 1 when the game library gave the record its icons.
    int LoadLevelIcons(ROOM_PLAYER_REF* ref);

    // WM_LOBBY_EVENT of the room.
    LRESULT OnRoomEvent(WPARAM wParam, LPARAM lParam);

    // The platform and boxes the seat steps use; the room session's unless
    // set. Not owned.
    void SetPlatform(CRoomPlatform* platform);
    CRoomPlatform& Platform() const { return *m_platform; }

    // Seats. The answers: 0 done, 1 nothing to do, 2 given up by the user
    // or the game client, 3 refused by the platform.
    bool IsOwnPlayerBusy(const ROOM_PLAYER_REF* own, const CGameSeat* seat) const;
    int OnSeatChosen(CGameSeat* seat);
    int SitDown(CGameSeat* seat);
    int LookOn(CGameSeat* seat);
    int LaunchOrShowGame();
    // The text of a refused sit-down, empty for none.
    CString SitDownFailureText(uint32_t code) const;

    // Player actions: the seat menu of an occupied seat, and its commands.
    void OpenSeatMenu(CGameSeat* seat);
    HMENU BuildSeatMenu(const ROOM_PLAYER_REF& target) const;
    void RunPlayerCommand(UINT id);
    void JoinPlayerTable(uint64_t id);
    void LookOnPlayerTable(uint64_t id);
    void CopyName(const std::string& name);
    const std::vector<CHint2Dlg*>& GetPopups() const { return m_popups; }
    uint64_t GetSelectedId() const { return m_selectedId; }
    // A step (menu, sit-down, look-on) is on the stack.
    bool InStep() const { return m_steps > 0; }

    int OnOwnerCall(int kind, int code, int param) override;
    BOOL OnLobbyEvent(int event, int a, int b, int param) override;
    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override;

    // Read-outs.
    CLobbyRoomLeftPane& GetLeftPane() { return m_leftPane; }
    CLobbyRoomRightPane& GetRightPane() { return m_rightPane; }
    CSkinSplitWnd& GetSplitter() { return m_splitter; }
    HWND GetSplitterHost() const { return m_splitterHost; }
    std::vector<CGameTable*>& GetTables() { return m_tables.GetTables(); }
    const std::vector<ROOM_PLAYER_REF*>& GetPlayers() const { return m_players; }
    const ROOM_DISPLAY_INFO& GetDisplayInfo() { return m_tables.GetDisplayInfo(); }
    HMODULE GetCommonLibrary() const { return m_tables.GetLibrary(); }
    HMODULE GetGameLibrary() const { return m_gameLibrary.Get(); }
    HFONT GetTableFont() const { return m_tableFont; }
    uint64_t GetOwnId() const { return m_ownId; }
    const CString& GetCaption() const { return m_caption; }
    ENTERED_ROOM* GetEnteredRoom() const { return m_enteredRoom; }
    const GAME_CFG& GetGameCfg() const { return m_gameCfg; }
    CFloatMsgWnd* GetFloatWnd() const { return m_floatWnd; }
    CFindDlg& GetFindDlg() { return m_findDlg; }
    bool IsFindShown() const { return m_findShown != 0; }
    CRoomTipDlg& GetTip() { return m_tip; }

protected:
    FX_DECLARE_MESSAGE_MAP()
    int OnCreate(LPCREATESTRUCTA create);
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    void OnShowWindow(BOOL show, UINT status);
    BOOL OnEraseBkgnd(HDC dc);
    LRESULT OnLobbyEventMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnRoomLeave(WPARAM wParam, LPARAM lParam);
    LRESULT OnPlayerCall(WPARAM wParam, LPARAM lParam);
    LRESULT OnPlayerInvite(WPARAM wParam, LPARAM lParam);
    LRESULT OnPopupDone(WPARAM wParam, LPARAM lParam);
    LRESULT OnPlayerShowInfo(WPARAM wParam, LPARAM lParam);
    LRESULT OnPlayerKick(WPARAM wParam, LPARAM lParam);
    LRESULT OnFriendAdd(WPARAM wParam, LPARAM lParam);
    LRESULT OnPlayerLookOn(WPARAM wParam, LPARAM lParam);
    LRESULT OnPlayerJoin(WPARAM wParam, LPARAM lParam);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    // Counts a step while it runs; the room's leaving waits for the last.
    class CStep {
    public:
        explicit CStep(CLobbyRoomWnd* room) : m_room(room) { ++room->m_steps; }
        ~CStep();
        CStep(const CStep&) = delete;
        CStep& operator=(const CStep&) = delete;

    private:
        CLobbyRoomWnd* m_room;
    };
    // The room went (WM_ROOM_LEAVE or detached) while a step ran: the step
    // calls nothing more.
    bool Gone() const { return m_leaving || !m_enteredRoom; }
    ROOM_PLAYER_REF* OwnRef() const { return m_ownId ? FindPlayerRef(m_ownId) : nullptr; }
    // Mirrors the user's place in the player list.
    void Mirror(uint32_t status, int table);
    // Frees the user's place at the seat's table after a leave.
    void ClearOwnPlace(ROOM_PLAYER_REF* own, bool clearButton);
    int AskPassword(CGameTable* table, const ROOM_PLAYER_REF* own, bool* given, std::string* password);
    int Notice(const char* text);
    void OnGameClient(uint16_t code, LPARAM lParam);
    void OnRoomMessage(uint16_t code, LPARAM lParam);
    void OpenInvitation(uint64_t inviterId);
    void OnSeatEvent(uint16_t code, const ROOM_PLAYER_PLACE& place);
    void OnSeatsChanged(const ROOM_SEATS_CHANGED& seats);
    void HideTipFor(CGameSeat* seat);
    void HideTip();
    // The table area's pointer events over seats and buttons.
    void OnTableHover(int code, int param);
    // The room settings dialog, run modally as a step of the room.
    void RunSettings();
    void OnPlayerGone(uint64_t playerId, int reason);
    void OnLevels(const void* record);
    void ForwardRoomEvent(WPARAM wParam, LPARAM lParam);
    void Redraw(CGameTable* table);
    void ResortPlayerList();
    CWnd*& Modal(ModalKind kind);

    CRoomFrameLink* m_frame;
    std::string m_programFolder;
    CSkinSplitWnd m_splitter;
    HWND m_splitterHost = nullptr;
    CLobbyRoomLeftPane m_leftPane;
    CLobbyRoomRightPane m_rightPane;
    CRoomTables m_tables;
    std::vector<ROOM_PLAYER_REF*> m_players;
    HFONT m_tableFont = nullptr;
    COwnedModule m_gameLibrary;
    bool m_gameLibraryTried = false;
    CRoomTipDlg m_tip;
    CGameSeat* m_tipSeat = nullptr;  // the seat whose player the tip is for
    CFindDlg m_findDlg;
    uint32_t m_findShown = 0;
    CWnd* m_settingsDlg = nullptr;
    CWnd* m_passwordDlg = nullptr;
    CWnd* m_notice = nullptr;
    CRoomStepEnd* m_stepDialog = nullptr;
    CWnd* m_modalDlg = nullptr;
    CFloatMsgWnd* m_floatWnd = nullptr;
    uint64_t m_ownId = 0;
    const LOGIN_INFO* m_userInfo = nullptr;
    ROOM_TAB_RECORD* m_record = nullptr;
    CString m_kindName;
    CString m_caption;
    uint32_t m_kindId = 0;
    PUBLIC_CFG* m_options = nullptr;
    GAME_CFG m_gameCfg;
    const ROOM_RULE* m_roomRule = nullptr;
    ENTERED_ROOM* m_enteredRoom = nullptr;
    CRoomPlatform* m_platform;
    uint64_t m_selectedId = 0;
    std::string m_selectedName;
    std::vector<CHint2Dlg*> m_popups;
    int m_steps = 0;
    bool m_leaving = false;
    WPARAM m_leaveWParam = 0;
    HWND m_leaveContent = nullptr;
};

// Makes CLobbyRoomWnd for the content window.
class CLobbyRoomWndFactory : public CRoomWndFactory {
public:
    explicit CLobbyRoomWndFactory(CRoomFrameLink* frame) : m_frame(frame) { }
    // With or without its final backslash.
    void SetProgramFolder(const std::string& folder);
    CRoomWndBase* MakeRoomWnd(PUBLIC_CFG* options, ROOM_TAB_RECORD* record, HWND contentWnd) override;
    // The content window's floating message window, handed to every room.
    void SetFloatWnd(CFloatMsgWnd* floatWnd) { m_floatWnd = floatWnd; }

private:
    CRoomFrameLink* m_frame;
    std::string m_programFolder;
    CFloatMsgWnd* m_floatWnd = nullptr;
};
