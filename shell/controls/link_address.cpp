/*
 * Decides whether a text is a web address with a host, by comparing the scheme without regard to
 * case, looking at the first host character and scanning the whole text for blanks and control
 * characters.
 */
#include "shell/controls/link_address.h"

#include <cstring>

namespace {

bool StartsWithNoCase(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix) {
        char c = *text;
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        // The prefix must be lower case. A text that ends early fails here, so nothing past its
        // terminator is read.
        if (c != *prefix)
            return false;
    }
    return true;
}

}  // namespace

bool IsOpenableLinkAddress(const char* address)
{
    if (!address)
        return false;
    size_t skip = 0;
    if (StartsWithNoCase(address, "http://"))
        skip = 7;
    else if (StartsWithNoCase(address, "https://"))
        skip = 8;
    else
        return false;
    const char* host = address + skip;
    if (*host == '\0' || *host == '/' || *host == '\\' || *host == '?' || *host == '#')
        return false;
    for (const char* p = address; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c <= 0x20 || c == 0x7F)
            return false;
    }
    return true;
}
