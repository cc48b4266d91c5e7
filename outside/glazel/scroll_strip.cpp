// The windowless scrolling strip behind CScrollWnd::Init: the strip lives on
// a rectangle of a host window, steps on a timer it sets on the host and
// paints onto whatever DC the host hands it.
#include "outside/glazel/include/glazel_room_controls.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace glazel {

namespace {

// Room between the strip's near edge and a message at rest.
const int kPadding = 6;

// Holds its own copies of the strings, so the caller's pointers need to last only for the AddMsg
// call.
struct StripMessage {
    std::string title;
    std::string text;
    DWORD showMs;
    int kind;
};

class ScrollStrip;

// Strips alive, so that a late tick never reaches a released one.
std::mutex g_liveLock;
// Used for lookup by address: a pointer from a timer id is compared with these entries before it
// is dereferenced. Guarded by g_liveLock.
std::set<ScrollStrip*> g_live;

void CALLBACK StripTimerProc(HWND, UINT, UINT_PTR id, DWORD);

class ScrollStrip final : public IGlazelScrollStrip {
public:
    ScrollStrip()
    {
        std::lock_guard<std::mutex> lock(g_liveLock);
        g_live.insert(this);
    }

    // Leaves the live set first, so a tick still to be delivered finds no entry and stops there.
    // The set's lock is given up before the object is deleted.
    void Release() override
    {
        {
            std::lock_guard<std::mutex> lock(g_liveLock);
            g_live.erase(this);
        }
        StopTimer();
        delete this;
    }

    void Init(HWND host, const RECT& rect) override
    {
        // The timer is tied to the old host's handle, so it has to be killed before m_host is
        // overwritten. With the same host a running timer carries on and StartTimer below does
        // nothing.
        if (host != m_host)
            StopTimer();
        m_host = host;
        m_rect = rect;
        StartTimer();
    }

    void AddMsg(const SKIN_SYSMSG& msg) override
    {
        // Null strings are stored as empty ones, so painting and measuring need no null checks.
        m_messages.push_back(StripMessage{msg.title ? msg.title : "", msg.text ? msg.text : "",
                                          msg.showMs, msg.kind});
        if (m_messages.size() == 1) {
            // The first message is readable at once: it starts at rest.
            m_current = 0;
            m_offset = kPadding;
            m_rested = true;
            m_extent = -1;
            m_hold = HoldTicks(m_messages[0]);
            Invalidate();
        }
        // Does nothing while the timer runs. Init on an empty strip starts no timer, so the first
        // message is what sets it going.
        StartTimer();
    }

    void SetMsgColor(int kind, COLORREF text, COLORREF link) override
    {
        // Kinds other than 0 and 1 are ignored. A colour of -1 means "leave this one as it is", so
        // text and link can be set separately.
        if (kind < 0 || kind > 1)
            return;
        if (text != static_cast<COLORREF>(-1))
            m_colours[kind].text = text;
        if (link != static_cast<COLORREF>(-1))
            m_colours[kind].link = link;
        Invalidate();
    }
    SKIN_SYSMSG_COLOR GetMsgColor(int kind) const override
    {
        return m_colours[kind == 1 ? 1 : 0];
    }
    void SetBkColor(COLORREF colour) override
    {
        m_back = colour;
        Invalidate();
    }
    COLORREF GetBkColor() const override { return m_back; }
    void SetAlpha(int alpha) override
    {
        // Tint narrows the value to a BYTE, so it is limited here: 300 becomes 255 and -5 becomes
        // 0.
        m_alpha = std::min(255, std::max(0, alpha));
        Invalidate();
    }
    int GetAlpha() const override { return m_alpha; }

    void SetScroll(const SKIN_SCROLL_SETTINGS& scroll) override
    {
        m_scroll = scroll;
        // 0 is upward travel; each other value is stored as 1, leftward.
        if (m_scroll.direction != 0)
            m_scroll.direction = 1;
        // A negative step would carry the text away for good.
        if (m_scroll.step < 0)
            m_scroll.step = 0;
        // StartTimer returns early while a timer is on, so the old one must go before a new
        // interval can take effect. An interval of 0 or less leaves the strip still.
        StopTimer();
        StartTimer();
    }
    SKIN_SCROLL_SETTINGS GetScroll() const override { return m_scroll; }

    void SetFont(HFONT font) override
    {
        // The handle is kept but not deleted by the strip, so the font stays the caller's. The
        // cached length was measured with the previous font and is dropped.
        m_font = font;
        m_extent = -1;
    }

    // One step of the strip: a message at rest uses up its hold ticks first, and only then does
    // the offset move on.
    void Tick() override
    {
        if (m_messages.empty())
            return;
        if (m_hold > 0) {
            --m_hold;
            return;
        }
        int next = m_offset - m_scroll.step;
        // Catches the step that reaches or jumps over the resting place. With step 2 an offset of
        // 7 would go to 5; it is set to 6 instead and the hold begins. m_rested then stops the
        // same message from pausing again on its way out.
        if (!m_rested && next <= kPadding && m_offset > kPadding) {
            next = kPadding;
            m_rested = true;
            m_hold = HoldTicks(m_messages[static_cast<size_t>(m_current)]);
        }
        m_offset = next;
        // A message 40 long has left once the offset is -40 or less. A single message follows
        // itself, since (0 + 1) % 1 is 0.
        if (m_offset + Extent() <= 0) {
            // Wholly out past the near edge: the next message comes in
            // from the far edge, the last one followed by the first.
            m_current = (m_current + 1) % static_cast<int>(m_messages.size());
            m_offset = Span();
            m_rested = false;
            m_extent = -1;
        }
        Invalidate();
    }

    void Paint(HDC target, HDC background) override
    {
        int w = m_rect.right - m_rect.left, h = m_rect.bottom - m_rect.top;
        if (!target || w <= 0 || h <= 0)
            return;
        // The same coordinates serve as source and destination, so the background DC must be laid
        // out like the target.
        if (background)
            BitBlt(target, m_rect.left, m_rect.top, w, h, background, m_rect.left, m_rect.top,
                   SRCCOPY);
        // Comes before the test for messages, so an empty strip still shows its background and
        // tint.
        Tint(target, w, h);
        if (m_messages.empty())
            return;
        const StripMessage& m = m_messages[static_cast<size_t>(m_current)];
        const SKIN_SYSMSG_COLOR& colours = m_colours[m.kind == 1 ? 1 : 0];
        // The clip region, font, colours and text modes changed below are all put back by
        // RestoreDC, leaving the host's DC as it was.
        int saved = SaveDC(target);
        // A message moving in or out lies partly beyond the rectangle and must not draw over the
        // rest of the host.
        IntersectClipRect(target, m_rect.left, m_rect.top, m_rect.right, m_rect.bottom);
        SelectObject(target, Font());
        SetBkMode(target, TRANSPARENT);
        SetTextAlign(target, TA_LEFT | TA_TOP);
        TEXTMETRICA metrics = {};
        GetTextMetricsA(target, &metrics);
        int x, y;
        if (m_scroll.direction == 0) {
            x = m_rect.left + kPadding;
            y = m_rect.top + m_offset;
        } else {
            x = m_rect.left + m_offset;
            // Centres the line: a strip 30 high with a 16 high font starts it 7 down.
            y = m_rect.top + (h - metrics.tmHeight) / 2;
        }
        std::string title = Title(m);
        if (!title.empty()) {
            SetTextColor(target, colours.link);
            TextOutA(target, x, y, title.c_str(), static_cast<int>(title.size()));
            // The title's measured width moves x along, so the text follows on the same line in
            // its own colour.
            SIZE size = {};
            GetTextExtentPoint32A(target, title.c_str(), static_cast<int>(title.size()), &size);
            x += size.cx;
        }
        SetTextColor(target, colours.text);
        TextOutA(target, x, y, m.text.c_str(), static_cast<int>(m.text.size()));
        RestoreDC(target, saved);
    }

    BOOL HitTest(POINT point) const override { return PtInRect(&m_rect, point); }
    BOOL OnLButtonDown(POINT point) override
    {
        m_pressed = HitTest(point) != FALSE;
        return m_pressed;
    }
    BOOL OnLButtonUp(POINT) override
    {
        // The release is taken when the press began on the strip, wherever the button comes up.
        BOOL taken = m_pressed;
        m_pressed = false;
        return taken;
    }
    void OnMouseLeave() override { m_pressed = false; }

    int GetMsgCount() const override { return static_cast<int>(m_messages.size()); }
    BOOL GetMsg(int index, SKIN_STRIP_MSG& out) const override
    {
        if (index < 0 || index >= static_cast<int>(m_messages.size()))
            return FALSE;
        const StripMessage& m = m_messages[static_cast<size_t>(index)];
        // A null buffer or a capacity of 0 skips that string. A longer string is cut to fit, and
        // lstrcpynA ends it with a null.
        if (out.title && out.titleCapacity > 0)
            lstrcpynA(out.title, m.title.c_str(), out.titleCapacity);
        if (out.text && out.textCapacity > 0)
            lstrcpynA(out.text, m.text.c_str(), out.textCapacity);
        out.showMs = m.showMs;
        out.kind = m.kind;
        return TRUE;
    }
    int GetCurrent() const override { return m_messages.empty() ? -1 : m_current; }
    int GetOffset() const override { return m_offset; }
    RECT GetRect() const override { return m_rect; }
    BOOL IsTimerRunning() const override { return m_timerOn; }

    void OnTimerProc() { Tick(); }

private:
    // Private, so outside code has to go through Release, which also clears the live set and the
    // timer.
    ~ScrollStrip() = default;

    // Both Paint and Extent use this form, so the measured length agrees with what is drawn.
    static std::string Title(const StripMessage& m)
    {
        return m.title.empty() ? std::string() : m.title + ": ";
    }

    HFONT Font() const
    {
        return m_font ? m_font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    }

    // Turns a show time into whole ticks: 5000 ms at 50 ms a tick is 100, and 120 ms is 2. The
    // test also keeps a zero interval out of the division.
    int HoldTicks(const StripMessage& m) const
    {
        return m_scroll.timerMs > 0 ? static_cast<int>(m.showMs / static_cast<DWORD>(m_scroll.timerMs))
                                    : 0;
    }

    // The length of the strip along the direction of travel.
    int Span() const
    {
        return m_scroll.direction == 0 ? m_rect.bottom - m_rect.top : m_rect.right - m_rect.left;
    }

    // The current message's length along the direction of travel.
    int Extent()
    {
        // A negative value means not measured yet. Changing the message or the font resets it, so
        // the text is measured once and not on every tick. The message list must not be empty
        // here.
        if (m_extent >= 0)
            return m_extent;
        const StripMessage& m = m_messages[static_cast<size_t>(m_current)];
        // A tick brings no DC with it, so the text is measured on the screen's.
        HDC screen = GetDC(nullptr);
        HGDIOBJ old = SelectObject(screen, Font());
        std::string line = Title(m) + m.text;
        SIZE size = {};
        GetTextExtentPoint32A(screen, line.c_str(), static_cast<int>(line.size()), &size);
        TEXTMETRICA metrics = {};
        GetTextMetricsA(screen, &metrics);
        SelectObject(screen, old);
        ReleaseDC(nullptr, screen);
        m_extent = m_scroll.direction == 0 ? static_cast<int>(metrics.tmHeight)
                                           : static_cast<int>(size.cx);
        return m_extent;
    }

    void Tint(HDC target, int w, int h) const
    {
        // At alpha 0 the blend would change nothing, so the bitmap work is skipped. At 128 the
        // background colour covers about half.
        if (m_alpha == 0)
            return;
        HDC tint = CreateCompatibleDC(target);
        HBITMAP bitmap = CreateCompatibleBitmap(target, w, h);
        if (tint && bitmap) {
            HGDIOBJ old = SelectObject(tint, bitmap);
            RECT all = {0, 0, w, h};
            HBRUSH brush = CreateSolidBrush(m_back);
            FillRect(tint, &all, brush);
            DeleteObject(brush);
            BLENDFUNCTION blend = {AC_SRC_OVER, 0, static_cast<BYTE>(m_alpha), 0};
            GdiAlphaBlend(target, m_rect.left, m_rect.top, w, h, tint, 0, 0, w, h, blend);
            // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back
            // first.
            SelectObject(tint, old);
        }
        if (bitmap)
            DeleteObject(bitmap);
        if (tint)
            DeleteDC(tint);
    }

    void Invalidate() const
    {
        // The host may have been destroyed while the strip lives on, so its handle is tested
        // before use.
        if (m_host && IsWindow(m_host))
            InvalidateRect(m_host, &m_rect, FALSE);
    }

    void StartTimer()
    {
        if (m_timerOn || !m_host || m_messages.empty() || m_scroll.timerMs <= 0)
            return;
        // The object's address is the timer id. It keeps strips on one host apart and lets
        // StripTimerProc find its strip.
        m_timerOn = SetTimer(m_host, reinterpret_cast<UINT_PTR>(this),
                             static_cast<UINT>(m_scroll.timerMs), StripTimerProc) != 0;
    }

    void StopTimer()
    {
        if (m_timerOn && m_host)
            KillTimer(m_host, reinterpret_cast<UINT_PTR>(this));
        m_timerOn = false;
    }

    HWND m_host = nullptr;
    RECT m_rect = {0, 0, 0, 0};
    std::vector<StripMessage> m_messages;
    int m_current = 0;
    int m_offset = kPadding;
    int m_hold = 0;
    // True once the current message has had its pause at the near edge.
    bool m_rested = true;
    int m_extent = -1;
    bool m_pressed = false;
    bool m_timerOn = false;
    // Leftward, 2 pixels every 50 ms, unless the caller sets otherwise.
    SKIN_SCROLL_SETTINGS m_scroll = {1, 2, 50};
    SKIN_SYSMSG_COLOR m_colours[2] = {{RGB(255, 255, 255), RGB(255, 220, 0)},
                                      {RGB(255, 255, 255), RGB(255, 220, 0)}};
    COLORREF m_back = RGB(0, 0, 0);
    int m_alpha = 128;
    HFONT m_font = nullptr;
};

void CALLBACK StripTimerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    // An exception must not pass through the system code that calls this procedure, so a tick that
    // throws is dropped. The lock covers only the lookup, not the tick.
    try {
        ScrollStrip* strip = reinterpret_cast<ScrollStrip*>(id);
        {
            std::lock_guard<std::mutex> lock(g_liveLock);
            if (!g_live.count(strip))
                return;
        }
        strip->OnTimerProc();
    } catch (...) {
    }
}

}  // namespace

}  // namespace glazel

extern "C" IGlazelScrollStrip* GlazelCreateScrollStrip(void)
{
    // Failure comes back as null, as the C interface cannot pass an exception on. The caller gives
    // the strip up through Release.
    try {
        return new glazel::ScrollStrip;
    } catch (...) {
        return nullptr;
    }
}
