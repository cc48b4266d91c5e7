// CNoneFrameDlg: the frameless page embedded in another window (the
// registration wizard's pages, strongbox options, room tip). Enter tells
// the owner (OC_PAGE_ENTER); neither Enter nor Escape closes the page.
#pragma once

#include "fx/dialog.h"
#include "shell/owner_callback.h"
#include "shell/skin_listener.h"

class CNoneFrameDlg : public CDialog, public CSkinChangeListener {
public:
    CNoneFrameDlg(UINT templateId, HWND parent);

    void SetOwner(COwnerCallback* owner) { m_owner = owner; }

    void OnOK() override;
    void OnCancel() override;
    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override;

protected:
    int OnCreate(LPCREATESTRUCTA create);
    void OnDestroy();

    FX_DECLARE_MESSAGE_MAP()

private:
    COwnerCallback* m_owner = nullptr;
};
