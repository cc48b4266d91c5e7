// The room-event hand-off from the Mirelle stand-in's event thread to the UI
// thread, with a hidden test window in the room window's place: which events
// wait, which are posted without waiting, who frees what, and the lifetime of
// the room record.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/platform/lobby_events.h"
#include "core/room/room_session.h"
#include "core/base/worker.h"
#include "outside/mirelle/include/mirelle_records.h"
#include "outside/mirelle/include/mirelle_test.h"
#include "tests/support/test_window.h"
#include "tests/support/wait.h"

namespace {

using testsupport::PumpUntil;
using testsupport::PumpUntilEq;
using testsupport::WaitUntil;

// A zeroed record as the room entry makes it.
ENTERED_ROOM* NewRoom()
{
    auto* room = new ENTERED_ROOM();
    room->queuedActions = new ROOM_ACTION_LIST();
    return room;
}

constexpr uint32_t kRoomId = 10111;
constexpr uint64_t kOwnId = 10001;

// Counts the library thread's entries into and returns from the slot and the
// rows handled.
class CTestSession : public CRoomSession {
public:
    std::atomic<int> entered{0};
    std::atomic<int> returned{0};
    std::atomic<int> waitingReturned{0};
    std::vector<uint32_t> rows;  // UI thread only

    int OnRoomEvent(uint32_t event, const void* data, ENTERED_ROOM* room) override
    {
        ++entered;
        const bool waits = !IsPostedWithoutWaiting(event, data);
        int r = CRoomSession::OnRoomEvent(event, data, room);
        if (waits)
            ++waitingReturned;
        ++returned;
        return r;
    }

protected:
    uint32_t RunEventRow(uint32_t event, const void* data, ENTERED_ROOM* room) override
    {
        rows.push_back(event);
        return CRoomSession::RunEventRow(event, data, room);
    }
};

struct Notice {
    uint16_t kind;
    uint16_t code;
    std::string sender;
    std::string text;
    uint64_t senderId = 0;
    uint64_t targetId = 0;
};

class RoomEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        MRLT_Reset();
        baseFreed = CRoomEventHandler::FreedRecords();
        baseBlocks = CRoomEventHandler::LiveHandOffBlocks();
        room = NewRoom();
        ASSERT_NE(room, nullptr);
        room->roomWindow = window.Get();
        room->roomId = kRoomId;
        room->handOffEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        ASSERT_EQ(session.Store().Init(room), 1);
        session.SetUserId(kOwnId);
        window.OnMessage([this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            if (message != WM_LOBBY_EVENT)
                return false;
            *result = 1;
            OnLobbyEvent(wParam, lParam);
            return true;
        });
        MRLT_ANSWER answer{0, 1, nullptr, 0, nullptr, 0, 0};
        MRLT_PushAnswer("MRL_EnterRoomEx", &answer);
        HOST_PORT host{0x0100007F, 7101};
        MRL_ROOM_ENTRY_ANSWER entry;
        ASSERT_EQ(session.EnterRoomEx(&host, 1, kRoomId, -1, 0, &session, room, &link, &entry), 0u);
        ASSERT_NE(link, nullptr);
    }

    void TearDown() override
    {
        if (link)
            session.ExitRoom(link, 0, 0);
        link = nullptr;
        if (room)
            session.ReleaseRoom(room);
        // The stand-in's thread may still hold the record for an event in
        // flight; it is freed once that hook call has returned.
        EXPECT_TRUE(PumpUntilEq([this] { return session.RetiredCount(); }, size_t{0}))
            << "retired records";
        EXPECT_TRUE(PumpUntilEq([] { return CRoomEventHandler::FreedRecords(); }, baseFreed + 1))
            << "freed records";
        EXPECT_TRUE(PumpUntilEq([] { return CRoomEventHandler::LiveHandOffBlocks(); }, baseBlocks))
            << "hand-off blocks";
    }

    void OnLobbyEvent(WPARAM wParam, LPARAM lParam)
    {
        const uint16_t kind = LobbyEventKind(wParam);
        if (kind == LEK_ROOM_CALL) {
            auto* call = reinterpret_cast<ROOM_CALL*>(lParam);
            ++calls;
            if (beforeCall)
                beforeCall(call);
            session.RunRoomCall(room, call);
            if (afterCall)
                afterCall();
            return;
        }
        Notice n{kind, LobbyEventCode(wParam), {}, {}};
        if (kind == LEK_ROOM_MESSAGE && n.code == LRM_ROOM_TEXT) {
            const auto* m = reinterpret_cast<const ROOM_TEXT_MESSAGE*>(lParam);
            n.sender = m->sender;
            n.text = m->text;
        } else if (kind == LEK_ROOM_MESSAGE && n.code == LRM_PLAYER_MESSAGE) {
            const auto* m = reinterpret_cast<const ROOM_PLAYER_MESSAGE*>(lParam);
            n.senderId = m->senderId;
            n.targetId = m->targetId;
            n.text.assign(m->text, m->length);
        }
        notices.push_back(n);
    }

    void Push(uint32_t event, const void* data, uint32_t length, const void* payload = nullptr,
              uint32_t payloadLength = 0, uint32_t pointerOffset = 0)
    {
        MRLT_PushRoomEvent(link->roomHandle, event, data, length, payload, payloadLength,
                           pointerOffset);
    }

    void PushChat(const char* sender, const char* text)
    {
        MRL_CHAT_LINE line{};
        strncpy(line.sender, sender, sizeof(line.sender) - 1);
        strncpy(line.text, text, sizeof(line.text) - 1);
        MRL_EV_CHAT_DATA head{kRoomId, 0, nullptr, 1};
        Push(RE_CHAT_TEXT, &head, sizeof(head), &line, sizeof(line),
             offsetof(MRL_EV_CHAT_DATA, lines));
    }

    void PushPlayer(uint32_t event, uint64_t id)
    {
        MRL_EV_PLAYER_DATA d{kRoomId, id};
        Push(event, &d, sizeof(d));
    }

    size_t CountNotices(uint16_t kind, uint16_t code) const
    {
        size_t n = 0;
        for (const Notice& notice : notices)
            n += notice.kind == kind && notice.code == code;
        return n;
    }

    CTestWindow window;
    CTestSession session;
    ENTERED_ROOM* room = nullptr;
    ROOM_LINK* link = nullptr;
    int32_t baseFreed = 0;
    int32_t baseBlocks = 0;
    int calls = 0;
    std::vector<Notice> notices;
    std::function<void(ROOM_CALL*)> beforeCall;
    std::function<void()> afterCall;
};

TEST_F(RoomEvents, InactiveRoomLetsOnlyTheSnapshotThrough)
{
    PushChat("a", "before");
    PushPlayer(RE_PLAYER_READY, 90001);
    MRL_EV_SNAPSHOT_DATA snapshot{kRoomId, 5, nullptr, 0};
    Push(RE_ROOM_SNAPSHOT, &snapshot, sizeof(snapshot));
    ASSERT_TRUE(PumpUntil([&] { return session.returned == 3; }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(session.rows, std::vector<uint32_t>{RE_ROOM_SNAPSHOT});
    EXPECT_EQ(CountNotices(LEK_ROOM_MESSAGE, LRM_ROOM_TEXT), 0u);
}

// A snapshot in two parts from the stand-in: the room stays inactive (and
// ignores other events) until the second part completes it.
TEST_F(RoomEvents, SplitSnapshotFromTheLibraryActivatesTheRoomWhenComplete)
{
    MRL_ROOM_PLAYER players[3] = {};
    players[0].id = 0;
    players[1].id = 90001;
    players[2].id = 90002;
    for (MRL_ROOM_PLAYER& p : players) {
        p.table = ~0u;
        p.seat = ~0u;
    }
    MRL_EV_SNAPSHOT_DATA first{kRoomId, 3, nullptr, 2};
    Push(RE_ROOM_SNAPSHOT, &first, sizeof(first), players, 2 * sizeof(MRL_ROOM_PLAYER),
         offsetof(MRL_EV_SNAPSHOT_DATA, entries));
    PushChat("a", "between");
    MRL_EV_SNAPSHOT_DATA second{kRoomId, 3, nullptr, 1};
    Push(RE_ROOM_SNAPSHOT, &second, sizeof(second), &players[2], sizeof(MRL_ROOM_PLAYER),
         offsetof(MRL_EV_SNAPSHOT_DATA, entries));
    ASSERT_TRUE(PumpUntil([&] { return session.returned == 3; }));
    EXPECT_EQ(session.rows, (std::vector<uint32_t>{RE_ROOM_SNAPSHOT, RE_ROOM_SNAPSHOT}));
    EXPECT_EQ(room->active, 1u);
    EXPECT_EQ(CountNotices(LEK_ROOM_PLAYER, LRP_SNAPSHOT), 1u);
    EXPECT_EQ(CountNotices(LEK_ROOM_MESSAGE, LRM_ROOM_TEXT), 0u);
    ASSERT_NE(room->ownPlayer, nullptr);
    EXPECT_EQ(room->ownPlayer->userId, kOwnId);
}

TEST_F(RoomEvents, WaitingEventIsReadWhileThePosterWaits)
{
    room->active = 1;
    beforeCall = [&](ROOM_CALL*) { EXPECT_EQ(session.waitingReturned.load(), 0); };
    PushChat("阿强", "你好");
    ASSERT_TRUE(PumpUntil([&] { return session.returned == 1; }));
    ASSERT_EQ(CountNotices(LEK_ROOM_MESSAGE, LRM_ROOM_TEXT), 1u);
    EXPECT_EQ(notices[0].sender, "阿强");
    EXPECT_EQ(notices[0].text, "你好");
}

TEST_F(RoomEvents, ClosingRoomDropsEventsAndAcknowledgesThosePostedBefore)
{
    room->active = 1;
    room->closing = 1;
    PushChat("a", "dropped");
    ASSERT_TRUE(PumpUntil([&] { return session.returned == 1; }));
    EXPECT_EQ(calls, 0);

    // Posted while open, handled after closing began: let go, not handled.
    room->closing = 0;
    beforeCall = [&](ROOM_CALL*) { room->closing = 1; };
    PushChat("a", "late");
    ASSERT_TRUE(PumpUntil([&] { return session.returned == 2; }));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(session.rows.empty());
    EXPECT_EQ(CountNotices(LEK_ROOM_MESSAGE, LRM_ROOM_TEXT), 0u);
}

// The three events that do not wait are copied, posted and freed by the UI
// side; the library thread has gone on before they are handled.
TEST_F(RoomEvents, EventsPostedWithoutWaitingAreFreedByTheUiSide)
{
    room->active = 1;
    room->busy = 1;  // the own-player parts are queued, not run
    beforeCall = [&](ROOM_CALL* call) {
        EXPECT_TRUE(CRoomEventHandler::IsPostedWithoutWaiting(
            call->word1, WordPointer<const void>(call->word2)));
        EXPECT_GT(CRoomEventHandler::LiveHandOffBlocks(), baseBlocks);
    };
    PushPlayer(RE_PLAYER_LEAVE, 0);
    MRL_EV_REMOVED_DATA removed{kRoomId, 1, 2, 0};
    Push(RE_PLAYER_REMOVED, &removed, sizeof(removed));
    Push(RE_ROOM_LOST, nullptr, 0);
    ASSERT_TRUE(PumpUntil([&] { return calls == 3; }));
    EXPECT_EQ(CRoomEventHandler::LiveHandOffBlocks(), baseBlocks);
    // The own-player parts, queued while busy, in arrival order.
    ASSERT_EQ(room->queuedActions->size(), 3u);
    EXPECT_EQ((*room->queuedActions)[0].kind, static_cast<uint32_t>(ROOM_ACTION_LEFT_ROOM));
    EXPECT_EQ((*room->queuedActions)[0].data, nullptr);
    EXPECT_EQ((*room->queuedActions)[1].kind, static_cast<uint32_t>(ROOM_ACTION_REMOVED));
    EXPECT_EQ((*room->queuedActions)[2].kind, static_cast<uint32_t>(ROOM_ACTION_LEFT_ROOM));
    EXPECT_EQ((*room->queuedActions)[2].data, ROOM_ACTION_LOST);
}

TEST_F(RoomEvents, RoomLostClosesTheRoomAndTellsTheWindow)
{
    room->active = 1;
    Push(RE_ROOM_LOST, nullptr, 0);
    ASSERT_TRUE(PumpUntil([&] { return calls == 1; }));
    EXPECT_EQ(CountNotices(LEK_ROOM_LOST, 0), 1u);
    EXPECT_EQ(room->closing, 1u);
    EXPECT_EQ(room->busy, 1u);
    // Nothing more is handed over.
    PushChat("a", "after");
    ASSERT_TRUE(PumpUntil([&] { return session.returned == 2; }));
    EXPECT_EQ(calls, 1);
}

// Regression: the hand-off event used to be signalled after events posted
// without waiting too. In a burst (own "left", then a waiting event) that
// woke the library thread early, and the UI then read the second event's
// data after the library had dropped it.
TEST_F(RoomEvents, BurstOfNoWaitThenWaitingEventReadsNoDeadRecord)
{
    room->active = 1;
    room->busy = 1;
    MRLT_HoldRoomEvents(1);
    PushPlayer(RE_PLAYER_LEAVE, 0);
    PushChat("小明", "一起玩");
    PushChat("小明", "再来");
    bool readWhileWaiting = true;
    beforeCall = [&](ROOM_CALL* call) {
        if (call->word1 == RE_CHAT_TEXT)
            readWhileWaiting = readWhileWaiting && session.waitingReturned.load() == calls - 2;
    };
    // Give an early wake-up every chance to happen before the next record.
    afterCall = [&] { Sleep(60); };
    MRLT_HoldRoomEvents(0);
    ASSERT_TRUE(PumpUntil([&] { return session.returned == 3; }));
    EXPECT_TRUE(readWhileWaiting);
    ASSERT_EQ(CountNotices(LEK_ROOM_MESSAGE, LRM_ROOM_TEXT), 2u);
    EXPECT_EQ(notices[0].text, "一起玩");
    EXPECT_EQ(notices[1].text, "再来");
}

// Regression: releasing a room freed its record while posted room calls that
// pointed at it were still queued.
TEST_F(RoomEvents, ReleaseTakesQueuedCallsAndKeepsNoDeadRecord)
{
    room->active = 1;
    room->busy = 1;
    PushPlayer(RE_PLAYER_LEAVE, 0);  // posted without waiting
    PushChat("a", "waiting");        // its poster blocks until let go
    // Do not pump: wait until both calls are on their way to the window (the
    // short sleep gives the waiting poster time to queue its call).
    ASSERT_TRUE(
        WaitUntil([&] { return session.returned.load() >= 1 && session.entered.load() >= 2; }));
    Sleep(50);
    ASSERT_EQ(session.waitingReturned.load(), 0);
    EXPECT_GT(CRoomEventHandler::LiveHandOffBlocks(), baseBlocks);
    session.ExitRoom(link, 0, 0);
    link = nullptr;
    session.ReleaseRoom(room);
    room = nullptr;
    // The waiting poster was let go and the copies were freed.
    ASSERT_TRUE(PumpUntil([&] { return session.returned == 2; }));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(PumpUntilEq([] { return CRoomEventHandler::LiveHandOffBlocks(); }, baseBlocks))
        << "hand-off blocks";
    EXPECT_TRUE(PumpUntilEq([] { return CRoomEventHandler::FreedRecords(); }, baseFreed + 1))
        << "freed records";
}

TEST_F(RoomEvents, ReleasedRecordLivesWhileAnEntryStillUsesIt)
{
    {
        CRoomEventHandler::CRoomUse use(&session, room);
        session.ExitRoom(link, 0, 0);
        link = nullptr;
        session.ReleaseRoom(room);
        EXPECT_EQ(session.RetiredCount(), 1u);
        EXPECT_TRUE(session.IsReleased(room));  // still readable
    }
    room = nullptr;
    EXPECT_EQ(session.RetiredCount(), 0u);
}

TEST_F(RoomEvents, ReleaseAfterTheWindowIsGoneFreesAtOnce)
{
    room->active = 1;
    room->busy = 1;
    PushPlayer(RE_PLAYER_LEAVE, 0);
    ASSERT_TRUE(WaitUntil([&] { return session.returned.load() >= 1; }));
    window.Destroy();  // its queued call goes with it
    session.ExitRoom(link, 0, 0);
    link = nullptr;
    session.ReleaseRoom(room);
    room = nullptr;
    EXPECT_EQ(session.RetiredCount(), 0u);
    // The copy went with the window's queue: counted as a leak of the
    // platform's own making, so the baseline is taken back here.
    baseBlocks = CRoomEventHandler::LiveHandOffBlocks();
}

// Platform texts are bounded by their records: chat texts within their 256
// bytes, a player message's text length within the event's length.
TEST_F(RoomEvents, ChatAndPlayerMessageTextsStayWithinTheirRecords)
{
    room->active = 1;
    MRL_CHAT_LINE line;
    memset(&line, 'x', sizeof(line));  // no terminating zero anywhere
    MRL_EV_CHAT_DATA head{kRoomId, 0, nullptr, 1};
    Push(RE_CHAT_TEXT, &head, sizeof(head), &line, sizeof(line), offsetof(MRL_EV_CHAT_DATA, lines));

    struct Case {
        uint16_t eventLength;
        uint16_t textLength;
        bool shown;
    };
    const Case cases[] = {{18 + 5, 5, true}, {18 + 5, 6, false}, {10, 0, false}, {18, 0, true}};
    for (const Case& c : cases) {
        uint8_t message[64] = {};
        const uint64_t sender = 90002, target = 10001;
        memcpy(message, &sender, 8);
        memcpy(message + 8, &target, 8);
        memcpy(message + 16, &c.textLength, 2);
        memcpy(message + 18, "hello", 5);
        MRL_EV_MESSAGE_DATA ev{};
        ev.roomId = kRoomId;
        ev.kind = 0;
        ev.length = c.eventLength;
        Push(RE_PLAYER_MESSAGE, &ev, sizeof(ev), message, c.eventLength,
             offsetof(MRL_EV_MESSAGE_DATA, message));
    }
    ASSERT_TRUE(PumpUntil([&] { return session.returned == 5; }));
    ASSERT_EQ(CountNotices(LEK_ROOM_MESSAGE, LRM_ROOM_TEXT), 1u);
    EXPECT_EQ(notices[0].sender, std::string(255, 'x'));
    EXPECT_EQ(notices[0].text, std::string(255, 'x'));
    std::vector<std::string> shown;
    for (const Notice& n : notices) {
        if (n.code == LRM_PLAYER_MESSAGE && n.kind == LEK_ROOM_MESSAGE) {
            EXPECT_EQ(n.senderId, 90002u);
            EXPECT_EQ(n.targetId, 10001u);
            shown.push_back(n.text);
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"hello", ""}));
}

// A chat text that fills its field ends at a whole character: a
// double-byte character that would be cut in half is left out.
TEST_F(RoomEvents, ChatTextsFillingTheirFieldsEndOnWholeCharacters)
{
    room->active = 1;
    MRL_CHAT_LINE line;
    memset(&line, 'x', sizeof(line));
    memcpy(line.sender + sizeof(line.sender) - 2, "\xD6\xD0", 2);  // "中" in the last two bytes
    memcpy(line.text + sizeof(line.text) - 3, "\xD6\xD0y", 3);     // whole, then one more byte
    MRL_EV_CHAT_DATA head{kRoomId, 0, nullptr, 1};
    Push(RE_CHAT_TEXT, &head, sizeof(head), &line, sizeof(line), offsetof(MRL_EV_CHAT_DATA, lines));
    ASSERT_TRUE(PumpUntil([&] { return session.returned == 1; }));
    ASSERT_EQ(CountNotices(LEK_ROOM_MESSAGE, LRM_ROOM_TEXT), 1u);
    EXPECT_EQ(notices[0].sender, std::string(254, 'x'));
    EXPECT_EQ(notices[0].text, std::string(253, 'x') + "\xD6\xD0");
}

TEST_F(RoomEvents, StandInBotsActInAnActiveRoom)
{
    // The built-in world's bots only act in rooms entered through the world.
    session.ExitRoom(link, 0, 0);
    link = nullptr;
    MRLT_SetWorldActivity(1);
    MRLT_ANSWER answer{0, 1, nullptr, 0, nullptr, 0, 0};
    MRLT_PushAnswer("MRL_EnterRoomEx", &answer);
    HOST_PORT host{0x0100007F, 7101};
    MRL_ROOM_ENTRY_ANSWER entry;
    ASSERT_EQ(session.EnterRoomEx(&host, 1, kRoomId, -1, 0, &session, room, &link, &entry), 0u);
    room->active = 1;
    ASSERT_TRUE(PumpUntil([&] { return session.returned >= 4; }, 20000));
    EXPECT_GE(calls, 1);
    MRLT_SetWorldActivity(0);
}

}  // namespace
