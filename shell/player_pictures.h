// Marisol, the library of the players' head icons and profile pictures,
// and the two picture functions every window that shows a player uses.
#pragma once

#include <windows.h>

#include <cstdint>

typedef HICON(WINAPI* PFN_GetPlayerSysHeadIco)(uint32_t number);
typedef HBITMAP(WINAPI* PFN_GetPlayerSysProfile)(uint32_t number);

// Loads Marisol.dll by its full path in the program folder's "common"
// folder, never by a relative one: that would go through the working
// folder. Null when it is missing; the caller frees it.
HMODULE LoadPlayerPictureLibrary();

// The icon or picture of that number from the library; null when the
// library or the export is missing.
HICON PlayerHeadIcon(HMODULE library, uint32_t number);
HBITMAP PlayerProfilePicture(HMODULE library, uint32_t number);
