/*
 * Keeps the players, tables and seats of an entered room consistent while room events and seat
 * requests change them. The player map owns the player records; a table owns its seats, and seat
 * and player point at each other. Lookups go through FindPlayer and FindSeat, while Detach and
 * Place are the pair that moves a player, in that order, so that no old seat keeps a pointer to
 * it. The event methods change the store first and notify the window afterwards, so a handler that
 * asks back during the synchronous message sees the new state.
 */
#include "core/room/room_store.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/platform/lobby_events.h"
#include "core/base/no_memory.h"

namespace {

// Store notifications go to the room window without an IsWindow test; the
// record lives on the caller's stack for the call.
void Notify(HWND window, uint16_t kind, uint16_t code, const void* record)
{
    // A null window means no notification; the Own... calls of the class rely on this.
    if (window)
        SendMessageA(window, WM_LOBBY_EVENT, LobbyEventParam(kind, code),
                     reinterpret_cast<LPARAM>(record));
}

// Table and seat come from the caller instead of the player record, because after a leave or the
// end of looking on the player no longer has a seat to read them from.
void NotifyPlace(HWND window, uint16_t code, const ENTERED_ROOM* room, uint32_t table,
                 uint32_t seat, uint64_t userId)
{
    const ROOM_PLAYER_PLACE place{room->roomId, table, seat, userId};
    Notify(window, LEK_ROOM_PLAYER, code, &place);
}

void NotifyId(HWND window, uint16_t code, const ENTERED_ROOM* room, uint64_t userId)
{
    const ROOM_PLAYER_ID id{room->roomId, userId};
    Notify(window, LEK_ROOM_PLAYER, code, &id);
}

// Copies at most N - 1 characters and then writes the terminator, so a source that fills its whole
// field still ends inside dst. With N = 64 a longer text is cut to 63 characters.
template <size_t N>
void CopyText(char (&dst)[N], const char* src)
{
    const size_t n = strnlen(src, N - 1);
    memcpy(dst, src, n);
    dst[n] = 0;
}

// Strips the mark bit and leaves the place: 0x103 gives 3, which is PS_PLAYING.
uint32_t LowByte(uint32_t state)
{
    return state & 0xFF;
}

}  // namespace

int CRoomStore::Init(ENTERED_ROOM* room)
{
    auto* players = new (std::nothrow) ROOM_PLAYER_MAP();
    auto* tables = new (std::nothrow) ROOM_TABLE_MAP();
    // The room is assigned only when both maps exist, so a failure leaves its pointers as they
    // were. Deleting the null one of the two is harmless.
    if (!players || !tables) {
        delete players;
        delete tables;
        return 0;
    }
    room->players = players;
    room->tables = tables;
    return 1;
}

// Tables go before players. Seats hold plain pointers to players and do not own them, so the table
// pass deletes seats without following sitter or lookers. The pointers are nulled, which makes a
// second call do nothing.
void CRoomStore::Free(ENTERED_ROOM* room)
{
    if (room->tables) {
        for (auto& entry : *room->tables) {
            for (ROOM_SEAT* seat : entry.second->seats)
                delete seat;
            delete entry.second;
        }
        delete room->tables;
        room->tables = nullptr;
    }
    if (room->players) {
        for (auto& entry : *room->players)
            delete entry.second;
        delete room->players;
        room->players = nullptr;
    }
    // The own player pointed into the map just freed.
    room->ownPlayer = nullptr;
}

// Looks up by id and, if asked, adds a copy of templ. An existing record is returned unchanged
// with templ ignored, so a caller that wants new values must write them itself, as AddPlacedPlayer
// does. Null means no map, not found without creation, or no memory.
ROOM_PLAYER* CRoomStore::FindPlayer(ENTERED_ROOM* room, uint64_t userId, const ROOM_PLAYER* templ,
                                    bool create)
{
    if (!room->players)
        return nullptr;
    auto it = room->players->find(userId);
    if (it != room->players->end())
        return it->second;
    if (!create || !templ)
        return nullptr;
    auto* player = new (std::nothrow) ROOM_PLAYER(*templ);
    if (!player)
        return nullptr;
    player->userId = userId;
    // A new player starts without a place whatever templ held; only Place may link it to a seat,
    // since the seat has to point back.
    player->seat = nullptr;
    // Until the map holds the record nobody owns it, so a failed insertion has to delete it here.
    if (!Checked([&] { room->players->emplace(userId, player); })) {
        delete player;
        return nullptr;
    }
    return player;
}

// Builds the window view from the record plus the place reached through its seat. Table and seat
// are both kNoPlace, and locked is 0, when the player has no seat.
void CRoomStore::FillView(const ENTERED_ROOM* room, const ROOM_PLAYER& p, PLAYER_INFO* out) const
{
    // Clears the text fields beyond their terminators too, as CopyText writes only up to the
    // terminating zero.
    memset(out, 0, sizeof(*out));
    out->userId = p.userId;
    out->secondId = p.secondId;
    CopyText(out->name, p.name);
    CopyText(out->secondName, p.secondName);
    out->flag1 = p.flag1;
    out->flag2 = p.flag2;
    out->value1 = p.value1;
    out->score = p.score;
    out->beans = p.beans;
    out->value2 = p.value2;
    out->level = p.level;
    CopyText(out->levelTitle, p.levelTitle);
    memcpy(out->counters, p.counters, sizeof(out->counters));
    out->state = p.state;
    out->roomId = room->roomId;
    out->table = p.seat ? p.seat->table->table : kNoPlace;
    out->seat = p.seat ? p.seat->seat : kNoPlace;
    out->locked = p.seat && p.seat->table->locked ? 1 : 0;
    out->value3 = p.value3;
}

// Returns 0 and leaves out untouched for an unknown player. The stored flag2, level and title are
// handed out as they are, unlike in ExportPlayers.
int CRoomStore::CopyPlayer(ENTERED_ROOM* room, uint64_t userId, PLAYER_INFO* out) const
{
    if (!room->players)
        return 0;
    auto it = room->players->find(userId);
    if (it == room->players->end())
        return 0;
    FillView(room, *it->second, out);
    return 1;
}

// Asks the room's level function with either the score or the beans. With scoreMode 1 and a score
// of 250 it passes 250 and 0; in other rooms, or without room info, it passes the beans and 1. The
// title is cut to titleSize - 1 characters and stays unchanged when the function returns null.
bool CRoomStore::LevelOf(const ENTERED_ROOM* room, int32_t score, int64_t beans, uint32_t* level,
                         char* title, size_t titleSize)
{
    if (!room->levelInfo)
        return false;
    const bool scoreRoom = room->roomInfo && room->roomInfo->scoreMode == 1;
    const int64_t amount = scoreRoom ? static_cast<int64_t>(score) : beans;
    const char* text = room->levelInfo(level, amount, scoreRoom ? 0u : 1u);
    if (text && titleSize > 0) {
        const size_t n = strnlen(text, titleSize - 1);
        memcpy(title, text, n);
        title[n] = 0;
    }
    return true;
}

// On entry count is the capacity of out, on return the number of views written. With room for 10
// and 14 players present, the first 10 in map order are written and the others are left out.
void CRoomStore::ExportPlayers(ENTERED_ROOM* room, uint16_t* count, PLAYER_INFO* out) const
{
    if (!room->players) {
        *count = 0;
        return;
    }
    uint16_t written = 0;
    for (const auto& entry : *room->players) {
        if (written >= *count)
            break;
        PLAYER_INFO* view = &out[written++];
        FillView(room, *entry.second, view);
        // In the exported view flag2 is derived from flag1 as 0 or 1; the stored flag2 is not
        // passed on.
        view->flag2 = view->flag1 != 0 ? 1 : 0;
        // Level and title are reset before the call because LevelOf leaves them alone when the
        // room has no level function; the stored values would otherwise show through.
        view->level = 0;
        view->levelTitle[0] = 0;
        LevelOf(room, view->score, view->beans, &view->level, view->levelTitle,
                sizeof(view->levelTitle));
    }
    *count = written;
}

ROOM_TABLE* CRoomStore::FindTable(ENTERED_ROOM* room, uint32_t table) const
{
    if (!room->tables)
        return nullptr;
    auto it = room->tables->find(table);
    return it == room->tables->end() ? nullptr : it->second;
}

// Finds a seat by table and seat number, or creates it together with its table if that is missing.
// Seats exist only while someone uses them, so a caller that passes create must put a player there
// or remove the seat again.
ROOM_SEAT* CRoomStore::FindSeat(ENTERED_ROOM* room, uint32_t table, uint32_t seat, bool create)
{
    ROOM_TABLE* t = FindTable(room, table);
    if (t) {
        for (ROOM_SEAT* s : t->seats)
            if (s->seat == seat)
                return s;
    }
    if (!create || !room->tables)
        return nullptr;
    // Remembers whether the table is still outside the map, since only then may the failure paths
    // below delete it.
    bool newTable = false;
    if (!t) {
        t = new (std::nothrow) ROOM_TABLE();
        if (!t)
            return nullptr;
        t->table = table;
        newTable = true;
    }
    auto* s = new (std::nothrow) ROOM_SEAT();
    if (!s) {
        if (newTable)
            delete t;
        return nullptr;
    }
    s->seat = seat;
    s->sitter = nullptr;
    s->table = t;
    // The seat is appended before a new table enters the map, so the map does not receive a table
    // without seats.
    const bool added = Checked([&] {
        t->seats.push_back(s);
        if (newTable)
            room->tables->emplace(table, t);
    });
    if (!added) {
        // The append may have succeeded and only the map insertion failed; the seat is then taken
        // off the list before it is deleted. If the append itself failed, the last seat is a
        // different one and stays.
        if (!t->seats.empty() && t->seats.back() == s)
            t->seats.pop_back();
        delete s;
        if (newTable)
            delete t;
        return nullptr;
    }
    return s;
}

// Deletes the seat and, when it was the last one, its table as well. No player may still point at
// the seat, and neither pointer may be used afterwards.
void CRoomStore::RemoveSeat(ENTERED_ROOM* room, ROOM_SEAT* seat)
{
    ROOM_TABLE* t = seat->table;
    t->seats.erase(std::remove(t->seats.begin(), t->seats.end(), seat), t->seats.end());
    delete seat;
    if (t->seats.empty()) {
        // The key is read from the table, so the erase has to come before the delete.
        room->tables->erase(t->table);
        delete t;
    }
}

void CRoomStore::Detach(ENTERED_ROOM* room, ROOM_PLAYER* player)
{
    ROOM_SEAT* seat = player->seat;
    if (!seat)
        return;
    player->seat = nullptr;
    if (seat->sitter == player)
        seat->sitter = nullptr;
    // A player is either sitter or looker-on, and removing it from a list that does not hold it
    // changes nothing, so both roles share this path.
    seat->lookers.erase(std::remove(seat->lookers.begin(), seat->lookers.end(), player),
                        seat->lookers.end());
    // May delete the seat and its table, so seat pointers a caller fetched before Detach may be
    // stale after it.
    if (!seat->sitter && seat->lookers.empty())
        RemoveSeat(room, seat);
}

// Links player and seat in both directions. The player must have been detached before, otherwise
// its old seat would keep pointing at it. There is no return value: a caller sees failure by
// player->seat still being null.
void CRoomStore::Place(ENTERED_ROOM* room, ROOM_PLAYER* player, uint32_t table, uint32_t seat,
                       bool looker)
{
    ROOM_SEAT* s = FindSeat(room, table, seat, true);
    if (!s)
        return;
    if (looker) {
        if (!Checked([&] { s->lookers.push_back(player); })) {
            // FindSeat may have created this seat just now; without anyone in it, it must not stay
            // behind.
            if (!s->sitter && s->lookers.empty())
                RemoveSeat(room, s);
            return;
        }
    } else {
        // A sitter that an earlier record left there loses its place.
        if (s->sitter && s->sitter != player) {
            // Cut the displaced player's link as well, or a later Detach of it would work on a
            // seat it no longer holds.
            s->sitter->seat = nullptr;
            s->sitter->state = PS_NONE;
        }
        s->sitter = player;
    }
    player->seat = s;
}

ROOM_PLAYER* CRoomStore::AddPlacedPlayer(ENTERED_ROOM* room, const PLAYER_INFO& info, HWND)
{
    ROOM_PLAYER templ{};
    templ.userId = info.userId;
    templ.state = info.state;
    ROOM_PLAYER* p = FindPlayer(room, info.userId, &templ, true);
    if (!p)
        return nullptr;
    // A player already in the store (a repeated snapshot) leaves its old
    // place before it is placed again.
    Detach(room, p);
    // Written for new and known players alike, because FindPlayer gives an existing record back
    // with its old values.
    p->secondId = info.secondId;
    CopyText(p->name, info.name);
    CopyText(p->secondName, info.secondName);
    p->flag1 = info.flag1;
    p->flag2 = info.flag2;
    p->value1 = info.value1;
    p->score = info.score;
    p->beans = info.beans;
    p->value2 = info.value2;
    p->level = info.level;
    CopyText(p->levelTitle, info.levelTitle);
    memcpy(p->counters, info.counters, sizeof(p->counters));
    p->value3 = info.value3;
    p->state = info.state;
    room->roomId = info.roomId;
    // Only the low byte picks the place, so a marked player with 0x101 is still seated. States
    // outside these cases leave the player in the store without a seat.
    switch (LowByte(info.state)) {
    case PS_SEATED:
    case PS_READY:
    case PS_PLAYING:
        Place(room, p, info.table, info.seat, false);
        if (p->seat) {
            // The table flags are only ever raised here: one entry with locked set marks the
            // table, and later entries with 0 do not clear it.
            if (info.locked)
                p->seat->table->locked = 1;
            if (LowByte(info.state) == PS_PLAYING)
                p->seat->table->playing = 1;
        }
        break;
    case PS_LOOKING: Place(room, p, info.table, info.seat, true); break;
    default: break;
    }
    return p;
}

// Adds a player who has just come in, without a place: state, table and seat in info are not used.
// The window gets info itself as the record, and only if the player is new and could be stored.
ROOM_PLAYER* CRoomStore::AddPlayer(ENTERED_ROOM* room, const PLAYER_INFO& info, HWND window)
{
    if (!room->players)
        return nullptr;
    auto it = room->players->find(info.userId);
    // A repeated entry keeps the record and is not announced twice.
    if (it != room->players->end())
        return it->second;
    ROOM_PLAYER templ{};
    templ.userId = info.userId;
    templ.secondId = info.secondId;
    CopyText(templ.name, info.name);
    CopyText(templ.secondName, info.secondName);
    templ.flag1 = info.flag1;
    templ.flag2 = info.flag2;
    templ.value1 = info.value1;
    templ.score = info.score;
    templ.beans = info.beans;
    templ.value2 = info.value2;
    templ.level = info.level;
    CopyText(templ.levelTitle, info.levelTitle);
    memcpy(templ.counters, info.counters, sizeof(templ.counters));
    templ.value3 = info.value3;
    templ.state = PS_NONE;
    ROOM_PLAYER* p = FindPlayer(room, info.userId, &templ, true);
    if (!p)
        return nullptr;
    Notify(window, LEK_ROOM_PLAYER, LRP_ENTERED, &info);
    return p;
}

// Expects a player known to be in the map, which both callers test first, as the iterator is used
// unchecked. Detaching comes first so that no seat keeps a pointer to the deleted record.
void CRoomStore::RemovePlayer(ENTERED_ROOM* room, uint64_t userId)
{
    auto it = room->players->find(userId);
    ROOM_PLAYER* p = it->second;
    Detach(room, p);
    if (room->ownPlayer == p)
        room->ownPlayer = nullptr;
    room->players->erase(it);
    delete p;
}

void CRoomStore::PlayerLeft(ENTERED_ROOM* room, uint64_t userId, HWND window)
{
    if (!room->players || room->players->count(userId) == 0)
        return;
    RemovePlayer(room, userId);
    NotifyId(window, LRP_LEFT, room, userId);
}

void CRoomStore::PlayerRemoved(ENTERED_ROOM* room, uint32_t a, uint32_t b, uint64_t userId,
                               HWND window)
{
    if (!room->players || room->players->count(userId) == 0)
        return;
    RemovePlayer(room, userId);
    const ROOM_PLAYER_REMOVED record{room->roomId, a, b, userId};
    Notify(window, LEK_ROOM_PLAYER, LRP_REMOVED, &record);
}

// Moves the player to the seat unless someone else sits there. A player already sitting there
// stays and only gets its state and the notification again, so a repeated event succeeds.
int CRoomStore::SitDown(ENTERED_ROOM* room, uint64_t userId, uint32_t table, uint32_t seat,
                        HWND window)
{
    ROOM_PLAYER* p = FindPlayer(room, userId, nullptr, false);
    ROOM_SEAT* s = FindSeat(room, table, seat, false);
    if (!p || (s && s->sitter && s->sitter != p))
        return -1;
    if (!(s && s->sitter == p)) {
        // Whatever place the player had before ends with this one.
        Detach(room, p);
        // Place looks the seat up again by number instead of using s, because Detach may have
        // deleted it: a player who was the only looker-on at an empty seat and now sits down there
        // takes that seat away first.
        Place(room, p, table, seat, false);
        if (!p->seat)
            return -1;
    }
    p->state = PS_SEATED;
    NotifyPlace(window, LRP_SAT_DOWN, room, table, seat, userId);
    return 0;
}

int CRoomStore::LeaveTable(ENTERED_ROOM* room, uint64_t userId, uint32_t table, uint32_t seat,
                           HWND window)
{
    ROOM_PLAYER* p = FindPlayer(room, userId, nullptr, false);
    ROOM_SEAT* s = FindSeat(room, table, seat, false);
    // The named seat must be the one the player sits on; a looker-on there is refused, since only
    // the sitter is compared.
    if (!p || !s || s->sitter != p || LowByte(p->state) == 0)
        return -1;
    p->state = PS_NONE;
    // The seat remains if lookers-on are left; otherwise it goes, so s must not be used from here
    // on.
    Detach(room, p);
    if (userId == m_ownUserId)
        room->ticket = SEAT_TICKET{};
    NotifyPlace(window, LRP_LEFT_TABLE, room, table, seat, userId);
    return 0;
}

// Starts from the seat, not the player: the event counts only if this very user is the sitter
// there.
int CRoomStore::Ready(ENTERED_ROOM* room, uint64_t userId, uint32_t table, uint32_t seat,
                      HWND window)
{
    ROOM_SEAT* s = FindSeat(room, table, seat, false);
    if (!s || !s->sitter || s->sitter->userId != userId)
        return -1;
    s->sitter->state = PS_READY;
    NotifyPlace(window, LRP_READY, room, table, seat, userId);
    return 0;
}

int CRoomStore::EnterLookon(ENTERED_ROOM* room, uint64_t userId, uint32_t table, uint32_t seat,
                            HWND window)
{
    ROOM_PLAYER* p = FindPlayer(room, userId, nullptr, false);
    if (!p)
        return -1;
    ROOM_SEAT* s = FindSeat(room, table, seat, false);
    // Tests the looker list and not just p->seat, because a sitter points at its seat in the same
    // way and has to be moved to the list.
    const bool alreadyThere =
        s && p->seat == s && std::find(s->lookers.begin(), s->lookers.end(), p) != s->lookers.end();
    if (!alreadyThere) {
        Detach(room, p);
        Place(room, p, table, seat, true);
        if (!p->seat)
            return -1;
    }
    p->state = PS_LOOKING;
    NotifyPlace(window, LRP_LOOKON, room, table, seat, userId);
    return 0;
}

// The numbers given are only passed on to the window; the place that is left is the one stored
// with the player.
void CRoomStore::ExitLookon(ENTERED_ROOM* room, uint64_t userId, uint32_t table, uint32_t seat,
                            HWND window)
{
    ROOM_PLAYER* p = FindPlayer(room, userId, nullptr, false);
    if (!p || p->state != PS_LOOKING)
        return;
    p->state = PS_NONE;
    Detach(room, p);
    if (userId == m_ownUserId)
        room->ticket = SEAT_TICKET{};
    NotifyPlace(window, LRP_LOOKON_END, room, table, seat, userId);
}

void CRoomStore::SetMark(ENTERED_ROOM* room, uint64_t userId, HWND window)
{
    ROOM_PLAYER* p = FindPlayer(room, userId, nullptr, false);
    if (!p)
        return;
    // Sets one bit and keeps the place: 0x001 becomes 0x101, and LowByte still gives PS_SEATED.
    p->state |= PS_MARK_BIT;
    NotifyId(window, LRP_MARKED, room, userId);
}

void CRoomStore::ClearMark(ENTERED_ROOM* room, uint64_t userId, HWND window)
{
    ROOM_PLAYER* p = FindPlayer(room, userId, nullptr, false);
    if (!p)
        return;
    p->state &= ~uint32_t{PS_MARK_BIT};
    NotifyId(window, LRP_UNMARKED, room, userId);
}

uint32_t CRoomStore::GetState(ENTERED_ROOM* room, uint64_t userId) const
{
    if (!room->players)
        return 0;
    auto it = room->players->find(userId);
    return it == room->players->end() ? 0 : it->second->state;
}

// Moves the sitters to PS_PLAYING; lookers-on keep their state. The window is told even when the
// store does not know the table.
void CRoomStore::TableGameStarted(ENTERED_ROOM* room, uint32_t table, HWND window)
{
    if (ROOM_TABLE* t = FindTable(room, table)) {
        t->playing = 1;
        for (ROOM_SEAT* s : t->seats)
            if (s->sitter)
                s->sitter->state = PS_PLAYING;
    }
    const ROOM_TABLE_ID record{room->roomId, table};
    Notify(window, LEK_ROOM_TABLE, LRT_GAME_STARTED, &record);
}

void CRoomStore::TableGameEnded(ENTERED_ROOM* room, uint32_t table, HWND window)
{
    if (ROOM_TABLE* t = FindTable(room, table)) {
        t->playing = 0;
        for (ROOM_SEAT* s : t->seats)
            if (s->sitter)
                s->sitter->state = PS_SEATED;
    }
    const ROOM_TABLE_ID record{room->roomId, table};
    Notify(window, LEK_ROOM_TABLE, LRT_GAME_ENDED, &record);
}

// Applies new seat numbers to the seat objects, so a sitter's lookers move along with it. Players
// are found by id and not by number, so a swap works: with A on 1 and B on 2, A's seat becomes 2,
// then B's becomes 1, and the shared number in between confuses nothing.
void CRoomStore::RenumberSeats(ENTERED_ROOM* room, const MRL_EV_SEATS_DATA* data, HWND window)
{
    std::vector<ROOM_SEAT*> moved;
    for (uint32_t i = 0; i < data->count && data->entries; ++i) {
        const MRL_SEAT_CHANGE& change = data->entries[i];
        ROOM_PLAYER* p = FindPlayer(room, change.playerId, nullptr, false);
        // Entries for unknown players, lookers-on and sitters of another table are skipped. All
        // seats in moved therefore belong to one table, which is why the first one's table serves
        // for the whole pass below.
        if (p && p->seat && p->seat->sitter == p && p->seat->table->table == data->table) {
            p->seat->seat = change.newSeat;
            if (!Checked([&] { moved.push_back(p->seat); }))
                break;
        }
    }
    // A seat kept only by its lookers under a number a sitter moved to would
    // answer lookups of that number in the sitter's place: its lookers join
    // the sitter's seat and it goes.
    ROOM_TABLE* t = moved.empty() ? nullptr : moved.front()->table;
    for (ROOM_SEAT* target : moved) {
        // The index advances only when a seat stays; after a removal the next seat has slid into
        // position i. The table outlives the loop because the target seats remain in it.
        for (size_t i = 0; i < t->seats.size();) {
            ROOM_SEAT* other = t->seats[i];
            const bool stale = other != target && other->seat == target->seat && !other->sitter &&
                std::find(moved.begin(), moved.end(), other) == moved.end();
            // The lookers are copied first. If that fails, the old seat stays complete, and nobody
            // points at a seat that does not list them.
            if (!stale || !Checked([&] {
                    target->lookers.insert(target->lookers.end(), other->lookers.begin(),
                                           other->lookers.end());
                })) {
                ++i;
                continue;
            }
            for (ROOM_PLAYER* looker : other->lookers)
                looker->seat = target;
            other->lookers.clear();
            // Emptied and no longer referenced by its lookers, the seat meets what RemoveSeat
            // needs.
            RemoveSeat(room, other);
        }
    }
    Notify(window, LEK_ROOM_TABLE, LRT_SEATS_CHANGED, data);
}

uint32_t CRoomStore::CountSitters(ENTERED_ROOM* room, uint32_t table) const
{
    const ROOM_TABLE* t = FindTable(room, table);
    if (!t)
        return 0;
    uint32_t n = 0;
    for (const ROOM_SEAT* s : t->seats)
        if (s->sitter)
            ++n;
    return n;
}

int CRoomStore::IsSeatFree(ENTERED_ROOM* room, uint32_t table, uint32_t seat) const
{
    // Seats are stored only while in use, so an unknown table or seat counts as free. With create
    // false FindSeat changes nothing, which makes the cast acceptable in a const method.
    const ROOM_SEAT* s = const_cast<CRoomStore*>(this)->FindSeat(room, table, seat, false);
    return !s || !s->sitter ? 1 : 0;
}

int CRoomStore::IsSitterAt(ENTERED_ROOM* room, uint64_t userId, uint32_t table, uint32_t seat) const
{
    const ROOM_SEAT* s = const_cast<CRoomStore*>(this)->FindSeat(room, table, seat, false);
    return s && s->sitter && s->sitter->userId == userId ? 1 : 0;
}

// Gives kNoPlace for an unknown player, a zero state or a missing seat. Table 0 is thus distinct
// from having no table.
uint32_t CRoomStore::TableNoOf(ENTERED_ROOM* room, uint64_t userId) const
{
    if (!room->players)
        return kNoPlace;
    auto it = room->players->find(userId);
    if (it == room->players->end() || it->second->state == 0 || !it->second->seat)
        return kNoPlace;
    return it->second->seat->table->table;
}

uint32_t CRoomStore::SeatNoOf(ENTERED_ROOM* room, uint64_t userId) const
{
    if (!room->players)
        return kNoPlace;
    auto it = room->players->find(userId);
    if (it == room->players->end() || it->second->state == 0 || !it->second->seat)
        return kNoPlace;
    return it->second->seat->seat;
}
