// The skin manager on the real skin engine, with two themes of a program
// folder of its own, driven from another thread through window messages as
// a user drives it; what it asks of the main window is recorded by a host
// beside the engine's call log.
#include "shell/skin_change_dlg.h"

#include "outside/glazel/include/glazel_test.h"
#include "shell/lobby_message.h"
#include "shell/skin_engine.h"
#include "tests/shell/skin_theme_fixture.h"
#include "tests/support/unique_name.h"
#include "tests/support/wait.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Registered during static initialisation, before the tests run; GoogleTest then owns the
// environment. Its engine is shared by the tests, so SetUp has to put the theme back each time.
const auto* g_theme = ::testing::AddGlobalTestEnvironment(new CControlsThemeEnvironment);

// Returns the engine's log entries from index `first` on. A test notes EngineCallCount before it
// acts and passes it here afterwards, so it sees just the calls made in between. If the log
// functions cannot be found, the test fails and the list is empty.
std::vector<GLZT_CALL> EngineCallsSince(uint32_t first)
{
    HMODULE glazel = GetModuleHandleA("Glazel.dll");
    auto count = reinterpret_cast<PFN_GLZT_GetCallCount>(
        reinterpret_cast<void*>(GetProcAddress(glazel, "GLZT_GetCallCount")));
    auto get = reinterpret_cast<PFN_GLZT_GetCall>(
        reinterpret_cast<void*>(GetProcAddress(glazel, "GLZT_GetCall")));
    std::vector<GLZT_CALL> calls;
    if (!count || !get) {
        ADD_FAILURE() << "Glazel.dll has no call log";
        return calls;
    }
    for (uint32_t i = first; i < count(); ++i) {
        GLZT_CALL call = {};
        if (get(i, &call))
            calls.push_back(call);
    }
    return calls;
}

// Gives 0 when there is no call log and leaves it to EngineCallsSince to report that as a failure.
uint32_t EngineCallCount()
{
    auto count = reinterpret_cast<PFN_GLZT_GetCallCount>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("Glazel.dll"), "GLZT_GetCallCount")));
    return count ? count() : 0;
}

std::vector<uint32_t> Ordinals(const std::vector<GLZT_CALL>& calls)
{
    std::vector<uint32_t> out;
    for (const GLZT_CALL& call : calls)
        out.push_back(call.ordinal);
    return out;
}

// Replaces a file that already exists, which one test uses to spoil a theme. Binary mode writes
// the newlines unchanged. The assertion leaves only this helper, not the calling test.
void WriteFile(const std::string& path, const std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, file) << path;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

// Changes the letters a to z only, which is enough to make a path differ in case from the one in
// the list.
std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// What the dialog asks of the main window, in order, each with the length
// of the engine's call log at that moment.
class TestHost : public CSkinChangeHost {
public:
    // The log length places a host event between engine calls. `dialogResult` is filled in for
    // minimising only and is 0 in the other events.
    struct Event {
        std::string what;
        uint32_t engineCalls;
        int dialogResult;
    };
    CString stored;
    std::vector<Event> events;
    CSkinChangeDlg* dialog = nullptr;

    // Serves both directions: without `save` it hands out the stored path, with it the new path is
    // recorded and kept. Reads leave no event, so an empty list means that nothing was stored,
    // minimised or restored.
    void GetSkinFile(BOOL save, CString& path) override
    {
        if (!save) {
            path = stored;
            return;
        }
        events.push_back({std::string("store ") + path.GetString(), EngineCallCount(), 0});
        stored = path;
    }
    // Reads the dialog's result at this moment, which shows whether the dialog had already ended.
    // Run sets `dialog` before the dialog opens, as this call needs it.
    int MinimizeWindow(RECT*) override
    {
        events.push_back({"minimise", EngineCallCount(), dialog->GetEndResult()});
        return 1;
    }
    int RestoreWindow() override
    {
        events.push_back({"restore", EngineCallCount(), 0});
        return 1;
    }
};

std::vector<std::string> g_boxes;
int RecordBox(HWND, const char* text, const char*, UINT)
{
    g_boxes.push_back(text);
    return IDOK;
}

// The dialog's window as the driver thread reaches it.
class Driver {
public:
    // The methods send their messages from the driver thread and wait for the dialog's thread to
    // handle them, so a result can be read as soon as a method returns.
    explicit Driver(HWND dialog) : m_dialog(dialog) { }
    HWND Tree() const { return GetDlgItem(m_dialog, 1067); }
    // The tree view copies the text into this buffer. The plain pointer works because both threads
    // share one process.
    std::string ItemText(HTREEITEM item) const
    {
        char text[256] = {};
        TVITEMA tv = {};
        tv.mask = TVIF_TEXT;
        tv.hItem = item;
        tv.pszText = text;
        tv.cchTextMax = sizeof text;
        SendMessageA(Tree(), TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
        return text;
    }
    // Walks the top level only, in display order; child items would not be listed.
    std::vector<std::string> Items() const
    {
        std::vector<std::string> items;
        for (auto item = TreeView_GetRoot(Tree()); item; item = TreeView_GetNextSibling(Tree(), item))
            items.push_back(ItemText(item));
        return items;
    }
    std::string Selected() const
    {
        HTREEITEM item = TreeView_GetSelection(Tree());
        return item ? ItemText(item) : std::string();
    }
    // Selecting through the tree view makes it notify the dialog, as a user's choice would. A
    // theme that is not listed fails the test and leaves the selection as it was.
    void Select(const std::string& text) const
    {
        for (auto item = TreeView_GetRoot(Tree()); item; item = TreeView_GetNextSibling(Tree(), item))
            if (ItemText(item) == text) {
                TreeView_SelectItem(Tree(), item);
                return;
            }
        ADD_FAILURE() << "no theme " << text;
    }
    std::string GroupText() const
    {
        char text[256] = {};
        GetDlgItemTextA(m_dialog, 1068, text, sizeof text);
        return text;
    }
    // BM_CLICK is sent, so this returns only after the dialog has handled the button. After
    // pressing apply, the theme change is finished and can be checked at once.
    void Press(int id) const { SendMessageA(GetDlgItem(m_dialog, id), BM_CLICK, 0, 0); }
    bool Open() const { return IsWindow(m_dialog) && IsWindowVisible(m_dialog); }

private:
    HWND m_dialog;
};

class SkinChangeDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The dialogs run on the test's own thread; the driver thread only sends messages to them.
        g_skinListeners.SetUiThreadId(GetCurrentThreadId());
        m_folder = testsupport::NewTempFolder("skin_change");
        ASSERT_FALSE(m_folder.empty());
        std::string themes = m_folder + "SkinTheme";
        CreateDirectoryA(themes.c_str(), nullptr);
        alpha = themes + "\\alpha\\Skin.xml";
        beta = themes + "\\beta\\Skin.xml";
        CreateDirectoryA((themes + "\\alpha").c_str(), nullptr);
        CreateDirectoryA((themes + "\\beta").c_str(), nullptr);
        // The keys in any case: the dialog reads them without regard to it.
        WriteFile(alpha, "<theme name=\"甲主题\">\n"
                         "<section key=\"SkinChangeDlg\" "
                         "attributes=\"BKCLR:102030|treeborderclr:405060\"/>\n</theme>\n");
        WriteFile(beta, "<theme name=\"乙主题\">\n"
                        "<section key=\"SkinChangeDlg\" "
                        "attributes=\"bkClr:A0B0C0|treeBorderClr:C0D0E0\"/>\n</theme>\n");
        // The lobby runs the stored theme, alpha.
        CSkinEngine& engine = CControlsThemeEnvironment::Engine();
        // An earlier test may have left another theme running in the shared engine. Loading alone
        // is not enough, the theme must also be applied. Both calls come before a test notes the
        // log length, so they never appear in its list.
        ASSERT_TRUE(engine.SkinEngineLoadTheme(engine.GetHandle(), alpha.c_str()));
        ASSERT_TRUE(engine.SkinEngineApplyTheme(engine.GetHandle()));
        host.stored = alpha.c_str();
        m_previousBox = SetLobbyMessageBox(&RecordBox);
        g_boxes.clear();
    }
    void TearDown() override
    {
        SetLobbyMessageBox(m_previousBox);
        testsupport::RemoveFolderTree(m_folder);
    }

    // Opens the dialog; `drive` runs on another thread once it is shown.
    INT_PTR Run(CSkinChangeDlg& dialog, const std::function<void(Driver&)>& drive)
    {
        // DoModal blocks this thread, so the dialog is driven from a second one. The handle is
        // cleared first, or the driver could pick up the window of an earlier run. `drive` must
        // close the dialog, otherwise DoModal does not return.
        s_window = nullptr;
        // The hook is a plain function without captures, so it passes the window on through a
        // static member.
        CDialog::SetModalHook([](CDialog* shown, void*) { s_window = shown->m_hWnd; }, nullptr);
        dialog.SetHost(&host);
        dialog.SetProgramFolder(m_folder);
        host.dialog = &dialog;
        // Started before DoModal, while there is no window yet. It waits until the hook has stored
        // the handle and the window is visible.
        std::thread driver([&] {
            if (!testsupport::WaitUntil([] {
                    return s_window.load() != nullptr && IsWindowVisible(s_window.load());
                })) {
                ADD_FAILURE() << "the skin manager did not come up";
                return;
            }
            Driver handle(s_window.load());
            drive(handle);
        });
        INT_PTR result = dialog.DoModal();
        // Joined before returning, so the values `drive` wrote into the test's locals are complete
        // when the test reads them.
        driver.join();
        CDialog::SetModalHook(nullptr, nullptr);
        return result;
    }

    std::string RunningAttributes()
    {
        CSkinEngine& engine = CControlsThemeEnvironment::Engine();
        char buffer[512] = {};
        SKIN_TEXT text = {buffer, sizeof buffer};
        engine.SkinEngineGetAttributes(engine.GetHandle(), "SkinChangeDlg", &text);
        return buffer;
    }

    // Atomic because the dialog's thread writes it while the driver thread polls it.
    static inline std::atomic<HWND> s_window{nullptr};
    std::string m_folder;
    std::string alpha;
    std::string beta;
    TestHost host;
    LobbyMessageBoxFn m_previousBox = nullptr;
};

TEST_F(SkinChangeDlgTest, ListsTheThemesAndKnowsTheStoredOneWithoutRegardToCase)
{
    // The stored path is in capitals while the list is built from the folder's own names, so only
    // a comparison that ignores case finds alpha.
    host.stored = Upper(alpha).c_str();
    uint32_t before = EngineCallCount();
    CSkinChangeDlg dialog;
    std::vector<std::string> items;
    std::string selected, group;
    INT_PTR result = Run(dialog, [&](Driver& d) {
        items = d.Items();
        selected = d.Selected();
        group = d.GroupText();
        // Applying the running theme does nothing, not even minimising.
        d.Press(3);
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_EQ((std::vector<std::string>{"甲主题", "乙主题"}), items);
    EXPECT_EQ("甲主题", selected);
    EXPECT_EQ("甲主题", group);
    EXPECT_TRUE(host.events.empty());
    // Not even opening the dialog and listing the themes adds an entry to the log.
    EXPECT_TRUE(EngineCallsSince(before).empty());
    // The theme's colours, read with keys in other cases.
    EXPECT_EQ(RGB(0x10, 0x20, 0x30), dialog.GetBackgroundColour());
    // The digits are read as red, green, blue: 405060 gives red 40, green 50 and blue 60, in
    // hexadecimal.
    EXPECT_EQ(RGB(0x40, 0x50, 0x60), dialog.GetTreeBorderColour());
}

TEST_F(SkinChangeDlgTest, ApplyMinimisesPreparesLoadsAppliesRestoresThenStores)
{
    uint32_t before = EngineCallCount();
    CSkinChangeDlg dialog;
    bool openAfterApply = false;
    std::string group;
    INT_PTR result = Run(dialog, [&](Driver& d) {
        d.Select("乙主题");
        group = d.GroupText();
        d.Press(3);
        openAfterApply = d.Open();
        // The new theme is now the current one: applying again does nothing.
        d.Press(3);
        d.Press(IDOK);
    });
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ("乙主题", group);
    EXPECT_TRUE(openAfterApply);
    std::vector<GLZT_CALL> calls = EngineCallsSince(before);
    // Ordinal 8 prepares, 2 loads and 7 applies. There are three calls although apply was pressed
    // twice and OK once, because beta was already current after the first press.
    ASSERT_EQ((std::vector<uint32_t>{8, 2, 7}), Ordinals(calls));
    EXPECT_STREQ(beta.c_str(), calls[1].path);
    EXPECT_EQ(1u, calls[1].result);
    ASSERT_EQ(3u, host.events.size());
    EXPECT_EQ("minimise", host.events[0].what);
    // The log had not grown when the window was minimised, so that came before the engine's first
    // call. At the restore it had grown by three, so all of them were done.
    EXPECT_EQ(before, host.events[0].engineCalls);
    EXPECT_EQ("restore", host.events[1].what);
    EXPECT_EQ(before + 3, host.events[1].engineCalls);
    EXPECT_EQ("store " + beta, host.events[2].what);
    // The dialog takes over the new theme's colours too, not just the main window.
    EXPECT_EQ(RGB(0xA0, 0xB0, 0xC0), dialog.GetBackgroundColour());

    // Opened again, the stored theme is the current one.
    std::string selected;
    // The same dialog object runs a second time and reads the path that the host kept from the
    // store call.
    Run(dialog, [&](Driver& d) {
        selected = d.Selected();
        d.Press(IDCANCEL);
    });
    EXPECT_EQ("乙主题", selected);
}

TEST_F(SkinChangeDlgTest, OkEndsTheDialogThenApplies)
{
    uint32_t before = EngineCallCount();
    CSkinChangeDlg dialog;
    INT_PTR result = Run(dialog, [&](Driver& d) {
        d.Select("乙主题");
        d.Press(IDOK);
    });
    EXPECT_EQ(IDOK, result);
    // OK with a changed selection leads to the same three calls as the apply button.
    EXPECT_EQ((std::vector<uint32_t>{8, 2, 7}), Ordinals(EngineCallsSince(before)));
    ASSERT_EQ(3u, host.events.size());
    // Already ended with OK when the main window was minimised.
    EXPECT_EQ(IDOK, host.events[0].dialogResult);
    EXPECT_EQ("store " + beta, host.events[2].what);
}

TEST_F(SkinChangeDlgTest, CancelLeavesTheThemeAndTheStoreAlone)
{
    uint32_t before = EngineCallCount();
    CSkinChangeDlg dialog;
    INT_PTR result = Run(dialog, [&](Driver& d) {
        d.Select("乙主题");
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, result);
    // Selecting a theme is only a choice in the list; the engine hears nothing until apply or OK.
    EXPECT_TRUE(EngineCallsSince(before).empty());
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(std::string(alpha), host.stored.GetString());
}

// A theme that no longer loads is not stored: the running theme is loaded
// again and applied, and the user is told.
TEST_F(SkinChangeDlgTest, AThemeThatFailsToLoadIsNotStored)
{
    uint32_t before = EngineCallCount();
    CSkinChangeDlg dialog;
    bool openAfterApply = false;
    INT_PTR result = Run(dialog, [&](Driver& d) {
        d.Select("乙主题");
        // The theme's file is spoilt after the list was read.
        WriteFile(beta, "not a theme");
        d.Press(3);
        openAfterApply = d.Open();
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_TRUE(openAfterApply);
    std::vector<GLZT_CALL> calls = EngineCallsSince(before);
    // The second 2 loads alpha again after beta's load returned 0. Preparing is not repeated, and
    // the final 7 applies the reloaded alpha.
    ASSERT_EQ((std::vector<uint32_t>{8, 2, 2, 7}), Ordinals(calls));
    EXPECT_STREQ(beta.c_str(), calls[1].path);
    EXPECT_EQ(0u, calls[1].result);
    EXPECT_STREQ(alpha.c_str(), calls[2].path);
    EXPECT_EQ(1u, calls[2].result);
    EXPECT_EQ(1u, calls[3].result);
    // The main window is restored although the load failed, and there is no third event, so
    // nothing was stored.
    ASSERT_EQ(2u, host.events.size());
    EXPECT_EQ("minimise", host.events[0].what);
    EXPECT_EQ("restore", host.events[1].what);
    EXPECT_EQ(std::string(alpha), host.stored.GetString());
    EXPECT_EQ("BKCLR:102030|treeborderclr:405060", RunningAttributes());
    ASSERT_EQ(1u, g_boxes.size());
    // The message names the theme as the list shows it. That name was read before the file was
    // spoilt.
    EXPECT_NE(std::string::npos, g_boxes[0].find("乙主题")) << g_boxes[0];
}

// No listed theme is the running one; the tree view, given the focus
// without a selection, selects its first item itself, and that theme is
// then applied like any other.
TEST_F(SkinChangeDlgTest, AStoredThemeNotListedIsNotMarkedCurrent)
{
    host.stored = (m_folder + "SkinTheme\\gone\\Skin.xml").c_str();
    uint32_t before = EngineCallCount();
    CSkinChangeDlg dialog;
    std::string selected;
    // Starts as some address that is not null, so a null afterwards must come from the read inside
    // the driver.
    const void* current = &dialog;
    Run(dialog, [&](Driver& d) {
        selected = d.Selected();
        // Read before apply is pressed, because applying makes the selected theme the current one.
        current = dialog.GetCurrentTheme();
        d.Press(3);
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(nullptr, current);
    EXPECT_EQ("甲主题", selected);
    // With no current theme, even alpha, which the engine is already running, counts as a change
    // and goes through the full sequence.
    EXPECT_EQ((std::vector<uint32_t>{8, 2, 7}), Ordinals(EngineCallsSince(before)));
    ASSERT_EQ(3u, host.events.size());
    EXPECT_EQ("store " + alpha, host.events[2].what);
}

}  // namespace
