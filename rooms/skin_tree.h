// CSkinTreeCtrl: the game tree as the game-list pane creates it. Every row
// is drawn here: a flat full-row look whose background follows selection
// and hover, bold text for category folders, the item's icon and a plus /
// minus box of its own. The colours are the skin's (the pane sets them).
#pragma once

#include "rooms/game_tree.h"

class CSkinTreeCtrl : public CGameTreeCtrl {
public:
    CSkinTreeCtrl();
    ~CSkinTreeCtrl() override;

    void SetItemSelBkColor(COLORREF colour) { m_selectedBk = colour; }
    void SetItemDefaultBkColor(COLORREF colour) { m_normalBk = colour; }
    void SetItemHighlightColor(COLORREF colour) { m_hoverBk = colour; }
    void SetInnerLineColor(COLORREF colour) { m_innerLine = colour; }
    void SetSplitLineColor(COLORREF colour) { m_splitLine = colour; }
    void SetTextColor(COLORREF colour) { m_text = colour; }
    void SetSelTextColor(COLORREF colour) { m_selectedText = colour; }

    HTREEITEM GetHoverItem() const { return m_hover; }
    HFONT GetFolderFont() const { return m_folderFont; }

protected:
    bool OnReflectedNotify(NMHDR* header, LRESULT* result) override;

    void OnSkinMouseMove(UINT keys, CPoint point);
    LRESULT OnMouseLeave(WPARAM, LPARAM);
    void OnSkinDestroy();

    FX_DECLARE_MESSAGE_MAP()

private:
    LRESULT OnCustomDraw(NMTVCUSTOMDRAW* draw);
    void DrawItem(HDC dc, HTREEITEM item, bool selected, const RECT& row);
    bool CursorInRowOf(HTREEITEM item) const;
    void InvalidateRow(HTREEITEM item);

    HTREEITEM m_hover = nullptr;
    COLORREF m_selectedBk = 0xE7A441;
    COLORREF m_normalBk = 0xFFFFFF;
    COLORREF m_hoverBk = 0xFBE8CB;
    COLORREF m_innerLine = 0xFFFFFF;
    COLORREF m_splitLine = 0xDADADA;
    COLORREF m_text = 0x000000;
    COLORREF m_selectedText = 0xFFFFFF;
    HFONT m_folderFont = nullptr;
};
