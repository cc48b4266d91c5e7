/*
 * Plays the game's side of a lobby connection from command-line options, and logs what happens to
 * a report file. Run reads the rendezvous block, derives the keys if the block asks for them,
 * connects, performs one of two start handshakes, runs the scripted actions, then receives until
 * the connection ends. Outgoing messages pass through Send, incoming ones through Receive, and
 * each direction has its own key that moves on with every good frame. Handle applies incoming
 * messages to the seats, lookers and flags that ShowState renders for the view. Disconnect ends a
 * blocked session by shutting the socket down.
 */
#include "outside/gameclient/demo_session.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "proto/game_codec.h"
#include "proto/game_frame.h"

namespace {

// Milliseconds, spent by Await on one whole request and answer, not on each frame that arrives in
// between.
constexpr uint32_t kAnswerTimeout = 45000;  // the lobby's own handshake limit
// Tells Receive to skip its select loop and block in recv until data comes or the connection ends.
constexpr uint32_t kForever = 0xFFFFFFFFu;

// Reads little-endian bytes one at a time, so p needs no alignment; the caller checks that 4 bytes
// are there. Bytes 01 02 00 00 give 0x0201 = 513. The top byte is cast before the shift because an
// int would take it into the sign bit.
uint32_t ReadU32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Low word first, then high word; needs 8 readable bytes. The high half is widened before the
// shift, since shifting a 32-bit value by 32 is undefined.
uint64_t ReadU64(const uint8_t* p)
{
    return ReadU32(p) | (static_cast<uint64_t>(ReadU32(p + 4)) << 32);
}

// Two lowercase digits per byte, high nibble first: 0xA5 becomes "a5".
std::string Hex(const uint8_t* p, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

// Stops at the first zero or at size, whichever comes first, so a name that fills its whole field
// with no terminator is still read within bounds.
std::string FieldText(const char* field, size_t size)
{
    size_t n = 0;
    while (n < size && field[n])
        ++n;
    return std::string(field, n);
}

}  // namespace

// Fills options from left to right and stops at the first bad switch with *error set; what was
// parsed before that stays in options. A repeated -road or -report overrides the earlier one,
// while repeated -do lists add up.
bool ParseDemoOptions(int argc, char** argv, DemoOptions* options, std::string* error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and advances the loop's own i, so the value isn't parsed again
        // as a switch. It accepts whatever follows, even text that starts with a dash.
        auto value = [&](std::string* out) {
            if (i + 1 >= argc) {
                *error = "missing value after " + arg;
                return false;
            }
            *out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "-road") {
            if (!value(&options->road))
                return false;
            if (options->road != "fixed" && options->road != "codec" && options->road != "none") {
                *error = "unknown road " + options->road;
                return false;
            }
        } else if (arg == "-report") {
            if (!value(&options->reportPath))
                return false;
        } else if (arg == "-noconnect") {
            options->noConnect = true;
        } else if (arg == "-exitearly") {
            options->exitEarly = true;
        } else if (arg == "-badcheck") {
            options->badCheck = true;
        } else if (arg == "-bytewise") {
            options->bytewise = true;
        } else if (arg == "-closemidstart") {
            options->closeMidStart = true;
        } else if (arg == "-echo") {
            options->echo = true;
        } else if (arg == "-quit") {
            options->quitAfterActions = true;
        } else if (arg == "-delay" || arg == "-linger") {
            if (!value(&v))
                return false;
            (arg == "-delay" ? options->delayMs : options->lingerMs) =
                static_cast<uint32_t>(strtoul(v.c_str(), nullptr, 10));
        } else if (arg == "-do") {
            if (!value(&v))
                return false;
            // Splits the list at commas and drops empty items: "ready,wait:500,leave" yields three
            // actions in that order. A comma therefore can't be part of a chat text.
            size_t start = 0;
            // start may equal the size after a trailing comma: for "ready," it becomes 6, substr
            // returns an empty string there, and the loop ends without adding an action.
            while (start <= v.size()) {
                const size_t comma = v.find(',', start);
                const std::string item =
                    v.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                if (!item.empty())
                    options->actions.push_back(item);
                if (comma == std::string::npos)
                    break;
                start = comma + 1;
            }
        } else {
            *error = "unknown switch " + arg;
            return false;
        }
    }
    return true;
}

CDemoSession::CDemoSession(const DemoOptions& options, DemoView* view)
    : m_options(options), m_view(view)
{ }

// The only place a connected socket is closed. Disconnect merely shuts it down, so the handle
// stays valid for a thread still inside Run; Run must have returned before the session is
// destroyed.
CDemoSession::~CDemoSession()
{
    if (m_socket != INVALID_SOCKET)
        closesocket(m_socket);
    if (m_report)
        fclose(m_report);
}

// Does nothing when no report file is open, so callers need not check. Each call writes one line
// and supplies the newline itself.
void CDemoSession::Report(const char* format, ...)
{
    if (!m_report)
        return;
    // Longer text is cut to 1023 characters, which can shorten a long list of friend ids.
    char line[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    fputs(line, m_report);
    fputc('\n', m_report);
    // Flushed line by line, so the report is up to date even if the process is ended abruptly or
    // the file is read while the session runs.
    fflush(m_report);
}

// Finds the block under a name built from this process's own id, so each game process looks up its
// own block. The caller receives a copy and doesn't depend on the mapping afterwards. False means
// the mapping couldn't be opened or viewed.
bool CDemoSession::ReadRendezvous(GAME_RENDEZVOUS* block)
{
    char name[64];
    FormatRendezvousName(name, sizeof(name), GetCurrentProcessId());
    COwnedHandle mapping(OpenFileMappingA(FILE_MAP_READ, FALSE, name));
    if (!mapping)
        return false;
    COwnedMapView view(MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, sizeof(GAME_RENDEZVOUS)));
    if (!view)
        return false;
    memcpy(block, view.Get(), sizeof(*block));
    return true;
}

// Connects over loopback to the port in the block. m_socket is set only once the connection
// stands, so after a failure it still reads INVALID_SOCKET and there is nothing for Disconnect or
// the destructor to act on.
bool CDemoSession::Connect(const GAME_RENDEZVOUS& block)
{
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return false;
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return false;
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = inet_addr("127.0.0.1");
    // The block holds the port in network byte order already, so it is copied without htons; Run
    // applies ntohs only to print it.
    addr.sin_port = block.port;
    if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        closesocket(s);
        return false;
    }
    // Without this, Nagle's algorithm could hold small frames back and merge the single bytes that
    // the bytewise option sends.
    BOOL noDelay = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
               sizeof(noDelay));
    // Published under the lock that Disconnect takes, so another thread sees either no socket or a
    // connected one.
    CLockHold hold(m_stateLock);
    m_socket = s;
    return true;
}

// Makes a recv blocked in Receive return, after which Run winds up in its normal way. The socket
// isn't closed here, because its handle value could then be reused while the receiving thread
// still holds it. Before Connect has finished this has no effect.
void CDemoSession::Disconnect()
{
    CLockHold hold(m_stateLock);
    if (m_socket != INVALID_SOCKET)
        shutdown(m_socket, SD_BOTH);
}

// Builds one frame, spoils it if asked to, and writes it out completely. Returns false if the
// frame can't be built or the socket fails; part of the frame may already have gone out in the
// second case.
bool CDemoSession::Send(uint16_t id, const void* data, uint32_t length)
{
    // Held for the whole frame, so that two frames can't mix their bytes and the key steps in the
    // same order as the frames leave.
    CLockHold hold(m_sendLock);
    uint8_t* frame = nullptr;
    uint32_t total = 0;
    bool ok = BuildGameFrame(m_keyed, m_sendKey, id, data, length, &frame, &total) == GCR_OK;
    if (ok && m_corruptNext) {
        m_corruptNext = false;
        if (m_keyed) {
            // Bytes 2 and 3 hold the check, low byte first. Adding one is sure to make it differ:
            // FF 00 is 0x00FF, becomes 0x0100 and is stored as 00 01. The cast wraps 0xFFFF to 0.
            const uint16_t check = static_cast<uint16_t>((frame[2] | (frame[3] << 8)) + 1);
            frame[2] = static_cast<uint8_t>(check);
            frame[3] = static_cast<uint8_t>(check >> 8);
        } else {
            // A plain frame has no check: a total below the header is its bad frame.
            frame[0] = 2;
            frame[1] = 0;
        }
    }
    if (ok) {
        // In bytewise mode each send carries a single byte followed by a short sleep, so the
        // receiving end has to assemble the frame from pieces.
        const uint32_t step = m_options.bytewise ? 1 : total;
        for (uint32_t sent = 0; ok && sent < total;) {
            // send may take fewer bytes than offered, so the loop goes on from what was accepted.
            // The length is the smaller of the step and the remainder.
            const int n = send(m_socket, reinterpret_cast<const char*>(frame) + sent,
                               static_cast<int>(total - sent < step ? total - sent : step), 0);
            if (n <= 0)
                ok = false;
            else
                sent += static_cast<uint32_t>(n);
            if (m_options.bytewise)
                Sleep(1);
        }
        // The first key element moves by one for each keyed frame that went out whole, a
        // deliberately spoiled one included. Receive steps m_recvKey in the same way, so a step
        // missed or added on one end would put every later frame out of line.
        if (ok && m_keyed)
            ++m_sendKey[0];
    }
    delete[] frame;
    return ok;
}

// For messages whose record needs the codec; Send alone serves those whose bytes are ready as they
// are. The encoded buffer belongs to this method once encoding succeeds and is freed whether or
// not the send works. A failed encoding sends nothing and leaves the key as it was.
bool CDemoSession::SendEncoded(uint16_t id, const void* record)
{
    uint8_t* bytes = nullptr;
    uint16_t length = 0;
    if (EncodeGameMessage(id, record, &bytes, &length) != 0)
        return false;
    const bool ok = Send(id, bytes, length);
    delete[] bytes;
    return ok;
}

// Reads exactly one frame: two bytes for the length, then the rest. False covers timeout, closed
// connection and bad frame alike. Bytes of a half-read frame are dropped on return, so the callers
// treat false as the end of the conversation and don't call again.
bool CDemoSession::Receive(uint16_t* id, std::vector<uint8_t>* payload, uint32_t timeoutMs)
{
    const DWORD start = GetTickCount();
    std::vector<uint8_t> frame(2);
    uint32_t have = 0;
    uint32_t want = 2;
    while (have < want) {
        if (timeoutMs != kForever) {
            // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to
            // 0x10 gives 32 ms.
            const DWORD elapsed = GetTickCount() - start;
            if (elapsed >= timeoutMs)
                return false;
            fd_set set;
            FD_ZERO(&set);
            FD_SET(m_socket, &set);
            const DWORD left = timeoutMs - elapsed;
            // Splits milliseconds into seconds and microseconds: 1500 becomes 1 and 500000. The
            // first argument of select is ignored by Winsock, hence the 0.
            timeval tv = {static_cast<long>(left / 1000), static_cast<long>(left % 1000) * 1000};
            if (select(0, &set, nullptr, nullptr, &tv) <= 0)
                continue;
        }
        const int n = recv(m_socket, reinterpret_cast<char*>(frame.data()) + have,
                           static_cast<int>(want - have), 0);
        if (n <= 0)
            return false;
        have += static_cast<uint32_t>(n);
        // True just once, when the length field is complete, because want is at least 4
        // afterwards.
        if (want == 2 && have == 2) {
            // The length counts the whole frame, its own two bytes included: 06 00 means 6, so
            // four more bytes follow. Two bytes can't express more than 65535, which bounds the
            // resize.
            want = frame[0] | (frame[1] << 8);
            // A length below the smallest frame is refused before anything else is read; the
            // minimum is 7 bytes keyed and 4 plain.
            if (want < (m_keyed ? 7u : 4u)) {
                Report("error=bad_frame");
                return false;
            }
            frame.resize(want);
        }
    }
    const uint8_t* data = nullptr;
    uint16_t length = 0;
    if (ParseGameFrame(m_keyed, m_recvKey, frame.data(), want, id, &data, &length) != GCR_OK) {
        Report("error=bad_frame");
        return false;
    }
    // Stepped only after the frame was accepted, to match the step the sender made for it.
    if (m_keyed)
        ++m_recvKey[0];
    payload->assign(data, data + length);
    return true;
}

// Waits for one particular message and passes everything else to Handle, so updates that cross
// with the answer aren't lost. The awaited message itself is not handled; the caller finds it in
// payload and must process it.
bool CDemoSession::Await(uint16_t want, std::vector<uint8_t>* payload)
{
    const DWORD start = GetTickCount();
    for (;;) {
        // Measured from the start of the wait, so a steady stream of other messages can't extend
        // the limit.
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= kAnswerTimeout)
            return false;
        uint16_t id = 0;
        if (!Receive(&id, payload, kAnswerTimeout - elapsed))
            return false;
        if (id == want)
            return true;
        Handle(id, *payload);
    }
}

// Keeps handling messages for ms milliseconds, which lets a scripted wait stay responsive. True
// means the time ran out, false that the connection is finished. With 0 it returns true at once.
bool CDemoSession::Pump(uint32_t ms)
{
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= ms)
            return true;
        fd_set set;
        FD_ZERO(&set);
        FD_SET(m_socket, &set);
        const DWORD left = ms - elapsed;
        timeval tv = {static_cast<long>(left / 1000), static_cast<long>(left % 1000) * 1000};
        if (select(0, &set, nullptr, nullptr, &tv) <= 0)
            continue;
        uint16_t id = 0;
        std::vector<uint8_t> payload;
        // The time limit applies only to waiting for a frame to begin. Once data is there the
        // frame is read to its end, because giving up in the middle would lose the place in the
        // stream.
        if (!Receive(&id, &payload, kForever))
            return false;
        Handle(id, payload);
    }
}

// Runs the whole session on the calling thread and returns an exit code. The order matters: the
// report opens first so that each early exit is recorded, and the keys are ready before the first
// frame is sent.
int CDemoSession::Run(HWND gameWindow)
{
    if (!m_options.reportPath.empty())
        m_report = fopen(m_options.reportPath.c_str(), "w");
    Report("started pid=%lu", GetCurrentProcessId());
    if (m_options.exitEarly) {
        Report("exit_early");
        return DEMO_EXIT_EARLY;
    }
    GAME_RENDEZVOUS block = {};
    if (!ReadRendezvous(&block)) {
        Report("error=no_block");
        return DEMO_EXIT_NO_BLOCK;
    }
    Report("rendezvous port=%u pid=%lu keyed=%lu seed=%s", ntohs(block.port),
           static_cast<unsigned long>(block.lobbyPid), static_cast<unsigned long>(block.keyed),
           Hex(block.seed, sizeof(block.seed)).c_str());
    m_keyed = block.keyed != 0;
    if (m_keyed) {
        // The game sends with the lobby's receive key and receives with its send key.
        DeriveGameKey(m_sendKey, block.seed, kGameKeyTableGameToLobby);
        DeriveGameKey(m_recvKey, block.seed, kGameKeyTableLobbyToGame);
    }
    // Stays alive for the linger time without connecting, so the other side sees a running game
    // that never calls.
    if (m_options.noConnect) {
        Sleep(m_options.lingerMs);
        Report("never_connected");
        return DEMO_EXIT_NOT_CONNECTED;
    }
    if (m_options.delayMs)
        Sleep(m_options.delayMs);
    if (!Connect(block)) {
        Report("error=connect");
        return DEMO_EXIT_CONNECT;
    }
    Report("connected");
    // Works once: the first frame that Send builds is spoiled and the flag is cleared there.
    m_corruptNext = m_options.badCheck;

    // Stays true for the road "none", which skips the handshake and goes straight to the actions.
    bool started = true;
    if (m_options.road == "fixed")
        started = RunFixedRoad(gameWindow);
    else if (m_options.road == "codec")
        started = RunCodecRoad(gameWindow);
    // Has to come before the test of started: both roads return false on purpose when this option
    // is set, and that must not be reported as a failed handshake.
    if (m_options.closeMidStart) {
        Report("closed_mid_start");
        return DEMO_EXIT_OK;
    }
    if (!started) {
        Report("handshake=failed");
        return DEMO_EXIT_HANDSHAKE;
    }
    if (m_options.road != "none")
        Report("handshake=done");
    ShowState();

    for (const std::string& action : m_options.actions) {
        // False means either a failed send or the leave action; both end the session with the
        // normal exit code.
        if (!RunAction(action)) {
            Report("closed echoed=%u", m_echoed);
            return DEMO_EXIT_OK;
        }
    }
    if (m_options.quitAfterActions) {
        Report("quit");
        return DEMO_EXIT_OK;
    }
    uint16_t id = 0;
    std::vector<uint8_t> payload;
    // Nothing is left to send on a schedule, so this blocks until the other side closes,
    // Disconnect is called or a bad frame arrives.
    while (Receive(&id, &payload, kForever))
        Handle(id, payload);
    Report("closed echoed=%u", m_echoed);
    return DEMO_EXIT_OK;
}

// Handshake with fixed-layout replies, one question at a time: hello, own start data, table
// players, lookers on. Each answer is awaited before the next question goes out, and a missing or
// too short one fails the handshake, apart from the cases that count as empty below.
bool CDemoSession::RunFixedRoad(HWND gameWindow)
{
    std::vector<uint8_t> reply;
    const uint16_t version = kGameProtocolVersion;
    if (!Send(GM_CLIENT_HELLO, &version, sizeof(version)) || !Await(GM_HELLO_REPLY, &reply))
        return false;
    // A nonzero value is a refusal. A reply too short to hold a value is only noted, and the
    // handshake continues.
    if (reply.size() >= 4) {
        const int32_t value = static_cast<int32_t>(ReadU32(reply.data()));
        Report("hello_reply=%ld", static_cast<long>(value));
        if (value != 0)
            return false;
    } else {
        Report("hello_reply=none");
    }
    if (m_options.closeMidStart)
        return false;

    // Window handles have 32 significant bits on Windows, so the cast loses nothing in a 64-bit
    // process.
    const uint32_t window = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(gameWindow));
    if (!Send(GM_GET_SELF, &window, sizeof(window)) || !Await(GM_SELF_REPLY, &reply))
        return false;
    if (reply.size() < sizeof(GAME_START_SELF))
        return false;
    GAME_START_SELF self;
    memcpy(&self, reply.data(), sizeof(self));
    m_roomName = FieldText(self.roomName, sizeof(self.roomName));
    m_table = self.table;
    m_running = self.gameRunning != 0;
    Report("self room=%s table=%lu running=%lu score=%lu", m_roomName.c_str(),
           static_cast<unsigned long>(self.table), static_cast<unsigned long>(self.gameRunning),
           static_cast<unsigned long>(self.scoreMode));

    if (!Send(GM_GET_TABLE_PLAYERS, nullptr, 0) || !Await(GM_TABLE_PLAYERS_REPLY, &reply))
        return false;
    // A reply without room for a count is taken as an empty list, not as an error.
    uint32_t count = reply.size() >= 4 ? ReadU32(reply.data()) : 0;
    // Divides the bytes present instead of multiplying the count, which could overflow for a huge
    // value. With room for two entries and a count of 3, 2 < 3 fails the handshake before any
    // entry is read.
    if (reply.size() >= 4 && (reply.size() - 4) / sizeof(GAME_TABLE_PLAYER) < count)
        return false;
    Report("table_players count=%lu", static_cast<unsigned long>(count));
    for (uint32_t i = 0; i < count; ++i) {
        GAME_TABLE_PLAYER p;
        // Copied out because entries start at offset 4 and needn't be aligned for the struct.
        memcpy(&p, reply.data() + 4 + i * sizeof(p), sizeof(p));
        TakePlayer(p.player, p.ready != 0, p.mark != 0);
    }

    if (!Send(GM_GET_LOOKERS_ON, nullptr, 0) || !Await(GM_LOOKERS_ON_REPLY, &reply))
        return false;
    count = reply.size() >= 4 ? ReadU32(reply.data()) : 0;
    if (reply.size() >= 4 && (reply.size() - 4) / sizeof(GAME_PLAYER) < count)
        return false;
    Report("lookers count=%lu", static_cast<unsigned long>(count));
    for (uint32_t i = 0; i < count; ++i) {
        GAME_PLAYER p;
        memcpy(&p, reply.data() + 4 + i * sizeof(p), sizeof(p));
        m_lookers.push_back(p);
        Report("looker id=%llu name=%s", static_cast<unsigned long long>(p.userId),
               FieldText(p.name, sizeof(p.name)).c_str());
    }
    m_view->ShowTitle(m_roomName);
    // The game's name comes with the room names; their answer is handled
    // with whatever else arrives.
    return SendEncoded(GM_GET_ROOM_NAMES, nullptr);
}

// Handshake in which one encoded reply carries the start data, table players and lookers together;
// friends and room names are then asked for separately. Unlike the fixed road, it waits for the
// room names before it reports success.
bool CDemoSession::RunCodecRoad(HWND gameWindow)
{
    std::vector<uint8_t> reply;
    const uint32_t window = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(gameWindow));
    if (!SendEncoded(GM_GET_START_INFO, &window) || !Await(GM_START_INFO_REPLY, &reply))
        return false;
    void* record = nullptr;
    if (DecodeGameMessage(GM_START_INFO_REPLY, reply.data(), static_cast<uint16_t>(reply.size()),
                          &record) != 0) {
        Report("error=start_info_undecodable");
        return false;
    }
    const auto* info = static_cast<const GAME_START_INFO_EX*>(record);
    // Copied into the session's own string, since the record is freed further down.
    m_roomName = FieldText(info->self.roomName, sizeof(info->self.roomName));
    m_table = info->self.table;
    m_running = info->self.gameRunning != 0;
    m_ownId = info->facts.ownUserId;
    Report("start_info room=%s table=%lu own=%llu lookingon=%lu invite=%u colour=%06lx tables=%lu "
           "lookers=%lu",
           m_roomName.c_str(), static_cast<unsigned long>(info->self.table),
           static_cast<unsigned long long>(m_ownId),
           static_cast<unsigned long>(info->facts.lookingOn), info->cfg.inviteMode,
           static_cast<unsigned long>(info->cfg.ownTextColour),
           static_cast<unsigned long>(info->tableCount),
           static_cast<unsigned long>(info->lookerCount));
    for (uint32_t i = 0; i < info->tableCount; ++i)
        TakePlayer(info->tablePlayers[i].player, info->tablePlayers[i].ready != 0,
                   info->tablePlayers[i].mark != 0);
    for (uint32_t i = 0; i < info->lookerCount; ++i) {
        m_lookers.push_back(info->lookers[i]);
        Report("looker id=%llu name=%s", static_cast<unsigned long long>(info->lookers[i].userId),
               FieldText(info->lookers[i].name, sizeof(info->lookers[i].name)).c_str());
    }
    // info points into this record, so nothing may use it from here on. Freed before the early
    // return below so that both ways out release it.
    FreeGameMessage(GM_START_INFO_REPLY, record);
    if (m_options.closeMidStart)
        return false;

    const uint32_t which = 1;
    if (!SendEncoded(GM_GET_FRIENDS, &which) || !Await(GM_FRIENDS_REPLY, &reply))
        return false;
    // Await hands the matching reply back unhandled, so it is passed on here to be decoded and
    // reported.
    Handle(GM_FRIENDS_REPLY, reply);
    // The game's name comes with the room names.
    if (!SendEncoded(GM_GET_ROOM_NAMES, nullptr) || !Await(GM_ROOM_NAMES_REPLY, &reply))
        return false;
    Handle(GM_ROOM_NAMES_REPLY, reply);
    return true;
}

// Splits at the first colon only: "chat:a:b" gives the verb chat and the text "a:b", and an action
// with no colon has an empty argument. True lets Run go on to the next action, false ends the
// session.
bool CDemoSession::RunAction(const std::string& action)
{
    const size_t colon = action.find(':');
    const std::string verb = action.substr(0, colon);
    const std::string arg = colon == std::string::npos ? "" : action.substr(colon + 1);
    Report("action %s", action.c_str());
    if (verb == "ready")
        return SendReady();
    if (verb == "leave") {
        SendLeave();
        // False even when the message was sent, because leaving is meant to stop the script.
        return false;
    }
    if (verb == "chat")
        return SendChat(arg);
    if (verb == "friends")
        return SendGetFriends();
    if (verb == "addfriend")
        return SendAddFriend(strtoull(arg.c_str(), nullptr, 10));
    if (verb == "removefriend")
        return SendRemoveFriend(strtoull(arg.c_str(), nullptr, 10));
    if (verb == "names")
        return SendEncoded(GM_GET_ROOM_NAMES, nullptr);
    if (verb == "facts")
        return Send(GM_GET_ROOM_FACTS, nullptr, 0);
    if (verb == "wait")
        return Pump(static_cast<DWORD>(strtoul(arg.c_str(), nullptr, 10)));
    if (verb == "burst") {
        const uint32_t n = static_cast<uint32_t>(strtoul(arg.c_str(), nullptr, 10));
        // Each message carries its index, from 0 to n - 1, so the receiver can tell whether one is
        // missing or out of order. The first failed send ends the burst.
        for (uint32_t i = 0; i < n; ++i)
            if (!Send(GM_GAME_DATA, &i, sizeof(i)))
                return false;
        return true;
    }
    // Reported but not fatal: the remaining actions still run.
    Report("error=unknown_action");
    return true;
}

bool CDemoSession::SendReady()
{
    return Send(GM_READY, nullptr, 0);
}

bool CDemoSession::SendLeave()
{
    return Send(GM_CLIENT_EXIT, nullptr, 0);
}

// Sends the terminating zero as well: "hi" takes 3 bytes and an empty text 1.
bool CDemoSession::SendChat(const std::string& text)
{
    return Send(GM_PLAYER_MESSAGE, text.c_str(), static_cast<uint32_t>(text.size() + 1));
}

bool CDemoSession::SendGetFriends()
{
    const uint32_t which = 1;
    return SendEncoded(GM_GET_FRIENDS, &which);
}

// The list points at the parameter itself, which is fine because encoding and sending finish
// before the call returns.
bool CDemoSession::SendAddFriend(uint64_t id)
{
    GAME_ID_LIST list = {0, 1, &id};
    return SendEncoded(GM_ADD_FRIENDS, &list);
}

bool CDemoSession::SendRemoveFriend(uint64_t id)
{
    GAME_ID_LIST list = {0, 1, &id};
    return SendEncoded(GM_REMOVE_FRIENDS, &list);
}

// Seats one player, replacing whoever held that seat. The player's old entry goes first; otherwise
// someone who moved from seat 2 to seat 3 would be listed in both.
void CDemoSession::TakePlayer(const GAME_PLAYER& player, bool ready, bool marked)
{
    for (auto it = m_seats.begin(); it != m_seats.end(); ++it) {
        if (it->second.player.userId == player.userId) {
            m_seats.erase(it);
            break;
        }
    }
    m_seats[player.seat] = Seat{player, ready, marked};
    Report("player id=%llu name=%s seat=%ld ready=%d",
           static_cast<unsigned long long>(player.userId),
           FieldText(player.name, sizeof(player.name)).c_str(), static_cast<long>(player.seat),
           ready ? 1 : 0);
}

// Replaces the state from one packed message: start data, room facts, a counted list of table
// players, then a counted list of lookers. The facts are skipped over. A short payload stops the
// update at that point and keeps what was already taken, so a bad player count still leaves the
// new room name, table and running flag in place.
void CDemoSession::TakeStartInfoBlob(const std::vector<uint8_t>& payload)
{
    const size_t head = sizeof(GAME_START_SELF) + sizeof(GAME_ROOM_FACTS);
    if (payload.size() < head + 4)
        return;
    GAME_START_SELF self;
    memcpy(&self, payload.data(), sizeof(self));
    m_roomName = FieldText(self.roomName, sizeof(self.roomName));
    m_table = self.table;
    m_running = self.gameRunning != 0;
    size_t at = head;
    const uint32_t tables = ReadU32(payload.data() + at);
    at += 4;
    // at never exceeds the payload size, thanks to the check at the top, so the subtraction can't
    // wrap. The seats are cleared only after this test, and the old ones survive a bad count.
    if ((payload.size() - at) / sizeof(GAME_TABLE_PLAYER) < tables)
        return;
    m_seats.clear();
    for (uint32_t i = 0; i < tables; ++i, at += sizeof(GAME_TABLE_PLAYER)) {
        GAME_TABLE_PLAYER p;
        memcpy(&p, payload.data() + at, sizeof(p));
        TakePlayer(p.player, p.ready != 0, p.mark != 0);
    }
    // Reached with the players already replaced; without a looker count the previous lookers stay
    // and no start_blob line is written.
    if (payload.size() - at < 4)
        return;
    const uint32_t lookers = ReadU32(payload.data() + at);
    at += 4;
    if ((payload.size() - at) / sizeof(GAME_PLAYER) < lookers)
        return;
    m_lookers.clear();
    for (uint32_t i = 0; i < lookers; ++i, at += sizeof(GAME_PLAYER)) {
        GAME_PLAYER p;
        memcpy(&p, payload.data() + at, sizeof(p));
        m_lookers.push_back(p);
    }
    Report("start_blob room=%s tables=%lu lookers=%lu", m_roomName.c_str(),
           static_cast<unsigned long>(tables), static_cast<unsigned long>(lookers));
}

// Applies one message to the session state, then redraws. Payloads too short for their message are
// ignored apart from the report line, and unknown ids change nothing. It runs from Await, Pump and
// Run's final loop, so a message has the same effect during the handshake as later.
void CDemoSession::Handle(uint16_t id, const std::vector<uint8_t>& payload)
{
    // Echoed game data skips both the report line and the redraw, which would otherwise be
    // repeated for every frame of a burst; the closing report gives the total.
    const bool quietEcho = m_options.echo && id == GM_GAME_DATA;
    if (!quietEcho)
        Report("recv id=0x%04x len=%u", id, static_cast<unsigned>(payload.size()));
    const uint8_t* p = payload.data();
    const size_t n = payload.size();
    switch (id) {
    case GM_PLAYER_UPDATE:
        if (n >= sizeof(GAME_PLAYER)) {
            GAME_PLAYER player;
            memcpy(&player, p, sizeof(player));
            // An update carries no ready or mark flag, so both are reset for this player, even if
            // the seat is unchanged.
            TakePlayer(player, false, false);
        }
        break;
    case GM_PLAYER_LEFT_TABLE:
    case GM_PLAYER_GONE:
        if (n >= 8) {
            const uint64_t who = ReadU64(p);
            for (auto it = m_seats.begin(); it != m_seats.end(); ++it)
                if (it->second.player.userId == who) {
                    m_seats.erase(it);
                    break;
                }
            // Leaving the table clears only the seat; a player who is gone is removed from the
            // lookers too.
            if (id == GM_PLAYER_GONE)
                for (auto it = m_lookers.begin(); it != m_lookers.end(); ++it)
                    if (it->userId == who) {
                        m_lookers.erase(it);
                        break;
                    }
        }
        break;
    case GM_PLAYER_READY:
    case GM_PLAYER_MARKED:
    case GM_PLAYER_UNMARKED:
        if (n >= 8) {
            const uint64_t who = ReadU64(p);
            for (auto& seat : m_seats)
                if (seat.second.player.userId == who) {
                    if (id == GM_PLAYER_READY)
                        seat.second.ready = true;
                    else
                        seat.second.marked = id == GM_PLAYER_MARKED;
                }
        }
        break;
    case GM_LOOKER_ADDED:
        if (n >= sizeof(GAME_PLAYER)) {
            GAME_PLAYER player;
            memcpy(&player, p, sizeof(player));
            m_lookers.push_back(player);
        }
        break;
    case GM_SEATS_CHANGED:
        if (n >= 4) {
            const uint32_t count = ReadU32(p);
            // Leaves the switch with the seats untouched when the count claims more entries than
            // the payload holds.
            if ((n - 4) / sizeof(GAME_SEAT_ENTRY) < count)
                break;
            // Built beside the old map so that players can trade places: with A on 0 and B on 1,
            // writing A to 1 in place would wipe out B before B was moved. Ready and mark flags
            // travel with the player. Anyone not named in the message is dropped by the swap, and
            // unknown ids are ignored.
            std::map<uint32_t, Seat> moved;
            for (uint32_t i = 0; i < count; ++i) {
                GAME_SEAT_ENTRY e;
                memcpy(&e, p + 4 + i * sizeof(e), sizeof(e));
                for (auto& seat : m_seats)
                    if (seat.second.player.userId == e.userId) {
                        Seat s = seat.second;
                        s.player.seat = e.seat;
                        moved[e.seat] = s;
                    }
            }
            m_seats.swap(moved);
        }
        break;
    case GM_TABLE_GAME_STARTED: m_running = true; break;
    case GM_TABLE_GAME_ENDED:
        m_running = false;
        // The ready flags belong to the game that ended; marks are kept.
        for (auto& seat : m_seats)
            seat.second.ready = false;
        break;
    case GM_GAME_DATA:
        // Counts only echoes that were sent completely. A failed one isn't acted on here; the next
        // Receive meets the broken connection.
        if (m_options.echo && Send(GM_GAME_DATA, p, static_cast<uint32_t>(n)))
            ++m_echoed;
        break;
    case GM_GAME_START_INFO: TakeStartInfoBlob(payload); break;
    case GM_READY_REPLY:
        if (n >= 4)
            Report("ready_reply=%ld", static_cast<long>(static_cast<int32_t>(ReadU32(p))));
        else
            Report("ready_reply=none");
        break;
    case GM_ROOM_FACTS_REPLY:
        if (n >= sizeof(GAME_ROOM_FACTS)) {
            // The user id takes the first 8 bytes, and the looking-on value follows at offset 8.
            m_ownId = ReadU64(p);
            Report("room_facts own=%llu lookingon=%lu", static_cast<unsigned long long>(m_ownId),
                   static_cast<unsigned long>(ReadU32(p + 8)));
        }
        break;
    case GM_FRIENDS_REPLY:
    case GM_FRIENDS_ADDED:
    case GM_FRIENDS_REMOVED: {
        void* record = nullptr;
        // The length cast can't cut anything off, because a payload comes from a frame of at most
        // 65535 bytes.
        if (DecodeGameMessage(id, p, static_cast<uint16_t>(n), &record) != 0) {
            Report("error=undecodable id=0x%04x", id);
            break;
        }
        std::string ids;
        if (id == GM_FRIENDS_REPLY) {
            const auto* reply = static_cast<const GAME_FRIENDS_REPLY*>(record);
            // All lists are joined into one string with a space before each id: lists {5, 7} and
            // {9} are reported as "ids= 5 7 9".
            for (uint32_t l = 0; l < reply->count; ++l)
                for (uint32_t i = 0; i < reply->lists[l].count; ++i)
                    ids += " " + std::to_string(reply->lists[l].ids[i]);
            Report("friends lists=%lu ids=%s", static_cast<unsigned long>(reply->count),
                   ids.c_str());
        } else {
            const auto* list = static_cast<const GAME_ID_LIST*>(record);
            for (uint32_t i = 0; i < list->count; ++i)
                ids += " " + std::to_string(list->ids[i]);
            Report("%s type=%lu ids=%s",
                   id == GM_FRIENDS_ADDED ? "friends_added" : "friends_removed",
                   static_cast<unsigned long>(list->first), ids.c_str());
        }
        // Released with the same id it was decoded with, after the last use of the lists inside
        // it.
        FreeGameMessage(id, record);
        break;
    }
    case GM_ADD_FRIENDS_REPLY:
    case GM_REMOVE_FRIENDS_REPLY:
    case GM_INSTRUCT_FEE_REPLY: {
        void* record = nullptr;
        if (DecodeGameMessage(id, p, static_cast<uint16_t>(n), &record) == 0) {
            Report("result id=0x%04x value=%ld", id,
                   static_cast<long>(static_cast<GAME_RESULT*>(record)->result));
            FreeGameMessage(id, record);
        }
        break;
    }
    case GM_ROOM_NAMES_REPLY: {
        void* record = nullptr;
        if (DecodeGameMessage(id, p, static_cast<uint16_t>(n), &record) == 0) {
            const auto* names = static_cast<const GAME_ROOM_NAMES*>(record);
            m_kindName = names->kind;
            Report("room_names room=%s server=%s kind=%s", names->room, names->server, names->kind);
            // Replaces the room name that the fixed road showed as a provisional title.
            m_view->ShowTitle(m_kindName);
            FreeGameMessage(id, record);
        }
        break;
    }
    case GM_PLAYER_CALLS:
    case GM_PLAYER_INVITES: {
        void* record = nullptr;
        if (DecodeGameMessage(id, p, static_cast<uint16_t>(n), &record) == 0) {
            const auto* who = static_cast<const GAME_TABLE_PLAYER*>(record);
            Report("%s id=%llu name=%s", id == GM_PLAYER_CALLS ? "called_by" : "invited_by",
                   static_cast<unsigned long long>(who->player.userId), who->player.name);
            FreeGameMessage(id, record);
        }
        break;
    }
    default: break;
    }
    if (!quietEcho)
        ShowState();
}

// Rebuilds the whole text from the current state each time, so the view needs no knowledge of what
// changed. The map is ordered by its key, which lists the seats in ascending order.
void CDemoSession::ShowState()
{
    std::string text = "房间: " + m_roomName + "\r\n桌号: " + std::to_string(m_table) +
        (m_running ? "  (游戏中)" : "  (未开始)") + "\r\n";
    for (const auto& seat : m_seats) {
        const GAME_PLAYER& p = seat.second.player;
        // Keys are unsigned, so a seat of -1 is stored as 0xFFFFFFFF; the cast prints it as -1
        // again, though it sorts last.
        text += "座位 " + std::to_string(static_cast<int32_t>(seat.first)) + ": " +
            FieldText(p.name, sizeof(p.name)) + " (" + std::to_string(p.userId) + ")";
        if (seat.second.ready)
            text += " 准备";
        if (seat.second.marked)
            text += " *";
        text += "\r\n";
    }
    if (!m_lookers.empty()) {
        text += "旁观:";
        for (const GAME_PLAYER& p : m_lookers)
            text += " " + FieldText(p.name, sizeof(p.name));
        text += "\r\n";
    }
    m_view->ShowTable(text);
}
