/*
 * Shows an on-screen keyboard in a popup window and passes its key presses to a target window. The
 * Build functions fill the key list; the skin's attributes later bring the images, whose sizes
 * decide the layout, so keys cannot be hit before that. Mouse messages go to the keys, a completed
 * click comes back as WM_SOFTKEY_PRESSED, and the window either flips Shift or Caps or sends
 * WM_SOFTKEY_CHAR to the target. The window owns all bitmaps; the keys only borrow the handles, so
 * they must be given new ones before the old are deleted.
 */
#include "shell/controls/soft_key_wnd.h"

#include "fx/gdi.h"
#include "shell/controls/skin_images.h"
#include "shell/window_messages.h"

#include <intrin.h>

#include <cstring>
#include <ctime>
#include <string>

namespace {

const char kSoftKeyClass[] = "LobbySoftKeyWnd";
const COLORREF kGrey = RGB(142, 142, 142);
const COLORREF kBlack = RGB(0, 0, 0);

uint32_t CalendarSeconds()
{
    return static_cast<uint32_t>(std::time(nullptr));
}

uint32_t TimeStampLow()
{
    // The low half of the processor's time stamp counter, which differs even between calls within
    // the same second.
    return static_cast<uint32_t>(__rdtsc());
}

bool RegisterSoftKeyClass()
{
    static bool registered = false;
    if (registered)
        return true;
    WNDCLASSA wc = {};
    // Without CS_DBLCLKS the second of two fast clicks arrives as an ordinary WM_LBUTTONDOWN, so
    // typing the same key quickly loses no press. No background brush is set either, as DrawKeys()
    // fills the whole client area.
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kSoftKeyClass;
    // A class that already exists counts as success. After a real failure the flag stays false and
    // the next call tries again.
    registered = RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    return registered;
}

CSize BitmapSize(HBITMAP bitmap)
{
    BITMAP info = {};
    if (!bitmap || !GetObjectA(bitmap, sizeof info, &info))
        return CSize();
    return CSize(info.bmWidth, info.bmHeight);
}

void DrawOneLine(HDC dc, char ch, RECT box, UINT format)
{
    char text[2] = {ch, '\0'};
    // Without DT_NOPREFIX the & on the 7 key would be taken as an underline mark and not drawn.
    DrawTextA(dc, text, 1, &box, format | DT_SINGLELINE | DT_NOPREFIX);
}

}  // namespace

SOFT_KEY_RANDOM_SOURCE g_softKeyRandomSource = {&CalendarSeconds, &TimeStampLow};

// ---- CSoftKey -------------------------------------------------------------

void CSoftKey::SetChars(signed char ch, signed char shifted)
{
    m_ch = ch;
    m_shifted = shifted;
}

void CSoftKey::SetBitmaps(HBITMAP normal, HBITMAP hover, HBITMAP pressed)
{
    // The images are the keyboard's: nothing is released here.
    m_images[0] = normal;
    m_images[1] = hover;
    m_images[2] = pressed;
    // The normal image alone sets the key's size. The rectangle goes back to the origin, so a
    // layout has to follow; with a null image it is empty and the key cannot be hit.
    CSize size = BitmapSize(normal);
    m_rect.SetRect(0, 0, size.cx, size.cy);
}

int CSoftKey::MoveTo(int x, int y)
{
    int width = m_rect.Width();
    int height = m_rect.Height();
    m_rect.SetRect(x, y, x + width, y + height);
    return width;
}

void CSoftKey::SetState(int state)
{
    // Mouse moves call this for each key over and over, so only a real change may cause a repaint.
    if (state == m_state)
        return;
    m_state = state;
    if (m_owner)
        ::InvalidateRect(m_owner, &m_rect, TRUE);
}

void CSoftKey::Draw(HDC dc, bool shiftOn, bool capsOn) const
{
    if (IsRowBreak())
        return;
    bool special = m_ch == 0;
    // A Shift or Caps key shows its pressed image for as long as its mode is on, wherever the
    // mouse is.
    bool latched =
        special && ((shiftOn && m_shifted == SK_SHIFT) || (capsOn && m_shifted == SK_CAPS));
    HBITMAP image = m_images[latched ? STATE_PRESSED : m_state];
    if (image) {
        HDC source = CreateCompatibleDC(dc);
        if (source) {
            HGDIOBJ old = SelectObject(source, image);
            BitBlt(dc, m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), source, 0, 0,
                   SRCCOPY);
            // The image must leave the DC before the DC is deleted; while selected it could be
            // neither drawn through another DC nor deleted by the keyboard.
            SelectObject(source, old);
            DeleteDC(source);
        }
    }

    CRect box = m_rect;
    box.DeflateRect(3, 3);
    SetTextColor(dc, kBlack);
    if (special) {
        const char* face = SoftKeySpecialText(m_shifted);
        int length = static_cast<int>(std::strlen(face));
        SIZE extent = {};
        GetTextExtentPoint32A(dc, face, length, &extent);
        CPoint centre = box.CenterPoint();
        TextOutA(dc, centre.x - extent.cx / 2, centre.y - extent.cy / 2, face, length);
    } else if (IsSoftKeyLetter(GetChars())) {
        DrawOneLine(dc, static_cast<char>(SoftKeyCharToSend(GetChars(), shiftOn, capsOn)), box,
                    DT_CENTER | DT_VCENTER);
    } else if (m_shifted == 0) {
        DrawOneLine(dc, static_cast<char>(m_ch), box, DT_CENTER | DT_VCENTER);
    } else {
        // Two symbols: the character bottom left, the shifted one top right;
        // the one Shift does not select is grey.
        SIZE m = {};
        // The width of an M gives each symbol a box wide enough for one character, placed at
        // opposite edges of the key.
        GetTextExtentPoint32A(dc, "M", 1, &m);
        RECT left = {box.left, box.top, box.left + m.cx, box.bottom};
        RECT right = {box.right - m.cx, box.top, box.right, box.bottom};
        SetTextColor(dc, shiftOn ? kGrey : kBlack);
        DrawOneLine(dc, static_cast<char>(m_ch), left, DT_BOTTOM);
        SetTextColor(dc, shiftOn ? kBlack : kGrey);
        DrawOneLine(dc, static_cast<char>(m_shifted), right, DT_TOP);
        SetTextColor(dc, kBlack);
    }
}

BOOL CSoftKey::OnLButtonDown(UINT, CPoint point)
{
    if (!m_rect.PtInRect(point))
        return FALSE;
    // Remembers that the press began on this key; OnLButtonUp() sends nothing without it.
    m_armed = TRUE;
    SetState(STATE_PRESSED);
    return TRUE;
}

BOOL CSoftKey::OnLButtonUp(UINT, CPoint point)
{
    if (m_rect.PtInRect(point)) {
        // Sent, not posted: the pointer leads into the keyboard's m_keys, so it has to be used
        // before anything changes that list. The handler must not add keys for the same reason.
        if (m_armed && m_owner)
            ::SendMessageA(m_owner, WM_SOFTKEY_PRESSED, 0, reinterpret_cast<LPARAM>(this));
        SetState(STATE_HOVER);
    } else {
        SetState(STATE_NORMAL);
    }
    // TRUE comes only from the key where the press began, wherever the button was released. Press
    // 5 and release over 6: key 5 goes back to normal, sends nothing, disarms and ends the
    // window's loop.
    if (!m_armed)
        return FALSE;
    m_armed = FALSE;
    return TRUE;
}

void CSoftKey::OnMouseMove(UINT, CPoint point)
{
    if (m_rect.PtInRect(point))
        SetState(m_armed ? STATE_PRESSED : STATE_HOVER);
    else
        SetState(STATE_NORMAL);
}

void CSoftKey::OnMouseLeave()
{
    SetState(STATE_NORMAL);
}

// ---- CSoftKeyWnd ----------------------------------------------------------

FX_BEGIN_MESSAGE_MAP(CSoftKeyWnd, CWnd)
FX_ON_WM_CREATE(OnCreate)
FX_ON_WM_DESTROY(OnDestroy)
FX_ON_MESSAGE(WM_NCCALCSIZE, OnNcCalcSize)
FX_ON_WM_PAINT(OnPaint)
FX_ON_WM_MOUSEMOVE(OnMouseMove)
FX_ON_WM_LBUTTONDOWN(OnLButtonDown)
FX_ON_WM_LBUTTONUP(OnLButtonUp)
FX_ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
FX_ON_MESSAGE(WM_SOFTKEY_PRESSED, OnSoftKeyPressed)
FX_END_MESSAGE_MAP()

CSoftKeyWnd::CSoftKeyWnd() = default;

CSoftKeyWnd::~CSoftKeyWnd()
{
    if (m_hWnd)
        DestroyWindow();
    // Covers a keyboard whose window was never created. After DestroyWindow() has run OnDestroy()
    // the handles are already null and this does nothing.
    ReleaseImages();
}

void CSoftKeyWnd::AddKey(signed char ch, signed char shifted)
{
    CSoftKey key;
    key.SetChars(ch, shifted);
    // Null while there is no window yet; OnCreate() then gives the handle to the keys added
    // earlier.
    key.SetOwner(m_hWnd);
    m_keys.push_back(key);
}

bool CSoftKeyWnd::Create(HWND owner)
{
    if (!RegisterSoftKeyClass())
        return false;
    POINT origin = {0, 0};
    if (owner)
        ::ClientToScreen(owner, &origin);
    // A provisional size until PlaceAt() sets the one the layout calculated. The owner is used
    // only for this position.
    CRect rect(origin.x, origin.y, origin.x + 450, origin.y + 150);
    return CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kSoftKeyClass, "", WS_POPUP | WS_CLIPSIBLINGS,
                    rect, nullptr, 0);
}

void CSoftKeyWnd::PlaceAt(int x, int bottomY)
{
    // Only the first call with a window takes effect; calls made before it exists do not use up
    // that chance.
    if (m_placed || !m_hWnd)
        return;
    m_placed = true;
    // The bottom edge is what the caller fixes: an area 122 high with bottomY 400 starts at 278.
    // The layout must be calculated before this, since the size comes from it.
    SetWindowPos(nullptr, x, bottomY - m_areaHeight, m_areaWidth, m_areaHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void CSoftKeyWnd::CalcLayout()
{
    std::vector<SOFT_KEY_PLACE> places;
    places.reserve(m_keys.size());
    // Widths come from the current images, so this has to run again whenever SetBitmaps() has been
    // called.
    for (const CSoftKey& key : m_keys)
        places.push_back({key.IsRowBreak(), key.GetRect().Width()});
    std::vector<SOFT_KEY_POS> positions;
    if (!CalcSoftKeyLayout(places, GetMetrics(), positions, m_areaWidth, m_areaHeight))
        return;
    for (size_t i = 0; i < m_keys.size(); ++i)
        if (!m_keys[i].IsRowBreak())
            m_keys[i].MoveTo(positions[i].x, positions[i].y);
}

int CSoftKeyWnd::OnCreate(LPCREATESTRUCTA)
{
    // If creation fails here, the window is not attached to the skin listeners.
    if (Default() == -1)
        return -1;
    CSkinChangeListener::Attach(&g_skinListeners);
    for (CSoftKey& key : m_keys)
        key.SetOwner(m_hWnd);
    return 0;
}

void CSoftKeyWnd::OnDestroy()
{
    Default();
    CSkinChangeListener::Detach();
    // The keys let go of their handles before ReleaseImages() deletes the bitmaps, so none is left
    // pointing at a deleted one.
    for (CSoftKey& key : m_keys)
        key.SetBitmaps(nullptr, nullptr, nullptr);
    ReleaseImages();
}

LRESULT CSoftKeyWnd::OnNcCalcSize(WPARAM, LPARAM)
{
    // No frame: the whole window is client area.
    return 0;
}

void CSoftKeyWnd::OnPaint()
{
    {
        // Beginning and ending the paint marks the window as valid; without it WM_PAINT would keep
        // coming. DrawKeys() then uses a client DC, which is not limited to the update region, and
        // repaints everything.
        CPaintDC validate(m_hWnd);
    }
    DrawKeys();
}

void CSoftKeyWnd::DrawKeys()
{
    if (!m_hWnd)
        return;
    CRect client = GetClientRect();
    CClientDC dc(m_hWnd);
    HDC memory = CreateCompatibleDC(dc);
    if (!memory)
        return;
    // Made from the window's DC, because a fresh memory DC holds a monochrome bitmap and would
    // give a buffer without colours. Drawing into the buffer first avoids flicker.
    HBITMAP buffer = CreateCompatibleBitmap(dc, client.Width(), client.Height());
    HGDIOBJ oldBitmap = SelectObject(memory, buffer);
    // The colour first, so that a background image smaller than the window
    // leaves the colour around it.
    HBRUSH brush = CreateSolidBrush(m_bkColor);
    FillRect(memory, &client, brush);
    DeleteObject(brush);
    if (IsNumeric() && m_background) {
        CSize size = BitmapSize(m_background);
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ oldSource = SelectObject(source, m_background);
        BitBlt(memory, 0, 0, size.cx, size.cy, source, 0, 0, SRCCOPY);
        SelectObject(source, oldSource);
        DeleteDC(source);
    }
    IntersectClipRect(memory, client.left, client.top, client.right, client.bottom);
    HGDIOBJ oldFont = SelectObject(memory, GetStockObject(DEFAULT_GUI_FONT));
    int oldMode = SetBkMode(memory, TRANSPARENT);
    for (const CSoftKey& key : m_keys)
        key.Draw(memory, m_shift, m_caps);
    BitBlt(dc, 0, 0, client.Width(), client.Height(), memory, 0, 0, SRCCOPY);
    SetBkMode(memory, oldMode);
    SelectObject(memory, oldFont);
    // The buffer has to be deselected before it can be deleted.
    SelectObject(memory, oldBitmap);
    DeleteDC(memory);
    DeleteObject(buffer);
}

void CSoftKeyWnd::OnMouseMove(UINT flags, CPoint point)
{
    // A leave request is used up by one WM_MOUSELEAVE, so each move renews it. Without that
    // message a key would keep its hover image after the mouse has left the window.
    TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, m_hWnd, 0};
    TrackMouseEvent(&track);
    // Every key gets the move, not just the one under the mouse, so that the key just left returns
    // to normal.
    for (CSoftKey& key : m_keys)
        key.OnMouseMove(flags, point);
    Default();
}

void CSoftKeyWnd::OnLButtonDown(UINT flags, CPoint point)
{
    for (CSoftKey& key : m_keys)
        if (key.OnLButtonDown(flags, point))
            break;
}

void CSoftKeyWnd::OnLButtonUp(UINT flags, CPoint point)
{
    // The loop may pass keys that only change their look; it stops at the key that was armed.
    for (CSoftKey& key : m_keys)
        if (key.OnLButtonUp(flags, point))
            break;
}

LRESULT CSoftKeyWnd::OnMouseLeave(WPARAM, LPARAM)
{
    for (CSoftKey& key : m_keys)
        key.OnMouseLeave();
    return 0;
}

LRESULT CSoftKeyWnd::OnSoftKeyPressed(WPARAM wParam, LPARAM lParam)
{
    const CSoftKey* key = reinterpret_cast<const CSoftKey*>(lParam);
    if (!key)
        return 0;
    if (key->GetChar() != 0) {
        signed char ch = SoftKeyCharToSend(key->GetChars(), m_shift, m_caps);
        // Characters travel in lParam and special keys in wParam, which lets the target tell them
        // apart: CSoftKey sends wParam 0, so 5 arrives as (0, 53) and backspace as (6, 0). Without
        // a target the press is dropped.
        if (m_target)
            ::SendMessageA(m_target, WM_SOFTKEY_CHAR, wParam, static_cast<LPARAM>(ch));
        return 0;
    }
    switch (key->GetShifted()) {
    case SK_CAPS: m_caps = !m_caps; break;
    // Shift works like a lock here: sending a character does not clear it, a second press does.
    case SK_SHIFT: m_shift = !m_shift; break;
    case SK_BACKSPACE:
    case SK_RESET:
        if (m_target)
            ::SendMessageA(m_target, WM_SOFTKEY_CHAR, static_cast<WPARAM>(key->GetShifted()), 0);
        break;
    default: break;
    }
    // Both modes can change the faces of many keys, so the whole window is repainted.
    Invalidate(true);
    return 0;
}

BOOL CSoftKeyWnd::OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt)
{
    if (kind == SKIN_QUERY_NAME) {
        // Other windows' queries reach this listener too, and only the keyboard's own may be
        // answered.
        if (!m_hWnd || window != m_hWnd) {
            if (skinIt)
                *skinIt = 0;
            return FALSE;
        }
        if (skinIt)
            *skinIt = 1;
        text = GetSkinKey();
        return TRUE;
    }
    if (kind == SKIN_QUERY_ATTRIBUTES && m_hWnd && window == m_hWnd) {
        ApplySkinAttributes(text);
        // Not answered: the engine's own handling goes on.
        return FALSE;
    }
    return FALSE;
}

void CSoftKeyWnd::ApplySkinAttributes(const CString& text)
{
    static const char* const kGroupNames[IMG_GROUPS] = {"bmpLetter", "bmpLock", "bmpShift",
                                                        "bmpBackspace", "bmpReset"};
    // The new set is loaded completely before the old one is touched. A key image the attributes
    // do not name stays null and so disappears, while the colour and the background keep their old
    // value when not named.
    HBITMAP fresh[IMG_GROUPS][3] = {};
    HBITMAP background = nullptr;
    bool backgroundNamed = false;
    void* source = GetSkinImageSource();

    std::string list = text.str();
    std::string key;
    std::string value;
    while (ParseSkinAttr(list, key, value)) {
        if (lstrcmpiA(key.c_str(), "bkClr") == 0) {
            ParseSkinColour(value, m_bkColor);
            continue;
        }
        if (IsNumeric() && key == "bmpBk") {
            // If an attribute appears twice the last one wins, and the earlier bitmap is deleted
            // because nothing else refers to it yet.
            if (background)
                DeleteObject(background);
            background = LoadSkinImage(source, value.c_str());
            // Set even when loading fails, so a named but missing image removes the old
            // background, while an attribute list without bmpBk keeps it.
            backgroundNamed = true;
            continue;
        }
        for (int group = 0; group < IMG_GROUPS; ++group) {
            if (group == IMG_RESET && !IsNumeric())
                break;
            std::string base = kGroupNames[group];
            // The name must be the group name plus exactly one character. bmpShift2 matches the
            // Shift group, and its digit picks index 1, the hover image; 1 is normal and 3 is
            // pressed.
            if (key.size() != base.size() + 1 || key.compare(0, base.size(), base) != 0)
                continue;
            char digit = key[base.size()];
            if (digit < '1' || digit > '3')
                continue;
            HBITMAP& slot = fresh[group][digit - '1'];
            if (slot)
                DeleteObject(slot);
            slot = LoadSkinImage(source, value.c_str());
        }
    }

    for (CSoftKey& k : m_keys) {
        int group = -1;
        if (k.GetChar() != 0)
            group = IMG_LETTER;
        else if (k.GetShifted() == SK_CAPS)
            group = IMG_LOCK;
        else if (k.GetShifted() == SK_SHIFT)
            group = IMG_SHIFT;
        else if (k.GetShifted() == SK_BACKSPACE)
            group = IMG_BACKSPACE;
        else if (k.GetShifted() == SK_RESET && IsNumeric())
            group = IMG_RESET;
        // Row breaks end up here, as does a Reset key on a keyboard that is not numeric.
        if (group < 0)
            k.SetBitmaps(nullptr, nullptr, nullptr);
        else
            k.SetBitmaps(fresh[group][0], fresh[group][1], fresh[group][2]);
    }

    // The keys now hold the new images only: the old ones can go.
    for (auto& group : m_images)
        for (HBITMAP& image : group)
            if (image)
                DeleteObject(image);
    // Hands the new bitmaps over to the window; the copied-over handles were deleted just above.
    std::memcpy(m_images, fresh, sizeof m_images);
    if (backgroundNamed) {
        if (m_background)
            DeleteObject(m_background);
        m_background = background;
    }
    // SetBitmaps() put each key back at the origin with its new size, so positions and area size
    // have to be worked out again before painting.
    CalcLayout();
    Invalidate(true);
}

void CSoftKeyWnd::ReleaseImages()
{
    for (auto& group : m_images)
        for (HBITMAP& image : group) {
            if (image)
                DeleteObject(image);
            // Cleared so that a second call, as from the destructor after OnDestroy(), deletes
            // nothing twice.
            image = nullptr;
        }
    if (m_background)
        DeleteObject(m_background);
    m_background = nullptr;
}

// ---- Layouts --------------------------------------------------------------

void BuildFullLayout(CSoftKeyWnd& keyboard)
{
    for (int row = 0; row < 4; ++row) {
        // Each row draws its own value, which FullLayoutRow() reduces to the length of that row's
        // table.
        int r = SoftKeyDrawRandom(g_softKeyRandomSource.calendarSeconds());
        for (const SOFT_KEY_CHARS& k : FullLayoutRow(row, r))
            keyboard.AddKey(k.ch, k.shifted);
    }
}

void BuildNumericLayout(CSoftKeyNumWnd& keyboard)
{
    // The sum may wrap around at 32 bits, which does no harm to a seed.
    uint32_t seed = g_softKeyRandomSource.calendarSeconds() + g_softKeyRandomSource.timeStampLow();
    for (const SOFT_KEY_CHARS& k : NumericLayoutKeys(SoftKeyDrawRandom(seed)))
        keyboard.AddKey(k.ch, k.shifted);
    // Adding keys calculates no positions, so these measures can follow the keys as long as they
    // are set before the layout.
    keyboard.SetRowHeight(kNumericKeyboardMetrics.rowHeight);
    keyboard.SetKeyGap(kNumericKeyboardMetrics.gap);
    keyboard.SetMargin(kNumericKeyboardMetrics.margin);
}
