/*
 * Tests the updater's XML documents through real files: the update list, its locator, the file
 * group record, the pending file list and the resume state. Most tests write a small document or
 * build one through its class, load or read it back and compare the fields. Others pin down what
 * readers must expect from imperfect input, such as a file walk that ends early or a value too
 * long for its field. File names and texts hold Chinese characters, so lengths are counted in
 * bytes of code page 936. The fixture's folder removes the files when a test ends.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/updater/com_test.h"
#include "tests/updater/test_folder.h"
#include "updater/docs/helper_docs.h"
#include "updater/docs/resume_state_doc.h"
#include "updater/docs/server_docs.h"

namespace {

// A "File" element of the update list with every attribute, numbered by
// `n`, less the one named `without`.
std::string FileElement(int n, const std::string& without = "")
{
    // The number goes into several values so that a test can tell which element it got: for 1,
    // RSize is "10001" and RDSize "5001".
    const std::string id = std::to_string(n);
    const std::vector<std::pair<std::string, std::string>> attributes = {
        {"RURL", "http://127.0.0.1/f" + id + ".zip"},
        {"RCT", "2"},
        {"RRename", "f" + id + ".new"},
        {"RLM", "Sun, 06 Nov 1994 08:49:37 GMT"},
        {"RVer", "281474976710657"},  // 1.0.0.1
        {"RSize", "1000" + id},
        {"RDSize", "500" + id},
        {"RU", "0"},
        {"RDept", "说明" + id},
        {"LPT", "2"},
        {"LFN", "bin\\f" + id + ".dll"},
        {"UC", "65537"},
        {"UM", "7"},
    };
    std::string element = "<File";
    for (const auto& a : attributes) {
        if (a.first != without)
            element += " " + a.first + "=\"" + a.second + "\"";
    }
    return element + "/>";
}

// The header declares GBK and the text is written byte for byte, so the string literals must be
// compiled to code page 936 for the parser to read them.
std::string ListText(const std::string& projectName, const std::string& files)
{
    return "<?xml version=\"1.0\" encoding=\"GBK\"?><Wendrel Ver=\"1.0\"><Proj Name=\"" +
        projectName + "\" PD=\"项目说明\">" + files + "</Proj></Wendrel>";
}

// Collects URLs until the walk returns false. That result does not tell the end of the list from
// an element that stopped the walk, which is what the two tests on early ends rely on.
std::vector<std::string> FileUrls(const CUpdateListDoc& list, const CXmlNode& project)
{
    std::vector<std::string> urls;
    CXmlNode file;
    UPD_REMOTE_FILE_INFO remote;
    // The same node is passed as the place to start from and as the result, so it moves along the
    // list. The null arguments are the parts of the record not wanted here.
    for (bool more = list.FirstFile(project, file, &remote, nullptr, nullptr, nullptr); more;
         more = list.NextFile(file, file, &remote, nullptr, nullptr, nullptr))
        urls.push_back(remote.url);
    return urls;
}

// GoogleTest builds a new fixture for each test, so every test gets an empty folder and may reuse
// names such as list.xml.
class UpdateDocsTest : public ComTest {
protected:
    CTestFolder m_folder;
};

}  // namespace

TEST_F(UpdateDocsTest, UpdateListReadsProjectAndFileRecords)
{
    const std::string path = m_folder.Write("list.xml", ListText("欢乐大厅", FileElement(1)));
    CUpdateListDoc list;
    ASSERT_TRUE(list.Load(path.c_str()));
    CXmlNode project;
    char name[DOC_NAME_FIELD];
    char description[DOC_TEXT_FIELD];
    ASSERT_TRUE(list.FirstProject(project, name, description));
    EXPECT_STREQ(name, "欢乐大厅");
    EXPECT_STREQ(description, "项目说明");
    // The failing call gets a node of its own, because `project` is still needed to reach the
    // files below.
    CXmlNode other;
    EXPECT_FALSE(list.NextProject(project, other, name, description));

    CXmlNode file;
    UPD_REMOTE_FILE_INFO remote;
    UPD_LOCAL_FILE_INFO local;
    uint32_t condition = 0;
    uint32_t mode = 0;
    ASSERT_TRUE(list.FirstFile(project, file, &remote, &local, &condition, &mode));
    EXPECT_STREQ(remote.url, "http://127.0.0.1/f1.zip");
    EXPECT_EQ(remote.packing, 2);
    EXPECT_STREQ(remote.rename, "f1.new");
    EXPECT_EQ(remote.lastModified.wYear, 1994);
    EXPECT_EQ(remote.version, (1ull << 48) + 1);
    EXPECT_EQ(remote.size, 10001u);
    EXPECT_EQ(remote.downloadSize, 5001u);
    EXPECT_EQ(remote.updatesHelper, 0u);
    EXPECT_STREQ(remote.dept, "说明1");
    EXPECT_EQ(local.pathType, 2u);
    EXPECT_STREQ(local.path, "bin\\f1.dll");
    // UC and UM come back through separate arguments and belong to neither the remote nor the
    // local record.
    EXPECT_EQ(condition, 65537u);
    EXPECT_EQ(mode, 7u);

    // Re-reading the element, and its parent is the project.
    uint32_t again = 0;
    EXPECT_TRUE(list.ReadFileEntry(file, nullptr, nullptr, nullptr, &again));
    EXPECT_EQ(again, 7u);
    CXmlNode parent;
    ASSERT_TRUE(list.Parent(file, parent));
    // The length is in bytes, not characters: the four characters of the description take two
    // bytes each in code page 936.
    EXPECT_EQ(list.AttributeLength(parent, "PD"), 8);
}

TEST_F(UpdateDocsTest, FileWithoutUmHidesItselfAndEveryFileAfterIt)
{
    const std::string path = m_folder.Write(
        "list.xml", ListText("p", FileElement(1) + FileElement(2, "UM") + FileElement(3)));
    CUpdateListDoc list;
    ASSERT_TRUE(list.Load(path.c_str()));
    CXmlNode project;
    ASSERT_TRUE(list.FirstProject(project, nullptr, nullptr));
    // The third element is complete, yet it is not reported: the walk ends at the second, which
    // lacks UM, and does not skip it.
    EXPECT_EQ(FileUrls(list, project), (std::vector<std::string>{"http://127.0.0.1/f1.zip"}));
}

TEST_F(UpdateDocsTest, CommentEndsTheFilesOfAProject)
{
    const std::string path = m_folder.Write(
        "list.xml",
        ListText("p", FileElement(1) + FileElement(2) + "<!-- old -->" + FileElement(3)));
    CUpdateListDoc list;
    ASSERT_TRUE(list.Load(path.c_str()));
    CXmlNode project;
    ASSERT_TRUE(list.FirstProject(project, nullptr, nullptr));
    // Unlike the file without UM, the element just before the stop is still reported; only what
    // follows the comment is lost.
    EXPECT_EQ(FileUrls(list, project),
              (std::vector<std::string>{"http://127.0.0.1/f1.zip", "http://127.0.0.1/f2.zip"}));
}

TEST_F(UpdateDocsTest, ProjectNameMustFitSixtyFourBytesWithItsNul)
{
    // The limit counts bytes and includes the closing NUL, so 63 bytes fit and 64 do not. With 24
    // double-byte characters, 48 bytes are used: 15 more make 63 and pass, 16 more make 64 and
    // fail.
    const struct {
        std::string name;
        bool accepted;
    } cases[] = {
        {std::string(63, 'a'), true},
        {std::string(64, 'a'), false},
        // 24 double-byte characters and 16 ASCII: 40 characters, 64 bytes.
        {std::string("欢乐游戏大厅欢乐游戏大厅欢乐游戏大厅欢乐游戏大厅") + std::string(16, 'b'),
         false},
        {std::string("欢乐游戏大厅欢乐游戏大厅欢乐游戏大厅欢乐游戏大厅") + std::string(15, 'b'),
         true},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string path =
            m_folder.Write("name" + std::to_string(++n) + ".xml", ListText(c.name, FileElement(1)));
        CUpdateListDoc list;
        ASSERT_TRUE(list.Load(path.c_str()));
        CXmlNode project;
        // The preset text shows that a refused name leaves the caller's buffer as it was.
        char name[DOC_NAME_FIELD] = "untouched";
        EXPECT_EQ(list.FirstProject(project, name, nullptr), c.accepted)
            << c.name.size() << " bytes";
        EXPECT_STREQ(name, c.accepted ? c.name.c_str() : "untouched");
    }
}

TEST_F(UpdateDocsTest, LocatorNeedsUrlDateAndPacking)
{
    const std::string good =
        m_folder.Write("good.xml",
                       "<Wendrel Ver=\"1.0\" URL=\"http://127.0.0.1/list.zip\" "
                       "LM=\"Sun, 06 Nov 1994 08:49:37 GMT\" CT=\"2\"/>");
    // Complete but for CT, the packing type, so a failed Read can only come from that attribute.
    const std::string noType = m_folder.Write(
        "notype.xml",
        "<Wendrel URL=\"http://127.0.0.1/list.zip\" LM=\"Sun, 06 Nov 1994 08:49:37 GMT\"/>");
    CListLocatorDoc locator;
    ASSERT_TRUE(locator.Load(good.c_str()));
    char url[DOC_URL_FIELD];
    SYSTEMTIME date;
    uint32_t packing = 0;
    ASSERT_TRUE(locator.Read(url, &date, &packing));
    EXPECT_STREQ(url, "http://127.0.0.1/list.zip");
    EXPECT_EQ(date.wDay, 6);
    EXPECT_EQ(packing, 2u);
    // Loading again replaces the earlier document; were the old one kept, Read would still find
    // its CT.
    ASSERT_TRUE(locator.Load(noType.c_str()));
    EXPECT_FALSE(locator.Read(url, &date, &packing));
}

TEST_F(UpdateDocsTest, FileGroupRecordRoundTripAndHelperFileTake)
{
    const std::string temp1 = m_folder.Write("a.dl", "1");
    const std::string temp2 = m_folder.Write("swapwick.dl", "2");
    const std::string temp3 = m_folder.Write("c.dl", "3");
    // The second field, the temporary path, stays empty here because the test folder's name is
    // known only at run time; the loop below fills it in. Only the second record has updatesHelper
    // set.
    const UPD_GROUP_FILE files[] = {
        {"C:\\游戏\\a.dll", "", "说明一", "a.new", 0, 1},
        {"C:\\游戏\\swapwick.exe", "", "", "swapwick.new", 1, 2},
        {"C:\\游戏\\c.dll", "", "说明三", "c.new", 0, 3},
    };
    const std::string temps[] = {temp1, temp2, temp3};
    CFileGroupDoc group;
    ASSERT_TRUE(group.Create("欢乐大厅"));
    EXPECT_FALSE(group.HasFiles());
    for (int i = 0; i < 3; ++i) {
        // A copy is filled in so that `files` stays as the expected data for the comparison after
        // loading.
        UPD_GROUP_FILE file = files[i];
        lstrcpynA(file.tempPath, temps[i].c_str(), sizeof file.tempPath);
        ASSERT_TRUE(group.AddFile(file));
    }
    const std::string saved = m_folder.Path("group.xml");
    ASSERT_TRUE(group.Save(saved.c_str()));

    CFileGroupDoc loaded;
    ASSERT_TRUE(loaded.Load(saved.c_str()));
    char name[DOC_PATH_FIELD];
    ASSERT_TRUE(loaded.GroupName(name, sizeof name));
    EXPECT_STREQ(name, "欢乐大厅");
    CXmlNode node;
    UPD_GROUP_FILE record;
    int count = 0;
    for (bool more = loaded.FirstFile(node, &record); more;
         more = loaded.NextFile(node, node, &record)) {
        // Stops the test before a surplus record could index past the ends of `files` and `temps`.
        ASSERT_LT(count, 3);
        EXPECT_STREQ(record.targetPath, files[count].targetPath);
        // Compared with `temps`, since the entries in `files` never had a temporary path.
        EXPECT_STREQ(record.tempPath, temps[count].c_str());
        EXPECT_STREQ(record.dept, files[count].dept);
        EXPECT_STREQ(record.rename, files[count].rename);
        EXPECT_EQ(record.updatesHelper, files[count].updatesHelper);
        EXPECT_EQ(record.mode, files[count].mode);
        ++count;
    }
    EXPECT_EQ(count, 3);

    // The helper's own new copy is taken out; the others stay.
    char taken[DOC_PATH_FIELD];
    ASSERT_TRUE(loaded.TakeHelperFile(taken, sizeof taken));
    EXPECT_EQ(std::string(taken), temp2);
    // The record went with the first call, so a second call finds no helper file.
    EXPECT_FALSE(loaded.TakeHelperFile(taken, sizeof taken));
    EXPECT_TRUE(loaded.HasFiles());
    // Taking out the middle record must leave the other two in their order and keep the walk from
    // the first to the last unbroken.
    ASSERT_TRUE(loaded.FirstFile(node, &record));
    EXPECT_EQ(std::string(record.tempPath), temp1);
    ASSERT_TRUE(loaded.NextFile(node, node, &record));
    EXPECT_EQ(std::string(record.tempPath), temp3);

    // Deletes the files that the remaining records name. The second file survives because its
    // record was taken out before, so from then on it is up to whoever took it.
    loaded.DeleteTempFiles();
    EXPECT_FALSE(m_folder.Exists(temp1));
    EXPECT_TRUE(m_folder.Exists(temp2));
    EXPECT_FALSE(m_folder.Exists(temp3));
}

TEST_F(UpdateDocsTest, PendingFileListNamesTheRecordsAndDeletesThem)
{
    const std::string first = m_folder.Write("g1.xml", "<Wendrel/>");
    const std::string second = m_folder.Write("g2.xml", "<Wendrel/>");
    CPendingFileDoc pending;
    ASSERT_TRUE(pending.Create());
    ASSERT_TRUE(pending.AddRecordPath(first.c_str()));
    ASSERT_TRUE(pending.AddRecordPath(second.c_str()));
    size_t length = 0;
    // The first call only asks for the length, which leaves out the closing NUL; hence the extra
    // byte in the buffer.
    ASSERT_TRUE(pending.ToText(nullptr, 0, &length));
    std::string text(length + 1, '\0');
    ASSERT_TRUE(pending.ToText(&text[0], text.size(), &length));
    // The text comes from the document in memory, which is never saved in this test.
    EXPECT_NE(text.find("PFN=\"" + first + "\""), std::string::npos) << text;
    EXPECT_NE(text.find("Ver=\"1.0\""), std::string::npos) << text;
    // What goes is the record files that the list names, not the list itself.
    pending.DeleteRecordFiles();
    EXPECT_FALSE(m_folder.Exists(first));
    EXPECT_FALSE(m_folder.Exists(second));
}

TEST_F(UpdateDocsTest, ResumeDocumentRoundTripsItsBlocks)
{
    const std::string path = m_folder.Path("big.bin.xml");
    CResumeStateDoc doc;
    // The path is given once here, and Save and DeleteDocumentFile work on it without being told
    // again.
    ASSERT_TRUE(doc.CreateFor(path.c_str()));
    ASSERT_TRUE(doc.SetUrl("http://127.0.0.1/big.bin"));
    ASSERT_TRUE(doc.SetFileName("C:\\临时\\big.bin"));
    ASSERT_TRUE(doc.SetLastModified("Sun, 06 Nov 1994 08:49:37 GMT"));
    ASSERT_TRUE(doc.SetBlockCount(3));
    // The third number is the count of bytes already downloaded. It starts as 0, 100 and 200, and
    // the call after the loop turns the 100 into 4096.
    for (uint32_t i = 0; i < 3; ++i)
        ASSERT_TRUE(doc.SetBlock(i, i * 16666, 16666, i * 100));
    ASSERT_TRUE(doc.SetBlock(1, 16666, 16666, 4096));  // updated in place
    ASSERT_TRUE(doc.Save());

    CResumeStateDoc loaded;
    ASSERT_TRUE(loaded.LoadFrom(path.c_str()));
    char text[DOC_URL_FIELD];
    ASSERT_TRUE(loaded.GetFileName(text, sizeof text));
    EXPECT_STREQ(text, "C:\\临时\\big.bin");
    // No ETag was set, and a missing key reads as failure, not as an empty text.
    EXPECT_FALSE(loaded.GetETag(text, sizeof text));
    uint32_t count = 0;
    ASSERT_TRUE(loaded.GetBlockCount(&count));
    EXPECT_EQ(count, 3u);
    // Block 1 has the updated number while its neighbours keep theirs, so setting a block again
    // neither adds a fourth nor shifts the others.
    const uint32_t downloaded[] = {0, 4096, 200};
    for (uint32_t i = 0; i < 3; ++i) {
        uint32_t pointer = 0;
        uint32_t size = 0;
        uint32_t done = 0;
        ASSERT_TRUE(loaded.GetBlock(i, &pointer, &size, &done));
        EXPECT_EQ(pointer, i * 16666);
        EXPECT_EQ(size, 16666u);
        EXPECT_EQ(done, downloaded[i]);
    }
    // Blocks count from 0, so with three of them index 3 is the first that does not exist.
    EXPECT_FALSE(loaded.GetBlock(3, nullptr, nullptr, nullptr));
    EXPECT_TRUE(loaded.DeleteDocumentFile());
    EXPECT_FALSE(m_folder.Exists(path));
}

TEST_F(UpdateDocsTest, ResumeMatchIgnoresCaseAndCountsTheETagOnlyWhenTheAnswerHasOne)
{
    const char* url = "http://127.0.0.1/Big.bin";
    const char* file = "C:\\Temp\\big.bin";
    const char* date = "Sun, 06 Nov 1994 08:49:37 GMT";
    // A stored tag is ignored when the answer has none, but an answer with a tag needs an equal
    // one in the document. So the first case fails although URL, file and date all agree, and the
    // third passes.
    const struct {
        const char* storedTag;  // null: no Key_ETag in the document
        const char* url;
        const char* answerTag;  // null: the answer has none
        bool matches;
    } cases[] = {
        {nullptr, url, "\"abc\"", false},
        {nullptr, url, nullptr, true},
        {"\"abc\"", url, nullptr, true},
        {"\"abc\"", url, "\"ABC\"", true},
        {"\"abc\"", url, "\"abd\"", false},
        {"\"abc\"", "HTTP://127.0.0.1/big.BIN", "\"abc\"", true},
        {"\"abc\"", "http://127.0.0.1/other.bin", "\"abc\"", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string path = m_folder.Path("r" + std::to_string(++n) + ".xml");
        CResumeStateDoc doc;
        ASSERT_TRUE(doc.CreateFor(path.c_str()));
        ASSERT_TRUE(doc.SetUrl(url));
        ASSERT_TRUE(doc.SetFileName(file));
        ASSERT_TRUE(doc.SetLastModified(date));
        // Leaving the call out is what makes the key absent.
        if (c.storedTag) {
            ASSERT_TRUE(doc.SetETag(c.storedTag));
        }
        ASSERT_TRUE(doc.Save());
        // The match runs on a document read back from disk, so the tags, with the quotes that
        // belong to them, must also survive saving.
        CResumeStateDoc loaded;
        ASSERT_TRUE(loaded.LoadFrom(path.c_str()));
        EXPECT_EQ(loaded.Matches(c.url, file, date, c.answerTag), c.matches) << "case " << n;
    }

    // A double-byte character whose trail byte is a letter is not folded:
    // 侰 (0x82 0x43) and 俢 (0x82 0x63) differ.
    CResumeStateDoc doc;
    ASSERT_TRUE(doc.CreateFor(m_folder.Path("dbcs.xml").c_str()));
    ASSERT_TRUE(doc.SetUrl(url));
    ASSERT_TRUE(doc.SetFileName("C:\\侰.bin"));
    ASSERT_TRUE(doc.SetLastModified(date));
    // The drive letter and the extension differ only in case and match, while the double-byte
    // character between them is the same.
    EXPECT_TRUE(doc.Matches(url, "c:\\侰.BIN", date, nullptr));
    // Folding byte by byte would turn 0x43 into 0x63, the letters C and c, and take these two
    // names for the same file.
    EXPECT_FALSE(doc.Matches(url, "C:\\俢.bin", date, nullptr));
}
