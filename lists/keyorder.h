#pragma once
// The order of a keyed list's rows, put together in memory from the rows of
// its parts (lists/listkeys.h): the terms of the list's ORDER BY, each
// compared as the engine compares its column, and the rows ranked by them,
// equal rows by their key, as one statement's ORDER BY ranks them.

#include "lists/listdesc.h"

#include <QByteArray>
#include <QHash>

#include <vector>

namespace db { class Error; class Row; }

namespace lists {

// A description that cannot be read by its keys (an order term that is no
// column of the schema, a FROM of another shape), as the 查询 refuses it.
db::Error keyReadRefused(const QString &what);

// One term of a keyed list's order, as the engine compares its values.
struct Term {
    QString expr;          // "UXS.theNum"
    bool desc = false;
    bool key = false;      // the key table's ID
    bool noCase = false;   // a text column: Latin letters compared without their case
};

// The terms of the order of `s`: each a column of the schema, "Table.column"
// with ASC or DESC, compared as that column compares (every text column of
// the schema is declared COLLATE NOCASE, every other holds numbers). Terms
// after the key are left out: the key is never equal in two rows.
QVector<Term> orderOf(const Select &s);

// A value of an order term as read (a few hundred thousand of these are
// kept side by side): a text by its place among the texts kept, with its
// first 16 bytes as two numbers that order as they do (most texts of an
// order, document numbers, are told apart by these alone).
struct Cell {
    enum Kind : quint8 { Null, Number, Text };
    double number = 0;
    quint64 prefix[2] = {0, 0};
    qint32 text = -1;
    Kind kind = Null;
};

// The texts of the cells of one term, as its collation compares them (with
// NOCASE, A-Z as a-z), one after the other in one block.
class Texts {
public:
    explicit Texts(bool noCase = false) : m_noCase(noCase) {}
    void setNoCase(bool noCase) { m_noCase = noCase; }

    // A text as the row holds it, kept once (equal texts one place) or as
    // a text of its own (a run's: runs seldom repeat one).
    void keep(const QByteArray &t, bool once, Cell *c);
    // Text `id` as kept: valid until the next keep().
    QByteArray at(qint32 id) const
    {
        const Span &s = m_spans[size_t(id)];
        return QByteArray::fromRawData(m_block.constData() + s.at, s.size);
    }
    bool noCase() const { return m_noCase; }
    void clear()
    {
        m_ids.clear();
        m_block.clear();
        m_spans.clear();
    }

private:
    struct Span {
        qsizetype at, size;
    };
    bool m_noCase;
    QHash<QByteArray, qint32> m_ids;   // the texts kept once
    QByteArray m_block;
    std::vector<Span> m_spans;
};

Cell::Kind kindOf(const db::Row &r, int column);
// As ORDER BY compares, ascending: NULL, then numbers, then texts.
int compareCells(const Cell &a, const Cell &b, const Texts &texts);

// The rows of the parts as they are read, put in the list's order at the
// end. Consecutive rows equal in the first term (a document's lines) make
// a run; the runs are ranked by that value, and the rows of each rank put
// in the order of the other terms and their keys.
//
// Each run is put in order when it ends, and only its keys are kept, unless
// `kept`: then every row's values are kept to the end, so that runs of one
// value (a value that comes back in another part or later in the same one)
// are merged. Without them take() fails on such runs.
class Ordering {
public:
    Ordering(const QVector<Term> &terms, int firstColumn, bool kept);

    void add(const db::Row &r, qint64 key);

    qint64 rows() const { return qint64(m_keys.size()); }
    bool reserved() const { return m_reserved; }

    // Room for about `rows` rows.
    void reserve(qint64 rows);

    // The keys in the list's order; false when two runs share a value and
    // their values were not kept.
    bool take(QVector<qint64> *out);

private:
    // A cell of column `column`; its text kept in `texts`, once when
    // `shared` (texts that repeat), else as a text of its own.
    static Cell cell(const db::Row &r, int column, Texts &texts, bool shared);
    // Whether the row's first term equals the current run's.
    bool sameRun(const db::Row &r) const;
    // Row `a` before row `b` by the other terms, then by key.
    bool rowBefore(size_t a, size_t b) const;
    // The run read last put in order, its values let go (unless kept).
    void endRun();

    int m_column;                  // of the first term's value
    bool m_kept;
    bool m_byKey = true, m_desc = false, m_reserved = false;
    Term m_first;
    QVector<Term> m_rest;
    std::vector<qint64> m_keys;    // as read (each run put in order unless kept)
    std::vector<Cell> m_runs;      // per run: its first term's value
    std::vector<size_t> m_runStart;   // per run: its first row
    Texts m_runTexts;              // the runs' texts
    std::vector<Cell> m_values;    // per row held: a value per term of m_rest but the key
    std::vector<Texts> m_texts;    // their texts, per term
};


} // namespace lists
