/*
 * Logs the lobby in and out and answers the platform library while it waits for those calls. Login
 * hands the request record to RunRequest; LoginSequence then finds servers if needed, connects and
 * passes on to LoginOnly, which may ask the notify window for an identity check. The record's
 * address travels through the server, connect and login calls as their wait parameter, so the
 * slots at the end can find the window to ask. m_busy keeps logins, logouts and guarded requests
 * apart, while m_connected and m_loggedIn follow the outcome.
 */
#include "core/lobby/lobby_core.h"

#include <ctime>
#include <memory>

#include "core/platform/lobby_events.h"
#include "core/lobby/lobby_internal.h"

using namespace lobby_impl;

namespace {

constexpr uint32_t kVerifyResult = 369;  // the platform asks for identity verification

}  // namespace

// ---- Connect and log in ----

uint32_t CLobbyCore::LoginSequence(CORE_REQUEST* request)
{
    auto* q = static_cast<LOGIN_REQUEST*>(request->args);
    int32_t ownFlag = 0;
    // A caller without a flag gets a local one that starts at 0, so it too has one retry with a
    // fresh list.
    int32_t* refresh = q->refreshFlag ? q->refreshFlag : &ownFlag;
    bool query = request->opcode == OP_LOGIN_QUERY_SERVERS;
    for (;;) {
        if (query) {
            const uint32_t r = QueryLoginServers(q);
            if (r != 0)
                return r;
        }
        const uint32_t r = ConnectLoginServer(q);
        if (r == 0)
            break;
        // The flag bounds the loop. Starting at 0, a failed connect sets it to 1, queries and
        // connects again, and a second failure returns here. Starting at 1, the list has just been
        // queried, so the first failure is final.
        if (*refresh != 0)
            return r;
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
    ResolveHosts(q->hosts, q->hosts ? q->hostCount : 0, &hosts);
    LIB_PROXY proxyStorage;
    const MRL_PROXY* proxy = LibraryProxy(q->proxy, &proxyStorage);
    srand(static_cast<unsigned>(time(nullptr)));
    int32_t start = RandomStart(static_cast<uint32_t>(hosts.size()));
    std::unique_ptr<MRL_SERVER_ENTRY[]> entries(new MRL_SERVER_ENTRY[kMaxLoginServers]());
    int32_t count = kMaxLoginServers;
    const uint32_t r = GetServerAddr(hosts.data(), static_cast<uint32_t>(hosts.size()), &start, 0,
                                     proxy, kTimeLimit, Word(q), entries.get(), &count);
    if (r != 0)
        return r;
    const uint32_t returned = ReturnedServers(count);
    const int32_t capacity = q->serverCount ? *q->serverCount : 0;
    // *serverCount is the room on entry and the number found on return. With room for 10 and 12
    // servers returned, nothing is copied, 12 is written back and the caller gets
    // LR_BUFFER_TOO_SMALL.
    if (capacity < 0 || static_cast<uint32_t>(capacity) < returned ||
        (!q->servers && returned > 0)) {
        if (q->serverCount)
            *q->serverCount = static_cast<int32_t>(returned);
        return LR_BUFFER_TOO_SMALL;
    }
    ServersFromLibrary(reinterpret_cast<const uint8_t*>(entries.get()), returned, q->servers,
                       returned);
    *q->serverCount = static_cast<int32_t>(returned);
    return LR_OK;
}

uint32_t CLobbyCore::ConnectLoginServer(LOGIN_REQUEST* q)
{
    const int32_t count = (q->serverCount && q->servers) ? *q->serverCount : 0;
    std::vector<HOST_PORT> hosts(count > 0 ? static_cast<size_t>(count) : 0);
    for (size_t i = 0; i < hosts.size(); ++i) {
        hosts[i].address = q->servers[i].address;
        hosts[i].port = q->servers[i].port;
    }
    LIB_PROXY proxyStorage;
    const MRL_PROXY* proxy = LibraryProxy(q->proxy, &proxyStorage);
    return ConnectToServerEx(hosts.data(), static_cast<uint32_t>(hosts.size()), q->serverIndex,
                             proxy, kTimeLimit, Word(q));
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
        // A loginKind other than 1 sends the text as a decimal number; strtoll gives 0 for text
        // that does not start with one.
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
    if (r == 0)
        return LR_OK;
    // The first login step has succeeded by now, so each failure from here on logs out before it
    // disconnects; a failure of that first step only disconnects. Verification needs both the
    // library's request for it and a living window to ask.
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
    // A window that answers 0 declines the verification, which ends as LR_CANCELLED and not as the
    // LR_TIMEOUT of a question that got no answer.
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

uint32_t CLobbyCore::Login(LOGIN_REQUEST* request)
{
    if (m_busy)
        return LR_BUSY;
    if (m_loggedIn)
        return LR_ALREADY_LOGGED_IN;
    if (!request)
        return MissingRecord();
    m_busy = 1;
    // Set before the request runs, because OnGetServerAddrPending compares its parameter with this
    // pointer to tell a login from a plain window.
    m_activeLogin = request;
    const uint32_t opcode = (request->refreshFlag && *request->refreshFlag != 0)
        ? OP_LOGIN_QUERY_SERVERS
        : OP_LOGIN_CONNECT;
    const uint32_t r = RunRequest(request->notifyWindow, opcode, request);
    m_activeLogin = nullptr;
    m_busy = 0;
    if (r != 0) {
        // LoginSequence may have set m_connected before the login step itself failed.
        m_connected = 0;
        m_loggedIn = 0;
        return r;
    }
    m_loggedIn = 1;
    return LR_OK;
}

void CLobbyCore::Logout(HWND window)
{
    if (m_busy || !m_loggedIn)
        return;
    // Cleared before anything else, so that a second Logout from a message handler returns at
    // once: StopOnlineRefresh pumps messages while it waits for its worker.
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

// ---- Wait slots of the login ----

int CLobbyCore::AskLoginStep(uint32_t parameter, uint16_t code)
{
    const auto* q = PointerOf<const LOGIN_REQUEST>(parameter);
    // Without a record there is no window to ask, and 1 lets the wait go on.
    if (!q)
        return 1;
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
