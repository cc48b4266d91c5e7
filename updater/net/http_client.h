// Plain HTTP/1.1 GET requests over the connections of CProxySocket: one
// request per connection, an optional open-ended byte range, redirects by
// "Location:", and the response headers the downloader needs.
#pragma once

// The socket headers come before windows.h.
#include "updater/net/proxy_socket.h"

#include <windows.h>

// Error kinds of the client.
enum : int {
    HTTP_OK = 0,
    HTTP_BAD_URL = 1,         // cannot be canonicalised or split, or not http://
    HTTP_CONNECT_FAILED = 2,  // host not resolved, connection refused or failed
    HTTP_NO_SOCKET = 3,
    HTTP_STOPPED = 4,  // a hook answered stop
    HTTP_TIMEOUT = 5,  // a wait reached the time limit
    HTTP_NO_MEMORY = 6,
    HTTP_SOCKET_FAILED = 7,  // select, send, receive, or an early close
    HTTP_BAD_HEADER = 8,     // no header end in 4168 bytes, a redirect without
                             // "Location:", or too many redirects
    HTTP_BAD_STATUS = 9,     // no status line, or a status outside 200-399
    HTTP_PROXY_REFUSED = 12,
    HTTP_PROXY_TYPE = 13,
    HTTP_PROXY_REQUEST_TOO_LONG = 15,
    HTTP_UNKNOWN = 255,
};

// Request stage kinds, passed with every wait.
enum : uint32_t {
    HTTP_STAGE_FIRST_RESPONSE = 1,
    HTTP_STAGE_BLOCK_CONNECT = 2,
    HTTP_STAGE_DATA = 3,
};

constexpr size_t HTTP_URL_SIZE = 2084;
constexpr size_t HTTP_HOST_SIZE = 256;
constexpr size_t HTTP_PATH_SIZE = 2048;
constexpr size_t HTTP_HEADER_SIZE = 4168;
constexpr int HTTP_MAX_REDIRECTS = 10;

// What the hooks are told about the wait: the download's address and the
// owner's context.
struct HTTP_WAIT_CONTEXT {
    const char* url;
    void* engineContext;
};

// One open response, owned by the client until CloseResponse.
struct HTTP_RESPONSE {
    char url[HTTP_URL_SIZE];
    UPD_PROXY_INFO* proxy;  // deep copy, null for direct
    int32_t timeLimitMs;
    char header[HTTP_HEADER_SIZE];
    uint32_t headerLength;
    COwnedSocket socket;  // positioned at the body's first byte
};

// The parts of the User-Agent line: the browser version and the OS text.
struct HTTP_USER_AGENT {
    uint16_t browserMajor;
    uint16_t browserMinor;
    char osText[64];
};

// Socket-layer result → client kind.
int HttpKindFromNetResult(int result);

// The request text for a path, host and range start (no range when 0).
bool HttpBuildRequest(const char* path, const char* host, uint32_t rangeStart,
                      const HTTP_USER_AGENT& agent, char* out, size_t outSize, size_t& length);

class CHttpClient : public CProxySocket {
public:
    CHttpClient();

    void SetUserAgent(const HTTP_USER_AGENT& agent) { m_agent = agent; }

    int OpenResponse(const char* url, const UPD_PROXY_INFO* proxy, int32_t timeLimitMs,
                     uint32_t rangeStart, uint32_t stageKind, void* context,
                     HTTP_RESPONSE*& response);
    // Reads exactly `length` bytes unless an error comes first; a wait with
    // no byte for the response's time limit ends with HTTP_TIMEOUT.
    int ReadBody(HTTP_RESPONSE* response, void* buffer, uint32_t length, void* context,
                 uint32_t& received);
    void CloseResponse(HTTP_RESPONSE* response);

    static int StatusCode(const HTTP_RESPONSE* response);
    static uint32_t ProtocolVersion(const HTTP_RESPONSE* response);
    static bool ContentLength(const HTTP_RESPONSE* response, uint32_t& length);
    static bool ETag(const HTTP_RESPONSE* response, char* field, size_t fieldSize);
    static bool LastModified(const HTTP_RESPONSE* response, char* field, size_t fieldSize,
                             SYSTEMTIME* time);
    static const char* Url(const HTTP_RESPONSE* response) { return response->url; }

protected:
    // Asked before each wait slice of the matching stage; 0 stops.
    virtual int OnFirstResponseWait(const HTTP_WAIT_CONTEXT& context);
    virtual int OnBlockConnectWait(const HTTP_WAIT_CONTEXT& context);
    virtual int OnDataWait(const HTTP_WAIT_CONTEXT& context);

    int OnEvent2(SOCKET s, uintptr_t data) override;
    int OnResponseWait(SOCKET s, uintptr_t data) override;
    int OnBodyWait(SOCKET s, uintptr_t data) override;
    int OnHandshakeWait(SOCKET s, uintptr_t data) override;

private:
    int RequestOnce(const char* url, const UPD_PROXY_INFO* proxy, int32_t timeLimitMs,
                    uint32_t rangeStart, const WAIT_CONTEXT& wait, HTTP_RESPONSE& response);

    HTTP_USER_AGENT m_agent;
};
