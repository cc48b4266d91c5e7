// The main frame's "保管箱" with the real strongbox dialogs, over the real
// core and the Mirelle stand-in: creation straight into the window, and the
// logout the options ask for when the user leaves it.
#include "account/bank_dlg.h"
#include "core/lobby/lobby_api.h"
#include "lobby/main_frame.h"
#include "outside/mirelle/include/mirelle_test.h"
#include "res/bank_res.h"
#include "shell/lobby_message.h"
#include "tests/shell/skin_theme_fixture.h"
#include "tests/support/demo_login.h"
#include "tests/support/unique_name.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// The frame's caption bar is made by the skin engine.
::testing::Environment* const g_theme =
    ::testing::AddGlobalTestEnvironment(new CControlsThemeEnvironment);

// Holds the text of each message box asked for since SetUp cleared it, so an empty list at the end
// means the user was told nothing.
std::vector<std::string> g_said;
int RecordBox(HWND, const char* text, const char*, UINT)
{
    g_said.push_back(text);
    return IDOK;
}

// Counts the log entries of one platform function, starting at index from. Take MRLT_GetLogCount()
// before an action and pass it here to leave out what was logged earlier, such as the calls of the
// login.
size_t Calls(const char* function, uint32_t from = 0)
{
    size_t n = 0;
    for (uint32_t i = from; i < MRLT_GetLogCount(); ++i) {
        MRLT_LOG_ENTRY entry;
        if (MRLT_GetLogEntry(i, &entry) && std::strcmp(entry.function, function) == 0)
            ++n;
    }
    return n;
}

// Sends the notification a real button would send. The send is synchronous, so the dialog has
// handled the click when this returns.
void Click(HWND dialog, int id)
{
    ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

// Runs the frame's modal dialogs without a user: the hook looks up a driver by the dialog's
// template id, and the driver fills in fields and presses buttons. A test therefore registers its
// drivers before it calls OnStrongbox().
class FrameStrongbox : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_skinListeners.SetUiThreadId(GetCurrentThreadId());
        testsupport::ResetQuietStandIn();
        m_folder = testsupport::NewTempFolder("frame_bank");
        ASSERT_FALSE(m_folder.empty());
        // m_folder ends with a separator, as the path of favourite.ini below relies on, while the
        // frame gets the folder without it: "x\" becomes "x".
        m_frame.SetProgramFolder(m_folder.substr(0, m_folder.size() - 1));
        m_frame.SetAdviseUrlBuffer(m_advert);
        ASSERT_TRUE(m_frame.LoadFrame(128, WS_OVERLAPPEDWINDOW));
        m_previousBox = SetLobbyMessageBox(&RecordBox);
        g_said.clear();
        CDialog::SetModalHook(&Hook, this);
    }
    void TearDown() override
    {
        // The hook goes first, because its drivers may hold references to locals of a test body
        // that has already ended.
        CDialog::SetModalHook(nullptr, nullptr);
        m_frame.Logout(nullptr);
        m_frame.DestroyWindow();
        MSG quit;
        // The tests share one thread and its queue, so a WM_QUIT left over here would be met by
        // the next test's message loop.
        while (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) { }
        SetLobbyMessageBox(m_previousBox);
        MRLT_Reset();
        testsupport::RemoveFolderTree(m_folder);
    }
    void LogIn()
    {
        testsupport::LoginSetup login(m_frame.m_hWnd);
        ASSERT_EQ(0u, LC_Login(&login.request));
        ASSERT_EQ(0u, m_frame.OnLoggedIn(m_frame.m_hWnd));
    }
    static void Hook(CDialog* dialog, void* context)
    {
        auto* self = static_cast<FrameStrongbox*>(context);
        ++self->m_shown[dialog->GetTemplateId()];
        // find() and not operator[], which would insert an empty function for a dialog without a
        // driver; calling that would throw. Such a dialog is only counted.
        auto found = self->m_drivers.find(dialog->GetTemplateId());
        if (found != self->m_drivers.end())
            found->second(*dialog);
    }
    // Opens the strongbox of demo, logging in with its password.
    void OpenWithPassword()
    {
        m_drivers[IDD_BANK_LOGIN] = [](CDialog& d) {
            d.SetDlgItemText(IDC_BANK_PASSWORD, "demobank");
            Click(d, IDOK);
        };
        m_frame.OnStrongbox();
    }
    // Tells a hidden window from a missing one only together with a check of m_hWnd: both give
    // false here.
    bool WindowShown() { return m_frame.GetBankDlg().m_hWnd && m_frame.GetBankDlg().IsWindowVisible(); }

    std::string m_folder;
    char m_advert[1024] = {};
    CMainFrame m_frame;
    LobbyMessageBoxFn m_previousBox = nullptr;
    std::map<UINT, std::function<void(CDialog&)>> m_drivers;
    std::map<UINT, int> m_shown;
};

TEST_F(FrameStrongbox, ANewAccountGoesFromCreationIntoTheWindowWithoutASecondPrompt)
{
    // The 0 leaves demo without a strongbox, which is what makes OnStrongbox() begin with the
    // creation dialog.
    ASSERT_EQ(0u, MRLT_SetBank("demo", 0, nullptr, 0));
    LogIn();
    CString preset;
    m_drivers[IDD_CREATE_BANK] = [](CDialog& d) {
        d.SetDlgItemText(IDC_BANK_PASSWORD, "newbox1");
        d.SetDlgItemText(IDC_BANK_CONFIRM, "newbox1");
        Click(d, IDOK);
    };
    // The login dialog is not touched: the created password logs in.
    m_drivers[IDD_BANK_LOGIN] = [&](CDialog& d) { preset = d.GetDlgItemText(IDC_BANK_PASSWORD); };
    m_frame.OnStrongbox();
    EXPECT_EQ(1, m_shown[IDD_CREATE_BANK]);
    EXPECT_EQ(1, m_shown[IDD_BANK_LOGIN]);
    EXPECT_EQ(CString("newbox1"), preset);
    EXPECT_EQ(1u, Calls("MRL_AddBank"));
    EXPECT_EQ(1u, Calls("MRL_LoginBank"));
    EXPECT_EQ(1u, m_frame.GetStrongboxSettings().loggedIn);
    EXPECT_TRUE(WindowShown());
    EXPECT_EQ(BANK_PAGE_SEND, m_frame.GetBankDlg().GetCurrentType());
    EXPECT_TRUE(g_said.empty());

    // Opening again while logged in asks nothing.
    m_frame.GetBankDlg().ShowWindow(SW_HIDE);
    m_frame.OnStrongbox();
    // Still 1 from the first opening, so the second one showed no login dialog.
    EXPECT_EQ(1, m_shown[IDD_BANK_LOGIN]);
    EXPECT_TRUE(WindowShown());
}

TEST_F(FrameStrongbox, CancelledCreationOrLoginOpensNothing)
{
    for (UINT cancelled : {UINT(IDD_CREATE_BANK), UINT(IDD_BANK_LOGIN)}) {
        SCOPED_TRACE(cancelled);
        ASSERT_EQ(0u, MRLT_SetBank("demo", cancelled == IDD_CREATE_BANK ? 0 : 1, "demobank", 5));
        // Only the first round logs in; the second finds the frame still logged in and changes
        // nothing but the strongbox.
        if (!m_frame.IsLoggedIn())
            LogIn();
        m_drivers[cancelled] = [](CDialog& d) { Click(d, IDCANCEL); };
        m_frame.OnStrongbox();
        EXPECT_EQ(0u, m_frame.GetStrongboxSettings().loggedIn);
        EXPECT_EQ(nullptr, m_frame.GetBankDlg().m_hWnd);
        m_drivers.clear();
    }
    EXPECT_EQ(0u, Calls("MRL_AddBank"));
    EXPECT_EQ(0u, Calls("MRL_LoginBank"));
}

TEST_F(FrameStrongbox, LeavingLogsOutAtOnceWithType0)
{
    LogIn();
    // Set after LogIn(), because the hand-over loads these settings for the user and would
    // overwrite earlier values.
    m_frame.GetStrongboxSettings().showLogoutDlg = 0;
    m_frame.GetStrongboxSettings().logoutType = 0;
    OpenWithPassword();
    ASSERT_TRUE(WindowShown());
    // Set to 1 so that the 0 expected below can only come from leaving the window.
    m_frame.GetBankDlg().SetInfoLoaded(1);
    const uint32_t from = MRLT_GetLogCount();
    m_frame.GetBankDlg().SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_EQ(nullptr, m_frame.GetBankDlg().m_hWnd);
    EXPECT_EQ(0, m_frame.GetBankDlg().GetInfoLoaded());
    EXPECT_EQ(0u, m_frame.GetStrongboxSettings().loggedIn);
    EXPECT_EQ(1u, Calls("MRL_LogoutBank", from));
    BANK_INFO info{};
    // With the strongbox logged out, the core refuses to give its data.
    EXPECT_NE(0u, LC_GetBankInfo(&info, m_frame.m_hWnd));
}

TEST_F(FrameStrongbox, Type1With2SecondsFromFavouriteLogsOutAfterLeaving)
{
    const std::string favourite = m_folder + "favourite.ini";
    ASSERT_TRUE(WritePrivateProfileStringA("10001", "bHasSave", "true", favourite.c_str()));
    WritePrivateProfileStringA("10001", "bShowLogoutDlg", "0", favourite.c_str());
    WritePrivateProfileStringA("10001", "nLogoutType", "1", favourite.c_str());
    WritePrivateProfileStringA("10001", "nLogoutTime", "2", favourite.c_str());
    LogIn();
    // Checks that the file was really read: without it the type would be 0 and the time 180.
    ASSERT_EQ(1u, m_frame.GetStrongboxSettings().logoutType);
    ASSERT_EQ(2u, m_frame.GetStrongboxSettings().logoutTime);
    OpenWithPassword();
    ASSERT_TRUE(WindowShown());
    const uint32_t from = MRLT_GetLogCount();
    m_frame.GetBankDlg().SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_FALSE(WindowShown());
    // 2 seconds from the file become a timer of 2 * 1000 = 2000 ms, and until it fires the
    // strongbox stays logged in.
    EXPECT_EQ(2000u, m_frame.GetBankTimerPeriod());
    EXPECT_EQ(1u, m_frame.GetStrongboxSettings().loggedIn);
    // The timer arrives as a window message, so the queue has to be pumped for the logout to
    // happen at all.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return m_frame.GetStrongboxSettings().loggedIn == 0; }));
    EXPECT_EQ(nullptr, m_frame.GetBankDlg().m_hWnd);
    EXPECT_EQ(1u, Calls("MRL_LogoutBank", from));
    EXPECT_EQ(0u, m_frame.GetBankTimerPeriod());
}

}  // namespace
