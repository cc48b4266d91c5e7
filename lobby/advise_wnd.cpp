// The logout advert: a borderless popup showing the page in the browser
// stand-in, with a close button, after the main loop has ended.
#include "outside/browser/include/web_browser.h"
#include "lobby/lobby_app.h"
#include "shell/controls/skin_images.h"
#include "shell/skin_engine.h"

namespace {

constexpr UINT_PTR kAdviseTimer = 1;
WNDPROC g_staticProc = nullptr;

// A button sends WM_COMMAND straight to its parent's procedure, so the loop in ShowAdviseWindow
// never sees the click in the queue. The quit message posted here is what ends that loop.
LRESULT CALLBACK AdviseWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The close button's click.
    if (msg == WM_COMMAND && HIWORD(wParam) == 0)
        PostQuitMessage(0);
    return DefWindowProcA(window, msg, wParam, lParam);
}

// Without a loaded engine this does nothing and the window keeps its plain look.
void SkinWindow(HWND window, const char* key)
{
    CSkinEngine* engine = GetSkinImageEngine();
    if (engine && engine->GetHandle() && engine->SkinEngineSkinWindow)
        engine->SkinEngineSkinWindow(window, engine->GetHandle(), key, 0);
}

}  // namespace

// Blocks in its own message loop until the close button, the timeout or a quit message, and
// returns which way it ended. Everything it creates is destroyed before it returns.
int ShowAdviseWindow(const char* url, const RECT& rect, const RECT& buttonRect, int timeoutMs)
{
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    HWND popup = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "SkinWnd",
                                 WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                 rect.left, rect.top, width, height, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    if (!popup)
        return ADVISE_NO_POPUP;
    g_staticProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(popup, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AdviseWndProc)));
    const UINT raise = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE;
    SetWindowPos(popup, HWND_TOP, 0, 0, 0, 0, raise);
    // A timeout of -1 sets no timer, so the popup stays until it is closed.
    if (timeoutMs != -1)
        SetTimer(popup, kAdviseTimer, static_cast<UINT>(timeoutMs), nullptr);

    CWebBrowser browser;
    RECT inner = {0, 0, width, height};
    if (!browser.Create(popup, inner, 0)) {
        // Destroying the popup also ends its timer.
        DestroyWindow(popup);
        return ADVISE_NO_BROWSER;
    }
    // The host clips its siblings, so that the page drawn after the close
    // button is made never paints over it.
    HWND host = browser.GetWindow();
    SetWindowLongPtrA(host, GWL_STYLE,
                      GetWindowLongPtrA(host, GWL_STYLE) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    ShowWindow(host, SW_SHOW);
    browser.Navigate(url);

    HWND button = CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                                  buttonRect.left, buttonRect.top,
                                  buttonRect.right - buttonRect.left,
                                  buttonRect.bottom - buttonRect.top, popup,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kAdviseCloseId)),
                                  GetModuleHandleA(nullptr), nullptr);
    if (button) {
        // The button and the browser's host are siblings; the button must be on top for the host's
        // clipping to spare its area.
        SetWindowPos(button, HWND_TOP, 0, 0, 0, 0, raise);
        UpdateWindow(button);
        InvalidateRect(button, nullptr, TRUE);
    }
    SkinWindow(popup, "NoBorderWnd");
    if (button)
        SkinWindow(button, "Logout.Advise.Button");

    // Stands for every end but the timeout: a quit message leaves it unchanged.
    int result = ADVISE_CLOSED;
    MSG msg;
    for (;;) {
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0)
            break;
        if (msg.hwnd == popup) {
            // Posted system commands are dropped here, so the popup does not act on them.
            if (msg.message == WM_SYSCOMMAND)
                continue;
            // Taken straight from the queue and never dispatched.
            if (msg.message == WM_TIMER && msg.wParam == kAdviseTimer) {
                result = ADVISE_TIMED_OUT;
                break;
            }
        }
        DispatchMessageA(&msg);
    }
    KillTimer(popup, kAdviseTimer);
    // Both windows are hidden first, so that the teardown is not seen. The browser then goes
    // before the popup that hosts it.
    ShowWindow(browser.GetWindow(), SW_HIDE);
    ShowWindow(popup, SW_HIDE);
    browser.Destroy();
    DestroyWindow(popup);
    return result;
}
