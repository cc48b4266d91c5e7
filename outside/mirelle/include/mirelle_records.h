// The library's own records: the bytes that cross between Mirelle and its
// callers. Only the named fields carry meaning for callers; the rest is
// reserved. All records are packed; sizes and the offsets callers read or
// write are checked below.
#pragma once

#include <cstddef>
#include <cstdint>

#define MRL_CHECK_SIZE(type, size) static_assert(sizeof(type) == (size), #type " size")
#define MRL_CHECK_AT(type, field, off) \
    static_assert(offsetof(type, field) == (off), #type "." #field " offset")

#pragma pack(push, 1)

// ---- Connection ----

// One server address: IPv4 in network byte order and the port.
struct MRL_HOST_PORT {
    uint32_t address;
    uint16_t port;
};
MRL_CHECK_SIZE(MRL_HOST_PORT, 6);

// A login server as MRL_GetServerAddr lists it.
struct MRL_SERVER_ENTRY {
    uint32_t address;  // network byte order
    uint16_t port;
    uint8_t reserved[4];
    char name[32];
};
MRL_CHECK_SIZE(MRL_SERVER_ENTRY, 42);
MRL_CHECK_AT(MRL_SERVER_ENTRY, port, 4);
MRL_CHECK_AT(MRL_SERVER_ENTRY, name, 10);

// Proxy: type 1 HTTP, 3 SOCKS5, 4 SOCKS4; the texts are the caller's.
struct MRL_PROXY {
    uint32_t type;
    const char* host;
    uint16_t port;
    uint16_t padding;
    const char* user;
    const char* password;
};
MRL_CHECK_SIZE(MRL_PROXY, 20);
MRL_CHECK_AT(MRL_PROXY, port, 8);
MRL_CHECK_AT(MRL_PROXY, user, 12);
MRL_CHECK_AT(MRL_PROXY, password, 16);

// ---- Login ----

struct MRL_LOGIN_RECORD {
    uint64_t userId;
    uint64_t loginId;
    char name[64];
    char nickname[64];
    uint32_t memberFlag;  // 1 = member
    uint32_t valueA;
    uint32_t reserved;
    uint32_t valueC;
    uint32_t rightsLow;
    uint32_t rightsHigh;
};
MRL_CHECK_SIZE(MRL_LOGIN_RECORD, 168);
MRL_CHECK_AT(MRL_LOGIN_RECORD, loginId, 8);
MRL_CHECK_AT(MRL_LOGIN_RECORD, name, 16);
MRL_CHECK_AT(MRL_LOGIN_RECORD, nickname, 80);
MRL_CHECK_AT(MRL_LOGIN_RECORD, memberFlag, 144);
MRL_CHECK_AT(MRL_LOGIN_RECORD, valueA, 148);
MRL_CHECK_AT(MRL_LOGIN_RECORD, valueC, 156);
MRL_CHECK_AT(MRL_LOGIN_RECORD, rightsLow, 160);
MRL_CHECK_AT(MRL_LOGIN_RECORD, rightsHigh, 164);

// The lobby scheme: page addresses and the online refresh interval.
struct MRL_SCHEME_RECORD {
    uint8_t reserved[36];
    char giftPage[256];
    char captionAdvertPage[256];
    char logoutAdvertPage[256];
    char homePage[256];
    char homeNavigationPrefix[256];
    char shopPage[256];
    uint32_t refreshIntervalMs;  // 0 = no periodic online refresh
    uint32_t value;
};
MRL_CHECK_SIZE(MRL_SCHEME_RECORD, 1580);
MRL_CHECK_AT(MRL_SCHEME_RECORD, giftPage, 36);
MRL_CHECK_AT(MRL_SCHEME_RECORD, captionAdvertPage, 292);
MRL_CHECK_AT(MRL_SCHEME_RECORD, logoutAdvertPage, 548);
MRL_CHECK_AT(MRL_SCHEME_RECORD, homePage, 804);
MRL_CHECK_AT(MRL_SCHEME_RECORD, homeNavigationPrefix, 1060);
MRL_CHECK_AT(MRL_SCHEME_RECORD, shopPage, 1316);
MRL_CHECK_AT(MRL_SCHEME_RECORD, refreshIntervalMs, 1572);
MRL_CHECK_AT(MRL_SCHEME_RECORD, value, 1576);

// Public settings: invitation and call modes and two values.
struct MRL_PUBLIC_SETTINGS {
    uint8_t inviteMode;
    uint8_t callMode;
    uint32_t value1;
    uint32_t value2;
};
MRL_CHECK_SIZE(MRL_PUBLIC_SETTINGS, 10);
MRL_CHECK_AT(MRL_PUBLIC_SETTINGS, inviteMode, 0);
MRL_CHECK_AT(MRL_PUBLIC_SETTINGS, callMode, 1);

// The extended login record: login record, scheme, public settings,
// security flags and an opaque tail.
struct MRL_LOGIN_RECORD_EX {
    MRL_LOGIN_RECORD login;
    MRL_SCHEME_RECORD scheme;
    uint8_t reserved1[8];
    MRL_PUBLIC_SETTINGS publicSettings;
    uint8_t reserved2[520];
    uint32_t securityMissing;  // nonzero: protection or machine binding missing
    uint8_t tail[3076];
};
MRL_CHECK_SIZE(MRL_LOGIN_RECORD_EX, 5366);
MRL_CHECK_AT(MRL_LOGIN_RECORD_EX, scheme, 168);
MRL_CHECK_AT(MRL_LOGIN_RECORD_EX, scheme.captionAdvertPage, 460);
MRL_CHECK_AT(MRL_LOGIN_RECORD_EX, scheme.refreshIntervalMs, 1740);
MRL_CHECK_AT(MRL_LOGIN_RECORD_EX, publicSettings, 1756);
MRL_CHECK_AT(MRL_LOGIN_RECORD_EX, publicSettings.value1, 1758);
MRL_CHECK_AT(MRL_LOGIN_RECORD_EX, publicSettings.value2, 1762);
MRL_CHECK_AT(MRL_LOGIN_RECORD_EX, securityMissing, 2286);
MRL_CHECK_AT(MRL_LOGIN_RECORD_EX, tail, 2290);

// ---- Account and strongbox ----

// The user record of MRL_GetUserInfo / MRL_SetUserInfo. Part mask bit 0
// covers the basic part (id to basicText2), bit 1 the extended part.
struct MRL_USER_RECORD {
    uint64_t userId;
    uint32_t flag;   // 1 or 2
    uint32_t flag2;  // registration only
    uint32_t flag3;  // registration only
    char basicText1[64];
    uint32_t basicMarker;  // registration only: 1 with the basic part
    char basicText2[32];
    uint8_t reserved1[46];
    char extText1[16];
    char extText2[128];
    char extText3[32];
    uint8_t reserved2[32];
    char extText4[64];
    char extText5[16];
    char extText6[64];
    char extText7[32];
    double extDate;
    char extText8[256];
    uint32_t extValue;
    char extText9[32];
    char extText10[32];
    char extText11[64];
    char extText12[128];
};
MRL_CHECK_SIZE(MRL_USER_RECORD, 1074);
MRL_CHECK_AT(MRL_USER_RECORD, flag, 8);
MRL_CHECK_AT(MRL_USER_RECORD, basicText1, 20);
MRL_CHECK_AT(MRL_USER_RECORD, basicText2, 88);
MRL_CHECK_AT(MRL_USER_RECORD, extText1, 166);
MRL_CHECK_AT(MRL_USER_RECORD, extText2, 182);
MRL_CHECK_AT(MRL_USER_RECORD, extText3, 310);
MRL_CHECK_AT(MRL_USER_RECORD, extText4, 374);
MRL_CHECK_AT(MRL_USER_RECORD, extText5, 438);
MRL_CHECK_AT(MRL_USER_RECORD, extText6, 454);
MRL_CHECK_AT(MRL_USER_RECORD, extText7, 518);
MRL_CHECK_AT(MRL_USER_RECORD, extDate, 550);
MRL_CHECK_AT(MRL_USER_RECORD, extText8, 558);
MRL_CHECK_AT(MRL_USER_RECORD, extValue, 814);
MRL_CHECK_AT(MRL_USER_RECORD, extText9, 818);
MRL_CHECK_AT(MRL_USER_RECORD, extText10, 850);
MRL_CHECK_AT(MRL_USER_RECORD, extText11, 882);
MRL_CHECK_AT(MRL_USER_RECORD, extText12, 946);

// The registration record of MRL_UserRegister: a part mask, the user record
// (without the id; flags 1, 1, 1 or 2, 0, 0) and the registration texts.
struct MRL_REGISTER_RECORD {
    uint32_t partMask;
    MRL_USER_RECORD user;
    char registerText1[64];
    char registerText2[64];
    uint32_t extraFlag;
    char extraText[64];
};
MRL_CHECK_SIZE(MRL_REGISTER_RECORD, 1274);
MRL_CHECK_AT(MRL_REGISTER_RECORD, user.flag, 12);
MRL_CHECK_AT(MRL_REGISTER_RECORD, user.flag2, 16);
MRL_CHECK_AT(MRL_REGISTER_RECORD, user.flag3, 20);
MRL_CHECK_AT(MRL_REGISTER_RECORD, user.basicMarker, 88);
MRL_CHECK_AT(MRL_REGISTER_RECORD, registerText1, 1078);
MRL_CHECK_AT(MRL_REGISTER_RECORD, registerText2, 1142);
MRL_CHECK_AT(MRL_REGISTER_RECORD, extraFlag, 1206);
MRL_CHECK_AT(MRL_REGISTER_RECORD, extraText, 1210);

// The answer of MRL_QueryUserName.
struct MRL_USER_NAME_RECORD {
    uint64_t userId;
    uint64_t loginId;
    char name[64];
    char nickname[64];
};
MRL_CHECK_SIZE(MRL_USER_NAME_RECORD, 144);
MRL_CHECK_AT(MRL_USER_NAME_RECORD, name, 16);
MRL_CHECK_AT(MRL_USER_NAME_RECORD, nickname, 80);

// The strongbox record of MRL_GetBankInfo.
struct MRL_BANK_RECORD {
    uint8_t reserved1[8];
    int64_t beans;
    uint8_t reserved2[14];
    char name[32];
};
MRL_CHECK_SIZE(MRL_BANK_RECORD, 62);
MRL_CHECK_AT(MRL_BANK_RECORD, beans, 8);
MRL_CHECK_AT(MRL_BANK_RECORD, name, 30);

// The game resource record of MRL_GetGameResource.
struct MRL_RESOURCE_RECORD {
    uint8_t reserved1[32];
    int64_t amount;
    uint8_t reserved2[4];
};
MRL_CHECK_SIZE(MRL_RESOURCE_RECORD, 44);
MRL_CHECK_AT(MRL_RESOURCE_RECORD, amount, 32);

// One gift of MRL_QueryBankTransferLog's answer.
struct MRL_BANK_LOG_RECORD {
    uint64_t number;
    uint8_t reserved1[16];
    uint64_t fromId;
    char fromName[64];
    int64_t fromBefore;
    int64_t fromAfter;
    uint8_t reserved2[54];
    uint64_t toId;
    char toName[64];
    int64_t toBefore;
    int64_t toAfter;
    uint8_t reserved3[8];
    double date;  // OLE automation date, local time
};
MRL_CHECK_SIZE(MRL_BANK_LOG_RECORD, 270);
MRL_CHECK_AT(MRL_BANK_LOG_RECORD, fromId, 24);
MRL_CHECK_AT(MRL_BANK_LOG_RECORD, fromName, 32);
MRL_CHECK_AT(MRL_BANK_LOG_RECORD, fromBefore, 96);
MRL_CHECK_AT(MRL_BANK_LOG_RECORD, fromAfter, 104);
MRL_CHECK_AT(MRL_BANK_LOG_RECORD, toId, 166);
MRL_CHECK_AT(MRL_BANK_LOG_RECORD, toName, 174);
MRL_CHECK_AT(MRL_BANK_LOG_RECORD, toBefore, 238);
MRL_CHECK_AT(MRL_BANK_LOG_RECORD, toAfter, 246);
MRL_CHECK_AT(MRL_BANK_LOG_RECORD, date, 262);

// ---- Settings and player lists ----

// The public-settings record of MRL_SetPublicCfg / MRL_GetPublicCfg.
struct MRL_PUBLIC_RECORD {
    uint64_t userId;
    MRL_PUBLIC_SETTINGS settings;
    uint8_t reserved[520];
};
MRL_CHECK_SIZE(MRL_PUBLIC_RECORD, 538);
MRL_CHECK_AT(MRL_PUBLIC_RECORD, settings, 8);
MRL_CHECK_AT(MRL_PUBLIC_RECORD, settings.value1, 10);
MRL_CHECK_AT(MRL_PUBLIC_RECORD, settings.value2, 14);

// The per-room game settings of MRL_SetGameCfg.
struct MRL_GAME_CFG_RECORD {
    uint32_t value;
    uint64_t userId;
    char sitdownPassword[64];
    uint32_t sameAddressLimit;
    uint8_t option;
    uint32_t reserved1;
    uint8_t reserved2[520];
};
MRL_CHECK_SIZE(MRL_GAME_CFG_RECORD, 605);
MRL_CHECK_AT(MRL_GAME_CFG_RECORD, userId, 4);
MRL_CHECK_AT(MRL_GAME_CFG_RECORD, sitdownPassword, 12);
MRL_CHECK_AT(MRL_GAME_CFG_RECORD, sameAddressLimit, 76);
MRL_CHECK_AT(MRL_GAME_CFG_RECORD, option, 80);
MRL_CHECK_AT(MRL_GAME_CFG_RECORD, reserved1, 81);

// An entry of MRL_AddToPlayerList, and the item of MRL_EnumPlayerList.
struct MRL_PLAYER_LIST_ENTRY {
    uint64_t ownerId;
    uint64_t playerId;
    uint32_t listType;
    uint8_t reserved[44];
};
MRL_CHECK_SIZE(MRL_PLAYER_LIST_ENTRY, 64);
MRL_CHECK_AT(MRL_PLAYER_LIST_ENTRY, playerId, 8);
MRL_CHECK_AT(MRL_PLAYER_LIST_ENTRY, listType, 16);

// The detailed player record of MRL_EnumPlayerList2 and MRL_AddToPlayerList2.
struct MRL_PLAYER_RECORD {
    uint64_t playerId;
    uint32_t value1;
    double value2;
    uint64_t secondId;
    char name[64];
    uint32_t online;  // 1 = online
    char text[64];
    uint32_t value3;
    uint32_t value4;
};
MRL_CHECK_SIZE(MRL_PLAYER_RECORD, 168);
MRL_CHECK_AT(MRL_PLAYER_RECORD, value1, 8);
MRL_CHECK_AT(MRL_PLAYER_RECORD, value2, 12);
MRL_CHECK_AT(MRL_PLAYER_RECORD, secondId, 20);
MRL_CHECK_AT(MRL_PLAYER_RECORD, name, 28);
MRL_CHECK_AT(MRL_PLAYER_RECORD, online, 92);
MRL_CHECK_AT(MRL_PLAYER_RECORD, text, 96);
MRL_CHECK_AT(MRL_PLAYER_RECORD, value3, 160);
MRL_CHECK_AT(MRL_PLAYER_RECORD, value4, 164);

// ---- Game list ----

struct MRL_GAME_KIND {
    uint32_t kindId;
    uint32_t category;
    uint8_t reserved1[8];
    char name[32];
    char text1[256];
    char text2[256];
    uint8_t reserved2[256];
    char programPath[260];  // relative to the program folder
    uint32_t mode;
};
MRL_CHECK_SIZE(MRL_GAME_KIND, 1080);
MRL_CHECK_AT(MRL_GAME_KIND, name, 16);
MRL_CHECK_AT(MRL_GAME_KIND, text1, 48);
MRL_CHECK_AT(MRL_GAME_KIND, text2, 304);
MRL_CHECK_AT(MRL_GAME_KIND, programPath, 816);
MRL_CHECK_AT(MRL_GAME_KIND, mode, 1076);

struct MRL_GAME_SERVER {
    uint32_t serverId;
    uint32_t kindId;
    char name[32];
    uint32_t address;  // network byte order
    uint16_t port;
    uint8_t reserved[256];
    uint32_t groupId;
    uint32_t alternateCount;
    uint32_t alternates[16];
};
MRL_CHECK_SIZE(MRL_GAME_SERVER, 374);
MRL_CHECK_AT(MRL_GAME_SERVER, name, 8);
MRL_CHECK_AT(MRL_GAME_SERVER, address, 40);
MRL_CHECK_AT(MRL_GAME_SERVER, port, 44);
MRL_CHECK_AT(MRL_GAME_SERVER, groupId, 302);
MRL_CHECK_AT(MRL_GAME_SERVER, alternateCount, 306);
MRL_CHECK_AT(MRL_GAME_SERVER, alternates, 310);

struct MRL_GAME_ROOM {
    uint32_t roomId;
    uint32_t serverId;
    uint32_t reserved1;
    uint32_t capacity;
    uint32_t tableCount;
    uint32_t seatsPerTable;
    uint32_t reserved2;
    uint32_t minimumScore;
    char name[32];
    char text1[256];
    char text2[256];
    char text3[256];
    char rules[512];
    uint32_t scoreMode;  // 1 = score room, else beans room
    uint64_t flags;
};
MRL_CHECK_SIZE(MRL_GAME_ROOM, 1356);
MRL_CHECK_AT(MRL_GAME_ROOM, capacity, 12);
MRL_CHECK_AT(MRL_GAME_ROOM, tableCount, 16);
MRL_CHECK_AT(MRL_GAME_ROOM, seatsPerTable, 20);
MRL_CHECK_AT(MRL_GAME_ROOM, minimumScore, 28);
MRL_CHECK_AT(MRL_GAME_ROOM, name, 32);
MRL_CHECK_AT(MRL_GAME_ROOM, text1, 64);
MRL_CHECK_AT(MRL_GAME_ROOM, text2, 320);
MRL_CHECK_AT(MRL_GAME_ROOM, text3, 576);
MRL_CHECK_AT(MRL_GAME_ROOM, rules, 832);
MRL_CHECK_AT(MRL_GAME_ROOM, scoreMode, 1344);
MRL_CHECK_AT(MRL_GAME_ROOM, flags, 1348);

// One item of MRL_EnumRoomPlayers.
struct MRL_ROOM_COUNT {
    uint32_t roomId;
    uint32_t kindId;
    uint32_t serverId;
    uint32_t online;
    uint32_t groupId;
};
MRL_CHECK_SIZE(MRL_ROOM_COUNT, 20);

// ---- Rooms ----

// The reply of sitting down, looking on and switching tables.
struct MRL_SEAT_TICKET {
    uint32_t words[4];
};
MRL_CHECK_SIZE(MRL_SEAT_TICKET, 16);

// The answer of MRL_EnterRoomEx.
struct MRL_ROOM_ENTRY_ANSWER {
    uint32_t gameRunning;  // nonzero: a game of the user still runs in the room
    MRL_SEAT_TICKET ticket;
    uint32_t valueA;
    uint32_t valueB;
    uint32_t mode;
    uint8_t reserved1[12];
    char sitdownPassword[64];
    uint32_t sameAddressLimit;
    uint8_t option;
    uint8_t reserved2[3];
};
MRL_CHECK_SIZE(MRL_ROOM_ENTRY_ANSWER, 116);
MRL_CHECK_AT(MRL_ROOM_ENTRY_ANSWER, ticket, 4);
MRL_CHECK_AT(MRL_ROOM_ENTRY_ANSWER, valueA, 20);
MRL_CHECK_AT(MRL_ROOM_ENTRY_ANSWER, valueB, 24);
MRL_CHECK_AT(MRL_ROOM_ENTRY_ANSWER, mode, 28);
MRL_CHECK_AT(MRL_ROOM_ENTRY_ANSWER, sitdownPassword, 44);
MRL_CHECK_AT(MRL_ROOM_ENTRY_ANSWER, sameAddressLimit, 108);
MRL_CHECK_AT(MRL_ROOM_ENTRY_ANSWER, option, 112);

// A player as room events carry it (event 2 delivers the first 200 bytes).
struct MRL_ROOM_PLAYER {
    uint64_t id;  // 0 = the own player in a snapshot
    uint64_t secondId;
    char name[64];
    char secondName[64];
    uint32_t flag;
    uint32_t value3;
    uint32_t reserved;
    uint32_t value1;
    int32_t score;
    int64_t beans;
    uint32_t value2;
    uint32_t counter4;
    uint32_t counter1;
    uint32_t counter2;
    uint32_t counter3;
    uint32_t table;
    uint32_t seat;
    uint32_t lookingOn;  // snapshot only from here
    uint32_t status;     // 0x1 seated, 0x2 ready, 0x4 playing, 0x8 playing and marked
    uint32_t tableLocked;
};
MRL_CHECK_SIZE(MRL_ROOM_PLAYER, 212);
MRL_CHECK_AT(MRL_ROOM_PLAYER, name, 16);
MRL_CHECK_AT(MRL_ROOM_PLAYER, secondName, 80);
MRL_CHECK_AT(MRL_ROOM_PLAYER, flag, 144);
MRL_CHECK_AT(MRL_ROOM_PLAYER, score, 160);
MRL_CHECK_AT(MRL_ROOM_PLAYER, beans, 164);
MRL_CHECK_AT(MRL_ROOM_PLAYER, value2, 172);
MRL_CHECK_AT(MRL_ROOM_PLAYER, counter4, 176);
MRL_CHECK_AT(MRL_ROOM_PLAYER, table, 192);
MRL_CHECK_AT(MRL_ROOM_PLAYER, seat, 196);
MRL_CHECK_AT(MRL_ROOM_PLAYER, lookingOn, 200);
MRL_CHECK_AT(MRL_ROOM_PLAYER, status, 204);
MRL_CHECK_AT(MRL_ROOM_PLAYER, tableLocked, 208);
#define MRL_ROOM_PLAYER_ENTER_BYTES 200

// Room event numbers.
enum : uint32_t {
    MRL_EV_SNAPSHOT = 1,
    MRL_EV_PLAYER_ENTER = 2,
    MRL_EV_PLAYER_LEAVE = 3,
    MRL_EV_PLAYER_SIT = 4,
    MRL_EV_PLAYER_SIT_LOCKED = 5,
    MRL_EV_PLAYER_STAND = 6,
    MRL_EV_PLAYER_READY = 7,
    MRL_EV_PLAYER_LOOKON = 9,
    MRL_EV_PLAYER_LOOKON_END = 10,
    MRL_EV_LEAVE_TABLE = 11,
    MRL_EV_PLAYER_MARKED = 12,
    MRL_EV_TABLE_GAME_STARTED = 13,
    MRL_EV_TABLE_GAME_ENDED = 14,
    MRL_EV_GAME_DATA = 15,
    MRL_EV_TABLE_SEATS = 16,
    MRL_EV_VALUES_SET = 17,
    MRL_EV_PLAYER_CALL = 18,
    MRL_EV_ROOM_LOST = 19,
    MRL_EV_MARK_ENDED = 20,
    MRL_EV_UNMARKED = 21,
    MRL_EV_VALUES_ADD = 22,
    MRL_EV_BEANS_TAKEN = 23,
    MRL_EV_BEANS_GIVEN = 24,
    MRL_EV_CHAT_TEXT = 25,
    MRL_EV_PLAYER_MESSAGE = 26,
    MRL_EV_PLAYER_REMOVED = 27,
    MRL_EV_GAME_NOTICE = 29,
};

// Event 1: a part of the room's player list (a snapshot may come in parts).
struct MRL_EV_SNAPSHOT_DATA {
    uint32_t roomId;
    uint16_t totalPlayers;
    const MRL_ROOM_PLAYER* entries;
    uint32_t entryCount;
};
MRL_CHECK_SIZE(MRL_EV_SNAPSHOT_DATA, 14);
MRL_CHECK_AT(MRL_EV_SNAPSHOT_DATA, entries, 6);
MRL_CHECK_AT(MRL_EV_SNAPSHOT_DATA, entryCount, 10);

// Event 2.
struct MRL_EV_ENTER_DATA {
    uint32_t roomId;
    const MRL_ROOM_PLAYER* player;
};
MRL_CHECK_SIZE(MRL_EV_ENTER_DATA, 8);

// Events 3, 7, 10, 11, 12, 20, 21.
struct MRL_EV_PLAYER_DATA {
    uint32_t roomId;
    uint64_t playerId;
};
MRL_CHECK_SIZE(MRL_EV_PLAYER_DATA, 12);

// Events 4, 5, 9.
struct MRL_EV_SEAT_DATA {
    uint32_t roomId;
    uint32_t table;
    uint32_t seat;
    uint64_t playerId;
};
MRL_CHECK_SIZE(MRL_EV_SEAT_DATA, 20);

// Event 25: chat lines.
struct MRL_CHAT_LINE {
    uint8_t reserved[12];
    char sender[256];
    char text[256];
    uint8_t reserved2[4];
};
MRL_CHECK_SIZE(MRL_CHAT_LINE, 528);
MRL_CHECK_AT(MRL_CHAT_LINE, text, 268);

struct MRL_EV_CHAT_DATA {
    uint32_t roomId;
    uint16_t reserved;
    const MRL_CHAT_LINE* lines;
    uint32_t lineCount;
};
MRL_CHECK_SIZE(MRL_EV_CHAT_DATA, 14);
MRL_CHECK_AT(MRL_EV_CHAT_DATA, lines, 6);

// Events 3 (leave), 7, 10, 11, 12, 20, 21 carry MRL_EV_PLAYER_DATA; 6 as 11.

// Event 13.
struct MRL_EV_TABLE_DATA {
    uint32_t roomId;
    uint32_t table;
};
MRL_CHECK_SIZE(MRL_EV_TABLE_DATA, 8);

// Event 14.
struct MRL_EV_TABLE_ENDED_DATA {
    uint32_t roomId;
    uint32_t table;
    uint32_t value;
    const void* data;
    uint16_t length;
};
MRL_CHECK_SIZE(MRL_EV_TABLE_ENDED_DATA, 18);
MRL_CHECK_AT(MRL_EV_TABLE_ENDED_DATA, data, 12);
MRL_CHECK_AT(MRL_EV_TABLE_ENDED_DATA, length, 16);

// Event 15: game data for a seat.
struct MRL_EV_TRANSFER_DATA {
    uint32_t roomId;
    uint32_t table;
    MRL_SEAT_TICKET ticket;
    uint8_t reserved[8];
    const void* data;
    uint16_t length;
};
MRL_CHECK_SIZE(MRL_EV_TRANSFER_DATA, 38);
MRL_CHECK_AT(MRL_EV_TRANSFER_DATA, ticket, 8);
MRL_CHECK_AT(MRL_EV_TRANSFER_DATA, data, 32);
MRL_CHECK_AT(MRL_EV_TRANSFER_DATA, length, 36);

// Event 16: the table's players renumbered.
struct MRL_SEAT_CHANGE {
    uint32_t newSeat;
    uint64_t playerId;
};
MRL_CHECK_SIZE(MRL_SEAT_CHANGE, 12);

struct MRL_EV_SEATS_DATA {
    uint32_t roomId;
    uint32_t table;
    const MRL_SEAT_CHANGE* entries;
    uint32_t count;
};
MRL_CHECK_SIZE(MRL_EV_SEATS_DATA, 16);
MRL_CHECK_AT(MRL_EV_SEATS_DATA, entries, 8);

// Events 17 (values set) and 22 (values added).
struct MRL_PLAYER_VALUE_CHANGE {
    uint64_t playerId;
    uint32_t reserved;
    uint32_t counter1;
    uint32_t counter2;
    uint32_t counter3;
    uint32_t counter4;
    int32_t score;
    int64_t beans;
    uint32_t value2;
};
MRL_CHECK_SIZE(MRL_PLAYER_VALUE_CHANGE, 44);
MRL_CHECK_AT(MRL_PLAYER_VALUE_CHANGE, counter1, 12);
MRL_CHECK_AT(MRL_PLAYER_VALUE_CHANGE, counter4, 24);
MRL_CHECK_AT(MRL_PLAYER_VALUE_CHANGE, score, 28);
MRL_CHECK_AT(MRL_PLAYER_VALUE_CHANGE, beans, 32);
MRL_CHECK_AT(MRL_PLAYER_VALUE_CHANGE, value2, 40);

struct MRL_EV_VALUES_DATA {
    uint32_t roomId;
    const MRL_PLAYER_VALUE_CHANGE* entries;
    uint32_t count;
};
MRL_CHECK_SIZE(MRL_EV_VALUES_DATA, 12);
MRL_CHECK_AT(MRL_EV_VALUES_DATA, entries, 4);
MRL_CHECK_AT(MRL_EV_VALUES_DATA, count, 8);

// Event 18: a call (type 1) or an invitation (type 2).
struct MRL_EV_CALL_DATA {
    uint64_t senderId;
    uint32_t value;
    uint32_t type;
    const void* invitation;  // the sender's 20-byte invitation block
};
MRL_CHECK_SIZE(MRL_EV_CALL_DATA, 20);
MRL_CHECK_AT(MRL_EV_CALL_DATA, type, 12);
MRL_CHECK_AT(MRL_EV_CALL_DATA, invitation, 16);

// Events 23 (beans taken) and 24 (beans given).
struct MRL_BEANS_TAKEN {
    uint32_t reserved;
    uint64_t playerId;
    uint64_t amount;
};
MRL_CHECK_SIZE(MRL_BEANS_TAKEN, 20);
MRL_CHECK_AT(MRL_BEANS_TAKEN, amount, 12);

struct MRL_BEANS_GIVEN {
    uint32_t reserved;
    uint64_t playerId;
    uint64_t a;
    uint64_t b;
};
MRL_CHECK_SIZE(MRL_BEANS_GIVEN, 28);
MRL_CHECK_AT(MRL_BEANS_GIVEN, a, 12);
MRL_CHECK_AT(MRL_BEANS_GIVEN, b, 20);

struct MRL_EV_BEANS_DATA {
    uint32_t roomId;
    const void* entries;  // MRL_BEANS_TAKEN or MRL_BEANS_GIVEN
    uint32_t count;
};
MRL_CHECK_SIZE(MRL_EV_BEANS_DATA, 12);

// Event 26: a player message (kind 0 room text, 1 game message).
struct MRL_EV_MESSAGE_DATA {
    uint32_t roomId;
    uint32_t table;
    MRL_SEAT_TICKET ticket;
    uint8_t reserved[8];
    uint32_t kind;
    const void* message;
    uint16_t length;
};
MRL_CHECK_SIZE(MRL_EV_MESSAGE_DATA, 42);
MRL_CHECK_AT(MRL_EV_MESSAGE_DATA, kind, 32);
MRL_CHECK_AT(MRL_EV_MESSAGE_DATA, message, 36);
MRL_CHECK_AT(MRL_EV_MESSAGE_DATA, length, 40);

// Event 27: a player removed from the room.
struct MRL_EV_REMOVED_DATA {
    uint32_t roomId;
    uint32_t a;
    uint32_t b;
    uint64_t playerId;
};
MRL_CHECK_SIZE(MRL_EV_REMOVED_DATA, 20);

// Event 29: a game notice for a seat.
struct MRL_EV_NOTICE_DATA {
    uint32_t roomId;
    uint32_t table;
    MRL_SEAT_TICKET ticket;
    uint32_t words[4];
};
MRL_CHECK_SIZE(MRL_EV_NOTICE_DATA, 40);
MRL_CHECK_AT(MRL_EV_NOTICE_DATA, words, 24);

#pragma pack(pop)

#undef MRL_CHECK_SIZE
#undef MRL_CHECK_AT
