// Shared helpers of the session tests: a caller window on a thread of its own that
// answers the updater's messages as a caller would and records them, the
// served files of one test under the loopback nginx, update documents, and
// stored zip archives.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/updater/install/install_test_support.h"
#include "tests/updater/net/net_test_support.h"
#include "updater/include/wendrel.h"

namespace session_test {

using namespace install_test;

// One message the caller's window received, with what it carried.
struct SEEN {
    UINT message;
    std::string text;                  // URL, archive path or group name
    std::vector<std::string> offered;  // WM_UPD_SELECT_FILES: target paths
    uint32_t count = 0;                // fileCount, or the run's code
    uint64_t bytes = 0;                // totalBytes
    uint32_t style = 0;                // the dialog request's style
    HWND dialog = nullptr;             // request.dialog after the dialog export
    int32_t exported = -1;             // the dialog export's result, when called
};

// What the caller does besides answering "go on".
struct CALLER_SCRIPT {
    // WM_UPD_SELECT_FILES: when set, the user keeps the offered entries
    // whose target path ends with one of these names.
    bool choose = false;
    // If `choose` is set and this is empty, every offered entry is removed.
    std::vector<std::string> keep;
    // Answer "cancel" to the n-th (1-based) message of this kind.
    UINT cancelMessage = 0;
    // Counting starts at 1, so the default 0 matches no message and nothing is cancelled.
    int cancelAt = 0;
    // Show the library's dialogs through its exports, as the lobby does;
    // otherwise the caller makes none (the progress then comes to it and
    // the candidate list is edited by `choose` alone).
    bool dialogs = false;
};

// The session calls come from the test's thread, so the window needs a thread of its own that
// keeps pumping messages to answer them. An object must outlive the session that uses its window.
class CCallerWindow {
public:
    explicit CCallerWindow(CALLER_SCRIPT script = {}) : m_script(std::move(script))
    {
        // Started in the body rather than the initialiser list: the mutex, the condition and the
        // flag are declared after m_thread and must exist before ThreadMain touches them.
        m_thread = std::thread([this] { ThreadMain(); });
        std::unique_lock<std::mutex> lock(m_mutex);
        // Returns only once the window exists, so Window() is valid right after construction. The
        // predicate covers a notification sent before the wait begins.
        m_ready.wait(lock, [this] { return m_started; });
    }
    ~CCallerWindow()
    {
        // Only the owning thread may destroy a window, so it is asked to close. WM_CLOSE leads to
        // WM_DESTROY, that posts the quit message, the loop in ThreadMain ends and join returns.
        PostMessageA(m_window, WM_CLOSE, 0, 0);
        m_thread.join();
    }
    // The window keeps a pointer to this object, so a copy would not receive its messages.
    CCallerWindow(const CCallerWindow&) = delete;
    CCallerWindow& operator=(const CCallerWindow&) = delete;

    HWND Window() const { return m_window; }
    bool OnCallerThread() const { return m_wrongThread == 0; }

    // Gives a copy made under the lock, so a test can walk it while the window's thread goes on
    // recording.
    std::vector<SEEN> Seen()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }
    std::vector<SEEN> Seen(UINT message)
    {
        std::vector<SEEN> only;
        // Goes through the other overload, which takes the lock. Locking here as well would
        // deadlock, because std::mutex is not recursive.
        for (const SEEN& s : Seen())
            if (s.message == message)
                only.push_back(s);
        return only;
    }

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // Null for messages that arrive while the window is still being created; those get the
        // default handling.
        CCallerWindow* self =
            reinterpret_cast<CCallerWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (message == WM_DESTROY)
            PostQuitMessage(0);
        // Relies on the updater's messages being numbered as one range. One numbered outside it
        // would go to the default procedure and not be recorded.
        if (self && message >= WM_UPD_CHECK_CANCEL && message <= WM_UPD_UNZIPPING)
            return self->Handle(message, wParam, lParam);
        return DefWindowProcA(window, message, wParam, lParam);
    }

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (GetCurrentThreadId() != m_threadId)
            ++m_wrongThread;
        SEEN seen = {message, {}, {}};
        // Stays null for messages without a cancel slot, so a script cannot cancel the selection,
        // the dialog request or the end of the run.
        int32_t* answer = nullptr;
        switch (message) {
        case WM_UPD_CHECK_CANCEL:
        case WM_UPD_CHECK_CANCEL_FILE:
        case WM_UPD_LOBBY_NOTICE:
        case WM_UPD_UNZIPPING:
            seen.text = reinterpret_cast<const char*>(wParam);
            answer = reinterpret_cast<int32_t*>(lParam);
            break;
        case WM_UPD_PREPARE:
        case WM_UPD_DOWNLOADING:
        case WM_UPD_PROGRESS:
        case WM_UPD_FILE_DONE: {
            const UPD_PROGRESS_ARGS* args = reinterpret_cast<const UPD_PROGRESS_ARGS*>(wParam);
            seen.text = reinterpret_cast<const char*>(static_cast<uintptr_t>(args->first));
            seen.count = args->second;
            seen.bytes = args->third;
            answer = reinterpret_cast<int32_t*>(lParam);
            break;
        }
        case WM_UPD_SELECT_FILES: {
            UPD_FILE_LIST* list = reinterpret_cast<UPD_FILE_LIST*>(lParam);
            // The paths are copied before a dialog or Choose edits the list, so `offered` holds
            // what the session proposed and not what was kept.
            for (uint32_t i = 0; i < list->count; ++i)
                seen.offered.push_back(list->entries[i].targetPath);
            seen.text = reinterpret_cast<const UPD_PROJECT_INFO*>(wParam)->name;
            // The export takes both addresses as 32-bit values, so this call depends on a 32-bit
            // process.
            if (m_script.dialogs)
                seen.exported = UpgradeSelectDialog(static_cast<uint32_t>(wParam),
                                                    static_cast<uint32_t>(lParam), m_window);
            if (m_script.choose)
                Choose(*list);
            break;
        }
        case WM_UPD_SHOW_DOWNLOAD: {
            const UPD_DOWNLOAD_INFO* info = reinterpret_cast<const UPD_DOWNLOAD_INFO*>(wParam);
            UPD_DIALOG_REQUEST* request = reinterpret_cast<UPD_DIALOG_REQUEST*>(lParam);
            seen.text = info->groupName;
            seen.count = info->fileCount;
            seen.bytes = info->totalBytes;
            seen.style = request->style;
            if (m_script.dialogs)
                seen.exported = UpgradeDownloadDialog(const_cast<UPD_DOWNLOAD_INFO*>(info),
                                                      request, m_window);
            // Read after the export, which is what fills it in.
            seen.dialog = request->dialog;
            break;
        }
        case WM_UPD_RUN_DONE:
            // Here lParam is the code itself, not a pointer to an answer.
            seen.count = static_cast<uint32_t>(lParam);
            break;
        default:
            break;
        }
        // The counter rises only for the scripted message. With cancelAt 2 the first such message
        // passes, the second is answered with 1 and later ones pass again.
        if (answer && message == m_script.cancelMessage && ++m_cancelCount == m_script.cancelAt)
            *answer = 1;
        // Locked only after the exports have returned, so a message handled from within one of
        // them would not find the mutex already held.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_seen.push_back(seen);
        return 0;
    }

    // Moves the kept entries to the front and shortens the count, preserving their order. `kept`
    // is at most `i`, so no unread entry is overwritten. If only the second of three entries
    // matches, it moves to slot 0 and the count becomes 1. The break stops an entry matching two
    // names from being added twice.
    void Choose(UPD_FILE_LIST& list)
    {
        uint32_t kept = 0;
        for (uint32_t i = 0; i < list.count; ++i) {
            const std::string target = list.entries[i].targetPath;
            for (const std::string& name : m_script.keep) {
                if (target.size() >= name.size() &&
                    target.compare(target.size() - name.size(), name.size(), name) == 0) {
                    list.entries[kept++] = list.entries[i];
                    break;
                }
            }
        }
        list.count = kept;
    }

    void ThreadMain()
    {
        static const char* const kClass = "WendrelSessionTestCaller";
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kClass;
        // The result is ignored because later objects in the same process register the same class
        // again; that fails, and the first registration serves them too.
        RegisterClassA(&wc);
        m_threadId = GetCurrentThreadId();
        m_window = CreateWindowA(kClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 wc.hInstance, nullptr);
        // Has to happen before m_started is set, or the first messages of a session could miss
        // Handle.
        SetWindowLongPtrA(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_started = true;
        }
        m_ready.notify_all();
        MSG msg;
        // Messages sent from the session's thread are delivered inside GetMessageA. The loop ends
        // at 0 for the quit message and also at -1 for an error.
        while (GetMessageA(&msg, nullptr, 0, 0) > 0)
            DispatchMessageA(&msg);
    }

    CALLER_SCRIPT m_script;
    std::thread m_thread;
    DWORD m_threadId = 0;
    HWND m_window = nullptr;
    int m_cancelCount = 0;
    int m_wrongThread = 0;
    std::mutex m_mutex;  // guards m_seen and m_started
    std::condition_variable m_ready;
    bool m_started = false;
    std::vector<SEEN> m_seen;
};

// ---- served documents and archives ----------------------------------------

// One file of an update list.
struct LISTED_FILE {
    std::string rurl;
    // The tests use 1 for a plain file and 2 for a zipped one.
    uint32_t rct = 1;
    uint32_t rsize = 0;
    uint64_t rver = 0;
    std::string rlm = "Sat, 01 Jan 2000 00:00:00 GMT";
    uint32_t lpt = 2;
    std::string lfn;
    // With this default a file is mandatory when it is missing or older.
    uint32_t uc = 0x00010001;
    uint32_t ru = 0;
    std::string rename;
};

// Values are inserted without escaping, so they must not contain quotes, "&" or "<". Numbers are
// written in decimal: the default condition 0x00010001 becomes 65537.
inline std::string ListXml(const std::string& project, const std::vector<LISTED_FILE>& files)
{
    std::string xml = "<Wendrel Ver=\"1.0\"><Proj Name=\"" + project + "\" PD=\"desc\">";
    for (const LISTED_FILE& f : files) {
        // RDSize is one more than RSize, so a test can tell which of the two the session has added
        // up.
        xml += "<File RURL=\"" + f.rurl + "\" RCT=\"" + std::to_string(f.rct) +
            "\" RRename=\"" + f.rename + "\" RLM=\"" + f.rlm + "\" RVer=\"" +
            std::to_string(f.rver) + "\" RSize=\"" + std::to_string(f.rsize) +
            "\" RDSize=\"" + std::to_string(f.rsize + 1) + "\" RU=\"" + std::to_string(f.ru) +
            "\" RDept=\"dept\" LPT=\"" + std::to_string(f.lpt) + "\" LFN=\"" + f.lfn +
            "\" UC=\"" + std::to_string(f.uc) + "\" UM=\"7\"/>";
    }
    return xml + "</Proj></Wendrel>";
}

inline std::string LocatorXml(const std::string& listUrl, uint32_t packing)
{
    return "<Wendrel Ver=\"1.0\" URL=\"" + listUrl +
        "\" LM=\"Sat, 01 Jan 2000 00:00:00 GMT\" CT=\"" + std::to_string(packing) + "\"/>";
}

inline uint32_t Crc32(const std::string& data)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data) {
        crc ^= c;
        // The subtraction yields a mask of all ones when the low bit is set and zero otherwise,
        // which applies the polynomial without a branch. Empty data gives 0.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// A zip archive holding `data` stored under `name`; `crcDelta` spoils the
// recorded CRC-32.
inline std::string StoredZip(const std::string& name, const std::string& data,
                             uint32_t crcDelta = 0)
{
    // Zip fields are little-endian, so 0x04034b50 comes out as the bytes 50 4b 03 04.
    auto u16 = [](std::string& s, uint32_t v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>((v >> 8) & 0xFF);
    };
    auto u32 = [&](std::string& s, uint32_t v) {
        u16(s, v & 0xFFFF);
        u16(s, v >> 16);
    };
    // The same altered value goes into both headers, so a reader meets the mismatch whichever one
    // it uses.
    const uint32_t crc = Crc32(data) + crcDelta;
    const uint32_t size = static_cast<uint32_t>(data.size());
    std::string zip;
    u32(zip, 0x04034b50);
    // The third value is the method; 0 means stored, which is why the two sizes below are equal.
    for (uint32_t v : {20u, 0u, 0u, 0u, 0x21u})
        u16(zip, v);
    u32(zip, crc);
    u32(zip, size);
    u32(zip, size);
    u16(zip, static_cast<uint32_t>(name.size()));
    u16(zip, 0);
    zip += name + data;
    // Taken before the central directory is appended, since the end record needs its offset. For
    // the name "b.dat" and 3000 bytes it is 30 + 5 + 3000 = 3035.
    const uint32_t central = static_cast<uint32_t>(zip.size());
    u32(zip, 0x02014b50);
    for (uint32_t v : {20u, 20u, 0u, 0u, 0u, 0x21u})
        u16(zip, v);
    u32(zip, crc);
    u32(zip, size);
    u32(zip, size);
    for (uint32_t v : {static_cast<uint32_t>(name.size()), 0u, 0u, 0u, 0u})
        u16(zip, v);
    u32(zip, 0);
    // Offset of the local header: 0, because the only entry starts the archive.
    u32(zip, 0);
    zip += name;
    const uint32_t centralSize = static_cast<uint32_t>(zip.size()) - central;
    u32(zip, 0x06054b50);
    for (uint32_t v : {0u, 0u, 1u, 1u})
        u16(zip, v);
    u32(zip, centralSize);
    u32(zip, central);
    u16(zip, 0);
    return zip;
}

// Every file under `folder`, as paths relative to it.
inline void Files(const std::string& folder, const std::string& prefix,
                  std::vector<std::string>& out)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    // A missing folder gives the same empty result as one without files. Empty subfolders are not
    // reported either.
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string name = found.cFileName;
        // Following these two entries would make the recursion run in circles.
        if (name == "." || name == "..")
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            Files(folder + "\\" + name, prefix + name + "\\", out);
        else
            out.push_back(prefix + name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

inline std::vector<std::string> Files(const std::string& folder)
{
    std::vector<std::string> out;
    Files(folder, "", out);
    return out;
}

// Sets a file's last-write time to 1 January of `year` (UTC).
inline bool SetWriteTime(const std::string& path, WORD year)
{
    // The zeroed time fields mean midnight, matching the "00:00:00 GMT" dates in the lists.
    SYSTEMTIME st = {};
    st.wYear = year;
    st.wMonth = 1;
    st.wDay = 1;
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    // The file must already exist; otherwise the function returns false and creates nothing.
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool set = SetFileTime(file, nullptr, nullptr, &ft) != 0;
    CloseHandle(file);
    return set;
}

}  // namespace session_test
