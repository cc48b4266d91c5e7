// Round trips per second and throughput of the game channel between the
// lobby side and the demo game client (a real second process that echoes
// game data), plain and keyed.
#include <winsock2.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/game/game_channel.h"

namespace {

struct Echoes {
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    volatile LONG count = 0;
    volatile LONG closed = 0;
};

uint32_t OnMessage(GAME_CONN*, void* context, uint16_t id, const uint8_t*, uint16_t)
{
    auto* echoes = static_cast<Echoes*>(context);
    if (id == GM_CHANNEL_CLOSED)
        InterlockedExchange(&echoes->closed, 1);
    else
        InterlockedIncrement(&echoes->count);
    SetEvent(echoes->event);
    return 0;
}

std::string ClientPath()
{
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    return s.substr(0, s.find_last_of("\\/") + 1) + "gameclient.exe";
}

typedef std::chrono::steady_clock Clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Waits until at least `target` echoes came back; false when the channel ended.
bool WaitEchoes(Echoes* echoes, LONG target)
{
    while (echoes->count < target) {
        if (echoes->closed)
            return false;
        WaitForSingleObject(echoes->event, 1000);
    }
    return true;
}

bool RunMode(bool keyed)
{
    GAME_CONN* conn = nullptr;
    const int launched = LaunchGameProcess(ClientPath().c_str(), "-road none -echo", SW_HIDE,
                                           keyed ? 1 : 0, 15000, nullptr, nullptr, &conn);
    if (launched != GCR_OK) {
        std::fprintf(stderr, "launch failed: %d\n", launched);
        return false;
    }
    Echoes echoes;
    if (StartChannelThreads(conn, OnMessage, &echoes) != GCR_OK) {
        DestroyChannel(conn);
        return false;
    }
    const char* mode = keyed ? "keyed" : "plain";
    bool ok = true;

    // Round trips: one 64-byte message at a time.
    std::vector<uint8_t> small(64, 0x5A);
    long trips = 0;
    Clock::time_point start = Clock::now();
    while (ok && Seconds(start) < 1.0) {
        // The target is taken before the send: the echo may be counted
        // before SendFrame returns.
        const LONG target = echoes.count + 1;
        ok = SendFrame(conn, GM_GAME_DATA, small.data(), 64) == GCR_OK &&
            WaitEchoes(&echoes, target);
        ++trips;
    }
    const double tripSeconds = Seconds(start);

    // Throughput: largest payloads, up to 8 in flight.
    std::vector<uint8_t> big(kGameMaxPayload, 0xA5);
    const LONG base = echoes.count;
    LONG sent = 0;
    start = Clock::now();
    while (ok && Seconds(start) < 2.0) {
        ok = WaitEchoes(&echoes, base + sent - 7) &&
            SendFrame(conn, GM_GAME_DATA, big.data(), kGameMaxPayload) == GCR_OK;
        ++sent;
    }
    ok = ok && WaitEchoes(&echoes, base + sent);
    const double bulkSeconds = Seconds(start);

    if (ok)
        std::printf("%s: %.0f round trips/s (64-byte messages), %.2f MB/s each way "
                    "(32768-byte messages)\n",
                    mode, trips / tripSeconds, sent * double(kGameMaxPayload) / bulkSeconds / 1e6);
    else
        std::fprintf(stderr, "%s: the channel ended during the run\n", mode);
    DestroyChannel(conn);
    CloseHandle(echoes.event);
    return ok;
}

}  // namespace

int main()
{
    const bool plain = RunMode(false);
    const bool keyed = RunMode(true);
    return plain && keyed ? 0 : 1;
}
