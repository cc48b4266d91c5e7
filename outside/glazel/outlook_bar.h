// The engine's "outlookbar" and "personalinfownd" control classes.
#pragma once

#include "outside/glazel/include/glazel_controls.h"
#include "outside/glazel/theme.h"

#include <windows.h>

#include <string>

namespace glazel {

// Creates the outlook bar's window and attaches the caller's object to it
// (when given); null when the window cannot be made or the object is
// already attached to one.
HWND CreateOutlookBar(COutlook2Ctrl* object, HWND parent, DWORD style, UINT id, const RECT& rect);

// Creates the strip's window through the caller's object, whose message
// map then handles it; null without an object, or when it already has a
// window or the window cannot be made.
HWND CreatePersonalInfo(CPersonalInfoWnd* object, HWND parent, DWORD style, UINT id,
                        const RECT& rect);

// For a strip made by CreatePersonalInfo: its pictures and part widths
// from the attribute list of its section in the theme; the strip takes the
// normal picture's height. Other windows are left alone.
void ApplyPersonalInfoTheme(HWND window, const std::string& attributes, const Theme* theme);

}  // namespace glazel
