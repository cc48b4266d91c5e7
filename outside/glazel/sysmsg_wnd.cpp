// The "GlazelSysMsg" window behind CSysMsgWnd: messages wait in a queue and
// are shown one at a time for their show time, the text moving by the
// step every tick in the strip's direction.
#include "outside/glazel/room_controls.h"

#include "outside/glazel/skin_colours.h"

#include <algorithm>
#include <deque>
#include <string>

namespace glazel {

namespace {

const UINT_PTR kTickTimer = 1;

// The strings are copied, so a sender's buffers need to last only for the SKIN_SMM_ADDMSG call.
struct Message {
    std::string title;
    std::string text;
    DWORD showMs;
    int kind;
};

// One per window, made at WM_NCCREATE and deleted at WM_NCDESTROY.
struct SysMsgState {
    std::deque<Message> queue;  // front: the one shown
    DWORD shownAt = 0;
    int offset = 0;
    SKIN_SCROLL_SETTINGS scroll = {0, 1, 50};
    SKIN_SYSMSG_COLOR colours[2] = {{RGB(0, 0, 0), RGB(0, 0, 255)}, {RGB(0, 0, 0), RGB(0, 0, 255)}};
};

// Null until the state has been stored and again after it is cleared, so SysMsgProc tests the
// result.
SysMsgState* State(HWND window)
{
    return reinterpret_cast<SysMsgState*>(GetWindowLongPtrA(window, 0));
}

std::string Shown(const Message& m)
{
    return m.title.empty() ? m.text : m.title + ": " + m.text;
}

// Without messages or with an interval of 0 or less no timer is left running. Messages then
// neither move nor expire, because Tick does both.
void Restart(HWND window, SysMsgState& s)
{
    KillTimer(window, kTickTimer);
    if (!s.queue.empty() && s.scroll.timerMs > 0)
        SetTimer(window, kTickTimer, static_cast<UINT>(s.scroll.timerMs), nullptr);
}

// Starts the show time and the position afresh for the message now at the front; the queue must
// not be empty.
void StartFront(HWND window, SysMsgState& s)
{
    s.shownAt = GetTickCount();
    RECT client;
    GetClientRect(window, &client);
    // The text comes in from the bottom (upward) or the right (leftward).
    s.offset = s.scroll.direction == 0 ? client.bottom : client.right;
    InvalidateRect(window, nullptr, TRUE);
}

void Tick(HWND window, SysMsgState& s)
{
    if (s.queue.empty()) {
        KillTimer(window, kTickTimer);
        return;
    }
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms. The time is checked only on ticks, so 120 ms at a 50 ms interval ends at about 150.
    if (GetTickCount() - s.shownAt >= s.queue.front().showMs) {
        s.queue.pop_front();
        if (s.queue.empty()) {
            KillTimer(window, kTickTimer);
            InvalidateRect(window, nullptr, TRUE);
            return;
        }
        StartFront(window, s);
        return;
    }
    // Upward the text stops once it sits at the top; leftward it runs on
    // and comes round again.
    if (s.scroll.direction == 0) {
        // From offset 3 a step of 2 would give 1; the text stops at 2 and stays there until its
        // time is up.
        s.offset = std::max(2, s.offset - s.scroll.step);
    } else {
        s.offset -= s.scroll.step;
        RECT client;
        GetClientRect(window, &client);
        // In a client 300 wide, an offset of -301 goes back to 300, the right edge.
        if (s.offset < -client.right)
            s.offset = client.right;
    }
    InvalidateRect(window, nullptr, TRUE);
}

void Paint(HWND window, SysMsgState& s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    // WM_ERASEBKGND is answered without drawing, so the whole client area has to be filled here or
    // old text would remain.
    HBRUSH bk = CreateSolidBrush(SkinColour(window, "bkColor", RGB(255, 255, 255)));
    FillRect(dc, &client, bk);
    DeleteObject(bk);
    if (!s.queue.empty()) {
        const Message& m = s.queue.front();
        // The previous font is selected back before EndPaint, so the control's font is not left in
        // the DC.
        HGDIOBJ oldFont = SelectObject(dc, ControlFont(window));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, s.colours[m.kind == 1 ? 1 : 0].text);
        std::string text = Shown(m);
        int x = s.scroll.direction == 0 ? 4 : s.offset;
        int y = s.scroll.direction == 0 ? s.offset : 2;
        TextOutA(dc, x, y, text.c_str(), static_cast<int>(text.size()));
        SelectObject(dc, oldFont);
    }
    EndPaint(window, &ps);
}

LRESULT Handle(HWND window, SysMsgState& s, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case SKIN_SMM_ADDMSG: {
        const SKIN_SYSMSG* m = reinterpret_cast<const SKIN_SYSMSG*>(lParam);
        if (!m)
            return FALSE;
        s.queue.push_back(Message{m->title ? m->title : "", m->text ? m->text : "", m->showMs,
                                  m->kind});
        // Only a message that finds the queue empty starts the display. Later ones wait, and the
        // one being shown keeps its time and position.
        if (s.queue.size() == 1) {
            StartFront(window, s);
            Restart(window, s);
        }
        return TRUE;
    }
    case SKIN_SMM_SETMSGCOLOR:
    case SKIN_SMM_GETMSGCOLOR: {
        SKIN_SYSMSG_COLOR* c = reinterpret_cast<SKIN_SYSMSG_COLOR*>(lParam);
        // wParam is the message kind, 0 or 1, and indexes the colour pairs.
        if (!c || wParam > 1)
            return FALSE;
        if (msg == SKIN_SMM_GETMSGCOLOR) {
            *c = s.colours[wParam];
            return TRUE;
        }
        // A colour of -1 keeps the present one, so either can be changed alone.
        if (c->text != static_cast<COLORREF>(-1))
            s.colours[wParam].text = c->text;
        if (c->link != static_cast<COLORREF>(-1))
            s.colours[wParam].link = c->link;
        InvalidateRect(window, nullptr, TRUE);
        return TRUE;
    }
    case SKIN_SMM_SETSCROLL:
        if (lParam) {
            // The timer is set again so that the new interval applies. The message shown keeps its
            // position and start time.
            s.scroll = *reinterpret_cast<const SKIN_SCROLL_SETTINGS*>(lParam);
            Restart(window, s);
        }
        return 0;
    case SKIN_SMM_GETSCROLL:
        if (lParam)
            *reinterpret_cast<SKIN_SCROLL_SETTINGS*>(lParam) = s.scroll;
        return 0;
    case SKIN_SMM_GETMSGCOUNT:
        // Counts the message being shown as well as those waiting.
        return static_cast<LRESULT>(s.queue.size());
    case SKIN_SMM_GETCURRENT: {
        SKIN_SYSMSG_TEXT* out = reinterpret_cast<SKIN_SYSMSG_TEXT*>(lParam);
        if (!out || s.queue.empty())
            return FALSE;
        // The text buffer is optional. A longer line is cut to the capacity and still ends with a
        // null.
        if (out->text && out->capacity > 0)
            lstrcpynA(out->text, Shown(s.queue.front()).c_str(), out->capacity);
        out->kind = s.queue.front().kind;
        return TRUE;
    }
    case WM_TIMER:
        if (wParam == kTickTimer) {
            Tick(window, s);
            return 0;
        }
        break;
    case WM_PAINT:
        Paint(window, s);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    default:
        break;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

LRESULT CALLBACK SysMsgProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Exceptions must not leave a window procedure. If the state cannot be allocated at
    // WM_NCCREATE, the 0 returned makes the window's creation fail.
    try {
        if (msg == WM_NCCREATE)
            SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(new SysMsgState));
        SysMsgState* s = State(window);
        if (msg == WM_NCDESTROY) {
            // The slot is cleared before the state is deleted, so a later message would find null
            // and get default handling.
            SetWindowLongPtrA(window, 0, 0);
            delete s;
            return DefWindowProcA(window, msg, wParam, lParam);
        }
        if (s)
            return Handle(window, *s, msg, wParam, lParam);
    } catch (...) {
        return 0;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

}  // namespace

bool RegisterSysMsgClass(HINSTANCE instance)
{
    WNDCLASSA wc = {};
    // Lets other modules in the process create the window by class name, not just the one
    // registering it.
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = SysMsgProc;
    wc.cbWndExtra = sizeof(LONG_PTR);  // the state (a property read is a server call under Wine)
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = GLAZEL_SYSMSG_CLASS;
    // A class that is already registered counts as success, so a repeated call does no harm.
    return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace glazel
