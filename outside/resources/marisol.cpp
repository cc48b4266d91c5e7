// Marisol: player pictures, loaded from the program folder's "common"
// folder: head icons and profile pictures by number and the head of a
// logged-out user. Every picture is made anew for the caller, who destroys
// it.
#include "outside/resources/badge_icon.h"

#include <windows.h>

#include <cstdint>

namespace {

constexpr uint32_t kPictureCount = 64;

// The colour of picture `number`: spread over the hues so that neighbours
// differ.
COLORREF PictureColour(uint32_t number)
{
    static const COLORREF kHues[] = {RGB(70, 130, 200), RGB(220, 120, 50), RGB(80, 170, 90),
                                     RGB(190, 70, 140), RGB(120, 100, 200), RGB(200, 170, 40),
                                     RGB(60, 170, 170), RGB(200, 80, 70)};
    return kHues[number % (sizeof kHues / sizeof kHues[0])];
}

}  // namespace

extern "C" {

// Head icon `number` (0-63), 32 x 32; none beyond.
HICON WINAPI GetPlayerSysHeadIco(uint32_t number)
{
    if (number >= kPictureCount)
        return nullptr;
    return MakeBadgeIcon(32, PictureColour(number), RGB(255, 255, 255), true);
}

// Profile picture `number` (0-63), 76 x 139; none beyond.
HBITMAP WINAPI GetPlayerSysProfile(uint32_t number)
{
    if (number >= kPictureCount)
        return nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP picture = CreateCompatibleBitmap(screen, 76, 139);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    if (!picture || !dc) {
        if (picture)
            DeleteObject(picture);
        if (dc)
            DeleteDC(dc);
        return nullptr;
    }
    HGDIOBJ old = SelectObject(dc, picture);
    RECT all = {0, 0, 76, 139};
    HBRUSH back = CreateSolidBrush(RGB(236, 242, 250));
    FillRect(dc, &all, back);
    DeleteObject(back);
    HBRUSH body = CreateSolidBrush(PictureColour(number));
    HGDIOBJ oldBrush = SelectObject(dc, body);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    Ellipse(dc, 20, 18, 56, 54);
    RoundRect(dc, 10, 60, 66, 130, 18, 18);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(body);
    SelectObject(dc, old);
    DeleteDC(dc);
    return picture;
}

// (1, 0): the head picture of a logged-out user; anything else: none.
HICON WINAPI GetMiscInfo(uint32_t kind, uint32_t index)
{
    if (kind != 1 || index != 0)
        return nullptr;
    return MakeBadgeIcon(32, RGB(160, 170, 185), RGB(230, 232, 236), true);
}

}  // extern "C"
