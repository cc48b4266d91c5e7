// Pendrake: the lobby's shared icons (game tree, control panel, player
// states), loaded from the program folder's "common" folder. Every icon is
// made anew for the caller, who destroys it.
#include "outside/resources/badge_icon.h"

#include <windows.h>

#include <cstdint>

namespace {

constexpr int kIconSize = 16;

// Tree icons by group: 0 the lobby, 1 the category folders (0-4), 2 and 3
// the tree's own marks, 4 a game kind without an icon of its own.
bool TreeIconColour(uint32_t group, uint32_t index, COLORREF& colour)
{
    static const COLORREF kFolders[] = {RGB(230, 150, 40), RGB(60, 140, 220), RGB(200, 60, 60),
                                        RGB(70, 170, 90), RGB(150, 90, 200)};
    switch (group) {
    case 0:
        colour = RGB(240, 190, 30);
        return index == 0;
    case 1:
        if (index >= sizeof kFolders / sizeof kFolders[0])
            return false;
        colour = kFolders[index];
        return true;
    case 2:
        colour = RGB(90, 160, 230);
        return index == 0;
    case 3:
        colour = RGB(120, 200, 120);
        return index == 0;
    case 4:
        colour = RGB(150, 150, 150);
        return index == 0;
    default:
        return false;
    }
}

}  // namespace

extern "C" {

HICON WINAPI GetGameTreeIco(uint32_t group, uint32_t index)
{
    COLORREF colour;
    if (!TreeIconColour(group, index, colour))
        return nullptr;
    return MakeBadgeIcon(kIconSize, colour, RGB(255, 255, 255), group == 0);
}

HICON WINAPI GetCtrlPanelIco(uint32_t index)
{
    static const COLORREF kPanel[] = {RGB(60, 120, 200), RGB(220, 120, 40), RGB(80, 170, 80)};
    if (index >= sizeof kPanel / sizeof kPanel[0])
        return nullptr;
    return MakeBadgeIcon(kIconSize, kPanel[index], RGB(255, 255, 255), true);
}

HICON WINAPI GetPlayerStateIco(uint32_t state)
{
    // Free, seated, ready, playing, looking on.
    static const COLORREF kStates[] = {RGB(170, 170, 170), RGB(60, 140, 220), RGB(70, 170, 90),
                                       RGB(220, 70, 60), RGB(230, 170, 40)};
    if (state >= sizeof kStates / sizeof kStates[0])
        return nullptr;
    return MakeBadgeIcon(kIconSize, kStates[state], RGB(255, 255, 255), false);
}

}  // extern "C"
