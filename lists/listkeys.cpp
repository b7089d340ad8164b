#include "lists/listkeys.h"

#include "lists/collation.h"
#include "lists/groupread.h"
#include "lists/keyranges.h"
#include "lists/listquery.h"
#include "lists/sum.h"
#include "platform/db.h"
#include "shell/runtime.h"
#include "shell/schema/schema.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

namespace lists {

namespace {

int g_foundReadMs = kFoundReadMs;

// One term of a keyed list's order, as the engine compares its values.
struct Term {
    QString expr;          // "UXS.theNum"
    bool desc = false;
    bool key = false;      // the key table's ID
    bool noCase = false;   // a text column: Latin letters compared without their case
};

db::Error refused(const QString &what)
{
    return db::Error(QStringLiteral("列表无法按键读取：%1").arg(what));
}

// The terms of the order of `s`: each a column of the schema, "Table.column"
// with ASC or DESC, compared as that column compares (every text column of
// the schema is declared COLLATE NOCASE, every other holds numbers). Terms
// after the key are left out: the key is never equal in two rows.
QVector<Term> orderOf(const Select &s)
{
    QVector<Term> out;
    for (const QString &text : s.orderBy.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList words = text.simplified().split(QLatin1Char(' '));
        Term t;
        if (words.size() == 2 && words.at(1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0)
            t.desc = true;
        else if (words.size() != 1 && !(words.size() == 2 && words.at(1).compare(QLatin1String("ASC"), Qt::CaseInsensitive) == 0))
            throw refused(text);
        t.expr = words.at(0);
        const int dot = int(t.expr.indexOf(QLatin1Char('.')));
        const schema::Table *table = dot > 0 ? schema::table(t.expr.left(dot)) : nullptr;
        if (!table)
            throw refused(text);
        const QString name = t.expr.mid(dot + 1);
        if (name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0) {
            t.key = table->name.compare(s.keyTable, Qt::CaseInsensitive) == 0;
        } else {
            const auto c = std::find_if(table->columns.cbegin(), table->columns.cend(), [&](const schema::Column &c) {
                return c.name.compare(name, Qt::CaseInsensitive) == 0;
            });
            if (c == table->columns.cend())
                throw refused(text);
            t.noCase = c->type.startsWith(QLatin1String("VARCHAR"));
        }
        out << t;
        if (t.key)
            break;
    }
    return out;
}

QString partTableOf(const Select &s)
{
    return s.partTable.isEmpty() ? s.keyTable : s.partTable;
}

// The joins of `from` after its first table, in order (groupread.h Join).
// A FROM of another shape (another kind of join) is refused.
QVector<Join> joinsOf(const QString &from)
{
    static const QRegularExpression first(QStringLiteral("^\\s*\\w+"));
    static const QRegularExpression join(
        QStringLiteral("\\s+(?:INNER|CROSS)\\s+JOIN\\s+(\\w+)\\s+ON\\s+(.*?)(?=\\s+(?:INNER|CROSS)\\s+JOIN\\s|\\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QVector<Join> out;
    qsizetype at = first.match(from).capturedEnd();
    for (auto it = join.globalMatch(from, at); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart() != at)
            break;
        out.push_back({m.captured(1), m.captured(2).trimmed()});
        at = m.capturedEnd();
    }
    if (!from.mid(at).trimmed().isEmpty())
        throw refused(from);
    return out;
}

// The column `j` compares with its table's ID ("UCG_List.theID" of "UCL ON
// UCG_List.theID = UCL.ID"); empty when it joins its table otherwise.
QString idKey(const Join &j)
{
    static const QRegularExpression equal(QStringLiteral("^([\\w.]+)\\s*=\\s*([\\w.]+)$"));
    const QRegularExpressionMatch m = equal.match(j.on);
    if (!m.hasMatch())
        return QString();
    const QString id = j.table + QStringLiteral(".ID"), own = j.table + QLatin1Char('.');
    const QString left = m.captured(1), right = m.captured(2);
    if (left.compare(id, Qt::CaseInsensitive) == 0 && !right.startsWith(own, Qt::CaseInsensitive))
        return right;
    if (right.compare(id, Qt::CaseInsensitive) == 0 && !left.startsWith(own, Qt::CaseInsensitive))
        return left;
    return QString();
}

// The column by which `from` joins `table` on that table's ID alone
// ("… INNER JOIN UCL ON UCG_List.theID = UCL.ID" gives "UCG_List.theID");
// empty when it joins it otherwise or not at all.
QString joinKey(const QString &from, const QString &table)
{
    for (const Join &j : joinsOf(from))
        if (j.table.compare(table, Qt::CaseInsensitive) == 0)
            return idKey(j);
    return QString();
}

// The keys of the part table one part covers: an eighth of a document
// part's where the parts are items (each item brings all its rows).
int partStep(const Select &s)
{
    return s.partsOfItems ? qMax(1, partKeys() / 8) : partKeys();
}

// The FROM of a part: the part table, its first table, read by its ID
// alone, without the tables of `left` (joins whose rows the part checks
// itself).
QString keyedFrom(const Select &s, const QStringList &left = {})
{
    const QString table = partTableOf(s);
    const QString from = s.from.trimmed();
    if (table.isEmpty() || !from.startsWith(table, Qt::CaseInsensitive)
        || (from.size() > table.size() && !from.at(table.size()).isSpace()))
        throw refused(QStringLiteral("%1 不是 %2 的第一个表").arg(table, from));
    // Joined in the order written: the planner might otherwise start at an
    // index of the filter and reach the part table from there.
    QString out = table + QStringLiteral(" NOT INDEXED");
    for (const Join &j : joinsOf(from))
        if (!left.contains(j.table, Qt::CaseInsensitive))
            out += QStringLiteral(" CROSS JOIN %1 ON %2").arg(j.table, j.on);
    return out;
}

// The IDs of a table of items or partners, for a look-up in memory.
class IdSet {
public:
    static IdSet of(db::Connection &conn, const QString &table)
    {
        IdSet set;
        rt.theSQL = QStringLiteral("SELECT ID FROM %1 ORDER BY ID").arg(schema::checkedTable(table));
        conn.eachRow(rt.theSQL, {}, [&](const db::Row &r) { set.m_ids.push_back(r.integer(0)); });
        if (!set.m_ids.empty() && set.m_ids.front() >= 0 && set.m_ids.back() < kBitsAtMost) {
            set.m_bits.assign(size_t(set.m_ids.back()) + 1, false);
            for (const qint64 id : set.m_ids)
                set.m_bits[size_t(id)] = true;
        }
        return set;
    }
    bool contains(qint64 id) const
    {
        if (!m_bits.empty())
            return id >= 0 && id < qint64(m_bits.size()) && m_bits[size_t(id)];
        return std::binary_search(m_ids.cbegin(), m_ids.cend(), id);
    }

private:
    static constexpr qint64 kBitsAtMost = qint64(1) << 26;
    std::vector<qint64> m_ids;   // in order
    std::vector<bool> m_bits;    // by ID, where the IDs are small enough
};

// A table a part does not join: joined by its ID alone and read for
// nothing else (the item or the partner of a line, when no filter asks for
// them), so that the join only drops the rows whose item or partner is no
// longer there at all. The part reads the joined key instead (`column`),
// and a row counts when that key is one of the table's IDs, read once as
// the 查询 begins: a look-up in memory in place of one in the file for
// each of hundreds of thousands of lines.
struct Existence {
    QString table;
    int column = 0;
};

// The IDs of the tables a part checks in memory, one set for each.
std::vector<IdSet> idsOf(db::Connection &conn, const QVector<Existence> &checked)
{
    std::vector<IdSet> ids;
    for (const Existence &e : checked)
        ids.push_back(IdSet::of(conn, e.table));
    return ids;
}

// Whether a row of a part is in the list: each table checked in memory
// has the row's key among its IDs.
bool present(const db::Row &r, const QVector<Existence> &checked, const std::vector<IdSet> &ids)
{
    for (size_t i = 0; i < ids.size(); ++i) {
        const int column = checked.at(qsizetype(i)).column;
        if (r.kind(column) != db::Row::Kind::Integer || !ids[i].contains(r.integer(column)))
            return false;
    }
    return true;
}

// The tables of `s` a part can check in memory, and the column of each
// that the join compares with its ID.
QVector<std::pair<QString, QString>> checkedInMemory(const Select &s, const Where &where, const QStringList &read)
{
    QVector<std::pair<QString, QString>> out;
    const QVector<Join> joins = joinsOf(s.from);
    for (const Join &j : joins) {
        if (j.table.compare(s.keyTable, Qt::CaseInsensitive) == 0
            || j.table.compare(partTableOf(s), Qt::CaseInsensitive) == 0)
            continue;
        const QString key = idKey(j);
        if (key.isEmpty())
            continue;
        // Read for nothing else: not by the columns, the conditions or the
        // other joins.
        const QRegularExpression used(QStringLiteral("\\b%1\\.").arg(j.table), QRegularExpression::CaseInsensitiveOption);
        bool alone = !used.match(s.where).hasMatch() && !used.match(where.sql).hasMatch();
        for (const QString &r : read)
            alone = alone && !used.match(r).hasMatch();
        for (const Join &other : joins)
            alone = alone && (&other == &j || !used.match(other.on).hasMatch());
        if (alone)
            out.push_back({j.table, key});
    }
    return out;
}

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
    void keep(const QByteArray &t, bool once, Cell *c)
    {
        const qsizetype at = m_block.size();
        m_block.append(t);
        char *folded = m_block.data() + at;
        if (m_noCase)
            for (qsizetype i = 0; i < t.size(); ++i)
                if (folded[i] >= 'A' && folded[i] <= 'Z')
                    folded[i] = char(folded[i] + ('a' - 'A'));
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
                m_block.truncate(at);
                c->text = *it;
                return;
            }
            m_ids.insert(key, qint32(m_spans.size()));
        }
        c->text = qint32(m_spans.size());
        m_spans.push_back({at, t.size()});
    }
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

Cell::Kind kindOf(const db::Row &r, int column)
{
    switch (r.kind(column)) {
    case db::Row::Kind::Null: return Cell::Null;
    case db::Row::Kind::Integer:
    case db::Row::Kind::Real: return Cell::Number;
    default: return Cell::Text;
    }
}

// As ORDER BY compares, ascending: NULL, then numbers, then texts.
int compareCells(const Cell &a, const Cell &b, const Texts &texts)
{
    if (a.kind != b.kind)
        return a.kind < b.kind ? -1 : 1;
    if (a.kind == Cell::Number)
        return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    if (a.kind != Cell::Text || a.text == b.text)
        return 0;
    for (int half = 0; half < 2; ++half)
        if (a.prefix[half] != b.prefix[half])
            return a.prefix[half] < b.prefix[half] ? -1 : 1;
    // The texts are kept folded: byte by byte from here.
    return compareText(texts.at(a.text), texts.at(b.text), false);
}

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
    Ordering(const QVector<Term> &terms, int firstColumn, bool kept) : m_column(firstColumn), m_kept(kept)
    {
        m_byKey = terms.isEmpty() || terms.first().key;
        m_desc = !terms.isEmpty() && terms.first().desc;
        if (!m_byKey) {
            m_first = terms.first();
            m_runTexts.setNoCase(m_first.noCase);
            m_rest = terms.mid(1);
            for (const Term &t : std::as_const(m_rest))
                if (!t.key)
                    m_texts.emplace_back(t.noCase);
        }
    }

    void add(const db::Row &r, qint64 key)
    {
        if (!m_byKey && (m_runStart.empty() || !sameRun(r))) {
            endRun();
            m_runStart.push_back(m_keys.size());
            m_runs.push_back(cell(r, m_column, m_runTexts, false));
        }
        m_keys.push_back(key);
        for (size_t i = 0; i < m_texts.size(); ++i)
            m_values.push_back(cell(r, m_column + 1 + int(i), m_texts[i], true));
    }

    qint64 rows() const { return qint64(m_keys.size()); }
    bool reserved() const { return m_reserved; }

    // Room for about `rows` rows.
    void reserve(qint64 rows)
    {
        m_reserved = true;
        m_keys.reserve(size_t(rows));
        if (m_kept)
            m_values.reserve(size_t(rows) * m_texts.size());
    }

    // The keys in the list's order; false when two runs share a value and
    // their values were not kept.
    bool take(QVector<qint64> *out)
    {
        std::vector<qint64> &keys = m_keys;
        if (m_byKey) {
            if (m_desc)
                std::sort(keys.begin(), keys.end(), std::greater<qint64>());
            else
                std::sort(keys.begin(), keys.end());
            *out = QVector<qint64>(keys.cbegin(), keys.cend());
            return true;
        }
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
        for (size_t i = 0; i < runs; ++i)
            if (i == 0 || runCompare(ranked[i - 1], ranked[i]) != 0)
                rankStart.push_back(i);
        rankStart.push_back(runs);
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

private:
    // A cell of column `column`; its text kept in `texts`, once when
    // `shared` (texts that repeat), else as a text of its own.
    static Cell cell(const db::Row &r, int column, Texts &texts, bool shared)
    {
        Cell c;
        c.kind = kindOf(r, column);
        if (c.kind == Cell::Number)
            c.number = r.real(column);
        else if (c.kind == Cell::Text)
            texts.keep(r.utf8(column), shared, &c);
        return c;
    }
    // Whether the row's first term equals the current run's.
    bool sameRun(const db::Row &r) const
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
    // Row `a` before row `b` by the other terms, then by key.
    bool rowBefore(size_t a, size_t b) const
    {
        const size_t valued = m_texts.size();
        const size_t at = m_kept ? 0 : m_runStart.back();   // the first row whose values are held
        size_t value = 0;
        for (const Term &t : std::as_const(m_rest)) {
            int c;
            if (t.key) {
                c = m_keys[a] < m_keys[b] ? -1 : (m_keys[a] > m_keys[b] ? 1 : 0);
            } else {
                c = compareCells(m_values[(a - at) * valued + value], m_values[(b - at) * valued + value],
                                 m_texts[value]);
                ++value;
            }
            if (c != 0)
                return t.desc ? c > 0 : c < 0;
        }
        return m_keys[a] < m_keys[b];
    }
    // The run read last put in order, its values let go (unless kept).
    void endRun()
    {
        if (m_kept || m_runStart.empty())
            return;
        const size_t from = m_runStart.back(), to = m_keys.size();
        bool sorted = true;
        for (size_t row = from + 1; row < to && sorted; ++row)
            sorted = !rowBefore(row, row - 1);
        if (!sorted) {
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
        m_values.clear();
        for (Texts &t : m_texts)
            t.clear();
    }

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

// The beginnings of the numbers of the program's shape (prefix, then ten
// digits: schema::numberShape) that can hold `typed`, as LIKE '%typed%'
// finds it, Latin letters without regard to case: each number holding it
// begins with one of them. None: no such number holds it. Nothing: it
// cannot be told so briefly (a wildcard typed, a text every number holds,
// a few digits that may stand anywhere among the ten).
std::optional<QStringList> numberBeginnings(const QString &prefix, const QString &typed)
{
    constexpr int kDigits = 10;
    constexpr int kMostBeginnings = 111;   // three places for eight digits or more
    if (typed.isEmpty() || typed.contains(QLatin1Char('%')) || typed.contains(QLatin1Char('_')))
        return std::nullopt;
    const QString text = typed.toUpper();
    const QString upperPrefix = prefix.toUpper();
    qsizetype last = text.size() - 1;   // the last character that is no digit
    while (last >= 0 && text.at(last) >= QLatin1Char('0') && text.at(last) <= QLatin1Char('9'))
        --last;
    const QString digits = text.mid(last + 1);
    if (last < 0) {
        // Digits alone: at any place among the ten.
        const int places = kDigits - int(digits.size()) + 1;
        if (places <= 0)
            return QStringList();
        // 1 + 10 + 100 + … beginnings for the places after the first.
        int beginnings = 0;
        for (int p = 0, n = 1; p < places && beginnings <= kMostBeginnings; ++p, n *= 10)
            beginnings += n;
        if (beginnings > kMostBeginnings)
            return std::nullopt;
        QStringList out;
        for (int p = 0, n = 1; p < places; ++p, n *= 10)
            for (int before = 0; before < n; ++before)
                out << upperPrefix + (p > 0 ? QString::number(before).rightJustified(p, QLatin1Char('0')) : QString())
                           + digits;
        return out;
    }
    // Letters (or other characters) then digits: the letters end the
    // prefix and the digits begin the ten.
    const QString head = text.left(last + 1);
    if (!upperPrefix.endsWith(head))
        return digits.isEmpty() && upperPrefix.contains(head) ? std::nullopt : std::optional<QStringList>(QStringList());
    if (digits.isEmpty())
        return std::nullopt;   // the end of the prefix: every number holds it
    if (digits.size() > kDigits)
        return QStringList();
    return QStringList{upperPrefix + digits};
}

// The numbers of header table `table` that hold `typed` (LIKE), found by
// their beginnings in the index of the numbers and among the numbers of
// another shape; nothing when their beginnings cannot be told or they are
// more than a short list.
std::optional<QStringList> numbersHolding(db::Connection &conn, const QString &table, const QString &typed)
{
    constexpr int kMostNumbers = 500;
    const QString shape = schema::numberShape(table);
    if (shape.isEmpty())
        return std::nullopt;
    const std::optional<QStringList> beginnings = numberBeginnings(schema::numberPrefix(table), typed);
    if (!beginnings)
        return std::nullopt;
    QStringList out;
    auto collect = [&](const db::Row &r) { out << QString::fromUtf8(r.utf8(0)); };
    rt.theSQL = QStringLiteral("SELECT theNum FROM %1 WHERE (theNum >= ?) AND (theNum < ?) AND (theNum LIKE '%' || ? || '%')")
                    .arg(table);
    for (const QString &b : *beginnings) {
        conn.eachRow(rt.theSQL, {b, b + QChar(0x7F), typed}, collect);
        if (out.size() > kMostNumbers)
            return std::nullopt;
    }
    rt.theSQL = QStringLiteral("SELECT theNum FROM %1 WHERE (theNum NOT GLOB '%2') AND (theNum LIKE '%' || ? || '%')")
                    .arg(table, shape);
    conn.eachRow(rt.theSQL, {typed}, collect);
    if (out.size() > kMostNumbers)
        return std::nullopt;
    out.removeDuplicates();
    return out;
}

// The header table of a clause of a "单号" pair, "<table>.theNum LIKE …";
// empty for any other clause.
QString numberTable(const QString &clause)
{
    static const QRegularExpression number(QStringLiteral("^ AND \\((\\w+)\\.theNum LIKE '%' \\|\\| \\? \\|\\| '%'\\) $"));
    const QRegularExpressionMatch m = number.match(clause);
    return m.hasMatch() && schema::hasNumberIndex(m.captured(1)) ? schema::checkedTable(m.captured(1)) : QString();
}

// The filter with each document number typed looked up first, where its
// numbers are few: the clause then names them ("<table>.theNum IN (?, …)").
// `none` is set when a number typed is held by no number at all.
Where numbersLookedUp(db::Connection &conn, const Where &where, bool *none)
{
    *none = false;
    if (where.clauses.join(QString()) != where.sql)
        return where;
    Where out;
    qsizetype param = 0;
    for (const QString &clause : where.clauses) {
        const qsizetype count = clause.count(QLatin1Char('?'));
        const QString table = numberTable(clause);
        const std::optional<QStringList> numbers =
            table.isEmpty() ? std::nullopt : numbersHolding(conn, table, where.params.value(param).toString());
        if (numbers) {
            if (numbers->isEmpty())
                *none = true;
            const QString c = QStringLiteral(" AND (%1.theNum IN (%2)) ")
                                  .arg(table,
                                       numbers->isEmpty() ? QStringLiteral("NULL")
                                                          : QStringList(numbers->size(), QStringLiteral("?")).join(QStringLiteral(", ")));
            out.sql += c;
            out.clauses << c;
            for (const QString &n : *numbers)
                out.params << n;
        } else {
            out.sql += clause;
            out.clauses << clause;
            for (qsizetype i = 0; i < count; ++i)
                out.params << where.params.value(param + i);
        }
        param += count;
    }
    return out;
}

// The filter of the one read. A clause on the columns of one table that
// the list joins by that table's ID (an item, a partner, a header's
// partner) looks up that table's IDs first, "<key> IN (SELECT ID FROM
// <table> WHERE …)": the same rows, and the rows are reached through the
// index of <key> instead of by reading every row to join it.
Where foundWhere(const Select &s, const Where &where)
{
    if (where.clauses.join(QString()) != where.sql)
        return where;
    static const QRegularExpression columnOf(QStringLiteral("\\b([A-Za-z_]\\w*)\\.[A-Za-z_]"));
    Where out = where;
    out.sql.clear();
    out.clauses.clear();
    for (const QString &clause : where.clauses) {
        // A document number typed whole or in part: looked for in the
        // index of the numbers, which is far smaller than the documents.
        if (const QString table = numberTable(clause); !table.isEmpty()) {
            const QString c =
                QStringLiteral(" AND (%1.theNum IN (SELECT theNum FROM %1 WHERE theNum LIKE '%' || ? || '%')) ").arg(table);
            out.sql += c;
            out.clauses << c;
            continue;
        }
        QSet<QString> tables;
        for (auto it = columnOf.globalMatch(clause); it.hasNext();)
            tables.insert(it.next().captured(1).toUpper());
        QString c = clause;
        const qsizetype open = clause.indexOf(QLatin1Char('(')), close = clause.lastIndexOf(QLatin1Char(')'));
        const schema::Table *t = tables.size() == 1 ? schema::table(*tables.cbegin()) : nullptr;
        if (t && open >= 0 && close > open) {
            const QString table = t->name;
            const QString key = joinKey(s.from, table);
            if (!key.isEmpty())
                c = QStringLiteral(" AND (%1 IN (SELECT ID FROM %2 WHERE %3)) ")
                        .arg(key, table, clause.mid(open + 1, close - open - 1));
        }
        out.sql += c;
        out.clauses << c;
    }
    return out;
}

// The statement of a part; `summed` gets, per total, its column in it, and
// `orderColumn` the column of the first order value, and `checked` the
// tables it checks in memory. Without `checked`, the statement of the
// whole filtered list as one read, planned from its filter.
QString partStatement(const Select &s, const Where &where, const QVector<Total> &totals, const QVector<Term> &terms,
                      QVector<int> *summed, int *orderColumn, QVector<Existence> *checked = nullptr)
{
    const bool keyed = checked != nullptr;
    Select part;
    part.columns = {col(QStringLiteral("rowKey"), s.keyTable + QStringLiteral(".ID"), QString())};
    for (const Total &t : totals) {
        const Column *c = s.column(t.column);
        if (!t.expr.isEmpty() || !c)
            throw refused(QStringLiteral("合计 %1").arg(t.column));
        *summed << int(part.columns.size());
        part.columns << col(QStringLiteral("sum%1").arg(summed->size()), c->expr, QString());
    }
    *orderColumn = int(part.columns.size());
    if (!terms.isEmpty() && !terms.first().key)
        for (const Term &t : terms)
            if (!t.key)
                part.columns << col(QStringLiteral("order%1").arg(part.columns.size()), t.expr, QString());
    part.where = s.where;
    Where w = where;
    if (keyed) {
        QStringList read, left;
        for (const Column &c : std::as_const(part.columns))
            read << c.expr;
        for (const auto &[table, key] : checkedInMemory(s, where, read)) {
            checked->push_back({table, int(part.columns.size())});
            part.columns << col(QStringLiteral("exists%1").arg(part.columns.size()), key, QString());
            left << table;
        }
        part.from = keyedFrom(s, left);
    } else {
        // The tables in the order the filter's indexes suggest: a join
        // order fixed for the parts is let go.
        part.from = QString(s.from).replace(QStringLiteral(" CROSS JOIN "), QStringLiteral(" INNER JOIN "));
        return selectSql(part, foundWhere(s, w));
    }
    if (s.partsOfItems)
        w.sql += QStringLiteral(" AND (%1.ID <= ?) ").arg(s.keyTable);
    w.sql += QStringLiteral(" AND (%1.ID BETWEEN ? AND ?) ").arg(partTableOf(s));
    return selectSql(part, w);
}

// Whether the plan of the whole filtered list reaches its rows through
// the indexes of the filter: it may walk the items, the partners and the
// stock rows (as many as the business has items, whatever the years) and
// the index of a table's document numbers (a number typed in part is
// looked for there), never a table of the documents, their lines or the
// logs, which grow with the years.
bool planFindsByIndex(const QStringList &plan)
{
    static const QRegularExpression scan(QStringLiteral("^SCAN TABLE (\\w+)( USING (COVERING )?INDEX (\\w+))?"));
    static const QStringList few{"UCL", "USP", "SUnits", "UCL_KC", "USP_KC"};
    for (const QString &line : plan) {
        const QRegularExpressionMatch m = scan.match(line);
        if (!m.hasMatch())
            continue;
        const QString table = m.captured(1);
        if (few.contains(table))
            continue;
        if (!m.captured(3).isEmpty() && schema::hasNumberIndex(table)
            && m.captured(4).compare(schema::numberIndex(table), Qt::CaseInsensitive) == 0)
            continue;
        return false;
    }
    return true;
}

} // namespace

void readValues(db::Connection &conn, const Select &s, const QString &expr,
                const std::function<void(qint64 key, const SortValueOf &value)> &row)
{
    auto valueOf = [](const db::Row &r, int column) {
        SortValueOf v;
        switch (r.kind(column)) {
        case db::Row::Kind::Null: break;
        case db::Row::Kind::Integer:
        case db::Row::Kind::Real:
            v.kind = SortValueOf::Number;
            v.number = r.real(column);
            break;
        default:
            v.kind = SortValueOf::Text;
            v.text = r.utf8(column);
        }
        return v;
    };
    Select part;
    part.columns = {col(QStringLiteral("rowKey"), s.keyTable + QStringLiteral(".ID"), QString())};
    // A column of a table the part need not join (checkedInMemory, were the
    // row read by the joined key): its values once for each of the table's
    // IDs, and the rows read with that key.
    static const QRegularExpression qualified(QStringLiteral("^(\\w+)\\.(\\w+)$"));
    const QRegularExpressionMatch m = qualified.match(expr.trimmed());
    const schema::Table *dimension = m.hasMatch() ? schema::table(m.captured(1)) : nullptr;
    QString through;
    if (dimension) {
        const QString key = joinKey(s.from, dimension->name);
        const QStringList read{part.columns.first().expr, key};
        for (const auto &c : checkedInMemory(s, Where{}, read))
            if (!key.isEmpty() && c.first.compare(dimension->name, Qt::CaseInsensitive) == 0)
                through = key;
    }
    QHash<qint64, SortValueOf> byId;
    if (!through.isEmpty()) {
        rt.theSQL = QStringLiteral("SELECT ID, %1 FROM %2").arg(m.captured(2), dimension->name);
        conn.eachRow(rt.theSQL, {}, [&](const db::Row &r) {
            SortValueOf v = valueOf(r, 1);
            v.text = QByteArray(v.text.constData(), v.text.size());   // kept: a copy
            byId.insert(r.integer(0), v);
        });
        part.columns << col(QStringLiteral("through"), through, QString());
    } else {
        part.columns << col(QStringLiteral("sortValue"), expr, QString());
    }
    QVector<Existence> checked;
    QStringList read, left;
    for (const Column &c : std::as_const(part.columns))
        read << c.expr;
    for (const auto &[table, key] : checkedInMemory(s, Where{}, read)) {
        left << table;
        if (!through.isEmpty() && table.compare(dimension->name, Qt::CaseInsensitive) == 0)
            continue;   // the values' own look-up tells whether the row is there
        checked.push_back({table, int(part.columns.size())});
        part.columns << col(QStringLiteral("exists%1").arg(part.columns.size()), key, QString());
    }
    part.from = keyedFrom(s, left);
    part.where = s.where;
    const QString sql = selectSql(part, Where{QStringLiteral(" AND (%1.ID BETWEEN ? AND ?) ").arg(partTableOf(s)), {}});
    const std::vector<IdSet> ids = idsOf(conn, checked);
    forEachKeyRange(
        conn, partTableOf(s),
        [&](qint64 first, qint64 last, double) {
            rt.theSQL = sql;
            conn.eachRow(sql, {first, last}, [&](const db::Row &r) {
                if (!present(r, checked, ids))
                    return;
                if (through.isEmpty()) {
                    row(r.integer(0), valueOf(r, 1));
                    return;
                }
                if (r.kind(1) != db::Row::Kind::Integer)
                    return;
                const auto it = byId.constFind(r.integer(1));
                if (it != byId.constEnd())
                    row(r.integer(0), *it);
            });
        },
        partStep(s));
}

QString partSql(const Select &s, const Where &where, const QVector<Total> &totals)
{
    QVector<int> summed;
    int orderColumn = 0;
    QVector<Existence> checked;
    return partStatement(s, where, totals, orderOf(s), &summed, &orderColumn, &checked);
}

int foundReadMs()
{
    return g_foundReadMs;
}

void setFoundReadMs(int ms)
{
    g_foundReadMs = ms;
}

void resetFoundReadMs()
{
    g_foundReadMs = kFoundReadMs;
}

QString foundSql(const Select &s, const Where &where, const QVector<Total> &totals)
{
    QVector<int> summed;
    int orderColumn = 0;
    return partStatement(s, where, totals, orderOf(s), &summed, &orderColumn);
}

bool findsByIndex(db::Connection &conn, const Select &s, const Where &where, const QVector<Total> &totals)
{
    return planFindsByIndex(conn.plan(foundSql(s, where, totals), where.params));
}

ListKeys readKeys(db::Connection &conn, const Select &s, const Where &where, const QVector<Total> &totals)
{
    Q_ASSERT(!s.keyTable.isEmpty() && s.groupBy.isEmpty() && s.preKey.isEmpty());
    const QVector<Term> terms = orderOf(s);
    QVector<int> summed;
    int orderColumn = 0;
    QVector<Existence> checked;
    const QString sql = partStatement(s, where, totals, terms, &summed, &orderColumn, &checked);

    ListKeys out;
    QVector<Sum> sums(totals.size());
    auto total = [&] {
        for (const Sum &sum : std::as_const(sums))
            out.totals << sum.value();
        return out;
    };

    // A filter that an index answers: one statement through that index,
    // given up for the parts below once it has read more than a short read
    // may (the filter finds many rows after all).
    if (!where.sql.trimmed().isEmpty() && foundReadMs() >= 0) {
        conn.checkFile();
        bool none = false;
        const Where looked = numbersLookedUp(conn, where, &none);
        if (none)
            return total();   // a number typed that no document number holds
        QVector<int> foundSummed;
        int foundOrder = 0;
        const QString found = partStatement(s, looked, totals, terms, &foundSummed, &foundOrder);
        rt.theSQL = found;
        if (planFindsByIndex(conn.plan(found, looked.params))) {
            Ordering order(terms, foundOrder, true);
            sums = QVector<Sum>(totals.size());
            const bool whole = conn.eachRowWithin(found, looked.params, foundReadMs(), [&](const db::Row &r) {
                order.add(r, r.integer(0));
                for (int i = 0; i < foundSummed.size(); ++i)
                    sums[i].add(r, foundSummed.at(i));
            });
            if (whole && order.take(&out.keys))
                return total();
        }
    }

    // The greatest key when the 查询 begins, where the parts are items.
    db::Params bound;
    if (s.partsOfItems) {
        rt.theSQL = QStringLiteral("SELECT MAX(ID) FROM %1").arg(s.keyTable);
        conn.eachRow(rt.theSQL, {}, [&](const db::Row &r) { bound << r.value(0); });
        if (bound.value(0).isNull())
            return total();
    }

    const std::vector<IdSet> ids = idsOf(conn, checked);

    // Each run put in order as it ends; when runs share a value, read again
    // with every row's values kept.
    for (const bool kept : {false, true}) {
        Ordering order(terms, orderColumn, kept);
        sums = QVector<Sum>(totals.size());
        forEachKeyRange(conn, partTableOf(s), [&](qint64 first, qint64 last, double share) {
            // Room for the rows the parts read so far suggest.
            if (share > 0 && order.rows() > 0 && !order.reserved())
                order.reserve(qint64(double(order.rows()) / share * 1.05) + 1024);
            db::Params params = where.params;
            params << bound << first << last;
            rt.theSQL = sql;
            conn.eachRow(sql, params, [&](const db::Row &r) {
                if (!present(r, checked, ids))
                    return;
                order.add(r, r.integer(0));
                for (int i = 0; i < summed.size(); ++i)
                    sums[i].add(r, summed.at(i));
            });
        }, partStep(s));
        if (order.take(&out.keys))
            break;
    }
    return total();
}

} // namespace lists
