// The strongbox in the real Lobby.exe, driven by window messages from
// outside: an account without a strongbox (from a world file in a copy of
// the program folder) opens "保管箱", creates its strongbox and is in the
// strongbox window without a second password prompt; with logout type 1
// and 2 s in favourite.ini, leaving the window logs the strongbox out
// (the window goes), so the next opening asks for the password again.
#include "tests/lobby/tour.h"

#include "tests/support/unique_name.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>

namespace {

constexpr DWORD kStepMs = 25000;
constexpr UINT kStrongboxCommand = 1203;
constexpr int kCaptionBarId = 1001;
constexpr int kLoginOk = 1035;
constexpr int kLoginAccount = 1079;
constexpr int kLoginPassword = 1022;
constexpr int kBankPassword = 1022;
constexpr int kBankConfirm = 1023;

const char kWorld[] =
    "login 127.0.0.1 6000 登录服务器一\r\n"
    "login 127.0.0.2 6000 登录服务器二\r\n"
    "account fresh 20001 fresh123 ok 新玩家 3000\r\n"
    "category 1 牌类游戏\r\n"
    "kind 101 1 斗地主 games\\card\\doudizhu\\doudizhu.exe 0\r\n"
    "server 1011 101 斗地主一区 127.0.0.1 7101 1\r\n"
    "room 10111 1011 新手房 300 60 3 beans 87 底分100欢乐豆\r\n"
    "refresh 30000\r\n"
    "page home pages\\home.html\r\n"
    "page caption pages\\caption.html\r\n"
    "page logout pages\\logout.html\r\n";

std::string ClassOf(HWND window)
{
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::string TextOf(HWND window)
{
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

bool WaitFor(DWORD limitMs, const std::function<bool()>& done)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > limitMs)
            return false;
        Sleep(50);
    }
    return true;
}

bool IsMainFrame(HWND window, void*)
{
    return TextOf(window) == "Tev游戏大厅" && GetDlgItem(window, kCaptionBarId);
}

bool IsCreateDialog(HWND window, void*)
{
    return ClassOf(window) == "#32770" && TextOf(window) == "Tev游戏" &&
        GetDlgItem(window, kBankConfirm) && GetDlgItem(window, kBankPassword);
}

bool IsBankLogin(HWND window, void*)
{
    HWND edit = GetDlgItem(window, kBankPassword);
    return ClassOf(window) == "#32770" && edit && !GetDlgItem(window, kBankConfirm) &&
        (GetWindowLongA(edit, GWL_STYLE) & ES_PASSWORD) && !GetDlgItem(window, kLoginOk);
}

bool IsBankWindow(HWND window, void*)
{
    return ClassOf(window) == "#32770" && TextOf(window) == "用户保管箱";
}

bool WriteText(const std::string& path, const std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

HWND AccountPage(HWND dialog)
{
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassOf(child) == "#32770" && GetDlgItem(child, kLoginAccount))
            return child;
    }
    return nullptr;
}

void Press(HWND dialog, int id)
{
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

TEST(LobbyBankTour, CreationLeadsIntoTheWindowAndType1LogsOutAfterLeaving)
{
    const std::string folder = testsupport::NewTempFolder("lobby_bank_tour_");
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(tour::CopyProgramFolder(testsupport::ProgramFolder(), folder));
    ASSERT_TRUE(WriteText(folder + "mirelle_world.txt", kWorld));
    ASSERT_TRUE(WriteText(folder + "favourite.ini",
                          "[20001]\r\nbHasSave=true\r\nbShowLogoutDlg=0\r\nnLogoutType=1\r\n"
                          "nLogoutTime=2\r\n"));

    std::string command = "\"" + folder + "Lobby.exe\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                               folder.c_str(), &startup, &process));
    const DWORD pid = process.dwProcessId;
    auto find = [&](tour::WindowTest test) { return tour::FindProcessWindow(pid, test); };

    HWND login = nullptr;
    ASSERT_TRUE(WaitFor(kStepMs, [&] { return (login = tour::FindLoginDialog(pid)) != nullptr; }));
    HWND page = AccountPage(login);
    HWND account = FindWindowExA(GetDlgItem(page, kLoginAccount), nullptr, "Edit", nullptr);
    ASSERT_TRUE(account);
    SendMessageA(account, EM_SETSEL, 0, -1);
    for (const char* ch = "fresh"; *ch; ++ch)
        SendMessageA(account, WM_CHAR, static_cast<WPARAM>(*ch), 0);
    SendMessageA(GetDlgItem(page, kLoginPassword), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>("fresh123"));
    Press(login, kLoginOk);
    HWND frame = nullptr;
    ASSERT_TRUE(WaitFor(kStepMs, [&] { return (frame = find(&IsMainFrame)) != nullptr; }));

    auto openStrongbox = [&] {
        PostMessageA(frame, WM_COMMAND, MAKEWPARAM(kStrongboxCommand, 0),
                     reinterpret_cast<LPARAM>(GetDlgItem(frame, kCaptionBarId)));
    };
    openStrongbox();
    HWND create = nullptr;
    ASSERT_TRUE(WaitFor(kStepMs, [&] { return (create = find(&IsCreateDialog)) != nullptr; }));
    SendMessageA(GetDlgItem(create, kBankPassword), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("box1234"));
    SendMessageA(GetDlgItem(create, kBankConfirm), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("box1234"));
    Press(create, IDOK);

    // Nothing more is typed: the created password logs in by itself.
    HWND bank = nullptr;
    EXPECT_TRUE(WaitFor(kStepMs, [&] { return (bank = find(&IsBankWindow)) != nullptr; }));
    if (bank) {
        EXPECT_FALSE(find(&IsBankLogin));
        EXPECT_EQ("欢乐豆赠送", [&] {
            char text[64] = {};
            GetDlgItemTextA(bank, 1070, text, sizeof text);
            return std::string(text);
        }());
        RECT rect;
        GetWindowRect(bank, &rect);
        EXPECT_TRUE(tour::SaveScreenPng(
            rect, testsupport::ArtifactFolder() + "lobby_bank_window_" +
                      std::to_string(GetCurrentProcessId()) + ".png"));
        // Leaving: hidden at once, destroyed by the logout 2 s later.
        Press(bank, IDCANCEL);
        EXPECT_TRUE(WaitFor(kStepMs, [&] { return !IsWindowVisible(bank); }));
        EXPECT_TRUE(WaitFor(kStepMs, [&] { return !IsWindow(bank); }));
        // Logged out: the next opening asks for the password (the strongbox
        // exists now, so there is no creation).
        openStrongbox();
        HWND again = nullptr;
        EXPECT_TRUE(WaitFor(kStepMs, [&] { return (again = find(&IsBankLogin)) != nullptr; }));
        EXPECT_FALSE(find(&IsCreateDialog));
        if (again) {
            SendMessageA(GetDlgItem(again, kBankPassword), WM_SETTEXT, 0,
                         reinterpret_cast<LPARAM>("box1234"));
            Press(again, IDOK);
            EXPECT_TRUE(WaitFor(kStepMs, [&] { return find(&IsBankWindow) != nullptr; }));
        }
    }

    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, kStepMs);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    tour::RemoveProgramFolder(folder);
}

}  // namespace
