// Shared pieces of the installation tests: a per-test folder removed with
// everything in it, file helpers and the folder of the built programs.
#pragma once

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace install_test {

inline std::string ProgramFolder()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    return folder.substr(0, folder.rfind('\\'));
}

inline bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
}

inline void RemoveTree(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            if (name == "." || name == "..")
                continue;
            const std::string path = folder + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path);
            } else {
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}

// The names in a folder (files and folders, not "." and "..").
inline std::vector<std::string> List(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

// A folder of its own for one test under the system's temporary folder,
// unique per process and per use; `label` may hold Chinese text.
class CTreeFolder {
public:
    explicit CTreeFolder(const std::string& label)
    {
        static LONG serial = 0;
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        m_path = std::string(temp) + label + "_" + std::to_string(GetCurrentProcessId()) + "_" +
            std::to_string(InterlockedIncrement(&serial));
        CreateDirectoryA(m_path.c_str(), nullptr);
    }
    ~CTreeFolder() { RemoveTree(m_path); }
    CTreeFolder(const CTreeFolder&) = delete;
    CTreeFolder& operator=(const CTreeFolder&) = delete;

    const std::string& Path() const { return m_path; }
    // With a trailing "\", as the updater keeps its folders.
    std::string Folder() const { return m_path + "\\"; }
    // `relative` inside the folder, its folders created.
    std::string Make(const std::string& relative) const
    {
        size_t at = 0;
        while ((at = relative.find('\\', at)) != std::string::npos) {
            CreateDirectoryA((m_path + "\\" + relative.substr(0, at)).c_str(), nullptr);
            ++at;
        }
        return m_path + "\\" + relative;
    }

private:
    std::string m_path;
};

// Waits until `done` holds or the deadline passes.
template <typename Condition>
bool WaitFor(Condition done, DWORD timeoutMs = 30000)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > timeoutMs)
            return false;
        Sleep(20);
    }
    return true;
}

}  // namespace install_test
