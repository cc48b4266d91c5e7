// The game update check before entering a room.
#include "rooms/game_update_check.h"

#include <commctrl.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

const char* const kCheckingText = "正在检查更新…";
const int32_t kTimeLimitMs = 15000;

int RuntimeRandom()
{
    // The seed is the time in whole seconds, so draws made within one second are equal.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    return std::rand();
}

// Shared by all CGameUpdateCheck objects. SetRandomSource puts the default back instead of storing
// null, so Run calls it without a test.
int (*g_random)() = &RuntimeRandom;

// Results after which the game is current. 21 (replaced directly, nothing
// pending) counts as 22, not as a failed server.
bool GameIsCurrent(int result)
{
    // UPD_OK is left out on purpose: Run tests it separately, because it gives the outcome
    // "updated" and not "current".
    return result == UPD_NOTHING_REPLACED || result == UPD_REPLACED_DIRECT ||
        result == UPD_HELPER_STOP_A || result == UPD_NOTHING_TO_UPDATE ||
        result == UPD_HELPER_STOP_B;
}

// The text before the last "\" (the whole text when there is none).
std::string CutAtLastBackslash(const std::string& path)
{
    // "C:\Games\Chess\chess.exe" gives "C:\Games\Chess", and a second cut gives "C:\Games"; Run
    // uses both steps.
    size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(0, slash);
}

// The lobby program's drive and folder, with its "\".
std::string LobbyFolder()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    size_t slash = folder.find_last_of('\\');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

}  // namespace

bool NextUpdateUrl(std::string& remaining, std::string& address)
{
    // The ":" is looked for in the whole rest, not in the next piece: "abc|x:1" gives "abc" first
    // and "x:1" second, and then the empty rest ends the walk.
    if (remaining.find(':') == std::string::npos)
        return false;
    size_t bar = remaining.find('|');
    if (bar != std::string::npos) {
        address = remaining.substr(0, bar);
        remaining = remaining.substr(bar + 1);
    } else {
        address = remaining;
        remaining.clear();
    }
    return true;
}

CString GameUpdateFailedText(const char* gameName, int code)
{
    CString text;
    text.Format("更新游戏\"%s\"失败，错误代码:%d。", gameName, code);
    return text;
}

void CGameUpdateCheck::SetRandomSource(int (*source)())
{
    g_random = source ? source : &RuntimeRandom;
}

GAME_UPDATE_RESULT CGameUpdateCheck::Run(HWND dialog, const GAME_UPDATE_REQUEST& request)
{
    if (!request.serverList || !*request.serverList)
        return {GAME_UPDATE_SKIPPED, 0};

    // 3. The addresses, at most five, in a cleared table.
    std::vector<char> table(GAME_UPDATE_MAX_SERVERS * GAME_UPDATE_ADDRESS_SIZE, 0);
    // A working copy, because NextUpdateUrl shortens the list with each address it takes.
    std::string remaining = request.serverList;
    std::string address;
    int count = 0;
    while (count < GAME_UPDATE_MAX_SERVERS && NextUpdateUrl(remaining, address)) {
        // Each address has its own row of 2084 bytes; lstrcpynA cuts a longer one to 2083
        // characters and terminates it.
        lstrcpynA(&table[static_cast<size_t>(count) * GAME_UPDATE_ADDRESS_SIZE], address.c_str(),
                  GAME_UPDATE_ADDRESS_SIZE);
        ++count;
    }
    // A list that gives no address is treated like an empty one.
    if (count == 0)
        return {GAME_UPDATE_SKIPPED, 0};

    // 1.-2.
    SetDlgItemTextA(dialog, IDC_ENTER_ROOM_TEXT, kCheckingText);
    const std::string gameFolder =
        CutAtLastBackslash(request.programPath ? request.programPath : "");
    char folder[MAX_PATH] = {};
    char temp[MAX_PATH] = {};
    char helper[MAX_PATH] = {};
    lstrcpynA(folder, gameFolder.c_str(), MAX_PATH);
    // The temporary folder lies beside the game's folder, not in it: for
    // "C:\Games\Chess\chess.exe" it is "C:\Games\TempDir\".
    lstrcpynA(temp, (CutAtLastBackslash(gameFolder) + "\\TempDir\\").c_str(), MAX_PATH);
    lstrcpynA(helper, (LobbyFolder() + "Swapwick.exe").c_str(), MAX_PATH);
    UPD_OPTIONS options = {};
    options.cbSize = UPD_OPTIONS_SIZE;
    options.flagA = 1;
    options.flagB = 1;
    options.waitForHelper = 1;
    options.passProcessHandle = 0;
    options.dialogStyle = 2;
    UPD_PROXY_INFO proxy = {};
    bool useProxy = request.proxy && request.proxy->host && *request.proxy->host;
    if (useProxy)
        proxy = *request.proxy;

    // 4. The remembered server when it is in the table, else a random one.
    int last = request.lastServer ? *request.lastServer : -1;
    // With three addresses a remembered 2 is used as it is, while -1, or a 3 left from a longer
    // list, leads to a draw.
    int start = last >= 0 && last < count ? last : g_random() % count;
    // A source put in by SetRandomSource may return a negative number: -1 % 3 is -1, which becomes
    // row 2.
    if (start < 0)
        start += count;

    // Must be set before the first session, since OnUpgradeCheckCancel reads it while the runner's
    // loop is dispatching messages.
    m_cancelled = request.cancelled;
    m_runner.SetOwner(dialog);
    int i = start;
    for (;;) {
        char url[GAME_UPDATE_ADDRESS_SIZE] = {};
        // Each session gets a fresh copy of a single address, so this loop and not the runner
        // decides which server comes next.
        std::memcpy(url, &table[static_cast<size_t>(i) * GAME_UPDATE_ADDRESS_SIZE], sizeof url);
        char* urls[] = {url};
        int32_t index = 0;
        int result = m_runner.RunSmartUpgrade(urls, 1, &index, useProxy ? &proxy : nullptr,
                                              kTimeLimitMs, folder, temp, helper, &options, dialog);
        if (result == UPD_CANCELLED) {
            SendDlgItemMessageA(dialog, IDC_ENTER_ROOM_PROGRESS, PBM_SETPOS, 0, 0);
            return {GAME_UPDATE_CANCELLED, result};
        }
        if (GameIsCurrent(result) || result == UPD_OK) {
            // The table row is remembered, so the next check starts at the server that answered;
            // cancelling or failing leaves the old value.
            if (request.lastServer)
                *request.lastServer = i;
            return {result == UPD_OK ? GAME_UPDATE_UPDATED : GAME_UPDATE_CURRENT, result};
        }
        i = (i + 1) % count;
        // Starting at 2 of three, the walk tries 2, 0 and 1 and ends when it is back at 2; the
        // code returned is that of the last server tried.
        if (i == start)
            return {GAME_UPDATE_FAILED, result};
    }
}

LRESULT CGameUpdateCheck::OnUpgradeCheckCancel(WPARAM, LPARAM lParam)
{
    // A click on Cancel that waits in the queue is seen before the answer.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // PeekMessageA has taken WM_QUIT off the queue, so it is posted again for the outer
            // loops to end on.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        DispatchMessageA(&msg);
    }
    // lParam is the address of the answer: 1 stops the update, 0 lets it go on, also when no flag
    // was handed over.
    if (lParam)
        *reinterpret_cast<int32_t*>(lParam) = m_cancelled && *m_cancelled ? 1 : 0;
    return 0;
}

LRESULT CGameUpdateCheck::OnUpgradeSelectFiles(WPARAM wParam, LPARAM lParam)
{
    m_runner.ShowSelectDialog(wParam, lParam, m_runner.m_hWnd);
    return 0;
}

LRESULT CGameUpdateCheck::OnUpgradeShowDownload(WPARAM wParam, LPARAM lParam)
{
    m_runner.ShowDownloadDialog(wParam, lParam, m_runner.m_hWnd);
    return 0;
}
