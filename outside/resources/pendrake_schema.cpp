// Pendrake's room schemas: the look of a room's tables. Schemas 2, 3 and 4
// are tables of that many seats; 100-102 are test schemas (seats without
// hover and pressed images, label direction 9, seventeen seats, a table of
// no width). The
// pictures are made once and handed out again on every call: they stay the
// library's.
#include "outside/resources/badge_icon.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

#pragma pack(push, 4)
// Eleven four-byte fields, 44 bytes in all. Pictures are passed as handles squeezed into 32-bit
// words by Word, with 0 for no picture.
struct SchemaSeat {
    uint32_t seatNumber;
    uint32_t emptyImages[3];
    uint32_t readyIcon;
    uint32_t transparentColour;
    int32_t seatOffsetX, seatOffsetY;
    int32_t readyOffsetX, readyOffsetY;
    uint32_t labelDirection;
};
// The caller sets seatCount and seats before the call and owns what they point to; GetRoomSchema
// fills in the rest.
struct Schema {
    uint32_t backColour;
    // Used both ways: on entry the number of entries that seats can hold, on return the number of
    // seats in the schema.
    uint32_t* seatCount;
    SchemaSeat* seats;
    uint32_t tableWidth, tableHeight;
    uint32_t tableImages[3];
    uint32_t buttonImages[3];
    uint32_t tableIcon;
    uint32_t transparentColour;
    int32_t imageOffsetX, imageOffsetY;
    int32_t iconOffsetX, iconOffsetY;
    int32_t buttonOffsetX, buttonOffsetY;
    int32_t frameLeft, frameTop, frameRight, frameBottom;
    uint32_t frameColour;
};
#pragma pack(pop)
static_assert(sizeof(SchemaSeat) == 44, "schema seat entry");
// 24 fields of four bytes. This holds only if the two pointers take four bytes each, so the code
// builds for 32-bit targets alone, and that is also why Word loses nothing of a handle.
static_assert(sizeof(Schema) == 96, "schema record");
static_assert(offsetof(Schema, frameColour) == 92, "schema record");

constexpr COLORREF kKey = RGB(255, 0, 255);
constexpr COLORREF kBack = RGB(34, 86, 62);
constexpr int kWidth = 200, kHeight = 160;
constexpr int kSeat = 28;

uint32_t Word(const void* handle)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
}

// A picture on the colour key: an ellipse or a rounded square, with an
// optional text in the middle.
HBITMAP MakePicture(int width, int height, COLORREF fill, COLORREF edge, bool ellipse,
                    const char* text)
{
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    ::ReleaseDC(nullptr, screen);
    if (!dc || !bitmap) {
        if (dc)
            ::DeleteDC(dc);
        return bitmap;
    }
    // The old bitmap, brush and pen are kept so they can be selected back at the end: GDI objects
    // must not be deleted while a device context still uses them.
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    RECT all = {0, 0, width, height};
    // The key colour fills the whole picture first, so what stays outside the shape has the colour
    // that the schema names as transparent.
    HBRUSH key = ::CreateSolidBrush(kKey);
    ::FillRect(dc, &all, key);
    ::DeleteObject(key);
    HBRUSH brush = ::CreateSolidBrush(fill);
    HPEN pen = ::CreatePen(PS_SOLID, 2, edge);
    HGDIOBJ oldBrush = ::SelectObject(dc, brush);
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    if (ellipse)
        ::Ellipse(dc, 1, 1, width - 1, height - 1);
    else
        ::RoundRect(dc, 1, 1, width - 1, height - 1, 8, 8);
    if (text) {
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, RGB(255, 255, 255));
        ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
        ::DrawTextA(dc, text, -1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    ::SelectObject(dc, oldPen);
    ::SelectObject(dc, oldBrush);
    ::DeleteObject(pen);
    ::DeleteObject(brush);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    return bitmap;
}

// The handles are shared by all schemas and live as long as the library. A caller who deleted one
// would break the pictures of every later call.
struct Pictures {
    HBITMAP tables[3];
    HBITMAP buttons[3];
    HBITMAP seats[3];
    HICON lock;
    HICON ready;
};

const Pictures& GetPictures()
{
    // The pictures are drawn at the first call, and C++ makes sure this happens once even if
    // several threads arrive together. Later calls get the same handles.
    static Pictures pictures = [] {
        Pictures p = {};
        p.tables[0] = MakePicture(80, 56, RGB(40, 130, 80), RGB(120, 80, 40), true, nullptr);
        p.tables[1] = MakePicture(80, 56, RGB(170, 60, 50), RGB(120, 80, 40), true, nullptr);
        p.tables[2] = MakePicture(80, 56, RGB(200, 130, 40), RGB(120, 80, 40), true, nullptr);
        p.buttons[0] = MakePicture(48, 20, RGB(50, 110, 190), RGB(20, 50, 100), false, "开始");
        p.buttons[1] = MakePicture(48, 20, RGB(80, 150, 230), RGB(20, 50, 100), false, "开始");
        p.buttons[2] = MakePicture(48, 20, RGB(30, 70, 140), RGB(20, 50, 100), false, "开始");
        p.seats[0] = MakePicture(kSeat, kSeat, RGB(150, 150, 150), RGB(90, 90, 90), false, nullptr);
        p.seats[1] = MakePicture(kSeat, kSeat, RGB(200, 200, 200), RGB(90, 90, 90), false, nullptr);
        p.seats[2] = MakePicture(kSeat, kSeat, RGB(100, 100, 100), RGB(60, 60, 60), false, nullptr);
        p.lock = MakeBadgeIcon(16, RGB(230, 180, 30), RGB(60, 40, 0), true);
        p.ready = MakeBadgeIcon(16, RGB(70, 190, 90), RGB(255, 255, 255), true);
        return p;
    }();
    return pictures;
}

// Offsets are in pixels. A cell is 200 x 160, so its centre is 100 from the left and right edges,
// and the side seats at 62 with their 28 pixels stay within it.
struct SeatPlace {
    int x, y;            // seat offset from the cell centre
    int readyX, readyY;  // ready icon offset
    uint32_t direction;  // label direction
};
// Top, right, bottom, left.
const SeatPlace kTop = {0, -52, -36, -62, 2};
const SeatPlace kRight = {62, 0, 60, -30, 4};
const SeatPlace kBottom = {0, 42, -36, 46, 2};
const SeatPlace kLeft = {-62, 0, -76, -30, 4};

void FillSeat(SchemaSeat& seat, uint32_t number, const SeatPlace& place, const Pictures& p)
{
    // Clears whatever the caller's array held before the fields are set.
    seat = SchemaSeat{};
    seat.seatNumber = number;
    for (int i = 0; i < 3; ++i)
        seat.emptyImages[i] = Word(p.seats[i]);
    seat.readyIcon = Word(p.ready);
    seat.transparentColour = kKey;
    seat.seatOffsetX = place.x;
    seat.seatOffsetY = place.y;
    seat.readyOffsetX = place.readyX;
    seat.readyOffsetY = place.readyY;
    seat.labelDirection = place.direction;
}

// Leaves seatCount and seats alone: they are the caller's pointers, and GetRoomSchema still needs
// them afterwards.
void FillTable(Schema* schema, const Pictures& p)
{
    schema->backColour = kBack;
    schema->tableWidth = kWidth;
    schema->tableHeight = kHeight;
    for (int i = 0; i < 3; ++i) {
        schema->tableImages[i] = Word(p.tables[i]);
        schema->buttonImages[i] = Word(p.buttons[i]);
    }
    schema->tableIcon = Word(p.lock);
    schema->transparentColour = kKey;
    schema->imageOffsetX = 0;
    schema->imageOffsetY = 0;
    schema->iconOffsetX = -4;
    schema->iconOffsetY = -14;
    schema->buttonOffsetX = 0;
    schema->buttonOffsetY = 0;
    // The frame lies 2 pixels inside the cell, from (2, 2) to (198, 158).
    schema->frameLeft = 2;
    schema->frameTop = 2;
    schema->frameRight = kWidth - 2;
    schema->frameBottom = kHeight - 2;
    schema->frameColour = RGB(255, 220, 0);
}

}  // namespace

// Returns 1 on success and 0 for a missing pointer or an unknown id. Both checks come before the
// first write, so a failed call leaves the caller's record as it was.
extern "C" int WINAPI GetRoomSchema(uint32_t schemaId, Schema* schema)
{
    if (!schema || !schema->seatCount || !schema->seats)
        return 0;
    // Has room for the largest schema; a case with more seats needs a larger array. Entries from
    // count on stay null and are never read.
    const SeatPlace* places[17] = {};
    uint32_t count = 0;
    switch (schemaId) {
    case 2:
        places[0] = &kTop, places[1] = &kBottom, count = 2;
        break;
    case 3:
        places[0] = &kLeft, places[1] = &kRight, places[2] = &kBottom, count = 3;
        break;
    case 4:
    // The test schemas start as the plain four-seat table and are changed after filling.
    case 100:
    case 101:
    case 103:
        places[0] = &kTop, places[1] = &kRight, places[2] = &kBottom, places[3] = &kLeft;
        count = 4;
        break;
    case 102:
        // Seats alternate between two places, nine at the top and eight at the bottom, so they lie
        // on top of each other.
        for (int i = 0; i < 17; ++i)
            places[i] = (i % 2) ? &kBottom : &kTop;
        count = 17;
        break;
    default:
        return 0;
    }
    const Pictures& p = GetPictures();
    FillTable(schema, p);
    // Writes no more entries than the caller's array holds, but reports
    // every seat the schema has.
    uint32_t capacity = *schema->seatCount;
    // With room for 4 entries, schema 102 fills 4 and reports 17, which tells the caller how large
    // an array it needs. The capacity is read beforehand because the same variable receives the
    // count.
    for (uint32_t i = 0; i < count && i < capacity; ++i) {
        FillSeat(schema->seats[i], i, *places[i], p);
        // Even seats lose image 1 and odd seats image 2, so each kind of gap occurs. Image 0 is
        // always there.
        if (schemaId == 100)
            schema->seats[i].emptyImages[1 + i % 2] = 0;
        if (schemaId == 101)
            schema->seats[i].labelDirection = 9;
    }
    // Has to come after FillTable, which sets the normal width of 200.
    if (schemaId == 103)
        schema->tableWidth = 0;
    *schema->seatCount = count;
    return 1;
}
