// The question a disconnected room brings, as the user sees it over the
// content window: saved under build/artifacts for a person to look at.
#include "rooms/content_wnd.h"
#include "shell/window_messages.h"
#include "tests/shell/skin_theme_fixture.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_window.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Puts one plain room into a real content window, announces that the room was lost and records the
// question that comes up. The notification does not return while the question is open, so a helper
// window's timer, started beforehand and served by the question's own message loop, does the work
// in between. It finds the question, repaints, captures the screen, reads both button texts and
// answers No, leaving its results in locals the lambda captures by reference. The test checks them
// afterwards and then waits for the tab to go.
const auto* g_theme = ::testing::AddGlobalTestEnvironment(new CControlsThemeEnvironment);

const COLORREF kRoomColour = RGB(40, 120, 90);

class PlainRoom : public CRoomWndBase {
public:
    bool CreateRoom(HWND parent, UINT id, const RECT& rect) override
    {
        return CreateEx(0, nullptr, "", WS_CHILD, rect, parent, id);
    }
    bool BuildTables() override { return true; }
    void ApplyListColours() override { }
    void RepaintTables(bool) override { }
    void AddFriends(const uint64_t*, int) override { }
    void RemoveFriends(const uint64_t*, int) override { }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // wParam is the device context here. Returning 1 says the background is done, so no other
        // erase covers the fill.
        if (message == WM_ERASEBKGND) {
            RECT all;
            ::GetClientRect(m_hWnd, &all);
            HBRUSH brush = ::CreateSolidBrush(kRoomColour);
            ::FillRect(reinterpret_cast<HDC>(wParam), &all, brush);
            ::DeleteObject(brush);
            return 1;
        }
        // lParam is the window to answer. The reply is posted, not sent, so the leave call returns
        // first and the closing comes with a later message; that is why the test pumps at the end.
        if (message == WM_ROOM_LEAVE) {
            reinterpret_cast<CWnd*>(lParam)->PostMessage(WM_ROOM_CLOSED, wParam,
                                                         reinterpret_cast<LPARAM>(this));
            return 0;
        }
        return CRoomWndBase::WindowProc(message, wParam, lParam);
    }
};

class PlainFactory : public CRoomWndFactory {
public:
    CRoomWndBase* MakeRoomWnd(PUBLIC_CFG*, ROOM_TAB_RECORD*, HWND) override { return new PlainRoom; }
};

struct Question {
    HWND window = nullptr;
};

// EnumThreadWindows calls this for each top-level window of the thread. A window without control
// 1070 leaves the text empty and cannot match; going on after a match means the last one found
// stays in the result.
BOOL CALLBACK FindQuestion(HWND window, LPARAM out)
{
    char text[256] = {};
    GetDlgItemTextA(window, 1070, text, sizeof text);
    if (IsWindowVisible(window) && strstr(text, "是否重新进入"))
        reinterpret_cast<Question*>(out)->window = window;
    return TRUE;
}

TEST(RoomLostScreenshot, TheDisconnectionQuestionOverTheRoom)
{
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(WS_EX_TOPMOST, nullptr, "", WS_POPUP | WS_CLIPCHILDREN,
                               RECT{0, 0, 800, 560}, nullptr, 0));
    LOBBY_USER_CONTEXT context = {};
    PlainFactory factory;
    CContentWnd content;
    content.SetUserContext(&context);
    content.SetRoomWndFactory(&factory);
    ASSERT_TRUE(content.Create(frame.m_hWnd, RECT{0, 0, 800, 560}));
    auto* record = new ROOM_TAB_RECORD();
    record->roomId = 10111;
    strcpy(record->roomName, "新手房");
    strcpy(record->serverName, "斗地主一区");
    strcpy(record->kindName, "斗地主");
    record->capacity = 300;
    ASSERT_EQ(0, content.OnOwnerCall(OC_ROOM_TAB, RT_PREPARE, reinterpret_cast<int>(record)));
    ASSERT_EQ(0, content.OnOwnerCall(OC_ROOM_TAB, RT_SHOW, 0));
    frame.ShowWindow(SW_SHOWNOACTIVATE);
    testsupport::PumpMessagesFor(500);

    // A timer that runs inside the question's modal loop: once the question
    // shows, the picture, then No; at the deadline No without a picture.
    CTestWindow helper;
    Question question;
    std::string yes, no;
    bool saved = false;
    int ticks = 0;
    helper.OnMessage([&](UINT message, WPARAM, LPARAM, LRESULT* result) {
        if (message != WM_TIMER)
            return false;
        *result = 0;
        ++ticks;
        EnumThreadWindows(GetCurrentThreadId(), &FindQuestion, reinterpret_cast<LPARAM>(&question));
        // Nominal time, at 100 ms a tick: a ceiling of 5000 would make tick 51 the first late one.
        const bool late = ticks * 100 > static_cast<int>(testsupport::kCeilingMs);
        if (!question.window && !late)
            return true;
        KillTimer(helper.Get(), 1);
        if (question.window && !late) {
            // RDW_UPDATENOW paints before the call returns. No messages are pumped between here
            // and the capture, so an ordinary invalidation would not show in it.
            RedrawWindow(frame.m_hWnd, nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            RedrawWindow(question.window, nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
            char text[32] = {};
            GetDlgItemTextA(question.window, IDOK, text, sizeof text);
            yes = text;
            GetDlgItemTextA(question.window, IDCANCEL, text, sizeof text);
            no = text;
            RECT area;
            GetWindowRect(frame.m_hWnd, &area);
            testsupport::Screenshot shot;
            saved = testsupport::CaptureScreen(area, shot) &&
                testsupport::SavePng(shot, testsupport::ArtifactPath(".loss_question.png"));
        }
        // Whatever the question's state, it ends so the test does not hang.
        for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
            char text[256] = {};
            GetDlgItemTextA(w, 1070, text, sizeof text);
            if (GetWindowThreadProcessId(w, nullptr) == GetCurrentThreadId() &&
                strstr(text, "是否重新进入"))
                PostMessageA(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        }
        return true;
    });
    // Has to be set before the next call, which blocks until the question is answered.
    SetTimer(helper.Get(), 1, 100, nullptr);
    g_listeners.NotifyAll(LE_ROOM_LOST, 0, 10111, 0);
    EXPECT_TRUE(saved);
    EXPECT_EQ("是", yes);
    EXPECT_EQ("否", no);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return content.GetTabCount() == 1; }));
    content.DestroyWindow();
    frame.DestroyWindow();
}

}  // namespace
