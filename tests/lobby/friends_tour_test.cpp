// Friends in the real Lobby.exe, driven by window messages from this test
// process: demo logs in, unfolds the game-list pane by double-clicking the
// splitter's bar, opens "好友管理" from the strip's button and enters
// 斗地主 › 新手房; bots are added from the player list's menu ("加为好友")
// and are then marked in the room's list; the friend window lists them in
// pinyin order once its group row is opened; deleting one asks first, then it is gone from the tree and
// the room's list; a new login in the same process (the stand-in keeps the
// lists while its world lives) reads the rest back from the platform. The
// security reminder's links and the strip's "设置" open the account settings
// on pages 1, 2 and 0, and a signature saved there shows in the strip's
// panel. Screenshots of the friend window, its details and the strip with
// its panel go to build/artifacts. In a lobby of its own, a seated bot is
// added from its seat menu in the table area and is then marked. In another,
// demo sits down at a free table, its button starts the demo game client,
// which asks the lobby over the game channel to add a bot in the room, waits
// and leaves; the bot is then marked in the room and listed in the friend
// window.
#include "outside/glazel/include/glazel_room_controls.h"
#include "res/account_res.h"
#include "tests/lobby/room_tour.h"
#include "tests/lobby/tour.h"
#include "tests/support/mirelle_pipe.h"
#include "tests/support/unique_name.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace roomtour;

constexpr DWORD kStepMs = 30000;
constexpr int kContentId = 1002;
constexpr uint64_t kDemoId = 10001;
constexpr uint64_t kAQiang = 90002;        // 阿强
constexpr uint64_t kPaiWangLaoLi = 90003;   // 牌王老李
constexpr uint64_t kKuaiLeXiaoZhu = 90004;  // 快乐小猪
constexpr uint64_t kFengQingYang = 90005;   // 风清扬
// The strip's picture buttons "设置" and "好友管理" and its arrow, in the
// strip's client area.
constexpr POINT kSettingsButton = {76, 37};
constexpr POINT kFriendsButton = {110, 37};
constexpr POINT kArrow = {257, 45};
constexpr int kLoginCommand = 1200;
// The friend tree's rows: the group row, then the friends' large rows.
constexpr int kGroupRowHeight = 28;
constexpr int kFriendRowHeight = 40;
// The strip's panel's signature box.
constexpr int kPanelSignatureId = 10005;
// The player list's menu command "加为好友", and the seat menu's.
constexpr UINT kAddFriendCommand = 1027;
constexpr UINT kSeatAddFriendCommand = 4;
// The room's table schema (three seats), the table area's id and the room
// window's.
constexpr uint32_t kSchema = 3;
constexpr int kTablesId = 1001;
constexpr int kRoomWindowId = 1;
constexpr uint64_t kFirstBot = 90001;  // BotNames() in order from here
// 新手房 of the built-in world has 60 tables; the room's notice strip,
// which takes clicks, covers the top of the table area.
constexpr int kRoomTables = 60;
constexpr int kNoticeHeight = 23;

using tour::WaitFor;

void SaveShot(HWND window, const std::string& name)
{
    RECT rect;
    GetWindowRect(window, &rect);
    EXPECT_TRUE(tour::SaveScreenPng(rect, testsupport::ArtifactPath(name))) << name;
}

// Whether `window` lies above `below` among the top-level windows.
bool Above(HWND window, HWND below)
{
    for (HWND w = GetWindow(below, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV))
        if (w == window)
            return true;
    return false;
}

// The popup menu the lobby shows, once it is up within `limitMs`.
HWND FindMenu(DWORD pid, DWORD limitMs = kStepMs)
{
    HWND found = nullptr;
    WaitFor(limitMs, [&] {
        for (HWND w = FindWindowExA(nullptr, nullptr, "#32768", nullptr); w;
             w = FindWindowExA(nullptr, w, "#32768", nullptr)) {
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            if (owner == pid && IsWindowVisible(w)) {
                found = w;
                return true;
            }
        }
        return false;
    });
    return found;
}

class LobbyFriendsTour : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder.path = testsupport::NewTempFolder("lobby_friends_tour_");
        ASSERT_FALSE(m_folder.path.empty());
        ASSERT_TRUE(tour::CopyProgramFolder(testsupport::ProgramFolder(), m_folder.path));
        m_pipe = testsupport::NewMirellePipeName();
        ASSERT_TRUE(m_lobby.Start(m_folder.path, m_pipe));
    }

    // The game-list pane unfolded and its strip, after a login.
    HWND ShowStrip(HWND frame)
    {
        HWND content = GetDlgItem(frame, kContentId);
        HWND splitter = FindDescendant(content, "GlazelSplitter");
        if (!splitter)
            return nullptr;
        RECT bar;
        GetClientRect(splitter, &bar);
        DoubleClick(splitter, POINT{2, bar.bottom / 2});
        HWND strip = nullptr;
        WaitFor(kStepMs, [&] { return (strip = FindDescendant(frame, "GlazelPersonalInfo")); });
        return strip;
    }

    // "好友管理" on the strip: the friend window once it shows.
    HWND OpenFriendWindow(HWND strip)
    {
        Click(strip, kFriendsButton);
        HWND friends = nullptr;
        WaitFor(kStepMs, [&] {
            return (friends = FindTopWindow(m_lobby.Id(), "#32770", "好友管理")) != nullptr;
        });
        return friends;
    }

    // 斗地主 › 新手房 entered from the game tree: the room's player list
    // once it shows demo.
    HWND EnterRoom(HWND frame)
    {
        HWND content = GetDlgItem(frame, kContentId);
        HWND tree = nullptr;
        if (!WaitFor(kStepMs, [&] { return (tree = FindDescendant(content, "SysTreeView32")); }))
            return nullptr;
        HTREEITEM room = FindRoomItem(m_lobby.Handle(), tree, "斗地主", "新手房", kStepMs);
        RECT row = {};
        if (!room || !ItemRect(m_lobby.Handle(), tree, room, &row))
            return nullptr;
        DoubleClick(tree, POINT{row.left + 4, (row.top + row.bottom) / 2});
        HWND list = nullptr;
        WaitFor(kStepMs, [&] {
            list = FindDescendant(content, "GlazelListCtrl");
            return list && ListRowOf(m_lobby.Handle(), list, kDemoId) == 0;
        });
        return list;
    }

    // A bot added from the player list's menu: the menu comes up on its
    // row, is closed, and its "加为好友" goes to the list.
    void AddFromList(HWND list, uint64_t id)
    {
        RECT rect = {};
        ASSERT_TRUE(WaitFor(kStepMs, [&] {
            return ListRowRect(m_lobby.Handle(), list, ListRowOf(m_lobby.Handle(), list, id), &rect);
        })) << id;
        EXPECT_FALSE(ListMarksFriend(m_lobby.Handle(), list, id)) << id;
        RightClick(list, POINT{rect.left + 20, (rect.top + rect.bottom) / 2});
        HWND menu = FindMenu(m_lobby.Id());
        ASSERT_NE(nullptr, menu) << m_lobby.Shown();
        PressKey(menu, VK_ESCAPE);
        ASSERT_TRUE(WaitFor(kStepMs, [&] { return !IsWindowVisible(menu); }));
        PostMessageA(list, WM_COMMAND, kAddFriendCommand, 0);
        EXPECT_TRUE(WaitFor(kStepMs, [&] { return ListMarksFriend(m_lobby.Handle(), list, id); }))
            << id << m_lobby.Shown();
    }

    // A bot seated at a table in view is right-clicked in the table area:
    // its seat's menu comes up, is closed, and its "加为好友" goes to the
    // room window; the bot then marked in the list is answered (0: none).
    // Seats are told taken by the picture drawn in them (an empty seat's
    // middle is plain); while no bot sits in view, the stand-in's world is
    // stepped on through its pipe.
    uint64_t AddFromSeat(HWND content, HWND list)
    {
        HWND tables = FindDescendant(content, nullptr, kTablesId, WS_VSCROLL);
        if (!tables)
            return 0;
        // The room window (the program's window of id 1 in its tab) holds
        // both the table area and the player list.
        HWND room = GetParent(tables);
        while (room && !(ClassOf(room) == "FxWnd" && GetDlgCtrlID(room) == kRoomWindowId &&
                         IsChild(room, list)))
            room = GetParent(room);
        if (!room)
            return 0;
        const int tableColumn =
            static_cast<int>(SendMessageA(list, SKIN_LCM_FINDCOLUMN, PLC_TABLE, 0));
        if (tableColumn < 0)
            return 0;
        RECT client;
        GetClientRect(tables, &client);
        uint64_t added = 0;
        WaitFor(3 * kStepMs, [&] {
            // No seat under the cursor (its hover picture is not plain), and
            // no menu left from a late answer.
            SetCursorPos(0, 0);
            if (HWND late = FindMenu(m_lobby.Id(), 0)) {
                PressKey(late, VK_ESCAPE);
                WaitFor(kStepMs, [&] { return !IsWindowVisible(late); });
            }
            for (const auto& row : ListCells(m_lobby.Handle(), list)) {
                if (row[tableColumn].empty())
                    continue;
                const int table = std::atoi(row[tableColumn].c_str()) - 1;
                for (POINT at : SeatCentres(m_folder.path, kSchema, tables, table)) {
                    const RECT middle = {at.x - 10, at.y - 10, at.x + 10, at.y + 10};
                    ScreenToClient(tables, &at);
                    if (!PtInRect(&client, at) || DistinctColours(middle, 3) < 3)
                        continue;
                    // The bot may have stood up since: no menu, try again.
                    RightClick(tables, at);
                    HWND menu = FindMenu(m_lobby.Id(), 2000);
                    if (!menu)
                        return false;
                    PressKey(menu, VK_ESCAPE);
                    if (!WaitFor(kStepMs, [&] { return !IsWindowVisible(menu); }))
                        return false;
                    PostMessageA(room, WM_COMMAND, kSeatAddFriendCommand, 0);
                    WaitFor(kStepMs, [&] {
                        for (uint64_t id = kFirstBot; id < kFirstBot + BotNames().size(); ++id)
                            if (ListMarksFriend(m_lobby.Handle(), list, id))
                                added = id;
                        return added != 0;
                    });
                    return true;
                }
            }
            testsupport::AskMirelle(m_pipe, "step 2", kStepMs);
            return false;
        });
        return added;
    }

    // The friend window's names from top to bottom, as its details panel
    // shows them when each row is clicked; a click below the last row hides
    // the panel.
    std::vector<std::string> FriendNames(HWND friends)
    {
        std::vector<std::string> names;
        HWND tree = FindDescendant(friends, "LobbyOwnerTree");
        if (!tree)
            return names;
        for (int row = 0; row < 8; ++row) {
            const int y = kGroupRowHeight + row * kFriendRowHeight + kFriendRowHeight / 2;
            Click(tree, POINT{60, y});
            HWND panel = nullptr;
            std::string name;
            const bool shown = WaitFor(kStepMs, [&] {
                panel = FindTopWithChild(m_lobby.Id(), IDC_FRIEND_INFO_NAME);
                name = panel ? TextOf(GetDlgItem(panel, IDC_FRIEND_INFO_NAME)) : "";
                if (!names.empty() && !panel)
                    return true;
                return panel && !name.empty() && (names.empty() || name != names.back());
            });
            if (!shown || !panel)
                break;
            names.push_back(name);
        }
        return names;
    }

    // The account settings dialog once it is up and shows page `page`.
    HWND SettingsOnPage(int page)
    {
        const int marks[] = {IDC_BASE_SIGNATURE, IDC_EXT_PROTECT, IDC_BOUND_STATUS};
        HWND dialog = nullptr;
        WaitFor(kStepMs, [&] {
            dialog = FindTopWindow(m_lobby.Id(), "#32770", "个人资料");
            return dialog && FindDescendant(dialog, nullptr, marks[page]);
        });
        return dialog && FindDescendant(dialog, nullptr, marks[page]) ? dialog : nullptr;
    }

    // Closes the account settings dialog and waits until it has gone.
    void CloseSettings(HWND dialog)
    {
        Press(dialog, IDCANCEL);
        EXPECT_TRUE(WaitFor(kStepMs, [&] { return !IsWindow(dialog); }));
    }

    // Removed after the lobby has ended (members go in reverse order).
    struct Folder {
        std::string path;
        ~Folder()
        {
            if (!path.empty())
                tour::RemoveProgramFolder(path);
        }
    } m_folder;
    std::string m_pipe;
    CLobbyProcess m_lobby;
};

TEST_F(LobbyFriendsTour, AddedListedDeletedReadBackAndTheAccountPages)
{
    HWND frame = m_lobby.LogInAsDemo();
    ASSERT_NE(nullptr, frame) << m_lobby.Shown();
    HWND strip = ShowStrip(frame);
    ASSERT_NE(nullptr, strip);

    // "好友管理" shows the friend window, empty for now.
    HWND friends = OpenFriendWindow(strip);
    ASSERT_NE(nullptr, friends) << m_lobby.Shown();
    ASSERT_NE(nullptr, FindDescendant(friends, "LobbyOwnerTree"));

    // In the room, three bots from the player list's menu.
    HWND list = EnterRoom(frame);
    ASSERT_NE(nullptr, list) << m_lobby.Shown();
    for (uint64_t id : {kFengQingYang, kKuaiLeXiaoZhu, kAQiang})
        AddFromList(list, id);

    // The friend window, brought up over the room, in pinyin order.
    // The group row stayed closed while the list was empty: a click opens it.
    SetWindowPos(friends, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    Click(FindDescendant(friends, "LobbyOwnerTree"), POINT{60, kGroupRowHeight / 2});
    EXPECT_EQ((std::vector<std::string>{"阿强", "风清扬", "快乐小猪"}), FriendNames(friends));
    Click(FindDescendant(friends, "LobbyOwnerTree"),
          POINT{60, kGroupRowHeight + kFriendRowHeight + kFriendRowHeight / 2});
    HWND panel = nullptr;
    ASSERT_TRUE(WaitFor(kStepMs, [&] {
        panel = FindTopWithChild(m_lobby.Id(), IDC_FRIEND_INFO_NAME);
        return panel && TextOf(GetDlgItem(panel, IDC_FRIEND_INFO_NAME)) == "风清扬";
    }));
    // Shown beside the window without taking activation, yet over the frame.
    EXPECT_TRUE(Above(panel, frame));
    Sleep(300);
    RECT both, part;
    GetWindowRect(friends, &both);
    GetWindowRect(panel, &part);
    UnionRect(&both, &both, &part);
    EXPECT_TRUE(tour::SaveScreenPng(both, testsupport::ArtifactPath("-friends_details.png")));

    // The delete key on 风清扬 asks; "确定" takes it off the tree and the
    // room's list, the others stay.
    PressKey(FindDescendant(friends, "LobbyOwnerTree"), VK_DELETE);
    HWND question = nullptr;
    ASSERT_TRUE(WaitFor(kStepMs, [&] {
        return (question = FindMessageBox(m_lobby.Id(), "确定要删除好友\"风清扬\"吗？")) != nullptr;
    })) << m_lobby.Shown();
    Press(question, IDOK);
    EXPECT_TRUE(WaitFor(kStepMs, [&] {
        return !ListMarksFriend(m_lobby.Handle(), list, kFengQingYang);
    }));
    EXPECT_TRUE(ListMarksFriend(m_lobby.Handle(), list, kAQiang));
    EXPECT_TRUE(ListMarksFriend(m_lobby.Handle(), list, kKuaiLeXiaoZhu));
    EXPECT_EQ((std::vector<std::string>{"阿强", "快乐小猪"}), FriendNames(friends));

    // A new login in the same lobby: the reminder's links open the account
    // settings on pages 1 and 2.
    PostMessageA(frame, WM_COMMAND, kLoginCommand, 0);
    HWND reminder = SubmitDemoLogin(m_lobby.Id());
    ASSERT_NE(nullptr, reminder) << m_lobby.Shown();
    const int links[] = {IDC_TIP_LINK_PROTECT, IDC_TIP_LINK_BIND};
    for (int page = 1; page <= 2; ++page) {
        HWND link = GetDlgItem(reminder, links[page - 1]);
        ASSERT_NE(nullptr, link) << page;
        Click(link, POINT{4, 4});
        HWND settings = SettingsOnPage(page);
        ASSERT_NE(nullptr, settings) << page << m_lobby.Shown();
        CloseSettings(settings);
    }
    Press(reminder, IDCANCEL);
    ASSERT_TRUE(WaitFor(kStepMs, [&] { return !IsWindow(reminder); }));

    // The friend list is read again from the platform: the deletion held.
    strip = FindDescendant(frame, "GlazelPersonalInfo");
    if (!strip)
        strip = ShowStrip(frame);
    ASSERT_NE(nullptr, strip);
    friends = OpenFriendWindow(strip);
    ASSERT_NE(nullptr, friends) << m_lobby.Shown();
    EXPECT_EQ((std::vector<std::string>{"阿强", "快乐小猪"}), FriendNames(friends));
    SaveShot(friends, "-friends.png");
    PostMessageA(friends, WM_CLOSE, 0, 0);

    // "设置" on the strip: page 0, where a new signature is saved; the
    // strip's panel shows it.
    Click(strip, kSettingsButton);
    HWND settings = SettingsOnPage(0);
    ASSERT_NE(nullptr, settings) << m_lobby.Shown();
    const std::string signature = "牌友天下" + std::to_string(GetCurrentProcessId() % 1000);
    SendMessageA(FindDescendant(settings, nullptr, IDC_BASE_SIGNATURE), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(signature.c_str()));
    Press(GetParent(FindDescendant(settings, nullptr, IDC_BASE_SIGNATURE)), IDOK);
    HWND done = nullptr;
    ASSERT_TRUE(WaitFor(kStepMs, [&] {
        return (done = FindMessageBox(m_lobby.Id(), "修改成功。")) != nullptr;
    })) << m_lobby.Shown();
    Press(done, IDOK);
    CloseSettings(settings);
    Click(strip, kArrow);
    HWND under = nullptr;
    ASSERT_TRUE(WaitFor(kStepMs, [&] {
        under = FindTopWithChild(m_lobby.Id(), kPanelSignatureId);
        return under && TextOf(GetDlgItem(under, kPanelSignatureId)) == signature;
    })) << (under ? TextOf(GetDlgItem(under, kPanelSignatureId)) : "no panel");
    EXPECT_TRUE(Above(under, frame));
    // Under Xvfb without a window manager the X stacking of an owned pop-up
    // need not follow its place above the owner: for the picture it is put
    // over everything, as the panel's own screenshot test does.
    SetWindowPos(under, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Sleep(300);
    RECT shot, below;
    GetWindowRect(strip, &shot);
    GetWindowRect(under, &below);
    UnionRect(&shot, &shot, &below);
    EXPECT_TRUE(tour::SaveScreenPng(shot, testsupport::ArtifactPath("-strip_panel.png")));
    EXPECT_TRUE(IsWindowVisible(under));

    EXPECT_EQ("ok 0", testsupport::AskMirelle(m_pipe, "violations", kStepMs));
}

TEST_F(LobbyFriendsTour, ASeatedBotIsAddedFromItsSeatMenu)
{
    HWND frame = m_lobby.LogInAsDemo();
    ASSERT_NE(nullptr, frame) << m_lobby.Shown();
    ASSERT_NE(nullptr, ShowStrip(frame));
    HWND list = EnterRoom(frame);
    ASSERT_NE(nullptr, list) << m_lobby.Shown();
    const uint64_t seated = AddFromSeat(GetDlgItem(frame, kContentId), list);
    ASSERT_NE(0u, seated) << m_lobby.Shown();
    // That bot only.
    for (uint64_t id = kFirstBot; id < kFirstBot + BotNames().size(); ++id)
        EXPECT_EQ(id == seated, ListMarksFriend(m_lobby.Handle(), list, id)) << id;
}

// The same tour with the demo game client's actions in the lobby's
// environment: the client the lobby starts inherits it, reports to a file of
// this use and asks to add 牌王老李, one of the bots the world puts in
// 新手房 when it is entered, then waits and leaves.
class LobbyFriendsTourWithGame : public LobbyFriendsTour {
protected:
    void SetUp() override
    {
        m_report = testsupport::UniqueTempPath("friends_tour_game", ".txt");
        const std::string args = "-report \"" + m_report + "\" -do addfriend:" +
            std::to_string(kPaiWangLaoLi) + ",wait:2000,leave";
        SetEnvironmentVariableA("DEMOGAME_ARGS", args.c_str());
        LobbyFriendsTour::SetUp();
        SetEnvironmentVariableA("DEMOGAME_ARGS", nullptr);
    }

    void TearDown() override { DeleteFileA(m_report.c_str()); }

    std::string m_report;
};

TEST_F(LobbyFriendsTourWithGame, ADemoGameClientAsksForABotInTheRoom)
{
    HWND frame = m_lobby.LogInAsDemo();
    ASSERT_NE(nullptr, frame) << m_lobby.Shown();
    HWND strip = ShowStrip(frame);
    ASSERT_NE(nullptr, strip);
    HWND friends = OpenFriendWindow(strip);
    ASSERT_NE(nullptr, friends) << m_lobby.Shown();
    HWND list = EnterRoom(frame);
    ASSERT_NE(nullptr, list) << m_lobby.Shown();
    // From here only the test moves the bots.
    EXPECT_EQ("ok 0", testsupport::AskMirelle(m_pipe, "activity 0", kStepMs));

    // A free seat: the first table in sight where the list seats nobody.
    HWND content = GetDlgItem(frame, kContentId);
    HWND tables = FindDescendant(content, nullptr, kTablesId, WS_VSCROLL);
    ASSERT_NE(nullptr, tables);
    RECT client;
    GetClientRect(tables, &client);
    const auto rows = ListTexts(m_lobby.Handle(), list, {PLC_NAME, PLC_TABLE});
    TableGeometry table = {};
    int chosen = -1;
    for (int t = 0; t < kRoomTables && chosen < 0; ++t) {
        ASSERT_TRUE(ComputeTable(m_folder.path, kSchema, kRoomTables, client.right, t, &table));
        if (table.cell.bottom > client.bottom)
            break;
        const bool taken = std::any_of(rows.begin(), rows.end(), [&](const auto& row) {
            return row[1] == std::to_string(t + 1);
        });
        if (!taken && table.seats.size() == kSchema && table.seats[0].top >= kNoticeHeight)
            chosen = t;
    }
    ASSERT_GE(chosen, 0);
    const std::string number = std::to_string(chosen + 1);
    const RECT& seat = table.seats[0];
    Click(tables, POINT{(seat.left + seat.right) / 2, (seat.top + seat.bottom) / 2});
    std::string place;
    ASSERT_TRUE(WaitFor(kStepMs, [&] {
        return (place = OwnPlace(m_lobby.Handle(), list)) == number + "/1";
    })) << place;

    // The bot is in the room when the client asks: while the list does not
    // show it (it may have left before the world stopped), the world is
    // stepped on, one bot action at a time, until it is back.
    EXPECT_FALSE(ListMarksFriend(m_lobby.Handle(), list, kPaiWangLaoLi));
    ASSERT_TRUE(WaitFor(3 * kStepMs, [&] {
        if (WaitFor(2000, [&] { return ListRowOf(m_lobby.Handle(), list, kPaiWangLaoLi) >= 0; }))
            return true;
        testsupport::AskMirelle(m_pipe, "step 1", kStepMs);
        return false;
    }));

    // The table's button starts the client; it links, asks, waits and
    // leaves, which takes him off the table.
    const RECT& button = table.button;
    Click(tables, POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
    EXPECT_TRUE(ReportShows(m_report, "handshake=done")) << ReportText(m_report);
    EXPECT_TRUE(ReportShows(m_report, "action addfriend:" + std::to_string(kPaiWangLaoLi)))
        << ReportText(m_report);
    EXPECT_TRUE(ReportShows(m_report, "action leave")) << ReportText(m_report);
    EXPECT_TRUE(WaitFor(kStepMs, [&] { return (place = OwnPlace(m_lobby.Handle(), list)) == "/0"; }))
        << place;

    // 牌王老李 only is marked in the room.
    EXPECT_TRUE(WaitFor(kStepMs, [&] {
        return ListMarksFriend(m_lobby.Handle(), list, kPaiWangLaoLi);
    })) << m_lobby.Shown();
    for (uint64_t id = kFirstBot; id < kFirstBot + BotNames().size(); ++id)
        EXPECT_EQ(id == kPaiWangLaoLi, ListMarksFriend(m_lobby.Handle(), list, id)) << id;

    // The friend window, brought up over the room, lists him once its group
    // row is opened.
    SetWindowPos(friends, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    Click(FindDescendant(friends, "LobbyOwnerTree"), POINT{60, kGroupRowHeight / 2});
    EXPECT_EQ((std::vector<std::string>{"牌王老李"}), FriendNames(friends));

    EXPECT_EQ("ok 0", testsupport::AskMirelle(m_pipe, "violations", kStepMs));
}

}  // namespace
