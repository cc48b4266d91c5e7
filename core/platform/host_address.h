// Server addresses as the platform calls take them.
#pragma once

#include <cstdint>

// The IPv4 address of a dotted address text or a host name, in network byte
// order; INADDR_NONE (all ones) when it cannot be resolved. The caller has
// started Winsock (WSAStartup) before calling.
uint32_t ResolveHostAddress(const char* host);
