// CAmountEdit: the edit for bean amounts. It shows its number grouped by
// commas while WM_GETTEXT and WM_SETTEXT see plain digits; it filters the
// keyboard, keeps the grouping and the caret right while the user types,
// and has its own copy, paste and right-click menu. Bound to a dialog's
// edit with DDX_Control or SubclassWindow; a read-only edit (ES_READONLY)
// takes no typing and no paste.
#pragma once

#include "fx/controls.h"

#include <string>

class CAmountEdit : public CEdit {
public:
    enum : UINT { ID_AMOUNT_COPY = 1, ID_AMOUNT_PASTE = 2 };

    BOOL PreTranslateMessage(MSG* msg) override;

    // What the control shows (with its commas).
    std::string GetDisplayText() const;
    // The right-click menu as it would be shown now; the caller destroys it.
    HMENU CreateContextMenu() const;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    bool IsReadOnly() const { return (GetStyle() & ES_READONLY) != 0; }
    std::string PlainDigits() const;
    void SetDisplay(const std::string& text);
    // The typing handler; false when the default handling is to run.
    bool Type(unsigned key);
    void Copy();
    void Paste();
    void ShowMenu(LPARAM clientPoint);

    // Set while the control's own text goes to or comes from the edit as
    // it is, so that the nested message reaches the edit unconverted.
    bool m_raw = false;
};
