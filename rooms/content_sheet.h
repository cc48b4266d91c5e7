// The content window's four shaping windows: the tab background with the
// tab strip, the content sheet with the caption strip and the two-column
// splitter, and the right pane that hosts the current tab's window.
#pragma once

#include "fx/wnd.h"
#include "rooms/left_pane.h"
#include "shell/skin_listener.h"

#include <windows.h>

#include <commctrl.h>

class CSkinTabCtrl;
class CSkinSplitWnd;
class COwnerCallback;
struct LOBBY_USER_CONTEXT;

// Caption strip: read-only edit (256) with the room path, close button
// (257) that sends WM_CLOSE_ROOM_TAB to the strip's grandparent.
class CRoomCaptionWnd : public CWnd, public CSkinChangeListener {
public:
    // second empty: the first unchanged; otherwise "所在房间: " + first +
    // " > " + second, then " > " + third when the third is not empty.
    void SetCaptionText(const char* first, const char* second, const char* third);
    void EnableCloseButton(bool enable);
    CString GetCaptionText() const { return m_text; }
    HWND GetEdit() const { return m_edit; }
    HWND GetCloseButton() const { return m_close; }

    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override;

protected:
    FX_DECLARE_MESSAGE_MAP()
    int OnCreate(LPCREATESTRUCTA create);
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    BOOL OnEraseBkgnd(HDC dc);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void Layout();

    HWND m_edit = nullptr;
    HWND m_close = nullptr;
    CString m_text;
};

// Right pane: keeps its first child at its size less the bottom offset.
class CContentSheetRightPane : public CWnd, public CSkinChangeListener {
public:
    int GetBottomOffset() const { return m_bottomOffset; }
    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override;

protected:
    FX_DECLARE_MESSAGE_MAP()
    int OnCreate(LPCREATESTRUCTA create);
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    BOOL OnEraseBkgnd(HDC dc);

private:
    void LayoutChild();

    int m_bottomOffset = 2;
};

// Content sheet: the caption strip on top, the splitter below it, the
// game-list pane in the left column and the right pane on the right.
class CContentSheetWnd : public CWnd, public CSkinChangeListener {
public:
    CContentSheetWnd();
    ~CContentSheetWnd() override;

    // Both handed to the game-list pane.
    void SetOwner(COwnerCallback* owner);
    void SetUserContext(LOBBY_USER_CONTEXT* context);
    // The game tree's window; null without a game-list pane.
    HWND GetGameTreeWnd() const;
    CContentSheetLeftPane& GetLeftPane() { return m_leftPane; }

    CRoomCaptionWnd& GetCaption() { return m_caption; }
    CSkinSplitWnd* GetSplitter() const { return m_splitter; }
    CContentSheetRightPane& GetRightPane() { return m_rightPane; }
    // The window the skin engine made for the splitter.
    HWND GetSplitterWindow() const { return m_splitterWnd; }

    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override;

protected:
    FX_DECLARE_MESSAGE_MAP()
    int OnCreate(LPCREATESTRUCTA create);
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    BOOL OnEraseBkgnd(HDC dc);

private:
    CRoomCaptionWnd m_caption;
    CSkinSplitWnd* m_splitter = nullptr;
    CContentSheetRightPane m_rightPane;
    CContentSheetLeftPane m_leftPane;
    HWND m_splitterWnd = nullptr;
    COwnerCallback* m_owner = nullptr;
    LOBBY_USER_CONTEXT* m_context = nullptr;
};

// Tab background: the tab strip (id 1003) on its bottom edge and its 16x16
// image list; tab notifications go on to the parent.
class CContentTopBKWnd : public CWnd, public CSkinChangeListener {
public:
    CContentTopBKWnd();
    ~CContentTopBKWnd() override;

    CSkinTabCtrl& GetTabCtrl() { return *m_tab; }
    HIMAGELIST GetImageList() const { return m_images; }
    // Made by the content window before the background is created.
    bool CreateImageList();

    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override;

protected:
    FX_DECLARE_MESSAGE_MAP()
    int OnCreate(LPCREATESTRUCTA create);
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    BOOL OnEraseBkgnd(HDC dc);
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    CSkinTabCtrl* m_tab;
    HIMAGELIST m_images = nullptr;
};
