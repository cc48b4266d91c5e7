// The room window as the content window meets it: created through the
// Glazel engine, its tables built from the common library, filled by the
// room's events, asked for the user's state, told to leave, and the level
// icons searched only where the game's paths allow.
#include "rooms/room_wnd.h"

#include "rooms/content_wnd.h"

#include "core/platform/lobby_events.h"
#include "core/room/room_events.h"
#include "core/room/room_store.h"
#include "shell/window_messages.h"
#include "tests/rooms/room_theme_fixture.h"
#include "tests/support/test_window.h"
#include "tests/support/unique_name.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The pointer is kept only so that the call runs during static initialisation: GoogleTest must
// have the environment before RUN_ALL_TESTS, and it then owns and deletes the object.
const auto* g_theme = ::testing::AddGlobalTestEnvironment(new CRoomThemeEnvironment);

constexpr uint64_t kOwnId = 9001;
constexpr uint32_t kRoomId = 10111;

// Stands in for the main frame. The factory holds its address, so a test changes what the room
// will be told by setting the public fields, as long as it does so before the step that reads
// them.
class FakeFrame : public CRoomFrameLink {
public:
    uint64_t rights = 0x21;
    std::vector<uint64_t> friends;
    int fills = 0;
    HWND friendWnd = nullptr;
    uint64_t GetUserRights() const override { return rights; }
    void FillFriendIds(CPlayerListCtrl& list) override
    {
        // Counting the calls lets a test check that setting up the tables asks for the friends
        // exactly once.
        ++fills;
        list.SetFriends(friends.data(), static_cast<int>(friends.size()));
    }
    HWND GetFriendWnd() override { return friendWnd; }
};

// Records what each listener event brought, and at LE_ROOM_WND_CREATED
// what the room window had made by then.
class EventLog : public CEventListener {
public:
    struct Entry {
        int event, a, b, param;
    };
    std::vector<Entry> entries;
    CLobbyRoomWnd* watched = nullptr;
    // Both flags start at the opposite of what the creation test expects, so an announcement that
    // never comes fails the test instead of passing unseen.
    bool panesAtCreation = false;
    bool roomListeningAtCreation = true;
    BOOL OnLobbyEvent(int event, int a, int b, int param) override
    {
        // Recorded before the check below, because the query sent from there goes through the same
        // registry this log is attached to. LE_ROOM_WND_CREATED therefore need not be the newest
        // entry, and tests look it up by event.
        entries.push_back({event, a, b, param});
        if (event == LE_ROOM_WND_CREATED && watched) {
            CLobbyRoomWnd& room = *watched;
            panesAtCreation = room.GetLeftPane().IsWindow() && room.GetRightPane().IsWindow() &&
                room.GetRightPane().GetPlayerList().IsWindow();
            // The room answers the registry only once it is attached.
            int answer = -1;
            // The handle and the address of the answer travel as int, which holds them whole only
            // in a 32-bit build.
            g_listeners.NotifyAll(LE_QUERY_PLAYER_STATE, reinterpret_cast<int>(room.m_hWnd), 0,
                                  reinterpret_cast<int>(&answer));
            // The room writes 0 or a state word when asked about its own window, so a surviving -1
            // means that it did not hear the question.
            roomListeningAtCreation = answer != -1;
        }
        return TRUE;
    }
    // Searches from the newest entry back and returns null if the event never came. The pointer
    // leads into the vector, so it is good only until the next event is recorded.
    const Entry* Last(int event) const
    {
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (it->event == event)
                return &*it;
        return nullptr;
    }
    // Each comparison adds 0 or 1, so the result is the number of times the event was recorded.
    int Count(int event) const
    {
        int n = 0;
        for (const Entry& e : entries)
            n += e.event == event;
        return n;
    }
};

PLAYER_INFO Player(uint64_t id, const char* name, uint32_t state, uint32_t table, uint32_t seat)
{
    // Zeroing first also ends the name: strncpy may copy up to one byte less than the field, and
    // the last byte stays 0. It leaves locked at 0 too, which a test sets by hand when it needs a
    // locked player.
    PLAYER_INFO p = {};
    p.userId = id;
    strncpy(p.name, name, sizeof p.name - 1);
    p.state = state;
    p.table = table;
    p.seat = seat;
    p.level = 2;
    return p;
}

// The caller owns the record. Schema 3 gives three seats to a table in these tests and 77 is
// refused; the table count is passed on unchecked, so that a test can ask for too many.
ROOM_TAB_RECORD* NewRecord(uint32_t schema, uint32_t tables)
{
    auto* record = new ROOM_TAB_RECORD();
    record->isRoom = 1;
    record->roomId = kRoomId;
    record->kindId = 101;
    record->schemaId = schema;
    record->tableCount = tables;
    record->roomMode = 1;
    strcpy(record->kindName, "斗地主");
    strcpy(record->serverName, "电信一区");
    strcpy(record->roomName, "新手房");
    strcpy(record->noticeTitle, "公告");
    strcpy(record->noticeText, "欢迎");
    // The path lies below the program folder, the only place from which the room loads a game's
    // icon library.
    std::string game = testsupport::ProgramFolder() + "games\\card\\ddz\\ddz.exe";
    strcpy(record->programPath, game.c_str());
    strcpy(record->gameCfg.sitdownPassword, "secret");
    record->gameCfg.sameAddressLimit = 3;
    return record;
}

LOGIN_INFO MakeLogin()
{
    LOGIN_INFO login = {};
    login.userId = kOwnId;
    return login;
}

class RoomWnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The log is attached here, ahead of any Open, since the room announces itself while it is
        // being created. If the assertion fails, GoogleTest skips the test body but still runs
        // TearDown, which copes with a null room and record.
        parent.reset(new CWnd);
        ASSERT_TRUE(parent->CreateEx(0, nullptr, "", WS_POPUP | WS_CLIPCHILDREN,
                                     RECT{0, 0, 1000, 600}, nullptr, 0));
        log.Attach(&g_listeners);
    }
    void TearDown() override
    {
        // The order matters: the log goes first so that it hears nothing of the closing, the room
        // window is destroyed before its object and before its parent, and the record goes last
        // because the room was made from it. A test that has already deleted the room must have
        // set the pointer to null.
        log.Detach();
        if (room) {
            room->DestroyWindow();
            delete room;
        }
        parent->DestroyWindow();
        delete record;
    }
    // Made as the content window makes it: construct, SetRoom, create.
    bool Open(uint32_t schema = 3, uint32_t tables = 6,
              const std::string& folder = testsupport::ProgramFolder())
    {
        // Open overwrites room and record without freeing them, so a test that opens a second time
        // must first destroy and delete both.
        factory.SetProgramFolder(folder);
        record = NewRecord(schema, tables);
        // The address of a plain int serves as the entered room. The tests only compare this
        // pointer; reading through it as an ENTERED_ROOM would be wrong.
        record->enteredRoom = reinterpret_cast<ENTERED_ROOM*>(&roomStandIn);
        room = static_cast<CLobbyRoomWnd*>(factory.MakeRoomWnd(&options, record, parent->m_hWnd));
        // Set before CreateRoom, because LE_ROOM_WND_CREATED arrives during that call and the log
        // looks at the room through this pointer.
        log.watched = room;
        // The window starts at only 200 by 20, narrower than the right column's 300, so tests that
        // check the layout move it to a real size first.
        return room && room->CreateRoom(parent->m_hWnd, 1, RECT{0, 0, 200, 20});
    }
    // LE_ROOM_OPENED as the content window announces it.
    void Announce()
    {
        // Carries the login by address, and this is how the room learns the user's own id. Until
        // it is sent, the room cannot tell which record is the user's.
        g_listeners.NotifyAll(LE_ROOM_OPENED, reinterpret_cast<int>(room->m_hWnd),
                              static_cast<int>(kRoomId), reinterpret_cast<int>(&login));
    }
    void Snapshot(std::vector<PLAYER_INFO> players)
    {
        // The snapshot only points into the by-value vector. That is enough because SendMessage
        // returns after the room has handled the event, while the vector is still alive.
        ROOM_PLAYER_SNAPSHOT snapshot = {static_cast<uint32_t>(players.size()), players.data()};
        room->SendMessage(WM_LOBBY_EVENT, LobbyEventParam(LEK_ROOM_PLAYER, LRP_SNAPSHOT),
                          reinterpret_cast<LPARAM>(&snapshot));
    }
    int QueryState(HWND window, int* answer)
    {
        *answer = -1;
        // Calls the room directly instead of through the registry, so that the test sees the
        // return value as well as the answer. The -1 set beforehand shows whether the answer was
        // written at all.
        return room->OnLobbyEvent(LE_QUERY_PLAYER_STATE, reinterpret_cast<int>(window), 0,
                                  reinterpret_cast<int>(answer));
    }

    // Must be declared before the factory, which takes its address, since members are initialised
    // in the order of their declaration.
    FakeFrame frame;
    CLobbyRoomWndFactory factory{&frame};
    // The room is given the address of these options, not a copy made by the test, so a change to
    // callMode or inviteMode after creation already counts for the next event.
    PUBLIC_CFG options = {0, 0, RGB(1, 2, 3), RGB(4, 5, 6)};
    LOGIN_INFO login = MakeLogin();
    int roomStandIn = 0;
    std::unique_ptr<CWnd> parent;
    ROOM_TAB_RECORD* record = nullptr;
    CLobbyRoomWnd* room = nullptr;
    EventLog log;
};

TEST_F(RoomWnd, CreationMakesTheSplitterAndPanesBeforeAnnouncingTheWindow)
{
    frame.rights = 0x21;
    ASSERT_TRUE(Open());
    EXPECT_EQ(1, log.Count(LE_ROOM_WND_CREATED));
    ASSERT_NE(nullptr, log.Last(LE_ROOM_WND_CREATED));
    // The announcement carries the window handle in its last argument.
    EXPECT_EQ(reinterpret_cast<int>(room->m_hWnd), log.Last(LE_ROOM_WND_CREATED)->param);
    EXPECT_TRUE(log.panesAtCreation);
    EXPECT_FALSE(log.roomListeningAtCreation) << "the listeners are attached after the announcement";
    // The same question the log put during creation. It now gets 0, since the room is attached but
    // has no record of the user; -1 would mean that nobody answered.
    int answer = -1;
    g_listeners.NotifyAll(LE_QUERY_PLAYER_STATE, reinterpret_cast<int>(room->m_hWnd), 0,
                          reinterpret_cast<int>(&answer));
    EXPECT_EQ(0, answer) << "attached after creation";
    EXPECT_EQ(room->m_hWnd, room->GetRightPane().GetPlayerList().GetRoomWindow());

    // The panes in the splitter's two columns with ids 1 and 2.
    EXPECT_EQ(room->GetSplitter().GetPane(0, 0), room->GetLeftPane().GetParent());
    EXPECT_EQ(room->GetSplitter().GetPane(0, 1), room->GetRightPane().GetParent());
    EXPECT_EQ(1, GetDlgCtrlID(room->GetLeftPane().m_hWnd));
    EXPECT_EQ(2, GetDlgCtrlID(room->GetRightPane().m_hWnd));

    // The setters given before creation took effect at creation.
    CLobbyPlayerList& list = room->GetRightPane().GetPlayerList();
    EXPECT_EQ(0x21u, list.GetRight());
    EXPECT_EQ(101, list.GetSortKey());
    EXPECT_EQ(reinterpret_cast<ENTERED_ROOM*>(&roomStandIn), room->GetRightPane().GetChat().GetRoom());
    // The caption joins the record's kind, server and room names in that order.
    EXPECT_STREQ("斗地主 > 电信一区 > 新手房", room->GetCaption());

    // The right column keeps 300 pixels whatever the window's width.
    room->MoveWindow(0, 0, 1000, 600);
    EXPECT_EQ(CRect(0, 0, 1000, 600), CRect(room->GetClientRect()));
    EXPECT_EQ(300, room->GetSplitter().SkinGetColumnInfo(1));
    room->MoveWindow(0, 0, 800, 600);
    EXPECT_EQ(300, room->GetSplitter().SkinGetColumnInfo(1));
    EXPECT_EQ(800 - 300 - room->GetSplitter().GetBarWidth(), room->GetSplitter().SkinGetColumnInfo(0));

    // Detached, the chat no longer reaches the room.
    EXPECT_EQ(nullptr, room->DetachRoom());
    EXPECT_EQ(nullptr, room->GetEnteredRoom());
    EXPECT_EQ(nullptr, room->GetRightPane().GetChat().GetRoom());
}

TEST_F(RoomWnd, BuildTablesFromTheRecordAndItsFailures)
{
    ASSERT_TRUE(Open(3, 6));
    // Setting the friends after Open is early enough, because the room asks for them in
    // BuildTables.
    frame.friends = {4242};
    ASSERT_TRUE(room->BuildTables());
    ASSERT_EQ(6u, room->GetTables().size());
    // Indices run from 0, so with six tables the last is 5, and asking for 6 gives null.
    EXPECT_EQ(3, room->GetTables()[5]->GetSeatCount());
    EXPECT_EQ(5, room->FindTable(5)->GetIndex());
    EXPECT_EQ(nullptr, room->FindTable(6));
    EXPECT_STREQ("公告", room->GetDisplayInfo().noticeTitle);
    EXPECT_EQ(kRoomId, room->GetDisplayInfo().roomId);
    EXPECT_STREQ("secret", room->GetGameCfg().sitdownPassword);
    EXPECT_EQ(3u, room->GetGameCfg().sameAddressLimit);
    EXPECT_EQ(1, frame.fills);
    EXPECT_TRUE(room->GetRightPane().GetPlayerList().IsFriend(4242));
    room->MoveWindow(0, 0, 1000, 600);
    EXPECT_GT(room->GetLeftPane().GetTableArea().GetContentHeight(), 0) << "the area has the tables";
    EXPECT_FALSE(room->BuildTables()) << "a second set-up";

    // A folder whose common library has no schema export, an unknown schema,
    // too many tables, no common library at all.
    const std::string folder = testsupport::NewTempFolder("roomwnd_common");
    ASSERT_TRUE(CreateDirectoryA((folder + "common").c_str(), nullptr));
    // Puts a library that loads but does not export GetRoomSchema under the common library's name,
    // so the failure comes from looking up the export and not from loading the file.
    ASSERT_TRUE(CopyFileA((testsupport::ProgramFolder() + "common\\Marisol.dll").c_str(),
                          (folder + "common\\Pendrake.dll").c_str(), FALSE));
    const std::string empty = testsupport::NewTempFolder("roomwnd_empty");
    // Each case needs a fresh room, because a room that has its tables refuses a second set-up.
    // The count of 10001 is the first one over the limit.
    struct Case {
        const char* what;
        uint32_t schema, tables;
        std::string folder;
    } cases[] = {
        {"no GetRoomSchema", 3, 6, folder},
        {"schema refused", 77, 6, testsupport::ProgramFolder()},
        {"over 10,000 tables", 3, 10001, testsupport::ProgramFolder()},
        {"no common library", 3, 6, empty},
    };
    for (const Case& c : cases) {
        room->DestroyWindow();
        delete room;
        room = nullptr;
        delete record;
        record = nullptr;
        // Opening must succeed in every case: creating the window does not depend on the schema,
        // the table count or the library, and only BuildTables may refuse.
        ASSERT_TRUE(Open(c.schema, c.tables, c.folder)) << c.what;
        EXPECT_FALSE(room->BuildTables()) << c.what;
        EXPECT_TRUE(room->GetTables().empty()) << c.what;
    }
    // Windows does not delete a DLL that is still loaded, so the last room goes before the folder
    // holding the copied library. The null pointer keeps TearDown from deleting the room again.
    room->DestroyWindow();
    delete room;
    room = nullptr;
    testsupport::RemoveFolderTree(folder);
    testsupport::RemoveFolderTree(empty);
}

TEST_F(RoomWnd, QueryPlayerStateAnswersTheOwnRecordsWholeWord)
{
    ASSERT_TRUE(Open(3, 6));
    ASSERT_TRUE(room->BuildTables());
    int answer = -1;
    // FALSE with the answer set to 0 means that the room took the question but has nothing to
    // report. For another window's question it returns TRUE and leaves the answer alone.
    EXPECT_EQ(FALSE, QueryState(room->m_hWnd, &answer)) << "before LE_ROOM_OPENED";
    EXPECT_EQ(0, answer);
    Announce();
    EXPECT_EQ(kOwnId, room->GetOwnId());
    EXPECT_EQ(FALSE, QueryState(room->m_hWnd, &answer)) << "in the room, no record yet";
    EXPECT_EQ(0, answer);

    // The user's record comes second and another player shares the table, so the right answer can
    // be found only by the id from the login.
    Snapshot({Player(7, "甲", PLAYER_PLAYING, 1, 1),
              Player(kOwnId, "我", PLAYER_PLAYING | PLAYER_ALTERNATE, 1, 0)});
    EXPECT_EQ(TRUE, QueryState(room->m_hWnd, &answer));
    // The state and PLAYER_ALTERNATE come back together as 0x103; a room that masked the flag off
    // would give a smaller number.
    EXPECT_EQ(0x103, answer) << "the flag included";
    EXPECT_EQ(2, room->FindTable(1)->GetPlayState());

    // Another window's question is not this room's.
    answer = -1;
    EXPECT_EQ(TRUE, QueryState(parent->m_hWnd, &answer));
    EXPECT_EQ(-1, answer);

    // Through the registry as the content window asks it.
    answer = -1;
    g_listeners.NotifyAll(LE_QUERY_PLAYER_STATE, reinterpret_cast<int>(room->m_hWnd), 0,
                          reinterpret_cast<int>(&answer));
    EXPECT_EQ(0x103, answer);
}

TEST_F(RoomWnd, RoomEventsFillTheRecordsAndReachThePlayerList)
{
    ASSERT_TRUE(Open(3, 6));
    ASSERT_TRUE(room->BuildTables());
    Announce();
    CLobbyPlayerList& list = room->GetRightPane().GetPlayerList();

    // The lock belongs to the player's record, yet it shows on the table: once the snapshot is in,
    // table 2 carries the icon flag.
    PLAYER_INFO locked = Player(11, "乙", PLAYER_SEATED, 2, 1);
    locked.locked = 1;
    // Each record tests one rule: players 11 and 12 name the same seat, but only the seated one
    // may occupy it; table 9 does not exist in a room of six; and player 14 is playing, which
    // alone sets table 3 to play state 1.
    Snapshot({Player(kOwnId, "我", PLAYER_SEATED, 0, 0), locked,
              Player(12, "丙", PLAYER_LOOKING_ON, 2, 1), Player(13, "丁", PLAYER_READY, 9, 0),
              Player(14, "戊", PLAYER_PLAYING, 3, 2)});
    ASSERT_EQ(5u, room->GetPlayers().size());
    EXPECT_EQ(5, list.GetItemCount());
    CGameTable* two = room->FindTable(2);
    EXPECT_EQ(room->FindPlayerRef(11), two->FindSeat(1)->GetPlayer());
    EXPECT_EQ(1, two->m_iconFlag);
    EXPECT_EQ(two->FindSeat(1), room->FindPlayerRef(12)->seat) << "a looker-on points at the seat";
    EXPECT_EQ(nullptr, room->FindPlayerRef(13)->seat) << "an unknown table leaves no seat";
    EXPECT_EQ(1, room->FindTable(3)->GetPlayState());

    // Entered, kicked, left: records and rows follow.
    PLAYER_INFO entered = Player(15, "己", PLAYER_STANDING, kNoPlace, kNoPlace);
    room->SendMessage(WM_LOBBY_EVENT, LobbyEventParam(LEK_ROOM_PLAYER, LRP_ENTERED),
                      reinterpret_cast<LPARAM>(&entered));
    EXPECT_NE(nullptr, room->FindPlayerRef(15));
    EXPECT_EQ(6, list.GetItemCount());
    // Removal has to clear the seat as well as the record, or the seat would keep pointing at a
    // player who no longer exists.
    ROOM_PLAYER_REMOVED kicked = {kRoomId, 0, 0, 11};
    room->SendMessage(WM_LOBBY_EVENT, LobbyEventParam(LEK_ROOM_PLAYER, LRP_REMOVED),
                      reinterpret_cast<LPARAM>(&kicked));
    EXPECT_EQ(nullptr, room->FindPlayerRef(11));
    EXPECT_EQ(nullptr, two->FindSeat(1)->GetPlayer()) << "the seat is free";
    EXPECT_EQ(-1, list.FindPlayer(11));
    ROOM_PLAYER_ID left = {kRoomId, 14};
    room->SendMessage(WM_LOBBY_EVENT, LobbyEventParam(LEK_ROOM_PLAYER, LRP_LEFT),
                      reinterpret_cast<LPARAM>(&left));
    EXPECT_EQ(nullptr, room->FindPlayerRef(14));
    // Five from the snapshot, plus the one who entered, less the one kicked and the one who left,
    // makes four.
    EXPECT_EQ(4u, room->GetPlayers().size());
    // An id the room has no record of must change nothing.
    ROOM_PLAYER_ID stranger = {kRoomId, 555};
    room->SendMessage(WM_LOBBY_EVENT, LobbyEventParam(LEK_ROOM_PLAYER, LRP_LEFT),
                      reinterpret_cast<LPARAM>(&stranger));
    EXPECT_EQ(4u, room->GetPlayers().size());

    // The user's own leaving keeps the record, clears the frame and tells
    // the listeners the room is lost.
    room->FindTable(0)->m_frameFlag = 1;
    ROOM_PLAYER_ID own = {kRoomId, kOwnId};
    room->SendMessage(WM_LOBBY_EVENT, LobbyEventParam(LEK_ROOM_PLAYER, LRP_LEFT),
                      reinterpret_cast<LPARAM>(&own));
    EXPECT_NE(nullptr, room->FindPlayerRef(kOwnId));
    EXPECT_EQ(0, room->FindTable(0)->m_frameFlag);
    ASSERT_EQ(1, log.Count(LE_ROOM_LOST));
    EXPECT_EQ(reinterpret_cast<int>(room->m_hWnd), log.entries.back().a);
    EXPECT_EQ(static_cast<int>(kRoomId), log.entries.back().b);
    // The last argument tells the two ways of losing the room apart: 3 when the user's own leaving
    // is reported, 0 when the core reports the room lost, as at the end of this test.
    EXPECT_EQ(3, log.entries.back().param);

    // A table's game and lock; the core asking to keep waiting.
    ROOM_TABLE_ID game = {kRoomId, 4};
    room->SendMessage(WM_LOBBY_EVENT, LobbyEventParam(LEK_ROOM_TABLE, LRT_GAME_STARTED),
                      reinterpret_cast<LPARAM>(&game));
    // No player sits at table 4, so its play state can come only from the table event.
    EXPECT_EQ(1, room->FindTable(4)->GetPlayState());
    ROOM_TABLE_LOCK lock = {kRoomId, 4, 1};
    room->SendMessage(WM_LOBBY_EVENT, LobbyEventParam(LEK_ROOM_TABLE, LRT_LOCK),
                      reinterpret_cast<LPARAM>(&lock));
    EXPECT_EQ(1, room->FindTable(4)->m_iconFlag);
    // The sender reads the result of the message: 1 asks it to go on.
    EXPECT_EQ(1, room->SendMessage(WM_LOBBY_EVENT, LobbyEventParam(LEK_STILL_WANTED, 0), 0));
    ROOM_LOST lost = {1};
    room->SendMessage(WM_LOBBY_EVENT, LobbyEventParam(LEK_ROOM_LOST, 0), reinterpret_cast<LPARAM>(&lost));
    EXPECT_EQ(1, log.Count(LE_ROOM_LOST)) << "a nonzero reason word does nothing";
    lost.value = 0;
    room->SendMessage(WM_LOBBY_EVENT, LobbyEventParam(LEK_ROOM_LOST, 0), reinterpret_cast<LPARAM>(&lost));
    EXPECT_EQ(2, log.Count(LE_ROOM_LOST));
    EXPECT_EQ(0, log.entries.back().param);
}

TEST_F(RoomWnd, CallsAndInvitationsReachTheListOnlyAsTheUsersOptionsAllow)
{
    // Player 31 is the friend and 32 the stranger in the cases below. The list must be filled
    // before BuildTables, which fetches it.
    frame.friends = {31};
    ASSERT_TRUE(Open(3, 6));
    ASSERT_TRUE(room->BuildTables());
    Announce();
    Snapshot({Player(kOwnId, "我", PLAYER_STANDING, kNoPlace, kNoPlace),
              Player(31, "好友", PLAYER_SEATED, 1, 0), Player(32, "路人", PLAYER_SEATED, 2, 0)});
    HWND chat = room->GetRightPane().GetChat().m_hWnd;
    // The chat's line count is the visible trace: a call or invitation that is handed on adds a
    // line, and one that is held back leaves the count as it was.
    auto lines = [chat] { return static_cast<int>(SendMessageA(chat, SKIN_CHM_GETLINECOUNT, 0, 0)); };
    struct Case {
        uint16_t code;
        uint8_t mode;  // 0 everyone, 1 friends, 2 nobody
        uint64_t from;
        bool handedOn;
    } cases[] = {
        {LRP_CALL, 0, 32, true},    {LRP_CALL, 1, 32, false},   {LRP_CALL, 1, 31, true},
        {LRP_CALL, 2, 31, false},   {LRP_INVITE, 0, 32, true},  {LRP_INVITE, 1, 32, false},
        {LRP_INVITE, 1, 31, true},  {LRP_INVITE, 2, 31, false},
    };
    for (const Case& c : cases) {
        // The mode not under test stays at 0, everyone. If the room read the wrong one, a refused
        // case such as an invitation in mode 1 from player 32 would get through and fail the
        // check.
        options.callMode = options.inviteMode = 0;
        (c.code == LRP_CALL ? options.callMode : options.inviteMode) = c.mode;
        int before = lines();
        // Calls and invitations come in records of different layout, so the pointer sent must
        // match the event code.
        ROOM_PLAYER_CALL call = {0, c.from};
        ROOM_PLAYER_PLACE invite = {kRoomId, 0, 0, c.from};
        LPARAM data = c.code == LRP_CALL ? reinterpret_cast<LPARAM>(&call)
                                           : reinterpret_cast<LPARAM>(&invite);
        room->SendMessage(WM_LOBBY_EVENT, LobbyEventParam(LEK_ROOM_PLAYER, c.code), data);
        EXPECT_EQ(c.handedOn, lines() > before)
            << (c.code == LRP_CALL ? "call" : "invitation") << " mode " << int(c.mode) << " from " << c.from;
    }
}

TEST_F(RoomWnd, LeavingClosesTheOpenModalDialogsAndPostsRoomClosed)
{
    ASSERT_TRUE(Open());
    CTestWindow settings, notice, content;
    int closes = 0;
    // Counts WM_CLOSE and claims it as handled, since the default handling would destroy the
    // window while the test still uses it.
    auto countClose = [&closes](UINT message, WPARAM, LPARAM, LRESULT*) {
        closes += message == WM_CLOSE;
        return message == WM_CLOSE;
    };
    settings.OnMessage(countClose);
    notice.OnMessage(countClose);
    WPARAM closedW = 0;
    LPARAM closedL = 0;
    content.OnMessage([&](UINT message, WPARAM wParam, LPARAM lParam, LRESULT*) {
        if (message != WM_ROOM_CLOSED)
            return false;
        closedW = wParam;
        closedL = lParam;
        return true;
    });
    CWnd settingsWnd, noticeWnd, contentWnd;
    // The wrappers only borrow handles that belong to the test windows, hence the Detach calls at
    // the end.
    settingsWnd.Attach(settings.Get());
    noticeWnd.Attach(notice.Get());
    contentWnd.Attach(content.Get());

    room->BeginModal(CLobbyRoomWnd::MODAL_SETTINGS, &settingsWnd);
    room->BeginModal(CLobbyRoomWnd::MODAL_NOTICE, &noticeWnd);
    // DetachRoom returns the notice dialog alone: after EndModal it gives null although the
    // settings dialog is still registered. The notice is then registered again so that leaving
    // finds both dialogs open.
    EXPECT_EQ(&noticeWnd, room->DetachRoom());
    room->EndModal(CLobbyRoomWnd::MODAL_NOTICE);
    EXPECT_EQ(nullptr, room->DetachRoom());
    room->BeginModal(CLobbyRoomWnd::MODAL_NOTICE, &noticeWnd);

    room->SendMessage(WM_ROOM_LEAVE, 1, reinterpret_cast<LPARAM>(&contentWnd));
    // Both dialogs have been told to close by the time SendMessage returns, so no messages need
    // pumping here.
    EXPECT_EQ(2, closes);
    // WM_ROOM_CLOSED is posted, not sent, and arrives only when messages are pumped. It brings
    // back the wParam of the leave request and the room object's address, which the content window
    // needs to know which room has ended.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return closedL != 0; }));
    EXPECT_EQ(1u, closedW);
    EXPECT_EQ(reinterpret_cast<LPARAM>(room), closedL);

    settingsWnd.Detach();
    noticeWnd.Detach();
    contentWnd.Detach();
}

TEST_F(RoomWnd, LevelIconsComeFromTheGamesPlacesBelowTheProgramFolderOnly)
{
    // In the first case the search goes from the game's own folder to the common folder beside it.
    // The last path begins with the program folder's text, but its three steps up from card end in
    // that folder's parent, so comparing the beginning of the string would not be enough.
    struct Case {
        const char* what;
        std::string path;
        const char* library;  // the end of the loaded library's path, or null
    } cases[] = {
        {"no game library: the group's common one",
         testsupport::ProgramFolder() + "games\\card\\ddz\\ddz.exe", "games\\card\\common\\Tollan.dll"},
        {"outside the program folder", "C:\\elsewhere\\games\\card\\ddz\\ddz.exe", nullptr},
        {"climbing out", testsupport::ProgramFolder() + "games\\card\\..\\..\\..\\x\\ddz.exe", nullptr},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Open(3, 2)) << c.what;
        // Replaces the path that Open put into the record. This must come before BuildTables and
        // the snapshot, after which the library and icons are checked.
        strcpy(record->programPath, c.path.c_str());
        ASSERT_TRUE(room->BuildTables()) << c.what;
        // Icons are kept with each player's record, so at least one player is needed to see them.
        Snapshot({Player(21, "庚", PLAYER_SEATED, 0, 0)});
        const ROOM_PLAYER_REF* ref = room->FindPlayerRef(21);
        ASSERT_NE(nullptr, ref) << c.what;
        if (c.library) {
            ASSERT_NE(nullptr, room->GetGameLibrary()) << c.what;
            char loaded[MAX_PATH] = {};
            GetModuleFileNameA(room->GetGameLibrary(), loaded, MAX_PATH);
            std::string name = loaded;
            std::string end = c.library;
            // Guards the pointer arithmetic in the next check, which would start before the string
            // if the loaded path were the shorter one. Only the end is compared, as the program
            // folder differs between machines, and case is ignored as Windows does for paths.
            ASSERT_GE(name.size(), end.size());
            EXPECT_EQ(0, _stricmp(name.c_str() + name.size() - end.size(), end.c_str())) << name;
            for (int i = 0; i < 3; ++i) {
                EXPECT_NE(nullptr, ref->normalIcons[i]) << c.what;
                EXPECT_NE(nullptr, ref->alternateIcons[i]) << c.what;
            }
            EXPECT_EQ(ref->normalIcons[0], ref->normalIcons[2]) << "three equal calls";
            EXPECT_NE(ref->normalIcons[0], ref->alternateIcons[0]);
        } else {
            // A refused path costs only the icons: the tables are still built and the player still
            // gets a record.
            EXPECT_EQ(nullptr, room->GetGameLibrary()) << c.what;
            EXPECT_EQ(nullptr, ref->normalIcons[0]) << c.what;
        }
        // Frees this case's room and record before the next Open overwrites the pointers.
        room->DestroyWindow();
        delete room;
        room = nullptr;
        delete record;
        record = nullptr;
    }
}

// The player list's and the game clients' friend requests reach the
// friend window with this room; removals as they came.
TEST_F(RoomWnd, FriendRequestsGoOnToTheFriendWindowWithTheRoom)
{
    CTestWindow friends;
    std::vector<std::string> seen;
    // The request records belong to the sender and need last only for the call, so their contents
    // are turned into text at once. For a removal, wParam holds the number of ids and lParam
    // points at them.
    friends.OnMessage([&](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
        if (message == WM_FRIEND_ADD) {
            const auto* r = reinterpret_cast<const FRIEND_REQUEST*>(lParam);
            seen.push_back("add:" + std::string(r->room == record->enteredRoom ? "room" : "none") +
                           ":" + std::to_string(r->count) + ":" + std::to_string(r->ids[0]));
        } else if (message == WM_FRIEND_REMOVE) {
            const auto* ids = reinterpret_cast<const uint64_t*>(lParam);
            std::string line = "remove";
            for (WPARAM i = 0; i < wParam; ++i)
                line += ":" + std::to_string(ids[i]);
            seen.push_back(line);
        } else {
            return false;
        }
        *result = 0;
        return true;
    });
    frame.friendWnd = friends.Get();
    ASSERT_TRUE(Open(3, 6));
    ASSERT_TRUE(room->BuildTables());

    // As the player list sends it: no room.
    const uint64_t picked = 12;
    FRIEND_REQUEST fromList = {nullptr, 1, FRIEND_LOOKUP_ID, 0, {&picked}};
    room->SendMessage(WM_FRIEND_ADD, 0, reinterpret_cast<LPARAM>(&fromList));
    // A game client asks for two, then for the removal of both.
    uint64_t asked[2] = {13, 14};
    FRIENDS_REQUEST game = {2, asked};
    room->SendMessage(WM_LOBBY_EVENT, LobbyEventParam(LEK_GAME_CLIENT, LGC_ADD_FRIENDS),
                      reinterpret_cast<LPARAM>(&game));
    room->SendMessage(WM_LOBBY_EVENT, LobbyEventParam(LEK_GAME_CLIENT, LGC_REMOVE_FRIENDS),
                      reinterpret_cast<LPARAM>(&game));
    // Two ids to add become two separate requests, each with the room filled in, while two
    // removals stay together in a single message.
    EXPECT_EQ((std::vector<std::string>{"add:room:1:12", "add:room:1:13", "add:room:1:14",
                                        "remove:13:14"}),
              seen);
    // The room window writes its room into the sender's record and passes
    // that record on.
    EXPECT_EQ(record->enteredRoom, fromList.room);
}

TEST_F(RoomWnd, SkinKeysOfTheWindowAndItsSplitter)
{
    ASSERT_TRUE(Open());
    // The key alone does not tell the windows apart: the splitter's host and panes share theirs
    // with the room window but must get FALSE as the second answer. The parent stands for a window
    // the room does not know.
    struct Case {
        HWND window;
        const char* key;  // null: not answered
        BOOL skin;
    } cases[] = {
        {room->m_hWnd, "NoBorderWnd", TRUE},
        {room->GetSplitter().m_hWnd, "Lobby.Content.Room.SplitterWnd", TRUE},
        {room->GetSplitterHost(), "NoBorderWnd", FALSE},
        {room->GetSplitter().GetPane(0, 0), "NoBorderWnd", FALSE},
        {room->GetSplitter().GetPane(0, 1), "NoBorderWnd", FALSE},
        {parent->m_hWnd, nullptr, FALSE},
    };
    for (const Case& c : cases) {
        CString text;
        // Starts at 2, neither TRUE nor FALSE, so an answer that was never written cannot match
        // the expected value.
        BOOL skin = 2;
        BOOL answered = room->OnSkinQuery(SKIN_QUERY_NAME, c.window, text, &skin);
        EXPECT_EQ(c.key != nullptr, answered != FALSE) << (c.key ? c.key : "other");
        if (c.key) {
            EXPECT_STREQ(c.key, text);
            EXPECT_EQ(c.skin, skin) << c.key;
        }
    }
}

// The content window makes the room window on RT_PREPARE through the
// factory the main frame gives it, and announces it to the room.
TEST(RoomWndInContent, PrepareCreatesAndBuildsTheRoomOrLeavesNothing)
{
    CTestWindow parent;
    LOBBY_USER_CONTEXT context = {};
    context.loginInfo.login.userId = kOwnId;
    FakeFrame frame;
    CLobbyRoomWndFactory factory(&frame);
    factory.SetProgramFolder(testsupport::ProgramFolder());
    CContentWnd content;
    content.SetUserContext(&context);
    content.SetRoomWndFactory(&factory);
    // The factory passes this window on to the rooms it makes, so it has to be set before
    // RT_PREPARE.
    factory.SetFloatWnd(&content.GetFloatMsgWnd());
    ASSERT_TRUE(content.Create(parent.Get(), RECT{0, 0, 1000, 700}));

    ROOM_TAB_RECORD* refused = NewRecord(77, 6);
    // Schema 77 makes BuildTables fail after the window could already be created. The content
    // window must undo that, keeping neither a window in the record nor the record itself, and the
    // test can delete the record.
    EXPECT_EQ(-1, content.OnOwnerCall(OC_ROOM_TAB, RT_PREPARE, reinterpret_cast<int>(refused)));
    EXPECT_EQ(nullptr, refused->window);
    EXPECT_EQ(nullptr, content.GetPendingRecord());
    delete refused;

    ROOM_TAB_RECORD* record = NewRecord(3, 6);
    ASSERT_EQ(0, content.OnOwnerCall(OC_ROOM_TAB, RT_PREPARE, reinterpret_cast<int>(record)));
    auto* room = dynamic_cast<CLobbyRoomWnd*>(record->window);
    ASSERT_NE(nullptr, room);
    EXPECT_EQ(room->m_hWnd, record->windowHandle);
    EXPECT_EQ(6u, room->GetTables().size());
    EXPECT_EQ(kOwnId, room->GetOwnId()) << "LE_ROOM_OPENED reached the room";
    EXPECT_EQ(&content.GetFloatMsgWnd(), room->GetFloatWnd());
    // RT_SHOW is given no record, so it relies on the RT_PREPARE before it.
    ASSERT_EQ(0, content.OnOwnerCall(OC_ROOM_TAB, RT_SHOW, 0));
    EXPECT_EQ(2, content.GetTabCount());
    // IsWindowVisible also reports false when a parent is hidden, so the room's own visibility can
    // be judged only if the test window is showing.
    EXPECT_TRUE(room->IsWindowVisible() || !IsWindowVisible(parent.Get()));
    content.DestroyWindow();
}

}  // namespace
