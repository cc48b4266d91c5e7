// The timed socket layer: time limits cut into slices with a question to
// the owner before each, hook dispatch by context kind, and the SOCKS5
// replies no ordinary proxy sends.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "net_test_support.h"
#include "updater/net/http_client.h"
#include "updater/net/proxy_socket.h"

namespace {

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Counts the continue questions; answers stop once `stop` is set.
class CCountingSocket : public CSocketBase {
public:
    std::atomic<int> connectAsks{0}, sendAsks{0}, receiveAsks{0};
    std::atomic<bool> stop{false};
    std::atomic<int> stopAfter{-1};  // receive questions answered go-on before a stop

protected:
    int MayContinueConnect(SOCKET, const WAIT_CONTEXT&) override
    {
        ++connectAsks;
        return !stop;
    }
    int MayContinueSend(SOCKET, const WAIT_CONTEXT&) override
    {
        ++sendAsks;
        return !stop;
    }
    int MayContinueReceive(SOCKET, const WAIT_CONTEXT&) override
    {
        int n = ++receiveAsks;
        return !stop && (stopAfter < 0 || n <= stopAfter);
    }
};

const WAIT_CONTEXT kContext = {1, 0};

}  // namespace

TEST(SplitTimeLimit, GivesSlicesOfAtMostOneHundredMilliseconds)
{
    struct Case {
        int32_t limit;
        int sliceMs;
        int slices;
    };
    const Case cases[] = {{-1, 100, -1},
                          {0, 0, 1},
                          {1, 1, 1},
                          {50, 50, 1},
                          {99, 99, 1},
                          {100, 100, 1},
                          {101, 100, 2},
                          {250, 100, 3},
                          {300, 100, 3},
                          {15000, 100, 150},
                          {0x7FFFFFFF, 100, 21474837}};
    for (const Case& c : cases) {
        TIME_SLICES s = SplitTimeLimit(c.limit);
        EXPECT_EQ(s.sliceMs, c.sliceMs) << c.limit;
        EXPECT_EQ(s.slices, c.slices) << c.limit;
    }
}

TEST(TimedSocket, ASilentListenerUsesUpTheSlicesThenTheLimitEnds)
{
    CScriptedPeer silent;
    struct Case {
        int32_t limit;
        int asks;
        long long minMs;
    };
    const Case cases[] = {{250, 3, 300}, {50, 1, 50}, {0, 1, 0}};
    for (const Case& c : cases) {
        CCountingSocket s;
        COwnedSocket connection;
        ASSERT_EQ(s.Connect("127.0.0.1", silent.Port(), 5000, kContext, connection), NET_OK);
        char byte;
        uint32_t received = 99;
        auto start = Clock::now();
        EXPECT_EQ(s.ReceiveExact(connection.Get(), &byte, 1, c.limit, kContext, received),
                  NET_TIMEOUT);
        long long elapsed = MsSince(start);
        EXPECT_EQ(s.receiveAsks, c.asks) << c.limit;
        EXPECT_EQ(received, 0u);
        // select may wake a little early on the timer's granularity.
        EXPECT_GE(elapsed, c.minMs - 20) << c.limit;
        EXPECT_LT(elapsed, c.minMs + 3000) << c.limit;
    }
}

TEST(TimedSocket, AStopAnsweredByTheHookEndsTheWaitWithinAboutOneSlice)
{
    CScriptedPeer silent;
    CCountingSocket s;
    COwnedSocket connection;
    ASSERT_EQ(s.Connect("127.0.0.1", silent.Port(), 5000, kContext, connection), NET_OK);

    // Without a limit the wait goes on until the stop, then ends at the next
    // question.
    std::atomic<long long> stoppedAt{0};
    auto start = Clock::now();
    std::thread stopper([&] {
        while (s.receiveAsks < 3)
            Sleep(5);
        stoppedAt = MsSince(start);
        s.stop = true;
    });
    char byte;
    uint32_t received;
    int result = s.ReceiveExact(connection.Get(), &byte, 1, -1, kContext, received);
    long long endedAt = MsSince(start);
    stopper.join();
    EXPECT_EQ(result, NET_STOPPED);
    EXPECT_GE(s.receiveAsks, 4);
    EXPECT_GE(endedAt, 200 - 20);  // two whole slices passed before the third question
    // About one slice after the stop; the ceiling leaves room for a loaded machine.
    EXPECT_LT(endedAt - stoppedAt, 1500);

    // A hook that answers stop at its third question: exactly three.
    CCountingSocket t;
    t.stopAfter = 2;
    COwnedSocket second;
    ASSERT_EQ(t.Connect("127.0.0.1", silent.Port(), 5000, kContext, second), NET_OK);
    start = Clock::now();
    EXPECT_EQ(t.ReceiveExact(second.Get(), &byte, 1, -1, kContext, received), NET_STOPPED);
    EXPECT_EQ(t.receiveAsks, 3);
    EXPECT_GE(MsSince(start), 200 - 20);
}

TEST(TimedSocket, ConnectAsksBeforeEachSliceAndAStopEndsIt)
{
    CScriptedPeer silent;
    CCountingSocket s;
    s.stop = true;
    COwnedSocket connection;
    EXPECT_EQ(s.Connect("127.0.0.1", silent.Port(), 5000, kContext, connection), NET_STOPPED);
    EXPECT_EQ(s.connectAsks, 1);
    EXPECT_FALSE(connection.Valid());
}

TEST(TimedSocket, ARefusedPortAndAnAddressThatIsNoDottedTextFailWithFive)
{
    uint16_t closedPort;
    {
        CScriptedPeer gone;
        closedPort = gone.Port();
    }
    CSocketBase s;
    COwnedSocket connection;
    EXPECT_EQ(s.Connect("127.0.0.1", closedPort, 5000, kContext, connection), NET_REFUSED);
    EXPECT_EQ(s.Connect("localhost", closedPort, 5000, kContext, connection), NET_REFUSED);
    EXPECT_FALSE(connection.Valid());
}

TEST(TimedSocket, ReceiveUntilStopsAtTheTerminatorOrTheMaximum)
{
    CScriptedPeer peer([](SOCKET c) {
        CScriptedPeer::Write(c, "ab\r\n\r\ncd" + std::string(40, 'x') + "\r\n\r\nrest");
        CScriptedPeer::Read(c, 1);
    });
    CSocketBase s;
    COwnedSocket connection;
    ASSERT_EQ(s.Connect("127.0.0.1", peer.Port(), 5000, kContext, connection), NET_OK);
    char buffer[16];
    uint32_t received;
    bool found;
    ASSERT_EQ(s.ReceiveUntil(connection.Get(), buffer, sizeof buffer, "\r\n\r\n", 5000, kContext,
                             received, found),
              NET_OK);
    EXPECT_TRUE(found);
    EXPECT_EQ(std::string(buffer, received), "ab\r\n\r\n");
    ASSERT_EQ(s.ReceiveUntil(connection.Get(), buffer, sizeof buffer, "\r\n\r\n", 5000, kContext,
                             received, found),
              NET_OK);
    EXPECT_FALSE(found);
    EXPECT_EQ(received, sizeof buffer);
    // Without a buffer it reads past any maximum to the terminator.
    ASSERT_EQ(
        s.ReceiveUntil(connection.Get(), nullptr, 0, "\r\n\r\n", 5000, kContext, received, found),
        NET_OK);
    EXPECT_TRUE(found);
    EXPECT_EQ(received, 42u - 16 + 4);
    char rest[4];
    ASSERT_EQ(s.ReceiveExact(connection.Get(), rest, 4, 5000, kContext, received), NET_OK);
    EXPECT_EQ(std::string(rest, 4), "rest");
}

namespace {

// Records which event hook each context kind reaches.
class CEventProbe : public CEventSocket {
public:
    std::vector<int> calls;
    int Ask(uint32_t kind) { return MayContinueReceive(INVALID_SOCKET, {kind, 0}); }

protected:
    int OnEvent4(SOCKET, uintptr_t) override
    {
        calls.push_back(4);
        return 1;
    }
    int OnEvent3(SOCKET, uintptr_t) override
    {
        calls.push_back(3);
        return 1;
    }
    int OnEvent2(SOCKET, uintptr_t) override
    {
        calls.push_back(2);
        return 1;
    }
    int OnEvent1(SOCKET, uintptr_t) override
    {
        calls.push_back(1);
        return 1;
    }
};

// Records which of the client's stage hooks each wait reaches, also through
// a proxy's wait context.
class CStageProbe : public CHttpClient {
public:
    std::vector<int> calls;
    int Ask(uint32_t kind, uintptr_t data) { return MayContinueSend(INVALID_SOCKET, {kind, data}); }

protected:
    int OnFirstResponseWait(const HTTP_WAIT_CONTEXT&) override
    {
        calls.push_back(1);
        return 1;
    }
    int OnBlockConnectWait(const HTTP_WAIT_CONTEXT&) override
    {
        calls.push_back(2);
        return 1;
    }
    int OnDataWait(const HTTP_WAIT_CONTEXT&) override
    {
        calls.push_back(3);
        return 0;
    }
};

}  // namespace

TEST(WaitHooks, TheContextKindChoosesTheHook)
{
    CEventProbe probe;
    for (uint32_t kind = 1; kind <= 4; ++kind)
        EXPECT_EQ(probe.Ask(kind), 1);
    EXPECT_EQ(probe.Ask(0), 0);
    EXPECT_EQ(probe.Ask(5), 0);
    EXPECT_EQ(probe.calls, (std::vector<int>{1, 2, 3, 4}));

    CStageProbe client;
    HTTP_WAIT_CONTEXT hook = {"http://h/", nullptr};
    uintptr_t data = reinterpret_cast<uintptr_t>(&hook);
    EXPECT_EQ(client.Ask(HTTP_STAGE_FIRST_RESPONSE, data), 1);
    EXPECT_EQ(client.Ask(HTTP_STAGE_BLOCK_CONNECT, data), 1);
    EXPECT_EQ(client.Ask(HTTP_STAGE_DATA, data), 0);
    for (uint32_t stage = 1; stage <= 3; ++stage) {
        WAIT_CONTEXT inner = {stage, data};
        client.Ask(PROXY_WAIT_KIND, reinterpret_cast<uintptr_t>(&inner));
    }
    EXPECT_EQ(client.Ask(7, data), 0);
    EXPECT_EQ(client.calls, (std::vector<int>{1, 2, 3, 1, 2, 3}));
}

TEST(WaitHooks, TheProxySocketRoutesKindsToItsEmbeddedSink)
{
    struct CProxyProbe : CProxySocket {
        std::vector<int> calls;
        int Ask(uint32_t kind) { return MayContinueConnect(INVALID_SOCKET, {kind, 0}); }
        int OnResponseWait(SOCKET, uintptr_t) override
        {
            calls.push_back(3);
            return 0;
        }
        int OnBodyWait(SOCKET, uintptr_t) override
        {
            calls.push_back(4);
            return 0;
        }
        int OnHandshakeWait(SOCKET, uintptr_t) override
        {
            calls.push_back(5);
            return 0;
        }
    } probe;
    EXPECT_EQ(probe.Ask(1), 0);
    EXPECT_EQ(probe.Ask(2), 1);  // goes on without asking the sink
    EXPECT_EQ(probe.Ask(3), 0);
    EXPECT_EQ(probe.Ask(4), 0);
    EXPECT_EQ(probe.calls, (std::vector<int>{3, 4, 5}));
}

TEST(WaitHooks, TheSinksWaitSlotsForwardToItsNotificationSlots)
{
    struct CSinkProbe : CSocketEventSink {
        std::vector<int> calls;
        int OnResponseWait(SOCKET, uintptr_t data) override
        {
            calls.push_back(static_cast<int>(data));
            return 1;
        }
        int OnBodyWait(SOCKET, uintptr_t data) override
        {
            calls.push_back(10 + static_cast<int>(data));
            return 0;
        }
        int OnHandshakeWait(SOCKET, uintptr_t data) override
        {
            calls.push_back(20 + static_cast<int>(data));
            return 1;
        }
    } sink;
    EXPECT_EQ(sink.OnConnectWait(INVALID_SOCKET, 1), 1);
    EXPECT_EQ(sink.OnSendWait(INVALID_SOCKET, 2), 0);
    EXPECT_EQ(sink.OnReceiveWait(INVALID_SOCKET, 3), 1);
    EXPECT_EQ(sink.calls, (std::vector<int>{1, 12, 23}));
}

namespace {

struct Socks5Case {
    const char* name;
    std::string methodReply;   // the peer's answer to the greeting
    std::string requestReply;  // its answer to the connect request ("" none)
    int result;
    bool requestExpected;
};

UPD_PROXY_INFO Socks5Proxy(uint16_t port)
{
    static char host[] = "127.0.0.1";
    return UPD_PROXY_INFO{UPD_PROXY_SOCKS5, host, port, nullptr, nullptr};
}

}  // namespace

TEST(Socks5Replies, TheBoundAddressIsReadByItsTypeAndOtherMethodsAreRefused)
{
    const std::string ipv4Reply("\x05\x00\x00\x01\x7f\x00\x00\x01\x1f\x90", 10);
    const std::string nameReply =
        std::string("\x05\x00\x00\x03\x0b", 5) + "example.org" + std::string("\x1f\x90", 2);
    const std::string ipv6Reply =
        std::string("\x05\x00\x00\x04", 4) + std::string(16, '\x01') + std::string("\x1f\x90", 2);
    const Socks5Case cases[] = {
        {"ipv4", std::string("\x05\x00", 2), ipv4Reply, NET_OK, true},
        {"name", std::string("\x05\x00", 2), nameReply, NET_OK, true},
        {"ipv6", std::string("\x05\x00", 2), ipv6Reply, NET_OK, true},
        {"unknown address type", std::string("\x05\x00", 2), std::string("\x05\x00\x00\x07", 4),
         NET_PROXY_REFUSED, true},
        {"refused", std::string("\x05\x00", 2), std::string("\x05\x02\x00\x01\0\0\0\0\0\0", 10),
         NET_PROXY_REFUSED, true},
        {"no acceptable method", std::string("\x05\xff", 2), "", NET_PROXY_REFUSED, false},
        {"method 1", std::string("\x05\x01", 2), "", NET_PROXY_REFUSED, false},
        {"version 4", std::string("\x04\x00", 2), "", NET_PROXY_REFUSED, false},
    };
    for (const Socks5Case& c : cases) {
        std::string greeting, request;
        {
            CScriptedPeer peer([&](SOCKET s) {
                greeting = CScriptedPeer::Read(s, 4);
                CScriptedPeer::Write(s, c.methodReply);
                request = CScriptedPeer::Read(s, 10);
                if (!c.requestReply.empty()) {
                    CScriptedPeer::Write(s, c.requestReply + "tunnel");
                    CScriptedPeer::Read(s, 1);
                }
            });
            CProxySocket proxy;
            UPD_PROXY_INFO info = Socks5Proxy(peer.Port());
            COwnedSocket tunnel;
            int result = proxy.ConnectVia(&info, "10.1.2.3", 8080, 5000, kContext, tunnel);
            EXPECT_EQ(result, c.result) << c.name;
            EXPECT_EQ(tunnel.Valid(), c.result == NET_OK) << c.name;
            if (result == NET_OK) {
                // The reply was consumed exactly: the tunnel's first bytes follow.
                char first[6];
                uint32_t got;
                ASSERT_EQ(proxy.ReceiveExact(tunnel.Get(), first, 6, 5000, kContext, got), NET_OK);
                EXPECT_EQ(std::string(first, 6), "tunnel") << c.name;
            }
        }
        EXPECT_EQ(greeting, std::string("\x05\x02\x02\x00", 4)) << c.name;
        EXPECT_EQ(request,
                  c.requestExpected ? std::string("\x05\x01\x00\x01\x0a\x01\x02\x03\x1f\x90", 10)
                                    : "")
            << c.name;
    }
}

TEST(Socks4Replies, NineBytesOutAndSuccessIsZeroOrFourThenNinety)
{
    struct Case {
        std::string reply;
        int result;
    };
    const Case cases[] = {
        {std::string("\x00\x5a\0\0\0\0\0\0", 8), NET_OK},
        {std::string("\x04\x5a\0\0\0\0\0\0", 8), NET_OK},
        {std::string("\x00\x5b\0\0\0\0\0\0", 8), NET_PROXY_REFUSED},
        {std::string("\x00\x5c\0\0\0\0\0\0", 8), NET_PROXY_REFUSED},
        {std::string("\x05\x5a\0\0\0\0\0\0", 8), NET_PROXY_REFUSED},
        {std::string("\x00\x5a\0\0", 4), NET_SOCKET_FAILED},  // the peer closes early
    };
    for (const Case& c : cases) {
        std::string request;
        int result;
        {
            CScriptedPeer peer([&](SOCKET s) {
                request = CScriptedPeer::Read(s, 9);
                CScriptedPeer::Write(s, c.reply);
            });
            static char host[] = "127.0.0.1";
            UPD_PROXY_INFO info = {UPD_PROXY_SOCKS4, host, peer.Port(), nullptr, nullptr};
            CProxySocket proxy;
            COwnedSocket tunnel;
            result = proxy.ConnectVia(&info, "10.1.2.3", 8080, 5000, kContext, tunnel);
            EXPECT_EQ(tunnel.Valid(), result == NET_OK);
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(request, std::string("\x04\x01\x1f\x90\x0a\x01\x02\x03\x00", 9));
    }
}

namespace {

// Runs one CONNECT exchange against a peer that answers each request with
// the next of `answers`, one connection per answer; returns the requests.
std::vector<std::string> ConnectExchange(const std::vector<std::string>& answers, const char* user,
                                         const char* password, int& result)
{
    // One listening socket serves the connections in order, so that the
    // proxy's port stays the same.
    std::vector<std::string> requests;
    CWinsock winsock;
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listener, 4);
    int length = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
    std::thread server([&] {
        for (const std::string& answer : answers) {
            fd_set r;
            FD_ZERO(&r);
            FD_SET(listener, &r);
            timeval wait = {10, 0};
            if (select(0, &r, nullptr, nullptr, &wait) != 1)
                return;
            SOCKET c = accept(listener, nullptr, nullptr);
            std::string request;
            char byte;
            while (
                request.size() < 4096 &&
                (request.size() < 4 || request.compare(request.size() - 4, 4, "\r\n\r\n") != 0) &&
                recv(c, &byte, 1, 0) == 1)
                request += byte;
            requests.push_back(request);
            CScriptedPeer::Write(c, answer);
            closesocket(c);
        }
    });
    static char host[] = "127.0.0.1";
    UPD_PROXY_INFO info = {UPD_PROXY_HTTP, host, ntohs(a.sin_port), const_cast<char*>(user),
                           const_cast<char*>(password)};
    CProxySocket proxy;
    COwnedSocket tunnel;
    result = proxy.ConnectVia(&info, "10.1.2.3", 8080, 5000, kContext, tunnel);
    EXPECT_EQ(tunnel.Valid(), result == NET_OK);
    tunnel.Reset();
    closesocket(listener);
    server.join();
    return requests;
}

const char kPlainConnect[] = "CONNECT 10.1.2.3:8080 HTTP/1.1\r\nHost: 10.1.2.3:8080\r\n\r\n";

}  // namespace

TEST(HttpConnectRequests, TheRequestsAreExactAndTheSchemeFollowsTheOffer)
{
    int result;
    auto requests = ConnectExchange({"HTTP/1.0 200 Connection established\r\nX: y\r\n\r\n"},
                                    nullptr, nullptr, result);
    EXPECT_EQ(result, NET_OK);
    EXPECT_EQ(requests, (std::vector<std::string>{kPlainConnect}));

    requests =
        ConnectExchange({"HTTP/1.1 407 Auth\r\nProxy-Authenticate: Basic realm=\"x\"\r\n\r\n",
                         "HTTP/1.1 200 OK\r\n\r\n"},
                        "wendrel", "Password", result);
    EXPECT_EQ(result, NET_OK);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1],
              "CONNECT 10.1.2.3:8080 HTTP/1.1\r\nHost: 10.1.2.3:8080\r\nConnection: Keep-Alive\r\n"
              "Proxy-Authorization: Basic d2VuZHJlbDpQYXNzd29yZA==\r\n\r\n");

    requests = ConnectExchange(
        {"HTTP/1.1 407 Auth\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 200 OK\r\n\r\n"}, "wendrel",
        nullptr, result);
    EXPECT_EQ(result, NET_OK);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1],
              "CONNECT 10.1.2.3:8080 HTTP/1.1\r\nHost: 10.1.2.3:8080\r\n"
              "Proxy-Authorization: wendrel:\r\n\r\n");

    struct Refusal {
        const char* name;
        std::vector<std::string> answers;
    };
    const Refusal refusals[] = {
        {"403", {"HTTP/1.1 403 Forbidden\r\n\r\n"}},
        {"only other schemes",
         {"HTTP/1.1 407 Auth\r\nProxy-Authenticate: Digest realm=\"x\"\r\n\r\n"}},
        {"407 again", {"HTTP/1.1 407 Auth\r\n\r\n", "HTTP/1.1 407 Auth\r\n\r\n"}},
        {"407 header without end", {"HTTP/1.1 407 Auth\r\nX: " + std::string(2100, 'x')}},
        {"NTLM without challenge",
         {"HTTP/1.1 407 Auth\r\nProxy-Authenticate: NTLM\r\n\r\n",
          "HTTP/1.1 407 Auth\r\nProxy-Authenticate: NTLM\r\n\r\n"}},
    };
    for (const Refusal& r : refusals) {
        ConnectExchange(r.answers, "wendrel", "Password", result);
        EXPECT_EQ(result, NET_PROXY_REFUSED) << r.name;
    }
}

TEST(HttpConnectRequests, ACredentialsRequestOf2048BytesIsNotSent)
{
    // The plain line: "CONNECT t HTTP/1.1\r\nHost: t\r\nProxy-Authorization: user:password\r\n\r\n".
    const size_t fixed = std::string(kPlainConnect).size() - 2 +
        std::string("Proxy-Authorization: :\r\n\r\n").size();
    for (size_t total : {size_t{2047}, size_t{2048}}) {
        std::string user(total - fixed - 8, 'u');
        int result;
        auto requests = ConnectExchange({"HTTP/1.1 407 Auth\r\n\r\n", "HTTP/1.1 200 OK\r\n\r\n"},
                                        user.c_str(), "Password", result);
        if (total == 2047) {
            EXPECT_EQ(result, NET_OK);
            ASSERT_EQ(requests.size(), 2u);
            EXPECT_EQ(requests[1].size(), 2047u);
        } else {
            // The second connection opens, but nothing goes out on it.
            EXPECT_EQ(result, NET_REQUEST_TOO_LONG);
            ASSERT_EQ(requests.size(), 2u);
            EXPECT_EQ(requests[1], "");
        }
    }
}

namespace {

// Answers one GET with `header` followed by the body byte "B".
std::string HeaderOfLength(size_t total)
{
    std::string start = "HTTP/1.1 200 OK\r\nX-Fill: ";
    return start + std::string(total - start.size() - 4, 'f') + "\r\n\r\n";
}

}  // namespace

TEST(HttpHeaderLimit, AHeaderOf4168BytesIsReadAndTheBodysFirstByteStaysUnread)
{
    for (size_t total : {size_t{4168}, size_t{4169}}) {
        CScriptedPeer peer([total](SOCKET s) {
            std::string request;
            char byte;
            while (request.size() < 4096 && request.find("\r\n\r\n") == std::string::npos &&
                   recv(s, &byte, 1, 0) == 1)
                request += byte;
            CScriptedPeer::Write(s, HeaderOfLength(total) + "B");
            CScriptedPeer::Read(s, 1);
        });
        CHttpClient client;
        HTTP_RESPONSE* response = nullptr;
        const std::string url = "http://127.0.0.1:" + std::to_string(peer.Port()) + "/";
        int kind = client.OpenResponse(url.c_str(), nullptr, 5000, 0, HTTP_STAGE_FIRST_RESPONSE,
                                       nullptr, response);
        if (total == 4168) {
            ASSERT_EQ(kind, HTTP_OK);
            EXPECT_EQ(response->headerLength, 4168u);
            char body;
            uint32_t received;
            EXPECT_EQ(client.ReadBody(response, &body, 1, nullptr, received), HTTP_OK);
            EXPECT_EQ(body, 'B');
        } else {
            EXPECT_EQ(kind, HTTP_BAD_HEADER);
            EXPECT_EQ(response, nullptr);
        }
        client.CloseResponse(response);
    }
}

namespace {

// Goes on for three questions of the request's stage, then stops.
class CStageStopper : public CHttpClient {
public:
    std::atomic<int> asks{0};

protected:
    int OnBlockConnectWait(const HTTP_WAIT_CONTEXT&) override { return ++asks <= 3; }
};

}  // namespace

TEST(HttpHookStop, AProxysSilenceIsWaitedOutInSlicesUntilTheStageHookStops)
{
    CScriptedPeer silentProxy;
    static char host[] = "127.0.0.1";
    UPD_PROXY_INFO proxy = {UPD_PROXY_HTTP, host, silentProxy.Port(), nullptr, nullptr};
    CStageStopper client;
    HTTP_RESPONSE* response = nullptr;
    auto start = Clock::now();
    EXPECT_EQ(client.OpenResponse("http://10.1.2.3/file", &proxy, -1, 0, HTTP_STAGE_BLOCK_CONNECT,
                                  nullptr, response),
              HTTP_STOPPED);
    EXPECT_EQ(response, nullptr);
    // Connect and send ask once each; the CONNECT answer's wait asks once,
    // waits one silent slice, and the next question stops it.
    EXPECT_EQ(client.asks, 4);
    EXPECT_GE(MsSince(start), 100 - 20);
}
