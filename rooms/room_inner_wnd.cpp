/*
 * Shows a room's tables as a scrolling grid and passes what happens on them to the owner.
 * SetTables hands in the tables and display data, LayOutTables places the cells from the scroll
 * offset, and ScrollBy later shifts them all by one distance. PaintTables composes cells,
 * highlight square and notice off screen and copies the result to the window. Mouse messages go to
 * the notice first where it matters, then to the tables, whose calls come back through
 * OnOwnerCall. Code that changes the picture beneath the notice must set m_fullRedraw, or the
 * notice is painted over a stale background.
 */
#include "rooms/room_inner_wnd.h"

#include <stdlib.h>

namespace {

// Seats travel through the int parameter of OnOwnerCall; a null seat becomes 0, which is how
// RA_FIND_SEAT answers that none was found.
int SeatParam(CGameSeat* seat)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(seat));
}

CGameSeat* ParamSeat(int param)
{
    return reinterpret_cast<CGameSeat*>(static_cast<intptr_t>(param));
}

// Rectangles that only share an edge do not overlap, as their intersection is empty.
bool Overlaps(const RECT& a, const RECT& b)
{
    RECT both;
    return ::IntersectRect(&both, &a, &b) != FALSE;
}

void Grow(CRect& area, const RECT& add)
{
    if (area.IsRectEmpty())
        area = CRect(add);
    else
        ::UnionRect(&area, &area, &add);
}

}  // namespace

FX_BEGIN_MESSAGE_MAP(CLobbyRoomInnerWnd, CWnd)
FX_ON_WM_CREATE(OnCreate)
FX_ON_WM_DESTROY(OnDestroy)
FX_ON_WM_SIZE(OnSize)
FX_ON_WM_PAINT(OnPaint)
FX_ON_WM_ERASEBKGND(OnEraseBkgnd)
FX_ON_WM_MOUSEMOVE(OnMouseMove)
FX_ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
FX_ON_WM_LBUTTONDOWN(OnLButtonDown)
FX_ON_WM_LBUTTONUP(OnLButtonUp)
FX_ON_MOUSE_MESSAGE(WM_RBUTTONDOWN, OnRButtonDown)
FX_ON_MESSAGE(WM_MOUSEWHEEL, OnMouseWheel)
FX_ON_MESSAGE(WM_VSCROLL, OnVScroll)
FX_ON_WM_TIMER(OnTimer)
FX_END_MESSAGE_MAP()

CLobbyRoomInnerWnd::CLobbyRoomInnerWnd()
{
    // The notice's font: the default GUI font, 12 pixels high.
    LOGFONTA font = {};
    ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    // A positive height asks for the height of the character cell, internal leading included.
    font.lfHeight = 12;
    m_noticeFont = ::CreateFontIndirectA(&font);
}

CLobbyRoomInnerWnd::~CLobbyRoomInnerWnd()
{
    ReleaseNoticeBackground();
    if (m_noticeFont)
        ::DeleteObject(m_noticeFont);
}

int CLobbyRoomInnerWnd::OnCreate(LPCREATESTRUCTA)
{
    if (Default() == -1)
        return -1;
    m_client = GetClientRect();
    return 0;
}

void CLobbyRoomInnerWnd::OnDestroy()
{
    KillTimer(kHighlightTimer);
    ReleaseNoticeBackground();
    Default();
}

// The old bitmap is selected back before the DC goes, since a bitmap still selected in a DC cannot
// be deleted. The handles are nulled so that OnDestroy and the destructor can both call this.
void CLobbyRoomInnerWnd::ReleaseNoticeBackground()
{
    if (m_noticeDC) {
        ::SelectObject(m_noticeDC, m_noticeOld);
        ::DeleteDC(m_noticeDC);
        m_noticeDC = nullptr;
    }
    if (m_noticeBitmap) {
        ::DeleteObject(m_noticeBitmap);
        m_noticeBitmap = nullptr;
    }
}

// Only pointers to the tables and the display data are kept and nothing here deletes them, so the
// caller must keep them alive while the window uses them.
void CLobbyRoomInnerWnd::SetTables(COwnerCallback* owner, std::vector<CGameTable*>* tables,
                                   std::vector<ROOM_PLAYER_REF*>*, ROOM_DISPLAY_INFO* display,
                                   HWND)
{
    m_owner = owner;
    m_tables = tables;
    m_display = display;
    for (int i = 0; i < TableCount(); ++i)
        Table(i)->SetOwner(this);
    m_lineStep = 50;
    m_pageStep = 150;
    // With an empty title no notice is queued here and the strip's height is left as it was.
    if (display && display->noticeTitle[0]) {
        m_noticeHeight = 23;
        m_notice.SetFont(m_noticeFont);
        m_notice.Init(m_hWnd, CRect(m_client.left, m_client.top, m_client.right,
                                    m_client.top + m_noticeHeight));
        ShowNotice(display->noticeTitle, display->noticeText, 1000, 0);
    }
    // Until this is set OnSize only records the client area. Sizes that arrived earlier are made
    // up for by the layout below.
    m_ready = true;
    if (IsWindow()) {
        m_client = GetClientRect();
        if (m_client.Width() > 0 && m_client.Height() > 0)
            LayOutTables();
        Invalidate(false);
    }
}

void CLobbyRoomInnerWnd::ShowNotice(const char* title, const char* text, int showTime, int kind)
{
    CSysMsg message;
    message.title = title;
    message.text = text;
    // A negative time would turn into a huge DWORD, so it becomes 0.
    message.showMs = showTime > 0 ? static_cast<DWORD>(showTime) : 0;
    message.kind = kind;
    m_notice.AddMsg(message);
    m_noticeShown = true;
}

void CLobbyRoomInnerWnd::OnSize(UINT, int cx, int cy)
{
    m_client = GetClientRect();
    if (m_ready && cx > 0 && cy > 0)
        LayOutTables();
}

// The offset is the y of the content's top edge, 0 at the top and negative once scrolled down.
// With a client 400 high and content 1000 high it stays between -600 and 0; content shorter than
// the client is pinned to the top.
void CLobbyRoomInnerWnd::ClampOffset()
{
    int height = m_client.Height();
    if (m_scrollOffset > m_client.top || height > m_contentHeight)
        m_scrollOffset = m_client.top;
    else if (m_scrollOffset < height - m_contentHeight)
        m_scrollOffset = height - m_contentHeight;
}

void CLobbyRoomInnerWnd::LayOutTables()
{
    m_fullRedraw = true;
    int n = TableCount();
    const TABLE_LAYOUT* layout = m_display ? m_display->layout : nullptr;
    int cw = layout ? static_cast<int>(layout->tableWidth) : 0;
    int rowHeight = layout ? static_cast<int>(layout->tableHeight) : 0;
    // Covers an empty room and a missing layout, and keeps the divisions below from dividing by
    // zero.
    if (n == 0 || cw <= 0 || rowHeight <= 0) {
        m_contentHeight = m_topMargin;
    } else {
        // A client narrower than one cell counts as one cell wide, so there is at least one
        // column. With width 703, cells of 200 and 10 tables: 3 columns, 103 spare pixels, a gap
        // of 25 with 3 left over, and 4 rows.
        int width = m_client.Width() < cw ? cw : m_client.Width();
        int cols = width / cw < n ? width / cw : n;
        int extra = width - cols * cw;
        int gap = extra / (cols + 1);
        int rest = extra % (cols + 1);
        int rows = (n + cols - 1) / cols;
        m_contentHeight = rows * rowHeight + m_topMargin;
        // Must come before the cells are placed: a wider window can need fewer rows, which leaves
        // the old offset beyond the new end.
        ClampOffset();
        int y = m_scrollOffset + m_client.top + m_topMargin;
        int next = 0;
        for (int row = 0; row < rows; ++row) {
            int x = m_client.left + gap;
            int leftExtra = extra, leftRest = rest;
            for (int col = 0; col < cols && next < n; ++col) {
                Table(next++)->SetPosition(POINT{x, y});
                int step = cw;
                // The left margin gets the plain gap and each later gap takes one leftover pixel
                // while any remain. In the example above the cells start at 25, 251 and 477,
                // leaving 26 pixels at the right.
                if (leftExtra > 0) {
                    step += gap;
                    leftExtra -= gap;
                    if (leftRest > 0) {
                        step += 1;
                        --leftRest;
                    }
                }
                x += step;
            }
            y += rowHeight;
        }
    }
    // Needed for the branch without tables, which has not clamped yet; after a real layout it
    // changes nothing.
    ClampOffset();
    m_scrollMax = m_contentHeight;
    m_scrollPage = m_client.Height();
    m_scrollPos = -m_scrollOffset;
    // SIF_DISABLENOSCROLL greys the bar when everything fits instead of hiding it, so the client
    // width does not jump with the content's height.
    SCROLLINFO info = {sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0,
                       m_scrollMax, static_cast<UINT>(m_scrollPage), m_scrollPos, 0};
    ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
    m_noticeRect = CRect(m_client.left, m_client.top, m_client.right,
                         m_client.top + m_noticeHeight);
    m_notice.Init(m_hWnd, m_noticeRect);
}

// A positive delta moves the content down, towards its top. Unless exact, the delta is cut towards
// zero to whole lines: with a line of 50, 130 becomes 100, -130 becomes -100 and 40 becomes 0.
void CLobbyRoomInnerWnd::ScrollBy(int delta, bool exact)
{
    m_fullRedraw = true;
    if (!exact)
        delta -= delta % m_lineStep;
    int before = m_scrollOffset;
    m_scrollOffset += delta;
    ClampOffset();
    // The distance left after clamping is what the tables must move by. From offset -20 a step of
    // 50 stops at 0, so they shift by 20; shifting by the full delta would part them from the
    // offset.
    int moved = m_scrollOffset - before;
    if (moved == 0)
        return;
    for (int i = 0; i < TableCount(); ++i)
        Table(i)->Offset(moved);
    Invalidate(false);
    m_scrollPos = -m_scrollOffset;
    ::SetScrollPos(m_hWnd, SB_VERT, m_scrollPos, TRUE);
}

LRESULT CLobbyRoomInnerWnd::OnVScroll(WPARAM wParam, LPARAM)
{
    switch (LOWORD(wParam)) {
    case SB_LINEUP:
        ScrollBy(m_lineStep, false);
        break;
    case SB_LINEDOWN:
        ScrollBy(-m_lineStep, false);
        break;
    case SB_PAGEUP:
        ScrollBy(m_pageStep, false);
        break;
    case SB_PAGEDOWN:
        ScrollBy(-m_pageStep, false);
        break;
    case SB_THUMBTRACK: {
        int track = static_cast<int>(HIWORD(wParam));
        int position = m_scrollPos;
        int d = position - track;
        int toBottom = m_scrollMax - position - m_scrollPage;
        // Drags shorter than a line are ignored except close to an end, where the exact remainder
        // is scrolled so that the end can be reached. With a line of 50, dragging from 30 to 10
        // scrolls the full 30 to the top.
        if (abs(d) >= m_lineStep)
            ScrollBy(d, false);
        else if (position > track && position < m_lineStep)
            ScrollBy(position, true);
        else if (position < track && toBottom < m_lineStep)
            ScrollBy(-toBottom, true);
        break;
    }
    default:
        break;
    }
    return Default();
}

LRESULT CLobbyRoomInnerWnd::OnMouseWheel(WPARAM wParam, LPARAM)
{
    // The cast keeps the sign of the wheel delta. Its size is not used: each message scrolls one
    // line.
    short delta = static_cast<short>(HIWORD(wParam));
    ScrollBy(delta <= 0 ? -m_lineStep : m_lineStep, false);
    return Default();
}

// Nothing is erased, because PaintTables covers the whole client area and an erase first would
// flicker.
BOOL CLobbyRoomInnerWnd::OnEraseBkgnd(HDC)
{
    m_fullRedraw = true;
    return TRUE;
}

void CLobbyRoomInnerWnd::OnPaint()
{
    // The pair only validates the update region, without which WM_PAINT would keep coming. Drawing
    // then uses a DC of its own, so a paint renews the whole client area however small the invalid
    // part was.
    PAINTSTRUCT ps;
    ::BeginPaint(m_hWnd, &ps);
    ::EndPaint(m_hWnd, &ps);
    PaintTables();
}

void CLobbyRoomInnerWnd::PaintTables()
{
    if (!IsWindow())
        return;
    int n = TableCount();
    if (m_repaintAll) {
        m_repaintAll = 0;
        for (int i = 0; i < n; ++i)
            Table(i)->Invalidate(true);
    }
    CRect client = GetClientRect();
    if (client.Width() <= 0 || client.Height() <= 0)
        return;
    HDC windowDC = ::GetDC(m_hWnd);
    HDC dc = ::CreateCompatibleDC(windowDC);
    // Made from the window's DC: a fresh memory DC holds a monochrome bitmap and would give a
    // monochrome picture.
    HBITMAP picture = ::CreateCompatibleBitmap(windowDC, client.Width(), client.Height());
    if (!dc || !picture) {
        if (picture)
            ::DeleteObject(picture);
        if (dc)
            ::DeleteDC(dc);
        ::ReleaseDC(m_hWnd, windowDC);
        return;
    }
    HGDIOBJ oldPicture = ::SelectObject(dc, picture);
    COLORREF backColour = m_display ? m_display->backColour : RGB(0, 0, 0);

    // Visible cells are drawn; the background goes only where no cell lies.
    HRGN free = ::CreateRectRgnIndirect(&client);
    for (int i = 0; i < n; ++i) {
        CGameTable* table = Table(i);
        const CRect& cell = table->GetAreaRect();
        // Tables out of sight give up their caches. The list runs row by row downwards, so the
        // first cell below the client means the rest are below it too.
        if (cell.bottom <= client.top) {
            table->DropCache();
            continue;
        }
        if (cell.top >= client.bottom) {
            for (int j = i; j < n; ++j)
                Table(j)->DropCache();
            break;
        }
        table->Draw(dc);
        HRGN drawn = ::CreateRectRgnIndirect(&cell);
        ::CombineRgn(free, free, drawn, RGN_DIFF);
        ::DeleteObject(drawn);
    }
    HBRUSH back = ::CreateSolidBrush(backColour);
    ::FillRgn(dc, free, back);
    ::DeleteObject(back);
    ::DeleteObject(free);

    if (m_highlightOn) {
        HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
        HGDIOBJ oldPen = ::SelectObject(dc, pen);
        // The hollow brush leaves the seat visible inside the square.
        HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(HOLLOW_BRUSH));
        ::Rectangle(dc, m_highlightSquare.left, m_highlightSquare.top, m_highlightSquare.right,
                    m_highlightSquare.bottom);
        ::SelectObject(dc, oldBrush);
        ::SelectObject(dc, oldPen);
        ::DeleteObject(pen);
    }

    if (m_noticeShown) {
        // Takes a copy of the finished picture before the notice is drawn on it, and keeps it for
        // later paints until m_fullRedraw is set again. If the copy cannot be made the DC stays
        // null, so the next paint tries again.
        if (m_fullRedraw || !m_noticeDC) {
            m_notice.Init(m_hWnd, CRect(client.left, client.top, client.right,
                                        client.top + m_noticeHeight));
            ReleaseNoticeBackground();
            m_noticeDC = ::CreateCompatibleDC(windowDC);
            m_noticeBitmap = ::CreateCompatibleBitmap(windowDC, client.Width(), client.Height());
            if (m_noticeDC && m_noticeBitmap) {
                m_noticeOld = ::SelectObject(m_noticeDC, m_noticeBitmap);
                ::BitBlt(m_noticeDC, 0, 0, client.Width(), client.Height(), dc, 0, 0, SRCCOPY);
            } else {
                ReleaseNoticeBackground();
            }
            m_fullRedraw = false;
        }
        m_notice.Paint(dc, m_noticeDC);
    }

    ::BitBlt(windowDC, 0, 0, client.Width(), client.Height(), dc, 0, 0, SRCCOPY);
    ::SelectObject(dc, oldPicture);
    ::DeleteObject(picture);
    ::DeleteDC(dc);
    ::ReleaseDC(m_hWnd, windowDC);
}

void CLobbyRoomInnerWnd::RedrawTable(CGameTable* table)
{
    if (!table || !IsWindow())
        return;
    // Done before the visibility test, so that a table out of sight is also marked for its next
    // draw.
    table->Invalidate(true);
    const CRect& cell = table->GetAreaRect();
    // A table out of sight is drawn by the paint that scrolls it in.
    const CRect client = GetClientRect();
    if (cell.bottom <= client.top || cell.top >= client.bottom)
        return;
    // Drawing straight to the window would cover the notice, so a table reaching under it goes
    // through a normal paint with a renewed background. Other visible tables are drawn at once.
    if (m_noticeShown && cell.top < m_noticeRect.bottom &&
        cell.top + table->GetHeight() > m_noticeRect.top) {
        m_fullRedraw = true;
        InvalidateRect(&cell, false);
        InvalidateRect(&m_noticeRect, false);
        return;
    }
    HDC dc = ::GetDC(m_hWnd);
    table->Draw(dc);
    ::ReleaseDC(m_hWnd, dc);
}

// Each call starts one table after the last match, so repeated searches walk through the room and
// wrap round: with 5 tables, a match at 4 makes the next search start at 0. A hit also scrolls to
// the seat and starts its highlight.
CGameSeat* CLobbyRoomInnerWnd::FindFreeSeat(int mask)
{
    int n = TableCount();
    if (n == 0 || !m_display || !m_display->layout)
        return nullptr;
    ++m_searchCursor;
    // Free-seat counts that match: bit 1 one seat, bit 2 two seats, bit 3
    // three or more, bit 4 a wholly free table.
    int seats = static_cast<int>(m_display->layout->seatCount);
    // One table can match in several ways: a four-seat table with all seats free satisfies both
    // the three-or-more bit and the empty-table bit.
    auto matches = [mask, seats](int freeSeats) {
        if (freeSeats <= 0)
            return false;
        if (freeSeats == 1 && (mask & 2))
            return true;
        if (freeSeats == 2 && (mask & 4))
            return true;
        if (freeSeats >= 3 && (mask & FIND_MASK_THREE_OR_MORE))
            return true;
        return freeSeats == seats && (mask & FIND_MASK_EMPTY_TABLE);
    };
    if (m_searchCursor > n - 1 || m_searchCursor < 0)
        m_searchCursor = 0;
    for (int k = 0; k < n; ++k) {
        int i = (m_searchCursor + k) % n;
        CGameTable* table = Table(i);
        if (!matches(table->CountFreeSeats()))
            continue;
        CGameSeat* seat = table->FindFreeSeat();
        if (!seat)
            continue;
        m_searchCursor = i;
        HighlightSeat(seat);
        return seat;
    }
    return nullptr;
}

// Scrolls by whole lines, so ScrollBy's rounding loses nothing. With a line of 50, a cell 120
// pixels below the edge takes 120 / 50 + 1 = 3 lines, a scroll of -150; one 120 above the top
// gives +150.
void CLobbyRoomInnerWnd::ScrollIntoView(CGameTable* table)
{
    CRect client = GetClientRect();
    const CRect& cell = table->GetAreaRect();
    if (cell.bottom > client.bottom)
        ScrollBy(-m_lineStep * ((cell.bottom - client.bottom) / m_lineStep + 1), false);
    else if (cell.top < client.top)
        ScrollBy(-m_lineStep * ((cell.top - client.top) / m_lineStep - 1), false);
}

void CLobbyRoomInnerWnd::HighlightSeat(CGameSeat* seat)
{
    CGameTable* table = seat->GetTable();
    // Comes first because scrolling moves the cell that the square is centred on.
    ScrollIntoView(table);
    m_highlightSeatSize = seat->GetRect();
    const CRect& cell = table->GetAreaRect();
    int cx = (cell.left + cell.right) / 2 + seat->GetOffsetX();
    int cy = (cell.top + cell.bottom) / 2 + seat->GetOffsetY();
    // The square starts large and closes in on the seat. With a step of 4 and a factor of 10 it is
    // 80 wide and loses 8 a tick; around a seat 40 wide it ends on the sixth tick, at 32.
    int reach = m_highlightStep * m_highlightFactor;
    m_highlightSquare = CRect(cx - reach, cy - reach, cx + reach, cy + reach);
    CRect dirty = m_highlightSquare;
    for (int i = 0; i < TableCount(); ++i) {
        if (Overlaps(Table(i)->GetAreaRect(), m_highlightSquare))
            Grow(dirty, Table(i)->GetAreaRect());
    }
    if (m_noticeShown && Overlaps(m_noticeRect, m_highlightSquare)) {
        Grow(dirty, m_noticeRect);
        m_fullRedraw = true;
    }
    // The table highlighted before is included so that an old square still showing there is
    // painted away.
    if (m_highlightTable)
        Grow(dirty, m_highlightTable->GetAreaRect());
    m_highlightDirty = dirty;
    InvalidateRect(&m_highlightDirty, false);
    m_highlightOn = 1;
    m_highlightTable = table;
    SetTimer(kHighlightTimer, static_cast<UINT>(m_highlightPeriod));
}

// Empties the dirty area as well, so a caller that wants the square removed from the screen must
// invalidate that area first, as OnTimer and RA_JOIN_FOUND do.
void CLobbyRoomInnerWnd::StopHighlight()
{
    KillTimer(kHighlightTimer);
    m_highlightOn = 0;
    m_highlightSquare.SetRectEmpty();
    m_highlightSeatSize.SetRectEmpty();
    m_highlightDirty.SetRectEmpty();
}

void CLobbyRoomInnerWnd::OnTimer(UINT_PTR id)
{
    if (id != kHighlightTimer) {
        Default();
        return;
    }
    if (!m_highlightOn) {
        KillTimer(kHighlightTimer);
        return;
    }
    m_fullRedraw = true;
    // The dirty area was sized for the square at its largest, so it covers both the old outline
    // and the smaller one.
    InvalidateRect(&m_highlightDirty, false);
    m_highlightSquare.DeflateRect(m_highlightStep, m_highlightStep);
    if (m_highlightSquare.Width() < m_highlightSeatSize.Width() ||
        m_highlightSquare.Height() < m_highlightSeatSize.Height())
        StopHighlight();
}

int CLobbyRoomInnerWnd::OnOwnerCall(int kind, int code, int param)
{
    if (kind == OC_TABLE_ACTION) {
        // Screen positions are stored in the seat before the call is passed on, so that the owner
        // finds them there. The seat's own rectangle is relative to its cell, hence the shift by
        // the cell's corner.
        if (code == TE_SEAT_HOVER) {
            CGameSeat* seat = ParamSeat(param);
            CRect rect = seat->GetRect();
            const CRect& cell = seat->GetTable()->GetAreaRect();
            rect.OffsetRect(cell.left, cell.top);
            ClientToScreen(&rect);
            seat->m_screenRect = rect;
        } else if (code == TE_SEAT_MENU) {
            ParamSeat(param)->m_menuPoint = m_lastRightClick;
        }
        if (m_owner)
            m_owner->OnOwnerCall(kind, code, param);
        return 0;
    }
    if (kind == 1) {
        if (m_owner)
            m_owner->OnOwnerCall(kind, code, param);
        return 0;
    }
    if (kind != OC_ROOM_ACTION)
        return 0;
    switch (code) {
    case RA_FIND_SEAT:
        return SeatParam(FindFreeSeat(param));
    case RA_FIND_RESET:
        m_searchCursor = -1;
        return 0;
    // Joining a found seat reaches the owner as an ordinary seat click, once the highlight has
    // been stopped.
    case RA_JOIN_FOUND:
        if (m_highlightOn) {
            KillTimer(kHighlightTimer);
            InvalidateRect(&m_highlightDirty, false);
            StopHighlight();
        }
        if (m_owner)
            m_owner->OnOwnerCall(OC_TABLE_ACTION, TE_SEAT_CLICK, param);
        return 0;
    case RA_JOIN_SEAT:
        // A null seat skips the scrolling, but the owner is still called.
        if (CGameSeat* seat = ParamSeat(param))
            ScrollIntoView(seat->GetTable());
        if (m_owner)
            m_owner->OnOwnerCall(OC_TABLE_ACTION, TE_SEAT_CLICK, param);
        return 0;
    case RA_FIND_CLOSED:
        return m_owner ? m_owner->OnOwnerCall(OC_ROOM_ACTION, RA_FIND_CLOSED, 0) : 0;
    default:
        return 0;
    }
}

void CLobbyRoomInnerWnd::OnMouseMove(UINT, CPoint point)
{
    // Windows drops the leave request once it has fired, so it is renewed on each move.
    TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, m_hWnd, 0};
    ::TrackMouseEvent(&track);
    int n = TableCount();
    if (m_noticeShown && m_notice.HitTest(point)) {
        // The tables are told of the leave once, on entering the notice; further moves over it do
        // nothing.
        if (!m_pointerOnNotice) {
            m_pointerOnNotice = true;
            for (int i = 0; i < n; ++i)
                Table(i)->OnMouseLeave();
        }
        return;
    }
    m_pointerOnNotice = false;
    for (int i = 0; i < n; ++i) {
        if (Table(i)->OnMouseMove(point)) {
            // The table left behind is told before the index changes. The upper bound guards
            // against an index that the current table list no longer reaches.
            if (m_hoveredTable != i && m_hoveredTable >= 0 && m_hoveredTable < n)
                Table(m_hoveredTable)->OnMouseLeave();
            m_hoveredTable = i;
            return;
        }
    }
    // Off every cell (the margins, the gaps, below the last row): the table
    // the pointer was over is left, its seat and tip with it.
    if (m_hoveredTable >= 0 && m_hoveredTable < n)
        Table(m_hoveredTable)->OnMouseLeave();
    m_hoveredTable = -1;
}

LRESULT CLobbyRoomInnerWnd::OnMouseLeave(WPARAM, LPARAM)
{
    m_hoveredTable = -1;
    m_notice.OnMouseLeave();
    m_pointerOnNotice = false;
    for (int i = 0; i < TableCount(); ++i)
        Table(i)->OnMouseLeave();
    return 0;
}

void CLobbyRoomInnerWnd::OnLButtonDown(UINT, CPoint point)
{
    // Wheel messages go to the window with the focus, so a click here makes the wheel scroll the
    // tables.
    if (::PtInRect(&m_client, point))
        SetFocus();
    if (m_noticeShown && m_notice.OnLButtonDown(point))
        return;
    for (int i = 0; i < TableCount(); ++i)
        Table(i)->OnLButtonDown(point);
}

// Unlike a press, a release reaches the tables even when it falls on the notice, so a table that
// saw the press also sees its end.
void CLobbyRoomInnerWnd::OnLButtonUp(UINT, CPoint point)
{
    if (m_noticeShown)
        m_notice.OnLButtonUp(point);
    for (int i = 0; i < TableCount(); ++i)
        Table(i)->OnLButtonUp(point);
    SetFocus();
}

void CLobbyRoomInnerWnd::OnRButtonDown(UINT, CPoint point)
{
    CPoint screen = point;
    ClientToScreen(&screen);
    // Kept before the tables see the click, because a TE_SEAT_MENU call raised while they handle
    // it copies this point into the seat.
    m_lastRightClick = screen;
    for (int i = 0; i < TableCount(); ++i)
        Table(i)->OnRButtonDown(point);
}
