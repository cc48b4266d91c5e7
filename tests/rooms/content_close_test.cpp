// Closing room tabs and the queue of lost rooms in the content window, with
// room windows that answer WM_ROOM_LEAVE as the real one does: the question
// before closing, the refusal while a game runs on every path, closing by
// room id and by game kind, and losses handled one at a time, held while a
// room is entered, with the return tab and the offer to enter again.
#include "outside/glazel/include/glazel_controls.h"
#include "rooms/content_wnd.h"
#include "rooms/game_tree.h"
#include "rooms/game_tree_node.h"
#include "rooms/skin_tree.h"
#include "shell/window_messages.h"
#include "tests/rooms/dialog_answers.h"
#include "tests/shell/skin_theme_fixture.h"
#include "tests/support/test_window.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The tests drive a content window through owner calls, window messages and lobby events, then
// read back its tabs, its queue of losses and a trace the rooms write. A loss goes from
// g_listeners into the window's queue, then to the room's DetachRoom, a notice, WM_ROOM_LEAVE and
// at last the WM_ROOM_CLOSED that the room posts back. Modal boxes are answered by DialogAnswers,
// so each expected answer has to be set before the call that opens its box. The trace and the
// count of live rooms are globals shared by the fixture and its rooms.
const auto* g_theme = ::testing::AddGlobalTestEnvironment(new CControlsThemeEnvironment);

using roomtest::DialogAnswers;
using roomtest::LobbyMessages;

// The end of the question asked after a disconnection, without the line that names the room. It is
// enough as an expectation because the boxes are matched on a part of their text.
const char kLostAt[] = "与服务器断开链接，是否重新进入？";

// Goes up in the constructor and down in the destructor of LeavingRoom. TearDown expects 0, so a
// room object that the content window forgets to delete fails the test.
int g_liveRooms = 0;

// What the rooms saw, in order: "detach <room>(<tabs>)", "leave <room> <again>".
std::vector<std::string> g_trace;

// Stands in for a room on two channels: as a window it answers WM_ROOM_LEAVE, as a listener it
// answers the query for the player's state. CWnd has an Attach of its own that takes a window
// handle, hence the qualified CEventListener calls.
class LeavingRoom : public CRoomWndBase, public CEventListener {
public:
    explicit LeavingRoom(const ROOM_TAB_RECORD* record) : m_name(record->roomName) { ++g_liveRooms; }
    ~LeavingRoom() override
    {
        // Leaves the listener list before the object is gone, or the next NotifyAll would call
        // into freed memory.
        CEventListener::Detach();
        --g_liveRooms;
    }
    // The word returned to LE_QUERY_PLAYER_STATE. A low byte of 3 means playing, so 3 and 0x103
    // play while 0x102 does not.
    int state = 0;
    // Handed back by DetachRoom as the dialog open over the room. It is borrowed, not owned, and
    // null means that there is none.
    CWnd* modal = nullptr;
    HWND content = nullptr;
    // Set by the factory right after construction, because DetachRoom reads the tab count through
    // it without a null check.
    CContentWnd* owner = nullptr;

    // Listening starts before the window exists, which does no harm: the state query is matched
    // against m_hWnd. WS_CHILD without WS_VISIBLE leaves the room hidden until its tab is shown.
    bool CreateRoom(HWND parent, UINT id, const RECT& rect) override
    {
        CEventListener::Attach(&g_listeners);
        return CreateEx(0, nullptr, "", WS_CHILD, rect, parent, id);
    }
    bool BuildTables() override { return true; }
    void ApplyListColours() override { }
    void RepaintTables(bool) override { }
    void AddFriends(const uint64_t*, int) override { }
    void RemoveFriends(const uint64_t*, int) override { }
    CWnd* DetachRoom() override
    {
        // The tab count includes the home tab, so two open rooms give "(3)". That number shows
        // whether an earlier lost tab was already gone when this room was detached.
        g_trace.push_back("detach " + m_name + "(" + std::to_string(owner->GetTabCount()) + ")");
        return modal;
    }
    // The event's int arguments carry a window handle in a and the address of an int in param,
    // which works only where a pointer fits an int. Comparing the handle keeps the other rooms
    // from overwriting the answer.
    BOOL OnLobbyEvent(int event, int a, int, int param) override
    {
        if (event == LE_QUERY_PLAYER_STATE && reinterpret_cast<HWND>(a) == m_hWnd)
            *reinterpret_cast<int*>(param) = state;
        return TRUE;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_ROOM_LEAVE)
            return CRoomWndBase::WindowProc(message, wParam, lParam);
        // wParam is 1 when the user chose to enter the room again and 0 otherwise, and it travels
        // back unchanged in the reply.
        g_trace.push_back("leave " + m_name + " " + std::to_string(wParam));
        auto* to = reinterpret_cast<CWnd*>(lParam);
        // Posted and not sent, so the reply arrives after this handler has returned, when the
        // receiver next pumps messages. The receiver can then delete the room without pulling it
        // out from under its own WindowProc.
        to->PostMessage(WM_ROOM_CLOSED, wParam, reinterpret_cast<LPARAM>(this));
        return 0;
    }

private:
    // A copy of the name, so the trace lines do not depend on how long the tab record lives.
    std::string m_name;
};

// Gives each new room its content window. The caller takes over the returned object, and owner has
// to be set before the first room is prepared.
class LeavingFactory : public CRoomWndFactory {
public:
    CContentWnd* owner = nullptr;
    CRoomWndBase* MakeRoomWnd(PUBLIC_CFG*, ROOM_TAB_RECORD* record, HWND) override
    {
        auto* room = new LeavingRoom(record);
        room->owner = owner;
        return room;
    }
};

// Every LE_ROOM_CLOSED's tree item.
class ClosedLog : public CEventListener {
public:
    ClosedLog() { Attach(&g_listeners); }
    ~ClosedLog() { Detach(); }
    // Tree items as plain numbers: room 12 opened by the fixture shows up as 0x5000 + 12.
    std::vector<int> items;
    BOOL OnLobbyEvent(int event, int, int, int param) override
    {
        if (event == LE_ROOM_CLOSED)
            items.push_back(param);
        return TRUE;
    }
};

// Appends the text of control 1070 for each visible window of the system dialog class "#32770".
// Returning TRUE keeps the enumeration going to the last window.
BOOL CALLBACK CollectNoticeText(HWND window, LPARAM out)
{
    char cls[32] = {};
    GetClassNameA(window, cls, sizeof cls);
    if (std::string(cls) == "#32770" && IsWindowVisible(window)) {
        // Zeroed first, so a dialog without a control 1070 adds an empty string instead of stray
        // bytes.
        char text[256] = {};
        GetDlgItemTextA(window, 1070, text, sizeof text);
        reinterpret_cast<std::vector<std::string>*>(out)->push_back(text);
    }
    return TRUE;
}

// The notice texts of the visible dialogs of this thread.
std::vector<std::string> VisibleDialogTexts()
{
    std::vector<std::string> texts;
    // Enumerates this thread's top-level windows, which include owned dialogs, and is done before
    // it returns, so passing the address of a local is fine.
    EnumThreadWindows(GetCurrentThreadId(), &CollectNoticeText, reinterpret_cast<LPARAM>(&texts));
    return texts;
}

// Finds the kick notice by its text and stores the window that owns it. Windows without a control
// 1070 leave the buffer empty and do not match, and out keeps its old value when nothing matches.
BOOL CALLBACK FindKickNoticeOwner(HWND window, LPARAM out)
{
    char text[256] = {};
    GetDlgItemTextA(window, 1070, text, sizeof text);
    if (strstr(text, "您被踢出房间"))
        *reinterpret_cast<HWND*>(out) = GetWindow(window, GW_OWNER);
    return TRUE;
}

class ContentClose : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The trace is global and would otherwise still hold the lines of the test before.
        g_trace.clear();
        m_context = new LOBBY_USER_CONTEXT();
        // Has to happen before the first Open, since the factory copies this pointer into the
        // rooms it makes.
        m_factory.owner = &m_content;
        m_content.SetUserContext(m_context);
        m_content.SetRoomWndFactory(&m_factory);
        ASSERT_TRUE(m_content.Create(m_parent.Get(), RECT{0, 0, 800, 600}));
        // A message to the test window that reports a loss from inside
        // whatever modal loop runs then.
        m_parent.OnMessage([this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            if (message != WM_APP)
                return false;
            // wParam is the room id and lParam the reason: posting (12, 14) reports that the user
            // was kicked out of room 12.
            g_listeners.NotifyAll(LE_ROOM_LOST, 0, static_cast<int>(wParam),
                                  static_cast<int>(lParam));
            *result = 0;
            return true;
        });
    }
    void TearDown() override
    {
        // Destroying the window also has to free the rooms that a test left open, which the count
        // then checks. The context goes last because the content window was given a bare pointer
        // to it.
        m_content.DestroyWindow();
        EXPECT_EQ(0, g_liveRooms);
        delete m_context;
    }

    // Opens a room in the two steps that the window expects, RT_PREPARE with the record and then
    // RT_SHOW for the prepared one. The new tab goes to the end and becomes current. From then on
    // the window owns the record, and the returned pointer is good until that tab closes.
    ROOM_TAB_RECORD* Open(uint32_t roomId, const char* room, uint32_t kindId = 101)
    {
        auto* record = new ROOM_TAB_RECORD();
        record->roomId = roomId;
        record->kindId = kindId;
        strcpy(record->roomName, room);
        strcpy(record->serverName, "电信一区");
        strcpy(record->kindName, "斗地主");
        // A made-up number that identifies the room in LE_ROOM_CLOSED. The test with a real tree
        // replaces it with a true item before the loss.
        record->treeItem = reinterpret_cast<void*>(static_cast<uintptr_t>(0x5000 + roomId));
        EXPECT_EQ(0, m_content.OnOwnerCall(OC_ROOM_TAB, RT_PREPARE, reinterpret_cast<int>(record)));
        EXPECT_EQ(0, m_content.OnOwnerCall(OC_ROOM_TAB, RT_SHOW, 0));
        return record;
    }
    // Pass a room's tab, from 1 up: tab 0 is the home tab and holds no LeavingRoom. The cast holds
    // because the fixture's factory makes no other type.
    LeavingRoom* Room(int tab) { return static_cast<LeavingRoom*>(m_content.GetTabRecord(tab)->window); }
    std::vector<std::string> TabRooms()
    {
        std::vector<std::string> names;
        // Starts at 1 to leave out the home tab, so an empty result means that no room is open.
        for (int i = 1; i < m_content.GetTabCount(); ++i)
            names.push_back(m_content.GetTabRecord(i)->roomName);
        return names;
    }
    std::string Current() { return m_content.GetTabRecord(m_content.GetCurrentTab())->roomName; }
    void Lose(uint32_t roomId, uint32_t reason)
    {
        g_listeners.NotifyAll(LE_ROOM_LOST, 0, static_cast<int>(roomId), static_cast<int>(reason));
    }
    ::testing::AssertionResult Idle()
    {
        // Both conditions count: a loss may have left the queue while its notice or the room's
        // leaving is still going on. The tests assert the result, since checks made before that
        // point would see half-closed tabs.
        return testsupport::PumpUntil(
            [&] { return m_content.GetQueuedLosses() == 0 && !m_content.IsHandlingLoss(); });
    }

    // Declared before m_content and so destroyed after it, which keeps the parent window alive for
    // as long as its child.
    CTestWindow m_parent;
    LOBBY_USER_CONTEXT* m_context = nullptr;
    LeavingFactory m_factory;
    CContentWnd m_content;
    ClosedLog m_closed;
};

TEST_F(ContentClose, TheQuestionBeforeClosingCancelKeepsOkLeavesAndShowsHome)
{
    Open(11, "新手房");
    Open(12, "高手房");
    DialogAnswers boxes;
    // The question names 高手房 because the room opened last is the current tab.
    boxes.Expect("确定退出\"高手房\"房间吗？", IDCANCEL);
    m_content.SendMessage(WM_CLOSE_ROOM_TAB);
    EXPECT_EQ((std::vector<std::string>{"新手房", "高手房"}), TabRooms());
    // The record points to the question's dialog while that is open and has to be null again after
    // Cancel.
    EXPECT_EQ(nullptr, m_content.GetTabRecord(2)->dialog);

    boxes.Expect("确定退出\"高手房\"房间吗？", IDOK);
    m_content.SendMessage(WM_CLOSE_ROOM_TAB);
    EXPECT_EQ(0u, boxes.Pending());
    EXPECT_EQ(std::vector<std::string>{"新手房"}, TabRooms());
    // Closing through the question goes to the home tab although 新手房 is still open to the left.
    // Closing by room id, tested further down, picks the left neighbour instead.
    EXPECT_EQ(0, m_content.GetCurrentTab());
    EXPECT_EQ(std::vector<int>{0x5000 + 12}, m_closed.items);
    EXPECT_EQ(1, g_liveRooms);
}

// Every close path but closing all only tells that the game runs; marked
// players (0x100 beside the state 3) play too.
TEST_F(ContentClose, WhileAGameRunsEveryPathButCloseAllRefuses)
{
    for (int state : {3, 0x103}) {
        SCOPED_TRACE(state);
        Open(11, "新手房");
        Room(1)->state = state;
        const std::string refusal = "您正在游戏中，请先退出游戏再操作。";
        // Counted before and after, so refusals still on screen from the first pass do not add to
        // the second.
        std::vector<std::string> before = VisibleDialogTexts();
        m_content.SendMessage(WM_CLOSE_ROOM_TAB);
        // 1 means that the room was not closed. With the messages before and after it, three paths
        // are tried, and each has to add exactly one refusal.
        EXPECT_EQ(1, m_content.OnOwnerCall(OC_CLOSE_ROOM, 0, 11));
        m_content.SendMessage(WM_SELECT_ROOM_TAB, 0, 101);
        EXPECT_EQ(std::vector<std::string>{"新手房"}, TabRooms());
        std::vector<std::string> notices = VisibleDialogTexts();
        EXPECT_EQ(3, std::count(notices.begin(), notices.end(), refusal) -
                         std::count(before.begin(), before.end(), refusal));
        EXPECT_EQ(1, m_content.SelectPlayingRoom());
        m_content.CloseAllRooms();
        EXPECT_TRUE(TabRooms().empty());
    }
    // A state whose low byte is not 3 does not play.
    Open(11, "新手房");
    // The low byte of 0x102 is 2, so the flag 0x100 alone does not block closing.
    Room(1)->state = 0x102;
    EXPECT_EQ(0, m_content.OnOwnerCall(OC_CLOSE_ROOM, 0, 11));
    EXPECT_TRUE(TabRooms().empty());
}

TEST_F(ContentClose, ClosingByRoomIdShowsTheLeftNeighbourByKindTheHomeTab)
{
    Open(11, "新手房", 101);
    Open(12, "高手房", 102);
    Open(13, "积分房", 102);
    // No tab has room id 99: the call returns 1, as for a refusal, and changes nothing.
    EXPECT_EQ(1, m_content.OnOwnerCall(OC_CLOSE_ROOM, 0, 99));
    // Closes the current tab 3, so its left neighbour, 高手房 in tab 2, becomes current.
    EXPECT_EQ(0, m_content.OnOwnerCall(OC_CLOSE_ROOM, 0, 13));
    EXPECT_EQ((std::vector<std::string>{"新手房", "高手房"}), TabRooms());
    EXPECT_EQ("高手房", Current());
    // Not the current tab: the current one stays, one place further left.
    m_content.SendMessage(WM_SELECT_ROOM_TAB, 0, 101);
    // The message closed the room of kind 101 in tab 1, so 高手房 moved from tab 2 to tab 1 and
    // stayed current.
    EXPECT_EQ(std::vector<std::string>{"高手房"}, TabRooms());
    EXPECT_EQ("高手房", Current());
    m_content.SendMessage(WM_SELECT_ROOM_TAB, 0, 555);
    EXPECT_EQ(std::vector<std::string>{"高手房"}, TabRooms());
    // Closes the last room, which leaves the home tab as the only one to show.
    m_content.SendMessage(WM_SELECT_ROOM_TAB, 0, 102);
    EXPECT_TRUE(TabRooms().empty());
    EXPECT_EQ(0, m_content.GetCurrentTab());
}

TEST_F(ContentClose, TwoLossesAreToldOneAfterTheOther)
{
    Open(11, "新手房");
    Open(12, "高手房");
    DialogAnswers boxes;
    boxes.Expect("此账号在其他机器登录了房间:\"新手房\"，请注意保护密码。", IDOK);
    boxes.Expect("您被踢出房间:\"高手房\"。", IDOK);
    ::PostMessageA(m_parent.Get(), WM_APP, 12, 14);
    // The loss of room 12, already posted, is delivered once a message loop runs, while room 11 is
    // still being dealt with. It has to wait in the queue and not open a second notice at once.
    Lose(11, 3);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(0u, boxes.Pending());
    // The second room gave up its record only when the first tab was gone.
    EXPECT_EQ((std::vector<std::string>{"detach 新手房(3)", "leave 新手房 0", "detach 高手房(2)",
                                        "leave 高手房 0"}),
              g_trace);
    EXPECT_TRUE(TabRooms().empty());
    EXPECT_EQ((std::vector<int>{0x5000 + 11, 0x5000 + 12}), m_closed.items);
}

TEST_F(ContentClose, ALossDuringTheQuestionForItsRoomClosesTheQuestion)
{
    Open(11, "新手房");
    Open(12, "高手房");
    DialogAnswers boxes;
    // The close question gets no answer here. If the loss failed to close it, it would stay open
    // and block the test.
    boxes.Expect(kLostAt, IDCANCEL);
    ::PostMessageA(m_parent.Get(), WM_APP, 12, 0);
    // Opens the question for 高手房, whose modal loop then delivers the posted loss of that same
    // room.
    m_content.SendMessage(WM_CLOSE_ROOM_TAB);
    EXPECT_EQ(0u, boxes.Pending());
    ASSERT_TRUE(Idle());
    EXPECT_EQ(std::vector<std::string>{"新手房"}, TabRooms());
    EXPECT_EQ((std::vector<std::string>{"detach 高手房(3)", "leave 高手房 0"}), g_trace);
    // Closed by the loss, not by the question: the question's window is gone.
    EXPECT_TRUE(VisibleDialogTexts().empty());
}

TEST_F(ContentClose, AfterALossTheQuestionsTabOrTheLostTabsLeftNeighbourIsCurrent)
{
    struct Case {
        const char* asked;  // the room whose close question is open
        uint32_t lost;
        const char* currentAfter;
    };
    // In the first case tab 1 goes and 积分房 moves from tab 3 to 2, still current. In the second,
    // tab 3 goes while 新手房 in tab 1 is being asked about, and 高手房 in tab 2, left of the lost tab,
    // becomes current.
    const Case cases[] = {
        {"积分房", 11, "积分房"},  // lost left of the question's tab
        {"新手房", 13, "高手房"},  // lost right of it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        // The case before leaves two rooms open, which would shift the tab numbers used below.
        m_content.CloseAllRooms();
        Open(11, "新手房");
        Open(12, "高手房");
        Open(13, "积分房");
        for (int i = 1; i < m_content.GetTabCount(); ++i) {
            // RT_SELECT takes a room id, not a tab. Rooms 11 to 13 sit in tabs 1 to 3, so 10 + i
            // is the id for tab i.
            if (std::string(m_content.GetTabRecord(i)->roomName) == c.asked)
                m_content.OnOwnerCall(OC_ROOM_TAB, RT_SELECT, static_cast<int>(10 + i));
        }
        ASSERT_EQ(c.asked, Current());
        DialogAnswers boxes;
        // The lost room is not the one asked about, so both boxes need an answer: OK for the
        // notice and Cancel for the question.
        boxes.Expect("您被踢出房间", IDOK);
        boxes.Expect(std::string("确定退出\"") + c.asked, IDCANCEL);
        ::PostMessageA(m_parent.Get(), WM_APP, c.lost, 14);
        m_content.SendMessage(WM_CLOSE_ROOM_TAB);
        EXPECT_EQ(0u, boxes.Pending());
        EXPECT_EQ(c.currentAfter, Current());
        EXPECT_EQ(2u, TabRooms().size());
    }
}

TEST_F(ContentClose, ADisconnectionOffersToEnterAgainThroughTheGameTree)
{
    // The room's item in the content window's own game tree.
    CSkinTreeCtrl* tree = m_content.GetSheet().GetLeftPane().GetGameTree();
    ASSERT_TRUE(tree && tree->IsWindow());
    // Makes a node on the heap for InsertNodeItem to attach to its item.
    auto node = [](uint32_t type, uint32_t id, const char* name) {
        auto* n = new GAME_TREE_NODE();
        n->type = type;
        n->id = id;
        strcpy(n->name, name);
        return n;
    };
    HTREEITEM recent = tree->InsertNodeItem("最近玩过的游戏", 5, node(GTN_RECENT_FOLDER, 0, "r"), TVI_ROOT);
    HTREEITEM folder = tree->InsertNodeItem("牌类", 1, node(GTN_CATEGORY, 1, "牌类"), TVI_ROOT);
    HTREEITEM kind = tree->InsertNodeItem("斗地主", 8, node(GTN_KIND, 101, "斗地主"), folder);
    HTREEITEM group = tree->InsertNodeItem("一区", 6, node(GTN_SERVER_GROUP, 1011, "一区"), kind);
    HTREEITEM item = tree->InsertNodeItem("新手房", 7, node(GTN_ROOM, 11, "新手房"), group);
    (void)recent;
    // Set so that the first pass can show the loss putting it back to 0.
    tree->GetNode(item)->loaded = 1;
    // No room may be entered, so entering again ends at the limit's message.
    m_context->loginInfo.scheme.value = 0;
    LobbyMessages messages;

    for (int yes : {0, 1}) {
        SCOPED_TRACE(yes);
        g_trace.clear();
        messages.texts.clear();
        ROOM_TAB_RECORD* record = Open(11, "新手房");
        // Swaps the made-up number for the real item. This has to come before Lose, because the
        // tree is reached through it.
        record->treeItem = item;
        Open(12, "高手房");
        DialogAnswers boxes;
        boxes.Expect("房间\"斗地主 > 电信一区 > 新手房\"\n与服务器断开链接，是否重新进入？",
                     yes ? IDOK : IDCANCEL);
        Lose(11, 0);
        ASSERT_TRUE(Idle());
        EXPECT_EQ(0u, boxes.Pending());
        EXPECT_EQ(std::vector<std::string>{"高手房"}, TabRooms());
        EXPECT_EQ("detach 新手房(3)", g_trace.at(0));
        // The answer to the question arrives at the room as the wParam of WM_ROOM_LEAVE: OK gives
        // 1, Cancel gives 0.
        EXPECT_EQ(std::string("leave 新手房 ") + (yes ? "1" : "0"), g_trace.at(1));
        EXPECT_EQ(0, tree->GetNode(item)->loaded);
        if (yes)
            EXPECT_EQ(std::vector<std::string>{"一个客户端，最多能进0个房间。"}, messages.texts);
        else
            EXPECT_TRUE(messages.texts.empty());
        // Closes 高手房, so the next pass again starts with the home tab alone and detaches at a
        // count of 3.
        m_content.CloseAllRooms();
    }
    tree->DeleteAllNodes();
}

TEST_F(ContentClose, LossesWaitWhileARoomIsEnteredAndLossesOfGoneRoomsAreDropped)
{
    Open(11, "新手房");
    // 1 begins entering a room and 0 ends it. Between the two, losses are queued and not handled.
    m_content.OnOwnerCall(OC_ROOM_TAB, RT_ENTERING, 1);
    // Room 77 has no tab, yet its loss is queued too. It is dropped later, when its turn comes,
    // without a notice.
    Lose(77, 0);
    Lose(11, 14);
    EXPECT_EQ(2u, m_content.GetQueuedLosses());
    EXPECT_FALSE(m_content.IsHandlingLoss());
    EXPECT_TRUE(g_trace.empty());
    DialogAnswers boxes;
    boxes.Expect("您被踢出房间:\"新手房\"。", IDOK);
    m_content.OnOwnerCall(OC_ROOM_TAB, RT_ENTERING, 0);
    ASSERT_TRUE(Idle());
    // One detach and one leave for two queued losses: room 77 left no trace.
    EXPECT_EQ((std::vector<std::string>{"detach 新手房(2)", "leave 新手房 0"}), g_trace);
    EXPECT_TRUE(TabRooms().empty());
}

// The notice goes over the dialog that the room reports open over it.
TEST_F(ContentClose, TheLossNoticeGoesOverTheRoomsOwnDialog)
{
    Open(11, "新手房");
    CTestWindow over;
    CWnd dialog;
    // Wraps a window that belongs to the CTestWindow, which is why the wrapper has to let go of
    // the handle with Detach at the end.
    dialog.Attach(over.Get());
    Room(1)->modal = &dialog;
    HWND owner = nullptr;
    DialogAnswers boxes;
    boxes.Expect("您被踢出房间", IDOK);
    m_parent.OnMessage([&](UINT message, WPARAM, LPARAM, LRESULT*) {
        if (message == WM_APP + 1) {
            // Runs inside the notice's modal loop, the one time when the notice exists and its
            // owner can be read.
            EnumThreadWindows(GetCurrentThreadId(), &FindKickNoticeOwner,
                              reinterpret_cast<LPARAM>(&owner));
            return true;
        }
        return false;
    });
    ::PostMessageA(m_parent.Get(), WM_APP + 1, 0, 0);
    Lose(11, 14);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(over.Get(), owner);
    dialog.Detach();
}

}  // namespace
