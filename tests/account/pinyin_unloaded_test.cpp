// Before the table is built (a process of its own that never builds it)
// every comparison answers 0 and no initial is found.
#include "account/pinyin.h"

#include <gtest/gtest.h>

TEST(PinyinUnloaded, ComparesEqualAndFindsNoInitial)
{
    EXPECT_EQ(ComparePinyin("abc", "abd"), 0);
    EXPECT_EQ(ComparePinyin("阿", "八"), 0);
    EXPECT_EQ(ComparePinyin("a", ""), 0);
    char initial = '?';
    EXPECT_EQ(GetPinyinInitial("阿", &initial), 0);
    EXPECT_EQ(initial, '?');
}
