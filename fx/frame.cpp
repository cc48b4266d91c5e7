/*
 * Turns WM_CLOSE into OnClose, which destroys the window unless overridden.
 */
#include "fx/frame.h"

#include "fx/app.h"

bool CFrameWnd::Create(const char* title, DWORD style, const RECT& rect, HWND parent, DWORD exStyle)
{
    return CreateEx(exStyle, nullptr, title, style, rect, parent, 0);
}

void CFrameWnd::OnClose()
{
    DestroyWindow();
}

bool CFrameWnd::ProcessWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (msg == WM_CLOSE) {
        OnClose();
        result = 0;
        return true;
    }
    return CWnd::ProcessWindowMessage(msg, wParam, lParam, result);
}

void CFrameWnd::PostNcDestroy()
{
    CWinApp* app = FxGetApp();
    // Clears the pointer before the base class finishes, so the application does not keep a
    // destroyed window, and ends the message loop with exit code 0.
    if (app && app->m_pMainWnd == this) {
        app->m_pMainWnd = nullptr;
        ::PostQuitMessage(0);
    }
    CWnd::PostNcDestroy();
}
