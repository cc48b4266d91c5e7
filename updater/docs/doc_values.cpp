/*
 * Converts numbers and HTTP dates between attribute text and binary values. The number readers
 * copy an attribute into a fixed buffer and parse its leading digits, so they fail on a missing or
 * overlong attribute but succeed with 0 on one without digits. Both widths share one parser, which
 * takes the type's maximum as its limit, and one digit writer.
 */
#include "updater/docs/doc_values.h"

#include <wininet.h>

#include <cstring>

namespace {

uint64_t ParseDigits(const char* text, uint64_t limit)
{
    if (!text)
        return 0;
    uint64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        const unsigned digit = static_cast<unsigned>(*text - '0');
        // Tests for overflow before multiplying. With the 32-bit limit and value 429496729, a
        // digit 5 passes because 4294967290 / 10 is 429496729, while a digit 6 lowers the bound to
        // 429496728 and the result is 0.
        if (value > (limit - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace

uint32_t ParseDocU32(const char* text)
{
    return static_cast<uint32_t>(ParseDigits(text, UINT32_MAX));
}

uint64_t ParseDocU64(const char* text)
{
    return ParseDigits(text, UINT64_MAX);
}

bool GetDocU32(const CXmlDocument& doc, const CXmlNode& node, const char* name, uint32_t* value)
{
    char text[DOC_NUMBER_FIELD];
    if (!doc.GetAttribute(node, name, text, sizeof text))
        return false;
    if (value)
        *value = ParseDocU32(text);
    return true;
}

bool GetDocU64(const CXmlDocument& doc, const CXmlNode& node, const char* name, uint64_t* value)
{
    char text[DOC_NUMBER_FIELD];
    if (!doc.GetAttribute(node, name, text, sizeof text))
        return false;
    if (value)
        *value = ParseDocU64(text);
    return true;
}

bool SetDocU32(CXmlDocument& doc, const CXmlNode& node, const char* name, uint32_t value)
{
    return SetDocU64(doc, node, name, value);
}

bool SetDocU64(CXmlDocument& doc, const CXmlNode& node, const char* name, uint64_t value)
{
    char text[DOC_NUMBER_FIELD];
    // Digits are written backwards from the NUL; the longest 64-bit value has 20, which fits the
    // 31 places. The do loop lets 0 come out as "0".
    char* end = text + sizeof text - 1;
    *end = '\0';
    do {
        *--end = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return doc.SetAttribute(node, name, end);
}

void ParseDocDate(const char* text, SYSTEMTIME* time)
{
    if (!time)
        return;
    if (!text || !*text || !InternetTimeToSystemTimeA(text, time, 0))
        std::memset(time, 0, sizeof *time);
}

bool FormatDocDate(const SYSTEMTIME& time, char* buffer, size_t size)
{
    char text[INTERNET_RFC1123_BUFSIZE + 1] = {};
    if (!InternetTimeFromSystemTimeA(&time, INTERNET_RFC1123_FORMAT, text, sizeof text))
        return false;
    const size_t length = std::strlen(text);
    // Checked before copying, so a failed call leaves the caller's buffer untouched.
    if (!buffer || length + 1 > size)
        return false;
    std::memcpy(buffer, text, length + 1);
    return true;
}
