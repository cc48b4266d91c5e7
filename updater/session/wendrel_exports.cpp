// The library's three exports. Each builds what it needs for the one call;
// no exception leaves them.
#include "updater/dialogs/dialog_run.h"
#include "updater/include/wendrel.h"
#include "updater/session/upgrade_session.h"

#include <new>

// Lets C callers reach the session and the two dialogs. The update call packs its arguments into
// one record for a session that lives on the stack until Run returns, so the caller's pointers
// need to stay valid only for that call. Running out of memory gives UPD_ERR_FAILED, another
// exception UPD_ERR_OTHER, while the dialog calls answer 0.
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

extern "C" int32_t WINAPI UpgradeDownloadDialog(UPD_DOWNLOAD_INFO* info,
                                                UPD_DIALOG_REQUEST* request, HWND parent)
{
    try {
        return RunDownloadDialog(info, request, parent);
    } catch (...) {
        return 0;
    }
}

extern "C" int32_t WINAPI UpgradeSelectDialog(uint32_t wParam, uint32_t lParam, HWND parent)
{
    try {
        // Both parameters carry addresses as 32-bit numbers; going through uintptr_t widens them
        // without sign extension before they become pointers.
        return RunSelectDialog(reinterpret_cast<UPD_PROJECT_INFO*>(static_cast<uintptr_t>(wParam)),
                               reinterpret_cast<UPD_FILE_LIST*>(static_cast<uintptr_t>(lParam)),
                               parent);
    } catch (...) {
        return 0;
    }
}
