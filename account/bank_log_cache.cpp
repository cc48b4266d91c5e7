/*
 * Keeps fetched log pages in one flat record array, with a map telling how many records each page
 * really holds; Reset must come before pages of another query are stored.
 */
#include "account/bank_log_cache.h"

#include <algorithm>
#include <cstring>

void CBankLogCache::Reset()
{
    m_records.clear();
    m_pages.clear();
    m_current = m_highest = m_total = -1;
}

void CBankLogCache::StorePage(int p, const BANK_LOG_RECORD* records, int n)
{
    if (p < 0 || n < 0 || (n > 0 && !records))
        return;
    n = std::min(n, kPageSize);
    // Page 2 starts at record 18; skipped pages before it are zero-filled and stay out of the map.
    const size_t first = static_cast<size_t>(p) * kPageSize;
    if (m_records.size() < first + static_cast<size_t>(n))
        m_records.resize(first + static_cast<size_t>(n), BANK_LOG_RECORD{});
    if (n > 0)
        std::memcpy(&m_records[first], records, static_cast<size_t>(n) * sizeof(BANK_LOG_RECORD));
    m_highest = std::max(m_highest, p);
    m_pages[p] = n;
}

int CBankLogCache::GetPage(int p, BANK_LOG_RECORD* out, int* count)
{
    if (!HasPage(p) || !count)
        return 0;
    const size_t first = static_cast<size_t>(p) * kPageSize;
    // Asking for 20 of a page holding 4 gives 4.
    const int n = std::max(0, std::min({*count, kPageSize, m_pages[p]}));
    if (out && n > 0)
        std::memcpy(out, &m_records[first], static_cast<size_t>(n) * sizeof(BANK_LOG_RECORD));
    *count = n;
    m_current = p;
    return 1;
}
