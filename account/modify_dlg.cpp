/*
 * Hosts four child pages behind a tree and shows one at a time. SetUserData hands the records to
 * the pages before DoModal; OnCreate then creates the page windows, and OnInitDialog places them,
 * fills the tree and selects the first page's item, whose notification goes through
 * OnTreeSelChanged to ShowPage. Each tree item owns a heap-allocated page index, freed in
 * OnDestroy. The skin listener is attached from OnCreate to OnDestroy.
 */
#include "account/modify_dlg.h"

#include "account/skin_answer.h"
#include "core/platform/lobby_events.h"
#include "res/account_res.h"

namespace {

const char* const kPageNames[MODIFY_PAGE_COUNT] = {"基本资料", "详细资料", "主机绑定", "登录密码"};

constexpr int kPageLeftInset = 9;
constexpr int kPageTopInset = 18;
constexpr int kTreeItemHeight = 20;

}  // namespace

// The pages are built without a parent, as this dialog has no window yet; OnCreate passes the real
// one.
CModifyDlg::CModifyDlg(HWND parent)
    : CDialog(IDD_MODIFY, parent), m_basePage(nullptr), m_extendPage(nullptr),
      m_bindPage(nullptr), m_passwordPage(nullptr)
{ }

CModifyDlg::~CModifyDlg()
{
    // The tree window belongs to the dialog, so the wrapper just lets go of the handle.
    m_tree.Detach();
}

FX_BEGIN_MESSAGE_MAP(CModifyDlg, CDialog)
FX_ON_WM_CREATE(OnCreate)
FX_ON_WM_DESTROY(OnDestroy)
FX_ON_WM_PAINT(OnPaint)
FX_ON_WM_NCPAINT(OnNcPaint)
FX_ON_NOTIFY(TVN_SELCHANGEDA, IDC_MODIFY_TREE, OnTreeSelChanged)
FX_ON_MESSAGE(WM_LOBBY_EVENT, OnLobbyEvent)
FX_END_MESSAGE_MAP()

void CModifyDlg::SetUserData(USER_INFO* info, LOGIN_INFO* login, int firstPage)
{
    m_firstPage = firstPage;
    m_basePage.SetUserData(info, login);
    m_extendPage.SetUserInfo(info);
    m_passwordPage.SetUserInfo(info);
}

INT_PTR CModifyDlg::OpenOnPage(HWND parent, USER_INFO* info, LOGIN_INFO* login, int page)
{
    CModifyDlg dialog(parent);
    dialog.SetUserData(info, login, page);
    return dialog.DoModal();
}

CDialog* CModifyDlg::GetPage(int index)
{
    switch (index) {
    case MODIFY_PAGE_BASE:
        return &m_basePage;
    case MODIFY_PAGE_EXTEND:
        return &m_extendPage;
    case MODIFY_PAGE_BIND:
        return &m_bindPage;
    case MODIFY_PAGE_PASSWORD:
        return &m_passwordPage;
    default:
        return nullptr;
    }
}

int CModifyDlg::OnCreate(LPCREATESTRUCTA)
{
    // WM_CREATE comes before WM_INITDIALOG, so the pages exist by the time OnInitDialog moves
    // them.
    if (Default() == -1)
        return -1;
    CSkinChangeListener::Attach(&g_skinListeners);
    m_basePage.Create(IDD_MODI_BASE_INFO, m_hWnd);
    m_extendPage.Create(IDD_MODI_EXTEND_INFO, m_hWnd);
    m_bindPage.Create(IDD_MODI_IP_BOUND, m_hWnd);
    m_passwordPage.Create(IDD_MODI_USE_PWD, m_hWnd);
    return 0;
}

BOOL CModifyDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CenterWindow(GetParentHwnd());

    CRect area;
    ::GetWindowRect(GetDlgItem(IDC_MODIFY_FRAME), &area);
    // The pages are placed in client coordinates, inset so that the frame's caption and left edge
    // stay visible: a frame at 150,10 puts the pages at 159,28.
    ScreenToClient(&area);
    area.left += kPageLeftInset;
    area.top += kPageTopInset;
    for (int i = 0; i < MODIFY_PAGE_COUNT; ++i)
        GetPage(i)->MoveWindow(area);

    m_tree.Attach(GetDlgItem(IDC_MODIFY_TREE));
    CRect tree = m_tree.GetWindowRect();
    ScreenToClient(&tree);
    // Shrunk by a pixel on each side to leave room for the border that OnPaint draws.
    tree.DeflateRect(1, 1);
    m_tree.MoveWindow(tree);

    for (int i = 0; i < MODIFY_PAGE_COUNT; ++i)
        GetPage(i)->ShowWindow(SW_HIDE);

    for (int i = 0; i < MODIFY_PAGE_COUNT; ++i) {
        TVINSERTSTRUCTA insert = {};
        insert.hParent = TVI_ROOT;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
        insert.item.pszText = const_cast<char*>(kPageNames[i]);
        // The item owns this index and FreeItemData deletes it. When the insertion fails no item
        // holds the pointer, so it is deleted below.
        insert.item.lParam = reinterpret_cast<LPARAM>(new int(i));
        HTREEITEM item = reinterpret_cast<HTREEITEM>(
            m_tree.SendMessage(TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
        if (!item) {
            delete reinterpret_cast<int*>(insert.item.lParam);
            continue;
        }
        // Selecting the item sends TVN_SELCHANGED, and that opens the page; the pages were hidden
        // above so that just this one appears.
        if (i == m_firstPage)
            m_tree.SelectItem(item);
    }

    m_tree.ShowWindow(SW_SHOW);
    m_tree.SetItemHeight(kTreeItemHeight);
    return TRUE;
}

void CModifyDlg::ShowPage(int index)
{
    if (index < 0 || index >= MODIFY_PAGE_COUNT || index == m_currentPage)
        return;
    // Asked before the current page is hidden, so a failed read leaves that page showing and
    // m_currentPage unchanged.
    if (index == MODIFY_PAGE_BIND && !m_bindPage.ReadBindState())
        return;
    // At the first call m_currentPage is -1 and GetPage gives null: there is nothing to hide.
    if (CDialog* current = GetPage(m_currentPage))
        current->ShowWindow(SW_HIDE);
    m_frameCaption = kPageNames[index];
    GetPage(index)->ShowWindow(SW_SHOW);
    m_currentPage = index;
    SetDlgItemText(IDC_MODIFY_FRAME, m_frameCaption);
    RedrawAll();
}

void CModifyDlg::OnTreeSelChanged(NMHDR* header, LRESULT* result)
{
    const NMTREEVIEWA* change = reinterpret_cast<const NMTREEVIEWA*>(header);
    // Null once FreeItemData has cleared the item; a selection change during the tree's teardown
    // is then ignored.
    if (const int* index = reinterpret_cast<const int*>(change->itemNew.lParam))
        ShowPage(*index);
    *result = Default();
}

// Enter on the dialog's own controls does nothing; "关闭" and Esc end it.
void CModifyDlg::OnOK()
{ }

void CModifyDlg::OnPaint()
{
    ::ValidateRect(m_hWnd, nullptr);
    if (!m_tree.IsWindow())
        return;
    HDC dc = ::GetDC(m_hWnd);
    if (!dc)
        return;
    // With the tree clipped out, filling a rectangle one pixel larger leaves just a ring: a tree
    // at 10,10-110,210 gets the fill 9,9-111,211.
    CRect tree = m_tree.GetWindowRect();
    ScreenToClient(&tree);
    ::ExcludeClipRect(dc, tree.left, tree.top, tree.right, tree.bottom);
    CRect border = tree;
    border.InflateRect(1, 1);
    HBRUSH brush = ::CreateSolidBrush(m_treeBorderColour);
    ::FillRect(dc, &border, brush);
    ::DeleteObject(brush);
    ::ReleaseDC(m_hWnd, dc);
}

// The frame is the skin engine's.
void CModifyDlg::OnNcPaint(HRGN)
{ }

LRESULT CModifyDlg::OnLobbyEvent(WPARAM, LPARAM)
{
    return 1;
}

BOOL CModifyDlg::OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt)
{
    if (kind == SKIN_QUERY_NAME)
        return AnswerSkinName(m_hWnd, window, "PlayerInfo.Modify.Dlg", text, skinIt);
    // Attributes are taken for the dialog's own window only, not for its controls.
    if (kind != SKIN_QUERY_ATTRIBUTES || !window || window != m_hWnd)
        return FALSE;
    ReadTreeSkin(text, m_treeBorderColour, m_tree);
    RedrawAll();
    return TRUE;
}

// The dialog and its controls, erased: the pages lie over the frame, which
// would otherwise paint across them.
void CModifyDlg::RedrawAll()
{
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void CModifyDlg::FreeItemData()
{
    if (!m_tree.IsWindow())
        return;
    for (HTREEITEM item = m_tree.GetRootItem(); item; item = m_tree.GetNextSiblingItem(item)) {
        delete reinterpret_cast<int*>(m_tree.GetItemData(item));
        m_tree.SetItemData(item, 0);
    }
}

void CModifyDlg::OnDestroy()
{
    // Has to come before the children are destroyed: at WM_DESTROY the tree and its items are
    // still there to be walked.
    FreeItemData();
    CSkinChangeListener::Detach();
    Default();
}
