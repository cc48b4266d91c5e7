// The platform the stand-in plays: login servers, accounts, the game list,
// rooms with their players, and bots. Built in, or read from the world file
// "mirelle_world.txt" in the program folder (format: README.md).
#pragma once

#include <cstdint>
#include <array>
#include <deque>
#include <istream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "outside/mirelle/include/mirelle_records.h"

namespace mirelle {

struct WorldLoginServer {
    uint32_t address = 0;  // network byte order
    uint16_t port = 0;
    std::string name;
};

enum class AccountKind { Ok, Verify, Refused };

struct WorldAccount {
    std::string name;
    uint64_t id = 0;
    std::string password;
    AccountKind kind = AccountKind::Ok;
    std::string nickname;
    std::string verifyCode;  // the code text that passes identity verification
    int64_t beans = 0;
    // The beans per game kind; a kind not used yet starts with `beans`.
    std::map<uint32_t, int64_t> gameBeans;
    uint32_t rights = 0;  // the login record's rights word (0x80: online counts shown)
    uint32_t userType = 1;  // the login record's user type: 1 ordinary player, 2 administrator
    // Kept by the platform for the account while the world runs.
    MRL_USER_RECORD profile{};  // both parts, as MRL_SetUserInfo last set them
    MRL_PUBLIC_SETTINGS publicSettings{0, 0, 0xFF8080, 0x40FF00};
    std::vector<std::pair<uint64_t, uint32_t>> players;  // player id, list type
    // The room game settings, as MRL_SetGameCfg last set them.
    char sitdownPassword[64] = {};
    uint32_t sameAddressLimit = 0;
    uint8_t gameOption = 0;
    bool boundHere = false;  // bound to this computer by MRL_BindMACEx
    // The account's strongbox: whether it has one, its password and balance.
    bool hasBank = false;
    std::string bankPassword;
    int64_t bankBeans = 0;
};

// One bean gift between two strongboxes, with both balances before and
// after it and its date (an OLE automation date, local time).
struct WorldGift {
    uint64_t number = 0;
    uint64_t fromId = 0, toId = 0;
    std::string fromName, toName;
    int64_t fromBefore = 0, fromAfter = 0, toBefore = 0, toAfter = 0;
    double date = 0;
};

struct WorldCategory {
    uint32_t id = 0;
    std::string name;
};

struct WorldKind {
    uint32_t id = 0;
    uint32_t category = 0;
    std::string name;
    std::string program;  // relative to the program folder
    uint32_t mode = 0;
    std::string updateServers;  // "|"-separated update-list addresses, may be empty
};

struct WorldServer {
    uint32_t id = 0;
    uint32_t kind = 0;
    std::string name;
    uint32_t address = 0;  // network byte order
    uint16_t port = 0;
    uint32_t group = 0;
};

struct WorldRoom {
    uint32_t id = 0;
    uint32_t server = 0;
    std::string name;
    uint32_t capacity = 0;
    uint32_t tables = 0;
    uint32_t seats = 0;
    uint32_t scoreMode = 0;  // 1 score room, 0 beans room
    uint32_t online = 0;     // drifts while the world is active
    std::string rules;
};

struct WorldBot {
    uint64_t id = 0;
    std::string name;
};

// A bot's sex word (1 male), head icon and profile picture numbers, the
// same in its room records and in player-list records: the head icon
// number is the sex word, as the lobby's friend list derives it.
struct BotLooks {
    uint32_t sex;
    uint32_t head;
    uint32_t profile;
};
BotLooks LooksOf(const WorldBot& bot);

// Where a bot (or the user) is in a room: table and seat (-1: nowhere),
// whether it sits there or looks on, ready and marked flags.
struct BotPlace {
    int32_t table = -1;
    int32_t seat = -1;
    bool ready = false;
    bool lookingOn = false;
    bool marked = false;
};

// Whether `p` sits (does not look on) at `table`.
inline bool SitsAt(const BotPlace& p, uint32_t table)
{
    return !p.lookingOn && p.table == static_cast<int32_t>(table);
}

struct WorldData {
    std::vector<WorldLoginServer> loginServers;
    std::deque<WorldAccount> accounts;  // registering keeps the others in place
    std::vector<WorldCategory> categories;
    std::vector<WorldKind> kinds;
    std::vector<WorldServer> servers;
    std::vector<WorldRoom> rooms;
    std::vector<WorldBot> bots;
    uint32_t refreshIntervalMs = 0;
    // How many rooms one client may be in ("roomlimit"), and the room rules
    // the login record's tail carries ("rule", at most 64).
    uint32_t roomLimit = 0;
    std::vector<std::array<int64_t, 8>> rules;
    std::map<std::string, std::string> pages;  // home, gift, shop, caption, logout, prefix
    std::vector<WorldGift> gifts;              // in the order they were made
};

// Parses the world text (code page 936, one record per line). Returns false
// and names the first bad line in `error` when a line cannot be read.
bool ParseWorld(const std::string& text, WorldData* world, std::string* error);
// The rest of a "gift" line (world_gifts.cpp); false when it cannot be
// read.
bool ParseGiftLine(std::istream& in, WorldData* world);

// The built-in world's text.
const char* DefaultWorldText();

// The running platform. Every method ending in Locked needs the state lock.
class World {
public:
    void ReloadLocked();
    void SetActivityLocked(bool on) { m_active = on; }
    void ResetSessionLocked();

    uint32_t ServerListLocked(MRL_SERVER_ENTRY* entries, int32_t* count) const;
    uint32_t ConnectLocked(const MRL_HOST_PORT* host);
    void DisconnectLocked();
    uint32_t LoginLocked(uint32_t kind, const void* user, const char* password);
    // The identity challenge: bytes 0-3 the code word, 4-7 the request
    // word (1: the account's verification code is asked).
    uint32_t HostInfoLocked(uint8_t* challenge);
    // The answer must echo the challenge; the code must be the account's
    // when it was asked, else empty.
    uint32_t SecurityInfoLocked(uint32_t kind, const void* user, const char* password,
                                const uint8_t* answer, const char* code);
    void FixChallengeCodeLocked(bool fixed, uint32_t code)
    {
        m_codeFixed = fixed;
        m_fixedCode = code;
    }
    uint32_t LogoutLocked();
    bool ConnectedLocked() const { return m_connected; }
    bool LoggedInLocked() const { return m_loggedIn; }

    uint32_t FillLoginLocked(MRL_LOGIN_RECORD* record) const;
    uint32_t FillLoginExLocked(MRL_LOGIN_RECORD_EX* record) const;
    uint32_t FillSchemeLocked(MRL_SCHEME_RECORD* record) const;
    int64_t BeansLocked() const;

    // The logged-in account's profile, public settings and player lists.
    uint32_t FillUserLocked(uint32_t* partMask, MRL_USER_RECORD* record) const;
    uint32_t StoreUserLocked(uint32_t partMask, const MRL_USER_RECORD* record);
    uint32_t FillPublicLocked(MRL_PUBLIC_RECORD* record) const;
    uint32_t StorePublicLocked(const MRL_PUBLIC_RECORD* record);
    // The signature (the profile's first basic text), the login password
    // (the old one must match: MRL_E_PASSWORD_WRONG) and the machine
    // binding (the login password must match; action 1 binds, 0 unbinds).
    uint32_t StoreLabelLocked(const char* label);
    uint32_t ChangePasswordLocked(const char* oldPassword, const char* newPassword);
    uint32_t BindLocked(const char* password, uint32_t action);
    uint32_t TestBindLocked(int32_t* bound) const;
    // Beans per game and gifts (world_gifts.cpp). The transfers answer
    // {strongbox, game} after the move; a gift names its receiver by id
    // (kind 1, a u64) or by name (kind 2, a text) and writes the giver's
    // new balance; the log query takes MRL_QueryBankTransferLog's words.
    int64_t GameBeansLocked(uint32_t kind);
    int64_t RoomBeansLocked(uint32_t roomId);  // the beans of the room's game
    uint32_t GameTransferLocked(uint32_t kind, int64_t beans, uint32_t direction, int64_t answer[2]);
    uint32_t GiftLocked(uint32_t kind, const void* who, int64_t beans, int64_t* balance);
    uint32_t GiftLogLocked(const double* range, uint32_t first, uint8_t* records, int32_t* count,
                           int32_t* total) const;
    // The test control's dated gift between two accounts by name (the
    // balances are not changed), and the emptied log.
    uint32_t AddGiftLocked(const char* from, const char* to, int64_t beans, double date);
    void ClearGiftsLocked();
    // The room game settings: stored by MRL_SetGameCfg, answered with every
    // room entry. A table at which the account sits is locked by its
    // sit-down password when one is set.
    uint32_t StoreGameCfgLocked(const MRL_GAME_CFG_RECORD* record);
    void FillEntryAnswerLocked(MRL_ROOM_ENTRY_ANSWER* answer) const;
    uint32_t TestSitdownPasswordLocked(uint32_t roomId, uint32_t table,
                                       MRL_SEAT_TICKET* reply) const;
    uint32_t AddPlayersLocked(uint32_t clear, const MRL_PLAYER_LIST_ENTRY* entries, uint32_t count);
    uint32_t DeletePlayersLocked(const uint64_t* ids, uint32_t count);
    // Items of the player-list enumerations for one list type: 64-byte
    // entries, or 168-byte player records (bots are online).
    uint32_t PlayerItemsLocked(uint32_t listType, bool detailed,
                               std::vector<std::vector<uint8_t>>& items) const;
    // MRL_AddToPlayerList2: the account (or bot) by id (kind 1, data points
    // to the u64) or by user name (kind 2), added with the list type and
    // its record filled; MRL_E_USER_NOT_FOUND when there is none.
    uint32_t AddPlayerLookupLocked(uint32_t kind, uint32_t data, uint32_t listType,
                                   MRL_PLAYER_RECORD* record);
    // A new account from a registration record: its user name and password
    // are the record's two registration texts. MRL_E_USER_EXISTS when the
    // name is taken.
    uint32_t RegisterLocked(const MRL_REGISTER_RECORD* record, uint64_t* newId);

    void KindItemsLocked(std::vector<std::vector<uint8_t>>& items) const;
    void ServerItemsLocked(uint32_t kindId, std::vector<std::vector<uint8_t>>& items) const;
    void RoomItemsLocked(uint32_t serverId, std::vector<std::vector<uint8_t>>& items) const;
    // The rooms of the kind's servers in that server group.
    void GroupRoomItemsLocked(uint32_t kindId, uint32_t groupId, std::vector<std::vector<uint8_t>>& items) const;
    void RoomCountItemsLocked(std::vector<std::vector<uint8_t>>& items);

    // Room entry: 0, MRL_E_BAD_ARGUMENT for an unknown room, MRL_E_ROOM_FULL.
    uint32_t EnterRoomLocked(uint32_t roomId);
    void LeaveRoomLocked(uint32_t roomId);
    // Queues the room's snapshot as event 1 for the entered room `handle`.
    void QueueSnapshotLocked(uint32_t handle, uint32_t roomId);
    // The user's own place in a room (world_tables.cpp): sitting down (or
    // switching tables) refuses a seat a bot holds; ready and not ready
    // count only while the user sits; leaving the table, the look-on or
    // the room takes the user away from the table.
    uint32_t SitLocked(uint32_t roomId, uint32_t table, uint32_t seat, MRL_SEAT_TICKET* ticket);
    void UserReadyLocked(uint32_t roomId, bool ready);
    void UserLookonLocked(uint32_t roomId, uint32_t table, uint32_t seat);
    void UserLeaveTableLocked(uint32_t roomId);
    // Whether the user sits at a table in the room, and whether its game runs.
    bool UserSeatedLocked(uint32_t roomId) const;
    bool UserTablePlayingLocked(uint32_t roomId) const;

    // One step of the bots in the rooms the user is in (handle, room id).
    void TickLocked(const std::vector<std::pair<uint32_t, uint32_t>>& rooms);
    // `steps` bot actions in each of those rooms at once, active or not.
    void StepLocked(const std::vector<std::pair<uint32_t, uint32_t>>& rooms, uint32_t steps);

    // The logged-in account's strongbox (world_bank.cpp). AddBank refuses a
    // second strongbox (MRL_E_BANK_EXISTS); LoginBank answers
    // MRL_E_BANK_PASSWORD_WRONG for another password; NeedBankLoginLocked
    // is what every other strongbox call asks first.
    uint32_t AddBankLocked(const char* password);
    uint32_t LoginBankLocked(const char* password);
    uint32_t LogoutBankLocked();
    uint32_t SetBankPasswordLocked(const char* oldPassword, const char* newPassword);
    uint32_t TestBankLocked(uint32_t* exists) const;
    uint32_t NeedBankLoginLocked() const;
    int64_t BankBeansLocked() const;
    bool BankLoggedInLocked() const { return m_bankLoggedIn; }
    // The test control's strongbox of an account by name (exists 0 removes
    // it); MRL_E_USER_NOT_FOUND for an unknown name.
    uint32_t SetBankLocked(const char* name, bool exists, const char* password, int64_t beans);

    const WorldData& Data() const { return m_data; }

private:
    WorldAccount* FindAccount(uint32_t kind, const void* user);
    WorldRoom* FindRoom(uint32_t roomId);
    void FillBotRecord(const WorldBot& bot, const BotPlace& place, MRL_ROOM_PLAYER* p,
                       bool playing = false) const;
    void FillPlayerRecord(uint64_t id, uint32_t listType, MRL_PLAYER_RECORD* r) const;
    void StepRoomLocked(uint32_t handle, uint32_t roomId);
    // The bot actions of one tick in one room.
    void BotActLocked(uint32_t handle, WorldRoom* room);
    void TableActLocked(uint32_t handle, WorldRoom* room);
    // One step of the user's table (world_tables.cpp): a bot to a free
    // seat, else a bot there gets ready, else the game starts when the user
    // is ready too; a running game gets data, a notice, then ends.
    void UserTableActLocked(uint32_t handle, WorldRoom* room);
    // A bot free to come to the user's table, made to leave where it is
    // (events 10 or 11); absent bots enter first (event 2). Null: none.
    const WorldBot* FreeBotLocked(uint32_t handle, WorldRoom* room);
    // The end of a table's game: 14, the score deltas (22), the beans taken
    // from the losers (23) and given to the winner (24); `winner` indexes
    // `sitters`. The user among them (its account id) has its beans moved.
    void EndGameLocked(uint32_t handle, WorldRoom* room, uint32_t table,
                       const std::vector<uint64_t>& sitters, size_t winner);
    // A running game's data (15) and notice (29) for a table.
    void GameDataLocked(uint32_t handle, uint32_t roomId, uint32_t table);
    void GameNoticeLocked(uint32_t handle, uint32_t roomId, uint32_t table);
    // The user's place in the room, or null.
    const BotPlace* UserPlaceLocked(uint32_t roomId) const;
    bool AtUserTable(uint32_t roomId, const BotPlace& place) const;

    WorldData m_data;
    bool m_loaded = false;
    bool m_active = true;
    bool m_connected = false;
    bool m_loggedIn = false;
    bool m_verifyPending = false;
    uint8_t m_challenge[8] = {};  // the pending identity challenge
    bool m_codeFixed = false;     // the test control's code word
    uint32_t m_fixedCode = 0;
    WorldAccount* m_account = nullptr;
    bool m_bankLoggedIn = false;  // logged in to m_account's strongbox
    // Per room id: the bots present and where they are.
    std::map<uint32_t, std::map<uint64_t, BotPlace>> m_present;
    // Per room id: the tables whose game runs.
    std::map<uint32_t, std::map<uint32_t, bool>> m_playing;
    // Per room id: the user's own place (ready: the user said so) and the
    // steps the game at the user's table has run.
    std::map<uint32_t, BotPlace> m_userPlace;
    std::map<uint32_t, uint32_t> m_userGameSteps;
    uint32_t m_random = 0x2545F491;
    uint32_t Random();
};

World& TheWorld();

}  // namespace mirelle
