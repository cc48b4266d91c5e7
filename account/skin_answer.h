// The answers the account windows give the skin engine's questions: the
// skin key of a window of their own, the scroll bars of a child list or
// tree, and the colours of their attribute lists.
#pragma once

#include "fx/string.h"

#include <windows.h>

#include <functional>
#include <initializer_list>
#include <string>

class CTreeCtrl;

// SKIN_QUERY_NAME asked of a window: for `own`, flag 1 and `key` in text,
// 1; for any other window, flag 0 and 0.
BOOL AnswerSkinName(HWND own, HWND window, const char* key, CString& text, BOOL* skinIt);

// A child list or tree whose scroll bars alone take the skin
// ("Common.Scrollbar"); it then lays itself out again at its client size.
void SkinScrollbarsOnly(HWND window);

// A colour in an attribute list: its key, matched without case, where the
// value goes, and, when set, a flag raised once a value was read.
struct SkinColourKey {
    const char* key;
    COLORREF* colour;
    bool* given = nullptr;
};

// Reads the "key:value" pairs of an attribute list with a value into the
// colours named in `keys`; pairs of other keys go to `other` when one is
// given. A pair with an empty value changes nothing.
void ReadSkinColours(const CString& attributes, std::initializer_list<SkinColourKey> keys,
                     const std::function<void(const std::string& key, const std::string& value)>&
                         other = nullptr);

// The page tree of the settings and strongbox windows: "treeBorderClr" into
// `border`, "treeBKClr" as the tree's background.
void ReadTreeSkin(const CString& attributes, COLORREF& border, const CTreeCtrl& tree);
