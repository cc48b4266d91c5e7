#include "updater/net/http_client.h"

#include <wininet.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "updater/net/http_header.h"

namespace {

// Accepts null and partly filled copies, as CopyProxy calls it after a failed allocation.
void FreeProxyCopy(UPD_PROXY_INFO* proxy)
{
    if (!proxy)
        return;
    delete[] proxy->host;
    delete[] proxy->user;
    if (proxy->password) {
        // Writing through a volatile pointer keeps the compiler from dropping the wipe as a dead
        // store just before the delete.
        volatile char* p = proxy->password;
        while (*p)
            *p++ = 0;
    }
    delete[] proxy->password;
    delete proxy;
}

// Null text gives a null copy and success; false means only that memory ran out.
bool CopyText(const char* text, char*& out)
{
    out = nullptr;
    if (!text)
        return true;
    size_t length = std::strlen(text) + 1;
    out = new (std::nothrow) char[length];
    if (!out)
        return false;
    std::memcpy(out, text, length);
    return true;
}

// A null result has two meanings, told apart by ok: true for a direct connection without a proxy,
// false when memory ran out.
UPD_PROXY_INFO* CopyProxy(const UPD_PROXY_INFO* proxy, bool& ok)
{
    ok = true;
    if (!proxy)
        return nullptr;
    // The text pointers start as null, so that FreeProxyCopy can release a copy that was only half
    // made.
    UPD_PROXY_INFO* copy =
        new (std::nothrow) UPD_PROXY_INFO{proxy->type, nullptr, proxy->port, nullptr, nullptr};
    if (!copy || !CopyText(proxy->host, copy->host) || !CopyText(proxy->user, copy->user) ||
        !CopyText(proxy->password, copy->password)) {
        FreeProxyCopy(copy);
        ok = false;
        return nullptr;
    }
    return copy;
}

struct URL_PARTS {
    char host[HTTP_HOST_SIZE];
    char path[HTTP_PATH_SIZE];
    uint16_t port;
};

// Canonicalises and splits an http:// address; the path keeps the query.
bool SplitUrl(const char* url, char* canonical, URL_PARTS& parts)
{
    DWORD canonicalLength = HTTP_URL_SIZE;
    if (!InternetCanonicalizeUrlA(url, canonical, &canonicalLength, ICU_BROWSER_MODE))
        return false;
    char extra[HTTP_PATH_SIZE];
    URL_COMPONENTSA c = {};
    c.dwStructSize = sizeof c;
    c.lpszHostName = parts.host;
    c.dwHostNameLength = sizeof parts.host;
    c.lpszUrlPath = parts.path;
    c.dwUrlPathLength = sizeof parts.path;
    c.lpszExtraInfo = extra;
    c.dwExtraInfoLength = sizeof extra;
    if (!InternetCrackUrlA(canonical, 0, 0, &c) || c.nScheme != INTERNET_SCHEME_HTTP ||
        parts.host[0] == '\0')
        return false;
    size_t pathLength = std::strlen(parts.path), extraLength = std::strlen(extra);
    // The query comes apart from the path and is joined again: "/a" and "?b=1" become "/a?b=1".
    // The 1 is for the terminating null; a joined text that does not fit is refused, not cut.
    if (pathLength + extraLength + 1 > sizeof parts.path)
        return false;
    std::memcpy(parts.path + pathLength, extra, extraLength + 1);
    if (parts.path[0] == '\0')
        std::strcpy(parts.path, "/");
    parts.port = c.nPort ? c.nPort : 80;
    return true;
}

// A dotted IPv4 address for the host, resolving names.
bool Resolve(const char* host, char* address, size_t addressSize)
{
    if (inet_addr(host) != INADDR_NONE) {
        std::snprintf(address, addressSize, "%s", host);
        return true;
    }
    hostent* entry = gethostbyname(host);
    if (!entry || entry->h_addrtype != AF_INET || !entry->h_addr_list[0])
        return false;
    // The entry belongs to Winsock and is overwritten by later lookups, so the address is copied
    // out. Only the first address is used; the others are not tried.
    in_addr first;
    std::memcpy(&first, entry->h_addr_list[0], sizeof first);
    std::snprintf(address, addressSize, "%s", inet_ntoa(first));
    return true;
}

}  // namespace

int HttpKindFromNetResult(int result)
{
    switch (result) {
    case NET_OK: return HTTP_OK;
    case NET_NO_SOCKET: return HTTP_NO_SOCKET;
    case NET_NO_MEMORY: return HTTP_NO_MEMORY;
    case NET_TIMEOUT: return HTTP_TIMEOUT;
    case NET_STOPPED: return HTTP_STOPPED;
    case NET_REFUSED: return HTTP_CONNECT_FAILED;
    case NET_SOCKET_FAILED: return HTTP_SOCKET_FAILED;
    case NET_PROXY_REFUSED: return HTTP_PROXY_REFUSED;
    case NET_PROXY_TYPE: return HTTP_PROXY_TYPE;
    case NET_REQUEST_TOO_LONG: return HTTP_PROXY_REQUEST_TOO_LONG;
    default: return HTTP_UNKNOWN;
    }
}

// Builds the text in two parts, the fixed lines and then the ending with or without a range. A
// start of 1000 gives "Range: bytes=1000-", that is, from byte 1000 to the end. The length leaves
// out the terminating null and is set only on success.
bool HttpBuildRequest(const char* path, const char* host, uint32_t rangeStart,
                      const HTTP_USER_AGENT& agent, char* out, size_t outSize, size_t& length)
{
    int n = std::snprintf(out, outSize,
                          "GET %s HTTP/1.1\r\n"
                          "Accept: */*\r\n"
                          "User-Agent: Mozilla/4.0 (compatible; MSIE %u.%u; %s)\r\n"
                          "Host: %s\r\n"
                          "Connection: close\r\n"
                          "Pragma: no-cache\r\n"
                          "Cache-Control: no-cache\r\n",
                          path, agent.browserMajor, agent.browserMinor, agent.osText, host);
    // snprintf returns the length the full text would need, so a value of outSize or more means
    // that the text was cut.
    if (n < 0 || static_cast<size_t>(n) >= outSize)
        return false;
    size_t at = static_cast<size_t>(n);
    n = rangeStart ? std::snprintf(out + at, outSize - at, "Range: bytes=%u-\r\n\r\n", rangeStart)
                   : std::snprintf(out + at, outSize - at, "\r\n");
    if (n < 0 || static_cast<size_t>(n) >= outSize - at)
        return false;
    length = at + static_cast<size_t>(n);
    return true;
}

// Until SetUserAgent is called, requests name the browser as "MSIE 0.0; Unknown OS".
CHttpClient::CHttpClient() : m_agent{0, 0, "Unknown OS"}
{ }

// The three default hooks answer 1, so without an override no wait is stopped from here.
int CHttpClient::OnFirstResponseWait(const HTTP_WAIT_CONTEXT&)
{
    return 1;
}
int CHttpClient::OnBlockConnectWait(const HTTP_WAIT_CONTEXT&)
{
    return 1;
}
int CHttpClient::OnDataWait(const HTTP_WAIT_CONTEXT&)
{
    return 1;
}

int CHttpClient::OnResponseWait(SOCKET, uintptr_t data)
{
    return OnFirstResponseWait(*reinterpret_cast<const HTTP_WAIT_CONTEXT*>(data));
}

int CHttpClient::OnEvent2(SOCKET, uintptr_t data)
{
    return OnBlockConnectWait(*reinterpret_cast<const HTTP_WAIT_CONTEXT*>(data));
}

int CHttpClient::OnBodyWait(SOCKET, uintptr_t data)
{
    return OnDataWait(*reinterpret_cast<const HTTP_WAIT_CONTEXT*>(data));
}

// A proxy handshake's wait carries the request's own context: the hook of
// the request's stage answers.
int CHttpClient::OnHandshakeWait(SOCKET s, uintptr_t data)
{
    // Here data points to a WAIT_CONTEXT and not to an HTTP_WAIT_CONTEXT; its inner data is what
    // the other handlers expect. An unknown stage answers 0, which stops the handshake.
    const WAIT_CONTEXT& inner = *reinterpret_cast<const WAIT_CONTEXT*>(data);
    switch (inner.kind) {
    case HTTP_STAGE_FIRST_RESPONSE: return OnResponseWait(s, inner.data);
    case HTTP_STAGE_BLOCK_CONNECT: return OnEvent2(s, inner.data);
    case HTTP_STAGE_DATA: return OnBodyWait(s, inner.data);
    default: return 0;
    }
}

// Does one hop: split, resolve, connect, send, receive the header. The status is not looked at
// here, so HTTP_OK means only that a complete header arrived. On success response.url holds the
// canonical address of this hop.
int CHttpClient::RequestOnce(const char* url, const UPD_PROXY_INFO* proxy, int32_t timeLimitMs,
                             uint32_t rangeStart, const WAIT_CONTEXT& wait, HTTP_RESPONSE& response)
{
    URL_PARTS parts;
    if (!SplitUrl(url, response.url, parts))
        return HTTP_BAD_URL;
    char address[64];
    // The name is resolved locally even when a proxy is used, and ConnectVia gets the numeric
    // address.
    if (!Resolve(parts.host, address, sizeof address))
        return HTTP_CONNECT_FAILED;

    // Held locally so that each early return closes the connection; it moves into the response
    // only once the header is complete.
    COwnedSocket s;
    int result = ConnectVia(proxy, address, parts.port, timeLimitMs, wait, s);
    if (result != NET_OK)
        return HttpKindFromNetResult(result);

    char request[HTTP_HEADER_SIZE];
    size_t requestLength;
    if (!HttpBuildRequest(parts.path, parts.host, rangeStart, m_agent, request, sizeof request,
                          requestLength))
        return HTTP_BAD_URL;
    uint32_t moved;
    result =
        SendAll(s.Get(), request, static_cast<uint32_t>(requestLength), timeLimitMs, wait, moved);
    if (result != NET_OK)
        return HttpKindFromNetResult(result);

    bool found;
    result = ReceiveUntil(s.Get(), response.header, sizeof response.header, "\r\n\r\n", timeLimitMs,
                          wait, response.headerLength, found);
    if (result != NET_OK)
        return HttpKindFromNetResult(result);
    if (!found)
        return HTTP_BAD_HEADER;
    response.socket = std::move(s);
    return HTTP_OK;
}

// On success the caller owns the response; on each failure it stays null and everything is
// released here. The proxy is copied because the response keeps it after this call.
int CHttpClient::OpenResponse(const char* url, const UPD_PROXY_INFO* proxy, int32_t timeLimitMs,
                              uint32_t rangeStart, uint32_t stageKind, void* context,
                              HTTP_RESPONSE*& response)
{
    response = nullptr;
    bool copied;
    UPD_PROXY_INFO* proxyCopy = CopyProxy(proxy, copied);
    if (!copied)
        return HTTP_NO_MEMORY;
    HTTP_RESPONSE* r = new (std::nothrow) HTTP_RESPONSE();
    if (!r) {
        FreeProxyCopy(proxyCopy);
        return HTTP_NO_MEMORY;
    }
    // From here on CloseResponse(r) also frees the proxy copy, so the error paths below must not
    // free it themselves.
    r->proxy = proxyCopy;
    r->timeLimitMs = timeLimitMs;

    char next[HTTP_URL_SIZE];
    std::snprintf(next, sizeof next, "%s", url ? url : "");
    for (int redirects = 0;; ++redirects) {
        // Rebuilt for each hop but pointing at the same buffer, so the hooks are told the address
        // currently being asked for.
        HTTP_WAIT_CONTEXT hookContext = {next, context};
        WAIT_CONTEXT wait = {stageKind, reinterpret_cast<uintptr_t>(&hookContext)};
        r->socket.Reset();
        r->headerLength = 0;
        int kind = RequestOnce(next, proxyCopy, timeLimitMs, rangeStart, wait, *r);
        if (kind != HTTP_OK) {
            CloseResponse(r);
            return kind;
        }
        int status = HttpStatusCode(r->header, r->headerLength);
        // Any 2xx is accepted, also a plain 200 to a range request. A caller that asked for a
        // range can tell 206 from 200 by StatusCode.
        if (status >= 200 && status <= 299) {
            response = r;
            return HTTP_OK;
        }
        if (status < 300 || status > 399) {
            CloseResponse(r);
            return HTTP_BAD_STATUS;
        }
        // The first request runs with redirects at 0, so ten redirects are followed and an
        // eleventh fails. The new address overwrites next and is used by the following round.
        if (redirects == HTTP_MAX_REDIRECTS ||
            !HttpHeaderValue(r->header, r->headerLength, "Location:", next, sizeof next)) {
            CloseResponse(r);
            return HTTP_BAD_HEADER;
        }
    }
}

// A length of 0 succeeds without waiting. The caller must not ask beyond the body's end, because
// the loop does not stop until length bytes have come or an error occurs.
int CHttpClient::ReadBody(HTTP_RESPONSE* response, void* buffer, uint32_t length, void* context,
                          uint32_t& received)
{
    received = 0;
    HTTP_WAIT_CONTEXT hookContext = {response->url, context};
    WAIT_CONTEXT wait = {HTTP_STAGE_DATA, reinterpret_cast<uintptr_t>(&hookContext)};
    char* out = static_cast<char*>(buffer);
    while (received < length) {
        uint32_t got;
        int result = ReceiveSome(response->socket.Get(), out + received, length - received,
                                 response->timeLimitMs, wait, got);
        // Added before the result is tested, so that after a failure the caller still learns how
        // much of the buffer is filled.
        received += got;
        if (result != NET_OK)
            return HttpKindFromNetResult(result);
    }
    return HTTP_OK;
}

void CHttpClient::CloseResponse(HTTP_RESPONSE* response)
{
    if (!response)
        return;
    FreeProxyCopy(response->proxy);
    delete response;
}

int CHttpClient::StatusCode(const HTTP_RESPONSE* response)
{
    return HttpStatusCode(response->header, response->headerLength);
}

uint32_t CHttpClient::ProtocolVersion(const HTTP_RESPONSE* response)
{
    return HttpProtocolVersion(response->header, response->headerLength);
}

// False covers both a missing field and a value that HttpParseU32 does not accept, so the caller
// cannot tell the two apart.
bool CHttpClient::ContentLength(const HTTP_RESPONSE* response, uint32_t& length)
{
    char text[64];
    return HttpHeaderValue(response->header, response->headerLength, "Content-Length:", text,
                           sizeof text) &&
        HttpParseU32(text, length);
}

bool CHttpClient::ETag(const HTTP_RESPONSE* response, char* field, size_t fieldSize)
{
    return HttpHeaderValue(response->header, response->headerLength, "ETag:", field, fieldSize);
}

// Success means that the field exists, not that its date could be read. An unreadable date gives
// an all-zero time with the raw text still in field; time may be null when only the text is
// wanted.
bool CHttpClient::LastModified(const HTTP_RESPONSE* response, char* field, size_t fieldSize,
                               SYSTEMTIME* time)
{
    if (!HttpHeaderValue(response->header, response->headerLength, "Last-Modified:", field,
                         fieldSize))
        return false;
    if (time && !InternetTimeToSystemTimeA(field, time, 0))
        std::memset(time, 0, sizeof *time);
    return true;
}
