// DES and two-key triple DES in ECB mode, with the platform's bit order:
// bits numbered from the least significant bit of each byte, S-box outputs
// written least significant bit first, and no exchange of the halves before
// the final permutation. Stored passwords, the keyed game channel and the
// login token all depend on exactly this variant.
#pragma once

#include <cstdint>

// Enciphers or deciphers `length` bytes, rounded up to whole 8-byte blocks
// (the input is zero-padded; `out` must hold ((length + 7) / 8) * 8 bytes and
// may equal `in`). A key of 9 or more bytes selects triple DES (K1 = bytes
// 0-7, K2 = bytes 8-15, zero-padded; bytes past 16 are not read); a shorter
// one single DES, and a key length of 0 or less the all-zero key. Returns
// false and writes nothing for null pointers or a length of 0 or less.
bool DesCrypt(uint8_t* out, const uint8_t* in, int32_t length, const uint8_t* key,
              int32_t keyLength, bool decrypt);

// The same operation with its state in the object; one object per use.
class CDesCipher {
public:
    // Wipes the round keys, so that no key schedule is left behind in
    // released memory.
    ~CDesCipher();

    bool Crypt(uint8_t* out, const uint8_t* in, int32_t length, const uint8_t* key,
               int32_t keyLength, bool decrypt);

private:
    // A 48-bit round key as its eight 6-bit groups, one per S-box: word 0
    // holds the groups of S-boxes 1, 3, 5, 7 and word 1 those of 2, 4, 6, 8,
    // at bits 0, 8, 16 and 24, each group's first bit lowest.
    typedef uint32_t RoundKey[2];

    void SetKey(const uint8_t* key, int32_t keyLength);
    void CryptBlock(uint8_t block[8], bool decrypt) const;

    RoundKey m_k1[16] = {};
    RoundKey m_k2[16] = {};
    bool m_triple = false;
};

// Makes a CDesCipher and runs Crypt once.
bool RunDesCipher(uint8_t* out, const uint8_t* in, int32_t length, const uint8_t* key,
                  int32_t keyLength, bool decrypt);
