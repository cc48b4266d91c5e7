#include "core/base/trace_log.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/unique_name.h"

namespace {

std::string PathOf(const CTraceLog& log)
{
    char buffer[CTraceLog::kPathSize];
    log.GetPath(buffer, sizeof buffer);
    return buffer;
}

// A fresh, empty folder under the temporary folder, removed with its files.
class TempFolder {
public:
    TempFolder()
    {
        m_path = testsupport::NewTempFolder("trace_test");
        EXPECT_FALSE(m_path.empty());
        if (!m_path.empty())
            m_path.pop_back();  // the paths below add their own backslash
    }
    ~TempFolder()
    {
        for (const std::string& f : m_files)
            DeleteFileA(f.c_str());
        RemoveDirectoryA(m_path.c_str());
    }
    const std::string& Path() const { return m_path; }

    void WriteSetting(const char* file, const char* key, const char* value)
    {
        const std::string full = m_path + "\\" + file;
        ASSERT_TRUE(WritePrivateProfileStringA("trace", key, value, full.c_str()));
        m_files.push_back(full);
    }

private:
    std::string m_path;
    std::vector<std::string> m_files;
};

TEST(TraceLog, StartsAtLevelSixWithEmptyPath)
{
    CTraceLog log;
    EXPECT_EQ(6u, log.GetLevel());
    EXPECT_EQ("", PathOf(log));
    log.SetLevel(3);
    log.SetPath("C:\\game\\trace.txt");
    EXPECT_EQ(3u, log.GetLevel());
    EXPECT_EQ("C:\\game\\trace.txt", PathOf(log));
    log.SetPath(nullptr);
    EXPECT_EQ("", PathOf(log));
}

TEST(TraceLog, OverlongPathIsCutToFitAndTerminated)
{
    // Guard bytes around the object show any write past its path.
    struct Guarded {
        char before[64];
        CTraceLog log;
        char after[64];
    };
    Guarded g;
    std::memset(g.before, 0x5A, sizeof g.before);
    std::memset(g.after, 0x5A, sizeof g.after);

    const std::string longPath = "C:\\" + std::string(2000, 'a');
    g.log.SetPath(longPath.c_str());
    EXPECT_EQ(longPath.substr(0, 259), PathOf(g.log));
    for (size_t i = 0; i < sizeof g.before; ++i) {
        ASSERT_EQ(0x5A, g.before[i]);
        ASSERT_EQ(0x5A, g.after[i]);
    }

    // A double-byte character that does not fit whole is left out whole.
    const std::string wide = "中";  // two bytes in code page 936
    ASSERT_EQ(2u, wide.size());
    g.log.SetPath((std::string(258, 'b') + wide + "c").c_str());
    EXPECT_EQ(std::string(258, 'b'), PathOf(g.log));
    g.log.SetPath((std::string(257, 'b') + wide + "c").c_str());
    EXPECT_EQ(std::string(257, 'b') + wide, PathOf(g.log));

    // A small reader's buffer gets a cut, terminated copy.
    g.log.SetPath("C:\\trace.txt");
    char small[6];
    std::memset(small, 0x5A, sizeof small);
    g.log.GetPath(small, sizeof small);
    EXPECT_STREQ("C:\\tr", small);
}

// A reader always sees one whole path, never a mix of two.
TEST(TraceLog, PathIsReplacedUnderTheLock)
{
    CTraceLog log;
    const std::string a = "C:\\" + std::string(250, 'a');
    const std::string b = "D:\\" + std::string(40, 'b');
    log.SetPath(a.c_str());
    std::atomic<bool> stop(false);
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i)
            log.SetPath((i % 2 ? a : b).c_str());
        stop = true;
    });
    int torn = 0, reads = 0;
    while (!stop) {
        const std::string seen = PathOf(log);
        if (seen != a && seen != b)
            ++torn;
        ++reads;
    }
    writer.join();
    EXPECT_EQ(0, torn) << "of " << reads << " reads";
}

TEST(AppTrace, LevelSixUntilConfiguredThenFromSettingsDefaultOne)
{
    EXPECT_EQ(6u, g_appTrace.GetLevel());
    EXPECT_EQ("", PathOf(g_appTrace));

    TempFolder folder;
    ConfigureAppTrace(folder.Path().c_str());
    EXPECT_EQ(1u, g_appTrace.GetLevel());
    EXPECT_EQ(folder.Path() + "\\Lobby_Trace.txt", PathOf(g_appTrace));

    folder.WriteSetting("lobbytrace.cfg", "level", "4");
    ConfigureAppTrace((folder.Path() + "\\").c_str());  // with its backslash
    EXPECT_EQ(4u, g_appTrace.GetLevel());
    EXPECT_EQ(folder.Path() + "\\Lobby_Trace.txt", PathOf(g_appTrace));
}

TEST(CoreTrace, PathCarriesTheProcessIdAndStaysTheSame)
{
    TempFolder folder;
    const std::string expected =
        folder.Path() + "\\PID" + std::to_string(GetCurrentProcessId()) + "_QZ_Trace.txt";
    ConfigureCoreTrace(folder.Path().c_str());
    EXPECT_EQ(expected, PathOf(g_coreTrace));
    EXPECT_EQ(1u, g_coreTrace.GetLevel());

    ConfigureCoreTrace((folder.Path() + "\\").c_str());
    EXPECT_EQ(expected, PathOf(g_coreTrace));
}

TEST(CoreTrace, LevelFromSettingsFileOrOneWithoutTheKey)
{
    TempFolder folder;
    folder.WriteSetting("QZ_Trace.cfg", "verbosity", "5");
    ConfigureCoreTrace(folder.Path().c_str());
    EXPECT_EQ(1u, g_coreTrace.GetLevel());

    folder.WriteSetting("QZ_Trace.cfg", "level", "3");
    ConfigureCoreTrace(folder.Path().c_str());
    EXPECT_EQ(3u, g_coreTrace.GetLevel());
}

// A folder whose last character's second byte is 0x5C still gets its own
// separator: that byte is not a backslash.
TEST(CoreTrace, FolderEndingInDoubleByteCharacterGetsASeparator)
{
    const std::string folder = "C:\\游戏乗";  // the last character is 0x81 0x5C
    ASSERT_EQ('\\', folder.back());
    ConfigureCoreTrace(folder.c_str());
    EXPECT_EQ(folder + "\\PID" + std::to_string(GetCurrentProcessId()) + "_QZ_Trace.txt",
              PathOf(g_coreTrace));
}

}  // namespace
