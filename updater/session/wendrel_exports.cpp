// The library's three exports. Each builds what it needs for the one call;
// no exception leaves them.
#include "updater/include/wendrel.h"
#include "updater/session/upgrade_session.h"

#include <new>

extern "C" int32_t WINAPI SmartUpgrade(char** listUrls, int32_t urlCount, int32_t* urlIndex,
                                       UPD_PROXY_INFO* proxy, int32_t timeLimitMs,
                                       char* programFolder, char* tempFolder, char* helperProgram,
                                       UPD_OPTIONS* options, HWND callerWindow)
{
    const UPD_SESSION_ARGS args = {listUrls,      urlCount,   urlIndex, proxy,
                                   timeLimitMs,   programFolder, tempFolder, helperProgram,
                                   options,       callerWindow};
    try {
        CUpgradeSession session;
        return session.Run(args);
    } catch (const std::bad_alloc&) {
        return UPD_ERR_FAILED;
    } catch (...) {
        return UPD_ERR_OTHER;
    }
}

// The download and selection dialogs are not part of the library yet: both
// answer that their dialog could not be created, which the session and the
// callers take as "no dialog" (progress goes to the caller's window, the
// candidate list stays as it is).
extern "C" int32_t WINAPI UpgradeDownloadDialog(UPD_DOWNLOAD_INFO*, UPD_DIALOG_REQUEST*, HWND)
{
    return 0;
}

extern "C" int32_t WINAPI UpgradeSelectDialog(uint32_t, uint32_t, HWND)
{
    return 0;
}
