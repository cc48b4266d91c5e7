// TCP client sockets whose every wait is cut into slices of at most 100 ms,
// with a may-I-go-on question to the owner before each slice, so that a
// cancel stops any network wait within about one slice. IPv4, Winsock 2.
#pragma once

#include "compat/socket_handle.h"

#include <cstdint>

// Results of the socket layer.
enum : int {
    NET_OK = 0,
    NET_NO_SOCKET = 1,         // the socket could not be created
    NET_NO_MEMORY = 2,         // out of memory in a proxy step
    NET_TIMEOUT = 3,           // the time limit was reached
    NET_STOPPED = 4,           // a continue hook answered stop
    NET_REFUSED = 5,           // connection refused or failed
    NET_SOCKET_FAILED = 6,     // select, send or receive failed, or the peer closed
    NET_PROXY_REFUSED = 7,     // the proxy answered unexpectedly or refused
    NET_PROXY_TYPE = 8,        // unknown proxy type
    NET_REQUEST_TOO_LONG = 9,  // a CONNECT request with credentials over 2047 bytes
};

// How a time limit becomes slices: -1 (any negative) no limit, in 100 ms
// slices; 100 or more ceil(limit / 100) slices of 100 ms; 1-99 one slice of
// that length; 0 one slice of 0 ms (a poll).
struct TIME_SLICES {
    int sliceMs;
    int slices;  // -1: unlimited
};
TIME_SLICES SplitTimeLimit(int32_t limitMs);

// Passed with every call; the kind selects which hook of the owner answers
// the continue question, the data is the owner's.
struct WAIT_CONTEXT {
    uint32_t kind;
    uintptr_t data;
};

class CSocketBase {
public:
    CSocketBase();
    virtual ~CSocketBase();
    CSocketBase(const CSocketBase&) = delete;
    CSocketBase& operator=(const CSocketBase&) = delete;

    int Connect(const char* address, uint16_t port, int32_t timeLimitMs,
                const WAIT_CONTEXT& context, COwnedSocket& out);
    // Bytes moved are reported also on failure.
    int SendAll(SOCKET s, const void* bytes, uint32_t length, int32_t timeLimitMs,
                const WAIT_CONTEXT& context, uint32_t& sent);
    int ReceiveExact(SOCKET s, void* buffer, uint32_t length, int32_t timeLimitMs,
                     const WAIT_CONTEXT& context, uint32_t& received);
    // One byte at a time until `terminator` has arrived or `maximum` bytes
    // are stored; without a buffer, until the terminator however long.
    int ReceiveUntil(SOCKET s, char* buffer, uint32_t maximum, const char* terminator,
                     int32_t timeLimitMs, const WAIT_CONTEXT& context, uint32_t& received,
                     bool& found);
    // Waits until some bytes can be read, then takes what has arrived (at
    // most `length`): the limit bounds the time without any byte.
    int ReceiveSome(SOCKET s, void* buffer, uint32_t length, int32_t timeLimitMs,
                    const WAIT_CONTEXT& context, uint32_t& received);

    // The system's error code of the last failed socket call.
    int LastSystemError() const { return m_lastError; }

protected:
    // Asked before each slice of a wait; nonzero goes on.
    virtual int MayContinueConnect(SOCKET s, const WAIT_CONTEXT& context);
    virtual int MayContinueSend(SOCKET s, const WAIT_CONTEXT& context);
    virtual int MayContinueReceive(SOCKET s, const WAIT_CONTEXT& context);

private:
    enum class Wait { Connect, Send, Receive };
    // Waits for one readiness in slices taken from `budget`: NET_OK when
    // ready, else the result that ends the operation.
    int WaitReady(SOCKET s, Wait what, TIME_SLICES& budget, const WAIT_CONTEXT& context);

    bool m_started = false;
    int m_lastError = 0;
};

// Chooses the hook by the context kind: 1 OnEvent1, 2 OnEvent2, 3 OnEvent3,
// 4 OnEvent4, any other kind stops.
class CEventSocket : public CSocketBase {
protected:
    int MayContinueConnect(SOCKET s, const WAIT_CONTEXT& context) override;
    int MayContinueSend(SOCKET s, const WAIT_CONTEXT& context) override;
    int MayContinueReceive(SOCKET s, const WAIT_CONTEXT& context) override;

    virtual int OnEvent4(SOCKET s, uintptr_t data);
    virtual int OnEvent3(SOCKET s, uintptr_t data);
    virtual int OnEvent2(SOCKET s, uintptr_t data);
    virtual int OnEvent1(SOCKET s, uintptr_t data);

private:
    int Dispatch(SOCKET s, const WAIT_CONTEXT& context);
};

// The notification interface that each object of the chain embeds as its
// second part. The three wait slots forward to the three notification slots.
class CSocketEventSink {
public:
    virtual ~CSocketEventSink() = default;
    virtual int OnConnectWait(SOCKET s, uintptr_t data) { return OnResponseWait(s, data); }
    virtual int OnSendWait(SOCKET s, uintptr_t data) { return OnBodyWait(s, data); }
    virtual int OnReceiveWait(SOCKET s, uintptr_t data) { return OnHandshakeWait(s, data); }
    virtual int OnResponseWait(SOCKET, uintptr_t) { return 1; }
    virtual int OnBodyWait(SOCKET, uintptr_t) { return 1; }
    virtual int OnHandshakeWait(SOCKET, uintptr_t) { return 1; }
};
