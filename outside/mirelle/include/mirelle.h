// Mirelle: the platform's network client library, as this stand-in offers
// it. Every function is stdcall and exported undecorated. Blocking calls take
// a time limit in milliseconds (-1 none; 0 sends without waiting for the
// answer), a wait hook that is called on the calling thread while the call
// blocks, and the hook's context. Enumerations also take an item hook.
#pragma once

#include <cstdint>

#include "outside/mirelle/include/mirelle_records.h"

#define MRL_API extern "C" uint32_t __stdcall

// Wait hook: nonzero keeps the call waiting, 0 abandons it (result 5).
// The first argument is the milliseconds the call has waited so far.
typedef int(__stdcall* MRL_WAIT_HOOK)(uint32_t elapsedMs, void* context);
// Item hook of the enumerations: once per item; 0 stops the enumeration.
// The first argument is the item's number, counted from 0.
typedef int(__stdcall* MRL_ITEM_HOOK)(uint32_t index, const void* item, void* context);
// Room-event hook, called on the library's own event thread between a
// successful MRL_EnterRoomEx and the return of MRL_ExitRoom.
typedef int(__stdcall* MRL_ROOM_EVENT_HOOK)(uint32_t event, const void* data, void* context);

// Results the stand-in gives (besides those of the scripted answers).
enum : uint32_t {
    MRL_OK = 0,
    MRL_E_NOT_SUPPORTED = 1,  // a call the stand-in does not serve
    MRL_E_BAD_ARGUMENT = 2,
    MRL_E_CANNOT_CONNECT = 3,
    MRL_E_TIMEOUT = 4,    // the time limit passed
    MRL_E_ABANDONED = 5,  // a hook answered 0
    MRL_E_NETWORK = 6,    // not connected
    MRL_E_REFUSED = 14,   // the platform refused the connection
    MRL_E_BAD_LOGIN = 15,
    MRL_E_LOGIN_REFUSED = 16,
    MRL_E_INVALID_ACCOUNT = 259,
    MRL_E_ROOM_FULL = 265,
    MRL_E_USER_EXISTS = 312,  // registration: the user name is taken
    MRL_E_USER_NOT_FOUND = 323,
    MRL_E_PASSWORD_WRONG = 354,  // the account's login password does not match
    MRL_E_BAD_VERIFY_CODE = 365,
    MRL_E_VERIFY_IDENTITY = 369,  // the platform asks for identity verification
};

// Results of the strongbox calls.
enum : uint32_t {
    MRL_E_BANK_PASSWORD_WRONG = 328,  // not the strongbox's password
    MRL_E_BANK_NOT_LOGGED_IN = 338,   // the call needs the strongbox login
    MRL_E_BANK_MISSING = 339,         // the account has no strongbox
    MRL_E_BANK_EXISTS = 340,          // MRL_AddBank: the account has one already
    MRL_E_TOO_FEW_BEANS = 345,        // the giver's strongbox holds too few beans
    MRL_E_GIFT_TO_SELF = 346,         // a gift to one's own account
};

#define MRL_WAIT int32_t timeLimit, MRL_WAIT_HOOK hook, void *hookContext
#define MRL_ITEMS MRL_ITEM_HOOK itemHook, void *itemContext

// Connection and login.
MRL_API MRL_GetServerAddr(const MRL_HOST_PORT* hosts, uint32_t hostCount, int32_t* startIndex,
                          uint32_t reserved, const MRL_PROXY* proxy, MRL_WAIT,
                          MRL_SERVER_ENTRY* entries, int32_t* entryCount);
MRL_API MRL_ConnectToServerEx(const MRL_HOST_PORT* host, uint32_t hostCount, uint32_t* session,
                              const MRL_PROXY* proxy, MRL_WAIT, uint32_t* token);
MRL_API MRL_Login(uint32_t kind, const void* user, const char* password, MRL_WAIT);
MRL_API MRL_LoginWithHostInfo(uint32_t token, uint32_t kind, const void* user, const char* password,
                              MRL_WAIT, uint8_t* challenge);
MRL_API MRL_LoginWithSecurityInfo(uint32_t token, uint32_t kind, const void* user,
                                  const char* password, const uint8_t* answer, const char* code,
                                  MRL_WAIT);
MRL_API MRL_LoginVerifyExtra(MRL_WAIT);
MRL_API MRL_Logout(MRL_WAIT);
MRL_API MRL_Disconnect(void);
MRL_API MRL_ResetConnection(MRL_WAIT);
MRL_API MRL_GetLoginInfo(uint32_t a, uint32_t b, MRL_WAIT, MRL_LOGIN_RECORD* record);
MRL_API MRL_GetLoginInfoEx(uint32_t a, uint32_t b, MRL_WAIT, MRL_LOGIN_RECORD_EX* record);
MRL_API MRL_GetLobbyScheme(uint32_t which, MRL_WAIT, MRL_SCHEME_RECORD* record);

// Game list.
MRL_API MRL_EnumGameKind(uint32_t a, uint32_t b, MRL_WAIT, MRL_ITEMS);
MRL_API MRL_EnumGameServer(uint32_t kindId, MRL_WAIT, MRL_ITEMS);
MRL_API MRL_EnumGameRoom(uint32_t serverId, MRL_WAIT, MRL_ITEMS);
MRL_API MRL_EnumGameRoom2Ex(uint32_t secondId, uint32_t id, MRL_WAIT, MRL_ITEMS);
MRL_API MRL_EnumRoomPlayers(uint32_t a, uint32_t b, MRL_WAIT, MRL_ITEMS);
MRL_API MRL_GetPlayerOnlines(MRL_WAIT, void* out);
MRL_API MRL_EnumPlayerList(uint32_t listType, MRL_WAIT, MRL_ITEMS);
MRL_API MRL_EnumPlayerList2(uint32_t listType, MRL_WAIT, MRL_ITEMS);

// Account.
MRL_API MRL_TestUserExists(const MRL_HOST_PORT* servers, uint32_t count, int32_t* startIndex,
                           const MRL_PROXY* proxy, uint32_t kind, const void* value, MRL_WAIT,
                           void* out);
MRL_API MRL_UserRegister(const MRL_HOST_PORT* servers, uint32_t count, int32_t* startIndex,
                         const MRL_PROXY* proxy, const MRL_REGISTER_RECORD* record, MRL_WAIT,
                         void* out);
MRL_API MRL_QueryUserName(uint32_t kind, const void* value, MRL_WAIT, MRL_USER_NAME_RECORD* record);
MRL_API MRL_SetUserInfo(uint32_t partMask, const MRL_USER_RECORD* record, MRL_WAIT);
MRL_API MRL_GetUserInfo(MRL_WAIT, uint32_t* partMask, MRL_USER_RECORD* record);
MRL_API MRL_SetUserPassword(uint32_t a, MRL_WAIT);
MRL_API MRL_SetUserPasswordEx(uint32_t a, uint32_t b, MRL_WAIT);
MRL_API MRL_BindMAC(uint32_t a, MRL_WAIT);
MRL_API MRL_BindMACEx(uint32_t a, uint32_t b, MRL_WAIT);
MRL_API MRL_TestBindMAC(MRL_WAIT, uint32_t a);
MRL_API MRL_SetUserLabel(uint32_t a, MRL_WAIT);

// Strongbox.
MRL_API MRL_AddBank(uint32_t a, MRL_WAIT);
MRL_API MRL_LoginBank(uint32_t a, MRL_WAIT);
MRL_API MRL_LogoutBank(MRL_WAIT);
MRL_API MRL_GetBankInfo(MRL_WAIT, MRL_BANK_RECORD* record);
MRL_API MRL_SetGameTransfer(uint32_t a, uint32_t beansLow, uint32_t beansHigh, uint32_t direction,
                            MRL_WAIT);
MRL_API MRL_SetBankTransfer(uint32_t direction, uint32_t a, uint32_t b, uint32_t c, MRL_WAIT);
MRL_API MRL_SetGameTransferEx(uint32_t a, uint32_t beansLow, uint32_t beansHigh, uint32_t direction,
                              MRL_WAIT, void* answer);
MRL_API MRL_SetBankTransferEx(uint32_t direction, uint32_t a, uint32_t beansLow, uint32_t beansHigh,
                              MRL_WAIT, uint32_t b);
MRL_API MRL_TestBankExists(MRL_WAIT, void* out);
MRL_API MRL_SetBankPassword(uint32_t a, MRL_WAIT);
MRL_API MRL_SetBankPasswordEx(uint32_t a, uint32_t b, MRL_WAIT);
MRL_API MRL_GetGameResource(uint32_t a, MRL_WAIT, MRL_RESOURCE_RECORD* record);
MRL_API MRL_QueryBankTransferLog(uint32_t a, uint32_t b, MRL_WAIT, uint32_t c, uint32_t d,
                                 uint32_t e);

// Settings and player lists.
MRL_API MRL_SetGameCfg(uint32_t room, const MRL_GAME_CFG_RECORD* record, MRL_WAIT);
MRL_API MRL_GetGameCfg(uint32_t room, MRL_WAIT, MRL_GAME_CFG_RECORD* record);
MRL_API MRL_SetPublicCfg(const MRL_PUBLIC_RECORD* record, MRL_WAIT);
MRL_API MRL_GetPublicCfg(MRL_WAIT, MRL_PUBLIC_RECORD* record);
MRL_API MRL_AddToPlayerList(uint32_t clear, const MRL_PLAYER_LIST_ENTRY* entries, uint32_t count,
                            MRL_WAIT);
MRL_API MRL_AddToPlayerList2(uint32_t kind, uint32_t b, uint32_t listType, MRL_WAIT,
                             MRL_PLAYER_RECORD* record);
MRL_API MRL_DeleteFromPlayerList(const uint64_t* ids, uint32_t count, MRL_WAIT);

// Rooms. `room` is the handle MRL_EnterRoomEx returned.
MRL_API MRL_EnterRoom(const MRL_HOST_PORT* hosts, uint32_t hostCount, uint32_t roomId, MRL_WAIT,
                      MRL_ROOM_EVENT_HOOK eventHook, void* eventContext, uint32_t* room);
MRL_API MRL_EnterRoomEx(const MRL_HOST_PORT* hosts, uint32_t hostCount, uint32_t roomId, MRL_WAIT,
                        MRL_ROOM_EVENT_HOOK eventHook, void* eventContext, uint32_t* room,
                        MRL_ROOM_ENTRY_ANSWER* answer);
MRL_API MRL_ReentryRoom(uint32_t room, MRL_WAIT);
MRL_API MRL_ReservedCall11(MRL_WAIT);
MRL_API MRL_RoomHeartbeat(uint32_t room);
MRL_API MRL_ExitRoom(uint32_t room, MRL_WAIT);
MRL_API MRL_SetEventMonitor(uint32_t room, uint32_t on, MRL_WAIT);
MRL_API MRL_SitdownToTable(uint32_t room, uint32_t table, uint32_t seat, MRL_WAIT,
                           MRL_SEAT_TICKET* answer);
MRL_API MRL_StandupFromTable(uint32_t room, MRL_WAIT);
MRL_API MRL_PreparedBySitdown(uint32_t room, MRL_WAIT);
MRL_API MRL_CancelPrepared(uint32_t room, MRL_WAIT);
MRL_API MRL_EnterLookon(uint32_t room, uint32_t table, uint32_t seat, uint32_t sitterLow,
                        uint32_t sitterHigh, MRL_WAIT, MRL_SEAT_TICKET* answer);
MRL_API MRL_ExitLookon(uint32_t room, MRL_WAIT);
MRL_API MRL_LeaveTable(uint32_t room, MRL_WAIT);
MRL_API MRL_SwitchTable(uint32_t room, uint32_t table, uint32_t seat, MRL_WAIT,
                        MRL_SEAT_TICKET* answer);
MRL_API MRL_ReentryGame(uint32_t room, MRL_WAIT);
MRL_API MRL_TestSitdownPassword(uint32_t room, uint32_t table, MRL_WAIT, MRL_SEAT_TICKET* reply);
MRL_API MRL_SetPlayerPassword(uint32_t room, uint32_t type, const char* text1, const char* text2,
                              MRL_WAIT);
MRL_API MRL_SetIPRestriction(uint32_t room, uint32_t value, MRL_WAIT);
MRL_API MRL_TransferPlayerData(uint32_t room, uint32_t type, const void* data, uint16_t length,
                               uint32_t targetLow, uint32_t targetHigh, uint32_t x, MRL_WAIT);
MRL_API MRL_TransferGameData(uint32_t room, uint32_t table, MRL_SEAT_TICKET ticket,
                             const void* data, uint16_t length, MRL_WAIT);
MRL_API MRL_SendPlayerMessage(uint32_t room, uint32_t kind, const void* data, uint16_t length,
                              uint32_t table, uint32_t x, uint32_t y, MRL_WAIT);
MRL_API MRL_KickFromRoom(uint32_t room, uint32_t playerLow, uint32_t playerHigh, MRL_WAIT);
MRL_API MRL_SetInstructFee(uint32_t room, const MRL_SEAT_TICKET* ticket, uint32_t a, uint32_t b,
                           MRL_WAIT);

#undef MRL_WAIT
#undef MRL_ITEMS
