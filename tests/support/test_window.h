// A hidden top-level window for tests, whose messages go to a replaceable
// handler; everything else goes to DefWindowProc.
#pragma once

#include <windows.h>

#include <functional>

// Owns one window from construction to destruction. The window keeps a raw pointer to this object,
// so the object can be neither copied nor moved. A handler that returns true consumes the message
// and answers with *result; false passes it on.
class CTestWindow {
public:
    using Handler =
        std::function<bool(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)>;

    CTestWindow()
    {
        // The static local registers the class on the first construction only, since a second
        // registration of the same name would fail.
        static ATOM atom = Register();
        m_hwnd = CreateWindowExA(0, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(atom)), "",
                                 WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), this);
    }
    ~CTestWindow() { Destroy(); }
    CTestWindow(const CTestWindow&) = delete;
    CTestWindow& operator=(const CTestWindow&) = delete;

    HWND Get() const { return m_hwnd; }
    void OnMessage(Handler handler) { m_handler = std::move(handler); }

    void Destroy()
    {
        // The window may already be gone, for instance after DefWindowProcA handled a WM_CLOSE.
        if (m_hwnd && IsWindow(m_hwnd))
            DestroyWindow(m_hwnd);
        m_hwnd = nullptr;
    }

private:
    static ATOM Register()
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "LobbyCoreTestWindow";
        return RegisterClassA(&wc);
    }

    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // The object pointer given to CreateWindowExA arrives here. Messages sent earlier, such as
        // WM_GETMINMAXINFO, find a null pointer and take the default path; the rest of creation
        // does too, as no handler is set yet.
        if (message == WM_NCCREATE) {
            auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
            SetWindowLongPtrA(hwnd, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<CTestWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        // The pointer was read above, so the handler still sees this last message.
        if (message == WM_NCDESTROY)
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        LRESULT result = 0;
        if (self && self->m_handler && self->m_handler(message, wParam, lParam, &result))
            return result;
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }

    HWND m_hwnd = nullptr;
    Handler m_handler;
};

// Dispatches whatever is queued for this thread, leaving WM_QUIT in place.
inline void DrainMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE) && msg.message != WM_QUIT) {
        PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
        DispatchMessageA(&msg);
    }
}
