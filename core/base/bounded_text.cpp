#include "core/base/bounded_text.h"

#include <cstring>

namespace {

bool IsLeadByte(unsigned char c)
{
    return c >= 0x81 && c <= 0xFE;
}

bool IsTrailByte(unsigned char c)
{
    return c >= 0x40 && c <= 0xFE && c != 0x7F;
}

// Bytes of text kept when at most `limit` fit: up to the terminator, cut
// before a character that would not fit, and without a lead byte that ends
// the kept bytes. Reads at most `limit` bytes.
size_t BoundedTextLength(const char* text, size_t limit)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    size_t n = 0;
    while (n < limit && p[n] != 0) {
        if (!IsLeadByte(p[n])) {
            ++n;
            continue;
        }
        // A lead byte as the last byte that fits is either half a character
        // or a lone lead byte: neither may end the copy.
        if (n + 1 >= limit || p[n + 1] == 0)
            break;
        n += IsTrailByte(p[n + 1]) ? 2 : 1;
    }
    return n;
}

}  // namespace

void CopyBoundedText(char* dst, size_t dstSize, const void* src, size_t srcSize)
{
    if (dstSize == 0)
        return;
    const size_t limit = srcSize < dstSize - 1 ? srcSize : dstSize - 1;
    const size_t n = BoundedTextLength(static_cast<const char*>(src), limit);
    memcpy(dst, src, n);
    memset(dst + n, 0, dstSize - n);
}
