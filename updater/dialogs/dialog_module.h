// What Wendrel's dialogs share: the library's own module, which holds their
// templates, texts and pictures, and the skin engine's registered query.
#pragma once

#include "fx/string.h"

#include <windows.h>

// The module these dialogs are linked into (Wendrel.dll).
HINSTANCE WendrelModule();

// "_SKIN_CHANGE_CHECK_MSG_", registered when the library loads: the skin
// engine asks a window for its key with it (wParam the buffer's size,
// lParam the buffer).
extern const UINT g_wendrelSkinCheck;
// Copies the key into the engine's buffer; the window then answers 0.
void AnswerSkinKey(WPARAM size, LPARAM buffer, const char* key);

// A text of the library's string table, formatted with one string (a
// group or project name copied from a fixed field of `fieldSize` bytes,
// which need not end in a NUL).
CString LoadWendrelText(UINT id);
CString FormatWithName(UINT id, const char* name, size_t fieldSize);
