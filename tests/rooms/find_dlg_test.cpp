// The find-a-seat dialog over the real table area: its first look, the
// find cycle through the area's search (which tables a set of conditions
// reaches, and in which order), joining the seat found, the notices and
// closing.
#include "res/room_dlgs_res.h"
#include "rooms/find_dlg.h"
#include "rooms/room_left_pane.h"
#include "shell/window_messages.h"
#include "tests/rooms/table_fixture.h"
#include "tests/shell/skin_theme_fixture.h"
#include "tests/support/test_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tabletest;

namespace {

// Registered while statics are initialised, so the environment is in place before the first test
// runs. googletest takes ownership of the object, which is why nothing deletes it here.
const auto* g_theme = ::testing::AddGlobalTestEnvironment(new CControlsThemeEnvironment);

// Offsets from the cell's centre: one seat 30 pixels above, right, below and left of it. The count
// matters as much as the places: with four seats, Occupy(3, 4) makes a table full and Occupy(0, 3)
// leaves one seat free.
const std::vector<POINT> kFourSeats = {{0, -30}, {30, 0}, {0, 30}, {-30, 0}};

// Builds a parent window, the left pane with four tables and a hidden dialog that talks to the
// pane's table area. The tables start with 3, 0, 2 and 4 of their four seats taken, and the
// expected search results below rest on these numbers.
class FindDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "", WS_POPUP, RECT{0, 0, 400, 400}, nullptr, 0));
        // The pane is a child of parent, so parent must exist first. A failed ASSERT in SetUp
        // keeps the test body from running on half-made windows.
        ASSERT_TRUE(pane.Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 400},
                                parent.m_hWnd, 1));
        display = ROOM_DISPLAY_INFO{};
        display.layout = &fixture.layout;
        for (int i = 0; i < 4; ++i) {
            // Two lists for one set of tables: owned keeps them alive, tables holds the plain
            // pointers the pane is given. Both are filled in index order, so tables[i] is the
            // table initialised with index i.
            owned.emplace_back(new CGameTable);
            owned.back()->Init(fixture.layout, i);
            tables.push_back(owned.back().get());
        }
        // The pane gets the addresses of room, tables and display, not of locals, so they last as
        // long as the fixture. Players are seated afterwards through the same table objects.
        pane.SetTables(&room, &tables, nullptr, &display, parent.m_hWnd);
        // Table 0 one free seat, 1 empty, 2 two free, 3 full.
        Occupy(0, 3);
        Occupy(2, 2);
        Occupy(3, 4);
        ASSERT_TRUE(dialog.Create(IDD_ROOM_FIND, parent.m_hWnd));
        // The table area is the dialog's owner: searches and joins go to it, and it passes a join
        // on to room, where the tests count it.
        dialog.SetOwner(&pane.GetTableArea());
    }
    // Children go before their parent, and all three windows go while the tables and players they
    // show are still alive as fixture members.
    void TearDown() override
    {
        dialog.DestroyWindow();
        pane.DestroyWindow();
        parent.DestroyWindow();
    }
    // Fills seats from 0 upwards, so the number is a total and not an addition: Occupy(0, 4) after
    // Occupy(0, 3) gives all four seats new players. The count must not exceed the table's seats.
    void Occupy(int table, int seats)
    {
        for (int i = 0; i < seats; ++i) {
            // Each player is allocated on its own, so the pointer handed to a seat stays good when
            // the vector grows. Replaced players also stay in the list until the fixture ends.
            players.emplace_back(new ROOM_PLAYER_REF);
            players.back()->state = PLAYER_SEATED;
            tables[static_cast<size_t>(table)]->GetSeat(i)->SetPlayer(players.back().get());
        }
    }
    void Show() { dialog.ShowWindow(SW_SHOWNOACTIVATE); }
    bool IsChecked(int id) const { return IsDlgButtonChecked(dialog.m_hWnd, id) == BST_CHECKED; }
    // Sent, not posted: the dialog has handled the click by the time this returns, so results can
    // be checked on the next line.
    void Click(int id) { SendMessageA(dialog.GetDlgItem(id), BM_CLICK, 0, 0); }
    // Sets the four conditions as the user ticks them.
    void Conditions(bool one, bool two, bool more, bool empty)
    {
        // The two arrays run in parallel. A click toggles a box, so it is made only where the box
        // differs from the wanted state; this works from whatever state an earlier step left.
        const bool want[4] = {one, two, more, empty};
        const int ids[4] = {IDC_FIND_ONE_FREE, IDC_FIND_TWO_FREE, IDC_FIND_MORE_FREE,
                            IDC_FIND_EMPTY};
        for (int i = 0; i < 4; ++i)
            if (IsChecked(ids[i]) != want[i])
                Click(ids[i]);
    }
    bool JoinEnabled() const { return IsWindowEnabled(dialog.GetDlgItem(IDC_FIND_JOIN)) != FALSE; }
    // Gives -1 when the dialog holds no seat, a value no real table index can equal.
    int FoundTable() const
    {
        CGameSeat* seat = dialog.GetFoundSeat();
        return seat ? seat->GetTable()->GetIndex() : -1;
    }
    // The newest notice is the last in the list. With no notice the result is an empty string, so
    // a missing notice fails the comparison instead of reading past the list.
    std::string LastNotice() const
    {
        const CRoomNoticeList& notices = dialog.GetNotices();
        return notices.GetCount() ? notices.GetAt(notices.GetCount() - 1)->GetText().GetString()
                                  : std::string();
    }

    // Declared first and so destroyed last, after the tables that were initialised from its
    // layout.
    LayoutFixture fixture{100, 100, kFourSeats};
    CWnd parent;
    CLobbyRoomLeftPane pane;
    RecordingOwner room;  // the room window, as the table area's owner
    ROOM_DISPLAY_INFO display;
    std::vector<std::unique_ptr<CGameTable>> owned;
    std::vector<CGameTable*> tables;
    std::vector<std::unique_ptr<ROOM_PLAYER_REF>> players;
    CFindDlg dialog;
};

TEST_F(FindDialog, OpensWithThreeConditionsOnJoinOffAndTheSearchFromTheStart)
{
    EXPECT_FALSE(dialog.IsWindowVisible());
    EXPECT_EQ("查找座位", std::string(dialog.GetWindowText().GetString()));
    // One search for mask 2 moves the cursor to table 0, the one with a single free seat. Without
    // this the cursor check at the end could pass even if showing the dialog reset nothing.
    pane.GetTableArea().OnOwnerCall(OC_ROOM_ACTION, RA_FIND_SEAT, 2);
    ASSERT_EQ(0, pane.GetTableArea().GetSearchCursor());
    Show();
    EXPECT_TRUE(IsChecked(IDC_FIND_ONE_FREE));
    EXPECT_TRUE(IsChecked(IDC_FIND_TWO_FREE));
    EXPECT_TRUE(IsChecked(IDC_FIND_MORE_FREE));
    EXPECT_FALSE(IsChecked(IDC_FIND_EMPTY));
    // One bit for each condition: 2 for one free seat, 4 for two, 8 for more and 16 for an empty
    // table, which is off at first.
    EXPECT_EQ(2 | 4 | 8, dialog.ReadMask());
    EXPECT_FALSE(JoinEnabled());
    // Showing reset the area's search.
    EXPECT_EQ(-1, pane.GetTableArea().GetSearchCursor());
}

TEST_F(FindDialog, SearchesGoRoundTheMatchingTablesInOrder)
{
    // Table 3 is full and never turns up. Table 1 has four free seats, so it answers to both
    // "more" (8) and "empty" (16). Where a single table matches, the search comes round to it
    // again, as in {0, 0, 0}.
    struct Case {
        bool one, two, more, empty;
        int mask;
        std::vector<int> found;  // tables of three searches in a row
    } cases[] = {
        {true, true, true, false, 2 | 4 | 8, {0, 1, 2}},
        {true, false, false, false, 2, {0, 0, 0}},
        {false, true, false, false, 4, {2, 2, 2}},
        {false, false, true, false, 8, {1, 1, 1}},
        {false, false, false, true, 16, {1, 1, 1}},
        {true, true, false, true, 2 | 4 | 16, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        // Hiding and showing again puts the search back to its start. Otherwise the last case
        // would go on from table 1, where the case before it stopped, and find 2, 0, 1 instead of
        // 0, 1, 2.
        dialog.ShowWindow(SW_HIDE);
        Show();
        Conditions(c.one, c.two, c.more, c.empty);
        ASSERT_EQ(c.mask, dialog.ReadMask());
        std::vector<int> found;
        for (int i = 0; i < 3; ++i) {
            Click(IDC_FIND_SEARCH);
            found.push_back(FoundTable());
            EXPECT_TRUE(JoinEnabled());
        }
        EXPECT_EQ(c.found, found);
        EXPECT_EQ(0, dialog.GetNotices().GetCount());
    }
}

TEST_F(FindDialog, JoinSitsOnTheSeatFoundOnceAndThenNeedsANewSearch)
{
    Show();
    Conditions(false, true, false, false);
    Click(IDC_FIND_SEARCH);
    // Kept in a local because the dialog forgets the seat on joining, while the call recorded by
    // room is still compared with it.
    CGameSeat* seat = dialog.GetFoundSeat();
    ASSERT_NE(seat, nullptr);
    EXPECT_EQ(2, seat->GetTable()->GetIndex());
    EXPECT_EQ(nullptr, seat->GetPlayer());
    EXPECT_TRUE(pane.GetTableArea().IsHighlightOn());

    Click(IDC_FIND_JOIN);
    // The area took the join as a click on that seat, for the room window.
    ASSERT_EQ(1, room.Count(OC_TABLE_ACTION, TE_SEAT_CLICK));
    EXPECT_EQ(Param(seat), room.calls.back().param);
    EXPECT_FALSE(pane.GetTableArea().IsHighlightOn());
    EXPECT_FALSE(JoinEnabled());
    EXPECT_EQ(nullptr, dialog.GetFoundSeat());

    // A join that reaches the dialog without a search asks for one.
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FIND_JOIN, BN_CLICKED),
                       reinterpret_cast<LPARAM>(dialog.GetDlgItem(IDC_FIND_JOIN)));
    // Still one: the second command came after the seat was used up, so it led to a notice and not
    // to another click. It is sent directly as WM_COMMAND because the Join button is disabled by
    // now.
    EXPECT_EQ(1, room.Count(OC_TABLE_ACTION, TE_SEAT_CLICK));
    EXPECT_EQ("请先找位置", LastNotice());
}

TEST_F(FindDialog, NoticesForNoConditionsAndNoSeatCountThreeSeconds)
{
    Show();
    pane.GetTableArea().OnOwnerCall(OC_ROOM_ACTION, RA_FIND_SEAT, 2);
    // The search is moved off its start first, so an unchanged cursor shows that the area was
    // neither searched nor reset.
    const int cursor = pane.GetTableArea().GetSearchCursor();
    Conditions(false, false, false, false);
    Click(IDC_FIND_SEARCH);
    EXPECT_EQ("请选择查找条件", LastNotice());
    // Nothing was asked of the area.
    EXPECT_EQ(cursor, pane.GetTableArea().GetSearchCursor());

    // One free seat only, with the one such table filled: nothing found.
    Occupy(0, 4);
    // With table 0 filled, the tables have 0, 4, 2 and 0 free seats, so none has exactly one.
    Conditions(true, false, false, false);
    Click(IDC_FIND_SEARCH);
    EXPECT_EQ("没有符合您条件的座位", LastNotice());
    EXPECT_FALSE(JoinEnabled());
    EXPECT_EQ(nullptr, dialog.GetFoundSeat());

    // The first notice is still open, so both are in the list and index 1 is the newer one.
    ASSERT_EQ(2, dialog.GetNotices().GetCount());
    CHintDlg* notice = dialog.GetNotices().GetAt(1);
    EXPECT_TRUE(notice->IsWindowVisible());
    char caption[32] = {};
    GetDlgItemTextA(notice->m_hWnd, IDOK, caption, sizeof caption);
    EXPECT_STREQ("确定(3)", caption);
    // The countdown's end closes it; the dialog lets it go.
    for (int i = 0; i < 3; ++i)
        notice->SendMessage(WM_TIMER, 1);
    // The three timer messages are sent by hand, so the count runs from 3 to its end without a
    // real wait. The older notice got none of them and stays.
    EXPECT_EQ(1, dialog.GetNotices().GetCount());
}

TEST_F(FindDialog, ClosingHidesForgetsTellsTheRoomAndLeavesANoticeToCountDown)
{
    Show();
    Click(IDC_FIND_SEARCH);
    ASSERT_NE(nullptr, dialog.GetFoundSeat());
    // The first search found a seat and gave no notice. Clearing the conditions makes the second
    // one produce the notice this test needs.
    Conditions(false, false, false, false);
    Click(IDC_FIND_SEARCH);
    ASSERT_EQ(1, dialog.GetNotices().GetCount());
    CHintDlg* notice = dialog.GetNotices().GetAt(0);

    // The close box: the dialog manager posts the Cancel command.
    dialog.SendMessage(WM_CLOSE);
    // The Cancel command is posted, so the dialog closes only once the queue has been run; the
    // checks below would otherwise see it still open.
    DrainMessages();
    EXPECT_FALSE(dialog.IsWindowVisible());
    EXPECT_EQ(nullptr, dialog.GetFoundSeat());
    EXPECT_EQ(1, room.Count(OC_ROOM_ACTION, RA_FIND_CLOSED));
    EXPECT_TRUE(notice->IsWindowVisible());
    // After this the dialog has dropped the notice from its list, so the local pointer must not be
    // used again.
    notice->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                        reinterpret_cast<LPARAM>(notice->GetDlgItem(IDOK)));
    EXPECT_EQ(0, dialog.GetNotices().GetCount());
    // Messages still queued by the closing are handled here, before TearDown destroys the windows.
    DrainMessages();
}

}  // namespace
