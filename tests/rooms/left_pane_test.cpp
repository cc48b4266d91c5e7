// The game-list pane made alone in a host window with the default theme:
// the caption by the rights word whatever totals arrive, which owner calls
// reach the content window's callback, and the layout from the theme's
// "outlookmargin" and "bottomoffset".
#include "rooms/left_pane.h"
#include "rooms/skin_tree.h"
#include "tests/shell/skin_theme_fixture.h"
#include "tests/support/game_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Creates the game-list pane in a plain popup window and checks its caption, the calls it passes
// on, its layout and its tree. Make stores the rights in the user context, creates host and pane,
// connects the recording owner and gives the pane its test size; the tests then call OnOwnerCall
// or OnLobbyEvent and read the result from the windows. The theme environment registered here
// applies to the whole test program, and the expected pixel and image numbers depend on it.
const auto* g_theme = ::testing::AddGlobalTestEnvironment(new CControlsThemeEnvironment);

struct Call {
    int kind, code, param;
    bool operator==(const Call& other) const
    {
        return kind == other.kind && code == other.code && param == other.param;
    }
};

// Answers 70 plus the kind, a value the pane would not produce itself. A returned 73 therefore
// proves that a call of kind 3 reached the owner and that its answer came back.
class RecordingOwner : public COwnerCallback {
public:
    std::vector<Call> calls;
    int OnOwnerCall(int kind, int code, int param) override
    {
        calls.push_back({kind, code, param});
        return 70 + kind;
    }
};

class LeftPaneTest : public ::testing::Test {
protected:
    // The rights must be in the context before the pane is created, because the caption is checked
    // without a further event. The owner is connected after creation, so calls made during
    // creation are not recorded.
    void Make(uint32_t rights)
    {
        g_skinListeners.SetUiThreadId(GetCurrentThreadId());
        m_context.loginInfo.login.rightsLow = rights;
        ASSERT_TRUE(m_host.Create(nullptr, "pane host", WS_POPUP | WS_CLIPCHILDREN,
                                  CRect(10, 10, 310, 610), nullptr, 0));
        m_pane.SetUserContext(&m_context);
        ASSERT_TRUE(m_pane.Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                                  CRect(0, 0, 20, 20), m_host.m_hWnd, 1));
        m_pane.SetOwner(&m_owner);
        // The layout test's numbers follow from this size, 290 by 600, and not from the 20 by 20
        // used at creation.
        m_pane.MoveWindow(0, 0, 290, 600);
    }
    // Destroying the host also destroys its child windows. The check is needed because the caption
    // test destroys the host itself at the end of every case.
    void TearDown() override
    {
        if (m_host.IsWindow())
            m_host.DestroyWindow();
    }
    // MapWindowPoints treats the rectangle as two corner points, hence the count of 2; the null
    // source window stands for screen coordinates.
    CRect InPane(HWND window)
    {
        CRect rect;
        ::GetWindowRect(window, &rect);
        ::MapWindowPoints(nullptr, m_pane.m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }

    // The pane is given the addresses of the context and the owner. Both are declared before it,
    // so they are destroyed after it.
    LOBBY_USER_CONTEXT m_context = {};
    RecordingOwner m_owner;
    CWnd m_host;
    CContentSheetLeftPane m_pane;
};

TEST_F(LeftPaneTest, CaptionShowsTheTotalOnlyWithRightsBit80)
{
    // What counts is the bit, not the whole word: 0xA0 contains 0x80 and shows the total, while
    // 0x20 does not and keeps the fixed caption when a total arrives.
    const struct {
        uint32_t rights;
        const char* before;
        const char* after;
    } cases[] = {
        {0x80, "同时在线人数:0", "同时在线人数:42"},
        {0xA0, "同时在线人数:0", "同时在线人数:42"},
        {0x20, "游戏列表", "游戏列表"},
        {0, "游戏列表", "游戏列表"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rights);
        Make(c.rights);
        EXPECT_EQ(CString(c.before), m_pane.GetOutlookBar().GetFolderText(0));
        EXPECT_EQ(0, m_pane.OnOwnerCall(OC_ONLINE_TOTAL, 0, 42));
        EXPECT_EQ(CString(c.after), m_pane.GetOutlookBar().GetFolderText(0));
        EXPECT_TRUE(m_owner.calls.empty());
        // Make creates windows on the same host and pane objects in the next case, so the old
        // windows have to go first.
        m_host.DestroyWindow();
    }
}

TEST_F(LeftPaneTest, TreeCallsStayInThePaneOthersReachTheContentWindow)
{
    Make(0x80);
    // The tree's own business: answered 0 here, nothing passed on.
    EXPECT_EQ(0, m_pane.OnOwnerCall(OC_TREE_ACTION, TA_LOAD_GROUPS, 101));
    // The address of this structure travels as an int, which holds a whole pointer only in a
    // 32-bit build. The structure must stay alive until the call returns.
    TREE_GROUP_IDS ids = {101, 1};
    EXPECT_EQ(0, m_pane.OnOwnerCall(OC_TREE_ACTION, TA_LOAD_ROOMS, reinterpret_cast<int>(&ids)));
    EXPECT_EQ(0, m_pane.OnOwnerCall(OC_MIRROR_GROUPS, 101, 0));
    EXPECT_EQ(0, m_pane.OnOwnerCall(OC_MIRROR_ROOMS, reinterpret_cast<int>(&ids), 0));
    EXPECT_TRUE(m_owner.calls.empty());
    // Closing a room (kind 3, code 5) and room tabs go on with their answer.
    EXPECT_EQ(73, m_pane.OnOwnerCall(OC_TREE_ACTION, TA_CLOSE_ROOM, 33));
    EXPECT_EQ(71, m_pane.OnOwnerCall(OC_ROOM_TAB, 4, 77));
    // The close call went in as OC_TREE_ACTION and comes out as OC_CLOSE_ROOM with its code and
    // parameter kept; the room tab call passes unchanged.
    EXPECT_EQ((std::vector<Call>{{OC_CLOSE_ROOM, TA_CLOSE_ROOM, 33}, {OC_ROOM_TAB, 4, 77}}),
              m_owner.calls);
    EXPECT_EQ(m_pane.GetGameTreeWnd(), m_pane.GetGameTree()->m_hWnd);
    EXPECT_NE(nullptr, m_pane.GetGameTreeWnd());
}

TEST_F(LeftPaneTest, StripOnTopAndTheBarBelowItWithinTheThemesMargins)
{
    Make(0);
    // The default theme: "outlookmargin:2", "bottomoffset:2"; the strip
    // takes its picture's height.
    CRect strip = InPane(m_pane.GetPopUp().m_hWnd);
    CRect host = InPane(m_pane.GetPanelHost().m_hWnd);
    EXPECT_EQ(CRect(3, 0, 290, 62), strip);
    // The bottom edge is the pane's height less the theme's offset: 600 - 2 = 598.
    EXPECT_EQ(CRect(3, 67, 290, 598), host);
    CRect bar;
    ::GetWindowRect(m_pane.GetOutlookBar().m_hWnd, &bar);
    ::MapWindowPoints(nullptr, m_pane.GetPanelHost().m_hWnd, reinterpret_cast<POINT*>(&bar), 2);
    // The panel host is 290 - 3 = 287 wide and 598 - 67 = 531 high, so a margin of 2 on every side
    // puts the bar at 2, 2, 285, 529.
    EXPECT_EQ(CRect(2, 2, host.Width() - 2, host.Height() - 2), bar);
    // The tree fills the bar's folder below its caption.
    EXPECT_EQ(m_pane.GetOutlookBar().m_hWnd, ::GetParent(m_pane.GetGameTreeWnd()));
    RECT caption;
    ASSERT_TRUE(m_pane.GetOutlookBar().GetFolderRect(0, &caption));
    CRect tree;
    ::GetWindowRect(m_pane.GetGameTreeWnd(), &tree);
    ::MapWindowPoints(nullptr, m_pane.GetOutlookBar().m_hWnd, reinterpret_cast<POINT*>(&tree), 2);
    EXPECT_EQ(caption.bottom, tree.top);
    EXPECT_EQ(bar.Height(), tree.bottom);
    EXPECT_EQ(22, TreeView_GetItemHeight(m_pane.GetGameTreeWnd()));
}

struct ItemView {
    std::string text;
    int image;
    bool expanded;
};

// An item that cannot be read gives a text and image that no expectation uses, so the test fails
// with a readable difference.
ItemView ViewOf(HWND tree, HTREEITEM item)
{
    char text[128] = {};
    TVITEMA tv = {};
    tv.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_STATE;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = sizeof text;
    // The control reports just the state bits named in this mask; without it the expanded flag
    // would not be dependable.
    tv.stateMask = TVIS_EXPANDED;
    if (!TreeView_GetItem(tree, &tv))
        return {"(no item)", -1, false};
    return {text, tv.iImage, (tv.state & TVIS_EXPANDED) != 0};
}

// A null parent selects the root level. The items come in display order, which the tests use as
// indexes.
std::vector<HTREEITEM> ChildrenOf(HWND tree, HTREEITEM parent)
{
    std::vector<HTREEITEM> items;
    for (HTREEITEM item = parent ? TreeView_GetChild(tree, parent) : TreeView_GetRoot(tree); item;
         item = TreeView_GetNextSibling(tree, item))
        items.push_back(item);
    return items;
}

TEST_F(LeftPaneTest, FixtureListsBuildTheFoldersAndTheirImages)
{
    Make(0);
    HWND tree = m_pane.GetGameTreeWnd();
    GAME_KIND_ENTRY entries[2] = {};
    entries[0].category = 1;
    entries[0].kindId = 7;
    lstrcpynA(entries[0].programPath, testsupport::ProgramFolder().append("gameclient.exe").c_str(),
              sizeof entries[0].programPath);
    lstrcpynA(entries[0].name, "斗地主", sizeof entries[0].name);
    entries[1].category = 1;
    entries[1].kindId = 8;
    lstrcpynA(entries[1].programPath,
              testsupport::ProgramFolder().append("no_such_game.exe").c_str(),
              sizeof entries[1].programPath);
    lstrcpynA(entries[1].name, "无图标", sizeof entries[1].name);

    // A list with count 0 changes nothing, before and after a build.
    GAME_KIND_LIST empty = {0, entries};
    // The list's address goes through the event's int parameter, so again the whole pointer
    // survives only in a 32-bit build.
    auto send = [&](GAME_KIND_LIST* list) {
        m_pane.OnLobbyEvent(LE_LOGIN_STATE, 0, 0, static_cast<int>(reinterpret_cast<INT_PTR>(list)));
    };
    send(&empty);
    EXPECT_EQ(0u, TreeView_GetCount(tree));

    GAME_KIND_LIST list = {2, entries};
    send(&list);
    // Kept as a lambda because it runs twice: after the build, and after an empty list that must
    // leave the tree and the image count alone.
    auto check = [&] {
        // One category gives two root folders: the recently played one,
        // collapsed, then the category's, open.
        std::vector<HTREEITEM> roots = ChildrenOf(tree, nullptr);
        ASSERT_EQ(2u, roots.size());
        ItemView recent = ViewOf(tree, roots[0]);
        EXPECT_EQ("最近玩过的游戏", recent.text);
        EXPECT_EQ(5, recent.image);
        EXPECT_FALSE(recent.expanded);
        ItemView folder = ViewOf(tree, roots[1]);
        EXPECT_EQ("牌类游戏", folder.text);
        EXPECT_EQ(1, folder.image);
        EXPECT_TRUE(folder.expanded);
        std::vector<HTREEITEM> kinds = ChildrenOf(tree, roots[1]);
        ASSERT_EQ(2u, kinds.size());
        // The demo client's own icon is appended after the nine library
        // images; a program without one gets image 8.
        ItemView withIcon = ViewOf(tree, kinds[0]);
        EXPECT_EQ("斗地主", withIcon.text);
        EXPECT_EQ(9, withIcon.image);
        ItemView withoutIcon = ViewOf(tree, kinds[1]);
        EXPECT_EQ("无图标", withoutIcon.text);
        EXPECT_EQ(8, withoutIcon.image);
        // Nine library images, 0 to 8, plus one icon make 10. The program that does not exist adds
        // none, and neither does the second event.
        EXPECT_EQ(10, ImageList_GetImageCount(m_pane.GetTreeImages()));
        for (HTREEITEM kind : kinds) {
            std::vector<HTREEITEM> children = ChildrenOf(tree, kind);
            ASSERT_EQ(1u, children.size());
            ItemView placeholder = ViewOf(tree, children[0]);
            EXPECT_EQ("正在读取站点信息...", placeholder.text);
            EXPECT_EQ(8, placeholder.image);
        }
    };
    check();
    send(&empty);
    check();
}

}  // namespace
