/*
 * Opens a TCP connection to a target, directly or through an HTTP, SOCKS4 or SOCKS5 proxy.
 * ConnectVia gathers the parameters in a Handshake, connects to the proxy and runs the handshake
 * for its type; the caller gets the socket only when that returns NET_OK. The HTTP path first asks
 * without credentials, and after a 407 reconnects and answers with NTLM, Basic or a plain line.
 * Each handshake must consume the proxy's answer to its last byte, because whatever follows
 * belongs to the tunnel.
 */
#include "updater/net/proxy_socket.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "updater/net/http_header.h"
#include "updater/net/ntlm_message.h"
#include "updater/net/proxy_base64.h"

namespace {

// The longest 407 body drained before the NTLM Authenticate message.
constexpr uint32_t kMaxChallengeBody = 65536;

// Matches a whole word ignoring case: "NTLM" and "NTLM abc" match, "NTLMx" does not. The length is
// tested first because the text is a slice of a larger header.
bool StartsWithWord(const char* text, size_t length, const char* word)
{
    size_t n = std::strlen(word);
    if (length < n || _strnicmp(text, word, n) != 0)
        return false;
    return length == n || text[n] == ' ' || text[n] == '\t';
}

// Converts from the system's ANSI code page; a null, empty or unconvertible string gives an empty
// result.
std::u16string Utf16(const char* ansi)
{
    if (!ansi || !*ansi)
        return std::u16string();
    // The first call only measures. With -1 as the length the count includes the NUL, so a count
    // of 1 means no characters and 0 means failure.
    int count = MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0);
    if (count <= 1)
        return std::u16string();
    std::u16string wide(static_cast<size_t>(count), u'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi, -1, reinterpret_cast<wchar_t*>(&wide[0]), count);
    // Drops the terminator, since the NTLM code hashes and sends every character it is given.
    wide.resize(static_cast<size_t>(count - 1));
    return wide;
}

// Overwrites the characters before clearing, because clear() alone resets the length and may leave
// the old contents in memory.
void WipeString(std::string& text)
{
    volatile char* p = &text[0];
    for (size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
    text.clear();
}

void WipeString(std::u16string& text)
{
    volatile char16_t* p = &text[0];
    for (size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
    text.clear();
}

}  // namespace

// Parameters shared by the steps of one handshake. The pointers are borrowed from ConnectVia's
// arguments, so a Handshake must not outlive that call. `user` and `password` are never null, but
// `address` may be. `limit` goes unchanged to each network call and is not reduced as steps
// complete.
struct CProxySocket::Handshake {
    const UPD_PROXY_INFO* proxy;
    uint16_t proxyPort;
    std::string target;  // "address:port"
    const char* address;
    uint16_t port;
    const char* user;
    const char* password;
    int32_t limit;
    WAIT_CONTEXT context;
};

int CProxySocket::ConnectVia(const UPD_PROXY_INFO* proxy, const char* target, uint16_t port,
                             int32_t timeLimitMs, const WAIT_CONTEXT& context, COwnedSocket& out)
{
    // Cleared first, so that a failed proxy attempt does not leave an earlier socket in `out`.
    out.Reset();
    if (!proxy)
        return Connect(target, port, timeLimitMs, context, out);
    try {
        Handshake h;
        h.proxy = proxy;
        h.proxyPort = static_cast<uint16_t>(proxy->port);
        char portText[8];
        // A 16-bit port has at most five digits, so with the NUL it fits.
        std::snprintf(portText, sizeof portText, "%u", port);
        h.target = std::string(target ? target : "") + ":" + portText;
        h.address = target;
        h.port = port;
        h.user = proxy->user ? proxy->user : "";
        h.password = proxy->password ? proxy->password : "";
        h.limit = timeLimitMs;
        // The waits of this connection get a context of their own kind that carries the address of
        // the caller's context, which therefore has to stay valid until the call returns.
        h.context = {PROXY_WAIT_KIND, reinterpret_cast<uintptr_t>(&context)};

        COwnedSocket s;
        int result = Connect(proxy->host, h.proxyPort, timeLimitMs, h.context, s);
        if (result != NET_OK)
            return result;
        // HttpConnect takes the owning object because it may replace the connection; the SOCKS
        // handshakes stay on the one they are given.
        switch (proxy->type) {
        case UPD_PROXY_HTTP: result = HttpConnect(h, s); break;
        case UPD_PROXY_SOCKS4: result = Socks4(h, s.Get()); break;
        case UPD_PROXY_SOCKS5: result = Socks5(h, s.Get()); break;
        default: result = NET_PROXY_TYPE; break;
        }
        if (result == NET_OK)
            out = std::move(s);
        return result;
    } catch (const std::bad_alloc&) {
        // The handshake methods build strings and vectors without catching anything themselves;
        // running out of memory there becomes an error code here.
        return NET_NO_MEMORY;
    }
}

int CProxySocket::SendRequest(Handshake& h, SOCKET s, const std::string& request)
{
    uint32_t sent;
    return SendAll(s, request.data(), static_cast<uint32_t>(request.size()), h.limit, h.context,
                   sent);
}

// Reads the answer to a CONNECT: its 12 first bytes compared ignoring case
// with the four accepted status beginnings, then the rest of the header. A
// 200 opens the tunnel; a 407 sets authRequired, its header kept in `header`
// when asked (at most 2047 bytes).
int CProxySocket::ReadConnectAnswer(Handshake& h, SOCKET s, bool& authRequired, std::string* header)
{
    authRequired = false;
    char status[13] = {};
    uint32_t got;
    // Twelve bytes are exactly the length of "HTTP/1.1 200", enough to decide how the rest is to
    // be read.
    int result = ReceiveExact(s, status, 12, h.limit, h.context, got);
    if (result != NET_OK)
        return result;
    bool ok =
        _strnicmp(status, "HTTP/1.0 200", 12) == 0 || _strnicmp(status, "HTTP/1.1 200", 12) == 0;
    bool auth =
        _strnicmp(status, "HTTP/1.0 407", 12) == 0 || _strnicmp(status, "HTTP/1.1 407", 12) == 0;
    if (ok) {
        bool found;
        // The remaining header is read and discarded up to its blank line, so that the next byte
        // received comes from the target.
        result = ReceiveUntil(s, nullptr, 0, "\r\n\r\n", h.limit, h.context, got, found);
        return result;
    }
    if (!auth)
        return NET_PROXY_REFUSED;
    // A 407 is reported as NET_OK with this flag set, so callers must test both: only NET_OK with
    // the flag false means an open tunnel.
    authRequired = true;
    std::vector<char> rest(PROXY_MAX_REQUEST);
    bool found;
    result = ReceiveUntil(s, rest.data(), static_cast<uint32_t>(rest.size()), "\r\n\r\n", h.limit,
                          h.context, got, found);
    if (result != NET_OK)
        return result;
    // A header that does not end within the buffer is refused rather than parsed in part.
    if (!found)
        return NET_PROXY_REFUSED;
    if (header)
        header->assign(status, 12).append(rest.data(), got);
    return NET_OK;
}

int CProxySocket::HttpConnect(Handshake& h, COwnedSocket& s)
{
    const std::string plainRequest =
        "CONNECT " + h.target + " HTTP/1.1\r\nHost: " + h.target + "\r\n\r\n";
    int result = SendRequest(h, s.Get(), plainRequest);
    if (result != NET_OK)
        return result;
    bool authRequired;
    std::string header;
    result = ReadConnectAnswer(h, s.Get(), authRequired, &header);
    // Covers both a failure and a proxy that opened the tunnel without asking for credentials.
    if (result != NET_OK || !authRequired)
        return result;

    // The scheme: NTLM when offered, else Basic; a 407 without any
    // Proxy-Authenticate line gets the plain credentials line.
    bool anyScheme = false, basic = false, ntlm = false;
    size_t from = 0, start, length, end;
    // A proxy may send one such line per scheme, so all of them are examined before choosing.
    while (HttpFindHeader(header.data(), header.size(), "Proxy-Authenticate:", from, start, length,
                          end)) {
        anyScheme = true;
        if (StartsWithWord(header.data() + start, length, "NTLM"))
            ntlm = true;
        else if (StartsWithWord(header.data() + start, length, "Basic"))
            basic = true;
        from = end;
    }
    // The proxy named only schemes not handled here, such as Digest.
    if (anyScheme && !basic && !ntlm)
        return NET_PROXY_REFUSED;

    // The credentials go on a new connection.
    COwnedSocket fresh;
    // The body of the 407 was never read from the old connection and would be taken for the start
    // of the next answer. The caller's socket is replaced only once the new connection stands.
    result = Connect(h.proxy->host, h.proxyPort, h.limit, h.context, fresh);
    if (result != NET_OK)
        return result;
    s = std::move(fresh);
    if (ntlm)
        return HttpNtlm(h, s.Get());

    std::string credentials = std::string(h.user) + ":" + h.password;
    std::string request = "CONNECT " + h.target + " HTTP/1.1\r\nHost: " + h.target + "\r\n";
    if (basic) {
        std::string encoded = Base64Encode(credentials.data(), credentials.size());
        request += "Connection: Keep-Alive\r\nProxy-Authorization: Basic " + encoded + "\r\n\r\n";
        WipeString(encoded);
    } else {
        request += "Proxy-Authorization: " + credentials + "\r\n\r\n";
    }
    WipeString(credentials);
    if (request.size() > PROXY_MAX_REQUEST) {
        WipeString(request);
        return NET_REQUEST_TOO_LONG;
    }
    result = SendRequest(h, s.Get(), request);
    WipeString(request);
    if (result != NET_OK)
        return result;
    result = ReadConnectAnswer(h, s.Get(), authRequired, nullptr);
    // A second 407 means that the credentials were not accepted; there is no further attempt.
    if (result == NET_OK && authRequired)
        return NET_PROXY_REFUSED;
    return result;
}

// Sends Negotiate, reads the challenge and sends Authenticate, all on the same socket, because
// NTLM authenticates a connection and not a single request.
int CProxySocket::HttpNtlm(Handshake& h, SOCKET s)
{
    const std::string head = "CONNECT " + h.target + " HTTP/1.1\r\nHost: " + h.target +
        "\r\nConnection: Keep-Alive\r\nProxy-Authorization: NTLM ";
    uint8_t negotiate[NTLM_NEGOTIATE_LENGTH];
    NtlmBuildNegotiate(negotiate);
    int result = SendRequest(h, s, head + Base64Encode(negotiate, sizeof negotiate) + "\r\n\r\n");
    if (result != NET_OK)
        return result;

    bool authRequired;
    std::string header;
    result = ReadConnectAnswer(h, s, authRequired, &header);
    // A proxy that answers the first message with 200 has already opened the tunnel.
    if (result != NET_OK || !authRequired)
        return result;
    size_t start, length, end, from = 0;
    const char* challengeText = nullptr;
    size_t challengeLength = 0;
    while (HttpFindHeader(header.data(), header.size(), "Proxy-Authenticate:", from, start, length,
                          end)) {
        const char* value = header.data() + start;
        // The line must carry a token after the scheme name; a bare "NTLM" has length 4 and is
        // passed over.
        if (length > 5 && _strnicmp(value, "NTLM ", 5) == 0) {
            // Points into `header`, which must stay unchanged until the token is decoded.
            challengeText = value + 5;
            challengeLength = length - 5;
            break;
        }
        from = end;
    }
    std::vector<uint8_t> challengeMessage;
    uint8_t challenge[8];
    if (!challengeText || !Base64Decode(challengeText, challengeLength, challengeMessage) ||
        !NtlmReadChallenge(challengeMessage.data(), challengeMessage.size(), challenge))
        return NET_PROXY_REFUSED;

    // The challenge comes on a kept-alive connection: its body must be read
    // before the next request goes out.
    char lengthText[64];
    // Stays zero when there is no Content-Length line, and then no body is read.
    uint32_t bodyLength = 0;
    if (HttpHeaderValue(header.data(), header.size(), "Content-Length:", lengthText,
                        sizeof lengthText) &&
        !HttpParseU32(lengthText, bodyLength))
        return NET_PROXY_REFUSED;
    // Checked before the buffer is allocated, as the length comes from the proxy.
    if (bodyLength > kMaxChallengeBody)
        return NET_PROXY_REFUSED;
    if (bodyLength > 0) {
        std::vector<char> body(bodyLength);
        uint32_t got;
        result = ReceiveExact(s, body.data(), bodyLength, h.limit, h.context, got);
        if (result != NET_OK)
            return result;
    }

    std::u16string user = Utf16(h.user), password = Utf16(h.password);
    std::vector<uint8_t> message = NtlmBuildAuthenticate(
        reinterpret_cast<const uint16_t*>(user.data()), user.size(),
        reinterpret_cast<const uint16_t*>(password.data()), password.size(), challenge);
    WipeString(password);
    std::string request = head + Base64Encode(message.data(), message.size()) + "\r\n\r\n";
    if (request.size() > PROXY_MAX_REQUEST)
        return NET_REQUEST_TOO_LONG;
    result = SendRequest(h, s, request);
    if (result != NET_OK)
        return result;
    result = ReadConnectAnswer(h, s, authRequired, nullptr);
    if (result == NET_OK && authRequired)
        return NET_PROXY_REFUSED;
    return result;
}

int CProxySocket::Socks4(Handshake& h, SOCKET s)
{
    // inet_addr accepts numeric IPv4 text and no host names, so a name ends here before anything
    // is sent. Its result is already in network byte order and can be copied as it is.
    uint32_t address = inet_addr(h.address ? h.address : "");
    if (address == INADDR_NONE)
        return NET_REFUSED;
    // Version 4, command 1 (connect), the port high byte first, the address, and a zero ending an
    // empty user id. Port 443 becomes 1, 187.
    uint8_t request[9] = {
        4, 1, static_cast<uint8_t>(h.port >> 8), static_cast<uint8_t>(h.port), 0, 0, 0, 0, 0};
    std::memcpy(request + 4, &address, 4);
    uint32_t moved;
    int result = SendAll(s, request, sizeof request, h.limit, h.context, moved);
    if (result != NET_OK)
        return result;
    uint8_t reply[8];
    result = ReceiveExact(s, reply, sizeof reply, h.limit, h.context, moved);
    if (result != NET_OK)
        return result;
    // Code 90 means granted. The other six bytes carry nothing needed here, but were read to clear
    // them from the stream.
    return (reply[0] == 0 || reply[0] == 4) && reply[1] == 90 ? NET_OK : NET_PROXY_REFUSED;
}

int CProxySocket::Socks5(Handshake& h, SOCKET s)
{
    uint32_t address = inet_addr(h.address ? h.address : "");
    if (address == INADDR_NONE)
        return NET_REFUSED;
    uint32_t moved;
    // Version 5 with two methods on offer: 2 is user name and password, 0 is no authentication.
    const uint8_t greeting[4] = {5, 2, 2, 0};
    int result = SendAll(s, greeting, sizeof greeting, h.limit, h.context, moved);
    if (result != NET_OK)
        return result;
    uint8_t choice[2];
    result = ReceiveExact(s, choice, sizeof choice, h.limit, h.context, moved);
    if (result != NET_OK)
        return result;
    // A proxy that accepts neither method answers 255, which is refused here.
    if (choice[0] != 5 || (choice[1] != 0 && choice[1] != 2))
        return NET_PROXY_REFUSED;

    if (choice[1] == 2) {
        size_t userLength = std::strlen(h.user), passwordLength = std::strlen(h.password);
        // Each field has a one-byte length.
        if (userLength > 255 || passwordLength > 255)
            return NET_PROXY_REFUSED;
        // Version 1, then each field after its length: user "ab" and password "xyz" make 8 bytes,
        // 1, 2, a, b, 3, x, y, z.
        std::string step;
        step += '\x01';
        step += static_cast<char>(userLength);
        step.append(h.user, userLength);
        step += static_cast<char>(passwordLength);
        step.append(h.password, passwordLength);
        result =
            SendAll(s, step.data(), static_cast<uint32_t>(step.size()), h.limit, h.context, moved);
        // Wiped before the result is tested, so a failed send clears it too.
        WipeString(step);
        if (result != NET_OK)
            return result;
        uint8_t status[2];
        result = ReceiveExact(s, status, sizeof status, h.limit, h.context, moved);
        if (result != NET_OK)
            return result;
        if (status[0] != 1 || status[1] != 0)
            return NET_PROXY_REFUSED;
    }

    // Version 5, command 1 (connect), a reserved zero and address type 1 (IPv4), then the address
    // and the port, high byte first.
    uint8_t request[10] = {
        5, 1, 0, 1, 0, 0, 0, 0, static_cast<uint8_t>(h.port >> 8), static_cast<uint8_t>(h.port)};
    std::memcpy(request + 4, &address, 4);
    result = SendAll(s, request, sizeof request, h.limit, h.context, moved);
    if (result != NET_OK)
        return result;
    uint8_t reply[4];
    result = ReceiveExact(s, reply, sizeof reply, h.limit, h.context, moved);
    if (result != NET_OK)
        return result;
    if (reply[0] != 5 || reply[1] != 0)
        return NET_PROXY_REFUSED;
    // The bound address by its type, then its port.
    uint32_t rest;
    switch (reply[3]) {
    case 1: rest = 4 + 2; break;
    case 4: rest = 16 + 2; break;
    case 3: {
        uint8_t nameLength;
        result = ReceiveExact(s, &nameLength, 1, h.limit, h.context, moved);
        if (result != NET_OK)
            return result;
        // At most 255 + 2 = 257 bytes, the size of `bound`.
        rest = nameLength + 2u;
        break;
    }
    default: return NET_PROXY_REFUSED;
    }
    uint8_t bound[257];
    // The bound address is not used, but leaving it unread would put it in front of the target's
    // first data.
    return ReceiveExact(s, bound, rest, h.limit, h.context, moved);
}
