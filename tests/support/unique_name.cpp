/*
 * Builds names from the process id and a counter, and makes files and folders under them in the
 * temporary folder. The id keeps running processes apart and the counter keeps calls within one
 * apart. Leftovers of an ended process with the same id are caught by calls that only create,
 * never open, and a taken name leads to the next number.
 */
#include "tests/support/unique_name.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>

namespace testsupport {

namespace {

std::string TempFolder()
{
    char folder[MAX_PATH];
    const DWORD n = GetTempPathA(MAX_PATH, folder);
    return std::string(folder, n);
}

}  // namespace

std::string UniqueName(const std::string& prefix)
{
    static std::atomic<unsigned> serial{0};
    // The atomic increment gives threads different numbers: in process 40 the prefix "a" yields
    // a_40_1, then a_40_2.
    return prefix + "_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++serial);
}

std::string UniqueTempPath(const std::string& prefix, const std::string& extension)
{
    for (;;) {
        const std::string path = TempFolder() + UniqueName(prefix) + extension;
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return path;
        }
        // Only a taken name is worth another round. After any other error the path is returned
        // without a file, instead of looping for ever.
        if (GetLastError() != ERROR_FILE_EXISTS)
            return path;
    }
}

std::string NewTempFolder(const std::string& prefix)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string folder = TempFolder() + UniqueName(prefix);
        if (CreateDirectoryA(folder.c_str(), nullptr))
            return folder + "\\";
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    return std::string();
}

void RemoveFolderTree(const std::string& folder)
{
    // An empty path would turn into "\\" below, the root of the current drive, and its contents
    // would be deleted. NewTempFolder returns an empty path on failure, so one can arrive here.
    if (folder.empty())
        return;
    std::string base = folder;
    if (base.back() != '\\')
        base += '\\';
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((base + "*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            if (name == "." || name == "..")
                continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveFolderTree(base + name);
            } else {
                // DeleteFileA refuses read-only files.
                SetFileAttributesA((base + name).c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA((base + name).c_str());
            }
        } while (FindNextFileA(find, &found));
        // An open search handle can keep the folder from being removed, so it is closed first.
        FindClose(find);
    }
    RemoveDirectoryA(base.c_str());
}

std::string ProgramFolder()
{
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string s(path, n);
    // Keeps the last separator. Without one, npos + 1 wraps to 0 and the result is empty.
    return s.substr(0, s.find_last_of("\\/") + 1);
}

std::string ArtifactFolder(const std::string& programFolder)
{
    std::string folder = programFolder;
    if (folder.empty() || (folder.back() != '\\' && folder.back() != '/'))
        folder += '\\';
    folder += "..\\artifacts\\";
    // Fails harmlessly when the folder exists, so the result is ignored.
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

std::string ArtifactPath(const std::string& extension)
{
    const std::string folder = ArtifactFolder();
    // Null outside a running test, where a unique name steps in. Within one test, the same
    // extension gives the same path again.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name =
        test ? std::string(test->test_suite_name()) + "." + test->name() : UniqueName("artifact");
    return folder + name + extension;
}

}  // namespace testsupport
