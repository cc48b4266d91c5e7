// The text rules of the amount edit: bean amounts are whole numbers from 0
// to 9223372036854775807, shown with their digits grouped in threes by
// commas ("2,500,000") and read back as plain digits.
#pragma once

#include <string>

enum AmountCheck : int {
    AMOUNT_VALID = 0,
    AMOUNT_OUT_OF_RANGE = 1,
    AMOUNT_INVALID = 2,
};

// The largest amount, as text: the largest signed 64-bit number.
extern const char* const kAmountMaximum;

// Plain digits → display text: leading zeros go (all zeros → "0"), then a
// comma before every group of three counted from the right. Empty stays
// empty.
std::string GroupAmountDigits(const std::string& digits);

// Any text → plain digits: a leading minus or any character other than a
// digit or a comma makes it invalid; more than 19 digits, or 19 greater
// than the maximum, is out of range (leading zeros count). The kept digits
// (leading zeros included) go to `digits` only when valid.
AmountCheck AmountToDigits(const std::string& text, std::string* digits);

// One key typed into the display text `display` with the selection
// [start, end): the new display text and caret, or changed false when the
// key leaves the text as it is. Codes: '0'-'9', 8 (Backspace), 46 (Delete),
// 45 (a minus from an input method); anything else is ignored.
struct AmountTyping {
    bool changed = false;
    std::string text;
    int caret = 0;
};
AmountTyping TypeAmountKey(const std::string& display, int start, int end, unsigned key);

// Whether the key filter lets a WM_KEYDOWN of this virtual key through
// (C, V and Z only with Ctrl held).
bool AmountKeyPasses(unsigned virtualKey, bool ctrlDown);
