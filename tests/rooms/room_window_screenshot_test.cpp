// A fixture room's whole window on the real display in the default theme:
// three-seat tables from the common library, games running, a locked
// table, the user's own table with its frame, the room's notice, the
// player list with the own row and a friend, the message strip and the
// chat with the player list's notices. The players come in through the
// room's events. Saved as build/artifacts/room_window.png.
#include "core/platform/lobby_events.h"
#include "core/room/room_store.h"
#include "rooms/room_wnd.h"
#include "tests/rooms/room_players_fixture.h"
#include "tests/shell/skin_theme_fixture.h"
#include "tests/support/screenshot.h"
#include "tests/support/unique_name.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds a whole room window through the factory, feeds it players by sending the room's own
// events, and then checks a capture of the real display by counting pixels of known colours. The
// order matters: the window is created, then its tables, then the players who sit at them, and
// painting gets its time before the capture. Table indexes in the code start at 0, so index 2 is
// the third table. The theme is registered while statics are initialised, before gtest runs any
// test, and gtest owns the environment object.
const auto* g_theme = ::testing::AddGlobalTestEnvironment(new CControlsThemeEnvironment);

constexpr uint64_t kOwnId = 1;
// These row colours travel from the options through ApplyListColours into the player list and are
// counted in the capture at the end.
constexpr COLORREF kOwnRow = RGB(0xFF, 0xE8, 0xA8);
constexpr COLORREF kFriendRow = RGB(0xD0, 0xF0, 0xD0);

class Frame : public CRoomFrameLink {
public:
    uint64_t GetUserRights() const override { return 0x21; }
    void FillFriendIds(CPlayerListCtrl& list) override
    {
        // Id 3 is the friend at the user's own table; that row has to appear in the friend colour.
        const uint64_t friends[] = {3};
        list.SetFriends(friends, 1);
    }
};

PLAYER_INFO Player(uint64_t id, const char* name, uint32_t state, uint32_t table, uint32_t seat)
{
    PLAYER_INFO p = roomshot::Player(id, name, state, table, seat);
    // Odd ids get one title and even ids the other, so the list shows both.
    lstrcpynA(p.levelTitle, id % 2 ? "新手" : "高手", sizeof p.levelTitle);
    return p;
}

using testsupport::CountColour;

CRect InFrame(HWND frame, HWND window)
{
    CRect rect;
    GetWindowRect(window, &rect);
    // With a null source window the points are taken as screen coordinates, and the count of 2
    // converts both corners of the rectangle. The frame is a popup without a border, so the result
    // fits the captured picture directly.
    MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

TEST(RoomWindowScreenshot, FixtureRoom)
{
    CWnd frame;
    // Topmost, because the capture reads the real display and another window could cover the
    // frame. WS_CLIPCHILDREN keeps the frame from painting over the room.
    ASSERT_TRUE(frame.CreateEx(WS_EX_TOPMOST, nullptr, "", WS_POPUP | WS_CLIPCHILDREN,
                               RECT{0, 0, 1000, 640}, nullptr, 0));
    Frame link;
    CLobbyRoomWndFactory factory(&link);
    factory.SetProgramFolder(testsupport::ProgramFolder());
    ROOM_TAB_RECORD record = {};
    record.isRoom = 1;
    record.roomId = 501;
    record.kindId = 101;
    record.schemaId = 3;
    record.tableCount = 12;
    record.roomMode = 1;
    record.beanRoom = 1;
    lstrcpynA(record.kindName, "斗地主", sizeof record.kindName);
    lstrcpynA(record.serverName, "电信一区", sizeof record.serverName);
    lstrcpynA(record.roomName, "新手房", sizeof record.roomName);
    lstrcpynA(record.noticeTitle, "公告", sizeof record.noticeTitle);
    lstrcpynA(record.noticeText, "欢迎来到斗地主新手房，请文明游戏。", sizeof record.noticeText);
    std::string game = testsupport::ProgramFolder() + "games\\card\\ddz\\ddz.exe";
    lstrcpynA(record.programPath, game.c_str(), sizeof record.programPath);
    PUBLIC_CFG options = {0, 0, kOwnRow, kFriendRow};
    CLobbyRoomWnd* room =
        static_cast<CLobbyRoomWnd*>(factory.MakeRoomWnd(&options, &record, frame.m_hWnd));
    ASSERT_NE(nullptr, room);
    // A fresh file, set before the list is created, so no sort order saved by another run can
    // change the picture.
    room->GetRightPane().GetPlayerList().SetSortFile(testsupport::UniqueTempPath("sort", ".ini"));
    // This small rectangle is just a start; MoveWindow lays the room out at 1000 by 640 once the
    // players are in.
    ASSERT_TRUE(room->CreateRoom(frame.m_hWnd, 1, RECT{0, 0, 200, 20}));
    ASSERT_TRUE(room->BuildTables());
    room->ApplyListColours();
    LOGIN_INFO login;
    memset(&login, 0, sizeof login);
    login.userId = kOwnId;
    // The window handle and the login's address travel as int, which works where pointers have 32
    // bits. The room id is the same 501 as in the record.
    g_listeners.NotifyAll(LE_ROOM_OPENED, reinterpret_cast<int>(room->m_hWnd), 501,
                          reinterpret_cast<int>(&login));

    PLAYER_INFO lockedPlayer = Player(8, "小明", PS_READY, 1, 0);
    lockedPlayer.locked = 1;
    std::vector<PLAYER_INFO> players = {
        // Table 1: a game running.
        Player(2, "东方不败", PS_PLAYING, 0, 0), Player(4, "张三", PS_PLAYING, 0, 1),
        Player(5, "李四", PS_PLAYING, 0, 2),
        // Table 2: locked, one ready.
        lockedPlayer,
        // Table 3: the user's own, a friend beside.
        Player(kOwnId, "我自己", PS_SEATED, 2, 0), Player(3, "好友小李", PS_READY, 2, 1),
        // Table 4: a game running with a marked player.
        Player(6, "王五", PS_PLAYING | 0x100, 3, 0), Player(7, "赵六", PS_PLAYING, 3, 2),
        // Standing and looking on.
        Player(9, "路人甲", PS_NONE, kNoPlace, kNoPlace), Player(10, "看客", PS_LOOKING, 0, 1)};
    // The snapshot points into the vector instead of holding a copy. SendMessage returns after the
    // room has handled it, so both are still alive while they are read; a posted message would
    // lose that.
    ROOM_PLAYER_SNAPSHOT snapshot = {static_cast<uint32_t>(players.size()), players.data()};
    room->SendMessage(WM_LOBBY_EVENT, LobbyEventParam(LEK_ROOM_PLAYER, LRP_SNAPSHOT),
                      reinterpret_cast<LPARAM>(&snapshot));
    // The chat takes markup in angle brackets, as the AddText call below shows, so a name written
    // in them is a telling case for the entry notice.
    PLAYER_INFO late = Player(11, "<新来的>", PS_NONE, kNoPlace, kNoPlace);
    room->SendMessage(WM_LOBBY_EVENT, LobbyEventParam(LEK_ROOM_PLAYER, LRP_ENTERED),
                      reinterpret_cast<LPARAM>(&late));
    // Player 9 came in standing with the snapshot, so this departure empties no seat.
    ROOM_PLAYER_ID left = {501, 9};
    room->SendMessage(WM_LOBBY_EVENT, LobbyEventParam(LEK_ROOM_PLAYER, LRP_LEFT),
                      reinterpret_cast<LPARAM>(&left));
    // Sitting down comes with its own handling; the fixture marks the own
    // table as the sit-down would.
    CGameTable* own = room->FindTable(2);
    ASSERT_NE(nullptr, own);
    own->m_frameFlag = 1;
    own->m_buttonFlag = 1;

    CSysMsg message;
    message.title = "系统";
    message.text = "欢迎来到新手房，祝您游戏愉快！";
    // Ten seconds outlast the 1.5 seconds of pumping below, so the message is still up when the
    // picture is taken.
    message.showMs = 10000;
    room->GetRightPane().AddSystemMessage(message);
    room->GetRightPane().GetChat().AddText("<font color = #2b5f9e>东方不败: </font>大家好<br>",
                                           static_cast<COLORREF>(-1));

    room->MoveWindow(0, 0, 1000, 640);
    room->ShowWindow(SW_SHOW);
    frame.ShowWindow(SW_SHOWNOACTIVATE);
    room->RepaintTables(true);
    // Painting and timers run from the message loop; without this time the capture could show a
    // half-drawn window.
    testsupport::PumpMessagesFor(1500);

    testsupport::Screenshot shot;
    ASSERT_TRUE(testsupport::CaptureWindow(frame.m_hWnd, shot));
    const std::string path = testsupport::ArtifactFolder() + "room_window.png";
    ASSERT_TRUE(testsupport::SavePng(shot, path)) << path;

    CRect area = InFrame(frame.m_hWnd, room->GetLeftPane().GetTableArea().m_hWnd);
    CRect list = InFrame(frame.m_hWnd, room->GetRightPane().GetPlayerList().m_hWnd);
    EXPECT_EQ(1000 - 300, InFrame(frame.m_hWnd, room->GetRightPane().m_hWnd).left) << "the right column";
    CRect ownRect = own->GetAreaRect();
    // GetAreaRect counts from the table area's corner, so the area's place in the frame is added
    // to reach picture coordinates.
    ownRect.OffsetRect(area.left, area.top);
    // The pixel counts are lower bounds: they show that the colour is there without fixing the
    // exact drawing.
    EXPECT_GT(CountColour(shot, ownRect, RGB(255, 220, 0)), 300) << "the own table's frame";
    CRect locked = room->FindTable(1)->GetAreaRect();
    locked.OffsetRect(area.left, area.top);
    EXPECT_GT(CountColour(shot, locked, RGB(230, 180, 30)), 50) << "the lock";
    EXPECT_EQ(1, room->FindTable(0)->GetPlayState());
    // Both tables have games running, but here player 6 carries the extra 0x100 bit, which turns
    // the play state from 1 into 2.
    EXPECT_EQ(2, room->FindTable(3)->GetPlayState());
    EXPECT_GT(CountColour(shot, list, kOwnRow), 500) << "the own row in the user's colour";
    EXPECT_GT(CountColour(shot, list, kFriendRow), 500) << "the friend's row";
    // Ten from the snapshot, plus the late arrival, minus player 9.
    EXPECT_EQ(10, room->GetRightPane().GetPlayerList().GetItemCount());

    // The window goes before its object, and the room before the frame that is its parent. The
    // factory hands over ownership, so the test deletes the room.
    room->DestroyWindow();
    delete room;
    frame.DestroyWindow();
}

}  // namespace
