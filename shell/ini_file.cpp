/*
 * Passes each read and write straight to the Windows profile functions with the stored path, so
 * SetPath must come first and nothing is cached here.
 */
#include "shell/ini_file.h"

#include <windows.h>

namespace {
const int kMissing = -1000;
}

int CIniFile::SetPath(const CString& path, int)
{
    m_path = path;
    return 1;
}

bool CIniFile::GetInt(const char* section, const char* key, int* value) const
{
    // A missing key also stores -1000 in *value, so callers test the result first.
    int read = static_cast<int>(GetPrivateProfileIntA(section, key, kMissing, m_path));
    if (value)
        *value = read;
    return read != kMissing;
}

bool CIniFile::GetString(const char* section, const char* key, CString& value) const
{
    char buffer[2048] = {};
    GetPrivateProfileStringA(section, key, "", buffer, sizeof buffer, m_path);
    value = buffer;
    return !value.IsEmpty();
}

int CIniFile::WriteInt(const char* section, const char* key, const int* value, int) const
{
    CString text;
    // A null value is written as 0.
    text.Format("%d", value ? *value : 0);
    WritePrivateProfileStringA(section, key, text, m_path);
    return 1;
}

int CIniFile::WriteString(const char* section, const char* key, const char* value, int) const
{
    // A null value removes the key.
    WritePrivateProfileStringA(section, key, value, m_path);
    return 1;
}

int CIniFile::DeleteSection(const char* section) const
{
    // A null key removes the whole section.
    WritePrivateProfileStringA(section, nullptr, nullptr, m_path);
    return 1;
}
