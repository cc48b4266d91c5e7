// CLoginSettings: what the login dialog keeps between runs in config.ini
// (remembered accounts with their enciphered passwords, login style, proxy,
// the login-server cache, the update-restart hand-over) and what it reads
// from System.ini (advert and terms pages, the server-list refresh
// schedule, entry hosts). No windows: the dialog hands in its controls'
// values and puts the results back into them.
#pragma once

#include "core/platform/core_records.h"
#include "fx/string.h"
#include "shell/ini_file.h"

#include <cstdint>
#include <vector>

// One remembered account; char fields are zero-terminated and zero-filled.
// The last six fields are the same in every record: one server choice and
// one proxy for all accounts.
struct SAVED_ACCOUNT {
    char name[50];
    char id[50];          // numeric login ID as decimal text
    char password[100];   // stored password text; empty: none saved
    int32_t ServerList;   // [LoginServer] "ServerList", 0 when missing
    int32_t SupplyStyle;  // [PROXY_INFO] "SupplyStyle", 0 when missing
    char SupplyServer[50];
    char SupplyPort[50];
    char SupplyUser[50];
    char SupplyPassword[50];  // stored password text of the proxy password
};

// A password field showing this stands for a remembered password.
extern const char kPasswordPlaceholder[];  // "%%%%%%%%"
// The stored-password key when config.ini [Platform] "PasswordKey" is not
// exactly 14 printable ASCII characters.
extern const char kDefaultPasswordKey[];  // "moprevitasunel"

enum : int {
    // Edit limits of the dialog's fields, in bytes. They keep every stored
    // text within its field: 47 password bytes give 96 hexadecimal digits,
    // 23 proxy password bytes 48.
    LOGIN_PASSWORD_LIMIT = 47,
    LOGIN_PROXY_PASSWORD_LIMIT = 23,
    LOGIN_TEXT_LIMIT = 49,
    LOGIN_SERVER_NAME_LIMIT = 31,
    LOGIN_SERVER_CAPACITY = 128,  // entries of the login server list
    LOGIN_CLAUSE_URL_LIMIT = 1023,
    LOGIN_UPDATE_LOCATORS = 3,  // [LobbyUpdate] "Locator1" to "Locator3"
};

// Login style tab selections.
enum : int {
    LOGIN_STYLE_NAME = 0,
    LOGIN_STYLE_ID = 1,
};

// Proxy box indexes.
enum : int {
    LOGIN_PROXY_NONE = 0,
    LOGIN_PROXY_IE = 1,
    LOGIN_PROXY_HTTP = 2,
    LOGIN_PROXY_SOCKS5 = 3,
};

// The stored form of a password: its bytes, one NUL, zero bytes up to a
// multiple of 8, enciphered with two-key triple DES under the 14-character
// key, each byte as "%02x". The empty password is the empty text.
CString EncodeStoredPassword(const char* password, const char* key);
// The reverse: at most 256 bytes (512 digits) are read, a pair that is not
// hexadecimal gives 0; the result ends at the first zero byte.
CString DecodeStoredPassword(const char* stored, const char* key);
// Exactly 14 printable ASCII characters.
bool IsUsablePasswordKey(const char* key);

// The proxy box and its four fields.
struct LOGIN_PROXY_TEXTS {
    int index = LOGIN_PROXY_NONE;
    CString server;
    CString port;
    CString user;
    CString password;  // in a stored proxy: the stored password text
};

// What a save after a login reads from the dialog and the session.
struct LOGIN_SAVE_INPUT {
    CString account;  // the account box's text
    int style = LOGIN_STYLE_NAME;
    bool remember = false;        // the remember-password box
    CString password;             // the password field's text
    LOGIN_PROXY_TEXTS proxy;      // the proxy box and fields as shown
    CString sessionName;          // the session's account name (LOGIN_INFO name)
    uint64_t sessionLoginId = 0;  // the session's login ID (LOGIN_INFO loginId)
};

// The [UPDATA] hand-over of an update restart.
struct UPDATE_RESTART_DATA {
    CString account;   // the account box's text
    CString password;  // the password field's text as typed (or the placeholder)
    bool remember = false;
    bool agree = false;
    bool agreeStored = false;  // on load: "AgreeCheck" was in the section
};

// An entry host of System.ini [NATServer].
struct LOGIN_ENTRY_HOST {
    CString host;
    uint16_t port = 0;
};

// How the flow's password was resolved.
enum LOGIN_PASSWORD_RESULT {
    LOGIN_PASSWORD_TYPED,    // the field's text, sent as typed
    LOGIN_PASSWORD_SAVED,    // the placeholder: a remembered password, deciphered
    LOGIN_PASSWORD_REFUSED,  // empty input: an empty field, or a placeholder without its account
};

class CLoginSettings {
public:
    CLoginSettings() = default;

    // The program folder, without a trailing backslash; builds the two
    // files' paths.
    void SetFolder(const char* folder);
    const CIniFile& GetConfig() const { return m_config; }
    const CIniFile& GetSystem() const { return m_system; }

    // The stored-password key in force: [Platform] "PasswordKey" when
    // usable, else kDefaultPasswordKey.
    CString GetPasswordKey() const;
    CString EncodePassword(const char* password) const;
    CString DecodePassword(const char* stored) const;

    // ---- Remembered accounts ----

    // Empties the array and fills it from [UserKey]; entries without a name
    // or an ID are skipped. Always true.
    bool LoadAccounts();
    const std::vector<SAVED_ACCOUNT>& GetAccounts() const { return m_accounts; }
    // The first account whose ID (user-ID style) or name (user-name style)
    // equals the text; -1 for none and for any other style.
    int FindAccount(const char* text, int style) const;
    // Removes every account that FindAccount's rule matches.
    void RemoveAccounts(const char* text, int style);

    // After a successful login: the session's account becomes entry 1 with
    // the password the controls give (the placeholder keeps its stored
    // text), the other remembered accounts follow in order; [loginstyle]
    // and [PROXY_INFO] from the controls. An empty account text deletes
    // [UserKey], [LoginServer] and [loginstyle] and writes nothing.
    void SaveLoginSettings(const LOGIN_SAVE_INPUT& input);
    // "清除记录": removes the text's accounts from the array and rewrites
    // [UserKey] from those that remain, each with its own texts; when none
    // remains, deletes [UserKey], [LoginServer] and [loginstyle].
    void ClearRecords(const char* text, int style);

    // The login's password from the field: the typed text, the remembered
    // password behind the placeholder, or refused as empty input.
    LOGIN_PASSWORD_RESULT ResolvePassword(const char* account, int style, const char* fieldText,
                                          CString& password) const;

    // ---- Login style and proxy ----

    // [loginstyle] "style"; false (and -1000) when missing.
    bool ReadLoginStyle(int* style) const;
    // [PROXY_INFO] as stored ("SupplyStyle" 0 when missing).
    LOGIN_PROXY_TEXTS ReadStoredProxy() const;
    // [PROXY_INFO] "SupplyPassword", deciphered.
    CString GetSavedProxyPassword() const;

    // ---- Login server cache [LoginServer] ----

    // "count" is present.
    bool HasServerCache() const;
    // Entries 1 to "count" (at most 128) into list[0 ...]; list holds
    // LOGIN_SERVER_CAPACITY entries and is zeroed first. The number read,
    // 0 when "count" is missing.
    int ReadServerCache(SERVER_ADDR* list) const;
    // The non-empty names of entries 1 to "count" (the server box).
    std::vector<CString> ReadServerNames() const;
    // After a fresh list: deletes the section, then writes "last_refresh",
    // "count" and the entries.
    void WriteServerCache(const SERVER_ADDR* list, int count, const char* refreshTime);
    // "last_refresh" (empty when missing) and its writer.
    CString ReadLastRefresh() const;
    void WriteLastRefresh(const char* refreshTime);
    // "ServerList": the server of the last login + 1; false (value 0) when missing.
    bool ReadServerChoice(int* value) const;
    void WriteServerChoice(int value);
    // "lastUpdateUrl": false (-1000) when missing.
    bool ReadLastUpdateUrl(int* value) const;
    void WriteLastUpdateUrl(int value);

    // ---- Update restart [UPDATA] ----

    void SaveUpdateRestart(const UPDATE_RESTART_DATA& data);
    // 0 with the data when "TempUpdateData" is present, else 1 with empty
    // texts and remember unchecked; "AgreeCheck" read in both cases; the
    // section is deleted.
    int LoadUpdateRestart(UPDATE_RESTART_DATA& data);
    // Deletes [UPDATA] unread: a start without the restart switch leaves no
    // enciphered password behind.
    void DiscardUpdateRestart();

    // ---- System.ini ----

    CString ReadAdvertUrl() const;    // [LogoAD] "url"
    CString ReadClauseUrl() const;    // [MiscURL] "ClauseURL", at most 1023 characters
    CString ReadPublishTime() const;  // [LoginSvr_Refresh] "publish_time"
    int ReadRefreshInterval() const;  // [LoginSvr_Refresh] "time_interval" in days, 0 when missing
    // [NATServer] "count" and "NAT%d": none when "count" is missing.
    std::vector<LOGIN_ENTRY_HOST> ReadEntryHosts() const;
    // [LobbyUpdate] "Locator1" to "Locator3": the lobby's update-list
    // locators by slot; an unset slot is empty.
    std::vector<CString> ReadUpdateLocators() const;

private:
    // Writes [UserKey] in one call from these entries.
    void WriteUserKey(const std::vector<SAVED_ACCOUNT>& entries);
    void DeleteAccountSections();

    CIniFile m_config;
    CIniFile m_system;
    std::vector<SAVED_ACCOUNT> m_accounts;
};
