// A room in the real Lobby.exe, driven by window messages from this test
// process: demo logs in, double-clicks 斗地主 › 新手房 in the game tree, and
// the room's tab shows its tables and the world's bots; he clicks a free
// seat at the point the program lays it out, gets the player tip over it,
// opens its menu and a bot's invitation, the stepped world brings bots to
// his table, the table's button starts the demo game client, which reports
// ready, the game at his table starts and ends, and the client's leave
// button takes him off the table; the stand-in loses the room through its
// control pipe, the question that follows is answered "是" and the room
// opens again; the tab's close button asks first and closes it; the
// stand-in counted no violation.
#include "outside/glazel/include/glazel_room_controls.h"
#include "tests/lobby/room_tour.h"
#include "tests/lobby/tour.h"
#include "tests/support/mirelle_pipe.h"
#include "tests/support/screenshot.h"
#include "tests/support/unique_name.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

namespace {

using namespace roomtour;

constexpr DWORD kStepMs = 30000;
constexpr int kContentId = 1002;
constexpr int kCaptionCloseId = 257;
// 新手房 of the built-in world: 60 tables of three seats, drawn with the
// schema of that many seats.
constexpr int kRoomTables = 60;
constexpr uint32_t kRoomSchema = 3;
// The room's notice strip over the top of the table area takes clicks.
constexpr int kNoticeHeight = 23;
// The demo account as the player list names it.
constexpr char kOwnName[] = "demo";
// The demo client's leave button.
constexpr int kClientLeaveId = 103;
// The player tip's beans.
constexpr int kTipBeansId = 1082;

using tour::WaitFor;

bool HasBot(const std::vector<std::vector<std::string>>& rows)
{
    for (const auto& row : rows)
        for (const auto& cell : row)
            if (std::find(BotNames().begin(), BotNames().end(), cell) != BotNames().end())
                return true;
    return false;
}

std::string Joined(const std::vector<std::vector<std::string>>& rows)
{
    std::string text;
    for (const auto& row : rows) {
        text += "[";
        for (const auto& cell : row)
            text += cell + "|";
        text += "]";
    }
    return text;
}

void SaveShot(HWND window, const std::string& name)
{
    RECT rect;
    GetWindowRect(window, &rect);
    EXPECT_TRUE(tour::SaveScreenPng(rect, testsupport::ArtifactPath(name))) << name;
}

BOOL CALLBACK AddDescendant(HWND window, LPARAM param)
{
    char line[128];
    RECT rect;
    GetWindowRect(window, &rect);
    wsprintfA(line, " %s#%d%s(%d,%d %dx%d)", ClassOf(window).c_str(), GetDlgCtrlID(window),
              IsWindowVisible(window) ? "" : "-hidden", rect.left, rect.top,
              rect.right - rect.left, rect.bottom - rect.top);
    *reinterpret_cast<std::string*>(param) += line;
    return TRUE;
}

// The windows under `root`, for a failure's message.
std::string Descendants(HWND root)
{
    std::string text;
    EnumChildWindows(root, &AddDescendant, reinterpret_cast<LPARAM>(&text));
    return text;
}

// The room window's player list, once the open room shows one.
HWND RoomPlayerList(HWND content)
{
    return FindDescendant(content, "GlazelListCtrl");
}

// The player list's rows as name, table number and status number.
std::vector<std::vector<std::string>> PlayerRows(HANDLE process, HWND list)
{
    return ListTexts(process, list, {PLC_NAME, PLC_TABLE, PLC_STATUS});
}

BOOL CALLBACK CountVisibleTop(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<std::pair<DWORD, int>*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == search->first && IsWindowVisible(window))
        ++search->second;
    return TRUE;
}

// How many visible top-level windows the process `pid` shows.
int VisibleTopWindows(DWORD pid)
{
    std::pair<DWORD, int> search = {pid, 0};
    EnumWindows(&CountVisibleTop, reinterpret_cast<LPARAM>(&search));
    return search.second;
}

bool AnybodyAt(const std::vector<std::vector<std::string>>& rows, int number)
{
    for (const auto& row : rows)
        if (row[1] == std::to_string(number))
            return true;
    return false;
}

POINT Centre(const RECT& rect)
{
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

RECT OnScreen(HWND window, const RECT& client)
{
    POINT corners[2] = {{client.left, client.top}, {client.right, client.bottom}};
    MapWindowPoints(window, nullptr, corners, 2);
    return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// Whether the report comes to hold a line starting with `start`.
bool ReportHas(const std::string& report, const std::string& start)
{
    return WaitFor(kStepMs, [&] {
        for (const std::string& line : ReportLines(report))
            if (line.compare(0, start.size(), start) == 0)
                return true;
        return false;
    });
}

// The demo client's id from its report's first line, 0 before it.
DWORD ClientId(const std::string& report)
{
    const std::vector<std::string> lines = ReportLines(report);
    unsigned long pid = 0;
    if (lines.empty() || sscanf(lines[0].c_str(), "started pid=%lu", &pid) != 1)
        return 0;
    return static_cast<DWORD>(pid);
}

// Whether the screen shows `window` painted: most of its area is light, as
// the notices and menus are and the room's dark tables are not, and its
// text is drawn in black on it.
bool OnScreenNow(HWND window)
{
    RECT rect;
    if (!GetWindowRect(window, &rect))
        return false;
    testsupport::Screenshot shot;
    if (!testsupport::CaptureScreen(rect, shot) || shot.pixels.empty())
        return false;
    size_t light = 0, dark = 0;
    for (DWORD pixel : shot.pixels) {
        const DWORD r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        light += r > 200 && g > 200 && b > 200;
        dark += r < 100 && g < 100 && b < 100;
    }
    return light * 2 > shot.pixels.size() && dark >= 40;
}

// Per table in sight (number → seats), the seats the player list puts
// players on and the seats the table area draws a player over, the empty
// seat's three pictures told apart by their colours.
std::string SeatsListed(const std::vector<std::vector<std::string>>& rows, int tables)
{
    std::string text;
    for (int t = 1; t <= tables; ++t) {
        int seated = 0;
        for (const auto& row : rows)
            seated +=
                row[1] == std::to_string(t) && (row[2] == "1" || row[2] == "2" || row[2] == "3");
        text += std::to_string(seated);
    }
    return text;
}

std::string SeatsDrawn(const std::string& folder, HWND area, int tables)
{
    RECT client;
    GetClientRect(area, &client);
    testsupport::Screenshot shot;
    if (!testsupport::CaptureScreen(OnScreen(area, client), shot))
        return "";
    std::string text;
    for (int t = 0; t < tables; ++t) {
        TableGeometry table = {};
        if (!ComputeTable(folder, kRoomSchema, kRoomTables, client.right, t, &table))
            return "";
        int drawn = 0;
        for (const RECT& seat : table.seats) {
            const POINT at = Centre(seat);
            const COLORREF colour = shot.ColourAt(at.x, at.y);
            drawn += colour != RGB(150, 150, 150) && colour != RGB(200, 200, 200) &&
                colour != RGB(100, 100, 100);
        }
        text += std::to_string(drawn);
    }
    return text;
}

bool IsFreshInvitation(HWND window, void*)
{
    if (TextOf(GetDlgItem(window, 1070)).find("邀请您加入游戏？") == std::string::npos)
        return false;
    // Its decline button counts down the seconds left: "取消(N)".
    int left = 0;
    return sscanf(TextOf(GetDlgItem(window, IDCANCEL)).c_str(), "取消(%d)", &left) == 1 &&
        left >= 8;
}

// An invitation notice of `pid` with at least 8 of its 20 seconds left.
HWND FreshInvitation(DWORD pid)
{
    return tour::FindProcessWindow(pid, &IsFreshInvitation);
}

// The room's player tip while it shows.
HWND FindTip(DWORD pid)
{
    for (HWND window = GetTopWindow(nullptr); window; window = GetWindow(window, GW_HWNDNEXT)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == pid && IsWindowVisible(window) && GetDlgItem(window, kTipBeansId))
            return window;
    }
    return nullptr;
}

RECT WindowRect(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    return rect;
}

TEST(LobbyRoomTour, TheUserSitsDownStartsTheGameLeavesAndTheRoomIsLostEnteredAgainAndClosed)
{
    const std::string folder = testsupport::NewTempFolder("lobby_room_tour_");
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(tour::CopyProgramFolder(testsupport::ProgramFolder(), folder));
    const std::string pipe = testsupport::NewMirellePipeName();
    // The game client the lobby starts inherits its environment: it reports
    // to this file and gets ready once linked.
    const std::string report = testsupport::UniqueTempPath("room_tour_game", ".txt");
    SetEnvironmentVariableA("DEMOGAME_ARGS", ("-report \"" + report + "\" -do ready").c_str());
    CLobbyProcess lobby;
    const bool started = lobby.Start(folder, pipe);
    SetEnvironmentVariableA("DEMOGAME_ARGS", nullptr);
    ASSERT_TRUE(started);
    HWND frame = lobby.LogInAsDemo();
    ASSERT_NE(nullptr, frame) << lobby.Shown();
    HWND content = GetDlgItem(frame, kContentId);
    ASSERT_NE(nullptr, content);
    EXPECT_EQ(1, TabCount(content));

    // The home tab starts with the game list folded: a double click on the
    // splitter's bar unfolds it.
    HWND splitter = FindDescendant(content, "GlazelSplitter");
    ASSERT_NE(nullptr, splitter) << Descendants(content);
    RECT bar;
    GetClientRect(splitter, &bar);
    DoubleClick(splitter, POINT{2, bar.bottom / 2});

    // 斗地主 › 斗地主一区 › 新手房, double-clicked at its computed point.
    HWND tree = nullptr;
    ASSERT_TRUE(WaitFor(kStepMs, [&] { return (tree = FindDescendant(content, "SysTreeView32")); }))
        << Descendants(content);
    HTREEITEM room = FindRoomItem(lobby.Handle(), tree, "斗地主", "新手房", kStepMs);
    ASSERT_NE(nullptr, room);
    RECT row = {};
    ASSERT_TRUE(ItemRect(lobby.Handle(), tree, room, &row));
    DoubleClick(tree, POINT{row.left + 4, (row.top + row.bottom) / 2});
    // Once, a full run's double click was lost: no tab and nothing but the
    // frame shown half a minute later. A user would click again; so does the
    // tour, but only when the lobby shows nothing that the first click began.
    if (!WaitFor(15000, [&] { return TabCount(content) == 2; }) &&
        VisibleTopWindows(lobby.Id()) == 1 && ItemRect(lobby.Handle(), tree, room, &row)) {
        std::fprintf(stderr, "the room's double click showed nothing; clicking again\n");
        DoubleClick(tree, POINT{row.left + 4, (row.top + row.bottom) / 2});
    }

    // The tab shows the tables and, soon, the bots among the players.
    HWND list = nullptr;
    ASSERT_TRUE(WaitFor(kStepMs, [&] {
        list = RoomPlayerList(content);
        return TabCount(content) == 2 && list;
    })) << lobby.Shown() << " tabs " << TabCount(content) << Descendants(content);
    std::vector<std::vector<std::string>> rows;
    EXPECT_TRUE(WaitFor(kStepMs, [&] { return HasBot(rows = ListCells(lobby.Handle(), list)); }))
        << Joined(rows);
    // The room's table area scrolls its tables.
    HWND tables = FindDescendant(content, nullptr, 1001, WS_VSCROLL);
    ASSERT_NE(nullptr, tables);
    RECT area;
    GetWindowRect(tables, &area);
    EXPECT_GT(area.right - area.left, 200);
    EXPECT_GT(area.bottom - area.top, 200);
    // Drawn tables: far more colours than a plain background.
    EXPECT_TRUE(WaitFor(kStepMs, [&] { return DistinctColours(area, 64) >= 64; }));
    SaveShot(frame, "-room.png");
    // From here only the test moves the bots, so that it decides when the
    // game at his table starts.
    EXPECT_EQ("ok 0", testsupport::AskMirelle(pipe, "activity 0", kStepMs));

    // A free seat: the first table in sight where the player list seats
    // nobody, its first seat clicked at the point the program lays it out.
    RECT client;
    GetClientRect(tables, &client);
    TableGeometry table = {};
    int chosen = -1;
    rows = PlayerRows(lobby.Handle(), list);
    for (int t = 0; t < kRoomTables && chosen < 0; ++t) {
        ASSERT_TRUE(ComputeTable(folder, kRoomSchema, kRoomTables, client.right, t, &table));
        if (table.cell.bottom > client.bottom)
            break;
        if (!AnybodyAt(rows, t + 1) && table.seats.size() == 3 &&
            table.seats[0].top >= kNoticeHeight)
            chosen = t;
    }
    ASSERT_GE(chosen, 0) << Joined(rows);
    const std::string number = std::to_string(chosen + 1);
    Click(tables, Centre(table.seats[0]));
    // His row shows the table and the seated state, the table its frame.
    std::string place;
    EXPECT_TRUE(
        WaitFor(kStepMs, [&] { return (place = OwnPlace(lobby.Handle(), list)) == number + "/1"; }))
        << place << " " << Joined(PlayerRows(lobby.Handle(), list));
    const RECT frameOnScreen = OnScreen(tables, table.frame);
    const int perimeter =
        2 * ((table.frame.right - table.frame.left) + (table.frame.bottom - table.frame.top));
    EXPECT_TRUE(WaitFor(
        kStepMs, [&] { return CountColour(frameOnScreen, table.frameColour) > perimeter / 2; }));
    SaveShot(frame, "-own_frame.png");

    // The pointer moved off his seat and back brings the player tip with his
    // beans as the list has them; off the tables it goes.
    const POINT seatPoint = Centre(table.seats[0]);
    PostMessageA(tables, WM_MOUSEMOVE, 0, MAKELPARAM(table.cell.left + 1, table.cell.top + 1));
    PostMessageA(tables, WM_MOUSEMOVE, 0, MAKELPARAM(seatPoint.x, seatPoint.y));
    HWND tip = nullptr;
    std::string beans;
    for (const auto& entry : ListTexts(lobby.Handle(), list, {PLC_NAME, PLC_AMOUNT}))
        if (entry[0] == kOwnName)
            beans = entry[1];
    EXPECT_TRUE(WaitFor(kStepMs, [&] {
        tip = FindTip(lobby.Id());
        return tip && TextOf(GetDlgItem(tip, kTipBeansId)) == beans;
    })) << beans;
    if (tip) {
        EXPECT_TRUE(WaitFor(kStepMs, [&] { return DistinctColours(WindowRect(tip), 4) >= 4; }));
        SaveShot(frame, "-tip.png");
        PostMessageA(tables, WM_MOUSEMOVE, 0, MAKELPARAM(client.right - 2, client.bottom - 2));
        EXPECT_TRUE(WaitFor(kStepMs, [&] { return !IsWindowVisible(tip); }));
    }

    // His seat's menu opens where he right-clicks it, and Escape closes it.
    RightClick(tables, Centre(table.seats[0]));
    HWND menu = nullptr;
    EXPECT_TRUE(WaitFor(
        kStepMs, [&] { return (menu = FindProcessWindow(lobby.Id(), "#32768")) != nullptr; }));
    if (menu) {
        EXPECT_TRUE(WaitFor(kStepMs, [&] { return OnScreenNow(menu); }));
        SaveShot(frame, "-seat_menu.png");
        PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
        EXPECT_TRUE(WaitFor(kStepMs, [&] { return !IsWindowVisible(menu); }));
    }

    // The world stepped on until a seated bot invites him: the notice names
    // the game, the inviter's table and the bot. Earlier invitations may be
    // about to close by themselves: one with time left is taken.
    HWND invitation = nullptr;
    EXPECT_TRUE(WaitFor(2 * kStepMs, [&] {
        invitation = FreshInvitation(lobby.Id());
        if (invitation && OnScreenNow(invitation))
            return true;
        testsupport::AskMirelle(pipe, "step 5", kStepMs);
        return false;
    }));
    if (invitation) {
        const std::string text = TextOf(GetDlgItem(invitation, 1070));
        EXPECT_EQ(0u, text.find("\"斗地主\"")) << text;
        EXPECT_NE(std::string::npos, text.find("号桌的\"")) << text;
        EXPECT_TRUE(std::any_of(BotNames().begin(), BotNames().end(), [&](const std::string& bot) {
            return text.find("\"" + bot + "\"") != std::string::npos;
        })) << text;
        SaveShot(frame, "-invitation.png");
        Press(invitation, IDCANCEL);
        EXPECT_TRUE(WaitFor(kStepMs, [&] { return !IsWindow(invitation); }));
    }

    // After the world's steps the tables in sight seat whom the list seats;
    // bots have come to his table.
    int inSight = 0;
    for (TableGeometry t = {}; inSight < kRoomTables &&
         ComputeTable(folder, kRoomSchema, kRoomTables, client.right, inSight, &t) &&
         t.cell.bottom <= client.bottom;)
        ++inSight;
    std::string listed, drawn;
    EXPECT_TRUE(WaitFor(kStepMs, [&] {
        if (SeatsListed(PlayerRows(lobby.Handle(), list), chosen + 1).back() == '3')
            return true;
        testsupport::AskMirelle(pipe, "step 1", kStepMs);
        return false;
    })) << Joined(PlayerRows(lobby.Handle(), list));
    EXPECT_TRUE(WaitFor(kStepMs,
                        [&] {
                            listed = SeatsListed(PlayerRows(lobby.Handle(), list), inSight);
                            drawn = SeatsDrawn(folder, tables, inSight);
                            return listed == drawn;
                        }))
        << "listed " << listed << " drawn " << drawn << " "
        << Joined(PlayerRows(lobby.Handle(), list));

    // The table's button starts the demo client, which links and gets ready.
    Click(tables, Centre(table.button));
    EXPECT_TRUE(ReportShows(report, "handshake=done")) << ReportText(report);
    EXPECT_TRUE(ReportShows(report, "ready_reply=0")) << ReportText(report);
    EXPECT_TRUE(
        WaitFor(kStepMs, [&] { return (place = OwnPlace(lobby.Handle(), list)) == number + "/2"; }))
        << place << " " << Joined(PlayerRows(lobby.Handle(), list)) << " " << ReportText(report);
    SaveShot(frame, "-ready.png");

    // The bots at his table are ready: the game starts, he plays, it ends
    // and he is seated again; the client hears both. The platform answers
    // "later" until his ready has reached it.
    for (const char* phase : {"start", "end"}) {
        const std::string ask = std::string("game 10111 ") + phase;
        std::string answer;
        EXPECT_TRUE(WaitFor(kStepMs,
                            [&] {
                                answer = testsupport::AskMirelle(pipe, ask, kStepMs);
                                return answer.compare(0, 3, "ok ") == 0;
                            }))
            << ask << ": " << answer;
        const bool start = std::string(phase) == "start";
        EXPECT_TRUE(ReportHas(report, start ? "recv id=0x0107" : "recv id=0x0108"))
            << ReportText(report);
        EXPECT_TRUE(WaitFor(kStepMs,
                            [&] {
                                return (place = OwnPlace(lobby.Handle(), list)) ==
                                    number + (start ? "/3" : "/1");
                            }))
            << phase << " " << place;
        if (start)
            SaveShot(frame, "-game_on.png");
    }

    // The client's leave button ends it and takes him off the table.
    HWND game = nullptr;
    const DWORD gamePid = ClientId(report);
    ASSERT_TRUE(WaitFor(kStepMs, [&] {
        return (game = FindProcessWindow(gamePid, "TevDemoGameWnd")) != nullptr;
    })) << ReportText(report);
    Press(game, kClientLeaveId);
    EXPECT_TRUE(WaitFor(kStepMs, [&] { return (place = OwnPlace(lobby.Handle(), list)) == "/0"; }))
        << place;
    EXPECT_TRUE(WaitFor(
        kStepMs, [&] { return CountColour(frameOnScreen, table.frameColour) < perimeter / 4; }));
    EXPECT_TRUE(ReportShows(report, "closed echoed=0")) << ReportText(report);

    // Lost through the pipe: the question, then "是" enters again.
    EXPECT_EQ("ok 1", testsupport::AskMirelle(pipe, "lose 10111 0", kStepMs));
    HWND question = nullptr;
    ASSERT_TRUE(WaitFor(kStepMs, [&] {
        return (question = FindQuestion(lobby.Id(), "是否重新进入")) != nullptr;
    })) << lobby.Shown();
    Sleep(300);
    SaveShot(frame, "-loss_question.png");
    Press(question, IDOK);
    EXPECT_TRUE(WaitFor(kStepMs, [&] { return !IsWindow(list); }));
    HWND again = nullptr;
    EXPECT_TRUE(WaitFor(kStepMs, [&] {
        again = RoomPlayerList(content);
        return TabCount(content) == 2 && again && again != list;
    })) << lobby.Shown();
    EXPECT_TRUE(WaitFor(kStepMs, [&] { return HasBot(rows = ListCells(lobby.Handle(), again)); }))
        << Joined(rows);

    // The caption's close button asks, "是" closes the tab.
    HWND close = FindDescendant(content, "Button", kCaptionCloseId);
    ASSERT_NE(nullptr, close);
    PostMessageA(close, BM_CLICK, 0, 0);
    HWND confirm = nullptr;
    ASSERT_TRUE(WaitFor(kStepMs, [&] {
        return (confirm = FindQuestion(lobby.Id(), "确定退出\"新手房\"房间吗？")) != nullptr;
    })) << lobby.Shown();
    EXPECT_EQ(2, TabCount(content));
    Press(confirm, IDOK);
    EXPECT_TRUE(WaitFor(kStepMs, [&] { return TabCount(content) == 1 && !IsWindow(again); }));

    EXPECT_EQ("ok 0", testsupport::AskMirelle(pipe, "violations", kStepMs));
    tour::RemoveProgramFolder(folder);
    DeleteFileA(report.c_str());
}

}  // namespace
