/*
 * Refills a combo box from a comma-separated list by splitting it and sending the items as ANSI
 * messages.
 */
#include "account/region_combo.h"

#include "account/region_lists.h"

void FillRegionCombo(HWND combo, const char* list)
{
    ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (const std::string& item : SplitRegionList(list))
        ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    ::SendMessageA(combo, CB_SETCURSEL, 0, 0);
}
