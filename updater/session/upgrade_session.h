// One update session: the caller's records copied, the update list fetched
// from the first address that answers, the files chosen, downloaded and
// installed. It talks to the caller only by messages sent to its window.
#pragma once

#include "updater/session/upgrade_engine.h"

// What SmartUpgrade was given.
struct UPD_SESSION_ARGS {
    char** listUrls;
    int32_t urlCount;
    int32_t* urlIndex;
    const UPD_PROXY_INFO* proxy;
    int32_t timeLimitMs;
    const char* programFolder;
    const char* tempFolder;
    const char* helperProgram;
    const UPD_OPTIONS* options;
    HWND callerWindow;
};

class CUpgradeSession : public CUpgradeEngine {
public:
    CUpgradeSession() = default;

    int32_t Run(const UPD_SESSION_ARGS& args);

protected:
    int OnUnzipNotice(const char* archive, const char* output, bool isListFetch,
                      HWND window) override;
    int OnFileCandidate(const UPD_FILE_ENTRY& candidate,
                        const UPD_REMOTE_FILE_INFO& remote) override;
    int OnProgress(const char* url, uint32_t phase, uint32_t second, uint32_t third,
                   HWND window) override;
    int OnCheckCancel(const char* url, HWND window) override;
    int OnProject(const UPD_PROJECT_INFO& project) override;
    bool NextListUrl(char* url, size_t size) override;

private:
    bool CopyProxy(const UPD_PROXY_INFO* proxy);

    char** m_urls = nullptr;
    int32_t m_urlCount = 0;
    int32_t m_startIndex = 0;
    int32_t m_currentIndex = 0;
    int32_t m_nextIndex = 0;  // the next index NextListUrl looks at

    // The session's own copy of the proxy record and its strings.
    UPD_PROXY_INFO m_proxy = {};
    std::string m_proxyHost, m_proxyUser, m_proxyPassword;
    bool m_haveProxy = false;
    bool m_haveProject = false;
};

// Completes a folder with a trailing "\" in `out`; false when it does not
// fit MAX_PATH bytes. The caller's text is only read.
bool CompleteFolder(const char* folder, char* out, size_t size);

// The session's 544-byte copy of the caller's options: a 540-byte record is
// completed with dialog style 1. False for any other size.
bool CopyOptions(const UPD_OPTIONS* options, UPD_OPTIONS& copy);
