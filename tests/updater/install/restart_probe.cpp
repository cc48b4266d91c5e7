// The program a test has the helper restart: it writes to the file named by
// RESTART_PROBE_RECORD its command line, its current folder, and whether the
// process named by "-host <pid>" on its command line was still running.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

int main()
{
    // Read as UTF-16: the ANSI form cuts double-byte values short under Wine.
    wchar_t recordPath[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"RESTART_PROBE_RECORD", recordPath, MAX_PATH) == 0)
        return 1;
    const std::string commandLine = GetCommandLineA();
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof folder, folder);

    std::string host = "none";
    const size_t at = commandLine.find("-host ");
    if (at != std::string::npos) {
        const DWORD pid =
            static_cast<DWORD>(std::strtoul(commandLine.c_str() + at + 6, nullptr, 10));
        HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
        host = process && WaitForSingleObject(process, 0) == WAIT_TIMEOUT ? "running" : "gone";
        if (process)
            CloseHandle(process);
    }
    const std::string text =
        "command " + commandLine + "\nfolder " + folder + "\nhost " + host + "\n";

    // Written beside and moved over, so that a reader sees all or nothing.
    const std::wstring temporary = std::wstring(recordPath) + L".tmp";
    HANDLE file =
        CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    return MoveFileExW(temporary.c_str(), recordPath, MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
