// Byte counts of a download run on a progress control, whose range and
// position are 31-bit signed numbers: the counts stay 64-bit here and go to
// the control shifted right far enough for the total to fit.
#pragma once

#include <windows.h>

#include <cstdint>

class CByteProgress {
public:
    void SetTotal(uint64_t total);
    // Adds bytes; the sum saturates instead of wrapping.
    void Advance(uint64_t bytes);
    void SetDone(uint64_t done) { m_done = done; }

    uint64_t Total() const { return m_total; }
    uint64_t Done() const { return m_done; }
    // min(100, done × 100 / total), 0 for a total of 0.
    int Percent() const;
    // The range's upper bound and the position for the control; the
    // position never passes the bound.
    int ControlUpper() const { return static_cast<int>(m_total >> m_shift); }
    int ControlPosition() const;

    // Puts the range and the position on the progress control.
    void ShowRange(HWND bar) const;
    void ShowPosition(HWND bar) const;

private:
    uint64_t m_total = 0;
    uint64_t m_done = 0;
    unsigned m_shift = 0;  // bits dropped on the way to the control
};
