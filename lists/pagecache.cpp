/*
 * Keeps pages in a map keyed by page index. page() reads a page it lacks through the caller's
 * reader, drops the page with the smallest use stamp when full, and stamps every access from a
 * rising clock.
 */
#include "lists/pagecache.h"

#include <QtGlobal>

namespace lists {

// Bounds below 1 become 1, so a page just read always has room.
PageCache::PageCache(int pageRows, int pagesKept) : m_pageRows(qMax(1, pageRows)), m_pagesKept(qMax(1, pagesKept)) {}

const PageCache::Page &PageCache::page(qint64 index, const Reader &read)
{
    auto it = m_pages.find(index);
    if (it == m_pages.end()) {
        // Reading before evicting means a throwing reader leaves every kept page in place.
        Page fresh = read(index);   // throws: nothing changed
        if (int(m_pages.size()) >= m_pagesKept) {
            auto oldest = m_pages.begin();
            for (auto p = m_pages.begin(); p != m_pages.end(); ++p)
                if (p->second.used < oldest->second.used)
                    oldest = p;
            m_pages.erase(oldest);
        }
        it = m_pages.emplace(index, Kept{std::move(fresh), 0}).first;
    }
    // Stamped after insertion, so the new page is never the next one evicted.
    it->second.used = ++m_clock;
    return it->second.page;
}

const PageCache::Page *PageCache::held(qint64 index) const
{
    const auto it = m_pages.find(index);
    return it == m_pages.end() ? nullptr : &it->second.page;
}

void PageCache::clear()
{
    m_pages.clear();
}

qint64 PageCache::heldRows() const
{
    qint64 n = 0;
    for (const auto &[index, kept] : m_pages)
        n += kept.page.rows.size();
    return n;
}

} // namespace lists
