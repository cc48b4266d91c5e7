/*
 * Builds a pane from a skinned toolbar with the table area under it and restacks the two whenever
 * the pane is sized. Toolbar commands go up to the owner through OnOwnerCall, while the tables,
 * the notice colours and the alpha go down to the table area. The owner is null until SetTables,
 * and commands that come earlier are swallowed. Skin queries are answered by comparing window
 * handles, so the pane joins the skin listeners only once both children exist, and leaves them in
 * OnDestroy.
 */
#include "rooms/room_left_pane.h"

#include "rooms/room_records.h"
#include "shell/controls/skin_images.h"
#include "shell/skin_engine.h"

#include <stdlib.h>

#include <string>

namespace {

// Null covers a missing engine, a missing entry point and a creation that failed, so the caller
// needs one test for all three.
HWND CreateEngineControl(void* object, const char* word, HWND parent, DWORD style, UINT id,
                         const RECT& rect)
{
    CSkinEngine* engine = GetSkinImageEngine();
    if (!engine || !engine->SkinEngineCreateControl)
        return nullptr;
    return engine->SkinEngineCreateControl(object, word, parent, style, id, &rect, nullptr);
}

// A child that is missing or hidden is not cut out, so the area it would cover stays paintable.
void ExcludeChild(HDC dc, HWND parent, HWND child)
{
    if (!child || !::IsWindowVisible(child))
        return;
    // The rectangle is handed over as two points, which maps both corners from screen to parent
    // coordinates in one call; the clip functions need it in the latter.
    RECT rect;
    ::GetWindowRect(child, &rect);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    ::ExcludeClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
}

}  // namespace

FX_BEGIN_MESSAGE_MAP(CLobbyRoomLeftPane, CWnd)
FX_ON_WM_CREATE(OnCreate)
FX_ON_WM_DESTROY(OnDestroy)
FX_ON_WM_SIZE(OnSize)
FX_ON_WM_ERASEBKGND(OnEraseBkgnd)
FX_END_MESSAGE_MAP()

int CLobbyRoomLeftPane::OnCreate(LPCREATESTRUCTA)
{
    if (Default() == -1)
        return -1;
    // The height of 20 is a starting value; OnSize reads the bar's height back from its window and
    // never sets another.
    if (!CreateEngineControl(&m_toolbar, "toolbar", m_hWnd, WS_CHILD | WS_VISIBLE, kToolbarId,
                             RECT{0, 0, 200, 20}))
        return -1;
    static const struct {
        UINT id;
        const char* text;
    } kButtons[] = {{kFindSeatCommand, "查找座位"}, {kSettingsCommand, "设置"}};
    for (const auto& button : kButtons) {
        _ITEM_INFO item = {};
        item.id = button.id;
        item.text = button.text;
        item.image = -1;
        item.style = SKIN_ITEM_STYLE_FLAT;
        m_toolbar.Add(&item);
    }
    if (!m_tableArea.Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, RECT{0, 0, 20, 20},
                            m_hWnd, kTableAreaId))
        return -1;
    CSkinChangeListener::Attach(&g_skinListeners);
    return 0;
}

void CLobbyRoomLeftPane::OnDestroy()
{
    Default();
    CSkinChangeListener::Detach();
}

BOOL CLobbyRoomLeftPane::OnEraseBkgnd(HDC dc)
{
    ExcludeChild(dc, m_hWnd, m_toolbar.m_hWnd);
    ExcludeChild(dc, m_hWnd, m_tableArea.m_hWnd);
    // TRUE tells Windows the background is done, so no class brush is used. Nothing is painted
    // here; the work is the narrowed clip region left on the DC.
    return TRUE;
}

void CLobbyRoomLeftPane::OnSize(UINT, int, int)
{
    Default();
    if (!m_toolbar.IsWindow() || !m_tableArea.IsWindow())
        return;
    CRect client = GetClientRect();
    CRect bar = m_toolbar.GetWindowRect();
    int barHeight = bar.Height();
    m_toolbar.MoveWindow(0, 0, client.right, barHeight);
    // With a margin of 2, a bar 30 high and a client of 300 by 400, the table area goes to (2, 30)
    // with 296 by 368, which leaves 2 free at the left, right and bottom. In a client 3 wide the
    // width would be -1 and becomes 0.
    int width = client.right - 2 * m_margin;
    int height = client.bottom - m_margin - barHeight;
    m_tableArea.MoveWindow(m_margin, barHeight, width > 0 ? width : 0, height > 0 ? height : 0);
}

BOOL CLobbyRoomLeftPane::OnCommand(WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    // The high word, the notification code, is not looked at: any WM_COMMAND with one of the two
    // ids counts as a click.
    UINT id = LOWORD(wParam);
    if (id == kFindSeatCommand || id == kSettingsCommand) {
        // Before SetTables there is no room window to ask.
        if (m_owner)
            m_owner->OnOwnerCall(OC_ROOM_ACTION, id == kFindSeatCommand ? RA_OPEN_FIND : RA_SETTINGS,
                                 0);
        result = 0;
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam, result);
}

void CLobbyRoomLeftPane::SetTables(COwnerCallback* owner, std::vector<CGameTable*>* tables,
                                   std::vector<ROOM_PLAYER_REF*>* players,
                                   ROOM_DISPLAY_INFO* display, HWND roomWnd)
{
    // The table area gets the same owner, so its calls need not pass through this pane.
    m_tableArea.SetTables(owner, tables, players, display, roomWnd);
    m_owner = owner;
}

// Keys are matched by exact case and unknown ones are ignored. Each round works on what the last
// one left in rest.
void CLobbyRoomLeftPane::ApplyAttributes(const char* list)
{
    std::string rest = list ? list : "";
    std::string key, value;
    while (ParseSkinAttr(rest, key, value)) {
        // Without this an empty bottomoffset would turn the margin into 0.
        if (value.empty())
            continue;
        if (key == "bottomoffset") {
            // Nothing is laid out here; the new margin counts from the next OnSize.
            m_margin = atoi(value.c_str());
        } else if (key == "TextClr" || key == "LinkClr" || key == "ScrollClr") {
            COLORREF colour = 0;
            ParseSkinColour(value, colour);
            if (key == "TextClr")
                m_tableArea.SetNoticeTextColor(colour);
            else if (key == "LinkClr")
                m_tableArea.SetNoticeLinkColor(colour);
            else
                m_tableArea.SetNoticeBkColor(colour);
        } else if (key == "Alpha") {
            // The first two characters are read as hexadecimal: "80" gives 128, and "FF0000" gives
            // 255.
            m_tableArea.SetNoticeAlpha(static_cast<int>(strtol(value.substr(0, 2).c_str(), nullptr, 16)));
        }
    }
}

BOOL CLobbyRoomLeftPane::OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt)
{
    // A child that has no window yet holds a null handle, which a null query would otherwise
    // match.
    if (!window)
        return FALSE;
    if (kind == SKIN_QUERY_NAME) {
        if (window == m_hWnd) {
            text = "Lobby.Content.RoomLeftPane";
            *skinIt = TRUE;
            return TRUE;
        }
        if (window == m_toolbar.m_hWnd) {
            text = "Lobby.RoomWnd.Toolbar";
            *skinIt = TRUE;
            return TRUE;
        }
        if (window == m_tableArea.m_hWnd) {
            // The table area gets no key of its own: its scroll bars are skinned here and the
            // query is answered with *skinIt false.
            CSkinEngine* engine = GetSkinImageEngine();
            if (engine && engine->SkinEngineSkinScrollbars)
                engine->SkinEngineSkinScrollbars(engine->GetHandle(), window, "Common.Scrollbar");
            CRect client = m_tableArea.GetClientRect();
            // The size is the current one. Sending it makes the table area run its size handling
            // again now that its scroll bars have been skinned.
            m_tableArea.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.Width(), client.Height()));
            *skinIt = FALSE;
            return TRUE;
        }
        *skinIt = FALSE;
        return FALSE;
    }
    if (window != m_hWnd)
        return FALSE;
    if (kind == SKIN_QUERY_ATTRIBUTES) {
        ApplyAttributes(text);
        return TRUE;
    }
    if (kind == SKIN_QUERY_RELAYOUT) {
        HWND parent = GetParent();
        if (parent) {
            // A client rectangle starts at (0, 0), so the parent's can serve directly as this
            // child's position and size.
            RECT client;
            ::GetClientRect(parent, &client);
            MoveWindow(client, true);
        }
        return TRUE;
    }
    return FALSE;
}
