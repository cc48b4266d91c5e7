// The content window with dummy rooms from a factory: opening, showing and
// abandoning rooms, failed openings, online counts and captions, the
// splitter state each tab keeps, the playing check, closing all rooms and
// the tab icons; its sheet's caption strip and skin keys.
#include "outside/glazel/include/glazel_controls.h"
#include "rooms/content_wnd.h"
#include "rooms/game_tree_node.h"
#include "shell/home_page.h"
#include "shell/window_messages.h"
#include "tests/shell/skin_theme_fixture.h"
#include "tests/support/test_window.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Tests of the content window with rooms that can be told to fail at a chosen step. A record goes
// through RT_PREPARE, which makes its hidden room window, and RT_SHOW, which gives it a tab;
// RT_ABANDON hands it back to the caller instead. The tests look at the record's fields, the
// window styles and parents, the caption text and the lobby events logged on the way. Style bits
// are read directly, because the test's parent window need not be visible.
const auto* g_theme = ::testing::AddGlobalTestEnvironment(new CControlsThemeEnvironment);

// One NotifyAll call as its four raw ints. Handles and addresses are kept as numbers, so they can
// be compared after a cast but may no longer point to anything.
struct Event {
    int event;
    int a;
    int b;
    int param;
};

// Every lobby-wide event, in order.
class EventLog : public CEventListener {
public:
    // Listening starts at construction, so a log made inside a test misses the events of the
    // fixture's SetUp.
    EventLog() { Attach(&g_listeners); }
    ~EventLog() { Detach(); }
    std::vector<Event> events;
    BOOL OnLobbyEvent(int event, int a, int b, int param) override
    {
        events.push_back({event, a, b, param});
        return TRUE;
    }
    int Count(int event) const
    {
        int n = 0;
        // Adds the comparison itself, which counts as 1 for a match and 0 otherwise.
        for (const Event& e : events)
            n += e.event == event;
        return n;
    }
};

// Counts room objects, not windows, so a room deleted after a failed creation has to bring it back
// down as well.
int g_liveRooms = 0;

// A room window that answers the playing query with its state word.
class DummyRoom : public CRoomWndBase, public CEventListener {
public:
    // Both flags are fixed at construction and choose the step that fails: CreateRoom before there
    // is a window, or BuildTables when one may already exist.
    DummyRoom(bool failCreate, bool failTables) : m_failCreate(failCreate), m_failTables(failTables)
    {
        ++g_liveRooms;
    }
    ~DummyRoom() override
    {
        // Also runs for a room that never attached, as when CreateRoom was told to fail.
        CEventListener::Detach();
        --g_liveRooms;
    }
    // Returned to the playing query. The low byte decides, with 3 for playing, and 0x100 is a flag
    // beside it.
    int state = 0;
    int colours = 0;
    int repaintNow = 0;
    int repaintLater = 0;

    bool CreateRoom(HWND parent, UINT id, const RECT& rect) override
    {
        // Fails before attaching and before a window is made, so the object is all that has to be
        // cleaned up.
        if (m_failCreate)
            return false;
        CEventListener::Attach(&g_listeners);
        return CreateEx(0, nullptr, "", WS_CHILD, rect, parent, id);
    }
    bool BuildTables() override { return !m_failTables; }
    void ApplyListColours() override { ++colours; }
    // Keeps immediate and deferred repaints apart, so a test can ask for the immediate kind that
    // showing a tab needs.
    void RepaintTables(bool now) override { ++(now ? repaintNow : repaintLater); }
    void AddFriends(const uint64_t*, int) override { }
    void RemoveFriends(const uint64_t*, int) override { }
    BOOL OnLobbyEvent(int event, int a, int, int param) override
    {
        // Each room hears the query, and the one whose window handle is in a writes its state to
        // the address in param.
        if (event == LE_QUERY_PLAYER_STATE && reinterpret_cast<HWND>(a) == m_hWnd)
            *reinterpret_cast<int*>(param) = state;
        return TRUE;
    }

private:
    bool m_failCreate;
    bool m_failTables;
};

// Its flags are read at each call, so a test can switch the kind of failure between two rooms
// without a new factory.
class DummyFactory : public CRoomWndFactory {
public:
    bool failCreate = false;
    bool failTables = false;
    bool makeNone = false;
    std::vector<HWND> contentWnds;
    CRoomWndBase* MakeRoomWnd(PUBLIC_CFG*, ROOM_TAB_RECORD*, HWND contentWnd) override
    {
        // Noted before the makeNone check, so calls that produce no room are recorded too.
        contentWnds.push_back(contentWnd);
        if (makeNone)
            return nullptr;
        return new DummyRoom(failCreate, failTables);
    }
};

// The caller owns the record until RT_SHOW turns it into a tab; after a failed or abandoned
// opening the caller has to delete it. The names are copied with strcpy and must fit the record's
// arrays.
ROOM_TAB_RECORD* NewRecord(uint32_t roomId, const char* room, uint32_t online, uint32_t capacity,
                           const char* program = "")
{
    auto* record = new ROOM_TAB_RECORD();
    record->roomId = roomId;
    strcpy(record->roomName, room);
    strcpy(record->serverName, "电信一区");
    strcpy(record->kindName, "斗地主");
    record->onlineCount = online;
    record->capacity = capacity;
    // A number that tells the rooms apart in LE_ROOM_CLOSED: room 71 gives 0x5000 + 71.
    record->treeItem = reinterpret_cast<void*>(static_cast<uintptr_t>(0x5000 + roomId));
    strcpy(record->programPath, program);
    return record;
}

// Reads at most 511 characters. An empty edit gives an empty string, as the buffer starts zeroed.
std::string EditText(HWND edit)
{
    char text[512] = {};
    GetWindowTextA(edit, text, sizeof text);
    return text;
}

class ContentWndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_context = new LOBBY_USER_CONTEXT();
        m_content.SetUserContext(m_context);
        m_content.SetRoomWndFactory(&m_factory);
        ASSERT_TRUE(m_content.Create(m_parent.Get(), RECT{0, 0, 800, 600}));
        // Each test may count on starting with the home tab alone, so the first room it opens is
        // tab 1.
        ASSERT_EQ(1, m_content.GetTabCount());
    }
    void TearDown() override
    {
        // Has to free the rooms still open before the count is checked. The context is deleted
        // last, since the window holds a pointer to it.
        m_content.DestroyWindow();
        EXPECT_EQ(0, g_liveRooms);
        delete m_context;
    }

    // Prepares and shows a room; its record, owned by the window from then.
    ROOM_TAB_RECORD* Open(uint32_t roomId, const char* room, uint32_t online = 10,
                          uint32_t capacity = 100, const char* program = "")
    {
        ROOM_TAB_RECORD* record = NewRecord(roomId, room, online, capacity, program);
        // EXPECT and not ASSERT, because an ASSERT can be used only in a function that returns
        // void.
        EXPECT_EQ(0, m_content.OnOwnerCall(OC_ROOM_TAB, RT_PREPARE, reinterpret_cast<int>(record)));
        EXPECT_EQ(0, m_content.OnOwnerCall(OC_ROOM_TAB, RT_SHOW, 0));
        return record;
    }
    // Valid once RT_PREPARE has succeeded: before that, and after a failure, the record's window
    // is null.
    DummyRoom* Room(ROOM_TAB_RECORD* record) { return static_cast<DummyRoom*>(record->window); }
    std::string Caption() { return EditText(m_content.GetSheet().GetCaption().GetEdit()); }
    CSkinSplitWnd& Splitter() { return *m_content.GetSheet().GetSplitter(); }
    CSkinTabCtrl& Tabs() { return m_content.GetTabBackground().GetTabCtrl(); }
    HWND RightPane() { return m_content.GetSheet().GetRightPane().m_hWnd; }

    // A user's click on a tab of the strip.
    void ClickTab(int index)
    {
        RECT item;
        // On failure this leaves ClickTab alone; the calling test goes on with its tab unchanged.
        ASSERT_TRUE(Tabs().GetItemRect(index, &item));
        LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
        // Button down and up at the middle of the tab. Both are sent and not posted, so the tab
        // has changed by the time ClickTab returns.
        SendMessageA(Tabs().m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(Tabs().m_hWnd, WM_LBUTTONUP, 0, at);
    }

    CTestWindow m_parent;
    LOBBY_USER_CONTEXT* m_context = nullptr;
    DummyFactory m_factory;
    CContentWnd m_content;
};

TEST_F(ContentWndTest, HomeTabAtCreation)
{
    CLobbyIndexWnd* home = m_content.GetHomePage();
    ASSERT_NE(nullptr, home);
    EXPECT_EQ(0, m_content.GetCurrentTab());
    EXPECT_EQ(RightPane(), home->GetParent());
    // IsWindowVisible also asks the ancestors, so it may be false under a hidden test parent. The
    // next line checks the page's own style bit, which does not depend on them.
    EXPECT_TRUE(home->IsWindowVisible() || !IsWindowVisible(m_parent.Get()));
    EXPECT_TRUE(GetWindowLongA(home->m_hWnd, GWL_STYLE) & WS_VISIBLE);
    EXPECT_EQ("登录时间:未登录", Caption());
    // The home tab cannot be closed, so the button stays disabled until a room is current.
    EXPECT_FALSE(IsWindowEnabled(m_content.GetSheet().GetCaption().GetCloseButton()));
    ROOM_TAB_RECORD* record = m_content.GetTabRecord(0);
    ASSERT_NE(nullptr, record);
    // Marks the home tab's record; RT_PREPARE sets it to 1 for a room.
    EXPECT_EQ(0u, record->isRoom);
    // The splitter starts at 290 and collapsed, as a tab without a kept width.
    EXPECT_TRUE(Splitter().IsHide());
    EXPECT_EQ(290, Splitter().GetHidePaneSize());
    // The home page's browser view was given the login record.
    EXPECT_EQ(&m_context->loginInfo, home->GetView()->GetHomeRecord());
}

TEST_F(ContentWndTest, PrepareShowAndAbandon)
{
    EventLog log;
    ROOM_TAB_RECORD* record = NewRecord(7, "新手房", 10, 100);
    // The first of the two steps: everything that can fail happens here, before the user sees a
    // tab.
    ASSERT_EQ(0, m_content.OnOwnerCall(OC_ROOM_TAB, RT_PREPARE, reinterpret_cast<int>(record)));
    // Prepared: a hidden room window in the right pane, no tab yet.
    EXPECT_EQ(record, m_content.GetPendingRecord());
    EXPECT_EQ(1, m_content.GetTabCount());
    ASSERT_NE(nullptr, record->window);
    EXPECT_EQ(record->window->m_hWnd, record->windowHandle);
    EXPECT_EQ(1u, record->isRoom);
    // The starting width of the collapsed column is put in the record, so the new tab does not
    // take over the width of the tab before.
    EXPECT_EQ(290, record->hidePaneSize);
    EXPECT_FALSE(GetWindowLongA(record->windowHandle, GWL_STYLE) & WS_VISIBLE);
    EXPECT_EQ(RightPane(), GetParent(record->windowHandle));
    ASSERT_EQ(1, log.Count(LE_ROOM_OPENED));
    // The event carries the room's window in a, its id in b and the address of the login data in
    // param. It can be read at index 0 because it is the first event since the log was made.
    EXPECT_EQ(reinterpret_cast<int>(record->windowHandle), log.events[0].a);
    EXPECT_EQ(7, log.events[0].b);
    EXPECT_EQ(reinterpret_cast<int>(&m_context->loginInfo.login), log.events[0].param);
    EXPECT_EQ(m_content.m_hWnd, m_factory.contentWnds.at(0));

    // Shown: the tab at the end, current, the room visible in the right pane.
    ASSERT_EQ(0, m_content.OnOwnerCall(OC_ROOM_TAB, RT_SHOW, 0));
    EXPECT_EQ(nullptr, m_content.GetPendingRecord());
    ASSERT_EQ(2, m_content.GetTabCount());
    EXPECT_EQ(1, m_content.GetCurrentTab());
    EXPECT_EQ(record, m_content.GetTabRecord(1));
    EXPECT_TRUE(GetWindowLongA(record->windowHandle, GWL_STYLE) & WS_VISIBLE);
    EXPECT_EQ(1, Room(record)->colours);
    // At least one and not exactly one, since showing a tab may repaint more than once.
    EXPECT_GE(Room(record)->repaintNow, 1);
    EXPECT_TRUE(IsWindowEnabled(m_content.GetSheet().GetCaption().GetCloseButton()));
    // The login has no rights bit 0x80 here, so the caption leaves out the head count of 10.
    EXPECT_EQ("所在房间: 斗地主 > 电信一区 > 新手房 (空闲)", Caption());
    // The home page left the right pane, hidden.
    HWND home = m_content.GetHomePage()->m_hWnd;
    // The right pane holds the window of the current tab. Others are moved under the content
    // window and hidden, not destroyed, so switching back keeps their state.
    EXPECT_EQ(m_content.m_hWnd, GetParent(home));
    EXPECT_FALSE(GetWindowLongA(home, GWL_STYLE) & WS_VISIBLE);

    // A click on the home tab brings the home page back.
    ClickTab(0);
    EXPECT_EQ(0, m_content.GetCurrentTab());
    EXPECT_EQ(RightPane(), GetParent(home));
    // The same exchange the other way round: now the room has left the right pane.
    EXPECT_EQ(m_content.m_hWnd, GetParent(record->windowHandle));
    EXPECT_EQ("登录时间:未登录", Caption());
    // RT_SELECT by room id goes back to the room.
    EXPECT_EQ(0, m_content.OnOwnerCall(OC_ROOM_TAB, RT_SELECT, 7));
    EXPECT_EQ(1, m_content.GetCurrentTab());

    // Abandoned: no tab, the caller keeps record and window.
    ROOM_TAB_RECORD* second = NewRecord(8, "高手房", 1, 100);
    ASSERT_EQ(0, m_content.OnOwnerCall(OC_ROOM_TAB, RT_PREPARE, reinterpret_cast<int>(second)));
    // Clears the pending slot without freeing anything, which is why the test deletes both the
    // window and the record itself.
    EXPECT_EQ(0, m_content.OnOwnerCall(OC_ROOM_TAB, RT_ABANDON, 0));
    EXPECT_EQ(nullptr, m_content.GetPendingRecord());
    // With nothing pending, RT_SHOW does nothing and still returns 0, so the return value alone
    // does not prove that a tab was added.
    EXPECT_EQ(0, m_content.OnOwnerCall(OC_ROOM_TAB, RT_SHOW, 0));
    EXPECT_EQ(2, m_content.GetTabCount());
    // The window goes first, then its object, and the record last because the window pointer is
    // read from it. If the room were left alive, the count in TearDown would fail.
    second->window->DestroyWindow();
    delete second->window;
    delete second;
}

TEST_F(ContentWndTest, FailedPrepareLeavesNothing)
{
    struct Case {
        const char* what;
        bool makeNone, failCreate, failTables;
    };
    // One case for each step that can fail, from no object at all to an object whose window exists
    // but whose tables do not.
    const Case cases[] = {
        {"no window made", true, false, false},
        {"creation fails", false, true, false},
        {"tables fail", false, false, true},
    };
    EventLog log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_factory.makeNone = c.makeNone;
        m_factory.failCreate = c.failCreate;
        m_factory.failTables = c.failTables;
        ROOM_TAB_RECORD* record = NewRecord(9, "房间", 0, 10);
        EXPECT_EQ(-1,
                  m_content.OnOwnerCall(OC_ROOM_TAB, RT_PREPARE, reinterpret_cast<int>(record)));
        EXPECT_EQ(nullptr, m_content.GetPendingRecord());
        // The failed room is deleted and the record's pointer cleared, so the caller can delete
        // the record without touching a dead window.
        EXPECT_EQ(nullptr, record->window);
        EXPECT_EQ(0, g_liveRooms);
        EXPECT_EQ(1, m_content.GetTabCount());
        delete record;
    }
    // The event is sent only after all steps have succeeded, so listeners do not hear of a room
    // that failed to open.
    EXPECT_EQ(0, log.Count(LE_ROOM_OPENED));
    // A content window without a factory: it can be created, but preparing a room returns -1. The
    // record again stays with the caller.
    CContentWnd without;
    ASSERT_TRUE(without.Create(m_parent.Get(), RECT{0, 0, 300, 200}, 1003));
    ROOM_TAB_RECORD* record = NewRecord(9, "房间", 0, 10);
    EXPECT_EQ(-1, without.OnOwnerCall(OC_ROOM_TAB, RT_PREPARE, reinterpret_cast<int>(record)));
    delete record;
}

TEST_F(ContentWndTest, CaptionsFollowRightsCountsAndCapacity)
{
    struct Case {
        uint32_t rights;
        uint32_t online;
        uint32_t capacity;
        const char* caption;
    };
    // With a capacity of 100, 10 online is 空闲, 50 is 繁忙, 80 is 拥挤 and 100 is 满. A capacity of 0
    // counts as 空闲 and must not be divided by. The head count depends on bit 0x80 alone: 0x7F has
    // each lower bit set and shows none, while 0x81 shows it.
    const Case cases[] = {
        {0, 10, 100, "所在房间: 斗地主 > 电信一区 > 房间 (空闲)"},
        {0x80, 10, 100, "所在房间: 斗地主 > 电信一区 > 房间 (空闲)(10人)"},
        {0x7F, 50, 100, "所在房间: 斗地主 > 电信一区 > 房间 (繁忙)"},
        {0x81, 80, 100, "所在房间: 斗地主 > 电信一区 > 房间 (拥挤)(80人)"},
        {0x80, 5, 0, "所在房间: 斗地主 > 电信一区 > 房间 (空闲)(5人)"},
        {0, 100, 100, "所在房间: 斗地主 > 电信一区 > 房间 (满)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // Set before Open, because the caption is built when the tab is shown.
        m_context->loginInfo.login.rightsLow = c.rights;
        Open(20, "房间", c.online, c.capacity);
        EXPECT_EQ(c.caption, Caption());
        m_content.CloseAllRooms();
    }

    // Counts from the game tree: the matching tab's count, the caption when
    // that tab is current.
    m_context->loginInfo.login.rightsLow = 0x80;
    ROOM_TAB_RECORD* a = Open(31, "甲", 1, 100);
    // Opened last and so current, which makes the update for room 31 below one for a tab in the
    // background.
    ROOM_TAB_RECORD* b = Open(32, "乙", 2, 100);
    GAME_TREE_NODE node = {};
    node.id = 31;
    node.type = GTN_ROOM;
    node.onlineCount = 90;
    // The node's id picks the tab. Room 31 gets 90 in its record, while the caption keeps showing
    // room 32 with its 2.
    EXPECT_EQ(0, m_content.OnOwnerCall(OC_ROOM_TAB, RT_COUNT, reinterpret_cast<int>(&node)));
    EXPECT_EQ(90u, a->onlineCount);
    EXPECT_EQ(2u, b->onlineCount);
    EXPECT_EQ("所在房间: 斗地主 > 电信一区 > 乙 (空闲)(2人)", Caption());
    node.id = 32;
    node.onlineCount = 77;
    m_content.OnOwnerCall(OC_ROOM_TAB, RT_COUNT, reinterpret_cast<int>(&node));
    // 77 of 100 already counts as 拥挤, so that step begins somewhere above 50 and no higher than
    // 77.
    EXPECT_EQ("所在房间: 斗地主 > 电信一区 > 乙 (拥挤)(77人)", Caption());
    m_content.OnOwnerCall(OC_ROOM_TAB, RT_SELECT, 31);
    // The 90 stored while the tab was in the background appears as soon as it is selected.
    EXPECT_EQ("所在房间: 斗地主 > 电信一区 > 甲 (拥挤)(90人)", Caption());
}

TEST_F(ContentWndTest, LoginLineFollowsTheLoginState)
{
    Open(40, "房间");
    // After a login the event carries the game-kind list (here one without
    // kinds).
    GAME_KIND_LIST noKinds = {};
    // param is the address of the game-kind list after a login and 0 after a logout. The list has
    // to stay alive during the call, and an empty one still counts as logged in.
    g_listeners.NotifyAll(LE_LOGIN_STATE, 0, 0,
                          static_cast<int>(reinterpret_cast<INT_PTR>(&noKinds)));
    std::string line = m_content.GetLoginLine().GetString();
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // All six numbers have to be read, so a missing or misplaced part of the line fails here.
    EXPECT_EQ(6,
              sscanf(line.c_str(), "登录时间:%4d年%2d月%2d日 %2d:%2d:%2d", &year, &month, &day,
                     &hour, &minute, &second))
        << line;
    EXPECT_GE(year, 2000);
    // sscanf would also accept a month or hour of one digit. Comparing the length with a fully
    // padded line shows that the zeros are there.
    EXPECT_EQ(std::string("登录时间:2000年01月01日 00:00:00").size(), line.size());
    // The login line is in the caption although a room was opened just before; selecting that room
    // below replaces it.
    EXPECT_EQ(line, Caption());
    m_content.OnOwnerCall(OC_ROOM_TAB, RT_SELECT, 40);
    EXPECT_NE(line, Caption());
    ClickTab(0);
    EXPECT_EQ(line, Caption());
    g_listeners.NotifyAll(LE_LOGIN_STATE, 0, 0, 0);
    EXPECT_EQ("登录时间:未登录", Caption());
}

TEST_F(ContentWndTest, EachTabKeepsItsSplitterState)
{
    ROOM_TAB_RECORD* a = Open(51, "甲");
    EXPECT_TRUE(Splitter().IsHide());
    // The user opens the column on room A and narrows it.
    Splitter().Toggle(0, -1, 0);
    // Gives the column a width other than the 290 it starts with, so a restored 200 cannot be
    // mistaken for the default.
    Splitter().SetColWidth(0, 200, 5000);
    ASSERT_FALSE(Splitter().IsHide());
    ASSERT_EQ(200, Splitter().SkinGetColumnInfo(0));

    ROOM_TAB_RECORD* b = Open(52, "乙");
    // The width is stored in a's record when its tab stops being current, here because b is shown.
    EXPECT_EQ(200, a->columnWidth);
    // b starts collapsed with 290 and does not take over the 200 from a.
    EXPECT_TRUE(Splitter().IsHide());
    EXPECT_EQ(290, Splitter().GetHidePaneSize());

    m_content.OnOwnerCall(OC_ROOM_TAB, RT_SELECT, 51);
    EXPECT_FALSE(Splitter().IsHide());
    EXPECT_EQ(200, Splitter().SkinGetColumnInfo(0));
    // A column width of 0 in the record stands for a collapsed column, which is how b was left.
    EXPECT_EQ(0, b->columnWidth);

    m_content.OnOwnerCall(OC_ROOM_TAB, RT_SELECT, 52);
    EXPECT_TRUE(Splitter().IsHide());
    m_content.OnOwnerCall(OC_ROOM_TAB, RT_SELECT, 51);
    // A second round trip, to show that restoring the width does not use it up.
    EXPECT_EQ(200, Splitter().SkinGetColumnInfo(0));
}

TEST_F(ContentWndTest, SelectPlayingRoom)
{
    // With no rooms open there is nothing to ask, and the result is 0.
    EXPECT_EQ(0, m_content.SelectPlayingRoom());
    ROOM_TAB_RECORD* a = Open(61, "甲");
    ROOM_TAB_RECORD* b = Open(62, "乙");
    ROOM_TAB_RECORD* c = Open(63, "丙");
    Room(a)->state = 2;
    Room(b)->state = 0x100;
    Room(c)->state = 0;
    // The low bytes are 2, 0 and 0, so none of the three rooms plays. The result is negative and
    // the current tab stays as it was.
    EXPECT_EQ(-3, m_content.SelectPlayingRoom());
    EXPECT_EQ(3, m_content.GetCurrentTab());

    // A playing room (low byte 3, with or without the flag 0x100) becomes
    // current.
    const int playing[] = {3, 0x103};
    for (int state : playing) {
        Room(b)->state = state;
        // Back to the home tab first, so that the current tab can become 2 only through
        // SelectPlayingRoom.
        ClickTab(0);
        EXPECT_EQ(1, m_content.SelectPlayingRoom());
        EXPECT_EQ(2, m_content.GetCurrentTab());
        EXPECT_TRUE(GetWindowLongA(b->windowHandle, GWL_STYLE) & WS_VISIBLE);
    }
}

TEST_F(ContentWndTest, CloseAllRoomsLeavesEveryRoom)
{
    EventLog log;
    // Closing when no room is open also succeeds with 1 and sends no event.
    EXPECT_EQ(1, m_content.CloseAllRooms());
    EXPECT_EQ(1, m_content.GetTabCount());
    EXPECT_EQ(0, log.Count(LE_ROOM_CLOSED));

    Open(71, "甲");
    Open(72, "乙");
    EXPECT_EQ(2, g_liveRooms);
    EXPECT_EQ(1, m_content.CloseAllRooms());
    EXPECT_EQ(1, m_content.GetTabCount());
    EXPECT_EQ(0, m_content.GetCurrentTab());
    // The rooms are gone when the call returns; the test pumps no messages in between.
    EXPECT_EQ(0, g_liveRooms);
    std::vector<int> closed;
    for (const Event& e : log.events)
        if (e.event == LE_ROOM_CLOSED)
            closed.push_back(e.param);
    // One event for each room in tab order from the left, with the room's tree item as param.
    EXPECT_EQ((std::vector<int>{0x5000 + 71, 0x5000 + 72}), closed);
    // With the last room gone the home page has to be back in the right pane, or the pane would be
    // left empty.
    EXPECT_EQ(RightPane(), m_content.GetHomePage()->GetParent());
    EXPECT_EQ("登录时间:未登录", Caption());
}

TEST_F(ContentWndTest, TabIconsFallBackToTheLobbyIcon)
{
    HIMAGELIST images = m_content.GetTabBackground().GetImageList();
    // Image 0 is the lobby's own icon, used by the home tab and by rooms without an icon to show.
    ASSERT_EQ(1, ImageList_GetImageCount(images));
    EXPECT_EQ(0, Tabs().GetItemImage(0));

    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    std::string withIcon = std::string(windows) + "\\notepad.exe";
    // With index -1 the call returns the number of icons in the file. This checks the test's own
    // assumption before the window is blamed.
    ASSERT_GT(ExtractIconExA(withIcon.c_str(), -1, nullptr, nullptr, 0), 0u);
    Open(81, "有图标", 1, 10, withIcon.c_str());
    EXPECT_EQ(1, Tabs().GetItemImage(1));
    EXPECT_EQ(2, ImageList_GetImageCount(images));

    // A path to a file that does not exist falls back to image 0, as does the empty path below.
    // Neither adds an image, so the list stays at 2.
    Open(82, "无图标", 1, 10, (std::string(windows) + "\\no-such-game.exe").c_str());
    EXPECT_EQ(0, Tabs().GetItemImage(2));
    Open(83, "无路径", 1, 10, "");
    EXPECT_EQ(0, Tabs().GetItemImage(3));
    EXPECT_EQ(2, ImageList_GetImageCount(images));
}

TEST(ContentSheet, CloseButtonAsksTheGrandparentAndSkinKeys)
{
    CTestWindow parent;
    int closeAsked = 0;
    parent.OnMessage([&](UINT message, WPARAM, LPARAM, LRESULT* result) {
        // Counts this one message and lets the rest through to the default handling.
        if (message != WM_CLOSE_ROOM_TAB)
            return false;
        ++closeAsked;
        *result = 0;
        return true;
    });
    CContentSheetWnd sheet;
    ASSERT_TRUE(
        sheet.Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 600, 400}, parent.Get(), 1001));
    CRoomCaptionWnd& caption = sheet.GetCaption();
    EXPECT_EQ(100, caption.GetDlgCtrlID());
    // The button sits in the caption strip, the strip in the sheet and the sheet in this parent,
    // so the request has to pass over the sheet. BM_CLICK is sent, and the count is right when it
    // returns.
    SendMessageA(caption.GetCloseButton(), BM_CLICK, 0, 0);
    EXPECT_EQ(1, closeAsked);

    struct Key {
        HWND window;
        const char* key;
        BOOL skinned;
    };
    CSkinSplitWnd* splitter = sheet.GetSplitter();
    ASSERT_NE(nullptr, splitter);
    // The rows with FALSE still have to give a name: "NoBorderWnd" is written to the buffer while
    // the callback returns FALSE. Name and result are therefore checked apart.
    const Key keys[] = {
        {sheet.m_hWnd, "Lobby.Content.SheetWnd", TRUE},
        {splitter->m_hWnd, "Lobby.Content.SplitterWnd", TRUE},
        {sheet.GetSplitterWindow(), "NoBorderWnd", FALSE},
        {splitter->GetPane(0, 0), "NoBorderWnd", FALSE},
        {splitter->GetPane(0, 1), "NoBorderWnd", FALSE},
        {sheet.GetRightPane().m_hWnd, "Lobby.Content.RightPane", TRUE},
        {caption.m_hWnd, "Lobby.Room.CaptionWnd", TRUE},
        {caption.GetCloseButton(), "Lobby.Room.CaptionWnd.ClosBtn", TRUE},
        {caption.GetEdit(), "Lobby.Room.CaptionWnd.Edit", TRUE},
    };
    for (const Key& k : keys) {
        SCOPED_TRACE(k.key);
        ASSERT_NE(nullptr, k.window);
        char buffer[128] = {};
        // The callback writes the key into this buffer, whose size goes with it. It is zeroed for
        // each window, so a key from the row before cannot pass.
        SKIN_TEXT text = {buffer, sizeof buffer};
        BOOL skinned = SkinQueryCallback(&g_skinListeners, SKIN_QUERY_NAME, k.window, &text);
        EXPECT_STREQ(k.key, buffer);
        EXPECT_EQ(k.skinned, skinned);
    }

    // The caption strip's three-part text.
    caption.SetCaptionText("登录时间:未登录", "", "");
    EXPECT_EQ("登录时间:未登录", EditText(caption.GetEdit()));
    // A second part switches to the room form, with the prefix and " > " between the parts. An
    // empty third part leaves no separator behind, and a first part alone, as above, is shown as
    // it is.
    caption.SetCaptionText("斗地主", "电信一区", "");
    EXPECT_EQ("所在房间: 斗地主 > 电信一区", EditText(caption.GetEdit()));

    // The right pane keeps its first child at its size less the offset.
    HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 5, 5, sheet.GetRightPane().m_hWnd,
                                 nullptr, nullptr, nullptr);
    // Resizing the sheet resizes the right pane, which then lays out its child. The child starts
    // at 5 by 5, so its final size must come from that layout.
    sheet.MoveWindow(0, 0, 500, 300);
    CRect pane = sheet.GetRightPane().GetClientRect();
    RECT placed;
    GetWindowRect(child, &placed);
    // The offset takes 2 pixels off each dimension: a pane 300 wide would give its child 298.
    EXPECT_EQ(pane.Width() - 2, placed.right - placed.left);
    EXPECT_EQ(pane.Height() - 2, placed.bottom - placed.top);
}

}  // namespace
