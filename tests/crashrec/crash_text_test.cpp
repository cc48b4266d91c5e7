#include "crashrec/crash_text.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace {

using trapwell::kCommandLineMax;

// "誠" in code page 936 is D5 5C: its second byte is a "\".
const char kTrailBackslash[] = "\xD5\x5C";

std::string BaseName(const char* path, const char* version, size_t size = 260)
{
    char out[600];
    trapwell::MakeDumpBaseName(path, version, out, size);
    return out;
}

TEST(DumpBaseName, Table)
{
    struct Case {
        const char* path;
        const char* version;
        std::string base;
    };
    const std::string dbcsFolder = std::string("C:\\") + kTrailBackslash + "\\Lobby.exe";
    const Case cases[] = {
        {"C:\\Games\\Lobby.exe", "1, 0, 0, 2", "C:\\Games\\Lobby_1_0_0_2"},
        {"C:\\P\\Lobby.exe", "1,0,0,2", "C:\\P\\Lobby_1_0_0_2"},
        {"C:\\P\\Lobby.exe", " 2 . 1 beta ", "C:\\P\\Lobby_2.1beta"},
        {"C:\\P\\Lobby.exe", "", "C:\\P\\Lobby_"},
        {"C:\\P\\Lobby.exe", nullptr, "C:\\P\\Lobby_UNKNOW_VERSION"},
        {"C:\\P\\Lobby.old.exe", "3", "C:\\P\\Lobby.old_3"},
        {"C:\\P\\Lobby", "3", "UNKNOW_FILE_UNKNOW_VERSION"},
        // A dot in a folder is not the file's extension.
        {"C:\\v1.2\\Lobby", "3", "UNKNOW_FILE_UNKNOW_VERSION"},
        {"C:\\v1.2\\Lobby.exe", "3", "C:\\v1.2\\Lobby_3"},
        {dbcsFolder.c_str(), "1, 0", std::string("C:\\") + kTrailBackslash + "\\Lobby_1_0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.base, BaseName(c.path, c.version))
            << c.path << " / " << (c.version ? c.version : "(none)");
}

TEST(DumpBaseName, CutsAtCharacterBoundary)
{
    // "C:\a" then a two-byte character that would straddle the limit.
    EXPECT_EQ("C:\\a", BaseName("C:\\a\xB1\xED.exe", "1", 6));
    EXPECT_EQ("C:\\a\xB1\xED", BaseName("C:\\a\xB1\xED.exe", "1", 7));
    EXPECT_EQ("UNKN", BaseName("C:\\a", "1", 5));
}

TEST(DumpPath, SuffixStaysWholeWhenTheBaseIsTooLong)
{
    char out[260];
    trapwell::MakeDumpPath("C:\\P\\Lobby_1_0_0_2", ".mini.dmp", out, sizeof out);
    EXPECT_STREQ("C:\\P\\Lobby_1_0_0_2.mini.dmp", out);

    const std::string longBase = "C:\\" + std::string(300, 'x');
    trapwell::MakeDumpPath(longBase.c_str(), ".full.dmp", out, sizeof out);
    EXPECT_EQ(259u, std::string(out).size());
    EXPECT_EQ(".full.dmp", std::string(out).substr(250));
}

TEST(AppName, Table)
{
    struct Case {
        const char* path;
        bool ok;
        const char* name;
    };
    const Case cases[] = {
        {"C:\\P\\Lobby.exe", true, "Lobby"},
        {"C:\\P\\Lobby.old.exe", true, "Lobby.old"},
        {"C:\\P.d\\Lobby", true, "Lobby"},
        {"C:\\P\\", true, ""},
        {"Lobby.exe", false, ""},
    };
    for (const Case& c : cases) {
        char out[260];
        EXPECT_EQ(c.ok, trapwell::MakeAppName(c.path, out, sizeof out)) << c.path;
        EXPECT_STREQ(c.name, out) << c.path;
    }
}

// What the recorder keeps of a configuration text cut to its field.
TEST(WholeCharLength, CutsBeforeAWholeCharacter)
{
    struct Case {
        const char* text;
        size_t limit;
        size_t kept;
    };
    const Case cases[] = {
        {"abc", 10, 3},
        {"abcdef", 4, 4},
        {"ab\xB1\xED", 3, 2},         // the character does not fit
        {"ab\xB1\xED", 4, 4},         // it just fits
        {"a\xB1\xB1\xB1\xB1", 3, 3},  // lead-range bytes paired from the start
        {"name\xB1", 10, 4},          // a lone lead byte at the end
        {"a\xB1\"b", 10, 4},          // a lone lead byte inside stays
        {"abc", 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.kept, trapwell::WholeCharLength(c.text, c.limit)) << c.text << " / " << c.limit;
}

std::string Quote(const char* value, size_t maxQuoted = 1000)
{
    char out[1100] = "unwritten";
    if (maxQuoted < 2) {
        EXPECT_EQ(0u, trapwell::QuoteArgument(value, maxQuoted, out));
        EXPECT_STREQ("unwritten", out);
        return "";
    }
    const size_t length = trapwell::QuoteArgument(value, maxQuoted, out);
    EXPECT_EQ(std::string(out).size(), length);
    return out;
}

TEST(QuoteArgument, FollowsTheCommandLineRules)
{
    struct Case {
        const char* value;
        const char* quoted;
    };
    const Case cases[] = {
        {"", "\"\""},
        {"Lobby", "\"Lobby\""},
        {"C:\\Program Files\\Lobby.exe", "\"C:\\Program Files\\Lobby.exe\""},
        {"a\"b", "\"a\\\"b\""},
        {"a\\\"b", "\"a\\\\\\\"b\""},      // a\"b -> "a\\\"b"
        {"C:\\dir\\", "\"C:\\dir\\\\\""},  // trailing backslash doubled before the closing quote
        {"x -password 1", "\"x -password 1\""},
        {kTrailBackslash, "\"\xD5\x5C\""},  // the character's second byte is no backslash
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.quoted, Quote(c.value)) << c.value;
}

TEST(QuoteArgument, CutsToFitWithoutBreakingTheQuoting)
{
    EXPECT_EQ("\"abc\"", Quote("abcdef", 5));
    EXPECT_EQ("\"\"", Quote("abcdef", 2));
    EXPECT_EQ("", Quote("abcdef", 1));
    // The backslash would need doubling before the closing quote: left out.
    EXPECT_EQ("\"a\"", Quote("a\\b", 4));
    EXPECT_EQ("\"a\\b\"", Quote("a\\b", 5));
    EXPECT_EQ("\"a\\\\\"", Quote("a\\\\b", 6));
    // A quote needs its escape: both or neither.
    EXPECT_EQ("\"a\"", Quote("a\"b", 4));
    // A double-byte character is never cut.
    EXPECT_EQ("\"a\"", Quote("a\xD5\x5C", 4));
    EXPECT_EQ("\"a\xD5\x5C\"", Quote("a\xD5\x5C", 5));
}

std::string CommandLine(const trapwell::ReporterArgs& args)
{
    char out[kCommandLineMax + 1];
    const size_t length = trapwell::BuildReporterCommandLine(args, out);
    EXPECT_EQ(std::string(out).size(), length);
    EXPECT_LE(length, kCommandLineMax);
    return out;
}

TEST(ReporterCommandLine, LobbyConfiguration)
{
    const trapwell::ReporterArgs args = {
        "Lobby", "C:\\P\\Lobby.exe", "C:\\P\\Lobby_1_0_0_2.mini.dmp", "", 0, ""};
    EXPECT_EQ("-appname \"Lobby\" -appexe \"C:\\P\\Lobby.exe\" -dmpfile "
              "\"C:\\P\\Lobby_1_0_0_2.mini.dmp\" "
              "-rcver \"\" -port 0 -username \"\" -password \"\"",
              CommandLine(args));
}

TEST(ReporterCommandLine, ValuesCannotAddArguments)
{
    const trapwell::ReporterArgs args = {"My Game",
                                         "C:\\Program Files\\My Game.exe",
                                         "C:\\Program Files\\d.dmp",
                                         "2\" -password \"stolen",
                                         65535,
                                         "a\\"};
    EXPECT_EQ(
        "-appname \"My Game\" -appexe \"C:\\Program Files\\My Game.exe\" "
        "-dmpfile \"C:\\Program Files\\d.dmp\" -rcver \"2\\\" -password \\\"stolen\" -port 65535 "
        "-username \"a\\\\\" -password \"\"",
        CommandLine(args));
}

TEST(ReporterCommandLine, LongValuesAreCutInOrder)
{
    const std::string path = "C:\\" + std::string(250, 'p');
    const std::string version(2047, 'v');
    const std::string user(255, 'u');
    const trapwell::ReporterArgs args = {"Lobby", path.c_str(), path.c_str(), version.c_str(),
                                         7,       user.c_str()};
    const std::string line = CommandLine(args);
    EXPECT_EQ(kCommandLineMax, line.size());
    // The paths come first and stay whole; the version takes what is left
    // after the minimal room of the rest, which leaves the user name empty.
    EXPECT_NE(std::string::npos,
              line.find("-appexe \"" + path + "\" -dmpfile \"" + path + "\" -rcver \"vvv"));
    EXPECT_EQ("v\" -port 7 -username \"\" -password \"\"", line.substr(line.size() - 36));
}

TEST(ReporterCommandLine, CutNeverSplitsACharacter)
{
    std::string version;
    for (int i = 0; i < 600; ++i)
        version += kTrailBackslash;
    const trapwell::ReporterArgs args = {
        "Lobby", "C:\\P\\Lobby.exe", "C:\\P\\d.dmp", version.c_str(), 0, ""};
    const std::string line = CommandLine(args);
    const size_t start = line.find("-rcver \"") + 8;
    const size_t end = line.find("\" -port 0");
    ASSERT_NE(std::string::npos, end);
    const std::string kept = line.substr(start, end - start);
    EXPECT_EQ(0u, kept.size() % 2);
    EXPECT_EQ(version.substr(0, kept.size()), kept);
    EXPECT_GE(line.size(), kCommandLineMax - 1);
}

// The reporter's arguments as it reads them: the line in code page 936
// turned into UTF-16 and split by CommandLineToArgvW, with the reporter's
// own name in front as argv[0].
std::vector<std::wstring> SplitAsTheReporter(const std::string& line)
{
    const std::string full = "reporter.exe " + line;
    std::wstring wide(full.size() + 1, L'\0');
    const int n =
        MultiByteToWideChar(936, 0, full.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
    EXPECT_GT(n, 0);
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(wide.c_str(), &count);
    std::vector<std::wstring> args;
    for (int i = 0; argv && i < count; ++i)
        args.push_back(argv[i]);
    LocalFree(argv);
    return args;
}

std::wstring Wide(const char* text)
{
    wchar_t out[64] = {};
    MultiByteToWideChar(936, 0, text, -1, out, 64);
    return out;
}

// A lone lead byte at the end of a value, or before a quote, once took the
// closing quote or the quote's escape as its second byte, and the switches
// after it moved ("name\xB1" gave 13 arguments, -password gone).
TEST(ReporterCommandLine, LoneLeadByteKeepsTheArguments)
{
    struct Case {
        const char* userName;
        const char* readBack;
    };
    const Case cases[] = {
        {"name\xB1", "name"},
        {"\xB1", ""},
        {"a\xB1\"b", "a\"b"},
        {"a\xB1\\", "a\xB1\\"},  // a whole character with the trail byte 0x5C
        {"\xD5\x5C\xB1", "\xD5\x5C"},
        {"name\xB1\xED", "name\xB1\xED"},
    };
    for (const Case& c : cases) {
        const trapwell::ReporterArgs args = {"Lobby", "C:\\P\\Lobby.exe", "C:\\P\\d.dmp", "1",
                                             7,       c.userName};
        const std::vector<std::wstring> argv = SplitAsTheReporter(CommandLine(args));
        ASSERT_EQ(15u, argv.size()) << c.userName;
        EXPECT_EQ(L"-username", argv[11]) << c.userName;
        EXPECT_EQ(Wide(c.readBack), argv[12]) << c.userName;
        EXPECT_EQ(L"-password", argv[13]) << c.userName;
        EXPECT_EQ(L"", argv[14]) << c.userName;
    }
    EXPECT_EQ("\"\"", Quote("\xB1"));
    EXPECT_EQ("\"name\"", Quote("name\xB1"));
}

}  // namespace
