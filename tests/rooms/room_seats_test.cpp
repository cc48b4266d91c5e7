// The room window's seats and player actions with a scripted platform:
// seat clicks and their transitions, the refusal texts, looking on, the
// game client's start, the seat menu, the player list's requests, the
// invitation notice and the room events that change the user's place.
#include "rooms/room_wnd.h"

#include "core/base/result_codes.h"
#include "core/platform/lobby_events.h"
#include "core/room/room_store.h"
#include "rooms/player_list.h"
#include "shell/float_msg_wnd.h"
#include "shell/lobby_message.h"
#include "shell/notices.h"
#include "shell/window_messages.h"
#include "res/room_dlgs_res.h"
#include "rooms/config_dlg.h"
#include "tests/rooms/room_dlg_support.h"
#include "tests/rooms/room_theme_fixture.h"
#include "tests/support/test_window.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <string.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// gtest takes ownership of the environment and deletes it after the run, so it must not be freed
// here. The variable exists only to make the registration happen during static initialisation,
// before any test starts.
const auto* g_theme = ::testing::AddGlobalTestEnvironment(new CRoomThemeEnvironment);

// One id ties the set-up together: login.userId, the player list's own id and Own() all use it.
// The other players in these tests carry small ids such as 21 or 41, so none can be mistaken for
// the user.
constexpr uint64_t kOwnId = 9001;
constexpr uint32_t kRoomId = 10111;

// The room reaches the frame through the pointer given to the factory, so a test steers it by
// changing these public fields. Tests that need special rights or friends set them before Open.
class FakeFrame : public CRoomFrameLink {
public:
    uint64_t rights = 0x21;
    std::vector<uint64_t> friends;
    // Kept apart from the size of friends, so that the menu test can report 256 friends with an
    // empty list and see the add entry greyed for a player who is no friend.
    int friendCount = 0;
    // Where friend requests end up. The tests that follow such requests put a CTestWindow here
    // before they call Open.
    HWND friendWindow = nullptr;
    uint64_t GetUserRights() const override { return rights; }
    // Hands over the whole vector as pointer and count; with no friends set the count is 0 and the
    // pointer must not be read.
    void FillFriendIds(CPlayerListCtrl& list) override
    {
        list.SetFriends(friends.data(), static_cast<int>(friends.size()));
    }
    int GetFriendCount() const override { return friendCount; }
    HWND GetFriendWnd() override { return friendWindow; }
};

// Answers every request from a script and writes each into a log, such as
// "sit 2/1 pw=abc", "leave", "lookon 1/0", "sitbox", "notice 文字".
class ScriptedPlatform : public CRoomPlatform {
public:
    // Grows until a test clears it or replaces the platform. IsLinked, TrackMenu and PlayCallSound
    // add no line, so an empty log does not rule those calls out.
    std::vector<std::string> log;
    std::map<std::string, std::deque<uint32_t>> results;  // by request name; 0 when none left
    // Not 0 means that a game client is already linked. The room then sends start information
    // instead of opening the sit-down or look-on box, and stops the client when a look-on is
    // refused.
    uint32_t linked = 0;
    int passwordAnswer = IDOK;
    std::string password = "abc";
    int sitBoxAnswer = IDOK;
    int lookBoxAnswer = IDOK;
    int noticeAnswer = IDOK;
    // The command TrackMenu reports as chosen; 0 stands for a menu closed without a choice.
    UINT menuChoice = 0;
    std::vector<std::pair<std::string, bool>> menuItems;  // text, greyed
    int sounds = 0;
    PLAYER_INFO found = {};
    // Decides whether FindPlayer succeeds. The record handed out is found whatever id was asked
    // for, so a test sets both together.
    bool knows = false;
    // Runs inside a request or box of that name (room events, leaving).
    std::map<std::string, std::function<void()>> during;

    // Common tail of the scripted requests and boxes: first the hook for that name, then the next
    // queued result. Because the hook runs first, an answer it queues already counts for the
    // request in progress. The hook runs from inside the map, so it must not erase or replace its
    // own entry.
    uint32_t Next(const std::string& name)
    {
        if (during.count(name))
            during[name]();
        // Indexing creates an empty queue for a name that was never scripted, so unscripted
        // requests succeed with 0. With results["sit"] = {LR_BUSY} the first sit-down is refused
        // and the second one gets 0.
        auto& queue = results[name];
        if (queue.empty())
            return 0;
        uint32_t value = queue.front();
        queue.pop_front();
        return value;
    }
    static std::string Place(uint32_t table, uint32_t seat)
    {
        return std::to_string(table) + "/" + std::to_string(seat);
    }
    uint32_t SitDown(ENTERED_ROOM*, uint32_t table, uint32_t seat, const char* pw) override
    {
        // A null password adds nothing, while an empty one would still add " pw=". An expected
        // "sit 0/1" therefore also checks that the room passed null and not an empty string.
        log.push_back("sit " + Place(table, seat) + (pw ? std::string(" pw=") + pw : ""));
        return Next("sit");
    }
    uint32_t LookOn(ENTERED_ROOM*, uint32_t table, uint32_t seat, const char* pw) override
    {
        log.push_back("lookon " + Place(table, seat) + (pw ? std::string(" pw=") + pw : ""));
        return Next("lookon");
    }
    uint32_t LeaveTable(ENTERED_ROOM*) override
    {
        log.push_back("leave");
        return Next("leave");
    }
    uint32_t IsLinked(ENTERED_ROOM*) override { return linked; }
    uint32_t SendGameStartInfo(ENTERED_ROOM*) override
    {
        log.push_back("startinfo");
        return Next("startinfo");
    }
    // Does not go through Next, so neither results nor during has an effect here; stopping the
    // client succeeds each time and shows only as "stop" in the log.
    uint32_t StopGameClient(ENTERED_ROOM*) override
    {
        log.push_back("stop");
        return 0;
    }
    uint32_t CallPlayer(ENTERED_ROOM*, uint64_t id) override
    {
        log.push_back("call " + std::to_string(id));
        return Next("call");
    }
    uint32_t InvitePlayer(ENTERED_ROOM*, uint64_t id) override
    {
        log.push_back("invite " + std::to_string(id));
        return Next("invite");
    }
    uint32_t KickPlayer(ENTERED_ROOM*, uint64_t id) override
    {
        log.push_back("kick " + std::to_string(id));
        return Next("kick");
    }
    // The lookup is logged whether it succeeds or not. For an unknown player the caller's record
    // stays untouched and only the 0 tells it not to read it.
    int FindPlayer(ENTERED_ROOM*, uint64_t id, PLAYER_INFO* out) override
    {
        log.push_back("find " + std::to_string(id));
        if (knows)
            *out = found;
        return knows ? 1 : 0;
    }
    int RunPasswordBox(CLobbyRoomWnd&, std::string* typed) override
    {
        log.push_back("password");
        // Called for the hook alone, its result is dropped; the box's answer comes from
        // passwordAnswer. The text is filled in even when that answer is IDCANCEL, so the room has
        // to go by the answer and not by the text.
        Next("password");
        *typed = password;
        return passwordAnswer;
    }
    int RunSitDownBox(CLobbyRoomWnd&, HWND) override
    {
        log.push_back("sitbox");
        // Gives a test the moment while the box is open: the hook can deliver room events or close
        // the room before the answer is returned.
        Next("sitbox");
        return sitBoxAnswer;
    }
    int RunLookOnBox(CLobbyRoomWnd&, int, int) override
    {
        log.push_back("lookbox");
        Next("lookbox");
        return lookBoxAnswer;
    }
    int ShowNotice(CLobbyRoomWnd&, const char* text) override
    {
        log.push_back(std::string("notice ") + text);
        return noticeAnswer;
    }
    // Takes the place of the real pop-up: it notes the menu's entries and returns menuChoice at
    // once. The choice is not compared with the entries, so a test can send a command that the
    // menu shows greyed or does not offer.
    UINT TrackMenu(CLobbyRoomWnd&, HMENU menu, POINT) override
    {
        // Only the latest menu is kept. A request that opens no menu leaves the earlier list in
        // place, so a test for that case has to clear the list itself.
        menuItems.clear();
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            char text[64] = {};
            MENUITEMINFOA item = {};
            item.cbSize = sizeof item;
            // The type is asked for along with text and state because a separator has no text of
            // its own and is recognised by its type bit alone.
            item.fMask = MIIM_STRING | MIIM_STATE | MIIM_FTYPE;
            item.dwTypeData = text;
            // On input cch is the buffer's size, on return the text's length. The structure is
            // therefore built anew for each entry; reusing it would cut the next text short.
            item.cch = sizeof text;
            // TRUE makes the second argument a position instead of a command id, which also
            // reaches separators.
            GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &item);
            // Separators count as items without a state.
            const bool separator = (item.fType & MFT_SEPARATOR) != 0;
            menuItems.push_back({separator ? "-" : text, !separator && (item.fState & MFS_GRAYED) != 0});
        }
        return menuChoice;
    }
    // Plays nothing and only counts, so a test can tell one sound per call from none.
    void PlayCallSound() override { ++sounds; }
};

// Builds a player record with everything not named here at zero, such as locked, score and beans.
// The state may carry a flag above its low byte, as in PLAYER_SEATED | PLAYER_ALTERNATE; kNoPlace
// as table and seat means the player is at no table.
PLAYER_INFO Player(uint64_t id, const char* name, uint32_t state, uint32_t table, uint32_t seat)
{
    PLAYER_INFO p = {};
    p.userId = id;
    // Copies at most one byte less than the field holds; the zeroed record supplies the terminator
    // when a name fills it.
    strncpy(p.name, name, sizeof p.name - 1);
    p.state = state;
    p.table = table;
    p.seat = seat;
    p.level = 2;
    return p;
}

// The rule record's sit-down part: flags at 4, score at 20, beans at 24 and 40.
struct RuleBytes {
    // Starts all zero, so bytes 8 to 19 and 32 to 39, which the constructor does not write, stay
    // 0. The last field, maxBeans, takes bytes 40 to 47 and just fills the 48.
    unsigned char bytes[48] = {};
    RuleBytes(uint32_t id, uint32_t flags, int32_t minScore, int64_t minBeans, int64_t maxBeans)
    {
        memcpy(bytes, &id, 4);
        memcpy(bytes + 4, &flags, 4);
        memcpy(bytes + 20, &minScore, 4);
        memcpy(bytes + 24, &minBeans, 8);
        memcpy(bytes + 40, &maxBeans, 8);
    }
    // Points into this object and copies nothing, so the result is good only as long as the
    // RuleBytes it came from.
    const ROOM_RULE* Get() const { return reinterpret_cast<const ROOM_RULE*>(bytes); }
};

// Drives a real room window against the scripted platform. A test calls Open to build room and
// tables, Snapshot to fill them with players, then Click or Event to act, and compares Log with
// the player records, the seats and the list. Room and record are plain pointers because several
// tests close one room and open the next within a single test body.
class RoomSeats : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent.reset(new CWnd);
        // Created without WS_VISIBLE, so the room stays off screen unless a test shows the parent
        // itself, as the details test does.
        ASSERT_TRUE(parent->CreateEx(0, nullptr, "", WS_POPUP | WS_CLIPCHILDREN,
                                     RECT{0, 0, 1000, 600}, nullptr, 0));
        login.userId = kOwnId;
        // Type 1 is an ordinary player, who is asked for a table's password; the password test
        // switches to 2, an administrator, who is not.
        login.userType = 1;
    }
    void TearDown() override
    {
        // A test that stopped before Open has no room. Otherwise the window goes before the object
        // that handles its messages, then the parent it was created in, and last the record it was
        // made from.
        if (room) {
            room->DestroyWindow();
            delete room;
        }
        parent->DestroyWindow();
        delete record;
    }
    // A room of 6 three-seat tables in room mode `mode`, announced.
    void Open(uint32_t mode, const ROOM_RULE* rule = nullptr)
    {
        factory.SetProgramFolder(testsupport::ProgramFolder());
        // Open overwrites record and room without freeing them, so a test that opens a second room
        // has to destroy and delete the first pair beforehand.
        record = new ROOM_TAB_RECORD();
        record->isRoom = 1;
        record->roomId = kRoomId;
        record->kindId = 101;
        record->schemaId = 3;
        record->tableCount = 6;
        // In mode 1 sitting down only lights the table's button and the client waits for it; in
        // mode 0 the sit-down box follows the sit-down at once.
        record->roomMode = mode;
        record->roomRule = rule;
        strcpy(record->kindName, "斗地主");
        strcpy(record->serverName, "电信一区");
        strcpy(record->roomName, "新手房");
        std::string game = testsupport::ProgramFolder() + "games\\card\\ddz\\ddz.exe";
        strcpy(record->programPath, game.c_str());
        // Only the address counts: the scripted platform ignores the pointer, and the friend
        // request test compares it to see that the room wrote its own session into the request.
        record->enteredRoom = reinterpret_cast<ENTERED_ROOM*>(&roomStandIn);
        room = static_cast<CLobbyRoomWnd*>(factory.MakeRoomWnd(&options, record, parent->m_hWnd));
        ASSERT_NE(nullptr, room);
        // Set before the window is created, so that whatever the room asks from then on reaches
        // the script.
        room->SetPlatform(&platform);
        ASSERT_TRUE(room->CreateRoom(parent->m_hWnd, 1, RECT{0, 0, 1000, 600}));
        // The tables have to exist before the first Snapshot, which links each seated player to a
        // seat.
        ASSERT_TRUE(room->BuildTables());
        // Passes the login record by address, not by value, which lets a test change
        // login.userType later and have the open room follow. The casts assume that a pointer fits
        // an int, as in a 32-bit build.
        g_listeners.NotifyAll(LE_ROOM_OPENED, reinterpret_cast<int>(room->m_hWnd),
                              static_cast<int>(kRoomId), reinterpret_cast<int>(&login));
        room->GetRightPane().GetPlayerList().SetSelfID(kOwnId);
    }
    // Takes the players by value to have an array of its own for the event to point at. The event
    // is sent and not posted, so that array lives until the room has finished with it.
    void Snapshot(std::vector<PLAYER_INFO> players)
    {
        ROOM_PLAYER_SNAPSHOT snapshot = {static_cast<uint32_t>(players.size()), players.data()};
        Event(LEK_ROOM_PLAYER, LRP_SNAPSHOT, &snapshot);
    }
    LRESULT Event(uint16_t kind, uint16_t code, const void* data)
    {
        // SendMessage returns only after the room has handled the event. Tests can check the
        // effects on the next line and pass the address of a local record.
        return room->SendMessage(WM_LOBBY_EVENT, LobbyEventParam(kind, code), reinterpret_cast<LPARAM>(data));
    }
    // Makes no check for an unknown table, so the indexes must exist: tables 0 to 5 with seats 0
    // to 2 in the room that Open builds.
    CGameSeat* Seat(int table, int seat) { return room->FindTable(table)->FindSeat(seat); }
    ROOM_PLAYER_REF* Own() { return room->FindPlayerRef(kOwnId); }
    // Sends a seat click the way the table area reports it. The answers in these tests: 0 when the
    // move went through, 1 when no request was made, 2 when a later step or a box was given up, 3
    // when the platform refused. A cancelled password box gives 1 for sitting down but 2 for
    // looking on.
    int Click(int table, int seat)
    {
        return room->OnOwnerCall(OC_TABLE_ACTION, TE_SEAT_CLICK,
                                 static_cast<int>(reinterpret_cast<intptr_t>(Seat(table, seat))));
    }
    // Reads the status from the list's row and not from the player record, so a test notices when
    // the two disagree. 0xFF stands for no row at all.
    uint32_t OwnRowStatus()
    {
        CLobbyPlayerList& list = room->GetRightPane().GetPlayerList();
        int row = list.FindPlayer(kOwnId);
        return row >= 0 ? list.GetPlayer(row)->status : 0xFFu;
    }
    // Joins the lines in order, so one comparison checks both which requests were made and their
    // sequence: "sit 0/1" and "sitbox" become "sit 0/1; sitbox". Nothing logged gives an empty
    // string.
    std::string Log() const
    {
        std::string all;
        for (const std::string& line : platform.log)
            all += (all.empty() ? "" : "; ") + line;
        return all;
    }

    // Declared ahead of the factory, whose initialiser takes its address; members are built in
    // this order and destroyed in the reverse.
    FakeFrame frame;
    CLobbyRoomWndFactory factory{&frame};
    ScriptedPlatform platform;
    // The room is given the address, so a change after Open takes effect at once; the call test
    // switches callMode in this way while the room is open.
    PUBLIC_CFG options = {0, 0, RGB(1, 2, 3), RGB(4, 5, 6)};
    LOGIN_INFO login = {};
    int roomStandIn = 0;
    std::unique_ptr<CWnd> parent;
    ROOM_TAB_RECORD* record = nullptr;
    CLobbyRoomWnd* room = nullptr;
};

// Table 0 idle and empty; table 1 in play with 21 and 22; table 2 idle with
// 23 seated at seat 0; table 3 asks for a password, 24 seated at seat 0.
std::vector<PLAYER_INFO> Room(PLAYER_INFO own)
{
    // The lock belongs to the player record: 24 sitting with locked set is what makes table 3 ask
    // for a password. Tables 4 and 5 stay empty, and so does table 0 unless the user's own record
    // places him there.
    PLAYER_INFO locked = Player(24, "锁桌", PLAYER_SEATED, 3, 0);
    locked.locked = 1;
    return {own, Player(21, "甲", PLAYER_PLAYING, 1, 0), Player(22, "乙", PLAYER_PLAYING, 1, 1),
            Player(23, "丙", PLAYER_SEATED, 2, 0), locked};
}

}  // namespace

// Each row is one click in a fresh room: the user's place before it, the platform's script, and
// everything the click may change. Record, list row, table frame and button are all compared
// because the room keeps them separately and has to move them together.
TEST_F(RoomSeats, SeatClicksMoveTheUserAsThePlatformAnswers)
{
    struct Case {
        const char* what;
        uint32_t mode;
        PLAYER_INFO own;
        int table, seat;
        // Null leaves the platform at its defaults, where requests and boxes succeed and no client
        // is linked.
        std::function<void(ScriptedPlatform&)> script;
        int answer;
        const char* log;
        // Compared with all its bits, so the row for the marked user also checks that
        // PLAYER_ALTERNATE survives a click that does nothing.
        uint32_t state;      // the own record's state afterwards
        int ownTable;        // the own seat's table afterwards, -1 none
        uint32_t rowStatus;  // the user's row in the player list
        int frameOn;         // the table whose frame is on, -1 none
        int button;          // the clicked table's button flag
    } cases[] = {
        {"free seat, button mode: the button starts the game", 1,
         Player(kOwnId, "我", 0, kNoPlace, kNoPlace), 0, 1, nullptr, 0, "sit 0/1", PLAYER_SEATED, 0,
         PS_SEATED, 0, 1},
        {"free seat, button mode with a linked client: start information", 1,
         Player(kOwnId, "我", 0, kNoPlace, kNoPlace), 0, 1, [](ScriptedPlatform& p) { p.linked = 1; },
         0, "sit 0/1; startinfo", PLAYER_SEATED, 0, PS_SEATED, 0, 0},
        {"free seat, direct mode: the sit-down box starts the client", 0,
         Player(kOwnId, "我", 0, kNoPlace, kNoPlace), 0, 1, nullptr, 0, "sit 0/1; sitbox",
         PLAYER_SEATED, 0, PS_SEATED, 0, 0},
        {"the client does not start: the table is left", 0, Player(kOwnId, "我", 0, kNoPlace, kNoPlace),
         0, 1, [](ScriptedPlatform& p) { p.sitBoxAnswer = IDCANCEL; }, 2,
         "sit 0/1; sitbox; leave; notice 启动客户端失败!", PLAYER_STANDING, -1, PS_NONE, -1, 0},
        {"free seat at a table in play", 1, Player(kOwnId, "我", 0, kNoPlace, kNoPlace), 1, 2,
         nullptr, 1, "", PLAYER_STANDING, -1, PS_NONE, -1, 0},
        {"refused with 4105: silent", 1, Player(kOwnId, "我", 0, kNoPlace, kNoPlace), 0, 1,
         [](ScriptedPlatform& p) { p.results["sit"] = {LR_SEAT_TAKEN}; }, 3, "sit 0/1",
         PLAYER_STANDING, -1, PS_NONE, -1, 0},
        {"refused with 4102: silent", 1, Player(kOwnId, "我", 0, kNoPlace, kNoPlace), 0, 1,
         [](ScriptedPlatform& p) { p.results["sit"] = {LR_BUSY}; }, 3, "sit 0/1", PLAYER_STANDING,
         -1, PS_NONE, -1, 0},
        {"own seat while seated: leave and stop the client", 1, Player(kOwnId, "我", PLAYER_SEATED, 0, 2),
         0, 2, nullptr, 0, "leave; stop", PLAYER_STANDING, -1, PS_NONE, -1, 0},
        {"own seat while ready, leave refused", 1, Player(kOwnId, "我", PLAYER_READY, 0, 2), 0, 2,
         [](ScriptedPlatform& p) { p.results["leave"] = {LR_BUSY}; }, 3, "leave", PLAYER_READY, 0,
         PS_READY, 0, 0},
        {"own seat while playing: nothing", 1, Player(kOwnId, "我", PLAYER_PLAYING, 1, 2), 1, 2,
         nullptr, 1, "", PLAYER_PLAYING, 1, PS_PLAYING, 1, 0},
        {"marked user: nothing", 1, Player(kOwnId, "我", PLAYER_SEATED | PLAYER_ALTERNATE, 0, 2), 0, 1,
         nullptr, 1, "", PLAYER_SEATED | PLAYER_ALTERNATE, 0, PS_SEATED, 0, 0},
        {"another seat of the own table", 1, Player(kOwnId, "我", PLAYER_SEATED, 0, 2), 0, 1, nullptr,
         0, "sit 0/1", PLAYER_SEATED, 0, PS_SEATED, 0, 1},
        {"looking on, then a free seat elsewhere: the look-on is left first", 1,
         Player(kOwnId, "我", PLAYER_LOOKING_ON, 1, 0), 0, 1, nullptr, 0, "leave; sit 0/1",
         PLAYER_SEATED, 0, PS_SEATED, 0, 1},
        {"a player at an idle table: nothing to watch", 1, Player(kOwnId, "我", 0, kNoPlace, kNoPlace),
         2, 0, nullptr, 1, "", PLAYER_STANDING, -1, PS_NONE, -1, 0},
        {"a player in play: look on through the box", 1, Player(kOwnId, "我", 0, kNoPlace, kNoPlace), 1,
         0, nullptr, 0, "lookon 1/0; lookbox", PLAYER_LOOKING_ON, 1, PS_LOOKING, 1, 0},
        {"look-on box given up: the look-on is left", 1, Player(kOwnId, "我", 0, kNoPlace, kNoPlace), 1,
         0, [](ScriptedPlatform& p) { p.lookBoxAnswer = IDCANCEL; }, 2, "lookon 1/0; lookbox; leave",
         PLAYER_STANDING, -1, PS_NONE, -1, 0},
        {"linked client refuses the start information: look-on undone, 2", 1,
         Player(kOwnId, "我", 0, kNoPlace, kNoPlace), 1, 0,
         [](ScriptedPlatform& p) {
             // With a linked client the look-on goes to start information and no box opens. When
             // that is refused the look-on already exists on the platform, which is why "leave"
             // has to follow in the log.
             p.linked = 1;
             p.results["startinfo"] = {1};
         },
         2, "lookon 1/0; startinfo; leave", PLAYER_STANDING, -1, PS_NONE, -1, 0},
        {"seated elsewhere, look on: leave the seat first", 1, Player(kOwnId, "我", PLAYER_SEATED, 0, 2),
         1, 1, nullptr, 0, "leave; lookon 1/1; lookbox", PLAYER_LOOKING_ON, 1, PS_LOOKING, 1, 0},
        {"watching this seat already: nothing", 1, Player(kOwnId, "我", PLAYER_LOOKING_ON, 1, 0), 1, 0,
         nullptr, 1, "", PLAYER_LOOKING_ON, 1, PS_LOOKING, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Assigned in place, so the address that rooms hold stays the same. It happens before the
        // old room is closed: a request made by closing that room would turn up in this case's log
        // and fail it.
        platform = ScriptedPlatform();
        if (room) {
            room->DestroyWindow();
            delete room;
            // Cleared because TearDown frees whatever room and record still name, and Open can end
            // on a failed assertion before it has set room again.
            room = nullptr;
            delete record;
            record = nullptr;
        }
        Open(c.mode);
        Snapshot(Room(c.own));
        // The snapshot alone does not light the table's frame, so it is switched on by hand for a
        // user who sits there. The mask drops flags above the state. A user who starts by looking
        // on gets no frame, which is why the last row expects -1.
        if (c.own.table != kNoPlace && (c.own.state & 0xFF) != PLAYER_LOOKING_ON)
            room->FindTable(static_cast<int>(c.own.table))->m_frameFlag = 1;
        // Brings the list's idea of the user's state and table in line with the starting place; -1
        // means no table.
        room->GetRightPane().GetPlayerList().SetOwnState(c.own.state & 0xFF,
                                                         c.own.table == kNoPlace ? -1 : static_cast<int>(c.own.table));
        // Applied only after the set-up, so that nothing before the click can use up a queued
        // answer.
        if (c.script)
            c.script(platform);
        EXPECT_EQ(c.answer, Click(c.table, c.seat));
        EXPECT_EQ(c.log, Log());
        ASSERT_NE(nullptr, Own());
        EXPECT_EQ(c.state, Own()->state);
        EXPECT_EQ(c.ownTable, Own()->seat ? Own()->seat->GetTable()->GetIndex() : -1);
        EXPECT_EQ(c.rowStatus, OwnRowStatus());
        // Ends as -1 for no frame, as the table's index for exactly one, and as -2 for several. If
        // a move from table 1 to table 0 left the old frame on, the result would be -2 and not
        // match.
        int framed = -1;
        for (CGameTable* table : room->GetTables())
            if (table->m_frameFlag)
                framed = framed == -1 ? table->GetIndex() : -2;
        EXPECT_EQ(c.frameOn, framed);
        EXPECT_EQ(c.button, room->FindTable(c.table)->m_buttonFlag);
        // The seat links follow the record: a seated user is his seat's player.
        const uint32_t place = Own()->state & 0xFF;
        // A user who looks on is linked to the seat he watches, and that seat's player is someone
        // else, as 21 is at 1/0. The check therefore covers only the states from seated to
        // playing.
        if (Own()->seat && place >= PLAYER_SEATED && place <= PLAYER_PLAYING) {
            EXPECT_EQ(Own(), Own()->seat->GetPlayer());
        }
    }
}

// The refusal text depends on both code and rule. Only the code for too few beans or too low a
// score looks at the rule; others use their result text or stay silent. Every text is checked
// twice, from SitDownFailureText itself and in the notice after a click.
TEST_F(RoomSeats, RefusedSitDownsShowTheRulesLimitOrTheResultsText)
{
    // Id 0 counts as no rule: the general text is expected although the flags and limits are
    // filled in.
    const RuleBytes none(0, 4 | 8 | 0x20, 100, 5, 9);
    // Carries a score limit and a bean limit, yet the expected text names only the score of 300.
    // Flag 4 therefore wins over flag 8.
    const RuleBytes score(7, 4 | 8, 300, 1000, 0);
    // Flags 8 and 0x20 together give one sentence with both bean limits; min and max below set one
    // of them each.
    const RuleBytes both(7, 8 | 0x20, 0, 1000, 50000);
    const RuleBytes min(7, 8, 0, 2000, 0);
    const RuleBytes max(7, 0x20, 0, 0, 80000);
    // None of the flags 1, 2 and 16 names a limit to show, so the text is empty and the click must
    // end without a notice.
    const RuleBytes other(7, 1 | 2 | 16, 0, 0, 0);
    const std::string password = GetResultText(LR_ROOM_PASSWORD);
    const std::string limits = GetResultText(LR_NOT_ENOUGH_BEANS_OR_SCORE);
    struct Case {
        const ROOM_RULE* rule;
        uint32_t code;
        std::string text;
    } cases[] = {
        {nullptr, LR_ROOM_PASSWORD, password},
        {nullptr, LR_IP_RESTRICTED, GetResultText(LR_IP_RESTRICTED)},
        {nullptr, LR_NOT_ENOUGH_BEANS_OR_SCORE, limits},
        {none.Get(), LR_NOT_ENOUGH_BEANS_OR_SCORE, limits},
        {score.Get(), LR_NOT_ENOUGH_BEANS_OR_SCORE, "本房间坐下的最低积分是300。"},
        {both.Get(), LR_NOT_ENOUGH_BEANS_OR_SCORE, "本房间坐下的最低欢乐豆是1000，最高欢乐豆是50000。"},
        {min.Get(), LR_NOT_ENOUGH_BEANS_OR_SCORE, "本房间坐下的最低欢乐豆是2000。"},
        {max.Get(), LR_NOT_ENOUGH_BEANS_OR_SCORE, "本房间坐下的最高欢乐豆是80000。"},
        {other.Get(), LR_NOT_ENOUGH_BEANS_OR_SCORE, ""},
        {score.Get(), LR_BUSY, ""},
        {score.Get(), LR_CODE_4135, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        platform = ScriptedPlatform();
        if (room) {
            room->DestroyWindow();
            delete room;
            delete record;
        }
        Open(1, c.rule);
        Snapshot(Room(Player(kOwnId, "我", 0, kNoPlace, kNoPlace)));
        // Queued for the click further down; asking for the text does not take an answer from the
        // queue.
        platform.results["sit"] = {c.code};
        EXPECT_STREQ(c.text.c_str(), room->SitDownFailureText(c.code));
        EXPECT_EQ(3, Click(0, 0));
        // An empty text means that no notice opens at all, not that an empty one is shown.
        EXPECT_EQ(c.text.empty() ? "sit 0/0" : "sit 0/0; notice " + c.text, Log());
    }
    // A notice closed with Cancel answers 2.
    platform = ScriptedPlatform();
    platform.results["sit"] = {LR_ROOM_PASSWORD};
    platform.noticeAnswer = IDCANCEL;
    // Uses the room left open by the last case. The refusal is the same kind that answered 3
    // above; only the cancelled notice turns it into 2.
    EXPECT_EQ(2, Click(0, 0));
    EXPECT_EQ(PLAYER_STANDING, Own()->state);
}

// Looking on has its own choice of texts: code 4135 is silent for a sit-down but gets a notice
// here. A linked client is stopped before the notice, and also when there is no text to show.
TEST_F(RoomSeats, RefusedLookOnsStopTheLinkedClientAndNameOnlyTheirCodes)
{
    Open(1);
    Snapshot(Room(Player(kOwnId, "我", 0, kNoPlace, kNoPlace)));
    struct Case {
        uint32_t code;
        uint32_t linked;
        std::string log;
    } cases[] = {
        {LR_CODE_4135, 0, "lookon 1/0; notice 旁观人数已满，请稍后再试。"},
        {LR_LOOKON_CLOSED, 1, "lookon 1/0; stop; notice " + GetResultText(LR_LOOKON_CLOSED)},
        {LR_ROOM_PASSWORD, 0, "lookon 1/0; notice " + GetResultText(LR_ROOM_PASSWORD)},
        {LR_NOT_ENOUGH_BEANS_OR_SCORE, 0, "lookon 1/0; notice " + GetResultText(LR_NOT_ENOUGH_BEANS_OR_SCORE)},
        {LR_SEAT_TAKEN, 1, "lookon 1/0; stop"},
        {LR_BUSY, 0, "lookon 1/0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // One room serves all cases, since a refused look-on must leave the user standing with no
        // seat. Only the log, the link and the queued answer need to be renewed.
        platform.log.clear();
        platform.linked = c.linked;
        platform.results["lookon"] = {c.code};
        EXPECT_EQ(3, Click(1, 0));
        EXPECT_EQ(c.log, Log());
        EXPECT_EQ(PLAYER_STANDING, Own()->state);
        EXPECT_EQ(nullptr, Own()->seat);
    }
}

// Follows one user through a locked table: box cancelled, password given, a change of seat without
// a second question, and then looking on as an ordinary player and as an administrator.
TEST_F(RoomSeats, PasswordTablesAskOrdinaryPlayersOnlyOnce)
{
    Open(1);
    // Table 3 asks for a password; 24 sits there.
    Snapshot(Room(Player(kOwnId, "我", 0, kNoPlace, kNoPlace)));
    CGameTable* locked = room->FindTable(3);
    // Confirms that the locked flag in 24's record reached the table; otherwise the checks below
    // would fail for a reason that has nothing to do with the password box.
    ASSERT_EQ(1, locked->m_iconFlag);

    platform.passwordAnswer = IDCANCEL;
    // A cancelled box ends the click before any request, so the log holds "password" and no "sit".
    EXPECT_EQ(1, Click(3, 1)) << "given up in the box";
    EXPECT_EQ("password", Log());

    platform = ScriptedPlatform();
    platform.password = "abc";
    EXPECT_EQ(0, Click(3, 1));
    EXPECT_EQ("password; sit 3/1 pw=abc", Log());

    // Another seat of the own table asks nothing more.
    platform.log.clear();
    EXPECT_EQ(0, Click(3, 2));
    EXPECT_EQ("sit 3/2", Log());

    // Looking on at a locked table in play: an ordinary player is asked, an
    // administrator is not.
    locked->StartGame();
    // Puts the user back on his feet without a request. The seat's player has to be cleared while
    // the record still points at the seat; with the two lines swapped the first would go through a
    // null pointer.
    Own()->state = PLAYER_STANDING;
    Own()->seat->SetPlayer(nullptr);
    Own()->seat = nullptr;
    platform = ScriptedPlatform();
    platform.passwordAnswer = IDCANCEL;
    // Given up when looking on answers 2, where the same box answered 1 for the sit-down.
    EXPECT_EQ(2, Click(3, 0));
    EXPECT_EQ("password", Log());
    // The room reads the login record it was announced with, so this turns the user into an
    // administrator without opening the room again.
    login.userType = 2;
    platform = ScriptedPlatform();
    EXPECT_EQ(0, Click(3, 0));
    EXPECT_EQ("lookon 3/0; lookbox", Log());
}

// Sitting down and starting the client are two steps in mode 1. The button stays lit between them
// and goes out once the start box has succeeded, while the user's state remains seated until the
// client reports ready.
TEST_F(RoomSeats, TheTablesButtonStartsTheClientInButtonMode)
{
    Open(1);
    Snapshot(Room(Player(kOwnId, "我", 0, kNoPlace, kNoPlace)));
    EXPECT_EQ(0, Click(0, 0));
    EXPECT_EQ("sit 0/0", Log()) << "no client started by sitting down";
    EXPECT_EQ(1, room->FindTable(0)->m_buttonFlag);

    platform.log.clear();
    // A button click carries the table itself, where a seat click carries the seat.
    EXPECT_EQ(0, room->OnOwnerCall(OC_TABLE_ACTION, TE_BUTTON_CLICK,
                                   static_cast<int>(reinterpret_cast<intptr_t>(room->FindTable(0)))));
    EXPECT_EQ("sitbox", Log());
    EXPECT_EQ(0, room->FindTable(0)->m_buttonFlag) << "the client runs";
    EXPECT_EQ(PLAYER_SEATED, Own()->state);

    // Standing, the button does nothing.
    EXPECT_EQ(0, Click(0, 0));
    platform.log.clear();
    // The click on his own seat has just made the user stand, so there is no table to start a
    // client for: the answer is 1 and no request is made.
    EXPECT_EQ(1, room->LaunchOrShowGame());
    EXPECT_EQ("", Log());
}

// Compares the complete menu, order and greyed state included, for different users, targets and
// rights. Nothing is chosen here because menuChoice stays 0.
TEST_F(RoomSeats, TheSeatMenuOffersWhatTheUserMayDoToThePlayer)
{
    using Items = std::vector<std::pair<std::string, bool>>;
    const Items tail = {{"-", false}, {"复制用户名", false}, {"-", false}, {"详细信息", false}};
    // Builds the expected menu from the entries that vary, the common tail, and the kick part,
    // which is either empty or a separator with its entry.
    auto with = [&tail](Items head, Items kick) {
        head.insert(head.end(), tail.begin(), tail.end());
        head.insert(head.end(), kick.begin(), kick.end());
        return head;
    };
    const Items kick = {{"-", false}, {"踢出房间", false}};
    // What decides the entries: call is greyed only on the user himself; invite needs a user who
    // is seated or ready and a target not in play; join or look on follows the target's state and
    // vanishes while the user plays. The kick entry appears in the rows with rights 0x21 and not
    // in those with 0x20 or 0.
    struct Case {
        const char* what;
        PLAYER_INFO own;
        int table, seat;
        uint64_t rights;
        int friendCount;
        std::vector<uint64_t> friends;
        // For a friend the entry becomes the remove one and stays usable even at 256 friends; the
        // limit only greys adding.
        Items items;
    } cases[] = {
        {"own seat", Player(kOwnId, "我", PLAYER_SEATED, 0, 0), 0, 0, 0x21, 0, {},
         with({{"呼叫", true}, {"邀请", true}, {"-", false}, {"加为好友", true}}, {{"-", false}, {"踢出房间", true}})},
        {"a standing user: invite greyed, join offered", Player(kOwnId, "我", 0, kNoPlace, kNoPlace), 2, 0,
         0x20, 0, {},
         with({{"呼叫", false}, {"邀请", true}, {"加入游戏", false}, {"-", false}, {"加为好友", false}}, {})},
        {"seated user, a playing target: look on", Player(kOwnId, "我", PLAYER_SEATED, 0, 0), 1, 0, 0x21,
         0, {}, with({{"呼叫", false}, {"邀请", true}, {"进入旁观", false}, {"-", false}, {"加为好友", false}}, kick)},
        {"ready user, a seated friend", Player(kOwnId, "我", PLAYER_READY, 0, 0), 2, 0, 0, 256, {23},
         with({{"呼叫", false}, {"邀请", false}, {"加入游戏", false}, {"-", false}, {"删除好友", false}}, {})},
        {"256 friends: add greyed", Player(kOwnId, "我", PLAYER_SEATED, 0, 0), 2, 0, 0, 256, {},
         with({{"呼叫", false}, {"邀请", false}, {"加入游戏", false}, {"-", false}, {"加为好友", true}}, {})},
        {"a playing user: neither join nor look on", Player(kOwnId, "我", PLAYER_PLAYING, 1, 2), 2, 0, 0,
         0, {}, with({{"呼叫", false}, {"邀请", true}, {"-", false}, {"加为好友", false}}, {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform = ScriptedPlatform();
        // Set before Open, so that the new room starts with this case's rights and friends.
        frame.rights = c.rights;
        frame.friendCount = c.friendCount;
        frame.friends = c.friends;
        if (room) {
            room->DestroyWindow();
            delete room;
            delete record;
        }
        Open(1);
        Snapshot(Room(c.own));
        CGameSeat* seat = Seat(c.table, c.seat);
        room->OnOwnerCall(OC_TABLE_ACTION, TE_SEAT_MENU, static_cast<int>(reinterpret_cast<intptr_t>(seat)));
        EXPECT_EQ(c.items, platform.menuItems);
        // Opening the menu also selects the seat's player, and the commands then act on that id.
        EXPECT_EQ(seat->GetPlayer()->playerId, room->GetSelectedId()) << "the menu's target";
    }
    // An empty seat opens no menu.
    platform.menuItems.clear();
    room->OnOwnerCall(OC_TABLE_ACTION, TE_SEAT_MENU, static_cast<int>(reinterpret_cast<intptr_t>(Seat(0, 1))));
    EXPECT_TRUE(platform.menuItems.empty());
}

// The same actions arrive in two ways, as commands of the seat menu and as window messages from
// the player list with a pointer to an id. Both must end in the same platform requests or in a
// message to the friend window.
TEST_F(RoomSeats, MenuCommandsAndTheListsRequestsReachThePlatformAndTheFriendWindow)
{
    CTestWindow friends;
    std::vector<std::string> got;
    // Notes each friend request as text. Returning true means the message was handled and *result
    // goes back to the sender; other messages are declined with false.
    friends.OnMessage([&got](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
        if (message == WM_FRIEND_ADD) {
            const auto* add = reinterpret_cast<const FRIEND_REQUEST*>(lParam);
            got.push_back("add " + std::to_string(add->count) + " " + std::to_string(add->ids[0]) +
                          (add->room ? " room" : ""));
            *result = 7;
            return true;
        }
        // Removing uses a plain layout, the count in wParam and the array of ids in lParam, with
        // no request record around it.
        if (message == WM_FRIEND_REMOVE) {
            got.push_back("remove " + std::to_string(wParam) + " " +
                          std::to_string(reinterpret_cast<const uint64_t*>(lParam)[0]));
            return true;
        }
        return false;
    });
    frame.friendWindow = friends.Get();
    Open(1);
    Snapshot(Room(Player(kOwnId, "我", 0, kNoPlace, kNoPlace)));
    // Scripts the choice first and then opens the menu on the seat, which therefore acts at once.
    // Commands 1 and 2 call and invite, 4 and 5 add and remove a friend, 8 looks on and 9 joins.
    auto menu = [&](int table, int seat, UINT command) {
        platform.menuChoice = command;
        room->OnOwnerCall(OC_TABLE_ACTION, TE_SEAT_MENU,
                          static_cast<int>(reinterpret_cast<intptr_t>(Seat(table, seat))));
    };
    menu(2, 0, 1);
    menu(2, 0, 2);
    menu(2, 0, 4);
    menu(2, 0, 5);
    // The user stands and 23 is no friend, so the real menu would grey the invitation and not
    // offer the removal. The commands still go out, which shows that the room does not check them
    // again.
    EXPECT_EQ("call 23; invite 23", Log());
    EXPECT_EQ((std::vector<std::string>{"add 1 23 room", "remove 1 23"}), got);

    // "加入游戏" takes the first free seat of the player's table.
    platform.log.clear();
    menu(2, 0, 9);
    // 23 holds seat 0 of table 2, so the first free seat is 1.
    EXPECT_EQ("sit 2/1", Log());
    // "进入旁观" asks the session where the player is now.
    platform.log.clear();
    // Undoes the sit-down by hand, clearing the seat before the link to it, so that looking on
    // starts from a standing user and the log shows no "leave".
    Own()->seat->SetPlayer(nullptr);
    Own()->seat = nullptr;
    Own()->state = 0;
    platform.knows = true;
    platform.found = Player(21, "甲", PLAYER_PLAYING, 1, 0);
    menu(1, 0, 8);
    // The lookup comes first and its answer decides the seat, so a player who has moved since the
    // last event is followed to the right table.
    EXPECT_EQ("find 21; lookon 1/0; lookbox", Log());

    // The list's own messages carry the id.
    got.clear();
    uint64_t id = 22;
    FRIEND_REQUEST request = {nullptr, 1, 0, 0, &id};
    // The 7 is the friend window's own result, so the room has to pass the message on
    // synchronously and return what it got.
    EXPECT_EQ(7, room->SendMessage(WM_FRIEND_ADD, 0, reinterpret_cast<LPARAM>(&request)));
    // The request started with a null room. The room fills the field in the caller's record
    // itself, not in a copy.
    EXPECT_EQ(reinterpret_cast<ENTERED_ROOM*>(&roomStandIn), request.room) << "the room written in";
    platform.log.clear();
    room->SendMessage(WM_PLAYER_CALL, 0, reinterpret_cast<LPARAM>(&id));
    room->SendMessage(WM_PLAYER_INVITE, 0, reinterpret_cast<LPARAM>(&id));
    // From here the lookup fails, so the look-on must stop after "find" without asking the
    // platform for anything more.
    platform.knows = false;
    room->SendMessage(WM_PLAYER_LOOKON, 0, reinterpret_cast<LPARAM>(&id));
    EXPECT_EQ("call 22; invite 22; find 22", Log()) << "a player the session does not know";

    // Joining a full table does nothing.
    for (PLAYER_INFO other : {Player(25, "丁", PLAYER_SEATED, 2, 1), Player(26, "戊", PLAYER_SEATED, 2, 2)})
        Event(LEK_ROOM_PLAYER, LRP_ENTERED, &other);
    platform.log.clear();
    // Table 2 now holds 23, 25 and 26. The empty log also shows that the look-on the user has at
    // table 1 is not given up for a join that cannot succeed.
    id = 23;
    room->SendMessage(WM_PLAYER_JOIN, 0, reinterpret_cast<LPARAM>(&id));
    EXPECT_EQ("", Log());
}

TEST_F(RoomSeats, KickFailureAndCopyingTheName)
{
    // Static because the message box hook is a plain function pointer and its lambda can capture
    // nothing. It is cleared at the start, since it would keep its lines if the test ran again in
    // one process.
    static std::vector<std::string> boxes;
    boxes.clear();
    // Replaces the message box for the whole process, so the previous function is kept and put
    // back after the kick checks.
    LobbyMessageBoxFn previous = SetLobbyMessageBox([](HWND, const char* text, const char* caption, UINT) {
        boxes.push_back(std::string(caption) + ": " + text);
        return IDOK;
    });
    Open(1);
    Snapshot(Room(Player(kOwnId, "我", 0, kNoPlace, kNoPlace)));
    uint64_t id = 23;
    room->SendMessage(WM_PLAYER_KICK, 0, reinterpret_cast<LPARAM>(&id));
    EXPECT_TRUE(boxes.empty()) << "a kick that went through";
    platform.results["kick"] = {LR_BUSY};
    room->SendMessage(WM_PLAYER_KICK, 0, reinterpret_cast<LPARAM>(&id));
    ASSERT_EQ(1u, boxes.size());
    // Position 0 means that the text begins with these words; what follows them is left open.
    EXPECT_EQ(0u, boxes[0].find("Tev游戏: 踢人失败。")) << boxes[0];
    EXPECT_EQ("kick 23; kick 23", Log());
    SetLobbyMessageBox(previous);

    // Command 7 copies the name of the menu's target to the clipboard.
    platform.menuChoice = 7;
    room->OnOwnerCall(OC_TABLE_ACTION, TE_SEAT_MENU, static_cast<int>(reinterpret_cast<intptr_t>(Seat(2, 0))));
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The handle still belongs to the clipboard and must not be freed. The text is copied into a
    // string before the clipboard is closed, after which the handle may no longer be used.
    HANDLE data = GetClipboardData(CF_TEXT);
    ASSERT_NE(nullptr, data);
    std::string text(static_cast<const char*>(GlobalLock(data)));
    GlobalUnlock(data);
    CloseClipboard();
    EXPECT_EQ("丙", text) << "exactly the name";
}

// The ready report arrives while the room is still waiting for the start box. When the box then
// returns with success, the room must not put the user back to seated, neither in his record nor
// in his list row.
TEST_F(RoomSeats, AClientReadyWhileItsStartBoxRunsLeavesTheUserReady)
{
    Open(1);
    Snapshot(Room(Player(kOwnId, "我", 0, kNoPlace, kNoPlace)));
    EXPECT_EQ(0, Click(0, 0));
    EXPECT_EQ(static_cast<uint32_t>(PS_SEATED), OwnRowStatus());
    // The client links and reports ready before the box has closed.
    platform.during["sitbox"] = [&] { Event(LEK_GAME_CLIENT, LGC_READY, nullptr); };
    EXPECT_EQ(0, room->OnOwnerCall(OC_TABLE_ACTION, TE_BUTTON_CLICK,
                                   static_cast<int>(reinterpret_cast<intptr_t>(room->FindTable(0)))));
    EXPECT_EQ(PLAYER_READY, Own()->state);
    EXPECT_EQ(static_cast<uint32_t>(PS_READY), OwnRowStatus());
}

// The room is told to leave while one of its own calls is still waiting for a box. It has to hold
// back its closing until that call has unwound, because the window would otherwise go away beneath
// it, and it must make no further request on the way out.
TEST_F(RoomSeats, LeavingDuringASitDownWaitsForTheStepAndCallsNothingMore)
{
    CTestWindow content;
    int closed = 0;
    // Counts WM_ROOM_CLOSED and reports it as handled without destroying anything, so the room
    // object is still there for the checks afterwards.
    content.OnMessage([&closed](UINT message, WPARAM, LPARAM, LRESULT*) {
        closed += message == WM_ROOM_CLOSED;
        return message == WM_ROOM_CLOSED;
    });
    CWnd contentWnd;
    // Only borrows the window that content owns, so it must be detached again before both go out
    // of scope.
    contentWnd.Attach(content.Get());
    Open(0);
    Snapshot(Room(Player(kOwnId, "我", 0, kNoPlace, kNoPlace)));
    // The room is lost while the sit-down box starts the client; the box
    // then reports failure, which would otherwise leave the table and show
    // a notice.
    platform.during["sitbox"] = [&] {
        room->SendMessage(WM_ROOM_LEAVE, 1, reinterpret_cast<LPARAM>(&contentWnd));
        MSG msg;
        // Empties the queue while the box is open: a closing posted too early would be delivered
        // here and raise closed before the check below.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        EXPECT_EQ(0, closed) << "not while the step runs";
        EXPECT_TRUE(room->InStep());
    };
    platform.sitBoxAnswer = IDCANCEL;
    // With the room still open this script gives "sit; sitbox; leave; notice", as a case in the
    // first test shows. The answer stays 2, but the last two steps must not happen.
    EXPECT_EQ(2, Click(0, 0));
    EXPECT_EQ("sit 0/0; sitbox", Log()) << "no leave and no notice after the room went";
    EXPECT_FALSE(room->InStep());
    // Only now, after the step has returned, does the posted closing arrive, and exactly once.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return closed == 1; }));

    // Later requests of the gone room reach nothing.
    platform.log.clear();
    uint64_t id = 23;
    room->SendMessage(WM_PLAYER_CALL, 0, reinterpret_cast<LPARAM>(&id));
    EXPECT_EQ(1, Click(0, 1));
    EXPECT_EQ("", Log());
    contentWnd.Detach();
}

// Runs one user through a chain of events in which each part begins with the state the one before
// left. Record, seat, frame and button must follow the events without any click.
TEST_F(RoomSeats, OwnPlaceEventsAndTheGameClientsReports)
{
    CTestWindow friends;
    std::vector<uint64_t> added;
    std::vector<uint32_t> addCounts;
    friends.OnMessage([&](UINT message, WPARAM, LPARAM lParam, LRESULT*) {
        if (message != WM_FRIEND_ADD)
            return false;
        const auto* add = reinterpret_cast<const FRIEND_REQUEST*>(lParam);
        addCounts.push_back(add->count);
        added.push_back(add->ids[0]);
        return true;
    });
    frame.friendWindow = friends.Get();
    Open(1);
    Snapshot(Room(Player(kOwnId, "我", 0, kNoPlace, kNoPlace)));
    CGameTable* zero = room->FindTable(0);

    // Sat down by an event: exactly state 1, the alternate flag dropped.
    Own()->state = PLAYER_ALTERNATE;
    // Reads as room, table, seat and player: table 0, seat 1, the user himself. The same record is
    // sent again below with only the seat changed.
    ROOM_PLAYER_PLACE sit = {kRoomId, 0, 1, kOwnId};
    Event(LEK_ROOM_PLAYER, LRP_SAT_DOWN, &sit);
    EXPECT_EQ(PLAYER_SEATED, Own()->state);
    EXPECT_EQ(Own(), Seat(0, 1)->GetPlayer());
    // Moved to another seat: the old one is freed.
    sit.seat = 2;
    Event(LEK_ROOM_PLAYER, LRP_SAT_DOWN, &sit);
    EXPECT_EQ(nullptr, Seat(0, 1)->GetPlayer());
    EXPECT_EQ(Own(), Seat(0, 2)->GetPlayer());

    Event(LEK_GAME_CLIENT, LGC_READY, nullptr);
    EXPECT_EQ(PLAYER_READY, Own()->state);
    // Switched on by hand, because otherwise the zeros checked afterwards would prove nothing.
    zero->m_frameFlag = zero->m_buttonFlag = 1;
    Event(LEK_GAME_CLIENT, LGC_GONE, nullptr);
    EXPECT_EQ(PLAYER_STANDING, Own()->state);
    EXPECT_EQ(nullptr, Own()->seat);
    EXPECT_EQ(nullptr, Seat(0, 2)->GetPlayer());
    EXPECT_EQ(0, zero->m_frameFlag);
    EXPECT_EQ(0, zero->m_buttonFlag);

    // Stood up: found by the event's id even when the seat shows another.
    Event(LEK_ROOM_PLAYER, LRP_SAT_DOWN, &sit);
    zero->m_frameFlag = zero->m_buttonFlag = 1;
    PLAYER_INFO next = Player(27, "己", PLAYER_STANDING, kNoPlace, kNoPlace);
    Event(LEK_ROOM_PLAYER, LRP_ENTERED, &next);
    // Lets player 27 take over the seat while the user's record still points at it, as when the
    // next player appears before the user's leaving is reported. The event must clear the user's
    // link without taking 27 off the seat.
    Seat(0, 2)->SetPlayer(room->FindPlayerRef(27));
    room->FindPlayerRef(27)->seat = Seat(0, 2);
    ROOM_PLAYER_PLACE stood = {kRoomId, 0, 2, kOwnId};
    Event(LEK_ROOM_PLAYER, LRP_LEFT_TABLE, &stood);
    EXPECT_EQ(PLAYER_STANDING, Own()->state);
    EXPECT_EQ(nullptr, Own()->seat);
    EXPECT_EQ(room->FindPlayerRef(27), Seat(0, 2)->GetPlayer()) << "the next player keeps the seat";
    EXPECT_EQ(0, zero->m_frameFlag);
    EXPECT_EQ(0, zero->m_buttonFlag);

    // The own look-on ends.
    Own()->state = PLAYER_LOOKING_ON;
    Own()->seat = Seat(1, 0);
    room->FindTable(1)->m_frameFlag = 1;
    ROOM_PLAYER_PLACE lookEnd = {kRoomId, 1, 0, kOwnId};
    Event(LEK_ROOM_PLAYER, LRP_LOOKON_END, &lookEnd);
    EXPECT_EQ(PLAYER_STANDING, Own()->state);
    EXPECT_EQ(0, room->FindTable(1)->m_frameFlag);
    EXPECT_EQ(room->FindPlayerRef(21), Seat(1, 0)->GetPlayer());

    // The game client's friends: one request per id, each with count 1.
    uint64_t ids[] = {31, 32, 33};
    FRIENDS_REQUEST request = {3, ids};
    Event(LEK_GAME_CLIENT, LGC_ADD_FRIENDS, &request);
    EXPECT_EQ((std::vector<uint64_t>{31, 32, 33}), added);
    // Three ids arrive in one request but leave as three messages, each holding a single id.
    EXPECT_EQ((std::vector<uint32_t>{1, 1, 1}), addCounts);

    // A seats event links known players to existing seats only.
    ROOM_SEAT_ENTRY entries[] = {{0, 27}, {1, 99}, {7, 23}};
    // Addresses table 4 with three entries of seat and player: 27 on seat 0 is valid, 99 is
    // unknown, and seat 7 does not exist at a three-seat table. Only the first may change
    // anything, so 23 keeps seat 0 of table 2.
    ROOM_SEATS_CHANGED seats = {0, 4, entries, 3};
    Event(LEK_ROOM_TABLE, LRT_SEATS_CHANGED, &seats);
    EXPECT_EQ(room->FindPlayerRef(27), Seat(4, 0)->GetPlayer());
    EXPECT_EQ(nullptr, Seat(0, 2)->GetPlayer()) << "taken off its old seat";
    EXPECT_EQ(nullptr, Seat(4, 1)->GetPlayer());
    EXPECT_EQ(Seat(2, 0), room->FindPlayerRef(23)->seat);
}

// An id that comes a second time, through an entry event or another snapshot, must renew what is
// there. A second record or row would leave two places claiming the same player.
TEST_F(RoomSeats, KnownIdsRenewTheirRecordAndRow)
{
    Open(1);
    Snapshot(Room(Player(kOwnId, "我", 0, kNoPlace, kNoPlace)));
    CLobbyPlayerList& list = room->GetRightPane().GetPlayerList();
    // Taken before the events, so the checks compare growth instead of relying on how many players
    // the set-up holds.
    const size_t players = room->GetPlayers().size();
    const int rows = list.GetItemCount();

    // 23 enters again at another table: one record, one row, one seat.
    PLAYER_INFO again = Player(23, "丙改", PLAYER_SEATED, 4, 1);
    Event(LEK_ROOM_PLAYER, LRP_ENTERED, &again);
    EXPECT_EQ(players, room->GetPlayers().size());
    EXPECT_EQ(rows, list.GetItemCount());
    EXPECT_EQ(nullptr, Seat(2, 0)->GetPlayer());
    EXPECT_EQ(room->FindPlayerRef(23), Seat(4, 1)->GetPlayer());
    EXPECT_EQ("丙改", room->FindPlayerRef(23)->name);
    EXPECT_STREQ("丙改", list.GetPlayer(list.FindPlayer(23))->name);

    // A second snapshot with known and new ids.
    Snapshot({Player(23, "丙", PLAYER_SEATED, 5, 0), Player(40, "新", PLAYER_STANDING, kNoPlace, kNoPlace)});
    // Only 40 is new. Players whom the second snapshot leaves out, such as 21 and 22, are kept, so
    // a snapshot adds and renews but does not remove.
    EXPECT_EQ(players + 1, room->GetPlayers().size());
    EXPECT_EQ(rows + 1, list.GetItemCount());
    EXPECT_EQ(nullptr, Seat(4, 1)->GetPlayer());
    EXPECT_EQ(room->FindPlayerRef(23), Seat(5, 0)->GetPlayer());
    EXPECT_STREQ("丙", list.GetPlayer(list.FindPlayer(23))->name);
}

// Calls only make a sound and depend on callMode. Invitations open a notice, but only from someone
// who sits at a table, and the room owns that notice until it reports that it is done.
TEST_F(RoomSeats, CallsSoundAndSeatedInvitersOpenANoticeThatIsFreedWhenDone)
{
    Open(1);
    Snapshot(Room(Player(kOwnId, "我", PLAYER_SEATED, 0, 0)));
    ROOM_PLAYER_CALL call = {0, 23};
    // With 0 a stranger's call sounds too. With 1 below only friends are heard, and the frame's
    // friend list is empty here.
    options.callMode = 0;
    Event(LEK_ROOM_PLAYER, LRP_CALL, &call);
    Event(LEK_ROOM_PLAYER, LRP_CALL, &call);
    EXPECT_EQ(2, platform.sounds) << "once per call";
    options.callMode = 1;
    Event(LEK_ROOM_PLAYER, LRP_CALL, &call);
    EXPECT_EQ(2, platform.sounds) << "a stranger with friends only";

    // An inviter standing in the room opens nothing.
    PLAYER_INFO standing = Player(41, "站着", PLAYER_STANDING, kNoPlace, kNoPlace);
    Event(LEK_ROOM_PLAYER, LRP_ENTERED, &standing);
    // Names table 0, seat 0 and player 41. Only the id changes for the second attempt, so the
    // difference lies in the inviter's state alone.
    ROOM_PLAYER_PLACE invite = {kRoomId, 0, 0, 41};
    Event(LEK_ROOM_PLAYER, LRP_INVITE, &invite);
    EXPECT_TRUE(room->GetPopups().empty());

    invite.playerId = 23;
    Event(LEK_ROOM_PLAYER, LRP_INVITE, &invite);
    ASSERT_EQ(1u, room->GetPopups().size());
    CHint2Dlg* popup = room->GetPopups()[0];
    // The event says table 0, yet the text names number 3: the table comes from 23's own record,
    // index 2, and is counted from 1 for display.
    EXPECT_STREQ("\"斗地主\"3号桌的\"丙\"邀请您加入游戏？", popup->GetText());
    EXPECT_TRUE(popup->IsWindowVisible());
    EXPECT_EQ(GetDlgItem(popup->m_hWnd, IDCANCEL), GetFocus());
    char caption[32] = {};
    GetDlgItemTextA(popup->m_hWnd, IDCANCEL, caption, sizeof caption);
    EXPECT_NE(nullptr, strstr(caption, "20")) << caption;

    // Another dialog's report changes nothing; the notice's own frees it.
    CWnd other;
    room->SendMessage(WM_POPUP_DONE, 0, reinterpret_cast<LPARAM>(&other));
    EXPECT_EQ(1u, room->GetPopups().size());
    // Closing makes the notice report itself and the room free it, so popup must not be used after
    // this line. The next notice is fetched afresh from GetPopups.
    popup->SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(room->GetPopups().empty());

    // Accepted: the table area seats the user at the inviter's free seat.
    Event(LEK_ROOM_PLAYER, LRP_INVITE, &invite);
    ASSERT_EQ(1u, room->GetPopups().size());
    platform.log.clear();
    room->GetPopups()[0]->SendMessage(WM_COMMAND, IDOK, 0);
    // Seat 0 is the inviter's, so the first free one at table 2 is 1. The user was seated at table
    // 0, yet no "leave" comes first; only a look-on is left before sitting down.
    EXPECT_EQ("sit 2/1", Log());
}

TEST_F(RoomSeats, RoomTextsAndSystemMessages)
{
    CFloatMsgWnd floatWnd;
    ASSERT_TRUE(floatWnd.Create());
    // Given to the factory before Open, since the factory makes the room that will use it.
    factory.SetFloatWnd(&floatWnd);
    Open(1);
    ROOM_TEXT_MESSAGE text = {};
    strcpy(text.sender, "管理员");
    strcpy(text.text, "比赛开始");
    Event(LEK_ROOM_MESSAGE, LRM_ROOM_TEXT, &text);
    const char body[] = "维护通知XYZ";
    // The 8 is the text's length in bytes: four characters of two bytes each in the GBK encoding
    // the strings are built with. The "XYZ" behind them must be cut off, so the room may not rely
    // on a terminator.
    ROOM_PLAYER_MESSAGE message = {kRoomId, 1, kOwnId, 8, body};
    Event(LEK_ROOM_MESSAGE, LRM_PLAYER_MESSAGE, &message);
    // Two events were sent but only one message arrives: the room text stays out of the float
    // window, the message to the player goes there.
    ASSERT_EQ(1, floatWnd.GetMessageCount());
    EXPECT_STREQ("来自\"斗地主 > 电信一区 > 新手房\"的系统消息:", floatWnd.GetMessageTitle(0));
    EXPECT_STREQ("维护通知", floatWnd.GetMessageText(0)) << "the text by its length";
    floatWnd.DestroyWindow();
}

namespace {

// The middle of a seat in the table area's client coordinates.
POINT SeatPoint(CGameSeat* seat)
{
    CRect rect = seat->GetRect();
    const CRect& cell = seat->GetTable()->GetAreaRect();
    rect.OffsetRect(cell.left, cell.top);
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

bool Visible(HWND window)
{
    return window && IsWindowVisible(window);
}

}  // namespace

// Covers the life of the tip: nothing before the first hover, a delay before it shows, its
// contents, its place, and the ways it goes. The tip window and the seat's m_tipShown are checked
// together, since a flag left on would not match a hidden tip.
TEST_F(RoomSeats, HoveringAnOccupiedSeatShowsItsPlayersTipUntilThePointerGoes)
{
    Open(0);
    Snapshot(Room(Player(kOwnId, "我", 0, kNoPlace, kNoPlace)));
    room->ShowWindow(SW_SHOW);
    platform.knows = true;
    platform.found = Player(23, "丙", PLAYER_SEATED, 2, 0);
    platform.found.counters[0] = 3;  // wins
    platform.found.counters[1] = 1;  // draws
    platform.found.beans = 5678;
    platform.found.score = 1234;
    CLobbyRoomInnerWnd& area = room->GetLeftPane().GetTableArea();
    // Painted once before the seat's rectangles are read for the pointer position.
    area.PaintTables();
    CGameSeat* seat = Seat(2, 0);
    const POINT at = SeatPoint(seat);
    // Leaves first and then moves, so that every call counts as a fresh entry even though the
    // point is the same as last time.
    auto hover = [&] {
        area.SendMessage(WM_MOUSELEAVE);
        area.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    };
    CRoomTipDlg& tip = room->GetTip();
    EXPECT_EQ(nullptr, tip.GetSafeHwnd()) << "made on the first hover";

    hover();
    ASSERT_NE(nullptr, tip.GetSafeHwnd());
    EXPECT_EQ(GetAncestor(room->m_hWnd, GA_ROOT), GetWindow(tip.m_hWnd, GW_OWNER));
    // The flag is set as soon as the hover begins, while the window itself is still hidden and
    // waits for its delay.
    EXPECT_EQ(1, seat->m_tipShown);
    EXPECT_FALSE(Visible(tip.m_hWnd)) << "only after the delay";
    ASSERT_TRUE(testsupport::PumpUntil([&] { return Visible(tip.m_hWnd); }));
    EXPECT_EQ("find 23", Log());
    EXPECT_STREQ("丙", tip.GetName());
    // Three wins and one draw make four games, and 3 / 4 gives 75.0%.
    EXPECT_STREQ("75.0%", tip.GetWinRate());
    char beans[32] = {};
    GetDlgItemTextA(tip.m_hWnd, IDC_TIP_BEANS, beans, sizeof beans);
    EXPECT_STREQ("5678", beans);
    const CRect own = tip.GetWindowRect();
    // Calculates the expected corner with the same function from the seat's screen rectangle, the
    // tip's own size and the screen. This checks that the room feeds it the right values, not the
    // placing rule itself.
    const POINT placed = PlaceTip(seat->m_screenRect, own.Width(), own.Height(),
                                  GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN));
    EXPECT_EQ(placed.x, own.left);
    EXPECT_EQ(placed.y, own.top);

    // The pointer leaves the seat: the tip goes at once.
    area.SendMessage(WM_MOUSELEAVE);
    EXPECT_FALSE(Visible(tip.m_hWnd));
    EXPECT_EQ(0, seat->m_tipShown);

    // Each of these hides a shown tip: hiding the room, the seat's menu,
    // the player standing up, a press on the seat.
    const std::pair<const char*, std::function<void()>> hiders[] = {
        {"room hidden", [&] { room->ShowWindow(SW_HIDE); }},
        {"seat menu", [&] { room->OnOwnerCall(OC_TABLE_ACTION, TE_SEAT_MENU,
                                              static_cast<int>(reinterpret_cast<intptr_t>(seat))); }},
        {"stood up", [&] {
             // Has to be the last of the hiders: once 23 has stood up the seat is empty and no
             // further hover would bring up a tip. The check after the loop builds on that.
             ROOM_PLAYER_PLACE up = {kRoomId, 2, 0, 23};
             Event(LEK_ROOM_PLAYER, LRP_LEFT_TABLE, &up);
         }},
    };
    for (const auto& hider : hiders) {
        room->ShowWindow(SW_SHOW);
        hover();
        // Waits for a visible tip before each hider runs; hiding one that had not appeared yet
        // would pass without testing anything.
        ASSERT_TRUE(testsupport::PumpUntil([&] { return Visible(tip.m_hWnd); })) << hider.first;
        hider.second();
        EXPECT_FALSE(Visible(tip.m_hWnd)) << hider.first;
        EXPECT_EQ(0, seat->m_tipShown) << hider.first;
    }

    // An empty seat (23 stood up) asks for no tip.
    platform.log.clear();
    hover();
    EXPECT_EQ(0, seat->m_tipShown);
    MSG msg;
    // Delivers what is already waiting, at most 60 messages, so a steady stream of them cannot
    // keep the test going for ever.
    for (int i = 0; i < 60 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i)
        DispatchMessageA(&msg);
    EXPECT_EQ("", Log());
}

// The dialog is built with the room, hidden. Whether the user has it open is remembered apart from
// its visibility, which is what lets a tab change hide it and bring it back, while one he closed
// stays closed.
TEST_F(RoomSeats, TheFindDialogOpensFromTheToolbarFollowsTheRoomAndSeatsTheUser)
{
    Open(0);
    Snapshot(Room(Player(kOwnId, "我", 0, kNoPlace, kNoPlace)));
    room->ShowWindow(SW_SHOW);
    CFindDlg& find = room->GetFindDlg();
    ASSERT_NE(nullptr, find.GetSafeHwnd()) << "made with the room";
    EXPECT_FALSE(Visible(find.m_hWnd));
    EXPECT_EQ(nullptr, GetWindow(find.m_hWnd, GW_OWNER)) << "a window of its own";

    HWND pane = room->GetLeftPane().m_hWnd;
    // Sends the command a click on the toolbar button would send, so the path through the left
    // pane is tested too.
    SendMessageA(pane, WM_COMMAND, MAKEWPARAM(CLobbyRoomLeftPane::kFindSeatCommand, BN_CLICKED), 0);
    EXPECT_TRUE(Visible(find.m_hWnd));
    EXPECT_TRUE(room->IsFindShown());

    // Another tab hides the room and the dialog; coming back shows both.
    room->ShowWindow(SW_HIDE);
    EXPECT_FALSE(Visible(find.m_hWnd));
    room->ShowWindow(SW_SHOW);
    EXPECT_TRUE(Visible(find.m_hWnd));

    // A search over the room's real tables, then the join sits down there.
    find.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FIND_SEARCH, BN_CLICKED), 0);
    CGameSeat* found = find.GetFoundSeat();
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(nullptr, found->GetPlayer());
    find.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FIND_JOIN, BN_CLICKED), 0);
    // Which seat the search picks is left open: the expected line is built from the seat it
    // reports, followed by "sitbox" because the room runs in mode 0.
    EXPECT_EQ("sit " + ScriptedPlatform::Place(static_cast<uint32_t>(found->GetTable()->GetIndex()),
                                                static_cast<uint32_t>(found->GetSeatNumber())) +
                  "; sitbox",
              Log());
    EXPECT_EQ(found, Own()->seat);

    // Closed: it stays hidden when the room comes back.
    find.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_FALSE(Visible(find.m_hWnd));
    EXPECT_FALSE(room->IsFindShown());
    room->ShowWindow(SW_HIDE);
    room->ShowWindow(SW_SHOW);
    EXPECT_FALSE(Visible(find.m_hWnd));
    SendMessageA(pane, WM_COMMAND, MAKEWPARAM(CLobbyRoomLeftPane::kFindSeatCommand, BN_CLICKED), 0);
    EXPECT_TRUE(Visible(find.m_hWnd)) << "opens again";
}

// The settings dialog is modal, so the room's call stays active as long as it is open. The test
// closes it once as a user would, once by losing the room, and finally checks that a gone room
// opens none.
TEST_F(RoomSeats, SettingsRunModallyFromTheToolbarAndEndWhenTheRoomGoes)
{
    CTestWindow content;
    int closed = 0;
    content.OnMessage([&closed](UINT message, WPARAM, LPARAM, LRESULT*) {
        closed += message == WM_ROOM_CLOSED;
        return message == WM_ROOM_CLOSED;
    });
    CWnd contentWnd;
    contentWnd.Attach(content.Get());
    // Chosen before Open to be visible in the dialog: inviteMode 1 ticks the friends choice and
    // callMode 2 the one for no calls.
    options.inviteMode = 1;
    options.callMode = 2;
    Open(0);
    HWND pane = room->GetLeftPane().m_hWnd;
    auto pressSettings = [&] {
        SendMessageA(pane, WM_COMMAND, MAKEWPARAM(CLobbyRoomLeftPane::kSettingsCommand, BN_CLICKED), 0);
    };

    // Opened and closed by the user: the dialog shows the room's settings,
    // runs over the room and is forgotten when it closes.
    std::vector<std::string> seen;
    {
        // The button press does not return until the dialog has closed, so the checks run from
        // this script while it is open. The braces end the script before the next one is set up.
        roomdlgtest::ModalScript script(nullptr, [&](CDialog* shown) {
            auto* config = dynamic_cast<CConfigDlg*>(shown);
            if (!config)
                return;
            HWND page = config->GetPage().m_hWnd;
            seen.push_back(std::string("invite friends ") +
                           (IsDlgButtonChecked(page, IDC_CFG_INVITE_FRIENDS) ? "on" : "off"));
            seen.push_back(std::string("calls none ") +
                           (IsDlgButtonChecked(page, IDC_CFG_CALL_NONE) ? "on" : "off"));
            seen.push_back(std::string("room disabled ") +
                           (IsWindowEnabled(GetAncestor(room->m_hWnd, GA_ROOT)) ? "no" : "yes"));
            // An open dialog counts as a step in progress, the same state that holds back the
            // room's closing during a sit-down.
            EXPECT_TRUE(room->InStep());
            // Needed to end the modal loop; without it the press below would never return.
            config->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        pressSettings();
    }
    EXPECT_EQ((std::vector<std::string>{"invite friends on", "calls none on", "room disabled yes"}), seen);
    EXPECT_FALSE(room->InStep());

    // Opened again (the closed one was forgotten), and the room goes while
    // it is open: the dialog ends, and the room's closing is posted once
    // the step has returned.
    int shownCount = 0;
    {
        roomdlgtest::ModalScript script(nullptr, [&](CDialog* shown) {
            if (!dynamic_cast<CConfigDlg*>(shown))
                return;
            ++shownCount;
            // The script sends no cancel this time, so the press can only return if losing the
            // room ends the dialog.
            room->SendMessage(WM_ROOM_LEAVE, 1, reinterpret_cast<LPARAM>(&contentWnd));
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            EXPECT_EQ(0, closed) << "not while the dialog's step runs";
        });
        pressSettings();
    }
    EXPECT_EQ(1, shownCount);
    EXPECT_FALSE(room->InStep());
    EXPECT_TRUE(testsupport::PumpUntil([&] { return closed == 1; }));

    // A gone room opens no settings, and none is left registered.
    {
        roomdlgtest::ModalScript script([&](CDialog*) { ++shownCount; });
        pressSettings();
    }
    // The count is unchanged, so the last press opened nothing.
    EXPECT_EQ(1, shownCount);
    EXPECT_EQ(nullptr, room->DetachRoom());
    contentWnd.Detach();
}

namespace {

struct PopupSearch {
    HWND found = nullptr;
};

// Returning FALSE stops the enumeration at the first visible window of this class; TRUE moves on
// to the next. Hidden windows of the class are passed over.
BOOL CALLBACK FindPlayInfo(HWND window, LPARAM lParam)
{
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    if (strcmp(name, "GlazelPlayInfo") == 0 && IsWindowVisible(window)) {
        reinterpret_cast<PopupSearch*>(lParam)->found = window;
        return FALSE;
    }
    return TRUE;
}

// The visible details pop-up of this thread, or null.
HWND PlayInfoPopup()
{
    PopupSearch search;
    // Looks only at the top-level windows of this thread, so pop-ups of another process cannot be
    // picked up. The enumeration finishes before the call returns, which lets it write into the
    // local record.
    EnumThreadWindows(GetCurrentThreadId(), &FindPlayInfo, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Reads the texts of the direct child windows in their Z order, one entry per child, so comparing
// with a list checks both the content and the order.
std::vector<std::string> Lines(HWND popup)
{
    std::vector<std::string> lines;
    for (HWND c = GetWindow(popup, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char text[128] = {};
        GetWindowTextA(c, text, sizeof text);
        lines.push_back(text);
    }
    return lines;
}

}  // namespace

// The pop-up is filled from the player's row, and one is open at a time. The test goes through the
// ways it closes: a new request, Escape, another window becoming active, and the list being
// destroyed.
TEST_F(RoomSeats, DetailsShowWhatThePlayersRowHoldsInAPopupThatClosesAsExpected)
{
    Open(0);
    std::vector<PLAYER_INFO> players = Room(Player(kOwnId, "我", 0, kNoPlace, kNoPlace));
    for (PLAYER_INFO& p : players) {
        // Gives 23 values that differ from the zeros of the other records, a negative score among
        // them, so that each line of the pop-up can be recognised.
        if (p.userId == 23) {
            strcpy(p.levelTitle, "新手");
            p.score = -5;
            p.beans = 12345;
        }
    }
    Snapshot(players);
    room->ShowWindow(SW_SHOW);
    parent->ShowWindow(SW_SHOW);
    uint64_t id = 23;
    room->SendMessage(WM_PLAYER_SHOW_INFO, 0, reinterpret_cast<LPARAM>(&id));
    HWND popup = PlayInfoPopup();
    ASSERT_NE(nullptr, popup);
    EXPECT_EQ((std::vector<std::string>{"用户名: 丙", "ID: 23", "级别: 新手", "积分: -5", "欢乐豆: 12345"}),
              Lines(popup));
    EXPECT_EQ(parent->m_hWnd, GetWindow(popup, GW_OWNER)) << "owned by the list's frame";
    EXPECT_EQ(popup, GetFocus());

    // Another request, here the seat menu's "详细信息" on 甲, replaces it.
    platform.menuChoice = 3;
    // Command 3 on the seat of 21 asks for details through the menu, where the first request came
    // as a message from the list.
    room->OnOwnerCall(OC_TABLE_ACTION, TE_SEAT_MENU, static_cast<int>(reinterpret_cast<intptr_t>(Seat(1, 0))));
    // The old window is already destroyed when the request returns, so there is no need to pump
    // messages here, unlike in the checks below.
    EXPECT_FALSE(IsWindow(popup));
    popup = PlayInfoPopup();
    ASSERT_NE(nullptr, popup);
    EXPECT_EQ("用户名: 甲", Lines(popup).at(0));

    // Escape closes it.
    PostMessageA(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !IsWindow(popup); }));

    // So does another window becoming active.
    room->SendMessage(WM_PLAYER_SHOW_INFO, 0, reinterpret_cast<LPARAM>(&id));
    popup = PlayInfoPopup();
    ASSERT_NE(nullptr, popup);
    CTestWindow other;
    ShowWindow(other.Get(), SW_SHOW);
    SetActiveWindow(other.Get());
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !IsWindow(popup); }));

    // A player the list does not hold opens nothing; the list going takes
    // an open pop-up with it.
    uint64_t unknown = 777;
    // The list holds no row for 777. The earlier pop-up is closed by now, so finding none means
    // that none was opened.
    room->SendMessage(WM_PLAYER_SHOW_INFO, 0, reinterpret_cast<LPARAM>(&unknown));
    EXPECT_EQ(nullptr, PlayInfoPopup());
    room->SendMessage(WM_PLAYER_SHOW_INFO, 0, reinterpret_cast<LPARAM>(&id));
    popup = PlayInfoPopup();
    ASSERT_NE(nullptr, popup);
    room->DestroyWindow();
    // Only the window has been destroyed; TearDown still deletes the room object.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !IsWindow(popup); }));
}
