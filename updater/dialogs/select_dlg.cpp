/*
 * Lists a project's files with check boxes and writes the checked ones back into the caller's
 * list. Each row owns a heap copy of its entry, held in the item's lParam from AddRow until
 * OnDestroy. OnOK reads those copies, so it can overwrite the caller's array while it collects;
 * OnCancel leaves that array as it was.
 */
#include "updater/dialogs/select_dlg.h"

#include "updater/dialogs/dialog_module.h"
#include "updater/dialogs/dialog_res.h"

#include <commctrl.h>
#include <shlwapi.h>

#include <new>

namespace {

// Returns the row's own copy, still owned by the row, or null if the item cannot be read.
UPD_FILE_ENTRY* RowEntry(HWND list, int row)
{
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (!ListView_GetItem(list, &item))
        return nullptr;
    return reinterpret_cast<UPD_FILE_ENTRY*>(item.lParam);
}

}  // namespace

FX_BEGIN_MESSAGE_MAP(CUpgradeSelectDlg, CDialog)
FX_ON_BN_CLICKED(IDC_SELECT_ALL, OnSelectAll)
FX_ON_BN_CLICKED(IDC_SELECT_NONE, OnSelectNone)
FX_ON_WM_DESTROY(OnDestroy)
FX_END_MESSAGE_MAP()

CUpgradeSelectDlg::CUpgradeSelectDlg(const UPD_PROJECT_INFO* project, UPD_FILE_LIST* list,
                                     HWND parent)
    : CDialog(IDD_UPGRADE_SELECT, parent), m_project(project), m_list(list)
{
    SetResourceModule(WendrelModule());
}

BOOL CUpgradeSelectDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(FormatWithName(IDS_SELECT_CAPTION, m_project->name, sizeof m_project->name));
    const HWND list = List();
    ListView_SetExtendedListViewStyleEx(list, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT,
                                        LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    // The first column shows just the check box, so AddRow gives it an empty text.
    const struct {
        UINT text;
        int width;
    } columns[] = {{IDS_COLUMN_UPGRADE, 50}, {IDS_COLUMN_NAME, 350}, {IDS_COLUMN_SIZE, 80}};
    for (int i = 0; i < 3; ++i) {
        CString text = LoadWendrelText(columns[i].text);
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = columns[i].width;
        column.pszText = const_cast<char*>(static_cast<const char*>(text));
        ListView_InsertColumn(list, i, &column);
    }
    for (uint32_t i = 0; i < m_list->count; ++i)
        AddRow(m_list->entries[i]);
    ::SetFocus(list);
    CenterWindow();
    return FALSE;
}

HWND CUpgradeSelectDlg::List() const
{
    return GetDlgItem(IDC_SELECT_LIST);
}

void CUpgradeSelectDlg::AddRow(const UPD_FILE_ENTRY& entry)
{
    const HWND list = List();
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.iItem = ListView_GetItemCount(list);
    item.pszText = const_cast<char*>("");
    const int row = ListView_InsertItem(list, &item);
    // The row is inserted before its copy is attached; if either step fails, both are undone, so
    // no row is left without an entry.
    auto* copy = new (std::nothrow) UPD_FILE_ENTRY(entry);
    if (row < 0 || !copy) {
        delete copy;
        if (row >= 0)
            ListView_DeleteItem(list, row);
        return;
    }
    item.mask = LVIF_PARAM;
    item.iItem = row;
    item.lParam = reinterpret_cast<LPARAM>(copy);
    if (!ListView_SetItem(list, &item)) {
        delete copy;
        ListView_DeleteItem(list, row);
        return;
    }
    // One byte longer than the field, so that a path filling it without a NUL is still copied
    // whole and terminated.
    char path[sizeof entry.targetPath + 1] = {};
    lstrcpynA(path, entry.targetPath, sizeof path);
    ListView_SetItemText(list, row, 1, path);
    char size[64] = {};
    StrFormatByteSizeA(entry.size, size, sizeof size);
    ListView_SetItemText(list, row, 2, size);
    // Rows start out checked, so confirming at once keeps the files listed.
    ListView_SetCheckState(list, row, TRUE);
}

void CUpgradeSelectDlg::CheckAll(BOOL checked)
{
    const HWND list = List();
    const int rows = ListView_GetItemCount(list);
    for (int row = 0; row < rows; ++row)
        ListView_SetCheckState(list, row, checked);
}

void CUpgradeSelectDlg::OnOK()
{
    const HWND list = List();
    const int rows = ListView_GetItemCount(list);
    // The count restarts and serves as the write index: of three rows with the second unchecked,
    // the first and third land in entries 0 and 1, and the count ends at 2. The capacity bounds
    // the writes.
    m_list->count = 0;
    for (int row = 0; row < rows && m_list->count < m_list->capacity; ++row) {
        const UPD_FILE_ENTRY* copy = RowEntry(list, row);
        if (copy && ListView_GetCheckState(list, row))
            m_list->entries[m_list->count++] = *copy;
    }
    EndDialog(RESULT_CHOSEN);
}

void CUpgradeSelectDlg::OnCancel()
{
    EndDialog(RESULT_KEPT);
}

void CUpgradeSelectDlg::OnDestroy()
{
    const HWND list = List();
    // The list control still exists here, as child windows are destroyed after their parent gets
    // WM_DESTROY. Going from the last row down keeps the remaining indexes valid after each
    // deletion.
    for (int row = ListView_GetItemCount(list) - 1; row >= 0; --row) {
        delete RowEntry(list, row);
        ListView_DeleteItem(list, row);
    }
    Default();
}
