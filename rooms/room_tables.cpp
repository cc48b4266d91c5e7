/*
 * Turns the schema that a library's GetRoomSchema fills into the layout a room's tables share,
 * then creates those tables. The schema's 32-bit handles are widened, and its seats are copied
 * into a vector that the layout points into, so seats, layout and tables have to live together in
 * one CRoomTables. BuildTables does the whole job in one call and succeeds at most once. Its
 * failure returns come before the conversion, so a failed call leaves no tables and can be
 * repeated.
 */
#include "rooms/room_tables.h"

#include "core/base/bounded_text.h"

#include <string.h>

#include <string>

namespace {

template <typename T>
T Handle(uint32_t word)
{
    // The word passes through uintptr_t so that the cast starts from an integer as wide as a
    // pointer. A word of 0 becomes a null handle.
    return reinterpret_cast<T>(static_cast<uintptr_t>(word));
}

void CopyText(char* field, size_t size, const char* text)
{
    // A null text is copied as an empty one, because strlen cannot take null.
    const char* from = text ? text : "";
    CopyBoundedText(field, size, from, strlen(from));
}

}  // namespace

SEAT_LAYOUT ConvertSchemaSeat(const ROOM_SCHEMA_SEAT& entry)
{
    SEAT_LAYOUT seat = {};
    seat.seatNumber = entry.seatNumber;
    // One missing picture discards the other as well: images {5, 0, 7} become {5, 5, 5}, while {5,
    // 6, 7} stay as they are.
    bool single = entry.emptyImages[1] == 0 || entry.emptyImages[2] == 0;
    for (int i = 0; i < 3; ++i)
        seat.emptyImages[i] = Handle<HBITMAP>(single ? entry.emptyImages[0] : entry.emptyImages[i]);
    seat.readyIcon = Handle<HICON>(entry.readyIcon);
    seat.transparentColour = entry.transparentColour;
    // The field is unsigned, so one comparison covers both ends: 7 stays, 8 and a stored -1 both
    // give 0.
    seat.labelDirection = entry.labelDirection <= 7 ? entry.labelDirection : 0;
    seat.seatOffsetX = entry.seatOffsetX;
    seat.seatOffsetY = entry.seatOffsetY;
    seat.readyOffsetX = entry.readyOffsetX;
    seat.readyOffsetY = entry.readyOffsetY;
    return seat;
}

void ConvertSchema(const ROOM_SCHEMA& schema, uint32_t seatCount, uint32_t roomMode,
                   std::vector<SEAT_LAYOUT>& seats, TABLE_LAYOUT* layout)
{
    // The count is what the library reported, so it is capped before it indexes the entry array: a
    // report of 20 reads 16 entries.
    if (seatCount > kSchemaSeatCapacity)
        seatCount = kSchemaSeatCapacity;
    seats.clear();
    for (uint32_t i = 0; i < seatCount; ++i)
        seats.push_back(ConvertSchemaSeat(schema.seats[i]));
    *layout = TABLE_LAYOUT{};
    layout->transparentColour = schema.transparentColour;
    layout->seatCount = seatCount;
    layout->tableWidth = schema.tableWidth;
    layout->tableHeight = schema.tableHeight;
    // Borrowed from the vector, and taken after the last push_back because growth can move the
    // elements. The vector must not grow while the layout is in use.
    layout->seats = seats.empty() ? nullptr : seats.data();
    for (int i = 0; i < 3; ++i) {
        layout->tableImages[i] = Handle<HBITMAP>(schema.tableImages[i]);
        layout->buttonImages[i] = Handle<HBITMAP>(schema.buttonImages[i]);
    }
    layout->imageOffsetX = schema.imageOffsetX;
    layout->imageOffsetY = schema.imageOffsetY;
    layout->buttonMode = roomMode;
    layout->buttonOffsetX = schema.buttonOffsetX;
    layout->buttonOffsetY = schema.buttonOffsetY;
    layout->tableIcon = Handle<HICON>(schema.tableIcon);
    layout->iconOffsetX = schema.iconOffsetX;
    layout->iconOffsetY = schema.iconOffsetY;
    layout->frameLeft = schema.frameLeft;
    layout->frameTop = schema.frameTop;
    layout->frameRight = schema.frameRight;
    layout->frameBottom = schema.frameBottom;
    layout->frameColour = schema.frameColour;
}

CRoomTables::CRoomTables() : m_display{}, m_layout{} { }

CRoomTables::~CRoomTables()
{
    // The tables go first, while the members they were built from still exist. m_library is
    // declared first and is therefore released last.
    for (CGameTable* table : m_tables)
        delete table;
    m_tables.clear();
}

int CRoomTables::BuildTables(const ROOM_TABLE_SOURCE& source, const char* programFolder,
                             HFONT captionFont)
{
    if (m_built || source.tableCount > kMostTables || !programFolder)
        return 0;
    if (!m_library) {
        std::string path = std::string(programFolder) + "common\\Pendrake.dll";
        // With this flag Windows looks for the DLL's own imports in the DLL's folder instead of
        // the program's.
        m_library.Reset(::LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
        if (!m_library)
            return 0;
    }
    auto getSchema = reinterpret_cast<PFN_GetRoomSchema>(
        reinterpret_cast<void*>(::GetProcAddress(m_library.Get(), "GetRoomSchema")));
    if (!getSchema)
        return 0;

    std::vector<ROOM_SCHEMA_SEAT> entries(kSchemaSeatCapacity);
    memset(entries.data(), 0, entries.size() * sizeof(ROOM_SCHEMA_SEAT));
    uint32_t seatCount = kSchemaSeatCapacity;
    ROOM_SCHEMA schema;
    memset(&schema, 0, sizeof schema);
    schema.seatCount = &seatCount;
    schema.seats = entries.data();
    if (!getSchema(source.schemaId, &schema))
        return 0;
    // The area divides by the cell's size.
    if (schema.tableWidth == 0 || schema.tableHeight == 0)
        return 0;

    m_display.beanRoom = source.beanRoom == 1 ? 1 : 0;
    CopyText(m_display.programPath, sizeof m_display.programPath, source.programPath);
    CopyText(m_display.noticeTitle, sizeof m_display.noticeTitle, source.noticeTitle);
    CopyText(m_display.noticeText, sizeof m_display.noticeText, source.noticeText);
    m_display.roomId = source.roomId;
    m_display.roomMode = source.roomMode;
    m_display.backColour = schema.backColour;

    ConvertSchema(schema, seatCount, source.roomMode, m_seats, &m_layout);
    m_display.layout = &m_layout;
    m_tables.reserve(source.tableCount);
    for (uint32_t i = 0; i < source.tableCount; ++i) {
        CGameTable* table = new CGameTable;
        // The reserve above keeps this push_back from allocating, so nothing can fail between the
        // new and the vector taking the table over.
        m_tables.push_back(table);
        table->Init(m_layout, static_cast<int>(i));
        table->SetBackColor(schema.backColour);
        table->SetCaptionColor(0xFFFFFF);
        table->SetCaptionFont(captionFont);
    }
    m_built = true;
    return 1;
}
