/*
 * Builds zip archives byte by byte and checks how they are unpacked, first from memory and then
 * from files. An Entry describes one member and the faults wanted in it; LocalEntry turns it into
 * bytes and Archive joins such members and adds a directory. The codec tests feed the result
 * through CMemoryStream, which counts the codec's questions, reads and writes. The file tests
 * write it to a folder of their own and call UnpackDownload or UnzipFile, checking the status, the
 * output and whether the archive is still there.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "install_test_support.h"
#include "updater/include/wendrel.h"
#include "updater/install/unzip_file.h"
#include "updater/install/zip_codec.h"

namespace {

using install_test::CTreeFolder;
using install_test::Exists;
using install_test::ReadAll;
using install_test::WriteAll;

// Appends the low byte first, as zip fields require, and drops any bits above the 16th.
void Put16(std::string& out, uint32_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// Low half first: 0x04034B50 comes out as the bytes 50 4B 03 04, which begin with "PK".
void Put32(std::string& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

std::string RawDeflate(const std::string& data)
{
    // Negative window bits make zlib write a bare deflate stream without its own header and
    // checksum, which is the form a zip entry holds.
    z_stream zs = {};
    deflateInit2(&zs, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case size, so the single Z_FINISH call below can complete
    // without a loop. The string is cut to the real length afterwards. Empty input still gives a
    // stream of two bytes, so an empty deflated entry has packed data.
    std::string out(deflateBound(&zs, static_cast<uLong>(data.size())), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

uint32_t Crc32(const std::string& data)
{
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// One entry of a hand-made archive, with the faults a test wants in it.
struct Entry {
    std::string name = "file.bin";
    std::string data;
    uint16_t method = 8;  // 0 stored, 8 deflated, anything else as given
    uint16_t flags = 0;
    bool descriptor = false;  // sizes and CRC after the data (flag 8)
    bool descriptorSignature = true;
    bool headerSizesWithDescriptor = false;  // else zeros in the header
    // The three deltas change only the numbers written, never the data, so a test can make one
    // field lie while the rest of the entry stays sound.
    int32_t crcDelta = 0;                    // added to the CRC written
    int32_t sizeDelta = 0;                   // added to the unpacked size written
    int32_t packedDelta = 0;                 // added to the packed size written
};

std::string LocalEntry(const Entry& e)
{
    const std::string packed = e.method == 8 ? RawDeflate(e.data) : e.data;
    // A negative delta works through unsigned wrap-around: -1 becomes 0xFFFFFFFF, and adding it
    // lowers the value by one.
    const uint32_t crc = Crc32(e.data) + static_cast<uint32_t>(e.crcDelta);
    const uint32_t packedSize =
        static_cast<uint32_t>(packed.size()) + static_cast<uint32_t>(e.packedDelta);
    const uint32_t size = static_cast<uint32_t>(e.data.size()) + static_cast<uint32_t>(e.sizeDelta);
    // With a descriptor the header normally holds zeros, so a reader learns the sizes and CRC only
    // after the data. The deltas then show up in the descriptor alone.
    const bool zeros = e.descriptor && !e.headerSizesWithDescriptor;
    std::string out;
    Put32(out, 0x04034B50);
    Put16(out, 20);
    // Bit 3 announces the descriptor and is set from the entry's own field. Other bits, such as 1
    // for encryption, pass through from flags.
    Put16(out, static_cast<uint16_t>(e.flags | (e.descriptor ? 8 : 0)));
    Put16(out, e.method);
    Put16(out, 0);
    // The DOS date for 1 January 1980: month 1 shifted left by 5, plus day 1. Zero would name no
    // valid month or day.
    Put16(out, 0x21);
    Put32(out, zeros ? 0 : crc);
    Put32(out, zeros ? 0 : packedSize);
    Put32(out, zeros ? 0 : size);
    Put16(out, static_cast<uint16_t>(e.name.size()));
    // Must equal the length of the extra field appended below, or a reader would look for the data
    // at the wrong offset.
    Put16(out, 4);
    out += e.name;
    // The explicit length keeps the two zero bytes, at which a plain literal would end.
    out += std::string("\xFE\xCA\0\0", 4);  // an extra field of no meaning
    out += packed;
    // The descriptor takes 16 bytes with its signature and 12 without.
    if (e.descriptor) {
        if (e.descriptorSignature)
            Put32(out, 0x08074B50);
        Put32(out, crc);
        Put32(out, packedSize);
        Put32(out, size);
    }
    return out;
}

// Entries followed by a central directory and its end record, as an
// archiver writes them (the codec reads neither).
std::string Archive(const std::vector<Entry>& entries)
{
    std::string out;
    for (const Entry& e : entries)
        out += LocalEntry(e);
    // Taken before the directory is appended, since the end record stores where the directory
    // begins.
    const uint32_t directoryAt = static_cast<uint32_t>(out.size());
    std::string directory;
    for (const Entry& e : entries) {
        Put32(directory, 0x02014B50);
        directory += std::string(42, '\0');
        directory += e.name;
    }
    out += directory;
    // Without entries the archive is this 22-byte record alone. It still begins with "PK", and the
    // codec is expected to answer NoFile for it, not NotZip.
    Put32(out, 0x06054B50);
    Put32(out, 0);
    Put16(out, static_cast<uint16_t>(entries.size()));
    Put16(out, static_cast<uint16_t>(entries.size()));
    Put32(out, static_cast<uint32_t>(directory.size()));
    Put32(out, directoryAt);
    Put16(out, 0);
    return out;
}

// Text that compresses (deflated output runs past one output buffer) with
// some noise in it.
std::string Sample(size_t size, uint32_t seed = 7)
{
    std::string data;
    data.reserve(size);
    while (data.size() < size) {
        // The unsigned arithmetic wraps, so a seed gives the same bytes on each run. Tests use
        // different seeds to tell one entry's data from another's.
        seed = seed * 1103515245 + 12345;
        if (seed % 5 == 0)
            data += static_cast<char>(seed >> 24);
        else
            data += "更新文件的内容 line " + std::to_string(data.size() % 977) + "\n";
    }
    // The last line added may run past the requested size, so the cut can fall inside a line or a
    // multi-byte character.
    data.resize(size);
    return data;
}

// The archive held in memory, read in pieces of a fixed size; records what
// the codec asked and wrote, and can answer stop at one of its questions.
class CMemoryStream : public CZipStream {
public:
    CMemoryStream(std::string archive, size_t piece) : m_archive(std::move(archive)), m_piece(piece)
    { }

    bool GoOn() override
    {
        // Questions are numbered from 1, so the default stopAtQuestion of -1 matches none of them.
        ++questions;
        return questions != stopAtQuestion;
    }

    bool Read(void* buffer, uint32_t size, uint32_t* got, bool* last) override
    {
        ++reads;
        // The smallest of three limits wins: the codec's buffer, the test's piece size and what is
        // left. The read that hands over the final bytes also reports last, and an empty archive
        // gives 0 bytes with last set at once.
        const size_t n = std::min({static_cast<size_t>(size), m_piece, m_archive.size() - m_at});
        std::memcpy(buffer, m_archive.data() + m_at, n);
        m_at += n;
        *got = static_cast<uint32_t>(n);
        *last = m_at == m_archive.size();
        return true;
    }

    bool Write(const void* data, uint32_t size) override
    {
        ++writes;
        // Kept so that a second run over the same archive and piece size can be stopped exactly
        // before a chosen write.
        writeQuestions.push_back(questions);
        // The data is recorded even when the write is then reported as failed.
        output.append(static_cast<const char*>(data), size);
        return !failWrites;
    }

    std::string output;
    int questions = 0;
    int reads = 0;
    int writes = 0;
    std::vector<int> writeQuestions;  // the question asked before each write
    int stopAtQuestion = -1;
    bool failWrites = false;

private:
    std::string m_archive;
    size_t m_piece;
    size_t m_at = 0;
};

// A new codec for each archive, so no state carries over from one run to the next.
ZipResult Unzip(CMemoryStream& stream)
{
    CZipCodec codec;
    return codec.Unzip(stream);
}

TEST(ZipCodec, UnpacksStoredAndDeflatedEntriesWithAndWithoutDescriptors)
{
    // A stored entry whose size comes only after its data holds a false
    // descriptor: a signature whose CRC and sizes do not fit what precedes.
    std::string tricky = Sample(3000, 3);
    std::string fake = "PK\x07\x08";
    Put32(fake, 0x12345678);
    Put32(fake, 1200);
    Put32(fake, 1200);
    // The false descriptor goes in at offset 1200 and names 1200 for both sizes, so its sizes
    // agree with the bytes before it and the CRC is what gives it away. The entry's data becomes
    // 3000 + 16 = 3016 bytes.
    tricky.insert(1200, fake);

    struct Case {
        const char* label;
        Entry entry;
    };
    std::vector<Case> cases(7);
    cases[0] = {"stored", {}};
    cases[0].entry.method = 0;
    cases[0].entry.data = Sample(70000);
    cases[1] = {"deflated", {}};
    cases[1].entry.data = Sample(300000);
    cases[2] = {"deflated, descriptor with signature", {}};
    cases[2].entry.data = Sample(200000, 11);
    cases[2].entry.descriptor = true;
    cases[3] = {"deflated, descriptor without signature", {}};
    cases[3].entry.data = Sample(5000, 12);
    cases[3].entry.descriptor = true;
    cases[3].entry.descriptorSignature = false;
    cases[4] = {"stored, descriptor, no sizes before the data", {}};
    cases[4].entry.method = 0;
    cases[4].entry.data = tricky;
    cases[4].entry.descriptor = true;
    cases[5] = {"stored, descriptor, sizes also in the header", {}};
    cases[5].entry.method = 0;
    cases[5].entry.data = Sample(9000, 13);
    cases[5].entry.descriptor = true;
    cases[5].entry.headerSizesWithDescriptor = true;
    cases[6] = {"empty file", {}};

    for (const Case& c : cases) {
        // Single bytes split every header and descriptor across reads, and 4093 makes the cuts
        // fall at uneven places. These archives are all smaller than 1 << 20, so that piece size
        // never limits a read.
        for (size_t piece : {size_t(1), size_t(4093), size_t(1) << 20}) {
            // Byte-by-byte reading is kept to entries of at most 10000 bytes, which leaves the
            // last four cases.
            if (piece == 1 && c.entry.data.size() > 10000)
                continue;
            SCOPED_TRACE(std::string(c.label) + ", read in pieces of " + std::to_string(piece));
            CMemoryStream stream(Archive({c.entry}), piece);
            EXPECT_EQ(ZipResult::Ok, Unzip(stream));
            // Compared inside EXPECT_TRUE so that a failure prints a byte count, not hundreds of
            // kilobytes of data.
            EXPECT_TRUE(stream.output == c.entry.data) << stream.output.size() << " bytes out";
        }
    }
}

TEST(ZipCodec, UnpacksOnlyTheFirstFileEntry)
{
    Entry folder;
    // In a zip archive a name ending in "/" marks a folder, so the codec has to pass over this
    // entry to reach the first file.
    folder.name = "docs/";
    folder.method = 0;
    Entry first;
    first.data = Sample(4000, 21);
    Entry second;
    second.name = "second.bin";
    second.data = Sample(4000, 22);
    second.crcDelta = 1;  // never checked: never read

    CMemoryStream stream(Archive({folder, first, second}), 512);
    EXPECT_EQ(ZipResult::Ok, Unzip(stream));
    EXPECT_TRUE(stream.output == first.data);

    CMemoryStream onlyFolder(Archive({folder}), 512);
    EXPECT_EQ(ZipResult::NoFile, Unzip(onlyFolder));
    EXPECT_EQ(0, onlyFolder.writes);
}

TEST(ZipCodec, RefusesDamagedOrUnsupportedArchives)
{
    const std::string data = Sample(20000, 31);
    struct Case {
        const char* label;
        std::string archive;
        ZipResult expected;
    };
    std::vector<Case> cases;
    // Takes the entry by value and fills in the shared data where none is set, so each case below
    // states only its fault. The entry is reset before each new case, or the previous fault would
    // remain in it.
    auto add = [&](const char* label, Entry e, ZipResult expected) {
        if (e.data.empty())
            e.data = data;
        cases.push_back({label, Archive({e}), expected});
    };
    Entry e;
    e.crcDelta = 1;
    add("deflated, bad CRC", e, ZipResult::BadCrc);
    e = Entry();
    e.method = 0;
    e.crcDelta = -1;
    add("stored, bad CRC", e, ZipResult::BadCrc);
    e = Entry();
    e.sizeDelta = 1;
    add("deflated, unpacked size one too many", e, ZipResult::BadSize);
    e = Entry();
    e.packedDelta = -5;
    add("deflated, packed size short of the stream", e, ZipResult::BadSize);
    e = Entry();
    // The three extra bytes claimed are really the start of the central directory, so the deflate
    // stream ends before the packed size is used up.
    e.packedDelta = 3;
    add("deflated, packed size past the stream", e, ZipResult::BadSize);
    e = Entry();
    e.method = 0;
    e.sizeDelta = -1;
    add("stored, sizes disagree", e, ZipResult::BadSize);
    e = Entry();
    e.descriptor = true;
    e.sizeDelta = -1;
    add("descriptor with a wrong size", e, ZipResult::BadSize);
    e = Entry();
    e.descriptor = true;
    e.crcDelta = 5;
    add("descriptor with a wrong CRC", e, ZipResult::BadCrc);
    e = Entry();
    e.flags = 1;
    add("encrypted", e, ZipResult::Unsupported);
    e = Entry();
    e.method = 14;
    add("unknown method", e, ZipResult::Unsupported);

    const std::string whole = Archive({Entry{"a.bin", data}});
    cases.push_back(
        {"cut inside the data", whole.substr(0, whole.size() / 2), ZipResult::Truncated});
    // The fixed part of a local header is 30 bytes, so 20 bytes end inside it.
    cases.push_back({"cut inside the header", whole.substr(0, 20), ZipResult::Truncated});
    Entry stored;
    stored.method = 0;
    stored.data = data;
    stored.descriptor = true;
    // Only the local entry, with no directory after it, so that its last 16 bytes are the
    // descriptor. Cutting them leaves the stored data complete but with nothing to mark its end.
    const std::string unsized = LocalEntry(stored);
    cases.push_back({"stored, descriptor never found", unsized.substr(0, unsized.size() - 16),
                     ZipResult::Truncated});
    std::string corrupt = whole;
    // The data starts at 30 + 5 + 4 = 39 (header, "a.bin", extra field), so these bytes lie inside
    // the deflate stream and the header stays intact.
    for (size_t i = 60; i < 90; ++i)
        corrupt[i] = static_cast<char>(0xFF);
    cases.push_back({"deflated data damaged", corrupt, ZipResult::Corrupt});
    cases.push_back({"empty archive", Archive({}), ZipResult::NoFile});
    cases.push_back({"no archive", "this is not an archive at all", ZipResult::NotZip});
    cases.push_back({"nothing", "", ZipResult::NotZip});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CMemoryStream stream(c.archive, 1000);
        EXPECT_EQ(c.expected, Unzip(stream));
    }
}

TEST(ZipCodec, AsksBeforeEveryPieceAndStopsWhenTold)
{
    Entry e;
    e.data = Sample(250000, 41);
    const std::string archive = Archive({e});

    // An undisturbed run comes first: it proves one question for each read and write, and supplies
    // the question number used for the later stop.
    CMemoryStream counted(archive, 10000);
    ASSERT_EQ(ZipResult::Ok, Unzip(counted));
    EXPECT_GT(counted.writes, 1);
    EXPECT_EQ(counted.reads + counted.writes, counted.questions);

    CMemoryStream stopFirst(archive, 10000);
    stopFirst.stopAtQuestion = 1;
    EXPECT_EQ(ZipResult::Cancelled, Unzip(stopFirst));
    EXPECT_EQ(0, stopFirst.reads);

    // Stopped at a question before a write: that write never happens.
    CMemoryStream stopLater(archive, 10000);
    // Same archive and piece size, so the question before the last write has the same number in
    // this run. The earlier writes have happened by then, and the output ends up short but not
    // checked as empty.
    stopLater.stopAtQuestion = counted.writeQuestions.back();
    EXPECT_EQ(ZipResult::Cancelled, Unzip(stopLater));
    EXPECT_LT(stopLater.output.size(), e.data.size());

    CMemoryStream failing(archive, 10000);
    failing.failWrites = true;
    EXPECT_EQ(ZipResult::WriteFailed, Unzip(failing));
    // A failed write must end the run; trying the next piece would make this 2.
    EXPECT_EQ(1, failing.writes);
}

// The unpacking step on files.
class UnpackDownload : public ::testing::Test {
protected:
    // Must stay the first member: the two paths below are initialised from it. Make creates the
    // "download" folder but neither file.
    CTreeFolder folder{"wendrel_unzip"};
    std::string archive = folder.Make("download\\a.zip");
    std::string output = folder.Make("download\\a.zip.dl");
};

bool GoOn(void*)
{
    return true;
}

bool StopAtThird(void* data)
{
    // Counts in the caller's int and answers true, true, then false at the third question.
    return ++*static_cast<int*>(data) < 3;
}

FILETIME LastWrite(const std::string& path)
{
    // Zeroed, so a file that cannot be queried gives a zero time, which differs from the stamp the
    // test sets.
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

TEST_F(UnpackDownload, GivesTheFileTheArchivesTimeAndDeletesTheArchive)
{
    Entry e;
    e.data = Sample(100000, 51);
    ASSERT_TRUE(WriteAll(archive, Archive({e})));
    HANDLE file =
        CreateFileA(archive.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    FILETIME stamp = {0x12345600u, 0x01D00000u};
    SetFileTime(file, nullptr, nullptr, &stamp);
    // The handle shares nothing, so it has to be closed before the archive can be opened for
    // unpacking.
    CloseHandle(file);

    // Into a folder that does not exist yet.
    const std::string deeper = folder.Make("unpacked\\res\\skin\\a.dll.dl");
    // The leading "::" is needed because the fixture class has the same name as the function and
    // would hide it.
    EXPECT_EQ(UPD_OK, ::UnpackDownload(archive.c_str(), deeper.c_str(), GoOn, nullptr));
    EXPECT_TRUE(ReadAll(deeper) == e.data);
    const FILETIME unpacked = LastWrite(deeper);
    EXPECT_EQ(0, CompareFileTime(&stamp, &unpacked));
    EXPECT_FALSE(Exists(archive));
}

TEST_F(UnpackDownload, NeverUsesTheEntryNameAsAPath)
{
    Entry e;
    // Joined to the download folder, this name would land beside the test's own folder, which the
    // check on "\..\evil.txt" covers. The second entry says the same with forward slashes.
    e.name = "..\\..\\evil.txt";
    e.data = "payload";
    Entry f = e;
    f.name = "../../evil.txt";
    for (const Entry& entry : {e, f}) {
        ASSERT_TRUE(WriteAll(archive, Archive({entry})));
        // A null callback is accepted here, and unpacking runs to its end without being asked
        // about.
        EXPECT_EQ(UPD_OK, ::UnpackDownload(archive.c_str(), output.c_str(), nullptr, nullptr));
        EXPECT_EQ("payload", ReadAll(output));
        EXPECT_FALSE(Exists(folder.Path() + "\\evil.txt"));
        EXPECT_FALSE(Exists(folder.Path() + "\\..\\evil.txt"));
        // The output keeps the name the caller gave, and the archive is gone. The second round
        // replaces the output of the first, so one name is listed each time.
        EXPECT_EQ(std::vector<std::string>{"a.zip.dl"},
                  install_test::List(folder.Path() + "\\download"));
    }
}

TEST_F(UnpackDownload, AnArchiveThatCannotBeOpenedForWritingGivesUnzipOpen)
{
    Entry e;
    e.data = "x";
    ASSERT_TRUE(WriteAll(archive, Archive({e})));
    // Held by another handle that shares reading only (a read-only file is
    // not refused to a root user under Wine).
    HANDLE held = CreateFileA(archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EXPECT_EQ(UPD_ERR_UNZIP_OPEN, ::UnpackDownload(archive.c_str(), output.c_str(), GoOn, nullptr));
    CloseHandle(held);
    EXPECT_FALSE(Exists(output));
    EXPECT_TRUE(Exists(archive));
    // A missing archive gives the same code as one that is held open.
    EXPECT_EQ(UPD_ERR_UNZIP_OPEN,
              ::UnpackDownload(folder.Make("none.zip").c_str(), output.c_str(), GoOn, nullptr));
}

TEST_F(UnpackDownload, AStopOrADamagedArchiveGivesUnzipFailureAndNoOutput)
{
    Entry e;
    e.data = Sample(400000, 61);
    const std::string good = Archive({e});
    ASSERT_TRUE(WriteAll(archive, good));
    // Put there so that the later check proves an existing output is removed, not just that none
    // was created.
    ASSERT_TRUE(WriteAll(output, "an older output"));
    int asked = 0;
    // A stop answer is an unpacking failure, not a cancellation.
    EXPECT_EQ(UPD_ERR_UNZIP,
              ::UnpackDownload(archive.c_str(), output.c_str(), StopAtThird, &asked));
    // Exactly three, so no further question follows the one answered with a stop.
    EXPECT_EQ(3, asked);
    EXPECT_FALSE(Exists(output));
    EXPECT_TRUE(Exists(archive));

    // The CRC covers the whole data, so the mismatch shows only at the end, after output has been
    // produced that must be removed again.
    e.crcDelta = 1;
    ASSERT_TRUE(WriteAll(archive, Archive({e})));
    ZipResult reason = ZipResult::Ok;
    EXPECT_FALSE(UnzipFile(archive.c_str(), output.c_str(), GoOn, nullptr, &reason));
    EXPECT_EQ(ZipResult::BadCrc, reason);
    EXPECT_FALSE(Exists(output));
    // UnzipFile reports the exact reason, while UnpackDownload folds it into one code. This second
    // call also relies on the first having left the archive in place, since a missing one would
    // give UPD_ERR_UNZIP_OPEN.
    EXPECT_EQ(UPD_ERR_UNZIP, ::UnpackDownload(archive.c_str(), output.c_str(), GoOn, nullptr));
    EXPECT_FALSE(Exists(output));

    ASSERT_TRUE(WriteAll(archive, good.substr(0, good.size() / 2)));
    EXPECT_FALSE(UnzipFile(archive.c_str(), output.c_str(), GoOn, nullptr, &reason));
    EXPECT_EQ(ZipResult::Truncated, reason);
    EXPECT_FALSE(Exists(output));
}

}  // namespace
