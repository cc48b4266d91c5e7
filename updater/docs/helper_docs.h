// The two documents written for the helper program: the file-group record
// (one per session: the downloaded files and where they belong) and the
// pending-file list (the saved group records' paths).
#pragma once

#include <cstdint>

#include "updater/docs/doc_values.h"

// One downloaded file of a group.
struct UPD_GROUP_FILE {
    char targetPath[DOC_PATH_FIELD];  // FFN: where the file belongs
    char tempPath[DOC_PATH_FIELD];    // TFN: the unpacked temporary file
    char dept[DOC_TEXT_FIELD];        // FD: the list's RDept
    char rename[DOC_PATH_FIELD];      // RFN: the list's RRename
    uint32_t updatesHelper;           // UF: the list's RU
    uint32_t mode;                    // UM: the list's UM
};

class CFileGroupDoc : public CXmlDocument {
public:
    // Root "Wendrel" with "Ver" = "1.0" and "GN" = the group name.
    bool Create(const char* groupName);
    bool GroupName(char* buffer, size_t size) const;

    bool AddFile(const UPD_GROUP_FILE& file);
    // File records in order; a record lacking one of its six attributes
    // ends the walk. `record` may be null.
    bool FirstFile(CXmlNode& file, UPD_GROUP_FILE* record) const;
    bool NextFile(const CXmlNode& current, CXmlNode& file, UPD_GROUP_FILE* record) const;

    // The first record whose UF is nonzero: gives its TFN and removes it.
    // False when there is none (or its TFN does not fit `size`).
    bool TakeHelperFile(char* tempPath, size_t size);
    bool HasFiles() const;
    // Deletes every record's TFN file.
    void DeleteTempFiles() const;

private:
    bool ReadFile(const CXmlNode& file, UPD_GROUP_FILE* record) const;
};

class CPendingFileDoc : public CXmlDocument {
public:
    bool Create();
    // One "File" with "PFN" = the group record's path.
    bool AddRecordPath(const char* path);
    // Deletes every PFN file.
    void DeleteRecordFiles() const;
};
