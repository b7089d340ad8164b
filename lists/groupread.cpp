#include "lists/groupread.h"

#include "lists/listquery.h"
#include "lists/sum.h"
#include "platform/db.h"
#include "shell/runtime.h"
#include "shell/schema/schema.h"

#include <QRegularExpression>

#include <cmath>
#include <cstring>
#include <map>

namespace lists {

namespace {

int g_partKeys = kPartKeys;

// How the database compares the texts of a grouping expression: a text
// column of the schema without regard to the case of Latin letters
// (COLLATE NOCASE), any other expression byte by byte.
enum class Collation { Binary, NoCase };

Collation collationOf(const QString &expr, const QString &from)
{
    static const QRegularExpression qualified(QStringLiteral("^\\s*([A-Za-z_]\\w*)\\.([A-Za-z_]\\w*)\\s*$"));
    static const QRegularExpression bare(QStringLiteral("^\\s*([A-Za-z_]\\w*)\\s*$"));
    static const QRegularExpression word(QStringLiteral("[A-Za-z_]\\w*"));
    auto textColumn = [](const QString &table, const QString &column) {
        const schema::Table *t = schema::table(table);
        if (!t)
            return false;
        for (const schema::Column &c : t->columns)
            if (c.name.compare(column, Qt::CaseInsensitive) == 0)
                return c.type.startsWith(QLatin1String("VARCHAR"));
        return false;
    };
    if (const QRegularExpressionMatch m = qualified.match(expr); m.hasMatch())
        return textColumn(m.captured(1), m.captured(2)) ? Collation::NoCase : Collation::Binary;
    if (const QRegularExpressionMatch m = bare.match(expr); m.hasMatch()) {
        // The column of whichever table of the FROM has it.
        for (auto it = word.globalMatch(from); it.hasNext();)
            if (textColumn(it.next().captured(0), m.captured(1)))
                return Collation::NoCase;
    }
    return Collation::Binary;
}

// A value of the grouping expression as the database compares it.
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
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        unsigned char x = uchar(a.at(i)), y = uchar(b.at(i));
        if (c == Collation::NoCase) {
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

} // namespace

int partKeys()
{
    return g_partKeys;
}

void setPartKeys(int keys)
{
    g_partKeys = keys > 0 ? keys : kPartKeys;
}

Groups readGroups(db::Connection &conn, const Select &s, const Where &where, const QVector<Total> &totals)
{
    Q_ASSERT(!s.partTable.isEmpty() && !s.groupBy.isEmpty() && s.orderBy.isEmpty() && !s.columns.isEmpty());
    Groups out;
    for (const Column &c : s.columns) {
        out.aliases << c.alias;
        out.captions << c.caption;
    }
    const int measures = int(s.columns.size()) - 1;

    // The keys there are now; documents saved after this read come in no part.
    rt.theSQL = QStringLiteral("SELECT MIN(ID), MAX(ID) FROM %1").arg(s.partTable);
    qint64 low = 0, high = -1;
    conn.eachRow(rt.theSQL, {}, [&](const db::Row &r) {
        if (r.kind(0) != db::Row::Kind::Null) {
            low = r.integer(0);
            high = r.integer(1);
        }
    });

    Where part = where;
    part.sql += QStringLiteral(" AND (%1.ID BETWEEN ? AND ?) ").arg(s.partTable);
    const QString sql = selectSql(s, part);
    std::map<Key, Group, KeyLess> groups(KeyLess{collationOf(s.groupBy, s.from)});
    const qint64 step = partKeys();
    for (qint64 at = low; at <= high;) {
        const qint64 last = high - at < step ? high : at + step - 1;
        db::Params params = where.params;
        params << at << last;
        conn.checkFile();
        rt.theSQL = sql;
        conn.eachRow(sql, params, [&](const db::Row &r) {
            auto [it, added] = groups.try_emplace(Key::of(r, 0));
            Group &g = it->second;
            if (added)
                g.sums.resize(measures);
            g.value = r.value(0);   // the last part's text of a group of several spellings
            for (int i = 0; i < measures; ++i)
                g.sums[i].add(r, i + 1);
        });
        if (last == high)
            break;
        at = last + 1;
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
        Q_ASSERT(c > 0 && (t.expr.isEmpty() || t.expr == s.columns.at(c).expr));
        Sum sum;
        for (const QVariantList &row : std::as_const(out.rows))
            sum.add(row.at(c));
        QVariant v = sum.value();
        if (v.isNull() && s.columns.at(c).expr.startsWith(QLatin1String("COUNT("), Qt::CaseInsensitive))
            v = qlonglong(0);
        out.totals << v;
    }
    return out;
}

} // namespace lists
