// The lowest layer of the room session: every seat, table and room action
// as one ROOM_REQUEST run through the platform call layer, either on a
// worker thread made for the one call (types 0, 1, 2, 11, 12, 15) or
// directly on the calling UI thread (the others); the start of a room's game
// client with its handshake; the records a game client is sent about itself,
// its table and its lookers-on; and the relays to other players.
#pragma once

#include "compat/compat.h"
#include "compat/handles.h"

#include <cstdint>
#include <cstdlib>
#include <map>

#include "core/game/game_link.h"
#include "core/platform/net_call.h"
#include "core/room/room_records.h"
#include "core/room/room_store.h"
#include "core/base/worker.h"

class CRoomSessionBase;

// Sizes of the start information a game client is sent.
constexpr uint32_t kGameStartFixedBytes = sizeof(GAME_START_SELF) + sizeof(GAME_ROOM_FACTS);
inline uint32_t GameStartInfoBytes(uint32_t sitters, uint32_t lookers)
{
    return kGameStartFixedBytes + 4 + sitters * sizeof(GAME_TABLE_PLAYER) + 4 +
        lookers * sizeof(GAME_PLAYER);
}
static_assert(kGameStartFixedBytes == 568, "start information's fixed part");

// The store of the session, which is also its game link: game-client
// messages go on to the session.
class CRoomSessionStore : public CRoomStore {
public:
    explicit CRoomSessionStore(CRoomSessionBase* session) : m_session(session) { }
    uint32_t OnGameMessage(GAME_CONN* conn, void* context, uint16_t id, const uint8_t* data,
                           uint16_t length) override;

private:
    CRoomSessionBase* m_session;
};

// A {u32 count; entries} block in one malloc block.
struct COUNTED_BLOB {
    uint8_t* data = nullptr;
    uint32_t bytes = 0;
    uint32_t count = 0;
    void Free()
    {
        free(data);
        data = nullptr;
        bytes = count = 0;
    }
};

class CRoomSessionBase : public CNetCallSink, public CWorkerTask {
public:
    CRoomSessionBase();
    ~CRoomSessionBase() override;

    CRoomSessionStore& Store() { return m_store; }
    uint64_t OwnUserId() const { return m_store.OwnUserId(); }
    std::map<ENTERED_ROOM*, uint32_t>& OpenRooms() { return m_openRooms; }

    // CWorkerTask.
    uint32_t Run(void* request) override;
    // Runs one request; the result passes through MapNetError.
    uint32_t RunRoomRequest(ROOM_REQUEST* request);

    // Runs a request on the thread its type names: a worker made for the
    // one call (types 0, 1, 2, 11, 12, 15) or the calling thread.
    uint32_t Issue(ROOM_REQUEST* request);

    // ---- Issuing operations ----
    uint32_t RequestEventMonitor(ROOM_LINK* link, HWND window);
    uint32_t RequestReentryGame(ROOM_LINK* link, HWND window, uint32_t a, uint32_t b);
    // Frees the link and its event context; always 0.
    uint32_t RequestExitRoom(ROOM_LINK* link, HWND window, int32_t timeLimit);
    // Nonzero when the game client started and completed its handshake.
    int RequestStartGame(ENTERED_ROOM* room);
    uint32_t RequestSitDown(ENTERED_ROOM* room, uint32_t table, uint32_t seat,
                            const char* password);
    uint32_t RequestSwitchTable(ENTERED_ROOM* room, uint32_t table, uint32_t seat,
                                const char* password);
    uint32_t RequestPrepare(ENTERED_ROOM* room, uint32_t table, uint32_t seat);
    uint32_t RequestEnterLookon(ENTERED_ROOM* room, uint32_t table, uint32_t seat, uint64_t sitter,
                                const char* password);
    uint32_t RequestExitLookon(ENTERED_ROOM* room, uint32_t table, uint32_t seat);
    uint32_t RequestLeaveTable(ENTERED_ROOM* room, uint32_t table, uint32_t seat);
    uint32_t RequestTestSitdownPassword(ENTERED_ROOM* room, uint32_t table, uint32_t* answer);
    uint32_t RequestCloseGameLink(ENTERED_ROOM* room, uint32_t reason);
    uint32_t RequestSetPlayerPassword(ROOM_LINK* link, const char* first, const char* second,
                                      uint32_t type, HWND window);
    uint32_t RequestSetIPRestriction(ROOM_LINK* link, uint32_t value, HWND window);

    void CheckOwnTableLock(ENTERED_ROOM* room);
    void UnlockTableIfEmpty(ENTERED_ROOM* room, uint32_t table);

    // ---- Relays (UI thread) ----
    uint32_t CallPlayer(ENTERED_ROOM* room, uint64_t target);
    uint32_t InvitePlayer(ENTERED_ROOM* room, uint64_t target);
    uint32_t KickPlayer(ENTERED_ROOM* room, uint64_t target);
    uint32_t RelayGameData(ENTERED_ROOM* room, const void* data, uint16_t length);
    uint32_t RelayPlayerMessage(ENTERED_ROOM* room, const void* data, uint16_t length);
    uint32_t SendRoomText(ENTERED_ROOM* room, const void* data, uint16_t length);

    // ---- Game client start ----
    // Runs on the worker of ROP_START_GAME: launches the game program, waits
    // up to 45000 ms for its handshake, brings its window forward. True on
    // success; on failure the link is closed again.
    bool StartGame(ENTERED_ROOM* room);
    // Ends a start of the room that is under way (the user leaves the room):
    // marks the room closing and wakes the start's waits. A start is under
    // way (StartPending) from its first step until the client-ready event is
    // set, the program's launch included.
    void CancelGameStart(ENTERED_ROOM* room);
    // Ends every start under way and refuses new ones (the lobby shuts down).
    void StopGameStarts();
    // The start handshake's outcome, from the UI thread's message handling:
    // stores the result and wakes the start. Safe against the start's end.
    void FinishHandshake(ENTERED_ROOM* room, int32_t result);
    // Wakes the start without a result (the client ended or failed).
    void SignalStart(ENTERED_ROOM* room);
    bool StartPending(ENTERED_ROOM* room);

    // ---- Records for the game client (UI thread) ----
    void BuildStartSelf(ENTERED_ROOM* room, GAME_START_SELF* out);
    void BuildRoomFacts(ENTERED_ROOM* room, GAME_ROOM_FACTS* out);
    // The game client's record of a stored player, seat from the store
    // (kNoPlace without a place). A level title longer than 31 bytes is cut
    // there, or one byte earlier when the cut would split a double-byte
    // (code page 936) character.
    void BuildGamePlayer(ENTERED_ROOM* room, const ROOM_PLAYER& player, GAME_PLAYER* out);
    // The same with the player's ready and mark words.
    void BuildTablePlayer(ENTERED_ROOM* room, const ROOM_PLAYER& player, GAME_TABLE_PLAYER* out);
    // LR_OK or LR_NO_MEMORY. An own player without a table gives {0}.
    uint32_t BuildTablePlayers(ENTERED_ROOM* room, COUNTED_BLOB* out);
    uint32_t BuildLookersOn(ENTERED_ROOM* room, COUNTED_BLOB* out);
    // The whole GM_GAME_START_INFO blob (malloc'ed; the caller frees it).
    uint32_t BuildStartInfo(ENTERED_ROOM* room, uint8_t** blob, uint32_t* bytes);
    uint32_t SendStartInfo(ENTERED_ROOM* room);

    // Creates the room's client-ready event (when it has none) and its
    // game-message hand-off event, then RequestStartGame; on failure both
    // events are closed again. LR_OK or LR_GAME_START_FAILED.
    uint32_t LaunchGameClient(ENTERED_ROOM* room);
    // Closes the room's client-ready and game-message events and clears
    // their fields: the one place either is closed (when a start fails, when
    // the link ends and when the record is freed).
    static void CloseClientEvents(ENTERED_ROOM* room);
    // Closes the room's game link from the UI thread (no farewell): the
    // dispatcher is told to stop waiting first.
    void CloseGameLinkDirect(ENTERED_ROOM* room);

    // ---- Game-client messages ----
    // On the game link's dispatcher thread: hands the message to the UI
    // thread through the room window (LEK_ROOM_CALL with the embedded
    // ROOM_CALL) and waits for its answer in 200 ms slices.
    virtual uint32_t OnGameClientMessage(ENTERED_ROOM* room, uint16_t id, const uint8_t* data,
                                         uint16_t length);
    // On the UI thread, for a posted LEK_ROOM_CALL of kind 1.
    uint32_t RunGameCall(const ROOM_CALL* call);
    // The UI side of one game message: the start handshake's requests.
    virtual uint32_t OnGameMessage(ENTERED_ROOM* room, uint16_t id, const uint8_t* data,
                                   uint16_t length);

    // The names of a room's server and game kind for the game client; the
    // lobby session knows them. Empty here.
    virtual void ServerAndKindNames(uint32_t serverId, char server[32], char kind[32]);

    // ---- Wait slots ----
    int OnSetEventMonitorPending(uint32_t parameter) override;
    int OnExitRoomPending(uint32_t parameter) override;
    int OnSetIPRestrictionPending(uint32_t parameter) override;
    int OnSetPlayerPasswordPending(uint32_t parameter) override;
    int OnReentryGamePending(uint32_t parameter) override;
    int OnSitdownToTablePending(uint32_t parameter) override;
    int OnStandupFromTablePending(uint32_t parameter) override;
    int OnPreparedBySitdownPending(uint32_t parameter) override;
    int OnCancelPreparedPending(uint32_t parameter) override;
    int OnEnterLookonPending(uint32_t parameter) override;
    int OnExitLookonPending(uint32_t parameter) override;
    int OnLeaveTablePending(uint32_t parameter) override;
    int OnSwitchTablePending(uint32_t parameter) override;

private:
    static int StartKeepGoing(void* room);
    void ShowGameWindow(HWND window, bool restore);

    CRoomSessionStore m_store;
    std::map<ENTERED_ROOM*, uint32_t> m_openRooms;  // UI thread only
    // Guards every room's start event and handshake result between the
    // start's worker (which creates and closes the event) and the UI thread
    // (which signals it).
    CLock m_startLock;
    COwnedHandle m_stopStarts;  // manual reset: set once at shutdown
};
