/*
 * Fills and maintains a tree control whose items carry pointers to records, with the first root
 * item treated apart from the category folders after it. Opening a kind or group runs a modal
 * query, replaces the placeholder child with records and asks the owner to mirror the result.
 * Because those queries, and the dialog that enters a room, pump messages, the tree can be rebuilt
 * during the wait; a generation counter tells the waiting code that its records are gone. Counts
 * are written to the category side's records first and then passed on through the owner. Entering
 * a room builds a tab record, runs the dialog and marks the room and its kind as entered, which
 * the room-closed event undoes.
 */
#include "rooms/game_tree.h"

#include "core/base/program_folder.h"
#include "core/base/result_codes.h"
#include "core/room/room_api.h"
#include "core/room/room_paths.h"
#include "rooms/enter_room_dlg.h"
#include "rooms/enum_srv_dlg.h"
#include "rooms/room_rule.h"
#include "shell/lobby_message.h"
#include "rooms/game_tree_text.h"
#include "rooms/room_tab_record.h"
#include "shell/window_messages.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Copies at most N - 1 bytes, stopping early at a null within srcSize, so the source need not be
// terminated. With N = 8, a 10-character source gives 7 bytes and the null at index 7. Bytes after
// the null keep their old content.
template <size_t N>
void CopyField(char (&dst)[N], const char* src, size_t srcSize)
{
    size_t n = strnlen(src, srcSize);
    if (n > N - 1)
        n = N - 1;
    memcpy(dst, src, n);
    dst[n] = 0;
}

}  // namespace

// Marks a record as loading for the scope; Taken() is false when it was
// marked already.
class CGameTreeCtrl::LoadingMark {
public:
    // A record already in the list clears m_taken and is not added a second time, so there is at
    // most one entry for each record.
    LoadingMark(std::vector<const GAME_TREE_NODE*>& loading, const GAME_TREE_NODE* node)
        : m_loading(loading), m_node(node)
    {
        for (const GAME_TREE_NODE* n : loading)
            m_taken = m_taken && n != node;
        if (m_taken)
            loading.push_back(node);
    }
    // Only the mark that added the entry takes it out; a refused nested load must leave the outer
    // load's mark standing. The record may have been freed by a rebuild before this runs, so its
    // address is compared but not followed.
    ~LoadingMark()
    {
        if (!m_taken)
            return;
        for (size_t i = 0; i < m_loading.size(); ++i) {
            if (m_loading[i] == m_node) {
                m_loading.erase(m_loading.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
    // A copy's destructor would drop the entry while the first mark is still in scope.
    LoadingMark(const LoadingMark&) = delete;
    LoadingMark& operator=(const LoadingMark&) = delete;
    bool Taken() const { return m_taken; }

private:
    std::vector<const GAME_TREE_NODE*>& m_loading;
    const GAME_TREE_NODE* m_node;
    bool m_taken = true;
};

// Online counts come in as a window message, while room-closed and home-page events come through
// the listener interface to OnLobbyEvent.
FX_BEGIN_MESSAGE_MAP(CGameTreeCtrl, CDragTreeCtrl)
FX_ON_WM_CREATE(OnCreate)
FX_ON_WM_DESTROY(OnDestroy)
FX_ON_WM_NCPAINT(OnNcPaint)
FX_ON_MESSAGE(WM_LOBBY_EVENT, OnCountEvent)
FX_END_MESSAGE_MAP()

CGameTreeCtrl::~CGameTreeCtrl()
{
    CEventListener::Detach();
}

int CGameTreeCtrl::OnCreate(LPCREATESTRUCTA)
{
    // The default handling comes first: a result of -1 makes window creation fail, and the control
    // is then not attached as a listener.
    if (Default() == -1)
        return -1;
    CEventListener::Attach(&g_listeners);
    return 0;
}

void CGameTreeCtrl::OnDestroy()
{
    // Detaching comes first so that lobby events do not meet a tree whose records are being freed.
    // DeleteAllNodes walks the items, so it has to run while the tree window still exists.
    CEventListener::Detach();
    DeleteAllNodes();
    RemoveProgramImages();
    // A tree control does not destroy its image list, so this only separates the two.
    SendMessage(TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
    Default();
}

void CGameTreeCtrl::OnNcPaint(HRGN)
{
    // The tree has no border of its own.
}

// The right is read at each call, so a changed right shows only in texts made afterwards.
bool CGameTreeCtrl::ShowsCounts() const
{
    return (UserContextRights(m_context) & kRightShowCounts) != 0;
}

CString CGameTreeCtrl::FormatNodeText(const GAME_TREE_NODE& node) const
{
    return FormatGameTreeText(node, ShowsCounts()).c_str();
}

// Without an owner the answer is 0, which EnterRoom reads as success for closing a room and
// showing a tab. Pointers travel in the int parameters, which requires a 32-bit build.
int CGameTreeCtrl::Owner(int kind, int code, int param) const
{
    return m_owner ? m_owner->OnOwnerCall(kind, code, param) : 0;
}

void CGameTreeCtrl::RefreshItemText(HTREEITEM item)
{
    // Placeholder items have no record and keep the text they were given.
    if (const GAME_TREE_NODE* node = GetNode(item))
        SetItemText(item, FormatNodeText(*node));
}

// ---- Clearing ----

void CGameTreeCtrl::FreeBranchRecords(HTREEITEM first)
{
    // Items under the recently played folder share the records of the
    // category folders' items, so only the first root item's own record
    // and the records from the second root item down are freed.
    for (HTREEITEM item = first; item; item = GetNextSiblingItem(item)) {
        // Children go first, while their parent item still leads to them. Clearing the item data
        // keeps an item from holding a freed pointer until the items themselves are deleted.
        FreeBranchRecords(GetChildItem(item));
        delete GetNode(item);
        SetItemData(item, 0);
    }
}

void CGameTreeCtrl::RemoveProgramImages() const
{
    HIMAGELIST images = GetImageList();
    if (!images)
        return;
    // Runs from the end because removing an image shifts the later ones down. With 12 images it
    // removes 11, 10 and 9 and leaves 0 to 8, the ones that do not belong to programs.
    for (int i = ImageList_GetImageCount(images) - 1; i >= GTI_FIRST_PROGRAM; --i)
        ImageList_Remove(images, i);
}

void CGameTreeCtrl::FreeOwnedCopies(HTREEITEM first)
{
    // Under the recently played folder only folder copies own their records
    // (CopyItem duplicates those); kinds, groups and rooms are shared.
    for (HTREEITEM item = first; item; item = GetNextSiblingItem(item)) {
        FreeOwnedCopies(GetChildItem(item));
        GAME_TREE_NODE* node = GetNode(item);
        // The test depends on the numeric order of the type codes: any type from GTN_KIND to
        // GTN_ROOM counts as shared and is left for FreeBranchRecords. A new type that owns its
        // record must lie outside that range.
        if (node && (node->type < GTN_KIND || node->type > GTN_ROOM)) {
            delete node;
            SetItemData(item, 0);
        }
    }
}

void CGameTreeCtrl::DeleteAllNodes()
{
    // Tells every load or room entry still waiting in a modal dialog that its items and records
    // are no longer valid.
    ++m_generation;
    HTREEITEM recent = RecentFolder();
    if (recent) {
        // Must come before the category folders are freed: it reads the type of records shared
        // with them, which would already be deleted in the other order.
        FreeOwnedCopies(GetChildItem(recent));
        delete GetNode(recent);
        SetItemData(recent, 0);
        FreeBranchRecords(GetNextSiblingItem(recent));
    }
    RemoveProgramImages();
    // The items go last, since the walks above need their handles to reach the records.
    DeleteAllItems();
}

// ---- Lookups ----

HTREEITEM CGameTreeCtrl::FindChild(HTREEITEM parent, uint32_t id) const
{
    // Looks at direct children only and returns the first match; placeholders are passed over
    // because they have no record.
    for (HTREEITEM item = GetChildItem(parent); item; item = GetNextSiblingItem(item)) {
        const GAME_TREE_NODE* node = GetNode(item);
        if (node && node->id == id)
            return item;
    }
    return nullptr;
}

bool CGameTreeCtrl::HasLoadedChildren(HTREEITEM item) const
{
    // An unopened item holds a placeholder without a record, so it gives false, as does an item
    // that loaded an empty list.
    HTREEITEM first = GetChildItem(item);
    return first && GetNode(first);
}

HTREEITEM CGameTreeCtrl::FindRoomItem(uint32_t roomId, uint32_t type) const
{
    if (type != GTN_ROOM)
        return nullptr;
    // The search starts at the second root item, so it returns a category folder's item and not
    // its copy in the recently played folder.
    HTREEITEM recent = RecentFolder();
    for (HTREEITEM folder = recent ? GetNextSiblingItem(recent) : nullptr; folder;
         folder = GetNextSiblingItem(folder)) {
        for (HTREEITEM kind = GetChildItem(folder); kind; kind = GetNextSiblingItem(kind)) {
            for (HTREEITEM group = GetChildItem(kind); group; group = GetNextSiblingItem(group)) {
                // The placeholder of an unopened kind has no record and nothing to search beneath
                // it.
                if (!GetNode(group))
                    continue;
                if (HTREEITEM room = FindChild(group, roomId))
                    return room;
            }
        }
    }
    return nullptr;
}

// ---- Loading ----

void CGameTreeCtrl::LoadServerGroups(HTREEITEM kind)
{
    // Returns without a query for anything but a kind that is not yet loaded, so callers may ask
    // again freely.
    GAME_TREE_NODE* node = GetNode(kind);
    if (!node || node->type != GTN_KIND || node->loaded)
        return;
    LoadingMark mark(m_loading, node);
    if (!mark.Taken())
        return;
    const uint32_t kindId = node->id;
    SetItemText(GetChildItem(kind), kTreeLoadingText);
    // The owner is told twice: now, while the child shows the loading text, and again at the end
    // with the groups or the failure text, so a mirrored kind can show both stages.
    Owner(OC_MIRROR_GROUPS, static_cast<int>(kindId), reinterpret_cast<int>(kind));

    // If this is 3 and DeleteAllNodes runs during the dialog, the counter becomes 4 and the
    // function returns without touching node or kind, freeing just the query's entries.
    const uint32_t generation = m_generation;
    SERVER_GROUP_LIST list = {};
    CEnumSrvDlg wait(m_hWnd);
    wait.SetGroupQuery(kindId, &list);
    const INT_PTR ended = wait.DoModal();
    if (generation != m_generation) {
        // The tree was rebuilt while the query ran: the item is gone.
        free(list.entries);
        return;
    }
    if (ended == IDOK) {
        DeleteItem(GetChildItem(kind));
        // Set before the groups go in, so a list cut short by failed memory or insertion still
        // counts as loaded and is not queried again.
        node->loaded = 1;
        for (uint32_t i = 0; i < list.count; ++i) {
            const SERVER_GROUP_ENTRY& entry = list.entries[i];
            auto* group = new (std::nothrow) GAME_TREE_NODE();
            if (!group)
                break;
            group->type = GTN_SERVER_GROUP;
            group->id = entry.groupId;
            CopyField(group->name, entry.name, sizeof entry.name);
            group->onlineCount = entry.online;
            HTREEITEM item = InsertNodeItem(FormatNodeText(*group), GTI_SERVER_GROUP, group, kind);
            // The item takes over the record once inserted; until then it belongs to this loop and
            // has to be deleted here. Groups already inserted stay.
            if (!item) {
                delete group;
                break;
            }
            // Gives the group a child so that it can be expanded, which is what triggers
            // LoadRooms. Having no record, it also marks the group as not loaded for
            // HasLoadedChildren.
            InsertNodeItem(kTreeLoadingText, GTI_PLACEHOLDER, nullptr, item);
        }
        free(list.entries);
    } else {
        // The placeholder stays and loaded remains 0, so opening the kind again repeats the query.
        SetItemText(GetChildItem(kind), kTreeLoadFailedText);
    }
    Owner(OC_MIRROR_GROUPS, static_cast<int>(kindId), reinterpret_cast<int>(kind));
}

void CGameTreeCtrl::LoadRooms(HTREEITEM group)
{
    GAME_TREE_NODE* node = GetNode(group);
    // The kind's record is required as well: the room query takes its id, and each room receives
    // its program path.
    const GAME_TREE_NODE* kindNode = GetNode(GetParentItem(group));
    if (!node || node->type != GTN_SERVER_GROUP || node->loaded || !kindNode)
        return;
    LoadingMark mark(m_loading, node);
    if (!mark.Taken())
        return;
    // The ids and the path are copied to the stack before the wait, so building the rooms does not
    // need the kind's record afterwards. The copy reads MAX_PATH bytes, so the record's field must
    // be at least that long.
    TREE_GROUP_IDS ids = {kindNode->id, node->id};
    char programPath[MAX_PATH];
    memcpy(programPath, kindNode->programPath, sizeof programPath);
    SetItemText(GetChildItem(group), kTreeLoadingText);
    Owner(OC_MIRROR_ROOMS, reinterpret_cast<int>(&ids), reinterpret_cast<int>(group));

    const uint32_t generation = m_generation;
    GAME_ROOM_LIST list = {};
    CEnumSrvDlg wait(m_hWnd);
    wait.SetRoomQuery(ids.kindId, ids.groupId, &list);
    const INT_PTR ended = wait.DoModal();
    if (generation != m_generation) {
        free(list.entries);
        return;
    }
    if (ended == IDOK) {
        DeleteItem(GetChildItem(group));
        node->loaded = 1;
        for (uint32_t i = 0; i < list.count; ++i) {
            const GAME_ROOM_ENTRY& entry = list.entries[i];
            auto* room = new (std::nothrow) GAME_TREE_NODE();
            if (!room)
                break;
            room->type = GTN_ROOM;
            room->id = entry.roomId;
            CopyField(room->name, entry.name, sizeof entry.name);
            room->schemaId = entry.value28;
            room->tableCount = entry.tableCount;
            room->capacity = entry.capacity;
            room->onlineCount = entry.online;
            room->beanRoom = entry.beansRoom;
            CopyField(room->roomText1, entry.text1, sizeof entry.text1);
            CopyField(room->roomText2, entry.text2, sizeof entry.text2);
            // EnterRoom later looks up the room's rule by this id.
            room->ruleId = entry.value20;
            memcpy(room->programPath, programPath, sizeof programPath);
            // Rooms are the lowest level and get no placeholder, so they cannot be expanded.
            if (!InsertNodeItem(FormatNodeText(*room), GTI_ROOM, room, group)) {
                delete room;
                break;
            }
        }
        free(list.entries);
    } else {
        SetItemText(GetChildItem(group), kTreeLoadFailedText);
    }
    Owner(OC_MIRROR_ROOMS, reinterpret_cast<int>(&ids), reinterpret_cast<int>(group));
}

// ---- The recently played folder ----

void CGameTreeCtrl::CopyChildrenInto(HTREEITEM target, HTREEITEM source)
{
    // A null source stands for a failed load: the target's placeholder shows the failure text and
    // remains.
    if (!source) {
        SetItemText(GetChildItem(target), kTreeLoadFailedText);
        return;
    }
    for (HTREEITEM child = GetChildItem(source); child; child = GetNextSiblingItem(child))
        CopyBranch(child, target, TVI_LAST);
    // The old placeholder goes only after the copies are in. A target holding one placeholder and
    // given two groups has three children for a moment, then the two groups. A first child with a
    // record is kept.
    HTREEITEM first = GetChildItem(target);
    if (first && !GetNode(first))
        DeleteItem(first);
}

void CGameTreeCtrl::MirrorServerGroups(uint32_t kindId, HTREEITEM source)
{
    // Goes on after a match, so each kind item with this id gets the children.
    for (HTREEITEM kind = GetChildItem(RecentFolder()); kind; kind = GetNextSiblingItem(kind)) {
        const GAME_TREE_NODE* node = GetNode(kind);
        if (node && node->id == kindId)
            CopyChildrenInto(kind, source);
    }
}

void CGameTreeCtrl::MirrorRooms(const TREE_GROUP_IDS* ids, HTREEITEM source)
{
    if (!ids)
        return;
    // Each level is looked up by id, because the source item belongs to a different branch. If the
    // kind or the group is not in the folder, nothing is copied.
    HTREEITEM kind = FindChild(RecentFolder(), ids->kindId);
    HTREEITEM group = kind ? FindChild(kind, ids->groupId) : nullptr;
    if (group)
        CopyChildrenInto(group, source);
}

void CGameTreeCtrl::ApplyOnlineCountToRecent(const ONLINE_COUNT* count)
{
    if (!count)
        return;
    HTREEITEM recent = RecentFolder();
    if (!recent)
        return;
    // Only texts are made again here. These items share their records with the category folders,
    // so the new number has to be in the record before this is called, as ApplyOnlineCount
    // arranges.
    switch (count->type) {
    case OCT_ROOM: {
        HTREEITEM kind = FindChild(recent, count->kindId);
        HTREEITEM group = kind ? FindChild(kind, count->serverGroupId) : nullptr;
        if (!group || !HasLoadedChildren(group))
            return;
        if (HTREEITEM room = FindChild(group, count->roomId))
            RefreshItemText(room);
        return;
    }
    case OCT_SERVER_GROUP: {
        HTREEITEM kind = FindChild(recent, count->kindId);
        if (HTREEITEM group = kind ? FindChild(kind, count->serverGroupId) : nullptr)
            RefreshItemText(group);
        return;
    }
    case OCT_KIND:
        if (HTREEITEM kind = FindChild(recent, count->kindId))
            RefreshItemText(kind);
        return;
    default: return;
    }
}

// ---- Online counts ----

LRESULT CGameTreeCtrl::OnCountEvent(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == LEK_ONLINE_COUNTS && lParam)
        ApplyOnlineCount(reinterpret_cast<const ONLINE_COUNT*>(lParam));
    // 0 would stop the core's refresh.
    return 1;
}

void CGameTreeCtrl::ApplyOnlineCount(const ONLINE_COUNT* count)
{
    if (count->type == OCT_TOTAL) {
        Owner(OC_ONLINE_TOTAL, 0, static_cast<int>(count->onlineCount));
        return;
    }
    // Relies on OCT_TOTAL being the highest type handled; servers have no item in the tree.
    if (count->type == OCT_SERVER || count->type > OCT_TOTAL)
        return;

    // Finds the category by id among the root items after the first, since the recently played
    // folder is updated separately below.
    HTREEITEM recent = RecentFolder();
    HTREEITEM category = nullptr;
    for (HTREEITEM folder = recent ? GetNextSiblingItem(recent) : nullptr; folder && !category;
         folder = GetNextSiblingItem(folder)) {
        const GAME_TREE_NODE* node = GetNode(folder);
        if (node && node->id == count->category)
            category = folder;
    }
    // Goes down only as far as the count's type asks. A room count passes category, kind and group
    // to the room; if the group is not loaded, target stays null and no item is changed.
    HTREEITEM target = nullptr;
    if (category && count->type == OCT_CATEGORY) {
        target = category;
    } else if (category) {
        HTREEITEM kind = FindChild(category, count->kindId);
        if (kind && count->type == OCT_KIND) {
            target = kind;
        } else if (kind && HasLoadedChildren(kind)) {
            HTREEITEM group = FindChild(kind, count->serverGroupId);
            if (group && count->type == OCT_SERVER_GROUP)
                target = group;
            else if (group && count->type == OCT_ROOM && HasLoadedChildren(group))
                target = FindChild(group, count->roomId);
        }
    }
    if (GAME_TREE_NODE* node = GetNode(target)) {
        node->onlineCount = count->onlineCount;
        RefreshItemText(target);
        // For a room, loaded means the user is in it, so its open tab needs the new number too.
        if (node->type == GTN_ROOM && node->loaded)
            Owner(OC_ROOM_TAB, RT_COUNT, reinterpret_cast<int>(node));
    }
    // Passed on even when no target was found. It comes after the record is updated because the
    // mirrored items draw their text from the same record.
    if (count->type == OCT_ROOM || count->type == OCT_SERVER_GROUP || count->type == OCT_KIND)
        Owner(OC_TREE_ACTION, TA_MIRROR_COUNT, reinterpret_cast<int>(count));
}

// ---- Lobby events ----

BOOL CGameTreeCtrl::OnLobbyEvent(int event, int, int, int param)
{
    // Only the main tree enters rooms, so only it has marks to take back. The parameter is the
    // room's tree item, and its kind is two levels up.
    if (event == LE_ROOM_CLOSED && m_mainTree) {
        HTREEITEM room = reinterpret_cast<HTREEITEM>(param);
        if (GAME_TREE_NODE* node = GetNode(room))
            node->loaded = 0;
        if (GAME_TREE_NODE* kind = GetNode(GetParentItem(GetParentItem(room)))) {
            kind->inRoom = 0;
            kind->enteredRoomId = 0;
        }
        // Does not go below zero, as the number is compared unsigned with the room limit, where -1
        // would become a huge value.
        if (m_enteredRooms > 0)
            --m_enteredRooms;
    } else if (event == LE_HOME_PAGE_OPENED) {
        m_homePage = reinterpret_cast<HWND>(param);
    }
    return TRUE;
}

// ---- Notifications ----

bool CGameTreeCtrl::OnReflectedNotify(NMHDR* header, LRESULT* result)
{
    *result = 0;
    switch (header->code) {
    case NM_DBLCLK: OnDoubleClick(); return true;
    // Counts as handled, so the base class does not see right clicks.
    case NM_RCLICK: return true;
    case TVN_ITEMEXPANDEDA:
        OnItemExpanded(reinterpret_cast<const NMTREEVIEWA*>(header));
        return true;
    case TVN_SELCHANGEDA:
        OnSelectionChanged(reinterpret_cast<const NMTREEVIEWA*>(header));
        return true;
    default: return CDragTreeCtrl::OnReflectedNotify(header, result);
    }
}

void CGameTreeCtrl::OnItemExpanded(const NMTREEVIEWA* view)
{
    HTREEITEM item = view->itemNew.hItem;
    // The notification also arrives when an item is collapsed; the state bit picks out the
    // openings.
    if (!item || !(GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED))
        return;
    const GAME_TREE_NODE* node = GetNode(item);
    if (!node || node->loaded)
        return;
    if (node->type == GTN_KIND) {
        const GAME_TREE_NODE* parent = GetNode(GetParentItem(item));
        // A kind in the recently played folder is not loaded from here. The owner gets its id, and
        // MirrorServerGroups can bring the result back to the copy.
        if (parent && parent->type == GTN_RECENT_FOLDER)
            Owner(OC_TREE_ACTION, TA_LOAD_GROUPS, static_cast<int>(node->id));
        else
            LoadServerGroups(item);
    } else if (node->type == GTN_SERVER_GROUP) {
        HTREEITEM kind = GetParentItem(item);
        const GAME_TREE_NODE* top = GetNode(GetParentItem(kind));
        const GAME_TREE_NODE* kindNode = GetNode(kind);
        if (top && kindNode && top->type == GTN_RECENT_FOLDER) {
            // The struct lives on this stack frame, so the receiver may use the pointer only until
            // the call returns.
            TREE_GROUP_IDS ids = {kindNode->id, node->id};
            Owner(OC_TREE_ACTION, TA_LOAD_ROOMS, reinterpret_cast<int>(&ids));
        } else {
            LoadRooms(item);
        }
    }
}

void CGameTreeCtrl::OnSelectionChanged(const NMTREEVIEWA* view)
{
    const GAME_TREE_NODE* node = GetNode(view->itemNew.hItem);
    // The handle was stored when the home page opened and its window may have been destroyed
    // since, so it is tested before each use.
    if (!m_homePage || !::IsWindow(m_homePage) || !node)
        return;
    if (node->type != GTN_KIND && node->type != GTN_RECENT_FOLDER)
        return;
    ::SendMessageA(m_homePage, WM_INDEX_NAVIGATE, 0,
                   reinterpret_cast<LPARAM>(node->pageAddress));
}

void CGameTreeCtrl::OnDoubleClick()
{
    // Where the cursor was when the double click was queued, relative to
    // the tree window's top-left corner.
    const DWORD at = GetMessagePos();
    RECT window;
    ::GetWindowRect(m_hWnd, &window);
    // With the cursor at 350, 220 on the screen and the window's corner at 300, 100, the point
    // tested is 50, 120.
    POINT point = {FX_X_LPARAM(at) - window.left, FX_Y_LPARAM(at) - window.top};
    HTREEITEM item = HitTest(point);
    const GAME_TREE_NODE* node = GetNode(item);
    if (!node || node->type != GTN_ROOM)
        return;
    EnterRoom(item);
}

// ---- Entering a room ----

void CGameTreeCtrl::EnterRoom(HTREEITEM room)
{
    GAME_TREE_NODE* node = GetNode(room);
    if (!node || node->type != GTN_ROOM)
        return;
    // On a room record, loaded is set once the user has entered and cleared by LE_ROOM_CLOSED.
    if (node->loaded) {
        Owner(OC_ROOM_TAB, RT_SELECT, static_cast<int>(node->id));
        return;
    }
    HTREEITEM groupItem = GetParentItem(room);
    HTREEITEM kindItem = GetParentItem(groupItem);
    const GAME_TREE_NODE* folder = GetNode(GetParentItem(kindItem));
    // A copy in the recently played folder or in a secondary tree is handed over by room id;
    // FindRoomItem can turn that id into the category folder's item.
    if (!m_mainTree || !folder || folder->type == GTN_RECENT_FOLDER) {
        Owner(OC_TREE_ACTION, TA_ENTER_ROOM, static_cast<int>(node->id));
        return;
    }
    GAME_TREE_NODE* kind = GetNode(kindItem);
    const GAME_TREE_NODE* group = GetNode(groupItem);
    if (!kind || !group)
        return;
    // A kind holds one entered room at a time, so another may be entered only after the first is
    // closed. Declining, or a nonzero answer from the owner, leaves everything as it was.
    if (kind->enteredRoomId != 0) {
        CString question;
        question.Format("你已经进入\"%s\"房间，单击\"是\"将关闭原有房间并进入新的房间。",
                        kind->name);
        if (ShowLobbyMessage(m_hWnd, {question, 0, MB_YESNO | MB_ICONQUESTION, kLobbyCaption}) !=
            IDYES)
            return;
        // Closing sends LE_ROOM_CLOSED, which clears the kind's entered room.
        if (Owner(OC_TREE_ACTION, TA_CLOSE_ROOM, static_cast<int>(kind->enteredRoomId)) != 0)
            return;
    }
    // Checked after the old room is closed, so its place is free again. With a limit of 3 and
    // three rooms entered, a switch within one kind first drops the count to 2 and passes, while a
    // room of another kind is refused.
    const uint32_t limit = UserRoomLimit(m_context);
    if (static_cast<uint32_t>(m_enteredRooms) >= limit) {
        CString text;
        text.Format("一个客户端，最多能进%d个房间。", static_cast<int>(limit));
        ShowLobbyMessage(m_hWnd, {text, 0, MB_ICONINFORMATION, kLobbyCaption});
        return;
    }
    int kindImage = 0, kindSelected = 0;
    GetItemImage(kindItem, &kindImage, &kindSelected);
    // From here the record must be given to EnterFailed on each failing path, which deletes it.
    ROOM_TAB_RECORD* record = MakeTabRecord(room, *kind, *group, *node, kindImage);
    if (!record)
        return;
    HIMAGELIST images = GetImageList();
    // ImageList_GetIcon makes a new icon that has to be destroyed here. The dialog gets the
    // address of icon and may put another handle there, so the first one is kept in taken.
    HICON taken = images ? ImageList_GetIcon(images, kindImage, ILD_NORMAL) : nullptr;
    HICON icon = taken;
    record->roomRule = FindRoomRule(m_context, node->ruleId);

    const uint32_t generation = m_generation;
    CEnterRoomDlg dialog(nullptr);
    dialog.SetRoom(record, kind, m_owner, &icon);
    Owner(OC_ROOM_TAB, RT_ENTERING, 1);
    const INT_PTR answer = dialog.DoModal();
    Owner(OC_ROOM_TAB, RT_ENTERING, 0);
    // A tree rebuilt meanwhile (a logout) has freed the records in hand.
    const bool treeKept = generation == m_generation && IsWindow();
    // A different handle means the dialog supplied a new icon. kindItem may be used only if the
    // tree was not rebuilt.
    if (treeKept && icon != taken)
        RefreshKindImage(kindItem, record, icon);
    if (icon)
        ::DestroyIcon(icon);
    // An unchanged handle is destroyed once, by the line above; a replaced one leaves two icons to
    // destroy. The image list keeps its own copy, so this does not affect the tree.
    if (taken && taken != icon)
        ::DestroyIcon(taken);

    if (answer == IDOK && Owner(OC_ROOM_TAB, RT_SHOW, 0) != 0) {
        // The tab could not go in: the room is left again.
        Owner(OC_ROOM_TAB, RT_ABANDON, 0);
        // The room is left while the record still holds its handle, since EnterFailed deletes the
        // record.
        if (record->enteredRoom)
            LC_LeaveRoom(record->enteredRoom, nullptr);
        record->enteredRoom = nullptr;
        // The null kind keeps EnterFailed silent, because this path shows its own message.
        EnterFailed(record, dialog, nullptr);
        CString text;
        text.Format("进入房间失败。\n%s", GetResultText(LR_ROOM_INIT_FAILED).c_str());
        ShowLobbyMessage(m_hWnd, {text, 0xFFFFFFFFu, MB_ICONINFORMATION, kLobbyCaption});
        return;
    }
    if (answer != IDOK) {
        // After a rebuild the kind's record is freed, so null is passed and the failure is cleaned
        // up without a message.
        EnterFailed(record, dialog, treeKept ? kind : nullptr);
        return;
    }
    // Counted even if the tree was rebuilt, since the room was entered; only the marks on the
    // records are skipped in that case.
    ++m_enteredRooms;
    if (!treeKept)
        return;
    node->loaded = 1;
    kind->inRoom = 1;
    // Read at the next entry into this kind to ask about closing this room, and cleared by
    // LE_ROOM_CLOSED.
    kind->enteredRoomId = node->id;
    Owner(OC_TREE_ACTION, TA_ADD_RECENT, reinterpret_cast<int>(kindItem));
}

ROOM_TAB_RECORD* CGameTreeCtrl::MakeTabRecord(HTREEITEM room, const GAME_TREE_NODE& kind,
                                              const GAME_TREE_NODE& group,
                                              const GAME_TREE_NODE& node, int kindImage) const
{
    // Copies values out of the tree's records, so the tab record does not depend on them later;
    // treeItem is the one link back. Returns null when memory runs out.
    auto* record = new (std::nothrow) ROOM_TAB_RECORD();
    if (!record)
        return nullptr;
    record->roomId = node.id;
    record->capacity = node.capacity;
    record->schemaId = node.schemaId;
    record->tableCount = node.tableCount;
    record->beanRoom = node.beanRoom;
    record->onlineCount = node.onlineCount;
    CopyField(record->roomName, node.name, sizeof node.name);
    CopyField(record->noticeTitle, node.roomText1, sizeof node.roomText1);
    CopyField(record->noticeText, node.roomText2, sizeof node.roomText2);
    CopyField(record->serverName, group.name, sizeof group.name);
    CopyField(record->kindName, kind.name, sizeof kind.name);
    record->roomMode = kind.kindMode;
    record->kindId = kind.id;
    record->treeItem = room;
    record->imageIndex = kindImage;
    // The game list gives the program folder followed by the platform's
    // relative path; only a relative part that stays inside the folder is
    // used (else the entry finds no program).
    const std::string folder = ProgramFolder();
    const char* relative = node.programPath;
    const size_t n = folder.size();
    // The prefix is cut only if the path is longer than the folder and begins with it, ignoring
    // case. With the folder D:\Lobby, 8 characters, d:\lobby\Chess\chess.exe becomes
    // \Chess\chess.exe. Otherwise the whole stored path goes to ResolveGamePaths.
    if (n && strnlen(relative, sizeof node.programPath) > n &&
        ::CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, relative, static_cast<int>(n),
                         folder.c_str(), static_cast<int>(n)) == CSTR_EQUAL)
        relative += n;
    GAME_PATHS paths;
    if (ResolveGamePaths(folder, relative, &paths) == GAME_PATH_OK)
        CopyField(record->programPath, paths.program.c_str(), paths.program.size() + 1);
    return record;
}

// The game was updated: its tree image becomes the program's new icon.
void CGameTreeCtrl::RefreshKindImage(HTREEITEM kindItem, ROOM_TAB_RECORD* record, HICON icon)
{
    HIMAGELIST images = GetImageList();
    if (!images || !icon)
        return;
    // Images above 8 belong to programs and are replaced in place, so the item's index stays
    // valid. An index up to 8 is one of the tree's general images, which other items may show, so
    // the icon is added as a new image and only this kind is pointed to it.
    if (record->imageIndex > GTI_PLACEHOLDER) {
        ImageList_ReplaceIcon(images, record->imageIndex, icon);
    } else {
        int image = ImageList_AddIcon(images, icon);
        if (image < 0)
            return;
        TVITEMA item = {};
        item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        item.hItem = kindItem;
        item.iImage = image;
        item.iSelectedImage = image;
        SendMessage(TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
        record->imageIndex = image;
    }
    // Changing an image in the list does not redraw the tree by itself.
    Invalidate();
}

// The record and any room window made for it go; the reason is told.
void CGameTreeCtrl::EnterFailed(ROOM_TAB_RECORD* record, const CEnterRoomDlg& dialog,
                                const GAME_TREE_NODE* kind)
{
    // The window is destroyed before its object is deleted, and both before the record that points
    // to them. The caller must not use the record after this call.
    if (record->window) {
        if (record->window->IsWindow())
            record->window->DestroyWindow();
        delete record->window;
    }
    delete record;
    if (!kind)
        return;
    CString text;
    // A passed update means that entering the room itself failed, and the dialog may have no text
    // for it, in which case nothing is shown. Otherwise the message names the game and the update
    // error.
    if (dialog.GetUpdatePassed()) {
        CString reason;
        if (!dialog.GetFailureText(reason))
            return;
        text.Format("进入房间失败。\n%s", reason.GetString());
    } else {
        text = GameUpdateFailedText(kind->name, dialog.GetError());
    }
    ShowLobbyMessage(m_hWnd, {text, 0xFFFFFFFFu, MB_ICONINFORMATION, kLobbyCaption});
}
