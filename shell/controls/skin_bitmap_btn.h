// CSkinBitmapBtn: an image push button without a window. Its owner keeps it
// as a member, hands it its mouse messages and its paint context, and gets
// WM_COMMAND with the button's id when it is clicked.
#pragma once

#include "fx/gdi.h"
#include "fx/string.h"

#include <windows.h>

// Where the button reads the mouse when it is switched on (tests replace it).
struct SKIN_BTN_MOUSE_SOURCE {
    BOOL(WINAPI* getCursorPos)(POINT* point);
    SHORT(WINAPI* getAsyncKeyState)(int key);
    int(WINAPI* getSystemMetrics)(int index);
};
extern SKIN_BTN_MOUSE_SOURCE g_skinBtnMouseSource;

class CSkinBitmapBtn {
public:
    enum { IMAGE_BITMAPS = 0, IMAGE_GDIPLUS = 1 };
    enum { MODE_WHOLE = 1, MODE_STRETCH3 = 2 };
    static const COLORREF kNoTransparentColour = 0xFFFFFFFF;

    CSkinBitmapBtn();
    CSkinBitmapBtn(const CSkinBitmapBtn&) = delete;
    CSkinBitmapBtn& operator=(const CSkinBitmapBtn&) = delete;
    virtual ~CSkinBitmapBtn();

    // Takes the four images (HBITMAP or CGdiImage* by the kind; owned by the
    // button from now on; a null disabled image falls back to the normal one).
    virtual BOOL Create(HWND owner, UINT id, void* normal, void* hover, void* pressed,
                        void* disabled, COLORREF transparent, int imageKind);
    // The four bitmaps from the resource module, as bitmaps.
    virtual BOOL CreateFromResources(HWND owner, UINT id, UINT normalId, UINT hoverId,
                                     UINT pressedId, UINT disabledId, COLORREF transparent);
    // Inert again, images freed; may be created anew.
    void Destroy();
    void ReleaseImages();

    CSize GetImageSize() const;
    virtual CRect GetRect() const;
    void MoveTo(int x, int y);
    void Enable(BOOL enable);
    void Show(BOOL show);
    void SetText(CString text);
    // The button owns the font from now on.
    void SetFont(HFONT font);
    void SetStretch(int mode, int fixedWidth, int leftL, int leftT, int leftR, int leftB, int midL,
                    int midT, int midR, int midB, int rightL, int rightT, int rightR, int rightB);

    // 1 when the point (owner's client coordinates) is on the button.
    virtual BOOL OnLButtonDown(UINT flags, CPoint point);
    virtual BOOL OnLButtonUp(UINT flags, CPoint point);
    virtual BOOL OnMouseMove(UINT flags, CPoint point);
    virtual BOOL OnLButtonDblClk(UINT flags, CPoint point);
    // 0, or 1 when the button is inert.
    BOOL OnMouseLeave(UINT flags = 0, CPoint point = CPoint());

    virtual void Paint(HDC dc);
    virtual void DrawState(HDC dc, int state);
    virtual void DrawBackground(HDC dc, int state);
    virtual void DrawCaption(HDC dc, int state);

    HWND GetOwner() const { return m_owner; }
    UINT GetId() const { return m_id; }
    int GetState() const { return m_state; }
    BOOL IsEnabled() const { return m_enabled; }
    BOOL IsVisible() const { return m_visible; }
    BOOL HoldsCapture() const { return m_captured; }
    // The image drawn in a state (1-4).
    void* GetStateImage(int state) const;

private:
    BOOL Mouse(int op, UINT flags, CPoint point);
    void InvalidateOwn() const;
    void ReEvaluate();
    void FollowMouseOrRest(BOOL on);

    HWND m_owner = nullptr;
    UINT m_id = 0;
    void* m_images[4] = {};  // normal, hover, pressed, disabled
    CFont m_font;
    int m_x = 0;
    int m_y = 0;
    CString m_caption;
    COLORREF m_captionColours[4] = {};
    BOOL m_enabled = TRUE;
    BOOL m_visible = TRUE;
    int m_state = 1;
    COLORREF m_transparent = kNoTransparentColour;
    BOOL m_captured = FALSE;
    int m_imageKind = IMAGE_BITMAPS;
    int m_imageMode = MODE_WHOLE;
    RECT m_leftPart = {};
    RECT m_middlePart = {};
    RECT m_rightPart = {};
    int m_fixedWidth = 0;
};
