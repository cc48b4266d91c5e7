/*
 * Drives whole update sessions through SmartUpgrade against documents served by a loopback nginx,
 * then compares the return code, the messages the caller received and the files on disk. A typical
 * test builds LISTED_FILE records, serves the files they name, wraps them in an update list and a
 * locator, and hands the locator's address to Run together with a scripted caller window. The
 * fixture gives each test its own served folder and its own program and temp folders, so results
 * do not mix. The helper program is steered and observed through two environment variables and a
 * record file, which makes SetUp and TearDown responsible for process-wide state. Several tests
 * pass an options size of 0 on purpose, to stop a session after selection and before any download.
 */
#include <gtest/gtest.h>
#include <objbase.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "outside/swapwick/include/swapwick_block.h"
#include "session_test_support.h"

namespace {

using namespace session_test;

// The bytes depend only on size and seed, so a failure repeats exactly. The term i >> 8 shifts the
// pattern every 256 bytes: with seed 1, byte 0 is 17 and byte 256 is 18, so a block written at the
// wrong offset shows up in the comparison.
std::string Sample(size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + seed * 17 + (i >> 8)) & 0xFF);
    return bytes;
}

// The size test has to come first: without it the unsigned subtraction would wrap for a text
// shorter than the tail.
bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() &&
        text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Tests look at the installed files as soon as Run returns, so the session has to wait for the
// helper. `size` changes only the declared cbSize; the other fields are filled in either way,
// which lets a test declare a shorter record than it passes.
UPD_OPTIONS WaitingOptions(uint32_t size = UPD_OPTIONS_SIZE)
{
    UPD_OPTIONS options = {};
    options.cbSize = size;
    options.flagA = 1;
    options.flagB = 1;
    options.waitForHelper = 1;
    options.dialogStyle = 2;
    return options;
}

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        // A fatal failure here ends SetUp, and gtest then skips the test body, so the cause is
        // reported once instead of as a row of failed downloads.
        ASSERT_NE(ServerPort("nginx"), 0) << "the fixture's servers are not running";
        // gtest makes a new fixture object for each test, so the counter must be static to keep
        // counting. Together with the process id it gives names such as session_4312_1 and
        // session_4312_2, distinct even when two test processes share one nginx folder.
        static LONG serial = 0;
        m_tag = "session_" + std::to_string(GetCurrentProcessId()) + "_" +
            std::to_string(InterlockedIncrement(&serial));
        std::string www = ServerRunFolder() + "\\www";
        std::replace(www.begin(), www.end(), '/', '\\');
        m_served = www + "\\" + m_tag;
        // CreateDirectoryA also fails when the folder exists, so a leftover with the same name
        // stops the test instead of mixing old files into it.
        ASSERT_TRUE(CreateDirectoryA(m_served.c_str(), nullptr));
        CreateDirectoryA(program.c_str(), nullptr);
        CreateDirectoryA(temp.c_str(), nullptr);
        SetEnvironmentVariableA(SWAPWICK_RECORD_VARIABLE, record.c_str());
        // A null value deletes the variable, so the test starts with no prescribed helper result
        // unless it sets one itself.
        SetEnvironmentVariableA(SWAPWICK_RESULT_VARIABLE, nullptr);
    }
    void TearDown() override
    {
        // The environment belongs to the process and would otherwise carry over into later tests.
        SetEnvironmentVariableA(SWAPWICK_RECORD_VARIABLE, nullptr);
        SetEnvironmentVariableA(SWAPWICK_RESULT_VARIABLE, nullptr);
        RemoveTree(m_served);
        CoUninitialize();
    }

    // Puts `bytes` at `relative` ("/"-separated) under this test's served
    // folder and gives its address.
    std::string Serve(const std::string& relative, const std::string& bytes)
    {
        std::string path = m_served;
        // Creates one parent folder per slash, outermost first, because CreateDirectoryA makes
        // only the last part of a path. For "files/b.zip" the slash is at 5, so only "files" is
        // made. The result is ignored, since a second file in the same folder finds it already
        // there.
        for (size_t at = 0, slash; (slash = relative.find('/', at)) != std::string::npos;
             at = slash + 1) {
            path = m_served + "\\" + relative.substr(0, slash);
            std::replace(path.begin(), path.end(), '/', '\\');
            CreateDirectoryA(path.c_str(), nullptr);
        }
        std::string file = m_served + "\\" + relative;
        std::replace(file.begin(), file.end(), '/', '\\');
        // An ASSERT macro returns without a value and so cannot be used in a function returning a
        // string; a failed write is reported and the address is still given.
        EXPECT_TRUE(WriteAll(file, bytes)) << file;
        return Url(relative);
    }
    // Builds the address without creating anything, so tests also use it for files that must be
    // absent or are not going to be fetched.
    std::string Url(const std::string& relative) const
    {
        return "http://127.0.0.1:" + std::to_string(ServerPort("nginx")) + "/" + m_tag + "/" +
            relative;
    }
    // A locator and its plain update list, served; gives the locator's
    // address.
    std::string ServeList(const std::string& name, const std::string& listXml)
    {
        // The list goes first because the locator has to contain its address.
        const std::string list = Serve(name + "_list.xml", listXml);
        return Serve(name + "_locator.xml", LocatorXml(list, 1));
    }

    // Runs SmartUpgrade with the folders in 260-byte buffers of the
    // caller's, without their trailing "\"; the buffers must come back as
    // they went in.
    int32_t Run(CCallerWindow& caller, const std::vector<std::string>& urls, int32_t* index,
                const UPD_OPTIONS& options)
    {
        char programBuffer[MAX_PATH], tempBuffer[MAX_PATH];
        // Filling the whole buffer gives the bytes after the terminator a known value. The
        // comparison after the call covers all 260 bytes, so it also catches a backslash appended
        // in place or a longer path built in the caller's buffer.
        std::memset(programBuffer, 'Z', sizeof programBuffer);
        std::memset(tempBuffer, 'Z', sizeof tempBuffer);
        std::strcpy(programBuffer, program.c_str());
        std::strcpy(tempBuffer, temp.c_str());
        char programBefore[MAX_PATH], tempBefore[MAX_PATH];
        std::memcpy(programBefore, programBuffer, sizeof programBefore);
        std::memcpy(tempBefore, tempBuffer, sizeof tempBefore);

        // SmartUpgrade takes writable char pointers, so it gets pointers into copies. `copies`
        // must not be resized after this and has to live until the call returns, or the pointers
        // would dangle.
        std::vector<std::string> copies = urls;
        std::vector<char*> pointers;
        for (std::string& url : copies)
            pointers.push_back(&url[0]);
        std::string helperPath = helper;
        UPD_OPTIONS optionsCopy = options;
        const int32_t result =
            SmartUpgrade(pointers.data(), static_cast<int32_t>(pointers.size()), index, nullptr,
                         15000, programBuffer, tempBuffer, &helperPath[0], &optionsCopy,
                         caller.Window());
        EXPECT_EQ(0, std::memcmp(programBuffer, programBefore, sizeof programBefore));
        EXPECT_EQ(0, std::memcmp(tempBuffer, tempBefore, sizeof tempBefore));
        EXPECT_TRUE(caller.OnCallerThread());
        return result;
    }
    // For tests with one address that do not look at the index: it starts at 0 and the value
    // written back is dropped.
    int32_t Run(CCallerWindow& caller, const std::string& url, const UPD_OPTIONS& options)
    {
        int32_t index = 0;
        return Run(caller, std::vector<std::string>{url}, &index, options);
    }

    // Members are initialised in the order they are declared, so `local` must stay above the paths
    // built from it.
    CTreeFolder local{"wendrel_session"};
    std::string program = local.Path() + "\\program";
    std::string temp = local.Path() + "\\temp";
    std::string record = local.Path() + "\\swapwick.txt";
    std::string helper = ProgramFolder() + "\\Swapwick.exe";

private:
    std::string m_tag;
    std::string m_served;
};

// The first address leads to a closed port, the second to a file that does not exist, and the
// third works. One run therefore covers falling through to the next address as well as plain and
// zipped files, an optional and a mandatory one.
TEST_F(SessionTest, WholeSessionFromLocatorToInstalledFiles)
{
    const std::string aBytes = Sample(40000, 1);
    const std::string bBytes = Sample(3000, 2);
    LISTED_FILE b;  // optional, first in the list
    b.rurl = Serve("files/b.zip", StoredZip("b.dat", bBytes));
    b.rct = 2;
    // The size is that of the unpacked data, not of the archive, which is larger by its zip
    // headers.
    b.rsize = static_cast<uint32_t>(bBytes.size());
    b.lfn = "data\\b.dat";
    b.uc = 0x00020002;
    LISTED_FILE a;  // mandatory when missing
    a.rurl = Serve("files/a.bin", aBytes);
    a.rsize = static_cast<uint32_t>(aBytes.size());
    // The leading backslash is deliberate: the file is still expected below the program folder, at
    // bin\a.bin.
    a.lfn = "\\bin\\a.bin";
    const std::string locator = ServeList("game", ListXml("Game", {b, a}));
    const std::vector<std::string> urls = {
        "http://127.0.0.1:" + std::to_string(ServerPort("closed")) + "/locator.xml",
        Url("absent_locator.xml"), locator};

    CALLER_SCRIPT script;
    script.choose = true;
    script.keep = {"b.dat"};
    CCallerWindow caller(script);
    // No address has index -5, so the value 2 checked below can only have been written by the
    // session. It is the zero-based position of the working locator.
    int32_t index = -5;
    EXPECT_EQ(UPD_OK, Run(caller, urls, &index, WaitingOptions()));
    EXPECT_EQ(2, index);

    EXPECT_TRUE(aBytes == ReadAll(program + "\\bin\\a.bin"));
    EXPECT_TRUE(bBytes == ReadAll(program + "\\data\\b.dat"));
    // gtest evaluates the streamed message only on failure, so front() is not called on an empty
    // list.
    EXPECT_TRUE(Files(temp).empty()) << Files(temp).front();

    const std::vector<SEEN> seen = caller.Seen();
    // The size of the list stands for "not found". The loop replaces it once, with the first
    // match, and the assertion after it protects the indexing further down.
    size_t show = seen.size();
    for (size_t i = 0; i < seen.size(); ++i)
        if (seen[i].message == WM_UPD_SHOW_DOWNLOAD && show == seen.size())
            show = i;
    ASSERT_LT(show, seen.size());
    // Before the download dialog is asked for, every progress is a cancel
    // question; all three addresses were asked about.
    for (size_t i = 0; i < show; ++i) {
        EXPECT_TRUE(seen[i].message == WM_UPD_CHECK_CANCEL ||
                    seen[i].message == WM_UPD_CHECK_CANCEL_FILE ||
                    seen[i].message == WM_UPD_SELECT_FILES)
            << std::hex << seen[i].message;
    }
    for (const std::string& url : urls) {
        EXPECT_TRUE(std::any_of(seen.begin(), seen.begin() + show,
                                [&](const SEEN& s) { return s.text == url; }))
            << url;
    }
    EXPECT_EQ(2u, caller.Seen(WM_UPD_CHECK_CANCEL_FILE).size());
    const std::vector<SEEN> select = caller.Seen(WM_UPD_SELECT_FILES);
    // Only the optional file is offered for selection; the mandatory one is taken without asking
    // and must not appear here.
    ASSERT_EQ(1u, select.size());
    ASSERT_EQ(1u, select[0].offered.size());
    EXPECT_TRUE(EndsWith(select[0].offered[0], "program\\data\\b.dat")) << select[0].offered[0];

    const SEEN& request = seen[show];
    EXPECT_EQ("Game", request.text);
    EXPECT_EQ(2u, request.count);
    // ListXml writes an RDSize one larger than RSize. The expected total is 40001 + 3001 = 43002,
    // which shows that the dialog's total comes from RDSize.
    EXPECT_EQ(uint64_t(aBytes.size() + 1 + bBytes.size() + 1), request.bytes);
    EXPECT_EQ(2u, request.style);
    // The script shows no dialogs, so nothing fills in the handle, and the progress checked below
    // comes to the caller's window instead.
    EXPECT_EQ(nullptr, request.dialog);

    // With no dialog the progress comes to the caller, the files in the
    // list's order.
    std::vector<std::string> prepared;
    // Several prepare messages may arrive for one file, so neighbours with the same address are
    // folded into one before the order is compared.
    for (const SEEN& s : caller.Seen(WM_UPD_PREPARE))
        if (prepared.empty() || prepared.back() != s.text)
            prepared.push_back(s.text);
    EXPECT_EQ((std::vector<std::string>{b.rurl, a.rurl}), prepared);
    // The byte counts of these messages are pieces to be added up, not a running total: for this
    // file they must sum to exactly 40000.
    uint64_t written = 0;
    for (const SEEN& s : caller.Seen(WM_UPD_FILE_DONE))
        if (s.text == a.rurl)
            written += s.bytes;
    EXPECT_EQ(aBytes.size(), written);
    const std::vector<SEEN> downloading = caller.Seen(WM_UPD_DOWNLOADING);
    EXPECT_TRUE(std::any_of(downloading.begin(), downloading.end(), [&](const SEEN& s) {
        return s.text == a.rurl && s.count == aBytes.size() && s.bytes == 0;
    }));
    const std::vector<SEEN> unzipping = caller.Seen(WM_UPD_UNZIPPING);
    ASSERT_FALSE(unzipping.empty());
    // The temporary path is made of the project name, a fixed folder, the folder part of the
    // target ("data") and the last part of the address ("b.zip").
    EXPECT_TRUE(EndsWith(unzipping[0].text, "temp\\Game\\__dltf_opp\\data\\b.zip"))
        << unzipping[0].text;
    // The end of the run must be the last thing the caller hears, with code 0 for success.
    ASSERT_EQ(WM_UPD_RUN_DONE, seen.back().message);
    EXPECT_EQ(0u, seen.back().count);
}

TEST_F(SessionTest, ListsWithNothingToDo)
{
    const std::string current = program + "\\current.dll";
    ASSERT_TRUE(WriteAll(current, "installed"));
    // The write time equals the date the list gives below, so the installed file counts as current
    // and is left alone.
    ASSERT_TRUE(SetWriteTime(current, 2001));
    LISTED_FILE same;
    same.rurl = Url("current.dll");
    same.rsize = 9;
    same.rlm = "Mon, 01 Jan 2001 00:00:00 GMT";
    same.lfn = "current.dll";
    const struct {
        const char* name;
        std::string list;
        int32_t expected;
    } cases[] = {
        {"no project", "<Wendrel Ver=\"1.0\"></Wendrel>", UPD_ERR_NO_PROJECT},
        {"no file", "<Wendrel Ver=\"1.0\"><Proj Name=\"Game\" PD=\"d\"/></Wendrel>",
         UPD_NOTHING_TO_UPDATE},
        {"current file", ListXml("Game", {same}), UPD_NOTHING_TO_UPDATE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCallerWindow caller;
        // The case name becomes part of the served file names, so the addresses used here contain
        // a space.
        EXPECT_EQ(c.expected, Run(caller, ServeList(c.name, c.list), WaitingOptions()));
        EXPECT_TRUE(caller.Seen(WM_UPD_CHECK_CANCEL_FILE).empty());
        EXPECT_TRUE(caller.Seen(WM_UPD_SHOW_DOWNLOAD).empty());
        EXPECT_EQ("installed", ReadAll(current));
        EXPECT_TRUE(Files(temp).empty());
    }
}

// The options are checked only after the selection, so a record of size 0
// shows which files a session would have taken without downloading any.
TEST_F(SessionTest, UpdateModeByConditionAndInstalledFile)
{
    enum State { Missing, Older, Current, Versioned };
    // Four 16-bit parts packed from the top down, giving 1.2.3.4. The rows using it expect the
    // test program's own version to be exactly this, so the two must be changed together.
    const uint64_t v1234 = (1ull << 48) | (2ull << 32) | (3ull << 16) | 4;
    // Read the table by condition: 0x00010001 takes a missing or older file, 0x00030001 only an
    // older one, 0x00010003 only a missing one, and 0x00020002 offers the file as optional in both
    // states.
    const struct {
        uint32_t uc;
        State state;
        uint64_t rver;
        int expected;  // 0 not offered, 1 mandatory, 2 optional
    } cases[] = {
        {0x00010001, Missing, 0, 1},  {0x00010001, Older, 0, 1},
        {0x00010001, Current, 0, 0},  {0x00030001, Missing, 0, 0},
        {0x00030001, Older, 0, 1},    {0x00010003, Missing, 0, 1},
        {0x00010003, Older, 0, 0},    {0x00020002, Older, 0, 2},
        {0x00020002, Missing, 0, 2},  {0x00010001, Versioned, v1234, 0},
        {0x00010001, Versioned, v1234 + 1, 1},
    };
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    // The running test program serves as an installed file that carries version information.
    const std::string versioned = ReadAll(self);
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "t" + std::to_string(++n) + ".dll";
        SCOPED_TRACE(name);
        const std::string target = program + "\\" + name;
        LISTED_FILE file;
        // Nothing is served at this address; each session ends before it would be fetched.
        file.rurl = Url(name);
        file.lfn = name;
        file.uc = c.uc;
        file.rver = c.rver;
        // The installed copy is dated 2001 for Older and 2010 for Current. An equal date therefore
        // counts as up to date.
        file.rlm = "Fri, 01 Jan 2010 00:00:00 GMT";
        if (c.state == Older || c.state == Current) {
            ASSERT_TRUE(WriteAll(target, "old"));
            ASSERT_TRUE(SetWriteTime(target, c.state == Older ? 2001 : 2010));
        } else if (c.state == Versioned) {
            // With a version on both sides the version decides. Against the 2090 date below the
            // file would look old, yet an equal version is not offered, and a listed version
            // higher by one is.
            ASSERT_TRUE(WriteAll(target, versioned));
            file.rlm = "Sun, 01 Jan 2090 00:00:00 GMT";  // a date does not count here
        }
        CCallerWindow caller;
        UPD_OPTIONS options = WaitingOptions();
        options.cbSize = 0;
        EXPECT_EQ(c.expected ? UPD_ERR_OPTIONS_SIZE : UPD_NOTHING_TO_UPDATE,
                  Run(caller, ServeList(name, ListXml("Game", {file})), options));
        // The question for the file comes before the options are checked, so it is seen for each
        // file that is taken, mandatory or optional.
        EXPECT_EQ(c.expected ? 1u : 0u, caller.Seen(WM_UPD_CHECK_CANCEL_FILE).size());
        const std::vector<SEEN> select = caller.Seen(WM_UPD_SELECT_FILES);
        // The selection message is sent only when there is an optional file to choose.
        EXPECT_EQ(c.expected == 2 ? 1u : 0u, select.size());
        EXPECT_TRUE(caller.Seen(WM_UPD_SHOW_DOWNLOAD).empty());
        EXPECT_FALSE(Exists(target + ".dl"));
    }
}

// An empty selection must be noticed before the options are checked. With size 0 the lone optional
// file gives "nothing to update", while the mixed list keeps its mandatory file, goes on and meets
// the size error.
TEST_F(SessionTest, UncheckingEveryOptionalFileLeavesTheMandatoryOnesOrNothing)
{
    LISTED_FILE optional;
    optional.rurl = Url("o.bin");
    optional.lfn = "o.bin";
    optional.uc = 0x00020002;
    // The copy keeps the same address, which does no harm because neither session gets as far as
    // downloading.
    LISTED_FILE mandatory = optional;
    mandatory.lfn = "m.bin";
    mandatory.uc = 0x00010001;
    CALLER_SCRIPT script;
    script.choose = true;  // keeps nothing
    UPD_OPTIONS options = WaitingOptions();
    options.cbSize = 0;
    {
        CCallerWindow caller(script);
        EXPECT_EQ(UPD_NOTHING_TO_UPDATE,
                  Run(caller, ServeList("only", ListXml("Game", {optional})), options));
        EXPECT_EQ(1u, caller.Seen(WM_UPD_SELECT_FILES).size());
    }
    {
        CCallerWindow caller(script);
        EXPECT_EQ(UPD_ERR_OPTIONS_SIZE,
                  Run(caller, ServeList("mixed", ListXml("Game", {optional, mandatory})),
                      options));
        const std::vector<SEEN> select = caller.Seen(WM_UPD_SELECT_FILES);
        ASSERT_EQ(1u, select.size());
        ASSERT_EQ(1u, select[0].offered.size());
        EXPECT_TRUE(EndsWith(select[0].offered[0], "\\o.bin"));
    }
}

// Two files whose temporary paths would be the same (same list folder and
// address tail) each get a folder of their own, so neither gets the
// other's bytes.
TEST_F(SessionTest, FilesSharingATemporaryPathKeepTheirOwnBytes)
{
    // Different lengths and seeds make any swap or overwrite between the two files visible.
    const std::string one = Sample(5000, 3), two = Sample(7000, 4);
    LISTED_FILE first;
    first.rurl = Serve("1/pkg.bin", one);
    first.rsize = static_cast<uint32_t>(one.size());
    first.lfn = "x\\one.dll";
    LISTED_FILE second;
    second.rurl = Serve("2/pkg.bin", two);
    second.rsize = static_cast<uint32_t>(two.size());
    second.lfn = "x\\two.dll";
    CCallerWindow caller;
    EXPECT_EQ(UPD_OK, Run(caller, ServeList("pair", ListXml("Game", {first, second})),
                          WaitingOptions()));
    EXPECT_TRUE(one == ReadAll(program + "\\x\\one.dll"));
    EXPECT_TRUE(two == ReadAll(program + "\\x\\two.dll"));
    const std::vector<SEEN> done = caller.Seen(WM_UPD_RUN_DONE);
    ASSERT_EQ(1u, done.size());
    EXPECT_EQ(0u, done[0].count);
}

// Targets outside their allowed folders are skipped; temporary paths that
// would leave the temporary folder end the run before anything is made.
TEST_F(SessionTest, RefusedTargetAndTemporaryPathsMakeNothingOutsideTheRoots)
{
    // The first nine rows have a target that is refused, which drops the file and leaves nothing
    // to do. The other nine have a good target but a project name or address tail that cannot
    // become a temporary path. In "bin\..\..\evil.dll" the first ".." only returns to the program
    // folder; the second one leaves it.
    const struct {
        const char* project;
        uint32_t lpt;
        const char* lfn;
        const char* tail;
        int32_t expected;
    } cases[] = {
        {"Game", 1, "C:\\windows\\evil.dll", "a.bin", UPD_NOTHING_TO_UPDATE},
        {"Game", 2, "..\\evil.dll", "a.bin", UPD_NOTHING_TO_UPDATE},
        {"Game", 2, "bin\\..\\..\\evil.dll", "a.bin", UPD_NOTHING_TO_UPDATE},
        {"Game", 2, "bin\\CON", "a.bin", UPD_NOTHING_TO_UPDATE},
        {"Game", 2, "bin\\evil.dll.", "a.bin", UPD_NOTHING_TO_UPDATE},
        {"Game", 2, "bin\\evil.dll ", "a.bin", UPD_NOTHING_TO_UPDATE},
        {"Game", 2, "bin\\a:b", "a.bin", UPD_NOTHING_TO_UPDATE},
        {"Game", 3 | (0x05u << 16), "evil.dll", "a.bin", UPD_NOTHING_TO_UPDATE},
        {"Game", 7, "evil.dll", "a.bin", UPD_NOTHING_TO_UPDATE},
        {"..", 2, "ok.dll", "a.bin", UPD_ERR_URL},
        {"..\\up", 2, "ok.dll", "a.bin", UPD_ERR_URL},
        {"a:b", 2, "ok.dll", "a.bin", UPD_ERR_URL},
        {"CON", 2, "ok.dll", "a.bin", UPD_ERR_URL},
        {"Game", 2, "ok.dll", "AUX", UPD_ERR_URL},
        {"Game", 2, "ok.dll", "x.", UPD_ERR_URL},
        {"Game", 2, "ok.dll", "", UPD_ERR_URL},
        {"Game", 2, "ok.dll", "..\\..\\evil.bin", UPD_ERR_URL},
        {"Game", 2, "ok.dll", "a|b", UPD_ERR_URL},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.project) + " " + c.lfn + " " + c.tail);
        LISTED_FILE file;
        // Only the last part of the address matters here, since the temporary file name comes from
        // it. No file is served.
        file.rurl = Url("files/") + c.tail;
        file.lpt = c.lpt;
        file.lfn = c.lfn;
        file.rsize = 1;
        CCallerWindow caller;
        EXPECT_EQ(c.expected, Run(caller, ServeList("r" + std::to_string(++n),
                                                    ListXml(c.project, {file})),
                                  WaitingOptions()));
        // This tells the two refusals apart: a bad target is dropped before the caller is asked
        // about the file, a bad temporary path is found only after that question.
        EXPECT_EQ(c.expected == UPD_ERR_URL ? 1u : 0u,
                  caller.Seen(WM_UPD_CHECK_CANCEL_FILE).size());
        EXPECT_TRUE(caller.Seen(WM_UPD_PREPARE).empty());
        // SetUp made these two folders, so any further name here would be something the session
        // created next to them.
        EXPECT_EQ((std::vector<std::string>{"program", "temp"}), List(local.Path()));
        EXPECT_TRUE(Files(program).empty());
        EXPECT_TRUE(Files(temp).empty());
    }
}

// A download that is not what the list says leaves nothing behind: no
// unpacked file, no target, no helper started.
TEST_F(SessionTest, SizeAndChecksumMismatchesLeaveNoOutput)
{
    const std::string bytes = Sample(6000, 5);
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    const std::string plain = Serve("m/plain.bin", bytes);
    const std::string zipped = Serve("m/good.zip", StoredZip("f.bin", bytes));
    const std::string badCrc = Serve("m/bad.zip", StoredZip("f.bin", bytes, 1));
    struct Case {
        const char* name;
        std::vector<LISTED_FILE> files;
        int32_t expected;
    };
    auto file = [](const std::string& url, uint32_t rct, uint32_t rsize, const char* lfn) {
        LISTED_FILE f;
        f.rurl = url;
        f.rct = rct;
        f.rsize = rsize;
        f.lfn = lfn;
        return f;
    };
    // The true size is 6000, so the lists claim 6001 or 5999. A wrong length is a response error
    // even after unpacking, while a wrong checksum is an unzip error. In the last case the first
    // file arrives intact, and it too must be gone once the second one fails.
    const Case cases[] = {
        {"plain too short", {file(plain, 1, size + 1, "a.bin")}, UPD_ERR_RESPONSE},
        {"plain too long", {file(plain, 1, size - 1, "a.bin")}, UPD_ERR_RESPONSE},
        {"unpacked too short", {file(zipped, 2, size + 1, "a.bin")}, UPD_ERR_RESPONSE},
        {"bad checksum", {file(badCrc, 2, size, "a.bin")}, UPD_ERR_UNZIP},
        {"second of two", {file(zipped, 2, size, "a.bin"), file(plain, 1, 5, "b.bin")},
         UPD_ERR_RESPONSE},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCallerWindow caller;
        EXPECT_EQ(c.expected,
                  Run(caller, ServeList("s" + std::to_string(++n), ListXml("Game", c.files)),
                      WaitingOptions()));
        const std::vector<SEEN> done = caller.Seen(WM_UPD_RUN_DONE);
        ASSERT_EQ(1u, done.size());
        // The end message carries the same code that Run returned, as an unsigned value.
        EXPECT_EQ(static_cast<uint32_t>(c.expected), done[0].count);
        EXPECT_TRUE(Files(temp).empty()) << Files(temp).front();
        EXPECT_TRUE(Files(program).empty());
        // The helper writes this file when it runs, so its absence shows that it was not started.
        EXPECT_FALSE(Exists(record));
    }
}

// The environment variable tells the helper which result to give, and the session has to turn it
// into its own return code. The file is expected to be installed in all four cases, even where
// that code is not UPD_OK.
TEST_F(SessionTest, WaitedForHelperGivesItsResult)
{
    const struct {
        const char* written;
        int32_t expected;
    } cases[] = {{"0", UPD_OK},
                 {"161", UPD_HELPER_STOP_A},
                 {"162", UPD_HELPER_STOP_B},
                 {"none", UPD_ERR_OTHER}};
    const std::string bytes = Sample(2500, 6);
    const std::string url = Serve("h/file.bin", bytes);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        // Without this the record of the previous case could satisfy the checks below.
        DeleteFileA(record.c_str());
        SetEnvironmentVariableA(SWAPWICK_RESULT_VARIABLE, c.written);
        const std::string name = "h" + std::to_string(++n) + ".bin";
        LISTED_FILE file;
        file.rurl = url;
        file.rsize = static_cast<uint32_t>(bytes.size());
        file.lfn = name;
        CCallerWindow caller;
        // The old 540-byte record is completed by the session.
        EXPECT_EQ(c.expected, Run(caller, ServeList(name, ListXml("Game", {file})),
                                  WaitingOptions(UPD_OPTIONS_SIZE_OLD)));
        const std::string helperRecord = ReadAll(record);
        // Finding the closing line as soon as Run has returned shows that the session waited until
        // the helper was finished.
        EXPECT_NE(std::string::npos, helperRecord.find("\nend")) << helperRecord;
        EXPECT_NE(std::string::npos, helperRecord.find("\nmove ")) << helperRecord;
        // The helper got the session's 544-byte copy: style 1 completed,
        // 255 at offset 16 while waiting.
        const size_t at = helperRecord.find("options ");
        ASSERT_NE(std::string::npos, at);
        // Skips the 8 characters of "options " and takes the rest of the line. The record is in
        // hex, two digits per byte, so byte n starts at character 2 * n.
        const std::string hex = helperRecord.substr(at + 8, helperRecord.find('\n', at) - at - 8);
        ASSERT_EQ(2u * UPD_OPTIONS_SIZE, hex.size());
        // Little-endian 0x220, which is 544: the copy declares the full size although the caller
        // declared 540.
        EXPECT_EQ("20020000", hex.substr(0, 8));
        EXPECT_EQ("ff000000", hex.substr(32, 8));
        // Byte 540 is the first one past the old record. WaitingOptions put 2 in the style, but
        // the caller's size does not cover that field, so the session's value 1 must appear
        // instead.
        EXPECT_EQ("01000000", hex.substr(2 * 540, 8));
        EXPECT_TRUE(bytes == ReadAll(program + "\\" + name));
        EXPECT_TRUE(Files(temp).empty()) << Files(temp).front();
    }
}

// A caller that shows the library's download dialog, as the lobby does: the
// dialog takes every progress message and the run's end, and is gone when
// the session returns.
TEST_F(SessionTest, DownloadDialogsTakeTheProgressAndEndWithTheRun)
{
    for (uint32_t style : {1u, 2u}) {
        SCOPED_TRACE(style);
        // The seed differs per style, so the second round cannot pass on bytes left by the first.
        const std::string bytes = Sample(40000, 9 + style);
        const std::string name = "d" + std::to_string(style) + ".bin";
        LISTED_FILE file;
        file.rurl = Serve("d/" + name, bytes);
        file.rsize = static_cast<uint32_t>(bytes.size());
        file.lfn = name;
        CALLER_SCRIPT script;
        script.dialogs = true;
        CCallerWindow caller(script);
        UPD_OPTIONS options = WaitingOptions();
        options.dialogStyle = style;
        EXPECT_EQ(UPD_OK, Run(caller, ServeList(name, ListXml("Game", {file})), options));
        EXPECT_TRUE(bytes == ReadAll(program + "\\" + name));

        const std::vector<SEEN> shown = caller.Seen(WM_UPD_SHOW_DOWNLOAD);
        ASSERT_EQ(1u, shown.size());
        EXPECT_EQ(1, shown[0].exported);
        EXPECT_EQ(style, shown[0].style);
        // Must hold before the next check, because IsWindow is also false for a null handle and
        // would pass without a dialog ever having existed.
        ASSERT_NE(nullptr, shown[0].dialog);
        EXPECT_FALSE(IsWindow(shown[0].dialog));
        for (UINT message : {WM_UPD_PREPARE, WM_UPD_DOWNLOADING, WM_UPD_FILE_DONE, WM_UPD_RUN_DONE})
            EXPECT_TRUE(caller.Seen(message).empty()) << std::hex << message;
    }
}

TEST_F(SessionTest, CancelAnswersEndTheSessionAndLeaveNoInstalledFile)
{
    const std::string bytes = Sample(30000, 7);
    LISTED_FILE file;
    file.rurl = Serve("c/file.bin", bytes);
    file.rsize = static_cast<uint32_t>(bytes.size());
    file.lfn = "c.bin";
    const std::string locator = ServeList("cancel", ListXml("Game", {file}));
    const struct {
        UINT message;
        bool listFetched;
    } cases[] = {{WM_UPD_CHECK_CANCEL, false},
                 {WM_UPD_CHECK_CANCEL_FILE, true},
                 {WM_UPD_PREPARE, true},
                 {WM_UPD_FILE_DONE, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        CALLER_SCRIPT script;
        script.cancelMessage = c.message;
        script.cancelAt = 1;
        CCallerWindow caller(script);
        // The session is to begin with the second address. The loop below checks that the first
        // one was not even asked about.
        int32_t index = 1;
        EXPECT_EQ(UPD_CANCELLED,
                  Run(caller, {Url("other_locator.xml"), locator}, &index, WaitingOptions()));
        // A cancelled list fetch tries no other address and writes no index.
        EXPECT_EQ(1, index);
        for (const SEEN& s : caller.Seen(WM_UPD_CHECK_CANCEL))
            EXPECT_NE(Url("other_locator.xml"), s.text);
        // Only a cancel during the list fetch keeps the session from reaching the question about
        // the file.
        EXPECT_EQ(c.listFetched, !caller.Seen(WM_UPD_CHECK_CANCEL_FILE).empty());
        // These two cancels fall inside the download run, so its end is still announced, with the
        // cancel code.
        if (c.message == WM_UPD_PREPARE || c.message == WM_UPD_FILE_DONE) {
            const std::vector<SEEN> done = caller.Seen(WM_UPD_RUN_DONE);
            ASSERT_EQ(1u, done.size());
            EXPECT_EQ(static_cast<uint32_t>(UPD_CANCELLED), done[0].count);
        }
        EXPECT_FALSE(Exists(program + "\\c.bin"));
        EXPECT_FALSE(Exists(record));
    }
}

// A zipped update list is unpacked with the caller told about it.
TEST_F(SessionTest, ZippedUpdateListIsUnpackedWithANotice)
{
    const std::string list =
        Serve("z/list.zip", StoredZip("list.xml", "<Wendrel Ver=\"1.0\"><Proj Name=\"Game\" "
                                                  "PD=\"d\"/></Wendrel>"));
    CCallerWindow caller;
    // The packed list has a project but no files. This result therefore shows that the list was
    // unpacked and read; an unreadable one could not give it.
    EXPECT_EQ(UPD_NOTHING_TO_UPDATE,
              Run(caller, Serve("z/locator.xml", LocatorXml(list, 2)), WaitingOptions()));
    const std::vector<SEEN> notices = caller.Seen(WM_UPD_LOBBY_NOTICE);
    ASSERT_FALSE(notices.empty());
    EXPECT_TRUE(EndsWith(notices[0].text, "temp\\list.zip")) << notices[0].text;
    EXPECT_TRUE(Files(temp).empty());
}

// Uses no fixture, so it needs neither nginx nor the helper.
TEST(WendrelExports, ByNameAndOrdinal)
{
    // GetModuleHandleA does not load anything; it finds the library only because it is already in
    // the process.
    HMODULE dll = GetModuleHandleA("Wendrel.dll");
    ASSERT_NE(nullptr, dll);
    const char* const names[] = {"SmartUpgrade", "UpgradeDownloadDialog", "UpgradeSelectDialog"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        FARPROC byName = GetProcAddress(dll, names[i]);
        EXPECT_NE(nullptr, byName);
        // The ordinals are 1 to 3 in the order of `names`. MAKEINTRESOURCEA passes the number
        // where a name pointer is expected.
        EXPECT_EQ(byName, GetProcAddress(dll, MAKEINTRESOURCEA(i + 1)));
    }
    // Outside the handling of a sent message the download dialog is not made.
    UPD_DOWNLOAD_INFO info = {};
    UPD_DIALOG_REQUEST request = {nullptr, 1};
    EXPECT_EQ(0, UpgradeDownloadDialog(&info, &request, nullptr));
    EXPECT_EQ(nullptr, request.dialog);
}

}  // namespace
