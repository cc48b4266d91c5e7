// CGameTreeCtrl: the game list in four levels (folders, game kinds, server
// groups, rooms). Groups and rooms load on a kind's or group's first
// opening, through the core in an invisible wait dialog; online counts from
// the core's refresh update the texts in place; the recently played folder
// (the first root item) mirrors the kinds it holds.
#pragma once

#include "core/platform/lobby_events.h"
#include "rooms/drag_tree.h"
#include "rooms/room_tab_record.h"
#include "rooms/user_context.h"
#include "shell/listeners.h"
#include "shell/owner_callback.h"

#include <stdint.h>

#include <vector>

// OC_TREE_ACTION codes.
enum : int {
    TA_LOAD_GROUPS = 0,   // param = kind id
    TA_LOAD_ROOMS = 1,    // param = TREE_GROUP_IDS*
    TA_MIRROR_COUNT = 2,  // param = ONLINE_COUNT*
    TA_ADD_RECENT = 3,    // param = a game kind item
    TA_ENTER_ROOM = 4,    // param = room id
    TA_CLOSE_ROOM = 5,    // param = room id (passed on to the content window)
};

// Tree images the game tree uses itself; program icons follow from 9.
enum : int {
    GTI_SERVER_GROUP = 6,
    GTI_ROOM = 7,
    GTI_PLACEHOLDER = 8,
    GTI_FIRST_PROGRAM = 9,
};

// One server group named by its kind.
struct TREE_GROUP_IDS {
    uint32_t kindId;
    uint32_t groupId;
};

class CGameTreeCtrl : public CDragTreeCtrl, public CEventListener {
public:
    CGameTreeCtrl() = default;
    ~CGameTreeCtrl() override;

    void SetOwner(COwnerCallback* owner) { m_owner = owner; }
    void SetMainTree(bool mainTree) { m_mainTree = mainTree; }
    void SetUserContext(LOBBY_USER_CONTEXT* context) { m_context = context; }

    // Frees every record, removes the program icons (images from 9 on) and
    // empties the tree.
    void DeleteAllNodes();
    void LoadServerGroups(HTREEITEM kind);
    void LoadRooms(HTREEITEM group);
    // The first room with that id under the category folders (null unless
    // type is 4, or when its group is not loaded).
    HTREEITEM FindRoomItem(uint32_t roomId, uint32_t type) const;
    void MirrorServerGroups(uint32_t kindId, HTREEITEM source);
    void MirrorRooms(const TREE_GROUP_IDS* ids, HTREEITEM source);
    void ApplyOnlineCountToRecent(const ONLINE_COUNT* count);

    // The item's text made again from its record.
    void RefreshItemText(HTREEITEM item);

    // The user picked this room: its tab is shown when he is in it; another
    // tree or the recently played folder hands it to the main tree
    // (TA_ENTER_ROOM); otherwise the room is entered in the enter-room box
    // and opens in a tab of its own, or the failure is told.
    void EnterRoom(HTREEITEM room);

    BOOL OnLobbyEvent(int event, int a, int b, int param) override;

    int GetEnteredRooms() const { return m_enteredRooms; }
    HWND GetHomePage() const { return m_homePage; }

protected:
    CString FormatNodeText(const GAME_TREE_NODE& node) const override;
    bool OnReflectedNotify(NMHDR* header, LRESULT* result) override;

    int OnCreate(LPCREATESTRUCTA create);
    void OnDestroy();
    void OnNcPaint(HRGN region);
    LRESULT OnCountEvent(WPARAM wParam, LPARAM lParam);

    FX_DECLARE_MESSAGE_MAP()

private:
    bool ShowsCounts() const;
    int Owner(int kind, int code, int param) const;
    void OnItemExpanded(const NMTREEVIEWA* view);
    void OnSelectionChanged(const NMTREEVIEWA* view);
    void OnDoubleClick();
    void ApplyOnlineCount(const ONLINE_COUNT* count);
    // The child of `parent` whose record has `id`, or null.
    HTREEITEM FindChild(HTREEITEM parent, uint32_t id) const;
    // Whether the item's children are loaded records (its first child is
    // there and has one).
    bool HasLoadedChildren(HTREEITEM item) const;
    HTREEITEM RecentFolder() const { return GetRootItem(); }
    void CopyChildrenInto(HTREEITEM target, HTREEITEM source);
    void FreeBranchRecords(HTREEITEM first);
    void FreeOwnedCopies(HTREEITEM first);
    void RemoveProgramImages() const;
    // The record's tree fields from the room's, group's and kind's records.
    ROOM_TAB_RECORD* MakeTabRecord(HTREEITEM room, const GAME_TREE_NODE& kind,
                                   const GAME_TREE_NODE& group, const GAME_TREE_NODE& node,
                                   int kindImage) const;
    void RefreshKindImage(HTREEITEM kindItem, ROOM_TAB_RECORD* record, HICON icon);
    void EnterFailed(ROOM_TAB_RECORD* record, const class CEnterRoomDlg& dialog,
                     const GAME_TREE_NODE* kind);

    COwnerCallback* m_owner = nullptr;
    bool m_mainTree = false;
    int m_enteredRooms = 0;
    HWND m_homePage = nullptr;
    LOBBY_USER_CONTEXT* m_context = nullptr;
    // Counts the tree's rebuilds, so that a load that waited across one
    // does not touch items that are gone.
    uint32_t m_generation = 0;
    // Records whose children are being loaded: the core pumps messages while
    // it waits, and a second opening of the same item must not load again.
    std::vector<const GAME_TREE_NODE*> m_loading;
    class LoadingMark;
};
