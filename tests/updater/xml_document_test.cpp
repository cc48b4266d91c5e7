/*
 * Tests the XML layer beneath the updater's documents, along with the functions that turn
 * attribute text into numbers and dates. The document tests go through files in the fixture's
 * folder or build a tree in memory, then walk it with node handles that calls fill in and empty
 * again. Several check the state after a failure: a failed load or creation leaves an empty
 * document, and a value that does not fit leaves the buffer alone. Text goes in and out in code
 * page 936, which must be the system's code page.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "tests/updater/com_test.h"
#include "tests/updater/test_folder.h"
#include "updater/docs/doc_values.h"
#include "updater/docs/xml_document.h"

namespace {

// Both a missing attribute and one too long for `size` bytes come back as "<absent>", because
// GetAttribute answers false for either.
std::string Attribute(const CXmlDocument& doc, const CXmlNode& node, const char* name,
                      size_t size = 512)
{
    std::string buffer(size, '#');
    if (!doc.GetAttribute(node, name, &buffer[0], size))
        return "<absent>";
    return buffer.c_str();
}

// Gives the raw bytes, with no parser between, so a test can see what was really saved. A file
// that cannot be opened gives an empty string.
std::string ReadBytes(const std::string& path)
{
    std::string bytes;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    char chunk[4096];
    DWORD got = 0;
    // At the end of the file ReadFile succeeds with 0 bytes, so the count has to be checked as
    // well as the result.
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0)
        bytes.append(chunk, got);
    CloseHandle(file);
    return bytes;
}

bool RunningUnderWine()
{
    // Wine's ntdll.dll exports this function and the one in Windows does not.
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

class XmlDocumentTest : public ComTest {
protected:
    CTestFolder m_folder;
};

}  // namespace

TEST_F(XmlDocumentTest, WalkStopsAtTheFirstChildThatIsNotAnElement)
{
    const std::string path = m_folder.Write(
        "walk.xml", "<r><a n=\"1\"/><b n=\"2\"/><!-- ends the walk --><c n=\"3\"/></r>");
    CXmlDocument doc;
    ASSERT_TRUE(doc.Load(path.c_str()));
    CXmlNode root;
    CXmlNode child;
    ASSERT_TRUE(doc.Root(root));
    ASSERT_TRUE(doc.FirstChild(root, child));
    EXPECT_EQ(Attribute(doc, child, "n"), "1");
    ASSERT_TRUE(doc.NextSibling(child, child));
    EXPECT_EQ(Attribute(doc, child, "n"), "2");
    // The failed step also empties the node it was to fill, here the very one it started from, so
    // the old position is lost.
    EXPECT_FALSE(doc.NextSibling(child, child));
    EXPECT_TRUE(child.Empty());

    // Finding by name still sees the element after the comment, and its
    // parent is the root.
    CXmlNode c;
    ASSERT_TRUE(doc.FindChild(root, "c", c));
    EXPECT_EQ(Attribute(doc, c, "n"), "3");
    CXmlNode parent;
    ASSERT_TRUE(doc.Parent(c, parent));
    // Finding the first element through `parent` shows that it really is the root.
    EXPECT_TRUE(doc.FindChild(parent, "a", child));
    EXPECT_FALSE(doc.FindChild(root, "missing", child));
    // The root's parent is the document, not an element.
    EXPECT_FALSE(doc.Parent(root, parent));

    // Text first: the walk has nothing.
    const std::string text = m_folder.Write("text.xml", "<r>words<a/></r>");
    ASSERT_TRUE(doc.Load(text.c_str()));
    ASSERT_TRUE(doc.Root(root));
    // The element after the words is not reached, since the walk does not skip text even at the
    // start.
    EXPECT_FALSE(doc.FirstChild(root, child));
}

TEST_F(XmlDocumentTest, FileNotWellFormedLeavesTheDocumentEmpty)
{
    const std::string good = m_folder.Write("good.xml", "<r a=\"1\"/>");
    const std::string bad = m_folder.Write("bad.xml", "<r a=\"1\"><b></r>");
    CXmlDocument doc;
    ASSERT_TRUE(doc.Load(good.c_str()));
    // The document loaded before is given up even though the new one cannot be read, so callers
    // must not count on the old content after a failure.
    EXPECT_FALSE(doc.Load(bad.c_str()));
    EXPECT_TRUE(doc.IsEmpty());
    CXmlNode root;
    EXPECT_FALSE(doc.Root(root));
    size_t length = 0;
    EXPECT_FALSE(doc.ToText(nullptr, 0, &length));
    EXPECT_FALSE(doc.Load(m_folder.Path("missing.xml").c_str()));
    EXPECT_FALSE(doc.Save(m_folder.Path("never.xml").c_str()));
}

TEST_F(XmlDocumentTest, AttributeThatDoesNotFitItsFieldIsAbsentAndNothingIsWritten)
{
    CXmlDocument doc;
    ASSERT_TRUE(doc.CreateWithRoot("r"));
    CXmlNode root;
    ASSERT_TRUE(doc.Root(root));
    ASSERT_TRUE(doc.SetAttribute(root, "v", "中文abc"));  // 7 bytes in code page 936
    // The two Chinese characters take two bytes each and the letters one, so the value needs a
    // field of 8 bytes with its NUL.
    EXPECT_EQ(doc.AttributeLength(root, "v"), 7);
    // -1 sets a missing attribute apart from an empty one, whose length would be 0.
    EXPECT_EQ(doc.AttributeLength(root, "none"), -1);
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_FALSE(doc.GetAttribute(root, "v", buffer, 7));
    // Not even a shortened value or a NUL is written when the field is one byte too small.
    EXPECT_EQ(std::string(buffer, 8), "########");
    ASSERT_TRUE(doc.GetAttribute(root, "v", buffer, 8));
    EXPECT_STREQ(buffer, "中文abc");
    EXPECT_EQ(Attribute(doc, root, "none"), "<absent>");
}

TEST_F(XmlDocumentTest, CjkValuesSurviveSaveAndLoadInCodePage936)
{
    // The literals here and the text handed out by the document are both in the system's code
    // page, so the comparisons below hold only when that is 936.
    ASSERT_EQ(GetACP(), 936u);
    CXmlDocument doc;
    ASSERT_TRUE(doc.CreateWithRoot("Wendrel"));
    CXmlNode root;
    CXmlNode child;
    ASSERT_TRUE(doc.Root(root));
    ASSERT_TRUE(doc.AddChild(root, "File", child));
    // 俓 and 嘰 end in the byte of a backslash in code page 936.
    const char* value = "C:\\游戏\\俓嘰\\欢乐豆.exe";
    ASSERT_TRUE(doc.SetAttribute(child, "LFN", value));
    const std::string path = m_folder.Path("cjk.xml");
    ASSERT_TRUE(doc.Save(path.c_str()));

    CXmlDocument loaded;
    ASSERT_TRUE(loaded.Load(path.c_str()));
    ASSERT_TRUE(loaded.Root(root));
    ASSERT_TRUE(loaded.FirstChild(root, child));
    EXPECT_EQ(Attribute(loaded, child, "LFN"), value);

    size_t length = 0;
    ASSERT_TRUE(loaded.ToText(nullptr, 0, &length));
    std::string text(length + 1, '\0');
    // `length` leaves out the NUL, so a buffer of exactly that size is one byte short and is
    // refused.
    EXPECT_FALSE(loaded.ToText(&text[0], length, &length));
    ASSERT_TRUE(loaded.ToText(&text[0], text.size(), &length));
    // Cuts off the closing NUL, which the buffer needed but the text does not include.
    text.resize(length);
    EXPECT_NE(text.find(value), std::string::npos) << text;
    EXPECT_NE(text.find("<Wendrel>"), std::string::npos) << text;
}

TEST_F(XmlDocumentTest, GbkDeclaredFileLoads)
{
    const std::string path = m_folder.Write(
        "gbk.xml", "<?xml version=\"1.0\" encoding=\"GBK\"?><r Name=\"欢乐游戏大厅\"/>");
    CXmlDocument doc;
    ASSERT_TRUE(doc.Load(path.c_str()));
    CXmlNode root;
    ASSERT_TRUE(doc.Root(root));
    EXPECT_EQ(Attribute(doc, root, "Name"), "欢乐游戏大厅");
}

// Wine's msxml3 knows no "gb2312" encoding and refuses such a file; the
// platform's own parser reads it.
TEST_F(XmlDocumentTest, Gb2312DeclaredFileIsRefusedUnderWine)
{
    const std::string path = m_folder.Write(
        "gb2312.xml", "<?xml version=\"1.0\" encoding=\"gb2312\"?><r Name=\"欢乐游戏大厅\"/>");
    CXmlDocument doc;
    EXPECT_EQ(doc.Load(path.c_str()), !RunningUnderWine());
}

TEST_F(XmlDocumentTest, CreatedDocumentHasItsRootAndSavesWithoutDeclaredEncoding)
{
    CXmlDocument doc;
    ASSERT_TRUE(doc.CreateWithRoot("BrokenFileInfo"));
    // A space is not allowed in an XML element name. The failure also discards the document made
    // just before, so it has to be created again.
    EXPECT_FALSE(doc.CreateWithRoot("bad name"));
    EXPECT_TRUE(doc.IsEmpty());
    ASSERT_TRUE(doc.CreateWithRoot("BrokenFileInfo"));
    CXmlNode root;
    CXmlNode a;
    CXmlNode b;
    ASSERT_TRUE(doc.Root(root));
    EXPECT_FALSE(doc.FirstChild(root, a));
    ASSERT_TRUE(doc.AddChild(root, "A", a));
    ASSERT_TRUE(doc.AddChild(root, "B", b));
    ASSERT_TRUE(doc.SetAttribute(b, "n", "b"));
    // Removing the first child makes B both the first and the last, which the next checks confirm.
    ASSERT_TRUE(doc.RemoveChild(root, a));
    CXmlNode first;
    ASSERT_TRUE(doc.FirstChild(root, first));
    EXPECT_EQ(Attribute(doc, first, "n"), "b");
    EXPECT_FALSE(doc.NextSibling(first, first));

    const std::string path = m_folder.Path("made.xml");
    ASSERT_TRUE(doc.Save(path.c_str()));
    const std::string bytes = ReadBytes(path);
    // With no encoding declared, an XML parser takes the file for UTF-8 unless a byte order mark
    // says otherwise.
    EXPECT_EQ(bytes.find("encoding"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("<BrokenFileInfo>"), std::string::npos) << bytes;
}

TEST(XmlNode, CopiesShareTheElementUntilTheLastGoes)
{
    // This test does not use the fixture and starts COM itself. The block below makes sure the
    // document and its nodes are gone before CoUninitialize.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    {
        CXmlDocument doc;
        ASSERT_TRUE(doc.CreateWithRoot("r"));
        CXmlNode root;
        ASSERT_TRUE(doc.Root(root));
        IXMLDOMElement* element = root.Element();
        // Release returns the remaining count, so adding a reference and dropping it again reads
        // the count without changing it.
        element->AddRef();
        const ULONG alone = element->Release();
        {
            CXmlNode copy = root;
            CXmlNode assigned;
            // Assignment is covered beside copy construction, as both must share the same element.
            assigned = copy;
            EXPECT_EQ(copy.Element(), element);
            element->AddRef();
            // Copies raise the handle's own counter, not the element's.
            EXPECT_EQ(element->Release(), alone);
        }
        root.Reset();
        EXPECT_TRUE(root.Empty());
    }
    CoUninitialize();
}

TEST(DocValues, NumbersAreTheLeadingDigitsAndOverflowReadsAsZero)
{
    // Reading starts at the first character, so a sign or a space already gives 0. 4294967296 is
    // 2^32, too big for 32 bits but fine for 64; 2^64 is too big for both and gives 0, neither
    // wrapped nor capped. The long run of zeros shows that the value decides, not the number of
    // digits.
    const struct {
        const char* text;
        uint32_t u32;
        uint64_t u64;
    } cases[] = {
        {"123", 123, 123},
        {"12abc", 12, 12},
        {"abc", 0, 0},
        {"", 0, 0},
        {"-5", 0, 0},
        {" 7", 0, 0},
        {"4294967295", 0xFFFFFFFFu, 0xFFFFFFFFull},
        {"4294967296", 0, 0x100000000ull},
        {"18446744073709551615", 0, 0xFFFFFFFFFFFFFFFFull},
        {"18446744073709551616", 0, 0},
        {"000000000000000000000042", 42, 42},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseDocU32(c.text), c.u32) << '"' << c.text << '"';
        EXPECT_EQ(ParseDocU64(c.text), c.u64) << '"' << c.text << '"';
    }
}

TEST(DocValues, DatesAreHttpDates)
{
    SYSTEMTIME time;
    ParseDocDate("Sun, 06 Nov 1994 08:49:37 GMT", &time);
    EXPECT_EQ(time.wYear, 1994);
    EXPECT_EQ(time.wMonth, 11);
    EXPECT_EQ(time.wDay, 6);
    EXPECT_EQ(time.wHour, 8);
    EXPECT_EQ(time.wMinute, 49);
    EXPECT_EQ(time.wSecond, 37);
    char text[DOC_DATE_FIELD];
    ASSERT_TRUE(FormatDocDate(time, text, sizeof text));
    EXPECT_STREQ(text, "Sun, 06 Nov 1994 08:49:37 GMT");
    // `time` still holds the date from 1994, so year 0 shows that text which is no date clears the
    // old one.
    ParseDocDate("", &time);
    EXPECT_EQ(time.wYear, 0);
}
