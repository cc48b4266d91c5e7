/*
 * Reads a received HTTP header in place, as a buffer with an explicit length that needs no NUL.
 * LineEnd splits the buffer at CR LF, and the header, status and version readers work inside the
 * bounds it or their own scan gives. HttpHeaderValue builds on HttpFindHeader, and its
 * NUL-terminated copy is the form HttpParseU32 expects. Nothing is kept between calls, so a caller
 * walks repeated headers by passing the returned lineEnd back as `from`.
 */
#include "updater/net/http_header.h"

#include <cstring>

namespace {

char Lower(char c)
{
    // Folds ASCII letters only, so the result does not depend on the locale.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(const char* a, const char* b, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

// Offset of the first CR LF at or after `from`, or `length`.
size_t LineEnd(const char* text, size_t length, size_t from)
{
    for (size_t i = from; i + 1 < length; ++i)
        if (text[i] == '\r' && text[i + 1] == '\n')
            return i;
    return length;
}

bool Contains(const char* text, size_t length, const char* word)
{
    size_t wordLength = std::strlen(word);
    for (size_t i = 0; i + wordLength <= length; ++i)
        if (std::memcmp(text + i, word, wordLength) == 0)
            return true;
    return false;
}

}  // namespace

bool HttpFindHeader(const char* header, size_t length, const char* name, size_t from,
                    size_t& valueStart, size_t& valueLength, size_t& lineEnd)
{
    const size_t nameLength = std::strlen(name);
    size_t line = LineEnd(header, length, 0);
    // `line` is the offset of a CR LF, so the next line starts two bytes on. A last line without
    // CR LF ends at `length` and is still examined, after which the loop stops.
    while (line + 2 < length) {
        size_t start = line + 2;
        size_t end = LineEnd(header, length, start);
        // Scanning restarts at the top on each call, and `from` merely filters line starts.
        // Passing the previous lineEnd skips that line, because the next one starts at lineEnd +
        // 2.
        if (start >= from && end - start >= nameLength &&
            SameIgnoringCase(header + start, name, nameLength)) {
            size_t v = start + nameLength, e = end;
            while (v < e && (header[v] == ' ' || header[v] == '\t'))
                ++v;
            while (e > v && (header[e - 1] == ' ' || header[e - 1] == '\t'))
                --e;
            valueStart = v;
            valueLength = e - v;
            lineEnd = end;
            return true;
        }
        line = end;
    }
    return false;
}

bool HttpHeaderValue(const char* header, size_t length, const char* name, char* field,
                     size_t fieldSize)
{
    size_t start, valueLength, end;
    // The extra byte is for the NUL: a 12-character value needs a field of 13. On failure the
    // field is left untouched.
    if (!HttpFindHeader(header, length, name, 0, start, valueLength, end) ||
        valueLength + 1 > fieldSize)
        return false;
    std::memcpy(field, header + start, valueLength);
    field[valueLength] = '\0';
    return true;
}

int HttpStatusCode(const char* header, size_t length)
{
    // Later searches stop at the end of the first line, so a version string further down cannot
    // match.
    size_t end = LineEnd(header, length, 0);
    if (!Contains(header, end, "HTTP/1.1") && !Contains(header, end, "HTTP/1.0") &&
        !Contains(header, end, "HTTP/0.9"))
        return -1;
    const char* space = static_cast<const char*>(std::memchr(header, ' ', end));
    if (!space)
        return -1;
    size_t at = static_cast<size_t>(space - header) + 1;
    int code = 0, digits = 0;
    // Exactly three digits are accepted: "HTTP/1.1 407 X" gives 407, while "40" and "4070" both
    // give -1.
    while (at < end && header[at] >= '0' && header[at] <= '9') {
        if (++digits > 3)
            return -1;
        code = code * 10 + (header[at++] - '0');
    }
    return digits == 3 ? code : -1;
}

uint32_t HttpProtocolVersion(const char* header, size_t length)
{
    size_t word = 0;
    while (word < length && header[word] != ' ' && header[word] != '\r')
        ++word;
    if (word >= 32)
        return 0;
    const char* slash = nullptr;
    for (size_t i = 0; i + 5 <= word; ++i)
        if (std::memcmp(header + i, "HTTP/", 5) == 0) {
            slash = header + i + 4;
            break;
        }
    if (!slash)
        return 0;
    const char* end = header + word;
    const char* p = slash + 1;
    uint32_t major = 0, minor = 0;
    if (p >= end || *p < '0' || *p > '9')
        return 0;
    // Stopping once the value reaches 0x10000 keeps the sum within 32 bits, at most 655359. The
    // range check below then rejects it. "HTTP/1.1" gives 0x00010001.
    while (p < end && *p >= '0' && *p <= '9' && major < 0x10000)
        major = major * 10 + static_cast<uint32_t>(*p++ - '0');
    if (p >= end || *p != '.')
        return 0;
    ++p;
    if (p >= end || *p < '0' || *p > '9')
        return 0;
    while (p < end && *p >= '0' && *p <= '9' && minor < 0x10000)
        minor = minor * 10 + static_cast<uint32_t>(*p++ - '0');
    if (major > 0xFFFF || minor > 0xFFFF)
        return 0;
    return (major << 16) | minor;
}

bool HttpParseU32(const char* text, uint32_t& value)
{
    if (!*text)
        return false;
    uint64_t v = 0;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9')
            return false;
        // The value is at most 0xFFFFFFFF before each step, so the 64-bit sum cannot wrap.
        // "4294967296" is refused, and `value` is written only on success.
        v = v * 10 + static_cast<uint64_t>(*text - '0');
        if (v > 0xFFFFFFFFu)
            return false;
    }
    value = static_cast<uint32_t>(v);
    return true;
}
