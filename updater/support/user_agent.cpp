/*
 * Builds the User-Agent text from a browser version, read from file version resources, and the
 * system version Windows reports. Each lookup falls back to a fixed value, so GetUserAgent still
 * gives "Mozilla/4.0 (compatible; MSIE 0.0; Unknown OS 0.0)" when both fail.
 */
#include "updater/support/user_agent.h"

#include <shlobj.h>

#include <cstdio>

#include "updater/support/file_version_info.h"

namespace {

bool ReadFileVersion(const char* path, DWORD* ms)
{
    CFileVersionInfo info;
    return info.Open(path) == CFileVersionInfo::FVI_OK && info.FileVersion(ms, nullptr);
}

}  // namespace

BROWSER_VERSION GetBrowserVersionIn(const char* programFiles)
{
    DWORD ms = 0;
    bool found = false;
    if (programFiles && *programFiles) {
        std::string path = programFiles;
        if (path.back() != '\\')
            path += '\\';
        path += "Internet Explorer\\iexplore.exe";
        found = ReadFileVersion(path.c_str(), &ms) && HIWORD(ms) >= 7;
    }
    if (!found)
        found = ReadFileVersion("SHDOCVW.DLL", &ms);
    // ms may still hold a rejected iexplore.exe version, such as 6.0, so failure returns explicit
    // zeros.
    if (!found)
        return BROWSER_VERSION{0, 0};
    // The major number is the high word: 0x00080001 gives 8.1.
    return BROWSER_VERSION{HIWORD(ms), LOWORD(ms)};
}

BROWSER_VERSION GetBrowserVersion()
{
    char folder[MAX_PATH] = {};
    // An empty folder makes GetBrowserVersionIn skip iexplore.exe and go straight to SHDOCVW.DLL.
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, folder)))
        folder[0] = '\0';
    return GetBrowserVersionIn(folder);
}

std::string FormatOsText(DWORD platformId, DWORD major, DWORD minor)
{
    const char* name = "Unknown OS";
    switch (platformId) {
    case VER_PLATFORM_WIN32s: name = "Windows 3x"; break;
    case VER_PLATFORM_WIN32_WINDOWS: name = "Windows 9x"; break;
    case VER_PLATFORM_WIN32_NT: name = "Windows NT"; break;
    default: break;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%s %lu.%lu", name, static_cast<unsigned long>(major),
                  static_cast<unsigned long>(minor));
    return text;
}

std::string GetOsText()
{
    OSVERSIONINFOA version{};
    // GetVersionExA fails unless the size is set first.
    version.dwOSVersionInfoSize = sizeof version;
    // ~0ul matches no platform case, so the name stays "Unknown OS".
    if (!GetVersionExA(&version))
        return FormatOsText(~0ul, 0, 0);
    return FormatOsText(version.dwPlatformId, version.dwMajorVersion, version.dwMinorVersion);
}

std::string FormatUserAgent(BROWSER_VERSION browser, const std::string& osText)
{
    char text[160];
    // snprintf cuts text longer than 159 characters; what GetOsText returns is far shorter.
    std::snprintf(text, sizeof text, "Mozilla/4.0 (compatible; MSIE %u.%u; %s)",
                  static_cast<unsigned>(browser.major), static_cast<unsigned>(browser.minor),
                  osText.c_str());
    return text;
}

std::string GetUserAgent()
{
    return FormatUserAgent(GetBrowserVersion(), GetOsText());
}
