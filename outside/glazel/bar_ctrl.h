// The engine's item bars: the "toolbar" control class and the
// "captionbar" control class.
#pragma once

#include "outside/glazel/include/glazel_controls.h"

#include <windows.h>

namespace glazel {

// Create the control's window and attach the caller's object to it (when
// given); null when the window cannot be made or the object is already
// attached to one.
HWND CreateToolbar(CSkinToolbar* object, HWND parent, DWORD style, UINT id, const RECT& rect);
HWND CreateCaptionBar(CSkinLobbyCaption* object, HWND parent, DWORD style, UINT id,
                      const RECT& rect);

}  // namespace glazel
