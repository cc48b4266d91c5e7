/*
 * Copies screen pixels through a 32-bit DIB section and keeps them twice, as a GDI bitmap and as a
 * vector. CaptureScreen fills both; the counting functions and SaveBmp read the vector, while
 * SavePng hands the bitmap to GDI+. Stored pixels have red in the high colour byte and a COLORREF
 * has it in the low one, so code that compares the two takes the channels apart first.
 */
#include "tests/support/screenshot.h"

#include <algorithm>

// gdiplus.h needs the COM declarations that WIN32_LEAN_AND_MEAN leaves out.
#include <objidl.h>
#include <gdiplus.h>

#include <cstdlib>

namespace testsupport {

Screenshot::~Screenshot()
{
    if (bitmap)
        DeleteObject(bitmap);
}

COLORREF Screenshot::ColourAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return CLR_INVALID;
    const DWORD pixel = At(x, y);
    // Swaps red and blue: the pixel 0x00112233 becomes the COLORREF 0x00332211.
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

int CountColour(const Screenshot& shot, const RECT& area, COLORREF colour)
{
    int count = 0;
    // Clips the area to the picture, so parts outside it count nothing; right and bottom are
    // exclusive. The 0L matches the LONG fields of RECT, as std::max needs both arguments of one
    // type.
    for (int y = std::max(0L, area.top); y < area.bottom && y < shot.height; ++y)
        for (int x = std::max(0L, area.left); x < area.right && x < shot.width; ++x)
            count += shot.ColourAt(x, y) == colour;
    return count;
}

int CountColour(const Screenshot& shot, COLORREF colour)
{
    return CountColour(shot, RECT{0, 0, shot.width, shot.height}, colour);
}

bool CaptureScreen(const RECT& area, Screenshot& out)
{
    // The struct owns its bitmap, so the previous one is freed before its handle is overwritten.
    if (out.bitmap)
        DeleteObject(out.bitmap);
    out.bitmap = nullptr;
    out.pixels.clear();
    out.width = area.right - area.left;
    out.height = area.bottom - area.top;
    if (out.width <= 0 || out.height <= 0)
        return false;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = out.width;
    // A negative height puts the top row first in memory, the order At relies on. Rows of 32-bit
    // pixels need no padding, so the bits copy as one block.
    info.bmiHeader.biHeight = -out.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    out.bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    BOOL copied = FALSE;
    if (out.bitmap && bits) {
        HGDIOBJ old = SelectObject(dc, out.bitmap);
        copied = BitBlt(dc, 0, 0, out.width, out.height, screen, area.left, area.top, SRCCOPY);
        // GDI may still hold the BitBlt in its batch; reading the bits directly needs it finished.
        GdiFlush();
        out.pixels.assign(static_cast<const DWORD*>(bits),
                          static_cast<const DWORD*>(bits) + out.width * out.height);
        // Takes the bitmap out of the DC before that is deleted: GDI+ must not be given a bitmap
        // that is still selected into one.
        SelectObject(dc, old);
    }
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return copied != FALSE;
}

bool CaptureWindow(HWND window, Screenshot& out)
{
    RECT rect;
    if (!GetWindowRect(window, &rect))
        return false;
    return CaptureScreen(rect, out);
}

bool SaveBmp(const Screenshot& shot, const std::string& path)
{
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof info;
    info.biWidth = shot.width;
    // Negative again, because the pixels are written top row first.
    info.biHeight = -shot.height;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biSizeImage = static_cast<DWORD>(shot.pixels.size() * 4);
    // The letters "BM" in little-endian order. The pixels follow both headers directly, at 14 + 40
    // = 54 bytes, since this format has no colour table.
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + info.biSizeImage;
    HANDLE out = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = WriteFile(out, &file, sizeof file, &written, nullptr) &&
        WriteFile(out, &info, sizeof info, &written, nullptr) &&
        WriteFile(out, shot.pixels.data(), info.biSizeImage, &written, nullptr);
    CloseHandle(out);
    return ok;
}

bool SavePng(const Screenshot& shot, const std::string& path)
{
    static const CLSID kPngEncoder = {
        0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
    if (!shot.bitmap)
        return false;
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok)
        return false;
    bool ok = false;
    {
        const std::wstring wide(path.begin(), path.end());
        // Lives in an inner scope so that its destructor runs before GdiplusShutdown; GDI+ objects
        // must be gone by then.
        Gdiplus::Bitmap image(shot.bitmap, nullptr);
        ok = image.Save(wide.c_str(), &kPngEncoder, nullptr) == Gdiplus::Ok;
    }
    Gdiplus::GdiplusShutdown(token);
    return ok;
}

// The bounds are inclusive: with a tolerance of 8, a channel of 247 matches 255 and 246 does not.
bool Near(DWORD pixel, COLORREF colour, int tolerance)
{
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return std::abs(r - GetRValue(colour)) <= tolerance &&
        std::abs(g - GetGValue(colour)) <= tolerance &&
        std::abs(b - GetBValue(colour)) <= tolerance;
}

// Ranges from 0 for equal colours to 765 (3 * 255) between black and white.
int Distance(COLORREF a, COLORREF b)
{
    return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
        std::abs(GetBValue(a) - GetBValue(b));
}

void PumpMessagesFor(DWORD milliseconds, const std::function<void()>& handlePending)
{
    const DWORD start = GetTickCount();
    // The body runs before the clock is tested, so even 0 milliseconds handles what is queued
    // once.
    do {
        if (handlePending) {
            handlePending();
        } else {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
        Sleep(10);
    } while (GetTickCount() - start < milliseconds);
}

}  // namespace testsupport
