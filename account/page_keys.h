// Enter and Esc on a page that lives inside another dialog: the dialog
// manager would hand them to the dialog the page lives in, so the page
// takes them itself.
#pragma once

#include "fx/dialog.h"

#include <windows.h>

// Enter or Esc pressed on the page or one of its children.
bool IsPageKey(HWND page, const MSG* msg);

// Runs such a key: Esc cancels the page; Enter presses a focused push
// button of the page, else runs the page's OnOK. With
// `multilineTakesEnter`, a focused multi-line edit keeps Enter as a new
// line (FALSE: the message goes on to the edit).
BOOL RunPageKey(CDialog& page, const MSG* msg, bool multilineTakesEnter);
