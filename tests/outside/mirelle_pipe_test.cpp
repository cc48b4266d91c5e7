// The stand-in's control pipe: open only when the environment names a pipe
// of its form not yet in use, and each command answering as the test
// control does.
#include "outside/mirelle/include/mirelle.h"
#include "outside/mirelle/include/mirelle_test.h"
#include "tests/support/mirelle_pipe.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

using testsupport::AskMirelle;
using testsupport::kCeilingMs;

int __stdcall KeepWaiting(uint32_t, void*)
{
    return 1;
}

struct Events {
    std::atomic<uint32_t> count{0};
    std::atomic<uint32_t> last{0};
    // The tables of the last game start (13) and end (14).
    std::atomic<uint32_t> started{~0u}, ended{~0u};
};

int __stdcall CountEvent(uint32_t event, const void* data, void* context)
{
    auto* events = static_cast<Events*>(context);
    events->last = event;
    if (event == 13)
        events->started = static_cast<const MRL_EV_TABLE_DATA*>(data)->table;
    if (event == 14)
        events->ended = static_cast<const MRL_EV_TABLE_ENDED_DATA*>(data)->table;
    ++events->count;
    return 0;
}

// The rooms' online counts as the room-count enumeration gives them (they
// drift only while the world's activity runs).
int __stdcall CollectCount(uint32_t, const void* item, void* context)
{
    static_cast<std::vector<uint32_t>*>(context)->push_back(
        static_cast<const MRL_ROOM_COUNT*>(item)->online);
    return 1;
}

std::vector<uint32_t> OnlineCounts()
{
    std::vector<uint32_t> counts;
    MRL_EnumRoomPlayers(1, 0, 15000, KeepWaiting, nullptr, CollectCount, &counts);
    return counts;
}

// Runs pipe_probe.exe with MIRELLE_CONTROL_PIPE set to `variable` (null:
// unset) and the probe trying `tried`; its exit code.
DWORD RunProbe(const char* variable, const std::string& tried)
{
    SetEnvironmentVariableA(testsupport::kMirellePipeVariable, variable);
    std::string command = "mirelle_pipe_probe.exe \"" + tried + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    const BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                                        nullptr, &startup, &process);
    SetEnvironmentVariableA(testsupport::kMirellePipeVariable, nullptr);
    if (!started)
        return 0xFFFF;
    DWORD code = 0xFFFE;
    if (WaitForSingleObject(process.hProcess, kCeilingMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &code);
    else
        TerminateProcess(process.hProcess, 0xFFFE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

TEST(MirellePipe, OpensOnlyForANameOfItsFormThatIsNotInUse)
{
    const std::string name = testsupport::NewMirellePipeName();
    EXPECT_EQ(0u, RunProbe(name.c_str(), name));
    // No variable, no pipe, whatever name is tried.
    EXPECT_EQ(1u, RunProbe(nullptr, testsupport::NewMirellePipeName()));
    // Names not of the control pipe's form are refused.
    for (const std::string& bad :
         {std::string("\\\\.\\pipe\\other_1_2"), std::string("\\\\.\\pipe\\mirelle_control_1"),
          std::string("\\\\.\\pipe\\mirelle_control_1_x"),
          std::string("\\\\.\\pipe\\mirelle_control__2"),
          std::string("\\\\.\\pipe\\mirelle_control_12345678901_2")}) {
        EXPECT_EQ(1u, RunProbe(bad.c_str(), bad)) << bad;
    }
    // A name some other process already serves is not taken over.
    const std::string taken = testsupport::NewMirellePipeName();
    HANDLE held = CreateNamedPipeA(taken.c_str(), PIPE_ACCESS_DUPLEX,
                                   PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE, 4, 64, 64, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EXPECT_EQ(2u, RunProbe(taken.c_str(), taken));
    CloseHandle(held);
}

TEST(MirellePipe, CommandsAnswerAsTheTestControlDoes)
{
    const std::string name = testsupport::NewMirellePipeName();
    SetEnvironmentVariableA(testsupport::kMirellePipeVariable, name.c_str());
    MRLT_Reset();
    // A scripted entry opens the world's room without a connection.
    const MRLT_ANSWER entry{0, 1, nullptr, 0, nullptr, 0, 0};
    ASSERT_EQ(0u, MRLT_PushAnswer("MRL_EnterRoomEx", &entry));
    MRL_HOST_PORT host{0x0100007F, 7000};
    uint32_t room = 0;
    MRL_ROOM_ENTRY_ANSWER answer;
    Events events;
    ASSERT_EQ(0u, MRL_EnterRoomEx(&host, 1, 10111, -1, KeepWaiting, nullptr, CountEvent, &events,
                                  &room, &answer));
    SetEnvironmentVariableA(testsupport::kMirellePipeVariable, nullptr);

    // Not seated: no table to play at. Seated at table 4 (free at entry).
    EXPECT_EQ("none", AskMirelle(name, "game 10111 start", kCeilingMs));
    ASSERT_EQ(0u, MRL_SitdownToTable(room, 4, 0, 15000, KeepWaiting, nullptr, nullptr));

    EXPECT_EQ("ok 0", AskMirelle(name, "violations", kCeilingMs));
    // Steps of the world bring the room's bots' events.
    EXPECT_EQ("ok 0", AskMirelle(name, "step 20", kCeilingMs));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return events.count > 0; }));
    // The game at the user's table: the bots have come and got ready, but
    // without the user's ready it does not start (the bound of steps is
    // taken); then its start and end.
    EXPECT_EQ("none", AskMirelle(name, "game 10112 start", kCeilingMs));
    EXPECT_EQ("later 64", AskMirelle(name, "game 10111 start", kCeilingMs));
    ASSERT_EQ(0u, MRL_PreparedBySitdown(room, 15000, KeepWaiting, nullptr));
    EXPECT_EQ("ok 1", AskMirelle(name, "game 10111 start", kCeilingMs));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return events.started == 4; }));
    EXPECT_EQ("ok 0", AskMirelle(name, "game 10111 start", kCeilingMs));
    EXPECT_EQ("ok 3", AskMirelle(name, "game 10111 end", kCeilingMs));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return events.ended == 4; }));
    EXPECT_EQ("ok 0", AskMirelle(name, "game 10111 end", kCeilingMs));
    // A loss in a room not entered touches nothing; in 10111 it queues the
    // reason's event.
    EXPECT_EQ("ok 0", AskMirelle(name, "lose 999 0", kCeilingMs));
    EXPECT_EQ("ok 1", AskMirelle(name, "lose 10111 14", kCeilingMs));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return events.last == 27; }));
    EXPECT_EQ("ok 1", AskMirelle(name, "lose 10111 0", kCeilingMs));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return events.last == 19; }));

    // The world's own activity: on, the bots act without steps and the
    // counts drift; off, the counts stay.
    EXPECT_EQ("ok 0", AskMirelle(name, "activity 1", kCeilingMs));
    const uint32_t before = events.count;
    EXPECT_TRUE(testsupport::WaitUntil([&] { return events.count > before; }));
    const std::vector<uint32_t> first = OnlineCounts();
    bool drifted = false;
    for (int i = 0; i < 10 && !drifted; ++i)
        drifted = OnlineCounts() != first;
    EXPECT_TRUE(drifted);
    EXPECT_EQ("ok 0", AskMirelle(name, "activity 0", kCeilingMs));
    const std::vector<uint32_t> still = OnlineCounts();
    ASSERT_FALSE(still.empty());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(still, OnlineCounts());

    for (const std::string& bad :
         {std::string("activity"), std::string("activity 2"), std::string("activity 1 1"),
          std::string("lose 1"), std::string("lose x 1"),
          std::string("lose 1 2 3"), std::string("step 0"), std::string("step 1001"),
          std::string("step -1"), std::string("violations 1"), std::string("reset"),
          std::string("game"), std::string("game 10111"), std::string("game 10111 begin"),
          std::string("game x start"), std::string("game 10111 start 1"),
          std::string(300, 'a')}) {
        EXPECT_EQ("error", AskMirelle(name, bad, kCeilingMs)) << bad.substr(0, 20);
    }
    // The pipe still serves after every refusal.
    EXPECT_EQ("ok 0", AskMirelle(name, "violations", kCeilingMs));
    MRL_ExitRoom(room, 1000, nullptr, nullptr);
    MRLT_Reset();
}

}  // namespace
