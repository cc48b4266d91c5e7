// Logs in to the stand-in's world with the user and password given on the
// command line and reports what it found through its exit code: 100 x login
// servers + game kinds, or 1 when the login failed. Given a kind id and a
// text ("-" for empty) as well, it answers 7 when that kind's update-server
// list (kind +48) is that text and 8 when it is not. Run from a folder that
// holds a world file.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "outside/mirelle/include/mirelle.h"

namespace {

int __stdcall KeepWaiting(uint32_t, void*)
{
    return 1;
}

int __stdcall CountItem(uint32_t, const void*, void* context)
{
    ++*static_cast<int*>(context);
    return 1;
}

struct KIND_PROBE {
    uint32_t kindId;
    const char* expected;
    int answer;
};

int __stdcall CheckKind(uint32_t, const void* item, void* context)
{
    auto* probe = static_cast<KIND_PROBE*>(context);
    const auto* kind = static_cast<const MRL_GAME_KIND*>(item);
    if (kind->kindId == probe->kindId)
        probe->answer = std::strncmp(kind->text1, probe->expected, sizeof kind->text1) == 0 ? 7 : 8;
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const char* user = argv[1];
    const char* password = argv[2];
    MRL_HOST_PORT locator{0x0100007F, 0x7017};
    int32_t start = 0;
    MRL_SERVER_ENTRY servers[16];
    int32_t serverCount = 16;
    if (MRL_GetServerAddr(&locator, 1, &start, 0, nullptr, 15000, KeepWaiting, nullptr, servers,
                          &serverCount) != 0 ||
        serverCount < 1) {
        return 1;
    }
    MRL_HOST_PORT host{servers[0].address, servers[0].port};
    uint32_t session = 0, token = 0;
    uint8_t challenge[8];
    if (MRL_ConnectToServerEx(&host, 1, &session, nullptr, 15000, KeepWaiting, nullptr, &token) ||
        MRL_Login(2, user, password, 15000, KeepWaiting, nullptr) ||
        MRL_LoginWithHostInfo(token, 2, user, password, 15000, KeepWaiting, nullptr, challenge)) {
        return 1;
    }
    if (argc >= 5) {
        KIND_PROBE probe = {static_cast<uint32_t>(std::atoi(argv[3])),
                            std::strcmp(argv[4], "-") == 0 ? "" : argv[4], 8};
        if (MRL_EnumGameKind(2, 0, 15000, KeepWaiting, nullptr, CheckKind, &probe) != 0)
            return 1;
        return probe.answer;
    }
    int kinds = 0;
    if (MRL_EnumGameKind(2, 0, 15000, KeepWaiting, nullptr, CountItem, &kinds) != 0)
        return 1;
    return 100 * serverCount + kinds;
}
