// The room window's right pane as the user meets it, on the real core and
// the Mirelle stand-in: the three parts laid out, the skin's colours, and
// the chat sending what is typed when Enter is pressed.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/result_codes.h"
#include "core/lobby/lobby_api.h"
#include "core/lobby/lobby_core.h"
#include "core/platform/lobby_events.h"
#include "core/platform/net_call.h"
#include "core/room/room_records.h"
#include "core/room/room_api.h"
#include "core/room/room_store.h"
#include "outside/mirelle/include/mirelle_test.h"
#include "rooms/room_right_pane.h"
#include "tests/rooms/room_theme_fixture.h"
#include "tests/support/demo_login.h"
#include "tests/support/test_window.h"
#include "tests/support/unique_name.h"
#include "tests/support/wait.h"

namespace {

// Checks the pane through real windows: layout and skin answers without a room, sending with one.
// Start hands over room, rights and sort file before it creates the pane; with a room wanted,
// EnterRoom has by then logged in and opened a session on the core. A text goes from the input, by
// an Enter key posted to the queue and the pre-translation, to the core and its call of
// MRL_SendPlayerMessage, which CountSends looks up in the log. TearDown undoes this in reverse,
// the pane first.
const auto* g_theme = ::testing::AddGlobalTestEnvironment(new CRoomThemeEnvironment);

constexpr uint32_t kRoom = 10111;
constexpr uint32_t kServer = 1011;
constexpr uint32_t kKind = 101;

// Walks the whole MRLT log, so the count runs up over a test: a second send gives 2, not 1. A
// pointer passed in ends up with the newest matching entry and is left as it was when nothing
// matched.
uint32_t CountSends(MRLT_LOG_ENTRY* last = nullptr)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < MRLT_GetLogCount(); ++i) {
        MRLT_LOG_ENTRY e{};
        MRLT_GetLogEntry(i, &e);
        if (strcmp(e.function, "MRL_SendPlayerMessage") == 0) {
            ++n;
            if (last)
                *last = e;
        }
    }
    return n;
}

// Handles this thread's messages as the program's loop does, the bound
// windows' PreTranslateMessage first, until the queue is empty.
void PumpAsTheProgram()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // A message claimed here must go no further: translating the Enter as well would add a
        // WM_CHAR, and dispatching it would hand the key to the control.
        if (FxPreTranslate(&msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

std::string Text(HWND window)
{
    std::vector<char> text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
    GetWindowTextA(window, text.data(), static_cast<int>(text.size()));
    return text.data();
}

class RoomRightPane : public ::testing::Test {
protected:
    // With a room entered on the real core, or without one.
    void Start(uint64_t rights, bool enterRoom = true)
    {
        if (enterRoom)
            EnterRoom();
        pane.SetRoom(room);
        pane.SetRight(rights);
        pane.SetSortKey(static_cast<int>(kKind));
        pane.GetPlayerList().SetSortFile(sortFile);
        // The pane fills its parent once the chat's skin is loaded.
        RECT frame = {0, 0, 300, 400};
        // Grows the rectangle from the wanted client area to the outer window, so that the client
        // area is the 300 by 400 the tests measure. Left and top become negative: with borders of
        // 8 the side edges are -8 and 308, a width of 316.
        AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
        SetWindowPos(parent.Get(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        ASSERT_TRUE(pane.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                                RECT{0, 0, 300, 400}, parent.Get(), 1));
        ShowWindow(parent.Get(), SW_SHOWNOACTIVATE);
        input = GetDlgItem(pane.GetChat(), CHAT_ID_INPUT);
        ASSERT_NE(input, nullptr);
    }

    // Goes from kinds to servers to rooms and then enters one. The lists come back in memory the
    // caller must free; their contents are not looked at here.
    void EnterRoom()
    {
        testsupport::ResetQuietStandIn();
        // Installed before the login, so that events find a handler from the first call on. The
        // lambda reads room when an event comes, not now, so room calls get the pointer that
        // LC_EnterRoom fills in later.
        window.OnMessage([this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            if (message != WM_LOBBY_EVENT)
                return false;
            *result = 1;
            if (LobbyEventKind(wParam) == LEK_ROOM_CALL)
                LC_RunRoomCall(room, reinterpret_cast<ROOM_CALL*>(lParam));
            return true;
        });
        login.reset(new testsupport::LoginSetup(window.Get(), "demo", "demo123", 1, 1, 16));
        ASSERT_EQ(LC_Login(&login->request), 0u);
        GAME_KIND_LIST kinds{};
        ASSERT_EQ(g_core.EnumGameKinds(window.Get(), &kinds), 0u);
        free(kinds.entries);
        ASSERT_EQ(g_core.RefreshOnlineCounts(window.Get(), window.Get()), 0u);
        GAME_SERVER_LIST servers{};
        ASSERT_EQ(g_core.EnumGameServers(kKind, window.Get(), &servers), 0u);
        free(servers.entries);
        GAME_ROOM_LIST rooms{};
        ASSERT_EQ(g_core.EnumGameRooms(kServer, window.Get(), &rooms), 0u);
        free(rooms.entries);
        GAME_CFG cfg;
        ASSERT_EQ(LC_EnterRoom(kRoom, window.Get(), &room, &cfg), 0u);
        ASSERT_EQ(LC_OpenRoomSession(room, window.Get(), window.Get()), 0u);
    }

    // The pane goes while the room it was given is still entered, then the room is left, then the
    // login ended. The sort file is deleted after the pane's window is gone; if none was ever
    // written, the call fails without effect.
    void TearDown() override
    {
        pane.DestroyWindow();
        if (room)
            LC_LeaveRoom(room, window.Get());
        if (login)
            LC_Logout(window.Get());
        DeleteFileA(sortFile.c_str());
    }

    // Types into the input as a paste does, then presses Enter there.
    void TypeAndPressEnter(const std::string& text)
    {
        // SendMessageA reaches a disabled control as well, so the test without the chat right
        // makes a real attempt.
        SetWindowTextA(input, "");
        SendMessageA(input, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
        PressEnter(input);
    }
    void PressEnter(HWND where)
    {
        // Posted because only queued messages pass through PeekMessageA and the pre-translation; a
        // sent one would go straight to the window procedure.
        PostMessageA(where, WM_KEYDOWN, VK_RETURN, 1);
        PumpAsTheProgram();
    }

    CTestWindow window;
    CTestWindow parent;
    std::unique_ptr<testsupport::LoginSetup> login;
    ENTERED_ROOM* room = nullptr;
    CLobbyRoomRightPane pane;
    HWND input = nullptr;
    std::string sortFile = testsupport::UniqueTempPath("sort", ".ini");
};

// "left,top,right,bottom" of a window in another's client coordinates.
std::string RectIn(HWND child, HWND parentWindow)
{
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, parentWindow, reinterpret_cast<POINT*>(&r), 2);
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
        "," + std::to_string(r.bottom);
}

// Same format as RectIn, so a mismatch prints both rectangles: Box(2, 2, 298, 202) gives
// "2,2,298,202".
std::string Box(int l, int t, int r, int b)
{
    return std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," +
        std::to_string(b);
}

TEST_F(RoomRightPane, PartsAreStackedByTheMarginWithTheSkinsColours)
{
    Start(kChatRight, false);
    const int r = 300;
    ASSERT_EQ(RectIn(pane, parent.Get()), Box(0, 0, 300, 400));
    EXPECT_EQ(pane.GetMargin(), 2);
    // With margin 2 the list takes 200 pixels, 2 to 202, and after another margin the strip takes
    // 55, 204 to 259. The chat runs to 400 - 2 = 398 and starts at 258, one row above the strip's
    // lower edge.
    EXPECT_EQ(RectIn(pane.GetHost(0), pane), Box(2, 2, r - 2, 202));
    EXPECT_EQ(RectIn(pane.GetHost(1), pane), Box(2, 204, r - 2, 259));
    EXPECT_EQ(RectIn(pane.GetHost(2), pane), Box(2, 258, r - 2, 398));
    // Each part fills its host.
    EXPECT_EQ(RectIn(pane.GetPlayerList(), pane.GetHost(0)), Box(0, 0, r - 4, 200));
    EXPECT_EQ(RectIn(pane.GetMessageStrip(), pane.GetHost(1)), Box(0, 0, r - 4, 55));
    EXPECT_EQ(RectIn(pane.GetChat(), pane.GetHost(2)), Box(0, 0, r - 4, 140));
    EXPECT_EQ(GetDlgCtrlID(pane.GetPlayerList()), 1005);
    EXPECT_EQ(GetDlgCtrlID(pane.GetMessageStrip()), 1000);
    EXPECT_EQ(GetDlgCtrlID(pane.GetChat()), 1001);

    SKIN_SCROLL_SETTINGS scroll = pane.GetMessageStrip().GetScroll();
    EXPECT_EQ(scroll.direction, 0);
    EXPECT_EQ(scroll.step, 20);
    EXPECT_EQ(scroll.timerMs, 50);
    EXPECT_EQ(pane.GetMessageStrip().GetMsgColor(0).text, RGB(255, 0, 0));
    EXPECT_EQ(pane.GetMessageStrip().GetMsgColor(0).link, RGB(0, 255, 0));
    EXPECT_EQ(pane.GetMessageStrip().GetMsgColor(1).text, RGB(0, 0, 255));

    // The seven phrases in order; choosing one puts it in the input.
    HWND phrases = GetDlgItem(pane.GetChat(), CHAT_ID_PHRASES);
    ASSERT_EQ(SendMessageA(phrases, CB_GETCOUNT, 0, 0), 7);
    char first[128] = {}, last[128] = {};
    SendMessageA(phrases, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
    SendMessageA(phrases, CB_GETLBTEXT, 6, reinterpret_cast<LPARAM>(last));
    EXPECT_STREQ(first, "大家好，很高兴见到各位！");
    EXPECT_STREQ(last, "不要吵，有什么好吵的，专心玩游戏。");
    // CB_SETCURSEL does not raise CBN_SELCHANGE by itself, so the notification a user's choice
    // would cause is sent by hand. Index 2 is the third phrase.
    SendMessageA(phrases, CB_SETCURSEL, 2, 0);
    SendMessageA(pane.GetChat(), WM_COMMAND, MAKEWPARAM(CHAT_ID_PHRASES, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(phrases));
    EXPECT_EQ(Text(input), "你的牌打得太好了！");
}

TEST_F(RoomRightPane, EnterSendsTheTextToTheWholeRoomAndClearsTheInput)
{
    Start(kChatRight);
    PressEnter(input);  // empty: nothing is sent
    EXPECT_EQ(CountSends(), 0u);

    TypeAndPressEnter("大家好");
    MRLT_LOG_ENTRY e{};
    ASSERT_EQ(CountSends(&e), 1u);
    EXPECT_EQ(e.args[0], room->link->roomHandle);
    EXPECT_EQ(e.args[1], 0u);           // to the room
    EXPECT_EQ(e.args[3], 18u + 6u);     // ids and length, then the text
    EXPECT_EQ(e.args[4], 0xFFFFFFFFu);  // everybody
    EXPECT_EQ(Text(input), "");

    // Enter on another part of the pane sends as well.
    SetWindowTextA(input, "again");
    PressEnter(pane.GetPlayerList());
    EXPECT_EQ(CountSends(), 2u);
}

TEST_F(RoomRightPane, AFailedSendKeepsTheTypedText)
{
    Start(kChatRight);
    // The answer is queued before Enter so that the coming send meets it. The failed call is
    // logged all the same, hence a count of 1 although the text is kept.
    MRLT_ANSWER failure = {1, 0, nullptr, 0, nullptr, 0, 0};
    MRLT_PushAnswer("MRL_SendPlayerMessage", &failure);
    TypeAndPressEnter("还在吗");
    EXPECT_EQ(CountSends(), 1u);
    EXPECT_EQ(Text(input), "还在吗");
}

TEST_F(RoomRightPane, WithoutTheChatRightNothingIsTypedOrSentButTextsAreShown)
{
    Start(0x1);
    EXPECT_FALSE(IsWindowEnabled(input));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(pane.GetChat(), CHAT_ID_SEND)));
    TypeAndPressEnter("hello");
    EXPECT_EQ(CountSends(), 0u);
    // Calls the chat directly, past the disabled controls: sending checks the right itself too.
    EXPECT_EQ(pane.GetChat().SendText("hello"), static_cast<int>(LR_NO_PERMISSION));
    EXPECT_EQ(CountSends(), 0u);

    // The list's notices and the room's texts still arrive.
    CLobbyPlayerList& list = pane.GetPlayerList();
    list.SetSelfID(1);
    PLAYER_INFO p;
    memset(&p, 0, sizeof p);
    p.userId = 2;
    strcpy(p.name, "bob");
    p.table = p.seat = kNoPlace;
    list.OnRoomEvent(LobbyEventParam(LEK_ROOM_PLAYER, LRP_ENTERED), reinterpret_cast<LPARAM>(&p));
    char line[128] = {};
    SKIN_CHAT_LINE out = {line, static_cast<int>(sizeof line), 0};
    SendMessageA(pane.GetChat(), SKIN_CHM_GETLINE, 0, reinterpret_cast<LPARAM>(&out));
    EXPECT_STREQ(line, "bob进来了。");
    CSysMsg message;
    message.title = "系统";
    message.text = "欢迎";
    message.showMs = 10000;
    pane.AddSystemMessage(message);
    char shown[64] = {};
    // The kind starts at -1, so the 0 checked below must have been written by the strip.
    SKIN_SYSMSG_TEXT current = {shown, static_cast<int>(sizeof shown), -1};
    ASSERT_TRUE(SendMessageA(pane.GetMessageStrip(), SKIN_SMM_GETCURRENT, 0,
                             reinterpret_cast<LPARAM>(&current)));
    EXPECT_STREQ(shown, "系统: 欢迎");
    EXPECT_EQ(current.kind, 0);
}

TEST_F(RoomRightPane, SkinKeysOfItsWindowsAndTheMarginFromTheAttributes)
{
    Start(kChatRight, false);
    struct Case {
        HWND window;
        const char* key;  // null: not skinned
    } cases[] = {
        {pane, "Lobby.Content.RoomRightPane"},
        {pane.GetHost(0), "Lobby.Content.IndexWnd"},
        {pane.GetHost(1), "Lobby.Content.IndexWnd"},
        {pane.GetHost(2), "Lobby.Content.ChatWnd.Host"},
        {pane.GetMessageStrip(), "Lobby.Content.SysmsgWnd"},
        {pane.GetPlayerList(), nullptr},
        {parent.Get(), nullptr},
    };
    for (const Case& c : cases) {
        CString text;
        // Starts as TRUE, so for a window without a key the pane has to clear it as well as answer
        // FALSE.
        BOOL skinIt = TRUE;
        BOOL answered = pane.OnSkinQuery(SKIN_QUERY_NAME, c.window, text, &skinIt);
        EXPECT_EQ(answered != FALSE, c.key != nullptr) << (c.key ? c.key : "none");
        EXPECT_EQ(skinIt != FALSE, c.key != nullptr) << (c.key ? c.key : "none");
        if (c.key) {
            EXPECT_EQ(text, CString(c.key));
        }
    }
    // The chat is not skinned by key; its own skin is loaded instead.
    CString text;
    BOOL skinIt = TRUE;
    // Answered, yet with skinning off; the list and the parent above are not answered at all.
    EXPECT_TRUE(pane.OnSkinQuery(SKIN_QUERY_NAME, pane.GetChat(), text, &skinIt));
    EXPECT_FALSE(skinIt);

    CString attributes("bottomoffset:5|sysTextClr:102030");
    EXPECT_TRUE(pane.OnSkinQuery(SKIN_QUERY_ATTRIBUTES, pane, attributes, &skinIt));
    // The new margin is laid out at once. The list keeps its 200 pixels, now 5 to 205; the chat
    // starts at 5 + 256 = 261, where it was 2 + 256 = 258, and ends at 400 - 5 = 395.
    EXPECT_EQ(pane.GetMargin(), 5);
    EXPECT_EQ(RectIn(pane.GetHost(0), pane), Box(5, 5, 295, 205));
    EXPECT_EQ(RectIn(pane.GetHost(2), pane), Box(5, 261, 295, 395));
    EXPECT_EQ(pane.GetMessageStrip().GetMsgColor(0).text, RGB(0x10, 0x20, 0x30));
}

// The core's message holds 65,517 bytes of text; a longer paste is refused
// whole and stays in the input (its length would wrap in 16 bits).
TEST_F(RoomRightPane, AnOversizePasteIsRefusedAndKept)
{
    Start(kChatRight);
    // One byte too many: with the 18 bytes in front the message would be 65,536 long, one more
    // than 16 bits can express.
    const std::string tooLong(kMaxRoomChatBytes + 1, 'x');
    TypeAndPressEnter(tooLong);
    EXPECT_EQ(CountSends(), 0u);
    EXPECT_EQ(GetWindowTextLengthA(input), static_cast<int>(tooLong.size()));
    EXPECT_EQ(pane.GetChat().SendText(tooLong.c_str()), static_cast<int>(LR_BUFFER_TOO_SMALL));
    const std::string wrapping(65536 + 5, 'y');  // would go out as 5 bytes
    EXPECT_EQ(pane.GetChat().SendText(wrapping.c_str()), static_cast<int>(LR_BUFFER_TOO_SMALL));
    EXPECT_EQ(CountSends(), 0u);

    TypeAndPressEnter(std::string(kMaxRoomChatBytes, 'z'));
    MRLT_LOG_ENTRY e{};
    ASSERT_EQ(CountSends(&e), 1u);
    // 18 + 65,517, the largest number 16 bits can hold, so a text of exactly the limit still goes
    // out.
    EXPECT_EQ(e.args[3], 65535u);
    EXPECT_EQ(GetWindowTextLengthA(input), 0);
}

// Set before the pane exists, the rights apply at its creation; the own id
// comes with the room's opening.
TEST_F(RoomRightPane, RightsGivenBeforeCreationAndTheOwnIdOnOpening)
{
    Start(kChatRight | 0x1, false);
    EXPECT_TRUE(IsWindowEnabled(input));
    EXPECT_EQ(pane.GetPlayerList().GetRight(), kChatRight | 0x1);
    LOGIN_INFO info{};
    info.userId = 4242;
    // The login record is a local passed by address and the id is checked right after the call, so
    // the pane has to take it during the notification.
    g_listeners.NotifyAll(LE_ROOM_OPENED, 0, 0, reinterpret_cast<int>(&info));
    EXPECT_EQ(pane.GetPlayerList().GetSelfID(), 4242u);
    // No room learned yet: nothing can be sent and the text stays.
    SetWindowTextA(input, "早");
    // The chat right is there, so the refusal comes from the room that was never set and not from
    // the permission.
    EXPECT_EQ(pane.GetChat().SendText("早"), static_cast<int>(LR_ROOM_CLOSED));
    EXPECT_EQ(Text(input), "早");
    pane.SetRight(0);
    EXPECT_FALSE(IsWindowEnabled(input));
}

}  // namespace
