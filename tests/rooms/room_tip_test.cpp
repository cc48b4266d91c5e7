// The player tip: its rates and placement as case tables, and the real
// tip window over the real core — an owned layered pop-up, filled from a
// player who entered the room through the stand-in, shown after its delay
// beside the seat or flipped at the screen's edges, and no tip for a
// player who left or a room that went.
#include "core/room/room_call.h"
#include "res/room_dlgs_res.h"
#include "rooms/room_tip_dlg.h"
#include "tests/rooms/room_dlg_support.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

using namespace roomdlgtest;
using testsupport::PumpUntil;

namespace {

// Both rates divide by the sum of all four counts, so fled games lower the win rate too: 2 wins, 1
// draw, 1 loss and 4 flees make 8 games, giving 25.0% and 50.0%. A total of 0 gives 0.0% for both
// instead of a division by zero. Results are rounded to one decimal, so 2 of 3 reads 66.7%.
TEST(TipRates, WinAndFleeRatesOverAllGames)
{
    struct Case {
        uint32_t wins, draws, losses, flees;
        const char* winRate;
        const char* fleeRate;
    } cases[] = {
        {3, 1, 0, 0, "75.0%", "0.0%"},
        {0, 0, 0, 0, "0.0%", "0.0%"},
        {1, 1, 1, 0, "33.3%", "0.0%"},
        {0, 0, 0, 5, "0.0%", "100.0%"},
        {2, 1, 1, 4, "25.0%", "50.0%"},
        {2, 0, 1, 0, "66.7%", "0.0%"},
        // The total is counted in 32 bits: a count that wraps it to 0
        // shows no rates.
        {0xFFFFFFFFu, 1, 0, 0, "0.0%", "0.0%"},
    };
    for (const Case& c : cases) {
        CString win, flee;
        FormatTipRates(c.wins, c.draws, c.losses, c.flees, win, flee);
        EXPECT_STREQ(c.winRate, win.GetString()) << c.wins << "/" << c.draws;
        EXPECT_STREQ(c.fleeRate, flee.GetString()) << c.flees;
    }
}

TEST(TipPlace, BesideTheSeatFlippedAtTheScreensEdges)
{
    // The tip is 100 by 150 on a screen of 960 by 680. Its corner starts at the seat's right and
    // bottom, and each axis flips on its own when the tip would pass the edge. A seat ending at
    // 860 fits, as 860 + 100 = 960; one ending at 861 doesn't, so the tip goes to 841 - 100 = 741.
    struct Case {
        RECT seat;
        POINT expected;
    } cases[] = {
        {{100, 100, 140, 130}, {140, 130}},  // room on both sides
        {{900, 100, 940, 130}, {800, 130}},  // right edge: to the seat's left
        {{100, 650, 140, 680}, {140, 500}},  // bottom edge: above the seat
        {{900, 650, 940, 680}, {800, 500}},  // the corner: both
        {{840, 100, 860, 130}, {860, 130}},  // exactly fits the width
        {{841, 100, 861, 130}, {741, 130}},  // one pixel past it
    };
    for (const Case& c : cases) {
        const POINT at = PlaceTip(c.seat, 100, 150, 960, 680);
        EXPECT_EQ(c.expected.x, at.x) << c.seat.left << "," << c.seat.top;
        EXPECT_EQ(c.expected.y, at.y) << c.seat.left << "," << c.seat.top;
    }
}

// Each test gets a newly entered room, one known player and a tip window that is created but not
// yet shown. The tip receives the address of roomPointer rather than the room itself, which lets a
// test take the room away by clearing that variable.
class PlayerTip : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure inside Enter only returns from Enter; the wrapper makes SetUp stop as
        // well, before entered.room is used.
        ASSERT_NO_FATAL_FAILURE(entered.Enter());
        roomPointer = entered.room;
        AddPlayer(kBot, "阿强", 3, 1, 0, 0);
        ASSERT_TRUE(tip.CreateTip(roomWnd.Get()));
    }
    void TearDown() override
    {
        // The tip's window goes first, while the room it reads from is still entered.
        tip.DestroyWindow();
        entered.Leave();
    }
    void AddPlayer(uint64_t id, const char* name, uint32_t wins, uint32_t draws, uint32_t losses,
                   uint32_t flees)
    {
        MRL_ROOM_PLAYER player{};
        player.id = id;
        // Leaves the last byte alone; the struct is zeroed, so even a cut name stays terminated.
        strncpy(player.name, name, sizeof player.name - 1);
        player.score = 1234;
        player.beans = 5678;
        player.counter1 = wins;
        player.counter2 = draws;
        player.counter3 = losses;
        player.counter4 = flees;
        player.table = ~0u;
        player.seat = ~0u;
        MRL_EV_ENTER_DATA enter{kRoom, nullptr};
        MRLT_PushRoomEvent(entered.room->link->roomHandle, RE_PLAYER_ENTER, &enter, sizeof enter,
                           &player, MRL_ROOM_PLAYER_ENTER_BYTES,
                           offsetof(MRL_EV_ENTER_DATA, player));
        PLAYER_INFO info{};
        // The tip looks for a player the core knows, so returning before the event is handled
        // could leave a test without a tip. The lookup takes the 64-bit id as its low and high
        // halves.
        ASSERT_TRUE(PumpUntil([&] {
            return LC_FindPlayer(entered.room, static_cast<uint32_t>(id),
                                 static_cast<uint32_t>(id >> 32), &info) == 1;
        }));
    }
    std::string Item(int id) const
    {
        // Zeroed, so a control that can't be read gives an empty string and the comparison fails
        // clearly.
        char text[64] = {};
        GetDlgItemTextA(tip.m_hWnd, id, text, sizeof text);
        return text;
    }
    bool Visible() const { return IsWindowVisible(tip.m_hWnd) != FALSE; }

    static constexpr uint64_t kBot = 7770001;  // not among the world's players
    // Members are destroyed in reverse order: the tip before roomWnd, which owns its window, and
    // both before the entered room.
    EnteredRoom entered;
    ENTERED_ROOM* roomPointer = nullptr;
    CTestWindow roomWnd;
    CRoomTipDlg tip;
};

TEST_F(PlayerTip, AnOwnedLayeredPopupWithItsLabels)
{
    const DWORD style = tip.GetStyle();
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_FALSE(style & WS_CHILD);
    EXPECT_EQ(roomWnd.Get(), GetWindow(tip.m_hWnd, GW_OWNER));
    EXPECT_TRUE(tip.GetExStyle() & WS_EX_LAYERED);
    BYTE alpha = 0;
    DWORD flags = 0;
    // This call succeeds only for a window whose opacity was set through
    // SetLayeredWindowAttributes. 200 of 255 is about 78% opaque.
    ASSERT_TRUE(GetLayeredWindowAttributes(tip.m_hWnd, nullptr, &alpha, &flags));
    EXPECT_EQ(200, alpha);
    EXPECT_TRUE(flags & LWA_ALPHA);
    EXPECT_FALSE(Visible());
    // The labels exactly as written, among the window's static texts.
    std::string labels;
    for (HWND child = GetWindow(tip.m_hWnd, GW_CHILD); child;
         child = GetWindow(child, GW_HWNDNEXT)) {
        // Static labels share the id -1, which reads as 0xFFFF where only 16 bits of it are kept.
        // Controls with an id of their own hold values and are skipped.
        if (GetDlgCtrlID(child) != -1 && GetDlgCtrlID(child) != 0xFFFF)
            continue;
        char text[32] = {};
        GetWindowTextA(child, text, sizeof text);
        // The separator keeps neighbouring labels apart, so the comparison below also catches a
        // missing, extra or reordered one.
        labels += std::string(text) + "|";
    }
    EXPECT_EQ("用户名:|欢乐豆:|积  分:|级  别:|输:|嬴:|和:|逃:|胜  率:|逃跑率:|", labels);
    const CRect name = tip.GetNameRect();
    EXPECT_GT(name.Width(), 0);
    // The control for the name stays hidden and only its area is used, so the tests read the name
    // through GetName instead of Item.
    EXPECT_FALSE(IsWindowVisible(tip.GetDlgItem(IDC_TIP_NAME)));
}

TEST_F(PlayerTip, ShowsThePlayerAfterItsDelayBesideTheSeatOrFlipped)
{
    // The edge cases are computed from the real screen, so they hold at any resolution. On a width
    // of 1920 with a tip 200 wide, the seat spans 1890 to 1918, and the flipped tip starts at 1890
    // - 200 = 1690.
    const int screenWidth = GetSystemMetrics(SM_CXFULLSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYFULLSCREEN);
    const CRect size = tip.GetWindowRect();
    struct Case {
        const char* where;
        RECT seat;
        POINT expected;
    } cases[] = {
        {"free", {100, 100, 140, 130}, {140, 130}},
        {"right edge",
         {screenWidth - 30, 100, screenWidth - 2, 130},
         {screenWidth - 30 - size.Width(), 130}},
        {"bottom edge",
         {100, screenHeight - 30, 140, screenHeight - 2},
         {140, screenHeight - 30 - size.Height()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        tip.ShowFor(true, &roomPointer, kBot, c.seat);
        // Nothing before the delay's timer.
        EXPECT_FALSE(Visible());
        // WM_TIMER arrives only while messages are pumped, so the tip can't have appeared before
        // the check above, however slow the machine is.
        ASSERT_TRUE(PumpUntil([&] { return Visible(); }));
        EXPECT_TRUE(tip.IsShown());
        const CRect at = tip.GetWindowRect();
        EXPECT_EQ(c.expected.x, at.left);
        EXPECT_EQ(c.expected.y, at.top);
        EXPECT_EQ(size.Width(), at.Width());
        EXPECT_STREQ("阿强", tip.GetName().GetString());
        EXPECT_EQ("5678", Item(IDC_TIP_BEANS));
        EXPECT_EQ("1234", Item(IDC_TIP_SCORE));
        EXPECT_EQ("3", Item(IDC_TIP_WINS));
        EXPECT_EQ("1", Item(IDC_TIP_DRAWS));
        EXPECT_EQ("0", Item(IDC_TIP_LOSSES));
        EXPECT_EQ("0", Item(IDC_TIP_FLEES));
        EXPECT_EQ("75.0%", Item(IDC_TIP_WIN_RATE));
        EXPECT_EQ("0.0%", Item(IDC_TIP_FLEE_RATE));
        // Hiding takes effect at once, without pumping. It also prepares the next case, since a
        // tip that is still shown ignores a new ShowFor.
        tip.ShowFor(false, &roomPointer, kBot, c.seat);
        EXPECT_FALSE(Visible());
        EXPECT_FALSE(tip.IsShown());
    }
}

TEST_F(PlayerTip, MovingToTheNextSeatShowsTheNextPlayerAfterTheDelay)
{
    constexpr uint64_t kOther = 7770002;
    // Two losses and two flees make four games: no wins and a flee rate of 50.0%. The long name
    // must come back uncut.
    AddPlayer(kOther, "一个名字很长很长很长很长的玩家", 0, 0, 2, 2);
    tip.ShowFor(true, &roomPointer, kBot, RECT{100, 100, 140, 130});
    ASSERT_TRUE(PumpUntil([&] { return Visible(); }));
    // A second hover while shown changes nothing.
    tip.ShowFor(true, &roomPointer, kOther, RECT{300, 100, 340, 130});
    EXPECT_STREQ("阿强", tip.GetName().GetString());
    // Names the other player although the first one is shown; the tip is hidden all the same.
    tip.ShowFor(false, &roomPointer, kOther, RECT{300, 100, 340, 130});
    tip.ShowFor(true, &roomPointer, kOther, RECT{300, 100, 340, 130});
    EXPECT_FALSE(Visible());
    ASSERT_TRUE(PumpUntil([&] { return Visible(); }));
    EXPECT_STREQ("一个名字很长很长很长很长的玩家", tip.GetName().GetString());
    EXPECT_EQ("0.0%", Item(IDC_TIP_WIN_RATE));
    EXPECT_EQ("50.0%", Item(IDC_TIP_FLEE_RATE));
    // 340 is the right side of the second seat; 140 would mean the tip kept the place of the
    // first.
    EXPECT_EQ(340, tip.GetWindowRect().left);
}

TEST_F(PlayerTip, NoTipForAPlayerWhoLeftOrARoomThatWent)
{
    struct Case {
        const char* what;
        uint64_t player;
        bool detached;
    } cases[] = {{"unknown player", 123456, false}, {"room detached", kBot, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the variable the tip looks through is cleared. The room stays entered and the
        // player stays known to the core, so the missing pointer alone must stop the tip, and
        // TearDown can still leave normally.
        roomPointer = c.detached ? nullptr : entered.room;
        tip.ShowFor(true, &roomPointer, c.player, RECT{100, 100, 140, 130});
        // The delay's end, delivered at once.
        tip.SendMessage(WM_TIMER, CRoomTipDlg::kTimer);
        EXPECT_FALSE(Visible());
        EXPECT_FALSE(tip.IsShown());
    }
    // Before its window exists the tip does nothing.
    CRoomTipDlg unmade;
    unmade.ShowFor(true, &roomPointer, kBot, RECT{0, 0, 1, 1});
    EXPECT_FALSE(unmade.IsShown());
}

}  // namespace
