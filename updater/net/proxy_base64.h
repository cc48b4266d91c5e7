// Base64 with the standard alphabet and "=" padding, for proxy credentials
// and NTLM messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

std::string Base64Encode(const void* data, size_t length);

// Decodes text up to its end or the first character outside the alphabet
// (padding included). False when the text is not whole groups of four.
bool Base64Decode(const char* text, size_t length, std::vector<uint8_t>& out);
