/*
 * Turns dotted text or a host name into one IPv4 address, parsing the text first so that a literal
 * address needs no name lookup.
 */
#include <winsock2.h>

#include "core/platform/host_address.h"

#include <cstring>

uint32_t ResolveHostAddress(const char* host)
{
    if (!host || !*host)
        return INADDR_NONE;
    const unsigned long dotted = inet_addr(host);
    if (dotted != INADDR_NONE)
        return dotted;
    const hostent* entry = gethostbyname(host);
    if (!entry || entry->h_addrtype != AF_INET || entry->h_length != 4 || !entry->h_addr_list ||
        !entry->h_addr_list[0])
        return INADDR_NONE;
    uint32_t address;
    std::memcpy(&address, entry->h_addr_list[0], sizeof address);
    return address;
}
