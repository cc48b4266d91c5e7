// The two constant tables that turn the rendezvous block's random value into
// the keys of a keyed game channel. The lobby and every game client build the
// same keys from them: the lobby's send key (the game's receive key) is the
// random value plus kGameKeyTableLobbyToGame byte by byte, modulo 256; the
// lobby's receive key (the game's send key) uses kGameKeyTableGameToLobby.
#pragma once

#include <cstdint>

constexpr int kGameKeySize = 16;

constexpr uint8_t kGameKeyTableLobbyToGame[kGameKeySize] = {
    0x3A, 0xC5, 0x17, 0x8E, 0x62, 0xF1, 0x09, 0xB4, 0x5D, 0x20, 0xE7, 0x93, 0x4B, 0xD8, 0x76, 0x1F,
};

constexpr uint8_t kGameKeyTableGameToLobby[kGameKeySize] = {
    0xA9, 0x14, 0x6F, 0xD2, 0x38, 0x8B, 0xE5, 0x51, 0xC0, 0x7A, 0x2D, 0x9E, 0x03, 0xB6, 0x44, 0xF8,
};

// key[i] = seed[i] + table[i] (mod 256).
inline void DeriveGameKey(uint8_t key[kGameKeySize], const uint8_t seed[kGameKeySize],
                          const uint8_t table[kGameKeySize])
{
    for (int i = 0; i < kGameKeySize; ++i)
        key[i] = static_cast<uint8_t>(seed[i] + table[i]);
}
