/*
 * Builds the key lists of the full and numeric keyboards and works out where the keys go and what
 * they send, using plain values only. A random number turns each character table into a rotated
 * row, with row breaks and special keys added around it. The finished list, joined with image
 * widths, goes to CalcSoftKeyLayout(), which relies on the row break at the front of each row.
 */
#include "shell/controls/soft_key_layout.h"

#include <algorithm>
#include <cstdlib>

namespace {

const SOFT_KEY_CHARS kDigitTable[] = {
    {'`', '`'}, {'1', '!'}, {'2', '@'}, {'3', '#'}, {'4', '$'}, {'5', '%'},
    {'6', '^'}, {'7', '&'}, {'8', '*'}, {'9', '('}, {'0', ')'},
};

const SOFT_KEY_CHARS kSymbolTable[] = {
    {'\'', '"'}, {',', '<'},  {'.', '>'}, {'/', '?'}, {'-', '_'},
    {'=', '+'},  {'\\', '|'}, {'[', '{'}, {']', '}'}, {';', ':'},
};

const char kNumericPool[] = "X1234567890";

SOFT_KEY_CHARS Special(signed char code)
{
    return {0, code};
}

// The table from position r to its end, then from its start to r - 1;
// r = R mod (n - 1), so the last position never leads.
void AppendRotated(std::vector<SOFT_KEY_CHARS>& out, const std::vector<SOFT_KEY_CHARS>& table,
                   int randomValue)
{
    int n = static_cast<int>(table.size());
    // Needs at least two entries and a value that is not negative. For the 11 digit keys and R =
    // 25, r is 25 % 10 = 5, so the row runs from 5 to 0, then the backquote and 1 to 4.
    int r = randomValue % (n - 1);
    for (int i = r; i < n; ++i)
        out.push_back(table[static_cast<size_t>(i)]);
    for (int i = 0; i < r; ++i)
        out.push_back(table[static_cast<size_t>(i)]);
}

std::vector<SOFT_KEY_CHARS> Letters(char first, char last)
{
    std::vector<SOFT_KEY_CHARS> table;
    for (char c = first; c <= last; ++c)
        table.push_back({static_cast<signed char>(c), static_cast<signed char>(c - 'a' + 'A')});
    return table;
}

}  // namespace

std::vector<SOFT_KEY_CHARS> FullLayoutRow(int row, int randomValue)
{
    std::vector<SOFT_KEY_CHARS> keys;
    keys.push_back(Special(SK_ROW_BREAK));
    switch (row) {
    case 0:
        AppendRotated(keys,
                      std::vector<SOFT_KEY_CHARS>(std::begin(kDigitTable), std::end(kDigitTable)),
                      randomValue);
        keys.push_back(Special(SK_BACKSPACE));
        break;
    case 1:
        keys.push_back(Special(SK_SHIFT));
        AppendRotated(keys,
                      std::vector<SOFT_KEY_CHARS>(std::begin(kSymbolTable), std::end(kSymbolTable)),
                      randomValue);
        keys.push_back(Special(SK_CAPS));
        break;
    case 2: AppendRotated(keys, Letters('a', 'm'), randomValue); break;
    case 3: AppendRotated(keys, Letters('n', 'z'), randomValue); break;
    // Drops the row break added above, so an unknown row gives an empty list.
    default: keys.clear(); break;
    }
    return keys;
}

std::vector<SOFT_KEY_CHARS> NumericLayoutKeys(int randomValue)
{
    // All 11 rotations are possible here.
    const int n = 11;
    int r = randomValue % n;
    signed char rotated[n];
    // With r = 3 the rows become 3 4 5 6 7, then 8 9 0 X 1, and 2 alone before the special keys.
    for (int i = 0; i < n; ++i)
        rotated[i] = static_cast<signed char>(kNumericPool[(r + i) % n]);
    std::vector<SOFT_KEY_CHARS> keys;
    keys.push_back(Special(SK_ROW_BREAK));
    for (int i = 0; i < 5; ++i)
        keys.push_back({rotated[i], 0});
    keys.push_back(Special(SK_ROW_BREAK));
    for (int i = 5; i < 10; ++i)
        keys.push_back({rotated[i], 0});
    keys.push_back(Special(SK_ROW_BREAK));
    keys.push_back({rotated[10], 0});
    keys.push_back(Special(SK_BACKSPACE));
    keys.push_back(Special(SK_RESET));
    return keys;
}

int SoftKeyDrawRandom(unsigned seed)
{
    // Reseeding makes the result depend on the seed alone, and restarts the sequence for other
    // users of rand().
    std::srand(seed);
    return std::rand();
}

bool CalcSoftKeyLayout(const std::vector<SOFT_KEY_PLACE>& keys, const SOFT_KEY_METRICS& metrics,
                       std::vector<SOFT_KEY_POS>& positions, int& areaWidth, int& areaHeight)
{
    if (keys.empty())
        return false;
    const int h = metrics.rowHeight;
    const int g = metrics.gap;
    const int m = metrics.margin;
    int x = g + m;
    // One row above the first, because the leading row break adds h + g. With the numeric metrics
    // y starts at 8 - 30 = -22 and the first break moves it to 12, which is gap plus margin.
    int y = m - h;
    int rowWidth = 0;
    int widest = 0;
    positions.assign(keys.size(), SOFT_KEY_POS{0, 0});
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].rowBreak) {
            x = g + m;
            y += h + g;
            rowWidth = 0;
            continue;
        }
        positions[i] = {x, y};
        // Each key carries the gap to its right. Five keys 30 wide with gap 4 and margin 8 make a
        // row of 170 and an area width of 4 + 16 + 170 = 190.
        int w = keys[i].width + g;
        rowWidth += w;
        widest = std::max(widest, rowWidth);
        x += w;
    }
    areaHeight = y + h + g + m;
    areaWidth = g + 2 * m + widest;
    return true;
}

bool IsSoftKeyLetter(SOFT_KEY_CHARS key)
{
    return key.shifted >= 'A' && key.shifted <= 'Z';
}

signed char SoftKeyCharToSend(SOFT_KEY_CHARS key, bool shift, bool caps)
{
    // Shift and Caps cancel each other out for letters: both on gives the small letter again.
    // Digits and symbols ignore Caps.
    if (IsSoftKeyLetter(key))
        return shift == caps ? key.ch : key.shifted;
    // A key with one character has nothing else to send under Shift.
    return shift && key.shifted != 0 ? key.shifted : key.ch;
}

const char* SoftKeySpecialText(signed char code)
{
    switch (code) {
    case SK_CAPS: return "Caps";
    case SK_SHIFT: return "Shift";
    case SK_BACKSPACE: return "退格";
    case SK_RESET: return "重置";
    default: return "#ERR#";
    }
}
