// Glazel's room controls through their messages: the chat region's markup,
// the player list's rows, order, clicks and menu commands, and the message
// strip's turns, each created as the lobby creates it.
#include "outside/glazel/include/glazel_room_controls.h"
#include "shell/skin_engine.h"

#include "fx/msgmap.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_window.h"
#include "tests/outside/glazel_loaded.h"
#include "tests/support/unique_name.h"
#include "tests/support/wait.h"

namespace {

// Registered while globals are initialised, before the first test runs, so the DLL is there for
// every test. The framework takes ownership of the object, so it must not be deleted here.
const auto* g_glazel = ::testing::AddGlobalTestEnvironment(new CGlazelLoaded);

// "text[colour hex]" for each run of a line, joined by "+".
std::string Runs(HWND chat, int line)
{
    // The caller lends the buffer and its size; the control fills in the text and the number of
    // runs. A zero answer means there is no such line, while an empty line is answered with no
    // runs and gives "".
    char text[256] = {};
    SKIN_CHAT_LINE info = {text, static_cast<int>(sizeof text), 0};
    if (!SendMessageA(chat, SKIN_CHM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(&info)))
        return "(none)";
    std::string out;
    for (int run = 0; run < info.runs; ++run) {
        char part[256] = {};
        SKIN_CHAT_RUN r = {part, static_cast<int>(sizeof part), 0};
        // The line goes in the low word and the run in the high word, so each must fit in 16 bits.
        SendMessageA(chat, SKIN_CHM_GETRUN, MAKEWPARAM(line, run), reinterpret_cast<LPARAM>(&r));
        char colour[16];
        // Printed red first, as the markup writes it, so a run under #12ff5e reads "[12ff5e]".
        // Printing the COLORREF as one number would reverse the order, since red is its lowest
        // byte.
        snprintf(colour, sizeof colour, "%02x%02x%02x", GetRValue(r.colour), GetGValue(r.colour),
                 GetBValue(r.colour));
        out += (run ? "+" : "") + std::string(part) + "[" + colour + "]";
    }
    return out;
}

TEST(GlazelChatRegion, MarkupGivesColouredRunsLinesAndCharacters)
{
    // A colour of -1 leaves the choice to the chat's own textColor, 000080 in this test; any other
    // value colours the text outside font tags. A break at the end opens one more, empty line.
    // Entities are decoded once, so "&amp;amp;" becomes "&amp;" and the unknown "&x" stays as
    // written. Unknown tags vanish but their text stays, and a tag that is not closed is plain
    // text.
    struct Case {
        const char* markup;
        COLORREF colour;
        std::vector<std::string> lines;
    } cases[] = {
        {"plain", static_cast<COLORREF>(-1), {"plain[000080]"}},
        {"<font color = #12ff5e>bob<font color = #ffaf00>进来了。<br>", static_cast<COLORREF>(-1),
         {"bob[12ff5e]+进来了。[ffaf00]", ""}},
        {"<FONT color=#010203>a</font>b", RGB(9, 9, 9), {"a[010203]+b[090909]"}},
        {"&lt;b&gt; &amp;amp; &quot;&nbsp;&x", RGB(0, 0, 0), {"<b> &amp; \" &x[000000]"}},
        {"one<br>two<BR>", RGB(0, 0, 0), {"one[000000]", "two[000000]", ""}},
        {"<i>dropped</i> tag", RGB(0, 0, 0), {"dropped tag[000000]"}},
        {"<font color = #zzzzzz>kept", RGB(1, 1, 1), {"kept[010101]"}},
        {"open <font", RGB(0, 0, 0), {"open <font[000000]"}},
        // A double-byte character is taken whole, never split into a tag.
        {"\xD5\xC5\xC8\xFD<br>", RGB(0, 0, 0), {"\xD5\xC5\xC8\xFD[000000]", ""}},
    };
    CTestWindow parent;
    for (const Case& c : cases) {
        // A new control for each case, so no line or open font colour carries over from the case
        // before.
        CChatRegionWnd chat;
        ASSERT_TRUE(chat.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 200}, parent.Get(), 1));
        ASSERT_TRUE(chat.Load("bkColor:FFFFFF|textColor:000080", "", nullptr, 1));
        chat.AddText(c.markup, c.colour);
        std::vector<std::string> lines;
        int count = static_cast<int>(SendMessageA(chat, SKIN_CHM_GETLINECOUNT, 0, 0));
        for (int i = 0; i < count; ++i)
            lines.push_back(Runs(chat, i));
        EXPECT_EQ(lines, c.lines) << c.markup;
        // Every chat has the id 1 under the same parent, so the window goes before the next one is
        // made.
        chat.DestroyWindow();
    }
}

// A chat whose sends are recorded and answered as told.
class CRecordingChat : public CChatRegionWnd {
public:
    std::vector<std::string> sent;
    // What SendText returns: 0 for accepted, anything else for refused.
    int answer = 0;
    int SendText(const char* text) override
    {
        sent.push_back(text);
        // The input is emptied here, by the override, and only on success. A refused text stays so
        // that the user can try again.
        if (answer == 0)
            ClearInputEdit();
        return answer;
    }
};

TEST(GlazelChatRegion, SendButtonGivesTheInputToTheOverridableOnlyWhileEnabled)
{
    CTestWindow parent;
    CRecordingChat chat;
    ASSERT_TRUE(chat.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 200}, parent.Get(), 1));
    HWND input = GetDlgItem(chat, CHAT_ID_INPUT);
    HWND send = GetDlgItem(chat, CHAT_ID_SEND);
    SetWindowTextA(input, "你好");
    // BM_CLICK goes the whole way from the button to the chat and on to SendText before it
    // returns.
    SendMessageA(send, BM_CLICK, 0, 0);
    ASSERT_EQ(chat.sent, std::vector<std::string>{"你好"});
    EXPECT_EQ(GetWindowTextLengthA(input), 0);

    // With an answer of 7 the override does not clear, so the five characters of "again" must
    // still be there.
    chat.answer = 7;
    SetWindowTextA(input, "again");
    chat.OnSpeakClick();
    EXPECT_EQ(chat.sent.size(), 2u);
    EXPECT_EQ(GetWindowTextLengthA(input), 5);

    chat.SetEnable(FALSE);
    EXPECT_FALSE(IsWindowEnabled(input));
    // Still two sends: a disabled chat stops the click before SendText, even when the handler is
    // called directly and not through the button.
    chat.OnSpeakClick();
    EXPECT_EQ(chat.sent.size(), 2u);
    // The input takes more than an edit's default limit: the sender judges.
    chat.SetEnable(TRUE);
    std::string big(100000, 'x');
    // EM_REPLACESEL is held to the edit's text limit as typing is, unlike SetWindowTextA, so it
    // shows whether the limit was raised. Nothing is selected, so the 100000 characters join the 5
    // of "again".
    SendMessageA(input, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(big.c_str()));
    EXPECT_EQ(GetWindowTextLengthA(input), static_cast<int>(big.size()) + 5);
}

// A player list whose overridables record what they get.
class CRecordingList : public CPlayerListCtrl {
public:
    std::vector<std::string> calls;
    std::vector<std::string> reflected;
    // While true, the builder override takes the amount column out of the skin's set.
    bool dropAmount = true;
    void OnCall(uint64_t id) override { calls.push_back("call " + std::to_string(id)); }
    void OnInvite(uint64_t id) override { calls.push_back("invite " + std::to_string(id)); }
    void OnAddFriend(uint64_t id) override { calls.push_back("add " + std::to_string(id)); }
    void OnDelFriend(uint64_t id) override { calls.push_back("del " + std::to_string(id)); }
    void OnKick(uint64_t id) override { calls.push_back("kick " + std::to_string(id)); }
    // Called twice for each LoadSkin: first with built false, when clearing a bit removes that
    // column, then with built true and the flags that were really used. Both calls are recorded
    // before any change, so the log shows the flags as they were handed in.
    void OnBuildColFlag(DWORD& flags, bool built) override
    {
        calls.push_back((built ? "built " : "build ") + std::to_string(flags));
        if (!built && dropAmount)
            flags &= ~static_cast<DWORD>(PLC_AMOUNT);
    }

protected:
    FX_DECLARE_MESSAGE_MAP()
    LRESULT OnReflect(WPARAM, LPARAM lParam)
    {
        // The header's code says which larger structure lParam really points to, so it is checked
        // before either cast.
        const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (hdr->code == LVN_COLUMNCLICK)
            reflected.push_back("column " +
                                std::to_string(reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem));
        else if (hdr->code == static_cast<UINT>(NM_RCLICK))
            reflected.push_back("rclick " +
                                std::to_string(reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem));
        // The message is handed on after it is recorded, so listening in does not replace the
        // list's own handling.
        return Default();
    }
};

FX_BEGIN_MESSAGE_MAP(CRecordingList, CPlayerListCtrl)
FX_ON_MESSAGE(SKIN_LCM_REFLECTNOTIFY, OnReflect)
FX_END_MESSAGE_MAP()

CPlayerListPlayerInfo Row(uint64_t id, const char* name, int64_t amount)
{
    CPlayerListPlayerInfo row;
    // Zeroes the whole record, so text fields a test leaves alone are empty strings and the game
    // counts are 0.
    memset(&row, 0, sizeof row);
    row.id = id;
    // Cuts a name that is too long and still ends it with a zero.
    lstrcpynA(row.name, name, sizeof row.name);
    row.amount = amount;
    row.table = row.seat = -1;
    return row;
}

// The ids from the top row down, so one string comparison checks both which rows there are and
// their order.
std::string Ids(const CPlayerListCtrl& list)
{
    std::string out;
    for (int i = 0; i < list.GetItemCount(); ++i)
        out += (i ? " " : "") + std::to_string(list.GetPlayer(i)->id);
    return out;
}

TEST(GlazelPlayerList, OwnRowStaysFirstUnderInsertionAndEverySort)
{
    CTestWindow parent;
    CRecordingList list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, parent.Get(), 1));
    // The first number of each column is its flag in hex: 0x2 + 0x10 + 0x4000 + 0x80 = 16530, the
    // value the builder is first given. Clearing the amount's 0x10 leaves 16514 and three columns.
    // The entry "bad" is not a column and is passed over without failing the load.
    ASSERT_TRUE(list.LoadSkin("2,100,名字;10,80,豆;4000,40,状态;bad;80,40,桌", "", "", "", "", nullptr));
    // The builder was asked before and after; it left the amount out.
    EXPECT_EQ(list.calls, (std::vector<std::string>{"build 16530", "built 16514"}));
    EXPECT_EQ(list.GetColumnCount(), 3);
    EXPECT_EQ(list.FindColumn(PLC_AMOUNT), -1);
    list.dropAmount = false;
    ASSERT_TRUE(list.LoadSkin("2,100,名字;10,80,豆", "", "", "", "", nullptr));
    // Two columns, not five: a new skin replaces the columns of the last one.
    EXPECT_EQ(list.GetColumnCount(), 2);
    list.calls.clear();

    list.AddPlayer(Row(3, "cat", 30));
    list.AddPlayer(Row(1, "ann", 10));
    // An id that is already listed is refused with -1, and the row there keeps its name, as the
    // sort by name below depends on.
    EXPECT_EQ(list.AddPlayer(Row(1, "dup", 0)), -1);
    // The own id may be set before its row exists; the row then goes to the top when it arrives.
    list.SetSelfID(2);
    EXPECT_EQ(list.AddPlayer(Row(2, "zed", 20)), 0);  // the own row goes first
    // Other players join at the end, so 4 follows 3 and 1 in order of arrival.
    list.AddPlayer(Row(4, "bob", 40));
    EXPECT_EQ(Ids(list), "2 3 1 4");
    // By name the order would be ann, bob, cat, zed, or 1 4 3 2; the own row 2 is kept out of the
    // sort and stays on top.
    list.SortColumn(0, true);
    EXPECT_EQ(Ids(list), "2 1 4 3");
    // Column 1 is the amount, here from high to low: 40, 30, 10 for the rows 4, 3, 1 below the own
    // row.
    list.SortColumn(1, false);
    EXPECT_EQ(Ids(list), "2 4 3 1");
    // An own id learned after the rows moves that row first.
    list.SetSelfID(3);
    EXPECT_EQ(Ids(list), "3 4 2 1");
    EXPECT_TRUE(list.RemovePlayer(4));
    EXPECT_FALSE(list.RemovePlayer(4));
    EXPECT_EQ(list.FindPlayer(4), -1);
    EXPECT_EQ(Ids(list), "3 2 1");

    // A header click sorts (again: the other way) and is reflected.
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(Ids(list), "3 1 2");
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(Ids(list), "3 2 1");
    EXPECT_EQ(list.GetSortColumn(), 0);
    EXPECT_FALSE(list.GetSortAscending());
    RECT second = {};
    ASSERT_TRUE(list.GetItemRect(1, &second));
    EXPECT_EQ(list.HitTest(POINT{10, second.top + 1}), 1);
    SendMessageA(list, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, second.top + 1));
    // At y 290 there is no row, since three rows end well above it. The click is still reflected,
    // with item -1.
    SendMessageA(list, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 290));
    EXPECT_EQ(list.reflected, (std::vector<std::string>{"column 0", "column 0", "rclick 1", "rclick -1"}));
    // The right click on row 1 selected it, and the later one on the empty space did not take the
    // selection away.
    EXPECT_EQ(list.GetSelectedRow(), 1);
}

TEST(GlazelPlayerList, RowsAddedTogetherKeepTheOwnRowFirstAndRefuseDuplicates)
{
    CTestWindow parent;
    CPlayerListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, parent.Get(), 1));
    ASSERT_TRUE(list.LoadSkin("2,100,名字;80,40,桌", "", "", "", "", nullptr));
    list.SetSelfID(5);
    list.AddPlayer(Row(1, "ann", 0));
    // Two kinds of duplicate are mixed in: id 1 is in the list already, and id 2 comes twice
    // within the same batch.
    const CPlayerListPlayerInfo rows[] = {Row(2, "bob", 0), Row(5, "me", 0), Row(1, "again", 0),
                                          Row(3, "cat", 0), Row(2, "twice", 0)};
    // Each entry pairs a record with its table text. Two hold a null on purpose, one for the text
    // and one for the record itself.
    const SKIN_LIST_ROW added[] = {{&rows[0], "3"}, {&rows[1], "7"}, {&rows[2], "9"},
                                   {&rows[3], nullptr}, {&rows[4], "1"}, {nullptr, "2"}};
    // Three of the six get in: 2, 5 and 3. The two duplicates and the entry without a record are
    // skipped, and the rest of the batch goes on.
    EXPECT_EQ(list.AddPlayers(added, 6), 3);
    EXPECT_EQ(Ids(list), "5 1 2 3");
    // The text travels with its row: "7" was given with the second entry, and that player, the own
    // one, is now at the top.
    EXPECT_EQ(list.GetItemTextByFlag(0, PLC_TABLE), CString("7"));
    EXPECT_EQ(list.GetItemTextByFlag(2, PLC_TABLE), CString("3"));
    // A null table text is accepted and reads back as empty.
    EXPECT_EQ(list.GetItemTextByFlag(3, PLC_TABLE), CString(""));
    EXPECT_EQ(list.GetItemTextByFlag(1, PLC_NAME), CString("ann")) << "the duplicate left the row alone";
    SCROLLINFO bar = {};
    bar.cbSize = sizeof bar;
    bar.fMask = SIF_RANGE;
    // The range counts rows from 0, so four rows end at 3. It is right without any message having
    // been pumped since the batch.
    GetScrollInfo(list, SB_VERT, &bar);
    EXPECT_EQ(3, bar.nMax) << "laid out for the four rows";
    EXPECT_EQ(list.AddPlayers(nullptr, 3), 0);
}

TEST(GlazelPlayerList, MenuCommandsCallTheOverridablesWithTheMenuPlayer)
{
    CTestWindow parent;
    CRecordingList list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, parent.Get(), 1));
    list.calls.clear();
    // This id needs more than 32 bits: 0x100000002 is 4294967298, and it would come out as 2 if it
    // were cut anywhere on the way. No row has been added, so these commands rely on the id alone.
    list.SetMenuPlayer(0x100000002ull);
    for (UINT command : {PLM_CALL, PLM_INVITE, PLM_ADD_FRIEND, PLM_DEL_FRIEND, PLM_KICK})
        SendMessageA(list, WM_COMMAND, command, 0);
    EXPECT_EQ(list.calls, (std::vector<std::string>{"call 4294967298", "invite 4294967298",
                                                    "add 4294967298", "del 4294967298",
                                                    "kick 4294967298"}));
}

TEST(GlazelPlayerList, TableTextStatusAndFriendsByRow)
{
    CTestWindow parent;
    CPlayerListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, parent.Get(), 1));
    list.AddPlayer(Row(7, "ann", -3));
    // LoadSkin has not been called, so the texts are kept with the row whether or not a column
    // shows them.
    EXPECT_TRUE(list.SetItemTextByFlag(0, PLC_TABLE, "12"));
    EXPECT_FALSE(list.SetItemTextByFlag(0, PLC_NAME, "other"));  // names come from the record
    EXPECT_FALSE(list.SetItemTextByFlag(5, PLC_TABLE, "1"));
    // The status is set as a number and read back as its decimal text.
    EXPECT_TRUE(list.SetStatus(0, 4));
    EXPECT_EQ(list.GetItemTextByFlag(0, PLC_TABLE), CString("12"));
    EXPECT_EQ(list.GetItemTextByFlag(0, PLC_STATUS), CString("4"));
    EXPECT_EQ(list.GetItemTextByFlag(0, PLC_AMOUNT), CString("-3"));
    EXPECT_EQ(list.GetItemTextByFlag(0, PLC_NAME), CString("ann"));
    list.AddPlayer(Row(8, "bob", 0));
    list.SetItemTextByFlag(1, PLC_TABLE, "12");
    EXPECT_EQ(list.FindItemByText(PLC_TABLE, "12"), 0);
    // The last argument is the first row looked at, itself included: from 1 the search finds row
    // 1, from 2 it finds nothing.
    EXPECT_EQ(list.FindItemByText(PLC_TABLE, "12", 1), 1);
    EXPECT_EQ(list.FindItemByText(PLC_TABLE, "12", 2), -1);
    EXPECT_EQ(list.FindItemByText(PLC_NAME, "bob"), 1);
    // The whole text has to match; a beginning such as "bo" does not find "bob".
    EXPECT_EQ(list.FindItemByText(PLC_NAME, "bo"), -1);
    const uint64_t friends[] = {7, 8};
    list.SetFriends(friends, 2);
    EXPECT_TRUE(list.IsFriend(7));
    EXPECT_FALSE(list.IsFriend(9));
    EXPECT_EQ(list.GetFriendCount(), 2);
}

// Details: the menu player's record in a message box, read as the user
// sees it and closed with its button.
TEST(GlazelPlayerList, DetailsShowTheMenuPlayersRecord)
{
    CTestWindow parent;
    CPlayerListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, parent.Get(), 1));
    CPlayerListPlayerInfo row = Row(42, "ann", 1234);
    lstrcpynA(row.levelText, "高手", sizeof row.levelText);
    row.games[0] = 5;
    list.AddPlayer(row);
    list.SetMenuPlayer(42);
    // Taken here because inside the lambda the same call would give the watcher's own id.
    const DWORD thread = GetCurrentThreadId();
    std::string shown;
    // A second thread is needed because the message box runs its own loop: the SendMessageA below
    // does not return until somebody closes the box.
    std::thread watcher([&] {
        DWORD deadline = GetTickCount() + testsupport::kCeilingMs;
        while (GetTickCount() < deadline) {
            HWND box = nullptr;
            // Passing the last window found as the starting point walks through all boxes with
            // this class and title. The check of the owning thread keeps the watcher from closing
            // a box of another program.
            while ((box = FindWindowExA(nullptr, box, "#32770", "详细信息")) != nullptr)
                if (GetWindowThreadProcessId(box, nullptr) == thread)
                    break;
            if (box) {
                char text[512] = {};
                // Reads the message box's text control. The call crosses threads and is answered
                // by the loop the box is running.
                GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
                shown = text;
                // Posted, so the watcher does not wait for the box to close; it has the same
                // effect as a press of the OK button.
                PostMessageA(box, WM_COMMAND, IDOK, 0);
                return;
            }
            Sleep(20);
        }
    });
    SendMessageA(list, WM_COMMAND, PLM_DETAILS, 0);
    // The watcher writes the shown text, so it must have ended before this thread reads it.
    watcher.join();
    // Every field comes from the record; the last three game counts are the zeros Row left there.
    EXPECT_EQ(shown, "昵称: ann\n编号: 42\n等级: 高手\n欢乐豆: 1234\n局数: 5 / 0 / 0 / 0");
}

TEST(GlazelSysMsg, MessagesTakeTurnsForTheirShowTimes)
{
    CSkinEngine engine;
    ASSERT_TRUE(engine.Load((testsupport::ProgramFolder() + "Glazel.dll").c_str()));
    CTestWindow parent;
    CSysMsgWnd strip;
    RECT rect = {0, 0, 300, 40};
    ASSERT_NE(engine.SkinEngineCreateControl(&strip, "sysmsgwnd", parent.Get(), WS_CHILD | WS_VISIBLE,
                                             1000, &rect, nullptr),
              nullptr);
    EXPECT_EQ(GetDlgCtrlID(strip), 1000);
    strip.SetScroll(1, 4, 20);
    // A colour of -1 means "leave as it is": the text colour changes and the link colour keeps its
    // blue.
    strip.SetMsgColor(1, RGB(1, 2, 3), static_cast<COLORREF>(-1));
    EXPECT_EQ(strip.GetMsgColor(1).text, RGB(1, 2, 3));
    EXPECT_EQ(strip.GetMsgColor(1).link, RGB(0, 0, 255));  // kept

    // Gives "text/kind" for the message now on show, or "(none)" when the strip answers 0. A title
    // is put before the text with a colon.
    auto current = [&]() {
        char text[64] = {};
        SKIN_SYSMSG_TEXT out = {text, static_cast<int>(sizeof text), -1};
        if (!SendMessageA(strip, SKIN_SMM_GETCURRENT, 0, reinterpret_cast<LPARAM>(&out)))
            return std::string("(none)");
        return std::string(text) + "/" + std::to_string(out.kind);
    };
    CSysMsg first;
    first.title = "系统";
    first.text = "一";
    first.showMs = 200;
    CSysMsg second;
    second.text = "二";
    second.showMs = 200;
    second.kind = 1;
    strip.AddMsg(first);
    strip.AddMsg(second);
    // The message being shown is still counted, along with the one that waits.
    EXPECT_EQ(strip.GetMsgCount(), 2);
    EXPECT_EQ(current(), "系统: 一/0");
    // The strip moves on by its timer, so the messages must be pumped for the turn to come. The
    // wait compares the text again and again and needs no exact time.
    EXPECT_TRUE(testsupport::PumpUntilEq(current, std::string("二/1")));
    EXPECT_TRUE(testsupport::PumpUntilEq(current, std::string("(none)")));
    // A message is dropped after its turn, unlike in the windowless strip, where the messages come
    // round again.
    EXPECT_EQ(strip.GetMsgCount(), 0);

    // "listctrl" gives a list bound to its object; an unknown word nothing.
    CSkinListCtrl list;
    EXPECT_NE(engine.SkinEngineCreateControl(&list, "listctrl", parent.Get(), WS_CHILD, 1005, &rect,
                                             nullptr),
              nullptr);
    EXPECT_EQ(CWnd::FromHandle(list), &list);
    CSkinListCtrl other;
    // The engine does not know the word "chatwnd", so it returns null even though a valid object
    // was given.
    EXPECT_EQ(engine.SkinEngineCreateControl(&other, "chatwnd", parent.Get(), WS_CHILD, 1, &rect,
                                             nullptr),
              nullptr);
}

// The windowless strip steps by its step, holds each message at the near
// edge for its show time in ticks, and brings the next one in from the far
// edge once the shown one is wholly out; the last is followed by the first.
TEST(GlazelScrollStrip, MessagesHoldAtTheNearEdgeThenRunOutAndComeRound)
{
    // The strip below is 300 wide and 40 high. Direction 1 travels along the width and direction 0
    // along the height, which gives the two spans.
    struct Case {
        int direction;
        int span;  // the strip's length along the direction of travel
    } cases[] = {{1, 300}, {0, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        CTestWindow host;
        CScrollWnd strip;
        ASSERT_TRUE(strip.Init(host.Get(), RECT{10, 5, 310, 45}));
        // No message is current while there are none.
        EXPECT_EQ(strip.GetCurrent(), -1);
        // Five pixels a step and 50 ms a tick, so the show times of 100 and 150 ms become two and
        // three ticks.
        strip.SetScroll(c.direction, 5, 50);
        CSysMsg first;
        first.title = "公告";
        first.text = "一";
        first.showMs = 100;  // two ticks
        CSysMsg second;
        second.text = "二";
        second.showMs = 150;  // three ticks
        second.kind = 1;
        strip.AddMsg(first);
        strip.AddMsg(second);
        ASSERT_EQ(strip.GetMsgCount(), 2);
        EXPECT_STREQ(strip.GetMsg(1).text, "二");
        EXPECT_EQ(strip.GetMsg(1).kind, 1);
        EXPECT_TRUE(strip.IsTimerRunning());

        // The first message starts in place and holds.
        EXPECT_EQ(strip.GetCurrent(), 0);
        // The near edge is at 6, where a message stops and holds. The very first message begins
        // there and does not travel in.
        EXPECT_EQ(strip.GetOffset(), 6);
        // The test calls OnTimer itself and pumps no messages, so the strip's own timer cannot add
        // steps and every offset is exact.
        strip.OnTimer();
        strip.OnTimer();
        EXPECT_EQ(strip.GetOffset(), 6);
        // The hold of two ticks is used up, so the third one moves the message: 6 - 5 = 1.
        strip.OnTimer();
        EXPECT_EQ(strip.GetOffset(), 1);
        int ticks = 0;
        // The tick limit ends the loop if the strip ever stops moving, so a mistake fails the test
        // instead of hanging it.
        while (strip.GetCurrent() == 0 && ticks < 1000) {
            int before = strip.GetOffset();
            strip.OnTimer();
            ++ticks;
            if (strip.GetCurrent() == 0)
                ASSERT_EQ(strip.GetOffset(), before - 5);
            else
                EXPECT_LT(before - 5, 0) << "out only once wholly past the edge";
        }
        ASSERT_EQ(strip.GetCurrent(), 1);
        // The next message starts at the far edge, at 300 or 40, after the one before has gone
        // completely.
        EXPECT_EQ(strip.GetOffset(), c.span);

        // The second comes in by the step, stops exactly at the near edge,
        // holds for three ticks, then the first comes round again.
        while (strip.GetOffset() > 6 && ticks < 2000) {
            int before = strip.GetOffset();
            strip.OnTimer();
            ++ticks;
            ASSERT_EQ(strip.GetOffset(), std::max(6, before - 5));
        }
        // The tick that reached the edge does not count towards the hold: three more pass at 6
        // before the message moves on.
        for (int i = 0; i < 3; ++i) {
            strip.OnTimer();
            EXPECT_EQ(strip.GetOffset(), 6);
        }
        strip.OnTimer();
        EXPECT_EQ(strip.GetOffset(), 1);
        while (strip.GetCurrent() == 1 && ticks < 3000) {
            strip.OnTimer();
            ++ticks;
        }
        // The first message is back, and this time it enters from the far edge like any other.
        EXPECT_EQ(strip.GetCurrent(), 0);
        EXPECT_EQ(strip.GetOffset(), c.span);
    }
}

// Its own timer on the host moves it: the host's window procedure never sees
// the ticks, and each one invalidates the strip's rectangle only.
TEST(GlazelScrollStrip, ItsTimerOnTheHostMovesItAndInvalidatesOnlyTheStrip)
{
    CTestWindow host;
    int hostTimers = 0;
    // Counts WM_TIMER as it reaches the host and returns false, so the host goes on to handle
    // every message as usual.
    host.OnMessage([&](UINT message, WPARAM, LPARAM, LRESULT*) {
        hostTimers += message == WM_TIMER;
        return false;
    });
    CScrollWnd strip;
    ASSERT_TRUE(strip.Init(host.Get(), RECT{0, 0, 150, 23}));
    EXPECT_FALSE(strip.IsTimerRunning()) << "nothing to show";
    // Values out of range are put right, not refused: direction 7 becomes 1 and a step of -3
    // becomes 0.
    strip.SetScroll(7, -3, 20);
    EXPECT_EQ(strip.GetScroll().direction, 1);
    EXPECT_EQ(strip.GetScroll().step, 0) << "never backwards";
    strip.SetScroll(1, 3, 20);
    CSysMsg m;
    m.text = "滚动";
    // With no show time the message need not hold, so the offset soon drops below 6 once the timer
    // runs.
    m.showMs = 0;
    strip.AddMsg(m);
    ASSERT_TRUE(strip.IsTimerRunning());
    ValidateRect(host.Get(), nullptr);
    // Pumping lets the strip's timer fire. Since OnTimer is not called here, a changed offset
    // proves the timer works.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return strip.GetOffset() < 6; }));
    EXPECT_EQ(hostTimers, 0);
    // Shown, since a hidden window keeps no update region.
    ShowWindow(host.Get(), SW_SHOWNOACTIVATE);
    UpdateWindow(host.Get());
    // Clears whatever showing the host left to repaint, so the region read below comes from the
    // single OnTimer call alone.
    ValidateRect(host.Get(), nullptr);
    strip.OnTimer();
    RECT update = {};
    EXPECT_TRUE(GetUpdateRect(host.Get(), &update, FALSE));
    EXPECT_EQ(update.left, 0);
    EXPECT_EQ(update.top, 0);
    EXPECT_EQ(update.right, 150);
    EXPECT_EQ(update.bottom, 23);

}

// Painted onto a given DC: the background's copy, the colour blended in at
// the alpha, the title in the link colour and the text in the text colour;
// nothing outside the strip. The strip takes presses on itself.
TEST(GlazelScrollStrip, PaintsOverTheBackgroundWithItsAlphaAndTakesItsPresses)
{
    const int w = 200, h = 60;
    HDC screen = GetDC(nullptr);
    // Makes a memory DC with a 32-bit picture of one colour selected into it. The height is
    // negative so that row 0 is at the top. The caller owns both the DC and the bitmap and has to
    // delete them.
    auto picture = [&](COLORREF fill, HBITMAP& bitmap) {
        HDC dc = CreateCompatibleDC(screen);
        BITMAPINFO info = {};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        SelectObject(dc, bitmap);
        RECT all = {0, 0, w, h};
        HBRUSH brush = CreateSolidBrush(fill);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        return dc;
    };
    HBITMAP targetBitmap = nullptr, backBitmap = nullptr;
    // The near-black fill appears in none of the strip's colours, so any paint outside the strip
    // would show.
    HDC target = picture(RGB(1, 1, 1), targetBitmap);
    HDC back = picture(RGB(0, 200, 100), backBitmap);

    CScrollWnd strip;
    // Without a host window there is nothing to run a timer on or to invalidate, yet painting onto
    // a DC works.
    ASSERT_TRUE(strip.Init(nullptr, RECT{0, 10, w, 33}));
    strip.SetBkColor(RGB(200, 0, 0));
    // Values above 255 are held at 255.
    strip.SetAlpha(300);
    EXPECT_EQ(strip.GetAlpha(), 255);
    strip.SetAlpha(128);
    strip.SetMsgColor(0, RGB(255, 255, 255), RGB(255, 255, 0));
    // Passing -1 for both colours must leave the two set just above untouched.
    strip.SetMsgColor(0, static_cast<COLORREF>(-1), static_cast<COLORREF>(-1));
    EXPECT_EQ(strip.GetMsgColor(0).text, RGB(255, 255, 255));
    EXPECT_EQ(strip.GetMsgColor(0).link, RGB(255, 255, 0));
    CSysMsg m;
    m.title = "公告公告公告";
    m.text = "欢迎欢迎欢迎欢迎";
    m.showMs = 1000;
    strip.AddMsg(m);
    strip.Paint(target, back);

    // Blended: red at 128/255 over the green background.
    COLORREF blend = GetPixel(target, w - 2, 11);
    EXPECT_NEAR(GetRValue(blend), 100, 3);
    EXPECT_NEAR(GetGValue(blend), 100, 3);
    EXPECT_NEAR(GetBValue(blend), 50, 3);
    EXPECT_EQ(GetPixel(target, 5, 5), RGB(1, 1, 1)) << "above the strip";
    EXPECT_EQ(GetPixel(target, 5, 40), RGB(1, 1, 1)) << "below the strip";
    // The title (yellow) comes first, the text (white) after it.
    int firstYellow = -1, firstWhite = -1;
    // Columns are scanned from left to right, so the first hit of each colour is the left edge of
    // the title or of the text.
    for (int x = 0; x < w; ++x) {
        for (int y = 10; y < 33; ++y) {
            COLORREF c = GetPixel(target, x, y);
            // The limits leave room for smoothed letter edges. The blended background, near 100,
            // 100, 50, is too dark to pass as either colour.
            bool yellow = GetRValue(c) > 200 && GetGValue(c) > 200 && GetBValue(c) < 120;
            bool white = GetRValue(c) > 200 && GetGValue(c) > 200 && GetBValue(c) > 200;
            if (yellow && firstYellow < 0)
                firstYellow = x;
            if (white && firstWhite < 0)
                firstWhite = x;
        }
    }
    // The title begins no further left than the near edge at 6.
    EXPECT_GE(firstYellow, 6);
    EXPECT_GT(firstWhite, firstYellow);

    // The rectangle includes its top row, 10, but not its bottom, 33.
    EXPECT_TRUE(strip.HitTest(POINT{0, 10}));
    EXPECT_FALSE(strip.HitTest(POINT{0, 33}));
    EXPECT_FALSE(strip.OnLButtonDown(POINT{5, 40}));
    // This press began outside the strip, so the release is not the strip's either and is left to
    // the host.
    EXPECT_FALSE(strip.OnLButtonUp(POINT{5, 40}));
    EXPECT_TRUE(strip.OnLButtonDown(POINT{5, 20}));
    EXPECT_TRUE(strip.OnLButtonUp(POINT{5, 40})) << "the release of its own press";

    // The DCs go first, because a bitmap cannot be deleted while it is selected into one.
    DeleteDC(target);
    DeleteDC(back);
    DeleteObject(targetBitmap);
    DeleteObject(backBitmap);
    ReleaseDC(nullptr, screen);
}

// A list of texts by column position, as the gift log makes it: columns
// inserted anywhere move the cells after them, rows go where asked, each
// row keeps its colours and data word, the row height places the rows, and
// a double click tells the parent which row it hit.
TEST(GlazelTextList, ColumnsRowsColoursDataAndDoubleClicks)
{
    CTestWindow parent;
    std::vector<int> clicked;
    // The message is compared first: lParam points to a notification header just for WM_NOTIFY,
    // and the later conditions read through it. Returning true with a result of 0 marks the
    // message as handled.
    parent.OnMessage([&](UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (message != WM_NOTIFY || hdr->idFrom != 7 || hdr->code != static_cast<UINT>(NM_DBLCLK))
            return false;
        clicked.push_back(reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem);
        *result = 0;
        return true;
    });
    CSkinListCtrl list;
    ASSERT_TRUE(list.Create(0x50310409, RECT{0, 0, 300, 200}, parent.Get(), 7));
    EXPECT_EQ(0, list.SkinInsertColumn(0, "编号", LVCFMT_RIGHT, 55));
    EXPECT_EQ(1, list.SkinInsertColumn(1, "名字", LVCFMT_LEFT, 75));
    EXPECT_EQ(2, list.SkinInsertColumn(9, "数量", LVCFMT_RIGHT, 70));  // past the end: last
    EXPECT_EQ(3, list.GetColumnCount());
    EXPECT_EQ(75, list.GetColumnWidth(1));

    EXPECT_EQ(0, list.InsertItem(0, "a"));
    // A position past the end is moved to the end, so row 5 becomes row 1.
    EXPECT_EQ(1, list.InsertItem(5, "c"));
    // Inserting in the middle pushes the rows after it down, so "c" is now row 2.
    EXPECT_EQ(1, list.InsertItem(1, "b"));
    ASSERT_EQ(3, list.GetItemCount());
    EXPECT_TRUE(list.SetItemText(1, 2, "20"));
    // Columns and rows that do not exist are refused; neither is created by writing to it.
    EXPECT_FALSE(list.SetItemText(1, 3, "no such column"));
    EXPECT_FALSE(list.SetItemText(3, 0, "no such row"));
    // Joins one column's cells from the top row down. An empty cell leaves just its bar, so "|20|"
    // is a text in the middle one of three rows.
    const auto texts = [&](int column) {
        std::string out;
        for (int row = 0; row < list.GetItemCount(); ++row)
            out += std::string(row ? "|" : "") + list.GetItemText(row, column).GetString();
        return out;
    };
    EXPECT_EQ("a|b|c", texts(0));
    EXPECT_EQ("|20|", texts(2));
    // A column put in first moves every cell one column on.
    EXPECT_EQ(0, list.SkinInsertColumn(0, "类型", LVCFMT_LEFT, 33));
    EXPECT_EQ("||", texts(0));
    EXPECT_EQ("a|b|c", texts(1));
    EXPECT_EQ("|20|", texts(3));

    SKIN_LIST_ITEM_COLOR colour = {};
    // False means the row has no colours of its own, not that the row is missing.
    EXPECT_FALSE(list.GetSkinItemColor(0, &colour));  // the list's own colours
    EXPECT_TRUE(list.SetSkinItemColor(0, RGB(1, 2, 3), RGB(4, 5, 6)));
    ASSERT_TRUE(list.GetSkinItemColor(0, &colour));
    EXPECT_EQ(RGB(1, 2, 3), colour.background);
    EXPECT_EQ(RGB(4, 5, 6), colour.text);
    EXPECT_TRUE(list.SetItemData(2, 77));
    EXPECT_EQ(77, list.GetItemData(2));
    EXPECT_EQ(0, list.GetItemData(0));
    // A row that does not exist gives 0, the same as a row whose data was not set.
    EXPECT_EQ(0, list.GetItemData(3));

    list.SetSkinItemHeight(18);
    EXPECT_EQ(18, list.GetSkinItemHeight());
    RECT row = {};
    ASSERT_TRUE(list.GetItemRect(1, &row));
    EXPECT_EQ(row.bottom - row.top, 18);
    // Row 1 starts exactly one row height below row 0, so there is no gap between rows. The
    // difference leaves the header's height out of the check.
    EXPECT_EQ(18, row.top - [&] {
        RECT first = {};
        list.GetItemRect(0, &first);
        return first.top;
    }());
    const LPARAM onRow1 = MAKELPARAM(40, (row.top + row.bottom) / 2);
    // Row 2 ends 18 below row 1, so a point 54 below row 1 is past the last row.
    const LPARAM belowRows = MAKELPARAM(40, row.bottom + 3 * 18);
    list.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, onRow1);
    list.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, belowRows);
    // A double click below the rows is reported as well, with item -1, so the parent must check
    // the index before using it.
    EXPECT_EQ((std::vector<int>{1, -1}), clicked);

    list.DeleteAllItems();
    EXPECT_EQ(0, list.GetItemCount());
    EXPECT_EQ(0, list.GetItemData(0));
    // Deleting the rows leaves the four columns in place, ready for a new filling.
    EXPECT_EQ(4, list.GetColumnCount());
}

}  // namespace
