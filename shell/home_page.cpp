/*
 * Hosts an HTML view under a themed toolbar and steers it. Toolbar commands reach OnCommand, which
 * calls the view; the browser's reports on back and forward are kept in the view and read back by
 * the update handlers to enable the buttons. Addresses come from the login record, either at login
 * or through the home command, or from a WM_INDEX_NAVIGATE message. The view exists only after a
 * successful OnCreate, so the methods that use it test for null. Theme attributes set the border
 * colour, the margin and the page style, followed by a new layout.
 */
#include "shell/home_page.h"

#include "fx/gdi.h"
#include "outside/glazel/include/glazel_controls.h"
#include "shell/controls/skin_images.h"
#include "shell/skin_engine.h"
#include "shell/window_messages.h"

#include <string>
#include <vector>

namespace {

// Byte offsets into the record. The home address fills bytes 1024 to 1279 and the prefix starts
// right behind it at 1280, so the record must reach at least to byte 1535.
const size_t kHomeAddressOffset = 1024;
const size_t kPrefixOffset = 1280;
const size_t kAddressSize = 256;

// A zero-terminated text of at most 256 bytes in the login record.
std::string RecordText(const LOGIN_INFO_EX* record, size_t offset)
{
    if (!record)
        return std::string();
    const char* text = reinterpret_cast<const char*>(record) + offset;
    // The cap stops the scan at the end of the field: 256 bytes without a zero give a text of 256
    // characters and nothing of the next field.
    size_t length = 0;
    while (length < kAddressSize && text[length])
        ++length;
    return std::string(text, length);
}

struct ToolbarItem {
    UINT id;
    const char* text;
};
const ToolbarItem kItems[] = {
    {ID_INDEX_BACK, "后退"},    {ID_INDEX_FORWARD, "前进"}, {ID_INDEX_STOP, "停止"},
    {ID_INDEX_REFRESH, "刷新"}, {ID_INDEX_HOME, "主页"},    {ID_INDEX_FORUM, "论坛"},
};

}  // namespace

// ---------------------------------------------------------------------------
// CSkinHtmlViewEx

bool CSkinHtmlViewEx::Navigate(const char* url)
{
    std::string prefix = RecordText(m_home, kPrefixOffset);
    if (prefix.empty())
        return CSkinHtmlView::Navigate(url ? url : "");
    CString full;
    full.Format("%s??%s", prefix.c_str(), url ? url : "");
    return CSkinHtmlView::Navigate(full);
}

void CSkinHtmlViewEx::SetCss(const char* text)
{
    // The text is kept as well as applied, because each newly loaded document needs it again;
    // OnDocumentComplete sees to that.
    m_css = text ? text : "";
    ApplyCss();
}

// The page's body takes the style text; a page without a document or body
// keeps none.
void CSkinHtmlViewEx::ApplyCss()
{
    if (m_css.IsEmpty() || !GetBrowser().HasDocument())
        return;
    GetBrowser().SetBodyCss(m_css);
}

void CSkinHtmlViewEx::OnDocumentComplete(const char* url)
{
    // The style goes in before the base class handles the completed page.
    ApplyCss();
    CSkinHtmlView::OnDocumentComplete(url);
}

void CSkinHtmlViewEx::OnCommandStateChange(UINT command, bool enable)
{
    // Other commands leave both flags alone but still reach the base class.
    if (command == BROWSER_CSC_NAVIGATEFORWARD)
        m_forwardAllowed = enable ? 1 : 0;
    else if (command == BROWSER_CSC_NAVIGATEBACK)
        m_backAllowed = enable ? 1 : 0;
    CSkinHtmlView::OnCommandStateChange(command, enable);
}

// ---------------------------------------------------------------------------
// CLobbyIndexWnd

FX_BEGIN_MESSAGE_MAP(CLobbyIndexWnd, CWnd)
FX_ON_WM_CREATE(OnCreate)
FX_ON_WM_DESTROY(OnDestroy)
FX_ON_WM_SIZE(OnSize)
FX_ON_WM_ERASEBKGND(OnEraseBkgnd)
FX_ON_MESSAGE(WM_INDEX_NAVIGATE, OnIndexNavigate)
FX_ON_UPDATE_COMMAND_UI(ID_INDEX_BACK, OnUpdateBack)
FX_ON_UPDATE_COMMAND_UI(ID_INDEX_FORWARD, OnUpdateForward)
FX_END_MESSAGE_MAP()

CLobbyIndexWnd::CLobbyIndexWnd() : m_toolbar(new CSkinToolbar)
{ }

CLobbyIndexWnd::~CLobbyIndexWnd()
{
    // Destroying the window first lets OnDestroy detach the listeners and takes the child windows
    // down while their C++ objects still exist. Only then are those objects deleted.
    if (IsWindow())
        DestroyWindow();
    delete m_view;
    delete m_toolbar;
}

int CLobbyIndexWnd::OnCreate(LPCREATESTRUCTA)
{
    if (Default() == -1)
        return -1;
    CSkinEngine* engine = GetSkinImageEngine();
    RECT barRect = {0, 0, 200, 20};
    HWND bar = engine && engine->SkinEngineCreateControl
        ? engine->SkinEngineCreateControl(m_toolbar, "toolbar", m_hWnd, WS_CHILD | WS_VISIBLE,
                                          IDC_INDEX_TOOLBAR, &barRect, nullptr)
        : nullptr;
    // Returning -1 makes window creation fail; without an engine that can create controls there is
    // no toolbar and so no window.
    if (!bar)
        return -1;
    for (const ToolbarItem& entry : kItems) {
        _ITEM_INFO item = {};
        item.id = entry.id;
        item.text = entry.text;
        item.image = -1;
        item.style = SKIN_ITEM_STYLE_FLAT;
        m_toolbar->Add(&item);
    }
    m_view = new CSkinHtmlViewEx;
    m_view->SetNoScroll(0);
    // WS_BORDER: the view frames itself (its client edge is its own rings).
    RECT viewRect = {10, 10, 383, 80};
    if (!m_view->Create(WS_CHILD | WS_VISIBLE | WS_BORDER, viewRect, m_hWnd, IDC_INDEX_VIEW)) {
        // Deleted and nulled so that Layout, the command handlers and the destructor do not meet a
        // dangling pointer.
        delete m_view;
        m_view = nullptr;
        return -1;
    }
    // The record is handed over before the listeners are attached, since a login event can
    // navigate at once and the view needs the prefix by then.
    m_view->SetHomeRecord(m_home);
    CSkinChangeListener::Attach(&g_skinListeners);
    CEventListener::Attach(&g_listeners);
    return 0;
}

void CLobbyIndexWnd::OnDestroy()
{
    CSkinChangeListener::Detach();
    CEventListener::Detach();
    Default();
}

void CLobbyIndexWnd::OnSize(UINT, int, int)
{
    Layout();
}

void CLobbyIndexWnd::Layout()
{
    CRect client = GetClientRect();
    int barHeight = 0;
    if (m_toolbar->IsWindow()) {
        // The toolbar keeps its own height and only its width follows the client area.
        barHeight = m_toolbar->GetWindowRect().Height();
        m_toolbar->MoveWindow(0, 0, client.Width(), barHeight);
    }
    if (m_view && m_view->IsWindow()) {
        // The margin applies left, right and below, but not under the toolbar. A 400 x 300 client
        // with margin 5 and a bar 20 high puts the view at (5, 20), sized 390 x 275. A client too
        // small for this gives 0 instead of a negative size.
        int width = client.Width() - 2 * m_margin;
        int height = client.Height() - m_margin - barHeight;
        m_view->MoveWindow(m_margin, barHeight, width > 0 ? width : 0, height > 0 ? height : 0);
    }
}

BOOL CLobbyIndexWnd::OnEraseBkgnd(HDC dc)
{
    CWnd* children[] = {m_toolbar, m_view};
    for (CWnd* child : children) {
        if (!child || !child->IsWindow())
            continue;
        // GetWindowRect gives screen coordinates, while the clip region needs client ones. The
        // children must be excluded before Default erases, or the background would be painted over
        // them and flicker.
        CRect rect = child->GetWindowRect();
        ScreenToClient(&rect);
        ::ExcludeClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    }
    return static_cast<BOOL>(Default());
}

LRESULT CLobbyIndexWnd::OnIndexNavigate(WPARAM, LPARAM lParam)
{
    // The message carries a bare pointer, so the sender must keep the text valid until this
    // handler has run.
    const char* url = reinterpret_cast<const char*>(lParam);
    if (m_view && url)
        m_view->Navigate(url);
    return 0;
}

void CLobbyIndexWnd::NavigateHome()
{
    if (!m_view)
        return;
    // Goes through the view's Navigate, so the prefix is put in front here too. Without a record
    // the address is empty, and the call is still made.
    std::string home = RecordText(m_home, kHomeAddressOffset);
    m_view->Navigate(home.c_str());
}

BOOL CLobbyIndexWnd::OnCommand(WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (!m_view)
        return CWnd::OnCommand(wParam, lParam, result);
    switch (LOWORD(wParam)) {
    case ID_INDEX_BACK: m_view->GoBack(); break;
    case ID_INDEX_FORWARD: m_view->GoForward(); break;
    case ID_INDEX_STOP: m_view->Stop(); break;
    case ID_INDEX_REFRESH: m_view->Refresh(); break;
    case ID_INDEX_HOME: NavigateHome(); break;
    // Whatever has no case here, the forum button included, is left to the base class.
    default: return CWnd::OnCommand(wParam, lParam, result);
    }
    result = 0;
    return TRUE;
}

void CLobbyIndexWnd::OnUpdateBack(CCmdUI* cmd)
{
    cmd->Enable(m_view && m_view->GetBackAllowed());
}

void CLobbyIndexWnd::OnUpdateForward(CCmdUI* cmd)
{
    cmd->Enable(m_view && m_view->GetForwardAllowed());
}

BOOL CLobbyIndexWnd::OnLobbyEvent(int event, int, int, int param)
{
    // A login state other than 0 loads the home page; other events are acknowledged without
    // action.
    if (event == LE_LOGIN_STATE && param != 0)
        NavigateHome();
    return TRUE;
}

void CLobbyIndexWnd::ApplyAttributes(const CString& list)
{
    std::string rest = list.GetString();
    std::string key, value;
    while (ParseSkinAttr(rest, key, value)) {
        if (key == "ieclr") {
            // The present colour is the starting value, so it stays in force if parsing sets
            // nothing.
            COLORREF colour = m_view ? m_view->GetOuterBorderColor() : 0;
            ParseSkinColour(value, colour);
            if (m_view)
                m_view->SetBorderColors(colour, static_cast<COLORREF>(-1));
        } else if (key == "bottomoffset") {
            // Despite the key's name, Layout uses this on the left and right as well as at the
            // bottom. Text that is not a number gives 0.
            m_margin = atoi(value.c_str());
        } else if (key == "scrollBarStyleText") {
            if (m_view)
                m_view->SetCss(value.c_str());
        }
    }
    Layout();
}

BOOL CLobbyIndexWnd::OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt)
{
    // Null is ruled out first, so it cannot match a window not yet created. The toolbar gets its
    // theme name from here too, but attributes are taken only for this window.
    bool own = window && window == m_hWnd;
    bool bar = window && m_toolbar->IsWindow() && window == m_toolbar->m_hWnd;
    if (kind == SKIN_QUERY_NAME) {
        if (!own && !bar) {
            *skinIt = FALSE;
            return FALSE;
        }
        text = own ? "Lobby.Content.IndexWnd" : "Lobby.IndexWnd.Toolbar";
        *skinIt = TRUE;
        return TRUE;
    }
    if (kind == SKIN_QUERY_ATTRIBUTES && own) {
        ApplyAttributes(text);
        return TRUE;
    }
    return own && kind == SKIN_QUERY_RELAYOUT;
}
