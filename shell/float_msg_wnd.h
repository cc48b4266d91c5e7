// CFloatMsgWnd: the small always-on-top window that rises from the lower
// right corner of the screen with the rooms' system messages. One per
// content window; it keeps the messages since it was last shown and pages
// through them with two windowless image buttons whose images, like the
// bar's, come from the current theme.
#pragma once

#include "fx/geometry.h"
#include "fx/string.h"
#include "fx/wnd.h"
#include "shell/controls/skin_bitmap_btn.h"
#include "shell/skin_listener.h"

#include <windows.h>

#include <vector>

class CFloatMsgWnd : public CWnd, public CSkinChangeListener {
public:
    static constexpr UINT kRiseTimer = 1;
    static constexpr UINT kRiseMs = 100;
    static constexpr int kRiseStep = 20;
    static constexpr int kBarTop = 106;
    static constexpr int kDefaultBarHeight = 26;
    static constexpr COLORREF kTextColour = 0xFF0000;   // blue
    static constexpr COLORREF kTitleColour = 0x1167FF;  // red FF, green 67, blue 11

    CFloatMsgWnd();
    ~CFloatMsgWnd() override;

    // The screen rectangle in which the window is fully shown.
    void SetShowRect(int left, int top, int right, int bottom);
    // A hidden, ownerless, topmost tool popup with a caption, 10 x 10 at
    // the screen origin.
    bool Create();

    // Starts a fresh showing when hidden (the rise), else appends.
    void AddMessage(CString title, CString text);
    void Hide();

    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override;

    // Read-outs.
    int GetMessageCount() const { return static_cast<int>(m_messages.size()); }
    int GetCurrentIndex() const { return m_current; }
    bool IsShowing() const { return m_showing; }
    CString GetPageText() const;
    // The title and text of message i (0 first).
    CString GetMessageTitle(int i) const { return m_messages.at(static_cast<size_t>(i)).title; }
    CString GetMessageText(int i) const { return m_messages.at(static_cast<size_t>(i)).text; }
    const CRect& GetShowRect() const { return m_showRect; }
    const CRect& GetPageTextRect() const { return m_pageRect; }
    int GetBarHeight() const { return m_barHeight; }
    HBITMAP GetBarImage() const { return m_bar; }
    const CSkinBitmapBtn& GetPrevButton() const { return m_prev; }
    const CSkinBitmapBtn& GetNextButton() const { return m_next; }

protected:
    FX_DECLARE_MESSAGE_MAP()
    int OnCreate(LPCREATESTRUCTA create);
    void OnDestroy();
    void OnPaint();
    void OnTimer(UINT_PTR id);
    void OnClose();
    void OnPrevious();
    void OnNext();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);

private:
    struct Message {
        CString title;
        CString text;
    };

    void UpdateButtons();
    void Layout();
    void ApplyAttributes(const CString& list);
    void DeleteBar();

    CRect m_showRect;
    CRect m_windowRect;
    CRect m_pageRect;
    bool m_showing = false;
    HFONT m_font = nullptr;
    CSkinBitmapBtn m_prev;
    CSkinBitmapBtn m_next;
    std::vector<CSkinBitmapBtn*> m_buttons;
    HBITMAP m_bar = nullptr;
    int m_barHeight = kDefaultBarHeight;
    std::vector<Message> m_messages;
    int m_current = 0;
};
