// Room events per second through the whole hand-off for a room of 2,000
// players: the Mirelle stand-in's event thread → posted LEK_ROOM_CALL → the
// UI thread's room session → the room state store → the room window (a
// hidden window counting its notifications). The mix: players sitting down
// and leaving their seats, getting ready, chat lines and value changes.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/platform/lobby_events.h"
#include "core/room/room_session.h"
#include "outside/mirelle/include/mirelle_records.h"
#include "outside/mirelle/include/mirelle_test.h"

namespace {

constexpr uint32_t kRoomId = 10111;
constexpr uint32_t kPlayers = 2000;
constexpr uint32_t kEvents = 40000;

// Global because the window procedure gets no context of its own; g_room has to be filled before
// the first room call arrives.
CRoomSession g_session;
ENTERED_ROOM* g_room = nullptr;
long g_notices = 0;

LRESULT CALLBACK RoomWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_LOBBY_EVENT)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    // Room calls run the session here, on the thread that pumps. Other lobby events are taken as
    // the resulting notifications and only counted.
    if (LobbyEventKind(wParam) == LEK_ROOM_CALL)
        g_session.RunRoomCall(g_room, reinterpret_cast<ROOM_CALL*>(lParam));
    else
        ++g_notices;
    return 1;
}

// Runs the message loop until the total of delivered events reaches `until`. The total counts from
// the start of the run, not from this call, and there is no time limit, so `until` must match what
// was pushed.
void Pump(uint32_t until)
{
    while (MRLT_GetDeliveredEvents() < until) {
        // The 5 ms timeout makes the loop look at the counter again even when no message wakes it.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        MSG msg;
        // The queue is emptied before the counter is read again, so work already posted is done
        // within the measured time.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
}

}  // namespace

int main()
{
    MRLT_Reset();
    WNDCLASSA wc = {};
    wc.lpfnWndProc = RoomWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "RoomEventsBenchWindow";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, wc.lpszClassName, "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                  nullptr, nullptr, wc.hInstance, nullptr);

    g_room = new ENTERED_ROOM();
    g_room->queuedActions = new ROOM_ACTION_LIST();
    g_room->roomWindow = window;
    g_room->roomId = kRoomId;
    g_room->handOffEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    g_session.SetUserId(10001);
    g_session.Store().Init(g_room);
    // The answer is queued before EnterRoomEx is called, so that it is ready when the session
    // asks.
    MRLT_ANSWER answer{0, 0, nullptr, 0, nullptr, 0, 0};
    MRLT_PushAnswer("MRL_EnterRoomEx", &answer);
    HOST_PORT host{0x0100007F, 7101};
    MRL_ROOM_ENTRY_ANSWER entry;
    if (g_session.EnterRoomEx(&host, 1, kRoomId, -1, 0, &g_session, g_room, &g_room->link,
                              &entry) != 0) {
        std::fprintf(stderr, "cannot enter the room\n");
        return 1;
    }
    const uint32_t handle = g_room->link->roomHandle;

    typedef std::chrono::steady_clock Clock;
    // The snapshot: the own player and 1,999 others, none seated.
    std::vector<MRL_ROOM_PLAYER> players(kPlayers);
    for (uint32_t i = 0; i < kPlayers; ++i) {
        MRL_ROOM_PLAYER& p = players[i];
        memset(&p, 0, sizeof(p));
        // Index and ID stay in step for the others: player 7 is 100007, and the mix below finds
        // its players by the same sum.
        p.id = i == 0 ? 0 : 100000 + i;
        std::snprintf(p.name, sizeof(p.name), "玩家%u", i);
        p.beans = 1000 + i;
        p.table = ~0u;
        p.seat = ~0u;
    }
    // The entries pointer is null here; the array is pushed separately, together with the offset
    // of that field.
    MRL_EV_SNAPSHOT_DATA snapshot{kRoomId, static_cast<uint16_t>(kPlayers), nullptr, kPlayers};
    const Clock::time_point snapStart = Clock::now();
    MRLT_PushRoomEvent(handle, MRL_EV_SNAPSHOT, &snapshot, sizeof(snapshot), players.data(),
                       static_cast<uint32_t>(players.size() * sizeof(MRL_ROOM_PLAYER)),
                       offsetof(MRL_EV_SNAPSHOT_DATA, entries));
    Pump(1);
    const double snapMs =
        std::chrono::duration<double, std::milli>(Clock::now() - snapStart).count();
    if (!g_room->active) {
        std::fprintf(stderr, "the snapshot did not complete\n");
        return 1;
    }

    // The mix, queued while held and released as one burst.
    MRLT_HoldRoomEvents(1);
    // Mirrors who sits, so that only a standing player sits down and only a seated one gets ready
    // or leaves.
    std::vector<bool> seated(kPlayers, false);
    MRL_CHAT_LINE line{};
    std::strcpy(line.sender, "玩家7");
    std::strcpy(line.text, "快点出牌吧。");
    for (uint32_t i = 0; i < kEvents; ++i) {
        // Gives 1 to 1999, so the own player at index 0 is never picked. 1999 is prime and does
        // not divide 7919, so each of the others comes up once in every 1999 steps. The largest
        // product, 39999 * 7919, still fits in 32 bits.
        const uint32_t n = 1 + (i * 7919) % (kPlayers - 1);
        const uint64_t id = 100000 + n;
        // Of every ten events one is chat and one a value change; the other eight concern seats.
        // Player 1, for example, sits at i = 0, leaves at 1999, sits again at 3998, has a value
        // change at 5997, gets ready at 7996 and leaves at 9995.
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
            // Three seats to a table, so each player has a place of their own: player 7 takes
            // table 2, seat 1.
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
    // Drops the notifications counted during the snapshot. No messages are pumped while the mix is
    // queued, so the count starts with the burst.
    g_notices = 0;
    // Taken before the release, so the time covers delivery and handling but not the building of
    // the queue.
    const Clock::time_point start = Clock::now();
    MRLT_HoldRoomEvents(0);
    // The snapshot was delivered first, so the total to wait for is 40001.
    Pump(1 + kEvents);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    std::printf("snapshot of %u players: %.1f ms\n", kPlayers, snapMs);
    std::printf("%u events in %.3f s: %.0f events/s (%ld window notifications)\n", kEvents, seconds,
                kEvents / seconds, g_notices);

    // The room is left through its link before the link is cleared and the room released. The
    // window goes last, since the room refers to it until then.
    g_session.ExitRoom(g_room->link, 0, 0);
    g_room->link = nullptr;
    g_session.ReleaseRoom(g_room);
    DestroyWindow(window);
    return 0;
}
