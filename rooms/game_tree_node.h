// GAME_TREE_NODE: the record behind every item of the game tree (one heap
// record per item, zero-filled when made; placeholder items have none).
#pragma once

#include <stdint.h>
#include <windows.h>

enum : uint32_t {
    GTN_RECENT_FOLDER = 0,
    GTN_CATEGORY = 1,
    GTN_KIND = 2,
    GTN_SERVER_GROUP = 3,
    GTN_ROOM = 4,
};

struct GAME_TREE_NODE {
    uint32_t id;     // category, kind, server group or room id
    char name[100];  // bare name, without counts
    uint32_t type;   // GTN_*
    uint32_t onlineCount;
    uint8_t loaded;  // room: the user is in it
    uint32_t schemaId;
    uint32_t tableCount;
    uint32_t capacity;  // divisor of the load word
    char programPath[MAX_PATH];
    char roomText1[256];
    char roomText2[256];
    uint32_t beanRoom;
    char pageAddress[256];
    char updateServers[256];
    int32_t lastUpdateServer;
    uint32_t kindMode;
    uint32_t inRoom;
    uint32_t enteredRoomId;
    uint32_t ruleId;
};
