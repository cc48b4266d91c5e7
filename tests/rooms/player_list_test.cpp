// The room's player list on Glazel's list control under a theme of known
// attributes: the room's events as rows, statuses and notice bytes, the
// kick, escaped names, the sort memory, the player menu and the skin.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <functional>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/platform/lobby_events.h"
#include "core/room/room_events.h"
#include "core/room/room_store.h"
#include "fx/msgmap.h"
#include "rooms/player_list.h"
#include "shell/listeners.h"
#include "shell/window_messages.h"
#include "tests/rooms/room_theme_fixture.h"
#include "tests/support/test_window.h"
#include "tests/support/unique_name.h"
#include "tests/support/wait.h"

namespace {

// Feeds room events to CLobbyPlayerList and checks the rows, the notices in the chat, the menu and
// the messages to the room window. The fixture creates the chat and the list in one parent window
// and announces a separate room window through the global listeners. Tests build records with
// Player, pass them on through Snapshot and Send, and compare the compact text from Rows. The
// order matters: sort key and file are set before a list is created, and the user's own id before
// its first snapshot.
const auto* g_theme = ::testing::AddGlobalTestEnvironment(new CRoomThemeEnvironment);

// The same number is the section name in the sort file, which the sort test reads as "100".
constexpr uint64_t kSelf = 100;

// A chat region that keeps the exact bytes of every text it is given.
class CCaptureChat : public CChatRegionWnd {
public:
    std::vector<std::string> texts;

protected:
    FX_DECLARE_MESSAGE_MAP()
    LRESULT OnAddText(WPARAM, LPARAM lParam)
    {
        // Copied before the control handles the text, because the control can later return only
        // the displayed line, without markup.
        texts.push_back(reinterpret_cast<const char*>(lParam));
        // The text still goes on to the real control; otherwise the checks of displayed lines and
        // colours would find nothing.
        return Default();
    }
};

FX_BEGIN_MESSAGE_MAP(CCaptureChat, CChatRegionWnd)
FX_ON_MESSAGE(SKIN_CHM_ADDTEXT, OnAddText)
FX_END_MESSAGE_MAP()

PLAYER_INFO Player(uint64_t id, const char* name, uint32_t state = 0, uint32_t table = kNoPlace)
{
    PLAYER_INFO p;
    memset(&p, 0, sizeof p);
    p.userId = id;
    lstrcpynA(p.name, name, sizeof p.name);
    p.state = state;
    p.table = table;
    // A player without a table has no seat either; at a table the seat is 0.
    p.seat = table == kNoPlace ? kNoPlace : 0;
    // These fields get different numbers, so a value copied into the wrong field of a row shows up
    // in the first test.
    p.flag1 = 11;
    p.flag2 = 22;
    p.value1 = 33;
    p.score = 44;
    // Larger than 32 bits can hold: cut to 32 bits it would become 705032704. It is also the
    // highest amount in the sort test, unless that test overwrites it.
    p.beans = 5000000000LL;
    p.value2 = 55;
    p.level = 66;
    strcpy(p.levelTitle, "新手");
    return p;
}

// What is shown of a chat line.
std::string ChatLine(HWND chat, int line)
{
    char text[512] = {};
    SKIN_CHAT_LINE out = {text, static_cast<int>(sizeof text), 0};
    SendMessageA(chat, SKIN_CHM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(&out));
    return text;
}

// CLR_INVALID has its top byte set, which no RGB value has, so a missing run cannot pass for an
// expected colour.
COLORREF RunColour(HWND chat, int line, int run)
{
    char text[256] = {};
    SKIN_CHAT_RUN out = {text, static_cast<int>(sizeof text), 0};
    if (!SendMessageA(chat, SKIN_CHM_GETRUN, MAKEWPARAM(line, run), reinterpret_cast<LPARAM>(&out)))
        return CLR_INVALID;
    return out.colour;
}

class PlayerList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test gets its own sort file, so one test's stored column cannot change the row
        // order of another.
        sortFile = testsupport::UniqueTempPath("sort", ".ini");
        // The handler stands in for the room window and turns its messages into short texts.
        // Returning true marks a message as answered; the rest take the window's usual way.
        roomWindow.OnMessage([this](UINT msg, WPARAM, LPARAM lParam, LRESULT* result) {
            if (msg == WM_PLAYER_CALL || msg == WM_PLAYER_INVITE || msg == WM_PLAYER_KICK) {
                // The parameter points to a 64-bit id that has to be read during the message. For
                // player 200 the entry is the message's offset from WM_USER, a colon and "200".
                roomMessages.push_back(std::to_string(msg - WM_USER) + ":" +
                                       std::to_string(*reinterpret_cast<uint64_t*>(lParam)));
                *result = 0;
                return true;
            }
            if (msg == WM_FRIEND_ADD) {
                const FRIEND_REQUEST* r = reinterpret_cast<const FRIEND_REQUEST*>(lParam);
                roomMessages.push_back("add:" + std::to_string(r->count) + ":" +
                                       std::to_string(r->lookupKind) + ":" +
                                       std::to_string(r->ids[0]));
                *result = 0;
                return true;
            }
            if (msg == WM_PLAYER_LOOKON || msg == WM_PLAYER_JOIN) {
                roomMessages.push_back(
                    std::string(msg == WM_PLAYER_LOOKON ? "lookon:" : "join:") +
                    std::to_string(reinterpret_cast<const CPlayerListPlayerInfo*>(lParam)->id));
                *result = 0;
                return true;
            }
            return false;
        });
        ASSERT_TRUE(chat.Create(WS_CHILD | WS_VISIBLE, RECT{0, 300, 400, 500}, parent.Get(), 2));
        Make(list);
        // This broadcast tells the list which window receives its commands, so it must follow
        // Make. Lists that a test creates later do not get it.
        g_listeners.NotifyAll(LE_ROOM_WND_CREATED, 0, 0, reinterpret_cast<int>(roomWindow.Get()));
    }
    void TearDown() override { DeleteFileA(sortFile.c_str()); }

    // The sort key stands for the game kind and names the entry in the sort file. The chat becomes
    // the notice target, so further lists made here write to the same chat.
    void Make(CLobbyPlayerList& l, int sortKey = 7)
    {
        l.SetSortKey(sortKey);
        l.SetSortFile(sortFile);
        ASSERT_TRUE(l.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL, RECT{0, 0, 600, 300}, parent.Get(), 1));
        l.SetSelfID(kSelf);
        l.SetNoticeTarget(&chat);
    }

    void Send(uint16_t kind, uint16_t code, const void* record, CLobbyPlayerList* l = nullptr)
    {
        (l ? l : &list)->OnRoomEvent(LobbyEventParam(kind, code), reinterpret_cast<LPARAM>(record));
    }

    // The vector is taken by value and ends with this call, while the tests read the rows
    // afterwards. The list must therefore hold its own copies.
    void Snapshot(std::vector<PLAYER_INFO> players, CLobbyPlayerList* l = nullptr)
    {
        ROOM_PLAYER_SNAPSHOT s = {static_cast<uint32_t>(players.size()), players.data()};
        Send(LEK_ROOM_PLAYER, LRP_SNAPSHOT, &s, l);
    }

    // "id/status/table" of every row, in order.
    std::string Rows(CLobbyPlayerList* l = nullptr)
    {
        CLobbyPlayerList& x = l ? *l : list;
        std::string out;
        for (int i = 0; i < x.GetItemCount(); ++i) {
            if (i)
                out += " ";
            // The table column counts from 1 while the records count from 0: a player at table 2
            // is printed as "/3", and one without a table as "/".
            out += std::to_string(x.GetPlayer(i)->id) + "/" + std::to_string(x.GetPlayer(i)->status) +
                "/" + x.GetItemTextByFlag(i, PLC_TABLE).GetString();
        }
        return out;
    }

    std::string LastNotice() { return chat.texts.empty() ? std::string() : chat.texts.back(); }

    // The list holds the address of the chat. Members are destroyed in reverse order, so the list
    // goes before the chat, and both go before the parent window.
    CTestWindow parent;
    CTestWindow roomWindow;
    CCaptureChat chat;
    CLobbyPlayerList list;
    std::string sortFile;
    std::vector<std::string> roomMessages;
};

// These must equal the prefixes the theme gives, since the notices are compared byte by byte.
const char kName[] = "<font color = #040506>";
const char kSys[] = "<font color = #010203>";

TEST_F(PlayerList, RoomEventsGiveRowsStatusesAndNotices)
{
    // The player with id 100 sits at table 2 and carries the mark bit as well. The expected
    // "100/1/3" shows status 1 without that bit and the table counted from 1.
    Snapshot({Player(200, "bob"), Player(kSelf, "我自己", PS_MARK_BIT | PS_SEATED, 2),
              Player(300, "ann")});
    // Sorted by name with the own row first, the mark bit gone.
    EXPECT_EQ(Rows(), "100/1/3 300/0/ 200/0/");
    CPlayerListPlayerInfo* own = list.GetPlayer(0);
    // The names do not line up: level 66 arrives in u2, value2 55 in u3, score 44 in u4, value1 33
    // in u5 and flag2 22 in u6.
    EXPECT_EQ(own->u1, 11u);
    EXPECT_EQ(own->u2, 66u);
    EXPECT_EQ(own->u3, 55u);
    EXPECT_EQ(own->u4, 44u);
    EXPECT_EQ(own->u5, 33u);
    EXPECT_EQ(own->u6, 22u);
    EXPECT_EQ(own->amount, 5000000000LL);
    EXPECT_EQ(own->table, 2);
    EXPECT_STREQ(own->levelText, "新手");

    ROOM_PLAYER_PLACE place = {1, 2, 1, 200};
    ROOM_PLAYER_ID id = {1, 300};
    ROOM_TABLE_ID table = {1, 2};
    ROOM_PLAYER_CALL call = {0, 200};
    // The steps build on one another, so each expected row text includes the changes of all
    // earlier steps. A step's before function edits the shared record just ahead of the event,
    // which lets one record serve several players.
    struct Step {
        const char* what;
        uint16_t kind, code;
        const void* record;
        std::function<void()> before;
        const char* rows;
        std::string notice;  // the bytes given to the chat, empty for none
    };
    // The record claims that carl is playing at table 3, yet the entered event must list him as
    // idle and without a table: "400/0/".
    PLAYER_INFO carl = Player(400, "carl", PS_PLAYING, 3);
    // Starting the game at table 2 turns players 100 and 200 to status 3 but leaves the onlooker
    // 300 at 4. Ending it sets the two back to 1, seated, and not to the 2 that player 200 had
    // when ready.
    const std::vector<Step> steps = {
        {"entered", LEK_ROOM_PLAYER, LRP_ENTERED, &carl, nullptr, "100/1/3 300/0/ 200/0/ 400/0/",
         std::string(kName) + "carl" + kSys + "进来了。<br>"},
        {"sat down", LEK_ROOM_PLAYER, LRP_SAT_DOWN, &place, nullptr,
         "100/1/3 300/0/ 200/1/3 400/0/", ""},
        {"ready", LEK_ROOM_PLAYER, LRP_READY, &place, nullptr, "100/1/3 300/0/ 200/2/3 400/0/", ""},
        {"looks on", LEK_ROOM_PLAYER, LRP_LOOKON, &place, [&] { place.playerId = 300; },
         "100/1/3 300/4/3 200/2/3 400/0/", ""},
        {"game started", LEK_ROOM_TABLE, LRT_GAME_STARTED, &table, nullptr,
         "100/3/3 300/4/3 200/3/3 400/0/", ""},
        {"game ended", LEK_ROOM_TABLE, LRT_GAME_ENDED, &table, nullptr,
         "100/1/3 300/4/3 200/1/3 400/0/", ""},
        {"stood up", LEK_ROOM_PLAYER, LRP_LEFT_TABLE, &place, [&] { place.playerId = 200; },
         "100/1/3 300/4/3 200/0/ 400/0/", ""},
        {"stopped looking on", LEK_ROOM_PLAYER, LRP_LOOKON_END, &place, [&] { place.playerId = 300; },
         "100/1/3 300/0/ 200/0/ 400/0/", ""},
        {"called", LEK_ROOM_PLAYER, LRP_CALL, &call, nullptr, "100/1/3 300/0/ 200/0/ 400/0/",
         std::string(kName) + "bob" + kSys + "呼叫您。<br>"},
        {"invited", LEK_ROOM_PLAYER, LRP_INVITE, &place, nullptr, "100/1/3 300/0/ 200/0/ 400/0/",
         std::string(kName) + "ann" + kSys + "邀请您加入游戏。<br>"},
        {"left", LEK_ROOM_PLAYER, LRP_LEFT, &id, nullptr, "100/1/3 200/0/ 400/0/",
         std::string(kName) + "ann" + kSys + "走了。<br>"},
        {"left, not in the list", LEK_ROOM_PLAYER, LRP_LEFT, &id, nullptr, "100/1/3 200/0/ 400/0/",
         ""},
        {"own leaving ignored", LEK_ROOM_PLAYER, LRP_LEFT, &id, [&] { id.playerId = kSelf; },
         "100/1/3 200/0/ 400/0/", ""},
        {"game client up", LEK_GAME_CLIENT, LGC_READY, nullptr, nullptr, "100/2/3 200/0/ 400/0/", ""},
        {"game client gone", LEK_GAME_CLIENT, LGC_GONE, nullptr, nullptr, "100/0/ 200/0/ 400/0/",
         ""},
    };
    for (const Step& s : steps) {
        if (s.before)
            s.before();
        // For a silent step the count is compared and not the last text, because the last text
        // would still be that of an earlier step.
        size_t notices = chat.texts.size();
        Send(s.kind, s.code, s.record);
        EXPECT_EQ(Rows(), s.rows) << s.what;
        if (s.notice.empty())
            EXPECT_EQ(chat.texts.size(), notices) << s.what;
        else
            EXPECT_EQ(LastNotice(), s.notice) << s.what;
    }
    // Once the game client has gone the own row is idle and has lost its table; -1 is the stored
    // form of the empty table column.
    EXPECT_EQ(list.GetPlayer(0)->table, -1);
    // The chat shows the notice with the names in the name colour.
    int last = static_cast<int>(SendMessageA(chat, SKIN_CHM_GETLINECOUNT, 0, 0)) - 2;
    // The notice ends in a line break, which leaves an empty line at the end. The last line with
    // text is therefore the line count minus 2.
    EXPECT_EQ(ChatLine(chat, last), "ann走了。");
    EXPECT_EQ(RunColour(chat, last, 0), RGB(4, 5, 6));
    EXPECT_EQ(RunColour(chat, last, 1), RGB(1, 2, 3));
}

// The list keeps the row it found for a player; once rows came, went or
// were sorted, the next event still reaches that player's row and no other.
TEST_F(PlayerList, EventsReachTheirPlayerAfterTheRowsMoved)
{
    Snapshot({Player(kSelf, "me"), Player(200, "bob"), Player(300, "cat"), Player(400, "dan")});
    ROOM_PLAYER_PLACE cat = {1, 4, 0, 300};
    ROOM_PLAYER_PLACE dan = {1, 6, 1, 400};
    ROOM_PLAYER_ID bob = {1, 200};
    PLAYER_INFO ann = Player(500, "ann");
    // The move runs before the event and shifts rows, so that a row number kept from the player's
    // previous event would be out of date.
    struct Step {
        const char* what;
        uint16_t code;
        const void* record;
        std::function<void()> move;  // the rows' move before the event
        const char* rows;
    };
    // Cat first stands at row 2, counted from 0; ann's arrival pushes her to row 3, and bob's
    // leaving brings her back to 2. An event using the old number would change a neighbour, which
    // the full row text reveals.
    const std::vector<Step> steps = {
        {"cat sits", LRP_SAT_DOWN, &cat, nullptr, "100/0/ 200/0/ 300/1/5 400/0/"},
        {"dan sits", LRP_SAT_DOWN, &dan, nullptr, "100/0/ 200/0/ 300/1/5 400/1/7"},
        {"ann comes before them; cat ready", LRP_READY, &cat,
         [&] { Send(LEK_ROOM_PLAYER, LRP_ENTERED, &ann); }, "100/0/ 500/0/ 200/0/ 300/2/5 400/1/7"},
        {"bob goes; dan stands up", LRP_LEFT_TABLE, &dan,
         [&] { Send(LEK_ROOM_PLAYER, LRP_LEFT, &bob); }, "100/0/ 500/0/ 300/2/5 400/0/"},
        {"sorted the other way; cat looks on", LRP_LOOKON, &cat,
         [&] { list.SortColumn(list.GetSortColumn(), false); }, "100/0/ 400/0/ 300/4/5 500/0/"},
        {"dan sits again", LRP_SAT_DOWN, &dan, nullptr, "100/0/ 400/1/7 300/4/5 500/0/"},
    };
    for (const Step& s : steps) {
        if (s.move)
            s.move();
        Send(LEK_ROOM_PLAYER, s.code, s.record);
        EXPECT_EQ(Rows(), s.rows) << s.what;
    }
}

TEST_F(PlayerList, NewScoresReachTheRowsOfPlayersInTheList)
{
    Snapshot({Player(kSelf, "me"), Player(200, "bob")});
    PLAYER_VALUE_ROW rows[2] = {};
    rows[0].userId = 200;
    rows[0].counters[2] = 9;
    rows[0].score = -5;
    rows[0].beans = 77;
    rows[0].value2 = 8;
    rows[0].level = 3;
    strcpy(rows[0].levelTitle, "高手");
    // An unknown id must be passed over without adding a row, so the count at the end is still 2.
    rows[1].userId = 999;  // nobody
    ROOM_PLAYER_VALUES values = {1, rows, 2};
    Send(LEK_ROOM_PLAYER, LRP_VALUES, &values);
    const CPlayerListPlayerInfo* bob = list.GetPlayer(list.FindPlayer(200));
    EXPECT_EQ(bob->games[2], 9u);
    // u4 is compared through a signed cast, because the score -5 is held there as a large unsigned
    // number.
    EXPECT_EQ(static_cast<int32_t>(bob->u4), -5);
    EXPECT_EQ(bob->amount, 77);
    EXPECT_EQ(bob->u3, 8u);
    EXPECT_EQ(bob->u2, 3u);
    EXPECT_STREQ(bob->levelText, "高手");
    EXPECT_EQ(list.GetItemCount(), 2);
}

// The kicked row goes whenever it is there; the notice needs both names.
TEST_F(PlayerList, KickRemovesTheKickedRowAndNamesBothOnlyWhenBothAreKnown)
{
    struct Case {
        uint64_t kicker, kicked;
        const char* rows;
        bool notice;
    } cases[] = {
        {200, 300, "100/0/ 200/0/", true},
        {999, 300, "100/0/ 200/0/", false},  // the kicker already left
        {200, 999, "100/0/ 200/0/ 300/0/", false},
    };
    for (const Case& c : cases) {
        // Each case needs its own list, since the kick may remove a row. All of them share the
        // fixture's chat, so notices are counted from before the event.
        CLobbyPlayerList other;
        Make(other, 8);
        Snapshot({Player(kSelf, "me"), Player(200, "bob"), Player(300, "cat")}, &other);
        size_t before = chat.texts.size();
        // The record carries the kicker's id as two 32-bit halves, low half first, and the kicked
        // player's id as one 64-bit value.
        ROOM_PLAYER_REMOVED r = {1, static_cast<uint32_t>(c.kicker), static_cast<uint32_t>(c.kicker >> 32),
                                 c.kicked};
        Send(LEK_ROOM_PLAYER, LRP_REMOVED, &r, &other);
        EXPECT_EQ(Rows(&other), c.rows) << c.kicker << " " << c.kicked;
        ASSERT_EQ(chat.texts.size(), before + (c.notice ? 1 : 0)) << c.kicker << " " << c.kicked;
        if (c.notice) {
            // The kicked player is named first and the kicker second, the reverse of their order
            // in the record.
            EXPECT_EQ(LastNotice(), std::string(kName) + "cat" + kSys + "被" + kName + "bob" + kSys +
                          "踢出房间。<br>");
        }
        other.DestroyWindow();
    }
}

// A skin without a name column: rows still come and go, with no notices.
TEST_F(PlayerList, WithoutANameColumnRowsChangeButNoNoticeIsGiven)
{
    // The skin is replaced before the first snapshot. It defines two columns, neither of them the
    // name, so the list has no name text to put into a notice.
    ASSERT_TRUE(list.LoadSkin("80,40,桌号;10,60,豆", "", "", "", "", nullptr));
    Snapshot({Player(kSelf, "me"), Player(200, "bob"), Player(300, "cat")});
    ASSERT_EQ(list.GetItemCount(), 3);
    PLAYER_INFO dan = Player(400, "dan");
    Send(LEK_ROOM_PLAYER, LRP_ENTERED, &dan);
    ROOM_PLAYER_ID left = {1, 200};
    Send(LEK_ROOM_PLAYER, LRP_LEFT, &left);
    ROOM_PLAYER_REMOVED kicked = {1, 400, 0, 300};
    Send(LEK_ROOM_PLAYER, LRP_REMOVED, &kicked);
    // Player 400 entered, 200 left and 300 was kicked, so the rows follow all three events
    // although none of them gives a notice.
    EXPECT_EQ(Rows(), "100/0/ 400/0/");
    EXPECT_TRUE(chat.texts.empty());
}

TEST(PlayerListNames, AreEscapedWholeCharactersOnly)
{
    // The text is escaped in one pass: the "&" of a new "&lt;" is not escaped again, so "<b>"
    // becomes "&lt;b&gt;". A lead byte and the byte after it are taken as one character.
    struct Case {
        const char* name;
        const char* escaped;
    } cases[] = {
        {"<b>x&y", "&lt;b&gt;x&amp;y"},
        {"张三", "张三"},
        {"ab\xB1", "ab"},           // a lone lead byte at the end is left out
        {"\xD5\xC5<", "\xD5\xC5&lt;"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeMarkupName(c.name, 64), c.escaped) << c.name;
    char full[64];
    // All 64 bytes are used and no terminator follows, so the size argument alone must end the
    // reading.
    memset(full, 'a', sizeof full);  // no terminator inside the field
    EXPECT_EQ(EscapeMarkupName(full, sizeof full), std::string(64, 'a'));
}

TEST_F(PlayerList, AnEscapedNameCannotChangeTheNoticesMarkup)
{
    Snapshot({Player(kSelf, "me")});
    // The name combines a complete tag, text that already looks like an entity and a lone lead
    // byte. That last byte has to go, because it would pair with the "<" that opens the next tag
    // and break it.
    PLAYER_INFO tricky = Player(400, "<font color = #ff0000>x&lt;\xB1");
    Send(LEK_ROOM_PLAYER, LRP_ENTERED, &tricky);
    EXPECT_EQ(LastNotice(), std::string(kName) + "&lt;font color = #ff0000&gt;x&amp;lt;" + kSys +
                  "进来了。<br>");
    int line = static_cast<int>(SendMessageA(chat, SKIN_CHM_GETLINECOUNT, 0, 0)) - 2;
    // The chat turns the entities back, so the user reads the name as typed, "x&lt;" included, and
    // the tag inside it appears as plain text.
    EXPECT_EQ(ChatLine(chat, line), "<font color = #ff0000>x&lt;进来了。");
    EXPECT_EQ(RunColour(chat, line, 0), RGB(4, 5, 6));
    EXPECT_EQ(RunColour(chat, line, 1), RGB(1, 2, 3));
}

TEST_F(PlayerList, SortColumnIsRememberedPerUserAndGameKind)
{
    // The amounts are chosen so that the two orders differ: by name ann, bob, cid, but by amount
    // bob 10, cid 20, ann 30. The own player keeps the large default amount and must still come
    // first.
    std::vector<PLAYER_INFO> players = {Player(300, "ann", PS_SEATED, 5), Player(kSelf, "zed"),
                                        Player(200, "bob", PS_SEATED, 1), Player(400, "cid")};
    players[0].beans = 30;
    players[2].beans = 10;
    players[3].beans = 20;
    // No Sort.ini: by name.
    Snapshot(players);
    EXPECT_EQ(Rows(), "100/0/ 300/1/6 200/1/2 400/0/");
    // A click on the amount column's header sorts by it and stores it.
    const int amount = list.FindColumn(PLC_AMOUNT);
    // The column must not be the first one, since a stored 0 counts as no choice and could not be
    // told from a missing entry.
    ASSERT_GT(amount, 0);
    // The widths of the columns before it give the left edge of the amount header; 5 pixels
    // further in lands inside it.
    int x = 0;
    for (int c = 0; c < amount; ++c)
        x += list.GetColumnWidth(c);
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x + 5, 5));
    EXPECT_EQ(Rows(), "100/0/ 200/1/2 400/0/ 300/1/6");
    char stored[16] = {};
    // The section is the user's id and the key the game kind, and the stored value is the column's
    // index. A list for the same user and kind finds it there.
    GetPrivateProfileStringA("100", "7", "", stored, sizeof stored, sortFile.c_str());
    EXPECT_EQ(std::string(stored), std::to_string(amount));

    // Another room of the same kind sorts its snapshot by the stored column.
    CLobbyPlayerList same;
    Make(same, 7);
    Snapshot(players, &same);
    EXPECT_EQ(Rows(&same), "100/0/ 200/1/2 400/0/ 300/1/6");
    // A second click turns the order round, keeping the own row first.
    SendMessageA(same, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x + 5, 5));
    // The restored column counts as the current sort column, so a single click on this new list
    // already reverses it: 30, 20, 10.
    EXPECT_EQ(Rows(&same), "100/0/ 300/1/6 400/0/ 200/1/2");
    // Another kind has no stored column; a stored 0 counts as none.
    WritePrivateProfileStringA("100", "9", "0", sortFile.c_str());
    CLobbyPlayerList other;
    // Kind 9 has the stored 0 written just above, so this list falls back to the order by name.
    Make(other, 9);
    Snapshot(players, &other);
    EXPECT_EQ(Rows(&other), "100/0/ 300/1/6 200/1/2 400/0/");
    // A later arrival is put in the current order; the own row stays first.
    PLAYER_INFO abe = Player(500, "abe");
    // abe has the default amount of 5000000000, the highest of the others. In descending order he
    // therefore lands directly behind the own row.
    Send(LEK_ROOM_PLAYER, LRP_ENTERED, &abe, &same);
    EXPECT_EQ(Rows(&same), "100/0/ 500/0/ 300/1/6 400/0/ 200/1/2");
    same.DestroyWindow();
    other.DestroyWindow();
}

// Each item as "id text" with " grey", "-" for a separator.
std::string Items(HMENU menu)
{
    // A null menu gives an empty text, which is how the tests recognise that no menu is offered
    // for a row.
    std::string out;
    for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
        if (i)
            out += "|";
        UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        if (state & MF_SEPARATOR) {
            out += "-";
            continue;
        }
        char text[64] = {};
        GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        out += std::to_string(GetMenuItemID(menu, i)) + " " + text + ((state & MF_GRAYED) ? " grey" : "");
    }
    return out;
}

// BuildPlayerMenu hands the menu over to its caller, who has to destroy it once the items have
// been read.
std::string MenuOf(const CLobbyPlayerList& l, int row)
{
    HMENU menu = l.BuildPlayerMenu(row);
    std::string items = Items(menu);
    if (menu)
        DestroyMenu(menu);
    return items;
}

TEST_F(PlayerList, MenuFollowsTheRowTheFriendsAndTheRights)
{
    // Three situations: bob sits at a table and can be joined, cat is playing and can be watched
    // but not invited, and dan has no table, so neither joining nor watching is offered.
    Snapshot({Player(kSelf, "me", PS_SEATED, 1), Player(200, "bob", PS_SEATED, 1),
              Player(300, "cat", PS_PLAYING, 2), Player(400, "dan")});
    const int bob = list.FindPlayer(200), cat = list.FindPlayer(300), dan = list.FindPlayer(400);
    EXPECT_EQ(MenuOf(list, 0), "") << "own row";
    EXPECT_EQ(MenuOf(list, 9), "") << "no row";
    EXPECT_EQ(MenuOf(list, bob),
              "1025 呼叫|1026 邀请|1033 加入游戏|-|1027 加为好友|-|1031 复制用户名|-|1029 详细信息");
    EXPECT_EQ(MenuOf(list, cat),
              "1025 呼叫|1026 邀请 grey|1032 进入旁观|-|1027 加为好友|-|1031 复制用户名|-|1029 详细信息");
    EXPECT_EQ(MenuOf(list, dan),
              "1025 呼叫|1026 邀请|-|1027 加为好友|-|1031 复制用户名|-|1029 详细信息");

    // The ids 1000 to 1255 match no row, so at first only the number of friends matters: with 255
    // adding is still possible, with 256 it is grey.
    std::vector<uint64_t> friends(256);
    for (size_t i = 0; i < friends.size(); ++i)
        friends[i] = 1000 + i;
    list.SetFriends(friends.data(), 255);
    EXPECT_NE(MenuOf(list, dan).find("1027 加为好友|"), std::string::npos);
    list.SetFriends(friends.data(), 256);
    EXPECT_NE(MenuOf(list, dan).find("1027 加为好友 grey|"), std::string::npos);
    // Dan is now one of the 256 friends. His menu offers removal in place of adding, even though
    // the list is full.
    friends[0] = 400;
    list.SetFriends(friends.data(), 256);
    EXPECT_NE(MenuOf(list, dan).find("|1028 删除好友|"), std::string::npos);

    EXPECT_EQ(MenuOf(list, dan).find("1030"), std::string::npos);
    // 0x21 and 0x20 differ in the lowest bit alone, so that bit decides whether the kick is
    // offered.
    list.SetRight(0x21);
    EXPECT_NE(MenuOf(list, dan).find("|1029 详细信息|-|1030 踢出房间"), std::string::npos);
    list.SetRight(0x20);
    EXPECT_EQ(MenuOf(list, dan).find("1030"), std::string::npos);

    // While the user plays, neither joining nor looking on is offered.
    list.SetOwnState(PS_PLAYING, 0);
    EXPECT_EQ(MenuOf(list, bob).find("1033"), std::string::npos);
    EXPECT_EQ(list.GetItemTextByFlag(0, PLC_TABLE), CString("1"));
}

// The menu's commands reach the room window with the chosen player.
TEST_F(PlayerList, MenuCommandsGoToTheRoomWindow)
{
    Snapshot({Player(kSelf, "me"), Player(200, "bob", PS_SEATED, 1)});
    // The commands act on the player stored here, so the test can send them without opening a
    // menu.
    list.SetMenuPlayer(200);
    for (UINT command : {PLM_CALL, PLM_INVITE, PLM_KICK, PLM_ADD_FRIEND, PLM_JOIN})
        SendMessageA(list, WM_COMMAND, command, 0);
    // The look-on command for an id without a row must send nothing; an unwanted message would
    // appear as an extra entry in the log compared below.
    list.SetMenuPlayer(999);
    SendMessageA(list, WM_COMMAND, PLM_LOOKON, 0);  // no such row: nothing
    std::vector<std::string> expected = {
        std::to_string(WM_PLAYER_CALL - WM_USER) + ":200",
        std::to_string(WM_PLAYER_INVITE - WM_USER) + ":200",
        std::to_string(WM_PLAYER_KICK - WM_USER) + ":200", "add:1:0:200", "join:200"};
    EXPECT_EQ(roomMessages, expected);
}

// A right click as the user makes it: no menu on the own row; on another
// row the menu opens for that player.
TEST_F(PlayerList, RightClickOpensTheMenuExceptOnTheOwnRow)
{
    Snapshot({Player(kSelf, "me"), Player(200, "bob")});
    RECT own = {}, bob = {};
    ASSERT_TRUE(list.GetItemRect(0, &own));
    ASSERT_TRUE(list.GetItemRect(1, &bob));
    // The own row must return without opening a menu: no watcher is running yet, and an open menu
    // would hold this call.
    SendMessageA(list, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, own.top + 5));
    EXPECT_EQ(list.GetMenuPlayer(), 0u);

    const DWORD thread = GetCurrentThreadId();
    std::atomic<bool> stop{false};
    std::string seen;
    // An open menu runs its own message loop, so the right click sent below does not return until
    // the menu closes. A second thread has to read the items and close it.
    std::thread watcher([&] {
        DWORD deadline = GetTickCount() + testsupport::kCeilingMs;
        while (!stop && GetTickCount() < deadline) {
            HWND popup = nullptr;
            // "#32768" is the system's window class for menus, and other programs may have one
            // open. The thread and visibility tests pick out the one belonging to this test.
            while ((popup = FindWindowExA(nullptr, popup, "#32768", nullptr)) != nullptr)
                if (GetWindowThreadProcessId(popup, nullptr) == thread && IsWindowVisible(popup))
                    break;
            if (popup) {
                seen = Items(reinterpret_cast<HMENU>(SendMessageA(popup, MN_GETHMENU, 0, 0)));
                // Escape closes the menu without choosing a command, which lets the blocked right
                // click return.
                PostMessageA(popup, WM_KEYDOWN, VK_ESCAPE, 0);
                return;
            }
            Sleep(20);
        }
    });
    ShowWindow(parent.Get(), SW_SHOWNOACTIVATE);
    SendMessageA(list, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, bob.top + 5));
    // Ends the watcher early if no menu came up. The text it wrote is read only after join, when
    // the other thread has finished.
    stop = true;
    watcher.join();
    EXPECT_EQ(list.GetMenuPlayer(), 200u);
    // The invitation is grey here because the user sits at no table; in the menu test above the
    // user is seated and may invite the idle dan.
    EXPECT_EQ(seen, "1025 呼叫|1026 邀请 grey|-|1027 加为好友|-|1031 复制用户名|-|1029 详细信息");
}

TEST_F(PlayerList, SkinGivesColumnsColoursAndPrefixes)
{
    // 0x4 and 0x40 are left out; the name is 80 wide, the level 93.
    EXPECT_EQ(list.GetColumnCount(), 6);
    EXPECT_EQ(list.FindColumn(PLC_HEAD), -1);
    EXPECT_EQ(list.FindColumn(PLC_PROFILE), -1);
    EXPECT_EQ(list.GetColumnWidth(list.FindColumn(PLC_NAME)), 80);
    EXPECT_EQ(list.GetColumnWidth(list.FindColumn(PLC_LEVEL)), 93);
    EXPECT_EQ(list.GetColumnWidth(list.FindColumn(PLC_TABLE)), 40);
    // Keys in any case; "(" and ")" become the tag's brackets.
    EXPECT_EQ(list.GetColor(SKIN_LC_BACKGROUND), RGB(0x10, 0x10, 0x10));
    // Every colour slot has its own value in the test theme, so two swapped keys cannot go
    // unnoticed.
    EXPECT_EQ(list.GetColor(SKIN_LC_OWN_ROW), RGB(0x20, 0x20, 0x20));
    EXPECT_EQ(list.GetColor(SKIN_LC_OTHER_ROW), RGB(0x30, 0x30, 0x30));
    EXPECT_EQ(list.GetColor(SKIN_LC_FRIEND_ROW), RGB(0x40, 0x40, 0x40));
    EXPECT_EQ(list.GetColor(SKIN_LC_SELECTED), RGB(0x50, 0x50, 0x50));
    EXPECT_EQ(list.GetColor(SKIN_LC_TEXT), RGB(0x60, 0x60, 0x60));
    EXPECT_EQ(list.GetSystemPrefix(), CString("<font color = #010203>"));
    EXPECT_EQ(list.GetNamePrefix(), CString("<font color = #040506>"));
}

}  // namespace
