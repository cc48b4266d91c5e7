// The login settings store against small config.ini / System.ini files
// written per test into a folder of its own.
#include "shell/login/login_settings.h"

#include "proto/des.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// Both texts belong to the default key. "demo123" and its NUL fill one block of 8 bytes, hence 16
// digits; "check123" needs 9 bytes, hence two blocks and 32 digits.
const char kDemoStored[] = "9bc26e70d3b626e3";
const char kCheckStored[] = "b6df7717f156743d9401d79295c0e58b";

// Runs each pair both ways against fixed texts, so that a change made to encoder and decoder
// alike, which a round trip would miss, still fails. The empty password is stored as an empty
// text, not as an enciphered block holding only its NUL.
TEST(StoredPassword, KnownVectorsAndTheEmptyPassword)
{
    struct Case {
        const char* password;
        const char* stored;
    } cases[] = {{"demo123", kDemoStored}, {"check123", kCheckStored}, {"", ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(CString(c.stored), EncodeStoredPassword(c.password, kDefaultPasswordKey))
            << c.password;
        EXPECT_EQ(CString(c.password), DecodeStoredPassword(c.stored, kDefaultPasswordKey))
            << c.stored;
    }
}

// The NUL is enciphered with the text, so the digits number (length + 1) rounded up to a multiple
// of 8, times two. Length 7 gives 8 bytes and 16 digits, length 8 gives 16 bytes and 32 digits,
// and length 47 gives 48 bytes and 96 digits.
TEST(StoredPassword, LengthsNearTheBlockSizeRoundTrip)
{
    struct Case {
        size_t length;
        int digits;
    } cases[] = {{1, 16}, {7, 16}, {8, 32}, {9, 32}, {15, 32}, {16, 48}, {47, 96}};
    for (const Case& c : cases) {
        std::string password;
        // Yields codes from 33 to 122, so no NUL can end the text early. Since 7 and 90 share no
        // factor, the characters repeat only after 90 places; within the 47 used here they all
        // differ, and blocks that were swapped or doubled would show.
        for (size_t i = 0; i < c.length; ++i)
            password += static_cast<char>('!' + (i * 7) % 90);
        CString stored = EncodeStoredPassword(password.c_str(), kDefaultPasswordKey);
        EXPECT_EQ(c.digits, stored.GetLength()) << c.length;
        // Stored digits must be lower case, although the decoder takes capitals too. Other tests
        // compare whole sections as text and rely on this.
        for (int i = 0; i < stored.GetLength(); ++i)
            EXPECT_TRUE(isxdigit(static_cast<unsigned char>(stored[i])) && !isupper(stored[i]))
                << stored.GetString();
        EXPECT_EQ(CString(password.c_str()), DecodeStoredPassword(stored, kDefaultPasswordKey))
            << c.length;
    }
    // Double-byte text survives as bytes.
    EXPECT_EQ(
        CString("密码ab"),
        DecodeStoredPassword(EncodeStoredPassword("密码ab", "abcdefghijklmn"), "abcdefghijklmn"));
}

// What DesCrypt deciphers from these bytes, up to the first zero byte.
std::string Deciphered(std::vector<uint8_t> bytes)
{
    // Pads with zeros to whole blocks of 8: 8 bytes stay 8, while 9 would become 16.
    bytes.resize((bytes.size() + 7) / 8 * 8, 0);
    // One buffer is both input and output. The 14 is the key length in bytes, the same length that
    // a configured key must have to be accepted.
    DesCrypt(bytes.data(), bytes.data(), static_cast<int32_t>(bytes.size()),
             reinterpret_cast<const uint8_t*>(kDefaultPasswordKey), 14, true);
    std::string out;
    for (uint8_t b : bytes) {
        // The password's own NUL was enciphered with it, so the first zero byte marks the end of
        // the text and what follows is padding.
        if (!b)
            break;
        out += static_cast<char>(b);
    }
    return out;
}

// The expected text for damaged input comes from Deciphered, which calls DesCrypt directly. The
// decoder's treatment of digits is thus checked without using the decoder itself.
TEST(StoredPassword, DecodingReadsPairsAndStopsWhereItMust)
{
    // Capital digits read alike; a pair that is not hexadecimal is the byte 0.
    EXPECT_EQ(CString("demo123"), DecodeStoredPassword("9BCF49EE30B84BEE", kDefaultPasswordKey));
    // This is kDemoStored with its second byte, dc, replaced by 00. Both damaged texts below spoil
    // that same pair: "zc" has one bad digit and "-+" has two, yet each must count as a whole zero
    // byte, not as 0c.
    std::string expected = Deciphered({0x9b, 0x00, 0xbf, 0x49, 0xf6, 0xf3, 0x06, 0xff});
    // Makes sure that the zeroed byte changes the result; otherwise the two checks below could
    // pass with a decoder that read the pair in some other way.
    EXPECT_NE("demo123", expected);
    EXPECT_EQ(CString(expected.c_str()),
              DecodeStoredPassword("9btbgp44x5v132hy", kDefaultPasswordKey));
    EXPECT_EQ(CString(expected.c_str()),
              DecodeStoredPassword("9b-+bf49f6f306ff", kDefaultPasswordKey));
    // A block without a zero byte ends at the end of the text.
    EXPECT_EQ(CString("check123"), DecodeStoredPassword("b6fe58c999257c8e", kDefaultPasswordKey));

    // 255 bytes fill 256 with their NUL: 512 digits, all read; digits past
    // 512 are not.
    std::string longest(255, 'q');
    CString stored = EncodeStoredPassword(longest.c_str(), kDefaultPasswordKey);
    ASSERT_EQ(512, stored.GetLength());
    EXPECT_EQ(CString(longest.c_str()), DecodeStoredPassword(stored, kDefaultPasswordKey));
    EXPECT_EQ(CString(longest.c_str()),
              DecodeStoredPassword(stored + "0123456789abcdef", kDefaultPasswordKey));
    // 256 bytes and more give 528 digits: the first 256 bytes come back.
    std::string over(300, 'z');
    // 300 characters and the NUL are 301 bytes, padded to 304, hence 608 digits. Decoding reads
    // 512 of them, which are 256 bytes of 'z' without a NUL, so the text ends where the reading
    // does.
    CString overStored = EncodeStoredPassword(over.c_str(), kDefaultPasswordKey);
    EXPECT_EQ(608, overStored.GetLength());
    EXPECT_EQ(CString(std::string(256, 'z').c_str()),
              DecodeStoredPassword(overStored, kDefaultPasswordKey));
}

// A folder of its own for each use, with the files the test writes.
class CSettingsFolder {
public:
    // The serial number keeps folders apart within one process, the process id keeps parallel runs
    // apart, and the tick count helps when a later run gets the same process id.
    CSettingsFolder()
    {
        static int serial = 0;
        char temp[MAX_PATH];
        // The path returned ends with a backslash, which is why the folder name is appended
        // without one.
        GetTempPathA(MAX_PATH, temp);
        m_dir = std::string(temp) + "login_settings_" + std::to_string(GetCurrentProcessId()) +
            "_" + std::to_string(++serial) + "_" + std::to_string(GetTickCount());
        CreateDirectoryA(m_dir.c_str(), nullptr);
    }
    // RemoveDirectoryA removes only an empty folder, so the files go first. A test that writes a
    // file under a third name has to add it here, or the folder stays behind. Deleting a file that
    // was never written just fails, and the result is ignored.
    ~CSettingsFolder()
    {
        for (const char* name : {"config.ini", "System.ini"})
            DeleteFileA((m_dir + "\\" + name).c_str());
        RemoveDirectoryA(m_dir.c_str());
    }
    const std::string& Dir() const { return m_dir; }
    std::string Config() const { return m_dir + "\\config.ini"; }
    // Replaces the whole file with exactly these bytes. Line ends and encoding are up to the
    // caller, which is why the texts spell out \r\n.
    void Write(const char* name, const std::string& text) const
    {
        HANDLE file = CreateFileA((m_dir + "\\" + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        CloseHandle(file);
    }
    // A section's lines "key=value" joined by '|', in file order; "-" when
    // the section is missing.
    std::string Section(const char* section) const
    {
        // The call fills the buffer with strings that each end in a NUL, with one more NUL after
        // the last. The full path from Config() matters: the profile functions look for a bare
        // file name in the Windows folder.
        std::vector<char> buffer(32768, '\0');
        DWORD n = GetPrivateProfileSectionA(section, buffer.data(),
                                            static_cast<DWORD>(buffer.size()), Config().c_str());
        // A section that has its header but no lines also gives 0, so "-" stands for an empty
        // section as well.
        if (n == 0)
            return "-";
        std::string out;
        // Steps from one string to the next over its NUL; the empty string at the end stops the
        // loop.
        for (const char* p = buffer.data(); *p; p += strlen(p) + 1) {
            if (!out.empty())
                out += '|';
            out += p;
        }
        return out;
    }

private:
    std::string m_dir;
};

// A configured key must be exactly 14 bytes of printable ASCII, blanks and '~' included. Anything
// else counts as no key at all: it is neither cut nor padded, and the default applies.
TEST(LoginSettingsKey, OnlyFourteenPrintableCharactersReplaceTheDefault)
{
    struct Case {
        const char* line;  // the [Platform] line, or null
        const char* used;
    } cases[] = {
        {nullptr, kDefaultPasswordKey},
        {"PasswordKey=abcdefghijklmn", "abcdefghijklmn"},
        {"PasswordKey=a b~defghijklm", "a b~defghijklm"},
        {"PasswordKey=abcdefghijklm", kDefaultPasswordKey},    // 13
        {"PasswordKey=abcdefghijklmno", kDefaultPasswordKey},  // 15
        {"PasswordKey=abcdef\tghijklm", kDefaultPasswordKey},  // a tab
        {"PasswordKey=密钥abcdefghij", kDefaultPasswordKey},   // 14 bytes, not ASCII
        {"PasswordKey=", kDefaultPasswordKey},
    };
    for (const Case& c : cases) {
        // Inside the loop, so every case starts with a fresh folder. For the null line no
        // config.ini is written, which covers the missing file too.
        CSettingsFolder folder;
        if (c.line)
            folder.Write("config.ini", std::string("[Platform]\r\n") + c.line + "\r\n");
        CLoginSettings settings;
        settings.SetFolder(folder.Dir().c_str());
        EXPECT_EQ(CString(c.used), settings.GetPasswordKey()) << (c.line ? c.line : "none");
        CString stored = settings.EncodePassword("demo123");
        EXPECT_EQ(EncodeStoredPassword("demo123", c.used), stored);
        // Compares two truths: the stored text equals the default key's known text exactly when
        // the default key is in use. A key that was read and reported but not used for encoding
        // would fail here.
        EXPECT_EQ(std::string(c.used) == kDefaultPasswordKey, stored == kDemoStored);
        EXPECT_EQ(CString("demo123"), settings.DecodePassword(stored));
    }
}

// Entry 4 lies beyond NUM=3 and stands first in the section, so it must be neither loaded nor left
// over after a save. Gamma has an empty password, for the cases with nothing stored. There is no
// [Platform] section, so the default key applies.
const char kThreeAccounts[] =
    "[UserKey]\r\nNUM=3\r\nuser4name=stale\r\nuser4id=4\r\n"
    "user1name=alpha\r\nuser1id=10001\r\nuser1password=9bc26e70d3b626e3\r\n"
    "user2name=beta\r\nuser2id=10002\r\nuser2password=b6df7717f156743d9401d79295c0e58b\r\n"
    "user3name=gamma\r\nuser3id=10003\r\nuser3password=\r\n"
    "[loginstyle]\r\nstyle=0\r\n"
    "[PROXY_INFO]\r\nSupplyStyle=2\r\nSupplyServer=proxy.lan\r\nSupplyPort=8080\r\nSupplyUser="
    "pu\r\n"
    "SupplyPassword=aabbccddeeff0011\r\n"
    "[LoginServer]\r\ncount=1\r\nsvrname1=one\r\nsvraddr1=0100007f,5000\r\nServerList=2\r\n";

// The folder has to be set before the load, or the load would not read the test's files. Some
// calls read the files again later, so the CSettingsFolder must outlive the settings returned
// here.
CLoginSettings SettingsIn(const CSettingsFolder& folder)
{
    CLoginSettings settings;
    settings.SetFolder(folder.Dir().c_str());
    settings.LoadAccounts();
    return settings;
}

// Gives for example "a/1/ c/3/ff": an empty password still leaves its slash, so it can be told
// from a missing record.
std::string Loaded(const CLoginSettings& settings)
{
    std::string loaded;
    for (const SAVED_ACCOUNT& a : settings.GetAccounts())
        loaded += std::string(loaded.empty() ? "" : " ") + a.name + "/" + a.id + "/" + a.password;
    return loaded;
}

// NUM decides how many entries are looked at, and without it none are. An entry without a name or
// an ID is passed over but does not end the reading: with entry 2 incomplete, entries 1 and 3
// still load.
TEST(LoginSettingsLoad, EntriesWithoutNameOrIdAreSkipped)
{
    const std::string longName = "名字" + std::string(46, 'n');  // 50 bytes: the last 'n' goes
    // At most 49 bytes of a name are kept. Here 4 + 46 = 50 bytes lose one 'n'. In the last case,
    // 1 + 47 + 2 = 50 bytes, the limit falls inside the double-byte character, so that goes as a
    // whole and 48 bytes remain.
    const std::string cutName = "名字" + std::string(45, 'n');
    struct Case {
        std::string file;
        std::string loaded;  // "name/id/password" joined by blanks
    } cases[] = {
        {"", ""},
        {"[UserKey]\r\nuser1name=a\r\nuser1id=1\r\n", ""},  // no NUM
        {"[UserKey]\r\nNUM=3\r\nuser1name=a\r\nuser1id=1\r\nuser2name=\r\nuser2id=2\r\n"
         "user3name=c\r\nuser3id=3\r\nuser3password=ff\r\n",
         "a/1/ c/3/ff"},
        {"[UserKey]\r\nNUM=2\r\nuser1name=a\r\nuser2name=b\r\nuser2id=2\r\n", "b/2/"},
        // Too long for their fields: names are cut at whole characters, a
        // stored password that cannot be whole is dropped.
        {"[UserKey]\r\nNUM=1\r\nuser1name=" + longName +
             "\r\nuser1id=7\r\nuser1password=" + std::string(100, 'a') + "\r\n",
         cutName + "/7/"},
        {"[UserKey]\r\nNUM=1\r\nuser1name=x" + std::string(47, 'n') + "密\r\nuser1id=7\r\n",
         "x" + std::string(47, 'n') + "/7/"},
    };
    for (const Case& c : cases) {
        CSettingsFolder folder;
        folder.Write("config.ini", c.file);
        EXPECT_EQ(c.loaded, Loaded(SettingsIn(folder))) << c.file;
    }

    // Every record carries the one server choice and proxy.
    CSettingsFolder folder;
    folder.Write("config.ini", kThreeAccounts);
    CLoginSettings settings = SettingsIn(folder);
    ASSERT_EQ(3u, settings.GetAccounts().size());
    for (const SAVED_ACCOUNT& a : settings.GetAccounts()) {
        // The server choice comes from [LoginServer] and the other values from [PROXY_INFO]; the
        // accounts' own section has none of them, so the load copies them into every record.
        EXPECT_EQ(2, a.ServerList);
        EXPECT_EQ(2, a.SupplyStyle);
        EXPECT_STREQ("proxy.lan", a.SupplyServer);
        EXPECT_STREQ("8080", a.SupplyPort);
        EXPECT_STREQ("pu", a.SupplyUser);
        // The record holds the proxy password in its stored form; it is not decoded on loading.
        EXPECT_STREQ("aabbccddeeff0011", a.SupplyPassword);
    }
}

// Leaves the proxy part as LOGIN_SAVE_INPUT sets it up; the ProxySettings test fills it in
// afterwards.
LOGIN_SAVE_INPUT Input(const char* account, int style, bool remember, const char* password,
                       const char* sessionName, uint64_t sessionId)
{
    LOGIN_SAVE_INPUT in;
    in.account = account;
    in.style = style;
    in.remember = remember;
    in.password = password;
    in.sessionName = sessionName;
    in.sessionLoginId = sessionId;
    return in;
}

// One expected account of [UserKey]. The password is the stored text, not the typed one, so typed
// passwords go through Stored() first.
struct ENTRY {
    const char* name;
    const char* id;
    std::string password;
};

// [UserKey] as Section() shows it for these entries.
std::string UserKey(const std::vector<ENTRY>& entries)
{
    // Fixes the order of the lines as well as their values: NUM, then name, id and password for
    // each entry, numbered from 1. One entry for beta gives
    // "NUM=1|user1name=beta|user1id=10002|user1password=" and its digits.
    std::string out = "NUM=" + std::to_string(entries.size());
    int n = 0;
    for (const ENTRY& e : entries) {
        std::string k = "user" + std::to_string(++n);
        out += "|" + k + "name=" + e.name + "|" + k + "id=" + e.id + "|" + k +
            "password=" + e.password;
    }
    return out;
}

std::string Stored(const char* password)
{
    // The default key is right for these tests because their config.ini names no other one.
    return EncodeStoredPassword(password, kDefaultPasswordKey).str();
}

// A save writes the session's account as entry 1 and the remembered others behind it in their old
// order, leaving out the old entry of the account that logged in. Entry 1 takes its name and id
// from the session, so an account typed as "10003" is still stored as gamma.
TEST(LoginSettingsSave, SessionAccountFirstThenTheOthersInOrder)
{
    const ENTRY alpha = {"alpha", "10001", kDemoStored};
    const ENTRY beta = {"beta", "10002", kCheckStored};
    const ENTRY gamma = {"gamma", "10003", ""};
    // One character past the limit. Such a password is not shortened, which would store a wrong
    // one; the entry gets an empty password, and beta's earlier stored text is gone too.
    const std::string over(LOGIN_PASSWORD_LIMIT + 1, 'p');
    struct Case {
        const char* what;
        LOGIN_SAVE_INPUT in;
        std::vector<ENTRY> expected;
    } cases[] = {
        {"placeholder keeps the stored text",
         Input("beta", LOGIN_STYLE_NAME, true, kPasswordPlaceholder, "beta", 10002),
         {beta, alpha, gamma}},
        {"entry 3 moves to entry 1",
         Input("10003", LOGIN_STYLE_ID, true, "pass7ch", "gamma", 10003),
         {{"gamma", "10003", Stored("pass7ch")}, alpha, beta}},
        {"box unchecked: no password for it alone",
         Input("alpha", LOGIN_STYLE_NAME, false, "demo123", "alpha", 10001),
         {{"alpha", "10001", ""}, beta, gamma}},
        {"a prefix is another account",
         Input("alph", LOGIN_STYLE_NAME, true, "eight888", "alph", 20001),
         {{"alph", "20001", Stored("eight888")}, alpha, beta, gamma}},
        {"placeholder without its account",
         Input("delta", LOGIN_STYLE_NAME, true, kPasswordPlaceholder, "delta", 10004),
         {{"delta", "10004", ""}, alpha, beta, gamma}},
        {"over the edit limit",
         Input("beta", LOGIN_STYLE_NAME, true, over.c_str(), "beta", 10002),
         {{"beta", "10002", ""}, alpha, gamma}},
    };
    for (const Case& c : cases) {
        // A save rewrites the file, so each case needs its own copy of the three accounts.
        CSettingsFolder folder;
        folder.Write("config.ini", kThreeAccounts);
        CLoginSettings settings = SettingsIn(folder);
        settings.SaveLoginSettings(c.in);
        // Compares the section as a whole, so lines left over from the stale entry 4, or from a
        // longer list, would fail as well.
        EXPECT_EQ(UserKey(c.expected), folder.Section("UserKey")) << c.what;
        EXPECT_EQ("style=" + std::to_string(c.in.style), folder.Section("loginstyle")) << c.what;
        // The array is not reloaded by a save.
        EXPECT_EQ(3u, settings.GetAccounts().size());
    }
    // Confirms that the two typed passwords lie on either side of a block boundary: 7 characters
    // and the NUL fit in 8 bytes, 8 characters and the NUL need 16.
    EXPECT_EQ(16u, Stored("pass7ch").size());
    EXPECT_EQ(32u, Stored("eight888").size());
}

TEST(LoginSettingsSave, EmptyAccountDeletesTheAccountSectionsOnly)
{
    CSettingsFolder folder;
    folder.Write("config.ini", kThreeAccounts);
    CLoginSettings settings = SettingsIn(folder);
    std::string proxy = folder.Section("PROXY_INFO");
    // Everything but the account is filled in, so it is the empty account text alone that leads to
    // the deletion, not a missing session or password.
    settings.SaveLoginSettings(Input("", LOGIN_STYLE_ID, true, "x", "alpha", 10001));
    EXPECT_EQ("-", folder.Section("UserKey"));
    EXPECT_EQ("-", folder.Section("LoginServer"));
    EXPECT_EQ("-", folder.Section("loginstyle"));
    EXPECT_EQ(proxy, folder.Section("PROXY_INFO"));
}

// The proxy index decides what is kept. HTTP and SOCKS5 store server, port, user and password; no
// proxy and the IE setting write all four empty. The placeholder leaves the stored password text
// as it was, and a typed password is encoded.
TEST(LoginSettingsSave, ProxySettings)
{
    const std::string stored = "SupplyPassword=aabbccddeeff0011";
    const std::string fields = "SupplyServer=10.0.0.9|SupplyPort=3128|SupplyUser=me|";
    // As with accounts, a proxy password over its limit is stored as empty, not cut.
    const std::string overLimit(LOGIN_PROXY_PASSWORD_LIMIT + 1, 'q');
    struct Case {
        int index;
        const char* password;
        std::string section;
    } cases[] = {
        {LOGIN_PROXY_HTTP, kPasswordPlaceholder, "SupplyStyle=2|" + fields + stored},
        {LOGIN_PROXY_SOCKS5, kPasswordPlaceholder, "SupplyStyle=3|" + fields + stored},
        {LOGIN_PROXY_HTTP, "secret",
         "SupplyStyle=2|" + fields + "SupplyPassword=" + Stored("secret")},
        {LOGIN_PROXY_SOCKS5, "", "SupplyStyle=3|" + fields + "SupplyPassword="},
        {LOGIN_PROXY_SOCKS5, overLimit.c_str(), "SupplyStyle=3|" + fields + "SupplyPassword="},
        {LOGIN_PROXY_NONE, "secret",
         "SupplyStyle=0|SupplyServer=|SupplyPort=|SupplyUser=|SupplyPassword="},
        {LOGIN_PROXY_IE, kPasswordPlaceholder,
         "SupplyStyle=1|SupplyServer=|SupplyPort=|SupplyUser=|SupplyPassword="},
    };
    for (const Case& c : cases) {
        // Whichever account logs in.
        for (const char* account : {"alpha", "newcomer"}) {
            CSettingsFolder folder;
            folder.Write("config.ini", kThreeAccounts);
            CLoginSettings settings = SettingsIn(folder);
            LOGIN_SAVE_INPUT in = Input(account, LOGIN_STYLE_NAME, true, "pw", account, 30000);
            // All cases get the same server, port and user, so the empty fields expected for
            // LOGIN_PROXY_NONE and LOGIN_PROXY_IE result from the index and not from empty input.
            in.proxy.index = c.index;
            in.proxy.server = "10.0.0.9";
            in.proxy.port = "3128";
            in.proxy.user = "me";
            in.proxy.password = c.password;
            settings.SaveLoginSettings(in);
            EXPECT_EQ(c.section, folder.Section("PROXY_INFO")) << c.index << " " << c.password;
        }
    }
}

// "清除记录" wrote the session's account as entry 1 with another account's
// password; now every remaining account keeps its own texts.
TEST(LoginSettingsClear, RemainingAccountsKeepTheirOwnTexts)
{
    CSettingsFolder folder;
    folder.Write("config.ini", kThreeAccounts);
    CLoginSettings settings = SettingsIn(folder);
    // Taken before the first call, so that the later checks compare these sections with the file
    // as it was.
    const std::string proxy = folder.Section("PROXY_INFO");
    const std::string server = folder.Section("LoginServer");

    // The remaining accounts move up: beta, entry 2 until now, becomes entry 1 and takes its
    // stored password along.
    settings.ClearRecords("alpha", LOGIN_STYLE_NAME);
    EXPECT_EQ(UserKey({{"beta", "10002", kCheckStored}, {"gamma", "10003", ""}}),
              folder.Section("UserKey"));
    settings.ClearRecords("10003", LOGIN_STYLE_ID);
    EXPECT_EQ(UserKey({{"beta", "10002", kCheckStored}}), folder.Section("UserKey"));
    // Unlike a save, clearing also updates the array in memory, so array and file stay in step
    // without another load.
    EXPECT_EQ(1u, settings.GetAccounts().size());
    // Another style matches nothing; a text that is not remembered neither.
    settings.ClearRecords("beta", 2);
    settings.ClearRecords("bet", LOGIN_STYLE_NAME);
    EXPECT_EQ(UserKey({{"beta", "10002", kCheckStored}}), folder.Section("UserKey"));
    // Still the line the file began with. The calls above passed other styles too, so clearing
    // does not store the style it was given.
    EXPECT_EQ("style=0", folder.Section("loginstyle"));
    EXPECT_EQ(proxy, folder.Section("PROXY_INFO"));
    EXPECT_EQ(server, folder.Section("LoginServer"));

    // The last one gone: the three sections go with it.
    settings.ClearRecords("beta", LOGIN_STYLE_NAME);
    EXPECT_TRUE(settings.GetAccounts().empty());
    EXPECT_EQ("-", folder.Section("UserKey"));
    EXPECT_EQ("-", folder.Section("LoginServer"));
    EXPECT_EQ("-", folder.Section("loginstyle"));
    EXPECT_EQ(proxy, folder.Section("PROXY_INFO"));
}

// The placeholder stands for the remembered password and resolves only if the account is found
// under the given style and has a password stored. Any other text that is not empty is taken as
// typed, even for an account that is remembered.
TEST(LoginSettingsResolve, PlaceholderAndTypedPasswords)
{
    CSettingsFolder folder;
    folder.Write("config.ini", kThreeAccounts);
    CLoginSettings settings = SettingsIn(folder);
    struct Case {
        const char* account;
        int style;
        const char* field;
        LOGIN_PASSWORD_RESULT result;
        const char* password;
    } cases[] = {
        {"alpha", LOGIN_STYLE_NAME, kPasswordPlaceholder, LOGIN_PASSWORD_SAVED, "demo123"},
        {"10002", LOGIN_STYLE_ID, kPasswordPlaceholder, LOGIN_PASSWORD_SAVED, "check123"},
        {"10002", LOGIN_STYLE_NAME, kPasswordPlaceholder, LOGIN_PASSWORD_REFUSED,
         ""},  // names are not IDs
        {"nobody", LOGIN_STYLE_NAME, kPasswordPlaceholder, LOGIN_PASSWORD_REFUSED, ""},
        {"gamma", LOGIN_STYLE_NAME, kPasswordPlaceholder, LOGIN_PASSWORD_REFUSED,
         ""},  // nothing stored
        {"alpha", LOGIN_STYLE_NAME, "typed", LOGIN_PASSWORD_TYPED, "typed"},
        {"nobody", LOGIN_STYLE_ID, "%%%%%%%", LOGIN_PASSWORD_TYPED, "%%%%%%%"},
        {"alpha", LOGIN_STYLE_NAME, "", LOGIN_PASSWORD_REFUSED, ""},
    };
    for (const Case& c : cases) {
        // Starts with an old value to show that a refusal empties the output and does not leave it
        // alone.
        CString password("stale");
        EXPECT_EQ(c.result, settings.ResolvePassword(c.account, c.style, c.field, password))
            << c.account << c.field;
        EXPECT_EQ(CString(c.password), password) << c.account << c.field;
    }
    // The index counts from 0, so beta, user2 in the file, is 1. A style that is neither name nor
    // ID finds nothing, even for a text that would match.
    EXPECT_EQ(1, settings.FindAccount("beta", LOGIN_STYLE_NAME));
    EXPECT_EQ(-1, settings.FindAccount("beta", 2));
}

TEST(LoginSettingsUpdateRestart, HandOverAndItsAbsence)
{
    {
        CSettingsFolder folder;
        CLoginSettings settings = SettingsIn(folder);
        UPDATE_RESTART_DATA out;
        out.account = "check";
        out.password = kPasswordPlaceholder;
        out.remember = true;
        out.agree = true;
        // The password field is encoded as it stands, so a placeholder is written as the encoded
        // placeholder and not as the account's password. Loading brings the placeholder back, to
        // be resolved later like one in the dialog.
        settings.SaveUpdateRestart(out);
        EXPECT_EQ("UPDATANAME=check|UPDATAPASSWORD=" + Stored(kPasswordPlaceholder) +
                      "|pswCheck=1|AgreeCheck=1|TempUpdateData=0",
                  folder.Section("UPDATA"));
        UPDATE_RESTART_DATA in;
        EXPECT_EQ(0, settings.LoadUpdateRestart(in));
        EXPECT_EQ(CString("check"), in.account);
        EXPECT_EQ(CString(kPasswordPlaceholder), in.password);  // comes back as the placeholder
        EXPECT_TRUE(in.remember);
        EXPECT_TRUE(in.agree && in.agreeStored);
        EXPECT_EQ("-", folder.Section("UPDATA"));
        // The first load removed the section, so a hand-over can be read only once. The second
        // call returns 1 and also resets agreeStored, which was true in the same structure.
        EXPECT_EQ(1, settings.LoadUpdateRestart(in));
        EXPECT_FALSE(in.agreeStored);
    }
    // What counts is whether the key TempUpdateData is there, not its value: it is empty in the
    // first case and the result is still 0. Without it the account, password and remember box are
    // ignored, but AgreeCheck is still read; agreeStored tells a stored 0 from a missing key.
    struct Case {
        const char* section;
        int result;
        const char* account;
        const char* password;
        bool remember, agreeStored, agree;
    } cases[] = {
        {"TempUpdateData=\r\nUPDATANAME=demo\r\nUPDATAPASSWORD=9bc26e70d3b626e3\r\npswCheck=1\r\n",
         0, "demo", "demo123", true, false, false},
        {"UPDATANAME=demo\r\nUPDATAPASSWORD=9bc26e70d3b626e3\r\npswCheck=1\r\nAgreeCheck=0\r\n", 1,
         "", "", false, true, false},
        {"UPDATANAME=demo\r\nAgreeCheck=1\r\n", 1, "", "", false, true, true},
    };
    for (const Case& c : cases) {
        CSettingsFolder folder;
        folder.Write("config.ini",
                     std::string("[UPDATA]\r\n") + c.section + "[Other]\r\nkeep=1\r\n");
        CLoginSettings settings = SettingsIn(folder);
        UPDATE_RESTART_DATA in;
        // Must be replaced in every case, also when there is no hand-over and the expected account
        // is empty.
        in.account = "stale";
        EXPECT_EQ(c.result, settings.LoadUpdateRestart(in)) << c.section;
        EXPECT_EQ(CString(c.account), in.account) << c.section;
        EXPECT_EQ(CString(c.password), in.password) << c.section;
        EXPECT_EQ(c.remember, in.remember) << c.section;
        EXPECT_EQ(c.agreeStored, in.agreeStored) << c.section;
        EXPECT_EQ(c.agree, in.agree) << c.section;
        // The section is removed even when the result is 1, while its neighbour [Other] stays.
        EXPECT_EQ("-", folder.Section("UPDATA"));
        EXPECT_EQ("keep=1", folder.Section("Other"));
    }
}

TEST(LoginSettingsServers, CacheReadAndRewritten)
{
    CSettingsFolder folder;
    folder.Write("config.ini",
                 "[LoginServer]\r\ncount=3\r\nsvraddr1=0100007f,5000\r\nsvrname1=电信一区\r\n"
                 "svraddr3=0A0B0C0D,6000\r\nsvrname3=" +
                     std::string(30, 's') +
                     "区x\r\n"
                     "ServerList=2\r\nlastUpdateUrl=1\r\nlast_refresh=2024-01-02 03:04:05\r\n");
    CLoginSettings settings = SettingsIn(folder);
    EXPECT_TRUE(settings.HasServerCache());
    // ReadServerCache gets a bare pointer and no size, and it also clears entries past the count,
    // so the array must have LOGIN_SERVER_CAPACITY entries.
    std::vector<SERVER_ADDR> list(LOGIN_SERVER_CAPACITY);
    // A mark beyond the three stored entries; it must be 0 after the read, which shows that old
    // contents do not shine through.
    list[5].port = 99;
    ASSERT_EQ(3, settings.ReadServerCache(list.data()));
    // The address text is read as one hexadecimal number, first digit highest, in capital or small
    // digits; the port after the comma is decimal.
    EXPECT_EQ(0x0100007Fu, list[0].address);
    EXPECT_EQ(5000, list[0].port);
    EXPECT_STREQ("电信一区", list[0].name);
    EXPECT_EQ(0u, list[1].address);  // no keys: an empty entry
    EXPECT_EQ(0x0A0B0C0Du, list[2].address);
    EXPECT_EQ(6000, list[2].port);
    EXPECT_EQ(std::string(30, 's'), list[2].name);  // 31 bytes would split 区
    EXPECT_EQ(0, list[5].port);
    // Entry 2 has no name and is left out here, while ReadServerCache keeps it as an empty entry.
    // A position in this list is therefore not always a position in the cache.
    std::vector<CString> names = settings.ReadServerNames();
    ASSERT_EQ(2u, names.size());
    EXPECT_EQ(CString("电信一区"), names[0]);
    int value = 0;
    EXPECT_TRUE(settings.ReadServerChoice(&value));
    EXPECT_EQ(2, value);
    EXPECT_TRUE(settings.ReadLastUpdateUrl(&value));
    EXPECT_EQ(1, value);
    EXPECT_EQ(CString("2024-01-02 03:04:05"), settings.ReadLastRefresh());

    // A fresh list replaces the whole section.
    SERVER_ADDR fresh[2] = {{0x0200007F, 6000, "一号"}, {0xFFFFFFFF, 65535, "b"}};
    // Replacing the section also drops the server choice and lastUpdateUrl, as the checks below
    // show, so a choice that is to last has to be written after the list.
    settings.WriteServerCache(fresh, 2, "2025-06-07 08:09:10");
    EXPECT_EQ("last_refresh=2025-06-07 08:09:10|count=2|svraddr1=0200007f,6000|svrname1=一号|"
              "svraddr2=ffffffff,65535|svrname2=b",
              folder.Section("LoginServer"));
    EXPECT_FALSE(settings.ReadServerChoice(&value));
    // A missing key does not leave the caller's variable alone: the 1 from the earlier read is now
    // 0.
    EXPECT_EQ(0, value);
    EXPECT_FALSE(settings.ReadLastUpdateUrl(&value));
    settings.WriteServerChoice(1);
    // The choice written just before shares the section with the list and must not disturb it.
    ASSERT_EQ(2, settings.ReadServerCache(list.data()));
    EXPECT_EQ(0xFFFFFFFFu, list[1].address);
    EXPECT_EQ(65535, list[1].port);
}

// HasServerCache asks only whether a count is there, so it is true even for 0 or -4. The number
// read is kept between 0 and LOGIN_SERVER_CAPACITY; a count of 200 taken as it stands would write
// past the caller's array.
TEST(LoginSettingsServers, CountsOutOfRange)
{
    struct Case {
        const char* section;
        bool present;
        int read;
    } cases[] = {
        {"", false, 0},
        {"count=0\r\n", true, 0},
        {"count=-4\r\n", true, 0},
        {"count=200\r\n", true, LOGIN_SERVER_CAPACITY},
    };
    for (const Case& c : cases) {
        CSettingsFolder folder;
        folder.Write("config.ini", std::string("[LoginServer]\r\n") + c.section);
        CLoginSettings settings = SettingsIn(folder);
        std::vector<SERVER_ADDR> list(LOGIN_SERVER_CAPACITY);
        EXPECT_EQ(c.present, settings.HasServerCache()) << c.section;
        EXPECT_EQ(c.read, settings.ReadServerCache(list.data())) << c.section;
    }
}

TEST(LoginSettingsSystem, DeploymentSettings)
{
    CSettingsFolder folder;
    folder.Write(
        "System.ini",
        "[LogoAD]\r\nurl=http://ad.example/a.htm\r\n[MiscURL]\r\nClauseURL=http://x/" +
            std::string(1100, 'c') +
            "\r\n[LoginSvr_Refresh]\r\npublish_time=2009-01-01 00:00:00\r\ntime_interval=7\r\n"
            "[NATServer]\r\ncount=3\r\nNAT1=nat.example,7000\r\nNAT3=10.1.2.3\r\n");
    CLoginSettings settings = SettingsIn(folder);
    EXPECT_EQ(CString("http://ad.example/a.htm"), settings.ReadAdvertUrl());
    // The address in the file is 9 + 1100 = 1109 characters long and is cut to the limit, not
    // refused.
    EXPECT_EQ(LOGIN_CLAUSE_URL_LIMIT, settings.ReadClauseUrl().GetLength());
    EXPECT_EQ(CString("2009-01-01 00:00:00"), settings.ReadPublishTime());
    EXPECT_EQ(7, settings.ReadRefreshInterval());
    // The count is 3 but NAT2 is missing: the gap is skipped and the reading goes on to NAT3. A
    // host without ",port" gets port 0.
    std::vector<LOGIN_ENTRY_HOST> hosts = settings.ReadEntryHosts();
    ASSERT_EQ(2u, hosts.size());
    EXPECT_EQ(CString("nat.example"), hosts[0].host);
    EXPECT_EQ(7000, hosts[0].port);
    EXPECT_EQ(CString("10.1.2.3"), hosts[1].host);
    EXPECT_EQ(0, hosts[1].port);

    // A folder without either file. Texts come back empty, the interval is 0 and the proxy index
    // is LOGIN_PROXY_NONE, so callers need no check for the files themselves.
    CSettingsFolder empty;
    CLoginSettings none = SettingsIn(empty);
    EXPECT_TRUE(none.ReadAdvertUrl().IsEmpty());
    EXPECT_TRUE(none.ReadClauseUrl().IsEmpty());
    EXPECT_TRUE(none.ReadPublishTime().IsEmpty());
    EXPECT_EQ(0, none.ReadRefreshInterval());
    EXPECT_TRUE(none.ReadEntryHosts().empty());
    int style = 0;
    EXPECT_FALSE(none.ReadLoginStyle(&style));
    // The output is written even when the result is false, and with -1000, not 0, because 0 can be
    // a stored style.
    EXPECT_EQ(-1000, style);
    LOGIN_PROXY_TEXTS proxy = none.ReadStoredProxy();
    EXPECT_EQ(LOGIN_PROXY_NONE, proxy.index);
    EXPECT_TRUE(none.GetSavedProxyPassword().IsEmpty());
}

TEST(LoginSettingsProxy, SavedProxyPasswordIsReadAtThatMoment)
{
    CSettingsFolder folder;
    folder.Write("config.ini",
                 "[PROXY_INFO]\r\nSupplyStyle=3\r\nSupplyPassword=9bc26e70d3b626e3\r\n");
    CLoginSettings settings = SettingsIn(folder);
    EXPECT_EQ(CString("demo123"), settings.GetSavedProxyPassword());
    EXPECT_EQ(LOGIN_PROXY_SOCKS5, settings.ReadStoredProxy().index);
    // Changes the file behind the settings object, with no new load in between. The next call must
    // return the new password, so a copy kept from LoadAccounts would fail.
    WritePrivateProfileStringA("PROXY_INFO", "SupplyPassword", kCheckStored,
                               folder.Config().c_str());
    EXPECT_EQ(CString("check123"), settings.GetSavedProxyPassword());
}

}  // namespace
