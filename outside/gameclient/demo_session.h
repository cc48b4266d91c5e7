// The demo game client's side of the lobby channel: reads the rendezvous
// block, connects, runs the start handshake, keeps the table it is told
// about and sends the requests a game sends. Runs on its own thread; the
// window is told about changes through DemoView.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "compat/handles.h"
#include "proto/game_keys.h"
#include "proto/game_protocol.h"

// Switches that shape a run (most of them make the client misbehave on
// purpose, for the lobby's tests).
struct DemoOptions {
    std::string road = "fixed";  // start handshake: "fixed", "codec" or "none"
    std::string reportPath;      // where to write what happened (empty: nowhere)
    bool noConnect = false;      // never connect; stay alive for `linger` ms
    bool exitEarly = false;      // exit before connecting
    bool badCheck = false;       // the first frame carries a wrong check
    bool bytewise = false;       // frames go out one byte at a time
    bool closeMidStart = false;  // close after the first handshake answer
    bool echo = false;           // send GM_GAME_DATA back as it came
    bool quitAfterActions = false;
    uint32_t delayMs = 0;  // wait before connecting
    uint32_t lingerMs = 10000;
    // After the handshake, in order: ready, leave, chat:TEXT, friends, addfriend:ID,
    // removefriend:ID, names, facts, wait:MS (handling what arrives), burst:N.
    std::vector<std::string> actions;
};

// Exit codes of the program.
enum : int {
    DEMO_EXIT_OK = 0,
    DEMO_EXIT_USAGE = 9,
    DEMO_EXIT_NO_BLOCK = 10,
    DEMO_EXIT_CONNECT = 11,
    DEMO_EXIT_HANDSHAKE = 12,
    DEMO_EXIT_CHANNEL = 13,
    DEMO_EXIT_EARLY = 14,
    DEMO_EXIT_NOT_CONNECTED = 15,
};

class DemoView {
public:
    virtual ~DemoView() = default;
    virtual void ShowTitle(const std::string& title) = 0;
    virtual void ShowTable(const std::string& text) = 0;
    virtual void SessionEnded() = 0;
};

bool ParseDemoOptions(int argc, char** argv, DemoOptions* options, std::string* error);

class CDemoSession {
public:
    CDemoSession(const DemoOptions& options, DemoView* view);
    ~CDemoSession();
    CDemoSession(const CDemoSession&) = delete;
    CDemoSession& operator=(const CDemoSession&) = delete;

    // The whole run on the calling thread; returns the exit code.
    int Run(HWND gameWindow);

    // Requests a game sends; callable from the window's thread.
    bool SendReady();
    bool SendLeave();
    bool SendChat(const std::string& text);
    bool SendGetFriends();
    bool SendAddFriend(uint64_t id);
    bool SendRemoveFriend(uint64_t id);
    // Ends the run from the window's side: the socket is closed.
    void Disconnect();

private:
    struct Seat {
        GAME_PLAYER player;
        bool ready;
        bool marked;
    };

    bool ReadRendezvous(GAME_RENDEZVOUS* block);
    bool Connect(const GAME_RENDEZVOUS& block);
    bool Send(uint16_t id, const void* data, uint32_t length);
    bool SendEncoded(uint16_t id, const void* record);
    // Reads one message; false when the channel ended or the time ran out.
    bool Receive(uint16_t* id, std::vector<uint8_t>* payload, uint32_t timeoutMs);
    // Waits for the answer `want`, handling whatever else comes meanwhile.
    bool Await(uint16_t want, std::vector<uint8_t>* payload);
    // Handles what arrives for `ms`; false when the channel ended.
    bool Pump(uint32_t ms);
    bool RunFixedRoad(HWND gameWindow);
    bool RunCodecRoad(HWND gameWindow);
    bool RunAction(const std::string& action);
    void Handle(uint16_t id, const std::vector<uint8_t>& payload);
    void TakeStartInfoBlob(const std::vector<uint8_t>& payload);
    void TakePlayer(const GAME_PLAYER& player, bool ready, bool marked);
    void ShowState();
    void Report(const char* format, ...);

    DemoOptions m_options;
    DemoView* m_view;
    FILE* m_report = nullptr;
    SOCKET m_socket = INVALID_SOCKET;
    bool m_keyed = false;
    uint8_t m_sendKey[kGameKeySize] = {};
    uint8_t m_recvKey[kGameKeySize] = {};
    bool m_corruptNext = false;
    CLock m_sendLock;   // sends come from the window and the session thread
    CLock m_stateLock;  // guards m_socket against Disconnect

    // What the lobby told us about the table.
    std::string m_roomName;
    std::string m_kindName;
    uint32_t m_table = 0;
    bool m_running = false;
    std::map<uint32_t, Seat> m_seats;
    std::vector<GAME_PLAYER> m_lookers;
    uint64_t m_ownId = 0;
    uint32_t m_echoed = 0;
};
