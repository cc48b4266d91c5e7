// The skinned game tree on a real display against the core and the
// stand-in: a kind opened to its rooms with online counts, one room
// selected and another under the mouse, read back from the screen and
// saved as build/artifacts/game_tree.png; a double click on a room.
#include "core/lobby/lobby_core.h"
#include "tests/rooms/game_tree_host.h"
#include "tests/support/demo_login.h"
#include "tests/support/screenshot.h"
#include "tests/support/unique_name.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

namespace {

using namespace treetest;
using testsupport::PumpMessagesFor;
using testsupport::Screenshot;

class GameTreeOnDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::ResetQuietStandIn();
        SetWindowTextA(host.parent.Get(), "游戏列表");
        SetWindowPos(host.parent.Get(), HWND_TOPMOST, 60, 60, 0, 0,
                     SWP_NOSIZE | SWP_SHOWWINDOW);
        testsupport::LoginSetup login(host.parent.Get());
        ASSERT_EQ(0u, LC_Login(&login.request));
        ASSERT_EQ(0u, LC_GetLoginInfoEx(&host.context.loginInfo, host.parent.Get()));
        GAME_KIND_LIST kinds = {};
        ASSERT_EQ(0u, LC_EnumGameKinds(&kinds, host.parent.Get()));
        free(kinds.entries);
        host.AddRecent();
        HTREEITEM cards = host.AddCategory(1, "牌类游戏");
        kind = host.AddKind(cards, 101, "斗地主");
        host.AddKind(cards, 102, "升级");
        HTREEITEM chess = host.AddCategory(2, "棋类游戏");
        host.AddKind(chess, 201, "中国象棋");
        host.tree.Expand(cards, TVE_EXPAND);
        host.tree.Expand(chess, TVE_EXPAND);
        host.Open(kind);
        group = host.Child(kind, 0);
        host.Open(group);
        // One refresh, so that the rooms carry the world's counts.
        ASSERT_EQ(0u, LC_StartOnlineRefresh(host.tree.m_hWnd, nullptr));
        g_core.StopOnlineRefresh();
    }
    void TearDown() override
    {
        host.tree.DeleteAllNodes();
        LC_Logout(host.parent.Get());
        MRLT_Reset();
    }

    // The item's row centre in screen coordinates.
    POINT ScreenPoint(HTREEITEM item) const
    {
        RECT text;
        host.tree.GetItemRect(item, &text, true);
        POINT at = {text.left + 6, (text.top + text.bottom) / 2};
        ClientToScreen(host.tree.m_hWnd, &at);
        return at;
    }

    TreeHost host;
    HTREEITEM kind = nullptr, group = nullptr;
};

TEST_F(GameTreeOnDisplay, RoomsWithCountsHoverAndSelection)
{
    HTREEITEM first = host.Child(group, 0);
    HTREEITEM second = host.Child(group, 1);
    ASSERT_NE(nullptr, host.tree.GetNode(second));
    EXPECT_EQ("新手房 (繁忙)(87人)", host.Text(first));  // 87 of 300
    host.tree.SelectItem(second);

    // The mouse over the first room: a move message makes it the hover item.
    RECT firstRow, secondRow;
    host.tree.GetItemRect(first, &firstRow, false);
    host.tree.GetItemRect(second, &secondRow, false);
    Screenshot shot;
    const POINT over = ScreenPoint(first);
    ASSERT_TRUE(testsupport::PumpUntil([&] {
        SetCursorPos(over.x, over.y);
        POINT client = over;
        ScreenToClient(host.tree.m_hWnd, &client);
        host.tree.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y));
        PumpMessagesFor(100);
        RECT window;
        GetWindowRect(host.tree.m_hWnd, &window);
        if (!testsupport::CaptureWindow(host.tree.m_hWnd, shot))
            return false;
        return host.tree.GetHoverItem() == first &&
            testsupport::Near(shot.At(firstRow.right - 4, firstRow.top + 6), 0xFBE8CB, 2);
    }));
    const std::string path = testsupport::ArtifactPath(".png");
    const std::string folder = path.substr(0, path.find_last_of('\\') + 1);
    ASSERT_TRUE(testsupport::SavePng(shot, folder + "game_tree.png"));

    // Hover: its background and two inner lines (white by default); the
    // selected room in the selection colours; both keep their split line.
    EXPECT_TRUE(testsupport::Near(shot.At(firstRow.right - 4, firstRow.top), 0xFFFFFF, 2));
    EXPECT_TRUE(testsupport::Near(shot.At(firstRow.right - 4, firstRow.bottom - 1), 0xDADADA, 2));
    EXPECT_TRUE(testsupport::Near(shot.At(secondRow.right - 4, secondRow.top + 6), 0xE7A441, 2));
    EXPECT_TRUE(testsupport::Near(shot.At(secondRow.right - 4, secondRow.bottom - 1), 0xDADADA, 2));
    // The mouse leaving the tree ends the hover.
    host.tree.SendMessage(WM_MOUSELEAVE);
    EXPECT_EQ(nullptr, host.tree.GetHoverItem());
}

TEST_F(GameTreeOnDisplay, ADoubleClickOnARoomAsksTheOwnerToEnterItAndOnAGroupNot)
{
    HTREEITEM room = host.Child(group, 1);
    ASSERT_NE(nullptr, host.tree.GetNode(room));
    // A tree other than the main one hands the room on; the main tree
    // enters it itself (the room-entry tests).
    host.tree.SetMainTree(false);
    auto doubleClick = [&](HTREEITEM item) {
        const POINT at = ScreenPoint(item);
        SetCursorPos(at.x, at.y);
        POINT client = at;
        ScreenToClient(host.tree.m_hWnd, &client);
        host.tree.PostMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(client.x, client.y));
        host.tree.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(client.x, client.y));
        PumpMessagesFor(50);
    };
    ASSERT_TRUE(testsupport::PumpUntil([&] {
        doubleClick(room);
        return host.pane.Count(OC_TREE_ACTION, TA_ENTER_ROOM) > 0;
    }));
    // A double click on the group only folds it.
    const int entered = host.pane.Count(OC_TREE_ACTION, TA_ENTER_ROOM);
    doubleClick(group);
    EXPECT_TRUE(testsupport::PumpUntil(
        [&] { return !(host.tree.GetItemState(group, TVIS_EXPANDED) & TVIS_EXPANDED); }));
    EXPECT_EQ(entered, host.pane.Count(OC_TREE_ACTION, TA_ENTER_ROOM));
    for (const OwnerCall& c : host.pane.calls) {
        if (c.kind == OC_TREE_ACTION && c.code == TA_ENTER_ROOM) {
            EXPECT_EQ(10112, c.param);
        }
    }
}

}  // namespace
