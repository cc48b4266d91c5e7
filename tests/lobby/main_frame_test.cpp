// The main frame over the real core and the Mirelle stand-in: the hand-over
// after a login, the strongbox settings in favourite.ini, leaving the
// strongbox window, closing while a game runs, and the caption bar's items
// that follow the login.
#include "core/lobby/lobby_api.h"
#include "fx/app.h"
#include "account/modify_dlg.h"
#include "account/security_tip_dlg.h"
#include "lobby/main_frame.h"
#include "res/account_res.h"
#include "outside/glazel/include/glazel_controls.h"
#include "outside/mirelle/include/mirelle.h"
#include "rooms/room_wnd_factory.h"
#include "shell/listeners.h"
#include "shell/lobby_message.h"
#include "shell/owner_callback.h"
#include "tests/shell/skin_theme_fixture.h"
#include "tests/support/demo_login.h"
#include "tests/support/unique_name.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Registered while the globals are initialised, so the theme is set up before the first test loads
// a frame. Google Test owns the environment and deletes it.
const auto* g_theme = ::testing::AddGlobalTestEnvironment(new CControlsThemeEnvironment);

// Returns the names of the platform functions logged from index first on, in call order. The tests
// take MRLT_GetLogCount() before an action and pass it here, so that earlier calls do not count.
std::vector<std::string> CallsSince(uint32_t first)
{
    std::vector<std::string> calls;
    for (uint32_t i = first; i < MRLT_GetLogCount(); ++i) {
        MRLT_LOG_ENTRY entry;
        if (MRLT_GetLogEntry(i, &entry))
            calls.push_back(entry.function);
    }
    return calls;
}

// The comparison is by content, since call is a std::string, and adds 1 for a match and 0
// otherwise.
int Count(const std::vector<std::string>& calls, const char* function)
{
    int n = 0;
    for (const std::string& call : calls)
        n += call == function;
    return n;
}

// A room window answering the playing query with its state word.
class PlayingRoom : public CRoomWndBase, public CEventListener {
public:
    // The listener list must not keep a room that is being destroyed, or the next event would
    // reach freed memory.
    ~PlayingRoom() override { CEventListener::Detach(); }
    int state = 0;
    bool CreateRoom(HWND parent, UINT id, const RECT& rect) override
    {
        CEventListener::Attach(&g_listeners);
        return CreateEx(0, nullptr, "", WS_CHILD, rect, parent, id);
    }
    bool BuildTables() override { return true; }
    void ApplyListColours() override { }
    void RepaintTables(bool) override { }
    void AddFriends(const uint64_t*, int) override { }
    void RemoveFriends(const uint64_t*, int) override { }
    BOOL OnLobbyEvent(int event, int a, int, int param) override
    {
        // The event carries a window handle in a and the address of the answer in param, both as
        // int, which fits pointers of 32 bits. A room answers only when asked about its own window
        // and otherwise leaves the answer word as it was, so one room cannot overwrite the state
        // of another.
        if (event == LE_QUERY_PLAYER_STATE && reinterpret_cast<HWND>(a) == m_hWnd)
            *reinterpret_cast<int*>(param) = state;
        return TRUE;
    }
};

class RoomFactory : public CRoomWndFactory {
public:
    // The room made most recently. The factory never deletes it, so the pointer is good only until
    // the room is closed.
    PlayingRoom* last = nullptr;
    CRoomWndBase* MakeRoomWnd(PUBLIC_CFG*, ROOM_TAB_RECORD*, HWND) override
    {
        last = new PlayingRoom;
        return last;
    }
};

std::vector<std::string> g_boxes;
// Answers IDOK at once, so a refusal that would wait for the user is recorded and the test runs
// on.
int RecordBox(HWND, const char* text, const char*, UINT)
{
    g_boxes.push_back(text);
    return IDOK;
}

// Gives each test a loaded but not yet logged-in frame with its own temporary program folder, so
// favourite.ini starts out absent. Tests call LogIn() for the complete login, or Login() alone
// when the hand-over itself is under test.
class MainFrameOnCore : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_skinListeners.SetUiThreadId(GetCurrentThreadId());
        testsupport::ResetQuietStandIn();
        m_folder = testsupport::NewTempFolder("main_frame");
        ASSERT_FALSE(m_folder.empty());
        // Only the trailing separator is cut off; Favourite() needs it in m_folder.
        m_frame.SetProgramFolder(m_folder.substr(0, m_folder.size() - 1));
        m_frame.SetAdviseUrlBuffer(m_advert);
        // The factory has to be in place before a test opens a room, as the tests reach their
        // rooms through its last pointer.
        m_frame.GetContentWnd().SetRoomWndFactory(&m_factory);
        ASSERT_TRUE(m_frame.LoadFrame(128, WS_OVERLAPPEDWINDOW));
        m_previousBox = SetLobbyMessageBox(&RecordBox);
        g_boxes.clear();
    }
    void TearDown() override
    {
        // Rooms go before the logout, because a room that answers as playing makes Logout()
        // refuse.
        m_frame.GetContentWnd().CloseAllRooms();
        m_frame.Logout(nullptr);
        m_frame.DestroyWindow();
        MSG quit;
        while (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) { }
        SetLobbyMessageBox(m_previousBox);
        MRLT_Reset();
        // Last, since the logout above still saves the strongbox settings into this folder.
        testsupport::RemoveFolderTree(m_folder);
    }

    // The login the login flow performs before it hands over to the frame.
    uint32_t Login()
    {
        testsupport::LoginSetup login(m_frame.m_hWnd);
        return LC_Login(&login.request);
    }
    // A failed ASSERT here leaves only this helper, not the test that called it; the test goes on
    // with the failure recorded.
    void LogIn()
    {
        ASSERT_EQ(0u, Login());
        ASSERT_EQ(0u, m_frame.OnLoggedIn(m_frame.m_hWnd));
        ASSERT_TRUE(m_frame.IsLoggedIn());
    }

    std::string Favourite() const { return m_folder + "favourite.ini"; }
    std::string Section() const
    {
        // The user id in decimal is the section name. It comes from the frame's login record, so
        // call this only after a hand-over has filled that record.
        return std::to_string(static_cast<int64_t>(m_frame.GetLoginRecord().login.userId));
    }
    void WriteFavourite(const std::string& text)
    {
        std::string path = Favourite();
        // CREATE_NEW fails on an existing file, so the one from the previous case has to go first.
        // On the first call there may be nothing to delete, and the result is not checked.
        DeleteFileA(path.c_str());
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        DWORD written = 0;
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        CloseHandle(file);
    }
    void ExpectSettings(uint32_t loggedIn, uint32_t show, uint32_t type, uint32_t time)
    {
        const STRONGBOX_SETTINGS& s = m_frame.GetStrongboxSettings();
        EXPECT_EQ(loggedIn, s.loggedIn);
        EXPECT_EQ(show, s.showLogoutDlg);
        EXPECT_EQ(type, s.logoutType);
        EXPECT_EQ(time, s.logoutTime);
    }
    // The state the caption bar shows after the message loop's idle update.
    BOOL ItemEnabled(UINT id, bool idleFirst = true)
    {
        if (idleFirst) {
            // A short-lived application object gives the frame one idle pass without a message
            // loop. The main window pointer is cleared again before the object is destroyed.
            CWinApp app;
            app.m_pMainWnd = &m_frame;
            app.OnIdle(0);
            app.m_pMainWnd = nullptr;
        }
        CSkinBarItem* item = m_frame.GetCaption().GetID(id);
        EXPECT_NE(nullptr, item) << id;
        // -1 would pass an EXPECT_TRUE, so for a missing item it is the EXPECT_NE above that fails
        // the test.
        return item ? item->IsEnabled() : -1;
    }

    std::string m_folder;
    char m_advert[256] = {};
    // Declared before m_frame and so destroyed after it: the frame's content window never outlives
    // the factory it was given.
    RoomFactory m_factory;
    CMainFrame m_frame;
    LobbyMessageBoxFn m_previousBox = nullptr;
};

TEST_F(MainFrameOnCore, HandOverStopsAtTheFirstFailingCall)
{
    // The hand-over's platform calls in their order.
    const char* const steps[] = {"MRL_GetLoginInfoEx", "MRL_EnumGameKind", "MRL_EnumRoomPlayers",
                                 "MRL_EnumPlayerList"};
    // Each round refuses one step. With failing = 1, the first two functions must appear in the
    // log and the last two must not.
    for (size_t failing = 0; failing < 4; ++failing) {
        SCOPED_TRACE(steps[failing]);
        ASSERT_EQ(0u, Login());
        const MRLT_ANSWER refused = {MRL_E_NOT_SUPPORTED, 0, nullptr, 0, nullptr, 0, 0};
        // Queued after Login(), so that the refusal is there when the hand-over makes the call.
        ASSERT_EQ(0u, MRLT_PushAnswer(steps[failing], &refused));
        uint32_t first = MRLT_GetLogCount();
        EXPECT_NE(0u, m_frame.OnLoggedIn(m_frame.m_hWnd));
        EXPECT_FALSE(m_frame.IsLoggedIn());
        std::vector<std::string> calls = CallsSince(first);
        // The refused call is logged too, hence i <= failing and not i < failing. Only presence is
        // compared, as a step may call its function more than once.
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(i <= failing ? 1 : 0, Count(calls, steps[i]) > 0 ? 1 : 0) << steps[i];
        // What came before the failure stays.
        if (failing >= 2) {
            // The game kinds come from the second step, index 1, so they are filled in once the
            // failure lies at index 2 or later.
            EXPECT_GT(m_frame.GetGameKinds().count, 0u);
        }
        // Drops what the half-finished hand-over left, so the next round starts with a fresh
        // login.
        m_frame.Logout(nullptr);
    }
    // Unscripted, all four run and the frame is logged in.
    uint32_t first = MRLT_GetLogCount();
    ASSERT_EQ(0u, Login());
    EXPECT_EQ(0u, m_frame.OnLoggedIn(m_frame.m_hWnd));
    EXPECT_TRUE(m_frame.IsLoggedIn());
    std::vector<std::string> calls = CallsSince(first);
    for (const char* step : steps)
        EXPECT_GT(Count(calls, step), 0) << step;
    EXPECT_NE(0u, m_frame.GetLoginRecord().login.userId);
}

// One favourite.ini section and the settings expected after loading it.
struct FavouriteCase {
    const char* keys;  // the section's lines after its header
    uint32_t show, type, time;
};

TEST_F(MainFrameOnCore, StrongboxSettingsFromFavouriteIni)
{
    LogIn();
    // The last case traces the narrowing: 4294967356 is 4294967296 + 60, so 60 is left in 32 bits.
    // Its show flag 2 becomes 0, and the absent type stays 0.
    const FavouriteCase cases[] = {
        {"", 1, 0, 180},
        {"bHasSave=true\r\nbShowLogoutDlg=0\r\nnLogoutType=1\r\nnLogoutTime=60\r\n", 0, 1, 60},
        {"bHasSave=true\r\nbShowLogoutDlg=1\r\nnLogoutType=2\r\nnLogoutTime=5\r\n", 1, 2, 5},
        // Only exactly "true" counts as saved.
        {"bHasSave=TRUE\r\nbShowLogoutDlg=0\r\nnLogoutType=1\r\nnLogoutTime=60\r\n", 1, 0, 180},
        {"bHasSave=true1\r\nbShowLogoutDlg=0\r\nnLogoutType=1\r\nnLogoutTime=60\r\n", 1, 0, 180},
        {"bHasSave=1\r\nbShowLogoutDlg=0\r\nnLogoutType=1\r\nnLogoutTime=60\r\n", 1, 0, 180},
        // Missing keys keep their defaults; a show flag other than 1 is off;
        // the time is read as a 64-bit number and kept in 32 bits.
        {"bHasSave=true\r\n", 1, 0, 180},
        {"bHasSave=true\r\nbShowLogoutDlg=2\r\nnLogoutTime=4294967356\r\n", 0, 0, 60},
    };
    for (const FavouriteCase& c : cases) {
        SCOPED_TRACE(c.keys);
        // Another user's section with type 2 follows in each file. In the first case the user's
        // own section is empty, so a reader running on into the next one would give type 2 instead
        // of 0.
        WriteFavourite("[" + Section() + "]\r\n" + c.keys + "[12345]\r\nbHasSave=true\r\nnLogoutType=2\r\n");
        // Set to 1 beforehand so that the 0 expected below proves that loading clears the flag.
        m_frame.GetStrongboxSettings().loggedIn = 1;
        EXPECT_EQ(1, m_frame.LoadSaveStrongboxSettings(FALSE));
        ExpectSettings(0, c.show, c.type, c.time);
    }
    // A section of another user is not read.
    WriteFavourite("[12345]\r\nbHasSave=true\r\nnLogoutType=2\r\n");
    // The last case left 0, 0, 60 behind. Getting 1, 0, 180 now shows that loading puts the
    // defaults back and does not just keep the old values.
    m_frame.LoadSaveStrongboxSettings(FALSE);
    ExpectSettings(0, 1, 0, 180);

    // Saved at the logout, read again at the next login.
    m_frame.GetStrongboxSettings() = {0, 0, 1, 75};
    EXPECT_EQ(0, m_frame.Logout(nullptr));
    char saved[16] = {};
    // Section() is called after the logout here, so this relies on the login record keeping its
    // user id.
    GetPrivateProfileStringA(Section().c_str(), "bHasSave", "", saved, sizeof saved, Favourite().c_str());
    EXPECT_STREQ("true", saved);
    // Wipes the values in memory; the 0, 1, 75 expected after the next login can then come only
    // from the file.
    m_frame.ResetStrongboxSettings();
    LogIn();
    ExpectSettings(0, 0, 1, 75);
}

TEST_F(MainFrameOnCore, LeavingTheStrongboxWindowFollowsTheLogoutType)
{
    LogIn();
    for (uint32_t type : {0u, 1u, 2u}) {
        SCOPED_TRACE(type);
        // The members are loggedIn, showLogoutDlg, logoutType and logoutTime. Setting the first to
        // 1 stands in for a strongbox login, so no dialog has to be driven here.
        m_frame.GetStrongboxSettings() = {1, 1, type, 60};
        uint32_t first = MRLT_GetLogCount();
        // The frame is told directly that the strongbox window was left. What follows depends on
        // logoutType alone, as the other settings are the same in each round.
        EXPECT_EQ(-1, m_frame.OnOwnerCall(OC_BANK_CLOSED, 0, 0));
        std::vector<std::string> calls = CallsSince(first);
        switch (type) {
        case 0:  // logged out at once
            EXPECT_EQ(0u, m_frame.GetStrongboxSettings().loggedIn);
            EXPECT_EQ(1, Count(calls, "MRL_LogoutBank"));
            EXPECT_EQ(0u, m_frame.GetBankTimerPeriod());
            break;
        case 1:  // after the idle time
            EXPECT_EQ(1u, m_frame.GetStrongboxSettings().loggedIn);
            EXPECT_EQ(0, Count(calls, "MRL_LogoutBank"));
            // 60 seconds are 60000 ms.
            EXPECT_EQ(60000u, m_frame.GetBankTimerPeriod());
            break;
        default:  // only with the lobby logout
            EXPECT_EQ(1u, m_frame.GetStrongboxSettings().loggedIn);
            EXPECT_EQ(0, Count(calls, "MRL_LogoutBank"));
            EXPECT_EQ(0u, m_frame.GetBankTimerPeriod());
            break;
        }
        // The timer of type 1 runs out: the strongbox is logged out.
        if (type == 1) {
            first = MRLT_GetLogCount();
            // Sending the timer message by hand spares the 60 seconds of waiting. It also ends the
            // period, so the round with type 2 starts without a running timer.
            SendMessageA(m_frame.m_hWnd, WM_TIMER, CMainFrame::kBankLogoutTimer, 0);
            EXPECT_EQ(0u, m_frame.GetStrongboxSettings().loggedIn);
            EXPECT_EQ(0u, m_frame.GetBankTimerPeriod());
            EXPECT_EQ(1, Count(CallsSince(first), "MRL_LogoutBank"));
        }
    }
}

TEST_F(MainFrameOnCore, CloseIsRefusedWhileAGameRuns)
{
    LogIn();
    // A playing room and, opened after it and current, an idle one.
    CContentWnd& content = m_frame.GetContentWnd();
    PlayingRoom* rooms[2] = {};
    for (int i = 0; i < 2; ++i) {
        auto* record = new ROOM_TAB_RECORD();
        record->roomId = 7 + i;
        strcpy(record->roomName, i ? "高手房" : "新手房");
        record->capacity = 100;
        ASSERT_EQ(0, content.OnOwnerCall(OC_ROOM_TAB, RT_PREPARE, reinterpret_cast<int>(record)));
        ASSERT_EQ(0, content.OnOwnerCall(OC_ROOM_TAB, RT_SHOW, 0));
        // Fetched in the same round, because the next room replaces last.
        rooms[i] = m_factory.last;
        ASSERT_TRUE(rooms[i]);
    }
    rooms[0]->state = 3;
    // Two rooms make three tabs, with the rooms at 1 and 2. The idle room is current, so the frame
    // must look beyond the current tab to find the playing one.
    ASSERT_EQ(2, content.GetCurrentTab());

    for (UINT how : {0u, 1u}) {
        SCOPED_TRACE(how ? "退出" : "WM_CLOSE");
        g_boxes.clear();
        uint32_t first = MRLT_GetLogCount();
        if (how)
            SendMessageA(m_frame.m_hWnd, WM_COMMAND, MAKEWPARAM(ID_LOBBY_EXIT, 0), 0);
        else
            SendMessageA(m_frame.m_hWnd, WM_CLOSE, 0, 0);
        // SendMessageA returns only after the close was handled, so a frame that gave way would
        // already be gone. The checks below need it alive.
        ASSERT_TRUE(IsWindow(m_frame.m_hWnd));
        ASSERT_EQ(1u, g_boxes.size());
        EXPECT_EQ(kPlayingRefusal, g_boxes[0]);
        EXPECT_TRUE(m_frame.IsLoggedIn());
        EXPECT_EQ(3, content.GetTabCount());
        // The playing room's tab is shown to the user.
        EXPECT_EQ(1, content.GetCurrentTab());
        // Room 8 is the idle one, 7 + 1. Selecting it again gives the second round the same start,
        // so the jump to tab 1 is tested for both ways of closing.
        content.OnOwnerCall(OC_ROOM_TAB, RT_SELECT, 8);
        ASSERT_EQ(2, content.GetCurrentTab());
        EXPECT_EQ(0, Count(CallsSince(first), "MRL_Logout"));
    }
    // A logout is refused the same way.
    g_boxes.clear();
    // A positive result means refused, while a logout that went through returns 0.
    EXPECT_GT(m_frame.Logout(nullptr), 0);
    EXPECT_EQ(1u, g_boxes.size());
    EXPECT_TRUE(m_frame.IsLoggedIn());
    // TearDown should meet no playing room.
    rooms[0]->state = 0;
}

TEST_F(MainFrameOnCore, StrongboxAndSettingsItemsOnlyWhileLoggedIn)
{
    // These two items follow the login state; the ones in always must stay enabled before, during
    // and after it.
    const UINT followers[] = {ID_LOBBY_STRONGBOX, ID_LOBBY_SETTINGS};
    const UINT always[] = {ID_LOBBY_LOGIN, ID_LOBBY_GIFT, ID_LOBBY_SHOP, ID_LOBBY_EXIT};
    for (UINT id : followers)
        EXPECT_FALSE(ItemEnabled(id)) << id;
    for (UINT id : always)
        EXPECT_TRUE(ItemEnabled(id)) << id;
    LogIn();
    for (UINT id : followers)
        EXPECT_TRUE(ItemEnabled(id)) << id;
    // Greyed by the logout itself, before the next idle update.
    ASSERT_EQ(0, m_frame.Logout(nullptr));
    // false leaves out the idle update, which would grey the items as well and hide whether the
    // logout did it.
    for (UINT id : followers)
        EXPECT_FALSE(ItemEnabled(id, false)) << id;
    for (UINT id : followers)
        EXPECT_FALSE(ItemEnabled(id)) << id;
    for (UINT id : always)
        EXPECT_TRUE(ItemEnabled(id)) << id;
}

// The reminder after a login: demo lacks both settings, and a link or
// "设置" reaches the account page listeners (the user pop-ups) open.
class AccountPageListener : public CEventListener {
public:
    BOOL OnLobbyEvent(int event, int, int, int page) override
    {
        if (event == LE_OPEN_ACCOUNT_PAGE)
            pages.push_back(page);
        return TRUE;
    }
    std::vector<int> pages;
};

TEST_F(MainFrameOnCore, SecurityReminderAsksForTheAccountPages)
{
    LogIn();
    EXPECT_EQ(3u, m_frame.GetLoginRecord().securityMissing);
    AccountPageListener listener;
    listener.Attach(&g_listeners);
    // The hook is a plain function pointer, so its lambda cannot capture; static variables can be
    // used without a capture. They are cleared because they would keep their contents if the test
    // ran again in the same process.
    static std::vector<std::string> lines;
    static std::vector<int> opened;
    lines.clear();
    opened.clear();
    // The hook is entered again while it is still driving the reminder: each click there opens the
    // account settings, whose own modal call comes back here and is closed by the first branch.
    CDialog::SetModalHook(
        [](CDialog* dialog, void*) {
            // The user panel answers each request with the account settings
            // on the asked page; each is closed at once.
            if (dialog->GetTemplateId() == IDD_MODIFY) {
                opened.push_back(static_cast<CModifyDlg*>(dialog)->GetCurrentPage());
                dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                return;
            }
            if (dialog->GetTemplateId() != IDD_SECURITY_TIP)
                return;
            auto& tip = *static_cast<CSecurityTipDlg*>(dialog);
            for (const auto& line : tip.GetLines()) {
                char text[256] = {};
                GetWindowTextA(line.text, text, sizeof text);
                lines.push_back(text);
            }
            // The second line's link, clicked; then "设置"; then "关闭".
            HWND link = tip.GetLines().back().link->m_hWnd;
            // A click on the link takes both the press and the release, at a point just inside its
            // client area.
            SendMessageA(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
            SendMessageA(link, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
            tip.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TIP_SET, BN_CLICKED),
                            reinterpret_cast<LPARAM>(tip.GetDlgItem(IDC_TIP_SET)));
            // Closing comes last, since the link and the button have to be used while the reminder
            // is open.
            tip.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        },
        nullptr);
    m_frame.ShowSecurityTip();
    CDialog::SetModalHook(nullptr, nullptr);
    // The listener is a local, so it has to leave the list before the test returns.
    listener.Detach();
    ASSERT_EQ(2u, lines.size());
    // find() giving 0 means that the line begins with this text; what follows it is left open.
    EXPECT_EQ(0u, lines[0].find("1、没有填写保护信息"));
    EXPECT_EQ(0u, lines[1].find("2、没有进行主机绑定"));
    // The link of the second line asks for page 2 and the button for page 1, in the order of the
    // clicks. The same pair in opened shows that each request also led to the dialog on that page.
    EXPECT_EQ((std::vector<int>{2, 1}), listener.pages);
    EXPECT_EQ((std::vector<int>{2, 1}), opened);
}

}  // namespace
