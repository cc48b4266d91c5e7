#include "core/lobby/lobby_core.h"

#include <ctime>
#include <memory>
#include <new>

#include "core/platform/lobby_events.h"
#include "core/lobby/lobby_internal.h"

using namespace lobby_impl;

// ---- Request bodies on the worker thread ----

uint32_t CLobbyCore::DispatchArgs(uint32_t opcode, CORE_ARGS& x)
{
    const uint32_t w = Word(x.window);
    switch (opcode) {
    case OP_LOGOUT:
        return CNetCallSink::Logout(0, w);
    case OP_GET_LOGIN_INFO: {
        MRL_LOGIN_RECORD record;
        memset(&record, 0, sizeof record);
        const uint32_t r = CNetCallSink::GetLoginInfo(0, 0, kTimeLimit, w, &record);
        if (r == 0) {
            auto* out = static_cast<LOGIN_INFO*>(x.out);
            LoginInfoFromLibrary(reinterpret_cast<const uint8_t*>(&record), out);
            m_userId = out->userId;
        }
        return r;
    }
    case OP_GET_LOBBY_SCHEME: {
        MRL_SCHEME_RECORD record;
        memset(&record, 0, sizeof record);
        const uint32_t r = CNetCallSink::GetLobbyScheme(1, kTimeLimit, w, &record);
        if (r == 0) {
            uint32_t interval = 0;
            SchemeFromLibrary(reinterpret_cast<const uint8_t*>(&record),
                              static_cast<LOBBY_SCHEME*>(x.out), &interval);
            m_refreshInterval = interval;
        }
        return r;
    }
    case OP_TEST_USER_EXISTS:
    case OP_USER_REGISTER:
        return BeforeLogin(opcode, x);
    case OP_GET_USER_INFO: {
        auto* mask = static_cast<uint32_t*>(x.in);
        uint8_t record[kLibUserRecordSize] = {};
        uint32_t parts = mask ? *mask : 0;
        const uint32_t r = CNetCallSink::GetUserInfo(kTimeLimit, w, &parts,
                                                     reinterpret_cast<MRL_USER_RECORD*>(record));
        if (r == 0) {
            parts &= USER_PART_BASIC | USER_PART_EXTENDED;
            {
                std::lock_guard<std::mutex> hold(m_userLock);
                memcpy(m_platformUser, record, sizeof record);
            }
            if (mask) *mask = parts;
            UserInfoFromLibrary(record, parts, static_cast<USER_INFO*>(x.out));
        }
        return r;
    }
    case OP_SET_USER_INFO: {
        uint8_t record[kLibUserRecordSize];
        {
            std::lock_guard<std::mutex> hold(m_userLock);
            memcpy(record, m_platformUser, sizeof record);
        }
        UserInfoToLibrary(*static_cast<const USER_INFO*>(x.in), x.a, record);
        return CNetCallSink::SetUserInfo(x.a, reinterpret_cast<const MRL_USER_RECORD*>(record),
                                         kTimeLimit, w);
    }
    case OP_SET_USER_PASSWORD:
        return CNetCallSink::SetUserPassword(x.a, kTimeLimit, w);
    case OP_SET_USER_LABEL:
        return CNetCallSink::SetUserLabel(x.a, kTimeLimit, w);
    case OP_BIND_MAC:
        return BindMAC(x.a, kTimeLimit, w);
    case OP_TEST_BIND_MAC:
        return TestBindMAC(kTimeLimit, w, x.a);
    case OP_QUERY_USER_NAME: {
        uint8_t* out = static_cast<uint8_t*>(x.out);
        memset(out, 0, kLibUserNameRecordSize);
        MRL_USER_NAME_RECORD record;
        memset(&record, 0, sizeof record);
        const uint32_t r = CNetCallSink::QueryUserName(MapAccountKind(x.a), x.in, kTimeLimit, w, &record);
        if (r == 0) UserNameFromLibrary(reinterpret_cast<const uint8_t*>(&record), out);
        return r;
    }
    case OP_TEST_BANK_EXISTS:
        return CNetCallSink::TestBankExists(kTimeLimit, w, x.out);
    case OP_ADD_BANK:
        return CNetCallSink::AddBank(x.a, kTimeLimit, w);
    case OP_SET_BANK_PASSWORD:
        return CNetCallSink::SetBankPassword(x.a, kTimeLimit, w);
    case OP_LOGIN_BANK:
        return CNetCallSink::LoginBank(x.a, kTimeLimit, w);
    case OP_LOGOUT_BANK:
        return CNetCallSink::LogoutBank(kTimeLimit, w);
    case OP_SET_BANK_TRANSFER:
        return CNetCallSink::SetBankTransfer(MapTransferDirection(x.a), x.b, x.c, x.d, kTimeLimit, w);
    case OP_GAME_TRANSFER_DEPOSIT:
        return SetGameTransfer(x.a, x.beans, 1, kTimeLimit, w);
    case OP_GAME_TRANSFER_WITHDRAW:
        return SetGameTransfer(x.a, x.beans, 0, kTimeLimit, w);
    case OP_GET_BANK_INFO: {
        auto* out = static_cast<BANK_INFO*>(x.out);
        out->beans = 0;
        MRL_BANK_RECORD record;
        memset(&record, 0, sizeof record);
        const uint32_t r = CNetCallSink::GetBankInfo(kTimeLimit, w, &record);
        if (r == 0) BankInfoFromLibrary(reinterpret_cast<const uint8_t*>(&record), out);
        return r;
    }
    case OP_GET_GAME_RESOURCE: {
        auto* out = static_cast<int64_t*>(x.out);
        *out = 0;
        MRL_RESOURCE_RECORD record;
        memset(&record, 0, sizeof record);
        const uint32_t r = CNetCallSink::GetGameResource(x.a, kTimeLimit, w, &record);
        if (r == 0) *out = ResourceFromLibrary(reinterpret_cast<const uint8_t*>(&record));
        return r;
    }
    case OP_BIND_MAC_EX:
        return BindMACEx(x.a, x.b, kTimeLimit, w);
    case OP_SET_USER_PASSWORD_EX:
        return CNetCallSink::SetUserPasswordEx(x.a, x.b, kTimeLimit, w);
    case OP_SET_BANK_PASSWORD_EX:
        return CNetCallSink::SetBankPasswordEx(x.a, x.b, kTimeLimit, w);
    case OP_QUERY_BANK_TRANSFER_LOG:
        return CNetCallSink::QueryBankTransferLog(x.a, x.b, kTimeLimit, w, x.c, x.d, x.e);
    case OP_SET_BANK_TRANSFER_EX:
        return CNetCallSink::SetBankTransferEx(MapTransferDirection(x.a), x.b, x.beans, kTimeLimit, w, x.c);
    case OP_GAME_TRANSFER_EX_DEPOSIT:
    case OP_GAME_TRANSFER_EX_WITHDRAW:
        return SetGameTransferEx(x.a, x.beans, opcode == OP_GAME_TRANSFER_EX_DEPOSIT ? 1 : 0,
                                 kTimeLimit, w, PointerOf<uint64_t>(x.b), PointerOf<uint64_t>(x.c));
    case OP_GET_LOGIN_INFO_EX: {
        auto* record = new (std::nothrow) MRL_LOGIN_RECORD_EX;
        if (!record) return LR_NO_MEMORY;
        memset(record, 0, sizeof *record);
        const uint32_t r = CNetCallSink::GetLoginInfoEx(0, 0, kTimeLimit, w, record);
        if (r == 0) {
            uint32_t interval = 0;
            LoginInfoExFromLibrary(reinterpret_cast<const uint8_t*>(record), &m_loginRecord, &interval);
            m_refreshInterval = interval;
            {
                std::lock_guard<std::mutex> hold(m_playersLock);
                m_publicCfg = m_loginRecord.publicCfg;
            }
            auto* out = static_cast<LOGIN_INFO_EX*>(x.out);
            memcpy(out, &m_loginRecord, sizeof *out);
            m_userId = out->login.userId;
        }
        delete record;
        return r;
    }
    case OP_SET_GAME_CFG: {
        // The room's library link is the first field of its ENTERED_ROOM.
        const ROOM_LINK* link = x.in ? *static_cast<ROOM_LINK* const*>(x.in) : nullptr;
        MRL_GAME_CFG_RECORD record;
        GameCfgToLibrary(*static_cast<const GAME_CFG*>(x.out), x.a, m_userId.load(),
                         reinterpret_cast<uint8_t*>(&record));
        return CNetCallSink::SetGameCfg(link, &record, kTimeLimit, w);
    }
    case OP_GET_GAME_CFG: {
        auto* out = static_cast<GAME_CFG*>(x.out);
        memset(out, 0, sizeof *out);
        return CNetCallSink::GetGameCfg(x.a, kTimeLimit, w, out);
    }
    case OP_SET_PUBLIC_CFG: {
        const auto* cfg = static_cast<const PUBLIC_CFG*>(x.in);
        MRL_PUBLIC_RECORD record;
        PublicCfgToLibrary(*cfg, m_userId.load(), reinterpret_cast<uint8_t*>(&record));
        const uint32_t r = CNetCallSink::SetPublicCfg(&record, kTimeLimit, w);
        if (r == 0) {
            m_loginRecord.publicCfg = *cfg;
            std::lock_guard<std::mutex> hold(m_playersLock);
            m_publicCfg = *cfg;
        }
        return r;
    }
    case OP_GET_PUBLIC_CFG: {
        MRL_PUBLIC_RECORD record;
        memset(&record, 0, sizeof record);
        const uint32_t r = CNetCallSink::GetPublicCfg(kTimeLimit, w, &record);
        if (r == 0) PublicCfgFromLibrary(reinterpret_cast<const uint8_t*>(&record), static_cast<PUBLIC_CFG*>(x.out));
        return r;
    }
    case OP_ADD_TO_PLAYER_LIST: {
        const auto* ids = static_cast<const uint64_t*>(x.in);
        const uint32_t count = ids ? x.c : 0;
        std::unique_ptr<uint8_t[]> entries;
        if (count > 0) {
            if (count > SIZE_MAX / kLibPlayerListEntrySize) return LR_NO_MEMORY;
            entries.reset(new (std::nothrow) uint8_t[count * kLibPlayerListEntrySize]);
            if (!entries) return LR_NO_MEMORY;
            for (uint32_t i = 0; i < count; ++i) {
                PlayerListEntryToLibrary(m_userId.load(), ids[i], x.b,
                                         entries.get() + static_cast<size_t>(i) * kLibPlayerListEntrySize);
            }
        }
        const uint32_t r = CNetCallSink::AddToPlayerList(
            x.a, reinterpret_cast<const MRL_PLAYER_LIST_ENTRY*>(entries.get()), count, kTimeLimit, w);
        if (r == 0) {
            try {
                std::lock_guard<std::mutex> hold(m_playersLock);
                if (x.a) m_players.clear();
                for (uint32_t i = 0; i < count; ++i) m_players[ids[i]] = x.b;
            } catch (const std::bad_alloc&) {
                return LR_NO_MEMORY;
            }
        }
        return r;
    }
    case OP_ADD_TO_PLAYER_LIST2: {
        MRL_PLAYER_RECORD record;
        memset(&record, 0, sizeof record);
        const uint32_t r = CNetCallSink::AddToPlayerList2(MapPlayerListKind(x.a), x.b, MapPlayerListType(x.c),
                                                          kTimeLimit, w, &record);
        if (r == 0) {
            auto* out = static_cast<PLAYER_LIST_ENTRY*>(x.out);
            PlayerEntryFromLibrary(reinterpret_cast<const uint8_t*>(&record), out);
            try {
                std::lock_guard<std::mutex> hold(m_playersLock);
                m_players[out->playerId] = x.c;
            } catch (const std::bad_alloc&) {
                return LR_NO_MEMORY;
            }
        }
        return r;
    }
    case OP_DELETE_FROM_PLAYER_LIST: {
        const auto* ids = static_cast<const uint64_t*>(x.in);
        const uint32_t count = ids ? x.a : 0;
        const uint32_t r = CNetCallSink::DeleteFromPlayerList(ids, count, kTimeLimit, w);
        if (r == 0) {
            std::lock_guard<std::mutex> hold(m_playersLock);
            for (uint32_t i = 0; i < count; ++i) m_players.erase(ids[i]);
        }
        return r;
    }
    default:
        return LR_OK;
    }
}

uint32_t CLobbyCore::BeforeLogin(uint32_t opcode, CORE_ARGS& x)
{
    const HOST_PORT* given = static_cast<const HOST_PORT*>(x.in);
    std::vector<HOST_PORT> hosts;
    if (!ResolveHosts(given, given ? x.a : 0, &hosts)) return LR_NO_MEMORY;
    LIB_PROXY proxyStorage;
    const MRL_PROXY* proxy = LibraryProxy(PointerOf<const PROXY_INFO>(x.b), &proxyStorage);
    srand(static_cast<unsigned>(time(nullptr)));
    int32_t start = RandomStart(static_cast<uint32_t>(hosts.size()));
    std::unique_ptr<MRL_SERVER_ENTRY[]> entries(new (std::nothrow) MRL_SERVER_ENTRY[kMaxLoginServers]);
    if (!entries) return LR_NO_MEMORY;
    memset(entries.get(), 0, sizeof(MRL_SERVER_ENTRY) * kMaxLoginServers);
    int32_t count = kMaxLoginServers;
    const uint32_t w = Word(x.window);
    uint32_t r = GetServerAddr(hosts.data(), static_cast<uint32_t>(hosts.size()), &start, 0, proxy, kTimeLimit,
                               w, entries.get(), &count);
    if (r != 0) return r;
    const uint32_t returned = ReturnedServers(count);
    std::vector<HOST_PORT> servers;
    try {
        servers.resize(returned);
    } catch (const std::bad_alloc&) {
        return LR_NO_MEMORY;
    }
    for (uint32_t i = 0; i < returned; ++i) {
        servers[i].address = entries[i].address;
        servers[i].port = entries[i].port;
    }
    int32_t serverStart = RandomStart(returned);
    if (opcode == OP_TEST_USER_EXISTS) {
        return CNetCallSink::TestUserExists(servers.data(), returned, &serverStart, proxy, MapAccountKind(x.c),
                                            PointerOf<const void>(x.d), kTimeLimit, w, x.out);
    }
    std::unique_ptr<MRL_REGISTER_RECORD> record(new (std::nothrow) MRL_REGISTER_RECORD);
    if (!record) return LR_NO_MEMORY;
    RegisterInfoToLibrary(*PointerOf<const REGISTER_INFO>(x.c), reinterpret_cast<uint8_t*>(record.get()));
    return CNetCallSink::UserRegister(servers.data(), returned, &serverStart, proxy, record.get(), kTimeLimit,
                                      w, x.out);
}

// ---- Request methods ----

uint32_t CLobbyCore::GetLoginInfo(LOGIN_INFO* out, HWND window)
{
    BusyScope busy(m_busy);
    if (!busy.Taken()) return LR_BUSY;
    if (!out) return MissingRecord();
    CORE_ARGS a = Args(window);
    a.out = out;
    return RunArgs(OP_GET_LOGIN_INFO, a);
}

uint32_t CLobbyCore::GetLoginInfoEx(LOGIN_INFO_EX* out, HWND window)
{
    BusyScope busy(m_busy);
    if (!busy.Taken()) return LR_BUSY;
    if (!out) return MissingRecord();
    CORE_ARGS a = Args(window);
    a.out = out;
    return RunArgs(OP_GET_LOGIN_INFO_EX, a);
}

uint32_t CLobbyCore::GetLobbyScheme(LOBBY_SCHEME* out, HWND window)
{
    BusyScope busy(m_busy);
    if (!busy.Taken()) return LR_BUSY;
    if (!out) return MissingRecord();
    CORE_ARGS a = Args(window);
    a.out = out;
    return RunArgs(OP_GET_LOBBY_SCHEME, a);
}

uint32_t CLobbyCore::TestUserExists(HOST_PORT* hosts, uint32_t hostCount, PROXY_INFO* proxy,
                                    uint32_t kind, const void* value, void* out, HWND window)
{
    CORE_ARGS a = Args(window);
    a.in = hosts;
    a.a = hostCount;
    a.b = Word(proxy);
    a.c = kind;
    a.d = Word(value);
    a.out = out;
    return RunArgs(OP_TEST_USER_EXISTS, a);
}

uint32_t CLobbyCore::UserRegister(HOST_PORT* hosts, uint32_t hostCount, PROXY_INFO* proxy,
                                  REGISTER_INFO* record, void* out, HWND window)
{
    if (!record) return MissingRecord();
    CORE_ARGS a = Args(window);
    a.in = hosts;
    a.a = hostCount;
    a.b = Word(proxy);
    a.c = Word(record);
    a.out = out;
    return RunArgs(OP_USER_REGISTER, a);
}

uint32_t CLobbyCore::GetUserInfo(uint32_t* partMask, USER_INFO* out, HWND window)
{
    if (!out) return MissingRecord();
    CORE_ARGS a = Args(window);
    a.in = partMask;
    a.out = out;
    return RunArgs(OP_GET_USER_INFO, a);
}

uint32_t CLobbyCore::SetUserInfo(uint32_t partMask, USER_INFO info, HWND window)
{
    CORE_ARGS a = Args(window);
    a.a = partMask;
    a.in = &info;
    return RunArgs(OP_SET_USER_INFO, a);
}

#define LOBBY_REQUEST_A(method, opcode)                  \
    uint32_t CLobbyCore::method(uint32_t a1, HWND window) \
    {                                                     \
        CORE_ARGS a = Args(window);                       \
        a.a = a1;                                         \
        return RunArgs(opcode, a);                        \
    }
#define LOBBY_REQUEST_AB(method, opcode)                              \
    uint32_t CLobbyCore::method(uint32_t a1, uint32_t b1, HWND window) \
    {                                                                  \
        CORE_ARGS a = Args(window);                                    \
        a.a = a1;                                                      \
        a.b = b1;                                                      \
        return RunArgs(opcode, a);                                     \
    }

LOBBY_REQUEST_A(SetUserPassword, OP_SET_USER_PASSWORD)
LOBBY_REQUEST_A(SetUserLabel, OP_SET_USER_LABEL)
LOBBY_REQUEST_A(BindMac, OP_BIND_MAC)
LOBBY_REQUEST_A(TestBindMac, OP_TEST_BIND_MAC)
LOBBY_REQUEST_A(AddBank, OP_ADD_BANK)
LOBBY_REQUEST_A(SetBankPassword, OP_SET_BANK_PASSWORD)
LOBBY_REQUEST_A(LoginBank, OP_LOGIN_BANK)
LOBBY_REQUEST_AB(SetUserPasswordEx, OP_SET_USER_PASSWORD_EX)
LOBBY_REQUEST_AB(BindMacEx, OP_BIND_MAC_EX)
LOBBY_REQUEST_AB(SetBankPasswordEx, OP_SET_BANK_PASSWORD_EX)

#undef LOBBY_REQUEST_A
#undef LOBBY_REQUEST_AB

uint32_t CLobbyCore::QueryUserName(uint32_t kind, const void* value, void* out, HWND window)
{
    if (!out) return MissingRecord();
    CORE_ARGS a = Args(window);
    a.a = kind;
    a.in = const_cast<void*>(value);
    a.out = out;
    return RunArgs(OP_QUERY_USER_NAME, a);
}

uint32_t CLobbyCore::TestBankExists(void* out, HWND window)
{
    CORE_ARGS a = Args(window);
    a.out = out;
    return RunArgs(OP_TEST_BANK_EXISTS, a);
}

uint32_t CLobbyCore::LogoutBank(HWND window)
{
    if (!IsWindow(window)) {
        // The strongbox window is gone: nobody to ask while waiting.
        return MapNetError(CNetCallSink::LogoutBank(kTimeLimit, 0));
    }
    CORE_ARGS a = Args(window);
    return RunArgs(OP_LOGOUT_BANK, a);
}

uint32_t CLobbyCore::GetBankInfo(BANK_INFO* out, HWND window)
{
    if (!out) return MissingRecord();
    CORE_ARGS a = Args(window);
    a.out = out;
    return RunArgs(OP_GET_BANK_INFO, a);
}

uint32_t CLobbyCore::SetBankTransfer(uint32_t direction, uint32_t a1, uint32_t b1, uint32_t c1,
                                     HWND window)
{
    CORE_ARGS a = Args(window);
    a.a = direction;
    a.b = a1;
    a.c = b1;
    a.d = c1;
    return RunArgs(OP_SET_BANK_TRANSFER, a);
}

uint32_t CLobbyCore::SetBankTransferEx(uint32_t direction, uint32_t a1, int64_t beans, HWND window,
                                       uint32_t b1)
{
    CORE_ARGS a = Args(window);
    a.a = direction;
    a.b = a1;
    a.beans = beans;
    a.c = b1;
    return RunArgs(OP_SET_BANK_TRANSFER_EX, a);
}

uint32_t CLobbyCore::GameTransferDeposit(uint32_t a1, int64_t beans, HWND window)
{
    CORE_ARGS a = Args(window);
    a.a = a1;
    a.beans = beans;
    return RunArgs(OP_GAME_TRANSFER_DEPOSIT, a);
}

uint32_t CLobbyCore::GameTransferWithdraw(uint32_t a1, int64_t beans, HWND window)
{
    CORE_ARGS a = Args(window);
    a.a = a1;
    a.beans = beans;
    return RunArgs(OP_GAME_TRANSFER_WITHDRAW, a);
}

uint32_t CLobbyCore::GameTransferExDeposit(uint32_t a1, int64_t beans, HWND window, uint32_t b1,
                                           uint32_t c1)
{
    CORE_ARGS a = Args(window);
    a.a = a1;
    a.beans = beans;
    a.b = b1;
    a.c = c1;
    return RunArgs(OP_GAME_TRANSFER_EX_DEPOSIT, a);
}

uint32_t CLobbyCore::GameTransferExWithdraw(uint32_t a1, int64_t beans, HWND window, uint32_t b1,
                                            uint32_t c1)
{
    CORE_ARGS a = Args(window);
    a.a = a1;
    a.beans = beans;
    a.b = b1;
    a.c = c1;
    return RunArgs(OP_GAME_TRANSFER_EX_WITHDRAW, a);
}

uint32_t CLobbyCore::GetGameResource(uint32_t a1, int64_t* out, HWND window)
{
    if (!out) return MissingRecord();
    CORE_ARGS a = Args(window);
    a.a = a1;
    a.out = out;
    return RunArgs(OP_GET_GAME_RESOURCE, a);
}

uint32_t CLobbyCore::QueryBankTransferLog(uint32_t a1, uint32_t b1, HWND window, uint32_t c1,
                                          uint32_t d1, uint32_t e1)
{
    CORE_ARGS a = Args(window);
    a.a = a1;
    a.b = b1;
    a.c = c1;
    a.d = d1;
    a.e = e1;
    return RunArgs(OP_QUERY_BANK_TRANSFER_LOG, a);
}

uint32_t CLobbyCore::SetGameCfg(uint32_t a1, ENTERED_ROOM* room, GAME_CFG* cfg, HWND window)
{
    BusyScope busy(m_busy);
    if (!busy.Taken()) return LR_BUSY;
    if (!cfg) return MissingRecord();
    CORE_ARGS a = Args(window);
    a.a = a1;
    a.in = room;
    a.out = cfg;
    return RunArgs(OP_SET_GAME_CFG, a);
}

uint32_t CLobbyCore::GetGameCfg(uint32_t a1, uint32_t b1, HWND window, GAME_CFG* out)
{
    BusyScope busy(m_busy);
    if (!busy.Taken()) return LR_BUSY;
    if (!out) return MissingRecord();
    CORE_ARGS a = Args(window);
    a.a = a1;
    a.b = b1;
    a.out = out;
    return RunArgs(OP_GET_GAME_CFG, a);
}

uint32_t CLobbyCore::SetPublicCfg(PUBLIC_CFG* cfg, HWND window)
{
    BusyScope busy(m_busy);
    if (!busy.Taken()) return LR_BUSY;
    if (!cfg) return MissingRecord();
    CORE_ARGS a = Args(window);
    a.in = cfg;
    const uint32_t result = RunArgs(OP_SET_PUBLIC_CFG, a);
    if (result == 0 && m_publicCfgObserver)
        m_publicCfgObserver(*cfg);
    return result;
}

uint32_t CLobbyCore::GetPublicCfg(HWND window, PUBLIC_CFG* out)
{
    BusyScope busy(m_busy);
    if (!busy.Taken()) return LR_BUSY;
    if (!out) return MissingRecord();
    CORE_ARGS a = Args(window);
    a.out = out;
    return RunArgs(OP_GET_PUBLIC_CFG, a);
}

uint32_t CLobbyCore::AddToPlayerList(uint32_t clear, uint32_t listType, const uint64_t* ids,
                                     uint32_t count, HWND window)
{
    BusyScope busy(m_busy);
    if (!busy.Taken()) return LR_BUSY;
    CORE_ARGS a = Args(window);
    a.a = clear;
    a.b = listType;
    a.c = count;
    a.in = const_cast<uint64_t*>(ids);
    return RunArgs(OP_ADD_TO_PLAYER_LIST, a);
}

uint32_t CLobbyCore::AddToPlayerList2(uint32_t kind, uint32_t b1, uint32_t listType,
                                      PLAYER_LIST_ENTRY* out, HWND window)
{
    BusyScope busy(m_busy);
    if (!busy.Taken()) return LR_BUSY;
    if (!out) return MissingRecord();
    CORE_ARGS a = Args(window);
    a.a = kind;
    a.b = b1;
    a.c = listType;
    a.out = out;
    return RunArgs(OP_ADD_TO_PLAYER_LIST2, a);
}

uint32_t CLobbyCore::DeleteFromPlayerList(const uint64_t* ids, uint32_t count, HWND window)
{
    BusyScope busy(m_busy);
    if (!busy.Taken()) return LR_BUSY;
    CORE_ARGS a = Args(window);
    a.a = count;
    a.in = const_cast<uint64_t*>(ids);
    return RunArgs(OP_DELETE_FROM_PLAYER_LIST, a);
}

// ---- Wait slots ----

#define LOBBY_DEFINE_WINDOW_SLOT(name)                              \
    int CLobbyCore::name(uint32_t parameter)                        \
    {                                                               \
        return static_cast<int>(AskStillWanted(WindowOf(parameter))); \
    }
LOBBY_WINDOW_SLOTS(LOBBY_DEFINE_WINDOW_SLOT)
#undef LOBBY_DEFINE_WINDOW_SLOT
