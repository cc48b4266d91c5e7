/*
 * Turns a running 64-bit byte count into a percentage and into the range and position of a
 * progress control. SetTotal picks the shift that both ShowRange and ShowPosition rely on, so
 * after a new total the range must be shown again before the position.
 */
#include "updater/dialogs/byte_progress.h"

#include <commctrl.h>

void CByteProgress::SetTotal(uint64_t total)
{
    m_total = total;
    m_shift = 0;
    // A total of 0x100000000 gets a shift of 2, since one step still leaves 0x80000000.
    while ((total >> m_shift) > 0x7FFFFFFFu)
        ++m_shift;
}

void CByteProgress::Advance(uint64_t bytes)
{
    m_done = bytes > UINT64_MAX - m_done ? UINT64_MAX : m_done + bytes;
}

int CByteProgress::Percent() const
{
    if (m_total == 0)
        return 0;
    if (m_done >= m_total)
        return 100;
    if (m_done <= UINT64_MAX / 100)
        return static_cast<int>(m_done * 100 / m_total);
    // done × 100 would not fit; the total is then above 1.8e17 bytes, where
    // dividing by total / 100 first loses nothing that shows.
    const uint64_t percent = m_done / (m_total / 100);
    return percent > 100 ? 100 : static_cast<int>(percent);
}

int CByteProgress::ControlPosition() const
{
    const uint64_t done = m_done < m_total ? m_done : m_total;
    return static_cast<int>(done >> m_shift);
}

void CByteProgress::ShowRange(HWND bar) const
{
    SendMessageA(bar, PBM_SETRANGE32, 0, ControlUpper());
}

void CByteProgress::ShowPosition(HWND bar) const
{
    SendMessageA(bar, PBM_SETPOS, static_cast<WPARAM>(ControlPosition()), 0);
}
