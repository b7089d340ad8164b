/*
 * Puts the row keys of a list in the order of its ORDER BY. orderOf parses the ORDER BY into terms
 * and stops at the key table's ID, after which no term can decide. Ordering is fed rows grouped by
 * the first term's value: each change of value opens a run, and each row leaves its key and, for
 * the later terms, its values. take then ranks the runs by value and orders the rows within each
 * rank by the later terms and finally by key. Texts holds text values in one block, case-folded
 * where the column ignores case, each with a 16-byte prefix for quick comparison.
 */
#include "lists/keyorder.h"

#include "lists/collation.h"
#include "platform/db.h"
#include "shell/schema/schema.h"

#include <algorithm>
#include <bit>
#include <numeric>

namespace lists {

// The error is returned, not thrown: callers throw it, so every refusal carries one message prefix
// followed by the rejected text.
db::Error keyReadRefused(const QString &what)
{
    return db::Error(QStringLiteral("列表无法按键读取：%1").arg(what));
}

QVector<Term> orderOf(const Select &s)
{
    QVector<Term> out;
    // Each comma-separated term is "table.column" with an optional ASC or DESC; a bare expression,
    // a function, or an unknown table or column is refused.
    for (const QString &text : s.orderBy.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList words = text.simplified().split(QLatin1Char(' '));
        Term t;
        if (words.size() == 2 && words.at(1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0)
            t.desc = true;
        else if (words.size() != 1 && !(words.size() == 2 && words.at(1).compare(QLatin1String("ASC"), Qt::CaseInsensitive) == 0))
            throw keyReadRefused(text);
        t.expr = words.at(0);
        const int dot = int(t.expr.indexOf(QLatin1Char('.')));
        const schema::Table *table = dot > 0 ? schema::table(t.expr.left(dot)) : nullptr;
        if (!table)
            throw keyReadRefused(text);
        const QString name = t.expr.mid(dot + 1);
        if (name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0) {
            // Only the key table's own ID counts as the row key; the ID of another table is an
            // ordinary numeric term.
            t.key = table->name.compare(s.keyTable, Qt::CaseInsensitive) == 0;
        } else {
            const auto c = std::find_if(table->columns.cbegin(), table->columns.cend(), [&](const schema::Column &c) {
                return c.name.compare(name, Qt::CaseInsensitive) == 0;
            });
            if (c == table->columns.cend())
                throw keyReadRefused(text);
            // VARCHAR columns compare without regard to case.
            t.noCase = c->type.startsWith(QLatin1String("VARCHAR"));
        }
        out << t;
        // Keys are unique, so terms after the key could never decide and are dropped.
        if (t.key)
            break;
    }
    return out;
}


Cell::Kind kindOf(const db::Row &r, int column)
{
    // Integers and reals compare alike as numbers; any other stored kind counts as text.
    switch (r.kind(column)) {
    case db::Row::Kind::Null: return Cell::Null;
    case db::Row::Kind::Integer:
    case db::Row::Kind::Real: return Cell::Number;
    default: return Cell::Text;
    }
}

int compareCells(const Cell &a, const Cell &b, const Texts &texts)
{
    // Cells of different kinds rank by their Cell::Kind value, and two NULLs are equal.
    if (a.kind != b.kind)
        return a.kind < b.kind ? -1 : 1;
    if (a.kind == Cell::Number)
        return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    // Texts kept once share an index, so equal indices mean equal texts without reading their
    // bytes.
    if (a.kind != Cell::Text || a.text == b.text)
        return 0;
    // The first 16 bytes, held as two zero-padded big-endian words, settle most pairs: "apple"
    // against "apricot" is decided at byte 2 of the first word, 'p' below 'r'.
    for (int half = 0; half < 2; ++half)
        if (a.prefix[half] != b.prefix[half])
            return a.prefix[half] < b.prefix[half] ? -1 : 1;
    // The texts are kept folded: byte by byte from here.
    return compareText(texts.at(a.text), texts.at(b.text), false);
}


void Texts::keep(const QByteArray &t, bool once, Cell *c)
{
    // The text is appended and then folded in the block itself, so the folded copy is the only one
    // kept.
    const qsizetype at = m_block.size();
    m_block.append(t);
    char *folded = m_block.data() + at;
    if (m_noCase)
        for (qsizetype i = 0; i < t.size(); ++i)
            if (folded[i] >= 'A' && folded[i] <= 'Z')
                folded[i] = char(folded[i] + ('a' - 'A'));
    // Example: "Ab" folded is "ab", giving prefix[0] 0x6162000000000000 and prefix[1] 0; only a
    // text of 9 bytes or more reaches the second word.
    for (int half = 0; half < 2; ++half) {
        quint64 p = 0;
        for (qsizetype i = half * 8; i < half * 8 + 8; ++i)
            p = (p << 8) | (i < t.size() ? uchar(folded[i]) : 0);
        c->prefix[half] = p;
    }
    if (once) {
        // Looked up as kept; a text seen before gives its place back.
        const QByteArray key(folded, t.size());
        const auto it = m_ids.constFind(key);
        if (it != m_ids.constEnd()) {
            // The duplicate's bytes are dropped, so each distinct value is stored once however
            // many rows carry it; with folding on, texts differing only in Latin case share one
            // place.
            m_block.truncate(at);
            c->text = *it;
            return;
        }
        m_ids.insert(key, qint32(m_spans.size()));
    }
    // A text not looked up always takes a new index, even when equal to an earlier one;
    // compareCells then falls back to its bytes.
    c->text = qint32(m_spans.size());
    m_spans.push_back({at, t.size()});
}

Ordering::Ordering(const QVector<Term> &terms, int firstColumn, bool kept) : m_column(firstColumn), m_kept(kept)
{
    // With no terms, or the key first, only the keys are sorted and no row values are read.
    m_byKey = terms.isEmpty() || terms.first().key;
    m_desc = !terms.isEmpty() && terms.first().desc;
    if (!m_byKey) {
        m_first = terms.first();
        m_runTexts.setNoCase(m_first.noCase);
        m_rest = terms.mid(1);
        // Rows carry one value column for each later term that is not the key, in order from
        // firstColumn + 1; key terms read m_keys instead.
        for (const Term &t : std::as_const(m_rest))
            if (!t.key)
                m_texts.emplace_back(t.noCase);
    }
}

void Ordering::add(const db::Row &r, qint64 key)
{
    // Rows must come with equal first values together: a change of value ends the current run
    // (sorting it when values are not kept) before the new run's value is recorded. A value met
    // again later opens a second run, which take puts in the same rank.
    if (!m_byKey && (m_runStart.empty() || !sameRun(r))) {
        endRun();
        m_runStart.push_back(m_keys.size());
        m_runs.push_back(cell(r, m_column, m_runTexts, false));
    }
    m_keys.push_back(key);
    for (size_t i = 0; i < m_texts.size(); ++i)
        m_values.push_back(cell(r, m_column + 1 + int(i), m_texts[i], true));
}

void Ordering::reserve(qint64 rows)
{
    m_reserved = true;
    m_keys.reserve(size_t(rows));
    // Unless kept, only one run's values are held at a time, so they need no room for every row.
    if (m_kept)
        m_values.reserve(size_t(rows) * m_texts.size());
}

namespace {

// Row keys in order. Each row's key stands once; when the keys fill a fair
// share of their range, a bitmap of the range puts them in order in one
// pass over the keys and one over the map, instead of a sort.
void sortKeys(std::vector<qint64> &keys, bool desc)
{
    // Example: 2000 unique keys between 0 and 99999 span 100000, 1563 words of bits, no more words
    // than keys, so the bitmap is used; keys spread further go to std::sort.
    if (keys.size() >= 1024) {
        const auto [low, high] = std::minmax_element(keys.cbegin(), keys.cend());
        const qint64 first = *low;
        // Unsigned arithmetic keeps the span defined for any keys; a span of the whole 64-bit
        // range wraps to 0 and goes to the sort.
        const quint64 span = quint64(*high) - quint64(first) + 1;
        if (span != 0 && span / 64 <= keys.size()) {
            std::vector<quint64> bits(size_t((span + 63) / 64));
            bool once = true;
            for (const qint64 k : keys) {
                const quint64 at = quint64(k) - quint64(first);
                quint64 &word = bits[size_t(at / 64)];
                const quint64 bit = quint64(1) << (at % 64);
                if (word & bit) {
                    once = false;   // a key twice: not a list of rows after all
                    break;
                }
                word |= bit;
            }
            if (once) {
                size_t n = 0;
                // Each set bit is taken lowest first by countr_zero and cleared from the local
                // copy with word & (word - 1).
                auto put = [&](size_t w) {
                    for (quint64 word = bits[w]; word; word &= word - 1)
                        keys[n++] = qint64(quint64(first) + w * 64 + quint64(std::countr_zero(word)));
                };
                if (desc) {
                    // Each word's keys ascending, the words from the top:
                    // then every word's run reversed in place.
                    for (size_t w = bits.size(); w-- > 0;) {
                        const size_t from = n;
                        put(w);
                        std::reverse(keys.begin() + qsizetype(from), keys.begin() + qsizetype(n));
                    }
                } else {
                    for (size_t w = 0; w < bits.size(); ++w)
                        put(w);
                }
                return;
            }
        }
    }
    if (desc)
        std::sort(keys.begin(), keys.end(), std::greater<qint64>());
    else
        std::sort(keys.begin(), keys.end());
}

} // namespace

bool Ordering::take(QVector<qint64> *out)
{
    std::vector<qint64> &keys = m_keys;
    // Ordered by key alone, the sorted keys are the whole order.
    if (m_byKey) {
        sortKeys(keys, m_desc);
        *out = QVector<qint64>(keys.cbegin(), keys.cend());
        return true;
    }
    // The last run ends here, and a closing start makes run i's rows those from m_runStart[i] to
    // m_runStart[i + 1].
    endRun();
    m_runStart.push_back(keys.size());
    // The runs ranked by their value, sorted side by side with their
    // values' first bytes.
    const size_t runs = m_runs.size();
    struct Ranked {
        quint64 prefix[2];
        double number;
        qint32 run;
        Cell::Kind kind;
    };
    std::vector<Ranked> order(runs);
    for (size_t i = 0; i < runs; ++i) {
        const Cell &c = m_runs[i];
        order[i] = {{c.prefix[0], c.prefix[1]}, c.number, qint32(i), c.kind};
    }
    auto ascending = [&](const Ranked &a, const Ranked &b) {
        if (a.kind != b.kind)
            return a.kind < b.kind;
        if (a.kind == Cell::Number)
            return a.number < b.number;
        if (a.kind != Cell::Text)
            return false;
        if (a.prefix[0] != b.prefix[0])
            return a.prefix[0] < b.prefix[0];
        if (a.prefix[1] != b.prefix[1])
            return a.prefix[1] < b.prefix[1];
        return compareCells(m_runs[size_t(a.run)], m_runs[size_t(b.run)], m_runTexts) < 0;
    };
    auto before = [&](const Ranked &a, const Ranked &b) { return m_desc ? ascending(b, a) : ascending(a, b); };
    // Read against the order for the most part (numbers given in the
    // order of the keys, listed newest first): turned round first.
    if (runs > 1 && before(order.back(), order.front()))
        std::reverse(order.begin(), order.end());
    // Runs already in order, as when the rows came sorted by the first term, skip the sort.
    if (!std::is_sorted(order.cbegin(), order.cend(), before))
        std::sort(order.begin(), order.end(), before);
    std::vector<qint32> ranked(runs);
    for (size_t i = 0; i < runs; ++i)
        ranked[i] = order[i].run;
    order = std::vector<Ranked>();
    auto runCompare = [&](qint32 a, qint32 b) {
        return compareCells(m_runs[size_t(a)], m_runs[size_t(b)], m_runTexts);
    };
    // Where each rank (runs of one value) begins in `ranked`.
    std::vector<size_t> rankStart;
    // Neighbouring runs with equal values, one value met again after another, share a rank; texts
    // compare here as kept, folded where the column ignores case.
    for (size_t i = 0; i < runs; ++i)
        if (i == 0 || runCompare(ranked[i - 1], ranked[i]) != 0)
            rankStart.push_back(i);
    rankStart.push_back(runs);
    // Unless kept, each run was sorted alone and its values dropped, so runs of one value cannot
    // be merged: the result is false and `out` is left as it was.
    if (!m_kept && rankStart.size() != runs + 1)
        return false;
    auto runRows = [&](qint32 run) { return std::pair(m_runStart[size_t(run)], m_runStart[size_t(run) + 1]); };
    out->resize(qsizetype(keys.size()));
    qint64 *to = out->data();
    if (!m_kept) {
        // Each run in order already, alone in its rank.
        for (const qint32 run : ranked) {
            const auto [first, last] = runRows(run);
            to = std::copy(keys.cbegin() + qsizetype(first), keys.cbegin() + qsizetype(last), to);
        }
        return true;
    }
    // The rows of each rank in the order of the other terms and keys.
    std::vector<qint32> placed;
    placed.reserve(keys.size());
    // Kept: the rows of a rank's runs are gathered and, where not already in order, sorted by the
    // later terms and then by key.
    for (size_t r = 0; r + 1 < rankStart.size(); ++r) {
        const size_t first = placed.size();
        for (size_t i = rankStart[r]; i < rankStart[r + 1]; ++i) {
            const auto [from, to] = runRows(ranked[i]);
            for (size_t row = from; row < to; ++row)
                placed.push_back(qint32(row));
        }
        const auto from = placed.begin() + qsizetype(first), to = placed.end();
        auto less = [this](qint32 a, qint32 b) { return rowBefore(size_t(a), size_t(b)); };
        if (to - from > 1 && !std::is_sorted(from, to, less))
            std::sort(from, to, less);
    }
    for (const qint32 row : placed)
        *to++ = keys[size_t(row)];
    return true;
}

// A run's value is kept under its own index (shared false); later terms' values are looked up so
// that repeats share one place.
Cell Ordering::cell(const db::Row &r, int column, Texts &texts, bool shared)
{
    Cell c;
    c.kind = kindOf(r, column);
    if (c.kind == Cell::Number)
        c.number = r.real(column);
    else if (c.kind == Cell::Text)
        texts.keep(r.utf8(column), shared, &c);
    return c;
}

// The row's raw text is compared with the kept, folded value, so the comparison itself must ignore
// case where the column does; numbers must be exactly equal.
bool Ordering::sameRun(const db::Row &r) const
{
    const Cell &run = m_runs.back();
    const Cell::Kind kind = kindOf(r, m_column);
    if (kind != run.kind)
        return false;
    if (kind == Cell::Number)
        return r.real(m_column) == run.number;
    if (kind == Cell::Text)
        return compareText(r.utf8(m_column), m_runTexts.at(run.text), m_runTexts.noCase()) == 0;
    return true;
}

// The later terms decide in turn, each reversed by DESC; a full tie falls to the ascending key, so
// no two rows tie.
bool Ordering::rowBefore(size_t a, size_t b) const
{
    const size_t valued = m_texts.size();
    const size_t at = m_kept ? 0 : m_runStart.back();   // the first row whose values are held
    size_t value = 0;
    for (const Term &t : std::as_const(m_rest)) {
        int c;
        if (t.key) {
            c = m_keys[a] < m_keys[b] ? -1 : (m_keys[a] > m_keys[b] ? 1 : 0);
        } else {
            // Values lie row by row, one per valued column; unless kept, rows are counted from the
            // current run's first row.
            c = compareCells(m_values[(a - at) * valued + value], m_values[(b - at) * valued + value],
                             m_texts[value]);
            ++value;
        }
        if (c != 0)
            return t.desc ? c > 0 : c < 0;
    }
    return m_keys[a] < m_keys[b];
}

void Ordering::endRun()
{
    if (m_kept || m_runStart.empty())
        return;
    const size_t from = m_runStart.back(), to = m_keys.size();
    // Only a run whose rows are out of order is sorted; rows already in the later terms' order
    // cost one pass.
    bool sorted = true;
    for (size_t row = from + 1; row < to && sorted; ++row)
        sorted = !rowBefore(row, row - 1);
    if (!sorted) {
        // Row positions are sorted, not keys, because rowBefore reads keys and values by position;
        // the keys are copied back only once the sort is done.
        auto less = [this](size_t a, size_t b) { return rowBefore(a, b); };
        std::vector<size_t> rows(to - from);
        std::iota(rows.begin(), rows.end(), from);
        {
            std::sort(rows.begin(), rows.end(), less);
            std::vector<qint64> sorted;
            sorted.reserve(rows.size());
            for (const size_t row : rows)
                sorted.push_back(m_keys[row]);
            std::copy(sorted.cbegin(), sorted.cend(), m_keys.begin() + qsizetype(from));
        }
    }
    // The run's values and texts are let go, so memory holds at most one run's values.
    m_values.clear();
    for (Texts &t : m_texts)
        t.clear();
}

} // namespace lists
