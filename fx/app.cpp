#include "fx/app.h"

#include <cassert>

namespace {
CWinApp* g_app = nullptr;
}

CWinApp* FxGetApp()
{
    return g_app;
}

CWinApp::CWinApp()
{
    assert(!g_app);
    g_app = this;
}

CWinApp::~CWinApp()
{
    if (g_app == this)
        g_app = nullptr;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

BOOL CWinApp::OnIdle(LONG count)
{
    if (count == 0 && m_pMainWnd && m_pMainWnd->IsWindow()) {
        m_pMainWnd->SendMessage(WM_FX_IDLEUPDATECMDUI);
        m_pMainWnd->SendMessageToDescendants(WM_FX_IDLEUPDATECMDUI);
    }
    return FALSE;
}

int CWinApp::Run()
{
    MSG msg;
    LONG idleCount = 0;
    for (;;) {
        while (!::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(idleCount++))
                break;
        }
        BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) {
            m_exitCode = got == 0 ? static_cast<int>(msg.wParam) : -1;
            break;
        }
        if (!FxPreTranslate(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        // Input and paint start a new idle round; timers and the like do not.
        if (msg.message != WM_TIMER && msg.message != WM_NULL)
            idleCount = 0;
    }
    return ExitInstance();
}

int CWinApp::ExitInstance()
{
    return m_exitCode;
}

int CWinApp::Start(HINSTANCE instance, const char* commandLine)
{
    m_hInstance = instance;
    m_lpCmdLine = commandLine ? commandLine : "";
    if (!InitInstance())
        return ExitInstance();
    return Run();
}
