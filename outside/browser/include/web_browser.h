// Our stand-in for the system's web browser control (the system one never
// completes a navigation under Wine). It makes, inside a host window, a
// "Shell Embedding" child that holds an "Internet Explorer_Server" child
// showing the page; it keeps a history (back, forward, stop, refresh) and
// tells its host what happens by posted messages.
//
// What it shows:
// - "about:blank": an empty page;
// - files: "file:" URLs, absolute paths, and addresses without a scheme,
//   which name a file in the program folder: the page's <title> as its
//   title and the rest with the markup taken out as its text (a text file
//   is all text);
// - anything else (other schemes, missing files): a "cannot show" page.
// The page is drawn in the colours of the CSS text put on its body
// ("color" and "background-color": #rgb, #rrggbb or rgb(r, g, b); other
// properties are kept but not drawn). Every new document starts without
// CSS, as a real document does.
//
// Talking to the host window (messages registered under the names below):
// - BROWSER_MSG_GETHOSTINFO, sent when a document is made: wParam 0,
//   lParam = BROWSER_HOSTINFO*; the host may change its flags and answers
//   nonzero. The flags decide the inner window's look: no sunken edge with
//   BROWSER_UIFLAG_NO3DBORDER, no scroll bar with BROWSER_UIFLAG_SCROLL_NO.
// - BROWSER_MSG_EVENT, posted: wParam = the event (BROWSER_EVENT_*),
//   lParam = for NavigateComplete2 and DocumentComplete the navigation's
//   serial number (CWebBrowser::GetNavigationUrl gives its address); for
//   CommandStateChange MAKELPARAM(command, enabled), command
//   BROWSER_CSC_NAVIGATEFORWARD or BROWSER_CSC_NAVIGATEBACK.
//   A completed navigation posts, in this order: NavigateComplete2,
//   CommandStateChange forward, CommandStateChange back, DocumentComplete.
//   A refresh posts DocumentComplete only.
//
// Navigation is asynchronous: Navigate, GoBack, GoForward and Refresh
// return at once and the page changes when the stand-in's window handles
// its own posted message; Stop before that drops the pending navigation
// (no events, history unchanged).
//
// The log: every Navigate, history move, refresh, stop and CSS text is
// recorded ("navigate <url>", "back <url>", "forward <url>", "refresh <url>",
// "stop", "css <text>") and given by GetLog; when the environment variable
// BROWSER_STANDIN_LOG names a file, each entry is also appended to it as a
// line.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Registered message names.
#define BROWSER_MSG_GETHOSTINFO_NAME "StandInBrowser_GetHostInfo"
#define BROWSER_MSG_EVENT_NAME "StandInBrowser_Event"

// UI flags (the values of the system's DOCHOSTUIFLAG_ constants).
enum : DWORD {
    BROWSER_UIFLAG_NO3DBORDER = 0x4,
    BROWSER_UIFLAG_SCROLL_NO = 0x8,
};

// Events (the values of the system's dispatch ids) and command states.
enum : UINT {
    BROWSER_EVENT_COMMANDSTATECHANGE = 105,
    BROWSER_EVENT_NAVIGATECOMPLETE2 = 252,
    BROWSER_EVENT_DOCUMENTCOMPLETE = 259,
};
enum : UINT {
    BROWSER_CSC_NAVIGATEFORWARD = 1,
    BROWSER_CSC_NAVIGATEBACK = 2,
};

struct BROWSER_HOSTINFO {
    DWORD size;   // sizeof(BROWSER_HOSTINFO)
    DWORD flags;  // BROWSER_UIFLAG_*; 0 when asked
};

// The numbers of the two registered messages.
UINT BrowserHostInfoMessage();
UINT BrowserEventMessage();

class CWebBrowser {
public:
    CWebBrowser();
    ~CWebBrowser();
    CWebBrowser(const CWebBrowser&) = delete;
    CWebBrowser& operator=(const CWebBrowser&) = delete;

    // Creates the "Shell Embedding" window as a child of the host with the
    // given rectangle (host client coordinates) and id; it shows no
    // document until the first navigation. False when it already exists or
    // the window cannot be made.
    bool Create(HWND host, const RECT& rect, UINT id);
    void Destroy();

    HWND GetWindow() const { return m_shell; }
    HWND GetServerWindow() const { return m_server; }

    bool Navigate(const char* url);
    bool GoBack();
    bool GoForward();
    void Stop();
    void Refresh();

    bool CanGoBack() const;
    bool CanGoForward() const;
    bool IsBusy() const { return m_pending.serial != 0; }

    // The shown document; empty before the first one.
    bool HasDocument() const { return m_document.serial != 0; }
    std::string GetLocationURL() const { return m_document.url; }
    std::string GetTitle() const { return m_document.title; }
    std::string GetText() const { return m_document.text; }
    // True for the "cannot show" page.
    bool IsErrorPage() const { return m_document.error; }

    // Puts a CSS text on the body of the shown document; false (nothing
    // changed, nothing recorded) when there is no document.
    bool SetBodyCss(const char* css);
    std::string GetBodyCss() const { return m_document.css; }
    COLORREF GetTextColor() const { return m_document.textColour; }
    COLORREF GetBackgroundColor() const { return m_document.background; }

    // The UI flags the host gave for the shown document.
    DWORD GetUIFlags() const { return m_uiFlags; }

    // The address of a navigation by its serial (from an event), or empty.
    std::string GetNavigationUrl(LPARAM serial) const;
    std::vector<std::string> GetLog() const { return m_log; }

    // The folder that addresses without a scheme are read from (the
    // program's folder unless set).
    void SetBaseFolder(const char* folder) { m_baseFolder = folder ? folder : ""; }

private:
    enum class Move { Navigate, Back, Forward, Refresh };
    struct Pending {
        unsigned serial = 0;
        std::string url;
        Move move = Move::Navigate;
    };
    struct Document {
        unsigned serial = 0;
        std::string url;
        std::string title;
        std::string text;
        bool error = false;
        std::string css;
        COLORREF textColour = RGB(0, 0, 0);
        COLORREF background = RGB(255, 255, 255);
    };

    static LRESULT CALLBACK ShellProc(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK ServerProc(HWND, UINT, WPARAM, LPARAM);
    bool Start(const std::string& url, Move move);
    void Complete(unsigned serial);
    void Load(const std::string& url, Document& document) const;
    void AskHostInfo();
    void Layout();
    void Paint(HDC dc) const;
    void Record(const std::string& entry);
    void Post(UINT event, LPARAM lParam) const;

    HWND m_host = nullptr;
    HWND m_shell = nullptr;
    HWND m_server = nullptr;
    std::vector<std::string> m_history;
    int m_current = -1;
    unsigned m_nextSerial = 1;
    Pending m_pending;
    Document m_document;
    std::vector<std::pair<unsigned, std::string>> m_navigations;
    DWORD m_uiFlags = 0;
    std::vector<std::string> m_log;
    std::string m_baseFolder;
};
