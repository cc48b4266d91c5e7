// The library's hooks against the Mirelle stand-in when a slot throws: the
// exception stays in the hook, which answers as for a failure of its kind.
#include <windows.h>

#include <gtest/gtest.h>

#include <new>

#include "core/platform/net_call.h"
#include "outside/mirelle/include/mirelle_test.h"

namespace {

// Every slot it overrides fails to allocate.
class ThrowingSink : public CNetCallSink {
public:
    int OnLoginPending(uint32_t) override
    {
        ++asks;
        throw std::bad_alloc();
    }
    int OnEnumItem(uint32_t, const void* item, uint32_t) override
    {
        if (item == NET_ENUM_WAITING)
            return 1;
        ++items;
        throw std::bad_alloc();
    }
    int OnRoomEvent(uint32_t, const void*, ENTERED_ROOM*) override { throw std::bad_alloc(); }

    int asks = 0;
    int items = 0;
};

class NetHooks : public ::testing::Test {
protected:
    void SetUp() override { MRLT_Reset(); }
    void TearDown() override { MRLT_Reset(); }
};

TEST_F(NetHooks, AThrowingWaitSlotAbandonsTheCall)
{
    const MRLT_ANSWER answer = {0, MRLT_UNTIL_ABANDONED, nullptr, 0, nullptr, 0, 0};
    ASSERT_EQ(0u, MRLT_PushAnswer("MRL_Login", &answer));
    ThrowingSink sink;
    EXPECT_EQ(static_cast<uint32_t>(MRL_E_ABANDONED), sink.Login(2, "u", "p", 15000, 1));
    EXPECT_EQ(1, sink.asks);
}

TEST_F(NetHooks, AThrowingItemSlotStopsTheEnumeration)
{
    const uint32_t items[3] = {101, 102, 103};
    const MRLT_ANSWER answer = {0, 10, nullptr, 0, items, sizeof(items[0]), 3};
    ASSERT_EQ(0u, MRLT_PushAnswer("MRL_EnumGameKind", &answer));
    ThrowingSink sink;
    EXPECT_EQ(static_cast<uint32_t>(MRL_E_ABANDONED), sink.EnumGameKind(2, 0, 15000, 8));
    EXPECT_EQ(1, sink.items);
}

TEST_F(NetHooks, AThrowingRoomEventSlotAnswersMinusOne)
{
    ThrowingSink sink;
    ROOM_EVENT_CONTEXT context = {&sink, nullptr};
    EXPECT_EQ(-1, OnNetRoomEvent(7, nullptr, &context));
}

}  // namespace
