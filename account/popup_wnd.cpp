/*
 * Runs the strip that shows the user's icon and name, two image buttons and an arrow that drops a
 * panel below it. OnCreate creates the panel and the friend window, CreateButtons adds the buttons
 * and their tips, and OnDestroy takes them down. Mouse messages reach the tips first, then the
 * buttons and the arrow, whose state picks the background Draw uses. While m_loggedOut is set,
 * presses are ignored and the name is replaced by a placeholder; SetHeadPicture sets it, and
 * SetUserName clears it.
 */
#include "account/popup_wnd.h"

#include "res/account_res.h"
#include "res/popup_res.h"
#include "shell/buffer_dc.h"
#include "shell/controls/gdi_image.h"

#include "fx/wnd.h"

#include <commctrl.h>

#include <cstdio>

namespace {

const int kHeadSize = 24;
const int kTipDelayMs = 150;

// A PNG resource of the program as a GDI+ image; null when missing.
CGdiImage* PngResource(UINT id)
{
    HINSTANCE module = FxGetResourceModule();
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), "PNG");
    if (!found)
        return nullptr;
    HGLOBAL loaded = LoadResource(module, found);
    // Resource memory belongs to the module and stays valid while that is loaded, so nothing is
    // released here.
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    DWORD size = SizeofResource(module, found);
    if (!bytes || size == 0)
        return nullptr;
    return CGdiImage::FromMemory(static_cast<const uint8_t*>(bytes), size);
}

bool Inside(const RECT& rect, CPoint point)
{
    return PtInRect(&rect, POINT{point.x, point.y}) != FALSE;
}

}  // namespace

FX_BEGIN_MESSAGE_MAP(CPopUpWnd, CPersonalInfoWnd)
FX_ON_WM_CREATE(OnCreate)
FX_ON_WM_DESTROY(OnDestroy)
FX_ON_COMMAND(ID_SETTINGS, OnSettings)
FX_ON_COMMAND(ID_FRIENDS, OnFriends)
FX_ON_WM_ERASEBKGND(OnEraseBkgnd)
FX_ON_WM_PAINT(OnPaint)
FX_ON_WM_LBUTTONDOWN(OnLButtonDown)
FX_ON_MOUSE_MESSAGE(WM_LBUTTONDBLCLK, OnLButtonDown)
FX_ON_WM_LBUTTONUP(OnLButtonUp)
FX_ON_WM_MOUSEMOVE(OnMouseMove)
FX_ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
FX_END_MESSAGE_MAP()

CPopUpWnd::CPopUpWnd()
{
    CreatePopUpFont(m_font);
}

CPopUpWnd::~CPopUpWnd()
{
    // OnDestroy sets m_tips to null, so this acts only when WM_DESTROY was not handled first.
    if (m_tips && ::IsWindow(m_tips))
        ::DestroyWindow(m_tips);
}

int CPopUpWnd::OnCreate(LPCREATESTRUCTA)
{
    if (Default() == -1)
        return -1;
    m_panel.CreatePanel(m_hWnd);
    m_friendWnd.Create(IDD_FRIEND_MANAGER, m_hWnd);
    return 0;
}

void CPopUpWnd::OnDestroy()
{
    if (m_friendWnd.IsWindow())
        m_friendWnd.DestroyWindow();
    if (m_panel.IsWindow())
        m_panel.DestroyWindow();
    // The tips are owned by this window, and the system destroys owned windows along with their
    // owner; the test skips a window already gone.
    if (m_tips && ::IsWindow(m_tips))
        ::DestroyWindow(m_tips);
    m_tips = nullptr;
    m_settings.Destroy();
    m_friends.Destroy();
}

BOOL CPopUpWnd::CreateButtons()
{
    if (!IsWindow())
        return FALSE;
    struct Button {
        CSkinBitmapBtn* button;
        UINT id;
        UINT first;
        int x;
        const char* tip;
    };
    const Button buttons[] = {
        {&m_settings, ID_SETTINGS, IDP_SETTINGS_NORMAL, 68, "设置"},
        {&m_friends, ID_FRIENDS, IDP_FRIENDS_NORMAL, 102, "好友管理"},
    };
    BOOL all = TRUE;
    for (const Button& b : buttons) {
        CGdiImage* images[4];
        // The four pictures of a button have consecutive resource ids, starting with the normal
        // one.
        for (UINT i = 0; i < 4; ++i)
            images[i] = PngResource(b.first + i);
        // A missing picture makes the result FALSE, yet the button is still created and placed.
        all = all && images[0] && images[1] && images[2] && images[3];
        b.button->Create(m_hWnd, b.id, images[0], images[1], images[2], images[3],
                         CSkinBitmapBtn::kNoTransparentColour, CSkinBitmapBtn::IMAGE_GDIPLUS);
        b.button->MoveTo(b.x, 29);
        b.button->Enable(!m_loggedOut);
    }
    // The tips are made once; a repeated call sets up only the buttons again.
    if (!m_tips) {
        m_tips = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                 m_hWnd, nullptr, nullptr, nullptr);
        if (m_tips) {
            for (const Button& b : buttons) {
                // Each tool is a rectangle, read after MoveTo so that it matches the button's
                // final place. Without TTF_SUBCLASS the tips learn of the mouse only through the
                // relay in WindowProc.
                TOOLINFOA tool = {};
                tool.cbSize = sizeof tool;
                tool.hwnd = m_hWnd;
                tool.uId = b.id;
                tool.rect = b.button->GetRect();
                tool.lpszText = const_cast<char*>(b.tip);
                ::SendMessageA(m_tips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
            }
            ::SendMessageA(m_tips, TTM_SETDELAYTIME, TTDT_INITIAL, kTipDelayMs);
        }
    }
    Invalidate(false);
    return all;
}

void CPopUpWnd::SetHeadPicture(HICON icon, BOOL loggedOut)
{
    // Just the handle is kept and drawn at each paint, so the icon must stay valid until another
    // one is set.
    m_headIcon = icon;
    m_headAt = POINT{13, 13};
    m_loggedOut = loggedOut;
    m_settings.Enable(!loggedOut);
    m_friends.Enable(!loggedOut);
    // Closed and emptied, so that the next user does not find the last one's friends.
    if (loggedOut && m_friendWnd.IsWindow()) {
        m_friendWnd.OnCancel();
        m_friendWnd.ClearFriends();
    }
    // Logged out the panel would show the last user's ID and signature.
    if (loggedOut && m_panel.IsShown()) {
        m_panel.SetShown(FALSE);
        m_panel.ShowWindow(SW_HIDE);
    }
    m_arrowState = ARROW_NORMAL;
    if (IsWindow())
        Invalidate(false);
}

void CPopUpWnd::SetUserName(const char* name)
{
    char text[256];
    // The rights are written into m_nameText here, so SetUserRight has to come first: rights 2 and
    // the name "abc" give "用 户 名: abc(管理员)". Text beyond 255 bytes is cut.
    if (m_rightsText.IsEmpty())
        std::snprintf(text, sizeof text, "用 户 名: %s", name ? name : "");
    else
        std::snprintf(text, sizeof text, "用 户 名: %s(%s)", name ? name : "",
                      static_cast<const char*>(m_rightsText));
    m_nameText = text;
    m_loggedOut = FALSE;
    if (IsWindow())
        Invalidate(false);
}

void CPopUpWnd::SetUserRight(uint32_t rights)
{
    // Any other value leaves the text empty, and SetUserName then adds no parentheses.
    m_rightsText = rights == 1 ? "普通玩家" : rights == 2 ? "管理员" : "";
    if (IsWindow())
        Invalidate(false);
}

LRESULT CPopUpWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The tips see the mouse first.
    if (m_tips && msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) {
        MSG relayed = {m_hWnd, msg, wParam, lParam, 0, {}};
        ::SendMessageA(m_tips, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
    }
    return CPersonalInfoWnd::WindowProc(msg, wParam, lParam);
}

void CPopUpWnd::OnLButtonDown(UINT flags, CPoint point)
{
    if (m_loggedOut)
        return;
    // A press taken by a button goes no further and does not arm the arrow.
    if (m_settings.OnLButtonDown(flags, point) || m_friends.OnLButtonDown(flags, point))
        return;
    // Double-clicks are mapped to this handler as well, so the second click of a quick pair also
    // works the arrow.
    m_pressedOnArrow = Inside(ArrowRect(), point);
}

void CPopUpWnd::OnLButtonUp(UINT flags, CPoint point)
{
    m_settings.OnLButtonUp(flags, point);
    m_friends.OnLButtonUp(flags, point);
    // The arrow acts on release, and only when the press began on it too; dragging off it before
    // letting go cancels.
    if (m_pressedOnArrow && Inside(ArrowRect(), point)) {
        if (m_panel.IsShown())
            ClosePanel();
        else
            OpenPanel();
    }
    m_pressedOnArrow = FALSE;
}

void CPopUpWnd::OpenPanel()
{
    if (!m_panel.IsWindow())
        return;
    m_panel.SetShown(TRUE);
    m_panel.LayOutButtons();
    // In screen coordinates, directly under the strip: a strip at 100,50-300,110 puts the panel at
    // 100,110 with a width of 200. Showing it without activation leaves the keyboard focus where
    // it was.
    RECT strip = GetWindowRect();
    // Put on top: the frame may have been raised over its hidden pop-ups.
    m_panel.SetWindowPos(HWND_TOP, strip.left, strip.bottom, strip.right - strip.left,
                         m_panel.GetHeightBase() + 26, SWP_NOACTIVATE);
    m_panel.ShowWindow(SW_SHOWNOACTIVATE);
    // Keeps the hover look, since the mouse that opened the panel is normally still over the
    // arrow.
    SetArrowState(m_arrowState == ARROW_HOVER ? ARROW_OPEN_HOVER : ARROW_OPEN);
}

void CPopUpWnd::ClosePanel()
{
    m_panel.SetShown(FALSE);
    if (m_panel.IsWindow())
        m_panel.ShowWindow(SW_HIDE);
    SetArrowState(m_arrowState == ARROW_OPEN_HOVER ? ARROW_HOVER : ARROW_NORMAL);
}

void CPopUpWnd::OnFriends()
{
    if (m_loggedOut || !m_friendWnd.IsWindow())
        return;
    // Any result but 0 leaves the window as it was.
    if (m_friendWnd.LoadFriends() == 0)
        m_friendWnd.ShowWindow(SW_SHOW);
}

void CPopUpWnd::OnSettings()
{
    if (!m_loggedOut)
        m_panel.OpenAccountDialog(0);
}


void CPopUpWnd::OnMouseMove(UINT flags, CPoint point)
{
    m_settings.OnMouseMove(flags, point);
    m_friends.OnMouseMove(flags, point);
    // TrackMouseEvent reports one leave and then lapses, so it is requested again at each move;
    // without it OnMouseLeave would not run.
    TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, m_hWnd, 0};
    ::TrackMouseEvent(&track);
    const bool open = m_panel.IsShown() != FALSE;
    if (Inside(ArrowRect(), point))
        SetArrowState(open ? ARROW_OPEN_HOVER : ARROW_HOVER);
    else
        SetArrowState(open ? ARROW_OPEN : ARROW_NORMAL);
}

LRESULT CPopUpWnd::OnMouseLeave(WPARAM, LPARAM)
{
    m_settings.OnMouseLeave();
    m_friends.OnMouseLeave();
    // Moving down onto the open panel is a leave as well, so the panel closes only when the cursor
    // is outside both: a 200 x 60 strip with a panel 86 high tests an area of 200 x 146. If the
    // cursor cannot be read, the panel stays open.
    if (m_panel.IsShown()) {
        // The strip's client area reaching down over the panel.
        RECT area = GetClientRect();
        ClientToScreen(&area);
        area.bottom += m_panel.GetClientRect().Height();
        POINT cursor;
        if (CUnderPopUpWnd::ReadCursor(&cursor) && !::PtInRect(&area, cursor)) {
            m_panel.SetShown(FALSE);
            m_panel.ShowWindow(SW_HIDE);
        }
    }
    // The hover look goes even when the panel stays open, as the mouse is no longer on the strip.
    SetArrowState(m_panel.IsShown() ? ARROW_OPEN : ARROW_NORMAL);
    return 0;
}

void CPopUpWnd::SetArrowState(int state)
{
    // Every mouse move ends up here; the test spares a repaint when nothing changed.
    if (state == m_arrowState)
        return;
    m_arrowState = state;
    Invalidate(false);
}

void CPopUpWnd::OnPaint()
{
    CBufferDC dc(m_hWnd);
    const RECT client = GetClientRect();
    // Passed on at each paint, so the panel learns of a new strip size.
    m_panel.SetOwnerClient(client);
    Draw(dc, client);
}

void CPopUpWnd::Draw(HDC dc, const RECT& client)
{
    CDC out;
    out.Attach(dc);
    out.FillSolidRect(client, ::GetSysColor(COLOR_BTNFACE));
    // Without a usable picture the plain fill above remains as the background.
    HBITMAP picture = GetBackground(m_arrowState);
    BITMAP info = {};
    if (picture && ::GetObjectA(picture, sizeof info, &info)) {
        CMemoryDC source(dc);
        CSelectObject selected(source, picture);
        int width = client.right - client.left;
        // The side parts are cut to fit the bitmap: at 100 pixels wide, a left width of 80 and a
        // right width of 30 become 80 and 20. A strip 300 wide then has 200 pixels left to fill
        // between them.
        int left = m_leftWidth < info.bmWidth ? m_leftWidth : info.bmWidth;
        int right = m_rightWidth < info.bmWidth - left ? m_rightWidth : info.bmWidth - left;
        ::BitBlt(dc, 0, 0, left, info.bmHeight, source, 0, 0, SRCCOPY);
        // The one-pixel column after the left part spans the middle.
        if (width - left - right > 0)
            ::StretchBlt(dc, left, 0, width - left - right, info.bmHeight, source, left, 0, 1,
                         info.bmHeight, SRCCOPY);
        ::BitBlt(dc, width - right, 0, right, info.bmHeight, source, info.bmWidth - right, 0,
                 SRCCOPY);
    }
    RECT frame = client;
    ::DrawEdge(dc, &frame, BDR_RAISEDINNER, BF_RECT);
    out.SetBkMode(TRANSPARENT);
    out.SetTextColor(RGB(0, 0, 0));
    {
        // The inner block puts the previous font back before the rest is drawn.
        CSelectObject font(dc, m_font);
        RECT name = NameRect();
        const char* text = m_loggedOut ? "用 户 名:(未知)" : static_cast<const char*>(m_nameText);
        // DT_NOPREFIX shows an ampersand in a name as it is; a name too long for the rectangle
        // ends in an ellipsis.
        out.DrawText(text, name, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    if (m_headIcon)
        ::DrawIconEx(dc, m_headAt.x, m_headAt.y, m_headIcon, kHeadSize, kHeadSize, 0, nullptr,
                     DI_NORMAL);
    m_settings.Paint(dc);
    m_friends.Paint(dc);
    // The dc is the caller's, so it is let go before the wrapper is destroyed.
    out.Detach();
}
