/*
 * Builds and reads the three messages of an NTLM exchange as byte arrays, with no I/O. The caller
 * sends the Negotiate message, passes the decoded reply to NtlmReadChallenge, and gives the 8
 * bytes found there to NtlmBuildAuthenticate. That function hashes the password, turns hash and
 * challenge into the response, and lays out the final message. Numbers are written by the Put
 * helpers as little-endian, whatever the host.
 */
#include "updater/net/ntlm_message.h"

#include <cstring>

#include "updater/net/des_std.h"
#include "updater/net/md4.h"

namespace {

const uint8_t kSignature[8] = {'N', 'T', 'L', 'M', 'S', 'S', 'P', 0};

void Put16(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* at, uint32_t value)
{
    Put16(at, value);
    Put16(at + 2, value >> 16);
}

// A security buffer field: u16 length, u16 maximum length, u32 offset.
void PutField(uint8_t* at, uint32_t length, uint32_t offset)
{
    Put16(at, length);
    Put16(at + 2, length);
    Put32(at + 4, offset);
}

void Wipe(void* data, size_t length)
{
    volatile uint8_t* bytes = static_cast<volatile uint8_t*>(data);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = 0;
}

}  // namespace

void NtlmBuildNegotiate(uint8_t message[NTLM_NEGOTIATE_LENGTH])
{
    std::memset(message, 0, NTLM_NEGOTIATE_LENGTH);
    std::memcpy(message, kSignature, 8);
    Put32(message + 8, 1);
    Put32(message + 12, NTLM_NEGOTIATE_FLAGS);
}

bool NtlmReadChallenge(const uint8_t* message, size_t length, uint8_t challenge[8])
{
    // The challenge occupies bytes 24 to 31, so 32 bytes is the least that can be read; the check
    // also covers the signature and type reads.
    if (length < 32 || std::memcmp(message, kSignature, 8) != 0)
        return false;
    uint32_t type = message[8] | (message[9] << 8) | (message[10] << 16) |
        (static_cast<uint32_t>(message[11]) << 24);
    if (type != 2)
        return false;
    std::memcpy(challenge, message + 24, 8);
    return true;
}

void NtlmPasswordHash(const uint16_t* password, size_t characters, uint8_t hash[16])
{
    std::vector<uint8_t> bytes(characters * 2);
    for (size_t i = 0; i < characters; ++i)
        Put16(&bytes[2 * i], password[i]);
    Md4Digest(bytes.data(), bytes.size(), hash);
    Wipe(bytes.data(), bytes.size());
}

void NtlmResponseFromHash(const uint8_t hash[16], const uint8_t challenge[8],
                          uint8_t response[NTLM_RESPONSE_LENGTH])
{
    // Three 7-byte key parts need 21 bytes. The last part starts at 14, so it holds two hash bytes
    // and five zeros.
    uint8_t padded[21] = {};
    std::memcpy(padded, hash, 16);
    for (int part = 0; part < 3; ++part) {
        uint8_t key[8];
        DesStdSpreadKey(padded + 7 * part, key);
        // Each part encrypts the same challenge into its own 8 bytes, filling the 24-byte
        // response.
        DesStdEncryptBlock(key, challenge, response + 8 * part);
        Wipe(key, sizeof key);
    }
    Wipe(padded, sizeof padded);
}

std::vector<uint8_t> NtlmBuildAuthenticate(const uint16_t* user, size_t userCharacters,
                                           const uint16_t* password, size_t passwordCharacters,
                                           const uint8_t challenge[8])
{
    uint8_t hash[16];
    uint8_t ntResponse[NTLM_RESPONSE_LENGTH];
    NtlmPasswordHash(password, passwordCharacters, hash);
    NtlmResponseFromHash(hash, challenge, ntResponse);
    Wipe(hash, sizeof hash);

    const uint32_t userLength = static_cast<uint32_t>(userCharacters * 2);
    const uint32_t userOffset = NTLM_AUTHENTICATE_HEADER;
    // The payload follows the header without gaps. A three-character user name takes 6 bytes, so
    // the LM field is at 70, the NT field at 94 and the total is 118.
    const uint32_t lmOffset = userOffset + userLength;
    const uint32_t ntOffset = lmOffset + NTLM_RESPONSE_LENGTH;
    const uint32_t total = ntOffset + NTLM_RESPONSE_LENGTH;

    std::vector<uint8_t> message(total, 0);
    uint8_t* m = message.data();
    std::memcpy(m, kSignature, 8);
    Put32(m + 8, 3);
    PutField(m + 12, NTLM_RESPONSE_LENGTH, lmOffset);
    PutField(m + 20, NTLM_RESPONSE_LENGTH, ntOffset);
    // The domain, workstation and session key fields are empty: their length is zero, but their
    // offsets still point inside the message or at its end.
    PutField(m + 28, 0, userOffset);
    PutField(m + 36, userLength, userOffset);
    PutField(m + 44, 0, lmOffset);
    PutField(m + 52, 0, total);
    Put32(m + 60, NTLM_AUTHENTICATE_FLAGS);
    for (size_t i = 0; i < userCharacters; ++i)
        Put16(m + userOffset + 2 * i, user[i]);
    std::memcpy(m + lmOffset, ntResponse, NTLM_RESPONSE_LENGTH);
    std::memcpy(m + ntOffset, ntResponse, NTLM_RESPONSE_LENGTH);
    Wipe(ntResponse, sizeof ntResponse);
    return message;
}
