// A folder of its own for one test: unique per process and per use, with
// its files removed when the test ends.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class CTestFolder {
public:
    CTestFolder()
    {
        static LONG serial = 0;
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        m_path = std::string(temp) + "wendrel_" + std::to_string(GetCurrentProcessId()) + "_" +
            std::to_string(InterlockedIncrement(&serial));
        CreateDirectoryA(m_path.c_str(), nullptr);
    }
    ~CTestFolder()
    {
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it) {
            DeleteFileA(it->c_str());
            RemoveDirectoryA(it->c_str());
        }
        RemoveDirectoryA(m_path.c_str());
    }
    CTestFolder(const CTestFolder&) = delete;
    CTestFolder& operator=(const CTestFolder&) = delete;

    // The full path of `name` in the folder, removed at the end.
    std::string Path(const std::string& name)
    {
        m_made.push_back(m_path + "\\" + name);
        return m_made.back();
    }

    // Writes the bytes as they are and gives the file's path.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = Path(name);
        HANDLE file =
            CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        if (file != INVALID_HANDLE_VALUE) {
            WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
            CloseHandle(file);
        }
        return path;
    }

    bool Exists(const std::string& path) const
    {
        return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }

private:
    std::string m_path;
    std::vector<std::string> m_made;
};
