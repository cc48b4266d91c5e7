// The region lists behind the country, province and city combo boxes, the
// identity-card number check and the e-mail rule, shared by the account
// settings and registration pages. No window here.
#pragma once

#include <string>
#include <vector>

extern const char* const kCountryList;
// 35 comma-separated items, item 0 empty.
extern const char* const kProvinceList;
// The city list of each province index (index 0 empty).
constexpr int kProvinceCount = 35;
extern const char* const kCityLists[kProvinceCount];

// The items of a comma-separated list: a leading comma gives an empty first
// item, a trailing comma no extra item, two commas an empty item between.
std::vector<std::string> SplitRegionList(const char* list);

struct CalendarDate {
    int year;
    int month;  // 1-12
    int day;    // 1-31
};

// Where the checks read today's date; the local date unless replaced.
using TodaySource = CalendarDate (*)();
TodaySource SetTodaySource(TodaySource source);  // null: the local date
CalendarDate Today();

enum : int {
    ID_CARD_VALID = 0,
    ID_CARD_INVALID = 1,
    ID_CARD_UNDER_AGE = 2,  // a valid number of a holder under 18
};

// The 18-character number, checked against today's date.
int CheckIdCardNumber(const char* text);
int CheckIdCardNumber(const char* text, const CalendarDate& today);

// Completed years; the birthday itself counts as completed.
int AgeInYears(const CalendarDate& birth, const CalendarDate& today);

// Callers test only non-empty texts.
bool IsValidEmail(const char* text);
