// The two-pixel line the registration wizard and the security reminder
// draw above their buttons: one row in each of two colours.
#pragma once

#include <windows.h>

inline void DrawBarLine(HDC dc, const RECT& line, COLORREF top, COLORREF bottom)
{
    const RECT upper = {line.left, line.top, line.right, line.top + 1};
    const RECT lower = {line.left, line.top + 1, line.right, line.top + 2};
    HBRUSH topBrush = ::CreateSolidBrush(top);
    HBRUSH bottomBrush = ::CreateSolidBrush(bottom);
    ::FillRect(dc, &upper, topBrush);
    ::FillRect(dc, &lower, bottomBrush);
    ::DeleteObject(topBrush);
    ::DeleteObject(bottomBrush);
}
