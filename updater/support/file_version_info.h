// A file's version resource: its fixed part and its translation table.
#pragma once

#include "compat/compat.h"

#include <cstdint>
#include <vector>

class CFileVersionInfo {
public:
    enum : int {
        FVI_OK = 0,
        FVI_NO_VERSION = 3,  // no version resource, or its fixed part lacks the signature
    };
    static constexpr DWORD kFixedSignature = 0xFEEF04BD;

    int Open(const char* path);
    void Close();

    // dwFileVersionMS and dwFileVersionLS; false when nothing is open.
    bool FileVersion(DWORD* ms, DWORD* ls) const;
    // The translation table's entries (language in the low word, code page
    // in the high word); empty when the resource has none.
    const DWORD* Translations(unsigned* count) const;

private:
    std::vector<uint8_t> m_resource;
    const VS_FIXEDFILEINFO* m_fixed = nullptr;
    const DWORD* m_translations = nullptr;
    unsigned m_translationCount = 0;
};
