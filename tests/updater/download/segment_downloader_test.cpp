// The segmented downloader against the fixture's servers. Every test serves
// files of its own names from the servers' www folder, downloads them into
// a folder of its own and reads the requests back from the servers' logs.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "com_test.h"
#include "net_test_support.h"
#include "test_folder.h"
#include "updater/docs/resume_state_doc.h"
#include "updater/download/segment_downloader.h"

namespace {

// The product i * 131 repeats every 256 bytes modulo 256, so i >> 9 is added to change the values
// every 512 bytes: with seed 1, byte 0 is 17 and byte 512 is 18. The sequence repeats only after
// 131072 bytes, so in a 100000-byte file a 16666-byte block written at the wrong offset shows in
// the comparison.
std::string Pattern(size_t length, unsigned seed)
{
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>((i * 131 + seed * 17 + (i >> 9)) & 0xFF);
    return bytes;
}

// A file that cannot be opened reads as an empty string, the same as an empty file, so tests that
// care about the difference ask Exists as well.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A FILETIME counts units of 100 nanoseconds, and dividing by 10000000 drops the fraction of a
// second. HTTP dates carry whole seconds, so a file stamped from Last-Modified can match the
// served one only at that precision. Returns 0 when the attributes cannot be read.
uint64_t LastWriteSeconds(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return ((uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) |
            data.ftLastWriteTime.dwLowDateTime) /
        10000000;
}

// A file in the servers' www folder under a name no other test uses,
// removed when the test ends.
class CServedFile {
public:
    // The process id and the running number give each object a file name of its own, which is what
    // lets RangesRequested pick one test's requests out of a log that the tests share.
    CServedFile(const std::string& bytes, unsigned stampSeconds = 0)
    {
        static int serial = 0;
        m_name =
            "dl-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial) + ".bin";
        m_path = ServerRunFolder() + "/www/" + m_name;
        Replace(bytes, stampSeconds);
    }
    ~CServedFile() { DeleteFileA(m_path.c_str()); }

    // New contents; a nonzero stamp moves the last-write time back by that
    // many seconds, so that the server's Last-Modified changes.
    void Replace(const std::string& bytes, unsigned stampSeconds = 0)
    {
        // CREATE_ALWAYS empties an existing file, so shorter contents leave no tail of the old
        // ones.
        HANDLE f =
            CreateFileA(m_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        if (stampSeconds) {
            FILETIME now;
            GetSystemTimeAsFileTime(&now);
            ULARGE_INTEGER t;
            t.LowPart = now.dwLowDateTime;
            t.HighPart = now.dwHighDateTime;
            t.QuadPart -= uint64_t(stampSeconds) * 10000000;
            FILETIME stamp = {t.LowPart, t.HighPart};
            // The stamp is set after the write, because writing would move the last-write time
            // forward again. 60 seconds become 600000000 units of 100 nanoseconds.
            SetFileTime(f, nullptr, nullptr, &stamp);
        }
        CloseHandle(f);
    }
    const std::string& Name() const { return m_name; }
    const std::string& Path() const { return m_path; }
    std::string Url(const char* server) const
    {
        return "http://127.0.0.1:" + std::to_string(ServerPort(server)) + "/" + m_name;
    }

private:
    std::string m_name;
    std::string m_path;
};

// The Range values of the requests for `name` in a server's log: "" for a
// request without one. nginx logs "-" for none.
std::vector<std::string> RangesRequested(const char* log, const std::string& name)
{
    std::vector<std::string> ranges;
    std::istringstream lines(ReadAll(ServerRunFolder() + "/" + log));
    std::string line;
    while (std::getline(lines, line)) {
        // A log line starts with the requested path, so lines for files of other tests are skipped
        // here.
        if (line.compare(0, name.size() + 1, "/" + name) != 0)
            continue;
        const size_t open = line.find("range=[");
        const size_t close = line.find(']', open);
        // The 7 is the length of "range=[", so "range=[bytes=16666-]" yields "bytes=16666-".
        std::string range = line.substr(open + 7, close - open - 7);
        ranges.push_back(range == "-" ? "" : range);
    }
    return ranges;
}

// Records what the hooks see; can stop after some bytes and fail a write.
class CProbe : public CSegmentDownloader {
public:
    uint32_t stopAfterBytes = 0;  // 0: never
    int failWrite = 0;            // which write fails (1-based), 0: none
    bool shortWrite = false;      // the failing write reports one byte less

    uint32_t stopPhase = 0;  // the phase whose hook says stop, 0: none

    // The distinct threads that reported a chunk; a thread that wrote nothing does not appear.
    std::set<DWORD> chunkThreads;
    // Bytes reported through OnChunkWritten, to be compared with seamBytes, which WriteChunk
    // counts.
    uint64_t chunkBytes = 0;
    // Bytes from writes that were passed on whole; the write chosen by failWrite adds nothing,
    // even when it is a short one that put bytes in the file.
    uint64_t seamBytes = 0;
    int blocksStartCalls = 0;
    uint32_t startSize = 0, startPresent = 0;

protected:
    // Like the other hooks, it answers nonzero to go on and 0 to stop, so with stopPhase at 0 the
    // comparison lets the download run.
    int OnWaitingForFile(const char*, void*) override
    {
        return stopPhase != DL_PHASE_WAITING_FOR_FILE;
    }
    int OnOpeningBlock(const char*, void*) override { return stopPhase != DL_PHASE_OPENING_BLOCK; }
    int OnWaitingForData(const char*, void*) override
    {
        return stopPhase != DL_PHASE_WAITING_FOR_DATA;
    }
    int OnChunkWritten(const char*, uint32_t, uint32_t bytes, void*) override
    {
        // Chunks are reported from several download threads, so the set and the sum need a lock of
        // the probe's own.
        std::lock_guard<std::mutex> hold(m_lock);
        chunkThreads.insert(GetCurrentThreadId());
        chunkBytes += bytes;
        // The chunk that reaches the limit is already written and counted when the answer turns to
        // stop, so chunkBytes ends at or above stopAfterBytes, not exactly on it.
        return stopAfterBytes == 0 || chunkBytes < stopAfterBytes;
    }
    int OnBlocksStart(const char*, uint32_t size, uint32_t present, void*) override
    {
        ++blocksStartCalls;
        startSize = size;
        startPresent = present;
        return stopPhase != DL_PHASE_BLOCKS_START;
    }
    bool WriteChunk(HANDLE file, uint32_t offset, const void* data, uint32_t length,
                    uint32_t& written) override
    {
        // Called under the downloader's write lock.
        if (++m_writes == failWrite) {
            if (!shortWrite) {
                written = 0;
                return false;
            }
            // All but the last byte really reach the file and the call still returns true, so the
            // downloader can notice the failure only by comparing written with the length it asked
            // for.
            CSegmentDownloader::WriteChunk(file, offset, data, length - 1, written);
            return true;
        }
        const bool ok = CSegmentDownloader::WriteChunk(file, offset, data, length, written);
        seamBytes += written;
        return ok;
    }

private:
    std::mutex m_lock;
    // Counts writes across all threads and needs no lock here, since WriteChunk runs under the
    // downloader's write lock.
    int m_writes = 0;
};

// Gives each test a folder of its own with the target path and the resume document beside it,
// whose name is the target's plus ".xml".
class SegmentDownloaderTest : public ComTest {
protected:
    void SetUp() override
    {
        ComTest::SetUp();
        // A failed assertion in SetUp keeps the test body from running, so missing servers are
        // reported here and not as download errors.
        ASSERT_NE(ServerPort("nginx"), 0) << "the fixture's servers are not running";
        ASSERT_NE(ServerPort("norange"), 0);
        local = folder.Path("out.bin");
        document = folder.Path("out.bin.xml");
    }

    // With threads at 0 the downloader picks the count itself. The target is read from the
    // fixture's local at the time of the call, so a test may change it first.
    int Fetch(CProbe& probe, const std::string& url, uint32_t threads = 0)
    {
        return probe.Download(url.c_str(), nullptr, 10000, local.c_str(), threads, nullptr);
    }

    // The blocks of the saved resume document; empty when it cannot be read.
    std::vector<DL_BLOCK> SavedBlocks()
    {
        std::vector<DL_BLOCK> blocks;
        CResumeStateDoc doc;
        uint32_t count = 0;
        if (!doc.LoadFrom(document.c_str()) || !doc.GetBlockCount(&count))
            return blocks;
        for (uint32_t i = 0; i < count; ++i) {
            DL_BLOCK b = {i, 0, 0, 0, 0};
            // One unreadable block makes the whole list empty, so a partial document cannot pass
            // for a shorter plan; callers check the size before using the blocks.
            if (!doc.GetBlock(i, &b.pointer, &b.size, &b.downloaded))
                return {};
            blocks.push_back(b);
        }
        return blocks;
    }

    CTestFolder folder;
    std::string local;
    std::string document;
};

// 10000 bytes plan as one block, and the thread count is bounded by the blocks, so the request for
// 10 threads ends in one.
TEST_F(SegmentDownloaderTest, SmallFileIsOneBlockOnOneThreadWhateverWasAsked)
{
    const std::string bytes = Pattern(10000, 1);
    CServedFile served(bytes);
    CProbe probe;
    ASSERT_EQ(Fetch(probe, served.Url("nginx"), 10), DL_OK);
    EXPECT_EQ(ReadAll(local), bytes);
    EXPECT_EQ(probe.chunkThreads.size(), 1u);
    EXPECT_EQ(probe.startSize, 10000u);
    // A single empty string means exactly one request, sent without a Range header.
    EXPECT_EQ(RangesRequested("nginx-access.log", served.Name()), std::vector<std::string>{""});
    EXPECT_FALSE(Exists(document));
}

TEST_F(SegmentDownloaderTest, RangedServerGetsSevenBlocksOnFourThreads)
{
    const std::string bytes = Pattern(100000, 2);
    // The hour-old stamp sets the served file's date apart from the time of the download, so the
    // date check at the end cannot pass by chance.
    CServedFile served(bytes, 3600);
    CProbe probe;
    ASSERT_EQ(Fetch(probe, served.Url("nginx")), DL_OK);
    EXPECT_EQ(ReadAll(local), bytes);
    // No count was asked for, so seven blocks get the default of four threads, and each of them
    // must have written at least one chunk.
    EXPECT_EQ(probe.chunkThreads.size(), 4u);
    EXPECT_EQ(probe.startPresent, 0u);

    // Block 0 reads the first answer's body; each other block asks once.
    std::vector<std::string> ranges = RangesRequested("nginx-access.log", served.Name());
    std::multiset<std::string> got(ranges.begin(), ranges.end());
    std::multiset<std::string> want = {""};
    // The loop yields 16666, 33332 and so on up to 99996, six open-ended ranges that make seven
    // requests with the first. The comparison uses multisets because the threads send them in no
    // fixed order.
    for (uint32_t start = 16666; start < 100000; start += 16666)
        want.insert("bytes=" + std::to_string(start) + "-");
    EXPECT_EQ(got, want);

    // Done: the server's date on the file, no resume document.
    EXPECT_EQ(LastWriteSeconds(local), LastWriteSeconds(served.Path()));
    EXPECT_FALSE(Exists(document));
}

// Without ranges the plan is a single block, so the body of the first answer is the whole download
// and no second request follows.
TEST_F(SegmentDownloaderTest, Http10ServerGetsOneWholeRequest)
{
    ASSERT_NE(ServerPort("http10files"), 0);
    const std::string bytes = Pattern(100000, 3);
    CServedFile served(bytes);
    CProbe probe;
    ASSERT_EQ(Fetch(probe, served.Url("http10files")), DL_OK);
    EXPECT_EQ(ReadAll(local), bytes);
    EXPECT_EQ(probe.chunkThreads.size(), 1u);
    EXPECT_EQ(RangesRequested("http10files.log", served.Name()), std::vector<std::string>{""});
}

// A server that ignores ranges, or answers them from the wrong offset,
// must not make a corrupt file count as complete: the download starts
// over as one block of the whole file.
TEST_F(SegmentDownloaderTest, ServerMisansweringRangesStillGivesTheExactFile)
{
    for (const char* server : {"norange", "wrongrange"}) {
        SCOPED_TRACE(server);
        ASSERT_NE(ServerPort(server), 0);
        const std::string bytes = Pattern(100000, 4);
        CServedFile served(bytes);
        CProbe probe;
        ASSERT_EQ(Fetch(probe, served.Url(server)), DL_OK);
        EXPECT_EQ(ReadAll(local), bytes);
        const std::vector<std::string> ranges =
            RangesRequested((std::string(server) + ".log").c_str(), served.Name());
        size_t whole = 0, ranged = 0;
        for (const std::string& r : ranges)
            (r.empty() ? whole : ranged) += 1;
        // How many ranged requests go out before the wrong answer is noticed depends on the timing
        // of the threads, so only a lower bound is checked; the whole-file requests are exact.
        EXPECT_GE(ranged, 1u);
        EXPECT_EQ(whole, 2u) << "the first answer and one fresh whole-file request";
        EXPECT_FALSE(Exists(document));
    }
}

// A length of 0 plans no blocks: the blocks-start hook is still called once, no chunk is written,
// and the empty target file must exist all the same.
TEST_F(SegmentDownloaderTest, EmptyFileEndsAtOnce)
{
    CServedFile served("");
    CProbe probe;
    ASSERT_EQ(Fetch(probe, served.Url("nginx")), DL_OK);
    EXPECT_TRUE(Exists(local));
    EXPECT_EQ(ReadAll(local), "");
    EXPECT_EQ(probe.blocksStartCalls, 1);
    EXPECT_TRUE(probe.chunkThreads.empty());
    EXPECT_FALSE(Exists(document));
}

TEST_F(SegmentDownloaderTest, InterruptedDownloadResumesWithTheMissingRangesOnly)
{
    const std::string bytes = Pattern(100000, 5);
    CServedFile served(bytes, 60);
    CProbe first;
    // Stops the first run at roughly a third of the file, so that both finished and missing parts
    // are there to resume.
    first.stopAfterBytes = 30000;
    ASSERT_EQ(Fetch(first, served.Url("nginx"), 2), DL_STOPPED);
    ASSERT_TRUE(Exists(document));
    const std::vector<DL_BLOCK> saved = SavedBlocks();
    ASSERT_EQ(saved.size(), 7u);
    uint32_t present = 0;
    std::multiset<std::string> want = {""};  // the first answer is always asked
    for (const DL_BLOCK& b : saved) {
        present += b.downloaded;
        // A block at 16666 with 10000 bytes present resumes with "bytes=26666-". Full blocks ask
        // for nothing, and a block that would start at 0 needs no range because the first answer's
        // body begins there.
        const uint32_t start = b.pointer + b.downloaded;
        if (b.downloaded < b.size && start != 0)
            want.insert("bytes=" + std::to_string(start) + "-");
    }
    ASSERT_GT(present, 0u);
    ASSERT_LT(present, 100000u);
    // Both runs log under the same name, so the requests of the first run are counted here and
    // skipped when the second run's are compared.
    const size_t askedBefore = RangesRequested("nginx-access.log", served.Name()).size();

    CProbe second;
    ASSERT_EQ(Fetch(second, served.Url("nginx"), 2), DL_OK);
    EXPECT_EQ(second.startPresent, present);
    // Writing exactly the missing bytes shows that nothing already present was fetched again; the
    // content check then shows that the old and new parts fit together.
    EXPECT_EQ(second.chunkBytes, 100000u - present);
    EXPECT_EQ(ReadAll(local), bytes);
    std::vector<std::string> ranges = RangesRequested("nginx-access.log", served.Name());
    std::multiset<std::string> got(ranges.begin() + askedBefore, ranges.end());
    EXPECT_EQ(got, want);
    EXPECT_FALSE(Exists(document));
}

TEST_F(SegmentDownloaderTest, ChangedFileStartsAfresh)
{
    CServedFile served(Pattern(100000, 6), 7200);
    CProbe first;
    first.stopAfterBytes = 30000;
    ASSERT_EQ(Fetch(first, served.Url("nginx"), 2), DL_STOPPED);
    ASSERT_TRUE(Exists(document));

    const std::string changed = Pattern(100000, 7);
    // The new contents have the same length, so the change can be seen only in the answer's
    // validators, such as the date moving from two hours back to one minute back. Resuming here
    // would mix bytes of the two versions.
    served.Replace(changed, 60);
    CProbe second;
    ASSERT_EQ(Fetch(second, served.Url("nginx"), 2), DL_OK);
    EXPECT_EQ(second.startPresent, 0u);
    EXPECT_EQ(second.chunkBytes, 100000u);
    EXPECT_EQ(ReadAll(local), changed);
}

// A resume document is trusted only when it belongs to the answer and its
// blocks tile the file in order with no block fuller than its size.
TEST_F(SegmentDownloaderTest, TamperedResumeDocumentsStartAfresh)
{
    // The untouched plan puts block i at i * 16666, with block 6 holding the last 4 bytes from
    // 99996. Starting block 1 at 16667 leaves byte 16666 uncovered, starting block 2 at 33331
    // covers that byte twice, and sizes of 3 or 5 for block 6 end the plan at 99999 or 100001.
    const struct {
        const char* what;
        void (*tamper)(CResumeStateDoc& doc);
    } cases[] = {
        {"gap between blocks", [](CResumeStateDoc& d) { d.SetBlock(1, 16667, 16666, 0); }},
        {"overlapping blocks", [](CResumeStateDoc& d) { d.SetBlock(2, 33331, 16666, 0); }},
        {"more written than the block holds",
         [](CResumeStateDoc& d) { d.SetBlock(3, 49998, 16666, 16667); }},
        {"blocks out of order",
         [](CResumeStateDoc& d) {
             // The two swapped blocks still cover the same bytes, so a check of the total size
             // alone would accept them; only their order is wrong.
             d.SetBlock(1, 33332, 16666, 0);
             d.SetBlock(2, 16666, 16666, 0);
         }},
        {"blocks short of the file", [](CResumeStateDoc& d) { d.SetBlock(6, 99996, 3, 0); }},
        {"blocks past the file", [](CResumeStateDoc& d) { d.SetBlock(6, 99996, 5, 0); }},
        {"count names a missing block", [](CResumeStateDoc& d) { d.SetBlockCount(8); }},
        {"no blocks", [](CResumeStateDoc& d) { d.SetBlockCount(0); }},
        {"another address", [](CResumeStateDoc& d) { d.SetUrl("http://127.0.0.1:1/other.bin"); }},
        {"another file name", [](CResumeStateDoc& d) { d.SetFileName("C:\\other.bin"); }},
        {"another ETag", [](CResumeStateDoc& d) { d.SetETag("\"0-0\""); }},
        {"another date",
         [](CResumeStateDoc& d) { d.SetLastModified("Mon, 01 Jan 2001 00:00:00 GMT"); }},
    };
    const std::string bytes = Pattern(100000, 8);
    CServedFile served(bytes, 600);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CProbe first;
        // The run before this one finished and removed its document, so each case starts from
        // nothing and makes a new document to tamper with.
        first.stopAfterBytes = 20000;
        ASSERT_EQ(Fetch(first, served.Url("nginx"), 2), DL_STOPPED);
        {
            // The inner scope ends the document object's life before the second download opens the
            // same file.
            CResumeStateDoc doc;
            ASSERT_TRUE(doc.LoadFrom(document.c_str()));
            c.tamper(doc);
            ASSERT_TRUE(doc.Save());
        }
        CProbe second;
        ASSERT_EQ(Fetch(second, served.Url("nginx"), 2), DL_OK);
        EXPECT_EQ(second.startPresent, 0u);
        // A full 100000 bytes written, with none counted as present, means that the saved progress
        // was dropped as a whole and not just for the altered block.
        EXPECT_EQ(second.chunkBytes, 100000u);
        EXPECT_EQ(ReadAll(local), bytes);
    }
}

// Each wait of the download asks its own hook; a stop answer from any of
// them ends the download as stopped, keeping what it wrote for a resume.
TEST_F(SegmentDownloaderTest, EveryHookCanStopTheDownload)
{
    // The first phase comes before the target is created, so a stop there leaves neither file; a
    // stop in the later ones leaves both.
    const struct {
        uint32_t phase;
        bool fileMade;
    } cases[] = {
        {DL_PHASE_WAITING_FOR_FILE, false},
        {DL_PHASE_BLOCKS_START, true},
        {DL_PHASE_OPENING_BLOCK, true},
        {DL_PHASE_WAITING_FOR_DATA, true},
    };
    CServedFile served(Pattern(100000, 12), 60);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phase);
        // The cases share one target path, and a document left by the previous case would turn the
        // next download into a resume.
        DeleteFileA(local.c_str());
        DeleteFileA(document.c_str());
        CProbe probe;
        probe.stopPhase = c.phase;
        ASSERT_EQ(Fetch(probe, served.Url("nginx")), DL_STOPPED);
        EXPECT_EQ(Exists(local), c.fileMade);
        EXPECT_EQ(Exists(document), c.fileMade);
        EXPECT_LT(probe.chunkBytes, 100000u);
    }
}

TEST_F(SegmentDownloaderTest, FailedOrShortWriteEndsWithDiskKind)
{
    for (bool shortWrite : {false, true}) {
        SCOPED_TRACE(shortWrite ? "short write" : "failed write");
        // Each pass serves a new name and so a new address. The document left by the first pass
        // therefore does not match, and the second starts from nothing, which the comparison with
        // seamBytes relies on.
        CServedFile served(Pattern(100000, 9), 60);
        CProbe probe;
        // Two writes succeed before the failing one, so the saved document has some progress to be
        // checked.
        probe.failWrite = 3;
        probe.shortWrite = shortWrite;
        ASSERT_EQ(Fetch(probe, served.Url("nginx"), 2), DL_DISK);
        // The document counts only what reached the file whole.
        const std::vector<DL_BLOCK> saved = SavedBlocks();
        ASSERT_EQ(saved.size(), 7u);
        uint64_t present = 0;
        for (const DL_BLOCK& b : saved)
            present += b.downloaded;
        EXPECT_EQ(present, probe.seamBytes);
        // The chunk hook must not report the failing write either, or progress would run ahead of
        // what the document can resume.
        EXPECT_EQ(probe.chunkBytes, probe.seamBytes);
    }
}

// Unlike a stop or a disk error, a wrong length keeps nothing for a resume: both the target and
// the document must be gone.
TEST_F(SegmentDownloaderTest, BodyShorterThanAnnouncedLeavesNoFiles)
{
    ASSERT_NE(ServerPort("shortbody"), 0);
    CServedFile served(Pattern(100000, 10));
    CProbe probe;
    EXPECT_EQ(Fetch(probe, served.Url("shortbody")), DL_BAD_LENGTH);
    EXPECT_FALSE(Exists(local));
    EXPECT_FALSE(Exists(document));
}

TEST_F(SegmentDownloaderTest, AnswerWithoutContentLengthIsRefused)
{
    CScriptedPeer peer([](SOCKET s) {
        std::string request;
        // Reads up to the blank line that ends the request headers, one byte at a time so as not
        // to wait for more than was sent; an empty read ends the peer without an answer.
        while (request.find("\r\n\r\n") == std::string::npos) {
            const std::string byte = CScriptedPeer::Read(s, 1);
            if (byte.empty())
                return;
            request += byte;
        }
        // Ten body bytes follow, but no header announces them, so the download has no length to
        // plan blocks from and must end before the blocks-start hook and before a file is made.
        CScriptedPeer::Write(s, "HTTP/1.1 200 OK\r\nETag: \"x\"\r\n\r\n0123456789");
    });
    CProbe probe;
    EXPECT_EQ(Fetch(probe, "http://127.0.0.1:" + std::to_string(peer.Port()) + "/file.bin"),
              DL_BAD_LENGTH);
    EXPECT_FALSE(Exists(local));
    EXPECT_EQ(probe.blocksStartCalls, 0);
}

TEST_F(SegmentDownloaderTest, MissingFoldersAreCreated)
{
    const std::string bytes = Pattern(20000, 11);
    CServedFile served(bytes);
    const std::string sub = folder.Path("a");
    const std::string deeper = folder.Path("a\\b");
    // Fetch and the fixture's checks use these two members, so pointing them at nested folders
    // moves the whole download there.
    local = folder.Path("a\\b\\file.bin");
    document = folder.Path("a\\b\\file.bin.xml");
    CProbe probe;
    ASSERT_EQ(Fetch(probe, served.Url("nginx")), DL_OK);
    EXPECT_EQ(ReadAll(local), bytes);
}

}  // namespace
