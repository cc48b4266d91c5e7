/*
 * Moves bytes over TCP sockets by waiting in short select slices and asking a virtual hook before
 * each one whether to go on. Connect, SendAll and the receive calls turn their time limit into a
 * slice budget, hand it to WaitReady and use the socket once it is ready. WaitReady spends the
 * budget by reference, so one limit covers a whole transfer. CEventSocket answers the hooks by
 * routing on the context's kind.
 */
#include "updater/net/socket_base.h"

#include <cstring>
#include <utility>

TIME_SLICES SplitTimeLimit(int32_t limitMs)
{
    if (limitMs < 0)
        return {100, -1};
    // Rounding up keeps a limit from being cut short: 250 gives (250 + 99) / 100 = 3 slices. The
    // sum is done in 64 bits because a limit near the int32_t maximum would overflow.
    if (limitMs >= 100)
        return {100, static_cast<int>((static_cast<int64_t>(limitMs) + 99) / 100)};
    return {limitMs, 1};
}

CSocketBase::CSocketBase()
{
    WSADATA data;
    m_started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

CSocketBase::~CSocketBase()
{
    if (m_started)
        WSACleanup();
}

int CSocketBase::MayContinueConnect(SOCKET, const WAIT_CONTEXT&)
{
    return 1;
}
int CSocketBase::MayContinueSend(SOCKET, const WAIT_CONTEXT&)
{
    return 1;
}
int CSocketBase::MayContinueReceive(SOCKET, const WAIT_CONTEXT&)
{
    return 1;
}

int CSocketBase::WaitReady(SOCKET s, Wait what, TIME_SLICES& budget, const WAIT_CONTEXT& context)
{
    for (;;) {
        // A limit of 0 starts with one slice of 0 ms, so select polls once before this test ends
        // the wait. An unlimited budget stays at -1.
        if (budget.slices == 0)
            return NET_TIMEOUT;
        int goOn = what == Wait::Connect ? MayContinueConnect(s, context)
            : what == Wait::Send         ? MayContinueSend(s, context)
                                         : MayContinueReceive(s, context);
        if (!goOn)
            return NET_STOPPED;

        fd_set ready, failed;
        FD_ZERO(&ready);
        FD_ZERO(&failed);
        FD_SET(s, &ready);
        FD_SET(s, &failed);
        timeval slice = {budget.sliceMs / 1000, (budget.sliceMs % 1000) * 1000};
        int count = what == Wait::Receive ? select(0, &ready, nullptr, &failed, &slice)
                                          : select(0, nullptr, &ready, &failed, &slice);
        if (count == SOCKET_ERROR) {
            m_lastError = WSAGetLastError();
            return NET_SOCKET_FAILED;
        }
        // Winsock reports a failed non-blocking connect in the exception set, so that set is
        // looked at before readiness.
        if (FD_ISSET(s, &failed))
            return what == Wait::Connect ? NET_REFUSED : NET_SOCKET_FAILED;
        if (FD_ISSET(s, &ready))
            return NET_OK;
        // Charged when a slice passes with nothing ready. The limit therefore bounds the sum of
        // idle slices, not the total duration of a transfer that keeps moving.
        if (budget.slices > 0)
            --budget.slices;
    }
}

int CSocketBase::Connect(const char* address, uint16_t port, int32_t timeLimitMs,
                         const WAIT_CONTEXT& context, COwnedSocket& out)
{
    out.Reset();
    COwnedSocket s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (!s) {
        m_lastError = WSAGetLastError();
        return NET_NO_SOCKET;
    }
    sockaddr_in target = {};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    // Dotted IPv4 text is parsed with no name lookup. A null address and text that inet_addr
    // cannot parse both end as INADDR_NONE and are refused, with m_lastError left as it was.
    target.sin_addr.s_addr = address ? inet_addr(address) : INADDR_NONE;
    if (target.sin_addr.s_addr == INADDR_NONE)
        return NET_REFUSED;

    u_long nonBlocking = 1;
    if (ioctlsocket(s.Get(), FIONBIO, &nonBlocking) != 0) {
        m_lastError = WSAGetLastError();
        return NET_SOCKET_FAILED;
    }
    if (connect(s.Get(), reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        int error = WSAGetLastError();
        if (error != WSAEWOULDBLOCK) {
            m_lastError = error;
            return NET_REFUSED;
        }
    }
    TIME_SLICES budget = SplitTimeLimit(timeLimitMs);
    int result = WaitReady(s.Get(), Wait::Connect, budget, context);
    if (result != NET_OK)
        return result;
    // Non-blocking mode served the sliced connect; the caller gets a blocking socket. Since out is
    // filled last, it stays empty on every failure.
    u_long blocking = 0;
    if (ioctlsocket(s.Get(), FIONBIO, &blocking) != 0) {
        m_lastError = WSAGetLastError();
        return NET_SOCKET_FAILED;
    }
    out = std::move(s);
    return NET_OK;
}

int CSocketBase::SendAll(SOCKET s, const void* bytes, uint32_t length, int32_t timeLimitMs,
                         const WAIT_CONTEXT& context, uint32_t& sent)
{
    sent = 0;
    TIME_SLICES budget = SplitTimeLimit(timeLimitMs);
    const char* data = static_cast<const char*>(bytes);
    while (sent < length) {
        int result = WaitReady(s, Wait::Send, budget, context);
        if (result != NET_OK)
            return result;
        int n = send(s, data + sent, static_cast<int>(length - sent), 0);
        if (n <= 0) {
            m_lastError = n < 0 ? WSAGetLastError() : 0;
            return NET_SOCKET_FAILED;
        }
        sent += static_cast<uint32_t>(n);
    }
    return NET_OK;
}

int CSocketBase::ReceiveExact(SOCKET s, void* buffer, uint32_t length, int32_t timeLimitMs,
                              const WAIT_CONTEXT& context, uint32_t& received)
{
    received = 0;
    TIME_SLICES budget = SplitTimeLimit(timeLimitMs);
    char* data = static_cast<char*>(buffer);
    while (received < length) {
        int result = WaitReady(s, Wait::Receive, budget, context);
        if (result != NET_OK)
            return result;
        int n = recv(s, data + received, static_cast<int>(length - received), 0);
        if (n <= 0) {
            // recv gives 0 when the peer has closed in good order. That is NET_SOCKET_FAILED too,
            // with m_lastError 0 to tell it from a system error; received still counts the bytes
            // stored before.
            m_lastError = n < 0 ? WSAGetLastError() : 0;
            return NET_SOCKET_FAILED;
        }
        received += static_cast<uint32_t>(n);
    }
    return NET_OK;
}

int CSocketBase::ReceiveUntil(SOCKET s, char* buffer, uint32_t maximum, const char* terminator,
                              int32_t timeLimitMs, const WAIT_CONTEXT& context, uint32_t& received,
                              bool& found)
{
    received = 0;
    found = false;
    const size_t termLength = std::strlen(terminator);
    TIME_SLICES budget = SplitTimeLimit(timeLimitMs);
    // The last bytes seen, for matching when nothing is stored.
    char tail[16] = {};
    size_t tailLength = 0;
    // An empty terminator would turn termLength - 1 below into a huge length, and one longer than
    // tail would overrun it.
    if (termLength == 0 || termLength > sizeof tail)
        return NET_SOCKET_FAILED;
    while (!buffer || received < maximum) {
        int result = WaitReady(s, Wait::Receive, budget, context);
        if (result != NET_OK)
            return result;
        char byte;
        // Reading single bytes leaves whatever follows the terminator in the socket for the next
        // receive call.
        int n = recv(s, &byte, 1, 0);
        if (n <= 0) {
            m_lastError = n < 0 ? WSAGetLastError() : 0;
            return NET_SOCKET_FAILED;
        }
        if (buffer)
            buffer[received] = byte;
        ++received;
        // Once full, the tail drops its oldest byte for each new one, so a four-byte terminator is
        // compared with the last four bytes received.
        if (tailLength == termLength) {
            std::memmove(tail, tail + 1, termLength - 1);
            tail[termLength - 1] = byte;
        } else {
            tail[tailLength++] = byte;
        }
        if (tailLength == termLength && std::memcmp(tail, terminator, termLength) == 0) {
            found = true;
            return NET_OK;
        }
    }
    // The buffer filled up first. This is NET_OK with found false, so callers must test found as
    // well.
    return NET_OK;
}

int CSocketBase::ReceiveSome(SOCKET s, void* buffer, uint32_t length, int32_t timeLimitMs,
                             const WAIT_CONTEXT& context, uint32_t& received)
{
    received = 0;
    // recv with length 0 would return 0, which the code below takes for a closed connection.
    if (length == 0)
        return NET_OK;
    TIME_SLICES budget = SplitTimeLimit(timeLimitMs);
    int result = WaitReady(s, Wait::Receive, budget, context);
    if (result != NET_OK)
        return result;
    int n = recv(s, static_cast<char*>(buffer), static_cast<int>(length), 0);
    if (n <= 0) {
        m_lastError = n < 0 ? WSAGetLastError() : 0;
        return NET_SOCKET_FAILED;
    }
    received = static_cast<uint32_t>(n);
    return NET_OK;
}

int CEventSocket::Dispatch(SOCKET s, const WAIT_CONTEXT& context)
{
    switch (context.kind) {
    case 1: return OnEvent1(s, context.data);
    case 2: return OnEvent2(s, context.data);
    case 3: return OnEvent3(s, context.data);
    case 4: return OnEvent4(s, context.data);
    default: return 0;
    }
}

int CEventSocket::MayContinueConnect(SOCKET s, const WAIT_CONTEXT& context)
{
    return Dispatch(s, context);
}
int CEventSocket::MayContinueSend(SOCKET s, const WAIT_CONTEXT& context)
{
    return Dispatch(s, context);
}
int CEventSocket::MayContinueReceive(SOCKET s, const WAIT_CONTEXT& context)
{
    return Dispatch(s, context);
}
int CEventSocket::OnEvent4(SOCKET, uintptr_t)
{
    return 1;
}
int CEventSocket::OnEvent3(SOCKET, uintptr_t)
{
    return 1;
}
int CEventSocket::OnEvent2(SOCKET, uintptr_t)
{
    return 1;
}
int CEventSocket::OnEvent1(SOCKET, uintptr_t)
{
    return 1;
}
