#include "lists/listkeys.h"

#include "lists/groupread.h"
#include "lists/listquery.h"
#include "lists/sum.h"
#include "platform/db.h"
#include "shell/runtime.h"
#include "shell/schema/schema.h"

#include <algorithm>
#include <numeric>

namespace lists {

namespace {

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

// The FROM of a part: the part table, its first table, read by its ID alone.
QString partFrom(const Select &s)
{
    const QString table = partTableOf(s);
    const QString from = s.from.trimmed();
    if (table.isEmpty() || !from.startsWith(table, Qt::CaseInsensitive)
        || (from.size() > table.size() && !from.at(table.size()).isSpace()))
        throw refused(QStringLiteral("%1 不是 %2 的第一个表").arg(table, from));
    return table + QStringLiteral(" NOT INDEXED") + from.mid(table.size());
}

// A value of an order term as read.
struct Value {
    enum Kind : quint8 { Null, Number, Text };
    Kind kind = Null;
    double number = 0;
    QByteArray text;

    static Value of(const db::Row &r, int column, bool copy)
    {
        Value v;
        switch (r.kind(column)) {
        case db::Row::Kind::Null: break;
        case db::Row::Kind::Integer:
        case db::Row::Kind::Real:
            v.kind = Number;
            v.number = r.real(column);
            break;
        default: {
            v.kind = Text;
            const QByteArray t = r.utf8(column);   // the row's own bytes
            v.text = copy ? QByteArray(t.constData(), t.size()) : t;
        }
        }
        return v;
    }
};

// Texts as the engine's BINARY or NOCASE collation compares them: byte by
// byte, NOCASE folding A-Z only, the shorter first when one begins the other.
int compareText(const QByteArray &a, const QByteArray &b, bool noCase)
{
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        uchar x = uchar(a.at(i)), y = uchar(b.at(i));
        if (noCase) {
            if (x >= 'A' && x <= 'Z')
                x = uchar(x + ('a' - 'A'));
            if (y >= 'A' && y <= 'Z')
                y = uchar(y + ('a' - 'A'));
        }
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// As ORDER BY compares, ascending: NULL, then numbers, then texts.
int compare(const Value &a, const Value &b, bool noCase)
{
    if (a.kind != b.kind)
        return a.kind < b.kind ? -1 : 1;
    if (a.kind == Value::Number)
        return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    if (a.kind == Value::Text)
        return compareText(a.text, b.text, noCase);
    return 0;
}

// The rows of the parts as they are read, put in the list's order at the
// end. Consecutive rows equal in the first term (a document's lines) make
// a run; the runs are ranked by that value, and the rows of each rank put
// in the order of the other terms and their keys.
class Ordering {
public:
    Ordering(const QVector<Term> &terms, int firstColumn) : m_column(firstColumn)
    {
        m_byKey = terms.isEmpty() || terms.first().key;
        m_desc = !terms.isEmpty() && terms.first().desc;
        if (!m_byKey) {
            m_first = terms.first();
            m_rest = terms.mid(1);
            for (const Term &t : std::as_const(m_rest))
                m_valued += t.key ? 0 : 1;
        }
    }

    void add(const db::Row &r, qint64 key)
    {
        m_keys.append(key);
        if (m_byKey)
            return;
        const Value v = Value::of(r, m_column, false);
        if (m_runs.isEmpty() || compare(v, m_runs.last(), m_first.noCase) != 0)
            m_runs.append(Value::of(r, m_column, true));
        m_runOf.append(qint32(m_runs.size() - 1));
        for (int i = 0; i < m_valued; ++i)
            m_values.append(Value::of(r, m_column + 1 + i, true));
    }

    QVector<qint64> take()
    {
        QVector<qint64> keys = std::move(m_keys);
        if (m_byKey) {
            if (m_desc)
                std::sort(keys.begin(), keys.end(), std::greater<qint64>());
            else
                std::sort(keys.begin(), keys.end());
            return keys;
        }
        const qsizetype rows = keys.size();
        // The runs ranked by their value; equal values one rank.
        const qsizetype runs = m_runs.size();
        QVector<qint32> ranked(runs);
        std::iota(ranked.begin(), ranked.end(), 0);
        auto before = [&](qint32 a, qint32 b) {
            const int c = compare(m_runs.at(a), m_runs.at(b), m_first.noCase);
            return m_desc ? c > 0 : c < 0;
        };
        if (!std::is_sorted(ranked.cbegin(), ranked.cend(), before)) {
            // Read against the order (numbers given in the order of the
            // keys, listed newest first): turned round; else sorted.
            if (std::is_sorted(ranked.crbegin(), ranked.crend(), before))
                std::reverse(ranked.begin(), ranked.end());
            else
                std::sort(ranked.begin(), ranked.end(), before);
        }
        QVector<qint32> rank(runs);
        qint32 ranks = 0;
        for (qsizetype i = 0; i < runs; ++i) {
            if (i > 0 && compare(m_runs.at(ranked.at(i - 1)), m_runs.at(ranked.at(i)), m_first.noCase) != 0)
                ++ranks;
            rank[ranked.at(i)] = ranks;
        }
        m_runs = {};
        // The rows by rank, in the order they were read.
        QVector<qsizetype> start(ranks + 2, 0);
        for (qsizetype row = 0; row < rows; ++row)
            ++start[rank.at(m_runOf.at(row)) + 1];
        std::partial_sum(start.begin(), start.end(), start.begin());
        QVector<qint32> placed(rows);
        {
            QVector<qsizetype> next = start;
            for (qsizetype row = 0; row < rows; ++row)
                placed[next[rank.at(m_runOf.at(row))]++] = qint32(row);
        }
        m_runOf = {};
        // Each rank in the order of the other terms, then of the keys.
        auto rowBefore = [&](qint32 a, qint32 b) {
            int value = 0;
            for (const Term &t : std::as_const(m_rest)) {
                int c;
                if (t.key) {
                    c = keys.at(a) < keys.at(b) ? -1 : (keys.at(a) > keys.at(b) ? 1 : 0);
                } else {
                    c = compare(m_values.at(qsizetype(a) * m_valued + value), m_values.at(qsizetype(b) * m_valued + value),
                                t.noCase);
                    ++value;
                }
                if (c != 0)
                    return t.desc ? c > 0 : c < 0;
            }
            return keys.at(a) < keys.at(b);
        };
        for (qint32 r = 0; r <= ranks; ++r) {
            const auto from = placed.begin() + start.at(r), to = placed.begin() + start.at(r + 1);
            if (to - from > 1 && !std::is_sorted(from, to, rowBefore))
                std::sort(from, to, rowBefore);
        }
        m_values = {};
        QVector<qint64> out(rows);
        for (qsizetype i = 0; i < rows; ++i)
            out[i] = keys.at(placed.at(i));
        return out;
    }

private:
    int m_column;                 // of the first term's value
    bool m_byKey = true, m_desc = false;
    Term m_first;
    QVector<Term> m_rest;
    int m_valued = 0;             // terms of m_rest read as values (not the key)
    QVector<qint64> m_keys;       // as read
    QVector<Value> m_runs;        // per run: its first term's value
    QVector<qint32> m_runOf;      // per row: its run
    QVector<Value> m_values;      // per row: its m_valued values
};

// The statement of a part; `summed` gets, per total, its column in it, and
// `orderColumn` the column of the first order value.
QString partStatement(const Select &s, const Where &where, const QVector<Total> &totals, const QVector<Term> &terms,
                      QVector<int> *summed, int *orderColumn)
{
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
    part.from = partFrom(s);
    part.where = s.where;
    Where w = where;
    w.sql += QStringLiteral(" AND (%1.ID BETWEEN ? AND ?) ").arg(partTableOf(s));
    return selectSql(part, w);
}

} // namespace

QString partSql(const Select &s, const Where &where, const QVector<Total> &totals)
{
    QVector<int> summed;
    int orderColumn = 0;
    return partStatement(s, where, totals, orderOf(s), &summed, &orderColumn);
}

ListKeys readKeys(db::Connection &conn, const Select &s, const Where &where, const QVector<Total> &totals)
{
    Q_ASSERT(!s.keyTable.isEmpty() && s.groupBy.isEmpty() && s.preKey.isEmpty());
    const QVector<Term> terms = orderOf(s);
    QVector<int> summed;
    int orderColumn = 0;
    const QString sql = partStatement(s, where, totals, terms, &summed, &orderColumn);

    // The keys there are now; rows saved after this read come in no part.
    conn.checkFile();
    rt.theSQL = QStringLiteral("SELECT MIN(ID), MAX(ID) FROM %1").arg(partTableOf(s));
    qint64 low = 0, high = -1;
    conn.eachRow(rt.theSQL, {}, [&](const db::Row &r) {
        if (r.kind(0) != db::Row::Kind::Null) {
            low = r.integer(0);
            high = r.integer(1);
        }
    });

    Ordering order(terms, orderColumn);
    QVector<Sum> sums(totals.size());
    const qint64 step = partKeys();
    for (qint64 at = low; at <= high;) {
        const qint64 last = high - at < step ? high : at + step - 1;
        db::Params params = where.params;
        params << at << last;
        conn.checkFile();
        rt.theSQL = sql;
        conn.eachRow(sql, params, [&](const db::Row &r) {
            order.add(r, r.integer(0));
            for (int i = 0; i < summed.size(); ++i)
                sums[i].add(r, summed.at(i));
        });
        if (last == high)
            break;
        at = last + 1;
    }

    ListKeys out;
    out.keys = order.take();
    out.keys.squeeze();
    for (const Sum &sum : std::as_const(sums))
        out.totals << sum.value();
    return out;
}

} // namespace lists
