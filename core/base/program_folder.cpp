/*
 * Cuts the executable's path just after its last backslash; a path that fills the whole buffer
 * counts as truncated.
 */
#include "core/base/program_folder.h"

#include <windows.h>

std::string ProgramFolder()
{
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return std::string();
    std::string s(path, n);
    const size_t slash = s.find_last_of('\\');
    return slash == std::string::npos ? std::string() : s.substr(0, slash + 1);
}
