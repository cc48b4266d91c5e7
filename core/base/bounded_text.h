// Copies of texts into fixed fields. Texts are code page 936: a double-byte
// character is a lead byte 0x81-0xFE followed by a trail byte 0x40-0xFE
// other than 0x7F. No window code here.
#pragma once

#include <cstddef>

// Copies a text of at most srcSize bytes into dst (dstSize bytes), always
// NUL-terminated, the rest of dst zeroed. The copy takes whole characters
// only: where it has to stop early, or where the source ends, it never ends
// on a lone lead byte. Reads no more than srcSize bytes of src.
void CopyBoundedText(char* dst, size_t dstSize, const void* src, size_t srcSize);
