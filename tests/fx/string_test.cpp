/*
 * These tests pin down how CString formats, cuts, searches, edits and loads text, above all at the
 * edges: counts out of range, long results, double-byte characters and missing resources. Lengths
 * and positions count bytes, so a Chinese character counts as two.
 */
#include "fx/string.h"

#include "tests/fx/fx_test_res.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(CStringFormat, ConversionsTheLobbyUses)
{
    struct Case {
        const char* expected;
        CString actual;
    };
    // Formats into a fresh string for each row, so no case sees what an earlier one left.
    auto fmt = [](const char* format, auto... args) {
        CString s;
        s.Format(format, args...);
        return s;
    };
    // %I64 reads a 64-bit argument, hence the casts to int64_t. The large values would come out
    // wrong if only 32 bits were used. The hex rows check zero padding and the case of the digits.
    const Case cases[] = {
        {"错误代码:7。", fmt("错误代码:%d。", 7)},
        {"-42", fmt("%d", -42)},
        {"name=张三", fmt("name=%s", "张三")},
        {"18446744073709551615", fmt("%I64u", UINT64_MAX)},
        {"-9223372036854775807", fmt("%I64d", static_cast<int64_t>(-9223372036854775807LL))},
        {"12345678901234", fmt("%I64d", static_cast<int64_t>(12345678901234LL))},
        {"0a1bff", fmt("%02x%02x%02x", 0x0a, 0x1b, 0xff)},
        {"0A", fmt("%02X", 10)},
        {"_1234_Tevland", fmt("_%d_%s", 1234, "Tevland")},
        {"", fmt("%s", "")},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.expected, c.actual) << c.expected;
}

TEST(CStringFormat, LongResultIsNotCut)
{
    CString big(static_cast<char>('x'), 5000);
    CString s;
    s.Format("[%s]", big.GetString());
    // 5000 characters and the two brackets: no fixed-size buffer may cut the result.
    EXPECT_EQ(5002, s.GetLength());
    s.AppendFormat("%d", 12);
    EXPECT_EQ(CString("12"), s.Right(2));
}

TEST(CStringEdit, SubstringsAndSearchAtTheEdges)
{
    CString s("abc:def|ghi");
    EXPECT_EQ(CString("abc"), s.Left(3));
    // A negative count gives an empty string, and one beyond the length gives the whole string.
    EXPECT_EQ(CString(""), s.Left(-1));
    EXPECT_EQ(s, s.Left(100));
    EXPECT_EQ(CString("ghi"), s.Right(3));
    EXPECT_EQ(s, s.Right(99));
    EXPECT_EQ(CString("def|ghi"), s.Mid(4));
    EXPECT_EQ(CString("de"), s.Mid(4, 2));
    EXPECT_EQ(CString(""), s.Mid(50));
    EXPECT_EQ(3, s.Find(':'));
    // The search starts at index 4, just past the only colon at 3.
    EXPECT_EQ(-1, s.Find(':', 4));
    EXPECT_EQ(7, s.Find("|gh"));
    EXPECT_EQ(-1, s.Find("zz"));
    EXPECT_EQ(7, s.ReverseFind('|'));
    // Reading past the end gives a null character.
    EXPECT_EQ('\0', s.GetAt(100));
}

TEST(CStringEdit, ReplaceTrimAndCompare)
{
    CString s("%%%%a%%");
    // The first four signs make two pairs and the last two a third, hence 3. Replaced text isn't
    // searched again, or the two signs left in front would shrink to one.
    EXPECT_EQ(3, s.Replace("%%", "%"));
    EXPECT_EQ(CString("%%a%"), s);
    CString t(" \t 用户 \r\n");
    t.Trim();
    EXPECT_EQ(CString("用户"), t);
    EXPECT_EQ(0, CString("Lobby.Login.Dlg").CompareNoCase("lobby.login.DLG"));
    EXPECT_NE(0, CString("a").Compare("b"));
    EXPECT_TRUE(CString("a") < CString("b"));
    EXPECT_EQ(CString("ab3"), CString("a") + "b" + '3');
}

TEST(CStringEdit, CaseChangeLeavesDoubleByteCharactersAlone)
{
    // 0xB0 0x61 is one GBK character whose second byte is 'a'.
    CString s("x\xB0\x61y");
    // Converting byte by byte would turn the trail byte 0x61 into 0x41 and so make a different
    // character. Only x and y may change.
    s.MakeUpper();
    EXPECT_STREQ("X\xB0\x61Y", s);
    s.MakeLower();
    EXPECT_STREQ("x\xB0\x61y", s);
}

TEST(CStringBuffer, WriteThroughGetBuffer)
{
    CString s("old");
    char* p = s.GetBuffer(10);
    lstrcpyA(p, "新的");
    // Writing through the pointer doesn't update the string's length; this call takes it from the
    // terminator, here 4 bytes.
    s.ReleaseBuffer();
    EXPECT_EQ(CString("新的"), s);
    EXPECT_EQ(4, s.GetLength());
}

TEST(CStringLoadString, ReadsTheTableAndReportsMissingIds)
{
    CString s("stale");
    EXPECT_TRUE(s.LoadString(IDS_SAMPLE_GREETING));
    EXPECT_EQ(CString("欢迎来到游戏大厅"), s);
    // A failed load empties the string, so no earlier text can be mistaken for the result.
    EXPECT_FALSE(s.LoadString(9999));
    EXPECT_TRUE(s.IsEmpty());
}

}  // namespace
