/*
 * Runs a table of addresses through IsOpenableLinkAddress: http and https pass in either letter
 * case when a host follows the two slashes, while other schemes, file paths, blanks, line breaks,
 * empty text and null are refused.
 */
#include "shell/controls/link_address.h"

#include <gtest/gtest.h>

namespace {

TEST(LinkAddress, OnlyWebAddressesOpen)
{
    struct Case {
        const char* address;
        bool openable;
    } cases[] = {
        {"http://www.example.com/terms.html", true},
        {"https://example.com", true},
        {"HTTP://EXAMPLE.COM/a?b=c", true},
        {"http://example.com/会员", true},
        {"file:///C:/Windows/system32/calc.exe", false},
        {"C:\\Windows\\notepad.exe", false},
        {"calc.exe", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.com", false},
        {"\\\\server\\share\\run.bat", false},
        {"ftp://example.com", false},
        {"http://", false},
        {"https:///path", false},
        {"http:example.com", false},
        {"http://example.com/a b", false},
        {"http://example.com/\r\ncalc", false},
        {" http://example.com", false},
        {"", false},
        {nullptr, false},
    };
    // EXPECT lets the loop go on after a mismatch, so one run names each address that was answered
    // wrongly.
    for (const auto& c : cases)
        EXPECT_EQ(IsOpenableLinkAddress(c.address), c.openable)
            << (c.address ? c.address : "(null)");
}

}  // namespace
