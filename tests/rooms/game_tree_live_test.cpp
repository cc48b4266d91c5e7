// Live online counts in the game tree: a world of its own with a short
// refresh interval and drifting counts, the core's periodic refresh aimed
// at the tree. At the end of every refresh each loaded room, group and kind
// must read what the core's enumerations report, and the recently played
// copies must agree. Runs in a program copy, where the world file is read.
#include "core/lobby/lobby_core.h"
#include "tests/rooms/game_tree_host.h"
#include "tests/shell/login/login_test_support.h"
#include "tests/support/demo_login.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <set>
#include <sstream>

namespace {

using namespace treetest;

// Kind 101 has two groups: 1011 with two rooms, which the test opens, and 1012, which stays
// closed. That allows loaded and unloaded branches to be checked in the same refresh. The rights
// match the default of TreeHost, so counts are shown.
const char kWorld[] =
    "login 127.0.0.1 6000 s1\n"
    "account demo 10001 demo123 ok Demo 1000\n"
    "rights demo 0xA0\n"
    "category 1 cards\n"
    "kind 101 1 game1 games\\g\\g.exe 0\n"
    "kind 102 1 game2 games\\h\\h.exe 0\n"
    "server 1011 101 srvA 127.0.0.1 7101 1\n"
    "server 1012 101 srvB 127.0.0.1 7102 2\n"
    "server 1021 102 srvC 127.0.0.1 7201 3\n"
    "room 10111 1011 roomA 100 10 4 beans 50 rules\n"
    "room 10112 1011 roomB 100 10 4 score 40 rules\n"
    "room 10121 1012 roomC 100 10 4 beans 30 rules\n"
    "room 10211 1021 roomD 100 10 4 beans 20 rules\n"
    "refresh 250\n";

// What one refresh's end looked like.
struct Round {
    // Mismatches are collected as text, since the check runs inside a window procedure; the test
    // reports them afterwards with the number of the refresh.
    std::vector<std::string> problems;
    std::vector<uint32_t> roomCounts;
};

// Compares the tree with the core at each refresh end. It keeps item handles, so the kind and its
// recent copy must stay in the tree while checks can still run.
class LiveCheck {
public:
    LiveCheck(TreeHost& host, HTREEITEM kind, HTREEITEM recentKind)
        : m_host(host), m_kind(kind), m_recentKind(recentKind)
    { }

    // At GAME_LIST_END the refresh worker waits for the tree's answer, so
    // the core's maps hold this refresh's counts while they are compared.
    void AtRefreshEnd()
    {
        Round round;
        CGameTreeCtrl& tree = m_host.tree;
        auto problem = [&](const std::string& what) { round.problems.push_back(what); };
        SERVER_GROUP_LIST groups = {};
        GAME_ROOM_LIST rooms = {};
        if (LC_EnumServerGroups(101, &groups) != 0 || LC_EnumGameRoomsEx(101, 1, &rooms) != 0) {
            problem("enumeration failed");
            // A failed round is stored as well, so the test still reaches its five rounds and
            // reports the failure instead of waiting for the timeout.
            m_rounds.push_back(round);
            return;
        }
        // The kind has no count of its own in these lists; its node must show the total of its
        // groups, so 30 and 12 would have to read 42.
        uint32_t sum = 0;
        for (uint32_t i = 0; i < groups.count; ++i) {
            sum += groups.entries[i].online;
            // Matched by position, so the tree must keep the order of the enumeration; the id
            // check below catches a swap.
            HTREEITEM item = m_host.Child(m_kind, static_cast<int>(i));
            const GAME_TREE_NODE* node = tree.GetNode(item);
            // The node and the label are checked one after the other: a count may be stored in the
            // node while the visible text is still the old one.
            if (!node || node->id != groups.entries[i].groupId ||
                node->onlineCount != groups.entries[i].online)
                problem("group " + std::to_string(groups.entries[i].groupId));
            else if (m_host.Text(item) != FormatGameTreeText(*node, true))
                problem("group text " + m_host.Text(item));
        }
        const GAME_TREE_NODE* kindNode = tree.GetNode(m_kind);
        if (kindNode->onlineCount != sum)
            problem("kind " + std::to_string(kindNode->onlineCount) + " != " + std::to_string(sum));
        if (m_host.Text(m_kind) != FormatGameTreeText(*kindNode, true))
            problem("kind text " + m_host.Text(m_kind));

        // The first group is the one the test opened, so its rooms are loaded.
        HTREEITEM group = m_host.Child(m_kind, 0);
        for (uint32_t i = 0; i < rooms.count; ++i) {
            HTREEITEM item = m_host.Child(group, static_cast<int>(i));
            const GAME_TREE_NODE* node = tree.GetNode(item);
            if (!node || node->id != rooms.entries[i].roomId ||
                node->onlineCount != rooms.entries[i].online)
                problem("room " + std::to_string(rooms.entries[i].roomId));
            else if (m_host.Text(item) != FormatGameTreeText(*node, true))
                problem("room text " + m_host.Text(item));
            // Stored even when the room did not match, so the number of entries tells how many
            // rooms the core reported.
            round.roomCounts.push_back(rooms.entries[i].online);
        }
        // The enumerations allocate their entries, and the caller has to free them.
        free(groups.entries);
        free(rooms.entries);

        // The recently played copy reads the same at every level.
        if (m_host.Text(m_recentKind) != m_host.Text(m_kind))
            problem("recent kind " + m_host.Text(m_recentKind));
        // Only texts are compared, but the originals were checked against the core above, so equal
        // texts make the copies right as well.
        if (m_host.ChildTexts(m_recentKind) != m_host.ChildTexts(m_kind))
            problem("recent groups");
        if (m_host.ChildTexts(m_host.Child(m_recentKind, 0)) != m_host.ChildTexts(group))
            problem("recent rooms");
        // The group never opened keeps its placeholder.
        if (m_host.ChildTexts(m_host.Child(m_kind, 1)) !=
            std::vector<std::string>{kTreeLoadingText})
            problem("unopened group");
        m_rounds.push_back(round);
    }

    const std::vector<Round>& Rounds() const { return m_rounds; }

private:
    TreeHost& m_host;
    HTREEITEM m_kind, m_recentKind;
    std::vector<Round> m_rounds;
};

// Sits in front of the tree's own window procedure. The reference data is a LiveCheck, which must
// live until the subclass is removed.
LRESULT CALLBACK WatchRefreshEnd(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                 DWORD_PTR data)
{
    // The tree handles the message first; checking before this would compare the new counts with
    // labels not yet brought up to date. The result is returned unchanged, as it is the answer the
    // worker waits for.
    const LRESULT result = DefSubclassProc(window, msg, wParam, lParam);
    if (msg == WM_LOBBY_EVENT && LOWORD(wParam) == LEK_ONLINE_COUNTS &&
        HIWORD(wParam) == GAME_LIST_END)
        reinterpret_cast<LiveCheck*>(data)->AtRefreshEnd();
    return result;
}

TEST(GameTreeLive, AfterEveryRefreshLoadedItemsReadTheCoresCountsAndRecentCopiesAgree)
{
    LOGIN_CASE({"mirelle_world.txt", kWorld});
    testsupport::ResetQuietStandIn();
    TreeHost host;
    testsupport::LoginSetup login(host.parent.Get());
    ASSERT_EQ(0u, LC_Login(&login.request));
    ASSERT_EQ(0u, LC_GetLoginInfoEx(&host.context.loginInfo, host.parent.Get()));
    GAME_KIND_LIST kinds = {};
    ASSERT_EQ(0u, LC_EnumGameKinds(&kinds, host.parent.Get()));
    // The list itself is not needed, so it is freed at once; the tree is built by hand below.
    free(kinds.entries);

    // Added before the category, because the pane's search for a kind passes over the first
    // top-level item.
    HTREEITEM recent = host.AddRecent();
    HTREEITEM cards = host.AddCategory(1, "cards");
    HTREEITEM kind = host.AddKind(cards, 101, "game1");
    host.AddKind(cards, 102, "game2");
    // Copied while the kind still holds just its placeholder. The groups and rooms of the copy
    // must therefore reach it later, by mirroring, which is what the check of the recent items
    // tests.
    HTREEITEM recentKind = host.tree.CopyBranch(kind, recent, TVI_LAST);
    host.Open(kind);
    // Two groups have taken the placeholder's place. This is asserted before the next step, which
    // opens the first child as a group.
    ASSERT_EQ(2u, host.ChildTexts(kind).size());
    host.Open(host.Child(kind, 0));
    ASSERT_EQ(2u, host.ChildTexts(host.Child(kind, 0)).size());

    LiveCheck check(host, kind, recentKind);
    // In place before the refresh starts, so the first end is not missed.
    ASSERT_TRUE(SetWindowSubclass(host.tree.m_hWnd, &WatchRefreshEnd, 1,
                                  reinterpret_cast<DWORD_PTR>(&check)));
    // Lets the counts drift; with a still world the final check on differing counts would fail.
    MRLT_SetWorldActivity(1);
    ASSERT_EQ(0u, LC_StartOnlineRefresh(host.tree.m_hWnd, nullptr));
    // The worker waits for the tree's answer, and the tree lives on this thread, so messages must
    // be pumped while waiting.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return check.Rounds().size() >= 5; }));
    // Stopped before the subclass is removed and before check goes out of scope.
    g_core.StopOnlineRefresh();
    RemoveWindowSubclass(host.tree.m_hWnd, &WatchRefreshEnd, 1);

    std::set<std::vector<uint32_t>> seen;
    for (size_t i = 0; i < check.Rounds().size(); ++i) {
        const Round& round = check.Rounds()[i];
        std::ostringstream problems;
        for (const std::string& p : round.problems)
            problems << p << "; ";
        EXPECT_TRUE(round.problems.empty()) << "refresh " << i << ": " << problems.str();
        // Rooms 10111 and 10112 of the opened group; a round whose enumeration failed has none and
        // fails here too.
        EXPECT_EQ(2u, round.roomCounts.size());
        // Equal rounds fall together in the set, so a size above 1 means that at least two
        // refreshes had different counts.
        seen.insert(round.roomCounts);
    }
    // The world drifts: the rooms' counts do not stay the same throughout.
    EXPECT_GT(seen.size(), 1u);
    // The nodes are released while the tree window still exists, and then the session ends.
    host.tree.DeleteAllNodes();
    LC_Logout(host.parent.Get());
}

}  // namespace
