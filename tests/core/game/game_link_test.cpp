// The game link against the demo client as a real second process: both
// start handshakes in plain and keyed mode, the requests a game sends,
// every fixed-layout send, and concurrent sends kept in step.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "proto/game_codec.h"
#include "core/game/game_link.h"
#include "tests/core/game/game_recorder.h"
#include "tests/support/game_test_support.h"

using namespace gametest;

namespace {

// The record starts all zero, so the bytes after each string and the fields not set here reach the
// wire as zero. The copies are unbounded, so a name must fit its field with its terminator.
GAME_PLAYER Player(uint64_t id, const char* name, uint32_t seat)
{
    GAME_PLAYER p = {};
    p.userId = id;
    strcpy(p.name, name);
    strcpy(p.levelTitle, "新手");
    p.score = 100;
    p.beans = 5000;
    p.seat = seat;
    return p;
}

// Block {u32 count; entries}.
template <typename T>
std::vector<uint8_t> Counted(const std::vector<T>& entries)
{
    // Sends such as SendTablePlayersReply take only a pointer to this block, so the count at the
    // front is what tells them how long it is. Two lookers of 228 bytes give 4 + 456 = 460 bytes.
    std::vector<uint8_t> block(4 + entries.size() * sizeof(T));
    const uint32_t count = static_cast<uint32_t>(entries.size());
    memcpy(block.data(), &count, 4);
    // The data pointer of an empty vector may be null, which memcpy must not be given even for
    // zero bytes; an empty list stays a bare count of 0.
    if (!entries.empty())
        memcpy(block.data() + 4, entries.data(), entries.size() * sizeof(T));
    return block;
}

// A lobby side that answers the start handshake the way the room session
// does, and records every message it is handed.
class TestLobby : public CGameLink {
public:
    TestLobby()
    {
        strcpy(self.roomName, "欢乐一区");
        strcpy(self.longText, "房间说明");
        self.table = 12;
        self.scoreMode = 1;
        facts.ownUserId = 1001;
        cfg = {1, 0, 0xFF8080, 0x40FF00};
        // Each entry is a player, the ready flag and a further flags value. Only seat 1 has a
        // nonzero flags value and a clear ready flag; the window test expects a star on that row.
        table = {{Player(1001, "我自己", 0), 1, 0},
                 {Player(1002, "对手甲", 1), 0, 0x100},
                 {Player(1003, "对手乙", 2), 1, 0}};
        lookers = {Player(2001, "看客一", 0), Player(2002, "看客二", 1)};
        friends = {3001, 3002};
        strcpy(names.room, "欢乐一区");
        strcpy(names.server, "电信服务器");
        strcpy(names.kind, "演示棋牌");
    }

    // Captures what the tests need from the message, answers it, records it, and then decides
    // whether delivery goes on. The order matters because tests on another thread wait on the
    // recorder.
    uint32_t OnGameMessage(GAME_CONN* conn, void* context, uint16_t id, const uint8_t* data,
                           uint16_t length) override
    {
        // StartGame fills client before the handler is attached, so client can be used here. The
        // context has to be the very address that Start handed to AttachHandler.
        if (context != &contextMarker || conn != client->conn)
            wrongContext = true;
        // In both of these requests the first four bytes are the game's window handle;
        // ExpectWindowTitle turns it back into an HWND.
        if ((id == GM_GET_START_INFO || id == GM_GET_SELF) && length >= 4)
            memcpy(&gameWindow, data, 4);
        // Has to come before Answer, which compares helloVersion with the protocol version to
        // choose the hello result.
        if (id == GM_CLIENT_HELLO && length >= 2)
            memcpy(&helloVersion, data, 2);
        Answer(id, data, length);
        // Recorded last, so a test woken by WaitFor finds gameWindow and helloVersion already set
        // and the reply already handed to the link.
        rec.Take(id, data, length);
        return id == stopOn ? 1 : 0;
    }

    // Requests of the fixed road are answered through the typed reply sends, and those of the
    // codec road through SendEncoded. An id without a case gets no reply but is still recorded by
    // the caller.
    void Answer(uint16_t id, const uint8_t* data, uint16_t length)
    {
        switch (id) {
        case GM_CLIENT_HELLO: {
            const int32_t value = helloVersion == kGameProtocolVersion ? 0 : -1;
            SendHelloReply(client, &value);
            break;
        }
        case GM_GET_SELF: SendSelfReply(client, self); break;
        // The temporary block lives until the end of this statement, so the send must be finished
        // with the pointer when it returns.
        case GM_GET_TABLE_PLAYERS: SendTablePlayersReply(client, Counted(table).data()); break;
        case GM_GET_LOOKERS_ON: SendLookersOnReply(client, Counted(lookers).data()); break;
        case GM_GET_ROOM_FACTS: SendRoomFactsReply(client, facts); break;
        case GM_READY: {
            const int32_t ok = 0;
            SendReadyReply(client, &ok);
            break;
        }
        case GM_GET_START_INFO: {
            // The record only borrows pointers into the table and lookers vectors. That holds
            // because SendEncoded turns it into bytes before this case ends.
            GAME_START_INFO_EX info = {};
            info.self = self;
            info.facts = facts;
            info.cfg = cfg;
            info.tableCount = static_cast<uint32_t>(table.size());
            info.tablePlayers = table.data();
            info.lookerCount = static_cast<uint32_t>(lookers.size());
            info.lookers = lookers.data();
            SendEncoded(GM_START_INFO_REPLY, &info);
            break;
        }
        case GM_GET_FRIENDS: {
            GAME_ID_LIST list = {1, static_cast<uint32_t>(friends.size()), friends.data()};
            // The reply holds one list with both ids, which the client reports as "friends lists=1
            // ids= 3001 3002".
            GAME_FRIENDS_REPLY reply = {1, &list};
            SendEncoded(GM_FRIENDS_REPLY, &reply);
            break;
        }
        case GM_ADD_FRIENDS:
        case GM_REMOVE_FRIENDS: {
            void* record = nullptr;
            // The failure value stands unless decoding succeeds, so a request that cannot be
            // decoded still gets a reply.
            GAME_RESULT result = {-1};
            if (DecodeGameMessage(id, data, length, &record) == 0) {
                // Exactly one id counts as success: addfriend:77 decodes to count 1 and gives 0,
                // while an empty list or two ids give 4098.
                result.result = static_cast<const GAME_ID_LIST*>(record)->count == 1 ? 0 : 4098;
                FreeGameMessage(id, record);
            }
            SendEncoded(id == GM_ADD_FRIENDS ? GM_ADD_FRIENDS_REPLY : GM_REMOVE_FRIENDS_REPLY,
                        &result);
            break;
        }
        case GM_GET_ROOM_NAMES: SendEncoded(GM_ROOM_NAMES_REPLY, &names); break;
        default: break;
        }
    }

    // Encodes a record and sends it as an ordinary message. The encoder allocates the bytes and
    // the caller owns them, so they are freed here whether or not the send worked; a failed encode
    // sends nothing and gives -1.
    int SendEncoded(uint16_t id, const void* record)
    {
        uint8_t* bytes = nullptr;
        uint16_t length = 0;
        if (EncodeGameMessage(id, record, &bytes, &length) != 0)
            return -1;
        const int r = SendRaw(client, id, bytes, length);
        delete[] bytes;
        return r;
    }

    GAME_LINK_CLIENT* client = nullptr;
    // Only its address is used, as a context value that the handler can recognise.
    int contextMarker = 0;
    bool wrongContext = false;
    uint16_t helloVersion = 0;
    uint32_t gameWindow = 0;
    // The default has to be an id that no message in these tests carries, so that delivery runs on
    // unless a test sets another.
    uint16_t stopOn = 0xFFFE;
    Recorder rec;
    GAME_START_SELF self = {};
    GAME_ROOM_FACTS facts = {};
    PUBLIC_CFG cfg = {};
    std::vector<GAME_TABLE_PLAYER> table;
    std::vector<GAME_PLAYER> lookers;
    std::vector<uint64_t> friends;
    GAME_ROOM_NAMES names = {};
};

// Starts the demo client through the link; its switches travel in
// DEMOGAME_ARGS because the link passes no command line.
class GameLinkRun : public testing::Test {
protected:
    void SetUp() override
    {
        StartWinsock();
        report = NewReportPath();
    }
    // Closes a link the test left open, for instance after a failed ASSERT. The client has then
    // ended before its report is printed, and the report is deleted last.
    void TearDown() override
    {
        if (lobby.client)
            CloseAndWait();
        if (HasFailure())
            for (const std::string& line : ReadReport(report))
                printf("client: %s\n", line.c_str());
        SetEnvironmentVariableA("DEMOGAME_ARGS", nullptr);
        DeleteFileA(report.c_str());
    }
    // Leaves a running client with the handler attached, or returns false with nothing for the
    // caller to close. The switches must be in the environment before StartGame, since a child
    // process gets its copy when it is created.
    bool Start(const std::string& args, uint32_t keyed)
    {
        SetEnvironmentVariableA("DEMOGAME_ARGS", ClientArgs(report, args).c_str());
        const int r = lobby.StartGame(GameClientPath().c_str(), SW_HIDE, &lobby.client, keyed);
        // Cleared at once so that a process started later does not inherit these switches.
        SetEnvironmentVariableA("DEMOGAME_ARGS", nullptr);
        EXPECT_EQ(GCR_OK, r);
        if (r != GCR_OK)
            return false;
        // The fixture keeps its own handle because CloseAndWait must still wait for the process
        // after Close has ended the use of the client record.
        DuplicateHandle(GetCurrentProcess(), lobby.client->conn->process, GetCurrentProcess(),
                        &process, 0, FALSE, DUPLICATE_SAME_ACCESS);
        EXPECT_EQ(GCR_OK, lobby.AttachHandler(lobby.client, &lobby.contextMarker));
        return true;
    }
    // Closes the link; the demo client ends when its channel does.
    void CloseAndWait()
    {
        EXPECT_EQ(0, lobby.Close(lobby.client));
        // Cleared only after Close returns, since the handler reads client. The null also tells
        // TearDown that there is nothing left to close.
        lobby.client = nullptr;
        // A client that outlives its channel by 15 seconds is a failure, but it is killed so that
        // it does not linger behind the test run.
        if (WaitForSingleObject(process, 15000) != WAIT_OBJECT_0) {
            TerminateProcess(process, 99);
            ADD_FAILURE() << "the demo client did not end";
        }
        CloseHandle(process);
        process = nullptr;
        // Checked at the end of the run, so it covers the messages handled up to the close.
        EXPECT_FALSE(lobby.wrongContext);
    }
    std::string report;
    TestLobby lobby;
    HANDLE process = nullptr;
};

// The window whose handle the game reported carries the game's name.
void ExpectWindowTitle(uint32_t handle, const char* name)
{
    // The handle travels as 32 bits and is widened through uintptr_t, which keeps the cast valid
    // in a 64-bit build too.
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(handle));
    ASSERT_TRUE(IsWindow(window));
    // The title belongs to another process and may be set a little later than the lobby's answer,
    // so it is polled and not read once.
    EXPECT_TRUE(testsupport::PumpUntilEq(
        [&] {
            char title[64] = {};
            GetWindowTextA(window, title, sizeof(title));
            return std::string(title);
        },
        std::string(name)));
}

TEST(GameLinkStart, MissingProgramIsOneAndNoRecord)
{
    TestLobby lobby;
    // Starts as a non-null value so that the null check below proves StartGame wrote the output on
    // failure.
    GAME_LINK_CLIENT* client = reinterpret_cast<GAME_LINK_CLIENT*>(1);
    EXPECT_EQ(GCR_NO_PROGRAM,
              lobby.StartGame((ProgramFolder() + "missing.exe").c_str(), SW_HIDE, &client, 0));
    EXPECT_EQ(nullptr, client);
}

TEST_F(GameLinkRun, FixedRoadHandshakePlainAndKeyed)
{
    for (uint32_t keyed : {0u, 1u}) {
        SCOPED_TRACE(keyed);
        // Without the cipher only the keyed pass is left out; the plain pass has already run.
        if (keyed && !CipherAvailable())
            continue;
        // Ids() is compared as a whole below, so messages of the previous pass, including its end,
        // must be gone.
        lobby.rec.Clear();
        ASSERT_TRUE(Start("-road fixed", keyed));
        ASSERT_EQ("handshake=done", WaitReportLine(report, "handshake="));
        // The report line comes from the client process and does not prove that the lobby has
        // recorded the last request, so this waits on the recorder as well.
        ASSERT_TRUE(lobby.rec.WaitFor(GM_GET_ROOM_NAMES));
        EXPECT_EQ(std::vector<uint16_t>({GM_CLIENT_HELLO, GM_GET_SELF, GM_GET_TABLE_PLAYERS,
                                         GM_GET_LOOKERS_ON, GM_GET_ROOM_NAMES}),
                  lobby.rec.Ids());
        EXPECT_EQ(kGameProtocolVersion, lobby.helloVersion);
        EXPECT_TRUE(ReportShows(report, "hello_reply=0"));
        EXPECT_TRUE(ReportShows(report, "self room=欢乐一区 table=12 running=0 score=1"));
        EXPECT_TRUE(ReportShows(report, "table_players count=3"));
        EXPECT_TRUE(ReportShows(report, "player id=1002 name=对手甲 seat=1 ready=0"));
        EXPECT_TRUE(ReportShows(report, "player id=1003 name=对手乙 seat=2 ready=1"));
        EXPECT_TRUE(ReportShows(report, "lookers count=2"));
        EXPECT_TRUE(ReportShows(report, "looker id=2002 name=看客二"));
        ExpectWindowTitle(lobby.gameWindow, "演示棋牌");
        // The window shows the table, its seats and the lookers-on.
        HWND table =
            GetDlgItem(reinterpret_cast<HWND>(static_cast<uintptr_t>(lobby.gameWindow)), 100);
        char text[1024] = {};
        // The client fills the control in its own time. Polling stops at the first text with the
        // lookers' line, and the checks below read that same snapshot.
        EXPECT_TRUE(testsupport::PumpUntil([&] {
            DWORD_PTR got = 0;
            // GetWindowText does not fetch the text of a control in another process, so WM_GETTEXT
            // is sent directly. The timeout keeps a hung client from blocking the test.
            SendMessageTimeoutA(table, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text),
                                SMTO_ABORTIFHUNG, 2000, &got);
            return strstr(text, "旁观") != nullptr;
        })) << text;
        EXPECT_NE(nullptr, strstr(text, "桌号: 12")) << text;
        EXPECT_NE(nullptr, strstr(text, "座位 0: 我自己 (1001) 准备")) << text;
        EXPECT_NE(nullptr, strstr(text, "座位 1: 对手甲 (1002) *")) << text;
        EXPECT_NE(nullptr, strstr(text, "旁观: 看客一 看客二")) << text;
        CloseAndWait();
        EXPECT_TRUE(ReportShows(report, "closed echoed=0"));
    }
}

TEST_F(GameLinkRun, CodecRoadHandshakePlainAndKeyedTitlesTheWindow)
{
    for (uint32_t keyed : {0u, 1u}) {
        SCOPED_TRACE(keyed);
        if (keyed && !CipherAvailable())
            continue;
        lobby.rec.Clear();
        ASSERT_TRUE(Start("-road codec", keyed));
        ASSERT_EQ("handshake=done", WaitReportLine(report, "handshake="));
        // On this road one start-info request replaces the hello, self, table-players and
        // lookers-on requests of the fixed road.
        EXPECT_EQ(std::vector<uint16_t>({GM_GET_START_INFO, GM_GET_FRIENDS, GM_GET_ROOM_NAMES}),
                  lobby.rec.Ids());
        // The values come from the TestLobby constructor: the colour is the third member of cfg,
        // and the counts are the sizes of the table and lookers vectors.
        EXPECT_TRUE(ReportShows(report,
                                "start_info room=欢乐一区 table=12 own=1001 lookingon=0 "
                                "invite=1 colour=ff8080 tables=3 lookers=2"));
        EXPECT_TRUE(ReportShows(report, "player id=1001 name=我自己 seat=0 ready=1"));
        EXPECT_TRUE(ReportShows(report, "looker id=2001 name=看客一"));
        EXPECT_TRUE(ReportShows(report, "friends lists=1 ids= 3001 3002"));
        EXPECT_TRUE(
            ReportShows(report, "room_names room=欢乐一区 server=电信服务器 kind=演示棋牌"));
        ExpectWindowTitle(lobby.gameWindow, "演示棋牌");
        CloseAndWait();
    }
}

TEST_F(GameLinkRun, RequestsAGameSends)
{
    // The switches travel in the environment: ASCII only there.
    ASSERT_TRUE(Start("-road codec -do ready,chat:hello,friends,addfriend:77,removefriend:78,facts,"
                      "wait:300,leave",
                      0));
    // The client leaves by itself at the end of its switches. Once the channel's end is recorded
    // no further request can follow, so the list can be compared whole.
    ASSERT_TRUE(lobby.rec.WaitFor(GM_CHANNEL_CLOSED, 20000));
    const auto messages = lobby.rec.Messages();
    std::vector<uint16_t> ids;
    // The codec handshake takes indexes 0 to 2, so GM_READY is message 3, the chat is message 4
    // and the add-friends request is message 6.
    for (size_t i = 3; i < messages.size(); ++i)  // after the handshake
        ids.push_back(messages[i].first);
    EXPECT_EQ(std::vector<uint16_t>({GM_READY, GM_PLAYER_MESSAGE, GM_GET_FRIENDS, GM_ADD_FRIENDS,
                                     GM_REMOVE_FRIENDS, GM_GET_ROOM_FACTS, GM_CLIENT_EXIT,
                                     GM_CHANNEL_CLOSED}),
              ids);
    ASSERT_GE(messages.size(), 5u);
    const std::string chat(messages[4].second.begin(), messages[4].second.end());
    EXPECT_EQ(std::string("hello", 6), chat);  // the text with its zero
    void* added = nullptr;
    ASSERT_EQ(0,
              DecodeGameMessage(GM_ADD_FRIENDS, messages[6].second.data(),
                                static_cast<uint16_t>(messages[6].second.size()), &added));
    ASSERT_EQ(1u, static_cast<GAME_ID_LIST*>(added)->count);
    EXPECT_EQ(77u, static_cast<GAME_ID_LIST*>(added)->ids[0]);
    // The decoded record belongs to the caller and goes back through the codec's own release
    // function.
    FreeGameMessage(GM_ADD_FRIENDS, added);
    EXPECT_TRUE(ReportShows(report, "ready_reply=0"));
    // Both requests carried a single id, which TestLobby answers with 0.
    EXPECT_TRUE(ReportShows(report, "result id=0x2009 value=0"));
    EXPECT_TRUE(ReportShows(report, "result id=0x200a value=0"));
    EXPECT_TRUE(ReportShows(report, "room_facts own=1001 lookingon=0"));
}

TEST_F(GameLinkRun, EveryFixedLayoutSendArrivesWithItsIdAndLength)
{
    // With no handshake the lobby's sends are the only traffic to the client, so its received
    // frames can be compared one for one with the rows below.
    ASSERT_TRUE(Start("-road none", 0));
    ASSERT_EQ("connected", WaitReportLine(report, "connected"));
    GAME_LINK_CLIENT* c = lobby.client;
    const GAME_PLAYER newcomer = Player(1004, "新人", 3);
    const std::vector<uint8_t> seats = Counted(std::vector<GAME_SEAT_ENTRY>{{5, 1004}});
    // Two zeroed entries of 40 bytes after the count give the 84 bytes expected below.
    const std::vector<uint8_t> values = Counted(std::vector<GAME_VALUES_ENTRY>(2));
    const std::vector<uint8_t> none = Counted(std::vector<GAME_TABLE_PLAYER>());
    const uint8_t ended[6] = {1, 2, 3, 4, 5, 6};
    const uint32_t notice[4] = {1, 2, 3, 4};
    const int32_t zero = 0;
    // The layout is self (556 bytes) and facts (12), then the table count at 568, one table entry
    // of 236 bytes at 572 and the looker count at 808, 812 bytes in all. The facts and the looker
    // count stay zero.
    std::vector<uint8_t> startBlob(568 + 4 + 236 + 4);
    memcpy(startBlob.data(), &lobby.self, sizeof(lobby.self));
    const uint32_t one = 1;
    memcpy(&startBlob[568], &one, 4);
    memcpy(&startBlob[572], &lobby.table[1], 236);

    struct Row {
        int result;
        uint16_t id;
        uint32_t length;
    };
    // The sends run while this array is being initialised. A braced list is evaluated from left to
    // right, so the frames leave in row order, which the comparison below depends on. A null reply
    // pointer gives an empty body, while a block with count 0 still gives 4 bytes.
    const Row rows[] = {
        {lobby.SendPlayerUpdate(c, newcomer), GM_PLAYER_UPDATE, 228},
        {lobby.SendPlayerReady(c, 1004), GM_PLAYER_READY, 8},
        {lobby.SendSeatsChanged(c, seats.data()), GM_SEATS_CHANGED, 16},
        {lobby.SendPlayerMarked(c, 1004), GM_PLAYER_MARKED, 8},
        {lobby.SendPlayerUnmarked(c, 1004), GM_PLAYER_UNMARKED, 8},
        {lobby.SendLookerAdded(c, lobby.lookers[0]), GM_LOOKER_ADDED, 228},
        {lobby.SendPlayerGone(c, 2001), GM_PLAYER_GONE, 8},
        {lobby.SendPlayerLeftTable(c, 1004), GM_PLAYER_LEFT_TABLE, 8},
        {lobby.SendTableGameStarted(c), GM_TABLE_GAME_STARTED, 0},
        {lobby.SendTableGameEnded(c, ended, 6), GM_TABLE_GAME_ENDED, 6},
        {lobby.SendPlayerValues(c, values.data()), GM_PLAYER_VALUES, 84},
        {lobby.SendGameData(c, ended, 3), GM_GAME_DATA, 3},
        {lobby.SendPlayerMessage(c, ended, 5), GM_PLAYER_MESSAGE, 5},
        {lobby.SendRoomFlags(c, 2), GM_ROOM_FLAGS, 8},
        {lobby.SendGameNotice(c, notice), GM_GAME_NOTICE, 16},
        {lobby.SendGameStartInfo(c, startBlob.data(), static_cast<uint32_t>(startBlob.size())),
         GM_GAME_START_INFO, 812},
        {lobby.SendHelloReply(c, nullptr), GM_HELLO_REPLY, 0},
        {lobby.SendHelloReply(c, &zero), GM_HELLO_REPLY, 4},
        {lobby.SendSelfReply(c, lobby.self), GM_SELF_REPLY, 556},
        {lobby.SendTablePlayersReply(c, none.data()), GM_TABLE_PLAYERS_REPLY, 4},
        {lobby.SendTablePlayersReply(c, nullptr), GM_TABLE_PLAYERS_REPLY, 0},
        {lobby.SendLookersOnReply(c, Counted(lobby.lookers).data()), GM_LOOKERS_ON_REPLY, 460},
        {lobby.SendRoomFactsReply(c, lobby.facts), GM_ROOM_FACTS_REPLY, 12},
        {lobby.SendReadyReply(c, nullptr), GM_READY_REPLY, 0},
        {lobby.SendCloseNotice(c, 1), GM_CLOSE_NOTICE, 4},
    };
    std::vector<std::string> expected;
    for (const Row& row : rows) {
        EXPECT_EQ(GCR_OK, row.result) << row.id;
        char line[64];
        sprintf(line, "recv id=0x%04x len=%u", row.id, row.length);
        expected.push_back(line);
    }
    // Sending does not mean the client has written its report, so this waits for that id's line
    // before the report is read.
    ASSERT_FALSE(WaitReportLine(report, "recv id=0x010d").empty());
    std::vector<std::string> received;
    for (const std::string& line : ReadReport(report))
        if (line.compare(0, 8, "recv id=") == 0)
            received.push_back(line);
    // Comparing whole lists catches a missing, extra or reordered frame as well as a wrong length.
    EXPECT_EQ(expected, received);
    // The client kept the table it was told about.
    EXPECT_TRUE(ReportShows(report, "player id=1004 name=新人 seat=3 ready=0"));
    // Shows that the client found the count at offset 568 and the single entry behind it.
    EXPECT_TRUE(ReportShows(report, "start_blob room=欢乐一区 tables=1 lookers=0"));
}

TEST(GameLinkSends, ExactBytesOfEmptyReplies)
{
    SocketPair sockets = MakeSocketPair();
    const uint8_t seed[kGameKeySize] = {};
    TestLobby lobby;
    // Built by hand around a socket, with no game process and no handler, so the bytes on the wire
    // can be read directly. The test does not delete it; it is handed to Close at the end.
    auto* client =
        new GAME_LINK_CLIENT{&lobby, nullptr, CreateChannelConn(sockets.lobby, nullptr, 0, seed)};
    RawGameSide game(sockets.game, false, seed);
    std::vector<uint8_t> frame;

    EXPECT_EQ(GCR_OK, lobby.SendHelloReply(client, nullptr));
    ASSERT_TRUE(game.ReadFrameBytes(&frame));
    // A frame starts with its total length and its id, both 16-bit little-endian: 4 is the header
    // alone and 00 10 is id 0x1000.
    EXPECT_EQ(std::vector<uint8_t>({4, 0, 0x00, 0x10}), frame);

    const uint32_t zero = 0;
    EXPECT_EQ(GCR_OK, lobby.SendTablePlayersReply(client, &zero));
    ASSERT_TRUE(game.ReadFrameBytes(&frame));
    // The length 8 is the 4-byte header plus the count; the id is 0x1003.
    EXPECT_EQ(std::vector<uint8_t>({8, 0, 0x03, 0x10, 0, 0, 0, 0}), frame);

    // A count the channel cannot carry is refused and nothing is sent.
    const uint32_t huge = 0x01000000;
    // Only the count exists behind this pointer, so the refusal must come before any entry is
    // read. With 236-byte entries the low 16 bits of the block size would be 4, so a length cut to
    // 16 bits would look like an empty table.
    EXPECT_EQ(GCR_CIPHER, lobby.SendTablePlayersReply(client, &huge));
    uint8_t byte;
    // Nothing may arrive within 100 ms, which shows that not even a frame header was sent before
    // the refusal.
    EXPECT_FALSE(game.ReadExact(&byte, 1, 100));
    game.Close();
    EXPECT_EQ(0, lobby.Close(client));
}

TEST_F(GameLinkRun, HandlerReturningNonzeroStopsDeliveryIncludingTheEnd)
{
    // Set before the client starts, because the handler may read it as soon as it is attached.
    lobby.stopOn = GM_GET_SELF;
    ASSERT_TRUE(Start("-road fixed", 0));
    ASSERT_TRUE(lobby.rec.WaitFor(GM_GET_SELF));
    // A nonzero return ends the reader thread itself. The self reply still goes out, since
    // TestLobby answers before it returns.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(lobby.client->conn->readerThread, 5000));
    // The client got its self reply and asked for the table players, which
    // is never delivered.
    EXPECT_FALSE(WaitReportLine(report, "self room=").empty());
    // Even the client's end is not delivered any more.
    TerminateProcess(process, 0);
    WaitForSingleObject(process, 5000);
    // A delivery that must not happen cannot be waited for, so a short pause gives a stray one
    // time to show up in the recorder.
    Sleep(200);
    EXPECT_EQ(std::vector<uint16_t>({GM_CLIENT_HELLO, GM_GET_SELF}), lobby.rec.Ids());
}

TEST_F(GameLinkRun, ClientClosingInTheMiddleOfTheStart)
{
    struct Case {
        const char* args;
        uint16_t first;
    };
    // Each road is cut after its first request, so the lobby must see that request and then the
    // channel's end, with nothing between them.
    for (const Case& c : {Case{"-road fixed -closemidstart", GM_CLIENT_HELLO},
                          Case{"-road codec -closemidstart", GM_GET_START_INFO}}) {
        SCOPED_TRACE(c.args);
        lobby.rec.Clear();
        ASSERT_TRUE(Start(c.args, 0));
        ASSERT_TRUE(lobby.rec.WaitFor(GM_CHANNEL_CLOSED));
        EXPECT_EQ(std::vector<uint16_t>({c.first, GM_CHANNEL_CLOSED}), lobby.rec.Ids());
        EXPECT_TRUE(ReportShows(report, "closed_mid_start"));
        // Start overwrites the client and process members, so each case has to finish with them
        // before the next begins.
        CloseAndWait();
    }
}

// Concurrent sends: several threads send game data the client echoes; every
// echo must come back, in order per thread, with no bad frame on either side.
class EchoLobby : public TestLobby {
public:
    static constexpr uint32_t kThreads = 6;
    // Checks echoes without answering or recording them. Other messages go to the recorder, so an
    // empty recorder means that the channel did not end and nothing unexpected came.
    uint32_t OnGameMessage(GAME_CONN*, void*, uint16_t id, const uint8_t* data,
                           uint16_t length) override
    {
        // Eight bytes are needed for the thread number and the sequence number that
        // EchoSenderThread writes at the front.
        if (id == GM_GAME_DATA && length >= 8) {
            uint32_t thread, seq;
            memcpy(&thread, data, 4);
            memcpy(&seq, data + 4, 4);
            // The range check comes first so that a damaged thread number never indexes next. If
            // thread 2 expects 5 and gets 6, the flag is set and 5 stays expected.
            if (thread >= kThreads || seq != next[thread])
                outOfStep = true;
            else
                ++next[thread];
            // Echoes out of step are counted too, so the wait can still end and the test can
            // report the disorder. Equality holds for one increment only, the 6000th here.
            if (InterlockedIncrement(&echoes) == static_cast<LONG>(expected))
                SetEvent(done);
        } else {
            rec.Take(id, data, length);
        }
        return 0;
    }
    // A manual-reset event stays set, so the wait succeeds even if the last echo arrives before
    // the test starts waiting.
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    uint32_t next[kThreads] = {};
    volatile LONG echoes = 0;
    uint32_t expected = 0;
    bool outOfStep = false;
};

// Each thread has its own record, so failures needs no lock; the test reads it after waiting for
// the threads.
struct EchoSender {
    EchoLobby* lobby;
    uint32_t thread;
    uint32_t frames;
    int failures;
};

DWORD WINAPI EchoSenderThread(LPVOID p)
{
    auto* s = static_cast<EchoSender*>(p);
    uint8_t body[64] = {};
    for (uint32_t i = 0; i < s->frames; ++i) {
        memcpy(body, &s->thread, 4);
        memcpy(body + 4, &i, 4);
        // The body length cycles from 8 to 57 bytes, which keeps both numbers in every frame, fits
        // the 64-byte buffer and mixes frame sizes among the threads.
        if (s->lobby->SendGameData(s->lobby->client, body, static_cast<uint16_t>(8 + i % 50)) !=
            GCR_OK)
            ++s->failures;
    }
    return 0;
}

// Starts an echoing client, lets six threads send at once, and then compares the counts on both
// sides. It does not use the fixture, so it sets up and releases everything itself.
void RunEcho(bool keyed)
{
    constexpr uint32_t kFrames = 1000;
    StartWinsock();
    const std::string report = NewReportPath();
    EchoLobby lobby;
    // Must be set before the handler is attached, because the handler compares its count with it.
    lobby.expected = EchoLobby::kThreads * kFrames;
    SetEnvironmentVariableA("DEMOGAME_ARGS", ClientArgs(report, "-road none -echo").c_str());
    ASSERT_EQ(GCR_OK, lobby.StartGame(GameClientPath().c_str(), SW_HIDE, &lobby.client, keyed));
    SetEnvironmentVariableA("DEMOGAME_ARGS", nullptr);
    HANDLE process = nullptr;
    DuplicateHandle(GetCurrentProcess(), lobby.client->conn->process, GetCurrentProcess(), &process,
                    0, FALSE, DUPLICATE_SAME_ACCESS);
    // A null context is fine here because the EchoLobby handler ignores its context argument.
    ASSERT_EQ(GCR_OK, lobby.AttachHandler(lobby.client, nullptr));
    EchoSender senders[EchoLobby::kThreads];
    HANDLE threads[EchoLobby::kThreads];
    for (uint32_t t = 0; t < EchoLobby::kThreads; ++t) {
        senders[t] = {&lobby, t, kFrames, 0};
        threads[t] = CreateThread(nullptr, 0, EchoSenderThread, &senders[t], 0, nullptr);
    }
    // The senders array lives on this stack and the threads write to it, so they must end before
    // it is read or goes out of scope.
    WaitForMultipleObjects(EchoLobby::kThreads, threads, TRUE, 60000);
    // The last send can return well before its echo is back, so the echoes get their own wait.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(lobby.done, 60000));
    for (uint32_t t = 0; t < EchoLobby::kThreads; ++t) {
        CloseHandle(threads[t]);
        EXPECT_EQ(0, senders[t].failures);
    }
    EXPECT_EQ(static_cast<LONG>(lobby.expected), lobby.echoes);
    EXPECT_FALSE(lobby.outOfStep);
    // Read before Close, so an end of the channel recorded here came while the test was still
    // running.
    EXPECT_TRUE(lobby.rec.Ids().empty()) << "the channel ended early";
    lobby.Close(lobby.client);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process, 15000));
    // Does nothing to a client that has already exited; it matters only when the wait above timed
    // out.
    TerminateProcess(process, 99);
    CloseHandle(process);
    CloseHandle(lobby.done);
    // The client's own count must match as well: 6 threads times 1000 frames is 6000. The line is
    // checked after the process wait because it belongs to the client's shutdown.
    EXPECT_TRUE(ReportShows(report, "closed echoed=" + std::to_string(lobby.expected)));
    EXPECT_FALSE(HasReportLine(report, "error=bad_frame"));
    DeleteFileA(report.c_str());
}

TEST(GameLinkConcurrency, SixThreadsThousandsOfFramesPlain)
{
    RunEcho(false);
}

TEST(GameLinkConcurrency, SixThreadsThousandsOfFramesKeyed)
{
    // Comes before RunEcho so that no client is started when the cipher is missing.
    SKIP_WITHOUT_CIPHER(true);
    RunEcho(true);
}

}  // namespace
