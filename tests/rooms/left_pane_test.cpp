// The game-list pane made alone in a host window with the default theme:
// the caption by the rights word whatever totals arrive, which owner calls
// reach the content window's callback, and the layout from the theme's
// "outlookmargin" and "bottomoffset".
#include "rooms/left_pane.h"
#include "rooms/skin_tree.h"
#include "tests/shell/skin_theme_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const auto* g_theme = ::testing::AddGlobalTestEnvironment(new CControlsThemeEnvironment);

struct Call {
    int kind, code, param;
    bool operator==(const Call& other) const
    {
        return kind == other.kind && code == other.code && param == other.param;
    }
};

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
        m_pane.MoveWindow(0, 0, 290, 600);
    }
    void TearDown() override
    {
        if (m_host.IsWindow())
            m_host.DestroyWindow();
    }
    CRect InPane(HWND window)
    {
        CRect rect;
        ::GetWindowRect(window, &rect);
        ::MapWindowPoints(nullptr, m_pane.m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }

    LOBBY_USER_CONTEXT m_context = {};
    RecordingOwner m_owner;
    CWnd m_host;
    CContentSheetLeftPane m_pane;
};

TEST_F(LeftPaneTest, CaptionShowsTheTotalOnlyWithRightsBit80)
{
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
        m_host.DestroyWindow();
    }
}

TEST_F(LeftPaneTest, TreeCallsStayInThePaneOthersReachTheContentWindow)
{
    Make(0x80);
    // The tree's own business: answered 0 here, nothing passed on.
    EXPECT_EQ(0, m_pane.OnOwnerCall(OC_TREE_ACTION, TA_LOAD_GROUPS, 101));
    TREE_GROUP_IDS ids = {101, 1};
    EXPECT_EQ(0, m_pane.OnOwnerCall(OC_TREE_ACTION, TA_LOAD_ROOMS, reinterpret_cast<int>(&ids)));
    EXPECT_EQ(0, m_pane.OnOwnerCall(OC_MIRROR_GROUPS, 101, 0));
    EXPECT_EQ(0, m_pane.OnOwnerCall(OC_MIRROR_ROOMS, reinterpret_cast<int>(&ids), 0));
    EXPECT_TRUE(m_owner.calls.empty());
    // Closing a room (kind 3, code 5) and room tabs go on with their answer.
    EXPECT_EQ(73, m_pane.OnOwnerCall(OC_TREE_ACTION, TA_CLOSE_ROOM, 33));
    EXPECT_EQ(71, m_pane.OnOwnerCall(OC_ROOM_TAB, 4, 77));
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
    EXPECT_EQ(CRect(3, 67, 290, 598), host);
    CRect bar;
    ::GetWindowRect(m_pane.GetOutlookBar().m_hWnd, &bar);
    ::MapWindowPoints(nullptr, m_pane.GetPanelHost().m_hWnd, reinterpret_cast<POINT*>(&bar), 2);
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

}  // namespace
