/*
 * Runs a push button that is only a rectangle inside its owner's window. The owner's mouse
 * messages pass through Mouse(), which gathers the facts, lets SkinButtonMouseStep() decide and
 * then carries out the capture, repaint and command it asks for. The outcome stays in m_state,
 * from which Paint() later picks the image, caption colour and caption offset. Position and the
 * size of the normal image give the rectangle used for hit tests, repainting and the caption, so
 * the images must be set before the button can react.
 */
#include "shell/controls/skin_bitmap_btn.h"

#include "fx/wnd.h"
#include "shell/controls/gdi_image.h"
#include "shell/controls/skin_button_state.h"

// ReEvaluate() reads the mouse through this table; the owner's messages bring their own point and
// flags.
SKIN_BTN_MOUSE_SOURCE g_skinBtnMouseSource = {&::GetCursorPos, &::GetAsyncKeyState,
                                              &::GetSystemMetrics};

namespace {

CSize BitmapSize(HBITMAP bitmap)
{
    BITMAP info = {};
    if (!bitmap || !::GetObjectA(bitmap, sizeof info, &info))
        return CSize();
    return CSize(info.bmWidth, info.bmHeight);
}

}  // namespace

CSkinBitmapBtn::CSkinBitmapBtn()
{
    m_font.CreatePointFont(110, "宋体");
    for (COLORREF& c : m_captionColours)
        c = RGB(0, 0, 0);
}

CSkinBitmapBtn::~CSkinBitmapBtn()
{
    ReleaseImages();
}

BOOL CSkinBitmapBtn::Create(HWND owner, UINT id, void* normal, void* hover, void* pressed,
                            void* disabled, COLORREF transparent, int imageKind)
{
    // The old images go first, while m_imageKind still says how they were made; with the new kind
    // already stored, ReleaseImages() would free them the wrong way. The new handles must not be
    // ones the button already holds, because those are deleted here.
    ReleaseImages();
    m_owner = owner;
    m_id = id;
    m_images[0] = normal;
    m_images[1] = hover;
    m_images[2] = pressed;
    m_images[3] = disabled;
    m_transparent = transparent;
    m_imageKind = imageKind;
    return TRUE;
}

BOOL CSkinBitmapBtn::CreateFromResources(HWND owner, UINT id, UINT normalId, UINT hoverId,
                                         UINT pressedId, UINT disabledId, COLORREF transparent)
{
    HINSTANCE module = FxGetResourceModule();
    auto load = [module](UINT resource) -> void* {
        // An id of 0 leaves that image out.
        return resource ? ::LoadBitmapA(module, MAKEINTRESOURCEA(resource)) : nullptr;
    };
    return Create(owner, id, load(normalId), load(hoverId), load(pressedId), load(disabledId),
                  transparent, IMAGE_BITMAPS);
}

void CSkinBitmapBtn::Destroy()
{
    m_owner = nullptr;
    m_captured = FALSE;
    ReleaseImages();
}

void CSkinBitmapBtn::ReleaseImages()
{
    for (void*& image : m_images) {
        if (!image)
            continue;
        if (m_imageKind == IMAGE_GDIPLUS)
            CGdiImage::Release(static_cast<CGdiImage*>(image));
        else
            ::DeleteObject(static_cast<HBITMAP>(image));
        image = nullptr;
    }
}

CSize CSkinBitmapBtn::GetImageSize() const
{
    // The normal image gives the size for every state, so the rectangle does not change with the
    // state. Without it the rectangle is empty and no point hits the button.
    if (!m_images[0])
        return CSize();
    CSize size;
    if (m_imageKind == IMAGE_GDIPLUS) {
        CGdiImage* image = static_cast<CGdiImage*>(m_images[0]);
        size = CSize(static_cast<int>(CGdiImage::GetWidth(image)),
                     static_cast<int>(CGdiImage::GetHeight(image)));
    } else {
        size = BitmapSize(static_cast<HBITMAP>(m_images[0]));
    }
    if (m_imageMode == MODE_STRETCH3)
        size.cx = m_fixedWidth;
    return size;
}

CRect CSkinBitmapBtn::GetRect() const
{
    CSize size = GetImageSize();
    return CRect(m_x, m_y, m_x + size.cx, m_y + size.cy);
}

void CSkinBitmapBtn::InvalidateOwn() const
{
    if (!m_owner)
        return;
    CRect rect = GetRect();
    ::InvalidateRect(m_owner, &rect, FALSE);
}

void CSkinBitmapBtn::MoveTo(int x, int y)
{
    // Both places need repainting: a 40 by 20 button moved from (10, 10) to (50, 10) marks (10,
    // 10, 50, 30) and then (50, 10, 90, 30).
    InvalidateOwn();
    m_x = x;
    m_y = y;
    if (m_visible)
        InvalidateOwn();
}

void CSkinBitmapBtn::Enable(BOOL enable)
{
    // The flag must be set before the call, since ReEvaluate() ends in Mouse(), which ignores
    // moves while the button is disabled or hidden. Enabling a hidden button therefore leaves its
    // state alone.
    m_enabled = enable;
    FollowMouseOrRest(enable);
}

void CSkinBitmapBtn::Show(BOOL show)
{
    m_visible = show;
    FollowMouseOrRest(show);
}

// Off (disabled or hidden): a capture this button holds goes, the state is
// normal again. On: the state follows the mouse as it is now.
void CSkinBitmapBtn::FollowMouseOrRest(BOOL on)
{
    // Needed even when m_state stays the same, because Paint() can use another image and caption
    // colour for a disabled button.
    InvalidateOwn();
    if (!m_owner)
        return;
    if (!on) {
        // Another window may have taken the capture meanwhile, and then it is not this button's to
        // release.
        if (m_captured && ::GetCapture() == m_owner)
            ::ReleaseCapture();
        m_captured = FALSE;
        m_state = SBS_NORMAL;
    } else {
        ReEvaluate();
    }
}

void CSkinBitmapBtn::ReEvaluate()
{
    POINT cursor = {};
    if (!g_skinBtnMouseSource.getCursorPos(&cursor))
        return;
    ::ScreenToClient(m_owner, &cursor);
    // The primary button is the physical right one when the system swaps them.
    int primary = g_skinBtnMouseSource.getSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
    // The high bit says the key is down now. The made-up move then takes the same path as a real
    // one, so a cursor already on the button gives hover or pressed and takes the capture if the
    // owner lacks it.
    UINT flags = (g_skinBtnMouseSource.getAsyncKeyState(primary) & 0x8000) ? MK_LBUTTON : 0;
    OnMouseMove(flags, CPoint(cursor));
}

void CSkinBitmapBtn::SetText(CString text)
{
    m_caption = text;
    InvalidateOwn();
}

void CSkinBitmapBtn::SetFont(HFONT font)
{
    // Freed before the new handle replaces it, or it would leak.
    m_font.DeleteObject();
    m_font.Attach(font);
}

void CSkinBitmapBtn::SetStretch(int mode, int fixedWidth, int leftL, int leftT, int leftR,
                                int leftB, int midL, int midT, int midR, int midB, int rightL,
                                int rightT, int rightR, int rightB)
{
    // The mode also decides the width in GetImageSize(), and with it the hit area. The rectangles
    // are source areas inside the bitmap; outside MODE_STRETCH3 the arguments after mode are
    // ignored.
    m_imageMode = mode;
    if (mode != MODE_STRETCH3)
        return;
    m_fixedWidth = fixedWidth;
    ::SetRect(&m_leftPart, leftL, leftT, leftR, leftB);
    ::SetRect(&m_middlePart, midL, midT, midR, midB);
    ::SetRect(&m_rightPart, rightL, rightT, rightR, rightB);
}

BOOL CSkinBitmapBtn::Mouse(int op, UINT flags, CPoint point)
{
    CRect rect = GetRect();
    SKIN_BTN_INPUT in = {};
    in.op = static_cast<SKIN_BTN_MOUSE>(op);
    in.state = m_state;
    in.inert = !m_owner || !m_enabled || !m_visible;
    in.onButton = rect.PtInRect(point);
    in.leftButtonDown = (flags & MK_LBUTTON) != 0;
    in.ownerHasCapture = m_owner && ::GetCapture() == m_owner;
    in.holdsCapture = m_captured != FALSE;
    SKIN_BTN_STEP step = SkinButtonMouseStep(in);
    if (in.inert && op != SBM_MOUSELEAVE)
        return step.result;
    if (step.releaseCapture)
        ::ReleaseCapture();
    if (step.takeCapture)
        ::SetCapture(m_owner);
    // State and flag are stored before the command goes out, because SendMessageA() returns only
    // after the owner's handler has run, and that handler may call back into the button.
    m_captured = step.holdsCapture;
    m_state = step.state;
    HWND owner = m_owner;
    if (step.repaint)
        InvalidateOwn();
    // No member is used after this call, so the handler may call Destroy(). Only the low 16 bits
    // of the id travel: 70000 would arrive as 4464.
    if (step.sendCommand)
        ::SendMessageA(owner, WM_COMMAND, LOWORD(m_id), 0);
    return step.result;
}

BOOL CSkinBitmapBtn::OnLButtonDown(UINT flags, CPoint point)
{
    return Mouse(SBM_LBUTTONDOWN, flags, point);
}

BOOL CSkinBitmapBtn::OnLButtonUp(UINT flags, CPoint point)
{
    return Mouse(SBM_LBUTTONUP, flags, point);
}

BOOL CSkinBitmapBtn::OnMouseMove(UINT flags, CPoint point)
{
    return Mouse(SBM_MOUSEMOVE, flags, point);
}

BOOL CSkinBitmapBtn::OnLButtonDblClk(UINT flags, CPoint point)
{
    return Mouse(SBM_LBUTTONDBLCLK, flags, point);
}

BOOL CSkinBitmapBtn::OnMouseLeave(UINT flags, CPoint point)
{
    return Mouse(SBM_MOUSELEAVE, flags, point);
}

void* CSkinBitmapBtn::GetStateImage(int state) const
{
    switch (state) {
    case SBS_NORMAL: return m_images[0];
    case SBS_HOVER: return m_images[1];
    case SBS_PRESSED: return m_images[2];
    // Hover and pressed have no such fallback: DrawBackground() draws nothing when their image is
    // null.
    default: return m_images[3] ? m_images[3] : m_images[0];
    }
}

void CSkinBitmapBtn::Paint(HDC dc)
{
    if (!m_visible)
        return;
    DrawState(dc, m_enabled ? m_state : SBS_DISABLED);
}

void CSkinBitmapBtn::DrawState(HDC dc, int state)
{
    DrawBackground(dc, state);
    DrawCaption(dc, state);
}

void CSkinBitmapBtn::DrawBackground(HDC dc, int state)
{
    void* image = GetStateImage(state);
    if (!image)
        return;
    if (m_imageKind == IMAGE_GDIPLUS) {
        POINT at = {m_x, m_y};
        CGdiImage::Draw(static_cast<CGdiImage*>(image), dc, &at);
        return;
    }
    HBITMAP bitmap = static_cast<HBITMAP>(image);
    CSize size = BitmapSize(bitmap);
    CMemoryDC source(dc);
    CSelectObject selected(source, bitmap);
    if (m_imageMode == MODE_STRETCH3) {
        // The ends keep their width and the middle stretches a single source column over the rest.
        // With a fixed width of 100, a left part of 10 and a right part of 12, the middle starts
        // at m_x + 10 and is 78 wide, and the right part starts at m_x + 88. All three are scaled
        // to the bitmap's full height.
        const int w = m_fixedWidth;
        const int h = size.cy;
        const int leftWidth = m_leftPart.right - m_leftPart.left;
        const int rightWidth = m_rightPart.right - m_rightPart.left;
        ::StretchBlt(dc, m_x, m_y, leftWidth, h, source, m_leftPart.left, m_leftPart.top, leftWidth,
                     m_leftPart.bottom - m_leftPart.top, SRCCOPY);
        ::StretchBlt(dc, m_x + leftWidth, m_y, w - leftWidth - rightWidth, h, source,
                     m_middlePart.left, m_middlePart.top, 1, m_middlePart.bottom - m_middlePart.top,
                     SRCCOPY);
        ::StretchBlt(dc, m_x + w - rightWidth, m_y, rightWidth, h, source, m_rightPart.left,
                     m_rightPart.top, rightWidth, m_rightPart.bottom - m_rightPart.top, SRCCOPY);
        return;
    }
    if (m_transparent == kNoTransparentColour)
        ::BitBlt(dc, m_x, m_y, size.cx, size.cy, source, 0, 0, SRCCOPY);
    else
        ::TransparentBlt(dc, m_x, m_y, size.cx, size.cy, source, 0, 0, size.cx, size.cy,
                         m_transparent);
}

void CSkinBitmapBtn::DrawCaption(HDC dc, int state)
{
    if (m_caption.IsEmpty())
        return;
    CRect rect = GetRect();
    if (state == SBS_PRESSED)
        rect.OffsetRect(1, 1);
    // States 1 to 4 map to colours 0 to 3; any other value uses the normal colour instead of
    // reading outside the array.
    int index = state >= 1 && state <= 4 ? state - 1 : 0;
    HGDIOBJ oldFont = ::SelectObject(
        dc, m_font.GetSafeHandle() ? m_font.GetSafeHandle() : ::GetStockObject(DEFAULT_GUI_FONT));
    COLORREF oldColour = ::SetTextColor(dc, m_captionColours[index]);
    int oldMode = ::SetBkMode(dc, TRANSPARENT);
    ::DrawTextA(dc, m_caption, m_caption.GetLength(), &rect,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ::SetBkMode(dc, oldMode);
    ::SetTextColor(dc, oldColour);
    ::SelectObject(dc, oldFont);
}
