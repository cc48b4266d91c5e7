// Pictures and layouts for the table tests: bitmaps and icons of known
// sizes, a table layout over them, and an owner that records its calls.
#pragma once

#include "rooms/game_table.h"
#include "shell/owner_callback.h"

#include <windows.h>

#include <vector>

namespace tabletest {

inline HBITMAP MakeBitmap(int width, int height, COLORREF colour)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all = {0, 0, width, height};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

// A square icon of one colour; its hot spot is half its size.
inline HICON MakeIcon(int size, COLORREF colour)
{
    ICONINFO info = {};
    info.fIcon = TRUE;
    info.hbmColor = MakeBitmap(size, size, colour);
    info.hbmMask = MakeBitmap(size, size, RGB(0, 0, 0));
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return icon;
}

struct OwnerCall {
    int kind, code, param;
};

class RecordingOwner : public COwnerCallback {
public:
    std::vector<OwnerCall> calls;
    int answer = 0;
    int OnOwnerCall(int kind, int code, int param) override
    {
        calls.push_back({kind, code, param});
        return answer;
    }
    int Count(int kind, int code) const
    {
        int n = 0;
        for (const OwnerCall& c : calls)
            n += c.kind == kind && c.code == code;
        return n;
    }
};

inline int Param(const void* object)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(object));
}

// Pictures owned by the fixture, the way a room's schema library owns them.
class LayoutFixture {
public:
    // A cell of width x height with the given seats, each seat picture
    // seatWidth x seatHeight at its offset; a 48 x 20 button at the centre.
    LayoutFixture(int width, int height, const std::vector<POINT>& seatOffsets, int seatWidth = 20,
                  int seatHeight = 20)
    {
        table = MakeBitmap(60, 40, RGB(0, 120, 0));
        seatImage = MakeBitmap(seatWidth, seatHeight, RGB(128, 128, 128));
        button = MakeBitmap(48, 20, RGB(0, 0, 200));
        layout = TABLE_LAYOUT{};
        layout.transparentColour = RGB(255, 0, 255);
        layout.tableWidth = static_cast<uint32_t>(width);
        layout.tableHeight = static_cast<uint32_t>(height);
        for (int i = 0; i < 3; ++i) {
            layout.tableImages[i] = table;
            layout.buttonImages[i] = button;
        }
        layout.buttonMode = 1;
        layout.frameColour = RGB(255, 255, 0);
        layout.frameRight = width;
        layout.frameBottom = height;
        for (size_t i = 0; i < seatOffsets.size(); ++i) {
            SEAT_LAYOUT seat = {};
            seat.seatNumber = static_cast<uint32_t>(i);
            for (int k = 0; k < 3; ++k)
                seat.emptyImages[k] = seatImage;
            seat.transparentColour = RGB(255, 0, 255);
            seat.seatOffsetX = seatOffsets[i].x;
            seat.seatOffsetY = seatOffsets[i].y;
            seat.labelDirection = 2;
            seats.push_back(seat);
        }
        layout.seatCount = static_cast<uint32_t>(seats.size());
        layout.seats = seats.empty() ? nullptr : seats.data();
    }
    ~LayoutFixture()
    {
        DeleteObject(table);
        DeleteObject(seatImage);
        DeleteObject(button);
    }
    LayoutFixture(const LayoutFixture&) = delete;
    LayoutFixture& operator=(const LayoutFixture&) = delete;

    HBITMAP table, seatImage, button;
    std::vector<SEAT_LAYOUT> seats;
    TABLE_LAYOUT layout;
};

// Draws a table once into a scratch context, so that its seats have their
// rectangles.
inline void DrawOnce(CGameTable& table)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 400, 400);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    table.Draw(dc);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

}  // namespace tabletest
