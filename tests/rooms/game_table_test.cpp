// The table model: geometry of the table's and seats' pictures, the label
// placement table, the pointer and button events with their codes, seat
// searches and the game state words.
#include "rooms/game_table.h"
#include "tests/rooms/table_fixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace tabletest;

namespace {

// Each expected rect is 72 x 12, placed round the icon's square (100, 50)-(132, 82). Direction 2
// starts 2 pixels right of the icon and 10 below its top: 132 + 2 = 134, 50 + 10 = 60. Direction 0
// is centred on x = 116 and ends 2 pixels above the icon. Directions 6 and 7 share a rect and
// differ in alignment, and 9 gives the same result as 0.
TEST(GameTableGeometry, LabelRectFollowsTheDirectionTable)
{
    // A 32 x 32 player icon (hot spot 16, 16) at (100, 50).
    struct Case {
        uint32_t direction;
        RECT rect;
        int alignment;
    } cases[] = {
        {0, {80, 36, 152, 48}, 1},   {1, {132, 50, 204, 62}, 0}, {2, {134, 60, 206, 72}, 0},
        {3, {96, 82, 168, 94}, 1},   {4, {80, 84, 152, 96}, 1},  {5, {64, 82, 136, 94}, 1},
        {6, {28, 50, 100, 62}, 1},   {7, {28, 50, 100, 62}, 2},  {9, {80, 36, 152, 48}, 1},
    };
    for (const Case& c : cases) {
        RECT rect;
        // Starts at a value that no case expects, so a call that left the alignment unset would
        // fail.
        int alignment = -1;
        ComputeLabelRect(c.direction, 100, 50, 16, 16, &rect, &alignment);
        EXPECT_TRUE(EqualRect(&rect, &c.rect)) << "direction " << c.direction << ": " << rect.left
                                               << "," << rect.top << "," << rect.right << ","
                                               << rect.bottom;
        EXPECT_EQ(c.alignment, alignment) << "direction " << c.direction;
    }
}

TEST(GameTableGeometry, SeatXUsesTheImageHeightAndTheCaptionTheNumber)
{
    // A 40 wide, 20 high seat picture in a 100 x 100 cell, offset (5, -10).
    LayoutFixture fixture(100, 100, {{5, -10}}, 40, 20);
    CGameTable table;
    // Index 2 is the third table: the number and the caption count from 1, hence "- 3 -" below.
    table.Init(fixture.layout, 2);
    table.SetPosition(POINT{0, 0});
    // The seat's rect is worked out while drawing, so it is empty until the first draw.
    EXPECT_TRUE(table.GetSeat(0)->GetRect().IsRectEmpty());
    DrawOnce(table);
    // x = (100 - 20) / 2 + 5, y = (100 - 20) / 2 - 10, the picture's size.
    EXPECT_EQ(CRect(45, 30, 85, 50), table.GetSeat(0)->GetRect());
    // The table's picture is 60 x 40 and centred in the cell: (100 - 60) / 2 = 20 and (100 - 40) /
    // 2 = 30. The seat above is not centred across, since its x comes from the height 20; the
    // width 40 would have given 35 instead of 45.
    EXPECT_EQ(CRect(20, 30, 80, 70), table.GetImageRect());
    EXPECT_EQ(CRect(0, 80, 100, 92), table.GetCaptionRect());
    EXPECT_EQ(std::string("- 3 -"), table.GetCaption());
    EXPECT_EQ(3, table.GetNumber());
}

// The icon offsets move the table icon and the button offset moves the button, each from its own
// centred place in the cell. The layout is completed before Init and drawing, which read it.
TEST(GameTableGeometry, ButtonAndTableIconFromTheCellCentre)
{
    LayoutFixture fixture(100, 100, {{0, 30}});
    HICON lock = MakeIcon(16, RGB(230, 180, 30));
    fixture.layout.tableIcon = lock;
    fixture.layout.iconOffsetX = -4;
    fixture.layout.iconOffsetY = -14;
    fixture.layout.buttonOffsetY = 5;
    CGameTable table;
    table.Init(fixture.layout, 0);
    DrawOnce(table);
    // The hot spot (8, 8) halved: ((100 - 8) / 2 - 4, (100 - 8) / 2 - 14).
    EXPECT_EQ(42, table.GetIconPosition().x);
    EXPECT_EQ(32, table.GetIconPosition().y);
    // A 48 x 20 button: x = (100 - 48) / 2 = 26, y = (100 - 20) / 2 + 5 = 45.
    EXPECT_EQ(CRect(26, 45, 74, 65), table.GetButtonRect());
    DestroyIcon(lock);
}

// Follows one chain of positions: cell to seat, seat centre to player icon, icon to label. An
// error early in the chain shows up in the later rects too.
TEST(GameTableGeometry, PlayerIconIsCentredOnTheSeatAndLabelPlacedFromIt)
{
    // The seat's centre at (116, 66): the icon goes to (100, 50).
    LayoutFixture fixture(200, 200, {{16, -34}}, 20, 20);
    HICON ready = MakeIcon(16, RGB(0, 200, 0));
    fixture.seats[0].readyIcon = ready;
    fixture.seats[0].readyOffsetX = 10;
    fixture.seats[0].readyOffsetY = -20;
    CGameTable table;
    table.Init(fixture.layout, 0);
    table.SetPosition(POINT{0, 0});
    HICON icon = MakeIcon(32, RGB(200, 0, 0));
    ROOM_PLAYER_REF player;
    player.state = PLAYER_SEATED;
    player.name = "player";
    // The same icon goes into every slot, so the result does not depend on which slot the seat
    // picks for drawing.
    for (HICON& slot : player.normalIcons)
        slot = icon;
    table.GetSeat(0)->SetPlayer(&player);
    DrawOnce(table);
    CGameSeat* seat = table.GetSeat(0);
    // (200 - 20) / 2 = 90, and the offsets (16, -34) give (106, 56). The centre of this 20 x 20
    // rect is (116, 66); taking off the hot spot (16, 16) gives the icon position (100, 50)
    // checked next.
    EXPECT_EQ(CRect(106, 56, 126, 76), seat->GetRect());
    EXPECT_EQ(100, seat->GetIconPosition().x);
    EXPECT_EQ(50, seat->GetIconPosition().y);
    // The same rect that direction 2 gives for an icon at (100, 50) in the label test above.
    EXPECT_EQ(CRect(134, 60, 206, 72), seat->GetLabelRect());
    // The ready icon from the cell centre: ((200 - 8) / 2 + 10, (200 - 8) / 2 - 20).
    EXPECT_EQ(106, seat->GetReadyPosition().x);
    EXPECT_EQ(76, seat->GetReadyPosition().y);
    DestroyIcon(icon);
    DestroyIcon(ready);
}

// Two tables side by side, 100 x 100 each, one seat at the centre of each.
class TableEvents : public ::testing::Test {
protected:
    // The offset (0, 30) puts each seat below the button in its cell, so a point can hit one of
    // them without touching the other.
    TableEvents() : fixture(100, 100, {{0, 30}})
    {
        for (int i = 0; i < 2; ++i) {
            tables[i].Init(fixture.layout, i);
            // Both tables report to one recorder, so a test can check which of them reacted and in
            // what order.
            tables[i].SetOwner(&owner);
            tables[i].SetPosition(POINT{i * 100, 0});
        }
    }
    // Has to come before pointer events: until a table is drawn, its seat has an empty rect and
    // cannot be hit.
    void Draw()
    {
        for (CGameTable& table : tables)
            DrawOnce(table);
    }
    // The seat lies at (40, 70)-(60, 90) of its cell; the button at
    // (26, 40)-(74, 60).
    static POINT SeatPoint(int table) { return POINT{table * 100 + 50, 80}; }
    // Points are in the coordinates the two tables share, not relative to a cell: the button of
    // table 1 is at (150, 50).
    static POINT ButtonPoint(int table) { return POINT{table * 100 + 50, 50}; }

    LayoutFixture fixture;
    RecordingOwner owner;
    CGameTable tables[2];
};

TEST_F(TableEvents, ANeverDrawnSeatGetsNoHits)
{
    tables[0].OnMouseMove(SeatPoint(0));
    tables[0].OnLButtonDown(SeatPoint(0));
    tables[0].OnLButtonUp(SeatPoint(0));
    ROOM_PLAYER_REF player;
    player.state = PLAYER_SEATED;
    // A right click on an empty seat makes no call in any case, so the seat is occupied first;
    // what keeps the list empty is then the missing draw alone.
    tables[0].GetSeat(0)->SetPlayer(&player);
    tables[0].OnRButtonDown(SeatPoint(0));
    EXPECT_TRUE(owner.calls.empty());
}

TEST_F(TableEvents, HoverPressClickAndLeaveOfASeat)
{
    Draw();
    CGameSeat* seat = tables[0].GetSeat(0);
    const int s = Param(seat);
    EXPECT_TRUE(tables[0].OnMouseMove(SeatPoint(0)));
    // The same point goes to the second table, whose cell starts at x = 100, and it reports that
    // nothing there was touched.
    EXPECT_FALSE(tables[1].OnMouseMove(SeatPoint(0)));
    tables[0].OnMouseMove(POINT{SeatPoint(0).x + 1, SeatPoint(0).y});  // no change, no call
    tables[0].OnLButtonDown(SeatPoint(0));
    tables[0].OnLButtonUp(SeatPoint(0));
    tables[0].OnMouseMove(POINT{5, 5});
    std::vector<OwnerCall> expected = {{0, TE_SEAT_HOVER, s},
                                       {0, TE_SEAT_PRESS, s},
                                       {0, TE_SEAT_CLICK, s},
                                       {0, TE_SEAT_LEAVE, s}};
    // An ASSERT, because the loop below indexes both lists by the expected size and would run past
    // the end of a shorter one.
    ASSERT_EQ(expected.size(), owner.calls.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].kind, owner.calls[i].kind) << i;
        EXPECT_EQ(expected[i].code, owner.calls[i].code) << i;
        EXPECT_EQ(expected[i].param, owner.calls[i].param) << i;
    }
    // After the pointer has left, the seat shows picture 0 again, so hover and press leave no
    // trace.
    EXPECT_EQ(0, seat->GetImageIndex());
}

TEST_F(TableEvents, PressOnOneTableReleaseOnAnotherClicksOnlyTheOtherButton)
{
    // Only table 1 shows a button; table 0 ignores points at its own button place.
    tables[1].m_buttonFlag = 1;
    Draw();
    for (CGameTable& table : tables)
        table.OnLButtonDown(SeatPoint(0));
    EXPECT_EQ(1, owner.Count(0, TE_SEAT_PRESS));
    // Cleared so that the checks below see what the release caused and nothing from the press.
    owner.calls.clear();
    for (CGameTable& table : tables)
        table.OnLButtonUp(ButtonPoint(1));
    EXPECT_EQ(0, owner.Count(0, TE_SEAT_CLICK));
    // The release over the button counts as a click although the press was on a seat of the other
    // table. For the seat it is no click, because the pointer was no longer over it.
    ASSERT_EQ(1u, owner.calls.size());
    EXPECT_EQ(TE_BUTTON_CLICK, owner.calls[0].code);
    // Button calls carry the table as their parameter, whereas seat calls carry the seat.
    EXPECT_EQ(Param(&tables[1]), owner.calls[0].param);
    EXPECT_EQ(1, tables[1].GetButtonState());
}

TEST_F(TableEvents, ButtonHoverPressAndLeave)
{
    tables[0].m_buttonFlag = 1;
    Draw();
    tables[0].OnMouseMove(ButtonPoint(0));
    tables[0].OnLButtonDown(ButtonPoint(0));
    tables[0].OnLButtonUp(POINT{5, 5});
    tables[0].OnMouseMove(ButtonPoint(0));
    tables[0].OnMouseLeave();
    std::vector<int> codes;
    for (const OwnerCall& c : owner.calls)
        codes.push_back(c.code);
    // Releasing at (5, 5), off the button, gives the first leave and no click. The second hover is
    // ended by OnMouseLeave, which reports a leave just as moving off does.
    EXPECT_EQ((std::vector<int>{TE_BUTTON_HOVER, TE_BUTTON_PRESS, TE_BUTTON_LEAVE, TE_BUTTON_HOVER,
                                TE_BUTTON_LEAVE}),
              codes);
    // Without the button flag the table shows no button at all.
    owner.calls.clear();
    tables[1].OnMouseMove(ButtonPoint(1));
    tables[1].OnLButtonDown(ButtonPoint(1));
    tables[1].OnLButtonUp(ButtonPoint(1));
    EXPECT_TRUE(owner.calls.empty());
}

TEST_F(TableEvents, RightClickOpensTheMenuOnlyOnAnOccupiedSeat)
{
    Draw();
    tables[0].OnRButtonDown(SeatPoint(0));
    EXPECT_TRUE(owner.calls.empty());
    ROOM_PLAYER_REF player;
    player.state = PLAYER_SEATED;
    tables[0].GetSeat(0)->SetPlayer(&player);
    tables[0].OnRButtonDown(SeatPoint(0));
    ASSERT_EQ(1u, owner.calls.size());
    EXPECT_EQ(TE_SEAT_MENU, owner.calls[0].code);
    EXPECT_EQ(Param(tables[0].GetSeat(0)), owner.calls[0].param);
}

TEST(GameTableSeats, FreeSeatsAndTheInvitingInterface)
{
    LayoutFixture fixture(100, 100, {{0, -30}, {0, 30}, {30, 0}});
    CGameTable table;
    table.Init(fixture.layout, 0);
    // Their state is never set here: a seat counts as taken as soon as it has a player.
    ROOM_PLAYER_REF players[3];
    // The table seen through its base interface must give the same answer as the table itself: the
    // free seat with the lowest index.
    CInvitingTable* inviting = &table;
    EXPECT_EQ(3, table.CountFreeSeats());
    EXPECT_EQ(table.GetSeat(0), inviting->FindFreeSeat());
    table.GetSeat(0)->SetPlayer(&players[0]);
    EXPECT_EQ(table.GetSeat(1), inviting->FindFreeSeat());
    table.GetSeat(1)->SetPlayer(&players[1]);
    table.GetSeat(2)->SetPlayer(&players[2]);
    EXPECT_EQ(nullptr, table.FindFreeSeat());
    EXPECT_EQ(0, table.CountFreeSeats());
    EXPECT_EQ(table.GetSeat(2), table.FindSeat(2));
    // Seat indices run from 0 to 2; one past the end gives null.
    EXPECT_EQ(nullptr, table.FindSeat(3));
}

TEST(GameTableSeats, GameStartAndEndStateWords)
{
    LayoutFixture fixture(100, 100, {{0, -30}, {0, 30}, {30, 0}});
    CGameTable table;
    table.Init(fixture.layout, 0);
    // Declared after the table but changed directly later on: the seats point at these two
    // objects, so a new state word takes effect without another SetPlayer. Seat 1 stays empty
    // throughout.
    ROOM_PLAYER_REF a, b;
    a.state = PLAYER_READY;
    b.state = PLAYER_READY | PLAYER_ALTERNATE;
    table.GetSeat(0)->SetPlayer(&a);
    table.GetSeat(2)->SetPlayer(&b);

    EXPECT_EQ(0, table.SetPlayingUnlessAlternate(2));
    EXPECT_EQ(1, table.SetPlayingUnlessAlternate(1));
    // While b carries PLAYER_ALTERNATE, the call with 1 returns 1 and the play state stays 0. Once
    // the flag is gone, the same call returns 0 and the play state becomes 1.
    EXPECT_EQ(0, table.GetPlayState());
    b.state = PLAYER_READY;
    EXPECT_EQ(0, table.SetPlayingUnlessAlternate(1));
    EXPECT_EQ(1, table.GetPlayState());

    b.state = PLAYER_READY | PLAYER_ALTERNATE;
    // Unlike the call above, StartGame is not held back by the alternate flag. Both words end as
    // 0x3 although b had one flag more than a.
    table.StartGame();
    EXPECT_EQ(1, table.GetPlayState());
    EXPECT_EQ(0x3u, a.state);
    EXPECT_EQ(0x3u, b.state);

    a.state = 0x103;
    b.state = 0x3;
    table.EndGame();
    EXPECT_EQ(0, table.GetPlayState());
    // Ending the game takes bit 0x2 out and keeps the rest: 0x103 becomes 0x101 and 0x3 becomes
    // 0x1.
    EXPECT_EQ(0x101u, a.state);
    EXPECT_EQ(0x1u, b.state);
}

TEST(GameTableDrawing, RedrawsOnlyWhenMarkedAndDropsItsCache)
{
    LayoutFixture fixture(100, 100, {{0, 30}});
    CGameTable table;
    table.Init(fixture.layout, 0);
    // A table is marked from Init on, so its first draw needs no special request.
    EXPECT_TRUE(table.NeedsRedraw());
    DrawOnce(table);
    EXPECT_FALSE(table.NeedsRedraw());
    EXPECT_TRUE(table.HasCache());
    table.DropCache();
    EXPECT_FALSE(table.HasCache());
    // Dropping the cache also marks the table; without the mark the next paint would have no
    // picture to show and no reason to make one.
    EXPECT_TRUE(table.NeedsRedraw());
}

}  // namespace
