/*
 * Runs the account page of the login dialog: the account and password fields, two labels it paints
 * itself, and an on-screen keyboard that types into the password field. Register, clear-records,
 * account-box and Enter events go to m_owner, which does the actual work; without an owner they
 * have no effect. The skin callback supplies the bitmaps of the keyboard button, and this window
 * then paints that button and feeds it mouse messages. The keyboard window is created in
 * OnInitDialog and sends its keys back as WM_SOFTKEY_CHAR.
 */
#include "shell/login/login_tab.h"

#include "fx/ddx.h"
#include "res/shell_res.h"
#include "shell/controls/skin_images.h"
#include "shell/window_messages.h"

#include <cstring>
#include <string>

namespace {

const char* const kPasswordLabel = "登录密码:";
const COLORREF kKeyboardTransparent = RGB(255, 0, 255);

}  // namespace

CLoginTab_name::CLoginTab_name(HWND parent) : CDialog(IDD_LOGIN_TAB_NAME, parent)
{ }

CLoginTab_name::~CLoginTab_name()
{
    // OnDestroy merely hides the keyboard, so a keyboard window that still exists goes here; the
    // check covers a page whose OnInitDialog never ran.
    if (m_keyboard.IsWindow())
        m_keyboard.DestroyWindow();
}

FX_BEGIN_MESSAGE_MAP(CLoginTab_name, CDialog)
FX_ON_WM_CREATE(OnCreate)
FX_ON_WM_DESTROY(OnDestroy)
FX_ON_WM_SIZE(OnSize)
FX_ON_WM_PAINT(OnPaint)
FX_ON_MESSAGE(WM_LBUTTONDOWN, OnLButtonDown)
FX_ON_MESSAGE(WM_LBUTTONUP, OnLButtonUp)
FX_ON_MESSAGE(WM_MOUSEMOVE, OnMouseMove)
FX_ON_MESSAGE(WM_SOFTKEY_CHAR, OnSoftKeyChar)
FX_ON_COMMAND(kKeyboardButtonId, OnKeyboardButton)
FX_ON_BN_CLICKED(IDC_TAB_REGISTER, OnRegisterClicked)
FX_ON_BN_CLICKED(IDC_TAB_CLEAR_RECORDS, OnClearRecordsClicked)
FX_ON_CBN_SELCHANGE(IDC_TAB_ACCOUNT, OnAccountSelChange)
FX_ON_CBN_EDITCHANGE(IDC_TAB_ACCOUNT, OnAccountEditChange)
FX_END_MESSAGE_MAP()

void CLoginTab_name::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_TAB_ACCOUNT_LABEL, m_accountLabel);
    DDX_Control(dx, IDC_TAB_PASSWORD_LABEL, m_passwordLabel);
    DDX_Control(dx, IDC_TAB_ACCOUNT, m_account);
    DDX_Control(dx, IDC_TAB_PASSWORD, m_password);
    DDX_Control(dx, IDC_TAB_REMEMBER, m_remember);
    DDX_Control(dx, IDC_TAB_AGREE, m_agree);
    DDX_Control(dx, IDC_TAB_REGISTER, m_register);
    DDX_Control(dx, IDC_TAB_CLEAR_RECORDS, m_clearRecords);
}

int CLoginTab_name::OnCreate(LPCREATESTRUCTA)
{
    if (Default() == -1)
        return -1;
    // Frees the font of an earlier creation, so the same object can serve a window that is created
    // again.
    m_labelFont.DeleteObject();
    // Zeroed fields leave width and weight to GDI's defaults; a positive height of 12 asks for
    // cell height, not character height.
    LOGFONTA font = {};
    font.lfHeight = 12;
    std::strcpy(font.lfFaceName, "宋体");
    m_labelFont.CreateFontIndirect(font);
    return 0;
}

BOOL CLoginTab_name::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Skips the subclassing when the link already has a window.
    if (!m_termsLink.GetSafeHwnd())
        m_termsLink.SubclassDlgItem(IDC_TAB_TERMS_LINK, m_hWnd);
    CSkinChangeListener::Attach(&g_skinListeners);
    BuildFullLayout(m_keyboard);
    m_keyboard.Create(m_hWnd);
    m_keyboard.SetTarget(m_hWnd);
    return TRUE;
}

void CLoginTab_name::OnDestroy()
{
    if (m_keyboard.IsWindow())
        m_keyboard.ShowWindow(SW_HIDE);
    Default();
    CSkinChangeListener::Detach();
}

// Keeps the keyboard button one pixel below the password field's left edge and moves the keyboard
// along. A minimised or empty size changes nothing.
void CLoginTab_name::OnSize(UINT, int cx, int cy)
{
    Default();
    if (!IsWindow() || cx <= 0 || cy <= 0)
        return;
    // Sizes can arrive before DoDataExchange has bound the controls, so the field is tested first.
    if (m_password.IsWindow()) {
        CRect edit = m_password.GetWindowRect();
        ScreenToClient(&edit);
        m_keyboardButton.MoveTo(edit.left, edit.bottom + 1);
    }
    PositionKeyboard(nullptr);
}

// Gives the label's place in this window's client coordinates. OnPaint draws in it and
// SetLoginStyle invalidates it, so both must use the same rectangle.
CRect CLoginTab_name::LabelRect(const CStatic& label) const
{
    CRect rect = label.GetWindowRect();
    ScreenToClient(&rect);
    return rect;
}

void CLoginTab_name::OnPaint()
{
    {
        // The empty begin/end pair validates the update region; without it WM_PAINT would keep
        // coming. The drawing then uses a client DC, which is not clipped to the invalid part.
        PAINTSTRUCT paint;
        ::BeginPaint(m_hWnd, &paint);
        ::EndPaint(m_hWnd, &paint);
    }
    CClientDC dc(m_hWnd);
    m_keyboardButton.Paint(dc);
    int oldMode = dc.SetBkMode(TRANSPARENT);
    HGDIOBJ oldFont = dc.SelectObject(m_labelFont.GetSafeHandle());
    COLORREF oldColour = dc.SetTextColor(m_labelColour);
    if (m_accountLabel.IsWindow()) {
        CRect account = LabelRect(m_accountLabel);
        dc.DrawText(m_accountLabelText, account, DT_RIGHT | DT_SINGLELINE);
    }
    if (m_passwordLabel.IsWindow()) {
        CRect password = LabelRect(m_passwordLabel);
        dc.DrawText(kPasswordLabel, password, DT_RIGHT | DT_SINGLELINE);
    }
    // The font has to be selected out again before the DC goes, since GDI can't properly delete a
    // font still selected into one.
    dc.SetBkMode(oldMode);
    dc.SelectObject(oldFont);
    dc.SetTextColor(oldColour);
}

LRESULT CLoginTab_name::OnLButtonDown(WPARAM wParam, LPARAM lParam)
{
    // The button gets client coordinates, and Default() still runs so the normal handling of the
    // click is kept.
    m_keyboardButton.OnLButtonDown(static_cast<UINT>(wParam),
                                   CPoint(FX_X_LPARAM(lParam), FX_Y_LPARAM(lParam)));
    return Default();
}

LRESULT CLoginTab_name::OnLButtonUp(WPARAM wParam, LPARAM lParam)
{
    m_keyboardButton.OnLButtonUp(static_cast<UINT>(wParam),
                                 CPoint(FX_X_LPARAM(lParam), FX_Y_LPARAM(lParam)));
    return Default();
}

LRESULT CLoginTab_name::OnMouseMove(WPARAM wParam, LPARAM lParam)
{
    m_keyboardButton.OnMouseMove(static_cast<UINT>(wParam),
                                 CPoint(FX_X_LPARAM(lParam), FX_Y_LPARAM(lParam)));
    return Default();
}

void CLoginTab_name::SetLoginStyle(int style)
{
    static const char* const kLabels[] = {"用户名:", "用户ID:", "匿  名:"};
    // Styles outside 0 to 2 keep the current label; style 1, for example, selects "用户ID:".
    if (style < 0 || style > 2)
        return;
    m_accountLabelText = kLabels[style];
    if (IsWindow()) {
        if (m_accountLabel.IsWindow()) {
            CRect account = LabelRect(m_accountLabel);
            // Erasing is needed because the labels are drawn with a transparent background: the
            // new text would otherwise lie over the old.
            InvalidateRect(&account, true);
        }
        if (m_passwordLabel.IsWindow()) {
            CRect password = LabelRect(m_passwordLabel);
            InvalidateRect(&password, true);
        }
    }
}

// Has two uses. With a WINDOWPOS it moves nothing and returns 1 only if the change neither moves
// nor sizes the window: SWP_NOMOVE alone gives 0. With null it places the keyboard and returns 0.
BOOL CLoginTab_name::PositionKeyboard(const WINDOWPOS* position)
{
    if (!IsWindow() || !::IsWindow(GetParent()))
        return 0;
    if (position)
        return (position->flags & SWP_NOMOVE) && (position->flags & SWP_NOSIZE) ? 1 : 0;
    if (!m_keyboard.IsWindow())
        return 0;
    CRect keyboard = m_keyboard.GetWindowRect();
    RECT dialog;
    ::GetWindowRect(GetParent(), &dialog);
    CRect edit = m_password.GetWindowRect();
    // All coordinates are screen coordinates. The keyboard's left edge meets the parent's right
    // edge and the bottoms of keyboard and password field align: a field bottom of 500 and a
    // height of 180 give a top of 320.
    m_keyboard.SetWindowPos(nullptr, dialog.right, edit.bottom - keyboard.Height(),
                            keyboard.Width(), keyboard.Height(),
                            SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return 0;
}

void CLoginTab_name::ToggleKeyboard()
{
    if (!m_keyboard.IsWindow())
        return;
    if (m_keyboard.IsWindowVisible()) {
        m_keyboard.ShowWindow(SW_HIDE);
        return;
    }
    RECT dialog;
    ::GetWindowRect(GetParent(), &dialog);
    CRect edit = m_password.GetWindowRect();
    // The parent may have moved while the keyboard was hidden, so the place is worked out afresh
    // before each showing.
    m_keyboard.PlaceAt(dialog.right, edit.bottom);
    // Showing without activation leaves the focus in the field the user was in.
    m_keyboard.ShowWindow(SW_SHOWNOACTIVATE);
}

void CLoginTab_name::OnKeyboardButton()
{
    ToggleKeyboard();
}

// Rewrites the whole password text for each key, so keys act on its end wherever the caret stands.
// Backspace drops the last byte and does nothing on an empty field; SK_RESET returns with the
// field untouched.
LRESULT CLoginTab_name::OnSoftKeyChar(WPARAM wParam, LPARAM lParam)
{
    CString text = m_password.GetWindowText();
    if (wParam == SK_BACKSPACE) {
        if (!text.IsEmpty())
            text = text.Left(text.GetLength() - 1);
    } else if (wParam == SK_RESET) {
        return 0;
    } else {
        CString typed;
        typed.Format("%s%c", text.GetString(), static_cast<char>(lParam));
        text = typed;
    }
    m_password.SetWindowText(text);
    return 0;
}

void CLoginTab_name::OnRegisterClicked()
{
    if (m_owner)
        m_owner->OnRegister();
}

void CLoginTab_name::OnClearRecordsClicked()
{
    if (m_owner)
        m_owner->OnClearRecords();
}

void CLoginTab_name::OnAccountSelChange()
{
    if (m_owner)
        m_owner->OnAccountSelChange();
}

void CLoginTab_name::OnAccountEditChange()
{
    if (m_owner)
        m_owner->OnAccountEditChange();
}

BOOL CLoginTab_name::PreTranslateMessage(MSG* msg)
{
    // IsChild also accepts deeper descendants, such as the edit inside the account combo box.
    if (msg->message == WM_KEYDOWN && (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd))) {
        if (msg->wParam == VK_RETURN) {
            if (m_owner)
                m_owner->OnLogin();
            // Enter is consumed even without an owner, so it never reaches the base class's dialog
            // key handling.
            return TRUE;
        }
        // Swallowed because dialog key handling turns Escape into IDCANCEL.
        if (msg->wParam == VK_ESCAPE)
            return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

// Answers two skin queries. A name query returns 1 with a skin key for the account box, the
// remember box or this window, and 0 for others. An attribute query for this window rebuilds the
// keyboard button and returns 0 whether or not that succeeds.
BOOL CLoginTab_name::OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt)
{
    if (kind == SKIN_QUERY_NAME) {
        const char* key = nullptr;
        // The test for a null window matters: a control not yet bound has a null handle too and
        // would match.
        if (window && window == m_account.GetSafeHwnd())
            key = "Login.Tab.Combobox";
        else if (window && window == m_remember.GetSafeHwnd())
            key = "Login.Tab.CheckBtn";
        else if (window && window == m_hWnd)
            key = "Login.tab.Dlg";
        if (!key) {
            *skinIt = 0;
            return 0;
        }
        *skinIt = 1;
        text = key;
        return 1;
    }
    if (kind == SKIN_QUERY_ATTRIBUTES && window && window == m_hWnd) {
        HBITMAP images[3] = {};
        void* source = GetSkinImageSource();
        std::string list = text.str();
        std::string key, value;
        while (ParseSkinAttr(list, key, value)) {
            int slot = key == "pwd1" ? 0 : key == "pwd2" ? 1 : key == "pwd3" ? 2 : -1;
            if (slot < 0)
                continue;
            // When a key occurs twice the last one wins, and the earlier bitmap is freed here.
            if (images[slot])
                ::DeleteObject(images[slot]);
            images[slot] = source ? LoadSkinImage(source, value.c_str()) : nullptr;
        }
        // The button needs all three images. If one is missing, the loaded ones are freed and the
        // existing button stays as it was; with no image source this is always the outcome.
        if (!images[0] || !images[1] || !images[2]) {
            for (HBITMAP image : images) {
                if (image)
                    ::DeleteObject(image);
            }
            return 0;
        }
        m_keyboardButton.Destroy();
        m_keyboardButton.Create(m_hWnd, kKeyboardButtonId, images[0], images[1], images[2], nullptr,
                                kKeyboardTransparent, CSkinBitmapBtn::IMAGE_BITMAPS);
        // The new button has to be placed here, as no WM_SIZE need follow a skin change.
        if (m_password.IsWindow()) {
            CRect edit = m_password.GetWindowRect();
            ScreenToClient(&edit);
            m_keyboardButton.MoveTo(edit.left, edit.bottom + 1);
        }
        Invalidate();
        return 0;
    }
    return 0;
}
