// CUnderPopUpWnd: the user information panel that opens below the
// personal-info strip: the profile picture in its frame, the user ID and
// the signature, "修改资料" (the account settings) and "查看积分" (never
// enabled). A hidden pop-up owned by the strip; a 50 ms timer closes it
// once the cursor is outside both windows. It also answers
// LE_OPEN_ACCOUNT_PAGE by opening the account settings on that page.
#pragma once

#include "core/platform/core_records.h"
#include "fx/gdi.h"
#include "fx/string.h"
#include "fx/wnd.h"
#include "shell/listeners.h"
#include "shell/owner_callback.h"

#include <windows.h>

class CUnderPopUpWnd : public CWnd, public CEventListener, public COwnerCallback {
public:
    enum : UINT {
        ID_MODIFY = 1100,
        ID_SCORE = 1101,
        ID_SIGNATURE = 10005,
        ID_USER_ID = 10006,
    };
    enum : UINT { TIMER_ID = 1, TIMER_MS = 50 };
    // The progress box's operation that reads the user information.
    enum : int { OP_READ_USER_INFO = 14 };

    CUnderPopUpWnd();
    ~CUnderPopUpWnd() override;

    // The hidden pop-up window owned by the strip, at an empty rectangle.
    bool CreatePanel(HWND owner);

    BOOL OnLobbyEvent(int event, int a, int b, int param) override;
    int OnOwnerCall(int kind, int code, int param) override;

    // A given bitmap replaces the picture (owned from now on; the old one
    // deleted); null keeps the picture. The colour is always stored.
    void SetPicture(HBITMAP picture, COLORREF frameColour);
    HBITMAP GetPicture() const { return m_picture; }
    COLORREF GetFrameColour() const { return m_frameColour; }
    void SetUserIdText(const char* text);
    void SetSignatureText(const char* text);
    // Kept for the account settings dialog; must outlive the panel's use.
    void SetAccountContext(LOGIN_INFO* login) { m_login = login; }

    // Reads the user information in the progress box, then runs the
    // account settings on that page and shows the signature it leaves.
    // 0 when the dialog ran, else the reading's result after its message.
    int OpenAccountDialog(int page);
    const USER_INFO& GetUserInfo() const { return m_userInfo; }

    // The open flag the strip reads and writes.
    BOOL IsShown() const { return m_shown; }
    void SetShown(BOOL shown) { m_shown = shown; }
    // The height of the panel without its 26 pixels of buttons.
    int GetHeightBase() const { return m_heightBase; }
    // Moves the buttons under the picture; the first call only.
    void LayOutButtons();
    // The strip's client rectangle as of its last paint.
    void SetOwnerClient(const RECT& client) { m_ownerClient = client; }
    const RECT& GetPictureRect() const { return m_pictureRect; }

    // Where the strip and the panel read the cursor: GetCursorPos unless
    // replaced (tests move a cursor of their own). Returns the previous one.
    using CursorSource = BOOL(WINAPI*)(POINT* at);
    static CursorSource SetCursorSource(CursorSource source);
    static BOOL ReadCursor(POINT* at);

protected:
    int OnCreate(LPCREATESTRUCTA create);
    void OnDestroy();
    BOOL OnEraseBkgnd(HDC dc);
    void OnPaint();
    void OnTimer(UINT_PTR id);
    void OnModify();
    LRESULT OnLobbyEventMessage(WPARAM, LPARAM);

    FX_DECLARE_MESSAGE_MAP()

private:
    HWND m_owner = nullptr;
    RECT m_pictureRect = {5, 5, 81, 144};
    COLORREF m_frameColour = RGB(0xB4, 0xDC, 0xFF);
    HBITMAP m_picture = nullptr;
    CString m_userIdLabel = "用 户 ID: ";
    CString m_signatureLabel = "个性签名: ";
    BOOL m_shown = FALSE;
    int m_heightBase = 190;
    RECT m_ownerClient = {};
    BOOL m_laidOut = FALSE;
    LOGIN_INFO* m_login = nullptr;
    USER_INFO m_userInfo = {};
    CFont m_font;
    HWND m_modify = nullptr;
    HWND m_score = nullptr;
    HWND m_userIdEdit = nullptr;
    HWND m_signatureEdit = nullptr;
};

// The text font of the strip and its panel: 12 pixels of "宋体", weight
// 100, GB2312.
void CreatePopUpFont(CFont& font);
