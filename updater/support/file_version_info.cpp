/*
 * Loads a file's version resource into one buffer and keeps pointers into it for the fixed part
 * and the translation table. What Translations returns therefore lasts only until the next Open,
 * Close or destruction.
 */
#include "updater/support/file_version_info.h"

int CFileVersionInfo::Open(const char* path)
{
    Close();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    if (size == 0)
        return FVI_NO_VERSION;
    m_resource.assign(size, 0);
    if (!GetFileVersionInfoA(path, 0, size, m_resource.data())) {
        Close();
        return FVI_NO_VERSION;
    }
    void* fixed = nullptr;
    UINT fixedLength = 0;
    // The length is tested before dwSignature is read, so a short block is never read past its
    // end.
    if (!VerQueryValueA(m_resource.data(), "\\", &fixed, &fixedLength) || !fixed ||
        fixedLength < sizeof(VS_FIXEDFILEINFO) ||
        static_cast<const VS_FIXEDFILEINFO*>(fixed)->dwSignature != kFixedSignature) {
        Close();
        return FVI_NO_VERSION;
    }
    m_fixed = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    void* table = nullptr;
    UINT tableLength = 0;
    // A missing table is no error: Open still succeeds, with a null table and count 0.
    if (VerQueryValueA(m_resource.data(), "\\VarFileInfo\\Translation", &table, &tableLength) &&
        table) {
        m_translations = static_cast<const DWORD*>(table);
        // tableLength is in bytes, so 8 gives two entries.
        m_translationCount = tableLength / sizeof(DWORD);
    }
    return FVI_OK;
}

void CFileVersionInfo::Close()
{
    m_fixed = nullptr;
    m_translations = nullptr;
    m_translationCount = 0;
    m_resource.clear();
}

bool CFileVersionInfo::FileVersion(DWORD* ms, DWORD* ls) const
{
    if (!m_fixed)
        return false;
    if (ms)
        *ms = m_fixed->dwFileVersionMS;
    if (ls)
        *ls = m_fixed->dwFileVersionLS;
    return true;
}

const DWORD* CFileVersionInfo::Translations(unsigned* count) const
{
    if (count)
        *count = m_translationCount;
    return m_translations;
}
