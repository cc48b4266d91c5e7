/*
 * Wraps a message id and payload into one frame of the game channel and opens received frames
 * again. Both directions share GameFrameCheck, which covers the enciphered bytes, so a keyed frame
 * is enciphered before its check is computed and checked before it is deciphered. Nothing is
 * remembered between calls: the key is passed in each time, and its first byte must match on both
 * sides for a frame to be accepted.
 */
#include "proto/game_frame.h"

#include <cstring>
#include <new>

#include "proto/des.h"
#include "proto/game_protocol.h"

namespace {

uint16_t ReadU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void WriteU16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

uint32_t CipherLength(uint32_t plainLength)
{
    // Rounds up to whole DES blocks: 12 gives 19 & ~7 = 16, and 16 stays 16.
    return (plainLength + 7) & ~7u;
}

}  // namespace

uint16_t GameFrameChecksum(const uint8_t* data, uint32_t length)
{
    uint32_t sum = 0;
    uint32_t i = 0;
    for (; i + 1 < length; i += 2)
        sum += ReadU16(data + i);
    if (i < length)
        sum += data[i];
    // Adds the carries above bit 15 back in. One fold can leave a new carry, hence the second:
    // 0x1FFFF folds to 0x10000 and then to 1. The bytes 01 02 03 sum to 0x0201 + 0x03 = 0x0204,
    // and the result is 0xFDFB.
    sum = (sum >> 16) + (sum & 0xFFFF);
    sum = (sum >> 16) + (sum & 0xFFFF);
    return static_cast<uint16_t>(~sum);
}

uint16_t GameFrameCheck(const uint8_t* cipher, uint32_t cipherLength, uint16_t plainLength,
                        uint8_t keyFirstByte)
{
    // The sum wraps at 16 bits: 0xFFF0 + 0x000A + 0x20 gives 0x001A.
    return static_cast<uint16_t>(GameFrameChecksum(cipher, cipherLength) + plainLength +
                                 keyFirstByte);
}

uint32_t GameFrameLength(uint32_t payloadLength, bool keyed)
{
    if (!keyed)
        return payloadLength + kPlainHeaderSize;
    // The id is enciphered with the payload, hence the 2. Ten payload bytes make 12, padded to 16,
    // and a frame of 22; the same payload in a plain frame takes 14.
    return CipherLength(payloadLength + 2) + kKeyedHeaderSize;
}

int BuildGameFrame(bool keyed, const uint8_t key[kGameKeySize], uint16_t id, const void* payload,
                   uint32_t payloadLength, uint8_t** frame, uint32_t* frameLength)
{
    *frame = nullptr;
    *frameLength = 0;
    if (payloadLength > kGameMaxPayload || (payloadLength > 0 && payload == nullptr))
        return GCR_CIPHER;
    const uint32_t total = GameFrameLength(payloadLength, keyed);
    uint8_t* out = new (std::nothrow) uint8_t[total];
    if (!out)
        return GCR_NO_MEMORY;
    // Also supplies the zero padding behind the payload in the last cipher block.
    memset(out, 0, total);
    // The largest payload gives a keyed total of 32782, so the length always fits the 16-bit
    // field.
    WriteU16(out, static_cast<uint16_t>(total));
    if (!keyed) {
        WriteU16(out + 2, id);
        if (payloadLength)
            memcpy(out + 4, payload, payloadLength);
    } else {
        const uint16_t plainLength = static_cast<uint16_t>(payloadLength + 2);
        const uint32_t cipherLength = total - kKeyedHeaderSize;
        uint8_t* block = out + kKeyedHeaderSize;
        WriteU16(block, id);
        if (payloadLength)
            memcpy(block + 2, payload, payloadLength);
        uint8_t keyCopy[kGameKeySize];
        memcpy(keyCopy, key, kGameKeySize);
        CDesCipher cipher;
        if (!cipher.Crypt(block, block, static_cast<int32_t>(cipherLength), keyCopy, kGameKeySize,
                          false)) {
            delete[] out;
            return GCR_CIPHER;
        }
        WriteU16(out + 2, GameFrameCheck(block, cipherLength, plainLength, key[0]));
        WriteU16(out + 4, plainLength);
    }
    *frame = out;
    *frameLength = total;
    return GCR_OK;
}

int ParseGameFrame(bool keyed, const uint8_t key[kGameKeySize], uint8_t* frame, uint32_t total,
                   uint16_t* id, const uint8_t** payload, uint16_t* payloadLength)
{
    *id = 0;
    *payload = nullptr;
    *payloadLength = 0;
    // The size test comes first because reading the length field needs two bytes.
    if (total < 2 || total > kGameMaxFrame || ReadU16(frame) != total)
        return GCR_BAD_FRAME;
    uint32_t length;
    const uint8_t* body;
    if (!keyed) {
        if (total < kPlainHeaderSize)
            return GCR_BAD_FRAME;
        *id = ReadU16(frame + 2);
        body = frame + kPlainHeaderSize;
        length = total - kPlainHeaderSize;
    } else {
        if (total < kKeyedHeaderSize + 1)
            return GCR_BAD_FRAME;
        const uint16_t check = ReadU16(frame + 2);
        const uint16_t plainLength = ReadU16(frame + 4);
        uint8_t* block = frame + kKeyedHeaderSize;
        const uint32_t cipherLength = total - kKeyedHeaderSize;
        // A cipher block that is not whole DES blocks would make the cipher
        // write past the frame: refuse it before deciphering.
        if (cipherLength % 8 != 0)
            return GCR_BAD_FRAME;
        if (check != GameFrameCheck(block, cipherLength, plainLength, key[0]))
            return GCR_BAD_FRAME;
        // The lower bound is tested first so that plainLength - 2u cannot wrap. The upper one
        // keeps the payload inside the deciphered block.
        if (plainLength < 2 || plainLength > cipherLength || plainLength - 2u > kGameMaxPayload)
            return GCR_BAD_FRAME;
        uint8_t keyCopy[kGameKeySize];
        memcpy(keyCopy, key, kGameKeySize);
        CDesCipher cipher;
        if (!cipher.Crypt(block, block, static_cast<int32_t>(cipherLength), keyCopy, kGameKeySize,
                          true))
            return GCR_BAD_FRAME;
        *id = ReadU16(block);
        body = block + 2;
        length = plainLength - 2u;
    }
    // Matters for plain frames, whose total may reach 65535 and so exceed the payload limit. *id
    // is already set by then, so callers may use the outputs after GCR_OK only.
    if (length > kGameMaxPayload)
        return GCR_BAD_FRAME;
    *payload = body;
    *payloadLength = static_cast<uint16_t>(length);
    return GCR_OK;
}
