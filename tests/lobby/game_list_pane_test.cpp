// The game-list pane in the main frame over the real core and the Mirelle
// stand-in: the folders it builds at login read back from the tree window,
// a second login without a logout, the recently played folder through the
// real favourite.ini, and the caption with the online total.
#include "core/lobby/lobby_api.h"
#include "lobby/main_frame.h"
#include "outside/mirelle/include/mirelle.h"
#include "rooms/game_tree_node.h"
#include "rooms/left_pane.h"
#include "rooms/recent_games.h"
#include "shell/listeners.h"
#include "shell/lobby_message.h"
#include "tests/shell/skin_theme_fixture.h"
#include "tests/support/demo_login.h"
#include "tests/support/unique_name.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

namespace {

const auto* g_theme = ::testing::AddGlobalTestEnvironment(new CControlsThemeEnvironment);

int QuietBox(HWND, const char*, const char*, UINT)
{
    return IDOK;
}

std::string ItemText(HWND tree, HTREEITEM item)
{
    char text[256] = {};
    TVITEMA tv = {};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = sizeof text;
    TreeView_GetItem(tree, &tv);
    return text;
}

const GAME_TREE_NODE* Node(HWND tree, HTREEITEM item)
{
    TVITEMA tv = {};
    tv.mask = TVIF_PARAM;
    tv.hItem = item;
    TreeView_GetItem(tree, &tv);
    return reinterpret_cast<const GAME_TREE_NODE*>(tv.lParam);
}

std::vector<HTREEITEM> Children(HWND tree, HTREEITEM parent)
{
    std::vector<HTREEITEM> items;
    HTREEITEM item = parent ? TreeView_GetChild(tree, parent) : TreeView_GetRoot(tree);
    for (; item; item = TreeView_GetNextSibling(tree, item))
        items.push_back(item);
    return items;
}

// The ids of the records behind the items.
std::vector<uint32_t> Ids(HWND tree, const std::vector<HTREEITEM>& items)
{
    std::vector<uint32_t> ids;
    for (HTREEITEM item : items) {
        const GAME_TREE_NODE* node = Node(tree, item);
        ids.push_back(node ? node->id : 0xFFFFFFFFu);
    }
    return ids;
}

std::vector<uint32_t> StoredIds(const RECENT_GAME_LIST& games)
{
    std::vector<uint32_t> ids;
    for (const RECENT_GAME_ENTRY& game : games)
        ids.push_back(static_cast<uint32_t>(game.kindId));
    return ids;
}

class GameListPane : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_skinListeners.SetUiThreadId(GetCurrentThreadId());
        testsupport::ResetQuietStandIn();
        m_folder = testsupport::NewTempFolder("game_list_pane");
        ASSERT_FALSE(m_folder.empty());
        m_frame.SetProgramFolder(m_folder.substr(0, m_folder.size() - 1));
        m_frame.SetAdviseUrlBuffer(m_advert);
        ASSERT_TRUE(m_frame.LoadFrame(128, WS_OVERLAPPEDWINDOW));
        m_previousBox = SetLobbyMessageBox(&QuietBox);
        ASSERT_NE(nullptr, Tree());
    }
    void TearDown() override
    {
        m_frame.GetContentWnd().CloseAllRooms();
        m_frame.Logout(nullptr);
        m_frame.DestroyWindow();
        MSG quit;
        while (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) { }
        SetLobbyMessageBox(m_previousBox);
        MRLT_Reset();
        testsupport::RemoveFolderTree(m_folder);
    }

    void LogIn(const char* account = "demo", const char* password = "demo123")
    {
        testsupport::LoginSetup login(m_frame.m_hWnd, account, password);
        ASSERT_EQ(0u, LC_Login(&login.request));
        ASSERT_EQ(0u, m_frame.OnLoggedIn(m_frame.m_hWnd));
        ASSERT_TRUE(m_frame.IsLoggedIn());
    }
    HWND Tree() { return m_frame.GetContentWnd().GetGameTreeWnd(); }
    CContentSheetLeftPane& Pane() { return m_frame.GetContentWnd().GetSheet().GetLeftPane(); }
    HTREEITEM Recent() { return TreeView_GetRoot(Tree()); }
    std::vector<uint32_t> RecentIds() { return Ids(Tree(), Children(Tree(), Recent())); }
    HTREEITEM Kind(uint32_t id)
    {
        for (HTREEITEM folder : Children(Tree(), nullptr)) {
            if (folder == Recent())
                continue;
            for (HTREEITEM kind : Children(Tree(), folder))
                if (Node(Tree(), kind) && Node(Tree(), kind)->id == id)
                    return kind;
        }
        return nullptr;
    }
    void Play(uint32_t id)
    {
        HTREEITEM kind = Kind(id);
        ASSERT_NE(nullptr, kind) << id;
        SendMessageA(Pane().m_hWnd, WM_OUTLOOK_NOTIFY, 0, reinterpret_cast<LPARAM>(kind));
    }
    std::string Favourite() const { return m_folder + "favourite.ini"; }
    std::string Section() const
    {
        return std::to_string(static_cast<int64_t>(m_frame.GetLoginRecord().login.userId));
    }
    std::string Stored(const char* key)
    {
        char value[10000] = {};
        GetPrivateProfileStringA(Section().c_str(), key, "", value, sizeof value,
                                 Favourite().c_str());
        return value;
    }
    std::vector<uint32_t> StoredKinds() { return StoredIds(ParseRecentGames(Stored("RecentGame"))); }
    void WriteFavourite(const std::string& section, const std::string& keys)
    {
        std::string text = "[" + section + "]\r\n" + keys;
        std::string path = Favourite();
        DeleteFileA(path.c_str());
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        DWORD written = 0;
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        CloseHandle(file);
    }

    std::string m_folder;
    char m_advert[256] = {};
    CMainFrame m_frame;
    LobbyMessageBoxFn m_previousBox = nullptr;
};


TEST_F(GameListPane, LoginBuildsTheFoldersOnceAndLogoutEmptiesThem)
{
    HWND tree = Tree();
    EXPECT_EQ(22, TreeView_GetItemHeight(tree));
    EXPECT_EQ(CString("游戏列表"), Pane().GetOutlookBar().GetFolderText(0));
    EXPECT_TRUE(Pane().GetPopUp().IsLoggedOut());
    EXPECT_EQ(9, ImageList_GetImageCount(Pane().GetTreeImages()));
    LogIn();

    // The recently played folder, then the world's four categories (none
    // of its kinds is in category 0) with their kinds in list order.
    auto check = [&] {
        std::vector<HTREEITEM> roots = Children(tree, nullptr);
        ASSERT_EQ(5u, roots.size());
        EXPECT_EQ("最近玩过的游戏", ItemText(tree, roots[0]));
        EXPECT_EQ(0u, Children(tree, roots[0]).size());
        EXPECT_EQ(0u, TreeView_GetItemState(tree, roots[0], TVIS_EXPANDED) & TVIS_EXPANDED);
        const char* names[] = {"牌类游戏", "棋类游戏", "骨牌游戏", "休闲游戏"};
        const std::vector<uint32_t> kinds[] = {
            {101, 102, 103}, {201, 202, 203}, {301, 302}, {401, 402}};
        for (size_t i = 0; i < 4; ++i) {
            HTREEITEM folder = roots[i + 1];
            ASSERT_NE(nullptr, Node(tree, folder));
            EXPECT_EQ(names[i], std::string(Node(tree, folder)->name));
            EXPECT_EQ(GTN_CATEGORY, Node(tree, folder)->type);
            EXPECT_EQ(i + 1, Node(tree, folder)->id);
            EXPECT_NE(0u, TreeView_GetItemState(tree, folder, TVIS_EXPANDED) & TVIS_EXPANDED);
            EXPECT_EQ(kinds[i], Ids(tree, Children(tree, folder)));
            for (HTREEITEM kind : Children(tree, folder)) {
                // One placeholder child without a record under each kind.
                std::vector<HTREEITEM> below = Children(tree, kind);
                ASSERT_EQ(1u, below.size());
                EXPECT_EQ(nullptr, Node(tree, below[0]));
                EXPECT_EQ(-1, Node(tree, kind)->lastUpdateServer);
            }
        }
    };
    check();
    int images = ImageList_GetImageCount(Pane().GetTreeImages());
    // The demo account sees counts: the caption shows the platform's total.
    EXPECT_EQ(0, Pane().GetOutlookBar().GetFolderText(0).Find("同时在线人数:"));
    EXPECT_FALSE(Pane().GetPopUp().IsLoggedOut());
    EXPECT_EQ(0, Pane().GetPopUp().GetNameText().Find("用 户 名: demo"));
    // The strongbox options were read at login: the strip got the head icon
    // and the panel the profile picture with the theme's frame colour.
    EXPECT_NE(nullptr, Pane().GetPopUp().GetHeadIcon());
    EXPECT_NE(nullptr, Pane().GetPopUp().GetPanel().GetPicture());
    EXPECT_EQ(RGB(0x4F, 0x86, 0xC6), Pane().GetPopUp().GetPanel().GetFrameColour());

    // A second login list without a logout in between rebuilds instead of
    // adding a second set of folders.
    GAME_KIND_LIST kinds = m_frame.GetGameKinds();
    g_listeners.NotifyAll(LE_LOGIN_STATE, 0, 0, static_cast<int>(reinterpret_cast<INT_PTR>(&kinds)));
    check();
    EXPECT_EQ(images, ImageList_GetImageCount(Pane().GetTreeImages()));
    // Events whose first value is not 0 are not the pane's; a list of no
    // kinds changes nothing.
    g_listeners.NotifyAll(LE_LOGIN_STATE, 1, 0, 0);
    GAME_KIND_LIST none = {0, kinds.entries};
    g_listeners.NotifyAll(LE_LOGIN_STATE, 0, 0, static_cast<int>(reinterpret_cast<INT_PTR>(&none)));
    check();

    EXPECT_EQ(0, m_frame.Logout(nullptr));
    EXPECT_EQ(nullptr, TreeView_GetRoot(tree));
    EXPECT_EQ(9, ImageList_GetImageCount(Pane().GetTreeImages()));
    EXPECT_TRUE(Pane().GetPopUp().IsLoggedOut());
    EXPECT_NE(nullptr, Pane().GetPopUp().GetHeadIcon());
}

TEST_F(GameListPane, PlayedKindsGoThroughFavouriteIniAndComeBackInOrder)
{
    LogIn();
    // Without bHasSave the folder stays empty, yet played kinds are written
    // and shown.
    EXPECT_EQ(std::vector<uint32_t>{}, RecentIds());
    Play(101);
    Play(201);
    Play(301);
    EXPECT_EQ((std::vector<uint32_t>{101, 201, 301}), StoredKinds());
    EXPECT_EQ((std::vector<uint32_t>{101, 201, 301}), RecentIds());
    EXPECT_EQ("", Stored("bHasSave"));

    // The logout saves the strongbox options with bHasSave; the next login
    // shows the stored kinds in order, expanded, and leaves the file as it
    // was.
    EXPECT_EQ(0, m_frame.Logout(nullptr));
    EXPECT_EQ("true", Stored("bHasSave"));
    std::string before = Stored("RecentGame");
    LogIn();
    EXPECT_EQ((std::vector<uint32_t>{101, 201, 301}), RecentIds());
    EXPECT_NE(0u, TreeView_GetItemState(Tree(), Recent(), TVIS_EXPANDED) & TVIS_EXPANDED);
    EXPECT_EQ(before, Stored("RecentGame"));
    EXPECT_EQ(3, Pane().GetRecentCount());
    // The copies share the category items' records.
    EXPECT_EQ(Node(Tree(), Kind(201)), Node(Tree(), Children(Tree(), Recent())[1]));

    // Playing again moves the kind last; the folder keeps its items.
    Play(101);
    EXPECT_EQ((std::vector<uint32_t>{201, 301, 101}), StoredKinds());
    EXPECT_EQ((std::vector<uint32_t>{101, 201, 301}), RecentIds());
    Play(102);
    Play(202);
    EXPECT_EQ((std::vector<uint32_t>{201, 301, 101, 102, 202}), StoredKinds());
    // A sixth drops the oldest; the full folder stays as it is.
    Play(302);
    EXPECT_EQ((std::vector<uint32_t>{301, 101, 102, 202, 302}), StoredKinds());
    EXPECT_EQ((std::vector<uint32_t>{101, 201, 301, 102, 202}), RecentIds());
    EXPECT_EQ(5, Pane().GetRecentCount());
}

TEST_F(GameListPane, HandWrittenListsShowWhatTheyHoldUpToFive)
{
    const struct {
        const char* keys;
        std::vector<uint32_t> shown;
        int count;
    } cases[] = {
        // Six entries show the first five.
        {"bHasSave=true\r\nRecentGame=101:40321.5|102:40321.6|103:40321.7|201:40321.8|"
         "202:40321.9|203:40322.0\r\n",
         {101, 102, 103, 201, 202}, 5},
        // An entry without ":" ends the list.
        {"bHasSave=true\r\nRecentGame=401:40321.5|junk|402:40321.6\r\n", {401}, 1},
        // A kind the list does not offer is counted but not shown.
        {"bHasSave=true\r\nRecentGame=999:40321.5|302:40321.6\r\n", {302}, 2},
        // Only exactly "true" lets the list be read.
        {"bHasSave=TRUE\r\nRecentGame=101:40321.5\r\n", {}, 0},
        {"RecentGame=101:40321.5\r\n", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        LogIn();
        std::string section = Section();
        EXPECT_EQ(0, m_frame.Logout(nullptr));
        WriteFavourite(section, c.keys);
        std::string written = Stored("RecentGame");
        LogIn();
        EXPECT_EQ(c.shown, RecentIds());
        EXPECT_EQ(c.count, Pane().GetRecentCount());
        // Showing the list rewrites nothing.
        EXPECT_EQ(written, Stored("RecentGame"));
        EXPECT_EQ(0, m_frame.Logout(nullptr));
    }
    // Unread, the list is still written to when a kind is played.
    LogIn();
    std::string section = Section();
    EXPECT_EQ(0, m_frame.Logout(nullptr));
    WriteFavourite(section, "RecentGame=101:40321.5|102:40321.6\r\n");
    LogIn();
    EXPECT_EQ(std::vector<uint32_t>{}, RecentIds());
    Play(401);
    EXPECT_EQ((std::vector<uint32_t>{101, 102, 401}), StoredKinds());
    EXPECT_EQ(std::vector<uint32_t>{401}, RecentIds());
}

TEST_F(GameListPane, CaptionFollowsTheLiveTotal)
{
    LogIn();
    HWND tree = Tree();
    // The total the caption shows is the sum over the category folders of
    // the same refresh.
    auto sum = [&] {
        uint32_t total = 0;
        for (HTREEITEM folder : Children(tree, nullptr))
            if (const GAME_TREE_NODE* node = Node(tree, folder))
                total += node->type == GTN_CATEGORY ? node->onlineCount : 0;
        return total;
    };
    auto caption = [&] { return std::string(Pane().GetOutlookBar().GetFolderText(0)); };
    uint32_t first = sum();
    EXPECT_GT(first, 0u);
    EXPECT_EQ("同时在线人数:" + std::to_string(first), caption());

    // With the world active the counts drift; each refresh (run again as
    // the frame runs it) brings its own total to the caption.
    MRLT_SetWorldActivity(1);
    std::vector<uint32_t> totals;
    EXPECT_TRUE(testsupport::PumpUntil([&] {
        EXPECT_EQ(0u, LC_StartOnlineRefresh(tree, m_frame.m_hWnd));
        EXPECT_EQ("同时在线人数:" + std::to_string(sum()), caption());
        totals.push_back(sum());
        Sleep(50);
        return totals.back() != first;
    }));
    MRLT_SetWorldActivity(0);
}

}  // namespace
