/*
 * Holds the text rules for amounts, without any window. AmountToDigits checks text and strips its
 * commas, and GroupAmountDigits puts them back. TypeAmountKey edits the grouped text, runs the
 * result through both and works out the new caret. AmountKeyPasses is a separate filter on key
 * codes.
 */
#include "shell/controls/amount_text.h"

#include <algorithm>
#include <cstring>

// The largest signed 64-bit value, kept as text so that checking a longer number cannot overflow.
const char* const kAmountMaximum = "9223372036854775807";

// Expects digits only. Leading zeros go, so "000" becomes "0", but an empty string stays empty.
std::string GroupAmountDigits(const std::string& digits)
{
    if (digits.empty())
        return digits;
    const size_t first = digits.find_first_not_of('0');
    const std::string kept = first == std::string::npos ? "0" : digits.substr(first);
    std::string grouped;
    grouped.reserve(kept.size() + kept.size() / 3);
    for (size_t i = 0; i < kept.size(); ++i) {
        // A comma goes where the digits left are a multiple of three: for "12345" at i = 2, three
        // are left, giving "12,345".
        if (i > 0 && (kept.size() - i) % 3 == 0)
            grouped += ',';
        grouped += kept[i];
    }
    return grouped;
}

// Commas are dropped wherever they stand, and empty text is valid with no digits. Leading zeros
// count towards the length. On failure the output is left untouched; it may be null.
AmountCheck AmountToDigits(const std::string& text, std::string* digits)
{
    if (!text.empty() && text[0] == '-')
        return AMOUNT_INVALID;
    std::string kept;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            kept += c;
        else if (c != ',')
            return AMOUNT_INVALID;
    }
    const size_t maxLength = std::strlen(kAmountMaximum);
    if (kept.size() > maxLength)
        return AMOUNT_OUT_OF_RANGE;
    // At equal length character order is numeric order.
    if (kept.size() == maxLength && kept.compare(kAmountMaximum) > 0)
        return AMOUNT_OUT_OF_RANGE;
    if (digits)
        *digits = kept;
    return AMOUNT_VALID;
}

AmountTyping TypeAmountKey(const std::string& display, int start, int end, unsigned key)
{
    AmountTyping result;
    const int length = static_cast<int>(display.size());
    start = std::clamp(start, 0, length);
    end = std::clamp(end, start, length);
    // The caret is kept by what stands to its right. Typing 5 after the 1 in "1,234" leaves a tail
    // of 4; "15,234" has 6 characters, so the caret goes to 2.
    int tail = length - end;
    std::string insert;
    std::string next;
    bool nextSet = false;
    if (key >= '0' && key <= '9') {
        if (start == 0 && end == 0 && key == '0')
            return result;  // no leading zero
        insert = static_cast<char>(key);
    } else if (key == 8) {
        if (end < 1)
            return result;
        if (start == end) {
            if (display[static_cast<size_t>(start - 1)] != ',') {
                start -= 1;
                // A comma right of the caret is not counted: backspace at 2 in "12,345" gives
                // "1,345" with a tail of 3 and the caret at 2.
                if (end < length && display[static_cast<size_t>(end)] == ',')
                    tail -= 1;
            } else {
                // The comma and the digit before it go.
                start = std::max(0, start - 2);
            }
        }
    } else if (key == 46) {
        if (start >= length)
            return result;
        if (start == end) {
            if (display[static_cast<size_t>(end)] != ',') {
                end += 1;
                tail -= 1;
                if (end < length && display[static_cast<size_t>(end)] == ',')
                    tail -= 1;
            } else {
                // The comma and the digit after it go: at 1 in "1,234" this leaves "134" with the
                // caret still at 1.
                end = std::min(length, end + 2);
                tail -= 2;
            }
        }
    } else if (key == 45) {
        // The leading minus makes the check below answer AMOUNT_INVALID, which empties the text.
        next = "-" + display;
        nextSet = true;
    } else {
        return result;
    }
    if (!nextSet) {
        next = display.substr(0, static_cast<size_t>(start)) + insert +
               display.substr(static_cast<size_t>(end));
    }
    if (next == display)
        return result;
    std::string digits;
    switch (AmountToDigits(next, &digits)) {
    case AMOUNT_OUT_OF_RANGE:
        // A digit that would pass the maximum is dropped and the old text stays.
        return result;
    case AMOUNT_INVALID:
        result.text.clear();
        break;
    case AMOUNT_VALID:
        result.text = GroupAmountDigits(digits);
        break;
    }
    result.changed = true;
    const int newLength = static_cast<int>(result.text.size());
    result.caret = std::clamp(newLength - tail, 0, newLength);
    return result;
}

// Takes virtual key codes, not characters; 96 to 105 are the number pad digits. Shift is not
// looked at, so a shifted digit key passes here and its character is stopped in CAmountEdit::Type.
bool AmountKeyPasses(unsigned key, bool ctrlDown)
{
    if ((key >= 48 && key <= 57) || (key >= 96 && key <= 105))
        return true;
    switch (key) {
    case 8:
    case 9:
    case 27:
    case 35:
    case 36:
    case 37:
    case 39:
    case 46:
    case 229:
        return true;
    case 'C':
    case 'V':
    case 'Z':
        return ctrlDown;
    default:
        return false;
    }
}
