/*
 * Shows queued system messages in a popup that grows upwards from the bottom edge of its show
 * rectangle. The first AddMessage of a showing clears the old queue and starts a timer; each
 * OnTimer step enlarges the window until it reaches full height, while later messages are merely
 * appended. Two image buttons send commands that move m_current, and OnPaint draws the message at
 * that index together with the bar and the page count. Images arrive through OnSkinQuery, so the
 * window has to exist before it can be themed. SetShowRect has to come before the first
 * AddMessage, because the starting position is taken from it.
 */
#include "shell/float_msg_wnd.h"

#include "shell/controls/skin_images.h"

#include <string>

namespace {

const char kFloatMsgClass[] = "LobbyFloatMsgWnd";
const char kFloatMsgCaption[] = "Tev游戏 - 系统消息";
const char kSkinKey[] = "Lobby.Message.Floatwnd";
constexpr UINT kPrevId = 1;
constexpr UINT kNextId = 2;
constexpr COLORREF kMagenta = 0xFF00FF;

// Redrawn whole on every size change while it rises; no cursor, brush or
// icon of its own.
bool RegisterFloatMsgClass()
{
    // A failed registration leaves the flag false, so the next Create tries again. A class that
    // already exists counts as success.
    static bool registered = false;
    if (registered)
        return true;
    WNDCLASSA wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kFloatMsgClass;
    registered = RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    return registered;
}

int BitmapHeight(HBITMAP bitmap)
{
    // Null, or a handle GetObject cannot describe, gives height 0.
    BITMAP info = {};
    if (!bitmap || !GetObjectA(bitmap, sizeof info, &info))
        return 0;
    return info.bmHeight;
}

}  // namespace

FX_BEGIN_MESSAGE_MAP(CFloatMsgWnd, CWnd)
    FX_ON_WM_CREATE(OnCreate)
    FX_ON_WM_DESTROY(OnDestroy)
    FX_ON_WM_PAINT(OnPaint)
    FX_ON_WM_TIMER(OnTimer)
    FX_ON_WM_CLOSE(OnClose)
    FX_ON_COMMAND(kPrevId, OnPrevious)
    FX_ON_COMMAND(kNextId, OnNext)
    FX_ON_WM_LBUTTONDOWN(OnLButtonDown)
    FX_ON_WM_LBUTTONUP(OnLButtonUp)
    FX_ON_WM_MOUSEMOVE(OnMouseMove)
FX_END_MESSAGE_MAP()

CFloatMsgWnd::CFloatMsgWnd()
{
    // A positive lfHeight asks for a cell height of 12, and the zeroed fields leave the rest to
    // the font mapper. The font is made here because OnPaint selects it from the first paint on.
    LOGFONTA font = {};
    font.lfHeight = 12;
    lstrcpynA(font.lfFaceName, "宋体", LF_FACESIZE);
    m_font = CreateFontIndirectA(&font);
}

CFloatMsgWnd::~CFloatMsgWnd()
{
    // The window goes first, while the members its handlers use still exist. DeleteBar may run a
    // second time after OnDestroy because it nulls the handle, and the font is deleted once no
    // paint can select it.
    if (m_hWnd)
        DestroyWindow();
    DeleteBar();
    if (m_font)
        DeleteObject(m_font);
}

void CFloatMsgWnd::SetShowRect(int left, int top, int right, int bottom)
{
    m_showRect.SetRect(left, top, right, bottom);
}

bool CFloatMsgWnd::Create()
{
    if (!RegisterFloatMsgClass())
        return false;
    return CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kFloatMsgClass, "",
                    WS_POPUP | WS_CLIPSIBLINGS | WS_CAPTION, CRect(0, 0, 10, 10), nullptr, 0);
}

int CFloatMsgWnd::OnCreate(LPCREATESTRUCTA)
{
    if (Default() == -1)
        return -1;
    CSkinChangeListener::Attach(&g_skinListeners);
    SetWindowText(kFloatMsgCaption);
    // Cleared first so that creating the window again does not list a button twice. The list
    // points at members of this object, so the pointers are good only while it stays where it is.
    m_buttons.clear();
    m_buttons.push_back(&m_prev);
    m_buttons.push_back(&m_next);
    return 0;
}

void CFloatMsgWnd::OnDestroy()
{
    DeleteBar();
    Default();
    CSkinChangeListener::Detach();
}

void CFloatMsgWnd::DeleteBar()
{
    if (m_bar)
        DeleteObject(m_bar);
    m_bar = nullptr;
}

void CFloatMsgWnd::AddMessage(CString title, CString text)
{
    if (!m_showing) {
        // Messages of an earlier showing are dropped.
        m_messages.clear();
        m_messages.push_back({title, text});
        m_showing = true;
        m_current = 0;
        // The rise starts from zero height: top equals bottom, and OnTimer then moves only the
        // top. Nothing becomes visible until the first tick, about 100 ms later.
        m_windowRect = m_showRect;
        m_windowRect.top = m_windowRect.bottom;
        for (CSkinBitmapBtn* button : m_buttons) {
            button->Show(TRUE);
            // A lone message has no neighbour, so both buttons start disabled; UpdateButtons takes
            // over from the second message.
            button->Enable(FALSE);
        }
        SetTimer(kRiseTimer, kRiseMs);
        return;
    }
    // The page being read stays current; only the count and the Next button change. A rise still
    // under way carries on undisturbed.
    m_messages.push_back({title, text});
    UpdateButtons();
    SetForegroundWindow(m_hWnd);
    Invalidate();
}

void CFloatMsgWnd::Hide()
{
    // The messages stay readable after hiding. Clearing m_showing is what makes the next
    // AddMessage drop them and start a new rise.
    m_showing = false;
    ShowWindow(SW_HIDE);
    KillTimer(kRiseTimer);
    for (CSkinBitmapBtn* button : m_buttons)
        button->Show(FALSE);
}

void CFloatMsgWnd::UpdateButtons()
{
    // With three messages, index 0 enables only Next, index 1 enables both and index 2 enables
    // only Previous.
    int last = GetMessageCount() - 1;
    m_prev.Enable(m_current != 0);
    m_next.Enable(m_current != last);
}

// One step of the rise: 20 pixels up, ending exactly at the show
// rectangle's top; the window becomes active on every step.
void CFloatMsgWnd::OnTimer(UINT_PTR id)
{
    if (id != kRiseTimer) {
        Default();
        return;
    }
    // KillTimer does not remove a WM_TIMER already in the queue; without this test a late tick
    // would show the window again after Hide.
    if (!m_showing)
        return;
    // With a show rectangle 150 pixels high, seven steps reach 140; the eighth would reach 160, so
    // the top is clamped to give 150 and the timer stops.
    m_windowRect.top -= kRiseStep;
    if (m_windowRect.top <= m_showRect.top) {
        KillTimer(kRiseTimer);
        m_windowRect.top = m_showRect.top;
    }
    SetWindowPos(HWND_TOPMOST, m_showRect.left, m_windowRect.top, m_showRect.Width(),
                 m_windowRect.bottom - m_windowRect.top, SWP_FRAMECHANGED);
    // The client area has just changed size, so the buttons and the page text are placed again
    // before the window is shown.
    Layout();
    ShowWindow(SW_SHOW);
    Invalidate();
}

void CFloatMsgWnd::Layout()
{
    // With a bar 26 high and button images 20 high, y is 106 + 3 = 109 below the client top.
    CRect client = GetClientRect();
    // The division truncates toward zero, as the bar and the images give it.
    int y = client.top + kBarTop + (m_barHeight - m_prev.GetImageSize().cy) / 2;
    m_prev.MoveTo(client.left + 10, y);
    m_next.MoveTo(client.left + 36, y);
    m_pageRect.SetRect(client.right - 80, y, client.right, client.bottom);
}

CString CFloatMsgWnd::GetPageText() const
{
    CString text;
    // The index counts from 0 and the display from 1: index 0 of three messages reads 1/3.
    text.Format("第 %d/%d 条", m_current + 1, GetMessageCount());
    return text;
}

void CFloatMsgWnd::OnPrevious()
{
    // The bounds are checked here as well as through the button states, so a command arriving by
    // another route cannot move the index out of range.
    if (m_current > 0) {
        --m_current;
        UpdateButtons();
        Invalidate();
    }
}

void CFloatMsgWnd::OnNext()
{
    if (!m_messages.empty() && m_current < GetMessageCount() - 1) {
        ++m_current;
        UpdateButtons();
        Invalidate();
    }
}

void CFloatMsgWnd::OnClose()
{
    // Default is not called, since the standard WM_CLOSE handling would destroy the window; hiding
    // keeps it ready for the next message.
    Hide();
}

void CFloatMsgWnd::OnLButtonDown(UINT flags, CPoint point)
{
    // The buttons have no windows of their own, so they learn of the mouse only through what these
    // three handlers pass on.
    for (CSkinBitmapBtn* button : m_buttons)
        button->OnLButtonDown(flags, point);
    Default();
}

void CFloatMsgWnd::OnLButtonUp(UINT flags, CPoint point)
{
    for (CSkinBitmapBtn* button : m_buttons)
        button->OnLButtonUp(flags, point);
    Default();
}

void CFloatMsgWnd::OnMouseMove(UINT flags, CPoint point)
{
    for (CSkinBitmapBtn* button : m_buttons)
        button->OnMouseMove(flags, point);
    Default();
}

// No background of its own: what lies under the texts is the skin
// engine's. Before the theme hands over its "bk" image no bar is drawn.
void CFloatMsgWnd::OnPaint()
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_hWnd, &paint);
    CRect client = GetClientRect();
    HGDIOBJ oldFont = SelectObject(dc, m_font);
    COLORREF oldColour = SetTextColor(dc, kTextColour);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    const UINT lines = DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS | DT_NOPREFIX;

    CRect textRect = client;
    textRect.DeflateRect(3, 3);
    if (!m_messages.empty()) {
        const Message& message = m_messages[static_cast<size_t>(m_current)];
        SetTextColor(dc, kTitleColour);
        DrawTextA(dc, message.title, -1, &textRect, lines);
        // The text starts 35 pixels below the title's top, however many lines the title takes.
        textRect.top += 35;
        SetTextColor(dc, kTextColour);
        DrawTextA(dc, message.text, -1, &textRect, lines);
    }

    // Drawn after the message because the text rectangle runs to the client bottom; the bar covers
    // any text that reaches its area. The image's first pixel column is stretched across the whole
    // width.
    if (m_bar) {
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, m_bar);
        StretchBlt(dc, client.left, client.top + kBarTop, client.Width(), m_barHeight, source, 0, 0,
                   1, m_barHeight, SRCCOPY);
        SelectObject(source, old);
        DeleteDC(source);
    }

    SetTextColor(dc, kTextColour);
    CString page = GetPageText();
    CRect pageRect = m_pageRect;
    DrawTextA(dc, page, -1, &pageRect, DT_CENTER | DT_VCENTER | lines);

    // The font is deselected before the DC is released, so the destructor can delete it. The
    // buttons come last, on top of the bar.
    SelectObject(dc, oldFont);
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    for (CSkinBitmapBtn* button : m_buttons)
        button->Paint(dc);
    EndPaint(m_hWnd, &paint);
}

BOOL CFloatMsgWnd::OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt)
{
    if (kind == SKIN_QUERY_NAME) {
        if (window != m_hWnd) {
            if (skinIt)
                *skinIt = 0;
            return 0;
        }
        if (skinIt)
            *skinIt = 1;
        text = kSkinKey;
        return 1;
    }
    // For this query the text is input, the theme's attribute list. The m_hWnd test keeps a null
    // window from matching before creation.
    if (kind == SKIN_QUERY_ATTRIBUTES && window == m_hWnd && m_hWnd) {
        ApplyAttributes(text);
        return 1;
    }
    return 0;
}

// The bar and the eight button images; the buttons get images only from a
// complete set of nine.
void CFloatMsgWnd::ApplyAttributes(const CString& list)
{
    if (m_bar) {
        DeleteBar();
        m_prev.Destroy();
        m_next.Destroy();
    }
    void* source = GetSkinImageSource();
    HBITMAP bar = nullptr;
    HBITMAP prev[4] = {};
    HBITMAP next[4] = {};
    static const char* const kPrevKeys[4] = {"prev1", "prev2", "prev3", "prev4"};
    static const char* const kNextKeys[4] = {"next1", "next2", "next3", "next4"};
    // A key that occurs twice replaces its earlier image, which is freed here rather than lost.
    auto load = [source](HBITMAP& slot, const std::string& name) {
        if (slot)
            DeleteObject(slot);
        slot = LoadSkinImage(source, name.c_str());
    };

    std::string rest = list.str();
    std::string key;
    std::string value;
    while (ParseSkinAttr(rest, key, value)) {
        if (key == "bk") {
            load(bar, value);
            continue;
        }
        for (int i = 0; i < 4; ++i) {
            if (key == kPrevKeys[i])
                load(prev[i], value);
            else if (key == kNextKeys[i])
                load(next[i], value);
        }
    }

    // The bar is stored before the completeness test, so OnPaint can draw it even without button
    // images; DeleteBar frees it later.
    m_bar = bar;
    bool complete = bar != nullptr;
    for (int i = 0; i < 4; ++i)
        complete = complete && prev[i] && next[i];
    if (!complete) {
        // Images of an incomplete set are not kept: the buttons stay inert.
        for (int i = 0; i < 4; ++i) {
            if (prev[i])
                DeleteObject(prev[i]);
            if (next[i])
                DeleteObject(next[i]);
        }
        return;
    }
    m_barHeight = BitmapHeight(bar);
    m_prev.Create(m_hWnd, kPrevId, prev[0], prev[1], prev[2], prev[3], kMagenta,
                  CSkinBitmapBtn::IMAGE_BITMAPS);
    m_next.Create(m_hWnd, kNextId, next[0], next[1], next[2], next[3], kMagenta,
                  CSkinBitmapBtn::IMAGE_BITMAPS);
    // The buttons have just been created anew, so their enabled states are set again from the
    // current page.
    if (m_showing)
        UpdateButtons();
    Layout();
    Invalidate();
}
