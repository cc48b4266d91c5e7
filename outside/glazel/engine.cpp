// The skin engine: asks the lobby about each window it meets through the
// query callback, and draws skinned windows in the current theme's colours
// (background, text and a one-pixel border).
//
// When windows are asked: a dialog right after its WM_INITDIALOG has been
// handled, followed by its child windows in z-order; any other window right
// after its WM_CREATE has succeeded (a child of a dialog only once that
// dialog has been initialised). Each skinned window is asked its name, then
// handed its attribute list (when the theme has a section for its key),
// then told to lay itself out again. Applying a theme hands every skinned
// window its attributes and the relayout again, in the order they were
// first skinned.
//
// Frames: a skinned dialog with a caption whose key the theme has a section
// for gets its frame and caption drawn by the engine in the section's
// colours instead of the system's. The engine draws where the dialog's own
// handling of WM_NCPAINT and WM_NCACTIVATE reaches its default, through a
// dialog procedure of its own in front of the dialog's: a dialog that
// answers WM_NCPAINT itself (and draws nothing) gets no frame from the
// engine. WM_NCACTIVATE and WM_SETTEXT paint the frame again through
// WM_NCPAINT.
// Other windows keep the system's frames.
#include "fx/window_table.h"
#include "outside/glazel/include/glazel.h"
#include "outside/glazel/room_controls.h"
#include "outside/glazel/bar_ctrl.h"
#include "outside/glazel/call_log.h"
#include "outside/glazel/outlook_bar.h"
#include "outside/glazel/skin_colours.h"
#include "outside/glazel/split_wnd.h"
#include "outside/glazel/tab_ctrl.h"
#include "outside/glazel/theme.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

const uint32_t kTextCapacity = 4096;

// The engine sets two procedures of its own in front of a window's, by
// hand: CreationProc while the window is being made (it learns when
// WM_CREATE or WM_INITDIALOG has returned) and SkinProc once it is skinned.
// comctl32's subclassing would read a window property for every message,
// and a hook on returned calls costs every sent message of the thread; under
// Wine each is a server round trip. A procedure that cannot leave a window
// because another was set in front of it stays and passes every message on.
// The tables outlive the engine for such windows.
class ProcChain {
public:
    explicit ProcChain(WNDPROC proc) : m_proc(proc) { }

    WNDPROC Previous(HWND window) const { return m_previous.Find(window); }

    void Insert(HWND window)
    {
        if (Previous(window))
            return;
        // Stored first: a message may arrive while the procedure is being set.
        auto own = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
        if (!m_previous.Set(window, own))
            return;  // without memory the window keeps its own procedure
        m_previous.Set(window, reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
                                   window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_proc))));
    }

    // Takes the procedure out when it is in front; answers whether it is out.
    bool Remove(HWND window)
    {
        WNDPROC previous = Previous(window);
        if (!previous)
            return true;
        if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC)) != m_proc)
            return false;
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        m_previous.Erase(window);
        return true;
    }

    // The window's last message: WM_NCDESTROY is passed on and the window
    // forgotten, as its handle may be given to another.
    LRESULT PassLast(HWND window, WPARAM wParam, LPARAM lParam)
    {
        LRESULT result = CallPrevious(window, WM_NCDESTROY, wParam, lParam);
        m_previous.Erase(window);
        return result;
    }

    LRESULT CallPrevious(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) const
    {
        WNDPROC previous = Previous(window);
        return previous ? CallWindowProcA(previous, window, msg, wParam, lParam)
                        : DefWindowProcA(window, msg, wParam, lParam);
    }

    std::vector<HWND> Windows() const { return m_previous.Windows(); }

private:
    const WNDPROC m_proc;
    CWindowTable<WNDPROC> m_previous;
};

LRESULT CALLBACK SkinProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CreationProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

ProcChain& Skins()
{
    static ProcChain* chain = new ProcChain(&SkinProc);  // never freed: see above
    return *chain;
}

ProcChain& Creations()
{
    static ProcChain* chain = new ProcChain(&CreationProc);  // never freed: see above
    return *chain;
}

LRESULT CallPrevious(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return Skins().CallPrevious(window, msg, wParam, lParam);
}

struct SkinnedWindow {
    HWND window;
    std::string key;
    int active = -1;  // caption state from WM_NCACTIVATE; -1 before the first
};

struct Engine {
    SKIN_QUERY_CALLBACK callback = nullptr;
    void* context = nullptr;
    DWORD thread = 0;
    // The creation watch: a CBT hook for the whole life of the engine sets
    // CreationProc in front of every window of this thread as it is made.
    HHOOK cbtHook = nullptr;
    std::unique_ptr<glazel::Theme> loaded;   // read by LoadTheme
    std::unique_ptr<glazel::Theme> current;  // made current by ApplyTheme
    std::vector<SkinnedWindow> windows;      // in the order they were skinned
    std::set<HWND> initialisedDialogs;
    std::set<HWND> scrollbarWindows;
};

// One engine per process; used on the thread that created it.
Engine* g_engine = nullptr;
SKIN_QUERY_CALLBACK g_pendingCallback = nullptr;
void* g_pendingContext = nullptr;

bool IsDialog(HWND window)
{
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    return lstrcmpA(name, "#32770") == 0;
}

SkinnedWindow* FindSkinned(HWND window)
{
    if (!g_engine)
        return nullptr;
    for (auto& w : g_engine->windows)
        if (w.window == window)
            return &w;
    return nullptr;
}

std::string SectionAttributes(const glazel::Theme* theme, const std::string& key)
{
    if (!theme)
        return std::string();
    auto it = theme->attributes.find(key);
    return it == theme->attributes.end() ? std::string() : it->second;
}

}  // namespace

// The colour of a skinned window: its section's value, else the theme's
// default, else the fallback.
COLORREF glazel::SkinColour(HWND window, const char* name, COLORREF fallback)
{
    if (!g_engine || !g_engine->current)
        return fallback;
    const glazel::Theme& theme = *g_engine->current;
    COLORREF colour =
        glazel::ParseColour(glazel::FindAttribute(theme.defaultAttributes, name), fallback);
    if (SkinnedWindow* skinned = FindSkinned(window))
        colour = glazel::ParseColour(
            glazel::FindAttribute(SectionAttributes(&theme, skinned->key), name), colour);
    return colour;
}

namespace {

using glazel::SkinColour;

void Forget(HWND window)
{
    if (!g_engine)
        return;
    auto& list = g_engine->windows;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const SkinnedWindow& w) { return w.window == window; }),
               list.end());
    g_engine->initialisedDialogs.erase(window);
    g_engine->scrollbarWindows.erase(window);
}

bool KeepsOwnBackground(HWND window)
{
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    if (lstrcmpiA(name, WC_TREEVIEWA) == 0)
        return true;
    return lstrcmpiA(name, "Button") == 0 &&
        (GetWindowLongPtrA(window, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

// Background in the window's colour, and a border around top-level windows.
LRESULT OnEraseBackground(HWND window, HDC dc)
{
    RECT client;
    GetClientRect(window, &client);
    HBRUSH background = CreateSolidBrush(SkinColour(window, "bkColor", GetSysColor(COLOR_BTNFACE)));
    FillRect(dc, &client, background);
    DeleteObject(background);
    if (!(GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD)) {
        HBRUSH border =
            CreateSolidBrush(SkinColour(window, "borderColor", GetSysColor(COLOR_WINDOWFRAME)));
        FrameRect(dc, &client, border);
        DeleteObject(border);
    }
    return 1;
}

// Text colour and background brush for the window's own controls.
LRESULT OnCtlColor(HWND window, HDC dc)
{
    SetTextColor(dc, SkinColour(window, "textColor", GetSysColor(COLOR_BTNTEXT)));
    SetBkMode(dc, TRANSPARENT);
    // One brush per colour for the process's life; a theme has few colours.
    static std::vector<std::pair<COLORREF, HBRUSH>> brushes;
    COLORREF colour = SkinColour(window, "bkColor", GetSysColor(COLOR_BTNFACE));
    for (auto& b : brushes)
        if (b.first == colour)
            return reinterpret_cast<LRESULT>(b.second);
    brushes.emplace_back(colour, CreateSolidBrush(colour));
    return reinterpret_cast<LRESULT>(brushes.back().second);
}

// True for a skinned dialog with a caption whose key has a theme section.
bool DrawsFrame(HWND window)
{
    const SkinnedWindow* skinned = FindSkinned(window);
    if (!skinned || !g_engine->current || skinned->key.empty() || !IsDialog(window))
        return false;
    if (!g_engine->current->attributes.count(skinned->key))
        return false;
    LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
    return (style & WS_CAPTION) == WS_CAPTION && !(style & WS_MINIMIZE);
}

COLORREF Blend(COLORREF a, COLORREF b)
{
    return RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2,
               (GetBValue(a) + GetBValue(b)) / 2);
}

void Fill(HDC dc, const RECT& rect, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// The frame around the client area, in window coordinates: the caption
// band above the client area in the caption colour, the other sides in the
// frame colour, a 1-pixel ring in the border colour, the window's text on
// the caption and a close mark when the window has a system menu.
void PaintFrame(HWND window, bool active)
{
    RECT outer;
    GetWindowRect(window, &outer);
    RECT client;
    GetClientRect(window, &client);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    OffsetRect(&client, -outer.left, -outer.top);
    OffsetRect(&outer, -outer.left, -outer.top);

    COLORREF border = SkinColour(window, "borderColor", GetSysColor(COLOR_WINDOWFRAME));
    COLORREF background = SkinColour(window, "bkColor", GetSysColor(COLOR_BTNFACE));
    COLORREF caption = SkinColour(window, "captionColor", border);
    if (!active)
        caption = SkinColour(window, "captionInactiveColor", Blend(caption, background));
    COLORREF frame = SkinColour(window, "frameColor", caption);
    COLORREF text = SkinColour(window, "captionTextColor", RGB(255, 255, 255));

    HDC dc = GetWindowDC(window);
    if (!dc)
        return;
    ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
    Fill(dc, outer, frame);
    RECT band = {outer.left, outer.top, outer.right, client.top};
    Fill(dc, band, caption);
    HBRUSH ring = CreateSolidBrush(border);
    FrameRect(dc, &outer, ring);
    DeleteObject(ring);

    char title[512] = {};
    GetWindowTextA(window, title, sizeof title);
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, text);
    int captionTop = outer.top + GetSystemMetrics(SM_CYFRAME) / 2;
    RECT textRect = {client.left + 4, captionTop, client.right - 24, client.top};
    DrawTextA(dc, title, -1, &textRect,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (GetWindowLongPtrA(window, GWL_STYLE) & WS_SYSMENU) {
        RECT close = {client.right - 22, captionTop, client.right - 2, client.top};
        DrawTextA(dc, "×", -1, &close, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    if (oldFont)
        SelectObject(dc, oldFont);
    ReleaseDC(window, dc);
}

bool IsActiveCaption(const SkinnedWindow& skinned)
{
    if (skinned.active >= 0)
        return skinned.active != 0;
    return GetActiveWindow() == skinned.window;
}

// The frame of a skinned captioned dialog is the engine's, whatever the
// dialog itself does with the message: the dialog's handling runs first,
// then the engine paints over it. A dialog that answers WM_NCPAINT by
// drawing nothing (the login dialog) still gets the theme's frame.
LRESULT OnNcPaint(HWND window, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = CallPrevious(window, WM_NCPAINT, wParam, lParam);
    SkinnedWindow* skinned = FindSkinned(window);
    if (skinned && IsWindow(window) && DrawsFrame(window))
        PaintFrame(window, IsActiveCaption(*skinned));
    return result;
}

// The system keeps the activation state without painting its caption; the
// frame is then painted the way every frame is.
LRESULT OnNcActivate(HWND window, WPARAM wParam)
{
    SkinnedWindow* skinned = FindSkinned(window);
    skinned->active = wParam ? 1 : 0;
    DefWindowProcA(window, WM_NCACTIVATE, wParam, -1);
    SendMessageA(window, WM_NCPAINT, 1, 0);
    return TRUE;
}

LRESULT OnNcDestroy(HWND window, WPARAM wParam, LPARAM lParam)
{
    Forget(window);
    return Skins().PassLast(window, wParam, lParam);
}

// The system redraws the caption on its own when the text changes; the
// frame is painted again the way every frame is.
LRESULT OnSetText(HWND window, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = CallPrevious(window, WM_SETTEXT, wParam, lParam);
    if (IsWindow(window) && DrawsFrame(window))
        SendMessageA(window, WM_NCPAINT, 1, 0);
    return result;
}

LRESULT CALLBACK SkinProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    try {
        if (msg == WM_NCDESTROY)
            return OnNcDestroy(window, wParam, lParam);
        if (!FindSkinned(window))
            return CallPrevious(window, msg, wParam, lParam);  // left chained after the engine
        switch (msg) {
        case WM_ERASEBKGND:
            // Group boxes are transparent inside and tree views keep their
            // own background colour: both erase as the control does.
            if (KeepsOwnBackground(window))
                break;
            return OnEraseBackground(window, reinterpret_cast<HDC>(wParam));
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN: return OnCtlColor(window, reinterpret_cast<HDC>(wParam));
        case WM_SETTEXT: return OnSetText(window, wParam, lParam);
        case WM_NCPAINT: return OnNcPaint(window, wParam, lParam);
        case WM_NCACTIVATE:
            if (DrawsFrame(window))
                return OnNcActivate(window, wParam);
            break;
        }
    } catch (...) {
        // Nothing may leave a window procedure; the message gets its default.
    }
    return CallPrevious(window, msg, wParam, lParam);
}

BOOL Ask(int kind, HWND window, std::string& text)
{
    if (!g_engine || !g_engine->callback)
        return TRUE;
    std::vector<char> buffer(kTextCapacity, '\0');
    lstrcpynA(buffer.data(), text.c_str(), static_cast<int>(kTextCapacity));
    SKIN_TEXT engineText = {buffer.data(), kTextCapacity};
    BOOL result = g_engine->callback(g_engine->context, kind, window, &engineText);
    buffer[kTextCapacity - 1] = '\0';
    text = buffer.data();
    return result;
}

// Hands a skinned window its attributes and the relayout.
void Deliver(HWND window, const std::string& key)
{
    std::string attributes = SectionAttributes(g_engine->current.get(), key);
    glazel::ApplyPersonalInfoTheme(window, attributes, g_engine->current.get());
    if (!attributes.empty())
        Ask(SKIN_QUERY_ATTRIBUTES, window, attributes);
    if (!IsWindow(window))
        return;
    std::string none;
    Ask(SKIN_QUERY_RELAYOUT, window, none);
}

void Skin(HWND window, const std::string& key)
{
    if (!FindSkinned(window)) {
        g_engine->windows.push_back(SkinnedWindow{window, key});
        Skins().Insert(window);
    } else {
        FindSkinned(window)->key = key;
    }
    Deliver(window, key);
    if (IsWindow(window))
        InvalidateRect(window, nullptr, TRUE);
}

void AskAndSkin(HWND window)
{
    if (!g_engine || !g_engine->current || FindSkinned(window))
        return;
    std::string key;
    if (!Ask(SKIN_QUERY_NAME, window, key) || !IsWindow(window))
        return;
    Skin(window, key);
}

void OnCallReturned(const CWPRETSTRUCT* call)
{
    HWND window = call->hwnd;
    if (call->message == WM_INITDIALOG && IsDialog(window)) {
        g_engine->initialisedDialogs.insert(window);
        AskAndSkin(window);
        std::vector<HWND> children;
        for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            children.push_back(child);
        for (HWND child : children)
            if (IsWindow(child))
                AskAndSkin(child);
    } else if (call->message == WM_CREATE && call->lResult != -1 && !IsDialog(window)) {
        HWND parent = GetParent(window);
        bool waitsForDialog = parent && IsDialog(parent) &&
            !g_engine->initialisedDialogs.count(parent) &&
            (GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD);
        if (!waitsForDialog)
            AskAndSkin(window);
    } else if (call->message == WM_NCDESTROY) {
        g_engine->initialisedDialogs.erase(window);
    }
}

// A window leaves the creation watch once the call that finishes its making
// has returned: WM_INITDIALOG for a dialog, WM_CREATE for any other.
bool EndsCreation(HWND window, UINT msg)
{
    return msg == WM_NCDESTROY || msg == WM_INITDIALOG || (msg == WM_CREATE && !IsDialog(window));
}

LRESULT CALLBACK CreationProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = msg == WM_NCDESTROY
        ? Creations().PassLast(window, wParam, lParam)
        : Creations().CallPrevious(window, msg, wParam, lParam);
    try {
        if (EndsCreation(window, msg)) {
            // Out before the window is skinned, so SkinProc comes in front
            // of the window's own procedure.
            Creations().Remove(window);
            if (g_engine) {
                const CWPRETSTRUCT call = {result, lParam, wParam, msg, window};
                OnCallReturned(&call);
            }
        }
    } catch (...) {
        // A window that cannot be asked stays as it is.
    }
    return result;
}

LRESULT CALLBACK CbtHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (g_engine && (code == HCBT_CREATEWND || code == HCBT_DESTROYWND)) {
        HWND window = reinterpret_cast<HWND>(wParam);
        try {
            if (code == HCBT_CREATEWND) {
                Creations().Insert(window);
            } else {
                // Destroyed outside the watch: a later window may get this
                // handle and must not count as an initialised dialog.
                g_engine->initialisedDialogs.erase(window);
            }
        } catch (...) {
            // Without memory the window is simply not watched.
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void SetText(SKIN_TEXT* text, const std::string& value)
{
    if (!text || !text->buffer || text->capacity == 0)
        return;
    lstrcpynA(text->buffer, value.c_str(), static_cast<int>(text->capacity));
}

// A preview picture painted from the theme's colours, for themes that
// ship none.
HBITMAP PaintPreview(const glazel::Theme& theme)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 120, 90);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all = {0, 0, 120, 90};
    RECT caption = {0, 0, 120, 18};
    HBRUSH background = CreateSolidBrush(glazel::ParseColour(
        glazel::FindAttribute(theme.defaultAttributes, "bkColor"), RGB(240, 240, 240)));
    HBRUSH border = CreateSolidBrush(glazel::ParseColour(
        glazel::FindAttribute(theme.defaultAttributes, "borderColor"), RGB(0, 0, 0)));
    FillRect(dc, &all, background);
    FillRect(dc, &caption, border);
    FrameRect(dc, &all, border);
    DeleteObject(background);
    DeleteObject(border);
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

}  // namespace

extern "C" {

void* SkinEngineCreate(void)
{
    glazel::LogCall(SKIN_ORD_CREATE, TRUE);
    if (g_engine)
        return g_engine;
    g_engine = new Engine;
    g_engine->callback = g_pendingCallback;
    g_engine->context = g_pendingContext;
    g_engine->thread = GetCurrentThreadId();
    g_engine->cbtHook = SetWindowsHookExA(WH_CBT, &CbtHook, nullptr, g_engine->thread);
    return g_engine;
}

namespace {

BOOL LoadTheme(void* engine, const char* skinXmlPath)
{
    // Nothing may leave the library but a result.
    try {
        if (engine != g_engine || !g_engine || !skinXmlPath)
            return FALSE;
        std::unique_ptr<glazel::Theme> theme(new glazel::Theme);
        if (!glazel::LoadThemeFile(skinXmlPath, *theme))
            return FALSE;
        g_engine->loaded = std::move(theme);
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

BOOL ApplyTheme(void* engine)
{
    // Nothing may leave the library but a result.
    try {
        if (engine != g_engine || !g_engine || !g_engine->loaded)
            return FALSE;
        g_engine->current = std::move(g_engine->loaded);
        std::vector<SkinnedWindow> snapshot = g_engine->windows;
        for (const auto& w : snapshot) {
            if (!IsWindow(w.window) || !FindSkinned(w.window))
                continue;
            Deliver(w.window, w.key);
            if (IsWindow(w.window))
                RedrawWindow(w.window, nullptr, nullptr,
                             RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        }
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

}  // namespace

BOOL SkinEngineLoadTheme(void* engine, const char* skinXmlPath)
{
    BOOL result = LoadTheme(engine, skinXmlPath);
    glazel::LogCall(SKIN_ORD_LOAD_THEME, result, skinXmlPath);
    return result;
}

BOOL SkinEngineSkinWindow(HWND window, void* engine, const char* key, int)
{
    // Nothing may leave the library but a result.
    try {
        if (engine != g_engine || !g_engine || !IsWindow(window))
            return FALSE;
        Skin(window, key ? key : "");
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

BOOL SkinEngineApplyTheme(void* engine)
{
    BOOL result = ApplyTheme(engine);
    glazel::LogCall(SKIN_ORD_APPLY_THEME, result);
    return result;
}

void SkinEnginePrepareChange(void)
{
    glazel::LogCall(SKIN_ORD_PREPARE_CHANGE, TRUE);
    if (g_engine)
        g_engine->loaded.reset();
}

void SkinEngineSetQueryCallback(SKIN_QUERY_CALLBACK callback, void* context)
{
    g_pendingCallback = callback;
    g_pendingContext = context;
    if (g_engine) {
        g_engine->callback = callback;
        g_engine->context = context;
    }
}

void SkinEngineShutdown(void)
{
    glazel::LogCall(SKIN_ORD_SHUTDOWN, TRUE);
    if (!g_engine)
        return;
    if (g_engine->cbtHook)
        UnhookWindowsHookEx(g_engine->cbtHook);
    bool allOut = true;
    for (const auto& w : g_engine->windows) {
        if (IsWindow(w.window))
            allOut = Skins().Remove(w.window) && allOut;
    }
    for (HWND window : Creations().Windows())
        allOut = (!IsWindow(window) || Creations().Remove(window)) && allOut;
    delete g_engine;
    g_engine = nullptr;
    if (!allOut) {
        // A window still runs through a procedure of ours: the library must stay.
        HMODULE self = nullptr;
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                           reinterpret_cast<const char*>(&SkinProc), &self);
    }
    g_pendingCallback = nullptr;
    g_pendingContext = nullptr;
}

HWND SkinEngineCreateControl(void* object, const char* classWord, HWND parent, DWORD style, UINT id,
                             const RECT* rect, void* creation)
{
    // Nothing may leave the library but a result.
    try {
        if (!classWord || !rect)
            return nullptr;
        if (lstrcmpA(classWord, "tabctrl") == 0)
            return glazel::CreateTabCtrl(static_cast<CSkinTabCtrl*>(object), parent, style, id,
                                         *rect);
        if (lstrcmpA(classWord, "toolbar") == 0)
            return glazel::CreateToolbar(static_cast<CSkinToolbar*>(object), parent, style, id,
                                         *rect);
        if (lstrcmpA(classWord, "captionbar") == 0)
            return glazel::CreateCaptionBar(static_cast<CSkinLobbyCaption*>(object), parent, style,
                                            id, *rect);
        if (lstrcmpA(classWord, "SplitterWnd") == 0)
            return glazel::CreateSplitter(static_cast<CSkinSplitWnd*>(object), parent, style, id,
                                          *rect, static_cast<const SKIN_SPLIT_CREATE*>(creation));
        if (lstrcmpA(classWord, "listctrl") == 0 || lstrcmpA(classWord, "sysmsgwnd") == 0)
            return glazel::CreateRoomControl(static_cast<CWnd*>(object), classWord, parent, style,
                                             id, *rect);
        if (lstrcmpA(classWord, "outlookbar") == 0)
            return glazel::CreateOutlookBar(static_cast<COutlook2Ctrl*>(object), parent, style, id,
                                            *rect);
        if (lstrcmpA(classWord, "personalinfownd") == 0)
            return glazel::CreatePersonalInfo(static_cast<CPersonalInfoWnd*>(object), parent,
                                              style, id, *rect);
        // The other control classes are not built into this engine: their
        // creation fails as an unknown class word's does.
        return nullptr;
    } catch (...) {
        return nullptr;
    }
}

BOOL SkinEngineSkinScrollbars(void* engine, HWND window, const char* section)
{
    if (engine != g_engine || !g_engine || !IsWindow(window) || !section || !g_engine->current)
        return FALSE;
    if (!g_engine->current->attributes.count(section))
        return FALSE;
    g_engine->scrollbarWindows.insert(window);
    return TRUE;
}

BOOL SkinEngineGetResourceText(void* engine, const char* key, SKIN_TEXT* text)
{
    // Nothing may leave the library but a result.
    try {
        if (engine != g_engine || !g_engine || !g_engine->current || !key)
            return FALSE;
        auto it = g_engine->current->texts.find(key);
        if (it == g_engine->current->texts.end())
            return FALSE;
        SetText(text, it->second);
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

BOOL SkinEngineGetAttributes(void* engine, const char* key, SKIN_TEXT* text)
{
    // Nothing may leave the library but a result.
    try {
        if (engine != g_engine || !g_engine || !key)
            return FALSE;
        std::string attributes = SectionAttributes(g_engine->current.get(), key);
        SetText(text, attributes);
        return attributes.empty() ? FALSE : TRUE;
    } catch (...) {
        return FALSE;
    }
}

void* SkinEngineGetImageSource(void* engine)
{
    if (engine != g_engine || !g_engine)
        return nullptr;
    return g_engine->current ? g_engine->current.get() : g_engine->loaded.get();
}

BOOL SkinEngineLoadImage(void* imageSource, const char* name, HBITMAP* bitmap)
{
    if (!bitmap)
        return FALSE;
    *bitmap = nullptr;
    const glazel::Theme* theme = static_cast<const glazel::Theme*>(imageSource);
    if (!theme || !name)
        return FALSE;
    auto it = theme->images.find(name);
    if (it == theme->images.end() || it->second.empty())
        return FALSE;
    // Image files stay inside the theme's folder.
    if (it->second.find("..") != std::string::npos || it->second.find(':') != std::string::npos ||
        it->second[0] == '\\' || it->second[0] == '/')
        return FALSE;
    std::string path = theme->folder + "\\" + it->second;
    *bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0,
                                              LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    return *bitmap != nullptr;
}

BOOL SkinEngineGetThemeInfo(const char* skinXmlPath, SKIN_THEME_INFO* info)
{
    // Nothing may leave the library but a result.
    try {
        if (!skinXmlPath || !info)
            return FALSE;
        glazel::Theme theme;
        if (!glazel::LoadThemeFile(skinXmlPath, theme))
            return FALSE;
        info->version = 1;
        lstrcpynA(info->name, theme.name.c_str(), sizeof info->name);
        HBITMAP preview = nullptr;
        if (!theme.preview.empty() && theme.preview.find("..") == std::string::npos) {
            std::string path = theme.folder + "\\" + theme.preview;
            preview = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0,
                                                      LR_LOADFROMFILE | LR_CREATEDIBSECTION));
        }
        info->preview = preview ? preview : PaintPreview(theme);
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

BOOL SkinEngineEnumThemes(const char* folder, SKIN_THEME_ENTRY** entries, uint32_t* count)
{
    // Nothing may leave the library but a result.
    try {
        if (!folder || !entries || !count)
            return FALSE;
        *entries = nullptr;
        *count = 0;
        std::string pattern = std::string(folder) + "\\*";
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA(pattern.c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return FALSE;
        std::vector<std::string> names;
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || found.cFileName[0] == '.')
                continue;
            std::string xml = std::string(folder) + "\\" + found.cFileName + "\\Skin.xml";
            if (GetFileAttributesA(xml.c_str()) != INVALID_FILE_ATTRIBUTES && xml.size() < 260 &&
                lstrlenA(found.cFileName) < 128)
                names.push_back(found.cFileName);
        } while (FindNextFileA(search, &found));
        FindClose(search);
        std::sort(names.begin(), names.end());
        if (names.empty())
            return TRUE;
        auto* array = static_cast<SKIN_THEME_ENTRY*>(
            LocalAlloc(LPTR, names.size() * sizeof(SKIN_THEME_ENTRY)));
        if (!array)
            return FALSE;
        for (size_t i = 0; i < names.size(); ++i) {
            lstrcpynA(array[i].folder, names[i].c_str(), sizeof array[i].folder);
            std::string xml = std::string(folder) + "\\" + names[i] + "\\Skin.xml";
            lstrcpynA(array[i].path, xml.c_str(), sizeof array[i].path);
        }
        *entries = array;
        *count = static_cast<uint32_t>(names.size());
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

}  // extern "C"
