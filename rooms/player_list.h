// The room's player list: the room's player events as rows, statuses and
// chat notices, the player menu, the sort column remembered per user and
// game kind in Sort.ini, and the skin's colours.
#pragma once

#include "account/friend_frame.h"
#include "account/friend_request.h"
#include "fx/wnd.h"
#include "outside/glazel/include/glazel_room_controls.h"
#include "shell/listeners.h"
#include "shell/skin_listener.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <unordered_map>

struct ENTERED_ROOM;
struct PLAYER_INFO;

// The friends a user may keep; the add command is greyed from there on.
constexpr int kMaxFriends = kFriendLimit;

// A name ready for chat markup: "<", ">" and "&" as entities, cut at the
// field's end and before a lone lead byte, so that no double-byte character
// of code page 936 can swallow the markup after it.
std::string EscapeMarkupName(const char* name, size_t capacity);

class CLobbyPlayerList : public CPlayerListCtrl, public CSkinChangeListener, public CEventListener {
public:
    // The list's row for a room's player.
    static void FillRow(const PLAYER_INFO& player, CPlayerListPlayerInfo& row);

    void SetNoticeTarget(CChatRegionWnd* chat) { m_chat = chat; }
    // The room window's game kind; rooms of one kind share the column.
    void SetSortKey(int kindId) { m_sortKey = kindId; }
    int GetSortKey() const { return m_sortKey; }
    // Where the sort memory lives; the program folder's Sort.ini unless set.
    void SetSortFile(const std::string& path) { m_sortFile = path; }
    // The main frame's friend window, told of removed friends.
    void SetFriendWindow(HWND window) { m_friendWindow = window; }
    HWND GetRoomWindow() const { return m_roomWindow; }

    void SetOwnState(uint32_t status, int table);
    // WM_LOBBY_EVENT of kinds 6, 7 and 8 passed on by the room window; 1.
    LRESULT OnRoomEvent(WPARAM wParam, LPARAM lParam);

    void SaveSortColumn();
    int LoadSortColumn() const;

    // The player menu for a row, as the right click opens it; null for no
    // row or the user's own row. The caller destroys it.
    HMENU BuildPlayerMenu(int row) const;

    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override;
    BOOL OnLobbyEvent(int event, int a, int b, int param) override;

    void OnCall(uint64_t id) override;
    void OnInvite(uint64_t id) override;
    void OnAddFriend(uint64_t id) override;
    void OnDelFriend(uint64_t id) override;
    void OnKick(uint64_t id) override;
    void OnBuildColFlag(DWORD& flags, bool built) override;

    CString GetSystemPrefix() const { return m_sysPrefix; }
    CString GetNamePrefix() const { return m_namePrefix; }

protected:
    FX_DECLARE_MESSAGE_MAP()
    int OnCreate(LPCREATESTRUCTA create);
    void OnDestroy();
    LRESULT OnReflectNotify(WPARAM wParam, LPARAM lParam);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void Notice(const char* format, const CPlayerListPlayerInfo& a,
                const CPlayerListPlayerInfo* b = nullptr);
    // The player's row and record, -1 and null when the list has none.
    // The row found last time for the id is asked first; only when it holds
    // another record now is the control searched.
    int FindRecord(uint64_t id, CPlayerListPlayerInfo** record);
    void SetTable(int row, CPlayerListPlayerInfo* info, int table, uint32_t status);
    // Renews the row of a player the list already shows; false for a new id.
    bool UpdateRow(const CPlayerListPlayerInfo& row, const char* tableText);
    void ApplySkin();
    std::string SortFile() const;

    CChatRegionWnd* m_chat = nullptr;
    CString m_sysPrefix = "<font color = #ffaf00>";
    CString m_namePrefix = "<font color = #12ff5e>";
    HIMAGELIST m_stateImages = nullptr;
    HMODULE m_profileLibrary = nullptr;
    HWND m_roomWindow = nullptr;
    HWND m_friendWindow = nullptr;
    int m_sortKey = -1;
    std::string m_sortFile;
    std::unordered_map<uint64_t, int> m_lastRows;  // by player id
};
