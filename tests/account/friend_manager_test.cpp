// The friend window as a user meets it, over the real core and the Mirelle
// stand-in logged in as demo: the list read once per login, the pinyin
// order and its reversal, the jump by initial, the limit, the details
// panel, deleting after the question, the context menu, and a player
// picked in an entered room.
#include "tests/account/modify_test_support.h"
#include "tests/account/fake_friend_frame.h"

#include "account/friend_manager_dlg.h"
#include "core/lobby/lobby_core.h"
#include "core/room/room_api.h"
#include "outside/mirelle/include/mirelle.h"
#include "tests/support/fresh_folder.h"
#include "tests/support/test_window.h"
#include "tests/support/unique_name.h"
#include "tests/support/wait.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using accounttest::Boxes;

using FakeFrame = accounttest::FakeFriendFrame;

std::vector<std::string> g_menus;

BOOL RecordMenu(HMENU menu, UINT, int, int, HWND)
{
    std::string items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char text[64] = {};
        GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        items += std::string(i ? "|" : "") + text;
    }
    g_menus.push_back(items);
    return TRUE;
}

class FriendManager : public accounttest::ModifyDlgFixture {
protected:
    void SetUp() override
    {
        accounttest::ModifyDlgFixture::SetUp();
        g_menus.clear();
        m_previousTracker = CFriendManagerDlg::SetMenuTracker(&RecordMenu);
        m_dialog.SetFrame(&m_frame);
        ASSERT_TRUE(m_dialog.Create(IDD_FRIEND_MANAGER, m_window.Get()));
    }
    void TearDown() override
    {
        if (m_dialog.IsWindow())
            m_dialog.DestroyWindow();
        CFriendManagerDlg::SetMenuTracker(m_previousTracker);
        accounttest::ModifyDlgFixture::TearDown();
    }

    // Friends on the platform by name (list type 1), or in another list.
    void PlatformAdd(const char* name, uint32_t listType = 1)
    {
        PLAYER_LIST_ENTRY entry;
        ASSERT_EQ(0u, LC_AddToPlayerList2(1, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(name)),
                                          listType, &entry, m_window.Get()))
            << name;
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        COwnerTreeCtrl& tree = m_dialog.GetTree();
        OWNER_TREE_NODE* group = m_dialog.GetGroup();
        for (OWNER_TREE_NODE* item = group ? tree.GetChildItem(group) : nullptr; item;
             item = tree.GetNextSibling(item))
            names.push_back(item->text);
        return names;
    }
    OWNER_TREE_NODE* Item(const char* name)
    {
        COwnerTreeCtrl& tree = m_dialog.GetTree();
        for (OWNER_TREE_NODE* item = tree.GetChildItem(m_dialog.GetGroup()); item;
             item = tree.GetNextSibling(item))
            if (std::string(item->text) == name)
                return item;
        return nullptr;
    }
    // A press on an item's row, as the mouse gives it.
    void Press(UINT message, const OWNER_TREE_NODE* item)
    {
        const RECT& row = item->itemRect;
        SendMessageA(m_dialog.GetTree(), message, message == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON,
                     MAKELPARAM(row.left + 30, (row.top + row.bottom) / 2));
    }
    void Key(UINT key) { SendMessageA(m_dialog.GetTree(), WM_KEYDOWN, key, 1); }
    std::string Selected()
    {
        OWNER_TREE_NODE* item = m_dialog.GetTree().GetSelectedItem();
        return item ? item->text : "";
    }

    FakeFrame m_frame;
    CFriendManagerDlg m_dialog;
    CFriendManagerDlg::MenuTracker m_previousTracker = nullptr;
};

TEST_F(FriendManager, ReadOncePerLoginInPinyinOrderOnlyTheFriendList)
{
    for (const char* name : {"风清扬", "小明", "check", "阿强"})
        PlatformAdd(name);
    PlatformAdd("棋圣", 2);  // another list: not a friend
    OWNER_TREE_NODE* group = m_dialog.GetGroup();
    ASSERT_NE(nullptr, group);
    EXPECT_STREQ("好友", group->text);
    EXPECT_EQ(0u, group->state & OTS_EXPANDED);  // closed while empty

    const uint32_t from = MRLT_GetLogCount();
    ASSERT_EQ(0, m_dialog.LoadFriends());
    EXPECT_TRUE(m_dialog.IsLoaded());
    // Single bytes before double-byte characters; then by pinyin.
    EXPECT_EQ((std::vector<std::string>{"check", "阿强", "风清扬", "小明"}), Names());
    EXPECT_NE(0u, group->state & OTS_EXPANDED);
    // The word at "online" is the sex word: 小明 (90001) is male, 阿强
    // (90002) female; the head icon number follows it.
    const FRIEND_INFO* xiaoming = CFriendManagerDlg::InfoOf(Item("小明"));
    const FRIEND_INFO* aqiang = CFriendManagerDlg::InfoOf(Item("阿强"));
    ASSERT_TRUE(xiaoming && aqiang);
    EXPECT_EQ(90001u, xiaoming->userId);
    EXPECT_EQ(1u, xiaoming->sex);
    EXPECT_EQ(1u, xiaoming->headIcon);
    EXPECT_EQ(0u, aqiang->sex);
    EXPECT_EQ(90002u % 64, aqiang->profile);
    EXPECT_STREQ("阿强", Item("阿强")->secondText);
    EXPECT_EQ(40u, Item("阿强")->height);
    // Two group pictures and one head icon per friend in both lists.
    EXPECT_EQ(6, ImageList_GetImageCount(m_dialog.GetImageList(0)));
    EXPECT_EQ(6, ImageList_GetImageCount(m_dialog.GetImageList(1)));

    ASSERT_EQ(0, m_dialog.LoadFriends());
    EXPECT_EQ(1u, Calls("MRL_EnumPlayerList2", from).size());

    // A logout clears the list; the next opening reads it again.
    m_dialog.ClearFriends();
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(group, m_dialog.GetGroup());
    PlatformAdd("牌王老李");
    ASSERT_EQ(0, m_dialog.LoadFriends());
    EXPECT_EQ(2u, Calls("MRL_EnumPlayerList2", from).size());
    EXPECT_EQ((std::vector<std::string>{"check", "阿强", "风清扬", "牌王老李", "小明"}), Names());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(FriendManager, AFailedReadSaysSoAndIsTriedAgain)
{
    Script("MRL_EnumPlayerList2", MRL_E_TIMEOUT);
    EXPECT_EQ(static_cast<int>(LR_TIMEOUT), m_dialog.LoadFriends());
    EXPECT_FALSE(m_dialog.IsLoaded());
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ(accounttest::Said("读取好友信息失败。", LR_TIMEOUT), Boxes()[0]);
    EXPECT_EQ(0, m_dialog.LoadFriends());
    EXPECT_TRUE(m_dialog.IsLoaded());
}

TEST_F(FriendManager, SortReversesAndJumpWrapsRound)
{
    for (const char* name : {"风清扬", "小明", "快乐小猪", "阿强", "check"})
        PlatformAdd(name);
    ASSERT_EQ(0, m_dialog.LoadFriends());
    const std::vector<std::string> ascending = {"check", "阿强", "风清扬", "快乐小猪", "小明"};
    ASSERT_EQ(ascending, Names());
    m_dialog.SendMessage(WM_COMMAND, CFriendManagerDlg::ID_SORT, 0);
    EXPECT_FALSE(m_dialog.IsAscending());
    EXPECT_EQ(std::vector<std::string>(ascending.rbegin(), ascending.rend()), Names());
    m_dialog.SendMessage(WM_COMMAND, CFriendManagerDlg::ID_SORT, 0);
    EXPECT_EQ(ascending, Names());

    // Nothing selected: from the first friend; then from the one after the
    // selection, wrapping round to the top and to the selection itself.
    Key('X');
    EXPECT_EQ("小明", Selected());
    Key('A');
    EXPECT_EQ("阿强", Selected());
    Key('K');
    EXPECT_EQ("快乐小猪", Selected());
    Key('K');
    EXPECT_EQ("快乐小猪", Selected());
    Key('C');  // an ASCII name by its first letter, either case
    EXPECT_EQ("check", Selected());
    Key('Z');  // no one: the selection stays
    EXPECT_EQ("check", Selected());

    // The group row selected: letters and delete do nothing.
    Press(WM_LBUTTONDOWN, m_dialog.GetGroup());
    Press(WM_LBUTTONDOWN, m_dialog.GetGroup());  // closed and open again
    ASSERT_EQ("好友", Selected());
    Key('X');
    EXPECT_EQ("好友", Selected());
    Key(VK_DELETE);
    testsupport::PumpFor(50);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(5u, Names().size());
}

TEST_F(FriendManager, OneMoreAt255TheMessageFirstAt256)
{
    m_frame.padding = 255;
    FRIEND_REQUEST request = {};
    request.count = 1;
    request.lookupKind = FRIEND_LOOKUP_NAME;
    request.name = "阿强";
    EXPECT_EQ(CFriendManagerDlg::ADD_DONE, m_dialog.OnFriendAdd(request));
    EXPECT_EQ((std::vector<std::string>{"阿强"}), Names());
    EXPECT_EQ((std::vector<uint64_t>{90002}), m_frame.ids);
    EXPECT_EQ((std::vector<uint64_t>{90002}), m_frame.marked);
    EXPECT_TRUE(Boxes().empty());

    // Now 256: the message before any dialog or request.
    int dialogs = 0;
    CDialog::SetModalHook([](CDialog*, void* count) { ++*static_cast<int*>(count); }, &dialogs);
    const uint32_t from = MRLT_GetLogCount();
    m_dialog.SendMessage(WM_COMMAND, CFriendManagerDlg::ID_ADD, 0);
    request.name = "小明";
    EXPECT_EQ(CFriendManagerDlg::ADD_DONE,
              m_dialog.SendMessage(WM_FRIEND_ADD, 0, reinterpret_cast<LPARAM>(&request)));
    CDialog::SetModalHook(nullptr, nullptr);
    EXPECT_EQ(0, dialogs);
    EXPECT_TRUE(Calls("MRL_AddToPlayerList2", from).empty());
    ASSERT_EQ(2u, Boxes().size());
    EXPECT_EQ(accounttest::Said("您的好友人数已达上限。"), Boxes()[0]);
    EXPECT_EQ(Boxes()[0], Boxes()[1]);
    EXPECT_EQ(1u, Names().size());
}

TEST_F(FriendManager, ADuplicateAddsNoItemButTheRoomsAreTold)
{
    FRIEND_REQUEST request = {};
    request.count = 1;
    request.lookupKind = FRIEND_LOOKUP_ID;
    const uint64_t id = 90005;
    request.ids = &id;
    ASSERT_EQ(CFriendManagerDlg::ADD_DONE, m_dialog.OnFriendAdd(request));
    ASSERT_EQ(CFriendManagerDlg::ADD_DONE, m_dialog.OnFriendAdd(request));
    EXPECT_EQ((std::vector<std::string>{"风清扬"}), Names());
    EXPECT_EQ((std::vector<uint64_t>{90005, 90005}), m_frame.marked);

    // Unknown: the runner's message, nothing else.
    const uint64_t unknown = 4242;
    request.ids = &unknown;
    EXPECT_EQ(CFriendManagerDlg::ADD_FAILED, m_dialog.OnFriendAdd(request));
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ(0u, Boxes()[0].find(std::string(kLobbyCaption) + "|添加好友失败\n"));
    EXPECT_EQ(2u, m_frame.marked.size());
}

// A player picked in an entered room: the platform takes the id, the item is
// built from the room's record of the player and the rooms are told; one the
// room does not know stays on the platform and in the frame's list only.
TEST_F(FriendManager, APlayerPickedInARoomIsAddedFromTheRoomsRecord)
{
    constexpr uint32_t kRoom = 10111;
    GAME_KIND_LIST kinds{};
    ASSERT_EQ(0u, g_core.EnumGameKinds(m_window.Get(), &kinds));
    free(kinds.entries);
    ASSERT_EQ(0u, g_core.RefreshOnlineCounts(m_window.Get(), m_window.Get()));
    GAME_SERVER_LIST servers{};
    ASSERT_EQ(0u, g_core.EnumGameServers(101, m_window.Get(), &servers));
    free(servers.entries);
    GAME_ROOM_LIST rooms{};
    ASSERT_EQ(0u, g_core.EnumGameRooms(1011, m_window.Get(), &rooms));
    free(rooms.entries);
    ENTERED_ROOM* room = nullptr;
    GAME_CFG cfg;
    ASSERT_EQ(0u, LC_EnterRoom(kRoom, m_window.Get(), &room, &cfg));
    // Both the waiting window and the room window answer the core's events,
    // and the snapshot's posted calls are run as the lobby runs them.
    const auto answer = [&room](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
        if (message != WM_LOBBY_EVENT)
            return false;
        *result = 1;
        if (LobbyEventKind(wParam) == LEK_ROOM_CALL)
            LC_RunRoomCall(room, reinterpret_cast<ROOM_CALL*>(lParam));
        return true;
    };
    m_window.OnMessage(answer);
    CTestWindow roomWindow;
    roomWindow.OnMessage(answer);
    ASSERT_EQ(0u, LC_OpenRoomSession(room, m_window.Get(), roomWindow.Get()));
    // The quiet world's bots come in one step at a time: the first one the
    // room session knows is picked.
    uint64_t bot = 0;
    PLAYER_INFO seen = {};
    ASSERT_TRUE(testsupport::PumpUntil([&] {
        for (uint64_t id = 90001; id <= 90006; ++id)
            if (LC_FindPlayer(room, static_cast<uint32_t>(id), 0, &seen) != 0) {
                bot = id;
                return true;
            }
        MRLT_StepWorld(1);
        return false;
    }));

    FRIEND_REQUEST request = {room, 1, 0, 0, &bot};
    EXPECT_EQ(CFriendManagerDlg::ADD_DONE,
              m_dialog.SendMessage(WM_FRIEND_ADD, 0, reinterpret_cast<LPARAM>(&request)));
    EXPECT_EQ((std::vector<std::string>{seen.name}), Names());
    const FRIEND_INFO* info = CFriendManagerDlg::InfoOf(Item(seen.name));
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(bot, info->userId);
    EXPECT_EQ(seen.secondId, info->shownId);
    EXPECT_STREQ(seen.secondName, info->signature);
    EXPECT_EQ(seen.value1, info->sex);
    EXPECT_EQ(seen.value3, info->profile);
    EXPECT_EQ((std::vector<uint64_t>{bot}), m_frame.ids);
    EXPECT_EQ((std::vector<uint64_t>{bot}), m_frame.marked);

    // check (10002) is not in the room.
    const uint64_t absent = 10002;
    request.ids = &absent;
    EXPECT_EQ(CFriendManagerDlg::ADD_NOT_IN_ROOM,
              m_dialog.SendMessage(WM_FRIEND_ADD, 0, reinterpret_cast<LPARAM>(&request)));
    EXPECT_EQ((std::vector<std::string>{seen.name}), Names());
    EXPECT_EQ((std::vector<uint64_t>{bot, absent}), m_frame.ids);
    EXPECT_EQ((std::vector<uint64_t>{bot}), m_frame.marked);
    EXPECT_TRUE(Boxes().empty());

    LC_LeaveRoom(room, m_window.Get());
}

TEST_F(FriendManager, PanelBesideTheWindowHiddenByMovingClosingAndRemoval)
{
    for (const char* name : {"阿强", "小明"})
        PlatformAdd(name);
    CFriendInfoDlg& panel = m_dialog.GetInfoPanel();
    // Room for the panel left of the window: it goes there.
    const int width = panel.GetWindowRect().Width();
    m_dialog.SetWindowPos(nullptr, width + 10, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ASSERT_EQ(0, m_dialog.LoadFriends());
    m_dialog.ShowWindow(SW_SHOWNOACTIVATE);

    Press(WM_LBUTTONDOWN, Item("阿强"));
    ASSERT_TRUE(panel.IsWindowVisible());
    CRect placed = panel.GetWindowRect();
    EXPECT_EQ(m_dialog.GetWindowRect().left, placed.right);
    EXPECT_EQ(m_dialog.GetTree().GetWindowRect().top, placed.top);
    EXPECT_EQ(CString("阿强"), panel.GetDlgItemText(IDC_FRIEND_INFO_NAME));
    EXPECT_EQ(CString("女"), panel.GetDlgItemText(IDC_FRIEND_INFO_SEX));
    EXPECT_EQ(CString("90002"), panel.GetDlgItemText(IDC_FRIEND_INFO_ID));
    EXPECT_NE(nullptr, panel.GetPicture());

    // The group row hides it; moving the window hides it; so does closing.
    Press(WM_LBUTTONDOWN, m_dialog.GetGroup());
    EXPECT_FALSE(panel.IsWindowVisible());
    Press(WM_LBUTTONDOWN, m_dialog.GetGroup());
    Press(WM_LBUTTONDOWN, Item("小明"));
    ASSERT_TRUE(panel.IsWindowVisible());
    m_dialog.SetWindowPos(nullptr, 0, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_FALSE(panel.IsWindowVisible());
    Press(WM_LBUTTONDOWN, Item("小明"));
    ASSERT_TRUE(panel.IsWindowVisible());
    EXPECT_EQ(m_dialog.GetWindowRect().right, panel.GetWindowRect().left);
    m_dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_FALSE(m_dialog.IsWindowVisible());
    EXPECT_FALSE(panel.IsWindowVisible());

    // The delete key asks, then the friend is gone from the tree, the
    // platform, the frame's list and the rooms, and the panel hides.
    m_dialog.ShowWindow(SW_SHOWNOACTIVATE);
    Press(WM_LBUTTONDOWN, Item("小明"));
    ASSERT_TRUE(panel.IsWindowVisible());
    Key(VK_DELETE);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return Names().size() == 1; }));
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ(std::string(kLobbyCaption) + "|确定要删除好友\"小明\"吗？|" +
                  std::to_string(MB_OKCANCEL | MB_ICONQUESTION),
              Boxes()[0]);
    EXPECT_FALSE(panel.IsWindowVisible());
    EXPECT_EQ((std::vector<uint64_t>{90001}), m_frame.unmarked);
    PLAYER_ID_LIST list = {};
    ASSERT_EQ(0u, LC_EnumPlayerList(1, m_window.Get(), &list));
    EXPECT_EQ(1u, list.count);
    EXPECT_EQ(90002u, list.count ? list.ids[0] : 0);
    free(list.ids);
}

TEST_F(FriendManager, MenuOnFriendsOnlyAndIconSizes)
{
    PlatformAdd("阿强");
    ASSERT_EQ(0, m_dialog.LoadFriends());
    Press(WM_RBUTTONDOWN, m_dialog.GetGroup());
    EXPECT_TRUE(g_menus.empty());
    Press(WM_RBUTTONDOWN, Item("阿强"));
    EXPECT_EQ((std::vector<std::string>{"添加好友|删除好友|头像显示"}), g_menus);

    m_dialog.SendMessage(WM_COMMAND, CFriendManagerDlg::ID_MENU_SMALL, 0);
    EXPECT_FALSE(m_dialog.IsLargeIcons());
    EXPECT_EQ(28u, Item("阿强")->height);
    EXPECT_EQ(0u, Item("阿强")->large);
    m_dialog.SendMessage(WM_COMMAND, CFriendManagerDlg::ID_MENU_LARGE, 0);
    EXPECT_EQ(40u, Item("阿强")->height);
}

// Runs the probe copied into a folder of its own, with or without
// common\Marisol.dll there, from a working folder that holds a Marisol.dll
// of its own: 1 the friend got a head icon, 0 it got none.
DWORD RunIconProbe(bool withMarisol)
{
    const std::string bin = testsupport::ProgramFolder();
    const std::string program = testsupport::NewTempFolder("friend_icon");
    const std::string working = testsupport::NewTempFolder("friend_icon_cwd");
    if (program.empty() || working.empty())
        return 0xFFFF;
    for (const std::string& file :
         WithRuntime({"account_friend_icon_probe.exe", "fx.dll", "Mirelle.dll"}))
        CopyFileA((bin + file).c_str(), (program + file).c_str(), FALSE);
    for (const std::string& folder : {program, working})
        CreateDirectoryA((folder + "common").c_str(), nullptr);
    if (withMarisol)
        CopyFileA((bin + "common\\Marisol.dll").c_str(), (program + "common\\Marisol.dll").c_str(),
                  FALSE);
    CopyFileA((bin + "common\\Marisol.dll").c_str(), (working + "common\\Marisol.dll").c_str(),
              FALSE);
    CopyFileA((bin + "common\\Marisol.dll").c_str(), (working + "Marisol.dll").c_str(), FALSE);
    std::string command = "\"" + program + "account_friend_icon_probe.exe\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    DWORD code = 0xFFFF;
    if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, working.c_str(),
                       &si, &pi)) {
        if (WaitForSingleObject(pi.hProcess, testsupport::kCeilingMs) == WAIT_OBJECT_0)
            GetExitCodeProcess(pi.hProcess, &code);
        else
            TerminateProcess(pi.hProcess, 0xFFFF);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    testsupport::RemoveFolderTree(program);
    testsupport::RemoveFolderTree(working);
    return code;
}

TEST(FriendIcons, MarisolOnlyFromTheProgramFolderNeverTheWorkingFolder)
{
    EXPECT_EQ(1u, RunIconProbe(true));
    // Missing beside the program: no icon, although the working folder
    // holds one in both places a relative path would find.
    EXPECT_EQ(0u, RunIconProbe(false));
}

}  // namespace
