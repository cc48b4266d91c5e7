/*
 * Carries a lobby request from the calling window to the library and brings its outcome back as an
 * LR_ code. RunRequest packs window, opcode and arguments for a worker thread, where Run leads to
 * Dispatch. Dispatch first resets the connection if an earlier call was given up, then RunOpcode
 * picks the body by opcode and Finish maps its result. The player map and the public settings are
 * shared between threads, so they are read and written here under m_playersLock.
 */
#include "core/lobby/lobby_core.h"

#include <winsock2.h>

#include <new>

#include "core/platform/lobby_events.h"
#include "core/lobby/lobby_internal.h"

using namespace lobby_impl;

CLobbyCore g_core;

namespace {

// How long the destructor lets a refresh worker that outlived its stop
// finish its current library call.
constexpr uint32_t kDestroyWaitMs = kTimeLimit + 2000;

// Library records are handled as raw bytes of fixed length. A field added to or dropped from one
// of these structures has to stop the build here, since at run time the fields after it would be
// read from the wrong offset.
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

}  // namespace

CLobbyCore::CLobbyCore() : m_verifyTimeoutMs(kLoginVerifyTimeoutMs)
{
    memset(&m_loginRecord, 0, sizeof m_loginRecord);
    memset(m_platformUser, 0, sizeof m_platformUser);
    WSADATA data;
    // WSACleanup must pair with a successful WSAStartup, so the outcome is kept for the
    // destructor.
    m_winsock = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

CLobbyCore::~CLobbyCore()
{
    if (m_refreshRun)
        m_refreshRun->cancel = 1;
    // Covers count requests that carry no run of their own; TakeEnumItem looks at this flag just
    // for those.
    m_refreshCancel = 1;
    // A refresh worker that outlived its stop still uses this object: let it
    // end its current call first.
    const DWORD start = GetTickCount();
    while (m_refreshWorkers.load() > 0 && TickDifference(start) < kDestroyWaitMs)
        Sleep(10);
    // The maps and Winsock go last, because a worker ending its call may still use both.
    m_maps.ClearAll();
    if (m_winsock)
        WSACleanup();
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
    if (!request)
        return LR_OK;
    // The periodic refresh makes no call of its own; its enumerations come
    // back through here.
    if (request->opcode == OP_ONLINE_REFRESH)
        return RunRefreshBody(request);
    if (m_resetNeeded && m_connected) {
        // The flag is cleared only after a reset that succeeded. If the reset fails, this request
        // ends with the reset's code and the next one tries again.
        const uint32_t reset = ResetConnection(kTimeLimit, Word(request->notifyWindow));
        if (reset != 0)
            return Finish(reset);
        m_resetNeeded = 0;
    }
    // The worker's entry: an allocation failure of the request answers it.
    return Finish(
        AnswerNoMemory(static_cast<uint32_t>(LR_NO_MEMORY), [&] { return RunOpcode(request); }));
}

uint32_t CLobbyCore::Finish(uint32_t result)
{
    // Mapping comes first because the test below compares LR_ codes, not the library's own.
    const uint32_t mapped = MapNetError(result);
    // The reset is only noted here and left to the next Dispatch, so the window that gave up does
    // not wait for it.
    if ((mapped == LR_CANCELLED || mapped == LR_TIMEOUT) && m_connected)
        m_resetNeeded = 1;
    return mapped;
}

uint32_t CLobbyCore::RunOpcode(CORE_REQUEST* request)
{
    switch (request->opcode) {
    case OP_LOGIN_QUERY_SERVERS:
    case OP_LOGIN_CONNECT: return LoginSequence(request);
    case OP_LOGIN_ONLY: return LoginOnly(static_cast<LOGIN_REQUEST*>(request->args));
    case OP_ENUM:
    case OP_ENUM_ROOMS_EX:
        return RunEnumeration(request->opcode, static_cast<ENUM_REQUEST*>(request->args));
    case OP_ENTER_ROOM: return EnterRoomAndLoadRes(static_cast<ENTER_ROOM_REQUEST*>(request->args));
    default:
        // Opcodes from OP_NONE up answer LR_OK without touching args. Below it args is
        // dereferenced, so such a request must bring a CORE_ARGS.
        if (request->opcode >= OP_NONE)
            return LR_OK;
        return DispatchArgs(request->opcode, *static_cast<CORE_ARGS*>(request->args));
    }
}

// ---- Request methods ----

uint32_t CLobbyCore::RunRequest(HWND window, uint32_t opcode, void* args)
{
    // The request lives in this stack frame, so RunOnWorkerThread must not return while the worker
    // still uses it.
    CORE_REQUEST request{window, opcode, args};
    return RunOnWorkerThread(&request, 0, nullptr);
}

uint32_t CLobbyCore::RunArgs(uint32_t opcode, CORE_ARGS& args)
{
    return RunRequest(args.window, opcode, &args);
}

// ---- State ----

std::map<uint64_t, uint32_t> CLobbyCore::PlayerListCopy() const
{
    // Without the memory for a copy the room session sees an empty list.
    return AnswerNoMemory(std::map<uint64_t, uint32_t>(), [&] {
        // The returned copy is complete before the lock is released, so the caller can walk it
        // without locking.
        CLockHold hold(m_playersLock);
        return m_players;
    });
}

void CLobbyCore::NotePlayerListChange(const uint64_t* ids, uint32_t count, bool added)
{
    if (!ids)
        return;
    // Without memory the map keeps what it had; the platform's list is the truth.
    AnswerNoMemory(false, [&] {
        CLockHold hold(m_playersLock);
        // One hold covers the whole batch. Adding an id already present leaves a single entry, and
        // removing an absent one does nothing.
        for (uint32_t i = 0; i < count; ++i) {
            if (added)
                m_players[ids[i]] = 0;
            else
                m_players.erase(ids[i]);
        }
        return true;
    });
}

PUBLIC_CFG CLobbyCore::PublicCfgCopy() const
{
    CLockHold hold(m_playersLock);
    return m_publicCfg;
}
