// Logging in to the Mirelle stand-in as the lobby's login flow does: the
// request with its entry host, server list and account, shared by the lobby
// and room tests.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "core/lobby/lobby_core.h"
#include "outside/mirelle/include/mirelle_test.h"

namespace testsupport {

// The stand-in back to its start, its world kept still (no bots, no drifting
// counts), so that the test's own script is all that happens.
inline void ResetQuietStandIn()
{
    MRLT_Reset();
    MRLT_SetWorldActivity(0);
}

// One login as the login flow builds it, by default the demo account through
// the stand-in's entry host.
struct LoginSetup {
    LoginSetup(HWND window, const char* userText = "demo", const char* passwordText = "demo123",
               uint32_t kind = 1, int32_t refresh = 1, int32_t capacity = 8)
        : user(userText), password(passwordText), refreshFlag(refresh), serverCount(capacity)
    {
        memset(servers, 0, sizeof servers);
        hosts[0].address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(entryHost));
        hosts[0].port = 5000;
        request = LOGIN_REQUEST{hosts,        1,    nullptr,      &serverIndex,     servers,
                                &serverCount, kind, user.c_str(), password.c_str(), window,
                                &refreshFlag};
    }
    LoginSetup(const LoginSetup&) = delete;
    LoginSetup& operator=(const LoginSetup&) = delete;

    // A cached list of the given servers (network byte order addresses).
    void Cache(std::initializer_list<std::pair<uint32_t, uint16_t>> list)
    {
        serverCount = 0;
        for (const auto& s : list) {
            servers[serverCount].address = s.first;
            servers[serverCount].port = s.second;
            ++serverCount;
        }
        refreshFlag = 0;
    }

    const char* entryHost = "127.0.0.1";
    std::string user, password;
    HOST_PORT hosts[1];
    SERVER_ADDR servers[200];
    int32_t serverIndex = 0;
    int32_t refreshFlag;
    int32_t serverCount;
    LOGIN_REQUEST request;
};

}  // namespace testsupport
