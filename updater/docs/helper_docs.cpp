/*
 * Builds and walks flat XML lists of file records below a "Wendrel" root. FirstFile and NextFile
 * combine the node walk with ReadFile, which accepts a record only when all its attributes can be
 * read. The search for a helper file, the test for files and the temporary file cleanup use that
 * walk, so they too stop at the first incomplete record. The pending list walks its nodes
 * directly. A document must be created or loaded first, since the other calls fail or do nothing
 * without a root.
 */
#include "updater/docs/helper_docs.h"

#include <cstring>

namespace {

bool CreateWendrelRoot(CXmlDocument& doc, CXmlNode& root)
{
    return doc.CreateWithRoot("Wendrel") && doc.Root(root) && doc.SetAttribute(root, "Ver", "1.0");
}

}  // namespace

bool CFileGroupDoc::Create(const char* groupName)
{
    CXmlNode root;
    if (!groupName || std::strlen(groupName) + 1 > DOC_PATH_FIELD ||
        !CreateWendrelRoot(*this, root) || !SetAttribute(root, "GN", groupName)) {
        // Drops the half-built document, so a failed Create does not leave a root without its
        // group name.
        Release();
        return false;
    }
    return true;
}

bool CFileGroupDoc::GroupName(char* buffer, size_t size) const
{
    CXmlNode root;
    char name[DOC_PATH_FIELD];
    if (!Root(root) || !GetAttribute(root, "GN", name, sizeof name))
        return false;
    const size_t length = std::strlen(name);
    if (!buffer || length + 1 > size)
        return false;
    std::memcpy(buffer, name, length + 1);
    return true;
}

bool CFileGroupDoc::AddFile(const UPD_GROUP_FILE& file)
{
    CXmlNode root;
    CXmlNode element;
    if (!Root(root) || !AddChild(root, "File", element))
        return false;
    if (SetAttribute(element, "FFN", file.targetPath) &&
        SetAttribute(element, "TFN", file.tempPath) && SetAttribute(element, "FD", file.dept) &&
        SetAttribute(element, "RFN", file.rename) &&
        SetDocU32(*this, element, "UF", file.updatesHelper) &&
        SetDocU32(*this, element, "UM", file.mode))
        return true;
    // A record with only some attributes would end later walks at this point and hide the files
    // after it, so it is taken out again.
    RemoveChild(root, element);
    return false;
}

bool CFileGroupDoc::ReadFile(const CXmlNode& file, UPD_GROUP_FILE* record) const
{
    // Filled locally, so a record that fails halfway leaves the caller's copy unchanged.
    UPD_GROUP_FILE r;
    if (!GetAttribute(file, "FFN", r.targetPath, sizeof r.targetPath) ||
        !GetAttribute(file, "TFN", r.tempPath, sizeof r.tempPath) ||
        !GetAttribute(file, "FD", r.dept, sizeof r.dept) ||
        !GetAttribute(file, "RFN", r.rename, sizeof r.rename) ||
        !GetDocU32(*this, file, "UF", &r.updatesHelper) || !GetDocU32(*this, file, "UM", &r.mode))
        return false;
    if (record)
        *record = r;
    return true;
}

bool CFileGroupDoc::FirstFile(CXmlNode& file, UPD_GROUP_FILE* record) const
{
    CXmlNode root;
    CXmlNode found;
    if (!Root(root) || !FirstChild(root, found) || !ReadFile(found, record))
        return false;
    file = found;
    return true;
}

bool CFileGroupDoc::NextFile(const CXmlNode& current, CXmlNode& file, UPD_GROUP_FILE* record) const
{
    CXmlNode found;
    if (!NextSibling(current, found) || !ReadFile(found, record))
        return false;
    file = found;
    return true;
}

bool CFileGroupDoc::TakeHelperFile(char* tempPath, size_t size)
{
    CXmlNode root;
    CXmlNode file;
    UPD_GROUP_FILE record;
    if (!Root(root))
        return false;
    // Passing file as both the current and the next node works because NextFile puts its result in
    // a local first.
    for (bool more = FirstFile(file, &record); more; more = NextFile(file, file, &record)) {
        if (record.updatesHelper == 0)
            continue;
        const size_t length = std::strlen(record.tempPath);
        // The size is tested before RemoveChild, so a buffer that is too small leaves the record
        // in the list. A 20-character path needs 21 bytes.
        if (!tempPath || length + 1 > size || !RemoveChild(root, file))
            return false;
        std::memcpy(tempPath, record.tempPath, length + 1);
        return true;
    }
    return false;
}

bool CFileGroupDoc::HasFiles() const
{
    CXmlNode file;
    // A null record skips the copy but not the attribute checks, so an incomplete first record
    // counts as no files.
    return FirstFile(file, nullptr);
}

void CFileGroupDoc::DeleteTempFiles() const
{
    CXmlNode file;
    UPD_GROUP_FILE record;
    // Only the files are deleted; their records stay in the document.
    for (bool more = FirstFile(file, &record); more; more = NextFile(file, file, &record))
        DeleteFileA(record.tempPath);
}

bool CPendingFileDoc::Create()
{
    CXmlNode root;
    if (!CreateWendrelRoot(*this, root)) {
        Release();
        return false;
    }
    return true;
}

bool CPendingFileDoc::AddRecordPath(const char* path)
{
    CXmlNode root;
    CXmlNode element;
    if (!Root(root) || !AddChild(root, "File", element))
        return false;
    if (SetAttribute(element, "PFN", path))
        return true;
    RemoveChild(root, element);
    return false;
}

void CPendingFileDoc::DeleteRecordFiles() const
{
    CXmlNode root;
    CXmlNode file;
    char path[DOC_PATH_FIELD];
    if (!Root(root))
        return;
    for (bool more = FirstChild(root, file); more; more = NextSibling(file, file)) {
        // An entry without a readable path is skipped and the walk goes on, unlike the walk over
        // group files.
        if (GetAttribute(file, "PFN", path, sizeof path))
            DeleteFileA(path);
    }
}
