// GDI objects and device contexts. Owning types delete what they hold and
// cannot be copied; CDC itself owns nothing.
#pragma once

#include "fx/fx_api.h"
#include "fx/geometry.h"

#include <windows.h>

class CString;

// One owned GDI object (bitmap, font, brush, pen, region).
class FX_API CGdiObject {
public:
    CGdiObject() = default;
    explicit CGdiObject(HGDIOBJ object) : m_hObject(object) { }
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    CGdiObject(CGdiObject&& other) noexcept : m_hObject(other.Detach()) { }
    CGdiObject& operator=(CGdiObject&& other) noexcept;
    ~CGdiObject() { DeleteObject(); }

    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    bool Attach(HGDIOBJ object);
    HGDIOBJ Detach();
    bool DeleteObject();

protected:
    HGDIOBJ m_hObject = nullptr;
};

class FX_API CBitmap : public CGdiObject {
public:
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
    bool CreateCompatibleBitmap(HDC dc, int width, int height);
    bool LoadBitmap(UINT id, HINSTANCE module = nullptr);
    CSize GetSize() const;
};

class FX_API CFont : public CGdiObject {
public:
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
    bool CreateFontIndirect(const LOGFONTA& font);
    // A font of the given face and height in points at the screen's DPI.
    bool CreatePointFont(int tenthsOfPoint, const char* face, int weight = FW_NORMAL);
};

class FX_API CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
    bool CreateSolidBrush(COLORREF color);
};

class FX_API CPen : public CGdiObject {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
    bool CreatePen(int style, int width, COLORREF color);
};

class FX_API CRgn : public CGdiObject {
public:
    operator HRGN() const { return static_cast<HRGN>(m_hObject); }
    bool CreateRectRgn(int l, int t, int r, int b);
};

// Device context wrapper. m_hDC receives output, m_hAttribDC answers
// queries; both are the same context except while a buffer redirects them.
// Owns nothing: the derived kinds release what they acquire.
class FX_API CDC {
public:
    CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    virtual ~CDC() = default;

    HDC m_hDC = nullptr;
    HDC m_hAttribDC = nullptr;

    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }
    void Attach(HDC dc)
    {
        m_hDC = dc;
        m_hAttribDC = dc;
    }
    HDC Detach();

    HGDIOBJ SelectObject(HGDIOBJ object);
    int SaveDC();
    bool RestoreDC(int saved);
    COLORREF SetTextColor(COLORREF color);
    COLORREF SetBkColor(COLORREF color);
    int SetBkMode(int mode);
    UINT SetBoundsRect(const RECT* rect, UINT flags);
    int ExcludeClipRect(const RECT& rect);
    int IntersectClipRect(const RECT& rect);

    void FillSolidRect(const RECT& rect, COLORREF color);
    bool FillRect(const RECT& rect, HBRUSH brush);
    bool FrameRect(const RECT& rect, HBRUSH brush);
    bool Rectangle(const RECT& rect);
    bool MoveTo(int x, int y);
    bool LineTo(int x, int y);
    bool TextOut(int x, int y, const char* text, int length = -1);
    int DrawText(const char* text, RECT& rect, UINT format, int length = -1);
    CSize GetTextExtent(const char* text, int length = -1) const;
    bool BitBlt(int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop);
    bool DrawIcon(int x, int y, HICON icon);
    COLORREF GetPixel(int x, int y) const;
};

// A context compatible with another, deleted at the end of its scope.
class FX_API CMemoryDC : public CDC {
public:
    explicit CMemoryDC(HDC compatibleWith);
    ~CMemoryDC() override;
};

// The client area of a window (GetDC / ReleaseDC).
class FX_API CClientDC : public CDC {
public:
    explicit CClientDC(HWND window);
    ~CClientDC() override;

private:
    HWND m_hWnd;
};

// The whole window including its frame (GetWindowDC / ReleaseDC).
class FX_API CWindowDC : public CDC {
public:
    explicit CWindowDC(HWND window);
    ~CWindowDC() override;

private:
    HWND m_hWnd;
};

// BeginPaint at construction, EndPaint at destruction.
class FX_API CPaintDC : public CDC {
public:
    explicit CPaintDC(HWND window);
    ~CPaintDC() override;

    PAINTSTRUCT m_ps = {};

protected:
    HWND m_hWnd;
};

// Selects an object into a context and puts the previous one back.
class FX_API CSelectObject {
public:
    CSelectObject(HDC dc, HGDIOBJ object) : m_dc(dc), m_old(::SelectObject(dc, object)) { }
    CSelectObject(const CSelectObject&) = delete;
    CSelectObject& operator=(const CSelectObject&) = delete;
    ~CSelectObject()
    {
        if (m_old && m_old != HGDI_ERROR)
            ::SelectObject(m_dc, m_old);
    }

private:
    HDC m_dc;
    HGDIOBJ m_old;
};
