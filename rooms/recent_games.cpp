/*
 * Load, Holds and Store each read the user's section afresh through ReadValue and parse it, so an
 * object carries only the file path and section name between calls. Store filters the parsed list,
 * appends the new entry and writes the whole value back through FormatRecentGames. Numbers are
 * read and written by hand here, which keeps the C locale's decimal mark out of the file.
 * Malformed numbers become 0 instead of failing the read.
 */
#include "rooms/recent_games.h"

#include <windows.h>

#include <math.h>
#include <stdio.h>

#include <utility>

namespace {

// Both reads of the section take up to this many characters, so that five
// entries are never cut mid-entry.
const DWORD kReadChars = 10000;

// Days from 1 January 1601 (FILETIME's start) to 30 December 1899 (day 0 of
// an OLE Automation date).
const double kFileTimeToOleDays = 109205.0;
// FILETIME counts 100-nanosecond units: 86,400 seconds a day times 10,000,000.
const double kFileTimeUnitsPerDay = 864000000000.0;

// The OLE Automation date range (years 100 to 9999); a hand-written value
// outside it is written back as 0.
const double kOleDateLimit = 2958466.0;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A decimal integer at the front of `text` (spaces, sign, digits), 0 when
// there is none.
int32_t ReadInteger(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        // Saturating inside the loop keeps a long digit run from overflowing. The cap is one above
        // INT32_MAX so that INT32_MIN stays reachable: "-9999999999" gives -2147483648,
        // "9999999999" gives 2147483647.
        if (value > 0x80000000LL)
            value = 0x80000000LL;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        value = INT32_MAX;
    return static_cast<int32_t>(value);
}

// A decimal number at the front of `text` with "." as its mark, 0 when there
// is none. Digits beyond the eighteenth significant one of the fraction are
// ignored.
double ReadNumber(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    uint64_t mantissa = 0;
    int digits = 0;
    double scale = 1.0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        // Eighteen digits fit a uint64_t; further whole digits only raise the scale. Leading zeros
        // are not counted, as the mantissa is still 0.
        if (digits < 18) {
            mantissa = mantissa * 10 + static_cast<uint64_t>(text[i] - '0');
            if (mantissa != 0)
                ++digits;
        } else {
            scale *= 10.0;
        }
    }
    double divisor = 1.0;
    if (i < text.size() && text[i] == '.') {
        // "45000.25" ends with mantissa 4500025 and divisor 100.
        for (++i; i < text.size() && IsDigit(text[i]) && digits < 18; ++i) {
            mantissa = mantissa * 10 + static_cast<uint64_t>(text[i] - '0');
            if (mantissa != 0)
                ++digits;
            divisor *= 10.0;
        }
    }
    double value = static_cast<double>(mantissa) * scale / divisor;
    return negative ? -value : value;
}

// "%f" of `date` with "." as the mark, independent of the C locale.
std::string FormatDate(double date)
{
    // Written as a negated "less than" so that NaN is turned into 0 too.
    if (!(fabs(date) < kOleDateLimit))
        date = 0.0;
    long long micro = llround(date * 1000000.0);
    // The sign is taken off first because -0.5 has a whole part of 0, which would print without
    // its minus.
    bool negative = micro < 0;
    if (negative)
        micro = -micro;
    char text[48];
    snprintf(text, sizeof text, "%s%lld.%06lld", negative ? "-" : "", micro / 1000000,
             micro % 1000000);
    return text;
}

}  // namespace

RECENT_GAME_LIST ParseRecentGames(const std::string& value)
{
    RECENT_GAME_LIST games;
    size_t start = 0;
    // An empty value, or the empty piece after a closing "|", still enters the loop once and
    // leaves it at the missing colon.
    while (start <= value.size()) {
        size_t bar = value.find('|', start);
        size_t end = bar == std::string::npos ? value.size() : bar;
        std::string entry = value.substr(start, end - start);
        size_t colon = entry.find(':');
        if (colon == std::string::npos)
            break;
        games.push_back({ReadInteger(entry.substr(0, colon)), ReadNumber(entry.substr(colon + 1))});
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return games;
}

std::string FormatRecentGames(const RECENT_GAME_LIST& games)
{
    std::string value;
    for (const RECENT_GAME_ENTRY& game : games) {
        if (!value.empty())
            value += '|';
        value += std::to_string(game.kindId);
        value += ':';
        value += FormatDate(game.date);
    }
    return value;
}

double CurrentOleDate()
{
    SYSTEMTIME local;
    GetLocalTime(&local);
    FILETIME file;
    if (!SystemTimeToFileTime(&local, &file))
        return 0.0;
    uint64_t units = (static_cast<uint64_t>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
    // Local time went into the FILETIME with no zone conversion, so the result stays local. Noon
    // on 1 January 1900 is 109207.5 days, less 109205 gives 2.5.
    return static_cast<double>(units) / kFileTimeUnitsPerDay - kFileTimeToOleDays;
}

CRecentGameStore::CRecentGameStore(std::string favouritePath, int64_t userId)
    : m_path(std::move(favouritePath)), m_section(std::to_string(userId))
{
}

std::string CRecentGameStore::ReadValue(const char* key) const
{
    std::vector<char> text(kReadChars, '\0');
    // A missing file, section or key yields the empty default, which parses to no entries.
    GetPrivateProfileStringA(m_section.c_str(), key, "", text.data(), kReadChars, m_path.c_str());
    return text.data();
}

bool CRecentGameStore::Load(RECENT_GAME_LIST& games) const
{
    if (ReadValue("bHasSave") != "true")
        return false;
    RECENT_GAME_LIST stored = ParseRecentGames(ReadValue("RecentGame"));
    // Cuts from the back, so an overlong value gives its oldest entries; Store trims from the
    // front.
    if (stored.size() > RECENT_GAME_MAX)
        stored.resize(RECENT_GAME_MAX);
    games = std::move(stored);
    return true;
}

bool CRecentGameStore::Holds(int32_t kindId) const
{
    for (const RECENT_GAME_ENTRY& game : ParseRecentGames(ReadValue("RecentGame")))
        if (game.kindId == kindId)
            return true;
    return false;
}

bool CRecentGameStore::Store(int32_t kindId, double date) const
{
    RECENT_GAME_LIST games;
    // With kinds 1,2,3,4,5 stored, storing 3 gives 1,2,4,5,3 and storing 6 gives 2,3,4,5,6.
    for (const RECENT_GAME_ENTRY& game : ParseRecentGames(ReadValue("RecentGame"))) {
        if (game.kindId != kindId)
            games.push_back(game);
    }
    games.push_back({kindId, date});
    if (games.size() > RECENT_GAME_MAX)
        games.erase(games.begin(), games.end() - RECENT_GAME_MAX);
    return WritePrivateProfileStringA(m_section.c_str(), "RecentGame",
                                      FormatRecentGames(games).c_str(), m_path.c_str()) != FALSE;
}
