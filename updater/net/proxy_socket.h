// Opening a tunnel through a proxy: HTTP CONNECT (no credentials, plain,
// Basic or NTLM), SOCKS4, or SOCKS5 with user name and password. Proxy
// waits pass a context of kind 4 whose data is the caller's context.
#pragma once

#include <string>

#include "updater/net/proxy_info.h"
#include "updater/net/socket_base.h"

constexpr uint32_t PROXY_WAIT_KIND = 4;
// The longest CONNECT request with credentials that is sent.
constexpr size_t PROXY_MAX_REQUEST = 2047;

class CProxySocket : public CEventSocket, public CSocketEventSink {
public:
    // A direct connection when there is no proxy, else the proxy's
    // handshake. Every failure closes the socket.
    int ConnectVia(const UPD_PROXY_INFO* proxy, const char* target, uint16_t port,
                   int32_t timeLimitMs, const WAIT_CONTEXT& context, COwnedSocket& out);

protected:
    int OnEvent4(SOCKET s, uintptr_t data) override { return OnHandshakeWait(s, data); }
    int OnEvent3(SOCKET s, uintptr_t data) override { return OnBodyWait(s, data); }
    int OnEvent2(SOCKET, uintptr_t) override { return 1; }
    int OnEvent1(SOCKET s, uintptr_t data) override { return OnResponseWait(s, data); }

private:
    struct Handshake;
    int HttpConnect(Handshake& h, COwnedSocket& s);
    int HttpNtlm(Handshake& h, SOCKET s);
    int SendRequest(Handshake& h, SOCKET s, const std::string& request);
    int ReadConnectAnswer(Handshake& h, SOCKET s, bool& authRequired, std::string* header);
    int Socks4(Handshake& h, SOCKET s);
    int Socks5(Handshake& h, SOCKET s);
};
