// Pictures of what a window shows on the real display: an area of the screen
// copied into a 32-bit bitmap, read back pixel by pixel and saved as BMP or
// PNG for a person to look at.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// An area of the screen as it was copied. Owns its bitmap.
struct Screenshot {
    int width = 0, height = 0;
    std::vector<DWORD> pixels;  // 0x00RRGGBB, top row first
    HBITMAP bitmap = nullptr;   // the same pixels, a top-down 32-bit DIB section

    Screenshot() = default;
    Screenshot(const Screenshot&) = delete;
    Screenshot& operator=(const Screenshot&) = delete;
    ~Screenshot();

    DWORD At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
    // The pixel as GetPixel gives it (a COLORREF); CLR_INVALID outside.
    COLORREF ColourAt(int x, int y) const;
};

// Copies `area` of the screen (screen coordinates) into `out`, replacing
// what it held. False when the copy failed.
bool CaptureScreen(const RECT& area, Screenshot& out);

// Copies the window's area of the screen, its frame included.
bool CaptureWindow(HWND window, Screenshot& out);

bool SaveBmp(const Screenshot& shot, const std::string& path);

// Saves through GDI+'s PNG encoder, starting GDI+ for the call.
bool SavePng(const Screenshot& shot, const std::string& path);

// How many pixels of `area` (picture coordinates), or of the whole picture,
// are exactly the colour.
int CountColour(const Screenshot& shot, const RECT& area, COLORREF colour);
int CountColour(const Screenshot& shot, COLORREF colour);

// Whether each of the pixel's channels lies within `tolerance` of the colour's.
bool Near(DWORD pixel, COLORREF colour, int tolerance = 8);

// The sum of the channels' differences between two colours.
int Distance(COLORREF a, COLORREF b);

// Handles this thread's messages for `milliseconds`, so that windows paint
// before they are captured. `handlePending` replaces the plain
// peek-translate-dispatch of what is queued (e.g. one that lets the
// framework pre-translate first).
void PumpMessagesFor(DWORD milliseconds, const std::function<void()>& handlePending = nullptr);

}  // namespace testsupport
