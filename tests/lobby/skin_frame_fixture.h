// A main frame over a program folder of its own holding copies of the
// shipped themes, with the skin engine running the default theme, and a
// driver that works the skin manager from another thread once it is shown.
#pragma once

#include "fx/dialog.h"
#include "lobby/main_frame.h"
#include "shell/lobby_message.h"
#include "tests/shell/skin_theme_fixture.h"
#include "tests/support/unique_name.h"
#include "tests/support/wait.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace skinframe {

// Copies a folder with everything in it.
inline bool CopyFolder(const std::string& from, const std::string& to)
{
    // CreateDirectoryA makes a single level, so the parent of `to` must exist already. A target
    // folder that is there is accepted and filled, and its files of the same name are overwritten.
    if (!CreateDirectoryA(to.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((from + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..")
            continue;
        // The copy stands left of `&& ok`, so it runs even after an earlier failure: one file that
        // cannot be copied makes the result false, but the rest still arrives.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ok = CopyFolder(from + "\\" + name, to + "\\" + name) && ok;
        else
            ok = CopyFileA((from + "\\" + name).c_str(), (to + "\\" + name).c_str(), FALSE) && ok;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return ok;
}

// The skin manager's window as another thread reaches it.
class ManagerDriver {
public:
    explicit ManagerDriver(HWND dialog) : m_dialog(dialog) { }
    HWND Window() const { return m_dialog; }
    HWND Tree() const { return GetDlgItem(m_dialog, 1067); }
    std::string ItemText(HTREEITEM item) const
    {
        // The tree view writes straight into this buffer, which works because the driver is a
        // thread of the dialog's own process. A name is cut at 255 characters.
        char text[256] = {};
        TVITEMA tv = {};
        tv.mask = TVIF_TEXT;
        tv.hItem = item;
        tv.pszText = text;
        tv.cchTextMax = sizeof text;
        SendMessageA(Tree(), TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
        return text;
    }
    std::vector<std::string> Items() const
    {
        std::vector<std::string> items;
        // Walks the root's siblings, so the list holds the tree's top level in its order and no
        // nested items.
        for (auto item = TreeView_GetRoot(Tree()); item; item = TreeView_GetNextSibling(Tree(), item))
            items.push_back(ItemText(item));
        return items;
    }
    std::string Selected() const
    {
        HTREEITEM item = TreeView_GetSelection(Tree());
        return item ? ItemText(item) : std::string();
    }
    // Takes the first top-level item whose text equals `text`. Without a match the test is marked
    // failed but runs on, with the selection left as it was.
    void Select(const std::string& text) const
    {
        for (auto item = TreeView_GetRoot(Tree()); item; item = TreeView_GetNextSibling(Tree(), item))
            if (ItemText(item) == text) {
                TreeView_SelectItem(Tree(), item);
                return;
            }
        ADD_FAILURE() << "no theme " << text;
    }
    // Sent, not posted: the call comes back after the dialog's thread has handled the click.
    void Press(int id) const { SendMessageA(GetDlgItem(m_dialog, id), BM_CLICK, 0, 0); }

private:
    HWND m_dialog;
};

class FrameWithThemes : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_skinListeners.SetUiThreadId(GetCurrentThreadId());
        m_folder = testsupport::NewTempFolder("frame_skin");
        ASSERT_FALSE(m_folder.empty());
        ASSERT_TRUE(CopyFolder(testsupport::ProgramFolder() + "SkinTheme", m_folder + "SkinTheme"));
        // The folder's name ends in a backslash, which the copy above relies on; the frame gets it
        // without that last character.
        m_frame.SetProgramFolder(m_folder.substr(0, m_folder.size() - 1));
        ASSERT_TRUE(m_frame.LoadFrame(128, WS_OVERLAPPEDWINDOW));
    }
    void TearDown() override
    {
        m_frame.DestroyWindow();
        MSG quit;
        // A WM_QUIT left in this thread's queue would end the next message loop that runs here, so
        // it is drained before another test starts.
        while (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) { }
        // The next test starts from the default theme again.
        CSkinEngine& engine = CControlsThemeEnvironment::Engine();
        std::string basic = testsupport::ProgramFolder() + "SkinTheme\\basic\\Skin.xml";
        engine.SkinEngineLoadTheme(engine.GetHandle(), basic.c_str());
        engine.SkinEngineApplyTheme(engine.GetHandle());
        testsupport::RemoveFolderTree(m_folder);
    }

    // Sends the frame its system command 0xF01F; `drive` runs on another
    // thread once the dialog it opens is shown. The command's result.
    LRESULT RunSkinCommand(const std::function<void(ManagerDriver&)>& drive)
    {
        // Cleared first, or the driver would take the window of an earlier command for the new
        // dialog.
        s_window = nullptr;
        CDialog::SetModalHook(
            [](CDialog* shown, void*) {
                if (!s_window)
                    s_window = shown->m_hWnd;
            },
            nullptr);
        // The driver has to be running before the command is sent: SendMessageA does not return
        // while the modal dialog is open, so `drive` must end by closing it, for instance with
        // Press(IDOK).
        std::thread driver([&] {
            if (!testsupport::WaitUntil([] {
                    return s_window.load() != nullptr && IsWindowVisible(s_window.load());
                })) {
                ADD_FAILURE() << "the skin manager did not come up";
                return;
            }
            ManagerDriver handle(s_window.load());
            drive(handle);
        });
        LRESULT result = SendMessageA(m_frame.m_hWnd, WM_SYSCOMMAND, 0xF01F, 0);
        // The thread uses `drive` by reference, so it must have ended before this call returns.
        driver.join();
        CDialog::SetModalHook(nullptr, nullptr);
        return result;
    }

    std::string StoredSkin() const
    {
        char skin[MAX_PATH] = {};
        GetPrivateProfileStringA("LocalSkin", "skin", "", skin, MAX_PATH,
                                 (m_folder + "setting.ini").c_str());
        return skin;
    }

    // Static because the hook captures nothing, and atomic because the driver's thread reads it
    // while the dialog's thread writes it.
    static inline std::atomic<HWND> s_window{nullptr};
    std::string m_folder;
    CMainFrame m_frame;
};

}  // namespace skinframe
