// The stand-in's identity challenge: the request word, the code word a
// test can fix, and an answer that must echo the challenge.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "outside/mirelle/include/mirelle.h"
#include "outside/mirelle/include/mirelle_test.h"
#include "tests/support/fresh_folder.h"

namespace {

// Swaps the two bytes because the locator takes its port in network order: 6000 is 0x1770 and
// becomes 0x7017. The cast drops the high bits left by the shift, which is done in int.
uint16_t NetPort(uint16_t port)
{
    return static_cast<uint16_t>((port >> 8) | (port << 8));
}

int __stdcall KeepWaiting(uint32_t, void*)
{
    return 1;
}

class MirelleVerify : public ::testing::Test {
protected:
    void SetUp() override { MRLT_Reset(); }
    void TearDown() override { MRLT_Reset(); }

    // Connects and logs "check" in up to its challenge.
    void Challenge(uint8_t challenge[8])
    {
        MRL_HOST_PORT locator{0x0100007F, NetPort(6000)};
        int32_t start = 0;
        MRL_SERVER_ENTRY entries[128];
        // Goes in as the capacity of entries, so it must match the array's size.
        int32_t count = 128;
        ASSERT_EQ(MRL_GetServerAddr(&locator, 1, &start, 0, nullptr, 15000, KeepWaiting, nullptr,
                                    entries, &count),
                  0u);
        MRL_HOST_PORT host{entries[0].address, entries[0].port};
        uint32_t session = 0;
        ASSERT_EQ(
            MRL_ConnectToServerEx(&host, 1, &session, nullptr, 15000, KeepWaiting, nullptr, &token),
            0u);
        ASSERT_EQ(MRL_Login(2, "check", "check123", 15000, KeepWaiting, nullptr), 0u);
        // The plain login above returns 0 even for this account; the challenge comes only from
        // this call, which must end in 369 with the eight bytes filled in.
        ASSERT_EQ(MRL_LoginWithHostInfo(token, 2, "check", "check123", 15000, KeepWaiting, nullptr,
                                        challenge),
                  369u);
    }

    // Set by Challenge on each connection; the security login must pass the token of that same
    // connection.
    uint32_t token = 0;
};

TEST_F(MirelleVerify, AnAccountWithACodeIsAskedForItAndTheAnswerMustEchoTheChallenge)
{
    struct Case {
        const char* what;
        int changedByte;  // -1: the answer echoes the challenge; 8: zeros; else one byte changed
        const char* code;
        uint32_t result;
    } cases[] = {
        {"echo and the account's code", -1, "8866", 0},
        {"echo and another code", -1, "1111", 365},
        {"echo and no code", -1, "", 365},
        {"zeros", 8, "8866", 365},
        {"code word changed", 2, "8866", 365},
        {"request word changed", 4, "8866", 365},
    };
    for (const Case& c : cases) {
        MRLT_Reset();
        // Must follow the reset, which would unfix the code word, and precede Challenge, which
        // receives it.
        ASSERT_EQ(MRLT_SetChallengeCode(1, 0x0A0B0C0D), 0u);
        uint8_t challenge[8] = {};
        Challenge(challenge);
        // Two little-endian words: 0x0A0B0C0D gives 0D 0C 0B 0A, then request word 1 gives 1, 0,
        // 0, 0.
        const uint8_t expected[8] = {0x0D, 0x0C, 0x0B, 0x0A, 1, 0, 0, 0};
        EXPECT_EQ(0, memcmp(challenge, expected, 8)) << c.what;
        uint8_t answer[8] = {};
        // For 8 the copy is skipped and the answer stays zeros. For 2, 0x0B becomes 0x4B, which
        // spoils only the code word; for 4, 1 becomes 0x41, which spoils only the request word.
        if (c.changedByte != 8) {
            memcpy(answer, challenge, sizeof answer);
            if (c.changedByte >= 0)
                answer[c.changedByte] ^= 0x40;
        }
        EXPECT_EQ(MRL_LoginWithSecurityInfo(token, 2, "check", "check123", answer, c.code, 15000,
                                            KeepWaiting, nullptr),
                  c.result)
            << c.what;
        MRL_LOGIN_RECORD record{};
        // Checks the session as well as the return value: after a refused answer the login record
        // must be unavailable, which shows as 6.
        EXPECT_EQ(MRL_GetLoginInfo(0, 0, 15000, KeepWaiting, nullptr, &record),
                  c.result == 0 ? 0u : 6u)
            << c.what;
    }
}

TEST_F(MirelleVerify, TheCodeWordIsRandomUnlessFixedAndResetUnfixesIt)
{
    // Zero counts as a fixed value here, not as a request for a random one.
    ASSERT_EQ(MRLT_SetChallengeCode(1, 0), 0u);
    uint8_t first[8] = {}, second[8] = {};
    Challenge(first);
    EXPECT_EQ(0u, static_cast<uint32_t>(first[0] | first[1] | first[2] | first[3]));
    MRLT_Reset();
    Challenge(first);
    MRL_Disconnect();
    Challenge(second);
    // The stand-in's generator never gives 0, and two draws differ.
    EXPECT_NE(0u, static_cast<uint32_t>(first[0] | first[1] | first[2] | first[3]));
    // Compares the code word alone, since the request word is 1 in both challenges.
    EXPECT_NE(0, memcmp(first, second, 4));
    EXPECT_EQ(1, first[4]);
    EXPECT_EQ(1, second[4]);
}

TEST(MirelleVerifyWorld, AnAccountWithoutACodeIsNotAskedAndPassesWithAnEmptyCode)
{
    const std::string world = "login 127.0.0.9 6100 测试登录\r\n"
                              "account quiet 20001 quiet123 verify 安静 100\r\n"
                              "account check 20002 check123 verify 谨慎 100 8866\r\n"
                              "category 1 牌类\r\n"
                              "kind 11 1 跑得快 games\\pdk\\pdk.exe 0\r\n"
                              "server 110 11 跑得快一区 127.0.0.9 7000 1\r\n"
                              "room 1100 110 新手 100 10 3 beans 5 规则\r\n";
    struct Case {
        const char* user;
        const char* password;
        const char* code;
        const char* answer;
        // 10000 + 1000 x request word + login result: 11365 means asked for a code and refused
        // with 365, 10000 means not asked and accepted.
        DWORD exit;
    } cases[] = {
        {"quiet", "quiet123", "-", "echo", 10000},  {"quiet", "quiet123", "8866", "echo", 10365},
        {"quiet", "quiet123", "-", "zeros", 10365}, {"check", "check123", "8866", "echo", 11000},
        {"check", "check123", "-", "echo", 11365},
    };
    for (const Case& c : cases) {
        // "-" stands for no code because an empty argument would vanish between the spaces and
        // shift the answer into its place.
        std::string args = std::string(c.user) + " " + c.password + " " + c.code + " " + c.answer;
        EXPECT_EQ(c.exit,
                  RunInFreshFolder(WithRuntime({"mirelle_verify_probe.exe", "Mirelle.dll"}),
                                   {{"mirelle_world.txt", world}}, args))
            << args;
    }
}

}  // namespace
