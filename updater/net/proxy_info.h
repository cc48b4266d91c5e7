// The proxy record callers hand to the updater (a null pointer means a
// direct connection).
#pragma once

#include <cstddef>
#include <cstdint>

enum : uint32_t {
    UPD_PROXY_HTTP = 1,  // HTTP proxy with the CONNECT method
    UPD_PROXY_SOCKS4 = 2,
    UPD_PROXY_SOCKS5 = 3,
};

#pragma pack(push, 1)
struct UPD_PROXY_INFO {
    uint32_t type;
    char* host;      // dotted IPv4 text
    uint32_t port;   // low 16 bits used
    char* user;      // may be null
    char* password;  // may be null
};
#pragma pack(pop)
static_assert(sizeof(UPD_PROXY_INFO) == 20, "UPD_PROXY_INFO is 20 bytes");
static_assert(offsetof(UPD_PROXY_INFO, port) == 8, "UPD_PROXY_INFO port at 8");
static_assert(offsetof(UPD_PROXY_INFO, password) == 16, "UPD_PROXY_INFO password at 16");
