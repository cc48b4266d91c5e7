// Room events per second through the room window, next to the same events
// through a hidden window, in one run (bench/room_window_bench.py runs it
// under Xvfb). Both rooms hold 2,000 players and take one burst of 4,000
// events from the Mirelle stand-in's event thread through the room session
// and its store: players sitting down, getting ready and leaving their
// seats, chat lines and value changes. The hidden window only counts its
// notifications; the room window (667 three-seat tables) applies them to
// its records, seats and player list and repaints its tables, and its
// figure runs until that repaint has been done. Target: at least half the
// hidden window's rate.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/program_folder.h"
#include "core/platform/lobby_events.h"
#include "core/room/room_api.h"
#include "core/room/room_session.h"
#include "outside/mirelle/include/mirelle_records.h"
#include "outside/mirelle/include/mirelle_test.h"
#include "rooms/room_wnd.h"
#include "shell/controls/skin_images.h"
#include "shell/skin_engine.h"

namespace {

constexpr uint32_t kRoomId = 10111;
constexpr uint32_t kPlayers = 2000;
constexpr uint32_t kTables = (kPlayers + 2) / 3;
constexpr uint32_t kEvents = 4000;

typedef std::chrono::steady_clock Clock;

CRoomSession g_hiddenSession;
ENTERED_ROOM* g_hiddenRoom = nullptr;

LRESULT CALLBACK HiddenProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_LOBBY_EVENT)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    if (LobbyEventKind(wParam) == LEK_ROOM_CALL)
        g_hiddenSession.RunRoomCall(g_hiddenRoom, reinterpret_cast<ROOM_CALL*>(lParam));
    return 1;
}

class Frame : public CRoomFrameLink {
public:
    uint64_t GetUserRights() const override { return 0x21; }
    void FillFriendIds(CPlayerListCtrl&) override { }
};

void Pump(uint32_t until)
{
    while (MRLT_GetDeliveredEvents() < until) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
}

ENTERED_ROOM* NewRoom(HWND window)
{
    auto* room = new ENTERED_ROOM();
    room->queuedActions = new ROOM_ACTION_LIST();
    room->roomWindow = window;
    room->roomId = kRoomId;
    room->handOffEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    return room;
}

// Enters, delivers the snapshot, then queues the mix held and releases it;
// the seconds from the release until every event was delivered and
// `finish` returned. Negative when the room could not be entered.
template <typename Finish>
double RunBurst(CRoomSession& session, ENTERED_ROOM* room, Finish finish)
{
    session.SetUserId(10001);
    session.Store().Init(room);
    MRLT_ANSWER answer{0, 0, nullptr, 0, nullptr, 0, 0};
    MRLT_PushAnswer("MRL_EnterRoomEx", &answer);
    HOST_PORT host{0x0100007F, 7101};
    MRL_ROOM_ENTRY_ANSWER entry;
    if (session.EnterRoomEx(&host, 1, kRoomId, -1, 0, &session, room, &room->link, &entry) != 0)
        return -1;
    const uint32_t handle = room->link->roomHandle;
    const uint32_t delivered = MRLT_GetDeliveredEvents();
    std::vector<MRL_ROOM_PLAYER> players(kPlayers);
    for (uint32_t i = 0; i < kPlayers; ++i) {
        MRL_ROOM_PLAYER& p = players[i];
        memset(&p, 0, sizeof(p));
        p.id = i == 0 ? 0 : 100000 + i;
        std::snprintf(p.name, sizeof(p.name), "玩家%u", i);
        p.beans = 1000 + i;
        p.table = ~0u;
        p.seat = ~0u;
    }
    MRL_EV_SNAPSHOT_DATA snapshot{kRoomId, static_cast<uint16_t>(kPlayers), nullptr, kPlayers};
    MRLT_PushRoomEvent(handle, MRL_EV_SNAPSHOT, &snapshot, sizeof(snapshot), players.data(),
                       static_cast<uint32_t>(players.size() * sizeof(MRL_ROOM_PLAYER)),
                       offsetof(MRL_EV_SNAPSHOT_DATA, entries));
    Pump(delivered + 1);
    if (!room->active)
        return -1;
    MRLT_HoldRoomEvents(1);
    std::vector<bool> seated(kPlayers, false);
    MRL_CHAT_LINE line{};
    std::strcpy(line.sender, "玩家7");
    std::strcpy(line.text, "快点出牌吧。");
    for (uint32_t i = 0; i < kEvents; ++i) {
        const uint32_t n = 1 + (i * 7919) % (kPlayers - 1);
        const uint64_t id = 100000 + n;
        if (i % 10 == 3) {
            MRL_EV_CHAT_DATA d{kRoomId, 0, nullptr, 1};
            MRLT_PushRoomEvent(handle, MRL_EV_CHAT_TEXT, &d, sizeof(d), &line, sizeof(line),
                               offsetof(MRL_EV_CHAT_DATA, lines));
        } else if (i % 10 == 7) {
            MRL_PLAYER_VALUE_CHANGE v{};
            v.playerId = id;
            v.score = 1;
            v.beans = -10;
            MRL_EV_VALUES_DATA d{kRoomId, nullptr, 1};
            MRLT_PushRoomEvent(handle, MRL_EV_VALUES_ADD, &d, sizeof(d), &v, sizeof(v),
                               offsetof(MRL_EV_VALUES_DATA, entries));
        } else if (!seated[n]) {
            seated[n] = true;
            MRL_EV_SEAT_DATA d{kRoomId, n / 3, n % 3, id};
            MRLT_PushRoomEvent(handle, MRL_EV_PLAYER_SIT, &d, sizeof(d), nullptr, 0, 0);
        } else if (i % 2 == 0) {
            MRL_EV_PLAYER_DATA d{kRoomId, id};
            MRLT_PushRoomEvent(handle, MRL_EV_PLAYER_READY, &d, sizeof(d), nullptr, 0, 0);
        } else {
            seated[n] = false;
            MRL_EV_PLAYER_DATA d{kRoomId, id};
            MRLT_PushRoomEvent(handle, MRL_EV_LEAVE_TABLE, &d, sizeof(d), nullptr, 0, 0);
        }
    }
    const Clock::time_point start = Clock::now();
    MRLT_HoldRoomEvents(0);
    Pump(delivered + 1 + kEvents);
    finish();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    session.ExitRoom(room->link, 0, 0);
    room->link = nullptr;
    return seconds;
}

}  // namespace

int main()
{
    MRLT_Reset();
    // The peer: a hidden window that only counts.
    WNDCLASSA wc = {};
    wc.lpfnWndProc = HiddenProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "RoomWindowEventsBenchHidden";
    RegisterClassA(&wc);
    HWND hidden = CreateWindowExA(0, wc.lpszClassName, "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                  nullptr, nullptr, wc.hInstance, nullptr);
    g_hiddenRoom = NewRoom(hidden);
    const double hiddenSeconds = RunBurst(g_hiddenSession, g_hiddenRoom, [] { });
    g_hiddenSession.ReleaseRoom(g_hiddenRoom);
    DestroyWindow(hidden);
    if (hiddenSeconds <= 0) {
        std::printf("the hidden window's room could not be entered\n");
        return 1;
    }

    // The room window on the room session the LC_ functions use.
    const std::string folder = ProgramFolder();
    static CSkinEngine engine;
    if (!engine.Load((folder + "Glazel.dll").c_str()) ||
        !engine.Start((folder + "SkinTheme\\basic\\Skin.xml").c_str())) {
        std::printf("the skin engine could not start\n");
        return 1;
    }
    SetSkinImageEngine(&engine);
    HWND top = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                               0, 0, 1000, 700, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    Frame link;
    CLobbyRoomWndFactory factory(&link);
    factory.SetProgramFolder(folder);
    ROOM_TAB_RECORD record = {};
    record.isRoom = 1;
    record.roomId = kRoomId;
    record.kindId = 101;
    record.schemaId = 3;
    record.tableCount = kTables;
    record.roomMode = 1;
    std::string game = folder + "games\\card\\ddz\\ddz.exe";
    lstrcpynA(record.programPath, game.c_str(), sizeof record.programPath);
    ENTERED_ROOM* entered = NewRoom(nullptr);
    record.enteredRoom = entered;
    PUBLIC_CFG options = {0, 0, RGB(255, 243, 196), RGB(226, 244, 226)};
    auto* room = static_cast<CLobbyRoomWnd*>(factory.MakeRoomWnd(&options, &record, top));
    char sortFile[MAX_PATH];
    char tempFolder[MAX_PATH];
    GetTempPathA(MAX_PATH, tempFolder);
    snprintf(sortFile, sizeof sortFile, "%sroom_events_bench_%lu_sort.ini", tempFolder, GetCurrentProcessId());
    room->GetRightPane().GetPlayerList().SetSortFile(sortFile);
    if (!top || !room->CreateRoom(top, 1, RECT{0, 0, 1000, 700}) || !room->BuildTables()) {
        std::printf("the room window could not be made\n");
        return 1;
    }
    room->MoveWindow(0, 0, 1000, 700);
    room->ShowWindow(SW_SHOW);
    entered->roomWindow = room->m_hWnd;
    // The whole window is painted again at the end: the player list paints
    // a burst's last changes by its timer, so an update region alone could
    // leave them out.
    const double roomSeconds = RunBurst(g_room, entered, [room] {
        RedrawWindow(room->m_hWnd, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        GdiFlush();
    });
    size_t seatedRecords = 0;
    for (ROOM_PLAYER_REF* ref : room->GetPlayers())
        seatedRecords += ref->seat != nullptr;
    const size_t records = room->GetPlayers().size();
    room->DetachRoom();
    g_room.ReleaseRoom(entered);
    room->DestroyWindow();
    delete room;
    DestroyWindow(top);
    DeleteFileA(sortFile);
    SetSkinImageEngine(nullptr);
    engine.Shutdown();
    engine.Unload();
    if (roomSeconds <= 0 || records != kPlayers) {
        std::printf("the room window's room was not filled (%u records)\n", static_cast<unsigned>(records));
        return 1;
    }
    const double hiddenRate = kEvents / hiddenSeconds, roomRate = kEvents / roomSeconds;
    std::printf("%u events: room window with repaint %.0f events/s, hidden window %.0f events/s, "
                "ratio %.2f, target at least 0.5: %s (%u seated records at the end)\n",
                kEvents, roomRate, hiddenRate, roomRate / hiddenRate,
                roomRate / hiddenRate >= 0.5 ? "met" : "missed", static_cast<unsigned>(seatedRecords));
    return 0;
}
