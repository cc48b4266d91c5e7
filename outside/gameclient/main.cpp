// Demo game client: the program a game kind starts from the lobby. It links
// itself to the lobby over the loopback channel, shows the table it is told
// about and sends the requests a game sends. Switches (see demo_session.h)
// make it misbehave on purpose for the lobby's tests.
#include <winsock2.h>
#include <windows.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "outside/gameclient/demo_session.h"

namespace {

// Runs a small window on the main thread and the session on a second one, joined by window
// messages. WinMain parses the switches, creates the window, then starts SessionThread; the
// session reports back through CWindowView, which posts heap strings that OnText shows and frees.
// Button clicks go the other way, straight into the session's Send methods on the window's thread.
// Both sides meet in g_app, so its session pointer and the view's window must be set before the
// thread starts. Whichever side ends first, the message loop stops, the session is disconnected
// and its exit code becomes the program's.
enum : UINT {
    WM_DEMO_TITLE = WM_APP + 1,  // lParam: heap std::string, freed by the window
    WM_DEMO_TABLE = WM_APP + 2,  // lParam: heap std::string, freed by the window
    WM_DEMO_ENDED = WM_APP + 3,
};

enum : int {
    IDC_TABLE = 100,
    IDC_CHAT_TEXT,
    IDC_READY,
    IDC_LEAVE,
    IDC_CHAT,
    IDC_FRIENDS,
};

const char kWindowClass[] = "TevDemoGameWnd";

// Called while the session runs on its own thread. Texts are posted rather than sent, so the
// session goes on without waiting for the window's thread.
class CWindowView : public DemoView {
public:
    void SetWindow(HWND hwnd) { m_hwnd = hwnd; }
    void ShowTitle(const std::string& title) override { PostText(WM_DEMO_TITLE, title); }
    void ShowTable(const std::string& text) override { PostText(WM_DEMO_TABLE, text); }
    void SessionEnded() override { PostMessageA(m_hwnd, WM_DEMO_ENDED, 0, 0); }

private:
    void PostText(UINT message, const std::string& text)
    {
        // A posted copy belongs to the window. When allocation fails the update is dropped; when
        // posting fails, for example because the window is gone, the copy is freed here since
        // nobody else will receive it.
        auto* copy = new (std::nothrow) std::string(text);
        if (copy && !PostMessageA(m_hwnd, message, 0, reinterpret_cast<LPARAM>(copy)))
            delete copy;
    }
    HWND m_hwnd = nullptr;
};

struct App {
    CDemoSession* session = nullptr;
    CWindowView view;
    HWND table = nullptr;
    HWND chatText = nullptr;
};

App g_app;

DWORD WINAPI SessionThread(LPVOID param)
{
    const int code = g_app.session->Run(static_cast<HWND>(param));
    g_app.view.SessionEnded();
    return static_cast<DWORD>(code);
}

void OnCreate(HWND hwnd)
{
    auto child = [hwnd](const char* cls, const char* text, DWORD style, int x, int y, int w, int h,
                        int id) {
        return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, hwnd,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    };
    g_app.table = child("EDIT", "", WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY, 8, 8, 384,
                        200, IDC_TABLE);
    g_app.chatText = child("EDIT", "", WS_BORDER | ES_AUTOHSCROLL, 8, 216, 224, 24, IDC_CHAT_TEXT);
    child("BUTTON", "发送", BS_PUSHBUTTON, 240, 216, 72, 24, IDC_CHAT);
    child("BUTTON", "准备", BS_PUSHBUTTON, 8, 248, 72, 24, IDC_READY);
    child("BUTTON", "好友", BS_PUSHBUTTON, 88, 248, 72, 24, IDC_FRIENDS);
    child("BUTTON", "离开", BS_PUSHBUTTON, 168, 248, 72, 24, IDC_LEAVE);
}

void OnCommand(HWND hwnd, int id)
{
    switch (id) {
    case IDC_READY: g_app.session->SendReady(); break;
    case IDC_FRIENDS: g_app.session->SendGetFriends(); break;
    case IDC_CHAT: {
        char text[256] = {};
        GetWindowTextA(g_app.chatText, text, sizeof(text));
        // The field is cleared after a successful send, so text that could not be sent stays for
        // another try. An empty field sends nothing.
        if (text[0] && g_app.session->SendChat(text))
            SetWindowTextA(g_app.chatText, "");
        break;
    }
    case IDC_LEAVE:
        // The request has to go out before Disconnect closes the socket it travels on.
        g_app.session->SendLeave();
        g_app.session->Disconnect();
        DestroyWindow(hwnd);
        break;
    default: break;
    }
}

void OnText(HWND hwnd, UINT message, LPARAM lParam)
{
    auto* text = reinterpret_cast<std::string*>(lParam);
    if (message == WM_DEMO_TITLE)
        SetWindowTextA(hwnd, text->c_str());
    else
        SetWindowTextA(g_app.table, text->c_str());
    delete text;
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: OnCreate(hwnd); return 0;
    case WM_COMMAND: OnCommand(hwnd, LOWORD(wParam)); return 0;
    case WM_DEMO_TITLE:
    case WM_DEMO_TABLE: OnText(hwnd, message, lParam); return 0;
    case WM_DEMO_ENDED: DestroyWindow(hwnd); return 0;
    case WM_CLOSE:
        g_app.session->Disconnect();
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

// Switches from DEMOGAME_ARGS, for starts that pass no command line (the
// lobby starts games without one). Double quotes group words.
std::vector<std::string> SwitchesFromEnvironment()
{
    std::vector<std::string> args;
    char text[2048];
    const DWORD n = GetEnvironmentVariableA("DEMOGAME_ARGS", text, sizeof(text));
    // Zero means unset or empty, and a value too long for the buffer returns the size it would
    // need. Both give no switches, so a cut-off text is never parsed.
    if (n == 0 || n >= sizeof(text))
        return args;
    std::string current;
    bool quoted = false, any = false;
    // A quote marks the word as present even when nothing follows it, so a "b c" "" gives three
    // words: a, then b c, then an empty one. Runs of blanks add nothing, because any is false
    // between them.
    for (const char* p = text; *p; ++p) {
        if (*p == '"') {
            quoted = !quoted;
            any = true;
        } else if (*p == ' ' && !quoted) {
            if (any)
                args.push_back(current);
            current.clear();
            any = false;
        } else {
            current += *p;
            any = true;
        }
    }
    if (any)
        args.push_back(current);
    return args;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand)
{
    DemoOptions options;
    std::string error;
    std::vector<std::string> extra =
        __argc > 1 ? std::vector<std::string>() : SwitchesFromEnvironment();
    // Index 0 holds the program name, as in a normal argument list. The other pointers lead into
    // the strings of extra, which must stay unchanged until parsing is done.
    std::vector<char*> argv(1, __argv[0]);
    for (std::string& arg : extra)
        argv.push_back(&arg[0]);
    const bool parsed = __argc > 1
        ? ParseDemoOptions(__argc, __argv, &options, &error)
        : ParseDemoOptions(static_cast<int>(argv.size()), argv.data(), &options, &error);
    if (!parsed) {
        MessageBoxA(nullptr, error.c_str(), "游戏", MB_OK | MB_ICONINFORMATION);
        return DEMO_EXIT_USAGE;
    }
    CDemoSession session(options, &g_app.view);
    // Set before the window exists, because the window's handlers use the pointer without checking
    // it.
    g_app.session = &session;

    WNDCLASSA wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kWindowClass;
    RegisterClassA(&wc);
    // The title becomes the game's name once the lobby has told it.
    HWND hwnd = CreateWindowExA(0, kWindowClass, "游戏", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
                                CW_USEDEFAULT, CW_USEDEFAULT, 408, 316, nullptr, nullptr, instance,
                                nullptr);
    if (!hwnd)
        return DEMO_EXIT_USAGE;
    g_app.view.SetWindow(hwnd);
    ShowWindow(hwnd, showCommand);

    COwnedHandle thread(CreateThread(nullptr, 0, SessionThread, hwnd, 0, nullptr));
    if (!thread) {
        DestroyWindow(hwnd);
        return DEMO_EXIT_USAGE;
    }
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // Comes before the wait, so that a session still using the socket is told to stop. The wait
    // itself keeps the local session object alive until its thread has finished with it.
    session.Disconnect();
    WaitForSingleObject(thread.Get(), INFINITE);
    DWORD code = DEMO_EXIT_OK;
    GetExitCodeThread(thread.Get(), &code);
    // Messages still queued for the gone window carry heap texts.
    while (PeekMessageA(&msg, nullptr, WM_DEMO_TITLE, WM_DEMO_TABLE, PM_REMOVE))
        delete reinterpret_cast<std::string*>(msg.lParam);
    return static_cast<int>(code);
}
