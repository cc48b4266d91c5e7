// Downloads one file from one address into one local path: one request for
// the whole file first; when the server speaks HTTP/1.1 the file is cut
// into blocks that several threads fetch with byte ranges into a file sized
// in advance. A resume document beside the file (its path + ".xml") lets a
// later session continue an interrupted download of the same file version.
#pragma once

#include "updater/net/http_client.h"

#include <cstdint>
#include <vector>

// Download kinds besides those of the HTTP client (0 = the file is complete).
enum : int {
    DL_OK = 0,
    DL_CREATE_FAILED = 3,  // file, lock, queues or threads cannot be created
    DL_STOPPED = 4,        // a hook said stop
    DL_NO_MEMORY = 6,      // out of memory, or no block could be handed out
    DL_DISK = 11,          // the file cannot be sized, or a write failed or fell short
    DL_BAD_LENGTH = 14,    // no "Content-Length:", or the body ended before it
};

// Progress phases reported through the hooks.
enum : uint32_t {
    DL_PHASE_WAITING_FOR_FILE = 1,
    DL_PHASE_BLOCKS_START = 2,
    DL_PHASE_WAITING_FOR_DATA = 3,
    DL_PHASE_CHUNK_WRITTEN = 4,
    DL_PHASE_OPENING_BLOCK = 5,
};

enum : uint32_t {
    DL_MIN_BLOCK = 16384,
    DL_MAX_DIVISOR = 128,
    DL_CHUNK = 4096,
    DL_DEFAULT_THREADS = 4,
    DL_MAX_THREADS = 10,
};

// Block states.
enum : uint32_t {
    DL_BLOCK_PENDING = 0,
    DL_BLOCK_RUNNING = 1,
    DL_BLOCK_DONE = 2,
    DL_BLOCK_CANCELLED = 3,
    DL_BLOCK_FAILED = 4,
};

struct DL_BLOCK {
    uint32_t index;
    uint32_t pointer;  // offset in the file
    uint32_t size;
    uint32_t downloaded;
    uint32_t state;
};

// The blocks of a file of `length` bytes: at least DL_MIN_BLOCK each, at
// most DL_MAX_DIVISOR plus a remainder; one block when the server cannot
// answer ranges; none for an empty file.
std::vector<DL_BLOCK> DlPlanBlocks(uint32_t length, bool rangeCapable);

// Threads for a download: 0 means DL_DEFAULT_THREADS, more than
// DL_MAX_THREADS means DL_MAX_THREADS, and never more than the blocks.
uint32_t DlThreadCount(uint32_t requested, uint32_t blockCount);

class CSegmentDownloader : public CHttpClient {
public:
    CSegmentDownloader() = default;
    CSegmentDownloader(const CSegmentDownloader&) = delete;
    CSegmentDownloader& operator=(const CSegmentDownloader&) = delete;

    // Fetches `url` into `localPath` with up to `threadCount` threads; the
    // context is handed to every hook. Returns a download kind.
    int Download(const char* url, const UPD_PROXY_INFO* proxy, int32_t timeLimitMs,
                 const char* localPath, uint32_t threadCount, void* context);

protected:
    // Progress hooks, each returning nonzero to go on; 0 stops the download
    // with DL_STOPPED. The chunk, data and block hooks are called from the
    // download threads, several at once.
    virtual int OnChunkWritten(const char* url, uint32_t blockIndex, uint32_t bytes, void* context);
    virtual int OnWaitingForData(const char* url, void* context);
    virtual int OnOpeningBlock(const char* url, void* context);
    virtual int OnBlocksStart(const char* url, uint32_t fileSize, uint32_t present, void* context);
    virtual int OnWaitingForFile(const char* url, void* context);

    // Writes `length` bytes at `offset` of the open file; false, or fewer
    // bytes written, ends the block with DL_DISK. Called under the write lock.
    virtual bool WriteChunk(HANDLE file, uint32_t offset, const void* data, uint32_t length,
                            uint32_t& written);

    // The client's waits routed to the downloader's hooks.
    int OnFirstResponseWait(const HTTP_WAIT_CONTEXT& context) override;
    int OnBlockConnectWait(const HTTP_WAIT_CONTEXT& context) override;
    int OnDataWait(const HTTP_WAIT_CONTEXT& context) override;

private:
    struct RUN;
    struct WORKER;
    static DWORD WINAPI WorkerMain(LPVOID parameter);
    int FetchBlock(RUN& run, WORKER& worker, uint32_t blockIndex, HTTP_RESPONSE* handed);
};
