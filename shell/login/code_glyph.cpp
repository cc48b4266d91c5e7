/*
 * Draws one distorted character per cell for a picture code. Generate picks a random look and
 * font, and Draw paints the cell with it, then has Warp copy the pixels out, shift the rows and
 * add noise. The look stays in the glyph, so Draw without regenerate repeats the same cell. The
 * random values come through CodeRandom, whose seed sources can be replaced.
 */
#include "shell/login/code_glyph.h"

#include <intrin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

const double kPi = 3.14159265358979323846;

uint32_t CalendarSeconds()
{
    return static_cast<uint32_t>(std::time(nullptr));
}

uint32_t TimeStampLow()
{
    return static_cast<uint32_t>(__rdtsc());
}

// A COLORREF (0x00BBGGRR) as a 32-bit DIB pixel (0x00RRGGBB).
uint32_t DibPixel(COLORREF colour)
{
    return static_cast<uint32_t>(GetRValue(colour)) << 16 |
        static_cast<uint32_t>(GetGValue(colour)) << 8 | GetBValue(colour);
}

// A memory context holding a bottom-up 32-bit DIB section of w x h.
class CDibSurface {
public:
    CDibSurface(HDC compatible, int w, int h) : m_width(w), m_height(h)
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = h;  // positive: the first row in memory is the bottom one
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        m_dc = CreateCompatibleDC(compatible);
        void* bits = nullptr;
        m_bitmap =
            m_dc ? CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
        m_bits = static_cast<uint32_t*>(bits);
        if (m_bitmap)
            m_old = SelectObject(m_dc, m_bitmap);
    }
    ~CDibSurface()
    {
        if (m_bitmap) {
            SelectObject(m_dc, m_old);
            DeleteObject(m_bitmap);
        }
        if (m_dc)
            DeleteDC(m_dc);
    }
    CDibSurface(const CDibSurface&) = delete;
    CDibSurface& operator=(const CDibSurface&) = delete;

    bool IsValid() const { return m_bits != nullptr; }
    HDC dc() const { return m_dc; }
    // Memory row r (0 = bottom), column c.
    uint32_t& At(int c, int r) { return m_bits[static_cast<size_t>(r) * m_width + c]; }
    void Fill(uint32_t pixel)
    {
        // GDI may batch its calls; pending drawing must finish before the memory is written
        // directly.
        GdiFlush();
        for (size_t i = 0; i < static_cast<size_t>(m_width) * m_height; ++i)
            m_bits[i] = pixel;
    }

private:
    int m_width;
    int m_height;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    uint32_t* m_bits = nullptr;
};

}  // namespace

CODE_RANDOM_SOURCE g_codeRandomSource = {&CalendarSeconds, &TimeStampLow};

int CodeRandom()
{
    // Equal seconds and stamp give an equal value, which makes results repeatable with fixed
    // sources.
    std::srand(g_codeRandomSource.calendarSeconds() + g_codeRandomSource.timeStampLow());
    return std::rand();
}

void CCodeGlyph::SetChar(char ch)
{
    m_char = CString(ch);
}

int CCodeGlyph::TextIndent(int height, int angle)
{
    // The angle is in tenths of a degree: height 40 at angle 100 gives 40 x sin(10 degrees) =
    // 6.95, cut to 6; zero and negative angles give 3.
    return static_cast<int>(std::max(height * std::sin(angle * kPi / 1800.0), 3.0));
}

void CCodeGlyph::Generate(int w, int h)
{
    m_angle = CodeRandom() % 200 - 100;
    // h must exceed 28, or the divisor here is not positive. For h = 40 the height is 27 to 38; it
    // stays at least 2 below h, so the divisor for m_offset is never zero.
    m_height = CodeRandom() % (h - 28) + 27;
    // The 15 random bits fill the red byte and seven bits of green, leaving blue 0.
    m_colour = static_cast<COLORREF>(CodeRandom());
    m_offset = CodeRandom() % (h - m_height);
    m_width = w;
    for (POINT& dot : m_noise) {
        dot.x = CodeRandom() % w;
        dot.y = CodeRandom() % h;
    }
    // The previous font is freed before the new handle takes its place.
    DeleteObject();
    Attach(CreateFontA(m_height, 0, m_angle, 0, FW_NORMAL, FALSE, FALSE, FALSE, 0,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                       "宋体"));
}

int CCodeGlyph::Draw(HDC dc, int x, int y, int w, int h, COLORREF background, BOOL regenerate)
{
    if (regenerate)
        Generate(w, h);
    // m_width, not w: without regenerate the stored width counts.
    RECT cell = {x, y, x + m_width, y + h};
    HGDIOBJ oldFont = GetSafeHandle() ? SelectObject(dc, GetSafeHandle()) : nullptr;
    int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldColour = SetTextColor(dc, m_colour);
    HBRUSH brush = CreateSolidBrush(background);
    FillRect(dc, &cell, brush);
    ::DeleteObject(brush);
    TextOutA(dc, x + TextIndent(m_height, m_angle), y + m_offset + 3, m_char, m_char.GetLength());
    // Runs after the text because it reads the drawn cell back from dc.
    Warp(dc, x, y, m_width, h, background, m_colour, 1.5, 2.0);
    if (oldFont)
        SelectObject(dc, oldFont);
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    return m_width;
}

void CCodeGlyph::Warp(HDC dc, int x, int y, int w, int h, COLORREF background, COLORREF colour,
                      double amplitude, double phase)
{
    if (w <= 0 || h <= 0)
        return;
    CDibSurface source(dc, w, h);
    CDibSurface target(dc, w, h);
    if (!source.IsValid() || !target.IsValid())
        return;
    BitBlt(source.dc(), 0, 0, w, h, dc, x, y, SRCCOPY);
    target.Fill(DibPixel(background));
    GdiFlush();
    for (int r = 0; r < h; ++r) {
        // With amplitude 1.5 rows move by -1 to 1: at phase 2 row 0, the bottom one, gets 1.5 x
        // sin(2) = 1.36, cut to 1.
        int shift = static_cast<int>(amplitude * std::sin(2.0 * kPi * r / h + phase));
        for (int c = 0; c < w; ++c) {
            int to = c + shift;
            if (to >= 0 && to < w)
                target.At(to, r) = source.At(c, r);
        }
    }
    uint32_t ink = DibPixel(colour);
    // Noise is added after the shift, so it stays where it was placed; dots outside the cell are
    // dropped, as SetNoise takes any position.
    for (const POINT& dot : m_noise)
        if (dot.x >= 0 && dot.x < w && dot.y >= 0 && dot.y < h)
            target.At(dot.x, dot.y) = ink;
    BitBlt(dc, x, y, w, h, target.dc(), 0, 0, SRCCOPY);
}
