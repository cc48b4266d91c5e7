/*
 * Run takes one update from the caller's arguments to installed files in a fixed order: list,
 * project, candidates, selection, downloads, installation. Each step relies on what the earlier
 * ones left behind, and a result other than UPD_OK ends the run. While the engine works it calls
 * back into the overrides here, which turn its events into window messages and the window's
 * answers into go on or cancel. NextListUrl and Run share the address indexes, which is how the
 * caller learns which address gave the list.
 */
#include "updater/session/upgrade_session.h"

#include <cstring>
#include <new>

#include "updater/install/install_files.h"
#include "updater/support/user_agent.h"

namespace {

// Sends a question whose answer the window writes into an i32 preset to
// 0; nonzero cancels. Returns nonzero to go on.
int Ask(HWND window, UINT message, WPARAM wParam)
{
    // SendMessageA returns only after the window has handled the message, so the address of this
    // local stays valid for the answer. A window that ignores the question leaves 0, which means
    // go on.
    int32_t cancel = 0;
    SendMessageA(window, message, wParam, reinterpret_cast<LPARAM>(&cancel));
    return cancel == 0 ? 1 : 0;
}

uint32_t Address(const void* p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

}  // namespace

bool CompleteFolder(const char* folder, char* out, size_t size)
{
    if (!folder)
        return false;
    const size_t length = std::strlen(folder);
    bool hasSlash = false;
    // The walk goes by characters, not bytes, because the second byte of a double-byte character
    // can have the value of a backslash and must not count as a separator. A lead byte with
    // nothing after it is stepped over as one byte.
    for (size_t i = 0; i < length;) {
        hasSlash = folder[i] == '\\';
        i += (IsDBCSLeadByte(static_cast<BYTE>(folder[i])) && i + 1 < length) ? 2 : 1;
    }
    // Counts a missing separator and the terminator: "C:\Tmp" has 6 bytes and needs 8, "C:\Tmp\"
    // has 7 and needs 8 too. An empty folder needs 2 and becomes a lone backslash.
    const size_t needed = length + (hasSlash ? 0 : 1) + 1;
    if (needed > size || needed > MAX_PATH)
        return false;
    std::memcpy(out, folder, length);
    if (!hasSlash)
        out[length] = '\\';
    out[needed - 1] = '\0';
    return true;
}

bool CopyOptions(const UPD_OPTIONS* options, UPD_OPTIONS& copy)
{
    if (!options)
        return false;
    if (options->cbSize == UPD_OPTIONS_SIZE) {
        std::memcpy(&copy, options, UPD_OPTIONS_SIZE);
        return true;
    }
    if (options->cbSize == UPD_OPTIONS_SIZE_OLD) {
        std::memcpy(&copy, options, UPD_OPTIONS_SIZE_OLD);
        // The bytes just copied still carry the old size, so the field is reset to match the full
        // record.
        copy.cbSize = UPD_OPTIONS_SIZE;
        copy.dialogStyle = 1;
        return true;
    }
    return false;
}

bool CUpgradeSession::CopyProxy(const UPD_PROXY_INFO* proxy)
{
    // A missing proxy record counts as success: m_haveProxy stays false and Run passes null to
    // Configure.
    if (!proxy)
        return true;
    try {
        m_proxyHost = proxy->host ? proxy->host : "";
        m_proxyUser = proxy->user ? proxy->user : "";
        m_proxyPassword = proxy->password ? proxy->password : "";
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_proxy.type = proxy->type;
    m_proxy.port = proxy->port;
    // The record points into the member strings, so they must stay unchanged while it is in use. A
    // null field stays null and is not turned into an empty string.
    m_proxy.host = proxy->host ? &m_proxyHost[0] : nullptr;
    m_proxy.user = proxy->user ? &m_proxyUser[0] : nullptr;
    m_proxy.password = proxy->password ? &m_proxyPassword[0] : nullptr;
    m_haveProxy = true;
    return true;
}

int CUpgradeSession::OnUnzipNotice(const char* archive, const char*, bool isListFetch,
                                   HWND window)
{
    return Ask(window, isListFetch ? WM_UPD_LOBBY_NOTICE : WM_UPD_UNZIPPING,
               reinterpret_cast<WPARAM>(archive));
}

int CUpgradeSession::OnFileCandidate(const UPD_FILE_ENTRY&, const UPD_REMOTE_FILE_INFO& remote)
{
    // This goes to the caller's window because candidates are collected before Run asks for a
    // download dialog.
    return Ask(CallerWindow(), WM_UPD_CHECK_CANCEL_FILE, reinterpret_cast<WPARAM>(&remote));
}

int CUpgradeSession::OnProgress(const char* url, uint32_t phase, uint32_t second, uint32_t third,
                                HWND window)
{
    UINT message;
    // Phases without a case of their own share WM_UPD_PROGRESS; the argument record has no phase
    // field filled in, so the message is what tells them apart.
    switch (phase) {
    case DL_PHASE_WAITING_FOR_FILE:
        message = WM_UPD_PREPARE;
        break;
    case DL_PHASE_BLOCKS_START:
        message = WM_UPD_DOWNLOADING;
        break;
    case DL_PHASE_CHUNK_WRITTEN:
        message = WM_UPD_FILE_DONE;
        break;
    default:
        message = WM_UPD_PROGRESS;
        break;
    }
    UPD_PROGRESS_ARGS args = {Address(url), second, third};
    return Ask(window, message, reinterpret_cast<WPARAM>(&args));
}

int CUpgradeSession::OnCheckCancel(const char* url, HWND window)
{
    return Ask(window, WM_UPD_CHECK_CANCEL, reinterpret_cast<WPARAM>(url));
}

int CUpgradeSession::OnProject(const UPD_PROJECT_INFO&)
{
    m_haveProject = true;
    return 0;
}

bool CUpgradeSession::NextListUrl(char* url, size_t size)
{
    // Run hands the start address to FetchUpdateList as the first one, so it is passed over here.
    // With three addresses and start index 1, the order is 1, 0, 2.
    while (m_nextIndex < m_urlCount && m_nextIndex == m_startIndex)
        ++m_nextIndex;
    if (m_nextIndex >= m_urlCount)
        return false;
    // Recorded before the address is tried, so that after a successful fetch it names the one that
    // worked.
    m_currentIndex = m_nextIndex++;
    const char* next = m_urls[m_currentIndex] ? m_urls[m_currentIndex] : "";
    const size_t length = std::strlen(next);
    if (length + 1 > size) {
        // An address too long for the buffer is given as empty text with true, since false would
        // end the search before the remaining addresses had their turn.
        url[0] = '\0';
        return true;
    }
    std::memcpy(url, next, length + 1);
    return true;
}

int32_t CUpgradeSession::Run(const UPD_SESSION_ARGS& args)
{
    if (!args.listUrls || args.urlCount <= 0)
        return UPD_ERR_URL;
    m_urls = args.listUrls;
    m_urlCount = args.urlCount;
    m_startIndex = args.urlIndex ? *args.urlIndex : 0;
    if (m_startIndex < 0 || m_startIndex >= m_urlCount)
        m_startIndex = 0;
    m_currentIndex = m_startIndex;

    if (!CopyProxy(args.proxy))
        return UPD_ERR_FAILED;
    char programFolder[MAX_PATH], tempFolder[MAX_PATH], helperProgram[MAX_PATH];
    // The null test on helperProgram must stand before strlen, and the length test before the
    // strcpy below: 259 characters still fit with their terminator, 260 do not.
    if (!CompleteFolder(args.programFolder, programFolder, sizeof programFolder) ||
        !CompleteFolder(args.tempFolder, tempFolder, sizeof tempFolder) || !args.helperProgram ||
        std::strlen(args.helperProgram) >= sizeof helperProgram)
        return UPD_ERR_FAILED;
    std::strcpy(helperProgram, args.helperProgram);
    Configure(m_haveProxy ? &m_proxy : nullptr, programFolder, tempFolder, helperProgram,
              args.callerWindow);
    const BROWSER_VERSION browser = GetBrowserVersion();
    HTTP_USER_AGENT agent = {browser.major, browser.minor, {}};
    // The record starts zeroed and one byte is held back, so a longer text is cut but still
    // terminated.
    std::strncpy(agent.osText, GetOsText().c_str(), sizeof agent.osText - 1);
    SetUserAgent(agent);

    const char* first = m_urls[m_startIndex] ? m_urls[m_startIndex] : "";
    int32_t result = FetchUpdateList(args.timeLimitMs, first);
    if (result != UPD_OK)
        return result;
    // Written only once a list is loaded; after a failed fetch the caller's index keeps its value.
    if (args.urlIndex)
        *args.urlIndex = m_currentIndex;

    UPD_PROJECT_INFO project = {};
    result = FindProject(project);
    if (result != UPD_OK)
        return result;
    result = CollectCandidates(project);
    if (result != UPD_OK)
        return result;
    result = SplitAndSelect(project);
    if (result != UPD_OK)
        return result;

    UPD_OPTIONS options = {};
    if (!CopyOptions(args.options, options))
        return UPD_ERR_OPTIONS_SIZE;

    CFileGroupDoc group;
    if (!group.Create(project.name))
        return UPD_ERR_FAILED;
    UPD_DOWNLOAD_INFO info = {};
    std::memcpy(info.groupName, project.name, sizeof info.groupName);
    info.fileCount = static_cast<uint32_t>(Chosen().size());
    for (const UPD_FILE_ENTRY& entry : Chosen())
        info.totalBytes += entry.downloadSize;
    info.callerWindow = args.callerWindow;
    // The dialog handle is preset to null and the window may fill it in while handling the
    // message. If it does not, the caller's own window receives the download messages.
    UPD_DIALOG_REQUEST request = {nullptr, options.dialogStyle};
    SendMessageA(args.callerWindow, WM_UPD_SHOW_DOWNLOAD, reinterpret_cast<WPARAM>(&info),
                 reinterpret_cast<LPARAM>(&request));
    const HWND window = request.dialog ? request.dialog : args.callerWindow;

    result = RunDownloads(group, args.timeLimitMs, window);
    // Sent for failure as well as success, before the result is tested, so the window learns of
    // the end either way.
    SendMessageA(window, WM_UPD_RUN_DONE, reinterpret_cast<WPARAM>(&info),
                 static_cast<LPARAM>(result));
    if (result != UPD_OK)
        return result;

    CFileGroupDoc* groups[] = {&group};
    const UPD_INSTALL_PLACES places = {tempFolder, helperProgram};
    result = InstallFiles(options, groups, 1, places);
    if (result != UPD_OK)
        group.DeleteTempFiles();
    return result;
}
