// Helpers shared by the game channel and game link tests: the demo client's
// path, report files, loopback socket pairs and a raw game side built from
// the frame functions.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "proto/des.h"
#include "core/game/game_channel.h"
#include "proto/game_frame.h"
#include "tests/support/unique_name.h"
#include "tests/support/wait.h"

namespace gametest {

inline void StartWinsock()
{
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}

// Whether the cipher is present in this build (keyed cases need it).
inline bool CipherAvailable()
{
    uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint8_t key[16] = {9};
    CDesCipher cipher;
    return cipher.Crypt(block, block, 8, key, 16, false);
}

#define SKIP_WITHOUT_CIPHER(keyed)                                 \
    do {                                                           \
        if ((keyed) && !gametest::CipherAvailable())               \
            GTEST_SKIP() << "the DES cipher is not in this build"; \
    } while (0)

using testsupport::ProgramFolder;

inline std::string GameClientPath()
{
    return testsupport::ProgramFolder() + "gameclient.exe";
}

// A report file of this process and use in the temp folder, made empty.
inline std::string NewReportPath()
{
    return testsupport::UniqueTempPath("gcr", ".txt");
}

inline std::vector<std::string> ReadReport(const std::string& path)
{
    std::vector<std::string> lines;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return lines;
    char line[2048];
    while (fgets(line, sizeof(line), f)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        lines.push_back(s);
    }
    fclose(f);
    return lines;
}

// The first report line that starts with `prefix`, waiting up to `timeoutMs`.
inline std::string WaitReportLine(const std::string& path, const std::string& prefix,
                                  DWORD timeoutMs = testsupport::kCeilingMs)
{
    std::string found;
    testsupport::WaitUntil(
        [&] {
            for (const std::string& line : ReadReport(path))
                if (line.compare(0, prefix.size(), prefix) == 0) {
                    found = line;
                    return true;
                }
            return false;
        },
        timeoutMs);
    return found;
}

inline bool HasReportLine(const std::string& path, const std::string& line)
{
    for (const std::string& l : ReadReport(path))
        if (l == line)
            return true;
    return false;
}

// Waits until the report holds `line` (the client writes it in its own
// time); on timeout the failure shows the report as last read.
inline ::testing::AssertionResult ReportShows(const std::string& path, const std::string& line,
                                              DWORD limitMs = testsupport::kCeilingMs)
{
    return testsupport::PumpUntilValue([&] { return ReadReport(path); },
                                       [&](const std::vector<std::string>& lines) {
                                           for (const std::string& l : lines)
                                               if (l == line)
                                                   return true;
                                           return false;
                                       },
                                       limitMs)
        << " waiting for the report line \"" << line << "\"";
}

// Command line for the demo client that writes its report to `report`.
inline std::string ClientArgs(const std::string& report, const std::string& more)
{
    return "-report \"" + report + "\" " + more;
}

// Waits for the launched client to end; kills it after the limit.
inline DWORD WaitClientExit(GAME_CONN* conn, DWORD timeoutMs = 20000)
{
    if (WaitForSingleObject(conn->process, timeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(conn->process, 99);
        WaitForSingleObject(conn->process, 5000);
        return 99;
    }
    DWORD code = 0;
    GetExitCodeProcess(conn->process, &code);
    return code;
}

// A connected loopback pair: `lobby` is the accepted end, `game` the
// connecting end.
struct SocketPair {
    SOCKET lobby = INVALID_SOCKET;
    SOCKET game = INVALID_SOCKET;
};

inline SocketPair MakeSocketPair()
{
    StartWinsock();
    SocketPair pair;
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = inet_addr("127.0.0.1");
    int len = sizeof(addr);
    if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        listen(listener, 1) != 0) {
        closesocket(listener);
        return pair;
    }
    pair.game = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (connect(pair.game, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0)
        pair.lobby = accept(listener, nullptr, nullptr);
    closesocket(listener);
    BOOL noDelay = TRUE;
    setsockopt(pair.game, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
               sizeof(noDelay));
    return pair;
}

// The game's end of an in-process channel, speaking through the frame
// functions with the game's keys.
class RawGameSide {
public:
    RawGameSide(SOCKET s, bool keyed, const uint8_t seed[kGameKeySize]) : m_s(s), m_keyed(keyed)
    {
        if (keyed) {
            DeriveGameKey(m_sendKey, seed, kGameKeyTableGameToLobby);
            DeriveGameKey(m_recvKey, seed, kGameKeyTableLobbyToGame);
        }
    }
    ~RawGameSide() { Close(); }
    void Close()
    {
        if (m_s != INVALID_SOCKET)
            closesocket(m_s);
        m_s = INVALID_SOCKET;
    }
    SOCKET Socket() const { return m_s; }

    std::vector<uint8_t> Frame(uint16_t id, const void* data, uint32_t length)
    {
        uint8_t* frame = nullptr;
        uint32_t total = 0;
        std::vector<uint8_t> out;
        if (BuildGameFrame(m_keyed, m_sendKey, id, data, length, &frame, &total) == GCR_OK) {
            out.assign(frame, frame + total);
            delete[] frame;
            if (m_keyed)
                ++m_sendKey[0];
        }
        return out;
    }
    bool SendBytes(const std::vector<uint8_t>& bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const int n = send(m_s, reinterpret_cast<const char*>(bytes.data()) + sent,
                               static_cast<int>(bytes.size() - sent), 0);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }
    bool Send(uint16_t id, const void* data, uint32_t length)
    {
        return SendBytes(Frame(id, data, length));
    }
    // Reads exactly n bytes; false on close, error or after timeoutMs.
    bool ReadExact(uint8_t* out, uint32_t n, DWORD timeoutMs = 5000)
    {
        uint32_t have = 0;
        const DWORD start = GetTickCount();
        while (have < n) {
            fd_set set;
            FD_ZERO(&set);
            FD_SET(m_s, &set);
            timeval tv = {0, 20000};
            if (select(0, &set, nullptr, nullptr, &tv) <= 0) {
                if (GetTickCount() - start > timeoutMs)
                    return false;
                continue;
            }
            const int r =
                recv(m_s, reinterpret_cast<char*>(out) + have, static_cast<int>(n - have), 0);
            if (r <= 0)
                return false;
            have += r;
        }
        return true;
    }
    // Reads one whole frame as raw bytes.
    bool ReadFrameBytes(std::vector<uint8_t>* frame, DWORD timeoutMs = 5000)
    {
        uint8_t head[2];
        if (!ReadExact(head, 2, timeoutMs))
            return false;
        const uint32_t total = head[0] | (head[1] << 8);
        frame->assign(head, head + 2);
        if (total < 2)
            return false;
        frame->resize(total);
        return ReadExact(frame->data() + 2, total - 2, timeoutMs);
    }
    // Reads and opens one frame with the game's live receive key.
    bool Receive(uint16_t* id, std::vector<uint8_t>* payload, DWORD timeoutMs = 5000)
    {
        std::vector<uint8_t> frame;
        if (!ReadFrameBytes(&frame, timeoutMs))
            return false;
        const uint8_t* data = nullptr;
        uint16_t length = 0;
        if (ParseGameFrame(m_keyed, m_recvKey, frame.data(), static_cast<uint32_t>(frame.size()),
                           id, &data, &length) != GCR_OK)
            return false;
        if (m_keyed)
            ++m_recvKey[0];
        payload->assign(data, data + length);
        return true;
    }
    // True when the far end has closed its sending side (recv gives 0).
    bool SeesClose(DWORD timeoutMs = 5000)
    {
        uint8_t byte;
        const DWORD start = GetTickCount();
        for (;;) {
            fd_set set;
            FD_ZERO(&set);
            FD_SET(m_s, &set);
            timeval tv = {0, 20000};
            if (select(0, &set, nullptr, nullptr, &tv) > 0)
                return recv(m_s, reinterpret_cast<char*>(&byte), 1, 0) <= 0;
            if (GetTickCount() - start > timeoutMs)
                return false;
        }
    }
    const uint8_t* SendKey() const { return m_sendKey; }
    const uint8_t* RecvKey() const { return m_recvKey; }

private:
    SOCKET m_s;
    bool m_keyed;
    uint8_t m_sendKey[kGameKeySize] = {};
    uint8_t m_recvKey[kGameKeySize] = {};
};

}  // namespace gametest
