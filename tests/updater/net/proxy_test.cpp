// Proxy handshakes against real proxies (tinyproxy, squid, microsocks,
// dante) and the fixture's checking proxies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "net_test_support.h"
#include "updater/net/http_client.h"

namespace {

char kHost[] = "127.0.0.1";
char kUser[] = "wendrel";
char kPassword[] = "Password";
char kWrongPassword[] = "Passw0rd";
char kSocksUser[] = "sockuser";
char kSocksPassword[] = "sockpass";

UPD_PROXY_INFO Proxy(uint32_t type, const char* server, char* user = nullptr,
                     char* password = nullptr)
{
    return UPD_PROXY_INFO{type, kHost, ServerPort(server), user, password};
}

std::string NginxUrl(const char* path)
{
    return "http://127.0.0.1:" + std::to_string(ServerPort("nginx")) + path;
}

// Fetches the small file from nginx through the proxy; the body proves the
// tunnel carries the request.
int FetchThrough(const UPD_PROXY_INFO& proxy, std::string* body = nullptr)
{
    CHttpClient client;
    HTTP_RESPONSE* response = nullptr;
    int kind = client.OpenResponse(NginxUrl("/small.txt").c_str(), &proxy, 10000, 0,
                                   HTTP_STAGE_FIRST_RESPONSE, nullptr, response);
    if (kind == HTTP_OK && body) {
        body->assign(15, '\0');
        uint32_t received;
        kind = client.ReadBody(response, &(*body)[0], 15, nullptr, received);
    }
    client.CloseResponse(response);
    return kind;
}

class ProxyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(ServerPort("nginx"), 0) << "the fixture's servers are not running";
    }
};

const WAIT_CONTEXT kContext = {1, 0};

}  // namespace

TEST_F(ProxyTest, ALowerCaseStatusLineOpensTheTunnel)
{
    std::string body;
    EXPECT_EQ(FetchThrough(Proxy(UPD_PROXY_HTTP, "lower_proxy"), &body), HTTP_OK);
    EXPECT_EQ(body, "hello, updater\n");
}

TEST_F(ProxyTest, BasicThroughTinyproxyAndAWrongPasswordIsRefused)
{
    ASSERT_NE(ServerPort("tinyproxy"), 0);
    std::string body;
    EXPECT_EQ(FetchThrough(Proxy(UPD_PROXY_HTTP, "tinyproxy", kUser, kPassword), &body), HTTP_OK);
    EXPECT_EQ(body, "hello, updater\n");

    CProxySocket socket;
    UPD_PROXY_INFO wrong = Proxy(UPD_PROXY_HTTP, "tinyproxy", kUser, kWrongPassword);
    COwnedSocket tunnel;
    EXPECT_EQ(socket.ConnectVia(&wrong, "127.0.0.1", ServerPort("nginx"), 10000, kContext, tunnel),
              NET_PROXY_REFUSED);
    EXPECT_FALSE(tunnel.Valid());
    EXPECT_EQ(FetchThrough(wrong), HTTP_PROXY_REFUSED);
}

TEST_F(ProxyTest, NtlmThroughSquidWithItsKeptAliveChallengePage)
{
    ASSERT_NE(ServerPort("squid"), 0);
    std::string body;
    EXPECT_EQ(FetchThrough(Proxy(UPD_PROXY_HTTP, "squid", kUser, kPassword), &body), HTTP_OK);
    EXPECT_EQ(body, "hello, updater\n");
}

TEST_F(ProxyTest, NtlmIsChosenOverBasicAndItsMessagesAreChecked)
{
    // The checking proxy offers Basic and NTLM, sends the challenge
    // 0123456789abcdef with a page, and opens the tunnel only for the exact
    // Negotiate message and the NT response of "Password".
    std::string body;
    EXPECT_EQ(FetchThrough(Proxy(UPD_PROXY_HTTP, "checking_proxy", kUser, kPassword), &body),
              HTTP_OK);
    EXPECT_EQ(body, "hello, updater\n");
    EXPECT_EQ(FetchThrough(Proxy(UPD_PROXY_HTTP, "checking_proxy", kUser, kWrongPassword)),
              HTTP_PROXY_REFUSED);
}

TEST_F(ProxyTest, A407WithoutProxyAuthenticateGetsThePlainLineOnANewConnection)
{
    // The bare proxy answers a request without the right "user:password"
    // line with a 407 that names no scheme and closes the connection, so a
    // tunnel can only come from a request on a new connection.
    std::string body;
    EXPECT_EQ(FetchThrough(Proxy(UPD_PROXY_HTTP, "bare_proxy", kUser, kPassword), &body), HTTP_OK);
    EXPECT_EQ(body, "hello, updater\n");
    EXPECT_EQ(FetchThrough(Proxy(UPD_PROXY_HTTP, "bare_proxy", kUser, kWrongPassword)),
              HTTP_PROXY_REFUSED);
}

TEST_F(ProxyTest, ARequestWithCredentialsOver2047BytesIsNotSent)
{
    ASSERT_NE(ServerPort("tinyproxy"), 0);
    // "CONNECT 127.0.0.1:PPPPP HTTP/1.1\r\nHost: ...\r\nConnection: Keep-Alive\r\n
    // Proxy-Authorization: Basic <b64>\r\n\r\n": sized so that the whole
    // request is 2047 bytes, then one group of Base64 more.
    const std::string target = "127.0.0.1:" + std::to_string(ServerPort("nginx"));
    const size_t fixed =
        std::string("CONNECT " + target + " HTTP/1.1\r\nHost: " + target +
                    "\r\nConnection: Keep-Alive\r\nProxy-Authorization: Basic \r\n\r\n")
            .size();
    const size_t base64Length = (2047 - fixed) / 4 * 4;
    const size_t credentialBytes = base64Length / 4 * 3;  // user + ":" + password
    std::string longUser(credentialBytes - 1 - std::string(kPassword).size(), 'u');
    std::string longerUser = longUser + "uuu";

    auto result = [&](std::string& user) {
        CProxySocket socket;
        UPD_PROXY_INFO info = Proxy(UPD_PROXY_HTTP, "tinyproxy", &user[0], kPassword);
        COwnedSocket tunnel;
        return socket.ConnectVia(&info, "127.0.0.1", ServerPort("nginx"), 10000, kContext, tunnel);
    };
    // Within the limit the request goes out (and tinyproxy refuses the user).
    EXPECT_EQ(result(longUser), NET_PROXY_REFUSED);
    EXPECT_EQ(result(longerUser), NET_REQUEST_TOO_LONG);
}

TEST_F(ProxyTest, Socks5WithAndWithoutTheUserStep)
{
    ASSERT_NE(ServerPort("microsocks"), 0);
    ASSERT_NE(ServerPort("microsocks_auth"), 0);
    std::string body;
    EXPECT_EQ(FetchThrough(Proxy(UPD_PROXY_SOCKS5, "microsocks"), &body), HTTP_OK);
    EXPECT_EQ(body, "hello, updater\n");
    body.clear();
    EXPECT_EQ(
        FetchThrough(Proxy(UPD_PROXY_SOCKS5, "microsocks_auth", kSocksUser, kSocksPassword), &body),
        HTTP_OK);
    EXPECT_EQ(body, "hello, updater\n");
    EXPECT_EQ(FetchThrough(Proxy(UPD_PROXY_SOCKS5, "microsocks_auth", kSocksUser, kWrongPassword)),
              HTTP_PROXY_REFUSED);
}

TEST_F(ProxyTest, Socks4GrantedIsNinetyAndARuleRefusalIsNinetyOne)
{
    ASSERT_NE(ServerPort("dante"), 0);
    std::string body;
    EXPECT_EQ(FetchThrough(Proxy(UPD_PROXY_SOCKS4, "dante"), &body), HTTP_OK);
    EXPECT_EQ(body, "hello, updater\n");

    // Dante blocks the raw server's port by rule: reply 0, 91.
    CProxySocket socket;
    UPD_PROXY_INFO info = Proxy(UPD_PROXY_SOCKS4, "dante");
    COwnedSocket tunnel;
    EXPECT_EQ(socket.ConnectVia(&info, "127.0.0.1", ServerPort("raw"), 10000, kContext, tunnel),
              NET_PROXY_REFUSED);
    EXPECT_FALSE(tunnel.Valid());
}

TEST_F(ProxyTest, AnUnknownProxyTypeIsThirteen)
{
    EXPECT_EQ(FetchThrough(Proxy(9, "lower_proxy")), HTTP_PROXY_TYPE);
}

TEST_F(ProxyTest, TheResponseKeepsItsOwnCopyOfTheProxyRecord)
{
    char user[] = "wendrel", password[] = "Password";
    UPD_PROXY_INFO info = Proxy(UPD_PROXY_HTTP, "tinyproxy", user, password);
    CHttpClient client;
    HTTP_RESPONSE* response = nullptr;
    ASSERT_EQ(client.OpenResponse(NginxUrl("/small.txt").c_str(), &info, 10000, 0,
                                  HTTP_STAGE_FIRST_RESPONSE, nullptr, response),
              HTTP_OK);
    // The caller's strings may go at once.
    std::memset(user, 'x', sizeof user - 1);
    std::memset(password, 'x', sizeof password - 1);
    ASSERT_NE(response->proxy, nullptr);
    EXPECT_NE(response->proxy, &info);
    EXPECT_EQ(response->proxy->type, UPD_PROXY_HTTP);
    EXPECT_EQ(response->proxy->port, ServerPort("tinyproxy"));
    EXPECT_STREQ(response->proxy->host, "127.0.0.1");
    EXPECT_STREQ(response->proxy->user, "wendrel");
    EXPECT_STREQ(response->proxy->password, "Password");
    client.CloseResponse(response);
}
