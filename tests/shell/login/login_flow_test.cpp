// The login flow end to end: the real dialog over the real core and the
// Mirelle stand-in, driven from another thread by window messages; results
// read from the window, the stand-in's call log and config.ini.
#include "login_test_support.h"

#include "account/regist_dlg.h"
#include "shell/login/identify_dlg.h"
#include "shell/login/login_settings.h"

#include <ctime>

using namespace logintest;

namespace {

// What config.ini holds for demo's password. It is checked in both directions: a login with the
// typed password must write exactly this text, and a file containing it must be enough to log in.
const char kDemoStored[] = "9bdcbf49f6f306ff";

// The shift is in seconds, so a negative one gives a time in the past. The result is local time in
// the same layout as publish_time in System.ini.
std::string NowText(time_t shift = 0)
{
    time_t now = std::time(nullptr) + shift;
    char text[64] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
    return text;
}

// A config.ini with a cached list of the built-in world's two servers
// (address and port words as the platform gives them), refreshed now, and the demo account remembered with its password.
std::string CachedConfig(const std::string& extra = std::string())
{
    // The port is the network-order word printed in decimal: 28695 is 0x7017, which with its bytes
    // swapped is 0x1770, port 6000. The extra text follows the last key and must open its own
    // section.
    return "[LoginServer]\r\nlast_refresh=" + NowText() +
        "\r\ncount=2\r\nsvraddr1=0100007f,28695\r\nsvrname1=one\r\nsvraddr2=0200007f,"
        "28695\r\nsvrname2=two\r\n" +
        extra;
}

// A complete section with its own header, so it can be used alone or passed to CachedConfig as the
// extra text.
std::string DemoRemembered()
{
    return std::string("[UserKey]\r\nNUM=1\r\nuser1name=demo\r\nuser1id=10001\r\nuser1password=") +
        kDemoStored + "\r\n";
}

// The account has to be set before the password: typing a remembered name changes the password
// field, to the placeholder or to nothing, and would overwrite a password typed earlier.
void TypeAndLogin(CDriver& d, const char* account, const char* password, bool remember)
{
    d.SetAccount(account);
    d.SetPassword(password);
    d.SetCheck(IDC_TAB_REMEMBER, remember);
    d.Login();
}

// Waits for a caption of the dialog.
bool WaitCaption(CDriver& d, const char* caption, DWORD timeoutMs = 20000)
{
    // Returns false at the time-out and records no failure itself; the caller decides what a
    // missing caption means. The text must match in full.
    return WaitUntil([&] { return d.Caption() == caption; }, timeoutMs);
}

// Compares whole entries, so a caption that merely contains the text does not count.
bool Contains(const std::vector<std::string>& list, const std::string& item)
{
    for (const std::string& entry : list)
        if (entry == item)
            return true;
    return false;
}

}  // namespace

TEST(LoginFlow, DemoLogsInSavesItselfAsEntryOneAndShowsEveryStep)
{
    LOGIN_CASE({"System.ini", SystemIni()});
    CLoginRun run;
    ASSERT_TRUE(run.EngineReady());
    // The recorder is given this thread's ID because the dialog runs here, while the driver works
    // on another thread.
    CCaptionRecorder captions(GetCurrentThreadId());
    CLoginDlg dialog(run.Frame().m_hWnd);
    INT_PTR result = run.Run(dialog, [&](CDriver& d) {
        // Watching starts before Login is pressed, otherwise the first captions of the flow could
        // be missed.
        captions.Watch(d.Dialog());
        // The driver presses no close box: a successful login ends the dialog by itself with IDOK.
        TypeAndLogin(d, "demo", "demo123", true);
    });
    EXPECT_EQ(IDOK, result);
    EXPECT_TRUE(run.Frame().IsLoggedIn());
    EXPECT_EQ(10001u, run.Frame().Login().userId);

    EXPECT_EQ("1", IniText("UserKey", "NUM"));
    EXPECT_EQ(kDemoStored, IniText("UserKey", "user1password"));
    // The saved name is compared with the one in the login data of the session, not with the text
    // that was typed.
    EXPECT_EQ(std::string(run.Frame().Login().name), IniText("UserKey", "user1name"));
    EXPECT_EQ("0", IniText("loginstyle", "style"));
    // No cached list: fetched afresh and written back.
    EXPECT_EQ("2", IniText("LoginServer", "count"));
    EXPECT_NE(kMissing, IniText("LoginServer", "last_refresh"));
    EXPECT_NE(kMissing, IniText("LoginServer", "svraddr1"));
    EXPECT_NE(kMissing, IniText("LoginServer", "ServerList"));

    std::vector<std::string> seen = captions.Captions();
    std::vector<std::string> expected = {"正在获取服务器列表...", "正在建立连接...", "正在登录...",
                                         "正在读取大厅数据..."};
    // Counts how far the expected list has been matched in order. Other captions in between are
    // skipped, so at reaches 4 only if all four appeared in this sequence; one out of order leaves
    // it short.
    size_t at = 0;
    for (const std::string& caption : seen)
        if (at < expected.size() && caption == expected[at])
            ++at;
    EXPECT_EQ(expected.size(), at) << "captions in order";
    // No session was running before, so the flow must not have passed through the logout step.
    EXPECT_FALSE(Contains(seen, "正在注销大厅..."));
}

TEST(LoginFlow, RefusedLoginsShowLoginFailedWithTheirTextAndSaveNothing)
{
    LOGIN_CASE({"System.ini", SystemIni()});
    CLoginRun run;
    ASSERT_TRUE(run.EngineReady());
    // One row is refused for its password, the other for the account itself. Both ask to be
    // remembered, so an unchanged config.ini shows that saving depends on success.
    const struct {
        const char* account;
        const char* password;
    } cases[] = {{"demo", "wrong-password"}, {"banned", "banned123"}};
    std::vector<std::string> texts;
    for (const auto& c : cases) {
        CLoginDlg dialog(run.Frame().m_hWnd);
        INT_PTR result = run.Run(dialog, [&](CDriver& d) {
            TypeAndLogin(d, c.account, c.password, true);
            std::string text;
            EXPECT_TRUE(d.TakeMessage(&text)) << c.account;
            texts.push_back(text);
            // The button's caption is waited for first; the other signs of the idle state are
            // checked only after the flow has come back.
            EXPECT_TRUE(WaitUntil([&] { return d.LoginCaption() == "登录"; }));
            EXPECT_EQ("Tev游戏", d.Caption());
            EXPECT_TRUE(d.Enabled(d.PageItem(IDC_TAB_ACCOUNT)));
            d.CloseBox();
        });
        EXPECT_EQ(IDCANCEL, result) << c.account;
        EXPECT_FALSE(run.Frame().IsLoggedIn());
        EXPECT_EQ(kMissing, IniText("UserKey", "NUM")) << c.account;
    }
    ASSERT_EQ(2u, texts.size());
    for (const std::string& text : texts) {
        // The fixed heading must stand at position 0 and something must follow it, so that a
        // refusal without a reason fails here.
        EXPECT_EQ(0u, text.find("登录失败。\n")) << text;
        EXPECT_GT(text.size(), std::strlen("登录失败。\n")) << text;
    }
    // Two different refusals must give two different reasons, not one general text.
    EXPECT_NE(texts[0], texts[1]);
}

TEST(LoginFlow, ASecondDialogLogsTheRememberedAccountInThroughThePlaceholder)
{
    LOGIN_CASE({"System.ini", SystemIni()});
    CLoginRun run;
    ASSERT_TRUE(run.EngineReady());
    {
        // The first dialog is destroyed at the end of this block, but the session it opened stays
        // and is what the second dialog has to log out.
        CLoginDlg first(run.Frame().m_hWnd);
        EXPECT_EQ(IDOK,
                  run.Run(first, [&](CDriver& d) { TypeAndLogin(d, "demo", "demo123", true); }));
    }
    ASSERT_TRUE(run.Frame().IsLoggedIn());
    CCaptionRecorder captions(GetCurrentThreadId());
    CLoginDlg second(run.Frame().m_hWnd);
    std::string shownAccount, shownPassword;
    INT_PTR result = run.Run(second, [&](CDriver& d) {
        captions.Watch(d.Dialog());
        shownAccount = TextOf(d.AccountEdit());
        shownPassword = TextOf(d.PageItem(IDC_TAB_PASSWORD));
        // Nothing is typed before Login, so this succeeds only if the placeholder is replaced by
        // the stored password.
        d.Login();
    });
    EXPECT_EQ("demo", shownAccount);
    EXPECT_EQ(kPasswordPlaceholder, shownPassword);
    EXPECT_EQ(IDOK, result);
    EXPECT_TRUE(run.Frame().IsLoggedIn());
    // The running session was logged out first.
    EXPECT_EQ(1, run.Frame().logouts);
    EXPECT_TRUE(Contains(captions.Captions(), "正在注销大厅..."));
    // One login for each dialog: the second must be a real login and not a reuse of the running
    // session.
    EXPECT_EQ(2, CountCalls("MRL_Login"));
    // Still the same stored text, so the placeholder was not itself enciphered and saved as the
    // password.
    EXPECT_EQ(kDemoStored, IniText("UserKey", "user1password"));
}

TEST(LoginFlow, AHandWrittenConfigWithTheStoredVectorLogsIn)
{
    // No [NATServer]: no entry hosts, and the cached list still logs in.
    LOGIN_CASE({"System.ini",
                "[LoginSvr_Refresh]\r\npublish_time=2009-01-01 00:00:00\r\ntime_interval=7\r\n"},
               {"config.ini", CachedConfig(DemoRemembered())});
    CLoginRun run;
    ASSERT_TRUE(run.EngineReady());
    CLoginDlg dialog(run.Frame().m_hWnd);
    std::string shown;
    // The driver only presses Login. The account and its password come from the hand-written file,
    // which proves that the stored text can be deciphered without an earlier login.
    INT_PTR result = run.Run(dialog, [&](CDriver& d) {
        shown = TextOf(d.PageItem(IDC_TAB_PASSWORD));
        d.Login();
    });
    EXPECT_EQ(kPasswordPlaceholder, shown);
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(10001u, run.Frame().Login().userId);
    // A cached list that is fresh enough is used as it stands.
    EXPECT_EQ(0, CountCalls("MRL_GetServerAddr"));
}

TEST(LoginFlow, APlaceholderWithoutItsAccountIsRefusedAsEmptyInput)
{
    LOGIN_CASE({"System.ini", SystemIni()}, {"config.ini", CachedConfig(DemoRemembered())});
    CLoginRun run;
    ASSERT_TRUE(run.EngineReady());
    CLoginDlg dialog(run.Frame().m_hWnd);
    std::string text;
    INT_PTR result = run.Run(dialog, [&](CDriver& d) {
        // This name is not among the remembered accounts, so the placeholder typed next has no
        // stored password to stand for and must count as empty.
        d.SetAccount("somebody");
        d.SetPassword(kPasswordPlaceholder);
        d.Login();
        EXPECT_TRUE(d.TakeMessage(&text));
        EXPECT_TRUE(WaitUntil([&] { return d.LoginCaption() == "登录"; }));
        d.CloseBox();
    });
    EXPECT_EQ("用户名或密码不能为空。", text);
    EXPECT_EQ(IDCANCEL, result);
    // The refusal happens before the login call, so the placeholder text never reaches the
    // platform as a password.
    EXPECT_EQ(0, CountCalls("MRL_Login"));
}

TEST(LoginFlow, TermsNotAcceptedShowsOnlyTheTermsMessage)
{
    LOGIN_CASE({"System.ini", SystemIni()});
    CLoginRun run;
    ASSERT_TRUE(run.EngineReady());
    run.Frame().duringHandOver = nullptr;
    {
        // Opens a session first; without one, the checks below that nothing was logged out would
        // prove nothing.
        CLoginDlg first(run.Frame().m_hWnd);
        EXPECT_EQ(IDOK,
                  run.Run(first, [&](CDriver& d) { TypeAndLogin(d, "demo", "demo123", false); }));
    }
    // Taken after the first login. Comparing the total at the end covers every logged call, not
    // only the login.
    uint32_t callsBefore = MRLT_GetLogCount();
    CLoginDlg dialog(run.Frame().m_hWnd);
    std::string text;
    INT_PTR result = run.Run(dialog, [&](CDriver& d) {
        d.SetAccount("demo");
        d.SetPassword("demo123");
        // Account and password are valid, so the missing agreement is the only possible reason for
        // the refusal.
        d.SetCheck(IDC_TAB_AGREE, false);
        d.Login();
        EXPECT_TRUE(d.TakeMessage(&text));
        d.CloseBox();
    });
    EXPECT_EQ("亲爱的用户，如果您想登录大厅，请先同意条款!", text);
    EXPECT_EQ(IDCANCEL, result);
    // Nothing was logged out and nothing asked of the platform.
    EXPECT_TRUE(run.Frame().IsLoggedIn());
    EXPECT_EQ(0, run.Frame().logouts);
    EXPECT_EQ(callsBefore, MRLT_GetLogCount());
}

TEST(LoginFlow, PublishTimesAreCheckedBeforeTheLogin)
{
    LOGIN_CASE({"System.ini", SystemIni()});
    CLoginRun run;
    ASSERT_TRUE(run.EngineReady());
    // Most refused rows push one field just past its range: month 13, day 32, hour 24, minute 60,
    // second 60. The year 1984 and an empty text are refused too, while a date without a time is
    // accepted.
    const struct {
        const char* publish;
        bool accepted;
    } cases[] = {
        {"2009-01-01 00:00:00", true},  {"2009-13-01 00:00:00", false},
        {"1984-12-31 23:59:59", false}, {"2009-01-32 00:00:00", false},
        {"2009-01-01 24:00:00", false}, {"2009-01-01 00:60:00", false},
        {"2009-01-01 00:00:60", false}, {"", false},
        {"2009-01-01", true},
    };
    for (const auto& c : cases) {
        // System.ini is rewritten before the round's dialog is built, so each dialog meets its own
        // publish time.
        WriteWholeFile(
            ProgramFolder() + "\\System.ini",
            std::string("[LoginSvr_Refresh]\r\npublish_time=") + c.publish +
                "\r\ntime_interval=7\r\n[NATServer]\r\ncount=1\r\nNAT1=127.0.0.1,5000\r\n");
        // Removes what the previous round left, so neither a cached server list nor a saved
        // account can influence this one.
        DeleteFileA((ProgramFolder() + "\\config.ini").c_str());
        // The first row logs in, so the second begins with a running session and must end it. The
        // later refused rows begin without one, which is why the logout check below is
        // conditional.
        bool wasLoggedIn = run.Frame().IsLoggedIn();
        // The call log runs on through all rows, so only the difference within a round means
        // anything.
        int callsBefore = CountCalls("MRL_Login");
        CLoginDlg dialog(run.Frame().m_hWnd);
        std::string text;
        INT_PTR result = run.Run(dialog, [&](CDriver& d) {
            TypeAndLogin(d, "demo", "demo123", false);
            // An accepted row shows no message, and waiting for one would only run into the
            // time-out. For a refused row the driver takes the message and presses no close box,
            // yet IDCANCEL is expected.
            if (!c.accepted) {
                EXPECT_TRUE(d.TakeMessage(&text)) << c.publish;
            }
        });
        if (c.accepted) {
            EXPECT_EQ(IDOK, result) << c.publish;
            EXPECT_EQ(callsBefore + 1, CountCalls("MRL_Login"));
        } else {
            EXPECT_EQ(IDCANCEL, result) << c.publish;
            EXPECT_EQ("系统文件出错，请重新安装!", text) << c.publish;
            EXPECT_EQ(callsBefore, CountCalls("MRL_Login")) << c.publish;
            // The running session was logged out before the check.
            if (wasLoggedIn) {
                EXPECT_FALSE(run.Frame().IsLoggedIn()) << c.publish;
            }
        }
    }
}

TEST(LoginFlow, IntervalZeroFetchesTheListEveryTimeAndAMissingCountToo)
{
    // The cached list is complete and was refreshed just now, so only the interval of 0 can cause
    // the fetch.
    LOGIN_CASE({"System.ini", SystemIni(std::string(), 0)}, {"config.ini", CachedConfig()});
    CLoginRun run;
    ASSERT_TRUE(run.EngineReady());
    // Two rounds are needed: the first writes a new list, and the second shows that even this one
    // is not reused.
    for (int round = 0; round < 2; ++round) {
        int before = CountCalls("MRL_GetServerAddr");
        CLoginDlg dialog(run.Frame().m_hWnd);
        EXPECT_EQ(IDOK,
                  run.Run(dialog, [&](CDriver& d) { TypeAndLogin(d, "demo", "demo123", false); }));
        EXPECT_EQ(before + 1, CountCalls("MRL_GetServerAddr")) << "round " << round;
    }

    // With an interval, a cached list without "count" is fetched too, and
    // the rewritten section keeps none of the old keys.
    WriteWholeFile(ProgramFolder() + "\\System.ini", SystemIni(std::string(), 7));
    // The refresh time is current, so age cannot be the cause of the fetch; the missing count is.
    // The two extra keys are there to show that the section is replaced and not merged.
    WriteWholeFile(ProgramFolder() + "\\config.ini",
                   "[LoginServer]\r\nlast_refresh=" + NowText() +
                       "\r\nlastUpdateUrl=1\r\nlastlogin=x\r\n");
    int before = CountCalls("MRL_GetServerAddr");
    CLoginDlg dialog(run.Frame().m_hWnd);
    EXPECT_EQ(IDOK,
              run.Run(dialog, [&](CDriver& d) { TypeAndLogin(d, "demo", "demo123", false); }));
    EXPECT_EQ(before + 1, CountCalls("MRL_GetServerAddr"));
    EXPECT_EQ("2", IniText("LoginServer", "count"));
    EXPECT_NE(kMissing, IniText("LoginServer", "svrname2"));
    EXPECT_NE(kMissing, IniText("LoginServer", "ServerList"));
    EXPECT_EQ(kMissing, IniText("LoginServer", "lastUpdateUrl"));
    EXPECT_EQ(kMissing, IniText("LoginServer", "lastlogin"));

    // Fresh enough and counted: the cache is used and not rewritten.
    before = CountCalls("MRL_GetServerAddr");
    // A marker for the next login: the rewrite above removed a key of this name, so its survival
    // proves that the section was left alone.
    WritePrivateProfileStringA("LoginServer", "lastlogin", "kept",
                               (ProgramFolder() + "\\config.ini").c_str());
    CLoginDlg again(run.Frame().m_hWnd);
    EXPECT_EQ(IDOK, run.Run(again, [&](CDriver& d) { TypeAndLogin(d, "demo", "demo123", false); }));
    EXPECT_EQ(before, CountCalls("MRL_GetServerAddr"));
    EXPECT_EQ("kept", IniText("LoginServer", "lastlogin"));
}

TEST(LoginFlow, SixServersBehindFiveDeadCachedOnesLogInOnTheRetry)
{
    std::string world =
        "login 127.0.0.1 6000 s1\nlogin 127.0.0.2 6000 s2\nlogin 127.0.0.3 6000 s3\nlogin "
        "127.0.0.4 6000 s4\n"
        "login 127.0.0.5 6000 s5\nlogin 127.0.0.6 6000 s6\n"
        "account demo 10001 demo123 ok Demo 1000\n"
        "category 1 cards\nkind 1 1 game games\\g\\g.exe 0\nserver 1 1 srv 127.0.0.1 7000 0\n"
        "room 1 1 room 100 10 4 score 0 rules\nrefresh 30000\n";
    // The cached list is fresh and has a count, so it is tried first; only its dead entries can
    // make the flow fetch a new one.
    std::string dead = "[LoginServer]\r\nlast_refresh=" + NowText() + "\r\ncount=5\r\n";
    // For n = 1 this yields svraddr1=010000ee,6000 and svrname1=dead1. The address is built from a
    // single digit, so the pattern holds for n up to 9.
    for (int n = 1; n <= 5; ++n)
        dead += "svraddr" + std::to_string(n) + "=0" + std::to_string(n) +
            "0000ee,6000\r\nsvrname" + std::to_string(n) + "=dead" + std::to_string(n) + "\r\n";
    LOGIN_CASE({"System.ini", SystemIni()}, {"config.ini", dead}, {"mirelle_world.txt", world});
    CLoginRun run;
    ASSERT_TRUE(run.EngineReady());
    CLoginDlg dialog(run.Frame().m_hWnd);
    EXPECT_EQ(IDOK,
              run.Run(dialog, [&](CDriver& d) { TypeAndLogin(d, "demo", "demo123", false); }));
    // The count goes from 5 to 6 and no seventh name exists: the fetched list replaces the cached
    // one and is not appended to it.
    EXPECT_EQ("6", IniText("LoginServer", "count"));
    EXPECT_EQ("s6", IniText("LoginServer", "svrname6"));
    EXPECT_EQ(kMissing, IniText("LoginServer", "svrname7"));
    EXPECT_GE(CountCalls("MRL_GetServerAddr"), 2);
}

TEST(LoginFlow, TheCloseBoxWhileConnectingCancelsTheLoginAndEndsTheDialog)
{
    LOGIN_CASE({"System.ini", SystemIni()}, {"config.ini", CachedConfig()});
    CLoginRun run;
    ASSERT_TRUE(run.EngineReady());
    // The long latency keeps the connection call pending, so the flow stays in this step while the
    // driver acts.
    MRLT_SetLatency("MRL_ConnectToServerEx", 60000);
    CLoginDlg dialog(run.Frame().m_hWnd);
    bool sawConnecting = false;
    INT_PTR result = run.Run(dialog, [&](CDriver& d) {
        TypeAndLogin(d, "demo", "demo123", true);
        // Kept in a variable and checked after the run, so the driver goes on to the close box
        // even if the caption never came.
        sawConnecting = WaitCaption(d, "正在建立连接...");
        // Escape does nothing, the close box cancels.
        PostMessageA(d.AccountEdit(), WM_KEYDOWN, VK_ESCAPE, 0);
        // Gives a handled Escape time to take effect; checked at once, the dialog would still be
        // visible in either case.
        Sleep(200);
        EXPECT_TRUE(IsWindowVisible(d.Dialog()));
        d.CloseBox();
    });
    EXPECT_TRUE(sawConnecting);
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_FALSE(run.Frame().IsLoggedIn());
    // The cancel came before the login call, and although the account was to be remembered,
    // nothing may be saved.
    EXPECT_EQ(0, CountCalls("MRL_Login"));
    EXPECT_EQ(kMissing, IniText("UserKey", "NUM"));
}

TEST(LoginFlow, TheLoginButtonWhileConnectingCancelsBackToIdle)
{
    LOGIN_CASE({"System.ini", SystemIni()}, {"config.ini", CachedConfig()});
    CLoginRun run;
    ASSERT_TRUE(run.EngineReady());
    MRLT_SetLatency("MRL_ConnectToServerEx", 60000);
    CLoginDlg dialog(run.Frame().m_hWnd);
    INT_PTR result = run.Run(dialog, [&](CDriver& d) {
        TypeAndLogin(d, "demo", "demo123", true);
        EXPECT_TRUE(WaitCaption(d, "正在建立连接..."));
        // While the flow runs, the same button reads as cancel and the input is locked. The next
        // Login press is therefore a cancel and not a second login.
        EXPECT_EQ("取消", d.LoginCaption());
        EXPECT_FALSE(d.Enabled(d.PageItem(IDC_TAB_ACCOUNT)));
        d.Login();
        // All parts of the idle state are waited for together. The proxy host must be disabled in
        // it, because restoring the controls may not simply enable everything.
        EXPECT_TRUE(WaitUntil([&] {
            return d.LoginCaption() == "登录" && d.Enabled(d.PageItem(IDC_TAB_ACCOUNT)) &&
                d.Enabled(d.Item(IDC_LOGIN_EXIT)) && !d.Enabled(d.Item(IDC_LOGIN_PROXY_HOST));
        }));
        // Settled: no proxy chosen, the proxy fields stay disabled.
        Sleep(300);
        // Checked again after the pause, so that a late step of the cancelled flow that changed
        // the window would be noticed.
        EXPECT_EQ("Tev游戏", d.Caption());
        EXPECT_FALSE(d.Enabled(d.Item(IDC_LOGIN_PROXY_HOST)));
        EXPECT_TRUE(d.Enabled(d.PageItem(IDC_TAB_PASSWORD)));
        // A cancel by the user is no error: the dialog must not own a message box now.
        EXPECT_EQ(nullptr, FindOwned(d.Dialog(), "#32770", "Tev游戏"));
        d.CloseBox();
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_FALSE(run.Frame().IsLoggedIn());
}

TEST(LoginFlow, ProxyChoicesReachThePlatformWithTheirTypes)
{
    LOGIN_CASE({"System.ini", SystemIni()}, {"config.ini", CachedConfig()});
    CLoginRun run;
    ASSERT_TRUE(run.EngineReady());
    // Holds each connection call long enough for the driver to find it in the log and read the
    // proxy record while the caller still keeps it.
    MRLT_SetLatency("MRL_ConnectToServerEx", 1500);
    // Proxy box index -> the library's proxy type (none for index 0).
    const int expectedType[] = {-1, 4, 1, 3};
    // The box order is not the library's order: index 1 must arrive as type 4, index 2 as 1 and
    // index 3 as 3. The -1 for index 0 means that no record may be passed.
    for (int index = 0; index < 4; ++index) {
        // The search starts at this entry, so the connection calls of earlier rounds are not found
        // again.
        uint32_t logStart = MRLT_GetLogCount();
        bool seen = false;
        MRL_PROXY proxy = {};
        std::string host, user, password;
        bool hadProxy = false;
        std::string calls;
        CLoginDlg dialog(run.Frame().m_hWnd);
        INT_PTR result = run.Run(dialog, [&](CDriver& d) {
            d.ChooseProxy(index);
            // WM_SETTEXT fills a disabled field as well. At index 0 all four values are therefore
            // present, and the flow has to ignore them.
            SendMessageA(d.Item(IDC_LOGIN_PROXY_HOST), WM_SETTEXT, 0,
                         reinterpret_cast<LPARAM>("proxy.example"));
            SendMessageA(d.Item(IDC_LOGIN_PROXY_PORT), WM_SETTEXT, 0,
                         reinterpret_cast<LPARAM>("8080"));
            SendMessageA(d.Item(IDC_LOGIN_PROXY_USER), WM_SETTEXT, 0,
                         reinterpret_cast<LPARAM>("puser"));
            SendMessageA(d.Item(IDC_LOGIN_PROXY_PASSWORD), WM_SETTEXT, 0,
                         reinterpret_cast<LPARAM>("ppass"));
            TypeAndLogin(d, "demo", "demo123", false);
            // The connection call blocks: its proxy record is alive.
            seen = WaitUntil([&] {
                // Runs from the round's first entry on every poll and stops at the first
                // connection call; false makes WaitUntil try again.
                for (uint32_t i = logStart; i < MRLT_GetLogCount(); ++i) {
                    MRLT_LOG_ENTRY entry;
                    MRLT_GetLogEntry(i, &entry);
                    if (std::strcmp(entry.function, "MRL_ConnectToServerEx") != 0)
                        continue;
                    const auto* record =
                        reinterpret_cast<const MRL_PROXY*>(static_cast<uintptr_t>(entry.args[3]));
                    calls += std::string(entry.function) + " ";
                    hadProxy = record != nullptr;
                    if (record) {
                        // Copying the struct copies only its string pointers, which are good no
                        // longer than the call. The texts are therefore copied separately, and
                        // afterwards only type and port are read from this copy.
                        proxy = *record;
                        host = record->host ? record->host : "";
                        user = record->user ? record->user : "";
                        password = record->password ? record->password : "";
                    }
                    return true;
                }
                return false;
            });
        });
        EXPECT_EQ(IDOK, result) << index;
        ASSERT_TRUE(seen) << index;
        // Without a proxy the pointer must be null; the remaining checks need a record and are
        // skipped.
        if (expectedType[index] < 0) {
            EXPECT_FALSE(hadProxy);
            continue;
        }
        // Stops the test here, since the values below would still be the empty defaults if no
        // record had been seen.
        ASSERT_TRUE(hadProxy) << index << " " << calls;
        EXPECT_EQ(static_cast<uint32_t>(expectedType[index]), proxy.type) << index;
        EXPECT_EQ("proxy.example", host) << index;
        EXPECT_EQ(8080, proxy.port) << index;
        EXPECT_EQ("puser", user) << index;
        EXPECT_EQ("ppass", password) << index;
        // The record handed on afterwards carries the updater's type.
        EXPECT_EQ(MapProxyType(index - 1), dialog.GetProxyRecord().type);
        EXPECT_STREQ("proxy.example", dialog.GetProxyRecord().host);
        EXPECT_EQ(8080, dialog.GetProxyRecord().port & 0xFFFF);
        // The box index itself is saved, not either of the two mapped types.
        EXPECT_EQ(std::to_string(index), IniText("PROXY_INFO", "SupplyStyle"));
    }
}

TEST(LoginFlow, CancellingDuringTheHandOverLogsTheNewSessionOutAndEndsOnce)
{
    LOGIN_CASE({"System.ini", SystemIni()}, {"config.ini", CachedConfig()});
    CLoginRun run;
    ASSERT_TRUE(run.EngineReady());
    // Set by the driver's thread and read by the hand-over on the dialog's thread, hence atomic.
    std::atomic<bool> closed{false};
    // Stands in for a slow hand-over. It has to pump messages itself, because the dialog's thread
    // is busy here and the driver's close would otherwise never be dispatched.
    run.Frame().duringHandOver = [&] {
        DWORD start = GetTickCount();
        // The limit keeps a failed driver from hanging the test. The unsigned subtraction stays
        // right when the tick count wraps: a start of 0xFFFFFFF0 and a present 0x10 give 32.
        while (!closed && GetTickCount() - start < 20000) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            Sleep(10);
        }
        // Let the close reach the dialog.
        DWORD settle = GetTickCount();
        // The driver sets the flag right after asking for the close, so the message may still be
        // on its way; pumping goes on a little longer.
        while (GetTickCount() - settle < 200) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            Sleep(10);
        }
    };
    CLoginDlg dialog(run.Frame().m_hWnd);
    INT_PTR result = run.Run(dialog, [&](CDriver& d) {
        TypeAndLogin(d, "demo", "demo123", true);
        // This caption marks the hand-over, so the close arrives when the login itself has already
        // succeeded.
        EXPECT_TRUE(WaitCaption(d, "正在读取大厅数据..."));
        d.CloseBox();
        closed = true;
    });
    EXPECT_EQ(IDCANCEL, result);
    // One hand-over and one logout: the close must neither leave the new session open nor log it
    // out twice.
    EXPECT_EQ(1, run.Frame().handOvers);
    EXPECT_EQ(1, run.Frame().logouts);
    EXPECT_FALSE(run.Frame().IsLoggedIn());
    // The frame and the core keep their own login state, and both have to be back to logged out.
    EXPECT_FALSE(g_core.IsLoggedIn());
    // Saving has to come after the point where the login can still be cancelled, as nothing is
    // remembered here.
    EXPECT_EQ(kMissing, IniText("UserKey", "NUM"));
}

TEST(LoginFlow, ASecondPressWhileTheLoginReturnsOnlyCancels)
{
    LOGIN_CASE({"System.ini", SystemIni()}, {"config.ini", CachedConfig()});
    CLoginRun run;
    ASSERT_TRUE(run.EngineReady());
    // The hand-over's request blocks until it is abandoned; the first press
    // abandons it (the Login button then reads "登录" again), the second
    // comes while the flow is still returning.
    MRLT_ANSWER blocked = {0, MRLT_UNTIL_ABANDONED, nullptr, 0, nullptr, 0, 0};
    // Queued before the dialog starts, so it is waiting when the hand-over makes its request.
    MRLT_PushAnswer("MRL_GetLoginInfoEx", &blocked);
    std::atomic<bool> pressedAgain{false};
    // Keeps the flow from returning until the second press has been made, while still dispatching
    // the messages that carry both presses.
    run.Frame().duringHandOver = [&] {
        DWORD start = GetTickCount();
        while (!pressedAgain && GetTickCount() - start < 20000) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            Sleep(10);
        }
        // One last pass through the queue, so a second press posted just before the flag was set
        // is handled inside the hand-over.
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    };
    CLoginDlg dialog(run.Frame().m_hWnd);
    INT_PTR result = run.Run(dialog, [&](CDriver& d) {
        TypeAndLogin(d, "demo", "demo123", true);
        EXPECT_TRUE(WaitCaption(d, "正在读取大厅数据..."));
        d.Login();
        // The caption is back although the flow has not returned yet; this is the moment in which
        // a press could be mistaken for a new login.
        EXPECT_TRUE(WaitUntil([&] { return d.LoginCaption() == "登录"; }));
        d.Login();
        // Leaves the hand-over time to dispatch the second press before the flag releases it.
        Sleep(300);
        pressedAgain = true;
        // The abandoned hand-over is a cancelled login: idle, no message.
        EXPECT_TRUE(WaitUntil(
            [&] { return d.Caption() == "Tev游戏" && d.Enabled(d.Item(IDC_LOGIN_EXIT)); }));
        Sleep(200);
        EXPECT_EQ(nullptr, FindOwned(d.Dialog(), "#32770", "Tev游戏"));
        EXPECT_TRUE(IsWindowVisible(d.Dialog()));
        d.CloseBox();
    });
    EXPECT_EQ(IDCANCEL, result);
    // A second login call would mean that the second press had started a new flow.
    EXPECT_EQ(1, CountCalls("MRL_Login"));
    EXPECT_EQ(1, run.Frame().handOvers);
    EXPECT_FALSE(run.Frame().IsLoggedIn());
}

namespace {

// A stand-in for the registration wizard's pages: registers the next name
// of the list through the platform with the login dialog's entry hosts and
// proxy.
const char* g_newName = nullptr;
// Written by the runner on the dialog's thread and polled by the driver, hence atomic. Zero means
// that nothing has been registered in this round yet.
std::atomic<uint64_t> g_newId{0};
// Begins as a value other than 0, the success code, so a runner that was never called cannot pass
// for a successful registration.
uint32_t g_registerResult = 0xFFFFFFFFu;

// Carries the owner into the enumeration and the first match out of it; found stays null when
// nothing matches.
struct OwnedSearch {
    HWND owner;
    HWND found;
};

BOOL CALLBACK OwnedStep(HWND window, LPARAM context)
{
    auto* s = reinterpret_cast<OwnedSearch*>(context);
    // A longer class name is cut to 15 characters and then cannot equal "#32770", so the small
    // buffer is enough.
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    if (GetWindow(window, GW_OWNER) != s->owner || std::strcmp(name, "#32770") != 0)
        return TRUE;
    // FALSE ends the enumeration, so the first match is kept; the TRUE above moves on to the next
    // window.
    s->found = window;
    return FALSE;
}

// The dialog box `owner` owns, if any.
HWND OwnedWindow(HWND owner)
{
    OwnedSearch search = {owner, nullptr};
    // Searches the top-level windows of the thread that made the owner. The match is by owner and
    // class alone, so the wizard is found before its caption is known.
    EnumThreadWindows(GetWindowThreadProcessId(owner, nullptr), &OwnedStep,
                      reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Replaces the wizard's pages but makes the real registration call. IDOK is returned only after
// the new user has been stored in the wizard, from where the login dialog can take it.
INT_PTR RegisterThroughThePlatform(CRegistDlg& wizard)
{
    REGISTER_INFO info = {};
    // lstrcpynA cuts the text to the field and always ends it with a zero, so a long name cannot
    // run over the struct.
    lstrcpynA(info.userName, g_newName, sizeof info.userName);
    lstrcpynA(info.password, "fresh123", sizeof info.password);
    uint64_t id = 0;
    g_registerResult = LC_UserRegister(wizard.GetHosts(), wizard.GetHostCount(), wizard.GetProxy(),
                                       &info, &id, wizard.GetParentHwnd());
    // Any result but 0 is a failure and ends like a wizard the user gave up, with g_newId still 0.
    if (g_registerResult != 0)
        return IDCANCEL;
    g_newId = id;
    wizard.SetRegisteredUser(info, id);
    return IDOK;
}

}  // namespace

TEST(LoginFlow, ANewlyRegisteredAccountLogsInAtOnce)
{
    LOGIN_CASE({"System.ini", SystemIni()});
    CLoginRun run;
    ASSERT_TRUE(run.EngineReady());

    // The wizard given up: nothing changes.
    {
        // No runner is set for this part, so the wizard itself opens and has to be closed by the
        // driver.
        CLoginDlg dialog(run.Frame().m_hWnd);
        INT_PTR result = run.Run(dialog, [&](CDriver& d) {
            d.ClickPage(IDC_TAB_REGISTER);
            HWND wizard = nullptr;
            EXPECT_TRUE(WaitUntil([&] {
                wizard = OwnedWindow(d.Dialog());
                return wizard && IsWindowVisible(wizard);
            }));
            char caption[64] = {};
            GetWindowTextA(wizard, caption, sizeof caption);
            EXPECT_STREQ("用户注册向导", caption);
            PostMessageA(wizard, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            // The login dialog is looked at only after the wizard is gone, when its result can
            // have been taken over.
            EXPECT_TRUE(WaitUntil([&] { return !IsWindow(wizard); }));
            EXPECT_EQ("登录", d.LoginCaption());
            EXPECT_EQ("", TextOf(d.AccountEdit()));
            d.CloseBox();
        });
        EXPECT_EQ(IDCANCEL, result);
        // Opening the wizard and giving it up must not reach the platform.
        EXPECT_EQ(0u, MRLT_GetLogCount());
    }

    // The runner is shared by all wizards, so the previous one is kept and put back at the end;
    // otherwise later tests would register through this function.
    CRegistDlg::Runner previous = CRegistDlg::SetRunner(&RegisterThroughThePlatform);
    const struct {
        const char* name;
        int style;
    } cases[] = {{"newbie", 0}, {"another", 1}};
    for (const auto& c : cases) {
        g_newName = c.name;
        // Reset in each round, or the driver could accept the ID of the account registered before.
        g_newId = 0;
        std::string styleText = std::to_string(c.style);
        WritePrivateProfileStringA("loginstyle", "style", styleText.c_str(),
                                   (ProgramFolder() + "\\config.ini").c_str());
        CLoginDlg dialog(run.Frame().m_hWnd);
        std::string typed;
        INT_PTR result = run.Run(dialog, [&](CDriver& d) {
            // Login is never pressed in this driver: after the registration the dialog has to fill
            // in the account and log in by itself.
            d.ClickPage(IDC_TAB_REGISTER);
            EXPECT_TRUE(WaitUntil([&] {
                // Read again on every poll and kept outside, because the dialog ends on its own
                // and the field is then gone. Style 0 must show the name, style 1 the new ID.
                typed = TextOf(d.AccountEdit());
                return g_newId != 0 &&
                    typed == (c.style == 1 ? std::to_string(g_newId.load()) : std::string(c.name));
            }));
        });
        EXPECT_EQ(0u, g_registerResult) << c.name;
        EXPECT_EQ(IDOK, result) << c.name;
        EXPECT_EQ(g_newId.load(), run.Frame().Login().userId) << c.name;
        EXPECT_EQ(c.style == 1 ? std::to_string(g_newId.load()) : std::string(c.name), typed);
        // Not remembered: the new account is saved without its password.
        EXPECT_EQ(std::to_string(g_newId.load()), IniText("UserKey", "user1id"));
        // In the second round user1 is the second account, so a new account goes in at the front
        // of the list.
        EXPECT_EQ("", IniText("UserKey", "user1password"));
    }
    CRegistDlg::SetRunner(previous);
}

namespace {

// The identity check as the user meets it: waits for it, reads the code it
// shows, types it, clicks the number on its keyboard and presses OK.
struct IdentityAnswer {
    bool shown = false;
    bool keyboardShown = false;
    std::string number;  // what the number field showed afterwards
};

// Runs on the driver's thread and reports through answer, leaving the expectations to the test.
// The optional beforeOk runs after the number is entered and before OK, so a test can hold the
// check open at that point.
void AnswerIdentity(CDriver& d, const char* digits, IdentityAnswer& answer,
                    const std::function<void()>& beforeOk = nullptr)
{
    HWND check = nullptr;
    // The assignment inside the condition keeps the window found by the last poll for the steps
    // below.
    answer.shown = WaitUntil(
        [&] { return (check = FindOwned(d.Dialog(), "#32770", "Tev安全中心")) != nullptr; }, 8000);
    // Reports what stood there instead, a message text or another dialog with the present caption.
    // ADD_FAILURE does not stop the test, so the function returns itself, with shown still false.
    if (!answer.shown) {
        std::string text;
        if (d.TakeMessage(&text, 1000))
            ADD_FAILURE() << "instead of the identity check: " << text;
        HWND any = FindOwned(nullptr, "#32770", "");
        ADD_FAILURE() << "identity check not found; a dialog: " << TextOf(any) << " caption "
                      << d.Caption();
        return;
    }
    // The code to type is available only from the dialog object, so the window handle has to lead
    // back to a CIdentifyDlg.
    auto* dialog = dynamic_cast<CIdentifyDlg*>(CWnd::FromHandle(check));
    if (!dialog) {
        ADD_FAILURE() << "no identity dialog object";
        return;
    }
    std::string code;
    for (int i = 0; i < CIdentifyDlg::CODE_LENGTH; ++i)
        code += dialog->GetCodeChar(i);
    SendMessageA(GetDlgItem(check, IDC_IDENTIFY_CODE), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(code.c_str()));
    // Nothing here asks for the keyboard; it is expected to be visible once the code has been
    // filled in.
    HWND keyboard = dialog->GetKeyboard().m_hWnd;
    answer.keyboardShown = WaitUntil([&] { return IsWindowVisible(keyboard) != FALSE; }, 5000);
    for (const char* digit = digits; *digit; ++digit) {
        // Keys are looked up by their character and not by position, so the layout does not
        // matter. "8866" clicks the 8 twice and then the 6 twice.
        for (const CSoftKey& key : dialog->GetKeyboard().GetKeys()) {
            if (key.GetChar() != *digit)
                continue;
            CRect rect = key.GetRect();
            LPARAM at = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
            SendMessageA(keyboard, WM_LBUTTONDOWN, MK_LBUTTON, at);
            SendMessageA(keyboard, WM_LBUTTONUP, 0, at);
            // One click for each digit, even if a second key carried the same character.
            break;
        }
    }
    // Has to be read before OK is pressed, since the field goes away with the dialog.
    answer.number = TextOf(GetDlgItem(check, IDC_IDENTIFY_NUMBER));
    if (beforeOk)
        beforeOk();
    // Posted, so the driver does not wait inside the handler; it waits for the window to disappear
    // instead.
    PostMessageA(check, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    WaitUntil([&] { return !IsWindow(check); });
}

}  // namespace

TEST(LoginFlow, CheckTypesTheShownCodeClicksItsNumberAndLogsIn)
{
    LOGIN_CASE({"System.ini", SystemIni()});
    CLoginRun run;
    ASSERT_TRUE(run.EngineReady());
    CCaptionRecorder captions(GetCurrentThreadId());
    CLoginDlg dialog(run.Frame().m_hWnd);
    IdentityAnswer answer;
    INT_PTR result = run.Run(dialog, [&](CDriver& d) {
        captions.Watch(d.Dialog());
        TypeAndLogin(d, "check", "check123", true);
        AnswerIdentity(d, "8866", answer);
    });
    EXPECT_TRUE(answer.shown);
    EXPECT_TRUE(answer.keyboardShown);
    // Four clicked digits must appear as four asterisks: the field hides what is entered. Only the
    // first four characters are compared.
    EXPECT_EQ(std::string(4, '*'), answer.number.substr(0, 4));
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(10002u, run.Frame().Login().userId);
    // This step appears only for an account that needs the check; the plain demo login is not
    // expected to show it.
    EXPECT_TRUE(Contains(captions.Captions(), "正在验证身份..."));
    EXPECT_EQ("10002", IniText("UserKey", "user1id"));
}

TEST(LoginFlow, AWrongIdentityNumberFailsTheLoginAndSavesNothing)
{
    LOGIN_CASE({"System.ini", SystemIni()});
    CLoginRun run;
    ASSERT_TRUE(run.EngineReady());
    CLoginDlg dialog(run.Frame().m_hWnd);
    IdentityAnswer answer;
    std::string text;
    INT_PTR result = run.Run(dialog, [&](CDriver& d) {
        TypeAndLogin(d, "check", "check123", true);
        // The code shown is still typed correctly by the helper, so the wrong number is the only
        // cause of the failure.
        AnswerIdentity(d, "1234", answer);
        EXPECT_TRUE(d.TakeMessage(&text));
        d.CloseBox();
    });
    EXPECT_TRUE(answer.shown);
    EXPECT_EQ(0u, text.find("登录失败。\n")) << text;
    EXPECT_GT(text.size(), std::strlen("登录失败。\n"));
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_FALSE(run.Frame().IsLoggedIn());
    // The account was to be remembered, but a login that fails at the identity check saves no
    // entry, just as one with a wrong password does not.
    EXPECT_EQ(kMissing, IniText("UserKey", "NUM"));
}

TEST(LoginFlow, AnIdentityCheckAnsweredTooLateFailsWithTheTimeOut)
{
    LOGIN_CASE({"System.ini", SystemIni()});
    CLoginRun run;
    ASSERT_TRUE(run.EngineReady());
    // Made short so that the core gives up while the check is still open.
    g_core.SetLoginVerifyTimeout(400);
    CLoginDlg dialog(run.Frame().m_hWnd);
    IdentityAnswer answer;
    std::string text;
    bool captionEmptied = false;
    INT_PTR result = run.Run(dialog, [&](CDriver& d) {
        TypeAndLogin(d, "check", "check123", true);
        // The same digits succeed in the test above, so here only the delay can make the login
        // fail.
        AnswerIdentity(d, "8866", answer, [&] {
            // The core gives up while the check is still open.
            captionEmptied = WaitCaption(d, "");
        });
        // The message is taken after the check has closed, because the helper returns only when
        // that window is gone or its wait has run out.
        EXPECT_TRUE(d.TakeMessage(&text));
        d.CloseBox();
    });
    EXPECT_TRUE(answer.shown);
    EXPECT_TRUE(captionEmptied);
    EXPECT_EQ(0u, text.find("登录失败。\n")) << text;
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_FALSE(run.Frame().IsLoggedIn());
}
