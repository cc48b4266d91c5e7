// A room in the real Lobby.exe, driven by window messages from this test
// process: demo logs in, double-clicks 斗地主 › 新手房 in the game tree, and
// the room's tab shows its tables and the world's bots; the stand-in loses
// the room through its control pipe, the question that follows is answered
// "是" and the room opens again; the tab's close button asks first and
// closes it; the stand-in counted no violation.
#include "tests/lobby/room_tour.h"
#include "tests/lobby/tour.h"
#include "tests/support/mirelle_pipe.h"
#include "tests/support/unique_name.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

using namespace roomtour;

constexpr DWORD kStepMs = 30000;
constexpr int kContentId = 1002;
constexpr int kCaptionCloseId = 257;

bool WaitFor(DWORD limitMs, const std::function<bool()>& done)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > limitMs)
            return false;
        Sleep(50);
    }
    return true;
}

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

TEST(LobbyRoomTour, TheRoomOpensIsLostEnteredAgainAndClosed)
{
    const std::string folder = testsupport::NewTempFolder("lobby_room_tour_");
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(tour::CopyProgramFolder(testsupport::ProgramFolder(), folder));
    const std::string pipe = testsupport::NewMirellePipeName();
    CLobbyProcess lobby;
    ASSERT_TRUE(lobby.Start(folder, pipe));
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
}

}  // namespace
