// Logs in to the stand-in's world with the user and password given on the
// command line and answers its identity challenge: argv[3] is the code text
// ("-" for none), argv[4] "echo" to echo the challenge, anything else to
// answer zeros. Exit code: 10000 + 1000 x the challenge's request word + the
// security login's result, or 1 when the steps before failed. Run from a
// folder that holds a world file.
#include <cstdint>
#include <cstring>

#include "outside/mirelle/include/mirelle.h"

namespace {

int __stdcall KeepWaiting(uint32_t, void*)
{
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5)
        return 2;
    const char* user = argv[1];
    const char* password = argv[2];
    const char* code = std::strcmp(argv[3], "-") == 0 ? "" : argv[3];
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
    uint8_t challenge[8] = {};
    if (MRL_ConnectToServerEx(&host, 1, &session, nullptr, 15000, KeepWaiting, nullptr, &token) ||
        MRL_Login(2, user, password, 15000, KeepWaiting, nullptr) ||
        MRL_LoginWithHostInfo(token, 2, user, password, 15000, KeepWaiting, nullptr, challenge) !=
            MRL_E_VERIFY_IDENTITY) {
        return 1;
    }
    uint8_t answer[8] = {};
    if (std::strcmp(argv[4], "echo") == 0)
        std::memcpy(answer, challenge, sizeof answer);
    uint32_t request = 0;
    std::memcpy(&request, challenge + 4, 4);
    uint32_t r = MRL_LoginWithSecurityInfo(token, 2, user, password, answer, code, 15000,
                                           KeepWaiting, nullptr);
    return static_cast<int>(10000 + 1000 * request + r);
}
