// The file selection dialog (template 1000): one checked row per optional
// file of the candidate list; "确定" keeps the checked ones, in row order.
#pragma once

#include "fx/dialog.h"
#include "updater/include/wendrel.h"

class CUpgradeSelectDlg : public CDialog {
public:
    enum { RESULT_CHOSEN = 1, RESULT_KEPT = 2 };

    CUpgradeSelectDlg(const UPD_PROJECT_INFO* project, UPD_FILE_LIST* list, HWND parent);

    BOOL OnInitDialog() override;
    // "确定": the list becomes the checked rows' entries in row order.
    void OnOK() override;
    // Esc and the close box: the list stays as it came.
    void OnCancel() override;

protected:
    void OnSelectAll() { CheckAll(TRUE); }
    void OnSelectNone() { CheckAll(FALSE); }
    void OnDestroy();

    FX_DECLARE_MESSAGE_MAP()

private:
    HWND List() const;
    void AddRow(const UPD_FILE_ENTRY& entry);
    void CheckAll(BOOL checked);

    const UPD_PROJECT_INFO* m_project;
    UPD_FILE_LIST* m_list;
};
