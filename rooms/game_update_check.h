// The game update check before entering a room: the enter-room dialog
// brings the room's game up to date through the update runner, walking the
// kind's update servers round-robin from the one that last answered (or a
// random one) until one answers usefully, the user cancels or all failed.
// The dialog keeps one CGameUpdateCheck, routes the updater's four
// messages to its handlers and calls Run from its operation.
#pragma once

#include "fx/string.h"
#include "shell/update/update_run_dlg.h"

#include <windows.h>

#include <cstdint>
#include <string>

// Takes the next address from a "|"-separated update-server list: false when
// no ":" is left anywhere in it; otherwise the text before the first "|"
// (the rest stays for later), or the whole rest.
bool NextUpdateUrl(std::string& remaining, std::string& address);

enum GAME_UPDATE_OUTCOME {
    GAME_UPDATE_SKIPPED = 0,    // no usable address: enter without a check
    GAME_UPDATE_CURRENT = 1,    // enter, not updated
    GAME_UPDATE_UPDATED = 2,    // enter, updated (read the game's icon again)
    GAME_UPDATE_CANCELLED = 3,  // stop silently (LR_CANCELLED)
    GAME_UPDATE_FAILED = 4,     // stop; GameUpdateFailedText names the last result
};

struct GAME_UPDATE_RESULT {
    GAME_UPDATE_OUTCOME outcome;
    int code;  // the last session result
};

// What the enter-room dialog hands the check.
struct GAME_UPDATE_REQUEST {
    const char* serverList;             // the kind's update-server list
    int32_t* lastServer;                // the kind node's last update server, -1 none
    const char* programPath;            // the game program's full path
    const UPD_PROXY_INFO* proxy;        // the login's proxy; none without a host
    const volatile uint8_t* cancelled;  // the dialog's cancelled flag
};

enum : int {
    GAME_UPDATE_MAX_SERVERS = 5,      // further addresses are ignored
    GAME_UPDATE_ADDRESS_SIZE = 2084,  // each address at most 2083 characters
    IDC_ENTER_ROOM_TEXT = 1009,
    IDC_ENTER_ROOM_PROGRESS = 1043,
};

// "更新游戏"<name>"失败，错误代码:<code>。"
CString GameUpdateFailedText(const char* gameName, int code);

class CGameUpdateCheck {
public:
    // Runs on the UI thread inside the dialog's operation; blocks under the
    // runner's modal loop while each session runs.
    GAME_UPDATE_RESULT Run(HWND dialog, const GAME_UPDATE_REQUEST& request);

    // The dialog's handlers of WM_UPD_CHECK_CANCEL and WM_UPD_CHECK_CANCEL_FILE,
    // WM_UPD_SELECT_FILES and WM_UPD_SHOW_DOWNLOAD; each answers 0.
    LRESULT OnUpgradeCheckCancel(WPARAM wParam, LPARAM lParam);
    LRESULT OnUpgradeSelectFiles(WPARAM wParam, LPARAM lParam);
    LRESULT OnUpgradeShowDownload(WPARAM wParam, LPARAM lParam);

    // The start for a kind without a remembered server: seeds the runtime's
    // generator with the time and draws from it, unless a test put in a
    // source of its own (null: the runtime's again).
    static void SetRandomSource(int (*source)());

private:
    CUpdateRunDlg m_runner;
    const volatile uint8_t* m_cancelled = nullptr;
};
