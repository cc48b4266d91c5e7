/*
 * Turns a downloaded zip archive into the one file it holds. UnpackDownload probes the archive,
 * then calls UnzipFile, which opens both files and hands them to CZipCodec wrapped in a
 * CFileZipStream; the codec pulls archive bytes and pushes file bytes through that stream. The
 * archive is deleted only after the unpacking has succeeded, so a failed run leaves it on disk.
 */
#include "updater/install/unzip_file.h"

#include <cstring>

#include "compat/handles.h"
#include "updater/include/wendrel.h"

namespace {

// Creates every missing folder on the way to `file`'s folder.
bool CreateFolderPath(const char* file)
{
    char path[MAX_PATH];
    const size_t length = std::strlen(file);
    if (length >= sizeof path)
        return false;
    std::memcpy(path, file, length + 1);
    char* lastSeparator = nullptr;
    // CharNextExA steps by whole characters, because in a double-byte code page the second byte of
    // a character can have the value of a backslash.
    for (char* p = path; *p; p = CharNextExA(CP_ACP, p, 0)) {
        if (*p == '\\' || *p == '/')
            lastSeparator = p;
    }
    if (!lastSeparator)
        return true;
    *lastSeparator = '\0';
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES)
        return true;
    for (char* p = path; *p; p = CharNextExA(CP_ACP, p, 0)) {
        // Not at a drive's colon-backslash nor at the leading "\\" of a share.
        if ((*p == '\\' || *p == '/') && p > path && p[-1] != ':' && p[-1] != '\\') {
            const char saved = *p;
            *p = '\0';
            // The result is ignored because an existing folder fails here too; the last creation
            // after the loop decides. For C:\a\b\f.txt the loop makes C:\a and the last call
            // C:\a\b.
            CreateDirectoryA(path, nullptr);
            *p = saved;
        }
    }
    return CreateDirectoryA(path, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// The archive and the output as the codec's stream, with the hook asked
// before every piece.
class CFileZipStream : public CZipStream {
public:
    CFileZipStream(HANDLE archive, uint64_t size, HANDLE output, UPD_UNZIP_HOOK hook,
                   void* hookData)
        : m_archive(archive), m_left(size), m_output(output), m_hook(hook), m_hookData(hookData)
    { }

    bool GoOn() override { return !m_hook || m_hook(m_hookData); }

    bool Read(void* buffer, uint32_t size, uint32_t* got, bool* last) override
    {
        const DWORD want = m_left < size ? static_cast<DWORD>(m_left) : size;
        DWORD read = 0;
        // An empty archive skips ReadFile and reports its end at once. With bytes still due, a
        // read of 0 means the file has become shorter and counts as a failure.
        if (want > 0 && (!ReadFile(m_archive, buffer, want, &read, nullptr) || read == 0))
            return false;
        m_left -= read;
        *got = read;
        *last = m_left == 0;
        return true;
    }

    bool Write(const void* data, uint32_t size) override
    {
        DWORD written = 0;
        return WriteFile(m_output, data, size, &written, nullptr) && written == size;
    }

private:
    HANDLE m_archive;
    uint64_t m_left;
    HANDLE m_output;
    UPD_UNZIP_HOOK m_hook;
    void* m_hookData;
};

}  // namespace

bool UnzipFile(const char* archive, const char* output, UPD_UNZIP_HOOK hook, void* hookData,
               ZipResult* reason)
{
    // This value also stands when the output's folders cannot be made, not just when the archive
    // cannot be opened or measured.
    ZipResult result = ZipResult::ReadFailed;
    COwnedHandle in(
        CreateFileA(archive, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER size = {};
    if (in && GetFileSizeEx(in.Get(), &size) && CreateFolderPath(output)) {
        COwnedHandle out(CreateFileA(output, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
        if (out) {
            CFileZipStream stream(in.Get(), static_cast<uint64_t>(size.QuadPart), out.Get(), hook,
                                  hookData);
            CZipCodec codec;
            result = codec.Unzip(stream);
            // The handle shares reading only, so it must be closed before DeleteFileA can remove
            // the partial output.
            out.Reset();
            if (result != ZipResult::Ok)
                DeleteFileA(output);
        } else {
            result = ZipResult::WriteFailed;
        }
    }
    if (reason)
        *reason = result;
    return result == ZipResult::Ok;
}

int32_t UnpackDownload(const char* archive, const char* output, UPD_UNZIP_HOOK hook, void* hookData)
{
    FILETIME lastWrite = {};
    {
        // The inner block closes this handle before UnzipFile runs: UnzipFile's open shares
        // reading only and would clash with a handle that has write access.
        COwnedHandle file(CreateFileA(archive, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
        if (!file || !GetFileTime(file.Get(), nullptr, nullptr, &lastWrite))
            return UPD_ERR_UNZIP_OPEN;
    }
    // Every failure, a stop answer from the hook included, is UPD_ERR_UNZIP
    // and not UPD_CANCELLED: for the update list the session then goes on
    // with the next list address.
    if (!UnzipFile(archive, output, hook, hookData))
        return UPD_ERR_UNZIP;
    // The time is set after the writing handle is closed, so that no later write changes it.
    // Failing to set it does not fail the unpacking.
    COwnedHandle out(CreateFileA(output, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
    if (out)
        SetFileTime(out.Get(), nullptr, nullptr, &lastWrite);
    out.Reset();
    DeleteFileA(archive);
    return UPD_OK;
}
