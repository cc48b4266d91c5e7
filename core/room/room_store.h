// The room state store: for each entered room the players present and the
// tables with their seats, sitters and lookers-on, changed by room events and
// by the user's own seat requests, and the player views handed to windows.
// The maps belong to the entered-room record; every operation takes the room
// first. UI thread only.
#pragma once

#include "compat/compat.h"

#include <cstdint>
#include <vector>

#include "core/game/game_link.h"
#include "core/room/room_records.h"

struct ROOM_SEAT;

// Player state word: the low byte is the place, 0x100 the mark bit.
enum : uint32_t {
    PS_NONE = 0,
    PS_SEATED = 1,
    PS_READY = 2,
    PS_PLAYING = 3,
    PS_LOOKING = 4,
    PS_MARK_BIT = 0x100,
};

constexpr uint32_t kNoPlace = 0xFFFFFFFFu;

// The view of one player that windows read.
#pragma pack(push, 4)
struct PLAYER_INFO {
    uint64_t userId;
    uint64_t secondId;
    char name[64];
    char secondName[64];
    uint32_t flag1;
    uint32_t flag2;
    uint32_t value1;
    int32_t score;
    int64_t beans;
    uint32_t value2;
    uint32_t level;
    char levelTitle[256];
    uint32_t counters[4];
    uint32_t state;
    uint32_t roomId;
    uint32_t table;   // kNoPlace without a place
    uint32_t seat;    // kNoPlace without a place
    uint32_t locked;  // 1 when the player's table is locked
    uint32_t value3;
};
#pragma pack(pop)
LOBBY_ASSERT_SIZE(PLAYER_INFO, 472);
LOBBY_ASSERT_OFFSET(PLAYER_INFO, flag1, 144);
LOBBY_ASSERT_OFFSET(PLAYER_INFO, beans, 160);
LOBBY_ASSERT_OFFSET(PLAYER_INFO, levelTitle, 176);
LOBBY_ASSERT_OFFSET(PLAYER_INFO, counters, 432);
LOBBY_ASSERT_OFFSET(PLAYER_INFO, state, 448);
LOBBY_ASSERT_OFFSET(PLAYER_INFO, table, 456);
LOBBY_ASSERT_OFFSET(PLAYER_INFO, value3, 468);

struct ROOM_PLAYER {
    uint64_t userId;
    uint32_t state;
    uint64_t secondId;
    char name[64];
    char secondName[64];
    uint32_t flag1;
    uint32_t flag2;
    uint32_t value1;
    int32_t score;
    int64_t beans;
    uint32_t value2;
    uint32_t level;
    char levelTitle[256];
    uint32_t counters[4];
    uint32_t value3;
    ROOM_SEAT* seat;  // where the player sits or looks on; null without a place
};

struct ROOM_TABLE {
    uint32_t table;
    uint32_t playing;               // 1 while the table's game runs
    uint32_t locked;                // 1 while the table is locked for sitting down
    std::vector<ROOM_SEAT*> seats;  // creation order; the table owns them
};

struct ROOM_SEAT {
    uint32_t seat;
    ROOM_PLAYER* sitter;
    std::vector<ROOM_PLAYER*> lookers;  // in the order they began looking on
    ROOM_TABLE* table;
};

class CRoomStore : public CGameLink {
public:
    uint64_t OwnUserId() const { return m_ownUserId; }
    void SetOwnUserId(uint64_t id) { m_ownUserId = id; }

    // Creates both maps; 1, or 0 when either cannot be made.
    int Init(ENTERED_ROOM* room);
    // Frees both maps with every record they own.
    static void Free(ENTERED_ROOM* room);

    ROOM_PLAYER* FindPlayer(ENTERED_ROOM* room, uint64_t userId, const ROOM_PLAYER* templ,
                            bool create);
    int CopyPlayer(ENTERED_ROOM* room, uint64_t userId, PLAYER_INFO* out) const;
    void ExportPlayers(ENTERED_ROOM* room, uint16_t* count, PLAYER_INFO* out) const;

    // Snapshot entry: no notification. Null when a record cannot be made.
    ROOM_PLAYER* AddPlacedPlayer(ENTERED_ROOM* room, const PLAYER_INFO& info, HWND window);
    ROOM_PLAYER* AddPlayer(ENTERED_ROOM* room, const PLAYER_INFO& info, HWND window);
    void PlayerLeft(ENTERED_ROOM* room, uint64_t userId, HWND window);
    void PlayerRemoved(ENTERED_ROOM* room, uint32_t a, uint32_t b, uint64_t userId, HWND window);

    // 0, or -1 when the seat is taken / the player not there or unknown.
    int SitDown(ENTERED_ROOM* room, uint64_t userId, uint32_t table, uint32_t seat, HWND window);
    int LeaveTable(ENTERED_ROOM* room, uint64_t userId, uint32_t table, uint32_t seat, HWND window);
    int Ready(ENTERED_ROOM* room, uint64_t userId, uint32_t table, uint32_t seat, HWND window);
    int EnterLookon(ENTERED_ROOM* room, uint64_t userId, uint32_t table, uint32_t seat,
                    HWND window);
    void ExitLookon(ENTERED_ROOM* room, uint64_t userId, uint32_t table, uint32_t seat,
                    HWND window);
    void SetMark(ENTERED_ROOM* room, uint64_t userId, HWND window);
    void ClearMark(ENTERED_ROOM* room, uint64_t userId, HWND window);
    uint32_t GetState(ENTERED_ROOM* room, uint64_t userId) const;

    void TableGameStarted(ENTERED_ROOM* room, uint32_t table, HWND window);
    void TableGameEnded(ENTERED_ROOM* room, uint32_t table, HWND window);
    // `data` is room event 16's data (MRL_EV_SEATS_DATA).
    void RenumberSeats(ENTERED_ROOM* room, const MRL_EV_SEATS_DATA* data, HWND window);

    ROOM_TABLE* FindTable(ENTERED_ROOM* room, uint32_t table) const;
    ROOM_SEAT* FindSeat(ENTERED_ROOM* room, uint32_t table, uint32_t seat, bool create);
    uint32_t CountSitters(ENTERED_ROOM* room, uint32_t table) const;
    int IsSeatFree(ENTERED_ROOM* room, uint32_t table, uint32_t seat) const;
    int IsSitterAt(ENTERED_ROOM* room, uint64_t userId, uint32_t table, uint32_t seat) const;
    uint32_t TableNoOf(ENTERED_ROOM* room, uint64_t userId) const;
    uint32_t SeatNoOf(ENTERED_ROOM* room, uint64_t userId) const;
    uint32_t OwnTableNo(ENTERED_ROOM* room) const { return TableNoOf(room, m_ownUserId); }
    uint32_t OwnSeatNo(ENTERED_ROOM* room) const { return SeatNoOf(room, m_ownUserId); }

    // The own player's changes after the platform accepted an own request;
    // they notify nobody.
    int OwnSitDown(ENTERED_ROOM* room, uint32_t table, uint32_t seat)
    {
        return SitDown(room, m_ownUserId, table, seat, nullptr);
    }
    int OwnReady(ENTERED_ROOM* room, uint32_t table, uint32_t seat)
    {
        return Ready(room, m_ownUserId, table, seat, nullptr);
    }
    int OwnEnterLookon(ENTERED_ROOM* room, uint32_t table, uint32_t seat)
    {
        return EnterLookon(room, m_ownUserId, table, seat, nullptr);
    }
    void OwnExitLookon(ENTERED_ROOM* room, uint32_t table, uint32_t seat)
    {
        ExitLookon(room, m_ownUserId, table, seat, nullptr);
    }
    int OwnLeaveTable(ENTERED_ROOM* room, uint32_t table, uint32_t seat)
    {
        return LeaveTable(room, m_ownUserId, table, seat, nullptr);
    }

    // Level and title from the room's level function; false without one.
    static bool LevelOf(const ENTERED_ROOM* room, int32_t score, int64_t beans, uint32_t* level,
                        char* title, size_t titleSize);

private:
    void FillView(const ENTERED_ROOM* room, const ROOM_PLAYER& player, PLAYER_INFO* out) const;
    // Takes the player out of its seat (as sitter or looker-on) and removes
    // the seat when nobody is left there.
    void Detach(ENTERED_ROOM* room, ROOM_PLAYER* player);
    void RemoveSeat(ENTERED_ROOM* room, ROOM_SEAT* seat);
    void RemovePlayer(ENTERED_ROOM* room, uint64_t userId);
    void Place(ENTERED_ROOM* room, ROOM_PLAYER* player, uint32_t table, uint32_t seat, bool looker);

    uint64_t m_ownUserId = 0;
};
