// CHyperLink: a dialog's static text control drawn as a link that opens its
// address with the shell when clicked and then tells its parent. Only web
// addresses (http, https) are ever handed to the shell.
// CHostWnd: a plain child window whose child with id 5 fills it.
#pragma once

#include "fx/controls.h"
#include "fx/gdi.h"

#include <windows.h>

// How a link opens its address; tests replace it to see what would open.
// The address has passed IsOpenableLinkAddress.
using LinkShellOpenFn = void (*)(const char* address);
// Installs an opener (null puts the shell's back) and returns the previous one.
LinkShellOpenFn SetLinkShellOpen(LinkShellOpenFn open);

class CHyperLink : public CStatic {
public:
    enum { kLeaveTimer = 1001 };

    CHyperLink();
    ~CHyperLink() override;

    void SetLinkText(const char* text);
    void SetLinkURL(const char* address);
    void SetBkColor(COLORREF colour) { m_bkColour = colour; }
    void SetLinkFont(const LOGFONTA& font);

    // Binds the static control: owner-drawn with the notify style, the
    // disabled flag from its style, the tooltip with the address.
    bool SubclassWindow(HWND window);
    bool SubclassDlgItem(UINT id, HWND parent);

    BOOL PreTranslateMessage(MSG* msg) override;

    const char* GetLinkText() const { return m_text; }
    const char* GetLinkURL() const { return m_address; }
    bool IsHovering() const { return m_hover; }
    bool IsPressed() const { return m_pressed; }
    bool IsDisabledLink() const { return m_disabled; }
    HWND GetToolTip() const { return m_toolTip.GetSafeHwnd(); }
    // The colours the link drew its text and underline with last time.
    COLORREF GetLastTextColour() const { return m_lastTextColour; }
    COLORREF GetLastUnderlineColour() const { return m_lastUnderlineColour; }

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    LRESULT OnEnable(WPARAM wParam, LPARAM lParam);
    void OnPaint();
    void OnMouseMove(UINT flags, CPoint point);
    LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);
    void OnTimer(UINT_PTR id);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    LRESULT OnLButtonDblClk(WPARAM wParam, LPARAM lParam);
    LRESULT OnCaptureChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnDrawItem(WPARAM wParam, LPARAM lParam);

    FX_DECLARE_MESSAGE_MAP()

private:
    void SetUp();
    void SetHandCursor();
    void RestoreCursor();
    bool CursorOverLink() const;
    void OpenAddress() const;
    static char* Copy(const char* text);

    char* m_text = nullptr;
    char* m_address = nullptr;
    BOOL m_openOnClick = TRUE;
    CFont m_font;
    COLORREF m_normalColour = 0xFF0000;
    COLORREF m_hoverColour = 0x0000FF;
    COLORREF m_pressedColour = 0xE100C8;
    COLORREF m_bkColour;
    HCURSOR m_savedCursor = nullptr;
    HCURSOR m_handCursor = nullptr;
    CToolTipCtrl m_toolTip;
    bool m_disabled = false;
    bool m_hover = false;
    bool m_pressed = false;
    bool m_resizing = false;
    bool m_setUp = false;
    CRect m_pressedRect;
    COLORREF m_lastTextColour = CLR_INVALID;
    COLORREF m_lastUnderlineColour = CLR_INVALID;
};

class CHostWnd : public CWnd {
public:
    enum { kHostedChildId = 5 };

protected:
    void OnSize(UINT type, int cx, int cy);
    BOOL OnEraseBkgnd(HDC dc);

    FX_DECLARE_MESSAGE_MAP()
};
