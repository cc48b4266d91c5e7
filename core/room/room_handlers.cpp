// The UI-thread handlers of room events: each event row against the room
// state store, with its notifications to the room window.
#include "core/room/room_events.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "core/platform/lobby_events.h"
#include "core/base/result_codes.h"
#include "core/base/no_memory.h"
#include "core/room/room_event_data.h"

using namespace room_event_data;

namespace {

// The message of a room text: {u64 sender; u64 target; u16 length; text}.
constexpr uint32_t kPlayerMessageHead = 18;

}  // namespace

// ---- UI thread: dispatch ----

uint32_t CRoomEventHandler::HandleRoomEvent(uint32_t event, const void* data, ENTERED_ROOM* room,
                                            bool posterWaits)
{
    uint32_t result = 0;
    // Stand-up events run the leave-table row, so RunEventRow does not see RE_PLAYER_STAND from
    // here. A closing room skips the row but still reaches the signal below, otherwise a waiting
    // library thread would stay blocked.
    if (!room->closing)
        result = RunEventRow(event == RE_PLAYER_STAND ? RE_PLAYER_LEAVE_TABLE : event, data, room);
    // The signal comes after the row because the handlers read the poster's data in place. Once
    // woken, the poster may reuse or free that data.
    if (posterWaits && room->handOffEvent)
        SetEvent(room->handOffEvent);
    return result;
}

uint32_t CRoomEventHandler::RunEventRow(uint32_t event, const void* data, ENTERED_ROOM* room)
{
    // Without its maps (not opened, or the opening failed) the store is
    // never touched.
    if (!room->players || !room->tables)
        return 0;
    switch (event) {
    case RE_ROOM_SNAPSHOT: return OnSnapshot(data, room);
    case RE_PLAYER_ENTER: return OnPlayerEnter(data, room);
    case RE_PLAYER_LEAVE: return OnPlayerLeave(data, room);
    case RE_PLAYER_SIT: return OnPlayerSit(data, room, false);
    case RE_PLAYER_SIT_LOCKED: return OnPlayerSit(data, room, true);
    case RE_PLAYER_READY: return OnPlayerReady(data, room);
    case RE_PLAYER_LOOKON: return OnPlayerLookon(data, room);
    case RE_PLAYER_LOOKON_END: return OnPlayerLookonEnd(data, room);
    case RE_PLAYER_LEAVE_TABLE: return OnPlayerLeaveTable(data, room);
    case RE_PLAYER_MARKED: return OnPlayerMarked(data, room);
    case RE_TABLE_GAME_STARTED: return OnTableGame(data, room, true);
    case RE_TABLE_GAME_ENDED: return OnTableGame(data, room, false);
    case RE_GAME_DATA: return OnGameData(data, room);
    case RE_TABLE_SEATS_CHANGED: return OnSeatsChanged(data, room);
    // Both events carry the same data. The last argument decides whether the entries replace the
    // stored values or are added to them.
    case RE_PLAYER_VALUES_SET:
    case RE_PLAYER_VALUES_ADD:
        ApplyPlayerValues(
            room, ReadPointer<MRL_PLAYER_VALUE_CHANGE>(data, offsetof(MRL_EV_VALUES_DATA, entries)),
            Read<uint32_t>(data, offsetof(MRL_EV_VALUES_DATA, count)),
            event == RE_PLAYER_VALUES_SET);
        return 0;
    case RE_PLAYER_CALL: return OnPlayerCall(data, room);
    case RE_ROOM_LOST: return OnRoomLost(room);
    case RE_PLAYER_MARK_ENDED: return OnMarkEnded(data, room, false);
    case RE_PLAYER_UNMARKED: return OnMarkEnded(data, room, true);
    case RE_PLAYER_BEANS_TAKEN: return OnBeans(data, room, false);
    case RE_PLAYER_BEANS_GIVEN: return OnBeans(data, room, true);
    case RE_CHAT_TEXT: return OnChatText(data, room);
    case RE_PLAYER_MESSAGE: return OnPlayerMessage(data, room);
    case RE_PLAYER_REMOVED: return OnPlayerRemoved(data, room);
    case RE_GAME_NOTICE: return OnGameNotice(data, room);
    default: return 0;
    }
}

// ---- UI thread: the rows ----

namespace {

// A PLAYER_INFO from the platform's player record (`snapshot`: the entry
// carries the looking-on, status and lock words).
PLAYER_INFO InfoFromPlatform(const MRL_ROOM_PLAYER* p, uint64_t ownId, uint32_t roomId,
                             bool snapshot)
{
    PLAYER_INFO info;
    // The level fields are not filled here, and state and locked are filled only for a snapshot.
    // They stay zero until the caller or the store sets them.
    memset(&info, 0, sizeof(info));
    // Id 0 stands for the own player and is replaced at once, so later comparisons and lookups
    // work with the real id.
    const uint64_t id = Read<uint64_t>(p, offsetof(MRL_ROOM_PLAYER, id));
    info.userId = id == 0 ? ownId : id;
    info.secondId = Read<uint64_t>(p, offsetof(MRL_ROOM_PLAYER, secondId));
    CopyBoundedText(info.name, p->name, sizeof(info.name));
    CopyBoundedText(info.secondName, p->secondName, sizeof(info.secondName));
    // Only the exact value 1 sets the flags. A platform value of 2, for example, gives 0 in both.
    info.flag1 = Read<uint32_t>(p, offsetof(MRL_ROOM_PLAYER, flag)) == 1 ? 1 : 0;
    info.flag2 = info.flag1;
    info.value1 = Read<uint32_t>(p, offsetof(MRL_ROOM_PLAYER, value1));
    info.score = Read<int32_t>(p, offsetof(MRL_ROOM_PLAYER, score));
    info.beans = Read<int64_t>(p, offsetof(MRL_ROOM_PLAYER, beans));
    info.value2 = Read<uint32_t>(p, offsetof(MRL_ROOM_PLAYER, value2));
    info.counters[0] = Read<uint32_t>(p, offsetof(MRL_ROOM_PLAYER, counter1));
    info.counters[1] = Read<uint32_t>(p, offsetof(MRL_ROOM_PLAYER, counter2));
    info.counters[2] = Read<uint32_t>(p, offsetof(MRL_ROOM_PLAYER, counter3));
    info.counters[3] = Read<uint32_t>(p, offsetof(MRL_ROOM_PLAYER, counter4));
    info.value3 = Read<uint32_t>(p, offsetof(MRL_ROOM_PLAYER, value3));
    info.roomId = roomId;
    info.table = Read<uint32_t>(p, offsetof(MRL_ROOM_PLAYER, table));
    info.seat = Read<uint32_t>(p, offsetof(MRL_ROOM_PLAYER, seat));
    if (snapshot) {
        info.locked = Read<uint32_t>(p, offsetof(MRL_ROOM_PLAYER, tableLocked));
        const uint32_t lookingOn = Read<uint32_t>(p, offsetof(MRL_ROOM_PLAYER, lookingOn));
        const uint32_t status = Read<uint32_t>(p, offsetof(MRL_ROOM_PLAYER, status));
        // Looking on takes precedence over the status bits. Otherwise the highest set bit of the
        // four wins: status 0x3 gives PS_READY, 0x7 gives PS_PLAYING and 0x9 gives PS_PLAYING with
        // the mark bit. Status 0 leaves the state zero.
        if (lookingOn != 0) {
            info.state = PS_LOOKING;
        } else {
            // Bit by bit; a later bit overrides an earlier one.
            if (status & 0x1)
                info.state = PS_SEATED;
            if (status & 0x2)
                info.state = PS_READY;
            if (status & 0x4)
                info.state = PS_PLAYING;
            if (status & 0x8)
                info.state = PS_PLAYING | PS_MARK_BIT;
        }
    }
    return info;
}

}  // namespace

uint32_t CRoomEventHandler::OnSnapshot(const void* data, ENTERED_ROOM* room)
{
    const uint32_t roomId = Read<uint32_t>(data, offsetof(MRL_EV_SNAPSHOT_DATA, roomId));
    const uint16_t total = Read<uint16_t>(data, offsetof(MRL_EV_SNAPSHOT_DATA, totalPlayers));
    const auto* entries = ReadPointer<uint8_t>(data, offsetof(MRL_EV_SNAPSHOT_DATA, entries));
    const uint32_t count = Read<uint32_t>(data, offsetof(MRL_EV_SNAPSHOT_DATA, entryCount));
    const uint64_t own = UserId();
    // A null entry pointer ends the loop at once whatever the count says, and the completeness
    // test below still runs.
    for (uint32_t i = 0; entries && i < count; ++i) {
        const auto* entry =
            reinterpret_cast<const MRL_ROOM_PLAYER*>(entries + i * sizeof(MRL_ROOM_PLAYER));
        PLAYER_INFO info = InfoFromPlatform(entry, own, roomId, true);
        CRoomStore::LevelOf(room, info.score, info.beans, &info.level, info.levelTitle,
                            sizeof(info.levelTitle));
        ROOM_PLAYER* player = Store().AddPlacedPlayer(room, info, room->roomWindow);
        // The own entry comes with id 0: compared after that is read as the
        // own id.
        if (player && info.userId == own)
            room->ownPlayer = player;
    }
    // A snapshot may come in several parts, and only the size of the player map shows when it is
    // complete. With a total of 500 sent as 200, 200 and 100, the first two calls return here at
    // 200 and 400, and the third goes on.
    if (room->players->size() != total)
        return 0;  // a later part completes it
    // The size equals the 16-bit total at this point, so the cast loses nothing.
    uint16_t exported = static_cast<uint16_t>(room->players->size());
    // At least one element is allocated, so an empty room still hands over a valid array.
    auto* players = new (std::nothrow) PLAYER_INFO[exported > 0 ? exported : 1];
    if (!players)
        return LR_NO_MEMORY;
    Store().ExportPlayers(room, &exported, players);
    ROOM_PLAYER_SNAPSHOT snapshot{exported, players};
    Notify(room, LEK_ROOM_PLAYER, LRP_SNAPSHOT, &snapshot);
    delete[] players;
    room->active = 1;
    if (room->reentry) {
        // While busy is set, the handlers for the own player leaving, being removed, standing up
        // or ending a look-on, and for a lost room, queue an action instead of closing the link
        // under the launch.
        room->busy = 1;
        if (LaunchGameClient(room) != 0) {
            // A re-entry whose client does not start gives the kept place back and tells the
            // window that the client is gone. The result of the leave request is not used.
            LeaveOwnPlace(room);
            Notify(room, LEK_GAME_CLIENT, LGC_GONE, nullptr);
        }
        room->busy = 0;
        room->reentry = 0;
    }
    // Signalled last, so whoever waits for the snapshot finds the room active, the window informed
    // and any re-entry already tried.
    if (room->snapshotEvent)
        SetEvent(room->snapshotEvent);
    return 0;
}

uint32_t CRoomEventHandler::LeaveOwnPlace(ENTERED_ROOM* room)
{
    if (!room->ownPlayer)
        return LR_BUSY;
    CRoomStore& store = Store();
    // The own state selects the request. Looking on needs its own exit request, and every other
    // state except PS_NONE counts as a seat, so PS_PLAYING with the mark bit also goes to
    // RequestLeaveTable.
    const uint32_t state = store.GetState(room, UserId());
    const uint32_t table = store.OwnTableNo(room);
    const uint32_t seat = store.OwnSeatNo(room);
    if (state == PS_LOOKING)
        return RequestExitLookon(room, table, seat);
    if (state == PS_NONE)
        return LR_BAD_SEAT_STATE;
    return RequestLeaveTable(room, table, seat);
}

uint32_t CRoomEventHandler::OnPlayerEnter(const void* data, ENTERED_ROOM* room)
{
    const auto* record = ReadPointer<MRL_ROOM_PLAYER>(data, offsetof(MRL_EV_ENTER_DATA, player));
    if (!record)
        return 0;
    // The room number comes from the record because only the player pointer is read from this
    // event. Passing false leaves the looking-on, status and lock words unread, so the new player
    // starts with a zero state.
    PLAYER_INFO info = InfoFromPlatform(record, UserId(), room->roomId, false);
    CRoomStore::LevelOf(room, info.score, info.beans, &info.level, info.levelTitle,
                        sizeof(info.levelTitle));
    Store().AddPlayer(room, info, room->roomWindow);
    return 0;
}

namespace {

// For events where own and other players share most of the path. OnPlayerLeave and OnPlayerRemoved
// test the raw 0 themselves, because there it decides whether the whole room is being left.
uint64_t EventPlayer(const void* data, size_t offset, uint64_t own)
{
    const uint64_t id = Read<uint64_t>(data, offset);
    return id == 0 ? own : id;
}

// Allocated with malloc because QueueAction frees a dropped action's data with free. The queueing
// callers pass a null result on, so the data of a queued action may be null.
void* CopyBlock(const void* data, size_t bytes)
{
    void* copy = malloc(bytes);
    if (copy)
        memcpy(copy, data, bytes);
    return copy;
}

}  // namespace

uint32_t CRoomEventHandler::OnPlayerLeave(const void* data, ENTERED_ROOM* room)
{
    const uint64_t id = Read<uint64_t>(data, offsetof(MRL_EV_PLAYER_DATA, playerId));
    // Another player's departure only changes the store. Id 0 is the own player and starts the end
    // of the room below.
    if (id != 0) {
        Store().PlayerLeft(room, id, room->roomWindow);
        return 0;
    }
    // The action carries null data, which tells it apart from a lost room, queued under the same
    // kind with ROOM_ACTION_LOST.
    if (room->busy) {
        QueueAction(room, ROOM_ACTION_LEFT_ROOM, nullptr);
        return 0;
    }
    // The link is closed first, as that may wait for a start and pump messages. After closing is
    // set, HandleRoomEvent runs no more rows for this room, so it must be set before PlayerLeft is
    // given the window, not after it.
    CloseGameLinkIfAny(room, CLOSE_LINK_NOTICE_1, false);
    room->busy = 1;
    room->closing = 1;
    Store().PlayerLeft(room, UserId(), room->roomWindow);
    return 0;
}

uint32_t CRoomEventHandler::OnPlayerSit(const void* data, ENTERED_ROOM* room, bool locked)
{
    const uint32_t roomId = Read<uint32_t>(data, offsetof(MRL_EV_SEAT_DATA, roomId));
    const uint32_t table = Read<uint32_t>(data, offsetof(MRL_EV_SEAT_DATA, table));
    const uint32_t seat = Read<uint32_t>(data, offsetof(MRL_EV_SEAT_DATA, seat));
    const uint64_t id = EventPlayer(data, offsetof(MRL_EV_SEAT_DATA, playerId), UserId());
    // Decided before the store changes. When the own player sits down from no place, there is no
    // own table yet, so the own sit-down is not forwarded to the client.
    const bool forward = Forwarding(room, table);
    const int sat = Store().SitDown(room, id, table, seat, room->roomWindow);
    // A refused sit-down normally ends here. A locked one goes on, since both the client and the
    // table lock must still follow the platform.
    if (sat != 0 && !locked)
        return 0;
    if (forward) {
        // Looked up again because a refused sit-down may concern a player the store does not know.
        // In that case nothing is sent to the client.
        const ROOM_PLAYER* player = Store().FindPlayer(room, id, nullptr, false);
        if (player) {
            GAME_PLAYER gp;
            BuildGamePlayer(room, *player, &gp);
            // The event's seat: a locked sit-down the store refused still
            // tells the client where the platform placed the player.
            gp.seat = seat;
            Store().SendPlayerUpdate(room->gameClient, gp);
        }
    }
    if (locked) {
        ROOM_TABLE* t = Store().FindTable(room, table);
        // The window hears of a lock only when the table was not locked before, so a second locked
        // sit-down at the same table sends no second notification.
        if (t && !t->locked) {
            ROOM_TABLE_LOCK lock{roomId, table, 1};
            Notify(room, LEK_ROOM_TABLE, LRT_LOCK, &lock);
            t->locked = 1;
        }
    }
    return 0;
}

uint32_t CRoomEventHandler::OnPlayerReady(const void* data, ENTERED_ROOM* room)
{
    const uint64_t id = EventPlayer(data, offsetof(MRL_EV_PLAYER_DATA, playerId), UserId());
    // The event names only the player, so table and seat come from the store. The client is told
    // only if the store accepts the change by returning 0.
    const uint32_t table = Store().TableNoOf(room, id);
    const uint32_t seat = Store().SeatNoOf(room, id);
    const bool forward = Forwarding(room, table);
    if (Store().Ready(room, id, table, seat, room->roomWindow) == 0 && forward)
        Store().SendPlayerReady(room->gameClient, id);
    return 0;
}

uint32_t CRoomEventHandler::OnPlayerLookon(const void* data, ENTERED_ROOM* room)
{
    const uint32_t table = Read<uint32_t>(data, offsetof(MRL_EV_SEAT_DATA, table));
    const uint32_t seat = Read<uint32_t>(data, offsetof(MRL_EV_SEAT_DATA, seat));
    const uint64_t id = EventPlayer(data, offsetof(MRL_EV_SEAT_DATA, playerId), UserId());
    // Asked before EnterLookon, as in OnPlayerSit: the own player entering from no place has no
    // own table yet, so only other players' look-ons reach the client.
    const bool forward = Forwarding(room, table);
    if (Store().EnterLookon(room, id, table, seat, room->roomWindow) != 0)
        return 0;
    if (forward) {
        const ROOM_PLAYER* player = Store().FindPlayer(room, id, nullptr, false);
        if (player) {
            GAME_PLAYER gp;
            BuildGamePlayer(room, *player, &gp);
            Store().SendLookerAdded(room->gameClient, gp);
        }
    }
    return 0;
}

uint32_t CRoomEventHandler::OnPlayerLookonEnd(const void* data, ENTERED_ROOM* room)
{
    const uint64_t own = UserId();
    const uint64_t id = EventPlayer(data, offsetof(MRL_EV_PLAYER_DATA, playerId), own);
    // The place is read before the look-on ends, because both ExitLookon and the forwarding test
    // need the table the player is about to leave.
    const uint32_t table = Store().TableNoOf(room, id);
    const uint32_t seat = Store().SeatNoOf(room, id);
    if (id == own) {
        if (room->busy) {
            // The event's data is valid only until this handler returns, so a new record is
            // queued, with the own id already in place of 0.
            MRL_EV_PLAYER_DATA copy{Read<uint32_t>(data, 0), own};
            QueueAction(room, ROOM_ACTION_LOOKON_END, CopyBlock(&copy, sizeof(copy)));
            return 0;
        }
        // An event that arrives when the own player is no longer looking on changes nothing and
        // leaves the link open. Otherwise the place is given up before the link is closed, since
        // closing can pump messages.
        if (Store().GetState(room, own) == PS_LOOKING) {
            Store().ExitLookon(room, own, table, seat, room->roomWindow);
            if (room->gameClient)
                CloseGameLinkIfAny(room, CLOSE_LINK_GONE, false);
        }
        return 0;
    }
    // Must precede ExitLookon, which takes away the place. The player's departure is then sent to
    // the client without checking the result of the exit.
    const bool forward = Forwarding(room, table);
    Store().ExitLookon(room, id, table, seat, room->roomWindow);
    if (forward)
        Store().SendPlayerGone(room->gameClient, id);
    return 0;
}

uint32_t CRoomEventHandler::OnPlayerLeaveTable(const void* data, ENTERED_ROOM* room)
{
    const uint32_t roomId = Read<uint32_t>(data, offsetof(MRL_EV_PLAYER_DATA, roomId));
    const uint64_t own = UserId();
    const uint64_t id = EventPlayer(data, offsetof(MRL_EV_PLAYER_DATA, playerId), own);
    const uint32_t table = Store().TableNoOf(room, id);
    const uint32_t seat = Store().SeatNoOf(room, id);
    // Players who hold no seat, such as those looking on, are ignored. Stand-up events also end up
    // here through HandleRoomEvent.
    if (!Store().IsSitterAt(room, id, table, seat))
        return 0;
    const ROOM_TABLE* t = Store().FindTable(room, table);
    // The lock is remembered before the seat is given up, because the decision to lift it comes
    // only after the departure.
    const bool wasLocked = t && t->locked;
    bool left = false;
    if (id == own) {
        if (room->busy) {
            MRL_EV_PLAYER_DATA copy{roomId, own};
            QueueAction(room, ROOM_ACTION_LEFT_TABLE, CopyBlock(&copy, sizeof(copy)));
            return 0;
        }
        const uint32_t state = Store().GetState(room, own);
        // The states are compared exactly, so an own player in PS_PLAYING with the mark bit keeps
        // both place and link here. For the three listed states the link is closed even if the
        // store refuses the departure.
        if (state == PS_SEATED || state == PS_READY || state == PS_PLAYING) {
            left = Store().LeaveTable(room, own, table, seat, room->roomWindow) == 0;
            if (room->gameClient)
                CloseGameLinkIfAny(room, CLOSE_LINK_LEFT_TABLE, false);
        }
    } else {
        const bool forward = Forwarding(room, table);
        left = Store().LeaveTable(room, id, table, seat, room->roomWindow) == 0;
        // The client learns of another player's departure only if the store accepted it and the
        // own player still has a place.
        if (left && forward && Store().GetState(room, own) != PS_NONE)
            Store().SendPlayerLeftTable(room->gameClient, id);
    }
    // The lock goes with the last sitter. At a locked table with two players the first departure
    // leaves one sitter and the lock stays. The second leaves none, so the window gets a lock
    // value of 0.
    if (left && wasLocked && Store().CountSitters(room, table) == 0) {
        ROOM_TABLE_LOCK lock{roomId, table, 0};
        Notify(room, LEK_ROOM_TABLE, LRT_LOCK, &lock);
        // The table is looked up again because the notification runs window code, which may have
        // changed the room in the meantime.
        if (ROOM_TABLE* still = Store().FindTable(room, table))
            still->locked = 0;
    }
    return 0;
}

uint32_t CRoomEventHandler::OnPlayerMarked(const void* data, ENTERED_ROOM* room)
{
    const uint64_t id = EventPlayer(data, offsetof(MRL_EV_PLAYER_DATA, playerId), UserId());
    // The wait for the client happens before the mark is set. The own player's state is then read
    // afresh below, since pumped messages may have taken the own place away.
    const bool forward = Forwarding(room, Store().TableNoOf(room, id));
    Store().SetMark(room, id, room->roomWindow);
    if (forward && Store().GetState(room, UserId()) != PS_NONE)
        Store().SendPlayerMarked(room->gameClient, id);
    return 0;
}

uint32_t CRoomEventHandler::OnMarkEnded(const void* data, ENTERED_ROOM* room, bool unmarked)
{
    const uint64_t id = EventPlayer(data, offsetof(MRL_EV_PLAYER_DATA, playerId), UserId());
    const uint32_t state = Store().GetState(room, id);
    // The plain end of a mark is a matter for store and window only and is not forwarded. If the
    // low byte of the state is still PS_PLAYING, the mark stays. The unmarked event clears it
    // whatever the low byte is.
    if (!unmarked) {
        if (LowByte(state) != PS_PLAYING)
            Store().ClearMark(room, id, room->roomWindow);
        return 0;
    }
    // Without the mark bit there is nothing to take back, so a repeated unmark event reaches
    // neither the store nor the client.
    if (!(state & PS_MARK_BIT))
        return 0;
    const bool forward = Forwarding(room, Store().TableNoOf(room, id));
    Store().ClearMark(room, id, room->roomWindow);
    if (forward && Store().GetState(room, UserId()) != PS_NONE)
        Store().SendPlayerUnmarked(room->gameClient, id);
    return 0;
}

uint32_t CRoomEventHandler::OnTableGame(const void* data, ENTERED_ROOM* room, bool started)
{
    const uint32_t table = Read<uint32_t>(data, offsetof(MRL_EV_TABLE_DATA, table));
    const bool forward = Forwarding(room, table);
    if (started) {
        Store().TableGameStarted(room, table, room->roomWindow);
        if (forward)
            Store().SendTableGameStarted(room->gameClient);
        return 0;
    }
    // The store is updated whether or not a client is linked. The closing data read below is of
    // use only to the client.
    Store().TableGameEnded(room, table, room->roomWindow);
    if (!forward)
        return 0;
    const uint32_t value = Read<uint32_t>(data, offsetof(MRL_EV_TABLE_ENDED_DATA, value));
    const auto* bytes = ReadPointer<uint8_t>(data, offsetof(MRL_EV_TABLE_ENDED_DATA, data));
    uint16_t length = Read<uint16_t>(data, offsetof(MRL_EV_TABLE_ENDED_DATA, length));
    // A missing data pointer counts as empty data, so the client still gets the value word.
    if (!bytes)
        length = 0;
    // Four bytes are kept free for the value word. Longer data is not sent, although the store has
    // already ended the game.
    if (length > kGameMaxPayload - 4)
        return 0;
    // With 10 bytes of data the total is 14: bytes 0 to 3 hold the value and bytes 4 to 13 the
    // data.
    const uint16_t total = static_cast<uint16_t>(4 + length);
    std::unique_ptr<uint8_t[]> blob(new (std::nothrow) uint8_t[total]);
    if (!blob)
        return LR_NO_MEMORY;
    memcpy(blob.get(), &value, 4);
    if (length)
        memcpy(blob.get() + 4, bytes, length);
    Store().SendTableGameEnded(room->gameClient, blob.get(), total);
    return 0;
}

bool CRoomEventHandler::OwnGameEvent(ENTERED_ROOM* room, uint32_t table, const void* ticket)
{
    const uint32_t state = Store().GetState(room, UserId());
    // Both states are compared exactly. A seated or ready player fails the test, and so does
    // PS_PLAYING with the mark bit.
    if (state != PS_PLAYING && state != PS_LOOKING)
        return false;
    if (table != Store().OwnTableNo(room))
        return false;
    // Compared as raw bytes, so the event's ticket may lie at any alignment.
    return memcmp(ticket, &room->ticket, sizeof(room->ticket)) == 0;
}

uint32_t CRoomEventHandler::OnGameData(const void* data, ENTERED_ROOM* room)
{
    const uint32_t table = Read<uint32_t>(data, offsetof(MRL_EV_TRANSFER_DATA, table));
    const uint8_t* ticket =
        static_cast<const uint8_t*>(data) + offsetof(MRL_EV_TRANSFER_DATA, ticket);
    // Ownership is checked first because Forwarding may wait and pump messages, which data of
    // another table or ticket should not cause.
    if (!OwnGameEvent(room, table, ticket) || !Forwarding(room, table))
        return 0;
    const auto* bytes = ReadPointer<uint8_t>(data, offsetof(MRL_EV_TRANSFER_DATA, data));
    const uint16_t length = Read<uint16_t>(data, offsetof(MRL_EV_TRANSFER_DATA, length));
    // An empty transfer is still forwarded, even with a null pointer. A null pointer with a
    // nonzero length is dropped.
    if (bytes || length == 0)
        Store().SendGameData(room->gameClient, bytes, length);
    return 0;
}

uint32_t CRoomEventHandler::OnGameNotice(const void* data, ENTERED_ROOM* room)
{
    const uint32_t table = Read<uint32_t>(data, offsetof(MRL_EV_NOTICE_DATA, table));
    const uint8_t* ticket =
        static_cast<const uint8_t*>(data) + offsetof(MRL_EV_NOTICE_DATA, ticket);
    if (!OwnGameEvent(room, table, ticket) || !Forwarding(room, table))
        return 0;
    // The words are copied into an aligned local array, since their address in the event data need
    // not suit uint32_t access.
    uint32_t words[4];
    memcpy(words, static_cast<const uint8_t*>(data) + offsetof(MRL_EV_NOTICE_DATA, words),
           sizeof(words));
    Store().SendGameNotice(room->gameClient, words);
    return 0;
}

uint32_t CRoomEventHandler::OnSeatsChanged(const void* data, ENTERED_ROOM* room)
{
    const uint32_t table = Read<uint32_t>(data, offsetof(MRL_EV_SEATS_DATA, table));
    // Asked before the renumbering, so the answer rests on the own table as it was when the event
    // arrived.
    const bool forward = Forwarding(room, table);
    Store().RenumberSeats(room, static_cast<const MRL_EV_SEATS_DATA*>(data), room->roomWindow);
    if (!forward)
        return 0;
    const auto* entries = ReadPointer<uint8_t>(data, offsetof(MRL_EV_SEATS_DATA, entries));
    const uint32_t count = Read<uint32_t>(data, offsetof(MRL_EV_SEATS_DATA, count));
    // The count is bounded before it enters the size calculation, which keeps the block within the
    // payload and the multiplication small. The store has been renumbered by then, so only the
    // client misses an oversized change.
    if (!entries || count > (kGameMaxPayload - 4) / sizeof(GAME_SEAT_ENTRY))
        return 0;
    std::unique_ptr<uint8_t[]> block(new (std::nothrow)
                                         uint8_t[4 + count * sizeof(GAME_SEAT_ENTRY)]);
    if (!block)
        return LR_NO_MEMORY;
    memcpy(block.get(), &count, 4);
    // The block is the count word followed by the entries, copied byte for byte. The platform's
    // seat entries and GAME_SEAT_ENTRY must therefore keep the same layout.
    memcpy(block.get() + 4, entries, count * sizeof(GAME_SEAT_ENTRY));
    Store().SendSeatsChanged(room->gameClient, block.get());
    return 0;
}

uint32_t CRoomEventHandler::OnBeans(const void* data, ENTERED_ROOM* room, bool given)
{
    const auto* entries = ReadPointer<uint8_t>(data, offsetof(MRL_EV_BEANS_DATA, entries));
    const uint32_t count = Read<uint32_t>(data, offsetof(MRL_EV_BEANS_DATA, count));
    if (!entries || count == 0)
        return 0;
    std::unique_ptr<MRL_PLAYER_VALUE_CHANGE[]> changes(new (std::nothrow)
                                                           MRL_PLAYER_VALUE_CHANGE[count]);
    if (!changes)
        return LR_NO_MEMORY;
    for (uint32_t i = 0; i < count; ++i) {
        MRL_PLAYER_VALUE_CHANGE& c = changes[i];
        // Only the id and the beans are filled in. The zeroed fields add nothing when
        // ApplyPlayerValues treats the entry as a delta.
        memset(&c, 0, sizeof(c));
        if (given) {
            const uint8_t* e = entries + i * sizeof(MRL_BEANS_GIVEN);
            c.playerId = Read<uint64_t>(e, offsetof(MRL_BEANS_GIVEN, playerId));
            // The two parts given are summed into one gain: a of 100 and b of 20 give 120. On the
            // other branch an amount of 50 taken becomes -50.
            c.beans = static_cast<int64_t>(Read<uint64_t>(e, offsetof(MRL_BEANS_GIVEN, a)) +
                                           Read<uint64_t>(e, offsetof(MRL_BEANS_GIVEN, b)));
        } else {
            const uint8_t* e = entries + i * sizeof(MRL_BEANS_TAKEN);
            c.playerId = Read<uint64_t>(e, offsetof(MRL_BEANS_TAKEN, playerId));
            c.beans = -static_cast<int64_t>(Read<uint64_t>(e, offsetof(MRL_BEANS_TAKEN, amount)));
        }
    }
    ApplyPlayerValues(room, changes.get(), count, false);
    return 0;
}

void CRoomEventHandler::ApplyPlayerValues(ENTERED_ROOM* room,
                                          const MRL_PLAYER_VALUE_CHANGE* entries, uint32_t count,
                                          bool absolute)
{
    if (!entries || !room->players || count == 0)
        return;
    // The first pass collects the entries whose players are in the room, so that both row arrays
    // can be sized and allocated before any stored value changes.
    std::unique_ptr<const uint8_t*[]> known(new (std::nothrow) const uint8_t*[count]);
    if (!known)
        return;
    size_t knownCount = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const auto* e =
            reinterpret_cast<const uint8_t*>(entries) + i * sizeof(MRL_PLAYER_VALUE_CHANGE);
        if (Store().FindPlayer(room, Read<uint64_t>(e, 0), nullptr, false))
            known[knownCount++] = e;
    }
    if (knownCount == 0)
        return;
    std::unique_ptr<PLAYER_VALUE_ROW[]> rows(new (std::nothrow) PLAYER_VALUE_ROW[knownCount]());
    std::unique_ptr<GAME_VALUES_ENTRY[]> toGame(new (std::nothrow) GAME_VALUES_ENTRY[knownCount]);
    if (!rows || !toGame)
        return;
    size_t toGameCount = 0;
    const uint32_t ownTable = Store().OwnTableNo(room);
    bool forward = false;
    // The wait for the client is spent only when at least one changed player sits or looks on at
    // the own table.
    if (room->gameClient && ownTable != kNoPlace) {
        size_t atOwnTable = 0;
        for (size_t i = 0; i < knownCount; ++i)
            atOwnTable += Store().TableNoOf(room, Read<uint64_t>(known[i], 0)) == ownTable;
        if (atOwnTable > 0)
            forward = WaitClientReady(room) == 0;
    }
    for (size_t i = 0; i < knownCount; ++i) {
        const uint8_t* e = known[i];
        const uint64_t id = Read<uint64_t>(e, 0);
        ROOM_PLAYER* p = Store().FindPlayer(room, id, nullptr, false);
        // The wait above may have pumped messages that removed this player. Its row then stays
        // zeroed from the allocation, and the indexes of rows and known entries still match.
        if (!p)
            continue;
        const uint32_t c1 = Read<uint32_t>(e, offsetof(MRL_PLAYER_VALUE_CHANGE, counter1));
        const uint32_t c2 = Read<uint32_t>(e, offsetof(MRL_PLAYER_VALUE_CHANGE, counter2));
        const uint32_t c3 = Read<uint32_t>(e, offsetof(MRL_PLAYER_VALUE_CHANGE, counter3));
        const uint32_t c4 = Read<uint32_t>(e, offsetof(MRL_PLAYER_VALUE_CHANGE, counter4));
        const int32_t score = Read<int32_t>(e, offsetof(MRL_PLAYER_VALUE_CHANGE, score));
        const int64_t beans = Read<int64_t>(e, offsetof(MRL_PLAYER_VALUE_CHANGE, beans));
        const uint32_t value2 = Read<uint32_t>(e, offsetof(MRL_PLAYER_VALUE_CHANGE, value2));
        // For a stored score of 120 and an entry of 30, absolute gives 30 and a delta gives 150.
        // The counters are unsigned, so their additions wrap around instead of overflowing.
        if (absolute) {
            p->counters[0] = c1;
            p->counters[1] = c2;
            p->counters[2] = c3;
            p->counters[3] = c4;
            p->score = score;
            p->beans = beans;
            p->value2 = value2;
        } else {
            p->counters[0] += c1;
            p->counters[1] += c2;
            p->counters[2] += c3;
            p->counters[3] += c4;
            p->score += score;
            p->beans += beans;
            p->value2 += value2;
        }
        // Must follow the update, because the level is derived from the new score and beans.
        CRoomStore::LevelOf(room, p->score, p->beans, &p->level, p->levelTitle,
                            sizeof(p->levelTitle));
        PLAYER_VALUE_ROW& row = rows[i];
        memset(&row, 0, sizeof(row));
        row.userId = id;
        // The window's row carries the resulting totals, while the game client's entry further
        // down carries the change as received.
        memcpy(row.counters, p->counters, sizeof(row.counters));
        row.score = p->score;
        row.beans = p->beans;
        row.value2 = p->value2;
        // Without level information the level and title in the row stay zero, although the player
        // record has been updated.
        if (room->levelInfo) {
            row.level = p->level;
            CopyBoundedText(row.levelTitle, p->levelTitle, sizeof(row.levelTitle));
        }
        // The table is tested again for each player because places may have changed during the
        // wait, so the earlier count served only to decide whether to wait.
        if (forward && Store().TableNoOf(room, id) == ownTable) {
            GAME_VALUES_ENTRY g;
            memset(&g, 0, sizeof(g));
            g.userId = id;
            g.counters[0] = c1;
            g.counters[1] = c2;
            g.counters[2] = c3;
            g.counters[3] = c4;
            g.score = score;
            g.beans = beans;
            g.value2 = value2;
            toGame[toGameCount++] = g;
        }
    }
    ROOM_PLAYER_VALUES values{room->roomId, rows.get(), static_cast<uint32_t>(knownCount)};
    Notify(room, LEK_ROOM_PLAYER, LRP_VALUES, &values);
    // Absolute values go to the window only. A delta with more entries than one payload holds is
    // left out for the client as a whole, not cut short.
    if (!absolute && forward && toGameCount > 0 &&
        toGameCount <= (kGameMaxPayload - 4) / sizeof(GAME_VALUES_ENTRY)) {
        const uint32_t n = static_cast<uint32_t>(toGameCount);
        std::unique_ptr<uint8_t[]> block(new (std::nothrow)
                                             uint8_t[4 + n * sizeof(GAME_VALUES_ENTRY)]);
        if (!block)
            return;
        // Laid out as the number of entries followed by the entries. Two players give a 2 and then
        // two GAME_VALUES_ENTRY records.
        memcpy(block.get(), &n, 4);
        memcpy(block.get() + 4, toGame.get(), n * sizeof(GAME_VALUES_ENTRY));
        Store().SendPlayerValues(room->gameClient, block.get());
    }
}

uint32_t CRoomEventHandler::OnPlayerCall(const void* data, ENTERED_ROOM* room)
{
    const uint64_t sender = Read<uint64_t>(data, offsetof(MRL_EV_CALL_DATA, senderId));
    const uint32_t word = Read<uint32_t>(data, offsetof(MRL_EV_CALL_DATA, value));
    const uint32_t type = Read<uint32_t>(data, offsetof(MRL_EV_CALL_DATA, type));
    // Type 1 is a call and type 2 an invitation. Both are tested against the options before anyone
    // is told.
    if (type != 1 && type != 2)
        return 0;
    bool accepted = false;
    // The lobby's functions copy its records.
    const bool asked = Checked([&] {
        const PUBLIC_CFG options =
            m_facts.publicOptions ? m_facts.publicOptions() : m_publicOptions;
        const uint8_t mode = type == 1 ? options.callMode : options.inviteMode;
        // Mode 0 accepts everyone, mode 1 only senders in the lobby's player list, and other modes
        // nobody. An invitation under inviteMode 1 from a sender outside the list is dropped, as
        // it is when no list function has been set.
        accepted = mode == 0 || (mode == 1 && m_facts.inPlayerList && m_facts.inPlayerList(sender));
    });
    if (!asked)
        return LR_NO_MEMORY;
    if (!accepted)
        return 0;
    if (type == 1) {
        // The client comes first and may cause a wait. If the sender is not in the room or no
        // client is linked, that step does nothing and the window is still notified.
        ForwardPlayerCall(sender, room);
        ROOM_PLAYER_CALL call{word, sender};
        Notify(room, LEK_ROOM_PLAYER, LRP_CALL, &call);
    } else {
        ForwardPlayerInvite(sender, room);
        // The platform's invitation is passed through uncopied. It is valid only during this call,
        // so the window must copy what it wants to keep.
        Notify(room, LEK_ROOM_PLAYER, LRP_INVITE,
               ReadPointer<void>(data, offsetof(MRL_EV_CALL_DATA, invitation)));
    }
    return 0;
}

uint32_t CRoomEventHandler::OnRoomLost(ENTERED_ROOM* room)
{
    if (room->busy) {
        // ROOM_ACTION_LOST takes the place of a data pointer as a marker, so whoever handles the
        // action must compare it and must not read or free it.
        QueueAction(room, ROOM_ACTION_LEFT_ROOM, ROOM_ACTION_LOST);
        return 0;
    }
    // The same order as for the own player's departure: the link ends while the room still counts
    // as open, then closing shuts out further events, and only then does the window hear of the
    // loss.
    CloseGameLinkIfAny(room, CLOSE_LINK_NOTICE_1, false);
    room->busy = 1;
    room->closing = 1;
    ROOM_LOST lost{0};
    Notify(room, LEK_ROOM_LOST, 0, &lost);
    return 0;
}

uint32_t CRoomEventHandler::OnChatText(const void* data, ENTERED_ROOM* room)
{
    const auto* lines = ReadPointer<uint8_t>(data, offsetof(MRL_EV_CHAT_DATA, lines));
    const uint32_t count = Read<uint32_t>(data, offsetof(MRL_EV_CHAT_DATA, lineCount));
    for (uint32_t i = 0; lines && i < count; ++i) {
        const uint8_t* line = lines + i * sizeof(MRL_CHAT_LINE);
        // Built anew and zeroed for each line, so a short text carries no remains of the line
        // before it. The window gets one message per line, in the order of the event.
        ROOM_TEXT_MESSAGE message;
        memset(&message, 0, sizeof(message));
        message.roomId = Read<uint32_t>(data, 0);
        CopyBoundedText(message.sender,
                        reinterpret_cast<const char*>(line + offsetof(MRL_CHAT_LINE, sender)),
                        sizeof(message.sender));
        CopyBoundedText(message.text,
                        reinterpret_cast<const char*>(line + offsetof(MRL_CHAT_LINE, text)),
                        sizeof(message.text));
        Notify(room, LEK_ROOM_MESSAGE, LRM_ROOM_TEXT, &message);
    }
    return 0;
}

uint32_t CRoomEventHandler::OnPlayerMessage(const void* data, ENTERED_ROOM* room)
{
    const uint32_t kind = Read<uint32_t>(data, offsetof(MRL_EV_MESSAGE_DATA, kind));
    const auto* message = ReadPointer<uint8_t>(data, offsetof(MRL_EV_MESSAGE_DATA, message));
    const uint16_t length = Read<uint16_t>(data, offsetof(MRL_EV_MESSAGE_DATA, length));
    if (!message)
        return 0;
    if (kind == 0) {
        // The text's own length must lie within the event's length.
        if (length < kPlayerMessageHead)
            return 0;
        const uint16_t textLength = Read<uint16_t>(message, 16);
        // The length is at least 18 here, so the subtraction cannot go below zero. With a length
        // of 30 a text of up to 12 bytes passes and one of 13 is dropped.
        if (textLength > length - kPlayerMessageHead)
            return 0;
        auto* copy = static_cast<uint8_t*>(CopyBlock(message, length));
        if (!copy)
            return LR_NO_MEMORY;
        ROOM_PLAYER_MESSAGE record;
        memset(&record, 0, sizeof(record));
        record.roomId = room->roomId;
        record.senderId = Read<uint64_t>(copy, 0);
        record.targetId = Read<uint64_t>(copy, 8);
        record.length = textLength;
        // The text points into the copy and no terminator is added, so the receiver must go by the
        // length field. The copy is freed as soon as the notification returns.
        record.text = reinterpret_cast<const char*>(copy + kPlayerMessageHead);
        Notify(room, LEK_ROOM_MESSAGE, LRM_PLAYER_MESSAGE, &record);
        free(copy);
        return 0;
    }
    if (kind == 1) {
        const uint32_t table = Read<uint32_t>(data, offsetof(MRL_EV_MESSAGE_DATA, table));
        const uint8_t* ticket =
            static_cast<const uint8_t*>(data) + offsetof(MRL_EV_MESSAGE_DATA, ticket);
        // Unlike OwnGameEvent this does not look at the own player's state, so a client at the own
        // table also gets messages while the player is only seated or ready. The table and ticket
        // tests come before the possible wait.
        if (table == Store().OwnTableNo(room) &&
            memcmp(ticket, &room->ticket, sizeof(room->ticket)) == 0 && Forwarding(room, table))
            Store().SendPlayerMessage(room->gameClient, message, length);
    }
    return 0;
}

uint32_t CRoomEventHandler::OnPlayerRemoved(const void* data, ENTERED_ROOM* room)
{
    const uint32_t a = Read<uint32_t>(data, offsetof(MRL_EV_REMOVED_DATA, a));
    const uint32_t b = Read<uint32_t>(data, offsetof(MRL_EV_REMOVED_DATA, b));
    const uint64_t id = Read<uint64_t>(data, offsetof(MRL_EV_REMOVED_DATA, playerId));
    // The removal of another player concerns only the store. Id 0 means that the own player has
    // been removed and the room must end.
    if (id != 0) {
        Store().PlayerRemoved(room, a, b, id, room->roomWindow);
        return 0;
    }
    if (room->busy) {
        // A fresh record outlives the event and holds the own id in place of 0, together with the
        // two words that PlayerRemoved needs later.
        MRL_EV_REMOVED_DATA copy{Read<uint32_t>(data, 0), a, b, UserId()};
        QueueAction(room, ROOM_ACTION_REMOVED, CopyBlock(&copy, sizeof(copy)));
        return 0;
    }
    // Runs the same steps as OnPlayerLeave, and closing must again be set before the store is
    // given the window.
    CloseGameLinkIfAny(room, CLOSE_LINK_NOTICE_1, false);
    room->busy = 1;
    room->closing = 1;
    Store().PlayerRemoved(room, a, b, UserId(), room->roomWindow);
    return 0;
}

void CRoomEventHandler::QueueAction(ENTERED_ROOM* room, uint32_t kind, void* data)
{
    // An action that cannot be queued is dropped with its copy.
    if (room->queuedActions && Checked([&] {
            room->queuedActions->push_back(ROOM_ACTION{kind, data});
        }))
        return;
    // Once queued, the data belongs to the queue. The marker is not a heap block, so it must be
    // kept away from free, while null data passes through free without effect.
    if (data != ROOM_ACTION_LOST)
        free(data);
}

LRESULT CRoomEventHandler::Notify(ENTERED_ROOM* room, uint16_t kind, uint16_t code,
                                  const void* record)
{
    // SendMessageA returns only after the window has handled the message, which is why callers can
    // pass records on their stack and free arrays right afterwards. The window must copy whatever
    // it keeps beyond the call.
    return SendMessageA(room->roomWindow, WM_LOBBY_EVENT, LobbyEventParam(kind, code),
                        reinterpret_cast<LPARAM>(record));
}
