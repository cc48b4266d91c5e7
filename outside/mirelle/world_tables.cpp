// The user's own place in a room and the life of the user's table: bots
// come to its free seats and get ready, its game starts once the user is
// ready too, runs a few steps and ends with the scores and beans.
#include "outside/mirelle/world.h"

#include <algorithm>

#include "outside/mirelle/engine.h"
#include "outside/mirelle/include/mirelle.h"

namespace mirelle {

namespace {

// What a loser pays at the end of a game, in beans.
constexpr uint64_t kStake = 100;
// The steps a game at the user's table runs: game data, a notice, the end.
constexpr uint32_t kUserGameSteps = 3;

}  // namespace

// Null means the user has no table in this room, whether there is no entry or the entry's table is
// negative. A user who is looking on still gets a pointer, so callers that need a sitter must test
// lookingOn as well. The pointer leads into m_userPlace and must not be used after
// UserLeaveTableLocked has erased the entry.
const BotPlace* World::UserPlaceLocked(uint32_t roomId) const
{
    const auto it = m_userPlace.find(roomId);
    return it == m_userPlace.end() || it->second.table < 0 ? nullptr : &it->second;
}

// The place tested is a bot's. A user who only looks on has no table of their own here, so the
// answer is then false for every place.
bool World::AtUserTable(uint32_t roomId, const BotPlace& place) const
{
    const BotPlace* user = UserPlaceLocked(roomId);
    return user && !user->lookingOn && SitsAt(place, static_cast<uint32_t>(user->table));
}

bool World::UserSeatedLocked(uint32_t roomId) const
{
    const BotPlace* user = UserPlaceLocked(roomId);
    return user && !user->lookingOn;
}

// Looks up with find, so asking adds no entries: a room or table that m_playing doesn't know
// counts as not playing. A user looking on at a running game gets false too.
bool World::UserTablePlayingLocked(uint32_t roomId) const
{
    const BotPlace* user = UserPlaceLocked(roomId);
    if (!user || user->lookingOn)
        return false;
    const auto room = m_playing.find(roomId);
    if (room == m_playing.end())
        return false;
    const auto table = room->second.find(static_cast<uint32_t>(user->table));
    return table != room->second.end() && table->second;
}

uint32_t World::SitLocked(uint32_t roomId, uint32_t table, uint32_t seat, MRL_SEAT_TICKET* ticket)
{
    WorldRoom* room = FindRoom(roomId);
    if (!room || table >= room->tables || seat >= room->seats)
        return MRL_E_BAD_ARGUMENT;
    // Only the places in m_present can block the seat. The user's own earlier place is kept in
    // m_userPlace and is simply replaced below, so changing seats needs no leave first.
    for (const auto& p : m_present[roomId]) {
        if (SitsAt(p.second, table) && p.second.seat == static_cast<int32_t>(seat))
            return MRL_E_BAD_ARGUMENT;
    }
    // Built anew and stored whole, so no ready or looking-on flag of an earlier place in this room
    // carries over.
    BotPlace place;
    place.table = static_cast<int32_t>(table);
    place.seat = static_cast<int32_t>(seat);
    m_userPlace[roomId] = place;
    // The ticket is optional and is written only on success; after MRL_E_BAD_ARGUMENT the caller's
    // record is unchanged.
    if (ticket)
        *ticket = MRL_SEAT_TICKET{{roomId, table, seat, Random()}};
    return 0;
}

void World::UserReadyLocked(uint32_t roomId, bool ready)
{
    // The request is dropped without an error when the user has no seat or a game is running, so
    // the flag can't change in the middle of a game. EndGameLocked clears it for the next one.
    auto it = m_userPlace.find(roomId);
    if (it == m_userPlace.end() || it->second.table < 0 || it->second.lookingOn ||
        UserTablePlayingLocked(roomId))
        return;
    it->second.ready = ready;
}

void World::UserLookonLocked(uint32_t roomId, uint32_t table, uint32_t seat)
{
    BotPlace place;
    place.table = static_cast<int32_t>(table);
    place.seat = static_cast<int32_t>(seat);
    // This flag keeps the place from counting as a seat: UserSeatedLocked and AtUserTable answer
    // false, and UserTableActLocked does nothing for the room.
    place.lookingOn = true;
    m_userPlace[roomId] = place;
}

void World::UserLeaveTableLocked(uint32_t roomId)
{
    m_userPlace.erase(roomId);
}

// Each pass goes through the whole bot list before the next begins, so a bot standing at the end
// of the list is still taken before an absent one at its start. The bot returned has an entry in
// m_present and has been taken from any table it was at; the caller must seat it. Null means that
// no pass found a bot.
const WorldBot* World::FreeBotLocked(uint32_t handle, WorldRoom* room)
{
    const uint32_t roomId = room->id;
    auto& present = m_present[roomId];
    auto& playing = m_playing[roomId];
    // Standing in the room first, then not in the room yet, then looking
    // on, then sitting at another table without a game.
    for (int pass = 0; pass < 4; ++pass) {
        for (const WorldBot& bot : m_data.bots) {
            auto it = present.find(bot.id);
            // The bot enters the room first, in m_present and as an event, so that the sit event
            // the caller queues next is about a player already announced.
            if (pass == 1 && it == present.end()) {
                BotPlace nowhere;
                present[bot.id] = nowhere;
                MRL_ROOM_PLAYER p;
                FillBotRecord(bot, nowhere, &p);
                MRL_EV_ENTER_DATA d{roomId, nullptr};
                const uint8_t* b = reinterpret_cast<const uint8_t*>(&p);
                QueueRoomEvent(handle, MRL_EV_PLAYER_ENTER, RecordBytes(d),
                               Bytes(b, b + MRL_ROOM_PLAYER_ENTER_BYTES),
                               offsetof(MRL_EV_ENTER_DATA, player), true);
                return &bot;
            }
            // Matters in pass 0 alone: pass 1 returns the first absent bot, so passes 2 and 3 are
            // reached only when every bot is in the room.
            if (it == present.end())
                continue;
            BotPlace& place = it->second;
            if (pass == 0 && place.table < 0)
                return &bot;
            if (pass == 2 && place.table >= 0 && place.lookingOn) {
                place = BotPlace{};
                QueuePlain(handle, MRL_EV_PLAYER_LOOKON_END, MRL_EV_PLAYER_DATA{roomId, bot.id});
                return &bot;
            }
            // The user's table is left out because it would otherwise fill one seat by emptying
            // another and never become full. A table without an entry in playing gets one here
            // with the value false, which reads as no game.
            if (pass == 3 && place.table >= 0 && !place.lookingOn &&
                !playing[static_cast<uint32_t>(place.table)] && !AtUserTable(roomId, place)) {
                place = BotPlace{};
                QueuePlain(handle, MRL_EV_LEAVE_TABLE, MRL_EV_PLAYER_DATA{roomId, bot.id});
                return &bot;
            }
        }
    }
    return nullptr;
}

// Does at most one thing per call, so the table comes to life over repeated calls. With three
// seats, the user in seat 1 and enough free bots, calls 1 and 2 seat bots at 0 and 2, calls 3 and
// 4 make them ready, call 5 starts the game if the user is ready, and calls 6 to 8 run its steps.
void World::UserTableActLocked(uint32_t handle, WorldRoom* room)
{
    const uint32_t roomId = room->id;
    auto userIt = m_userPlace.find(roomId);
    if (userIt == m_userPlace.end() || userIt->second.table < 0 || userIt->second.lookingOn)
        return;
    const BotPlace& user = userIt->second;
    const uint32_t table = static_cast<uint32_t>(user.table);
    auto& present = m_present[roomId];
    auto& playing = m_playing[roomId];

    if (playing[table]) {
        uint32_t& steps = m_userGameSteps[roomId];
        ++steps;
        // The count was set to 0 at the start, so the first call of a game sees 1 and sends data,
        // the second sees 2 and sends the notice, and the third reaches kUserGameSteps and ends
        // it.
        if (steps == 1) {
            GameDataLocked(handle, roomId, table);
        } else if (steps < kUserGameSteps) {
            GameNoticeLocked(handle, roomId, table);
        } else {
            // The sitters in seat order, the user among them.
            std::vector<std::pair<int32_t, uint64_t>> bySeat;
            // The seat comes first in the pair so that sorting orders by seat. The user is added
            // by hand because their place isn't in m_present, which also means the list is never
            // empty and the modulo below never divides by zero.
            bySeat.emplace_back(user.seat, m_account ? m_account->id : 0);
            for (const auto& p : present) {
                if (SitsAt(p.second, table))
                    bySeat.emplace_back(p.second.seat, p.first);
            }
            std::sort(bySeat.begin(), bySeat.end());
            std::vector<uint64_t> sitters;
            for (const auto& s : bySeat)
                sitters.push_back(s.second);
            EndGameLocked(handle, room, table, sitters, Random() % sitters.size());
        }
        return;
    }

    // A free seat gets a bot, the lowest seat first.
    uint32_t bots = 0;
    for (uint32_t seat = 0; seat < room->seats; ++seat) {
        // The user's seat has to be skipped here, since the search through present wouldn't find
        // it taken.
        if (static_cast<int32_t>(seat) == user.seat)
            continue;
        bool taken = false;
        for (const auto& p : present)
            taken = taken || (SitsAt(p.second, table) && p.second.seat == static_cast<int32_t>(seat));
        if (taken) {
            ++bots;
            continue;
        }
        // If no bot is free, the loop stops at this empty seat and bots stays too low for the
        // start test below, so a table with a gap can't start.
        const WorldBot* bot = FreeBotLocked(handle, room);
        if (!bot)
            break;  // none free now: the bots there may still get ready
        BotPlace& place = present[bot->id];
        place = BotPlace{};
        place.table = static_cast<int32_t>(table);
        place.seat = static_cast<int32_t>(seat);
        QueuePlain(handle, MRL_EV_PLAYER_SIT, MRL_EV_SEAT_DATA{roomId, table, seat, bot->id});
        return;
    }
    // A bot there gets ready, the lowest seat first.
    BotPlace* unready = nullptr;
    uint64_t unreadyId = 0;
    // The entries aren't in seat order, so the lowest unready seat is searched for by comparison.
    for (auto& p : present) {
        if (SitsAt(p.second, table) && !p.second.ready &&
            (!unready || p.second.seat < unready->seat)) {
            unready = &p.second;
            unreadyId = p.first;
        }
    }
    if (unready) {
        unready->ready = true;
        unready->marked = false;
        QueuePlain(handle, MRL_EV_PLAYER_READY, MRL_EV_PLAYER_DATA{roomId, unreadyId});
        return;
    }
    // A full table whose bots are all ready starts once the user is ready.
    if (user.ready && bots + 1 == room->seats) {
        playing[table] = true;
        // Must go back to 0 for each game; a count left from the last one would skip the data
        // step.
        m_userGameSteps[roomId] = 0;
        QueuePlain(handle, MRL_EV_TABLE_GAME_STARTED, MRL_EV_TABLE_DATA{roomId, table});
    }
}

void World::GameDataLocked(uint32_t handle, uint32_t roomId, uint32_t table)
{
    const char data[] = "demo-move";
    MRL_EV_TRANSFER_DATA d{};
    d.roomId = roomId;
    d.table = table;
    // The length includes the closing zero: nine characters and the zero make 10.
    d.length = sizeof(data);
    QueueRoomEvent(handle, MRL_EV_GAME_DATA, RecordBytes(d), Bytes(data, data + sizeof(data)),
                   offsetof(MRL_EV_TRANSFER_DATA, data), true);
}

void World::GameNoticeLocked(uint32_t handle, uint32_t roomId, uint32_t table)
{
    MRL_EV_NOTICE_DATA d{};
    d.roomId = roomId;
    d.table = table;
    d.words[0] = 1;
    d.words[1] = Random() % 100;
    QueuePlain(handle, MRL_EV_GAME_NOTICE, d);
}

// The winner is an index into sitters, not a player id, so it must be below sitters.size(). The
// events go out in a fixed order: game ended, score changes, beans taken, beans given.
void World::EndGameLocked(uint32_t handle, WorldRoom* room, uint32_t table,
                          const std::vector<uint64_t>& sitters, size_t winner)
{
    const uint32_t roomId = room->id;
    m_playing[roomId][table] = false;
    auto userIt = m_userPlace.find(roomId);
    // The user's beans and ready flag are touched only if the user sits at this very table.
    const bool userHere = userIt != m_userPlace.end() && !userIt->second.lookingOn &&
        userIt->second.table == static_cast<int32_t>(table);
    const uint64_t userId = m_account ? m_account->id : 0;
    // The user's beans are those of the room's game; the user never pays
    // more than that.
    uint32_t kind = 0;
    // If no server matches the room, kind stays 0 and the beans of kind 0 are used.
    for (const auto& s : m_data.servers) {
        if (s.id == room->server)
            kind = s.kind;
    }

    const uint8_t result[4] = {1, 0, 0, 0};
    MRL_EV_TABLE_ENDED_DATA ended{roomId, table, static_cast<uint32_t>(sitters.size()), nullptr,
                                  sizeof(result)};
    QueueRoomEvent(handle, MRL_EV_TABLE_GAME_ENDED, RecordBytes(ended),
                   Bytes(result, result + sizeof(result)), offsetof(MRL_EV_TABLE_ENDED_DATA, data),
                   true);
    std::vector<MRL_PLAYER_VALUE_CHANGE> deltas;
    std::vector<MRL_BEANS_TAKEN> taken;
    uint64_t pot = 0;
    for (size_t i = 0; i < sitters.size(); ++i) {
        const bool isUser = userHere && m_account && sitters[i] == userId;
        MRL_PLAYER_VALUE_CHANGE v{};
        v.playerId = sitters[i];
        v.counter1 = 1;
        v.counter2 = i == winner ? 1 : 0;
        // The scores add up to zero: with three sitters the winner gets 2 and the two losers -1
        // each.
        v.score = i == winner ? static_cast<int32_t>(sitters.size() - 1) : -1;
        deltas.push_back(v);
        if (i == winner)
            continue;
        uint64_t amount = kStake;
        if (isUser) {
            const int64_t beans = GameBeansLocked(kind);
            // A user with 30 beans pays 30 and ends at 0; one with a zero or negative balance pays
            // nothing and keeps it. Bots are charged the full stake, and no balance of theirs is
            // changed here.
            amount = std::min<uint64_t>(kStake, beans > 0 ? static_cast<uint64_t>(beans) : 0);
            m_account->gameBeans[kind] = beans - static_cast<int64_t>(amount);
        }
        pot += amount;
        taken.push_back(MRL_BEANS_TAKEN{0, sitters[i], amount});
    }
    // Done after the loop because the pot is complete only then. With three sitters, a winning
    // user gets 200.
    if (userHere && m_account && sitters[winner] == userId)
        m_account->gameBeans[kind] = GameBeansLocked(kind) + static_cast<int64_t>(pot);
    // Everyone must get ready again, or the next call would start a new game at once.
    for (auto& p : m_present[roomId]) {
        if (SitsAt(p.second, table))
            p.second.ready = false;
    }
    if (userHere)
        userIt->second.ready = false;

    const uint8_t* vb = reinterpret_cast<const uint8_t*>(deltas.data());
    QueueRoomEvent(
        handle, MRL_EV_VALUES_ADD,
        RecordBytes(MRL_EV_VALUES_DATA{roomId, nullptr, static_cast<uint32_t>(deltas.size())}),
        Bytes(vb, vb + deltas.size() * sizeof(MRL_PLAYER_VALUE_CHANGE)),
        offsetof(MRL_EV_VALUES_DATA, entries), true);
    // The winner has no entry here, so this list is one shorter than the score list. What it takes
    // adds up to exactly the pot given below.
    const uint8_t* tb = reinterpret_cast<const uint8_t*>(taken.data());
    QueueRoomEvent(
        handle, MRL_EV_BEANS_TAKEN,
        RecordBytes(MRL_EV_BEANS_DATA{roomId, nullptr, static_cast<uint32_t>(taken.size())}),
        Bytes(tb, tb + taken.size() * sizeof(MRL_BEANS_TAKEN)),
        offsetof(MRL_EV_BEANS_DATA, entries), true);
    MRL_BEANS_GIVEN given{0, sitters[winner], pot, 0};
    QueueRoomEvent(handle, MRL_EV_BEANS_GIVEN, RecordBytes(MRL_EV_BEANS_DATA{roomId, nullptr, 1}),
                   RecordBytes(given), offsetof(MRL_EV_BEANS_DATA, entries), true);
}

}  // namespace mirelle
