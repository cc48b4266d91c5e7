// The engine's "SplitterWnd" control class.
#pragma once

#include "outside/glazel/include/glazel_controls.h"

#include <windows.h>

namespace glazel {

// Creates the host window with the splitter and its panes inside and
// attaches the caller's object (when given) to the splitter; returns the
// host, null when the record is not {1, 2, 0}, a window cannot be made or
// the object is already attached to one.
HWND CreateSplitter(CSkinSplitWnd* object, HWND parent, DWORD style, UINT id, const RECT& rect,
                    const SKIN_SPLIT_CREATE* creation);

}  // namespace glazel
