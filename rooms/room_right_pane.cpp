/*
 * Stacks three host windows, holding a list, the system message strip and the chat, and keeps each
 * control at its host's full size. Rights may be set before any window exists: the pane stores
 * them and OnCreate applies them again. Chat text is checked here and then sent through
 * LC_SendChat. Skin queries supply the window keys, the chat's own skin, the margin and the
 * message colours, and the last two skin paths end in Layout.
 */
#include "rooms/room_right_pane.h"

#include "core/base/result_codes.h"
#include "core/platform/core_records.h"
#include "core/room/room_api.h"
#include "shell/controls/skin_images.h"
#include "shell/skin_engine.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// OnCreate adds these one by one to the chat's phrase window, if it has one.
const char* const kPhrases[] = {
    "大家好，很高兴见到各位！",
    "快点吧，等的我花儿也谢了。",
    "你的牌打得太好了！",
    "我们交个朋友吧，能告诉我你的联系方法吗？",
    "各位，真不好意思，我要离开一会！",
    "又断线了，网络怎么这么差啊！",
    "不要吵，有什么好吵的，专心玩游戏。",
};

// Returns TRUE in every case, so a branch of OnSkinQuery can fill in both outputs and return in
// one statement.
BOOL AnswerKey(CString& text, BOOL* skinIt, const char* key)
{
    text = key;
    *skinIt = TRUE;
    return TRUE;
}

}  // namespace

// ---------------------------------------------------------------------------
// Chat

int CRoomChatWnd::SendText(const char* text)
{
    // Empty text counts as success: 0 goes back and nothing is sent.
    if (!text || !*text)
        return 0;
    // Tested before the room, so a user without the chat right gets LR_NO_PERMISSION even when
    // there is no room.
    if (!(m_rights & kChatRight))
        return static_cast<int>(LR_NO_PERMISSION);
    if (!m_room)
        return static_cast<int>(LR_ROOM_CLOSED);
    // The length is in bytes, so a two-byte character counts twice. It is compared with the limit
    // as a size_t, because the 16-bit cast below would turn 65537 into 1.
    size_t length = strlen(text);
    if (length > kMaxRoomChatBytes)
        return static_cast<int>(LR_BUFFER_TOO_SMALL);
    uint32_t result = LC_SendChat(m_room, 0xFFFFFFFFu, 0xFFFFFFFFu, text,
                                  static_cast<uint16_t>(length));
    // Refused text stays in the input box, so the user can try again.
    if (result == 0)
        ClearInputEdit();
    return static_cast<int>(result);
}

// ---------------------------------------------------------------------------
// Pane

FX_BEGIN_MESSAGE_MAP(CLobbyRoomRightPane, CWnd)
FX_ON_WM_CREATE(OnCreate)
FX_ON_WM_DESTROY(OnDestroy)
FX_ON_WM_SIZE(OnSize)
FX_ON_WM_ERASEBKGND(OnEraseBkgnd)
FX_END_MESSAGE_MAP()

void CLobbyRoomRightPane::SetRoom(ENTERED_ROOM* room)
{
    m_chat.SetRoom(room);
}

// Can be called before the pane is created. The chat object takes the rights at once, since
// SendText tests them, while the steps that need a window are skipped and made up for in OnCreate
// from m_rights.
void CLobbyRoomRightPane::SetRight(uint64_t rights)
{
    m_rights = rights;
    m_chat.SetRight(rights);
    if (m_list.IsWindow())
        m_list.SetRight(rights);
    if (m_chat.IsWindow())
        m_chat.SetEnable((rights & kChatRight) != 0);
}

void CLobbyRoomRightPane::SetSortKey(int kindId)
{
    m_list.SetSortKey(kindId);
}

int CLobbyRoomRightPane::OnCreate(LPCREATESTRUCTA)
{
    if (Default() == -1)
        return -1;
    const RECT small = {0, 0, 20, 20};
    // The hosts come first because the controls below are created as their children; they get the
    // ids 1 to 3.
    for (int i = 0; i < 3; ++i)
        if (!m_hosts[i].Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, small,
                               m_hWnd, static_cast<UINT>(i + 1)))
            return -1;
    const RECT listRect = {0, 0, 200, 80};
    if (!m_list.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS |
                           LVS_OWNERDRAWFIXED,
                       listRect, m_hosts[0], kListId))
        return -1;
    m_list.SetRight(m_rights);
    CSkinEngine* engine = GetSkinImageEngine();
    const RECT stripRect = {0, 0, 200, 20};
    // The strip's window is made by the skin engine, so without an engine the pane itself cannot
    // be created.
    if (!engine || !engine->SkinEngineCreateControl ||
        !engine->SkinEngineCreateControl(&m_strip, "sysmsgwnd", m_hosts[1], WS_CHILD | WS_VISIBLE,
                                         kStripId, &stripRect, nullptr))
        return -1;
    m_strip.SetScroll(0, 20, 50);
    // From here on skin queries and lobby events can arrive although the chat has no window yet;
    // Layout passes over a child without one.
    CSkinChangeListener::Attach(&g_skinListeners);
    CEventListener::Attach(&g_listeners);
    const RECT chatRect = {0, 0, 500, 300};
    if (!m_chat.Create(WS_CHILD | WS_VISIBLE, chatRect, m_hosts[2], kChatId))
        return -1;
    m_chat.SetRight(m_rights);
    // Repeated here because SetRight leaves the enabling out while the chat has no window.
    m_chat.SetEnable((m_rights & kChatRight) != 0);
    if (CCommonLangWnd* phrases = m_chat.GetWndLang())
        for (const char* phrase : kPhrases)
            phrases->AddString(phrase);
    m_list.SetNoticeTarget(&m_chat);
    Layout();
    return 0;
}

void CLobbyRoomRightPane::OnDestroy()
{
    CEventListener::Detach();
    Default();
    CSkinChangeListener::Detach();
}

void CLobbyRoomRightPane::OnSize(UINT, int, int)
{
    Default();
    Layout();
}

// The hosts' children are kept at the hosts' full size here, since their
// ids are the pane's own and not the host's hosted-child id.
void CLobbyRoomRightPane::Layout()
{
    // The hosts are created in index order, so when the last one exists all three do.
    if (!m_hosts[2].IsWindow())
        return;
    CRect client = GetClientRect();
    const int m = m_margin;
    const int h = client.Height();
    // With a margin of 2 and a client of 300 by 600, the list's host spans 2 to 302 from top to
    // bottom, the strip's 304 to 359 and the chat's 358 to 598. The strip has a fixed height of
    // 55, and the chat's host overlaps its last pixel row.
    RECT r1 = {m, m, client.right - m, m + h / 2};
    RECT r2 = {m, r1.bottom + 2, client.right - m, r1.bottom + 2 + 55};
    RECT r3 = {m, r2.bottom - 1, client.right - m, client.bottom - m};
    const RECT* rects[3] = {&r1, &r2, &r3};
    CWnd* children[3] = {&m_list, &m_strip, &m_chat};
    for (int i = 0; i < 3; ++i) {
        m_hosts[i].MoveWindow(*rects[i]);
        // Child positions are relative to the host, hence (0, 0) with the host's width and height.
        if (children[i]->IsWindow())
            children[i]->MoveWindow(0, 0, rects[i]->right - rects[i]->left,
                                    rects[i]->bottom - rects[i]->top);
    }
}

BOOL CLobbyRoomRightPane::OnEraseBkgnd(HDC dc)
{
    // Cutting the hosts out leaves the margins and the gap between them as the paintable part of
    // the DC. TRUE then reports the erasing as done, though nothing is painted here.
    for (const CHostWnd& host : m_hosts) {
        if (!host.IsWindow())
            continue;
        CRect rect = host.GetWindowRect();
        ScreenToClient(&rect);
        ::ExcludeClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    }
    return TRUE;
}

BOOL CLobbyRoomRightPane::PreTranslateMessage(MSG* msg)
{
    // Enter pressed in any window inside the pane, the list included, speaks the chat line; TRUE
    // keeps the key from going on to the focused control.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN &&
        (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd))) {
        m_chat.OnSpeakClick();
        return TRUE;
    }
    return CWnd::PreTranslateMessage(msg);
}

BOOL CLobbyRoomRightPane::OnLobbyEvent(int event, int, int, int param)
{
    // The int carries a pointer to a LOGIN_INFO, which ties this event to builds with 32-bit
    // pointers. A zero param is ignored.
    if (event == LE_ROOM_OPENED && param)
        m_list.SetSelfID(reinterpret_cast<const LOGIN_INFO*>(param)->userId);
    return TRUE;
}

void CLobbyRoomRightPane::AddSystemMessage(const CSysMsg& message)
{
    m_strip.AddMsg(message);
}

bool CLobbyRoomRightPane::LoadChatSkin()
{
    CSkinEngine* engine = GetSkinImageEngine();
    if (!engine || !engine->SkinEngineGetResourceText)
        return false;
    void* handle = engine->GetHandle();
    std::vector<char> buffer(8192, '\0');
    SKIN_TEXT text = {buffer.data(), static_cast<uint32_t>(buffer.size())};
    if (!engine->SkinEngineGetResourceText(handle, "Lobby.Control.ChatWndEx", &text))
        return false;
    // Load receives a bare pointer without a length, so the text must end inside the buffer even
    // if the engine filled all 8192 bytes.
    buffer.back() = '\0';
    // The image source is optional: without that entry point the chat is loaded with null.
    void* images = engine->SkinEngineGetImageSource ? engine->SkinEngineGetImageSource(handle)
                                                    : nullptr;
    if (!m_chat.Load(buffer.data(), "", images, 1))
        return false;
    CRect parent;
    ::GetClientRect(GetParent(), &parent);
    // Layout is called as well because moving a window to the size it already has sends no
    // WM_SIZE.
    MoveWindow(parent);
    Layout();
    return true;
}

// Keys are matched letter for letter, so the spelling of coustomTextClr has to agree with the one
// in the skin's list.
void CLobbyRoomRightPane::ApplyAttributes(const CString& list)
{
    std::string rest = list.GetString();
    std::string key, value;
    while (ParseSkinAttr(rest, key, value)) {
        if (key == "bottomoffset") {
            m_margin = atoi(value.c_str());
        } else if (key == "sysTextClr" || key == "sysLinkClr" || key == "coustomTextClr") {
            // Stays black if the parser leaves it untouched.
            COLORREF colour = 0;
            ParseSkinColour(value, colour);
            if (key == "sysTextClr")
                m_strip.SetMsgColor(0, colour, static_cast<COLORREF>(-1));
            else if (key == "sysLinkClr")
                m_strip.SetMsgColor(0, static_cast<COLORREF>(-1), colour);
            else
                m_strip.SetMsgColor(1, colour, static_cast<COLORREF>(-1));
        }
    }
    // Done once after the whole list, so a new margin shows at once.
    Layout();
}

BOOL CLobbyRoomRightPane::OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt)
{
    if (kind == SKIN_QUERY_NAME) {
        *skinIt = FALSE;
        // Has to precede the comparisons: a control that is not created yet has a null handle and
        // would match.
        if (!window)
            return FALSE;
        if (window == m_hWnd)
            return AnswerKey(text, skinIt, "Lobby.Content.RoomRightPane");
        // These two hosts share one key, so a change to that skin entry affects both.
        if (window == m_hosts[0].m_hWnd || window == m_hosts[1].m_hWnd)
            return AnswerKey(text, skinIt, "Lobby.Content.IndexWnd");
        if (window == m_hosts[2].m_hWnd)
            return AnswerKey(text, skinIt, "Lobby.Content.ChatWnd.Host");
        if (window == m_strip.m_hWnd)
            return AnswerKey(text, skinIt, "Lobby.Content.SysmsgWnd");
        // The chat loads its skin itself, so no key is given and *skinIt stays false; the return
        // value tells whether the loading worked.
        if (window == m_chat.m_hWnd)
            return LoadChatSkin() ? TRUE : FALSE;
        return FALSE;
    }
    if (kind == SKIN_QUERY_ATTRIBUTES && window && window == m_hWnd) {
        ApplyAttributes(text);
        return TRUE;
    }
    return FALSE;
}
