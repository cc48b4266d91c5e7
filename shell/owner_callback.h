// COwnerCallback: how a child window, page or progress box asks its owner
// to act. Each receiver defines the codes and params of the kinds it takes.
#pragma once

enum : int {
    OC_TABLE_ACTION = 0,
    OC_ROOM_TAB = 1,
    OC_ROOM_ACTION = 2,
    OC_GAME_TREE = 3,
    OC_TREE_ACTION = 3,  // the game tree to the game-list pane (TA_* codes)
    OC_CLOSE_ROOM = 3,   // the game-list pane to the content window; param = room id
    OC_MIRROR_GROUPS = 5,
    OC_MIRROR_ROOMS = 6,
    OC_ONLINE_TOTAL = 7,
    OC_RUN_OPERATION = 9,  // code = the requester's operation number; 0 = success
    OC_BANK_CLOSED = 10,
    OC_PAGE_ENTER = 11,
};

class COwnerCallback {
public:
    virtual int OnOwnerCall(int kind, int code, int param) = 0;

protected:
    ~COwnerCallback() = default;
};
