// The room window's own pop-ups on the real display: the player tip beside
// a hovered seat, and the find-a-seat dialog opened from the left pane's
// toolbar. Saved as build/artifacts/room_tip_hover.png and
// room_find_open.png.
#include "core/platform/lobby_events.h"
#include "core/room/room_store.h"
#include "res/room_dlgs_res.h"
#include "rooms/room_wnd.h"
#include "tests/rooms/room_players_fixture.h"
#include "tests/shell/skin_theme_fixture.h"
#include "tests/support/screenshot.h"
#include "tests/support/unique_name.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

const auto* g_theme = ::testing::AddGlobalTestEnvironment(new CControlsThemeEnvironment);

constexpr uint64_t kOwnId = 1;

class Frame : public CRoomFrameLink {
public:
    uint64_t GetUserRights() const override { return 0x21; }
    void FillFriendIds(CPlayerListCtrl&) override { }
};

PLAYER_INFO Player(uint64_t id, const char* name, uint32_t state, uint32_t table, uint32_t seat)
{
    PLAYER_INFO p = roomshot::Player(id, name, state, table, seat);
    // Figures that follow the id make the tips differ from player to player: id 3 gets a score of
    // 123 and the counters 9, 2, 3 and 1.
    p.score = static_cast<int32_t>(id * 41);
    lstrcpynA(p.levelTitle, "渔夫", sizeof p.levelTitle);
    p.counters[0] = static_cast<uint32_t>(id * 3);
    p.counters[1] = 2;
    p.counters[2] = static_cast<uint32_t>(id);
    p.counters[3] = 1;
    return p;
}

// The room's players as the session knows them, for the tip.
class Platform : public CRoomPlatform {
public:
    std::vector<PLAYER_INFO> players;
    // Copies the record out and returns 1, or returns 0 and leaves `out` untouched. The room
    // pointer is not used, which lets the fixture pass one that is no real room.
    int FindPlayer(ENTERED_ROOM*, uint64_t id, PLAYER_INFO* out) override
    {
        for (const PLAYER_INFO& p : players)
            if (p.userId == id) {
                *out = p;
                return 1;
            }
        return 0;
    }
};

class RoomPopupsScreenshot : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(frame.CreateEx(WS_EX_TOPMOST, nullptr, "", WS_POPUP | WS_CLIPCHILDREN,
                                   RECT{0, 0, 1000, 640}, nullptr, 0));
        factory.SetProgramFolder(testsupport::ProgramFolder());
        record.isRoom = 1;
        record.roomId = 501;
        record.kindId = 101;
        record.schemaId = 3;
        record.tableCount = 12;
        record.roomMode = 1;
        record.beanRoom = 1;
        // Gives the record a non-null room without entering one. Behind the pointer is a single
        // int, so nothing may read room fields through it; player look-ups go to Platform instead.
        record.enteredRoom = reinterpret_cast<ENTERED_ROOM*>(&standIn);
        lstrcpynA(record.kindName, "斗地主", sizeof record.kindName);
        lstrcpynA(record.serverName, "电信一区", sizeof record.serverName);
        lstrcpynA(record.roomName, "新手房", sizeof record.roomName);
        std::string game = testsupport::ProgramFolder() + "games\\card\\ddz\\ddz.exe";
        lstrcpynA(record.programPath, game.c_str(), sizeof record.programPath);
        room = static_cast<CLobbyRoomWnd*>(factory.MakeRoomWnd(&options, &record, frame.m_hWnd));
        ASSERT_NE(nullptr, room);
        room->SetPlatform(&platform);
        sortFile = testsupport::UniqueTempPath("sort", ".ini");
        room->GetRightPane().GetPlayerList().SetSortFile(sortFile);
        ASSERT_TRUE(room->CreateRoom(frame.m_hWnd, 1, RECT{0, 0, 200, 20}));
        ASSERT_TRUE(room->BuildTables());
        room->ApplyListColours();
        login.userId = kOwnId;
        login.userType = 1;
        // Tells the room who the user is before the players arrive; 501 matches the record's room
        // id.
        g_listeners.NotifyAll(LE_ROOM_OPENED, reinterpret_cast<int>(room->m_hWnd), 501,
                              reinterpret_cast<int>(&login));
        room->GetRightPane().GetPlayerList().SetSelfID(kOwnId);
        // Table and seat both count from 0: player 3 sits at table 1, seat 0, the seat hovered in
        // the tip test. The user has no place.
        platform.players = {Player(kOwnId, "我自己", PS_NONE, kNoPlace, kNoPlace),
                            Player(2, "东方不败", PS_PLAYING, 0, 0), Player(4, "张三", PS_PLAYING, 0, 1),
                            Player(5, "李四", PS_PLAYING, 0, 2), Player(3, "小桥流水", PS_READY, 1, 0),
                            Player(6, "王五", PS_SEATED, 2, 1)};
        // Points at the platform's own vector, so the seats and the tip work from the same data.
        // The vector must not change while the message is handled.
        ROOM_PLAYER_SNAPSHOT snapshot = {static_cast<uint32_t>(platform.players.size()),
                                         platform.players.data()};
        room->SendMessage(WM_LOBBY_EVENT, LobbyEventParam(LEK_ROOM_PLAYER, LRP_SNAPSHOT),
                          reinterpret_cast<LPARAM>(&snapshot));
        room->MoveWindow(0, 0, 1000, 640);
        room->ShowWindow(SW_SHOW);
        frame.ShowWindow(SW_SHOWNOACTIVATE);
        room->RepaintTables(true);
        // Lets the first layout and painting finish, so a test starts from a settled window.
        testsupport::PumpMessagesFor(500);
    }
    void TearDown() override
    {
        // gtest also calls TearDown after a failed SetUp, when the factory may not have made a
        // room yet.
        if (room) {
            room->DestroyWindow();
            delete room;
        }
        frame.DestroyWindow();
        DeleteFileA(sortFile.c_str());
    }

    CWnd frame;
    Frame link;
    // Holds the address of `link`, which is declared before it and so is destroyed after it.
    CLobbyRoomWndFactory factory{&link};
    ROOM_TAB_RECORD record = {};
    int standIn = 0;
    PUBLIC_CFG options = {0, 0, RGB(0xFF, 0xE8, 0xA8), RGB(0xD0, 0xF0, 0xD0)};
    Platform platform;
    LOGIN_INFO login = {};
    std::string sortFile;
    // Owned by the fixture and deleted in TearDown, while the record, options and platform it was
    // given are still alive.
    CLobbyRoomWnd* room = nullptr;
};

TEST_F(RoomPopupsScreenshot, TheTipBesideAHoveredSeat)
{
    CLobbyRoomInnerWnd& area = room->GetLeftPane().GetTableArea();
    CGameSeat* seat = room->FindTable(1)->FindSeat(0);
    ASSERT_NE(nullptr, seat->GetPlayer());
    CRect rect = seat->GetRect();
    // The seat's rectangle counts from its table and the table's from the table area, so both
    // offsets are needed to get a point in the area's client coordinates. A table at (200, 100)
    // with a seat centred on (30, 40) would give (230, 140).
    rect.OffsetRect(seat->GetTable()->GetAreaRect().left, seat->GetTable()->GetAreaRect().top);
    // The message goes straight to the window, so the real mouse pointer does not have to move.
    area.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(rect.CenterPoint().x, rect.CenterPoint().y));
    CRoomTipDlg& tip = room->GetTip();
    // The tip need not be up when the mouse move returns, so messages are pumped until it is. The
    // handle is tested first because the tip may not have a window yet.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return tip.GetSafeHwnd() && tip.IsWindowVisible(); }));
    testsupport::PumpMessagesFor(300);
    EXPECT_STREQ("小桥流水", tip.GetName());

    CRect tipRect = tip.GetWindowRect();
    EXPECT_EQ(seat->m_screenRect.right, tipRect.left) << "at the seat's bottom right";
    EXPECT_EQ(seat->m_screenRect.bottom, tipRect.top);
    // Wide enough for the frame and for a tip that sticks out of it. The frame sits at the
    // screen's origin, so screen coordinates are also picture coordinates. LONG is named because
    // std::max needs both arguments of one type.
    RECT all = {0, 0, std::max<LONG>(1000, tipRect.right), std::max<LONG>(640, tipRect.bottom)};
    testsupport::Screenshot shot;
    ASSERT_TRUE(testsupport::CaptureScreen(all, shot));
    ASSERT_TRUE(testsupport::SavePng(shot, testsupport::ArtifactFolder() + "room_tip_hover.png"));
    // The tip is drawn over the table area: its inside differs from the
    // table area's background there.
    int differing = 0;
    // A point near the lower left corner of the 640-pixel-high room serves as the sample of the
    // plain background.
    const COLORREF background = shot.ColourAt(5, 630);
    // Samples every third pixel and stays 4 pixels inside the edge, so a border alone cannot pass
    // the check. A tip 100 pixels wide gives 31 columns, at offsets 4, 7 and so on up to 94.
    for (int y = tipRect.top + 4; y < tipRect.bottom - 4; y += 3)
        for (int x = tipRect.left + 4; x < tipRect.right - 4; x += 3)
            differing += shot.ColourAt(x, y) != background;
    EXPECT_GT(differing, 50);

    area.SendMessage(WM_MOUSELEAVE);
    // No messages are pumped in between: the tip has to be hidden while the leave message itself
    // is handled.
    EXPECT_FALSE(tip.IsWindowVisible());
}

TEST_F(RoomPopupsScreenshot, TheFindDialogOpenedFromTheLeftPane)
{
    CFindDlg& find = room->GetFindDlg();
    ASSERT_NE(nullptr, find.GetSafeHwnd());
    // The dialog's window already exists with the room and stays hidden until the command shows
    // it.
    EXPECT_FALSE(find.IsWindowVisible());
    // The toolbar button's notification, sent directly. The command is handled before this
    // returns, so visibility can be checked at once.
    room->GetLeftPane().SendMessage(WM_COMMAND,
                                    MAKEWPARAM(CLobbyRoomLeftPane::kFindSeatCommand, BN_CLICKED), 0);
    ASSERT_TRUE(find.IsWindowVisible());
    // Beside the tables, over the room.
    find.SetWindowPos(HWND_TOPMOST, 200, 120, 0, 0, SWP_NOSIZE);
    find.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FIND_SEARCH, BN_CLICKED), 0);
    // Gives the search and the repainting time before the found seat is read and the screen
    // captured.
    testsupport::PumpMessagesFor(800);
    EXPECT_NE(nullptr, find.GetFoundSeat());

    CRect findRect = find.GetWindowRect();
    RECT all = {0, 0, std::max<LONG>(1000, findRect.right), std::max<LONG>(640, findRect.bottom)};
    testsupport::Screenshot shot;
    ASSERT_TRUE(testsupport::CaptureScreen(all, shot));
    ASSERT_TRUE(testsupport::SavePng(shot, testsupport::ArtifactFolder() + "room_find_open.png"));
    room->ShowWindow(SW_HIDE);
    EXPECT_FALSE(find.IsWindowVisible()) << "goes with the room";
}

}  // namespace
