// The soft keyboards' logic without windows: the key tables and their
// rotations, the row layout, and which character a key shows and sends
// under Shift and Caps Lock.
#pragma once

#include <string>
#include <vector>

// A key whose character is 0 is a special key; its second byte says which.
enum : signed char {
    SK_ROW_BREAK = 0,
    SK_CAPS = 3,
    SK_SHIFT = 4,
    SK_BACKSPACE = 6,
    SK_RESET = 24,
};

// The two bytes of one key: character and shifted character (for special
// keys 0 and the code; for a key with one character, the character and 0).
struct SOFT_KEY_CHARS {
    signed char ch;
    signed char shifted;
};

inline bool operator==(const SOFT_KEY_CHARS& a, const SOFT_KEY_CHARS& b)
{
    return a.ch == b.ch && a.shifted == b.shifted;
}

// Row metrics in pixels.
struct SOFT_KEY_METRICS {
    int rowHeight;
    int gap;
    int margin;
};

const SOFT_KEY_METRICS kFullKeyboardMetrics = {22, 1, 0};
const SOFT_KEY_METRICS kNumericKeyboardMetrics = {30, 4, 8};

// Row 0..3 of the full keyboard for the value R drawn for it: its row
// break, its keys with the character keys rotated by R mod (n - 1), and its
// trailing special keys.
std::vector<SOFT_KEY_CHARS> FullLayoutRow(int row, int randomValue);
// The numeric keyboard's three rows for R (pool rotated by R mod 11).
std::vector<SOFT_KEY_CHARS> NumericLayoutKeys(int randomValue);

// One value of the C runtime's generator right after seeding it.
int SoftKeyDrawRandom(unsigned seed);

// Where the keys go: each key's top-left corner (row breaks keep (0, 0))
// and the size of the key area. False, with nothing computed, for an empty
// list: the caller keeps its stored size.
struct SOFT_KEY_PLACE {
    bool rowBreak;
    int width;  // the key's image width
};
struct SOFT_KEY_POS {
    int x;
    int y;
};
bool CalcSoftKeyLayout(const std::vector<SOFT_KEY_PLACE>& keys, const SOFT_KEY_METRICS& metrics,
                       std::vector<SOFT_KEY_POS>& positions, int& areaWidth, int& areaHeight);

// The character a character key sends (and, for letters, shows): a letter
// key (shifted A to Z) gives its character when Shift equals Caps, else the
// shifted one; any other key the shifted one under Shift.
signed char SoftKeyCharToSend(SOFT_KEY_CHARS key, bool shift, bool caps);
bool IsSoftKeyLetter(SOFT_KEY_CHARS key);
// Face text of a special key: "Caps", "Shift", "退格", "重置" or "#ERR#".
const char* SoftKeySpecialText(signed char code);
