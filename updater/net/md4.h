// MD4 message digest (RFC 1320), for the NTLM password hash.
#pragma once

#include <cstddef>
#include <cstdint>

void Md4Digest(const void* data, size_t length, uint8_t digest[16]);
