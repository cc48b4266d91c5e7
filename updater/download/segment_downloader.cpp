#include "updater/download/segment_downloader.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "compat/handles.h"
#include "updater/docs/resume_state_doc.h"
#include "updater/net/http_header.h"

namespace {

// A block answered with the wrong bytes (a ranged request answered 200, or
// 206 from another offset); it wrote nothing. Never leaves the downloader.
constexpr int DL_RANGE_REFUSED = 1000;

constexpr uint32_t JOB_STOP = 0;
constexpr uint32_t JOB_FETCH = 1;
constexpr uint32_t RESULT_BLOCK = 2;

// A queue of records: a vector behind an auto-reset event used as a lock,
// and a semaphore counting the entries.
template <typename T>
class CWorkQueue {
public:
    bool Create(size_t reserve)
    {
        m_lock.Reset(CreateEventA(nullptr, FALSE, TRUE, nullptr));
        m_count.Reset(CreateSemaphoreA(nullptr, 0, 0x7FFFFFFF, nullptr));
        try {
            m_items.reserve(reserve);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return m_lock.Valid() && m_count.Valid();
    }
    bool Put(const T& item)
    {
        if (WaitForSingleObject(m_lock.Get(), INFINITE) != WAIT_OBJECT_0)
            return false;
        bool added = true;
        try {
            m_items.push_back(item);
        } catch (const std::bad_alloc&) {
            added = false;
        }
        SetEvent(m_lock.Get());
        return added && ReleaseSemaphore(m_count.Get(), 1, nullptr);
    }
    bool Take(T& item)
    {
        if (WaitForSingleObject(m_count.Get(), INFINITE) != WAIT_OBJECT_0 ||
            WaitForSingleObject(m_lock.Get(), INFINITE) != WAIT_OBJECT_0)
            return false;
        item = m_items.front();
        m_items.erase(m_items.begin());
        SetEvent(m_lock.Get());
        return true;
    }

private:
    COwnedHandle m_lock;
    COwnedHandle m_count;
    std::vector<T> m_items;
};

struct DL_JOB {
    uint32_t kind;
    uint32_t blockIndex;
    HTTP_RESPONSE* handed;  // the first response, its body unread, or null
};

struct DL_RESULT {
    uint32_t kind;
    uint32_t threadId;
    uint32_t blockIndex;
    int outcome;
};

// Creates every folder above `path`; double-byte characters are skipped
// whole, so that a trail byte of 0x5C is no separator.
void CreateFoldersOf(const char* path)
{
    char prefix[MAX_PATH];
    const size_t length = std::strlen(path);
    if (length >= sizeof prefix)
        return;
    for (size_t i = 0; i < length; ++i) {
        if (IsDBCSLeadByte(static_cast<BYTE>(path[i])) && path[i + 1]) {
            ++i;
            continue;
        }
        if ((path[i] == '\\' || path[i] == '/') && i > 0 && path[i - 1] != ':') {
            std::memcpy(prefix, path, i);
            prefix[i] = '\0';
            CreateDirectoryA(prefix, nullptr);
        }
    }
}

// The first byte of a 206 answer's "Content-Range: bytes S-E/T".
bool ContentRangeStart(const HTTP_RESPONSE* response, uint32_t& start)
{
    char text[128];
    if (!HttpHeaderValue(response->header, response->headerLength, "Content-Range:", text,
                         sizeof text) ||
        std::strncmp(text, "bytes ", 6) != 0)
        return false;
    char digits[16];
    size_t n = 0;
    for (const char* p = text + 6; *p >= '0' && *p <= '9'; ++p) {
        if (n + 1 >= sizeof digits)
            return false;
        digits[n++] = *p;
    }
    digits[n] = '\0';
    return text[6 + n] == '-' && HttpParseU32(digits, start);
}

void CloseAndDelete(COwnedHandle& file, const char* path)
{
    file.Reset();
    DeleteFileA(path);
}

}  // namespace

std::vector<DL_BLOCK> DlPlanBlocks(uint32_t length, bool rangeCapable)
{
    std::vector<DL_BLOCK> blocks;
    if (length == 0)
        return blocks;
    uint32_t blockSize = length;
    if (rangeCapable) {
        if (length <= DL_MIN_BLOCK) {
            blockSize = DL_MIN_BLOCK;
        } else {
            uint32_t divisor = DL_MAX_DIVISOR;
            blockSize = length / divisor;
            while (blockSize < DL_MIN_BLOCK && divisor > 1)
                blockSize = length / --divisor;
        }
    }
    const uint32_t count = static_cast<uint32_t>((uint64_t(length) + blockSize - 1) / blockSize);
    blocks.reserve(count);
    uint32_t pointer = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t size = i + 1 == count ? length - pointer : blockSize;
        blocks.push_back({i, pointer, size, 0, DL_BLOCK_PENDING});
        pointer += size;
    }
    return blocks;
}

uint32_t DlThreadCount(uint32_t requested, uint32_t blockCount)
{
    uint32_t threads = requested == 0 ? DL_DEFAULT_THREADS : requested;
    if (threads > DL_MAX_THREADS)
        threads = DL_MAX_THREADS;
    return threads < blockCount ? threads : blockCount;
}

// The state of one Download call. The blocks are guarded by the write
// lock: workers add their progress, the calling thread sets the states.
struct CSegmentDownloader::RUN {
    const char* url = nullptr;  // the address that answered
    const UPD_PROXY_INFO* proxy = nullptr;
    int32_t timeLimitMs = 0;
    void* context = nullptr;
    uint32_t length = 0;
    HANDLE file = nullptr;
    CLock writeLock;
    std::vector<DL_BLOCK> blocks;
    CWorkQueue<DL_RESULT> results;
};

struct CSegmentDownloader::WORKER {
    CSegmentDownloader* owner = nullptr;
    RUN* run = nullptr;
    HANDLE startEvent = nullptr;
    DWORD threadId = 0;
    COwnedHandle thread;
    CWorkQueue<DL_JOB> jobs;
    bool busy = false;
};

int CSegmentDownloader::OnChunkWritten(const char*, uint32_t, uint32_t, void*)
{
    return 1;
}
int CSegmentDownloader::OnWaitingForData(const char*, void*)
{
    return 1;
}
int CSegmentDownloader::OnOpeningBlock(const char*, void*)
{
    return 1;
}
int CSegmentDownloader::OnBlocksStart(const char*, uint32_t, uint32_t, void*)
{
    return 1;
}
int CSegmentDownloader::OnWaitingForFile(const char*, void*)
{
    return 1;
}

int CSegmentDownloader::OnFirstResponseWait(const HTTP_WAIT_CONTEXT& context)
{
    return OnWaitingForFile(context.url, context.engineContext);
}
int CSegmentDownloader::OnBlockConnectWait(const HTTP_WAIT_CONTEXT& context)
{
    return OnOpeningBlock(context.url, context.engineContext);
}
int CSegmentDownloader::OnDataWait(const HTTP_WAIT_CONTEXT& context)
{
    return OnWaitingForData(context.url, context.engineContext);
}

bool CSegmentDownloader::WriteChunk(HANDLE file, uint32_t offset, const void* data, uint32_t length,
                                    uint32_t& written)
{
    written = 0;
    LARGE_INTEGER at;
    at.QuadPart = offset;
    DWORD moved = 0;
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN) ||
        !WriteFile(file, data, length, &moved, nullptr))
        return false;
    written = moved;
    return true;
}

DWORD WINAPI CSegmentDownloader::WorkerMain(LPVOID parameter)
{
    WORKER& worker = *static_cast<WORKER*>(parameter);
    SetEvent(worker.startEvent);
    const DWORD self = GetCurrentThreadId();
    for (;;) {
        DL_JOB job;
        if (!worker.jobs.Take(job) || job.kind == JOB_STOP)
            return 0;
        const int outcome =
            worker.owner->FetchBlock(*worker.run, worker, job.blockIndex, job.handed);
        if (!worker.run->results.Put({RESULT_BLOCK, self, job.blockIndex, outcome}))
            return 0;
    }
}

int CSegmentDownloader::FetchBlock(RUN& run, WORKER&, uint32_t blockIndex, HTTP_RESPONSE* handed)
{
    DL_BLOCK block;
    {
        CLockHold hold(run.writeLock);
        block = run.blocks[blockIndex];
    }
    if (block.downloaded >= block.size)
        return DL_OK;
    const uint32_t start = block.pointer + block.downloaded;
    HTTP_RESPONSE* response = handed;
    if (!response) {
        int kind = OpenResponse(run.url, run.proxy, run.timeLimitMs, start,
                                HTTP_STAGE_BLOCK_CONNECT, run.context, response);
        if (kind != HTTP_OK)
            return kind;
        // Only the bytes asked for may reach the file: a ranged request
        // must come back as 206 from its own offset, a whole-file one as
        // the whole file.
        uint32_t answered = 0;
        if (start != 0 &&
            (StatusCode(response) != 206 || !ContentRangeStart(response, answered) ||
             answered != start)) {
            CloseResponse(response);
            return DL_RANGE_REFUSED;
        }
        if (start == 0 && (!ContentLength(response, answered) || answered != run.length)) {
            CloseResponse(response);
            return DL_BAD_LENGTH;
        }
    }

    int outcome = DL_OK;
    char buffer[DL_CHUNK];
    while (block.downloaded < block.size) {
        const uint32_t left = block.size - block.downloaded;
        uint32_t received = 0;
        const int kind =
            ReadBody(response, buffer, left < DL_CHUNK ? left : DL_CHUNK, run.context, received);
        if (received > 0) {
            bool written;
            {
                CLockHold hold(run.writeLock);
                uint32_t count = 0;
                written = WriteChunk(run.file, block.pointer + block.downloaded, buffer, received,
                                     count) &&
                    count == received;
                if (written) {
                    block.downloaded += received;
                    run.blocks[blockIndex].downloaded = block.downloaded;
                }
            }
            if (!written) {
                outcome = DL_DISK;
                break;
            }
            if (!OnChunkWritten(run.url, blockIndex, received, run.context)) {
                outcome = DL_STOPPED;
                break;
            }
        }
        if (kind != HTTP_OK) {
            // The connection ended before the promised bytes came.
            outcome = kind == HTTP_SOCKET_FAILED ? DL_BAD_LENGTH : kind;
            break;
        }
    }
    if (response != handed)
        CloseResponse(response);
    return outcome;
}

int CSegmentDownloader::Download(const char* url, const UPD_PROXY_INFO* proxy, int32_t timeLimitMs,
                                 const char* localPath, uint32_t threadCount, void* context)
{
    HTTP_RESPONSE* first = nullptr;
    int kind = OpenResponse(url, proxy, timeLimitMs, 0, HTTP_STAGE_FIRST_RESPONSE, context, first);
    if (kind != HTTP_OK)
        return kind;
    struct FirstGuard {
        CSegmentDownloader* owner;
        HTTP_RESPONSE* response;
        ~FirstGuard() { owner->CloseResponse(response); }
    } firstGuard{this, first};

    RUN run;
    run.url = Url(first);
    run.proxy = proxy;
    run.timeLimitMs = timeLimitMs;
    run.context = context;
    if (!ContentLength(first, run.length))
        return DL_BAD_LENGTH;
    char lastModified[128] = "", etag[128] = "";
    SYSTEMTIME lastModifiedTime = {};
    const bool hasLastModified =
        LastModified(first, lastModified, sizeof lastModified, &lastModifiedTime);
    const bool hasETag = ETag(first, etag, sizeof etag);
    const bool rangeCapable = ProtocolVersion(first) >= 0x10001;

    char docPath[MAX_PATH];
    if (std::snprintf(docPath, sizeof docPath, "%s.xml", localPath) >= int(sizeof docPath))
        return DL_CREATE_FAILED;

    // Resume: the same address, file and version, and blocks that tile the
    // file in order, each with no more written than it holds.
    CResumeStateDoc doc;
    COwnedHandle file;
    bool resumed = false;
    if (rangeCapable && hasLastModified && doc.LoadFrom(docPath) &&
        doc.Matches(run.url, localPath, lastModified, hasETag ? etag : nullptr)) {
        uint32_t count = 0;
        std::vector<DL_BLOCK> blocks;
        bool tiled = doc.GetBlockCount(&count) && count > 0 && count <= DL_MAX_DIVISOR + 1;
        uint64_t end = 0;
        for (uint32_t i = 0; tiled && i < count; ++i) {
            DL_BLOCK b = {i, 0, 0, 0, DL_BLOCK_PENDING};
            tiled = doc.GetBlock(i, &b.pointer, &b.size, &b.downloaded) && b.pointer == end &&
                b.size > 0 && b.downloaded <= b.size;
            end += b.size;
            if (tiled)
                blocks.push_back(b);
        }
        if (tiled && end == run.length) {
            file.Reset(CreateFileA(localPath, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            LARGE_INTEGER size;
            if (file.Valid() && GetFileSizeEx(file.Get(), &size) && size.QuadPart == run.length) {
                run.blocks.swap(blocks);
                resumed = true;
            } else {
                file.Reset();
            }
        }
    }

    if (!resumed) {
        CreateFoldersOf(localPath);
        file.Reset(CreateFileA(localPath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.Valid())
            return DL_CREATE_FAILED;
        LARGE_INTEGER size;
        size.QuadPart = run.length;
        if (!SetFilePointerEx(file.Get(), size, nullptr, FILE_BEGIN) || !SetEndOfFile(file.Get())) {
            CloseAndDelete(file, localPath);
            return DL_DISK;
        }
        run.blocks = DlPlanBlocks(run.length, rangeCapable);
        bool made = doc.CreateFor(docPath) && doc.SetUrl(run.url) && doc.SetFileName(localPath) &&
            (!hasETag || doc.SetETag(etag)) &&
            (!hasLastModified || doc.SetLastModified(lastModified)) &&
            doc.SetBlockCount(static_cast<uint32_t>(run.blocks.size()));
        for (const DL_BLOCK& b : run.blocks)
            made = made && doc.SetBlock(b.index, b.pointer, b.size, 0);
        if (!made) {
            CloseAndDelete(file, localPath);
            return DL_NO_MEMORY;
        }
        DeleteFileA(docPath);
    }
    run.file = file.Get();

    // A failed set-up removes what it made; a resumed file stays.
    auto setUpFailed = [&](int result) {
        if (resumed) {
            file.Reset();
        } else {
            CloseAndDelete(file, localPath);
        }
        return result;
    };

    const uint32_t threads = DlThreadCount(threadCount, static_cast<uint32_t>(run.blocks.size()));
    if (!run.results.Create(2 * run.blocks.size() + threads + 2))
        return setUpFailed(DL_NO_MEMORY);
    std::vector<WORKER*> workers;
    struct WorkersGuard {
        std::vector<WORKER*>& list;
        ~WorkersGuard()
        {
            for (WORKER* w : list) {
                w->jobs.Put({JOB_STOP, 0, nullptr});
                WaitForSingleObject(w->thread.Get(), INFINITE);
                delete w;
            }
        }
    } workersGuard{workers};
    try {
        workers.reserve(threads);
    } catch (const std::bad_alloc&) {
        return setUpFailed(DL_NO_MEMORY);
    }
    for (uint32_t i = 0; i < threads; ++i) {
        WORKER* w = new (std::nothrow) WORKER;
        if (!w || !w->jobs.Create(4)) {
            delete w;
            break;
        }
        w->owner = this;
        w->run = &run;
        COwnedHandle started(CreateEventA(nullptr, TRUE, FALSE, nullptr));
        w->startEvent = started.Get();
        if (started.Valid())
            w->thread.Reset(CreateThread(nullptr, 0, WorkerMain, w, 0, &w->threadId));
        if (!w->thread.Valid()) {
            delete w;
            break;
        }
        WaitForSingleObject(started.Get(), INFINITE);
        w->startEvent = nullptr;
        workers.push_back(w);
    }
    if (threads > 0 && workers.empty())
        return setUpFailed(DL_CREATE_FAILED);

    // Hands pending blocks to idle workers; the block at 0 with nothing
    // written reads the first response's body when `reuse` allows.
    bool firstHanded = false;
    auto handOut = [&](bool reuse) {
        size_t busy = 0;
        CLockHold hold(run.writeLock);
        for (WORKER* w : workers) {
            if (!w->busy) {
                for (DL_BLOCK& b : run.blocks) {
                    if (b.state != DL_BLOCK_PENDING)
                        continue;
                    HTTP_RESPONSE* handed = nullptr;
                    if (reuse && !firstHanded && b.pointer == 0 && b.downloaded == 0) {
                        handed = first;
                        firstHanded = true;
                    }
                    if (w->jobs.Put({JOB_FETCH, b.index, handed})) {
                        w->busy = true;
                        b.state = DL_BLOCK_RUNNING;
                    } else if (handed) {
                        firstHanded = false;
                    }
                    break;
                }
            }
            busy += w->busy ? 1 : 0;
        }
        return busy;
    };

    int result = DL_OK;
    uint32_t present = 0;
    for (const DL_BLOCK& b : run.blocks)
        present += b.downloaded;
    if (!OnBlocksStart(run.url, run.length, present, context)) {
        result = DL_STOPPED;
    } else if (!run.blocks.empty() && handOut(true) == 0) {
        result = DL_NO_MEMORY;
    } else if (!run.blocks.empty()) {
        bool cancelled = false, failed = false, rangeRefused = false, fellBack = false;
        int failure = DL_OK;
        for (;;) {
            DL_RESULT r;
            if (!run.results.Take(r)) {
                result = DL_NO_MEMORY;
                break;
            }
            size_t busy = 0, pending = 0, running = 0;
            {
                CLockHold hold(run.writeLock);
                for (WORKER* w : workers) {
                    if (w->threadId == r.threadId)
                        w->busy = false;
                    busy += w->busy ? 1 : 0;
                }
                DL_BLOCK& b = run.blocks[r.blockIndex];
                if (r.outcome == DL_OK) {
                    b.state = DL_BLOCK_DONE;
                } else if (r.outcome == DL_STOPPED) {
                    b.state = DL_BLOCK_CANCELLED;
                    cancelled = true;
                } else if (r.outcome == DL_RANGE_REFUSED && !fellBack) {
                    b.state = DL_BLOCK_FAILED;
                    rangeRefused = true;
                } else {
                    b.state = DL_BLOCK_FAILED;
                    if (!failed)
                        failure = r.outcome == DL_RANGE_REFUSED ? HTTP_BAD_STATUS : r.outcome;
                    failed = true;
                }
                for (const DL_BLOCK& x : run.blocks) {
                    pending += x.state == DL_BLOCK_PENDING ? 1 : 0;
                    running += x.state == DL_BLOCK_RUNNING ? 1 : 0;
                }
            }
            if (cancelled || failed || rangeRefused) {
                if (busy > 0)
                    continue;
                if (cancelled) {
                    result = DL_STOPPED;
                    break;
                }
                if (failed) {
                    result = failure;
                    break;
                }
                // The server ignores ranges: the whole file again as one
                // block over a fresh request.
                {
                    CLockHold hold(run.writeLock);
                    run.blocks.assign(1, DL_BLOCK{0, 0, run.length, 0, DL_BLOCK_PENDING});
                }
                rangeRefused = false;
                fellBack = true;
                if (handOut(false) == 0) {
                    result = DL_NO_MEMORY;
                    break;
                }
                continue;
            }
            if (pending == 0) {
                if (running > 0)
                    continue;
                result = DL_OK;
                break;
            }
            if (handOut(false) == 0) {
                result = DL_NO_MEMORY;
                break;
            }
        }
    }

    if (result == DL_OK && hasLastModified) {
        FILETIME stamp;
        if (SystemTimeToFileTime(&lastModifiedTime, &stamp))
            SetFileTime(file.Get(), nullptr, nullptr, &stamp);
    }
    // Every worker stops before the file closes and the blocks are read.
    for (WORKER* w : workers) {
        w->jobs.Put({JOB_STOP, 0, nullptr});
        WaitForSingleObject(w->thread.Get(), INFINITE);
        delete w;
    }
    workers.clear();
    file.Reset();

    if (result == DL_OK) {
        DeleteFileA(docPath);
    } else if (result == DL_BAD_LENGTH) {
        // A body shorter than announced: nothing of it is kept.
        DeleteFileA(localPath);
        DeleteFileA(docPath);
    } else {
        bool saved = doc.SetBlockCount(static_cast<uint32_t>(run.blocks.size()));
        for (const DL_BLOCK& b : run.blocks)
            saved = saved && doc.SetBlock(b.index, b.pointer, b.size, b.downloaded);
        if (saved)
            doc.Save();
    }
    return result;
}
