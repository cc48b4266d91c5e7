// Known answers of the NTLM pieces: standard DES, MD4, Base64 and the NTLM
// version 1 messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "updater/net/des_std.h"
#include "updater/net/md4.h"
#include "updater/net/ntlm_message.h"
#include "updater/net/proxy_base64.h"

namespace {

// Checks the crypto routines against fixed answers written as hex. Hex turns input text into
// bytes, the routine fills a buffer or vector, and ToHex turns the result back, so that a mismatch
// prints readably. The cases climb from the DES block and key spreading through MD4 and Base64 to
// the NTLM hash, response and messages. The response and authenticate cases share kChallenge and
// the same password, so both must arrive at the same 24 bytes. Hex reads digits in pairs and drops
// an odd last one.
std::vector<uint8_t> Hex(const char* text)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; text[i] && text[i + 1]; i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(std::string(text + i, 2), nullptr, 16)));
    return bytes;
}

// Writes the high nibble first and in lower case, 0xe5 as "e5". Results are compared as strings,
// so expected digests must be lower case too.
std::string ToHex(const uint8_t* bytes, size_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// Widens char by char, so the text must be plain ASCII. "User" becomes 0x0055 0x0073 0x0065
// 0x0072, and size() counts these units without a terminator.
std::u16string Wide(const char* ascii)
{
    std::u16string text;
    while (*ascii)
        text += static_cast<char16_t>(*ascii++);
    return text;
}

const uint8_t kChallenge[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};

}  // namespace

TEST(DesStd, EncryptsThePublishedBlocks)
{
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    // The last key is the third one with low bits cleared, 0x01 to 0x00 and 0x23 to 0x22 for
    // instance, and must give the same cipher.
    const Case cases[] = {
        {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
        {"0e329232ea6d0d73", "8787878787878787", "0000000000000000"},
        {"0123456789abcdef", "4e6f772069732074", "3fa40e8a984d4815"},
        // Parity bits do not count.
        {"0022456688aaccee", "4e6f772069732074", "3fa40e8a984d4815"},
    };
    for (const Case& c : cases) {
        uint8_t out[8];
        // The vectors from Hex are temporaries that live until the end of this statement, so their
        // data() pointers hold for the call but must not be kept.
        DesStdEncryptBlock(Hex(c.key).data(), Hex(c.plain).data(), out);
        EXPECT_EQ(ToHex(out, 8), c.cipher) << c.key;
    }
}

TEST(DesStd, SpreadsSevenKeyBytesWithTheLowBitClear)
{
    uint8_t key[8];
    // The 56 input bits are cut into eight groups of seven, each moved up by one bit. All ones
    // therefore give 0xfe eight times, not 0xff.
    DesStdSpreadKey(Hex("ffffffffffffff").data(), key);
    EXPECT_EQ(ToHex(key, 8), "fefefefefefefefe");
    // The outermost bits show the direction: the first group 1000000 becomes 0x80 and the last
    // group 0000001 becomes 0x02.
    DesStdSpreadKey(Hex("80000000000001").data(), key);
    EXPECT_EQ(ToHex(key, 8), "8000000000000002");

    // The LM hash of "PASSWORD" is the published one when built from the
    // spread keys and DES.
    const char* padded = "PASSWORD\0\0\0\0\0\0";
    uint8_t hash[16];
    for (int half = 0; half < 2; ++half) {
        // The 14 padded bytes make two keys of seven, "PASSWOR" and "D" with six zeros. Each
        // encrypts the same eight-byte constant into its own half of the hash.
        DesStdSpreadKey(reinterpret_cast<const uint8_t*>(padded) + 7 * half, key);
        DesStdEncryptBlock(key, reinterpret_cast<const uint8_t*>("KGS!@#$%"), hash + 8 * half);
    }
    EXPECT_EQ(ToHex(hash, 16), "e52cac67419a9a224a3b108f3fa6cb6d");
}

TEST(Md4, DigestsTheReferenceSuite)
{
    struct Case {
        std::string text;
        const char* digest;
    };
    // The lengths reach past one 64-byte block: 62 characters leave no room for the padding byte
    // and the 8-byte length, and 80 fill more than a block by themselves.
    const Case cases[] = {
        {"", "31d6cfe0d16ae931b73c59d7e0c089c0"},
        {"a", "bde52cb31de33e46245e05fbdbd6fb24"},
        {"abc", "a448017aaf21d8525fc10ae87aa6729d"},
        {"message digest", "d9130a8164549fe818874806e1c7014b"},
        {"abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "043f8582f241db351ce627e153e7f0e4"},
        {std::string(80, '0').replace(
             0, 80,
             "12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
         "e33b4ddc9c38f2199c3e7b164fcc0536"},
    };
    for (const Case& c : cases) {
        uint8_t digest[16];
        Md4Digest(c.text.data(), c.text.size(), digest);
        EXPECT_EQ(ToHex(digest, 16), c.digest) << '"' << c.text << '"';
    }
}

TEST(Base64, EncodesAndDecodesTheReferenceVectors)
{
    // Inputs of zero to six bytes meet each padding form: two signs after one spare byte, one
    // after two, none at a multiple of three.
    const char* pairs[][2] = {{"", ""},
                              {"f", "Zg=="},
                              {"fo", "Zm8="},
                              {"foo", "Zm9v"},
                              {"foob", "Zm9vYg=="},
                              {"fooba", "Zm9vYmE="},
                              {"foobar", "Zm9vYmFy"}};
    for (auto& p : pairs) {
        EXPECT_EQ(Base64Encode(p[0], std::strlen(p[0])), p[1]);
        std::vector<uint8_t> decoded;
        ASSERT_TRUE(Base64Decode(p[1], std::strlen(p[1]), decoded)) << p[1];
        EXPECT_EQ(std::string(decoded.begin(), decoded.end()), p[0]);
    }
    std::vector<uint8_t> decoded;
    // Three characters are no full group of four.
    EXPECT_FALSE(Base64Decode("Zm9", 3, decoded));
    // One character before the padding holds six bits, too few for a byte.
    EXPECT_FALSE(Base64Decode("Z===", 4, decoded));
    // The text ends at a line end.
    ASSERT_TRUE(Base64Decode("Zm9v\r\n", 6, decoded));
    // The vector has been through the two refused calls, so a size of 3 also shows that nothing of
    // them is left in front of "foo".
    EXPECT_EQ(decoded.size(), 3u);
}

TEST(Ntlm, PasswordHashAndResponseAreThePublishedOnes)
{
    std::u16string password = Wide("Password");
    uint8_t hash[16];
    // The length is the number of 16-bit units, 8 here, not of bytes. The hash is MD4 over the
    // UTF-16 little-endian text.
    NtlmPasswordHash(reinterpret_cast<const uint16_t*>(password.data()), password.size(), hash);
    EXPECT_EQ(ToHex(hash, 16), "a4f49c406510bdcab6824ee7c30fd852");
    uint8_t response[24];
    // The 16-byte hash is padded with zeros to 21 bytes and split into three seven-byte DES keys.
    // Each encrypts the 8-byte challenge, which makes 24 bytes.
    NtlmResponseFromHash(hash, kChallenge, response);
    EXPECT_EQ(ToHex(response, 24), "67c43011f30298a2ad35ece64f16331c44bdbed927841f94");
}

TEST(Ntlm, NegotiateIsThirtyTwoBytesWithItsFlags)
{
    uint8_t message[NTLM_NEGOTIATE_LENGTH];
    NtlmBuildNegotiate(message);
    // Signature 8, type 4, flags 4 and 16 zero bytes add up to 32. Numbers are little-endian, so
    // 03b20000 is 0x0000b203.
    EXPECT_EQ(ToHex(message, sizeof message),
              "4e544c4d5353500001000000"
              "03b20000"
              "00000000000000000000000000000000");
}

TEST(Ntlm, ChallengeIsTakenAtOffsetTwentyFour)
{
    std::vector<uint8_t> message =
        Hex("4e544c4d53535000020000000000000028000000018200000123456789abcdef0000000000000000");
    uint8_t challenge[8];
    ASSERT_TRUE(NtlmReadChallenge(message.data(), message.size(), challenge));
    EXPECT_EQ(ToHex(challenge, 8), "0123456789abcdef");

    // The challenge occupies bytes 24 to 31, so a message of 31 bytes lacks its last byte.
    EXPECT_FALSE(NtlmReadChallenge(message.data(), 31, challenge));
    // Byte 8 is the low byte of the message type; a challenge has type 2, and any other message
    // must not be read as one.
    message[8] = 3;
    EXPECT_FALSE(NtlmReadChallenge(message.data(), message.size(), challenge));
}

TEST(Ntlm, AuthenticateCarriesTheUserAtSixtyFourAndTheNtResponseTwice)
{
    std::u16string user = Wide("User"), password = Wide("Password");
    std::vector<uint8_t> m = NtlmBuildAuthenticate(
        reinterpret_cast<const uint16_t*>(user.data()), user.size(),
        reinterpret_cast<const uint16_t*>(password.data()), password.size(), kChallenge);
    // Header 64, user name 8, then two responses of 24 make 120. This stops the case on a wrong
    // size, because the lambdas below index without a check.
    ASSERT_EQ(m.size(), 64u + 8 + 24 + 24);
    auto u16 = [&](size_t at) { return m[at] | (m[at + 1] << 8); };
    auto u32 = [&](size_t at) { return u16(at) | (u16(at + 2) << 16); };
    // The explicit length 8 keeps the closing zero, which belongs to the signature.
    EXPECT_EQ(std::string(m.begin(), m.begin() + 8), std::string("NTLMSSP\0", 8));
    EXPECT_EQ(u32(8), 3);
    // LM field, NT field: 24 bytes each, after the user name.
    EXPECT_EQ(u16(12), 24);
    EXPECT_EQ(u16(14), 24);
    EXPECT_EQ(u32(16), 72);
    EXPECT_EQ(u16(20), 24);
    EXPECT_EQ(u16(22), 24);
    EXPECT_EQ(u32(24), 96);
    EXPECT_EQ(u16(28), 0);  // domain
    // Four characters of two bytes each; the message counts bytes, while the builder was given
    // units.
    EXPECT_EQ(u16(36), 8);
    EXPECT_EQ(u16(38), 8);
    EXPECT_EQ(u32(40), 64);
    EXPECT_EQ(u16(44), 0);  // workstation
    EXPECT_EQ(u16(52), 0);
    EXPECT_EQ(u32(56), 120);  // session key: empty, at the end
    EXPECT_EQ(u32(60), 0x00008201);
    EXPECT_EQ(ToHex(&m[64], 8), "5500730065007200");
    EXPECT_EQ(ToHex(&m[96], 24), "67c43011f30298a2ad35ece64f16331c44bdbed927841f94");
    // The LM slot carries a copy of the NT response, not a response made from an LM hash.
    EXPECT_EQ(ToHex(&m[72], 24), ToHex(&m[96], 24));
}
