/*
 * Runs the room settings dialog as an outer window with an embedded page. Setup hands both of them
 * pointers to the same two records, and showing the dialog loads those records into the page's
 * controls. Colours picked by the user stay in the page's members until OK. OK opens a progress
 * box whose operation calls back into ApplySettings, which writes the controls into the records
 * and then sends the public settings and the game settings, in that order. Because these modal
 * loops can outlast the room, the code checks WasStepEnded after them and between the two calls.
 */
#include "rooms/config_dlg.h"

#include "core/base/result_codes.h"
#include "core/lobby/lobby_api.h"
#include "core/platform/lobby_events.h"
#include "fx/gdi.h"
#include "res/room_dlgs_res.h"
#include "rooms/room_records.h"
#include "shell/op_dlg.h"
#include "shell/window_messages.h"

#include <commdlg.h>
#include <string.h>

namespace {

// The index is the stored mode: 0 is all, 1 friends, 2 none. The resource ids run in a different
// order (none, all, friends), so a mode can't be added to the first id.
const int kInviteIds[3] = {IDC_CFG_INVITE_ALL, IDC_CFG_INVITE_FRIENDS, IDC_CFG_INVITE_NONE};
const int kCallIds[3] = {IDC_CFG_CALL_ALL, IDC_CFG_CALL_FRIENDS, IDC_CFG_CALL_NONE};

// The password field as a string of at most `limit` bytes.
CString PasswordOf(const GAME_CFG& cfg, int limit)
{
    // The array is one byte longer than the field, so a password that fills the field without a
    // terminator still ends in zero. `limit` must not exceed the field size, since the terminator
    // is written at that index.
    char text[sizeof cfg.sitdownPassword + 1] = {};
    memcpy(text, cfg.sitdownPassword, sizeof cfg.sitdownPassword);
    text[limit] = '\0';
    return CString(text);
}

// Clears the whole field first so that no bytes of a longer earlier password remain, and copies at
// most one byte less than its size, which leaves a final zero.
void StorePassword(GAME_CFG& cfg, const CString& password)
{
    memset(cfg.sitdownPassword, 0, sizeof cfg.sitdownPassword);
    strncpy(cfg.sitdownPassword, password.GetString(), sizeof cfg.sitdownPassword - 1);
}

// Rectangle of a child in the parent's client coordinates, the ones painting and mouse messages
// use. It stays empty when the control doesn't exist.
RECT ChildRect(HWND parent, int id)
{
    RECT rect = {};
    if (HWND child = ::GetDlgItem(parent, id)) {
        ::GetWindowRect(child, &rect);
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    }
    return rect;
}

}  // namespace

// ---- CRoomConfigDlg ----

CRoomConfigDlg::CRoomConfigDlg(HWND parent) : CDialog(IDD_ROOM_CONFIG_PAGE, parent)
{ }

FX_BEGIN_MESSAGE_MAP(CRoomConfigDlg, CDialog)
FX_ON_WM_SHOWWINDOW(OnShowWindow)
FX_ON_BN_CLICKED(IDC_CFG_PASSWORD_CHECK, OnPasswordCheck)
FX_ON_BN_CLICKED(IDC_CFG_IP_CHECK, OnIpCheck)
FX_ON_BN_CLICKED(IDC_CFG_OWN_COLOUR, OnOwnColour)
FX_ON_BN_CLICKED(IDC_CFG_FRIENDS_COLOUR, OnFriendsColour)
FX_ON_MESSAGE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
FX_ON_WM_PAINT(OnPaint)
FX_ON_WM_DESTROY(OnDestroy)
FX_END_MESSAGE_MAP()

void CRoomConfigDlg::Setup(ENTERED_ROOM*, PUBLIC_CFG* publicCfg, GAME_CFG* gameCfg)
{
    // Only the pointers are kept, so both records must outlive the page. Null is accepted:
    // Exchange then does nothing.
    m_publicCfg = publicCfg;
    m_gameCfg = gameCfg;
}

// Measures the samples and fills the list before PushControls, which invalidates those rectangles
// and selects a list entry.
BOOL CRoomConfigDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CenterWindow();
    m_ownSample = ChildRect(m_hWnd, IDC_CFG_OWN_SAMPLE);
    m_friendsSample = ChildRect(m_hWnd, IDC_CFG_FRIENDS_SAMPLE);
    HWND list = GetDlgItem(IDC_CFG_IP_COUNT);
    // Entry i stands for a limit of i + 1. Exchange relies on this and on there being exactly four
    // entries.
    for (const char* entry : {"1", "2", "3", "4"})
        ::SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));

    HWND edit = GetDlgItem(IDC_CFG_PASSWORD);
    m_password = m_gameCfg ? PasswordOf(*m_gameCfg, kMaxPassword) : CString();
    // A stored password is what ticks the box; there is no separate flag for it in the record.
    m_passwordCheck = m_password.GetLength() > 0 ? TRUE : FALSE;
    ::EnableWindow(edit, m_passwordCheck);
    if (m_publicCfg) {
        m_invite = m_publicCfg->inviteMode;
        m_call = m_publicCfg->callMode;
        m_ownColour = m_publicCfg->ownTextColour;
        m_friendsColour = m_publicCfg->friendsColour;
    }
    PushControls();
    ::SendMessageA(edit, EM_LIMITTEXT, kMaxPassword, 0);

    // The sample font is the default GUI font resized to the sample: a rectangle 20 pixels high
    // gives a font height of 16.
    LOGFONTA font = {};
    ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    font.lfHeight = m_friendsSample.Height() - 4;
    font.lfUnderline = FALSE;
    m_sampleFont.CreateFontIndirect(font);

    CSkinChangeListener::Attach(&g_skinListeners);
    return TRUE;
}

void CRoomConfigDlg::OnDestroy()
{
    // Leaves the listener list while the window handle is still valid, as OnSkinQuery compares
    // against it.
    CSkinChangeListener::Detach();
    Default();
}

// Position of the checked button in the id array, which is also the mode value, or -1 when none is
// checked.
int CRoomConfigDlg::RadioIndex(const int ids[3]) const
{
    for (int i = 0; i < 3; ++i)
        if (::IsDlgButtonChecked(m_hWnd, ids[i]) == BST_CHECKED)
            return i;
    return -1;
}

// Copies the members to the controls. A mode outside 0 to 2 shows as the first choice, all.
// CheckRadioButton clears the ids between its two bounds, so the three ids of a group must stay
// consecutive, with none lowest and friends highest.
void CRoomConfigDlg::PushControls()
{
    ::CheckRadioButton(m_hWnd, IDC_CFG_INVITE_NONE, IDC_CFG_INVITE_FRIENDS,
                       kInviteIds[m_invite >= 0 && m_invite < 3 ? m_invite : 0]);
    ::CheckRadioButton(m_hWnd, IDC_CFG_CALL_NONE, IDC_CFG_CALL_FRIENDS,
                       kCallIds[m_call >= 0 && m_call < 3 ? m_call : 0]);
    ::CheckDlgButton(m_hWnd, IDC_CFG_PASSWORD_CHECK, m_passwordCheck ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(IDC_CFG_PASSWORD, m_password.GetString());
    ::CheckDlgButton(m_hWnd, IDC_CFG_IP_CHECK, m_ipCheck ? BST_CHECKED : BST_UNCHECKED);
    ::SendMessageA(GetDlgItem(IDC_CFG_IP_COUNT), CB_SETCURSEL, static_cast<WPARAM>(m_ipIndex), 0);
    InvalidateRect(&m_ownSample, false);
    InvalidateRect(&m_friendsSample, false);
}

// Copies the controls to the members, without touching the records. When no button of a group is
// checked, the earlier mode is kept.
void CRoomConfigDlg::ReadControls()
{
    const int invite = RadioIndex(kInviteIds);
    if (invite >= 0)
        m_invite = invite;
    const int call = RadioIndex(kCallIds);
    if (call >= 0)
        m_call = call;
    m_passwordCheck = ::IsDlgButtonChecked(m_hWnd, IDC_CFG_PASSWORD_CHECK) == BST_CHECKED;
    CString text = GetDlgItemText(IDC_CFG_PASSWORD);
    // Cuts the text to 16 bytes. strncpy adds no terminator to a text that long, so the extra
    // zeroed byte supplies it.
    char cut[kMaxPassword + 1] = {};
    strncpy(cut, text.GetString(), kMaxPassword);
    m_password = cut;
    m_ipCheck = ::IsDlgButtonChecked(m_hWnd, IDC_CFG_IP_CHECK) == BST_CHECKED;
    m_ipIndex = static_cast<int>(::SendMessageA(GetDlgItem(IDC_CFG_IP_COUNT), CB_GETCURSEL, 0, 0));
}

// The save direction overwrites the records in place, so a caller that may have to undo it must
// copy the old values first.
void CRoomConfigDlg::Exchange(bool save)
{
    if (!m_publicCfg || !m_gameCfg)
        return;
    if (save) {
        ReadControls();
        // With the box cleared an empty password is stored, whatever the edit still holds.
        StorePassword(*m_gameCfg, m_passwordCheck ? m_password : CString());
        // Zero means no limit; otherwise the list index plus one. Index 2 saves 3, and a list
        // without a selection saves 1.
        m_gameCfg->sameAddressLimit =
            m_ipCheck ? static_cast<uint32_t>(m_ipIndex < 0 ? 0 : m_ipIndex) + 1 : 0;
        m_publicCfg->inviteMode = static_cast<uint8_t>(m_invite);
        m_publicCfg->callMode = static_cast<uint8_t>(m_call);
        m_publicCfg->ownTextColour = m_ownColour;
        m_publicCfg->friendsColour = m_friendsColour;
        return;
    }
    // The reverse of saving: 3 selects index 2, and 0 clears the box and disables the list.
    const uint32_t same = m_gameCfg->sameAddressLimit;
    m_ipCheck = same != 0;
    // A value past the list's last entry shows as that entry.
    m_ipIndex = m_ipCheck ? static_cast<int>(same > 4 ? 4 : same) - 1 : 0;
    ::EnableWindow(GetDlgItem(IDC_CFG_IP_COUNT), m_ipCheck);
    m_password = PasswordOf(*m_gameCfg, kMaxPassword);
    m_invite = m_publicCfg->inviteMode;
    m_call = m_publicCfg->callMode;
    m_ownColour = m_publicCfg->ownTextColour;
    m_friendsColour = m_publicCfg->friendsColour;
    PushControls();
    ::SetFocus(GetDlgItem(IDC_CFG_PASSWORD));
}

void CRoomConfigDlg::OnShowWindow(BOOL show, UINT)
{
    Default();
    if (show)
        Exchange(false);
}

void CRoomConfigDlg::OnPasswordCheck()
{
    const bool on = ::IsDlgButtonChecked(m_hWnd, IDC_CFG_PASSWORD_CHECK) == BST_CHECKED;
    ::EnableWindow(GetDlgItem(IDC_CFG_PASSWORD), on ? TRUE : FALSE);
}

// Ticking the box makes sure that some entry is selected: CB_GETCURSEL answers -1 for none, and
// the first entry is then chosen.
void CRoomConfigDlg::OnIpCheck()
{
    HWND list = GetDlgItem(IDC_CFG_IP_COUNT);
    const bool on = ::IsDlgButtonChecked(m_hWnd, IDC_CFG_IP_CHECK) == BST_CHECKED;
    if (on) {
        ::EnableWindow(list, TRUE);
        m_ipIndex = static_cast<int>(::SendMessageA(list, CB_GETCURSEL, 0, 0));
        if (m_ipIndex < 0)
            m_ipIndex = 0;
        ::SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(m_ipIndex), 0);
    } else {
        ::EnableWindow(list, FALSE);
    }
}

// `picked` is written only on OK, so after a cancel the caller's colour is unchanged.
bool CRoomConfigDlg::PickColour(COLORREF stored, COLORREF& picked)
{
    // Static because the common dialog writes the user's custom colours back here; they last from
    // one opening to the next.
    static COLORREF custom[16];
    CHOOSECOLORA choose = {};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = m_hWnd;
    choose.rgbResult = stored;
    choose.lpCustColors = custom;
    choose.Flags = CC_FULLOPEN | CC_RGBINIT | CC_ENABLEHOOK;
    choose.lpfnHook = &ColourHook;
    choose.lCustData = reinterpret_cast<LPARAM>(this);
    const BOOL chosen = ::ChooseColorA(&choose);
    // ChooseColorA returns only after its window has gone, so the handle is dropped whether the
    // user chose or cancelled.
    m_colourDialog = nullptr;
    if (!chosen)
        return false;
    picked = choose.rgbResult;
    return true;
}

UINT_PTR CALLBACK CRoomConfigDlg::ColourHook(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
    // Only to know the dialog's window; everything else is the dialog's own.
    if (message == WM_INITDIALOG) {
        // For WM_INITDIALOG the hook's lParam is the CHOOSECOLOR structure, whose lCustData
        // carries the page.
        const auto* choose = reinterpret_cast<const CHOOSECOLORA*>(lParam);
        reinterpret_cast<CRoomConfigDlg*>(choose->lCustData)->m_colourDialog = dialog;
        return TRUE;
    }
    return 0;
}

void CRoomConfigDlg::CancelColourDialog() const
{
    // Posted rather than sent, so the dialog handles it in its own modal loop as if Cancel had
    // been clicked, and PickColour then returns false.
    if (m_colourDialog)
        ::PostMessageA(m_colourDialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

void CRoomConfigDlg::OnOwnColour()
{
    // The new colour goes only to the member and the sample; the record changes when Exchange
    // saves.
    if (m_publicCfg && PickColour(m_publicCfg->ownTextColour, m_ownColour))
        InvalidateRect(&m_ownSample, false);
}

void CRoomConfigDlg::OnFriendsColour()
{
    if (m_publicCfg && PickColour(m_publicCfg->friendsColour, m_friendsColour))
        InvalidateRect(&m_friendsSample, false);
}

LRESULT CRoomConfigDlg::OnLButtonDblClk(WPARAM, LPARAM lParam)
{
    // The words are signed: a point left of or above the client area must come out negative, not
    // as a large positive number.
    const POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    if (::PtInRect(&m_friendsSample, point))
        OnFriendsColour();
    else if (::PtInRect(&m_ownSample, point))
        OnOwnColour();
    return Default();
}

// Fills the two sample rectangles with the members' colours and writes white text over them, so a
// picked colour shows before it is applied.
void CRoomConfigDlg::OnPaint()
{
    CPaintDC dc(m_hWnd);
    const struct {
        const CRect* rect;
        COLORREF colour;
    } samples[] = {{&m_ownSample, m_ownColour}, {&m_friendsSample, m_friendsColour}};
    CSelectObject font(dc.GetSafeHdc(),
                       m_sampleFont.GetSafeHandle() ? m_sampleFont.GetSafeHandle()
                                                    : ::GetStockObject(DEFAULT_GUI_FONT));
    const int oldMode = ::SetBkMode(dc.GetSafeHdc(), TRANSPARENT);
    const COLORREF oldText = ::SetTextColor(dc.GetSafeHdc(), RGB(255, 255, 255));
    for (const auto& s : samples) {
        CBrush brush(s.colour);
        if (brush.GetSafeHandle())
            ::FillRect(dc.GetSafeHdc(), s.rect, brush);
        CRect text = *s.rect;
        ::DrawTextA(dc.GetSafeHdc(), "演示", -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    ::SetTextColor(dc.GetSafeHdc(), oldText);
    ::SetBkMode(dc.GetSafeHdc(), oldMode);
}

// Names the page for the skin engine and keeps the system colour dialog unskinned. That dialog is
// recognised by its caption alone, so the literal must match the caption the system gives it.
BOOL CRoomConfigDlg::OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt)
{
    if (kind != SKIN_QUERY_NAME || !window)
        return FALSE;
    if (window == m_hWnd) {
        *skinIt = TRUE;
        text = "noneframedlg";
        return TRUE;
    }
    char caption[16] = {};
    ::GetWindowTextA(window, caption, sizeof caption);
    if (strcmp(caption, "颜色") == 0) {
        *skinIt = FALSE;
        text = "notskined";
        return TRUE;
    }
    return FALSE;
}

// ---- CConfigDlg ----

CConfigDlg::CConfigDlg(HWND parent) : CDialog(IDD_ROOM_CONFIG, parent), CRoomStepEnd(this)
{ }

FX_BEGIN_MESSAGE_MAP(CConfigDlg, CDialog)
FX_ON_WM_SIZE(OnSize)
FX_ON_WM_SHOWWINDOW(OnShowWindow)
FX_ON_MESSAGE(WM_LOBBY_EVENT, OnLobbyEvent)
FX_ON_MESSAGE(WM_POPUP_DONE, OnPopupDone)
FX_END_MESSAGE_MAP()

void CConfigDlg::Setup(ENTERED_ROOM* room, PUBLIC_CFG* publicCfg, COwnerCallback* owner,
                       uint32_t kindId, GAME_CFG* gameCfg)
{
    // The page gets the same record pointers, so what it saves is what ApplySettings sends.
    m_room = room;
    m_publicCfg = publicCfg;
    m_owner = owner;
    m_kindId = kindId;
    m_gameCfg = gameCfg;
    m_page.Setup(room, publicCfg, gameCfg);
}

BOOL CConfigDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (!m_page.Create(IDD_ROOM_CONFIG_PAGE, m_hWnd)) {
        // The dialog is of no use without its page, so it closes as cancelled.
        EndDialog(IDCANCEL);
        return TRUE;
    }
    LayOutPage();
    CenterWindow();
    return TRUE;
}

// Gives the page the client area above the button strip: 300 pixels of height leave 270, and less
// than 30 leaves 0. WM_SIZE can arrive before the page exists, hence the handle test.
void CConfigDlg::LayOutPage() const
{
    if (!m_page.GetSafeHwnd())
        return;
    const CRect client = GetClientRect();
    const int height = client.Height() > kButtonStrip ? client.Height() - kButtonStrip : 0;
    m_page.SetWindowPos(nullptr, 0, 0, client.Width(), height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CConfigDlg::OnSize(UINT, int, int)
{
    LayOutPage();
}

void CConfigDlg::OnShowWindow(BOOL show, UINT)
{
    Default();
    if (show && m_page.GetSafeHwnd()) {
        // Reloads from the records before the page is made visible.
        m_page.Exchange(false);
        m_page.ShowWindow(SW_SHOW);
    }
}

void CConfigDlg::OnOK()
{
    // Starts as a failure, so a box that closes without reporting a result is not taken for
    // success.
    int result = -1;
    COPProgressDlg progress(m_hWnd);
    progress.SetOperation(this, kApplyOperation, "正在应用设置...", &result);
    const INT_PTR closed = progress.DoModal();
    // The room is going away: nothing more is called or shown.
    if (WasStepEnded())
        return;
    // Both are needed: the box closed normally and the operation returned 0. The owner is told
    // before the dialog ends.
    if (closed == IDOK && result == 0) {
        if (m_owner)
            m_owner->OnOwnerCall(OC_ROOM_ACTION, RA_SETTINGS_APPLIED, 0);
        EndDialog(IDOK);
        return;
    }
    m_notices.Open(m_hWnd, "设置失败，请重试。", kNoticeSeconds);
}

int CConfigDlg::OnOwnerCall(int kind, int code, int)
{
    // Other calls and other operation codes get a neutral 0 and change nothing.
    if (kind != OC_RUN_OPERATION || code != kApplyOperation)
        return 0;
    return ApplySettings();
}

int CConfigDlg::ApplySettings()
{
    if (!m_gameCfg || !m_publicCfg)
        return static_cast<int>(LR_CANCELLED);
    // Tested before the controls are read, so the records stay untouched once the room has gone.
    if (WasStepEnded())
        return static_cast<int>(LR_ROOM_CLOSED);
    // Exchange(true) overwrites these fields, so their old values are taken first.
    const uint32_t savedSame = m_gameCfg->sameAddressLimit;
    const CString savedPassword = PasswordOf(*m_gameCfg, CRoomConfigDlg::kMaxPassword);
    m_page.Exchange(true);

    uint32_t r = LC_SetPublicCfg(m_publicCfg, nullptr);
    if (r != 0) {
        // The game settings have not been sent yet, so both fields go back to what they were
        // before OK.
        m_gameCfg->sameAddressLimit = savedSame;
        StorePassword(*m_gameCfg, savedPassword);
        return static_cast<int>(r);
    }
    // The room went away during the first call: the second is not made.
    r = WasStepEnded() ? LR_ROOM_CLOSED : LC_SetGameCfg(m_kindId, m_room, m_gameCfg, nullptr);
    if (r != 0) {
        StorePassword(*m_gameCfg, savedPassword);
        return static_cast<int>(r);
    }
    return 0;
}

LRESULT CConfigDlg::OnLobbyEvent(WPARAM, LPARAM)
{
    return 1;
}

LRESULT CConfigDlg::OnPopupDone(WPARAM, LPARAM lParam)
{
    m_notices.Done(lParam);
    return 0;
}
