// CIdentifyDlg: the identity check shown when the platform finds that a
// login does not match the account's last one. It shows a four-character
// code as a distorted picture that the user types back, and, when the
// platform asks, takes the identity-card number from the numeric soft
// keyboard; on OK it fills the answer part of the LOGIN_VERIFY_BLOCK.
#pragma once

#include "core/platform/lobby_events.h"
#include "fx/dialog.h"
#include "shell/controls/hyperlink.h"
#include "shell/controls/soft_key_wnd.h"
#include "shell/login/code_glyph.h"
#include "shell/skin_listener.h"

// The 59 characters a code byte selects (b mod 59): 1-9, A-Z without O,
// a-z without o.
extern const char kCodeAlphabet[60];

class CIdentifyDlg : public CDialog, public CSkinChangeListener {
public:
    enum { CODE_LENGTH = 4, IDENTITY_LIMIT = 18 };

    // The parent is the window the dialog belongs to (the login dialog):
    // it owns the dialog while it runs, and the keyboard follows the dialog
    // only when it has one.
    explicit CIdentifyDlg(HWND parent);
    ~CIdentifyDlg() override;

    // Copies the 48 bytes; glyph i shows the character of code byte 3 - i.
    void SetVerifyBlock(const LOGIN_VERIFY_BLOCK* block);
    // The block with the answer (read after IDOK).
    void GetVerifyBlock(LOGIN_VERIFY_BLOCK* block) const;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override;

    // What the dialog shows and holds, for its owner and its tests.
    char GetCodeChar(int index) const { return m_glyphs[index].GetChar(); }
    const CCodeGlyph& GetGlyph(int index) const { return m_glyphs[index]; }
    const char* GetIdentityNumber() const { return m_identity; }
    const CSoftKeyNumWnd& GetKeyboard() const { return m_keyboard; }
    CSoftKeyNumWnd& GetKeyboard() { return m_keyboard; }
    const CRect& GetPictureRect() const { return m_pictureRect; }
    HBITMAP GetBanner() const { return m_banner; }
    COLORREF GetTopLineColour() const { return m_topLine; }
    COLORREF GetBottomLineColour() const { return m_bottomLine; }
    // Redraws the picture with a new look of the same characters.
    void RefreshPicture();

protected:
    int OnCreate(LPCREATESTRUCTA create);
    void OnDestroy();
    void OnPaint();
    void OnMove(int x, int y);
    void OnWindowPosChanging(WINDOWPOS* pos);
    LRESULT OnSoftKeyChar(WPARAM wParam, LPARAM lParam);
    void OnIdentitySetFocus();
    void OnCodeSetFocus();
    BOOL OnCommand(WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    FX_DECLARE_MESSAGE_MAP()

private:
    void DrawPicture(HDC dc, BOOL regenerate);
    void ShowIdentityStars();
    CRect KeyboardAnchor() const;

    CCodeGlyph m_glyphs[CODE_LENGTH];
    CRect m_pictureRect;
    uint32_t m_regenerate = 1;
    CSoftKeyNumWnd m_keyboard;
    char m_identity[IDENTITY_LIMIT + 1] = {};
    LOGIN_VERIFY_BLOCK m_block = {};
    HBITMAP m_banner = nullptr;
    COLORREF m_topLine = RGB(0, 0, 0);
    COLORREF m_bottomLine = RGB(255, 255, 255);
    CRect m_separatorRect;
    CRect m_bannerRect;
    CWnd m_identityEdit;
    CString m_code;
    CHyperLink m_link;
};
