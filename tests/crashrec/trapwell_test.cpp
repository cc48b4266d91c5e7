/*
 * Tests crash recording from outside and from inside the process. The CrashChild tests run a
 * copied executable that faults in its own process, then judge it by its exit code, the dump files
 * beside it and the command line that the reporter wrote down. The InProcess tests install the
 * filter here and call it directly with an invented exception, counting the callbacks in globals.
 * The last two tests check the library's exports and the direct writing of a dump. The
 * unhandled-exception filter, the counters and the environment variable belong to the whole
 * process, so each fixture sets them up and puts them back around each test.
 */
#include "crashrec/trapwell.h"

#include <dbghelp.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/unique_name.h"
#include "tests/support/wait.h"

namespace {

// The program folder without its closing backslash.
std::string ProgramFolder()
{
    std::string folder = testsupport::ProgramFolder();
    folder.pop_back();
    return folder;
}

// True for a folder as well as a file, and false whenever the attributes cannot be read, whatever
// the reason.
bool FileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps every byte in place, which the file offsets inside a dump depend on. A
    // file that cannot be opened yields an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A new folder of its own for one test, with a blank in its name, outside
// the shared program folder; without its closing backslash.
std::string TestFolder()
{
    // The name comes from the running test, so this may only be called while a test runs; outside
    // one current_test_info() is null.
    std::string folder = testsupport::NewTempFolder(
        std::string("trapwell ") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An empty answer is handed on as it is, because pop_back on an empty string is undefined.
    if (!folder.empty())
        folder.pop_back();
    return folder;
}

// What a dump says about its exception.
struct DumpException {
    // Stays false for a dump that is too short, lacks the signature or has no exception stream;
    // code and parameters mean something only when it is true.
    bool valid = false;
    DWORD code = 0;
    // For an access violation the first is the kind of access (0 read, 1 write) and the second the
    // address that was touched.
    DWORD64 parameters[2] = {};
};

// Goes from the header to the stream directory and from there to the first exception stream.
// Structures are copied out with memcpy, since their offsets in the string need not suit their
// alignment.
DumpException ReadDumpException(const std::string& dump)
{
    DumpException result;
    if (dump.size() < sizeof(MINIDUMP_HEADER))
        return result;
    MINIDUMP_HEADER header;
    std::memcpy(&header, dump.data(), sizeof header);
    if (dump.compare(0, 4, "MDMP") != 0)
        return result;
    for (ULONG32 i = 0; i < header.NumberOfStreams; ++i) {
        const size_t at = header.StreamDirectoryRva + i * sizeof(MINIDUMP_DIRECTORY);
        // An entry that would end past the data stops the search with valid still false. With the
        // directory at 32 and entries of 12 bytes, entry 2 starts at 56 and needs at least 68
        // bytes.
        if (at + sizeof(MINIDUMP_DIRECTORY) > dump.size())
            return result;
        MINIDUMP_DIRECTORY entry;
        std::memcpy(&entry, dump.data() + at, sizeof entry);
        if (entry.StreamType != ExceptionStream)
            continue;
        if (entry.Location.Rva + sizeof(MINIDUMP_EXCEPTION_STREAM) > dump.size())
            return result;
        MINIDUMP_EXCEPTION_STREAM stream;
        std::memcpy(&stream, dump.data() + entry.Location.Rva, sizeof stream);
        result.valid = true;
        result.code = stream.ExceptionRecord.ExceptionCode;
        result.parameters[0] = stream.ExceptionRecord.ExceptionInformation[0];
        result.parameters[1] = stream.ExceptionRecord.ExceptionInformation[1];
        return result;
    }
    return result;
}

// The time in units of 100 ns as one comparable number, or 0 if the file cannot be queried, as
// data starts zeroed. The high half is widened before the shift, because shifting a 32-bit value
// by 32 is undefined.
ULONGLONG LastWriteTime(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    return (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) |
        data.ftLastWriteTime.dwLowDateTime;
}

// The crashing child, copied into the test's folder and run from there.
class CrashChild : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = TestFolder();
        m_exe = m_folder + "\\crash_child.exe";
        // If the copy fails, the test body is skipped but TearDown still runs, with the paths
        // below still empty.
        ASSERT_TRUE(
            CopyFileA((ProgramFolder() + "\\crash_child.exe").c_str(), m_exe.c_str(), FALSE));
        m_mini = m_folder + "\\crash_child_1_0_0_2.mini.dmp";
        m_full = m_folder + "\\crash_child_1_0_0_2.full.dmp";
        m_record = m_folder + "\\reporter.txt";
        for (const std::string* file : {&m_mini, &m_full, &m_record})
            DeleteFileA(file->c_str());
        // Set in this process because Run passes no environment block of its own, so the child
        // inherits this one.
        SetEnvironmentVariableA("CRASH_REPORTER_RECORD", m_record.c_str());
    }

    void TearDown() override
    {
        SetEnvironmentVariableA("CRASH_REPORTER_RECORD", nullptr);
        // RemoveDirectoryA removes only an empty folder, so the files must go first, the
        // executable included; that one can be deleted only once the child has ended.
        for (const std::string* file : {&m_mini, &m_full, &m_record, &m_exe})
            DeleteFileA(file->c_str());
        RemoveDirectoryA(m_folder.c_str());
    }

    std::string Reporter() const { return ProgramFolder() + "\\crash_reporter.exe"; }

    // Runs the child to its end and answers its exit code. A full dump takes
    // Wine many seconds on a busy machine; the bound stays below ctest's.
    DWORD Run(const std::string& mode, int flags, const std::string& reporter)
    {
        // Both paths are quoted because the test folder has a blank in its name. CreateProcessA
        // takes a non-const buffer, hence the local string.
        std::string commandLine =
            "\"" + m_exe + "\" " + mode + " " + std::to_string(flags) + " \"" + reporter + "\"";
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        if (!CreateProcessA(m_exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                            nullptr, &startup, &process)) {
            ADD_FAILURE() << "cannot start the child: " << GetLastError();
            // No test expects 0 as an exit code, so the caller's own check fails too.
            return 0;
        }
        DWORD code = 0;
        // ADD_FAILURE marks the test as failed without leaving the function, so the handles are
        // still closed below after a timeout.
        if (WaitForSingleObject(process.hProcess, 100000) != WAIT_OBJECT_0) {
            TerminateProcess(process.hProcess, 1);
            ADD_FAILURE() << "the child did not end";
        }
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return code;
    }

    // The reporter's record of its command line; empty when it never came.
    // A record is never empty (it holds at least the switches), so an empty
    // read means the reporter has not finished yet.
    std::string WaitForRecord()
    {
        std::string record;
        // The reporter is a process of its own and may still be writing after the child has ended,
        // hence the polling. The condition stores the text it tests, so the answer is the very
        // read that ended the wait.
        testsupport::WaitUntil(
            [&] { return FileExists(m_record) && !(record = ReadFile(m_record)).empty(); });
        return record;
    }

    void ExpectMiniDumpOfTheFault()
    {
        const DumpException exception = ReadDumpException(ReadFile(m_mini));
        // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
        ASSERT_TRUE(exception.valid) << m_mini;
        EXPECT_EQ(static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION), exception.code);
        EXPECT_EQ(1u, exception.parameters[0]);     // a write
        EXPECT_EQ(0x24u, exception.parameters[1]);  // to the child's address
    }

    std::string m_folder, m_exe, m_mini, m_full, m_record;
};

TEST_F(CrashChild, LobbyConfigurationWritesTheMiniDumpAndStartsTheReporter)
{
    // A process ended by an unhandled exception has the exception code as its exit code, so this
    // also shows that no other filter took the crash over.
    EXPECT_EQ(static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION), Run("lobby", 1, Reporter()));
    ExpectMiniDumpOfTheFault();
    // Flags of 1 give the mini dump alone; the next test passes 3 and gets both.
    EXPECT_FALSE(FileExists(m_full));
    EXPECT_EQ("-appname \"crash_child\" -appexe \"" + m_exe + "\" -dmpfile \"" + m_mini +
                  "\" -rcver \"\" -port 0 -username \"\" -password \"\"",
              WaitForRecord());
}

TEST_F(CrashChild, FullDumpFollowsTheMiniDump)
{
    EXPECT_EQ(static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION), Run("filled", 3, Reporter()));
    ExpectMiniDumpOfTheFault();
    const std::string full = ReadFile(m_full);
    const DumpException exception = ReadDumpException(full);
    EXPECT_TRUE(exception.valid);
    EXPECT_EQ(static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION), exception.code);
    EXPECT_GT(full.size(), ReadFile(m_mini).size());
    // Strictly earlier: the mini dump must be finished before the full one, and equal times would
    // fail.
    EXPECT_LT(LastWriteTime(m_mini), LastWriteTime(m_full));
    // The password stays off the line; quoted values cannot add switches.
    EXPECT_EQ("-appname \"crash_child\" -appexe \"" + m_exe + "\" -dmpfile \"" + m_mini +
                  "\" -rcver \"1.0 \\\"beta\\\"\" -port 8080 -username \"张 三\" -password \"\"",
              WaitForRecord());
    DeleteFileA(m_full.c_str());
}

TEST_F(CrashChild, OtherFiltersSetLaterNeverRun)
{
    // 43 or 44 would be the other component's filter.
    EXPECT_EQ(static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION), Run("intercept", 1, Reporter()));
    ExpectMiniDumpOfTheFault();
    EXPECT_NE("", WaitForRecord());
}

TEST_F(CrashChild, AfterRestoreANewFilterWorks)
{
    EXPECT_EQ(45u, Run("restore", 1, Reporter()));
    EXPECT_FALSE(FileExists(m_mini));
    // Absence cannot be waited for, so a reporter started by mistake gets 300 ms to leave its
    // record before the check.
    Sleep(300);
    EXPECT_FALSE(FileExists(m_record));
}

TEST_F(CrashChild, MissingReporterLeavesTheCrashToThePreviousFilter)
{
    // The next test runs the same mode with a reporter that exists and gets the exception code
    // instead of 42, so whether the reporter can be started decides if the previous filter is
    // reached. The mini dump is written either way.
    EXPECT_EQ(42u, Run("previous", 1, m_folder + "\\no such reporter.exe"));
    ExpectMiniDumpOfTheFault();
}

TEST_F(CrashChild, WithAReporterThePreviousFilterDoesNotRun)
{
    EXPECT_EQ(static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION), Run("previous", 1, Reporter()));
    EXPECT_NE("", WaitForRecord());
}

// In this process: the filter is called directly with made-up exceptions.
int g_previousCalls = 0;
int g_afterDumpCalls = 0;
int g_afterDumpArgument = 0;

// Answers -1, unlike OtherFilter's 1, so a test can tell whose answer came back through the
// filter. Nothing is really resumed, because the tests call the filter as a plain function.
LONG WINAPI CountingPrevious(EXCEPTION_POINTERS*)
{
    ++g_previousCalls;
    return EXCEPTION_CONTINUE_EXECUTION;
}

LONG WINAPI OtherFilter(EXCEPTION_POINTERS*)
{
    return EXCEPTION_EXECUTE_HANDLER;
}

// Passed to InstallSEH as the callback after a dump. It keeps its argument so that a test can tell
// which of several installs is in force.
int WINAPI KeepRunning(int argument)
{
    ++g_afterDumpCalls;
    g_afterDumpArgument = argument;
    return 1;
}

class InProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_previousCalls = g_afterDumpCalls = g_afterDumpArgument = 0;
        // Must come before InstallSEH, which takes the filter in place at that moment as the
        // previous one.
        m_saved = SetUnhandledExceptionFilter(CountingPrevious);
        m_folder = TestFolder();
        m_dump = m_folder + "\\direct.mini.dmp";
        DeleteFileA(m_dump.c_str());
        // A real context of this thread, so Eip lies in this program's own code, which the module
        // test relies on. The field exists only in 32-bit x86 builds.
        RtlCaptureContext(&m_context);
        m_record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
        m_record.ExceptionAddress = reinterpret_cast<void*>(m_context.Eip);
        m_pointers.ExceptionRecord = &m_record;
        m_pointers.ContextRecord = &m_context;
    }

    void TearDown() override
    {
        // RestoreSEH has to come first: while the interception holds, setting a filter changes
        // nothing and m_saved would not be put back. Some tests have already restored by then, so
        // a second call must do no harm.
        RestoreSEH();
        SetUnhandledExceptionFilter(m_saved);
        DeleteFileA(m_dump.c_str());
        RemoveDirectoryA(m_folder.c_str());
    }

    // With the interception in place, setting another filter answers ours.
    static LPTOP_LEVEL_EXCEPTION_FILTER OurFilter()
    {
        // Only for installs without a module. A module filter sets no interception, so this call
        // would really put OtherFilter in its place.
        return SetUnhandledExceptionFilter(OtherFilter);
    }

    LPTOP_LEVEL_EXCEPTION_FILTER m_saved = nullptr;
    std::string m_folder, m_dump;
    CONTEXT m_context = {};
    EXCEPTION_RECORD m_record = {};
    // Points at the two members above, so a test changes m_record between calls and the filter
    // sees the new values.
    EXCEPTION_POINTERS m_pointers = {};
};

TEST_F(InProcess, UnwindingOnlyIsPassedOnWithoutADump)
{
    ASSERT_EQ(0, InstallSEH(nullptr, SEH_MINI_DUMP, m_dump.c_str(), "", KeepRunning, 7));
    const LPTOP_LEVEL_EXCEPTION_FILTER filter = OurFilter();
    ASSERT_NE(nullptr, filter);
    ASSERT_NE(reinterpret_cast<LPTOP_LEVEL_EXCEPTION_FILTER>(OtherFilter), filter);

    // Either unwinding flag alone must be enough to skip the dump and the callback; the previous
    // filter still runs once for each, which makes 2.
    for (DWORD flags : {EXCEPTION_UNWINDING, EXCEPTION_EXIT_UNWIND}) {
        m_record.ExceptionFlags = flags;
        EXPECT_EQ(EXCEPTION_CONTINUE_EXECUTION, filter(&m_pointers)) << flags;
    }
    EXPECT_EQ(2, g_previousCalls);
    EXPECT_EQ(0, g_afterDumpCalls);
    EXPECT_FALSE(FileExists(m_dump));

    // The same exception not unwinding is recorded, then passed on.
    m_record.ExceptionFlags = 0;
    EXPECT_EQ(EXCEPTION_CONTINUE_EXECUTION, filter(&m_pointers));
    EXPECT_EQ(3, g_previousCalls);
    EXPECT_EQ(1, g_afterDumpCalls);
    EXPECT_EQ(7, g_afterDumpArgument);
    EXPECT_TRUE(ReadDumpException(ReadFile(m_dump)).valid);
}

TEST_F(InProcess, InstallingTwiceWithTheSameFlagsChangesNothing)
{
    const std::string other = m_folder + "\\other.mini.dmp";
    ASSERT_EQ(0, InstallSEH(nullptr, SEH_MINI_DUMP, m_dump.c_str(), "", KeepRunning, 1));
    // Answers 1 for the same flags again and 0 for flags of 0, yet neither call replaces what the
    // first install set, as the checks below show.
    EXPECT_EQ(1, InstallSEH(nullptr, SEH_MINI_DUMP, other.c_str(), "", KeepRunning, 2));
    EXPECT_EQ(0, InstallSEH(nullptr, 0, other.c_str(), "", KeepRunning, 2));

    // The first path, argument and previous filter stand: the previous one
    // runs once, so the second call did not keep our own filter as previous.
    OurFilter()(&m_pointers);
    EXPECT_TRUE(FileExists(m_dump));
    EXPECT_FALSE(FileExists(other));
    EXPECT_EQ(1, g_afterDumpArgument);
    EXPECT_EQ(1, g_previousCalls);

    // After RestoreSEH the next install installs again.
    RestoreSEH();
    // Reads the filter back by setting the same one, which leaves CountingPrevious in place for
    // the next install.
    EXPECT_EQ(reinterpret_cast<LPTOP_LEVEL_EXCEPTION_FILTER>(CountingPrevious),
              SetUnhandledExceptionFilter(CountingPrevious));
    EXPECT_EQ(0, InstallSEH(nullptr, SEH_MINI_DUMP, other.c_str(), "", KeepRunning, 2));
    OurFilter()(&m_pointers);
    EXPECT_TRUE(FileExists(other));
    DeleteFileA(other.c_str());
}

TEST_F(InProcess, InterceptionHoldsUntilRestore)
{
    ASSERT_EQ(0, InstallSEH(nullptr, SEH_MINI_DUMP, m_dump.c_str(), "", KeepRunning, 0));
    const LPTOP_LEVEL_EXCEPTION_FILTER ours = OurFilter();
    // Without the interception this would answer OtherFilter, set by the line before, and the next
    // call would answer null. Getting ours both times shows that neither call took effect.
    EXPECT_EQ(ours, SetUnhandledExceptionFilter(nullptr));
    EXPECT_EQ(ours, SetUnhandledExceptionFilter(OtherFilter));

    RestoreSEH();
    // The previous filter is back, and setting filters works normally again.
    EXPECT_EQ(reinterpret_cast<LPTOP_LEVEL_EXCEPTION_FILTER>(CountingPrevious),
              SetUnhandledExceptionFilter(OtherFilter));
    // Answering OtherFilter proves that the call before really set it.
    EXPECT_EQ(reinterpret_cast<LPTOP_LEVEL_EXCEPTION_FILTER>(OtherFilter),
              SetUnhandledExceptionFilter(CountingPrevious));
}

TEST_F(InProcess, ModuleFilterRecordsOnlyFaultsOfThatModule)
{
    // A module filter sets no interception: the filter is read back plainly.
    HMODULE self = GetModuleHandleA(nullptr);
    // Only finds a module that is already loaded; it does not load dbghelp.
    HMODULE other = GetModuleHandleA("dbghelp.dll");
    ASSERT_NE(nullptr, other);
    struct Case {
        HMODULE module;
        void* address;
        bool recorded;
    };
    // A fault counts for a module if its address or a frame of its stack lies there. The second
    // case has an address in dbghelp but is recorded for this program through the stack alone.
    const Case cases[] = {
        {self, reinterpret_cast<void*>(m_context.Eip), true},
        // Faulting elsewhere, with this program on the faulting stack.
        {self, reinterpret_cast<void*>(GetProcAddress(other, "SymCleanup")), true},
        // Neither the address nor the stack is in dbghelp.
        {other, reinterpret_cast<void*>(m_context.Eip), false},
    };
    for (const Case& c : cases) {
        DeleteFileA(m_dump.c_str());
        g_previousCalls = g_afterDumpCalls = 0;
        ASSERT_EQ(0, InstallSEH(c.module, SEH_MINI_DUMP, m_dump.c_str(), "", KeepRunning, 0));
        // The filter can only be read by replacing it, so null is set for a moment and the answer
        // is put straight back.
        const LPTOP_LEVEL_EXCEPTION_FILTER filter = SetUnhandledExceptionFilter(nullptr);
        SetUnhandledExceptionFilter(filter);
        m_record.ExceptionAddress = c.address;
        EXPECT_EQ(EXCEPTION_CONTINUE_EXECUTION, filter(&m_pointers));
        EXPECT_EQ(c.recorded, FileExists(m_dump)) << c.address;
        EXPECT_EQ(c.recorded ? 1 : 0, g_afterDumpCalls);
        EXPECT_EQ(1, g_previousCalls);
        // Needed in each round: with the same flags still installed, the next InstallSEH would
        // answer 1 and keep the old module.
        RestoreSEH();
    }
}

TEST(Exports, UndecoratedNamesAtTheirOrdinals)
{
    HMODULE library = GetModuleHandleA("Trapwell.dll");
    ASSERT_NE(nullptr, library);
    const struct {
        const char* name;
        WORD ordinal;
    } exports[] = {{"InstallSEH", 1}, {"RecordException", 2}, {"RestoreSEH", 3}, {"EnableSEH", 4}};
    for (const auto& e : exports) {
        const FARPROC byName = GetProcAddress(library, e.name);
        // Checked separately, because two failed lookups would both be null and compare equal
        // below.
        EXPECT_NE(nullptr, byName) << e.name;
        EXPECT_EQ(byName, GetProcAddress(library, MAKEINTRESOURCEA(e.ordinal))) << e.name;
    }
}

TEST(RecordException, WritesADumpOrAnswersZero)
{
    const std::string folder = TestFolder();
    const std::string dump = folder + "\\record.dmp";
    // Null exception pointers are accepted: the dump is still written and starts with the usual
    // signature.
    EXPECT_TRUE(RecordException(nullptr, dump.c_str(), 0));
    EXPECT_EQ(0, ReadFile(dump).compare(0, 4, "MDMP"));
    DeleteFileA(dump.c_str());
    EXPECT_FALSE(RecordException(nullptr, (folder + "\\missing\\record.dmp").c_str(), 0));
    EXPECT_FALSE(RecordException(nullptr, "", 0));
    RemoveDirectoryA(folder.c_str());
}

}  // namespace
