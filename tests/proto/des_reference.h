// A deliberately plain DES for the tests: one array element per bit, the
// FIPS 46 tables used as printed, and the three points where the platform's
// variant departs from FIPS 46 as switches. It shares nothing with the
// cipher under test, so agreement between the two means something.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace desref {

// The switches are independent, so a test can turn one at a time and see its effect. lsbFirstBits
// is read in Block, which applies it to key, input and output alike; the other two act inside F
// and BlockBits. kPlatform and kFips differ in all three fields.
struct Rules {
    bool lsbFirstBits;    // bit 1 is the least significant bit of byte 0
    bool sboxLsbFirst;    // S-box value bit 0 goes to the first output bit
    bool exchangeHalves;  // R16 L16 (FIPS) rather than L16 R16 before IP^-1
};

constexpr Rules kPlatform = {true, true, false};
constexpr Rules kFips = {false, false, true};

namespace tables {

const int IP[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
// Inverse of IP, which is what lets two runs cancel out: IP[0] = 58 moves bit 58 to place 1, and
// FP[57] = 1 moves place 1 back to 58.
const int FP[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};
const int E[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                   12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                   22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
const int P[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                   2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
// Takes 56 of the 64 key bits: bits 8, 16 and so on to 64 do not occur here, so they cannot
// influence a subkey. With lsbFirstBits bit 8 is the 0x80 bit of byte 0, otherwise the 0x01 bit.
const int PC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
                     35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
                     46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
const int PC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                     26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                     51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
// The rotations add up to 28, the length of a half, so after the sixteenth round C and D are back
// where PC1 left them.
const int SHIFTS[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
// Each box is four rows of 16 laid end to end; F finds a value at 16 * row + column.
const int S[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8, 3, 10, 6, 12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5, 3, 8,  4, 1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2, 4, 9,  1, 7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4, 9,  7,  2, 13, 12, 0,  5,  10, 3,  13, 4,  7, 15, 2,
     8,  14, 12, 0,  1,  10, 6,  9, 11, 5,  0, 14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,
     9,  3,  2,  15, 13, 8,  10, 1, 3,  15, 4, 2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7, 11, 4,  2,  8,  13, 7, 0,  9, 3, 4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6, 4,  9,  8,  15, 3,  0, 11, 1, 2, 12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7, 4,  15, 14, 3,  11, 5, 2,  12},
    {7, 13, 14, 3, 0, 6,  9, 10, 1,  2, 8,  5, 11, 12, 4,  15, 13, 8,  11, 5, 6, 15,
     0, 3,  4,  7, 2, 12, 1, 10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3, 14,
     5, 2,  8,  4, 3, 15, 0, 6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4, 1,  7,  10, 11, 6, 8, 5,  3, 15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5, 0,  15, 10, 3,  9, 8, 6,  4, 2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0, 14, 11, 8,  12, 7, 1, 14, 2, 13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6, 8,  0, 13, 3,  4,  14, 7,  5, 11, 10, 15, 4, 2, 7, 12,
     9,  5,  6,  1,  13, 14, 0, 11, 3, 8,  9,  14, 15, 5,  2, 8,  12, 3,  7, 0, 4, 10,
     1,  13, 11, 6,  4,  3,  2, 12, 9, 5,  15, 10, 11, 14, 1, 7,  6,  0,  8, 13},
    {4, 11, 2,  14, 15, 0,  8,  13, 3, 12, 9,  7, 5,  10, 6,  1,  13, 0,  11, 7,  4, 9,
     1, 10, 14, 3,  5,  12, 2,  15, 8, 6,  1,  4, 11, 13, 12, 3,  7,  14, 10, 15, 6, 8,
     0, 5,  9,  2,  6,  11, 13, 8,  1, 4,  10, 7, 9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2, 8,  4, 6, 15, 11, 1,  10, 9,  3, 14, 5,  0,  12, 7,  1,  15, 13, 8, 10, 3,
     7,  4, 12, 5, 6, 11, 0,  14, 9,  2,  7, 11, 4,  1,  9,  12, 14, 2,  0,  6, 10, 13,
     15, 3, 5,  8, 2, 1,  14, 7,  4,  10, 8, 13, 15, 12, 9,  0,  3,  5,  6,  11}};

}  // namespace tables

// Bit strings: element [p - 1] holds bit p.
typedef std::vector<int> Bits;

// Bit p is taken from byte (p - 1) / 8; the flag decides from which end of it. A first byte of
// 0x01 sets bit 1 when lsbFirst is true and bit 8 when it is false.
inline Bits BytesToBits(const uint8_t* bytes, int count, bool lsbFirst)
{
    Bits bits(8 * count);
    for (int p = 1; p <= 8 * count; ++p) {
        const int byte = (p - 1) / 8, n = (p - 1) % 8;
        bits[p - 1] = (bytes[byte] >> (lsbFirst ? n : 7 - n)) & 1;
    }
    return bits;
}

inline void BitsToBytes(const Bits& bits, uint8_t* bytes, bool lsbFirst)
{
    // The loop below only sets bits, so the bytes must start at zero. The size has to be a
    // multiple of 8, since size / 8 bytes are cleared here.
    std::memset(bytes, 0, bits.size() / 8);
    for (size_t p = 1; p <= bits.size(); ++p) {
        const size_t byte = (p - 1) / 8, n = (p - 1) % 8;
        if (bits[p - 1])
            bytes[byte] |= static_cast<uint8_t>(1u << (lsbFirst ? n : 7 - n));
    }
}

// Table entries count from 1, hence the - 1. n is the length of the table and of the result, not
// of the input: E turns 32 bits into 48 by repeating some, PC2 turns 56 into 48 by leaving some
// out.
inline Bits Permute(const Bits& in, const int* table, int n)
{
    Bits out(n);
    for (int i = 0; i < n; ++i)
        out[i] = in[table[i] - 1];
    return out;
}

inline Bits Concat(const Bits& a, const Bits& b)
{
    Bits r = a;
    r.insert(r.end(), b.begin(), b.end());
    return r;
}

inline Bits Slice(const Bits& a, int from, int count)
{
    return Bits(a.begin() + from, a.begin() + from + count);
}

inline std::array<Bits, 16> Schedule(const Bits& key64)
{
    const Bits cd = Permute(key64, tables::PC1, 56);
    Bits c = Slice(cd, 0, 28), d = Slice(cd, 28, 28);
    std::array<Bits, 16> subkeys;
    for (int i = 0; i < 16; ++i) {
        for (int s = 0; s < tables::SHIFTS[i]; ++s) {
            // Left, towards bit 1: the first bit moves to the end.
            c = Concat(Slice(c, 1, 27), Slice(c, 0, 1));
            d = Concat(Slice(d, 1, 27), Slice(d, 0, 1));
        }
        // The rotations carry over from round to round, so subkey i depends on the shifts of all
        // rounds before it; PC2 reads the halves without altering them.
        subkeys[i] = Permute(Concat(c, d), tables::PC2, 48);
    }
    return subkeys;
}

inline Bits F(const Bits& r, const Bits& k, const Rules& rules)
{
    Bits x = Permute(r, tables::E, 48);
    for (int i = 0; i < 48; ++i)
        x[i] ^= k[i];
    Bits out(32);
    for (int j = 0; j < 8; ++j) {
        const int* b = &x[6 * j];
        // The outer two of the six bits choose the row, the inner four the column: 1 0 1 1 0 1
        // gives row 3, column 6, so entry 54 of the box, which is 1 in the first box.
        const int row = 2 * b[0] + b[5];
        const int col = 8 * b[1] + 4 * b[2] + 2 * b[3] + b[4];
        const int v = tables::S[j][16 * row + col];
        // For v = 14, binary 1110, the platform's order writes 0 1 1 1 and the FIPS order 1 1 1 0.
        for (int m = 0; m < 4; ++m)
            out[4 * j + m] = rules.sboxLsbFirst ? (v >> m) & 1 : (v >> (3 - m)) & 1;
    }
    return Permute(out, tables::P, 32);
}

inline Bits Xor(const Bits& a, const Bits& b)
{
    Bits r(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        r[i] = a[i] ^ b[i];
    return r;
}

// One block on bit strings: 64 key bits, 64 data bits in, 64 out.
inline Bits BlockBits(const Bits& key64, const Bits& in64, bool decrypt, const Rules& rules)
{
    const std::array<Bits, 16> k = Schedule(key64);
    const Bits x = Permute(in64, tables::IP, 64);
    Bits l = Slice(x, 0, 32), r = Slice(x, 32, 32);
    if (rules.exchangeHalves) {
        // FIPS 46: deciphering is enciphering with the subkeys reversed.
        for (int i = 0; i < 16; ++i) {
            const Bits newR = Xor(l, F(r, k[decrypt ? 15 - i : i], rules));
            l = r;
            r = newR;
        }
        return Permute(Concat(r, l), tables::FP, 64);
    }
    // Without the final exchange, reversed subkeys alone would not undo the rounds, so deciphering
    // below steps back with the roles of the halves swapped: L16 is R15, and R16 xor F(L16, K16)
    // gives L15.
    if (!decrypt) {
        for (int i = 0; i < 16; ++i) {
            const Bits newR = Xor(l, F(r, k[i], rules));
            l = r;
            r = newR;
        }
    } else {
        for (int i = 15; i >= 0; --i) {
            const Bits newL = Xor(r, F(l, k[i], rules));
            r = l;
            l = newL;
        }
    }
    return Permute(Concat(l, r), tables::FP, 64);
}

inline void Block(const uint8_t key[8], const uint8_t in[8], uint8_t out[8], bool decrypt,
                  const Rules& rules)
{
    // The whole result is held as bits before out is written, so in and out may be the same
    // buffer; Crypt relies on that.
    const Bits result = BlockBits(BytesToBits(key, 8, rules.lsbFirstBits),
                                  BytesToBits(in, 8, rules.lsbFirstBits), decrypt, rules);
    BitsToBytes(result, out, rules.lsbFirstBits);
}

// A whole call: the key taken into 16 zero bytes, single DES below 9 key
// bytes, EDE with K1, K2, K1 from 9 on; ECB over zero-padded blocks.
inline std::vector<uint8_t> Crypt(const std::vector<uint8_t>& data, const uint8_t* key,
                                  int keyLength, bool decrypt, const Rules& rules = kPlatform)
{
    uint8_t k[16] = {};
    // A zero or negative length copies nothing and leaves the zero key; bytes past the sixteenth
    // are dropped.
    for (int i = 0; i < keyLength && i < 16; ++i)
        k[i] = key[i];
    std::vector<uint8_t> out = data;
    out.resize((data.size() + 7) / 8 * 8, 0);
    for (size_t pos = 0; pos < out.size(); pos += 8) {
        uint8_t* b = &out[pos];
        if (keyLength < 9) {
            Block(k, b, b, decrypt, rules);
        } else {
            // The same three lines serve both directions: K1, K2, K1 reads the same backwards, so
            // turning round the three flags gives the inverse, D E D for E D E.
            Block(k, b, b, decrypt, rules);
            Block(k + 8, b, b, !decrypt, rules);
            Block(k, b, b, decrypt, rules);
        }
    }
    return out;
}

}  // namespace desref
