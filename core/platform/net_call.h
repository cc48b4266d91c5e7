// The platform call layer: every call of the Mirelle library goes through
// exactly one wrapper of CNetCallSink. While a call blocks, the library's
// wait hook asks one virtual pending slot of the sink whether to keep
// waiting; enumeration items and room events reach their own slots.
// Wrappers return the library's result unchanged.
#pragma once

#include <cstdint>
#include <string>

#include "compat/compat.h"
#include "outside/mirelle/include/mirelle.h"

struct ENTERED_ROOM;
class CNetCallSink;

#pragma pack(push, 1)
// A server address as the library takes it: IPv4 in network byte order, port.
struct HOST_PORT {
    uint32_t address;
    uint16_t port;
};
#pragma pack(pop)
LOBBY_ASSERT_SIZE(HOST_PORT, 6);
LOBBY_ASSERT_OFFSET(HOST_PORT, port, 4);
static_assert(sizeof(HOST_PORT) == sizeof(MRL_HOST_PORT), "HOST_PORT is the library's entry");

// What the wait and item hooks act on: the wrapper's sink, the caller's wait
// parameter and, for enumerations, the enumeration kind.
struct NET_WAIT_TARGET {
    CNetCallSink* sink;
    uint32_t parameter;
    uint32_t enumKind;
};
LOBBY_ASSERT_SIZE(NET_WAIT_TARGET, 12);

// Built by every wrapper on its stack for one library call.
struct NET_WAIT_CONTEXT {
    uint32_t waitCode;
    NET_WAIT_TARGET* target;
};
LOBBY_ASSERT_SIZE(NET_WAIT_CONTEXT, 8);
LOBBY_ASSERT_OFFSET(NET_WAIT_CONTEXT, target, 4);

// The room-event hook's context; lives from the room's entry until it is left.
struct ROOM_EVENT_CONTEXT {
    CNetCallSink* eventSink;
    ENTERED_ROOM* room;
};
LOBBY_ASSERT_SIZE(ROOM_EVENT_CONTEXT, 8);

// Per entered room: the library's room handle first, then the event context.
struct ROOM_LINK {
    uint32_t roomHandle;
    ROOM_EVENT_CONTEXT* events;
};
LOBBY_ASSERT_SIZE(ROOM_LINK, 8);
LOBBY_ASSERT_OFFSET(ROOM_LINK, events, 4);

// Enumeration kinds handed to CNetCallSink::OnEnumItem.
enum : uint32_t {
    NET_ENUM_GAME_KINDS = 1,
    NET_ENUM_GAME_SERVERS = 2,
    NET_ENUM_ROOM_COUNTS = 4,
    NET_ENUM_PLAYER_LIST = 5,
    NET_ENUM_GAME_ROOMS = 6,
    NET_ENUM_PLAYER_DETAILS = 7,
};

// The item value OnEnumItem gets when it is asked during the wait.
#define NET_ENUM_WAITING (reinterpret_cast<const void*>(~uintptr_t{0}))

// Hooks handed to the library. No exception leaves them: a slot that throws
// is answered 0 by the wait and item hooks (the call is abandoned, the
// enumeration stopped) and -1 by the room-event hook.
typedef int(__stdcall* NET_WAIT_HOOK)(uint32_t unused, NET_WAIT_CONTEXT* context);
int __stdcall OnNetIdle(uint32_t unused, NET_WAIT_CONTEXT* context);
int __stdcall OnNetEnumItem(uint32_t unused, const void* item, NET_WAIT_CONTEXT* context);
int __stdcall OnNetRoomEvent(uint32_t event, const void* data, ROOM_EVENT_CONTEXT* context);

// The 13-character key under which the login token is renewed: the setting
// "TokenKey" of section [Platform] in config.ini of the program folder, or the
// built-in default when that is not 13 characters long.
const std::string& LoginTokenKey();

// Pending slots by slot number, in slot order, split where the enumeration
// item slot (6) and the room-event slot (55) stand between them.
#define NET_PENDING_SLOTS_1_5(X)     \
    X(1, OnGetServerAddrPending)     \
    X(2, OnConnectToServerExPending) \
    X(3, OnLoginPending)             \
    X(4, OnLogoutPending)            \
    X(5, OnGetLoginInfoPending)
#define NET_PENDING_SLOTS_7_54(X)        \
    X(7, OnResetConnectionPending)       \
    X(8, OnEnterRoomPending)             \
    X(9, OnSetEventMonitorPending)       \
    X(10, OnExitRoomPending)             \
    X(11, OnReservedCall11Pending)       \
    X(12, OnSitdownToTablePending)       \
    X(13, OnStandupFromTablePending)     \
    X(14, OnPreparedBySitdownPending)    \
    X(15, OnCancelPreparedPending)       \
    X(16, OnEnterLookonPending)          \
    X(17, OnExitLookonPending)           \
    X(18, OnLeaveTablePending)           \
    X(19, OnSendPlayerMessagePending)    \
    X(20, OnSetIPRestrictionPending)     \
    X(21, OnTransferGameDataPending)     \
    X(22, OnTransferPlayerDataPending)   \
    X(23, OnReentryGamePending)          \
    X(24, OnReentryRoomPending)          \
    X(25, OnEnterRoomExPending)          \
    X(26, OnGetPlayerOnlinesPending)     \
    X(27, OnGetLobbySchemePending)       \
    X(28, OnSetPlayerPasswordPending)    \
    X(29, OnTestSitdownPasswordPending)  \
    X(30, OnSwitchTablePending)          \
    X(31, OnKickFromRoomPending)         \
    X(32, OnTestUserExistsPending)       \
    X(33, OnUserRegisterPending)         \
    X(34, OnSetUserInfoPending)          \
    X(35, OnGetUserInfoPending)          \
    X(36, OnSetUserPasswordPending)      \
    X(37, OnSetUserPasswordExPending)    \
    X(38, OnBindMACPending)              \
    X(39, OnBindMACExPending)            \
    X(40, OnSetUserLabelPending)         \
    X(41, OnTestBindMACPending)          \
    X(42, OnQueryUserNamePending)        \
    X(43, OnAddBankPending)              \
    X(44, OnLoginBankPending)            \
    X(45, OnLogoutBankPending)           \
    X(46, OnGetBankInfoPending)          \
    X(47, OnSetGameTransferPending)      \
    X(48, OnSetBankTransferPending)      \
    X(49, OnSetBankPasswordPending)      \
    X(50, OnGetGameResourcePending)      \
    X(51, OnSetBankPasswordExPending)    \
    X(52, OnQueryBankTransferLogPending) \
    X(53, OnSetGameTransferExPending)    \
    X(54, OnSetBankTransferExPending)
#define NET_PENDING_SLOTS_56_66(X)        \
    X(56, OnGetLoginInfoExPending)        \
    X(57, OnSetGameCfgPending)            \
    X(58, OnGetGameCfgPending)            \
    X(59, OnSetPublicCfgPending)          \
    X(60, OnGetPublicCfgPending)          \
    X(61, OnAddToPlayerListPending)       \
    X(62, OnDeleteFromPlayerListPending)  \
    X(63, OnLoginVerifyExtraPending)      \
    X(64, OnLoginWithHostInfoPending)     \
    X(65, OnLoginWithSecurityInfoPending) \
    X(66, OnSetInstructFeePending)
#define NET_PENDING_SLOTS(X) \
    NET_PENDING_SLOTS_1_5(X) NET_PENDING_SLOTS_7_54(X) NET_PENDING_SLOTS_56_66(X)

// Base of every object that calls the platform.
class CNetCallSink {
public:
    CNetCallSink() = default;
    CNetCallSink(const CNetCallSink&) = delete;
    CNetCallSink& operator=(const CNetCallSink&) = delete;

    // Slot 0.
    virtual ~CNetCallSink() = default;

    // Pending slots take the call's wait parameter; nonzero keeps waiting,
    // 0 abandons the call. The defaults keep waiting.
#define NET_DECLARE_SLOT(n, name) virtual int name(uint32_t parameter);
    NET_PENDING_SLOTS_1_5(NET_DECLARE_SLOT)
    // Slot 6: one enumerated item, or NET_ENUM_WAITING while the call waits.
    virtual int OnEnumItem(uint32_t kind, const void* item, uint32_t parameter);
    NET_PENDING_SLOTS_7_54(NET_DECLARE_SLOT)
    // Slot 55: a room event, on the library's event thread. Default 0.
    virtual int OnRoomEvent(uint32_t event, const void* data, ENTERED_ROOM* room);
    NET_PENDING_SLOTS_56_66(NET_DECLARE_SLOT)
#undef NET_DECLARE_SLOT

    uint32_t LoginToken() const
    {
        return m_loginToken;
    }

    // ---- Connection and login ----
    uint32_t GetServerAddr(const HOST_PORT* hosts, uint32_t hostCount, int32_t* startIndex,
                           uint32_t reserved, const MRL_PROXY* proxy, int32_t timeLimit,
                           uint32_t parameter, MRL_SERVER_ENTRY* entries, int32_t* entryCount);
    // Tries the remembered server first, then the others in order; stops at
    // the first success or at a refused connection (14). An empty table
    // gives 3 (cannot connect) without a library call.
    uint32_t ConnectFirstServer(const HOST_PORT* hosts, uint32_t hostCount, int32_t* serverIndex,
                                const MRL_PROXY* proxy, int32_t timeLimit, NET_WAIT_HOOK hook,
                                NET_WAIT_CONTEXT* context);
    uint32_t ConnectToServerEx(const HOST_PORT* hosts, uint32_t hostCount, int32_t* serverIndex,
                               const MRL_PROXY* proxy, int32_t timeLimit, uint32_t parameter);
    uint32_t Login(uint32_t kind, const void* user, const char* password, int32_t timeLimit,
                   uint32_t parameter);
    // Both pass a renewed login token and keep it when the result is 0 or
    // 369 (identity verification asked); on any other result the old stays.
    uint32_t LoginWithHostInfo(uint32_t kind, const void* user, const char* password,
                               int32_t timeLimit, uint32_t parameter, uint8_t* challenge);
    uint32_t LoginWithSecurityInfo(uint32_t kind, const void* user, const char* password,
                                   const uint8_t* answer, const char* code, int32_t timeLimit,
                                   uint32_t parameter);
    uint32_t Logout(int32_t timeLimit, uint32_t parameter);
    uint32_t Disconnect();
    uint32_t ResetConnection(int32_t timeLimit, uint32_t parameter);
    uint32_t GetLoginInfo(uint32_t a, uint32_t b, int32_t timeLimit, uint32_t parameter,
                          MRL_LOGIN_RECORD* record);
    uint32_t GetLoginInfoEx(uint32_t a, uint32_t b, int32_t timeLimit, uint32_t parameter,
                            MRL_LOGIN_RECORD_EX* record);
    uint32_t GetLobbyScheme(uint32_t which, int32_t timeLimit, uint32_t parameter,
                            MRL_SCHEME_RECORD* record);

    // ---- Enumerations (items reach OnEnumItem with the kind named) ----
    uint32_t EnumGameKind(uint32_t a, uint32_t b, int32_t timeLimit, uint32_t parameter);
    uint32_t EnumGameServer(uint32_t kindId, int32_t timeLimit, uint32_t parameter);
    uint32_t EnumGameRoom(uint32_t serverId, int32_t timeLimit, uint32_t parameter);
    uint32_t EnumGameRoom2Ex(uint32_t secondId, uint32_t id, int32_t timeLimit, uint32_t parameter);
    uint32_t EnumRoomPlayers(uint32_t a, uint32_t b, int32_t timeLimit, uint32_t parameter);
    uint32_t EnumPlayerList(uint32_t listType, int32_t timeLimit, uint32_t parameter);
    uint32_t EnumPlayerList2(uint32_t listType, int32_t timeLimit, uint32_t parameter);

    // ---- Account ----
    uint32_t TestUserExists(const HOST_PORT* servers, uint32_t count, int32_t* startIndex,
                            const MRL_PROXY* proxy, uint32_t kind, const void* value,
                            int32_t timeLimit, uint32_t parameter, void* out);
    uint32_t UserRegister(const HOST_PORT* servers, uint32_t count, int32_t* startIndex,
                          const MRL_PROXY* proxy, const MRL_REGISTER_RECORD* record,
                          int32_t timeLimit, uint32_t parameter, void* out);
    uint32_t QueryUserName(uint32_t kind, const void* value, int32_t timeLimit, uint32_t parameter,
                           MRL_USER_NAME_RECORD* record);
    uint32_t SetUserInfo(uint32_t partMask, const MRL_USER_RECORD* record, int32_t timeLimit,
                         uint32_t parameter);
    uint32_t GetUserInfo(int32_t timeLimit, uint32_t parameter, uint32_t* partMask,
                         MRL_USER_RECORD* record);
    uint32_t SetUserPassword(uint32_t a, int32_t timeLimit, uint32_t parameter);
    uint32_t SetUserPasswordEx(uint32_t a, uint32_t b, int32_t timeLimit, uint32_t parameter);
    uint32_t BindMAC(uint32_t a, int32_t timeLimit, uint32_t parameter);
    uint32_t BindMACEx(uint32_t a, uint32_t b, int32_t timeLimit, uint32_t parameter);
    uint32_t TestBindMAC(int32_t timeLimit, uint32_t parameter, uint32_t a);
    uint32_t SetUserLabel(uint32_t a, int32_t timeLimit, uint32_t parameter);

    // ---- Strongbox ----
    uint32_t AddBank(uint32_t a, int32_t timeLimit, uint32_t parameter);
    uint32_t LoginBank(uint32_t a, int32_t timeLimit, uint32_t parameter);
    uint32_t LogoutBank(int32_t timeLimit, uint32_t parameter);
    uint32_t GetBankInfo(int32_t timeLimit, uint32_t parameter, MRL_BANK_RECORD* record);
    uint32_t SetGameTransfer(uint32_t a, int64_t beans, uint32_t direction, int32_t timeLimit,
                             uint32_t parameter);
    uint32_t SetBankTransfer(uint32_t direction, uint32_t a, uint32_t b, uint32_t c,
                             int32_t timeLimit, uint32_t parameter);
    // On result 0 the answer's first 8 bytes go to *first, the last 8 to *second.
    uint32_t SetGameTransferEx(uint32_t a, int64_t beans, uint32_t direction, int32_t timeLimit,
                               uint32_t parameter, uint64_t* first, uint64_t* second);
    uint32_t SetBankTransferEx(uint32_t direction, uint32_t a, int64_t beans, int32_t timeLimit,
                               uint32_t parameter, uint32_t b);
    uint32_t TestBankExists(int32_t timeLimit, uint32_t parameter, void* out);
    uint32_t SetBankPassword(uint32_t a, int32_t timeLimit, uint32_t parameter);
    uint32_t SetBankPasswordEx(uint32_t a, uint32_t b, int32_t timeLimit, uint32_t parameter);
    uint32_t GetGameResource(uint32_t a, int32_t timeLimit, uint32_t parameter,
                             MRL_RESOURCE_RECORD* record);
    uint32_t QueryBankTransferLog(uint32_t a, uint32_t b, int32_t timeLimit, uint32_t parameter,
                                  uint32_t c, uint32_t d, uint32_t e);

    // ---- Settings and player lists ----
    uint32_t SetGameCfg(const ROOM_LINK* link, const MRL_GAME_CFG_RECORD* record, int32_t timeLimit,
                        uint32_t parameter);
    // Makes no library call: succeeds with the caller's record as it stands.
    uint32_t GetGameCfg(uint32_t a, int32_t timeLimit, uint32_t parameter, void* out);
    uint32_t SetPublicCfg(const MRL_PUBLIC_RECORD* record, int32_t timeLimit, uint32_t parameter);
    uint32_t GetPublicCfg(int32_t timeLimit, uint32_t parameter, MRL_PUBLIC_RECORD* record);
    uint32_t AddToPlayerList(uint32_t clear, const MRL_PLAYER_LIST_ENTRY* entries, uint32_t count,
                             int32_t timeLimit, uint32_t parameter);
    uint32_t AddToPlayerList2(uint32_t kind, uint32_t b, uint32_t listType, int32_t timeLimit,
                              uint32_t parameter, MRL_PLAYER_RECORD* record);
    uint32_t DeleteFromPlayerList(const uint64_t* ids, uint32_t count, int32_t timeLimit,
                                  uint32_t parameter);

    // ---- Rooms ----
    // On success *link gets a new ROOM_LINK; room events then reach
    // eventSink->OnRoomEvent with `room`. 2 when the records cannot be made.
    uint32_t EnterRoomEx(const HOST_PORT* hosts, uint32_t hostCount, uint32_t roomId,
                         int32_t timeLimit, uint32_t parameter, CNetCallSink* eventSink,
                         ENTERED_ROOM* room, ROOM_LINK** link, MRL_ROOM_ENTRY_ANSWER* answer);
    // Frees the link and its event context whatever the library answers.
    uint32_t ExitRoom(ROOM_LINK* link, int32_t timeLimit, uint32_t parameter);
    uint32_t SetEventMonitor(const ROOM_LINK* link, uint32_t on, int32_t timeLimit,
                             uint32_t parameter);
    uint32_t SitdownToTable(const ROOM_LINK* link, uint32_t table, uint32_t seat, int32_t timeLimit,
                            uint32_t parameter, MRL_SEAT_TICKET* answer);
    // The leave-table family takes the table and seat and drops them.
    uint32_t StandupFromTable(const ROOM_LINK* link, uint32_t table, uint32_t seat,
                              int32_t timeLimit, uint32_t parameter);
    uint32_t PreparedBySitdown(const ROOM_LINK* link, uint32_t table, uint32_t seat,
                               int32_t timeLimit, uint32_t parameter);
    uint32_t CancelPrepared(const ROOM_LINK* link, uint32_t table, uint32_t seat, int32_t timeLimit,
                            uint32_t parameter);
    uint32_t EnterLookon(const ROOM_LINK* link, uint32_t table, uint32_t seat, uint64_t sitter,
                         int32_t timeLimit, uint32_t parameter, MRL_SEAT_TICKET* answer);
    uint32_t ExitLookon(const ROOM_LINK* link, uint32_t table, uint32_t seat, int32_t timeLimit,
                        uint32_t parameter);
    uint32_t LeaveTable(const ROOM_LINK* link, uint32_t table, uint32_t seat, int32_t timeLimit,
                        uint32_t parameter);
    uint32_t SwitchTable(const ROOM_LINK* link, uint32_t oldTable, uint32_t oldSeat,
                         uint32_t newTable, uint32_t newSeat, int32_t timeLimit, uint32_t parameter,
                         MRL_SEAT_TICKET* answer);
    uint32_t ReentryGame(const ROOM_LINK* link, uint32_t a, uint32_t b, int32_t timeLimit,
                         uint32_t parameter);
    uint32_t TestSitdownPassword(const ROOM_LINK* link, uint32_t table, int32_t timeLimit,
                                 uint32_t parameter, MRL_SEAT_TICKET* reply);
    uint32_t SetPlayerPassword(const ROOM_LINK* link, uint32_t type, const char* text1,
                               const char* text2, int32_t timeLimit, uint32_t parameter);
    uint32_t SetIPRestriction(const ROOM_LINK* link, uint32_t value, int32_t timeLimit,
                              uint32_t parameter);
    uint32_t TransferPlayerData(const ROOM_LINK* link, uint32_t type, const void* data,
                                uint16_t length, uint64_t target, uint32_t x, int32_t timeLimit,
                                uint32_t parameter);
    uint32_t TransferGameData(const ROOM_LINK* link, uint32_t table, const MRL_SEAT_TICKET& ticket,
                              const void* data, uint16_t length, int32_t timeLimit,
                              uint32_t parameter);
    // The seat ticket is taken and dropped.
    uint32_t SendPlayerMessage(const ROOM_LINK* link, const MRL_SEAT_TICKET* ticket, uint32_t kind,
                               const void* data, uint16_t length, uint32_t table, uint32_t x,
                               uint32_t y, int32_t timeLimit, uint32_t parameter);
    uint32_t KickFromRoom(const ROOM_LINK* link, uint64_t player, int32_t timeLimit,
                          uint32_t parameter);
    uint32_t SetInstructFee(const ROOM_LINK* link, const MRL_SEAT_TICKET* ticket, uint32_t a,
                            uint32_t b, int32_t timeLimit, uint32_t parameter);

private:
    friend int __stdcall OnNetIdle(uint32_t, NET_WAIT_CONTEXT*);
    // The wait hook's answer for a wait code (the wait-code table).
    int AskPendingSlot(uint32_t waitCode, const NET_WAIT_TARGET& target);
    uint32_t RenewedToken() const;

    uint32_t m_loginToken = 0;  // written by the login sequence's worker only
};
