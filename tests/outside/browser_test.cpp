// The browser stand-in: what addresses name, the pages it shows, its
// history and the events it posts to its host, the host's UI flags and the
// CSS it records.
#include "outside/browser/include/web_browser.h"
#include "outside/browser/page.h"
#include "tests/support/test_window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using browser::AddressKind;

TEST(BrowserPage, AddressesNameBlankFilesOrNothingShowable)
{
    struct Case {
        const char* address;
        AddressKind kind;
        const char* path;
    } cases[] = {
        {"about:blank", AddressKind::Blank, ""},
        {"  ABOUT:BLANK ", AddressKind::Blank, ""},
        {"file:///C:/pages/ad.htm", AddressKind::File, "C:\\pages\\ad.htm"},
        {"file://C:\\pages\\a%20b.htm", AddressKind::File, "C:\\pages\\a b.htm"},
        {"C:\\pages\\ad.htm", AddressKind::File, "C:\\pages\\ad.htm"},
        {"ad.htm", AddressKind::File, "D:\\prog\\ad.htm"},
        {"news/today.htm", AddressKind::File, "D:\\prog\\news\\today.htm"},
        {"http://www.example.com/", AddressKind::Other, ""},
        {"https://x/", AddressKind::Other, ""},
        {"about:home", AddressKind::Other, ""},
        {"javascript:alert(1)", AddressKind::Other, ""},
        {"file://server", AddressKind::Other, ""},
        {"", AddressKind::Other, ""},
    };
    for (const Case& c : cases) {
        std::string path;
        EXPECT_EQ(c.kind, browser::ClassifyAddress(c.address, "D:\\prog", &path)) << c.address;
        // The path is compared for files alone; for the other kinds the test makes no promise
        // about what is left in it.
        if (c.kind == AddressKind::File) {
            EXPECT_EQ(c.path, path) << c.address;
        }
    }
}

// The title is trimmed, the contents of style and script are dropped, and a run of blanks that
// includes a line break becomes one space. Entities turn into characters without being taken for
// tags, so &lt;新&gt; ends up as <新> in the text.
TEST(BrowserPage, TitleAndTextComeOutOfTheMarkup)
{
    std::string title, text;
    browser::ExtractPage(
        "<html><head><title> 登录 公告 </title><style>b{}</style></head>"
        "<body><p>欢迎\r\n  光临</p><script>x<y</script>&lt;新&gt; &amp; 好</body></html>",
        &title, &text);
    EXPECT_EQ("登录 公告", title);
    EXPECT_EQ("欢迎 光临 <新> & 好", text);

    // The same two strings are passed again on purpose: a page without a title must empty the old
    // title, not leave the first page's in place.
    browser::ExtractPage("只是文字\n两行", &title, &text);
    EXPECT_EQ("", title);
    EXPECT_EQ("只是文字 两行", text);
}

// Colours come back as 0xRRGGBB, not in COLORREF order. Three digits are doubled (#f80 gives
// FF8800) and a component above 255 is cut to it (300 gives FF). The last readable declaration
// wins, so the bad one between 111111 and 222222 is skipped. A property must match whole: "color"
// is not found inside background-color or scrollbar-face-color. Named colours and five-digit
// values count as not found.
TEST(BrowserPage, CssColoursAreRead)
{
    struct Case {
        const char* css;
        const char* property;
        bool found;
        uint32_t rgb;
    } cases[] = {
        {"color: #123456; background-color: #abcdef", "color", true, 0x123456},
        {"color: #123456; background-color: #abcdef", "background-color", true, 0xABCDEF},
        {"COLOR:#f80", "color", true, 0xFF8800},
        {"background-color: rgb(1, 2, 300)", "background-color", true, 0x0102FF},
        {"color: red", "color", false, 0},
        {"color: #12345", "color", false, 0},
        {"background-color:#000000", "color", false, 0},
        {"color:#111111;color:bad;color:#222222 !important", "color", true, 0x222222},
        {"scrollbar-face-color:#ffffff", "color", false, 0},
        {"", "color", false, 0},
    };
    for (const Case& c : cases) {
        uint32_t rgb = 0;
        EXPECT_EQ(c.found, browser::FindCssColour(c.css, c.property, &rgb)) << c.css;
        if (c.found) {
            EXPECT_EQ(c.rgb, rgb) << c.css;
        }
    }
}

// One recorded browser event: kind is the message's wParam, and lParam depends on it, either a
// navigation's serial or a command and its state packed by MAKELPARAM.
struct Event {
    UINT kind;
    LPARAM lParam;
};

// A host window that answers the UI-flag question with fixed flags and
// records the browser's events.
class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        // Static because gtest builds a new fixture object for each test; together with the
        // process id it gives every test its own folder, even when several test processes run at
        // once.
        static int serial = 0;
        folder = std::string(temp) + "browser_test_" + std::to_string(GetCurrentProcessId()) + "_" +
            std::to_string(++serial);
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
        // Installed before the browser is created, so that anything sent to the host during
        // creation already finds this handler.
        host.OnMessage([this](UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            if (msg == BrowserEventMessage()) {
                events.push_back({static_cast<UINT>(wParam), lParam});
                *result = 0;
                return true;
            }
            if (msg == BrowserHostInfoMessage()) {
                ++hostInfoAsked;
                // The question carries the address of the asker's structure in lParam, and the
                // answer is written straight into it. hostFlags is read at that moment, so a test
                // can change it between navigations.
                reinterpret_cast<BROWSER_HOSTINFO*>(lParam)->flags = hostFlags;
                *result = 1;
                return true;
            }
            return false;
        });
        RECT rect = {0, 0, 180, 80};
        ASSERT_TRUE(web.Create(host.Get(), rect, 7));
        web.SetBaseFolder(folder.c_str());
    }
    // The browser goes first, then the files, then the folder. RemoveDirectoryA takes away only an
    // empty folder, so anything a test puts there must be listed in files.
    void TearDown() override
    {
        web.Destroy();
        for (const auto& f : files)
            DeleteFileA(f.c_str());
        RemoveDirectoryA(folder.c_str());
    }

    // Writes the bytes exactly as given (binary mode, so line ends stay as they are) and lists the
    // path for TearDown. The open is checked with EXPECT because gtest's ASSERT macros cannot be
    // used in a function that returns a value.
    std::string Write(const char* name, const std::string& content)
    {
        std::string path = folder + "\\" + name;
        FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(nullptr, file);
        if (file) {
            std::fwrite(content.data(), 1, content.size(), file);
            std::fclose(file);
        }
        files.push_back(path);
        return path;
    }

    // Pumps until the browser is idle and its events have arrived.
    bool Settle(DWORD limit = 5000)
    {
        // The unsigned difference of two tick counts stays right even when the counter wraps round
        // to zero during the wait.
        DWORD start = GetTickCount();
        while (GetTickCount() - start < limit) {
            DrainMessages();
            MSG msg;
            // Both halves are needed: an idle browser may still have posted events waiting in the
            // queue. The message is only looked at, not removed, so the next DrainMessages still
            // delivers it.
            if (!web.IsBusy() && !PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
                return true;
            Sleep(1);
        }
        return false;
    }

    // The kinds in order of arrival, so that a whole sequence, its length included, can be
    // compared in one check.
    std::vector<UINT> Kinds() const
    {
        std::vector<UINT> kinds;
        for (const Event& e : events)
            kinds.push_back(e.kind);
        return kinds;
    }

    // Declared before web, so that the host window's object outlives the browser's.
    CTestWindow host;
    CWebBrowser web;
    std::vector<Event> events;
    DWORD hostFlags = 0;
    // Counts the UI-flag questions, so that a test can tell how many times one navigation asked.
    int hostInfoAsked = 0;
    std::string folder;
    std::vector<std::string> files;
};

TEST_F(BrowserTest, MakesShellEmbeddingHoldingTheServerWindow)
{
    char name[64];
    GetClassNameA(web.GetWindow(), name, sizeof name);
    EXPECT_STREQ("Shell Embedding", name);
    EXPECT_EQ(host.Get(), GetParent(web.GetWindow()));
    EXPECT_EQ(7, GetDlgCtrlID(web.GetWindow()));
    EXPECT_EQ(web.GetServerWindow(), GetWindow(web.GetWindow(), GW_CHILD));
    GetClassNameA(web.GetServerWindow(), name, sizeof name);
    EXPECT_STREQ("Internet Explorer_Server", name);
    // Before the first navigation there is no document, so CSS for its body is refused, and the
    // refused call leaves no entry in the log.
    EXPECT_FALSE(web.HasDocument());
    EXPECT_FALSE(web.SetBodyCss("color:#ff0000"));
    EXPECT_TRUE(web.GetLog().empty());
}

TEST_F(BrowserTest, ShowsBlankFilesAndACannotShowPage)
{
    std::string path = Write("ad.htm", "<html><title>活动</title><body>今日 推荐</body></html>");
    std::string fileUrl = "file:///" + path;
    for (auto& c : fileUrl)
        if (c == '\\')
            c = '/';
    struct Case {
        std::string url;
        bool error;
        const char* title;
        const char* text;
    } cases[] = {
        {"about:blank", false, "", ""},
        {fileUrl, false, "活动", "今日 推荐"},
        {"ad.htm", false, "活动", "今日 推荐"},
        {path, false, "活动", "今日 推荐"},
        {"missing.htm", true, "无法显示网页", nullptr},
        {"http://www.example.com/ad", true, "无法显示网页", nullptr},
    };
    // Navigate accepts addresses that cannot be shown too; the failure appears afterwards as an
    // error page. The location stays the address as it was given, not the path it led to. A null
    // text in the table stands for an error page, whose text must mention the address.
    for (const Case& c : cases) {
        ASSERT_TRUE(web.Navigate(c.url.c_str())) << c.url;
        ASSERT_TRUE(Settle()) << c.url;
        EXPECT_EQ(c.url, web.GetLocationURL());
        EXPECT_EQ(c.error, web.IsErrorPage()) << c.url;
        EXPECT_EQ(c.title, web.GetTitle()) << c.url;
        if (c.text) {
            EXPECT_EQ(c.text, web.GetText()) << c.url;
        } else {
            EXPECT_NE(std::string::npos, web.GetText().find(c.url)) << c.url;
        }
    }
}

TEST_F(BrowserTest, NavigationPostsItsEventsInOrderAndKeepsAHistory)
{
    // The full sequence for one completed navigation, whether it came from Navigate, GoBack or
    // GoForward.
    const std::vector<UINT> navigation = {
        BROWSER_EVENT_NAVIGATECOMPLETE2, BROWSER_EVENT_COMMANDSTATECHANGE,
        BROWSER_EVENT_COMMANDSTATECHANGE, BROWSER_EVENT_DOCUMENTCOMPLETE};
    // The navigation's events carry its serial, which names its address;
    // the command states say forward, then back, and whether each is possible.
    auto expectNavigation = [&](const char* url, bool forward, bool back) {
        // An ASSERT inside the lambda leaves the lambda and not the test. It stands first because
        // the lines below index events up to 3, which needs exactly these four.
        ASSERT_EQ(navigation, Kinds()) << url;
        EXPECT_EQ(url, web.GetNavigationUrl(events[0].lParam));
        // The first and the last event carry the same serial, which ties both to one navigation.
        EXPECT_EQ(events[0].lParam, events[3].lParam);
        EXPECT_EQ(MAKELPARAM(BROWSER_CSC_NAVIGATEFORWARD, forward ? 1 : 0), events[1].lParam)
            << url;
        EXPECT_EQ(MAKELPARAM(BROWSER_CSC_NAVIGATEBACK, back ? 1 : 0), events[2].lParam) << url;
        events.clear();
    };
    // The navigation is merely queued here: until messages are pumped the browser is busy and the
    // host has heard nothing. The stop and the replacement further down depend on that gap.
    web.Navigate("about:blank");
    // Nothing happens before the browser's window handles its message.
    EXPECT_TRUE(web.IsBusy());
    EXPECT_TRUE(events.empty());
    ASSERT_TRUE(Settle());
    expectNavigation("about:blank", false, false);
    web.Navigate("a.htm");
    ASSERT_TRUE(Settle());
    expectNavigation("a.htm", false, true);
    web.Navigate("b.htm");
    ASSERT_TRUE(Settle());
    expectNavigation("b.htm", false, true);

    // The history is now about:blank, a, b with b current. One step back lands on a, with an entry
    // on either side, so both directions are possible; the second lands on about:blank, where only
    // forward is left.
    EXPECT_TRUE(web.GoBack());
    ASSERT_TRUE(Settle());
    EXPECT_EQ("a.htm", web.GetLocationURL());
    expectNavigation("a.htm", true, true);
    EXPECT_TRUE(web.GoBack());
    ASSERT_TRUE(Settle());
    expectNavigation("about:blank", true, false);
    // At the first entry there is nowhere to go back to: the call fails, and the expected log
    // below has no entry for it.
    EXPECT_FALSE(web.GoBack());
    EXPECT_TRUE(web.GoForward());
    ASSERT_TRUE(Settle());
    expectNavigation("a.htm", true, true);

    // A new address drops the forward part.
    web.Navigate("c.htm");
    ASSERT_TRUE(Settle());
    expectNavigation("c.htm", false, true);
    // From a, going to c replaced b, so the history is about:blank, a, c and nothing lies ahead.
    EXPECT_FALSE(web.GoForward());

    // A refresh makes the document again and tells only that.
    web.Refresh();
    ASSERT_TRUE(Settle());
    ASSERT_EQ(std::vector<UINT>{BROWSER_EVENT_DOCUMENTCOMPLETE}, Kinds());
    EXPECT_EQ("c.htm", web.GetNavigationUrl(events[0].lParam));
    events.clear();

    // Stopped before it completes: no events, the page and history stay.
    web.Navigate("d.htm");
    // No message was pumped since Navigate, so the stop reaches the navigation before it could
    // complete.
    web.Stop();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(events.empty());
    EXPECT_EQ("c.htm", web.GetLocationURL());
    // Going back from c gives a, which shows that the stopped d.htm never entered the history.
    EXPECT_TRUE(web.GoBack());
    ASSERT_TRUE(Settle());
    EXPECT_EQ("a.htm", web.GetLocationURL());

    // A navigation replaced before it completed tells nothing.
    events.clear();
    // The events of the step back were cleared just above, so what arrives now belongs to these
    // two calls. Only f.htm reports, and it takes the place of c after a.
    web.Navigate("e.htm");
    web.Navigate("f.htm");
    ASSERT_TRUE(Settle());
    expectNavigation("f.htm", false, true);

    // The log holds requests, not results: d.htm and e.htm are listed although neither completed,
    // while the refused steps back and forward are absent.
    const std::vector<std::string> log = {
        "navigate about:blank", "navigate a.htm", "navigate b.htm", "back a.htm",
        "back about:blank",     "forward a.htm",  "navigate c.htm", "refresh c.htm",
        "navigate d.htm",       "stop",           "back a.htm",     "navigate e.htm",
        "navigate f.htm"};
    EXPECT_EQ(log, web.GetLog());
}

// The two flags are independent of each other, as the four combinations show. Each works by taking
// something away: without flags the server window has both its edge and its scroll bar.
TEST_F(BrowserTest, HostFlagsDecideTheServerWindowsEdgeAndScrollBar)
{
    struct Case {
        DWORD flags;
        bool edge;
        bool scroll;
    } cases[] = {
        {0, true, true},
        {BROWSER_UIFLAG_NO3DBORDER, false, true},
        {BROWSER_UIFLAG_SCROLL_NO, true, false},
        {BROWSER_UIFLAG_NO3DBORDER | BROWSER_UIFLAG_SCROLL_NO, false, false},
    };
    for (const Case& c : cases) {
        hostFlags = c.flags;
        // The count before the navigation: the host must be asked once more for each new document,
        // so changed flags take effect with the next one.
        int asked = hostInfoAsked;
        web.Navigate("about:blank");
        ASSERT_TRUE(Settle());
        EXPECT_EQ(asked + 1, hostInfoAsked);
        EXPECT_EQ(c.flags, web.GetUIFlags());
        // The scroll bar is a normal window style and the edge an extended one, so both words have
        // to be read.
        LONG_PTR style = GetWindowLongPtrA(web.GetServerWindow(), GWL_STYLE);
        LONG_PTR exStyle = GetWindowLongPtrA(web.GetServerWindow(), GWL_EXSTYLE);
        EXPECT_EQ(c.edge, (exStyle & WS_EX_CLIENTEDGE) != 0) << c.flags;
        EXPECT_EQ(c.scroll, (style & WS_VSCROLL) != 0) << c.flags;
    }
}

TEST_F(BrowserTest, BodyCssColoursThePageAndIsRecordedUntilTheNextDocument)
{
    std::string logFile = folder + "\\browser.log";
    // Listed although the browser, not Write, makes the file; otherwise TearDown could not remove
    // the folder.
    files.push_back(logFile);
    // Set for the navigation and the CSS call alone and removed again below, so that later
    // entries, here or in other tests of this process, do not go to this file.
    SetEnvironmentVariableA("BROWSER_STANDIN_LOG", logFile.c_str());
    Write("page.htm", "<title>T</title>正文");
    web.Navigate("page.htm");
    ASSERT_TRUE(Settle());
    const char* css = "color:#00ff00;background-color:#000080;scrollbar-base-color:#ffffff";
    EXPECT_TRUE(web.SetBodyCss(css));
    SetEnvironmentVariableA("BROWSER_STANDIN_LOG", nullptr);
    EXPECT_EQ(css, web.GetBodyCss());
    EXPECT_EQ(RGB(0, 255, 0), web.GetTextColor());
    EXPECT_EQ(RGB(0, 0, 128), web.GetBackgroundColor());
    EXPECT_EQ(std::string("css ") + css, web.GetLog().back());

    // The page is painted in those colours.
    ShowWindow(host.Get(), SW_SHOWNOACTIVATE);
    // RDW_UPDATENOW has the window painted before the call returns, so the pixels read next are
    // those of the new colours.
    RedrawWindow(web.GetServerWindow(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    HDC dc = GetDC(web.GetServerWindow());
    RECT client;
    GetClientRect(web.GetServerWindow(), &client);
    // Near the right edge, clear of the short text, so this pixel shows the background.
    EXPECT_EQ(RGB(0, 0, 128), GetPixel(dc, client.right - 10, 30));
    // The background has no green at all, so a pixel with more than half strength comes from the
    // letters. Counting several of them, instead of testing one, allows for smoothed edges and
    // different fonts.
    int green = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            green += GetGValue(GetPixel(dc, x, y)) > 0x80;
    ReleaseDC(web.GetServerWindow(), dc);
    EXPECT_GT(green, 5);

    // What went into the log file, one entry a line.
    FILE* file = std::fopen(logFile.c_str(), "rb");
    ASSERT_NE(nullptr, file);
    char buffer[512] = {};
    size_t got = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    // The file was read in binary, so this also fixes the line end as a single \n.
    EXPECT_EQ("navigate page.htm\ncss " + std::string(css) + "\n", std::string(buffer, got));

    // The next document starts without it.
    web.Refresh();
    // Both the recorded CSS and the colours taken from it belong to the document: after the
    // refresh the text is empty and the background white again.
    ASSERT_TRUE(Settle());
    EXPECT_EQ("", web.GetBodyCss());
    EXPECT_EQ(RGB(255, 255, 255), web.GetBackgroundColor());
}

}  // namespace
