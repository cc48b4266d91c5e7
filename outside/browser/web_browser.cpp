// The browser stand-in's windows: "Shell Embedding" fills its place in the
// host and holds "Internet Explorer_Server", which paints the document.
#include "outside/browser/include/web_browser.h"

#include "outside/browser/page.h"

#include <cstdio>
#include <cstdlib>

namespace {

const char kShellClass[] = "Shell Embedding";
const char kServerClass[] = "Internet Explorer_Server";
const UINT kCompleteMessage = WM_APP + 0x42;  // wParam = serial of the navigation

const char kErrorTitle[] = "无法显示网页";

HINSTANCE Module()
{
    return GetModuleHandleA(nullptr);
}

// Registers both window classes once per process. A class that already exists counts as success,
// so a call after a partial failure can go on to the second class. No background brush is set,
// because the window procedures handle erasing themselves.
bool RegisterClasses(WNDPROC shell, WNDPROC server)
{
    static bool registered = false;
    if (registered)
        return true;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = shell;
    wc.hInstance = Module();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kShellClass;
    bool ok = RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    wc.lpfnWndProc = server;
    wc.lpszClassName = kServerClass;
    ok = ok && (RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS);
    registered = ok;
    return ok;
}

// The folder comes without a trailing backslash; ClassifyAddress adds one when it joins a name to
// it.
std::string ProgramFolder()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    size_t slash = folder.find_last_of('\\');
    return slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
}

// False for a missing path, a folder or a file that cannot be opened, which Load turns into the
// error page. An empty file is a success with empty content.
bool ReadFile(const std::string& path, std::string* content)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char buffer[4096];
    size_t got;
    content->clear();
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        content->append(buffer, got);
    std::fclose(file);
    return true;
}

// A COLORREF keeps red in its lowest byte, the reverse of 0xRRGGBB, so the bytes are taken apart
// and put together again: 0xFFAA00 becomes 0x00AAFF.
COLORREF ToColorRef(uint32_t rgb)
{
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

}  // namespace

// Windows gives every caller that registers the same name the same number, which is how the host
// and the browser agree on it. The number is fetched once and kept.
UINT BrowserHostInfoMessage()
{
    static UINT message = RegisterWindowMessageA(BROWSER_MSG_GETHOSTINFO_NAME);
    return message;
}

UINT BrowserEventMessage()
{
    static UINT message = RegisterWindowMessageA(BROWSER_MSG_EVENT_NAME);
    return message;
}

CWebBrowser::CWebBrowser() = default;

// The windows hold a plain pointer to this object, so they must be gone or cut off from it before
// it dies.
CWebBrowser::~CWebBrowser()
{
    Destroy();
}

// Both windows receive this as their creation parameter, and their procedures store it on
// WM_NCCREATE. While the shell is being created m_shell is still null, so a WM_SIZE arriving then
// makes Layout return early. If the inner window fails, the shell is destroyed too, and no
// half-made pair remains.
bool CWebBrowser::Create(HWND host, const RECT& rect, UINT id)
{
    if (m_shell || !host || !RegisterClasses(&ShellProc, &ServerProc))
        return false;
    m_host = host;
    m_shell =
        CreateWindowExA(0, kShellClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect.left,
                        rect.top, rect.right - rect.left, rect.bottom - rect.top, host,
                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), Module(), this);
    if (!m_shell)
        return false;
    m_server =
        CreateWindowExA(0, kServerClass, "", WS_CHILD | WS_VISIBLE, 0, 0, rect.right - rect.left,
                        rect.bottom - rect.top, m_shell, nullptr, Module(), this);
    if (!m_server) {
        Destroy();
        return false;
    }
    return true;
}

void CWebBrowser::Destroy()
{
    if (m_shell && IsWindow(m_shell)) {
        // The pointers are cleared first, so messages sent during destruction go to DefWindowProcA
        // and no longer reach this object. Destroying the shell also destroys its child.
        SetWindowLongPtrA(m_shell, GWLP_USERDATA, 0);
        if (m_server && IsWindow(m_server))
            SetWindowLongPtrA(m_server, GWLP_USERDATA, 0);
        DestroyWindow(m_shell);
    }
    m_shell = nullptr;
    m_server = nullptr;
    m_pending = Pending();
}

LRESULT CALLBACK CWebBrowser::ShellProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // WM_NCCREATE carries the creation parameter. Messages that come before it find no pointer and
    // get the default handling below.
    if (msg == WM_NCCREATE)
        SetWindowLongPtrA(
            window, GWLP_USERDATA,
            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
    auto* self = reinterpret_cast<CWebBrowser*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcA(window, msg, wParam, lParam);
    switch (msg) {
    case kCompleteMessage: self->Complete(static_cast<unsigned>(wParam)); return 0;
    case WM_SIZE: self->Layout(); return 0;
    // Nothing is erased here, because the inner window covers the whole client area and paints
    // itself.
    case WM_ERASEBKGND: return 1;
    // Reached with a pointer when something other than Destroy ends the window, for instance when
    // the host is destroyed. Forgetting both handles here keeps later calls from using dead
    // windows; Start then answers false.
    case WM_NCDESTROY:
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        if (self->m_shell == window) {
            self->m_shell = nullptr;
            self->m_server = nullptr;
        }
        break;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

LRESULT CALLBACK CWebBrowser::ServerProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE)
        SetWindowLongPtrA(
            window, GWLP_USERDATA,
            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
    auto* self = reinterpret_cast<CWebBrowser*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcA(window, msg, wParam, lParam);
    switch (msg) {
    case WM_ERASEBKGND: {
        RECT client;
        GetClientRect(window, &client);
        // Before the first document this is the white default of an empty Document.
        HBRUSH brush = CreateSolidBrush(self->m_document.background);
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
        DeleteObject(brush);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        self->Paint(dc);
        EndPaint(window, &ps);
        return 0;
    }
    // Draws the same page into a device context supplied by the sender instead of one from
    // BeginPaint.
    case WM_PRINTCLIENT: self->Paint(reinterpret_cast<HDC>(wParam)); return 0;
    case WM_NCDESTROY: SetWindowLongPtrA(window, GWLP_USERDATA, 0); break;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

void CWebBrowser::Layout()
{
    if (!m_shell || !m_server)
        return;
    RECT client;
    GetClientRect(m_shell, &client);
    MoveWindow(m_server, 0, 0, client.right, client.bottom, TRUE);
}

// Title on the first line, the text wrapped below it, in the document's
// colours; nothing before the first document.
void CWebBrowser::Paint(HDC dc) const
{
    RECT client;
    GetClientRect(m_server, &client);
    // The background is filled here as well as in WM_ERASEBKGND, so a WM_PRINTCLIENT request gets
    // a complete picture without a separate erase.
    HBRUSH brush = CreateSolidBrush(m_document.background);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    if (!HasDocument())
        return;
    // The host's font is borrowed and must not be deleted here. A host that answers null gets the
    // fallback, which is created once and shared by all browsers in the process.
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(m_host, WM_GETFONT, 0, 0));
    static HFONT fallback =
        CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
    HGDIOBJ old = SelectObject(dc, font ? font : fallback);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, m_document.textColour);
    RECT area = client;
    // A margin of 4 pixels on each side. With a title 12 pixels high the text starts at 4 + 12 + 4
    // = 20.
    InflateRect(&area, -4, -4);
    if (!m_document.title.empty()) {
        RECT line = area;
        int height = DrawTextA(dc, m_document.title.c_str(), -1, &line,
                               DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        area.top += height + 4;
    }
    // DT_NOPREFIX, here and for the title, keeps an ampersand in the page visible instead of
    // turning it into an underline.
    DrawTextA(dc, m_document.text.c_str(), -1, &area,
              DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
}

// Logged before Start, so the entry is made even when there is no window and the answer is false.
// A null address is refused without an entry.
bool CWebBrowser::Navigate(const char* url)
{
    if (!url)
        return false;
    Record(std::string("navigate ") + url);
    return Start(url, Move::Navigate);
}

// Only picks the target and queues it; m_current moves in Complete. That is why Stop can drop the
// move without repairing the history, and why a second GoBack before completion aims at the same
// entry.
bool CWebBrowser::GoBack()
{
    if (!CanGoBack())
        return false;
    const std::string& url = m_history[static_cast<size_t>(m_current - 1)];
    Record("back " + url);
    return Start(url, Move::Back);
}

bool CWebBrowser::GoForward()
{
    if (!CanGoForward())
        return false;
    const std::string& url = m_history[static_cast<size_t>(m_current + 1)];
    Record("forward " + url);
    return Start(url, Move::Forward);
}

void CWebBrowser::Stop()
{
    Record("stop");
    // The posted message stays in the queue, but with the pending serial back at 0 Complete
    // ignores it when it arrives.
    m_pending = Pending();
}

void CWebBrowser::Refresh()
{
    if (!HasDocument())
        return;
    Record("refresh " + m_document.url);
    Start(m_document.url, Move::Refresh);
}

bool CWebBrowser::CanGoBack() const
{
    return m_current > 0;
}

bool CWebBrowser::CanGoForward() const
{
    return m_current >= 0 && m_current + 1 < static_cast<int>(m_history.size());
}

// There is one pending slot, so a new navigation replaces an unfinished one. Serials start at 1
// because 0 stands for no navigation and no document. The address is also kept in m_navigations,
// so that a host handling a posted event later can still look it up.
bool CWebBrowser::Start(const std::string& url, Move move)
{
    if (!m_shell)
        return false;
    m_pending.serial = m_nextSerial++;
    m_pending.url = url;
    m_pending.move = move;
    m_navigations.emplace_back(m_pending.serial, url);
    return PostMessageA(m_shell, kCompleteMessage, m_pending.serial, 0) != FALSE;
}

void CWebBrowser::Complete(unsigned serial)
{
    // A navigation replaced by a later one or stopped ends here.
    if (serial == 0 || serial != m_pending.serial)
        return;
    // The pending slot is emptied before anything else, so IsBusy is already false when the host
    // is called below, and a navigation it starts from there is not wiped out afterwards.
    Pending done = m_pending;
    m_pending = Pending();
    // The page is built in a fresh Document and then replaces the old one whole, which is what
    // resets the CSS and both colours.
    Document document;
    document.serial = done.serial;
    document.url = done.url;
    Load(done.url, document);
    m_document = document;
    switch (done.move) {
    case Move::Navigate:
        // A new address cuts off the entries ahead of the current one: with a, b, c and m_current
        // 1, going to d leaves a, b, d and m_current 2. For the first navigation m_current is -1,
        // so the size becomes 0 before the push. Error pages enter the history in the same way.
        m_history.resize(static_cast<size_t>(m_current + 1));
        m_history.push_back(done.url);
        m_current = static_cast<int>(m_history.size()) - 1;
        break;
    case Move::Back: --m_current; break;
    case Move::Forward: ++m_current; break;
    case Move::Refresh: break;
    }
    // Sent, not posted, so the host runs inside this call; it already finds the new document and
    // the updated history.
    AskHostInfo();
    InvalidateRect(m_server, nullptr, TRUE);
    if (done.move != Move::Refresh) {
        Post(BROWSER_EVENT_NAVIGATECOMPLETE2, static_cast<LPARAM>(done.serial));
        // The command is in the low word and its state in the high word, so "back, enabled" is
        // 0x00010002. Both states are computed after the history change above.
        Post(BROWSER_EVENT_COMMANDSTATECHANGE,
             MAKELPARAM(BROWSER_CSC_NAVIGATEFORWARD, CanGoForward() ? 1 : 0));
        Post(BROWSER_EVENT_COMMANDSTATECHANGE,
             MAKELPARAM(BROWSER_CSC_NAVIGATEBACK, CanGoBack() ? 1 : 0));
    }
    Post(BROWSER_EVENT_DOCUMENTCOMPLETE, static_cast<LPARAM>(done.serial));
}

// Fills only the content fields; the caller has set the serial and the address. A blank page keeps
// the defaults, with empty title and text.
void CWebBrowser::Load(const std::string& url, Document& document) const
{
    std::string path;
    browser::AddressKind kind =
        browser::ClassifyAddress(url, m_baseFolder.empty() ? ProgramFolder() : m_baseFolder, &path);
    std::string content;
    if (kind == browser::AddressKind::Blank)
        return;
    if (kind == browser::AddressKind::File && ReadFile(path, &content)) {
        browser::ExtractPage(content, &document.title, &document.text);
        return;
    }
    document.error = true;
    document.title = kErrorTitle;
    document.text = "无法显示该网页：" + url;
}

void CWebBrowser::AskHostInfo()
{
    // The structure lives on this stack and is valid only during the SendMessageA call. Flags
    // changed by a host that then answers 0 are discarded.
    BROWSER_HOSTINFO info = {sizeof(BROWSER_HOSTINFO), 0};
    if (!SendMessageA(m_host, BrowserHostInfoMessage(), 0, reinterpret_cast<LPARAM>(&info)))
        info.flags = 0;
    m_uiFlags = info.flags;
    if (!m_server)
        return;
    LONG_PTR style = GetWindowLongPtrA(m_server, GWL_STYLE);
    LONG_PTR exStyle = GetWindowLongPtrA(m_server, GWL_EXSTYLE);
    // Each style is either set or cleared for every document, so a host can change its answer from
    // one page to the next. With flags 0xC both the scroll bar and the sunken edge go.
    style = (m_uiFlags & BROWSER_UIFLAG_SCROLL_NO) ? (style & ~WS_VSCROLL) : (style | WS_VSCROLL);
    exStyle = (m_uiFlags & BROWSER_UIFLAG_NO3DBORDER) ? (exStyle & ~WS_EX_CLIENTEDGE)
                                                      : (exStyle | WS_EX_CLIENTEDGE);
    SetWindowLongPtrA(m_server, GWL_STYLE, style);
    SetWindowLongPtrA(m_server, GWL_EXSTYLE, exStyle);
    // Size, place and order stay as they are; SWP_FRAMECHANGED makes Windows recalculate the
    // frame, without which the changed styles would not show properly.
    SetWindowPos(m_server, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// The new text replaces the earlier one completely. A colour it does not name, or names in an
// unreadable form, goes back to black on white rather than keeping its previous value.
bool CWebBrowser::SetBodyCss(const char* css)
{
    if (!HasDocument() || !css)
        return false;
    m_document.css = css;
    uint32_t rgb = 0;
    m_document.textColour =
        browser::FindCssColour(css, "color", &rgb) ? ToColorRef(rgb) : RGB(0, 0, 0);
    m_document.background = browser::FindCssColour(css, "background-color", &rgb)
        ? ToColorRef(rgb)
        : RGB(255, 255, 255);
    Record(std::string("css ") + css);
    if (m_server)
        InvalidateRect(m_server, nullptr, TRUE);
    return true;
}

// Stopped and replaced navigations are found too, because Start adds every serial it hands out and
// nothing here removes them.
std::string CWebBrowser::GetNavigationUrl(LPARAM serial) const
{
    for (const auto& n : m_navigations)
        if (static_cast<LPARAM>(n.first) == serial)
            return n.second;
    return std::string();
}

void CWebBrowser::Record(const std::string& entry)
{
    m_log.push_back(entry);
    char path[MAX_PATH] = {};
    DWORD length = GetEnvironmentVariableA("BROWSER_STANDIN_LOG", path, sizeof path);
    // The result is 0 when the variable is unset or empty, and the needed size when the path does
    // not fit; in both cases the entry stays in memory only.
    if (length == 0 || length >= sizeof path)
        return;
    // Opened and closed for each entry, so earlier lines are already in the file if the process
    // ends abruptly.
    FILE* file = std::fopen(path, "ab");
    if (!file)
        return;
    std::fprintf(file, "%s\n", entry.c_str());
    std::fclose(file);
}

// Posting lets Complete finish before the host handles an event, and keeps the events in the order
// they were posted.
void CWebBrowser::Post(UINT event, LPARAM lParam) const
{
    if (m_host)
        PostMessageA(m_host, BrowserEventMessage(), event, lParam);
}
