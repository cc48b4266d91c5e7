/*
 * Runs the pop-up panel from window creation to painting, and opens the account settings from its
 * button or from a lobby event. OnCreate starts the timer, joins the listener list and makes the
 * child controls; OnDestroy undoes this. OnPaint fits m_pictureRect to the bitmap, and the labels
 * and the one-time button layout are placed from that rectangle, so a paint has to come before
 * LayOutButtons. The open flag is shared with the owner window: OnTimer clears it and tells the
 * owner when the cursor has left both areas.
 */
#include "account/under_popup_wnd.h"

#include "account/modify_dlg.h"
#include "core/lobby/lobby_api.h"
#include "core/platform/lobby_events.h"
#include "shell/lobby_message.h"
#include "shell/op_dlg.h"

#include "fx/app.h"

#include <cstring>

namespace {

const char kPanelClass[] = "LobbyUnderPopUpWnd";
const int kButtonWidth = 65;
const int kButtonHeight = 20;
// One line: the user ID edit ends above the signature edit at top + 25.
const int kUserIdHeight = 16;

// Redrawn whole on every size change; no cursor, background or icon.
bool RegisterPanelClass()
{
    // Only success is remembered, so a failed registration is tried again by the next panel. A
    // class that already exists counts as success.
    static bool registered = false;
    if (registered)
        return true;
    WNDCLASSA wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kPanelClass;
    registered = RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    return registered;
}

// One source for the whole process, shared by every panel. SetCursorSource turns null into
// GetCursorPos, so ReadCursor can call it without a check.
CUnderPopUpWnd::CursorSource g_cursorSource = &::GetCursorPos;

HWND MainWindow()
{
    CWinApp* app = FxGetApp();
    return app && app->m_pMainWnd && app->m_pMainWnd->IsWindow() ? app->m_pMainWnd->m_hWnd
                                                                 : nullptr;
}

}  // namespace

FX_BEGIN_MESSAGE_MAP(CUnderPopUpWnd, CWnd)
FX_ON_WM_CREATE(OnCreate)
FX_ON_WM_DESTROY(OnDestroy)
FX_ON_WM_ERASEBKGND(OnEraseBkgnd)
FX_ON_WM_PAINT(OnPaint)
FX_ON_WM_TIMER(OnTimer)
FX_ON_BN_CLICKED(ID_MODIFY, OnModify)
FX_ON_MESSAGE(WM_LOBBY_EVENT, OnLobbyEventMessage)
FX_END_MESSAGE_MAP()

void CreatePopUpFont(CFont& font)
{
    LOGFONTA face = {};
    face.lfHeight = 12;
    face.lfWeight = 100;
    face.lfCharSet = GB2312_CHARSET;
    lstrcpynA(face.lfFaceName, "宋体", LF_FACESIZE);
    font.CreateFontIndirect(face);
}

CUnderPopUpWnd::CUnderPopUpWnd()
{
    CreatePopUpFont(m_font);
}

CUnderPopUpWnd::~CUnderPopUpWnd()
{
    // Detached first, so that no lobby event reaches a panel being torn down. The window goes
    // next, while this class's handlers and m_font still exist; the children use that font until
    // they are destroyed.
    CEventListener::Detach();
    if (IsWindow())
        DestroyWindow();
    if (m_picture)
        DeleteObject(m_picture);
}

CUnderPopUpWnd::CursorSource CUnderPopUpWnd::SetCursorSource(CursorSource source)
{
    CursorSource previous = g_cursorSource;
    g_cursorSource = source ? source : &::GetCursorPos;
    return previous;
}

BOOL CUnderPopUpWnd::ReadCursor(POINT* at)
{
    return g_cursorSource(at);
}

bool CUnderPopUpWnd::CreatePanel(HWND owner)
{
    m_owner = owner;
    if (!RegisterPanelClass())
        return false;
    return CreateEx(WS_EX_STATICEDGE, kPanelClass, nullptr, WS_POPUP, CRect(0, 0, 0, 0), owner,
                    0);
}

int CUnderPopUpWnd::OnCreate(LPCREATESTRUCTA)
{
    // Default processing comes first: -1 from WM_CREATE makes the window creation fail, and
    // nothing has been attached or started by then.
    if (Default() == -1)
        return -1;
    CEventListener::Attach(&g_listeners);
    SetTimer(TIMER_ID, TIMER_MS);
    HINSTANCE instance = GetModuleHandleA(nullptr);
    HMENU modifyId = reinterpret_cast<HMENU>(static_cast<UINT_PTR>(ID_MODIFY));
    HMENU scoreId = reinterpret_cast<HMENU>(static_cast<UINT_PTR>(ID_SCORE));
    m_modify = ::CreateWindowExA(0, "BUTTON", "修改资料", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                                 80, 125, kButtonWidth, kButtonHeight, m_hWnd, modifyId, instance,
                                 nullptr);
    m_score = ::CreateWindowExA(0, "BUTTON", "查看积分", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                                155, 125, kButtonWidth, kButtonHeight, m_hWnd, scoreId, instance,
                                nullptr);
    // With the initial rectangle {5, 5, 81, 144} the ID edit stands at (166, 10) and ends at 26;
    // the signature edit starts at 30 and is 144 - 35 - 30 = 79 high.
    const RECT& p = m_pictureRect;
    const DWORD editStyle = WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY;
    m_userIdEdit = ::CreateWindowExA(
        0, "EDIT", "", editStyle, p.right + 85, p.top + 5, 205, kUserIdHeight, m_hWnd,
        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(ID_USER_ID)), instance, nullptr);
    m_signatureEdit = ::CreateWindowExA(
        0, "EDIT", "", editStyle, p.right + 85, p.top + 25, 75, p.bottom - 35 - (p.top + 25),
        m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(ID_SIGNATURE)), instance, nullptr);
    // Controls start with the system font. WM_SETFONT lends them m_font without giving it away, so
    // the panel must keep it while they live.
    for (HWND child : {m_modify, m_score, m_userIdEdit, m_signatureEdit})
        if (child)
            ::SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(m_font)),
                           FALSE);
    if (m_score)
        ::EnableWindow(m_score, FALSE);
    return 0;
}

void CUnderPopUpWnd::OnDestroy()
{
    KillTimer(TIMER_ID);
    CEventListener::Detach();
    // The children are destroyed with the panel. The text setters and LayOutButtons test these
    // handles, so later calls skip the controls.
    m_modify = m_score = m_userIdEdit = m_signatureEdit = nullptr;
    m_shown = FALSE;
    Default();
}

BOOL CUnderPopUpWnd::OnLobbyEvent(int event, int, int, int param)
{
    if (event == LE_OPEN_ACCOUNT_PAGE)
        OpenAccountDialog(param);
    return TRUE;
}

// The progress box's call: the user information, both field groups.
int CUnderPopUpWnd::OnOwnerCall(int kind, int code, int)
{
    if (kind != OC_RUN_OPERATION || code != OP_READ_USER_INFO)
        return -1;
    uint32_t mask = 3;
    return static_cast<int>(LC_GetUserInfo(&mask, &m_userInfo, m_hWnd));
}

int CUnderPopUpWnd::OpenAccountDialog(int page)
{
    // The record is emptied and given its defaults before the reading, so nothing from an earlier
    // opening is left in it.
    memset(&m_userInfo, 0, sizeof m_userInfo);
    lstrcpynA(m_userInfo.country, "中国", sizeof m_userInfo.country);
    m_userInfo.date = 2.0;
    HWND main = MainWindow();
    // Stays -1 if the box closes before the operation has stored a result.
    int result = -1;
    COPProgressDlg progress(main);
    progress.SetOperation(this, OP_READ_USER_INFO, "正在读取用户信息...", &result);
    if (progress.DoModal() != IDOK) {
        ShowLobbyMessage(m_hWnd, LOBBY_MESSAGE{"读取用户信息失败。", static_cast<uint32_t>(result),
                                               MB_ICONINFORMATION, kLobbyCaption});
        // A box that ended without IDOK may still hold result 0; -1 replaces it, because 0 tells
        // the caller that the dialog ran.
        return result ? result : -1;
    }
    CModifyDlg::OpenOnPage(main, &m_userInfo, m_login, page);
    // One byte longer than the field and zeroed, so a signature that fills its whole array still
    // ends in a null.
    char signature[sizeof m_userInfo.signature + 1] = {};
    memcpy(signature, m_userInfo.signature, sizeof m_userInfo.signature);
    SetSignatureText(signature);
    return 0;
}

void CUnderPopUpWnd::OnModify()
{
    OpenAccountDialog(MODIFY_PAGE_BASE);
}

// The panel is the notify window of its platform call: keep waiting.
LRESULT CUnderPopUpWnd::OnLobbyEventMessage(WPARAM, LPARAM)
{
    return 1;
}

void CUnderPopUpWnd::SetPicture(HBITMAP picture, COLORREF frameColour)
{
    // Setting the bitmap already held must not delete it, hence the comparison. The caller gives
    // up ownership of a new one.
    if (picture && picture != m_picture) {
        if (m_picture)
            DeleteObject(m_picture);
        m_picture = picture;
    }
    m_frameColour = frameColour;
    if (IsWindow())
        Invalidate();
}

void CUnderPopUpWnd::SetUserIdText(const char* text)
{
    m_userIdLabel = "用 户 ID: ";
    if (m_userIdEdit)
        ::SetWindowTextA(m_userIdEdit, text ? text : "");
}

void CUnderPopUpWnd::SetSignatureText(const char* text)
{
    m_signatureLabel = "个性签名: ";
    if (m_signatureEdit)
        ::SetWindowTextA(m_signatureEdit, text ? text : "");
}

void CUnderPopUpWnd::LayOutButtons()
{
    if (m_laidOut)
        return;
    // The flag is never cleared, so the rectangle of this first call settles the button places and
    // the height. For a picture ending at (81, 144) the buttons go to (110, 125) and (181, 125),
    // and m_heightBase becomes 144.
    m_laidOut = TRUE;
    m_heightBase = m_pictureRect.bottom;
    const UINT flags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
    if (m_modify)
        ::SetWindowPos(m_modify, nullptr, m_pictureRect.right + 29, m_pictureRect.bottom - 19, 0,
                       0, flags);
    if (m_score)
        ::SetWindowPos(m_score, nullptr, m_pictureRect.right + 100, m_pictureRect.bottom - 19, 0,
                       0, flags);
}

void CUnderPopUpWnd::OnTimer(UINT_PTR id)
{
    if (id != TIMER_ID || !m_shown)
        return;
    // The panel's client area reaching up over the strip.
    RECT area = GetClientRect();
    ClientToScreen(&area);
    // Adds the height of the strip above the panel: with a panel top at 300 and a strip 60 high,
    // the area starts at 240. Moving between the two windows therefore does not close the panel.
    area.top -= m_ownerClient.bottom - m_ownerClient.top;
    POINT cursor;
    // A failed cursor read keeps the panel open; the next tick tries again.
    if (!ReadCursor(&cursor) || ::PtInRect(&area, cursor))
        return;
    // Cleared before the message, which is sent and not posted: the owner already finds the panel
    // closed while it handles WM_MOUSELEAVE.
    m_shown = FALSE;
    ShowWindow(SW_HIDE);
    if (m_owner)
        ::SendMessageA(m_owner, WM_MOUSELEAVE, 0, 0);
}

BOOL CUnderPopUpWnd::OnEraseBkgnd(HDC dc)
{
    RECT client = GetClientRect();
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
    // The class has no background brush, so the fill is done here and TRUE reports it as done.
    return TRUE;
}

void CUnderPopUpWnd::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    HGDIOBJ oldFont = ::SelectObject(dc, m_font);
    ::SetBkMode(dc, TRANSPARENT);
    BITMAP info = {};
    // Top left stays fixed and the size follows the bitmap: 100 by 120 at (5, 5) gives right 105
    // and bottom 125. Without a picture the last rectangle stands.
    if (m_picture && ::GetObjectA(m_picture, sizeof info, &info)) {
        m_pictureRect.right = m_pictureRect.left + info.bmWidth;
        m_pictureRect.bottom = m_pictureRect.top + info.bmHeight;
    }
    RECT& p = m_pictureRect;
    // A frame colour of -1 means no frame.
    if (m_frameColour != static_cast<COLORREF>(-1)) {
        HPEN pen = ::CreatePen(PS_SOLID, 1, m_frameColour);
        // Rectangle leaves out its right and bottom edges, so these bounds draw a one-pixel line
        // just outside the picture. It also fills the inside with the current brush, which is why
        // the picture is drawn afterwards.
        HGDIOBJ oldPen = ::SelectObject(dc, pen);
        ::Rectangle(dc, p.left - 1, p.top - 1, p.right + 1, p.bottom + 1);
        ::SelectObject(dc, oldPen);
        ::DeleteObject(pen);
    }
    if (m_picture) {
        HDC source = ::CreateCompatibleDC(dc);
        HGDIOBJ old = ::SelectObject(source, m_picture);
        ::BitBlt(dc, p.left, p.top, p.right - p.left, p.bottom - p.top, source, 0, 0, SRCCOPY);
        ::SelectObject(source, old);
        ::DeleteDC(source);
    }
    // The ID edit begins at p.right + 85, which leaves 80 pixels for this label. Both labels share
    // their tops with their edits.
    RECT idLabel = {p.right + 5, p.top + 5, p.right + 290, p.bottom};
    ::DrawTextA(dc, m_userIdLabel, -1, &idLabel, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    RECT signatureLabel = {p.right + 5, p.top + 25, p.right + 290, p.bottom};
    ::DrawTextA(dc, m_signatureLabel, -1, &signatureLabel,
                DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    ::SelectObject(dc, oldFont);
    ::EndPaint(m_hWnd, &ps);
}
