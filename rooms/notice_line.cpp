/*
 * Stores the notices of a room's one-line strip and draws the newest of them. The host adds
 * messages and colours beforehand, then calls Paint with its off-screen picture. Paint works from
 * back to front: the picture behind, the blended background colour, the title, then the text in
 * the space the title leaves. Message kinds share two colour slots, and a kind other than 1 uses
 * slot 0.
 */
#include "rooms/notice_line.h"

namespace {

HFONT MakeNoticeFont()
{
    LOGFONTA font = {};
    ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    // A positive height asks GDI for a cell 12 units high; a negative one would measure the
    // characters without their internal leading.
    font.lfHeight = 12;
    return ::CreateFontIndirectA(&font);
}

}  // namespace

CRoomNoticeLine::CRoomNoticeLine()
    : m_text{RGB(255, 255, 255), RGB(255, 255, 255)},
      m_link{RGB(255, 220, 0), RGB(255, 220, 0)},
      m_font(MakeNoticeFont())
{
}

CRoomNoticeLine::~CRoomNoticeLine()
{
    if (m_font)
        ::DeleteObject(m_font);
}

void CRoomNoticeLine::AddMsg(const char* title, const char* text, int showTime, int kind)
{
    // A std::string must not be built from a null pointer, so null becomes an empty string.
    m_messages.push_back(Message{title ? title : "", text ? text : "", showTime, kind});
}

void CRoomNoticeLine::SetMsgColor(int kind, COLORREF text, COLORREF link)
{
    int k = kind == 1 ? 1 : 0;
    // RGB() leaves the top byte zero, so -1 (0xFFFFFFFF) cannot clash with a real colour.
    if (text != static_cast<COLORREF>(-1))
        m_text[k] = text;
    if (link != static_cast<COLORREF>(-1))
        m_link[k] = link;
}

void CRoomNoticeLine::Paint(HDC target, HDC background)
{
    int w = m_rect.Width(), h = m_rect.Height();
    if (w <= 0 || h <= 0)
        return;
    if (background)
        ::BitBlt(target, m_rect.left, m_rect.top, w, h, background, m_rect.left, m_rect.top,
                 SRCCOPY);
    HDC tint = ::CreateCompatibleDC(target);
    HBITMAP bitmap = ::CreateCompatibleBitmap(target, w, h);
    if (tint && bitmap) {
        HGDIOBJ old = ::SelectObject(tint, bitmap);
        RECT all = {0, 0, w, h};
        HBRUSH brush = ::CreateSolidBrush(m_back);
        ::FillRect(tint, &all, brush);
        ::DeleteObject(brush);
        // One constant alpha covers the whole strip: the default 128 gives about half background
        // colour, half picture.
        BLENDFUNCTION blend = {AC_SRC_OVER, 0, static_cast<BYTE>(m_alpha), 0};
        ::AlphaBlend(target, m_rect.left, m_rect.top, w, h, tint, 0, 0, w, h, blend);
        ::SelectObject(tint, old);
    }
    if (bitmap)
        ::DeleteObject(bitmap);
    if (tint)
        ::DeleteDC(tint);
    if (m_messages.empty())
        return;
    const Message& message = m_messages.back();
    int k = message.kind == 1 ? 1 : 0;
    HGDIOBJ oldFont = m_font ? ::SelectObject(target, m_font) : nullptr;
    ::SetBkMode(target, TRANSPARENT);
    RECT place = {m_rect.left + 6, m_rect.top, m_rect.right - 4, m_rect.bottom};
    std::string title = message.title + ":";
    ::SetTextColor(target, m_link[k]);
    ::DrawTextA(target, title.c_str(), -1, &place, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    // DT_CALCRECT draws nothing and only shrinks the copy to the title's width, so that the text
    // can start 4 pixels after it.
    RECT measured = place;
    ::DrawTextA(target, title.c_str(), -1, &measured,
                DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_CALCRECT);
    place.left = measured.right + 4;
    ::SetTextColor(target, m_text[k]);
    ::DrawTextA(target, message.text.c_str(), -1, &place,
                DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    if (oldFont)
        ::SelectObject(target, oldFont);
}
