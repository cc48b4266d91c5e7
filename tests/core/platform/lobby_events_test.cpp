/*
 * Checks the window messages that carry lobby events: how kind and code are packed into the
 * wParam, and how the send, ask, verify and post helpers behave with a live, a destroyed and an
 * unresponsive window. A fixture hooks a test window so that an event's parameters are recorded
 * and a chosen answer is returned, which the tests then compare with what the helper gave back.
 * Sent events reach the handler before the helper returns, while posted ones wait until
 * DrainMessages pumps the queue. The time limit needs a window on a second thread, which stays
 * blocked until the test releases it.
 */
#include "core/platform/lobby_events.h"

#include "tests/support/test_window.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

static_assert(WM_LOBBY_EVENT == 0x500, "WM_LOBBY_EVENT is WM_USER + 0x100");

TEST(LobbyEventParam, CarriesKindInTheLowWordAndCodeInTheHighWord)
{
    struct Case {
        uint16_t kind, code;
        WPARAM wParam;
    };
    // For LRP_REMOVED of LEK_ROOM_PLAYER the code 14 goes into the high word and the kind 6 into
    // the low word, giving 0xE0006. With code 0 the wParam is the bare kind, as in 4 and 10.
    const Case cases[] = {
        {LEK_LOGIN_STEP, LOGIN_STEP_SERVER_LIST, 0x10001},
        {LEK_LOGIN_STEP, LOGIN_STEP_CONNECT, 0x20001},
        {LEK_LOGIN_STEP, LOGIN_STEP_LOGIN, 0x30001},
        {LEK_LOGIN_STEP, LOGIN_STEP_VERIFY, 0x40001},
        {LEK_LOGIN_STEP, LOGIN_STEP_VERIFY_GONE, 0x50001},
        {LEK_STILL_WANTED, 0, 4},
        {LEK_ONLINE_COUNTS, GAME_LIST_COUNT, 0x10005},
        {LEK_ONLINE_COUNTS, GAME_LIST_END, 0x20005},
        {LEK_ROOM_PLAYER, LRP_REMOVED, 0xE0006},
        {LEK_ROOM_TABLE, LRT_LOCK, 0x40007},
        {LEK_GAME_CLIENT, LGC_REMOVE_FRIENDS, 0x40008},
        {LEK_ROOM_LOST, 0, 10},
        {LEK_ROOM_MESSAGE, LRM_ROOM_TEXT, 0x1000B},
        {LEK_ROOM_MESSAGE, LRM_PLAYER_MESSAGE, 0x2000B},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.wParam, LobbyEventParam(c.kind, c.code)) << c.kind << "/" << c.code;
        EXPECT_EQ(c.kind, LobbyEventKind(c.wParam));
        EXPECT_EQ(c.code, LobbyEventCode(c.wParam));
    }
    // These values do not appear in the table above, so they are pinned by number.
    EXPECT_EQ(9, LEK_ROOM_CALL);
    EXPECT_EQ(1, LRP_SNAPSHOT);
    EXPECT_EQ(8, LRP_LOOKON_END);
    EXPECT_EQ(13, LRP_INVITE);
    EXPECT_EQ(1, LRT_SEATS_CHANGED);
    EXPECT_EQ(3, LRT_GAME_ENDED);
}

// A window that records each WM_LOBBY_EVENT and answers with `answer`.
class LobbyEventWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, window.Get());
        // The handler reads answer when the message arrives, so a test may change it between two
        // sends.
        window.OnMessage([this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            if (message != WM_LOBBY_EVENT)
                return false;
            ++received;
            lastWParam = wParam;
            lastLParam = lParam;
            *result = answer;
            return true;
        });
    }
    // Pumps whatever a test left queued while the window and the recording fields still exist.
    void TearDown() override { DrainMessages(); }

    CTestWindow window;
    int received = 0;
    WPARAM lastWParam = 0;
    LPARAM lastLParam = 0;
    LRESULT answer = 0;
};

TEST_F(LobbyEventWindow, LiveWindowsAnswerPassesThrough)
{
    ROOM_TABLE_LOCK lock = {3, 12, 1};
    // The 7 shows that the window's answer is handed back as it is and not reduced to 0 or 1.
    for (LRESULT a : {LRESULT{0}, LRESULT{1}, LRESULT{7}}) {
        answer = a;
        EXPECT_EQ(a,
                  SendLobbyEvent(window.Get(), LEK_ROOM_TABLE, LRT_LOCK,
                                 reinterpret_cast<LPARAM>(&lock)));
        EXPECT_EQ(WPARAM{0x40007}, lastWParam);
        EXPECT_EQ(reinterpret_cast<LPARAM>(&lock), lastLParam);
    }
    // A 0 here can only come from the window, because the asks give 1 when the window is gone.
    answer = 0;
    EXPECT_EQ(0, AskStillWanted(window.Get()));
    EXPECT_EQ(WPARAM{4}, lastWParam);
    EXPECT_EQ(0, lastLParam);
    EXPECT_EQ(0, AskStillWantedBriefly(window.Get()));
    // Three sends in the loop and the two asks make five.
    EXPECT_EQ(5, received);
}

TEST_F(LobbyEventWindow, WindowThatIsGoneKeepsTheCallerWaitingWithoutASend)
{
    HWND gone = window.Get();
    window.Destroy();
    ASSERT_FALSE(IsWindow(gone));
    // With the handler set to 0, a returned 1 must come from the helper itself.
    answer = 0;
    EXPECT_EQ(1, SendLobbyEvent(gone, LEK_LOGIN_STEP, LOGIN_STEP_CONNECT, 0));
    EXPECT_EQ(1, AskStillWanted(gone));
    EXPECT_EQ(1, AskStillWantedBriefly(gone));
    EXPECT_EQ(1, AskStillWanted(nullptr));
    EXPECT_EQ(0, received);
    LOGIN_VERIFY_BLOCK block = {};
    // The 5 is a marker: a failed verification must leave the caller's answer untouched.
    LRESULT verifyAnswer = 5;
    EXPECT_FALSE(SendLoginVerify(gone, &block, &verifyAnswer));
    EXPECT_EQ(5, verifyAnswer);
    EXPECT_FALSE(PostLobbyEvent(gone, LEK_ROOM_CALL, 0, 0));
}

TEST_F(LobbyEventWindow, VerifyAnswerAndBlockComeBack)
{
    // 0x40001 is kind 1 with code 4, the verify step. The handler writes through lParam into the
    // caller's own block, which works because the send waits for it.
    window.OnMessage([](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
        if (message != WM_LOBBY_EVENT || wParam != 0x40001)
            return false;
        auto* block = reinterpret_cast<LOGIN_VERIFY_BLOCK*>(lParam);
        std::memcpy(block->answer, block->challenge, 8);
        std::strcpy(block->code, "110101199001011234");
        *result = 1;
        return true;
    });
    LOGIN_VERIFY_BLOCK block = {};
    // The bytes A0 to A7 all differ from each other and from the zeroed answer, so a missing or
    // shifted copy shows.
    for (int i = 0; i < 8; ++i)
        block.challenge[i] = static_cast<uint8_t>(0xA0 + i);
    LRESULT verifyAnswer = 0;
    ASSERT_TRUE(SendLoginVerify(window.Get(), &block, &verifyAnswer));
    EXPECT_EQ(1, verifyAnswer);
    EXPECT_EQ(0, std::memcmp(block.answer, block.challenge, 8));
    EXPECT_STREQ("110101199001011234", block.code);
}

TEST_F(LobbyEventWindow, PostedEventArrivesWhenTheQueueIsPumped)
{
    int record = 0;
    ASSERT_TRUE(PostLobbyEvent(window.Get(), LEK_ROOM_CALL, 0, reinterpret_cast<LPARAM>(&record)));
    // Posting only queues the event, so nothing has arrived before the pump runs.
    EXPECT_EQ(0, received);
    DrainMessages();
    EXPECT_EQ(1, received);
    EXPECT_EQ(WPARAM{9}, lastWParam);
    EXPECT_EQ(reinterpret_cast<LPARAM>(&record), lastLParam);
}

// A window on a thread that stops answering: the verification send gives up
// after its limit and reports the failure.
struct UnansweringWindow {
    HANDLE ready;
    HANDLE release;
    HWND window;
};

DWORD WINAPI UnansweringWindowThread(void* param)
{
    auto* shared = static_cast<UnansweringWindow*>(param);
    CTestWindow window;
    // The handle is stored before ready is set, so the test may read it once its wait succeeds.
    shared->window = window.Get();
    SetEvent(shared->ready);
    WaitForSingleObject(shared->release, 10000);  // never pumps meanwhile
    DrainMessages();
    return 0;
}

TEST(SendLoginVerify, UnansweredSendTimesOut)
{
    UnansweringWindow shared = {CreateEventA(nullptr, TRUE, FALSE, nullptr),
                                CreateEventA(nullptr, TRUE, FALSE, nullptr), nullptr};
    HANDLE thread = CreateThread(nullptr, 0, UnansweringWindowThread, &shared, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(shared.ready, 5000));
    ASSERT_TRUE(IsWindow(shared.window));

    LOGIN_VERIFY_BLOCK block = {};
    LRESULT answer = 5;
    const DWORD start = GetTickCount();
    EXPECT_FALSE(SendLoginVerify(shared.window, &block, &answer, 300));
    const DWORD elapsed = GetTickCount() - start;
    // The bound lies below 300 because GetTickCount advances in steps of several milliseconds.
    EXPECT_GE(elapsed, 280u);
    EXPECT_LT(elapsed, 300 + testsupport::kCeilingMs);
    EXPECT_EQ(5, answer);
    EXPECT_EQ(120000u, kLoginVerifyTimeoutMs);

    // The thread uses shared, which lives on this stack, so it is released and waited for before
    // the handles are closed.
    SetEvent(shared.release);
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    CloseHandle(shared.ready);
    CloseHandle(shared.release);
}

}  // namespace
