// The recently played game kinds of one user, kept in favourite.ini under
// the user's section as `RecentGame`: "kind:date" entries joined by "|",
// oldest first, the date an OLE Automation date written with six decimals.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

// The most entries the stored value holds.
enum : size_t { RECENT_GAME_MAX = 5 };

struct RECENT_GAME_ENTRY {
    int32_t kindId;
    // Local date-time as an OLE Automation date: days since 30 December
    // 1899, the fraction the time of day.
    double date;
};

// Stored order: oldest first.
using RECENT_GAME_LIST = std::vector<RECENT_GAME_ENTRY>;

// The entries of a stored value in order; an entry without ":" ends the
// list. Numbers are read with "." as the decimal mark whatever the locale.
RECENT_GAME_LIST ParseRecentGames(const std::string& value);

// The stored value of `games`: "%d:%f" entries joined by "|", "." as the
// decimal mark whatever the locale.
std::string FormatRecentGames(const RECENT_GAME_LIST& games);

// The current local date-time as an OLE Automation date.
double CurrentOleDate();

// Reads and writes one user's `RecentGame` in one favourites file.
class CRecentGameStore {
public:
    // `userId` names the section as "%I64d" writes it (signed).
    CRecentGameStore(std::string favouritePath, int64_t userId);

    // The first RECENT_GAME_MAX stored entries. Returns false, leaving
    // `games` untouched, unless the section's `bHasSave` is exactly "true".
    bool Load(RECENT_GAME_LIST& games) const;

    // Records `kindId` as played at `date`: its earlier entries are left
    // out, it is appended last and the oldest entries beyond
    // RECENT_GAME_MAX are dropped. Written whatever `bHasSave` holds.
    // Returns false when the file could not be written.
    bool Store(int32_t kindId, double date) const;
    bool Store(int32_t kindId) const { return Store(kindId, CurrentOleDate()); }

    // Whether the stored value holds `kindId`, whatever `bHasSave` holds.
    bool Holds(int32_t kindId) const;

private:
    std::string ReadValue(const char* key) const;

    std::string m_path;
    std::string m_section;
};
