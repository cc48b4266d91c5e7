// A fixture room's left pane on the real display: four-seat tables from the
// common library's schema, a game running, a locked table, the user's own
// table with its frame and button, ready and seated players, and the
// room's notice in red. Saved as build/artifacts/table_area.png.
#include "rooms/room_left_pane.h"
#include "rooms/room_tables.h"
#include "tests/rooms/table_fixture.h"
#include "tests/shell/skin_theme_fixture.h"
#include "tests/support/screenshot.h"
#include "tests/support/unique_name.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tabletest;

namespace {

// Registered during static initialisation, so the skin theme is set up before the test runs.
const auto* g_theme = ::testing::AddGlobalTestEnvironment(new CControlsThemeEnvironment);

using testsupport::CountColour;

// Text is smoothed: its pixels are only near the colour.
int CountReddish(const testsupport::Screenshot& shot, const RECT& area)
{
    // The area is clipped to the picture only on the right and at the bottom, so its left and top
    // must not be negative.
    int count = 0;
    for (int y = area.top; y < area.bottom && y < shot.height; ++y) {
        for (int x = area.left; x < area.right && x < shot.width; ++x) {
            COLORREF c = shot.ColourAt(x, y);
            // Near-red is enough. Pure red blended three to one with the background RGB(34, 86,
            // 62) gives about RGB(200, 22, 16) and counts; an even blend has a red of about 144
            // and does not.
            count += GetRValue(c) > 180 && GetGValue(c) < 90 && GetBValue(c) < 90;
        }
    }
    return count;
}

TEST(TableAreaScreenshot, FixtureRoom)
{
    CRoomTables room;
    ROOM_TABLE_SOURCE source = {};
    source.roomId = 501;
    source.schemaId = 4;
    source.tableCount = 9;
    source.roomMode = 1;
    source.noticeTitle = "公告";
    source.noticeText = "欢迎来到斗地主新手房，请文明游戏。";
    LOGFONTA lf = {};
    GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    // A fixed height keeps the text the same size whatever the system's default font measures.
    lf.lfHeight = 12;
    HFONT font = CreateFontIndirectA(&lf);
    ASSERT_EQ(1, room.BuildTables(source, testsupport::ProgramFolder().c_str(), font));
    std::vector<CGameTable*>& tables = room.GetTables();

    const COLORREF kIcons[] = {RGB(220, 80, 60), RGB(60, 140, 220), RGB(90, 180, 90),
                               RGB(200, 160, 40)};
    std::vector<HICON> icons;
    for (COLORREF colour : kIcons)
        icons.push_back(MakeIcon(32, colour));
    // The seats keep plain pointers to these records. Holding each one through unique_ptr keeps
    // its address unchanged when the vector grows.
    std::vector<std::unique_ptr<ROOM_PLAYER_REF>> players;
    auto seat = [&](int table, int seatIndex, const char* name, uint32_t state) {
        players.emplace_back(new ROOM_PLAYER_REF);
        ROOM_PLAYER_REF* player = players.back().get();
        player->name = name;
        player->state = state;
        for (int i = 0; i < 3; ++i) {
            // Each seat has its own colour, and the alternate icon takes the next one, wrapping
            // round: seat 3 gets colours 3 and 0.
            player->normalIcons[i] = icons[static_cast<size_t>(seatIndex)];
            player->alternateIcons[i] = icons[static_cast<size_t>((seatIndex + 1) % 4)];
        }
        CGameSeat* s = tables[static_cast<size_t>(table)]->GetSeat(seatIndex);
        // Seat and player point at each other, so both links are set together.
        s->SetPlayer(player);
        player->seat = s;
    };
    // Table 1: a game running.
    seat(0, 0, "张三", PLAYER_READY);
    seat(0, 1, "李四", PLAYER_READY);
    seat(0, 2, "王五", PLAYER_READY);
    seat(0, 3, "赵六", PLAYER_READY);
    tables[0]->StartGame();
    // Table 2: locked, one ready, one seated.
    tables[1]->m_iconFlag = 1;
    seat(1, 0, "小明", PLAYER_READY);
    seat(1, 2, "小红", PLAYER_SEATED);
    // Table 3: the user's own, with its frame and start button.
    tables[2]->m_frameFlag = 1;
    tables[2]->m_buttonFlag = 1;
    seat(2, 1, "我自己", PLAYER_SEATED);

    CWnd frame;
    // Topmost, so that other windows do not cover it in the capture, and placed at the screen's
    // origin, so that screen coordinates are also coordinates in the picture.
    ASSERT_TRUE(frame.CreateEx(WS_EX_TOPMOST, nullptr, "", WS_POPUP | WS_CLIPCHILDREN,
                               RECT{0, 0, 700, 560}, nullptr, 0));
    CLobbyRoomLeftPane pane;
    ASSERT_TRUE(pane.Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                            RECT{0, 0, 700, 560}, frame.m_hWnd, 1));
    // The text colour FF0000 is what the reddish count looks for later. The attributes are handed
    // over before the window is shown, so the first painting already uses them.
    char attributes[] = "TextClr:FF0000|ScrollClr:000000|Alpha:A0";
    SKIN_TEXT text = {attributes, sizeof attributes};
    SkinQueryCallback(&g_skinListeners, SKIN_QUERY_ATTRIBUTES, pane.m_hWnd, &text);
    RecordingOwner owner;
    // The pane is given pointers to the tables and display info, so the room object must outlive
    // the pane's window.
    pane.SetTables(&owner, &tables, nullptr, &room.GetDisplayInfo(), frame.m_hWnd);
    frame.ShowWindow(SW_SHOWNOACTIVATE);
    pane.GetTableArea().Invalidate(false);
    // Painting happens while messages are pumped; without this the capture could come before the
    // tables are drawn.
    testsupport::PumpMessagesFor(800);

    testsupport::Screenshot shot;
    ASSERT_TRUE(testsupport::CaptureWindow(frame.m_hWnd, shot));
    const std::string path = testsupport::ArtifactFolder() + "table_area.png";
    ASSERT_TRUE(testsupport::SavePng(shot, path)) << path;

    CRect area = pane.GetTableArea().GetWindowRect();
    CRect whole(0, 0, shot.width, shot.height);
    const CRect& own = tables[2]->GetAreaRect();
    // Table rectangles are relative to the table area, so each is shifted by the area's position
    // before its pixels are counted.
    CRect ownOnScreen = own;
    ownOnScreen.OffsetRect(area.left, area.top);
    // The own table's frame, the lock on table 2, the playing table's
    // picture and red notice text at the top.
    EXPECT_GT(CountColour(shot, ownOnScreen, RGB(255, 220, 0)), 300);
    CRect locked = tables[1]->GetAreaRect();
    locked.OffsetRect(area.left, area.top);
    EXPECT_GT(CountColour(shot, locked, RGB(230, 180, 30)), 50);
    CRect playing = tables[0]->GetAreaRect();
    playing.OffsetRect(area.left, area.top);
    EXPECT_GT(CountColour(shot, playing, RGB(170, 60, 50)), 500);
    // Only the top 23 rows are searched, because the first seat's icon colour, RGB(220, 80, 60),
    // would also count as reddish.
    EXPECT_GT(CountReddish(shot, CRect(area.left, area.top, area.right, area.top + 23)), 100);
    EXPECT_GT(CountColour(shot, whole, RGB(34, 86, 62)), 1000) << "the area's background";

    // The windows go first, since the icons and the font must not be deleted while something may
    // still draw with them.
    pane.DestroyWindow();
    frame.DestroyWindow();
    for (HICON icon : icons)
        DestroyIcon(icon);
    DeleteObject(font);
}

}  // namespace
