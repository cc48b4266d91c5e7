// The parts of the updater's User-Agent: the browser version and the
// system's name and version.
#pragma once

#include "compat/compat.h"

#include <string>

struct BROWSER_VERSION {
    WORD major;
    WORD minor;
};

// iexplore.exe in "Internet Explorer" under `programFiles` when its file
// version is 7.0 or higher, else SHDOCVW.DLL as the system finds it, else
// 0.0.
BROWSER_VERSION GetBrowserVersionIn(const char* programFiles);
// The same, under the system's program-files folder.
BROWSER_VERSION GetBrowserVersion();

// "Windows 3x", "Windows 9x", "Windows NT" or "Unknown OS" by platform id,
// then " major.minor".
std::string FormatOsText(DWORD platformId, DWORD major, DWORD minor);
std::string GetOsText();

// "Mozilla/4.0 (compatible; MSIE major.minor; OS text)".
std::string FormatUserAgent(BROWSER_VERSION browser, const std::string& osText);
std::string GetUserAgent();
