// Where a listed file belongs, where it is downloaded to, and whether it
// needs updating: built from the update list's text and the installed file.
#pragma once

#include "compat/compat.h"

#include <cstddef>
#include <cstdint>

#include "updater/docs/server_docs.h"

// The part of a URL after its last "/" (the whole text when it has none).
const char* UrlTail(const char* url);

// LPT low word 1: LFN as it is; 2: programFolder + LFN; 3: the special
// folder of LPT's high word + LFN, a "\" between base and LFN, a leading
// "\" of LFN skipped. False for any other type or when `size` is too small.
bool BuildTargetPath(uint32_t pathType, const char* lfn, const char* programFolder, char* out,
                     size_t size);

// tempFolder, the project's folder part, the path type's folder
// ("__dltf_abs\", "__dltf_opp\", "__dltf_sys<CSIDL>\"), LFN's drive letter
// and folder, `extraFolder` + "\" when given, then RURL's tail. False when
// `size` is too small.
bool MakeTempPath(const char* tempFolder, const char* projectName, uint32_t pathType,
                  const char* lfn, const char* rurl, const char* extraFolder, char* out,
                  size_t size);

// LFN's file name: the part after its last "\" (double-byte aware).
const char* LocalFileName(const char* lfn);

// Compares the listed file with the installed one: by version resource
// when the target has one, else by RLM against the last-write time.
void IsRemoteNewer(const char* target, const UPD_REMOTE_FILE_INFO& remote, bool* newer,
                   bool* exists);

// The update mode of a file from its "UC": the low word when newer, the
// high word when missing; UPD_MODE_SKIP when neither applies.
uint32_t UpdateModeFor(uint32_t condition, bool newer, bool exists);

// Paths compared as the file system does, ignoring case.
bool SamePath(const char* a, const char* b);
