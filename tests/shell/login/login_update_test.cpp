// The lobby's update check before a login, on scripted update sessions and
// once for real through tinyproxy, and the automatic login after an update
// restart. Each case runs in a program copy (login_test_support.h).
#include "login_test_support.h"

#include "tests/support/wait.h"
#include "tests/updater/net/net_test_support.h"

#include <algorithm>
#include <ctime>

using namespace logintest;

namespace {

// The same three addresses are rebuilt by Locator() below, so host names, port and path must
// change in both places. Slots count from 1 here, while "lastUpdateUrl" counts from 0: a stored 1
// means Locator2.
const char kLocators[] =
    "[LobbyUpdate]\r\nLocator1=http://one.test:8080/update/lobby_v2/lobby.xml\r\n"
    "Locator2=http://two.test:8080/update/lobby_v2/lobby.xml\r\n"
    "Locator3=http://three.test:8080/update/lobby_v2/lobby.xml\r\n";

// A config.ini whose login server cache is fresh, so that the login does
// not rewrite [LoginServer] (and its "lastUpdateUrl") after the check.
std::string CachedConfig(const std::string& extra = std::string())
{
    // The stamp is local time taken at the call, so a config has to be built when its case starts
    // and cannot be a constant.
    char now[64] = {};
    time_t t = std::time(nullptr);
    std::strftime(now, sizeof now, "%Y-%m-%d %H:%M:%S", std::localtime(&t));
    // The extra text lands directly behind the last key of [LoginServer], so a bare
    // "lastUpdateUrl=1" line belongs to that section without a header of its own.
    return std::string("[LoginServer]\r\nlast_refresh=") + now +
        "\r\ncount=2\r\nsvraddr1=0100007f,28695\r\nsvrname1=one\r\nsvraddr2=0200007f,"
        "28695\r\nsvrname2=two\r\n" +
        extra;
}

// What one scripted try does besides returning its result.
enum TRY_ACTION {
    TRY_RETURN,           // return at once
    TRY_WAIT_FOR_CANCEL,  // ask the cancel question until the answer is 1
    TRY_SHOW_DOWNLOAD,    // ask for the download dialog first
};

// One entry is used up by each upgrade call, in order. Calls beyond the end of the script fail
// with UPD_ERR_CONNECT and are still recorded, so a surplus try shows up in the comparison of
// addresses.
struct SCRIPTED_TRY {
    int32_t result;
    TRY_ACTION action;
};

// What a try received, copied while the call ran.
struct SEEN_TRY {
    std::string url;
    int32_t urlCount = 0;
    // Starts at -1 so that a recorded 0 can only have come from the caller.
    int32_t index = -1;
    bool proxy = false;
    uint32_t proxyType = 0;
    std::string proxyHost;
    int32_t timeLimitMs = 0;
    std::string folder, temp, helper;
    UPD_OPTIONS options = {};
    HWND caller = nullptr;
    // Stays -1 if the try never asked, or if the window left the answer unwritten.
    int lastCancelAnswer = -1;
    DWORD thread = 0;
};

// Guards g_tries, g_seen and g_opened. The sessions run on another thread than the test, which
// reads the records and swaps the scripts.
std::mutex g_lock;
std::vector<SCRIPTED_TRY> g_tries;
std::vector<SEEN_TRY> g_seen;
std::vector<std::string> g_opened;
std::atomic<HWND> g_caller{nullptr};  // the window the last session reported to

// Takes the place of the updater's upgrade entry. It copies its arguments, picks its step by the
// number of tries already recorded, carries out the action against the caller's window and only
// then records itself. A try that is still running is therefore not yet visible in Seen().
int32_t WINAPI ScriptedUpgrade(char** listUrls, int32_t urlCount, int32_t* urlIndex,
                               UPD_PROXY_INFO* proxy, int32_t timeLimitMs, char* programFolder,
                               char* tempFolder, char* helperProgram, UPD_OPTIONS* options,
                               HWND callerWindow)
{
    SEEN_TRY seen;
    seen.url = listUrls[0];
    seen.urlCount = urlCount;
    seen.index = *urlIndex;
    seen.proxy = proxy != nullptr;
    if (proxy) {
        seen.proxyType = proxy->type;
        seen.proxyHost = proxy->host ? proxy->host : "";
    }
    seen.timeLimitMs = timeLimitMs;
    seen.folder = programFolder;
    seen.temp = tempFolder;
    seen.helper = helperProgram;
    seen.options = *options;
    seen.caller = callerWindow;
    seen.thread = GetCurrentThreadId();
    g_caller = callerWindow;
    SCRIPTED_TRY step = {UPD_ERR_CONNECT, TRY_RETURN};
    {
        std::lock_guard<std::mutex> hold(g_lock);
        // The count of recorded tries is the script position: with none recorded the call takes
        // g_tries[0], with one recorded g_tries[1]. This holds because a try is recorded at its
        // end and the next one starts after it. The lock is released again before any message is
        // sent, so the dialog's thread can run meanwhile.
        if (g_seen.size() < g_tries.size())
            step = g_tries[g_seen.size()];
    }
    if (step.action == TRY_SHOW_DOWNLOAD) {
        UPD_FILE_LIST files = {};
        // SendMessageA returns only after the window has handled the message, so the local
        // structures can be passed by address. ScriptedSelectDialog expects the same wParam, which
        // shows that it is handed through unchanged.
        SendMessageA(callerWindow, WM_UPD_SELECT_FILES, 0x5E1EC7, reinterpret_cast<LPARAM>(&files));
        UPD_DOWNLOAD_INFO info = {};
        // The style of 2 is what ScriptedDownloadDialog looks for, as proof that it received this
        // very request.
        UPD_DIALOG_REQUEST request = {nullptr, 2};
        SendMessageA(callerWindow, WM_UPD_SHOW_DOWNLOAD, reinterpret_cast<WPARAM>(&info),
                     reinterpret_cast<LPARAM>(&request));
    }
    if (step.action == TRY_WAIT_FOR_CANCEL) {
        // The wait ends after 30 seconds even if nobody cancels. The scripted result is returned
        // then too, so a case has to check lastCancelAnswer to know that the cancel really
        // arrived. The unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0
        // to 0x10 gives 32.
        DWORD start = GetTickCount();
        do {
            // Set afresh in each round, so an unanswered message cannot pass for the answer of the
            // round before.
            int32_t answer = -1;
            SendMessageA(callerWindow, WM_UPD_CHECK_CANCEL, 0, reinterpret_cast<LPARAM>(&answer));
            seen.lastCancelAnswer = answer;
            if (answer == 1)
                break;
            Sleep(30);
        } while (GetTickCount() - start < 30000);
    }
    std::lock_guard<std::mutex> hold(g_lock);
    // Recorded last so that the entry includes the final cancel answer, and so that the script
    // position moves on only when the try is over.
    g_seen.push_back(seen);
    return step.result;
}

std::atomic<int> g_downloadDialogs{0};
std::atomic<int> g_selectDialogs{0};
// Both dialogs get the runner's hidden window, owned by the login dialog.
std::atomic<bool> g_parentsRight{true};

// All three signs must hold: the window class, being hidden, and being owned by the caller. A null
// parent gives false, since GetClassNameA fails and the zeroed name matches nothing.
bool IsRunWindowOf(HWND parent, HWND caller)
{
    char name[64] = {};
    GetClassNameA(parent, name, sizeof name);
    return std::strcmp(name, "LobbyThreadedModal") == 0 && !IsWindowVisible(parent) &&
        GetWindow(parent, GW_OWNER) == caller;
}

int32_t WINAPI ScriptedDownloadDialog(UPD_DOWNLOAD_INFO*, UPD_DIALOG_REQUEST* request, HWND parent)
{
    ++g_downloadDialogs;
    // The old value is part of the condition, so a single wrong parent or request keeps the flag
    // false for the rest of the process, however many good calls follow.
    g_parentsRight =
        g_parentsRight && request && request->style == 2 && IsRunWindowOf(parent, g_caller);
    return 1;
}
int32_t WINAPI ScriptedSelectDialog(uint32_t wParam, uint32_t, HWND parent)
{
    ++g_selectDialogs;
    g_parentsRight = g_parentsRight && wParam == 0x5E1EC7 && IsRunWindowOf(parent, g_caller);
    return 1;
}
// The entries are positional: upgrade, download dialog, selection dialog.
const UPDATER_EXPORTS kScripted = {&ScriptedUpgrade, &ScriptedDownloadDialog,
                                   &ScriptedSelectDialog};

// Scripts the sessions of one case.
class CScriptedUpdates {
public:
    // Clearing g_seen puts the script back to its first entry. The table goes in last, when the
    // new script is complete. Create the object before the dialog runs and keep it alive until the
    // run has ended, because the destructor takes the table out again.
    explicit CScriptedUpdates(std::vector<SCRIPTED_TRY> tries)
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_tries = std::move(tries);
        g_seen.clear();
        SetUpdaterExports(&kScripted);
    }
    ~CScriptedUpdates() { SetUpdaterExports(nullptr); }
    // Hands out a copy made under the lock, so the caller can walk through it without holding the
    // lock.
    std::vector<SEEN_TRY> Seen()
    {
        std::lock_guard<std::mutex> hold(g_lock);
        return g_seen;
    }
    std::vector<std::string> Urls()
    {
        std::vector<std::string> urls;
        for (const SEEN_TRY& t : Seen())
            urls.push_back(t.url);
        return urls;
    }
};

std::string Locator(int slot)
{
    static const char* const names[] = {"one", "two", "three"};
    return std::string("http://") + names[slot - 1] + ".test:8080/update/lobby_v2/lobby.xml";
}

void TypeAndLogin(CDriver& d, const char* account, const char* password)
{
    d.SetAccount(account);
    d.SetPassword(password);
    d.Login();
}

// Waits for the dialog's question, reads it and presses the button given.
bool AnswerQuestion(CDriver& d, int button, std::string* text)
{
    HWND box = nullptr;
    // The box appears only once the tries have failed, so its window is polled for. The condition
    // stores the handle in box while testing it. "#32770" is the system's dialog class, which
    // message boxes use as well; owner and title single out the right one.
    if (!WaitUntil([&] { return (box = FindOwned(d.Dialog(), "#32770", "Tev游戏")) != nullptr; }))
        return false;
    *text = MessageBoxText(box);
    // Posted, not sent, so this thread does not wait for the handler. The text has to be read
    // before this, as the box is gone afterwards.
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    // Gives the box up to five seconds to vanish, so that the next step finds the login dialog
    // free. The outcome is not passed on: a true result means the question was found and the
    // button posted.
    WaitUntil([&] { return !IsWindow(box); }, 5000);
    return true;
}

// All three signs are needed for idle. During a check the title shows the progress text and the
// login button reads "取消", so the title, the button text and the unlocked account field must all
// be back.
bool Idle(CDriver& d)
{
    return WaitUntil([&] {
        return d.Caption() == "Tev游戏" && d.LoginCaption() == "登录" && d.Enabled(d.AccountEdit());
    });
}

// Only notes the path and reports success, so no program is started for the update information.
bool Opener(const char* path)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_opened.push_back(path);
    return true;
}

}  // namespace

TEST(LobbyUpdateCheck, ARememberedLocatorIsTriedFirstThenAllInOrderAndTheQuestionNamesTheServer)
{
    LOGIN_CASE({"System.ini", SystemIni(kLocators)},
               {"config.ini", CachedConfig("lastUpdateUrl=1\r\n")});
    CLoginRun run;
    ASSERT_TRUE(run.EngineReady());
    // Four tries are expected: the remembered locator, then all three in order. The remembered one
    // is not left out of the ordered round.
    CScriptedUpdates updates(std::vector<SCRIPTED_TRY>(4, {UPD_ERR_TIMEOUT, TRY_RETURN}));
    CCaptionRecorder captions(GetCurrentThreadId());
    CLoginDlg dialog(run.Frame().m_hWnd);
    std::string question;
    bool idle = false;
    HWND dialogWindow = nullptr;
    INT_PTR result = run.Run(dialog, [&](CDriver& d) {
        // Kept for the comparison further down, which runs after the dialog has closed.
        dialogWindow = d.Dialog();
        // Watching starts before the login is pressed. The scripted tries return at once, so the
        // progress title could come and go between two polls.
        captions.Watch(d.Dialog());
        TypeAndLogin(d, "demo", "demo123");
        // Cancel means not to continue the login. The dialog then stays open and idle, which is
        // why it has to be closed separately.
        EXPECT_TRUE(AnswerQuestion(d, IDCANCEL, &question));
        idle = Idle(d);
        d.CloseBox();
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_TRUE(idle);
    EXPECT_EQ("检查游戏大厅更新失败。\n更新服务器未响应，\n是否继续登录？", question);
    // The remembered index 1 is the second slot, so Locator(2) comes first and then again in its
    // ordered place.
    EXPECT_EQ((std::vector<std::string>{Locator(2), Locator(1), Locator(2), Locator(3)}),
              updates.Urls());
    EXPECT_EQ(0, CountCalls("MRL_Login"));
    // A check that fails on every locator leaves the remembered index as it was.
    EXPECT_EQ("1", IniText("LoginServer", "lastUpdateUrl"));
    std::vector<std::string> seen = captions.Captions();
    EXPECT_NE(seen.end(), std::find(seen.begin(), seen.end(), "正在检查更新..."));

    // Every try's arguments.
    const std::string folder = ProgramFolder() + "\\";
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    for (const SEEN_TRY& t : updates.Seen()) {
        // Each session gets a single address at index 0. The walk through the locators is
        // therefore done by the dialog's side, not by the updater.
        EXPECT_EQ(1, t.urlCount);
        EXPECT_EQ(0, t.index);
        EXPECT_FALSE(t.proxy);
        EXPECT_EQ(15000, t.timeLimitMs);
        EXPECT_EQ(folder, t.folder);
        EXPECT_EQ(folder + "TempDir\\", t.temp);
        EXPECT_EQ(folder + "Swapwick.exe", t.helper);
        EXPECT_EQ(dialogWindow, t.caller);
        // The session must not run on the dialog's own thread, which has to stay free to answer
        // the session's messages.
        EXPECT_NE(GetCurrentThreadId(), t.thread);
        EXPECT_EQ(544u, t.options.cbSize);
        EXPECT_EQ(1u, t.options.flagA);
        EXPECT_EQ(1u, t.options.flagB);
        EXPECT_EQ(0u, t.options.waitForHelper);
        EXPECT_EQ(1u, t.options.passProcessHandle);
        EXPECT_STREQ(exe, t.options.restartProgram);
        // The restarted program receives these switches. The LobbyRestart cases below feed the
        // same text to the parser and to the dialog.
        EXPECT_STREQ("-autologin 1 -updateinfo update.txt", t.options.restartCommandLine);
        EXPECT_EQ(2u, t.options.dialogStyle);
    }
}

TEST(LobbyUpdateCheck, CurrentResultsContinueTheLoginAndOnlyOrderedTriesAreRemembered)
{
    LOGIN_CASE({"System.ini", SystemIni(kLocators)}, {"config.ini", CachedConfig()});
    CLoginRun run;
    ASSERT_TRUE(run.EngineReady());
    // After a failing first locator, each of these counts as current (21
    // too: replaced directly, nothing pending) and the second one is remembered.
    for (int32_t current : {UPD_NOTHING_TO_UPDATE, UPD_REPLACED_DIRECT, UPD_NOTHING_REPLACED,
                            UPD_HELPER_STOP_A, UPD_HELPER_STOP_B}) {
        SCOPED_TRACE(current);
        // A null value deletes the key, so each pass starts with nothing remembered. Without this
        // the second pass would find the 1 of the first, begin with Locator(2) and break the
        // expected order. The full path is needed because a bare file name would refer to the
        // Windows folder.
        WritePrivateProfileStringA("LoginServer", "lastUpdateUrl", nullptr,
                                   (ProgramFolder() + "\\config.ini").c_str());
        // The calls add up over all passes in this process, so only the difference counts.
        int loginsBefore = CountCalls("MRL_Login");
        CScriptedUpdates updates({{UPD_ERR_CONNECT, TRY_RETURN}, {current, TRY_RETURN}});
        CLoginDlg dialog(run.Frame().m_hWnd);
        INT_PTR result = run.Run(dialog, [&](CDriver& d) { TypeAndLogin(d, "demo", "demo123"); });
        EXPECT_EQ(IDOK, result);
        EXPECT_EQ(loginsBefore + 1, CountCalls("MRL_Login"));
        EXPECT_EQ((std::vector<std::string>{Locator(1), Locator(2)}), updates.Urls());
        // The index counts from 0, so the second slot is stored as 1.
        EXPECT_EQ("1", IniText("LoginServer", "lastUpdateUrl"));
    }
    // Current on the remembered try: one try, the remembered index stays.
    WritePrivateProfileStringA("LoginServer", "lastUpdateUrl", "2",
                               (ProgramFolder() + "\\config.ini").c_str());
    CScriptedUpdates updates({{UPD_NOTHING_TO_UPDATE, TRY_RETURN}});
    CLoginDlg dialog(run.Frame().m_hWnd);
    EXPECT_EQ(IDOK, run.Run(dialog, [&](CDriver& d) { TypeAndLogin(d, "demo", "demo123"); }));
    // The stored 2 leads straight to the third slot, and its success ends the check before the
    // ordered round.
    EXPECT_EQ((std::vector<std::string>{Locator(3)}), updates.Urls());
    EXPECT_EQ("2", IniText("LoginServer", "lastUpdateUrl"));
}

TEST(LobbyUpdateCheck, UnsetLocatorsAreSkippedAndNoneSetLogsInWithoutACheck)
{
    LOGIN_CASE(
        {"System.ini",
         SystemIni("[LobbyUpdate]\r\nLocator2=http://two.test:8080/update/lobby_v2/lobby.xml\r\n")},
        {"config.ini", CachedConfig()});
    CLoginRun run;
    ASSERT_TRUE(run.EngineReady());
    {
        CScriptedUpdates updates({{UPD_NOTHING_TO_UPDATE, TRY_RETURN}});
        CLoginDlg dialog(run.Frame().m_hWnd);
        EXPECT_EQ(IDOK, run.Run(dialog, [&](CDriver& d) { TypeAndLogin(d, "demo", "demo123"); }));
        EXPECT_EQ((std::vector<std::string>{Locator(2)}), updates.Urls());
        // The index belongs to the slot, not to the position among the locators that are set:
        // Locator2 is the only one here and is still stored as 1.
        EXPECT_EQ("1", IniText("LoginServer", "lastUpdateUrl"));
    }
    // With a null key name the whole [LobbyUpdate] section is removed.
    WritePrivateProfileStringA("LobbyUpdate", nullptr, nullptr,
                               (ProgramFolder() + "\\System.ini").c_str());
    // The empty script does not keep sessions from being recorded, so an empty Seen() proves that
    // none was started.
    CScriptedUpdates updates({});
    CLoginDlg dialog(run.Frame().m_hWnd);
    EXPECT_EQ(IDOK, run.Run(dialog, [&](CDriver& d) { TypeAndLogin(d, "demo", "demo123"); }));
    EXPECT_TRUE(updates.Seen().empty());
}

TEST(LobbyUpdateCheck, AnInstalledUpdateHandsTheLoginOverWithoutAClearPasswordAndCloses)
{
    LOGIN_CASE({"System.ini", SystemIni(kLocators)});
    CLoginRun run;
    ASSERT_TRUE(run.EngineReady());
    CScriptedUpdates updates({{UPD_OK, TRY_SHOW_DOWNLOAD}});
    g_downloadDialogs = 0;
    CCaptionRecorder captions(GetCurrentThreadId());
    // The handle is taken now because the window is expected to be destroyed by the end of the
    // case.
    HWND frame = run.Frame().m_hWnd;
    CLoginDlg dialog(frame);
    INT_PTR result = run.Run(dialog, [&](CDriver& d) {
        captions.Watch(d.Dialog());
        d.SetAccount("demo");
        d.SetPassword("demo123");
        d.SetCheck(IDC_TAB_REMEMBER, true);
        d.Login();
    });
    // An installed update ends the dialog like a cancel and without a login call; the login is
    // left to the restarted program.
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_EQ(0, CountCalls("MRL_Login"));
    // The selection and download dialogs ran over the runner's hidden window.
    EXPECT_EQ(1, g_selectDialogs.load());
    EXPECT_EQ(1, g_downloadDialogs.load());
    EXPECT_TRUE(g_parentsRight.load());
    std::vector<std::string> seen = captions.Captions();
    EXPECT_NE(seen.end(), std::find(seen.begin(), seen.end(), "正在下载升级文件，请等待..."));
    // The hand-over: the password only enciphered.
    EXPECT_EQ("demo", IniText("UPDATA", "UPDATANAME"));
    // The password key must exist, while the next check makes sure that its clear text appears
    // nowhere in the file.
    EXPECT_EQ(kMissing == IniText("UPDATA", "UPDATAPASSWORD"), false);
    EXPECT_EQ(std::string::npos, CopyFile("config.ini").find("demo123"));
    EXPECT_EQ("1", IniText("UPDATA", "pswCheck"));
    // A "0" here marks a hand-over that is waiting. The restart cases below expect the key to be
    // missing once it has been used or discarded.
    EXPECT_EQ("0", IniText("UPDATA", "TempUpdateData"));
    // The options record the helper gets carries no password either.
    ASSERT_EQ(1u, updates.Seen().size());
    const UPD_OPTIONS& options = updates.Seen()[0].options;
    std::string bytes(reinterpret_cast<const char*>(&options), sizeof options);
    EXPECT_EQ(std::string::npos, bytes.find("demo123"));
    // WM_CLOSE reached the main window (the test frame closes on it).
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !IsWindow(frame); }));
}

TEST(LobbyUpdateCheck, TheCloseBoxDuringTheCheckCancelsItAndEndsTheDialogWithoutALogin)
{
    LOGIN_CASE({"System.ini", SystemIni(kLocators)});
    CLoginRun run;
    ASSERT_TRUE(run.EngineReady());
    CScriptedUpdates updates({{UPD_CANCELLED, TRY_WAIT_FOR_CANCEL}});
    CLoginDlg dialog(run.Frame().m_hWnd);
    INT_PTR result = run.Run(dialog, [&](CDriver& d) {
        TypeAndLogin(d, "demo", "demo123");
        // The close box must be pressed while the session is running, or the case would test
        // closing an idle dialog.
        EXPECT_TRUE(WaitUntil([&] { return d.Caption() == "正在检查更新..."; }));
        d.CloseBox();
    });
    EXPECT_EQ(IDCANCEL, result);
    // A single try although three locators are set: a cancel ends the walk instead of moving on to
    // the next slot.
    ASSERT_EQ(1u, updates.Seen().size());
    EXPECT_EQ(1, updates.Seen()[0].lastCancelAnswer);
    EXPECT_EQ(0, CountCalls("MRL_Login"));
    EXPECT_EQ(0, CountCalls("MRL_ConnectToServerEx"));
}

TEST(LobbyUpdateCheck, LoginPressedDuringTheListFetchCancelsAtTheNextQuestionBackToIdle)
{
    LOGIN_CASE({"System.ini", SystemIni(kLocators)});
    CLoginRun run;
    ASSERT_TRUE(run.EngineReady());
    CScriptedUpdates updates({{UPD_CANCELLED, TRY_WAIT_FOR_CANCEL}});
    CLoginDlg dialog(run.Frame().m_hWnd);
    bool idle = false;
    INT_PTR result = run.Run(dialog, [&](CDriver& d) {
        TypeAndLogin(d, "demo", "demo123");
        EXPECT_TRUE(WaitUntil([&] { return d.LoginCaption() == "取消"; }));
        // The button text alone does not show that the check has begun, so the title is awaited
        // too before the second press.
        EXPECT_TRUE(WaitUntil([&] { return d.Caption() == "正在检查更新..."; }));
        // The same button now works as cancel. Unlike the close box, it leaves the dialog open, as
        // the wait for idle shows.
        d.Login();
        idle = Idle(d);
        d.CloseBox();
    });
    EXPECT_TRUE(idle);
    EXPECT_EQ(IDCANCEL, result);
    ASSERT_EQ(1u, updates.Seen().size());
    EXPECT_EQ(1, updates.Seen()[0].lastCancelAnswer);
    EXPECT_EQ(0, CountCalls("MRL_Login"));
}

// The real updater: the system proxy choice yields a type it does not know.
TEST(LobbyUpdateCheck, TheSystemProxyChoiceFailsEveryTryAndOkLogsInAnyway)
{
    LOGIN_CASE({"System.ini",
                SystemIni("[LobbyUpdate]\r\nLocator1=http://127.0.0.1:1/lobby.xml\r\n"
                          "Locator3=http://127.0.0.1:2/lobby.xml\r\n")},
               {"config.ini", CachedConfig()});
    CLoginRun run;
    ASSERT_TRUE(run.EngineReady());
    // A proxy that takes every connection: the failure is the type, not the line.
    CWinsock winsock;
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the address is still 0, so the system picks a free one, and getsockname reads it
    // back for the proxy field.
    ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address));
    ASSERT_EQ(0, listen(listener, 8));
    int length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string port = std::to_string(ntohs(address.sin_port));
    // Accepted connections are kept open and never answered. The loop ends when accept fails,
    // which happens once the listener is closed.
    std::thread acceptor([listener] {
        std::vector<SOCKET> taken;
        for (SOCKET s; (s = accept(listener, nullptr, nullptr)) != INVALID_SOCKET;)
            taken.push_back(s);
        for (SOCKET s : taken)
            closesocket(s);
    });
    CLoginDlg dialog(run.Frame().m_hWnd);
    std::string question;
    INT_PTR result = run.Run(dialog, [&](CDriver& d) {
        d.ChooseProxy(1);
        SendMessageA(d.Item(IDC_LOGIN_PROXY_HOST), WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>("127.0.0.1"));
        SendMessageA(d.Item(IDC_LOGIN_PROXY_PORT), WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>(port.c_str()));
        TypeAndLogin(d, "demo", "demo123");
        EXPECT_TRUE(AnswerQuestion(d, IDOK, &question));
    });
    // Must come before the join: the acceptor sits in accept until its listener is closed, and the
    // join would otherwise wait forever.
    closesocket(listener);
    acceptor.join();
    // The text blames the proxy server, where the scripted timeouts above led to a message about
    // the update server.
    EXPECT_EQ("检查游戏大厅更新失败。\n代理服务器未响应，\n是否继续登录？", question);
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(1, CountCalls("MRL_Login"));
    // Continuing after a failed check logs in but remembers no locator.
    EXPECT_EQ(kMissing, IniText("LoginServer", "lastUpdateUrl"));
}

// One real check: the locator and an update list with nothing to update,
// served by the loopback nginx and fetched through tinyproxy as the
// login's HTTP proxy.
TEST(LobbyUpdateCheck, ARealCheckThroughTheLoginsHttpProxyFindsTheLobbyCurrent)
{
    ASSERT_NE(0, ServerPort("nginx")) << "the fixture's servers are not running";
    ASSERT_NE(0, ServerPort("tinyproxy"));
    static std::string tag;
    // The test body runs twice. The outer process writes the documents, starts the program copy
    // and reads the server logs; the copy skips this block and runs the dialog.
    if (!InProgramCopy()) {
        // Process id and tick count make the folder name unique, so a match in the access log
        // belongs to this run and not to an earlier one.
        tag = "lobbycheck_" + std::to_string(GetCurrentProcessId()) + "_" +
            std::to_string(GetTickCount());
        std::string www = ServerRunFolder() + "\\www\\" + tag;
        std::replace(www.begin(), www.end(), '/', '\\');
        ASSERT_TRUE(CreateDirectoryA(www.c_str(), nullptr));
        const std::string base =
            "http://127.0.0.1:" + std::to_string(ServerPort("nginx")) + "/" + tag;
        ASSERT_TRUE(WriteWholeFile(
            www + "\\list.xml", "<Wendrel Ver=\"1.0\"><Proj Name=\"Lobby\" PD=\"d\"/></Wendrel>"));
        // The check takes two fetches: this document only names the address of the list, which is
        // fetched next.
        ASSERT_TRUE(
            WriteWholeFile(www + "\\lobby.xml",
                           "<Wendrel Ver=\"1.0\" URL=\"" + base +
                               "/list.xml\" LM=\"Sat, 01 Jan 2000 00:00:00 GMT\" CT=\"1\"/>"));
        const std::string locators = "[LobbyUpdate]\r\nLocator3=" + base + "/lobby.xml\r\n";
        // The copy learns the proxy's port from a file placed beside its settings and reads it
        // back before it runs the dialog.
        EXPECT_EQ(0u,
                  RunInProgramCopy({{"System.ini", SystemIni(locators)},
                                    {"config.ini", CachedConfig()},
                                    {"proxy_port.txt", std::to_string(ServerPort("tinyproxy"))}}));
        // Both documents were fetched, through the proxy (which tunnels to nginx).
        std::string access = ReadWholeFile(ServerRunFolder() + "\\nginx-access.log");
        EXPECT_NE(std::string::npos, access.find(tag + "/lobby.xml"));
        EXPECT_NE(std::string::npos, access.find(tag + "/list.xml"));
        std::string log = ReadWholeFile(ServerRunFolder() + "\\tinyproxy.log");
        // If the line is missing, the last 2000 characters of the log are printed with the
        // failure.
        EXPECT_NE(std::string::npos,
                  log.find("CONNECT 127.0.0.1:" + std::to_string(ServerPort("nginx"))))
            << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
        return;
    }
    CLoginRun run;
    ASSERT_TRUE(run.EngineReady());
    CLoginDlg dialog(run.Frame().m_hWnd);
    std::string port = CopyFile("proxy_port.txt");
    INT_PTR result = run.Run(dialog, [&](CDriver& d) {
        d.ChooseProxy(2);
        SendMessageA(d.Item(IDC_LOGIN_PROXY_HOST), WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>("127.0.0.1"));
        SendMessageA(d.Item(IDC_LOGIN_PROXY_PORT), WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>(port.c_str()));
        SendMessageA(d.Item(IDC_LOGIN_PROXY_USER), WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>("wendrel"));
        SendMessageA(d.Item(IDC_LOGIN_PROXY_PASSWORD), WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>("Password"));
        TypeAndLogin(d, "demo", "demo123");
    });
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(1, CountCalls("MRL_Login"));
    // The third slot answered during the ordered tries.
    EXPECT_EQ("2", IniText("LoginServer", "lastUpdateUrl"));
}

// ---- the automatic login after an update restart ----

TEST(LobbyRestart, ParseCommandLineTakesEachSwitchAndItsValue)
{
    // The second row fixes what a dash inside the path does: "my-games" starts a pair of its own,
    // named from the dash up to the closing quote, with an empty value because another switch
    // follows. The real switches still come out after it. Names keep the case in which they were
    // typed.
    const struct {
        const char* line;
        std::vector<std::pair<std::string, std::string>> pairs;
    } cases[] = {
        {"Lobby.exe -autologin 1 -updateinfo update.txt",
         {{"autologin", "1"}, {"updateinfo", "update.txt"}}},
        {"\"C:\\my-games\\Lobby.exe\" -autologin 1 -updateinfo update.txt",
         {{"games\\Lobby.exe\"", ""}, {"autologin", "1"}, {"updateinfo", "update.txt"}}},
        {"Lobby.exe -AUTOLOGIN 2", {{"AUTOLOGIN", "2"}}},
        {"Lobby.exe -updateinfo update.txt", {{"updateinfo", "update.txt"}}},
        {"Lobby.exe -autologin", {{"autologin", ""}}},
        {"Lobby.exe", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        CString text = c.line;
        CString name, value;
        std::vector<std::pair<std::string, std::string>> got;
        // Each call continues where the one before stopped, in the same text, so the text must not
        // be reset inside the loop. The limit of ten pairs ends the loop if the parser never
        // reports the end.
        while (ParseCommandLine(text, name, value) && got.size() < 10)
            got.emplace_back(static_cast<const char*>(name), static_cast<const char*>(value));
        EXPECT_EQ(c.pairs, got);
    }
}

namespace {

// Runs a dialog that should log in by itself: no driver, since such a
// dialog ends before it is ever shown.
INT_PTR RunUnattended(CLoginRun& run, CLoginDlg& dialog)
{
    // The frame is set by hand because run.Run is bypassed. DoModal returns only when the dialog
    // ends, so a dialog that waits for the user must not be started this way.
    dialog.SetFrame(&run.Frame());
    return dialog.DoModal();
}

// Writes through the settings class, so that the keys and the form of the password are those the
// program itself uses.
void WriteHandOver(const char* password)
{
    CLoginSettings settings;
    settings.SetFolder(ProgramFolder().c_str());
    UPDATE_RESTART_DATA data;
    data.account = "demo";
    data.password = password;
    data.remember = true;
    data.agree = true;
    settings.SaveUpdateRestart(data);
}

}  // namespace

TEST(LobbyRestart, OnlyAnAutologinSwitchOfOneLogsTheHandOverInAndShowsUpdateInfo)
{
    LOGIN_CASE({"System.ini", SystemIni()}, {"update.txt", "news of the update\r\n"});
    CLoginRun run;
    ASSERT_TRUE(run.EngineReady());
    CLoginDlg::SetShellOpener(&Opener);
    const struct {
        const char* line;
        bool logsIn;
    } cases[] = {
        {"Lobby.exe -autologin 2 -updateinfo update.txt", false},
        {"Lobby.exe -updateinfo update.txt", false},
        {"\"C:\\my-games\\Lobby.exe\" -AutoLogin 1 -updateinfo update.txt", true},
        {"Lobby.exe -autologin 1 -updateinfo update.txt", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Written anew for every row, since each pass uses up or discards the hand-over.
        WriteHandOver("demo123");
        {
            std::lock_guard<std::mutex> hold(g_lock);
            g_opened.clear();
        }
        int loginsBefore = CountCalls("MRL_Login");
        CLoginDlg dialog(run.Frame().m_hWnd);
        // Needed for the automatic login. The next case leaves this out and shows that the same
        // switches are then ignored.
        dialog.SetFirstLogin(1);
        dialog.SetCommandLine(c.line);
        // Only rows that log in may run without a driver; the others would stay open with nobody
        // to close them.
        INT_PTR result = c.logsIn ? RunUnattended(run, dialog) : run.Run(dialog, [&](CDriver& d) {
            // Nothing happens by itself: the dialog waits for the user.
            EXPECT_TRUE(WaitUntil([] { return IniText("UPDATA", "TempUpdateData") == kMissing; }));
            // Once the hand-over has been discarded, an unwanted login gets 300 ms to show itself
            // before the dialog is checked.
            Sleep(300);
            EXPECT_TRUE(IsWindowVisible(d.Dialog()));
            EXPECT_EQ("", TextOf(d.AccountEdit()));
            d.CloseBox();
        });
        EXPECT_EQ(c.logsIn ? IDOK : IDCANCEL, result);
        EXPECT_EQ(loginsBefore + (c.logsIn ? 1 : 0), CountCalls("MRL_Login"));
        // The hand-over is gone either way: read, or discarded unread.
        EXPECT_EQ(kMissing, IniText("UPDATA", "TempUpdateData"));
        EXPECT_EQ(kMissing, IniText("UPDATA", "UPDATAPASSWORD"));
        std::lock_guard<std::mutex> hold(g_lock);
        // The file is opened by its full path in the program folder, and only together with the
        // automatic login: "-updateinfo" on its own opens nothing.
        EXPECT_EQ(c.logsIn ? std::vector<std::string>{ProgramFolder() + "\\update.txt"}
                           : std::vector<std::string>{},
                  g_opened);
        if (c.logsIn) {
            // A successful automatic login clears the mark, so it counts as the first login.
            EXPECT_EQ(0, dialog.IsFirstLogin());
        }
    }
    CLoginDlg::SetShellOpener(nullptr);
}

TEST(LobbyRestart, AnEmptyUpdateInfoIsNotOpenedAndALaterDialogIgnoresTheSwitch)
{
    LOGIN_CASE({"System.ini", SystemIni()}, {"update.txt", ""});
    CLoginRun run;
    ASSERT_TRUE(run.EngineReady());
    CLoginDlg::SetShellOpener(&Opener);
    WriteHandOver("demo123");
    {
        CLoginDlg dialog(run.Frame().m_hWnd);
        dialog.SetFirstLogin(1);
        dialog.SetCommandLine("Lobby.exe -autologin 1 -updateinfo update.txt");
        EXPECT_EQ(IDOK, RunUnattended(run, dialog));
    }
    {
        std::lock_guard<std::mutex> hold(g_lock);
        // The file exists but has no content. The login above still succeeded, so an empty file
        // holds nothing up.
        EXPECT_TRUE(g_opened.empty());
    }
    // A login dialog opened later (not the first) never logs in by itself
    // and leaves a hand-over alone.
    WriteHandOver("demo123");
    CLoginDlg later(run.Frame().m_hWnd);
    later.SetCommandLine("Lobby.exe -autologin 1 -updateinfo update.txt");
    int loginsBefore = CountCalls("MRL_Login");
    EXPECT_EQ(IDCANCEL, run.Run(later, [](CDriver& d) {
        Sleep(300);
        d.CloseBox();
    }));
    EXPECT_EQ(loginsBefore, CountCalls("MRL_Login"));
    // Still "0", so the hand-over is waiting as before and was neither read nor discarded.
    EXPECT_EQ("0", IniText("UPDATA", "TempUpdateData"));
    CLoginDlg::SetShellOpener(nullptr);
}
