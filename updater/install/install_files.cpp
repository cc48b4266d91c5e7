/*
 * Installs downloaded file groups in two stages. InstallFiles first has ReplaceHelperFiles take
 * out the helper's own records, because RunHelper later starts whatever program lies at that path.
 * If other records remain, SavePendingRecords writes them to temporary documents and RunHelper
 * passes the list of those documents through an inherited memory block. Whether the caller waits
 * for the helper decides which side needs the documents last.
 */
#include "updater/install/install_files.h"

#include <rpc.h>

#include <cstdio>
#include <cstring>

#include "compat/handles.h"

namespace {

// Moves a new helper program onto the helper's path while its source is a
// file; a failing move is retried until the time runs out.
bool MoveHelperFile(const char* source, const char* helperProgram, bool* moved)
{
    // Tick counts are subtracted unsigned, so a counter that wraps still gives the right span:
    // from 0xFFFFFF00 to 0x00000100 is 512 ms.
    const DWORD start = GetTickCount();
    *moved = false;
    for (;;) {
        const DWORD attributes = GetFileAttributesA(source);
        // A missing source, or a folder, counts as success with *moved left false; tested on each
        // round, so a source that vanishes between retries also ends the loop.
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return true;
        // A read-only helper could not be replaced. The result is ignored because there may be no
        // old helper yet.
        SetFileAttributesA(helperProgram, FILE_ATTRIBUTE_NORMAL);
        if (MoveFileExA(source, helperProgram, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
            *moved = true;
            return true;
        }
        if (GetTickCount() - start >= kHelperMoveRetryMs)
            return false;
        Sleep(10);
    }
}

// tempFolder + a new UUID in its string form (no braces) + ".xml".
bool MakeRecordPath(const char* tempFolder, char* path, size_t size)
{
    UUID uuid;
    RPC_CSTR text = nullptr;
    if (UuidCreate(&uuid) != RPC_S_OK || UuidToStringA(&uuid, &text) != RPC_S_OK)
        return false;
    const int length =
        std::snprintf(path, size, "%s%s.xml", tempFolder, reinterpret_cast<char*>(text));
    RpcStringFreeA(&text);
    // snprintf returns the length the full text needs, so a cut-off path shows as length >= size
    // and is refused.
    return length > 0 && static_cast<size_t>(length) < size;
}

}  // namespace

int32_t ReplaceHelperFiles(CFileGroupDoc* const* groups, size_t count, const char* helperProgram,
                           unsigned* moved)
{
    *moved = 0;
    char source[DOC_PATH_FIELD];
    for (size_t i = 0; i < count; ++i) {
        // Each call takes one record out of the group until none is left; a record whose source is
        // gone is used up without being counted.
        while (groups[i]->TakeHelperFile(source, sizeof source)) {
            bool done = false;
            if (!MoveHelperFile(source, helperProgram, &done))
                return UPD_ERR_MOVE;
            if (done)
                ++*moved;
        }
    }
    return UPD_OK;
}

int32_t SavePendingRecords(CFileGroupDoc* const* groups, size_t count, const char* tempFolder,
                           CPendingFileDoc& pending)
{
    for (size_t i = 0; i < count; ++i) {
        char path[MAX_PATH];
        int32_t result = UPD_OK;
        if (!MakeRecordPath(tempFolder, path, sizeof path) || !groups[i]->Save(path)) {
            result = UPD_ERR_PENDING;
        } else if (!pending.AddRecordPath(path)) {
            // This document is not listed in pending, so DeleteRecordFiles below would miss it.
            DeleteFileA(path);
            result = UPD_ERR_FAILED;
        }
        if (result != UPD_OK) {
            pending.DeleteRecordFiles();
            return result;
        }
    }
    return UPD_OK;
}

int32_t RunHelper(const UPD_OPTIONS& options, const CPendingFileDoc& pending,
                  const char* helperProgram)
{
    size_t textLength = 0;
    if (!pending.ToText(nullptr, 0, &textLength))
        return UPD_ERR_FAILED;
    // The call above only measures; the extra byte is for the NUL. A text of 1000 bytes gives 544
    // + 1000 + 1 = 1545.
    const size_t blockSize = sizeof(UPD_HANDOFF) + textLength + 1;

    // The block's handle is inherited by the helper, which finds it by the
    // number on its command line.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    COwnedHandle mapping(CreateFileMappingA(INVALID_HANDLE_VALUE, &inherit, PAGE_READWRITE, 0,
                                            static_cast<DWORD>(blockSize), nullptr));
    if (!mapping)
        return UPD_ERR_CREATE;
    COwnedMapView view(MapViewOfFile(mapping.Get(), FILE_MAP_WRITE, 0, 0, 0));
    if (!view)
        return UPD_ERR_FAILED;
    char* block = static_cast<char*>(view.Get());
    // Both records share size and offsets, so a plain copy fills the header; passProcessHandle
    // lands in resultOrHandle and is replaced in each of the three branches below.
    std::memcpy(block, &options, sizeof options);
    if (!pending.ToText(block + sizeof(UPD_HANDOFF), textLength + 1, nullptr))
        return UPD_ERR_FAILED;

    char commandLine[16];
    std::snprintf(commandLine, sizeof commandLine, "%lu",
                  static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(mapping.Get())));
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // Inheritance must be on for the block's number to be valid in the helper. It starts suspended
    // because duplicating the caller's handle needs the helper's process to exist.
    if (!CreateProcessA(helperProgram, commandLine, nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                        nullptr, nullptr, &startup, &process))
        return UPD_ERR_HELPER_START;
    COwnedHandle helper(process.hProcess);
    COwnedHandle thread(process.hThread);

    // The whole block is written before the helper's thread runs.
    volatile UPD_HANDOFF* handoff = reinterpret_cast<UPD_HANDOFF*>(block);
    if (options.waitForHelper) {
        handoff->resultOrHandle = UPD_HANDOFF_NO_RESULT;
    } else if (options.passProcessHandle) {
        HANDLE caller = nullptr;
        if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), helper.Get(), &caller, 0,
                             FALSE, DUPLICATE_SAME_ACCESS)) {
            // Nothing else would resume or end the suspended helper.
            TerminateProcess(helper.Get(), UPD_ERR_CREATE);
            return UPD_ERR_CREATE;
        }
        handoff->resultOrHandle = static_cast<uint32_t>(reinterpret_cast<ULONG_PTR>(caller));
    } else {
        handoff->resultOrHandle = 0;
    }
    ResumeThread(thread.Get());
    // Returning closes the caller's mapping handle, but the helper's inherited one keeps the block
    // alive.
    if (!options.waitForHelper)
        return UPD_OK;
    WaitForSingleObject(helper.Get(), INFINITE);
    // A helper that ends without writing a result leaves 255 here, which equals UPD_ERR_OTHER.
    return static_cast<int32_t>(handoff->resultOrHandle);
}

int32_t InstallFiles(const UPD_OPTIONS& options, CFileGroupDoc* const* groups, size_t count,
                     const UPD_INSTALL_PLACES& places)
{
    unsigned moved = 0;
    int32_t result = ReplaceHelperFiles(groups, count, places.helperProgram, &moved);
    if (result != UPD_OK)
        return result;
    bool pendingFiles = false;
    for (size_t i = 0; i < count && !pendingFiles; ++i)
        pendingFiles = groups[i]->HasFiles();
    if (!pendingFiles)
        return moved > 0 ? UPD_REPLACED_DIRECT : UPD_NOTHING_REPLACED;

    CPendingFileDoc pending;
    if (!pending.Create())
        return UPD_ERR_FAILED;
    result = SavePendingRecords(groups, count, places.tempFolder, pending);
    if (result != UPD_OK)
        return result;
    const int32_t run = RunHelper(options, pending, places.helperProgram);
    // Not waiting, the records stay for the helper, which reads them after
    // the caller has ended.
    if (options.waitForHelper || run != UPD_OK)
        pending.DeleteRecordFiles();
    return run;
}
