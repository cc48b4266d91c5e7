// CPopUpWnd: the personal-info strip at the top of the game-list pane:
// the head icon, "用 户 名: name(rights)", the picture buttons "设置" and
// "好友管理" and an arrow area whose background picture follows the
// mouse. Its window is made by the skin engine ("personalinfownd") through
// this object; the engine gives it the four background pictures.
#pragma once

#include "account/friend_manager_dlg.h"
#include "account/under_popup_wnd.h"
#include "outside/glazel/include/glazel_controls.h"
#include "shell/controls/skin_bitmap_btn.h"

#include "fx/gdi.h"

#include <windows.h>

class CPopUpWnd : public CPersonalInfoWnd {
public:
    enum : UINT { ID_SETTINGS = 1, ID_FRIENDS = 2 };
    // Arrow states, selecting the background picture drawn.
    enum { ARROW_NORMAL = 0, ARROW_HOVER = 1, ARROW_OPEN = 2, ARROW_OPEN_HOVER = 3 };

    CPopUpWnd();
    ~CPopUpWnd() override;

    // The two picture buttons from the program's PNG resources and their
    // tips; after the window exists. FALSE when a picture is missing.
    BOOL CreateButtons();
    // The icon is not owned. Buttons work only when logged in; the arrow
    // goes back to normal.
    void SetHeadPicture(HICON icon, BOOL loggedOut);
    // "用 户 名: %s(%s)" with the rights text, "用 户 名: %s" without one;
    // clears the logged-out flag.
    void SetUserName(const char* name);
    // 1 "普通玩家", 2 "管理员", anything else no rights text.
    void SetUserRight(uint32_t rights);

    CUnderPopUpWnd& GetPanel() { return m_panel; }
    CFriendManagerDlg& GetFriendWnd() { return m_friendWnd; }
    const CString& GetNameText() const { return m_nameText; }
    const CString& GetRightsText() const { return m_rightsText; }
    HICON GetHeadIcon() const { return m_headIcon; }
    BOOL IsLoggedOut() const { return m_loggedOut; }
    int GetArrowState() const { return m_arrowState; }
    CSkinBitmapBtn& GetButton(UINT id) { return id == ID_SETTINGS ? m_settings : m_friends; }
    HWND GetToolTip() const { return m_tips; }

    // Client rectangles of the name and of the arrow area.
    static RECT NameRect() { return RECT{68, 11, 273, 24}; }
    static RECT ArrowRect() { return RECT{245, 35, 270, 55}; }

protected:
    FX_DECLARE_MESSAGE_MAP()
    int OnCreate(LPCREATESTRUCTA create);
    void OnDestroy();
    void OnSettings();
    void OnFriends();
    BOOL OnEraseBkgnd(HDC) { return TRUE; }
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    LRESULT OnMouseLeave(WPARAM, LPARAM);
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void SetArrowState(int state);
    // The panel below the strip, as wide as the strip, without activating it.
    void OpenPanel();
    void ClosePanel();
    void Draw(HDC dc, const RECT& client);

    CString m_nameText;
    CString m_rightsText;
    HICON m_headIcon = nullptr;
    POINT m_headAt = {13, 13};
    BOOL m_loggedOut = FALSE;
    int m_arrowState = ARROW_NORMAL;
    BOOL m_pressedOnArrow = FALSE;
    CFont m_font;
    CSkinBitmapBtn m_settings;
    CSkinBitmapBtn m_friends;
    HWND m_tips = nullptr;
    CUnderPopUpWnd m_panel;
    CFriendManagerDlg m_friendWnd;
};
