// Real starts of Lobby.exe, each from a program folder of its own: a second
// start hands over to the first and ends, and a window carrying the lobby's
// mark ends a start before anything is shown. The lobby's single-instance
// name is one per session, so these tests hold the suite's lobby-instance
// lock.
#include "lobby/lobby_app.h"
#include "tests/support/unique_name.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

using testsupport::kCeilingMs;

bool EndsWith(const std::string& text, const char* tail)
{
    size_t n = strlen(tail);
    return text.size() >= n && _stricmp(text.c_str() + text.size() - n, tail) == 0;
}

// Copies the build's program folder as scripts/run does: everything but the
// test programs and the settings a running lobby writes.
bool CopyProgramFolder(const std::string& from, const std::string& to)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((from + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..")
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            ok = CreateDirectoryA((to + name).c_str(), nullptr) &&
                CopyProgramFolder(from + name + "\\", to + name + "\\") && ok;
            continue;
        }
        if (EndsWith(name, "_test.exe") || name == "keepalive.exe" || name == "config.ini" ||
            name == "setting.ini" || name == "favourite.ini")
            continue;
        ok = CopyFileA((from + name).c_str(), (to + name).c_str(), TRUE) && ok;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return ok;
}

struct WindowSearch {
    DWORD process;
    const char* className;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectVisible(HWND window, LPARAM lParam)
{
    auto* s = reinterpret_cast<WindowSearch*>(lParam);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    if (owner == s->process && IsWindowVisible(window) &&
        (!s->className || strcmp(name, s->className) == 0))
        s->found.push_back(window);
    return TRUE;
}

// The visible top-level windows of a process, of a class when given.
std::vector<HWND> VisibleWindows(DWORD process, const char* className = nullptr)
{
    WindowSearch search = {process, className, {}};
    EnumWindows(&CollectVisible, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// One Lobby.exe process; ended by the test, or killed when the test leaves.
class LobbyProcess {
public:
    explicit LobbyProcess(const std::string& folder)
    {
        std::string command = "\"" + folder + "Lobby.exe\"";
        STARTUPINFOA si{};
        si.cb = sizeof si;
        if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                           folder.c_str(), &si, &m_info))
            CloseHandle(m_info.hThread);
    }
    ~LobbyProcess()
    {
        if (!m_info.hProcess)
            return;
        if (WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(m_info.hProcess, 99);
            WaitForSingleObject(m_info.hProcess, kCeilingMs);
        }
        CloseHandle(m_info.hProcess);
    }
    LobbyProcess(const LobbyProcess&) = delete;
    LobbyProcess& operator=(const LobbyProcess&) = delete;

    bool Started() const { return m_info.hProcess != nullptr; }
    DWORD Id() const { return m_info.dwProcessId; }
    bool Ended() const { return WaitForSingleObject(m_info.hProcess, 0) == WAIT_OBJECT_0; }

    // The login dialog once it is up.
    HWND LoginDialog() const
    {
        std::vector<HWND> dialogs = VisibleWindows(Id(), "#32770");
        return dialogs.empty() ? nullptr : dialogs.front();
    }

private:
    PROCESS_INFORMATION m_info = {};
};

class LobbyInstances : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = testsupport::NewTempFolder("lobby_program");
        ASSERT_FALSE(m_folder.empty());
        ASSERT_TRUE(CopyProgramFolder(testsupport::ProgramFolder(), m_folder));
    }
    void TearDown() override
    {
        if (!m_folder.empty())
            testsupport::RemoveFolderTree(m_folder);
    }

    // Ends a lobby at its login dialog as the user's cancel does.
    void CancelLogin(LobbyProcess& lobby, HWND dialog)
    {
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        EXPECT_TRUE(testsupport::PumpUntil([&] { return lobby.Ended(); }));
    }

    std::string m_folder;
};

// A lobby start takes longer than a prompt step: a whole program under Wine.
constexpr DWORD kStartMs = 2 * kCeilingMs;

TEST_F(LobbyInstances, SecondStartRestoresTheFirstAndEnds)
{
    LobbyProcess first(m_folder);
    ASSERT_TRUE(first.Started());
    HWND dialog = nullptr;
    ASSERT_TRUE(testsupport::PumpUntil([&] { return (dialog = first.LoginDialog()) != nullptr; },
                                       kStartMs));
    ShowWindow(dialog, SW_MINIMIZE);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return IsIconic(dialog) != FALSE; }));

    LobbyProcess second(m_folder);
    ASSERT_TRUE(second.Started());
    std::vector<HWND> secondWindows;
    EXPECT_TRUE(testsupport::PumpUntil(
        [&] {
            for (HWND w : VisibleWindows(second.Id()))
                secondWindows.push_back(w);
            return second.Ended();
        },
        kStartMs));
    EXPECT_TRUE(secondWindows.empty());
    // The first one's dialog is back on the screen and still the only lobby.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !IsIconic(dialog) && IsWindowVisible(dialog); }));
    EXPECT_FALSE(first.Ended());
    CancelLogin(first, dialog);
}

TEST_F(LobbyInstances, MarkedWindowElsewhereEndsTheStartSilently)
{
    // A marker with another value is not the lobby's: the start goes on.
    for (UINT_PTR value : {kAppCheckValue + 1, kAppCheckValue}) {
        SCOPED_TRACE(value);
        HWND marker = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                    nullptr, nullptr);
        ASSERT_TRUE(marker);
        SetPropA(marker, kAppCheckProperty, reinterpret_cast<HANDLE>(value));
        {
            LobbyProcess lobby(m_folder);
            ASSERT_TRUE(lobby.Started());
            if (value != kAppCheckValue) {
                HWND dialog = nullptr;
                EXPECT_TRUE(testsupport::PumpUntil(
                    [&] { return (dialog = lobby.LoginDialog()) != nullptr; }, kStartMs));
                if (dialog)
                    CancelLogin(lobby, dialog);
            } else {
                std::vector<HWND> shown;
                EXPECT_TRUE(testsupport::PumpUntil(
                    [&] {
                        for (HWND w : VisibleWindows(lobby.Id()))
                            shown.push_back(w);
                        return lobby.Ended();
                    },
                    kStartMs));
                EXPECT_TRUE(shown.empty());
            }
        }
        RemovePropA(marker, kAppCheckProperty);
        DestroyWindow(marker);
    }
}

}  // namespace
