// The room window's right pane on a real display in the default theme: a
// player list with the own row, a friend and players at tables, a room
// text in the strip and notices in the chat; saved as
// build/artifacts/RoomRightPaneScreenshot.*.png for a person to look at.
#include "core/platform/lobby_events.h"
#include "core/room/room_store.h"
#include "rooms/room_right_pane.h"
#include "tests/shell/skin_theme_fixture.h"
#include "tests/support/screenshot.h"
#include "tests/support/unique_name.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds the pane inside a topmost popup frame, feeds it and takes one picture. Rights and sort
// file are set before creation; the players then come as room events: a snapshot, one arrival, one
// departure. A system message, a chat line and a text in the input fill the other parts, messages
// are pumped so that all of it gets painted, and the checks count pixels of the two highlighted
// row colours.
const auto* g_theme = ::testing::AddGlobalTestEnvironment(new CControlsThemeEnvironment);

using testsupport::PumpMessagesFor;
using testsupport::Screenshot;

// The level title follows the id's parity: an odd id gets the first, an even one the second. A
// player at a table gets seat 0; without a table the seat is kNoPlace too.
PLAYER_INFO Player(uint64_t id, const char* name, uint32_t state, uint32_t table, int64_t beans)
{
    PLAYER_INFO p;
    memset(&p, 0, sizeof p);
    p.userId = id;
    lstrcpynA(p.name, name, sizeof p.name);
    p.state = state;
    p.table = table;
    p.seat = table == kNoPlace ? kNoPlace : 0;
    p.beans = beans;
    lstrcpynA(p.levelTitle, id % 2 ? "新手" : "高手", sizeof p.levelTitle);
    return p;
}

using testsupport::CountColour;

TEST(RoomRightPaneScreenshot, PlayersMessagesAndChat)
{
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(WS_EX_TOPMOST, nullptr, "", WS_POPUP | WS_CLIPCHILDREN,
                               RECT{0, 0, 320, 480}, nullptr, 0));
    CLobbyRoomRightPane pane;
    pane.SetRight(kChatRight);
    pane.GetPlayerList().SetSortFile(testsupport::UniqueTempPath("sort", ".ini"));
    ASSERT_TRUE(pane.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                            RECT{0, 0, 320, 480}, frame.m_hWnd, 1));
    CLobbyPlayerList& list = pane.GetPlayerList();
    list.SetSelfID(1);
    const uint64_t friends[] = {3};
    list.SetFriends(friends, 1);
    std::vector<PLAYER_INFO> players = {
        Player(1, "我自己", PS_SEATED, 4, 1200), Player(2, "东方不败", PS_PLAYING, 0, 88000),
        Player(3, "好友小李", PS_READY, 4, 560), Player(4, "路人甲", PS_NONE, kNoPlace, 20),
        Player(5, "看客", PS_LOOKING, 0, 3000)};
    ROOM_PLAYER_SNAPSHOT snapshot = {static_cast<uint32_t>(players.size()), players.data()};
    list.OnRoomEvent(LobbyEventParam(LEK_ROOM_PLAYER, LRP_SNAPSHOT),
                     reinterpret_cast<LPARAM>(&snapshot));
    // Angle brackets in the name, with a chat that takes font tags, let the picture show how such
    // a name comes out.
    PLAYER_INFO late = Player(6, "<新来的>", PS_NONE, kNoPlace, 0);
    list.OnRoomEvent(LobbyEventParam(LEK_ROOM_PLAYER, LRP_ENTERED), reinterpret_cast<LPARAM>(&late));
    // Player 4 goes again, which leaves 1, 2, 3, 5 and 6 for the list.
    ROOM_PLAYER_ID left = {1, 4};
    list.OnRoomEvent(LobbyEventParam(LEK_ROOM_PLAYER, LRP_LEFT), reinterpret_cast<LPARAM>(&left));
    CSysMsg message;
    message.title = "系统";
    message.text = "欢迎来到新手房，祝您游戏愉快！";
    // Ten seconds outlast the 1.5 seconds of pumping below, so the text is still due when the
    // picture is taken.
    message.showMs = 10000;
    pane.AddSystemMessage(message);
    pane.GetChat().AddText("<font color = #2b5f9e>东方不败: </font>大家好<br>", static_cast<COLORREF>(-1));
    SetWindowTextA(GetDlgItem(pane.GetChat(), CHAT_ID_INPUT), "快点吧，等的我花儿也谢了。");

    frame.ShowWindow(SW_SHOWNOACTIVATE);
    PumpMessagesFor(1500);
    Screenshot shot;
    // The result is kept and asserted only after saving, so a failed copy still gets as far as
    // writing its picture.
    const bool copied = testsupport::CaptureWindow(frame.m_hWnd, shot);
    ASSERT_TRUE(testsupport::SavePng(shot, testsupport::ArtifactPath(".png")));
    ASSERT_TRUE(copied);
    // The own row and the friend's row in the theme's colours.
    EXPECT_GT(CountColour(shot, RGB(0xFF, 0xF3, 0xC4)), 1000);
    EXPECT_GT(CountColour(shot, RGB(0xE2, 0xF4, 0xE2)), 1000);
    pane.DestroyWindow();
    frame.DestroyWindow();
}

}  // namespace
