// The compact byte form of the codec messages (game to lobby 0x201-0x208,
// lobby to game 0x2001-0x200C): fields one after another, little-endian,
// texts without their padding, lists with their elements. Used the same way
// by the lobby and by game clients. No window headers.
#pragma once

#include <cstdint>

// Encodes the record of message `id` into a new byte array (array new,
// released by the caller with delete[]). 0, or -1 for an unknown id, an
// encoding above 32768 bytes, a list whose array is missing, or no memory.
int EncodeGameMessage(uint16_t id, const void* record, uint8_t** out, uint16_t* length);

// Decodes the bytes of message `id` into a new zeroed record owned by the
// caller (released with FreeGameMessage). 0, or -1 for a length below 2, an
// unknown id, a field or count that runs past the bytes received, a text over
// its limit or without its end, or no memory; nothing is returned on failure.
// With a null `out` only the length is checked. GM_GET_ROOM_NAMES has no
// record: *out becomes null.
int DecodeGameMessage(uint16_t id, const uint8_t* bytes, uint16_t length, void** out);

// Frees a decoded record and the arrays the decoder made for it.
void FreeGameMessage(uint16_t id, void* record);
