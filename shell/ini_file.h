// CIniFile: one INI file read and written through the profile functions.
// Holds only the path, so two objects on one file see each other's writes.
#pragma once

#include "fx/string.h"

class CIniFile {
public:
    CIniFile() = default;

    // The flag is not used. Returns 1.
    int SetPath(const CString& path, int flag);
    const CString& GetPath() const { return m_path; }

    // The integer read with the default -1000; false when that is what was
    // read (missing key, missing file or a stored -1000).
    bool GetInt(const char* section, const char* key, int* value) const;
    // The text (at most 2047 characters); false when it is empty or missing.
    bool GetString(const char* section, const char* key, CString& value) const;
    // Writes report 1 whatever the profile functions say; the flag is not used.
    int WriteInt(const char* section, const char* key, const int* value, int flag) const;
    int WriteString(const char* section, const char* key, const char* value, int flag) const;
    int DeleteSection(const char* section) const;

private:
    CString m_path;
};
