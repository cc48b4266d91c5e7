// A busy room on the real display after the user sat down through the seat
// click: a game running, the own table's frame and start button, an
// invitation notice from a seated player, and the seat menu open over a
// playing player. Saved as build/artifacts/room_busy.png (window and
// notice) and room_seat_menu.png (the menu open).
#include "core/platform/lobby_events.h"
#include "core/room/room_store.h"
#include "rooms/room_wnd.h"
#include "shell/notices.h"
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

// Gets a room window from its factory, with Frame answering for rights and friends and Platform
// for sitting down, calling players and the menu. The opening and the players are announced as
// events; then the seat click, the invitation and the seat menu go in through OnOwnerCall and
// SendMessage, and their effect is checked on the tables, the popups and the pictures. The menu
// blocks the thread while it is open, so its picture is taken by a timer callback that finds its
// Platform through the static s_self.
const auto* g_theme = ::testing::AddGlobalTestEnvironment(new CControlsThemeEnvironment);

constexpr uint64_t kOwnId = 1;

class Frame : public CRoomFrameLink {
public:
    uint64_t GetUserRights() const override { return 0x21; }
    void FillFriendIds(CPlayerListCtrl&) override { }
};

// Sits down and looks on as asked; the seat menu is the real one, captured
// while it is open and then closed.
class Platform : public CRoomPlatform {
public:
    RECT menuArea = {};
    testsupport::Screenshot* menuShot = nullptr;
    bool captured = false;
    uint32_t SitDown(ENTERED_ROOM*, uint32_t, uint32_t, const char*) override { return 0; }
    uint32_t IsLinked(ENTERED_ROOM*) override { return 0; }
    uint32_t CallPlayer(ENTERED_ROOM*, uint64_t) override { return 0; }
    // TrackPopupMenu returns only when the menu is closed, so the timer is set before it; the
    // menu's own message loop delivers the tick after 700 ms. The chosen command is dropped and 0
    // returned, so nothing is reported as chosen.
    UINT TrackMenu(CLobbyRoomWnd& room, HMENU menu, POINT point) override
    {
        s_self = this;
        UINT_PTR timer = SetTimer(nullptr, 0, 700, &Platform::Capture);
        TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, point.x, point.y, 0,
                       room.m_hWnd, nullptr);
        KillTimer(nullptr, timer);
        return 0;
    }
    static void CALLBACK Capture(HWND, UINT, UINT_PTR, DWORD)
    {
        // A timer callback gets no pointer of its own, hence s_self. The menu is ended whether the
        // capture worked or not, so the test goes on and reports a failure through captured
        // instead of waiting.
        if (s_self && !s_self->captured) {
            s_self->captured = testsupport::CaptureScreen(s_self->menuArea, *s_self->menuShot);
            EndMenu();
        }
    }
    static Platform* s_self;
};
Platform* Platform::s_self = nullptr;

using roomshot::Player;

using testsupport::CountColour;

}  // namespace

TEST(RoomSeatsScreenshot, BusyRoomWithTheOwnSeatAnInvitationAndTheSeatMenu)
{
    CWnd frame;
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
    int standIn = 0;
    record.enteredRoom = reinterpret_cast<ENTERED_ROOM*>(&standIn);
    lstrcpynA(record.kindName, "斗地主", sizeof record.kindName);
    lstrcpynA(record.serverName, "电信一区", sizeof record.serverName);
    lstrcpynA(record.roomName, "新手房", sizeof record.roomName);
    std::string game = testsupport::ProgramFolder() + "games\\card\\ddz\\ddz.exe";
    lstrcpynA(record.programPath, game.c_str(), sizeof record.programPath);
    PUBLIC_CFG options = {0, 0, RGB(0xFF, 0xE8, 0xA8), RGB(0xD0, 0xF0, 0xD0)};
    auto* room = static_cast<CLobbyRoomWnd*>(factory.MakeRoomWnd(&options, &record, frame.m_hWnd));
    ASSERT_NE(nullptr, room);
    Platform platform;
    testsupport::Screenshot menuShot;
    platform.menuShot = &menuShot;
    room->SetPlatform(&platform);
    room->GetRightPane().GetPlayerList().SetSortFile(testsupport::UniqueTempPath("sort", ".ini"));
    ASSERT_TRUE(room->CreateRoom(frame.m_hWnd, 1, RECT{0, 0, 200, 20}));
    ASSERT_TRUE(room->BuildTables());
    room->ApplyListColours();
    LOGIN_INFO login;
    memset(&login, 0, sizeof login);
    login.userId = kOwnId;
    login.userType = 1;
    g_listeners.NotifyAll(LE_ROOM_OPENED, reinterpret_cast<int>(room->m_hWnd), 501,
                          reinterpret_cast<int>(&login));
    room->GetRightPane().GetPlayerList().SetSelfID(kOwnId);

    // The arguments after the state are table and seat, counted from 0. Table 0 has three players
    // in a game, player 3 sits ready at table 1, and at table 2 only seat 1 is taken, which leaves
    // seat 0 for the own click.
    std::vector<PLAYER_INFO> players = {
        Player(kOwnId, "我自己", PS_NONE, kNoPlace, kNoPlace),
        Player(2, "东方不败", PS_PLAYING, 0, 0), Player(4, "张三", PS_PLAYING, 0, 1),
        Player(5, "李四", PS_PLAYING, 0, 2), Player(3, "邀请人", PS_READY, 1, 0),
        Player(6, "王五", PS_SEATED, 2, 1)};
    ROOM_PLAYER_SNAPSHOT snapshot = {static_cast<uint32_t>(players.size()), players.data()};
    room->SendMessage(WM_LOBBY_EVENT, LobbyEventParam(LEK_ROOM_PLAYER, LRP_SNAPSHOT),
                      reinterpret_cast<LPARAM>(&snapshot));
    room->MoveWindow(0, 0, 1000, 640);
    room->ShowWindow(SW_SHOW);
    frame.ShowWindow(SW_SHOWNOACTIVATE);
    room->RepaintTables(true);
    testsupport::PumpMessagesFor(500);

    // The user sits down at table 3 by clicking its free seat.
    CGameTable* own = room->FindTable(2);
    // Platform answers the sitting down with 0 at once, so the own table's frame and button can be
    // checked right after this call.
    EXPECT_EQ(0, room->OnOwnerCall(OC_TABLE_ACTION, TE_SEAT_CLICK,
                                   static_cast<int>(reinterpret_cast<intptr_t>(own->FindSeat(0)))));
    EXPECT_EQ(1, own->m_frameFlag);
    EXPECT_EQ(1, own->m_buttonFlag);
    // A seated player invites him.
    ROOM_PLAYER_PLACE invite = {501, 1, 0, 3};
    // Sent, not posted, so the notice exists when the next line counts the popups. The place is
    // that of player 3 in the snapshot: table 1, seat 0.
    room->SendMessage(WM_LOBBY_EVENT, LobbyEventParam(LEK_ROOM_PLAYER, LRP_INVITE),
                      reinterpret_cast<LPARAM>(&invite));
    ASSERT_EQ(1u, room->GetPopups().size());
    CHint2Dlg* notice = room->GetPopups()[0];
    notice->SetWindowPos(HWND_TOPMOST, 620, 60, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    room->RepaintTables(true);
    testsupport::PumpMessagesFor(1000);

    CRect noticeRect;
    notice->GetWindowRect(&noticeRect);
    // At least the frame, and wider or taller if the notice sticks out: a right edge of 1040 makes
    // the picture 1040 wide.
    RECT all = {0, 0, std::max<LONG>(1000, noticeRect.right), std::max<LONG>(640, noticeRect.bottom)};
    testsupport::Screenshot shot;
    ASSERT_TRUE(testsupport::CaptureScreen(all, shot));
    ASSERT_TRUE(testsupport::SavePng(shot, testsupport::ArtifactFolder() + "room_busy.png"));
    CRect area;
    GetWindowRect(room->GetLeftPane().GetTableArea().m_hWnd, &area);
    CRect ownRect = own->GetAreaRect();
    // The table's rectangle counts from the table area's corner and the picture from the screen's,
    // so the area's place is added. Counting inside it alone keeps the same colour elsewhere out
    // of the result.
    ownRect.OffsetRect(area.left, area.top);
    EXPECT_GT(CountColour(shot, ownRect, RGB(255, 220, 0)), 300) << "the own table's frame";
    EXPECT_EQ(1, room->FindTable(0)->GetPlayState());

    // The seat menu over a playing player.
    CGameSeat* playing = room->FindTable(0)->FindSeat(1);
    CRect seatRect = playing->GetRect();
    // Seat within table, table within area, area on screen: a seat at 40 in a table at 200 in an
    // area at 10 lies at 250.
    seatRect.OffsetRect(room->FindTable(0)->GetAreaRect().left + area.left,
                        room->FindTable(0)->GetAreaRect().top + area.top);
    playing->m_menuPoint = CPoint(seatRect.CenterPoint().x, seatRect.CenterPoint().y);
    platform.menuArea = {0, 0, 1000, 640};
    // Comes back only after Platform has closed the menu, so menuArea and m_menuPoint have to be
    // set by now, and captured can be checked next.
    room->OnOwnerCall(OC_TABLE_ACTION, TE_SEAT_MENU, static_cast<int>(reinterpret_cast<intptr_t>(playing)));
    ASSERT_TRUE(platform.captured);
    ASSERT_TRUE(testsupport::SavePng(menuShot, testsupport::ArtifactFolder() + "room_seat_menu.png"));

    // The window goes before its object, which the test deletes itself; the parent frame goes
    // last.
    room->DestroyWindow();
    delete room;
    frame.DestroyWindow();
}
