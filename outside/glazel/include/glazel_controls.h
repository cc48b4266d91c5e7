// Glazel's skinned control classes as the lobby uses them. The engine
// exports nothing by name, so a control is reached through its window:
// the lobby keeps an object of the class below, hands its address to
// SkinEngineCreateControl (ordinal 11) with the control's class word, and
// the engine creates the control's window and attaches the object to it.
// Every method is one message to that window; the control's items, drawing
// and mouse handling live inside Glazel.dll.
//
// Class words the engine knows: "tabctrl" (CSkinTabCtrl). Any other class
// word fails the creation (null window, object left unattached).
#pragma once

#include "compat/compat.h"
#include "fx/wnd.h"

#include <windows.h>

// Messages of the "tabctrl" control (its window class is private to the
// engine; these numbers mean nothing to other windows).
enum : UINT {
    // wParam = position to insert at (clamped to the item count), lParam =
    // const char* text (code page 936) -> the new item's index, -1 on failure.
    SKIN_TCM_INSERTITEM = WM_USER + 0x580,
    // -> the selected item, -1 when none.
    SKIN_TCM_GETCURSEL,
    // wParam = item -> the previously selected item; an item the control
    // does not have changes nothing and answers -1. Sends no notification.
    SKIN_TCM_SETCURSEL,
    // -> the number of items.
    SKIN_TCM_GETITEMCOUNT,
    // wParam = item, lParam = RECT* (client coordinates) -> TRUE when the
    // control has that item.
    SKIN_TCM_GETITEMRECT,
};

// WM_NOTIFY codes the tab control sends its parent when the user clicks an
// item other than the selected one: SKIN_TCN_SELCHANGING before the
// selection moves, SKIN_TCN_SELCHANGE after it. A click on the selected
// item or outside every item sends nothing.
enum : UINT {
    SKIN_TCN_SELCHANGE = 0,
    SKIN_TCN_SELCHANGING = 5,
};

#pragma pack(push, 4)
// The record of both notifications (lParam of WM_NOTIFY).
struct SKIN_TAB_NOTIFY {
    NMHDR hdr;    // the control's window, its id, the code above
    int index;    // the clicked item
    POINT point;  // where it was clicked, in the control's client coordinates
};
#pragma pack(pop)
LOBBY_ASSERT_SIZE(SKIN_TAB_NOTIFY, 24);
LOBBY_ASSERT_OFFSET(SKIN_TAB_NOTIFY, index, 12);
LOBBY_ASSERT_OFFSET(SKIN_TAB_NOTIFY, point, 16);

// The tab strip: items in a row, the selected one raised, drawn in the
// theme's colours of the control's skin key. A thin, non-owning wrapper:
// the window belongs to its parent and goes with it.
class CSkinTabCtrl : public CWnd {
public:
    int InsertItem(int index, const char* text) const
    {
        return static_cast<int>(SendMessage(SKIN_TCM_INSERTITEM, static_cast<WPARAM>(index),
                                            reinterpret_cast<LPARAM>(text)));
    }
    int GetCurSel() const { return static_cast<int>(SendMessage(SKIN_TCM_GETCURSEL)); }
    int SetCurSel(int index) const
    {
        return static_cast<int>(SendMessage(SKIN_TCM_SETCURSEL, static_cast<WPARAM>(index)));
    }
    int GetItemCount() const { return static_cast<int>(SendMessage(SKIN_TCM_GETITEMCOUNT)); }
    bool GetItemRect(int index, RECT* rect) const
    {
        return SendMessage(SKIN_TCM_GETITEMRECT, static_cast<WPARAM>(index),
                           reinterpret_cast<LPARAM>(rect)) != 0;
    }
};
