#include "lists/groupread.h"

#include "lists/collation.h"
#include "lists/keyranges.h"
#include "lists/sum.h"
#include "platform/db.h"
#include "shell/runtime.h"
#include "shell/schema/schema.h"

#include <map>

namespace lists {

namespace {

std::function<void()> g_afterPart;

// A value of the grouping as the database compares it.
struct Key {
    enum Kind : quint8 { Null, Number, Text, Blob };
    Kind kind = Null;
    bool whole = false;   // a Number: `integer` holds it, else `real`
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes;

    static Key of(const db::Row &r, int column)
    {
        Key k;
        switch (r.kind(column)) {
        case db::Row::Kind::Null:
            break;
        case db::Row::Kind::Integer:
            k.kind = Number;
            k.whole = true;
            k.integer = r.integer(column);
            break;
        case db::Row::Kind::Real:
            k.kind = Number;
            k.real = r.real(column);
            break;
        case db::Row::Kind::Text: {
            k.kind = Text;
            const QByteArray t = r.utf8(column);
            k.bytes = QByteArray(t.constData(), t.size());
            break;
        }
        case db::Row::Kind::Blob:
            k.kind = Blob;
            k.bytes = r.value(column).toByteArray();
            break;
        }
        return k;
    }
};

int compareBytes(const QByteArray &a, const QByteArray &b, Collation c)
{
    return compareText(a, b, c == Collation::NoCase);
}

struct KeyLess {
    Collation collation = Collation::Binary;
    bool operator()(const Key &a, const Key &b) const
    {
        if (a.kind != b.kind)
            return a.kind < b.kind;
        switch (a.kind) {
        case Key::Null:
            return false;
        case Key::Number:
            if (a.whole && b.whole)
                return a.integer < b.integer;
            return (a.whole ? static_cast<long double>(a.integer) : a.real)
                   < (b.whole ? static_cast<long double>(b.integer) : b.real);
        case Key::Text:
            return compareBytes(a.bytes, b.bytes, collation) < 0;
        case Key::Blob:
            return compareBytes(a.bytes, b.bytes, Collation::Binary) < 0;
        }
        return false;
    }
};

struct Group {
    QVariant value;       // the grouping column as shown
    QVector<Sum> sums;    // per measure
};
using GroupMap = std::map<Key, Group, KeyLess>;

Group &groupAt(GroupMap &groups, Key key, int measures)
{
    auto [it, added] = groups.try_emplace(std::move(key));
    if (added)
        it->second.sums.resize(measures);
    return it->second;
}

// Adds the groups of `from` into `into`; a group's shown text is the last one added.
void merge(GroupMap &into, GroupMap &&from, int measures)
{
    for (auto &[key, g] : from) {
        Group &to = groupAt(into, key, measures);
        to.value = std::move(g.value);
        for (int i = 0; i < measures; ++i)
            to.sums[i].add(g.sums.at(i));
    }
}

// A measure: SUM(arg) or COUNT(arg).
struct Measure {
    bool count = false;
    QString arg;
};

// The argument of `expr` when it is one call of `function`, its closing
// parenthesis the last character.
bool argumentOf(const QString &expr, QLatin1String function, QString *arg)
{
    const QString e = expr.trimmed();
    if (!e.startsWith(function, Qt::CaseInsensitive) || e.size() < function.size() + 2
        || e.at(function.size()) != QLatin1Char('(') || !e.endsWith(QLatin1Char(')')))
        return false;
    int depth = 0;
    bool quoted = false;
    for (qsizetype i = function.size(); i < e.size(); ++i) {
        const QChar c = e.at(i);
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('('))
            ++depth;
        else if (!quoted && c == QLatin1Char(')') && --depth == 0 && i != e.size() - 1)
            return false;   // "SUM(a) + SUM(b)"
    }
    *arg = e.mid(function.size() + 1, e.size() - function.size() - 2).trimmed();
    return depth == 0 && !arg->isEmpty();
}

QVector<Measure> measuresOf(const Select &s)
{
    QVector<Measure> out;
    for (const Column &c : s.columns.mid(1)) {
        Measure m;
        if (argumentOf(c.expr, QLatin1String("SUM"), &m.arg))
            m.count = false;
        else if (argumentOf(c.expr, QLatin1String("COUNT"), &m.arg))
            m.count = true;
        else
            throw db::Error(QStringLiteral("分组的合计列只能是一个 SUM 或 COUNT：%1").arg(c.expr));
        out << m;
    }
    return out;
}

// What a part groups by: the record's key in two steps, else the grouping.
QString partKey(const Select &s)
{
    return s.preKey.isEmpty() ? s.groupBy : s.preKey;
}

QString partTail(const Select &s, const Where &where)
{
    return QStringLiteral(" FROM %1 WHERE (%2)%3 AND (%4.ID BETWEEN ? AND ?)")
        .arg(s.from, s.where.isEmpty() ? QStringLiteral("1 = 1") : s.where, where.sql, s.partTable);
}

// A part line by line: the key and each measure's value of every row.
QString lineSql(const Select &s, const QVector<Measure> &measures, const Where &where)
{
    QStringList cols{partKey(s)};
    for (const Measure &m : measures) {
        if (!m.count)
            cols << QStringLiteral("(%1)").arg(m.arg);
        else if (m.arg == QLatin1String("*"))
            cols << QStringLiteral("1");
        else
            cols << QStringLiteral("CASE WHEN (%1) IS NULL THEN 0 ELSE 1 END").arg(m.arg);
    }
    return QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + partTail(s, where);
}

void requireReadable(const Select &s)
{
    if (s.partTable.isEmpty() || s.groupBy.isEmpty() || !s.orderBy.isEmpty() || s.columns.isEmpty()
        || s.columns.first().expr != s.groupBy || (!s.preKey.isEmpty() && s.preTable.isEmpty()))
        throw db::Error(QStringLiteral("分组语句不能分段读取：%1").arg(s.groupBy));
    if (!s.from.startsWith(partFrom(s.partTable, {})))
        throw db::Error(QStringLiteral("分段读取须从 %1 的编号范围开始：%2").arg(s.partTable, s.from));
    if (s.columns.first().collation == Collation::Unknown)
        throw db::Error(QStringLiteral("分组“%1”的比较方式未知，不能合并各段的分组").arg(s.groupBy));
}

} // namespace

void setAfterPart(std::function<void()> hook)
{
    g_afterPart = std::move(hook);
}

Collation collationOf(const QString &table, const QString &column)
{
    const schema::Table *t = schema::table(table);
    if (!t)
        return Collation::Unknown;
    if (column.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
        return Collation::Binary;
    for (const schema::Column &c : t->columns)
        if (c.name.compare(column, Qt::CaseInsensitive) == 0) {
            // Every text column is declared COLLATE NOCASE (schema.cpp).
            if (c.type.startsWith(QLatin1String("VARCHAR")))
                return Collation::NoCase;
            return c.type == QLatin1String("MONEY") || c.type == QLatin1String("INT") ? Collation::Binary
                                                                                      : Collation::Unknown;
        }
    return Collation::Unknown;
}

QString partSql(const Select &s, const Where &where)
{
    const QString key = partKey(s);
    QStringList cols{key};
    for (const Measure &m : measuresOf(s))
        cols << (m.count ? QStringLiteral("COUNT(%1)").arg(m.arg) : unitsSum(m.arg));
    return QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + partTail(s, where) + QStringLiteral(" GROUP BY ")
           + key;
}

QString namesSql(const Select &s)
{
    QStringList marks;
    for (int i = 0; i < kNameKeys; ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("SELECT %1.ID, %2 FROM %1 WHERE %1.ID IN (%3)")
        .arg(s.preTable, s.columns.first().expr, marks.join(QStringLiteral(", ")));
}

Groups readGroups(db::Connection &conn, const Select &s, const Where &where, const QVector<Total> &totals)
{
    requireReadable(s);
    const QVector<Measure> measures = measuresOf(s);
    const int n = int(measures.size());
    const bool twoStep = !s.preKey.isEmpty();
    const Collation collation = s.columns.first().collation;
    Groups out;
    for (const Column &c : s.columns) {
        out.aliases << c.alias;
        out.captions << c.caption;
    }

    // In two steps the parts' groups are records, told apart by key.
    const KeyLess partLess{twoStep ? Collation::Binary : collation};
    GroupMap groups(partLess);
    const QString sql = partSql(s, where);
    // The keys there are now; documents saved after the ranges were taken
    // come in no part.
    forEachKeyRange(conn, s.partTable, [&](qint64 first, qint64 last, double) {
        db::Params params = where.params;
        params << first << last;
        // A part's groups join the others once the whole part is read;
        // beyond 64 bits of ten-thousandths, the lines added up here.
        GroupMap part(partLess);
        readSummed(
            conn, sql, lineSql(s, measures, where), params,
            [&](const db::Row &r) {
                Group &g = groupAt(part, Key::of(r, 0), n);
                g.value = r.value(0);
                for (int i = 0; i < n; ++i)
                    if (r.kind(i + 1) != db::Row::Kind::Null) {
                        if (measures.at(i).count)
                            g.sums[i].addWhole(r.integer(i + 1));
                        else
                            g.sums[i].addUnits(r.integer(i + 1));
                    }
            },
            [&] { part = GroupMap(partLess); },
            [&](const db::Row &r) {
                Group &g = groupAt(part, Key::of(r, 0), n);
                g.value = r.value(0);
                for (int i = 0; i < n; ++i)
                    g.sums[i].add(r, i + 1);
            });
        merge(groups, std::move(part), n);
        if (g_afterPart)
            g_afterPart();
    });

    if (twoStep) {
        // The shown values of the records, read once, of one moment.
        QVector<qint64> keys;
        for (const auto &[key, g] : groups)
            if (key.kind == Key::Number && key.whole)
                keys << key.integer;
        struct Shown {
            Key key;
            QVariant value;
        };
        QHash<qint64, Shown> shown;
        if (!keys.isEmpty()) {
            db::ReadTransaction read(conn);
            const QString names = namesSql(s);
            for (qsizetype from = 0; from < keys.size(); from += kNameKeys) {
                db::Params params;
                for (qsizetype i = 0; i < kNameKeys; ++i)
                    params << keys.at(qMin(from + i, keys.size() - 1));
                rt.theSQL = names;
                conn.eachRow(names, params,
                             [&](const db::Row &r) { shown.insert(r.integer(0), {Key::of(r, 1), r.value(1)}); });
            }
        }
        GroupMap named(KeyLess{collation});
        for (auto &[key, g] : groups) {
            const auto it = key.kind == Key::Number && key.whole ? shown.constFind(key.integer) : shown.cend();
            if (it == shown.cend())
                continue;   // no record (any more): as the join drops it
            Group &to = groupAt(named, it->key, n);
            to.value = it->value;
            for (int i = 0; i < n; ++i)
                to.sums[i].add(g.sums.at(i));
        }
        groups = std::move(named);
    }

    out.rows.reserve(qsizetype(groups.size()));
    for (const auto &[key, g] : groups) {
        QVariantList row{g.value};
        for (const Sum &x : g.sums)
            row << x.value();
        out.rows << row;
    }
    for (const Total &t : totals) {
        const int c = s.indexOf(t.column);
        if (c <= 0 || (!t.expr.isEmpty() && t.expr != s.columns.at(c).expr))
            throw db::Error(QStringLiteral("合计须是分组的一列：%1").arg(t.column));
        Sum sum;
        for (const auto &[key, g] : groups)
            sum.add(g.sums.at(c - 1));
        QVariant v = sum.value();
        if (v.isNull() && measures.at(c - 1).count)
            v = qlonglong(0);
        out.totals << v;
    }
    return out;
}

} // namespace lists
