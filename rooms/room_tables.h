// A room's tables built from the common library's room schema: the schema
// records, their conversion into the room's TABLE_LAYOUT, and CRoomTables,
// which the room window keeps for its tables, layout, display record and
// the loaded library.
#pragma once

#include "compat/compat.h"
#include "compat/handles.h"
#include "rooms/game_table.h"
#include "rooms/room_records.h"

#include <stdint.h>
#include <windows.h>

#include <vector>

#pragma pack(push, 4)
// One seat entry of a schema (44 bytes).
struct ROOM_SCHEMA_SEAT {
    uint32_t seatNumber;
    uint32_t emptyImages[3];  // HBITMAP
    uint32_t readyIcon;       // HICON
    uint32_t transparentColour;
    int32_t seatOffsetX, seatOffsetY;
    int32_t readyOffsetX, readyOffsetY;
    uint32_t labelDirection;
};

// What GetRoomSchema fills (96 bytes); the seat array is the caller's.
struct ROOM_SCHEMA {
    uint32_t backColour;
    uint32_t* seatCount;  // in: the array's capacity; out: entries written
    ROOM_SCHEMA_SEAT* seats;
    uint32_t tableWidth, tableHeight;
    uint32_t tableImages[3];   // HBITMAP
    uint32_t buttonImages[3];  // HBITMAP
    uint32_t tableIcon;        // HICON
    uint32_t transparentColour;
    int32_t imageOffsetX, imageOffsetY;
    int32_t iconOffsetX, iconOffsetY;
    int32_t buttonOffsetX, buttonOffsetY;
    int32_t frameLeft, frameTop, frameRight, frameBottom;
    uint32_t frameColour;
};
#pragma pack(pop)
LOBBY_ASSERT_SIZE(ROOM_SCHEMA_SEAT, 44);
LOBBY_ASSERT_OFFSET(ROOM_SCHEMA_SEAT, readyIcon, 16);
LOBBY_ASSERT_OFFSET(ROOM_SCHEMA_SEAT, labelDirection, 40);
LOBBY_ASSERT_SIZE(ROOM_SCHEMA, 96);
LOBBY_ASSERT_OFFSET(ROOM_SCHEMA, tableWidth, 12);
LOBBY_ASSERT_OFFSET(ROOM_SCHEMA, tableIcon, 44);
LOBBY_ASSERT_OFFSET(ROOM_SCHEMA, transparentColour, 48);
LOBBY_ASSERT_OFFSET(ROOM_SCHEMA, buttonOffsetX, 68);
LOBBY_ASSERT_OFFSET(ROOM_SCHEMA, frameColour, 92);

typedef int(WINAPI* PFN_GetRoomSchema)(uint32_t schemaId, ROOM_SCHEMA* schema);

constexpr uint32_t kSchemaSeatCapacity = 16;
constexpr uint32_t kMostTables = 10000;

// A seat entry as the tables use it: the label direction limited to 0-7
// (others become 0); a second or third image of 0 makes all three the
// first.
SEAT_LAYOUT ConvertSchemaSeat(const ROOM_SCHEMA_SEAT& entry);
// The table layout of a filled schema; the seats are converted into the
// given array (at most kSchemaSeatCapacity of them) and the button mode is
// the room's mode.
void ConvertSchema(const ROOM_SCHEMA& schema, uint32_t seatCount, uint32_t roomMode,
                   std::vector<SEAT_LAYOUT>& seats, TABLE_LAYOUT* layout);

// What the table set-up reads of the room being opened.
struct ROOM_TABLE_SOURCE {
    uint32_t roomId;
    uint32_t schemaId;
    uint32_t tableCount;
    uint32_t beanRoom;  // 1 beans; any other value counts as a score room
    uint32_t roomMode;
    const char* noticeTitle;
    const char* noticeText;
    const char* programPath;  // the game program
};

class CRoomTables {
public:
    CRoomTables();
    // Deletes the tables and the layout, then frees the library, whose
    // pictures the layout only borrowed.
    ~CRoomTables();
    CRoomTables(const CRoomTables&) = delete;
    CRoomTables& operator=(const CRoomTables&) = delete;

    // Loads programFolder + "common\Pendrake.dll" (programFolder ends with
    // a backslash), asks its GetRoomSchema for the room's schema, fills the
    // display record and builds one table per table of the room with the
    // schema's background colour, a white caption and the given font.
    // 1 on success; 0 when the library or its export is missing, the schema
    // is refused or has no size, the room has more than kMostTables tables,
    // or the tables were built already. A library loaded before a failure
    // stays until destruction.
    int BuildTables(const ROOM_TABLE_SOURCE& source, const char* programFolder, HFONT captionFont);

    std::vector<CGameTable*>& GetTables() { return m_tables; }
    ROOM_DISPLAY_INFO& GetDisplayInfo() { return m_display; }
    const TABLE_LAYOUT* GetLayout() const { return m_built ? &m_layout : nullptr; }
    HMODULE GetLibrary() const { return m_library.Get(); }

private:
    COwnedModule m_library;
    ROOM_DISPLAY_INFO m_display;
    TABLE_LAYOUT m_layout;
    std::vector<SEAT_LAYOUT> m_seats;
    std::vector<CGameTable*> m_tables;
    bool m_built = false;
};
