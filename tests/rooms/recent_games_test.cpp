// The recently played games in favourite.ini: what storing writes, what
// loading reads back, the "bHasSave" gate, the cap of five, the long value
// read whole and the decimal mark under a locale that uses ",".
#include "rooms/recent_games.h"

#include "tests/support/unique_name.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <locale.h>
#include <oleauto.h>

#include <string>
#include <vector>

namespace {

// A user id whose "%I64d" is negative, and another user's section in every
// file that must never be read or changed.
const int64_t kUserId = static_cast<int64_t>(0x8000000000000005ULL);
// The unsigned constant read as signed is -2^63 + 5, which prints as this text. The id and the
// section name must change together.
const char kSection[] = "-9223372036854775803";
// Ends in a line break because the user's own section header is appended straight after it.
const char kOtherUser[] = "[99]\r\nbHasSave=true\r\nRecentGame=1:1.000000\r\n";

// A favourites file in a folder of its own, removed afterwards.
class FavouriteFile {
public:
    explicit FavouriteFile(const char* sectionLines)
        : m_folder(testsupport::NewTempFolder("recent_games"))
    {
        // Null leaves the folder empty, so the store starts with no file at all; an empty string
        // still makes a file, with the user's section present but holding no keys.
        if (sectionLines) {
            std::string text = std::string(kOtherUser) + "[" + kSection + "]\r\n" + sectionLines;
            HANDLE file = CreateFileA(Path().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0,
                                      nullptr);
            DWORD written = 0;
            if (file != INVALID_HANDLE_VALUE) {
                WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
                CloseHandle(file);
            }
            // The text is never empty, as it starts with the other user's section, so a failed
            // open leaves `written` at 0 and this false.
            m_written = written == text.size();
        }
    }
    ~FavouriteFile() { testsupport::RemoveFolderTree(m_folder); }

    // Without a file to write, `m_written` keeps its initial true, and readiness then depends on
    // the folder alone.
    bool Ready() const { return !m_folder.empty() && m_written; }
    // No separator is added here, so the folder name has to end with one.
    std::string Path() const { return m_folder + "favourite.ini"; }

    // A value as the profile functions read it, "<absent>" when missing.
    std::string Value(const char* section, const char* key) const
    {
        // Must stay well above the longest value in the cases, about 1250 characters, or the
        // comparison would see cut text.
        std::vector<char> text(32768, '\0');
        GetPrivateProfileStringA(section, key, "<absent>", text.data(),
                                 static_cast<DWORD>(text.size()), Path().c_str());
        return text.data();
    }

private:
    std::string m_folder;
    bool m_written = true;
};

// A date with a fraction padded to 240 digits: five of them pass 1000
// characters.
std::string LongDate(const char* whole)
{
    // The zeros lengthen the text without changing the number: "40321" becomes 248 characters that
    // still read as 40321.25.
    return std::string(whole) + ".25" + std::string(240, '0');
}

// Gives kinds 1 to 5 dated 40321.25 to 40325.25. Each entry takes 250 characters, which with four
// bars makes 1254.
std::string LongValue()
{
    std::string value;
    for (int kind = 1; kind <= 5; ++kind) {
        if (!value.empty())
            value += '|';
        value += std::to_string(kind) + ":" + LongDate(std::to_string(40320 + kind).c_str());
    }
    return value;
}

struct RoundTripCase {
    const char* name;
    // Lines of the user's section; with `noFile` no file is made.
    std::string section;
    bool noFile;
    // Passed to `Store` one by one in this order, so the last entry is the most recently played.
    RECENT_GAME_LIST stores;
    // `RecentGame` afterwards.
    std::string value;
    // Expected result of `Load`. When false, `loaded` below is not consulted, and the caller's
    // list must come back unchanged.
    bool loads;
    RECENT_GAME_LIST loaded;
};

TEST(RecentGames, RoundTripThroughFavouriteIni)
{
    const std::string sixByHand =
        "RecentGame=1:1.000000|2:2.000000|3:3.000000|4:4.000000|5:5.000000|6:6.000000\r\n";
    // The cap works from different ends. Loading six hand-written entries shows the first five, 1
    // to 5, and leaves the file alone. Storing kind 9 on the same six appends it and drops from
    // the front until five remain: 3, 4, 5, 6, 9. `Store` does its work whatever `bHasSave` says;
    // only `Load` is gated by it.
    const RoundTripCase cases[] = {
        {"played kinds written, no file before", "", true, {{12, 40321.5}, {7, 40321.6}},
         "12:40321.500000|7:40321.600000", false, {}},
        {"played kinds read back in order", "bHasSave=true\r\n", false,
         {{12, 40321.5}, {7, 40321.6}}, "12:40321.500000|7:40321.600000", true,
         {{12, 40321.5}, {7, 40321.6}}},
        {"bHasSave True is not true", "bHasSave=True\r\nRecentGame=3:1.000000\r\n", false, {},
         "3:1.000000", false, {}},
        {"bHasSave truex is not true", "bHasSave=truex\r\nRecentGame=3:1.000000\r\n", false, {},
         "3:1.000000", false, {}},
        {"bHasSave 1 is not true", "bHasSave=1\r\nRecentGame=3:1.000000\r\n", false, {},
         "3:1.000000", false, {}},
        {"bHasSave true without a list reads empty", "bHasSave=true\r\n", false, {}, "<absent>",
         true, {}},
        {"replay moves the kind last with its new date", "bHasSave=true\r\n", false,
         {{12, 40321.5}, {7, 40321.6}, {12, 40321.7}}, "7:40321.600000|12:40321.700000", true,
         {{7, 40321.6}, {12, 40321.7}}},
        {"a sixth kind drops the oldest", "bHasSave=true\r\n", false,
         {{1, 1.0}, {2, 2.0}, {3, 3.0}, {4, 4.0}, {5, 5.0}, {6, 6.0}},
         "2:2.000000|3:3.000000|4:4.000000|5:5.000000|6:6.000000", true,
         {{2, 2.0}, {3, 3.0}, {4, 4.0}, {5, 5.0}, {6, 6.0}}},
        // Regression: without bHasSave the list could grow past five.
        {"without bHasSave still at most five", "", false,
         {{1, 1.0}, {2, 2.0}, {3, 3.0}, {4, 4.0}, {5, 5.0}, {6, 6.0}, {7, 7.0}},
         "3:3.000000|4:4.000000|5:5.000000|6:6.000000|7:7.000000", false, {}},
        {"without bHasSave the list reads empty yet is written",
         "RecentGame=4:2.000000\r\n", false, {{5, 3.0}}, "4:2.000000|5:3.000000", false, {}},
        {"six hand-written show the first five", "bHasSave=true\r\n" + sixByHand, false, {},
         "1:1.000000|2:2.000000|3:3.000000|4:4.000000|5:5.000000|6:6.000000", true,
         {{1, 1.0}, {2, 2.0}, {3, 3.0}, {4, 4.0}, {5, 5.0}}},
        {"six hand-written keep five once stored", "bHasSave=true\r\n" + sixByHand, false,
         {{9, 9.0}}, "3:3.000000|4:4.000000|5:5.000000|6:6.000000|9:9.000000", true,
         {{3, 3.0}, {4, 4.0}, {5, 5.0}, {6, 6.0}, {9, 9.0}}},
        {"an entry without a colon ends the parse",
         "bHasSave=true\r\nRecentGame=12:1.000000|junk|7:2.000000\r\n", false, {},
         "12:1.000000|junk|7:2.000000", true, {{12, 1.0}}},
        {"storing keeps only what parses", "RecentGame=12:1.000000|junk|7:2.000000\r\n", false,
         {{3, 3.5}}, "12:1.000000|3:3.500000", false, {}},
        {"a trailing bar ends the list", "bHasSave=true\r\nRecentGame=12:1.000000|\r\n", false, {},
         "12:1.000000|", true, {{12, 1.0}}},
        // Regression: the list was read with 1000 characters and cut mid-entry.
        {"a value past 1000 characters is read whole",
         "bHasSave=true\r\nRecentGame=" + LongValue() + "\r\n", false, {}, LongValue(), true,
         {{1, 40321.25}, {2, 40322.25}, {3, 40323.25}, {4, 40324.25}, {5, 40325.25}}},
        {"a value past 1000 characters is stored whole",
         "RecentGame=" + LongValue() + "\r\n", false, {{8, 1.0}},
         "2:40322.250000|3:40323.250000|4:40324.250000|5:40325.250000|8:1.000000", false, {}},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.name);
        FavouriteFile file(c.noFile ? nullptr : c.section.c_str());
        // A failed ASSERT leaves the whole test, so the remaining cases do not run; the fixture's
        // destructor still removes the folder.
        ASSERT_TRUE(file.Ready());
        CRecentGameStore store(file.Path(), kUserId);
        for (const RECENT_GAME_ENTRY& played : c.stores)
            EXPECT_TRUE(store.Store(played.kindId, played.date));
        EXPECT_EQ(c.value, file.Value(kSection, "RecentGame"));

        // An entry no case stores, so a `Load` that returns false but clears or fills the list is
        // noticed.
        const RECENT_GAME_LIST untouched = {{-1, -1.0}};
        RECENT_GAME_LIST loaded = untouched;
        // A second store object does the loading, so the result has to come from the file and not
        // from anything the first one might hold.
        EXPECT_EQ(c.loads, CRecentGameStore(file.Path(), kUserId).Load(loaded));
        const RECENT_GAME_LIST& expected = c.loads ? c.loaded : untouched;
        // Has to stop the test on a mismatch, because the loop below indexes both lists by the
        // expected size.
        ASSERT_EQ(expected.size(), loaded.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(expected[i].kindId, loaded[i].kindId) << "entry " << i;
            EXPECT_DOUBLE_EQ(expected[i].date, loaded[i].date) << "entry " << i;
        }
        // With no file made beforehand, the other user's section does not exist.
        if (!c.noFile) {
            EXPECT_EQ("1:1.000000", file.Value("99", "RecentGame"));
        }
    }
}

// The C runtime's number functions follow the locale; the stored value must
// not.
TEST(RecentGames, PointAsDecimalMarkUnderACommaLocale)
{
    ASSERT_NE(nullptr, setlocale(LC_ALL, "German_Germany.1252"));
    char probe[32];
    snprintf(probe, sizeof probe, "%f", 1.5);
    // Proves the comma is really in effect; otherwise the test could pass without exercising
    // anything.
    const bool commaLocale = std::string(probe) == "1,500000";
    // The existing entry makes `Store` both parse and format under the comma locale. A parser that
    // stopped at the point would turn 40321.25 into 40321.
    FavouriteFile file("bHasSave=true\r\nRecentGame=4:40321.250000\r\n");
    bool stored = false;
    RECENT_GAME_LIST loaded;
    bool read = false;
    if (file.Ready()) {
        CRecentGameStore store(file.Path(), kUserId);
        stored = store.Store(12, 40321.5);
        read = store.Load(loaded);
    }
    // The locale is process-wide, so it is put back before any assertion that can leave the test
    // early. That is why the results above are kept in variables and checked only afterwards.
    setlocale(LC_ALL, "C");
    ASSERT_TRUE(commaLocale) << probe;
    ASSERT_TRUE(file.Ready());
    EXPECT_TRUE(stored);
    EXPECT_EQ("4:40321.250000|12:40321.500000", file.Value(kSection, "RecentGame"));
    ASSERT_TRUE(read);
    ASSERT_EQ(2u, loaded.size());
    EXPECT_DOUBLE_EQ(40321.25, loaded[0].date);
    EXPECT_DOUBLE_EQ(40321.5, loaded[1].date);
}

// Rounding to six decimals and dates before day 0 (negative OLE dates).
TEST(RecentGames, DatesWithSixDecimals)
{
    // 40321.0000006 rounds up to .000001, while 40321.9999994 rounds down to .999999 and does not
    // carry into the next day.
    EXPECT_EQ("1:0.000000|2:40321.000001|3:-1.250000|4:40321.999999",
              FormatRecentGames({{1, 0.0}, {2, 40321.0000006}, {3, -1.25}, {4, 40321.9999994}}));
    // A date far too large for the format is written as zero, and the entry keeps its kind.
    EXPECT_EQ("5:0.000000", FormatRecentGames({{5, 1e300}}));
    // Signs and a space before the date are accepted. With a colon present, a kind or date that
    // holds no number reads as 0 and parsing goes on, unlike an entry without a colon, which ends
    // the list.
    const RECENT_GAME_LIST parsed = ParseRecentGames("-3:-1.250000|+4: 2.5|x:7|9:");
    ASSERT_EQ(4u, parsed.size());
    EXPECT_EQ(-3, parsed[0].kindId);
    EXPECT_DOUBLE_EQ(-1.25, parsed[0].date);
    EXPECT_EQ(4, parsed[1].kindId);
    EXPECT_DOUBLE_EQ(2.5, parsed[1].date);
    EXPECT_EQ(0, parsed[2].kindId);
    EXPECT_DOUBLE_EQ(7.0, parsed[2].date);
    EXPECT_EQ(9, parsed[3].kindId);
    EXPECT_DOUBLE_EQ(0.0, parsed[3].date);
}

// The clock's OLE date agrees with the system's own conversion.
TEST(RecentGames, CurrentDateIsTheLocalOleDate)
{
    SYSTEMTIME local;
    // Local time, not UTC: a zone offset of one hour would be 1/24 of a day, about 0.042, far
    // beyond the tolerance of about 0.0001 below.
    GetLocalTime(&local);
    double system = 0.0;
    ASSERT_TRUE(SystemTimeToVariantTime(&local, &system));
    const double ours = CurrentOleDate();
    // Both read the clock; a few seconds apart at most on a busy machine.
    EXPECT_NEAR(system, ours, 10.0 / 86400.0);
    // An absolute lower bound, so the two values cannot pass merely by agreeing on something near
    // zero.
    EXPECT_GT(ours, 40000.0);
}

}  // namespace
