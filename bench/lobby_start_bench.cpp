// Start-up of Lobby.exe: from CreateProcess to its login dialog visible,
// the median of several starts, beside Wine's notepad from CreateProcess to
// its window visible in the same run. Each start is ended again (the login
// dialog's exit button, notepad's WM_CLOSE) before the next one. The lobby
// runs from a copy of the program folder of its own. Target: under 1 s and
// within 10 times notepad's time.
#include "res/shell_res.h"
#include "tests/lobby/tour.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kStarts = 7;
constexpr DWORD kLimitMs = 20000;  // a start that shows nothing by then fails the run

double Now()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

bool AnyWindow(HWND, void*)
{
    return true;
}

// Starts `command` in `folder`, returns the milliseconds until `find`
// gives its window (negative on failure), then closes that window with
// `close` and waits for the process to end.
template <typename Find, typename Close>
double TimeStart(std::string command, const char* folder, Find find, Close close)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    const double start = Now();
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, folder,
                        &startup, &process))
        return -1;
    HWND window = nullptr;
    while (!(window = find(process.dwProcessId)) && Now() - start < kLimitMs)
        Sleep(1);
    const double elapsed = Now() - start;
    if (window)
        close(window);
    if (!window || WaitForSingleObject(process.hProcess, kLimitMs) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, kLimitMs);
        window = nullptr;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return window ? elapsed : -1;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main()
{
    char exe[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string bin(exe, n);
    bin.resize(bin.find_last_of('\\') + 1);
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string folder = std::string(temp) + "lobby_start_bench_" +
        std::to_string(GetCurrentProcessId()) + "_" + std::to_string(GetTickCount()) + "\\";
    if (!CreateDirectoryA(folder.c_str(), nullptr) || !tour::CopyProgramFolder(bin, folder)) {
        std::printf("the program folder could not be copied to %s\n", folder.c_str());
        return 1;
    }

    const auto lobby = [&] {
        return TimeStart(
            "\"" + folder + "Lobby.exe\"", folder.c_str(), &tour::FindLoginDialog, [](HWND d) {
                PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_LOGIN_EXIT, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_LOGIN_EXIT)));
            });
    };
    const auto notepad = [&] {
        return TimeStart(
            "notepad.exe", folder.c_str(),
            [](DWORD pid) { return tour::FindProcessWindow(pid, &AnyWindow); },
            [](HWND w) { PostMessageA(w, WM_CLOSE, 0, 0); });
    };

    // One start of each, not counted: the files and the server warm up.
    lobby();
    notepad();
    std::vector<double> lobbyMs, notepadMs;
    for (int i = 0; i < kStarts; ++i) {
        lobbyMs.push_back(lobby());
        notepadMs.push_back(notepad());
        if (lobbyMs.back() < 0 || notepadMs.back() < 0) {
            std::printf("start %d: %s showed no window within %lu ms\n", i + 1,
                        lobbyMs.back() < 0 ? "Lobby.exe" : "notepad", kLimitMs);
            return 1;
        }
    }
    const double l = Median(lobbyMs), p = Median(notepadMs);
    std::printf("login dialog visible %.0f ms after start (median of %d), notepad %.0f ms, "
                "ratio %.1f; target under 1000 ms and 10x notepad: %s\n",
                l, kStarts, p, l / p, l < 1000 && l < 10 * p ? "met" : "missed");
    tour::RemoveProgramFolder(folder);
    return 0;
}
