// The game update before entering a room, in the real Lobby.exe: a fresh
// program folder whose world gives 斗地主 an update-server list served by the
// loopback nginx. Double-clicking 新手房 runs the update; Swapwick, waited
// for, puts the new program in place and answers 0; the room opens, with
// the game's program file replaced by the served one.
#include "tests/lobby/room_tour.h"
#include "tests/lobby/tour.h"
#include "tests/support/mirelle_pipe.h"
#include "tests/support/unique_name.h"
#include "tests/updater/net/net_test_support.h"

#include "outside/swapwick/include/swapwick_block.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

using namespace roomtour;

constexpr DWORD kStepMs = 30000;
constexpr int kContentId = 1002;

using tour::WaitFor;

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

// The built-in world's demo, 斗地主 and 新手房, the kind with `updateList`.
std::string World(const std::string& updateList)
{
    return "login 127.0.0.1 6000 登录服务器一\r\n"
           "account demo 10001 demo123 ok 快乐玩家 50000\r\n"
           "rights demo 0xA0\r\n"
           "category 1 牌类游戏\r\n"
           "kind 101 1 斗地主 games\\card\\doudizhu\\doudizhu.exe 0 " +
        updateList +
        "\r\n"
        "server 1011 101 斗地主一区 127.0.0.1 7101 1\r\n"
        "room 10111 1011 新手房 300 60 3 beans 87 底分100欢乐豆\r\n"
        "bot 90001 小明\r\n"
        "bot 90002 阿强\r\n"
        "refresh 30000\r\n"
        "roomlimit 3\r\n"
        "page home pages\\home.html\r\n"
        "page caption pages\\caption.html\r\n"
        "page logout pages\\logout.html\r\n";
}

TEST(LobbyGameUpdateTour, EnteringARoomUpdatesItsGameFirstAndOpensWithTheNewProgram)
{
    ASSERT_NE(0, ServerPort("nginx")) << "the fixture's servers are not running";
    const std::string folder = testsupport::NewTempFolder("lobby_game_update_");
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(tour::CopyProgramFolder(testsupport::ProgramFolder(), folder));
    const std::string program = folder + "games\\card\\doudizhu\\doudizhu.exe";
    const std::string before = ReadAll(program);
    ASSERT_FALSE(before.empty());
    // The installed program is an old one: written in 2000, before the
    // served file's date.
    {
        HANDLE file = CreateFileA(program.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                  0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        SYSTEMTIME old = {2000, 1, 6, 1, 0, 0, 0, 0};
        FILETIME stamp;
        SystemTimeToFileTime(&old, &stamp);
        EXPECT_TRUE(SetFileTime(file, &stamp, &stamp, &stamp));
        CloseHandle(file);
    }

    // The served program: the same one with a new tail, so it still runs
    // and shows its icon.
    const std::string tag = "gameupdatetour_" + std::to_string(GetCurrentProcessId()) + "_" +
        std::to_string(GetTickCount());
    std::string www = ServerRunFolder() + "\\www\\" + tag;
    std::replace(www.begin(), www.end(), '/', '\\');
    ASSERT_TRUE(CreateDirectoryA(www.c_str(), nullptr));
    const std::string base = "http://127.0.0.1:" + std::to_string(ServerPort("nginx")) + "/" + tag;
    const std::string served = before + "\r\n" + tag + "\r\n";
    const std::string size = std::to_string(served.size());
    ASSERT_TRUE(WriteAll(www + "\\doudizhu.exe", served));
    ASSERT_TRUE(WriteAll(www + "\\list.xml",
                         "<Wendrel Ver=\"1.0\"><Proj Name=\"ddz\" PD=\"d\"><File RURL=\"" + base +
                             "/doudizhu.exe\" RCT=\"1\" RRename=\"\" RLM=\"Mon, 01 Jan 2001 "
                             "00:00:00 GMT\" RVer=\"0\" RSize=\"" +
                             size + "\" RDSize=\"" + size +
                             "\" RU=\"0\" RDept=\"d\" LPT=\"2\" LFN=\"doudizhu.exe\" UC=\"65537\" "
                             "UM=\"7\"/></Proj></Wendrel>"));
    ASSERT_TRUE(WriteAll(www + "\\ddz.xml",
                         "<Wendrel Ver=\"1.0\" URL=\"" + base +
                             "/list.xml\" LM=\"Sat, 01 Jan 2000 00:00:00 GMT\" CT=\"1\"/>"));
    ASSERT_TRUE(WriteAll(folder + "mirelle_world.txt", World(base + "/ddz.xml")));

    const std::string record = folder + "swapwick_record.txt";
    SetEnvironmentVariableA(SWAPWICK_RECORD_VARIABLE, record.c_str());
    const std::string pipe = testsupport::NewMirellePipeName();
    CLobbyProcess lobby;
    const bool started = lobby.Start(folder, pipe);
    SetEnvironmentVariableA(SWAPWICK_RECORD_VARIABLE, nullptr);
    ASSERT_TRUE(started);
    HWND frame = lobby.LogInAsDemo();
    ASSERT_NE(nullptr, frame) << lobby.Shown();
    HWND content = GetDlgItem(frame, kContentId);
    ASSERT_NE(nullptr, content);

    HWND splitter = FindDescendant(content, "GlazelSplitter");
    ASSERT_NE(nullptr, splitter);
    RECT bar;
    GetClientRect(splitter, &bar);
    DoubleClick(splitter, POINT{2, bar.bottom / 2});
    HWND tree = nullptr;
    ASSERT_TRUE(WaitFor(kStepMs, [&] { return (tree = FindDescendant(content, "SysTreeView32")); }));
    HTREEITEM room = FindRoomItem(lobby.Handle(), tree, "斗地主", "新手房", kStepMs);
    ASSERT_NE(nullptr, room);
    RECT row = {};
    ASSERT_TRUE(ItemRect(lobby.Handle(), tree, room, &row));
    DoubleClick(tree, POINT{row.left + 4, (row.top + row.bottom) / 2});

    // The room opens once the update is in.
    EXPECT_TRUE(WaitFor(kStepMs * 2, [&] {
        return TabCount(content) == 2 && FindDescendant(content, "GlazelListCtrl");
    })) << lobby.Shown() << "\n" << ReadAll(record);
    const std::string after = ReadAll(program);
    EXPECT_TRUE(after == served) << "the program has " << after.size() << " bytes, the served one "
                                 << served.size();

    // Swapwick was waited for (it did not wait for the lobby to end), moved
    // the file and answered 0.
    const std::string steps = ReadAll(record);
    const size_t moved = steps.find("move ");
    const size_t answered = steps.find("result 0");
    EXPECT_NE(std::string::npos, moved) << steps;
    EXPECT_NE(std::string::npos, answered) << steps;
    EXPECT_LT(moved, answered) << steps;
    EXPECT_EQ(std::string::npos, steps.find("waited")) << steps;
    const std::string access = ReadAll(ServerRunFolder() + "\\nginx-access.log");
    EXPECT_NE(std::string::npos, access.find("/" + tag + "/doudizhu.exe"));
    // The caption strip names the room before the picture is taken.
    HWND caption = FindDescendant(content, "Edit", 256);
    EXPECT_TRUE(WaitFor(kStepMs, [&] {
        return caption && TextOf(caption).find("新手房") != std::string::npos;
    }));
    RECT rect;
    GetWindowRect(frame, &rect);
    EXPECT_TRUE(tour::SaveScreenPng(rect, testsupport::ArtifactPath("-updated_room.png")));

    EXPECT_EQ("ok 0", testsupport::AskMirelle(pipe, "violations", kStepMs));
    TerminateProcess(lobby.Handle(), 0);
    WaitForSingleObject(lobby.Handle(), kStepMs);
    tour::RemoveProgramFolder(folder);
}

}  // namespace
