/*
 * Implements the strongbox window and the two dialogs that create a strongbox and log in to it.
 * The window owns five page dialogs, created hidden along with it, and a tree whose items carry
 * heap records; a tree selection leads to SelectItem, which hides the old page and shows the new
 * one. Kinds, balance and settings are borrowed pointers shared with the pages through SetContext.
 * Closing only hides the window, and its destruction frees the records. The creation and login
 * dialogs pass a password to the lobby calls from a stack buffer that is wiped right after the
 * call.
 */
#include "account/bank_dlg.h"

#include "account/bank_config_dlg.h"
#include "account/modify_page.h"
#include "account/skin_answer.h"
#include "core/lobby/lobby_api.h"
#include "core/platform/lobby_events.h"
#include "res/bank_res.h"
#include "shell/lobby_message.h"
#include "shell/op_dlg.h"

#include <cstring>

namespace {

// Pages in the order they are created: exchange 145, password 158,
// gifts 146, options 172, log 188.
const uint32_t kCreationOrder[5] = {BANK_PAGE_EXCHANGE, BANK_PAGE_PASSWORD, BANK_PAGE_SEND,
                                    BANK_PAGE_OPTIONS, BANK_PAGE_LOG};

// Links a tree text to its page type. The tree has its own order, separate from the creation order
// of m_pages, and GetPage bridges the two by type.
struct TreeEntry {
    uint32_t type;
    const char* name;
};
const TreeEntry kTreeOrder[5] = {{BANK_PAGE_SEND, "欢乐豆赠送"},
                                 {BANK_PAGE_LOG, "赠送日志"},
                                 {BANK_PAGE_EXCHANGE, "游戏存取"},
                                 {BANK_PAGE_PASSWORD, "密码修改"},
                                 {BANK_PAGE_OPTIONS, "选项"}};

constexpr int kPageLeftInset = 5;
constexpr int kPageTopInset = 13;
constexpr int kTreeItemHeight = 20;
constexpr int kMaxPassword = 20;
constexpr int kMinPassword = 6;
// Room for kMaxPassword characters and the terminator; the caller's buffer behind
// CCreateBankDlg::m_password must be this large too.
constexpr size_t kPasswordBuffer = 21;
constexpr int kCreateOperation = 4;

void Say(HWND parent, const char* text, uint32_t code = 0)
{
    ShowLobbyMessage(parent, {text, code, MB_ICONINFORMATION, kLobbyCaption});
}

// Passes a text's address as a 32-bit word, so the address has to fit in 32 bits and the text must
// stay alive until the call returns.
uint32_t TextWord(const char* text)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(text));
}

// The edit's text into a zeroed 21-byte buffer; false when it is empty or
// longer than 20 characters (the buffer then stays zeroed).
bool TakePassword(HWND edit, char (&buffer)[kPasswordBuffer])
{
    // Clearing first means that a refused password leaves no earlier bytes or stack contents in
    // the buffer.
    SecureZeroMemory(buffer, sizeof buffer);
    const int length = ::GetWindowTextLengthA(edit);
    if (length <= 0 || length > kMaxPassword)
        return false;
    ::GetWindowTextA(edit, buffer, static_cast<int>(sizeof buffer));
    return buffer[0] != '\0';
}

}  // namespace

// ---- Strongbox window ----

CBankDlg::CBankDlg() : CDialog(IDD_BANK, nullptr)
{
    for (int i = 0; i < 5; ++i)
        m_pages[i] = CreateBankPage(kCreationOrder[i]);
}

CBankDlg::~CBankDlg()
{
    // The window has to go while this object is still whole, because OnDestroy uses m_tree and the
    // listener base.
    if (m_hWnd)
        DestroyWindow();
}

FX_BEGIN_MESSAGE_MAP(CBankDlg, CDialog)
FX_ON_WM_CREATE(OnCreate)
FX_ON_WM_DESTROY(OnDestroy)
FX_ON_WM_PAINT(OnPaint)
FX_ON_WM_ERASEBKGND(OnEraseBkgnd)
FX_ON_WM_SHOWWINDOW(OnShowWindow)
FX_ON_NOTIFY(TVN_SELCHANGEDA, IDC_BANK_TREE, OnTreeSelChanged)
FX_END_MESSAGE_MAP()

IBankPage* CBankDlg::GetPage(uint32_t type) const
{
    for (int i = 0; i < 5; ++i) {
        if (kCreationOrder[i] == type)
            return m_pages[i].get();
    }
    return nullptr;
}

// Call this before the window is created: OnInitDialog hands m_kinds to the exchange page once,
// while filling the tree.
void CBankDlg::SetContext(GAME_KIND_LIST* kinds, int64_t* balance, STRONGBOX_SETTINGS* settings)
{
    m_kinds = kinds;
    m_balance = balance;
    m_settings = settings;
    // The pages get the address of m_infoLoaded, not its value, so they and the window work on one
    // flag.
    const BANK_PAGE_CONTEXT context = {kinds, balance, &m_infoLoaded, settings};
    for (auto& page : m_pages) {
        if (page)
            page->SetContext(context);
    }
}

void CBankDlg::SetLoginInfo(const LOGIN_INFO* login)
{
    for (auto& page : m_pages) {
        if (page)
            page->SetLoginInfo(login);
    }
}

void CBankDlg::SetNotifyWindows(HWND gameTree, HWND content)
{
    m_gameTree = gameTree;
    m_content = content;
}

int CBankDlg::OnCreate(LPCREATESTRUCTA)
{
    if (Default() == -1)
        return -1;
    CSkinChangeListener::Attach(&g_skinListeners);
    for (auto& page : m_pages) {
        if (!page)
            continue;
        // The template's own controls do not exist yet during WM_CREATE, so the pages are only
        // created and hidden here; OnInitDialog places them once the frame control can be
        // measured.
        CDialog& dialog = page->GetDialog();
        if (dialog.Create(page->GetTemplateId(), m_hWnd))
            dialog.ShowWindow(SW_HIDE);
    }
    m_firstShow = 1;
    return 0;
}

BOOL CBankDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CenterWindow(GetParentHwnd());
    m_tree.SubclassWindow(GetDlgItem(IDC_BANK_TREE));
    m_tree.SetItemHeight(kTreeItemHeight);

    ::GetWindowRect(GetDlgItem(IDC_BANK_FRAME), &m_pageArea);
    ScreenToClient(&m_pageArea);
    // The insets move only the left and top edges, so the pages start inside the frame and keep
    // its right and bottom edges.
    m_pageArea.left += kPageLeftInset;
    m_pageArea.top += kPageTopInset;
    for (auto& page : m_pages) {
        if (page && page->GetDialog().IsWindow())
            page->GetDialog().MoveWindow(m_pageArea);
    }

    m_treeRect = m_tree.GetWindowRect();
    ScreenToClient(&m_treeRect);
    // m_treeRect keeps the original rectangle while the tree itself shrinks by a pixel on each
    // side; OnPaint fills the ring left between them.
    CRect inner = m_treeRect;
    inner.DeflateRect(1, 1);
    m_tree.MoveWindow(inner);

    for (int i = 0; i < 5; ++i) {
        // The tree item owns this record through its lParam until FreeItems deletes it. A failed
        // insert leaves no owner, so the record is deleted below.
        auto* record = new BANK_NAV_ITEM{kTreeOrder[i].type, 0, 0, {}};
        // The braces above zero the whole name, so copying at most 43 of the 44 characters always
        // leaves a terminator.
        std::strncpy(record->name, kTreeOrder[i].name, sizeof record->name - 1);
        TVINSERTSTRUCTA insert = {};
        insert.hParent = TVI_ROOT;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_PARAM;
        insert.item.pszText = record->name;
        insert.item.lParam = reinterpret_cast<LPARAM>(record);
        HTREEITEM item = reinterpret_cast<HTREEITEM>(
            m_tree.SendMessage(TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
        if (!item) {
            delete record;
            continue;
        }
        // Selecting the first item sends TVN_SELCHANGED, which brings up the gifts page through
        // OnTreeSelChanged without a separate call.
        if (i == 0)
            m_tree.SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
        if (record->type == BANK_PAGE_EXCHANGE) {
            if (IBankPage* exchange = GetPage(BANK_PAGE_EXCHANGE))
                exchange->SetGameList(m_kinds);
        }
    }

    ::GetWindowRect(GetDlgItem(IDCANCEL), &m_closeRect);
    ScreenToClient(&m_closeRect);
    return TRUE;
}

void CBankDlg::OnTreeSelChanged(NMHDR* header, LRESULT* result)
{
    const NMTREEVIEWA* change = reinterpret_cast<const NMTREEVIEWA*>(header);
    // The lParam is null when no item is selected or FreeItems has already cleared it.
    if (const auto* record = reinterpret_cast<const BANK_NAV_ITEM*>(change->itemNew.lParam))
        SelectItem(record);
    *result = Default();
}

void CBankDlg::SelectItem(const BANK_NAV_ITEM* record)
{
    if (!record)
        return;
    // Choosing the shown item again changes nothing. The records made here all have word1 0, so
    // the type alone decides.
    if (m_current && m_current->type == record->type && m_current->word1 == record->word1)
        return;
    // The window takes no input while neither page is fully in place; it is enabled again at the
    // end.
    EnableWindow(false);
    if (m_current) {
        if (IBankPage* shown = GetPage(m_current->type))
            shown->GetDialog().ShowWindow(SW_HIDE);
    }
    // Only a borrowed pointer into the tree's records, so OnDestroy has to reset it after freeing
    // them.
    m_current = record;
    m_caption = record->name;
    SetDlgItemText(IDC_BANK_FRAME, m_caption);
    Invalidate(true);
    if (IBankPage* next = GetPage(record->type))
        next->GetDialog().ShowWindow(SW_SHOW);
    EnableWindow(true);
}

void CBankDlg::OnShowWindow(BOOL show, UINT)
{
    Default();
    // The first WM_SHOWWINDOW belongs to opening the window, whose page has just been set up, so
    // only later shows call ShowAgain.
    if (m_firstShow) {
        m_firstShow = 0;
        return;
    }
    if (!show || !m_current || m_current->type == BANK_PAGE_EXCHANGE)
        return;
    if (IBankPage* page = GetPage(m_current->type))
        page->ShowAgain();
}

// Enter in the window itself does nothing.
void CBankDlg::OnOK()
{ }

void CBankDlg::OnCancel()
{
    // Leaving the question with anything but OK keeps the strongbox open. Once its "don't show"
    // box has been stored, showLogoutDlg is 0 and later closes skip the question.
    if (m_settings && m_settings->showLogoutDlg) {
        CBankLogoutDlg ask(m_hWnd);
        ask.SetSettings(m_settings);
        if (ask.DoModal() != IDOK)
            return;
    }
    // Hiding keeps the pages and the tree for the next opening. The owner is told afterwards and
    // decides what else the close brings.
    ShowWindow(SW_HIDE);
    if (m_owner)
        m_owner->OnOwnerCall(OC_BANK_CLOSED, 0, 0);
}

void CBankDlg::OnPaint()
{
    // The empty BeginPaint and EndPaint pair validates the update region, without which WM_PAINT
    // would keep coming. The border is then drawn through GetDC, which is not clipped to that
    // region, so the whole ring is painted each time.
    PAINTSTRUCT paint;
    ::BeginPaint(m_hWnd, &paint);
    ::EndPaint(m_hWnd, &paint);
    HDC dc = ::GetDC(m_hWnd);
    if (!dc)
        return;
    // The tree sits 1 pixel inside its template rectangle; that ring is
    // the border.
    CRect tree = m_treeRect;
    tree.DeflateRect(1, 1);
    ::ExcludeClipRect(dc, tree.left, tree.top, tree.right, tree.bottom);
    const CRect border = m_treeRect;
    HBRUSH brush = ::CreateSolidBrush(m_treeBorderColour);
    ::FillRect(dc, &border, brush);
    ::DeleteObject(brush);
    ::ReleaseDC(m_hWnd, dc);
}

// The skin paints the background; the pages, the tree and the close
// button are kept out of the clip region so that nothing erases them.
BOOL CBankDlg::OnEraseBkgnd(HDC dc)
{
    if (dc) {
        for (const CRect* r : {&m_pageArea, &m_treeRect, &m_closeRect})
            ::ExcludeClipRect(dc, r->left, r->top, r->right, r->bottom);
    }
    return TRUE;
}

void CBankDlg::FreeItems()
{
    if (!m_tree.IsWindow())
        return;
    for (HTREEITEM item = m_tree.GetRootItem(); item; item = m_tree.GetNextSiblingItem(item)) {
        delete reinterpret_cast<BANK_NAV_ITEM*>(m_tree.GetItemData(item));
        // Clearing the lParam keeps a selection change sent during the tree's teardown from
        // reaching a deleted record.
        m_tree.SetItemData(item, 0);
    }
}

void CBankDlg::OnDestroy()
{
    // WM_DESTROY reaches the parent before its children are destroyed, so the tree can still be
    // walked here.
    FreeItems();
    m_current = nullptr;
    m_firstShow = 0;
    CSkinChangeListener::Detach();
    Default();
}

BOOL CBankDlg::OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt)
{
    const bool own = window && window == m_hWnd;
    if (kind == SKIN_QUERY_NAME) {
        // The tree gets an empty skin name and only its scrollbars are skinned, since the window
        // draws the tree's border itself.
        if (window && window == m_tree.m_hWnd) {
            SkinScrollbarsOnly(window);
            *skinIt = TRUE;
            text.Empty();
            return TRUE;
        }
        return AnswerSkinName(m_hWnd, window, "Bank.Dlg", text, skinIt);
    }
    if (kind != SKIN_QUERY_ATTRIBUTES || !own)
        return FALSE;
    ReadTreeSkin(text, m_treeBorderColour, m_tree);
    // Repaints so that OnPaint uses the border colour of the new skin.
    Invalidate(true);
    return TRUE;
}

// ---- Creating the strongbox ----

CCreateBankDlg::CCreateBankDlg(HWND parent) : CDialog(IDD_CREATE_BANK, parent)
{ }

CCreateBankDlg::~CCreateBankDlg()
{
    Wipe();
}

FX_BEGIN_MESSAGE_MAP(CCreateBankDlg, CDialog)
FX_ON_MESSAGE(WM_LOBBY_EVENT, OnLobbyEvent)
FX_ON_WM_ERASEBKGND(OnEraseBkgnd)
FX_END_MESSAGE_MAP()

BOOL CCreateBankDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ::SendDlgItemMessageA(m_hWnd, IDC_BANK_PASSWORD, EM_LIMITTEXT, kMaxPassword, 0);
    ::SendDlgItemMessageA(m_hWnd, IDC_BANK_CONFIRM, EM_LIMITTEXT, kMaxPassword, 0);
    ::ShowWindow(GetDlgItem(IDC_BANK_CONFIRM), SW_SHOW);
    return TRUE;
}

void CCreateBankDlg::Wipe()
{
    WipeString(m_text);
    WipeString(m_confirm);
}

void CCreateBankDlg::FocusPassword()
{
    HWND edit = GetDlgItem(IDC_BANK_PASSWORD);
    ::SetFocus(edit);
    ::SendMessageA(edit, EM_SETSEL, 0, -1);
}

void CCreateBankDlg::OnOK()
{
    m_text = GetDlgItemText(IDC_BANK_PASSWORD);
    m_confirm = GetDlgItemText(IDC_BANK_CONFIRM);
    // EM_LIMITTEXT bounds only what the user types and sets no minimum, so both limits are checked
    // here: 5 characters are refused, 6 and 20 pass.
    if (m_text.GetLength() < kMinPassword || m_text.GetLength() > kMaxPassword) {
        // Wiped before the message box, which would otherwise leave both passwords in memory for
        // as long as it is open.
        Wipe();
        Say(m_hWnd, "密码长度应为6-20位。");
        FocusPassword();
        return;
    }
    if (m_text.Compare(m_confirm) != 0) {
        Wipe();
        Say(m_hWnd, "两次输入的密码不一致。");
        FocusPassword();
        return;
    }
    int result = 0;
    COPProgressDlg progress(m_hWnd);
    // The operation comes back to this object as OnOwnerCall, which reads m_text, so the strings
    // may be wiped only after DoModal returns.
    progress.SetOperation(this, kCreateOperation, "正在初始化保管箱密码...", &result);
    if (progress.DoModal() == IDOK) {
        if (m_password) {
            // Zeroing all 21 bytes before copying at most 20 leaves the text terminated, with
            // nothing of an earlier content behind it.
            SecureZeroMemory(m_password, kPasswordBuffer);
            std::memcpy(m_password, m_text.GetString(), static_cast<size_t>(m_text.GetLength()));
        }
        Wipe();
        EndDialog(IDOK);
        return;
    }
    Wipe();
    Say(m_hWnd, "初始化保管箱密码失败。", static_cast<uint32_t>(result));
    FocusPassword();
}

int CCreateBankDlg::OnOwnerCall(int kind, int code, int)
{
    if (kind != OC_RUN_OPERATION || code != kCreateOperation)
        return -1;
    // The zeroed buffer supplies the terminator, since the copy takes 20 characters at most and
    // leaves the last byte alone.
    char password[kPasswordBuffer] = {};
    std::memcpy(password, m_text.GetString(),
                static_cast<size_t>(m_text.GetLength() < kMaxPassword ? m_text.GetLength()
                                                                        : kMaxPassword));
    const uint32_t result = LC_AddBank(TextWord(password), m_hWnd);
    SecureZeroMemory(password, sizeof password);
    return static_cast<int>(result);
}

LRESULT CCreateBankDlg::OnLobbyEvent(WPARAM, LPARAM)
{
    // The answer turns to 0 once OnCancel has set m_cancelled; until then each event gets 1.
    return m_cancelled ? 0 : 1;
}

void CCreateBankDlg::OnCancel()
{
    m_cancelled = 1;
    Wipe();
    EndDialog(IDCANCEL);
}

BOOL CCreateBankDlg::OnEraseBkgnd(HDC)
{
    // Reports the background as erased, so Windows does no default erasing.
    return TRUE;
}

// ---- Strongbox login ----

CBankLoginDlg::CBankLoginDlg(HWND parent) : CDialog(IDD_BANK_LOGIN, parent)
{ }

CBankLoginDlg::~CBankLoginDlg() = default;

FX_BEGIN_MESSAGE_MAP(CBankLoginDlg, CDialog)
FX_ON_MESSAGE(WM_BANK_AUTOLOGIN, OnAutoLogin)
FX_ON_MESSAGE(WM_LOBBY_EVENT, OnLobbyEvent)
FX_END_MESSAGE_MAP()

BOOL CBankLoginDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ::SendDlgItemMessageA(m_hWnd, IDC_BANK_PASSWORD, EM_LIMITTEXT, kMaxPassword, 0);
    if (m_presetPassword && m_presetPassword[0]) {
        SetDlgItemText(IDC_BANK_PASSWORD, m_presetPassword);
        // Posted rather than called, so that the login starts from the message loop after the
        // initialisation has finished.
        PostMessage(WM_BANK_AUTOLOGIN);
    }
    return TRUE;
}

LRESULT CBankLoginDlg::OnAutoLogin(WPARAM, LPARAM)
{
    OnOK();
    return 0;
}

void CBankLoginDlg::FocusPassword()
{
    HWND edit = GetDlgItem(IDC_BANK_PASSWORD);
    ::SetFocus(edit);
    ::SendMessageA(edit, EM_SETSEL, 0, -1);
}

void CBankLoginDlg::SetIdle()
{
    m_busy = false;
    ::EnableWindow(GetDlgItem(IDOK), TRUE);
    SetWindowText("登录保管箱");
}

void CBankLoginDlg::OnOK()
{
    // Keeps Enter or a posted automatic login from starting a second login while one is marked as
    // running.
    if (m_busy)
        return;
    char password[kPasswordBuffer];
    if (!TakePassword(GetDlgItem(IDC_BANK_PASSWORD), password)) {
        Say(m_hWnd, "请输入密码。");
        FocusPassword();
        return;
    }
    SetWindowText("正在登录保管箱...");
    m_busy = true;
    m_abandon = false;
    ::EnableWindow(GetDlgItem(IDOK), FALSE);
    const uint32_t result = LC_LoginBank(TextWord(password), m_hWnd);
    // Wiped before the result is looked at, so that both the success and the failure path leave no
    // password on the stack.
    SecureZeroMemory(password, sizeof password);
    if (result == 0) {
        m_busy = false;
        EndDialog(IDOK);
        return;
    }
    // The dialog is made usable again before the message, so that after it the user can correct
    // the selected password and retry.
    SetIdle();
    Say(m_hWnd, "登录保管箱失败。", result);
    FocusPassword();
}

LRESULT CBankLoginDlg::OnLobbyEvent(WPARAM, LPARAM)
{
    // Answers 0 once for a login given up in OnCancel and clears the request; other events get 1.
    if (m_abandon) {
        m_abandon = false;
        m_busy = false;
        return 0;
    }
    return 1;
}

void CBankLoginDlg::OnCancel()
{
    // During a login, cancelling only leaves a mark for OnLobbyEvent and the dialog stays open,
    // because OnOK is still waiting in LC_LoginBank and uses the window afterwards.
    if (m_busy) {
        m_busy = false;
        m_abandon = true;
        return;
    }
    EndDialog(IDCANCEL);
}
