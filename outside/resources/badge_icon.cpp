/*
 * Paints a rounded square, with a dot in the middle if asked, pixel by pixel into a 32-bit bitmap
 * and turns that into an icon the caller must destroy.
 */
#include "outside/resources/badge_icon.h"

#include <cstdint>

HICON MakeBadgeIcon(int size, COLORREF fill, COLORREF dot, bool withDot)
{
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = size;
    // A negative height puts the top row first, so y * size + x counts from the top left.
    bi.bmiHeader.biHeight = -size;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP colour = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!colour)
        return nullptr;
    uint32_t* pixels = static_cast<uint32_t*>(bits);
    auto argb = [](COLORREF c) {
        return 0xFF000000u | (static_cast<uint32_t>(GetRValue(c)) << 16) |
            (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
    };
    const int corner = size / 5;
    const int centre2 = size - 1;  // twice the centre coordinate
    const int dotRadius = size / 5;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Distance into the corner zone, 0 between the corners. At size 16 corner is 3: pixel
            // (0,0) gives 9 + 9 > 9 and stays clear, (1,1) gives 4 + 4 and is filled.
            int dx = x < corner ? corner - x : (x >= size - corner ? x - (size - corner - 1) : 0);
            int dy = y < corner ? corner - y : (y >= size - corner ? y - (size - corner - 1) : 0);
            bool inside = dx * dx + dy * dy <= corner * corner;
            int cx = 2 * x - centre2, cy = 2 * y - centre2;
            bool inDot = withDot && cx * cx + cy * cy <= 4 * dotRadius * dotRadius;
            pixels[y * size + x] = !inside ? 0u : argb(inDot ? dot : fill);
        }
    }
    HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
    ICONINFO info = {};
    info.fIcon = TRUE;
    info.hbmColor = colour;
    info.hbmMask = mask;
    HICON icon = CreateIconIndirect(&info);
    // The icon has its own copies of both bitmaps.
    DeleteObject(colour);
    DeleteObject(mask);
    return icon;
}
