/*
 * Converts between the text of dialog controls and signed 64-bit numbers. Amounts are parsed
 * strictly, so one bad character makes the whole result 0, while IDs stop at the first character
 * that is no digit; both stay at the end of the range on overflow.
 */
#include "account/bank_amount.h"

#include <cstdio>
#include <limits>

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

}  // namespace

int64_t AmountFromText(const char* text)
{
    if (!text)
        return 0;
    int64_t value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p == ',')
            continue;
        if (*p < '0' || *p > '9')
            return 0;
        const int digit = *p - '0';
        // The limit is tested before multiplying. With value 922337203685477580, digit 7 gives
        // exactly kMax, while digit 8 lowers the quotient to 922337203685477579 and value becomes
        // kMax.
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return value;
}

int64_t ReadAmount(HWND dialog, int id)
{
    char text[64] = {};
    ::GetDlgItemTextA(dialog, id, text, sizeof text);
    return AmountFromText(text);
}

void ShowAmount(HWND dialog, int id, int64_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    ::SetDlgItemTextA(dialog, id, text);
}

int64_t IdFromText(const char* text)
{
    if (!text)
        return 0;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    // Accumulated as a negative number so that the most negative value is
    // reachable too.
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        const int digit = *p - '0';
        value = value < (kMin + digit) / 10 ? kMin : value * 10 - digit;
    }
    if (negative)
        return value;
    // kMin has no positive counterpart, so negating it would overflow.
    return value == kMin ? kMax : -value;
}
