// The loopback channel between the lobby and one game client program:
// starting the program with its rendezvous block, accepting its connection,
// sending and receiving frames, and the per-connection reader and
// dispatcher threads that hand received messages to a handler.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <deque>

#include "compat/handles.h"
#include "proto/game_frame.h"
#include "proto/game_keys.h"
#include "proto/game_protocol.h"

struct GAME_CONN;

// Keep-going check of the waits: nonzero = keep waiting.
typedef int (*GAME_KEEP_GOING)(void* arg);

// Called on the dispatcher thread for every received message and once with
// GM_CHANNEL_CLOSED when the channel ends; nonzero stops further delivery.
typedef uint32_t (*GAME_MESSAGE_HANDLER)(GAME_CONN* conn, void* context, uint16_t id,
                                         const uint8_t* data, uint16_t length);

constexpr uint32_t kGameWaitForever = 0xFFFFFFFFu;
constexpr uint32_t kGameSendPartTimeout = 3000;
constexpr uint32_t kGameCloseReadTimeout = 2000;

// Last socket errors of the socket helpers when they give up waiting.
constexpr int kGameErrStopped = 0x10001;
constexpr int kGameErrTimeout = 0x10002;

struct GAME_QUEUE_ENTRY {
    uint16_t id;
    uint16_t length;
    uint8_t* data;  // malloc block, null for an empty payload
};

// Made by CreateChannelConn (LaunchGameProcess for a launched game), freed
// by DestroyChannel.
struct GAME_CONN {
    SOCKET socket;
    HANDLE process;         // kept open for the liveness checks
    volatile LONG stopped;  // 0 while delivering; handler's nonzero result, or 1
    HANDLE readerThread;
    HANDLE dispatcherThread;
    HANDLE stopEvent;  // ends the dispatcher
    // Guards the queue and channelEnded between the reader and the
    // dispatcher; held only for the queue operation, never across a wait.
    CLock queueLock;
    HANDLE dataEvent;                     // set by the reader after each queued message
    std::deque<GAME_QUEUE_ENTRY>* queue;  // guarded by queueLock
    uint32_t stopping;                    // always 0
    GAME_MESSAGE_HANDLER handler;
    void* context;
    uint32_t keyed;
    uint8_t sendKey[kGameKeySize];  // live key of frames the lobby sends
    uint8_t recvKey[kGameKeySize];  // live key of frames the lobby receives
    // Sends come from several threads and each keyed frame advances the send
    // key: one send at a time per connection. Also held while the socket is
    // closed, so that no send uses a closed socket.
    CLock sendLock;
    // Set under queueLock once the reader ended because the channel closed;
    // the dispatcher then delivers GM_CHANNEL_CLOSED after the queued messages.
    // It needs no allocation, so the end is reported even when memory ran out.
    volatile LONG channelEnded;
};

// Starts the game program and accepts its connection. `acceptTimeout` in ms
// or kGameWaitForever. `commandLine` (may be null) is appended to the quoted
// program path. Results: GCR_OK, 1 no program file, 2 socket, 3 process not
// created or ended before connecting, 4 rendezvous block or resume, 5 the
// liveness callback ended the wait, 6 the time limit, 7 no memory.
// Only a peer on 127.0.0.1 is accepted and, where the system reports the
// owner of the peer's port, only the launched process; others are closed and
// the wait goes on.
int LaunchGameProcess(const char* programPath, const char* commandLine, int showCommand,
                      uint32_t keyed, uint32_t acceptTimeout, GAME_KEEP_GOING liveness,
                      void* livenessArg, GAME_CONN** out);

// A connection record for an accepted socket (owned from now on) and the
// game process (may be null: no liveness check). In keyed mode the keys are
// made from `seed`. Null when no memory.
GAME_CONN* CreateChannelConn(SOCKET socket, HANDLE process, uint32_t keyed,
                             const uint8_t seed[kGameKeySize]);

// Sends one message: GCR_OK, 2 socket error or a part not sent within
// 3000 ms, 7 no memory, -1 cipher failure or payload above 32768 bytes.
// Safe to call from several threads at once.
int SendFrame(GAME_CONN* conn, uint16_t id, const void* data, uint32_t length);

// Reads one frame into `buffer` (kGameFrameBufferSize bytes); *data points
// into it. GCR_OK with a message, or with *closed set when the peer closed;
// 2 bad frame or socket error (*closed set); 5 the callback stopped the wait
// while the game process runs; 6 the time limit.
int ReceiveFrame(GAME_CONN* conn, GAME_KEEP_GOING keepGoing, void* arg, uint32_t timeout,
                 uint32_t* closed, uint16_t* id, uint8_t* buffer, const uint8_t** data,
                 uint16_t* length);

// GCR_OK, 4 a thread or event could not be made, 7 no memory for the queue.
int StartChannelThreads(GAME_CONN* conn, GAME_MESSAGE_HANDLER handler, void* context);
// Stops both threads and frees the queue and events. Not from the handler.
void StopChannelThreads(GAME_CONN* conn);
// Stops the threads, then closes the connection gracefully.
void CloseChannel(GAME_CONN* conn);
// CloseChannel, closes the process handle and frees the record; 0.
int DestroyChannel(GAME_CONN* conn);

// Wait until the socket is ready (select every 100 us), then one accept,
// send or receive. -1 with the last socket error 0x10001 when the callback
// said stop, 0x10002 when the time limit (ms, or kGameWaitForever) passed.
SOCKET AcceptWithTimeout(SOCKET s, sockaddr* address, int* addressLength, GAME_KEEP_GOING keepGoing,
                         void* arg, uint32_t timeout);
int SendWithTimeout(SOCKET s, const char* buffer, int length, int flags, GAME_KEEP_GOING keepGoing,
                    void* arg, uint32_t timeout);
int RecvWithTimeout(SOCKET s, char* buffer, int length, int flags, GAME_KEEP_GOING keepGoing,
                    void* arg, uint32_t timeout);

// The owner of a loopback connection's far end as the system reports it:
// the pid owning the local endpoint `peer` connected to `localPort` (network
// order). 0 when the system cannot tell.
DWORD FindPeerProcessId(const sockaddr_in& peer, uint16_t localPort);

// Whether an accepted peer may be the launched game: on 127.0.0.1, and owned
// by `gamePid` when the owner is known.
bool IsAcceptablePeer(const sockaddr_in& peer, uint16_t localPort, DWORD gamePid);

// Allocator of the reader's message blocks; replaceable so that tests can
// make it fail.
extern void* (*g_gameChannelBlockAlloc)(size_t size);
