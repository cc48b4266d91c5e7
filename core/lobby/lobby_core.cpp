#include "core/lobby/lobby_core.h"

#include <winsock2.h>

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "core/base/bounded_text.h"
#include "core/base/result_codes.h"
#include "core/platform/host_address.h"
#include "core/platform/lobby_events.h"

CLobbyCore g_core;

namespace {

constexpr int32_t kTimeLimit = 15000;
constexpr uint32_t kVerifyResult = 369;  // the platform asks for identity verification
constexpr uint32_t kStopWaitMs = 500;
constexpr uint32_t kRefreshStepMs = 200;
// How long the destructor lets a refresh worker that outlived its stop
// finish its current library call.
constexpr uint32_t kDestroyWaitMs = kTimeLimit + 2000;

static_assert(sizeof(MRL_SERVER_ENTRY) == kLibServerEntrySize, "server entry");
static_assert(sizeof(MRL_PROXY) == sizeof(LIB_PROXY), "proxy record");
static_assert(sizeof(MRL_LOGIN_RECORD) == kLibLoginRecordSize, "login record");
static_assert(sizeof(MRL_LOGIN_RECORD_EX) == kLibLoginRecordExSize, "extended login record");
static_assert(sizeof(MRL_SCHEME_RECORD) == kLibSchemeRecordSize, "scheme record");
static_assert(sizeof(MRL_USER_RECORD) == kLibUserRecordSize, "user record");
static_assert(sizeof(MRL_REGISTER_RECORD) == kLibRegisterRecordSize, "registration record");
static_assert(sizeof(MRL_USER_NAME_RECORD) == kLibUserNameRecordSize, "user-name record");
static_assert(sizeof(MRL_BANK_RECORD) == kLibBankRecordSize, "strongbox record");
static_assert(sizeof(MRL_RESOURCE_RECORD) == kLibResourceRecordSize, "resource record");
static_assert(sizeof(MRL_PUBLIC_RECORD) == kLibPublicCfgRecordSize, "public settings");
static_assert(sizeof(MRL_GAME_CFG_RECORD) == kLibGameCfgRecordSize, "game settings");
static_assert(sizeof(MRL_PLAYER_LIST_ENTRY) == kLibPlayerListEntrySize, "player-list entry");
static_assert(sizeof(MRL_PLAYER_RECORD) == kLibPlayerRecordSize, "player record");
static_assert(sizeof(MRL_GAME_KIND) == kLibGameKindSize, "kind record");
static_assert(sizeof(MRL_GAME_SERVER) == kLibGameServerSize, "server record");
static_assert(sizeof(MRL_GAME_ROOM) == kLibGameRoomSize, "room record");
static_assert(sizeof(MRL_ROOM_COUNT) == kLibRoomCountSize, "room-count item");

template <class T>
T* As(void* bytes)
{
    return static_cast<T*>(bytes);
}

uint32_t Word(HWND window)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
}

uint32_t Word(const void* p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

HWND WindowOf(uint32_t parameter)
{
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(parameter));
}

template <class T>
T* PointerOf(uint32_t word)
{
    return reinterpret_cast<T*>(static_cast<uintptr_t>(word));
}

// A request method given no record to fill or send: a caller's mistake.
// Nothing is asked of the platform.
uint32_t MissingRecord()
{
    assert(!"request record missing");
    return LR_CANCELLED;
}

// The program folder with its trailing backslash; empty when the path does
// not fit.
std::string ProgramFolder()
{
    char path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return std::string();
    char* slash = strrchr(path, '\\');
    if (!slash) return std::string();
    slash[1] = '\0';
    return path;
}

// Entry hosts whose address words point to host texts, as library entries.
bool ResolveHosts(const HOST_PORT* hosts, uint32_t count, std::vector<HOST_PORT>* out)
{
    try {
        out->resize(count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const char* text = PointerOf<const char>(hosts[i].address);
        (*out)[i].address = text ? ResolveHostAddress(text) : INADDR_NONE;
        (*out)[i].port = hosts[i].port;
    }
    return true;
}

// A random start index below `count` (0 for an empty list).
int32_t RandomStart(uint32_t count)
{
    return count == 0 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(rand()) % count);
}

const MRL_PROXY* LibraryProxy(const PROXY_INFO* proxy, LIB_PROXY* storage)
{
    if (!proxy || !ProxyToLibrary(*proxy, storage)) return nullptr;
    return reinterpret_cast<const MRL_PROXY*>(storage);
}

// Entries of a list query as the library counted them, bounded by the
// 128-entry array it filled.
uint32_t ReturnedServers(int32_t count)
{
    if (count <= 0) return 0;
    return static_cast<uint32_t>(count) > kMaxLoginServers ? kMaxLoginServers
                                                           : static_cast<uint32_t>(count);
}

}  // namespace

CLobbyCore::CLobbyCore() : m_verifyTimeoutMs(kLoginVerifyTimeoutMs)
{
    memset(&m_loginRecord, 0, sizeof m_loginRecord);
    memset(m_platformUser, 0, sizeof m_platformUser);
    WSADATA data;
    m_winsock = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

CLobbyCore::~CLobbyCore()
{
    if (m_refreshRun) m_refreshRun->cancel = 1;
    m_refreshCancel = 1;
    if (m_refreshThread) CloseHandle(m_refreshThread);
    // A refresh worker that outlived its stop still uses this object: let it
    // end its current call first.
    const DWORD start = GetTickCount();
    while (m_refreshWorkers.load() > 0 && TickDifference(start) < kDestroyWaitMs) Sleep(10);
    m_maps.ClearAll();
    if (m_winsock) WSACleanup();
}

uint32_t CLobbyCore::Run(void* request)
{
    return Dispatch(static_cast<CORE_REQUEST*>(request));
}

uint32_t CLobbyCore::MapResult(uint32_t code)
{
    return MapNetError(code);
}

// ---- Dispatcher ----

uint32_t CLobbyCore::Dispatch(CORE_REQUEST* request)
{
    if (!request) return LR_OK;
    // The periodic refresh makes no call of its own; its enumerations come
    // back through here.
    if (request->opcode == OP_ONLINE_REFRESH) return RunRefreshBody(request);
    if (m_resetNeeded && m_connected) {
        const uint32_t reset = ResetConnection(kTimeLimit, Word(request->notifyWindow));
        if (reset != 0) return Finish(reset);
        m_resetNeeded = 0;
    }
    return Finish(RunOpcode(request));
}

uint32_t CLobbyCore::Finish(uint32_t result)
{
    const uint32_t mapped = MapNetError(result);
    if ((mapped == LR_CANCELLED || mapped == LR_TIMEOUT) && m_connected) m_resetNeeded = 1;
    return mapped;
}

uint32_t CLobbyCore::RunOpcode(CORE_REQUEST* request)
{
    switch (request->opcode) {
    case OP_LOGIN_QUERY_SERVERS:
    case OP_LOGIN_CONNECT:
        return LoginSequence(request);
    case OP_LOGIN_ONLY:
        return LoginOnly(static_cast<LOGIN_REQUEST*>(request->args));
    case OP_ENUM:
    case OP_ENUM_ROOMS_EX:
        return RunEnumeration(request->opcode, static_cast<ENUM_REQUEST*>(request->args));
    case OP_ENTER_ROOM:
        return EnterRoomAndLoadRes(static_cast<ENTER_ROOM_REQUEST*>(request->args));
    default:
        if (request->opcode >= OP_NONE) return LR_OK;
        return DispatchArgs(request->opcode, *static_cast<CORE_ARGS*>(request->args));
    }
}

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

// ---- Connect and log in ----

uint32_t CLobbyCore::LoginSequence(CORE_REQUEST* request)
{
    auto* q = static_cast<LOGIN_REQUEST*>(request->args);
    int32_t ownFlag = 0;
    int32_t* refresh = q->refreshFlag ? q->refreshFlag : &ownFlag;
    bool query = request->opcode == OP_LOGIN_QUERY_SERVERS;
    for (;;) {
        if (query) {
            const uint32_t r = QueryLoginServers(q);
            if (r != 0) return r;
        }
        const uint32_t r = ConnectLoginServer(q);
        if (r == 0) break;
        if (*refresh != 0) return r;
        // A stale list: query it afresh once and connect to the new one.
        *refresh = 1;
        query = true;
    }
    m_connected = 1;
    m_resetNeeded = 0;  // a fresh connection needs no reset
    return LoginOnly(q);
}

uint32_t CLobbyCore::QueryLoginServers(LOGIN_REQUEST* q)
{
    std::vector<HOST_PORT> hosts;
    if (!ResolveHosts(q->hosts, q->hosts ? q->hostCount : 0, &hosts)) return LR_NO_MEMORY;
    LIB_PROXY proxyStorage;
    const MRL_PROXY* proxy = LibraryProxy(q->proxy, &proxyStorage);
    srand(static_cast<unsigned>(time(nullptr)));
    int32_t start = RandomStart(static_cast<uint32_t>(hosts.size()));
    std::unique_ptr<MRL_SERVER_ENTRY[]> entries(new (std::nothrow) MRL_SERVER_ENTRY[kMaxLoginServers]);
    if (!entries) return LR_NO_MEMORY;
    memset(entries.get(), 0, sizeof(MRL_SERVER_ENTRY) * kMaxLoginServers);
    int32_t count = kMaxLoginServers;
    const uint32_t r = GetServerAddr(hosts.data(), static_cast<uint32_t>(hosts.size()), &start, 0, proxy,
                                     kTimeLimit, Word(q), entries.get(), &count);
    if (r != 0) return r;
    const uint32_t returned = ReturnedServers(count);
    const int32_t capacity = q->serverCount ? *q->serverCount : 0;
    if (capacity < 0 || static_cast<uint32_t>(capacity) < returned || (!q->servers && returned > 0)) {
        if (q->serverCount) *q->serverCount = static_cast<int32_t>(returned);
        return LR_BUFFER_TOO_SMALL;
    }
    ServersFromLibrary(reinterpret_cast<const uint8_t*>(entries.get()), returned, q->servers, returned);
    *q->serverCount = static_cast<int32_t>(returned);
    return LR_OK;
}

uint32_t CLobbyCore::ConnectLoginServer(LOGIN_REQUEST* q)
{
    const int32_t count = (q->serverCount && q->servers) ? *q->serverCount : 0;
    std::vector<HOST_PORT> hosts;
    try {
        hosts.resize(count > 0 ? static_cast<size_t>(count) : 0);
    } catch (const std::bad_alloc&) {
        return LR_NO_MEMORY;
    }
    for (size_t i = 0; i < hosts.size(); ++i) {
        hosts[i].address = q->servers[i].address;
        hosts[i].port = q->servers[i].port;
    }
    LIB_PROXY proxyStorage;
    const MRL_PROXY* proxy = LibraryProxy(q->proxy, &proxyStorage);
    return ConnectToServerEx(hosts.data(), static_cast<uint32_t>(hosts.size()), q->serverIndex, proxy,
                             kTimeLimit, Word(q));
}

uint32_t CLobbyCore::LoginOnly(LOGIN_REQUEST* q)
{
    const char* userText = q->user ? q->user : "";
    int64_t id = 0;
    uint32_t kind;
    const void* user;
    if (q->loginKind == 1) {
        kind = 2;
        user = userText;
    } else {
        kind = 1;
        id = strtoll(userText, nullptr, 10);
        user = &id;
    }
    const char* password = q->password ? q->password : "";
    const uint32_t w = Word(q);
    uint32_t r = CNetCallSink::Login(kind, user, password, kTimeLimit, w);
    if (r != 0) {
        Disconnect();
        return r;
    }
    uint8_t challenge[8] = {};
    r = LoginWithHostInfo(kind, user, password, kTimeLimit, w, challenge);
    if (r == 0) return LR_OK;
    if (r != kVerifyResult || !IsWindow(q->notifyWindow)) {
        CNetCallSink::Logout(0, 0);
        Disconnect();
        return r;
    }
    LOGIN_VERIFY_BLOCK block;
    memset(&block, 0, sizeof block);
    memcpy(block.challenge, challenge, sizeof block.challenge);
    LRESULT answer = 0;
    if (!SendLoginVerify(q->notifyWindow, &block, &answer, m_verifyTimeoutMs)) {
        SendLobbyEvent(q->notifyWindow, LEK_LOGIN_STEP, LOGIN_STEP_VERIFY_GONE, 0);
        CNetCallSink::Logout(0, 0);
        Disconnect();
        return LR_TIMEOUT;
    }
    if (answer == 0) {
        CNetCallSink::Logout(0, 0);
        Disconnect();
        return LR_CANCELLED;
    }
    uint8_t reply[8];
    memcpy(reply, block.answer, sizeof reply);
    char code[32] = {};
    CopyBoundedText(code, sizeof code, block.code, sizeof block.code);
    r = LoginWithSecurityInfo(kind, user, password, reply, code, kTimeLimit, w);
    if (r != 0) {
        CNetCallSink::Logout(0, 0);
        Disconnect();
    }
    return r;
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

uint32_t CLobbyCore::RunRequest(HWND window, uint32_t opcode, void* args)
{
    CORE_REQUEST request{window, opcode, args};
    return RunOnWorkerThread(&request, 0, nullptr);
}

uint32_t CLobbyCore::RunArgs(uint32_t opcode, CORE_ARGS& args)
{
    return RunRequest(args.window, opcode, &args);
}

namespace {

// Guarded requests: LR_BUSY when another runs, busy held for the call.
class BusyScope {
public:
    explicit BusyScope(uint32_t& busy) : m_busy(busy), m_taken(busy == 0)
    {
        if (m_taken) m_busy = 1;
    }
    ~BusyScope()
    {
        if (m_taken) m_busy = 0;
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    bool Taken() const { return m_taken; }

private:
    uint32_t& m_busy;
    bool m_taken;
};

CORE_ARGS Args(HWND window)
{
    CORE_ARGS a;
    memset(&a, 0, sizeof a);
    a.window = window;
    return a;
}

}  // namespace

uint32_t CLobbyCore::Login(LOGIN_REQUEST* request)
{
    if (m_busy) return LR_BUSY;
    if (m_loggedIn) return LR_ALREADY_LOGGED_IN;
    if (!request) return MissingRecord();
    m_busy = 1;
    m_activeLogin = request;
    const uint32_t opcode =
        (request->refreshFlag && *request->refreshFlag != 0) ? OP_LOGIN_QUERY_SERVERS : OP_LOGIN_CONNECT;
    const uint32_t r = RunRequest(request->notifyWindow, opcode, request);
    m_activeLogin = nullptr;
    m_busy = 0;
    if (r != 0) {
        m_connected = 0;
        m_loggedIn = 0;
        return r;
    }
    m_loggedIn = 1;
    return LR_OK;
}

void CLobbyCore::Logout(HWND window)
{
    if (m_busy || !m_loggedIn) return;
    m_loggedIn = 0;
    m_busy = 1;
    StopOnlineRefresh();
    CORE_ARGS a = Args(window);
    RunArgs(OP_LOGOUT, a);
    Disconnect();
    m_connected = 0;
    m_resetNeeded = 0;
    FreeKinds();
    FreeServers();
    FreeRooms();
    m_busy = 0;
}

uint32_t CLobbyCore::RequestLogout(HWND window)
{
    CORE_ARGS a = Args(window);
    return RunArgs(OP_LOGOUT, a);
}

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

std::map<uint64_t, uint32_t> CLobbyCore::PlayerListCopy() const
{
    std::lock_guard<std::mutex> hold(m_playersLock);
    return m_players;
}

void CLobbyCore::NotePlayerListChange(const uint64_t* ids, uint32_t count, bool added)
{
    if (!ids)
        return;
    std::lock_guard<std::mutex> hold(m_playersLock);
    for (uint32_t i = 0; i < count; ++i) {
        if (!added) {
            m_players.erase(ids[i]);
            continue;
        }
        try {
            m_players[ids[i]] = 0;
        } catch (const std::bad_alloc&) {
            return;  // the map keeps what it had; the platform's list is the truth
        }
    }
}

PUBLIC_CFG CLobbyCore::PublicCfgCopy() const
{
    std::lock_guard<std::mutex> hold(m_playersLock);
    return m_publicCfg;
}

// ---- Wait slots ----

int CLobbyCore::AskLoginStep(uint32_t parameter, uint16_t code)
{
    const auto* q = PointerOf<const LOGIN_REQUEST>(parameter);
    if (!q) return 1;
    return static_cast<int>(SendLobbyEvent(q->notifyWindow, LEK_LOGIN_STEP, code, 0));
}

int CLobbyCore::OnGetServerAddrPending(uint32_t parameter)
{
    // The login passes its request; the requests before login their window.
    if (parameter != 0 && PointerOf<LOGIN_REQUEST>(parameter) == m_activeLogin.load()) {
        return AskLoginStep(parameter, LOGIN_STEP_SERVER_LIST);
    }
    return static_cast<int>(AskStillWanted(WindowOf(parameter)));
}

int CLobbyCore::OnConnectToServerExPending(uint32_t parameter)
{
    return AskLoginStep(parameter, LOGIN_STEP_CONNECT);
}

int CLobbyCore::OnLoginPending(uint32_t parameter)
{
    return AskLoginStep(parameter, LOGIN_STEP_LOGIN);
}

int CLobbyCore::OnLoginWithHostInfoPending(uint32_t parameter)
{
    return OnLoginPending(parameter);
}

int CLobbyCore::OnLoginWithSecurityInfoPending(uint32_t parameter)
{
    return OnLoginPending(parameter);
}

int CLobbyCore::OnLoginVerifyExtraPending(uint32_t parameter)
{
    return OnLoginPending(parameter);
}

int CLobbyCore::OnGetPlayerOnlinesPending(uint32_t)
{
    return m_refreshCancel ? 0 : 1;
}

#define LOBBY_DEFINE_WINDOW_SLOT(name)                              \
    int CLobbyCore::name(uint32_t parameter)                        \
    {                                                               \
        return static_cast<int>(AskStillWanted(WindowOf(parameter))); \
    }
LOBBY_WINDOW_SLOTS(LOBBY_DEFINE_WINDOW_SLOT)
#undef LOBBY_DEFINE_WINDOW_SLOT

bool CLobbyCore::RunCancelled(const RefreshRun* run)
{
    return run && run->cancel.load() != 0;
}

int CLobbyCore::OnEnumItem(uint32_t kind, const void* item, uint32_t parameter)
{
    auto* e = PointerOf<ENUM_REQUEST>(parameter);
    if (!e) return 1;
    const bool waiting = item == NET_ENUM_WAITING;
    if (kind == ENUM_ROOM_COUNTS) {
        if (RunCancelled(static_cast<const RefreshRun*>(e->refreshRun)) ||
            (!e->refreshRun && m_refreshCancel)) {
            return 0;
        }
        if (waiting) return IsWindow(e->askWindow) ? static_cast<int>(AskStillWantedBriefly(e->askWindow)) : 1;
        if (!item || !IsWindow(e->countWindow)) return 1;
        ONLINE_COUNT record;
        switch (m_maps.AddRoomCount(static_cast<const uint8_t*>(item), &record)) {
        case CGameListMaps::COUNT_IGNORED:
            return 1;
        case CGameListMaps::COUNT_NO_MEMORY:
            e->status = LR_NO_MEMORY;
            return 0;
        case CGameListMaps::COUNT_STORED:
            break;
        }
        // The maps are not held while the count window handles the record.
        SendMessageA(e->countWindow, WM_LOBBY_EVENT, LobbyEventParam(LEK_ONLINE_COUNTS, GAME_LIST_COUNT),
                     reinterpret_cast<LPARAM>(&record));
        return 1;
    }
    if (kind != ENUM_GAME_KINDS && kind != ENUM_GAME_SERVERS && kind != ENUM_PLAYER_LIST &&
        kind != ENUM_GAME_ROOMS && kind != ENUM_PLAYER_DETAILS) {
        return 1;
    }
    if (waiting) return IsWindow(e->askWindow) ? static_cast<int>(AskStillWanted(e->askWindow)) : 1;
    if (!item) return 1;
    const auto* bytes = static_cast<const uint8_t*>(item);
    try {
        switch (kind) {
        case ENUM_GAME_KINDS:
            if (!m_maps.AddKind(bytes)) throw std::bad_alloc();
            break;
        case ENUM_GAME_SERVERS:
            static_cast<std::vector<RecordBytes>*>(e->output)->emplace_back(bytes, bytes + kLibGameServerSize);
            break;
        case ENUM_GAME_ROOMS:
            static_cast<std::vector<RecordBytes>*>(e->output)->emplace_back(bytes, bytes + kLibGameRoomSize);
            break;
        case ENUM_PLAYER_LIST:
            static_cast<std::vector<uint64_t>*>(e->output)->push_back(ReadU64(bytes, 8));
            break;
        case ENUM_PLAYER_DETAILS:
            static_cast<std::vector<RecordBytes>*>(e->output)->emplace_back(bytes, bytes + kLibPlayerRecordSize);
            break;
        }
    } catch (const std::bad_alloc&) {
        e->status = LR_NO_MEMORY;
        return 0;
    }
    return 1;
}

// ---- Enumerations ----

uint32_t CLobbyCore::RunEnumeration(uint32_t opcode, ENUM_REQUEST* e)
{
    const uint32_t p = Word(e);
    uint32_t r = 0;
    if (opcode == OP_ENUM_ROOMS_EX) {
        r = EnumGameRoom2Ex(e->secondId, e->id, kTimeLimit, p);
    } else {
        switch (e->kind) {
        case ENUM_GAME_KINDS: r = EnumGameKind(2, 0, kTimeLimit, p); break;
        case ENUM_GAME_SERVERS: r = EnumGameServer(e->id, kTimeLimit, p); break;
        case ENUM_ROOM_COUNTS: r = EnumRoomPlayers(1, 0, kTimeLimit, p); break;
        case ENUM_PLAYER_LIST: r = CNetCallSink::EnumPlayerList(e->id, kTimeLimit, p); break;
        case ENUM_GAME_ROOMS: r = EnumGameRoom(e->id, kTimeLimit, p); break;
        case ENUM_PLAYER_DETAILS: r = CNetCallSink::EnumPlayerList2(e->id, kTimeLimit, p); break;
        default: r = 0; break;  // kind 3 and unknown kinds: nothing
        }
    }
    if (r != 0 && e->status == LR_NO_MEMORY) return LR_NO_MEMORY;
    return r;
}

namespace {

ENUM_REQUEST EnumRequest(HWND askWindow, uint32_t kind, uint32_t id, void* output)
{
    ENUM_REQUEST e;
    memset(&e, 0, sizeof e);
    e.askWindow = askWindow;
    e.kind = kind;
    e.id = id;
    e.output = output;
    return e;
}

}  // namespace

uint32_t CLobbyCore::EnumGameKinds(HWND window, GAME_KIND_LIST* out)
{
    BusyScope busy(m_busy);
    if (!busy.Taken()) return LR_BUSY;
    if (!out) return MissingRecord();
    FreeKinds();
    ENUM_REQUEST e = EnumRequest(window, ENUM_GAME_KINDS, 0, nullptr);
    const uint32_t r = RunRequest(window, OP_ENUM, &e);
    if (r != 0) {
        FreeKinds();
        return r;
    }
    return m_maps.BuildKindEntries(ProgramFolder().c_str(), out);
}

uint32_t CLobbyCore::EnumGameServers(uint32_t kindId, HWND window, GAME_SERVER_LIST* out)
{
    BusyScope busy(m_busy);
    if (!busy.Taken()) return LR_BUSY;
    if (!out) return MissingRecord();
    std::vector<RecordBytes> servers;
    ENUM_REQUEST e = EnumRequest(nullptr, ENUM_GAME_SERVERS, kindId, &servers);
    uint32_t r = RunRequest(window, OP_ENUM, &e);
    if (r != 0) {
        if (out->entries) out->entries = nullptr;
        return r;
    }
    if (servers.empty()) {
        *out = GAME_SERVER_LIST{0, nullptr};
        return LR_OK;
    }
    auto* entries = static_cast<GAME_SERVER_ENTRY*>(calloc(servers.size(), sizeof(GAME_SERVER_ENTRY)));
    if (!entries) return LR_NO_MEMORY;
    for (size_t i = 0; i < servers.size(); ++i) {
        const uint8_t* s = servers[i].data();
        ServerEntryFromLibrary(s, m_maps.RefreshServer(s), &entries[i]);
        r = EnumGameRooms(entries[i].serverId, window, &entries[i].rooms);
        if (r != 0) {
            for (size_t j = 0; j < i; ++j) free(entries[j].rooms.entries);
            free(entries);
            out->entries = nullptr;
            return r;
        }
    }
    *out = GAME_SERVER_LIST{static_cast<uint32_t>(servers.size()), entries};
    return LR_OK;
}

uint32_t CLobbyCore::EnumServerGroups(uint32_t kindId, HWND window, SERVER_GROUP_LIST* out)
{
    BusyScope busy(m_busy);
    if (!busy.Taken()) return LR_BUSY;
    if (!out) return MissingRecord();
    std::vector<RecordBytes> servers;
    ENUM_REQUEST e = EnumRequest(nullptr, ENUM_GAME_SERVERS, kindId, &servers);
    const uint32_t r = RunRequest(window, OP_ENUM, &e);
    if (r != 0) return r;
    return m_maps.BuildServerGroups(kindId, servers, out);
}

uint32_t CLobbyCore::EnumGameRooms(uint32_t serverId, HWND window, GAME_ROOM_LIST* out)
{
    if (!out) return MissingRecord();
    std::vector<RecordBytes> rooms;
    ENUM_REQUEST e = EnumRequest(nullptr, ENUM_GAME_ROOMS, serverId, &rooms);
    const uint32_t r = RunRequest(window, OP_ENUM, &e);
    if (r != 0) return r;
    return m_maps.BuildRoomEntries(rooms, out);
}

uint32_t CLobbyCore::EnumGameRoomsEx(uint32_t secondId, uint32_t id, HWND window, GAME_ROOM_LIST* out)
{
    if (!out) return MissingRecord();
    std::vector<RecordBytes> rooms;
    ENUM_REQUEST e = EnumRequest(nullptr, ENUM_GAME_ROOMS, id, &rooms);
    e.secondId = secondId;
    const uint32_t r = RunRequest(window, OP_ENUM_ROOMS_EX, &e);
    if (r != 0) return r;
    return m_maps.BuildRoomEntries(rooms, out);
}

uint32_t CLobbyCore::EnumPlayerList(uint32_t listType, HWND window, PLAYER_ID_LIST* out)
{
    BusyScope busy(m_busy);
    if (!busy.Taken()) return LR_BUSY;
    if (!out) return MissingRecord();
    std::vector<uint64_t> ids;
    ENUM_REQUEST e = EnumRequest(window, ENUM_PLAYER_LIST, listType, &ids);
    const uint32_t r = RunRequest(window, OP_ENUM, &e);
    if (r != 0) return r;
    uint64_t* array = nullptr;
    if (!ids.empty()) {
        array = new (std::nothrow) uint64_t[ids.size()];
        if (!array) return LR_NO_MEMORY;
        memcpy(array, ids.data(), ids.size() * sizeof(uint64_t));
    }
    try {
        std::lock_guard<std::mutex> hold(m_playersLock);
        m_players.clear();
        for (uint64_t id : ids) m_players[id] = 0;
    } catch (const std::bad_alloc&) {
        delete[] array;
        return LR_NO_MEMORY;
    }
    *out = PLAYER_ID_LIST{static_cast<uint32_t>(ids.size()), array};
    return LR_OK;
}

uint32_t CLobbyCore::EnumPlayerList2(uint32_t listType, HWND window, PLAYER_LIST* out)
{
    BusyScope busy(m_busy);
    if (!busy.Taken()) return LR_BUSY;
    if (!out) return MissingRecord();
    std::vector<RecordBytes> records;
    ENUM_REQUEST e = EnumRequest(window, ENUM_PLAYER_DETAILS, listType, &records);
    const uint32_t r = RunRequest(window, OP_ENUM, &e);
    if (r != 0) return r;
    PLAYER_LIST_ENTRY* array = nullptr;
    if (!records.empty()) {
        array = new (std::nothrow) PLAYER_LIST_ENTRY[records.size()];
        if (!array) return LR_NO_MEMORY;
        for (size_t i = 0; i < records.size(); ++i) PlayerEntryFromLibrary(records[i].data(), &array[i]);
    }
    try {
        std::lock_guard<std::mutex> hold(m_playersLock);
        m_players.clear();
        for (size_t i = 0; i < records.size(); ++i) m_players[array[i].playerId] = 0;
    } catch (const std::bad_alloc&) {
        delete[] array;
        return LR_NO_MEMORY;
    }
    *out = PLAYER_LIST{static_cast<uint32_t>(records.size()), array};
    return LR_OK;
}

std::string CLobbyCore::GetServerName(uint32_t serverId, uint32_t* kindId) const
{
    return m_maps.ServerName(serverId, kindId);
}

std::string CLobbyCore::GetKindName(uint32_t kindId) const
{
    return m_maps.KindName(kindId);
}

void CLobbyCore::FreeKinds()
{
    m_maps.ClearKinds();
}

void CLobbyCore::FreeServers()
{
    m_maps.ClearServers();
}

void CLobbyCore::FreeRooms()
{
    m_maps.ClearRooms();
}

// ---- Online refresh ----

uint32_t CLobbyCore::RefreshOnlineCounts(HWND countWindow, HWND waitWindow)
{
    return RefreshOnce(countWindow, waitWindow, nullptr);
}

uint32_t CLobbyCore::RefreshOnce(HWND countWindow, HWND waitWindow, RefreshRun* run)
{
    m_maps.ResetCounts();
    ENUM_REQUEST e = EnumRequest(waitWindow, ENUM_ROOM_COUNTS, 0, nullptr);
    e.countWindow = countWindow;
    e.refreshRun = run;
    CORE_REQUEST request{waitWindow, OP_ENUM, &e};
    uint32_t r = IsWindow(waitWindow) ? RunOnWorkerThread(&request, 0, nullptr) : Dispatch(&request);
    if (r == 0) {
        // The summary is a copy: the maps are not held while windows answer.
        std::vector<ONLINE_COUNT> records;
        if (!m_maps.BuildSummary(&records)) r = LR_NO_MEMORY;
        for (size_t i = 0; r == 0 && i < records.size(); ++i) {
            if (RunCancelled(run)) {
                r = LR_CANCELLED;
                break;
            }
            const LRESULT go = SendMessageA(countWindow, WM_LOBBY_EVENT,
                                            LobbyEventParam(LEK_ONLINE_COUNTS, GAME_LIST_COUNT),
                                            reinterpret_cast<LPARAM>(&records[i]));
            if (go == 0) r = LR_CANCELLED;
        }
    }
    SendMessageA(countWindow, WM_LOBBY_EVENT, LobbyEventParam(LEK_ONLINE_COUNTS, GAME_LIST_END), 0);
    return r;
}

uint32_t CLobbyCore::StartOnlineRefresh(HWND countWindow, HWND waitWindow)
{
    // One periodic refresh at a time.
    StopOnlineRefresh();
    m_refreshCancel = 0;
    std::shared_ptr<RefreshRun> run;
    try {
        run = std::make_shared<RefreshRun>();
    } catch (const std::bad_alloc&) {
        return LR_NO_MEMORY;
    }
    // Kept before the first refresh, so that a logout while it runs (from a
    // window's handler) stops it and no worker starts after it.
    m_refreshRun = run;
    uint32_t r = RefreshOnce(countWindow, waitWindow, run.get());
    if (r == 0 && RunCancelled(run.get())) r = LR_CANCELLED;
    if (r != 0) {
        if (m_refreshRun == run) m_refreshRun.reset();
        return r;
    }

    auto* args = new (std::nothrow) RefreshArgs{countWindow, run};
    auto* request = new (std::nothrow) CORE_REQUEST{countWindow, OP_ONLINE_REFRESH, args};
    if (!args || !request) {
        delete args;
        delete request;
        return LR_NO_MEMORY;
    }
    ++m_refreshWorkers;
    HANDLE thread = nullptr;
    r = RunOnWorkerThread(request, 1, &thread);
    if (r != 0) {
        --m_refreshWorkers;
        delete args;
        delete request;
        return r;
    }
    m_refreshThread = thread;
    m_refreshRun = run;
    return LR_OK;
}

uint32_t CLobbyCore::RunRefreshBody(CORE_REQUEST* request)
{
    auto* args = static_cast<RefreshArgs*>(request->args);
    const uint32_t interval = m_refreshInterval.load();
    if (interval != 0 && args) {
        DWORD last = GetTickCount();
        // Cancel is looked at on every turn, so that a short interval cannot
        // keep a stopped refresh going.
        while (!RunCancelled(args->run.get())) {
            if (TickDifference(last) >= interval) {
                RefreshOnce(args->countWindow, nullptr, args->run.get());
                last = GetTickCount();
            } else {
                Sleep(kRefreshStepMs);
            }
        }
    }
    delete args;
    delete request;
    --m_refreshWorkers;
    return LR_OK;
}

void CLobbyCore::StopOnlineRefresh()
{
    if (!m_refreshThread && !m_refreshRun) return;
    m_refreshCancel = 1;
    if (m_refreshRun) m_refreshRun->cancel = 1;
    if (m_refreshThread) {
        WaitPumpingMessages(1, &m_refreshThread, FALSE, kStopWaitMs, QS_ALLINPUT, nullptr, 0);
        // The worker may still be in a library call; it holds its own run
        // and touches nothing but the locked maps from here on.
        CloseHandle(m_refreshThread);
        m_refreshThread = nullptr;
    }
    m_refreshRun.reset();
}
