// The update engine: fetches the project's update list through its
// locator, decides which listed files need updating, and turns the chosen
// ones into downloaded, unpacked files in the temporary folder, each
// recorded in the session's file-group record.
#pragma once

#include "updater/download/segment_downloader.h"

#include <string>
#include <vector>

#include "updater/docs/helper_docs.h"
#include "updater/docs/server_docs.h"
#include "updater/include/wendrel.h"

// What a download's progress becomes, passed with every downloader event.
struct ENGINE_CONTEXT {
    uint32_t kind;
    HWND window;
};

enum : uint32_t {
    ENGINE_CANCEL_QUERY = 1,  // every event asks the caller whether to cancel
    ENGINE_PROGRESS = 2,      // every event is a progress message to window
};

// Tries of one download: none after success or a cancellation.
const int kDownloadTries = 3;

class CUpgradeEngineBase : public CSegmentDownloader {
public:
    CUpgradeEngineBase() = default;

protected:
    // The downloader's progress, mapped by the context's kind.
    int OnChunkWritten(const char* url, uint32_t blockIndex, uint32_t bytes,
                       void* context) override;
    int OnWaitingForData(const char* url, void* context) override;
    int OnOpeningBlock(const char* url, void* context) override;
    int OnBlocksStart(const char* url, uint32_t fileSize, uint32_t present,
                      void* context) override;
    int OnWaitingForFile(const char* url, void* context) override;

    // Each hook returns nonzero to go on.
    virtual int OnUnzipNotice(const char* archive, const char* output, bool isListFetch,
                              HWND window);
    virtual int OnFileCandidate(const UPD_FILE_ENTRY& candidate,
                                const UPD_REMOTE_FILE_INFO& remote);
    virtual int OnProgress(const char* url, uint32_t phase, uint32_t second, uint32_t third,
                           HWND window);
    virtual int OnCheckCancel(const char* url, HWND window);
    virtual int32_t MapError(int kind);
    virtual int OnProject(const UPD_PROJECT_INFO& project);
    // The next list address to try; false when none is left.
    virtual bool NextListUrl(char* url, size_t size) = 0;

private:
    int Map(const char* url, uint32_t phase, uint32_t second, uint32_t third, void* context);
};

class CUpgradeEngine : public CUpgradeEngineBase {
public:
    CUpgradeEngine() = default;

    // The folders end in "\"; the proxy copy outlives the engine's use.
    void Configure(const UPD_PROXY_INFO* proxy, const char* programFolder,
                   const char* tempFolder, const char* helperProgram, HWND callerWindow);

    // Tries `firstUrl`, then every address NextListUrl gives, until one
    // gives a loaded update list or a cancellation.
    int32_t FetchUpdateList(int32_t timeLimitMs, const char* firstUrl);
    // The first project of the list, or UPD_ERR_NO_PROJECT.
    int32_t FindProject(UPD_PROJECT_INFO& project);
    // Every listed file that needs updating, each asked about once.
    int32_t CollectCandidates(const UPD_PROJECT_INFO& project);
    // Mandatory files kept, optional ones offered to the caller; the chosen
    // files left in document order.
    int32_t SplitAndSelect(UPD_PROJECT_INFO& project);
    // Downloads and unpacks every chosen file into the group record.
    int32_t RunDownloads(CFileGroupDoc& group, int32_t timeLimitMs, HWND window);

    const std::vector<UPD_FILE_ENTRY>& Chosen() const { return m_chosen; }

protected:
    int32_t MapError(int kind) override;
    bool NextListUrl(char*, size_t) override { return false; }

    // The downloader called up to kDownloadTries times.
    int32_t DownloadWithRetry(const char* url, int32_t timeLimitMs, const char* localPath,
                              uint32_t threadCount, ENGINE_CONTEXT& context);

    HWND CallerWindow() const { return m_callerWindow; }
    const char* TempFolder() const { return m_tempFolder; }

private:
    struct PLANNED_FILE;
    struct UNZIP_HOOK_DATA;
    static bool UnzipHook(void* data);
    int32_t FetchOne(int32_t timeLimitMs);
    int32_t Unpack(uint32_t packing, const char* archive, const char* output,
                   ENGINE_CONTEXT& context);
    int32_t PlanFiles(std::vector<PLANNED_FILE>& plan);
    int32_t FetchFile(const PLANNED_FILE& file, CFileGroupDoc& group, int32_t timeLimitMs,
                      HWND window);
    // The document position of a candidate's list element, -1 if unknown.
    int DocumentIndex(const void* node) const;

    const UPD_PROXY_INFO* m_proxy = nullptr;
    char m_listUrl[DOC_URL_FIELD] = {};
    char m_programFolder[MAX_PATH] = {};
    char m_tempFolder[MAX_PATH] = {};
    char m_helperProgram[MAX_PATH] = {};
    HWND m_callerWindow = nullptr;
    CUpdateListDoc m_updateList;

    // The candidates' list elements in document order; they keep the
    // elements that the entries' node handles name alive for the session.
    std::vector<CXmlNode> m_nodes;
    std::vector<UPD_FILE_ENTRY> m_candidates;
    std::vector<UPD_FILE_ENTRY> m_chosen;
};
