// The table model of a room: one CGameTable per table, one CGameSeat per
// seat, built from the room's shared TABLE_LAYOUT. Tables draw into cached
// pictures of their own and report pointer and button events to an owner
// callback (OC_TABLE_ACTION with the TE_ codes of room_records.h).
#pragma once

#include "fx/geometry.h"
#include "rooms/room_records.h"
#include "shell/notices.h"
#include "shell/owner_callback.h"

#include <stdint.h>
#include <windows.h>

#include <string>
#include <vector>

// One seat's layout (11 words); the handles are the schema library's.
struct SEAT_LAYOUT {
    uint32_t seatNumber;
    HBITMAP emptyImages[3];  // normal, hover, pressed
    HICON readyIcon;
    uint32_t transparentColour;
    uint32_t labelDirection;  // 0-7
    int32_t seatOffsetX, seatOffsetY;
    int32_t readyOffsetX, readyOffsetY;
};

// The room's table layout (24 words), shared by every table of the room.
struct TABLE_LAYOUT {
    uint32_t transparentColour;
    uint32_t seatCount;
    uint32_t tableWidth, tableHeight;
    SEAT_LAYOUT* seats;
    HBITMAP tableImages[3];  // idle, playing, playing with an alternate player
    int32_t imageOffsetX, imageOffsetY;
    uint32_t buttonMode;  // 1: tables have a button
    HBITMAP buttonImages[3];  // normal, hover, pressed
    int32_t buttonOffsetX, buttonOffsetY;
    HICON tableIcon;
    int32_t iconOffsetX, iconOffsetY;
    int32_t frameLeft, frameTop, frameRight, frameBottom;
    uint32_t frameColour;
};

static_assert(sizeof(void*) != 4 || sizeof(SEAT_LAYOUT) == 44, "SEAT_LAYOUT is 11 words");
static_assert(sizeof(void*) != 4 || sizeof(TABLE_LAYOUT) == 96, "TABLE_LAYOUT is 24 words");

// Where a player's name goes beside the player icon at (x, y) with hot spot
// (hx, hy): the 72 x 12 label rect and its alignment (0 left, 1 centre, 2
// right). Directions outside 0-7 are treated as 0.
void ComputeLabelRect(uint32_t direction, int x, int y, int hx, int hy, RECT* rect,
                      int* alignment);

class CGameTable;

class CGameSeat {
public:
    CGameSeat(const SEAT_LAYOUT& layout, CGameTable* table);
    virtual ~CGameSeat() = default;
    CGameSeat(const CGameSeat&) = delete;
    CGameSeat& operator=(const CGameSeat&) = delete;

    int GetSeatNumber() const { return m_seatNumber; }
    CGameTable* GetTable() const { return m_table; }
    ROOM_PLAYER_REF* GetPlayer() const { return m_player; }
    void SetPlayer(ROOM_PLAYER_REF* player);
    void SetOwner(COwnerCallback* owner) { m_owner = owner; }

    // In table coordinates; empty until the seat was first drawn.
    const CRect& GetRect() const { return m_rect; }
    const CRect& GetLabelRect() const { return m_labelRect; }
    int GetLabelAlignment() const { return m_labelAlignment; }
    const CPoint& GetIconPosition() const { return m_iconPos; }
    const CPoint& GetReadyPosition() const { return m_readyPos; }
    int GetImageIndex() const { return m_imageIndex; }
    int GetOffsetX() const { return m_offsetX; }
    int GetOffsetY() const { return m_offsetY; }

    int m_tipShown = 0;
    CRect m_screenRect;  // stored by the table area before TE_SEAT_HOVER
    CPoint m_menuPoint;  // stored by the table area before TE_SEAT_MENU

    // Called by the table with points in table coordinates.
    void Draw(HDC dc, int width, int height, COLORREF textColour, HFONT font);
    bool HitTest(POINT point) const { return ::PtInRect(&m_rect, point) != FALSE; }
    void OnLButtonDown();
    void OnLButtonUp(POINT point);
    void OnRButtonDown();
    void OnMouseMove(POINT point);
    void OnMouseLeave();

private:
    void Notify(int code);
    void ComputePlayerPositions(int width, int height);

    int m_seatNumber;
    HBITMAP m_emptyImages[3];
    HICON m_readyIcon;
    COLORREF m_transparent;
    uint32_t m_labelDirection;
    int m_offsetX, m_offsetY, m_readyOffsetX, m_readyOffsetY;
    CRect m_rect;
    CRect m_labelRect;
    CPoint m_iconPos;
    CPoint m_readyPos;
    int m_labelAlignment = 1;
    bool m_positioned = false;
    bool m_labelPositioned = false;
    bool m_held = false;
    int m_imageIndex = 0;
    COwnerCallback* m_owner = nullptr;
    ROOM_PLAYER_REF* m_player = nullptr;
    CGameTable* m_table;
};

class CGameTable final : public CInvitingTable {
public:
    CGameTable() = default;
    ~CGameTable();
    CGameTable(const CGameTable&) = delete;
    CGameTable& operator=(const CGameTable&) = delete;

    void Init(const TABLE_LAYOUT& layout, int index);
    void SetOwner(COwnerCallback* owner);
    void SetBackColor(COLORREF colour) { m_backColour = colour; }
    void SetCaptionColor(COLORREF colour) { m_captionColour = colour; }
    void SetCaptionFont(HFONT font) { m_captionFont = font; }

    CGameSeat* FindSeat(int seatNumber) const;
    int CountFreeSeats() const;
    CGameSeat* FindFreeSeat() override;
    int GetSeatCount() const { return static_cast<int>(m_seats.size()); }
    CGameSeat* GetSeat(int i) const { return m_seats[static_cast<size_t>(i)]; }

    int SetPlayingUnlessAlternate(int argument);
    void StartGame();
    void EndGame();
    int GetPlayState() const { return m_playState; }
    void SetPlayState(int state) { m_playState = state; }

    void SetPosition(POINT topLeft);
    void Offset(int dy);
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    const CRect& GetAreaRect() const { return m_area; }
    int GetIndex() const { return m_index; }
    int GetNumber() const { return m_number; }
    const char* GetCaption() const { return m_caption.c_str(); }
    const CRect& GetCaptionRect() const { return m_captionRect; }
    const CRect& GetImageRect() const { return m_imageRect; }
    const CRect& GetButtonRect() const { return m_buttonRect; }
    const CPoint& GetIconPosition() const { return m_iconPos; }
    int GetButtonState() const { return m_buttonState; }
    bool NeedsRedraw() const { return m_redraw; }
    bool HasCache() const { return m_cacheDC != nullptr; }

    void Invalidate(bool redraw) { m_redraw = redraw; }
    void DropCache();
    void Draw(HDC target);

    // Client points of the table area.
    void OnLButtonDown(POINT point);
    void OnLButtonUp(POINT point);
    void OnRButtonDown(POINT point);
    // True when the point is inside this table's cell.
    bool OnMouseMove(POINT point);
    void OnMouseLeave();

    int m_iconFlag = 0;    // the table asks for a password
    int m_buttonFlag = 0;  // the table shows its start button
    int m_frameFlag = 0;   // the user's own table

private:
    POINT ToTable(POINT point) const;
    bool ButtonShown() const { return m_buttonFlag && m_buttonMode == 1; }
    void Notify(int code);
    void ComputePositions();
    void ReleaseCache();

    COwnerCallback* m_owner = nullptr;
    int m_width = 100, m_height = 100;
    HICON m_icon = nullptr;
    int m_iconOffsetX = 0, m_iconOffsetY = 0;
    CPoint m_iconPos;
    CRect m_buttonRect;
    int m_buttonOffsetX = 0, m_buttonOffsetY = 0;
    HBITMAP m_buttonImages[3] = {};
    uint32_t m_buttonMode = 0;
    int m_buttonState = 0;
    CRect m_frameRect;
    COLORREF m_frameColour = 0xFFFFFF;
    HBITMAP m_images[3] = {};
    int m_imageOffsetX = 0, m_imageOffsetY = 0;
    CRect m_imageRect;
    COLORREF m_transparent = 0;
    COLORREF m_backColour = 0;
    bool m_positioned = false;
    bool m_cacheInvalid = true;
    bool m_buttonHeld = false;
    bool m_redraw = true;
    CRect m_captionRect;
    std::string m_caption;
    CRect m_area;
    HDC m_cacheDC = nullptr;
    HBITMAP m_cacheBitmap = nullptr;
    HGDIOBJ m_cacheOld = nullptr;
    HDC m_cacheTarget = nullptr;
    int m_number = 0;
    int m_pressedSeat = -1;
    COLORREF m_captionColour = 0xFFFFFF;
    HFONT m_captionFont = nullptr;
    int m_playState = 0;
    int m_index = 0;
    std::vector<CGameSeat*> m_seats;
};
