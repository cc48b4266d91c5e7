// The room window on the real core and the Mirelle stand-in: the room is
// entered, the window made for it as the content window makes it, and the
// room's snapshot reaches it as the core delivers it, posted room calls
// included, filling its records and the player list alike.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "core/lobby/lobby_api.h"
#include "core/lobby/lobby_core.h"
#include "core/platform/lobby_events.h"
#include "core/room/room_api.h"
#include "outside/mirelle/include/mirelle_test.h"
#include "res/room_dlgs_res.h"
#include "rooms/config_dlg.h"
#include "rooms/room_wnd.h"
#include "tests/rooms/room_dlg_support.h"
#include "tests/rooms/room_theme_fixture.h"
#include "tests/support/demo_login.h"
#include "tests/support/test_window.h"
#include "tests/support/unique_name.h"
#include "tests/support/wait.h"

namespace {

const auto* g_theme = ::testing::AddGlobalTestEnvironment(new CRoomThemeEnvironment);

// The ids lead down the lobby's lists: the servers are asked for by kind 101, the rooms by server
// 1011, and room 10111 is the one entered.
constexpr uint32_t kRoom = 10111;
constexpr uint32_t kServer = 1011;
constexpr uint32_t kKind = 101;

class Frame : public CRoomFrameLink {
public:
    uint64_t GetUserRights() const override { return 0x20; }
    void FillFriendIds(CPlayerListCtrl&) override { }
};

TEST(RoomWndOnTheCore, TheRoomsSnapshotFillsTheRecordsAndTheList)
{
    testsupport::ResetQuietStandIn();
    CTestWindow window;
    ENTERED_ROOM* room = nullptr;
    // Captures `room` by reference, because the handler is installed before LC_EnterRoom fills the
    // pointer in.
    window.OnMessage([&room](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
        if (message != WM_LOBBY_EVENT)
            return false;
        *result = 1;
        // Room calls reach this window as messages and run when they are handed back to the core
        // here, so the session needs the message loop to keep turning.
        if (LobbyEventKind(wParam) == LEK_ROOM_CALL)
            LC_RunRoomCall(room, reinterpret_cast<ROOM_CALL*>(lParam));
        return true;
    });
    testsupport::LoginSetup login(window.Get(), "demo", "demo123", 1, 1, 16);
    ASSERT_EQ(LC_Login(&login.request), 0u);
    // Kinds, online counts, servers and rooms are fetched in turn before entering, each step
    // asserted. The lists themselves are not looked at; their entries belong to the caller and are
    // freed at once.
    GAME_KIND_LIST kinds{};
    ASSERT_EQ(g_core.EnumGameKinds(window.Get(), &kinds), 0u);
    free(kinds.entries);
    ASSERT_EQ(g_core.RefreshOnlineCounts(window.Get(), window.Get()), 0u);
    GAME_SERVER_LIST servers{};
    ASSERT_EQ(g_core.EnumGameServers(kKind, window.Get(), &servers), 0u);
    free(servers.entries);
    GAME_ROOM_LIST rooms{};
    ASSERT_EQ(g_core.EnumGameRooms(kServer, window.Get(), &rooms), 0u);
    free(rooms.entries);
    GAME_CFG cfg;
    ASSERT_EQ(LC_EnterRoom(kRoom, window.Get(), &room, &cfg), 0u);

    Frame frame;
    CLobbyRoomWndFactory factory(&frame);
    factory.SetProgramFolder(testsupport::ProgramFolder());
    // The empty parentheses zero the fields that are not set below. Declared before the window,
    // the record also outlives it.
    std::unique_ptr<ROOM_TAB_RECORD> record(new ROOM_TAB_RECORD());
    record->isRoom = 1;
    record->roomId = kRoom;
    record->kindId = kKind;
    record->schemaId = 3;
    record->tableCount = 60;
    record->enteredRoom = room;
    record->gameCfg = cfg;
    CTestWindow parent;
    std::unique_ptr<CLobbyRoomWnd> wnd(
        static_cast<CLobbyRoomWnd*>(factory.MakeRoomWnd(nullptr, record.get(), parent.Get())));
    const std::string sortFile = testsupport::UniqueTempPath("sort", ".ini");
    wnd->GetRightPane().GetPlayerList().SetSortFile(sortFile);
    ASSERT_TRUE(wnd->CreateRoom(parent.Get(), 1, RECT{0, 0, 1000, 600}));
    ASSERT_TRUE(wnd->BuildTables());

    // Opened last, because the core delivers the snapshot to the handle given here: the window and
    // its tables have to be there to receive it.
    ASSERT_EQ(LC_OpenRoomSession(room, window.Get(), wnd->m_hWnd), 0u);
    // The snapshot comes through the message loop, so the test pumps until the first records
    // exist.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !wnd->GetPlayers().empty(); }));
    CLobbyPlayerList& list = wnd->GetRightPane().GetPlayerList();
    EXPECT_EQ(static_cast<int>(wnd->GetPlayers().size()), list.GetItemCount());
    for (ROOM_PLAYER_REF* ref : wnd->GetPlayers()) {
        EXPECT_GE(list.FindPlayer(ref->playerId), 0) << ref->name;
        // The flag is masked out first; left in, it would upset the range comparison that follows.
        uint32_t state = ref->state & ~static_cast<uint32_t>(PLAYER_ALTERNATE);
        // Limited to players who hold their seat. Someone looking on can refer to a seat that
        // another player occupies, and there the link back would name that other player.
        if (ref->seat && state >= PLAYER_SEATED && state <= PLAYER_PLAYING) {
            EXPECT_EQ(ref, ref->seat->GetPlayer()) << ref->name;
        }
    }

    // The window drops its hold on the room first, then goes; after that the core can release the
    // room and log out. The unique_ptr deletes the window object at the end.
    wnd->DetachRoom();
    wnd->DestroyWindow();
    LC_LeaveRoom(room, window.Get());
    LC_Logout(window.Get());
    DeleteFileA(sortFile.c_str());
}

// "设置" on the real core: the dialog edits the user's options and the
// room's settings, OK applies both to the platform, and the room window
// then recolours its player list from the options.
TEST(RoomWndOnTheCore, SettingsAppliedFromTheToolbarRecolourTheList)
{
    roomdlgtest::EnteredRoom entered;
    ASSERT_NO_FATAL_FAILURE(entered.Enter());
    Frame frame;
    CLobbyRoomWndFactory factory(&frame);
    factory.SetProgramFolder(testsupport::ProgramFolder());
    std::unique_ptr<ROOM_TAB_RECORD> record(new ROOM_TAB_RECORD());
    record->isRoom = 1;
    record->roomId = kRoom;
    record->kindId = kKind;
    record->schemaId = 3;
    record->tableCount = 6;
    record->enteredRoom = entered.room;
    record->gameCfg = entered.gameCfg;
    PUBLIC_CFG options = {0, 0, RGB(10, 20, 30), RGB(40, 50, 60)};
    CTestWindow parent;
    std::unique_ptr<CLobbyRoomWnd> wnd(
        static_cast<CLobbyRoomWnd*>(factory.MakeRoomWnd(&options, record.get(), parent.Get())));
    const std::string sortFile = testsupport::UniqueTempPath("sort", ".ini");
    wnd->GetRightPane().GetPlayerList().SetSortFile(sortFile);
    ASSERT_TRUE(wnd->CreateRoom(parent.Get(), 1, RECT{0, 0, 1000, 600}));
    ASSERT_TRUE(wnd->BuildTables());
    CLobbyPlayerList& list = wnd->GetRightPane().GetPlayerList();
    // Both colours are put to 0 first, so the values checked at the end can come from nothing but
    // the applied settings.
    list.SetColor(SKIN_LC_OWN_ROW, 0);
    list.SetColor(SKIN_LC_FRIEND_ROW, 0);
    // The counters run on from earlier calls, so the test notes them now and expects exactly one
    // more of each.
    const uint32_t publicCalls = roomdlgtest::CountCalls("MRL_SetPublicCfg");
    const uint32_t gameCalls = roomdlgtest::CountCalls("MRL_SetGameCfg");

    int configs = 0;
    {
        roomdlgtest::ModalScript script(nullptr, [&](CDialog* shown) {
            // The script may be handed some other dialog; the cast then gives null and that one is
            // left alone.
            auto* config = dynamic_cast<CConfigDlg*>(shown);
            if (!config)
                return;
            ++configs;
            // Calls from friends only, then OK.
            HWND page = config->GetPage().m_hWnd;
            // BM_CLICK makes the button act as if pressed, including the notification to its page,
            // which setting the check mark alone would not send.
            SendMessageA(GetDlgItem(page, IDC_CFG_CALL_FRIENDS), BM_CLICK, 0, 0);
            config->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
        // Returns when the modal dialog has closed and its result has been applied, so the checks
        // can follow without pumping.
        SendMessageA(wnd->GetLeftPane().m_hWnd, WM_COMMAND,
                     MAKEWPARAM(CLobbyRoomLeftPane::kSettingsCommand, BN_CLICKED), 0);
    }
    EXPECT_EQ(1, configs);
    // The factory was given the address of `options`, so the choice shows up in this very
    // variable.
    EXPECT_EQ(1, options.callMode) << "the user's options edited in place";
    EXPECT_EQ(publicCalls + 1, roomdlgtest::CountCalls("MRL_SetPublicCfg"));
    EXPECT_EQ(gameCalls + 1, roomdlgtest::CountCalls("MRL_SetGameCfg"));
    // The dialog left the colours alone, so the list must now show the two the options started
    // with.
    EXPECT_EQ(RGB(10, 20, 30), list.GetColor(SKIN_LC_OWN_ROW));
    EXPECT_EQ(RGB(40, 50, 60), list.GetColor(SKIN_LC_FRIEND_ROW));

    wnd->DetachRoom();
    wnd->DestroyWindow();
    // Comes after the window is gone, since the record still points to this room.
    entered.Leave();
    DeleteFileA(sortFile.c_str());
}

}  // namespace
