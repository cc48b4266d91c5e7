// CBufferDC: the paint context of a window whose drawing goes to an
// off-screen bitmap and reaches the window in one copy when painting ends.
#pragma once

#include "fx/gdi.h"

class CBufferDC : public CPaintDC {
public:
    // Begins painting the window; without a window or a paint context it
    // stays a plain paint context.
    explicit CBufferDC(HWND window);
    // Copies the buffer to the window and ends painting.
    ~CBufferDC() override;

    // With a rectangle no smaller than the buffer in both dimensions, the
    // buffer grows to it, keeping its content; then the bounds setting of
    // the context with the rectangle (or null) and the flags.
    UINT ResizeBuffer(const RECT* rect, UINT flags);
    // Restores a saved state and keeps drawing into the current buffer.
    bool RestoreDC(int saved);

    bool IsBuffered() const { return m_memDC != nullptr; }
    bool IsBufferReplaced() const { return m_replaced; }
    const CRect& GetBufferRect() const { return m_bufferRect; }
    HBITMAP GetBufferBitmap() const { return m_buffer; }

private:
    HDC m_outputDC = nullptr;
    HDC m_attribDC = nullptr;
    HDC m_memDC = nullptr;
    HBITMAP m_buffer = nullptr;
    HGDIOBJ m_oldBitmap = nullptr;
    CRect m_bufferRect;
    bool m_replaced = false;
};
