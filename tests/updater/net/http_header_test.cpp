// Reading received headers and building the request text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "updater/net/http_client.h"
#include "updater/net/http_header.h"

namespace {

// Runs the header parser and the request builder on literal text, with no connection involved. The
// lookup cases go through Find, which folds the parser's yes or no and the copied value into one
// string, so a table row needs a single comparison. The other cases call the functions directly
// and check their offsets, numbers or complete request text. Texts are passed with a length, and a
// header name includes its colon.
struct Lookup {
    const char* header;
    const char* name;
    const char* value;  // null: absent
};

// fieldSize may be at most 256, the size of the local buffer. "<absent>" keeps a missing header
// apart from one with an empty value, which gives "".
std::string Find(const std::string& header, const char* name, size_t fieldSize = 128)
{
    char field[256];
    if (!HttpHeaderValue(header.data(), header.size(), name, field, fieldSize))
        return "<absent>";
    return field;
}

}  // namespace

TEST(HttpHeader, NamesCountOnlyAtALineStartIgnoringCase)
{
    // Blanks and tabs around a value are dropped, so "42  " gives "42". A name inside a longer
    // name or inside a value is passed over and the search goes on, which is how the 9 is found
    // behind X-Orig-Content-Length. The colon in the name keeps ETagX from matching.
    const Lookup cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 42\r\n\r\n", "Content-Length:", "42"},
        {"HTTP/1.1 200 OK\r\ncontent-length: 42\r\n\r\n", "Content-Length:", "42"},
        {"HTTP/1.1 200 OK\r\nCONTENT-LENGTH:42  \r\n\r\n", "Content-Length:", "42"},
        {"HTTP/1.1 200 OK\r\nX-Orig-Content-Length: 7\r\n\r\n", "Content-Length:", nullptr},
        {"HTTP/1.1 200 OK\r\nX-Orig-Content-Length: 7\r\nContent-Length: 9\r\n\r\n",
         "Content-Length:", "9"},
        {"HTTP/1.1 200 OK\r\nX-Note: the ETag: \"fake\"\r\nETag: \"real\"\r\n\r\n",
         "ETag:", "\"real\""},
        {"HTTP/1.1 200 OK\r\nX-Note: the ETag: \"fake\"\r\n\r\n", "ETag:", nullptr},
        {"HTTP/1.1 200 OK\r\nETag:\t\"t\"\t\r\n\r\n", "ETag:", "\"t\""},
        {"HTTP/1.1 302 Found\r\nlocation: http://a/b\r\n\r\n", "Location:", "http://a/b"},
        {"HTTP/1.1 407 x\r\nproxy-authenticate: NTLM\r\n\r\n", "Proxy-Authenticate:", "NTLM"},
        {"HTTP/1.1 407 x\r\nX-Proxy-Authenticate: NTLM\r\n\r\n", "Proxy-Authenticate:", nullptr},
        // The status line is no header line.
        {"ETag: x\r\nServer: y\r\n\r\n", "ETag:", nullptr},
        {"HTTP/1.1 200 OK\r\nETag: \r\n\r\n", "ETag:", ""},
        {"HTTP/1.1 200 OK\r\nETagX: y\r\n\r\n", "ETag:", nullptr},
    };
    for (const Lookup& c : cases)
        EXPECT_EQ(Find(c.header, c.name), c.value ? c.value : "<absent>") << c.header;
}

TEST(HttpHeader, AValueThatDoesNotFitItsFieldIsAbsent)
{
    const std::string header = "HTTP/1.1 200 OK\r\nETag: 0123456789\r\n\r\n";
    // Ten characters and the closing zero need 11 bytes. With 10 the value is refused as a whole,
    // not cut short.
    EXPECT_EQ(Find(header, "ETag:", 11), "0123456789");
    EXPECT_EQ(Find(header, "ETag:", 10), "<absent>");
}

TEST(HttpHeader, LaterLinesOfOneNameAreFoundFromAnOffset)
{
    const std::string h = "HTTP/1.1 407 x\r\nProxy-Authenticate: Basic "
                          "realm=\"r\"\r\nProxy-Authenticate: NTLM\r\n\r\n";
    size_t start, length, end;
    ASSERT_TRUE(HttpFindHeader(h.data(), h.size(), "Proxy-Authenticate:", 0, start, length, end));
    EXPECT_EQ(h.substr(start, length), "Basic realm=\"r\"");
    // The end of one match is the place to start the next search, and the call replaces it with
    // the new end. Starting again from 0 would find the Basic line each time.
    ASSERT_TRUE(HttpFindHeader(h.data(), h.size(), "Proxy-Authenticate:", end, start, length, end));
    EXPECT_EQ(h.substr(start, length), "NTLM");
    // Past the last match the search reports false, which ends a loop over repeated headers.
    EXPECT_FALSE(
        HttpFindHeader(h.data(), h.size(), "Proxy-Authenticate:", end, start, length, end));
}

TEST(HttpHeader, StatusCodesAndVersions)
{
    struct Case {
        const char* line;
        int status;
        uint32_t version;
    };
    // A status needs exactly three digits, so 20 and 2000 give -1. Status and version are judged
    // separately: HTTP/2.0 has a readable version, 0x20000, but no accepted status, while the
    // overlong version gives 0 beside status 200. Unlike header names, "HTTP" must be in capitals,
    // yet it may stand behind another character, as in XHTTP.
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\n\r\n", 200, 0x10001},
        {"HTTP/1.0 206 Partial Content\r\n\r\n", 206, 0x10000},
        {"HTTP/0.9 404 Not Found\r\n\r\n", 404, 0x00009},
        {"HTTP/2.0 200 OK\r\n\r\n", -1, 0x20000},
        {"HTP/1.1 200 OK\r\n\r\n", -1, 0},
        {"http/1.1 200 OK\r\n\r\n", -1, 0},
        {"HTTP/1.1 abc\r\n\r\n", -1, 0x10001},
        {"HTTP/1.1\r\n\r\n", -1, 0x10001},
        {"HTTP/1.1 2000 OK\r\n\r\n", -1, 0x10001},
        {"HTTP/1.1 20 OK\r\n\r\n", -1, 0x10001},
        {"XHTTP/1.1 302 Found\r\n\r\n", 302, 0x10001},
        {"HTTP/1.1234567890123456789012345 200\r\n\r\n", 200, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HttpStatusCode(c.line, std::strlen(c.line)), c.status) << c.line;
        EXPECT_EQ(HttpProtocolVersion(c.line, std::strlen(c.line)), c.version) << c.line;
    }
}

TEST(HttpRequest, LinesComeInOrderAndTheRangeOnlyWhenNotZero)
{
    HTTP_USER_AGENT agent = {8, 0, "Windows NT 6.1"};
    char text[HTTP_HEADER_SIZE];
    size_t length;
    // The query stays part of the path, and length receives the size of the text. The comparison
    // uses that length, so it does not depend on a terminator.
    ASSERT_TRUE(
        HttpBuildRequest("/a/b.zip?x=1", "files.example", 0, agent, text, sizeof text, length));
    EXPECT_EQ(std::string(text, length),
              "GET /a/b.zip?x=1 HTTP/1.1\r\n"
              "Accept: */*\r\n"
              "User-Agent: Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.1)\r\n"
              "Host: files.example\r\n"
              "Connection: close\r\n"
              "Pragma: no-cache\r\n"
              "Cache-Control: no-cache\r\n"
              "\r\n");
    // An offset of 4096 adds an open-ended range as the last line; the 0 above added none.
    ASSERT_TRUE(HttpBuildRequest("/f", "h", 4096, agent, text, sizeof text, length));
    EXPECT_NE(
        std::string(text, length).find("Cache-Control: no-cache\r\nRange: bytes=4096-\r\n\r\n"),
        std::string::npos);
}

TEST(HttpRequest, SocketResultsBecomeClientKinds)
{
    // Each row is a socket result and the client kind it becomes. The numbers do not run in
    // parallel, 1 becomes 3 and 5 becomes 2, so a result must not be passed on unconverted. 10 and
    // -1 stand for results outside the table and give 255.
    const int table[][2] = {{0, 0}, {1, 3},  {2, 6},  {3, 5},  {4, 4},    {5, 2},
                            {6, 7}, {7, 12}, {8, 13}, {9, 15}, {10, 255}, {-1, 255}};
    for (auto& row : table)
        EXPECT_EQ(HttpKindFromNetResult(row[0]), row[1]) << row[0];
}
