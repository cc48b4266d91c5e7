// CLobbyRoomInnerWnd: the room's table area. Lays the room window's tables
// out as a grid of equal cells under a top margin, scrolls them vertically,
// paints them through one off-screen picture, routes the mouse to them,
// runs the find-a-seat search with a shrinking highlight and shows the
// room's notice at its top. It owns none of the tables.
#pragma once

#include "fx/wnd.h"
#include "outside/glazel/include/glazel_room_controls.h"
#include "rooms/game_table.h"
#include "rooms/room_records.h"
#include "shell/owner_callback.h"

#include <windows.h>

#include <vector>

class CLobbyRoomInnerWnd : public CWnd, public COwnerCallback {
public:
    enum : UINT { kHighlightTimer = 1 };

    CLobbyRoomInnerWnd();
    ~CLobbyRoomInnerWnd() override;

    // Called once, after the tables are built; the players and the room
    // window's handle are not used here.
    void SetTables(COwnerCallback* owner, std::vector<CGameTable*>* tables,
                   std::vector<ROOM_PLAYER_REF*>* players, ROOM_DISPLAY_INFO* display,
                   HWND roomWnd);
    void RedrawTable(CGameTable* table);
    void PaintTables();
    void MarkAllTablesDirty() { m_repaintAll = 1; }
    // The seat found, or null; highlights it.
    CGameSeat* FindFreeSeat(int mask);
    void HighlightSeat(CGameSeat* seat);
    void ShowNotice(const char* title, const char* text, int showTime, int kind);

    void SetNoticeTextColor(COLORREF colour) { m_notice.SetMsgColor(0, colour, static_cast<COLORREF>(-1)); }
    void SetNoticeLinkColor(COLORREF colour) { m_notice.SetMsgColor(0, static_cast<COLORREF>(-1), colour); }
    void SetNoticeBkColor(COLORREF colour) { m_notice.SetBkColor(colour); }
    void SetNoticeAlpha(int alpha) { m_notice.SetAlpha(alpha); }

    int OnOwnerCall(int kind, int code, int param) override;

    const CScrollWnd& GetNotice() const { return m_notice; }
    bool IsNoticeShown() const { return m_noticeShown; }
    int GetScrollOffset() const { return m_scrollOffset; }
    int GetContentHeight() const { return m_contentHeight; }
    int GetSearchCursor() const { return m_searchCursor; }
    bool IsHighlightOn() const { return m_highlightOn != 0; }
    const CRect& GetHighlightSquare() const { return m_highlightSquare; }
    int GetHoveredTable() const { return m_hoveredTable; }

protected:
    FX_DECLARE_MESSAGE_MAP()
    int OnCreate(LPCREATESTRUCTA create);
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    void OnPaint();
    BOOL OnEraseBkgnd(HDC dc);
    void OnMouseMove(UINT flags, CPoint point);
    LRESULT OnMouseLeave(WPARAM, LPARAM);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    LRESULT OnMouseWheel(WPARAM wParam, LPARAM lParam);
    LRESULT OnVScroll(WPARAM wParam, LPARAM lParam);
    void OnTimer(UINT_PTR id);

private:
    int TableCount() const { return m_tables ? static_cast<int>(m_tables->size()) : 0; }
    CGameTable* Table(int i) const { return (*m_tables)[static_cast<size_t>(i)]; }
    void LayOutTables();
    void ClampOffset();
    void ScrollBy(int delta, bool exact);
    void ScrollIntoView(CGameTable* table);
    void StopHighlight();
    void ReleaseNoticeBackground();

    COwnerCallback* m_owner = nullptr;
    int m_scrollOffset = 0;
    int m_hoveredTable = -1;
    CRect m_client;
    CRect m_noticeRect;
    bool m_fullRedraw = true;
    bool m_ready = false;
    std::vector<CGameTable*>* m_tables = nullptr;
    ROOM_DISPLAY_INFO* m_display = nullptr;
    CRect m_highlightSquare;
    CRect m_highlightSeatSize;
    CRect m_highlightDirty;
    int m_highlightOn = 0;
    int m_highlightStep = 10;
    int m_highlightFactor = 10;
    int m_highlightPeriod = 100;
    int m_searchCursor = 0;
    CGameTable* m_highlightTable = nullptr;
    int m_topMargin = 20;
    CPoint m_lastRightClick;
    // Painted by this window onto its off-screen picture; it has no window.
    CScrollWnd m_notice;
    HFONT m_noticeFont = nullptr;
    int m_noticeHeight = 23;
    HDC m_noticeDC = nullptr;
    HBITMAP m_noticeBitmap = nullptr;
    HGDIOBJ m_noticeOld = nullptr;
    bool m_pointerOnNotice = false;
    bool m_noticeShown = false;
    int m_contentHeight = 0;
    int m_lineStep = 50;
    int m_pageStep = 150;
    int m_scrollMax = 10, m_scrollPos = 0, m_scrollPage = 0;
    int m_repaintAll = 0;
};
