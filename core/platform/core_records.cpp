#include "core/platform/core_records.h"

#include "core/base/bounded_text.h"

#include <cstring>

namespace {

// Where the library's scheme record keeps each lobby scheme text
// (SCHEME_UNUSED has none).
const size_t kSchemeTextOffsets[SCHEME_TEXT_COUNT] = {292, 36, 1316, 0, 804, 1060, 548};
constexpr size_t kSchemeIntervalOffset = 1572;
constexpr size_t kSchemeValueOffset = 1576;
constexpr size_t kLoginExSchemeOffset = 168;

// USER_INFO fields with their library offsets; the two-valued flag is
// handled on its own.
struct UserField {
    size_t lobbyOffset;
    size_t libraryOffset;
    size_t size;
    uint32_t part;
    bool text;
};

const UserField kUserFields[] = {
    {offsetof(USER_INFO, userId), 0, 8, USER_PART_BASIC, false},
    {offsetof(USER_INFO, signature), 20, 64, USER_PART_BASIC, true},
    {offsetof(USER_INFO, idCard), 88, 32, USER_PART_BASIC, true},
    {offsetof(USER_INFO, qq), 166, 16, USER_PART_EXTENDED, true},
    {offsetof(USER_INFO, msn), 182, 128, USER_PART_EXTENDED, true},
    {offsetof(USER_INFO, realName), 310, 32, USER_PART_EXTENDED, true},
    {offsetof(USER_INFO, country), 374, 64, USER_PART_EXTENDED, true},
    {offsetof(USER_INFO, zipCode), 438, 16, USER_PART_EXTENDED, true},
    {offsetof(USER_INFO, province), 454, 64, USER_PART_EXTENDED, true},
    {offsetof(USER_INFO, city), 518, 32, USER_PART_EXTENDED, true},
    {offsetof(USER_INFO, date), 550, 8, USER_PART_EXTENDED, false},
    {offsetof(USER_INFO, homepage), 558, 256, USER_PART_EXTENDED, true},
    {offsetof(USER_INFO, education), 814, 4, USER_PART_EXTENDED, false},
    {offsetof(USER_INFO, phone), 818, 32, USER_PART_EXTENDED, true},
    {offsetof(USER_INFO, mobile), 850, 32, USER_PART_EXTENDED, true},
    {offsetof(USER_INFO, address), 882, 64, USER_PART_EXTENDED, true},
    {offsetof(USER_INFO, email), 946, 128, USER_PART_EXTENDED, true},
};
constexpr size_t kUserFlagOffset = 8;
static_assert(946 + 128 == kLibUserRecordSize, "the last user field ends the record");

// Registration record: the user fields sit 4 bytes further on.
constexpr size_t kRegisterUserShift = 4;
constexpr size_t kRegisterFlagOffsets[3] = {12, 16, 20};
constexpr size_t kRegisterBasicMarkOffset = 88;
constexpr size_t kRegisterUserNameOffset = 1078;
constexpr size_t kRegisterPasswordOffset = 1142;
constexpr size_t kRegisterBankFlagOffset = 1206;
constexpr size_t kRegisterBankPasswordOffset = 1210;
static_assert(kRegisterBankPasswordOffset + 64 == kLibRegisterRecordSize,
              "the strongbox password ends the registration record");

// Copies a field between the two records; texts stay NUL-terminated.
void CopyField(uint8_t* dst, const uint8_t* src, size_t size, bool text)
{
    if (text) {
        CopyBoundedText(reinterpret_cast<char*>(dst), size, src, size);
    } else {
        memcpy(dst, src, size);
    }
}

}  // namespace

void SchemeFromLibrary(const uint8_t* scheme, LOBBY_SCHEME* out, uint32_t* interval)
{
    memset(out, 0, sizeof *out);
    for (uint32_t i = 0; i < SCHEME_TEXT_COUNT; ++i) {
        if (i == SCHEME_UNUSED) continue;
        CopyBoundedText(out->texts[i], sizeof out->texts[i], scheme + kSchemeTextOffsets[i], 256);
    }
    out->value = ReadU32(scheme, kSchemeValueOffset);
    if (interval) *interval = ReadU32(scheme, kSchemeIntervalOffset);
}

void LoginInfoFromLibrary(const uint8_t* record, LOGIN_INFO* out)
{
    memset(out, 0, sizeof *out);
    out->userId = ReadU64(record, 0);
    out->loginId = ReadU64(record, 8);
    CopyBoundedText(out->name, sizeof out->name, record + 16, 64);
    CopyBoundedText(out->signature, sizeof out->signature, record + 80, 64);
    out->userType = ReadU32(record, 148);
    out->member = ReadU32(record, 144) == 1 ? 1 : 0;
    out->memberAgain = out->member != 0 ? 1 : 0;
    out->headIcon = ReadU32(record, 156);
    out->rightsLow = ReadU32(record, 160);
    out->rightsHigh = ReadU32(record, 164);
}

void LoginInfoExFromLibrary(const uint8_t* record, LOGIN_INFO_EX* out, uint32_t* interval)
{
    memset(out, 0, sizeof *out);
    SchemeFromLibrary(record + kLoginExSchemeOffset, &out->scheme, interval);
    LoginInfoFromLibrary(record, &out->login);
    out->publicCfg.inviteMode = record[1756];
    out->publicCfg.callMode = record[1757];
    out->publicCfg.ownTextColour = ReadU32(record, 1758);
    out->publicCfg.friendsColour = ReadU32(record, 1762);
    out->securityMissing = ReadU32(record, 2286);
    memcpy(out->tail, record + 2290, sizeof out->tail);
}

void UserInfoFromLibrary(const uint8_t* record, uint32_t partMask, USER_INFO* out)
{
    uint8_t* lobby = reinterpret_cast<uint8_t*>(out);
    for (const UserField& f : kUserFields) {
        if (partMask & f.part) CopyField(lobby + f.lobbyOffset, record + f.libraryOffset, f.size, f.text);
    }
    if (partMask & USER_PART_BASIC) out->male = ReadU32(record, kUserFlagOffset) == 1 ? 1 : 0;
}

void UserInfoToLibrary(const USER_INFO& in, uint32_t partMask, uint8_t* record)
{
    const uint8_t* lobby = reinterpret_cast<const uint8_t*>(&in);
    for (const UserField& f : kUserFields) {
        if (partMask & f.part) CopyField(record + f.libraryOffset, lobby + f.lobbyOffset, f.size, f.text);
    }
    if (partMask & USER_PART_BASIC) WriteU32(record, kUserFlagOffset, in.male ? 1 : 2);
}

void RegisterInfoToLibrary(const REGISTER_INFO& in, uint8_t* record)
{
    memset(record, 0, kLibRegisterRecordSize);
    const uint32_t mask = in.partMask & (USER_PART_BASIC | USER_PART_EXTENDED);
    WriteU32(record, 0, mask);
    const uint8_t* lobby = reinterpret_cast<const uint8_t*>(&in.user);
    for (const UserField& f : kUserFields) {
        if (f.lobbyOffset == offsetof(USER_INFO, userId)) continue;
        if (mask & f.part) {
            CopyField(record + f.libraryOffset + kRegisterUserShift, lobby + f.lobbyOffset, f.size,
                      f.text);
        }
    }
    if (mask & USER_PART_BASIC) {
        const bool male = in.user.male != 0;
        WriteU32(record, kRegisterFlagOffsets[0], male ? 1 : 2);
        WriteU32(record, kRegisterFlagOffsets[1], male ? 1 : 0);
        WriteU32(record, kRegisterFlagOffsets[2], male ? 1 : 0);
        WriteU32(record, kRegisterBasicMarkOffset, 1);
    }
    CopyBoundedText(reinterpret_cast<char*>(record + kRegisterUserNameOffset), 64, in.userName,
                    sizeof in.userName);
    CopyBoundedText(reinterpret_cast<char*>(record + kRegisterPasswordOffset), 64, in.password,
                    sizeof in.password);
    WriteU32(record, kRegisterBankFlagOffset, in.createBank);
    if (in.createBank) {
        // Up to the field's 64 bytes; a text of 64 characters fills it whole.
        memcpy(record + kRegisterBankPasswordOffset, in.bankPassword,
               strnlen(in.bankPassword, sizeof in.bankPassword));
    }
}

void BankInfoFromLibrary(const uint8_t* record, BANK_INFO* out)
{
    memset(out, 0, sizeof *out);
    memcpy(&out->beans, record + 8, sizeof out->beans);
    CopyBoundedText(out->name, sizeof out->name, record + 30, 32);
}

bool ProxyToLibrary(const PROXY_INFO& in, LIB_PROXY* out)
{
    memset(out, 0, sizeof *out);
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
    const uint32_t n = count < capacity ? count : capacity;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* e = entries + static_cast<size_t>(i) * kLibServerEntrySize;
        memset(&out[i], 0, sizeof out[i]);
        out[i].address = ReadU32(e, 0);
        memcpy(&out[i].port, e + 4, sizeof out[i].port);
        CopyBoundedText(out[i].name, sizeof out[i].name, e + 10, 32);
    }
    return n;
}

void UserNameFromLibrary(const uint8_t* record, uint8_t* out144)
{
    memset(out144, 0, kLibUserNameRecordSize);
    memcpy(out144, record, 16);
    CopyBoundedText(reinterpret_cast<char*>(out144 + 16), 64, record + 16, 64);
    CopyBoundedText(reinterpret_cast<char*>(out144 + 80), 64, record + 80, 64);
}

int64_t ResourceFromLibrary(const uint8_t* record)
{
    return static_cast<int64_t>(ReadU64(record, 32));
}

void PublicCfgToLibrary(const PUBLIC_CFG& in, uint64_t ownUserId, uint8_t* record)
{
    memset(record, 0, kLibPublicCfgRecordSize);
    WriteU64(record, 0, ownUserId);
    record[8] = in.inviteMode;
    record[9] = in.callMode;
    WriteU32(record, 10, in.ownTextColour);
    WriteU32(record, 14, in.friendsColour);
}

void PublicCfgFromLibrary(const uint8_t* record, PUBLIC_CFG* out)
{
    out->inviteMode = record[8];
    out->callMode = record[9];
    out->ownTextColour = ReadU32(record, 10);
    out->friendsColour = ReadU32(record, 14);
}

void GameCfgToLibrary(const GAME_CFG& in, uint32_t a, uint64_t ownUserId, uint8_t* record)
{
    memset(record, 0, kLibGameCfgRecordSize);
    WriteU32(record, 0, a);
    WriteU64(record, 4, ownUserId);
    CopyBoundedText(reinterpret_cast<char*>(record + 12), 64, in.sitdownPassword,
                    sizeof in.sitdownPassword);
    WriteU32(record, 76, in.sameAddressLimit);
    record[80] = in.option;
    WriteU32(record, 81, 0);
}

void PlayerEntryFromLibrary(const uint8_t* record, PLAYER_LIST_ENTRY* out)
{
    memset(out, 0, sizeof *out);
    out->playerId = ReadU64(record, 0);
    out->secondId = ReadU64(record, 20);
    out->relation = ReadU32(record, 8);
    memcpy(&out->value, record + 12, sizeof out->value);
    out->online = ReadU32(record, 92);
    CopyBoundedText(out->name, sizeof out->name, record + 28, 64);
    CopyBoundedText(out->text, sizeof out->text, record + 96, 64);
    out->word = ReadU32(record, 160);
    out->picture = ReadU32(record, 164);
}

void PlayerListEntryToLibrary(uint64_t ownUserId, uint64_t playerId, uint32_t listType,
                              uint8_t* entry)
{
    memset(entry, 0, kLibPlayerListEntrySize);
    WriteU64(entry, 0, ownUserId);
    WriteU64(entry, 8, playerId);
    WriteU32(entry, 16, listType);
}

void KindEntryFromLibrary(const uint8_t* kind, const char* folder, GAME_KIND_ENTRY* out)
{
    memset(out, 0, sizeof *out);
    out->category = ReadU32(kind, 4);
    out->kindId = ReadU32(kind, 0);
    // Folder and relative path together; a path that would not fit stays
    // empty rather than being cut to the name of some other file.
    const size_t folderLength = strnlen(folder, sizeof out->programPath);
    const size_t relativeLength = strnlen(reinterpret_cast<const char*>(kind + 816), 260);
    if (folderLength + relativeLength < sizeof out->programPath) {
        memcpy(out->programPath, folder, folderLength);
        memcpy(out->programPath + folderLength, kind + 816, relativeLength);
    }
    CopyBoundedText(out->name, sizeof out->name, kind + 16, 32);
    CopyBoundedText(out->text1, sizeof out->text1, kind + 304, 256);
    CopyBoundedText(out->text2, sizeof out->text2, kind + 48, 256);
    out->notMode1 = ReadU32(kind, 1076) != 1 ? 1 : 0;
}

void RoomEntryFromLibrary(const uint8_t* room, uint32_t online, GAME_ROOM_ENTRY* out)
{
    memset(out, 0, sizeof *out);
    out->roomId = ReadU32(room, 0);
    out->serverId = ReadU32(room, 4);
    CopyBoundedText(out->name, sizeof out->name, room + 32, 32);
    out->capacity = ReadU32(room, 12);
    out->tableCount = ReadU32(room, 16);
    CopyBoundedText(out->text1, sizeof out->text1, room + 64, 256);
    CopyBoundedText(out->text2, sizeof out->text2, room + 320, 256);
    CopyBoundedText(out->text3, sizeof out->text3, room + 576, 256);
    out->value28 = ReadU32(room, 28);
    out->online = online;
    out->beansRoom = ReadU32(room, 1344) != 1 ? 1 : 0;
    out->value20 = ReadU32(room, 20);
}

void ServerEntryFromLibrary(const uint8_t* server, uint32_t online, GAME_SERVER_ENTRY* out)
{
    memset(out, 0, sizeof *out);
    out->kindId = ReadU32(server, 4);
    out->serverId = ReadU32(server, 0);
    CopyBoundedText(out->name, sizeof out->name, server + 8, 32);
    out->online = online;
}

uint32_t MapAccountKind(uint32_t kind)
{
    return kind == 0 ? 1 : kind == 1 ? 2 : 0;
}

uint32_t MapTransferDirection(uint32_t dir)
{
    return dir == 0 ? 1 : 2;
}

uint32_t MapPlayerListKind(uint32_t kind)
{
    return kind == 1 ? 2 : 1;
}

uint32_t MapPlayerListType(uint32_t type)
{
    return type <= 2 ? type : 1;
}
