// Helpers of the network tests: the fixture's server ports, and a scripted
// peer on a loopback port of its own for answers no server sends.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>

#ifdef NET_SERVERS_FILE
// "name port" lines written by the fixture; "run DIR" names its folder.
inline std::map<std::string, std::string> ServerTable()
{
    std::map<std::string, std::string> table;
    FILE* f = std::fopen(NET_SERVERS_FILE, "r");
    if (!f)
        return table;
    char name[64], value[1024];
    while (std::fscanf(f, "%63s %1023s", name, value) == 2)
        table[name] = value;
    std::fclose(f);
    return table;
}

inline uint16_t ServerPort(const char* name)
{
    static const std::map<std::string, std::string> table = ServerTable();
    auto it = table.find(name);
    return it == table.end() ? 0 : static_cast<uint16_t>(std::atoi(it->second.c_str()));
}

inline std::string ServerRunFolder()
{
    static const std::map<std::string, std::string> table = ServerTable();
    auto it = table.find("run");
    return it == table.end() ? std::string() : "Z:" + it->second;
}
#endif

struct CWinsock {
    CWinsock()
    {
        WSADATA d;
        WSAStartup(MAKEWORD(2, 2), &d);
    }
    ~CWinsock() { WSACleanup(); }
};

// Listens on 127.0.0.1 on a port of its own; with a script, accepts one
// connection and runs the script on it in a thread of its own. Without a
// script it never accepts: a silent listener.
class CScriptedPeer {
public:
    using Script = std::function<void(SOCKET)>;
    explicit CScriptedPeer(Script script = nullptr)
    {
        m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = inet_addr("127.0.0.1");
        bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(m_listener, 4);
        int length = sizeof a;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &length);
        m_port = ntohs(a.sin_port);
        if (script)
            m_thread = std::thread([this, script] {
                fd_set r;
                FD_ZERO(&r);
                FD_SET(m_listener, &r);
                timeval wait = {20, 0};
                if (select(0, &r, nullptr, nullptr, &wait) != 1)
                    return;
                SOCKET c = accept(m_listener, nullptr, nullptr);
                if (c == INVALID_SOCKET)
                    return;
                DWORD timeout = 10000;
                setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
                           sizeof timeout);
                script(c);
                closesocket(c);
            });
    }
    ~CScriptedPeer()
    {
        closesocket(m_listener);
        if (m_thread.joinable())
            m_thread.join();
    }
    uint16_t Port() const { return m_port; }

    // Reads exactly n bytes (fewer when the connection ends or times out).
    static std::string Read(SOCKET s, size_t n)
    {
        std::string data;
        char buffer[512];
        while (data.size() < n) {
            int got =
                recv(s, buffer, static_cast<int>(std::min(sizeof buffer, n - data.size())), 0);
            if (got <= 0)
                break;
            data.append(buffer, static_cast<size_t>(got));
        }
        return data;
    }
    static void Write(SOCKET s, const std::string& data)
    {
        send(s, data.data(), static_cast<int>(data.size()), 0);
    }

private:
    CWinsock m_winsock;
    SOCKET m_listener;
    uint16_t m_port = 0;
    std::thread m_thread;
};
