// NTLM version 1 messages as an HTTP proxy exchanges them: the Negotiate
// message, the server challenge taken from the Challenge message, and the
// Authenticate message with the NT response. Window-free: names and
// passwords come in already converted to UTF-16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint32_t NTLM_NEGOTIATE_FLAGS = 0x0000B203;
constexpr uint32_t NTLM_AUTHENTICATE_FLAGS = 0x00008201;
constexpr size_t NTLM_NEGOTIATE_LENGTH = 32;
constexpr size_t NTLM_AUTHENTICATE_HEADER = 64;
constexpr size_t NTLM_RESPONSE_LENGTH = 24;

// The 32-byte Negotiate message: signature, type 1, the flags, empty domain
// and workstation fields.
void NtlmBuildNegotiate(uint8_t message[NTLM_NEGOTIATE_LENGTH]);

// Takes the 8-byte server challenge at offset 24 of a Challenge message;
// false when the message is too short or not an NTLM type 2 message.
bool NtlmReadChallenge(const uint8_t* message, size_t length, uint8_t challenge[8]);

// The NT hash: MD4 of the password's UTF-16LE bytes.
void NtlmPasswordHash(const uint16_t* password, size_t characters, uint8_t hash[16]);

// A 16-byte hash padded to 21 bytes, as three DES keys over the challenge.
void NtlmResponseFromHash(const uint8_t hash[16], const uint8_t challenge[8],
                          uint8_t response[NTLM_RESPONSE_LENGTH]);

// The Authenticate message: 64-byte header, the UTF-16LE user name at 64,
// then the LM field and the NT field. The LM field carries a copy of the NT
// response (the form clients send when LM responses are off).
std::vector<uint8_t> NtlmBuildAuthenticate(const uint16_t* user, size_t userCharacters,
                                           const uint16_t* password, size_t passwordCharacters,
                                           const uint8_t challenge[8]);
