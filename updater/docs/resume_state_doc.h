// The downloader's resume state, kept beside a partly downloaded file as
// its path + ".xml": the address that answered, the file, the answer's
// ETag and Last-Modified, and every block's place and progress.
#pragma once

#include <cstdint>

#include "updater/docs/doc_values.h"

class CResumeStateDoc : public CXmlDocument {
public:
    CResumeStateDoc() { m_path[0] = '\0'; }

    // A new document (root "BrokenFileInfo") to be saved at `documentPath`.
    bool CreateFor(const char* documentPath);
    bool LoadFrom(const char* documentPath);
    bool Save() const;
    bool DeleteDocumentFile() const;
    const char* DocumentPath() const { return m_path; }

    bool SetUrl(const char* url);
    bool GetUrl(char* buffer, size_t size) const;
    bool SetFileName(const char* path);
    bool GetFileName(char* buffer, size_t size) const;
    bool SetETag(const char* etag);
    bool GetETag(char* buffer, size_t size) const;
    bool SetLastModified(const char* text);
    bool GetLastModified(char* buffer, size_t size) const;
    bool SetBlockCount(uint32_t count);
    bool GetBlockCount(uint32_t* count) const;
    bool SetBlock(uint32_t index, uint32_t pointer, uint32_t size, uint32_t downloaded);
    bool GetBlock(uint32_t index, uint32_t* pointer, uint32_t* size, uint32_t* downloaded) const;

    // Whether the document belongs to this answer: address, file name and
    // Last-Modified equal, and the ETag too when the answer has one (null
    // or empty: none); all compared ignoring case.
    bool Matches(const char* url, const char* fileName, const char* lastModified,
                 const char* etag) const;

private:
    // Children of the root found by name, or made when missing; blocks are
    // "Section_BlockInfo" + index under "Section_Block".
    bool FindSection(const char* name, CXmlNode& out) const;
    bool MakeSection(const char* name, CXmlNode& out);
    bool FindBlock(uint32_t index, CXmlNode& out) const;
    bool MakeBlock(uint32_t index, CXmlNode& out);
    bool SetText(const char* section, const char* key, const char* text, size_t field);
    bool GetText(const char* section, const char* key, size_t field, char* buffer,
                 size_t size) const;

    char m_path[DOC_PATH_FIELD];
};
