// What the login dialog's tests share.
//
// Each case runs twice: the ctest process copies its own program and the
// DLLs beside it into a fresh folder, writes the case's config.ini,
// System.ini and world file there and starts the copy on the same case;
// the copy (the "program copy") runs the real dialog on its main thread over
// the real core and the Mirelle stand-in, and a driver thread works the
// dialog with window messages only. The dialog and the stand-in read their
// files from the program folder, so parallel cases never share one.
#pragma once

#include "core/lobby/lobby_api.h"
#include "core/lobby/lobby_core.h"
#include "fx/dialog.h"
#include "outside/mirelle/include/mirelle_test.h"
#include "res/shell_res.h"
#include "shell/controls/skin_images.h"
#include "shell/login/login_dlg.h"
#include "shell/login/login_frame.h"
#include "shell/skin_engine.h"
#include "shell/skin_listener.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace logintest {

using Files = std::vector<std::pair<std::string, std::string>>;

inline std::string ProgramFolder()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    return folder.substr(0, folder.find_last_of('\\'));
}

inline std::string EnvText(const char* name)
{
    char value[MAX_PATH] = {};
    DWORD length = GetEnvironmentVariableA(name, value, MAX_PATH);
    return length && length < MAX_PATH ? std::string(value) : std::string();
}

inline bool InProgramCopy()
{
    return !EnvText("LOGIN_TEST_COPY").empty();
}

// A program copy writes its output unbuffered, so that a copy that has to
// be stopped still tells what went wrong.
inline const bool kUnbufferedInCopy = InProgramCopy() && setvbuf(stdout, nullptr, _IONBF, 0) == 0;

// The build's program folder (where the themes are), seen from either side.
inline std::string BuildFolder()
{
    std::string original = EnvText("LOGIN_TEST_BIN");
    return original.empty() ? ProgramFolder() : original;
}

inline bool WriteWholeFile(const std::string& path, const std::string& content)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok =
        WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == content.size();
}

inline std::string ReadWholeFile(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::string();
    std::string content;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        content.append(buffer, got);
    CloseHandle(file);
    return content;
}

inline void RemoveFolder(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (name == "." || name == "..")
                continue;
            std::string path = folder + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveFolder(path);
            else
                DeleteFileA(path.c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}

// Runs the current case in a program copy with the given files; the copy's
// output is shown and its exit code returned (0 when the case passed).
inline DWORD RunInProgramCopy(const Files& files)
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string filter = std::string(info->test_suite_name()) + "." + info->name();
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    static int serial = 0;
    std::string folder = std::string(temp) + "login_case_" + std::to_string(GetCurrentProcessId()) +
        "_" + std::to_string(GetTickCount()) + "_" + std::to_string(++serial);
    if (!CreateDirectoryA(folder.c_str(), nullptr))
        return 0xFFFF;
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string exeName = exe;
    exeName = exeName.substr(exeName.find_last_of('\\') + 1);
    std::string bin = ProgramFolder();
    CopyFileA(exe, (folder + "\\" + exeName).c_str(), FALSE);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((bin + "\\*.dll").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            CopyFileA((bin + "\\" + found.cFileName).c_str(),
                      (folder + "\\" + found.cFileName).c_str(), FALSE);
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    for (const auto& file : files)
        WriteWholeFile(folder + "\\" + file.first, file.second);

    std::string outputPath = folder + "\\case_output.txt";
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE output = CreateFileA(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                CREATE_ALWAYS, 0, nullptr);
    SetEnvironmentVariableA("LOGIN_TEST_COPY", "1");
    SetEnvironmentVariableA("LOGIN_TEST_BIN", bin.c_str());
    std::string command = "\"" + folder + "\\" + exeName + "\" --gtest_filter=" + filter;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output;
    startup.hStdError = output;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process = {};
    DWORD code = 0xFFFF;
    if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(),
                       &startup, &process)) {
        if (WaitForSingleObject(process.hProcess, 100000) != WAIT_OBJECT_0) {
            TerminateProcess(process.hProcess, 0xDEAD);
            WaitForSingleObject(process.hProcess, 5000);
        }
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    SetEnvironmentVariableA("LOGIN_TEST_COPY", nullptr);
    if (output != INVALID_HANDLE_VALUE)
        CloseHandle(output);
    std::string shown = ReadWholeFile(outputPath);
    // A copy that ran no case (a filter that matched nothing) did not pass.
    if (code == 0 && shown.find("[  PASSED  ] 1 test.") == std::string::npos)
        code = 0xFFFE;
    if (code != 0 || !EnvText("LOGIN_TEST_SHOW").empty())
        std::printf("---- program copy (exit %lu) ----\n%s\n---- end ----\n",
                    static_cast<unsigned long>(code), shown.c_str());
    RemoveFolder(folder);
    return code;
}

// The first line of a case: in the ctest process, runs the case in a
// program copy with these files and ends; in the copy, goes on.
#define LOGIN_CASE(...)                                                                    \
    do {                                                                                   \
        if (!::logintest::InProgramCopy()) {                                               \
            EXPECT_EQ(0u, ::logintest::RunInProgramCopy(::logintest::Files{__VA_ARGS__})); \
            return;                                                                        \
        }                                                                                  \
    } while (0)

// ---- The program copy's side ----

inline std::string CopyFile(const char* name)
{
    return ReadWholeFile(ProgramFolder() + "\\" + name);
}

inline std::string IniText(const char* section, const char* key, const char* file = "config.ini")
{
    char value[2048] = {};
    GetPrivateProfileStringA(section, key, "\x01", value, sizeof value,
                             (ProgramFolder() + "\\" + file).c_str());
    return value;
}

// "\x01" for a key that is not there.
constexpr const char* kMissing = "\x01";

// A hidden main window over the real core: what the program's main frame
// does for the login dialog, and no more.
class CTestFrame : public CWnd, public CLoginFrame {
public:
    CTestFrame()
    {
        CreateEx(0, nullptr, "login test frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100),
                 nullptr, 0);
    }

    bool IsLoggedIn() const override { return m_loggedIn; }
    int Logout(HWND notify) override
    {
        ++logouts;
        if (gameRunning)
            return 1;
        LC_Logout(notify);
        m_loggedIn = false;
        return 0;
    }
    uint32_t OnLoggedIn(HWND notify) override
    {
        ++handOvers;
        uint32_t result = LC_GetLoginInfoEx(&m_record, notify);
        if (duringHandOver)
            duringHandOver();
        if (result == 0)
            m_loggedIn = true;
        return result;
    }
    void GetLoginInfo(LOGIN_INFO* out) const override { *out = m_record.login; }

    const LOGIN_INFO& Login() const { return m_record.login; }

    // Runs on the UI thread inside the hand-over.
    std::function<void()> duringHandOver;
    bool gameRunning = false;
    int logouts = 0;
    int handOvers = 0;

private:
    LOGIN_INFO_EX m_record = {};
    bool m_loggedIn = false;
};

// Records every text given to one window (its captions), on the UI thread.
class CCaptionRecorder {
public:
    explicit CCaptionRecorder(DWORD uiThread)
    {
        s_self = this;
        m_hook = SetWindowsHookExA(WH_CALLWNDPROC, &Hook, nullptr, uiThread);
    }
    ~CCaptionRecorder()
    {
        if (m_hook)
            UnhookWindowsHookEx(m_hook);
        s_self = nullptr;
    }
    void Watch(HWND window) { m_window = window; }
    std::vector<std::string> Captions()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_captions;
    }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        auto* message = reinterpret_cast<CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && s_self && message->message == WM_SETTEXT &&
            message->hwnd == s_self->m_window && message->hwnd) {
            std::lock_guard<std::mutex> lock(s_self->m_lock);
            s_self->m_captions.push_back(
                message->lParam ? reinterpret_cast<const char*>(message->lParam) : "");
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static inline CCaptionRecorder* s_self = nullptr;
    HHOOK m_hook = nullptr;
    std::atomic<HWND> m_window{nullptr};
    std::mutex m_lock;
    std::vector<std::string> m_captions;
};

// Waits for a condition, checking every 20 ms; false when the time is out.
inline bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = 20000)
{
    DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > timeoutMs)
            return false;
        Sleep(20);
    }
    return true;
}

inline std::string TextOf(HWND window)
{
    char text[1024] = {};
    if (window)
        SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

// Top-level windows of this process owned by `owner` with the class and
// title given (empty: any title).
struct OwnedSearch {
    HWND owner;
    const char* className;
    const char* title;
    HWND found;
};

inline BOOL CALLBACK FindOwnedStep(HWND window, LPARAM param)
{
    auto* s = reinterpret_cast<OwnedSearch*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    if (process != GetCurrentProcessId() || std::strcmp(name, s->className) != 0 ||
        !IsWindowVisible(window))
        return TRUE;
    if (s->owner && GetWindow(window, GW_OWNER) != s->owner)
        return TRUE;
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    if (*s->title && std::strcmp(text, s->title) != 0)
        return TRUE;
    s->found = window;
    return FALSE;
}

inline HWND FindOwned(HWND owner, const char* className, const char* title)
{
    OwnedSearch search = {owner, className, title, nullptr};
    EnumWindows(&FindOwnedStep, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The texts of a message box's static controls, joined by newlines.
inline std::string MessageBoxText(HWND box)
{
    std::string text;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char name[32] = {};
        GetClassNameA(child, name, sizeof name);
        if (lstrcmpiA(name, "Static") == 0) {
            std::string part = TextOf(child);
            if (!part.empty())
                text += (text.empty() ? "" : "\n") + part;
        }
    }
    return text;
}

// The dialog as the driver sees it: its window and the page's controls.
class CDriver {
public:
    explicit CDriver(HWND dialog) : m_dialog(dialog)
    {
        for (HWND child = GetWindow(dialog, GW_CHILD); child;
             child = GetWindow(child, GW_HWNDNEXT)) {
            char name[32] = {};
            GetClassNameA(child, name, sizeof name);
            if (std::strcmp(name, "#32770") == 0 && GetDlgItem(child, IDC_TAB_ACCOUNT))
                m_page = child;
        }
    }

    HWND Dialog() const { return m_dialog; }
    HWND Page() const { return m_page; }
    HWND Item(int id) const { return GetDlgItem(m_dialog, id); }
    HWND PageItem(int id) const { return GetDlgItem(m_page, id); }
    // The account box's edit field.
    HWND AccountEdit() const
    {
        return FindWindowExA(PageItem(IDC_TAB_ACCOUNT), nullptr, "Edit", nullptr);
    }

    void Click(int id) const
    {
        PostMessageA(m_dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(Item(id)));
    }
    void ClickPage(int id) const
    {
        PostMessageA(m_page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(PageItem(id)));
    }
    void Login() const { Click(IDC_LOGIN_OK); }
    void CloseBox() const { PostMessageA(m_dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }
    // Types into the account box as the keyboard does (the box and the
    // dialog see the edit change), replacing what was there.
    void SetAccount(const char* text) const
    {
        HWND edit = AccountEdit();
        SendMessageA(edit, EM_SETSEL, 0, -1);
        if (!*text)
            SendMessageA(edit, WM_CHAR, VK_BACK, 0);
        for (const char* ch = text; *ch; ++ch)
            SendMessageA(edit, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(*ch)), 0);
    }
    void SetPassword(const char* text) const
    {
        SendMessageA(PageItem(IDC_TAB_PASSWORD), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    }
    void SetCheck(int id, bool on) const
    {
        SendMessageA(PageItem(id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    void ChooseProxy(int index) const
    {
        SendMessageA(Item(IDC_LOGIN_PROXY_TYPE), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        SendMessageA(m_dialog, WM_COMMAND, MAKEWPARAM(IDC_LOGIN_PROXY_TYPE, CBN_SELENDOK),
                     reinterpret_cast<LPARAM>(Item(IDC_LOGIN_PROXY_TYPE)));
    }
    std::string Caption() const { return TextOf(m_dialog); }
    std::string LoginCaption() const { return TextOf(Item(IDC_LOGIN_OK)); }
    bool Enabled(HWND window) const { return IsWindowEnabled(window) != FALSE; }

    // Waits for a message box of the dialog, reads it and presses OK.
    bool TakeMessage(std::string* text, DWORD timeoutMs = 20000) const
    {
        HWND box = nullptr;
        if (!WaitUntil([&] { return (box = FindOwned(m_dialog, "#32770", "Tev游戏")) != nullptr; },
                       timeoutMs))
            return false;
        *text = MessageBoxText(box);
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        WaitUntil([&] { return !IsWindow(box); }, 5000);
        return true;
    }

private:
    HWND m_dialog;
    HWND m_page = nullptr;
};

// The program copy's world for one case: the skin engine in the default
// theme, the stand-in reset, the test frame, and the dialog run on this
// thread while `drive` runs on another.
class CLoginRun {
public:
    CLoginRun()
    {
        m_engineLoaded = m_engine.Load((ProgramFolder() + "\\Glazel.dll").c_str());
        g_skinListeners.SetUiThreadId(GetCurrentThreadId());
        if (m_engineLoaded)
            m_engineStarted =
                m_engine.Start((BuildFolder() + "\\SkinTheme\\basic\\Skin.xml").c_str());
        SetSkinImageEngine(&m_engine);
        MRLT_Reset();
    }
    ~CLoginRun()
    {
        SetSkinImageEngine(nullptr);
        if (m_engineStarted)
            m_engine.Shutdown();
    }

    bool EngineReady() const { return m_engineLoaded && m_engineStarted; }
    CTestFrame& Frame() { return m_frame; }

    // Runs one dialog; `drive` gets its window once it is up. The dialog's
    // result, or -2 when the driver timed out waiting for the window.
    INT_PTR Run(CLoginDlg& dialog, const std::function<void(CDriver&)>& drive)
    {
        s_window = nullptr;
        CDialog::SetModalHook(
            [](CDialog* shown, void*) {
                if (!s_window)
                    s_window = shown->m_hWnd;
            },
            nullptr);
        dialog.SetFrame(&m_frame);
        std::thread driver([&] {
            if (!WaitUntil([] {
                    return s_window.load() != nullptr && IsWindowVisible(s_window.load());
                })) {
                ADD_FAILURE() << "the login dialog did not come up";
                return;
            }
            CDriver handle(s_window.load());
            drive(handle);
        });
        INT_PTR result = dialog.DoModal();
        driver.join();
        CDialog::SetModalHook(nullptr, nullptr);
        return result;
    }

private:
    static inline std::atomic<HWND> s_window{nullptr};
    CSkinEngine m_engine;
    bool m_engineLoaded = false;
    bool m_engineStarted = false;
    CTestFrame m_frame;
};

// The stand-in's call log.
inline std::vector<MRLT_LOG_ENTRY> CallLog()
{
    std::vector<MRLT_LOG_ENTRY> log(MRLT_GetLogCount());
    for (uint32_t i = 0; i < log.size(); ++i)
        MRLT_GetLogEntry(i, &log[i]);
    return log;
}

inline int CountCalls(const char* function)
{
    int count = 0;
    for (const MRLT_LOG_ENTRY& entry : CallLog())
        count += std::strcmp(entry.function, function) == 0;
    return count;
}

// A System.ini with a valid publish time in the past.
inline std::string SystemIni(const std::string& extra = std::string(), int interval = 7)
{
    return "[LoginSvr_Refresh]\r\npublish_time=2009-01-01 00:00:00\r\ntime_interval=" +
        std::to_string(interval) + "\r\n[NATServer]\r\ncount=1\r\nNAT1=127.0.0.1,5000\r\n" + extra;
}

}  // namespace logintest
