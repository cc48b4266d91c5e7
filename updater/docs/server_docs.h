// The two documents that come from the update server: the locator, which
// names the update list, and the update list with its projects and files.
// Element names are not checked when reading.
#pragma once

#include <cstdint>

#include "updater/docs/doc_values.h"

// What the list says about a file on the server.
struct UPD_REMOTE_FILE_INFO {
    char url[DOC_URL_FIELD];      // RURL
    int32_t packing;              // RCT: 1 the file itself, 2 a zip archive holding it
    char rename[DOC_PATH_FIELD];  // RRename
    SYSTEMTIME lastModified;      // RLM
    uint64_t version;             // RVer: major << 48 | minor << 32 | build << 16 | revision
    uint32_t size;                // RSize
    char dept[DOC_TEXT_FIELD];    // RDept
    uint32_t updatesHelper;       // RU
    uint32_t downloadSize;        // RDSize
};

// Where the file belongs on this machine.
struct UPD_LOCAL_FILE_INFO {
    uint32_t pathType;          // LPT
    char path[DOC_PATH_FIELD];  // LFN
};

class CListLocatorDoc : public CXmlDocument {
public:
    // The root's URL, LM and CT; false unless all three are there. Any
    // output may be null.
    bool Read(char* url, SYSTEMTIME* date, uint32_t* packing) const;
};

class CUpdateListDoc : public CXmlDocument {
public:
    // Projects are the root's child elements, each with "Name" and "PD";
    // `name` takes DOC_NAME_FIELD bytes, `description` DOC_TEXT_FIELD.
    bool FirstProject(CXmlNode& project, char* name, char* description) const;
    bool NextProject(const CXmlNode& current, CXmlNode& project, char* name,
                     char* description) const;

    // Files are a project's child elements; the first one lacking any of
    // its attributes ends the files. Every output may be null.
    bool FirstFile(const CXmlNode& project, CXmlNode& file, UPD_REMOTE_FILE_INFO* remote,
                   UPD_LOCAL_FILE_INFO* local, uint32_t* condition, uint32_t* mode) const;
    bool NextFile(const CXmlNode& current, CXmlNode& file, UPD_REMOTE_FILE_INFO* remote,
                  UPD_LOCAL_FILE_INFO* local, uint32_t* condition, uint32_t* mode) const;
    bool ReadFileEntry(const CXmlNode& file, UPD_REMOTE_FILE_INFO* remote,
                       UPD_LOCAL_FILE_INFO* local, uint32_t* condition, uint32_t* mode) const;

private:
    bool ReadProject(const CXmlNode& project, char* name, char* description) const;
};
