// Installation of the downloaded files: new copies of the helper program
// are put in place at once, everything else is handed to the helper program
// through UPD_HANDOFF, since those files may be in use until the caller ends.
#pragma once

#include <cstddef>
#include <cstdint>

#include "updater/docs/helper_docs.h"
#include "updater/include/wendrel.h"

// How long a new helper program keeps being moved onto the old one while
// the move fails and its source is still there.
const DWORD kHelperMoveRetryMs = 3000;

// Where the files go: tempFolder (ending in "\") holds the records for the
// helper; helperProgram is the helper's full path.
struct UPD_INSTALL_PLACES {
    const char* tempFolder;
    const char* helperProgram;
};

// The whole installation with the session's options copy: UPD_OK when the
// helper runs (not waiting) or the helper's own result (waiting);
// UPD_REPLACED_DIRECT or UPD_NOTHING_REPLACED when nothing is left for the
// helper; else the failing step's code.
int32_t InstallFiles(const UPD_OPTIONS& options, CFileGroupDoc* const* groups, size_t count,
                     const UPD_INSTALL_PLACES& places);

// Takes every record marked as a new helper program out of the groups and
// moves its file onto the helper's path. UPD_ERR_MOVE when a move still
// fails after kHelperMoveRetryMs.
int32_t ReplaceHelperFiles(CFileGroupDoc* const* groups, size_t count, const char* helperProgram,
                           unsigned* moved);

// Saves each group as tempFolder + a new UUID + ".xml" and lists it in
// `pending`. On failure the records already saved are deleted.
int32_t SavePendingRecords(CFileGroupDoc* const* groups, size_t count, const char* tempFolder,
                           CPendingFileDoc& pending);

// Starts the helper with the hand-off block; in waiting mode waits for it
// and gives its result.
int32_t RunHelper(const UPD_OPTIONS& options, const CPendingFileDoc& pending,
                  const char* helperProgram);
