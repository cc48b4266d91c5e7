// CWinApp: the program's application object. Run is the main message loop:
// bound windows see each message first (PreTranslateMessage), and when the
// queue is empty OnIdle runs, whose first round sends the command-state
// update (WM_FX_IDLEUPDATECMDUI) to the main window and its children.
#pragma once

#include "fx/wnd.h"

class FX_API CWinApp {
public:
    CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;
    virtual ~CWinApp();

    CWnd* m_pMainWnd = nullptr;
    HINSTANCE m_hInstance = nullptr;
    const char* m_lpCmdLine = "";

    // FALSE ends the program at once (Run is not entered).
    virtual BOOL InitInstance();
    virtual int Run();
    // TRUE to be called again before waiting for the next message.
    virtual BOOL OnIdle(LONG count);
    // The program's exit code.
    virtual int ExitInstance();

    // The body of WinMain: InitInstance, Run, ExitInstance.
    int Start(HINSTANCE instance, const char* commandLine);

protected:
    int m_exitCode = 0;
};

// The one application object of the process, or null.
FX_API CWinApp* FxGetApp();
