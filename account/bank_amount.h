// Reading and writing the bean amounts of the strongbox pages. The amount
// edits give their number as plain digits (an empty edit reads as 0).
#pragma once

#include "fx/string.h"

#include <windows.h>

#include <cstdint>

// The plain digits of an amount edit as a number: 0 for an empty or
// invalid text (a sign, letters); more than the largest signed 64-bit
// value gives that value. Commas between the digits are passed over.
int64_t AmountFromText(const char* text);
int64_t ReadAmount(HWND dialog, int id);
// "%I64d" of the value into the control.
void ShowAmount(HWND dialog, int id, int64_t value);

// A user ID typed as text, read as the C library's _atoi64 does (leading
// blanks, an optional sign, then the leading digits; 0 when none), except
// that digits past the signed 64-bit range stay at its end instead of
// wrapping onto another number.
int64_t IdFromText(const char* text);
