// The host-address helper of the platform call layer: dotted addresses and
// names to network-order addresses, all ones when a name does not resolve.
#include <winsock2.h>

#include "core/platform/host_address.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class ResolveHostAddressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
    }
    void TearDown() override { WSACleanup(); }
};

TEST_F(ResolveHostAddressTest, DottedAddressInNetworkOrder)
{
    const uint32_t address = ResolveHostAddress("127.0.0.1");
    unsigned char bytes[4];
    std::memcpy(bytes, &address, 4);
    EXPECT_EQ(127, bytes[0]);
    EXPECT_EQ(0, bytes[1]);
    EXPECT_EQ(0, bytes[2]);
    EXPECT_EQ(1, bytes[3]);
    EXPECT_EQ(htonl(0x0A000102), ResolveHostAddress("10.0.1.2"));
}

TEST_F(ResolveHostAddressTest, UnresolvableNamesGiveAllOnes)
{
    EXPECT_EQ(INADDR_NONE, ResolveHostAddress("no-such-host.invalid"));
    EXPECT_EQ(INADDR_NONE, ResolveHostAddress(""));
    EXPECT_EQ(INADDR_NONE, ResolveHostAddress(nullptr));
}

}  // namespace
