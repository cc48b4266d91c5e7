// Conventions shared by every dialog template of the lobby: the font, and
// the styles of the kinds of dialog the lobby uses.
#pragma once

#define LOBBY_DLG_FONT FONT 9, "宋体"

// A box without caption that a progress or notice window uses.
#define LOBBY_DLG_BOX_STYLE (DS_SETFONT | DS_CENTER | WS_POPUP | WS_BORDER)
// A modal dialog with caption and system menu.
#define LOBBY_DLG_MODAL_STYLE \
    (DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU)
// A frameless page embedded in another window.
#define LOBBY_DLG_PAGE_STYLE (DS_SETFONT | DS_CONTROL | WS_CHILD)
