/*
 * Turns the update list's text into local paths and decides whether a file needs updating.
 * BuildTargetPath gives the install path and MakeTempPath the download path; both grow their
 * output through Append, which refuses what would not fit, so a false return can leave a partial
 * path in the buffer. The two answers of IsRemoteNewer are the input of UpdateModeFor. Backslashes
 * are searched character by character, because a double-byte character may have one as its second
 * byte.
 */
#include "updater/session/session_paths.h"

#include <shlobj.h>

#include <cstdio>
#include <cstring>

#include "updater/include/wendrel.h"
#include "updater/support/file_version_info.h"

namespace {

// The last "\" of `text` (double-byte aware), or null.
const char* LastBackslash(const char* text)
{
    const char* found = nullptr;
    for (const char* p = text; *p;) {
        if (*p == '\\')
            found = p;
        // In code page 932 the bytes 0x95 0x5C are one character, and stepping over both keeps the
        // 0x5C from counting as a separator. A lead byte right before the terminator moves by one,
        // so the scan cannot run past the end.
        p = (IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1] != '\0') ? p + 2 : p + 1;
    }
    return found;
}

const char* FirstBackslash(const char* text)
{
    for (const char* p = text; *p;) {
        if (*p == '\\')
            return p;
        p = (IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1] != '\0') ? p + 2 : p + 1;
    }
    return nullptr;
}

// Appends `length` bytes of `text`; false when the result would not fit.
bool Append(char* out, size_t size, size_t& used, const char* text, size_t length)
{
    // The extra 1 is the terminator: with size 8 and used 5, two more bytes fit and three do not.
    if (used + length + 1 > size)
        return false;
    std::memcpy(out + used, text, length);
    used += length;
    out[used] = '\0';
    return true;
}

bool Append(char* out, size_t size, size_t& used, const char* text)
{
    return Append(out, size, used, text, std::strlen(text));
}

bool HasDrive(const char* path)
{
    const char c = path[0];
    return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && path[1] == ':';
}

}  // namespace

const char* UrlTail(const char* url)
{
    const char* slash = std::strrchr(url, '/');
    return slash ? slash + 1 : url;
}

const char* LocalFileName(const char* lfn)
{
    const char* slash = LastBackslash(lfn);
    return slash ? slash + 1 : lfn;
}

bool BuildTargetPath(uint32_t pathType, const char* lfn, const char* programFolder, char* out,
                     size_t size)
{
    if (size == 0)
        return false;
    out[0] = '\0';
    size_t used = 0;
    char special[MAX_PATH] = {};
    const char* base = nullptr;
    switch (pathType & 0xFFFF) {
    case 1:
        return Append(out, size, used, lfn);
    case 2:
        base = programFolder;
        break;
    case 3:
        // The folder's number is in the high word: 0x00250003 asks for folder 37. FALSE means that
        // a missing folder is not created.
        if (!SHGetSpecialFolderPathA(nullptr, special, static_cast<int>(pathType >> 16), FALSE))
            return false;
        base = special;
        break;
    default:
        return false;
    }
    if (!Append(out, size, used, base))
        return false;
    const char* last = LastBackslash(out);
    if ((!last || last[1] != '\0') && !Append(out, size, used, "\\"))
        return false;
    if (*lfn == '\\')
        ++lfn;
    return Append(out, size, used, lfn);
}

bool MakeTempPath(const char* tempFolder, const char* projectName, uint32_t pathType,
                  const char* lfn, const char* rurl, const char* extraFolder, char* out,
                  size_t size)
{
    if (size == 0)
        return false;
    out[0] = '\0';
    size_t used = 0;
    if (!Append(out, size, used, tempFolder))
        return false;
    // Nothing after the first backslash of the project name is used: "A" and "A\B" both add "A\",
    // and a name that begins with a backslash adds nothing.
    const char* slash = FirstBackslash(projectName);
    if (!slash) {
        if (!Append(out, size, used, projectName) || !Append(out, size, used, "\\"))
            return false;
    } else if (slash != projectName) {
        if (!Append(out, size, used, projectName, static_cast<size_t>(slash - projectName) + 1))
            return false;
    }
    switch (pathType & 0xFFFF) {
    case 1:
        if (!Append(out, size, used, "__dltf_abs\\"))
            return false;
        break;
    case 2:
        if (!Append(out, size, used, "__dltf_opp\\"))
            return false;
        break;
    case 3: {
        char folder[32];
        std::snprintf(folder, sizeof folder, "__dltf_sys%u\\", pathType >> 16);
        if (!Append(out, size, used, folder))
            return false;
        break;
    }
    default:
        break;
    }
    const char* rest = lfn;
    if (HasDrive(lfn)) {
        // A colon cannot stand inside a path, so "C:\data\x.dll" adds "C\" here and goes on with
        // "\data\x.dll".
        const char drive[3] = {lfn[0], '\\', '\0'};
        if (!Append(out, size, used, drive))
            return false;
        rest = lfn + 2;
    }
    const char* last = LastBackslash(rest);
    if (last) {
        const char* start = rest;
        while (*start == '\\')
            ++start;
        const char* end = last;
        // Repeated separators are trimmed, so "\data\\x.dll" adds "data\". The lead-byte test
        // keeps a backslash that is the second half of a character.
        while (end > start && end[-1] == '\\' &&
               !(end - 2 >= start && IsDBCSLeadByte(static_cast<BYTE>(end[-2]))))
            --end;
        if (end > start && (!Append(out, size, used, start, static_cast<size_t>(end - start)) ||
                            !Append(out, size, used, "\\")))
            return false;
    }
    if (extraFolder && (!Append(out, size, used, extraFolder) || !Append(out, size, used, "\\")))
        return false;
    return Append(out, size, used, UrlTail(rurl));
}

void IsRemoteNewer(const char* target, const UPD_REMOTE_FILE_INFO& remote, bool* newer,
                   bool* exists)
{
    *newer = false;
    *exists = false;
    CFileVersionInfo info;
    DWORD ms = 0, ls = 0;
    if (info.Open(target) == CFileVersionInfo::FVI_OK && info.FileVersion(&ms, &ls)) {
        *exists = true;
        *newer = remote.version > ((static_cast<uint64_t>(ms) << 32) | ls);
        return;
    }
    WIN32_FILE_ATTRIBUTE_DATA data;
    // A target whose attributes cannot be read counts as missing, and UpdateModeFor then takes the
    // high word.
    if (!GetFileAttributesExA(target, GetFileExInfoStandard, &data))
        return;
    *exists = true;
    FILETIME listed;
    *newer = SystemTimeToFileTime(&remote.lastModified, &listed) &&
        CompareFileTime(&listed, &data.ftLastWriteTime) > 0;
}

uint32_t UpdateModeFor(uint32_t condition, bool newer, bool exists)
{
    // With condition 0x00020001 a newer file gets mode 1 and a missing one mode 2.
    if (newer)
        return condition & 0xFFFF;
    if (exists)
        return UPD_MODE_SKIP;
    return condition >> 16;
}

bool SamePath(const char* a, const char* b)
{
    return CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, a, -1, b, -1) == CSTR_EQUAL;
}
