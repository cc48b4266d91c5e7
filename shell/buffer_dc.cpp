/*
 * Redirects painting by swapping the context handles: after the constructor m_hDC and m_hAttribDC
 * name a memory context, and the destructor copies its bitmap to the window and swaps them back.
 * If the buffer cannot be made, m_memDC stays null, drawing goes straight to the window and the
 * other methods skip their buffer work.
 */
#include "shell/buffer_dc.h"

CBufferDC::CBufferDC(HWND window) : CPaintDC(window)
{
    if (!window || !m_hDC)
        return;
    m_outputDC = m_hDC;
    m_attribDC = m_hAttribDC;
    ::GetClientRect(window, &m_bufferRect);
    m_memDC = ::CreateCompatibleDC(m_outputDC);
    m_buffer = ::CreateCompatibleBitmap(m_outputDC, m_bufferRect.Width(), m_bufferRect.Height());
    if (!m_memDC || !m_buffer) {
        if (m_buffer)
            ::DeleteObject(m_buffer);
        if (m_memDC)
            ::DeleteDC(m_memDC);
        m_buffer = nullptr;
        m_memDC = nullptr;
        return;
    }
    m_oldBitmap = ::SelectObject(m_memDC, m_buffer);
    m_hDC = m_memDC;
    m_hAttribDC = m_memDC;
}

CBufferDC::~CBufferDC()
{
    if (!m_memDC)
        return;
    ::BitBlt(m_outputDC, m_bufferRect.left, m_bufferRect.top, m_bufferRect.Width(),
             m_bufferRect.Height(), m_memDC, 0, 0, SRCCOPY);
    ::SelectObject(m_memDC, m_oldBitmap);
    ::DeleteObject(m_buffer);
    // The base class gets its own handles back before its destructor runs.
    m_hDC = m_outputDC;
    m_hAttribDC = m_attribDC;
    ::DeleteDC(m_memDC);
    m_memDC = nullptr;
}

UINT CBufferDC::ResizeBuffer(const RECT* rect, UINT flags)
{
    if (rect && m_memDC) {
        CRect wanted(*rect);
        CRect kept = m_bufferRect;
        // Both dimensions must fit: from 100 x 80, a wanted 120 x 80 is taken, while 120 x 60
        // leaves the size alone. A new bitmap is made in either case.
        if (m_bufferRect.Width() <= wanted.Width() && m_bufferRect.Height() <= wanted.Height())
            m_bufferRect = wanted;
        HBITMAP bigger =
            ::CreateCompatibleBitmap(m_outputDC, m_bufferRect.Width(), m_bufferRect.Height());
        if (bigger) {
            HDC copyDC = ::CreateCompatibleDC(m_outputDC);
            HGDIOBJ copyOld = ::SelectObject(copyDC, bigger);
            ::BitBlt(copyDC, kept.left, kept.top, kept.Width(), kept.Height(), m_memDC, 0, 0,
                     SRCCOPY);
            ::SelectObject(copyDC, copyOld);
            ::DeleteDC(copyDC);
            ::SelectObject(m_memDC, bigger);
            ::DeleteObject(m_buffer);
            m_buffer = bigger;
            m_replaced = true;
        } else {
            // No bitmap was made, so the rectangle must again describe the one still in use.
            m_bufferRect = kept;
        }
    }
    return SetBoundsRect(rect, flags);
}

bool CBufferDC::RestoreDC(int saved)
{
    bool ok = CPaintDC::RestoreDC(saved);
    // The restored state would bring back a bitmap that was replaced.
    if (m_memDC && m_replaced)
        ::SelectObject(m_memDC, m_buffer);
    return ok;
}
