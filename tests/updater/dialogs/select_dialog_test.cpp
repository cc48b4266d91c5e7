// The file selection dialog on a real display, shown by the caller while it
// handles the session's WM_UPD_SELECT_FILES and driven by a user thread.
#include "tests/updater/dialogs/dialog_harness.h"

#include <commctrl.h>
#include <shlwapi.h>

namespace {

using dialogtest::CDialogHarness;
using dialogtest::PostClick;
using dialogtest::TextOf;
using testsupport::WaitUntil;

// Ids of the file list, of the button that checks every row and of the button that clears every
// row.
constexpr int kList = 1000, kAll = 1002, kNone = 1003;

// Builds one offered file. The size doubles as the node value, so each entry of an offer carries a
// different pointer that is compared but not followed here. The download size is half the size,
// rounded down: 1234567 gives 617283.
UPD_FILE_ENTRY Entry(const char* path, uint32_t size)
{
    // Zeroing first leaves the bytes behind the path's terminator at zero, so whole entries can be
    // compared byte by byte.
    UPD_FILE_ENTRY entry = {};
    entry.node = reinterpret_cast<void*>(static_cast<uintptr_t>(size));
    entry.updateMode = 2;
    lstrcpynA(entry.targetPath, path, sizeof entry.targetPath);
    entry.size = size;
    entry.downloadSize = size / 2;
    return entry;
}

// The list points into the entries vector, so the vector must not be resized, nor the offer
// copied, while the list is in use. The dialog writes its result into entries; original keeps the
// values to compare with.
struct Offer {
    UPD_PROJECT_INFO project = {};
    std::vector<UPD_FILE_ENTRY> entries;
    std::vector<UPD_FILE_ENTRY> original;
    UPD_FILE_LIST list = {};

    Offer()
    {
        lstrcpynA(project.name, "斗地主", sizeof project.name);
        entries = {Entry("C:\\游戏\\斗地主\\斗地主.exe", 1234567),
                   Entry("C:\\游戏\\斗地主\\规则说明.txt", 532),
                   Entry("C:\\游戏\\斗地主\\背景音乐\\欢乐.mp3", 3 * 1024 * 1024)};
        original = entries;
        // Both numbers start at 3, the size of the array.
        list = {entries.data(), static_cast<uint32_t>(entries.size()),
                static_cast<uint32_t>(entries.size())};
    }
};

std::string CellText(HWND list, int row, int column)
{
    char text[300] = {};
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
    return text;
}

// The check box is the item's state image, held in bits 12 to 15: 1 is unchecked, 2 is checked. A
// state of 0x2000 gives 2 - 1 = 1, so true; 0x1000 gives 0, and a row without an image gives -1,
// both false.
bool Checked(HWND list, int row)
{
    return ((SendMessageA(list, LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK) >> 12) - 1) == 1;
}

void SetChecked(HWND list, int row, bool checked)
{
    LVITEMA item = {};
    // The mask limits the change to the check box, so selection and focus stay as they are.
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
    SendMessageA(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
}

// Compares all bytes, so a changed node or mode counts as a difference just as a changed path
// does.
bool SameEntry(const UPD_FILE_ENTRY& a, const UPD_FILE_ENTRY& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Rows show every offered file checked, with its path and size; the rows
// hold copies, so "确定" rebuilds the list from them in row order even after
// the caller's array was overwritten.
TEST(SelectDialog, OkKeepsTheCheckedRowsInRowOrder)
{
    CDialogHarness harness;
    Offer offer;
    bool disabledParent = false;
    const int32_t result = harness.RunSelect(&offer.project, &offer.list, [&](HWND dialog) {
        EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(dialog) != FALSE; }));
        // Has to be read while the dialog is up, because the caller is enabled again by the time
        // RunSelect returns.
        disabledParent = !IsWindowEnabled(harness.Caller());
        EXPECT_EQ("自动升级 - 选择 斗地主 文件", TextOf(dialog));
        const HWND list = GetDlgItem(dialog, kList);
        const DWORD extended =
            static_cast<DWORD>(SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
        EXPECT_EQ(static_cast<DWORD>(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT),
                  extended & (LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT));
        const char* headers[] = {"升级", "文件名", "文件大小"};
        const int widths[] = {50, 350, 80};
        for (int column = 0; column < 3; ++column) {
            char text[64] = {};
            LVCOLUMNA info = {};
            info.mask = LVCF_TEXT | LVCF_WIDTH;
            info.pszText = text;
            info.cchTextMax = sizeof text;
            SendMessageA(list, LVM_GETCOLUMNA, column, reinterpret_cast<LPARAM>(&info));
            EXPECT_EQ(headers[column], std::string(text));
            EXPECT_EQ(widths[column], info.cx);
        }
        ASSERT_EQ(3, SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
        for (int row = 0; row < 3; ++row) {
            // Column 0 holds just the check box, so its text is empty.
            EXPECT_EQ("", CellText(list, row, 0));
            EXPECT_EQ(offer.original[row].targetPath, CellText(list, row, 1));
            char size[64] = {};
            // The expected text comes from the shell's formatter because its unit words depend on
            // the system's language.
            StrFormatByteSizeA(offer.original[row].size, size, sizeof size);
            EXPECT_EQ(size, CellText(list, row, 2));
            EXPECT_TRUE(Checked(list, row));
        }
        dialogtest::SavePicture(dialog, "-1000");

        // Must come before the click on OK: a result read from this array instead of the rows
        // would be filled with X and fail the comparisons below.
        std::memset(offer.entries.data(), 'X', offer.entries.size() * sizeof offer.entries[0]);
        SetChecked(list, 1, false);
        PostClick(dialog, IDOK);
    });
    EXPECT_EQ(1, result);
    EXPECT_TRUE(disabledParent);
    EXPECT_TRUE(IsWindowEnabled(harness.Caller()));
    // Rows 0 and 2 stay checked and move up without a gap, so row 2 lands in slot 1.
    ASSERT_EQ(2u, offer.list.count);
    EXPECT_TRUE(SameEntry(offer.original[0], offer.entries[0]));
    EXPECT_TRUE(SameEntry(offer.original[2], offer.entries[1]));
}

TEST(SelectDialog, NoneCheckedEmptiesTheListAndAllChecksAgain)
{
    struct Case {
        std::vector<int> buttons;
        uint32_t kept;
    };
    // The rows start checked, so the second case clears them first; otherwise kAll would have
    // nothing to change.
    const Case cases[] = {{{kNone}, 0}, {{kNone, kAll}, 3}};
    for (const Case& c : cases) {
        CDialogHarness harness;
        Offer offer;
        const int32_t result = harness.RunSelect(&offer.project, &offer.list, [&](HWND dialog) {
            const HWND list = GetDlgItem(dialog, kList);
            // Sent rather than posted, so each button has been handled before the rows are read.
            for (int button : c.buttons)
                SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
            for (int row = 0; row < 3; ++row)
                EXPECT_EQ(c.kept == 3, Checked(list, row));
            PostClick(dialog, IDOK);
        });
        EXPECT_EQ(1, result);
        EXPECT_EQ(c.kept, offer.list.count);
        for (uint32_t i = 0; i < offer.list.count; ++i)
            EXPECT_TRUE(SameEntry(offer.original[i], offer.entries[i]));
    }
}

// Esc keeps every offered file, whatever was unchecked.
TEST(SelectDialog, EscapeKeepsEveryOfferedFile)
{
    CDialogHarness harness;
    Offer offer;
    const int32_t result = harness.RunSelect(&offer.project, &offer.list, [&](HWND dialog) {
        EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(dialog) != FALSE; }));
        const HWND list = GetDlgItem(dialog, kList);
        // With row 0 unchecked, OK would keep two files; a count of 3 shows that Esc took the
        // other path.
        SetChecked(list, 0, false);
        SetForegroundWindow(dialog);
        // The key goes to the list, a child window, so it reaches the dialog as a cancel only
        // through the keyboard handling of the dialog's message loop.
        PostMessageA(list, WM_KEYDOWN, VK_ESCAPE, 0);
        PostMessageA(list, WM_KEYUP, VK_ESCAPE, 0xC0000000);
    });
    EXPECT_EQ(1, result);
    ASSERT_EQ(3u, offer.list.count);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(SameEntry(offer.original[i], offer.entries[i]));
}

// Calls the dialog function directly with no user thread, so a refusal must return at once: an
// opened dialog would have nobody to close it. The caller must also be left enabled.
TEST(SelectDialog, RefusesAListItCannotShow)
{
    CTestWindow caller;
    Offer offer;
    offer.list.count = 4;  // more than the array holds
    EXPECT_EQ(0,
              UpgradeSelectDialog(reinterpret_cast<uintptr_t>(&offer.project),
                                  reinterpret_cast<uintptr_t>(&offer.list), caller.Get()));
    EXPECT_EQ(0, UpgradeSelectDialog(reinterpret_cast<uintptr_t>(&offer.project), 0, caller.Get()));
    EXPECT_TRUE(IsWindowEnabled(caller.Get()));
}

}  // namespace
