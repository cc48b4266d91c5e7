// The gift log's records as the platform fills them, and the cache of the
// log pages fetched since the last query (nine records to a page).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#pragma pack(push, 1)
struct BANK_LOG_RECORD {
    uint64_t number;
    uint8_t unused1[16];
    uint64_t fromId;
    char fromName[64];  // zero-terminated when the platform is sound
    int64_t fromBefore;
    int64_t fromAfter;
    uint8_t unused2[54];
    uint64_t toId;
    char toName[64];
    int64_t toBefore;
    int64_t toAfter;
    uint8_t unused3[8];
    double date;  // OLE automation date
};
#pragma pack(pop)
static_assert(sizeof(BANK_LOG_RECORD) == 270, "BANK_LOG_RECORD size");
static_assert(offsetof(BANK_LOG_RECORD, number) == 0, "number");
static_assert(offsetof(BANK_LOG_RECORD, fromId) == 24, "fromId");
static_assert(offsetof(BANK_LOG_RECORD, fromName) == 32, "fromName");
static_assert(offsetof(BANK_LOG_RECORD, fromBefore) == 96, "fromBefore");
static_assert(offsetof(BANK_LOG_RECORD, fromAfter) == 104, "fromAfter");
static_assert(offsetof(BANK_LOG_RECORD, toId) == 166, "toId");
static_assert(offsetof(BANK_LOG_RECORD, toName) == 174, "toName");
static_assert(offsetof(BANK_LOG_RECORD, toBefore) == 238, "toBefore");
static_assert(offsetof(BANK_LOG_RECORD, toAfter) == 246, "toAfter");
static_assert(offsetof(BANK_LOG_RECORD, date) == 262, "date");

class CBankLogCache {
public:
    static constexpr int kPageSize = 9;

    void Reset();
    // Stores n records (at most a page) as page p.
    void StorePage(int p, const BANK_LOG_RECORD* records, int n);
    bool HasPage(int p) const { return m_pages.count(p) != 0; }
    // 0 when p is not stored; else *count := the records of p (at most the
    // count asked and a page), copied to out when given; p becomes current.
    int GetPage(int p, BANK_LOG_RECORD* out, int* count);

    void SetTotalPages(int n) { m_total = n; }
    int GetTotalPages() const { return m_total; }
    void SetCurrentPage(int p) { m_current = p; }
    int GetCurrentPage() const { return m_current; }
    int GetHighestPage() const { return m_highest; }
    bool IsFirst() const { return m_current == 0; }
    bool IsLast() const { return m_current == m_total - 1; }
    bool HasNoData() const { return m_total <= 0 && m_highest < 0; }

private:
    std::vector<BANK_LOG_RECORD> m_records;
    std::map<int, int> m_pages;  // page -> records stored for it
    int m_current = -1;
    int m_highest = -1;
    int m_total = -1;
};
