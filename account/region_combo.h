// Filling a combo box from a comma-separated region list.
#pragma once

#include <windows.h>

// Empties the combo box, adds the list's items in order and selects item 0
// (nothing is selected when the list is empty).
void FillRegionCombo(HWND combo, const char* list);
