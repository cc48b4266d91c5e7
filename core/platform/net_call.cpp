/*
 * Wraps the MRL calls so that a blocking call can be asked about, and abandoned, while it runs. A
 * wrapper puts a CallWait on its stack, holding the sink, a wait code and the caller's parameter,
 * and hands it to the library with a hook. The library calls the hook back, OnNetIdle finds the
 * sink again and AskPendingSlot turns the wait code into one slot, whose 0 abandons the call.
 * Enumerations send their items to OnEnumItem through the same context. Room events use a heap
 * record that EnterRoomEx makes and ExitRoom frees.
 */
#include "core/platform/net_call.h"

#include <windows.h>

#include <cstring>
#include <new>

#include "proto/des.h"

namespace {

// The login token key's built-in value; the platform renews tokens under it.
const char kDefaultTokenKey[] = "TevLobby@2007";
constexpr size_t kTokenKeyLength = 13;
static_assert(sizeof(kDefaultTokenKey) - 1 == kTokenKeyLength, "the token key has 13 characters");

enum : uint32_t {
    kResultNoRecords = 2,  // EnterRoomEx could not allocate its records
    kResultRefused = 14,   // the platform refused the connection
    kResultVerify = 369,   // the platform asks for identity verification
};

// Wait codes of the wrappers.
enum : uint32_t {
    // Each number is also the index into kWaitSlots, so a value cannot change without moving its
    // table entry. Numbers 6, 8, 11, 20 and 63 have an entry there but no name here.
    WC_GET_SERVER_ADDR = 0,
    WC_CONNECT = 1,
    WC_LOGIN = 2,
    WC_LOGOUT = 3,
    WC_GET_LOGIN_INFO = 4,
    WC_ENUM = 5,
    WC_RESET_CONNECTION = 7,
    WC_SET_EVENT_MONITOR = 9,
    WC_EXIT_ROOM = 10,
    WC_SITDOWN = 12,
    WC_STANDUP = 13,
    WC_PREPARED = 14,
    WC_CANCEL_PREPARED = 15,
    WC_ENTER_LOOKON = 16,
    WC_EXIT_LOOKON = 17,
    WC_LEAVE_TABLE = 18,
    WC_TRANSFER_GAME_DATA = 19,
    WC_REENTRY_GAME = 21,
    WC_TRANSFER_PLAYER_DATA = 22,
    WC_GET_LOBBY_SCHEME = 23,
    WC_SET_PLAYER_PASSWORD = 24,
    WC_TEST_SITDOWN_PASSWORD = 25,
    WC_SWITCH_TABLE = 26,
    WC_TEST_USER_EXISTS = 27,
    WC_USER_REGISTER = 28,
    WC_SET_USER_INFO = 29,
    WC_GET_USER_INFO = 30,
    WC_SET_USER_PASSWORD = 31,
    WC_BIND_MAC = 32,
    WC_TEST_BIND_MAC = 33,
    WC_QUERY_USER_NAME = 34,
    WC_SET_USER_LABEL = 35,
    WC_ADD_BANK = 36,
    WC_LOGIN_BANK = 37,
    WC_LOGOUT_BANK = 38,
    WC_GET_BANK_INFO = 39,
    WC_SET_GAME_TRANSFER = 40,
    WC_SET_BANK_TRANSFER = 41,
    WC_SET_BANK_PASSWORD = 42,
    WC_GET_GAME_RESOURCE = 43,
    WC_SEND_PLAYER_MESSAGE = 44,
    WC_SET_IP_RESTRICTION = 45,
    WC_KICK_FROM_ROOM = 46,
    WC_ENTER_ROOM_EX = 47,
    WC_BIND_MAC_EX = 48,
    WC_SET_USER_PASSWORD_EX = 49,
    WC_SET_BANK_PASSWORD_EX = 50,
    WC_QUERY_BANK_TRANSFER_LOG = 51,
    WC_SET_BANK_TRANSFER_EX = 52,
    WC_SET_GAME_TRANSFER_EX = 53,
    WC_GET_LOGIN_INFO_EX = 54,
    WC_SET_GAME_CFG = 55,
    WC_GET_GAME_CFG = 56,
    WC_SET_PUBLIC_CFG = 57,
    WC_GET_PUBLIC_CFG = 58,
    WC_ADD_TO_PLAYER_LIST = 59,
    WC_ADD_TO_PLAYER_LIST2 = 60,
    WC_DELETE_FROM_PLAYER_LIST = 61,
    WC_ENUM_2 = 62,
    WC_LOGIN_WITH_HOST_INFO = 64,
    WC_LOGIN_WITH_SECURITY_INFO = 65,
    WC_SET_INSTRUCT_FEE = 66,
    WC_LAST = 66,
};

// The wait-code table: the pending slot each wait code asks. The two
// enumeration codes (5 and 62) have no entry: they ask OnEnumItem.
using PendingSlot = int (CNetCallSink::*)(uint32_t);
using S = CNetCallSink;
// Entries are found by position alone; the numbers beside them are just comments. Dropping or
// inserting a line shifts the ones after it, so that a running call would ask another call's slot.
const PendingSlot kWaitSlots[WC_LAST + 1] = {
    &S::OnGetServerAddrPending,          // 0
    &S::OnConnectToServerExPending,      // 1
    &S::OnLoginPending,                  // 2
    &S::OnLogoutPending,                 // 3
    &S::OnGetLoginInfoPending,           // 4
    nullptr,                             // 5 enumeration wait
    &S::OnGetPlayerOnlinesPending,       // 6
    &S::OnResetConnectionPending,        // 7
    &S::OnEnterRoomPending,              // 8
    &S::OnSetEventMonitorPending,        // 9
    &S::OnExitRoomPending,               // 10
    &S::OnReservedCall11Pending,         // 11
    &S::OnSitdownToTablePending,         // 12
    &S::OnStandupFromTablePending,       // 13
    &S::OnPreparedBySitdownPending,      // 14
    &S::OnCancelPreparedPending,         // 15
    &S::OnEnterLookonPending,            // 16
    &S::OnExitLookonPending,             // 17
    &S::OnLeaveTablePending,             // 18
    &S::OnTransferGameDataPending,       // 19
    &S::OnReentryRoomPending,            // 20
    &S::OnReentryGamePending,            // 21
    &S::OnTransferPlayerDataPending,     // 22
    &S::OnGetLobbySchemePending,         // 23
    &S::OnSetPlayerPasswordPending,      // 24
    &S::OnTestSitdownPasswordPending,    // 25
    &S::OnSwitchTablePending,            // 26
    &S::OnTestUserExistsPending,         // 27
    &S::OnUserRegisterPending,           // 28
    &S::OnSetUserInfoPending,            // 29
    &S::OnGetUserInfoPending,            // 30
    &S::OnSetUserPasswordPending,        // 31
    &S::OnBindMACPending,                // 32
    &S::OnTestBindMACPending,            // 33
    &S::OnQueryUserNamePending,          // 34
    &S::OnSetUserLabelPending,           // 35
    &S::OnAddBankPending,                // 36
    &S::OnLoginBankPending,              // 37
    &S::OnLogoutBankPending,             // 38
    &S::OnGetBankInfoPending,            // 39
    &S::OnSetGameTransferPending,        // 40
    &S::OnSetBankTransferPending,        // 41
    &S::OnSetBankPasswordPending,        // 42
    &S::OnGetGameResourcePending,        // 43
    &S::OnSendPlayerMessagePending,      // 44
    &S::OnSetIPRestrictionPending,       // 45
    &S::OnKickFromRoomPending,           // 46
    &S::OnEnterRoomExPending,            // 47
    &S::OnBindMACExPending,              // 48
    &S::OnSetUserPasswordExPending,      // 49
    &S::OnSetBankPasswordExPending,      // 50
    &S::OnQueryBankTransferLogPending,   // 51
    &S::OnSetBankTransferExPending,      // 52
    &S::OnSetGameTransferExPending,      // 53
    &S::OnGetLoginInfoExPending,         // 54
    &S::OnSetGameCfgPending,             // 55
    &S::OnGetGameCfgPending,             // 56
    &S::OnSetPublicCfgPending,           // 57
    &S::OnGetPublicCfgPending,           // 58
    &S::OnAddToPlayerListPending,        // 59
    &S::OnAddToPlayerListPending,        // 60 (the second add call)
    &S::OnDeleteFromPlayerListPending,   // 61
    nullptr,                             // 62 enumeration wait
    &S::OnLoginVerifyExtraPending,       // 63
    &S::OnLoginWithHostInfoPending,      // 64
    &S::OnLoginWithSecurityInfoPending,  // 65
    &S::OnSetInstructFeePending,         // 66
};

// The library declares its hooks with untyped contexts; ours take the
// layer's records. The casts go through a plain function type on purpose.
using AnyFunction = void (*)();
// Because of the casts the compiler no longer compares OnNetIdle with what the library expects.
// Its argument count, __stdcall convention and return type must be kept in step by hand, here and
// for the two hooks below.
MRL_WAIT_HOOK WaitHook()
{
    return reinterpret_cast<MRL_WAIT_HOOK>(reinterpret_cast<AnyFunction>(&OnNetIdle));
}
MRL_ITEM_HOOK ItemHook()
{
    return reinterpret_cast<MRL_ITEM_HOOK>(reinterpret_cast<AnyFunction>(&OnNetEnumItem));
}
MRL_ROOM_EVENT_HOOK RoomEventHook()
{
    return reinterpret_cast<MRL_ROOM_EVENT_HOOK>(reinterpret_cast<AnyFunction>(&OnNetRoomEvent));
}

// One call's wait context and target, on the wrapper's stack.
struct CallWait {
    // Ties the two records together: the context carries the code and points at the target, which
    // carries the sink, the caller's parameter and, for enumerations, the kind of item. The object
    // must outlive the library call, so the wrappers keep it as a local until they return.
    CallWait(CNetCallSink* sink, uint32_t code, uint32_t parameter, uint32_t kind = 0)
        : target{sink, parameter, kind}, context{code, &target}
    { }
    // A copy's context would still point at the target inside the first object and dangle once
    // that is gone.
    CallWait(const CallWait&) = delete;
    CallWait& operator=(const CallWait&) = delete;

    NET_WAIT_TARGET target;
    NET_WAIT_CONTEXT context;
};

// A null link becomes handle 0 and the call still goes to the library, whose result the caller
// gets. ExitRoom does not use this, since it also has to free the link.
uint32_t HandleOf(const ROOM_LINK* link)
{
    return link ? link->roomHandle : 0;
}

// Reinterprets the array in place without converting anything, so HOST_PORT and MRL_HOST_PORT must
// have the same size and member layout.
const MRL_HOST_PORT* Hosts(const HOST_PORT* hosts)
{
    return reinterpret_cast<const MRL_HOST_PORT*>(hosts);
}

// The library takes a single 64-bit id or amount as two 32-bit arguments, low half first.
// 5000000000 is 0x12A05F200 and splits into 0x2A05F200 here and 1 from High.
uint32_t Low(uint64_t v)
{
    return static_cast<uint32_t>(v);
}
uint32_t High(uint64_t v)
{
    return static_cast<uint32_t>(v >> 32);
}

// Looks for the key in config.ini beside the running executable, and falls back to the built-in
// one when the path cannot be formed or the value has the wrong length.
std::string ReadTokenKey()
{
    char path[MAX_PATH] = {};
    // The call returns 0 on failure and the buffer size when the path was cut off; neither leaves
    // a usable directory.
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return kDefaultTokenKey;
    char* slash = strrchr(path, '\\');
    // The directory with its backslash plus the 11 bytes of the file name and its NUL must fit the
    // buffer. With the last backslash at index 248 the sum is 249 + 11 = 260 and fits; at index
    // 249 it is refused.
    if (!slash || static_cast<size_t>(slash + 1 - path) + sizeof("config.ini") > MAX_PATH) {
        return kDefaultTokenKey;
    }
    strcpy(slash + 1, "config.ini");
    // Larger than the key needs, so that an overlong value shows up as such. A 14-character value
    // reads as 14 and is rejected, where a 14-byte buffer would have cut it to 13.
    char key[64] = {};
    GetPrivateProfileStringA("Platform", "TokenKey", "", key, sizeof(key), path);
    return strlen(key) == kTokenKeyLength ? std::string(key) : std::string(kDefaultTokenKey);
}

}  // namespace

// Expands to two arguments, the hook and its context, and relies on a local CallWait named wait in
// the function that uses it.
#define HOOK WaitHook(), &wait.context

const std::string& LoginTokenKey()
{
    // Read on first use and kept for the life of the process, so a later change to config.ini
    // takes effect after a restart. The language makes this initialisation thread-safe.
    static const std::string key = ReadTokenKey();
    return key;
}

// ---- Hooks ----
// The library calls these on its threads, and an exception thrown back into
// it ends the process: whatever a slot throws (a failed allocation) stops at
// the hook and is answered as that hook's failure.

int __stdcall OnNetIdle(uint32_t, NET_WAIT_CONTEXT* context)
{
    if (!context || !context->target || !context->target->sink)
        return 0;
    try {
        // The slot runs on the library's calling thread, so an override has to guard whatever
        // state it shares with other threads.
        return context->target->sink->AskPendingSlot(context->waitCode, *context->target);
    } catch (...) {
        // 0 abandons the call; its caller sees a failed call as for any
        // abandoned wait, while waiting on could not be asked about any more.
        return 0;
    }
}

// Hands on one enumerated record. The wait code plays no part: the kind stored in the target tells
// OnEnumItem how to read item, which is untyped here.
int __stdcall OnNetEnumItem(uint32_t, const void* item, NET_WAIT_CONTEXT* context)
{
    if (!context || !context->target || !context->target->sink)
        return 0;
    const NET_WAIT_TARGET& t = *context->target;
    try {
        return t.sink->OnEnumItem(t.enumKind, item, t.parameter);
    } catch (...) {
        // 0 stops the enumeration: the call then fails, rather than
        // succeeding with a list that silently lacks this item.
        return 0;
    }
}

int __stdcall OnNetRoomEvent(uint32_t event, const void* data, ROOM_EVENT_CONTEXT* context)
{
    // A context without a sink gets 0, the same as the default slot's answer, whereas the -1 below
    // marks an event lost through an exception.
    if (!context || !context->eventSink)
        return 0;
    try {
        return context->eventSink->OnRoomEvent(event, data, context->room);
    } catch (...) {
        // The room-event slot's own answer for an event it could not hand on.
        return -1;
    }
}

// Maps a running call to the question its owner answers. Code 12, for example, picks entry 12 of
// the table and calls OnSitdownToTablePending with the caller's parameter; the answer goes back
// through OnNetIdle unchanged.
int CNetCallSink::AskPendingSlot(uint32_t waitCode, const NET_WAIT_TARGET& target)
{
    // The code is unsigned, so this one comparison keeps the index inside the table; an unknown
    // code abandons the call.
    if (waitCode > WC_LAST)
        return 0;
    // The table entries of these two codes are null and must not be called. OnEnumItem gets
    // NET_ENUM_WAITING in the item's place, so an override must test for that marker before it
    // reads item as a record.
    if (waitCode == WC_ENUM || waitCode == WC_ENUM_2) {
        return OnEnumItem(target.enumKind, NET_ENUM_WAITING, target.parameter);
    }
    return (this->*kWaitSlots[waitCode])(target.parameter);
}

// ---- Slot defaults ----

#define NET_DEFINE_SLOT(n, name)     \
    int CNetCallSink::name(uint32_t) \
    {                                \
        return 1;                    \
    }
// Stamps out one body for each slot in the list. The default 1 means keep waiting, so a sink needs
// its own version just for calls it may want to abandon.
NET_PENDING_SLOTS(NET_DEFINE_SLOT)
#undef NET_DEFINE_SLOT

int CNetCallSink::OnEnumItem(uint32_t, const void*, uint32_t)
{
    // Serves the waiting question and real items alike: 1 goes on in both cases, so by default the
    // items are passed over and the enumeration is not stopped.
    return 1;
}

int CNetCallSink::OnRoomEvent(uint32_t, const void*, ENTERED_ROOM*)
{
    return 0;
}

// ---- Connection and login ----

uint32_t CNetCallSink::GetServerAddr(const HOST_PORT* hosts, uint32_t hostCount,
                                     int32_t* startIndex, uint32_t reserved, const MRL_PROXY* proxy,
                                     int32_t timeLimit, uint32_t parameter,
                                     MRL_SERVER_ENTRY* entries, int32_t* entryCount)
{
    CallWait wait(this, WC_GET_SERVER_ADDR, parameter);
    return MRL_GetServerAddr(Hosts(hosts), hostCount, startIndex, reserved, proxy, timeLimit, HOOK,
                             entries, entryCount);
}

// Tries the server at *serverIndex first and then the others in list order, one host per library
// call, each with the full timeLimit. With three hosts and index 1 the order is 1, 0, 2. The first
// success or a refusal by the platform ends the search; other failures move on to the next host.
uint32_t CNetCallSink::ConnectFirstServer(const HOST_PORT* hosts, uint32_t hostCount,
                                          int32_t* serverIndex, const MRL_PROXY* proxy,
                                          int32_t timeLimit, NET_WAIT_HOOK hook,
                                          NET_WAIT_CONTEXT* context)
{
    MRL_WAIT_HOOK libraryHook =
        reinterpret_cast<MRL_WAIT_HOOK>(reinterpret_cast<AnyFunction>(hook));
    // Must come before the index is corrected, because even index 0 lies outside an empty list.
    if (!hosts || hostCount == 0)
        return MRL_E_CANNOT_CONNECT;
    int32_t ownIndex = 0;
    if (!serverIndex)
        serverIndex = &ownIndex;
    const int32_t n = static_cast<int32_t>(hostCount);
    // An index kept from a longer list is reset: 4 with three hosts becomes 0. The corrected value
    // stays with the caller even when no connection succeeds.
    if (*serverIndex < 0 || *serverIndex >= n)
        *serverIndex = 0;
    uint32_t session = 0;
    // The offset is applied to the HOST_PORT array before the cast, and the count 1 confines the
    // library to this server. RenewedToken later starts from what m_loginToken holds after the
    // connection.
    uint32_t r = MRL_ConnectToServerEx(Hosts(hosts + *serverIndex), 1, &session, proxy, timeLimit,
                                       libraryHook, context, &m_loginToken);
    if (r == 0 || r == kResultRefused)
        return r;
    for (int32_t i = 0; i < n; ++i) {
        if (i == *serverIndex)
            continue;
        r = MRL_ConnectToServerEx(Hosts(hosts + i), 1, &session, proxy, timeLimit, libraryHook,
                                  context, &m_loginToken);
        if (r == 0) {
            *serverIndex = i;
            return 0;
        }
        if (r == kResultRefused)
            return r;
    }
    // The result of the last attempt; with a single host the loop tries nothing and it is that of
    // the first.
    return r;
}

uint32_t CNetCallSink::ConnectToServerEx(const HOST_PORT* hosts, uint32_t hostCount,
                                         int32_t* serverIndex, const MRL_PROXY* proxy,
                                         int32_t timeLimit, uint32_t parameter)
{
    // One context serves the whole search, so each attempt asks OnConnectToServerExPending with
    // the same parameter.
    CallWait wait(this, WC_CONNECT, parameter);
    return ConnectFirstServer(hosts, hostCount, serverIndex, proxy, timeLimit, &OnNetIdle,
                              &wait.context);
}

uint32_t CNetCallSink::Login(uint32_t kind, const void* user, const char* password,
                             int32_t timeLimit, uint32_t parameter)
{
    CallWait wait(this, WC_LOGIN, parameter);
    return MRL_Login(kind, user, password, timeLimit, HOOK);
}

// The token block holds the current token twice; it is enciphered in place
// under the token key (13 characters: two-key triple DES) and its second
// word is the renewed token.
uint32_t CNetCallSink::RenewedToken() const
{
    // Exactly one DES block of eight bytes, so no padding is needed. A token of 0x01020304 lies in
    // it on x86 as 04 03 02 01 04 03 02 01.
    uint8_t block[8];
    memcpy(block, &m_loginToken, 4);
    memcpy(block + 4, &m_loginToken, 4);
    const std::string& key = LoginTokenKey();
    RunDesCipher(block, block, sizeof(block), reinterpret_cast<const uint8_t*>(key.data()),
                 static_cast<int32_t>(key.size()), false);
    uint32_t renewed;
    memcpy(&renewed, block + 4, 4);
    return renewed;
}

// Works out the next token, sends it with the login and keeps it if the platform answered with
// success or asked for verification. After another result the old token stays, and a repeated
// login on it sends the same renewed value.
uint32_t CNetCallSink::LoginWithHostInfo(uint32_t kind, const void* user, const char* password,
                                         int32_t timeLimit, uint32_t parameter, uint8_t* challenge)
{
    CallWait wait(this, WC_LOGIN_WITH_HOST_INFO, parameter);
    const uint32_t renewed = RenewedToken();
    uint32_t r = MRL_LoginWithHostInfo(renewed, kind, user, password, timeLimit, HOOK, challenge);
    // Storing the token on 369 as well lets LoginWithSecurityInfo renew from it; otherwise both
    // calls would send the same value.
    if (r == 0 || r == kResultVerify)
        m_loginToken = renewed;
    return r;
}

// Carries the answer and code that a result of 369 calls for. It renews once more, so a login that
// needed verification moves the token on twice: T to E(T) in LoginWithHostInfo, then to E(E(T))
// here.
uint32_t CNetCallSink::LoginWithSecurityInfo(uint32_t kind, const void* user, const char* password,
                                             const uint8_t* answer, const char* code,
                                             int32_t timeLimit, uint32_t parameter)
{
    CallWait wait(this, WC_LOGIN_WITH_SECURITY_INFO, parameter);
    const uint32_t renewed = RenewedToken();
    uint32_t r =
        MRL_LoginWithSecurityInfo(renewed, kind, user, password, answer, code, timeLimit, HOOK);
    if (r == 0 || r == kResultVerify)
        m_loginToken = renewed;
    return r;
}

uint32_t CNetCallSink::Logout(int32_t timeLimit, uint32_t parameter)
{
    CallWait wait(this, WC_LOGOUT, parameter);
    return MRL_Logout(timeLimit, HOOK);
}

uint32_t CNetCallSink::Disconnect()
{
    // Takes no time limit and asks no pending slot, so the sink has no way to abandon it.
    return MRL_Disconnect();
}

uint32_t CNetCallSink::ResetConnection(int32_t timeLimit, uint32_t parameter)
{
    CallWait wait(this, WC_RESET_CONNECTION, parameter);
    return MRL_ResetConnection(timeLimit, HOOK);
}

uint32_t CNetCallSink::GetLoginInfo(uint32_t a, uint32_t b, int32_t timeLimit, uint32_t parameter,
                                    MRL_LOGIN_RECORD* record)
{
    CallWait wait(this, WC_GET_LOGIN_INFO, parameter);
    return MRL_GetLoginInfo(a, b, timeLimit, HOOK, record);
}

uint32_t CNetCallSink::GetLoginInfoEx(uint32_t a, uint32_t b, int32_t timeLimit, uint32_t parameter,
                                      MRL_LOGIN_RECORD_EX* record)
{
    CallWait wait(this, WC_GET_LOGIN_INFO_EX, parameter);
    return MRL_GetLoginInfoEx(a, b, timeLimit, HOOK, record);
}

uint32_t CNetCallSink::GetLobbyScheme(uint32_t which, int32_t timeLimit, uint32_t parameter,
                                      MRL_SCHEME_RECORD* record)
{
    CallWait wait(this, WC_GET_LOBBY_SCHEME, parameter);
    return MRL_GetLobbyScheme(which, timeLimit, HOOK, record);
}

// ---- Enumerations: the same context goes to the wait and the item hook ----

#define ENUM_HOOKS HOOK, ItemHook(), &wait.context

// Returns just the result code; the records arrive one by one through OnEnumItem while the call is
// still running. The enumerations here share wait code 5, so the kind in the target tells them
// apart, for items and waiting questions alike.
uint32_t CNetCallSink::EnumGameKind(uint32_t a, uint32_t b, int32_t timeLimit, uint32_t parameter)
{
    CallWait wait(this, WC_ENUM, parameter, NET_ENUM_GAME_KINDS);
    return MRL_EnumGameKind(a, b, timeLimit, ENUM_HOOKS);
}

uint32_t CNetCallSink::EnumGameServer(uint32_t kindId, int32_t timeLimit, uint32_t parameter)
{
    CallWait wait(this, WC_ENUM, parameter, NET_ENUM_GAME_SERVERS);
    return MRL_EnumGameServer(kindId, timeLimit, ENUM_HOOKS);
}

uint32_t CNetCallSink::EnumGameRoom(uint32_t serverId, int32_t timeLimit, uint32_t parameter)
{
    CallWait wait(this, WC_ENUM, parameter, NET_ENUM_GAME_ROOMS);
    return MRL_EnumGameRoom(serverId, timeLimit, ENUM_HOOKS);
}

// Passes the same kind as EnumGameRoom, so an override that must tell the two sources apart has
// just the caller's parameter to go by.
uint32_t CNetCallSink::EnumGameRoom2Ex(uint32_t secondId, uint32_t id, int32_t timeLimit,
                                       uint32_t parameter)
{
    CallWait wait(this, WC_ENUM, parameter, NET_ENUM_GAME_ROOMS);
    return MRL_EnumGameRoom2Ex(secondId, id, timeLimit, ENUM_HOOKS);
}

uint32_t CNetCallSink::EnumRoomPlayers(uint32_t a, uint32_t b, int32_t timeLimit,
                                       uint32_t parameter)
{
    CallWait wait(this, WC_ENUM, parameter, NET_ENUM_ROOM_COUNTS);
    return MRL_EnumRoomPlayers(a, b, timeLimit, ENUM_HOOKS);
}

uint32_t CNetCallSink::EnumPlayerList(uint32_t listType, int32_t timeLimit, uint32_t parameter)
{
    CallWait wait(this, WC_ENUM, parameter, NET_ENUM_PLAYER_LIST);
    return MRL_EnumPlayerList(listType, timeLimit, ENUM_HOOKS);
}

uint32_t CNetCallSink::EnumPlayerList2(uint32_t listType, int32_t timeLimit, uint32_t parameter)
{
    CallWait wait(this, WC_ENUM, parameter, NET_ENUM_PLAYER_DETAILS);
    return MRL_EnumPlayerList2(listType, timeLimit, ENUM_HOOKS);
}

// ---- Account ----

uint32_t CNetCallSink::TestUserExists(const HOST_PORT* servers, uint32_t count, int32_t* startIndex,
                                      const MRL_PROXY* proxy, uint32_t kind, const void* value,
                                      int32_t timeLimit, uint32_t parameter, void* out)
{
    // Takes its own server list and proxy, as UserRegister does, while the other account wrappers
    // name no server.
    CallWait wait(this, WC_TEST_USER_EXISTS, parameter);
    return MRL_TestUserExists(Hosts(servers), count, startIndex, proxy, kind, value, timeLimit,
                              HOOK, out);
}

uint32_t CNetCallSink::UserRegister(const HOST_PORT* servers, uint32_t count, int32_t* startIndex,
                                    const MRL_PROXY* proxy, const MRL_REGISTER_RECORD* record,
                                    int32_t timeLimit, uint32_t parameter, void* out)
{
    CallWait wait(this, WC_USER_REGISTER, parameter);
    return MRL_UserRegister(Hosts(servers), count, startIndex, proxy, record, timeLimit, HOOK, out);
}

uint32_t CNetCallSink::QueryUserName(uint32_t kind, const void* value, int32_t timeLimit,
                                     uint32_t parameter, MRL_USER_NAME_RECORD* record)
{
    CallWait wait(this, WC_QUERY_USER_NAME, parameter);
    return MRL_QueryUserName(kind, value, timeLimit, HOOK, record);
}

uint32_t CNetCallSink::SetUserInfo(uint32_t partMask, const MRL_USER_RECORD* record,
                                   int32_t timeLimit, uint32_t parameter)
{
    CallWait wait(this, WC_SET_USER_INFO, parameter);
    return MRL_SetUserInfo(partMask, record, timeLimit, HOOK);
}

uint32_t CNetCallSink::GetUserInfo(int32_t timeLimit, uint32_t parameter, uint32_t* partMask,
                                   MRL_USER_RECORD* record)
{
    CallWait wait(this, WC_GET_USER_INFO, parameter);
    return MRL_GetUserInfo(timeLimit, HOOK, partMask, record);
}

uint32_t CNetCallSink::SetUserPassword(uint32_t a, int32_t timeLimit, uint32_t parameter)
{
    CallWait wait(this, WC_SET_USER_PASSWORD, parameter);
    return MRL_SetUserPassword(a, timeLimit, HOOK);
}

uint32_t CNetCallSink::SetUserPasswordEx(uint32_t a, uint32_t b, int32_t timeLimit,
                                         uint32_t parameter)
{
    CallWait wait(this, WC_SET_USER_PASSWORD_EX, parameter);
    return MRL_SetUserPasswordEx(a, b, timeLimit, HOOK);
}

uint32_t CNetCallSink::BindMAC(uint32_t a, int32_t timeLimit, uint32_t parameter)
{
    CallWait wait(this, WC_BIND_MAC, parameter);
    return MRL_BindMAC(a, timeLimit, HOOK);
}

uint32_t CNetCallSink::BindMACEx(uint32_t a, uint32_t b, int32_t timeLimit, uint32_t parameter)
{
    CallWait wait(this, WC_BIND_MAC_EX, parameter);
    return MRL_BindMACEx(a, b, timeLimit, HOOK);
}

uint32_t CNetCallSink::TestBindMAC(int32_t timeLimit, uint32_t parameter, uint32_t a)
{
    CallWait wait(this, WC_TEST_BIND_MAC, parameter);
    return MRL_TestBindMAC(timeLimit, HOOK, a);
}

uint32_t CNetCallSink::SetUserLabel(uint32_t a, int32_t timeLimit, uint32_t parameter)
{
    CallWait wait(this, WC_SET_USER_LABEL, parameter);
    return MRL_SetUserLabel(a, timeLimit, HOOK);
}

// ---- Strongbox ----

uint32_t CNetCallSink::AddBank(uint32_t a, int32_t timeLimit, uint32_t parameter)
{
    CallWait wait(this, WC_ADD_BANK, parameter);
    return MRL_AddBank(a, timeLimit, HOOK);
}

uint32_t CNetCallSink::LoginBank(uint32_t a, int32_t timeLimit, uint32_t parameter)
{
    CallWait wait(this, WC_LOGIN_BANK, parameter);
    return MRL_LoginBank(a, timeLimit, HOOK);
}

uint32_t CNetCallSink::LogoutBank(int32_t timeLimit, uint32_t parameter)
{
    CallWait wait(this, WC_LOGOUT_BANK, parameter);
    return MRL_LogoutBank(timeLimit, HOOK);
}

uint32_t CNetCallSink::GetBankInfo(int32_t timeLimit, uint32_t parameter, MRL_BANK_RECORD* record)
{
    CallWait wait(this, WC_GET_BANK_INFO, parameter);
    return MRL_GetBankInfo(timeLimit, HOOK, record);
}

uint32_t CNetCallSink::SetGameTransfer(uint32_t a, int64_t beans, uint32_t direction,
                                       int32_t timeLimit, uint32_t parameter)
{
    CallWait wait(this, WC_SET_GAME_TRANSFER, parameter);
    // The split works on the unsigned value. A negative amount is not rejected but arrives as its
    // two's complement bits: -1 becomes 0xFFFFFFFF in both halves.
    const uint64_t v = static_cast<uint64_t>(beans);
    return MRL_SetGameTransfer(a, Low(v), High(v), direction, timeLimit, HOOK);
}

uint32_t CNetCallSink::SetBankTransfer(uint32_t direction, uint32_t a, uint32_t b, uint32_t c,
                                       int32_t timeLimit, uint32_t parameter)
{
    CallWait wait(this, WC_SET_BANK_TRANSFER, parameter);
    return MRL_SetBankTransfer(direction, a, b, c, timeLimit, HOOK);
}

// The 16 answer bytes are taken as two 64-bit values and reach the caller after a result of 0. On
// failure *first and *second keep what they held, so check the result before reading them.
uint32_t CNetCallSink::SetGameTransferEx(uint32_t a, int64_t beans, uint32_t direction,
                                         int32_t timeLimit, uint32_t parameter, uint64_t* first,
                                         uint64_t* second)
{
    CallWait wait(this, WC_SET_GAME_TRANSFER_EX, parameter);
    uint8_t answer[16] = {};
    const uint64_t v = static_cast<uint64_t>(beans);
    uint32_t r = MRL_SetGameTransferEx(a, Low(v), High(v), direction, timeLimit, HOOK, answer);
    if (r == 0) {
        // Either output may be null. memcpy is used because the byte buffer need not be aligned
        // for 64-bit reads.
        if (first)
            memcpy(first, answer, 8);
        if (second)
            memcpy(second, answer + 8, 8);
    }
    return r;
}

uint32_t CNetCallSink::SetBankTransferEx(uint32_t direction, uint32_t a, int64_t beans,
                                         int32_t timeLimit, uint32_t parameter, uint32_t b)
{
    CallWait wait(this, WC_SET_BANK_TRANSFER_EX, parameter);
    const uint64_t v = static_cast<uint64_t>(beans);
    return MRL_SetBankTransferEx(direction, a, Low(v), High(v), timeLimit, HOOK, b);
}

// Shares the wait code of MRL_SetBankTransfer.
uint32_t CNetCallSink::TestBankExists(int32_t timeLimit, uint32_t parameter, void* out)
{
    // A running check therefore asks OnSetBankTransferPending, and an override that must tell it
    // from a transfer has just the parameter to go by.
    CallWait wait(this, WC_SET_BANK_TRANSFER, parameter);
    return MRL_TestBankExists(timeLimit, HOOK, out);
}

uint32_t CNetCallSink::SetBankPassword(uint32_t a, int32_t timeLimit, uint32_t parameter)
{
    CallWait wait(this, WC_SET_BANK_PASSWORD, parameter);
    return MRL_SetBankPassword(a, timeLimit, HOOK);
}

uint32_t CNetCallSink::SetBankPasswordEx(uint32_t a, uint32_t b, int32_t timeLimit,
                                         uint32_t parameter)
{
    CallWait wait(this, WC_SET_BANK_PASSWORD_EX, parameter);
    return MRL_SetBankPasswordEx(a, b, timeLimit, HOOK);
}

uint32_t CNetCallSink::GetGameResource(uint32_t a, int32_t timeLimit, uint32_t parameter,
                                       MRL_RESOURCE_RECORD* record)
{
    CallWait wait(this, WC_GET_GAME_RESOURCE, parameter);
    return MRL_GetGameResource(a, timeLimit, HOOK, record);
}

uint32_t CNetCallSink::QueryBankTransferLog(uint32_t a, uint32_t b, int32_t timeLimit,
                                            uint32_t parameter, uint32_t c, uint32_t d, uint32_t e)
{
    CallWait wait(this, WC_QUERY_BANK_TRANSFER_LOG, parameter);
    return MRL_QueryBankTransferLog(a, b, timeLimit, HOOK, c, d, e);
}

// ---- Settings and player lists ----

uint32_t CNetCallSink::SetGameCfg(const ROOM_LINK* link, const MRL_GAME_CFG_RECORD* record,
                                  int32_t timeLimit, uint32_t parameter)
{
    CallWait wait(this, WC_SET_GAME_CFG, parameter);
    return MRL_SetGameCfg(HandleOf(link), record, timeLimit, HOOK);
}

uint32_t CNetCallSink::GetGameCfg(uint32_t, int32_t, uint32_t parameter, void*)
{
    CallWait wait(this, WC_GET_GAME_CFG, parameter);
    return 0;
}

uint32_t CNetCallSink::SetPublicCfg(const MRL_PUBLIC_RECORD* record, int32_t timeLimit,
                                    uint32_t parameter)
{
    CallWait wait(this, WC_SET_PUBLIC_CFG, parameter);
    return MRL_SetPublicCfg(record, timeLimit, HOOK);
}

uint32_t CNetCallSink::GetPublicCfg(int32_t timeLimit, uint32_t parameter,
                                    MRL_PUBLIC_RECORD* record)
{
    CallWait wait(this, WC_GET_PUBLIC_CFG, parameter);
    return MRL_GetPublicCfg(timeLimit, HOOK, record);
}

uint32_t CNetCallSink::AddToPlayerList(uint32_t clear, const MRL_PLAYER_LIST_ENTRY* entries,
                                       uint32_t count, int32_t timeLimit, uint32_t parameter)
{
    CallWait wait(this, WC_ADD_TO_PLAYER_LIST, parameter);
    return MRL_AddToPlayerList(clear, entries, count, timeLimit, HOOK);
}

uint32_t CNetCallSink::AddToPlayerList2(uint32_t kind, uint32_t b, uint32_t listType,
                                        int32_t timeLimit, uint32_t parameter,
                                        MRL_PLAYER_RECORD* record)
{
    // Has its own code, 60, but that table entry repeats the slot of 59, so
    // OnAddToPlayerListPending is asked for both add calls.
    CallWait wait(this, WC_ADD_TO_PLAYER_LIST2, parameter);
    return MRL_AddToPlayerList2(kind, b, listType, timeLimit, HOOK, record);
}

uint32_t CNetCallSink::DeleteFromPlayerList(const uint64_t* ids, uint32_t count, int32_t timeLimit,
                                            uint32_t parameter)
{
    CallWait wait(this, WC_DELETE_FROM_PLAYER_LIST, parameter);
    return MRL_DeleteFromPlayerList(ids, count, timeLimit, HOOK);
}

// ---- Rooms ----

uint32_t CNetCallSink::EnterRoomEx(const HOST_PORT* hosts, uint32_t hostCount, uint32_t roomId,
                                   int32_t timeLimit, uint32_t parameter, CNetCallSink* eventSink,
                                   ENTERED_ROOM* room, ROOM_LINK** link,
                                   MRL_ROOM_ENTRY_ANSWER* answer)
{
    // Enters the room in three steps: make both records, call the library, then fill the link.
    // Pending questions go to this object, room events to eventSink, which may be a different one.
    auto* events = new (std::nothrow) ROOM_EVENT_CONTEXT{};
    auto* newLink = new (std::nothrow) ROOM_LINK{};
    // Allocating before the call means that lack of memory cannot strand an entered room without a
    // link. Deleting a null pointer does nothing.
    if (!events || !newLink) {
        delete events;
        delete newLink;
        return kResultNoRecords;
    }
    // Has to be complete before the call, since from then on the library holds this record
    // together with the event hook.
    events->eventSink = eventSink;
    events->room = room;

    CallWait wait(this, WC_ENTER_ROOM_EX, parameter);
    uint32_t handle = 0;
    // Takes two contexts: the one inside wait, good for this call alone, and events, which lives
    // on the heap because the room outlasts this function.
    uint32_t r = MRL_EnterRoomEx(Hosts(hosts), hostCount, roomId, timeLimit, HOOK, RoomEventHook(),
                                 events, &handle, answer);
    if (r != 0) {
        delete events;
        delete newLink;
        return r;
    }
    // The link now owns the event record and the caller owns the link; ExitRoom is what releases
    // both.
    newLink->roomHandle = handle;
    newLink->events = events;
    if (link)
        *link = newLink;
    return 0;
}

// Leaves the room and ends the life of the link. Both records are freed whatever the library
// answers, so even after a nonzero result the link must be neither used nor passed in again.
uint32_t CNetCallSink::ExitRoom(ROOM_LINK* link, int32_t timeLimit, uint32_t parameter)
{
    if (!link)
        return kResultNoRecords;
    CallWait wait(this, WC_EXIT_ROOM, parameter);
    // The result is saved and the records are freed after the call, not before: the handle is read
    // from the link, and events may still come through link->events while the call runs.
    uint32_t r = MRL_ExitRoom(link->roomHandle, timeLimit, HOOK);
    // The library delivers no event of the room after its exit call returned.
    delete link->events;
    delete link;
    return r;
}

uint32_t CNetCallSink::SetEventMonitor(const ROOM_LINK* link, uint32_t on, int32_t timeLimit,
                                       uint32_t parameter)
{
    CallWait wait(this, WC_SET_EVENT_MONITOR, parameter);
    return MRL_SetEventMonitor(HandleOf(link), on, timeLimit, HOOK);
}

uint32_t CNetCallSink::SitdownToTable(const ROOM_LINK* link, uint32_t table, uint32_t seat,
                                      int32_t timeLimit, uint32_t parameter,
                                      MRL_SEAT_TICKET* answer)
{
    CallWait wait(this, WC_SITDOWN, parameter);
    return MRL_SitdownToTable(HandleOf(link), table, seat, timeLimit, HOOK, answer);
}

// Table and seat stay in the signature but are not passed on; the library call gets just the room
// handle. PreparedBySitdown, CancelPrepared, ExitLookon, LeaveTable and ReentryGame do the same,
// so wrong values there go unnoticed.
uint32_t CNetCallSink::StandupFromTable(const ROOM_LINK* link, uint32_t, uint32_t,
                                        int32_t timeLimit, uint32_t parameter)
{
    CallWait wait(this, WC_STANDUP, parameter);
    return MRL_StandupFromTable(HandleOf(link), timeLimit, HOOK);
}

uint32_t CNetCallSink::PreparedBySitdown(const ROOM_LINK* link, uint32_t, uint32_t,
                                         int32_t timeLimit, uint32_t parameter)
{
    CallWait wait(this, WC_PREPARED, parameter);
    return MRL_PreparedBySitdown(HandleOf(link), timeLimit, HOOK);
}

uint32_t CNetCallSink::CancelPrepared(const ROOM_LINK* link, uint32_t, uint32_t, int32_t timeLimit,
                                      uint32_t parameter)
{
    CallWait wait(this, WC_CANCEL_PREPARED, parameter);
    return MRL_CancelPrepared(HandleOf(link), timeLimit, HOOK);
}

uint32_t CNetCallSink::EnterLookon(const ROOM_LINK* link, uint32_t table, uint32_t seat,
                                   uint64_t sitter, int32_t timeLimit, uint32_t parameter,
                                   MRL_SEAT_TICKET* answer)
{
    CallWait wait(this, WC_ENTER_LOOKON, parameter);
    return MRL_EnterLookon(HandleOf(link), table, seat, Low(sitter), High(sitter), timeLimit, HOOK,
                           answer);
}

uint32_t CNetCallSink::ExitLookon(const ROOM_LINK* link, uint32_t, uint32_t, int32_t timeLimit,
                                  uint32_t parameter)
{
    CallWait wait(this, WC_EXIT_LOOKON, parameter);
    return MRL_ExitLookon(HandleOf(link), timeLimit, HOOK);
}

uint32_t CNetCallSink::LeaveTable(const ROOM_LINK* link, uint32_t, uint32_t, int32_t timeLimit,
                                  uint32_t parameter)
{
    // Gives up the table, not the room: the link stays valid until ExitRoom frees it.
    CallWait wait(this, WC_LEAVE_TABLE, parameter);
    return MRL_LeaveTable(HandleOf(link), timeLimit, HOOK);
}

// The two unnamed numbers are not passed on; the library is told the new table and seat, and
// writes to the caller's answer directly.
uint32_t CNetCallSink::SwitchTable(const ROOM_LINK* link, uint32_t, uint32_t, uint32_t newTable,
                                   uint32_t newSeat, int32_t timeLimit, uint32_t parameter,
                                   MRL_SEAT_TICKET* answer)
{
    CallWait wait(this, WC_SWITCH_TABLE, parameter);
    return MRL_SwitchTable(HandleOf(link), newTable, newSeat, timeLimit, HOOK, answer);
}

uint32_t CNetCallSink::ReentryGame(const ROOM_LINK* link, uint32_t, uint32_t, int32_t timeLimit,
                                   uint32_t parameter)
{
    CallWait wait(this, WC_REENTRY_GAME, parameter);
    return MRL_ReentryGame(HandleOf(link), timeLimit, HOOK);
}

uint32_t CNetCallSink::TestSitdownPassword(const ROOM_LINK* link, uint32_t table, int32_t timeLimit,
                                           uint32_t parameter, MRL_SEAT_TICKET* reply)
{
    CallWait wait(this, WC_TEST_SITDOWN_PASSWORD, parameter);
    return MRL_TestSitdownPassword(HandleOf(link), table, timeLimit, HOOK, reply);
}

uint32_t CNetCallSink::SetPlayerPassword(const ROOM_LINK* link, uint32_t type, const char* text1,
                                         const char* text2, int32_t timeLimit, uint32_t parameter)
{
    CallWait wait(this, WC_SET_PLAYER_PASSWORD, parameter);
    return MRL_SetPlayerPassword(HandleOf(link), type, text1, text2, timeLimit, HOOK);
}

uint32_t CNetCallSink::SetIPRestriction(const ROOM_LINK* link, uint32_t value, int32_t timeLimit,
                                        uint32_t parameter)
{
    CallWait wait(this, WC_SET_IP_RESTRICTION, parameter);
    return MRL_SetIPRestriction(HandleOf(link), value, timeLimit, HOOK);
}

// The length is 16 bits wide, so one call carries at most 65535 bytes. A larger count converts
// silently, 65537 becoming 1, so the caller has to limit it.
uint32_t CNetCallSink::TransferPlayerData(const ROOM_LINK* link, uint32_t type, const void* data,
                                          uint16_t length, uint64_t target, uint32_t x,
                                          int32_t timeLimit, uint32_t parameter)
{
    CallWait wait(this, WC_TRANSFER_PLAYER_DATA, parameter);
    return MRL_TransferPlayerData(HandleOf(link), type, data, length, Low(target), High(target), x,
                                  timeLimit, HOOK);
}

// The ticket is a reference, so unlike the pointer in SetInstructFee it cannot be null; a caller
// must hold one before sending game data.
uint32_t CNetCallSink::TransferGameData(const ROOM_LINK* link, uint32_t table,
                                        const MRL_SEAT_TICKET& ticket, const void* data,
                                        uint16_t length, int32_t timeLimit, uint32_t parameter)
{
    CallWait wait(this, WC_TRANSFER_GAME_DATA, parameter);
    return MRL_TransferGameData(HandleOf(link), table, ticket, data, length, timeLimit, HOOK);
}

// The ticket pointer is not passed on, so it has no influence on where the message goes.
uint32_t CNetCallSink::SendPlayerMessage(const ROOM_LINK* link, const MRL_SEAT_TICKET*,
                                         uint32_t kind, const void* data, uint16_t length,
                                         uint32_t table, uint32_t x, uint32_t y, int32_t timeLimit,
                                         uint32_t parameter)
{
    CallWait wait(this, WC_SEND_PLAYER_MESSAGE, parameter);
    return MRL_SendPlayerMessage(HandleOf(link), kind, data, length, table, x, y, timeLimit, HOOK);
}

uint32_t CNetCallSink::KickFromRoom(const ROOM_LINK* link, uint64_t player, int32_t timeLimit,
                                    uint32_t parameter)
{
    CallWait wait(this, WC_KICK_FROM_ROOM, parameter);
    return MRL_KickFromRoom(HandleOf(link), Low(player), High(player), timeLimit, HOOK);
}

uint32_t CNetCallSink::SetInstructFee(const ROOM_LINK* link, const MRL_SEAT_TICKET* ticket,
                                      uint32_t a, uint32_t b, int32_t timeLimit, uint32_t parameter)
{
    // Code 66 is also WC_LAST. A wrapper with a higher code needs that constant and the table
    // extended, or AskPendingSlot answers 0 and abandons its call at the first question.
    CallWait wait(this, WC_SET_INSTRUCT_FEE, parameter);
    return MRL_SetInstructFee(HandleOf(link), ticket, a, b, timeLimit, HOOK);
}
