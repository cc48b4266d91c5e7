// Building a room's tables from the room schema of the common library: the
// stand-in's schemas, the conversion of seat entries, and every way the
// set-up answers 0.
#include "rooms/room_tables.h"
#include "tests/support/unique_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Schema id and table count are the only values the tests vary; the rest is fixed, so the first
// test can read the same values back from the display info. The texts are string literals and
// outlive the struct that is returned by value.
ROOM_TABLE_SOURCE Source(uint32_t schemaId, uint32_t tables)
{
    ROOM_TABLE_SOURCE source = {};
    source.roomId = 501;
    source.schemaId = schemaId;
    source.tableCount = tables;
    source.beanRoom = 1;
    source.roomMode = 1;
    source.noticeTitle = "公告";
    source.noticeText = "欢迎来到新手房";
    source.programPath = "C:\\games\\card\\ddz\\ddz.exe";
    return source;
}

TEST(RoomTables, BuildsTheTablesOfAFourSeatSchema)
{
    CRoomTables room;
    ASSERT_EQ(1, room.BuildTables(Source(4, 12), testsupport::ProgramFolder().c_str(), nullptr));
    // Fatal on purpose: the loop below indexes twelve entries and must not run on a shorter list.
    ASSERT_EQ(12u, room.GetTables().size());
    const TABLE_LAYOUT* layout = room.GetLayout();
    ASSERT_NE(nullptr, layout);
    EXPECT_EQ(4u, layout->seatCount);
    EXPECT_GT(layout->tableWidth, 0u);
    EXPECT_EQ(1u, layout->buttonMode);
    const ROOM_DISPLAY_INFO& info = room.GetDisplayInfo();
    EXPECT_EQ(501u, info.roomId);
    EXPECT_EQ(1u, info.beanRoom);
    // Compares addresses, not contents: the display info has to point at the same layout that
    // GetLayout returns.
    EXPECT_EQ(layout, info.layout);
    EXPECT_STREQ("公告", info.noticeTitle);
    EXPECT_STREQ("欢迎来到新手房", info.noticeText);
    EXPECT_STREQ("C:\\games\\card\\ddz\\ddz.exe", info.programPath);
    for (int i = 0; i < 12; ++i) {
        CGameTable* table = room.GetTables()[static_cast<size_t>(i)];
        EXPECT_EQ(i, table->GetIndex());
        EXPECT_EQ(4, table->GetSeatCount());
        EXPECT_EQ(static_cast<int>(layout->tableWidth), table->GetWidth());
    }
    // The same arguments succeeded a moment ago, so the 0 comes from the object being built
    // already. That is why the other tests take a fresh CRoomTables for each build.
    EXPECT_EQ(0, room.BuildTables(Source(4, 12), testsupport::ProgramFolder().c_str(), nullptr))
        << "a second set-up";
}

TEST(RoomTables, TheSchemaLibraryHandsOutTheSameHandlesEachCall)
{
    CRoomTables room;
    ASSERT_EQ(1, room.BuildTables(Source(2, 1), testsupport::ProgramFolder().c_str(), nullptr));
    // BuildTables has to succeed first, since GetLibrary supplies the module searched here. The
    // cast passes through void* because the two function pointer types are unrelated.
    auto getSchema = reinterpret_cast<PFN_GetRoomSchema>(
        reinterpret_cast<void*>(GetProcAddress(room.GetLibrary(), "GetRoomSchema")));
    ASSERT_NE(nullptr, getSchema);
    ROOM_SCHEMA first[2] = {};
    ROOM_SCHEMA_SEAT seats[2][16] = {};
    // Goes in as the capacity of each seat array and comes back as the number of seats: 16 in, 3
    // out for schema 3. Each call gets its own count and array, so equal handles below can't come
    // from shared memory.
    uint32_t counts[2] = {16, 16};
    for (int i = 0; i < 2; ++i) {
        first[i].seatCount = &counts[i];
        first[i].seats = seats[i];
        ASSERT_EQ(1, getSchema(3, &first[i]));
    }
    EXPECT_EQ(3u, counts[0]);
    // Without this check the equality below would also hold for two zeros.
    EXPECT_NE(0u, first[0].tableImages[0]);
    EXPECT_EQ(first[0].tableImages[0], first[1].tableImages[0]);
    EXPECT_EQ(first[0].tableIcon, first[1].tableIcon);
    EXPECT_EQ(seats[0][2].emptyImages[1], seats[1][2].emptyImages[1]);
    // The room was built from schema 2 and the direct calls asked for schema 3, so the first table
    // picture is one handle shared between schemas as well as between calls.
    EXPECT_EQ(reinterpret_cast<HBITMAP>(static_cast<uintptr_t>(first[0].tableImages[0])),
              room.GetLayout()->tableImages[0]);
}

TEST(RoomTables, TestSchemasAreMendedOnConversion)
{
    const std::string folder = testsupport::ProgramFolder();
    {
        // Seats without hover or pressed images draw the first in all three.
        CRoomTables room;
        ASSERT_EQ(1, room.BuildTables(Source(100, 1), folder.c_str(), nullptr));
        const TABLE_LAYOUT* layout = room.GetLayout();
        ASSERT_EQ(4u, layout->seatCount);
        for (uint32_t i = 0; i < layout->seatCount; ++i) {
            // The first picture must exist, or the two comparisons below would pass on three null
            // handles.
            EXPECT_NE(nullptr, layout->seats[i].emptyImages[0]);
            EXPECT_EQ(layout->seats[i].emptyImages[0], layout->seats[i].emptyImages[1]) << i;
            EXPECT_EQ(layout->seats[i].emptyImages[0], layout->seats[i].emptyImages[2]) << i;
        }
    }
    {
        CRoomTables room;
        ASSERT_EQ(1, room.BuildTables(Source(101, 1), folder.c_str(), nullptr));
        // 0 is also what ConvertSchemaSeat puts in place of a direction above 7, as the case table
        // in SeatEntryConversion shows.
        for (uint32_t i = 0; i < room.GetLayout()->seatCount; ++i)
            EXPECT_EQ(0u, room.GetLayout()->seats[i].labelDirection) << i;
    }
    {
        // Seventeen seats: the array holds sixteen, and sixteen are used.
        CRoomTables room;
        ASSERT_EQ(1, room.BuildTables(Source(102, 3), folder.c_str(), nullptr));
        EXPECT_EQ(16u, room.GetLayout()->seatCount);
        // Asks the last of the three tables, to show that the limit of sixteen reaches the tables
        // and not just the layout.
        EXPECT_EQ(16, room.GetTables()[2]->GetSeatCount());
    }
}

TEST(RoomTables, SeatEntryConversion)
{
    // The pictures are taken as a set: if the second or third is 0, the first replaces both, so
    // {11, 0, 13} gives {11, 11, 11} and the valid 13 is dropped. Directions 0 to 7 are kept and
    // anything higher becomes 0. 0xFFFFFFFF is there because a signed comparison would see -1 and
    // let it through.
    struct Case {
        uint32_t images[3];
        uint32_t direction;
        uint32_t expectImages[3];
        uint32_t expectDirection;
    } cases[] = {
        {{11, 12, 13}, 7, {11, 12, 13}, 7},
        {{11, 0, 13}, 0, {11, 11, 11}, 0},
        {{11, 12, 0}, 3, {11, 11, 11}, 3},
        {{11, 12, 13}, 8, {11, 12, 13}, 0},
        {{11, 12, 13}, 0xFFFFFFFFu, {11, 12, 13}, 0},
    };
    for (const Case& c : cases) {
        ROOM_SCHEMA_SEAT entry = {};
        entry.seatNumber = 2;
        for (int i = 0; i < 3; ++i)
            entry.emptyImages[i] = c.images[i];
        entry.labelDirection = c.direction;
        // A negative offset must come out still negative, so the conversion has to keep the sign.
        entry.seatOffsetX = -5;
        entry.readyOffsetY = 9;
        // Needs no library or window: the picture numbers are only carried over as handle values
        // and never drawn.
        SEAT_LAYOUT seat = ConvertSchemaSeat(entry);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(c.expectImages[i], static_cast<uint32_t>(reinterpret_cast<uintptr_t>(seat.emptyImages[i])));
        EXPECT_EQ(c.expectDirection, seat.labelDirection);
        EXPECT_EQ(2u, seat.seatNumber);
        EXPECT_EQ(-5, seat.seatOffsetX);
        EXPECT_EQ(9, seat.readyOffsetY);
    }
}

TEST(RoomTables, FailuresAnswerZero)
{
    const std::string program = testsupport::ProgramFolder();
    // A folder whose common\Pendrake.dll lacks GetRoomSchema (another
    // resource library under that name).
    const std::string noExport = testsupport::NewTempFolder("room_tables");
    // With an empty name the paths below would become relative to the current directory.
    ASSERT_FALSE(noExport.empty());
    ASSERT_TRUE(CreateDirectoryA((noExport + "common").c_str(), nullptr));
    // If the copy failed silently, this folder would only repeat the "no library" case and still
    // answer 0.
    ASSERT_TRUE(CopyFileA((program + "common\\Marisol.dll").c_str(),
                          (noExport + "common\\Pendrake.dll").c_str(), FALSE));
    const std::string empty = testsupport::NewTempFolder("room_tables");
    // Only the first two rows use a special folder; the others load the real library and fail
    // later, on the schema or the table count. 10,001 is one above the largest accepted count,
    // which the block after the loop builds.
    struct Case {
        const char* what;
        std::string folder;
        uint32_t schema;
        uint32_t tables;
    } cases[] = {
        {"no library", empty, 4, 5},
        {"no GetRoomSchema", noExport, 4, 5},
        {"schema refused", program, 999, 5},
        {"table of no width", program, 103, 5},
        {"10,001 tables", program, 4, 10001},
        {"4,294,967,295 tables", program, 4, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        CRoomTables room;
        EXPECT_EQ(0, room.BuildTables(Source(c.schema, c.tables), c.folder.c_str(), nullptr))
            << c.what;
        // A failed build must leave nothing half done: no tables and no layout, even where the
        // schema itself was good, as in the last two rows.
        EXPECT_TRUE(room.GetTables().empty()) << c.what;
        EXPECT_EQ(nullptr, room.GetLayout()) << c.what;
    }
    {
        CRoomTables room;
        EXPECT_EQ(1, room.BuildTables(Source(4, 10000), program.c_str(), nullptr));
        EXPECT_EQ(10000u, room.GetTables().size());
    }
    {
        // A room without tables is opened; it just shows none.
        CRoomTables room;
        EXPECT_EQ(1, room.BuildTables(Source(4, 0), program.c_str(), nullptr));
        EXPECT_TRUE(room.GetTables().empty());
    }
    // Runs after the blocks above have ended and their rooms are destroyed, because Windows won't
    // delete a DLL file that is still loaded.
    testsupport::RemoveFolderTree(noExport);
    testsupport::RemoveFolderTree(empty);
}

}  // namespace
