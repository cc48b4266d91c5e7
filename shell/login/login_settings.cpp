/*
 * Keeps the login dialog's settings in two ini files: config.ini holds what the lobby writes
 * itself, such as remembered accounts, proxy, server cache and the hand-over across an update
 * restart, and System.ini is only read. SetFolder must name the folder before anything else is
 * used. Accounts are read into m_accounts by LoadAccounts, and the later lookups, saves and
 * removals work on that list. Passwords stay encoded in the list and in the file and are decoded
 * only when a login or a proxy needs them. Two sections are written as a whole, which drops keys
 * that are not part of the new text.
 */
#include "shell/login/login_settings.h"

#include "core/base/bounded_text.h"
#include "proto/des.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Stands in a password field for a saved password. It is recognised by its text alone, so a typed
// password of exactly these characters is taken as the placeholder too.
const char kPasswordPlaceholder[] = "%%%%%%%%";
// Used when config.ini has no usable key. Passwords stored under it can no longer be read once it
// changes, and it has the length kPasswordKeyLength asks for.
const char kDefaultPasswordKey[] = "moprevitasunel";

namespace {

const char kConfigName[] = "config.ini";
const char kSystemName[] = "System.ini";

const char kUserKey[] = "UserKey";
const char kLoginStyle[] = "loginstyle";
const char kProxyInfo[] = "PROXY_INFO";
const char kLoginServer[] = "LoginServer";
const char kUpdata[] = "UPDATA";

const int kPasswordKeyLength = 14;
// Must stay a multiple of 8: DecodeStoredPassword rounds its size up to whole blocks inside a
// buffer of this length.
const int kDecodeBytes = 256;

// Copies at most dstSize - 1 bytes of src into dst, zero-filled, never
// splitting a double-byte character of code page 936.
void CopyWholeChars(char* dst, size_t dstSize, const char* src)
{
    CopyBoundedText(dst, dstSize, src, std::strlen(src) + 1);
}

// A text cut to at most `limit` bytes at a character boundary.
CString CutWholeChars(const char* text, size_t limit)
{
    std::string buffer(limit + 1, '\0');
    CopyWholeChars(&buffer[0], buffer.size(), text);
    return CString(buffer.c_str());
}

// Takes both letter cases; other characters, the closing NUL included, give -1.
int HexDigit(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

// Whether the key is in the section at all, whatever its value (an empty
// value included): a line break can never be a value read from a file.
bool KeyPresent(const CIniFile& ini, const char* section, const char* key)
{
    // Room for three characters is enough: a longer value is cut, but still differs from the lone
    // line break.
    char value[4] = {};
    GetPrivateProfileStringA(section, key, "\n", value, sizeof value, ini.GetPath());
    return std::strcmp(value, "\n") != 0;
}

int ReadIntOr(const CIniFile& ini, const char* section, const char* key, int fallback)
{
    int value = 0;
    return ini.GetInt(section, key, &value) ? value : fallback;
}

CString UserKeyName(int n, const char* field)
{
    // Entry 3 with field "name" gives "user3name". Entries count from 1.
    CString key;
    key.Format("user%d%s", n, field);
    return key;
}

// A section's body for WritePrivateProfileSectionA: "key=value" lines, each
// ending in a NUL, the whole ending in a second NUL.
class CSectionText {
public:
    void Add(const char* key, const char* value)
    {
        m_text += key;
        m_text += '=';
        m_text += value;
        // Appended as a single character, because += with a string literal would stop at the NUL
        // and add nothing.
        m_text += '\0';
    }
    void Add(const char* key, int value) { Add(key, std::to_string(value).c_str()); }
    bool Write(const char* section, const CIniFile& ini)
    {
        std::string body = m_text;
        // For one account the body begins "NUM=1", NUL, "user1name=...", NUL, and ends with this
        // extra NUL. WritePrivateProfileSectionA replaces the section's former contents, so old
        // keys that are not added again disappear.
        body += '\0';
        return WritePrivateProfileSectionA(section, body.c_str(), ini.GetPath()) != FALSE;
    }

private:
    std::string m_text;
};

}  // namespace

// Gives the DES cipher text as lower-case hex, or an empty text for a null or empty password. The
// padding leaves at least one zero byte: 5 characters fill 8 bytes and give 16 digits, while 8
// characters need 16 bytes and give 32. DecodeStoredPassword finds the end of the password by that
// zero.
CString EncodeStoredPassword(const char* password, const char* key)
{
    size_t length = password ? std::strlen(password) : 0;
    if (length == 0)
        return CString();
    // The bytes, a NUL, zero bytes up to the next multiple of 8.
    size_t size = (length + 8) / 8 * 8;
    std::string plain(size, '\0');
    std::memcpy(&plain[0], password, length);
    std::string cipher(size, '\0');
    DesCrypt(reinterpret_cast<uint8_t*>(&cipher[0]), reinterpret_cast<const uint8_t*>(plain.data()),
             static_cast<int32_t>(size), reinterpret_cast<const uint8_t*>(key),
             static_cast<int32_t>(std::strlen(key)), false);
    static const char kHex[] = "0123456789abcdef";
    CString text;
    for (unsigned char byte : cipher) {
        text += kHex[byte >> 4];
        text += kHex[byte & 0x0F];
    }
    return text;
}

// Reverses EncodeStoredPassword. It reports no errors: unreadable digits become zero bytes before
// decryption, and the result is whatever stands before the first zero byte.
CString DecodeStoredPassword(const char* stored, const char* key)
{
    size_t digits = stored ? std::strlen(stored) : 0;
    if (digits == 0)
        return CString();
    // An odd digit count is rounded up, so 5 digits give 3 bytes, the last of which lacks its low
    // digit and becomes 0. More than 512 digits are cut to what the buffer holds.
    size_t bytes = (digits + 1) / 2;
    if (bytes > static_cast<size_t>(kDecodeBytes))
        bytes = kDecodeBytes;
    uint8_t buffer[kDecodeBytes] = {};
    for (size_t i = 0; i < bytes; ++i) {
        int high = HexDigit(stored[2 * i]);
        int low = 2 * i + 1 < digits ? HexDigit(stored[2 * i + 1]) : -1;
        // The digits "4" and "1" give 0x41. One bad digit turns the whole byte into 0.
        buffer[i] = high < 0 || low < 0 ? 0 : static_cast<uint8_t>(high << 4 | low);
    }
    size_t size = (bytes + 7) / 8 * 8;
    // Decrypts in place over whole 8-byte blocks; bytes beyond the digits are the zeros the buffer
    // started with.
    DesCrypt(buffer, buffer, static_cast<int32_t>(size), reinterpret_cast<const uint8_t*>(key),
             static_cast<int32_t>(std::strlen(key)), true);
    size_t end = 0;
    while (end < size && buffer[end] != 0)
        ++end;
    return CString(reinterpret_cast<const char*>(buffer), static_cast<int>(end));
}

// Asks for exactly 14 printable ASCII characters, so a mistyped key in config.ini falls back to
// the default instead of being used in part.
bool IsUsablePasswordKey(const char* key)
{
    if (!key || std::strlen(key) != static_cast<size_t>(kPasswordKeyLength))
        return false;
    for (const char* p = key; *p; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || static_cast<unsigned char>(*p) > 0x7E)
            return false;
    return true;
}

// Expects the folder without a closing backslash, which is added here.
void CLoginSettings::SetFolder(const char* folder)
{
    CString base(folder);
    base += "\\";
    m_config.SetPath(base + kConfigName, 0);
    m_system.SetPath(base + kSystemName, 0);
}

CString CLoginSettings::GetPasswordKey() const
{
    CString key;
    if (m_config.GetString("Platform", "PasswordKey", key) && IsUsablePasswordKey(key))
        return key;
    return CString(kDefaultPasswordKey);
}

CString CLoginSettings::EncodePassword(const char* password) const
{
    return EncodeStoredPassword(password, GetPasswordKey());
}

CString CLoginSettings::DecodePassword(const char* stored) const
{
    return DecodeStoredPassword(stored, GetPasswordKey());
}

// ---- Remembered accounts --------------------------------------------------

bool CLoginSettings::LoadAccounts()
{
    // The list is rebuilt from the file, so a file without "NUM" leaves it empty; that too counts
    // as success. An entry lacking its name or ID is skipped, and the next WriteUserKey closes the
    // gap in the numbering.
    m_accounts.clear();
    int count = 0;
    if (!m_config.GetInt(kUserKey, "NUM", &count))
        return true;
    // Server choice and proxy are stored once per file, not per account, so each record gets the
    // same copy.
    int serverList = ReadIntOr(m_config, kLoginServer, "ServerList", 0);
    LOGIN_PROXY_TEXTS proxy = ReadStoredProxy();
    for (int n = 1; n <= count; ++n) {
        CString name, id, password;
        if (!m_config.GetString(kUserKey, UserKeyName(n, "name"), name))
            continue;
        if (!m_config.GetString(kUserKey, UserKeyName(n, "id"), id))
            continue;
        m_config.GetString(kUserKey, UserKeyName(n, "password"), password);
        SAVED_ACCOUNT account = {};
        CopyWholeChars(account.name, sizeof account.name, name);
        CopyWholeChars(account.id, sizeof account.id, id);
        // A stored text too long for its field cannot be a whole password
        // text once cut: the account is then remembered without one.
        if (password.GetLength() < static_cast<int>(sizeof account.password))
            CopyWholeChars(account.password, sizeof account.password, password);
        account.ServerList = serverList;
        account.SupplyStyle = proxy.index;
        CopyWholeChars(account.SupplyServer, sizeof account.SupplyServer, proxy.server);
        CopyWholeChars(account.SupplyPort, sizeof account.SupplyPort, proxy.port);
        CopyWholeChars(account.SupplyUser, sizeof account.SupplyUser, proxy.user);
        if (proxy.password.GetLength() < static_cast<int>(sizeof account.SupplyPassword))
            CopyWholeChars(account.SupplyPassword, sizeof account.SupplyPassword, proxy.password);
        m_accounts.push_back(account);
    }
    return true;
}

// Compares whole texts with regard to case and gives the first match. A style other than name or
// ID finds nothing.
int CLoginSettings::FindAccount(const char* text, int style) const
{
    if (style != LOGIN_STYLE_NAME && style != LOGIN_STYLE_ID)
        return -1;
    for (size_t i = 0; i < m_accounts.size(); ++i) {
        const char* field = style == LOGIN_STYLE_ID ? m_accounts[i].id : m_accounts[i].name;
        if (std::strcmp(field, text) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

void CLoginSettings::RemoveAccounts(const char* text, int style)
{
    // Searches again after each removal, since erase moves the later records down, and so removes
    // duplicates as well. The text must not point into m_accounts, where an erase would change it.
    for (int i = FindAccount(text, style); i >= 0; i = FindAccount(text, style))
        m_accounts.erase(m_accounts.begin() + i);
}

// Forgets more than the accounts: the cached server list, its refresh time and the server choice
// go with the LoginServer section, so the next login fetches a new list. The proxy settings stay.
void CLoginSettings::DeleteAccountSections()
{
    m_config.DeleteSection(kUserKey);
    m_config.DeleteSection(kLoginServer);
    m_config.DeleteSection(kLoginStyle);
}

// Numbers the entries from 1 without gaps and writes them in one call. Keys of a formerly longer
// list vanish with the old section, so "NUM" and the entries agree.
void CLoginSettings::WriteUserKey(const std::vector<SAVED_ACCOUNT>& entries)
{
    CSectionText section;
    section.Add("NUM", static_cast<int>(entries.size()));
    int n = 0;
    for (const SAVED_ACCOUNT& entry : entries) {
        ++n;
        section.Add(UserKeyName(n, "name"), entry.name);
        section.Add(UserKeyName(n, "id"), entry.id);
        section.Add(UserKeyName(n, "password"), entry.password);
    }
    section.Write(kUserKey, m_config);
}

// Stores style, proxy and accounts after a login. An empty account means nothing is to be
// remembered and clears the account sections instead. The list in memory is left as it was;
// LoadAccounts has to be called to see the new state.
void CLoginSettings::SaveLoginSettings(const LOGIN_SAVE_INPUT& input)
{
    if (input.account.IsEmpty()) {
        DeleteAccountSections();
        return;
    }
    int style = input.style;
    m_config.WriteInt(kLoginStyle, "style", &style, 0);

    // The current account's password. The placeholder keeps the stored
    // text of its account; without one there is nothing to remember. A
    // password longer than the field allows is not remembered either.
    CString password;
    if (input.remember) {
        if (input.password == kPasswordPlaceholder) {
            // The stored text is taken over in its encoded form, without decoding it first. If no
            // record matches, the password stays empty, as it does when remembering is switched
            // off.
            int found = FindAccount(input.account, input.style);
            if (found >= 0)
                password = m_accounts[static_cast<size_t>(found)].password;
        } else if (input.password.GetLength() <= LOGIN_PASSWORD_LIMIT) {
            password = EncodePassword(input.password);
        }
    }

    int proxyIndex = input.proxy.index;
    m_config.WriteInt(kProxyInfo, "SupplyStyle", &proxyIndex, 0);
    if (proxyIndex == LOGIN_PROXY_HTTP || proxyIndex == LOGIN_PROXY_SOCKS5) {
        m_config.WriteString(kProxyInfo, "SupplyServer",
                             CutWholeChars(input.proxy.server, LOGIN_TEXT_LIMIT), 0);
        m_config.WriteString(kProxyInfo, "SupplyPort",
                             CutWholeChars(input.proxy.port, LOGIN_TEXT_LIMIT), 0);
        m_config.WriteString(kProxyInfo, "SupplyUser",
                             CutWholeChars(input.proxy.user, LOGIN_TEXT_LIMIT), 0);
        // A placeholder means the user left the saved proxy password alone, so its key is not
        // touched. A password that is too long overwrites the key with an empty text.
        if (input.proxy.password != kPasswordPlaceholder) {
            CString stored;
            if (input.proxy.password.GetLength() <= LOGIN_PROXY_PASSWORD_LIMIT)
                stored = EncodePassword(input.proxy.password);
            m_config.WriteString(kProxyInfo, "SupplyPassword", stored, 0);
        }
    } else {
        // With another proxy style the four keys are blanked, so no old address or password stays
        // behind in the file.
        for (const char* key : {"SupplyServer", "SupplyPort", "SupplyUser", "SupplyPassword"})
            m_config.WriteString(kProxyInfo, key, "", 0);
    }

    // The session's account first, then every other remembered account in
    // order.
    SAVED_ACCOUNT current = {};
    // Name and ID come from the session, not from the typed text, so the record holds both
    // whichever style was used to log in.
    CopyWholeChars(current.name, sizeof current.name, input.sessionName);
    CString id;
    id.Format("%I64d", input.sessionLoginId);
    CopyWholeChars(current.id, sizeof current.id, id);
    CopyWholeChars(current.password, sizeof current.password, password);
    std::vector<SAVED_ACCOUNT> entries(1, current);
    // Records are matched by ID, so the former record of this account is replaced by the new one
    // even if its name has changed.
    for (const SAVED_ACCOUNT& account : m_accounts)
        if (std::strcmp(account.id, id) != 0)
            entries.push_back(account);
    WriteUserKey(entries);
}

// Works on the list in memory first and then brings the file in line with it. When the last record
// goes, the sections are deleted instead of being written with a count of 0.
void CLoginSettings::ClearRecords(const char* text, int style)
{
    RemoveAccounts(text, style);
    if (m_accounts.empty())
        DeleteAccountSections();
    else
        WriteUserKey(m_accounts);
}

LOGIN_PASSWORD_RESULT CLoginSettings::ResolvePassword(const char* account, int style,
                                                      const char* fieldText,
                                                      CString& password) const
{
    // Cleared first, so that a refusal hands back an empty password.
    password.Empty();
    if (std::strcmp(fieldText, kPasswordPlaceholder) == 0) {
        // Looks in the list in memory, so LoadAccounts must have run. An account remembered
        // without a password decodes to an empty text and is refused like an unknown one.
        int found = FindAccount(account, style);
        if (found < 0)
            return LOGIN_PASSWORD_REFUSED;
        password = DecodePassword(m_accounts[static_cast<size_t>(found)].password);
        return password.IsEmpty() ? LOGIN_PASSWORD_REFUSED : LOGIN_PASSWORD_SAVED;
    }
    if (*fieldText == '\0')
        return LOGIN_PASSWORD_REFUSED;
    password = fieldText;
    return LOGIN_PASSWORD_TYPED;
}

// ---- Login style and proxy ------------------------------------------------

bool CLoginSettings::ReadLoginStyle(int* style) const
{
    return m_config.GetInt(kLoginStyle, "style", style);
}

// The password comes back still encoded; GetSavedProxyPassword gives the readable one. A missing
// style counts as no proxy.
LOGIN_PROXY_TEXTS CLoginSettings::ReadStoredProxy() const
{
    LOGIN_PROXY_TEXTS proxy;
    proxy.index = ReadIntOr(m_config, kProxyInfo, "SupplyStyle", LOGIN_PROXY_NONE);
    m_config.GetString(kProxyInfo, "SupplyServer", proxy.server);
    m_config.GetString(kProxyInfo, "SupplyPort", proxy.port);
    m_config.GetString(kProxyInfo, "SupplyUser", proxy.user);
    m_config.GetString(kProxyInfo, "SupplyPassword", proxy.password);
    return proxy;
}

CString CLoginSettings::GetSavedProxyPassword() const
{
    CString stored;
    m_config.GetString(kProxyInfo, "SupplyPassword", stored);
    return DecodePassword(stored);
}

// ---- Login server cache ---------------------------------------------------

bool CLoginSettings::HasServerCache() const
{
    // Tests for the key alone, so a stored count of 0 is a cache too.
    int count = 0;
    return m_config.GetInt(kLoginServer, "count", &count);
}

namespace {

// Bounds the count from the file to 0 up to LOGIN_SERVER_CAPACITY, because the callers use it to
// index arrays of that size.
int CachedCount(const CIniFile& config)
{
    int count = ReadIntOr(config, kLoginServer, "count", 0);
    if (count < 0)
        return 0;
    return count > LOGIN_SERVER_CAPACITY ? LOGIN_SERVER_CAPACITY : count;
}

CString ServerKey(const char* base, int n)
{
    CString key;
    key.Format("%s%d", base, n);
    return key;
}

}  // namespace

// The list must have room for LOGIN_SERVER_CAPACITY entries, which are all cleared whatever the
// count. An unreadable entry keeps its place as zeros, so the entries after it keep their index.
int CLoginSettings::ReadServerCache(SERVER_ADDR* list) const
{
    std::memset(list, 0, sizeof(SERVER_ADDR) * LOGIN_SERVER_CAPACITY);
    int count = CachedCount(m_config);
    for (int n = 1; n <= count; ++n) {
        SERVER_ADDR& entry = list[n - 1];
        CString address, name;
        if (m_config.GetString(kLoginServer, ServerKey("svraddr", n), address)) {
            unsigned int word = 0;
            int port = 0;
            // "0100007f,8000" gives the word 0x0100007F and port 8000. One converted field is
            // enough, so an address without a port is taken with port 0.
            if (std::sscanf(address, "%8X,%d", &word, &port) >= 1) {
                entry.address = word;
                entry.port = static_cast<uint16_t>(port);
            }
        }
        m_config.GetString(kLoginServer, ServerKey("svrname", n), name);
        CopyWholeChars(entry.name, sizeof entry.name, name);
    }
    return count;
}

// Leaves out an entry whose name cannot be read, whereas ReadServerCache keeps a blank one in its
// place.
std::vector<CString> CLoginSettings::ReadServerNames() const
{
    std::vector<CString> names;
    int count = CachedCount(m_config);
    for (int n = 1; n <= count; ++n) {
        CString name;
        if (m_config.GetString(kLoginServer, ServerKey("svrname", n), name))
            names.push_back(CutWholeChars(name, LOGIN_SERVER_NAME_LIMIT));
    }
    return names;
}

void CLoginSettings::WriteServerCache(const SERVER_ADDR* list, int count, const char* refreshTime)
{
    if (count < 0)
        count = 0;
    if (count > LOGIN_SERVER_CAPACITY)
        count = LOGIN_SERVER_CAPACITY;
    CSectionText section;
    section.Add("last_refresh", refreshTime);
    section.Add("count", count);
    for (int n = 1; n <= count; ++n) {
        const SERVER_ADDR& entry = list[n - 1];
        CString address;
        // Eight hex digits with leading zeros, the form ReadServerCache scans back.
        address.Format("%08x,%d", static_cast<unsigned int>(entry.address),
                       static_cast<int>(entry.port));
        char name[LOGIN_SERVER_NAME_LIMIT + 1];
        // One byte longer than the field, so a name that fills its field without a NUL still ends.
        char source[sizeof entry.name + 1] = {};
        std::memcpy(source, entry.name, sizeof entry.name);
        CopyWholeChars(name, sizeof name, source);
        section.Add(ServerKey("svraddr", n), address);
        section.Add(ServerKey("svrname", n), name);
    }
    // One call replaces the whole section, the keys it does not name
    // ("ServerList", "lastUpdateUrl") included.
    section.Write(kLoginServer, m_config);
}

CString CLoginSettings::ReadLastRefresh() const
{
    CString text;
    m_config.GetString(kLoginServer, "last_refresh", text);
    return text;
}

// Changes this one key and leaves the cached list beside it alone, unlike WriteServerCache.
void CLoginSettings::WriteLastRefresh(const char* refreshTime)
{
    m_config.WriteString(kLoginServer, "last_refresh", refreshTime, 0);
}

// Gives false and a value of 0 when nothing is stored, so a caller can tell that from a stored 0.
bool CLoginSettings::ReadServerChoice(int* value) const
{
    if (m_config.GetInt(kLoginServer, "ServerList", value))
        return true;
    *value = 0;
    return false;
}

void CLoginSettings::WriteServerChoice(int value)
{
    m_config.WriteInt(kLoginServer, "ServerList", &value, 0);
}

bool CLoginSettings::ReadLastUpdateUrl(int* value) const
{
    return m_config.GetInt(kLoginServer, "lastUpdateUrl", value);
}

void CLoginSettings::WriteLastUpdateUrl(int value)
{
    m_config.WriteInt(kLoginServer, "lastUpdateUrl", &value, 0);
}

// ---- Update restart -------------------------------------------------------

void CLoginSettings::SaveUpdateRestart(const UPDATE_RESTART_DATA& data)
{
    m_config.WriteString(kUpdata, "UPDATANAME", data.account, 0);
    m_config.WriteString(kUpdata, "UPDATAPASSWORD", EncodePassword(data.password), 0);
    int remember = data.remember ? 1 : 0;
    int agree = data.agree ? 1 : 0;
    // The marker counts by its presence; its value of 0 has no meaning of its own.
    int marker = 0;
    m_config.WriteInt(kUpdata, "pswCheck", &remember, 0);
    m_config.WriteInt(kUpdata, "AgreeCheck", &agree, 0);
    // Last: only a complete hand-over carries the marker.
    m_config.WriteInt(kUpdata, "TempUpdateData", &marker, 0);
}

// Gives 0 when a complete hand-over was found, else 1. It works once: the section is deleted in
// either case, so the saved password does not stay in the file and a later start finds nothing.
int CLoginSettings::LoadUpdateRestart(UPDATE_RESTART_DATA& data)
{
    data = UPDATE_RESTART_DATA();
    int result = 1;
    // Tests for the key instead of reading a number, since the marker's value is 0.
    if (KeyPresent(m_config, kUpdata, "TempUpdateData")) {
        CString stored;
        m_config.GetString(kUpdata, "UPDATANAME", data.account);
        m_config.GetString(kUpdata, "UPDATAPASSWORD", stored);
        data.password = DecodePassword(stored);
        data.remember = ReadIntOr(m_config, kUpdata, "pswCheck", 0) != 0;
        result = 0;
    }
    // Read even without the marker; agreeStored tells a stored refusal from a missing key.
    int agree = 0;
    data.agreeStored = m_config.GetInt(kUpdata, "AgreeCheck", &agree);
    data.agree = data.agreeStored && agree != 0;
    m_config.DeleteSection(kUpdata);
    return result;
}

void CLoginSettings::DiscardUpdateRestart()
{
    m_config.DeleteSection(kUpdata);
}

// ---- System.ini -----------------------------------------------------------

std::vector<CString> CLoginSettings::ReadUpdateLocators() const
{
    // The result has LOGIN_UPDATE_LOCATORS elements, and a missing slot still takes its place:
    // element 0 is "Locator1".
    std::vector<CString> locators;
    for (int slot = 1; slot <= LOGIN_UPDATE_LOCATORS; ++slot) {
        CString url;
        char key[16];
        std::snprintf(key, sizeof key, "Locator%d", slot);
        m_system.GetString("LobbyUpdate", key, url);
        locators.push_back(url);
    }
    return locators;
}

CString CLoginSettings::ReadAdvertUrl() const
{
    CString url;
    m_system.GetString("LogoAD", "url", url);
    return url;
}

CString CLoginSettings::ReadClauseUrl() const
{
    CString url;
    m_system.GetString("MiscURL", "ClauseURL", url);
    return CutWholeChars(url, LOGIN_CLAUSE_URL_LIMIT);
}

CString CLoginSettings::ReadPublishTime() const
{
    CString text;
    m_system.GetString("LoginSvr_Refresh", "publish_time", text);
    return text;
}

int CLoginSettings::ReadRefreshInterval() const
{
    // In days. Without the key the 0 makes CLoginDlg treat a cached list as out of date.
    return ReadIntOr(m_system, "LoginSvr_Refresh", "time_interval", 0);
}

std::vector<LOGIN_ENTRY_HOST> CLoginSettings::ReadEntryHosts() const
{
    std::vector<LOGIN_ENTRY_HOST> hosts;
    // A hand-edited count is bounded like the server list.
    int count = ReadIntOr(m_system, "NATServer", "count", 0);
    // A negative count needs no bound of its own, since the loop then does not run.
    if (count > LOGIN_SERVER_CAPACITY)
        count = LOGIN_SERVER_CAPACITY;
    for (int n = 1; n <= count; ++n) {
        CString text;
        // A missing entry names no host: it is left out.
        if (!m_system.GetString("NATServer", ServerKey("NAT", n), text))
            continue;
        LOGIN_ENTRY_HOST host;
        // "host,8000" is split into the host and port 8000. Without a comma the whole text is the
        // host, and the port keeps the value LOGIN_ENTRY_HOST starts with.
        int comma = text.Find(',');
        if (comma < 0) {
            host.host = text;
        } else {
            host.host = text.Left(comma);
            host.port = static_cast<uint16_t>(std::atoi(text.Mid(comma + 1)));
        }
        hosts.push_back(host);
    }
    return hosts;
}
