// The account pages' edits and combo boxes against the platform's records:
// length limits set from a table, fixed-size text fields read and written,
// and the text of a combo box's chosen item.
#pragma once

#include "fx/string.h"

#include <windows.h>

#include <cstddef>
#include <cstring>

struct EditLimit {
    int id;
    int limit;  // bytes of code page 936
};

template <size_t N>
void ApplyLimits(HWND page, const EditLimit (&limits)[N])
{
    for (const EditLimit& l : limits)
        ::SendDlgItemMessageA(page, l.id, EM_LIMITTEXT, static_cast<WPARAM>(l.limit), 0);
}

// The text of a field that may fill its whole size without a terminator.
template <size_t N>
CString FieldText(const char (&field)[N])
{
    return CString(field, static_cast<int>(strnlen(field, N)));
}

// The text cut to N - 1 bytes, the rest of the field zeroed.
template <size_t N>
void CopyField(char (&field)[N], const CString& text)
{
    const size_t length = static_cast<size_t>(text.GetLength());
    const size_t n = length < N - 1 ? length : N - 1;
    std::memset(field, 0, N);
    std::memcpy(field, text.GetString(), n);
}

// The chosen item's text; empty when nothing is chosen.
inline CString ComboText(HWND combo)
{
    const int index = static_cast<int>(::SendMessageA(combo, CB_GETCURSEL, 0, 0));
    if (index < 0)
        return CString();
    const int length = static_cast<int>(::SendMessageA(combo, CB_GETLBTEXTLEN, index, 0));
    if (length <= 0)
        return CString();
    CString text;
    ::SendMessageA(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.GetBuffer(length)));
    text.ReleaseBuffer();
    return text;
}
