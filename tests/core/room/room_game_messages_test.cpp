// A running game client's messages: handed from the link's dispatch thread
// to the UI thread (a hidden test window stands in for the room window),
// answered there, and relayed to the Mirelle stand-in. The game's side is an
// in-process raw channel end.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "proto/game_codec.h"
#include "core/game/game_link.h"
#include "proto/game_protocol.h"
#include "core/platform/lobby_events.h"
#include "core/room/room_session.h"
#include "outside/mirelle/include/mirelle_test.h"
#include "tests/support/game_test_support.h"
#include "tests/support/test_window.h"
#include "tests/support/wait.h"

namespace {

using testsupport::PumpUntil;
using testsupport::PumpUntilEq;

// A zeroed record as the room entry makes it.
ENTERED_ROOM* NewRoom()
{
    // The parentheses value-initialise the record, so members without an initialiser of their own
    // start at zero. Without them those members could hold leftover heap bytes, and a stray
    // non-zero pointer would look like a link or a client.
    auto* room = new ENTERED_ROOM();
    // The list is a separate heap object behind a pointer, so it has to exist before an action is
    // deferred or a test calls empty() through it.
    room->queuedActions = new ROOM_ACTION_LIST();
    return room;
}

using gametest::RawGameSide;

// Passes each message to the real handler and records its result. The handler runs on the link's
// dispatch thread while the tests read from the UI thread, hence the atomics.
class CCountingSession : public CRoomSession {
public:
    std::atomic<int> answered{0};
    std::atomic<uint32_t> lastResult{0};

    uint32_t OnGameClientMessage(ENTERED_ROOM* room, uint16_t id, const uint8_t* data,
                                 uint16_t length) override
    {
        const uint32_t r = CRoomSession::OnGameClientMessage(room, id, data, length);
        // The result is stored before the count goes up, so a test that sees a non-zero count also
        // reads the result that belongs to it.
        lastResult = r;
        ++answered;
        return r;
    }
};

// The thread that runs the test plays the UI thread: it owns the window, and room calls are
// executed only while it pumps messages. A test that expects an answer from the client's side must
// therefore pump while it waits.
class RoomGameMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        MRLT_Reset();
        // The level is taken before the room makes any hand-off block, so TearDown compares with
        // where this test began instead of with zero.
        baseBlocks = CRoomEventHandler::LiveHandOffBlocks();
        room = NewRoom();
        ASSERT_NE(room, nullptr);
        room->roomWindow = window.Get();
        room->roomId = 10111;
        room->active = 1;
        // The second argument chooses manual reset and the third the starting state. The hand-off
        // event starts unset, the game message event starts set and lets exactly one wait through,
        // and the client ready event stays set for every wait until it is reset.
        room->handOffEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        room->gameMessageEvent = CreateEventA(nullptr, FALSE, TRUE, nullptr);
        room->clientReadyEvent = CreateEventA(nullptr, TRUE, TRUE, nullptr);
        // Four different numbers, so a test can tell from the logged arguments that the ticket
        // arrived whole and in order: 11 is expected first and 14 last.
        room->ticket = SEAT_TICKET{{11, 12, 13, 14}};
        ASSERT_EQ(session.Store().Init(room), 1);
        session.SetUserId(10001);
        window.OnMessage([this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            if (message != WM_LOBBY_EVENT)
                return false;
            *result = 1;
            // A room call is executed right here, inside the window's message handler. The counter
            // thus tells how many calls the UI side has taken, and it stays 0 as long as nobody
            // pumps.
            if (LobbyEventKind(wParam) == LEK_ROOM_CALL) {
                ++calls;
                session.RunRoomCall(room, reinterpret_cast<ROOM_CALL*>(lParam));
            }
            return true;
        });
        // The first field is the platform's result. Scripting 0 lets the entry below succeed, and
        // the entry sets up the link whose room handle the tests compare with the logged calls.
        MRLT_ANSWER answer{0, 1, nullptr, 0, nullptr, 0, 0};
        MRLT_PushAnswer("MRL_EnterRoomEx", &answer);
        HOST_PORT host{0x0100007F, 7101};
        MRL_ROOM_ENTRY_ANSWER entry;
        ASSERT_EQ(session.EnterRoomEx(&host, 1, 10111, -1, 0, &session, room, &room->link, &entry),
                  0u);

        // The two ends of one connection: the lobby end is wrapped as the room's game client and
        // the other goes to the raw game side. Both are given the same seed, as the two ends of a
        // channel must agree on it.
        sockets = gametest::MakeSocketPair();
        ASSERT_NE(sockets.lobby, INVALID_SOCKET);
        const uint8_t seed[kGameKeySize] = {};
        GAME_CONN* conn = CreateChannelConn(sockets.lobby, nullptr, 0, seed);
        ASSERT_NE(conn, nullptr);
        room->gameClient = new GAME_LINK_CLIENT{nullptr, nullptr, conn};
        // Marks the handshake as already finished, so the tests start with a running client. A
        // start that still waits is represented by -1 instead.
        room->handshakeResult = 0;
        game = new RawGameSide(sockets.game, false, seed);
        ASSERT_EQ(session.Store().AttachHandler(room->gameClient, room), 0);
    }

    void TearDown() override
    {
        // GoogleTest runs TearDown even when an ASSERT has ended SetUp early, so the link may not
        // exist yet. It is cleared afterwards so that the release does not find a link that was
        // already left.
        if (room->link)
            session.ExitRoom(room->link, 0, 0);
        room->link = nullptr;
        delete game;  // the game's end goes first, as a client's would
        session.ReleaseRoom(room);
        // Released records and hand-off blocks go away only as window messages are processed, so
        // both counts are pumped for instead of being read once.
        EXPECT_TRUE(PumpUntilEq([this] { return session.RetiredCount(); }, size_t{0}))
            << "retired records";
        EXPECT_TRUE(PumpUntilEq([] { return CRoomEventHandler::LiveHandOffBlocks(); }, baseBlocks))
            << "hand-off blocks";
    }

    // Sends a codec request and waits for the reply with `replyId`.
    std::vector<uint8_t> Ask(uint16_t id, const void* record, uint16_t replyId)
    {
        // The encoder allocates the payload and leaves it to the caller, who frees it with
        // delete[] once it has been sent.
        uint8_t* bytes = nullptr;
        uint16_t length = 0;
        EXPECT_EQ(EncodeGameMessage(id, record, &bytes, &length), 0);
        EXPECT_TRUE(game->Send(id, bytes, length));
        delete[] bytes;
        return WaitReply(replyId);
    }

    // The reply is produced on this thread, so a blocking receive here would stop the very pump
    // that makes it. A helper thread receives while this one keeps pumping.
    std::vector<uint8_t> WaitReply(uint16_t replyId)
    {
        std::vector<uint8_t> payload;
        uint16_t got = 0;
        bool received = false;
        std::atomic<bool> done{false};
        std::thread reader([&] {
            received = game->Receive(&got, &payload, testsupport::kCeilingMs);
            done = true;
        });
        // The pump may run one second longer than the receive, so a missing reply ends through the
        // receive's own time limit and the join does not have to wait long.
        PumpUntil([&] { return done.load(); }, testsupport::kCeilingMs + 1000);
        // Only the flag is atomic. The join is what makes the reader's plain writes to the id, the
        // payload and the success flag visible to the checks below.
        reader.join();
        EXPECT_TRUE(received);
        EXPECT_EQ(got, replyId);
        return payload;
    }

    // Searches from the newest entry back, so a repeated function gives its latest call. The index
    // is tested before it is lowered: three entries are visited as 2, 1, 0, and an empty log ends
    // at once without wrapping. A missing call fails the test and yields an empty entry.
    MRLT_LOG_ENTRY LastCall(const char* function)
    {
        MRLT_LOG_ENTRY e{};
        for (uint32_t i = MRLT_GetLogCount(); i-- > 0;) {
            MRLT_GetLogEntry(i, &e);
            if (strcmp(e.function, function) == 0)
                return e;
        }
        ADD_FAILURE() << function << " was not called";
        return MRLT_LOG_ENTRY{};
    }

    // Members are destroyed in reverse order, so the session goes before the window it posts to.
    // Keep the window declared first.
    CTestWindow window;
    CCountingSession session;
    ENTERED_ROOM* room = nullptr;
    gametest::SocketPair sockets;
    RawGameSide* game = nullptr;
    int calls = 0;
    int32_t baseBlocks = 0;
};

// Version 4 is accepted with 0 and version 3 refused with -1. Both are sent over the same
// connection, so a refusal must still produce a reply rather than silence.
TEST_F(RoomGameMessages, HelloIsAnsweredByProtocolVersion)
{
    struct Case {
        uint16_t version;
        int32_t answer;
    };
    for (const Case& c : {Case{4, 0}, Case{3, -1}}) {
        ASSERT_TRUE(game->Send(GM_CLIENT_HELLO, &c.version, sizeof(c.version)));
        const std::vector<uint8_t> reply = WaitReply(GM_HELLO_REPLY);
        ASSERT_EQ(reply.size(), 4u);
        int32_t value;
        memcpy(&value, reply.data(), 4);
        EXPECT_EQ(value, c.answer) << "version " << c.version;
    }
}

TEST_F(RoomGameMessages, InstructFeeReachesThePlatformAndItsResultIsMapped)
{
    struct Case {
        uint32_t platform;
        int32_t told;
    };
    // Three platform results are translated for the game, for example 345 becomes 521. The rows
    // with 0 and 77 check that success and a result without a translation pass through unchanged.
    const Case cases[] = {{0, 0}, {345, 521}, {379, 522}, {381, 520}, {77, 77}};
    for (const Case& c : cases) {
        MRLT_ANSWER answer{c.platform, 1, nullptr, 0, nullptr, 0, 0};
        MRLT_PushAnswer("MRL_SetInstructFee", &answer);
        GAME_INSTRUCT_FEE fee{300, 7};
        const std::vector<uint8_t> reply = Ask(GM_SET_INSTRUCT_FEE, &fee, GM_INSTRUCT_FEE_REPLY);
        void* decoded = nullptr;
        // Decoding allocates a record whose type depends on the message id, so it must be freed
        // with the same id.
        ASSERT_EQ(DecodeGameMessage(GM_INSTRUCT_FEE_REPLY, reply.data(),
                                    static_cast<uint16_t>(reply.size()), &decoded),
                  0);
        EXPECT_EQ(static_cast<GAME_RESULT*>(decoded)->result, c.told) << c.platform;
        FreeGameMessage(GM_INSTRUCT_FEE_REPLY, decoded);

        const MRLT_LOG_ENTRY call = LastCall("MRL_SetInstructFee");
        EXPECT_EQ(call.args[0], room->link->roomHandle);
        EXPECT_NE(call.args[1], 0u);  // the room's seat ticket
        EXPECT_EQ(call.args[2], 300u);
        EXPECT_EQ(call.args[3], 7u);
        EXPECT_EQ(call.timeLimit, 15000);
        EXPECT_EQ(call.threadId, GetCurrentThreadId());  // relayed on the UI thread
    }
}

// The exit message has no reply to wait for, so the test pumps until the UI side has dropped the
// client. By then the game's end must see the close and the message event must be gone too.
TEST_F(RoomGameMessages, ClientExitClosesTheLinkOnTheUiSide)
{
    ASSERT_TRUE(game->Send(GM_CLIENT_EXIT, nullptr, 0));
    ASSERT_TRUE(PumpUntil([&] { return room->gameClient == nullptr; }));
    EXPECT_TRUE(game->SeesClose());
    EXPECT_EQ(room->gameMessageEvent, nullptr);
}

// While an own action runs, the end of the channel may not take the client away under it. It is
// queued, the client pointer stays, and running the queue then clears the busy mark and removes
// the client.
TEST_F(RoomGameMessages, ChannelEndWhileBusyIsQueued)
{
    room->busy = 1;
    game->Close();
    ASSERT_TRUE(PumpUntil([&] { return !room->queuedActions->empty(); }));
    EXPECT_EQ(room->queuedActions->front().kind, static_cast<uint32_t>(ROOM_ACTION_CLIENT_ENDED));
    EXPECT_NE(room->gameClient, nullptr);
    session.RunQueuedActions(room);
    EXPECT_EQ(room->busy, 0u);
    EXPECT_EQ(room->gameClient, nullptr);
}

// The dispatch thread waits for the UI side's answer only until the link
// starts closing; it does not wait for an answer that will not come.
TEST_F(RoomGameMessages, DispatchThreadGivesUpWhenTheLinkCloses)
{
    const uint16_t version = 4;
    ASSERT_TRUE(game->Send(GM_CLIENT_HELLO, &version, sizeof(version)));
    // No pumping: the answer cannot come.
    ASSERT_TRUE(
        testsupport::WaitUntil([&] { return room->gameCall.kind == ROOM_CALL_GAME_MESSAGE; }));
    // The count rises only after the real handler returns. Still finding 0 after this pause shows
    // that the dispatch thread is waiting for the answer and did not give up by itself.
    Sleep(300);
    EXPECT_EQ(session.answered.load(), 0);
    room->linkClosing = 1;
    const DWORD closing = GetTickCount();
    EXPECT_TRUE(testsupport::WaitUntil([&] { return session.answered.load() != 0; }));
    EXPECT_EQ(session.answered.load(), 1);
    EXPECT_LT(GetTickCount() - closing, testsupport::kCeilingMs);
    EXPECT_EQ(session.lastResult.load(), static_cast<uint32_t>(-1));
    // The embedded call still queued for the window is taken with the room.
    EXPECT_EQ(calls, 0);
}

}  // namespace

namespace {

// Regression: a failed reply to a request the client asks after its start
// reset the running link's handshake, and a failed friends reply was taken
// for a successful start.
TEST_F(RoomGameMessages, FailedRepliesTouchOnlyAStartThatWaits)
{
    // Closes only the sending direction, so the connection record stays in place while each reply
    // fails. The handler is then called directly on this thread, with no message from the game.
    shutdown(room->gameClient->conn->socket, SD_SEND);  // every reply now fails
    struct Case {
        uint16_t id;
        bool startWaits;
        int32_t handshakeAfter;
        bool startSignalled;
    };
    // In every row the handshake value must stay what it was before the request: 0 for a running
    // link, -1 for a waiting start. The last column is checked only in rows that create a start
    // event.
    const Case cases[] = {
        {GM_GET_ROOM_NAMES, false, 0, false},
        {GM_GET_FRIENDS, false, 0, false},
        {GM_GET_FRIENDS, true, -1, true},
        {GM_GET_ROOM_NAMES, true, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " waits " << c.startWaits);
        room->handshakeResult = c.startWaits ? -1 : 0;
        HANDLE start = c.startWaits ? CreateEventA(nullptr, FALSE, FALSE, nullptr) : nullptr;
        room->startEvent = start;
        if (c.id == GM_GET_FRIENDS) {
            session.HandleGameMessage(room, c.id, nullptr, 0);
        } else {
            uint8_t* bytes = nullptr;
            uint16_t length = 0;
            ASSERT_EQ(EncodeGameMessage(c.id, nullptr, &bytes, &length), 0);
            session.HandleGameMessage(room, c.id, bytes, length);
            delete[] bytes;
        }
        EXPECT_EQ(room->handshakeResult, c.handshakeAfter);
        if (start) {
            // A zero wait only polls. That is enough because the handler has already returned, so
            // a signal for the waiting start must have been given by now.
            EXPECT_EQ(WaitForSingleObject(start, 0) == WAIT_OBJECT_0, c.startSignalled);
            CloseHandle(start);
        }
        // The handle has just been closed, so the room must not keep it into the next row or into
        // TearDown.
        room->startEvent = nullptr;
    }
    room->handshakeResult = 0;
}

}  // namespace

namespace {

// Counts the logged calls of one function and leaves the newest in the output entry. With no match
// that entry keeps its old content, so check the count before reading it.
uint32_t CallsOf(const char* function, MRLT_LOG_ENTRY* last)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < MRLT_GetLogCount(); ++i) {
        MRLT_LOG_ENTRY e{};
        MRLT_GetLogEntry(i, &e);
        if (strcmp(e.function, function) == 0) {
            ++n;
            *last = e;
        }
    }
    return n;
}

// The game client's data, chat, friend, call and invitation requests reach
// the stand-in with the own table, the room's ticket and their bytes.
TEST_F(RoomGameMessages, RequestsOfTheGameClientReachThePlatform)
{
    // The requests carry no table of their own. It is taken from this record, which is why table 4
    // turns up in the logged calls below.
    PLAYER_INFO own{};
    own.userId = 10001;
    own.roomId = 10111;
    own.state = PS_SEATED;
    own.table = 4;
    own.seat = 1;
    room->ownPlayer = session.Store().AddPlacedPlayer(room, own, nullptr);
    ASSERT_NE(room->ownPlayer, nullptr);
    MRLT_LOG_ENTRY e{};

    const char move[] = "move:e2e4";
    ASSERT_TRUE(game->Send(GM_GAME_DATA, move, sizeof(move)));
    ASSERT_TRUE(PumpUntil([&] { return CallsOf("MRL_TransferGameData", &e) == 1; }));
    EXPECT_EQ(e.args[0], room->link->roomHandle);
    EXPECT_EQ(e.args[1], 4u);   // own table
    EXPECT_EQ(e.args[2], 11u);  // the room's seat ticket, by value
    EXPECT_EQ(e.args[5], 14u);
    // The size includes the closing zero byte: nine characters give 10 bytes. The payload has to
    // arrive with its full length, not cut like a string.
    EXPECT_EQ(e.args[7], sizeof(move));
    EXPECT_EQ(e.timeLimit, 15000);

    const char text[] = "\x01\x02hi";
    ASSERT_TRUE(game->Send(GM_PLAYER_MESSAGE, text, sizeof(text)));
    ASSERT_TRUE(PumpUntil([&] { return CallsOf("MRL_SendPlayerMessage", &e) == 1; }));
    EXPECT_EQ(e.args[1], 1u);  // kind 1: to the table
    EXPECT_EQ(e.args[3], sizeof(text));
    EXPECT_EQ(e.args[4], 4u);

    // The player lists need a login on the stand-in: their answers are scripted.
    MRLT_ANSWER done{0, 1, nullptr, 0, nullptr, 0, 0};
    MRLT_PushAnswer("MRL_AddToPlayerList", &done);
    MRLT_PushAnswer("MRL_DeleteFromPlayerList", &done);
    uint64_t friendIds[] = {90002, 90005};
    GAME_ID_LIST add{0, 2, friendIds};
    std::vector<uint8_t> reply = Ask(GM_ADD_FRIENDS, &add, GM_ADD_FRIENDS_REPLY);
    ASSERT_EQ(CallsOf("MRL_AddToPlayerList", &e), 1u);
    EXPECT_EQ(e.args[0], 0u);  // not cleared first
    EXPECT_EQ(e.args[2], 2u);  // two entries
    ASSERT_EQ(reply.size(), 4u);
    EXPECT_EQ(reply[0], 0u);
    GAME_ID_LIST removeList{0, 1, friendIds};
    reply = Ask(GM_REMOVE_FRIENDS, &removeList, GM_REMOVE_FRIENDS_REPLY);
    ASSERT_EQ(CallsOf("MRL_DeleteFromPlayerList", &e), 1u);
    EXPECT_EQ(e.args[1], 1u);

    const uint64_t target = 90003;
    uint8_t* bytes = nullptr;
    uint16_t length = 0;
    ASSERT_EQ(EncodeGameMessage(GM_CALL_PLAYER, &target, &bytes, &length), 0);
    ASSERT_TRUE(game->Send(GM_CALL_PLAYER, bytes, length));
    delete[] bytes;
    ASSERT_TRUE(PumpUntil([&] { return CallsOf("MRL_TransferPlayerData", &e) == 1; }));
    EXPECT_EQ(e.args[1], 1u);  // a call
    EXPECT_EQ(e.args[4], 90003u);
    ASSERT_EQ(EncodeGameMessage(GM_INVITE_PLAYER, &target, &bytes, &length), 0);
    ASSERT_TRUE(game->Send(GM_INVITE_PLAYER, bytes, length));
    delete[] bytes;
    // The log keeps growing during a test, so the invitation is awaited as the second call of the
    // same function; waiting for one would be satisfied by the earlier call.
    ASSERT_TRUE(PumpUntil([&] { return CallsOf("MRL_TransferPlayerData", &e) == 2; }));
    EXPECT_EQ(e.args[1], 2u);   // an invitation, seated
    EXPECT_EQ(e.args[3], 20u);  // the invitation block
}

}  // namespace

namespace {

TEST_F(RoomGameMessages, BroadcastsReachOpenRoomsButTheExcluded)
{
    // Broadcasts go to the rooms registered here, and entering a room in SetUp does not rely on
    // it. The entry is erased at the end, before TearDown releases the record it points to.
    session.OpenRooms()[room] = 1;
    uint64_t ids[] = {90002, 90004};
    ENTERED_ROOM* self = room;
    session.BroadcastFriendsAdded(1, ids, 2, &self, 1);  // this room is excluded
    session.BroadcastFriendsRemoved(ids, 1, nullptr, 0);
    uint16_t id = 0;
    std::vector<uint8_t> payload;
    // No pumping is needed, since the broadcast sends from this thread and waits for no answer.
    // The channel keeps its order, so seeing the second message first proves that the excluded one
    // was not sent.
    ASSERT_TRUE(game->Receive(&id, &payload));
    EXPECT_EQ(id, GM_FRIENDS_REMOVED);  // the excluded message never came
    void* decoded = nullptr;
    ASSERT_EQ(
        DecodeGameMessage(id, payload.data(), static_cast<uint16_t>(payload.size()), &decoded), 0);
    const auto* list = static_cast<const GAME_ID_LIST*>(decoded);
    EXPECT_EQ(list->first, 0u);
    ASSERT_EQ(list->count, 1u);
    EXPECT_EQ(list->ids[0], 90002u);
    FreeGameMessage(id, decoded);

    PUBLIC_CFG options{};
    // The two modes differ on purpose: equal values would not show which of them comes first in
    // the payload.
    options.callMode = 1;
    options.inviteMode = 2;
    session.BroadcastPublicOptions(options);
    ASSERT_TRUE(game->Receive(&id, &payload));
    EXPECT_EQ(id, GM_PUBLIC_OPTIONS);
    ASSERT_EQ(payload.size(), sizeof(PUBLIC_CFG));
    EXPECT_EQ(payload[0], 2u);  // invitation mode first
    EXPECT_EQ(payload[1], 1u);
    session.OpenRooms().erase(room);
}

}  // namespace
