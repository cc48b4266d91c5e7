/*
 * Plays the game platform in memory: a line-based world text becomes accounts, servers, rooms and
 * bots, and the calls then read and change that copy. A session goes through connecting, logging
 * in, fetching the host info and, for accounts marked verify, answering a challenge, with
 * m_account pointing at the chosen account. Bots act in rooms on draws from Random, and their
 * actions go out through QueueRoomEvent. The methods ending in Locked share all this state, so the
 * caller must hold the state lock; changes last until the world is loaded again.
 */
#include "outside/mirelle/world.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "outside/mirelle/engine.h"
#include "outside/mirelle/include/mirelle.h"

namespace mirelle {
namespace {

// Looked for in the program's own folder; the built-in text takes its place when it is missing or
// does not parse.
const char kWorldFileName[] = "mirelle_world.txt";

// Winsock is started here, on first use, so that the stand-in does not rely
// on its caller having started it.
void StartWinsock()
{
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    });
}

// Takes the first IPv4 address found, in network byte order, which is how the world keeps
// addresses and how ConnectLocked compares them. On failure *address is left as it was.
bool ResolveIPv4(const std::string& host, uint32_t* address)
{
    StartWinsock();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* result = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || !result)
        return false;
    *address = reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(result);
    return true;
}

// Cuts the text to N - 1 bytes and ends it with a zero: a 70-byte source in a 64-byte field keeps
// 63 bytes. The count is in bytes, not characters. Bytes behind the terminator keep their old
// content, so callers start from a zeroed record.
template <size_t N>
void CopyText(char (&dst)[N], const std::string& src)
{
    size_t n = src.size() < N - 1 ? src.size() : N - 1;
    memcpy(dst, src.data(), n);
    dst[n] = 0;
}

bool ReadFileText(const std::string& path, std::string* text)
{
    // Binary mode keeps the carriage returns of a Windows text file, which is why ParseWorld
    // strips them itself.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    *text = s.str();
    return true;
}

std::string ProgramFolder()
{
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p(path, n);
    size_t slash = p.find_last_of('\\');
    return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

const char* const kChatLines[] = {"大家好！",   "快点出牌吧。", "这局打得漂亮。",
                                  "再来一局？", "网速有点慢。", "谢谢各位，下次见。"};

}  // namespace

// Computed from the id alone, so a bot looks the same in each record built for it, with nothing to
// store. Bot 90001 is odd, which gives 1 for the first two values, and 90001 % 64 = 17 for the
// picture; bot 90002 gives 0, 0 and 18.
BotLooks LooksOf(const WorldBot& bot)
{
    const uint32_t sex = bot.id % 2 == 1 ? 1 : 0;
    // Marisol draws 64 pictures.
    return BotLooks{sex, sex, static_cast<uint32_t>(bot.id % 64)};
}

// Must itself parse, because ReloadLocked falls back on it and has nothing behind it. Lines that
// name an account (profile, bank, rights, usertype) must come after that account's line, since
// ParseWorld looks it up among those read so far.
const char* DefaultWorldText()
{
    return R"(# 内置平台
login 127.0.0.1 6000 登录服务器一
login 127.0.0.2 6000 登录服务器二
account demo 10001 demo123 ok 快乐玩家 50000
account check 10002 check123 verify 谨慎玩家 12000 8866
account banned 10003 banned123 refused 违规玩家 0
account keeper 8001 keeper123 ok 桌主 30000
account admin 8002 admin123 ok 房间管理员 100000
profile check 谨慎 110101199003070003
bank demo demobank 200000
bank check checkbank 8000
rights demo 0xA0
rights check 0x20
rights keeper 0x21
rights admin 0x21
usertype admin 2
gift check demo 900 12
gift demo check 3000 8
gift check demo 450 6.5
gift demo check 10000 5.5
gift check demo 2500 4.6
gift demo check 990 4.1
gift demo check 700 3.5
gift check demo 60 2.8
gift demo check 5000 2.3
gift check demo 800 1.7
gift demo check 120 1.2
gift demo check 2000 0.9
gift check demo 300 0.4
gift demo check 1500 0.1
category 1 牌类游戏
category 2 棋类游戏
category 3 麻将游戏
category 4 休闲游戏
kind 101 1 斗地主 games\card\doudizhu\doudizhu.exe 0
kind 102 1 升级 games\card\shengji\shengji.exe 0
kind 103 1 锄大地 games\card\chudadi\chudadi.exe 0
kind 201 2 中国象棋 games\chess\xiangqi\xiangqi.exe 0
kind 202 2 围棋 games\chess\weiqi\weiqi.exe 1
kind 203 2 五子棋 games\chess\wuziqi\wuziqi.exe 0
kind 301 3 四川麻将 games\mahjong\sichuan\sichuan.exe 0
kind 302 3 广东麻将 games\mahjong\guangdong\guangdong.exe 0
kind 401 4 连连看 games\casual\lianliankan\lianliankan.exe 0
kind 402 4 台球 games\casual\taiqiu\taiqiu.exe 0
server 1011 101 斗地主一区 127.0.0.1 7101 1
server 1012 101 斗地主二区 127.0.0.1 7102 1
server 1021 102 升级一区 127.0.0.1 7201 2
server 1031 103 锄大地一区 127.0.0.1 7301 3
server 2011 201 象棋一区 127.0.0.1 7401 4
server 2021 202 围棋一区 127.0.0.1 7501 5
server 2031 203 五子棋一区 127.0.0.1 7601 6
server 3011 301 四川麻将一区 127.0.0.1 7701 7
server 3021 302 广东麻将一区 127.0.0.1 7801 8
server 4011 401 连连看一区 127.0.0.1 7901 9
server 4021 402 台球一区 127.0.0.1 7951 10
room 10111 1011 新手房 300 60 3 beans 87 底分100欢乐豆
room 10112 1011 高手房 200 40 3 beans 42 底分1000欢乐豆
room 10121 1012 积分房 300 60 3 score 120 积分场，不输欢乐豆
room 10211 1021 升级新手房 200 50 4 beans 33 两副牌升级
room 10311 1031 锄大地新手房 200 50 4 beans 25 四人锄大地
room 20111 2011 象棋大厅 100 50 2 score 18 每步限时60秒
room 20211 2021 围棋大厅 100 50 2 score 9 十九路棋盘
room 20311 2031 五子棋大厅 100 50 2 score 14 禁手规则
room 30111 3011 血战到底 200 50 4 beans 56 四川血战
room 30211 3021 广东鸡平胡 200 50 4 beans 31 鸡平胡
room 40111 4011 连连看大厅 100 50 2 score 12 限时比赛
room 40211 4021 台球大厅 100 50 2 beans 7 八球
bot 90001 小明
bot 90002 阿强
bot 90003 牌王老李
bot 90004 快乐小猪
bot 90005 风清扬
bot 90006 棋圣
refresh 30000
roomlimit 3
rule 3 18 0 1000 0 1000 50000000 50000000
page home pages\home.html
page caption pages\caption.html
page gift http://127.0.0.1/gift.html
page shop http://127.0.0.1/shop.html
page logout pages\logout.html
)";
}

// An account's profile before anything set it: its id, male, the nickname
// as the signature.
static void InitProfile(WorldAccount* a)
{
    // Cleared as a whole first, because CopyText does not touch the bytes behind the terminator.
    a->profile = MRL_USER_RECORD{};
    a->profile.userId = a->id;
    a->profile.flag = 1;
    CopyText(a->profile.basicText1, a->nickname);
}

// Reads one record per line into a local WorldData and hands it over only after the last line was
// accepted. One bad line fails the whole text, leaves *world unchanged and puts that line and its
// number into *error, when given.
bool ParseWorld(const std::string& text, WorldData* world, std::string* error)
{
    WorldData w;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Blank and comment lines count too, so the number in an error matches what a text editor
        // shows.
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream in(line);
        std::string type;
        if (!(in >> type) || type[0] == '#')
            continue;
        // Stays false for an unknown first word, so a misspelled type fails the text instead of
        // being skipped.
        bool ok = false;
        if (type == "login") {
            WorldLoginServer s;
            std::string host;
            ok = static_cast<bool>(in >> host >> s.port >> s.name) && ResolveIPv4(host, &s.address);
            // Stored in network byte order like the address, since ConnectLocked compares both
            // words as they come from the caller. On a little-endian machine 6000 (0x1770) is kept
            // as 0x7017. The swap happens even on a failed read, where the record is then dropped.
            s.port = htons(s.port);
            if (ok)
                w.loginServers.push_back(s);
        } else if (type == "account") {
            WorldAccount a;
            std::string kind;
            // The fields up to the beans are required. The verify code after them is optional and
            // read outside `ok`, so a line without it is accepted and keeps an empty code;
            // HostInfoLocked then does not ask for one.
            ok = static_cast<bool>(in >> a.name >> a.id >> a.password >> kind >> a.nickname >>
                                   a.beans);
            in >> a.verifyCode;
            // An unknown word falls through to Ok here, but the check below rejects the line
            // before the account is added.
            a.kind = kind == "verify" ? AccountKind::Verify
                : kind == "refused"   ? AccountKind::Refused
                                      : AccountKind::Ok;
            ok = ok && (kind == "ok" || kind == "verify" || kind == "refused");
            InitProfile(&a);
            if (ok)
                w.accounts.push_back(a);
        } else if (type == "profile") {
            std::string name, realName, idCard;
            ok = static_cast<bool>(in >> name >> realName >> idCard);
            // Searches the accounts read so far, so a profile line ahead of its account line fails
            // the text.
            auto a = std::find_if(w.accounts.begin(), w.accounts.end(),
                                  [&](const WorldAccount& x) { return x.name == name; });
            ok = ok && a != w.accounts.end();
            if (ok) {
                // These are the two fields FillLoginExLocked tests for protection information; an
                // account without a profile line is reported as lacking it.
                CopyText(a->profile.extText3, realName);
                CopyText(a->profile.basicText2, idCard);
            }
        } else if (type == "bank") {
            std::string name, password;
            int64_t beans = 0;
            // A negative balance fails the line; zero is allowed.
            ok = static_cast<bool>(in >> name >> password >> beans) && beans >= 0;
            auto a = std::find_if(w.accounts.begin(), w.accounts.end(),
                                  [&](const WorldAccount& x) { return x.name == name; });
            ok = ok && a != w.accounts.end();
            if (ok) {
                a->hasBank = true;
                a->bankPassword = password;
                a->bankBeans = beans;
            }
        } else if (type == "category") {
            WorldCategory c;
            ok = static_cast<bool>(in >> c.id >> c.name);
            if (ok)
                w.categories.push_back(c);
        } else if (type == "kind") {
            WorldKind k;
            ok = static_cast<bool>(in >> k.id >> k.category >> k.name >> k.program >> k.mode);
            // An optional last field: the kind's update servers.
            if (ok && !(in >> k.updateServers))
                k.updateServers.clear();
            if (ok)
                w.kinds.push_back(k);
        } else if (type == "server") {
            WorldServer s;
            std::string host;
            ok = static_cast<bool>(in >> s.id >> s.kind >> s.name >> host >> s.port >> s.group) &&
                ResolveIPv4(host, &s.address);
            s.port = htons(s.port);
            if (ok)
                w.servers.push_back(s);
        } else if (type == "room") {
            WorldRoom r;
            std::string mode;
            ok = static_cast<bool>(in >> r.id >> r.server >> r.name >> r.capacity >> r.tables >>
                                   r.seats >> mode >> r.online);
            // The mode word must be one of the two known ones; the line below would otherwise turn
            // a misspelling into beans mode.
            ok = ok && (mode == "score" || mode == "beans") && r.seats > 0;
            r.scoreMode = mode == "score" ? 1 : 0;
            // The rules text is the rest of the line, inner spaces included, with the blanks
            // before it skipped. Its read is not part of `ok`, so a room line may end after the
            // online count and have empty rules.
            std::getline(in >> std::ws, r.rules);
            if (ok)
                w.rooms.push_back(r);
        } else if (type == "bot") {
            WorldBot b;
            ok = static_cast<bool>(in >> b.id >> b.name);
            if (ok)
                w.bots.push_back(b);
        } else if (type == "rights") {
            // An account named before: its rights word, decimal or 0x-hex.
            std::string name, mask;
            ok = static_cast<bool>(in >> name >> mask);
            WorldAccount* account = nullptr;
            for (auto& a : w.accounts) {
                if (a.name == name)
                    account = &a;
            }
            char* end = nullptr;
            // Base 0 lets the prefix choose the number system: 0xA0 is 160, 33 is 33, and a
            // leading 0 without x reads as octal. A failed read skips the conversion and leaves
            // `end` null, which the next line tests before looking through it.
            unsigned long value = ok ? strtoul(mask.c_str(), &end, 0) : 0;
            // The conversion must have used up the whole word, so 12x is refused rather than read
            // as 12.
            ok = ok && account && end && *end == 0;
            if (ok)
                account->rights = static_cast<uint32_t>(value);
        } else if (type == "usertype") {
            // An account named before: 1 ordinary player, 2 administrator.
            std::string name;
            uint32_t value = 0;
            ok = static_cast<bool>(in >> name >> value) && (value == 1 || value == 2);
            auto a = std::find_if(w.accounts.begin(), w.accounts.end(),
                                  [&](const WorldAccount& x) { return x.name == name; });
            ok = ok && a != w.accounts.end();
            if (ok)
                a->userType = value;
        } else if (type == "gift") {
            // Gets the stream just behind the type word and the data read so far.
            ok = ParseGiftLine(in, &w);
        } else if (type == "refresh") {
            ok = static_cast<bool>(in >> w.refreshIntervalMs);
        } else if (type == "roomlimit") {
            ok = static_cast<bool>(in >> w.roomLimit);
        } else if (type == "rule") {
            // id, flags, entry minimum score and beans, sit-down minimum
            // score and beans, entry and sit-down maximum beans.
            std::array<int64_t, 8> rule{};
            // This cap bounds what FillLoginExLocked writes into the record's tail: 4 + 64 * 48 =
            // 3076 bytes at most. Raising it means checking the tail's size too. A 65th rule line
            // fails the whole text.
            ok = w.rules.size() < 64;
            for (int64_t& v : rule)
                ok = ok && static_cast<bool>(in >> v);
            if (ok)
                w.rules.push_back(rule);
        } else if (type == "page") {
            std::string name, url;
            ok = static_cast<bool>(in >> name >> url);
            // A repeated page name replaces the earlier address; the other list types simply add
            // another record.
            if (ok)
                w.pages[name] = url;
        }
        if (!ok) {
            if (error)
                *error = "line " + std::to_string(number) + ": " + line;
            return false;
        }
    }
    *world = std::move(w);
    return true;
}

// ---- The running platform ----

World& TheWorld()
{
    // Built on the first call and shared from then on; the language makes that first construction
    // happen once even when threads race for it.
    static World world;
    return world;
}

// A 32-bit xorshift step: three shifts, each folded back into the state, which is also the result.
// The state must start nonzero, as zero would stay zero forever. From 1 the steps give 8193, 8193
// and 270369. Each draw moves the state, so adding or removing a call changes all later bot
// behaviour.
uint32_t World::Random()
{
    m_random ^= m_random << 13;
    m_random ^= m_random >> 17;
    m_random ^= m_random << 5;
    return m_random;
}

// Replaces the whole world and ends the session. Whatever calls changed in it, such as passwords,
// registered accounts, bindings or player lists, is gone afterwards. The random state is not
// touched, so the bots do not repeat their earlier run.
void World::ReloadLocked()
{
    std::string text;
    WorldData data;
    // The parse runs only when the file could be read. Since a failed parse leaves `data`
    // untouched, the built-in text below starts from an empty WorldData, and no half of a bad file
    // gets mixed in.
    bool fromFile =
        ReadFileText(ProgramFolder() + kWorldFileName, &text) && ParseWorld(text, &data, nullptr);
    if (!fromFile)
        ParseWorld(DefaultWorldText(), &data, nullptr);
    m_data = std::move(data);
    // Must be set before ResetSessionLocked below, which loads the world when it is not loaded
    // yet; the two would otherwise call each other without end.
    m_loaded = true;
    m_codeFixed = false;
    // Places, games and step counts are kept by room id and belong to the rooms of the old world,
    // so they go with it.
    m_present.clear();
    m_playing.clear();
    m_userPlace.clear();
    m_userGameSteps.clear();
    // Also clears m_account, which still points into the accounts just replaced.
    ResetSessionLocked();
}

// Ends the session but keeps the world: changed passwords, bot places and room counts survive. On
// the very first use it loads the world, whose ReloadLocked comes back here once; the fields are
// then cleared twice, with the same outcome.
void World::ResetSessionLocked()
{
    if (!m_loaded)
        ReloadLocked();
    m_connected = false;
    m_loggedIn = false;
    m_verifyPending = false;
    m_account = nullptr;
    m_bankLoggedIn = false;
}

// *count is the room in `entries` on entry and the full number of servers on return, so a caller
// can see that its array was too small. With two servers and *count 1, one entry is written and
// *count becomes 2. Null entries just ask for the number.
uint32_t World::ServerListLocked(MRL_SERVER_ENTRY* entries, int32_t* count) const
{
    if (!count)
        return MRL_E_BAD_ARGUMENT;
    size_t n = m_data.loginServers.size();
    // A negative count is taken as no room, as the plain cast would turn it into a huge size.
    size_t room = *count > 0 ? static_cast<size_t>(*count) : 0;
    for (size_t i = 0; i < n && i < room && entries; ++i) {
        MRL_SERVER_ENTRY e{};
        e.address = m_data.loginServers[i].address;
        e.port = m_data.loginServers[i].port;
        CopyText(e.name, m_data.loginServers[i].name);
        entries[i] = e;
    }
    *count = static_cast<int32_t>(n);
    return 0;
}

// Address and port must both equal a login server's, in network byte order. A match starts with no
// account chosen; without a match the state of the session is left as it was.
uint32_t World::ConnectLocked(const MRL_HOST_PORT* host)
{
    if (!host)
        return MRL_E_BAD_ARGUMENT;
    for (const auto& s : m_data.loginServers) {
        if (s.address == host->address && s.port == host->port) {
            m_connected = true;
            m_loggedIn = false;
            m_account = nullptr;
            m_bankLoggedIn = false;
            return 0;
        }
    }
    return MRL_E_CANNOT_CONNECT;
}

void World::DisconnectLocked()
{
    m_connected = false;
    m_loggedIn = false;
    m_verifyPending = false;
    m_account = nullptr;
    m_bankLoggedIn = false;
}

// The kind decides how `user` is read: 1 as the address of a 64-bit id, 2 as a zero-terminated
// name. Any other kind finds nothing.
WorldAccount* World::FindAccount(uint32_t kind, const void* user)
{
    if (!user)
        return nullptr;
    for (auto& a : m_data.accounts) {
        if (kind == 2 && a.name == static_cast<const char*>(user))
            return &a;
        if (kind == 1 && a.id == *static_cast<const uint64_t*>(user))
            return &a;
    }
    return nullptr;
}

// First of the login steps: it checks the password and chooses the account, but the session counts
// as logged in only after HostInfoLocked or, for a verify account, SecurityInfoLocked. An unknown
// user and a wrong password give the same result, and a refused account is reported as such only
// when the password was right.
uint32_t World::LoginLocked(uint32_t kind, const void* user, const char* password)
{
    if (!m_connected)
        return MRL_E_NETWORK;
    WorldAccount* a = FindAccount(kind, user);
    if (!a || !password || a->password != password)
        return MRL_E_BAD_LOGIN;
    if (a->kind == AccountKind::Refused)
        return MRL_E_LOGIN_REFUSED;
    m_account = a;
    m_loggedIn = false;
    m_bankLoggedIn = false;
    return 0;
}

// Second login step, valid only after LoginLocked chose an account. An ordinary account is logged
// in here. A verify account gets a challenge instead, and the login stays open until
// SecurityInfoLocked accepts the answer.
uint32_t World::HostInfoLocked(uint8_t* challenge)
{
    if (!m_connected || !m_account)
        return MRL_E_NETWORK;
    if (m_account->kind == AccountKind::Verify) {
        const uint32_t code = m_codeFixed ? m_fixedCode : Random();
        // 1 asks the user for a code, 0 means that the account has none and an empty answer will
        // do.
        const uint32_t request = m_account->verifyCode.empty() ? 0 : 1;
        // Both words are written low byte first: the code in bytes 0-3, the request word in bytes
        // 4-7. A code of 0x64636261 gives the characters abcd, followed by 1, 0, 0, 0 when a code
        // is wanted.
        for (int i = 0; i < 4; ++i) {
            m_challenge[i] = static_cast<uint8_t>(code >> (8 * i));
            m_challenge[4 + i] = static_cast<uint8_t>(request >> (8 * i));
        }
        // The world keeps its own copy whether or not the caller takes one, because the answer is
        // compared with that copy.
        if (challenge)
            memcpy(challenge, m_challenge, sizeof m_challenge);
        m_verifyPending = true;
        return MRL_E_VERIFY_IDENTITY;
    }
    m_loggedIn = true;
    return 0;
}

uint32_t World::SecurityInfoLocked(uint32_t kind, const void* user, const char* password,
                                   const uint8_t* answer, const char* code)
{
    if (!m_connected || !m_account || !m_verifyPending)
        return MRL_E_NETWORK;
    // The same user has to be named again with the password; naming another account fails even
    // when its own password fits.
    if (FindAccount(kind, user) != m_account || !password || m_account->password != password) {
        return MRL_E_BAD_LOGIN;
    }
    // The caller must hand back the challenge unchanged, so an answer to an earlier challenge
    // fails once a different one was drawn. The user's code is compared on its own below.
    if (!answer || memcmp(answer, m_challenge, sizeof m_challenge) != 0)
        return MRL_E_BAD_VERIFY_CODE;
    // A null code counts as empty and so fits an account without a verify code. After a mismatch
    // the challenge stays pending, and the caller may try again with the same one.
    if (m_account->verifyCode != (code ? code : ""))
        return MRL_E_BAD_VERIFY_CODE;
    m_verifyPending = false;
    m_loggedIn = true;
    return 0;
}

// Leaves the connection up, so LoginLocked can follow without a new ConnectLocked;
// DisconnectLocked drops both.
uint32_t World::LogoutLocked()
{
    if (!m_connected)
        return MRL_E_NETWORK;
    m_loggedIn = false;
    m_account = nullptr;
    m_bankLoggedIn = false;
    return 0;
}

uint32_t World::FillLoginLocked(MRL_LOGIN_RECORD* record) const
{
    if (!record)
        return MRL_E_BAD_ARGUMENT;
    // Both are needed: after LoginLocked alone the account is already chosen but the login not
    // finished, and that gives the network result here.
    if (!m_loggedIn || !m_account)
        return MRL_E_NETWORK;
    MRL_LOGIN_RECORD r{};
    r.userId = m_account->id;
    r.loginId = m_account->id;
    CopyText(r.name, m_account->name);
    CopyText(r.nickname, m_account->nickname);
    r.memberFlag = 1;
    r.valueA = m_account->userType;
    r.rightsLow = m_account->rights;
    *record = r;
    return 0;
}

// Needs no login, unlike FillLoginLocked. A page the world text does not name comes out as an
// empty string, as happens to the prefix page with the built-in text.
uint32_t World::FillSchemeLocked(MRL_SCHEME_RECORD* record) const
{
    if (!record)
        return MRL_E_BAD_ARGUMENT;
    MRL_SCHEME_RECORD s{};
    auto page = [&](const char* name) {
        auto it = m_data.pages.find(name);
        return it == m_data.pages.end() ? std::string() : it->second;
    };
    CopyText(s.giftPage, page("gift"));
    CopyText(s.captionAdvertPage, page("caption"));
    CopyText(s.logoutAdvertPage, page("logout"));
    CopyText(s.homePage, page("home"));
    CopyText(s.homeNavigationPrefix, page("prefix"));
    CopyText(s.shopPage, page("shop"));
    s.refreshIntervalMs = m_data.refreshIntervalMs;
    s.value = m_data.roomLimit;
    *record = s;
    return 0;
}

uint32_t World::FillLoginExLocked(MRL_LOGIN_RECORD_EX* record) const
{
    if (!record)
        return MRL_E_BAD_ARGUMENT;
    // Cleared before the login check, so a failed call leaves an all-zero record and not the
    // caller's old bytes.
    memset(record, 0, sizeof(*record));
    uint32_t r = FillLoginLocked(&record->login);
    if (r == 0)
        r = FillSchemeLocked(&record->scheme);
    if (r == 0) {
        // Reached only when FillLoginLocked succeeded, which proves that m_account is set.
        record->publicSettings = m_account->publicSettings;
        // Bit 0: the profile lacks its protection information (real name
        // or identity card); bit 1: the account is not bound to a computer.
        const MRL_USER_RECORD& p = m_account->profile;
        const bool protectedInfo = p.extText3[0] != 0 && p.basicText2[0] != 0;
        // An account that has neither a full profile nor a binding gives 1 | 2 = 3; with both it
        // gives 0.
        record->securityMissing = (protectedInfo ? 0u : 1u) | (m_account->boundHere ? 0u : 2u);
        // The tail: the rule count, then 48-byte rules (u32 id, u32 flags,
        // i32, i64, i32, i64, i64, i64), packed.
        const uint32_t count = static_cast<uint32_t>(m_data.rules.size());
        memcpy(record->tail, &count, 4);
        uint8_t* at = record->tail + 4;
        for (const auto& rule : m_data.rules) {
            // The values stand in the order of the rule line, but scores and beans differ in
            // width. In the built-in rule, 3 and 18 go to offsets 0 and 4, score 0 to 8, beans
            // 1000 to 12, score 0 to 20, beans 1000 to 24, and the two maxima to 32 and 40.
            const uint32_t id = static_cast<uint32_t>(rule[0]), flags = static_cast<uint32_t>(rule[1]);
            const int32_t enterScore = static_cast<int32_t>(rule[2]);
            const int32_t sitScore = static_cast<int32_t>(rule[4]);
            memcpy(at + 0, &id, 4);
            memcpy(at + 4, &flags, 4);
            memcpy(at + 8, &enterScore, 4);
            // Copied by memcpy because this 64-bit value starts at offset 12, which is not a
            // multiple of 8. A struct with ordinary padding would not match this layout.
            memcpy(at + 12, &rule[3], 8);
            memcpy(at + 20, &sitScore, 4);
            memcpy(at + 24, &rule[5], 8);
            memcpy(at + 32, &rule[6], 8);
            memcpy(at + 40, &rule[7], 8);
            at += 48;
        }
    }
    return r;
}

int64_t World::BeansLocked() const
{
    return m_account ? m_account->beans : 0;
}

namespace {

// Byte ranges of the user record's two parts; the id stays the platform's.
struct ByteRange {
    // `from` is the first byte copied, `to` the first one not copied.
    size_t from, to;
};
// Covers 4, 64 and 32 bytes. The bytes between the ranges, 12-19 and 84-87, keep the value they
// have in the target, so a caller cannot change them through a store.
const ByteRange kBasicPart[] = {{8, 12}, {20, 84}, {88, 120}};
// Starts at 166, so bytes 120-165 belong to neither part and stay as they are even when both parts
// are stored.
const ByteRange kExtendedPart[] = {{166, sizeof(MRL_USER_RECORD)}};

template <size_t N>
void CopyRanges(const ByteRange (&ranges)[N], const MRL_USER_RECORD& from, MRL_USER_RECORD* to)
{
    const auto* src = reinterpret_cast<const uint8_t*>(&from);
    auto* dst = reinterpret_cast<uint8_t*>(to);
    for (const ByteRange& r : ranges)
        memcpy(dst + r.from, src + r.from, r.to - r.from);
}

}  // namespace

// Returns the whole profile whatever mask came in, and reports 3, the basic (1) and extended (2)
// parts together. Either pointer may be null to leave that output out.
uint32_t World::FillUserLocked(uint32_t* partMask, MRL_USER_RECORD* record) const
{
    if (!m_loggedIn || !m_account)
        return MRL_E_NETWORK;
    if (record)
        *record = m_account->profile;
    if (partMask)
        *partMask = 3;
    return 0;
}

// Each mask bit copies its own byte ranges, so storing one part leaves the other alone. A mask of
// 0 changes nothing and still succeeds.
uint32_t World::StoreUserLocked(uint32_t partMask, const MRL_USER_RECORD* record)
{
    if (!m_loggedIn || !m_account)
        return MRL_E_NETWORK;
    if (!record)
        return MRL_E_BAD_ARGUMENT;
    if (partMask & 1)
        CopyRanges(kBasicPart, *record, &m_account->profile);
    if (partMask & 2)
        CopyRanges(kExtendedPart, *record, &m_account->profile);
    return 0;
}

uint32_t World::StoreLabelLocked(const char* label)
{
    if (!m_loggedIn || !m_account)
        return MRL_E_NETWORK;
    if (!label)
        return MRL_E_BAD_ARGUMENT;
    // Reads at most 63 bytes, so a longer or unterminated label is cut there. This is the same
    // field that InitProfile fills with the nickname.
    CopyText(m_account->profile.basicText1, std::string(label, strnlen(label, 63)));
    return 0;
}

// An empty new password counts as a bad argument and is refused before the old one is looked at.
// LoginLocked expects the new one from now on, until the world is loaded again.
uint32_t World::ChangePasswordLocked(const char* oldPassword, const char* newPassword)
{
    if (!m_loggedIn || !m_account)
        return MRL_E_NETWORK;
    if (!oldPassword || !newPassword || !*newPassword)
        return MRL_E_BAD_ARGUMENT;
    if (m_account->password != oldPassword)
        return MRL_E_PASSWORD_WRONG;
    m_account->password = newPassword;
    return 0;
}

uint32_t World::BindLocked(const char* password, uint32_t action)
{
    if (!m_loggedIn || !m_account)
        return MRL_E_NETWORK;
    if (!password || action > 1)
        return MRL_E_BAD_ARGUMENT;
    if (m_account->password != password)
        return MRL_E_PASSWORD_WRONG;
    // Action 1 binds and 0 releases; both need the password. The result shows in TestBindLocked
    // and in bit 1 of securityMissing.
    m_account->boundHere = action == 1;
    return 0;
}

uint32_t World::TestBindLocked(int32_t* bound) const
{
    if (!m_loggedIn || !m_account)
        return MRL_E_NETWORK;
    if (!bound)
        return MRL_E_BAD_ARGUMENT;
    *bound = m_account->boundHere ? 1 : 0;
    return 0;
}

uint32_t World::FillPublicLocked(MRL_PUBLIC_RECORD* record) const
{
    if (!m_loggedIn || !m_account)
        return MRL_E_NETWORK;
    if (!record)
        return MRL_E_BAD_ARGUMENT;
    *record = MRL_PUBLIC_RECORD{};
    record->userId = m_account->id;
    record->settings = m_account->publicSettings;
    return 0;
}

uint32_t World::StorePublicLocked(const MRL_PUBLIC_RECORD* record)
{
    if (!m_loggedIn || !m_account)
        return MRL_E_NETWORK;
    if (!record)
        return MRL_E_BAD_ARGUMENT;
    m_account->publicSettings = record->settings;
    return 0;
}

uint32_t World::StoreGameCfgLocked(const MRL_GAME_CFG_RECORD* record)
{
    if (!m_loggedIn || !m_account)
        return MRL_E_NETWORK;
    if (!record)
        return MRL_E_BAD_ARGUMENT;
    memcpy(m_account->sitdownPassword, record->sitdownPassword, sizeof(m_account->sitdownPassword));
    // The field is copied as raw bytes and need not be terminated, so the last byte is forced to
    // zero; a text filling the whole field loses its last byte.
    m_account->sitdownPassword[sizeof(m_account->sitdownPassword) - 1] = 0;
    m_account->sameAddressLimit = record->sameAddressLimit;
    m_account->gameOption = record->option;
    return 0;
}

// Hands a room entry the values StoreGameCfgLocked kept. Without an account the answer is all
// zero, which means no sit-down password.
void World::FillEntryAnswerLocked(MRL_ROOM_ENTRY_ANSWER* answer) const
{
    *answer = MRL_ROOM_ENTRY_ANSWER{};
    if (!m_account)
        return;
    memcpy(answer->sitdownPassword, m_account->sitdownPassword, sizeof(answer->sitdownPassword));
    answer->sameAddressLimit = m_account->sameAddressLimit;
    answer->option = m_account->gameOption;
}

uint32_t World::TestSitdownPasswordLocked(uint32_t roomId, uint32_t table,
                                          MRL_SEAT_TICKET* reply) const
{
    const auto it = std::find_if(m_data.rooms.begin(), m_data.rooms.end(),
                                 [&](const WorldRoom& r) { return r.id == roomId; });
    // Tables count from 0, so a room with 60 tables takes 0 to 59.
    if (it == m_data.rooms.end() || table >= it->tables)
        return MRL_E_BAD_ARGUMENT;
    // Fourth word: 1 when the table is locked by the account's password.
    if (reply)
        *reply = MRL_SEAT_TICKET{
            {roomId, table, 0, m_account && m_account->sitdownPassword[0] ? 1u : 0u}};
    return 0;
}

// Keeps one entry per player id: a known id gets the new list type in place of a second entry.
// Adding id 5 with type 1 and then with type 2, even in one call, leaves 5 with type 2. `clear`
// with a count of 0 empties the lists.
uint32_t World::AddPlayersLocked(uint32_t clear, const MRL_PLAYER_LIST_ENTRY* entries,
                                 uint32_t count)
{
    if (!m_loggedIn || !m_account)
        return MRL_E_NETWORK;
    if (count > 0 && !entries)
        return MRL_E_BAD_ARGUMENT;
    auto& players = m_account->players;
    if (clear)
        players.clear();
    for (uint32_t i = 0; i < count; ++i) {
        bool found = false;
        for (auto& p : players) {
            if (p.first == entries[i].playerId) {
                p.second = entries[i].listType;
                found = true;
            }
        }
        if (!found)
            players.emplace_back(entries[i].playerId, entries[i].listType);
    }
    return 0;
}

uint32_t World::DeletePlayersLocked(const uint64_t* ids, uint32_t count)
{
    if (!m_loggedIn || !m_account)
        return MRL_E_NETWORK;
    if (count > 0 && !ids)
        return MRL_E_BAD_ARGUMENT;
    auto& players = m_account->players;
    for (uint32_t i = 0; i < count; ++i) {
        for (size_t j = 0; j < players.size(); ++j) {
            if (players[j].first == ids[i]) {
                // Leaves the inner loop at once, since the erase moves the later elements and an
                // id occurs only once. An id that is not on the lists is passed over without an
                // error.
                players.erase(players.begin() + static_cast<std::ptrdiff_t>(j));
                break;
            }
        }
    }
    return 0;
}

// Appends to `items` without clearing it. The plain form carries the ids and the list type; the
// detailed form looks up names and state through FillPlayerRecord.
uint32_t World::PlayerItemsLocked(uint32_t listType, bool detailed, ItemList& items) const
{
    if (!m_loggedIn || !m_account)
        return MRL_E_NETWORK;
    for (const auto& p : m_account->players) {
        if (p.second != listType)
            continue;
        if (!detailed) {
            MRL_PLAYER_LIST_ENTRY e{};
            e.ownerId = m_account->id;
            e.playerId = p.first;
            e.listType = p.second;
            items.push_back(RecordBytes(e));
            continue;
        }
        MRL_PLAYER_RECORD r;
        FillPlayerRecord(p.first, p.second, &r);
        items.push_back(RecordBytes(r));
    }
    return 0;
}

// An id that is neither a bot nor an account gives a record with the ids and list type and empty
// names. Accounts come after the bots, so on a shared id the account's name, text and online word
// win.
void World::FillPlayerRecord(uint64_t id, uint32_t listType, MRL_PLAYER_RECORD* r) const
{
    *r = MRL_PLAYER_RECORD{};
    r->playerId = id;
    r->secondId = id;
    r->value1 = listType;
    for (const auto& bot : m_data.bots) {
        if (bot.id != id)
            continue;
        // The word at "online" carries the sex; the room record's second
        // name is the signature.
        const BotLooks looks = LooksOf(bot);
        CopyText(r->name, bot.name);
        CopyText(r->text, bot.name);
        r->online = looks.sex;
        r->value4 = looks.profile;
    }
    for (const auto& a : m_data.accounts) {
        if (a.id != id)
            continue;
        CopyText(r->name, a.name);
        CopyText(r->text, a.nickname);
        // For an account this word says whether it is the session's own; other accounts show as
        // offline.
        r->online = (m_account == &a) ? 1 : 0;
    }
}

uint32_t World::AddPlayerLookupLocked(uint32_t kind, uint32_t data, uint32_t listType,
                                      MRL_PLAYER_RECORD* record)
{
    if (!m_loggedIn || !m_account)
        return MRL_E_NETWORK;
    if (!data || (kind != 1 && kind != 2))
        return MRL_E_BAD_ARGUMENT;
    // `data` carries an address in a 32-bit word: of a 64-bit id for kind 1, of a name for kind 2.
    const void* key = reinterpret_cast<const void*>(static_cast<uintptr_t>(data));
    // 0 stands for not found, so neither an account nor a bot may have the id 0.
    uint64_t id = 0;
    if (kind == 1) {
        uint64_t wanted;
        // Copied bytewise, because the caller's address need not be aligned for a 64-bit read.
        memcpy(&wanted, key, sizeof wanted);
        for (const auto& a : m_data.accounts)
            if (a.id == wanted)
                id = a.id;
        for (const auto& bot : m_data.bots)
            if (bot.id == wanted)
                id = bot.id;
    } else {
        // The `!id` tests keep the first match, with accounts ahead of bots when both carry the
        // name. The name is read up to 64 bytes.
        const std::string wanted(static_cast<const char*>(key), strnlen(static_cast<const char*>(key), 64));
        for (const auto& a : m_data.accounts)
            if (!id && a.name == wanted)
                id = a.id;
        for (const auto& bot : m_data.bots)
            if (!id && bot.name == wanted)
                id = bot.id;
    }
    if (!id)
        return MRL_E_USER_NOT_FOUND;
    MRL_PLAYER_LIST_ENTRY entry{};
    entry.ownerId = m_account->id;
    entry.playerId = id;
    entry.listType = listType;
    // The result needs no check: the login was tested above and the entry's address is not null. A
    // player already listed just changes to the new list type.
    AddPlayersLocked(0, &entry, 1);
    if (record)
        FillPlayerRecord(id, listType, record);
    return 0;
}

// Works without a connection or login and does not log the new account in; the caller still goes
// through LoginLocked.
uint32_t World::RegisterLocked(const MRL_REGISTER_RECORD* record, uint64_t* newId)
{
    if (!record)
        return MRL_E_BAD_ARGUMENT;
    const std::string name(record->registerText1, strnlen(record->registerText1, 64));
    const std::string password(record->registerText2, strnlen(record->registerText2, 64));
    if (name.empty() || password.empty())
        return MRL_E_BAD_ARGUMENT;
    // One pass checks the name and finds an id above the ones in use, 10000 at least. With the
    // built-in accounts 10001, 10002 and 10003 raise it to 10004, and 8001 and 8002 leave it
    // there.
    uint64_t id = 10000;
    for (const auto& a : m_data.accounts) {
        if (a.name == name)
            return MRL_E_USER_EXISTS;
        if (a.id >= id)
            id = a.id + 1;
    }
    WorldAccount a;
    a.name = name;
    a.id = id;
    a.password = password;
    a.nickname = name;
    InitProfile(&a);
    // The registration record carries the user record 4 bytes in.
    MRL_USER_RECORD given = record->user;
    if (record->partMask & 1)
        CopyRanges(kBasicPart, given, &a.profile);
    if (record->partMask & 2)
        CopyRanges(kExtendedPart, given, &a.profile);
    // Set again behind the copies, so the profile carries the new id whatever the caller's record
    // holds.
    a.profile.userId = id;
    // The create-strongbox flag with a password gives the account its
    // strongbox at once.
    const std::string bankPassword(record->extraText, strnlen(record->extraText, 64));
    if (record->extraFlag && !bankPassword.empty()) {
        a.hasBank = true;
        a.bankPassword = bankPassword;
    }
    m_data.accounts.push_back(a);
    if (newId)
        *newId = id;
    return 0;
}

void World::KindItemsLocked(ItemList& items) const
{
    for (const auto& k : m_data.kinds) {
        MRL_GAME_KIND r{};
        r.kindId = k.id;
        r.category = k.category;
        CopyText(r.name, k.name);
        CopyText(r.programPath, k.program);
        CopyText(r.text1, k.updateServers);
        r.mode = k.mode;
        items.push_back(RecordBytes(r));
    }
}

void World::ServerItemsLocked(uint32_t kindId, ItemList& items) const
{
    for (const auto& s : m_data.servers) {
        if (s.kind != kindId)
            continue;
        MRL_GAME_SERVER r{};
        r.serverId = s.id;
        r.kindId = s.kind;
        CopyText(r.name, s.name);
        // Address and port are in network byte order since ParseWorld and go out unchanged.
        r.address = s.address;
        r.port = s.port;
        r.groupId = s.group;
        items.push_back(RecordBytes(r));
    }
}

void World::RoomItemsLocked(uint32_t serverId, ItemList& items) const
{
    for (const auto& w : m_data.rooms) {
        if (w.server != serverId)
            continue;
        MRL_GAME_ROOM r{};
        r.roomId = w.id;
        r.serverId = w.server;
        r.capacity = w.capacity;
        r.tableCount = w.tables;
        r.seatsPerTable = w.seats;
        // Word 28 names the room's table schema in Pendrake: one per seat count.
        r.minimumScore = w.seats;
        CopyText(r.name, w.name);
        CopyText(r.rules, w.rules);
        r.scoreMode = w.scoreMode;
        items.push_back(RecordBytes(r));
    }
}

// Kind and group must both match. In the built-in world, kind 101 with group 1 covers servers 1011
// and 1012 and so rooms 10111, 10112 and 10121; kind 102 with group 1 gives nothing.
void World::GroupRoomItemsLocked(uint32_t kindId, uint32_t groupId, ItemList& items) const
{
    for (const auto& s : m_data.servers) {
        if (s.kind == kindId && s.group == groupId)
            RoomItemsLocked(s.id, items);
    }
}

// Not const, because reading the counts is what makes them drift while the world is active. With
// activity stopped, repeated calls return the counts unchanged.
void World::RoomCountItemsLocked(ItemList& items)
{
    for (auto& w : m_data.rooms) {
        if (m_active) {
            // Random() % 7 gives 0 to 6, so the drift is -3 to 3.
            int32_t drift = static_cast<int32_t>(Random() % 7) - 3;
            // Done in 64 bits so that a count can go below zero before it is limited: 1 with a
            // drift of -3 gives -2 and then 0, where unsigned arithmetic would wrap to a huge
            // number.
            int64_t online = static_cast<int64_t>(w.online) + drift;
            if (online < 0)
                online = 0;
            if (online > w.capacity)
                online = w.capacity;
            w.online = static_cast<uint32_t>(online);
        }
        MRL_ROOM_COUNT c{};
        c.roomId = w.id;
        c.serverId = w.server;
        c.online = w.online;
        // A room knows just its server, so kind and group come from there; they stay 0 when no
        // server has that id.
        for (const auto& s : m_data.servers) {
            if (s.id == w.server) {
                c.kindId = s.kind;
                c.groupId = s.group;
            }
        }
        items.push_back(RecordBytes(c));
    }
}

WorldRoom* World::FindRoom(uint32_t roomId)
{
    for (auto& r : m_data.rooms) {
        if (r.id == roomId)
            return &r;
    }
    return nullptr;
}

uint32_t World::EnterRoomLocked(uint32_t roomId)
{
    WorldRoom* room = FindRoom(roomId);
    if (!room)
        return MRL_E_BAD_ARGUMENT;
    // Checked before the count is raised, so a full room is left unchanged.
    if (room->online >= room->capacity)
        return MRL_E_ROOM_FULL;
    ++room->online;
    auto& present = m_present[roomId];
    // Filled only when nobody is there, so bots from an earlier visit keep their places when the
    // user comes back.
    if (present.empty() && !m_data.bots.empty()) {
        // A few bots are already there, one of them seated.
        for (size_t i = 0; i < 3 && i < m_data.bots.size(); ++i) {
            BotPlace place;
            if (i == 0 && room->tables > 0) {
                place.table = 0;
                place.seat = 0;
            }
            // The room id shifts the start, so rooms differ. Room 10111 with six bots starts at
            // 10111 % 6 = 1 and gets bots 90002, 90003 and 90004, the first of them at table 0,
            // seat 0. Stopping at the number of bots keeps one from being placed twice.
            present[m_data.bots[(roomId + i) % m_data.bots.size()].id] = place;
        }
    }
    return 0;
}

// The bots stay in m_present. The count stops at 0, since the drift may already have lowered it.
void World::LeaveRoomLocked(uint32_t roomId)
{
    WorldRoom* room = FindRoom(roomId);
    if (room && room->online > 0)
        --room->online;
    UserLeaveTableLocked(roomId);
}

void World::FillBotRecord(const WorldBot& bot, const BotPlace& place, MRL_ROOM_PLAYER* p,
                          bool playing) const
{
    *p = MRL_ROOM_PLAYER{};
    p->id = bot.id;
    p->secondId = bot.id;
    CopyText(p->name, bot.name);
    CopyText(p->secondName, bot.name);
    // Derived from the id, so a repeated record shows the same figures: bot 90001 has 10000 + 117
    // * 13 = 11521 beans and a score of 1.
    p->beans = 10000 + static_cast<int64_t>(bot.id % 977) * 13;
    p->score = static_cast<int32_t>(bot.id % 300);
    // Places use a negative number for no table or seat, while the record uses ~0u.
    p->table = place.table < 0 ? ~0u : static_cast<uint32_t>(place.table);
    p->seat = place.seat < 0 ? ~0u : static_cast<uint32_t>(place.seat);
    const BotLooks looks = LooksOf(bot);
    p->value1 = looks.sex;
    p->value2 = looks.head;
    p->value3 = looks.profile;
    p->lookingOn = place.lookingOn ? 1 : 0;
    // The status adds 1 for seated, 2 for ready and 4 for a running game, so a ready bot waiting
    // for the start has 3. One looking on has 0, whatever the table does.
    p->status = place.lookingOn ? 0
                                : (place.table >= 0 ? 0x1 : 0) | (place.ready ? 0x2 : 0) |
                                      (playing ? 0x4 : 0);
}

void World::QueueSnapshotLocked(uint32_t handle, uint32_t roomId)
{
    std::vector<MRL_ROOM_PLAYER> players;
    // The user's row leaves the player id at 0 and puts the account's id in secondId; bot rows
    // carry the id in both.
    MRL_ROOM_PLAYER own{};
    if (m_account) {
        CopyText(own.name, m_account->name);
        CopyText(own.secondName, m_account->nickname);
        own.secondId = m_account->id;
        own.beans = RoomBeansLocked(roomId);
    }
    // The user's own place follows what the user asked for in this room.
    own.table = ~0u;
    own.seat = ~0u;
    auto& playing = m_playing[roomId];
    // Without a place, table and seat stay ~0u and the status 0. Ready at a table with a game
    // running gives 1 + 2 + 4 = 7.
    if (const BotPlace* place = UserPlaceLocked(roomId)) {
        own.table = static_cast<uint32_t>(place->table);
        own.seat = static_cast<uint32_t>(place->seat);
        own.lookingOn = place->lookingOn ? 1 : 0;
        own.status = place->lookingOn ? 0
                                      : 0x1 | (place->ready ? 0x2 : 0) |
                                            (playing[own.table] ? 0x4 : 0);
    }
    // The user's own row goes in first, ahead of the bots.
    players.push_back(own);
    for (const auto& entry : m_present[roomId]) {
        for (const auto& bot : m_data.bots) {
            if (bot.id != entry.first)
                continue;
            MRL_ROOM_PLAYER p;
            // A bot looking on has a table number too, but it must not be shown as playing there.
            const bool seated = entry.second.table >= 0 && !entry.second.lookingOn;
            FillBotRecord(bot, entry.second, &p,
                          seated && playing[static_cast<uint32_t>(entry.second.table)]);
            players.push_back(p);
        }
    }
    MRL_EV_SNAPSHOT_DATA head{};
    head.roomId = roomId;
    // Both counts include the user: with three bots in the room they are 4. The address of the
    // rows goes in at the `entries` offset given below.
    head.totalPlayers = static_cast<uint16_t>(players.size());
    head.entryCount = static_cast<uint32_t>(players.size());
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(players.data());
    QueueRoomEvent(handle, MRL_EV_SNAPSHOT, RecordBytes(head),
                   Bytes(begin, begin + players.size() * sizeof(MRL_ROOM_PLAYER)),
                   offsetof(MRL_EV_SNAPSHOT_DATA, entries), true);
}

void World::TickLocked(const std::vector<std::pair<uint32_t, uint32_t>>& rooms)
{
    // The bot test matters beyond saving time: BotActLocked takes a remainder by the number of
    // bots.
    if (!m_active || m_data.bots.empty())
        return;
    for (const auto& entry : rooms) {
        // About one bot action per room every one and a half seconds.
        if (Random() % 15 != 0)
            continue;
        StepRoomLocked(entry.first, entry.second);
    }
}

// Unlike TickLocked it looks at neither the activity switch nor the 1-in-15 draw, so a test gets
// its steps at once. Each round goes through all rooms before the next round begins. Without bots
// it does nothing.
void World::StepLocked(const std::vector<std::pair<uint32_t, uint32_t>>& rooms, uint32_t steps)
{
    if (m_data.bots.empty())
        return;
    for (uint32_t i = 0; i < steps; ++i) {
        for (const auto& entry : rooms)
            StepRoomLocked(entry.first, entry.second);
    }
}

void World::StepRoomLocked(uint32_t handle, uint32_t roomId)
{
    WorldRoom* room = FindRoom(roomId);
    if (!room)
        return;
    // The user's table gets its turn in each step, ahead of the draw below, which gives the
    // remaining tables one step in four and a single bot the other three.
    UserTableActLocked(handle, room);
    if (Random() % 4 == 0) {
        TableActLocked(handle, room);
    } else {
        BotActLocked(handle, room);
    }
}

void World::BotActLocked(uint32_t handle, WorldRoom* room)
{
    const uint32_t roomId = room->id;
    auto& present = m_present[roomId];
    auto& playing = m_playing[roomId];
    // Drawn from all bots of the world, not just those in this room. One that is not here enters,
    // and that uses up the step.
    const WorldBot& bot = m_data.bots[Random() % m_data.bots.size()];
    auto it = present.find(bot.id);
    if (it == present.end()) {
        BotPlace place;
        present[bot.id] = place;
        MRL_ROOM_PLAYER p;
        FillBotRecord(bot, place, &p);
        MRL_EV_ENTER_DATA d{roomId, nullptr};
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&p);
        // Sends only the leading bytes of the player record that an enter event carries, not the
        // whole record as a snapshot does.
        QueueRoomEvent(handle, MRL_EV_PLAYER_ENTER, RecordBytes(d),
                       Bytes(b, b + MRL_ROOM_PLAYER_ENTER_BYTES),
                       offsetof(MRL_EV_ENTER_DATA, player), true);
        return;
    }
    BotPlace& place = it->second;
    const bool atPlayingTable = place.table >= 0 && playing[static_cast<uint32_t>(place.table)];
    // The bots at the user's table keep their seats and readiness for the
    // user's table's own steps.
    const bool atUserTable = AtUserTable(roomId, place);
    const BotPlace* user = UserPlaceLocked(roomId);
    // -1 when the user sits nowhere or is looking on; no table number equals it, so the test below
    // then excludes nothing.
    const int32_t userTable = user && !user->lookingOn ? user->table : -1;
    switch (Random() % 12) {
    case 0: {  // sit down at a free seat, sometimes locking the table
        if (place.table >= 0 || room->tables == 0)
            break;
        // Half the time at a table where somebody already sits.
        uint32_t table = Random() % room->tables;
        // The loop has no break, so the last seated bot in the order of `present` decides the
        // table. With nobody seated, the table drawn above stays.
        if (Random() % 2 == 0) {
            for (const auto& other : present) {
                if (other.second.table >= 0 && !other.second.lookingOn)
                    table = static_cast<uint32_t>(other.second.table);
            }
        }
        // Nobody joins a running game, and the user's table is left to UserTableActLocked.
        if (playing[table] || static_cast<int32_t>(table) == userTable)
            break;
        // Takes the lowest free seat: with seats 0 and 2 taken it is 1. When all are taken the
        // loop runs out and no event is queued.
        for (uint32_t seat = 0; seat < room->seats; ++seat) {
            bool taken = false;
            for (const auto& other : present) {
                taken = taken ||
                    (SitsAt(other.second, table) &&
                     other.second.seat == static_cast<int32_t>(seat));
            }
            if (taken)
                continue;
            place.table = static_cast<int32_t>(table);
            place.seat = static_cast<int32_t>(seat);
            MRL_EV_SEAT_DATA d{roomId, table, seat, bot.id};
            // About one time in four the event says the table was locked; the bot's place keeps no
            // note of it.
            QueuePlain(handle, Random() % 4 == 0 ? MRL_EV_PLAYER_SIT_LOCKED : MRL_EV_PLAYER_SIT, d);
            break;
        }
        break;
    }
    case 1:  // get ready
        if (place.table >= 0 && !place.lookingOn && !place.ready && !atPlayingTable &&
            !atUserTable) {
            place.ready = true;
            // Getting ready ends a mark without an event of its own.
            place.marked = false;
            QueuePlain(handle, MRL_EV_PLAYER_READY, MRL_EV_PLAYER_DATA{roomId, bot.id});
        }
        break;
    case 2: {  // chat
        MRL_CHAT_LINE line{};
        CopyText(line.sender, bot.name);
        CopyText(line.text, kChatLines[Random() % (sizeof(kChatLines) / sizeof(*kChatLines))]);
        MRL_EV_CHAT_DATA d{roomId, 0, nullptr, 1};
        QueueRoomEvent(handle, MRL_EV_CHAT_TEXT, RecordBytes(d), RecordBytes(line),
                       offsetof(MRL_EV_CHAT_DATA, lines), true);
        break;
    }
    case 3:  // leave the table (or stand up), or stop looking on
        // One looking on may stop at any time, even during a game; a sitting bot has to wait until
        // the game is over.
        if (place.table >= 0 && place.lookingOn) {
            place = BotPlace{};
            QueuePlain(handle, MRL_EV_PLAYER_LOOKON_END, MRL_EV_PLAYER_DATA{roomId, bot.id});
        } else if (place.table >= 0 && !atPlayingTable && !atUserTable) {
            // The fresh place also drops readiness and mark, so they do not follow the bot to its
            // next table.
            place = BotPlace{};
            QueuePlain(handle, Random() % 3 == 0 ? MRL_EV_PLAYER_STAND : MRL_EV_LEAVE_TABLE,
                       MRL_EV_PLAYER_DATA{roomId, bot.id});
        }
        break;
    case 4: {  // look on at a seated bot
        if (place.table >= 0)
            break;
        for (const auto& other : present) {
            // Picks the first seated bot in the order of `present` and copies its table and seat,
            // so both places then carry the same seat; `lookingOn` tells them apart.
            if (other.first == bot.id || other.second.table < 0 || other.second.lookingOn)
                continue;
            place.table = other.second.table;
            place.seat = other.second.seat;
            place.lookingOn = true;
            QueuePlain(handle, MRL_EV_PLAYER_LOOKON,
                       MRL_EV_SEAT_DATA{roomId, static_cast<uint32_t>(place.table),
                                        static_cast<uint32_t>(place.seat), bot.id});
            break;
        }
        break;
    }
    case 5:  // marked, and the mark ended or taken away
        if (place.table < 0 || place.lookingOn || atUserTable)
            break;
        if (!place.marked) {
            place.marked = true;
            QueuePlain(handle, MRL_EV_PLAYER_MARKED, MRL_EV_PLAYER_DATA{roomId, bot.id});
        } else {
            place.marked = false;
            QueuePlain(handle, Random() % 2 ? MRL_EV_MARK_ENDED : MRL_EV_UNMARKED,
                       MRL_EV_PLAYER_DATA{roomId, bot.id});
        }
        break;
    case 6: {  // calls or invites the user
        // An invitation (2) comes from a seated bot and names its table and seat. Others just call
        // (1); a bot without a table then sends 0 and 0.
        MRL_EV_SEAT_DATA invitation{
            roomId, place.table < 0 ? 0u : static_cast<uint32_t>(place.table),
            place.seat < 0 ? 0u : static_cast<uint32_t>(place.seat), bot.id};
        const bool invite = place.table >= 0 && !place.lookingOn;
        MRL_EV_CALL_DATA d{bot.id, 0, invite ? 2u : 1u, nullptr};
        QueueRoomEvent(handle, MRL_EV_PLAYER_CALL, RecordBytes(d), RecordBytes(invitation),
                       offsetof(MRL_EV_CALL_DATA, invitation), true);
        break;
    }
    case 7: {  // a room text to the user
        const char* text = kChatLines[Random() % (sizeof(kChatLines) / sizeof(*kChatLines))];
        const uint16_t length = static_cast<uint16_t>(strlen(text));
        // The message is the sender's id (8 bytes), the target's id (8), the text length (2) and
        // the text without a terminator. A 12-byte text makes 30 bytes: 12 is the inner length, 30
        // the one in the event data.
        Bytes message(18 + length);
        const uint64_t target = m_account ? m_account->id : 0;
        memcpy(message.data(), &bot.id, 8);
        memcpy(message.data() + 8, &target, 8);
        memcpy(message.data() + 16, &length, 2);
        memcpy(message.data() + 18, text, length);
        MRL_EV_MESSAGE_DATA d{};
        d.roomId = roomId;
        d.table = ~0u;
        d.kind = 0;
        d.length = static_cast<uint16_t>(message.size());
        QueueRoomEvent(handle, MRL_EV_PLAYER_MESSAGE, RecordBytes(d), message,
                       offsetof(MRL_EV_MESSAGE_DATA, message), true);
        break;
    }
    case 8: {  // kicked out of the room by another bot there; words a, b: the kicker's id
        if (place.table >= 0)
            break;
        uint64_t kicker = 0;
        for (const auto& other : present) {
            // The first other bot is taken for certain, and each later one replaces it half the
            // time. With three others the chances are 1/4, 1/4 and 1/2.
            if (other.first != bot.id && (kicker == 0 || Random() % 2 == 0))
                kicker = other.first;
        }
        if (kicker == 0)
            break;
        // Ends the life of `place` and `it`, so neither may be used below. `bot` belongs to the
        // world's list and remains valid.
        present.erase(it);
        // The kicker's 64-bit id goes out as its low and high 32-bit words.
        QueuePlain(handle, MRL_EV_PLAYER_REMOVED,
                   MRL_EV_REMOVED_DATA{roomId, static_cast<uint32_t>(kicker),
                                       static_cast<uint32_t>(kicker >> 32), bot.id});
        break;
    }
    case 9: {  // new values from the platform
        MRL_PLAYER_VALUE_CHANGE v{};
        v.playerId = bot.id;
        v.counter1 = Random() % 50;
        v.counter2 = Random() % 50;
        // The same formula as in FillBotRecord, so the score does not jump; the beans are drawn
        // anew, from 10000 to 14999, and not kept.
        v.score = static_cast<int32_t>(bot.id % 300);
        v.beans = 10000 + static_cast<int64_t>(Random() % 5000);
        MRL_EV_VALUES_DATA d{roomId, nullptr, 1};
        QueueRoomEvent(handle, MRL_EV_VALUES_SET, RecordBytes(d), RecordBytes(v),
                       offsetof(MRL_EV_VALUES_DATA, entries), true);
        break;
    }
    // Draws 10 and 11 both land here, so leaving is twice as likely as any other single action.
    // One looking on has a table and therefore stays.
    default:  // leave the room (only from outside a table)
        if (place.table < 0) {
            present.erase(it);
            QueuePlain(handle, MRL_EV_PLAYER_LEAVE, MRL_EV_PLAYER_DATA{roomId, bot.id});
        }
        break;
    }
}

// A table's life: a game starts when two or more bots sit there ready, game
// data and notices go to its seats while it runs, and its end brings the
// scores and beans; a table without a game sometimes renumbers its seats.
void World::TableActLocked(uint32_t handle, WorldRoom* room)
{
    const uint32_t roomId = room->id;
    auto& present = m_present[roomId];
    auto& playing = m_playing[roomId];
    // The user's table has steps of its own (UserTableActLocked).
    std::vector<uint32_t> occupied;
    // A table is listed once per sitter, so fuller tables get more turns: with three bots at table
    // 5 and one at table 8, table 5 is drawn three times in four.
    for (const auto& p : present) {
        if (p.second.table >= 0 && !p.second.lookingOn && !AtUserTable(roomId, p.second))
            occupied.push_back(static_cast<uint32_t>(p.second.table));
    }
    if (occupied.empty())
        return;
    const uint32_t table = occupied[Random() % occupied.size()];
    std::vector<uint64_t> sitters;
    size_t ready = 0;
    for (const auto& p : present) {
        if (!SitsAt(p.second, table))
            continue;
        sitters.push_back(p.first);
        ready += p.second.ready;
    }
    if (sitters.empty())
        return;
    if (!playing[table]) {
        // Needs two sitters, all of them ready; one unready bot holds the game back. The marks end
        // with the start, without events of their own.
        if (sitters.size() >= 2 && ready == sitters.size()) {
            playing[table] = true;
            for (auto& p : present) {
                if (SitsAt(p.second, table))
                    p.second.marked = false;
            }
            QueuePlain(handle, MRL_EV_TABLE_GAME_STARTED, MRL_EV_TABLE_DATA{roomId, table});
        } else if (sitters.size() >= 2 && Random() % 3 == 0) {
            // Numbers the sitters from 0 in the order of `present`, which closes gaps: bots on
            // seats 0 and 2 end up on 0 and 1. Readiness is kept, and the event lists all sitters,
            // moved or not.
            std::vector<MRL_SEAT_CHANGE> changes;
            for (auto& p : present) {
                if (!SitsAt(p.second, table))
                    continue;
                p.second.seat = static_cast<int32_t>(changes.size());
                changes.push_back(MRL_SEAT_CHANGE{static_cast<uint32_t>(p.second.seat), p.first});
            }
            const uint8_t* b = reinterpret_cast<const uint8_t*>(changes.data());
            MRL_EV_SEATS_DATA d{roomId, table, nullptr, static_cast<uint32_t>(changes.size())};
            QueueRoomEvent(handle, MRL_EV_TABLE_SEATS, RecordBytes(d),
                           Bytes(b, b + changes.size() * sizeof(MRL_SEAT_CHANGE)),
                           offsetof(MRL_EV_SEATS_DATA, entries), true);
        }
        // A table without a game stops here, so a start and the first game data do not come in the
        // same step.
        return;
    }
    // Game data and a notice have one chance in four each, the end two in four, so a game lasts
    // two such turns on average.
    switch (Random() % 4) {
    case 0:
        GameDataLocked(handle, roomId, table);
        break;
    case 1:
        GameNoticeLocked(handle, roomId, table);
        break;
    default:  // the game ends
        EndGameLocked(handle, room, table, sitters, 0);
        break;
    }
}

}  // namespace mirelle
