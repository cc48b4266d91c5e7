/*
 * Wraps GDI objects and device contexts so that their handles are released with the right call.
 * Object creators pass the new handle to Attach, which deletes the one held before; Detach gives a
 * handle up without deleting it. CDC forwards drawing to m_hDC and measures text on m_hAttribDC.
 * The derived contexts obtain a handle in the constructor and give it back in the destructor, each
 * with the call that matches how it was obtained.
 */
#include "fx/gdi.h"

CGdiObject& CGdiObject::operator=(CGdiObject&& other) noexcept
{
    // Moving an object onto itself would otherwise delete its own handle.
    if (this != &other) {
        DeleteObject();
        m_hObject = other.Detach();
    }
    return *this;
}

// Takes ownership, so the handle must not be the one already held, which is deleted first. A null
// handle leaves the object empty and returns false, which is how the Create methods report
// failure.
bool CGdiObject::Attach(HGDIOBJ object)
{
    DeleteObject();
    m_hObject = object;
    return object != nullptr;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ object = m_hObject;
    m_hObject = nullptr;
    return object;
}

bool CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return false;
    BOOL ok = ::DeleteObject(m_hObject);
    // Cleared even when GDI refuses, so the handle is not deleted twice. An object still selected
    // into a device context should be selected out first.
    m_hObject = nullptr;
    return ok != FALSE;
}

bool CBitmap::CreateCompatibleBitmap(HDC dc, int width, int height)
{
    return Attach(::CreateCompatibleBitmap(dc, width, height));
}

bool CBitmap::LoadBitmap(UINT id, HINSTANCE module)
{
    // Without a module the bitmap comes from the program's executable, not from this DLL.
    if (!module)
        module = GetModuleHandleA(nullptr);
    return Attach(::LoadBitmapA(module, MAKEINTRESOURCEA(id)));
}

CSize CBitmap::GetSize() const
{
    BITMAP info = {};
    if (!m_hObject || !::GetObjectA(m_hObject, sizeof info, &info))
        return CSize();
    return CSize(info.bmWidth, info.bmHeight);
}

bool CFont::CreateFontIndirect(const LOGFONTA& font)
{
    return Attach(::CreateFontIndirectA(&font));
}

bool CFont::CreatePointFont(int tenthsOfPoint, const char* face, int weight)
{
    LOGFONTA font = {};
    HDC screen = ::GetDC(nullptr);
    // There are 72 points to an inch and the size is in tenths, hence 720: 90 at 96 dots per inch
    // gives 90 * 96 / 720 = 12, stored as -12. The minus sign asks for character height without
    // internal leading.
    font.lfHeight = -MulDiv(tenthsOfPoint, ::GetDeviceCaps(screen, LOGPIXELSY), 720);
    ::ReleaseDC(nullptr, screen);
    font.lfWeight = weight;
    font.lfCharSet = DEFAULT_CHARSET;
    // Cuts a long name to 31 characters and always terminates it.
    lstrcpynA(font.lfFaceName, face ? face : "", LF_FACESIZE);
    return CreateFontIndirect(font);
}

bool CBrush::CreateSolidBrush(COLORREF color)
{
    return Attach(::CreateSolidBrush(color));
}

bool CPen::CreatePen(int style, int width, COLORREF color)
{
    return Attach(::CreatePen(style, width, color));
}

bool CRgn::CreateRectRgn(int l, int t, int r, int b)
{
    return Attach(::CreateRectRgn(l, t, r, b));
}

HDC CDC::Detach()
{
    HDC dc = m_hDC;
    m_hDC = nullptr;
    m_hAttribDC = nullptr;
    return dc;
}

// Returns the object selected before; keep it and select it back before deleting the new one.
HGDIOBJ CDC::SelectObject(HGDIOBJ object)
{
    return ::SelectObject(m_hDC, object);
}

int CDC::SaveDC()
{
    return ::SaveDC(m_hDC);
}

// Takes the number SaveDC returned, or a negative count back from now: -1 undoes the latest save.
bool CDC::RestoreDC(int saved)
{
    return ::RestoreDC(m_hDC, saved) != FALSE;
}

COLORREF CDC::SetTextColor(COLORREF color)
{
    return ::SetTextColor(m_hDC, color);
}

COLORREF CDC::SetBkColor(COLORREF color)
{
    return ::SetBkColor(m_hDC, color);
}

int CDC::SetBkMode(int mode)
{
    return ::SetBkMode(m_hDC, mode);
}

UINT CDC::SetBoundsRect(const RECT* rect, UINT flags)
{
    return ::SetBoundsRect(m_hDC, rect, flags);
}

int CDC::ExcludeClipRect(const RECT& rect)
{
    return ::ExcludeClipRect(m_hDC, rect.left, rect.top, rect.right, rect.bottom);
}

int CDC::IntersectClipRect(const RECT& rect)
{
    return ::IntersectClipRect(m_hDC, rect.left, rect.top, rect.right, rect.bottom);
}

void CDC::FillSolidRect(const RECT& rect, COLORREF color)
{
    // Drawing no text with ETO_OPAQUE fills the rectangle in the background colour, which avoids
    // creating a brush. The old colour is put back so that later text is not affected.
    COLORREF old = ::SetBkColor(m_hDC, color);
    ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, old);
}

bool CDC::FillRect(const RECT& rect, HBRUSH brush)
{
    return ::FillRect(m_hDC, &rect, brush) != 0;
}

bool CDC::FrameRect(const RECT& rect, HBRUSH brush)
{
    return ::FrameRect(m_hDC, &rect, brush) != 0;
}

bool CDC::Rectangle(const RECT& rect)
{
    return ::Rectangle(m_hDC, rect.left, rect.top, rect.right, rect.bottom) != FALSE;
}

bool CDC::MoveTo(int x, int y)
{
    return ::MoveToEx(m_hDC, x, y, nullptr) != FALSE;
}

// The end point itself is not drawn, so joined lines do not paint a corner twice.
bool CDC::LineTo(int x, int y)
{
    return ::LineTo(m_hDC, x, y) != FALSE;
}

bool CDC::TextOut(int x, int y, const char* text, int length)
{
    // A negative length means the text is null-terminated and is measured here; otherwise the text
    // needs no terminator.
    if (length < 0)
        length = lstrlenA(text);
    return ::TextOutA(m_hDC, x, y, text, length) != FALSE;
}

// With DT_CALCRECT nothing is drawn and rect is changed to the size needed, which is why it is not
// const.
int CDC::DrawText(const char* text, RECT& rect, UINT format, int length)
{
    return ::DrawTextA(m_hDC, text, length, &rect, format);
}

CSize CDC::GetTextExtent(const char* text, int length) const
{
    if (length < 0)
        length = lstrlenA(text);
    SIZE size = {};
    ::GetTextExtentPoint32A(m_hAttribDC, text, length, &size);
    return CSize(size.cx, size.cy);
}

bool CDC::BitBlt(int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop)
{
    return ::BitBlt(m_hDC, x, y, width, height, source, sx, sy, rop) != FALSE;
}

bool CDC::DrawIcon(int x, int y, HICON icon)
{
    return ::DrawIcon(m_hDC, x, y, icon) != FALSE;
}

COLORREF CDC::GetPixel(int x, int y) const
{
    return ::GetPixel(m_hDC, x, y);
}

CMemoryDC::CMemoryDC(HDC compatibleWith)
{
    // A new memory context holds a one-pixel monochrome bitmap, so select a real bitmap before
    // drawing.
    Attach(::CreateCompatibleDC(compatibleWith));
}

CMemoryDC::~CMemoryDC()
{
    if (m_hDC)
        ::DeleteDC(Detach());
}

CClientDC::CClientDC(HWND window) : m_hWnd(window)
{
    // A null window gives the context of the whole screen. The window is kept because ReleaseDC
    // needs the same one.
    Attach(::GetDC(window));
}

CClientDC::~CClientDC()
{
    if (m_hDC)
        ::ReleaseDC(m_hWnd, Detach());
}

CWindowDC::CWindowDC(HWND window) : m_hWnd(window)
{
    // Covers the whole window with its title bar and borders; the origin is the window's corner,
    // not the client area's.
    Attach(::GetWindowDC(window));
}

CWindowDC::~CWindowDC()
{
    if (m_hDC)
        ::ReleaseDC(m_hWnd, Detach());
}

CPaintDC::CPaintDC(HWND window) : m_hWnd(window)
{
    // BeginPaint also validates the update region; without it the system would keep sending
    // WM_PAINT.
    if (window)
        Attach(::BeginPaint(window, &m_ps));
}

CPaintDC::~CPaintDC()
{
    // Tests the window, not the context, so that each BeginPaint gets its EndPaint.
    if (m_hWnd)
        ::EndPaint(m_hWnd, &m_ps);
    // EndPaint has already released the context, so the handle is only dropped here.
    Detach();
}
