/*
 * Decides where a listed file or a temporary file may go. CheckTargetPath picks a root by path
 * type, runs root and target through NormalizePath and compares them with IsInside, which relies
 * on both having that one form. CheckTempPath rewrites nothing and instead refuses the parts
 * NormalizePath would tidy up. Both put the parts through CheckPart and step with Next, so that a
 * trail byte equal to a backslash is not taken for a separator.
 */
#include "updater/install/path_checks.h"

#include <shlobj.h>

#include <cstring>

#include "compat/compat.h"
#include "updater/include/wendrel.h"

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// The next character: two bytes for a lead byte followed by a trail byte.
const char* Next(const char* p)
{
    // A lead byte right before the NUL counts as one byte, so the step cannot jump over the end.
    // From the NUL itself it does go past, so the result must not be read then.
    if (IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1] != '\0')
        return p + 2;
    return p + 1;
}

char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualsNoCase(const char* a, size_t length, const char* b)
{
    if (std::strlen(b) != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        if (UpperAscii(a[i]) != UpperAscii(b[i]))
            return false;
    }
    return true;
}

bool IsDeviceName(const char* part, size_t length)
{
    // The device is named by the part up to its first dot, with or
    // without an extension.
    size_t base = 0;
    // LPT1.txt gives base 4 and is refused as a device; COMPORT gives base 7 and passes, as does
    // COM0.
    while (base < length && part[base] != '.')
        ++base;
    static const char* const kDevices[] = {"CON",    "PRN",     "AUX",   "NUL",
                                           "CONIN$", "CONOUT$", "CLOCK$"};
    for (const char* device : kDevices) {
        if (EqualsNoCase(part, base, device))
            return true;
    }
    return base == 4 && (EqualsNoCase(part, 3, "COM") || EqualsNoCase(part, 3, "LPT")) &&
        part[3] >= '1' && part[3] <= '9';
}

// One part between separators, as given (not "." nor empty).
PathFault CheckPart(const char* part, size_t length)
{
    // An empty part comes from CheckTempPath, through a doubled or trailing separator;
    // NormalizePath skips those itself.
    if (length == 0)
        return PathFault::EmptyPart;
    if (length == 2 && part[0] == '.' && part[1] == '.')
        return PathFault::DotDot;
    const char* end = part + length;
    for (const char* p = part; p < end; p = Next(p)) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // A trail byte may have the value of a forbidden character such as |, so a double-byte
        // character is passed over whole.
        if (IsDBCSLeadByte(c) && p + 1 < end)
            continue;
        if (c == ':')
            return PathFault::Colon;
        if (c < 0x20 || std::strchr("<>\"|?*", c))
            return PathFault::BadCharacter;
    }
    // The last byte is a trail byte when it ends a double-byte character.
    const char* last = part;
    for (const char* p = part; p < end; p = Next(p))
        last = p;
    if (last == end - 1 && (*last == '.' || *last == ' '))
        return PathFault::TrailingDot;
    if (IsDeviceName(part, length))
        return PathFault::Device;
    return PathFault::None;
}

// Whether `path` lies strictly inside `root`; both normalised. ASCII
// letters compare without case; double-byte characters compare exactly.
bool IsInside(const char* root, const char* path)
{
    const char* r = root;
    const char* p = path;
    while (*r) {
        const char* rn = Next(r);
        const char* pn = Next(p);
        // When path ends before root, its NUL fails this test or the next one, so p is never read
        // past the end.
        if (rn - r != pn - p)
            return false;
        if (rn - r == 1 ? UpperAscii(*r) != UpperAscii(*p) : std::memcmp(r, p, 2) != 0)
            return false;
        r = rn;
        p = pn;
    }
    if (r > root && r[-1] == '\\')  // the drive's root "X:\"
        return *p != '\0';
    // Root C:\App accepts C:\App\x.dll. C:\Application\x.dll fails because l follows the common
    // text, and C:\App itself fails because no part follows.
    return *p == '\\' && p[1] != '\0';
}

}  // namespace

const char* PathFaultName(PathFault fault)
{
    switch (fault) {
    case PathFault::None: return "allowed";
    case PathFault::TooLong: return "too long";
    case PathFault::NotAbsolute: return "not a drive path";
    case PathFault::DotDot: return "\"..\" part";
    case PathFault::Colon: return "second colon";
    case PathFault::Device: return "device name";
    case PathFault::TrailingDot: return "trailing dot or blank";
    case PathFault::BadCharacter: return "bad character";
    case PathFault::EmptyPart: return "empty part";
    case PathFault::Outside: return "outside its folder";
    case PathFault::BadFolderKind: return "folder type not allowed";
    }
    return "?";
}

PathFault NormalizePath(const char* path, char* out, size_t size)
{
    if (!path || !out || size < 4)
        return PathFault::TooLong;
    const char drive = UpperAscii(path[0]);
    if (drive < 'A' || drive > 'Z' || path[1] != ':' || !IsSeparator(path[2]))
        return PathFault::NotAbsolute;
    size_t used = 0;
    out[used++] = path[0];
    out[used++] = ':';
    const char* p = path + 3;
    // c:/App//./bin/ becomes c:\App\bin; the drive letter keeps its case. The NUL is written only
    // at the end, so after a fault out holds nothing usable.
    while (*p) {
        while (IsSeparator(*p))
            ++p;
        const char* start = p;
        while (*p && !IsSeparator(*p))
            p = Next(p);
        const size_t length = static_cast<size_t>(p - start);
        if (length == 0 || (length == 1 && *start == '.'))
            continue;
        const PathFault fault = CheckPart(start, length);
        if (fault != PathFault::None)
            return fault;
        // Room for the separator, the part and the final NUL: App after C: needs 2 + 1 + 3 + 1 = 7
        // bytes. MAX_PATH limits the result even when the buffer is larger.
        if (used + 1 + length + 1 > size || used + 1 + length + 1 > MAX_PATH)
            return PathFault::TooLong;
        out[used++] = '\\';
        std::memcpy(out + used, start, length);
        used += length;
    }
    if (used == 2)
        out[used++] = '\\';
    out[used] = '\0';
    return PathFault::None;
}

PathFault CheckTargetPath(uint32_t pathType, const char* target, const char* programFolder,
                          char* normalized, size_t size)
{
    char root[MAX_PATH];
    // The low word is the kind and, for kind 3, the high word the special folder: 0x001A0003 means
    // kind 3 with CSIDL_APPDATA (0x1A).
    const uint32_t kind = pathType & 0xFFFF;
    if (kind == 1 || kind == 2) {
        if (NormalizePath(programFolder, root, sizeof root) != PathFault::None)
            return PathFault::BadFolderKind;
    } else if (kind == 3) {
        const int csidl = static_cast<int>(pathType >> 16);
        char folder[MAX_PATH] = {};
        // The allowed values are tested first, so the system is asked just for these three
        // folders; a folder that cannot be found or normalised gives the same fault.
        if ((csidl != CSIDL_APPDATA && csidl != CSIDL_LOCAL_APPDATA &&
             csidl != CSIDL_COMMON_APPDATA) ||
            FAILED(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder)) ||
            NormalizePath(folder, root, sizeof root) != PathFault::None)
            return PathFault::BadFolderKind;
    } else {
        return PathFault::BadFolderKind;
    }
    char path[MAX_PATH];
    const PathFault fault = NormalizePath(target, path, sizeof path);
    if (fault != PathFault::None)
        return fault;
    if (!IsInside(root, path))
        return PathFault::Outside;
    if (normalized) {
        const size_t length = std::strlen(path);
        if (length + 1 > size)
            return PathFault::TooLong;
        std::memcpy(normalized, path, length + 1);
    }
    return PathFault::None;
}

int32_t CheckTempPath(const char* tempFolder, const char* path)
{
    if (!tempFolder || !path)
        return UPD_ERR_URL;
    const size_t rootLength = std::strlen(tempFolder);
    // The prefix must match byte for byte, case included. Without the closing backslash, a folder
    // C:\T would also match C:\Temp\x.
    if (rootLength == 0 || tempFolder[rootLength - 1] != '\\' || std::strlen(path) >= MAX_PATH ||
        std::strncmp(path, tempFolder, rootLength) != 0)
        return UPD_ERR_URL;
    const char* p = path + rootLength;
    if (*p == '\0')
        return UPD_ERR_URL;
    for (;;) {
        const char* start = p;
        while (*p && *p != '\\' && *p != '/')
            p = Next(p);
        const size_t length = static_cast<size_t>(p - start);
        if (*p == '/' || (length == 1 && *start == '.') ||
            CheckPart(start, length) != PathFault::None)
            return UPD_ERR_URL;
        if (*p == '\0')
            return UPD_OK;
        ++p;
    }
}
