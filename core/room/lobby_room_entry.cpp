// The lobby session's part of entering a room: the room, its server and its
// kind from the game-list maps, the entry request on a worker thread, and
// the room's game settings from the entry's answer.
#include "core/lobby/lobby_core.h"

#include <cstring>

#include "core/base/result_codes.h"
#include "core/base/program_folder.h"
#include "core/base/no_memory.h"
#include "core/room/room_entry.h"
#include "core/room/room_paths.h"

// Turns a room id into an entered room. EnterRoom follows the ids from room to server to kind,
// packs pointers to the copied records into a request, runs it and reads the answer from that same
// request. EnterRoomAndLoadRes adds the program folder to the worker's part. A failure returns
// before *room or *cfg is written.
uint32_t CLobbyCore::EnterRoom(uint32_t roomId, ENTERED_ROOM** room, CNetCallSink* eventSink,
                               HWND window, GAME_CFG* cfg)
{
    RecordBytes roomRecord, serverRecord, kindRecord;
    // A record shorter than its struct is refused, since the cast below reads the whole struct.
    if (!m_maps.CopyRoom(roomId, &roomRecord) || roomRecord.size() < sizeof(MRL_GAME_ROOM))
        return LR_ROOM_INIT_FAILED;
    const auto* roomInfo = reinterpret_cast<const MRL_GAME_ROOM*>(roomRecord.data());
    if (!m_maps.CopyServer(roomInfo->serverId, &serverRecord) ||
        serverRecord.size() < sizeof(MRL_GAME_SERVER))
        return LR_ROOM_INIT_FAILED;
    const auto* server = reinterpret_cast<const MRL_GAME_SERVER*>(serverRecord.data());
    if (!m_maps.CopyKind(server->kindId, &kindRecord) || kindRecord.size() < sizeof(MRL_GAME_KIND))
        return LR_ROOM_INIT_FAILED;
    const auto* kind = reinterpret_cast<const MRL_GAME_KIND*>(kindRecord.data());

    ENTERED_ROOM* made = nullptr;
    HOST_PORT hosts[kRoomHostTableSize];
    ENTER_ROOM_REQUEST request;
    uint32_t r =
        PrepareEnterRoom(roomInfo, server, kind, window, eventSink, &made, hosts, &request);
    if (r != LR_OK)
        return r;
    // The request points into this function's record copies, host table and made, so it must be
    // finished with them when RunRequest returns.
    r = RunRequest(window, OP_ENTER_ROOM, &request);
    if (r != LR_OK || !made)
        return r != LR_OK ? r : LR_ROOM_INIT_FAILED;

    memset(cfg, 0, sizeof(*cfg));
    const MRL_ROOM_ENTRY_ANSWER& answer = request.answer;
    // The cap leaves one zeroed byte as terminator even when the answer's password fills its
    // field; "abc" gives n = 3.
    const size_t n = strnlen(answer.sitdownPassword, sizeof(cfg->sitdownPassword) - 1);
    memcpy(cfg->sitdownPassword, answer.sitdownPassword, n);
    cfg->sameAddressLimit = answer.sameAddressLimit;
    cfg->option = answer.option;
    made->ownTablePassword = n != 0 ? 1 : 0;
    *room = made;
    return LR_OK;
}

uint32_t CLobbyCore::EnterRoomAndLoadRes(ENTER_ROOM_REQUEST* request)
{
    std::string folder;
    if (!Checked([&] { folder = ProgramFolder(); }))
        return LR_NO_MEMORY;
    return ::EnterRoomAndLoadRes(*this, request, folder);
}
