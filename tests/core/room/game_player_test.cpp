// The game client's record of a stored player: the level title's cut at
// 31 bytes never splits a double-byte (code page 936) character, both when
// the record is built for the start information and when a room event
// forwards it to a linked client.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/game/game_channel.h"
#include "core/platform/lobby_events.h"
#include "core/room/room_session.h"
#include "outside/mirelle/include/mirelle_records.h"
#include "proto/game_protocol.h"
#include "tests/support/game_test_support.h"
#include "tests/support/test_window.h"

namespace {

// The own player and the other player get different ids, so a received record can be told apart by
// userId; kTable is the table that both the own player's record and the forwarded events name.
constexpr uint32_t kRoomId = 10111;
constexpr uint64_t kOwn = 10001;
constexpr uint64_t kOther = 90001;
constexpr uint32_t kTable = 3;

// GBK bytes of two Chinese characters.
const std::string kZhong = "\xD6\xD0";
const std::string kWen = "\xCE\xC4";

// One title as stored and the bytes the game client should get; name labels the case when a check
// fails.
struct TitleCase {
    const char* name;
    std::string title;
    std::string sent;
};

// The lengths lie around the cut. The 16 two-byte characters make 32 bytes, one too many, so 15
// characters (30 bytes) remain. With an "a" in front, 1 + 30 bytes fill the 31 exactly, so the
// same 15 characters fit behind it.
std::vector<TitleCase> TitleCases()
{
    // a29 leaves room for one whole character (29 + 2 = 31); a30 leaves one byte, which would hold
    // just a lead byte, so that character has to go.
    const std::string a29(29, 'a'), a30(30, 'a'), a31(31, 'a');
    std::string sixteen, fifteen;
    for (int i = 0; i < 16; ++i)
        sixteen += i % 2 ? kWen : kZhong;
    fifteen = sixteen.substr(0, 30);
    return {
        {"empty", "", ""},
        {"short", "a" + kZhong, "a" + kZhong},
        {"31 single bytes", a31, a31},
        {"longer single bytes", a31 + "bcd", a31},
        {"character ending at the cut", a29 + kZhong + "b", a29 + kZhong},
        {"character across the cut", a30 + kZhong, a30},
        {"double bytes only", sixteen, fifteen},
        {"odd start, double bytes", "a" + sixteen, "a" + sixteen.substr(0, 30)},
    };
}

// Copies the title without its terminator and relies on the value initialization for the zeros
// behind it. There is no length check: a new case must fit levelTitle, and the longest one now is
// 34 bytes.
ROOM_PLAYER StoredPlayer(const std::string& title)
{
    ROOM_PLAYER p{};
    p.userId = kOther;
    strcpy(p.name, "b");
    p.level = 7;
    memcpy(p.levelTitle, title.data(), title.size());
    return p;
}

TEST(GamePlayerRecord, LevelTitleIsCutBeforeADoubleByteCharacterItWouldSplit)
{
    CRoomSession session;
    ENTERED_ROOM room{};
    for (const TitleCase& c : TitleCases()) {
        const ROOM_PLAYER p = StoredPlayer(c.title);
        GAME_PLAYER gp;
        // The fill makes any byte that BuildGamePlayer leaves unwritten show up as 0x55 in the
        // zero check below.
        memset(&gp, 0x55, sizeof(gp));
        session.BuildGamePlayer(&room, p, &gp);
        EXPECT_EQ(std::string(gp.levelTitle), c.sent) << c.name;
        // The rest of the field is zero, the terminator included.
        for (size_t i = c.sent.size(); i < sizeof(gp.levelTitle); ++i)
            ASSERT_EQ(gp.levelTitle[i], 0) << c.name << " byte " << i;
        EXPECT_EQ(gp.level, 7u) << c.name;
        EXPECT_EQ(gp.seat, kNoPlace) << c.name;

        // The table record nests a player record, and the same cut has to hold there.
        GAME_TABLE_PLAYER tp;
        session.BuildTablePlayer(&room, p, &tp);
        EXPECT_EQ(std::string(tp.player.levelTitle), c.sent) << c.name;
    }
}

// A room whose own player sits at kTable with a linked, ready game client on
// an in-process channel; the other player is present without a place.
class GamePlayerForwarding : public ::testing::Test {
protected:
    // Builds the linked state by hand instead of starting a client. The store is initialized
    // before the own player is added to it, and the channel exists before the link that refers to
    // it.
    void SetUp() override
    {
        room = new ENTERED_ROOM();
        room->queuedActions = new ROOM_ACTION_LIST();
        room->roomWindow = window.Get();
        room->roomId = kRoomId;
        ASSERT_EQ(session.Store().Init(room), 1);
        session.SetUserId(kOwn);
        // Answers 1 to each lobby event and returns false for other messages, which this handler
        // does not deal with.
        window.OnMessage([](UINT message, WPARAM, LPARAM, LRESULT* result) {
            if (message != WM_LOBBY_EVENT)
                return false;
            *result = 1;
            return true;
        });
        // Seat 0 of kTable is the own place; the events in the tests name the same table, which
        // makes the other player's moves matter to the linked client.
        PLAYER_INFO own{};
        own.userId = kOwn;
        own.roomId = kRoomId;
        own.state = PS_SEATED;
        own.table = kTable;
        own.seat = 0;
        room->ownPlayer = session.Store().AddPlacedPlayer(room, own, nullptr);
        ASSERT_NE(room->ownPlayer, nullptr);

        sockets = gametest::MakeSocketPair();
        ASSERT_NE(sockets.lobby, INVALID_SOCKET);
        // The channel and the raw game side are given the same seed, as they are the two ends of
        // one connection.
        const uint8_t seed[kGameKeySize] = {};
        GAME_CONN* conn = CreateChannelConn(sockets.lobby, nullptr, 0, seed);
        ASSERT_NE(conn, nullptr);
        room->gameClient = new GAME_LINK_CLIENT{nullptr, nullptr, conn};
        room->handshakeResult = 0;
        // Manual reset and signalled from the start: together with the zero handshake result it
        // presents a client that is already ready, and a wait on it does not use the signal up.
        room->clientReadyEvent = CreateEventA(nullptr, TRUE, TRUE, nullptr);
        game = new gametest::RawGameSide(sockets.game, false, seed);
    }

    // Also runs when an assertion in SetUp failed. The posted messages are drained before the
    // count of retired records is checked, and the game side goes last, after the room has been
    // released.
    void TearDown() override
    {
        session.ReleaseRoom(room);
        DrainMessages();
        EXPECT_EQ(session.RetiredCount(), 0u);
        delete game;
    }

    // Stores the other player with table, seat and state left at zero. The tests call it before
    // the event, which carries just the user id and not the title.
    void AddOther(const std::string& title)
    {
        PLAYER_INFO info{};
        info.userId = kOther;
        info.roomId = kRoomId;
        info.level = 7;
        memcpy(info.levelTitle, title.data(), title.size());
        ASSERT_NE(session.Store().AddPlacedPlayer(room, info, nullptr), nullptr);
    }

    // The next frame the client receives, as a player record.
    GAME_PLAYER ReceivePlayer(uint16_t expectedId)
    {
        // Uses EXPECT because ASSERT would need a void function. On a payload of the wrong size
        // nothing is copied, and the caller compares against a zeroed record.
        GAME_PLAYER gp{};
        uint16_t id = 0;
        std::vector<uint8_t> payload;
        EXPECT_TRUE(game->Receive(&id, &payload));
        EXPECT_EQ(id, expectedId);
        EXPECT_EQ(payload.size(), sizeof(gp));
        if (payload.size() == sizeof(gp))
            memcpy(&gp, payload.data(), sizeof(gp));
        return gp;
    }

    CTestWindow window;
    CRoomSession session;
    ENTERED_ROOM* room = nullptr;
    gametest::SocketPair sockets;
    // Set in the last step of SetUp; if an earlier assertion ends SetUp it stays null, which
    // delete accepts.
    gametest::RawGameSide* game = nullptr;
};

TEST_F(GamePlayerForwarding, SitDownAtTheOwnTableSendsTheTitleCutBeforeTheSplitCharacter)
{
    const std::string a30(30, 'a');
    AddOther(a30 + kZhong);
    // Seat 1, next to the own player. The stored title has 30 + 2 = 32 bytes, so the character
    // that would straddle the cut is dropped and the 30 letters arrive.
    MRL_EV_SEAT_DATA sit{kRoomId, kTable, 1, kOther};
    session.HandleRoomEvent(RE_PLAYER_SIT, &sit, room, false);
    const GAME_PLAYER gp = ReceivePlayer(GM_PLAYER_UPDATE);
    EXPECT_EQ(gp.userId, kOther);
    EXPECT_EQ(gp.seat, 1u);
    EXPECT_EQ(std::string(gp.levelTitle), a30);
}

TEST_F(GamePlayerForwarding, LookOnAtTheOwnTableSendsTheTitleCutBeforeTheSplitCharacter)
{
    std::string sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen += kZhong;
    AddOther(sixteen);
    // Looking on names the seat being watched, here the own player's seat 0, and is expected as a
    // GM_LOOKER_ADDED frame rather than a GM_PLAYER_UPDATE.
    MRL_EV_SEAT_DATA look{kRoomId, kTable, 0, kOther};
    session.HandleRoomEvent(RE_PLAYER_LOOKON, &look, room, false);
    const GAME_PLAYER gp = ReceivePlayer(GM_LOOKER_ADDED);
    EXPECT_EQ(gp.userId, kOther);
    EXPECT_EQ(gp.seat, 0u);
    EXPECT_EQ(std::string(gp.levelTitle), sixteen.substr(0, 30));
}

}  // namespace
