/*
 * Shows one friend's record and draws the picture with its frame directly on the window. SetFriend
 * keeps a copy of the record, so it may be called before the window exists; OnInitDialog fills in
 * the texts later. The window joins the skin listeners when created and leaves them when
 * destroyed, while the picture and the pen live as long as the object.
 */
#include "account/friend_info_dlg.h"

#include "account/skin_answer.h"
#include "res/account_res.h"

#include <cstdio>
#include <cstring>

namespace {

// A zero-terminated copy of a fixed field that may fill its whole size.
template <size_t N>
void FieldText(const char (&field)[N], char (&out)[N + 1])
{
    // A 64-byte field without a terminator becomes 65 bytes with one.
    memcpy(out, field, N);
    out[N] = '\0';
}

}  // namespace

FX_BEGIN_MESSAGE_MAP(CFriendInfoDlg, CDialog)
FX_ON_WM_CREATE(OnCreate)
FX_ON_WM_DESTROY(OnDestroy)
FX_ON_WM_PAINT(OnPaint)
FX_END_MESSAGE_MAP()

CFriendInfoDlg::CFriendInfoDlg() : CDialog(IDD_FRIEND_INFO, nullptr)
{
    m_framePen = ::CreatePen(PS_SOLID, 1, RGB(0x00, 0x78, 0xB0));
}

CFriendInfoDlg::~CFriendInfoDlg()
{
    // Destroyed here, while the object is still whole, so that OnDestroy can detach the listener.
    if (IsWindow())
        DestroyWindow();
    if (m_picture)
        ::DeleteObject(m_picture);
    if (m_framePen)
        ::DeleteObject(m_framePen);
}

int CFriendInfoDlg::OnCreate(LPCREATESTRUCTA)
{
    // A window that failed to be created must not enter the listener list.
    if (Default() == -1)
        return -1;
    CSkinChangeListener::Attach(&g_skinListeners);
    return 0;
}

void CFriendInfoDlg::OnDestroy()
{
    CSkinChangeListener::Detach();
    Default();
}

BOOL CFriendInfoDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    RefreshTexts();
    return TRUE;
}

void CFriendInfoDlg::OnCancel()
{
    ShowWindow(SW_HIDE);
}

BOOL CFriendInfoDlg::OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt)
{
    if (kind != SKIN_QUERY_NAME)
        return FALSE;
    return AnswerSkinName(m_hWnd, window, "FriendExtendInfo.Dlg", text, skinIt);
}

void CFriendInfoDlg::SetFriend(const FRIEND_INFO& info)
{
    m_friend = info;
    RefreshTexts();
}

void CFriendInfoDlg::RefreshTexts()
{
    if (!IsWindow())
        return;
    char name[sizeof m_friend.name + 1];
    FieldText(m_friend.name, name);
    char signature[sizeof m_friend.signature + 1];
    FieldText(m_friend.signature, signature);
    char id[32];
    std::snprintf(id, sizeof id, "%lld", static_cast<long long>(m_friend.shownId));
    SetDlgItemText(IDC_FRIEND_INFO_NAME, name);
    SetDlgItemText(IDC_FRIEND_INFO_SEX, m_friend.sex ? "男" : "女");
    SetDlgItemText(IDC_FRIEND_INFO_ID, id);
    SetDlgItemText(IDC_FRIEND_INFO_SIGNATURE, signature);
}

void CFriendInfoDlg::SetPicture(HBITMAP picture)
{
    // Setting the same handle again must not delete the bitmap that is kept.
    if (m_picture && m_picture != picture)
        ::DeleteObject(m_picture);
    m_picture = picture;
    BITMAP info = {};
    // A picture of 80 by 100 gives the rectangle from (5, 8) to (85, 108).
    if (m_picture && ::GetObjectA(m_picture, sizeof info, &info))
        m_pictureRect = RECT{5, 8, 5 + info.bmWidth, 8 + info.bmHeight};
    if (IsWindow())
        Invalidate();
}

void CFriendInfoDlg::OnPaint()
{
    // This pair only validates the window, without which WM_PAINT would keep coming. The drawing
    // uses GetDC and is not limited to the invalid part.
    PAINTSTRUCT ps;
    ::BeginPaint(m_hWnd, &ps);
    ::EndPaint(m_hWnd, &ps);
    if (!m_picture)
        return;
    HDC dc = ::GetDC(m_hWnd);
    HDC source = ::CreateCompatibleDC(dc);
    HGDIOBJ old = ::SelectObject(source, m_picture);
    const RECT& p = m_pictureRect;
    ::BitBlt(dc, p.left, p.top, p.right - p.left, p.bottom - p.top, source, 0, 0, SRCCOPY);
    ::SelectObject(source, old);
    ::DeleteDC(source);
    HGDIOBJ oldPen = ::SelectObject(dc, m_framePen);
    // The empty brush keeps Rectangle from filling over the picture. Rectangle leaves out its
    // right and bottom edge, so the added 1 puts the frame just outside the picture.
    HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
    ::Rectangle(dc, p.left - 1, p.top - 1, p.right + 1, p.bottom + 1);
    ::SelectObject(dc, oldBrush);
    ::SelectObject(dc, oldPen);
    ::ReleaseDC(m_hWnd, dc);
}
