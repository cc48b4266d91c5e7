/*
 * Lays out, draws and hit-tests the tables of a room and their seats. CGameTable::Init copies the
 * layout and builds the seats; drawing then derives the rectangles from the image sizes, so a seat
 * cannot be hit before its first draw. Mouse points arrive in client coordinates, are shifted into
 * the table's cell and passed to the seats, which change their image index and notify the owner.
 * Those changes do not mark the picture as stale: until Invalidate(true) or DropCache is called,
 * Draw keeps copying the cached one.
 */
#include "rooms/game_table.h"

#include <stdio.h>

namespace {

constexpr int kLabelWidth = 72;
constexpr int kLabelHeight = 12;
constexpr int kSmallIcon = 16;

// A missing bitmap counts as 0 x 0, which leads to an empty rectangle that DrawKeyed skips.
SIZE BitmapSize(HBITMAP bitmap)
{
    BITMAP info = {};
    if (!bitmap || !::GetObjectA(bitmap, sizeof info, &info))
        return SIZE{0, 0};
    return SIZE{info.bmWidth, info.bmHeight};
}

// The icon's hot spot (half its size for ordinary icons); (0, 0) for none.
POINT HotSpot(HICON icon)
{
    ICONINFO info = {};
    if (!icon || !::GetIconInfo(icon, &info))
        return POINT{0, 0};
    // GetIconInfo makes new mask and colour bitmaps for the caller, so both must be deleted or
    // each call would leak GDI objects.
    if (info.hbmMask)
        ::DeleteObject(info.hbmMask);
    if (info.hbmColor)
        ::DeleteObject(info.hbmColor);
    return POINT{static_cast<LONG>(info.xHotspot), static_cast<LONG>(info.yHotspot)};
}

// Stretches the whole bitmap into rect and leaves the target untouched where the bitmap has the
// key colour. A null bitmap or an empty rect draws nothing.
void DrawKeyed(HDC dc, HBITMAP bitmap, const RECT& rect, COLORREF key)
{
    if (!bitmap || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    HDC source = ::CreateCompatibleDC(dc);
    if (!source)
        return;
    // The old object goes back in before the DC is deleted, so the shared layout bitmap does not
    // stay selected.
    HGDIOBJ old = ::SelectObject(source, bitmap);
    SIZE size = BitmapSize(bitmap);
    ::TransparentBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                     source, 0, 0, size.cx, size.cy, key);
    ::SelectObject(source, old);
    ::DeleteDC(source);
}

}  // namespace

// Twice the hot spot stands for the icon's size, as an ordinary icon has its hot spot in the
// middle. Directions 1 to 7 run clockwise from the upper right, and the default is above the icon.
// For direction 4 with x = 100, y = 50 and hx = hy = 16, dx is 32, so left = 100 - (72 - 32) / 2 =
// 80 and top = 50 + 32 + 2 = 84: a centred label from (80, 84) to (152, 96), below the icon.
void ComputeLabelRect(uint32_t direction, int x, int y, int hx, int hy, RECT* rect, int* alignment)
{
    const double w = kLabelWidth;
    const double ix = x, iy = y, dx = 2.0 * hx, dy = 2.0 * hy;
    double lx = 0, ly = 0;
    int align = 1;
    switch (direction) {
    case 1:
        lx = ix + dx, ly = iy, align = 0;
        break;
    case 2:
        lx = ix + dx + 2, ly = iy + hy - 6, align = 0;
        break;
    case 3:
        lx = ix + dx - w / 2, ly = iy + dy;
        break;
    case 4:
        lx = ix - (w - dx) / 2, ly = iy + dy + 2;
        break;
    case 5:
        lx = ix - w / 2, ly = iy + dy;
        break;
    case 6:
        lx = ix - w, ly = iy;
        break;
    case 7:
        lx = ix - w, ly = iy, align = 2;
        break;
    default:
        lx = ix - (w - dx) / 2, ly = iy - 14;
        break;
    }
    // The width and dx are both even, so the halves above are whole numbers and the cast drops no
    // fraction.
    int left = static_cast<int>(lx);
    int top = static_cast<int>(ly);
    *rect = RECT{left, top, left + kLabelWidth, top + kLabelHeight};
    *alignment = align;
}

// ---------------------------------------------------------------------------
// Seat

CGameSeat::CGameSeat(const SEAT_LAYOUT& layout, CGameTable* table)
    : m_seatNumber(static_cast<int>(layout.seatNumber)),
      m_emptyImages{layout.emptyImages[0], layout.emptyImages[1], layout.emptyImages[2]},
      m_readyIcon(layout.readyIcon),
      m_transparent(layout.transparentColour),
      m_labelDirection(layout.labelDirection),
      m_offsetX(layout.seatOffsetX),
      m_offsetY(layout.seatOffsetY),
      m_readyOffsetX(layout.readyOffsetX),
      m_readyOffsetY(layout.readyOffsetY),
      m_table(table)
{
}

void CGameSeat::SetPlayer(ROOM_PLAYER_REF* player)
{
    m_player = player;
}

// The parameter carries this seat; CGameTable::Notify uses the same call kind but carries the
// table, so the TE_ code decides how the value must be read.
void CGameSeat::Notify(int code)
{
    if (m_owner)
        m_owner->OnOwnerCall(OC_TABLE_ACTION, code, static_cast<int>(reinterpret_cast<intptr_t>(this)));
}

// Needs a player and a computed m_rect, both of which Draw ensures. The icon is placed so that its
// hot spot falls on the middle of the seat: with left 30, width 40 and hot spot 16, x = 30 + 20 -
// 16 = 34. The label is then placed relative to the icon.
void CGameSeat::ComputePlayerPositions(int width, int height)
{
    HICON icon = m_player->normalIcons[0];
    POINT hot = HotSpot(icon);
    int x = m_rect.left + m_rect.Width() / 2 - hot.x;
    int y = m_rect.top + m_rect.Height() / 2 - hot.y;
    m_iconPos = CPoint(x, y);
    RECT label;
    ComputeLabelRect(m_labelDirection, x, y, hot.x, hot.y, &label, &m_labelAlignment);
    m_labelRect = CRect(label);
    POINT ready = HotSpot(m_readyIcon);
    m_readyPos = CPoint((width - ready.x) / 2 + m_readyOffsetX, (height - ready.y) / 2 + m_readyOffsetY);
    // Kept for later players only once a real icon gave the hot spot.
    m_labelPositioned = icon != nullptr;
}

// An empty seat shows its seat image; a taken one shows the player's icon and name instead. In a
// state other than seated, ready or playing, only the name is drawn.
void CGameSeat::Draw(HDC dc, int width, int height, COLORREF textColour, HFONT font)
{
    // The rectangle is worked out once from the normal image and kept, so the hover and pressed
    // images are stretched to the same area.
    if (!m_positioned) {
        SIZE size = BitmapSize(m_emptyImages[0]);
        int x = (width - size.cy) / 2 + m_offsetX;
        int y = (height - size.cy) / 2 + m_offsetY;
        m_rect = CRect(x, y, x + size.cx, y + size.cy);
        m_positioned = true;
    }
    if (!m_player) {
        DrawKeyed(dc, m_emptyImages[m_imageIndex], m_rect, m_transparent);
        return;
    }
    if (!m_labelPositioned)
        ComputePlayerPositions(width, height);
    // The alternate flag is masked out so that the comparisons see the plain state; the flag
    // itself then chooses the icon set.
    uint32_t state = m_player->state & ~static_cast<uint32_t>(PLAYER_ALTERNATE);
    if (state == PLAYER_SEATED || state == PLAYER_READY || state == PLAYER_PLAYING) {
        const HICON* triple = (m_player->state & PLAYER_ALTERNATE) ? m_player->alternateIcons
                                                                 : m_player->normalIcons;
        if (triple[m_imageIndex])
            ::DrawIconEx(dc, m_iconPos.x, m_iconPos.y, triple[m_imageIndex], 0, 0, 0, nullptr,
                         DI_NORMAL);
        if (state == PLAYER_READY && m_readyIcon)
            ::DrawIconEx(dc, m_readyPos.x, m_readyPos.y, m_readyIcon, kSmallIcon, kSmallIcon, 0,
                         nullptr, DI_NORMAL);
    }
    static const UINT kAlign[] = {DT_LEFT, DT_CENTER, DT_RIGHT};
    HGDIOBJ oldFont = font ? ::SelectObject(dc, font) : nullptr;
    ::SetBkMode(dc, TRANSPARENT);
    COLORREF oldColour = ::SetTextColor(dc, textColour);
    RECT label = m_labelRect;
    ::DrawTextA(dc, m_player->name.c_str(), -1, &label,
                kAlign[m_labelAlignment] | DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS);
    ::SetTextColor(dc, oldColour);
    // The DC is shared with the other seats and the table caption, so the previous font is put
    // back.
    if (oldFont)
        ::SelectObject(dc, oldFont);
}

void CGameSeat::OnLButtonDown()
{
    m_held = true;
    m_imageIndex = 2;
    Notify(TE_SEAT_PRESS);
}

void CGameSeat::OnLButtonUp(POINT point)
{
    m_held = false;
    // The table sends the release to the seat that was pressed, so a click needs press and release
    // on the same seat. The image becomes the hover one because the pointer is still there.
    if (HitTest(point)) {
        m_imageIndex = 1;
        Notify(TE_SEAT_CLICK);
    }
}

void CGameSeat::OnRButtonDown()
{
    if (m_player)
        Notify(TE_SEAT_MENU);
}

// Notifies on a change of image only, so moving about inside a seat stays silent.
void CGameSeat::OnMouseMove(POINT point)
{
    if (!HitTest(point)) {
        if (m_imageIndex != 0) {
            m_imageIndex = 0;
            Notify(TE_SEAT_LEAVE);
        }
        return;
    }
    // If the pointer comes back while the seat is still held, the pressed image returns and
    // TE_SEAT_PRESS is sent again.
    int wanted = m_held ? 2 : 1;
    if (m_imageIndex != wanted) {
        m_imageIndex = wanted;
        Notify(m_held ? TE_SEAT_PRESS : TE_SEAT_HOVER);
    }
}

void CGameSeat::OnMouseLeave()
{
    if (m_imageIndex != 0) {
        m_imageIndex = 0;
        Notify(TE_SEAT_LEAVE);
    }
}

// ---------------------------------------------------------------------------
// Table

CGameTable::~CGameTable()
{
    // The table owns its seats; the images and icons come from the layout and are not deleted
    // here.
    for (CGameSeat* seat : m_seats)
        delete seat;
    ReleaseCache();
}

void CGameTable::Init(const TABLE_LAYOUT& layout, int index)
{
    m_width = static_cast<int>(layout.tableWidth);
    m_height = static_cast<int>(layout.tableHeight);
    for (int i = 0; i < 3; ++i) {
        m_images[i] = layout.tableImages[i];
        m_buttonImages[i] = layout.buttonImages[i];
    }
    m_imageOffsetX = layout.imageOffsetX;
    m_imageOffsetY = layout.imageOffsetY;
    m_buttonMode = layout.buttonMode;
    m_buttonOffsetX = layout.buttonOffsetX;
    m_buttonOffsetY = layout.buttonOffsetY;
    m_icon = layout.tableIcon;
    m_iconOffsetX = layout.iconOffsetX;
    m_iconOffsetY = layout.iconOffsetY;
    m_frameRect = CRect(layout.frameLeft, layout.frameTop, layout.frameRight, layout.frameBottom);
    m_frameColour = layout.frameColour;
    m_transparent = layout.transparentColour;
    m_playState = 0;
    m_index = index;
    m_number = index + 1;
    // Init may run again on the same table. The old seats are destroyed here, so seat pointers
    // kept elsewhere become invalid.
    for (CGameSeat* seat : m_seats)
        delete seat;
    m_seats.clear();
    for (uint32_t i = 0; i < layout.seatCount; ++i) {
        CGameSeat* seat = new CGameSeat(layout.seats[i], this);
        // New seats take over the current owner, so SetOwner works before as well as after Init.
        seat->SetOwner(m_owner);
        m_seats.push_back(seat);
    }
    // Makes the next full draw work out the rectangles again for the new layout.
    m_positioned = false;
    m_redraw = true;
}

void CGameTable::SetOwner(COwnerCallback* owner)
{
    m_owner = owner;
    for (CGameSeat* seat : m_seats)
        seat->SetOwner(owner);
}

// Looks up the number given by the layout, not the position in the list; null when no seat has it.
CGameSeat* CGameTable::FindSeat(int seatNumber) const
{
    for (CGameSeat* seat : m_seats) {
        if (seat->GetSeatNumber() == seatNumber)
            return seat;
    }
    return nullptr;
}

int CGameTable::CountFreeSeats() const
{
    int count = 0;
    for (CGameSeat* seat : m_seats)
        count += seat->GetPlayer() ? 0 : 1;
    return count;
}

CGameSeat* CGameTable::FindFreeSeat()
{
    for (CGameSeat* seat : m_seats) {
        if (!seat->GetPlayer())
            return seat;
    }
    return nullptr;
}

// Returns 1 only when an alternate player prevents the change. A result of 0 covers both a table
// set to playing and an argument other than 1, which is ignored.
int CGameTable::SetPlayingUnlessAlternate(int argument)
{
    if (argument != 1)
        return 0;
    for (CGameSeat* seat : m_seats) {
        if (seat->GetPlayer() && (seat->GetPlayer()->state & PLAYER_ALTERNATE))
            return 1;
    }
    m_playState = 1;
    return 0;
}

void CGameTable::StartGame()
{
    m_playState = 1;
    for (CGameSeat* seat : m_seats) {
        // The whole state is replaced, so the alternate flag is dropped here, while EndGame
        // carries it over.
        if (seat->GetPlayer())
            seat->GetPlayer()->state = PLAYER_PLAYING;
    }
}

void CGameTable::EndGame()
{
    m_playState = 0;
    for (CGameSeat* seat : m_seats) {
        if (ROOM_PLAYER_REF* player = seat->GetPlayer())
            player->state = PLAYER_SEATED | (player->state & PLAYER_ALTERNATE);
    }
}

// Only the cell moves. Seat, button and caption rectangles are relative to it, so neither this nor
// Offset needs a new layout or a new picture. The size comes from Init, which must run first.
void CGameTable::SetPosition(POINT topLeft)
{
    m_area = CRect(topLeft.x, topLeft.y, topLeft.x + m_width, topLeft.y + m_height);
}

void CGameTable::Offset(int dy)
{
    m_area.top += dy;
    m_area.bottom += dy;
}

POINT CGameTable::ToTable(POINT point) const
{
    return POINT{point.x - m_area.left, point.y - m_area.top};
}

void CGameTable::Notify(int code)
{
    if (m_owner)
        m_owner->OnOwnerCall(OC_TABLE_ACTION, code, static_cast<int>(reinterpret_cast<intptr_t>(this)));
}

// The bitmap must leave the DC before it can be deleted, hence the order. Each handle is tested
// separately because Draw also calls this when just one of the two could be created.
void CGameTable::ReleaseCache()
{
    if (m_cacheDC) {
        ::SelectObject(m_cacheDC, m_cacheOld);
        ::DeleteDC(m_cacheDC);
        m_cacheDC = nullptr;
    }
    if (m_cacheBitmap) {
        ::DeleteObject(m_cacheBitmap);
        m_cacheBitmap = nullptr;
    }
    m_cacheOld = nullptr;
    m_cacheTarget = nullptr;
}

void CGameTable::DropCache()
{
    ReleaseCache();
    m_redraw = true;
    m_cacheInvalid = true;
}

// Images are centred in the cell and then shifted by their offset: a 60 wide image in a 100 wide
// table with offset 5 starts at (100 - 60) / 2 + 5 = 25.
void CGameTable::ComputePositions()
{
    SIZE image = BitmapSize(m_images[0]);
    int ix = (m_width - image.cx) / 2 + m_imageOffsetX;
    int iy = (m_height - image.cy) / 2 + m_imageOffsetY;
    m_imageRect = CRect(ix, iy, ix + image.cx, iy + image.cy);
    if (m_buttonMode == 1) {
        SIZE button = BitmapSize(m_buttonImages[0]);
        int bx = (m_width - button.cx) / 2 + m_buttonOffsetX;
        int by = (m_height - button.cy) / 2 + m_buttonOffsetY;
        m_buttonRect = CRect(bx, by, bx + button.cx, by + button.cy);
    }
    POINT hot = HotSpot(m_icon);
    m_iconPos = CPoint((m_width - hot.x) / 2 + m_iconOffsetX, (m_height - hot.y) / 2 + m_iconOffsetY);
    // A strip 12 pixels high that ends 8 above the bottom edge: 80 to 92 in a table 100 high.
    m_captionRect = CRect(0, m_height - 20, m_width, m_height - 8);
    char caption[32];
    snprintf(caption, sizeof caption, "- %d -", m_number);
    m_caption = caption;
    m_positioned = true;
}

// Copies the cached picture when it is still current. Otherwise it paints the whole table into the
// cache and copies the result in one step, so the target never shows a half-drawn table.
void CGameTable::Draw(HDC target)
{
    if (!m_redraw && m_cacheDC) {
        ::BitBlt(target, m_area.left, m_area.top, m_width, m_height, m_cacheDC, 0, 0, SRCCOPY);
        return;
    }
    if (!m_positioned)
        ComputePositions();
    // The cache was made compatible with one target DC, so a different handle forces a new one.
    if (target != m_cacheTarget)
        m_cacheInvalid = true;
    if (m_cacheInvalid || !m_cacheDC) {
        ReleaseCache();
        m_cacheDC = ::CreateCompatibleDC(target);
        m_cacheBitmap = ::CreateCompatibleBitmap(target, m_width, m_height);
        // m_redraw stays set on this path, so the next Draw tries again.
        if (!m_cacheDC || !m_cacheBitmap) {
            ReleaseCache();
            return;
        }
        m_cacheOld = ::SelectObject(m_cacheDC, m_cacheBitmap);
        m_cacheTarget = target;
    }
    HDC dc = m_cacheDC;
    ::SetTextColor(dc, m_captionColour);
    RECT cell = {0, 0, m_width, m_height};
    HBRUSH back = ::CreateSolidBrush(m_backColour);
    ::FillRect(dc, &cell, back);
    ::DeleteObject(back);
    HGDIOBJ oldFont = m_captionFont ? ::SelectObject(dc, m_captionFont) : nullptr;

    // SetPlayState accepts any number, so values outside the three images fall back to the idle
    // one.
    int state = m_playState >= 0 && m_playState <= 2 ? m_playState : 0;
    DrawKeyed(dc, m_images[state], m_imageRect, m_transparent);
    if (m_iconFlag && m_icon)
        ::DrawIconEx(dc, m_iconPos.x, m_iconPos.y, m_icon, kSmallIcon, kSmallIcon, 0, nullptr,
                     DI_NORMAL);
    if (ButtonShown())
        DrawKeyed(dc, m_buttonImages[m_buttonState], m_buttonRect, m_transparent);
    // Seats are painted after the table image, icon and button and therefore cover them where they
    // overlap; the frame and caption come on top.
    for (CGameSeat* seat : m_seats)
        seat->Draw(dc, m_width, m_height, m_captionColour, m_captionFont);
    if (m_frameFlag) {
        HPEN pen = ::CreatePen(PS_SOLID, 1, m_frameColour);
        HGDIOBJ oldPen = ::SelectObject(dc, pen);
        // Rectangle fills its inside with the current brush, so without the hollow one the frame
        // would paint over the table.
        HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(HOLLOW_BRUSH));
        ::Rectangle(dc, m_frameRect.left, m_frameRect.top, m_frameRect.right, m_frameRect.bottom);
        ::SelectObject(dc, oldBrush);
        ::SelectObject(dc, oldPen);
        ::DeleteObject(pen);
    }
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, m_captionColour);
    RECT caption = m_captionRect;
    ::DrawTextA(dc, m_caption.c_str(), -1, &caption, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (oldFont)
        ::SelectObject(dc, oldFont);
    ::BitBlt(target, m_area.left, m_area.top, m_width, m_height, dc, 0, 0, SRCCOPY);
    m_cacheInvalid = false;
    m_redraw = false;
}

void CGameTable::OnLButtonDown(POINT point)
{
    m_buttonHeld = true;
    POINT p = ToTable(point);
    if (p.x < 0 || p.y < 0 || p.x >= m_width || p.y >= m_height)
        return;
    // The button is tested before the seats and takes the press where the two overlap.
    if (ButtonShown() && ::PtInRect(&m_buttonRect, p)) {
        m_buttonState = 2;
        Notify(TE_BUTTON_PRESS);
        return;
    }
    for (size_t i = 0; i < m_seats.size(); ++i) {
        if (m_seats[i]->HitTest(p)) {
            m_seats[i]->OnLButtonDown();
            m_pressedSeat = static_cast<int>(i);
            return;
        }
    }
}

void CGameTable::OnLButtonUp(POINT point)
{
    POINT p = ToTable(point);
    bool inside = p.x >= 0 && p.y >= 0 && p.x < m_width && p.y < m_height;
    if (ButtonShown()) {
        if (inside && ::PtInRect(&m_buttonRect, p)) {
            m_buttonState = 1;
            Notify(TE_BUTTON_CLICK);
        } else {
            m_buttonState = 0;
            Notify(TE_BUTTON_LEAVE);
        }
    }
    // The pressed seat gets the release even when the pointer has left the cell, so its held state
    // ends. The range check covers seats rebuilt with a smaller count since the press.
    if (m_pressedSeat >= 0 && m_pressedSeat < static_cast<int>(m_seats.size()))
        m_seats[static_cast<size_t>(m_pressedSeat)]->OnLButtonUp(p);
    m_pressedSeat = -1;
    m_buttonHeld = false;
}

void CGameTable::OnRButtonDown(POINT point)
{
    POINT p = ToTable(point);
    if (p.x < 0 || p.y < 0 || p.x >= m_width || p.y >= m_height)
        return;
    for (CGameSeat* seat : m_seats) {
        if (seat->HitTest(p)) {
            seat->OnRButtonDown();
            return;
        }
    }
}

// A point outside the cell changes nothing here, so hover images are reset through OnMouseLeave
// instead.
bool CGameTable::OnMouseMove(POINT point)
{
    POINT p = ToTable(point);
    if (p.x < 0 || p.y < 0 || p.x >= m_width || p.y >= m_height)
        return false;
    bool hand = false;
    if (ButtonShown()) {
        if (!::PtInRect(&m_buttonRect, p)) {
            if (m_buttonState != 0) {
                m_buttonState = 0;
                Notify(TE_BUTTON_LEAVE);
            }
        } else {
            hand = true;
            int wanted = m_buttonHeld ? 2 : 1;
            if (m_buttonState != wanted) {
                m_buttonState = wanted;
                Notify(m_buttonHeld ? TE_BUTTON_PRESS : TE_BUTTON_HOVER);
            }
        }
    }
    // All seats get the move, even after one was hit, so that the seat the pointer just left can
    // drop its hover image.
    for (CGameSeat* seat : m_seats) {
        seat->OnMouseMove(p);
        hand = hand || seat->HitTest(p);
    }
    if (hand)
        ::SetCursor(::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_HAND)));
    return true;
}

// Resets the images but not the held flags or m_pressedSeat, so a press can still be completed
// when the pointer returns.
void CGameTable::OnMouseLeave()
{
    for (CGameSeat* seat : m_seats)
        seat->OnMouseLeave();
    if (ButtonShown() && m_buttonState != 0) {
        m_buttonState = 0;
        Notify(TE_BUTTON_LEAVE);
    }
}
