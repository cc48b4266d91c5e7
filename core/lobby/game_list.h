// The platform's game list as the lobby session keeps it: game kinds,
// servers and rooms with their online counts, and the counts per server
// group and per category. Filled from the platform's enumeration items,
// read through the arrays the enumerations return, and summed up into
// ONLINE_COUNT records by the online refresh. No window code here.
//
// The online refresh worker and the enumeration workers use one object at
// the same time: every method takes the object's lock, and nothing handed
// out points into the maps (names and records are copied).
//
// Allocation failures stop at this class's methods (the room session reads
// the maps too): each that allocates answers its failure value through
// AnswerNoMemory (false, LR_NO_MEMORY, COUNT_NO_MEMORY or an empty name).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "compat/handles.h"
#include "core/platform/core_records.h"
#include "core/platform/lobby_events.h"

// One platform record as it was delivered.
using RecordBytes = std::vector<uint8_t>;

class CGameListMaps {
public:
    CGameListMaps() = default;
    CGameListMaps(const CGameListMaps&) = delete;
    CGameListMaps& operator=(const CGameListMaps&) = delete;

    // ---- Kinds ----
    // Stores a copy of a 1080-byte kind record with count 0 and an empty
    // group-count map (a kind already there is replaced). False when it
    // could not be stored for lack of memory.
    bool AddKind(const uint8_t* record);
    size_t KindCount() const;
    // One malloc'ed entry per kind in kind-id order; {0, null} for none.
    // LR_NO_MEMORY when the array cannot be made (out untouched then).
    uint32_t BuildKindEntries(const char* folder, GAME_KIND_LIST* out) const;
    // The kind's name, empty when the kind is unknown.
    std::string KindName(uint32_t kindId) const;
    // Copies the kind's record; false when the kind is unknown.
    bool CopyKind(uint32_t kindId, RecordBytes* record) const;

    // ---- Online counts ----
    enum CountOutcome { COUNT_IGNORED, COUNT_STORED, COUNT_NO_MEMORY };
    // Sets the servers', kinds', groups' and categories' counts to 0; rooms
    // keep theirs until their next item.
    void ResetCounts();
    // One 20-byte room-count item {room, kind, server, count, group}: ignored
    // when its kind is unknown; else the room, server, group, kind and
    // category counts are updated (unknown rooms and servers are entered
    // with zeroed records carrying their ids) and *roomRecord is the room's
    // ONLINE_COUNT to send.
    CountOutcome AddRoomCount(const uint8_t* item, ONLINE_COUNT* roomRecord);
    // The refresh's summary in sending order: servers (type 1), then when any
    // server is known the server groups (2) and the kinds (3), then when any
    // kind is known the categories (4), then when any category is known the
    // total (5). False for lack of memory.
    bool BuildSummary(std::vector<ONLINE_COUNT>* records) const;

    // ---- Servers and rooms ----
    // The count of a server or room the maps know, whose record is then
    // replaced by this fresh one; 0 for one they do not know (not added).
    uint32_t RefreshServer(const uint8_t* record);
    uint32_t RefreshRoom(const uint8_t* record);
    // The kind's count of the group (entered with 0 when missing); false
    // when the kind is unknown.
    bool GroupCount(uint32_t kindId, uint32_t groupId, uint32_t* count);
    // The server's name, empty when unknown; *kindId (when given) is set
    // only for a known server.
    std::string ServerName(uint32_t serverId, uint32_t* kindId) const;
    bool CopyRoom(uint32_t roomId, RecordBytes* record) const;
    bool CopyServer(uint32_t serverId, RecordBytes* record) const;

    // Rooms of a room enumeration as a malloc'ed array, counts from the room
    // map (whose known records are refreshed); {0, null} for none.
    uint32_t BuildRoomEntries(const std::vector<RecordBytes>& rooms, GAME_ROOM_LIST* out);
    // Distinct server groups of a server enumeration, in the order of each
    // group's first server. For a kind the map does not know the entries
    // stay zeroed. Known servers' records are refreshed.
    uint32_t BuildServerGroups(uint32_t kindId, const std::vector<RecordBytes>& servers,
                               SERVER_GROUP_LIST* out);

    // ---- Emptying ----
    void ClearKinds();
    void ClearServers();
    void ClearRooms();
    void ClearAll();

    // Counts as they stand, for checks: 0 for what is unknown.
    uint32_t RoomOnline(uint32_t roomId) const;
    uint32_t ServerOnline(uint32_t serverId) const;
    uint32_t KindOnline(uint32_t kindId) const;
    size_t ServerCount() const;
    size_t RoomCount() const;

private:
    struct KindNode {
        RecordBytes record;
        uint32_t online = 0;
        std::map<uint32_t, uint32_t> groups;  // server group id -> online count
    };
    struct CountedRecord {
        RecordBytes record;
        uint32_t online = 0;
    };

    uint32_t CategoryOf(uint32_t kindId) const;

    mutable CLock m_lock;  // guards the four maps below
    std::map<uint32_t, KindNode> m_kinds;
    std::map<uint32_t, CountedRecord> m_servers;
    std::map<uint32_t, CountedRecord> m_rooms;
    std::map<uint32_t, uint32_t> m_categories;  // category -> online count
};
