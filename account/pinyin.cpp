/*
 * Orders mixed single-byte and double-byte text by pinyin and finds a character's initial letter.
 * LoadPinyinTable must run first: it fills the lead-byte test and parses the packed rows into
 * g_entries, indexed by character value. Until then ComparePinyin calls all strings equal and
 * GetPinyinInitial finds nothing. A character's first byte is the low half of its value, so the
 * bytes B0 A1 give 0xA1B0.
 */
#include "account/pinyin.h"

#include <windows.h>

#include <cstring>

namespace {

// The process-wide table and its lead-byte test; written once by
// LoadPinyinTable on the UI thread, read-only afterwards.
PINYIN_ENTRY g_entries[kPinyinEntryCount];
bool g_leadByte[256];
bool g_loaded = false;

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Four upper-case hex digits; -1 when one is not.
long ReadHex4(const char* text)
{
    // Most significant digit first: "01A0" gives 416.
    long value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// Copies up to the first tab or the row's end, cut to fit with its terminator.
const char* CopyField(const char* from, const char* end, char* to, size_t size)
{
    // Reading goes on after the buffer is full, so the returned pointer still stands at the tab:
    // with size 4, "zhuang" is stored as "zhu".
    size_t n = 0;
    while (from < end && *from && *from != '\t') {
        if (n + 1 < size)
            to[n++] = *from;
        ++from;
    }
    to[n] = '\0';
    return from;
}

// The pinyin position of the character at p (a lead byte), 0 without an entry.
uint32_t PositionAt(const unsigned char* p)
{
    // A zero second byte is the string's end, so a lone lead byte has no position.
    if (!p[1])
        return 0;
    const unsigned value = p[0] | (static_cast<unsigned>(p[1]) << 8);
    if (value < kPinyinValueFirst || value > kPinyinValueLast)
        return 0;
    return g_entries[value - kPinyinValueFirst].position;
}

}  // namespace

void BuildPinyinEntries(PINYIN_ENTRY* table)
{
    for (const PINYIN_ROW& row : kPinyinRows) {
        const char* text = row.text;
        const char* end = text + sizeof(row.text);
        // Fixed columns: the value at 5, the position at 10, the pinyin from 18 up to a tab, then
        // the readings. A row with an unreadable position or a value outside the table's range is
        // skipped.
        const long value = ReadHex4(text + 5);
        const long position = ReadHex4(text + 10);
        if (value < static_cast<long>(kPinyinValueFirst) ||
            value > static_cast<long>(kPinyinValueLast) || position < 0)
            continue;
        PINYIN_ENTRY& entry = table[value - kPinyinValueFirst];
        const char* tab = CopyField(text + 18, end, entry.pinyin, sizeof(entry.pinyin));
        const char* rest = (tab < end && *tab == '\t') ? tab + 1 : tab;
        const size_t restLength = strnlen(rest, static_cast<size_t>(end - rest));
        const size_t kept =
            restLength < sizeof(entry.readings) ? restLength : sizeof(entry.readings) - 1;
        memcpy(entry.readings, rest, kept);
        entry.readings[kept] = '\0';
        // Stored one higher than in the row, because 0 means no entry: position 0 becomes 1.
        entry.position = static_cast<uint32_t>(position) + 1;
    }
}

int LoadPinyinTable()
{
    if (g_loaded)
        return 0;
    for (int b = 0; b < 256; ++b) {
        const BYTE byte = static_cast<BYTE>(b);
        // A byte counts when it leads a character in either code page, 936 or 950.
        g_leadByte[b] = IsDBCSLeadByteEx(936, byte) || IsDBCSLeadByteEx(950, byte);
    }
    BuildPinyinEntries(g_entries);
    g_loaded = true;
    return 1;
}

int ComparePinyin(const char* a, const char* b)
{
    if (!g_loaded)
        return 0;
    auto p = reinterpret_cast<const unsigned char*>(a ? a : "");
    auto q = reinterpret_cast<const unsigned char*>(b ? b : "");
    while (*p && *q) {
        const bool leadA = g_leadByte[*p];
        const bool leadB = g_leadByte[*q];
        // Single-byte characters sort before double-byte ones.
        if (!leadA) {
            if (leadB)
                return -1;
            // Compared as signed, so a single byte of 0x80 or more comes before ASCII.
            const auto ca = static_cast<signed char>(*p);
            const auto cb = static_cast<signed char>(*q);
            if (ca != cb)
                return ca < cb ? -1 : 1;
            ++p;
            ++q;
            continue;
        }
        if (!leadB)
            return 1;
        // Characters without an entry have position 0: they come before those with one, and two of
        // them count as equal, leaving the decision to what follows.
        const uint32_t positionA = PositionAt(p);
        const uint32_t positionB = PositionAt(q);
        if (positionA != positionB)
            return positionA < positionB ? -1 : 1;
        // A lone lead byte ends its string; nothing past the terminator is read.
        p += p[1] ? 2 : 1;
        q += q[1] ? 2 : 1;
    }
    // One string is the start of the other, and the shorter comes first: "ab" before "abc".
    if (*p)
        return 1;
    if (*q)
        return -1;
    return 0;
}

int GetPinyinInitial(const char* text, char* initial)
{
    if (!g_loaded || !text || !initial)
        return 0;
    auto p = reinterpret_cast<const unsigned char*>(text);
    // Accepts exactly one double-byte character. The tests run left to right, so p[2] is read only
    // when p[1] is not the terminator.
    if (!p[0] || !p[1] || p[2] || !g_leadByte[p[0]])
        return 0;
    const unsigned value = p[0] | (static_cast<unsigned>(p[1]) << 8);
    if (value < kPinyinValueFirst || value > kPinyinValueLast)
        return 0;
    const PINYIN_ENTRY& entry = g_entries[value - kPinyinValueFirst];
    if (entry.position == 0)
        return 0;
    *initial = entry.pinyin[0];
    return 1;
}
