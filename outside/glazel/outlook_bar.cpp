// The outlook bar behind COutlook2Ctrl and the window of the personal-info
// strip. The bar stacks its folders' captions as buttons, the current
// folder's and those before it at the top and the later ones at the
// bottom, and gives the space between them to the current folder's window.
#include "outside/glazel/outlook_bar.h"

#include "outside/glazel/include/glazel.h"
#include "outside/glazel/skin_colours.h"

#include "fx/gdi.h"

#include <cstdlib>
#include <string>
#include <vector>

// The engine's image loader (engine.cpp, ordinal 18).
extern "C" BOOL SkinEngineLoadImage(void* imageSource, const char* name, HBITMAP* bitmap);

namespace glazel {

namespace {

const char kBarClass[] = "GlazelOutlookBar";
// ApplyPersonalInfoTheme compares a window's class with this name before it treats the window as a
// strip.
const char kInfoClass[] = "GlazelPersonalInfo";
// CaptionRect and BodyRect both build on this height, so painting, hit testing and the folder
// window's place stay in step when it changes.
const int kCaptionHeight = 24;

// A class that already exists counts as success. After a real failure the flag stays false, so the
// next creation tries again.
bool RegisterClassOnce(const char* name, UINT style, bool& registered)
{
    if (registered)
        return true;
    WNDCLASSA wc = {};
    wc.style = style;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    registered = RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    return registered;
}

// The messages change the folder list or the current index and then call Layout. Positions are not
// stored: CaptionRect and BodyRect work them out from the client size, the folder count and
// m_current whenever they are needed.
class COutlookBar : public CWnd {
public:
    bool Make(HWND parent, DWORD style, UINT id, const RECT& rect)
    {
        // The flag stays false until CreateEx has returned. If creation fails after the window was
        // partly built, PostNcDestroy therefore leaves the object alone and CreateOutlookBar
        // deletes it, once.
        m_ownsItself =
            CreateEx(0, kBarClass, "", style | WS_CHILD | WS_CLIPCHILDREN, rect, parent, id);
        return m_ownsItself;
    }

private:
    FX_DECLARE_MESSAGE_MAP()
    struct Folder {
        std::string caption;
        DWORD data;
        std::vector<std::string> items;
        // Null until OnAddSubItem sets it. The window can be destroyed while its handle stays
        // here, so the handle is tested with IsWindow before use.
        HWND window;
    };

    // Returns the new folder's index, which the other messages take as wParam.
    LRESULT OnAddFolder(WPARAM wParam, LPARAM lParam)
    {
        const char* caption = reinterpret_cast<const char*>(lParam);
        m_folders.push_back(Folder{caption ? caption : "", static_cast<DWORD>(wParam), {}, nullptr});
        // The first folder becomes current by itself; later ones leave the choice as it is.
        if (m_current < 0)
            m_current = 0;
        // Each added folder takes one caption height from the body, so the current folder's window
        // must shrink.
        Layout();
        return static_cast<LRESULT>(m_folders.size() - 1);
    }
    // Returns the item's index within its own folder, or -1 when there is no such folder.
    LRESULT OnAddFolderItem(WPARAM wParam, LPARAM lParam)
    {
        Folder* folder = At(wParam);
        if (!folder)
            return -1;
        const char* text = reinterpret_cast<const char*>(lParam);
        folder->items.push_back(text ? text : "");
        return static_cast<LRESULT>(folder->items.size() - 1);
    }
    LRESULT OnAddSubItem(WPARAM wParam, LPARAM lParam)
    {
        Folder* folder = At(wParam);
        HWND window = reinterpret_cast<HWND>(lParam);
        if (!folder || !::IsWindow(window))
            return FALSE;
        // The window must be a child of the bar, because Layout places it in the bar's client
        // coordinates.
        if (::GetParent(window) != m_hWnd)
            ::SetParent(window, m_hWnd);
        folder->window = window;
        Layout();
        return TRUE;
    }
    LRESULT OnSetCurFolder(WPARAM wParam, LPARAM)
    {
        if (!At(wParam))
            return -1;
        int previous = m_current;
        m_current = static_cast<int>(wParam);
        Layout();
        Invalidate();
        return previous;
    }
    LRESULT OnGetCurFolder(WPARAM, LPARAM) { return m_current; }
    LRESULT OnGetFolderCount(WPARAM, LPARAM) { return static_cast<LRESULT>(m_folders.size()); }
    LRESULT OnSetFolderText(WPARAM wParam, LPARAM lParam)
    {
        Folder* folder = At(wParam);
        if (!folder)
            return FALSE;
        const char* caption = reinterpret_cast<const char*>(lParam);
        folder->caption = caption ? caption : "";
        RECT rect = CaptionRect(static_cast<int>(wParam));
        ::InvalidateRect(m_hWnd, &rect, FALSE);
        return TRUE;
    }
    LRESULT OnGetFolderText(WPARAM wParam, LPARAM lParam)
    {
        Folder* folder = At(wParam);
        SKIN_TEXT* text = reinterpret_cast<SKIN_TEXT*>(lParam);
        if (!folder || !text || !text->buffer || text->capacity == 0)
            return FALSE;
        // Copies at most capacity - 1 characters and always ends the text: with a capacity of 8,
        // "Favourites" arrives as "Favouri".
        lstrcpynA(text->buffer, folder->caption.c_str(), static_cast<int>(text->capacity));
        return TRUE;
    }
    LRESULT OnSetTreeParent(WPARAM, LPARAM lParam)
    {
        m_treeParent = reinterpret_cast<HWND>(lParam);
        return 0;
    }
    LRESULT OnGetFolderRect(WPARAM wParam, LPARAM lParam)
    {
        RECT* out = reinterpret_cast<RECT*>(lParam);
        if (!At(wParam) || !out)
            return FALSE;
        *out = CaptionRect(static_cast<int>(wParam));
        return TRUE;
    }
    // The later captions hang from the bottom edge, so a new height moves them and resizes the
    // body.
    void OnSize(UINT, int, int) { Layout(); }
    // Reports the background as erased, since OnPaint fills the captions and any uncovered body
    // itself; erasing first would only flicker.
    BOOL OnEraseBkgnd(HDC) { return TRUE; }
    void OnPaint();
    void OnLButtonDown(UINT, CPoint point)
    {
        for (size_t i = 0; i < m_folders.size(); ++i) {
            RECT rect = CaptionRect(static_cast<int>(i));
            // PtInRect leaves out the bottom edge, so y = 23 hits the first caption and y = 24 the
            // next one down. A click on the current caption changes nothing.
            if (::PtInRect(&rect, point) && static_cast<int>(i) != m_current) {
                OnSetCurFolder(i, 0);
                return;
            }
        }
    }
    // The folders' windows speak to the tree parent (else the bar's parent).
    BOOL OnCommand(WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        // Sent rather than posted, so that the receiver's answer can go back to the folder's
        // window as the result.
        result = ::SendMessageA(Target(), WM_COMMAND, wParam, lParam);
        return TRUE;
    }
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        *result = ::SendMessageA(Target(), WM_NOTIFY, wParam, lParam);
        return TRUE;
    }
    void PostNcDestroy() override
    {
        // The window is gone by now and nothing may touch the members after the delete.
        if (m_ownsItself)
            delete this;
    }

    // The tree parent is tested at each use, since it may be destroyed while the bar lives on.
    HWND Target() const { return m_treeParent && ::IsWindow(m_treeParent) ? m_treeParent : GetParent(); }
    // The pointer leads into m_folders and is good only until the next folder is added, which may
    // move the array.
    Folder* At(WPARAM index)
    {
        if (m_folders.empty())
            return nullptr;
        // An index of -1 means the last folder, so a caller can fill the folder it has just added
        // without keeping its index.
        if (static_cast<int>(index) == -1)
            return &m_folders.back();
        return index < m_folders.size() ? &m_folders[index] : nullptr;
    }
    // With four folders, the second current (index 1) and a client height of 400, folders 0 and 1
    // start at 0 and 24, and folders 2 and 3 at 352 and 376.
    RECT CaptionRect(int index) const
    {
        RECT client;
        ::GetClientRect(m_hWnd, &client);
        int count = static_cast<int>(m_folders.size());
        int top = index <= m_current ? index * kCaptionHeight
                                     : client.bottom - (count - index) * kCaptionHeight;
        return RECT{0, top, client.right, top + kCaptionHeight};
    }
    // The space between the two stacks: in the same example it runs from 48 to 400 - 2 * 24 = 352.
    // In a bar too short for its captions the bottom is raised to the top, giving an empty body
    // instead of a negative height.
    RECT BodyRect() const
    {
        RECT client;
        ::GetClientRect(m_hWnd, &client);
        int count = static_cast<int>(m_folders.size());
        int top = (m_current + 1) * kCaptionHeight;
        int bottom = client.bottom - (count - m_current - 1) * kCaptionHeight;
        return RECT{0, top, client.right, bottom > top ? bottom : top};
    }
    void Layout()
    {
        RECT body = BodyRect();
        for (size_t i = 0; i < m_folders.size(); ++i) {
            HWND window = m_folders[i].window;
            if (!::IsWindow(window))
                continue;
            // SW_SHOWNA shows the window without activating it, so changing folders does not move
            // the activation.
            if (static_cast<int>(i) == m_current) {
                ::MoveWindow(window, body.left, body.top, body.right - body.left,
                             body.bottom - body.top, TRUE);
                ::ShowWindow(window, SW_SHOWNA);
            } else {
                ::ShowWindow(window, SW_HIDE);
            }
        }
        Invalidate(false);
    }

    std::vector<Folder> m_folders;
    // The current folder's index, -1 until the first folder is added.
    int m_current = -1;
    HWND m_treeParent = nullptr;
    bool m_ownsItself = false;
};

FX_BEGIN_MESSAGE_MAP(COutlookBar, CWnd)
FX_ON_MESSAGE(SKIN_OBM_ADDFOLDER, OnAddFolder)
FX_ON_MESSAGE(SKIN_OBM_ADDFOLDERITEM, OnAddFolderItem)
FX_ON_MESSAGE(SKIN_OBM_ADDSUBITEM, OnAddSubItem)
FX_ON_MESSAGE(SKIN_OBM_SETCURFOLDER, OnSetCurFolder)
FX_ON_MESSAGE(SKIN_OBM_GETCURFOLDER, OnGetCurFolder)
FX_ON_MESSAGE(SKIN_OBM_GETFOLDERCOUNT, OnGetFolderCount)
FX_ON_MESSAGE(SKIN_OBM_SETFOLDERTEXT, OnSetFolderText)
FX_ON_MESSAGE(SKIN_OBM_GETFOLDERTEXT, OnGetFolderText)
FX_ON_MESSAGE(SKIN_OBM_SETTREEPARENT, OnSetTreeParent)
FX_ON_MESSAGE(SKIN_OBM_GETFOLDERRECT, OnGetFolderRect)
FX_ON_WM_SIZE(OnSize)
FX_ON_WM_ERASEBKGND(OnEraseBkgnd)
FX_ON_WM_PAINT(OnPaint)
FX_ON_WM_LBUTTONDOWN(OnLButtonDown)
FX_END_MESSAGE_MAP()

void COutlookBar::OnPaint()
{
    CPaintDC dc(m_hWnd);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    COLORREF background = SkinColour(m_hWnd, "bkColor", RGB(240, 244, 250));
    COLORREF caption = SkinColour(m_hWnd, "captionColor", RGB(200, 216, 236));
    COLORREF border = SkinColour(m_hWnd, "borderColor", RGB(58, 110, 165));
    COLORREF text = SkinColour(m_hWnd, "textColor", RGB(30, 60, 100));
    // The body shows the background only where the folder has no window.
    if (m_current < 0 || !::IsWindow(m_folders[static_cast<size_t>(m_current)].window))
        dc.FillSolidRect(m_current < 0 ? client : BodyRect(), background);
    // Declared after dc, so it is destroyed before dc is.
    CSelectObject font(dc, ControlFont(m_hWnd));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(text);
    for (size_t i = 0; i < m_folders.size(); ++i) {
        RECT rect = CaptionRect(static_cast<int>(i));
        // The frame is what the smaller caption fill leaves uncovered. For the first caption of a
        // bar 200 wide, the border covers 0 to 200, the fill 1 to 199, and the text runs from 9 to
        // 191.
        dc.FillSolidRect(rect, border);
        RECT inner = {rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
        dc.FillSolidRect(inner, caption);
        RECT textRect = {inner.left + 8, inner.top, inner.right - 8, inner.bottom};
        dc.DrawText(m_folders[i].caption.c_str(), textRect,
                    DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
}

// The theme image `name` as a new bitmap, null when the theme has none.
HBITMAP ThemeBitmap(const Theme* theme, const std::string& name)
{
    // Stays null when there is no theme or the name is empty, as the loader is then not called.
    HBITMAP bitmap = nullptr;
    if (theme && !name.empty())
        SkinEngineLoadImage(const_cast<Theme*>(theme), name.c_str(), &bitmap);
    return bitmap;
}

}  // namespace

HWND CreateOutlookBar(COutlook2Ctrl* object, HWND parent, DWORD style, UINT id, const RECT& rect)
{
    static bool registered = false;
    if ((object && object->m_hWnd) || !RegisterClassOnce(kBarClass, 0, registered))
        return nullptr;
    // On the heap because the bar has to outlive this call; after a successful Make it deletes
    // itself when its window is destroyed.
    COutlookBar* bar = new COutlookBar;
    if (!bar->Make(parent, style, id, rect)) {
        delete bar;
        return nullptr;
    }
    HWND window = bar->m_hWnd;
    if (object)
        object->Attach(window);
    return window;
}

HWND CreatePersonalInfo(CPersonalInfoWnd* object, HWND parent, DWORD style, UINT id,
                        const RECT& rect)
{
    static bool registered = false;
    // CS_DBLCLKS is needed for the strip to receive double-click messages.
    if (!object || object->m_hWnd || !RegisterClassOnce(kInfoClass, CS_DBLCLKS, registered))
        return nullptr;
    // On failure nothing is deleted here, because the object belongs to the caller.
    if (!object->CreateEx(0, kInfoClass, "", style | WS_CHILD, rect, parent, id))
        return nullptr;
    return object->m_hWnd;
}

void ApplyPersonalInfoTheme(HWND window, const std::string& attributes, const Theme* theme)
{
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    // This test has to come before the static_cast below, which does not check the object's type.
    // If the class name cannot be read, name stays empty and the window is skipped.
    if (lstrcmpA(name, kInfoClass) != 0)
        return;
    auto* strip = static_cast<CPersonalInfoWnd*>(CWnd::FromHandle(window));
    if (!strip)
        return;
    // The order gives the index passed to SetBackground; the normal picture must stay first, since
    // its height is read back from index 0.
    static const char* const kPictures[CPersonalInfoWnd::BACKGROUND_COUNT] = {
        "bkNormal", "bkHover", "bkOpen", "bkOpenHover"};
    for (int i = 0; i < CPersonalInfoWnd::BACKGROUND_COUNT; ++i)
        strip->SetBackground(i, ThemeBitmap(theme, FindAttribute(attributes, kPictures[i])));
    // atoi yields 0 for text that does not start with a number.
    strip->SetPartWidths(std::atoi(FindAttribute(attributes, "leftWidth").c_str()),
                         std::atoi(FindAttribute(attributes, "rightWidth").c_str()));
    BITMAP info = {};
    HBITMAP normal = strip->GetBackground(0);
    // Without a usable normal picture the strip keeps its present height.
    if (normal && GetObjectA(normal, sizeof info, &info) && info.bmHeight > 0) {
        RECT rect;
        GetWindowRect(window, &rect);
        // Only the height changes: a strip 180 wide with a picture 46 high becomes 180 by 46.
        // SWP_NOMOVE makes the zero position ignored.
        SetWindowPos(window, nullptr, 0, 0, rect.right - rect.left, info.bmHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Needed even when the size stays the same, because new pictures or part widths alone would
    // not cause a repaint through SetWindowPos.
    InvalidateRect(window, nullptr, TRUE);
}

}  // namespace glazel
