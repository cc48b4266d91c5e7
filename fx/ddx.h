// Data exchange between a window's controls and its members. One pass runs
// in one direction: load (members to controls) or save (controls to
// members, with validation). A failed check marks the pass failed and puts
// the focus on the control; the pass goes on, and UpdateData reports it.
#pragma once

#include "fx/fx_api.h"
#include "fx/string.h"

#include <windows.h>

class CWnd;

class FX_API CDataExchange {
public:
    CDataExchange(CWnd* window, bool saveAndValidate)
        : m_pDlgWnd(window), m_bSaveAndValidate(saveAndValidate)
    { }

    CWnd* m_pDlgWnd;
    bool m_bSaveAndValidate;

    // The control with the id (null when the window has none); remembers
    // it as the control a following check refers to.
    HWND PrepareCtrl(int id);
    HWND LastControl() const { return m_lastControl; }
    void Fail();
    bool Failed() const { return m_failed; }

private:
    HWND m_lastControl = nullptr;
    bool m_failed = false;
};

// Binds a control object to the control with the id (first pass only).
FX_API void DDX_Control(CDataExchange* dx, int id, CWnd& control);
// Window text <-> string.
FX_API void DDX_Text(CDataExchange* dx, int id, CString& value);
// Window text <-> decimal integer; saving text that is not a number fails.
FX_API void DDX_Text(CDataExchange* dx, int id, int& value);
// Check box state (BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE) <-> int.
FX_API void DDX_Check(CDataExchange* dx, int id, int& value);
// Combo box selection index <-> int (-1 = none).
FX_API void DDX_CBIndex(CDataExchange* dx, int id, int& value);
// Limits the text of the last prepared edit control: loading sets the
// control's limit, saving a longer value fails.
FX_API void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars);
