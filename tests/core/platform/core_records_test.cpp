// Conversions between the platform library's records and the lobby's: every
// field is planted at its library offset and looked for at its lobby offset.
#include "core/platform/core_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the text without its terminating zero and without a bounds check, so the caller must
// leave room for it. In a zero-filled record the text ends by itself; a buffer filled with other
// bytes needs its zero written by hand, as the user name record below does.
void Put(Bytes& b, size_t at, const char* text)
{
    memcpy(b.data() + at, text, strlen(text));
}

// Reads at most `size` bytes, so a field with no terminator yields its full width instead of
// running into the next field. Works on library records and on lobby structures alike.
std::string TextAt(const void* base, size_t at, size_t size)
{
    const char* p = static_cast<const char*>(base) + at;
    return std::string(p, strnlen(p, size));
}

// Copies the bytes because several fields lie at offsets that are not a multiple of four, 1758 and
// 814 among them.
uint32_t U32At(const void* base, size_t at)
{
    uint32_t v;
    memcpy(&v, static_cast<const uint8_t*>(base) + at, 4);
    return v;
}

// A text that fills a field of `size` bytes completely (no terminator).
std::string Filler(char c, size_t size)
{
    return std::string(size, c);
}

TEST(CoreRecords, LoginInfoFromLibraryOffsets)
{
    Bytes lib(kLibLoginRecordSize, 0);
    // The planted values differ from one another, so two swapped fields show up, and the eight
    // different bytes of the user id also reveal a wrong byte order or a lost half.
    WriteU64(lib.data(), 0, 0x1122334455667788ull);
    WriteU64(lib.data(), 8, 987654321ull);
    Put(lib, 16, "玩家一");
    Put(lib, 80, "签名");
    WriteU32(lib.data(), 144, 1);
    WriteU32(lib.data(), 148, 2);
    WriteU32(lib.data(), 152, 77);  // not copied anywhere
    WriteU32(lib.data(), 156, 31);
    WriteU32(lib.data(), 160, 0x80);
    WriteU32(lib.data(), 164, 0x20);
    LOGIN_INFO info;
    LoginInfoFromLibrary(lib.data(), &info);
    EXPECT_EQ(0x1122334455667788ull, info.userId);
    EXPECT_EQ(987654321ull, info.loginId);
    EXPECT_EQ("玩家一", std::string(info.name));
    EXPECT_EQ("签名", std::string(info.signature));
    // The order changes on the way: the user type comes from library offset 148, behind the member
    // word at 144.
    EXPECT_EQ(2u, info.userType);
    // The one library word at 144 feeds both `member` and `headIcon`.
    EXPECT_EQ(1u, info.member);
    EXPECT_EQ(1u, info.headIcon);
    EXPECT_EQ(31u, info.profile);
    EXPECT_EQ(0x80u, info.rightsLow);
    EXPECT_EQ(0x20u, info.rightsHigh);
}

// The flag is a comparison with 1, not a test for nonzero: 2 and 0xFFFFFFFF must both give 0.
TEST(CoreRecords, LoginMemberFlagIsOneOnlyForLibraryOne)
{
    const struct {
        uint32_t library;
        uint32_t member;
    } cases[] = {{0, 0}, {1, 1}, {2, 0}, {0xFFFFFFFF, 0}};
    for (const auto& c : cases) {
        Bytes lib(kLibLoginRecordSize, 0);
        WriteU32(lib.data(), 144, c.library);
        // Left uninitialised, so the zeros expected below have to be written by the conversion.
        LOGIN_INFO info;
        LoginInfoFromLibrary(lib.data(), &info);
        EXPECT_EQ(c.member, info.member) << c.library;
        EXPECT_EQ(c.member, info.headIcon) << c.library;
    }
}

TEST(CoreRecords, LoginTextsFillingTheirFieldStayTerminated)
{
    // The name takes bytes 16 to 79 and the signature starts at 80. With both full there is no
    // zero between them, so reading the name without a limit would run on into the signature. The
    // lobby fields give up the 64th byte for the terminator, which leaves 63 characters.
    Bytes lib(kLibLoginRecordSize, 0);
    Put(lib, 16, Filler('n', 64).c_str());
    Put(lib, 80, Filler('s', 64).c_str());
    LOGIN_INFO info;
    LoginInfoFromLibrary(lib.data(), &info);
    EXPECT_EQ(Filler('n', 63), std::string(info.name));
    EXPECT_EQ(Filler('s', 63), std::string(info.signature));
}

// A name that fills its field and ends in a double-byte character loses the
// whole character, not only its trail byte.
TEST(CoreRecords, TextCutBeforeADoubleByteCharacter)
{
    Bytes lib(kLibLoginRecordSize, 0);
    // 62 letters and a two-byte character make 64 bytes. A plain cut to 63 would keep the lead
    // byte 0xB1 without its partner, so the result has to stop at 62.
    Put(lib, 16, (Filler('n', 62) + "\xB1\xED").c_str());
    // Here the pair occupies bytes 61 and 62 and the last letter byte 63. The cut to 63 bytes
    // falls behind the pair, which must therefore survive: the whole character goes only when the
    // cut would split it.
    Put(lib, 80, (Filler('s', 61) + "\xB1\xED" + "s").c_str());
    LOGIN_INFO info;
    LoginInfoFromLibrary(lib.data(), &info);
    EXPECT_EQ(Filler('n', 62), std::string(info.name));
    EXPECT_EQ(Filler('s', 61) + "\xB1\xED", std::string(info.signature));

    Bytes room(kLibGameRoomSize, 0);
    // The same rule in a 32-byte field: 30 letters plus the pair fill it, 31 bytes would split the
    // pair, so 30 remain.
    Put(room, 32, (Filler('r', 30) + "\xB1\xED").c_str());
    GAME_ROOM_ENTRY e;
    RoomEntryFromLibrary(room.data(), 0, &e);
    EXPECT_EQ(Filler('r', 30), std::string(e.name));
}

// The scheme texts: where each lobby text comes from, in the scheme record
// and in the extended login record.
struct SchemeCase {
    // Index into `LOBBY_SCHEME::texts`.
    uint32_t text;
    size_t schemeAt;
    // Equals `schemeAt` + 168 in each row, for example 292 + 168 = 460. The extended record
    // carries the scheme data directly behind its 168 bytes of login fields, whose last word is at
    // 164.
    size_t extendedAt;
};
// SCHEME_UNUSED has no row because no library text feeds it; the tests expect that slot to come
// out empty.
const SchemeCase kSchemeCases[] = {
    {SCHEME_CAPTION_ADVERT, 292, 460},    {SCHEME_GIFT_PAGE, 36, 204},
    {SCHEME_SHOP_PAGE, 1316, 1484},       {SCHEME_HOME_PAGE, 804, 972},
    {SCHEME_HOME_NAV_PREFIX, 1060, 1228}, {SCHEME_LOGOUT_ADVERT, 548, 716},
};

// The index is part of the text, so a text that lands in the wrong slot does not compare equal.
std::string SchemeText(uint32_t i)
{
    return "http://page" + std::to_string(i) + ".example/";
}

TEST(CoreRecords, SchemeTextsValueAndInterval)
{
    Bytes lib(kLibSchemeRecordSize, 0);
    for (const auto& c : kSchemeCases)
        Put(lib, c.schemeAt, SchemeText(c.text).c_str());
    // Stays in front of the first lobby text at 36. It must not turn up in any slot, the unused
    // one included.
    Put(lib, 0, "not a text of the lobby");
    WriteU32(lib.data(), 1572, 30000);
    WriteU32(lib.data(), 1576, 12);
    LOBBY_SCHEME scheme;
    // Prefilled with nonzero bytes, so an empty unused slot proves that the conversion writes it
    // and does not rely on a cleared structure.
    memset(&scheme, 0x55, sizeof scheme);
    uint32_t interval = 0;
    SchemeFromLibrary(lib.data(), &scheme, &interval);
    for (const auto& c : kSchemeCases)
        EXPECT_EQ(SchemeText(c.text), std::string(scheme.texts[c.text])) << c.text;
    EXPECT_EQ("", std::string(scheme.texts[SCHEME_UNUSED]));
    EXPECT_EQ(12u, scheme.value);
    // The interval leaves through its own out parameter, while the word behind it, at 1576,
    // becomes `scheme.value`.
    EXPECT_EQ(30000u, interval);
}

TEST(CoreRecords, ExtendedLoginWithItsTail)
{
    Bytes lib(kLibLoginRecordExSize, 0);
    WriteU64(lib.data(), 0, 4242);
    Put(lib, 16, "name");
    WriteU32(lib.data(), 164, 9);
    for (const auto& c : kSchemeCases)
        Put(lib, c.extendedAt, SchemeText(c.text).c_str());
    // The scheme's two closing words, again moved by 168: 1572 becomes 1740 and 1576 becomes 1744.
    WriteU32(lib.data(), 1740, 45000);
    WriteU32(lib.data(), 1744, 3);
    lib[1756] = 1;
    lib[1757] = 2;
    // The fields from 1756 on are packed without padding, so these words start at offsets that are
    // not a multiple of four.
    WriteU32(lib.data(), 1758, 0xFF8080);
    WriteU32(lib.data(), 1762, 0x40FF00);
    WriteU32(lib.data(), 2286, 5);
    // The pattern repeats only after 256 bytes, since 7 is odd. A block copied from a start that
    // is off by fewer bytes than that fails the comparison.
    for (size_t i = 0; i < 3076; ++i)
        lib[2290 + i] = static_cast<uint8_t>(i * 7 + 1);

    LOGIN_INFO_EX info;
    uint32_t interval = 0;
    LoginInfoExFromLibrary(lib.data(), &info, &interval);
    for (const auto& c : kSchemeCases)
        EXPECT_EQ(SchemeText(c.text), std::string(info.scheme.texts[c.text]));
    EXPECT_EQ("", std::string(info.scheme.texts[SCHEME_UNUSED]));
    EXPECT_EQ(3u, info.scheme.value);
    EXPECT_EQ(45000u, interval);
    // The rest is checked by raw offset rather than by member, which pins the layout of the lobby
    // structure itself.
    const auto* raw = reinterpret_cast<const uint8_t*>(&info);
    uint64_t userId;
    // The login fields follow the scheme at 1796 and keep their library spacing: the id at +0, the
    // name at +16, the last word at +164. They end at 1796 + 168 = 1964, where the tail begins.
    memcpy(&userId, raw + 1796, 8);
    EXPECT_EQ(4242u, userId);
    EXPECT_EQ("name", TextAt(raw, 1796 + 16, 64));
    EXPECT_EQ(9u, U32At(raw, 1796 + 164));
    EXPECT_EQ(1, raw[1964]);
    EXPECT_EQ(2, raw[1965]);
    EXPECT_EQ(0xFF8080u, U32At(raw, 1966));
    EXPECT_EQ(0x40FF00u, U32At(raw, 1970));
    // Library bytes 1766 to 2285 have no counterpart: the word from 1762 ends at lobby offset
    // 1974, and the word from 2286 follows right there.
    EXPECT_EQ(5u, U32At(raw, 1974));
    EXPECT_EQ(0, memcmp(raw + 1978, lib.data() + 2290, 3076));
}

// USER_INFO fields: lobby field, library offset, size, part; texts only.
struct UserCase {
    // Offset inside USER_INFO, used on the raw bytes so that one loop can check the texts of both
    // parts.
    size_t lobbyAt;
    size_t libraryAt;
    size_t size;
    // The mask bit that must be set for this field to be converted.
    uint32_t part;
};
// The distance between the two layouts is not constant: 8 and 12 for the basic texts, 58 for the
// first three extended ones, 90 from lobby offset 284 on. The last jump comes from 32 library
// bytes at 342 that match no lobby text, so one block copy could not do the conversion.
const UserCase kUserTexts[] = {
    {12, 20, 64, USER_PART_BASIC},      {76, 88, 32, USER_PART_BASIC},
    {108, 166, 16, USER_PART_EXTENDED}, {124, 182, 128, USER_PART_EXTENDED},
    {252, 310, 32, USER_PART_EXTENDED}, {284, 374, 64, USER_PART_EXTENDED},
    {348, 438, 16, USER_PART_EXTENDED}, {364, 454, 64, USER_PART_EXTENDED},
    {428, 518, 32, USER_PART_EXTENDED}, {468, 558, 256, USER_PART_EXTENDED},
    {728, 818, 32, USER_PART_EXTENDED}, {760, 850, 32, USER_PART_EXTENDED},
    {792, 882, 64, USER_PART_EXTENDED}, {856, 946, 128, USER_PART_EXTENDED},
};

std::string UserText(size_t i)
{
    return "t" + std::to_string(i * 3 + 10);
}

// A record with both parts filled, so that whatever is absent after a conversion was held back by
// the mask.
Bytes LibraryUserRecord()
{
    Bytes lib(kLibUserRecordSize, 0);
    WriteU64(lib.data(), 0, 0xABCDEF0012345678ull);
    WriteU32(lib.data(), 8, 1);
    for (size_t i = 0; i < sizeof kUserTexts / sizeof kUserTexts[0]; ++i) {
        Put(lib, kUserTexts[i].libraryAt, UserText(i).c_str());
    }
    const double date = 39000.5;
    memcpy(lib.data() + 550, &date, 8);
    WriteU32(lib.data(), 814, 2);
    return lib;
}

TEST(CoreRecords, UserInfoFromLibraryByPart)
{
    const Bytes lib = LibraryUserRecord();
    // Covers no part, either part alone, and both together.
    for (uint32_t mask : {0u, 1u, 2u, 3u}) {
        USER_INFO info;
        // Cleared first, so that a field outside the mask is expected to read as zero or empty.
        memset(&info, 0, sizeof info);
        UserInfoFromLibrary(lib.data(), mask, &info);
        const bool basic = mask & USER_PART_BASIC, extended = mask & USER_PART_EXTENDED;
        EXPECT_EQ(basic ? 0xABCDEF0012345678ull : 0u, info.userId) << mask;
        EXPECT_EQ(basic ? 1u : 0u, info.male) << mask;
        EXPECT_EQ(extended ? 39000.5 : 0.0, info.date) << mask;
        EXPECT_EQ(extended ? 2u : 0u, info.education) << mask;
        for (size_t i = 0; i < sizeof kUserTexts / sizeof kUserTexts[0]; ++i) {
            const UserCase& c = kUserTexts[i];
            const bool covered = (mask & c.part) != 0;
            EXPECT_EQ(covered ? UserText(i) : "", TextAt(&info, c.lobbyAt, c.size))
                << "mask " << mask << " lobby offset " << c.lobbyAt;
        }
    }
}

TEST(CoreRecords, UserInfoToLibraryReplacesOnlyTheParts)
{
    USER_INFO info;
    memset(&info, 0, sizeof info);
    // These values differ from those in LibraryUserRecord, so a replaced field can be told from a
    // kept one.
    info.userId = 77;
    info.male = 0;
    for (size_t i = 0; i < sizeof kUserTexts / sizeof kUserTexts[0]; ++i) {
        const std::string text = "new" + std::to_string(i);
        // The terminator is not copied; the zeros from the memset above end the text.
        memcpy(reinterpret_cast<char*>(&info) + kUserTexts[i].lobbyAt, text.c_str(), text.size());
    }
    info.date = 2.0;
    info.education = 1;

    // One part at a time, so each run also proves that the other part is kept. With mask 1, the
    // texts at 20 and 88 become "new0" and "new1", while the one at 166 stays "t16".
    for (uint32_t mask : {1u, 2u}) {
        Bytes lib = LibraryUserRecord();
        lib[12] = 0x77;  // bytes between fields stay as they are
        UserInfoToLibrary(info, mask, lib.data());
        EXPECT_EQ(0x77, lib[12]);
        for (size_t i = 0; i < sizeof kUserTexts / sizeof kUserTexts[0]; ++i) {
            const UserCase& c = kUserTexts[i];
            const std::string expected = (mask & c.part) ? "new" + std::to_string(i) : UserText(i);
            EXPECT_EQ(expected, TextAt(lib.data(), c.libraryAt, c.size))
                << mask << " " << c.libraryAt;
        }
        if (mask == USER_PART_BASIC) {
            EXPECT_EQ(77u, ReadU64(lib.data(), 0));
            EXPECT_EQ(2u, U32At(lib.data(), 8));  // lobby 0 -> library 2
        } else {
            EXPECT_EQ(0xABCDEF0012345678ull, ReadU64(lib.data(), 0));
            EXPECT_EQ(1u, U32At(lib.data(), 8));
            double date;
            memcpy(&date, lib.data() + 550, 8);
            EXPECT_EQ(2.0, date);
            EXPECT_EQ(1u, U32At(lib.data(), 814));
        }
    }
}

// The two codings differ: the library uses 1 and 2 where the lobby uses 1 and 0. Library 0 also
// reads as lobby 0, so a record that goes there and back turns its 0 into 2. Towards the library a
// nonzero value such as 5 counts as 1.
TEST(CoreRecords, UserFlagBothDirections)
{
    const struct {
        uint32_t library;
        uint32_t lobby;
    } fromLibrary[] = {{1, 1}, {2, 0}, {0, 0}};
    for (const auto& c : fromLibrary) {
        Bytes lib(kLibUserRecordSize, 0);
        WriteU32(lib.data(), 8, c.library);
        USER_INFO info{};
        UserInfoFromLibrary(lib.data(), USER_PART_BASIC, &info);
        EXPECT_EQ(c.lobby, info.male) << c.library;
    }
    const struct {
        uint32_t lobby;
        uint32_t library;
    } toLibrary[] = {{1, 1}, {0, 2}, {5, 1}};
    for (const auto& c : toLibrary) {
        Bytes lib(kLibUserRecordSize, 0);
        USER_INFO info{};
        info.male = c.lobby;
        UserInfoToLibrary(info, USER_PART_BASIC, lib.data());
        EXPECT_EQ(c.library, U32At(lib.data(), 8)) << c.lobby;
    }
}

// Fills fields of both parts whatever the mask says, so a field missing from the library record
// was left out because of `partMask`. The user id is set to show that it is dropped.
REGISTER_INFO SampleRegistration(uint32_t mask, uint32_t male, uint32_t createBank)
{
    REGISTER_INFO r;
    memset(&r, 0, sizeof r);
    r.partMask = mask;
    r.user.userId = 99;
    r.user.male = male;
    strcpy(r.user.signature, "sig");
    strcpy(r.user.idCard, "110101");
    strcpy(r.user.qq, "12345");
    strcpy(r.user.email, "a@b.c");
    strcpy(r.userName, "newuser");
    strcpy(r.password, "secret");
    r.createBank = createBank;
    // memcpy, because strcpy would add a terminator as a 65th byte, behind the field.
    memcpy(r.bankPassword, Filler('p', 64).c_str(), 64);  // all 64 bytes used
    return r;
}

TEST(CoreRecords, RegistrationRecordLayout)
{
    // Starts from 0xEE bytes, so the zeros expected below must come from the conversion and not
    // from the buffer.
    Bytes lib(kLibRegisterRecordSize, 0xEE);
    RegisterInfoToLibrary(SampleRegistration(3, 1, 1), lib.data());
    EXPECT_EQ(3u, U32At(lib.data(), 0));
    EXPECT_EQ(0u, ReadU64(lib.data(), 4));  // the user id is not copied
    EXPECT_EQ(1u, U32At(lib.data(), 12));
    EXPECT_EQ(1u, U32At(lib.data(), 16));
    EXPECT_EQ(1u, U32At(lib.data(), 20));
    EXPECT_EQ("sig", TextAt(lib.data(), 24, 64));
    EXPECT_EQ(1u, U32At(lib.data(), 88));
    EXPECT_EQ("110101", TextAt(lib.data(), 92, 32));
    EXPECT_EQ("12345", TextAt(lib.data(), 170, 16));
    EXPECT_EQ("a@b.c", TextAt(lib.data(), 950, 128));
    EXPECT_EQ("newuser", TextAt(lib.data(), 1078, 64));
    EXPECT_EQ("secret", TextAt(lib.data(), 1142, 64));
    EXPECT_EQ(1u, U32At(lib.data(), 1206));
    // Unlike the lobby names, this field is passed on at its full 64 bytes with no terminator,
    // hence the explicit length.
    EXPECT_EQ(Filler('p', 64), std::string(reinterpret_cast<const char*>(lib.data()) + 1210, 64));
}

TEST(CoreRecords, RegistrationPartsFlagAndStrongbox)
{
    // Female, basic part only, no strongbox.
    Bytes lib(kLibRegisterRecordSize, 0xEE);
    RegisterInfoToLibrary(SampleRegistration(1, 0, 0), lib.data());
    EXPECT_EQ(2u, U32At(lib.data(), 12));
    EXPECT_EQ(0u, U32At(lib.data(), 16));
    EXPECT_EQ(0u, U32At(lib.data(), 20));
    // The word at 88 goes with the basic part: it is 1 for masks 1 and 3, and 0 for mask 2.
    EXPECT_EQ(1u, U32At(lib.data(), 88));
    EXPECT_EQ("", TextAt(lib.data(), 170, 16));  // extended part not given
    EXPECT_EQ(0u, U32At(lib.data(), 1206));
    // The source still holds a bank password, but with `createBank` 0 it must not reach the
    // record. Comparing up to the end also fixes the record size at 1210 + 64 = 1274 bytes.
    EXPECT_EQ(Bytes(64, 0), Bytes(lib.begin() + 1210, lib.end()));

    // Extended part only: no flag words, no mark at 88.
    RegisterInfoToLibrary(SampleRegistration(2, 1, 0), lib.data());
    // The buffer still holds the previous result, so the zeros at 12 and 88 and the empty text at
    // 24 show that old contents are cleared.
    EXPECT_EQ(2u, U32At(lib.data(), 0));
    EXPECT_EQ(0u, U32At(lib.data(), 12));
    EXPECT_EQ(0u, U32At(lib.data(), 88));
    EXPECT_EQ("", TextAt(lib.data(), 24, 64));
    EXPECT_EQ("12345", TextAt(lib.data(), 170, 16));
    // The account name belongs to neither part and is written for this mask too.
    EXPECT_EQ("newuser", TextAt(lib.data(), 1078, 64));
}

TEST(CoreRecords, StrongboxRecord)
{
    Bytes lib(kLibBankRecordSize, 0);
    // Negative and wider than 32 bits, so both a lost upper half and a lost sign would show.
    const int64_t beans = -123456789012LL;
    memcpy(lib.data() + 8, &beans, 8);
    Put(lib, 30, Filler('b', 32).c_str());
    BANK_INFO bank;
    // With nonzero bytes behind it, the name compares equal only if the conversion writes the
    // terminator; a full 32-byte field keeps 31 characters.
    memset(&bank, 0x33, sizeof bank);
    BankInfoFromLibrary(lib.data(), &bank);
    EXPECT_EQ(beans, bank.beans);
    EXPECT_EQ(Filler('b', 31), std::string(bank.name));
}

// The numbering is translated, not passed through: 0 becomes 4, 1 stays 1 and 2 becomes 3. Other
// values are refused with false.
TEST(CoreRecords, ProxyTypeMapping)
{
    const struct {
        uint32_t lobby;
        bool passed;
        uint32_t library;
    } cases[] = {
        {0, true, 4},  {1, true, 1},  {2, true, 3},
        {3, false, 0}, {4, false, 0}, {0xFFFFFFFF, false, 0},
    };
    const char* host = "proxy.example";
    const char* user = "u";
    const char* password = "p";
    for (const auto& c : cases) {
        PROXY_INFO in{c.lobby, host, 8080, user, password};
        LIB_PROXY out;
        EXPECT_EQ(c.passed, ProxyToLibrary(in, &out)) << c.lobby;
        // `out` starts uninitialised, so its contents are examined only after a success.
        if (!c.passed)
            continue;
        const auto* raw = reinterpret_cast<const uint8_t*>(&out);
        EXPECT_EQ(c.library, U32At(raw, 0));
        // The record holds the address of the caller's text in four bytes, not a copy. The strings
        // must therefore outlive the record, and the comparison needs addresses that fit in 32
        // bits.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(host), U32At(raw, 4));
        // The port takes two bytes, low byte first: 8080 is 0x1F90, so 0x90 is at 8 and 0x1F at 9.
        // The two bytes behind it must be zero.
        EXPECT_EQ(8080, raw[8] | raw[9] << 8);
        EXPECT_EQ(0, raw[10] | raw[11]);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(user), U32At(raw, 12));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(password), U32At(raw, 16));
    }
}

// Unlisted inputs do not fail but fall back to a fixed result: account kind 0, transfer direction
// 2, list kind 1 and list type 1. The inputs 3 and 0xFFFFFFFF check this for the four mappings.
TEST(CoreRecords, MappedArguments)
{
    const struct {
        uint32_t in, kind, direction, listKind, listType;
    } cases[] = {
        {0, 1, 1, 1, 0}, {1, 2, 2, 2, 1},          {2, 0, 2, 1, 2},
        {3, 0, 2, 1, 1}, {0xFFFFFFFF, 0, 2, 1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.kind, MapAccountKind(c.in)) << c.in;
        EXPECT_EQ(c.direction, MapTransferDirection(c.in)) << c.in;
        EXPECT_EQ(c.listKind, MapPlayerListKind(c.in)) << c.in;
        EXPECT_EQ(c.listType, MapPlayerListType(c.in)) << c.in;
    }
}

TEST(CoreRecords, LoginServersBoundedByCapacity)
{
    Bytes lib(3 * kLibServerEntrySize, 0);
    for (uint32_t i = 0; i < 3; ++i) {
        uint8_t* e = lib.data() + i * kLibServerEntrySize;
        WriteU32(e, 0, 0x0100007F + i);
        // The port's low byte comes first: 0x10 and 0x27 give 0x2710 for the first entry, 0x2711
        // for the second.
        e[4] = static_cast<uint8_t>(0x10 + i);
        e[5] = 0x27;
        memset(e + 6, 0xCC, 4);  // ignored
        memcpy(e + 10, ("srv" + std::to_string(i)).c_str(), 4);
    }
    SERVER_ADDR out[3];
    memset(out, 0, sizeof out);
    // Three entries are offered with room for two: the result is the number written, and the third
    // slot keeps its zero.
    EXPECT_EQ(2u, ServersFromLibrary(lib.data(), 3, out, 2));
    EXPECT_EQ(0u, out[2].address);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(0x0100007Fu + i, out[i].address);
        EXPECT_EQ(0x2710 + i, out[i].port);
        EXPECT_EQ("srv" + std::to_string(i), std::string(out[i].name));
    }
}

TEST(CoreRecords, SmallRecords)
{
    Bytes name(kLibUserNameRecordSize, 0xAB);
    WriteU64(name.data(), 0, 1);
    WriteU64(name.data(), 8, 2);
    Put(name, 16, "who");
    // The record is filled with 0xAB and Put adds no terminator, so without this zero the text
    // would run on into the filler.
    name[16 + 3] = 0;
    Put(name, 80, "else");
    name[80 + 4] = 0;
    uint8_t out[kLibUserNameRecordSize];
    UserNameFromLibrary(name.data(), out);
    EXPECT_EQ(1u, ReadU64(out, 0));
    EXPECT_EQ(2u, ReadU64(out, 8));
    EXPECT_EQ("who", TextAt(out, 16, 64));
    EXPECT_EQ("else", TextAt(out, 80, 64));
    // The source holds 0xAB here, so the zero shows that the text is copied up to its end and the
    // rest of the field cleared, not the 64 bytes taken over whole.
    EXPECT_EQ(0, out[16 + 10]);  // zeroed behind the text

    Bytes resource(kLibResourceRecordSize, 0);
    // Above 4294967295, so a read of just the lower 32 bits would fail.
    WriteU64(resource.data(), 32, 5000000000ull);
    EXPECT_EQ(5000000000LL, ResourceFromLibrary(resource.data()));

    PUBLIC_CFG cfg{2, 1, 0xFF8080, 0x40FF00};
    Bytes pub(kLibPublicCfgRecordSize, 0xEE);
    PublicCfgToLibrary(cfg, 4242, pub.data());
    EXPECT_EQ(4242u, ReadU64(pub.data(), 0));
    EXPECT_EQ(2, pub[8]);
    EXPECT_EQ(1, pub[9]);
    EXPECT_EQ(0xFF8080u, U32At(pub.data(), 10));
    EXPECT_EQ(0x40FF00u, U32At(pub.data(), 14));
    EXPECT_EQ(0, pub[18]);
    PUBLIC_CFG back{};
    PublicCfgFromLibrary(pub.data(), &back);
    // The round trip gives back the settings; the user id was a separate argument and has no place
    // in PUBLIC_CFG.
    EXPECT_EQ(0, memcmp(&cfg, &back, sizeof cfg));

    GAME_CFG game{};
    strcpy(game.sitdownPassword, "1234");
    game.sameAddressLimit = 3;
    game.option = 7;
    game.reserved = 0xDEADBEEF;
    Bytes gameRecord(kLibGameCfgRecordSize, 0xEE);
    GameCfgToLibrary(game, 11, 4242, gameRecord.data());
    EXPECT_EQ(11u, U32At(gameRecord.data(), 0));
    EXPECT_EQ(4242u, ReadU64(gameRecord.data(), 4));
    EXPECT_EQ("1234", TextAt(gameRecord.data(), 12, 64));
    EXPECT_EQ(3u, U32At(gameRecord.data(), 76));
    EXPECT_EQ(7, gameRecord[80]);
    // `reserved` is not handed on: its value is dropped and the word directly behind the option
    // byte is zero.
    EXPECT_EQ(0u, U32At(gameRecord.data(), 81));
    EXPECT_EQ(0, gameRecord[604]);
}

TEST(CoreRecords, PlayerRecords)
{
    Bytes lib(kLibPlayerRecordSize, 0);
    WriteU64(lib.data(), 0, 1001);
    WriteU32(lib.data(), 8, 1);
    const double value = 3.25;
    memcpy(lib.data() + 12, &value, 8);
    WriteU64(lib.data(), 20, 2002);
    Put(lib, 28, "friend");
    WriteU32(lib.data(), 92, 1);
    Put(lib, 96, "hello");
    WriteU32(lib.data(), 160, 6);
    WriteU32(lib.data(), 164, 12);
    PLAYER_LIST_ENTRY e;
    memset(&e, 0x44, sizeof e);
    PlayerEntryFromLibrary(lib.data(), &e);
    EXPECT_EQ(1001u, e.playerId);
    EXPECT_EQ(2002u, e.secondId);
    // Library order is id, relation, value, second id; a straight copy of the two ids as
    // neighbours would pick up the relation word.
    EXPECT_EQ(1u, e.relation);
    EXPECT_EQ(3.25, e.value);
    EXPECT_EQ(1u, e.online);
    EXPECT_EQ("friend", std::string(e.name));
    EXPECT_EQ("hello", std::string(e.text));
    EXPECT_EQ(6u, e.word);
    EXPECT_EQ(12u, e.picture);

    uint8_t entry[kLibPlayerListEntrySize];
    memset(entry, 0xEE, sizeof entry);
    PlayerListEntryToLibrary(4242, 1001, 2, entry);
    EXPECT_EQ(4242u, ReadU64(entry, 0));
    EXPECT_EQ(1001u, ReadU64(entry, 8));
    EXPECT_EQ(2u, U32At(entry, 16));
    // The 44 bytes behind the last field are cleared, although the buffer started as 0xEE.
    EXPECT_EQ(Bytes(44, 0), Bytes(entry + 20, entry + 64));
}

Bytes KindRecord(uint32_t id, uint32_t category, const char* name, const std::string& path,
                 uint32_t mode)
{
    Bytes k(kLibGameKindSize, 0);
    WriteU32(k.data(), 0, id);
    WriteU32(k.data(), 4, category);
    Put(k, 16, name);
    Put(k, 48, "text48");
    Put(k, 304, "text304");
    // The path field is 260 bytes wide and the mode word follows at 816 + 260 = 1076. Limiting the
    // copy keeps a longer path from running into it.
    memcpy(k.data() + 816, path.data(), path.size() < 260 ? path.size() : 260);
    WriteU32(k.data(), 1076, mode);
    return k;
}

TEST(CoreRecords, KindEntry)
{
    GAME_KIND_ENTRY e;
    KindEntryFromLibrary(KindRecord(7, 2, "象棋", "games\\chess\\chess.exe", 1).data(),
                         "C:\\Lobby\\", &e);
    EXPECT_EQ(2u, e.category);
    EXPECT_EQ(7u, e.kindId);
    EXPECT_EQ("C:\\Lobby\\games\\chess\\chess.exe", std::string(e.programPath));
    EXPECT_EQ("象棋", std::string(e.name));
    // The two texts swap order: `text1` comes from offset 304, `text2` from 48.
    EXPECT_EQ("text304", std::string(e.text1));
    EXPECT_EQ("text48", std::string(e.text2));
    // The sense is inverted: library mode 1 gives 0, and mode 0 gives 1 below.
    EXPECT_EQ(0u, e.notMode1);
    KindEntryFromLibrary(KindRecord(7, 2, "x", "a.exe", 0).data(), "C:\\", &e);
    EXPECT_EQ(1u, e.notMode1);
}

// A long program folder with a platform path of 259 characters does not fit
// the 260-byte path: the path is left empty instead of overflowing it.
TEST(CoreRecords, KindPathThatDoesNotFitStaysEmpty)
{
    const std::string folder = "C:\\" + std::string(200, 'f') + "\\";
    const std::string relative(259, 'r');  // not terminated inside its field
    Bytes kind = KindRecord(1, 0, "k", relative, 0);
    GAME_KIND_ENTRY e;
    // Nonzero filler, so the empty path has to be written by the conversion.
    memset(&e, 0x5A, sizeof e);
    KindEntryFromLibrary(kind.data(), folder.c_str(), &e);
    EXPECT_EQ("", std::string(e.programPath));
    EXPECT_EQ("k", std::string(e.name));  // the fields behind the path are intact

    // The longest path that fits: the folder has 3 + 200 + 1 = 204 characters, which leaves 55.
    // Together they make 259, and the terminator takes the last of the 260 bytes.
    const std::string fits(259 - folder.size(), 'r');
    KindEntryFromLibrary(KindRecord(1, 0, "k", fits, 0).data(), folder.c_str(), &e);
    EXPECT_EQ(folder + fits, std::string(e.programPath));
}

TEST(CoreRecords, RoomAndServerEntries)
{
    Bytes room(kLibGameRoomSize, 0);
    WriteU32(room.data(), 0, 501);
    WriteU32(room.data(), 4, 301);
    WriteU32(room.data(), 12, 400);
    WriteU32(room.data(), 16, 100);
    WriteU32(room.data(), 20, 4);
    WriteU32(room.data(), 28, 9);
    Put(room, 32, "新手房");
    Put(room, 64, "r64");
    Put(room, 320, "r320");
    Put(room, 576, "r576");
    Put(room, 832, "rules are not copied");
    // The same record is converted twice with just the mode word changed; `beansRoom` is the
    // inverse, 0 for mode 1 and 1 for mode 0.
    for (uint32_t mode : {1u, 0u}) {
        WriteU32(room.data(), 1344, mode);
        GAME_ROOM_ENTRY e;
        // The online count is supplied by the caller and does not come from the library record.
        RoomEntryFromLibrary(room.data(), 33, &e);
        EXPECT_EQ(501u, e.roomId);
        EXPECT_EQ(301u, e.serverId);
        EXPECT_EQ("新手房", std::string(e.name));
        EXPECT_EQ(400u, e.capacity);
        EXPECT_EQ(100u, e.tableCount);
        EXPECT_EQ("r64", std::string(e.text1));
        EXPECT_EQ("r320", std::string(e.text2));
        EXPECT_EQ("r576", std::string(e.text3));
        EXPECT_EQ(9u, e.value28);
        EXPECT_EQ(33u, e.online);
        EXPECT_EQ(mode == 1 ? 0u : 1u, e.beansRoom);
        EXPECT_EQ(4u, e.value20);
    }

    Bytes server(kLibGameServerSize, 0);
    WriteU32(server.data(), 0, 301);
    WriteU32(server.data(), 4, 7);
    Put(server, 8, "电信一区");
    GAME_SERVER_ENTRY s;
    ServerEntryFromLibrary(server.data(), 12, &s);
    EXPECT_EQ(7u, s.kindId);
    EXPECT_EQ(301u, s.serverId);
    EXPECT_EQ("电信一区", std::string(s.name));
    EXPECT_EQ(12u, s.online);
    // The conversion also sets up the room list as empty, with no entries and a null pointer,
    // although `s` was not initialised.
    EXPECT_EQ(0u, s.rooms.count);
    EXPECT_EQ(nullptr, s.rooms.entries);
}

}  // namespace
