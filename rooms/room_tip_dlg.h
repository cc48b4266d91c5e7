// CRoomTipDlg: the small semi-transparent tip the room window shows beside
// an occupied seat, 450 ms after the pointer came to rest on it: the
// player's name, beans, score, level, game counts and win and flee rates.
// An owned pop-up of the room window (layered child windows need a newer
// system), created on first use and kept until the room window goes.
#pragma once

#include "core/room/room_records.h"
#include "fx/geometry.h"
#include "fx/string.h"
#include "shell/none_frame_dlg.h"

#include <stdint.h>

class CRoomPlatform;

// "%.1f%%" of wins and flees over all games (both 0.0% without games).
void FormatTipRates(uint32_t wins, uint32_t draws, uint32_t losses, uint32_t flees,
                    CString& winRate, CString& fleeRate);

// Where a tip of the size goes beside the seat: at the seat's bottom
// right, flipped to the seat's left when it would pass the screen's width,
// above the seat when it would pass its height.
POINT PlaceTip(const RECT& seat, int width, int height, int screenWidth, int screenHeight);

class CRoomTipDlg : public CNoneFrameDlg {
public:
    enum : UINT { kTimer = 1089, kDelayMs = 450 };
    enum : COLORREF { kFrameColour = 0xF2E2D4 };
    enum : BYTE { kAlpha = 200 };

    explicit CRoomTipDlg(HWND parent = nullptr);

    // Makes the window, hidden; false when it could not be made.
    bool CreateTip(HWND roomWindow);

    // Show: keeps the room pointer, the player and the seat's screen
    // rectangle and, unless the tip is shown, starts the delay. Hide:
    // stops the delay and hides the tip. Nothing before CreateTip.
    void ShowFor(bool show, ENTERED_ROOM** room, uint64_t playerId, const RECT& seat);

    // Where the tip looks the player up; the room session when none is set.
    // Not owned.
    void SetPlatform(CRoomPlatform* platform) { m_platform = platform; }

    bool IsShown() const { return m_shown != 0; }
    uint64_t GetPlayerId() const { return m_playerId; }
    const CRect& GetNameRect() const { return m_nameRect; }
    const CString& GetName() const { return m_name; }
    const CString& GetWinRate() const { return m_winRate; }
    const CString& GetFleeRate() const { return m_fleeRate; }

    BOOL OnInitDialog() override;
    void OnOK() override { }
    void OnCancel() override;

protected:
    void OnTimer(UINT_PTR id);
    void OnPaint();

    FX_DECLARE_MESSAGE_MAP()

private:
    void FillAndShow();
    void Hide();

    CRect m_seat;
    CRect m_nameRect;
    int64_t m_beans = 0;
    int32_t m_score = 0;
    uint32_t m_losses = 0, m_wins = 0, m_draws = 0, m_flees = 0;
    CString m_level;
    CString m_name;
    CString m_winRate, m_fleeRate;
    uint32_t m_shown = 0;
    COLORREF m_frameColour = kFrameColour;
    UINT m_delay = kDelayMs;
    ENTERED_ROOM** m_room = nullptr;
    uint64_t m_playerId = 0;
    CRoomPlatform* m_platform = nullptr;
};
