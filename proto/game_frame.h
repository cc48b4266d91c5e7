// Frames of the game channel, plain and keyed, and the small result codes
// the channel, its frames and the game link share. No window or socket
// headers: the lobby and the game clients build and read frames with these.
//
// Plain frame: u16 total (= payload + 4), u16 id, payload.
// Keyed frame: u16 total (= cipher + 6), u16 check, u16 plain length
// (= payload + 2), cipher block: {u16 id, payload} zero-padded to a multiple
// of 8 and enciphered with two-key triple DES under the direction's key.
#pragma once

#include <cstdint>

#include "proto/game_keys.h"

// Results of the channel (not LR_ codes).
enum : int {
    GCR_OK = 0,
    GCR_NO_PROGRAM = 1,  // the program file does not exist
    GCR_SOCKET = 2,      // socket error, time-out of a send, or a bad frame
    GCR_PROCESS = 3,     // the process could not be created or ended before connecting
    GCR_RENDEZVOUS = 4,  // rendezvous block, resume, thread or event failure
    GCR_STOPPED = 5,     // the caller's keep-going callback ended the wait
    GCR_TIMEOUT = 6,     // the time limit passed
    GCR_NO_MEMORY = 7,
    GCR_CIPHER = -1,  // the cipher failed, or the payload cannot be framed
};
constexpr int GCR_BAD_FRAME = GCR_SOCKET;

constexpr uint32_t kPlainHeaderSize = 4;
constexpr uint32_t kKeyedHeaderSize = 6;

// RFC 1071 Internet checksum over `data` read as 16-bit little-endian words
// (an odd last byte is the low byte of a word whose high byte is 0).
uint16_t GameFrameChecksum(const uint8_t* data, uint32_t length);

// The keyed frame's check word.
uint16_t GameFrameCheck(const uint8_t* cipher, uint32_t cipherLength, uint16_t plainLength,
                        uint8_t keyFirstByte);

// Total frame length for a payload of `payloadLength` bytes.
uint32_t GameFrameLength(uint32_t payloadLength, bool keyed);

// Builds one frame into a new array (released with delete[]). Keyed frames
// are enciphered under a copy of `key`; the caller advances its key's first
// byte once the frame has been sent. Returns GCR_OK, GCR_NO_MEMORY, or
// GCR_CIPHER (cipher failure or a payload above kGameMaxPayload).
int BuildGameFrame(bool keyed, const uint8_t key[kGameKeySize], uint16_t id, const void* payload,
                   uint32_t payloadLength, uint8_t** frame, uint32_t* frameLength);

// Checks and opens one whole frame of `total` bytes in place (keyed frames
// are deciphered inside `frame`). On success *payload points into `frame`.
// Returns GCR_OK or GCR_BAD_FRAME; the caller advances its receive key's
// first byte after a good keyed frame.
int ParseGameFrame(bool keyed, const uint8_t key[kGameKeySize], uint8_t* frame, uint32_t total,
                   uint16_t* id, const uint8_t** payload, uint16_t* payloadLength);
