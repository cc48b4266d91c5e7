// The game-list pane: the left column of the content sheet. The user's
// personal-info strip on top; below it, in a plain host window, an outlook
// bar whose one folder holds the game tree. The pane builds the tree's two
// top levels at login (the recently played folder, then one folder per
// category with its kinds), empties it at logout, keeps the recently
// played games in favourite.ini and routes the tree's owner calls.
#pragma once

#include "account/popup_wnd.h"
#include "fx/wnd.h"
#include "outside/glazel/include/glazel_controls.h"
#include "rooms/user_context.h"
#include "shell/listeners.h"
#include "shell/owner_callback.h"
#include "shell/skin_listener.h"
#include "shell/window_messages.h"

#include <stdint.h>
#include <windows.h>

#include <commctrl.h>

class CSkinTreeCtrl;
struct GAME_KIND_LIST;

// The plain host of the outlook bar; its first child is left out of its
// background erase.
class CControlPanelSheetWnd : public CWnd, public CSkinChangeListener {
public:
    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override;

protected:
    FX_DECLARE_MESSAGE_MAP()
    int OnCreate(LPCREATESTRUCTA create);
    void OnDestroy();
    BOOL OnEraseBkgnd(HDC dc);
};

class CContentSheetLeftPane : public CWnd,
                              public CSkinChangeListener,
                              public COwnerCallback,
                              public CEventListener {
public:
    CContentSheetLeftPane();
    ~CContentSheetLeftPane() override;

    // The content window's owner callback; the tree gets the pane's own.
    void SetOwner(COwnerCallback* owner);
    // Kept, not copied; handed on to the tree.
    void SetUserContext(LOBBY_USER_CONTEXT* context);
    HWND GetGameTreeWnd() const;
    CSkinTreeCtrl* GetGameTree() const { return m_tree; }

    int OnOwnerCall(int kind, int code, int param) override;
    BOOL OnLobbyEvent(int event, int a, int b, int param) override;
    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override;

    // Read-outs.
    CPopUpWnd& GetPopUp() { return m_popup; }
    COutlook2Ctrl& GetOutlookBar() { return m_outlook; }
    CControlPanelSheetWnd& GetPanelHost() { return m_host; }
    HIMAGELIST GetTreeImages() const { return m_treeImages; }
    int GetRecentCount() const { return m_recentCount; }

protected:
    FX_DECLARE_MESSAGE_MAP()
    int OnCreate(LPCREATESTRUCTA create);
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    BOOL OnEraseBkgnd(HDC dc);
    LRESULT OnOutlookNotify(WPARAM wParam, LPARAM lParam);

private:
    bool LoadTreeIcons();
    void BuildTree(const GAME_KIND_LIST* kinds);
    void ClearTree();
    void ShowCaption(int total);
    void RefreshPersonalInfo();
    void ShowLoggedOutHead();
    void LoadRecentGames();
    void RecordRecent(HTREEITEM kindItem);
    HTREEITEM FindKindItem(uint32_t kindId) const;
    HTREEITEM FindGroupItem(uint32_t kindId, uint32_t groupId) const;
    HTREEITEM RecentFolder() const;
    void ReleasePictures();
    void Layout();
    bool LoadPlayerLibrary();

    CSkinTreeCtrl* m_tree;
    CControlPanelSheetWnd m_host;
    COutlook2Ctrl m_outlook;
    CPopUpWnd m_popup;
    HIMAGELIST m_treeImages = nullptr;
    HIMAGELIST m_panelImages = nullptr;
    HMODULE m_pendrake = nullptr;
    HMODULE m_marisol = nullptr;
    LOBBY_USER_CONTEXT* m_context = nullptr;
    COwnerCallback* m_owner = nullptr;
    HBITMAP m_profile = nullptr;  // handed to the panel, which owns it
    HICON m_headIcon = nullptr;
    HICON m_loggedOutHead = nullptr;
    COLORREF m_profileFrame = RGB(0xB4, 0xDC, 0xFF);
    int m_outlookMargin = 0;
    int m_bottomOffset = 0;
    int m_recentCount = 0;
    // Set while the stored list is being shown, so that showing it does
    // not rewrite it.
    bool m_loadingRecent = false;
};
