// The room's one-line notice strip at the top of the table area: painted by
// its host onto the host's off-screen picture over a copy of what lies
// behind it, with the background colour blended in at the strip's alpha.
#pragma once

#include "fx/geometry.h"

#include <windows.h>

#include <string>
#include <vector>

class CRoomNoticeLine {
public:
    struct Message {
        std::string title;
        std::string text;
        int showTime;  // ms
        int kind;      // 0 system, 1 custom
    };

    CRoomNoticeLine();
    ~CRoomNoticeLine();
    CRoomNoticeLine(const CRoomNoticeLine&) = delete;
    CRoomNoticeLine& operator=(const CRoomNoticeLine&) = delete;

    void Init(const RECT& strip) { m_rect = CRect(strip); }
    void AddMsg(const char* title, const char* text, int showTime, int kind);
    // Colours of a kind's text and title; a value of -1 leaves it.
    void SetMsgColor(int kind, COLORREF text, COLORREF link);
    void SetBkColor(COLORREF colour) { m_back = colour; }
    void SetAlpha(int alpha) { m_alpha = alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha); }

    COLORREF GetTextColor(int kind) const { return m_text[kind == 1 ? 1 : 0]; }
    COLORREF GetLinkColor(int kind) const { return m_link[kind == 1 ? 1 : 0]; }
    COLORREF GetBkColor() const { return m_back; }
    int GetAlpha() const { return m_alpha; }
    const CRect& GetRect() const { return m_rect; }
    const std::vector<Message>& GetMessages() const { return m_messages; }

    // The strip over background (a copy of the picture behind it, same
    // coordinates as target), then the newest message.
    void Paint(HDC target, HDC background);
    bool HitTest(POINT point) const { return ::PtInRect(&m_rect, point) != FALSE; }
    // True when the press lies on the strip (the strip takes it).
    bool OnLButtonDown(POINT point) const { return HitTest(point); }
    void OnMouseLeave() { }

private:
    CRect m_rect;
    std::vector<Message> m_messages;
    COLORREF m_text[2];
    COLORREF m_link[2];
    COLORREF m_back = RGB(0, 0, 0);
    int m_alpha = 128;
    HFONT m_font = nullptr;
};
