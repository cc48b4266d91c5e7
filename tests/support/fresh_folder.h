// Runs a program of the build from a fresh folder of its own, so that the
// files it reads from its program folder are the test's and no other test
// running meanwhile sees them.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

// Copies `binaries` from the folder of the running test into a new temporary
// folder, writes `files` (name, content) there, runs the first binary with
// `arguments` and returns its exit code (0xFFFF when it could not be run).
// The folder is removed afterwards.
inline DWORD RunInFreshFolder(const std::vector<std::string>& binaries,
                              const std::vector<std::pair<std::string, std::string>>& files,
                              const std::string& arguments)
{
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string bin(exe);
    bin.resize(bin.find_last_of('\\') + 1);
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    static int serial = 0;
    std::string dir = std::string(temp) + "lobby_test_" + std::to_string(GetCurrentProcessId()) +
        "_" + std::to_string(++serial) + "\\";
    if (!CreateDirectoryA(dir.c_str(), nullptr))
        return 0xFFFF;
    for (const std::string& b : binaries)
        CopyFileA((bin + b).c_str(), (dir + b).c_str(), FALSE);
    for (const auto& f : files) {
        HANDLE h = CreateFileA((dir + f.first).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                               nullptr);
        DWORD written = 0;
        if (h != INVALID_HANDLE_VALUE) {
            WriteFile(h, f.second.data(), static_cast<DWORD>(f.second.size()), &written, nullptr);
            CloseHandle(h);
        }
    }
    std::string command = "\"" + dir + binaries.front() + "\" " + arguments;
    STARTUPINFOA si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    DWORD code = 0xFFFF;
    if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si,
                       &pi)) {
        WaitForSingleObject(pi.hProcess, 30000);
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    for (const std::string& b : binaries)
        DeleteFileA((dir + b).c_str());
    for (const auto& f : files)
        DeleteFileA((dir + f.first).c_str());
    RemoveDirectoryA(dir.c_str());
    return code;
}

// The shared C++ runtime that every program of the build needs beside it.
inline std::vector<std::string> WithRuntime(std::vector<std::string> binaries)
{
    for (const char* dll : {"libstdc++-6.dll", "libgcc_s_dw2-1.dll", "libwinpthread-1.dll"}) {
        binaries.push_back(dll);
    }
    return binaries;
}
