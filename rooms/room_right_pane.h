// The room window's right pane: the player list, the message strip through
// which the room's texts pass, and the room chat, stacked top to bottom in
// three hosts.
#pragma once

#include "fx/wnd.h"
#include "outside/glazel/include/glazel_room_controls.h"
#include "rooms/player_list.h"
#include "shell/controls/hyperlink.h"
#include "shell/listeners.h"
#include "shell/skin_listener.h"

#include <windows.h>

#include <cstdint>

struct ENTERED_ROOM;

// The longest chat text the core can send: 65,535 bytes of message less 18
// of ids and length.
constexpr uint32_t kMaxRoomChatBytes = 65517;
// The rights bit that lets a user type in the room chat.
constexpr uint64_t kChatRight = 0x20;

// The room chat: sends what the user types to everyone in the room.
class CRoomChatWnd : public CChatRegionWnd {
public:
    void SetRoom(ENTERED_ROOM* room) { m_room = room; }
    ENTERED_ROOM* GetRoom() const { return m_room; }
    void SetRight(uint64_t rights) { m_rights = rights; }

    // 0 for an empty text (nothing sent); LR_NO_PERMISSION without the chat
    // right, LR_ROOM_CLOSED without a room, LR_BUFFER_TOO_SMALL over
    // kMaxRoomChatBytes
    // (nothing sent, the text kept); otherwise LC_SendChat's result, the
    // input cleared only on 0.
    int SendText(const char* text) override;

private:
    ENTERED_ROOM* m_room = nullptr;
    uint64_t m_rights = 0;
};

class CLobbyRoomRightPane : public CWnd, public CSkinChangeListener, public CEventListener {
public:
    enum : UINT { kListId = 1005, kStripId = 1000, kChatId = 1001 };

    // Each may come before the pane is created; it applies at creation.
    void SetRoom(ENTERED_ROOM* room);
    void SetRight(uint64_t rights);
    void SetSortKey(int kindId);

    void AddSystemMessage(const CSysMsg& message);

    CLobbyPlayerList& GetPlayerList() { return m_list; }
    CSysMsgWnd& GetMessageStrip() { return m_strip; }
    CRoomChatWnd& GetChat() { return m_chat; }
    HWND GetHost(int index) const { return index >= 0 && index < 3 ? m_hosts[index].m_hWnd : nullptr; }
    int GetMargin() const { return m_margin; }

    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override;
    BOOL OnLobbyEvent(int event, int a, int b, int param) override;

protected:
    FX_DECLARE_MESSAGE_MAP()
    int OnCreate(LPCREATESTRUCTA create);
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    BOOL OnEraseBkgnd(HDC dc);

private:
    void Layout();
    bool LoadChatSkin();
    void ApplyAttributes(const CString& list);

    CLobbyPlayerList m_list;
    CHostWnd m_hosts[3];
    CSysMsgWnd m_strip;
    CRoomChatWnd m_chat;
    int m_margin = 2;
    uint64_t m_rights = 0;
};
