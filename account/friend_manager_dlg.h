// CFriendManagerDlg: the friend window ("好友管理"). The user's friends,
// read from the platform once per login, under the one group "好友" of an
// owner-drawn tree, sorted by pinyin, with a jump by initial, the buttons
// "添加好友" and "排序", a context menu and the details panel beside it.
// Friends are added and removed on the platform first; the main frame's
// friend list, the tree and the open rooms follow on success.
#pragma once

#include "account/friend_frame.h"
#include "account/friend_info.h"
#include "account/friend_info_dlg.h"
#include "account/friend_request.h"
#include "core/platform/core_records.h"
#include "fx/dialog.h"
#include "shell/controls/owner_tree_ctrl.h"
#include "shell/controls/skin_bitmap_btn.h"
#include "shell/owner_callback.h"
#include "shell/skin_listener.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdint>

class CFriendManagerDlg : public CDialog, public CSkinChangeListener, public COwnerCallback {
public:
    enum : UINT {
        ID_ADD = 201,
        ID_SORT = 202,
        ID_MENU_DELETE = 2001,
        ID_MENU_ADD = 2003,
        ID_MENU_LARGE = 2004,
        ID_MENU_SMALL = 2005,
    };
    // The progress box's operation that reads the friend list.
    enum : int { OP_READ_FRIENDS = 18 };
    // Answers of OnFriendAdd.
    enum : int { ADD_DONE = 0, ADD_FAILED = 1, ADD_NOT_IN_ROOM = 2 };

    CFriendManagerDlg();
    ~CFriendManagerDlg() override;

    // The frame the friend ids and rooms belong to; the application's main
    // window when none is given.
    void SetFrame(CFriendFrame* frame) { m_frame = frame; }

    // Reads the friend list unless it was read since the last clearing: 0,
    // else the failing result after its message.
    int LoadFriends();
    // Every friend item goes (the group stays); the next LoadFriends reads
    // again.
    void ClearFriends();
    // Under the first top-level item of that kind: 0 added, 1 not (no such
    // group, or the user id is there already). *group gets the group.
    int AddFriendItem(const FRIEND_INFO& info, uint32_t groupKind, OWNER_TREE_NODE** group);
    // WM_FRIEND_ADD: ADD_DONE (also when refused at the limit), ADD_FAILED
    // (reported), ADD_NOT_IN_ROOM.
    int OnFriendAdd(const FRIEND_REQUEST& request);
    // WM_FRIEND_REMOVE.
    int OnFriendRemove(const uint64_t* ids, uint32_t count);
    // Orders the group's friends by pinyin in the current direction.
    void SortFriends();
    // Selects the next friend whose name starts with that letter (wrapping
    // once); nothing with the group row selected.
    void JumpToInitial(UINT key);

    COwnerTreeCtrl& GetTree() { return m_tree; }
    CFriendInfoDlg& GetInfoPanel() { return m_info; }
    OWNER_TREE_NODE* GetGroup() const;
    static const FRIEND_INFO* InfoOf(const OWNER_TREE_NODE* item)
    {
        return item ? reinterpret_cast<const FRIEND_INFO*>(static_cast<uintptr_t>(item->data))
                    : nullptr;
    }
    BOOL IsLoaded() const { return m_loaded; }
    BOOL IsAscending() const { return m_ascending; }
    BOOL IsLargeIcons() const { return m_largeIcons; }
    HIMAGELIST GetImageList(int index) const { return m_images[index]; }
    CSkinBitmapBtn& GetButton(UINT id) { return id == ID_ADD ? m_addButton : m_sortButton; }

    // Where the context menu is shown: TrackPopupMenu unless replaced
    // (tests read the menu through it). Returns the previous one.
    using MenuTracker = BOOL (*)(HMENU menu, UINT flags, int x, int y, HWND owner);
    static MenuTracker SetMenuTracker(MenuTracker tracker);

    BOOL OnInitDialog() override;
    void OnOK() override { }
    void OnCancel() override;
    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override;
    int OnOwnerCall(int kind, int code, int param) override;

protected:
    int OnCreate(LPCREATESTRUCTA create);
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    void OnMove(int x, int y);
    void OnPaint();
    BOOL OnEraseBkgnd(HDC dc);
    void OnNcPaint(HRGN region);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    LRESULT OnMouseLeave(WPARAM, LPARAM);
    LRESULT OnTreeNotify(WPARAM, LPARAM);
    LRESULT OnFriendAddMessage(WPARAM, LPARAM);
    LRESULT OnFriendRemoveMessage(WPARAM, LPARAM);
    LRESULT OnLobbyEventMessage(WPARAM, LPARAM);
    void OnAdd();
    void OnSort();
    void OnMenuDelete();
    void OnMenuLarge() { SetLargeIcons(TRUE); }
    void OnMenuSmall() { SetLargeIcons(FALSE); }

    FX_DECLARE_MESSAGE_MAP()

private:
    CFriendFrame* Frame() const { return ResolveFriendFrame(m_frame); }
    int ReadFriendList();
    void RemoveFriendItem(uint64_t id);
    void SetLargeIcons(BOOL large);
    void ShowInfoPanel();
    void HideInfoPanel();
    void ShowMenu(OWNER_TREE_NODE* item);
    void LayOut();
    void DrawBorder(HDC dc);
    void ApplySkinAttributes(const CString& list);
    void SetUpButton(CSkinBitmapBtn& button, UINT id, const char* text, int width, HBITMAP normal,
                     HBITMAP hover, HBITMAP pressed);
    int FriendLimitMessage();
    bool AtFriendLimit() const;

    CFriendFrame* m_frame = nullptr;
    COwnerTreeCtrl m_tree;
    CFriendInfoDlg m_info;
    CSkinBitmapBtn m_addButton;
    CSkinBitmapBtn m_sortButton;
    CSkinBitmapBtn* m_buttons[2] = {&m_addButton, &m_sortButton};
    HMODULE m_marisol = nullptr;
    bool m_marisolTried = false;
    HIMAGELIST m_images[2] = {};  // 20 x 20 and 32 x 32, the same pictures
    HPEN m_outerPen = nullptr;
    HPEN m_innerPen = nullptr;
    OWNER_TREE_NODE* m_menuItem = nullptr;
    BOOL m_loaded = FALSE;
    BOOL m_ascending = TRUE;
    BOOL m_largeIcons = TRUE;
    BOOL m_border = TRUE;
    BOOL m_tracking = FALSE;
};
