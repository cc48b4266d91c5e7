// The region lists, the identity-card check and the e-mail rule, without
// windows.
#include "account/region_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The cases pass this date in, so ages do not drift with the clock: someone born on 19 December
// 2008 is exactly 18 on it.
const CalendarDate kToday = {2026, 12, 19};

TEST(IdCardNumber, CasesInTheCheckOrder)
{
    // The 1900 and 1997 rows carry matching check digits, so only the date can refuse them. The
    // two numbers born on 20 December 2008 differ in the last digit alone: their weighted sum is
    // 98, remainder 10 modulo 11, which calls for 2, yet the one ending in 9 must still come back
    // as under age.
    struct Case {
        const char* number;
        int expected;
        const char* why;
    } cases[] = {
        {"11010119800101007X", ID_CARD_VALID, "check character X"},
        {"11010119800101007x", ID_CARD_VALID, "lower-case x counts as X"},
        {"110101198001010070", ID_CARD_INVALID, "wrong check character"},
        {"110101200812190000", ID_CARD_VALID, "turns 18 today"},
        {"110101200812200002", ID_CARD_UNDER_AGE, "a day younger"},
        {"110101200812200009", ID_CARD_UNDER_AGE, "age before check sum"},
        {"11010120000229000X", ID_CARD_VALID, "29 Feb 2000"},
        {"110101199602290008", ID_CARD_VALID, "29 Feb 1996"},
        {"110101190002290003", ID_CARD_INVALID, "29 Feb 1900"},
        {"110101199702290005", ID_CARD_INVALID, "29 Feb 1997"},
        {"110101800101007", ID_CARD_INVALID, "15 digits"},
        {"11010119800101007X1", ID_CARD_INVALID, "19 characters"},
        {"1101011980010100AX", ID_CARD_INVALID, "letter among the digits"},
        {"01010119800101007X", ID_CARD_INVALID, "first digit 0"},
        {"81010119800101007X", ID_CARD_INVALID, "first digit 8"},
        {"110101189912310000", ID_CARD_INVALID, "born 1899"},
        {"110101198013010000", ID_CARD_INVALID, "month 13"},
        {"110101198000010000", ID_CARD_INVALID, "month 0"},
        {"110101198001000000", ID_CARD_INVALID, "day 0"},
        {"110101198004310000", ID_CARD_INVALID, "31 April"},
        {"110101202701010000", ID_CARD_INVALID, "born after this year"},
        {"", ID_CARD_INVALID, "empty"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CheckIdCardNumber(c.number, kToday)) << c.why;
}

// Years above 2009 were refused whatever the date, so that from 2028 adults
// born in 2010 could not be checked; the bound is now today's year.
TEST(IdCardNumber, RegressionBirthYearBoundFollowsToday)
{
    // Born on 1 January 2010: 16 completed years on kToday, 19 on the 2029 date.
    const char* born2010 = "110101201001010007";
    EXPECT_EQ(ID_CARD_UNDER_AGE, CheckIdCardNumber(born2010, kToday));
    EXPECT_EQ(ID_CARD_VALID, CheckIdCardNumber(born2010, CalendarDate{2029, 1, 1}));
    // Up to 2009 nothing changes.
    EXPECT_EQ(ID_CARD_VALID, CheckIdCardNumber("110101200812190000", CalendarDate{2030, 6, 1}));
}

CalendarDate In2029()
{
    return CalendarDate{2029, 1, 1};
}

TEST(IdCardNumber, ReadsTodayFromItsSource)
{
    // The call without a date takes it from the source set here. The setter hands back the source
    // it replaced, which is put back after the checks.
    TodaySource previous = SetTodaySource(&In2029);
    EXPECT_EQ(2029, Today().year);
    EXPECT_EQ(ID_CARD_VALID, CheckIdCardNumber("110101201001010007"));
    SetTodaySource(previous);
    SetTodaySource(nullptr);  // back to the local date
    // The real clock answers here, so only a lower bound can be stated.
    EXPECT_GE(Today().year, 2026);
}

TEST(AgeInYears, BirthdayCountsAsCompleted)
{
    // The month decides before the day: 1 June has a smaller day than 10 May but lies past the
    // birthday, 30 April a larger one but lies before it. A birthday on 29 February completes the
    // year on 1 March when the year has no such day.
    struct Case {
        CalendarDate birth, today;
        int age;
    } cases[] = {
        {{2000, 5, 10}, {2018, 5, 10}, 18}, {{2000, 5, 10}, {2018, 5, 9}, 17},
        {{2000, 5, 10}, {2018, 4, 30}, 17}, {{2000, 5, 10}, {2018, 6, 1}, 18},
        {{2000, 2, 29}, {2018, 2, 28}, 17}, {{2000, 2, 29}, {2018, 3, 1}, 18},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.age, AgeInYears(c.birth, c.today)) << c.today.year << "-" << c.today.month << "-" << c.today.day;
}

TEST(Email, Rule)
{
    // Most refused rows break one condition. "user.@" has its full stop and a single at sign, but
    // nothing after the at sign.
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"user@example.com", true}, {"first.last@host", true},  // only full stop before the at sign
        {"user@host", false},       {"@example.com", false},    {"user@example.", false},
        {".user@host.cn", false},   {"user@host.cn.", false},   {"user.@", false},
        {"a@b@c.cn", false},        {"user.example.com", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.valid, IsValidEmail(c.text)) << c.text;
}

TEST(RegionLists, ProvincesAndCitiesAsTabled)
{
    const std::vector<std::string> provinces = SplitRegionList(kProvinceList);
    // The lines below index this vector, so a wrong size has to stop the test. The 35 are a blank
    // at 0 and 34 regions.
    ASSERT_EQ(35u, provinces.size());
    EXPECT_EQ("", provinces[0]);
    EXPECT_EQ("北京", provinces[1]);
    EXPECT_EQ("广东", provinces[20]);
    EXPECT_EQ("广西", provinces[21]);
    EXPECT_EQ("香港", provinces[32]);
    EXPECT_EQ("台湾", provinces[34]);
    EXPECT_EQ(std::vector<std::string>{"中国"}, SplitRegionList(kCountryList));

    EXPECT_TRUE(SplitRegionList(kCityLists[0]).empty());
    // City lists use the province's index: 32 is Hong Kong in both tables.
    EXPECT_EQ(std::vector<std::string>{"香港"}, SplitRegionList(kCityLists[32]));
    EXPECT_EQ(std::vector<std::string>{"澳门"}, SplitRegionList(kCityLists[33]));
    // Municipalities lead with themselves; spellings stay as they stand.
    EXPECT_EQ("北京", SplitRegionList(kCityLists[1]).front());
    EXPECT_EQ("红挢", SplitRegionList(kCityLists[3])[11]);
    EXPECT_EQ("壁山", SplitRegionList(kCityLists[4])[21]);
    EXPECT_EQ("新馀", SplitRegionList(kCityLists[15])[5]);
    EXPECT_EQ(41u, SplitRegionList(kCityLists[4]).size());
    EXPECT_EQ(2u, SplitRegionList(kCityLists[22]).size());
}

TEST(RegionLists, SplitRules)
{
    // A leading or doubled comma yields an empty item, a trailing one does not, and an empty list
    // has no items at all. The leading case is what gives the province list its blank entry 0.
    struct Case {
        const char* list;
        std::vector<std::string> items;
    } cases[] = {
        {",a", {"", "a"}}, {"a,", {"a"}}, {"a,,b", {"a", "", "b"}}, {"", {}}, {"a", {"a"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.items, SplitRegionList(c.list)) << c.list;
}

}  // namespace
