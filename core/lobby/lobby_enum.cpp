/*
 * Gathers the library's enumerations of kinds, servers, rooms and players into lists for the
 * windows. A public method builds an ENUM_REQUEST on its stack and runs it through RunRequest; on
 * the worker, RunEnumeration makes the library call for the request's kind and passes the
 * request's address along. The library hands that address back with each item to OnEnumItem, which
 * stores the item in the request's output vector or in m_maps. When the request has ended, the
 * method converts what was gathered into the caller's list.
 */
#include "core/lobby/lobby_core.h"

#include <memory>

#include "core/platform/lobby_events.h"
#include "core/lobby/lobby_internal.h"

using namespace lobby_impl;

// ---- Enumeration items ----

namespace {

// TakeEnumItem's answer for an item that could not be stored.
constexpr int kItemNoMemory = -1;

}  // namespace

int CLobbyCore::OnEnumItem(uint32_t kind, const void* item, uint32_t parameter)
{
    // The parameter is the request's address as RunEnumeration passed it. Without one there is
    // nowhere to store the item, so the enumeration just goes on.
    auto* e = PointerOf<ENUM_REQUEST>(parameter);
    if (!e)
        return 1;
    // The library's entry: an item that cannot be stored stops the
    // enumeration, which then answers LR_NO_MEMORY.
    const int go = AnswerNoMemory(kItemNoMemory, [&] { return TakeEnumItem(kind, item, e); });
    if (go != kItemNoMemory)
        return go;
    // The library learns only that it should stop; the reason stays in the request, where
    // RunEnumeration finds it.
    e->status = LR_NO_MEMORY;
    return 0;
}

int CLobbyCore::TakeEnumItem(uint32_t kind, const void* item, ENUM_REQUEST* e)
{
    // The item pointer is either a record or this marker for a wait without data. The marker must
    // be told apart before anything is read through the pointer.
    const bool waiting = item == NET_ENUM_WAITING;
    if (kind == ENUM_ROOM_COUNTS) {
        // Tested ahead of the waiting marker, so a cancelled refresh stops at its next callback,
        // be it an item or a wait. A request with a run goes by that run's flag alone; the
        // core-wide flag counts only when there is no run.
        if (RunCancelled(static_cast<const RefreshRun*>(e->refreshRun)) ||
            (!e->refreshRun && m_refreshCancel)) {
            return 0;
        }
        if (waiting)
            return IsWindow(e->askWindow) ? static_cast<int>(AskStillWantedBriefly(e->askWindow))
                                          : 1;
        // With the count window gone the count is not put into the maps either, yet the
        // enumeration runs on to its end.
        if (!item || !IsWindow(e->countWindow))
            return 1;
        // SendMessageA returns only after the window has handled the message, so a record on this
        // stack is enough. The handler must copy what it wants to keep.
        ONLINE_COUNT record;
        switch (m_maps.AddRoomCount(static_cast<const uint8_t*>(item), &record)) {
        case CGameListMaps::COUNT_IGNORED: return 1;
        case CGameListMaps::COUNT_NO_MEMORY: return kItemNoMemory;
        case CGameListMaps::COUNT_STORED: break;
        }
        // The maps are not held while the count window handles the record.
        SendMessageA(e->countWindow, WM_LOBBY_EVENT,
                     LobbyEventParam(LEK_ONLINE_COUNTS, GAME_LIST_COUNT),
                     reinterpret_cast<LPARAM>(&record));
        return 1;
    }
    // Other kinds are passed over before the waiting test, so their waits never ask a window.
    if (kind != ENUM_GAME_KINDS && kind != ENUM_GAME_SERVERS && kind != ENUM_PLAYER_LIST &&
        kind != ENUM_GAME_ROOMS && kind != ENUM_PLAYER_DETAILS) {
        return 1;
    }
    if (waiting)
        return IsWindow(e->askWindow) ? static_cast<int>(AskStillWanted(e->askWindow)) : 1;
    if (!item)
        return 1;
    const auto* bytes = static_cast<const uint8_t*>(item);
    // The item's bytes are copied because the list is built after the enumeration has ended. The
    // output pointer has no type, so each method must supply the vector its kind expects: uint64_t
    // for ENUM_PLAYER_LIST, RecordBytes for servers, rooms and player details.
    switch (kind) {
    case ENUM_GAME_KINDS:
        // Kinds go straight into the maps, which is why EnumGameKinds passes no output vector.
        if (!m_maps.AddKind(bytes))
            return kItemNoMemory;
        break;
    case ENUM_GAME_SERVERS:
        static_cast<std::vector<RecordBytes>*>(e->output)->emplace_back(bytes,
                                                                        bytes + kLibGameServerSize);
        break;
    case ENUM_GAME_ROOMS:
        static_cast<std::vector<RecordBytes>*>(e->output)->emplace_back(bytes,
                                                                        bytes + kLibGameRoomSize);
        break;
    case ENUM_PLAYER_LIST:
        static_cast<std::vector<uint64_t>*>(e->output)->push_back(
            ReadU64(bytes, offsetof(MRL_PLAYER_LIST_ENTRY, playerId)));
        break;
    case ENUM_PLAYER_DETAILS:
        static_cast<std::vector<RecordBytes>*>(e->output)->emplace_back(
            bytes, bytes + kLibPlayerRecordSize);
        break;
    }
    return 1;
}

// ---- Enumerations ----

uint32_t CLobbyCore::RunEnumeration(uint32_t opcode, ENUM_REQUEST* e)
{
    const uint32_t p = Word(e);
    uint32_t r = 0;
    // Here the opcode decides and the request's kind is not looked at.
    if (opcode == OP_ENUM_ROOMS_EX) {
        r = EnumGameRoom2Ex(e->secondId, e->id, kTimeLimit, p);
    } else {
        switch (e->kind) {
        case ENUM_GAME_KINDS: r = EnumGameKind(2, 0, kTimeLimit, p); break;
        case ENUM_GAME_SERVERS: r = EnumGameServer(e->id, kTimeLimit, p); break;
        case ENUM_ROOM_COUNTS: r = EnumRoomPlayers(1, 0, kTimeLimit, p); break;
        // The qualifier is needed because this class has an EnumPlayerList of its own, which hides
        // the library call of the same name.
        case ENUM_PLAYER_LIST: r = CNetCallSink::EnumPlayerList(e->id, kTimeLimit, p); break;
        case ENUM_GAME_ROOMS: r = EnumGameRoom(e->id, kTimeLimit, p); break;
        case ENUM_PLAYER_DETAILS: r = CNetCallSink::EnumPlayerList2(e->id, kTimeLimit, p); break;
        default: r = 0; break;  // kind 3 and unknown kinds: nothing
        }
    }
    // When the call failed after an item could not be stored, the memory shortage is the real
    // cause and replaces the library's code.
    if (r != 0 && e->status == LR_NO_MEMORY)
        return LR_NO_MEMORY;
    return r;
}

uint32_t CLobbyCore::EnumGameKinds(HWND window, GAME_KIND_LIST* out)
{
    // RunRequest pumps messages while it waits, so a window can start a second request on this
    // same thread. The guard answers that one LR_BUSY instead of letting the two mix their
    // results.
    BusyScope busy(m_busy);
    if (!busy.Taken())
        return LR_BUSY;
    if (!out)
        return MissingRecord();
    // AddKind adds to what the maps hold, so kinds of an earlier enumeration must go first. The
    // same call after a failure drops a half-gathered set.
    FreeKinds();
    ENUM_REQUEST e = EnumRequest(window, ENUM_GAME_KINDS, 0, nullptr);
    const uint32_t r = RunRequest(window, OP_ENUM, &e);
    if (r != 0) {
        FreeKinds();
        return r;
    }
    // An entry from a window: allocation failures end here.
    return AnswerNoMemory<uint32_t>(
        LR_NO_MEMORY, [&] { return m_maps.BuildKindEntries(ProgramFolder().c_str(), out); });
}

uint32_t CLobbyCore::EnumGameServers(uint32_t kindId, HWND window, GAME_SERVER_LIST* out)
{
    BusyScope busy(m_busy);
    if (!busy.Taken())
        return LR_BUSY;
    if (!out)
        return MissingRecord();
    std::vector<RecordBytes> servers;
    ENUM_REQUEST e = EnumRequest(nullptr, ENUM_GAME_SERVERS, kindId, &servers);
    uint32_t r = RunRequest(window, OP_ENUM, &e);
    if (r != 0) {
        if (out->entries)
            out->entries = nullptr;
        return r;
    }
    if (servers.empty()) {
        *out = GAME_SERVER_LIST{0, nullptr};
        return LR_OK;
    }
    // The array comes from calloc and is released with free, as are the room lists inside it; the
    // failure path below shows the order.
    auto* entries =
        static_cast<GAME_SERVER_ENTRY*>(calloc(servers.size(), sizeof(GAME_SERVER_ENTRY)));
    if (!entries)
        return LR_NO_MEMORY;
    for (size_t i = 0; i < servers.size(); ++i) {
        const uint8_t* s = servers[i].data();
        ServerEntryFromLibrary(s, m_maps.RefreshServer(s), &entries[i]);
        // Each server costs one more worker request for its rooms: three servers make four
        // requests in all.
        r = EnumGameRooms(entries[i].serverId, window, &entries[i].rooms);
        if (r != 0) {
            // Only the servers before the failed one have room lists. If the server at index 2
            // fails, the lists of 0 and 1 are freed, then the array itself.
            for (size_t j = 0; j < i; ++j)
                free(entries[j].rooms.entries);
            free(entries);
            out->entries = nullptr;
            return r;
        }
    }
    *out = GAME_SERVER_LIST{static_cast<uint32_t>(servers.size()), entries};
    return LR_OK;
}

// Runs the same server enumeration as EnumGameServers but fetches no rooms; the maps arrange the
// raw records into groups.
uint32_t CLobbyCore::EnumServerGroups(uint32_t kindId, HWND window, SERVER_GROUP_LIST* out)
{
    BusyScope busy(m_busy);
    if (!busy.Taken())
        return LR_BUSY;
    if (!out)
        return MissingRecord();
    std::vector<RecordBytes> servers;
    ENUM_REQUEST e = EnumRequest(nullptr, ENUM_GAME_SERVERS, kindId, &servers);
    const uint32_t r = RunRequest(window, OP_ENUM, &e);
    if (r != 0)
        return r;
    return m_maps.BuildServerGroups(kindId, servers, out);
}

// Takes no busy guard, because EnumGameServers calls it while holding m_busy; with a guard here
// those nested calls would answer LR_BUSY.
uint32_t CLobbyCore::EnumGameRooms(uint32_t serverId, HWND window, GAME_ROOM_LIST* out)
{
    if (!out)
        return MissingRecord();
    std::vector<RecordBytes> rooms;
    ENUM_REQUEST e = EnumRequest(nullptr, ENUM_GAME_ROOMS, serverId, &rooms);
    const uint32_t r = RunRequest(window, OP_ENUM, &e);
    if (r != 0)
        return r;
    return m_maps.BuildRoomEntries(rooms, out);
}

uint32_t CLobbyCore::EnumGameRoomsEx(uint32_t secondId, uint32_t id, HWND window,
                                     GAME_ROOM_LIST* out)
{
    if (!out)
        return MissingRecord();
    std::vector<RecordBytes> rooms;
    ENUM_REQUEST e = EnumRequest(nullptr, ENUM_GAME_ROOMS, id, &rooms);
    // RunEnumeration reads this id only under OP_ENUM_ROOMS_EX, so the opcode and the field belong
    // together.
    e.secondId = secondId;
    const uint32_t r = RunRequest(window, OP_ENUM_ROOMS_EX, &e);
    if (r != 0)
        return r;
    return m_maps.BuildRoomEntries(rooms, out);
}

uint32_t CLobbyCore::EnumPlayerList(uint32_t listType, HWND window, PLAYER_ID_LIST* out)
{
    BusyScope busy(m_busy);
    if (!busy.Taken())
        return LR_BUSY;
    if (!out)
        return MissingRecord();
    std::vector<uint64_t> ids;
    ENUM_REQUEST e = EnumRequest(window, ENUM_PLAYER_LIST, listType, &ids);
    const uint32_t r = RunRequest(window, OP_ENUM, &e);
    if (r != 0)
        return r;
    // An entry from a window: allocation failures end here.
    return AnswerNoMemory<uint32_t>(LR_NO_MEMORY, [&] {
        // Owns the array until the list takes it over, so a failed insertion into the map below
        // does not leak it. It comes from new[] and must end with delete[], unlike the server
        // list.
        std::unique_ptr<uint64_t[]> array;
        if (!ids.empty()) {
            array.reset(new uint64_t[ids.size()]);
            memcpy(array.get(), ids.data(), ids.size() * sizeof(uint64_t));
        }
        {
            CLockHold hold(m_playersLock);
            // The enumeration replaces the map as a whole. A repeated id counts twice in the
            // caller's list but once here: 5, 7, 5 gives a count of 3 and two map entries.
            m_players.clear();
            for (uint64_t id : ids)
                m_players[id] = 0;
        }
        *out = PLAYER_ID_LIST{static_cast<uint32_t>(ids.size()), array.release()};
        return static_cast<uint32_t>(LR_OK);
    });
}

uint32_t CLobbyCore::EnumPlayerList2(uint32_t listType, HWND window, PLAYER_LIST* out)
{
    BusyScope busy(m_busy);
    if (!busy.Taken())
        return LR_BUSY;
    if (!out)
        return MissingRecord();
    std::vector<RecordBytes> records;
    ENUM_REQUEST e = EnumRequest(window, ENUM_PLAYER_DETAILS, listType, &records);
    const uint32_t r = RunRequest(window, OP_ENUM, &e);
    if (r != 0)
        return r;
    // An entry from a window: allocation failures end here.
    return AnswerNoMemory<uint32_t>(LR_NO_MEMORY, [&] {
        std::unique_ptr<PLAYER_LIST_ENTRY[]> array;
        if (!records.empty()) {
            array.reset(new PLAYER_LIST_ENTRY[records.size()]);
            for (size_t i = 0; i < records.size(); ++i)
                PlayerEntryFromLibrary(records[i].data(), &array[i]);
        }
        {
            CLockHold hold(m_playersLock);
            m_players.clear();
            // The array is null only when there are no records, and then this loop does not run.
            for (size_t i = 0; i < records.size(); ++i)
                m_players[array[i].playerId] = 0;
        }
        *out = PLAYER_LIST{static_cast<uint32_t>(records.size()), array.release()};
        return static_cast<uint32_t>(LR_OK);
    });
}

std::string CLobbyCore::GetServerName(uint32_t serverId, uint32_t* kindId) const
{
    // The name comes back by value, so it stays valid after the maps are cleared.
    return m_maps.ServerName(serverId, kindId);
}

std::string CLobbyCore::GetKindName(uint32_t kindId) const
{
    return m_maps.KindName(kindId);
}

// EnumGameKinds calls this around its own request. A call from a window while that request is
// pumping messages would drop the kinds gathered so far.
void CLobbyCore::FreeKinds()
{
    m_maps.ClearKinds();
}

void CLobbyCore::FreeServers()
{
    m_maps.ClearServers();
}

void CLobbyCore::FreeRooms()
{
    m_maps.ClearRooms();
}
