// CSkinHtmlView: the lobby's borderless, self-framing browser view, a
// window of our framework hosting the browser stand-in. It draws its own
// 1-pixel border rings (outer colour, inner colour or none), gives the
// browser its UI flags (no 3-D border, or no scroll bars at all), never
// erases its background, and hooks the browser's inner window
// ("Internet Explorer_Server") with CMyWnd so that it never erases either.
// Base of the lobby's browser views; the login dialog uses it as is.
#pragma once

#include "fx/wnd.h"
#include "outside/browser/include/web_browser.h"

#include <stdint.h>
#include <windows.h>

// Subclasses the browser's inner window: it never erases its background.
class CMyWnd : public CWnd {
    FX_DECLARE_MESSAGE_MAP()
    BOOL OnEraseBkgnd(HDC dc);
};

class CSkinHtmlView : public CWnd {
public:
    CSkinHtmlView();
    ~CSkinHtmlView() override;

    // Creates the view as a child of the parent. WS_BORDER in the style
    // becomes the extended style WS_EX_CLIENTEDGE (the view's frame is
    // then drawn by the view itself).
    bool Create(DWORD style, const RECT& rect, HWND parent, UINT id);

    // Outer ring colour and inner ring colour (-1: no inner ring); the
    // frame is recomputed.
    void SetBorderColors(COLORREF outer, COLORREF inner);
    void SetBorder(uint8_t on);
    uint8_t GetBorder() const { return m_border; }
    // 1: pages get no scroll bars (the default); 0: the browser's own.
    void SetNoScroll(uint32_t flag) { m_noScroll = flag; }

    bool Navigate(const char* url);
    bool GoBack() { return m_browser.GoBack(); }
    bool GoForward() { return m_browser.GoForward(); }
    void Stop() { m_browser.Stop(); }
    void Refresh() { m_browser.Refresh(); }

    CWebBrowser& GetBrowser() { return m_browser; }
    COLORREF GetOuterBorderColor() const { return m_outerBorderColor; }
    COLORREF GetInnerBorderColor() const { return m_innerBorderColor; }
    uint32_t GetNoScroll() const { return m_noScroll; }
    // The hooked inner window; null until the first resize found it.
    HWND GetHookedWindow() const { return m_hookedWnd; }

    // The UI flags the view gives the browser for a document.
    virtual DWORD OnGetHostInfo(DWORD flags) const;

protected:
    // Browser events, in the order the browser posts them; the base does
    // nothing.
    virtual void OnNavigateComplete2(const char* url);
    virtual void OnDocumentComplete(const char* url);
    virtual void OnCommandStateChange(UINT command, bool enable);

    FX_DECLARE_MESSAGE_MAP()
    int OnCreate(LPCREATESTRUCTA create);
    void OnDestroy();
    LRESULT OnNcCalcSize(WPARAM wParam, LPARAM lParam);
    void OnNcPaint(HRGN region);
    BOOL OnEraseBkgnd(HDC dc);
    LRESULT OnMouseActivate(WPARAM wParam, LPARAM lParam);
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnHostInfo(WPARAM wParam, LPARAM lParam);
    LRESULT OnBrowserEvent(WPARAM wParam, LPARAM lParam);

private:
    void HookInnerWindow();
    void RecalcFrame();

    CWebBrowser m_browser;
    uint8_t m_border = 1;
    COLORREF m_outerBorderColor = 255;
    COLORREF m_innerBorderColor = 0xFFFF00;
    CMyWnd m_innerWnd;
    HWND m_hookedWnd = nullptr;
    uint32_t m_noScroll = 1;
    bool m_hookTried = false;
};
