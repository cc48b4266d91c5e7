/*
 * Checks the DES cipher through its three entry points, DesCrypt, a CDesCipher object and
 * RunDesCipher, against the bit-by-bit reference. The reference is first run with the FIPS 46
 * rules on published answers, so that its later verdicts under the platform's rules carry weight.
 * Most tests go through Cipher, which sizes the output, picks the entry point and expects success;
 * tests of refusals, in-place use and writes past the end call the entry points directly, because
 * Cipher would hide what they look for. Random input comes from generators with fixed seeds, so a
 * failing case comes back on each run.
 */
#include "proto/des.h"

#include "tests/proto/des_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

// Reads two digits per byte. A single digit left over at the end is dropped by the loop condition,
// and a pair that std::stoul cannot read makes it throw.
Bytes FromHex(const std::string& hex)
{
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string ToHex(const Bytes& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

Bytes RandomBytes(std::mt19937& rng, size_t n)
{
    Bytes b(n);
    for (uint8_t& x : b)
        x = static_cast<uint8_t>(rng());
    return b;
}

size_t Padded(size_t n)
{
    return (n + 7) / 8 * 8;
}

// The three entry points, each giving the padded output.
enum class Entry { DesCrypt, Object, Run };

// The key length is passed apart from the key pointer so that a test can claim fewer bytes than
// the buffer holds, or a negative number. The output starts as 0xCC, so a byte the cipher leaves
// unwritten does not pass for a zero.
Bytes Cipher(Entry entry, const Bytes& in, const uint8_t* key, int32_t keyLength, bool decrypt)
{
    Bytes out(Padded(in.size()), 0xCC);
    bool ok = false;
    const int32_t n = static_cast<int32_t>(in.size());
    switch (entry) {
    case Entry::DesCrypt: ok = DesCrypt(out.data(), in.data(), n, key, keyLength, decrypt); break;
    case Entry::Object: {
        CDesCipher cipher;
        ok = cipher.Crypt(out.data(), in.data(), n, key, keyLength, decrypt);
        break;
    }
    case Entry::Run: ok = RunDesCipher(out.data(), in.data(), n, key, keyLength, decrypt); break;
    }
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in
    // a function that returns Bytes.
    EXPECT_TRUE(ok);
    return out;
}

Bytes Encrypt(const Bytes& in, const Bytes& key)
{
    return Cipher(Entry::DesCrypt, in, key.data(), static_cast<int32_t>(key.size()), false);
}

// The reference itself, run with the FIPS 46 rules, must reproduce published
// answers; that vouches for its tables and machinery.
TEST(DesReference, FipsRulesGivePublishedAnswers)
{
    struct Case {
        const char *key, *plain, *cipher;
    };
    const Case cases[] = {
        {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
        {"0e329232ea6d0d73", "8787878787878787", "0000000000000000"},
        {"0123456789abcdef", "4e6f772069732074", "3fa40e8a984d4815"},
    };
    for (const Case& c : cases) {
        const Bytes key = FromHex(c.key);
        // Crypt falls back to kPlatform when no rules are given, and the published answers belong
        // to FIPS 46.
        const Bytes cipher = desref::Crypt(FromHex(c.plain), key.data(), 8, false, desref::kFips);
        EXPECT_EQ(c.cipher, ToHex(cipher)) << c.key;
        EXPECT_EQ(c.plain, ToHex(desref::Crypt(cipher, key.data(), 8, true, desref::kFips)));
    }

    // The alternating encrypt/decrypt chain over sixteen steps, each block
    // its own key, touches most of every table.
    Bytes x = FromHex("9474b8e8c73bca7d");
    // Even steps encrypt, odd ones decrypt. x can be data and key at once because Crypt copies
    // both before it changes anything, and x is replaced after the call returns. A wrong byte in
    // one step feeds the next as both data and key, so comparing the last value is enough.
    for (int i = 0; i < 16; ++i)
        x = desref::Crypt(x, x.data(), 8, i % 2 == 1, desref::kFips);
    EXPECT_EQ("1b1a2ddb4c642438", ToHex(x));
}

TEST(DesCrypt, AgreesWithReferenceOnRandomInput)
{
    std::mt19937 rng(1234);
    const Entry entries[] = {Entry::DesCrypt, Entry::Object, Entry::Run};
    for (int i = 0; i < 300; ++i) {
        // Covers the empty key, single DES up to 8, triple DES from 9, and lengths above 16 whose
        // tail is ignored. The key buffer is 20 bytes whatever the length, so no call reads past
        // it.
        const int keyLength = static_cast<int>(rng() % 21);  // 0 .. 20
        const Bytes key = RandomBytes(rng, 20);
        const Bytes data = RandomBytes(rng, 1 + rng() % 40);
        const bool decrypt = rng() % 2 == 1;
        const Bytes expected = desref::Crypt(data, key.data(), keyLength, decrypt);
        const Entry entry = entries[i % 3];
        EXPECT_EQ(ToHex(expected), ToHex(Cipher(entry, data, key.data(), keyLength, decrypt)))
            << "case " << i << " key length " << keyLength << " data " << ToHex(data);
    }
}

// A literal FIPS 46 DES, and each of the three departures on its own, give
// other bytes: all three are needed to match.
TEST(DesCrypt, DiffersFromLiteralFipsAndFromEachPartialVariant)
{
    // kPlatform is {true, true, false}; after the full FIPS set, each row turns exactly one of its
    // fields.
    const desref::Rules others[] = {
        desref::kFips,
        {false, true, false},  // most significant bit first
        {true, false, false},  // S-box values most significant bit first
        {true, true, true},    // halves exchanged
    };
    std::mt19937 rng(99);
    for (const int keyLength : {8, 16}) {
        const Bytes key = RandomBytes(rng, 16);
        const Bytes data = RandomBytes(rng, 32);
        const Bytes ours = Cipher(Entry::DesCrypt, data, key.data(), keyLength, false);
        for (const desref::Rules& rules : others) {
            EXPECT_NE(ToHex(ours), ToHex(desref::Crypt(data, key.data(), keyLength, false, rules)))
                << rules.lsbFirstBits << rules.sboxLsbFirst << rules.exchangeHalves;
        }
    }
}

// Key / plain / cipher triples from the reference, kept as a guard.
TEST(DesCrypt, RegressionTable)
{
    struct Case {
        const char *key, *plain, *cipher;
    };
    // Key lengths run 8, 8, 8, 5, 9, 14, 16, 16, on both sides of the step from single to triple
    // DES. The plain texts are whole blocks, so deciphering gives them back without added zeros.
    const Case cases[] = {
        {"51f894f5abbf891c", "c1d3de425a39f785", "590ce78208c91532"},
        {"2169dda656e74f35", "dd1ba2325769e08b", "6f42c78d8556d270"},
        {"f0727b1bd5e5402d", "f95b83965a8e1eeb91e098d9da9fdbff",
         "83688e6f46565a8d5bb20ff90e48f761"},
        {"6f1e35f386", "83feea84875d8dc6", "1f603cf0226495ee"},
        {"d89a9ad2bbef208de1", "358432213e22d9b4", "b71ac5da40752a45"},
        {"f332468ad83a7a00d9c75faf4b41", "e815595320fc4c0d0217b18810c1082e",
         "9bfe2f6de9744216691cd425af85e6d4"},
        {"828a577e78f03c1eb134cc78a036b7c4", "f1427db544d665aa", "ba82c7397805cf9f"},
        {"95dae4883b214eee4a979fe6be617e96", "195412825eadef88b058adea0d3f51242590eda9f79a6ae5",
         "a893e6b8089342cce75669107db13705b2b9816f798ada18"},
    };
    for (const Case& c : cases) {
        const Bytes key = FromHex(c.key);
        const int32_t n = static_cast<int32_t>(key.size());
        EXPECT_EQ(c.cipher, ToHex(Cipher(Entry::DesCrypt, FromHex(c.plain), key.data(), n, false)))
            << c.key;
        EXPECT_EQ(c.plain, ToHex(Cipher(Entry::Object, FromHex(c.cipher), key.data(), n, true)))
            << c.key;
    }
}

TEST(DesCrypt, RoundTripGivesInputExtendedWithZeros)
{
    std::mt19937 rng(7);
    for (const int keyLength : {0, 3, 8, 9, 14, 16}) {
        // 1 to 33 takes in each remainder modulo 8 and messages of one to five blocks.
        for (size_t length = 1; length <= 33; ++length) {
            const Bytes key = RandomBytes(rng, 16);
            const Bytes data = RandomBytes(rng, length);
            const Bytes cipher = Cipher(Entry::DesCrypt, data, key.data(), keyLength, false);
            const Bytes back = Cipher(Entry::DesCrypt, cipher, key.data(), keyLength, true);
            Bytes expected = data;
            // The cipher text does not carry the original length, so 13 bytes come back as 16, the
            // last three zero.
            expected.resize(Padded(length), 0);
            EXPECT_EQ(ToHex(expected), ToHex(back)) << "key " << keyLength << " length " << length;
        }
    }
}

TEST(DesCrypt, WorksInPlace)
{
    std::mt19937 rng(8);
    const Bytes key = RandomBytes(rng, 16);
    for (const int keyLength : {8, 16}) {
        const Bytes data = RandomBytes(rng, 40);
        const Bytes separate = Cipher(Entry::DesCrypt, data, key.data(), keyLength, false);
        Bytes buffer = data;
        // 40 is a multiple of 8, so the padded output is no longer than the buffer. Each block has
        // to be read in full before its result is stored over it.
        ASSERT_TRUE(DesCrypt(buffer.data(), buffer.data(), 40, key.data(), keyLength, false));
        EXPECT_EQ(ToHex(separate), ToHex(buffer));
        CDesCipher cipher;
        ASSERT_TRUE(cipher.Crypt(buffer.data(), buffer.data(), 40, key.data(), keyLength, true));
        EXPECT_EQ(ToHex(data), ToHex(buffer));
    }
}

TEST(DesCrypt, KeyLengthChoosesSingleOrTriple)
{
    std::mt19937 rng(11);
    const Bytes data = RandomBytes(rng, 24);
    const Bytes k = RandomBytes(rng, 24);
    const Bytes k1(k.begin(), k.begin() + 8);

    // Equal halves: encrypt-decrypt-encrypt collapses to single DES.
    Bytes doubled = k1;
    // With K1 = K2 the middle decryption undoes the first encryption, leaving a single one.
    doubled.insert(doubled.end(), k1.begin(), k1.end());
    EXPECT_EQ(ToHex(Encrypt(data, k1)), ToHex(Encrypt(data, doubled)));

    // Eight bytes: single DES with them, block by block.
    const Bytes single = Encrypt(data, k1);
    for (size_t pos = 0; pos < data.size(); pos += 8) {
        uint8_t expected[8];
        // Each block is compared with a separate reference call, so a cipher that chained blocks
        // together would fail from the second block on.
        desref::Block(k1.data(), &data[pos], expected, false, desref::kPlatform);
        EXPECT_EQ(ToHex(Bytes(expected, expected + 8)),
                  ToHex(Bytes(&single[pos], &single[pos + 8])));
    }

    // Nine bytes: triple DES with K2 = the ninth byte and seven zeros; the
    // bytes after the ninth are not read.
    const Bytes triple = Cipher(Entry::DesCrypt, data, k.data(), 9, false);
    const uint8_t k2[8] = {k[8], 0, 0, 0, 0, 0, 0, 0};
    for (size_t pos = 0; pos < data.size(); pos += 8) {
        uint8_t b[8];
        desref::Block(k1.data(), &data[pos], b, false, desref::kPlatform);
        desref::Block(k2, b, b, true, desref::kPlatform);
        desref::Block(k1.data(), b, b, false, desref::kPlatform);
        EXPECT_EQ(ToHex(Bytes(b, b + 8)), ToHex(Bytes(&triple[pos], &triple[pos + 8])));
    }
    EXPECT_NE(ToHex(single), ToHex(triple));

    // Short keys are zero-padded; key bytes past 16 are ignored; no key
    // bytes at all is the all-zero key, and so is a negative length.
    Bytes padded(8, 0);
    std::copy(k.begin(), k.begin() + 5, padded.begin());
    EXPECT_EQ(ToHex(Encrypt(data, padded)),
              ToHex(Cipher(Entry::DesCrypt, data, k.data(), 5, false)));
    EXPECT_EQ(ToHex(Cipher(Entry::DesCrypt, data, k.data(), 16, false)),
              ToHex(Cipher(Entry::DesCrypt, data, k.data(), 24, false)));
    const Bytes zeroKey(8, 0);
    EXPECT_EQ(ToHex(Encrypt(data, zeroKey)),
              ToHex(Cipher(Entry::DesCrypt, data, k.data(), 0, false)));
    EXPECT_EQ(ToHex(Encrypt(data, zeroKey)),
              ToHex(Cipher(Entry::DesCrypt, data, k.data(), -3, false)));
}

// With bit 1 as the lowest bit of a byte, the bits that PC1 skips (8, 16, ... 64) are the 0x80
// bits. In a FIPS reading they would be the 0x01 bits, so this also tells the two bit orders
// apart.
TEST(DesCrypt, MostSignificantBitOfEachKeyByteIsIgnored)
{
    std::mt19937 rng(12);
    const Bytes data = RandomBytes(rng, 16);
    for (const int keyLength : {8, 16}) {
        const Bytes key = RandomBytes(rng, 16);
        const Bytes expected = Cipher(Entry::DesCrypt, data, key.data(), keyLength, false);
        for (int i = 0; i < keyLength; ++i) {
            Bytes flipped = key;
            flipped[i] ^= 0x80;
            EXPECT_EQ(ToHex(expected),
                      ToHex(Cipher(Entry::DesCrypt, data, flipped.data(), keyLength, false)))
                << "key byte " << i;
            // The 0x80 flip is still in place, so 0x81 takes it back and flips bit 0 alone: 0x35
            // became 0xB5 and now becomes 0x34.
            flipped[i] ^= 0x81;  // the least significant bit does count
            EXPECT_NE(ToHex(expected),
                      ToHex(Cipher(Entry::DesCrypt, data, flipped.data(), keyLength, false)))
                << "key byte " << i;
        }
    }
}

// Byte 0x01 at offset 0 is bit 1 of the block, 0x80 is bit 8: the cipher
// must agree with the reference fed bit strings with exactly that bit set,
// and not with the bit at the mirrored place.
TEST(DesCrypt, LowBitOfByteZeroIsBitOne)
{
    const uint8_t key[8] = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
    // BlockBits works on bit strings and does not look at lsbFirstBits, so the order is chosen
    // here by hand.
    const desref::Bits keyBits = desref::BytesToBits(key, 8, true);
    struct Case {
        uint8_t byte0;
        int bit, mirrored;
    };
    const Case cases[] = {{0x01, 1, 8}, {0x80, 8, 1}};
    for (const Case& c : cases) {
        Bytes block(8, 0);
        block[0] = c.byte0;
        const Bytes ours = Cipher(Entry::DesCrypt, block, key, 8, false);

        desref::Bits in(64, 0);
        in[c.bit - 1] = 1;
        Bytes expected(8);
        desref::BitsToBytes(desref::BlockBits(keyBits, in, false, desref::kPlatform),
                            expected.data(), true);
        EXPECT_EQ(ToHex(expected), ToHex(ours)) << "bit " << c.bit;

        desref::Bits wrong(64, 0);
        // The same block with the bit at the other end of byte 0; this is what a
        // most-significant-first reading of the data would give.
        wrong[c.mirrored - 1] = 1;
        desref::BitsToBytes(desref::BlockBits(keyBits, wrong, false, desref::kPlatform),
                            expected.data(), true);
        EXPECT_NE(ToHex(expected), ToHex(ours)) << "bit " << c.bit;
    }
}

TEST(DesCrypt, PartialBlockWritesWholeBlocksAndNothingPast)
{
    const uint8_t key[14] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n'};
    const Bytes data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    Bytes padded = data;
    padded.resize(16, 0);
    const Bytes expected = Cipher(Entry::DesCrypt, padded, key, 14, false);

    const Entry entries[] = {Entry::DesCrypt, Entry::Object, Entry::Run};
    for (const Entry entry : entries) {
        // Twice the 16 bytes that 13 bytes of input need; the second half is a guard that must
        // keep its 0xCC.
        Bytes out(32, 0xCC);
        bool ok = false;
        if (entry == Entry::DesCrypt) {
            ok = DesCrypt(out.data(), data.data(), 13, key, 14, false);
        } else if (entry == Entry::Object) {
            CDesCipher cipher;
            ok = cipher.Crypt(out.data(), data.data(), 13, key, 14, false);
        } else {
            ok = RunDesCipher(out.data(), data.data(), 13, key, 14, false);
        }
        ASSERT_TRUE(ok);
        EXPECT_EQ(ToHex(expected), ToHex(Bytes(out.begin(), out.begin() + 16)));
        EXPECT_EQ(Bytes(16, 0xCC), Bytes(out.begin() + 16, out.end()));
    }
}

TEST(DesCrypt, RejectsMissingBuffersAndEmptyLengths)
{
    const uint8_t key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint8_t in[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    struct Case {
        bool outNull, inNull, keyNull;
        int32_t length;
    };
    // One bad argument at a time with the rest valid, so that a refusal has a single cause.
    // INT32_MIN is there because it has no positive counterpart, and rounding or negating it can
    // go wrong.
    const Case cases[] = {
        {true, false, false, 8},  {false, true, false, 8},   {false, false, true, 8},
        {false, false, false, 0}, {false, false, false, -1}, {false, false, false, INT32_MIN},
    };
    for (const Case& c : cases) {
        uint8_t out[8];
        memset(out, 0xCC, sizeof out);
        uint8_t* o = c.outNull ? nullptr : out;
        const uint8_t* i = c.inNull ? nullptr : in;
        const uint8_t* k = c.keyNull ? nullptr : key;
        CDesCipher cipher;
        EXPECT_FALSE(DesCrypt(o, i, c.length, k, 8, false));
        EXPECT_FALSE(cipher.Crypt(o, i, c.length, k, 8, true));
        EXPECT_FALSE(RunDesCipher(o, i, c.length, k, 16, false));
        // A refused call must leave the output as it was; the key lengths 8 and 16 and both
        // directions are tried above.
        EXPECT_EQ(Bytes(8, 0xCC), Bytes(out, out + 8)) << "length " << c.length;
    }
}

// Many threads ciphering at once get what one thread gets.
// The cipher lives in a buffer of our own, so its bytes can be looked at
// after it is destroyed: the key schedule is there while it lives and gone
// once it has been destroyed.
TEST(DesCipher, DestructionWipesTheRoundKeys)
{
    std::mt19937 rng(21);
    const Bytes key = RandomBytes(rng, 16);
    const Bytes data = RandomBytes(rng, 16);
    // Zeroed first, so the bytes counted below were set by the object, and aligned because
    // placement new needs it.
    alignas(CDesCipher) unsigned char storage[sizeof(CDesCipher)] = {};
    auto* cipher = new (storage) CDesCipher;
    Bytes out(16);
    ASSERT_TRUE(cipher->Crypt(out.data(), data.data(), 16, key.data(), 16, false));
    EXPECT_EQ(ToHex(Cipher(Entry::DesCrypt, data, key.data(), 16, false)), ToHex(out));
    // Two schedules of 16 rounds, 48 key bits a round: most bytes are set.
    const size_t setBefore = sizeof storage - std::count(storage, storage + sizeof storage, 0);
    EXPECT_GT(setBefore, sizeof storage / 2);

    // Placement new took no memory of its own, so the object is ended by calling the destructor
    // and not with delete; storage remains readable afterwards.
    cipher->~CDesCipher();
    EXPECT_EQ(Bytes(sizeof storage, 0), Bytes(storage, storage + sizeof storage));
}

TEST(DesCrypt, ConcurrentCallsShareNoState)
{
    struct Job {
        Bytes key, data, expected;
        int32_t keyLength;
        bool decrypt;
    };
    std::mt19937 rng(13);
    std::vector<Job> jobs(64);
    for (Job& job : jobs) {
        job.key = RandomBytes(rng, 16);
        job.keyLength = static_cast<int32_t>(rng() % 17);
        job.data = RandomBytes(rng, 1 + rng() % 64);
        job.decrypt = rng() % 2 == 1;
        // Worked out on one thread before the others start; after that the jobs are read and not
        // written.
        job.expected =
            Cipher(Entry::DesCrypt, job.data, job.key.data(), job.keyLength, job.decrypt);
    }

    const int kThreads = 8;
    // One counter per thread, sized before the threads start, so no lock is needed; the assertions
    // wait until the threads have been joined.
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&jobs, &mismatches, t] {
            for (int round = 0; round < 200; ++round) {
                // Threads start seven jobs apart, and 200 rounds pass over the 64 jobs at least
                // three times. Since 64 is even, a thread meets a given job with the same entry
                // point each time, and the neighbouring thread uses the other: job 0 goes through
                // DesCrypt on thread 0 (round 0) and through an object on thread 1 (round 57).
                const Job& job = jobs[(t * 7 + round) % jobs.size()];
                Bytes out(Padded(job.data.size()));
                const int32_t n = static_cast<int32_t>(job.data.size());
                bool ok;
                if (round % 2 == 0) {
                    ok = DesCrypt(out.data(), job.data.data(), n, job.key.data(), job.keyLength,
                                  job.decrypt);
                } else {
                    CDesCipher cipher;
                    ok = cipher.Crypt(out.data(), job.data.data(), n, job.key.data(), job.keyLength,
                                      job.decrypt);
                }
                if (!ok || out != job.expected)
                    ++mismatches[t];
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(0, mismatches[t]) << "thread " << t;
}

}  // namespace
