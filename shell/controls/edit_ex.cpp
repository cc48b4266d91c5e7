/*
 * Warns about Caps Lock with a tracking tooltip that belongs to the edit. The tooltip window is
 * made late, from the message pump or on a text change, and showing is skipped until it exists.
 * Focus, change and focus-loss events arrive through a subclass placed on the parent window, while
 * the Caps Lock key comes through the edit's own message map; both paths end in the same show and
 * hide calls. The subclass holds a raw pointer to the edit, so it has to come off before the edit
 * goes away.
 */
#include "shell/controls/edit_ex.h"

#include <commctrl.h>

namespace {

// Shared by every edit in the process and never null: a null source is replaced by GetKeyState
// before it is stored.
CapsKeyStateFn g_capsKeyState = &::GetKeyState;

const char kBalloonTitle[] = "大写锁定打开";
const char kBalloonText[] =
    "保持大写锁定打开可能会使您错误输入密码。\n\n在输入密码前，您应该按\"Caps Lock\"键来将其关闭";

}  // namespace

CapsKeyStateFn SetCapsKeyStateSource(CapsKeyStateFn source)
{
    CapsKeyStateFn previous = g_capsKeyState;
    g_capsKeyState = source ? source : &::GetKeyState;
    return previous;
}

FX_BEGIN_MESSAGE_MAP(CEditEx, CEdit)
FX_ON_MESSAGE(WM_KEYDOWN, OnKeyDown)
FX_ON_MESSAGE(WM_DESTROY, OnDestroyEdit)
FX_END_MESSAGE_MAP()

CEditEx::~CEditEx()
{
    StopWatchingParent();
}

// The framework reflects no notifications to controls: the edit watches
// its parent's WM_COMMAND for its own EN_ codes and handles them before the
// parent does.
void CEditEx::WatchParent()
{
    // WindowProc calls this for each message until it succeeds, so an edit that has no parent yet,
    // or whose subclassing failed, tries again later.
    if (m_watchedParent || !m_hWnd)
        return;
    HWND parent = GetParent();
    // The object's address is the subclass id, so several edits under one parent each keep their
    // own entry for the same procedure. It is also the data that ParentProc gets back.
    if (parent &&
        ::SetWindowSubclass(parent, &CEditEx::ParentProc, reinterpret_cast<UINT_PTR>(this),
                            reinterpret_cast<DWORD_PTR>(this)))
        m_watchedParent = parent;
}

void CEditEx::StopWatchingParent()
{
    if (!m_watchedParent)
        return;
    if (::IsWindow(m_watchedParent))
        ::RemoveWindowSubclass(m_watchedParent, &CEditEx::ParentProc,
                               reinterpret_cast<UINT_PTR>(this));
    m_watchedParent = nullptr;
}

LRESULT CALLBACK CEditEx::ParentProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                     DWORD_PTR data)
{
    CEditEx* edit = reinterpret_cast<CEditEx*>(data);
    try {
        // WM_COMMAND carries the control's handle in lParam and the notification code in the high
        // word of wParam, so notifications of sibling controls pass by here.
        if (msg == WM_COMMAND && edit && edit->m_hWnd &&
            reinterpret_cast<HWND>(lParam) == edit->m_hWnd) {
            switch (HIWORD(wParam)) {
            case EN_SETFOCUS: edit->OnReflectedSetFocus(); break;
            case EN_CHANGE: edit->OnReflectedChange(); break;
            case EN_KILLFOCUS: edit->OnReflectedKillFocus(); break;
            default: break;
            }
        } else if (msg == WM_NCDESTROY && edit) {
            edit->StopWatchingParent();
        }
    } catch (...) {
        // Nothing may leave a window procedure; the parent still gets the message.
    }
    return ::DefSubclassProc(window, msg, wParam, lParam);
}

LRESULT CEditEx::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The two destruction messages are left out because OnDestroyEdit has just removed the
    // subclass; WM_NCDESTROY would otherwise put it back with a pointer to a dying edit.
    if (!m_watchedParent && msg != WM_NCDESTROY && msg != WM_DESTROY)
        WatchParent();
    return CEdit::WindowProc(msg, wParam, lParam);
}

BOOL CEditEx::PreTranslateMessage(MSG* msg)
{
    EnsureBalloon();
    return CEdit::PreTranslateMessage(msg);
}

void CEditEx::EnsureBalloon()
{
    if (m_balloon.GetSafeHwnd() || !m_hWnd)
        return;
    FxInitCommonControls();
    CRect none(0, 0, 0, 0);
    if (!m_balloon.CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSA, "",
                            WS_POPUP | TTS_BALLOON | TTS_NOPREFIX, none, m_hWnd, 0))
        return;
    TOOLINFOA info = {};
    info.cbSize = 44;  // the tool record without its trailing reserved field
    // A tracking tool ignores the mouse: it appears only through TTM_TRACKACTIVATE, at the place
    // given by TTM_TRACKPOSITION.
    info.uFlags = TTF_TRACK | TTF_TRANSPARENT;
    info.hwnd = m_hWnd;
    info.uId = 0;
    info.hinst = nullptr;
    info.lpszText = const_cast<char*>(kBalloonText);
    info.rect = GetClientRect();
    m_balloon.SendMessage(TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
    m_balloon.SendMessage(TTM_SETTITLEA, TTI_WARNING, reinterpret_cast<LPARAM>(kBalloonTitle));
    m_balloon.SendMessage(TTM_SETMAXTIPWIDTH, 0, 300);
}

void CEditEx::TrackActivate(bool on)
{
    // The window and id must match those registered in EnsureBalloon, or the tooltip finds no tool
    // to switch.
    TOOLINFOA info = {};
    info.cbSize = 44;
    info.hwnd = m_hWnd;
    info.uId = 0;
    m_balloon.SendMessage(TTM_TRACKACTIVATE, on ? TRUE : FALSE, reinterpret_cast<LPARAM>(&info));
    m_balloonShown = on;
}

void CEditEx::ShowCapsBalloon()
{
    // GetKeyState follows the messages already taken from the queue, so while the Caps Lock
    // WM_KEYDOWN is handled the toggle bit already includes that press.
    bool capsOn = (g_capsKeyState(VK_CAPITAL) & 1) != 0;
    if (!capsOn) {
        if (m_balloon.GetSafeHwnd())
            TrackActivate(false);
        return;
    }
    if (!m_balloon.GetSafeHwnd())
        return;
    POINT caret = {};
    ::GetCaretPos(&caret);
    ClientToScreen(&caret);
    int height = GetWindowRect().Height();
    m_balloonAt.x = caret.x;
    // Half the edit's height below the caret's top: a caret at screen y 200 in an edit 20 high
    // gives 210.
    m_balloonAt.y = caret.y + height / 2;
    m_balloon.SendMessage(
        TTM_TRACKPOSITION, 0,
        MAKELPARAM(static_cast<WORD>(m_balloonAt.x), static_cast<WORD>(m_balloonAt.y)));
    TrackActivate(true);
}

void CEditEx::HideBalloon()
{
    if (m_balloon.GetSafeHwnd())
        TrackActivate(false);
}

LRESULT CEditEx::OnKeyDown(WPARAM wParam, LPARAM)
{
    if (m_warningOn && wParam == VK_CAPITAL)
        ShowCapsBalloon();
    return Default();
}

LRESULT CEditEx::OnDestroyEdit(WPARAM, LPARAM)
{
    StopWatchingParent();
    LRESULT result = Default();
    if (m_balloon.GetSafeHwnd())
        m_balloon.DestroyWindow();
    m_balloonShown = false;
    return result;
}

void CEditEx::OnReflectedSetFocus()
{
    if (m_warningOn)
        ShowCapsBalloon();
}

void CEditEx::OnReflectedChange()
{
    EnsureBalloon();
    HideBalloon();
}

void CEditEx::OnReflectedKillFocus()
{
    HideBalloon();
}
