// The lobby-to-game-client protocol: the rendezvous block, the message
// identifiers and the records carried over the loopback channel. Shared by the
// lobby and the game clients; no window or socket headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// ---------------------------------------------------------------------------
// Rendezvous block: named shared memory created by the lobby for each game
// process before it runs. Little-endian except the port.
#pragma pack(push, 1)
struct GAME_RENDEZVOUS {
    uint16_t port;      // listening port, network byte order
    uint32_t lobbyPid;  // the lobby's process id
    uint32_t keyed;     // nonzero: the channel runs keyed
    uint8_t seed[16];   // keyed: random value the keys are made from
};
#pragma pack(pop)
static_assert(sizeof(GAME_RENDEZVOUS) == 26, "GAME_RENDEZVOUS must be 26 bytes");
static_assert(offsetof(GAME_RENDEZVOUS, lobbyPid) == 2, "GAME_RENDEZVOUS.lobbyPid at 2");
static_assert(offsetof(GAME_RENDEZVOUS, keyed) == 6, "GAME_RENDEZVOUS.keyed at 6");
static_assert(offsetof(GAME_RENDEZVOUS, seed) == 10, "GAME_RENDEZVOUS.seed at 10");

constexpr const char kRendezvousSuffix[] = "_VQ_FP_";

// The block's name for a game process: "_<pid>_" followed by the suffix.
inline void FormatRendezvousName(char* out, size_t size, uint32_t gamePid)
{
    snprintf(out, size, "_%d_%s", static_cast<int>(gamePid), kRendezvousSuffix);
}

// ---------------------------------------------------------------------------
// Limits of the channel.
constexpr uint32_t kGameMaxPayload = 32768;  // a message's payload and an encoded message
constexpr uint32_t kGameMaxFrame = 65535;    // a whole frame
constexpr uint32_t kGameFrameBufferSize = 65536;

constexpr uint16_t kGameProtocolVersion = 4;

// ---------------------------------------------------------------------------
// Message identifiers.
enum : uint16_t {
    // Game to lobby, fixed layout.
    GM_CLIENT_HELLO = 0x0000,  // u16 protocol version
    GM_GET_SELF = 0x0002,      // u32 game window handle
    GM_GET_TABLE_PLAYERS = 0x0003,
    GM_GET_LOOKERS_ON = 0x0004,
    GM_GET_ROOM_FACTS = 0x0005,
    GM_CLIENT_EXIT = 0x0006,
    GM_READY = 0x0008,

    // Lobby to game, fixed layout (0x10C and 0x10F also go game to lobby).
    GM_PLAYER_UPDATE = 0x0101,
    GM_PLAYER_LEFT_TABLE = 0x0102,
    GM_PLAYER_READY = 0x0103,
    GM_LOOKER_ADDED = 0x0104,
    GM_PLAYER_GONE = 0x0105,
    GM_SEATS_CHANGED = 0x0106,
    GM_TABLE_GAME_STARTED = 0x0107,
    GM_TABLE_GAME_ENDED = 0x0108,
    GM_PLAYER_VALUES = 0x0109,
    GM_PLAYER_MARKED = 0x010A,
    GM_PLAYER_UNMARKED = 0x010B,
    GM_GAME_DATA = 0x010C,
    GM_CLOSE_NOTICE = 0x010D,
    GM_GAME_START_INFO = 0x010E,
    GM_PLAYER_MESSAGE = 0x010F,
    GM_ROOM_FLAGS = 0x0110,
    GM_GAME_NOTICE = 0x0111,
    GM_HELLO_REPLY = 0x1000,
    GM_SELF_REPLY = 0x1002,
    GM_TABLE_PLAYERS_REPLY = 0x1003,
    GM_LOOKERS_ON_REPLY = 0x1004,
    GM_ROOM_FACTS_REPLY = 0x1005,
    GM_READY_REPLY = 0x1008,

    // Codec messages, game to lobby.
    GM_GET_START_INFO = 0x0201,
    GM_GET_FRIENDS = 0x0202,
    GM_ADD_FRIENDS = 0x0203,
    GM_REMOVE_FRIENDS = 0x0204,
    GM_CALL_PLAYER = 0x0205,
    GM_INVITE_PLAYER = 0x0206,
    GM_GET_ROOM_NAMES = 0x0207,
    GM_SET_INSTRUCT_FEE = 0x0208,

    // Codec messages, lobby to game.
    GM_FRIENDS_ADDED = 0x2001,
    GM_FRIENDS_REMOVED = 0x2002,
    GM_FRIENDS_LIST_2003 = 0x2003,  // same form as 0x2001; never sent
    GM_PUBLIC_OPTIONS = 0x2004,
    GM_PLAYER_CALLS = 0x2005,
    GM_PLAYER_INVITES = 0x2006,
    GM_START_INFO_REPLY = 0x2007,
    GM_FRIENDS_REPLY = 0x2008,
    GM_ADD_FRIENDS_REPLY = 0x2009,
    GM_REMOVE_FRIENDS_REPLY = 0x200A,
    GM_ROOM_NAMES_REPLY = 0x200B,
    GM_INSTRUCT_FEE_REPLY = 0x200C,

    // Pseudo message delivered once when the channel ends.
    GM_CHANNEL_CLOSED = 0xFFFF,
};

// ---------------------------------------------------------------------------
// Records. Little-endian, texts zero-terminated and zero-padded.
#pragma pack(push, 1)

// Room options of the lobby core.
struct PUBLIC_CFG {
    uint8_t inviteMode;
    uint8_t callMode;
    uint32_t ownTextColour;
    uint32_t friendsColour;
};

struct GAME_START_SELF {
    char roomName[32];
    char longText[512];
    uint32_t table;
    uint32_t gameRunning;
    uint32_t scoreMode;
};

struct GAME_ROOM_FACTS {
    uint64_t ownUserId;
    uint32_t lookingOn;
};

struct GAME_PLAYER {
    uint64_t userId;
    uint64_t secondId;
    char name[64];
    char secondName[64];
    uint32_t flag1;
    uint32_t flag2;
    uint32_t value1;
    int32_t score;
    int64_t beans;
    uint32_t value2;
    uint32_t level;
    char levelTitle[32];
    uint32_t counters[4];
    uint32_t seat;  // -1 when the player has no seat
};

struct GAME_TABLE_PLAYER {
    GAME_PLAYER player;
    uint32_t ready;  // 1 when ready
    uint32_t mark;   // 0x100 or 0
};

// What GM_START_INFO_REPLY encodes from; the arrays belong to its builder
// (or, after decoding, to FreeGameMessage).
struct GAME_START_INFO_EX {
    GAME_START_SELF self;
    GAME_ROOM_FACTS facts;
    PUBLIC_CFG cfg;
    uint32_t tableCount;
    GAME_TABLE_PLAYER* tablePlayers;
    uint32_t lookerCount;
    GAME_PLAYER* lookers;
};

// Id list of 0x203, 0x204 and 0x2001-0x2003.
struct GAME_ID_LIST {
    uint32_t first;  // list type, or 0
    uint32_t count;
    uint64_t* ids;
};

struct GAME_FRIENDS_REPLY {
    uint32_t count;
    GAME_ID_LIST* lists;
};

struct GAME_RESULT {
    int32_t result;
};

struct GAME_ROOM_NAMES {
    char room[32];
    char server[32];
    char kind[32];
};

struct GAME_INSTRUCT_FEE {
    uint32_t low;
    uint32_t high;
};

// Entries of GM_SEATS_CHANGED and GM_PLAYER_VALUES.
struct GAME_SEAT_ENTRY {
    uint32_t seat;
    uint64_t userId;
};

struct GAME_VALUES_ENTRY {
    uint64_t userId;
    uint32_t counters[4];
    int32_t score;
    int64_t beans;
    uint32_t value2;
};

#pragma pack(pop)

static_assert(sizeof(PUBLIC_CFG) == 10, "PUBLIC_CFG must be 10 bytes");
static_assert(sizeof(GAME_START_SELF) == 556, "GAME_START_SELF must be 556 bytes");
static_assert(offsetof(GAME_START_SELF, table) == 544, "GAME_START_SELF.table at 544");
static_assert(sizeof(GAME_ROOM_FACTS) == 12, "GAME_ROOM_FACTS must be 12 bytes");
static_assert(sizeof(GAME_PLAYER) == 228, "GAME_PLAYER must be 228 bytes");
static_assert(offsetof(GAME_PLAYER, flag1) == 144, "GAME_PLAYER.flag1 at 144");
static_assert(offsetof(GAME_PLAYER, beans) == 160, "GAME_PLAYER.beans at 160");
static_assert(offsetof(GAME_PLAYER, levelTitle) == 176, "GAME_PLAYER.levelTitle at 176");
static_assert(offsetof(GAME_PLAYER, seat) == 224, "GAME_PLAYER.seat at 224");
static_assert(sizeof(GAME_TABLE_PLAYER) == 236, "GAME_TABLE_PLAYER must be 236 bytes");
static_assert(sizeof(GAME_SEAT_ENTRY) == 12, "GAME_SEAT_ENTRY must be 12 bytes");
static_assert(sizeof(GAME_VALUES_ENTRY) == 40, "GAME_VALUES_ENTRY must be 40 bytes");
static_assert(offsetof(GAME_VALUES_ENTRY, score) == 24, "GAME_VALUES_ENTRY.score at 24");
static_assert(offsetof(GAME_VALUES_ENTRY, value2) == 36, "GAME_VALUES_ENTRY.value2 at 36");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(GAME_START_INFO_EX) == 594, "GAME_START_INFO_EX must be 594 bytes");
static_assert(sizeof(GAME_ID_LIST) == 12, "GAME_ID_LIST must be 12 bytes");
static_assert(sizeof(GAME_FRIENDS_REPLY) == 8, "GAME_FRIENDS_REPLY must be 8 bytes");
#endif
static_assert(sizeof(GAME_ROOM_NAMES) == 96, "GAME_ROOM_NAMES must be 96 bytes");
