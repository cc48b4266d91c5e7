// A caller of the installation that ends only when told: it installs the
// group record it is given without waiting for the helper, passing its own
// process handle and asking for restartProgram to be started with
// "-autologin 1 -updateinfo update.txt -host <its pid>"; then it sets the
// ready event, waits for the go event and ends with the installation's
// result as its exit code.
//   handoff_host <group record> <temp folder> <helper> <restart program> <ready event> <go event>
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "updater/install/install_files.h"

namespace {

std::string ToAnsi(const wchar_t* text)
{
    const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return std::string();
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, &result[0], size, nullptr, nullptr);
    result.resize(static_cast<size_t>(size - 1));
    return result;
}

}  // namespace

int main()
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 0; wide && i < count; ++i)
        args.push_back(ToAnsi(wide[i]));
    LocalFree(wide);
    if (args.size() != 7)
        return 100;
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, args[5].c_str());
    HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, args[6].c_str());
    if (!ready || !go || FAILED(CoInitialize(nullptr)))
        return 101;

    int32_t result = 102;
    {
        CFileGroupDoc group;
        if (group.Load(args[1].c_str())) {
            UPD_OPTIONS options = {};
            options.cbSize = UPD_OPTIONS_SIZE;
            options.flagA = 1;
            options.flagB = 1;
            options.waitForHelper = 0;
            options.passProcessHandle = 1;
            std::snprintf(options.restartProgram, sizeof options.restartProgram, "%s",
                          args[4].c_str());
            std::snprintf(options.restartCommandLine, sizeof options.restartCommandLine,
                          "-autologin 1 -updateinfo update.txt -host %lu", GetCurrentProcessId());
            options.dialogStyle = 1;
            CFileGroupDoc* groups[] = {&group};
            const UPD_INSTALL_PLACES places = {args[2].c_str(), args[3].c_str()};
            result = InstallFiles(options, groups, 1, places);
        }
    }
    CoUninitialize();
    SetEvent(ready);
    WaitForSingleObject(go, INFINITE);
    return result;
}
