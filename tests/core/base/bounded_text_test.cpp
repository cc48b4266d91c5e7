// Bounded text copies cut at whole code-page-936 characters.
#include "core/base/bounded_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct CopyCase {
    const char* what;
    // Built with an explicit length where it holds zero bytes, since a plain literal would end at
    // the first one.
    std::string source;  // the source field's bytes, srcSize of them
    size_t dstSize;
    std::string copied;
};

TEST(BoundedText, CopiesWholeCharactersOnly)
{
    // A destination of 4 has room for 3 bytes and the terminator. "ab\xB1\xED" would put only the
    // lead byte in the third place, so the whole character is dropped and "ab" remains;
    // "a\xB1\xED" fills the 3 bytes exactly and is kept.
    const CopyCase cases[] = {
        {"ASCII that fits", std::string("abc\0\0\0", 6), 8, "abc"},
        {"ASCII cut to the destination", "abcdef", 4, "abc"},
        {"double-byte character at the cut", "ab\xB1\xED", 4, "ab"},
        {"cut exactly after a whole character",
         "a\xB1\xED"
         "cd",
         4, "a\xB1\xED"},
        {"two characters of lead-range bytes", "a\xB1\xB1\xB1\xB1", 4, "a\xB1\xB1"},
        {"trail byte that is a backslash",
         "\xD5\x5C"
         "x",
         3, "\xD5\x5C"},
        {"source not terminated", "abcd", 8, "abcd"},
        {"source field ends inside a character", "ab\xB1", 8, "ab"},
        {"lone lead byte before the terminator", std::string("ab\xB1\0z", 5), 8, "ab"},
        {"lone lead byte inside the text stays", "a\xB1 b", 8, "a\xB1 b"},
        {"0x7F is no trail byte",
         "\xB1\x7F"
         "c",
         8,
         "\xB1\x7F"
         "c"},
        {"destination of one byte", "abc", 1, ""},
        {"empty source", "", 4, ""},
    };
    for (const CopyCase& c : cases) {
        char dst[16];
        // A nonzero fill tells bytes the copy cleared from bytes it never touched.
        memset(dst, 0x5A, sizeof dst);
        CopyBoundedText(dst, c.dstSize, c.source.data(), c.source.size());
        EXPECT_EQ(c.copied, std::string(dst)) << c.what;
        // The whole rest of the destination must be zero, not just one terminator.
        for (size_t i = c.copied.size(); i < c.dstSize; ++i)
            EXPECT_EQ(0, dst[i]) << c.what << ": byte " << i << " of the destination";
        // This reads one byte past the given size, so each dstSize must stay below the 16 bytes of
        // dst.
        EXPECT_EQ(0x5A, dst[c.dstSize]) << c.what << ": written past the destination";
    }
}

TEST(BoundedText, ZeroSizeDestinationIsLeftAlone)
{
    char dst[4] = {'x', 'y', 'z', 'w'};
    // With no room even for a terminator, nothing may be written.
    CopyBoundedText(dst, 0, "abc", 4);
    EXPECT_EQ(0, memcmp(dst, "xyzw", 4));
}

// Only srcSize bytes are the source: a trail byte behind the field does not
// complete the field's last lead byte.
TEST(BoundedText, ReadsNothingPastTheSourceField)
{
    const char field[] = "a\xB1\xED";
    char dst[8];
    // Two bytes end the field on the lead byte 0xB1, so only "a" is copied although 0xED follows
    // in memory. With three bytes the character is complete.
    CopyBoundedText(dst, sizeof dst, field, 2);
    EXPECT_STREQ("a", dst);
    CopyBoundedText(dst, sizeof dst, field, 3);
    EXPECT_STREQ("a\xB1\xED", dst);
}

}  // namespace
