// The verification-code picture's pieces: CodeRandom, its random source,
// and CCodeGlyph, one character drawn in its own cell with a random size,
// slant, colour and offset, its rows shifted along a sine and 25 noise dots.
#pragma once

#include "fx/gdi.h"
#include "fx/string.h"

#include <windows.h>

#include <cstdint>

// Where CodeRandom's seeds come from (tests replace them): the calendar time
// in seconds and the low 32 bits of the time-stamp counter.
struct CODE_RANDOM_SOURCE {
    uint32_t (*calendarSeconds)();
    uint32_t (*timeStampLow)();
};
extern CODE_RANDOM_SOURCE g_codeRandomSource;

// 0 to 32767: seeds the C runtime's generator with seconds + stamp (wrapping)
// and returns its next value; every value has a fresh seed.
int CodeRandom();

class CCodeGlyph : public CFont {
public:
    enum { NOISE_DOTS = 25 };

    void SetChar(char ch);
    char GetChar() const { return m_char.IsEmpty() ? '\0' : m_char[0]; }
    // A new random look for a cell of w x h (h above 28, w at least 1).
    void Generate(int w, int h);
    // Draws the cell at (x, y); with regenerate a new look first, else the
    // stored one (w is then ignored). Returns the cell width used.
    int Draw(HDC dc, int x, int y, int w, int h, COLORREF background, BOOL regenerate);
    // The sine shift of the cell's rows and its noise dots.
    void Warp(HDC dc, int x, int y, int w, int h, COLORREF background, COLORREF colour,
              double amplitude, double phase);

    int GetHeight() const { return m_height; }
    int GetAngle() const { return m_angle; }
    int GetWidth() const { return m_width; }
    COLORREF GetColour() const { return m_colour; }
    int GetOffset() const { return m_offset; }
    POINT GetNoise(int index) const { return m_noise[index]; }
    // Tests place the noise where they need it.
    void SetNoise(int index, POINT dot) { m_noise[index] = dot; }
    // The text's horizontal start in the cell: height x sin(angle), at least 3.
    static int TextIndent(int height, int angle);

private:
    int m_height = 20;
    int m_angle = 300;
    int m_width = 0;
    CString m_char;
    COLORREF m_colour = 0;
    int m_offset = 0;
    POINT m_noise[NOISE_DOTS] = {};
};
