// The room's left pane and its table area, as real windows: the toolbar
// and its commands, margins and skin answers; the table area's layout,
// scrolling, seat search and highlight, and a room without tables.
#include "rooms/room_left_pane.h"
#include "rooms/room_tables.h"
#include "tests/rooms/table_fixture.h"
#include "tests/shell/skin_theme_fixture.h"
#include "tests/support/unique_name.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace tabletest;

namespace {

// Initialising a global registers the environment before main runs the tests. Google Test takes
// ownership of it, so it is not deleted here.
const auto* g_theme = ::testing::AddGlobalTestEnvironment(new CControlsThemeEnvironment);

// Asks the way the skin engine does, through the query callback.
BOOL Ask(int kind, HWND window, std::string& text)
{
    // The buffer works both ways: the text goes in as the question's input, and whatever the
    // listener leaves there is copied back to the caller. Copying at most 511 characters keeps the
    // final zero.
    char buffer[512] = {};
    strncpy(buffer, text.c_str(), sizeof buffer - 1);
    SKIN_TEXT skinText = {buffer, sizeof buffer};
    BOOL answer = SkinQueryCallback(&g_skinListeners, kind, window, &skinText);
    text = buffer;
    return answer;
}

// A hidden parent with a left pane filling it; the table area's client is
// given its size exactly.
class LeftPane : public ::testing::Test {
protected:
    // The parent is a popup without a border, so its client area is the full 400 x 400 and the
    // pane covers it exactly. It stays hidden unless a test shows it.
    void SetUp() override
    {
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "", WS_POPUP, RECT{0, 0, 400, 400}, nullptr, 0));
        ASSERT_TRUE(pane.Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 400},
                                parent.m_hWnd, 1));
        display = ROOM_DISPLAY_INFO{};
        display.backColour = RGB(30, 80, 60);
    }
    void TearDown() override
    {
        // The child window goes before its parent, while both wrapper objects are still alive.
        pane.DestroyWindow();
        parent.DestroyWindow();
    }
    CLobbyRoomInnerWnd& Area() { return pane.GetTableArea(); }

    // Tables of the fixture layout, handed in with the display record.
    void Give(LayoutFixture& fixture, int count)
    {
        // The tables are owned by one vector, and their raw pointers go into another in the same
        // order. The pane is given the address of the pointer vector, so a later change to it is
        // seen at the next layout.
        for (int i = 0; i < count; ++i) {
            owned.emplace_back(new CGameTable);
            owned.back()->Init(fixture.layout, i);
            tables.push_back(owned.back().get());
        }
        display.layout = &fixture.layout;
        pane.SetTables(&owner, &tables, nullptr, &display, parent.m_hWnd);
    }
    // Sizes the pane so that the table area's client is width x height.
    void SizeArea(int width, int height)
    {
        // Works backwards from the wanted client size by adding what surrounds it now: the area's
        // scroll bar, the margin on both sides, the toolbar above and one margin below. With a 17
        // pixel bar and a margin of 2, a client 350 wide needs a pane of 350 + 17 + 4 = 371.
        CRect window = Area().GetWindowRect();
        CRect client = Area().GetClientRect();
        int w = width + window.Width() - client.Width() + 2 * pane.GetMargin();
        CRect bar = pane.GetToolbar().GetWindowRect();
        int h = height + window.Height() - client.Height() + bar.Height() + pane.GetMargin();
        parent.MoveWindow(0, 0, w, h);
        pane.MoveWindow(0, 0, w, h);
        // These checks stop only this helper; the calling test goes on after a failure.
        ASSERT_EQ(width, Area().GetClientRect().Width());
        ASSERT_EQ(height, Area().GetClientRect().Height());
    }
    // Takes seats until the table has `free` free seats left.
    void Leave(int table, int free)
    {
        CGameTable* t = tables[static_cast<size_t>(table)];
        // Seats are taken from number 0 upward, so the free ones are the last: with four seats and
        // one free, seats 0 to 2 are taken and seat 3 is left. It only ever fills seats, so a
        // second call cannot free any.
        for (int i = 0; i < t->GetSeatCount() - free; ++i) {
            // The seat gets a raw pointer. Each player is allocated on its own, so it stays in
            // place when the vector grows.
            players.emplace_back(new ROOM_PLAYER_REF);
            players.back()->state = PLAYER_SEATED;
            t->GetSeat(i)->SetPlayer(players.back().get());
        }
    }
    int Find(int mask)
    {
        // The answer is the found seat's address carried as a number. Zero means nothing matched
        // and becomes -1, which no table has as its index.
        auto* seat = reinterpret_cast<CGameSeat*>(
            static_cast<intptr_t>(Area().OnOwnerCall(OC_ROOM_ACTION, RA_FIND_SEAT, mask)));
        return seat ? seat->GetTable()->GetIndex() : -1;
    }
    // The tables a mask reaches, found by searching round them.
    std::set<int> Reached(int mask, int count)
    {
        std::set<int> found;
        // Each search goes on from the table found last, so as many searches as there are tables
        // reach every match; one more goes past a full round. If nothing matches, the set holds
        // just -1.
        for (int i = 0; i < count + 1; ++i)
            found.insert(Find(mask));
        return found;
    }
    int Scroll(int code, int position = 0)
    {
        // The message is handled before SendMessage returns, so the offset is already the new one.
        // Offsets are zero or negative: -50 means the content has moved up by 50 pixels.
        Area().SendMessage(WM_VSCROLL, MAKEWPARAM(code, position));
        return Area().GetScrollOffset();
    }

    CWnd parent;
    CLobbyRoomLeftPane pane;
    RecordingOwner owner;
    ROOM_DISPLAY_INFO display;
    // Owns what the raw pointers in tables refer to. Tables that a test gets from elsewhere are
    // put into the pointer list alone.
    std::vector<std::unique_ptr<CGameTable>> owned;
    std::vector<CGameTable*> tables;
    std::vector<std::unique_ptr<ROOM_PLAYER_REF>> players;
};

// Seat centres measured from the middle of the cell, in the order top, right, bottom, left. In a
// 100 x 100 cell the first one is centred on (50, 20), so a 20 pixel seat covers (40, 10)-(60,
// 30). Tests rely on this order: seat 3, the left one, is the last that Leave fills.
const std::vector<POINT> kFourSeats = {{0, -30}, {30, 0}, {0, 30}, {-30, 0}};

TEST_F(LeftPane, ToolbarButtonsBecomeRoomActionsOnceTheTablesAreSet)
{
    CSkinToolbar& bar = pane.GetToolbar();
    EXPECT_EQ(1000, bar.GetDlgCtrlID());
    ASSERT_EQ(2, bar.GetItemCount());
    EXPECT_EQ(101u, bar.GetItemID(0));
    EXPECT_EQ(103u, bar.GetItemID(1));
    EXPECT_STREQ("查找座位", bar.GetID(101)->GetText());
    EXPECT_STREQ("设置", bar.GetID(103)->GetText());
    EXPECT_EQ(1001, Area().GetDlgCtrlID());
    EXPECT_TRUE(Area().GetStyle() & WS_VSCROLL);

    // Before SetTables a click has nobody to ask.
    pane.SendMessage(WM_COMMAND, 101, reinterpret_cast<LPARAM>(bar.m_hWnd));
    EXPECT_TRUE(owner.calls.empty());
    LayoutFixture fixture(100, 100, kFourSeats);
    Give(fixture, 1);
    // The same message that went nowhere before now reaches the owner, because SetTables has
    // supplied one.
    pane.SendMessage(WM_COMMAND, 101, reinterpret_cast<LPARAM>(bar.m_hWnd));
    pane.SendMessage(WM_COMMAND, 103, reinterpret_cast<LPARAM>(bar.m_hWnd));
    ASSERT_EQ(2u, owner.calls.size());
    EXPECT_EQ(OC_ROOM_ACTION, owner.calls[0].kind);
    EXPECT_EQ(RA_OPEN_FIND, owner.calls[0].code);
    EXPECT_EQ(0, owner.calls[0].param);
    EXPECT_EQ(OC_ROOM_ACTION, owner.calls[1].kind);
    EXPECT_EQ(RA_SETTINGS, owner.calls[1].code);
}

TEST_F(LeftPane, MarginsLeftRightAndBelowButNeverAbove)
{
    auto areaInPane = [this] {
        CRect rect = Area().GetWindowRect();
        ::MapWindowPoints(nullptr, pane.m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    };
    const int bar = pane.GetToolbar().GetWindowRect().Height();
    EXPECT_GT(bar, 0);
    // The default margin of 2 comes off the left, right and bottom of the 400 x 400 pane. The top
    // edge is the toolbar's height and nothing more.
    EXPECT_EQ(CRect(2, bar, 398, 398), areaInPane());
    std::string attributes = "bottomoffset:0";
    Ask(SKIN_QUERY_ATTRIBUTES, pane.m_hWnd, attributes);
    pane.MoveWindow(0, 0, 400, 400);
    // The pane already has this size, and Windows sends no WM_SIZE for a move that does not change
    // it. The message is sent by hand so that the new margin is laid out.
    pane.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(400, 400));
    EXPECT_EQ(CRect(0, bar, 400, 400), areaInPane());
    CRect toolbar = pane.GetToolbar().GetWindowRect();
    ::MapWindowPoints(nullptr, pane.m_hWnd, reinterpret_cast<POINT*>(&toolbar), 2);
    EXPECT_EQ(CRect(0, 0, 400, bar), toolbar);
}

TEST_F(LeftPane, NoticeColoursFromTheSkin)
{
    // Colours are read as hexadecimal red, green, blue, so 102030 gives RGB(0x10, 0x20, 0x30).
    // Alpha is hexadecimal too: 80 means 128. The key Other is there to show that an unknown name
    // does not disturb the rest.
    std::string attributes = "TextClr:FF0000|LinkClr:00FF00|ScrollClr:102030|Alpha:80|Other:1";
    Ask(SKIN_QUERY_ATTRIBUTES, pane.m_hWnd, attributes);
    const CScrollWnd& notice = Area().GetNotice();
    EXPECT_EQ(RGB(255, 0, 0), notice.GetMsgColor(0).text);
    EXPECT_EQ(RGB(0, 255, 0), notice.GetMsgColor(0).link);
    EXPECT_EQ(RGB(0x10, 0x20, 0x30), notice.GetBkColor());
    EXPECT_EQ(0x80, notice.GetAlpha());
    // Empty values leave every setting as it was.
    attributes = "TextClr:|Alpha:|bottomoffset:";
    Ask(SKIN_QUERY_ATTRIBUTES, pane.m_hWnd, attributes);
    EXPECT_EQ(RGB(255, 0, 0), notice.GetMsgColor(0).text);
    EXPECT_EQ(0x80, notice.GetAlpha());
    // The empty bottomoffset must not be read as 0, which would have removed the default margin.
    EXPECT_EQ(2, pane.GetMargin());
}

TEST_F(LeftPane, SkinKeys)
{
    std::string text;
    EXPECT_TRUE(Ask(SKIN_QUERY_NAME, pane.m_hWnd, text));
    EXPECT_EQ("Lobby.Content.RoomLeftPane", text);
    text.clear();
    EXPECT_TRUE(Ask(SKIN_QUERY_NAME, pane.GetToolbar().m_hWnd, text));
    EXPECT_EQ("Lobby.RoomWnd.Toolbar", text);
    // The table area is not skinned itself; its scroll bar is.
    text.clear();
    EXPECT_FALSE(Ask(SKIN_QUERY_NAME, Area().m_hWnd, text));
    EXPECT_TRUE(Area().GetStyle() & WS_VSCROLL);
}

TEST_F(LeftPane, LayoutSharesTheSpareWidthAmongTheGaps)
{
    // With 350 pixels, three columns leave 50 over for four gaps, 12.5 each; in whole pixels the
    // gaps before the tables are 12, 13 and 13, giving 12, 125 and 238. At 1000 the two tables
    // make only two columns, with 800 shared among three gaps. At 50 a single column stays at 0,
    // although the cell is wider than the client.
    struct Case {
        int width;
        int tables;
        std::vector<int> xs;  // of the first row
        int rows;
    } cases[] = {
        {350, 7, {12, 125, 238}, 3},
        {300, 3, {0, 100, 200}, 1},
        {50, 2, {0}, 2},
        {1000, 2, {266, 633}, 1},
    };
    LayoutFixture fixture(100, 100, kFourSeats);
    Give(fixture, 7);
    for (const Case& c : cases) {
        // The table counts in the cases never rise, so this only cuts the list and never adds null
        // pointers. The pane uses this same vector, and the resize that follows lays out what is
        // left.
        tables.resize(static_cast<size_t>(c.tables));
        SizeArea(c.width, 600);
        for (size_t i = 0; i < c.xs.size(); ++i) {
            EXPECT_EQ(c.xs[i], tables[i]->GetAreaRect().left) << c.width << " table " << i;
            EXPECT_EQ(20, tables[i]->GetAreaRect().top) << c.width << " table " << i;
        }
        // The last table lies in the last row. Three rows put it at 20 + 200 = 220 and make the
        // content 320 high, counting the 20 pixel margin above the first row.
        EXPECT_EQ(20 + 100 * (c.rows - 1), tables.back()->GetAreaRect().top) << c.width;
        EXPECT_EQ(c.rows * 100 + 20, Area().GetContentHeight()) << c.width;
    }
}

TEST_F(LeftPane, ShortContentStaysAtTheTopWithTheBarShownDisabled)
{
    LayoutFixture fixture(100, 100, kFourSeats);
    Give(fixture, 2);
    SizeArea(350, 310);
    // One row is 120 pixels high in a client of 310, so there is nowhere to scroll to and both
    // commands must leave the offset at 0.
    EXPECT_EQ(0, Scroll(SB_LINEDOWN));
    EXPECT_EQ(0, Scroll(SB_PAGEDOWN));
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(Area().m_hWnd, SB_VERT, &info));
    EXPECT_EQ(120, info.nMax);
    EXPECT_EQ(0, info.nPos);
    SCROLLBARINFO bar = {};
    bar.cbSize = sizeof bar;
    ASSERT_TRUE(GetScrollBarInfo(Area().m_hWnd, OBJID_VSCROLL, &bar));
    // The bar has to keep its place while it is of no use, so it must be reported as unavailable
    // but not as invisible.
    EXPECT_FALSE(bar.rgstate[0] & STATE_SYSTEM_INVISIBLE);
    EXPECT_TRUE(bar.rgstate[0] & STATE_SYSTEM_UNAVAILABLE);
}

TEST_F(LeftPane, ScrollingByLinePageWheelAndThumb)
{
    LayoutFixture fixture(100, 100, kFourSeats);
    Give(fixture, 20);  // 3 columns, 7 rows: 720 pixels
    SizeArea(350, 310);  // the bottom lies at -410
    // The offsets add up: each step starts where the one before it ended, so the rows cannot be
    // reordered. A line or a wheel message moves 50 pixels and a page 150, held between 0 and 310
    // - 720 = -410. A thumb is measured against the current place: from 200, a thumb at 270 is 70
    // away, which is cut to 50, while one at 220 does not move at all.
    struct Step {
        const char* what;
        UINT message;
        int code;
        int position;
        int offset;
    } steps[] = {
        {"line down", WM_VSCROLL, SB_LINEDOWN, 0, -50},
        {"page down", WM_VSCROLL, SB_PAGEDOWN, 0, -200},
        {"wheel down", WM_MOUSEWHEEL, -120, 0, -250},
        {"a big wheel notch up is one step", WM_MOUSEWHEEL, 360, 0, -200},
        {"thumb position", WM_VSCROLL, SB_THUMBPOSITION, 300, -200},
        {"thumb by 20", WM_VSCROLL, SB_THUMBTRACK, 220, -200},
        {"thumb by 70, truncated", WM_VSCROLL, SB_THUMBTRACK, 270, -250},
        {"page up", WM_VSCROLL, SB_PAGEUP, 0, -100},
        {"line up", WM_VSCROLL, SB_LINEUP, 0, -50},
        {"line up", WM_VSCROLL, SB_LINEUP, 0, 0},
        {"line up at the top", WM_VSCROLL, SB_LINEUP, 0, 0},
        {"page down", WM_VSCROLL, SB_PAGEDOWN, 0, -150},
        {"page down", WM_VSCROLL, SB_PAGEDOWN, 0, -300},
        {"line down", WM_VSCROLL, SB_LINEDOWN, 0, -350},
        {"line down", WM_VSCROLL, SB_LINEDOWN, 0, -400},
        {"thumb within 50 of the bottom snaps", WM_VSCROLL, SB_THUMBTRACK, 405, -410},
        {"line down at the bottom", WM_VSCROLL, SB_LINEDOWN, 0, -410},
        {"page up", WM_VSCROLL, SB_PAGEUP, 0, -260},
        {"page up", WM_VSCROLL, SB_PAGEUP, 0, -110},
        {"page up", WM_VSCROLL, SB_PAGEUP, 0, 0},
    };
    for (const Step& s : steps) {
        // The wheel distance is a signed value in the high word, unlike the scroll code, which
        // sits in the low word with the thumb position above it.
        if (s.message == WM_MOUSEWHEEL)
            Area().SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<short>(s.code)), 0);
        else
            Area().SendMessage(WM_VSCROLL, MAKEWPARAM(s.code, s.position));
        EXPECT_EQ(s.offset, Area().GetScrollOffset()) << s.what;
        EXPECT_EQ(20 + s.offset, tables[0]->GetAreaRect().top) << s.what;
        // The scroll bar counts downwards from 0, so its position is the offset with the sign
        // turned.
        EXPECT_EQ(-s.offset, GetScrollPos(Area().m_hWnd, SB_VERT)) << s.what;
    }
    // Near the top: 10 pixels down, a thumb moving up by 5 snaps to 0.
    Scroll(SB_LINEDOWN);
    Scroll(SB_LINEDOWN);
    Scroll(SB_LINEDOWN);
    Scroll(SB_LINEDOWN);
    Scroll(SB_LINEDOWN);
    Scroll(SB_LINEDOWN);
    Scroll(SB_LINEDOWN);
    Scroll(SB_LINEDOWN);
    Scroll(SB_LINEDOWN);  // the bottom, -410
    // The bottom is not a multiple of 50, so eight steps up from -410 stop at -10 and not at the
    // top.
    for (int i = 0; i < 8; ++i)
        Scroll(SB_LINEUP);
    ASSERT_EQ(-10, Area().GetScrollOffset());
    // A move of 5 pixels would be cut to nothing by the 50 pixel steps. Being this close to the
    // top, it must end at exactly 0.
    EXPECT_EQ(0, Scroll(SB_THUMBTRACK, 5));
}

TEST_F(LeftPane, SearchGoesRoundTheMatchingTables)
{
    LayoutFixture fixture(100, 100, kFourSeats);
    Give(fixture, 10);
    SizeArea(350, 400);
    // Only tables 5 and 6 keep a free seat, one each, which is what mask 2 asks for.
    for (int i = 0; i < 10; ++i)
        Leave(i, i == 5 || i == 6 ? 1 : 0);
    EXPECT_EQ(5, Find(2));
    EXPECT_EQ(6, Find(2));
    EXPECT_EQ(5, Find(2));
    EXPECT_EQ(6, Find(2));
    // The cursor holds the index of the table found last. The next search starts behind it, which
    // is why the results alternate and do not repeat table 5.
    EXPECT_EQ(6, Area().GetSearchCursor());
}

TEST_F(LeftPane, TheFirstSearchStartsAtTableOneAndAResetAtTableZero)
{
    LayoutFixture fixture(100, 100, kFourSeats);
    Give(fixture, 10);
    SizeArea(350, 400);
    for (int i = 0; i < 10; ++i)
        Leave(i, i == 0 || i == 3 ? 2 : 0);
    EXPECT_EQ(0, Area().GetSearchCursor());
    // The cursor starts at 0 and a search begins one past it, so table 0, which matches too, is
    // reached only after the search has gone round.
    EXPECT_EQ(3, Find(4));
    EXPECT_EQ(0, Find(4));
    EXPECT_EQ(3, Find(4));
    EXPECT_EQ(0, Area().OnOwnerCall(OC_ROOM_ACTION, RA_FIND_RESET, 0));
    EXPECT_EQ(-1, Area().GetSearchCursor());
    // With the cursor at -1, one past it is table 0, so this time that table comes first.
    EXPECT_EQ(0, Find(4));
}

TEST_F(LeftPane, FreeSeatCountsEachMaskMatches)
{
    LayoutFixture fixture(100, 100, kFourSeats);
    Give(fixture, 5);
    SizeArea(350, 400);
    for (int i = 0; i < 5; ++i)
        Leave(i, i);  // table i has i free seats
    // Bit 2 asks for exactly one free seat, 4 for exactly two, 8 for three or more, and 16 for a
    // table that is wholly free. Table 4, with all its four seats free, therefore answers to both
    // 8 and 16. Bits can be combined, as 6 shows, while 0 and 1 match no table.
    struct Case {
        int mask;
        std::set<int> tables;
    } cases[] = {
        {2, {1}}, {4, {2}}, {6, {1, 2}}, {8, {3, 4}}, {16, {4}}, {0, {-1}}, {1, {-1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.tables, Reached(c.mask, 5)) << "mask " << c.mask;
    }
    // A search that finds nothing leaves the highlight as it was.
    const CRect square = Area().GetHighlightSquare();
    EXPECT_EQ(-1, Find(0));
    EXPECT_EQ(square, Area().GetHighlightSquare());
}

TEST_F(LeftPane, SeventeenSeatSchemaUsesSixteenSeats)
{
    CRoomTables room;
    ROOM_TABLE_SOURCE source = {};
    source.schemaId = 102;
    source.tableCount = 3;
    ASSERT_EQ(1, room.BuildTables(source, testsupport::ProgramFolder().c_str(), nullptr));
    // These tables belong to the local room object, so only their pointers are listed and the
    // fixture's owning vector stays empty.
    for (CGameTable* table : room.GetTables())
        tables.push_back(table);
    pane.SetTables(&owner, &tables, nullptr, &room.GetDisplayInfo(), parent.m_hWnd);
    SizeArea(700, 400);
    // Leave counts from the table's own seat count: with 16 seats in use, 12 are taken here and 13
    // in table 2.
    Leave(1, 4);
    Leave(2, 3);
    // A wholly free table has sixteen free seats; four free is not one.
    EXPECT_EQ((std::set<int>{0}), Reached(16, 3));
    EXPECT_EQ((std::set<int>{0, 1, 2}), Reached(8, 3));
    // The local room and its tables are gone before TearDown destroys the pane. The pane is
    // therefore switched to an empty list and the fixture's own display record first.
    tables.clear();
    pane.SetTables(&owner, &tables, nullptr, &display, parent.m_hWnd);
}

TEST_F(LeftPane, HighlightShrinksUntilSmallerThanTheSeatAndAJoinStopsIt)
{
    LayoutFixture fixture(100, 100, kFourSeats);
    Give(fixture, 6);
    SizeArea(350, 250);
    // Table 5 is the only one with a free seat, so each search for mask 2 has to end there,
    // whatever the cursor says.
    Leave(5, 1);
    for (int i = 0; i < 5; ++i)
        Leave(i, 0);
    Area().PaintTables();
    // Table 5 lies in the second row (top 120, bottom 220), in view.
    ASSERT_EQ(5, Find(2));
    EXPECT_EQ(0, Area().GetScrollOffset());
    ASSERT_TRUE(Area().IsHighlightOn());
    CGameSeat* seat = tables[5]->GetSeat(3);  // the one free seat
    const CRect& cell = tables[5]->GetAreaRect();
    int cx = (cell.left + cell.right) / 2 + seat->GetOffsetX();
    int cy = (cell.top + cell.bottom) / 2 + seat->GetOffsetY();
    // The square starts 200 pixels wide, centred on the free seat and not on the table.
    EXPECT_EQ(CRect(cx - 100, cy - 100, cx + 100, cy + 100), Area().GetHighlightSquare());
    // 200 wide, 20 less a tick: still 20 after nine ticks, below the
    // seat's 20 after the tenth.
    for (int i = 0; i < 9; ++i)
        Area().SendMessage(WM_TIMER, CLobbyRoomInnerWnd::kHighlightTimer);
    // The timer messages are sent directly, so the count does not depend on real time. At 200 - 9
    // * 20 = 20 the square is as wide as the seat, which is not yet smaller, so the highlight
    // stays.
    EXPECT_TRUE(Area().IsHighlightOn());
    EXPECT_EQ(20, Area().GetHighlightSquare().Width());
    Area().SendMessage(WM_TIMER, CLobbyRoomInnerWnd::kHighlightTimer);
    EXPECT_FALSE(Area().IsHighlightOn());

    // The cursor already stands on table 5. The search goes all the way round, finds the same
    // table again and starts the highlight anew.
    ASSERT_EQ(5, Find(2));
    ASSERT_TRUE(Area().IsHighlightOn());
    owner.calls.clear();
    // Joining the found seat reaches the owner as an ordinary click on that seat, with the seat
    // itself as the parameter.
    EXPECT_EQ(0, Area().OnOwnerCall(OC_ROOM_ACTION, RA_JOIN_FOUND, Param(seat)));
    EXPECT_FALSE(Area().IsHighlightOn());
    ASSERT_EQ(1u, owner.calls.size());
    EXPECT_EQ(OC_TABLE_ACTION, owner.calls[0].kind);
    EXPECT_EQ(TE_SEAT_CLICK, owner.calls[0].code);
    EXPECT_EQ(Param(seat), owner.calls[0].param);
}

TEST_F(LeftPane, ASearchScrollsTheFoundTableIntoView)
{
    LayoutFixture fixture(100, 100, kFourSeats);
    Give(fixture, 12);  // 4 rows
    SizeArea(350, 150);
    for (int i = 0; i < 11; ++i)
        Leave(i, 0);
    // Table 11 is the only one left wholly free. The way down is counted in steps of 50, and 270
    // needs six of them, 300 pixels. The content is 420 high in a client of 150, so the offset
    // stops at 150 - 420 = -270.
    ASSERT_EQ(11, Find(16));
    // Its cell (top 320, bottom 420) overflowed by 270: scrolled by 300.
    EXPECT_EQ(-270, Area().GetScrollOffset()) << "clamped at the bottom";
    EXPECT_LE(tables[11]->GetAreaRect().bottom, 150);
    EXPECT_EQ(0, Area().OnOwnerCall(OC_ROOM_ACTION, RA_FIND_RESET, 0));
    // Five steps up from -270 reach -20, and the sixth is held at 0.
    for (int i = 0; i < 6; ++i)
        Scroll(SB_LINEUP);
    ASSERT_EQ(0, Area().GetScrollOffset());
    // Joining a given seat also scrolls its table into view, here from the very top, and then
    // passes the click on to the owner.
    EXPECT_EQ(0, Area().OnOwnerCall(OC_ROOM_ACTION, RA_JOIN_SEAT, Param(tables[11]->GetSeat(0))));
    EXPECT_LE(tables[11]->GetAreaRect().bottom, 150);
    EXPECT_EQ(1, owner.Count(OC_TABLE_ACTION, TE_SEAT_CLICK));
}

TEST_F(LeftPane, ARoomWithoutTablesShowsItsNoticeAndFindsNothing)
{
    LayoutFixture fixture(100, 100, kFourSeats);
    strcpy(display.noticeTitle, "公告");
    strcpy(display.noticeText, "本房间暂无桌子");
    // The table list is empty but still handed in, so the pane has an owner and a display record
    // and no table to look at.
    Give(fixture, 0);
    SizeArea(350, 300);
    EXPECT_TRUE(Area().IsNoticeShown());
    ASSERT_EQ(1, Area().GetNotice().GetMsgCount());
    CSysMsg notice = Area().GetNotice().GetMsg(0);
    EXPECT_STREQ("公告", notice.title);
    EXPECT_STREQ("本房间暂无桌子", notice.text);
    EXPECT_EQ(1000u, notice.showMs);
    EXPECT_EQ(0, notice.kind);
    EXPECT_EQ(CRect(0, 0, 350, 23), CRect(Area().GetNotice().GetRect()));
    // Without any rows only the top margin is left.
    EXPECT_EQ(20, Area().GetContentHeight());
    EXPECT_EQ(0, Area().OnOwnerCall(OC_ROOM_ACTION, RA_FIND_SEAT, 16));
    EXPECT_EQ(0, Scroll(SB_PAGEDOWN));
    // Painting and the mouse must cope with an empty list: they must neither look for a table
    // under the pointer nor call the owner.
    Area().PaintTables();
    Area().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 50));
    Area().SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(60, 60));
    EXPECT_TRUE(owner.calls.empty());
}

TEST_F(LeftPane, APressOnTheNoticeNeverReachesATableUnderIt)
{
    // The seat sits at the very top of its cell: client rows 20-40.
    LayoutFixture fixture(100, 100, {{0, -40}});
    strcpy(display.noticeTitle, "公告");
    Give(fixture, 1);
    SizeArea(100, 300);
    Area().PaintTables();
    // This rectangle is relative to the cell. The cell starts at row 20, which puts the seat in
    // client rows 20 to 40, while the notice strip covers rows 0 to 23.
    ASSERT_EQ(CRect(40, 0, 60, 20), tables[0]->GetSeat(0)->GetRect());
    ASSERT_EQ(20, tables[0]->GetAreaRect().top);
    // Row 21 lies in both the notice and the seat, and the notice has to win.
    Area().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 21));
    Area().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(50, 21));
    EXPECT_EQ(0, owner.Count(OC_TABLE_ACTION, TE_SEAT_PRESS));
    // Row 30 is below the notice but still on the seat, so the same kind of press now gets
    // through. This shows that the first one was stopped by the notice and not by a wrong
    // position.
    Area().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 30));
    EXPECT_EQ(1, owner.Count(OC_TABLE_ACTION, TE_SEAT_PRESS));
}

TEST_F(LeftPane, SeatHoverAndMenuCarryTheirScreenPlaces)
{
    LayoutFixture fixture(100, 100, kFourSeats);
    Give(fixture, 2);
    SizeArea(200, 300);
    Area().PaintTables();
    ROOM_PLAYER_REF player;
    player.state = PLAYER_SEATED;
    CGameSeat* seat = tables[1]->GetSeat(0);  // (40, 10)-(60, 30) in the cell
    seat->SetPlayer(&player);
    // The second cell starts at (100, 20), so the seat covers (140, 30)-(160, 50) in the client
    // and this point is its middle. The hover also stores that rectangle on the seat in screen
    // coordinates.
    Area().SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(150, 40));
    ASSERT_EQ(1, owner.Count(OC_TABLE_ACTION, TE_SEAT_HOVER));
    EXPECT_EQ(1, Area().GetHoveredTable());
    CRect screen(140, 30, 160, 50);
    Area().ClientToScreen(&screen);
    EXPECT_EQ(screen, seat->m_screenRect);
    // One pixel off the hover position, so the stored menu point can only be that of the right
    // click.
    Area().SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(151, 41));
    ASSERT_EQ(1, owner.Count(OC_TABLE_ACTION, TE_SEAT_MENU));
    CPoint point(151, 41);
    Area().ClientToScreen(&point);
    EXPECT_EQ(point.x, seat->m_menuPoint.x);
    EXPECT_EQ(point.y, seat->m_menuPoint.y);
    Area().SendMessage(WM_MOUSELEAVE);
    EXPECT_EQ(1, owner.Count(OC_TABLE_ACTION, TE_SEAT_LEAVE));
    EXPECT_EQ(-1, Area().GetHoveredTable());
}

TEST_F(LeftPane, ThePointerOffEveryCellLeavesTheSeatItWasOver)
{
    LayoutFixture fixture(100, 100, kFourSeats);
    Give(fixture, 2);
    SizeArea(200, 300);
    Area().PaintTables();
    ROOM_PLAYER_REF player;
    player.state = PLAYER_SEATED;
    tables[1]->GetSeat(0)->SetPlayer(&player);
    // Below the only row, then in the margin above it.
    for (POINT off : {POINT{150, 200}, POINT{150, 5}}) {
        // Each round starts with an empty record and hovers the seat again, because the round
        // before it ended with the pointer off every table.
        owner.calls.clear();
        Area().SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(150, 40));
        ASSERT_EQ(1, owner.Count(OC_TABLE_ACTION, TE_SEAT_HOVER));
        Area().SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(off.x, off.y));
        EXPECT_EQ(1, owner.Count(OC_TABLE_ACTION, TE_SEAT_LEAVE)) << off.y;
        EXPECT_EQ(-1, Area().GetHoveredTable()) << off.y;
    }
}

TEST_F(LeftPane, PaintingKeepsCachesOnlyInViewAndRedrawsOneTableAtOnce)
{
    LayoutFixture fixture(100, 100, kFourSeats);
    strcpy(display.noticeTitle, "公告");
    Give(fixture, 12);  // 4 rows of 3
    SizeArea(300, 150);
    Area().PaintTables();
    EXPECT_TRUE(tables[0]->HasCache());
    // Row 1 starts at 120 in a client 150 high, so just its top 30 pixels show. That is enough for
    // a cache.
    EXPECT_TRUE(tables[3]->HasCache());
    EXPECT_FALSE(tables[6]->HasCache()) << "below the client";
    // The rows now start at -130, -30, 70 and 170. Row 0 ends at -30, above the client, and gives
    // up the cache it had.
    Scroll(SB_PAGEDOWN);  // -150: rows 1 and 2 in view
    Area().PaintTables();
    EXPECT_FALSE(tables[0]->HasCache()) << "above the client";
    EXPECT_TRUE(tables[6]->HasCache());
    EXPECT_FALSE(tables[6]->NeedsRedraw());

    // A table clear of the notice is drawn at once; one under the notice
    // waits for the next paint.
    Area().RedrawTable(tables[6]);  // top 70
    EXPECT_FALSE(tables[6]->NeedsRedraw());
    Area().RedrawTable(tables[3]);  // top -30, reaching into the notice
    EXPECT_TRUE(tables[3]->NeedsRedraw());
    Area().PaintTables();
    EXPECT_FALSE(tables[3]->NeedsRedraw());
}

// A changed table out of sight is not drawn then, above or below the
// client; the paint that scrolls it in draws it.
TEST_F(LeftPane, ATableOutOfSightIsDrawnByThePaintThatScrollsItIn)
{
    LayoutFixture fixture(100, 100, kFourSeats);
    Give(fixture, 12);  // 4 rows of 3
    SizeArea(300, 150);
    Scroll(SB_PAGEDOWN);  // -150: rows 1 and 2 in view
    Area().PaintTables();
    // Table 0 ends at -30, above the client, and table 9 starts at 170, below its 150 rows. Each
    // must remember the change without being drawn.
    for (CGameTable* table : {tables[0], tables[9]}) {
        Area().RedrawTable(table);
        EXPECT_TRUE(table->NeedsRedraw());
        EXPECT_FALSE(table->HasCache()) << "drawn out of sight";
    }
    // Back at offset 0, table 0 is in view and gets its pending drawing, while table 9 has moved
    // further down, to 320.
    Scroll(SB_PAGEUP);
    Area().PaintTables();
    EXPECT_FALSE(tables[0]->NeedsRedraw());
    EXPECT_TRUE(tables[0]->HasCache());
    EXPECT_TRUE(tables[9]->NeedsRedraw()) << "still out of sight";
}

TEST_F(LeftPane, RoomActionsTheTableAreaAnswersOrPassesOn)
{
    LayoutFixture fixture(100, 100, kFourSeats);
    Give(fixture, 1);
    // An answer other than 0 shows whose value comes back. Only RA_FIND_CLOSED returns the owner's
    // 9; the tab and table calls are passed on too, but answer 0.
    owner.answer = 9;
    struct Case {
        int kind, code, param;
        int answer;
        bool forwarded;
    } cases[] = {
        {OC_ROOM_ACTION, RA_FIND_CLOSED, 0, 9, true},
        {OC_ROOM_ACTION, RA_SETTINGS, 0, 0, false},
        {OC_ROOM_ACTION, RA_OPEN_FIND, 0, 0, false},
        {OC_ROOM_ACTION, RA_SETTINGS_APPLIED, 0, 0, false},
        {OC_ROOM_TAB, 3, 44, 0, true},
        {OC_TABLE_ACTION, TE_BUTTON_CLICK, 55, 0, true},
        {OC_GAME_TREE, 1, 0, 0, false},
    };
    for (const Case& c : cases) {
        owner.calls.clear();
        EXPECT_EQ(c.answer, Area().OnOwnerCall(c.kind, c.code, c.param)) << c.kind << "/" << c.code;
        // Checked with ASSERT because the lines below read the first call, which must exist.
        ASSERT_EQ(c.forwarded ? 1u : 0u, owner.calls.size()) << c.kind << "/" << c.code;
        if (c.forwarded) {
            EXPECT_EQ(c.kind, owner.calls[0].kind);
            EXPECT_EQ(c.code, owner.calls[0].code);
            EXPECT_EQ(c.param, owner.calls[0].param);
        }
    }
}

TEST_F(LeftPane, ARelayoutFitsThePaneToItsParent)
{
    parent.MoveWindow(0, 0, 300, 250);
    std::string text;
    // Resizing the parent alone leaves the child window at its old 400 x 400. The relayout query
    // makes the pane take the parent's client size.
    Ask(SKIN_QUERY_RELAYOUT, pane.m_hWnd, text);
    CRect rect = pane.GetWindowRect();
    EXPECT_EQ(parent.GetClientRect().Width(), rect.Width());
    EXPECT_EQ(parent.GetClientRect().Height(), rect.Height());
}

// The notice runs leftward on its own timer: it starts readable at the left,
// holds for its show time (1000 ms in 50 ms ticks), moves by the step on
// every tick, repainting only its strip, and comes in again from the right
// once it is wholly out.
TEST_F(LeftPane, TheNoticeScrollsAndComesRoundAgain)
{
    LayoutFixture fixture(100, 100, kFourSeats);
    strcpy(display.noticeTitle, "公告");
    strcpy(display.noticeText, "欢迎来到新手房");
    Give(fixture, 3);
    SizeArea(300, 200);
    const CScrollWnd& notice = Area().GetNotice();
    // Step and interval decide the numbers below: 1000 ms at 50 ms a tick is a hold of 20 ticks,
    // and after that each tick moves 2 pixels.
    SKIN_SCROLL_SETTINGS scroll = notice.GetScroll();
    EXPECT_EQ(1, scroll.direction);
    EXPECT_EQ(2, scroll.step);
    EXPECT_EQ(50, scroll.timerMs);
    EXPECT_TRUE(notice.IsTimerRunning());
    EXPECT_EQ(CRect(0, 0, 300, 23), CRect(notice.GetRect()));
    const int rest = notice.GetOffset();
    // The ticks are given by direct calls with no messages pumped in between, so the notice's real
    // timer cannot add any of its own.
    for (int i = 0; i < 20; ++i)
        notice.OnTimer();
    EXPECT_EQ(rest, notice.GetOffset()) << "held for its show time";
    // Shown, since a hidden window keeps no update region.
    parent.ShowWindow(SW_SHOWNOACTIVATE);
    ::UpdateWindow(parent.m_hWnd);
    ::ValidateRect(Area().m_hWnd, nullptr);
    // The update region has just been emptied, so whatever is found in it afterwards comes from
    // this one tick.
    notice.OnTimer();
    EXPECT_EQ(rest - 2, notice.GetOffset());
    CRect update;
    // FALSE asks for the rectangle without erasing the background. It must be the notice's strip
    // alone and not the whole client of 300 x 200.
    ASSERT_TRUE(::GetUpdateRect(Area().m_hWnd, &update, FALSE));
    EXPECT_EQ(CRect(0, 0, 300, 23), update);
    Area().PaintTables();

    int ticks = 0;
    // The offset falls until the text is wholly out on the left, then jumps to the client's width
    // of 300. The limit of 1000 ticks ends the loop if that never happens.
    while (notice.GetOffset() < 300 && ticks < 1000) {
        notice.OnTimer();
        ++ticks;
    }
    EXPECT_EQ(300, notice.GetOffset()) << "back at the right edge";
    // There is just one message, so coming round again leads back to message 0.
    EXPECT_EQ(0, notice.GetCurrent());
    EXPECT_GT(ticks, 20);
    // Its own timer moves it too, without the area's timer handler.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return notice.GetOffset() < 300; }));
}

}  // namespace
