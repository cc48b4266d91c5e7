// CFrameWnd: a top-level window of the framework's class. Closing it
// destroys it; when it is the application's main window the message loop
// ends with it.
#pragma once

#include "fx/wnd.h"

class FX_API CFrameWnd : public CWnd {
public:
    bool Create(const char* title, DWORD style, const RECT& rect, HWND parent = nullptr,
                DWORD exStyle = 0);

protected:
    bool ProcessWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    virtual void OnClose();
    void PostNcDestroy() override;
};
