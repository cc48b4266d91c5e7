// The strongbox in the real Lobby.exe, driven by window messages from
// outside: an account without a strongbox (from a world file in a copy of
// the program folder) opens "保管箱", creates its strongbox and is in the
// strongbox window without a second password prompt; with logout type 1
// and 2 s in favourite.ini, leaving the window logs the strongbox out
// (the window goes), so the next opening asks for the password again.
// And demo's strongbox at work: withdrawals into a game and deposits back,
// a gift to check confirmed in the confirmation, the gift in both logs.
#include "tests/lobby/tour.h"

#include "outside/glazel/include/glazel_room_controls.h"

#include "tests/support/unique_name.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Both tests start the lobby as a child process and work it from outside: predicates recognise its
// windows by class, caption and control ids, WaitFor polls until one fits, and clicks are posted
// while texts are set and read by sent messages. The first test does this with the plain helpers
// and a few lambdas. The second goes through MoneyTour, which uses RemoteBlock to read tree and
// list texts out of the lobby's own memory. Each test runs on its own folder copy, writes the
// world file before the start, and ends the process before removing the folder.
constexpr DWORD kStepMs = 25000;
constexpr UINT kStrongboxCommand = 1203;
// Serves twice: its presence marks the main frame, and its handle goes along as the sender of the
// frame's commands.
constexpr int kCaptionBarId = 1001;
constexpr int kLoginOk = 1035;
constexpr int kLoginAccount = 1079;
constexpr int kLoginPassword = 1022;
// Same number as kLoginPassword, but in another dialog. An id means something only together with
// its parent window, so the predicates below combine several marks.
constexpr int kBankPassword = 1022;
constexpr int kBankConfirm = 1023;

// There is no "bank" line for fresh, unlike the accounts in kMoneyWorld, so the first opening
// leads to creation. The id 20001 must match the section name written to favourite.ini.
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
    // Zero-filled, so a window that has gone in the meantime gives an empty string and simply
    // fails the comparison.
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

using tour::WaitFor;

// The unused second parameter is there to fit tour::WindowTest, as in the other predicates.
bool IsMainFrame(HWND window, void*)
{
    return TextOf(window) == "Tev游戏大厅" && GetDlgItem(window, kCaptionBarId);
}

// The creation dialog and the strongbox login both have control 1022; only the one for creation
// also has the confirmation field 1023.
bool IsCreateDialog(HWND window, void*)
{
    return ClassOf(window) == "#32770" && TextOf(window) == "Tev游戏" &&
        GetDlgItem(window, kBankConfirm) && GetDlgItem(window, kBankPassword);
}

bool IsBankLogin(HWND window, void*)
{
    // Fetched first because the style test below needs a real handle; the && chain stops before
    // GetWindowLongA when the control is absent.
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
    // Binary mode keeps the "\r\n" in the texts as written; text mode would turn each into
    // "\r\r\n".
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose stands first so that the file is closed even after a short write. Its own result
    // counts too, since buffered bytes may reach the disk only here.
    return std::fclose(file) == 0 && written;
}

// GetDlgItem looks at direct children only, and the account field sits in a page that is itself a
// child dialog, so each child is asked in turn. Null if no page has the field.
HWND AccountPage(HWND dialog)
{
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassOf(child) == "#32770" && GetDlgItem(child, kLoginAccount))
            return child;
    }
    return nullptr;
}

// Posted, not sent: a handler that opens a modal dialog would otherwise hold the test until that
// dialog closes. The click has therefore not been handled on return, and callers must wait for its
// effect.
void Press(HWND dialog, int id)
{
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

TEST(LobbyBankTour, CreationLeadsIntoTheWindowAndType1LogsOutAfterLeaving)
{
    // File names are appended to this directly, so the path has to end in a separator.
    const std::string folder = testsupport::NewTempFolder("lobby_bank_tour_");
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(tour::CopyProgramFolder(testsupport::ProgramFolder(), folder));
    ASSERT_TRUE(WriteText(folder + "mirelle_world.txt", kWorld));
    ASSERT_TRUE(WriteText(folder + "favourite.ini",
                          "[20001]\r\nbHasSave=true\r\nbShowLogoutDlg=0\r\nnLogoutType=1\r\n"
                          "nLogoutTime=2\r\n"));

    // Quoted so that a folder with spaces still reads as one program name. CreateProcessA takes a
    // non-const buffer, hence &command[0] below.
    std::string command = "\"" + folder + "Lobby.exe\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                               folder.c_str(), &startup, &process));
    const DWORD pid = process.dwProcessId;
    // Searches this lobby's windows only, so another lobby running on the same desktop is not
    // picked up.
    auto find = [&](tour::WindowTest test) { return tour::FindProcessWindow(pid, test); };

    HWND login = nullptr;
    ASSERT_TRUE(WaitFor(kStepMs, [&] { return (login = tour::FindLoginDialog(pid)) != nullptr; }));
    HWND page = AccountPage(login);
    // The account control is a container; the characters have to go to the Edit inside it.
    HWND account = FindWindowExA(GetDlgItem(page, kLoginAccount), nullptr, "Edit", nullptr);
    ASSERT_TRUE(account);
    // With everything selected, the first character typed replaces whatever name the field already
    // held.
    SendMessageA(account, EM_SETSEL, 0, -1);
    for (const char* ch = "fresh"; *ch; ++ch)
        SendMessageA(account, WM_CHAR, static_cast<WPARAM>(*ch), 0);
    SendMessageA(GetDlgItem(page, kLoginPassword), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>("fresh123"));
    Press(login, kLoginOk);
    HWND frame = nullptr;
    ASSERT_TRUE(WaitFor(kStepMs, [&] { return (frame = find(&IsMainFrame)) != nullptr; }));

    // Takes frame by reference, so it may be called only once the frame has been found.
    auto openStrongbox = [&] {
        PostMessageA(frame, WM_COMMAND, MAKEWPARAM(kStrongboxCommand, 0),
                     reinterpret_cast<LPARAM>(GetDlgItem(frame, kCaptionBarId)));
    };
    openStrongbox();
    HWND create = nullptr;
    ASSERT_TRUE(WaitFor(kStepMs, [&] { return (create = find(&IsCreateDialog)) != nullptr; }));
    // The system carries WM_SETTEXT's string across processes, so a pointer into this process will
    // do here, unlike for the tree and list messages further down.
    SendMessageA(GetDlgItem(create, kBankPassword), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("box1234"));
    SendMessageA(GetDlgItem(create, kBankConfirm), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("box1234"));
    Press(create, IDOK);

    // Nothing more is typed: the created password logs in by itself.
    HWND bank = nullptr;
    // EXPECT and the if below, not ASSERT: a failure here must still reach the process and folder
    // cleanup at the end.
    EXPECT_TRUE(WaitFor(kStepMs, [&] { return (bank = find(&IsBankWindow)) != nullptr; }));
    if (bank) {
        EXPECT_FALSE(find(&IsBankLogin));
        // The same title as the tree item of the gift page in the second test: the window opens on
        // that page.
        EXPECT_EQ("欢乐豆赠送", [&] {
            char text[64] = {};
            GetDlgItemTextA(bank, 1070, text, sizeof text);
            return std::string(text);
        }());
        RECT rect;
        GetWindowRect(bank, &rect);
        // The process id in the name keeps test processes running side by side from overwriting
        // each other's pictures.
        EXPECT_TRUE(tour::SaveScreenPng(
            rect, testsupport::ArtifactFolder() + "lobby_bank_window_" +
                      std::to_string(GetCurrentProcessId()) + ".png"));
        // Leaving: hidden at once, destroyed by the logout 2 s later.
        Press(bank, IDCANCEL);
        EXPECT_TRUE(WaitFor(kStepMs, [&] { return !IsWindowVisible(bank); }));
        // The wait above also passes for a destroyed window, as IsWindowVisible is false for both;
        // only this one shows that the window is really gone.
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
    // TerminateProcess returns before the process has ended, and Windows does not delete the file
    // of a running program, so the folder can go only after this wait.
    WaitForSingleObject(process.hProcess, kStepMs);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    tour::RemoveProgramFolder(folder);
}

// ---- demo's strongbox at work ----

constexpr UINT kLoginCommand = 1200;
constexpr int kBankTree = 1067;
// On the strongbox's game page 1010 is the "刷新" button; the two live in different windows.
constexpr int kProgressText = 1010;  // the progress box's text

// demo and check without the identity step (that step has its own tests),
// with their strongboxes and two games.
const char kMoneyWorld[] =
    "login 127.0.0.1 6000 登录服务器一\r\n"
    "account demo 10001 demo123 ok 快乐玩家 50000\r\n"
    "account check 10002 check123 ok 谨慎玩家 12000\r\n"
    "bank demo demobank 200000\r\n"
    "bank check checkbank 8000\r\n"
    "category 1 牌类游戏\r\n"
    "kind 101 1 斗地主 games\\card\\doudizhu\\doudizhu.exe 0\r\n"
    "kind 102 1 升级 games\\card\\shengji\\shengji.exe 0\r\n"
    "server 1011 101 斗地主一区 127.0.0.1 7101 1\r\n"
    "server 1021 102 升级一区 127.0.0.1 7201 1\r\n"
    "room 10111 1011 新手房 300 60 3 beans 87 底分100欢乐豆\r\n"
    "room 10211 1021 新手房 300 60 4 beans 87 底分100欢乐豆\r\n"
    "refresh 30000\r\n"
    "page home pages\\home.html\r\n"
    "page caption pages\\caption.html\r\n"
    "page logout pages\\logout.html\r\n";

// A control's text as the control itself answers it (GetWindowText does
// not ask controls of another process).
std::string ItemText(HWND dialog, int id)
{
    char text[256] = {};
    // WM_GETTEXT is carried across processes by the system. If the control is missing, the zeroed
    // buffer stays and the result is empty.
    SendMessageA(GetDlgItem(dialog, id), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

// The strongbox window's page holding the control.
HWND PageWith(HWND bank, int id)
{
    // Hidden pages are walked too, so a page is found before it is ever shown, provided it has
    // been created.
    for (HWND child = GetWindow(bank, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassOf(child) == "#32770" && GetDlgItem(child, id))
            return child;
    }
    return nullptr;
}

// The texts of a window's static controls, one after the other.
std::string StaticTexts(HWND window)
{
    std::string text;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassOf(child) == "Static")
            text += TextOf(child);
    }
    return text;
}

// A message box of the lobby: its caption, an OK button, no edit and not
// the progress box.
bool IsMessageBox(HWND window, void*)
{
    // Other dialogs share this class and caption. The edit test keeps out the creation dialog, and
    // the last one a progress box that may be up while an operation runs.
    return ClassOf(window) == "#32770" && TextOf(window) == "Tev游戏" && GetDlgItem(window, IDOK) &&
        !FindWindowExA(window, nullptr, "Edit", nullptr) && !GetDlgItem(window, kProgressText);
}

bool IsConfirmation(HWND window, void*)
{
    return ClassOf(window) == "#32770" && TextOf(window) == "Tev游戏" &&
        GetDlgItem(window, 1129) != nullptr;
}

// Drives one lobby, known by its process id; the process handle stays with the test. The methods
// don't assert when a window fails to appear: they return null or a placeholder text after the
// time limit, and the test decides whether to go on.
class MoneyTour {
public:
    explicit MoneyTour(DWORD pid) : m_pid(pid) { }

    HWND Find(tour::WindowTest test) const { return tour::FindProcessWindow(m_pid, test); }
    HWND WaitWindow(tour::WindowTest test) const
    {
        HWND found = nullptr;
        WaitFor(kStepMs, [&] { return (found = Find(test)) != nullptr; });
        return found;
    }
    // The text of the next message box, which is then closed.
    std::string TakeMessage() const
    {
        HWND box = WaitWindow(&IsMessageBox);
        if (!box)
            return "(no message)";
        std::string text = StaticTexts(box);
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        // Waits until the box is gone; otherwise the next TakeMessage could find this same box and
        // return its old text.
        WaitFor(kStepMs, [&] { return !IsWindow(box); });
        return text;
    }
    // Logs in through the login dialog up now; the frame, or null.
    HWND LogIn(const char* name, const char* password) const
    {
        HWND login = nullptr;
        if (!WaitFor(kStepMs, [&] { return (login = tour::FindLoginDialog(m_pid)) != nullptr; }))
            return nullptr;
        HWND page = AccountPage(login);
        HWND account = FindWindowExA(GetDlgItem(page, kLoginAccount), nullptr, "Edit", nullptr);
        if (!account)
            return nullptr;
        SendMessageA(account, EM_SETSEL, 0, -1);
        // The dialog may come up with the previous name, as when check logs in after demo, so the
        // field is emptied before typing.
        SendMessageA(account, WM_CLEAR, 0, 0);
        for (const char* ch = name; *ch; ++ch)
            SendMessageA(account, WM_CHAR, static_cast<WPARAM>(*ch), 0);
        SendMessageA(GetDlgItem(page, kLoginPassword), WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>(password));
        Press(login, kLoginOk);
        HWND frame = nullptr;
        WaitFor(kStepMs, [&] {
            // At a second login a main frame may exist already, so finding one proves nothing by
            // itself; the login dialog must have gone as well.
            return !IsWindow(login) && (frame = Find(&IsMainFrame)) != nullptr;
        });
        return frame;
    }
    // Opens "保管箱" and logs in to the strongbox; the strongbox window.
    HWND OpenStrongbox(HWND frame, const char* password) const
    {
        PostMessageA(frame, WM_COMMAND, MAKEWPARAM(kStrongboxCommand, 0),
                     reinterpret_cast<LPARAM>(GetDlgItem(frame, kCaptionBarId)));
        // Expects the password prompt. An account without a strongbox gets the creation dialog
        // instead, and this ends in null after the time limit.
        HWND login = WaitWindow(&IsBankLogin);
        if (!login)
            return nullptr;
        SendMessageA(GetDlgItem(login, kBankPassword), WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>(password));
        Press(login, IDOK);
        return WaitWindow(&IsBankWindow);
    }
    // Selects the tree item of that text; its page, found by a control.
    static HWND ShowPage(HWND bank, const char* text, int pageControl)
    {
        HWND tree = GetDlgItem(bank, kBankTree);
        // Item handles travel as plain values, so the tree macros work across processes; only an
        // item's text needs a buffer in the lobby.
        HTREEITEM item = TreeView_GetRoot(tree);
        // Walks the top-level items only, at most five, which covers the five pages this test
        // opens. A sixth page would need a higher limit.
        for (int i = 0; item && i < 5; ++i) {
            // Looked up before the selection and not again, so the page must already exist as a
            // hidden child.
            HWND page = PageWith(bank, pageControl);
            if (ItemTextOf(tree, item) == text) {
                TreeView_SelectItem(tree, item);
                WaitFor(kStepMs, [&] { return page && IsWindowVisible(page); });
                return page;
            }
            item = TreeView_GetNextSibling(tree, item);
        }
        return nullptr;
    }
    void Save(HWND window, const char* name) const
    {
        // Gives the window time to finish painting; the picture is taken from the screen, not from
        // the window.
        Sleep(300);
        RECT rect;
        GetWindowRect(window, &rect);
        EXPECT_TRUE(tour::SaveScreenPng(rect, testsupport::ArtifactFolder() + "lobby_bank_" + name +
                                                  "_" + std::to_string(GetCurrentProcessId()) +
                                                  ".png"))
            << name;
    }
    // The texts of a list row's five columns, read in the lobby's memory.
    std::vector<std::string> Row(HWND list, int row) const;

private:
    static std::string ItemTextOf(HWND tree, HTREEITEM item);

    DWORD m_pid;
};

// The tree's and the list's texts live in the lobby: asked for through a
// buffer there.
template <class Record>
class RemoteBlock {
public:
    // One allocation holds the record and, right behind it, `extra` bytes for the text. If opening
    // the process or allocating fails, m_base stays null and Ok() is false. Records contain
    // pointers, so test and lobby must have the same bitness.
    RemoteBlock(DWORD pid, size_t extra)
        : m_process(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE,
                                pid)),
          m_size(sizeof(Record) + extra)
    {
        if (m_process)
            m_base = static_cast<char*>(
                VirtualAllocEx(m_process, nullptr, m_size, MEM_COMMIT, PAGE_READWRITE));
    }
    ~RemoteBlock()
    {
        // Freed before the handle is closed, because VirtualFreeEx needs it. MEM_RELEASE requires
        // a size of 0 and frees the whole allocation.
        if (m_base)
            VirtualFreeEx(m_process, m_base, 0, MEM_RELEASE);
        if (m_process)
            CloseHandle(m_process);
    }
    bool Ok() const { return m_base != nullptr; }
    // An address in the lobby: to be passed in messages or to ReadProcessMemory, never
    // dereferenced here.
    char* Text() const { return m_base + sizeof(Record); }
    Record* At() const { return reinterpret_cast<Record*>(m_base); }
    bool Put(const Record& record) const
    {
        // Clears the whole block first, text included. Row reuses one block for five columns, and
        // a cell that gets no answer must read as empty, not as the cell before it.
        std::vector<char> zero(m_size, 0);
        return WriteProcessMemory(m_process, m_base, zero.data(), m_size, nullptr) &&
            WriteProcessMemory(m_process, m_base, &record, sizeof record, nullptr);
    }
    std::string ReadText() const
    {
        // One byte larger than the remote text area and zeroed, so the text is terminated even
        // when the lobby fills the area: 64 bytes are read into 65.
        std::vector<char> text(m_size - sizeof(Record) + 1, 0);
        ReadProcessMemory(m_process, Text(), text.data(), text.size() - 1, nullptr);
        return text.data();
    }

private:
    HANDLE m_process;
    size_t m_size;
    char* m_base = nullptr;
};

std::string MoneyTour::ItemTextOf(HWND tree, HTREEITEM item)
{
    DWORD pid = 0;
    // A static method has no m_pid, so the process is taken from the tree window itself.
    GetWindowThreadProcessId(tree, &pid);
    RemoteBlock<TVITEMA> block(pid, 64);
    if (!block.Ok())
        return std::string();
    TVITEMA record = {};
    record.mask = TVIF_TEXT;
    record.hItem = item;
    // Must point into the lobby: the system does not translate pointers inside TVM_GETITEMA's
    // record, and the tree writes the text from its own process.
    record.pszText = block.Text();
    record.cchTextMax = 64;
    // Any failure gives an empty string, which ShowPage treats as an item that doesn't match.
    if (!block.Put(record) ||
        !SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(block.At())))
        return std::string();
    return block.ReadText();
}

std::vector<std::string> MoneyTour::Row(HWND list, int row) const
{
    std::vector<std::string> cells;
    RemoteBlock<SKIN_LIST_CELL> block(m_pid, 128);
    // Gives five cells, or none if the block could not be set up; callers check the size before
    // using an index.
    for (int column = 0; block.Ok() && column < 5; ++column) {
        SKIN_LIST_CELL cell = {column, block.Text(), 128};
        block.Put(cell);
        SendMessageA(list, SKIN_LCM_GETCELLTEXT, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(block.At()));
        cells.push_back(block.ReadText());
    }
    return cells;
}

TEST(LobbyBankTour, DemoMovesBeansThroughAGameAndGivesToCheckWhoSeesIt)
{
    const std::string folder = testsupport::NewTempFolder("lobby_bank_money_");
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(tour::CopyProgramFolder(testsupport::ProgramFolder(), folder));
    ASSERT_TRUE(WriteText(folder + "mirelle_world.txt", kMoneyWorld));
    std::string command = "\"" + folder + "Lobby.exe\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                               folder.c_str(), &startup, &process));
    MoneyTour t(process.dwProcessId);

    // A failed ASSERT returns only from the function it stands in. Inside this lambda it skips the
    // remaining steps, and the cleanup after the call still runs.
    [&] {
        HWND frame = t.LogIn("demo", "demo123");
        ASSERT_TRUE(frame);
        HWND bank = t.OpenStrongbox(frame, "demobank");
        ASSERT_TRUE(bank);

        // The gift page comes first and reads the balance by itself.
        HWND send = PageWith(bank, 1058);
        ASSERT_TRUE(send);
        // The balance arrives after the window shows, so it is polled; 200000 is the amount on
        // demo's bank line.
        EXPECT_TRUE(WaitFor(kStepMs, [&] { return ItemText(send, 1020) == "200000"; }))
            << ItemText(send, 1020);
        t.Save(bank, "send");

        // Withdrawn into the first game, 斗地主: the platform's new amounts,
        // the same again when read afresh.
        HWND exchange = MoneyTour::ShowPage(bank, "游戏存取", 1015);
        ASSERT_TRUE(exchange);
        EXPECT_TRUE(WaitFor(kStepMs, [&] { return ItemText(exchange, 1017) == "50000"; }));
        // Control 1015 shows the strongbox and 1017 the game side, which starts with the 50000 of
        // demo's account line.
        EXPECT_EQ("200000", ItemText(exchange, 1015));
        SendMessageA(GetDlgItem(exchange, 1020), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("3000"));
        t.Save(bank, "exchange");
        Press(exchange, 1009);
        EXPECT_EQ("操作成功。", t.TakeMessage());
        // Read without waiting, since the message comes after the amounts are set: 200000 - 3000 =
        // 197000 here and 50000 + 3000 = 53000 in the game.
        EXPECT_EQ("197000", ItemText(exchange, 1015));
        EXPECT_EQ("53000", ItemText(exchange, 1017));
        // "刷新" says nothing when it succeeds: sent, it has ended on return.
        SendMessageA(exchange, WM_COMMAND, MAKEWPARAM(1010, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(exchange, 1010)));
        EXPECT_EQ("197000", ItemText(exchange, 1015));
        EXPECT_EQ("53000", ItemText(exchange, 1017));
        // Deposited back.
        SendMessageA(GetDlgItem(exchange, 1020), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("3000"));
        // On this page 1008 deposits and 1009 withdraws; on the gift page 1008 sends the gift.
        Press(exchange, 1008);
        EXPECT_EQ("操作成功。", t.TakeMessage());
        EXPECT_EQ("200000", ItemText(exchange, 1015));
        EXPECT_EQ("50000", ItemText(exchange, 1017));

        // A gift to check, confirmed.
        send = MoneyTour::ShowPage(bank, "欢乐豆赠送", 1058);
        ASSERT_TRUE(send);
        // On the gift page 1022 takes the recipient and 1023 the amount, though the same numbers
        // are password fields in the strongbox dialogs.
        SendMessageA(GetDlgItem(send, 1022), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("check"));
        SendMessageA(GetDlgItem(send, 1023), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("1500"));
        Press(send, 1008);
        HWND confirm = t.WaitWindow(&IsConfirmation);
        ASSERT_TRUE(confirm);
        EXPECT_EQ("check", ItemText(confirm, 1022));
        // Only the name was typed. The id comes from check's account line, so the recipient has
        // been looked up by now.
        EXPECT_EQ("10002", ItemText(confirm, 1074));
        EXPECT_EQ("1500", ItemText(confirm, 1129));
        t.Save(confirm, "confirmation");
        Press(confirm, IDOK);
        EXPECT_EQ("赠送成功。", t.TakeMessage());
        // 200000 after the deposit, less the gift of 1500.
        EXPECT_EQ("198500", ItemText(send, 1020));

        // demo's log: the gift sent, first.
        HWND log = MoneyTour::ShowPage(bank, "赠送日志", 1125);
        ASSERT_TRUE(log);
        Press(log, 1012);
        EXPECT_TRUE(WaitFor(kStepMs, [&] { return ItemText(log, 1125) == "第1/1页"; }))
            << ItemText(log, 1125);
        EXPECT_EQ((std::vector<std::string>{"check", "送出", "1500"}),
                  [&] {
                      // Only columns 1 to 3 are compared, leaving out the first and the last. If
                      // the row does not have five cells, all that was read is returned, so the
                      // failure prints it.
                      auto cells = t.Row(GetDlgItem(log, 1001), 0);
                      return cells.size() == 5 ? std::vector<std::string>(cells.begin() + 1,
                                                                          cells.begin() + 4)
                                               : cells;
                  }());
        t.Save(bank, "log");
        // These two pages are only opened and pictured; nothing on them is changed.
        ASSERT_TRUE(MoneyTour::ShowPage(bank, "密码修改", 1024));
        t.Save(bank, "password");
        ASSERT_TRUE(MoneyTour::ShowPage(bank, "选项", 1076));
        t.Save(bank, "options");

        // check, in the same platform: the gift received.
        PostMessageA(frame, WM_COMMAND, MAKEWPARAM(kLoginCommand, 0),
                     reinterpret_cast<LPARAM>(GetDlgItem(frame, kCaptionBarId)));
        frame = t.LogIn("check", "check123");
        ASSERT_TRUE(frame);
        // demo's window must be gone first, or the search for a strongbox window in OpenStrongbox
        // could return it instead of check's.
        EXPECT_TRUE(WaitFor(kStepMs, [&] { return !IsWindow(bank); }));
        bank = t.OpenStrongbox(frame, "checkbank");
        ASSERT_TRUE(bank);
        send = PageWith(bank, 1058);
        ASSERT_TRUE(send);
        // check's 8000 from the world file plus the gift of 1500.
        EXPECT_TRUE(WaitFor(kStepMs, [&] { return ItemText(send, 1020) == "9500"; }))
            << ItemText(send, 1020);
        log = MoneyTour::ShowPage(bank, "赠送日志", 1125);
        ASSERT_TRUE(log);
        Press(log, 1012);
        EXPECT_TRUE(WaitFor(kStepMs, [&] { return ItemText(log, 1125) == "第1/1页"; }));
        auto cells = t.Row(GetDlgItem(log, 1001), 0);
        // ASSERT, because the lines below index into the row.
        ASSERT_EQ(5u, cells.size());
        EXPECT_EQ("demo", cells[1]);
        EXPECT_EQ("收到", cells[2]);
        EXPECT_EQ("1500", cells[3]);
        t.Save(bank, "log_received");
    }();

    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, kStepMs);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    tour::RemoveProgramFolder(folder);
}

}  // namespace
