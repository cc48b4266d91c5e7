// The game tree's item texts: counts only with the rights bit 0x80, rooms
// with their load word, and the load words of a room of 20.
#include "rooms/game_tree_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

GAME_TREE_NODE Node(uint32_t type, const char* name, uint32_t online, uint32_t capacity = 0)
{
    GAME_TREE_NODE node = {};
    node.type = type;
    strcpy(node.name, name);
    node.onlineCount = online;
    node.capacity = capacity;
    return node;
}

TEST(GameTreeText, RoomsOfTwentyAndOfNoCapacityAsDemoAndAsCheck)
{
    struct Case {
        uint32_t online, capacity;
        const char* demo;   // rights 0xA0: counts shown
        const char* check;  // rights 0x20
    };
    const Case cases[] = {
        {0, 20, "新手房 (空闲)(0人)", "新手房 (空闲)"},
        {2, 20, "新手房 (空闲)(2人)", "新手房 (空闲)"},
        {3, 20, "新手房 (繁忙)(3人)", "新手房 (繁忙)"},
        {15, 20, "新手房 (拥挤)(15人)", "新手房 (拥挤)"},
        {20, 20, "新手房 (满)(20人)", "新手房 (满)"},
        {25, 20, "新手房 (满)(25人)", "新手房 (满)"},
        {7, 0, "新手房 (空闲)(7人)", "新手房 (空闲)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.online) + " of " + std::to_string(c.capacity));
        GAME_TREE_NODE room = Node(GTN_ROOM, "新手房", c.online, c.capacity);
        EXPECT_EQ(c.demo, FormatGameTreeText(room, (0xA0 & kRightShowCounts) != 0));
        EXPECT_EQ(c.check, FormatGameTreeText(room, (0x20 & kRightShowCounts) != 0));
    }
}

TEST(GameTreeText, FoldersKindsAndGroupsHaveNoSpaceBeforeTheCount)
{
    const uint32_t types[] = {GTN_RECENT_FOLDER, GTN_CATEGORY, GTN_KIND, GTN_SERVER_GROUP};
    for (uint32_t type : types) {
        GAME_TREE_NODE node = Node(type, "斗地主", 1234);
        EXPECT_EQ("斗地主(1234人)", FormatGameTreeText(node, true)) << type;
        EXPECT_EQ("斗地主", FormatGameTreeText(node, false)) << type;
    }
    // A name filling its whole field is read without running past it.
    GAME_TREE_NODE full = Node(GTN_KIND, "", 1);
    memset(full.name, 'a', sizeof full.name);
    EXPECT_EQ(std::string(sizeof full.name, 'a') + "(1人)", FormatGameTreeText(full, true));
}

}  // namespace
