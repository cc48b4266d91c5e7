/*
 * Carries out room operations and serves the running game client. A Request method packs its
 * arguments into a ROOM_REQUEST, Issue runs it on a worker or in place, and RunRoomRequest makes
 * the library call; the seat and place requests then bring the ticket and the store's record of
 * the own place up to date on success. A client's message arrives on the link's dispatch thread,
 * is posted to the room window, handled by OnGameMessage on the UI thread and answered through
 * gameMessageResult and gameMessageEvent. StartGame waits on a worker until those answers complete
 * the handshake; startEvent and handshakeResult are shared under m_startLock.
 */
#include "core/room/room_session_base.h"

#include <cstring>
#include <new>

#include "proto/game_codec.h"
#include "core/platform/lobby_events.h"
#include "core/base/result_codes.h"

namespace {

// The library's callback parameter and the fields of ROOM_CALL are 32-bit words, and the receiving
// side casts them back to pointers. The round trip holds only while addresses fit in 32 bits.
uint32_t Word(const void* p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}
uint32_t Word(HWND w)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(w));
}
HWND WindowOf(uintptr_t word)
{
    return reinterpret_cast<HWND>(word);
}

// The argument block of a request: machine words in the order of its row.
using Args = uintptr_t;

// Cuts the text to fit the destination and terminates it in every case. With N = 32 at most 31
// bytes are read and copied, and the zero goes to index 31 or earlier.
template <size_t N>
void CopyText(char (&dst)[N], const char* src)
{
    const size_t n = strnlen(src, N - 1);
    memcpy(dst, src, n);
    dst[n] = 0;
}

// These types go to a worker thread; the others run on the caller's thread. The game start has to
// be here: it blocks until the handshake ends, and the handshake is completed by messages handled
// on the UI thread.
bool IsWorkerType(uint32_t type)
{
    return type == ROP_SET_EVENT_MONITOR || type == ROP_REENTRY_GAME || type == ROP_EXIT_ROOM ||
        type == ROP_START_GAME || type == ROP_SET_PLAYER_PASSWORD || type == ROP_SET_IP_RESTRICTION;
}

// The ids a game client's message is handed to the UI thread for.
bool IsHandedToUi(uint16_t id)
{
    switch (id) {
    case GM_CLIENT_HELLO:
    case GM_GET_SELF:
    case GM_GET_TABLE_PLAYERS:
    case GM_GET_LOOKERS_ON:
    case GM_GET_ROOM_FACTS:
    case 0x0007:
    case GM_READY:
    case GM_GAME_DATA:
    case GM_PLAYER_MESSAGE: return true;
    // The range test relies on the numeric order of the message ids: a new id between these two is
    // handed to the UI thread without being listed above.
    default: return id >= GM_GET_START_INFO && id <= GM_SET_INSTRUCT_FEE;
    }
}

// LEK_STILL_WANTED to a live window; 1 otherwise.
int Ask(uint32_t parameter)
{
    return static_cast<int>(AskStillWanted(WindowOf(parameter)));
}

// Sent synchronously, so the window's own answer is the result. SendMessageA returns 0 for a
// window that no longer exists, which makes a destroyed window count as a refusal to go on.
int SendStillWanted(HWND window)
{
    return static_cast<int>(
        SendMessageA(window, WM_LOBBY_EVENT, LobbyEventParam(LEK_STILL_WANTED, 0), 0));
}

// The send returns only after the window has handled it, so callers may pass a record from their
// own stack. A room without a window is passed over silently.
void SendRoomTable(const ENTERED_ROOM* room, uint16_t code, const void* record)
{
    if (room->roomWindow)
        SendMessageA(room->roomWindow, WM_LOBBY_EVENT, LobbyEventParam(LEK_ROOM_TABLE, code),
                     reinterpret_cast<LPARAM>(record));
}

// What StartKeepGoing looks at while the client is being launched. It lives on StartGame's stack,
// so it is valid only during that call of the store.
struct StartWatch {
    ENTERED_ROOM* room;
    HANDLE stop;
};

}  // namespace

uint32_t CRoomSessionStore::OnGameMessage(GAME_CONN*, void* context, uint16_t id,
                                          const uint8_t* data, uint16_t length)
{
    return m_session->OnGameClientMessage(static_cast<ENTERED_ROOM*>(context), id, data, length);
}

// The stop event is manual-reset and starts unsignalled. Once StopGameStarts sets it, it stays
// set, so a start already waiting and one made later both see it.
CRoomSessionBase::CRoomSessionBase()
    : m_store(this), m_stopStarts(CreateEventA(nullptr, TRUE, FALSE, nullptr))
{ }

CRoomSessionBase::~CRoomSessionBase() = default;

uint32_t CRoomSessionBase::Run(void* request)
{
    return RunRoomRequest(static_cast<ROOM_REQUEST*>(request));
}

// Unpacks a request and makes the matching call. The position of each word in args is an agreement
// between a case here and the Request method that fills it, so both must change together. An
// unknown type yields 0, which callers read as success.
uint32_t CRoomSessionBase::RunRoomRequest(ROOM_REQUEST* request)
{
    // The room field holds a ROOM_LINK for the library calls but an ENTERED_ROOM for
    // ROP_CLOSE_GAME_LINK and ROP_START_GAME. Those two cases cast it again themselves and must
    // not use link.
    auto* link = static_cast<ROOM_LINK*>(request->room);
    const Args* a = static_cast<const Args*>(request->args);
    const char* const empty = "";
    uint32_t r = 0;
    switch (request->type) {
    case ROP_SET_EVENT_MONITOR:
        // The parameter is the request itself, not a window: OnSetEventMonitorPending casts it
        // back and finds the window in args. The request therefore has to stay alive until this
        // call returns.
        r = SetEventMonitor(link, 1, kRoomNoTimeLimit, Word(request));
        break;
    case ROP_REENTRY_GAME:
        r = ReentryGame(link, static_cast<uint32_t>(a[0]), static_cast<uint32_t>(a[1]),
                        kRoomNoTimeLimit, static_cast<uint32_t>(a[2]));
        break;
    case ROP_EXIT_ROOM:
        // The wrapper frees the link and its event context; the result does
        // not matter: the room is left either way.
        ExitRoom(link, static_cast<int32_t>(a[0]), static_cast<uint32_t>(a[1]));
        r = 0;
        break;
    case ROP_SIT_DOWN: {
        const char* password = reinterpret_cast<const char*>(a[2]);
        // A null password means none is to be given. The password has to reach the platform before
        // the sit-down that uses it; the result reported is that of the sit-down alone.
        if (password)
            SetPlayerPassword(link, 2, empty, password, kRoomCallTimeLimit, 0);
        r = SitdownToTable(link, static_cast<uint32_t>(a[0]), static_cast<uint32_t>(a[1]),
                           kRoomCallTimeLimit, 0, reinterpret_cast<MRL_SEAT_TICKET*>(a[3]));
        break;
    }
    case ROP_STAND_UP:
        r = StandupFromTable(link, static_cast<uint32_t>(a[0]), static_cast<uint32_t>(a[1]),
                             kRoomCallTimeLimit, 0);
        break;
    case ROP_PREPARE:
        r = PreparedBySitdown(link, static_cast<uint32_t>(a[0]), static_cast<uint32_t>(a[1]),
                              kRoomCallTimeLimit, 0);
        break;
    case ROP_CANCEL_PREPARE:
        r = CancelPrepared(link, static_cast<uint32_t>(a[0]), static_cast<uint32_t>(a[1]),
                           kRoomCallTimeLimit, 0);
        break;
    case ROP_ENTER_LOOKON: {
        const char* password = reinterpret_cast<const char*>(a[2]);
        if (password) {
            // Unlike in the sit-down, a password that cannot be set ends the request here, and its
            // error is what the caller gets.
            r = SetPlayerPassword(link, 2, empty, password, kRoomCallTimeLimit, 0);
            if (r != 0)
                break;
        }
        // The 64-bit id travels as two words, low half first. For 0x0000000100000002, a[4] is 2
        // and a[5] is 1, and (1 << 32) | 2 gives the id back. The high half is widened before the
        // shift, because shifting a 32-bit value by 32 is undefined.
        const uint64_t sitter = static_cast<uint32_t>(a[4]) |
            (static_cast<uint64_t>(static_cast<uint32_t>(a[5])) << 32);
        r = EnterLookon(link, static_cast<uint32_t>(a[0]), static_cast<uint32_t>(a[1]), sitter,
                        kRoomCallTimeLimit, 0, reinterpret_cast<MRL_SEAT_TICKET*>(a[3]));
        break;
    }
    case ROP_EXIT_LOOKON:
        r = ExitLookon(link, static_cast<uint32_t>(a[0]), static_cast<uint32_t>(a[1]),
                       kRoomCallTimeLimit, 0);
        break;
    case ROP_LEAVE_TABLE:
        r = LeaveTable(link, static_cast<uint32_t>(a[0]), static_cast<uint32_t>(a[1]),
                       kRoomCallTimeLimit, 0);
        break;
    case ROP_CLOSE_GAME_LINK: {
        auto* room = static_cast<ENTERED_ROOM*>(request->room);
        GAME_LINK_CLIENT* client = room->gameClient;
        if (!client)
            break;
        // A dispatcher waiting for the UI thread's answer stops waiting, so
        // that stopping it from the UI thread cannot deadlock.
        InterlockedExchange(&room->linkClosing, 1);
        m_store.StopThreads(client);
        const uint64_t own = m_store.OwnUserId();
        // The last message goes out after the link's threads have stopped but before Close, while
        // the client record still exists. A reason not listed closes the link without a message.
        switch (a[0]) {
        case CLOSE_LINK_LEFT_TABLE: m_store.SendPlayerLeftTable(client, own); break;
        case CLOSE_LINK_GONE: m_store.SendPlayerGone(client, own); break;
        case CLOSE_LINK_NOTICE_0: m_store.SendCloseNotice(client, 0); break;
        case CLOSE_LINK_NOTICE_1: m_store.SendCloseNotice(client, 1); break;
        default: break;
        }
        r = static_cast<uint32_t>(m_store.Close(client));
        room->gameClient = nullptr;
        // Cleared only after gameClient is null. If the flag stayed set, the dispatch thread of
        // the room's next client would give up on each request handed to the UI thread.
        InterlockedExchange(&room->linkClosing, 0);
        break;
    }
    case ROP_START_GAME:
        // The outcome is turned into a code where 0 is success. RequestStartGame tests only for
        // zero, so the mapping at the end must keep 0 as 0 and a failure nonzero.
        r = StartGame(static_cast<ENTERED_ROOM*>(request->room)) ? 0u : 0xFFFFFFFFu;
        break;
    case ROP_SET_PLAYER_PASSWORD:
        // The words are stored as first text, second text, type, window, while the library takes
        // the type before the texts.
        r = SetPlayerPassword(
            link, static_cast<uint32_t>(a[2]), reinterpret_cast<const char*>(a[0]),
            reinterpret_cast<const char*>(a[1]), kRoomCallTimeLimit, static_cast<uint32_t>(a[3]));
        break;
    case ROP_TEST_SITDOWN_PASSWORD: {
        MRL_SEAT_TICKET reply{};
        r = TestSitdownPassword(link, static_cast<uint32_t>(a[0]), kRoomCallTimeLimit, 0, &reply);
        // The caller's value is written only when the call succeeded and a place for it was given;
        // otherwise it keeps what the caller put there, which CheckOwnTableLock sets to 0
        // beforehand.
        if (r == 0 && a[1])
            *reinterpret_cast<uint32_t*>(a[1]) = reply.words[3];
        break;
    }
    case ROP_SWITCH_TABLE: {
        const char* password = reinterpret_cast<const char*>(a[4]);
        if (password)
            SetPlayerPassword(link, 2, empty, password, kRoomCallTimeLimit, 0);
        r = SwitchTable(link, static_cast<uint32_t>(a[0]), static_cast<uint32_t>(a[1]),
                        static_cast<uint32_t>(a[2]), static_cast<uint32_t>(a[3]),
                        kRoomCallTimeLimit, 0, reinterpret_cast<MRL_SEAT_TICKET*>(a[5]));
        break;
    }
    case ROP_SET_IP_RESTRICTION:
        r = SetIPRestriction(link, static_cast<uint32_t>(a[0]), kRoomCallTimeLimit,
                             static_cast<uint32_t>(a[1]));
        break;
    default: r = 0; break;
    }
    return MapNetError(r);
}

// The request, its argument words and often the answer buffer lie on the stack of the Request
// method. The worker path therefore has to be finished with them before it returns, as its result
// is also the result of the operation.
uint32_t CRoomSessionBase::Issue(ROOM_REQUEST* request)
{
    if (IsWorkerType(request->type))
        return RunOnWorkerThread(request, 0, nullptr);
    return RunRoomRequest(request);
}

// ---- Issuing operations ----

uint32_t CRoomSessionBase::RequestEventMonitor(ROOM_LINK* link, HWND window)
{
    ROOM_REQUEST request{ROP_SET_EVENT_MONITOR, window, link};
    return Issue(&request);
}

uint32_t CRoomSessionBase::RequestReentryGame(ROOM_LINK* link, HWND window, uint32_t a, uint32_t b)
{
    Args args[] = {a, b, Word(window)};
    ROOM_REQUEST request{ROP_REENTRY_GAME, args, link};
    return Issue(&request);
}

uint32_t CRoomSessionBase::RequestExitRoom(ROOM_LINK* link, HWND window, int32_t timeLimit)
{
    // The limit passes through an unsigned 32-bit word and is cast back to int32_t in the
    // ROP_EXIT_ROOM case, so a negative limit survives: -1 becomes 0xFFFFFFFF and then -1 again.
    Args args[] = {static_cast<Args>(static_cast<uint32_t>(timeLimit)), Word(window)};
    ROOM_REQUEST request{ROP_EXIT_ROOM, args, link};
    return Issue(&request);
}

// Returns 1 for a started client and 0 for a failed start, the reverse of the LR codes that the
// neighbouring methods return.
int CRoomSessionBase::RequestStartGame(ENTERED_ROOM* room)
{
    ROOM_REQUEST request{ROP_START_GAME, nullptr, room};
    const uint32_t r = Issue(&request);
    // A start that failed after the link was made: the link is closed here,
    // on the UI thread that handles the client's messages, never under them.
    if (r != 0 && room->gameClient)
        CloseGameLinkDirect(room);
    return r == 0 ? 1 : 0;
}

uint32_t CRoomSessionBase::RequestSitDown(ENTERED_ROOM* room, uint32_t table, uint32_t seat,
                                          const char* password)
{
    // The library fills this as an MRL_SEAT_TICKET, so the two ticket types must have the same
    // size and layout. The answer goes into the room only after success, so a refused sit-down
    // leaves the previous ticket in place.
    SEAT_TICKET answer{};
    Args args[] = {table, seat, reinterpret_cast<Args>(password), reinterpret_cast<Args>(&answer)};
    ROOM_REQUEST request{ROP_SIT_DOWN, args, room->link};
    const uint32_t r = Issue(&request);
    if (r != 0)
        return r;
    room->ticket = answer;
    // The store must know the new place before the lock check, which reads the own table number
    // and counts its sitters.
    m_store.OwnSitDown(room, table, seat);
    CheckOwnTableLock(room);
    return 0;
}

uint32_t CRoomSessionBase::RequestSwitchTable(ENTERED_ROOM* room, uint32_t table, uint32_t seat,
                                              const char* password)
{
    // The old place is read before the request goes out. It is needed as an argument and again
    // afterwards, when the store is moved from the old seat to the new one.
    const uint32_t oldTable = m_store.OwnTableNo(room);
    const uint32_t oldSeat = m_store.OwnSeatNo(room);
    SEAT_TICKET answer{};
    Args args[] = {oldTable,
                   oldSeat,
                   table,
                   seat,
                   reinterpret_cast<Args>(password),
                   reinterpret_cast<Args>(&answer)};
    ROOM_REQUEST request{ROP_SWITCH_TABLE, args, room->link};
    const uint32_t r = Issue(&request);
    if (r != 0)
        return r;
    // The lock flag is remembered before the own seat is given up. The unlock comes after the
    // leave because it counts the sitters who remain, and the new seat is taken only when the old
    // one is cleared in the store.
    const ROOM_TABLE* old = m_store.FindTable(room, oldTable);
    const bool wasLocked = old && old->locked;
    m_store.OwnLeaveTable(room, oldTable, oldSeat);
    if (wasLocked)
        UnlockTableIfEmpty(room, oldTable);
    room->ticket = answer;
    m_store.OwnSitDown(room, table, seat);
    CheckOwnTableLock(room);
    return 0;
}

uint32_t CRoomSessionBase::RequestPrepare(ENTERED_ROOM* room, uint32_t table, uint32_t seat)
{
    Args args[] = {table, seat};
    ROOM_REQUEST request{ROP_PREPARE, args, room->link};
    const uint32_t r = Issue(&request);
    // The store shows the own player as ready only once the platform has accepted it; on an error
    // the local state stays as it was.
    if (r == 0)
        m_store.OwnReady(room, table, seat);
    return r;
}

uint32_t CRoomSessionBase::RequestEnterLookon(ENTERED_ROOM* room, uint32_t table, uint32_t seat,
                                              uint64_t sitter, const char* password)
{
    // Filled by the call through a[3] and kept in the room on success, as for a sit-down, so that
    // a looker-on's relays carry the ticket of the watched place.
    SEAT_TICKET answer{};
    Args args[] = {table,
                   seat,
                   reinterpret_cast<Args>(password),
                   reinterpret_cast<Args>(&answer),
                   static_cast<uint32_t>(sitter),
                   static_cast<uint32_t>(sitter >> 32)};
    ROOM_REQUEST request{ROP_ENTER_LOOKON, args, room->link};
    const uint32_t r = Issue(&request);
    if (r != 0)
        return r;
    room->ticket = answer;
    m_store.OwnEnterLookon(room, table, seat);
    return 0;
}

uint32_t CRoomSessionBase::RequestExitLookon(ENTERED_ROOM* room, uint32_t table, uint32_t seat)
{
    Args args[] = {table, seat};
    ROOM_REQUEST request{ROP_EXIT_LOOKON, args, room->link};
    const uint32_t r = Issue(&request);
    if (r == 0)
        m_store.OwnExitLookon(room, table, seat);
    return r;
}

uint32_t CRoomSessionBase::RequestLeaveTable(ENTERED_ROOM* room, uint32_t table, uint32_t seat)
{
    // Read before the request, since the platform's answer and the store update may change the
    // table. A table that is not found counts as unlocked.
    const ROOM_TABLE* t = m_store.FindTable(room, table);
    const bool wasLocked = t && t->locked;
    Args args[] = {table, seat};
    ROOM_REQUEST request{ROP_LEAVE_TABLE, args, room->link};
    const uint32_t r = Issue(&request);
    if (r != 0)
        return r;
    m_store.OwnLeaveTable(room, table, seat);
    if (wasLocked)
        UnlockTableIfEmpty(room, table);
    return 0;
}

uint32_t CRoomSessionBase::RequestTestSitdownPassword(ENTERED_ROOM* room, uint32_t table,
                                                      uint32_t* answer)
{
    Args args[] = {table, reinterpret_cast<Args>(answer), 0};
    ROOM_REQUEST request{ROP_TEST_SITDOWN_PASSWORD, args, room->link};
    return Issue(&request);
}

uint32_t CRoomSessionBase::RequestCloseGameLink(ENTERED_ROOM* room, uint32_t reason)
{
    Args args[] = {reason};
    ROOM_REQUEST request{ROP_CLOSE_GAME_LINK, args, room};
    return Issue(&request);
}

uint32_t CRoomSessionBase::RequestSetPlayerPassword(ROOM_LINK* link, const char* first,
                                                    const char* second, uint32_t type, HWND window)
{
    Args args[] = {reinterpret_cast<Args>(first), reinterpret_cast<Args>(second), type,
                   Word(window)};
    ROOM_REQUEST request{ROP_SET_PLAYER_PASSWORD, args, link};
    return Issue(&request);
}

uint32_t CRoomSessionBase::RequestSetIPRestriction(ROOM_LINK* link, uint32_t value, HWND window)
{
    Args args[] = {value, Word(window)};
    ROOM_REQUEST request{ROP_SET_IP_RESTRICTION, args, link};
    return Issue(&request);
}

// Marks the own table as locked when the user has a table password and sits there alone. The
// platform is asked whether the password really applies; an error or an answer of 0 leaves the
// table as it is. On success the room window is told first and then the store's flag is set.
void CRoomSessionBase::CheckOwnTableLock(ENTERED_ROOM* room)
{
    if (!room->ownTablePassword)
        return;
    const uint32_t table = m_store.OwnTableNo(room);
    // The count includes the user, who has already been entered by OwnSitDown. One sitter means
    // the user opened the table; at a table where someone else already sits the count is 2 and the
    // lock is left alone.
    if (table == kNoPlace || m_store.CountSitters(room, table) != 1)
        return;
    uint32_t answer = 0;
    if (RequestTestSitdownPassword(room, table, &answer) != 0 || answer == 0)
        return;
    const ROOM_TABLE_LOCK lock{room->roomId, table, 1};
    SendRoomTable(room, LRT_LOCK, &lock);
    if (ROOM_TABLE* t = m_store.FindTable(room, table))
        t->locked = 1;
}

void CRoomSessionBase::UnlockTableIfEmpty(ENTERED_ROOM* room, uint32_t table)
{
    // The lock lasts as long as anyone still sits at the table. If two sat there and the user
    // leaves, the count is 1 and nothing changes; when the last one goes it is 0 and the table is
    // shown unlocked.
    if (m_store.CountSitters(room, table) != 0)
        return;
    const ROOM_TABLE_LOCK lock{room->roomId, table, 0};
    SendRoomTable(room, LRT_LOCK, &lock);
    if (ROOM_TABLE* t = m_store.FindTable(room, table))
        t->locked = 0;
}

// ---- Relays ----

uint32_t CRoomSessionBase::CallPlayer(ENTERED_ROOM* room, uint64_t target)
{
    // The relays do not go through Issue: they call the library directly on the calling thread and
    // map its result in the same way as a request.
    return MapNetError(
        TransferPlayerData(room->link, 1, nullptr, 0, target, 0, kRoomCallTimeLimit, Word(room)));
}

uint32_t CRoomSessionBase::InvitePlayer(ENTERED_ROOM* room, uint64_t target)
{
    // An invitation names the own table and seat, so it makes sense only while the user holds a
    // place. In any other state it is refused here and nothing is sent.
    const uint32_t state = m_store.GetState(room, m_store.OwnUserId());
    if (state != PS_SEATED && state != PS_READY)
        return LR_BAD_SEAT_STATE;
    const INVITATION_BLOCK block{room->roomId, m_store.OwnTableNo(room), m_store.OwnSeatNo(room),
                                 m_store.OwnUserId()};
    return MapNetError(TransferPlayerData(room->link, 2, &block, sizeof(block), target, 12,
                                          kRoomCallTimeLimit, Word(room)));
}

uint32_t CRoomSessionBase::KickPlayer(ENTERED_ROOM* room, uint64_t target)
{
    return MapNetError(KickFromRoom(room->link, target, kRoomCallTimeLimit, Word(room)));
}

uint32_t CRoomSessionBase::RelayGameData(ENTERED_ROOM* room, const void* data, uint16_t length)
{
    MRL_SEAT_TICKET ticket;
    // The ticket is copied bytewise from the room's own ticket type to the library's. It is the
    // one stored by the last successful sit-down, table switch or look-on.
    memcpy(&ticket, &room->ticket, sizeof(ticket));
    return MapNetError(TransferGameData(room->link, m_store.OwnTableNo(room), ticket, data, length,
                                        kRoomCallTimeLimit, 0));
}

uint32_t CRoomSessionBase::RelayPlayerMessage(ENTERED_ROOM* room, const void* data, uint16_t length)
{
    MRL_SEAT_TICKET ticket;
    memcpy(&ticket, &room->ticket, sizeof(ticket));
    return MapNetError(SendPlayerMessage(room->link, &ticket, 1, data, length,
                                         m_store.OwnTableNo(room), 0, 0, kRoomCallTimeLimit, 0));
}

uint32_t CRoomSessionBase::SendRoomText(ENTERED_ROOM* room, const void* data, uint16_t length)
{
    MRL_SEAT_TICKET ticket;
    memcpy(&ticket, &room->ticket, sizeof(ticket));
    // The same library call as in RelayPlayerMessage, but with 0 in place of 1 and kNoPlace in
    // place of the own table, so the text is not tied to a table.
    return MapNetError(SendPlayerMessage(room->link, &ticket, 0, data, length, kNoPlace, 0, 0,
                                         kRoomCallTimeLimit, 0));
}

// ---- Game client start ----

int CRoomSessionBase::StartKeepGoing(void* arg)
{
    // Polled while the client is being launched: 0 gives the launch up, 1 lets it go on. The
    // zero-length wait only tests the stop event, and being manual-reset the event is not used up
    // by the test.
    const auto* watch = static_cast<const StartWatch*>(arg);
    if (watch->room->closing)
        return 0;
    return WaitForSingleObject(watch->stop, 0) == WAIT_OBJECT_0 ? 0 : 1;
}

// Launches the client, attaches the message handler and waits for the handshake, which the UI
// thread completes through FinishHandshake. True is returned only for a completed handshake. On a
// failure after the launch gameClient is left set, and RequestStartGame closes that link on its
// own thread.
bool CRoomSessionBase::StartGame(ENTERED_ROOM* room)
{
    bool ok = false;
    // The event has one owner, this worker; the record only shows it.
    COwnedHandle startEvent(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    // The event stands in the record for the whole start, launch included,
    // so that whoever ends the room sees a start running and waits for it.
    {
        CLockHold hold(m_startLock);
        room->startEvent = startEvent.Get();
    }
    // These tests come after the event has been put in the record. Whoever sets closing before
    // this point is seen here, and whoever does so later finds the event and can wake the wait.
    if (startEvent && WaitForSingleObject(m_stopStarts.Get(), 0) != WAIT_OBJECT_0 &&
        !room->closing) {
        const uint32_t keyed = room->roomInfo && (room->roomInfo->flags & 0x2) ? 1 : 0;
        StartWatch watch{room, m_stopStarts.Get()};
        GAME_LINK_CLIENT* client = nullptr;
        if (m_store.StartGame(room->programPath, SW_SHOW, &client, keyed, StartKeepGoing, &watch) ==
            GCR_OK) {
            {
                CLockHold hold(m_startLock);
                room->gameClient = client;
                // Failure is the starting value and is set before the handler is attached, so
                // before the first message can arrive. A wake-up that brings no result, such as
                // the client's exit or a cancelled start, then counts as a failed start.
                room->handshakeResult = -1;
            }

            if (m_store.AttachHandler(client, room) == GCR_OK) {
                // When both events are set, WaitForMultipleObjects reports the lower index, so the
                // order here lets the start's own signal win over the session's stop.
                const HANDLE waits[] = {startEvent.Get(), m_stopStarts.Get()};
                // Leaving the room or the lobby's end wakes the wait early.
                const DWORD w = room->closing
                    ? WAIT_FAILED
                    : WaitForMultipleObjects(2, waits, FALSE, kGameStartHandshakeMs);
                CLockHold hold(m_startLock);
                // The wake-up alone proves nothing, since SignalStart sets the same event without
                // a result. If the client exits during the handshake, w is WAIT_OBJECT_0 but
                // handshakeResult is still -1, and the start fails.
                ok = w == WAIT_OBJECT_0 && room->handshakeResult == 0 && !room->closing;
            }
            if (ok && room->gameWindow && IsWindow(room->gameWindow)) {
                // The handle was supplied by the client in one of its handshake requests, so it is
                // known only after the wait and may be null.
                HWND game = room->gameWindow;
                RECT rc, work;
                if (GetWindowRect(game, &rc) &&
                    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) {
                    const int width = rc.right - rc.left;
                    const int height = rc.bottom - rc.top;
                    // Centres the window in the work area, leaving out the taskbar. With a work
                    // area from 0 to 1920 and a window 800 wide, the left edge goes to (1920 -
                    // 800) / 2 = 560. The two zeros for the size are ignored because of
                    // SWP_NOSIZE.
                    SetWindowPos(game, nullptr, work.left + (work.right - work.left - width) / 2,
                                 work.top + (work.bottom - work.top - height) / 2, 0, 0,
                                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                }
                ShowWindow(game, SW_SHOW);
                UpdateWindow(game);
                SetForegroundWindow(game);
            }
        }
    }
    // It leaves the record under the lock that every signal of it takes,
    // then it is closed.
    {
        CLockHold hold(m_startLock);
        room->startEvent = nullptr;
    }
    startEvent.Reset();
    // Set after a failed start as well, so that whoever waits for the end of the start is released
    // in either case.
    if (room->clientReadyEvent)
        SetEvent(room->clientReadyEvent);
    return ok;
}

// Wakes a waiting start without giving it a result, so handshakeResult keeps its -1 and the start
// fails. The lock keeps StartGame from closing the event between the test and SetEvent.
void CRoomSessionBase::SignalStart(ENTERED_ROOM* room)
{
    CLockHold hold(m_startLock);
    if (room->startEvent)
        SetEvent(room->startEvent);
}

// The result is stored before the event is set, so the woken worker reads the new value. With no
// start pending the call does nothing, which lets the message handlers call it for a client that
// has long been running.
void CRoomSessionBase::FinishHandshake(ENTERED_ROOM* room, int32_t result)
{
    CLockHold hold(m_startLock);
    if (room->startEvent) {
        room->handshakeResult = result;
        SetEvent(room->startEvent);
    }
}

bool CRoomSessionBase::StartPending(ENTERED_ROOM* room)
{
    CLockHold hold(m_startLock);
    return room->startEvent != nullptr;
}

void CRoomSessionBase::CancelGameStart(ENTERED_ROOM* room)
{
    // The flag goes up before the signal. A worker that has not yet reached its wait then sees
    // closing, and one that is waiting is woken and finds it set; in the other order a woken start
    // could still pass as successful.
    InterlockedExchange(&room->closing, 1);
    SignalStart(room);
}

// Ends the starts of all rooms of this session, not just one, and no start succeeds afterwards
// because the event stays set.
void CRoomSessionBase::StopGameStarts()
{
    if (m_stopStarts)
        SetEvent(m_stopStarts.Get());
}

uint32_t CRoomSessionBase::LaunchGameClient(ENTERED_ROOM* room)
{
    const bool madeReady = !room->clientReadyEvent;
    if (madeReady)
        room->clientReadyEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Both events must exist before the start, because the dispatch thread waits on this one
    // during the handshake already. It is auto-reset and begins signalled; OnGameClientMessage
    // resets it before each request. A previous handle must have been closed by CloseClientEvents,
    // since it is overwritten here.
    room->gameMessageEvent = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    if (room->clientReadyEvent && room->gameMessageEvent && RequestStartGame(room))
        return LR_OK;
    CloseClientEvents(room);
    return LR_GAME_START_FAILED;
}

// The handles are set to null after closing, so a second call is harmless. No thread may still be
// waiting on either event at this point.
void CRoomSessionBase::CloseClientEvents(ENTERED_ROOM* room)
{
    if (room->gameMessageEvent)
        CloseHandle(room->gameMessageEvent);
    room->gameMessageEvent = nullptr;
    if (room->clientReadyEvent)
        CloseHandle(room->clientReadyEvent);
    room->clientReadyEvent = nullptr;
}

// Closes the link without a farewell message to the client, for a failed start or a client that
// has ended by itself. linkClosing is raised around Close so that a dispatch thread waiting for
// the UI thread gives up, for the same reason as in the ROP_CLOSE_GAME_LINK case.
void CRoomSessionBase::CloseGameLinkDirect(ENTERED_ROOM* room)
{
    if (!room->gameClient)
        return;
    InterlockedExchange(&room->linkClosing, 1);
    m_store.Close(room->gameClient);
    room->gameClient = nullptr;
    InterlockedExchange(&room->linkClosing, 0);
}

// ---- Records for the game client ----

void CRoomSessionBase::BuildStartSelf(ENTERED_ROOM* room, GAME_START_SELF* out)
{
    // The record is sent to another process as raw bytes, so everything not filled in below, the
    // rest of the text buffers included, goes out as zeros. Without room information the names
    // stay empty and scoreMode stays 0.
    memset(out, 0, sizeof(*out));
    if (room->roomInfo) {
        CopyText(out->roomName, room->roomInfo->name);
        CopyText(out->longText, room->roomInfo->rules);
        out->scoreMode = room->roomInfo->scoreMode == 2 ? 1 : 0;
    }
    out->table = m_store.OwnTableNo(room);
    const ROOM_TABLE* t = m_store.FindTable(room, out->table);
    // Only a playing value of exactly 1 counts as running. Without an own table no table is found
    // and the field is 0.
    out->gameRunning = t && t->playing == 1 ? 1 : 0;
}

void CRoomSessionBase::BuildRoomFacts(ENTERED_ROOM* room, GAME_ROOM_FACTS* out)
{
    memset(out, 0, sizeof(*out));
    out->ownUserId = m_store.OwnUserId();
    out->lookingOn = m_store.GetState(room, out->ownUserId) == PS_LOOKING ? 1 : 0;
}

void CRoomSessionBase::BuildGamePlayer(ENTERED_ROOM* room, const ROOM_PLAYER& p, GAME_PLAYER* out)
{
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
    // A longer title is cut at 31 bytes, never inside a double-byte character.
    size_t n = 0;
    // For a 32-byte field, 30 bytes taken and a double-byte character next gives 30 + 2 > 31, so
    // the copy stops at 30. A lead byte right before the terminator counts as one byte, so the
    // loop cannot step over the end of the title.
    while (p.levelTitle[n] && n < sizeof(out->levelTitle) - 1) {
        const bool lead = IsDBCSLeadByteEx(936, static_cast<BYTE>(p.levelTitle[n]));
        const size_t step = lead && p.levelTitle[n + 1] ? 2 : 1;
        if (n + step > sizeof(out->levelTitle) - 1)
            break;
        n += step;
    }
    memcpy(out->levelTitle, p.levelTitle, n);
    memcpy(out->counters, p.counters, sizeof(out->counters));
    // The low byte of state holds the place state, so other bits are masked off before the
    // comparison. A player with no seat, or in state PS_NONE, is reported with kNoPlace.
    out->seat = p.seat && (p.state & 0xFF) != PS_NONE ? p.seat->seat : kNoPlace;
    (void)room;
}

void CRoomSessionBase::BuildTablePlayer(ENTERED_ROOM* room, const ROOM_PLAYER& p,
                                        GAME_TABLE_PLAYER* out)
{
    memset(out, 0, sizeof(*out));
    BuildGamePlayer(room, p, &out->player);
    out->ready = (p.state & 0xFF) == PS_READY ? 1 : 0;
    out->mark = p.state & PS_MARK_BIT;
}

// Builds the sitters' list as a 4-byte count followed by the entries back to back, so two sitters
// take 4 + 2 * sizeof(GAME_TABLE_PLAYER) bytes. Without an own table the result is still LR_OK,
// with a blob of 4 bytes and count 0. The blob must be initialised before the call because its old
// contents are freed, and the caller frees the new ones.
uint32_t CRoomSessionBase::BuildTablePlayers(ENTERED_ROOM* room, COUNTED_BLOB* out)
{
    out->Free();
    const ROOM_TABLE* t = m_store.FindTable(room, m_store.OwnTableNo(room));
    uint32_t count = 0;
    if (t)
        for (const ROOM_SEAT* s : t->seats)
            if (s->sitter)
                ++count;
    out->bytes = 4 + count * sizeof(GAME_TABLE_PLAYER);
    out->data = static_cast<uint8_t*>(calloc(1, out->bytes));
    if (!out->data) {
        out->bytes = 0;
        return LR_NO_MEMORY;
    }
    memcpy(out->data, &count, 4);
    out->count = count;
    uint8_t* at = out->data + 4;
    if (t) {
        for (const ROOM_SEAT* s : t->seats) {
            if (!s->sitter)
                continue;
            // Each entry is built in a local and copied over, because the position after the
            // 4-byte count need not have the alignment the record requires.
            GAME_TABLE_PLAYER entry;
            BuildTablePlayer(room, *s->sitter, &entry);
            memcpy(at, &entry, sizeof(entry));
            at += sizeof(entry);
        }
    }
    return LR_OK;
}

// The same layout as the sitters' blob, but with plain GAME_PLAYER entries: all lookers-on of the
// first seat, then those of the next. They are counted per seat, whether or not someone sits
// there.
uint32_t CRoomSessionBase::BuildLookersOn(ENTERED_ROOM* room, COUNTED_BLOB* out)
{
    out->Free();
    const ROOM_TABLE* t = m_store.FindTable(room, m_store.OwnTableNo(room));
    uint32_t count = 0;
    if (t)
        for (const ROOM_SEAT* s : t->seats)
            count += static_cast<uint32_t>(s->lookers.size());
    out->bytes = 4 + count * sizeof(GAME_PLAYER);
    out->data = static_cast<uint8_t*>(calloc(1, out->bytes));
    if (!out->data) {
        out->bytes = 0;
        return LR_NO_MEMORY;
    }
    memcpy(out->data, &count, 4);
    out->count = count;
    uint8_t* at = out->data + 4;
    if (t) {
        for (const ROOM_SEAT* s : t->seats) {
            for (const ROOM_PLAYER* looker : s->lookers) {
                GAME_PLAYER entry;
                BuildGamePlayer(room, *looker, &entry);
                memcpy(at, &entry, sizeof(entry));
                at += sizeof(entry);
            }
        }
    }
    return LR_OK;
}

// Joins the own record, the room facts, the sitters' blob and the lookers' blob in this order,
// with nothing between them; each blob begins with its count, which tells where it ends. On
// success the caller owns the block and releases it with free; on failure it gets null and 0.
uint32_t CRoomSessionBase::BuildStartInfo(ENTERED_ROOM* room, uint8_t** blob, uint32_t* bytes)
{
    *blob = nullptr;
    *bytes = 0;
    GAME_START_SELF self;
    GAME_ROOM_FACTS facts;
    BuildStartSelf(room, &self);
    BuildRoomFacts(room, &facts);
    COUNTED_BLOB sitters, lookers;
    uint32_t r = BuildTablePlayers(room, &sitters);
    if (r == LR_OK)
        r = BuildLookersOn(room, &lookers);
    if (r == LR_OK) {
        const uint32_t total = sizeof(self) + sizeof(facts) + sitters.bytes + lookers.bytes;
        auto* p = static_cast<uint8_t*>(malloc(total));
        if (!p) {
            r = LR_NO_MEMORY;
        } else {
            uint8_t* at = p;
            memcpy(at, &self, sizeof(self));
            at += sizeof(self);
            memcpy(at, &facts, sizeof(facts));
            at += sizeof(facts);
            memcpy(at, sitters.data, sitters.bytes);
            at += sitters.bytes;
            memcpy(at, lookers.data, lookers.bytes);
            *blob = p;
            *bytes = total;
        }
    }
    sitters.Free();
    lookers.Free();
    return r;
}

void CRoomSessionBase::ShowGameWindow(HWND window, bool restore)
{
    if (!window || !IsWindow(window))
        return;
    // SW_SHOW leaves a minimised window minimised, so SW_RESTORE is used for it when the caller
    // asks. A window that is not minimised is just shown and keeps its size.
    ShowWindow(window, restore && IsIconic(window) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(window);
}

uint32_t CRoomSessionBase::SendStartInfo(ENTERED_ROOM* room)
{
    if (!room->gameClient)
        return LR_ROOM_INIT_FAILED;
    uint8_t* blob = nullptr;
    uint32_t bytes = 0;
    uint32_t r = BuildStartInfo(room, &blob, &bytes);
    if (r != LR_OK)
        return r;
    // The game window is brought to the front whether or not the send worked, and the send's
    // result is still what the caller gets.
    r = static_cast<uint32_t>(m_store.SendGameStartInfo(room->gameClient, blob, bytes));
    ShowGameWindow(room->gameWindow, true);
    free(blob);
    return r;
}

// ---- Game-client messages ----

uint32_t CRoomSessionBase::OnGameClientMessage(ENTERED_ROOM* room, uint16_t id, const uint8_t* data,
                                               uint16_t length)
{
    uint32_t result = 0;
    if (id == GM_CLIENT_EXIT || id == GM_CHANNEL_CLOSED) {
        result = 0xFFFFFFFFu;
    } else if (!IsHandedToUi(id)) {
        return 0;
    } else {
        // The call record lies in the room and carries the address of the message data, not a
        // copy. It stays valid because this thread does not return until the answer is in or the
        // wait is given up. RunGameCall reads the words in this same order.
        room->gameCall = ROOM_CALL{1, Word(room), id, length, Word(data)};
        room->gameMessageResult = 0;
        // Must come before the post. The event may still be signalled from its creation or from a
        // late answer, and the wait would then return at once with a result of 0 that nobody gave.
        ResetEvent(room->gameMessageEvent);
        if (!PostLobbyEvent(room->roomWindow, LEK_ROOM_CALL, 0,
                            reinterpret_cast<LPARAM>(&room->gameCall))) {
            result = 0xFFFFFFFFu;
        } else {
            for (;;) {
                // Tested before each slice: the UI thread may be inside a close that waits for
                // this very thread and would not answer. The flag is noticed after 200 ms at the
                // latest, which breaks the mutual wait.
                if (room->linkClosing) {
                    result = 0xFFFFFFFFu;
                    break;
                }
                const DWORD w = WaitForSingleObject(room->gameMessageEvent, 200);
                if (w == WAIT_OBJECT_0) {
                    result = static_cast<uint32_t>(room->gameMessageResult);
                    break;
                }
                if (w != WAIT_TIMEOUT) {
                    result = 0xFFFFFFFFu;
                    break;
                }
            }
        }
    }
    // A failed request or the client's end reaches the UI thread as the
    // client's exit or the channel's end, posted without waiting.
    if (result != 0 && !room->linkClosing) {
        // Nobody waits for this message, so the record is on the heap and RunGameCall deletes it.
        // Any nonzero result except the client's exit is reported as GM_CHANNEL_CLOSED, so one
        // failed request is enough to end the link. If the post fails, the record is deleted here.
        auto* copy = new (std::nothrow) ROOM_CALL{
            1, Word(room),
            id == GM_CLIENT_EXIT ? uint32_t{GM_CLIENT_EXIT} : uint32_t{GM_CHANNEL_CLOSED}, 0, 0};
        if (copy &&
            !PostLobbyEvent(room->roomWindow, LEK_ROOM_CALL, 0, reinterpret_cast<LPARAM>(copy)))
            delete copy;
    }
    return result;
}

// Unpacks a posted call and runs it. The id decides who owns the record: an exit or a channel's
// end comes on the heap and is deleted here, while the other messages use the room's own gameCall,
// which must not be deleted.
uint32_t CRoomSessionBase::RunGameCall(const ROOM_CALL* call)
{
    auto* room = reinterpret_cast<ENTERED_ROOM*>(static_cast<uintptr_t>(call->word1));
    const auto id = static_cast<uint16_t>(call->word2);
    const uint32_t r = OnGameMessage(room, id, reinterpret_cast<const uint8_t*>(call->word4),
                                     static_cast<uint16_t>(call->word3));
    if (id == GM_CLIENT_EXIT || id == GM_CHANNEL_CLOSED)
        delete call;
    return r;
}

// Answers one client message on the UI thread. If the room is closing or has no client, nothing is
// sent and the result is 0, but a client's end still wakes a pending start. For the other messages
// the result is handed to the waiting dispatch thread at the bottom, so a new case must leave the
// switch with break and not return early.
uint32_t CRoomSessionBase::OnGameMessage(ENTERED_ROOM* room, uint16_t id, const uint8_t* data,
                                         uint16_t length)
{
    GAME_LINK_CLIENT* client = room->gameClient;
    uint32_t r = 0;
    const bool ended = id == GM_CLIENT_EXIT || id == GM_CHANNEL_CLOSED;
    if (room->closing || !client) {
        if (ended && StartPending(room))
            SignalStart(room);
    } else {
        switch (id) {
        case GM_CLIENT_HELLO: {
            uint16_t version = 0;
            if (length >= 2)
                memcpy(&version, data, 2);
            // A message shorter than two bytes is treated as version 0. The comparison goes to the
            // client as 0 or -1, while r is only the result of sending, so a mismatch does not by
            // itself end the link here.
            const int32_t value = version == kGameProtocolVersion ? 0 : -1;
            r = static_cast<uint32_t>(m_store.SendHelloReply(client, &value));
            break;
        }
        case GM_GET_SELF: {
            uint32_t window = 0;
            // With fewer than four bytes the window becomes null, and the code that shows the game
            // window later passes over it.
            if (length >= 4)
                memcpy(&window, data, 4);
            room->gameWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(window));
            GAME_START_SELF self;
            BuildStartSelf(room, &self);
            r = static_cast<uint32_t>(m_store.SendSelfReply(client, self));
            break;
        }
        case GM_GET_TABLE_PLAYERS: {
            COUNTED_BLOB blob;
            r = BuildTablePlayers(room, &blob);
            if (r == LR_OK)
                r = static_cast<uint32_t>(m_store.SendTablePlayersReply(client, blob.data));
            blob.Free();
            // Only a failure is reported to the start here. Success is left to the replies that
            // complete the handshake, those to GM_GET_LOOKERS_ON and GM_GET_FRIENDS.
            if (r != 0)
                FinishHandshake(room, -1);
            break;
        }
        case GM_GET_LOOKERS_ON: {
            COUNTED_BLOB blob;
            r = BuildLookersOn(room, &blob);
            if (r == LR_OK)
                r = static_cast<uint32_t>(m_store.SendLookersOnReply(client, blob.data));
            blob.Free();
            // This reply completes the handshake: once it has gone out, the waiting start
            // succeeds. For a client already running the call has no effect.
            FinishHandshake(room, r == 0 ? 0 : -1);
            break;
        }
        case GM_GET_ROOM_FACTS: {
            GAME_ROOM_FACTS facts;
            BuildRoomFacts(room, &facts);
            r = static_cast<uint32_t>(m_store.SendRoomFactsReply(client, facts));
            break;
        }
        case GM_CLIENT_EXIT:
        case GM_CHANNEL_CLOSED:
            // A start that waits fails at once; a linked client's end closes
            // the link (leaving the own place belongs to the room facade).
            if (StartPending(room))
                SignalStart(room);
            else
                CloseGameLinkDirect(room);
            r = 0xFFFFFFFFu;
            break;
        case GM_GET_START_INFO: {
            void* decoded = nullptr;
            if (DecodeGameMessage(id, data, length, &decoded) != 0) {
                r = 0xFFFFFFFFu;
                break;
            }
            uint32_t window = 0;
            // The window handle is the first field of the decoded record and is copied out before
            // the record is freed.
            memcpy(&window, decoded, 4);
            FreeGameMessage(id, decoded);
            room->gameWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(window));
            GAME_START_INFO_EX info;
            memset(&info, 0, sizeof(info));
            BuildStartSelf(room, &info.self);
            BuildRoomFacts(room, &info.facts);
            COUNTED_BLOB sitters, lookers;
            r = BuildTablePlayers(room, &sitters);
            if (r == LR_OK)
                r = BuildLookersOn(room, &lookers);
            if (r == LR_OK) {
                info.tableCount = sitters.count;
                // One element more than needed keeps the array from being empty when the table has
                // no sitters; the count sent is still the real one.
                info.tablePlayers = new (std::nothrow) GAME_TABLE_PLAYER[sitters.count + 1];
                info.lookerCount = lookers.count;
                info.lookers = new (std::nothrow) GAME_PLAYER[lookers.count + 1];
                if (!info.tablePlayers || !info.lookers) {
                    r = LR_NO_MEMORY;
                } else {
                    // Skips the 4-byte count at the head of the blob, since the encoder takes the
                    // count from tableCount. The remaining bytes are exactly count entries, so
                    // they fit the array with one to spare.
                    memcpy(info.tablePlayers, sitters.data + 4, sitters.bytes - 4);
                    memcpy(info.lookers, lookers.data + 4, lookers.bytes - 4);
                    uint8_t* bytes = nullptr;
                    uint16_t n = 0;
                    r = EncodeGameMessage(GM_START_INFO_REPLY, &info, &bytes, &n) == 0
                        ? static_cast<uint32_t>(
                              m_store.SendRaw(client, GM_START_INFO_REPLY, bytes, n))
                        : 0xFFFFFFFFu;
                    delete[] bytes;
                }
                // Reached also when one of the two allocations failed; deleting a null pointer
                // does nothing.
                delete[] info.tablePlayers;
                delete[] info.lookers;
            }
            sitters.Free();
            lookers.Free();
            break;
        }
        case GM_GET_FRIENDS: {
            // The player-list map is the lobby session's; this layer answers
            // with an empty list.
            GAME_ID_LIST list{1, 0, nullptr};
            GAME_FRIENDS_REPLY reply{1, &list};
            uint8_t* bytes = nullptr;
            uint16_t n = 0;
            const int sent = EncodeGameMessage(GM_FRIENDS_REPLY, &reply, &bytes, &n) == 0
                ? m_store.SendRaw(client, GM_FRIENDS_REPLY, bytes, n)
                : -1;
            delete[] bytes;
            // A reply that did not go out does not complete the start.
            FinishHandshake(room, sent == 0 ? 0 : -1);
            // A reply that was not sent is reported through the handshake only. With r at 0 the
            // dispatch thread does not turn it into a closed channel.
            r = 0;
            break;
        }
        case GM_GET_ROOM_NAMES: {
            GAME_ROOM_NAMES names;
            memset(&names, 0, sizeof(names));
            if (room->roomInfo) {
                CopyText(names.room, room->roomInfo->name);
                ServerAndKindNames(room->roomInfo->serverId, names.server, names.kind);
            }
            uint8_t* bytes = nullptr;
            uint16_t n = 0;
            r = EncodeGameMessage(GM_ROOM_NAMES_REPLY, &names, &bytes, &n) == 0
                ? static_cast<uint32_t>(m_store.SendRaw(client, GM_ROOM_NAMES_REPLY, bytes, n))
                : 0xFFFFFFFFu;
            delete[] bytes;
            break;
        }
        default: r = 0; break;
        }
        // If one of these requests could not be answered, a waiting start fails now and does not
        // sit out the whole of kGameStartHandshakeMs.
        if (r != 0 && (id == GM_GET_START_INFO || id == GM_GET_FRIENDS || id == GM_GET_ROOM_NAMES))
            FinishHandshake(room, -1);
    }
    if (!ended) {
        // The result is stored before the event is set, as the dispatch thread reads it as soon as
        // it wakes. A client's end is left out because it was posted without anyone waiting.
        room->gameMessageResult = static_cast<int32_t>(r);
        if (room->gameMessageEvent)
            SetEvent(room->gameMessageEvent);
    }
    return r;
}

void CRoomSessionBase::ServerAndKindNames(uint32_t, char server[32], char kind[32])
{
    // This layer has no names to give, so both strings are left empty and the reply goes out with
    // the room's name alone.
    server[0] = 0;
    kind[0] = 0;
}

// ---- Wait slots ----

int CRoomSessionBase::OnSetEventMonitorPending(uint32_t parameter)
{
    // Here the parameter is the address of the request, and its args field holds the window itself
    // and not a block of words, just as RequestEventMonitor filled it.
    const auto* request = reinterpret_cast<const ROOM_REQUEST*>(static_cast<uintptr_t>(parameter));
    return SendStillWanted(static_cast<HWND>(request->args));
}

int CRoomSessionBase::OnExitRoomPending(uint32_t parameter)
{
    return Ask(parameter);
}
int CRoomSessionBase::OnSetIPRestrictionPending(uint32_t parameter)
{
    return Ask(parameter);
}
int CRoomSessionBase::OnSetPlayerPasswordPending(uint32_t parameter)
{
    return Ask(parameter);
}

int CRoomSessionBase::OnReentryGamePending(uint32_t parameter)
{
    // Asks the window directly, without the test for a live window that Ask relies on: if the
    // window has been destroyed, the send yields 0 and the re-entry is not waited for any longer.
    return SendStillWanted(WindowOf(parameter));
}

// Seat calls run on the UI thread and always keep waiting: they end by
// their own limit or the platform's answer.
int CRoomSessionBase::OnSitdownToTablePending(uint32_t)
{
    return 1;
}
int CRoomSessionBase::OnStandupFromTablePending(uint32_t)
{
    return 1;
}
int CRoomSessionBase::OnPreparedBySitdownPending(uint32_t)
{
    return 1;
}
int CRoomSessionBase::OnCancelPreparedPending(uint32_t)
{
    return 1;
}
int CRoomSessionBase::OnEnterLookonPending(uint32_t)
{
    return 1;
}
int CRoomSessionBase::OnExitLookonPending(uint32_t)
{
    return 1;
}
int CRoomSessionBase::OnLeaveTablePending(uint32_t)
{
    return 1;
}
int CRoomSessionBase::OnSwitchTablePending(uint32_t)
{
    return 1;
}
