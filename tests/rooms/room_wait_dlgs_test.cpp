// The room's start boxes and table password box as the user meets them:
// the start boxes run LC_StartGameClient on the real core (the demo game
// client, or a program path that does not exist), ignore Enter and Escape,
// sit where the room window puts them and end at once when the room goes;
// the password box limits, masks and reports what is typed.
#include "core/base/result_codes.h"
#include "res/room_dlgs_res.h"
#include "res/shell_res.h"
#include "rooms/room_wait_dlgs.h"
#include "shell/window_messages.h"
#include "tests/rooms/room_dlg_support.h"
#include "tests/support/game_test_support.h"
#include "tests/support/unique_name.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <string>

using namespace roomdlgtest;

namespace {

// Runs the boxes modally and drives them from ModalScript callbacks, which get the shown dialog
// while DoModal is still waiting. A script mostly notes what it sees in locals, and the test
// checks these once DoModal has returned, next to the box's own GetResult, WasStepEnded or
// GetPassword. StartBoxes enters a room on the core for each test and also looks at whether the
// room is linked to a game client. PasswordBox needs no room: a plain owner window collects the
// WM_POPUP_DONE messages.
constexpr uint32_t kTable = 5;

std::string ItemText(HWND dialog, int id)
{
    // Zeroed first, so a missing control gives an empty string; a longer text is cut to 127
    // characters.
    char text[128] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

void Command(HWND dialog, int id)
{
    // Sent rather than posted: the dialog has dealt with the command when this returns, so a
    // script can send several in a fixed order. The lParam carries the control's handle, as in a
    // real button's notification.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

std::string SkinKey(HWND window, BOOL* skinIt)
{
    char buffer[256] = {};
    // The listeners write the name into this buffer. It starts zeroed, so a window that no
    // listener names gives an empty key.
    SKIN_TEXT text = {buffer, sizeof buffer};
    *skinIt = SkinQueryCallback(&g_skinListeners, SKIN_QUERY_NAME, window, &text);
    return buffer;
}

class StartBoxes : public ::testing::Test {
protected:
    // A fatal failure inside Enter returns from Enter alone. The macro passes it on, and gtest
    // then skips the test body instead of running it without a room.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(entered.Enter()); }
    void TearDown() override
    {
        // A test may end with a client still linked to the room, as the first one does. Stopping
        // it needs the room, so this comes before Leave.
        LC_StopGameClient(entered.room);
        entered.Leave();
    }
    EnteredRoom entered;
};

TEST_F(StartBoxes, SitDownBoxIgnoresEnterAndEscapeAndClosesWithOkWhenTheClientStarts)
{
    ASSERT_EQ(LC_SitDown(entered.room, kTable, 0, nullptr), 0u);
    const std::string report = gametest::NewReportPath();
    // The quotes keep a report path with spaces in one argument.
    const std::string args = "-report \"" + report + "\" -do ready,wait:300 -quit";
    // A child process gets its copy of the environment when it is created, so the variable has to
    // be set before DoModal and can be removed right after it.
    SetEnvironmentVariableA("DEMOGAME_ARGS", args.c_str());

    CWnd area;
    // The area spans x 100 to 500 and y 80 to 380, which puts its centre at (300, 230), the point
    // the box's centre is compared with below. A popup without a parent is placed in screen
    // coordinates, the same that GetWindowRect returns.
    ASSERT_TRUE(
        area.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, RECT{100, 80, 500, 380}, nullptr, 0));
    CSitDownDlg box(area.m_hWnd);
    box.Setup(entered.room, area.m_hWnd);
    std::string text, key;
    BOOL skinIt = FALSE;
    CRect rect;
    ModalScript script([&](CDialog* dialog) {
        text = ItemText(dialog->m_hWnd, IDC_OP_TEXT);
        key = SkinKey(dialog->m_hWnd, &skinIt);
        rect = dialog->GetWindowRect();
        // Enter and Escape as the dialog manager hands them on.
        Command(dialog->m_hWnd, IDOK);
        Command(dialog->m_hWnd, IDCANCEL);
        SendMessageA(dialog->m_hWnd, WM_CLOSE, 0, 0);
    });
    // IDOK alone would not show that Enter was ignored, since a plain dialog also ends with it on
    // Enter. The linked room and the finished handshake in the report show that the client really
    // started.
    EXPECT_EQ(IDOK, box.DoModal());
    SetEnvironmentVariableA("DEMOGAME_ARGS", nullptr);
    // -1 stands for "no failure reported": it stays after a good start and after an end from
    // outside, while a failed start leaves its error code here.
    EXPECT_EQ(-1, box.GetResult());
    EXPECT_EQ(1u, LC_IsRoomLinked(entered.room));
    EXPECT_EQ("正在读取数据…", text);
    EXPECT_EQ("SingleBorder.Dlg", key);
    EXPECT_TRUE(skinIt);
    // Centred over the table area.
    EXPECT_NEAR(300, (rect.left + rect.right) / 2, 1);
    // The one-pixel tolerance is for the halving: a box with an odd width or height has no
    // whole-pixel centre.
    EXPECT_NEAR(230, (rect.top + rect.bottom) / 2, 1);
    EXPECT_TRUE(gametest::ReportShows(report, "handshake=done"));
    area.DestroyWindow();
}

TEST_F(StartBoxes, AFailedStartClosesWithCancelAndItsResult)
{
    ASSERT_EQ(LC_SitDown(entered.room, kTable, 0, nullptr), 0u);
    // A program that is not there: the core's start fails.
    const std::string missing = testsupport::UniqueTempPath("no_game", ".exe");
    // The size given to lstrcpynA includes the terminator, so a path that is too long is cut and
    // still ends in a zero.
    lstrcpynA(entered.room->programPath, missing.c_str(), sizeof entered.room->programPath);
    struct Case {
        bool lookOn;
    } cases[] = {{false}, {true}};
    // Both rounds use the same entered room, so the second also shows that a failed start leaves
    // the room fit for another try.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lookOn);
        if (c.lookOn) {
            CLookonDlg box;
            box.Setup(entered.room, 200, 200);
            EXPECT_EQ(IDCANCEL, box.DoModal());
            EXPECT_EQ(static_cast<int>(LR_GAME_START_FAILED), box.GetResult());
        } else {
            CSitDownDlg box;
            // Without an area window the box has nothing to centre on; its place is not checked
            // here.
            box.Setup(entered.room, nullptr);
            EXPECT_EQ(IDCANCEL, box.DoModal());
            EXPECT_EQ(static_cast<int>(LR_GAME_START_FAILED), box.GetResult());
        }
        EXPECT_EQ(0u, LC_IsRoomLinked(entered.room));
    }
}

TEST_F(StartBoxes, LookOnBoxSitsRightOfThePointCentredOnItInItsColourWithoutFrame)
{
    const std::string missing = testsupport::UniqueTempPath("no_game", ".exe");
    lstrcpynA(entered.room->programPath, missing.c_str(), sizeof entered.room->programPath);
    CLookonDlg box;
    // The two numbers mean different things for the box: 321 becomes its left edge, 234 the middle
    // of its height.
    box.Setup(entered.room, 321, 234);
    CRect window, client;
    COLORREF dialogBrush = 0, textBrush = 0;
    std::string key;
    BOOL skinIt = FALSE;
    ModalScript script([&](CDialog* dialog) {
        window = dialog->GetWindowRect();
        client = dialog->GetClientRect();
        key = SkinKey(dialog->m_hWnd, &skinIt);
        HDC dc = GetDC(dialog->m_hWnd);
        LOGBRUSH brush = {};
        // The answer to WM_CTLCOLORDLG is the brush the background is painted with, so its colour
        // can be read from the LOGBRUSH without capturing any pixels.
        GetObjectA(reinterpret_cast<HBRUSH>(SendMessageA(dialog->m_hWnd, WM_CTLCOLORDLG,
                                                         reinterpret_cast<WPARAM>(dc),
                                                         reinterpret_cast<LPARAM>(dialog->m_hWnd))),
                   sizeof brush, &brush);
        dialogBrush = brush.lbColor;
        HWND text = dialog->GetDlgItem(IDC_OP_TEXT);
        // The text control asks its parent for a brush in the same way. The same colour as the
        // dialog's means that no differing patch shows behind the text.
        GetObjectA(reinterpret_cast<HBRUSH>(SendMessageA(dialog->m_hWnd, WM_CTLCOLORSTATIC,
                                                         reinterpret_cast<WPARAM>(dc),
                                                         reinterpret_cast<LPARAM>(text))),
                   sizeof brush, &brush);
        textBrush = brush.lbColor;
        ReleaseDC(dialog->m_hWnd, dc);
        Command(dialog->m_hWnd, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, box.DoModal());
    EXPECT_EQ(321, window.left);
    EXPECT_NEAR(234, (window.top + window.bottom) / 2, 1);
    // Equal outer and client sizes mean that no border or caption takes up room.
    EXPECT_EQ(window.Width(), client.Width());
    EXPECT_EQ(window.Height(), client.Height());
    // A COLORREF holds blue, green, red from the high byte down: 0x804E23 is RGB(35, 78, 128).
    EXPECT_EQ(0x804E23u, dialogBrush);
    EXPECT_EQ(0x804E23u, textBrush);
    EXPECT_EQ("SingleBorder.Dlg", key);
}

TEST_F(StartBoxes, EndedFromOutsideTheyEndWithAbortAndStartNothing)
{
    ASSERT_EQ(LC_SitDown(entered.room, kTable, 0, nullptr), 0u);
    const std::string report = gametest::NewReportPath();
    const std::string args = "-report \"" + report + "\" -do ready,wait:300 -quit";
    SetEnvironmentVariableA("DEMOGAME_ARGS", args.c_str());
    CSitDownDlg sit;
    sit.Setup(entered.room, nullptr);
    CLookonDlg look;
    look.Setup(entered.room, 10, 10);
    // One script serves both DoModal calls and tells the boxes apart by address.
    ModalScript script([&](CDialog* dialog) {
        if (dialog == &sit)
            sit.EndStep();
        else
            look.EndStep();
    });
    EXPECT_EQ(IDABORT, sit.DoModal());
    EXPECT_TRUE(sit.WasStepEnded());
    EXPECT_EQ(IDABORT, look.DoModal());
    EXPECT_TRUE(look.WasStepEnded());
    SetEnvironmentVariableA("DEMOGAME_ARGS", nullptr);
    EXPECT_EQ(0u, LC_IsRoomLinked(entered.room));
    EXPECT_EQ(-1, sit.GetResult());
    // The start runs inside LC_StartGameClient, which was never called: no
    // client was launched to write its report.
    EXPECT_TRUE(gametest::ReadReport(report).empty());
}

TEST_F(StartBoxes, EndedWhileTheClientStartsItEndsWithAbortWhenTheStartReturns)
{
    ASSERT_EQ(LC_SitDown(entered.room, kTable, 0, nullptr), 0u);
    const std::string report = gametest::NewReportPath();
    // The leading wait:400 holds back the client's ready, so LC_StartGameClient is still busy when
    // the posted message comes in.
    const std::string args = "-report \"" + report + "\" -do wait:400,ready,wait:300 -quit";
    SetEnvironmentVariableA("DEMOGAME_ARGS", args.c_str());
    CSitDownDlg box;
    box.Setup(entered.room, nullptr);
    // The room window: the room goes while its start runs.
    CTestWindow roomWnd;
    bool endedInside = false;
    roomWnd.OnMessage([&](UINT message, WPARAM, LPARAM, LRESULT*) {
        if (message != WM_ROOM_LEAVE)
            return false;
        // A live handle shows that the box was still open at this moment, so EndStep really meets
        // it in the middle of the start.
        endedInside = box.GetSafeHwnd() != nullptr;
        box.EndStep();
        return true;
    });
    ModalScript script([&](CDialog*) {
        // Behind the box's own start message: handled while the start runs.
        PostMessageA(roomWnd.Get(), WM_ROOM_LEAVE, 0, 0);
    });
    // The end asked for meanwhile outranks the outcome of the start: IDABORT comes back, not IDOK,
    // and GetResult keeps its -1.
    EXPECT_EQ(IDABORT, box.DoModal());
    SetEnvironmentVariableA("DEMOGAME_ARGS", nullptr);
    EXPECT_TRUE(endedInside);
    EXPECT_TRUE(box.WasStepEnded());
    EXPECT_EQ(-1, box.GetResult());
}

// ---- The table password box ----

class PasswordBox : public ::testing::Test {
protected:
    CTestWindow owner;
    std::vector<LPARAM> done;
    void SetUp() override
    {
        // Only noted, not consumed: returning false leaves the message to the window's usual
        // handling.
        owner.OnMessage([this](UINT message, WPARAM, LPARAM lParam, LRESULT*) {
            if (message == WM_POPUP_DONE)
                done.push_back(lParam);
            return false;
        });
    }
};

TEST_F(PasswordBox, TakesAtMostSixteenMaskedCharactersWithTheFocusInItsEdit)
{
    CEnterPSWDlg box(owner.Get());
    HWND focus = nullptr, edit = nullptr;
    std::string caption, typed;
    LRESULT limit = 0;
    DWORD style = 0;
    ModalScript script(nullptr, [&](CDialog* dialog) {
        SetForegroundWindow(dialog->m_hWnd);
        // An activated dialog gives the focus back to the control that last had it, so GetFocus
        // shows which control the box chose.
        SetActiveWindow(dialog->m_hWnd);
        edit = dialog->GetDlgItem(IDC_PSWD_EDIT);
        focus = GetFocus();
        caption = dialog->GetWindowText().GetString();
        limit = SendMessageA(edit, EM_GETLIMITTEXT, 0, 0);
        style = static_cast<DWORD>(GetWindowLongA(edit, GWL_STYLE));
        // Typed as WM_CHAR because an edit's limit applies to typing, not to text set by a
        // program. Of the 20 letters a to t, the first 16, a to p, get in.
        for (char c : std::string("abcdefghijklmnopqrst"))
            SendMessageA(edit, WM_CHAR, static_cast<WPARAM>(c), 0);
        // The mask changes the drawing alone; within the same process the edit still returns the
        // real characters.
        typed = ItemText(dialog->m_hWnd, IDC_PSWD_EDIT);
        Command(dialog->m_hWnd, IDOK);
    });
    EXPECT_EQ(IDOK, box.DoModal());
    EXPECT_EQ(edit, focus);
    EXPECT_EQ("Tev游戏", caption);
    EXPECT_EQ(16, limit);
    EXPECT_TRUE(style & ES_PASSWORD);
    EXPECT_EQ("abcdefghijklmnop", typed);
    EXPECT_EQ("abcdefghijklmnop", std::string(box.GetPassword().GetString()));
    ASSERT_EQ(1u, done.size());
    // The message carries the box's address, which lets an owner tell which box is done.
    EXPECT_EQ(reinterpret_cast<LPARAM>(&box), done[0]);
}

TEST_F(PasswordBox, CancelAndAnEndFromOutsideReportNothing)
{
    struct Case {
        bool fromOutside;
        INT_PTR result;
    } cases[] = {{false, IDCANCEL}, {true, IDABORT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fromOutside);
        CEnterPSWDlg box(owner.Get());
        ModalScript script([&](CDialog* dialog) {
            // Filled in first, so there is a password that could be reported by mistake.
            SetDlgItemTextA(dialog->m_hWnd, IDC_PSWD_EDIT, "secret");
            if (c.fromOutside)
                box.EndStep();
            else
                Command(dialog->m_hWnd, IDCANCEL);
        });
        EXPECT_EQ(c.result, box.DoModal());
        EXPECT_EQ(c.fromOutside, box.WasStepEnded());
        // The list is not cleared between rounds, so the second check covers both.
        EXPECT_TRUE(done.empty());
    }
}

}  // namespace
