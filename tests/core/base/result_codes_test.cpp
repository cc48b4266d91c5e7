/*
 * Pins down the translation of result codes and the texts shown for them. Three mapping functions
 * each have their own table and hand unlisted values through unchanged. GetResultText then turns a
 * code into code-page-936 text, falling back to a default sentence that carries the number. Some
 * expected texts are spelled out as bytes, so those checks do not depend on how the compiler
 * encodes literals.
 */
#include "core/base/result_codes.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>

namespace {

// Takes unsigned char because values such as 0xb4 would be a narrowing error in a braced list of
// signed char.
std::string Bytes(std::initializer_list<unsigned char> bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

TEST(RunTimeCodePage, IsChinese)
{
    // The texts are code-page-936 bytes, so the process has to run with that ANSI code page for
    // them to read as Chinese.
    EXPECT_EQ(936u, GetACP());
}

TEST(MapNetError, TranslatesEveryListedCode)
{
    struct Case {
        uint32_t net, lobby;
    };
    const Case cases[] = {
        {3, 4121},   {4, 4103},   {5, 4097},   {6, 4119},   {14, 4136},  {15, 4106},  {16, 4123},
        {19, 4122},  {21, 4120},  {24, 4133},  {25, 4134},  {259, 4141}, {265, 4129}, {289, 4126},
        {302, 4110}, {303, 4109}, {312, 4113}, {323, 4127}, {328, 4114}, {339, 4125}, {341, 4115},
        {345, 4116}, {346, 4117}, {347, 4118}, {349, 4130}, {350, 4132}, {352, 4135}, {354, 4131},
        {362, 4142}, {365, 4137}, {366, 4138}, {367, 4139}, {368, 4140},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.lobby, MapNetError(c.net)) << "library code " << c.net;
}

TEST(MapNetError, PassesOtherValuesUnchanged)
{
    // 4097 and 4103 are themselves results of the table, for 5 and 4, and must not be translated
    // again.
    const uint32_t values[] = {0, 1, 2, 7, 13, 4097, 4103, 0xFFFFFFFFu, 0x80000000u, 0x10001};
    for (uint32_t v : values)
        EXPECT_EQ(v, MapNetError(v)) << v;
    // Translating twice changes nothing.
    EXPECT_EQ(4106u, MapNetError(MapNetError(15)));
}

TEST(MapInstanceResult, Table)
{
    // Only 1 and 2 are translated; 3 and 4 come back as they are.
    EXPECT_EQ(0u, MapInstanceResult(0));
    EXPECT_EQ(4099u, MapInstanceResult(1));
    EXPECT_EQ(4124u, MapInstanceResult(2));
    EXPECT_EQ(4u, MapInstanceResult(4));
    EXPECT_EQ(3u, MapInstanceResult(3));
}

TEST(MapFeeResult, Table)
{
    EXPECT_EQ(0u, MapFeeResult(0));
    EXPECT_EQ(521u, MapFeeResult(345));
    EXPECT_EQ(522u, MapFeeResult(379));
    EXPECT_EQ(520u, MapFeeResult(381));
    // 346 and 15 pass through here although MapNetError turns them into 4117 and 4106, and 345
    // gives 521 instead of 4116. The tables are not interchangeable.
    EXPECT_EQ(346u, MapFeeResult(346));
    EXPECT_EQ(15u, MapFeeResult(15));
}

TEST(GetResultText, EmptyTexts)
{
    // These codes deliberately yield no text at all, not even the default with the number.
    for (uint32_t code : {0u, 4097u, 4099u})
        EXPECT_EQ("", GetResultText(code)) << code;
}

TEST(GetResultText, DefaultFormatIsCodePage936WithAsciiColon)
{
    // "错误代码:4100。" in code page 936.
    const std::string expected =
        Bytes({0xb4, 0xed, 0xce, 0xf3, 0xb4, 0xfa, 0xc2, 0xeb, ':'}) + "4100" + Bytes({0xa1, 0xa3});
    EXPECT_EQ(expected, GetResultText(4100));
}

TEST(GetResultText, CodesWithoutTextGetTheDefault)
{
    struct Case {
        uint32_t code;
        const char* number;
    };
    // The number is printed as signed: the last case is 0xFFFFFFFB as unsigned and must appear as
    // -5.
    const Case cases[] = {
        {4100, "4100"},
        {4101, "4101"},
        {4102, "4102"},
        {4104, "4104"},
        {4105, "4105"},
        {4112, "4112"},
        {4124, "4124"},
        {4135, "4135"},
        {4351, "4351"},
        {7, "7"},
        {static_cast<uint32_t>(-5), "-5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string("错误代码:") + c.number + "。", GetResultText(c.code)) << c.code;
}

TEST(GetResultText, TextsAreTheExactBytes)
{
    // "内存不足。"
    EXPECT_EQ(Bytes({0xc4, 0xda, 0xb4, 0xe6, 0xb2, 0xbb, 0xd7, 0xe3, 0xa1, 0xa3}),
              GetResultText(4098));
    // "服务器异常,请稍后重试。": the comma is ASCII.
    EXPECT_EQ(Bytes({0xb7, 0xfe, 0xce, 0xf1, 0xc6, 0xf7, 0xd2, 0xec, 0xb3, 0xa3, 0x2c, 0xc7,
                     0xeb, 0xc9, 0xd4, 0xba, 0xf3, 0xd6, 0xd8, 0xca, 0xd4, 0xa1, 0xa3}),
              GetResultText(4133));
}

TEST(GetResultText, SharedAndSpecialTexts)
{
    EXPECT_EQ("密码错误。", GetResultText(4109));
    // Different codes may share one text, so a text cannot be traced back to a single code.
    EXPECT_EQ(GetResultText(4109), GetResultText(4114));
    EXPECT_EQ(GetResultText(4109), GetResultText(4131));
    EXPECT_EQ("未能正确初始化房间。", GetResultText(0x10001));
    EXPECT_EQ("游戏文件不存在。", GetResultText(0x10002));
    EXPECT_EQ("服务器忙，请稍后再试。", GetResultText(4128));
}

TEST(GetResultText, LoginRefusedIsFiveLinesJoinedByCrLf)
{
    const std::string text = GetResultText(4123);
    EXPECT_EQ("服务器拒绝登录，可能的原因：\r\n1、与其它主机绑定；\r\n2、被管理员封号；\r\n"
              "3、被管理员列入黑名单。\r\n如有疑问，请与客服联系。",
              text);
    // Five lines need four separators; together with the check below this rules out a trailing
    // line break.
    EXPECT_EQ(4u, static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
    EXPECT_NE('\n', text.back());
}

}  // namespace
