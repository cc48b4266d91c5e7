// The question before a download run is cancelled (template 1003). Its
// buttons end it by posting WM_UPD_DLG_END to it, so that a download
// dialog waiting for the answer sees the end come by in its message pump.
// The cancelled flag belongs to the download dialog, which makes a question
// each time it asks and keeps the flag for as long as it lives.
#pragma once

#include "fx/dialog.h"

#include <cstdint>

class CDownloadCancelDlg : public CDialog {
public:
    CDownloadCancelDlg(HWND parent, uint32_t& cancelled);

    // The group name shown in the question (a fixed field, NUL or not).
    void SetGroupName(const char* name, size_t fieldSize);
    bool IsOpen() const { return m_hWnd != nullptr; }

    BOOL OnInitDialog() override;
    // "是(&Y)": cancelled, ends with 1.
    void OnOK() override;
    // "否(&N)", Esc and the close box: ends with 2.
    void OnCancel() override;

protected:
    LRESULT OnDialogEnd(WPARAM result, LPARAM);

    FX_DECLARE_MESSAGE_MAP()

private:
    CString m_groupName;
    uint32_t& m_cancelled;  // set to 1 by "是(&Y)", never cleared
};
