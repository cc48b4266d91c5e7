// What the engine's control classes need from the engine itself.
#pragma once

#include <windows.h>

namespace glazel {

// A colour attribute of the window's skin section in the current theme,
// else of the theme's defaults, else the fallback.
COLORREF SkinColour(HWND window, const char* name, COLORREF fallback);

// The font a control draws with when it was given none: its parent's, else
// a Chinese face made once for the process.
HFONT ControlFont(HWND control);

}  // namespace glazel
