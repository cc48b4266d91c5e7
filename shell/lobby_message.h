// ShowLobbyMessage: the one message box of the lobby, a window's sentence
// followed by the text of an operation's result code.
#pragma once

#include "fx/string.h"

#include <windows.h>

#include <cstdint>

// The caption of every message box of the lobby.
extern const char* const kLobbyCaption;

struct LOBBY_MESSAGE {
    CString text;    // the window's own sentence
    uint32_t code;   // LR_ code; 0 or all ones for none
    uint32_t flags;  // MessageBox style flags
    CString caption;
};

// The MessageBox result (IDOK, IDCANCEL, IDYES, IDNO), or 0 when nothing
// was shown (the operation was cancelled by the user).
int ShowLobbyMessage(HWND parent, LOBBY_MESSAGE message);

// The function that shows the box; MessageBoxA unless replaced (tests see
// the texts through it). Returns the previous one.
using LobbyMessageBoxFn = int (*)(HWND parent, const char* text, const char* caption, UINT flags);
LobbyMessageBoxFn SetLobbyMessageBox(LobbyMessageBoxFn show);
