/*
 * Carries a room entry from map records to a finished ENTERED_ROOM. PrepareEnterRoom checks the
 * records and fills a request that only borrows its pointers; EnterRoomAndLoadRes consumes it,
 * resolving paths and allocating before it makes the network call, then filling the record.
 * FreeEnteredRoom undoes the building, both on the failure paths here and at the end of a room's
 * life.
 */
#include "core/room/room_entry.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "compat/handles.h"
#include "core/base/result_codes.h"
#include "core/base/no_memory.h"

uint32_t BuildRoomHostTable(const MRL_GAME_SERVER& server, HOST_PORT hosts[kRoomHostTableSize])
{
    memset(hosts, 0, sizeof(HOST_PORT) * kRoomHostTableSize);
    hosts[0].address = server.address;
    hosts[0].port = server.port;
    uint32_t alternates = server.alternateCount;
    // The count comes from the record, so it is capped to stay inside both the alternates and the
    // host table. With a limit of 16, a count of 40 yields 17 entries.
    if (alternates > kMaxAlternateHosts)
        alternates = kMaxAlternateHosts;
    for (uint32_t i = 0; i < alternates; ++i) {
        uint32_t address;
        // Addresses are read as consecutive 4-byte words, copied bytewise so that alignment does
        // not matter: i = 2 takes bytes 8 to 11 and fills hosts[3].
        memcpy(&address, reinterpret_cast<const uint8_t*>(&server.alternates) + 4 * i, 4);
        hosts[1 + i].address = address;
        hosts[1 + i].port = server.port;
    }
    return 1 + alternates;
}

uint32_t PrepareEnterRoom(const MRL_GAME_ROOM* room, const MRL_GAME_SERVER* server,
                          const MRL_GAME_KIND* kind, HWND notifyWindow, CNetCallSink* eventSink,
                          ENTERED_ROOM** roomSlot, HOST_PORT hosts[kRoomHostTableSize],
                          ENTER_ROOM_REQUEST* request)
{
    // Cleared before the checks, so a refused request holds no stale pointers.
    memset(request, 0, sizeof(*request));
    // A server the maps know only from the online counts has no address.
    if (!room || !server || !kind || room->serverId != server->serverId ||
        server->kindId != kind->kindId || server->address == 0)
        return LR_ROOM_INIT_FAILED;
    request->notifyWindow = notifyWindow;
    request->roomId = room->roomId;
    request->roomSlot = roomSlot;
    request->eventSink = eventSink;
    request->hosts = hosts;
    request->roomInfo = room;
    request->programPath = kind->programPath;
    request->hostCount = BuildRoomHostTable(*server, hosts);
    return LR_OK;
}

void LoadLevelLibrary(const GAME_PATHS& paths, HMODULE* module, LEVEL_INFO_PROC* levelInfo)
{
    *module = nullptr;
    *levelInfo = nullptr;
    // Owns the module until Release below, so returning without the export unloads it again.
    COwnedModule loaded;
    for (const std::string& place : paths.levelLibrary) {
        // A full path: the system's search order plays no part.
        loaded.Reset(LoadLibraryExA(place.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
        // The search ends at the first library that loads; if that one lacks the export, later
        // places are not tried.
        if (loaded)
            break;
    }
    if (!loaded)
        return;
    auto proc = reinterpret_cast<LEVEL_INFO_PROC>(
        reinterpret_cast<void*>(GetProcAddress(loaded.Get(), "GetLevelInfo")));
    if (!proc)
        return;
    *levelInfo = proc;
    *module = loaded.Release();
}

void FreeLevelLibrary(ENTERED_ROOM* room)
{
    // The function pointer leads into the library's code, so it is dropped before the unload.
    // Clearing both fields makes a second call harmless.
    room->levelInfo = nullptr;
    if (room->tollan)
        FreeLibrary(room->tollan);
    room->tollan = nullptr;
}

// Not an identity mapping: 4 becomes 3, while an incoming 3 falls to 0 like other unlisted values.
uint32_t MapEntryMode(uint32_t mode)
{
    switch (mode) {
    case 1: return 1;
    case 2: return 2;
    case 4: return 3;
    default: return 0;
    }
}

void FreeEnteredRoom(ENTERED_ROOM* room)
{
    if (!room)
        return;
    FreeLevelLibrary(room);
    // Each release matches its allocation, malloc with free and new with delete. Both accept null,
    // so a half-built record can be passed too.
    free(room->roomInfo);
    delete room->queuedActions;
    delete room;
}

uint32_t EnterRoomAndLoadRes(CNetCallSink& caller, ENTER_ROOM_REQUEST* request,
                             const std::string& programFolder)
{
    GAME_PATHS paths;
    if (programFolder.empty())
        return LR_GAME_NOT_CONFIGURED;
    uint32_t resolved = GAME_PATH_EMPTY;
    if (!Checked([&] { resolved = ResolveGamePaths(programFolder, request->programPath, &paths); }))
        return LR_NO_MEMORY;
    if (resolved != GAME_PATH_OK)
        return LR_GAME_NOT_CONFIGURED;

    // Everything that can fail for lack of memory is allocated before the call, so once the room
    // is entered no later step returns an error and would need to leave it again.
    auto* room = new (std::nothrow) ENTERED_ROOM();
    if (!room)
        return LR_NO_MEMORY;
    room->queuedActions = new (std::nothrow) ROOM_ACTION_LIST();
    room->roomInfo = static_cast<MRL_GAME_ROOM*>(malloc(sizeof(MRL_GAME_ROOM)));
    if (!room->queuedActions || !room->roomInfo) {
        FreeEnteredRoom(room);
        return LR_NO_MEMORY;
    }
    // The request's room info belongs to the caller and may go away after the entry, so the record
    // keeps its own copy.
    memcpy(room->roomInfo, request->roomInfo, sizeof(MRL_GAME_ROOM));

    ROOM_LINK* link = nullptr;
    const uint32_t r = caller.EnterRoomEx(
        request->hosts, request->hostCount, request->roomId, kRoomNoTimeLimit,
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(request->notifyWindow)),
        request->eventSink, room, &link, &request->answer);
    if (r != 0) {
        FreeEnteredRoom(room);
        return r;
    }
    const MRL_ROOM_ENTRY_ANSWER& answer = request->answer;
    // Without a running game these fields keep their initial values, and reentry is not set.
    if (answer.gameRunning) {
        memcpy(&room->ticket, &answer.ticket, sizeof(room->ticket));
        room->entryValueA = answer.valueA;
        room->entryValueB = answer.valueB;
        room->reentry = 1;
        room->entryMode = MapEntryMode(answer.mode);
    }
    room->roomId = request->roomId;
    room->link = link;
    memcpy(room->programPath, paths.program.c_str(), paths.program.size() + 1);
    // The level library is optional: when none is kept both fields are null and the entry still
    // succeeds.
    LoadLevelLibrary(paths, &room->tollan, &room->levelInfo);
    *request->roomSlot = room;
    return LR_OK;
}
