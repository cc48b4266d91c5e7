/*
 * Draws the rows of the game tree and tracks the row under the mouse. Mouse moves and leaves
 * update m_hover and invalidate just the rows affected. The repaint comes back through
 * OnReflectedNotify as a custom draw notice, which OnCustomDraw answers with one DrawItem call per
 * item. DrawItem tests the live cursor position, so m_hover here only decides what to invalidate.
 */
#include "rooms/skin_tree.h"

namespace {

void FillRect(HDC dc, const RECT& rect, COLORREF colour)
{
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::FillRect(dc, &rect, brush);
    ::DeleteObject(brush);
}

void HorizontalLine(HDC dc, int left, int right, int y, COLORREF colour)
{
    // FillRect leaves out the bottom edge, so y = 10 gives the rectangle 10 to 11 and colours
    // pixel row 10 alone.
    RECT line = {left, y, right, y + 1};
    FillRect(dc, line, colour);
}

}  // namespace

FX_BEGIN_MESSAGE_MAP(CSkinTreeCtrl, CGameTreeCtrl)
FX_ON_WM_MOUSEMOVE(OnSkinMouseMove)
FX_ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
FX_ON_WM_DESTROY(OnSkinDestroy)
FX_END_MESSAGE_MAP()

CSkinTreeCtrl::CSkinTreeCtrl()
{
    m_folderFont = ::CreateFontA(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 32, "宋体");
}

CSkinTreeCtrl::~CSkinTreeCtrl()
{
    if (m_folderFont)
        ::DeleteObject(m_folderFont);
}

void CSkinTreeCtrl::OnSkinDestroy()
{
    if (m_folderFont) {
        ::DeleteObject(m_folderFont);
        // Cleared so that the destructor does not delete the same font again.
        m_folderFont = nullptr;
    }
    m_hover = nullptr;
    OnDestroy();
}

void CSkinTreeCtrl::InvalidateRow(HTREEITEM item)
{
    RECT row;
    if (item && GetItemRect(item, &row, false))
        InvalidateRect(&row, false);
}

void CSkinTreeCtrl::OnSkinMouseMove(UINT keys, CPoint point)
{
    // A TME_LEAVE request is used up by the WM_MOUSELEAVE it produces, so it is renewed with each
    // move.
    TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, m_hWnd, 0};
    ::TrackMouseEvent(&track);
    HTREEITEM item = HitTest(point);
    // Moves within one row repaint nothing. On a change either handle may be null, which
    // InvalidateRow ignores.
    if (item != m_hover) {
        InvalidateRow(m_hover);
        InvalidateRow(item);
        m_hover = item;
    }
    OnMouseMove(keys, point);
}

LRESULT CSkinTreeCtrl::OnMouseLeave(WPARAM, LPARAM)
{
    InvalidateRow(m_hover);
    m_hover = nullptr;
    return Default();
}

bool CSkinTreeCtrl::OnReflectedNotify(NMHDR* header, LRESULT* result)
{
    if (header->code == NM_CUSTOMDRAW) {
        *result = OnCustomDraw(reinterpret_cast<NMTVCUSTOMDRAW*>(header));
        return true;
    }
    return CGameTreeCtrl::OnReflectedNotify(header, result);
}

LRESULT CSkinTreeCtrl::OnCustomDraw(NMTVCUSTOMDRAW* draw)
{
    switch (draw->nmcd.dwDrawStage) {
    // Without this answer the control sends no item notices and DrawItem would not run.
    case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: {
        HTREEITEM item = reinterpret_cast<HTREEITEM>(draw->nmcd.dwItemSpec);
        const bool selected = (draw->nmcd.uItemState & CDIS_SELECTED) ||
            (GetItemState(item, TVIS_SELECTED) & TVIS_SELECTED);
        DrawItem(draw->nmcd.hdc, item, selected, draw->nmcd.rc);
        // The row is complete at this point; the default drawing would paint over it.
        return CDRF_SKIPDEFAULT;
    }
    default: return 0;
    }
}

bool CSkinTreeCtrl::CursorInRowOf(HTREEITEM item) const
{
    POINT cursor;
    if (!::GetCursorPos(&cursor))
        return false;
    ::ScreenToClient(m_hWnd, &cursor);
    HTREEITEM hit = HitTest(cursor);
    RECT row;
    return hit == item && GetItemRect(hit, &row, false) && ::PtInRect(&row, cursor);
}

void CSkinTreeCtrl::DrawItem(HDC dc, HTREEITEM item, bool selected, const RECT& row)
{
    // Selection wins over hover, so a selected row keeps its colour under the mouse.
    const COLORREF background =
        selected ? m_selectedBk : (CursorInRowOf(item) ? m_hoverBk : m_normalBk);
    const COLORREF textColour = selected ? m_selectedText : m_text;
    FillRect(dc, row, background);

    RECT text;
    if (!GetItemRect(item, &text, true))
        text = row;
    const int height = text.bottom - text.top;
    const GAME_TREE_NODE* node = GetNode(item);
    HGDIOBJ oldFont = nullptr;
    if (node && node->type == GTN_CATEGORY && m_folderFont)
        oldFont = ::SelectObject(dc, m_folderFont);
    const COLORREF oldColour = ::SetTextColor(dc, textColour);
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    const CString label = GetItemText(item);
    SIZE extent = {};
    ::GetTextExtentPoint32A(dc, label, label.GetLength(), &extent);
    ::TextOutA(dc, text.left, text.top + (height - extent.cy) / 2, label, label.GetLength());
    ::SetBkMode(dc, oldMode);
    ::SetTextColor(dc, oldColour);
    // The context belongs to the control, and a font still selected into it could not be deleted
    // properly later.
    if (oldFont)
        ::SelectObject(dc, oldFont);

    int image = 0, selectedImage = 0;
    if (HIMAGELIST images = GetImageList()) {
        if (GetItemImage(item, &image, &selectedImage))
            ImageList_Draw(images, selected ? selectedImage : image, dc, text.left - 19,
                           text.top + (height - 16) / 2, ILD_TRANSPARENT);
    }

    // Positions are counted back from the text. With text.left at 60, the strip fills x 22 to 40,
    // the box covers 26 to 34 and the icon starts at 41.
    if (GetChildItem(item)) {
        RECT strip = {text.left - 38, text.top, text.left - 19, text.bottom - 1};
        FillRect(dc, strip, background);
        const int x = text.left - 34;
        const int y = text.top + (height - 9) / 2;
        ::Rectangle(dc, x, y, x + 9, y + 9);
        ::MoveToEx(dc, x + 2, y + 4, nullptr);
        ::LineTo(dc, x + 7, y + 4);
        // LineTo stops before its end point, so each stroke is five pixels long and crosses at x +
        // 4, y + 4, the centre of the box. The upright stroke turns the minus into a plus while
        // the item is collapsed.
        if (!(GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED)) {
            ::MoveToEx(dc, x + 4, y + 2, nullptr);
            ::LineTo(dc, x + 4, y + 7);
        }
    }

    // For a row from 0 to 20 the inner lines lie at 0 and 18 and the split line at 19, so none
    // covers another.
    if (background != m_normalBk) {
        HorizontalLine(dc, row.left, row.right, row.top, m_innerLine);
        HorizontalLine(dc, row.left, row.right, row.bottom - 2, m_innerLine);
    }
    HorizontalLine(dc, row.left, row.right, row.bottom - 1, m_splitLine);
}
