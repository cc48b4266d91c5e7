/*
 * Reads the server's documents into plain structures. The locator's values are attributes of its
 * root; the update list is walked on two levels, projects below the root and files below a
 * project. The First and Next methods find a node, have ReadProject or ReadFileEntry check it, and
 * only then hand it out, so an incomplete element ends its walk just as the end of the list does.
 * To continue, the caller passes back the node it was given.
 */
#include "updater/docs/server_docs.h"

#include <cstring>

bool CListLocatorDoc::Read(char* url, SYSTEMTIME* date, uint32_t* packing) const
{
    CXmlNode root;
    char address[DOC_URL_FIELD];
    char modified[DOC_DATE_FIELD];
    uint32_t type = 0;
    // The values are read into locals first, so a failure writes none of the outputs.
    if (!Root(root) || !GetAttribute(root, "URL", address, sizeof address) ||
        !GetAttribute(root, "LM", modified, sizeof modified) ||
        !GetDocU32(*this, root, "CT", &type))
        return false;
    if (url)
        std::memcpy(url, address, std::strlen(address) + 1);
    // A date that cannot be parsed does not fail the call; it gives an all-zero time.
    if (date)
        ParseDocDate(modified, date);
    if (packing)
        *packing = type;
    return true;
}

bool CUpdateListDoc::ReadProject(const CXmlNode& project, char* name, char* description) const
{
    char projectName[DOC_NAME_FIELD];
    char text[DOC_TEXT_FIELD];
    if (!GetAttribute(project, "Name", projectName, sizeof projectName) ||
        !GetAttribute(project, "PD", text, sizeof text))
        return false;
    // The local buffer has already limited the text to one field, so a caller's buffer of
    // DOC_NAME_FIELD bytes is large enough.
    if (name)
        std::memcpy(name, projectName, std::strlen(projectName) + 1);
    if (description)
        std::memcpy(description, text, std::strlen(text) + 1);
    return true;
}

bool CUpdateListDoc::FirstProject(CXmlNode& project, char* name, char* description) const
{
    CXmlNode root;
    CXmlNode found;
    if (!Root(root) || !FirstChild(root, found) || !ReadProject(found, name, description))
        return false;
    project = found;
    return true;
}

bool CUpdateListDoc::NextProject(const CXmlNode& current, CXmlNode& project, char* name,
                                 char* description) const
{
    CXmlNode found;
    if (!NextSibling(current, found) || !ReadProject(found, name, description))
        return false;
    // Set only on success, so a caller that uses one variable for both nodes keeps the last good
    // one when the walk ends.
    project = found;
    return true;
}

bool CUpdateListDoc::ReadFileEntry(const CXmlNode& file, UPD_REMOTE_FILE_INFO* remote,
                                   UPD_LOCAL_FILE_INFO* local, uint32_t* condition,
                                   uint32_t* mode) const
{
    UPD_REMOTE_FILE_INFO r;
    UPD_LOCAL_FILE_INFO l;
    char modified[DOC_DATE_FIELD];
    uint32_t packing = 0;
    uint32_t updateCondition = 0;
    uint32_t updateMode = 0;
    if (!GetAttribute(file, "RURL", r.url, sizeof r.url) ||
        !GetDocU32(*this, file, "RCT", &packing) ||
        !GetAttribute(file, "RRename", r.rename, sizeof r.rename) ||
        !GetAttribute(file, "RLM", modified, sizeof modified) ||
        !GetDocU64(*this, file, "RVer", &r.version) || !GetDocU32(*this, file, "RSize", &r.size) ||
        !GetDocU32(*this, file, "RDSize", &r.downloadSize) ||
        !GetDocU32(*this, file, "RU", &r.updatesHelper) ||
        !GetAttribute(file, "RDept", r.dept, sizeof r.dept) ||
        !GetDocU32(*this, file, "LPT", &l.pathType) ||
        !GetAttribute(file, "LFN", l.path, sizeof l.path) ||
        !GetDocU32(*this, file, "UC", &updateCondition) ||
        !GetDocU32(*this, file, "UM", &updateMode))
        return false;
    r.packing = static_cast<int32_t>(packing);
    // Parsed after the presence checks, so an unreadable RLM keeps the entry and only zeroes its
    // time.
    ParseDocDate(modified, &r.lastModified);
    if (remote)
        *remote = r;
    if (local)
        *local = l;
    if (condition)
        *condition = updateCondition;
    if (mode)
        *mode = updateMode;
    return true;
}

bool CUpdateListDoc::FirstFile(const CXmlNode& project, CXmlNode& file,
                               UPD_REMOTE_FILE_INFO* remote, UPD_LOCAL_FILE_INFO* local,
                               uint32_t* condition, uint32_t* mode) const
{
    CXmlNode found;
    // A project whose first child is incomplete gives no files, even if complete ones follow.
    if (!FirstChild(project, found) || !ReadFileEntry(found, remote, local, condition, mode))
        return false;
    file = found;
    return true;
}

bool CUpdateListDoc::NextFile(const CXmlNode& current, CXmlNode& file, UPD_REMOTE_FILE_INFO* remote,
                              UPD_LOCAL_FILE_INFO* local, uint32_t* condition, uint32_t* mode) const
{
    CXmlNode found;
    if (!NextSibling(current, found) || !ReadFileEntry(found, remote, local, condition, mode))
        return false;
    file = found;
    return true;
}
