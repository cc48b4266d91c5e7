// The pinyin order: comparisons and initials as a table, and the rows
// compiled into the program checked against the system's code page 936.
#include "account/pinyin.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Checks the pinyin comparison and initial lookup in two ways: fixed cases with known answers,
// then the compiled rows themselves, parsed and compared with what Windows and the lookup
// functions return. Tests of the Pinyin suite share one global table, loaded once before the first
// of them runs. The PinyinEntries test builds a table of its own and does not need that load.
class Pinyin : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadPinyinTable(); }
};

TEST_F(Pinyin, SecondLoadBuildsNothing)
{
    // The suite's setup has already loaded the table, so this call is a repeat whatever order the
    // tests run in.
    EXPECT_EQ(LoadPinyinTable(), 0);
}

// The expected value is for a against b; the swapped call must give its negation. A null goes in
// a, since only a is guarded when a failure is printed.
struct CompareCase {
    const char* a;
    const char* b;
    int expected;
};

TEST_F(Pinyin, ComparesAsTabled)
{
    // The Chinese literals must be compiled to code page 936 bytes. A pair's value has the lead
    // byte low and the trail byte high, so 81 30 is 0x3081, which is below 0x4081.
    const CompareCase cases[] = {
        {"abc", "abd", -1},
        {"abc", "abcd", -1},
        {"abc", "abc", 0},
        {"", "", 0},
        {"", "a", -1},
        {"Z", "a", -1},     // by code: case matters
        {"z", "张三", -1},  // single bytes before Chinese
        {"9", "阿", -1},
        {"阿", "八", -1},  // a before ba
        {"八", "张", -1},
        {"张三", "张三", 0},
        {"张三", "张三a", -1},
        {"张a", "张三", -1},          // a single byte before a character
        {"\x80", "a", -1},            // 0x80 is no lead byte; signed, it is -128
        {"\xB0", "阿", -1},           // a lone lead byte has no entry
        {"张\xB0", "张", 1},          // ... and is still a character
        {"\xB0", "\x81\x30", 0},      // both without an entry, both end
        {"\x81\x30", "\x81\x31", 0},  // values below 0x4081: no entry
        {"\xF8\xFE", "\x81\x30", 0},  // 0xFEF8, above the last value: no entry
        {"\x81\x30", "丂", -1},       // no entry (0) before any entry
        {nullptr, "", 0},
    };
    for (const CompareCase& c : cases) {
        EXPECT_EQ(ComparePinyin(c.a, c.b), c.expected) << (c.a ? c.a : "null") << " ? " << c.b;
        EXPECT_EQ(ComparePinyin(c.b, c.a), -c.expected) << c.b << " ? " << (c.a ? c.a : "null");
    }
}

TEST_F(Pinyin, ReadsNothingPastTheTerminatorOfALoneLeadByte)
{
    // The lone lead byte sits at the end of a committed page; the next page
    // is made inaccessible, so a read past the terminator faults.
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    // One allocation of two pages keeps them adjacent, so the second can serve as the guard.
    auto* block = static_cast<char*>(
        VirtualAlloc(nullptr, 2 * info.dwPageSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(block, nullptr);
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(block + info.dwPageSize, info.dwPageSize, PAGE_NOACCESS, &old));
    // With 4096-byte pages the lead byte is at offset 4094 and the terminator at 4095; offset 4096
    // is already in the guarded page.
    char* tail = block + info.dwPageSize - 2;
    tail[0] = '\xB0';
    tail[1] = '\0';
    EXPECT_EQ(ComparePinyin(tail, "\xB0"), 0);
    EXPECT_EQ(ComparePinyin(tail, "阿"), -1);
    char initial = '?';
    EXPECT_EQ(GetPinyinInitial(tail, &initial), 0);
    // MEM_RELEASE requires a size of 0 and frees both pages together.
    VirtualFree(block, 0, MEM_RELEASE);
}

TEST_F(Pinyin, InitialsAsTabled)
{
    // An initial is found only for text that is exactly one character with an entry; single bytes
    // and longer strings give 0.
    struct {
        const char* text;
        int found;
        char initial;
    } cases[] = {
        {"阿", 1, 'a'}, {"八", 1, 'b'},       {"张", 1, 'z'},
        {"绿", 1, 'l'}, {"\x83\xBE", 1, 'n'},  // U+5159, a character without a reading
        {"a", 0, 0},    {"ab", 0, 0},         {"阿八", 0, 0},
        {"", 0, 0},     {"\x81\x30", 0, 0},   {"\xF8\xFE", 0, 0},
    };
    for (const auto& c : cases) {
        char initial = '?';
        EXPECT_EQ(GetPinyinInitial(c.text, &initial), c.found) << c.text;
        // The '?' set before the call must survive when nothing is found, so a failed lookup may
        // not write to its output.
        EXPECT_EQ(initial, c.found ? c.initial : '?') << c.text;
    }
}

// The fields of one row, split at its tabs.
struct RowFields {
    std::vector<std::string> fields;
    size_t length;
};

RowFields SplitRow(const PINYIN_ROW& row)
{
    RowFields out;
    // Bounded by the array size, so a row that fills its array without a terminator is still read
    // correctly.
    out.length = strnlen(row.text, sizeof(row.text));
    std::string text(row.text, out.length);
    size_t start = 0;
    for (;;) {
        const size_t tab = text.find('\t', start);
        // Empty fields are kept: "a", two tabs and "b" give three fields, the middle one empty.
        // Without a further tab, npos as the count takes the rest of the text.
        out.fields.push_back(text.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
    return out;
}

bool IsUpperHex4(const std::string& s)
{
    return s.size() == 4 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
           });
}

// Accepts one to six lowercase letters without a tone digit. "none" would pass too, so the caller
// must handle that marker first.
bool IsReading(const std::string& s)
{
    return s.size() >= 1 && s.size() <= 6 &&
        std::all_of(s.begin(), s.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

TEST_F(Pinyin, CompiledRowsMatchCodePage936AndTakeEveryPositionOnce)
{
    std::set<unsigned long> positions;
    std::vector<std::pair<unsigned long, char>> initialsByPosition;
    int withoutReading = 0;
    for (int i = 0; i < kPinyinRowCount; ++i) {
        const PINYIN_ROW& row = kPinyinRows[i];
        const RowFields r = SplitRow(row);
        SCOPED_TRACE(std::string(row.text, 4));
        // Fatal, because the checks below index fields up to 6.
        ASSERT_EQ(r.fields.size(), 7u);
        for (size_t k = r.length; k < sizeof(row.text); ++k)
            ASSERT_EQ(row.text[k], '\0');
        // The first four fields have fixed widths, putting the tabs at 4, 9, 14 and 17. Later
        // tests rely on this when they read the position at offset 10 and the character at offset
        // 15 without splitting the row.
        ASSERT_EQ(row.text[4], '\t');
        ASSERT_EQ(row.text[9], '\t');
        ASSERT_EQ(row.text[14], '\t');
        ASSERT_EQ(row.text[17], '\t');
        ASSERT_TRUE(IsUpperHex4(r.fields[0]) && IsUpperHex4(r.fields[1]) &&
                    IsUpperHex4(r.fields[2]));

        const unsigned long codePoint = std::stoul(r.fields[0], nullptr, 16);
        // Rows run through consecutive code points from U+4E00, so a row's index gives its
        // character: row 2 is U+4E02.
        ASSERT_EQ(codePoint, 0x4E00ul + i);
        const wchar_t wide = static_cast<wchar_t>(codePoint);
        char bytes[4] = {};
        ASSERT_EQ(WideCharToMultiByte(936, 0, &wide, 1, bytes, sizeof(bytes), nullptr, nullptr), 2);
        // The lead byte goes low: 81 40 becomes 0x4081. The casts to unsigned char stop bytes
        // above 0x7F from sign-extending.
        const unsigned long value = static_cast<unsigned char>(bytes[0]) |
            (static_cast<unsigned long>(static_cast<unsigned char>(bytes[1])) << 8);
        ASSERT_EQ(std::stoul(r.fields[1], nullptr, 16), value);
        ASSERT_GE(value, kPinyinValueFirst);
        ASSERT_LE(value, kPinyinValueLast);
        ASSERT_EQ(r.fields[3], std::string(bytes, 2));

        const unsigned long position = std::stoul(r.fields[2], nullptr, 16);
        ASSERT_GE(position, 1ul);
        ASSERT_LE(position, static_cast<unsigned long>(kPinyinRowCount));
        // The range check and this uniqueness check together make the positions a permutation of 1
        // to kPinyinRowCount.
        ASSERT_TRUE(positions.insert(position).second) << "position taken twice";

        const std::string& reading = r.fields[4];
        ASSERT_EQ(r.fields[5], "");  // variants
        if (reading == "none") {
            // Rows without a reading are counted but left out of the initials list, so the order
            // check at the end does not apply to them.
            ++withoutReading;
            ASSERT_EQ(r.fields[6], "none0");
        } else {
            ASSERT_TRUE(IsReading(reading)) << reading;
            ASSERT_EQ(r.fields[6].substr(0, reading.size()), reading);
            // Exactly one character may follow the reading, its tone digit: "kao" goes with
            // "kao3".
            ASSERT_EQ(r.fields[6].size(), reading.size() + 1);
            const char tone = r.fields[6].back();
            ASSERT_TRUE(tone >= '1' && tone <= '5') << r.fields[6];
            initialsByPosition.emplace_back(position, reading[0]);
        }

        // The built entry holds what the row says.
        char initial = 0;
        // Only two of the four zeroed bytes were filled, so the text is terminated. A row marked
        // "none" is found as well, with 'n' as its initial.
        ASSERT_EQ(GetPinyinInitial(bytes, &initial), 1);
        ASSERT_EQ(initial, reading[0]);
    }
    EXPECT_EQ(positions.size(), static_cast<size_t>(kPinyinRowCount));
    EXPECT_EQ(withoutReading, 10);

    // A jump by initial finds one block: initials never go back in order.
    std::sort(initialsByPosition.begin(), initialsByPosition.end());
    for (size_t k = 1; k < initialsByPosition.size(); ++k)
        ASSERT_LE(initialsByPosition[k - 1].second, initialsByPosition[k].second)
            << "at position " << initialsByPosition[k].first;
}

TEST_F(Pinyin, EveryCharacterComparesBelowTheNextInPinyinOrder)
{
    // Positions count from 1 and slots from 0, hence the subtraction when a character is stored.
    std::vector<std::string> byPosition(kPinyinRowCount);
    for (const PINYIN_ROW& row : kPinyinRows) {
        const unsigned long position = std::stoul(std::string(row.text + 10, 4), nullptr, 16);
        ASSERT_GE(position, 1ul);
        ASSERT_LE(position, static_cast<unsigned long>(kPinyinRowCount));
        byPosition[position - 1] = std::string(row.text + 15, 2);
    }
    for (int k = 1; k < kPinyinRowCount; ++k) {
        // Neighbours must differ strictly, in both directions; a result of 0 would mean two
        // characters share a place in the order.
        ASSERT_EQ(ComparePinyin(byPosition[k - 1].c_str(), byPosition[k].c_str()), -1) << k;
        ASSERT_EQ(ComparePinyin(byPosition[k].c_str(), byPosition[k - 1].c_str()), 1) << k;
    }
}

TEST(PinyinEntries, BuiltTableHoldsReadingsAndPositionPlusOne)
{
    // The vector starts zeroed, and position 0 means no entry, which the count at the end depends
    // on.
    std::vector<PINYIN_ENTRY> table(kPinyinEntryCount);
    BuildPinyinEntries(table.data());
    // 丂 (U+4E02) is 81 40 in code page 936.
    const PINYIN_ENTRY& entry = table[0x4081 - kPinyinValueFirst];
    const PINYIN_ROW& row = kPinyinRows[2];
    ASSERT_EQ(std::string(row.text, 4), "4E02");
    // The stored position is one more than the row's: a row at position 1 is stored as 2.
    EXPECT_EQ(entry.position, std::stoul(std::string(row.text + 10, 4), nullptr, 16) + 1);
    EXPECT_STREQ(entry.pinyin, "kao");
    EXPECT_STREQ(entry.readings, "\tkao3");
    const size_t filled = std::count_if(table.begin(), table.end(),
                                        [](const PINYIN_ENTRY& e) { return e.position != 0; });
    // Equality shows that no two rows landed in the same entry and that no entry was filled
    // without a row.
    EXPECT_EQ(filled, static_cast<size_t>(kPinyinRowCount));
}

}  // namespace
