/*
 * Converts between bytes and Base64 text. Both directions pass 24 bits at a time through `group`,
 * as three bytes or four digits, and treat a short last group separately. The decoder takes its
 * digit values from DigitValue, which mirrors the order of kAlphabet, so the two must change
 * together.
 */
#include "updater/net/proxy_base64.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int DigitValue(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

}  // namespace

std::string Base64Encode(const void* data, size_t length)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    std::string text;
    text.reserve((length + 2) / 3 * 4);
    for (size_t at = 0; at < length; at += 3) {
        // Missing bytes count as zero bits and their digits become "=". The single byte 0x4D
        // yields digits 19 and 16, giving "TQ==".
        uint32_t group = bytes[at] << 16;
        if (at + 1 < length)
            group |= bytes[at + 1] << 8;
        if (at + 2 < length)
            group |= bytes[at + 2];
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += at + 1 < length ? kAlphabet[(group >> 6) & 63] : '=';
        text += at + 2 < length ? kAlphabet[group & 63] : '=';
    }
    return text;
}

bool Base64Decode(const char* text, size_t length, std::vector<uint8_t>& out)
{
    out.clear();
    size_t digits = 0;
    while (digits < length && DigitValue(text[digits]) >= 0)
        ++digits;
    size_t padding = 0;
    while (digits + padding < length && text[digits + padding] == '=' && padding < 2)
        ++padding;
    // Padding has to complete the last group, so "TQ" without it is refused. The output is still
    // empty at this point; empty text passes and decodes to nothing.
    if ((digits + padding) % 4 != 0 || (padding != 0 && digits % 4 == 1))
        return false;
    uint32_t group = 0;
    int count = 0;
    for (size_t i = 0; i < digits; ++i) {
        group = (group << 6) | static_cast<uint32_t>(DigitValue(text[i]));
        if (++count == 4) {
            out.push_back(static_cast<uint8_t>(group >> 16));
            out.push_back(static_cast<uint8_t>(group >> 8));
            out.push_back(static_cast<uint8_t>(group));
            group = 0;
            count = 0;
        }
    }
    // Two digits hold 12 bits, of which the low 4 are filler: "TQ" gives 1232, and 1232 >> 4 is
    // 0x4D. Three digits hold 18 bits with 2 of filler.
    if (count == 2) {
        out.push_back(static_cast<uint8_t>(group >> 4));
    } else if (count == 3) {
        out.push_back(static_cast<uint8_t>(group >> 10));
        out.push_back(static_cast<uint8_t>(group >> 2));
    }
    return true;
}
