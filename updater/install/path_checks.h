// Checks of the paths that the update list and the downloaded names make:
// where a listed file may be put, and which temporary paths may be made.
// Both are decided from the text alone, without touching the disk.
#pragma once

#include <cstddef>
#include <cstdint>

enum class PathFault {
    None,
    TooLong,
    NotAbsolute,   // no "X:\" at the start (a share or a relative path)
    DotDot,        // a ".." part
    Colon,         // a ":" after the drive's
    Device,        // a part that names a device (CON, NUL, COM1, LPT1.txt, ...)
    TrailingDot,   // a part ending in "." or a blank
    BadCharacter,  // a control character, a wildcard, "<", ">", '"' or "|"
    EmptyPart,
    Outside,        // not inside the folder it must lie in
    BadFolderKind,  // a path type or special folder that is not allowed
};

// A short name of the fault for the trace.
const char* PathFaultName(PathFault fault);

// Writes `path` as "X:\part\part": "/" read as "\", repeated separators and
// "." parts dropped, a trailing separator removed (a drive's root stays
// "X:\"). Anything else that could change where the path leads is refused.
// Double-byte characters are kept whole.
PathFault NormalizePath(const char* path, char* out, size_t size);

// Where a file of the update list may be installed: path types 1 and 2
// inside programFolder, type 3 only inside the application-data folders
// (CSIDL_APPDATA, CSIDL_LOCAL_APPDATA, CSIDL_COMMON_APPDATA) named by the
// type's high word. `normalized` (optional) gets the normalised target.
PathFault CheckTargetPath(uint32_t pathType, const char* target, const char* programFolder,
                          char* normalized = nullptr, size_t size = 0);

// A temporary path built from downloaded text (URL tails, project names,
// list folders): it must start with tempFolder and every part after it must
// be a plain name. UPD_OK, else UPD_ERR_URL; nothing is created.
int32_t CheckTempPath(const char* tempFolder, const char* path);
