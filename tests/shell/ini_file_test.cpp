/*
 * Runs CIniFile against real files on disk. The fixture points one object at a unique temporary
 * path before each test and deletes that file afterwards, so values do not carry over between
 * tests. Some values go in through the class, others through the Win32 profile call, which lets
 * the reader's defaults be checked without relying on the writer. The remaining tests pin the
 * limits a caller has to know: the length at which texts are cut and what writes return when
 * nothing can be written.
 */
#include "shell/ini_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/support/unique_name.h"

namespace {

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = testsupport::UniqueTempPath("ini_file_test", ".ini").c_str();
        ini.SetPath(path, 0);
    }
    void TearDown() override { DeleteFileA(path); }
    CString path;
    CIniFile ini;
};

TEST_F(IniFileTest, RoundTripsIntegersAndTexts)
{
    int n = -42;
    EXPECT_EQ(1, ini.WriteInt("LoginServer", "count", &n, 0));
    EXPECT_EQ(1, ini.WriteString("LoginServer", "svrname1", "电信一区", 1));
    int read = 0;
    EXPECT_TRUE(ini.GetInt("LoginServer", "count", &read));
    EXPECT_EQ(-42, read);
    CString text;
    EXPECT_TRUE(ini.GetString("LoginServer", "svrname1", text));
    EXPECT_EQ(CString("电信一区"), text);

    // A second object on the same file sees the writes at once.
    CIniFile other;
    other.SetPath(path, 1);
    EXPECT_TRUE(other.GetString("LoginServer", "svrname1", text));
    EXPECT_EQ(1, other.DeleteSection("LoginServer"));
    EXPECT_FALSE(ini.GetInt("LoginServer", "count", &read));
    EXPECT_FALSE(ini.GetString("LoginServer", "svrname1", text));
}

TEST_F(IniFileTest, MissingValuesAndTheirDefaults)
{
    WritePrivateProfileStringA("s", "minus1000", "-1000", path);
    WritePrivateProfileStringA("s", "letters", "abc", path);
    WritePrivateProfileStringA("s", "empty", "", path);
    struct Case {
        const char* key;
        bool found;
        int value;
    };
    // The value -1000 doubles as the not-found marker, so a stored -1000 is reported as missing,
    // just like an absent key. Text that is no number counts as found, with value 0.
    const Case ints[] = {
        {"absent", false, -1000},
        {"minus1000", false, -1000},
        {"letters", true, 0},
    };
    for (const auto& c : ints) {
        // No row expects 5, so a pass shows that GetInt wrote its output even when returning
        // false.
        int value = 5;
        EXPECT_EQ(c.found, ini.GetInt("s", c.key, &value)) << c.key;
        EXPECT_EQ(c.value, value) << c.key;
    }
    CString text("stale");
    EXPECT_FALSE(ini.GetString("s", "empty", text));
    EXPECT_TRUE(text.IsEmpty());
    text = "stale";
    EXPECT_FALSE(ini.GetString("s", "absent", text));
    EXPECT_TRUE(text.IsEmpty());
    CIniFile nowhere;
    nowhere.SetPath(path + ".missing", 0);
    int value = 0;
    EXPECT_FALSE(nowhere.GetInt("s", "letters", &value));
    EXPECT_EQ(-1000, value);
}

TEST_F(IniFileTest, LongTextsAreCutTo2047Characters)
{
    std::string longText(3000, 'q');
    ini.WriteString("s", "long", longText.c_str(), 0);
    CString text;
    // The read still reports success; only the length reveals the cut.
    EXPECT_TRUE(ini.GetString("s", "long", text));
    EXPECT_EQ(2047, text.GetLength());
}

TEST_F(IniFileTest, WritesReportSuccessEvenWhenTheyCannotWrite)
{
    CIniFile broken;
    broken.SetPath("Z:\\no\\such\\folder\\x.ini", 0);
    int n = 1;
    EXPECT_EQ(1, broken.WriteInt("a", "b", &n, 0));
    EXPECT_EQ(1, broken.WriteString("a", "b", "c", 0));
    EXPECT_EQ(1, broken.DeleteSection("a"));
}

}  // namespace
