#include "proto/des.h"

#include <cstring>

// Bit p of a byte string (p counted from 1, as the tables count) is bit
// (p - 1) % 8 of byte (p - 1) / 8, bit 0 being the least significant. Read as
// a little-endian integer, bit p of a block is simply bit p - 1 of the
// integer, so every permutation below works on integers with that numbering.
// The permutations are done by byte-indexed lookup tables built at compile
// time; the S-boxes are merged with P into one table each.

namespace {

// The FIPS 46 tables; entries are 1-based input bit positions.
constexpr uint8_t kIP[64] = {
    58, 50, 42, 34, 26, 18, 10, 2,  60, 52, 44, 36, 28, 20, 12, 4,  62, 54, 46, 38, 30, 22,
    14, 6,  64, 56, 48, 40, 32, 24, 16, 8,  57, 49, 41, 33, 25, 17, 9,  1,  59, 51, 43, 35,
    27, 19, 11, 3,  61, 53, 45, 37, 29, 21, 13, 5,  63, 55, 47, 39, 31, 23, 15, 7,
};

constexpr uint8_t kFP[64] = {
    40, 8,  48, 16, 56, 24, 64, 32, 39, 7,  47, 15, 55, 23, 63, 31, 38, 6,  46, 14, 54, 22,
    62, 30, 37, 5,  45, 13, 53, 21, 61, 29, 36, 4,  44, 12, 52, 20, 60, 28, 35, 3,  43, 11,
    51, 19, 59, 27, 34, 2,  42, 10, 50, 18, 58, 26, 33, 1,  41, 9,  49, 17, 57, 25,
};

constexpr uint8_t kP[32] = {
    16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25,
};

constexpr uint8_t kPC1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
    35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
    46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4,
};

constexpr uint8_t kPC2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32,
};

constexpr uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

constexpr uint8_t kS[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}},
};

// A bit permutation as lookup tables: entry [i][v] is the output produced
// by input byte i holding v (all other input bytes zero). The output of the
// whole input is the XOR of one entry per input byte.
template <int InBytes>
struct ByteTables {
    uint64_t t[InBytes][256];
};

template <int InBytes, int OutBits>
constexpr ByteTables<InBytes> MakeByteTables(const uint8_t (&table)[OutBits])
{
    ByteTables<InBytes> r{};
    for (int out = 0; out < OutBits; ++out) {
        const int in = table[out] - 1;
        for (int v = 0; v < 256; ++v) {
            if ((v >> (in % 8)) & 1)
                r.t[in / 8][v] |= uint64_t{1} << out;
        }
    }
    return r;
}

constexpr ByteTables<8> kIPTables = MakeByteTables<8>(kIP);
constexpr ByteTables<8> kFPTables = MakeByteTables<8>(kFP);
constexpr ByteTables<8> kPC1Tables = MakeByteTables<8>(kPC1);
constexpr ByteTables<7> kPC2Tables = MakeByteTables<7>(kPC2);

// The input as two 32-bit words, bytes 0-3 in `lo` and 4-7 in `hi`
// (bytes of a 7-byte input past the end are zero and unused).
template <int InBytes>
inline uint64_t Permute(const ByteTables<InBytes>& tables, uint32_t lo, uint32_t hi)
{
    uint64_t r = tables.t[0][lo & 0xFF] | tables.t[1][(lo >> 8) & 0xFF] |
        tables.t[2][(lo >> 16) & 0xFF] | tables.t[3][lo >> 24] | tables.t[4][hi & 0xFF] |
        tables.t[5][(hi >> 8) & 0xFF] | tables.t[6][(hi >> 16) & 0xFF];
    if constexpr (InBytes == 8)
        r |= tables.t[7][hi >> 24];
    return r;
}

// S-box j followed by P. The index is the S-box's six input bits b1..b6 in
// bits 0..5; the S-box value goes to output bits 4j+1 .. 4j+4 least
// significant bit first, which in this numbering is a plain shift. The
// result is stored rotated by one bit, the form in which the rounds keep
// the halves (below).
struct SpTables {
    uint32_t t[8][64];
};

constexpr uint32_t RotateLeft(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

constexpr uint32_t RotateRight(uint32_t x, int n)
{
    return (x >> n) | (x << (32 - n));
}

constexpr SpTables MakeSpTables()
{
    SpTables r{};
    for (int j = 0; j < 8; ++j) {
        for (int idx = 0; idx < 64; ++idx) {
            const int b1 = idx & 1, b2 = (idx >> 1) & 1, b3 = (idx >> 2) & 1;
            const int b4 = (idx >> 3) & 1, b5 = (idx >> 4) & 1, b6 = (idx >> 5) & 1;
            const uint32_t v = kS[j][2 * b1 + b6][8 * b2 + 4 * b3 + 2 * b4 + b5];
            const uint32_t sOut = v << (4 * j);
            uint32_t pOut = 0;
            for (int out = 0; out < 32; ++out) {
                if ((sOut >> (kP[out] - 1)) & 1)
                    pOut |= uint32_t{1} << out;
            }
            r.t[j][idx] = RotateLeft(pOut, 1);
        }
    }
    return r;
}

constexpr SpTables kSp = MakeSpTables();

// f(R, K) on a half rotated left by one bit (t = R rotated). E makes group j
// (from 0) of the bits R[4j-1] .. R[4j+4] (0-based, modulo 32), which are
// bits 4j .. 4j+5 of t: the even groups sit at bits 0, 8, 16, 24 of t and
// the odd ones at the same places of t rotated right by four more.
inline uint32_t F(uint32_t t, const uint32_t k[2])
{
    const uint32_t even = t ^ k[0];
    const uint32_t odd = RotateRight(t, 4) ^ k[1];
    return kSp.t[0][even & 0x3F] ^ kSp.t[2][(even >> 8) & 0x3F] ^ kSp.t[4][(even >> 16) & 0x3F] ^
        kSp.t[6][(even >> 24) & 0x3F] ^ kSp.t[1][odd & 0x3F] ^ kSp.t[3][(odd >> 8) & 0x3F] ^
        kSp.t[5][(odd >> 16) & 0x3F] ^ kSp.t[7][(odd >> 24) & 0x3F];
}

// The 16 rounds on the (rotated) halves. Two rounds per step keep the
// halves in place; after an even number of rounds L and R are in their own
// variables again, so no exchange happens before IP^-1.
inline void Rounds(uint32_t& l, uint32_t& r, const uint32_t (*ks)[2], bool decrypt)
{
    if (!decrypt) {
        for (int i = 0; i < 16; i += 2) {
            l ^= F(r, ks[i]);
            r ^= F(l, ks[i + 1]);
        }
    } else {
        for (int i = 15; i > 0; i -= 2) {
            r ^= F(l, ks[i]);
            l ^= F(r, ks[i - 1]);
        }
    }
}

inline uint32_t Load32(const uint8_t* p)
{
    return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

inline void Store32(uint8_t* p, uint32_t x)
{
    p[0] = static_cast<uint8_t>(x);
    p[1] = static_cast<uint8_t>(x >> 8);
    p[2] = static_cast<uint8_t>(x >> 16);
    p[3] = static_cast<uint8_t>(x >> 24);
}

void BuildSchedule(const uint8_t key[8], uint32_t (*ks)[2])
{
    const uint64_t cd = Permute(kPC1Tables, Load32(key), Load32(key + 4));
    uint32_t c = static_cast<uint32_t>(cd & 0x0FFFFFFF);
    uint32_t d = static_cast<uint32_t>((cd >> 28) & 0x0FFFFFFF);
    for (int round = 0; round < 16; ++round) {
        // Towards bit 1 is towards the low end in this numbering.
        const int s = kShifts[round];
        c = ((c >> s) | (c << (28 - s))) & 0x0FFFFFFF;
        d = ((d >> s) | (d << (28 - s))) & 0x0FFFFFFF;
        const uint64_t sub = Permute(kPC2Tables, c | (d << 28), d >> 4);
        ks[round][0] = 0;
        ks[round][1] = 0;
        for (int j = 0; j < 8; ++j) {
            const uint32_t group = static_cast<uint32_t>((sub >> (6 * j)) & 0x3F);
            ks[round][j % 2] |= group << (8 * (j / 2));
        }
    }
}

// Zeroes memory through volatile stores, which the compiler may not drop
// even when the memory is never read again.
void Wipe(void* p, size_t size)
{
    volatile uint8_t* bytes = static_cast<volatile uint8_t*>(p);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = 0;
}

}  // namespace

CDesCipher::~CDesCipher()
{
    Wipe(this, sizeof *this);
}

void CDesCipher::SetKey(const uint8_t* key, int32_t keyLength)
{
    uint8_t buffer[16] = {};
    const int32_t n = keyLength < 0 ? 0 : (keyLength > 16 ? 16 : keyLength);
    std::memcpy(buffer, key, static_cast<size_t>(n));
    BuildSchedule(buffer, m_k1);
    m_triple = keyLength >= 9;
    if (m_triple)
        BuildSchedule(buffer + 8, m_k2);
    Wipe(buffer, sizeof buffer);
}

void CDesCipher::CryptBlock(uint8_t block[8], bool decrypt) const
{
    const uint64_t x = Permute(kIPTables, Load32(block), Load32(block + 4));
    uint32_t l = RotateLeft(static_cast<uint32_t>(x), 1);
    uint32_t r = RotateLeft(static_cast<uint32_t>(x >> 32), 1);
    Rounds(l, r, m_k1, decrypt);
    if (m_triple) {
        // IP^-1 followed by IP cancels, so the three passes chain directly.
        Rounds(l, r, m_k2, !decrypt);
        Rounds(l, r, m_k1, decrypt);
    }
    l = RotateRight(l, 1);
    r = RotateRight(r, 1);
    const uint64_t y = Permute(kFPTables, l, r);
    Store32(block, static_cast<uint32_t>(y));
    Store32(block + 4, static_cast<uint32_t>(y >> 32));
}

bool CDesCipher::Crypt(uint8_t* out, const uint8_t* in, int32_t length, const uint8_t* key,
                       int32_t keyLength, bool decrypt)
{
    if (out == nullptr || in == nullptr || key == nullptr || length <= 0)
        return false;
    SetKey(key, keyLength);
    // Counted in 64 bits: rounding the largest lengths up would overflow.
    for (int64_t pos = 0; pos < length; pos += 8) {
        uint8_t block[8] = {};
        const int64_t n = length - pos < 8 ? length - pos : 8;
        std::memcpy(block, in + pos, static_cast<size_t>(n));
        CryptBlock(block, decrypt);
        std::memcpy(out + pos, block, 8);
    }
    return true;
}

bool DesCrypt(uint8_t* out, const uint8_t* in, int32_t length, const uint8_t* key,
              int32_t keyLength, bool decrypt)
{
    CDesCipher cipher;
    return cipher.Crypt(out, in, length, key, keyLength, decrypt);
}

bool RunDesCipher(uint8_t* out, const uint8_t* in, int32_t length, const uint8_t* key,
                  int32_t keyLength, bool decrypt)
{
    CDesCipher cipher;
    return cipher.Crypt(out, in, length, key, keyLength, decrypt);
}
