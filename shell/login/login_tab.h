// CLoginTab_name: the account page of the login dialog: the account box,
// the password edit with its soft keyboard, the remember-password and
// agree-terms boxes, the terms link, and the register and clear-records
// buttons. It holds no login logic: the login dialog reads and writes its
// controls directly and the page forwards its buttons, its account box
// notifications and Enter to the dialog.
#pragma once

#include "fx/controls.h"
#include "fx/dialog.h"
#include "fx/gdi.h"
#include "shell/controls/edit_ex.h"
#include "shell/controls/hyperlink.h"
#include "shell/controls/skin_bitmap_btn.h"
#include "shell/controls/soft_key_wnd.h"
#include "shell/skin_listener.h"

#include <windows.h>

// What the page hands to the login dialog.
class CLoginTabOwner {
public:
    virtual ~CLoginTabOwner() = default;
    virtual void OnRegister() = 0;
    virtual void OnClearRecords() = 0;
    virtual void OnAccountSelChange() = 0;
    virtual void OnAccountEditChange() = 0;
    virtual void OnLogin() = 0;
};

class CLoginTab_name : public CDialog, public CSkinChangeListener {
public:
    enum { kKeyboardButtonId = 1 };

    explicit CLoginTab_name(HWND parent = nullptr);
    ~CLoginTab_name() override;

    void SetOwner(CLoginTabOwner* owner) { m_owner = owner; }
    // 0 "用户名:", 1 "用户ID:", 2 "匿  名:"; other values keep the text.
    void SetLoginStyle(int style);
    // Null: hangs the keyboard beside the login dialog (returns 0). A
    // record: 1 when it neither moves nor sizes, else 0.
    BOOL PositionKeyboard(const WINDOWPOS* position);
    void ToggleKeyboard();

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override;

    const CString& GetAccountLabel() const { return m_accountLabelText; }
    CSoftKeyWnd& GetKeyboard() { return m_keyboard; }
    const CSkinBitmapBtn& GetKeyboardButton() const { return m_keyboardButton; }

    CStatic m_accountLabel;
    CStatic m_passwordLabel;
    CComboBox m_account;
    CEditEx m_password;
    CButton m_remember;
    CButton m_agree;
    CHyperLink m_termsLink;
    CButton m_register;
    CButton m_clearRecords;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    int OnCreate(LPCREATESTRUCTA create);
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    void OnPaint();
    LRESULT OnLButtonDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnLButtonUp(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
    LRESULT OnSoftKeyChar(WPARAM wParam, LPARAM lParam);
    void OnKeyboardButton();
    void OnRegisterClicked();
    void OnClearRecordsClicked();
    void OnAccountSelChange();
    void OnAccountEditChange();
    FX_DECLARE_MESSAGE_MAP()

private:
    // The rectangle of a hidden label in the page's client coordinates.
    CRect LabelRect(const CStatic& label) const;

    CLoginTabOwner* m_owner = nullptr;
    CSkinBitmapBtn m_keyboardButton;
    CSoftKeyWnd m_keyboard;
    CString m_accountLabelText;
    CFont m_labelFont;
    COLORREF m_labelColour = 0;
};
