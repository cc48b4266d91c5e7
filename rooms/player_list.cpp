/*
 * Keeps a room's player list in step with the room's events and turns menu choices into messages
 * for other windows. A snapshot fills the list; later events find a row by player id, change the
 * record the control holds and then refresh what the row shows. Arrivals, departures, calls,
 * invitations and kicks can also write a marked-up line to the chat, using prefixes that ApplySkin
 * reads from the skin. The context menu remembers its player by id, and the chosen command looks
 * the row up again. Messages to the room window go out only once its handle is known.
 */
#include "rooms/player_list.h"

#include "core/base/program_folder.h"
#include "core/platform/lobby_events.h"
#include "core/room/room_events.h"
#include "core/room/room_store.h"
#include "shell/controls/skin_images.h"
#include "shell/player_pictures.h"
#include "shell/skin_engine.h"
#include "shell/window_messages.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// The lead byte range of the two-byte Chinese code page (GBK); such a byte and the next one form
// one character.
bool IsLeadByte(unsigned char c)
{
    return c >= 0x81 && c <= 0xFE;
}

// The wire value for no place becomes -1, which the rest of the list tests for as a negative
// index.
int32_t PlaceIndex(uint32_t value)
{
    return value == kNoPlace ? -1 : static_cast<int32_t>(value);
}

// Tables count from 0 inside and from 1 on screen: index 4 reads "5", and -1 gives an empty text.
// The game start and end events compare rows by this same text, so both must be made here.
std::string TableText(int table)
{
    return table < 0 ? std::string() : std::to_string(table + 1);
}

// Only ASCII letters change, whatever the locale, so bytes of Chinese text in a value would pass
// through untouched.
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The skin's prefix tag with parentheses in place of angle brackets.
CString Bracketed(std::string value)
{
    // The skin writes its tags with parentheses, and the chat needs real markup: "(b)" becomes
    // "<b>".
    for (char& c : value) {
        if (c == '(')
            c = '<';
        else if (c == ')')
            c = '>';
    }
    return CString(value.c_str());
}

// Serves both the resource text and the attribute calls, which share one signature. A missing
// engine function or a failed call gives an empty string, so callers need no check of their own.
std::string EngineText(PFN_SkinEngineGetResourceText get, void* handle, const char* key,
                       bool* found = nullptr)
{
    std::vector<char> buffer(8192, '\0');
    SKIN_TEXT text = {buffer.data(), static_cast<uint32_t>(buffer.size())};
    BOOL ok = get ? get(handle, key, &text) : FALSE;
    if (found)
        *found = ok != FALSE;
    // Ends the text inside the buffer even if the engine filled all of it; at most 8191 characters
    // come back.
    buffer.back() = '\0';
    return ok ? std::string(buffer.data()) : std::string();
}

}  // namespace

// Makes a player's name fit to stand inside chat markup, so that its characters are shown and not
// read as tags: "a<b" becomes "a&lt;b". Two-byte characters are copied as pairs, and a null name
// gives an empty string.
std::string EscapeMarkupName(const char* name, size_t capacity)
{
    std::string out;
    if (!name)
        return out;
    // The name comes from a fixed-size field, so the search for its end stops at the capacity when
    // there is no terminator.
    size_t length = strnlen(name, capacity);
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (IsLeadByte(c)) {
            if (i + 1 >= length)
                break;  // a lone lead byte would join the next character
            out += name[i];
            out += name[++i];
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '&') {
            out += "&amp;";
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Turns a player record from the room into the control's row record. The row is cleared first, so
// fields not set here are zero. Each text is copied at the size of the row's field and then ended
// by force, because the source may fill its field without a terminator.
void CLobbyPlayerList::FillRow(const PLAYER_INFO& p, CPlayerListPlayerInfo& row)
{
    memset(&row, 0, sizeof row);
    row.id = p.userId;
    row.secondId = p.secondId;
    memcpy(row.name, p.name, sizeof row.name);
    row.name[sizeof row.name - 1] = '\0';
    memcpy(row.secondName, p.secondName, sizeof row.secondName);
    row.secondName[sizeof row.secondName - 1] = '\0';
    row.u1 = p.flag1;
    row.u2 = p.level;
    memcpy(row.levelText, p.levelTitle, sizeof row.levelText);
    row.levelText[sizeof row.levelText - 1] = '\0';
    row.u3 = p.value2;
    row.u4 = static_cast<uint32_t>(p.score);
    row.amount = p.beans;
    memcpy(row.games, p.counters, sizeof row.games);
    row.status = p.state;
    // Table and seat are stored as signed indexes, with -1 for a player who has none.
    row.table = PlaceIndex(p.table);
    row.u5 = p.value1;
    row.u6 = p.flag2;
    row.seat = PlaceIndex(p.seat);
    row.last = p.value3;
}

FX_BEGIN_MESSAGE_MAP(CLobbyPlayerList, CPlayerListCtrl)
FX_ON_WM_CREATE(OnCreate)
FX_ON_WM_DESTROY(OnDestroy)
FX_ON_MESSAGE(SKIN_LCM_REFLECTNOTIFY, OnReflectNotify)
FX_END_MESSAGE_MAP()

int CLobbyPlayerList::OnCreate(LPCREATESTRUCTA)
{
    // The base class must set up the control before anything below uses it; returning -1 makes the
    // window's creation fail.
    if (Default() == -1)
        return -1;
    CSkinChangeListener::Attach(&g_skinListeners);
    // The picture functions are called while the list lives, so the
    // library stays loaded until the list goes.
    m_profileLibrary = LoadPlayerPictureLibrary();
    if (m_profileLibrary)
        SetPictureFunctions(
            reinterpret_cast<PFN_PlayerPicture>(
                reinterpret_cast<void*>(::GetProcAddress(m_profileLibrary, "GetPlayerSysProfile"))),
            reinterpret_cast<PFN_PlayerPicture>(
                reinterpret_cast<void*>(::GetProcAddress(m_profileLibrary, "GetPlayerSysHeadIco"))));
    HMODULE pictures = ::LoadLibraryA((ProgramFolder() + "common\\Pendrake.dll").c_str());
    if (!pictures)
        return -1;
    typedef HICON(WINAPI * StateIcon)(uint32_t);
    StateIcon stateIcon = reinterpret_cast<StateIcon>(
        reinterpret_cast<void*>(::GetProcAddress(pictures, "GetPlayerStateIco")));
    m_stateImages = ImageList_Create(16, 16, ILC_MASK | ILC_COLOR8, 4, 0);
    if (m_stateImages && stateIcon) {
        // The position in this array is the image index and the value is the state whose icon is
        // fetched. State 2 is used twice, so images 2 and 4 look alike and image 5 shows state 4.
        const uint32_t order[] = {0, 1, 2, 3, 2, 4};
        for (uint32_t state : order)
            ImageList_AddIcon(m_stateImages, stateIcon(state));
    }
    // Both image columns share the one list, so it is destroyed once. The image list holds its own
    // copies of the icons, which is why the library can be freed right after.
    SetSkinColumnImageList(0, m_stateImages);
    SetSkinColumnImageList(1, m_stateImages);
    ::FreeLibrary(pictures);
    CEventListener::Attach(&g_listeners);
    return 0;
}

// Undoes OnCreate in an order that leaves no dangling use: the listeners go first so that no event
// reaches a half-closed list, and the control lets go of each resource before that resource is
// released.
void CLobbyPlayerList::OnDestroy()
{
    CEventListener::Detach();
    CSkinChangeListener::Detach();
    Default();
    SetSkinColumnImageList(0, nullptr);
    SetSkinColumnImageList(1, nullptr);
    if (m_stateImages) {
        ImageList_Destroy(m_stateImages);
        m_stateImages = nullptr;
    }
    // These pointers lead into the library freed just below, so they must be cleared before it is
    // unloaded.
    SetPictureFunctions(nullptr, nullptr);
    if (m_profileLibrary) {
        ::FreeLibrary(m_profileLibrary);
        m_profileLibrary = nullptr;
    }
}

// With built false this removes two columns from the set to be made; with built true it sets
// widths on columns that now exist. A column that is not there is skipped, since FindColumn then
// gives a negative index.
void CLobbyPlayerList::OnBuildColFlag(DWORD& flags, bool built)
{
    if (!built) {
        flags &= ~static_cast<DWORD>(PLC_HEAD | PLC_PROFILE);
        return;
    }
    int name = FindColumn(PLC_NAME);
    if (name >= 0)
        SetColumnWidth(name, 80);
    int level = FindColumn(PLC_LEVEL);
    if (level >= 0)
        SetColumnWidth(level, 93);
}

BOOL CLobbyPlayerList::OnLobbyEvent(int event, int, int, int param)
{
    // The first room window announced is kept; a later announcement does not replace it.
    if (event == LE_ROOM_WND_CREATED && !m_roomWindow)
        m_roomWindow = reinterpret_cast<HWND>(param);
    return TRUE;
}

// A path set in m_sortFile wins over the Sort.ini in the program folder. Saving and loading both
// ask here, so they use the same file.
std::string CLobbyPlayerList::SortFile() const
{
    return m_sortFile.empty() ? ProgramFolder() + "Sort.ini" : m_sortFile;
}

// The section is the user's own id and the key is m_sortKey, so users sharing a computer keep
// separate choices. Only the column is written, not the direction. LoadSortColumn must build the
// section and key in exactly the same way.
void CLobbyPlayerList::SaveSortColumn()
{
    std::string section = std::to_string(static_cast<long long>(GetSelfID()));
    std::string key = std::to_string(m_sortKey);
    std::string value = std::to_string(GetSortColumn());
    ::WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), SortFile().c_str());
}

int CLobbyPlayerList::LoadSortColumn() const
{
    std::string section = std::to_string(static_cast<long long>(GetSelfID()));
    std::string key = std::to_string(m_sortKey);
    // A missing entry gives -1, which the snapshot handler takes as no choice made.
    return static_cast<int>(
        ::GetPrivateProfileIntA(section.c_str(), key.c_str(), -1, SortFile().c_str()));
}

// Writes one line to the chat. The format must hold three %s for one player (name prefix, name,
// system prefix) or six when b is given, in the same order for each. Names are escaped here, so
// callers pass the raw record. Without a live chat window nothing happens.
void CLobbyPlayerList::Notice(const char* format, const CPlayerListPlayerInfo& a,
                              const CPlayerListPlayerInfo* b)
{
    if (!m_chat || !m_chat->IsWindow())
        return;
    std::string first = EscapeMarkupName(a.name, sizeof a.name);
    // The fixed 1024 bytes leave room for the format and the prefixes, and the names are added on
    // top. Should that not be enough, snprintf cuts the line at the buffer's end.
    std::vector<char> text(1024 + first.size() * 2, '\0');
    if (b) {
        std::string second = EscapeMarkupName(b->name, sizeof b->name);
        text.resize(text.size() + second.size(), '\0');
        snprintf(text.data(), text.size(), format, m_namePrefix.GetString(), first.c_str(),
                 m_sysPrefix.GetString(), m_namePrefix.GetString(), second.c_str(),
                 m_sysPrefix.GetString());
    } else {
        snprintf(text.data(), text.size(), format, m_namePrefix.GetString(), first.c_str(),
                 m_sysPrefix.GetString());
    }
    m_chat->AddText(text.data(), static_cast<COLORREF>(-1));
}

// Every call to the control is a sent message, costly under Wine while the
// skin engine hooks the thread's messages. A room's events name players by
// id, and their rows move only when rows come, go or are sorted: the row
// found last time is tried first and checked by its record.
int CLobbyPlayerList::FindRecord(uint64_t id, CPlayerListPlayerInfo** record)
{
    *record = nullptr;
    // The kept row is only a guess, as a sort or a removal shifts rows: if player 7 was last at
    // row 12 and row 12 now holds player 9, the ids differ and the full search below runs.
    auto last = m_lastRows.find(id);
    if (last != m_lastRows.end()) {
        CPlayerListPlayerInfo* info = GetPlayer(last->second);
        if (info && info->id == id) {
            *record = info;
            return last->second;
        }
    }
    const int row = FindPlayer(id);
    CPlayerListPlayerInfo* info = row >= 0 ? GetPlayer(row) : nullptr;
    if (!info) {
        // The player is gone from the list, so the stale entry goes too and the map does not grow
        // with players who left.
        if (last != m_lastRows.end())
            m_lastRows.erase(last);
        return -1;
    }
    try {
        m_lastRows[id] = row;
    } catch (const std::bad_alloc&) {
        // Without the row kept the next event searches again.
    }
    *record = info;
    return row;
}

// The record takes the place and the status; the table text's change
// repaints the row.
void CLobbyPlayerList::SetTable(int row, CPlayerListPlayerInfo* info, int table, uint32_t status)
{
    // Callers pass on the result of FindRecord unchecked; a player who is not in the list ends
    // here.
    if (row < 0 || !info)
        return;
    info->table = table;
    info->status = status;
    SetItemTextByFlag(row, PLC_TABLE, TableText(table).c_str());
}

// Renews the row of a player already shown and returns false when there is none, which tells the
// caller to add one. The whole record is overwritten, so the row passed in must be complete.
bool CLobbyPlayerList::UpdateRow(const CPlayerListPlayerInfo& row, const char* tableText)
{
    int index = FindPlayer(row.id);
    CPlayerListPlayerInfo* info = index >= 0 ? GetPlayer(index) : nullptr;
    if (!info)
        return false;
    *info = row;
    SetItemTextByFlag(index, PLC_TABLE, tableText);
    RefreshItemData(index);
    return true;
}

void CLobbyPlayerList::SetOwnState(uint32_t status, int table)
{
    int row = FindPlayer(GetSelfID());
    CPlayerListPlayerInfo* info = row >= 0 ? GetPlayer(row) : nullptr;
    if (!info)
        return;
    // A table of -1 means unknown here, not none: the record keeps its table. With PS_NONE the
    // record also keeps it, and only the shown text is emptied.
    if (status != PS_NONE && table != -1)
        info->table = table;
    SetItemTextByFlag(row, PLC_TABLE, status == PS_NONE ? "" : TableText(info->table).c_str());
    SetStatus(row, status);
}

// Takes the room's events one at a time. What lParam points to depends on kind and code, so each
// case casts it for itself. The return value is 1 whether or not the event was used.
LRESULT CLobbyPlayerList::OnRoomEvent(WPARAM wParam, LPARAM lParam)
{
    const uint16_t kind = LobbyEventKind(wParam);
    const uint16_t code = LobbyEventCode(wParam);
    // Asked only by the events that name a player in a notice.
    auto hasName = [this] { return FindColumn(PLC_NAME) >= 0; };
    // Valid only in cases whose lParam is a ROOM_PLAYER_PLACE; it is a lambda so that the cast is
    // made just where it applies.
    auto place = [&]() { return reinterpret_cast<const ROOM_PLAYER_PLACE*>(lParam); };
    if (kind == LEK_ROOM_PLAYER && lParam) {
        switch (code) {
        case LRP_SNAPSHOT: {
            const ROOM_PLAYER_SNAPSHOT* snapshot = reinterpret_cast<const ROOM_PLAYER_SNAPSHOT*>(lParam);
            // A full room brings thousands of rows: they go in with one call.
            const uint32_t count = snapshot->players ? snapshot->count : 0;
            // All three vectors get their full size at once, because the entries of added point
            // into rows and tables; growing either one would move the data and break those
            // pointers.
            std::vector<CPlayerListPlayerInfo> rows(count);
            std::vector<std::string> tables(count);
            std::vector<SKIN_LIST_ROW> added(count);
            uint32_t fresh = 0;
            // An empty list shows nobody: its thousands of searches are skipped.
            const bool known = GetItemCount() > 0;
            for (uint32_t i = 0; i < count; ++i) {
                FillRow(snapshot->players[i], rows[i]);
                rows[i].status &= ~static_cast<uint32_t>(PS_MARK_BIT);
                tables[i] = TableText(rows[i].table);
                // A player the list already shows gets his row renewed.
                if (known && UpdateRow(rows[i], tables[i].c_str()))
                    continue;
                // New players are packed at the front of added: of five players with two already
                // shown, the other three land in slots 0 to 2 and fresh ends at 3.
                added[fresh++] = {&rows[i], tables[i].c_str()};
            }
            if (fresh)
                AddPlayers(added.data(), static_cast<int>(fresh));
            // Sorting waits until all rows are in. A remembered column of 1 or more is sorted
            // ascending; 0 or a missing entry (-1) falls back to the name column.
            int remembered = LoadSortColumn();
            if (remembered >= 1)
                SortColumn(remembered, true);
            else
                SortColumnByFlag(PLC_NAME);
            break;
        }
        case LRP_ENTERED: {
            CPlayerListPlayerInfo row;
            FillRow(*reinterpret_cast<const PLAYER_INFO*>(lParam), row);
            // Someone who has just come in sits at no table, so the state in the record is
            // replaced and the table text stays empty.
            row.status = PS_NONE;
            if (UpdateRow(row, "")) {
                SetStatus(FindPlayer(row.id), PS_NONE);
                break;
            }
            if (AddPlayer(row) < 0)
                break;
            if (hasName())
                Notice("%s%s%s进来了。<br>", row);
            // The new row is not yet in its sorted place; sorting again by the current column and
            // direction puts it there. A negative column means the list is unsorted.
            if (GetSortColumn() >= 0)
                SortColumn(GetSortColumn(), GetSortAscending());
            break;
        }
        case LRP_LEFT: {
            uint64_t id = reinterpret_cast<const ROOM_PLAYER_ID*>(lParam)->playerId;
            int row = FindPlayer(id);
            // The user's own row stays in the list even when the room reports the user as gone.
            if (id == GetSelfID() || row < 0)
                break;
            // The row goes even without a name column to name the player in
            // a notice: the player is no longer in the room.
            if (hasName())
                Notice("%s%s%s走了。<br>", *GetPlayer(row));
            // The notice above reads the record, so the row may be removed only after it.
            RemovePlayer(id);
            m_lastRows.erase(id);
            break;
        }
        case LRP_SAT_DOWN: {
            CPlayerListPlayerInfo* info = nullptr;
            int row = FindRecord(place()->playerId, &info);
            SetTable(row, info, PlaceIndex(place()->table), PS_SEATED);
            break;
        }
        case LRP_LEFT_TABLE:
        case LRP_LOOKON_END: {
            CPlayerListPlayerInfo* info = nullptr;
            int row = FindRecord(place()->playerId, &info);
            SetTable(row, info, -1, PS_NONE);
            break;
        }
        case LRP_READY: {
            CPlayerListPlayerInfo* info = nullptr;
            int row = FindRecord(place()->playerId, &info);
            // Being ready does not change the table, so only the status is touched.
            if (row >= 0)
                SetStatus(row, PS_READY);
            break;
        }
        case LRP_LOOKON: {
            CPlayerListPlayerInfo* info = nullptr;
            int row = FindRecord(place()->playerId, &info);
            SetTable(row, info, PlaceIndex(place()->table), PS_LOOKING);
            break;
        }
        case LRP_VALUES: {
            const ROOM_PLAYER_VALUES* values = reinterpret_cast<const ROOM_PLAYER_VALUES*>(lParam);
            for (uint32_t i = 0; values->rows && i < values->count; ++i) {
                const PLAYER_VALUE_ROW& v = values->rows[i];
                CPlayerListPlayerInfo* info = nullptr;
                int row = FindRecord(v.userId, &info);
                // Values may name players this list does not show; they are passed over.
                if (!info)
                    continue;
                // The record is changed in place, leaving status, table and seat as they are, and
                // the row is refreshed once after all its fields are set.
                memcpy(info->games, v.counters, sizeof info->games);
                info->u4 = static_cast<uint32_t>(v.score);
                info->amount = v.beans;
                info->u3 = v.value2;
                info->u2 = v.level;
                memcpy(info->levelText, v.levelTitle, sizeof info->levelText);
                info->levelText[sizeof info->levelText - 1] = '\0';
                RefreshItemData(row);
            }
            break;
        }
        case LRP_CALL: {
            int row = FindPlayer(reinterpret_cast<const ROOM_PLAYER_CALL*>(lParam)->callerId);
            if (row >= 0 && hasName())
                Notice("%s%s%s呼叫您。<br>", *GetPlayer(row));
            break;
        }
        case LRP_INVITE: {
            int row = FindPlayer(place()->playerId);
            if (row >= 0 && hasName())
                Notice("%s%s%s邀请您加入游戏。<br>", *GetPlayer(row));
            break;
        }
        case LRP_REMOVED: {
            const ROOM_PLAYER_REMOVED* removed = reinterpret_cast<const ROOM_PLAYER_REMOVED*>(lParam);
            // The kicker's id arrives as two 32-bit halves, the low one first: reasonA 5 and
            // reasonB 1 give 4294967301. The cast before the shift matters, as shifting a 32-bit
            // value by 32 is undefined.
            uint64_t kicker = static_cast<uint64_t>(removed->reasonA) |
                (static_cast<uint64_t>(removed->reasonB) << 32);
            int kickedRow = FindPlayer(removed->playerId);
            int kickerRow = FindPlayer(kicker);
            if (kickedRow < 0)
                break;
            // The notice needs both names; the kicked row goes either way,
            // since the player is no longer in the room.
            if (kickerRow >= 0 && hasName()) {
                CPlayerListPlayerInfo kicked = *GetPlayer(kickedRow);
                CPlayerListPlayerInfo by = *GetPlayer(kickerRow);
                Notice("%s%s%s被%s%s%s踢出房间。<br>", kicked, &by);
            }
            RemovePlayer(removed->playerId);
            m_lastRows.erase(removed->playerId);
            break;
        }
        default:
            break;
        }
    } else if (kind == LEK_ROOM_TABLE && lParam &&
               (code == LRT_GAME_STARTED || code == LRT_GAME_ENDED)) {
        // The event names only the table, so its players are found by their table text: index 4
        // matches rows reading "5". Onlookers carry the same text but are not playing, so their
        // status is left alone. When the game ends the others go back to seated.
        std::string text = TableText(static_cast<int>(reinterpret_cast<const ROOM_TABLE_ID*>(lParam)->table));
        for (int row = 0; row < GetItemCount(); ++row) {
            CPlayerListPlayerInfo* info = GetPlayer(row);
            if (info && info->status != PS_LOOKING &&
                GetItemTextByFlag(row, PLC_TABLE) == CString(text.c_str()))
                SetStatus(row, code == LRT_GAME_STARTED ? PS_PLAYING : PS_SEATED);
        }
    } else if (kind == LEK_GAME_CLIENT && GetItemCount() > 0) {
        // These events name no player and act on row 0, which is why the list must not be empty.
        if (code == LGC_READY)
            SetStatus(0, PS_READY);
        else if (code == LGC_GONE)
            SetTable(0, GetPlayer(0), -1, PS_NONE);
    }
    return 1;
}

// Builds the menu for one row; the caller destroys it. The result is null for a click outside the
// rows, for the user's own row or when Windows gives no menu. Entries that do not apply are greyed
// or left out according to both players' states.
HMENU CLobbyPlayerList::BuildPlayerMenu(int row) const
{
    CPlayerListPlayerInfo* info = row >= 0 ? GetPlayer(row) : nullptr;
    if (!info || info->id == GetSelfID())
        return nullptr;
    int ownRow = FindPlayer(GetSelfID());
    // A user missing from the list counts as having no state, which greys the invitation below.
    uint32_t own = ownRow >= 0 ? GetPlayer(ownRow)->status : PS_NONE;
    const uint32_t status = info->status;
    const bool first = row == 0;
    const UINT grey = MF_GRAYED;
    HMENU menu = ::CreatePopupMenu();
    if (!menu)
        return nullptr;
    ::AppendMenuA(menu, MF_STRING | (first ? grey : 0), PLM_CALL, "呼叫");
    // Inviting needs the user to be seated or ready and the other player not to be in a game. A
    // seated user can invite an idle player, but an idle user can invite nobody.
    bool inviteGrey = first || status == PS_PLAYING || (own != PS_SEATED && own != PS_READY);
    ::AppendMenuA(menu, MF_STRING | (inviteGrey ? grey : 0), PLM_INVITE, "邀请");
    // At most one of the two entries appears: a seated or ready player can be joined, one in
    // another accepted state can be watched. A user who is playing gets neither.
    if (own != PS_PLAYING && status != PS_NONE && status != 6) {
        if (status == PS_SEATED || status == PS_READY)
            ::AppendMenuA(menu, MF_STRING, PLM_JOIN, "加入游戏");
        else
            ::AppendMenuA(menu, MF_STRING, PLM_LOOKON, "进入旁观");
    }
    ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    if (IsFriend(info->id))
        ::AppendMenuA(menu, MF_STRING | (first ? grey : 0), PLM_DEL_FRIEND, "删除好友");
    else
        ::AppendMenuA(menu, MF_STRING | (first || GetFriendCount() >= kMaxFriends ? grey : 0),
                      PLM_ADD_FRIEND, "加为好友");
    ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuA(menu, MF_STRING, PLM_COPY_NAME, "复制用户名");
    ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuA(menu, MF_STRING, PLM_DETAILS, "详细信息");
    // Bit 0 of the user's rights decides whether the kick entry is there at all.
    if (GetRight() & 1) {
        ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        ::AppendMenuA(menu, MF_STRING | (first ? grey : 0), PLM_KICK, "踢出房间");
    }
    return menu;
}

LRESULT CLobbyPlayerList::OnReflectNotify(WPARAM, LPARAM lParam)
{
    const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (!hdr)
        return 0;
    if (hdr->code == LVN_COLUMNCLICK) {
        SaveSortColumn();
        return 0;
    }
    if (hdr->code == static_cast<UINT>(NM_RCLICK)) {
        const NMITEMACTIVATE* item = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
        // A menu comes back only for a row with a record, so GetPlayer below can be used without a
        // check.
        HMENU menu = BuildPlayerMenu(item->iItem);
        if (!menu)
            return 0;
        // The id is kept rather than the row, since rows can move between opening the menu and
        // handling the command.
        SetMenuPlayer(GetPlayer(item->iItem)->id);
        POINT point = item->ptAction;
        // The click is given in the list's own coordinates, while TrackPopupMenu wants screen
        // coordinates.
        ClientToScreen(&point);
        ::TrackPopupMenu(menu, TPM_RIGHTBUTTON, point.x, point.y, 0, m_hWnd, nullptr);
        ::DestroyMenu(menu);
        return 0;
    }
    return Default();
}

// Joining and looking on are handled here because the room window needs the whole player record,
// not just the id. Other commands go to the base class.
BOOL CLobbyPlayerList::OnCommand(WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    UINT id = LOWORD(wParam);
    // A zero lParam marks a menu command; a notification from a child control carries its window
    // handle there.
    if (lParam == 0 && (id == PLM_LOOKON || id == PLM_JOIN)) {
        int row = FindPlayer(GetMenuPlayer());
        // The player may have left while the menu was open; the command is then dropped but still
        // counts as handled.
        if (row >= 0 && m_roomWindow)
            ::SendMessageA(m_roomWindow, id == PLM_LOOKON ? WM_PLAYER_LOOKON : WM_PLAYER_JOIN, 0,
                           reinterpret_cast<LPARAM>(GetPlayer(row)));
        result = 0;
        return TRUE;
    }
    return CPlayerListCtrl::OnCommand(wParam, lParam, result);
}

// The pointer leads to this call's own parameter. That works because SendMessage returns only
// after the receiver is done; a posted message would find the id gone, and the receiver must copy
// it to keep it. The handlers below rely on the same thing.
void CLobbyPlayerList::OnCall(uint64_t id)
{
    if (m_roomWindow)
        ::SendMessageA(m_roomWindow, WM_PLAYER_CALL, 0, reinterpret_cast<LPARAM>(&id));
}

void CLobbyPlayerList::OnInvite(uint64_t id)
{
    if (m_roomWindow)
        ::SendMessageA(m_roomWindow, WM_PLAYER_INVITE, 0, reinterpret_cast<LPARAM>(&id));
}

void CLobbyPlayerList::OnKick(uint64_t id)
{
    if (m_roomWindow)
        ::SendMessageA(m_roomWindow, WM_PLAYER_KICK, 0, reinterpret_cast<LPARAM>(&id));
}

void CLobbyPlayerList::OnAddFriend(uint64_t id)
{
    // The request carries a count of 1 and points at the single id, so it too lives only as long
    // as the call.
    FRIEND_REQUEST request = {nullptr, 1, 0, 0, &id};
    if (m_roomWindow)
        ::SendMessageA(m_roomWindow, WM_FRIEND_ADD, 0, reinterpret_cast<LPARAM>(&request));
}

void CLobbyPlayerList::OnDelFriend(uint64_t id)
{
    if (m_friendWindow)
        ::SendMessageA(m_friendWindow, WM_FRIEND_REMOVE, 1, reinterpret_cast<LPARAM>(&id));
}

// Answers name queries. For its own window the list declines the engine's skinning through skinIt,
// dresses itself with ApplySkin and returns TRUE; for other windows it returns FALSE.
BOOL CLobbyPlayerList::OnSkinQuery(int kind, HWND window, CString&, BOOL* skinIt)
{
    if (kind != SKIN_QUERY_NAME)
        return FALSE;
    *skinIt = FALSE;
    if (!window || window != m_hWnd)
        return FALSE;
    ApplySkin();
    return TRUE;
}

// Reads the list's look from the loaded skin and can run again after a skin change. The base
// control takes the resource texts and images first; the attributes are then read for the row
// colours and the chat prefixes. Without a loaded engine everything stays as it was.
void CLobbyPlayerList::ApplySkin()
{
    CSkinEngine* engine = GetSkinImageEngine();
    if (!engine || !engine->IsLoaded())
        return;
    void* handle = engine->GetHandle();
    std::string list = EngineText(engine->SkinEngineGetResourceText, handle, "Lobby.Room.ListCtrl");
    std::string info = EngineText(engine->SkinEngineGetResourceText, handle, "Lobby.playerinfo");
    std::string game =
        EngineText(engine->SkinEngineGetResourceText, handle, "Lobby.playinfo.gameinfo");
    std::string gameAttributes = EngineText(engine->SkinEngineGetAttributes, handle,
                                            "Lobby.playinfo.gameinfo");
    void* images = engine->SkinEngineGetImageSource ? engine->SkinEngineGetImageSource(handle)
                                                    : nullptr;
    LoadSkin(list.c_str(), info.c_str(), game.c_str(), gameAttributes.c_str(), "", images);
    if (engine->SkinEngineSkinScrollbars)
        engine->SkinEngineSkinScrollbars(handle, m_hWnd, "Common.Scrollbar");

    std::string attributes =
        EngineText(engine->SkinEngineGetAttributes, handle, "Lobby.Room.ListCtrl");
    COLORREF background = 0, owner = 0, player = 0, friends = 0, text = 0;
    std::string key, value;
    int pairs = 0;
    // Each round takes one key and value from the attributes until none is left. Keys are compared
    // in lower case, so the skin may write them in any case.
    while (ParseSkinAttr(attributes, key, value)) {
        ++pairs;
        key = Lower(key);
        if (key == "defaultbk") {
            ParseSkinColour(value, background);
        } else if (key == "owner") {
            ParseSkinColour(value, owner);
        } else if (key == "player") {
            ParseSkinColour(value, player);
        } else if (key == "frd") {
            ParseSkinColour(value, friends);
        } else if (key == "selectbk") {
            COLORREF selected = 0;
            ParseSkinColour(value, selected);
            // Applied at once, unlike the colours set after the loop, so a skin without this key
            // leaves the selection colour unchanged.
            SetSkinSelectedColor(selected);
        } else if (key == "defaulttext") {
            ParseSkinColour(value, text);
        } else if (key == "syscol") {
            m_sysPrefix = Bracketed(value);
        } else if (key == "namecol") {
            m_namePrefix = Bracketed(value);
        }
    }
    // A skin with no attributes for the list keeps the current colours. Once there is at least one
    // pair all five colours below are set, and one the skin does not name goes in as 0, black.
    if (pairs == 0)
        return;
    SetSkinBkColor(background);
    SetColor(SKIN_LC_OWN_ROW, owner);
    SetColor(SKIN_LC_OTHER_ROW, player);
    SetColor(SKIN_LC_FRIEND_ROW, friends);
    SetSkinTextColor(text);
    Invalidate();
    // Size, position and stacking order stay as they are; the call only makes sure the window is
    // shown.
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_SHOWWINDOW);
}
