/*
 * Keeps a download's resume state as named sections below one XML root, with the values as
 * attributes. CreateFor or LoadFrom comes first: it stores the document path, without which Save
 * and DeleteDocumentFile fail. Setters go through MakeSection or MakeBlock, which reuse a node or
 * add it, while getters only look nodes up. Changes stay in memory until Save writes them. Matches
 * compares the stored values with those of a new answer to tell whether the state belongs to it.
 */
#include "updater/docs/resume_state_doc.h"

#include <cstring>
#include <string>

namespace {

char FoldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Equal ignoring the case of ASCII letters; the trail bytes of double-byte
// characters compare exactly.
bool SameIgnoringCase(const char* a, const char* b)
{
    while (*a && *b) {
        // A trail byte can have the value of an ASCII letter, so folding it could make two
        // different characters equal. Lead bytes are judged by the system's ANSI code page, and
        // since both bytes must match exactly, b stays in step with a.
        if (IsDBCSLeadByte(static_cast<BYTE>(*a))) {
            if (a[0] != b[0] || a[1] != b[1])
                return false;
            // Both texts end inside a double-byte character here; stepping two bytes would skip
            // the NUL and read beyond it.
            if (!a[1])
                return true;
            a += 2;
            b += 2;
            continue;
        }
        if (FoldAscii(*a) != FoldAscii(*b))
            return false;
        ++a;
        ++b;
    }
    // At least one text has ended; they are equal only if the other has too, so "ab" and "abc"
    // differ.
    return *a == *b;
}

bool CopyPath(char* target, const char* path)
{
    // The limit counts the NUL, so at most 259 bytes of path fit; a longer one is refused rather
    // than cut.
    if (!path || std::strlen(path) + 1 > DOC_PATH_FIELD)
        return false;
    std::memcpy(target, path, std::strlen(path) + 1);
    return true;
}

}  // namespace

bool CResumeStateDoc::CreateFor(const char* documentPath)
{
    // Emptied first, so a refused path cannot leave the previous one for Save or
    // DeleteDocumentFile to use.
    m_path[0] = '\0';
    if (!CopyPath(m_path, documentPath))
        return false;
    return CreateWithRoot("BrokenFileInfo");
}

bool CResumeStateDoc::LoadFrom(const char* documentPath)
{
    m_path[0] = '\0';
    if (!CopyPath(m_path, documentPath))
        return false;
    // The path stays set even if loading fails, so DeleteDocumentFile can still be used on a
    // document that could not be read.
    return Load(documentPath);
}

bool CResumeStateDoc::Save() const
{
    return m_path[0] && CXmlDocument::Save(m_path);
}

bool CResumeStateDoc::DeleteDocumentFile() const
{
    return m_path[0] && DeleteFileA(m_path);
}

bool CResumeStateDoc::FindSection(const char* name, CXmlNode& out) const
{
    CXmlNode root;
    return Root(root) && FindChild(root, name, out);
}

bool CResumeStateDoc::MakeSection(const char* name, CXmlNode& out)
{
    CXmlNode root;
    return Root(root) && (FindChild(root, name, out) || AddChild(root, name, out));
}

bool CResumeStateDoc::FindBlock(uint32_t index, CXmlNode& out) const
{
    CXmlNode blocks;
    const std::string name = "Section_BlockInfo" + std::to_string(index);
    return FindSection("Section_Block", blocks) && FindChild(blocks, name.c_str(), out);
}

bool CResumeStateDoc::MakeBlock(uint32_t index, CXmlNode& out)
{
    CXmlNode blocks;
    const std::string name = "Section_BlockInfo" + std::to_string(index);
    return MakeSection("Section_Block", blocks) &&
        (FindChild(blocks, name.c_str(), out) || AddChild(blocks, name.c_str(), out));
}

bool CResumeStateDoc::SetText(const char* section, const char* key, const char* text, size_t field)
{
    CXmlNode node;
    // The length is checked before MakeSection, so a refused text does not create an empty
    // section.
    return text && std::strlen(text) + 1 <= field && MakeSection(section, node) &&
        SetAttribute(node, key, text);
}

bool CResumeStateDoc::GetText(const char* section, const char* key, size_t field, char* buffer,
                              size_t size) const
{
    CXmlNode node;
    // The smaller limit wins: an ETag read into a 300-byte buffer is still held to 128 bytes, and
    // one read into 64 bytes is held to 64.
    return FindSection(section, node) &&
        GetAttribute(node, key, buffer, size < field ? size : field);
}

bool CResumeStateDoc::SetUrl(const char* url)
{
    return SetText("Section_URL", "Key_URL", url, DOC_URL_FIELD);
}

bool CResumeStateDoc::GetUrl(char* buffer, size_t size) const
{
    return GetText("Section_URL", "Key_URL", DOC_URL_FIELD, buffer, size);
}

bool CResumeStateDoc::SetFileName(const char* path)
{
    return SetText("Section_FileName", "Key_FileName", path, DOC_PATH_FIELD);
}

bool CResumeStateDoc::GetFileName(char* buffer, size_t size) const
{
    return GetText("Section_FileName", "Key_FileName", DOC_PATH_FIELD, buffer, size);
}

bool CResumeStateDoc::SetETag(const char* etag)
{
    return SetText("Section_URL", "Key_ETag", etag, DOC_TEXT_FIELD);
}

bool CResumeStateDoc::GetETag(char* buffer, size_t size) const
{
    return GetText("Section_URL", "Key_ETag", DOC_TEXT_FIELD, buffer, size);
}

bool CResumeStateDoc::SetLastModified(const char* text)
{
    return SetText("Section_URL", "Key_LastModified", text, DOC_DATE_FIELD);
}

bool CResumeStateDoc::GetLastModified(char* buffer, size_t size) const
{
    return GetText("Section_URL", "Key_LastModified", DOC_DATE_FIELD, buffer, size);
}

bool CResumeStateDoc::SetBlockCount(uint32_t count)
{
    CXmlNode node;
    // The count sits on the parent of the block nodes and is independent of them; SetBlock does
    // not change it.
    return MakeSection("Section_Block", node) && SetDocU32(*this, node, "Key_BlockCount", count);
}

bool CResumeStateDoc::GetBlockCount(uint32_t* count) const
{
    CXmlNode node;
    return FindSection("Section_Block", node) && GetDocU32(*this, node, "Key_BlockCount", count);
}

bool CResumeStateDoc::SetBlock(uint32_t index, uint32_t pointer, uint32_t size, uint32_t downloaded)
{
    CXmlNode node;
    return MakeBlock(index, node) && SetDocU32(*this, node, "Key_BlockPointer", pointer) &&
        SetDocU32(*this, node, "Key_BlockSize", size) &&
        SetDocU32(*this, node, "Key_DownloadedSize", downloaded);
}

bool CResumeStateDoc::GetBlock(uint32_t index, uint32_t* pointer, uint32_t* size,
                               uint32_t* downloaded) const
{
    CXmlNode node;
    uint32_t p = 0;
    uint32_t s = 0;
    uint32_t d = 0;
    // All three values must be read before an output is written, so a failure leaves the caller's
    // variables unchanged.
    if (!FindBlock(index, node) || !GetDocU32(*this, node, "Key_BlockPointer", &p) ||
        !GetDocU32(*this, node, "Key_BlockSize", &s) ||
        !GetDocU32(*this, node, "Key_DownloadedSize", &d))
        return false;
    if (pointer)
        *pointer = p;
    if (size)
        *size = s;
    if (downloaded)
        *downloaded = d;
    return true;
}

bool CResumeStateDoc::Matches(const char* url, const char* fileName, const char* lastModified,
                              const char* etag) const
{
    char storedUrl[DOC_URL_FIELD];
    char storedFile[DOC_PATH_FIELD];
    char storedDate[DOC_DATE_FIELD];
    if (!url || !fileName || !lastModified || !GetUrl(storedUrl, sizeof storedUrl) ||
        !GetFileName(storedFile, sizeof storedFile) ||
        !GetLastModified(storedDate, sizeof storedDate) || !SameIgnoringCase(storedUrl, url) ||
        !SameIgnoringCase(storedFile, fileName) || !SameIgnoringCase(storedDate, lastModified))
        return false;
    // Without an ETag in the answer the stored one is ignored; with one, a document that has none
    // does not match.
    if (!etag || !*etag)
        return true;
    char storedTag[DOC_TEXT_FIELD];
    return GetETag(storedTag, sizeof storedTag) && SameIgnoringCase(storedTag, etag);
}
