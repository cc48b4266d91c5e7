// Friends in the real Lobby.exe, driven by window messages from outside:
// demo logs in, double-clicks the splitter's bar to show the game-list
// pane, presses the strip's "好友管理" (the friend window comes up; a
// screenshot of it goes to build/artifacts), and double-clicks
// 斗地主 › 新手房 in the game tree: the room opens with demo first in its
// player list.
#include "tests/lobby/tour.h"

#include "outside/glazel/include/glazel_room_controls.h"
#include "tests/support/unique_name.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr DWORD kStepMs = 30000;
constexpr int kLoginOk = 1035;
constexpr int kLoginAccount = 1079;
constexpr int kLoginPassword = 1022;
constexpr int kCaptionBarId = 1001;
constexpr uint64_t kDemoId = 10001;
// The strip's "好友管理" picture button, in the strip's client area.
constexpr POINT kFriendsButton = {110, 37};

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

// A page of memory in the lobby's process, for the messages whose
// arguments are addresses.
class Remote {
public:
    explicit Remote(HANDLE process) : m_process(process)
    {
        m_at = VirtualAllocEx(process, nullptr, 4096, MEM_COMMIT, PAGE_READWRITE);
    }
    ~Remote()
    {
        if (m_at)
            VirtualFreeEx(m_process, m_at, 0, MEM_RELEASE);
    }
    bool ok() const { return m_at != nullptr; }
    char* at(size_t offset = 0) const { return static_cast<char*>(m_at) + offset; }
    bool Write(size_t offset, const void* data, size_t size) const
    {
        return WriteProcessMemory(m_process, at(offset), data, size, nullptr) != 0;
    }
    bool Read(size_t offset, void* data, size_t size) const
    {
        return ReadProcessMemory(m_process, at(offset), data, size, nullptr) != 0;
    }

private:
    HANDLE m_process;
    void* m_at = nullptr;
};

struct Found {
    DWORD pid;
    std::function<bool(HWND)> accept;
    HWND window;
};

BOOL CALLBACK FoundStep(HWND window, LPARAM param)
{
    auto* f = reinterpret_cast<Found*>(param);
    if (IsWindowVisible(window) && f->accept(window)) {
        f->window = window;
        return FALSE;
    }
    return TRUE;
}

// A visible descendant of `parent` that `accept` takes.
HWND FindChild(HWND parent, const std::function<bool(HWND)>& accept)
{
    Found f = {0, accept, nullptr};
    EnumChildWindows(parent, &FoundStep, reinterpret_cast<LPARAM>(&f));
    return f.window;
}

BOOL CALLBACK TopStep(HWND window, LPARAM param)
{
    auto* f = reinterpret_cast<Found*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == f->pid && IsWindowVisible(window) && f->accept(window)) {
        f->window = window;
        return FALSE;
    }
    return TRUE;
}

HWND FindTop(DWORD pid, const std::function<bool(HWND)>& accept)
{
    Found f = {pid, accept, nullptr};
    EnumWindows(&TopStep, reinterpret_cast<LPARAM>(&f));
    return f.window;
}

std::string TreeText(HWND tree, const Remote& remote, HTREEITEM item)
{
    TVITEMA tv = {};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = remote.at(512);
    tv.cchTextMax = 256;
    char text[256] = {};
    if (!remote.Write(0, &tv, sizeof tv) ||
        !SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(remote.at())) ||
        !remote.Read(512, text, sizeof text - 1))
        return std::string();
    return text;
}

// Whether a tree text shows `name`: the tree adds a load word and online
// counts after it ("新手房 (空闲)(87人)", "斗地主(120人)").
bool NamedAs(const std::string& text, const std::string& name)
{
    return text.compare(0, name.size(), name) == 0 &&
        (text.size() == name.size() || text[name.size()] == ' ' || text[name.size()] == '(');
}

// The room item anywhere below a top level: 斗地主 › (server) › 新手房.
HTREEITEM FindRoomItem(HWND tree, const Remote& remote)
{
    for (HTREEITEM top = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
         top; top = reinterpret_cast<HTREEITEM>(
                  SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(top)))) {
        std::vector<HTREEITEM> stack = {top};
        while (!stack.empty()) {
            HTREEITEM item = stack.back();
            stack.pop_back();
            const std::string text = TreeText(tree, remote, item);
            if (NamedAs(text, "新手房")) {
                HTREEITEM up = reinterpret_cast<HTREEITEM>(
                    SendMessageA(tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(item)));
                HTREEITEM kind = up ? reinterpret_cast<HTREEITEM>(SendMessageA(
                                          tree, TVM_GETNEXTITEM, TVGN_PARENT,
                                          reinterpret_cast<LPARAM>(up)))
                                    : nullptr;
                if ((up && NamedAs(TreeText(tree, remote, up), "斗地主")) ||
                    (kind && NamedAs(TreeText(tree, remote, kind), "斗地主")))
                    return item;
            }
            SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
            for (HTREEITEM child = reinterpret_cast<HTREEITEM>(SendMessageA(
                     tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
                 child; child = reinterpret_cast<HTREEITEM>(SendMessageA(
                            tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child))))
                stack.push_back(child);
        }
    }
    return nullptr;
}

BOOL CALLBACK ClassStep(HWND w, LPARAM p)
{
    *reinterpret_cast<std::string*>(p) += " " + ClassOf(w) + (IsWindowVisible(w) ? "+" : "-");
    return TRUE;
}

BOOL CALLBACK TopTextStep(HWND w, LPARAM p)
{
    auto* all = reinterpret_cast<std::pair<DWORD, std::string>*>(p);
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == all->first && IsWindowVisible(w))
        all->second += " [" + ClassOf(w) + " " + TextOf(w) + "]";
    return TRUE;
}

std::string TopTexts(DWORD pid)
{
    std::pair<DWORD, std::string> all(pid, std::string());
    EnumWindows(&TopTextStep, reinterpret_cast<LPARAM>(&all));
    return all.second;
}

std::string Classes(HWND frame)
{
    std::string all;
    EnumChildWindows(frame, &ClassStep, reinterpret_cast<LPARAM>(&all));
    return all;
}

// The texts of every tree in `frame`, for a failure's message.
std::string TreeTexts(HWND frame, const Remote& remote)
{
    std::string all;
    FindChild(frame, [&](HWND w) {
        if (ClassOf(w) != WC_TREEVIEWA)
            return false;
        all += "[tree]";
        std::vector<HTREEITEM> stack = {reinterpret_cast<HTREEITEM>(
            SendMessageA(w, TVM_GETNEXTITEM, TVGN_ROOT, 0))};
        while (!stack.empty()) {
            HTREEITEM item = stack.back();
            stack.pop_back();
            for (; item; item = reinterpret_cast<HTREEITEM>(SendMessageA(
                             w, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
                all += " " + TreeText(w, remote, item);
                stack.push_back(reinterpret_cast<HTREEITEM>(SendMessageA(
                    w, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item))));
            }
        }
        return false;
    });
    return all;
}

// The player list's row of `id`, -1 when not there.
int ListRow(HWND list, const Remote& remote, uint64_t id)
{
    if (!remote.Write(0, &id, sizeof id))
        return -1;
    return static_cast<int>(SendMessageA(list, SKIN_LCM_FINDPLAYER, 0,
                                         reinterpret_cast<LPARAM>(remote.at())));
}

void Press(HWND dialog, int id)
{
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void Click(HWND window, POINT at)
{
    POINT screen = at;
    ClientToScreen(window, &screen);
    SetCursorPos(screen.x, screen.y);
    PostMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
}

TEST(LobbyFriendsTour, TheFriendWindowOpensFromTheStripAndTheTreeEntersTheRoom)
{
    const std::string folder = testsupport::NewTempFolder("lobby_friends_tour_");
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(tour::CopyProgramFolder(testsupport::ProgramFolder(), folder));
    ASSERT_NE(INVALID_FILE_ATTRIBUTES,
              GetFileAttributesA((folder + "games\\card\\doudizhu\\doudizhu.exe").c_str()));

    std::string command = "\"" + folder + "Lobby.exe\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                               folder.c_str(), &startup, &process));
    const DWORD pid = process.dwProcessId;
    struct Ending {
        PROCESS_INFORMATION& p;
        std::string folder;
        ~Ending()
        {
            TerminateProcess(p.hProcess, 0);
            WaitForSingleObject(p.hProcess, kStepMs);
            CloseHandle(p.hThread);
            CloseHandle(p.hProcess);
            tour::RemoveProgramFolder(folder);
        }
    } ending{process, folder};
    Remote remote(process.hProcess);
    ASSERT_TRUE(remote.ok());

    HWND login = nullptr;
    ASSERT_TRUE(WaitFor(kStepMs, [&] { return (login = tour::FindLoginDialog(pid)) != nullptr; }));
    HWND page = FindChild(login, [](HWND w) {
        return ClassOf(w) == "#32770" && GetDlgItem(w, kLoginAccount) != nullptr;
    });
    ASSERT_TRUE(page);
    HWND account = FindWindowExA(GetDlgItem(page, kLoginAccount), nullptr, "Edit", nullptr);
    ASSERT_TRUE(account);
    SendMessageA(account, EM_SETSEL, 0, -1);
    for (const char* ch = "demo"; *ch; ++ch)
        SendMessageA(account, WM_CHAR, static_cast<WPARAM>(*ch), 0);
    SendMessageA(GetDlgItem(page, kLoginPassword), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>("demo123"));
    Press(login, kLoginOk);
    HWND frame = nullptr;
    ASSERT_TRUE(WaitFor(kStepMs, [&] {
        return (frame = FindTop(pid, [](HWND w) {
                    return TextOf(w) == "Tev游戏大厅" && GetDlgItem(w, kCaptionBarId);
                })) != nullptr;
    }));
    // demo's profile lacks a real name: the security reminder comes up; it
    // is closed here.
    HWND reminder = nullptr;
    if (WaitFor(kStepMs, [&] {
            return (reminder = FindTop(pid, [](HWND w) { return TextOf(w) == "Tev安全中心"; })) !=
                nullptr;
        })) {
        PostMessageA(reminder, WM_CLOSE, 0, 0);
        ASSERT_TRUE(WaitFor(kStepMs, [&] { return !IsWindowVisible(reminder); }));
    }

    // The home page hides the game-list pane: a double click on the
    // splitter's bar at the left edge shows it.
    HWND splitter = FindChild(frame, [](HWND w) { return ClassOf(w) == "GlazelSplitter"; });
    ASSERT_TRUE(splitter);
    RECT bar;
    GetClientRect(splitter, &bar);
    PostMessageA(splitter, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(2, bar.bottom / 2));

    // "好友管理" on the strip shows the friend window (the
    // pane goes when a room is entered; the window stays).
    HWND strip = nullptr;
    ASSERT_TRUE(WaitFor(kStepMs, [&] {
        return (strip = FindChild(frame, [](HWND w) {
                    return ClassOf(w) == "GlazelPersonalInfo";
                })) != nullptr;
    }));
    Click(strip, kFriendsButton);
    HWND friends = nullptr;
    ASSERT_TRUE(WaitFor(kStepMs, [&] {
        return (friends = FindTop(pid, [](HWND w) {
                    return ClassOf(w) == "#32770" && TextOf(w) == "好友管理";
                })) != nullptr;
    }));
    HWND friendTree = FindChild(friends, [](HWND w) { return ClassOf(w) == "LobbyOwnerTree"; });
    ASSERT_TRUE(friendTree);
    RECT shot;
    GetWindowRect(friends, &shot);
    EXPECT_TRUE(tour::SaveScreenPng(shot, testsupport::ArtifactFolder() + "lobby_friends_window_" +
                                              std::to_string(GetCurrentProcessId()) + ".png"));

    // The game tree: double-click 新手房.
    HWND tree = nullptr;
    HTREEITEM room = nullptr;
    ASSERT_TRUE(WaitFor(kStepMs, [&] {
        tree = FindChild(frame, [&](HWND w) {
            return ClassOf(w) == WC_TREEVIEWA && FindRoomItem(w, remote) != nullptr;
        });
        return tree && (room = FindRoomItem(tree, remote)) != nullptr;
    })) << TreeTexts(frame, remote) << Classes(frame);
    SendMessageA(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(room));
    RECT itemRect = {};
    memcpy(&itemRect, &room, sizeof room);
    ASSERT_TRUE(remote.Write(0, &itemRect, sizeof itemRect));
    ASSERT_TRUE(SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(remote.at())));
    ASSERT_TRUE(remote.Read(0, &itemRect, sizeof itemRect));
    // The tree finds the item under the point the double click was queued
    // at, so the cursor is put there first.
    const POINT at = {itemRect.left + 4, (itemRect.top + itemRect.bottom) / 2};
    POINT screen = at;
    ClientToScreen(tree, &screen);
    SetCursorPos(screen.x, screen.y);
    PostMessageA(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    PostMessageA(tree, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    PostMessageA(tree, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    PostMessageA(tree, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));

    HWND list = nullptr;
    ASSERT_TRUE(WaitFor(kStepMs, [&] {
        list = FindChild(frame, [](HWND w) { return ClassOf(w) == GLAZEL_LIST_CLASS; });
        return list != nullptr;
    })) << Classes(frame) << TopTexts(pid) << [&] {
        RECT r;
        GetWindowRect(frame, &r);
        tour::SaveScreenPng(r, testsupport::ArtifactFolder() + "lobby_friends_no_room_" +
                                   std::to_string(GetCurrentProcessId()) + ".png");
        return "";
    }();

    // demo's own row is the list's first.
    EXPECT_EQ(0, ListRow(list, remote, kDemoId));
}

}  // namespace
