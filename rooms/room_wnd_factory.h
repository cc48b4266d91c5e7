// How the content window makes and drives its room windows: every room
// window is a CRoomWndBase, made by the factory the content window is
// given. The room window itself comes with the room window's own code;
// tests give dummy rooms.
#pragma once

#include "fx/wnd.h"
#include "rooms/room_tab_record.h"

#include <stdint.h>
#include <windows.h>

struct PUBLIC_CFG;

class CRoomWndBase : public CWnd {
public:
    // Creates the window as a hidden child (false on failure).
    virtual bool CreateRoom(HWND parent, UINT id, const RECT& rect) = 0;
    // Builds the room's tables after creation (false on failure).
    virtual bool BuildTables() = 0;
    // Applies the list colours of the public options; called once the tab
    // is inserted.
    virtual void ApplyListColours() = 0;
    // now: the table area repaints at once; otherwise it is marked to
    // repaint when next shown.
    virtual void RepaintTables(bool now) = 0;
    virtual void AddFriends(const uint64_t* ids, int count) = 0;
    virtual void RemoveFriends(const uint64_t* ids, int count) = 0;
    // The room is lost: no room call reaches it from here on. Answers the
    // modal dialog open over the room, if any (the loss notice's parent).
    virtual CWnd* DetachRoom() { return nullptr; }
};

class CRoomWndFactory {
public:
    // A new, not yet created room window given the public options, its tab
    // record and the content window; null when none can be made.
    virtual CRoomWndBase* MakeRoomWnd(PUBLIC_CFG* options, ROOM_TAB_RECORD* record,
                                      HWND contentWnd) = 0;

protected:
    ~CRoomWndFactory() = default;
};
