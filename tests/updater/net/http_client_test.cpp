// The HTTP client against the fixture's servers: nginx for what real servers
// send, python's http.server for HTTP/1.0, and a raw server for what no real
// server sends.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "net_test_support.h"
#include "updater/net/http_client.h"

namespace {

// Sends real requests over loopback and compares what the client reports with what the servers are
// known to hold. Open releases the previous response before it asks for the next, Body and Header
// read the current one, and TearDown releases the last, so a case can make several requests in a
// row. Where the request itself matters, it is seen through the raw server's /echo answer or
// through the nginx log, found there by a tag in the query. ServerPort gives 0 for a server that
// is not listed, which the cases check before relying on it.
std::string Url(const char* server, const std::string& path)
{
    return "http://127.0.0.1:" + std::to_string(ServerPort(server)) + path;
}

// A name no other test process uses, for finding this request in a log.
std::string UniqueTag(const char* what)
{
    // The process id separates processes that share one log, and the counter separates calls
    // within a process, as in "whole-1234-1".
    static int counter = 0;
    return std::string(what) + "-" + std::to_string(GetCurrentProcessId()) + "-" +
        std::to_string(++counter);
}

// Holds one client and at most one open response per case; gtest makes a new object for each, so
// nothing carries over.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the case's body from running, but TearDown still runs, then
        // with a null response.
        ASSERT_NE(ServerPort("raw"), 0) << "the fixture's servers are not running";
        client.SetUserAgent({7, 0, "Windows NT 5.1"});
    }
    void TearDown() override { client.CloseResponse(response); }

    // The limit is in milliseconds, and a range of 0 asks for the whole file. The result is the
    // HTTP_ kind; on HTTP_OK the response is held in the member.
    int Open(const std::string& url, uint32_t range = 0, int32_t limit = 10000)
    {
        client.CloseResponse(response);
        // Cleared so that a failed request can't leave the closed pointer behind, where TearDown
        // would close it again and the null checks would mean nothing.
        response = nullptr;
        return client.OpenResponse(url.c_str(), nullptr, limit, range, HTTP_STAGE_FIRST_RESPONSE,
                                   nullptr, response);
    }

    // Needs an open response. EXPECT is used because a gtest ASSERT can't stand in a function that
    // returns a value.
    std::string Body(uint32_t length)
    {
        std::string body(length, '\0');
        uint32_t received = 0;
        EXPECT_EQ(client.ReadBody(response, &body[0], length, nullptr, received), HTTP_OK);
        // Cuts off the zero fill behind the received bytes, so a short body fails the comparison
        // by its length.
        body.resize(received);
        return body;
    }

    std::string Header() const { return std::string(response->header, response->headerLength); }

    CHttpClient client;
    // Null while nothing is open. It must go back to the client that opened it.
    HTTP_RESPONSE* response = nullptr;
};

// Computes the served pattern instead of reading the file: byte 100 is 703 & 0xFF = 0xBF. The
// values repeat after 256 bytes, so a body shifted by any other distance shows up.
std::string FileBytes(size_t from, size_t count)
{
    std::string bytes;
    for (size_t i = from; i < from + count; ++i)
        bytes += static_cast<char>((i * 7 + 3) & 0xFF);
    return bytes;
}

// A log that can't be opened gives an empty string, so the search for a tag fails the case.
std::string ReadLog(const char* name)
{
    std::ifstream in(ServerRunFolder() + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST_F(HttpClientTest, SendsTheRequestLinesInOrderWithTheQueryAndHostWithoutPort)
{
    ASSERT_EQ(Open(Url("raw", "/echo?name=a%20b&x=1")), HTTP_OK);
    uint32_t length;
    ASSERT_TRUE(CHttpClient::ContentLength(response, length));
    // The raw server sends the request back as the body, so this compares the bytes on the wire.
    // Host has no port although the connection goes to a special one.
    EXPECT_EQ(Body(length),
              "GET /echo?name=a%20b&x=1 HTTP/1.1\r\n"
              "Accept: */*\r\n"
              "User-Agent: Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1)\r\n"
              "Host: 127.0.0.1\r\n"
              "Connection: close\r\n"
              "Pragma: no-cache\r\n"
              "Cache-Control: no-cache\r\n"
              "\r\n");

    ASSERT_EQ(Open(Url("raw", "/echo"), 123456), HTTP_OK);
    ASSERT_TRUE(CHttpClient::ContentLength(response, length));
    std::string request = Body(length);
    // The blank line is part of the searched text, which pins Range as the last header.
    EXPECT_NE(request.find("Cache-Control: no-cache\r\nRange: bytes=123456-\r\n\r\n"),
              std::string::npos)
        << request;
}

TEST_F(HttpClientTest, AWholeFileFromNginxWithItsHeadersAndTheBodyUnread)
{
    ASSERT_NE(ServerPort("nginx"), 0);
    const std::string tag = UniqueTag("whole");
    ASSERT_EQ(Open(Url("nginx", "/small.txt?" + tag)), HTTP_OK);
    EXPECT_EQ(CHttpClient::StatusCode(response), 200);
    // The major version is in the upper 16 bits and the minor in the lower, so HTTP/1.1 is
    // 0x10001.
    EXPECT_EQ(CHttpClient::ProtocolVersion(response), 0x10001u);
    std::string header = Header();
    // The header ends with its blank line; body bytes that arrived with it must not be counted in.
    EXPECT_EQ(header.substr(header.size() - 4), "\r\n\r\n");
    uint32_t length = 0;
    ASSERT_TRUE(CHttpClient::ContentLength(response, length));
    EXPECT_EQ(length, 15u);
    char etag[128], modified[128];
    EXPECT_TRUE(CHttpClient::ETag(response, etag, sizeof etag));
    EXPECT_EQ(etag[0], '"');
    SYSTEMTIME time = {};
    ASSERT_TRUE(CHttpClient::LastModified(response, modified, sizeof modified, &time));
    EXPECT_GE(time.wYear, 2020);
    EXPECT_EQ(Body(length), "hello, updater\n");
    // nginx logs "-" for an absent value, so this shows that no Range was sent.
    EXPECT_NE(ReadLog("nginx-access.log").find("/small.txt?" + tag + " range=[-] status=200"),
              std::string::npos);
}

TEST_F(HttpClientTest, ARangeFromNginxIsAPartialAnswerFromThatByte)
{
    ASSERT_NE(ServerPort("nginx"), 0);
    const std::string tag = UniqueTag("range");
    ASSERT_EQ(Open(Url("nginx", "/file.bin?" + tag), 100), HTTP_OK);
    EXPECT_EQ(CHttpClient::StatusCode(response), 206);
    uint32_t length = 0;
    ASSERT_TRUE(CHttpClient::ContentLength(response, length));
    // The length of a partial answer counts the part sent: 100000 bytes less the 100 skipped.
    EXPECT_EQ(length, 99900u);
    EXPECT_EQ(Body(length), FileBytes(100, 99900));
    EXPECT_NE(
        ReadLog("nginx-access.log").find("/file.bin?" + tag + " range=[bytes=100-] status=206"),
        std::string::npos);
}

TEST_F(HttpClientTest, ARedirectLeadsToTheSecondAddress)
{
    ASSERT_NE(ServerPort("nginx"), 0);
    ASSERT_EQ(Open(Url("nginx", "/moved")), HTTP_OK);
    // The response reports the address that finally answered, not the one asked for.
    EXPECT_STREQ(CHttpClient::Url(response), Url("nginx", "/small.txt").c_str());
    EXPECT_EQ(CHttpClient::StatusCode(response), 200);
    EXPECT_EQ(Body(15), "hello, updater\n");
}

TEST_F(HttpClientTest, TenRedirectsAreFollowedAndTheEleventhEndsWithEight)
{
    ASSERT_EQ(Open(Url("raw", "/hops/9")), HTTP_OK);
    EXPECT_STREQ(CHttpClient::Url(response), Url("raw", "/echo").c_str());
    // One hop more than the longest chain that still opens. The endless /loop ends with the same
    // kind rather than running on.
    EXPECT_EQ(Open(Url("raw", "/hops/10")), HTTP_BAD_HEADER);
    EXPECT_EQ(Open(Url("raw", "/loop")), HTTP_BAD_HEADER);
}

TEST_F(HttpClientTest, AnswersThatEndTheRequest)
{
    ASSERT_NE(ServerPort("nginx"), 0);
    struct Case {
        std::string url;
        int kind;
    };
    // A redirect to ftp ends like an ftp address given directly, so the scheme is checked on each
    // address and not just on the first.
    const Case cases[] = {
        {Url("raw", "/noloc"), HTTP_BAD_HEADER},
        {Url("nginx", "/missing.bin"), HTTP_BAD_STATUS},
        {Url("raw", "/notfound"), HTTP_BAD_STATUS},
        {Url("raw", "/noend"), HTTP_BAD_HEADER},
        {Url("raw", "/badstatus"), HTTP_BAD_STATUS},
        {Url("raw", "/toftp"), HTTP_BAD_URL},
        {"ftp://127.0.0.1/file", HTTP_BAD_URL},
        {"not a url", HTTP_BAD_URL},
        {Url("closed", "/"), HTTP_CONNECT_FAILED},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Open(c.url), c.kind) << c.url;
        // A failed request hands out no response, so there is nothing to release.
        EXPECT_EQ(response, nullptr) << c.url;
    }
}

TEST_F(HttpClientTest, ABodyWithNoByteWithinTheLimitEndsWithFive)
{
    // Opening succeeds because the header arrives in time; the limit strikes later, in the read.
    // Body can't be used here, as it expects HTTP_OK.
    ASSERT_EQ(Open(Url("raw", "/stall"), 0, 500), HTTP_OK);
    char body[100];
    uint32_t received = 0;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.ReadBody(response, body, sizeof body, nullptr, received), HTTP_TIMEOUT);
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    // The 10 bytes that came before the silence are still delivered and counted along with the
    // timeout.
    EXPECT_EQ(received, 10u);
    EXPECT_EQ(std::string(body, 10), "0123456789");
    // Just a lower bound, with 20 ms of tolerance; a slow machine may take longer.
    EXPECT_GE(elapsed.count(), 500 - 20);
}

TEST_F(HttpClientTest, AnHttp10PartialAnswerIsAcceptedButNotRangeCapable)
{
    ASSERT_NE(ServerPort("http10"), 0);
    ASSERT_EQ(Open(Url("http10", "/data"), 100), HTTP_OK);
    EXPECT_EQ(CHttpClient::StatusCode(response), 206);
    EXPECT_EQ(CHttpClient::ProtocolVersion(response), 0x10000u);
    // Status 206 alone is not enough to call a server range capable; the version must be at least
    // 0x10001.
    EXPECT_LT(CHttpClient::ProtocolVersion(response), 0x10001u);
    uint32_t length = 0;
    ASSERT_TRUE(CHttpClient::ContentLength(response, length));
    EXPECT_EQ(Body(length), FileBytes(100, 900));
}

TEST_F(HttpClientTest, HeaderNamesAreFoundIgnoringCaseAndOnlyAtALineStart)
{
    ASSERT_EQ(Open(Url("raw", "/lower")), HTTP_OK);
    uint32_t length = 0;
    EXPECT_TRUE(CHttpClient::ContentLength(response, length));
    EXPECT_EQ(length, 10u);
    char etag[128];
    ASSERT_TRUE(CHttpClient::ETag(response, etag, sizeof etag));
    // The quotes are part of the tag and stay in the value.
    EXPECT_STREQ(etag, "\"low\"");

    ASSERT_EQ(Open(Url("raw", "/etaginvalue")), HTTP_OK);
    EXPECT_FALSE(CHttpClient::ETag(response, etag, sizeof etag));
    ASSERT_TRUE(CHttpClient::ContentLength(response, length));
    EXPECT_EQ(length, 10u);
}

namespace {

// Answers 0, meaning stop, from the first response hook and records what it was given.
class CStoppingClient : public CHttpClient {
public:
    int asks = 0;
    const char* askedUrl = nullptr;
    void* askedContext = nullptr;

protected:
    int OnFirstResponseWait(const HTTP_WAIT_CONTEXT& context) override
    {
        ++asks;
        askedUrl = context.url;
        askedContext = context.engineContext;
        return 0;
    }
};

}  // namespace

TEST_F(HttpClientTest, AStageHookThatAnswersStopEndsTheRequestWithFour)
{
    CStoppingClient stopping;
    int engine = 0;
    const std::string url = Url("raw", "/echo");
    // The stage flag names the hook to be asked. The address of engine is just a mark, to show
    // that the context reaches the hook unchanged.
    EXPECT_EQ(stopping.OpenResponse(url.c_str(), nullptr, 5000, 0, HTTP_STAGE_FIRST_RESPONSE,
                                    &engine, response),
              HTTP_STOPPED);
    EXPECT_EQ(response, nullptr);
    // One stop is enough; the hook is not asked again.
    EXPECT_EQ(stopping.asks, 1);
    EXPECT_EQ(stopping.askedContext, &engine);
    // Compared with null but not read, since the request it came from is over.
    EXPECT_NE(stopping.askedUrl, nullptr);
}
