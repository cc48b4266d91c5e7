/*
 * Moves values between a dialog's controls and variables, with the direction taken from
 * m_bSaveAndValidate. Each DDX function first calls PrepareCtrl, which looks the control up,
 * remembers it and marks the pass failed if it is missing. A check such as DDV_MaxChars then works
 * on that remembered control, so it must directly follow the DDX call for its field.
 */
#include "fx/ddx.h"

#include "fx/wnd.h"

#include <cstdlib>

HWND CDataExchange::PrepareCtrl(int id)
{
    m_lastControl = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(id) : nullptr;
    if (!m_lastControl)
        m_failed = true;
    return m_lastControl;
}

void CDataExchange::Fail()
{
    m_failed = true;
    // Only a save moves the focus. As the pass continues after a failure, the last failing control
    // ends up with it.
    if (m_lastControl && m_bSaveAndValidate)
        ::SetFocus(m_lastControl);
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    HWND item = dx->PrepareCtrl(id);
    // An object that already has a window is left alone, so repeated passes do not subclass twice.
    if (!item || control.m_hWnd)
        return;
    if (!control.SubclassWindow(item))
        dx->Fail();
}

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    HWND item = dx->PrepareCtrl(id);
    if (!item)
        return;
    if (dx->m_bSaveAndValidate) {
        int length = ::GetWindowTextLengthA(item);
        char* buffer = value.GetBuffer(length);
        ::GetWindowTextA(item, buffer, length + 1);
        // Sets the string's length again from the terminator, since the text was written straight
        // into its buffer.
        value.ReleaseBuffer();
    } else {
        ::SetWindowTextA(item, value);
    }
}

void DDX_Text(CDataExchange* dx, int id, int& value)
{
    HWND item = dx->PrepareCtrl(id);
    if (!item)
        return;
    if (dx->m_bSaveAndValidate) {
        char buffer[64] = {};
        ::GetWindowTextA(item, buffer, sizeof buffer);
        char* end = nullptr;
        long number = std::strtol(buffer, &end, 10);
        while (end && (*end == ' ' || *end == '\t'))
            ++end;
        if (end == buffer || (end && *end)) {
            // Returning here leaves value unchanged: "42x" stops at the x and fails, while "42 "
            // is accepted as 42.
            dx->Fail();
            return;
        }
        value = static_cast<int>(number);
    } else {
        CString text;
        text.Format("%d", value);
        ::SetWindowTextA(item, text);
    }
}

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    HWND item = dx->PrepareCtrl(id);
    if (!item)
        return;
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessageA(item, BM_GETCHECK, 0, 0));
    else
        ::SendMessageA(item, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void DDX_CBIndex(CDataExchange* dx, int id, int& value)
{
    HWND item = dx->PrepareCtrl(id);
    if (!item)
        return;
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessageA(item, CB_GETCURSEL, 0, 0));
    else
        ::SendMessageA(item, CB_SETCURSEL, static_cast<WPARAM>(value), 0);
}

void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars)
{
    HWND item = dx->LastControl();
    if (dx->m_bSaveAndValidate) {
        if (value.GetLength() > maxChars)
            dx->Fail();
        return;
    }
    if (!item)
        return;
    char className[16] = {};
    ::GetClassNameA(item, className, sizeof className);
    // Combo boxes and edit controls take the limit through different messages, so the window class
    // decides.
    UINT limit = lstrcmpiA(className, "ComboBox") == 0 ? CB_LIMITTEXT : EM_LIMITTEXT;
    ::SendMessageA(item, limit, static_cast<WPARAM>(maxChars), 0);
}
