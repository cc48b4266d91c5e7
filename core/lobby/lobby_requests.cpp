// The lobby-wide requests that run through CORE_ARGS: one table row each,
// from which the request methods and the worker's dispatch cases are made.
#include "core/lobby/lobby_core.h"

#include <ctime>
#include <memory>

#include "core/platform/lobby_events.h"
#include "core/lobby/lobby_internal.h"

using namespace lobby_impl;

namespace {

// Whether a request keeps others out while it runs (LR_BUSY for them).
enum RequestGuard : bool { OPEN = false, GUARDED = true };

}  // namespace

// X(method, opcode, guard, record, (parameters), filling, call, follow-up)
//   method, (parameters): the public method and its parameter list.
//   record: the word that must not be null (NO_RECORD, RECORD_IN, RECORD_OUT,
//     RECORD_C); without it the method makes no request (MissingRecord).
//   filling: the statements that put the parameters into the CORE_ARGS `x`.
//   call: the worker's body, with `x` and its wait parameter `w`: the library
//     call through its wrapper, or the body that converts the records round it.
//   follow-up: a member run on the UI thread once the request succeeded, or
//     nullptr.
#define LOBBY_PARAMS_A (uint32_t a1, HWND window)
// Parameter lists and fillings work in pairs: a filling uses the parameter names its list
// declares. A list must also call its window `window`, since the generated method passes that name
// to Args. Fillings leave off the last semicolon because the method template adds it.
#define LOBBY_FILL_A x.a = a1
#define LOBBY_PARAMS_AB (uint32_t a1, uint32_t b1, HWND window)
#define LOBBY_FILL_AB \
    x.a = a1;         \
    x.b = b1
#define LOBBY_PARAMS_A_BEANS (uint32_t a1, int64_t beans, HWND window)
#define LOBBY_FILL_A_BEANS \
    x.a = a1;              \
    x.beans = beans
#define LOBBY_PARAMS_A_BEANS_BC (uint32_t a1, int64_t beans, HWND window, uint32_t b1, uint32_t c1)
#define LOBBY_FILL_A_BEANS_BC \
    x.a = a1;                 \
    x.beans = beans;          \
    x.b = b1;                 \
    x.c = c1

// The fields of CORE_ARGS have no fixed meaning: x.a is a host count in one row and a clear flag
// in another. The filling and the call of a row, and its follow-up, must therefore agree on which
// field holds what. A filling may hold several statements but no bare comma, which the
// preprocessor would take as the start of the next column. An opcode may stand in one row only, or
// the switch in DispatchArgs gets a duplicate case.
#define LOBBY_REQUESTS(X)                                                                          \
    /* ---- Session ---- */                                                                        \
    X(RequestLogout, OP_LOGOUT, OPEN, NO_RECORD, (HWND window), , CNetCallSink::Logout(0, w),      \
      nullptr)                                                                                     \
    X(GetLoginInfo, OP_GET_LOGIN_INFO, GUARDED, RECORD_OUT, (LOGIN_INFO * out, HWND window),       \
      x.out = out, ReadLoginInfo(x), nullptr)                                                      \
    X(GetLoginInfoEx, OP_GET_LOGIN_INFO_EX, GUARDED, RECORD_OUT,                                   \
      (LOGIN_INFO_EX * out, HWND window), x.out = out, ReadLoginInfoEx(x), nullptr)                \
    X(GetLobbyScheme, OP_GET_LOBBY_SCHEME, GUARDED, RECORD_OUT, (LOBBY_SCHEME * out, HWND window), \
      x.out = out, ReadLobbyScheme(x), nullptr)                                                    \
    /* ---- Account ---- */                                                                        \
    X(TestUserExists, OP_TEST_USER_EXISTS, OPEN, NO_RECORD,                                        \
      (HOST_PORT * hosts, uint32_t hostCount, PROXY_INFO * proxy, uint32_t kind,                   \
       const void* value, void* out, HWND window),                                                 \
      x.in = hosts;                                                                                \
      x.a = hostCount; x.b = Word(proxy); x.c = kind; x.d = Word(value);                           \
      x.out = out, BeforeLogin(OP_TEST_USER_EXISTS, x), nullptr)                                   \
    X(UserRegister, OP_USER_REGISTER, OPEN, RECORD_C,                                              \
      (HOST_PORT * hosts, uint32_t hostCount, PROXY_INFO * proxy, REGISTER_INFO * record,          \
       void* out, HWND window),                                                                    \
      x.in = hosts;                                                                                \
      x.a = hostCount; x.b = Word(proxy); x.c = Word(record);                                      \
      x.out = out, BeforeLogin(OP_USER_REGISTER, x), nullptr)                                      \
    X(GetUserInfo, OP_GET_USER_INFO, OPEN, RECORD_OUT,                                             \
      (uint32_t * partMask, USER_INFO * out, HWND window), x.in = partMask;                        \
      x.out = out, ReadUserInfo(x), nullptr)                                                       \
    X(SetUserInfo, OP_SET_USER_INFO, OPEN, NO_RECORD,                                              \
      (uint32_t partMask, USER_INFO info, HWND window), x.a = partMask;                            \
      x.in = &info, WriteUserInfo(x), nullptr)                                                     \
    X(SetUserPassword, OP_SET_USER_PASSWORD, OPEN, NO_RECORD, LOBBY_PARAMS_A, LOBBY_FILL_A,        \
      CNetCallSink::SetUserPassword(x.a, kTimeLimit, w), nullptr)                                  \
    X(SetUserPasswordEx, OP_SET_USER_PASSWORD_EX, OPEN, NO_RECORD, LOBBY_PARAMS_AB, LOBBY_FILL_AB, \
      CNetCallSink::SetUserPasswordEx(x.a, x.b, kTimeLimit, w), nullptr)                           \
    X(SetUserLabel, OP_SET_USER_LABEL, OPEN, NO_RECORD, LOBBY_PARAMS_A, LOBBY_FILL_A,              \
      CNetCallSink::SetUserLabel(x.a, kTimeLimit, w), nullptr)                                     \
    X(BindMac, OP_BIND_MAC, OPEN, NO_RECORD, LOBBY_PARAMS_A, LOBBY_FILL_A,                         \
      BindMAC(x.a, kTimeLimit, w), nullptr)                                                        \
    X(BindMacEx, OP_BIND_MAC_EX, OPEN, NO_RECORD, LOBBY_PARAMS_AB, LOBBY_FILL_AB,                  \
      BindMACEx(x.a, x.b, kTimeLimit, w), nullptr)                                                 \
    X(TestBindMac, OP_TEST_BIND_MAC, OPEN, NO_RECORD, LOBBY_PARAMS_A, LOBBY_FILL_A,                \
      TestBindMAC(kTimeLimit, w, x.a), nullptr)                                                    \
    X(QueryUserName, OP_QUERY_USER_NAME, OPEN, RECORD_OUT,                                         \
      (uint32_t kind, const void* value, void* out, HWND window), x.a = kind;                      \
      x.in = const_cast<void*>(value); x.out = out, ReadUserName(x), nullptr)                      \
    /* ---- Strongbox ---- */                                                                      \
    X(TestBankExists, OP_TEST_BANK_EXISTS, OPEN, NO_RECORD, (void* out, HWND window), x.out = out, \
      CNetCallSink::TestBankExists(kTimeLimit, w, x.out), nullptr)                                 \
    X(AddBank, OP_ADD_BANK, OPEN, NO_RECORD, LOBBY_PARAMS_A, LOBBY_FILL_A,                         \
      CNetCallSink::AddBank(x.a, kTimeLimit, w), nullptr)                                          \
    X(SetBankPassword, OP_SET_BANK_PASSWORD, OPEN, NO_RECORD, LOBBY_PARAMS_A, LOBBY_FILL_A,        \
      CNetCallSink::SetBankPassword(x.a, kTimeLimit, w), nullptr)                                  \
    X(SetBankPasswordEx, OP_SET_BANK_PASSWORD_EX, OPEN, NO_RECORD, LOBBY_PARAMS_AB, LOBBY_FILL_AB, \
      CNetCallSink::SetBankPasswordEx(x.a, x.b, kTimeLimit, w), nullptr)                           \
    X(LoginBank, OP_LOGIN_BANK, OPEN, NO_RECORD, LOBBY_PARAMS_A, LOBBY_FILL_A,                     \
      CNetCallSink::LoginBank(x.a, kTimeLimit, w), nullptr)                                        \
    /* With the strongbox window gone there is nobody to ask while waiting:   */                   \
    /* the call is made on the spot.                                          */                   \
    X(LogoutBank, OP_LOGOUT_BANK, OPEN, NO_RECORD, (HWND window),                                  \
      if (!IsWindow(window)) return MapNetError(CNetCallSink::LogoutBank(kTimeLimit, 0)),          \
      CNetCallSink::LogoutBank(kTimeLimit, w), nullptr)                                            \
    X(GetBankInfo, OP_GET_BANK_INFO, OPEN, RECORD_OUT, (BANK_INFO * out, HWND window),             \
      x.out = out, ReadBankInfo(x), nullptr)                                                       \
    X(SetBankTransfer, OP_SET_BANK_TRANSFER, OPEN, NO_RECORD,                                      \
      (uint32_t direction, uint32_t a1, uint32_t b1, uint32_t c1, HWND window), x.a = direction;   \
      x.b = a1; x.c = b1;                                                                          \
      x.d = c1,                                                                                    \
      CNetCallSink::SetBankTransfer(MapTransferDirection(x.a), x.b, x.c, x.d, kTimeLimit, w),      \
      nullptr)                                                                                     \
    X(SetBankTransferEx, OP_SET_BANK_TRANSFER_EX, OPEN, NO_RECORD,                                 \
      (uint32_t direction, uint32_t a1, int64_t beans, HWND window, uint32_t b1), x.a = direction; \
      x.b = a1; x.beans = beans; x.c = b1,                                                         \
                                 CNetCallSink::SetBankTransferEx(MapTransferDirection(x.a), x.b,   \
                                                                 x.beans, kTimeLimit, w, x.c),     \
                                 nullptr)                                                          \
    X(GameTransferDeposit, OP_GAME_TRANSFER_DEPOSIT, OPEN, NO_RECORD, LOBBY_PARAMS_A_BEANS,        \
      LOBBY_FILL_A_BEANS, SetGameTransfer(x.a, x.beans, 1, kTimeLimit, w), nullptr)                \
    X(GameTransferWithdraw, OP_GAME_TRANSFER_WITHDRAW, OPEN, NO_RECORD, LOBBY_PARAMS_A_BEANS,      \
      LOBBY_FILL_A_BEANS, SetGameTransfer(x.a, x.beans, 0, kTimeLimit, w), nullptr)                \
    X(GameTransferExDeposit, OP_GAME_TRANSFER_EX_DEPOSIT, OPEN, NO_RECORD,                         \
      LOBBY_PARAMS_A_BEANS_BC, LOBBY_FILL_A_BEANS_BC,                                              \
      SetGameTransferEx(x.a, x.beans, 1, kTimeLimit, w, PointerOf<uint64_t>(x.b),                  \
                        PointerOf<uint64_t>(x.c)),                                                 \
      nullptr)                                                                                     \
    X(GameTransferExWithdraw, OP_GAME_TRANSFER_EX_WITHDRAW, OPEN, NO_RECORD,                       \
      LOBBY_PARAMS_A_BEANS_BC, LOBBY_FILL_A_BEANS_BC,                                              \
      SetGameTransferEx(x.a, x.beans, 0, kTimeLimit, w, PointerOf<uint64_t>(x.b),                  \
                        PointerOf<uint64_t>(x.c)),                                                 \
      nullptr)                                                                                     \
    X(GetGameResource, OP_GET_GAME_RESOURCE, OPEN, RECORD_OUT,                                     \
      (uint32_t a1, int64_t * out, HWND window), x.a = a1;                                         \
      x.out = out, ReadGameResource(x), nullptr)                                                   \
    X(QueryBankTransferLog, OP_QUERY_BANK_TRANSFER_LOG, OPEN, NO_RECORD,                           \
      (uint32_t a1, uint32_t b1, HWND window, uint32_t c1, uint32_t d1, uint32_t e1), x.a = a1;    \
      x.b = b1; x.c = c1; x.d = d1;                                                                \
      x.e = e1, CNetCallSink::QueryBankTransferLog(x.a, x.b, kTimeLimit, w, x.c, x.d, x.e),        \
      nullptr)                                                                                     \
    /* ---- Settings and player lists ---- */                                                      \
    X(SetGameCfg, OP_SET_GAME_CFG, GUARDED, RECORD_OUT,                                            \
      (uint32_t a1, ENTERED_ROOM * room, GAME_CFG * cfg, HWND window), x.a = a1;                   \
      x.in = room; x.out = cfg, WriteGameCfg(x), &CLobbyCore::GameCfgSaved)                        \
    X(GetGameCfg, OP_GET_GAME_CFG, GUARDED, RECORD_OUT,                                            \
      (uint32_t a1, uint32_t b1, HWND window, GAME_CFG * out), x.a = a1;                           \
      x.b = b1; x.out = out, ReadGameCfg(x), nullptr)                                              \
    X(SetPublicCfg, OP_SET_PUBLIC_CFG, GUARDED, RECORD_IN, (PUBLIC_CFG * cfg, HWND window),        \
      x.in = cfg, WritePublicCfg(x), &CLobbyCore::PublicCfgSaved)                                  \
    X(GetPublicCfg, OP_GET_PUBLIC_CFG, GUARDED, RECORD_OUT, (HWND window, PUBLIC_CFG * out),       \
      x.out = out, ReadPublicCfg(x), nullptr)                                                      \
    X(AddToPlayerList, OP_ADD_TO_PLAYER_LIST, GUARDED, NO_RECORD,                                  \
      (uint32_t clear, uint32_t listType, const uint64_t* ids, uint32_t count, HWND window),       \
      x.a = clear;                                                                                 \
      x.b = listType; x.c = count;                                                                 \
      x.in = const_cast<uint64_t*>(ids), AddPlayers(x), &CLobbyCore::PlayersAdded)                 \
    X(AddToPlayerList2, OP_ADD_TO_PLAYER_LIST2, GUARDED, RECORD_OUT,                               \
      (uint32_t kind, uint32_t b1, uint32_t listType, PLAYER_LIST_ENTRY * out, HWND window),       \
      x.a = kind;                                                                                  \
      x.b = b1; x.c = listType; x.out = out, AddPlayerDetails(x), &CLobbyCore::PlayerDetailsAdded) \
    X(DeleteFromPlayerList, OP_DELETE_FROM_PLAYER_LIST, GUARDED, NO_RECORD,                        \
      (const uint64_t* ids, uint32_t count, HWND window), x.a = count;                             \
      x.in = const_cast<uint64_t*>(ids), DeletePlayers(x), &CLobbyCore::PlayersDeleted)

// ---- The methods ----

#define LOBBY_DEFINE_REQUEST(method, opcode, guard, record, params, fill, call, done) \
    uint32_t CLobbyCore::method params                                                \
    {                                                                                 \
        CORE_ARGS x = Args(window);                                                   \
        fill;                                                                         \
        return RunTableRequest(opcode, guard, record, done, x);                       \
    }
// SetUserLabel, for example, becomes a method that zeroes x, stores a1 in x.a and calls
// RunTableRequest with OP_SET_USER_LABEL, OPEN, NO_RECORD and no follow-up. Both x and a record
// passed by value, such as the info of SetUserInfo, live in the method's frame, so the request
// must be over before the method returns. A filling may also return by itself, as LogoutBank does,
// and then no request is made.
LOBBY_REQUESTS(LOBBY_DEFINE_REQUEST)
#undef LOBBY_DEFINE_REQUEST

uint32_t CLobbyCore::RunTableRequest(uint32_t opcode, bool guarded, RequestRecord record,
                                     FollowUp done, CORE_ARGS& x)
{
    // The scope lasts to the end of the method, so it also covers the follow-up: an observer that
    // calls a guarded request from there gets LR_BUSY. Login and Logout use the same m_busy, so a
    // guarded request and a login keep each other out. An OPEN request can run beside either.
    BusyScope busy(m_busy, guarded);
    if (!busy.Taken())
        return LR_BUSY;
    // Tested after the busy check, so a guarded call without its record still answers LR_BUSY
    // while another runs. Bodies of RECORD_ rows rely on this test and use their pointer without
    // looking again; other pointers, such as the ids of AddToPlayerList, are tested where they are
    // used.
    const bool given = record == NO_RECORD || (record == RECORD_IN && x.in) ||
        (record == RECORD_OUT && x.out) || (record == RECORD_C && x.c);
    if (!given)
        return MissingRecord();
    // The worker's DispatchArgs works on this same x, and its answer comes back as the result.
    // Only 0 leads to the follow-up.
    const uint32_t result = RunArgs(opcode, x);
    // The request has been made: a follow-up without the memory it needs
    // leaves the result as it is.
    if (result == 0 && done)
        AnswerNoMemory(false, [&] {
            (this->*done)(x);
            // This value only gives the lambda the same type as the fallback `false`; nobody reads
            // it.
            return true;
        });
    return result;
}

// ---- The dispatch cases, on the worker thread ----

uint32_t CLobbyCore::DispatchArgs(uint32_t opcode, CORE_ARGS& x)
{
    // The library hands this word back to the wait slots, which turn it into the window again to
    // ask whether the answer is still wanted.
    const uint32_t w = Word(x.window);
    switch (opcode) {
// Expands the same rows a second time, now keeping the opcode and the call. The call is pasted in
// as text, so the names x and w in it are the parameter and the local of this method. An opcode
// without a row reaches the default, which calls nothing.
#define LOBBY_DISPATCH_CASE(method, opcode, guard, record, params, fill, call, done) \
    case opcode: return call;
        LOBBY_REQUESTS(LOBBY_DISPATCH_CASE)
#undef LOBBY_DISPATCH_CASE
    default: return LR_OK;
    }
}

#undef LOBBY_REQUESTS
#undef LOBBY_PARAMS_A
#undef LOBBY_FILL_A
#undef LOBBY_PARAMS_AB
#undef LOBBY_FILL_AB
#undef LOBBY_PARAMS_A_BEANS
#undef LOBBY_FILL_A_BEANS
#undef LOBBY_PARAMS_A_BEANS_BC
#undef LOBBY_FILL_A_BEANS_BC

// ---- Bodies that convert records round their library call ----

uint32_t CLobbyCore::ReadLoginInfo(CORE_ARGS& x)
{
    MRL_LOGIN_RECORD record;
    memset(&record, 0, sizeof record);
    // The caller's record is written after a success only; on failure it keeps what it held.
    const uint32_t r = CNetCallSink::GetLoginInfo(0, 0, kTimeLimit, Word(x.window), &record);
    if (r == 0) {
        auto* out = static_cast<LOGIN_INFO*>(x.out);
        LoginInfoFromLibrary(reinterpret_cast<const uint8_t*>(&record), out);
        // WriteGameCfg, WritePublicCfg and AddPlayers put this id into the records they send, so a
        // change in when it is set reaches them too.
        m_userId = out->userId;
    }
    return r;
}

uint32_t CLobbyCore::ReadLoginInfoEx(CORE_ARGS& x)
{
    // On the heap: too big for a worker's stack.
    std::unique_ptr<MRL_LOGIN_RECORD_EX> record(new MRL_LOGIN_RECORD_EX());
    const uint32_t r = CNetCallSink::GetLoginInfoEx(0, 0, kTimeLimit, Word(x.window), record.get());
    if (r == 0) {
        uint32_t interval = 0;
        // The conversion fills the member first and the caller gets a copy. Besides this method,
        // WritePublicCfg changes m_loginRecord; both belong to guarded requests, so they do not
        // overlap.
        LoginInfoExFromLibrary(reinterpret_cast<const uint8_t*>(record.get()), &m_loginRecord,
                               &interval);
        // Milliseconds between online refreshes. RunRefreshBody reads it once when its worker
        // starts, so a new value counts from the next start, and 0 makes that worker end at once.
        m_refreshInterval = interval;
        {
            // m_publicCfg has its own copy under the players' lock, so it can be read without
            // touching m_loginRecord, which is written outside the lock.
            CLockHold hold(m_playersLock);
            m_publicCfg = m_loginRecord.publicCfg;
        }
        auto* out = static_cast<LOGIN_INFO_EX*>(x.out);
        // Copies raw bytes, so the member must begin with the layout of LOGIN_INFO_EX and be at
        // least as large; LOGIN_INFO_EX must stay a plain record without owning members.
        memcpy(out, &m_loginRecord, sizeof *out);
        m_userId = out->login.userId;
    }
    return r;
}

uint32_t CLobbyCore::ReadLobbyScheme(CORE_ARGS& x)
{
    MRL_SCHEME_RECORD record;
    memset(&record, 0, sizeof record);
    const uint32_t r = CNetCallSink::GetLobbyScheme(1, kTimeLimit, Word(x.window), &record);
    if (r == 0) {
        uint32_t interval = 0;
        SchemeFromLibrary(reinterpret_cast<const uint8_t*>(&record),
                          static_cast<LOBBY_SCHEME*>(x.out), &interval);
        // The same member ReadLoginInfoEx sets: whichever of the two answers came last decides the
        // interval.
        m_refreshInterval = interval;
    }
    return r;
}

uint32_t CLobbyCore::ReadUserInfo(CORE_ARGS& x)
{
    auto* mask = static_cast<uint32_t*>(x.in);
    uint8_t record[kLibUserRecordSize] = {};
    // The mask goes both ways: the parts wanted on entry, the parts received on return. Without a
    // mask, 0 is passed to the library.
    uint32_t parts = mask ? *mask : 0;
    const uint32_t r = CNetCallSink::GetUserInfo(kTimeLimit, Word(x.window), &parts,
                                                 reinterpret_cast<MRL_USER_RECORD*>(record));
    if (r == 0) {
        // Parts other than these two are dropped before the mask reaches the caller and the
        // conversion. An answer of USER_PART_BASIC plus some further bit is reported as
        // USER_PART_BASIC alone.
        parts &= USER_PART_BASIC | USER_PART_EXTENDED;
        {
            // The record is kept in the library's own form because WriteUserInfo builds on it.
            // Both requests are OPEN and may run on two workers at once, so the bytes are copied
            // under the lock to keep a writer from seeing half of them.
            CLockHold hold(m_userLock);
            memcpy(m_platformUser, record, sizeof record);
        }
        if (mask)
            *mask = parts;
        UserInfoFromLibrary(record, parts, static_cast<USER_INFO*>(x.out));
    }
    return r;
}

uint32_t CLobbyCore::WriteUserInfo(CORE_ARGS& x)
{
    uint8_t record[kLibUserRecordSize];
    {
        // Starts from the record last read and lets the conversion put the caller's parts over it.
        // The lock covers the copy alone: held over the library call, it could block a reader for
        // the whole time limit.
        CLockHold hold(m_userLock);
        memcpy(record, m_platformUser, sizeof record);
    }
    UserInfoToLibrary(*static_cast<const USER_INFO*>(x.in), x.a, record);
    return CNetCallSink::SetUserInfo(x.a, reinterpret_cast<const MRL_USER_RECORD*>(record),
                                     kTimeLimit, Word(x.window));
}

uint32_t CLobbyCore::ReadUserName(CORE_ARGS& x)
{
    uint8_t* out = static_cast<uint8_t*>(x.out);
    // Cleared before the call, so a failed query leaves zeros and not an old name. The caller's
    // buffer must have room for kLibUserNameRecordSize bytes, as its void pointer tells nothing of
    // its size.
    memset(out, 0, kLibUserNameRecordSize);
    MRL_USER_NAME_RECORD record;
    memset(&record, 0, sizeof record);
    const uint32_t r =
        CNetCallSink::QueryUserName(MapAccountKind(x.a), x.in, kTimeLimit, Word(x.window), &record);
    if (r == 0)
        UserNameFromLibrary(reinterpret_cast<const uint8_t*>(&record), out);
    return r;
}

uint32_t CLobbyCore::ReadBankInfo(CORE_ARGS& x)
{
    auto* out = static_cast<BANK_INFO*>(x.out);
    // Set before the call, so that after a failure the caller sees 0 beans and not an earlier
    // balance. The other fields are not touched until the conversion.
    out->beans = 0;
    MRL_BANK_RECORD record;
    memset(&record, 0, sizeof record);
    const uint32_t r = CNetCallSink::GetBankInfo(kTimeLimit, Word(x.window), &record);
    if (r == 0)
        BankInfoFromLibrary(reinterpret_cast<const uint8_t*>(&record), out);
    return r;
}

uint32_t CLobbyCore::ReadGameResource(CORE_ARGS& x)
{
    // As in ReadBankInfo, the result is set to 0 first and replaced only by a successful answer.
    auto* out = static_cast<int64_t*>(x.out);
    *out = 0;
    MRL_RESOURCE_RECORD record;
    memset(&record, 0, sizeof record);
    const uint32_t r = CNetCallSink::GetGameResource(x.a, kTimeLimit, Word(x.window), &record);
    if (r == 0)
        *out = ResourceFromLibrary(reinterpret_cast<const uint8_t*>(&record));
    return r;
}

uint32_t CLobbyCore::WriteGameCfg(CORE_ARGS& x)
{
    // The room's library link is the first field of its ENTERED_ROOM.
    const ROOM_LINK* link = x.in ? *static_cast<ROOM_LINK* const*>(x.in) : nullptr;
    MRL_GAME_CFG_RECORD record;
    // The configuration to send is in x.out although it is input, because x.in holds the room.
    // This is why the row asks for RECORD_OUT: the configuration must be there, while the room may
    // be null and then gives a null link.
    GameCfgToLibrary(*static_cast<const GAME_CFG*>(x.out), x.a, m_userId.load(),
                     reinterpret_cast<uint8_t*>(&record));
    return CNetCallSink::SetGameCfg(link, &record, kTimeLimit, Word(x.window));
}

uint32_t CLobbyCore::ReadGameCfg(CORE_ARGS& x)
{
    auto* out = static_cast<GAME_CFG*>(x.out);
    memset(out, 0, sizeof *out);
    // The library wrapper fills the caller's GAME_CFG directly, without the conversion the other
    // read bodies make. The record must therefore keep the layout that call writes.
    return CNetCallSink::GetGameCfg(x.a, kTimeLimit, Word(x.window), out);
}

uint32_t CLobbyCore::WritePublicCfg(CORE_ARGS& x)
{
    const auto* cfg = static_cast<const PUBLIC_CFG*>(x.in);
    MRL_PUBLIC_RECORD record;
    PublicCfgToLibrary(*cfg, m_userId.load(), reinterpret_cast<uint8_t*>(&record));
    const uint32_t r = CNetCallSink::SetPublicCfg(&record, kTimeLimit, Word(x.window));
    // The local copies follow only once the platform has accepted the change, so a refused one
    // leaves both as they were. The lock is taken after the library call and protects m_publicCfg.
    if (r == 0) {
        m_loginRecord.publicCfg = *cfg;
        CLockHold hold(m_playersLock);
        m_publicCfg = *cfg;
    }
    return r;
}

uint32_t CLobbyCore::ReadPublicCfg(CORE_ARGS& x)
{
    MRL_PUBLIC_RECORD record;
    memset(&record, 0, sizeof record);
    const uint32_t r = CNetCallSink::GetPublicCfg(kTimeLimit, Word(x.window), &record);
    // Fills the caller's record alone; the copies that WritePublicCfg and ReadLoginInfoEx keep are
    // left as they are.
    if (r == 0)
        PublicCfgFromLibrary(reinterpret_cast<const uint8_t*>(&record),
                             static_cast<PUBLIC_CFG*>(x.out));
    return r;
}

uint32_t CLobbyCore::AddPlayers(CORE_ARGS& x)
{
    const auto* ids = static_cast<const uint64_t*>(x.in);
    // Null ids count as an empty list whatever the caller's count says. The library is still
    // called, so a request with the clear flag and no ids can empty the list.
    const uint32_t count = ids ? x.c : 0;
    std::unique_ptr<uint8_t[]> entries;
    if (count > 0) {
        // Keeps the size below from wrapping round to a small allocation that the loop would
        // overrun. With a 32-bit size_t and an entry of, say, 16 bytes, the largest count let
        // through would be 268435455.
        if (count > SIZE_MAX / kLibPlayerListEntrySize)
            return LR_NO_MEMORY;
        entries.reset(new uint8_t[count * kLibPlayerListEntrySize]);
        for (uint32_t i = 0; i < count; ++i) {
            // Each entry joins the user's own id, the player's id and the one list type that holds
            // for the whole request.
            PlayerListEntryToLibrary(m_userId.load(), ids[i], x.b,
                                     entries.get() +
                                         static_cast<size_t>(i) * kLibPlayerListEntrySize);
        }
    }
    const uint32_t r = CNetCallSink::AddToPlayerList(
        x.a, reinterpret_cast<const MRL_PLAYER_LIST_ENTRY*>(entries.get()), count, kTimeLimit,
        Word(x.window));
    // m_players mirrors the platform's list, so it changes only after a success, and clearing
    // comes before adding. With the clear flag set, ids 7, 9, 7 and list type 2, the library gets
    // three entries, while the map ends with two: 7 and 9, both of type 2.
    if (r == 0) {
        CLockHold hold(m_playersLock);
        if (x.a)
            m_players.clear();
        for (uint32_t i = 0; i < count; ++i)
            m_players[ids[i]] = x.b;
    }
    return r;
}

uint32_t CLobbyCore::AddPlayerDetails(CORE_ARGS& x)
{
    MRL_PLAYER_RECORD record;
    memset(&record, 0, sizeof record);
    // Kind and list type are translated for the library here, whereas AddPlayers hands over its
    // list type as given.
    const uint32_t r = CNetCallSink::AddToPlayerList2(
        MapPlayerListKind(x.a), x.b, MapPlayerListType(x.c), kTimeLimit, Word(x.window), &record);
    if (r == 0) {
        auto* out = static_cast<PLAYER_LIST_ENTRY*>(x.out);
        PlayerEntryFromLibrary(reinterpret_cast<const uint8_t*>(&record), out);
        CLockHold hold(m_playersLock);
        // The key comes from the library's answer, since the request itself names no player id.
        // The value is the caller's list type and not the mapped one, to match what AddPlayers
        // stores.
        m_players[out->playerId] = x.c;
    }
    return r;
}

uint32_t CLobbyCore::DeletePlayers(CORE_ARGS& x)
{
    const auto* ids = static_cast<const uint64_t*>(x.in);
    // The row for deletion puts the count in x.a; for AddPlayers it is in x.c.
    const uint32_t count = ids ? x.a : 0;
    const uint32_t r = CNetCallSink::DeleteFromPlayerList(ids, count, kTimeLimit, Word(x.window));
    if (r == 0) {
        // Taken after the library call, so readers of the map do not wait for the network. Erasing
        // an id the map does not hold does nothing, so repeated or unknown ids need no test.
        CLockHold hold(m_playersLock);
        for (uint32_t i = 0; i < count; ++i)
            m_players.erase(ids[i]);
    }
    return r;
}

uint32_t CLobbyCore::BeforeLogin(uint32_t opcode, CORE_ARGS& x)
{
    // Serves the two requests made before a login in two steps: it asks one of the given hosts for
    // the server list, then sends the request itself to one of those servers. Null hosts count as
    // an empty list.
    const HOST_PORT* given = static_cast<const HOST_PORT*>(x.in);
    std::vector<HOST_PORT> hosts;
    ResolveHosts(given, given ? x.a : 0, &hosts);
    LIB_PROXY proxyStorage;
    // The pointer leads into proxyStorage, which must stay alive through both library calls. It is
    // null when no proxy was given or the conversion refused it.
    const MRL_PROXY* proxy = LibraryProxy(PointerOf<const PROXY_INFO>(x.b), &proxyStorage);
    // The Windows C runtime keeps the state of rand for each thread, so the seed must be set on
    // the thread that draws. A draw of 10 with 4 hosts starts at index 2.
    srand(static_cast<unsigned>(time(nullptr)));
    int32_t start = RandomStart(static_cast<uint32_t>(hosts.size()));
    std::unique_ptr<MRL_SERVER_ENTRY[]> entries(new MRL_SERVER_ENTRY[kMaxLoginServers]());
    // Tells the library the size of the array on entry and holds its count on return.
    int32_t count = kMaxLoginServers;
    const uint32_t w = Word(x.window);
    uint32_t r = GetServerAddr(hosts.data(), static_cast<uint32_t>(hosts.size()), &start, 0, proxy,
                               kTimeLimit, w, entries.get(), &count);
    if (r != 0)
        return r;
    // Bounds the count before it sizes the vector and indexes the entries: a count of 200 becomes
    // 128, and a negative one becomes 0.
    const uint32_t returned = ReturnedServers(count);
    std::vector<HOST_PORT> servers(returned);
    for (uint32_t i = 0; i < returned; ++i) {
        servers[i].address = entries[i].address;
        servers[i].port = entries[i].port;
    }
    // Drawn again because the first index belongs to the hosts and this one to the servers they
    // returned, whose number may differ.
    int32_t serverStart = RandomStart(returned);
    // Every opcode but this one goes on to the registration below, so a further row that calls
    // BeforeLogin needs a branch of its own.
    if (opcode == OP_TEST_USER_EXISTS) {
        return CNetCallSink::TestUserExists(servers.data(), returned, &serverStart, proxy,
                                            MapAccountKind(x.c), PointerOf<const void>(x.d),
                                            kTimeLimit, w, x.out);
    }
    std::unique_ptr<MRL_REGISTER_RECORD> record(new MRL_REGISTER_RECORD);
    // x.c can be followed without a test because its row asks for RECORD_C. The converted record
    // lives on the heap until UserRegister returns.
    RegisterInfoToLibrary(*PointerOf<const REGISTER_INFO>(x.c),
                          reinterpret_cast<uint8_t*>(record.get()));
    return CNetCallSink::UserRegister(servers.data(), returned, &serverStart, proxy, record.get(),
                                      kTimeLimit, w, x.out);
}

// ---- Follow-ups on the UI thread ----

void CLobbyCore::PublicCfgSaved(const CORE_ARGS& x)
{
    // The observer gets the caller's own record, which the platform has just accepted. RECORD_IN
    // has already ruled out a null x.in.
    if (m_publicCfgObserver)
        m_publicCfgObserver(*static_cast<const PUBLIC_CFG*>(x.in));
}

void CLobbyCore::GameCfgSaved(const CORE_ARGS& x)
{
    // The room is optional in the request but needed by the observer, so a configuration saved
    // without a room is not announced.
    if (m_gameCfgObserver && x.in)
        m_gameCfgObserver(static_cast<ENTERED_ROOM*>(x.in), *static_cast<const GAME_CFG*>(x.out));
}

void CLobbyCore::PlayersAdded(const CORE_ARGS& x)
{
    const auto* ids = static_cast<const uint64_t*>(x.in);
    // The last argument tells an addition (true) from a removal (false). A request without ids,
    // such as a bare clear, makes no announcement.
    if (m_playerListObserver && ids && x.c > 0)
        m_playerListObserver(x.b, ids, x.c, true);
}

void CLobbyCore::PlayerDetailsAdded(const CORE_ARGS& x)
{
    // The id the player-list map recorded, with the caller's list type.
    const uint64_t id = static_cast<const PLAYER_LIST_ENTRY*>(x.out)->playerId;
    // The array passed is this one local id, so the pointer holds only while the observer runs; an
    // observer that needs the id later must copy it.
    if (m_playerListObserver)
        m_playerListObserver(x.c, &id, 1, true);
}

void CLobbyCore::PlayersDeleted(const CORE_ARGS& x)
{
    const auto* ids = static_cast<const uint64_t*>(x.in);
    // A deletion names no list type, so 0 fills that place and the final false marks the ids as
    // removed. As with additions, null or empty ids are not announced.
    if (m_playerListObserver && ids && x.a > 0)
        m_playerListObserver(0, ids, x.a, false);
}

// ---- Wait slots ----

#define LOBBY_DEFINE_WINDOW_SLOT(name)                                \
    int CLobbyCore::name(uint32_t parameter)                          \
    {                                                                 \
        return static_cast<int>(AskStillWanted(WindowOf(parameter))); \
    }
// Each slot made here takes its parameter for a window, so the library calls behind them must be
// given a window's word or 0. A call that passes something else needs a slot written by hand, as
// the login steps have.
LOBBY_WINDOW_SLOTS(LOBBY_DEFINE_WINDOW_SLOT)
#undef LOBBY_DEFINE_WINDOW_SLOT
