/*
 * Checks how a registry delivers events to its listeners and how the two sides stay in step as
 * listeners attach, detach, move or die. Recorders append their name and the event number to one
 * shared log, so a single comparison of that log proves who was called, in which order and how
 * often. The fixture clears the log before each test and gives each test a fresh registry. A
 * second kind of listener covers events that are questions, where the answer is written back
 * through the last argument.
 */
#include "shell/listeners.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_calls;

class Recorder : public CEventListener {
public:
    explicit Recorder(std::string name) : m_name(std::move(name)) { }
    // Runs after the call has been logged, so a listener that detaches itself here still shows up
    // in the log.
    std::function<void(int, int, int, int)> onEvent;

    BOOL OnLobbyEvent(int event, int a, int b, int param) override
    {
        g_calls.push_back(m_name + ":" + std::to_string(event));
        if (onEvent)
            onEvent(event, a, b, param);
        return TRUE;
    }

private:
    std::string m_name;
};

// A room window that answers the playing-state question for its handle.
class RoomListener : public CEventListener {
public:
    explicit RoomListener(int handle) : m_handle(handle) { }
    BOOL OnLobbyEvent(int event, int a, int, int param) override
    {
        // The return value is TRUE with or without an answer, so the asker learns the result only
        // from the int whose address travels in param. That needs a pointer to fit in an int.
        if (event != LE_QUERY_PLAYER_STATE || a != m_handle)
            return TRUE;
        *reinterpret_cast<int*>(param) = 3;
        return TRUE;
    }

private:
    int m_handle;
};

class ListenersTest : public ::testing::Test {
protected:
    void SetUp() override { g_calls.clear(); }
    CListenerRegistry registry;
};

TEST_F(ListenersTest, CalledInAttachOrderOnceEach)
{
    Recorder a("a"), b("b"), c("c");
    b.Attach(&registry);
    a.Attach(&registry);
    EXPECT_EQ(&registry, b.Attach(&registry));  // twice: still one entry
    c.Attach(&registry);
    EXPECT_EQ(3, registry.GetCount());
    EXPECT_EQ(1, registry.NotifyAll(LE_LOGIN_STATE, 0, 0, 0));
    // The number is the event's value, so this also fixes LE_LOGIN_STATE at 7.
    EXPECT_EQ((std::vector<std::string>{"b:7", "a:7", "c:7"}), g_calls);
}

TEST_F(ListenersTest, RemovingKeepsTheOthersInOrder)
{
    Recorder a("a"), b("b"), c("c"), stranger("x");
    a.Attach(&registry);
    b.Attach(&registry);
    c.Attach(&registry);
    stranger.Detach();  // not attached: nothing happens
    registry.Remove(&stranger);
    b.Detach();
    EXPECT_EQ(nullptr, b.GetRegistry());
    registry.NotifyAll(LE_ROOM_CLOSED, 0, 0, 0);
    EXPECT_EQ((std::vector<std::string>{"a:1", "c:1"}), g_calls);
}

TEST_F(ListenersTest, AttachingElsewhereLeavesTheFirstRegistry)
{
    CListenerRegistry other;
    Recorder a("a");
    a.Attach(&registry);
    a.Attach(&other);
    EXPECT_EQ(0, registry.GetCount());
    EXPECT_EQ(1, other.GetCount());
}

// Regression: a listener object destroyed while still attached used to
// leave its pointer in the registry.
TEST_F(ListenersTest, DestroyedListenerLeavesNoDanglingEntry)
{
    Recorder first("first");
    {
        // Attached ahead of first, so an entry left behind would be reached before the surviving
        // listener.
        auto doomed = std::make_unique<Recorder>("doomed");
        doomed->Attach(&registry);
        first.Attach(&registry);
    }
    EXPECT_EQ(1, registry.GetCount());
    registry.NotifyAll(LE_HOME_PAGE_OPENED, 0, 0, 0);
    EXPECT_EQ((std::vector<std::string>{"first:3"}), g_calls);
}

TEST_F(ListenersTest, ChangesDuringANotificationFollowTheCount)
{
    Recorder a("a"), b("b"), c("c"), late("late");
    a.onEvent = [&](int, int, int, int) { late.Attach(&registry); };
    b.onEvent = [&](int, int, int, int) { b.Detach(); };
    a.Attach(&registry);
    b.Attach(&registry);
    c.Attach(&registry);
    // The pass by index: 0 calls a and the list becomes a, b, c, late; 1 calls b and it becomes a,
    // c, late; 2 is now late.
    registry.NotifyAll(LE_ROOM_LOST, 0, 0, 0);
    // b's removal shifts c into b's place, so c is passed over; the
    // listener attached by a is called in the same pass.
    EXPECT_EQ((std::vector<std::string>{"a:4", "b:4", "late:4"}), g_calls);
}

TEST_F(ListenersTest, QuestionAnsweredOnlyByTheRoomItNames)
{
    RoomListener room(0x100);
    room.Attach(&registry);
    int answer = -1;
    registry.NotifyAll(LE_QUERY_PLAYER_STATE, 0x200, 0, reinterpret_cast<int>(&answer));
    EXPECT_EQ(-1, answer);
    registry.NotifyAll(LE_QUERY_PLAYER_STATE, 0x100, 1, reinterpret_cast<int>(&answer));
    EXPECT_EQ(3, answer);
}

}  // namespace
