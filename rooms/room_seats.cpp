// The room window's seats and player actions: sitting down, looking on,
// leaving the own seat and starting the game client, the seat menu and the
// requests the player list sends. Every step runs on the UI thread while
// the room session's calls pump messages, so room events may change the
// records during a call: the own record is looked up again after each call
// and box, and a step whose room went (WM_ROOM_LEAVE, detached) calls
// nothing more.
#include "rooms/room_wnd.h"

#include "core/base/result_codes.h"
#include "core/room/room_store.h"
#include "rooms/player_list.h"
#include "shell/notices.h"
#include "shell/lobby_message.h"
#include "shell/window_messages.h"

#include <string.h>

namespace {

// The sit-down part of the room's rule record (48 bytes, packed).
constexpr size_t kRuleFlags = 4;
// The offsets follow ROOM_RULE's packed layout: the 4-byte score at 20 puts the minimum beans at
// 24, and the 8-byte enter maximum at 32 puts the sit-down maximum at 40. A change to that record
// must be repeated here.
constexpr size_t kRuleSitMinScore = 20;
constexpr size_t kRuleSitMinBeans = 24;
constexpr size_t kRuleSitMaxBeans = 40;
// These three bits equal RULE_SIT_MIN_SCORE, RULE_SIT_MIN_BEANS and RULE_SIT_MAX_BEANS (4, 8 and
// 32) of the rule record.
constexpr uint32_t kRuleSitMinScoreFlag = 4;
constexpr uint32_t kRuleSitMinBeansFlag = 8;
constexpr uint32_t kRuleSitMaxBeansFlag = 0x20;

// Copies the field out byte by byte, so neither the record nor the field needs to be aligned. The
// rule must not be null, and offset plus sizeof(T) must stay within the 48 bytes.
template <typename T>
T RuleField(const ROOM_RULE* rule, size_t offset)
{
    T value;
    memcpy(&value, reinterpret_cast<const unsigned char*>(rule) + offset, sizeof value);
    return value;
}

// The user type of an administrator in the login information.
constexpr uint32_t kAdministrator = 2;

// PLAYER_ALTERNATE is a bit laid over the seat state, so it is masked off before the state is
// compared with a plain PLAYER_* value. The reference must not be null.
uint32_t SeatState(const ROOM_PLAYER_REF* ref)
{
    return ref->state & ~static_cast<uint32_t>(PLAYER_ALTERNATE);
}

// Both ends of the range count. The callers pass PLAYER_SEATED to PLAYER_READY, so the test
// depends on the numeric order of those constants.
bool SeatStateIn(uint32_t state, uint32_t low, uint32_t high)
{
    uint32_t seat = state & ~static_cast<uint32_t>(PLAYER_ALTERNATE);
    return seat >= low && seat <= high;
}

// The message parameter is the address of a 64-bit id, not the id itself, which would not fit a
// 32-bit LPARAM. The sender must therefore keep the id alive until the handler returns: send such
// a message, do not post it. A zero parameter gives id 0.
uint64_t IdParam(LPARAM lParam)
{
    uint64_t id = 0;
    if (lParam)
        memcpy(&id, reinterpret_cast<const void*>(lParam), sizeof id);
    return id;
}

}  // namespace

// Tells whether the user's present place forbids a move to this seat. The alternate bit or a
// running game forbids every seat, while looking on forbids only the seat already watched, so a
// watcher may switch to another one. A user who is merely seated or ready is not busy.
bool CLobbyRoomWnd::IsOwnPlayerBusy(const ROOM_PLAYER_REF* own, const CGameSeat* seat) const
{
    if (!own)
        return false;
    if (own->state & PLAYER_ALTERNATE)
        return true;
    if (own->state == PLAYER_PLAYING)
        return true;
    return own->state == PLAYER_LOOKING_ON && own->seat == seat;
}

// Passes the user's own state on to the player list, which shows it apart from the seat records.
// Without a list window there is nothing to update.
void CLobbyRoomWnd::Mirror(uint32_t status, int table)
{
    CLobbyPlayerList& list = m_rightPane.GetPlayerList();
    if (list.IsWindow())
        list.SetOwnState(status, table);
}

// After a leave that succeeded: the user stands, his seat and frame go.
void CLobbyRoomWnd::ClearOwnPlace(ROOM_PLAYER_REF* own, bool clearButton)
{
    // A null record or one without a seat has nothing to clear, so callers may pass the result of
    // OwnRef() directly.
    if (!own || !own->seat)
        return;
    CGameSeat* seat = own->seat;
    CGameTable* table = seat->GetTable();
    // The seat is emptied only for a seated or ready user. While he looks on, his record points at
    // a seat that holds the watched player, and that player must stay.
    if (SeatStateIn(own->state, PLAYER_SEATED, PLAYER_READY) && seat->GetPlayer() == own)
        seat->SetPlayer(nullptr);
    if (clearButton)
        table->m_buttonFlag = 0;
    table->m_frameFlag = 0;
    Redraw(table);
    Mirror(PS_NONE, table->GetIndex());
    own->seat = nullptr;
    own->state = PLAYER_STANDING;
}

// Shows a text and returns the box's answer. With no text, or once the room is gone, it returns
// IDOK without a box, so a caller that tests for IDCANCEL sees only a real answer.
int CLobbyRoomWnd::Notice(const char* text)
{
    if (Gone() || !text || !*text)
        return IDOK;
    return m_platform->ShowNotice(*this, text);
}

// IDOK with the password typed, else what the box answered.
int CLobbyRoomWnd::AskPassword(CGameTable* table, const ROOM_PLAYER_REF* own, bool* given,
                               std::string* password)
{
    *given = false;
    // No password is needed at an unmarked table or at the table where the user already has his
    // place. IDOK with given still false then makes the caller pass a null password. The own
    // record must not be null here.
    if (!table->m_iconFlag || (own->seat && own->seat->GetTable() == table))
        return IDOK;
    int result = m_platform->RunPasswordBox(*this, password);
    if (result == IDOK && !Gone())
        *given = true;
    // The room may have gone while the box ran. That overrides even an IDOK, so the caller stops
    // before it uses the password.
    return Gone() ? IDABORT : result;
}

// Decides by who holds the seat: an empty one leads to SitDown, another player's to LookOn, and
// the user's own makes him leave the table. Returns -1 for no seat, 1 when no move is allowed, 3
// when the leave fails, and otherwise 0 or the result of the method called.
int CLobbyRoomWnd::OnSeatChosen(CGameSeat* seat)
{
    if (!seat)
        return -1;
    CStep step(this);
    ROOM_PLAYER_REF* own = OwnRef();
    if (!own || Gone() || IsOwnPlayerBusy(own, seat))
        return 1;
    ROOM_PLAYER_REF* player = seat->GetPlayer();
    if (!player)
        return SitDown(seat);
    if (player != own)
        return LookOn(seat);
    // The user's own seat: he leaves the table.
    if (m_platform->LeaveTable(m_enteredRoom) != 0)
        return 3;
    own = OwnRef();
    CGameTable* table = seat->GetTable();
    // If the own record has vanished, own is null and equals the seat's player only when the seat
    // is already empty, so no other player is removed.
    if (seat->GetPlayer() == own)
        seat->SetPlayer(nullptr);
    if (m_tables.GetDisplayInfo().roomMode == 1)
        table->m_buttonFlag = 0;
    table->m_frameFlag = 0;
    Redraw(table);
    Mirror(PS_NONE, table->GetIndex());
    if (!Gone())
        m_platform->StopGameClient(m_enteredRoom);
    if (own) {
        own->seat = nullptr;
        own->state = PLAYER_STANDING;
    }
    return 0;
}

// Gives the text for a refused sit-down. It stays empty for codes the user is not told about, and
// SitDown then shows no box.
CString CLobbyRoomWnd::SitDownFailureText(uint32_t code) const
{
    CString text;
    if (code == LR_ROOM_PASSWORD || code == LR_IP_RESTRICTED)
        return CString(GetResultText(code).c_str());
    if (code != LR_NOT_ENOUGH_BEANS_OR_SCORE)
        return text;
    const ROOM_RULE* rule = m_roomRule;
    // Without a rule record, or with rule id 0, there are no limits to quote, so the general text
    // of the code is used.
    if (!rule || RuleField<uint32_t>(rule, 0) == 0)
        return CString(GetResultText(code).c_str());
    const uint32_t flags = RuleField<uint32_t>(rule, kRuleFlags);
    const bool minBeans = (flags & kRuleSitMinBeansFlag) != 0;
    const bool maxBeans = (flags & kRuleSitMaxBeansFlag) != 0;
    // Only one message is built, and the score limit comes first: flags 12 (4 + 8) name the score
    // alone, while flags 40 (8 + 32) name both bean limits. If none of the three bits is set, the
    // text stays empty.
    if (flags & kRuleSitMinScoreFlag)
        text.Format("本房间坐下的最低积分是%d。", RuleField<int32_t>(rule, kRuleSitMinScore));
    else if (minBeans && maxBeans)
        text.Format("本房间坐下的最低欢乐豆是%I64d，最高欢乐豆是%I64d。",
                    RuleField<int64_t>(rule, kRuleSitMinBeans), RuleField<int64_t>(rule, kRuleSitMaxBeans));
    else if (minBeans)
        text.Format("本房间坐下的最低欢乐豆是%I64d。", RuleField<int64_t>(rule, kRuleSitMinBeans));
    else if (maxBeans)
        text.Format("本房间坐下的最高欢乐豆是%I64d。", RuleField<int64_t>(rule, kRuleSitMaxBeans));
    return text;
}

// Takes a free seat: password, leaving a watched table, the platform's request, then the local
// records, and at last the game client. Returns 1 when a check or the password box stops it, 3
// when a call fails or a record is gone, and 2 when the user cancels the failure notice. After
// success it returns 0 or LaunchOrShowGame's result.
int CLobbyRoomWnd::SitDown(CGameSeat* seat)
{
    if (!seat)
        return 1;
    CStep step(this);
    ROOM_PLAYER_REF* own = OwnRef();
    CGameTable* table = seat->GetTable();
    // A seat can be taken only while the table's play state is 0; LookOn requires the opposite.
    if (!own || Gone() || table->GetPlayState() != 0)
        return 1;
    bool given = false;
    std::string password;
    if (AskPassword(table, own, &given, &password) != IDOK)
        return 1;
    own = OwnRef();
    if (!own)
        return 1;
    // A watcher has to leave his table before he asks for a seat. A user who is already seated
    // keeps his old seat until the new one is granted, so a refusal does not cost him his place.
    if (own->state == PLAYER_LOOKING_ON) {
        if (m_platform->LeaveTable(m_enteredRoom) != 0)
            return 3;
        ClearOwnPlace(OwnRef(), false);
        own = OwnRef();
        if (Gone() || !own)
            return 3;
    }
    char buffer[100] = {};
    // At most 99 bytes are copied into the zeroed buffer, which keeps the last byte as terminator.
    // A password of 120 bytes is cut to 99.
    if (given)
        strncpy(buffer, password.c_str(), sizeof buffer - 1);
    const uint32_t result =
        m_platform->SitDown(m_enteredRoom, static_cast<uint32_t>(table->GetIndex()),
                            static_cast<uint32_t>(seat->GetSeatNumber()), given ? buffer : nullptr);
    // Wipes the copy on the stack once the call is done. SecureZeroMemory is not dropped by the
    // optimizer, as a plain memset of a buffer that is not read again could be.
    SecureZeroMemory(buffer, sizeof buffer);
    own = OwnRef();
    if (result != 0) {
        CString text = SitDownFailureText(result);
        if (text.IsEmpty())
            return 3;
        return Notice(text) == IDCANCEL ? 2 : 3;
    }
    if (!own)
        return 3;
    const bool buttonMode = m_tables.GetDisplayInfo().roomMode == 1;
    // The old place is cleared only now that the new one is granted, and before own->seat is
    // overwritten, since that is the only pointer to it here.
    if (CGameSeat* old = own->seat) {
        CGameTable* oldTable = old->GetTable();
        if (SeatStateIn(own->state, PLAYER_SEATED, PLAYER_READY) && old->GetPlayer() == own)
            old->SetPlayer(nullptr);
        // A move within one table keeps its frame and the list row: going from seat 0 to seat 2 of
        // table 5 empties seat 0 and leaves the table marked as the user's.
        if (oldTable != table) {
            oldTable->m_frameFlag = 0;
            if (buttonMode)
                oldTable->m_buttonFlag = 0;
            Redraw(oldTable);
            Mirror(PS_NONE, oldTable->GetIndex());
        }
    }
    own->state = PLAYER_SEATED;
    // The record and the seat must point at each other before LaunchOrShowGame runs, because it
    // finds the table through own->seat.
    own->seat = seat;
    seat->SetPlayer(own);
    table->m_frameFlag = 1;
    Mirror(PS_SEATED, table->GetIndex());
    // The seat was granted although the room went meanwhile, so the records stay filled in but no
    // client is started.
    if (Gone()) {
        Redraw(table);
        return 0;
    }
    if (buttonMode && !m_platform->IsLinked(m_enteredRoom)) {
        // The user starts the game with the table's button.
        table->m_buttonFlag = 1;
        Redraw(table);
        return 0;
    }
    Redraw(table);
    return LaunchOrShowGame();
}

// Watches the player on a seat of a table in play. Returns 0 when the look-on stands, 1 when it
// cannot begin, 2 when the password box or the client's start ends it, and 3 when the platform
// refuses or the room or the own record is gone.
int CLobbyRoomWnd::LookOn(CGameSeat* seat)
{
    if (!seat)
        return 1;
    CStep step(this);
    ROOM_PLAYER_REF* own = OwnRef();
    CGameTable* table = seat->GetTable();
    if (!own || Gone() || table->GetPlayState() == 0)
        return 1;
    // The middle of the table area, in screen coordinates, places the look-on box later. Without
    // that window the rectangle stays zero and so does the point; edges at 100 and 700 give x =
    // 400.
    RECT area = {};
    if (m_leftPane.GetTableArea().IsWindow())
        ::GetWindowRect(m_leftPane.GetTableArea().m_hWnd, &area);
    const int x = (area.left + area.right) / 2;
    const int y = (area.top + area.bottom) / 2;
    bool given = false;
    std::string password;
    const bool administrator = m_userInfo && m_userInfo->userType == kAdministrator;
    // An administrator is not asked: the test stops at its first half, given stays false, and a
    // null password is sent.
    if (!administrator && AskPassword(table, own, &given, &password) != IDOK)
        return 2;
    // The game may have ended or the player left while the password box was open. There is then
    // nothing to watch, and the step ends quietly with 0.
    if (!seat->GetPlayer() || table->GetPlayState() == 0)
        return 0;
    own = OwnRef();
    if (!own)
        return 1;
    // Unlike SitDown, this leaves any seat the user holds, seated or watching, before the request,
    // so a refused look-on leaves him standing.
    if (own->seat) {
        if (m_platform->LeaveTable(m_enteredRoom) != 0)
            return 3;
        ClearOwnPlace(OwnRef(), m_tables.GetDisplayInfo().roomMode == 1);
        if (Gone())
            return 3;
    }
    char buffer[100] = {};
    if (given)
        strncpy(buffer, password.c_str(), sizeof buffer - 1);
    const uint32_t result =
        m_platform->LookOn(m_enteredRoom, static_cast<uint32_t>(table->GetIndex()),
                           static_cast<uint32_t>(seat->GetSeatNumber()), given ? buffer : nullptr);
    SecureZeroMemory(buffer, sizeof buffer);
    own = OwnRef();
    if (result == 0) {
        if (!own)
            return 3;
        // Only the user's record points at the seat. The seat keeps its own player, which is why
        // SetPlayer is not called here.
        own->seat = seat;
        own->state = PLAYER_LOOKING_ON;
        table->m_frameFlag = 1;
        Mirror(PS_LOOKING, table->GetIndex());
        Redraw(table);
        if (Gone())
            return 0;
        if (!m_platform->IsLinked(m_enteredRoom)) {
            int box = m_platform->RunLookOnBox(*this, x, y);
            if (box == IDOK)
                return 0;
            // IDABORT means the room is going away, so nothing is undone. For other answers the
            // local records are reset only if the platform confirms the leave; otherwise they
            // still show him at the table.
            if (box != IDABORT && !Gone() && m_platform->LeaveTable(m_enteredRoom) == 0) {
                Mirror(PS_NONE, table->GetIndex());
                table->m_frameFlag = 0;
                Redraw(table);
                if ((own = OwnRef()) != nullptr) {
                    own->seat = nullptr;
                    own->state = PLAYER_STANDING;
                }
            }
            return 2;
        }
        if (m_platform->SendGameStartInfo(m_enteredRoom) == 0)
            return 0;
        // The linked client did not take the table: the look-on is undone.
        if (!Gone() && m_platform->LeaveTable(m_enteredRoom) == 0) {
            table->m_frameFlag = 0;
            Redraw(table);
            Mirror(PS_NONE, table->GetIndex());
            if ((own = OwnRef()) != nullptr) {
                own->seat = nullptr;
                own->state = PLAYER_STANDING;
            }
        }
        return 2;
    }
    if (!Gone() && m_platform->IsLinked(m_enteredRoom))
        m_platform->StopGameClient(m_enteredRoom);
    CString text;
    if (result == LR_ROOM_PASSWORD || result == LR_NOT_ENOUGH_BEANS_OR_SCORE || result == LR_LOOKON_CLOSED)
        text = GetResultText(result).c_str();
    else if (result == LR_CODE_4135)
        text = "旁观人数已满，请稍后再试。";
    // For a code without a text the string is empty, and Notice returns without showing a box.
    Notice(text);
    return 3;
}

// Brings the game client to the seat the user has just taken: a box starts it when none is linked,
// and a linked one is sent the new table. If the start fails, the table is left again. Returns 0
// on success, 1 without a usable own seat, 2 on failure.
int CLobbyRoomWnd::LaunchOrShowGame()
{
    CStep step(this);
    ROOM_PLAYER_REF* own = OwnRef();
    if (!own || !own->seat || (own->state & PLAYER_ALTERNATE) || Gone())
        return 1;
    CGameSeat* seat = own->seat;
    CGameTable* table = seat->GetTable();
    const bool buttonMode = m_tables.GetDisplayInfo().roomMode == 1;
    // Leaves the table again after a start that did not come about.
    auto undo = [&]() {
        if (buttonMode)
            table->m_buttonFlag = 0;
        table->m_frameFlag = 0;
        ROOM_PLAYER_REF* now = OwnRef();
        // The seat is emptied only if it still holds the user, because room events may have given
        // it to someone else while the start was under way.
        if (seat->GetPlayer() == now)
            seat->SetPlayer(nullptr);
        Redraw(table);
        Mirror(PS_NONE, table->GetIndex());
        if (now) {
            now->seat = nullptr;
            now->state = PLAYER_STANDING;
        }
    };
    if (!m_platform->IsLinked(m_enteredRoom)) {
        int box = m_platform->RunSitDownBox(*this, m_leftPane.GetTableArea().m_hWnd);
        if (box == IDABORT || Gone())
            return 2;
        if (box != IDOK) {
            if (m_platform->LeaveTable(m_enteredRoom) == 0)
                undo();
            Notice("启动客户端失败!");
            return 2;
        }
    } else if (m_platform->SendGameStartInfo(m_enteredRoom) != 0) {
        if (!Gone() && m_platform->LeaveTable(m_enteredRoom) == 0) {
            undo();
            if (!Gone())
                m_platform->StopGameClient(m_enteredRoom);
        }
        return 2;
    }
    // Once the client is started the table's button has done its work and is taken away.
    if (buttonMode) {
        table->m_buttonFlag = 0;
        Redraw(table);
    }
    // A client that got ready while its box ran keeps the row ready.
    const ROOM_PLAYER_REF* now = OwnRef();
    Mirror(now && SeatState(now) == PLAYER_READY ? PS_READY : PS_SEATED, table->GetIndex());
    return 0;
}

// ---------------------------------------------------------------------------
// Player actions

HMENU CLobbyRoomWnd::BuildSeatMenu(const ROOM_PLAYER_REF& target) const
{
    // The ids 1 to 9 of the items are the cases of RunPlayerCommand, so both must change together.
    // The caller owns the menu and destroys it.
    HMENU menu = ::CreatePopupMenu();
    if (!menu)
        return nullptr;
    const ROOM_PLAYER_REF* own = OwnRef();
    // An own id of 0 is not yet known and matches nobody, so no item is greyed by mistake.
    const bool self = m_ownId != 0 && target.playerId == m_ownId;
    const bool targetPlays = SeatState(&target) == PLAYER_PLAYING;
    const uint32_t ownState = own ? SeatState(own) : PLAYER_STANDING;
    // Only a user who is seated or ready can invite, and only a player who is not in a game can be
    // invited.
    const bool inviteGrey = targetPlays || (ownState != PLAYER_SEATED && ownState != PLAYER_READY);
    ::AppendMenuA(menu, MF_STRING | (self ? MF_GRAYED : 0), 1, "呼叫");
    ::AppendMenuA(menu, MF_STRING | (inviteGrey || self ? MF_GRAYED : 0), 2, "邀请");
    // At most one of the two items appears: look on when the target plays, join otherwise. Neither
    // is offered for the user himself or when his present place forbids the move.
    if (!self && !IsOwnPlayerBusy(own, target.seat)) {
        if (targetPlays)
            ::AppendMenuA(menu, MF_STRING, 8, "进入旁观");
        else
            ::AppendMenuA(menu, MF_STRING, 9, "加入游戏");
    }
    ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    const CLobbyPlayerList& list = const_cast<CLobbyRoomWnd*>(this)->m_rightPane.GetPlayerList();
    if (list.IsWindow() && list.IsFriend(target.playerId)) {
        ::AppendMenuA(menu, MF_STRING, 5, "删除好友");
    } else {
        // Without a frame the number of friends is unknown and the item is not greyed for a full
        // list.
        const bool full = m_frame && m_frame->GetFriendCount() >= kFriendLimit;
        ::AppendMenuA(menu, MF_STRING | (full || self ? MF_GRAYED : 0), 4, "加为好友");
    }
    ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuA(menu, MF_STRING, 7, "复制用户名");
    ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuA(menu, MF_STRING, 3, "详细信息");
    // Bit 0 of the user's rights decides whether the kick item and its separator are added.
    if (m_frame && (m_frame->GetUserRights() & 1)) {
        ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        ::AppendMenuA(menu, MF_STRING | (self ? MF_GRAYED : 0), 6, "踢出房间");
    }
    return menu;
}

// Shows the menu for the player on a seat and feeds the chosen command back through WM_COMMAND. An
// empty seat only has its tip hidden.
void CLobbyRoomWnd::OpenSeatMenu(CGameSeat* seat)
{
    if (!seat)
        return;
    CStep step(this);
    seat->m_tipShown = 0;
    HideTip();
    ROOM_PLAYER_REF* target = seat->GetPlayer();
    if (!target || Gone())
        return;
    // Id and name are copied before the menu opens, because the player's record may change or
    // vanish while it is up.
    m_selectedId = target->playerId;
    m_selectedName = target->name;
    HMENU menu = BuildSeatMenu(*target);
    if (!menu)
        return;
    POINT point = {seat->m_menuPoint.x, seat->m_menuPoint.y};
    UINT command = m_platform->TrackMenu(*this, menu, point);
    ::DestroyMenu(menu);
    // The command is sent rather than posted, so RunPlayerCommand has finished when this returns.
    // A command of 0 means nothing was chosen.
    if (command && !Gone())
        SendMessage(WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

BOOL CLobbyRoomWnd::OnCommand(WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    const UINT id = LOWORD(wParam);
    // A nonzero lParam marks a message from a control, so such ids and those outside 1 to 9 go to
    // the base class.
    if (lParam != 0 || id < 1 || id > 9)
        return CWnd::OnCommand(wParam, lParam, result);
    RunPlayerCommand(id);
    result = 0;
    return TRUE;
}

void CLobbyRoomWnd::RunPlayerCommand(UINT id)
{
    CStep step(this);
    // The id is taken over and the member cleared, so each choice in the menu serves one command.
    // The handlers get the address of this local, which lives until their synchronous calls
    // return.
    uint64_t target = m_selectedId;
    m_selectedId = 0;
    if (Gone())
        return;
    LPARAM param = reinterpret_cast<LPARAM>(&target);
    switch (id) {
    case 1: OnPlayerCall(0, param); break;
    case 2: OnPlayerInvite(0, param); break;
    case 3: OnPlayerShowInfo(0, param); break;
    case 4: {
        HWND friends = m_frame ? m_frame->GetFriendWnd() : nullptr;
        FRIEND_REQUEST add = {m_enteredRoom, 1, 0, 0, &target};
        if (friends)
            ::SendMessageA(friends, WM_FRIEND_ADD, 0, reinterpret_cast<LPARAM>(&add));
        break;
    }
    case 5: {
        HWND friends = m_frame ? m_frame->GetFriendWnd() : nullptr;
        if (friends)
            ::SendMessageA(friends, WM_FRIEND_REMOVE, 1, reinterpret_cast<LPARAM>(&target));
        break;
    }
    case 6: OnPlayerKick(0, param); break;
    case 7: {
        std::string name;
        name.swap(m_selectedName);
        CopyName(name);
        break;
    }
    case 8: LookOnPlayerTable(target); break;
    case 9: JoinPlayerTable(target); break;
    default: break;
    }
}

// Puts the name on the clipboard as ANSI text. The clipboard is emptied before the memory is
// requested, so a failed allocation leaves it empty.
void CLobbyRoomWnd::CopyName(const std::string& name)
{
    if (!::OpenClipboard(nullptr))
        return;
    ::EmptyClipboard();
    // CF_TEXT needs the closing zero byte, so a name of 3 bytes takes 4, and SetClipboardData
    // needs a movable block.
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, name.size() + 1);
    void* bytes = block ? ::GlobalLock(block) : nullptr;
    if (!bytes) {
        if (block)
            ::GlobalFree(block);
        ::CloseClipboard();
        return;
    }
    memcpy(bytes, name.c_str(), name.size() + 1);
    ::GlobalUnlock(block);
    // The clipboard owns the block only once it took it.
    if (!::SetClipboardData(CF_TEXT, block))
        ::GlobalFree(block);
    ::CloseClipboard();
}

// Seats the user at the first seat FindFreeSeat offers at that player's table. SitDown repeats the
// checks on the table, so one already in play is refused there.
void CLobbyRoomWnd::JoinPlayerTable(uint64_t id)
{
    CStep step(this);
    ROOM_PLAYER_REF* target = FindPlayerRef(id);
    if (!target || !target->seat || Gone())
        return;
    if (IsOwnPlayerBusy(OwnRef(), target->seat))
        return;
    CGameSeat* free = target->seat->GetTable()->FindFreeSeat();
    if (free)
        SitDown(free);
}

void CLobbyRoomWnd::LookOnPlayerTable(uint64_t id)
{
    CStep step(this);
    PLAYER_INFO info = {};
    // The place comes from the platform's current record of the player, not from a seat pointer
    // held by the window.
    if (Gone() || !m_platform->FindPlayer(m_enteredRoom, id, &info))
        return;
    // kNoPlace marks a player without a table or seat, and it has to be caught before the numbers
    // are cast to int for the lookups.
    if (info.table == kNoPlace || info.seat == kNoPlace)
        return;
    CGameTable* table = FindTable(static_cast<int>(info.table));
    CGameSeat* seat = table ? table->FindSeat(static_cast<int>(info.seat)) : nullptr;
    if (!seat || IsOwnPlayerBusy(OwnRef(), seat))
        return;
    LookOn(seat);
}

LRESULT CLobbyRoomWnd::OnPlayerCall(WPARAM, LPARAM lParam)
{
    if (lParam && !Gone())
        m_platform->CallPlayer(m_enteredRoom, IdParam(lParam));
    return 0;
}

LRESULT CLobbyRoomWnd::OnPlayerInvite(WPARAM, LPARAM lParam)
{
    if (lParam && !Gone())
        m_platform->InvitePlayer(m_enteredRoom, IdParam(lParam));
    return 0;
}

// Deletes the finished popup if it is in m_popups; a pointer not found there is left alone.
LRESULT CLobbyRoomWnd::OnPopupDone(WPARAM, LPARAM lParam)
{
    auto* done = reinterpret_cast<CWnd*>(lParam);
    if (!done)
        return 0;
    // The handle is read before the loop, because the loop may delete the object that done points
    // to.
    HWND window = done->m_hWnd;
    for (auto it = m_popups.begin(); it != m_popups.end();) {
        CHint2Dlg* popup = *it;
        // A null handle is not compared, or every popup without a window would match and be
        // deleted.
        if (popup == done || (window && popup->m_hWnd == window)) {
            it = m_popups.erase(it);
            delete popup;
        } else {
            ++it;
        }
    }
    return 0;
}

// The player list shows what its row of the player holds.
LRESULT CLobbyRoomWnd::OnPlayerShowInfo(WPARAM, LPARAM lParam)
{
    CLobbyPlayerList& list = m_rightPane.GetPlayerList();
    if (lParam && list.IsWindow())
        list.ShowPlayInfo(IdParam(lParam));
    return 0;
}

LRESULT CLobbyRoomWnd::OnPlayerKick(WPARAM, LPARAM lParam)
{
    if (!lParam || Gone())
        return 0;
    CStep step(this);
    uint32_t result = m_platform->KickPlayer(m_enteredRoom, IdParam(lParam));
    if (result != 0 && !Gone())
        ShowLobbyMessage(m_hWnd, {"踢人失败。", result, MB_ICONINFORMATION, kLobbyCaption});
    return 0;
}

LRESULT CLobbyRoomWnd::OnFriendAdd(WPARAM wParam, LPARAM lParam)
{
    HWND friends = m_frame ? m_frame->GetFriendWnd() : nullptr;
    if (!lParam || !friends)
        return 0;
    // The room is filled in here, in the sender's own record, before the request goes on to the
    // friend window.
    reinterpret_cast<FRIEND_REQUEST*>(lParam)->room = m_enteredRoom;
    return ::SendMessageA(friends, WM_FRIEND_ADD, wParam, lParam);
}

LRESULT CLobbyRoomWnd::OnPlayerLookOn(WPARAM, LPARAM lParam)
{
    if (lParam)
        LookOnPlayerTable(IdParam(lParam));
    return 0;
}

LRESULT CLobbyRoomWnd::OnPlayerJoin(WPARAM, LPARAM lParam)
{
    if (lParam)
        JoinPlayerTable(IdParam(lParam));
    return 0;
}
