// Marisol: player pictures, loaded from the program folder's "common"
// folder. Of its pictures only the one of a logged-out user is here. Every
// icon is made anew for the caller, who destroys it.
#include "outside/resources/badge_icon.h"

#include <windows.h>

#include <cstdint>

extern "C" {

// (1, 0): the head picture of a logged-out user; anything else: none.
HICON WINAPI GetMiscInfo(uint32_t kind, uint32_t index)
{
    if (kind != 1 || index != 0)
        return nullptr;
    return MakeBadgeIcon(32, RGB(160, 170, 185), RGB(230, 232, 236), true);
}

}  // extern "C"
