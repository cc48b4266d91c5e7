// Standard DES (FIPS 46-3), single block, electronic code book. Used only by
// the NTLM responses; independent of any other DES variant in the tree.
#pragma once

#include <cstdint>

// Encrypts one 8-byte block with a 64-bit key (eight bytes, parity bits
// ignored).
void DesStdEncryptBlock(const uint8_t key[8], const uint8_t in[8], uint8_t out[8]);

// Spreads a 56-bit key given as 7 bytes over 8 bytes, seven key bits per byte
// in the high bits and the low (parity) bit 0.
void DesStdSpreadKey(const uint8_t key7[7], uint8_t key8[8]);
