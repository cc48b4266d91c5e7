// The game tree in a test window as the game-list pane makes it, with the
// pane's side of the owner calls; shared by the game tree's tests.
#pragma once

#include "core/lobby/lobby_api.h"
#include "rooms/game_tree_text.h"
#include "rooms/room_tab_record.h"
#include "rooms/skin_tree.h"
#include "tests/support/test_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace treetest {

// Pointers travel in these int fields, so the casts in the handler below hold only where a pointer
// fits in an int, as in a 32-bit build.
struct OwnerCall {
    int kind, code, param;
};

// The game-list pane's side of the owner calls, as far as the tree needs it.
class PaneStandIn : public COwnerCallback {
public:
    // Not owned. It must be set before the tree gets this object as its owner, since the handler
    // uses it without a check.
    CGameTreeCtrl* tree = nullptr;
    std::vector<OwnerCall> calls;
    // The ids are copied during the call. The pointers kept in calls are good for comparing, but
    // what they point at may be gone later.
    std::vector<uint32_t> roomTabCounts;

    // Answers at once, inside the tree's own call, so the asked-for items exist when that call
    // returns. The call is recorded before it is acted on, which keeps an outer call ahead of
    // those it sets off.
    int OnOwnerCall(int kind, int code, int param) override
    {
        calls.push_back({kind, code, param});
        if (kind == OC_ROOM_TAB && code == RT_COUNT)
            roomTabCounts.push_back(reinterpret_cast<GAME_TREE_NODE*>(param)->id);
        if (kind == OC_TREE_ACTION && code == TA_LOAD_GROUPS)
            tree->LoadServerGroups(CategoryKind(static_cast<uint32_t>(param)));
        if (kind == OC_TREE_ACTION && code == TA_LOAD_ROOMS) {
            const auto* ids = reinterpret_cast<TREE_GROUP_IDS*>(param);
            HTREEITEM kindItem = CategoryKind(ids->kindId);
            for (HTREEITEM g = tree->GetChildItem(kindItem); g; g = tree->GetNextSiblingItem(g)) {
                // A loading placeholder has no node, so the null check comes before the id is
                // read.
                if (tree->GetNode(g) && tree->GetNode(g)->id == ids->groupId)
                    tree->LoadRooms(g);
            }
        }
        if (kind == OC_TREE_ACTION && code == TA_MIRROR_COUNT)
            tree->ApplyOnlineCountToRecent(reinterpret_cast<ONLINE_COUNT*>(param));
        if (kind == OC_MIRROR_GROUPS)
            tree->MirrorServerGroups(static_cast<uint32_t>(code), reinterpret_cast<HTREEITEM>(param));
        // Here the code is a pointer too, to the group's ids, while for OC_MIRROR_GROUPS it is a
        // plain kind id. In both the parameter is the item to fill.
        if (kind == OC_MIRROR_ROOMS)
            tree->MirrorRooms(reinterpret_cast<TREE_GROUP_IDS*>(code),
                              reinterpret_cast<HTREEITEM>(param));
        return 0;
    }

    // Finds a kind under the category folders. The walk starts after the root item, so the first
    // top-level item is passed over: that is the recent folder, whose copies carry the same ids.
    // This holds only if a test adds the recent folder before the categories. Gives null when no
    // kind has the id.
    HTREEITEM CategoryKind(uint32_t kindId) const
    {
        for (HTREEITEM f = tree->GetNextSiblingItem(tree->GetRootItem()); f;
             f = tree->GetNextSiblingItem(f)) {
            for (HTREEITEM k = tree->GetChildItem(f); k; k = tree->GetNextSiblingItem(k)) {
                if (tree->GetNode(k) && tree->GetNode(k)->id == kindId)
                    return k;
            }
        }
        return nullptr;
    }
    int Count(int kind, int code) const
    {
        return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const OwnerCall& c) {
            return c.kind == kind && c.code == code;
        }));
    }
};

// The node starts zeroed, so copying at most one byte less than the field leaves the name
// terminated; a longer name is cut. Nothing here frees the node: it is meant to be handed to a
// tree item.
inline GAME_TREE_NODE* MakeNode(uint32_t type, uint32_t id, const char* name, uint32_t online = 0)
{
    auto* node = new GAME_TREE_NODE();
    node->type = type;
    node->id = id;
    strncpy(node->name, name, sizeof node->name - 1);
    node->onlineCount = online;
    node->lastUpdateServer = -1;
    return node;
}

// A tree as the game-list pane makes it, in a test window that answers the
// core's questions with "keep waiting".
class TreeHost {
public:
    // The default rights 0xA0 include bit 0x80, so a host made without arguments shows online
    // counts. Pass rights without that bit to get plain names.
    explicit TreeHost(uint32_t rights = 0xA0, int width = 260, int height = 420)
    {
        FxInitCommonControls();
        parent.OnMessage([](UINT msg, WPARAM, LPARAM, LRESULT* result) {
            if (msg != WM_LOBBY_EVENT)
                return false;
            *result = 1;
            return true;
        });
        // The window is 16 wider and 40 higher than the tree, which leaves room for its frame and
        // caption.
        SetWindowPos(parent.Get(), nullptr, 0, 0, width + 16, height + 40,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        context.loginInfo.login.rightsLow = rights;
        RECT rect = {0, 0, width, height};
        tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS |
                        TVS_NOTOOLTIPS | TVS_INFOTIP | TVS_FULLROWSELECT,
                    rect, parent.Get(), 110);
        images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 9, 100);
        // Nine images, indices 0 to 8, each in its own colour from (0, 200, 90) to (240, 40, 90),
        // so a wrong index shows in the picture.
        for (int i = 0; i < 9; ++i)
            AddSquare(RGB(30 * i, 200 - 20 * i, 90));
        tree.SendMessage(TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
        tree.SetItemHeight(22);
        // The pane learns of the tree before the tree learns of the pane; an owner call in between
        // would otherwise meet a null tree.
        pane.tree = &tree;
        tree.SetOwner(&pane);
        tree.SetMainTree(true);
        tree.SetUserContext(&context);
    }
    ~TreeHost()
    {
        // The window goes first, while the pane and context it refers to are alive. A tree view
        // does not free its image list, so that is done here, once the control no longer uses it.
        tree.DestroyWindow();
        ImageList_Destroy(images);
    }

    int AddSquare(COLORREF colour)
    {
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
        HBITMAP mask = CreateBitmap(16, 16, 1, 1, nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        RECT all = {0, 0, 16, 16};
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        SelectObject(dc, mask);
        // A black mask makes the whole square opaque.
        PatBlt(dc, 0, 0, 16, 16, BLACKNESS);
        // Putting the old bitmap back frees both new ones from the DC; ImageList_Add needs bitmaps
        // that are not selected anywhere. It copies them, so they can be deleted right after.
        SelectObject(dc, old);
        int index = ImageList_Add(images, bitmap, mask);
        DeleteObject(bitmap);
        DeleteObject(mask);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
        return index;
    }

    HTREEITEM Add(HTREEITEM under, GAME_TREE_NODE* node, int image)
    {
        return tree.InsertNodeItem(FormatGameTreeText(*node, counts()).c_str(), image, node, under);
    }
    // Call this before AddCategory: the pane's search for a kind skips the first top-level item
    // and relies on its being this folder.
    HTREEITEM AddRecent()
    {
        GAME_TREE_NODE* node = MakeNode(GTN_RECENT_FOLDER, 0, "最近玩过的游戏");
        node->loaded = 1;
        strcpy(node->pageAddress, "pages\\home.html");
        return tree.InsertNodeItem("最近玩过的游戏", 5, node, TVI_ROOT);
    }
    HTREEITEM AddCategory(uint32_t id, const char* name)
    {
        GAME_TREE_NODE* node = MakeNode(GTN_CATEGORY, id, name);
        node->loaded = 1;
        // The category id doubles as the image index, so it must lie between 0 and 8.
        return Add(TVI_ROOT, node, static_cast<int>(id));
    }
    HTREEITEM AddKind(HTREEITEM folder, uint32_t id, const char* name, int image = 8)
    {
        GAME_TREE_NODE* node = MakeNode(GTN_KIND, id, name);
        sprintf(node->pageAddress, "http://127.0.0.1/kind%u.html", id);
        strcpy(node->programPath, "games\\g\\g.exe");
        HTREEITEM item = Add(folder, node, image);
        // The placeholder gives the kind a child, so it can be opened before its groups are known.
        // It has no node, which is why the walks over children check for null.
        tree.InsertNodeItem(kTreeLoadingText, GTI_PLACEHOLDER, nullptr, item);
        return item;
    }
    // Opened by the user: selected, then the right arrow key.
    void Open(HTREEITEM item)
    {
        // The arrow key acts on the selected item, so selecting comes first.
        tree.SelectItem(item);
        tree.SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
    }
    // Meant for an open item: on a closed one the left arrow moves the selection to the parent
    // instead.
    void Close(HTREEITEM item)
    {
        tree.SelectItem(item);
        tree.SendMessage(WM_KEYDOWN, VK_LEFT, 0);
    }
    std::string Text(HTREEITEM item) const { return tree.GetItemText(item).GetString(); }
    // Placeholders count too, so an item never opened gives exactly one text, the loading text.
    std::vector<std::string> ChildTexts(HTREEITEM item) const
    {
        std::vector<std::string> texts;
        for (HTREEITEM c = tree.GetChildItem(item); c; c = tree.GetNextSiblingItem(c))
            texts.push_back(Text(c));
        return texts;
    }
    // Counts from 0 and gives null when the item has too few children.
    HTREEITEM Child(HTREEITEM item, int index) const
    {
        HTREEITEM c = tree.GetChildItem(item);
        while (c && index-- > 0)
            c = tree.GetNextSiblingItem(c);
        return c;
    }
    // Read from the context at each call, so it follows a login that fills the context after the
    // host was made.
    bool counts() const { return (context.loginInfo.login.rightsLow & 0x80) != 0; }

    CTestWindow parent;
    CSkinTreeCtrl tree;
    HIMAGELIST images = nullptr;
    LOBBY_USER_CONTEXT context{};
    PaneStandIn pane;
};

}  // namespace treetest
