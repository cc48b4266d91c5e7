// Beans per game kind, the transfers between a game and the strongbox, and
// the gifts between strongboxes with their log.
#include "outside/mirelle/world.h"

#include "outside/mirelle/include/mirelle.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace mirelle {

namespace {

// Overflow tests subtract from this limit instead of adding to a balance: with beans above zero,
// kMaxBeans - beans cannot overflow, while balance + beans could.
constexpr int64_t kMaxBeans = std::numeric_limits<int64_t>::max();
constexpr uint64_t kFirstGiftNumber = 1000001;

// Now as an OLE automation date: days since 30 December 1899, local time.
double NowDate()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    // Days from the civil date (proleptic Gregorian), shifted to the OLE epoch.
    const int y = t.wYear - (t.wMonth <= 2 ? 1 : 0);
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the year's end. An era is 400 such years, always 146097 days.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int m = t.wMonth;
    // March counts as month 0 and February as 11. For 1 January this gives (153 * 10 + 2) / 5 + 1
    // - 1 = 306 days since 1 March.
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + t.wDay - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long days = static_cast<long>(era) * 146097 + doe - 719468;  // since 1970-01-01
    const double seconds = t.wHour * 3600.0 + t.wMinute * 60.0 + t.wSecond;
    // 25569 is the number of days from 30 December 1899 to 1 January 1970. Midnight on 1 January
    // 2000 has days = 10957 and gives 36526.0; noon would add 0.5.
    return static_cast<double>(days) + 25569.0 + seconds / 86400.0;
}

template <size_t N>
void CopyName(char (&dst)[N], const std::string& src)
{
    // A name longer than the field is cut to N - 1 bytes, which keeps room for the closing zero.
    const size_t n = std::min(src.size(), N - 1);
    memcpy(dst, src.data(), n);
    dst[n] = 0;
}

WorldAccount* ByName(std::deque<WorldAccount>& accounts, const std::string& name)
{
    for (auto& a : accounts) {
        if (a.name == name)
            return &a;
    }
    return nullptr;
}

// Numbering goes on from the last element, so gifts must only be appended. An emptied log starts
// again at 1000001.
uint64_t NextGiftNumber(const std::vector<WorldGift>& gifts)
{
    return gifts.empty() ? kFirstGiftNumber : gifts.back().number + 1;
}

}  // namespace

// Both accounts and their strongbox balances must be in `w` before this line is read, because
// names are looked up and balances copied at once. Neither balance is changed.
bool ParseGiftLine(std::istream& in, WorldData* w)
{
    // gift <from> <to> <beans> <days before the load>: the balances around
    // it are told as if it were the last gift of both.
    std::string from, to;
    int64_t beans = 0;
    double daysAgo = 0;
    if (!(in >> from >> to >> beans >> daysAgo) || beans <= 0 || daysAgo < 0)
        return false;
    WorldAccount* giver = ByName(w->accounts, from);
    WorldAccount* receiver = ByName(w->accounts, to);
    if (!giver || !receiver || giver == receiver || giver->bankBeans > kMaxBeans - beans ||
        receiver->bankBeans > kMaxBeans - beans)
        return false;
    WorldGift g;
    g.number = NextGiftNumber(w->gifts);
    g.fromId = giver->id;
    g.toId = receiver->id;
    g.fromName = giver->name;
    g.toName = receiver->name;
    g.fromAfter = giver->bankBeans;
    g.fromBefore = giver->bankBeans + beans;
    g.toBefore = receiver->bankBeans;
    g.toAfter = receiver->bankBeans + beans;
    // Fractions count: 0.5 days places the gift twelve hours before the load.
    g.date = NowDate() - daysAgo;
    w->gifts.push_back(g);
    return true;
}

int64_t World::GameBeansLocked(uint32_t kind)
{
    if (!m_account)
        return 0;
    auto it = m_account->gameBeans.find(kind);
    // Even a plain query creates the entry. From then on this kind's beans are separate, and later
    // changes to `beans` no longer reach it.
    if (it == m_account->gameBeans.end())
        it = m_account->gameBeans.emplace(kind, m_account->beans).first;
    return it->second;
}

int64_t World::RoomBeansLocked(uint32_t roomId)
{
    const WorldRoom* room = FindRoom(roomId);
    if (room) {
        for (const auto& s : m_data.servers) {
            if (s.id == room->server)
                return GameBeansLocked(s.kind);
        }
    }
    // An unknown room, or one whose server is not listed, falls back to the account's general
    // beans.
    return m_account ? m_account->beans : 0;
}

uint32_t World::GameTransferLocked(uint32_t kind, int64_t beans, uint32_t direction,
                                   int64_t answer[2])
{
    if (uint32_t r = NeedBankLoginLocked())
        return r;
    if (beans <= 0)
        return MRL_E_BAD_ARGUMENT;
    int64_t game = GameBeansLocked(kind);
    // `bank` refers to the account itself, while `game` is a copy that must be written back at the
    // end. Both tests in a branch run before either value changes, so a refused transfer moves
    // nothing. With 1000 in the game and 200 in the strongbox, depositing 300 answers {500, 700}.
    int64_t& bank = m_account->bankBeans;
    if (direction == 1) {  // deposit: the game's beans into the strongbox
        if (game < beans)
            return MRL_E_TOO_FEW_BEANS;
        if (bank > kMaxBeans - beans)
            return MRL_E_BAD_ARGUMENT;
        game -= beans;
        bank += beans;
    } else {  // withdraw
        // Every direction other than 1 lands here.
        if (bank < beans)
            return MRL_E_TOO_FEW_BEANS;
        if (game > kMaxBeans - beans)
            return MRL_E_BAD_ARGUMENT;
        bank -= beans;
        game += beans;
    }
    m_account->gameBeans[kind] = game;
    answer[0] = bank;
    answer[1] = game;
    return 0;
}

uint32_t World::GiftLocked(uint32_t kind, const void* who, int64_t beans, int64_t* balance)
{
    if (uint32_t r = NeedBankLoginLocked())
        return r;
    if (!who || beans <= 0)
        return MRL_E_BAD_ARGUMENT;
    WorldAccount* receiver = nullptr;
    // Any kind other than 2 is looked up as an id.
    if (kind == 2) {
        const char* name = static_cast<const char*>(who);
        receiver = ByName(m_data.accounts, std::string(name, strnlen(name, 64)));
    } else {
        receiver = FindAccount(1, who);
    }
    if (!receiver)
        return MRL_E_USER_NOT_FOUND;
    if (receiver == m_account)
        return MRL_E_GIFT_TO_SELF;
    if (!receiver->hasBank)
        return MRL_E_BANK_MISSING;
    if (m_account->bankBeans < beans)
        return MRL_E_TOO_FEW_BEANS;
    if (receiver->bankBeans > kMaxBeans - beans)
        return MRL_E_BAD_ARGUMENT;
    WorldGift g;
    g.number = NextGiftNumber(m_data.gifts);
    g.fromId = m_account->id;
    g.toId = receiver->id;
    g.fromName = m_account->name;
    g.toName = receiver->name;
    // The balances before the gift must be copied ahead of the move below, and those after it
    // behind the move.
    g.fromBefore = m_account->bankBeans;
    g.toBefore = receiver->bankBeans;
    m_account->bankBeans -= beans;
    receiver->bankBeans += beans;
    g.fromAfter = m_account->bankBeans;
    g.toAfter = receiver->bankBeans;
    g.date = NowDate();
    m_data.gifts.push_back(g);
    if (balance)
        *balance = m_account->bankBeans;
    return 0;
}

// `count` holds the room in `records` on entry and the number written on return; `total` counts
// every match, so a caller can page. With 25 matches, first 20 and room for 10, five records are
// written, count is 5 and total 25.
uint32_t World::GiftLogLocked(const double* range, uint32_t first, uint8_t* records,
                              int32_t* count, int32_t* total) const
{
    if (uint32_t r = NeedBankLoginLocked())
        return r;
    // A count of 0 with null `records` is allowed and asks for the total alone.
    if (!range || !count || !total || *count < 0 || (*count > 0 && !records))
        return MRL_E_BAD_ARGUMENT;
    const uint64_t self = m_account->id;
    std::vector<const WorldGift*> found;
    for (const auto& g : m_data.gifts) {
        // Giver and receiver both find the gift in their logs, and both ends of the range are
        // included.
        if ((g.fromId == self || g.toId == self) && g.date >= range[0] && g.date <= range[1])
            found.push_back(&g);
    }
    // Newest first; at equal dates the later gift first.
    std::stable_sort(found.begin(), found.end(), [](const WorldGift* a, const WorldGift* b) {
        // Numbers follow the order of adding, not the dates, since AddGiftLocked can date a gift
        // back. The date therefore decides first and the number only breaks ties.
        return a->date != b->date ? a->date > b->date : a->number > b->number;
    });
    int32_t written = 0;
    for (size_t i = first; i < found.size() && written < *count; ++i, ++written) {
        const WorldGift& g = *found[i];
        MRL_BANK_LOG_RECORD rec{};
        rec.number = g.number;
        rec.fromId = g.fromId;
        CopyName(rec.fromName, g.fromName);
        rec.fromBefore = g.fromBefore;
        rec.fromAfter = g.fromAfter;
        rec.toId = g.toId;
        CopyName(rec.toName, g.toName);
        rec.toBefore = g.toBefore;
        rec.toAfter = g.toAfter;
        rec.date = g.date;
        // `records` is a plain byte buffer, so each record is built locally and copied, which
        // needs no alignment from the caller.
        memcpy(records + static_cast<size_t>(written) * sizeof rec, &rec, sizeof rec);
    }
    *count = written;
    *total = static_cast<int32_t>(found.size());
    return 0;
}

// Neither a login nor a strongbox is asked for here. The gift gets the next number whatever its
// date.
uint32_t World::AddGiftLocked(const char* from, const char* to, int64_t beans, double date)
{
    if (!m_loaded)
        ReloadLocked();
    WorldAccount* giver = from ? ByName(m_data.accounts, from) : nullptr;
    WorldAccount* receiver = to ? ByName(m_data.accounts, to) : nullptr;
    if (!giver || !receiver)
        return MRL_E_USER_NOT_FOUND;
    if (beans <= 0 || giver == receiver || giver->bankBeans > kMaxBeans - beans ||
        receiver->bankBeans > kMaxBeans - beans)
        return MRL_E_BAD_ARGUMENT;
    WorldGift g;
    g.number = NextGiftNumber(m_data.gifts);
    g.fromId = giver->id;
    g.toId = receiver->id;
    g.fromName = giver->name;
    g.toName = receiver->name;
    g.fromAfter = giver->bankBeans;
    g.fromBefore = giver->bankBeans + beans;
    g.toBefore = receiver->bankBeans;
    g.toAfter = receiver->bankBeans + beans;
    g.date = date;
    m_data.gifts.push_back(g);
    return 0;
}

void World::ClearGiftsLocked()
{
    // Loading comes before clearing, because a first load afterwards could bring the world text's
    // gifts back into the log.
    if (!m_loaded)
        ReloadLocked();
    m_data.gifts.clear();
}

}  // namespace mirelle
