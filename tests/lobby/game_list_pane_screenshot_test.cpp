// The main frame on a real display after a demo login: the game-list pane
// with the personal-info strip, a kind opened to its rooms with live
// counts, one room selected and another row under the mouse; saved as
// build/artifacts/game_list_pane.png for a person to look at.
#include "core/lobby/lobby_api.h"
#include "lobby/main_frame.h"
#include "outside/glazel/include/glazel_controls.h"
#include "outside/mirelle/include/mirelle.h"
#include "rooms/game_tree_node.h"
#include "rooms/left_pane.h"
#include "rooms/skin_tree.h"
#include "shell/lobby_message.h"
#include "tests/shell/skin_theme_fixture.h"
#include "tests/support/demo_login.h"
#include "tests/support/screenshot.h"
#include "tests/support/unique_name.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <string>

namespace {

// Drives a real CMainFrame through login, tree navigation, an online refresh and a hover, then
// checks both the tree's state and the captured pixels. KindItem finds a kind's row and Open
// expands it; each opened level supplies the handle for the next, from kind to group to room.
// Selection and hover have to be in place before the capture, because the colour checks read those
// same rows from the image. The message box hook and the Mirelle state outlive the frame, so they
// are put back after its block ends.
const auto* g_theme = ::testing::AddGlobalTestEnvironment(new CControlsThemeEnvironment);

// Answers at once with IDOK, so no modal box waits for a click and stalls the run.
int QuietBox(HWND, const char*, const char*, UINT)
{
    return IDOK;
}

// Searches the folders and their direct children, returning null when no kind matches. The first
// root is the recently played folder, whose items can carry the same records as the category
// items, so a match there is passed over.
HTREEITEM KindItem(HWND tree, uint32_t id)
{
    for (HTREEITEM folder = TreeView_GetRoot(tree); folder;
         folder = TreeView_GetNextSibling(tree, folder))
        for (HTREEITEM kind = TreeView_GetChild(tree, folder); kind;
             kind = TreeView_GetNextSibling(tree, kind)) {
            TVITEMA item = {};
            item.mask = TVIF_PARAM;
            item.hItem = kind;
            TreeView_GetItem(tree, &item);
            const auto* node = reinterpret_cast<const GAME_TREE_NODE*>(item.lParam);
            if (node && node->type == GTN_KIND && node->id == id &&
                folder != TreeView_GetRoot(tree))
                return kind;
        }
    return nullptr;
}

// The tree applies VK_RIGHT to its selected item, so the selection has to come first. SendMessageA
// returns after the key is handled, which lets the caller read the children straight away.
void Open(HWND tree, HTREEITEM item)
{
    TreeView_SelectItem(tree, item);
    SendMessageA(tree, WM_KEYDOWN, VK_RIGHT, 0);
}

TEST(GameListPaneScreenshot, KindOpenedToRoomsWithCountsHoverAndSelection)
{
    g_skinListeners.SetUiThreadId(GetCurrentThreadId());
    testsupport::ResetQuietStandIn();
    std::string folder = testsupport::NewTempFolder("game_list_pane_shot");
    ASSERT_FALSE(folder.empty());
    LobbyMessageBoxFn previousBox = SetLobbyMessageBox(&QuietBox);
    // Declared outside the block so that the buffer outlives the frame that is given its address.
    char advert[256] = {};
    {
        CMainFrame frame;
        // The folder name ends in a separator, which is cut off here; the full form is kept for
        // the removal at the end.
        frame.SetProgramFolder(folder.substr(0, folder.size() - 1));
        frame.SetAdviseUrlBuffer(advert);
        ASSERT_TRUE(frame.LoadFrame(128, WS_OVERLAPPEDWINDOW));
        frame.SetWindowPos(HWND_TOPMOST, 0, 0, 900, 640, SWP_NOACTIVATE);
        testsupport::LoginSetup login(frame.m_hWnd);
        ASSERT_EQ(0u, LC_Login(&login.request));
        ASSERT_EQ(0u, frame.OnLoggedIn(frame.m_hWnd));
        frame.ShowWindow(SW_SHOWNOACTIVATE);
        // The home tab starts with the game-list column folded away; it is
        // unfolded as a double click on the splitter's bar does.
        CSkinSplitWnd* splitter = frame.GetContentWnd().GetSheet().GetSplitter();
        ASSERT_NE(nullptr, splitter);
        // Toggle flips the state, so calling it on an open column would fold it away.
        if (splitter->IsHide())
            splitter->Toggle(0, 290, FALSE);
        testsupport::PumpMessagesFor(200);

        CContentSheetLeftPane& pane = frame.GetContentWnd().GetSheet().GetLeftPane();
        CSkinTreeCtrl* tree = pane.GetGameTree();
        ASSERT_NE(nullptr, tree);
        HWND window = tree->m_hWnd;
        HTREEITEM kind = KindItem(window, 101);
        ASSERT_NE(nullptr, kind);
        Open(window, kind);
        HTREEITEM group = TreeView_GetChild(window, kind);
        // An unopened kind holds one placeholder child without a record, so a non-null node shows
        // that real rows have replaced it.
        ASSERT_NE(nullptr, tree->GetNode(group));
        Open(window, group);
        HTREEITEM room = TreeView_GetChild(window, group);
        ASSERT_NE(nullptr, tree->GetNode(room));
        HTREEITEM second = TreeView_GetNextSibling(window, room);
        ASSERT_NE(nullptr, second);

        // Live counts: the world moves and the refresh (as the frame runs
        // it) brings the rooms' numbers into the tree.
        MRLT_SetWorldActivity(1);
        // Each poll starts another refresh, since one refresh may still bring a zero count for
        // this room.
        EXPECT_TRUE(testsupport::PumpUntil([&] {
            LC_StartOnlineRefresh(window, frame.m_hWnd);
            return tree->GetNode(room)->onlineCount > 0;
        }));
        MRLT_SetWorldActivity(0);

        TreeView_SelectItem(window, room);
        RECT row;
        ASSERT_TRUE(tree->GetItemRect(second, &row, false));
        POINT at = {row.left + 60, (row.top + row.bottom) / 2};
        POINT screen = at;
        ClientToScreen(window, &screen);
        // The real cursor and the message must name the same spot: SetCursorPos takes screen
        // coordinates, WM_MOUSEMOVE client ones.
        SetCursorPos(screen.x, screen.y);
        SendMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
        testsupport::PumpMessagesFor(600);
        EXPECT_EQ(second, tree->GetHoverItem());
        EXPECT_EQ(room, TreeView_GetSelection(window));
        std::string text(256, '\0');
        TVITEMA item = {};
        item.mask = TVIF_TEXT;
        item.hItem = room;
        item.pszText = &text[0];
        item.cchTextMax = 256;
        TreeView_GetItem(window, &item);
        EXPECT_NE(std::string::npos, std::string(text.c_str()).find("人)")) << text.c_str();

        testsupport::Screenshot shot;
        ASSERT_TRUE(testsupport::CaptureWindow(frame.m_hWnd, shot));
        ASSERT_TRUE(testsupport::SavePng(shot, testsupport::ArtifactFolder() + "game_list_pane.png"));
        // The selected and the hovered rows in the theme's colours.
        RECT frameRect, treeRect, selected;
        GetWindowRect(frame.m_hWnd, &frameRect);
        GetWindowRect(window, &treeRect);
        ASSERT_TRUE(tree->GetItemRect(room, &selected, false));
        // Image coordinates start at the frame's corner, so tree coordinates are shifted by the
        // distance between the two windows. With the tree's left at 210, the frame's at 200 and
        // the row's right at 250, x is 252.
        int x = treeRect.left - frameRect.left + selected.right - 8;
        int ySelected = treeRect.top - frameRect.top + (selected.top + selected.bottom) / 2;
        int yHover = treeRect.top - frameRect.top + (row.top + row.bottom) / 2;
        EXPECT_TRUE(testsupport::Near(shot.At(x, ySelected), RGB(0xC9, 0xDB, 0xF0)));
        EXPECT_TRUE(testsupport::Near(shot.At(x, yHover), RGB(0xE6, 0xEF, 0xFA)));

        frame.Logout(nullptr);
        frame.DestroyWindow();
    }
    // A WM_QUIT left in the thread's queue would end the message loop of a later test.
    MSG quit;
    while (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) { }
    SetLobbyMessageBox(previousBox);
    MRLT_Reset();
    testsupport::RemoveFolderTree(folder);
}

}  // namespace
