// Room events: the hand-off from the library's event thread to the UI
// thread, the handlers that run there, and the lifetime of the entered-room
// records that both threads reach.
//
// The library thread and the UI thread meet only through the posted
// LEK_ROOM_CALL and the room's hand-off event. Events that take the own
// player out of the room (own "left", own "removed") and the room-lost event
// are copied and posted without waiting; every other event makes the library
// thread wait until the UI thread has handled it, so the library's data can
// be read in place. Only a waiting poster is ever woken by the UI side.
#pragma once

#include <atomic>
#include <cstdint>
#include <set>
#include <vector>

#include "compat/compat.h"
#include "core/entered_room.h"
#include "core/game_link.h"
#include "core/net_call.h"
#include "core/room_call.h"

class CRoomEventHandler : public CNetCallSink, public CGameLink {
public:
    CRoomEventHandler();
    ~CRoomEventHandler() override;

    // ---- Library thread ----
    // The room-event slot: hands the event to the UI thread. 0, or -1 when a
    // copy for a posting without waiting cannot be allocated.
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

    // Releases the room: its hand-off waiters are woken, the room calls still
    // queued for its window are taken off the queue and their copies freed,
    // and the record itself is freed once no posted call and no running entry
    // can reach it any more. UI thread.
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
        ENTERED_ROOM* m_room;
    };

    // The room's game client may be sent to (0), else nonzero: waits up to
    // 15000 ms, pumping messages, while a start is still in progress.
    uint32_t WaitClientReady(ENTERED_ROOM* room);

    // Ends the room's game link, if any, once no start is in progress: sets
    // the link-closing flag (a dispatch thread waiting for an answer stops),
    // then either closes it at once (direct) or stops its threads, sends the
    // farewell of `reason` (0 own player left the table, 1 own player gone,
    // 2 close notice 0, 3 close notice 1) and closes it. False when a start
    // was still running after the wait and nothing was done.
    bool CloseGameLinkIfAny(ENTERED_ROOM* room, uint32_t reason, bool direct);

    // Records released but not yet freed (tests and leak checks).
    size_t RetiredCount();
    // Records made by NewRoomRecord and not yet freed.
    static int32_t LiveRecords();

    // Heap blocks of posted room calls and their copies (malloc'ed through
    // HandOffAlloc, freed through HandOffFree) not yet freed.
    static int32_t LiveHandOffBlocks();
    static void* HandOffAlloc(size_t bytes);
    static void HandOffFree(void* block);

    // A zeroed record with its empty action list, or null.
    static ENTERED_ROOM* NewRoomRecord();

    // The logged-in user's id (0 = the own player in room events).
    void SetUserId(uint64_t id) { m_userId = id; }
    uint64_t UserId() const { return m_userId; }

    // The rooms opened and not yet left or closed. UI thread.
    const std::set<ENTERED_ROOM*>& OpenRooms() const { return m_openRooms; }

protected:
    // The row of the event table (events 6 and 11 share one). UI thread.
    virtual uint32_t RunEventRow(uint32_t event, const void* data, ENTERED_ROOM* room);

    // Individual rows that need nothing beyond this layer.
    uint32_t OnRoomLost(ENTERED_ROOM* room);
    uint32_t OnChatText(const void* data, ENTERED_ROOM* room);
    uint32_t OnPlayerMessage(const void* data, ENTERED_ROOM* room);

    void QueueAction(ENTERED_ROOM* room, uint32_t kind, void* data);

    // Sends the room window a notification (no IsWindow test).
    static LRESULT Notify(ENTERED_ROOM* room, uint16_t kind, uint16_t code, const void* record);

    std::set<ENTERED_ROOM*> m_openRooms;  // UI thread only

private:
    void FreeRetired();
    static void FreeRecord(ENTERED_ROOM* room);
    // Takes the room's queued LEK_ROOM_CALL messages off its window's queue.
    void DrainQueuedCalls(ENTERED_ROOM* room);
    // Frees what a posted call owns without running it.
    void DropRoomCall(ROOM_CALL* call, ENTERED_ROOM* room);

    uint64_t m_userId = 0;
    // Guards the posting of events against the release of their room, and
    // the list of released records not yet freed.
    CRITICAL_SECTION m_handOffLock;
    std::vector<ENTERED_ROOM*> m_retired;  // guarded by m_handOffLock
    std::atomic<int32_t> m_hooksInFlight{0};  // library-thread calls under way
};
