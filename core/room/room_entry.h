// Entering a room through its server: the host table of the room's server,
// the argument block of the entry, the worker's part that makes the entry
// call and builds the entered-room record with the game's program path and
// its Tollan library, and the release of what the entry built.
#pragma once

#include "compat/compat.h"

#include <cstdint>
#include <string>

#include "core/platform/net_call.h"
#include "core/room/room_paths.h"
#include "core/room/room_records.h"

// The host table of a server record: the main address first, then at most
// 16 alternates, all with the server's port. Returns the number of entries.
uint32_t BuildRoomHostTable(const MRL_GAME_SERVER& server, HOST_PORT hosts[kRoomHostTableSize]);

// Fills the entry's argument block from the room's, its server's and its
// kind's records as the game-list maps hold them. LR_ROOM_INIT_FAILED when
// one is missing, they do not belong together (the room's server, the
// server's kind) or the server has no address.
uint32_t PrepareEnterRoom(const MRL_GAME_ROOM* room, const MRL_GAME_SERVER* server,
                          const MRL_GAME_KIND* kind, HWND notifyWindow, CNetCallSink* eventSink,
                          ENTERED_ROOM** roomSlot, HOST_PORT hosts[kRoomHostTableSize],
                          ENTER_ROOM_REQUEST* request);

// Loads the level library from the first place that has one; keeps it only
// when it exports GetLevelInfo. Both outputs null when none is kept.
void LoadLevelLibrary(const GAME_PATHS& paths, HMODULE* module, LEVEL_INFO_PROC* levelInfo);
// Frees the record's level library and forgets its level function: the one
// place the library is freed (at the room's release, or with the record).
void FreeLevelLibrary(ENTERED_ROOM* room);

// The worker's part of the entry, run by the caller (the lobby session)
// with itself as the sink whose wait slot is asked while the call blocks.
// The game's paths are resolved inside `programFolder` before the room is
// entered; a path that would leave it gives LR_GAME_NOT_CONFIGURED. On
// success *request->roomSlot holds the new record. Library results come
// back unmapped.
uint32_t EnterRoomAndLoadRes(CNetCallSink& caller, ENTER_ROOM_REQUEST* request,
                             const std::string& programFolder);

// Frees what the entry built: the level library, the room record's copy,
// the queued-actions list and the record itself. The room link must have
// been freed by leaving the room.
void FreeEnteredRoom(ENTERED_ROOM* room);

// The entry answer's mode as the record keeps it (0, 1, 2, 4 -> 0, 1, 2, 3).
uint32_t MapEntryMode(uint32_t mode);
