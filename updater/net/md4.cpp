/*
 * Computes an MD4 digest in one call. Md4Digest feeds the whole 64-byte blocks straight from the
 * caller's data to Md4Block, then one or two padded blocks from a local buffer. Md4Block mixes
 * each block into the four-word state, so blocks must go in order.
 */
#include "updater/net/md4.h"

#include <cstring>

namespace {

uint32_t RotateLeft(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

void Md4Block(uint32_t state[4], const uint8_t block[64])
{
    uint32_t x[16];
    // Words are assembled byte by byte as little-endian, so neither the host's byte order nor the
    // alignment of the data matters.
    for (int i = 0; i < 16; ++i)
        x[i] = block[4 * i] | (block[4 * i + 1] << 8) | (block[4 * i + 2] << 16) |
            (static_cast<uint32_t>(block[4 * i + 3]) << 24);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

    auto f = [](uint32_t u, uint32_t v, uint32_t w) { return (u & v) | (~u & w); };
    auto g = [](uint32_t u, uint32_t v, uint32_t w) { return (u & v) | (u & w) | (v & w); };
    auto h = [](uint32_t u, uint32_t v, uint32_t w) { return u ^ v ^ w; };

    static const int kRound1Shift[4] = {3, 7, 11, 19};
    // Each step computes one new word and shifts the roles of the four. After 16 steps, a multiple
    // of four, every variable is back in its own role, as the next round and the final additions
    // require.
    for (int i = 0; i < 16; ++i) {
        uint32_t t = RotateLeft(a + f(b, c, d) + x[i], kRound1Shift[i % 4]);
        a = d;
        d = c;
        c = b;
        b = t;
    }
    static const int kRound2Order[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    static const int kRound2Shift[4] = {3, 5, 9, 13};
    for (int i = 0; i < 16; ++i) {
        uint32_t t =
            RotateLeft(a + g(b, c, d) + x[kRound2Order[i]] + 0x5A827999u, kRound2Shift[i % 4]);
        a = d;
        d = c;
        c = b;
        b = t;
    }
    static const int kRound3Order[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    static const int kRound3Shift[4] = {3, 9, 11, 15};
    for (int i = 0; i < 16; ++i) {
        uint32_t t =
            RotateLeft(a + h(b, c, d) + x[kRound3Order[i]] + 0x6ED9EBA1u, kRound3Shift[i % 4]);
        a = d;
        d = c;
        c = b;
        b = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;

    // Writes through a volatile pointer are kept, whereas plain stores to an array about to go out
    // of scope may be dropped.
    volatile uint32_t* wipe = x;
    for (int i = 0; i < 16; ++i)
        wipe[i] = 0;
}

}  // namespace

void Md4Digest(const void* data, size_t length, uint8_t digest[16])
{
    uint32_t state[4] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    size_t whole = length - length % 64;
    for (size_t at = 0; at < whole; at += 64)
        Md4Block(state, bytes + at);

    // Padding: a 1 bit, zeros to 56 bytes mod 64, the bit length (little-endian).
    uint8_t tail[128] = {};
    size_t rest = length - whole;
    std::memcpy(tail, bytes + whole, rest);
    tail[rest] = 0x80;
    // The 0x80 byte and the 8-byte length must fit after the rest. With 55 bytes left, 55 + 1 + 8
    // fills 64 exactly; with 56 a second block is needed.
    size_t tailLength = rest < 56 ? 64 : 128;
    uint64_t bits = static_cast<uint64_t>(length) * 8;
    for (int i = 0; i < 8; ++i)
        tail[tailLength - 8 + i] = static_cast<uint8_t>(bits >> (8 * i));
    for (size_t at = 0; at < tailLength; at += 64)
        Md4Block(state, tail + at);

    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = static_cast<uint8_t>(state[i] >> (8 * j));
    volatile uint8_t* wipe = tail;
    for (size_t i = 0; i < sizeof tail; ++i)
        wipe[i] = 0;
}
