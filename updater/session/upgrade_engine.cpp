/*
 * Runs an update from the list to the downloaded files. FetchUpdateList tries addresses until
 * FetchOne has loaded a list, FindProject and CollectCandidates read it, SplitAndSelect lets the
 * caller's window choose, and RunDownloads plans, fetches and records the chosen files. The steps
 * need this order, after Configure, because they pass results on through m_updateList, m_nodes,
 * m_candidates and m_chosen. An ENGINE_CONTEXT goes with each download and decides whether its
 * notices become cancel queries or progress reports.
 */
#include "updater/session/upgrade_engine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "updater/install/path_checks.h"
#include "updater/install/unzip_file.h"
#include "updater/session/session_paths.h"

namespace {

void Trace(const char* format, const char* a, const char* b)
{
    char line[1024];
    std::snprintf(line, sizeof line, format, a, b);
    OutputDebugStringA(line);
}

bool Copy(char* out, size_t size, const char* text)
{
    const size_t length = std::strlen(text);
    if (length + 1 > size)
        return false;
    std::memcpy(out, text, length + 1);
    return true;
}

// A temporary path and its two companions (the unpacked file and the
// resume document) must all be plain names inside the temporary folder.
int32_t CheckTempPaths(const char* tempFolder, const char* path)
{
    const std::string base = path;
    // FetchOne unpacks to the .xml name and FetchFile to the .dl name, so both are checked along
    // with the path itself before the download to it starts.
    if (CheckTempPath(tempFolder, path) != UPD_OK ||
        CheckTempPath(tempFolder, (base + ".dl").c_str()) != UPD_OK ||
        CheckTempPath(tempFolder, (base + ".xml").c_str()) != UPD_OK)
        return UPD_ERR_URL;
    return UPD_OK;
}

}  // namespace

// ---- progress mapped by context kind ---------------------------------------

int CUpgradeEngineBase::Map(const char* url, uint32_t phase, uint32_t second, uint32_t third,
                            void* context)
{
    // The five download notices below all end here. A cancel query drops the phase and its
    // numbers; a null context or another kind lets the transfer go on.
    const ENGINE_CONTEXT* engine = static_cast<const ENGINE_CONTEXT*>(context);
    if (!engine)
        return 1;
    if (engine->kind == ENGINE_CANCEL_QUERY)
        return OnCheckCancel(url, engine->window);
    if (engine->kind == ENGINE_PROGRESS)
        return OnProgress(url, phase, second, third, engine->window);
    return 1;
}

int CUpgradeEngineBase::OnChunkWritten(const char* url, uint32_t blockIndex, uint32_t bytes,
                                       void* context)
{
    return Map(url, DL_PHASE_CHUNK_WRITTEN, blockIndex, bytes, context);
}

int CUpgradeEngineBase::OnWaitingForData(const char* url, void* context)
{
    return Map(url, DL_PHASE_WAITING_FOR_DATA, 0, 0, context);
}

int CUpgradeEngineBase::OnOpeningBlock(const char* url, void* context)
{
    return Map(url, DL_PHASE_OPENING_BLOCK, 0, 0, context);
}

int CUpgradeEngineBase::OnBlocksStart(const char* url, uint32_t fileSize, uint32_t present,
                                      void* context)
{
    return Map(url, DL_PHASE_BLOCKS_START, fileSize, present, context);
}

int CUpgradeEngineBase::OnWaitingForFile(const char* url, void* context)
{
    return Map(url, DL_PHASE_WAITING_FOR_FILE, 0, 0, context);
}

int CUpgradeEngineBase::OnUnzipNotice(const char*, const char*, bool, HWND)
{
    return 1;
}

int CUpgradeEngineBase::OnFileCandidate(const UPD_FILE_ENTRY&, const UPD_REMOTE_FILE_INFO&)
{
    return 1;
}

int CUpgradeEngineBase::OnProgress(const char*, uint32_t, uint32_t, uint32_t, HWND)
{
    return 1;
}

int CUpgradeEngineBase::OnCheckCancel(const char*, HWND)
{
    return 1;
}

int32_t CUpgradeEngineBase::MapError(int kind)
{
    return kind;
}

int CUpgradeEngineBase::OnProject(const UPD_PROJECT_INFO&)
{
    return 1;
}

// ---- the engine ------------------------------------------------------------

// What the unpacking hook needs to tell the engine.
struct CUpgradeEngine::UNZIP_HOOK_DATA {
    CUpgradeEngine* engine;
    uint32_t kind;
    HWND window;
    const char* archive;
    const char* output;
};

// Leads from the unpacker's plain callback back to the engine object. The third argument of
// OnUnzipNotice is true for the list, which is fetched as a cancel query, and false for a file
// fetched with progress.
bool CUpgradeEngine::UnzipHook(void* data)
{
    const UNZIP_HOOK_DATA* hook = static_cast<const UNZIP_HOOK_DATA*>(data);
    return hook->engine->OnUnzipNotice(hook->archive, hook->output,
                                       hook->kind == ENGINE_CANCEL_QUERY, hook->window) != 0;
}

struct CUpgradeEngine::PLANNED_FILE {
    CXmlNode node;
    UPD_REMOTE_FILE_INFO remote;
    UPD_LOCAL_FILE_INFO local;
    uint32_t mode;
    char target[MAX_PATH];
    char temp[MAX_PATH];
};

void CUpgradeEngine::Configure(const UPD_PROXY_INFO* proxy, const char* programFolder,
                               const char* tempFolder, const char* helperProgram,
                               HWND callerWindow)
{
    // The proxy record is kept by pointer and used at each download, so it must live until the
    // last one is done. The texts are copied.
    m_proxy = proxy;
    Copy(m_programFolder, sizeof m_programFolder, programFolder);
    Copy(m_tempFolder, sizeof m_tempFolder, tempFolder);
    Copy(m_helperProgram, sizeof m_helperProgram, helperProgram);
    m_callerWindow = callerWindow;
}

int32_t CUpgradeEngine::MapError(int kind)
{
    // Several kinds are folded into one UPD_ code, so callers cannot tell a bad header from a bad
    // status or length: all three give UPD_ERR_RESPONSE.
    switch (kind) {
    case DL_OK:
        return UPD_OK;
    case HTTP_BAD_URL:
        return UPD_ERR_URL;
    case HTTP_CONNECT_FAILED:
        return UPD_ERR_CONNECT;
    case DL_CREATE_FAILED:
        return UPD_ERR_CREATE;
    case DL_STOPPED:
        return UPD_CANCELLED;
    case HTTP_TIMEOUT:
        return UPD_ERR_TIMEOUT;
    case DL_NO_MEMORY:
    case 10:
        return UPD_ERR_FAILED;
    case HTTP_SOCKET_FAILED:
        return UPD_ERR_SOCKET;
    case HTTP_BAD_HEADER:
    case HTTP_BAD_STATUS:
    case DL_BAD_LENGTH:
        return UPD_ERR_RESPONSE;
    case DL_DISK:
        return UPD_ERR_DISK;
    case HTTP_PROXY_REFUSED:
    case HTTP_PROXY_TYPE:
        return UPD_ERR_PROXY;
    case HTTP_PROXY_REQUEST_TOO_LONG:
        return UPD_ERR_PROXY_AUTH;
    default:
        return UPD_ERR_OTHER;
    }
}

int32_t CUpgradeEngine::DownloadWithRetry(const char* url, int32_t timeLimitMs,
                                          const char* localPath, uint32_t threadCount,
                                          ENGINE_CONTEXT& context)
{
    int kind = DL_OK;
    for (int attempt = 0; attempt < kDownloadTries; ++attempt) {
        if (attempt > 0)
            Sleep(0);
        kind = Download(url, m_proxy, timeLimitMs, localPath, threadCount, &context);
        // A stop is final, while other failures are tried again, up to kDownloadTries attempts in
        // all. The kind of the last attempt is the one that is mapped.
        if (kind == DL_OK || kind == DL_STOPPED)
            break;
    }
    return MapError(kind);
}

// Turns the archive into the output by the packing number: 1 moves it, 2 unpacks it. Every failure
// deletes the archive, so the callers can return at once.
int32_t CUpgradeEngine::Unpack(uint32_t packing, const char* archive, const char* output,
                               ENGINE_CONTEXT& context)
{
    if (packing == 1) {
        // The rename replaces an output left there earlier. Both callers pass an output beside the
        // archive, so the move stays within one folder.
        if (!MoveFileExA(archive, output, MOVEFILE_REPLACE_EXISTING)) {
            DeleteFileA(archive);
            return UPD_ERR_MOVE;
        }
        return UPD_OK;
    }
    if (packing != 2) {
        DeleteFileA(archive);
        return UPD_ERR_LIST_TYPE;
    }
    // The hook data lives in this stack frame, so the hook must not be called once UnpackDownload
    // has returned.
    UNZIP_HOOK_DATA hook = {this, context.kind, context.window, archive, output};
    const int32_t result = UnpackDownload(archive, output, UnzipHook, &hook);
    if (result != UPD_OK)
        DeleteFileA(archive);
    return result;
}

int32_t CUpgradeEngine::FetchOne(int32_t timeLimitMs)
{
    char locatorPath[MAX_PATH];
    // snprintf returns the length it wanted, so a result of at least the buffer size means that
    // the path was cut off.
    if (std::snprintf(locatorPath, sizeof locatorPath, "%s%s", m_tempFolder,
                      UrlTail(m_listUrl)) >= static_cast<int>(sizeof locatorPath) ||
        CheckTempPaths(m_tempFolder, locatorPath) != UPD_OK)
        return UPD_ERR_URL;
    ENGINE_CONTEXT query = {ENGINE_CANCEL_QUERY, m_callerWindow};
    int32_t result = DownloadWithRetry(m_listUrl, timeLimitMs, locatorPath, 1, query);
    if (result != UPD_OK)
        return result;

    char listUrl[DOC_URL_FIELD] = {};
    uint32_t packing = 0;
    {
        CListLocatorDoc locator;
        const bool read = locator.Load(locatorPath) && locator.Read(listUrl, nullptr, &packing);
        // The list's address and packing are in locals by now, so the locator is released and its
        // file deleted before the result is tested, on success and failure alike.
        locator.Release();
        DeleteFileA(locatorPath);
        if (!read)
            return UPD_ERR_LOCATOR;
    }

    char listPath[MAX_PATH];
    if (std::snprintf(listPath, sizeof listPath, "%s%s", m_tempFolder, UrlTail(listUrl)) >=
            static_cast<int>(sizeof listPath) ||
        CheckTempPaths(m_tempFolder, listPath) != UPD_OK)
        return UPD_ERR_URL;
    result = DownloadWithRetry(listUrl, timeLimitMs, listPath, 0, query);
    if (result != UPD_OK)
        return result;

    const std::string unpacked = std::string(listPath) + ".xml";
    result = Unpack(packing, listPath, unpacked.c_str(), query);
    if (result != UPD_OK)
        return result;
    const bool loaded = m_updateList.Load(unpacked.c_str());
    DeleteFileA(unpacked.c_str());
    return loaded ? UPD_OK : UPD_ERR_FAILED;
}

int32_t CUpgradeEngine::FetchUpdateList(int32_t timeLimitMs, const char* firstUrl)
{
    int32_t result = UPD_ERR_URL;
    bool have = Copy(m_listUrl, sizeof m_listUrl, firstUrl);
    // Each round tries one address, and NextListUrl gives the next. Success and cancellation end
    // the loop at once; otherwise the last failure is returned when the addresses run out. An
    // address too long for m_listUrl is not fetched and counts as UPD_ERR_URL.
    for (;;) {
        if (have) {
            result = FetchOne(timeLimitMs);
            if (result == UPD_OK || result == UPD_CANCELLED)
                return result;
        }
        char next[DOC_URL_FIELD];
        if (!NextListUrl(next, sizeof next))
            return result;
        have = Copy(m_listUrl, sizeof m_listUrl, next);
        if (!have)
            result = UPD_ERR_URL;
    }
}

int32_t CUpgradeEngine::FindProject(UPD_PROJECT_INFO& project)
{
    CXmlNode node;
    char name[DOC_NAME_FIELD] = {};
    char description[DOC_TEXT_FIELD] = {};
    if (!m_updateList.FirstProject(node, name, description))
        return UPD_ERR_NO_PROJECT;
    std::memset(&project, 0, sizeof project);
    project.node = node.Element();
    // The copies take the size of the destination fields, so DOC_NAME_FIELD and DOC_TEXT_FIELD
    // must be at least that large.
    std::memcpy(project.name, name, sizeof project.name);
    std::memcpy(project.description, description, sizeof project.description);
    // project.node is a bare pointer, so the node object itself is kept in m_nodes, ahead of the
    // files that CollectCandidates adds.
    m_nodes.push_back(node);
    OnProject(project);
    return UPD_OK;
}

int32_t CUpgradeEngine::CollectCandidates(const UPD_PROJECT_INFO& project)
{
    CXmlNode projectNode(static_cast<IXMLDOMElement*>(project.node));
    static_cast<IXMLDOMElement*>(project.node)->AddRef();
    CXmlNode file;
    UPD_REMOTE_FILE_INFO remote;
    UPD_LOCAL_FILE_INFO local;
    uint32_t condition = 0;
    for (bool more = m_updateList.FirstFile(projectNode, file, &remote, &local, &condition,
                                            nullptr);
         more;) {
        char built[MAX_PATH];
        char target[MAX_PATH];
        // This value stands when BuildTargetPath fails, so the trace has a reason to name. A
        // refused file is skipped and the rest of the list goes on, whereas PlanFiles ends on the
        // same fault.
        PathFault fault = PathFault::BadFolderKind;
        if (BuildTargetPath(local.pathType, local.path, m_programFolder, built, sizeof built))
            fault = CheckTargetPath(local.pathType, built, m_programFolder, target, sizeof target);
        if (fault != PathFault::None) {
            Trace("Wendrel: listed target refused (%s): %s\n", PathFaultName(fault), local.path);
        } else {
            bool newer = false, exists = false;
            IsRemoteNewer(target, remote, &newer, &exists);
            const uint32_t mode = UpdateModeFor(condition, newer, exists);
            if (mode != UPD_MODE_SKIP) {
                UPD_FILE_ENTRY entry = {};
                entry.node = file.Element();
                entry.updateMode = mode;
                std::memcpy(entry.targetPath, target, sizeof entry.targetPath);
                std::memcpy(entry.dept, remote.dept, sizeof entry.dept);
                entry.size = remote.size;
                entry.version = remote.version;
                entry.lastModified = remote.lastModified;
                entry.downloadSize = remote.downloadSize;
                // The entry carries a bare element pointer. m_nodes keeps the node and, by its
                // position, the list order that SplitAndSelect sorts by.
                m_nodes.push_back(file);
                m_candidates.push_back(entry);
                if (!OnFileCandidate(entry, remote))
                    return UPD_CANCELLED;
            }
        }
        CXmlNode next;
        // The next file is found from the current one, so it goes into its own variable first. The
        // call also refills remote, local and condition for the next round.
        more = m_updateList.NextFile(file, next, &remote, &local, &condition, nullptr);
        file = next;
    }
    return m_candidates.empty() ? UPD_NOTHING_TO_UPDATE : UPD_OK;
}

// Gives an element's position in m_nodes, or -1 for one that was not stored there. Addresses are
// compared and the pointer passed in is not followed.
int CUpgradeEngine::DocumentIndex(const void* node) const
{
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        if (m_nodes[i].Element() == node)
            return static_cast<int>(i);
    }
    return -1;
}

int32_t CUpgradeEngine::SplitAndSelect(UPD_PROJECT_INFO& project)
{
    std::vector<UPD_FILE_ENTRY> mandatory, optional;
    for (const UPD_FILE_ENTRY& entry : m_candidates)
        (entry.updateMode == UPD_MODE_MANDATORY ? mandatory : optional).push_back(entry);
    std::vector<UPD_FILE_ENTRY> chosen = mandatory;
    if (!optional.empty()) {
        UPD_FILE_LIST list = {optional.data(), static_cast<uint32_t>(optional.size()),
                              static_cast<uint32_t>(optional.size())};
        // SendMessage returns after the window has handled the message, so the local list outlives
        // its use. The first list.count entries on return are the ones kept, so the window has to
        // move its choices to the front.
        SendMessageA(m_callerWindow, WM_UPD_SELECT_FILES, reinterpret_cast<WPARAM>(&project),
                     reinterpret_cast<LPARAM>(&list));
        // A count above the number offered is held to it: 9 of 5 becomes 5. If the window replaced
        // the entries pointer, no optional file is taken.
        const uint32_t kept = std::min(list.count, static_cast<uint32_t>(optional.size()));
        if (list.entries == optional.data())
            chosen.insert(chosen.end(), optional.begin(), optional.begin() + kept);
        if (mandatory.empty() && kept == 0)
            return UPD_NOTHING_TO_UPDATE;
    }
    // Only entries of the list's own elements, each once, in document order.
    m_chosen.clear();
    std::vector<int> taken;
    for (const UPD_FILE_ENTRY& entry : chosen) {
        const int index = DocumentIndex(entry.node);
        // The window can write into the entries, so an unknown node is dropped here, before
        // PlanFiles calls AddRef on it.
        if (index < 0 || std::find(taken.begin(), taken.end(), index) != taken.end())
            continue;
        taken.push_back(index);
        m_chosen.push_back(entry);
    }
    // chosen had the mandatory files first; sorting by index brings both kinds back into list
    // order, which is also the order of download.
    std::stable_sort(m_chosen.begin(), m_chosen.end(),
                     [this](const UPD_FILE_ENTRY& a, const UPD_FILE_ENTRY& b) {
                         return DocumentIndex(a.node) < DocumentIndex(b.node);
                     });
    return m_chosen.empty() ? UPD_NOTHING_TO_UPDATE : UPD_OK;
}

int32_t CUpgradeEngine::PlanFiles(std::vector<PLANNED_FILE>& plan)
{
    std::vector<std::string> projects;
    for (const UPD_FILE_ENTRY& entry : m_chosen) {
        PLANNED_FILE file = {};
        IXMLDOMElement* element = static_cast<IXMLDOMElement*>(entry.node);
        element->AddRef();
        file.node = CXmlNode(element);
        uint32_t condition = 0;
        CXmlNode parent;
        char project[DOC_NAME_FIELD] = {};
        // The details are read again from the list by node, so sizes, targets or modes that the
        // window changed in an entry have no effect on the plan.
        if (!m_updateList.ReadFileEntry(file.node, &file.remote, &file.local, &condition,
                                        &file.mode) ||
            !m_updateList.Parent(file.node, parent) ||
            !m_updateList.GetAttribute(parent, "Name", project, sizeof project))
            return UPD_ERR_LIST_ENTRY;
        char built[MAX_PATH];
        if (!BuildTargetPath(file.local.pathType, file.local.path, m_programFolder, built,
                             sizeof built) ||
            CheckTargetPath(file.local.pathType, built, m_programFolder, file.target,
                            sizeof file.target) != PathFault::None)
            return UPD_ERR_LIST_ENTRY;
        plan.push_back(file);
        projects.push_back(project);
    }
    // Files that would share a temporary path each get their own folder,
    // named after their local file name.
    std::vector<bool> shared(plan.size(), false);
    // Pass 0 builds plain paths and marks those that clash; pass 1 rebuilds them with the extra
    // folder. Files a.dll and b.dll of one folder, both fetched as x.zip, first share "...\x.zip",
    // then get "...\a.dll\x.zip" and "...\b.dll\x.zip". If their local names are equal too, they
    // clash again and the plan fails.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < plan.size(); ++i) {
            PLANNED_FILE& file = plan[i];
            if (!MakeTempPath(m_tempFolder, projects[i].c_str(), file.local.pathType,
                              file.local.path, file.remote.url,
                              shared[i] ? LocalFileName(file.local.path) : nullptr, file.temp,
                              sizeof file.temp))
                return UPD_ERR_URL;
        }
        bool clash = false;
        for (size_t i = 0; i < plan.size(); ++i) {
            for (size_t j = i + 1; j < plan.size(); ++j) {
                if (SamePath(plan[i].temp, plan[j].temp)) {
                    clash = true;
                    shared[i] = shared[j] = true;
                }
            }
        }
        if (!clash)
            break;
        if (pass == 1)
            return UPD_ERR_URL;
    }
    // The whole plan is checked before RunDownloads fetches its first file, so one refused path
    // stops the run with none of the files downloaded.
    for (const PLANNED_FILE& file : plan) {
        if (CheckTempPaths(m_tempFolder, file.temp) != UPD_OK) {
            Trace("Wendrel: temporary path refused: %s%s\n", file.temp, "");
            return UPD_ERR_URL;
        }
    }
    return UPD_OK;
}

int32_t CUpgradeEngine::FetchFile(const PLANNED_FILE& file, CFileGroupDoc& group,
                                  int32_t timeLimitMs, HWND window)
{
    const uint32_t packing = static_cast<uint32_t>(file.remote.packing);
    // Unpack would refuse the number too, but not until the whole file had been transferred.
    if (packing != 1 && packing != 2)
        return UPD_ERR_LIST_TYPE;
    ENGINE_CONTEXT progress = {ENGINE_PROGRESS, window};
    int32_t result = DownloadWithRetry(file.remote.url, timeLimitMs, file.temp, 0, progress);
    if (result != UPD_OK)
        return result;
    const std::string unpacked = std::string(file.temp) + ".dl";
    result = Unpack(packing, file.temp, unpacked.c_str(), progress);
    if (result != UPD_OK)
        return result;
    // The unpacked file must be exactly as long as the list says.
    WIN32_FILE_ATTRIBUTE_DATA data;
    // The listed size is compared with the low 32 bits, so the high part must be 0. Otherwise a
    // file of 4 GiB plus 10 bytes would match a listed size of 10.
    if (!GetFileAttributesExA(unpacked.c_str(), GetFileExInfoStandard, &data) ||
        data.nFileSizeHigh != 0 || data.nFileSizeLow != file.remote.size) {
        DeleteFileA(unpacked.c_str());
        return UPD_ERR_RESPONSE;
    }
    UPD_GROUP_FILE record = {};
    record.updatesHelper = file.remote.updatesHelper;
    record.mode = file.mode;
    // AddFile comes last in the chain, so after a failure here the group has no record of the
    // file, and the unpacked copy is deleted directly.
    if (!Copy(record.targetPath, sizeof record.targetPath, file.target) ||
        !Copy(record.tempPath, sizeof record.tempPath, unpacked.c_str()) ||
        !Copy(record.dept, sizeof record.dept, file.remote.dept) ||
        !Copy(record.rename, sizeof record.rename, file.remote.rename) ||
        !group.AddFile(record)) {
        DeleteFileA(unpacked.c_str());
        return UPD_ERR_FAILED;
    }
    return UPD_OK;
}

int32_t CUpgradeEngine::RunDownloads(CFileGroupDoc& group, int32_t timeLimitMs, HWND window)
{
    std::vector<PLANNED_FILE> plan;
    int32_t result = PlanFiles(plan);
    for (size_t i = 0; result == UPD_OK && i < plan.size(); ++i)
        result = FetchFile(plan[i], group, timeLimitMs, window);
    // The loop stops at the first failure, and the temporary files of the group are given up as
    // well, so a partly downloaded set is not carried on.
    if (result != UPD_OK)
        group.DeleteTempFiles();
    return result;
}
