/*
 * Starts Lobby.exe from a given folder, works its windows from outside through window messages,
 * and reports which stages it got through, with a picture of each window. Two routes share most
 * steps: one logs in with the demo account, the other registers a new one, and both go on through
 * the frame, the reminder, the exit command and the advert until the process ends. Each step polls
 * with WaitFor for a window found by process id and stores its handle for the steps after it, so
 * their order is fixed. The first step that fails stops the route and leaves its reason in the
 * report. The helpers that copy, remove, search and photograph serve other tests too.
 */
#include "tests/lobby/tour.h"

// gdiplus.h needs the COM declarations that WIN32_LEAN_AND_MEAN leaves out.
#include <objidl.h>
#include <gdiplus.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "res/account_res.h"
#include "res/shell_res.h"

namespace tour {

// These names go into the report's stages, and Shoot puts them into file names, so they may hold
// only characters that a file name allows.
const char* const kStageLoginDialog = "login-dialog";
const char* const kStageLoggedIn = "main-frame";
const char* const kStageReminder = "security-reminder";
const char* const kStageAdvert = "logout-advert";
const char* const kStageEnded = "ended";

namespace {

// Each wait of the tour: a first start of a fresh copy on a busy machine
// under Wine takes seconds; these bounds hold there and keep the whole
// tour well inside two minutes.
constexpr DWORD kStartMs = 25000;
// Bounds more than the login: the wait for the reminder after it uses this limit too.
constexpr DWORD kLoginMs = 25000;
constexpr DWORD kAdvertMs = 20000;
constexpr DWORD kExitMs = 15000;
// Applies per stage, on top of the limit for finding the stage's window.
constexpr DWORD kPaintMs = 10000;

constexpr int kCaptionBarId = 1001;
constexpr int kContentId = 1002;
constexpr UINT kExitCommand = 1206;
constexpr int kAdvertCloseId = 10;
constexpr int kAdvertSize = 300;
// In the popup's own coordinates: 51 by 21 pixels, ending 3 pixels short of the right edge of the
// 300 pixel window.
const RECT kAdvertButton = {246, 3, 297, 24};

// The login title is the beginning of the frame's title, so the window tests compare whole titles;
// a prefix match would take the frame for the login dialog.
const char kLoginTitle[] = "Tev游戏";
const char kFrameTitle[] = "Tev游戏大厅";
const char kReminderTitle[] = "Tev安全中心";
const char kWizardTitle[] = "用户注册向导";
constexpr DWORD kPageMs = 15000;

std::string ClassOf(HWND window)
{
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::string TextOf(HWND window)
{
    // Longer texts are cut at 255 bytes, and a window without text gives an empty string.
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// What FindProcessWindow hands to SearchStep: the process and test to match, and the place for the
// result. It lives on the caller's stack, which is enough because EnumWindows returns after its
// last callback.
struct Search {
    DWORD pid;
    WindowTest accept;
    void* context;
    HWND found;
};

// Returning FALSE ends the enumeration, so the first match is kept. The owner and visibility are
// checked before `accept`, which therefore sees just visible windows of the wanted process.
BOOL CALLBACK SearchStep(HWND window, LPARAM param)
{
    auto* s = reinterpret_cast<Search*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != s->pid || !IsWindowVisible(window) || !s->accept(window, s->context))
        return TRUE;
    s->found = window;
    return FALSE;
}

// The login dialog's account page: the child dialog holding the account box.
HWND AccountPage(HWND dialog)
{
    // Goes through direct children; the account box is then looked up inside the child dialog,
    // because GetDlgItem does not search nested windows.
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassOf(child) == "#32770" && GetDlgItem(child, IDC_TAB_ACCOUNT))
            return child;
    }
    return nullptr;
}

bool IsLoginDialog(HWND window, void*)
{
    // The account page is part of the test, so a dialog that is up but has no page yet does not
    // match, and LogIn and Register can look the page up again.
    return ClassOf(window) == "#32770" && TextOf(window) == kLoginTitle && AccountPage(window);
}

bool IsMainFrame(HWND window, void*)
{
    // The two children must exist as well as the title, so a frame still being built is passed
    // over until a later poll.
    return TextOf(window) == kFrameTitle && GetDlgItem(window, kCaptionBarId) &&
        GetDlgItem(window, kContentId);
}

bool IsAdvert(HWND window, void*)
{
    // The class name is compared without regard to case. The child with the close button's id is
    // required too, since PressExit measures that button right afterwards.
    return lstrcmpiA(ClassOf(window).c_str(), "Static") == 0 && TextOf(window) == "SkinWnd" &&
        GetDlgItem(window, kAdvertCloseId);
}

bool IsReminder(HWND window, void*)
{
    // The reminder and the wizard have the same dialog class, so their titles alone tell them
    // apart.
    return ClassOf(window) == "#32770" && TextOf(window) == kReminderTitle;
}

bool IsWizard(HWND window, void*)
{
    return ClassOf(window) == "#32770" && TextOf(window) == kWizardTitle;
}

// The wizard's page on show and its index, told by a control only it has
// (the registration notice has none): -1 when none shows.
int ShownPage(HWND wizard, HWND* page)
{
    // Ties a control id to the index of the page that holds it.
    struct Mark {
        int id;
        int index;
    };
    static const Mark kMarks[] = {{IDC_REG_WELCOME_PICTURE, 0}, {IDC_REG_CONFIRM, 1},
                                  {IDC_REG_PROVINCE, 2},        {IDC_REG_BEANS, 3},
                                  {IDC_REG_RESULT_NAME, 5}};
    // Hidden pages are skipped, so the first visible child dialog decides. `page` receives it even
    // when its index is not the one the caller waits for.
    for (HWND child = GetWindow(wizard, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassOf(child) != "#32770" || !IsWindowVisible(child))
            continue;
        *page = child;
        for (const Mark& m : kMarks) {
            if (GetDlgItem(child, m.id))
                return m.index;
        }
        // A visible page with none of the marks counts as the notice, 4. A page that gets its
        // controls late could read as 4 for a moment; Register waits for 0, 1, 2, 3 and 5, so such
        // a reading just leads to another poll.
        return 4;
    }
    *page = nullptr;
    return -1;
}

// The numbered lines of the reminder, top to bottom.
std::vector<std::string> ReminderLines(HWND reminder)
{
    // Children come in window order, not by position, so each text is kept with its top edge and
    // the pairs are sorted; equal tops fall back to the order of the texts.
    std::vector<std::pair<LONG, std::string>> found;
    for (HWND child = GetWindow(reminder, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const std::string text = TextOf(child);
        // Accepts one digit from 1 to 9, the two bytes of the mark in a double-byte code page, and
        // at least one byte after them: "1、" alone has size 3 and is left out.
        if (text.size() > 3 && text[0] >= '1' && text[0] <= '9' && text.compare(1, 2, "、") == 0) {
            RECT r;
            GetWindowRect(child, &r);
            found.emplace_back(r.top, text);
        }
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> lines;
    for (const auto& f : found)
        lines.push_back(f.second);
    return lines;
}

std::string IniValue(const std::string& path, const char* section, const char* key)
{
    // A missing file, section or key gives an empty string. The path should be a full one, since
    // Windows looks for a bare file name in its own folder.
    char value[256] = {};
    GetPrivateProfileStringA(section, key, "", value, sizeof value, path.c_str());
    return value;
}

// The class wanted by ShownDescendant and the window DescendantStep found, null until there is
// one.
struct Descendant {
    const char* className;
    HWND found;
};

BOOL CALLBACK DescendantStep(HWND window, LPARAM param)
{
    // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
    auto* d = reinterpret_cast<Descendant*>(param);
    RECT r;
    GetClientRect(window, &r);
    if (ClassOf(window) == d->className && IsWindowVisible(window) && r.right > 100 &&
        r.bottom > 100) {
        d->found = window;
        return FALSE;
    }
    return TRUE;
}

// A visible window of `className` at least 100 pixels each way inside
// `parent`.
HWND ShownDescendant(HWND parent, const char* className)
{
    Descendant d = {className, nullptr};
    // EnumChildWindows goes down through all levels, unlike the loops over direct children above,
    // so a browser window nested in several hosts is found.
    EnumChildWindows(parent, &DescendantStep, reinterpret_cast<LPARAM>(&d));
    return d.found;
}

// Lets the window's thread handle what is queued (its paint included)
// before a picture is taken.
void Settle(HWND window)
{
    DWORD_PTR ignored = 0;
    // WM_NULL does nothing, but its answer shows that the thread is back to handling messages. The
    // pause gives queued paints time, and the second round waits out work begun meanwhile. With a
    // hung window the timeouts limit this to about 5000 + 300 + 5000 ms.
    SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
    Sleep(300);
    SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
}

std::string ReadFile(const std::string& path)
{
    // A file that does not exist yet reads as an empty string, so ReachFrame can poll the browser
    // log before anything has been written to it.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string UniqueTempFile(const char* prefix)
{
    // The process id separates test processes running at once, and the counter separates calls
    // made within the same clock tick.
    static LONG serial = 0;
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    return std::string(temp) + prefix + std::to_string(GetCurrentProcessId()) + "_" +
        std::to_string(GetTickCount()) + "_" + std::to_string(InterlockedIncrement(&serial)) +
        ".log";
}

// Processes started by `pid` that still run.
int ChildrenLeft(DWORD pid)
{
    // An entry keeps its parent's id after the parent has ended, so this works once the lobby is
    // gone. The id must not have been reused by then, which the handle Tour still holds ensures.
    // Without a snapshot the answer is 0.
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE)
        return 0;
    int count = 0;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snap, &entry); more; more = Process32Next(snap, &entry))
        count += entry.th32ParentProcessID == pid;
    CloseHandle(snap);
    return count;
}

// A copy of an area of the screen.
class ScreenArea {
public:
    ScreenArea() = default;
    // The bitmap is owned here and deleted in the destructor; a copied object would delete it a
    // second time.
    ScreenArea(const ScreenArea&) = delete;
    ScreenArea& operator=(const ScreenArea&) = delete;
    ~ScreenArea()
    {
        if (m_bitmap)
            DeleteObject(m_bitmap);
    }

    // The part of `area` on the screen (a maximised window reaches past its
    // edges, and a copy from beyond them reads black).
    bool Capture(const RECT& area)
    {
        // For example, on a 1920 x 1080 screen an area of (-8, -8, 1928, 1088) is cut to (0, 0,
        // 1920, 1080). An area wholly outside the screen has no intersection and gives false.
        const RECT screenRect = {0, 0, GetSystemMetrics(SM_CXSCREEN),
                                 GetSystemMetrics(SM_CYSCREEN)};
        RECT rect;
        if (!IntersectRect(&rect, &area, &screenRect))
            return false;
        m_width = rect.right - rect.left;
        m_height = rect.bottom - rect.top;
        if (m_width <= 0 || m_height <= 0)
            return false;
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = m_width;
        // A negative height stores the rows from the top down, and 32 bits per pixel leave no
        // padding, so pixel (x, y) is at y * m_width + x.
        info.bmiHeader.biHeight = -m_height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        HDC screen = GetDC(nullptr);
        void* bits = nullptr;
        m_bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        BOOL copied = FALSE;
        if (m_bitmap) {
            HDC dc = CreateCompatibleDC(screen);
            HGDIOBJ old = SelectObject(dc, m_bitmap);
            copied = BitBlt(dc, 0, 0, m_width, m_height, screen, rect.left, rect.top, SRCCOPY);
            // GDI may still hold the copy in its batch; it must be flushed before the pixels are
            // read through the pointer.
            GdiFlush();
            SelectObject(dc, old);
            DeleteDC(dc);
            // The pixels belong to the bitmap and are valid as long as it is.
            m_pixels = static_cast<const DWORD*>(bits);
        }
        ReleaseDC(nullptr, screen);
        return copied != FALSE;
    }

    HBITMAP Bitmap() const { return m_bitmap; }

    // More than half of the area is something other than black: the
    // window there has painted (an unpainted one reads black).
    bool Painted() const
    {
        if (!m_pixels)
            return false;
        const size_t count = static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
        size_t lit = 0;
        // The mask drops the top byte, which is not part of the colour. For a 300 x 300 window at
        // least 45001 of the 90000 pixels must be other than black.
        for (size_t i = 0; i < count; ++i)
            lit += (m_pixels[i] & 0xFFFFFF) != 0;
        return lit * 2 > count;
    }

    // Pixels inside `part` (in the area's coordinates) darker than mid
    // grey in every channel.
    int DarkPixels(const RECT& part) const
    {
        int dark = 0;
        // Without a picture the loop does not run and the result is 0. `part` is cut at the right
        // and bottom edges, but its left and top must not be negative. Its coordinates count from
        // the corner of the captured part, which is the window's corner when that lies on the
        // screen.
        for (int y = part.top; m_pixels && y < part.bottom && y < m_height; ++y) {
            for (int x = part.left; x < part.right && x < m_width; ++x) {
                const DWORD p = m_pixels[static_cast<size_t>(y) * m_width + x];
                // A pixel of (100, 100, 200) does not count, because its blue is not below 0x90,
                // which is 144.
                dark += ((p >> 16) & 0xFF) < 0x90 && ((p >> 8) & 0xFF) < 0x90 && (p & 0xFF) < 0x90;
            }
        }
        return dark;
    }

private:
    HBITMAP m_bitmap = nullptr;
    const DWORD* m_pixels = nullptr;
    int m_width = 0, m_height = 0;
};

// The process to list and the text ListStep appends to.
struct WindowList {
    DWORD pid;
    std::string text;
};

BOOL CALLBACK ListStep(HWND window, LPARAM param)
{
    auto* l = reinterpret_cast<WindowList*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // There is no early end here: the enumeration goes on so that the message names each visible
    // window of the process.
    if (owner == l->pid && IsWindowVisible(window))
        l->text += " [" + ClassOf(window) + " \"" + TextOf(window) + "\"]";
    return TRUE;
}

// One run of the lobby, from its start to its end. The steps return false after noting a failure
// and pass window handles on through the members: Start sets the dialog, ReachFrame the frame and
// PressExit the advert. An object is good for one route, since the report and the process are not
// reset.
class Tour {
public:
    Tour(const std::string& folder, const std::string& prefix) : m_folder(folder), m_prefix(prefix)
    {
    }
    ~Tour()
    {
        // After a route that failed halfway the lobby may still run; it is ended here so that it
        // does not stay behind a test. The handle is null if the start failed.
        if (m_process.hProcess) {
            if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT)
                TerminateProcess(m_process.hProcess, 0xDEAD);
            CloseHandle(m_process.hThread);
            CloseHandle(m_process.hProcess);
        }
        if (!m_browserLog.empty())
            DeleteFileA(m_browserLog.c_str());
    }

    TourReport Run()
    {
        // `&&` stops at the first step that fails, so later steps can count on the windows found
        // before. The last stage has no window, so it is noted without a paint check or picture.
        if (Start() && LogIn() && CloseReminder() && PressExit() && CloseAdvert())
            Reached(kStageEnded, nullptr);
        // The whole screen is taken, because the window a step waited for may not exist.
        if (!m_report.passed())
            Shoot("failure", nullptr);
        return m_report;
    }

    TourReport RunRegistration(const std::string& userName)
    {
        // Register takes the place of LogIn and ends at the wizard's last button, so ReachFrame,
        // which LogIn calls itself, is a step of its own here.
        if (Start() && Register(userName) && ReachFrame() && CloseReminder() && PressExit() &&
            CloseAdvert())
            Reached(kStageEnded, nullptr);
        if (!m_report.passed())
            Shoot("failure", nullptr);
        return m_report;
    }

private:
    bool Fail(const std::string& why)
    {
        // Returns false so that a step can end with `return Fail(...)`. The windows are listed at
        // this moment, while they still show what blocked the step.
        m_report.failure = why + VisibleWindows();
        return false;
    }

    // What the lobby shows now, for a failure's message.
    std::string VisibleWindows() const
    {
        WindowList list = {m_process.dwProcessId, ""};
        EnumWindows(&ListStep, reinterpret_cast<LPARAM>(&list));
        return list.text.empty() ? "; the lobby shows no window" : "; the lobby shows" + list.text;
    }

    // A stage with a window counts once that window has painted.
    bool Reached(const char* stage, HWND window)
    {
        // Each poll takes a new picture. A window that lies wholly off the screen cannot be
        // captured and so fails the stage at the time limit.
        if (window && !WaitFor(kPaintMs, [&] {
                RECT rect;
                GetWindowRect(window, &rect);
                ScreenArea area;
                return area.Capture(rect) && area.Painted();
            }))
            return Fail(std::string("the window of the stage ") + stage + " did not paint within " +
                        std::to_string(kPaintMs) + " ms");
        // Noted before the picture is taken: a picture that cannot be saved is missing from the
        // list of screenshots but does not fail the stage.
        m_report.stages.push_back(stage);
        if (window)
            Shoot(stage, window);
        return true;
    }

    // A picture of `window` (the whole screen without one).
    void Shoot(const char* stage, HWND window)
    {
        // Static, so that two tours in one process do not overwrite each other's pictures. With
        // prefix "shots\a", process 1234 and the second picture, the frame's file is
        // "shots\a-main-frame-1234-2.png".
        static LONG serial = 0;
        RECT rect = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        if (window) {
            Settle(window);
            GetWindowRect(window, &rect);
        }
        const std::string path = m_prefix + "-" + stage + "-" +
            std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(InterlockedIncrement(&serial)) + ".png";
        if (SaveScreenPng(rect, path))
            m_report.screenshots.push_back(path);
    }

    bool Start()
    {
        // The browser stand-in of the lobby writes what it opens here.
        m_browserLog = UniqueTempFile("tour_browser_");
        // The lobby inherits this process's environment, so the variable is set just before the
        // start and removed right after it, and programs started later do not write to this log.
        SetEnvironmentVariableA("BROWSER_STANDIN_LOG", m_browserLog.c_str());
        // The name is appended directly, so the folder must end in a backslash. The quotes keep a
        // path with spaces together.
        std::string command = "\"" + m_folder + "Lobby.exe\"";
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        const BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0,
                                            nullptr, m_folder.c_str(), &startup, &m_process);
        SetEnvironmentVariableA("BROWSER_STANDIN_LOG", nullptr);
        if (!started) {
            // Leaves null handles for the destructor, which then neither ends nor closes anything.
            m_process = {};
            return Fail("Lobby.exe in " + m_folder + " could not be started (error " +
                        std::to_string(GetLastError()) + ")");
        }
        const DWORD pid = m_process.dwProcessId;
        if (!WaitFor(kStartMs, [&] { return (m_dialog = FindLoginDialog(pid)) != nullptr; }))
            return Fail("no login dialog within " + std::to_string(kStartMs) + " ms");
        return Reached(kStageLoginDialog, m_dialog);
    }

    bool LogIn()
    {
        HWND page = AccountPage(m_dialog);
        // The typing goes to the edit window inside the account box, not to the box itself.
        HWND account = FindWindowExA(GetDlgItem(page, IDC_TAB_ACCOUNT), nullptr, "Edit", nullptr);
        HWND password = GetDlgItem(page, IDC_TAB_PASSWORD);
        if (!account || !password)
            return Fail("the login dialog has no account or password field");
        // Typed as the keyboard does, so that the box and the dialog see it.
        SendMessageA(account, EM_SETSEL, 0, -1);
        for (const char* ch = "demo"; *ch; ++ch)
            SendMessageA(account, WM_CHAR, static_cast<WPARAM>(*ch), 0);
        SendMessageA(password, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("demo123"));
        // Posted, so the test can go on polling while the lobby handles the login. The texts above
        // were sent, so they are in place before this command is handled.
        PostMessageA(m_dialog, WM_COMMAND, MAKEWPARAM(IDC_LOGIN_OK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(m_dialog, IDC_LOGIN_OK)));
        return ReachFrame();
    }

    // The frame once the login dialog has gone.
    bool ReachFrame()
    {
        const DWORD pid = m_process.dwProcessId;
        HWND view = nullptr;
        const bool shown = WaitFor(kLoginMs, [&] {
            // Searched anew on each poll, and it counts when several things hold at once: the
            // frame is maximised, the login dialog is destroyed, a browser window of some size
            // shows, and the log names the home page.
            m_frame = FindProcessWindow(pid, &IsMainFrame);
            if (!m_frame || !IsZoomed(m_frame) || IsWindow(m_dialog))
                return false;
            view = ShownDescendant(m_frame, "Internet Explorer_Server");
            return view && ReadFile(m_browserLog).find("home.html") != std::string::npos;
        });
        if (!shown) {
            return Fail("no maximised main frame showing the home page within " +
                        std::to_string(kLoginMs) + " ms (browser log: \"" +
                        ReadFile(m_browserLog) + "\")");
        }
        return Reached(kStageLoggedIn, m_frame);
    }

    // The reminder that follows the login: its lines read, then "关闭".
    bool CloseReminder()
    {
        const DWORD pid = m_process.dwProcessId;
        HWND reminder = nullptr;
        if (!WaitFor(kLoginMs, [&] { return (reminder = FindProcessWindow(pid, &IsReminder)); }))
            return Fail("no security reminder after the login within " +
                        std::to_string(kLoginMs) + " ms");
        // Read before the dialog is closed, since its texts go with it.
        m_report.reminderLines = ReminderLines(reminder);
        m_report.configUserId = IniValue(m_folder + "config.ini", "UserKey", "user1id");
        if (!Reached(kStageReminder, reminder))
            return false;
        PostMessageA(reminder, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(reminder, IDCANCEL)));
        if (!WaitFor(kPageMs, [&] { return !IsWindow(reminder); }))
            return Fail("the security reminder stayed after \"关闭\"");
        return true;
    }

    // Types into a control of another process as WM_SETTEXT does.
    static void SetText(HWND page, int id, const char* text)
    {
        // The system carries the text of WM_SETTEXT over to the other process; a pointer inside a
        // private message would mean nothing there.
        SendMessageA(GetDlgItem(page, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    }

    bool WaitForPage(HWND wizard, int index, HWND* page)
    {
        // `page` is updated on each poll, so on success it is the page with the wanted index,
        // ready for SetText.
        if (WaitFor(kPageMs, [&] { return ShownPage(wizard, page) == index; }))
            return true;
        return Fail("the wizard did not show page " + std::to_string(index) + " (it shows " +
                    std::to_string(ShownPage(wizard, page)) + ")");
    }

    bool PressWizard(HWND wizard, int id)
    {
        // Posted to the wizard, which owns the buttons, while the fields belong to the page. The
        // callers find out what the press did by waiting for the next page.
        PostMessageA(wizard, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(wizard, id)));
        return true;
    }

    bool Register(const std::string& userName)
    {
        HWND page = AccountPage(m_dialog);
        // The register button belongs to the account page, so the command goes there and not to
        // the login dialog.
        PostMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_TAB_REGISTER, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_TAB_REGISTER)));
        const DWORD pid = m_process.dwProcessId;
        HWND wizard = nullptr;
        if (!WaitFor(kPageMs, [&] { return (wizard = FindProcessWindow(pid, &IsWizard)); }))
            return Fail("no registration wizard after \"免费注册\"");
        HWND shown = nullptr;
        if (!WaitForPage(wizard, 0, &shown) || !Reached("regist-page-0", wizard))
            return false;
        PressWizard(wizard, IDC_REGIST_NEXT);
        if (!WaitForPage(wizard, 1, &shown))
            return false;
        SetText(shown, IDC_REG_NAME, userName.c_str());
        SetText(shown, IDC_REG_PASSWORD, "tour1234");
        SetText(shown, IDC_REG_CONFIRM, "tour1234");
        SetText(shown, IDC_REG_REAL_NAME, "李四");
        SetText(shown, IDC_REG_ID_CARD, "440301199006151236");
        SetText(shown, IDC_REG_MOBILE, "13900000000");
        SetText(shown, IDC_REG_QQ, "54321");
        if (!Reached("regist-page-1", wizard))
            return false;
        // Pages 2 and 3 are passed without input: one press leads to page 2, the next to page 3,
        // and each is photographed before going on.
        for (int index = 2; index <= 3; ++index) {
            PressWizard(wizard, IDC_REGIST_NEXT);
            if (!WaitForPage(wizard, index, &shown) ||
                !Reached(("regist-page-" + std::to_string(index)).c_str(), wizard))
                return false;
        }
        PressWizard(wizard, IDC_REGIST_NEXT);  // "注册(&N)"
        // The notice, page 4, may show before the result; it does not match 5, so the wait just
        // continues through it.
        if (!WaitForPage(wizard, 5, &shown))
            return false;
        // Taken from the result page while it exists, because the last press below ends the
        // wizard.
        m_report.registeredName = TextOf(GetDlgItem(shown, IDC_REG_RESULT_NAME));
        m_report.registeredId = TextOf(GetDlgItem(shown, IDC_REG_RESULT_ID));
        if (!Reached("regist-page-5", wizard))
            return false;
        PressWizard(wizard, IDCANCEL);  // "登录(&C)"
        return true;
    }

    bool PressExit()
    {
        // What the caption bar sends its frame when "退出" is clicked.
        HWND bar = GetDlgItem(m_frame, kCaptionBarId);
        PostMessageA(m_frame, WM_COMMAND, MAKEWPARAM(kExitCommand, 0),
                     reinterpret_cast<LPARAM>(bar));
        const DWORD pid = m_process.dwProcessId;
        // Both must hold in the same poll, the advert shown and the frame destroyed; an advert
        // over a frame that is still there is not enough.
        if (!WaitFor(kAdvertMs, [&] {
                m_advert = FindProcessWindow(pid, &IsAdvert);
                return m_advert && !IsWindow(m_frame);
            }))
            return Fail("no logout advert after the frame within " + std::to_string(kAdvertMs) +
                        " ms");
        RECT popup, button;
        GetWindowRect(m_advert, &popup);
        GetWindowRect(GetDlgItem(m_advert, kAdvertCloseId), &button);
        // Turns screen coordinates into the popup's own. With the popup at (500, 400), a button at
        // (746, 403, 797, 424) becomes (246, 3, 297, 24), which is the expected place.
        OffsetRect(&button, -popup.left, -popup.top);
        if (popup.right - popup.left != kAdvertSize || popup.bottom - popup.top != kAdvertSize)
            return Fail("the logout advert is not 300 x 300");
        if (!EqualRect(&button, &kAdvertButton))
            return Fail("the advert's close button is not at (246, 3, 297, 24)");
        if (!Reached(kStageAdvert, m_advert))
            return false;
        // The button's dark edge shows over the page in its left part (its
        // right end lies over the page's scroll bar).
        const RECT edge = {kAdvertButton.left, kAdvertButton.top, kAdvertButton.left + 30,
                           kAdvertButton.bottom};
        // Runs after Reached has seen the popup painted. The strip is 30 x 21, so at least 20 of
        // its 630 pixels must be dark. The popup's corner has to lie on the screen for the strip
        // to be at the right place.
        ScreenArea area;
        if (!area.Capture(popup) || area.DarkPixels(edge) < 20)
            return Fail("the advert's close button does not show over the page");
        return true;
    }

    bool CloseAdvert()
    {
        PostMessageA(GetDlgItem(m_advert, kAdvertCloseId), BM_CLICK, 0, 0);
        if (WaitForSingleObject(m_process.hProcess, kExitMs) != WAIT_OBJECT_0)
            return Fail("the lobby still runs " + std::to_string(kExitMs) +
                        " ms after the advert's close button");
        // Read after the wait has succeeded; for a running process the call would give
        // STILL_ACTIVE instead of a real code.
        GetExitCodeProcess(m_process.hProcess, &m_report.exitCode);
        if (m_report.exitCode != 0)
            return Fail("the lobby ended with exit code " + std::to_string(m_report.exitCode));
        // Checked last, when the lobby itself has ended, so that what it started has had the
        // lobby's whole shutdown to go away.
        if (const int left = ChildrenLeft(m_process.dwProcessId))
            return Fail(std::to_string(left) + " process(es) started by the lobby still run");
        return true;
    }

    std::string m_folder, m_prefix, m_browserLog;
    PROCESS_INFORMATION m_process = {};
    HWND m_dialog = nullptr, m_frame = nullptr, m_advert = nullptr;
    TourReport m_report;
};

bool CopyTree(const std::string& from, const std::string& to)
{
    // Left out by bare name at any depth and without regard to case. Without the ini files the
    // copy does not take over settings stored in the source folder.
    static const char* const kLeftOut[] = {"config.ini", "setting.ini", "favourite.ini",
                                           "keepalive.exe", "tour_driver.exe"};
    WIN32_FIND_DATAA found;
    // Both paths must end in a backslash, as names are appended directly. `to` itself must exist:
    // the loop creates the folders below it, not the top one.
    HANDLE search = FindFirstFileA((from + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..")
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A folder that exists already is fine. `ok` comes last, so an earlier failure does
            // not keep this folder from being copied.
            ok = (CreateDirectoryA((to + name).c_str(), nullptr) ||
                  GetLastError() == ERROR_ALREADY_EXISTS) &&
                CopyTree(from + name + "\\", to + name + "\\") && ok;
            continue;
        }
        const auto endsWith = [&](const char* tail) {
            const size_t n = std::strlen(tail);
            // The length is checked first, or a name shorter than the tail would make the pointer
            // start before the name.
            return name.size() >= n && _stricmp(name.c_str() + name.size() - n, tail) == 0;
        };
        bool leftOut = endsWith("_test.exe") || endsWith("_bench.exe") ||
            endsWith("_bench_client.exe");
        for (const char* file : kLeftOut)
            leftOut = leftOut || _stricmp(name.c_str(), file) == 0;
        if (!leftOut)
            ok = CopyFileA((from + name).c_str(), (to + name).c_str(), FALSE) && ok;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return ok;
}

}  // namespace

bool CopyProgramFolder(const std::string& from, const std::string& to)
{
    return CopyTree(from, to);
}

void RemoveProgramFolder(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    // The path must end in a backslash and must not be empty: "" would search the current
    // directory and delete what is in it. The recursion adds the backslash itself.
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            if (name == "." || name == "..")
                continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveProgramFolder(folder + name + "\\");
            else
                DeleteFileA((folder + name).c_str());
        } while (FindNextFileA(search, &found));
        // The search has to be closed before the folder is removed, since an open one keeps it in
        // use. RemoveDirectoryA takes an empty folder only, so a file that could not be deleted
        // leaves its folder in place.
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}

HWND FindProcessWindow(DWORD pid, WindowTest accept, void* context)
{
    // `context` goes to the test unchanged. The result is null when no visible window of the
    // process passes.
    Search search = {pid, accept, context, nullptr};
    EnumWindows(&SearchStep, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND FindLoginDialog(DWORD pid)
{
    return FindProcessWindow(pid, &IsLoginDialog);
}

bool SaveScreenPng(const RECT& rect, const std::string& path)
{
    // The PNG encoder of GDI+.
    static const CLSID kPngEncoder = {
        0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
    // Declared before the GDI+ image made from its bitmap, so it outlives that image.
    ScreenArea area;
    if (!area.Capture(rect))
        return false;
    bool saved = false;
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) {
        {
            // The inner block destroys the image before GdiplusShutdown, after which GDI+ objects
            // must no longer be touched.
            Gdiplus::Bitmap image(area.Bitmap(), nullptr);
            // Widens byte by byte, which is right for plain ASCII paths.
            const std::wstring wide(path.begin(), path.end());
            saved = image.Save(wide.c_str(), &kPngEncoder, nullptr) == Gdiplus::Ok;
        }
        Gdiplus::GdiplusShutdown(token);
    }
    return saved;
}

TourReport RunTour(const std::string& programFolder, const std::string& shotPrefix)
{
    // The temporary Tour is destroyed at the end of this statement, so the lobby has been ended or
    // told to terminate by the time the caller has the report.
    return Tour(programFolder, shotPrefix).Run();
}

TourReport RunRegistrationTour(const std::string& programFolder, const std::string& shotPrefix,
                               const std::string& userName)
{
    return Tour(programFolder, shotPrefix).RunRegistration(userName);
}

bool WaitFor(DWORD limitMs, const std::function<bool()>& ready)
{
    const DWORD start = GetTickCount();
    for (;;) {
        // Asked before the time is checked, so `ready` runs at least once even with a limit of 0,
        // and once more after the last sleep.
        if (ready())
            return true;
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // it is 0x20, 32 ms. Time spent inside `ready` counts, so a slow check can run past the
        // limit.
        if (GetTickCount() - start >= limitMs)
            return false;
        Sleep(20);
    }
}

}  // namespace tour
