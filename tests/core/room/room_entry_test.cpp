// Room entry: the host table of a server, the game paths inside the program
// folder, the Tollan search and its stand-in, and entering a room of the
// stand-in's world through the lobby session.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/lobby/lobby_core.h"
#include "core/platform/lobby_events.h"
#include "core/base/result_codes.h"
#include "core/base/program_folder.h"
#include "core/room/room_entry.h"
#include "core/room/room_paths.h"
#include "outside/mirelle/include/mirelle_test.h"
#include "tests/support/demo_login.h"
#include "tests/support/test_window.h"
#include "tests/support/unique_name.h"

namespace {

// ---- Host table ----

TEST(RoomHostTable, MainAddressThenAtMostSixteenAlternatesAllWithThePort)
{
    // alternates is the count the server record claims; expected is the number of hosts built, the
    // main address included.
    struct Case {
        uint32_t alternates;
        uint32_t expected;
    };
    // A claimed count of 40 is held to 16 alternates, so the result is 16 + 1 = 17, as for a count
    // of 16.
    for (const Case c : {Case{0, 1}, Case{3, 4}, Case{16, 17}, Case{40, 17}}) {
        SCOPED_TRACE(c.alternates);
        MRL_GAME_SERVER server{};
        server.address = 0x0A00000A;
        // The two bytes differ, so a port swapped on the way would come out as 0x1234 and fail the
        // check.
        server.port = 0x3412;
        server.alternateCount = c.alternates;
        // All sixteen alternates are filled whatever the claimed count. With a count of 3, a table
        // that took more than three of them would show a nonzero address at index 4.
        for (uint32_t i = 0; i < 16; ++i) {
            const uint32_t a = 0x0B000000u + i;
            memcpy(reinterpret_cast<uint8_t*>(&server.alternates) + 4 * i, &a, 4);
        }
        HOST_PORT hosts[kRoomHostTableSize];
        // Filled with a nonzero pattern so that the last loop shows the unused entries being
        // cleared, not just left alone.
        memset(hosts, 0xEE, sizeof(hosts));
        ASSERT_EQ(BuildRoomHostTable(server, hosts), c.expected);
        EXPECT_EQ(hosts[0].address, 0x0A00000Au);
        for (uint32_t i = 0; i < c.expected; ++i) {
            EXPECT_EQ(hosts[i].port, 0x3412);
            if (i > 0) {
                // The main address takes index 0, which shifts the alternates by one: hosts[1]
                // holds alternate 0, 0x0B000000.
                EXPECT_EQ(hosts[i].address, 0x0B000000u + i - 1);
            }
        }
        for (uint32_t i = c.expected; i < kRoomHostTableSize; ++i) {
            EXPECT_EQ(hosts[i].address, 0u);
        }
    }
}

// The three records form a chain: the room names server 50 and that server names kind 500. Each
// refused call breaks one link or leaves out one part while the rest stays valid.
TEST(RoomEntryRequest, MissingOrMismatchedRecordsAreRefused)
{
    MRL_GAME_ROOM room{};
    room.roomId = 5;
    room.serverId = 50;
    MRL_GAME_SERVER server{};
    server.serverId = 50;
    server.kindId = 500;
    server.address = 0x0100007F;
    MRL_GAME_KIND kind{};
    kind.kindId = 500;
    strcpy(kind.programPath, "games\\g\\g.exe");
    // Copies that differ in their id alone, so a refusal can come from nothing but the broken
    // link.
    MRL_GAME_SERVER otherServer = server;
    otherServer.serverId = 51;
    MRL_GAME_KIND otherKind = kind;
    otherKind.kindId = 501;
    HOST_PORT hosts[kRoomHostTableSize];
    ENTER_ROOM_REQUEST request;
    ENTERED_ROOM* slot = nullptr;
    EXPECT_EQ(PrepareEnterRoom(nullptr, &server, &kind, nullptr, nullptr, &slot, hosts, &request),
              LR_ROOM_INIT_FAILED);
    EXPECT_EQ(PrepareEnterRoom(&room, nullptr, &kind, nullptr, nullptr, &slot, hosts, &request),
              LR_ROOM_INIT_FAILED);
    EXPECT_EQ(PrepareEnterRoom(&room, &server, nullptr, nullptr, nullptr, &slot, hosts, &request),
              LR_ROOM_INIT_FAILED);
    EXPECT_EQ(
        PrepareEnterRoom(&room, &otherServer, &kind, nullptr, nullptr, &slot, hosts, &request),
        LR_ROOM_INIT_FAILED);
    EXPECT_EQ(
        PrepareEnterRoom(&room, &server, &otherKind, nullptr, nullptr, &slot, hosts, &request),
        LR_ROOM_INIT_FAILED);
    // The ids match here; a server without an address is refused all the same.
    MRL_GAME_SERVER noAddress = server;
    noAddress.address = 0;
    EXPECT_EQ(PrepareEnterRoom(&room, &noAddress, &kind, nullptr, nullptr, &slot, hosts, &request),
              LR_ROOM_INIT_FAILED);
    // The same records unaltered are accepted, which shows that the refusals above came from the
    // altered argument. No alternates are set, so the host count is 1.
    ASSERT_EQ(PrepareEnterRoom(&room, &server, &kind, nullptr, nullptr, &slot, hosts, &request),
              LR_OK);
    EXPECT_EQ(request.roomId, 5u);
    EXPECT_EQ(request.hostCount, 1u);
    EXPECT_STREQ(request.programPath, "games\\g\\g.exe");
    // The request keeps the address of the caller's slot, so the slot has to stay alive as long as
    // the request is used.
    EXPECT_EQ(request.roomSlot, &slot);
}

// ---- Game paths ----

const std::string kLongName = std::string(250, 'a') + ".exe";

// Covers both the accepted path with its library candidates and the kind of refusal; a refused
// path leaves program and library list empty.
TEST(GamePaths, ResolvedInsideTheProgramFolderOnly)
{
    const std::string pf = "C:\\lobby\\";
    // libraries is compared as an ordered list: the game's own folder first, then the folder
    // "common" beside it.
    struct Case {
        const char* relative;
        uint32_t result;
        const char* program;
        std::vector<std::string> libraries;
    };
    // Forward slashes come out as backslashes. A component of dots alone is refused even where the
    // path would stay inside, as in games\.\g.exe, and so is an empty component. The long name has
    // 254 characters, 263 with the folder in front.
    const std::vector<Case> cases = {
        {"games\\card\\doudizhu\\doudizhu.exe",
         GAME_PATH_OK,
         "C:\\lobby\\games\\card\\doudizhu\\doudizhu.exe",
         {"C:\\lobby\\games\\card\\doudizhu\\Tollan.dll",
          "C:\\lobby\\games\\card\\common\\Tollan.dll"}},
        {"chess/xiangqi.exe",
         GAME_PATH_OK,
         "C:\\lobby\\chess\\xiangqi.exe",
         {"C:\\lobby\\chess\\Tollan.dll", "C:\\lobby\\common\\Tollan.dll"}},
        // In the program folder itself: no parent folder is searched.
        {"game.exe", GAME_PATH_OK, "C:\\lobby\\game.exe", {"C:\\lobby\\Tollan.dll"}},
        // A double-byte name whose second byte is a backslash.
        {"\x81\x5c\\g.exe",
         GAME_PATH_OK,
         "C:\\lobby\\\x81\x5c\\g.exe",
         {"C:\\lobby\\\x81\x5c\\Tollan.dll", "C:\\lobby\\common\\Tollan.dll"}},
        {"..\\evil.exe", GAME_PATH_LEAVES, "", {}},
        {"games\\..\\..\\evil.exe", GAME_PATH_LEAVES, "", {}},
        {"games/../../evil.exe", GAME_PATH_LEAVES, "", {}},
        {"games\\.\\g.exe", GAME_PATH_LEAVES, "", {}},
        {"games\\...\\g.exe", GAME_PATH_LEAVES, "", {}},
        {"games\\\\g.exe", GAME_PATH_LEAVES, "", {}},
        {"C:\\Windows\\evil.exe", GAME_PATH_ABSOLUTE, "", {}},
        {"\\Windows\\evil.exe", GAME_PATH_ABSOLUTE, "", {}},
        {"\\\\server\\share\\evil.exe", GAME_PATH_ABSOLUTE, "", {}},
        {"games\\g:stream.exe", GAME_PATH_BAD_NAME, "", {}},
        {"games\\g?.exe", GAME_PATH_BAD_NAME, "", {}},
        {"games\\", GAME_PATH_EMPTY, "", {}},
        {"", GAME_PATH_EMPTY, "", {}},
        {nullptr, GAME_PATH_EMPTY, "", {}},
        {kLongName.c_str(), GAME_PATH_TOO_LONG, "", {}},
    };
    for (const Case& c : cases) {
        // Null is one of the inputs, so the trace needs a text of its own for it.
        SCOPED_TRACE(c.relative ? c.relative : "(null)");
        GAME_PATHS paths;
        EXPECT_EQ(ResolveGamePaths(pf, c.relative, &paths), c.result);
        EXPECT_EQ(paths.program, c.program);
        EXPECT_EQ(paths.levelLibrary, c.libraries);
    }
}

// ---- The Tollan search ----

std::string Folder()
{
    return ProgramFolder();
}

// The program folder of the Tollan cases: a folder of this process, so that
// no other test process copies into it or holds its libraries loaded.
std::string& CasesFolder()
{
    // Handed out by reference, so the suite's setup can assign the folder and its teardown can
    // clear it.
    static std::string folder;
    return folder;
}

// Copies a built file from the program folder to a place inside the cases'
// folder.
bool CopyInto(const std::string& from, const std::string& relative)
{
    // The parts are joined without a separator, so the folder must end in a backslash. The search
    // starts behind it and creates each missing level below: tollan_cases, then tollan_cases\a,
    // then tollan_cases\a\game.
    const std::string to = CasesFolder() + relative;
    for (size_t at = to.find('\\', CasesFolder().size()); at != std::string::npos;
         at = to.find('\\', at + 1))
        CreateDirectoryA(to.substr(0, at).c_str(), nullptr);
    // The results of CreateDirectoryA are ignored, since a folder may exist already; one that
    // could not be made shows here as a failed copy. TRUE refuses to overwrite an existing file.
    return CopyFileA((Folder() + from).c_str(), to.c_str(), TRUE) != FALSE;
}

// The library copies are made once for the whole suite and shared by its tests, which must not
// change them.
class TollanSearch : public ::testing::Test {
protected:
    // Windows does not delete the file of a loaded library, so a test has to free the copies it
    // loaded before this runs.
    static void TearDownTestSuite()
    {
        testsupport::RemoveFolderTree(CasesFolder());
        CasesFolder().clear();
    }
    static void SetUpTestSuite()
    {
        CasesFolder() = testsupport::NewTempFolder("tollan_cases");
        // Stops before the copying: with an empty folder the targets would be relative paths and
        // land in the current directory.
        ASSERT_FALSE(CasesFolder().empty());
        // game folder | common of the group | missing | a library without the export
        ASSERT_TRUE(CopyInto("Tollan.dll", "tollan_cases\\a\\game\\Tollan.dll"));
        ASSERT_TRUE(CopyInto("Tollan.dll", "tollan_cases\\b\\common\\Tollan.dll"));
        // A genuine library under the other name: it can be loaded, so the search fails at the
        // lookup of the export and not at the load.
        ASSERT_TRUE(CopyInto("libgcc_s_dw2-1.dll", "tollan_cases\\d\\game\\Tollan.dll"));
    }
};

// Four game folders: a has the library beside the game, b in the common folder, c has none, and d
// has one that cannot be used. Both c and d must end without module and function.
TEST_F(TollanSearch, FoundInTheGameFolderOrItsCommonFolderElseNoLevels)
{
    struct Case {
        const char* program;
        const char* loadedFrom;  // null: nothing kept
    };
    const Case cases[] = {
        {"tollan_cases\\a\\game\\a.exe", "tollan_cases\\a\\game\\Tollan.dll"},
        {"tollan_cases\\b\\game\\b.exe", "tollan_cases\\b\\common\\Tollan.dll"},
        {"tollan_cases\\c\\game\\c.exe", nullptr},
        {"tollan_cases\\d\\game\\d.exe", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        GAME_PATHS paths;
        ASSERT_EQ(ResolveGamePaths(CasesFolder(), c.program, &paths), GAME_PATH_OK);
        // Nonnull start values prove that LoadLevelLibrary itself writes the nulls when it finds
        // nothing.
        HMODULE module = reinterpret_cast<HMODULE>(1);
        LEVEL_INFO_PROC level = reinterpret_cast<LEVEL_INFO_PROC>(1);
        LoadLevelLibrary(paths, &module, &level);
        if (!c.loadedFrom) {
            EXPECT_EQ(module, nullptr);
            EXPECT_EQ(level, nullptr);
            // A library without the export is not left loaded.
            EXPECT_EQ(
                GetModuleHandleA((CasesFolder() + "tollan_cases\\d\\game\\Tollan.dll").c_str()),
                nullptr);
            continue;
        }
        ASSERT_NE(module, nullptr);
        char path[MAX_PATH];
        // Asks the system for the file the module came from, which tells the copies apart although
        // they share a file name. The comparison ignores case, as Windows paths do.
        GetModuleFileNameA(module, path, MAX_PATH);
        EXPECT_EQ(lstrcmpiA(path, (CasesFolder() + c.loadedFrom).c_str()), 0) << path;
        // 99 lies outside the accepted range below 8, so the check fails if the function does not
        // write the level.
        uint32_t n = 99;
        ASSERT_NE(level, nullptr);
        EXPECT_NE(level(&n, 5000, 1), nullptr);
        EXPECT_LT(n, 8u);
        // The caller owns the loaded module; left loaded, it would keep the suite's teardown from
        // deleting the file.
        FreeLibrary(module);
    }
}

TEST_F(TollanSearch, StandInLevelsAndIcons)
{
    HMODULE module = LoadLibraryA("Tollan.dll");
    ASSERT_NE(module, nullptr);
    auto level = reinterpret_cast<LEVEL_INFO_PROC>(
        reinterpret_cast<void*>(GetProcAddress(module, "GetLevelInfo")));
    // The calling convention and the parameters must match the export, as GetProcAddress returns
    // an untyped address and the compiler cannot check them.
    typedef HICON(__stdcall * ICON_PROC)(uint32_t, uint8_t, uint32_t, uint32_t);
    auto icon = reinterpret_cast<ICON_PROC>(
        reinterpret_cast<void*>(GetProcAddress(module, "GetGameLevelIcon")));
    ASSERT_NE(level, nullptr);
    ASSERT_NE(icon, nullptr);

    // Levels rise with the amount; score and bean rooms have titles of their own.
    uint32_t low = 0, high = 0, beansLevel = 0;
    // The titles are copied into strings at once, so the comparisons do not depend on how long the
    // returned text stays valid.
    const std::string lowTitle = level(&low, 0, 0);
    const std::string highTitle = level(&high, 200000, 0);
    const std::string beanTitle = level(&beansLevel, 200000, 1);
    EXPECT_LT(low, high);
    EXPECT_NE(lowTitle, highTitle);
    EXPECT_NE(highTitle, beanTitle);
    // Starts at 9 so that the expected 0 must have been written: a negative amount gives the
    // lowest level and still a title.
    uint32_t negative = 9;
    EXPECT_NE(level(&negative, -50, 0), nullptr);
    EXPECT_EQ(negative, 0u);

    // One icon per kind, attribute, room type and level; the same one when
    // asked again (the library keeps it); none outside the tables.
    HICON a = icon(0, 0, 3, 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(icon(0, 0, 3, 1), a);
    EXPECT_NE(icon(1, 0, 3, 1), a);
    EXPECT_NE(icon(0, 1, 3, 1), a);
    ICONINFO info;
    ASSERT_TRUE(GetIconInfo(a, &info));
    BITMAP bm;
    GetObjectA(info.hbmColor, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 16);
    // GetIconInfo makes new bitmaps that the caller must delete. The icon itself belongs to the
    // library and is not destroyed here.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    // Kinds 0 and 1 gave icons above, kind 2 gives none; room type 3 has one, 8 does not.
    EXPECT_EQ(icon(2, 0, 3, 1), nullptr);
    EXPECT_EQ(icon(0, 0, 8, 1), nullptr);
    FreeLibrary(module);
}

// ---- Entering a room of the stand-in's world ----

class LobbyWindow : public CTestWindow {
public:
    // The handler captures this and reads stillWanted at each message, so a test can change the
    // answer after construction. The object must therefore stay where it was built.
    LobbyWindow()
    {
        OnMessage([this](UINT message, WPARAM w, LPARAM, LRESULT* result) {
            if (message != WM_LOBBY_EVENT)
                return false;
            *result = LobbyEventKind(w) == LEK_STILL_WANTED ? stillWanted : 1;
            return true;
        });
    }
    // The answer to LEK_STILL_WANTED; a test sets it to 0 to have a waiting call given up.
    LRESULT stillWanted = 1;
};

class RoomEntry : public ::testing::Test {
protected:
    // The order matters: login comes first, and the counts bring in bare records that the
    // enumeration for kind 101 then completes. Servers of other kinds stay bare, which the refusal
    // test relies on.
    void SetUp() override
    {
        testsupport::ResetQuietStandIn();
        testsupport::LoginSetup login(window.Get());
        ASSERT_EQ(core.Login(&login.request), 0u);
        GAME_KIND_LIST kinds{};
        ASSERT_EQ(core.EnumGameKinds(window.Get(), &kinds), 0u);
        free(kinds.entries);
        // The room-count refresh enters servers and rooms with their ids only;
        // the server enumeration then brings the full records of kind 101.
        ASSERT_EQ(core.RefreshOnlineCounts(window.Get(), window.Get()), 0u);
        GAME_SERVER_LIST servers101{};
        ASSERT_EQ(core.EnumGameServers(101, window.Get(), &servers101), 0u);
        // Each server entry owns a room list of its own, which has to be freed before the array
        // that holds the pointers.
        for (uint32_t i = 0; i < servers101.count; ++i)
            free(servers101.entries[i].rooms.entries);
        free(servers101.entries);
    }
    void TearDown() override
    {
        // The exit needs room->link, so it comes before the record is freed. Tests whose entries
        // are refused leave room null and skip this.
        if (room) {
            core.ExitRoom(room->link, 0, 0);
            FreeEnteredRoom(room);
        }
        core.Logout(window.Get());
        MRLT_Reset();
    }

    LobbyWindow window;
    CLobbyCore core;
    // An entered room's link keeps a pointer to this sink, so it has to outlive the room; as a
    // fixture member it does.
    CNetCallSink events;
    ENTERED_ROOM* room = nullptr;
};

TEST_F(RoomEntry, EntersThroughTheServerAndBuildsTheRecord)
{
    MRLT_LOG_ENTRY e;
    GAME_CFG cfg;
    // The fill shows that EnterRoom writes the configuration: without a saved password the text
    // must come back empty, not as 0x55 bytes.
    memset(&cfg, 0x55, sizeof(cfg));
    // Marks the end of the log so far, so the search below skips the calls made by SetUp.
    const uint32_t first = MRLT_GetLogCount();
    ASSERT_EQ(core.EnterRoom(10111, &room, &events, window.Get(), &cfg), 0u);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->roomId, 10111u);
    EXPECT_EQ(room->reentry, 0u);
    EXPECT_EQ(room->ticket.words[0], 0u);
    EXPECT_EQ(room->ownTablePassword, 0u);
    EXPECT_STREQ(cfg.sitdownPassword, "");
    EXPECT_EQ(std::string(room->programPath), Folder() + "games\\card\\doudizhu\\doudizhu.exe");
    ASSERT_NE(room->roomInfo, nullptr);
    EXPECT_EQ(room->roomInfo->roomId, 10111u);
    // The library of the group's common folder (none in the game's own),
    // installed there by the build.
    ASSERT_NE(room->tollan, nullptr);
    EXPECT_NE(room->levelInfo, nullptr);
    ASSERT_NE(room->link, nullptr);
    // The link points back to the record and to the caller's sink, so events can reach both.
    EXPECT_EQ(room->link->events->room, room);
    EXPECT_EQ(room->link->events->eventSink, &events);
    bool found = false;
    for (uint32_t i = first; i < MRLT_GetLogCount(); ++i) {
        ASSERT_TRUE(MRLT_GetLogEntry(i, &e));
        if (strcmp(e.function, "MRL_EnterRoomEx") != 0)
            continue;
        found = true;
        EXPECT_EQ(e.args[2], 10111u);
        EXPECT_EQ(e.timeLimit, -1);
        // The network call runs on a thread other than the caller's.
        EXPECT_NE(e.threadId, GetCurrentThreadId());
    }
    // Without this the loop would also pass if the call had not been logged at all.
    EXPECT_TRUE(found);

    // Save a sit-down password; the next entry carries it.
    GAME_CFG withPassword{};
    strcpy(withPassword.sitdownPassword, "secret");
    withPassword.sameAddressLimit = 3;
    withPassword.option = 1;
    // Saved while the room is still entered, since the call takes the record; the room is then
    // left and entered again to read the values back.
    ASSERT_EQ(core.SetGameCfg(0, room, &withPassword, window.Get()), 0u);
    core.ExitRoom(room->link, 0, 0);
    FreeEnteredRoom(room);
    // Cleared before the next entry: if that one failed, TearDown would otherwise release the
    // freed record again.
    room = nullptr;
    ASSERT_EQ(core.EnterRoom(10111, &room, &events, window.Get(), &cfg), 0u);
    EXPECT_STREQ(cfg.sitdownPassword, "secret");
    EXPECT_EQ(cfg.sameAddressLimit, 3u);
    EXPECT_EQ(cfg.option, 1u);
    EXPECT_EQ(room->ownTablePassword, 1u);
}

TEST_F(RoomEntry, AGameStillRunningComesBackWithItsTicketAndMode)
{
    MRL_ROOM_ENTRY_ANSWER answer{};
    answer.gameRunning = 1;
    answer.ticket = MRL_SEAT_TICKET{{1, 2, 3, 4}};
    answer.valueA = 7;
    answer.valueB = 8;
    answer.mode = 4;
    MRLT_ANSWER a{0, 0, &answer, sizeof(answer), nullptr, 0, 0};
    MRLT_PushAnswer("MRL_EnterRoomEx", &a);
    GAME_CFG cfg;
    ASSERT_EQ(core.EnterRoom(10111, &room, &events, window.Get(), &cfg), 0u);
    EXPECT_EQ(room->reentry, 1u);
    EXPECT_EQ(room->ticket.words[3], 4u);
    EXPECT_EQ(room->entryValueA, 7u);
    EXPECT_EQ(room->entryValueB, 8u);
    // The answer's mode 4 is stored as 3, by the mapping checked in the table below.
    EXPECT_EQ(room->entryMode, 3u);
    // Pairs of answered and stored mode: 0, 1 and 2 stay as they are, 4 becomes 3, and the tested
    // values 3 and 9 fall back to 0.
    const uint32_t modes[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {4, 3}, {9, 0}};
    for (const auto& m : modes) {
        EXPECT_EQ(MapEntryMode(m[0]), m[1]);
    }
}

TEST_F(RoomEntry, UnknownRoomsRefusalsAndCancelLeaveNoRecord)
{
    GAME_CFG cfg;
    // A marker that is compared but not dereferenced: it must survive every failed entry, which
    // shows that the caller's slot is left alone.
    ENTERED_ROOM* untouched = reinterpret_cast<ENTERED_ROOM*>(0x1234);
    ENTERED_ROOM* slot = untouched;
    // A room known from the counts only (its server's record carries no
    // address and no kind), and no room at all.
    EXPECT_EQ(core.EnterRoom(10211, &slot, &events, window.Get(), &cfg), LR_ROOM_INIT_FAILED);
    EXPECT_EQ(core.EnterRoom(99999, &slot, &events, window.Get(), &cfg), LR_ROOM_INIT_FAILED);
    // A refusal by the network call itself: its code 265 has to come back translated by
    // MapNetError.
    MRLT_ANSWER full{265, 0, nullptr, 0, nullptr, 0, 0};
    MRLT_PushAnswer("MRL_EnterRoomEx", &full);
    EXPECT_EQ(core.EnterRoom(10111, &slot, &events, window.Get(), &cfg), MapNetError(265));
    MRLT_ANSWER slow{0, MRLT_UNTIL_ABANDONED, nullptr, 0, nullptr, 0, 0};
    MRLT_PushAnswer("MRL_EnterRoomEx", &slow);
    // Set just before the last entry. That call gets no answer until it is abandoned, so the
    // window's 0 is what ends the wait, and the result is a cancel rather than a network error.
    window.stillWanted = 0;
    EXPECT_EQ(core.EnterRoom(10111, &slot, &events, window.Get(), &cfg), LR_CANCELLED);
    EXPECT_EQ(slot, untouched);
}

}  // namespace
