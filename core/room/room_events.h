// Room events: the hand-off from the library's event thread to the UI
// thread, the handlers that run there (the room state store, the room
// window, the running game client), and the lifetime of the entered-room
// records that both threads reach.
//
// The library thread and the UI thread meet only through the posted
// LEK_ROOM_CALL and the room's hand-off event. Events that take the own
// player out of the room (own "left", own "removed") and the room-lost event
// are copied and posted without waiting; every other event makes the library
// thread wait until the UI thread has handled it, so the library's data can
// be read in place. Only a waiting poster is ever woken by the UI side.
//
// room_handoff.cpp holds the hand-off and the records' lifetime,
// room_handlers.cpp the UI-thread handlers, room_forwarding.cpp what goes on
// to the game clients.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "compat/compat.h"
#include "compat/handles.h"
#include "core/game/game_link.h"
#include "proto/game_protocol.h"
#include "core/platform/net_call.h"
#include "core/room/room_call.h"
#include "core/room/room_records.h"
#include "core/room/room_session_base.h"
#include "core/room/room_store.h"
#include "outside/mirelle/include/mirelle_records.h"

// LRP_VALUES rows: one per player whose values changed.
#pragma pack(push, 4)
struct PLAYER_VALUE_ROW {
    uint64_t userId;
    uint32_t counters[4];
    int32_t score;
    int64_t beans;
    uint32_t value2;
    uint32_t level;
    char levelTitle[256];
};
#pragma pack(pop)
LOBBY_ASSERT_SIZE(PLAYER_VALUE_ROW, 300);
LOBBY_ASSERT_OFFSET(PLAYER_VALUE_ROW, beans, 28);
LOBBY_ASSERT_OFFSET(PLAYER_VALUE_ROW, levelTitle, 44);

// What the room session asks of the lobby session: its public options and
// its player-list map.
struct ROOM_LOBBY_FACTS {
    std::function<PUBLIC_CFG()> publicOptions;
    std::function<bool(uint64_t)> inPlayerList;
};

class CRoomEventHandler : public CRoomSessionBase {
public:
    CRoomEventHandler();
    ~CRoomEventHandler() override;

    void SetUserId(uint64_t id) { Store().SetOwnUserId(id); }
    uint64_t UserId() const { return OwnUserId(); }
    void SetLobbyFacts(ROOM_LOBBY_FACTS facts) { m_facts = std::move(facts); }

    // ---- Library thread ----
    // The room-event slot: hands the event to the UI thread. 0, or -1 when a
    // copy for a posting without waiting, or the record's entry in the
    // lifetime table, cannot be allocated. Never throws.
    int OnRoomEvent(uint32_t event, const void* data, ENTERED_ROOM* room) override;

    // True for the three events posted without waiting: the room-lost event
    // and the own player's "left" and "removed".
    static bool IsPostedWithoutWaiting(uint32_t event, const void* data);

    // ---- UI thread ----
    // Runs the event's handler (nothing on a closing room). The hand-off
    // event is signalled only when `posterWaits`: a posting without waiting
    // has no poster to wake, and waking the library thread then would release
    // the next, still unhandled waiting event's data.
    uint32_t HandleRoomEvent(uint32_t event, const void* data, ENTERED_ROOM* room,
                             bool posterWaits = true);

    // Posts a room call to the room's window as LEK_ROOM_CALL and counts it
    // as pending on the record; false when it could not be posted (the
    // caller keeps the record then). Any thread.
    bool PostRoomCall(ENTERED_ROOM* room, ROOM_CALL* call);
    // A posted call of `room` has been run (or dropped).
    void RoomCallDone(ENTERED_ROOM* room);
    // Whether the record has been released (it may still be readable).
    bool IsReleased(const ENTERED_ROOM* room);

    // Releases the room: a game start still running is ended first, its
    // hand-off waiters are let go, the room calls still queued for its window
    // are taken off the queue and their copies freed, and the record itself
    // is freed once no posted call and no running entry can reach it.
    void ReleaseRoom(ENTERED_ROOM* room);

    // Entries that pump messages while they use a record hold it with this,
    // so that a release in between does not free it under them.
    class CRoomUse {
    public:
        CRoomUse(CRoomEventHandler* handler, ENTERED_ROOM* room);
        ~CRoomUse();
        CRoomUse(const CRoomUse&) = delete;
        CRoomUse& operator=(const CRoomUse&) = delete;

    private:
        CRoomEventHandler* m_handler;
        ENTERED_ROOM* m_room;  // null when the use could not be counted
    };

    // The room's game client may be sent to (0), else nonzero: waits up to
    // 15000 ms, pumping messages, while a start is still in progress.
    uint32_t WaitClientReady(ENTERED_ROOM* room);

    // Ends the room's game link, if any, once no start is in progress: sets
    // the link-closing flag (a dispatch thread waiting for an answer stops),
    // then either closes it at once (direct) or stops its threads, sends the
    // farewell of `reason` (CLOSE_LINK_ values) and closes it. False when a
    // start was still running after the wait and nothing was done.
    bool CloseGameLinkIfAny(ENTERED_ROOM* room, uint32_t reason, bool direct);

    // Values events 17 and 22-24: the store, LRP_VALUES, and for a delta the
    // own table's players to the game client. Nothing changes when the rows
    // cannot be allocated.
    void ApplyPlayerValues(ENTERED_ROOM* room, const MRL_PLAYER_VALUE_CHANGE* entries,
                           uint32_t count, bool absolute);
    void ForwardPlayerCall(uint64_t sender, ENTERED_ROOM* room);
    void ForwardPlayerInvite(uint64_t sender, ENTERED_ROOM* room);

    // Broadcasts to every open room's ready game client but the excluded.
    void BroadcastFriendsAdded(uint32_t listType, const uint64_t* ids, uint32_t count,
                               ENTERED_ROOM* const* excluded, uint32_t excludedCount);
    void BroadcastFriendsRemoved(const uint64_t* ids, uint32_t count, ENTERED_ROOM* const* excluded,
                                 uint32_t excludedCount);
    void BroadcastPublicOptions(const PUBLIC_CFG& cfg);

    // Heap blocks of posted room calls and their copies not yet freed, and
    // released records not yet freed (leak checks).
    static int32_t LiveHandOffBlocks();
    static void* HandOffAlloc(size_t bytes);
    static void HandOffFree(void* block);
    size_t RetiredCount();
    static int32_t FreedRecords();

protected:
    // The row of the event table (event 6 runs event 11's). UI thread.
    virtual uint32_t RunEventRow(uint32_t event, const void* data, ENTERED_ROOM* room);

    uint32_t OnSnapshot(const void* data, ENTERED_ROOM* room);
    uint32_t OnPlayerEnter(const void* data, ENTERED_ROOM* room);
    uint32_t OnPlayerLeave(const void* data, ENTERED_ROOM* room);
    uint32_t OnPlayerSit(const void* data, ENTERED_ROOM* room, bool locked);
    uint32_t OnPlayerReady(const void* data, ENTERED_ROOM* room);
    uint32_t OnPlayerLookon(const void* data, ENTERED_ROOM* room);
    uint32_t OnPlayerLookonEnd(const void* data, ENTERED_ROOM* room);
    uint32_t OnPlayerLeaveTable(const void* data, ENTERED_ROOM* room);
    uint32_t OnPlayerMarked(const void* data, ENTERED_ROOM* room);
    uint32_t OnTableGame(const void* data, ENTERED_ROOM* room, bool started);
    uint32_t OnGameData(const void* data, ENTERED_ROOM* room);
    uint32_t OnSeatsChanged(const void* data, ENTERED_ROOM* room);
    uint32_t OnBeans(const void* data, ENTERED_ROOM* room, bool given);
    uint32_t OnPlayerCall(const void* data, ENTERED_ROOM* room);
    uint32_t OnRoomLost(ENTERED_ROOM* room);
    uint32_t OnMarkEnded(const void* data, ENTERED_ROOM* room, bool unmarked);
    uint32_t OnChatText(const void* data, ENTERED_ROOM* room);
    uint32_t OnPlayerMessage(const void* data, ENTERED_ROOM* room);
    uint32_t OnPlayerRemoved(const void* data, ENTERED_ROOM* room);
    uint32_t OnGameNotice(const void* data, ENTERED_ROOM* room);

    // The game client of the room may be sent what concerns `table`: it is
    // linked, the table is the own table and the client is ready.
    bool Forwarding(ENTERED_ROOM* room, uint32_t table);
    // The own player plays or looks on at `table` with the room's ticket.
    bool OwnGameEvent(ENTERED_ROOM* room, uint32_t table, const void* ticket);

public:
    // Leaves the own seat or look-on place; 4102 without an own record, 4112
    // without a place.
    uint32_t LeaveOwnPlace(ENTERED_ROOM* room);

protected:
    void QueueAction(ENTERED_ROOM* room, uint32_t kind, void* data);
    // Sends the room window a notification (no IsWindow test).
    static LRESULT Notify(ENTERED_ROOM* room, uint16_t kind, uint16_t code, const void* record);
    // Encodes a codec message; the encoded bytes (delete[]) or null.
    static uint8_t* Encode(uint16_t id, const void* record, uint16_t* length);

    ROOM_LOBBY_FACTS m_facts;
    PUBLIC_CFG m_publicOptions{};  // the last options broadcast

private:
    struct LIFE {
        int32_t pendingCalls = 0;
        int32_t uiUsers = 0;
        bool released = false;
    };

    // The record's entry in the lifetime table, made when missing; null when
    // it cannot be made. Under m_handOffLock.
    LIFE* LifeOf(const ENTERED_ROOM* room);
    void FreeRetired();
    static void FreeRecord(ENTERED_ROOM* room);
    void DrainQueuedCalls(ENTERED_ROOM* room);
    void DropRoomCall(ROOM_CALL* call, ENTERED_ROOM* room);
    void Broadcast(uint16_t id, const void* record, ENTERED_ROOM* const* excluded,
                   uint32_t excludedCount);

    // Guards the posting of room calls against the release of their room,
    // and the lifetime table of the records.
    CLock m_handOffLock;
    std::map<const ENTERED_ROOM*, LIFE> m_life;  // guarded by m_handOffLock
    std::vector<ENTERED_ROOM*> m_retired;        // guarded by m_handOffLock
    std::atomic<int32_t> m_hooksInFlight{0};     // library-thread calls under way
};
