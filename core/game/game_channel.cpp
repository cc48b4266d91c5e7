/*
 * Starts a game process, hands it a port and a key seed through a named shared block, and
 * exchanges framed messages with it over a loopback TCP connection. LaunchGameProcess yields a
 * GAME_CONN; StartChannelThreads then adds a reader that queues whole frames and a dispatcher that
 * passes them to the handler, so a slow handler does not hold up reading. The two threads share
 * the queue and channelEnded under queueLock, and sendLock puts sends in sequence. Both threads
 * must have ended before the queue and events they use are freed, which is the order
 * StopChannelThreads keeps.
 */
#include "core/game/game_channel.h"

#include "compat/socket_handle.h"

#include <iphlpapi.h>
#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

// A replacement must return memory that free can release, because queued blocks are given back
// with free; a null answer ends the channel.
void* (*g_gameChannelBlockAlloc)(size_t size) = malloc;

namespace {

bool EnsureWinsock()
{
    // Initialised once, even when several threads call at the same time; a failed start is
    // remembered, so later calls fail as well.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

bool ProcessEnded(HANDLE process)
{
    return process && WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
}

// Waits until the socket can be read (or accepted from) or written.
// 0 when ready; -1 with the last socket error set otherwise.
int WaitSocket(SOCKET s, bool forWrite, GAME_KEEP_GOING keepGoing, void* arg, uint32_t timeout)
{
    const DWORD start = GetTickCount();
    for (;;) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(s, &set);
        timeval poll = {0, 100};
        const int n = forWrite ? select(0, nullptr, &set, nullptr, &poll)
                               : select(0, &set, nullptr, nullptr, &poll);
        if (n == SOCKET_ERROR)
            return -1;
        if (n > 0)
            return 0;
        // Readiness was tested first, so a timeout of 0 still gets one look at the socket. The
        // unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to 0x100 it
        // gives 512.
        if (timeout != kGameWaitForever && GetTickCount() - start >= timeout) {
            WSASetLastError(kGameErrTimeout);
            return -1;
        }
        if (keepGoing && !keepGoing(arg)) {
            WSASetLastError(kGameErrStopped);
            return -1;
        }
    }
}

// Keep-going check of the launch's accept and of ReceiveFrame: stop when
// the game process ended, otherwise ask the caller's callback.
struct ProcessWatch {
    HANDLE process;
    GAME_KEEP_GOING callback;
    void* arg;
    bool processEnded;
};

// The process is asked first, and processEnded records which of the two reasons stopped the wait,
// since WaitSocket reports both as kGameErrStopped. Without a callback, only the end of the
// process stops it.
int WatchKeepGoing(void* p)
{
    auto* watch = static_cast<ProcessWatch*>(p);
    if (ProcessEnded(watch->process)) {
        watch->processEnded = true;
        return 0;
    }
    return watch->callback ? watch->callback(watch->arg) : 1;
}

// Tells the dispatcher that the channel ended; needs no memory.
void MarkChannelEnded(GAME_CONN* conn)
{
    {
        CLockHold hold(conn->queueLock);
        conn->channelEnded = 1;
    }
    SetEvent(conn->dataEvent);
}

int ReaderKeepGoing(void* p)
{
    return static_cast<GAME_CONN*>(p)->stopped == 0;
}

DWORD WINAPI ReaderThread(LPVOID param)
{
    auto* conn = static_cast<GAME_CONN*>(param);
    uint8_t* buffer = static_cast<uint8_t*>(malloc(kGameFrameBufferSize));
    if (!buffer) {
        MarkChannelEnded(conn);
        return 0;
    }
    while (conn->stopped == 0) {
        uint32_t closed = 0;
        uint16_t id = 0, length = 0;
        const uint8_t* data = nullptr;
        const int r = ReceiveFrame(conn, ReaderKeepGoing, conn, kGameWaitForever, &closed, &id,
                                   buffer, &data, &length);
        // Tested before the result: a requested stop ends the thread without marking the channel
        // ended, so no closing message is queued for it.
        if (conn->stopped != 0)
            break;
        if (closed || r != GCR_OK) {
            MarkChannelEnded(conn);
            break;
        }
        GAME_QUEUE_ENTRY entry = {id, length, nullptr};
        if (length) {
            // The frame buffer is reused by the next receive, so the payload moves to a block of
            // its own. Once pushed, the block belongs to the queue; a frame without payload is
            // queued with null data.
            entry.data = static_cast<uint8_t*>(g_gameChannelBlockAlloc(length));
            if (!entry.data) {
                MarkChannelEnded(conn);
                break;
            }
            memcpy(entry.data, data, length);
        }
        bool queued = true;
        {
            CLockHold hold(conn->queueLock);
            try {
                conn->queue->push_back(entry);
            } catch (...) {
                queued = false;
            }
        }
        if (!queued) {
            free(entry.data);
            MarkChannelEnded(conn);
            break;
        }
        // The event is auto-reset, so several frames may share one wake-up; the dispatcher
        // therefore empties the queue each time it wakes.
        SetEvent(conn->dataEvent);
    }
    free(buffer);
    return 0;
}

// Takes the oldest entry, or the channel's end once the queue is empty.
bool TakeEntry(GAME_CONN* conn, GAME_QUEUE_ENTRY* entry)
{
    bool have = false;
    CLockHold hold(conn->queueLock);
    if (!conn->queue->empty()) {
        *entry = conn->queue->front();
        conn->queue->pop_front();
        have = true;
    } else if (conn->channelEnded == 1) {
        // The step from 1 to 2 makes the closing message come out once, and only after the frames
        // queued before it.
        conn->channelEnded = 2;
        *entry = {GM_CHANNEL_CLOSED, 0, nullptr};
        have = true;
    }
    return have;
}

DWORD WINAPI DispatcherThread(LPVOID param)
{
    auto* conn = static_cast<GAME_CONN*>(param);
    HANDLE events[2] = {conn->dataEvent, conn->stopEvent};
    for (;;) {
        const DWORD w = WaitForMultipleObjects(2, events, FALSE, INFINITE);
        GAME_QUEUE_ENTRY entry;
        // When both events are signalled the lower index wins, so queued entries are worked off
        // before the stop is seen. On the stop path one entry at most is freed here and FreeQueue
        // takes the rest.
        if (w != WAIT_OBJECT_0) {
            if (TakeEntry(conn, &entry))
                free(entry.data);
            return 0;
        }
        while (TakeEntry(conn, &entry)) {
            if (conn->stopped == 0 && conn->stopping == 0) {
                // An exception must not leave the thread: it stops delivery.
                uint32_t result = 1;
                try {
                    result = conn->handler(conn, conn->context, entry.id, entry.data, entry.length);
                } catch (...) { }
                // Only a nonzero result is stored, so that a stop requested
                // meanwhile is never undone.
                if (result)
                    InterlockedCompareExchange(&conn->stopped, static_cast<LONG>(result), 0);
            }
            // The block lives only for the handler's call, so a handler that needs the data later
            // must copy it.
            free(entry.data);
        }
    }
}

void CloseIfSet(HANDLE* h)
{
    if (*h) {
        CloseHandle(*h);
        *h = nullptr;
    }
}

// Takes no lock, so both threads must have ended, or never have started, before it runs.
void FreeQueue(GAME_CONN* conn)
{
    if (!conn->queue)
        return;
    for (GAME_QUEUE_ENTRY& e : *conn->queue)
        free(e.data);
    delete conn->queue;
    conn->queue = nullptr;
}

// The port stays in network byte order, as sin_port and the TCP table hold it: port 5000 (0x1388)
// reads as 0x8813 on a little-endian machine.
bool GetListenPort(SOCKET s, uint16_t* port)
{
    sockaddr_in addr = {};
    int len = sizeof(addr);
    if (getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return false;
    *port = addr.sin_port;
    return true;
}

}  // namespace

// On INVALID_SOCKET the cause is in WSAGetLastError, which may be kGameErrTimeout or
// kGameErrStopped, so the caller must read it before its next socket call.
SOCKET AcceptWithTimeout(SOCKET s, sockaddr* address, int* addressLength, GAME_KEEP_GOING keepGoing,
                         void* arg, uint32_t timeout)
{
    if (WaitSocket(s, false, keepGoing, arg, timeout) != 0)
        return INVALID_SOCKET;
    return accept(s, address, addressLength);
}

int SendWithTimeout(SOCKET s, const char* buffer, int length, int flags, GAME_KEEP_GOING keepGoing,
                    void* arg, uint32_t timeout)
{
    if (WaitSocket(s, true, keepGoing, arg, timeout) != 0)
        return -1;
    return send(s, buffer, length, flags);
}

int RecvWithTimeout(SOCKET s, char* buffer, int length, int flags, GAME_KEEP_GOING keepGoing,
                    void* arg, uint32_t timeout)
{
    if (WaitSocket(s, false, keepGoing, arg, timeout) != 0)
        return -1;
    return recv(s, buffer, length, flags);
}

// Looks for the peer's own end of the connection, so a row's local side is compared with the
// peer's address and port, and its remote port with our listening port. A result of 0 means that
// no owner was found.
DWORD FindPeerProcessId(const sockaddr_in& peer, uint16_t localPort)
{
    ULONG size = 0;
    if (GetExtendedTcpTable(nullptr, &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_CONNECTIONS, 0) !=
            ERROR_INSUFFICIENT_BUFFER ||
        size == 0)
        return 0;
    // The table may grow between the two calls.
    size += 16 * sizeof(MIB_TCPROW_OWNER_PID);
    auto* table = static_cast<MIB_TCPTABLE_OWNER_PID*>(malloc(size));
    if (!table)
        return 0;
    DWORD pid = 0;
    if (GetExtendedTcpTable(table, &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_CONNECTIONS, 0) ==
        NO_ERROR) {
        for (DWORD i = 0; i < table->dwNumEntries; ++i) {
            const MIB_TCPROW_OWNER_PID& row = table->table[i];
            if (row.dwLocalAddr == peer.sin_addr.s_addr &&
                static_cast<uint16_t>(row.dwLocalPort) == peer.sin_port &&
                static_cast<uint16_t>(row.dwRemotePort) == localPort) {
                pid = row.dwOwningPid;
                break;
            }
        }
    }
    free(table);
    return pid;
}

// The peer must be the IPv4 loopback address. A known owner must be the game's process; an owner
// of 0, from an unreadable table or a missing row, does not reject the peer.
bool IsAcceptablePeer(const sockaddr_in& peer, uint16_t localPort, DWORD gamePid)
{
    if (peer.sin_family != AF_INET || peer.sin_addr.s_addr != htonl(INADDR_LOOPBACK))
        return false;
    const DWORD owner = FindPeerProcessId(peer, localPort);
    return owner == 0 || owner == gamePid;
}

// The socket and the process handle are only borrowed here: the caller releases its own holders
// after success, and on null both still belong to the caller.
GAME_CONN* CreateChannelConn(SOCKET socket, HANDLE process, uint32_t keyed,
                             const uint8_t seed[kGameKeySize])
{
    // Value-initialised: every plain member starts as zero.
    auto* conn = new (std::nothrow) GAME_CONN();
    if (!conn)
        return nullptr;
    conn->socket = socket;
    conn->process = process;
    conn->keyed = keyed;
    if (keyed) {
        DeriveGameKey(conn->sendKey, seed, kGameKeyTableLobbyToGame);
        DeriveGameKey(conn->recvKey, seed, kGameKeyTableGameToLobby);
    }
    return conn;
}

// The order matters: the port must be listening before the game can read it, and the block's name
// is formed from the process id. So the process is created suspended, the block is filled, and
// only then does the thread run. On failure *out stays null.
int LaunchGameProcess(const char* programPath, const char* commandLine, int showCommand,
                      uint32_t keyed, uint32_t acceptTimeout, GAME_KEEP_GOING liveness,
                      void* livenessArg, GAME_CONN** out)
{
    *out = nullptr;
    const DWORD attributes =
        programPath ? GetFileAttributesA(programPath) : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return GCR_NO_PROGRAM;
    if (!EnsureWinsock())
        return GCR_SOCKET;

    COwnedSocket listener(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (listener.Get() == INVALID_SOCKET)
        return GCR_SOCKET;
    sockaddr_in bindAddr = {};
    bindAddr.sin_family = AF_INET;
    bindAddr.sin_addr.s_addr = inet_addr("127.0.0.1");
    bindAddr.sin_port = 0;
    uint16_t port = 0;
    if (bind(listener.Get(), reinterpret_cast<sockaddr*>(&bindAddr), sizeof(bindAddr)) != 0 ||
        !GetListenPort(listener.Get(), &port) || listen(listener.Get(), SOMAXCONN) != 0)
        return GCR_SOCKET;

    std::string line = std::string("\"") + programPath + "\"";
    if (commandLine && *commandLine)
        line += std::string(" ") + commandLine;
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(showCommand);
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(programPath, &line[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                        nullptr, &startup, &pi))
        return GCR_PROCESS;
    COwnedHandle process(pi.hProcess);
    COwnedHandle thread(pi.hThread);
    // A process that never ran would stay suspended for ever: it goes when
    // the launch fails before resuming it.
    bool resumed = false;
    // Declared after process, so it is destroyed first and still has an open handle to work with.
    // Once resumed is true it does nothing, and a later failure leaves the game running.
    struct EndUnresumed {
        HANDLE process;
        const bool& resumed;
        ~EndUnresumed()
        {
            if (!resumed)
                TerminateProcess(process, 1);
        }
    } endUnresumed{pi.hProcess, resumed};

    char name[64];
    FormatRendezvousName(name, sizeof(name), pi.dwProcessId);
    COwnedHandle mapping(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                            sizeof(GAME_RENDEZVOUS), name));
    if (!mapping.Get())
        return GCR_RENDEZVOUS;
    GAME_RENDEZVOUS block = {};
    block.port = port;
    block.lobbyPid = GetCurrentProcessId();
    block.keyed = keyed;
    if (keyed) {
        GUID guid;
        if (FAILED(CoCreateGuid(&guid)))
            return GCR_RENDEZVOUS;
        memcpy(block.seed, &guid, sizeof(block.seed));
    }
    {
        COwnedMapView view(
            MapViewOfFile(mapping.Get(), FILE_MAP_WRITE, 0, 0, sizeof(GAME_RENDEZVOUS)));
        if (!view.Valid())
            return GCR_RENDEZVOUS;
        memcpy(view.Get(), &block, sizeof(block));
    }

    if (ResumeThread(thread.Get()) == static_cast<DWORD>(-1))
        return GCR_RENDEZVOUS;
    resumed = true;

    // Accept the game's connection; strangers are closed and the wait goes on
    // with what is left of the time limit.
    ProcessWatch watch = {process.Get(), liveness, livenessArg, false};
    const DWORD start = GetTickCount();
    COwnedSocket accepted;
    for (;;) {
        uint32_t left = acceptTimeout;
        if (acceptTimeout != kGameWaitForever) {
            const DWORD elapsed = GetTickCount() - start;
            // With a limit of 10000 ms and 3000 ms gone, 7000 ms remain. Past the limit the wait
            // gets 0, which still picks up a connection that is already waiting.
            left = elapsed >= acceptTimeout ? 0 : acceptTimeout - elapsed;
        }
        sockaddr_in peer = {};
        int peerLength = sizeof(peer);
        accepted.Reset(AcceptWithTimeout(listener.Get(), reinterpret_cast<sockaddr*>(&peer),
                                         &peerLength, WatchKeepGoing, &watch, left));
        if (!accepted.Valid()) {
            const int error = WSAGetLastError();
            if (error == kGameErrStopped)
                return watch.processEnded ? GCR_PROCESS : GCR_STOPPED;
            if (error == kGameErrTimeout)
                return GCR_TIMEOUT;
            return GCR_SOCKET;
        }
        if (IsAcceptablePeer(peer, port, pi.dwProcessId))
            break;
        accepted.Reset();
    }

    GAME_CONN* conn = CreateChannelConn(accepted.Get(), process.Get(), keyed, block.seed);
    SecureZeroMemory(&block, sizeof(block));
    if (!conn)
        return GCR_NO_MEMORY;
    // The connection record now holds both handles, so the local owners must let go or they would
    // close them on return.
    accepted.Release();
    process.Release();
    *out = conn;
    return GCR_OK;
}

// The lock covers building and sending, so frames from several threads neither mix on the wire nor
// use the key in another order than they are sent.
int SendFrame(GAME_CONN* conn, uint16_t id, const void* data, uint32_t length)
{
    CLockHold hold(conn->sendLock);
    uint8_t* frame = nullptr;
    uint32_t total = 0;
    int result = BuildGameFrame(conn->keyed != 0, conn->sendKey, id, data, length, &frame, &total);
    if (result == GCR_OK) {
        uint32_t sent = 0;
        while (sent < total) {
            const int n = conn->socket == INVALID_SOCKET
                ? -1
                : SendWithTimeout(conn->socket, reinterpret_cast<char*>(frame) + sent,
                                  static_cast<int>(total - sent), 0, nullptr, nullptr,
                                  kGameSendPartTimeout);
            if (n <= 0) {
                result = GCR_SOCKET;
                break;
            }
            sent += static_cast<uint32_t>(n);
        }
        delete[] frame;
        // The first key element changes with each keyed frame sent in full, as recvKey does in
        // ReceiveFrame for each good frame; a failed send leaves it as it was.
        if (result == GCR_OK && conn->keyed)
            ++conn->sendKey[0];
    }
    return result;
}

// GCR_OK with closed set means that the peer ended the connection and no frame was delivered, so
// callers must look at closed as well as the result. A bad frame also sets closed, and nothing
// more is sent on the socket.
int ReceiveFrame(GAME_CONN* conn, GAME_KEEP_GOING keepGoing, void* arg, uint32_t timeout,
                 uint32_t* closed, uint16_t* id, uint8_t* buffer, const uint8_t** data,
                 uint16_t* length)
{
    *closed = 0;
    *id = 0;
    *data = nullptr;
    *length = 0;
    ProcessWatch watch = {conn->process, keepGoing, arg, false};
    const DWORD start = GetTickCount();
    const uint32_t headerSize = conn->keyed ? kKeyedHeaderSize + 1 : kPlainHeaderSize;
    uint32_t have = 0;
    uint32_t want = 2;  // the total length first, then exactly up to it
    while (have < want) {
        uint32_t left = timeout;
        if (timeout != kGameWaitForever) {
            const DWORD elapsed = GetTickCount() - start;
            left = elapsed >= timeout ? 0 : timeout - elapsed;
        }
        const int n =
            RecvWithTimeout(conn->socket, reinterpret_cast<char*>(buffer) + have,
                            static_cast<int>(want - have), 0, WatchKeepGoing, &watch, left);
        if (n == 0) {
            shutdown(conn->socket, SD_SEND);
            *closed = 1;
            return GCR_OK;
        }
        if (n < 0) {
            const int error = WSAGetLastError();
            // Only the caller's own stop returns with closed still 0; when the process has ended,
            // the code goes on below and reports a lost connection.
            if (error == kGameErrStopped && !watch.processEnded)
                return GCR_STOPPED;
            if (error == kGameErrTimeout)
                return GCR_TIMEOUT;
            *closed = 1;
            return GCR_SOCKET;
        }
        have += static_cast<uint32_t>(n);
        if (want == 2 && have == 2) {
            // The length is stored low byte first and counts its own two bytes: 0x0C 0x01 gives
            // 268, so 266 more bytes are read and nothing of the next frame.
            want = buffer[0] | (buffer[1] << 8);
            if (want < headerSize)
                break;  // bad frame, nothing more is read
        }
    }
    int result = GCR_BAD_FRAME;
    if (have == want && want >= headerSize)
        result = ParseGameFrame(conn->keyed != 0, conn->recvKey, buffer, want, id, data, length);
    if (result != GCR_OK) {
        shutdown(conn->socket, SD_SEND);
        *closed = 1;
        *id = 0;
        *data = nullptr;
        *length = 0;
        return GCR_BAD_FRAME;
    }
    if (conn->keyed)
        ++conn->recvKey[0];
    return GCR_OK;
}

// On failure, what was made so far is released and its handles are null again, so a later
// StopChannelThreads has nothing to do.
int StartChannelThreads(GAME_CONN* conn, GAME_MESSAGE_HANDLER handler, void* context)
{
    conn->stopped = 0;
    conn->channelEnded = 0;
    auto releaseAll = [conn] {
        CloseIfSet(&conn->readerThread);
        FreeQueue(conn);
        CloseIfSet(&conn->dataEvent);
        CloseIfSet(&conn->stopEvent);
    };
    conn->queue = new (std::nothrow) std::deque<GAME_QUEUE_ENTRY>();
    if (!conn->queue)
        return GCR_NO_MEMORY;
    conn->dataEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    conn->stopEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!conn->dataEvent || !conn->stopEvent) {
        releaseAll();
        return GCR_RENDEZVOUS;
    }
    conn->handler = handler;
    conn->context = context;
    // The reader starts suspended and runs once everything is in place.
    conn->readerThread = CreateThread(nullptr, 0, ReaderThread, conn, CREATE_SUSPENDED, nullptr);
    if (!conn->readerThread) {
        releaseAll();
        return GCR_RENDEZVOUS;
    }
    if (ResumeThread(conn->readerThread) == static_cast<DWORD>(-1)) {
        TerminateThread(conn->readerThread, 0);  // it never ran
        releaseAll();
        return GCR_RENDEZVOUS;
    }
    conn->dispatcherThread = CreateThread(nullptr, 0, DispatcherThread, conn, 0, nullptr);
    if (!conn->dispatcherThread) {
        // The reader already runs and uses the queue, so it must end before releaseAll frees it.
        InterlockedExchange(&conn->stopped, 1);
        WaitForSingleObject(conn->readerThread, INFINITE);
        releaseAll();
        return GCR_RENDEZVOUS;
    }
    return GCR_OK;
}

// Must not be called from the handler, since it waits for the dispatcher thread that runs the
// handler. A second call finds both thread handles null and returns.
void StopChannelThreads(GAME_CONN* conn)
{
    if (!conn->readerThread && !conn->dispatcherThread)
        return;
    InterlockedExchange(&conn->stopped, 1);
    // The reader ends first, so nothing is queued after the dispatcher has gone.
    if (conn->readerThread)
        WaitForSingleObject(conn->readerThread, INFINITE);
    if (conn->stopEvent)
        SetEvent(conn->stopEvent);
    if (conn->dispatcherThread)
        WaitForSingleObject(conn->dispatcherThread, INFINITE);
    CloseIfSet(&conn->readerThread);
    CloseIfSet(&conn->dispatcherThread);
    FreeQueue(conn);
    CloseIfSet(&conn->stopEvent);
    CloseIfSet(&conn->dataEvent);
}

void CloseChannel(GAME_CONN* conn)
{
    // The reader receives on the same socket, so it must be gone before the leftover input is read
    // below.
    StopChannelThreads(conn);
    if (conn->socket == INVALID_SOCKET)
        return;
    shutdown(conn->socket, SD_SEND);
    char scrap[1024];
    // Leftover input is read and dropped until the peer closes, an error occurs or a single read
    // times out; the limit applies to each read.
    while (RecvWithTimeout(conn->socket, scrap, sizeof(scrap), 0, nullptr, nullptr,
                           kGameCloseReadTimeout) > 0) { }
    // Waits for a SendFrame in progress before closing the socket; a later one finds
    // INVALID_SOCKET and returns GCR_SOCKET.
    CLockHold hold(conn->sendLock);
    closesocket(conn->socket);
    conn->socket = INVALID_SOCKET;
}

// Accepts null. The record is deleted here, so no other thread may still be using it, and the keys
// are wiped before its memory goes back to the heap.
int DestroyChannel(GAME_CONN* conn)
{
    if (!conn)
        return 0;
    CloseChannel(conn);
    CloseIfSet(&conn->process);
    SecureZeroMemory(conn->sendKey, sizeof(conn->sendKey));
    SecureZeroMemory(conn->recvKey, sizeof(conn->recvKey));
    delete conn;
    return 0;
}
