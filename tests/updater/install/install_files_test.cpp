/*
 * Runs the installer's RunHelper and InstallFiles against the real helper program and checks what
 * it did from the record it writes. The fixture names the record file in an environment variable,
 * which the helper inherits, so the variable must be set before a helper starts. AddFile writes a
 * downloaded file and enters it in a group, InstallFiles or RunHelper passes the work on, and
 * HelperRecord parses the record for comparison with the options and files. When the helper is not
 * waited for, it goes on after the call returns, so those tests poll the record.
 */
#include <gtest/gtest.h>
#include <objbase.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "install_test_support.h"
#include "outside/swapwick/include/swapwick_block.h"
#include "updater/include/wendrel.h"
#include "updater/install/install_files.h"

namespace {

using namespace install_test;

// The helper reads the block through its own definition of it.
static_assert(sizeof(SWAPWICK_BLOCK) == sizeof(UPD_HANDOFF), "the helper's block is the updater's");
// Equal sizes would not reveal two fields that changed places, so the offsets of the shared fields
// are compared too.
static_assert(offsetof(SWAPWICK_BLOCK, resultOrHandle) == offsetof(UPD_HANDOFF, resultOrHandle),
              "");
// These fields are measured from the start of UPD_OPTIONS on one side and of the helper's whole
// block on the other, so they hold only while the options' layout begins the block.
static_assert(offsetof(SWAPWICK_BLOCK, waitForHelper) == offsetof(UPD_OPTIONS, waitForHelper), "");
static_assert(offsetof(SWAPWICK_BLOCK, restartProgram) == offsetof(UPD_OPTIONS, restartProgram),
              "");
static_assert(offsetof(SWAPWICK_BLOCK, restartCommandLine) ==
                  offsetof(UPD_OPTIONS, restartCommandLine),
              "");

std::string Unhex(const std::string& text)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    return bytes;
}

// What the helper recorded: its lines by first word, the moves in order.
struct HelperRecord {
    // A repeated key keeps its last value here, which is why moves and removals have lists of
    // their own.
    std::map<std::string, std::string> lines;
    std::vector<std::string> moves;
    std::vector<std::string> removed;

    static HelperRecord Read(const std::string& path)
    {
        HelperRecord record;
        const std::string text = ReadAll(path);
        size_t at = 0;
        // Only lines closed by a newline are taken. Tests read the record while the helper may
        // still be writing it, and a half-written last line is left for a later read.
        for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
            const std::string line = text.substr(at, end - at);
            const size_t blank = line.find(' ');
            const std::string key = line.substr(0, blank);
            // The value is everything after the first blank, so paths with spaces stay whole; a
            // line of one word, such as "end", gets an empty value and is found through Has.
            const std::string value =
                blank == std::string::npos ? std::string() : line.substr(blank + 1);
            if (key == "move")
                record.moves.push_back(value);
            else if (key == "removed")
                record.removed.push_back(value);
            else
                record.lines[key] = value;
        }
        return record;
    }
    bool Has(const std::string& key) const { return lines.count(key) != 0; }
    std::string Get(const std::string& key) const
    {
        // The marker keeps an absent line apart from one recorded with an empty value.
        return Has(key) ? lines.at(key) : std::string("<none>");
    }
};

// The last handoff test also uses this to rebuild the block that handoff_host.cpp fills by itself,
// so a field set here needs the same value there or an override in that test.
UPD_OPTIONS Options(bool wait, bool passHandle)
{
    // Zeroing the structure matters beyond the unset fields: Bytes compares the whole image,
    // including what follows each string's terminator.
    UPD_OPTIONS options = {};
    options.cbSize = UPD_OPTIONS_SIZE;
    options.flagA = 1;
    options.flagB = 1;
    options.waitForHelper = wait ? 1 : 0;
    options.passProcessHandle = passHandle ? 1 : 0;
    std::strcpy(options.restartProgram, "C:\\Tev\\大厅.exe");
    std::strcpy(options.restartCommandLine, "-autologin 1 -updateinfo update.txt");
    options.dialogStyle = 2;
    return options;
}

// Gives the options as the helper should receive them: a copy in which the four bytes from offset
// 16 hold at16. RunHelper fills that place with the no-result value, 0 or a handle, so it differs
// from the caller's structure.
std::string Bytes(const UPD_OPTIONS& options, uint32_t at16)
{
    std::string bytes(reinterpret_cast<const char*>(&options), sizeof options);
    std::memcpy(&bytes[16], &at16, 4);
    return bytes;
}

// The first call, without a buffer, only asks for the length. The second needs one more character
// for the terminator, which the final resize cuts off again.
std::string Text(const CPendingFileDoc& doc)
{
    size_t length = 0;
    doc.ToText(nullptr, 0, &length);
    std::string text(length + 1, '\0');
    doc.ToText(&text[0], text.size(), nullptr);
    text.resize(length);
    return text;
}

class HelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        SetEnvironmentVariableA(SWAPWICK_RECORD_VARIABLE, recordPath.c_str());
        // Removes the variable so that a result set outside this test cannot steer the helper.
        SetEnvironmentVariableA(SWAPWICK_RESULT_VARIABLE, nullptr);
    }
    void TearDown() override
    {
        SetEnvironmentVariableA(SWAPWICK_RECORD_VARIABLE, nullptr);
        SetEnvironmentVariableA(SWAPWICK_RESULT_VARIABLE, nullptr);
        CoUninitialize();
    }

    // A file of the group: TFN in the temporary folder, FFN under the
    // targets' folder.
    void AddFile(CFileGroupDoc& group, const std::string& temp, const std::string& target,
                 const std::string& bytes, uint32_t updatesHelper = 0)
    {
        // The target is only named, not created. A nonzero updatesHelper marks the helper's own
        // replacement, which InstallFiles moves itself before it starts the helper.
        UPD_GROUP_FILE file = {};
        std::strcpy(file.targetPath, target.c_str());
        std::strcpy(file.tempPath, temp.c_str());
        std::strcpy(file.dept, "部门");
        std::strcpy(file.rename, "");
        file.updatesHelper = updatesHelper;
        file.mode = 1;
        // This overwrites whatever is at the temporary path, so a caller that has already put a
        // file there must pass its contents again.
        ASSERT_TRUE(WriteAll(temp, bytes));
        ASSERT_TRUE(group.AddFile(file));
    }

    // A copy of the helper in the test's folder, with `tail` after its
    // image so that copies can be told apart.
    std::string HelperCopy(const std::string& path, const std::string& tail)
    {
        // Windows ignores bytes after the end of an executable's image, so the copy still runs.
        EXPECT_TRUE(WriteAll(path, ReadAll(ProgramFolder() + "\\Swapwick.exe") + tail));
        return path;
    }

    std::vector<std::string> RecordFiles() const
    {
        std::vector<std::string> xml;
        // A record is named by a UUID of 36 characters and ".xml", 40 in all; other documents in
        // the folder, such as group.xml, are not counted.
        for (const std::string& name : List(folder.Path()))
            if (name.size() == 40 && name.compare(36, 4, ".xml") == 0)
                xml.push_back(name);
        return xml;
    }

    // A temporary folder with a Chinese name whose last character's second
    // byte is a backslash in code page 936.
    CTreeFolder folder{"更新临时 乗"};
    // Members are initialised in the order of their declaration, so this has to stay below folder,
    // which it uses.
    std::string recordPath = folder.Make("swapwick record.txt");
    std::string helper = ProgramFolder() + "\\Swapwick.exe";
};

TEST_F(HelperTest, WaitedForHelperGetsTheBlockAndItsResultIsTaken)
{
    // With "none" the expected outcome is UPD_ERR_OTHER, so a helper that ends without giving a
    // result is not taken for a success.
    const struct {
        const char* written;  // null: as the helper decides
        int32_t expected;
    } cases[] = {{"0", 0},
                 {"161", UPD_HELPER_STOP_A},
                 {"162", UPD_HELPER_STOP_B},
                 {"none", UPD_ERR_OTHER},
                 {nullptr, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written ? c.written : "unset");
        // Without this, a helper that failed to write its record would be judged by the record of
        // the previous case.
        DeleteFileA(recordPath.c_str());
        SetEnvironmentVariableA(SWAPWICK_RESULT_VARIABLE, c.written);
        CPendingFileDoc pending;
        ASSERT_TRUE(pending.Create());
        // Both settings are on, and waiting wins: the block carries the no-result value in place
        // of a process handle.
        const UPD_OPTIONS options = Options(true, true);
        EXPECT_EQ(c.expected, RunHelper(options, pending, helper.c_str()));

        const HelperRecord record = HelperRecord::Read(recordPath);
        const std::string command = record.Get("command");
        EXPECT_FALSE(command.empty());
        // The right side equals the size only when each character is a digit; for "12a" it is 0
        // against 3, and the check fails.
        EXPECT_EQ(command.size(),
                  command.find_first_not_of("0123456789") == std::string::npos ? command.size() : 0)
            << command;
        EXPECT_TRUE(Unhex(record.Get("options")) == Bytes(options, UPD_HANDOFF_NO_RESULT));
        EXPECT_EQ("255", record.Get("at16"));
        EXPECT_EQ(Text(pending), Unhex(record.Get("xml")));
        EXPECT_EQ(std::string::npos, Unhex(record.Get("xml")).find("encoding"));
        // A helper that waited for its caller while the caller waits for it would never end, so
        // the passed-handle option must have no effect here. The restart program is left alone as
        // well.
        EXPECT_FALSE(record.Has("waited"));
        EXPECT_FALSE(record.Has("restart"));
        EXPECT_TRUE(record.Has("end"));
    }
}

TEST_F(HelperTest, NotWaitedForHelperWithoutTheCallersHandleStartsAtOnce)
{
    CPendingFileDoc pending;
    ASSERT_TRUE(pending.Create());
    UPD_OPTIONS options = Options(false, false);
    const std::string restart = folder.Make("程序\\restart_probe.exe");
    ASSERT_TRUE(WriteAll(restart, ReadAll(ProgramFolder() + "\\restart_probe.exe")));
    std::snprintf(options.restartProgram, sizeof options.restartProgram, "%s", restart.c_str());
    const std::string probeRecord = folder.Make("probe record.txt");
    // The variable passes from this process to the helper and from there to the restarted probe,
    // so it has to be set before RunHelper.
    SetEnvironmentVariableA("RESTART_PROBE_RECORD", probeRecord.c_str());
    EXPECT_EQ(UPD_OK, RunHelper(options, pending, helper.c_str()));

    // RunHelper has returned without waiting, so the record may not be complete yet; "end" is the
    // line that shows the helper is done.
    ASSERT_TRUE(WaitFor([&] { return HelperRecord::Read(recordPath).Has("end"); }));
    const HelperRecord record = HelperRecord::Read(recordPath);
    EXPECT_EQ("0", record.Get("at16"));
    EXPECT_TRUE(Unhex(record.Get("options")) == Bytes(options, 0));
    EXPECT_FALSE(record.Has("waited"));
    EXPECT_FALSE(record.Has("result"));
    // The probe is a process of its own and may write its record after the helper has ended, so it
    // is waited for separately.
    ASSERT_TRUE(WaitFor([&] { return Exists(probeRecord); }));
    EXPECT_NE(std::string::npos,
              ReadAll(probeRecord)
                  .find("command \"" + restart + "\" -autologin 1 -updateinfo update.txt\n"));
    SetEnvironmentVariableA("RESTART_PROBE_RECORD", nullptr);
}

TEST_F(HelperTest, InstallMovesTheHelperItselfAndHandsTheRestOver)
{
    CFileGroupDoc group;
    ASSERT_TRUE(group.Create("Lobby"));
    const std::string targets = folder.Make("目标 程序");
    // Only the top folder is made; the test creates no "res\新" below it, yet the skin file must
    // arrive there.
    CreateDirectoryA(targets.c_str(), nullptr);
    WriteAll(targets + "\\Lobby.exe", "old lobby");
    AddFile(group, folder.Make("Lobby\\__dltf_opp\\Lobby.exe.dl"), targets + "\\Lobby.exe",
            "new lobby");
    AddFile(group, folder.Make("Lobby\\__dltf_opp\\res\\皮肤.dat.dl"),
            targets + "\\res\\新\\皮肤.dat", "skin");
    const std::string ownHelper = HelperCopy(folder.Make("helper\\Swapwick.exe"), "old");
    const std::string newHelper = folder.Make("Lobby\\__dltf_opp\\Swapwick.exe.dl");
    HelperCopy(newHelper, "new");
    // AddFile writes the bytes it is given to the temporary path, so the new helper's own contents
    // are read back and passed in to keep it a working program.
    AddFile(group, newHelper, ownHelper, ReadAll(newHelper), 1);

    const UPD_OPTIONS options = Options(true, false);
    CFileGroupDoc* groups[] = {&group};
    const std::string temp = folder.Folder();
    EXPECT_EQ(UPD_OK, InstallFiles(options, groups, 1, {temp.c_str(), ownHelper.c_str()}));

    // The new helper was put in place first and did the rest.
    EXPECT_EQ("new", ReadAll(ownHelper).substr(ReadAll(ownHelper).size() - 3));
    EXPECT_FALSE(Exists(newHelper));
    EXPECT_EQ("new lobby", ReadAll(targets + "\\Lobby.exe"));
    EXPECT_EQ("skin", ReadAll(targets + "\\res\\新\\皮肤.dat"));
    const HelperRecord record = HelperRecord::Read(recordPath);
    // The group holds three files, but only two moves are recorded. The third is the helper
    // itself, which InstallFiles replaces before starting it, since Windows does not let a running
    // program's file be overwritten.
    ASSERT_EQ(2u, record.moves.size());
    EXPECT_EQ(folder.Path() + "\\Lobby\\__dltf_opp\\Lobby.exe.dl\t" + targets + "\\Lobby.exe\t1",
              record.moves[0]);
    EXPECT_EQ(1u, record.removed.size());
    EXPECT_EQ("0", record.Get("result"));
    EXPECT_TRUE(RecordFiles().empty());
    // The pending list names the record by the temporary folder, a UUID and
    // ".xml".
    ASSERT_EQ(1u, record.removed.size());
    EXPECT_EQ(temp, record.removed[0].substr(0, temp.size()));
    // 40 characters after the temporary folder leave room for the UUID and ".xml" only, so the
    // folder text must end with its own separator.
    EXPECT_EQ(temp.size() + 40, record.removed[0].size());
}

TEST_F(HelperTest, OnlyANewHelperIsMovedWithoutStartingOne)
{
    const std::string ownHelper = HelperCopy(folder.Make("Swapwick.exe"), "old");
    const std::string temp = folder.Folder();
    {
        CFileGroupDoc group;
        ASSERT_TRUE(group.Create("Lobby"));
        const std::string newHelper = folder.Make("Lobby\\Swapwick.exe.dl");
        // The new helper is plain text that could not run, so the direct move must be the whole
        // installation.
        AddFile(group, newHelper, ownHelper, "a new helper", 1);
        CFileGroupDoc* groups[] = {&group};
        EXPECT_EQ(UPD_REPLACED_DIRECT,
                  InstallFiles(Options(true, false), groups, 1, {temp.c_str(), ownHelper.c_str()}));
        EXPECT_EQ("a new helper", ReadAll(ownHelper));
        EXPECT_FALSE(Exists(newHelper));
    }
    {
        CFileGroupDoc group;
        ASSERT_TRUE(group.Create("Lobby"));
        CFileGroupDoc* groups[] = {&group};
        // An empty group gives a result of its own, apart from the one for a helper moved
        // directly.
        EXPECT_EQ(UPD_NOTHING_REPLACED,
                  InstallFiles(Options(true, false), groups, 1, {temp.c_str(), helper.c_str()}));
    }
    // A helper that had been started would have written this file.
    EXPECT_FALSE(Exists(recordPath));
    EXPECT_TRUE(RecordFiles().empty());
}

TEST_F(HelperTest, AHelperFileThatCannotBeMovedEndsTheInstallation)
{
    CFileGroupDoc group;
    ASSERT_TRUE(group.Create("Lobby"));
    const std::string ownHelper = folder.Make("Swapwick.exe");
    WriteAll(ownHelper, "old helper");
    const std::string newHelper = folder.Make("Lobby\\Swapwick.exe.dl");
    AddFile(group, newHelper, ownHelper, "new helper", 1);
    AddFile(group, folder.Make("Lobby\\a.dll.dl"), folder.Make("a.dll"), "a");
    // Held open without delete sharing, the new helper cannot be moved.
    HANDLE held = CreateFileA(newHelper.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    CFileGroupDoc* groups[] = {&group};
    const std::string temp = folder.Folder();
    // The helper's replacement failed, so the installation stops before handing over a.dll, and
    // neither a helper run nor a record file may be left behind.
    EXPECT_EQ(UPD_ERR_MOVE,
              InstallFiles(Options(true, false), groups, 1, {temp.c_str(), ownHelper.c_str()}));
    CloseHandle(held);
    EXPECT_EQ("old helper", ReadAll(ownHelper));
    EXPECT_FALSE(Exists(recordPath));
    EXPECT_TRUE(RecordFiles().empty());
}

TEST_F(HelperTest, AMissingHelperLeavesNoRecords)
{
    CFileGroupDoc group;
    ASSERT_TRUE(group.Create("Lobby"));
    const std::string tfn = folder.Make("Lobby\\a.dll.dl");
    AddFile(group, tfn, folder.Make("a.dll"), "a");
    CFileGroupDoc* groups[] = {&group};
    const std::string temp = folder.Folder();
    const std::string missing = folder.Make("no such helper.exe");
    // Both ways of starting are tried with the same group. That works because a failed start
    // leaves the downloaded file in place, which the end of each pass checks.
    for (bool wait : {true, false}) {
        SCOPED_TRACE(wait ? "waiting" : "not waiting");
        EXPECT_EQ(UPD_ERR_HELPER_START,
                  InstallFiles(Options(wait, !wait), groups, 1, {temp.c_str(), missing.c_str()}));
        // The helper normally removes the records once it has used them; when it never starts,
        // InstallFiles has to do it.
        EXPECT_TRUE(RecordFiles().empty());
        EXPECT_TRUE(Exists(tfn));
    }
}

TEST_F(HelperTest, NotWaitedForHelperWaitsForTheCallerThenRestartsTheProgram)
{
    CFileGroupDoc group;
    ASSERT_TRUE(group.Create("Lobby"));
    const std::string targets = folder.Make("程序");
    CreateDirectoryA(targets.c_str(), nullptr);
    WriteAll(targets + "\\Lobby.exe", "old lobby");
    AddFile(group, folder.Make("Lobby\\Lobby.exe.dl"), targets + "\\Lobby.exe", "new lobby");
    const std::string groupPath = folder.Make("group.xml");
    // The host is another process and can get the group only through a file.
    ASSERT_TRUE(group.Save(groupPath.c_str()));
    const std::string restart = folder.Make("程序\\restart_probe.exe");
    ASSERT_TRUE(WriteAll(restart, ReadAll(ProgramFolder() + "\\restart_probe.exe")));
    const std::string probeRecord = folder.Make("probe record.txt");
    SetEnvironmentVariableA("RESTART_PROBE_RECORD", probeRecord.c_str());

    // Event names are shared by the whole session, so the process id and tick count keep runs at
    // the same time apart.
    const std::string id =
        std::to_string(GetCurrentProcessId()) + "_" + std::to_string(GetTickCount());
    const std::string readyName = "wendrel_handoff_ready_" + id;
    const std::string goName = "wendrel_handoff_go_" + id;
    // Both events are manual-reset and stay set, so it does not matter whether the other side is
    // already waiting when one is signalled.
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, readyName.c_str());
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, goName.c_str());
    ASSERT_TRUE(ready && go);
    // The temporary folder's text ends with a backslash, and a lone one before the closing quote
    // would escape it. The extra backslash makes a pair, which CommandLineToArgvW reads as one
    // backslash and an ending quote.
    std::string commandLine = "\"" + ProgramFolder() + "\\handoff_host.exe\" \"" + groupPath +
        "\" \"" + folder.Folder() + "\\\" \"" + helper + "\" \"" + restart + "\" " + readyName +
        " " + goName;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION host = {};
    ASSERT_TRUE(CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &host));
    CloseHandle(host.hThread);
    // Whatever fails below, the host is let go and the events closed.
    struct HostRelease {
        HANDLE go, ready, process;
        ~HostRelease()
        {
            // The host waits for this event without a time limit, so it has to be set before the
            // wait for its process.
            SetEvent(go);
            WaitForSingleObject(process, 30000);
            CloseHandle(process);
            CloseHandle(go);
            CloseHandle(ready);
            SetEnvironmentVariableA("RESTART_PROBE_RECORD", nullptr);
        }
    } release{go, ready, host.hProcess};
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ready, 30000));

    // The helper runs and waits for the host; the records are left for it.
    ASSERT_TRUE(WaitFor([&] { return HelperRecord::Read(recordPath).Has("xml"); }));
    HelperRecord record = HelperRecord::Read(recordPath);
    EXPECT_FALSE(record.Has("waited"));
    EXPECT_EQ(1u, RecordFiles().size());
    EXPECT_EQ("old lobby", ReadAll(targets + "\\Lobby.exe"));
    const std::string at16 = record.Get("at16");
    // Neither 0 nor 255, the values seen without a handle and for a waited-for helper, so this is
    // the host's process handle.
    EXPECT_NE("0", at16);
    EXPECT_NE("255", at16);
    UPD_OPTIONS sent = Options(false, true);
    std::snprintf(sent.restartProgram, sizeof sent.restartProgram, "%s", restart.c_str());
    // The text already there is the beginning of this longer one, so no old characters remain
    // behind the new terminator to upset the byte comparison.
    std::snprintf(sent.restartCommandLine, sizeof sent.restartCommandLine,
                  "-autologin 1 -updateinfo update.txt -host %lu", host.dwProcessId);
    sent.dialogStyle = 1;
    // The handle's value cannot be known in advance, so it is taken from the record itself; the
    // comparison then covers the other bytes of the options.
    EXPECT_TRUE(Unhex(record.Get("options")) ==
                Bytes(sent, static_cast<uint32_t>(std::stoul(at16))));

    SetEvent(go);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(host.hProcess, 30000));
    DWORD hostResult = 1;
    GetExitCodeProcess(host.hProcess, &hostResult);
    EXPECT_EQ(static_cast<DWORD>(UPD_OK), hostResult);

    ASSERT_TRUE(WaitFor([&] { return Exists(probeRecord); }));
    const std::string probe = ReadAll(probeRecord);
    EXPECT_NE(std::string::npos,
              probe.find("command \"" + restart + "\" -autologin 1 -updateinfo update.txt -host " +
                         std::to_string(host.dwProcessId) + "\n"))
        << probe;
    EXPECT_NE(std::string::npos, probe.find("folder " + targets + "\n")) << probe;
    // The probe's own observation that the host had ended, which shows that the restart came after
    // the wait and not before.
    EXPECT_NE(std::string::npos, probe.find("host gone\n")) << probe;
    // The restarted probe can finish before the helper has written its last line, so the record is
    // awaited again and then read afresh, as the earlier copy dates from before the host ended.
    ASSERT_TRUE(WaitFor([&] { return HelperRecord::Read(recordPath).Has("end"); }));
    record = HelperRecord::Read(recordPath);
    EXPECT_TRUE(record.Has("waited"));
    EXPECT_EQ("new lobby", ReadAll(targets + "\\Lobby.exe"));
    EXPECT_TRUE(RecordFiles().empty());
}

}  // namespace
