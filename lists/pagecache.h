#pragma once
// The rows a grid has shown, kept to a bound. A grid over a long list (a
// list window's cursor, a period report's run) reads its rows a page at a
// time as it shows them: page `index` holds the rows from `index *
// pageRows()` on. The cache keeps at most `pagesKept()` pages; reading one
// more lets go of the page used least recently, and a row of a page let go
// is read again when the grid shows it again. So scrolling through a list
// of any length holds a few thousand rows at most.
//
// The cache reads nothing itself: page() is given the reader of its owner,
// and a reader that throws leaves the cache as it was.

#include <QVariantList>
#include <QVector>

#include <functional>
#include <map>
#include <vector>

namespace lists {

class PageCache {
public:
    struct Page {
        QVector<QVariantList> rows;
        // Per row: no longer there when it was read (a cursor's row gone
        // since its 查询); empty when the owner has no such rows.
        std::vector<bool> gone;
    };
    using Reader = std::function<Page(qint64 index)>;

    PageCache(int pageRows, int pagesKept);

    int pageRows() const { return m_pageRows; }
    int pagesKept() const { return m_pagesKept; }

    // Page `index`, read by `read` when the cache does not hold it; the
    // page used least recently is let go when one more would exceed the
    // bound. The page stays valid until the next page() or clear().
    const Page &page(qint64 index, const Reader &read);
    // Page `index` when held, without reading or marking it used.
    const Page *held(qint64 index) const;
    void clear();

    // Rows of the pages held.
    qint64 heldRows() const;

private:
    struct Kept {
        Page page;
        quint64 used = 0;
    };
    int m_pageRows;
    int m_pagesKept;
    std::map<qint64, Kept> m_pages;
    quint64 m_clock = 0;
};

} // namespace lists
