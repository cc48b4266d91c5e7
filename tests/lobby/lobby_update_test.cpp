// The lobby's self-update end to end: the real Lobby.exe in a fresh copy of
// the program folder, its update list served by the loopback nginx. The
// user logs in as demo; the check finds an update and the lobby closes;
// Swapwick waits for it to end, puts the file in place and starts it again
// with "-autologin 1 -updateinfo update.txt"; the new lobby shows
// update.txt, logs in by itself and shows its main frame, its own check
// finding nothing more to do.
#include "tests/lobby/tour.h"
#include "tests/support/unique_name.h"
#include "tests/updater/net/net_test_support.h"

#include "outside/swapwick/include/swapwick_block.h"
#include "res/shell_res.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The ceiling for one wait, not a delay: each wait ends as soon as its condition holds. Waits that
// span a download or a whole program start take twice this.
constexpr DWORD kStepMs = 30000;
const char kNews[] = "大厅已更新到新版本。\r\n";

// A file that does not exist yet reads as an empty string, so the waits below can poll a record
// before anything has written it. Binary mode keeps the \r\n pairs, which the comparison with the
// served bytes needs.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Binary mode again: a text-mode stream would turn each \n into \r\n, and the file would no longer
// have the size its list entry states.
bool WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

template <typename Ready>
bool WaitFor(DWORD limitMs, Ready ready)
{
    // The unsigned difference of two tick counts stays right when GetTickCount wraps to zero
    // during the wait. The condition is tested before the time, so one that already holds succeeds
    // at once. No messages are pumped here; the windows watched belong to other processes.
    const DWORD start = GetTickCount();
    while (!ready()) {
        if (GetTickCount() - start >= limitMs)
            return false;
        Sleep(50);
    }
    return true;
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Asks by message because GetWindowText does not fetch a control's text from another process. A
// window that does not answer within five seconds gives an empty string instead of hanging the
// test, and a text longer than 511 bytes is cut.
std::string TextOf(HWND window)
{
    char text[512] = {};
    SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                        SMTO_NORMAL, 5000, nullptr);
    return text;
}

// The Lobby.exe of `folder` that runs now under another id than `other`.
DWORD FindLobbyIn(const std::string& folder, DWORD other)
{
    const std::string wanted = folder + "Lobby.exe";
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE)
        return 0;
    DWORD found = 0;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snap, &entry); more && !found;
         more = Process32Next(snap, &entry)) {
        // The snapshot gives only the bare file name, so this is a first sieve. The full path is
        // compared below, which keeps a Lobby.exe running from some other folder from being taken
        // for this test's.
        if (entry.th32ProcessID == other || lstrcmpiA(entry.szExeFile, "Lobby.exe") != 0)
            continue;
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        if (!process)
            continue;
        char path[MAX_PATH] = {};
        DWORD size = MAX_PATH;
        if (QueryFullProcessImageNameA(process, 0, path, &size) &&
            lstrcmpiA(path, wanted.c_str()) == 0)
            found = entry.th32ProcessID;
        CloseHandle(process);
    }
    CloseHandle(snap);
    return found;
}

// The title alone is not enough: both child controls must exist as well, so a frame still being
// built does not match. The second parameter is there for the signature tour::FindProcessWindow
// calls with.
bool IsMainFrame(HWND window, void*)
{
    return TextOf(window) == "Tev游戏大厅" && GetDlgItem(window, 1001) && GetDlgItem(window, 1002);
}

// For the test's length, ".txt" files open with news_probe.exe: the
// shell's association, put back as it was after.
class CTextAssociation {
public:
    // Points the default value of .txt at a class name of this test's own, then gives that class
    // an open command. The name carries the process id and the tick count, so it does not meet an
    // existing class. Ready() turns true only when the last step, writing the command, has worked.
    explicit CTextAssociation(const std::string& probe)
    {
        m_progId = "LobbyTestNews_" + std::to_string(GetCurrentProcessId()) + "_" +
            std::to_string(GetTickCount());
        HKEY ext = nullptr;
        if (RegCreateKeyExA(HKEY_CLASSES_ROOT, ".txt", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &ext,
                            nullptr) != ERROR_SUCCESS)
            return;
        char old[256] = {};
        DWORD size = sizeof old;
        m_hadOld = RegQueryValueExA(ext, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(old),
                                    &size) == ERROR_SUCCESS;
        m_old = m_hadOld ? old : "";
        RegSetValueExA(ext, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(m_progId.c_str()),
                       static_cast<DWORD>(m_progId.size() + 1));
        RegCloseKey(ext);
        // The shell puts the opened file's path in place of %1; the quotes keep a path with spaces
        // in one argument.
        const std::string command = "\"" + probe + "\" \"%1\"";
        const std::string key = m_progId + "\\shell\\open\\command";
        m_ready = RegSetKeyValueA(HKEY_CLASSES_ROOT, key.c_str(), nullptr, REG_SZ, command.c_str(),
                                  static_cast<DWORD>(command.size() + 1)) == ERROR_SUCCESS;
    }
    ~CTextAssociation()
    {
        HKEY ext = nullptr;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, ".txt", 0, KEY_ALL_ACCESS, &ext) == ERROR_SUCCESS) {
            // A default value that was there is written back; where there was none, the value is
            // deleted, since writing an empty string would leave one behind.
            if (m_hadOld)
                RegSetValueExA(ext, nullptr, 0, REG_SZ,
                               reinterpret_cast<const BYTE*>(m_old.c_str()),
                               static_cast<DWORD>(m_old.size() + 1));
            else
                RegDeleteValueA(ext, nullptr);
            RegCloseKey(ext);
        }
        // Removed last, when .txt no longer names this class.
        RegDeleteTreeA(HKEY_CLASSES_ROOT, m_progId.c_str());
    }
    bool Ready() const { return m_ready; }

private:
    std::string m_progId;
    std::string m_old;
    bool m_hadOld = false;
    bool m_ready = false;
};

// The visible top-level windows of process `pid`, for a failure's message.
struct ShownList {
    DWORD pid;
    std::string text;
};
// EnumWindows stops when its callback returns FALSE, so this returns TRUE for windows of other
// processes too. For each match it adds the class, the title and the texts of the direct children,
// which is where a message box keeps its message.
BOOL CALLBACK ListShown(HWND window, LPARAM param)
{
    auto* l = reinterpret_cast<ShownList*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    if (owner == l->pid && IsWindowVisible(window)) {
        l->text += std::string(" [") + name + " \"" + TextOf(window) + "\"";
        for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            l->text += " \"" + TextOf(child) + "\"";
        l->text += "]";
    }
    return TRUE;
}
std::string Shown(DWORD pid)
{
    ShownList list = {pid, ""};
    EnumWindows(&ListShown, reinterpret_cast<LPARAM>(&list));
    return list.text;
}

// A process this test started or found by its folder, ended by its id if
// it still runs when the test ends.
struct OwnedProcess {
    HANDLE handle = nullptr;
    ~OwnedProcess()
    {
        if (handle) {
            // A wait of zero only asks whether the process still runs. One that has ended by
            // itself keeps its own exit code, and only its handle is closed.
            if (WaitForSingleObject(handle, 0) == WAIT_TIMEOUT)
                TerminateProcess(handle, 0xDEAD);
            CloseHandle(handle);
        }
    }
};

}  // namespace

TEST(LobbySelfUpdate, AnUpdateRestartsTheLobbyWhichLogsInByItselfAndFindsNothingMore)
{
    ASSERT_NE(0, ServerPort("nginx")) << "the fixture's servers are not running";
    const std::string folder = testsupport::NewTempFolder("lobby_update_");
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(tour::CopyProgramFolder(testsupport::ProgramFolder(), folder));

    // The served update: update.txt into the program folder, through the helper.
    const std::string tag = "lobbyupdate_" + std::to_string(GetCurrentProcessId()) + "_" +
        std::to_string(GetTickCount());
    // The tag names both the folder under www and the path in the URLs, so the counts in the
    // access log at the end see this run's requests alone.
    std::string www = ServerRunFolder() + "\\www\\" + tag;
    std::replace(www.begin(), www.end(), '/', '\\');
    ASSERT_TRUE(CreateDirectoryA(www.c_str(), nullptr));
    const std::string base = "http://127.0.0.1:" + std::to_string(ServerPort("nginx")) + "/" + tag;
    const std::string news = kNews;
    ASSERT_TRUE(WriteAll(www + "\\update.txt", news));
    // The size in bytes, not characters, which differ for the Chinese text.
    const std::string size = std::to_string(news.size());
    ASSERT_TRUE(WriteAll(www + "\\list.xml",
                         "<Wendrel Ver=\"1.0\"><Proj Name=\"Lobby\" PD=\"lobby\"><File RURL=\"" +
                             base +
                             "/update.txt\" RCT=\"1\" RRename=\"\" RLM=\"Mon, 01 Jan 2001 "
                             "00:00:00 GMT\" RVer=\"0\" RSize=\"" +
                             size + "\" RDSize=\"" + size +
                             "\" RU=\"0\" RDept=\"news\" LPT=\"2\" LFN=\"update.txt\" UC=\"65537\" "
                             "UM=\"7\"/></Proj></Wendrel>"));
    ASSERT_TRUE(WriteAll(www + "\\lobby.xml",
                         "<Wendrel Ver=\"1.0\" URL=\"" + base +
                             "/list.xml\" LM=\"Sat, 01 Jan 2000 00:00:00 "
                             "GMT\" CT=\"1\"/>"));
    // The lobby's way to the update starts here: System.ini names lobby.xml, lobby.xml names
    // list.xml, and list.xml names update.txt with its size and date.
    ASSERT_TRUE(WritePrivateProfileStringA("LobbyUpdate", "Locator1", (base + "/lobby.xml").c_str(),
                                           (folder + "System.ini").c_str()));
    const std::string record = folder + "swapwick_record.txt";
    // Set in this process because CreateProcessA hands the child a copy of the environment; both
    // variables must be in place before the lobby starts.
    SetEnvironmentVariableA(SWAPWICK_RECORD_VARIABLE, record.c_str());
    const std::string newsRecord = folder + "news_record.txt";
    SetEnvironmentVariableA("LOBBY_NEWS_RECORD", newsRecord.c_str());
    // Declared before the two OwnedProcess objects and so destroyed after them: even when an
    // ASSERT leaves the test early, the lobbies are ended before .txt gets its old association
    // back.
    CTextAssociation association(testsupport::ProgramFolder() + "news_probe.exe");
    ASSERT_TRUE(association.Ready());

    // The first lobby: log in as demo.
    std::string command = "\"" + folder + "Lobby.exe\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION first = {};
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                               folder.c_str(), &startup, &first));
    // The lobby has its own copy by now. Clearing the variables here keeps processes started by
    // later tests from writing to these records.
    SetEnvironmentVariableA(SWAPWICK_RECORD_VARIABLE, nullptr);
    SetEnvironmentVariableA("LOBBY_NEWS_RECORD", nullptr);
    CloseHandle(first.hThread);
    OwnedProcess firstLobby;
    // The handle now belongs to firstLobby; first.hProcess is still used below but must not be
    // closed there.
    firstLobby.handle = first.hProcess;
    OwnedProcess secondLobby;

    HWND dialog = nullptr;
    ASSERT_TRUE(WaitFor(
        kStepMs, [&] { return (dialog = tour::FindLoginDialog(first.dwProcessId)) != nullptr; }));
    HWND page = nullptr;
    // GetDlgItem looks at direct children only, and the account field sits one level deeper, on a
    // page inside the dialog. The page is the child that has it.
    for (HWND child = GetWindow(dialog, GW_CHILD); child && !page;
         child = GetWindow(child, GW_HWNDNEXT))
        if (GetDlgItem(child, IDC_TAB_ACCOUNT))
            page = child;
    ASSERT_NE(nullptr, page);
    HWND account = FindWindowExA(GetDlgItem(page, IDC_TAB_ACCOUNT), nullptr, "Edit", nullptr);
    // Selects whatever the field already holds, so that the first typed character replaces it.
    SendMessageA(account, EM_SETSEL, 0, -1);
    for (const char* ch = "demo"; *ch; ++ch)
        SendMessageA(account, WM_CHAR, static_cast<WPARAM>(*ch), 0);
    SendMessageA(GetDlgItem(page, IDC_TAB_PASSWORD), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>("demo123"));
    // Posted, not sent: the call returns at once, and the loop below can watch the dialog while
    // the login and the download go on.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_LOGIN_OK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_LOGIN_OK)));

    // The dialog shows the download; then the lobby ends for the restart.
    bool sawDownload = false;
    bool shot = false;
    EXPECT_TRUE(WaitFor(kStepMs * 2, [&] {
        // The download text may show only briefly, so it is looked for on every poll while waiting
        // for the process to end. The picture is tried again until one has been saved.
        if (IsWindow(dialog) && TextOf(dialog) == "正在下载升级文件，请等待...") {
            sawDownload = true;
            if (!shot) {
                RECT rect;
                GetWindowRect(dialog, &rect);
                shot = tour::SaveScreenPng(rect, testsupport::ArtifactPath("-downloading.png"));
            }
        }
        return WaitForSingleObject(first.hProcess, 0) == WAIT_OBJECT_0;
    })) << "the first lobby did not end";
    EXPECT_TRUE(sawDownload);
    DWORD firstExit = 0;
    GetExitCodeProcess(first.hProcess, &firstExit);
    // Zero means the lobby left by its normal way; a process still running would give STILL_ACTIVE
    // here.
    EXPECT_EQ(0u, firstExit);

    // Swapwick starts the lobby again.
    DWORD second = 0;
    EXPECT_TRUE(WaitFor(kStepMs, [&] {
        return (second = FindLobbyIn(folder, first.dwProcessId)) != 0;
    })) << ReadAll(record);
    // SYNCHRONIZE is for the wait at the end of the test, PROCESS_TERMINATE for OwnedProcess
    // should the lobby still run then.
    if (second)
        secondLobby.handle = OpenProcess(
            SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, second);
    // Swapwick writes its restart line once the start has returned, which
    // may be after the new lobby is seen.
    const std::string restartLine =
        "restart \"" + folder + "Lobby.exe\" -autologin 1 -updateinfo update.txt";
    std::string steps;
    // The result is not checked here: after a timeout, steps holds the last text read, and the
    // checks below fail and print it.
    WaitFor(kStepMs, [&] {
        steps = ReadAll(record);
        return steps.find(restartLine) != std::string::npos;
    });
    const size_t waited = steps.find("waited");
    const size_t moved = steps.find("move ");
    const size_t restarted = steps.find(restartLine);
    EXPECT_NE(std::string::npos, waited) << steps;
    EXPECT_NE(std::string::npos, moved) << steps;
    EXPECT_NE(std::string::npos, restarted) << steps;
    // npos is the largest size_t, so a missing restart line would still satisfy moved < restarted;
    // the separate checks above are needed to catch it.
    EXPECT_TRUE(waited < moved && moved < restarted) << steps;
    EXPECT_EQ(news, ReadAll(folder + "update.txt"));
    // No password went through the hand-off block (recorded in hex).
    std::string lower = steps;
    // Lower-cased so that the hex digits are found whichever case the record uses; the plain text
    // is searched for in the record as written.
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    EXPECT_EQ(std::string::npos, lower.find("64656d6f313233"));
    EXPECT_EQ(std::string::npos, steps.find("demo123"));

    // The new lobby has the shell open update.txt and shows its main frame, unaided.
    EXPECT_TRUE(
        WaitFor(kStepMs, [&] { return ReadAll(newsRecord) == folder + "update.txt\n" + news; }))
        << "update.txt was not opened: \"" << ReadAll(newsRecord) << "\"";
    HWND frame = nullptr;
    ASSERT_NE(0u, second);
    // The frame counts only once it is maximised. After a timeout it may be null, or found but not
    // yet maximised, so the steps that use it test it first.
    EXPECT_TRUE(WaitFor(kStepMs * 2,
                        [&] {
                            frame = tour::FindProcessWindow(second, &IsMainFrame);
                            return frame && IsZoomed(frame);
                        }))
        << "the new lobby showed no main frame; it shows" << Shown(second);
    if (frame) {
        Sleep(500);
        RECT rect;
        GetWindowRect(frame, &rect);
        tour::SaveScreenPng(rect, testsupport::ArtifactPath("-restarted.png"));
    }
    // Its own check asked once more and found nothing: the list was read
    // twice, the file fetched once, the hand-over gone, no third lobby.
    const std::string access = ReadAll(ServerRunFolder() + "\\nginx-access.log");
    EXPECT_EQ(2u, Count(access, "/" + tag + "/lobby.xml"));
    // One fetch for two lobbies: a second one would mean the restarted lobby took the installed
    // file for outdated and began the update again.
    EXPECT_EQ(1u, Count(access, "/" + tag + "/update.txt"));
    char marker[16] = {};
    // The default comes back when the key is absent, so reading "none" shows that no hand-over
    // entry is left in config.ini.
    GetPrivateProfileStringA("UPDATA", "TempUpdateData", "none", marker, sizeof marker,
                             (folder + "config.ini").c_str());
    EXPECT_STREQ("none", marker);
    // The second lobby is the one excluded this time, so this would also report a first lobby that
    // had come back.
    EXPECT_EQ(0u, FindLobbyIn(folder, second));

    // Leave through "退出" and the logout advert.
    if (frame) {
        PostMessageA(frame, WM_COMMAND, MAKEWPARAM(1206, 0),
                     reinterpret_cast<LPARAM>(GetDlgItem(frame, 1001)));
        HWND advert = nullptr;
        EXPECT_TRUE(WaitFor(kStepMs, [&] {
            // The advert is told by its child control 10, the button clicked below, together with
            // its title.
            advert = tour::FindProcessWindow(second, [](HWND w, void*) {
                return GetDlgItem(w, 10) != nullptr && TextOf(w) == "SkinWnd";
            });
            return advert != nullptr;
        }));
        if (advert)
            PostMessageA(GetDlgItem(advert, 10), BM_CLICK, 0, 0);
        // The lobby must end by itself within the limit; only then is OwnedProcess left with
        // nothing but the handle to close, and the program folder free to be removed.
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(secondLobby.handle, kStepMs));
    }
    tour::RemoveProgramFolder(folder);
}
