// The lobby session's own records (requests, argument blocks, login and
// account records, game-list arrays) and their conversions from and to the
// platform library's records. The library's records are handled as byte
// buffers of the library's sizes; their fields are read and written where
// the library's packed structs (outside/mirelle/include/mirelle_records.h)
// place them. No window code here.
#pragma once

#include "proto/game_protocol.h"
#include "compat/compat.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

struct HOST_PORT;     // core/net_call.h: u32 address, u16 port, packed
struct ENTERED_ROOM;  // the room session's record of an entered room

// Opcodes of CORE_REQUEST. 44 and above do nothing and succeed.
enum : uint32_t {
    OP_LOGIN_QUERY_SERVERS = 0,
    OP_LOGIN_CONNECT = 1,
    OP_LOGIN_ONLY = 2,
    OP_LOGOUT = 3,
    OP_GET_LOGIN_INFO = 4,
    OP_ENUM = 5,
    OP_ENTER_ROOM = 6,
    OP_GET_LOBBY_SCHEME = 7,
    OP_ONLINE_REFRESH = 8,
    OP_TEST_USER_EXISTS = 9,
    OP_USER_REGISTER = 10,
    OP_GET_USER_INFO = 11,
    OP_SET_USER_INFO = 12,
    OP_SET_USER_PASSWORD = 13,
    OP_SET_USER_LABEL = 14,
    OP_BIND_MAC = 15,
    OP_TEST_BIND_MAC = 16,
    OP_QUERY_USER_NAME = 17,
    OP_TEST_BANK_EXISTS = 18,
    OP_ADD_BANK = 19,
    OP_SET_BANK_PASSWORD = 20,
    OP_LOGIN_BANK = 21,
    OP_LOGOUT_BANK = 22,
    OP_SET_BANK_TRANSFER = 23,
    OP_GAME_TRANSFER_DEPOSIT = 24,
    OP_GAME_TRANSFER_WITHDRAW = 25,
    OP_GET_BANK_INFO = 26,
    OP_GET_GAME_RESOURCE = 27,
    OP_BIND_MAC_EX = 28,
    OP_SET_USER_PASSWORD_EX = 29,
    OP_SET_BANK_PASSWORD_EX = 30,
    OP_QUERY_BANK_TRANSFER_LOG = 31,
    OP_SET_BANK_TRANSFER_EX = 32,
    OP_GAME_TRANSFER_EX_DEPOSIT = 33,
    OP_GAME_TRANSFER_EX_WITHDRAW = 34,
    OP_ENUM_ROOMS_EX = 35,
    OP_GET_LOGIN_INFO_EX = 36,
    OP_SET_GAME_CFG = 37,
    OP_GET_GAME_CFG = 38,
    OP_SET_PUBLIC_CFG = 39,
    OP_GET_PUBLIC_CFG = 40,
    OP_ADD_TO_PLAYER_LIST = 41,
    OP_ADD_TO_PLAYER_LIST2 = 42,
    OP_DELETE_FROM_PLAYER_LIST = 43,
    OP_NONE = 44,  // this and every higher opcode: nothing, result 0
};

// Sizes of the library's records that the lobby converts.
enum : size_t {
    kLibLoginRecordSize = 168,
    kLibSchemeRecordSize = 1580,
    kLibLoginRecordExSize = 5366,
    kLibUserRecordSize = 1074,
    kLibRegisterRecordSize = 1274,
    kLibBankRecordSize = 62,
    kLibResourceRecordSize = 44,
    kLibUserNameRecordSize = 144,
    kLibPublicCfgRecordSize = 538,
    kLibGameCfgRecordSize = 605,
    kLibServerEntrySize = 42,
    kLibProxySize = 20,
    kLibPlayerListEntrySize = 64,  // an entry of the add-to-player-list call
    kLibPlayerRecordSize = 168,    // a detailed player-list record
    kLibGameKindSize = 1080,
    kLibGameServerSize = 374,
    kLibGameRoomSize = 1356,
    kLibRoomCountSize = 20,
};

// Most servers a list query returns.
constexpr uint32_t kMaxLoginServers = 128;

// One request run by the dispatcher: on the caller's stack, except the
// online refresh's, which is on the heap and freed by the dispatcher.
struct CORE_REQUEST {
    HWND notifyWindow;  // receives WM_LOBBY_EVENT
    uint32_t opcode;    // OP_
    void* args;         // the opcode's argument block
};
LOBBY_ASSERT_SIZE(CORE_REQUEST, 12);
LOBBY_ASSERT_OFFSET(CORE_REQUEST, args, 8);

#pragma pack(push, 1)

// A login server of the login settings.
struct SERVER_ADDR {
    uint32_t address;  // network byte order
    uint16_t port;
    char name[32];
};
LOBBY_ASSERT_SIZE(SERVER_ADDR, 38);
LOBBY_ASSERT_OFFSET(SERVER_ADDR, port, 4);
LOBBY_ASSERT_OFFSET(SERVER_ADDR, name, 6);

// Proxy of the login settings: type 0 HTTP, 1 SOCKS5, 2 SOCKS4 (other
// types: no proxy); the texts are the caller's.
struct PROXY_INFO {
    uint32_t type;
    const char* host;
    uint16_t port;
    const char* user;
    const char* password;
};
LOBBY_ASSERT_SIZE(PROXY_INFO, 18);
LOBBY_ASSERT_OFFSET(PROXY_INFO, host, 4);
LOBBY_ASSERT_OFFSET(PROXY_INFO, port, 8);
LOBBY_ASSERT_OFFSET(PROXY_INFO, user, 10);
LOBBY_ASSERT_OFFSET(PROXY_INFO, password, 14);

// The library's proxy record as the lobby builds it.
struct LIB_PROXY {
    uint32_t type;
    const char* host;
    uint16_t port;
    uint16_t padding;
    const char* user;
    const char* password;
};
LOBBY_ASSERT_SIZE(LIB_PROXY, kLibProxySize);
LOBBY_ASSERT_OFFSET(LIB_PROXY, user, 12);

// The login flow's request, eleven words.
struct LOGIN_REQUEST {
    HOST_PORT* hosts;  // entry hosts: each address word points to a host text
    uint32_t hostCount;
    PROXY_INFO* proxy;     // null: direct connection
    int32_t* serverIndex;  // in/out: the login server to try first, the one that connected
    SERVER_ADDR* servers;  // in/out: the known login servers
    int32_t* serverCount;  // in/out: entries; for a list query the capacity on entry
    uint32_t loginKind;    // 1 by user name, else by numeric user id
    const char* user;      // user name or the decimal user id
    const char* password;
    HWND notifyWindow;     // receives the LEK_LOGIN_STEP notifications
    int32_t* refreshFlag;  // nonzero: query the server list first; set to 1 on fallback
};
LOBBY_ASSERT_SIZE(LOGIN_REQUEST, 44);
LOBBY_ASSERT_OFFSET(LOGIN_REQUEST, loginKind, 24);
LOBBY_ASSERT_OFFSET(LOGIN_REQUEST, notifyWindow, 36);
LOBBY_ASSERT_OFFSET(LOGIN_REQUEST, refreshFlag, 40);

// Texts of the lobby scheme.
enum : uint32_t {
    SCHEME_CAPTION_ADVERT = 0,
    SCHEME_GIFT_PAGE = 1,
    SCHEME_SHOP_PAGE = 2,
    SCHEME_UNUSED = 3,  // always empty
    SCHEME_HOME_PAGE = 4,
    SCHEME_HOME_NAV_PREFIX = 5,
    SCHEME_LOGOUT_ADVERT = 6,
    SCHEME_TEXT_COUNT = 7,
};

struct LOBBY_SCHEME {
    char texts[SCHEME_TEXT_COUNT][256];
    uint32_t value;
};
LOBBY_ASSERT_SIZE(LOBBY_SCHEME, 1796);
LOBBY_ASSERT_OFFSET(LOBBY_SCHEME, value, 1792);

struct LOGIN_INFO {
    uint64_t userId;
    uint64_t loginId;  // the number the user logs in with on the user-ID tab
    char name[64];
    char signature[64];
    uint32_t userType;  // A
    uint32_t member;    // B: 1 when the library says so
    // Word 38, B again (1 when B is nonzero): the number of the head icon
    // the player pictures library draws (members have their own).
    uint32_t headIcon;
    uint32_t profile;    // C, word 39: the number of the profile picture
    uint32_t rightsLow;  // D, E: the 64-bit rights mask
    uint32_t rightsHigh;
};
LOBBY_ASSERT_SIZE(LOGIN_INFO, 168);
LOBBY_ASSERT_OFFSET(LOGIN_INFO, name, 16);
LOBBY_ASSERT_OFFSET(LOGIN_INFO, signature, 80);
LOBBY_ASSERT_OFFSET(LOGIN_INFO, userType, 144);
LOBBY_ASSERT_OFFSET(LOGIN_INFO, headIcon, 152);
LOBBY_ASSERT_OFFSET(LOGIN_INFO, profile, 156);
LOBBY_ASSERT_OFFSET(LOGIN_INFO, rightsLow, 160);
LOBBY_ASSERT_OFFSET(LOGIN_INFO, rightsHigh, 164);

// The user's public room options: PUBLIC_CFG of core/game_protocol.h, the
// record the game clients are sent too.
LOBBY_ASSERT_OFFSET(PUBLIC_CFG, ownTextColour, 2);
LOBBY_ASSERT_OFFSET(PUBLIC_CFG, friendsColour, 6);

// The session's login record.
struct LOGIN_INFO_EX {
    LOBBY_SCHEME scheme;
    LOGIN_INFO login;
    PUBLIC_CFG publicCfg;
    uint32_t securityMissing;  // nonzero: show the security reminder
    uint8_t tail[3076];        // copied as it stands
};
LOBBY_ASSERT_SIZE(LOGIN_INFO_EX, 5054);
LOBBY_ASSERT_OFFSET(LOGIN_INFO_EX, login, 1796);
LOBBY_ASSERT_OFFSET(LOGIN_INFO_EX, publicCfg, 1964);
LOBBY_ASSERT_OFFSET(LOGIN_INFO_EX, securityMissing, 1974);
LOBBY_ASSERT_OFFSET(LOGIN_INFO_EX, tail, 1978);

// Parts of the user profile a call covers.
enum : uint32_t {
    USER_PART_BASIC = 1,
    USER_PART_EXTENDED = 2,
};

struct USER_INFO {
    uint64_t userId;
    uint32_t male;  // two-valued: nonzero male
    char signature[64];
    char idCard[32];
    char qq[16];
    char msn[128];
    char realName[32];
    char country[64];
    char zipCode[16];
    char province[64];
    char city[32];
    double date;
    char homepage[256];
    uint32_t education;
    char phone[32];
    char mobile[32];
    char address[64];
    char email[128];
};
LOBBY_ASSERT_SIZE(USER_INFO, 984);
LOBBY_ASSERT_OFFSET(USER_INFO, signature, 12);
LOBBY_ASSERT_OFFSET(USER_INFO, qq, 108);
LOBBY_ASSERT_OFFSET(USER_INFO, date, 460);
LOBBY_ASSERT_OFFSET(USER_INFO, education, 724);
LOBBY_ASSERT_OFFSET(USER_INFO, email, 856);

struct REGISTER_INFO {
    uint32_t partMask;
    USER_INFO user;
    char userName[64];
    char password[64];
    uint32_t createBank;  // nonzero: create the strongbox with bankPassword
    char bankPassword[64];
};
LOBBY_ASSERT_SIZE(REGISTER_INFO, 1184);
LOBBY_ASSERT_OFFSET(REGISTER_INFO, userName, 988);
LOBBY_ASSERT_OFFSET(REGISTER_INFO, createBank, 1116);
LOBBY_ASSERT_OFFSET(REGISTER_INFO, bankPassword, 1120);

struct BANK_INFO {
    int64_t beans;
    char name[32];
};
LOBBY_ASSERT_SIZE(BANK_INFO, 40);

// A room's game settings.
struct GAME_CFG {
    char sitdownPassword[64];  // empty: none
    uint32_t sameAddressLimit;
    uint8_t option;
    uint32_t reserved;
};
LOBBY_ASSERT_SIZE(GAME_CFG, 73);
LOBBY_ASSERT_OFFSET(GAME_CFG, option, 68);

// One player of the user's player lists.
struct PLAYER_LIST_ENTRY {
    uint64_t playerId;
    uint64_t secondId;
    uint32_t relation;
    double value;
    uint32_t online;  // 1 online
    char name[64];
    char text[64];
    uint32_t word;
    uint32_t picture;
};
LOBBY_ASSERT_SIZE(PLAYER_LIST_ENTRY, 168);
LOBBY_ASSERT_OFFSET(PLAYER_LIST_ENTRY, relation, 16);
LOBBY_ASSERT_OFFSET(PLAYER_LIST_ENTRY, value, 20);
LOBBY_ASSERT_OFFSET(PLAYER_LIST_ENTRY, online, 28);
LOBBY_ASSERT_OFFSET(PLAYER_LIST_ENTRY, name, 32);
LOBBY_ASSERT_OFFSET(PLAYER_LIST_ENTRY, text, 96);
LOBBY_ASSERT_OFFSET(PLAYER_LIST_ENTRY, word, 160);
LOBBY_ASSERT_OFFSET(PLAYER_LIST_ENTRY, picture, 164);

#pragma pack(pop)

// Argument block of every opcode but the login, the enumerations and the
// room entry; which words an opcode uses is the dispatcher's table.
struct CORE_ARGS {
    HWND window;  // the notify window: the wait parameter of the call
    uint32_t a, b, c, d, e;
    int64_t beans;
    void* in;   // the request's input record
    void* out;  // the request's output record
};
LOBBY_ASSERT_SIZE(CORE_ARGS, 40);
LOBBY_ASSERT_OFFSET(CORE_ARGS, beans, 24);

// Argument block of OP_ENUM and OP_ENUM_ROOMS_EX, eight words; the whole
// block is the wait parameter of the enumeration call.
struct ENUM_REQUEST {
    HWND countWindow;   // online counts go here, or 0
    HWND askWindow;     // asked LEK_STILL_WANTED while waiting, or 0
    uint32_t kind;      // enumeration kind
    uint32_t id;        // kind id, server id or list type
    void* output;       // the output collection
    uint32_t status;    // LR_NO_MEMORY when an item could not be stored
    void* refreshRun;   // the online refresh run this enumeration serves, or null
    uint32_t secondId;  // second id of the rooms-by-two-ids enumeration
};
LOBBY_ASSERT_SIZE(ENUM_REQUEST, 32);
LOBBY_ASSERT_OFFSET(ENUM_REQUEST, status, 20);
LOBBY_ASSERT_OFFSET(ENUM_REQUEST, secondId, 28);

// Enumeration kinds of ENUM_REQUEST.
enum : uint32_t {
    ENUM_GAME_KINDS = 1,
    ENUM_GAME_SERVERS = 2,
    ENUM_NOTHING = 3,
    ENUM_ROOM_COUNTS = 4,
    ENUM_PLAYER_LIST = 5,
    ENUM_GAME_ROOMS = 6,
    ENUM_PLAYER_DETAILS = 7,
};

// ---- Arrays the enumerations return (malloc'ed, the caller frees them) ----

#pragma pack(push, 1)

struct GAME_KIND_ENTRY {
    uint32_t category;
    uint32_t kindId;
    char programPath[260];  // program folder, then the kind's relative path
    char name[32];
    char text1[256];    // kind +304
    char text2[256];    // kind +48
    uint32_t notMode1;  // 1 when the kind's mode is not 1
};
LOBBY_ASSERT_SIZE(GAME_KIND_ENTRY, 816);
LOBBY_ASSERT_OFFSET(GAME_KIND_ENTRY, programPath, 8);
LOBBY_ASSERT_OFFSET(GAME_KIND_ENTRY, name, 268);
LOBBY_ASSERT_OFFSET(GAME_KIND_ENTRY, text1, 300);
LOBBY_ASSERT_OFFSET(GAME_KIND_ENTRY, text2, 556);
LOBBY_ASSERT_OFFSET(GAME_KIND_ENTRY, notMode1, 812);

struct GAME_ROOM_ENTRY {
    uint32_t roomId;
    uint32_t serverId;
    char name[32];
    uint32_t capacity;    // room +12
    uint32_t tableCount;  // room +16
    char text1[256];      // room +64
    char text2[256];      // room +320
    char text3[256];      // room +576
    uint32_t value28;     // room +28
    uint32_t online;      // from the room map, 0 when unknown
    uint32_t beansRoom;   // 1 when the score mode is not 1
    uint32_t value20;     // room +20
};
LOBBY_ASSERT_SIZE(GAME_ROOM_ENTRY, 832);
LOBBY_ASSERT_OFFSET(GAME_ROOM_ENTRY, capacity, 40);
LOBBY_ASSERT_OFFSET(GAME_ROOM_ENTRY, text1, 48);
LOBBY_ASSERT_OFFSET(GAME_ROOM_ENTRY, text2, 304);
LOBBY_ASSERT_OFFSET(GAME_ROOM_ENTRY, text3, 560);
LOBBY_ASSERT_OFFSET(GAME_ROOM_ENTRY, value28, 816);
LOBBY_ASSERT_OFFSET(GAME_ROOM_ENTRY, online, 820);
LOBBY_ASSERT_OFFSET(GAME_ROOM_ENTRY, beansRoom, 824);
LOBBY_ASSERT_OFFSET(GAME_ROOM_ENTRY, value20, 828);

#pragma pack(pop)

// Out records of the enumerations: count 0 comes with a null pointer.
struct GAME_KIND_LIST {
    uint32_t count;
    GAME_KIND_ENTRY* entries;
};
struct GAME_ROOM_LIST {
    uint32_t count;
    GAME_ROOM_ENTRY* entries;
};
LOBBY_ASSERT_SIZE(GAME_KIND_LIST, 8);
LOBBY_ASSERT_SIZE(GAME_ROOM_LIST, 8);

#pragma pack(push, 1)

struct GAME_SERVER_ENTRY {
    uint32_t kindId;
    uint32_t serverId;
    char name[32];
    uint32_t online;       // from the server map, 0 when unknown
    GAME_ROOM_LIST rooms;  // the server's rooms
};
LOBBY_ASSERT_SIZE(GAME_SERVER_ENTRY, 52);
LOBBY_ASSERT_OFFSET(GAME_SERVER_ENTRY, online, 40);
LOBBY_ASSERT_OFFSET(GAME_SERVER_ENTRY, rooms, 44);

struct SERVER_GROUP_ENTRY {
    uint32_t kindId;  // of the group's first server
    uint32_t groupId;
    char name[32];    // the group's first server's name
    uint32_t online;  // from the kind's group-count map
};
LOBBY_ASSERT_SIZE(SERVER_GROUP_ENTRY, 44);
LOBBY_ASSERT_OFFSET(SERVER_GROUP_ENTRY, online, 40);

#pragma pack(pop)

struct GAME_SERVER_LIST {
    uint32_t count;
    GAME_SERVER_ENTRY* entries;
};
struct SERVER_GROUP_LIST {
    uint32_t count;
    SERVER_GROUP_ENTRY* entries;
};
// Player lists: allocated with new[], freed with delete[].
struct PLAYER_ID_LIST {
    uint32_t count;
    uint64_t* ids;
};
struct PLAYER_LIST {
    uint32_t count;
    PLAYER_LIST_ENTRY* entries;
};
LOBBY_ASSERT_SIZE(GAME_SERVER_LIST, 8);
LOBBY_ASSERT_SIZE(SERVER_GROUP_LIST, 8);
LOBBY_ASSERT_SIZE(PLAYER_ID_LIST, 8);
LOBBY_ASSERT_SIZE(PLAYER_LIST, 8);

// ---- Conversions ----

// The 1580-byte scheme record, or the scheme part of the extended login
// record (which starts at its offset 168): texts and value; *interval gets
// the online refresh interval (ms).
void SchemeFromLibrary(const uint8_t* scheme, LOBBY_SCHEME* out, uint32_t* interval);

// The 168-byte login record.
void LoginInfoFromLibrary(const uint8_t* record, LOGIN_INFO* out);

// The 5366-byte extended login record.
void LoginInfoExFromLibrary(const uint8_t* record, LOGIN_INFO_EX* out, uint32_t* interval);

// The fields of the parts in partMask, from the 1074-byte user record, and
// back into it (the other bytes of the record stay as they are).
void UserInfoFromLibrary(const uint8_t* record, uint32_t partMask, USER_INFO* out);
void UserInfoToLibrary(const USER_INFO& in, uint32_t partMask, uint8_t* record);

// The 1274-byte registration record, zeroed and filled.
void RegisterInfoToLibrary(const REGISTER_INFO& in, uint8_t* record);

// The 62-byte strongbox record.
void BankInfoFromLibrary(const uint8_t* record, BANK_INFO* out);

// The library's proxy record; false when the type has none (no proxy then).
bool ProxyToLibrary(const PROXY_INFO& in, LIB_PROXY* out);

// Login servers of a list query: copies at most `capacity` of the library's
// 42-byte entries. Returns the number copied.
uint32_t ServersFromLibrary(const uint8_t* entries, uint32_t count, SERVER_ADDR* out,
                            uint32_t capacity);

// The 144-byte user-name record, zeroed and copied.
void UserNameFromLibrary(const uint8_t* record, uint8_t* out144);

// The beans of the 44-byte game-resource record.
int64_t ResourceFromLibrary(const uint8_t* record);

// The 538-byte public-settings record, zeroed and filled, and back.
void PublicCfgToLibrary(const PUBLIC_CFG& in, uint64_t ownUserId, uint8_t* record);
void PublicCfgFromLibrary(const uint8_t* record, PUBLIC_CFG* out);

// The 605-byte game-settings record, zeroed and filled.
void GameCfgToLibrary(const GAME_CFG& in, uint32_t a, uint64_t ownUserId, uint8_t* record);

// The 168-byte player record.
void PlayerEntryFromLibrary(const uint8_t* record, PLAYER_LIST_ENTRY* out);

// One 64-byte entry of the add-to-player-list call, zeroed and filled.
void PlayerListEntryToLibrary(uint64_t ownUserId, uint64_t playerId, uint32_t listType,
                              uint8_t* entry);

// Entries of the game-list arrays from the platform's records.
// `folder` is the program folder with its trailing backslash; a path that
// does not fit the entry is left empty.
void KindEntryFromLibrary(const uint8_t* kind, const char* folder, GAME_KIND_ENTRY* out);
void RoomEntryFromLibrary(const uint8_t* room, uint32_t online, GAME_ROOM_ENTRY* out);
void ServerEntryFromLibrary(const uint8_t* server, uint32_t online, GAME_SERVER_ENTRY* out);

// Mapped arguments.
uint32_t MapAccountKind(uint32_t kind);       // opcodes 9, 17: 0 -> 1, 1 -> 2, else 0
uint32_t MapTransferDirection(uint32_t dir);  // opcodes 23, 32: 0 -> 1, else 2
uint32_t MapPlayerListKind(uint32_t kind);    // opcode 42: 1 -> 2, else 1
uint32_t MapPlayerListType(uint32_t type);    // opcode 42: 0, 1, 2 as they are, else 1

// Reading fields of the library's records.
inline uint32_t ReadU32(const uint8_t* p, size_t offset)
{
    uint32_t v;
    memcpy(&v, p + offset, sizeof v);
    return v;
}

inline uint64_t ReadU64(const uint8_t* p, size_t offset)
{
    uint64_t v;
    memcpy(&v, p + offset, sizeof v);
    return v;
}

inline void WriteU32(uint8_t* p, size_t offset, uint32_t v)
{
    memcpy(p + offset, &v, sizeof v);
}

inline void WriteU64(uint8_t* p, size_t offset, uint64_t v)
{
    memcpy(p + offset, &v, sizeof v);
}
