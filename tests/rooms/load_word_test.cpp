// The load word of a room: the 21-entry table behind min(20, online * 20 /
// capacity), and the decided reading of a room without capacity.
#include "rooms/load_word.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct LoadCase {
    uint32_t online;
    uint32_t capacity;
    uint32_t index;
    const char* word;
};

TEST(LoadWord, TableBoundariesAndEdges)
{
    const LoadCase cases[] = {
        {0, 100, 0, "空闲"},
        {14, 100, 2, "空闲"},
        {15, 100, 3, "繁忙"},
        {74, 100, 14, "繁忙"},
        {75, 100, 15, "拥挤"},
        {99, 100, 19, "拥挤"},
        {100, 100, 20, "满"},
        {500, 100, 20, "满"},
        {0, 0, 0, "空闲"},
        {50, 0, 0, "空闲"},
        {1, 7, 2, "空闲"},
        {0xFFFFFFFFu, 1, 20, "满"},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 20, "满"},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.online) + " of " + std::to_string(c.capacity));
        EXPECT_EQ(c.index, GetLoadIndex(c.online, c.capacity));
        EXPECT_STREQ(c.word, GetLoadWord(c.online, c.capacity));
    }
}

}  // namespace
