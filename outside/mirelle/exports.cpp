// The library's functions. Each logs itself, blocks for its latency while
// asking the caller's wait hook, then answers from its scripted answer or
// from the world.
#include <windows.h>

#include <cstring>

#include "outside/mirelle/engine.h"
#include "outside/mirelle/include/mirelle.h"
#include "outside/mirelle/world.h"

using namespace mirelle;

namespace {

// The answer of MRL_SetGameTransferEx: two 8-byte values.
constexpr size_t kAnswer16Bytes = 16;

uint32_t g_scriptedToken = 0;  // under the state lock; 0 = a random one
// State of the token generator in MRL_ConnectToServerEx, read and written there under the state
// lock. ResetExports leaves it alone, so a reset does not repeat earlier tokens.
uint32_t g_tokenSeed = 0x6A09E667;

// Every use of the world in this file goes through here with the state lock held, because the
// first call also loads it.
World& TheLoadedWorld()
{
    // A function-local static is initialised once, so the reload runs on the first call only. The
    // comma operator throws away what ReloadLocked gives and stores true.
    static bool loaded = (TheWorld().ReloadLocked(), true);
    (void)loaded;
    return TheWorld();
}

// Shared login check for the bodies that run under the state lock: 0 lets the call go on, anything
// else is the result to return.
uint32_t NeedLogin()
{
    // Both arms must have one type for the conditional, hence the explicit uint32_t around the
    // error constant.
    return TheLoadedWorld().LoggedInLocked() ? 0u : uint32_t{MRL_E_NETWORK};
}

// Takes the id that RoomIdOf gave, not the handle. RoomIdOf answers 0 for a handle that is not
// entered, and that becomes a bad argument here.
uint32_t NeedRoom(uint32_t roomId)
{
    return roomId != 0 ? 0u : uint32_t{MRL_E_BAD_ARGUMENT};
}

// Finishes a call that the world has no answer for. Only the scripted result is used: scripted out
// bytes are not copied, so the caller's out parameters stay as they were.
uint32_t NotSupported(Call& call)
{
    // Only a scripted call blocks here. Without a script the answer comes at once, and the wait
    // hook is not asked.
    uint32_t r = call.Scripted() ? call.Wait() : 0;
    // An abandoned or timed-out wait takes precedence over the scripted result.
    if (r == 0)
        r = call.Scripted() ? call.Script().result : MRL_E_NOT_SUPPORTED;
    return call.Finish(r);
}

// Rebuilds a 64-bit value that the interface passes as two 32-bit words, for example low 5 and
// high 1 give 4294967301.
uint64_t Join64(uint32_t low, uint32_t high)
{
    // The cast has to come before the shift, since shifting a 32-bit value by 32 is undefined.
    return (static_cast<uint64_t>(high) << 32) | low;
}

// Copies a text into a fixed field of N bytes, cutting it to N - 1 bytes and always ending it with
// a zero. With N = 4, "abcdef" becomes "abc". The cut counts bytes, so it can split a multi-byte
// character. Bytes behind the terminator are not cleared, which is why the callers zero the whole
// record first.
template <size_t N>
void CopyText(char* dst, const char* src)
{
    // strnlen stops at N - 1, so a longer source is not read beyond what can be stored.
    size_t n = strnlen(src, N - 1);
    memcpy(dst, src, n);
    dst[n] = 0;
}

}  // namespace

namespace mirelle {

// Called by the test control's reset.
void ResetExports()
{
    // The mutex is not recursive, so the caller must not hold the state lock already.
    std::lock_guard<std::mutex> lock(StateLock());
    g_scriptedToken = 0;
    // If nothing has used the world yet, it is loaded twice here: once by the first-use static and
    // once by this explicit reload.
    TheLoadedWorld().ReloadLocked();
}

// The token is not used up by a connect. It is given out on each successful MRL_ConnectToServerEx
// until it is set again or reset, and setting 0 goes back to generated tokens.
void SetScriptedToken(uint32_t token)
{
    std::lock_guard<std::mutex> lock(StateLock());
    g_scriptedToken = token;
}

}  // namespace mirelle

// Expands to the three wait parameters by name, so a function using it must call its parameters
// exactly timeLimit, hook and hookContext.
#define WAIT_ARGS timeLimit, hook, hookContext
// Builds the local variable `call`, which logs the entry at once. The function name doubles as the
// key for log and script, and the arguments are listed in the order of the function's own
// parameters so that the logged words match its signature.
#define CALL(name, ...) Call call(#name, timeLimit, hook, hookContext, __VA_ARGS__)

// ---- Connection and login ----

MRL_API MRL_GetServerAddr(const MRL_HOST_PORT* hosts, uint32_t hostCount, int32_t* startIndex,
                          uint32_t reserved, const MRL_PROXY* proxy, int32_t timeLimit,
                          MRL_WAIT_HOOK hook, void* hookContext, MRL_SERVER_ENTRY* entries,
                          int32_t* entryCount)
{
    // Written out instead of using Serve, because the answer is an array whose size travels in and
    // out through entryCount.
    CALL(MRL_GetServerAddr, hosts, hostCount, startIndex, reserved, proxy, WAIT_ARGS, entries,
         entryCount);
    uint32_t r = call.Wait();
    if (r != 0)
        return call.Finish(r);
    // A scripted answer skips the host checks and the start index correction below; both belong to
    // the world's answer only.
    if (call.Scripted()) {
        // Scripted: the out bytes are whole 42-byte entries.
        size_t n = call.Script().out.size() / sizeof(MRL_SERVER_ENTRY);
        // Without entryCount the room in `entries` is unknown, so nothing is copied and only the
        // scripted result is returned.
        if (entryCount) {
            // A zero or negative count means no room. Casting a negative count straight to size_t
            // would turn it into a huge one.
            size_t room = *entryCount > 0 ? static_cast<size_t>(*entryCount) : 0;
            if (entries) {
                // Copies no more than fits, while the count reported afterwards is the full
                // number. With 126 scripted bytes there are 3 entries; a caller with room for 2
                // gets 84 bytes and reads back a count of 3.
                memcpy(entries, call.Script().out.data(),
                       (n < room ? n : room) * sizeof(MRL_SERVER_ENTRY));
            }
            *entryCount = static_cast<int32_t>(n);
        }
        return call.Finish(call.Script().result);
    }
    {
        std::lock_guard<std::mutex> lock(StateLock());
        // An absent host list is reported as a failed connection rather than as a bad argument.
        if (!hosts || hostCount == 0) {
            r = MRL_E_CANNOT_CONNECT;
        } else {
            // An index outside the host list is put back to 0 in the caller's variable; a valid
            // one is left alone. With 3 hosts, 2 stays while 3 and -1 become 0. The negative test
            // comes first, so the cast to unsigned only sees values of 0 or more.
            if (startIndex &&
                (*startIndex < 0 || static_cast<uint32_t>(*startIndex) >= hostCount)) {
                *startIndex = 0;
            }
            r = TheLoadedWorld().ServerListLocked(entries, entryCount);
        }
    }
    return call.Finish(r);
}

MRL_API MRL_ConnectToServerEx(const MRL_HOST_PORT* host, uint32_t hostCount, uint32_t* session,
                              const MRL_PROXY* proxy, int32_t timeLimit, MRL_WAIT_HOOK hook,
                              void* hookContext, uint32_t* token)
{
    // Does not use Serve, because a scripted success must also hand out a token and a session,
    // just as the world's success does.
    CALL(MRL_ConnectToServerEx, host, hostCount, session, proxy, WAIT_ARGS, token);
    uint32_t r = call.Wait();
    if (r != 0)
        return call.Finish(r);
    {
        // Covers the scripted branch as well, since the token state used below is shared.
        std::lock_guard<std::mutex> lock(StateLock());
        // A scripted result replaces the world's connect entirely: ConnectLocked is not called, so
        // a scripted 0 does not connect the world.
        if (call.Scripted()) {
            r = call.Script().result;
        } else {
            r = hostCount == 0 ? MRL_E_CANNOT_CONNECT : TheLoadedWorld().ConnectLocked(host);
        }
        // On failure neither out parameter is written and the generator does not advance.
        if (r == 0) {
            uint32_t t = g_scriptedToken;
            // Repeats until the value is not 0, because 0 in g_scriptedToken stands for no token
            // chosen. A scripted token is already nonzero and skips the loop.
            while (t == 0) {
                // Unsigned arithmetic wraps at 32 bits by definition. Mixing in the tick count
                // makes the sequence differ from run to run; a test that needs a known token sets
                // one with SetScriptedToken.
                g_tokenSeed = (g_tokenSeed * 1664525u + 1013904223u) ^ GetTickCount();
                t = g_tokenSeed;
            }
            if (token)
                *token = t;
            // The session number is the same for every successful connect, so callers cannot tell
            // connections apart by it.
            if (session)
                *session = 1;
        }
    }
    return call.Finish(r);
}

MRL_API MRL_Login(uint32_t kind, const void* user, const char* password, int32_t timeLimit,
                  MRL_WAIT_HOOK hook, void* hookContext)
{
    // The user and password enter the log as address words only; their text is not copied there.
    CALL(MRL_Login, kind, user, password, WAIT_ARGS);
    // There is no out record, hence the null pointer and size 0. When the answer is scripted,
    // Serve does not run the body, so a scripted success leaves the world's login state as it was
    // and later login checks still go by that state.
    return Serve(call, nullptr, 0,
                 [&] { return TheLoadedWorld().LoginLocked(kind, user, password); });
}

MRL_API MRL_LoginWithHostInfo(uint32_t token, uint32_t kind, const void* user, const char* password,
                              int32_t timeLimit, MRL_WAIT_HOOK hook, void* hookContext,
                              uint8_t* challenge)
{
    CALL(MRL_LoginWithHostInfo, token, kind, user, password, WAIT_ARGS, challenge);
    // The out record is the 8-byte challenge, filled by the script or by the world. Token, kind,
    // user and password only appear in the log words.
    return Serve(call, challenge, 8, [&] { return TheLoadedWorld().HostInfoLocked(challenge); });
}

MRL_API MRL_LoginWithSecurityInfo(uint32_t token, uint32_t kind, const void* user,
                                  const char* password, const uint8_t* answer, const char* code,
                                  int32_t timeLimit, MRL_WAIT_HOOK hook, void* hookContext)
{
    CALL(MRL_LoginWithSecurityInfo, token, kind, user, password, answer, code, WAIT_ARGS);
    // The world receives everything except the token, which goes into the log words only.
    return Serve(call, nullptr, 0, [&] {
        return TheLoadedWorld().SecurityInfoLocked(kind, user, password, answer, code);
    });
}

MRL_API MRL_LoginVerifyExtra(int32_t timeLimit, MRL_WAIT_HOOK hook, void* hookContext)
{
    CALL(MRL_LoginVerifyExtra, WAIT_ARGS);
    // Without a script this returns MRL_E_NOT_SUPPORTED straight away.
    return NotSupported(call);
}

MRL_API MRL_Logout(int32_t timeLimit, MRL_WAIT_HOOK hook, void* hookContext)
{
    CALL(MRL_Logout, WAIT_ARGS);
    return Serve(call, nullptr, 0, [&] { return TheLoadedWorld().LogoutLocked(); });
}

MRL_API MRL_Disconnect(void)
{
    // This function has no wait parameters, so the Call is built by hand with null hooks. It never
    // waits: a latency set for it has no effect.
    Call call("MRL_Disconnect", -2, nullptr, nullptr);
    // The script decides the returned value only. The world is disconnected below in either case,
    // even when the scripted result is an error.
    uint32_t r = call.Scripted() ? call.Script().result : 0;
    {
        std::lock_guard<std::mutex> lock(StateLock());
        TheLoadedWorld().DisconnectLocked();
    }
    return call.Finish(r);
}

MRL_API MRL_ResetConnection(int32_t timeLimit, MRL_WAIT_HOOK hook, void* hookContext)
{
    CALL(MRL_ResetConnection, WAIT_ARGS);
    // Only asks whether the world is connected; being logged in is not required.
    return Serve(call, nullptr, 0,
                 [&] { return TheLoadedWorld().ConnectedLocked() ? 0u : MRL_E_NETWORK; });
}

MRL_API MRL_GetLoginInfo(uint32_t a, uint32_t b, int32_t timeLimit, MRL_WAIT_HOOK hook,
                         void* hookContext, MRL_LOGIN_RECORD* record)
{
    CALL(MRL_GetLoginInfo, a, b, WAIT_ARGS, record);
    // sizeof does not evaluate its operand, so taking the size of *record is fine even when record
    // is null. The same pattern recurs in the calls below that fill a record.
    return Serve(call, record, sizeof(*record),
                 [&] { return TheLoadedWorld().FillLoginLocked(record); });
}

MRL_API MRL_GetLoginInfoEx(uint32_t a, uint32_t b, int32_t timeLimit, MRL_WAIT_HOOK hook,
                           void* hookContext, MRL_LOGIN_RECORD_EX* record)
{
    CALL(MRL_GetLoginInfoEx, a, b, WAIT_ARGS, record);
    return Serve(call, record, sizeof(*record),
                 [&] { return TheLoadedWorld().FillLoginExLocked(record); });
}

MRL_API MRL_GetLobbyScheme(uint32_t which, int32_t timeLimit, MRL_WAIT_HOOK hook, void* hookContext,
                           MRL_SCHEME_RECORD* record)
{
    CALL(MRL_GetLobbyScheme, which, WAIT_ARGS, record);
    // `which` is logged but does not select anything: the world fills the same record for each
    // value.
    return Serve(call, record, sizeof(*record),
                 [&] { return TheLoadedWorld().FillSchemeLocked(record); });
}

// ---- Game list ----

MRL_API MRL_EnumGameKind(uint32_t a, uint32_t b, int32_t timeLimit, MRL_WAIT_HOOK hook,
                         void* hookContext, MRL_ITEM_HOOK itemHook, void* itemContext)
{
    CALL(MRL_EnumGameKind, a, b, WAIT_ARGS, itemHook, itemContext);
    // The list and the result are independent. ServeEnum delivers whatever was put into `items`
    // and then returns the login result, unless a hook abandoned the delivery. The lock covers
    // only the filling of the list, so the item hook runs without it and may call the library
    // again.
    return ServeEnum(call, itemHook, itemContext, [&](ItemList& items) {
        TheLoadedWorld().KindItemsLocked(items);
        return NeedLogin();
    });
}

MRL_API MRL_EnumGameServer(uint32_t kindId, int32_t timeLimit, MRL_WAIT_HOOK hook,
                           void* hookContext, MRL_ITEM_HOOK itemHook, void* itemContext)
{
    CALL(MRL_EnumGameServer, kindId, WAIT_ARGS, itemHook, itemContext);
    // The login check comes last because its value is the result of the body; the list has been
    // built by then.
    return ServeEnum(call, itemHook, itemContext, [&](ItemList& items) {
        TheLoadedWorld().ServerItemsLocked(kindId, items);
        return NeedLogin();
    });
}

MRL_API MRL_EnumGameRoom(uint32_t serverId, int32_t timeLimit, MRL_WAIT_HOOK hook,
                         void* hookContext, MRL_ITEM_HOOK itemHook, void* itemContext)
{
    CALL(MRL_EnumGameRoom, serverId, WAIT_ARGS, itemHook, itemContext);
    // `serverId` goes to the world unchecked, so what an unknown id yields is decided by
    // RoomItemsLocked.
    return ServeEnum(call, itemHook, itemContext, [&](ItemList& items) {
        TheLoadedWorld().RoomItemsLocked(serverId, items);
        return NeedLogin();
    });
}

MRL_API MRL_EnumGameRoom2Ex(uint32_t secondId, uint32_t id, int32_t timeLimit, MRL_WAIT_HOOK hook,
                            void* hookContext, MRL_ITEM_HOOK itemHook, void* itemContext)
{
    CALL(MRL_EnumGameRoom2Ex, secondId, id, WAIT_ARGS, itemHook, itemContext);
    // secondId: the game kind, id: the server group.
    return ServeEnum(call, itemHook, itemContext, [&](ItemList& items) {
        TheLoadedWorld().GroupRoomItemsLocked(secondId, id, items);
        return NeedLogin();
    });
}

MRL_API MRL_EnumRoomPlayers(uint32_t a, uint32_t b, int32_t timeLimit, MRL_WAIT_HOOK hook,
                            void* hookContext, MRL_ITEM_HOOK itemHook, void* itemContext)
{
    CALL(MRL_EnumRoomPlayers, a, b, WAIT_ARGS, itemHook, itemContext);
    // Neither a nor b narrows the list; they only appear in the log words.
    return ServeEnum(call, itemHook, itemContext, [&](ItemList& items) {
        TheLoadedWorld().RoomCountItemsLocked(items);
        return NeedLogin();
    });
}

MRL_API MRL_GetPlayerOnlines(int32_t timeLimit, MRL_WAIT_HOOK hook, void* hookContext, void* out)
{
    CALL(MRL_GetPlayerOnlines, WAIT_ARGS, out);
    // `out` is logged as an address and not written, with or without a script.
    return NotSupported(call);
}

// The account's player lists as MRL_AddToPlayerList and
// MRL_DeleteFromPlayerList left them, one list type at a time.
MRL_API MRL_EnumPlayerList(uint32_t listType, int32_t timeLimit, MRL_WAIT_HOOK hook,
                           void* hookContext, MRL_ITEM_HOOK itemHook, void* itemContext)
{
    CALL(MRL_EnumPlayerList, listType, WAIT_ARGS, itemHook, itemContext);
    // The result comes from the world itself, not from NeedLogin. The false here and the true in
    // MRL_EnumPlayerList2 are the only difference between what the two enumerations ask of the
    // world.
    return ServeEnum(call, itemHook, itemContext, [&](ItemList& items) {
        return TheLoadedWorld().PlayerItemsLocked(listType, false, items);
    });
}

MRL_API MRL_EnumPlayerList2(uint32_t listType, int32_t timeLimit, MRL_WAIT_HOOK hook,
                            void* hookContext, MRL_ITEM_HOOK itemHook, void* itemContext)
{
    CALL(MRL_EnumPlayerList2, listType, WAIT_ARGS, itemHook, itemContext);
    // Same list as MRL_EnumPlayerList, with the flag asking the world for its other item form.
    return ServeEnum(call, itemHook, itemContext, [&](ItemList& items) {
        return TheLoadedWorld().PlayerItemsLocked(listType, true, items);
    });
}

// ---- Account ----

MRL_API MRL_TestUserExists(const MRL_HOST_PORT* servers, uint32_t count, int32_t* startIndex,
                           const MRL_PROXY* proxy, uint32_t kind, const void* value,
                           int32_t timeLimit, MRL_WAIT_HOOK hook, void* hookContext, void* out)
{
    CALL(MRL_TestUserExists, servers, count, startIndex, proxy, kind, value, WAIT_ARGS, out);
    // No login is needed. An unknown user is not an error: the result is 0 and the 4 bytes at
    // `out` hold 0, or 1 when the user exists.
    return Serve(call, out, 4, [&]() -> uint32_t {
        if (!servers || count == 0)
            return MRL_E_CANNOT_CONNECT;
        uint32_t exists = 0;
        // The scan does not stop at a match; once set, the flag stays set.
        for (const auto& a : TheLoadedWorld().Data().accounts) {
            // Kind 2 reads `value` as a zero-terminated name, kind 1 as the address of a 64-bit
            // id. Another kind, or a null value, matches nobody and reports 0.
            if (kind == 2 && value && a.name == static_cast<const char*>(value))
                exists = 1;
            if (kind == 1 && value && a.id == *static_cast<const uint64_t*>(value))
                exists = 1;
        }
        if (out)
            memcpy(out, &exists, sizeof(exists));
        return 0;
    });
}

MRL_API MRL_UserRegister(const MRL_HOST_PORT* servers, uint32_t count, int32_t* startIndex,
                         const MRL_PROXY* proxy, const MRL_REGISTER_RECORD* record,
                         int32_t timeLimit, MRL_WAIT_HOOK hook, void* hookContext, void* out)
{
    CALL(MRL_UserRegister, servers, count, startIndex, proxy, record, WAIT_ARGS, out);
    // The start index and the proxy are logged but not used for the world's answer.
    return Serve(call, out, 8, [&]() -> uint32_t {
        if (!servers || count == 0)
            return MRL_E_CANNOT_CONNECT;
        uint64_t id = 0;
        uint32_t r = TheLoadedWorld().RegisterLocked(record, &id);
        // The new id is written on success only. A null `out` does not prevent the registration;
        // the caller just does not learn the id.
        if (r == 0 && out)
            memcpy(out, &id, sizeof(id));
        return r;
    });
}

MRL_API MRL_QueryUserName(uint32_t kind, const void* value, int32_t timeLimit, MRL_WAIT_HOOK hook,
                          void* hookContext, MRL_USER_NAME_RECORD* record)
{
    CALL(MRL_QueryUserName, kind, value, WAIT_ARGS, record);
    // The checks run in a fixed order: login first, then arguments, then the search. Until an
    // account matches, the record is not touched, so a failing call leaves the caller's old
    // contents in it.
    return Serve(call, record, sizeof(*record), [&]() -> uint32_t {
        if (uint32_t r = NeedLogin())
            return r;
        if (!record || !value)
            return MRL_E_BAD_ARGUMENT;
        // The first matching account wins.
        for (const auto& a : TheLoadedWorld().Data().accounts) {
            // Unlike MRL_TestUserExists, each kind other than 2 is taken as an id, so `value` must
            // then point to 8 readable bytes.
            bool match = kind == 2 ? a.name == static_cast<const char*>(value)
                                   : a.id == *static_cast<const uint64_t*>(value);
            if (!match)
                continue;
            *record = MRL_USER_NAME_RECORD{};
            // The world keeps one id per account, which serves as both user id and login id.
            record->userId = a.id;
            record->loginId = a.id;
            CopyText<sizeof(record->name)>(record->name, a.name.c_str());
            CopyText<sizeof(record->nickname)>(record->nickname, a.nickname.c_str());
            return 0;
        }
        return MRL_E_USER_NOT_FOUND;
    });
}

MRL_API MRL_SetUserInfo(uint32_t partMask, const MRL_USER_RECORD* record, int32_t timeLimit,
                        MRL_WAIT_HOOK hook, void* hookContext)
{
    CALL(MRL_SetUserInfo, partMask, record, WAIT_ARGS);
    // The mask and the record go to the world as they are; null and range checks are left to
    // StoreUserLocked.
    return Serve(call, nullptr, 0,
                 [&] { return TheLoadedWorld().StoreUserLocked(partMask, record); });
}

MRL_API MRL_GetUserInfo(int32_t timeLimit, MRL_WAIT_HOOK hook, void* hookContext,
                        uint32_t* partMask, MRL_USER_RECORD* record)
{
    CALL(MRL_GetUserInfo, WAIT_ARGS, partMask, record);
    // A scripted answer fills the record only. partMask is written by the world alone, so under a
    // script it keeps the caller's value.
    return Serve(call, record, sizeof(*record),
                 [&] { return TheLoadedWorld().FillUserLocked(partMask, record); });
}

// Defines a complete exported function that checks the login and changes nothing in the world. Its
// argument word only goes into the log, where a test can look at it. The name passed in becomes
// both the symbol and the script key.
#define SIMPLE_CALL_1(name)                                                            \
    MRL_API name(uint32_t a, int32_t timeLimit, MRL_WAIT_HOOK hook, void* hookContext) \
    {                                                                                  \
        CALL(name, a, WAIT_ARGS);                                                      \
        return Serve(call, nullptr, 0, [&] { return NeedLogin(); });                   \
    }
// The same for two argument words.
#define SIMPLE_CALL_2(name)                                                                        \
    MRL_API name(uint32_t a, uint32_t b, int32_t timeLimit, MRL_WAIT_HOOK hook, void* hookContext) \
    {                                                                                              \
        CALL(name, a, b, WAIT_ARGS);                                                               \
        return Serve(call, nullptr, 0, [&] { return NeedLogin(); });                               \
    }

SIMPLE_CALL_1(MRL_SetUserPassword)
SIMPLE_CALL_1(MRL_BindMAC)

// The texts arrive as addresses in the argument words; the log keeps the
// words only, so no password enters it.
MRL_API MRL_SetUserPasswordEx(uint32_t a, uint32_t b, int32_t timeLimit, MRL_WAIT_HOOK hook,
                              void* hookContext)
{
    CALL(MRL_SetUserPasswordEx, a, b, WAIT_ARGS);
    // The words are turned back into pointers, which works only where an address fits into 32
    // bits. The texts are read after the wait, and not at all when the answer is scripted.
    return Serve(call, nullptr, 0, [&] {
        return TheLoadedWorld().ChangePasswordLocked(reinterpret_cast<const char*>(a),
                                                     reinterpret_cast<const char*>(b));
    });
}

MRL_API MRL_BindMACEx(uint32_t a, uint32_t b, int32_t timeLimit, MRL_WAIT_HOOK hook,
                      void* hookContext)
{
    CALL(MRL_BindMACEx, a, b, WAIT_ARGS);
    // Only `a` is an address here; `b` is handed on as a plain number.
    return Serve(call, nullptr, 0, [&] {
        return TheLoadedWorld().BindLocked(reinterpret_cast<const char*>(a), b);
    });
}

MRL_API MRL_SetUserLabel(uint32_t a, int32_t timeLimit, MRL_WAIT_HOOK hook, void* hookContext)
{
    CALL(MRL_SetUserLabel, a, WAIT_ARGS);
    // `a` is the address of the label text.
    return Serve(call, nullptr, 0, [&] {
        return TheLoadedWorld().StoreLabelLocked(reinterpret_cast<const char*>(a));
    });
}

MRL_API MRL_TestBindMAC(int32_t timeLimit, MRL_WAIT_HOOK hook, void* hookContext, uint32_t a)
{
    CALL(MRL_TestBindMAC, WAIT_ARGS, a);
    // The word that follows the wait parameters is the address of an i32 that receives the answer.
    int32_t* bound = reinterpret_cast<int32_t*>(a);
    // With a null address the capacity is 0, so a scripted answer has no bytes to copy.
    return Serve(call, bound, bound ? sizeof(*bound) : 0,
                 [&] { return TheLoadedWorld().TestBindLocked(bound); });
}

// ---- Strongbox ----

static uint32_t NeedBankLogin()
{
    // The strongbox has a login of its own, which the world tracks apart from this file. Like
    // NeedLogin, this needs the state lock and gives 0 when the call may go on.
    return TheLoadedWorld().NeedBankLoginLocked();
}

// The strongbox passwords arrive by address, as the login password does.
MRL_API MRL_AddBank(uint32_t a, int32_t timeLimit, MRL_WAIT_HOOK hook, void* hookContext)
{
    CALL(MRL_AddBank, a, WAIT_ARGS);
    // The world judges the password and gives the result; no check is made here first.
    return Serve(call, nullptr, 0, [&] {
        return TheLoadedWorld().AddBankLocked(reinterpret_cast<const char*>(a));
    });
}

MRL_API MRL_LoginBank(uint32_t a, int32_t timeLimit, MRL_WAIT_HOOK hook, void* hookContext)
{
    CALL(MRL_LoginBank, a, WAIT_ARGS);
    // A scripted success does not open the strongbox in the world, so the calls that check
    // NeedBankLogin still see the world's own state.
    return Serve(call, nullptr, 0, [&] {
        return TheLoadedWorld().LoginBankLocked(reinterpret_cast<const char*>(a));
    });
}

MRL_API MRL_SetBankPassword(uint32_t a, int32_t timeLimit, MRL_WAIT_HOOK hook, void* hookContext)
{
    CALL(MRL_SetBankPassword, a, WAIT_ARGS);
    // Checks the strongbox login only. The password address is logged but the text is not read,
    // unlike in MRL_SetBankPasswordEx.
    return Serve(call, nullptr, 0, [&] { return NeedBankLogin(); });
}

MRL_API MRL_SetBankPasswordEx(uint32_t a, uint32_t b, int32_t timeLimit, MRL_WAIT_HOOK hook,
                              void* hookContext)
{
    CALL(MRL_SetBankPasswordEx, a, b, WAIT_ARGS);
    // Both words are addresses of texts, passed to the world in the order they came.
    return Serve(call, nullptr, 0, [&] {
        return TheLoadedWorld().SetBankPasswordLocked(reinterpret_cast<const char*>(a),
                                                      reinterpret_cast<const char*>(b));
    });
}

MRL_API MRL_LogoutBank(int32_t timeLimit, MRL_WAIT_HOOK hook, void* hookContext)
{
    CALL(MRL_LogoutBank, WAIT_ARGS);
    return Serve(call, nullptr, 0, [&] { return TheLoadedWorld().LogoutBankLocked(); });
}

MRL_API MRL_GetBankInfo(int32_t timeLimit, MRL_WAIT_HOOK hook, void* hookContext,
                        MRL_BANK_RECORD* record)
{
    CALL(MRL_GetBankInfo, WAIT_ARGS, record);
    // The strongbox login is checked before the record pointer, so a caller without that login
    // gets the login error even with a null record.
    return Serve(call, record, sizeof(*record), [&]() -> uint32_t {
        if (uint32_t r = NeedBankLogin())
            return r;
        if (!record)
            return MRL_E_BAD_ARGUMENT;
        *record = MRL_BANK_RECORD{};
        record->beans = TheLoadedWorld().BankBeansLocked();
        // The name shown for the strongbox is the nickname of the login record, so that record is
        // filled into a local first and the text is cut to the size of the field.
        MRL_LOGIN_RECORD login;
        TheLoadedWorld().FillLoginLocked(&login);
        CopyText<sizeof(record->name)>(record->name, login.nickname);
        return 0;
    });
}

MRL_API MRL_SetGameTransfer(uint32_t a, uint32_t beansLow, uint32_t beansHigh, uint32_t direction,
                            int32_t timeLimit, MRL_WAIT_HOOK hook, void* hookContext)
{
    CALL(MRL_SetGameTransfer, a, beansLow, beansHigh, direction, WAIT_ARGS);
    // Answers from the login state alone; no beans move. MRL_SetGameTransferEx is the call that
    // changes balances.
    return Serve(call, nullptr, 0, [&] { return NeedLogin(); });
}

MRL_API MRL_SetBankTransfer(uint32_t direction, uint32_t a, uint32_t b, uint32_t c,
                            int32_t timeLimit, MRL_WAIT_HOOK hook, void* hookContext)
{
    CALL(MRL_SetBankTransfer, direction, a, b, c, WAIT_ARGS);
    // Needs the strongbox login instead of the plain one, and likewise moves nothing.
    return Serve(call, nullptr, 0, [&] { return NeedBankLogin(); });
}

MRL_API MRL_SetGameTransferEx(uint32_t a, uint32_t beansLow, uint32_t beansHigh, uint32_t direction,
                              int32_t timeLimit, MRL_WAIT_HOOK hook, void* hookContext,
                              void* answer)
{
    CALL(MRL_SetGameTransferEx, a, beansLow, beansHigh, direction, WAIT_ARGS, answer);
    return Serve(call, answer, kAnswer16Bytes, [&]() -> uint32_t {
        if (!answer)
            return MRL_E_BAD_ARGUMENT;
        // Cleared before the transfer, so a refused transfer leaves zeros instead of the caller's
        // old bytes.
        memset(answer, 0, kAnswer16Bytes);
        // The world writes into this aligned local. The memcpy afterwards puts no alignment demand
        // on the caller's untyped buffer, and the two 8-byte values make up exactly the 16 bytes
        // of the answer.
        int64_t moved[2] = {};
        // The joined amount is read as signed: both halves 0xFFFFFFFF mean -1. The sign is not
        // checked here, so judging it is up to GameTransferLocked.
        const uint32_t r = TheLoadedWorld().GameTransferLocked(
            a, static_cast<int64_t>(Join64(beansLow, beansHigh)), direction, moved);
        if (r == 0)
            memcpy(answer, moved, sizeof moved);
        return r;
    });
}

MRL_API MRL_SetBankTransferEx(uint32_t direction, uint32_t a, uint32_t beansLow, uint32_t beansHigh,
                              int32_t timeLimit, MRL_WAIT_HOOK hook, void* hookContext, uint32_t b)
{
    CALL(MRL_SetBankTransferEx, direction, a, beansLow, beansHigh, WAIT_ARGS, b);
    // The receiver by id (direction 1, `a` the address of a u64) or by name
    // (2, `a` a text); the giver's new balance goes to the i64 at `b`.
    int64_t* balance = reinterpret_cast<int64_t*>(b);
    // With a null `b` the capacity is 0, and the world gets the null balance pointer as it is.
    return Serve(call, balance, balance ? sizeof(*balance) : 0, [&]() -> uint32_t {
        // The direction decides how `a` is read, as an id or as a text, so other values are
        // refused before the address is used.
        if (direction != 1 && direction != 2)
            return MRL_E_BAD_ARGUMENT;
        return TheLoadedWorld().GiftLocked(direction, reinterpret_cast<const void*>(a),
                                           static_cast<int64_t>(Join64(beansLow, beansHigh)),
                                           balance);
    });
}

MRL_API MRL_TestBankExists(int32_t timeLimit, MRL_WAIT_HOOK hook, void* hookContext, void* out)
{
    CALL(MRL_TestBankExists, WAIT_ARGS, out);
    // The flag is written only when the world answers 0; on an error the bytes at `out` keep their
    // old value.
    return Serve(call, out, 4, [&]() -> uint32_t {
        uint32_t exists = 0;
        const uint32_t r = TheLoadedWorld().TestBankLocked(&exists);
        if (r == 0 && out)
            memcpy(out, &exists, sizeof(exists));
        return r;
    });
}

MRL_API MRL_GetGameResource(uint32_t a, int32_t timeLimit, MRL_WAIT_HOOK hook, void* hookContext,
                            MRL_RESOURCE_RECORD* record)
{
    CALL(MRL_GetGameResource, a, WAIT_ARGS, record);
    // Login is checked before the pointer, and the record is cleared before the amount is set, so
    // its other fields are zero after a success.
    return Serve(call, record, sizeof(*record), [&]() -> uint32_t {
        if (uint32_t r = NeedLogin())
            return r;
        if (!record)
            return MRL_E_BAD_ARGUMENT;
        *record = MRL_RESOURCE_RECORD{};
        record->amount = TheLoadedWorld().GameBeansLocked(a);
        return 0;
    });
}

MRL_API MRL_QueryBankTransferLog(uint32_t a, uint32_t b, int32_t timeLimit, MRL_WAIT_HOOK hook,
                                 void* hookContext, uint32_t c, uint32_t d, uint32_t e)
{
    CALL(MRL_QueryBankTransferLog, a, b, WAIT_ARGS, c, d, e);
    // `a` the address of the range {from, to} (two OLE dates), `b` the first
    // index, `c` the records, `d` the i32 count (in: room, out: written), `e`
    // the i32 total. A scripted answer gives its items as the records (as
    // many as there is room for) and, in its 8 out bytes, the count and
    // total to report, whatever they are.
    uint8_t* records = reinterpret_cast<uint8_t*>(c);
    int32_t* count = reinterpret_cast<int32_t*>(d);
    int32_t* total = reinterpret_cast<int32_t*>(e);
    // Handled by hand because there are three outputs: the records, the count and the total. Serve
    // covers a single one.
    uint32_t r = call.Wait();
    if (r != 0)
        return call.Finish(r);
    if (call.Scripted()) {
        const ScriptedAnswer& script = call.Script();
        // Records are copied only when the caller gave both a buffer and its size.
        if (count && records && script.items.size() > 0) {
            // The room must be read before the told count overwrites *count further down.
            const size_t room = *count > 0 ? static_cast<size_t>(*count) : 0;
            for (size_t i = 0; i < script.items.size() && i < room; ++i) {
                const auto& item = script.items[i];
                // Each item lands at a fixed stride of one record. An item that is too long is
                // cut, and a short one leaves the rest of its slot as the caller had it.
                memcpy(records + i * sizeof(MRL_BANK_LOG_RECORD), item.data(),
                       item.size() < sizeof(MRL_BANK_LOG_RECORD) ? item.size()
                                                                 : sizeof(MRL_BANK_LOG_RECORD));
            }
        }
        int32_t told[2] = {};
        call.CopyScriptedOut(told, sizeof told);
        // With fewer than 8 scripted out bytes, count and total stay untouched. Otherwise they are
        // reported even if they contradict the records: 2 items, room for 10 and told values {50,
        // 200} write 2 records but report 50 of 200.
        if (script.out.size() >= sizeof told) {
            if (count)
                *count = told[0];
            if (total)
                *total = told[1];
        }
        return call.Finish(script.result);
    }
    {
        std::lock_guard<std::mutex> lock(StateLock());
        // `a` is read as the address of two doubles, after the wait and under the lock. The count
        // and total pointers may be null here, as nothing in this function requires them.
        r = TheLoadedWorld().GiftLogLocked(reinterpret_cast<const double*>(a), b, records, count,
                                           total);
    }
    return call.Finish(r);
}

// ---- Settings and player lists ----

MRL_API MRL_SetGameCfg(uint32_t room, const MRL_GAME_CFG_RECORD* record, int32_t timeLimit,
                       MRL_WAIT_HOOK hook, void* hookContext)
{
    CALL(MRL_SetGameCfg, room, record, WAIT_ARGS);
    // The handle is resolved before the wait, so the body judges the room as it was on entry, even
    // if another thread closes it during the latency. The other room calls do the same.
    uint32_t roomId = RoomIdOf(room);
    return Serve(call, nullptr, 0, [&]() -> uint32_t {
        // The settings are stored only when the handle names an entered room; with a bad handle
        // the world is left unchanged.
        const uint32_t r = NeedRoom(roomId);
        return r != 0 ? r : TheLoadedWorld().StoreGameCfgLocked(record);
    });
}

MRL_API MRL_GetGameCfg(uint32_t room, int32_t timeLimit, MRL_WAIT_HOOK hook, void* hookContext,
                       MRL_GAME_CFG_RECORD* record)
{
    CALL(MRL_GetGameCfg, room, WAIT_ARGS, record);
    // Settings stored through MRL_SetGameCfg cannot be read back here; a scripted answer changes
    // the result but does not fill the record.
    return NotSupported(call);
}

MRL_API MRL_SetPublicCfg(const MRL_PUBLIC_RECORD* record, int32_t timeLimit, MRL_WAIT_HOOK hook,
                         void* hookContext)
{
    CALL(MRL_SetPublicCfg, record, WAIT_ARGS);
    return Serve(call, nullptr, 0, [&] { return TheLoadedWorld().StorePublicLocked(record); });
}

MRL_API MRL_GetPublicCfg(int32_t timeLimit, MRL_WAIT_HOOK hook, void* hookContext,
                         MRL_PUBLIC_RECORD* record)
{
    CALL(MRL_GetPublicCfg, WAIT_ARGS, record);
    // Counterpart of MRL_SetPublicCfg: the record comes from the world unless scripted bytes
    // replace it.
    return Serve(call, record, sizeof(*record),
                 [&] { return TheLoadedWorld().FillPublicLocked(record); });
}

MRL_API MRL_AddToPlayerList(uint32_t clear, const MRL_PLAYER_LIST_ENTRY* entries, uint32_t count,
                            int32_t timeLimit, MRL_WAIT_HOOK hook, void* hookContext)
{
    CALL(MRL_AddToPlayerList, clear, entries, count, WAIT_ARGS);
    // The clear flag, the entries and the count go to the world in one call, so clearing and
    // adding happen under one hold of the lock.
    return Serve(call, nullptr, 0,
                 [&] { return TheLoadedWorld().AddPlayersLocked(clear, entries, count); });
}

MRL_API MRL_AddToPlayerList2(uint32_t kind, uint32_t b, uint32_t listType, int32_t timeLimit,
                             MRL_WAIT_HOOK hook, void* hookContext, MRL_PLAYER_RECORD* record)
{
    CALL(MRL_AddToPlayerList2, kind, b, listType, WAIT_ARGS, record);
    // Unlike MRL_AddToPlayerList, this one takes a single player and gives a record back.
    return Serve(call, record, sizeof(*record), [&] {
        return TheLoadedWorld().AddPlayerLookupLocked(kind, b, listType, record);
    });
}

MRL_API MRL_DeleteFromPlayerList(const uint64_t* ids, uint32_t count, int32_t timeLimit,
                                 MRL_WAIT_HOOK hook, void* hookContext)
{
    CALL(MRL_DeleteFromPlayerList, ids, count, WAIT_ARGS);
    // `ids` points to `count` 64-bit ids; neither is checked before the world gets them.
    return Serve(call, nullptr, 0,
                 [&] { return TheLoadedWorld().DeletePlayersLocked(ids, count); });
}

// ---- Rooms ----

MRL_API MRL_EnterRoom(const MRL_HOST_PORT* hosts, uint32_t hostCount, uint32_t roomId,
                      int32_t timeLimit, MRL_WAIT_HOOK hook, void* hookContext,
                      MRL_ROOM_EVENT_HOOK eventHook, void* eventContext, uint32_t* room)
{
    CALL(MRL_EnterRoom, hosts, hostCount, roomId, WAIT_ARGS, eventHook, eventContext, room);
    // Even a scripted 0 opens no room: *room is not written and the event hook is not registered.
    // MRL_EnterRoomEx is the working entry.
    return NotSupported(call);
}

MRL_API MRL_EnterRoomEx(const MRL_HOST_PORT* hosts, uint32_t hostCount, uint32_t roomId,
                        int32_t timeLimit, MRL_WAIT_HOOK hook, void* hookContext,
                        MRL_ROOM_EVENT_HOOK eventHook, void* eventContext, uint32_t* room,
                        MRL_ROOM_ENTRY_ANSWER* answer)
{
    CALL(MRL_EnterRoomEx, hosts, hostCount, roomId, WAIT_ARGS, eventHook, eventContext, room,
         answer);
    // The steps after the wait depend on their order: decide the result, fill the answer, open the
    // link, log the result, and only then let events flow.
    uint32_t r = call.Wait();
    if (r != 0)
        return call.Finish(r);
    // Checked ahead of the script, so a scripted answer cannot open a room without a place for the
    // handle and a hook for the events.
    if (!room || !eventHook)
        return call.Finish(MRL_E_BAD_ARGUMENT);
    // A scripted 0 skips EnterRoomLocked but still opens a link below, so the caller gets a handle
    // for roomId although the world was not asked.
    if (call.Scripted()) {
        r = call.Script().result;
    } else if (!hosts || hostCount == 0) {
        r = MRL_E_CANNOT_CONNECT;
    } else {
        // Released at the end of this branch. The link is opened later without the lock.
        std::lock_guard<std::mutex> lock(StateLock());
        r = NeedLogin();
        if (r == 0)
            r = TheLoadedWorld().EnterRoomLocked(roomId);
    }
    if (r == 0) {
        if (answer) {
            // The account's room game settings come with every entry.
            std::lock_guard<std::mutex> lock(StateLock());
            TheLoadedWorld().FillEntryAnswerLocked(answer);
        }
        // Comes after the world's settings have been filled in, so that the scripted bytes win
        // where both give a value.
        call.CopyScriptedOut(answer, sizeof(*answer));
        *room = OpenRoomLink(roomId, eventHook, eventContext);
    }
    r = call.Finish(r);
    // Events queued since OpenRoomLink are held until this point. By now *room is written and the
    // result is in the log, so the event hook cannot run before the caller's handle is set.
    if (r == 0)
        ActivateRoomLink(*room);
    return r;
}

MRL_API MRL_ReentryRoom(uint32_t room, int32_t timeLimit, MRL_WAIT_HOOK hook, void* hookContext)
{
    CALL(MRL_ReentryRoom, room, WAIT_ARGS);
    // The handle is logged but not looked up, so an unknown one makes no difference to the result.
    return NotSupported(call);
}

MRL_API MRL_ReservedCall11(int32_t timeLimit, MRL_WAIT_HOOK hook, void* hookContext)
{
    CALL(MRL_ReservedCall11, WAIT_ARGS);
    return NotSupported(call);
}

MRL_API MRL_RoomHeartbeat(uint32_t room)
{
    // This function has no wait parameters, so the hooks are null. A scripted answer still blocks
    // for its latency.
    Call call("MRL_RoomHeartbeat", -2, nullptr, nullptr, room);
    return NotSupported(call);
}

// Ends the room whatever the result: no event of it starts after the return.
MRL_API MRL_ExitRoom(uint32_t room, int32_t timeLimit, MRL_WAIT_HOOK hook, void* hookContext)
{
    CALL(MRL_ExitRoom, room, WAIT_ARGS);
    // Must be read before the link is closed, because LeaveRoomLocked needs the world's id and not
    // the handle.
    uint32_t roomId = RoomIdOf(room);
    // An abandoned or timed-out wait only sets the result; the room is still ended below.
    uint32_t r = call.Wait();
    if (r == 0)
        r = call.Scripted() ? call.Script().result : NeedRoom(roomId);
    // An unknown handle leaves nothing to end. Unless the script or the wait says otherwise, the
    // result is then a bad argument.
    if (roomId != 0) {
        // The link is closed before the world leaves the room, so that no event caused by leaving
        // starts on this handle. It is also done before the lock is taken.
        CloseRoomLink(room);
        std::lock_guard<std::mutex> lock(StateLock());
        TheLoadedWorld().LeaveRoomLocked(roomId);
    }
    return call.Finish(r);
}

MRL_API MRL_SetEventMonitor(uint32_t room, uint32_t on, int32_t timeLimit, MRL_WAIT_HOOK hook,
                            void* hookContext)
{
    CALL(MRL_SetEventMonitor, room, on, WAIT_ARGS);
    uint32_t roomId = RoomIdOf(room);
    return Serve(call, nullptr, 0, [&]() -> uint32_t {
        if (roomId == 0)
            return MRL_E_BAD_ARGUMENT;
        // Each call with `on` set queues a fresh snapshot of the room for this handle. With `on`
        // at 0 a valid room just gets result 0, and events already queued are not withdrawn.
        if (on)
            TheLoadedWorld().QueueSnapshotLocked(room, roomId);
        return 0;
    });
}

MRL_API MRL_SitdownToTable(uint32_t room, uint32_t table, uint32_t seat, int32_t timeLimit,
                           MRL_WAIT_HOOK hook, void* hookContext, MRL_SEAT_TICKET* answer)
{
    CALL(MRL_SitdownToTable, room, table, seat, WAIT_ARGS, answer);
    uint32_t roomId = RoomIdOf(room);
    // The world seats the user and fills the ticket itself; only the handle is checked here.
    return Serve(call, answer, sizeof(*answer), [&]() -> uint32_t {
        if (roomId == 0)
            return MRL_E_BAD_ARGUMENT;
        return TheLoadedWorld().SitLocked(roomId, table, seat, answer);
    });
}

// Defines a room call without further arguments that succeeds for each entered room and changes
// nothing in the world.
#define ROOM_CALL_0(name)                                                                 \
    MRL_API name(uint32_t room, int32_t timeLimit, MRL_WAIT_HOOK hook, void* hookContext) \
    {                                                                                     \
        CALL(name, room, WAIT_ARGS);                                                      \
        uint32_t roomId = RoomIdOf(room);                                                 \
        return Serve(call, nullptr, 0, [&] { return NeedRoom(roomId); });                 \
    }

ROOM_CALL_0(MRL_ReentryGame)

// The calls that change the user's own place in the world's room.
#define ROOM_PLACE_CALL(name, change)                                                     \
    MRL_API name(uint32_t room, int32_t timeLimit, MRL_WAIT_HOOK hook, void* hookContext) \
    {                                                                                     \
        CALL(name, room, WAIT_ARGS);                                                      \
        uint32_t roomId = RoomIdOf(room);                                                 \
        return Serve(call, nullptr, 0, [&] {                                              \
            if (roomId != 0)                                                              \
                TheLoadedWorld().change;                                                  \
            return NeedRoom(roomId);                                                      \
        });                                                                               \
    }

ROOM_PLACE_CALL(MRL_StandupFromTable, UserLeaveTableLocked(roomId))
ROOM_PLACE_CALL(MRL_PreparedBySitdown, UserReadyLocked(roomId, true))
ROOM_PLACE_CALL(MRL_CancelPrepared, UserReadyLocked(roomId, false))
ROOM_PLACE_CALL(MRL_ExitLookon, UserLeaveTableLocked(roomId))
ROOM_PLACE_CALL(MRL_LeaveTable, UserLeaveTableLocked(roomId))

MRL_API MRL_EnterLookon(uint32_t room, uint32_t table, uint32_t seat, uint32_t sitterLow,
                        uint32_t sitterHigh, int32_t timeLimit, MRL_WAIT_HOOK hook,
                        void* hookContext, MRL_SEAT_TICKET* answer)
{
    CALL(MRL_EnterLookon, room, table, seat, sitterLow, sitterHigh, WAIT_ARGS, answer);
    uint32_t roomId = RoomIdOf(room);
    return Serve(call, answer, sizeof(*answer), [&]() -> uint32_t {
        if (roomId == 0)
            return MRL_E_BAD_ARGUMENT;
        // The ticket is built here, not by the world: room 7, table 3, seat 1 and sitterLow 42
        // give the words {7, 3, 1, 42}. The high half of the sitter's id is in the log only.
        if (answer)
            *answer = MRL_SEAT_TICKET{{roomId, table, seat, sitterLow}};
        // The world's call gives no result that is used, so watching an entered room succeeds
        // whatever table and seat were named.
        TheLoadedWorld().UserLookonLocked(roomId, table, seat);
        return 0;
    });
}

MRL_API MRL_SwitchTable(uint32_t room, uint32_t table, uint32_t seat, int32_t timeLimit,
                        MRL_WAIT_HOOK hook, void* hookContext, MRL_SEAT_TICKET* answer)
{
    CALL(MRL_SwitchTable, room, table, seat, WAIT_ARGS, answer);
    uint32_t roomId = RoomIdOf(room);
    // Asks the world for the same thing as MRL_SitdownToTable. Giving up the old seat is not done
    // here, so it rests with SitLocked.
    return Serve(call, answer, sizeof(*answer), [&]() -> uint32_t {
        if (roomId == 0)
            return MRL_E_BAD_ARGUMENT;
        return TheLoadedWorld().SitLocked(roomId, table, seat, answer);
    });
}

MRL_API MRL_TestSitdownPassword(uint32_t room, uint32_t table, int32_t timeLimit,
                                MRL_WAIT_HOOK hook, void* hookContext, MRL_SEAT_TICKET* reply)
{
    CALL(MRL_TestSitdownPassword, room, table, WAIT_ARGS, reply);
    uint32_t roomId = RoomIdOf(room);
    return Serve(call, reply, sizeof(*reply), [&]() -> uint32_t {
        // Cleared before the handle is checked, so a bad handle also leaves a zeroed ticket and no
        // old contents.
        if (reply)
            *reply = MRL_SEAT_TICKET{};
        if (roomId == 0)
            return MRL_E_BAD_ARGUMENT;
        return TheLoadedWorld().TestSitdownPasswordLocked(roomId, table, reply);
    });
}

MRL_API MRL_SetPlayerPassword(uint32_t room, uint32_t type, const char* text1, const char* text2,
                              int32_t timeLimit, MRL_WAIT_HOOK hook, void* hookContext)
{
    CALL(MRL_SetPlayerPassword, room, type, text1, text2, WAIT_ARGS);
    uint32_t roomId = RoomIdOf(room);
    // Neither text is read; the log has only their addresses.
    return Serve(call, nullptr, 0, [&] { return NeedRoom(roomId); });
}

MRL_API MRL_SetIPRestriction(uint32_t room, uint32_t value, int32_t timeLimit, MRL_WAIT_HOOK hook,
                             void* hookContext)
{
    CALL(MRL_SetIPRestriction, room, value, WAIT_ARGS);
    uint32_t roomId = RoomIdOf(room);
    // The value has no effect on the world and can be seen in the log only.
    return Serve(call, nullptr, 0, [&] { return NeedRoom(roomId); });
}

MRL_API MRL_TransferPlayerData(uint32_t room, uint32_t type, const void* data, uint16_t length,
                               uint32_t targetLow, uint32_t targetHigh, uint32_t x,
                               int32_t timeLimit, MRL_WAIT_HOOK hook, void* hookContext)
{
    // The log gets the address and length of the data, not its bytes, so a test reading the log
    // later must have kept the buffer itself.
    CALL(MRL_TransferPlayerData, room, type, data, length, targetLow, targetHigh, x, WAIT_ARGS);
    uint32_t roomId = RoomIdOf(room);
    return Serve(call, nullptr, 0, [&] { return NeedRoom(roomId); });
}

MRL_API MRL_TransferGameData(uint32_t room, uint32_t table, MRL_SEAT_TICKET ticket,
                             const void* data, uint16_t length, int32_t timeLimit,
                             MRL_WAIT_HOOK hook, void* hookContext)
{
    // The ticket is passed by value and a struct cannot be turned into one log word, so its four
    // words are listed one by one. They take the ticket's place in the parameter order, which puts
    // `data` at the seventh word.
    CALL(MRL_TransferGameData, room, table, ticket.words[0], ticket.words[1], ticket.words[2],
         ticket.words[3], data, length, WAIT_ARGS);
    uint32_t roomId = RoomIdOf(room);
    return Serve(call, nullptr, 0, [&] { return NeedRoom(roomId); });
}

MRL_API MRL_SendPlayerMessage(uint32_t room, uint32_t kind, const void* data, uint16_t length,
                              uint32_t table, uint32_t x, uint32_t y, int32_t timeLimit,
                              MRL_WAIT_HOOK hook, void* hookContext)
{
    CALL(MRL_SendPlayerMessage, room, kind, data, length, table, x, y, WAIT_ARGS);
    uint32_t roomId = RoomIdOf(room);
    // Nothing is delivered to other players or queued as an event; the message shows up only as
    // log words.
    return Serve(call, nullptr, 0, [&] { return NeedRoom(roomId); });
}

MRL_API MRL_KickFromRoom(uint32_t room, uint32_t playerLow, uint32_t playerHigh, int32_t timeLimit,
                         MRL_WAIT_HOOK hook, void* hookContext)
{
    // The player's 64-bit id is logged as its two halves, low word first, and is not joined since
    // the world does not use it.
    CALL(MRL_KickFromRoom, room, playerLow, playerHigh, WAIT_ARGS);
    uint32_t roomId = RoomIdOf(room);
    return Serve(call, nullptr, 0, [&] { return NeedRoom(roomId); });
}

MRL_API MRL_SetInstructFee(uint32_t room, const MRL_SEAT_TICKET* ticket, uint32_t a, uint32_t b,
                           int32_t timeLimit, MRL_WAIT_HOOK hook, void* hookContext)
{
    // Here the ticket is a pointer and takes one log word, unlike the by-value ticket of
    // MRL_TransferGameData.
    CALL(MRL_SetInstructFee, room, ticket, a, b, WAIT_ARGS);
    uint32_t roomId = RoomIdOf(room);
    return Serve(call, nullptr, 0, [&] { return NeedRoom(roomId); });
}
