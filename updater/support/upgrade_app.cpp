/*
 * Shares one GDI+ start-up among holders by counting tokens under m_lock.
 */
#include "updater/support/upgrade_app.h"

#include <objidl.h>

#include <gdiplus.h>

CUpgradeApp& CUpgradeApp::Instance()
{
    // Made on first use, so never while the library is being loaded.
    static CUpgradeApp app;
    return app;
}

bool CUpgradeApp::StartGdiplus()
{
    CLockHold hold(m_lock);
    if (m_tokensOut == 0) {
        Gdiplus::GdiplusStartupInput input;
        if (Gdiplus::GdiplusStartup(&m_gdiplusToken, &input, nullptr) != Gdiplus::Ok)
            return false;
    }
    // Counted only after a successful start, so a failed one leaves the count at 0 and the next
    // call tries again.
    ++m_tokensOut;
    return true;
}

void CUpgradeApp::EndGdiplus()
{
    CLockHold hold(m_lock);
    if (m_tokensOut == 0)
        return;
    // With two tokens out, the first return leaves GDI+ running.
    if (--m_tokensOut == 0) {
        Gdiplus::GdiplusShutdown(m_gdiplusToken);
        m_gdiplusToken = 0;
    }
}

bool CUpgradeApp::GdiplusRunning()
{
    CLockHold hold(m_lock);
    return m_tokensOut != 0;
}
