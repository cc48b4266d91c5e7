/*
 * Converts records between the platform library's packed layouts, held as raw bytes, and the
 * lobby's own structs. Reading usually loads the bytes into a local library struct and then fills
 * the lobby struct field by field; writing usually fills a zeroed local struct and stores it
 * whole. User profiles go through a constant field table instead, which reading, writing and
 * registration share. No state is kept between calls, so the converters need no order among
 * themselves. Buffer sizes are the caller's duty, since no function receives the length of a
 * record.
 */
#include "core/platform/core_records.h"

#include "core/base/bounded_text.h"
#include "outside/mirelle/include/mirelle_records.h"

#include <cstring>

// Every field read or written below is placed by the library's packed
// struct; the sizes the lobby names are those structs' sizes.
static_assert(kLibLoginRecordSize == sizeof(MRL_LOGIN_RECORD), "login record");
static_assert(kLibSchemeRecordSize == sizeof(MRL_SCHEME_RECORD), "scheme record");
static_assert(kLibLoginRecordExSize == sizeof(MRL_LOGIN_RECORD_EX), "extended login record");
static_assert(kLibUserRecordSize == sizeof(MRL_USER_RECORD), "user record");
static_assert(kLibRegisterRecordSize == sizeof(MRL_REGISTER_RECORD), "registration record");
static_assert(kLibBankRecordSize == sizeof(MRL_BANK_RECORD), "strongbox record");
static_assert(kLibResourceRecordSize == sizeof(MRL_RESOURCE_RECORD), "resource record");
static_assert(kLibUserNameRecordSize == sizeof(MRL_USER_NAME_RECORD), "user-name record");
static_assert(kLibPublicCfgRecordSize == sizeof(MRL_PUBLIC_RECORD), "public-settings record");
static_assert(kLibGameCfgRecordSize == sizeof(MRL_GAME_CFG_RECORD), "game-settings record");
static_assert(kLibServerEntrySize == sizeof(MRL_SERVER_ENTRY), "login server entry");
static_assert(kLibProxySize == sizeof(MRL_PROXY), "proxy record");
static_assert(kLibPlayerListEntrySize == sizeof(MRL_PLAYER_LIST_ENTRY), "player-list entry");
static_assert(kLibPlayerRecordSize == sizeof(MRL_PLAYER_RECORD), "player record");
static_assert(kLibGameKindSize == sizeof(MRL_GAME_KIND), "game kind");
static_assert(kLibGameServerSize == sizeof(MRL_GAME_SERVER), "game server");
static_assert(kLibGameRoomSize == sizeof(MRL_GAME_ROOM), "game room");
static_assert(kLibRoomCountSize == sizeof(MRL_ROOM_COUNT), "room count");

// LIB_PROXY is the library's proxy record as the lobby fills it.
static_assert(offsetof(LIB_PROXY, host) == offsetof(MRL_PROXY, host), "proxy host");
static_assert(offsetof(LIB_PROXY, port) == offsetof(MRL_PROXY, port), "proxy port");
static_assert(offsetof(LIB_PROXY, user) == offsetof(MRL_PROXY, user), "proxy user");
static_assert(offsetof(LIB_PROXY, password) == offsetof(MRL_PROXY, password), "proxy password");

// The part of the extended login record copied as it stands.
static_assert(sizeof(LOGIN_INFO_EX::tail) == sizeof(MRL_LOGIN_RECORD_EX::tail), "login tail");

namespace {

// A library record held as bytes, as its struct.
template <class Record>
Record Load(const uint8_t* bytes)
{
    // The buffer must hold at least sizeof(Record) bytes. Copying, rather than casting the
    // pointer, works at any byte address, for instance inside a larger record or an array of
    // 42-byte entries.
    Record r;
    memcpy(&r, bytes, sizeof r);
    return r;
}

// Overwrites the whole record, so callers zero their local struct first; otherwise fields they
// leave unset would carry stray stack bytes. UserInfoToLibrary has to preserve other bytes and so
// does not use this.
template <class Record>
void Store(const Record& r, uint8_t* bytes)
{
    memcpy(bytes, &r, sizeof r);
}

// The address and size of a text field of a library record.
#define LIB_TEXT(record, field) (record).field, sizeof(record).field

// Where the scheme record keeps each lobby scheme text (SCHEME_UNUSED has
// none).
const size_t kSchemeTextOffsets[SCHEME_TEXT_COUNT] = {
    offsetof(MRL_SCHEME_RECORD, captionAdvertPage),
    offsetof(MRL_SCHEME_RECORD, giftPage),
    offsetof(MRL_SCHEME_RECORD, shopPage),
    0,
    offsetof(MRL_SCHEME_RECORD, homePage),
    offsetof(MRL_SCHEME_RECORD, homeNavigationPrefix),
    offsetof(MRL_SCHEME_RECORD, logoutAdvertPage),
};
// Taken from one field but used as the source limit for each scheme text, so a library text of
// another width would need a limit of its own.
constexpr size_t kSchemeTextSize = sizeof(MRL_SCHEME_RECORD::giftPage);
static_assert(sizeof(LOBBY_SCHEME::texts[0]) == kSchemeTextSize, "scheme texts");

// USER_INFO fields and the user record's fields they are kept in; the
// two-valued flag is handled on its own.
struct UserField {
    size_t lobbyOffset;
    size_t libraryOffset;
    // CopyField uses this width for both sides; librarySize exists for the compile-time comparison
    // below.
    size_t size;
    size_t librarySize;
    // The USER_PART_ bit that must be set in a call's mask for the field to be copied.
    uint32_t part;
    bool text;
};

// Offsets and widths come from the structs themselves, so they follow a layout change. The pairing
// of names, the part and the text flag are written by hand and are not checked for meaning.
#define USER_FIELD(lobby, library, part, text)                                                    \
    {                                                                                             \
        offsetof(USER_INFO, lobby), offsetof(MRL_USER_RECORD, library), sizeof(USER_INFO::lobby), \
            sizeof(MRL_USER_RECORD::library), part, text                                          \
    }

// Drives UserInfoFromLibrary, UserInfoToLibrary and RegisterInfoToLibrary, so a new row takes
// effect in all three. Rows marked false are copied as raw bytes and need the same representation
// in both records, not just the same width.
constexpr UserField kUserFields[] = {
    USER_FIELD(userId, userId, USER_PART_BASIC, false),
    USER_FIELD(signature, basicText1, USER_PART_BASIC, true),
    USER_FIELD(idCard, basicText2, USER_PART_BASIC, true),
    USER_FIELD(qq, extText1, USER_PART_EXTENDED, true),
    USER_FIELD(msn, extText2, USER_PART_EXTENDED, true),
    USER_FIELD(realName, extText3, USER_PART_EXTENDED, true),
    USER_FIELD(country, extText4, USER_PART_EXTENDED, true),
    USER_FIELD(zipCode, extText5, USER_PART_EXTENDED, true),
    USER_FIELD(province, extText6, USER_PART_EXTENDED, true),
    USER_FIELD(city, extText7, USER_PART_EXTENDED, true),
    USER_FIELD(date, extDate, USER_PART_EXTENDED, false),
    USER_FIELD(homepage, extText8, USER_PART_EXTENDED, true),
    USER_FIELD(education, extValue, USER_PART_EXTENDED, false),
    USER_FIELD(phone, extText9, USER_PART_EXTENDED, true),
    USER_FIELD(mobile, extText10, USER_PART_EXTENDED, true),
    USER_FIELD(address, extText11, USER_PART_EXTENDED, true),
    USER_FIELD(email, extText12, USER_PART_EXTENDED, true),
};

#undef USER_FIELD

// Runs at compile time. With unequal widths, CopyField's single size would run past the narrower
// field into its neighbour.
constexpr bool UserFieldSizesAgree()
{
    for (const UserField& f : kUserFields) {
        if (f.size != f.librarySize)
            return false;
    }
    return true;
}
static_assert(UserFieldSizesAgree(), "each user field is as wide in both records");

// ReadU32 and WriteU32 move four bytes at this offset, hence the width check that follows.
constexpr size_t kUserFlagOffset = offsetof(MRL_USER_RECORD, flag);
static_assert(sizeof(MRL_USER_RECORD::flag) == sizeof(uint32_t), "user flag");

// Copies a field between the two records; texts stay NUL-terminated.
void CopyField(uint8_t* dst, const uint8_t* src, size_t size, bool text)
{
    if (text) {
        CopyBoundedText(reinterpret_cast<char*>(dst), size, src, size);
    } else {
        // Works for fields that are not aligned: date, for example, lies at offset 460 of
        // USER_INFO, which is not a multiple of 8.
        memcpy(dst, src, size);
    }
}

}  // namespace

void SchemeFromLibrary(const uint8_t* scheme, LOBBY_SCHEME* out, uint32_t* interval)
{
    // Also what leaves the SCHEME_UNUSED text empty, because the loop passes over it.
    memset(out, 0, sizeof *out);
    for (uint32_t i = 0; i < SCHEME_TEXT_COUNT; ++i) {
        // Its table offset of 0 is a placeholder; without this skip, the bytes at the start of the
        // record would be copied as a text.
        if (i == SCHEME_UNUSED)
            continue;
        CopyBoundedText(out->texts[i], sizeof out->texts[i], scheme + kSchemeTextOffsets[i],
                        kSchemeTextSize);
    }
    const auto r = Load<MRL_SCHEME_RECORD>(scheme);
    out->value = r.value;
    // The interval may be null when the caller has no use for it; out may not.
    if (interval)
        *interval = r.refreshIntervalMs;
}

void LoginInfoFromLibrary(const uint8_t* record, LOGIN_INFO* out)
{
    const auto r = Load<MRL_LOGIN_RECORD>(record);
    memset(out, 0, sizeof *out);
    out->userId = r.userId;
    out->loginId = r.loginId;
    CopyBoundedText(out->name, sizeof out->name, LIB_TEXT(r, name));
    // The library's nickname is what the lobby shows as signature; the two names do not match.
    CopyBoundedText(out->signature, sizeof out->signature, LIB_TEXT(r, nickname));
    out->userType = r.valueA;
    // Exactly 1 counts as a member, so a flag of 2 gives 0.
    out->member = r.memberFlag == 1 ? 1 : 0;
    // Derived from the reduced value, not the raw flag, so both fields agree: flag 1 gives 1 and
    // 1, flag 2 gives 0 and 0.
    out->headIcon = out->member != 0 ? 1 : 0;
    out->profile = r.valueC;
    out->rightsLow = r.rightsLow;
    out->rightsHigh = r.rightsHigh;
}

void LoginInfoExFromLibrary(const uint8_t* record, LOGIN_INFO_EX* out, uint32_t* interval)
{
    memset(out, 0, sizeof *out);
    // The nested converters take pointers into the same buffer, so record must hold the full
    // extended record. The refresh interval comes out of the scheme part.
    SchemeFromLibrary(record + offsetof(MRL_LOGIN_RECORD_EX, scheme), &out->scheme, interval);
    LoginInfoFromLibrary(record + offsetof(MRL_LOGIN_RECORD_EX, login), &out->login);
    const auto r = Load<MRL_LOGIN_RECORD_EX>(record);
    out->publicCfg.inviteMode = r.publicSettings.inviteMode;
    out->publicCfg.callMode = r.publicSettings.callMode;
    // The same pairing of value1 and value2 with the colours appears in PublicCfgToLibrary and
    // PublicCfgFromLibrary; change them together.
    out->publicCfg.ownTextColour = r.publicSettings.value1;
    out->publicCfg.friendsColour = r.publicSettings.value2;
    out->securityMissing = r.securityMissing;
    memcpy(out->tail, r.tail, sizeof out->tail);
}

// Does not clear out: fields of parts outside the mask keep their earlier contents. Two calls with
// masks 1 and 2 therefore fill the same struct as one call with 3, while a fresh struct needs
// clearing by the caller if a part is left out.
void UserInfoFromLibrary(const uint8_t* record, uint32_t partMask, USER_INFO* out)
{
    uint8_t* lobby = reinterpret_cast<uint8_t*>(out);
    for (const UserField& f : kUserFields) {
        if (partMask & f.part)
            CopyField(lobby + f.lobbyOffset, record + f.libraryOffset, f.size, f.text);
    }
    // The library's flag is 1 or 2 where the lobby's is 1 or 0, so a table row copying bytes could
    // not serve. Anything but 1 reads as 0.
    if (partMask & USER_PART_BASIC)
        out->male = ReadU32(record, kUserFlagOffset) == 1 ? 1 : 0;
}

void UserInfoToLibrary(const USER_INFO& in, uint32_t partMask, uint8_t* record)
{
    const uint8_t* lobby = reinterpret_cast<const uint8_t*>(&in);
    for (const UserField& f : kUserFields) {
        // The basic part includes userId, so the id in the record is replaced by the one in the
        // input.
        if (partMask & f.part)
            CopyField(record + f.libraryOffset, lobby + f.lobbyOffset, f.size, f.text);
    }
    // Not male is written as 2, not 0. A lobby value of 5 goes out as 1 and reads back as 1; 0
    // goes out as 2 and reads back as 0.
    if (partMask & USER_PART_BASIC)
        WriteU32(record, kUserFlagOffset, in.male ? 1 : 2);
}

void RegisterInfoToLibrary(const REGISTER_INFO& in, uint8_t* record)
{
    MRL_REGISTER_RECORD r;
    memset(&r, 0, sizeof r);
    // Drops unknown bits before the mask is stored and used: 7 becomes 3, 4 becomes 0.
    const uint32_t mask = in.partMask & (USER_PART_BASIC | USER_PART_EXTENDED);
    r.partMask = mask;
    // The table's library offsets count from the start of the user record, which here is embedded
    // in the registration record. The copies and the later r.user assignments write to the same
    // local struct.
    uint8_t* user = reinterpret_cast<uint8_t*>(&r) + offsetof(MRL_REGISTER_RECORD, user);
    const uint8_t* lobby = reinterpret_cast<const uint8_t*>(&in.user);
    for (const UserField& f : kUserFields) {
        // The id stays zero in a registration, even when the basic part is requested and the input
        // carries one.
        if (f.lobbyOffset == offsetof(USER_INFO, userId))
            continue;
        if (mask & f.part)
            CopyField(user + f.libraryOffset, lobby + f.lobbyOffset, f.size, f.text);
    }
    // The choice is stored three times in two encodings: male gives 1, 1, 1 and otherwise 2, 0, 0.
    // Without the basic part, these flags and the marker stay zero.
    if (mask & USER_PART_BASIC) {
        const bool male = in.user.male != 0;
        r.user.flag = male ? 1 : 2;
        r.user.flag2 = male ? 1 : 0;
        r.user.flag3 = male ? 1 : 0;
        r.user.basicMarker = 1;
    }
    // Name and password are copied whatever the mask says.
    CopyBoundedText(LIB_TEXT(r, registerText1), in.userName, sizeof in.userName);
    CopyBoundedText(LIB_TEXT(r, registerText2), in.password, sizeof in.password);
    r.extraFlag = in.createBank;
    if (in.createBank) {
        // Up to the field's 64 bytes; a text of 64 characters fills it whole.
        static_assert(sizeof r.extraText == sizeof in.bankPassword, "strongbox password");
        // Shorter passwords end with a zero left by the memset; a full 64-character one has no
        // terminator, so a reader must stop at the field's size. When no strongbox is wanted, the
        // field stays zeroed.
        memcpy(r.extraText, in.bankPassword, strnlen(in.bankPassword, sizeof in.bankPassword));
    }
    Store(r, record);
}

void BankInfoFromLibrary(const uint8_t* record, BANK_INFO* out)
{
    const auto r = Load<MRL_BANK_RECORD>(record);
    memset(out, 0, sizeof *out);
    out->beans = r.beans;
    CopyBoundedText(out->name, sizeof out->name, LIB_TEXT(r, name));
}

// Copies the text pointers, not the texts, so the caller's strings must stay valid for as long as
// out is used.
bool ProxyToLibrary(const PROXY_INFO& in, LIB_PROXY* out)
{
    // Done before the type is examined, so a refused type leaves null pointers and zeros rather
    // than old contents.
    memset(out, 0, sizeof *out);
    // The two sides number the types differently: 0 becomes 4, 1 stays 1, 2 becomes 3.
    switch (in.type) {
    case 0: out->type = 4; break;
    case 1: out->type = 1; break;
    case 2: out->type = 3; break;
    default: return false;
    }
    out->host = in.host;
    out->port = in.port;
    out->user = in.user;
    out->password = in.password;
    return true;
}

uint32_t ServersFromLibrary(const uint8_t* entries, uint32_t count, SERVER_ADDR* out,
                            uint32_t capacity)
{
    // With 200 entries and a capacity of 128, 128 are copied; with a capacity of 0 neither array
    // is touched. Entries of out beyond n keep what they held.
    const uint32_t n = count < capacity ? count : capacity;
    for (uint32_t i = 0; i < n; ++i) {
        const auto e =
            Load<MRL_SERVER_ENTRY>(entries + static_cast<size_t>(i) * sizeof(MRL_SERVER_ENTRY));
        memset(&out[i], 0, sizeof out[i]);
        out[i].address = e.address;
        out[i].port = e.port;
        CopyBoundedText(out[i].name, sizeof out[i].name, LIB_TEXT(e, name));
    }
    return n;
}

// The result has the library's layout again, but is rebuilt field by field so that bytes behind
// the texts and in fields not listed here become zero. The input is read in full before the output
// is written, so both may be the same buffer.
void UserNameFromLibrary(const uint8_t* record, uint8_t* out144)
{
    const auto r = Load<MRL_USER_NAME_RECORD>(record);
    MRL_USER_NAME_RECORD copy;
    memset(&copy, 0, sizeof copy);
    copy.userId = r.userId;
    copy.loginId = r.loginId;
    CopyBoundedText(LIB_TEXT(copy, name), LIB_TEXT(r, name));
    CopyBoundedText(LIB_TEXT(copy, nickname), LIB_TEXT(r, nickname));
    Store(copy, out144);
}

int64_t ResourceFromLibrary(const uint8_t* record)
{
    // The record must be present in full, although a single field of it is returned.
    return Load<MRL_RESOURCE_RECORD>(record).amount;
}

void PublicCfgToLibrary(const PUBLIC_CFG& in, uint64_t ownUserId, uint8_t* record)
{
    MRL_PUBLIC_RECORD r;
    memset(&r, 0, sizeof r);
    // The owner's id goes out with the settings; PublicCfgFromLibrary ignores the id it gets back
    // and does not compare it.
    r.userId = ownUserId;
    r.settings.inviteMode = in.inviteMode;
    r.settings.callMode = in.callMode;
    r.settings.value1 = in.ownTextColour;
    r.settings.value2 = in.friendsColour;
    Store(r, record);
}

void PublicCfgFromLibrary(const uint8_t* record, PUBLIC_CFG* out)
{
    const auto r = Load<MRL_PUBLIC_RECORD>(record);
    out->inviteMode = r.settings.inviteMode;
    out->callMode = r.settings.callMode;
    out->ownTextColour = r.settings.value1;
    out->friendsColour = r.settings.value2;
}

void GameCfgToLibrary(const GAME_CFG& in, uint32_t a, uint64_t ownUserId, uint8_t* record)
{
    MRL_GAME_CFG_RECORD r;
    // Zeroes what is not set below; the reserved word of the input is not passed on.
    memset(&r, 0, sizeof r);
    r.value = a;
    r.userId = ownUserId;
    CopyBoundedText(LIB_TEXT(r, sitdownPassword), in.sitdownPassword, sizeof in.sitdownPassword);
    r.sameAddressLimit = in.sameAddressLimit;
    r.option = in.option;
    Store(r, record);
}

void PlayerEntryFromLibrary(const uint8_t* record, PLAYER_LIST_ENTRY* out)
{
    const auto r = Load<MRL_PLAYER_RECORD>(record);
    memset(out, 0, sizeof *out);
    out->playerId = r.playerId;
    out->secondId = r.secondId;
    out->relation = r.value1;
    // Copied as bytes: the value passes through unchanged, whatever it holds.
    static_assert(sizeof out->value == sizeof r.value2, "player value");
    // Read from the original bytes because a floating-point load and store may alter some NaN
    // patterns.
    memcpy(&out->value, record + offsetof(MRL_PLAYER_RECORD, value2), sizeof out->value);
    out->online = r.online;
    CopyBoundedText(out->name, sizeof out->name, LIB_TEXT(r, name));
    CopyBoundedText(out->text, sizeof out->text, LIB_TEXT(r, text));
    out->word = r.value3;
    out->picture = r.value4;
}

void PlayerListEntryToLibrary(uint64_t ownUserId, uint64_t playerId, uint32_t listType,
                              uint8_t* entry)
{
    MRL_PLAYER_LIST_ENTRY e;
    memset(&e, 0, sizeof e);
    e.ownerId = ownUserId;
    e.playerId = playerId;
    // Stored as given: the mapping of MapPlayerListType is not applied here.
    e.listType = listType;
    Store(e, entry);
}

void KindEntryFromLibrary(const uint8_t* kind, const char* folder, GAME_KIND_ENTRY* out)
{
    const auto k = Load<MRL_GAME_KIND>(kind);
    memset(out, 0, sizeof *out);
    out->category = k.category;
    out->kindId = k.kindId;
    // Folder and relative path together; a path that would not fit stays
    // empty rather than being cut to the name of some other file.
    const size_t folderLength = strnlen(folder, sizeof out->programPath);
    // Both lengths are capped at their buffers' sizes, so a text without a terminator is not read
    // past its end. A folder of 260 or more characters counts as 260 and fails the test below.
    const size_t relativeLength = strnlen(k.programPath, sizeof k.programPath);
    // Strictly less, to keep one zero byte from the memset as terminator: 20 + 239 = 259 fits the
    // 260 bytes, 20 + 240 does not. No separator is inserted between the two parts.
    if (folderLength + relativeLength < sizeof out->programPath) {
        memcpy(out->programPath, folder, folderLength);
        memcpy(out->programPath + folderLength, k.programPath, relativeLength);
    }
    CopyBoundedText(out->name, sizeof out->name, LIB_TEXT(k, name));
    // The two texts cross over: the library's text2 becomes text1 and its text1 becomes text2.
    // Pairing them by name would swap them.
    CopyBoundedText(out->text1, sizeof out->text1, LIB_TEXT(k, text2));
    CopyBoundedText(out->text2, sizeof out->text2, LIB_TEXT(k, text1));
    out->notMode1 = k.mode != 1 ? 1 : 0;
}

void RoomEntryFromLibrary(const uint8_t* room, uint32_t online, GAME_ROOM_ENTRY* out)
{
    const auto r = Load<MRL_GAME_ROOM>(room);
    memset(out, 0, sizeof *out);
    out->roomId = r.roomId;
    out->serverId = r.serverId;
    CopyBoundedText(out->name, sizeof out->name, LIB_TEXT(r, name));
    out->capacity = r.capacity;
    out->tableCount = r.tableCount;
    CopyBoundedText(out->text1, sizeof out->text1, LIB_TEXT(r, text1));
    CopyBoundedText(out->text2, sizeof out->text2, LIB_TEXT(r, text2));
    CopyBoundedText(out->text3, sizeof out->text3, LIB_TEXT(r, text3));
    out->value28 = r.minimumScore;
    // The count is not taken from the record; the caller looks it up and passes it in.
    out->online = online;
    // Any score mode other than 1 counts, so modes 0 and 2 both give 1.
    out->beansRoom = r.scoreMode != 1 ? 1 : 0;
    out->value20 = r.seatsPerTable;
}

void ServerEntryFromLibrary(const uint8_t* server, uint32_t online, GAME_SERVER_ENTRY* out)
{
    const auto s = Load<MRL_GAME_SERVER>(server);
    // Also sets the entry's room list to count 0 and a null pointer; this function does not fill
    // it.
    memset(out, 0, sizeof *out);
    out->kindId = s.kindId;
    out->serverId = s.serverId;
    CopyBoundedText(out->name, sizeof out->name, LIB_TEXT(s, name));
    out->online = online;
}

uint32_t MapAccountKind(uint32_t kind)
{
    // Both known kinds give a nonzero result, so 0 tells the caller that the kind was not
    // recognised.
    return kind == 0 ? 1 : kind == 1 ? 2 : 0;
}

uint32_t MapTransferDirection(uint32_t dir)
{
    // No value is refused: 1 and 7 both give 2.
    return dir == 0 ? 1 : 2;
}

uint32_t MapPlayerListKind(uint32_t kind)
{
    return kind == 1 ? 2 : 1;
}

uint32_t MapPlayerListType(uint32_t type)
{
    // The comparison is unsigned, so a negative number converted to this type becomes large and
    // falls back to 1, as 3 does.
    return type <= 2 ? type : 1;
}
