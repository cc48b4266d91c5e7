// COPDlg: a modal dialog that runs one operation as soon as its modal loop
// starts (it posts WM_OP_START to itself when initialised).
// COPProgressDlg: the progress box that runs operation N of a requester
// through its COwnerCallback (OC_RUN_OPERATION) and ends with IDOK when it
// returns 0, IDCANCEL otherwise.
#pragma once

#include "fx/dialog.h"
#include "shell/owner_callback.h"
#include "shell/skin_listener.h"

class COPDlg : public CDialog {
public:
    COPDlg(UINT templateId, HWND parent);

    // 1: show the box before the operation runs; 0: never show it.
    void SetShowWindow(UINT show) { m_show = show; }

    BOOL OnInitDialog() override;
    virtual void RunOperation() = 0;

protected:
    LRESULT OnOpStart(WPARAM, LPARAM);

    UINT m_show = 1;

    FX_DECLARE_MESSAGE_MAP()
};

class COPProgressDlg : public COPDlg, public CSkinChangeListener {
public:
    explicit COPProgressDlg(HWND parent);

    void SetOperation(COwnerCallback* requester, int operation, const CString& text, int* result);

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void RunOperation() override;
    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override;

    const CString& GetText() const { return m_text; }

protected:
    int OnCreate(LPCREATESTRUCTA create);
    void OnDestroy();

    FX_DECLARE_MESSAGE_MAP()

private:
    COwnerCallback* m_requester = nullptr;
    CString m_text;
    int m_operation = 0;
    int* m_result = nullptr;
};
