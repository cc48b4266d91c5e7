// The on-screen keyboards: CSoftKeyWnd (digits, symbols, letters, Shift,
// Caps, Backspace) and CSoftKeyNumWnd (digits and X, Backspace, Reset).
// Frameless top-most tool pop-ups that send each typed character to a
// target window as WM_SOFTKEY_CHAR; their keys are windowless CSoftKey
// values drawn from theme images.
#pragma once

#include "fx/wnd.h"
#include "shell/skin_listener.h"
#include "shell/controls/soft_key_layout.h"

#include <cstdint>
#include <vector>

// One key. A value: the keyboard's list copies it. The images belong to
// the keyboard, which releases them; keys only share them.
class CSoftKey {
public:
    enum { STATE_NORMAL = 0, STATE_HOVER = 1, STATE_PRESSED = 2 };

    void SetChars(signed char ch, signed char shifted);
    void SetOwner(HWND owner) { m_owner = owner; }
    // The rectangle becomes (0, 0, width, height) of the normal image
    // (0 x 0 when it cannot be measured).
    void SetBitmaps(HBITMAP normal, HBITMAP hover, HBITMAP pressed);
    // Moves the rectangle keeping its size; returns its width.
    int MoveTo(int x, int y);
    void Draw(HDC dc, bool shiftOn, bool capsOn) const;

    // Points in the keyboard's client coordinates; nonzero when handled.
    BOOL OnLButtonDown(UINT flags, CPoint point);
    BOOL OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnMouseLeave();

    signed char GetChar() const { return m_ch; }
    signed char GetShifted() const { return m_shifted; }
    SOFT_KEY_CHARS GetChars() const { return {m_ch, m_shifted}; }
    bool IsRowBreak() const { return m_ch == 0 && m_shifted == SK_ROW_BREAK; }
    int GetState() const { return m_state; }
    BOOL IsArmed() const { return m_armed; }
    HWND GetOwner() const { return m_owner; }
    const CRect& GetRect() const { return m_rect; }
    HBITMAP GetBitmap(int index) const { return m_images[index]; }

private:
    void SetState(int state);

    signed char m_ch = 0;
    signed char m_shifted = 0;
    HBITMAP m_images[3] = {};
    int m_state = STATE_NORMAL;
    BOOL m_armed = FALSE;
    HWND m_owner = nullptr;
    CRect m_rect;
};

class CSoftKeyWnd : public CWnd, public CSkinChangeListener {
public:
    CSoftKeyWnd();
    ~CSoftKeyWnd() override;

    // Before the window is created.
    void AddKey(signed char ch, signed char shifted);
    // The hidden keyboard window, at the owner's client origin, 450 x 150.
    bool Create(HWND owner);
    void SetTarget(HWND target) { m_target = target; }
    // First call only: the window becomes the key area with its left edge
    // at x and its bottom edge at bottomY (screen coordinates).
    void PlaceAt(int x, int bottomY);
    void CalcLayout();
    void DrawKeys();

    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override;

    const std::vector<CSoftKey>& GetKeys() const { return m_keys; }
    HWND GetTarget() const { return m_target; }
    CSize GetKeyAreaSize() const { return CSize(m_areaWidth, m_areaHeight); }
    COLORREF GetBkColor() const { return m_bkColor; }
    bool IsShiftOn() const { return m_shift; }
    bool IsCapsOn() const { return m_caps; }

protected:
    virtual const char* GetSkinKey() const { return "SoftKeyWnd"; }
    virtual SOFT_KEY_METRICS GetMetrics() const { return kFullKeyboardMetrics; }
    virtual bool IsNumeric() const { return false; }

    int OnCreate(LPCREATESTRUCTA create);
    void OnDestroy();
    LRESULT OnNcCalcSize(WPARAM wParam, LPARAM lParam);
    void OnPaint();
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);
    LRESULT OnSoftKeyPressed(WPARAM wParam, LPARAM lParam);

    FX_DECLARE_MESSAGE_MAP()

    // Images by attribute: letter, lock, shift, backspace, reset (three
    // each: normal, hover, pressed), and the numeric keyboard's background.
    enum { IMG_LETTER, IMG_LOCK, IMG_SHIFT, IMG_BACKSPACE, IMG_RESET, IMG_GROUPS };
    void ApplySkinAttributes(const CString& text);
    void ReleaseImages();

    std::vector<CSoftKey> m_keys;
    HWND m_target = nullptr;
    COLORREF m_bkColor = RGB(0xF0, 0xF0, 0xF0);
    int m_areaWidth = 0;
    int m_areaHeight = 0;
    bool m_placed = false;
    bool m_shift = false;
    bool m_caps = false;
    HBITMAP m_images[IMG_GROUPS][3] = {};
    HBITMAP m_background = nullptr;
};

class CSoftKeyNumWnd : public CSoftKeyWnd {
public:
    void SetRowHeight(int pixels) { m_rowHeight = pixels; }
    void SetKeyGap(int pixels) { m_gap = pixels; }
    void SetMargin(int pixels) { m_margin = pixels; }
    HBITMAP GetBackground() const { return m_background; }

protected:
    const char* GetSkinKey() const override { return "SoftKeyNumWnd"; }
    SOFT_KEY_METRICS GetMetrics() const override { return {m_rowHeight, m_gap, m_margin}; }
    bool IsNumeric() const override { return true; }

private:
    int m_rowHeight = 22;
    int m_gap = 1;
    int m_margin = 0;
};

// Where the layouts' random values come from (tests replace them): the
// calendar time in seconds and the low 32 bits of the time-stamp counter.
struct SOFT_KEY_RANDOM_SOURCE {
    uint32_t (*calendarSeconds)();
    uint32_t (*timeStampLow)();
};
extern SOFT_KEY_RANDOM_SOURCE g_softKeyRandomSource;

// The login page's password keyboard: four rows, each rotated by a value
// drawn after seeding with the calendar time.
void BuildFullLayout(CSoftKeyWnd& keyboard);
// The identity check's keyboard: one rotation seeded with the calendar time
// plus the time-stamp counter; row height 30, gap 4, margin 8.
void BuildNumericLayout(CSoftKeyNumWnd& keyboard);
