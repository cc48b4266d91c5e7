// The main frame's strongbox options, read and written in place by the
// strongbox window's options page and its close options dialog.
#pragma once

#include <cstdint>

struct STRONGBOX_SETTINGS {
    uint32_t loggedIn;      // logged in to the strongbox
    uint32_t showLogoutDlg; // ask before the strongbox logout (default 1)
    uint32_t logoutType;    // 0 on leaving the window, 1 after the idle time, 2 with the lobby logout
    uint32_t logoutTime;    // idle time in seconds (default 180)
};
static_assert(sizeof(STRONGBOX_SETTINGS) == 16, "STRONGBOX_SETTINGS");
