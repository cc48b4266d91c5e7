// Entering a room from the game tree on the real core and stand-in: the
// decision step (already in the room, another tree or the recently played
// folder, another room of the same game, the room limit), the record handed
// to the content window's side, and the entry failures with their texts.
// The content window's side of the owner calls is a small stand-in here.
#include "core/base/program_folder.h"
#include "core/base/result_codes.h"
#include "core/lobby/lobby_core.h"
#include "core/room/room_api.h"
#include "outside/mirelle/include/mirelle_test.h"
#include "rooms/enter_room_dlg.h"
#include "rooms/room_rule.h"
#include "tests/rooms/dialog_answers.h"
#include "tests/rooms/game_tree_host.h"
#include "tests/support/demo_login.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstring>

namespace {

using namespace treetest;
using roomtest::DialogAnswers;
using roomtest::LobbyMessages;

uint32_t Calls(const char* function)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < MRLT_GetLogCount(); ++i) {
        MRLT_LOG_ENTRY entry;
        if (MRLT_GetLogEntry(i, &entry) && strcmp(entry.function, function) == 0)
            ++n;
    }
    return n;
}

// The room window's part the session needs: the core's posted room calls
// run on the UI thread (the snapshot the session waits for among them).
class RoomStandInWnd : public CWnd {
public:
    explicit RoomStandInWnd(const ROOM_TAB_RECORD* record) : m_record(record) { }
    // The kind and code of every other lobby event the room was sent.
    std::vector<std::pair<int, int>> events;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_LOBBY_EVENT)
            return CWnd::WindowProc(message, wParam, lParam);
        if (LobbyEventKind(wParam) == LEK_ROOM_CALL && m_record->enteredRoom && lParam)
            LC_RunRoomCall(m_record->enteredRoom, reinterpret_cast<ROOM_CALL*>(lParam));
        else if (LobbyEventKind(wParam) != LEK_STILL_WANTED)
            events.push_back({LobbyEventKind(wParam), LobbyEventCode(wParam)});
        return 1;
    }

private:
    const ROOM_TAB_RECORD* m_record;
};

// The content window's side: makes a plain window for the room, keeps the
// record as the pending room, closes rooms on TA_CLOSE_ROOM as it would.
class ContentStandIn : public PaneStandIn {
public:
    HWND host = nullptr;
    int prepareAnswer = 0;
    int showAnswer = 0;
    int closeAnswer = 0;
    ROOM_TAB_RECORD* pending = nullptr;
    std::vector<ROOM_TAB_RECORD*> shown;
    std::vector<int> entering;
    bool pendingDuringEntry = false;

    ~ContentStandIn()
    {
        for (ROOM_TAB_RECORD* record : shown)
            Release(record);
    }
    void Release(ROOM_TAB_RECORD* record)
    {
        if (record->enteredRoom)
            LC_LeaveRoom(record->enteredRoom, nullptr);
        record->window->DestroyWindow();
        delete record->window;
        delete record;
    }

    int OnOwnerCall(int kind, int code, int param) override
    {
        PaneStandIn::OnOwnerCall(kind, code, param);
        if (kind == OC_ROOM_TAB && code == RT_ENTERING)
            entering.push_back(param);
        if (kind == OC_ROOM_TAB && code == RT_PREPARE) {
            if (prepareAnswer != 0)
                return prepareAnswer;
            auto* record = reinterpret_cast<ROOM_TAB_RECORD*>(param);
            auto* window = new RoomStandInWnd(record);
            RECT r = {0, 0, 50, 50};
            window->CreateEx(0, nullptr, "", WS_CHILD, r, host, 77);
            record->window = window;
            record->windowHandle = window->m_hWnd;
            record->isRoom = 1;
            pending = record;
            return 0;
        }
        if (kind == OC_ROOM_TAB && code == RT_ABANDON)
            pending = nullptr;
        if (kind == OC_ROOM_TAB && code == RT_SHOW) {
            if (showAnswer != 0 || !pending)
                return 1;
            shown.push_back(pending);
            pending = nullptr;
            return 0;
        }
        if (kind == OC_TREE_ACTION && code == TA_CLOSE_ROOM) {
            if (closeAnswer != 0)
                return closeAnswer;
            for (size_t i = 0; i < shown.size(); ++i) {
                if (shown[i]->roomId != static_cast<uint32_t>(param))
                    continue;
                g_listeners.NotifyAll(LE_ROOM_CLOSED, 0, 0,
                                      reinterpret_cast<int>(shown[i]->treeItem));
                Release(shown[i]);
                shown.erase(shown.begin() + static_cast<std::ptrdiff_t>(i));
                return 0;
            }
            return 1;
        }
        return 0;
    }
};

class EnterRoom : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::ResetQuietStandIn();
        testsupport::LoginSetup login(host.parent.Get());
        ASSERT_EQ(0u, LC_Login(&login.request));
        ASSERT_EQ(0u, LC_GetLoginInfoEx(&host.context.loginInfo, host.parent.Get()));
        GAME_KIND_LIST kinds = {};
        ASSERT_EQ(0u, LC_EnumGameKinds(&kinds, host.parent.Get()));
        free(kinds.entries);
        // The core enters a room through its records in the game list,
        // which the online counts' refresh makes (as after a real login).
        ASSERT_EQ(0u, g_core.RefreshOnlineCounts(host.parent.Get(), host.parent.Get()));
        // The stand-in's world: three rooms at most, one rule for its rooms
        // of three seats.
        ASSERT_EQ(3u, UserRoomLimit(&host.context));
        ASSERT_EQ(1u, UserRuleCount(&host.context));
        const ROOM_RULE* given = FindRoomRule(&host.context, 3);
        ASSERT_NE(nullptr, given);
        EXPECT_EQ(18u, given->flags);
        EXPECT_EQ(1000, given->enterMinBeans);
        EXPECT_EQ(50000000, given->enterMaxBeans);
        // Three rooms at most unless a case says otherwise; one rule of id 3,
        // the id the stand-in's 斗地主 rooms carry.
        host.context.loginInfo.scheme.value = 3;
        ROOM_RULE rule = {};
        rule.ruleId = 3;
        rule.flags = RULE_ENTER_MIN_BEANS | RULE_ENTER_MAX_BEANS;
        rule.enterMinBeans = 1000;
        rule.enterMaxBeans = 50000;
        SetRules(&rule, 1);

        content.host = host.parent.Get();
        content.tree = &host.tree;
        host.tree.SetOwner(&content);
        recent = host.AddRecent();
        HTREEITEM cards = host.AddCategory(1, "牌类游戏");
        kind = host.AddKind(cards, 101, "斗地主");
        strcpy(host.tree.GetNode(kind)->programPath, "games\\card\\doudizhu\\doudizhu.exe");
        host.Open(kind);
        group = host.Child(kind, 0);
        host.Open(group);
        ASSERT_EQ(3, static_cast<int>(host.ChildTexts(group).size()));
    }
    void TearDown() override
    {
        host.tree.DeleteAllNodes();
        LC_Logout(host.parent.Get());
        MRLT_Reset();
    }
    void SetRules(const ROOM_RULE* rules, uint32_t count)
    {
        memcpy(host.context.loginInfo.tail, &count, 4);
        memcpy(host.context.loginInfo.tail + 4, rules, count * sizeof(ROOM_RULE));
    }
    HTREEITEM Room(int index) const { return host.Child(group, index); }
    GAME_TREE_NODE* Node(HTREEITEM item) const { return host.tree.GetNode(item); }

    TreeHost host;
    ContentStandIn content;
    LobbyMessages messages;
    HTREEITEM recent = nullptr, kind = nullptr, group = nullptr;
};

TEST_F(EnterRoom, ADoubleClickedRoomOpensWithItsRecordAndTheTreeKeepsTheBookkeeping)
{
    HTREEITEM room = Room(0);
    RECT row;
    ASSERT_TRUE(host.tree.GetItemRect(room, &row, true));
    // The tree finds the item under the point the double click was queued
    // at, so the cursor is put there before it is posted.
    POINT at = {row.left + 4, (row.top + row.bottom) / 2};
    POINT screen = at;
    ClientToScreen(host.tree.m_hWnd, &screen);
    SetCursorPos(screen.x, screen.y);
    PostMessageA(host.tree.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    PostMessageA(host.tree.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    PostMessageA(host.tree.m_hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    PostMessageA(host.tree.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return content.shown.size() == 1; }));

    ASSERT_EQ(1u, content.shown.size());
    const ROOM_TAB_RECORD* record = content.shown[0];
    EXPECT_EQ((std::vector<int>{1, 0}), content.entering);
    EXPECT_EQ(10111u, record->roomId);
    EXPECT_STREQ("新手房", record->roomName);
    EXPECT_STREQ("斗地主一区", record->serverName);
    EXPECT_STREQ("斗地主", record->kindName);
    EXPECT_EQ(101u, record->kindId);
    EXPECT_EQ(300u, record->capacity);
    EXPECT_EQ(60u, record->tableCount);
    EXPECT_EQ(1u, record->beanRoom);
    EXPECT_EQ(static_cast<void*>(room), record->treeItem);
    EXPECT_EQ(8, record->imageIndex);
    const std::string program = record->programPath;
    EXPECT_EQ("games\\card\\doudizhu\\doudizhu.exe",
              program.substr(program.size() - strlen("games\\card\\doudizhu\\doudizhu.exe")));
    EXPECT_NE(std::string::npos, program.find(':'));
    ASSERT_NE(nullptr, record->roomRule);
    EXPECT_EQ(50000, record->roomRule->enterMaxBeans);
    EXPECT_NE(nullptr, record->enteredRoom);
    EXPECT_EQ(1, Node(room)->loaded);
    EXPECT_EQ(1u, Node(kind)->inRoom);
    EXPECT_EQ(10111u, Node(kind)->enteredRoomId);
    EXPECT_EQ(1, host.tree.GetEnteredRooms());
    EXPECT_EQ(1, content.Count(OC_TREE_ACTION, TA_ADD_RECENT));
    EXPECT_EQ(1u, Calls("MRL_EnterRoomEx"));
    EXPECT_TRUE(messages.texts.empty());
}

// One row per decision: what the user has open before and answers, what
// the tree then does.
// The game list names the program by the program folder and the relative
// path; the record keeps it when it lies in the folder, else the entry
// finds no program.
TEST_F(EnterRoom, TheListsFullProgramPathIsKeptOnlyInsideTheProgramFolder)
{
    struct Case {
        std::string given;
        bool entered;
    };
    const std::string relative = "games\\card\\doudizhu\\doudizhu.exe";
    // The entered case comes last: its room stays open.
    const Case cases[] = {
        {"C:\\elsewhere\\" + relative, false},
        {ProgramFolder() + "..\\" + relative, false},
        {ProgramFolder() + relative, true},
    };
    for (const Case& c : cases) {
        content.shown.clear();
        messages.texts.clear();
        HTREEITEM room = Room(0);
        strcpy(Node(room)->programPath, c.given.c_str());
        RECT row;
        ASSERT_TRUE(host.tree.GetItemRect(room, &row, true));
        POINT at = {row.left + 4, (row.top + row.bottom) / 2};
        POINT screen = at;
        ClientToScreen(host.tree.m_hWnd, &screen);
        SetCursorPos(screen.x, screen.y);
        PostMessageA(host.tree.m_hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        PostMessageA(host.tree.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        if (c.entered) {
            ASSERT_TRUE(testsupport::PumpUntil([&] { return content.shown.size() == 1; }))
                << c.given;
            EXPECT_EQ(ProgramFolder() + relative, content.shown[0]->programPath);
            EXPECT_TRUE(messages.texts.empty());
        } else {
            ASSERT_TRUE(testsupport::PumpUntil([&] { return !messages.texts.empty(); }))
                << c.given;
            EXPECT_EQ(std::vector<std::string>{"进入房间失败。\n游戏文件不存在。"}, messages.texts);
            EXPECT_TRUE(content.shown.empty());
        }
    }
}

TEST_F(EnterRoom, DecisionStep)
{
    struct Case {
        const char* name;
        bool enterFirst;         // 新手房 entered before
        int pick;                // the room then picked (index in the group)
        bool mainTree;
        uint32_t limit;
        int answer;              // to the already-in-a-game question
        int closeAnswer;
        const char* message;     // the box shown, or "" for none
        uint32_t entries;        // MRL_EnterRoomEx calls in the case
        uint32_t enteredAfter;   // the kind's entered room afterwards
        int selects;             // RT_SELECT calls
        int handedOn;            // TA_ENTER_ROOM calls
    };
    const Case cases[] = {
        {"the room he is in", true, 0, true, 3, 0, 0, "", 1, 10111, 1, 0},
        {"not the main tree", false, 0, false, 3, 0, 0, "", 0, 0, 0, 1},
        {"same game, No", true, 1, true, 3, IDNO, 0,
         "你已经进入\"斗地主\"房间，单击\"是\"将关闭原有房间并进入新的房间。", 1, 10111, 0, 0},
        {"same game, Yes, refused", true, 1, true, 3, IDYES, 1,
         "你已经进入\"斗地主\"房间，单击\"是\"将关闭原有房间并进入新的房间。", 1, 10111, 0, 0},
        {"same game, Yes", true, 1, true, 3, IDYES, 0,
         "你已经进入\"斗地主\"房间，单击\"是\"将关闭原有房间并进入新的房间。", 2, 10112, 0, 0},
        {"limit reached", false, 0, true, 0, 0, 0, "一个客户端，最多能进0个房间。", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.tree.SetMainTree(true);
        host.context.loginInfo.scheme.value = 3;
        if (c.enterFirst)
            host.tree.EnterRoom(Room(0));
        messages.texts.clear();
        content.calls.clear();
        content.closeAnswer = c.closeAnswer;
        host.context.loginInfo.scheme.value = c.limit;
        host.tree.SetMainTree(c.mainTree);
        if (c.answer)
            messages.answers.push_back(c.answer);
        const uint32_t before = Calls("MRL_EnterRoomEx") - (c.enterFirst ? 1 : 0);
        host.tree.EnterRoom(Room(c.pick));
        if (*c.message)
            EXPECT_EQ(std::vector<std::string>{c.message}, messages.texts);
        else
            EXPECT_TRUE(messages.texts.empty());
        EXPECT_EQ(c.entries, Calls("MRL_EnterRoomEx") - before);
        EXPECT_EQ(c.enteredAfter, Node(kind)->enteredRoomId);
        EXPECT_EQ(c.selects, content.Count(OC_ROOM_TAB, RT_SELECT));
        EXPECT_EQ(c.handedOn, content.Count(OC_TREE_ACTION, TA_ENTER_ROOM));
        EXPECT_EQ(static_cast<int>(content.shown.size()), host.tree.GetEnteredRooms());
        // Back to no room open.
        host.tree.SetMainTree(true);
        content.closeAnswer = 0;
        while (!content.shown.empty())
            content.OnOwnerCall(OC_TREE_ACTION, TA_CLOSE_ROOM,
                                static_cast<int>(content.shown.back()->roomId));
        EXPECT_EQ(0, host.tree.GetEnteredRooms());
        EXPECT_EQ(0u, Node(kind)->enteredRoomId);
    }
}

TEST_F(EnterRoom, TheRecentFolderHandsTheRoomToItsCategoryItem)
{
    HTREEITEM copy = host.tree.CopyBranch(kind, recent, TVI_LAST);
    HTREEITEM copiedRoom = host.tree.GetChildItem(host.tree.GetChildItem(copy));
    ASSERT_NE(nullptr, copiedRoom);
    host.tree.EnterRoom(copiedRoom);
    EXPECT_EQ(1, content.Count(OC_TREE_ACTION, TA_ENTER_ROOM));
    EXPECT_EQ(0u, Calls("MRL_EnterRoomEx"));
    EXPECT_TRUE(content.entering.empty());
}

// One row per failing step: what is scripted, the message, what is left.
TEST_F(EnterRoom, EntryFailures)
{
    struct Case {
        const char* name;
        const char* function;  // scripted to fail, or null
        uint32_t result;
        const char* program;   // the kind's program path
        bool withRule;
        int prepareAnswer;
        int showAnswer;
        std::string message;
        uint32_t exits;  // MRL_ExitRoom calls
    };
    const std::string failed = "进入房间失败。\n";
    const Case cases[] = {
        {"refused, rule 2+16", "MRL_EnterRoomEx", 302, nullptr, true, 0, 0,
         failed + "本房间进入的最低欢乐豆是1000，最高欢乐豆是50000。", 0},
        {"refused, no rule", "MRL_EnterRoomEx", 302, nullptr, false, 0, 0,
         failed + GetResultText(LR_NOT_ENOUGH_BEANS_OR_SCORE), 0},
        {"program missing", nullptr, 0, "games\\card\\none\\none.exe", true, 0, 0,
         failed + GetResultText(LR_GAME_FILE_MISSING), 0},
        {"program outside the folder", nullptr, 0, "..\\doudizhu.exe", true, 0, 0,
         failed + GetResultText(LR_GAME_FILE_MISSING), 0},
        {"no room window", nullptr, 0, nullptr, true, -1, 0,
         failed + GetResultText(LR_ROOM_INIT_FAILED), 1},
        {"no session", "MRL_SetEventMonitor", 3, nullptr, true, 0, 0, "", 1},
        {"no tab", nullptr, 0, nullptr, true, 0, 1, failed + GetResultText(LR_ROOM_INIT_FAILED),
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.texts.clear();
        content.calls.clear();
        content.prepareAnswer = c.prepareAnswer;
        content.showAnswer = c.showAnswer;
        ROOM_RULE rule = {};
        rule.ruleId = 3;
        rule.flags = RULE_ENTER_MIN_BEANS | RULE_ENTER_MAX_BEANS;
        rule.enterMinBeans = 1000;
        rule.enterMaxBeans = 50000;
        SetRules(&rule, c.withRule ? 1 : 0);
        HTREEITEM room = Room(0);
        strcpy(Node(room)->programPath, c.program ? c.program : "games\\card\\doudizhu\\doudizhu.exe");
        if (c.function) {
            MRLT_ANSWER answer = {c.result, 5, nullptr, 0, nullptr, 0, 0};
            MRLT_PushAnswer(c.function, &answer);
        }
        const uint32_t exitsBefore = Calls("MRL_ExitRoom");
        host.tree.EnterRoom(room);
        ASSERT_EQ(1u, messages.texts.size());
        if (c.message.empty())
            EXPECT_EQ(0u, messages.texts[0].find(failed));
        else
            EXPECT_EQ(c.message, messages.texts[0]);
        EXPECT_EQ(MB_ICONINFORMATION, messages.flags[0] & MB_ICONMASK);
        EXPECT_EQ(c.exits, Calls("MRL_ExitRoom") - exitsBefore);
        EXPECT_TRUE(content.shown.empty());
        EXPECT_EQ(nullptr, content.pending);
        EXPECT_EQ(0, Node(room)->loaded);
        EXPECT_EQ(0u, Node(kind)->enteredRoomId);
        EXPECT_EQ(0, host.tree.GetEnteredRooms());
        EXPECT_EQ((std::vector<int>{1, 0}), content.entering);
        content.entering.clear();
    }
}

TEST_F(EnterRoom, CancelWhileTheEntryWaitsAbandonsItAndShowsNothing)
{
    MRLT_ANSWER slow = {0, MRLT_UNTIL_ABANDONED, nullptr, 0, nullptr, 0, 0};
    MRLT_PushAnswer("MRL_EnterRoomEx", &slow);
    DialogAnswers boxes;
    boxes.Expect("正在进入房间，请稍候...", IDCANCEL);
    host.tree.EnterRoom(Room(0));
    EXPECT_EQ(0u, boxes.Pending());
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_TRUE(content.shown.empty());
    EXPECT_EQ(0, content.Count(OC_ROOM_TAB, RT_PREPARE));
    EXPECT_EQ(0, host.tree.GetEnteredRooms());
}

// A game whose only update server cannot be reached is not entered: the
// message names the game and the session's last result.
TEST_F(EnterRoom, AGameWhoseUpdateServersAllFailIsNotEntered)
{
    strcpy(Node(kind)->updateServers, "http://127.0.0.1:9/update.xml");
    host.tree.EnterRoom(Room(0));
    ASSERT_EQ(1u, messages.texts.size());
    EXPECT_EQ(0u, messages.texts[0].find("更新游戏\"斗地主\"失败，错误代码:"));
    EXPECT_EQ(std::string::npos, messages.texts[0].find("错误代码:0。"));
    EXPECT_EQ(0u, Calls("MRL_EnterRoomEx"));
    EXPECT_TRUE(content.shown.empty());
    EXPECT_EQ(-1, Node(kind)->lastUpdateServer);
}

// The stand-in's losses reach the room window as the platform's: the own
// player's leaving (6/3), the own player's removal (6/14), the lost room.
TEST_F(EnterRoom, TheStandInsLossesReachTheRoomWindowAsThePlatformSends)
{
    struct Case {
        uint32_t reason;
        std::pair<int, int> event;
    };
    const Case cases[] = {
        {3, {LEK_ROOM_PLAYER, LRP_LEFT}},
        {14, {LEK_ROOM_PLAYER, LRP_REMOVED}},
        {0, {LEK_ROOM_LOST, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        host.tree.EnterRoom(Room(0));
        ASSERT_EQ(1u, content.shown.size());
        auto* room = static_cast<RoomStandInWnd*>(content.shown[0]->window);
        EXPECT_EQ(0u, MRLT_LoseRoom(99999, c.reason));
        EXPECT_EQ(1u, MRLT_LoseRoom(10111, c.reason));
        EXPECT_TRUE(testsupport::PumpUntil([&] {
            for (const auto& e : room->events) {
                if (e.first == c.event.first && (c.event.second == 0 || e.second == c.event.second))
                    return true;
            }
            return false;
        }));
        content.OnOwnerCall(OC_TREE_ACTION, TA_CLOSE_ROOM, 10111);
        EXPECT_TRUE(content.shown.empty());
    }
    EXPECT_EQ(0u, MRLT_GetViolations());
}

// A refused entry (4110) is explained by the room's rule, its flags chosen
// in order; a rule whose entry flags are all clear still shows the plain
// failure line.
TEST_F(EnterRoom, ARefusalIsExplainedByTheRulesFlagsInOrder)
{
    struct Case {
        uint32_t flags;
        std::string text;
    };
    const Case cases[] = {
        {1 | 2 | 16, "本房间进入的最低积分是200。"},
        {2 | 16, "本房间进入的最低欢乐豆是1000，最高欢乐豆是50000。"},
        {2 | 4, "本房间进入的最低欢乐豆是1000。"},
        {16, "本房间进入的最高欢乐豆是50000。"},
        {4 | 8 | 32, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        messages.texts.clear();
        // The first rule with the room's id counts; a later one is ignored.
        ROOM_RULE rules[3] = {};
        rules[0].ruleId = 5;
        rules[0].flags = 1;
        rules[1].ruleId = 3;
        rules[1].flags = c.flags;
        rules[1].enterMinScore = 200;
        rules[1].enterMinBeans = 1000;
        rules[1].enterMaxBeans = 50000;
        rules[2].ruleId = 3;
        rules[2].flags = 1;
        SetRules(rules, 3);
        MRLT_ANSWER refused = {302, 5, nullptr, 0, nullptr, 0, 0};
        MRLT_PushAnswer("MRL_EnterRoomEx", &refused);
        host.tree.EnterRoom(Room(0));
        EXPECT_EQ(std::vector<std::string>{"进入房间失败。\n" + c.text}, messages.texts);
    }
}

TEST_F(EnterRoom, ARuleCountOverSixtyFourReadsSixtyFour)
{
    uint32_t count = 1000;
    memcpy(host.context.loginInfo.tail, &count, 4);
    EXPECT_EQ(64u, UserRuleCount(&host.context));
    auto* rules = reinterpret_cast<ROOM_RULE*>(host.context.loginInfo.tail + 4);
    rules[63].ruleId = 77;
    EXPECT_EQ(&rules[63], FindRoomRule(&host.context, 77));
    EXPECT_EQ(nullptr, FindRoomRule(&host.context, 0));
}

}  // namespace
