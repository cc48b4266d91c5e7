/*
 * Keeps a locked picture of game kinds, servers and rooms and turns room counts into sums. Library
 * records are stored as raw bytes and read by field offset. Counts flow one way: ResetCounts
 * zeroes the sums, AddRoomCount adds one room item at a time to its server, group, kind and
 * category, and BuildSummary lists the result. Kinds have to be added first, because an item of an
 * unknown kind is dropped. The enumeration methods turn delivered records into output arrays and,
 * for rooms and server groups, put the stored counts beside them.
 */
#include "core/lobby/game_list.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/base/bounded_text.h"
#include "core/base/no_memory.h"
#include "core/base/result_codes.h"
#include "outside/mirelle/include/mirelle_records.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;  // an id that does not apply

// Fields the maps read, at their places in the library's packed records.
constexpr size_t kKindIdAt = offsetof(MRL_GAME_KIND, kindId);
constexpr size_t kKindCategoryAt = offsetof(MRL_GAME_KIND, category);
constexpr size_t kKindNameAt = offsetof(MRL_GAME_KIND, name);
constexpr size_t kServerIdAt = offsetof(MRL_GAME_SERVER, serverId);
constexpr size_t kServerKindAt = offsetof(MRL_GAME_SERVER, kindId);
constexpr size_t kServerNameAt = offsetof(MRL_GAME_SERVER, name);
constexpr size_t kServerGroupAt = offsetof(MRL_GAME_SERVER, groupId);
constexpr size_t kRoomIdAt = offsetof(MRL_GAME_ROOM, roomId);
constexpr size_t kRoomServerAt = offsetof(MRL_GAME_ROOM, serverId);
// Kind and server names have the same width.
constexpr size_t kNameSize = sizeof(MRL_GAME_KIND::name);
// NameOf reads both names with this one width; a difference would cut one short or read beyond it.
static_assert(sizeof(MRL_GAME_SERVER::name) == kNameSize, "kind and server names differ in width");

// The Copy methods call this with the lock held, since from points into a map's record. False
// means lack of memory, so they answer false for that as well as for an unknown id.
bool CopyBytes(const uint8_t* from, size_t size, RecordBytes* to)
{
    return AnswerNoMemory(false, [&] {
        to->assign(from, from + size);
        return true;
    });
}

std::string NameOf(const RecordBytes& record, size_t at)
{
    // One byte more than the field, so a name that fills its whole width still leaves room for the
    // terminator.
    char name[kNameSize + 1];
    CopyBoundedText(name, sizeof name, record.data() + at, kNameSize);
    return name;
}

}  // namespace

bool CGameListMaps::AddKind(const uint8_t* record)
{
    return AnswerNoMemory(false, [&] {
        // The node is built before the lock is taken, which keeps the record copy out of the
        // locked stretch.
        KindNode node;
        node.record.assign(record, record + kLibGameKindSize);
        CLockHold hold(m_lock);
        m_kinds[ReadU32(record, kKindIdAt)] = std::move(node);
        return true;
    });
}

size_t CGameListMaps::KindCount() const
{
    CLockHold hold(m_lock);
    return m_kinds.size();
}

uint32_t CGameListMaps::BuildKindEntries(const char* folder, GAME_KIND_LIST* out) const
{
    CLockHold hold(m_lock);
    if (m_kinds.empty()) {
        out->count = 0;
        out->entries = nullptr;
        return LR_OK;
    }
    // The lock is held until the loop ends, so the map cannot outgrow the array sized from it. The
    // memory comes from calloc and has to be given back with free.
    auto* entries = static_cast<GAME_KIND_ENTRY*>(calloc(m_kinds.size(), sizeof(GAME_KIND_ENTRY)));
    if (!entries)
        return LR_NO_MEMORY;
    size_t i = 0;
    for (const auto& kind : m_kinds)
        KindEntryFromLibrary(kind.second.record.data(), folder, &entries[i++]);
    out->count = static_cast<uint32_t>(m_kinds.size());
    out->entries = entries;
    return LR_OK;
}

std::string CGameListMaps::KindName(uint32_t kindId) const
{
    return AnswerNoMemory(std::string(), [&] {
        CLockHold hold(m_lock);
        auto it = m_kinds.find(kindId);
        return it == m_kinds.end() ? std::string() : NameOf(it->second.record, kKindNameAt);
    });
}

bool CGameListMaps::CopyKind(uint32_t kindId, RecordBytes* record) const
{
    CLockHold hold(m_lock);
    auto it = m_kinds.find(kindId);
    return it != m_kinds.end() && CopyBytes(it->second.record.data(), kLibGameKindSize, record);
}

void CGameListMaps::ResetCounts()
{
    // Only the numbers go back to 0; servers, groups and categories stay in their maps, so a later
    // summary can still list a group with count 0.
    CLockHold hold(m_lock);
    for (auto& server : m_servers)
        server.second.online = 0;
    for (auto& kind : m_kinds) {
        kind.second.online = 0;
        for (auto& group : kind.second.groups)
            group.second = 0;
    }
    for (auto& category : m_categories)
        category.second = 0;
}

// A room's count is set, but the server, group, kind and category sums are added to, so a new pass
// has to begin with ResetCounts. Two rooms of server 7 with 10 and 5 players give that server 15.
// If both items came again without a reset, the rooms would still show 10 and 5 but the server 30.
CGameListMaps::CountOutcome CGameListMaps::AddRoomCount(const uint8_t* item,
                                                        ONLINE_COUNT* roomRecord)
{
    const uint32_t roomId = ReadU32(item, offsetof(MRL_ROOM_COUNT, roomId));
    const uint32_t kindId = ReadU32(item, offsetof(MRL_ROOM_COUNT, kindId));
    const uint32_t serverId = ReadU32(item, offsetof(MRL_ROOM_COUNT, serverId));
    const uint32_t online = ReadU32(item, offsetof(MRL_ROOM_COUNT, online));
    const uint32_t groupId = ReadU32(item, offsetof(MRL_ROOM_COUNT, groupId));
    return AnswerNoMemory(COUNT_NO_MEMORY, [&] {
        CLockHold hold(m_lock);
        auto kind = m_kinds.find(kindId);
        if (kind == m_kinds.end())
            return COUNT_IGNORED;

        auto room = m_rooms.find(roomId);
        if (room == m_rooms.end()) {
            // The zeroed record has the full library size from the start, which lets RefreshRoom
            // later copy a delivered record over it in place.
            CountedRecord fresh;
            fresh.record.assign(kLibGameRoomSize, 0);
            WriteU32(fresh.record.data(), kRoomIdAt, roomId);
            WriteU32(fresh.record.data(), kRoomServerAt, serverId);
            room = m_rooms.emplace(roomId, std::move(fresh)).first;
        }
        room->second.online = online;

        // A new server takes its kind and group from the item. A known one keeps those in its
        // record until RefreshServer replaces it.
        auto server = m_servers.find(serverId);
        if (server == m_servers.end()) {
            CountedRecord fresh;
            fresh.record.assign(kLibGameServerSize, 0);
            WriteU32(fresh.record.data(), kServerIdAt, serverId);
            WriteU32(fresh.record.data(), kServerKindAt, kindId);
            WriteU32(fresh.record.data(), kServerGroupAt, groupId);
            fresh.online = online;
            m_servers.emplace(serverId, std::move(fresh));
        } else {
            server->second.online += online;
        }

        // The index operator enters a missing group with 0, so its first item needs no special
        // case. The category sum below works the same way.
        kind->second.groups[groupId] += online;
        kind->second.online += online;
        const uint32_t category = ReadU32(kind->second.record.data(), kKindCategoryAt);
        m_categories[category] += online;

        *roomRecord = ONLINE_COUNT{OCT_ROOM, roomId, serverId, groupId, kindId, category, online};
        return COUNT_STORED;
    });
}

// Takes no lock itself: BuildSummary calls it with the lock held. Servers can outlive their kind,
// since ClearKinds leaves them in place, and then get kNone here.
uint32_t CGameListMaps::CategoryOf(uint32_t kindId) const
{
    auto kind = m_kinds.find(kindId);
    return kind == m_kinds.end() ? kNone : ReadU32(kind->second.record.data(), kKindCategoryAt);
}

// One lock hold covers the whole build, so no count changes halfway through. With only kind 3 in
// category 1, and its server 7 in group 2 with 15 players, the list is server, group, kind,
// category and total, each with 15. After a false answer the list may be partly filled.
bool CGameListMaps::BuildSummary(std::vector<ONLINE_COUNT>* records) const
{
    return AnswerNoMemory(false, [&] {
        CLockHold hold(m_lock);
        records->clear();
        for (const auto& server : m_servers) {
            const uint32_t kindId = ReadU32(server.second.record.data(), kServerKindAt);
            records->push_back(ONLINE_COUNT{OCT_SERVER, 0, server.first, 0, kindId,
                                            CategoryOf(kindId), server.second.online});
        }
        if (m_servers.empty())
            return true;

        for (const auto& kind : m_kinds) {
            const uint32_t category = ReadU32(kind.second.record.data(), kKindCategoryAt);
            for (const auto& group : kind.second.groups) {
                // The map is ordered by id, so the search finds the lowest matching server: 4 when
                // servers 9 and 4 share the group. kNone remains when no known server matches.
                uint32_t firstServer = kNone;
                for (const auto& server : m_servers) {
                    const uint8_t* r = server.second.record.data();
                    if (ReadU32(r, kServerKindAt) == kind.first &&
                        ReadU32(r, kServerGroupAt) == group.first) {
                        firstServer = server.first;
                        break;
                    }
                }
                records->push_back(ONLINE_COUNT{OCT_SERVER_GROUP, 0, firstServer, group.first,
                                                kind.first, category, group.second});
            }
        }

        // Summed from the kinds alone. The same players are also in the server, group and category
        // sums, so adding those would count them again.
        uint32_t total = 0;
        for (const auto& kind : m_kinds) {
            const uint32_t category = ReadU32(kind.second.record.data(), kKindCategoryAt);
            records->push_back(
                ONLINE_COUNT{OCT_KIND, 0, kNone, 0, kind.first, category, kind.second.online});
            total += kind.second.online;
        }
        if (m_kinds.empty())
            return true;

        for (const auto& category : m_categories) {
            records->push_back(
                ONLINE_COUNT{OCT_CATEGORY, 0, kNone, 0, kNone, category.first, category.second});
        }
        if (m_categories.empty())
            return true;

        records->push_back(ONLINE_COUNT{OCT_TOTAL, 0, kNone, 0, kNone, kNone, total});
        return true;
    });
}

// The record must hold kLibGameServerSize bytes. The kind and group it brings are the ones
// BuildSummary matches from then on.
uint32_t CGameListMaps::RefreshServer(const uint8_t* record)
{
    CLockHold hold(m_lock);
    auto it = m_servers.find(ReadU32(record, kServerIdAt));
    if (it == m_servers.end())
        return 0;
    // Same size as before, so the copy needs no allocation.
    memcpy(it->second.record.data(), record, kLibGameServerSize);
    return it->second.online;
}

uint32_t CGameListMaps::RefreshRoom(const uint8_t* record)
{
    CLockHold hold(m_lock);
    auto it = m_rooms.find(ReadU32(record, kRoomIdAt));
    if (it == m_rooms.end())
        return 0;
    // The count is kept outside the record, so it survives this copy.
    memcpy(it->second.record.data(), record, kLibGameRoomSize);
    return it->second.online;
}

// Lack of memory answers true with a count of 0, so BuildServerGroups still fills the entry and
// does not treat the kind as unknown.
bool CGameListMaps::GroupCount(uint32_t kindId, uint32_t groupId, uint32_t* count)
{
    *count = 0;
    return AnswerNoMemory(true, [&] {
        CLockHold hold(m_lock);
        auto kind = m_kinds.find(kindId);
        if (kind == m_kinds.end())
            return false;
        *count = kind->second.groups[groupId];
        return true;
    });
}

std::string CGameListMaps::ServerName(uint32_t serverId, uint32_t* kindId) const
{
    return AnswerNoMemory(std::string(), [&] {
        CLockHold hold(m_lock);
        auto it = m_servers.find(serverId);
        if (it == m_servers.end())
            return std::string();
        // Set before the name is built, so an empty name can come with a valid kind id, for
        // instance when memory runs out while the name is made.
        if (kindId)
            *kindId = ReadU32(it->second.record.data(), kServerKindAt);
        return NameOf(it->second.record, kServerNameAt);
    });
}

bool CGameListMaps::CopyRoom(uint32_t roomId, RecordBytes* record) const
{
    CLockHold hold(m_lock);
    auto it = m_rooms.find(roomId);
    return it != m_rooms.end() && CopyBytes(it->second.record.data(), kLibGameRoomSize, record);
}

bool CGameListMaps::CopyServer(uint32_t serverId, RecordBytes* record) const
{
    CLockHold hold(m_lock);
    auto it = m_servers.find(serverId);
    return it != m_servers.end() && CopyBytes(it->second.record.data(), kLibGameServerSize, record);
}

uint32_t CGameListMaps::BuildRoomEntries(const std::vector<RecordBytes>& rooms, GAME_ROOM_LIST* out)
{
    if (rooms.empty()) {
        out->count = 0;
        out->entries = nullptr;
        return LR_OK;
    }
    auto* entries = static_cast<GAME_ROOM_ENTRY*>(calloc(rooms.size(), sizeof(GAME_ROOM_ENTRY)));
    if (!entries)
        return LR_NO_MEMORY;
    // RefreshRoom takes the lock anew for each room, so a refresh running at the same time can
    // change counts between two entries. Each record must be a full library room record.
    for (size_t i = 0; i < rooms.size(); ++i) {
        RoomEntryFromLibrary(rooms[i].data(), RefreshRoom(rooms[i].data()), &entries[i]);
    }
    out->count = static_cast<uint32_t>(rooms.size());
    out->entries = entries;
    return LR_OK;
}

uint32_t CGameListMaps::BuildServerGroups(uint32_t kindId, const std::vector<RecordBytes>& servers,
                                          SERVER_GROUP_LIST* out)
{
    if (servers.empty()) {
        out->count = 0;
        out->entries = nullptr;
        return LR_OK;
    }
    // The first pass lists the distinct groups by first appearance, which gives the array size.
    // Servers in groups 5, 5, 9 give {5, 9}.
    std::vector<uint32_t> groups;
    const bool listed = Checked([&] {
        for (const RecordBytes& s : servers) {
            const uint32_t group = ReadU32(s.data(), kServerGroupAt);
            bool seen = false;
            for (uint32_t g : groups)
                seen = seen || g == group;
            if (!seen)
                groups.push_back(group);
        }
    });
    if (!listed)
        return LR_NO_MEMORY;
    auto* entries =
        static_cast<SERVER_GROUP_ENTRY*>(calloc(groups.size(), sizeof(SERVER_GROUP_ENTRY)));
    if (!entries)
        return LR_NO_MEMORY;
    out->count = static_cast<uint32_t>(groups.size());
    out->entries = entries;
    size_t filled = 0;
    for (const RecordBytes& s : servers) {
        // Done before the skip below, so servers that are not first in their group are refreshed
        // too.
        RefreshServer(s.data());
        const uint32_t group = ReadU32(s.data(), kServerGroupAt);
        size_t index = 0;
        // Needs no bounds check, because the first pass listed the group of each of these servers.
        while (groups[index] != group)
            ++index;
        // Groups come up in list order, so a group's first server is the one whose index equals
        // the number filled so far. For groups 5, 5, 9 the pairs of index and filled are 0 and 0
        // (used), 0 and 1 (skipped), 1 and 1 (used).
        if (index != filled)
            continue;  // not the group's first server
        ++filled;
        uint32_t online = 0;
        if (!GroupCount(kindId, group, &online))
            continue;  // unknown kind: zeroed entry
        SERVER_GROUP_ENTRY& e = entries[index];
        // Kind id and name are those of the group's first server, while the count covers the whole
        // group.
        e.kindId = ReadU32(s.data(), kServerKindAt);
        e.groupId = group;
        CopyBoundedText(e.name, sizeof e.name, s.data() + kServerNameAt, kNameSize);
        e.online = online;
    }
    return LR_OK;
}

// The category sums go too, as they are built from the kinds' records. Until kinds are added
// again, AddRoomCount ignores its items.
void CGameListMaps::ClearKinds()
{
    CLockHold hold(m_lock);
    m_kinds.clear();
    m_categories.clear();
}

// The kinds keep their sums, but BuildSummary gives an empty list until a server is known again.
void CGameListMaps::ClearServers()
{
    CLockHold hold(m_lock);
    m_servers.clear();
}

void CGameListMaps::ClearRooms()
{
    CLockHold hold(m_lock);
    m_rooms.clear();
}

// Empties the four maps under one lock hold, so no other thread sees some cleared and others still
// full.
void CGameListMaps::ClearAll()
{
    CLockHold hold(m_lock);
    m_kinds.clear();
    m_servers.clear();
    m_rooms.clear();
    m_categories.clear();
}

// A known room without players also gives 0, so the answer does not tell whether the room is
// known.
uint32_t CGameListMaps::RoomOnline(uint32_t roomId) const
{
    CLockHold hold(m_lock);
    auto it = m_rooms.find(roomId);
    return it == m_rooms.end() ? 0 : it->second.online;
}

uint32_t CGameListMaps::ServerOnline(uint32_t serverId) const
{
    CLockHold hold(m_lock);
    auto it = m_servers.find(serverId);
    return it == m_servers.end() ? 0 : it->second.online;
}

uint32_t CGameListMaps::KindOnline(uint32_t kindId) const
{
    CLockHold hold(m_lock);
    auto it = m_kinds.find(kindId);
    return it == m_kinds.end() ? 0 : it->second.online;
}

size_t CGameListMaps::ServerCount() const
{
    CLockHold hold(m_lock);
    return m_servers.size();
}

size_t CGameListMaps::RoomCount() const
{
    CLockHold hold(m_lock);
    return m_rooms.size();
}
