// The engine's "tabctrl" control class.
#pragma once

#include "outside/glazel/include/glazel_controls.h"

#include <windows.h>

namespace glazel {

// Creates the tab control's window and attaches the caller's object to it
// (when given); null when the window cannot be made or the object is
// already attached to one.
HWND CreateTabCtrl(CSkinTabCtrl* object, HWND parent, DWORD style, UINT id, const RECT& rect);

}  // namespace glazel
