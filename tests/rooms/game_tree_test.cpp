// The game tree in a test window: item copies sharing records, online
// counts from fixture records, the skinned drawing read back through
// WM_PRINTCLIENT, and lazy loading against the real core and the Mirelle
// stand-in (call log, a scripted failure, the recently played folder, the
// live refresh), with every record checked freed once by the quarantine heap.
#include "tests/support/quarantine_heap.h"

#include "core/lobby/lobby_api.h"
#include "rooms/game_tree_text.h"
#include "rooms/room_tab_record.h"
#include "rooms/skin_tree.h"
#include "shell/window_messages.h"
#include "tests/support/demo_login.h"
#include "tests/rooms/game_tree_host.h"
#include "tests/support/test_window.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace treetest;

// ---- Copies and counts from fixture records ----

TEST(GameTreeFixture, CopyBranchSharesKindGroupRoomRecordsAndDuplicatesFolders)
{
    TreeHost host;
    ASSERT_TRUE(host.tree.IsWindow());
    HTREEITEM recent = host.AddRecent();
    HTREEITEM cards = host.AddCategory(1, "牌类游戏");
    ASSERT_NE(nullptr, recent);
    ASSERT_NE(nullptr, cards);
    ASSERT_NE(nullptr, host.tree.GetNode(cards));
    // The 55 goes on the original record alone, so the folder copy's count of 0 further down shows
    // that the copy got a fresh record and not a duplicate of the old values.
    host.tree.GetNode(cards)->onlineCount = 55;
    HTREEITEM kind = host.AddKind(cards, 101, "斗地主");
    // State image 2 is set here through the raw message on the item itself. It belongs to the item
    // and not to the shared record, so the copy can have it only if CopyBranch carries item states
    // over.
    TVITEMA state = {};
    state.mask = TVIF_STATE;
    state.hItem = kind;
    state.state = INDEXTOSTATEIMAGEMASK(2);
    state.stateMask = TVIS_STATEIMAGEMASK;
    host.tree.SendMessage(TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&state));

    HTREEITEM folderCopy = host.tree.CopyBranch(cards, recent, TVI_LAST);
    ASSERT_NE(nullptr, folderCopy);
    EXPECT_NE(host.tree.GetNode(cards), host.tree.GetNode(folderCopy));
    EXPECT_EQ(0u, host.tree.GetNode(folderCopy)->onlineCount);
    EXPECT_EQ(55u, host.tree.GetNode(cards)->onlineCount);
    EXPECT_EQ("牌类游戏(0人)", host.Text(folderCopy));

    HTREEITEM kindCopy = host.Child(folderCopy, 0);
    EXPECT_EQ(host.tree.GetNode(kind), host.tree.GetNode(kindCopy));
    EXPECT_EQ(INDEXTOSTATEIMAGEMASK(2), host.tree.GetItemState(kindCopy, TVIS_STATEIMAGEMASK));
    // Both start at -1, so an image index left unwritten cannot pass for the expected 8.
    int image = -1, selected = -1;
    ASSERT_TRUE(host.tree.GetItemImage(kindCopy, &image, &selected));
    EXPECT_EQ(8, image);
    // The placeholder has no record: its text is copied.
    EXPECT_EQ((std::vector<std::string>{kTreeLoadingText}), host.ChildTexts(kindCopy));
    EXPECT_EQ(nullptr, host.tree.GetNode(host.Child(kindCopy, 0)));

    // A count on the shared record shows in both places once reformatted.
    host.tree.GetNode(kind)->onlineCount = 12;
    host.tree.RefreshItemText(kind);
    host.tree.RefreshItemText(kindCopy);
    EXPECT_EQ("斗地主(12人)", host.Text(kind));
    EXPECT_EQ("斗地主(12人)", host.Text(kindCopy));
}

// Count records reach only loaded levels; the total goes to the owner.
TEST(GameTreeFixture, CountsChangeOnlyLoadedItemsAndRoomTabsOnlyForEnteredRooms)
{
    TreeHost host;
    host.AddRecent();
    HTREEITEM cards = host.AddCategory(1, "牌类游戏");
    HTREEITEM kind = host.AddKind(cards, 101, "斗地主");
    // Kind 101 and category 1 are fixed in each record; a call varies the type, room, group and
    // count. The record lives on this stack frame, which is enough because SendMessage returns
    // after the tree has handled it.
    auto send = [&](uint32_t type, uint32_t room, uint32_t group, uint32_t count) {
        ONLINE_COUNT record = {type, room, 0, group, 101, 1, count};
        return host.tree.SendMessage(WM_LOBBY_EVENT,
                                     MAKEWPARAM(LEK_ONLINE_COUNTS, GAME_LIST_COUNT),
                                     reinterpret_cast<LPARAM>(&record));
    };
    // Groups not loaded: a group's and a room's count change nothing.
    EXPECT_EQ(1, send(OCT_SERVER_GROUP, 0, 1, 40));
    EXPECT_EQ(1, send(OCT_ROOM, 10111, 1, 30));
    EXPECT_EQ((std::vector<std::string>{kTreeLoadingText}), host.ChildTexts(kind));
    EXPECT_TRUE(host.pane.roomTabCounts.empty());
    // Kind and category items exist from the start, so their counts show at once, unlike the
    // group's 40 and the room's 30 above, which found no item.
    EXPECT_EQ(1, send(OCT_KIND, 0, 0, 77));
    EXPECT_EQ("斗地主(77人)", host.Text(kind));
    EXPECT_EQ(1, send(OCT_CATEGORY, 0, 0, 80));
    EXPECT_EQ("牌类游戏(80人)", host.Text(cards));
    EXPECT_EQ(1, send(OCT_SERVER, 0, 0, 99));
    // The total belongs to no item. It reaches the owner as the parameter of one OC_ONLINE_TOTAL
    // call, which must still be the last recorded call when it is read below.
    EXPECT_EQ(1, send(OCT_TOTAL, 0, 0, 321));
    EXPECT_EQ(1, host.pane.Count(OC_ONLINE_TOTAL, 0));
    EXPECT_EQ(321, host.pane.calls.back().param);
    // Room, group and kind records are mirrored, the others not.
    EXPECT_EQ(3, host.pane.Count(OC_TREE_ACTION, TA_MIRROR_COUNT));

    // Loaded by hand: a group with two rooms, the user in the second.
    host.tree.DeleteItem(host.Child(kind, 0));
    // The mark has to be set by hand, as the group below is added directly and no load runs that
    // would set it. The group gets the same treatment before its rooms are added.
    host.tree.GetNode(kind)->loaded = 1;
    HTREEITEM group = host.Add(kind, MakeNode(GTN_SERVER_GROUP, 1, "一区"), 6);
    GAME_TREE_NODE* a = MakeNode(GTN_ROOM, 10111, "新手房");
    a->capacity = 20;
    GAME_TREE_NODE* b = MakeNode(GTN_ROOM, 10112, "高手房");
    b->capacity = 20;
    // On a room record the mark means that the user is in the room. It decides whether a room's
    // count also goes to the room tab: 10111 stays out of roomTabCounts, 10112 gets in.
    b->loaded = 1;
    host.tree.GetNode(group)->loaded = 1;
    HTREEITEM roomA = host.Add(group, a, 7);
    HTREEITEM roomB = host.Add(group, b, 7);
    EXPECT_EQ(1, send(OCT_ROOM, 10111, 1, 3));
    // The load word follows from count and capacity: 3 of 20 gives 繁忙, while 20 of 20 below gives
    // 满.
    EXPECT_EQ("新手房 (繁忙)(3人)", host.Text(roomA));
    EXPECT_TRUE(host.pane.roomTabCounts.empty());
    EXPECT_EQ(1, send(OCT_ROOM, 10112, 1, 20));
    EXPECT_EQ("高手房 (满)(20人)", host.Text(roomB));
    EXPECT_EQ((std::vector<uint32_t>{10112}), host.pane.roomTabCounts);
    EXPECT_EQ(1, send(OCT_SERVER_GROUP, 0, 1, 23));
    EXPECT_EQ("一区(23人)", host.Text(group));
    // A record for an item that is not there changes nothing.
    EXPECT_EQ(1, send(OCT_ROOM, 99999, 1, 5));
    EXPECT_EQ("新手房 (繁忙)(3人)", host.Text(roomA));
    // The lookup matches id and node type together, so the id of an existing room finds nothing
    // when a group is asked for.
    EXPECT_EQ(roomB, host.tree.FindRoomItem(10112, GTN_ROOM));
    EXPECT_EQ(nullptr, host.tree.FindRoomItem(10112, GTN_SERVER_GROUP));

    // LE_ROOM_CLOSED undoes the entered-room marks.
    GAME_TREE_NODE* kindNode = host.tree.GetNode(kind);
    // Entering a room leaves marks on two records, the room's own and its kind's two levels up.
    // The event carries just the room's item, so the handler has to find the kind from there. The
    // item handle travels as an int, which works where pointers have 32 bits.
    kindNode->inRoom = 1;
    kindNode->enteredRoomId = 10112;
    host.tree.OnLobbyEvent(LE_ROOM_CLOSED, 0, 0, reinterpret_cast<int>(roomB));
    EXPECT_EQ(0, b->loaded);
    EXPECT_EQ(0u, kindNode->inRoom);
    EXPECT_EQ(0u, kindNode->enteredRoomId);
}

// The right governs the text alone: the tree still stores the 9 in the record, but formats the
// kind without the bracketed number.
TEST(GameTreeFixture, WithoutTheCountRightTextsCarryNoCounts)
{
    TreeHost host(0x20);
    host.AddRecent();
    HTREEITEM cards = host.AddCategory(1, "牌类游戏");
    HTREEITEM kind = host.AddKind(cards, 101, "斗地主");
    ONLINE_COUNT record = {OCT_KIND, 0, 0, 0, 101, 1, 9};
    host.tree.SendMessage(WM_LOBBY_EVENT, MAKEWPARAM(LEK_ONLINE_COUNTS, GAME_LIST_COUNT),
                          reinterpret_cast<LPARAM>(&record));
    EXPECT_EQ("斗地主", host.Text(kind));
    EXPECT_EQ(9u, host.tree.GetNode(kind)->onlineCount);
}

// The tree learns the home page window from a listener event and sends it WM_INDEX_NAVIGATE when
// the selection changes. Of the four selections after that event, the category and the placeholder
// send nothing, the kind sends its own page and the recent folder the local start page.
TEST(GameTreeFixture, OnlyKindsAndTheRecentFolderNavigateTheHomePage)
{
    TreeHost host;
    std::vector<std::string> navigated;
    CTestWindow home;
    // The address is copied into a string inside the handler, because the pointer in lParam need
    // not outlive the message. The list is declared before the window and so outlives it, along
    // with the handler that refers to it.
    home.OnMessage([&](UINT msg, WPARAM, LPARAM lParam, LRESULT*) {
        if (msg == WM_INDEX_NAVIGATE)
            navigated.push_back(reinterpret_cast<const char*>(lParam));
        return msg == WM_INDEX_NAVIGATE;
    });
    HTREEITEM recent = host.AddRecent();
    HTREEITEM cards = host.AddCategory(1, "牌类游戏");
    HTREEITEM kind = host.AddKind(cards, 101, "斗地主");
    host.tree.SelectItem(kind);  // before the home page is known: nothing
    g_listeners.NotifyAll(LE_HOME_PAGE_OPENED, 0, 0, reinterpret_cast<int>(home.Get()));
    EXPECT_EQ(home.Get(), host.tree.GetHomePage());
    // Moving to the category first also matters for the kind below: it is still selected from
    // before the event, and selecting the current item again would be no change and send nothing.
    host.tree.SelectItem(cards);
    host.tree.SelectItem(host.Child(kind, 0));
    host.tree.SelectItem(kind);
    host.tree.SelectItem(recent);
    EXPECT_EQ((std::vector<std::string>{"http://127.0.0.1/kind101.html", "pages\\home.html"}),
              navigated);
}

// The tree passes a move on relative to the corner of the parent's window, not of its client area.
// If the tree's corner lies 18 right of and 50 below the parent's, a move at (5, 7) arrives as
// (23, 57). The sums take the tree's window corner as its client origin, so they hold for a tree
// without a border.
TEST(GameTreeFixture, MouseMovesReachTheParentInItsWindowCoordinates)
{
    TreeHost host;
    std::vector<std::pair<WPARAM, POINT>> moves;
    host.parent.OnMessage([&](UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
        if (msg == WM_LOBBY_EVENT) {
            *result = 1;
            return true;
        }
        if (msg == WM_MOUSEMOVE)
            moves.push_back({wParam, POINT{FX_X_LPARAM(lParam), FX_Y_LPARAM(lParam)}});
        // The move is just noted, and false leaves it to the normal handling; the lobby event
        // above is answered with 1 and ends there.
        return false;
    });
    host.tree.MoveWindow(10, 20, 200, 300);
    RECT tree, parent;
    GetWindowRect(host.tree.m_hWnd, &tree);
    GetWindowRect(host.parent.Get(), &parent);
    // MK_SHIFT is there to show that the key flags in wParam arrive unchanged along with the
    // converted point.
    host.tree.SendMessage(WM_MOUSEMOVE, MK_SHIFT, MAKELPARAM(5, 7));
    ASSERT_EQ(1u, moves.size());
    EXPECT_EQ(static_cast<WPARAM>(MK_SHIFT), moves[0].first);
    EXPECT_EQ(5 + tree.left - parent.left, moves[0].second.x);
    EXPECT_EQ(7 + tree.top - parent.top, moves[0].second.y);
    // Outside the parent's window area nothing is passed on.
    host.tree.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 2000));
    EXPECT_EQ(1u, moves.size());
}

TEST(GameTreeFixture, ClearingRemovesTheProgramIconsAndEveryItem)
{
    TreeHost host;
    host.AddRecent();
    HTREEITEM cards = host.AddCategory(1, "牌类游戏");
    host.AddKind(cards, 101, "斗地主", host.AddSquare(RGB(1, 2, 3)));
    host.AddKind(cards, 102, "升级", host.AddSquare(RGB(4, 5, 6)));
    // Nine images belong to the pane, with indexes 0 to 8, and the two program icons bring the
    // list to 11. Clearing must take away those two and keep the nine, since other items are drawn
    // by those fixed indexes.
    ASSERT_EQ(11, ImageList_GetImageCount(host.images));
    host.tree.DeleteAllNodes();
    EXPECT_EQ(9, ImageList_GetImageCount(host.images));
    EXPECT_EQ(0, host.tree.GetCount());
    // Destroying the tree leaves the pane's nine images in their list.
    host.tree.DestroyWindow();
    EXPECT_EQ(9, ImageList_GetImageCount(host.images));
}

// ---- Drawing ----

struct Painted {
    // Pixels are stored row by row from the top, which PrintTree's loops must keep to. With a
    // width of 200, At(3, 2) reads index 403. The caller keeps x and y inside the client area, as
    // At checks no range.
    std::vector<COLORREF> pixels;
    int width = 0;
    COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

// Draws the tree into a memory bitmap through WM_PRINTCLIENT and copies out each pixel, so the
// result does not depend on the window being visible or uncovered. It is a snapshot: after a
// change to the tree it has to be taken again.
Painted PrintTree(CSkinTreeCtrl& tree)
{
    CRect client = tree.GetClientRect();
    Painted out;
    out.width = client.Width();
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made from the screen's DC because a new memory DC holds a monochrome bitmap,
    // and one compatible with it would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.Width(), client.Height());
    HGDIOBJ old = SelectObject(dc, bitmap);
    tree.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    for (int y = 0; y < client.Height(); ++y)
        for (int x = 0; x < client.Width(); ++x)
            out.pixels.push_back(GetPixel(dc, x, y));
    // The old bitmap goes back in first, since GDI does not delete a bitmap that is still selected
    // into a DC.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return out;
}

TEST(SkinTree, RowsAreDrawnWithTheSkinColoursBoxesAndSplitLines)
{
    TreeHost host;
    host.AddRecent();
    HTREEITEM cards = host.AddCategory(1, "牌类游戏");
    HTREEITEM kind = host.AddKind(cards, 101, "斗地主");
    host.tree.Expand(cards, TVE_EXPAND);
    // Each role gets a colour of its own, so a pixel read back tells which step of the drawing set
    // it last.
    host.tree.SetItemDefaultBkColor(RGB(250, 250, 240));
    host.tree.SetItemSelBkColor(RGB(20, 60, 200));
    host.tree.SetSplitLineColor(RGB(200, 0, 0));
    host.tree.SetInnerLineColor(RGB(0, 200, 0));
    host.tree.SelectItem(cards);
    RECT cardsRow, kindRow, kindText;
    ASSERT_TRUE(host.tree.GetItemRect(cards, &cardsRow, false));
    ASSERT_TRUE(host.tree.GetItemRect(kind, &kindRow, false));
    ASSERT_TRUE(host.tree.GetItemRect(kind, &kindText, true));
    Painted p = PrintTree(host.tree);
    // Three pixels in from the right edge lies beyond text, icon and box, so what is read there is
    // background or a line.
    const int right = cardsRow.right - 3;
    // The selected folder: its background, inner lines, split line.
    EXPECT_EQ(RGB(20, 60, 200), p.At(right, cardsRow.top + 5));
    // In a selected row 20 pixels high, the inner lines lie at 0 and 18 and the split line at 19,
    // so the lower inner line sits directly above the split line.
    EXPECT_EQ(RGB(0, 200, 0), p.At(right, cardsRow.top));
    EXPECT_EQ(RGB(0, 200, 0), p.At(right, cardsRow.bottom - 2));
    EXPECT_EQ(RGB(200, 0, 0), p.At(right, cardsRow.bottom - 1));
    // The kind, neither selected nor hovered: plain, no inner lines, still
    // the split line.
    EXPECT_EQ(RGB(250, 250, 240), p.At(right, kindRow.top + 5));
    EXPECT_EQ(RGB(250, 250, 240), p.At(right, kindRow.top));
    EXPECT_EQ(RGB(200, 0, 0), p.At(right, kindRow.bottom - 1));
    // Its icon (image 8) at text left - 19 and its box with a plus.
    const int h = kindText.bottom - kindText.top;
    // The icon is 16 by 16 and centred on the text's height, and the point read is its middle.
    // With a text height of 20 that is 2 + 8 = 10 pixels below the top.
    EXPECT_EQ(RGB(240, 40, 90), p.At(kindText.left - 19 + 8, kindText.top + (h - 16) / 2 + 8));
    // The box is 9 by 9, so its middle is at offset 4 both ways. Offset (4, 2) lies on the upright
    // stroke alone, which is what tells a plus from a minus.
    const int bx = kindText.left - 34, by = kindText.top + (h - 9) / 2;
    EXPECT_EQ(RGB(0, 0, 0), p.At(bx, by + 4));      // the box's left edge
    EXPECT_EQ(RGB(0, 0, 0), p.At(bx + 4, by + 4));  // minus ...
    EXPECT_EQ(RGB(0, 0, 0), p.At(bx + 4, by + 2));  // ... and plus
    host.tree.Expand(kind, TVE_EXPAND);
    // Opening the kind adds rows below it and leaves its own row in place, so bx and by still
    // point at the same box.
    Painted open = PrintTree(host.tree);
    EXPECT_EQ(RGB(0, 0, 0), open.At(bx + 4, by + 4));
    EXPECT_NE(RGB(0, 0, 0), open.At(bx + 4, by + 2));  // a minus only
}

TEST(SkinTree, OnlyCategoryFolderTextsAreBold)
{
    TreeHost host;
    HFONT font = host.tree.GetFolderFont();
    ASSERT_NE(nullptr, font);
    LOGFONTA face = {};
    ASSERT_NE(0, GetObjectA(font, sizeof face, &face));
    // A negative height asks for characters 12 pixels tall without the leading; 700 is the bold
    // weight, and 32 is the swiss family with default pitch.
    EXPECT_EQ(-12, face.lfHeight);
    EXPECT_EQ(700, face.lfWeight);
    EXPECT_STREQ("宋体", face.lfFaceName);
    EXPECT_EQ(32, face.lfPitchAndFamily);

    host.AddRecent();
    HTREEITEM cards = host.AddCategory(1, "牌类游戏");
    HTREEITEM kind = host.AddKind(cards, 101, "牌类游戏");  // the same text, not bold
    host.tree.Expand(cards, TVE_EXPAND);
    // Plain black makes the text countable, as ink below counts exact black pixels and passes over
    // softened edges.
    host.tree.SetTextColor(RGB(0, 0, 0));
    RECT a, b;
    ASSERT_TRUE(host.tree.GetItemRect(cards, &a, true));
    ASSERT_TRUE(host.tree.GetItemRect(kind, &b, true));
    Painted p = PrintTree(host.tree);
    // Counts the black pixels in the first 60 columns of the item's text. Both texts begin with
    // the same characters, so a clear surplus, here more than 10, can come only from heavier
    // strokes.
    auto ink = [&](const RECT& r) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.left + 60; ++x)
                n += p.At(x, y) == RGB(0, 0, 0);
        return n;
    };
    EXPECT_GT(ink(a), ink(b) + 10);
}

// ---- Against the real core ----

uint32_t Calls(const char* function)
{
    // The count covers the whole log so far, setup included, so tests take it before a step and
    // compare the difference.
    uint32_t n = 0;
    for (uint32_t i = 0; i < MRLT_GetLogCount(); ++i) {
        MRLT_LOG_ENTRY entry;
        if (MRLT_GetLogEntry(i, &entry) && strcmp(entry.function, function) == 0)
            ++n;
    }
    return n;
}

// Runs the tree against a logged-in core. The host is built before SetUp and outlives TearDown, so
// its windows exist for login and logout alike. The kinds start unloaded, each with a placeholder
// below it, and it is left to the tests to open them.
class GameTreeOnCore : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::ResetQuietStandIn();
        testsupport::LoginSetup login(host.parent.Get());
        ASSERT_EQ(0u, LC_Login(&login.request));
        // The tree reads the user's rights from this context when it formats texts, so it has to
        // be filled before the first item is added.
        ASSERT_EQ(0u, LC_GetLoginInfoEx(&host.context.loginInfo, host.parent.Get()));
        // The game list the login flow reads; the core keys group counts by it.
        GAME_KIND_LIST kinds = {};
        ASSERT_EQ(0u, LC_EnumGameKinds(&kinds, host.parent.Get()));
        // The entries belong to the caller and are released at once; the call is made for what the
        // core remembers from it.
        free(kinds.entries);
        recent = host.AddRecent();
        cards = host.AddCategory(1, "牌类游戏");
        kind = host.AddKind(cards, 101, "斗地主");
        host.AddKind(cards, 102, "升级");
    }
    void TearDown() override
    {
        // This runs even if an assertion ended SetUp or the test early, so the tree may be partly
        // filled or already empty here.
        host.tree.DeleteAllNodes();
        LC_Logout(host.parent.Get());
        MRLT_Reset();
    }

    TreeHost host;
    HTREEITEM recent = nullptr, cards = nullptr, kind = nullptr;
};

TEST_F(GameTreeOnCore, DemoSeesCountsExpandingTwiceQueriesOnceAndRoomsCarryLoadWords)
{
    EXPECT_EQ(0xA0u, host.context.loginInfo.login.rightsLow);
    const uint32_t before = Calls("MRL_EnumGameServer");
    host.Open(kind);
    EXPECT_EQ(before + 1, Calls("MRL_EnumGameServer"));
    EXPECT_EQ((std::vector<std::string>{"斗地主一区(0人)"}), host.ChildTexts(kind));
    EXPECT_EQ(1, host.tree.GetNode(kind)->loaded);
    // The second opening finds the kind marked as loaded and shows the items it has, so the call
    // count stays at one above the start.
    host.Close(kind);
    host.Open(kind);
    EXPECT_EQ(before + 1, Calls("MRL_EnumGameServer"));

    HTREEITEM group = host.Child(kind, 0);
    int image = -1, selected = -1;
    ASSERT_TRUE(host.tree.GetItemImage(group, &image, &selected));
    EXPECT_EQ(6, image);
    const uint32_t roomsBefore = Calls("MRL_EnumGameRoom2Ex");
    host.Open(group);
    EXPECT_EQ(roomsBefore + 1, Calls("MRL_EnumGameRoom2Ex"));
    // Both servers of group 1 serve the kind's rooms.
    EXPECT_EQ((std::vector<std::string>{"新手房 (空闲)(0人)", "高手房 (空闲)(0人)",
                                        "积分房 (空闲)(0人)"}),
              host.ChildTexts(group));
    HTREEITEM room = host.Child(group, 0);
    const GAME_TREE_NODE* node = host.tree.GetNode(room);
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(300u, node->capacity);
    EXPECT_EQ(60u, node->tableCount);
    EXPECT_EQ(1u, node->beanRoom);
    EXPECT_STREQ("games\\g\\g.exe", node->programPath);
    ASSERT_TRUE(host.tree.GetItemImage(room, &image, &selected));
    EXPECT_EQ(7, image);
    EXPECT_EQ(room, host.tree.FindRoomItem(10111, GTN_ROOM));
}

TEST_F(GameTreeOnCore, AFailedLoadShowsTheFailureTextAndTheNextOpeningRetries)
{
    MRLT_ANSWER failure = {3, 5, nullptr, 0, nullptr, 0, 0};
    MRLT_PushAnswer("MRL_EnumGameServer", &failure);
    const uint32_t before = Calls("MRL_EnumGameServer");
    host.Open(kind);
    EXPECT_EQ((std::vector<std::string>{kTreeLoadFailedText}), host.ChildTexts(kind));
    // A failed load must leave the mark at 0, because the mark is what keeps a later opening from
    // asking the core again.
    EXPECT_EQ(0, host.tree.GetNode(kind)->loaded);
    host.Close(kind);
    host.Open(kind);
    EXPECT_EQ(before + 2, Calls("MRL_EnumGameServer"));
    EXPECT_EQ((std::vector<std::string>{"斗地主一区(0人)"}), host.ChildTexts(kind));
}

TEST_F(GameTreeOnCore, AKindOpenedUnderTheRecentFolderLoadsInItsCategoryAndBothAgree)
{
    // The copy is made while the kind is unloaded, so both items share one record and each has its
    // own placeholder. The load then has to replace both placeholders.
    HTREEITEM recentKind = host.tree.CopyBranch(kind, recent, TVI_LAST);
    host.tree.Expand(recent, TVE_EXPAND);
    host.Open(recentKind);
    EXPECT_EQ(1, host.pane.Count(OC_TREE_ACTION, TA_LOAD_GROUPS));
    EXPECT_EQ(2, host.pane.Count(OC_MIRROR_GROUPS, 101));
    EXPECT_EQ((std::vector<std::string>{"斗地主一区(0人)"}), host.ChildTexts(kind));
    EXPECT_EQ(host.ChildTexts(kind), host.ChildTexts(recentKind));
    // The pointers are compared, not the texts: both branches must hold the very same group
    // record, so that a count written once serves both.
    EXPECT_EQ(host.tree.GetNode(host.Child(kind, 0)), host.tree.GetNode(host.Child(recentKind, 0)));

    // One level down it works the same way: opening the group in the copy asks the owner once to
    // load the rooms, and the three rooms appear in both branches.
    host.Open(host.Child(recentKind, 0));
    EXPECT_EQ(1, host.pane.Count(OC_TREE_ACTION, TA_LOAD_ROOMS));
    EXPECT_EQ(3u, host.ChildTexts(host.Child(kind, 0)).size());
    EXPECT_EQ(host.ChildTexts(host.Child(kind, 0)), host.ChildTexts(host.Child(recentKind, 0)));

    // A failure mirrors the failure placeholder.
    HTREEITEM other = host.pane.CategoryKind(102);
    HTREEITEM recentOther = host.tree.CopyBranch(other, recent, TVI_LAST);
    MRLT_ANSWER failure = {3, 5, nullptr, 0, nullptr, 0, 0};
    // Kind 102 has not been opened yet, so the opening below is sure to reach the core and take
    // this failure.
    MRLT_PushAnswer("MRL_EnumGameServer", &failure);
    host.Open(recentOther);
    EXPECT_EQ((std::vector<std::string>{kTreeLoadFailedText}), host.ChildTexts(recentOther));
    EXPECT_EQ((std::vector<std::string>{kTreeLoadFailedText}), host.ChildTexts(other));
}

// The core pumps messages while a load waits: the group folded and opened
// again meanwhile is not loaded a second time.
TEST_F(GameTreeOnCore, OpeningAGroupAgainWhileItsRoomsLoadLoadsThemOnce)
{
    host.Open(kind);
    HTREEITEM group = host.Child(kind, 0);
    MRLT_SetLatency("MRL_EnumGameRoom2Ex", 300);
    const uint32_t before = Calls("MRL_EnumGameRoom2Ex");
    host.tree.SelectItem(group);
    // The two posted keys wait in the queue while the sent one goes straight to the tree and
    // starts the load. During the 300 ms wait the core's pumping delivers them: left folds the
    // group, right opens it again in the middle of its own load.
    host.tree.PostMessage(WM_KEYDOWN, VK_LEFT, 0);
    host.tree.PostMessage(WM_KEYDOWN, VK_RIGHT, 0);
    host.tree.SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
    // Handles any key still queued after the load, so that a second load started by it would be
    // counted too.
    DrainMessages();
    EXPECT_EQ(before + 1, Calls("MRL_EnumGameRoom2Ex"));
    EXPECT_EQ(3u, host.ChildTexts(group).size());
}

// A rebuild while a load waits (the core pumps messages meanwhile): the
// finished load touches nothing of the tree that is gone.
CGameTreeCtrl* g_clearedTree = nullptr;
// A timer callback gets no pointer of its own, so the tree comes through the global. The timer is
// stopped first, so the tree is cleared once even though the load goes on pumping messages.
void CALLBACK ClearTree(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    g_clearedTree->DeleteAllNodes();
}

TEST_F(GameTreeOnCore, ALoadThatOutlivesTheTreesRebuildWritesNothing)
{
    host.Open(kind);
    HTREEITEM group = host.Child(kind, 0);
    MRLT_SetLatency("MRL_EnumGameRoom2Ex", 400);
    g_clearedTree = &host.tree;
    // From here on freed blocks are held back, so a late write by the load into a freed record can
    // be found by StopAndCheck.
    quarantine::Start();
    SetTimer(nullptr, 0, 50, &ClearTree);
    // The timer fires after 50 ms, well inside the 400 ms wait, and removes the item being loaded.
    // When this returns, group is a dead handle and must not be used again.
    host.Open(group);
    size_t kept = 0;
    EXPECT_TRUE(quarantine::StopAndCheck(&kept));
    // Without a freed block the check above would prove nothing; a count above zero shows that the
    // clearing took place while blocks were being kept.
    EXPECT_GT(kept, 0u);
    EXPECT_EQ(0, host.tree.GetCount());
}

// Every record the tree made or was given is freed exactly once.
TEST_F(GameTreeOnCore, EveryRecordIsFreedOnce)
{
    // Copied before anything is loaded, so the later loads have to be mirrored into the copy and
    // many records end up with two items.
    host.tree.CopyBranch(cards, recent, TVI_LAST);
    host.Open(kind);
    host.Open(host.Child(kind, 0));
    std::vector<void*> records;
    // Walks siblings and their children depth first. Placeholders have no record and are skipped,
    // while a shared record is gathered once per item that shows it.
    std::function<void(HTREEITEM)> collect = [&](HTREEITEM first) {
        for (HTREEITEM i = first; i; i = host.tree.GetNextSiblingItem(i)) {
            if (GAME_TREE_NODE* n = host.tree.GetNode(i))
                records.push_back(n);
            collect(host.tree.GetChildItem(i));
        }
    };
    collect(host.tree.GetRootItem());
    // Sorting brings equal pointers together so that unique can drop the repeats, leaving one
    // entry per record however many items share it.
    std::sort(records.begin(), records.end());
    records.erase(std::unique(records.begin(), records.end()), records.end());
    // Recent folder, its folder copy, category, two kinds, a group, three rooms.
    EXPECT_EQ(9u, records.size());
    quarantine::Start();
    host.tree.DeleteAllNodes();
    std::map<void*, int> freed;
    // The number is read once before the loop. It can exceed the size of the block table, so the
    // loop stops at kMaxBlocks as well.
    const size_t n = quarantine::g_count.load();
    for (size_t i = 0; i < n && i < quarantine::kMaxBlocks; ++i)
        ++freed[quarantine::g_blocks[i].p];
    size_t kept = 0;
    EXPECT_TRUE(quarantine::StopAndCheck(&kept));
    // A record missing from the list counts as 0 and one freed twice as 2, so either fails. Held
    // blocks are not handed out again, so an address cannot turn up twice through reuse.
    for (void* record : records)
        EXPECT_EQ(1, freed[record]) << record;
    EXPECT_EQ(0, host.tree.GetCount());
}

}  // namespace
