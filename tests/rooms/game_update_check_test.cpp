// The game update check on scripted sessions, in a test host that stands in
// for the enter-room dialog: the round-robin from the remembered or a random
// server, the results that enter, cancel or give up, the lists that give no
// address, and the cancel handler seeing a queued click first.
#include "rooms/game_update_check.h"

#include "fx/dialog.h"
#include "tests/support/unique_name.h"
#include "tests/support/wait.h"
#include "tests/updater/net/net_test_support.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Drives CGameUpdateCheck::Run in a real dialog, mostly against a scripted updater and in the last
// test against the real one. A test hands a script to Check, which builds the request and runs it;
// ScriptedUpgrade takes one step per session from g_tries and records its arguments in g_seen.
// Questions from a session come back as window messages to CHostDlg, whose message map forwards
// them to the check. The script and record are globals, so SetUp and Check reset them, and
// TearDown takes the scripted exports and random source out again.
const UINT kHostTemplate = 9311;

enum TRY_ACTION { TRY_RETURN, TRY_CLICK_CANCEL_THEN_ASK, TRY_ASK };

// The result is returned whatever the session was answered. A cancelled run therefore needs both
// the click action and UPD_CANCELLED in its step; the answer alone does not end the session.
struct SCRIPTED_TRY {
    int32_t result;
    TRY_ACTION action;
};

// The texts are copied out of the session's arguments, because the assertions read them after Run
// has returned and must not depend on the caller's buffers.
struct SEEN_TRY {
    std::string url;
    bool proxy = false;
    std::string proxyHost;
    std::string folder, temp, helper;
    UPD_OPTIONS options = {};
    HWND caller = nullptr;
    // -1 means that the session did not ask or that the handler wrote no answer, which keeps both
    // apart from the real answers 0 and 1.
    int cancelAnswer = -1;
};

std::vector<SCRIPTED_TRY> g_tries;
std::vector<SEEN_TRY> g_seen;

// The number of sessions already recorded is the index of the next step, so no separate counter is
// needed. With two steps and one record, g_tries[1] is played.
int32_t WINAPI ScriptedUpgrade(char** listUrls, int32_t, int32_t*, UPD_PROXY_INFO* proxy, int32_t,
                               char* programFolder, char* tempFolder, char* helperProgram,
                               UPD_OPTIONS* options, HWND callerWindow)
{
    SEEN_TRY seen;
    // Just the first address is read and the count is ignored, so the recorded order is the order
    // of servers if a session is given one server.
    seen.url = listUrls[0];
    seen.proxy = proxy != nullptr;
    // A null host is recorded as empty text, since a std::string must not be built from a null
    // pointer.
    seen.proxyHost = proxy && proxy->host ? proxy->host : "";
    seen.folder = programFolder;
    seen.temp = tempFolder;
    seen.helper = helperProgram;
    seen.options = *options;
    seen.caller = callerWindow;
    // Past the end of the script a session returns 6 without asking anything. An empty script thus
    // makes every server fail, which the give-up tests rely on.
    SCRIPTED_TRY step =
        g_seen.size() < g_tries.size() ? g_tries[g_seen.size()] : SCRIPTED_TRY{6, TRY_RETURN};
    // Posted rather than sent, so the click still waits in the window's queue when the question
    // below arrives. The answer can be 1 only if the handler dispatches waiting messages before it
    // looks at the flag.
    if (step.action == TRY_CLICK_CANCEL_THEN_ASK)
        PostMessageA(callerWindow, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    if (step.action != TRY_RETURN) {
        int32_t answer = -1;
        // SendMessageA returns after the handler has finished, so passing the address of a local
        // variable is sound here.
        SendMessageA(callerWindow, WM_UPD_CHECK_CANCEL, 0, reinterpret_cast<LPARAM>(&answer));
        seen.cancelAnswer = answer;
    }
    // Recorded last: pushing the entry before the step is chosen would move the index on by one
    // and skip the first step.
    g_seen.push_back(seen);
    return step.result;
}
int32_t WINAPI NoDownloadDialog(UPD_DOWNLOAD_INFO*, UPD_DIALOG_REQUEST*, HWND)
{
    return 0;
}
int32_t WINAPI NoSelectDialog(uint32_t, uint32_t, HWND)
{
    return 0;
}
const UPDATER_EXPORTS kScripted = {&ScriptedUpgrade, &NoDownloadDialog, &NoSelectDialog};

// The enter-room dialog's part in the check: Cancel only sets the flag, the
// updater's messages go to the check.
class CHostDlg : public CDialog {
public:
    CHostDlg() : CDialog(kHostTemplate) { }
    CGameUpdateCheck check;
    // Run gets the address of this flag and OnCancel sets it while Run is still going on. Nothing
    // in the class clears it, so a test that cancels must write 0 before its next run.
    volatile uint8_t cancelled = 0;
    DWORD answeredOn = 0;
    // The base handler is not called, so a cancel changes nothing but the flag and the window
    // remains for the assertions that follow.
    void OnCancel() override { cancelled = 1; }

protected:
    // Serves both cancel messages in the map. The thread is noted because the flag and the
    // dialog's controls belong to the window's thread.
    LRESULT OnCheckCancel(WPARAM wParam, LPARAM lParam)
    {
        answeredOn = GetCurrentThreadId();
        return check.OnUpgradeCheckCancel(wParam, lParam);
    }
    LRESULT OnSelect(WPARAM wParam, LPARAM lParam)
    {
        return check.OnUpgradeSelectFiles(wParam, lParam);
    }
    LRESULT OnDownload(WPARAM wParam, LPARAM lParam)
    {
        return check.OnUpgradeShowDownload(wParam, lParam);
    }
    FX_DECLARE_MESSAGE_MAP()
};

FX_BEGIN_MESSAGE_MAP(CHostDlg, CDialog)
FX_ON_MESSAGE(WM_UPD_CHECK_CANCEL, OnCheckCancel)
FX_ON_MESSAGE(WM_UPD_CHECK_CANCEL_FILE, OnCheckCancel)
FX_ON_MESSAGE(WM_UPD_SELECT_FILES, OnSelect)
FX_ON_MESSAGE(WM_UPD_SHOW_DOWNLOAD, OnDownload)
FX_END_MESSAGE_MAP()

int g_randomValue = 0;
// Returns the raw number; bringing it into the list's range is the check's work. SetUp does not
// reset g_randomValue, so a test that depends on the draw sets it first.
int FixedRandom()
{
    return g_randomValue;
}

// The scripted tests do not create this path. It serves as text from which the check derives the
// program folder and the temporary folder.
const char kProgram[] = "C:\\lobby\\games\\card\\ddz\\ddz.exe";

class GameUpdateCheck : public ::testing::Test {
protected:
    // The exports and the random source are in place before a test can call Run. A failed window
    // creation is fatal here, so the test body is not run without a host.
    void SetUp() override
    {
        g_tries.clear();
        g_seen.clear();
        SetUpdaterExports(&kScripted);
        CGameUpdateCheck::SetRandomSource(&FixedRandom);
        ASSERT_TRUE(host.Create(kHostTemplate, nullptr));
        host.ShowWindow(SW_SHOWNA);
    }
    // Both settings are global to the process, so leaving them in place would hand the scripted
    // updater to whatever test runs next.
    void TearDown() override
    {
        CGameUpdateCheck::SetRandomSource(nullptr);
        SetUpdaterExports(nullptr);
    }

    // The index behind last is input and output: Run starts from it and may store the answering
    // server in it. Clearing g_seen restarts the script at step 0, but host.cancelled keeps its
    // value from an earlier run.
    GAME_UPDATE_RESULT Check(const std::vector<SCRIPTED_TRY>& tries, const char* list,
                             int32_t* last, const UPD_PROXY_INFO* proxy = nullptr)
    {
        g_tries = tries;
        g_seen.clear();
        GAME_UPDATE_REQUEST request = {list, last, kProgram, proxy, &host.cancelled};
        return host.check.Run(host.m_hWnd, request);
    }
    std::vector<std::string> Urls() const
    {
        std::vector<std::string> urls;
        for (const SEEN_TRY& t : g_seen)
            urls.push_back(t.url);
        return urls;
    }
    std::string Text1009() const
    {
        char text[128] = {};
        GetDlgItemTextA(host.m_hWnd, IDC_ENTER_ROOM_TEXT, text, sizeof text);
        return text;
    }

    CHostDlg host;
};

const char kThree[] =
    "http://a.test:8080/ddz.xml|http://b.test:8080/ddz.xml|http://c.test:8080/ddz.xml";

TEST(NextUpdateUrl, TakesAddressesUntilNoColonIsLeft)
{
    const struct {
        const char* list;
        std::vector<std::string> addresses;
    } cases[] = {
        {"http://a:1/x|http://b:2/y", {"http://a:1/x", "http://b:2/y"}},
        {"http://a:1/x", {"http://a:1/x"}},
        // Text without ":" before a "|" counts while a ":" follows somewhere later.
        {"plain|http://b:2/y", {"plain", "http://b:2/y"}},
        {"http://a:1/x|plain", {"http://a:1/x"}},
        {"http://a:1/x||http://c:3/z", {"http://a:1/x", "", "http://c:3/z"}},
        {"no address here", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        std::string remaining = c.list;
        std::string address;
        std::vector<std::string> got;
        // The limit of 10 ends the loop if the remaining text fails to shrink, so such an error
        // shows up as a failed comparison instead of a hanging test.
        while (NextUpdateUrl(remaining, address) && got.size() < 10)
            got.push_back(address);
        EXPECT_EQ(c.addresses, got);
    }
}

TEST_F(GameUpdateCheck, TheRememberedThirdServerStartsThenTheFirstAndSecondAndAllFailingGivesUp)
{
    // Counting from 0, index 2 is the third server. The walk wraps round: 2, then 3 % 3 = 0, then
    // 4 % 3 = 1, so each server is tried once.
    int32_t last = 2;
    GAME_UPDATE_RESULT r = Check({}, kThree, &last);
    EXPECT_EQ(GAME_UPDATE_FAILED, r.outcome);
    EXPECT_EQ(6, r.code);
    EXPECT_EQ((std::vector<std::string>{"http://c.test:8080/ddz.xml", "http://a.test:8080/ddz.xml",
                                        "http://b.test:8080/ddz.xml"}),
              Urls());
    // No server answered, so the remembered index stays as it was.
    EXPECT_EQ(2, last);
    EXPECT_EQ("正在检查更新…", Text1009());
    EXPECT_EQ("更新游戏\"斗地主\"失败，错误代码:6。",
              std::string(GameUpdateFailedText("斗地主", r.code)));
    // Every session's arguments.
    char exe[MAX_PATH] = {};
    // The helper program is expected beside the running executable, here the test program, and not
    // beside the game.
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string lobby = exe;
    // The + 1 keeps the closing backslash, so the helper's file name can be appended directly.
    lobby = lobby.substr(0, lobby.find_last_of('\\') + 1);
    for (const SEEN_TRY& t : g_seen) {
        // The folder is the program path without its file name and closing backslash. The
        // temporary folder is its sibling under "card" and does end in a backslash.
        EXPECT_EQ("C:\\lobby\\games\\card\\ddz", t.folder);
        EXPECT_EQ("C:\\lobby\\games\\card\\TempDir\\", t.temp);
        EXPECT_EQ(lobby + "Swapwick.exe", t.helper);
        EXPECT_EQ(host.m_hWnd, t.caller);
        EXPECT_FALSE(t.proxy);
        // Written as a number and not as sizeof, so a changed structure layout fails here instead
        // of passing unnoticed.
        EXPECT_EQ(544u, t.options.cbSize);
        EXPECT_EQ(1u, t.options.flagA);
        EXPECT_EQ(1u, t.options.flagB);
        EXPECT_EQ(1u, t.options.waitForHelper);
        EXPECT_EQ(0u, t.options.passProcessHandle);
        EXPECT_STREQ("", t.options.restartProgram);
        EXPECT_STREQ("", t.options.restartCommandLine);
        EXPECT_EQ(2u, t.options.dialogStyle);
    }
}

TEST_F(GameUpdateCheck, WithoutAUsableRememberedServerTheStartIsDrawnAndTheAnsweringOneKept)
{
    g_randomValue = 7;  // 7 % 3 = 1
    // With three servers the usable indexes are 0 to 2: -1 and -4 lie below them and 3 is one past
    // the end. Taking -4 % 3 would give -1 in C++, so a remainder alone cannot repair a negative
    // value.
    for (int32_t remembered : {-1, 3, -4}) {
        SCOPED_TRACE(remembered);
        int32_t last = remembered;
        GAME_UPDATE_RESULT r = Check({{UPD_NOTHING_TO_UPDATE, TRY_RETURN}}, kThree, &last);
        EXPECT_EQ(GAME_UPDATE_CURRENT, r.outcome);
        EXPECT_EQ((std::vector<std::string>{"http://b.test:8080/ddz.xml"}), Urls());
        EXPECT_EQ(1, last);
    }
    // The runtime's own generator stays inside the list.
    CGameUpdateCheck::SetRandomSource(nullptr);
    int32_t last = -1;
    EXPECT_EQ(GAME_UPDATE_CURRENT,
              Check({{UPD_NOTHING_TO_UPDATE, TRY_RETURN}}, kThree, &last).outcome);
    // The draw is not fixed here, so only its range can be asserted: the server that answered is
    // the one drawn.
    EXPECT_TRUE(last >= 0 && last < 3) << last;
}

TEST_F(GameUpdateCheck, CurrentResultsIncluding21EnterAndAnInstalledUpdateEntersUpdated)
{
    // Each value is returned by the second server after the first has timed out. UPD_OK alone
    // means that files were installed; the others enter the game as it is.
    for (int32_t current : {UPD_NOTHING_TO_UPDATE, UPD_REPLACED_DIRECT, UPD_NOTHING_REPLACED,
                            UPD_HELPER_STOP_A, UPD_HELPER_STOP_B, UPD_OK}) {
        SCOPED_TRACE(current);
        int32_t last = 0;
        GAME_UPDATE_RESULT r =
            Check({{UPD_ERR_TIMEOUT, TRY_RETURN}, {current, TRY_RETURN}}, kThree, &last);
        EXPECT_EQ(current == UPD_OK ? GAME_UPDATE_UPDATED : GAME_UPDATE_CURRENT, r.outcome);
        EXPECT_EQ(current, r.code);
        // Two sessions for three servers: the first conclusive result ends the walk, and its index
        // 1 is stored.
        EXPECT_EQ(2u, g_seen.size());
        EXPECT_EQ(1, last);
    }
}

TEST_F(GameUpdateCheck, ACancelClickWaitingInTheQueueIsSeenByTheNextQuestion)
{
    // The bar is moved to 50 first, so that finding it at 0 after the run shows that the check has
    // reset it.
    SendDlgItemMessageA(host.m_hWnd, IDC_ENTER_ROOM_PROGRESS, PBM_SETPOS, 50, 0);
    int32_t last = 0;
    GAME_UPDATE_RESULT r = Check({{UPD_CANCELLED, TRY_CLICK_CANCEL_THEN_ASK}}, kThree, &last);
    EXPECT_EQ(GAME_UPDATE_CANCELLED, r.outcome);
    ASSERT_EQ(1u, g_seen.size());
    EXPECT_EQ(1, g_seen[0].cancelAnswer);
    EXPECT_EQ(GetCurrentThreadId(), host.answeredOn);
    EXPECT_EQ(0, SendDlgItemMessageA(host.m_hWnd, IDC_ENTER_ROOM_PROGRESS, PBM_GETPOS, 0, 0));
    EXPECT_EQ(0, last);
    // Not cancelled, the question is answered 0.
    host.cancelled = 0;
    // Check clears the record but not the cancel flag, which is why the flag was set back just
    // above; otherwise the answer would be 1 again.
    Check({{UPD_NOTHING_TO_UPDATE, TRY_ASK}}, kThree, &last);
    ASSERT_EQ(1u, g_seen.size());
    EXPECT_EQ(0, g_seen[0].cancelAnswer);
}

TEST_F(GameUpdateCheck, ListsGivingNoAddressEnterWithoutACheckAndOnlyFiveAddressesAreUsed)
{
    // The second list has a separator but no colon, so it yields no address either. No session is
    // started, and the unset index -1 is kept.
    for (const char* list : {"", "no colon|anywhere"}) {
        SCOPED_TRACE(list);
        int32_t last = -1;
        EXPECT_EQ(GAME_UPDATE_SKIPPED, Check({}, list, &last).outcome);
        EXPECT_TRUE(g_seen.empty());
        EXPECT_EQ(-1, last);
    }
    // Six addresses are offered and all sessions fail, so the record shows the limit itself: five
    // sessions, and the sixth address is left alone.
    int32_t last = 0;
    GAME_UPDATE_RESULT r =
        Check({}, "http://1:1|http://2:2|http://3:3|http://4:4|http://5:5|http://6:6", &last);
    EXPECT_EQ(GAME_UPDATE_FAILED, r.outcome);
    EXPECT_EQ((std::vector<std::string>{"http://1:1", "http://2:2", "http://3:3", "http://4:4",
                                        "http://5:5"}),
              Urls());
}

TEST_F(GameUpdateCheck, TheLoginsProxyGoesAlongOnlyWithAHost)
{
    char address[] = "127.0.0.1";
    char empty[] = "";
    UPD_PROXY_INFO withHost = {UPD_PROXY_HTTP, address, 3128, nullptr, nullptr};
    UPD_PROXY_INFO withoutHost = {UPD_PROXY_HTTP, empty, 3128, nullptr, nullptr};
    int32_t last = 0;
    Check({{UPD_NOTHING_TO_UPDATE, TRY_RETURN}}, kThree, &last, &withHost);
    ASSERT_EQ(1u, g_seen.size());
    EXPECT_TRUE(g_seen[0].proxy);
    EXPECT_EQ("127.0.0.1", g_seen[0].proxyHost);
    Check({{UPD_NOTHING_TO_UPDATE, TRY_RETURN}}, kThree, &last, &withoutHost);
    ASSERT_EQ(1u, g_seen.size());
    // The recorded flag is false only for a null pointer, so the whole proxy structure is
    // withheld, not just its host.
    EXPECT_FALSE(g_seen[0].proxy);
}

// Binary mode leaves \r\n as two bytes for an exact comparison. A file that cannot be opened gives
// empty text, so the comparison fails.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

// The real updater and Swapwick: the first server refuses, the second
// serves a new file for the game's folder, which the helper puts in place
// while the session waits for it; a second check finds the game current.
TEST_F(GameUpdateCheck, ARealUpdateThroughTheHelperEntersUpdatedAndTheNextCheckFindsItCurrent)
{
    ASSERT_NE(0, ServerPort("nginx")) << "the fixture's servers are not running";
    // SetUp installed the scripted exports; this selects the real updater before the first Run.
    SetUpdaterExports(nullptr);
    const std::string lobby = testsupport::NewTempFolder("game_update_");
    ASSERT_FALSE(lobby.empty());
    const std::string game = lobby + "games\\ddz";
    // CreateDirectoryA makes one level at a time, so the parent must come first.
    ASSERT_TRUE(CreateDirectoryA((lobby + "games").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(game.c_str(), nullptr));
    const std::string program = game + "\\ddz.exe";

    // Process id and tick count keep this run's web folder apart from earlier ones. The access log
    // is searched for the same tag, so requests of other runs are not counted.
    const std::string tag = "gameupdate_" + std::to_string(GetCurrentProcessId()) + "_" +
        std::to_string(GetTickCount());
    std::string www = ServerRunFolder() + "\\www\\" + tag;
    std::replace(www.begin(), www.end(), '/', '\\');
    ASSERT_TRUE(CreateDirectoryA(www.c_str(), nullptr));
    const std::string base = "http://127.0.0.1:" + std::to_string(ServerPort("nginx")) + "/" + tag;
    const std::string data = "new rules for doudizhu\r\n";
    // The list declares the size of the bytes really written: 22 characters and \r\n make 24.
    // Deriving it from data keeps the two equal when the text changes.
    const std::string size = std::to_string(data.size());
    ASSERT_TRUE(WriteAll(www + "\\ddz.dat", data));
    ASSERT_TRUE(WriteAll(www + "\\list.xml",
                         "<Wendrel Ver=\"1.0\"><Proj Name=\"ddz\" PD=\"d\"><File RURL=\"" + base +
                             "/ddz.dat\" RCT=\"1\" RRename=\"\" RLM=\"Mon, 01 Jan 2001 00:00:00 "
                             "GMT\" RVer=\"0\" RSize=\"" +
                             size + "\" RDSize=\"" + size +
                             "\" RU=\"0\" RDept=\"d\" LPT=\"2\" LFN=\"ddz.dat\" UC=\"65537\" "
                             "UM=\"7\"/></Proj></Wendrel>"));
    // The updater starts at ddz.xml, which points to list.xml, which in turn names ddz.dat and its
    // address.
    ASSERT_TRUE(WriteAll(www + "\\ddz.xml",
                         "<Wendrel Ver=\"1.0\" URL=\"" + base +
                             "/list.xml\" LM=\"Sat, 01 Jan 2000 00:00:00 "
                             "GMT\" CT=\"1\"/>"));
    const std::string list = "http://127.0.0.1:1/refused.xml|" + base + "/ddz.xml";

    // Two servers and a draw of 0 give 0 % 2 = 0, the refusing one. A 7 left by another test would
    // give 1 and skip the refusal altogether.
    g_randomValue = 0;
    int32_t last = -1;
    GAME_UPDATE_REQUEST request = {list.c_str(), &last, program.c_str(), nullptr, &host.cancelled};
    GAME_UPDATE_RESULT r = host.check.Run(host.m_hWnd, request);
    EXPECT_EQ(GAME_UPDATE_UPDATED, r.outcome) << r.code;
    EXPECT_EQ(UPD_OK, r.code);
    EXPECT_EQ(1, last);
    EXPECT_EQ(data, ReadAll(game + "\\ddz.dat"));

    // The same request again, now with index 1 remembered, so the working server is asked first.
    r = host.check.Run(host.m_hWnd, request);
    EXPECT_EQ(GAME_UPDATE_CURRENT, r.outcome) << r.code;
    EXPECT_EQ(UPD_NOTHING_TO_UPDATE, r.code);
    EXPECT_EQ(1, last);
    const std::string access = ReadAll(ServerRunFolder() + "\\nginx-access.log");
    size_t fetched = 0;
    // Counts the requests for the data file over both checks. Exactly one shows that the second
    // check did not download it again.
    for (size_t at = access.find(tag + "/ddz.dat"); at != std::string::npos;
         at = access.find(tag + "/ddz.dat", at + 1))
        ++fetched;
    EXPECT_EQ(1u, fetched);
    testsupport::RemoveFolderTree(lobby);
}

}  // namespace
