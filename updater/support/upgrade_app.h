// The library's application object. It starts GDI+ for the dialogs that
// draw with it, never while the library is being loaded (GDI+ must not be
// started under the loader lock): each dialog run takes a start-up token
// and returns it when it ends, and the last token returned shuts GDI+ down.
#pragma once

#include "compat/handles.h"

class CUpgradeApp {
public:
    static CUpgradeApp& Instance();

    // Takes one start-up token, starting GDI+ when no token is out. False
    // (and no token) when GDI+ cannot be started.
    bool StartGdiplus();
    // Returns a token taken by StartGdiplus; the last one shuts GDI+ down.
    void EndGdiplus();
    bool GdiplusRunning();

private:
    CUpgradeApp() = default;
    CUpgradeApp(const CUpgradeApp&) = delete;
    CUpgradeApp& operator=(const CUpgradeApp&) = delete;

    CLock m_lock;  // guards the two members below
    ULONG_PTR m_gdiplusToken = 0;
    unsigned m_tokensOut = 0;
};

// A start-up token held for the length of one dialog run.
class CGdiplusToken {
public:
    CGdiplusToken() : m_held(CUpgradeApp::Instance().StartGdiplus()) { }
    ~CGdiplusToken()
    {
        if (m_held)
            CUpgradeApp::Instance().EndGdiplus();
    }
    CGdiplusToken(const CGdiplusToken&) = delete;
    CGdiplusToken& operator=(const CGdiplusToken&) = delete;

    bool Held() const { return m_held; }

private:
    bool m_held;
};
