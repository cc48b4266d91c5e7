/*
 * Tests the parts of the soft keyboard that need no window: the order of keys for a given random
 * number, their positions, the character a key sends and the captions of special keys. Layout
 * functions return a flat list in which row breaks are entries too, so the first key of a row sits
 * one index after its break. CalcSoftKeyLayout turns such a list, reduced to break flags and
 * widths, into coordinates and a total size.
 */
#include "shell/controls/soft_key_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The keys of a row as text: characters as they are, specials by name.
std::string Describe(const std::vector<SOFT_KEY_CHARS>& keys)
{
    std::string out;
    for (const auto& k : keys) {
        if (!out.empty())
            out += ' ';
        // A non-zero ch is a character key. With ch at 0, the shifted field holds the code of a
        // special key or row break instead.
        if (k.ch != 0) {
            out += static_cast<char>(k.ch);
            continue;
        }
        switch (k.shifted) {
        case SK_ROW_BREAK: out += "|"; break;
        case SK_CAPS: out += "CAPS"; break;
        case SK_SHIFT: out += "SHIFT"; break;
        case SK_BACKSPACE: out += "BS"; break;
        case SK_RESET: out += "RESET"; break;
        default: out += "?"; break;
        }
    }
    return out;
}

TEST(SoftKeyLayout, FullRowsForR12345)
{
    // The row starts at index R mod (n - 1) of its table. Eleven digit keys give 12345 mod 10 = 5,
    // the key 5. Ten symbols give mod 9 = 6, the backslash, and the two rows of 13 letters give
    // mod 12 = 9, which is j and w.
    EXPECT_EQ(Describe(FullLayoutRow(0, 12345)), "| 5 6 7 8 9 0 ` 1 2 3 4 BS");
    EXPECT_EQ(Describe(FullLayoutRow(1, 12345)), "| SHIFT \\ [ ] ; ' , . / - = CAPS");
    EXPECT_EQ(Describe(FullLayoutRow(2, 12345)), "| j k l m a b c d e f g h i");
    EXPECT_EQ(Describe(FullLayoutRow(3, 12345)), "| w x y z n o p q r s t u v");
    // Digit keys keep their shifted symbols; the grave accent shifts to itself.
    std::vector<SOFT_KEY_CHARS> digits = FullLayoutRow(0, 12345);
    EXPECT_EQ(digits[1], (SOFT_KEY_CHARS{'5', '%'}));
    EXPECT_EQ(digits[11], (SOFT_KEY_CHARS{'4', '$'}));
    EXPECT_EQ(digits[7], (SOFT_KEY_CHARS{'`', '`'}));
    EXPECT_EQ(FullLayoutRow(1, 12345)[2], (SOFT_KEY_CHARS{'\\', '|'}));
    EXPECT_EQ(FullLayoutRow(2, 12345)[1], (SOFT_KEY_CHARS{'j', 'J'}));
}

TEST(SoftKeyLayout, RotationNeverLeadsWithTheLastPosition)
{
    // Steps of 7 share no factor with the divisors 10, 9 and 12, so each possible offset still
    // turns up.
    for (int r = 0; r <= 32767; r += 7) {
        std::vector<SOFT_KEY_CHARS> digits = FullLayoutRow(0, r);
        ASSERT_EQ(digits.size(), 13u);
        EXPECT_NE(digits[1].ch, '0') << r;
        // Index 2, because the break and Shift come before the first symbol.
        EXPECT_NE(FullLayoutRow(1, r)[2].ch, ';') << r;
        EXPECT_NE(FullLayoutRow(2, r)[1].ch, 'm') << r;
        EXPECT_NE(FullLayoutRow(3, r)[1].ch, 'z') << r;
        EXPECT_EQ(FullLayoutRow(2, r).size(), 14u);
    }
    // R mod (n - 1) == 0 keeps the table's order.
    EXPECT_EQ(Describe(FullLayoutRow(0, 10)), "| ` 1 2 3 4 5 6 7 8 9 0 BS");
    EXPECT_EQ(Describe(FullLayoutRow(0, 9)), "| 9 0 ` 1 2 3 4 5 6 7 8 BS");
}

TEST(SoftKeyLayout, NumericKeys)
{
    // This keyboard divides by the full count: 16 mod 11 = 5 starts at the digit 5. With 10 the
    // last table entry, 0, leads, which the full keyboard's rows never allow.
    EXPECT_EQ(Describe(NumericLayoutKeys(16)), "| 5 6 7 8 9 | 0 X 1 2 3 | 4 BS RESET");
    // All eleven offsets are possible, the last included.
    EXPECT_EQ(Describe(NumericLayoutKeys(10)), "| 0 X 1 2 3 | 4 5 6 7 8 | 9 BS RESET");
    EXPECT_EQ(Describe(NumericLayoutKeys(11)), "| X 1 2 3 4 | 5 6 7 8 9 | 0 BS RESET");
    for (const auto& k : NumericLayoutKeys(3)) {
        if (k.ch != 0) {
            // These keys have no second symbol, so 0 here means none.
            EXPECT_EQ(k.shifted, 0);
        }
    }
}

std::vector<SOFT_KEY_PLACE> Places(const std::vector<SOFT_KEY_CHARS>& keys, int charWidth,
                                   int specialWidth)
{
    std::vector<SOFT_KEY_PLACE> places;
    // Row breaks also get the special width. The layout must ignore it, or the first key of a row
    // would be pushed to the right.
    for (const auto& k : keys)
        places.push_back(
            {k.ch == 0 && k.shifted == SK_ROW_BREAK, k.ch != 0 ? charWidth : specialWidth});
    return places;
}

TEST(SoftKeyLayout, NumericRowsAndArea)
{
    std::vector<SOFT_KEY_CHARS> keys = NumericLayoutKeys(16);
    std::vector<SOFT_KEY_POS> pos;
    int width = 0, height = 0;
    ASSERT_TRUE(
        CalcSoftKeyLayout(Places(keys, 20, 40), kNumericKeyboardMetrics, pos, width, height));
    // Breaks are at 0, 6 and 12, so these are the first keys of the three rows. They start at gap
    // 4 + margin 8 and step by 34: 12, 46, 80. The height is 4 + 16 + 3 * 34 = 122.
    EXPECT_EQ(pos[1].y, 12);
    EXPECT_EQ(pos[7].y, 46);
    EXPECT_EQ(pos[13].y, 80);
    EXPECT_EQ(height, 122);
    // x runs from gap + margin in steps of width + gap.
    EXPECT_EQ(pos[1].x, 12);
    EXPECT_EQ(pos[2].x, 36);
    // Widest row: five digits of 20 + 4 = 120 (the last row is 24 + 44 + 44 = 112).
    EXPECT_EQ(width, 4 + 16 + 120);
}

TEST(SoftKeyLayout, FullRowsAndArea)
{
    std::vector<SOFT_KEY_CHARS> keys;
    for (int row = 0; row < 4; ++row) {
        std::vector<SOFT_KEY_CHARS> r = FullLayoutRow(row, 12345);
        keys.insert(keys.end(), r.begin(), r.end());
    }
    std::vector<SOFT_KEY_POS> pos;
    int width = 0, height = 0;
    ASSERT_TRUE(CalcSoftKeyLayout(Places(keys, 25, 50), kFullKeyboardMetrics, pos, width, height));
    EXPECT_EQ(pos[1].y, 1);    // row 1 starts at index 0
    EXPECT_EQ(pos[14].y, 24);  // row 2 at 13
    EXPECT_EQ(pos[28].y, 47);  // row 3 at 27
    EXPECT_EQ(pos[42].y, 70);  // row 4 at 41
    // Four rows of 23 below a gap of 1: 1 + 4 * 23.
    EXPECT_EQ(height, 93);
    // Widest row: Shift + 10 symbols + Caps = 50 + 250 + 50 + 12 gaps.
    EXPECT_EQ(width, 1 + (51 + 10 * 26 + 51));
    EXPECT_EQ(pos[14].x, 1);
    EXPECT_EQ(pos[15].x, 52);
}

TEST(SoftKeyLayout, EmptyListKeepsTheStoredSize)
{
    std::vector<SOFT_KEY_POS> pos;
    int width = 7, height = 9;
    // An empty list is refused, and the caller's old size must survive the call.
    EXPECT_FALSE(CalcSoftKeyLayout({}, kFullKeyboardMetrics, pos, width, height));
    EXPECT_EQ(width, 7);
    EXPECT_EQ(height, 9);
}

TEST(SoftKeyLayout, CharacterUnderShiftAndCaps)
{
    // Caps affects letters alone and cancels out with Shift, so both together give 'a' again while
    // '1' still gives '!'. A key whose shifted symbol is 0, as on the numeric keyboard, sends its
    // plain character even under Shift.
    struct Case {
        SOFT_KEY_CHARS key;
        bool shift, caps;
        char expected;
    } cases[] = {
        {{'a', 'A'}, false, false, 'a'}, {{'a', 'A'}, true, false, 'A'},
        {{'a', 'A'}, false, true, 'A'},  {{'a', 'A'}, true, true, 'a'},
        {{'1', '!'}, false, false, '1'}, {{'1', '!'}, true, false, '!'},
        {{'1', '!'}, false, true, '1'},  {{'1', '!'}, true, true, '!'},
        {{'`', '`'}, false, false, '`'}, {{'`', '`'}, true, true, '`'},
        {{'7', 0}, true, false, '7'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SoftKeyCharToSend(c.key, c.shift, c.caps), c.expected)
            << static_cast<char>(c.key.ch) << " shift " << c.shift << " caps " << c.caps;
}

TEST(SoftKeyLayout, SpecialFaces)
{
    EXPECT_STREQ(SoftKeySpecialText(SK_CAPS), "Caps");
    EXPECT_STREQ(SoftKeySpecialText(SK_SHIFT), "Shift");
    EXPECT_STREQ(SoftKeySpecialText(SK_BACKSPACE), "退格");
    EXPECT_STREQ(SoftKeySpecialText(SK_RESET), "重置");
    // 9 is no special key code here; the fallback is a visible text, not a null pointer.
    EXPECT_STREQ(SoftKeySpecialText(9), "#ERR#");
}

}  // namespace
