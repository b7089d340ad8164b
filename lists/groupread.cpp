#include "lists/groupread.h"

#include "lists/collation.h"
#include "lists/keyranges.h"
#include "lists/sum.h"
#include "platform/db.h"
#include "shell/schema/schema.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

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
    QByteArray bytes;     // a Text or Blob

    // The value of the row's column; a text not copied: it lasts as long
    // as the row.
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
        case db::Row::Kind::Text:
            k.kind = Text;
            k.bytes = r.utf8(column);
            break;
        case db::Row::Kind::Blob:
            k.kind = Blob;
            k.bytes = r.value(column).toByteArray();
            break;
        }
        return k;
    }
};

// Keys compared as the database compares them: NULL first, then numbers
// by value, then texts in the collation's order, then blobs.
class KeyOrder {
public:
    explicit KeyOrder(Collation collation) : m_noCase(collation == Collation::NoCase) {}

    int compare(const Key &a, const Key &b) const
    {
        if (a.kind != b.kind)
            return a.kind < b.kind ? -1 : 1;
        switch (a.kind) {
        case Key::Null:
            return 0;
        case Key::Number:
            if (a.whole && b.whole)
                return a.integer < b.integer ? -1 : (a.integer > b.integer ? 1 : 0);
            {
                const long double x = a.whole ? static_cast<long double>(a.integer) : a.real;
                const long double y = b.whole ? static_cast<long double>(b.integer) : b.real;
                return x < y ? -1 : (y < x ? 1 : 0);
            }
        case Key::Text:
            return compareText(a.bytes, b.bytes, m_noCase);
        case Key::Blob:
            return compareText(a.bytes, b.bytes, false);
        }
        return 0;
    }
    // Equal keys hash alike: a text by its letters as the collation folds
    // them, a number by its value (a whole number and a real of its value
    // are one group).
    size_t hash(const Key &k) const
    {
        size_t h = 0xcbf29ce484222325ULL ^ size_t(k.kind);
        switch (k.kind) {
        case Key::Null:
            break;
        case Key::Number:
            if (k.whole)
                h ^= size_t(k.integer) * 0x9e3779b97f4a7c15ULL;
            else if (k.real >= -0x1p63 && k.real < 0x1p63 && k.real == std::trunc(k.real))
                h ^= size_t(static_cast<qint64>(k.real)) * 0x9e3779b97f4a7c15ULL;
            else
                h ^= qHash(k.real);
            break;
        case Key::Text:
        case Key::Blob: {
            const bool fold = m_noCase && k.kind == Key::Text;
            for (const char c : k.bytes)
                h = (h ^ fold8(uchar(c), fold)) * 0x100000001b3ULL;
            break;
        }
        }
        return h ^ (h >> 31);
    }
    // The first eight bytes of a text as the collation folds them, in an
    // integer that orders as they do (the rest padded with zeros): most
    // comparisons of a sort end there.
    quint64 prefix(const Key &k) const
    {
        quint64 p = 0;
        const bool fold = m_noCase && k.kind == Key::Text;
        for (qsizetype i = 0; i < 8; ++i)
            p = (p << 8) | (i < k.bytes.size() ? fold8(uchar(k.bytes.at(i)), fold) : 0);
        return p;
    }

private:
    static quint64 fold8(uchar x, bool fold) { return fold && x >= 'A' && x <= 'Z' ? x + ('a' - 'A') : x; }
    bool m_noCase;
};

// Groups added up as the database groups them: equal keys (as KeyOrder
// compares them) make one group; each group keeps the spelling added last
// (its bytes in one buffer of the table) and its sums, `measures` of them,
// side by side. While the keys come in their order (documents by date or
// number, read in the order of their keys) a key is the last group's or a
// new one after it: one comparison each, and the groups need no sort. The
// first key out of order makes a table of the keys' hashes, through which
// every later key finds its group.
class GroupTable {
public:
    GroupTable(Collation collation, int measures) : m_order(collation), m_measures(size_t(measures)) {}

    // The sums of the group of `key` (made when new); the group now shows
    // `key`'s spelling.
    Sum *add(const Key &key)
    {
        if (m_inOrder) {
            const int c = m_groups.empty() ? 1 : m_order.compare(key, this->key(m_groups.size() - 1));
            if (c > 0)
                return append(key, 0);
            if (c == 0)
                return found(m_groups.size() - 1, key);
            m_inOrder = false;
            for (size_t g = 0; g < m_groups.size(); ++g)
                m_groups[g].hash = m_order.hash(this->key(g));
            rehash();
        }
        return addHashed(key, m_order.hash(key));
    }
    // Adds the groups of `other` (of the same collation and measures); its
    // spellings come last.
    void add(const GroupTable &other)
    {
        for (size_t g = 0; g < other.size(); ++g) {
            Sum *to = add(other.key(g));
            const Sum *from = other.sums(g);
            for (size_t i = 0; i < m_measures; ++i)
                to[i].add(from[i]);
        }
    }
    void clear()
    {
        m_groups.clear();
        m_sums.clear();
        m_bytes.clear();
        m_slots.clear();
        m_inOrder = true;
    }
    size_t size() const { return m_groups.size(); }
    size_t measures() const { return m_measures; }
    // No more groups come: the table of the keys' hashes goes.
    void dropSearch() { std::vector<quint32>().swap(m_slots); }
    // An empty table that holds its groups in the memory of `other`'s,
    // which is left without groups.
    void takeRoom(GroupTable &other)
    {
        other.clear();
        clear();
        m_groups.swap(other.m_groups);
        m_sums.swap(other.m_sums);
        m_bytes.swap(other.m_bytes);
    }
    // The key of a group; its bytes last until the next add.
    Key key(size_t g) const
    {
        const Group &x = m_groups[g];
        Key k;
        k.kind = x.kind;
        k.whole = x.whole;
        k.integer = x.integer;
        k.real = x.real;
        if (x.kind == Key::Text || x.kind == Key::Blob)
            k.bytes = QByteArray::fromRawData(m_bytes.data() + x.at, x.length);
        return k;
    }
    // The value of a group's key, as a statement gives it (db::Row::value).
    QVariant value(size_t g) const
    {
        const Group &x = m_groups[g];
        switch (x.kind) {
        case Key::Null: return QVariant();
        case Key::Number: return x.whole ? QVariant(qlonglong(x.integer)) : QVariant(x.real);
        case Key::Text: return QString::fromUtf8(m_bytes.data() + x.at, x.length);
        case Key::Blob: return QByteArray(m_bytes.data() + x.at, x.length);
        }
        return QVariant();
    }
    const Sum *sums(size_t g) const { return &m_sums[g * m_measures]; }
    // The groups in the order one GROUP BY gives them, into `out`.
    void ordered(std::vector<size_t> *into) const
    {
        std::vector<size_t> &out = *into;
        out.resize(m_groups.size());
        if (m_inOrder) {
            for (size_t g = 0; g < out.size(); ++g)
                out[g] = g;
            return;
        }
        std::vector<std::pair<quint64, size_t>> order(m_groups.size());
        for (size_t g = 0; g < order.size(); ++g)
            order[g] = {m_groups[g].kind == Key::Text || m_groups[g].kind == Key::Blob ? m_order.prefix(key(g)) : 0, g};
        std::sort(order.begin(), order.end(), [this](const auto &a, const auto &b) {
            const Group &x = m_groups[a.second], &y = m_groups[b.second];
            if (x.kind != y.kind)
                return x.kind < y.kind;
            if (a.first != b.first)
                return a.first < b.first;
            return m_order.compare(key(a.second), key(b.second)) < 0;
        });
        for (size_t i = 0; i < order.size(); ++i)
            out[i] = order[i].second;
    }

private:
    struct Group {
        Key::Kind kind;
        bool whole;
        qint64 integer;
        double real;
        size_t hash;            // made once the keys come out of order
        qsizetype at, length;   // the spelling in m_bytes
    };

    Sum *append(const Key &key, size_t hash)
    {
        m_groups.push_back({key.kind, key.whole, key.integer, key.real, hash, 0, 0});
        spell(m_groups.back(), key.bytes);
        m_sums.resize(m_sums.size() + m_measures);
        return &m_sums[m_sums.size() - m_measures];
    }
    // The group `g`, equal to `key`: it now shows `key`'s spelling.
    Sum *found(size_t g, const Key &key)
    {
        Group &at = m_groups[g];
        if (key.bytes.size() != at.length
            || memcmp(m_bytes.data() + at.at, key.bytes.constData(), size_t(at.length)) != 0)
            spell(at, key.bytes);
        return &m_sums[g * m_measures];
    }
    Sum *addHashed(const Key &key, size_t hash)
    {
        if (2 * (m_groups.size() + 1) > m_slots.size())
            rehash();
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const quint32 slot = m_slots[i];
            if (slot == 0) {
                m_slots[i] = quint32(m_groups.size() + 1);
                return append(key, hash);
            }
            if (m_groups[slot - 1].hash == hash && m_order.compare(this->key(slot - 1), key) == 0)
                return found(slot - 1, key);
        }
    }
    void spell(Group &g, const QByteArray &bytes)
    {
        g.at = qsizetype(m_bytes.size());
        g.length = bytes.size();
        m_bytes.append(bytes.constData(), size_t(bytes.size()));
    }
    // A table of at least four slots for every two groups there are.
    void rehash()
    {
        size_t want = 64;
        while (want < 4 * (m_groups.size() + 1))
            want *= 2;
        m_slots.assign(want, 0);
        const size_t mask = m_slots.size() - 1;
        for (size_t g = 0; g < m_groups.size(); ++g) {
            size_t i = m_groups[g].hash & mask;
            while (m_slots[i] != 0)
                i = (i + 1) & mask;
            m_slots[i] = quint32(g + 1);
        }
    }

    KeyOrder m_order;
    size_t m_measures;
    bool m_inOrder = true;   // every group after the one before, and no table
    std::vector<Group> m_groups;
    std::vector<Sum> m_sums;
    std::string m_bytes;
    std::vector<quint32> m_slots;   // a group's place + 1, 0 free; a power of two, at most half full
};

} // namespace

// The groups shown, and their order.
struct GroupRows::Held {
    Held(GroupTable &&groups, std::vector<size_t> &&shown) : table(std::move(groups)), order(std::move(shown))
    {
        table.dropSearch();
    }
    GroupTable table;
    std::vector<size_t> order;
};

namespace {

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

// What a part's rows are keyed by: the record's key in two stages, else the
// grouping.
QString partKey(const Select &s)
{
    return s.preKey.isEmpty() ? s.groupBy : s.preKey;
}

// Whether a part sums its rows by document in its statement: where its key
// is a value of the document itself (it names columns of the part table
// and of no other: a date, a month, the number, a handler, the partner)
// and the documents have rows of other tables joined (their lines). The
// rows come in the order of the documents' keys, so the statement sums
// each document's rows without a sort, and the documents are grouped here
// by their key, as the parts are. Otherwise a part reads its rows one by
// one (each document's own row, or lines keyed by their item) and they
// are summed here: a sort of the part's rows by their key in the statement
// costs more than that.
bool summedByDocument(const Select &s)
{
    static const QRegularExpression column(QStringLiteral("\\b(\\w+)\\.\\w+"));
    bool any = false;
    for (auto it = column.globalMatch(partKey(s)); it.hasNext();) {
        if (!same(it.next().captured(1), s.partTable))
            return false;
        any = true;
    }
    return any && !joinsOf(s.from).isEmpty();
}

// The last column of a part's rows: the key of its document, in whose
// order the rows come (a part that gives way to another copy's save goes
// on after the last document it read).
QString resumeColumn(const Select &s)
{
    return QStringLiteral(", %1.ID").arg(s.partTable);
}

db::Connection::Resume afterDocument(qsizetype first)
{
    return {1, [first](const QVariantList &position, db::Params &params) {
                params[first] = position.at(0).toLongLong() + 1;
            }};
}

QString partTail(const Select &s, const Where &where)
{
    return QStringLiteral(" FROM %1 WHERE (%2)%3 AND (%4.ID BETWEEN ? AND ?)")
        .arg(s.from, s.where.isEmpty() ? QStringLiteral("1 = 1") : s.where, where.sql, s.partTable);
}

// A part by document: the key and each measure summed (a SUM in whole
// ten-thousandths) over each document's rows.
QString summedSql(const Select &s, const QVector<Measure> &measures, const Where &where)
{
    QStringList cols{partKey(s)};
    for (const Measure &m : measures)
        cols << (m.count ? QStringLiteral("COUNT(%1)").arg(m.arg) : unitsSum(m.arg));
    return QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + resumeColumn(s) + partTail(s, where)
           + QStringLiteral(" GROUP BY ") + s.partTable + QStringLiteral(".ID");
}

// A part row by row: the key and each measure's value of every row.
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
    return QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + resumeColumn(s) + partTail(s, where);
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
    const QVector<Measure> measures = measuresOf(s);
    return summedByDocument(s) ? summedSql(s, measures, where) : lineSql(s, measures, where);
}

QString namesSql(const Select &s, Names names)
{
    if (names == Names::Range)
        return QStringLiteral("SELECT %1.ID, %2 FROM %1 WHERE %1.ID BETWEEN ? AND ? ORDER BY %1.ID")
            .arg(s.preTable, s.columns.first().expr);
    QStringList marks;
    for (int i = 0; i < kNameKeys; ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("SELECT %1.ID, %2 FROM %1 WHERE %1.ID IN (%3) ORDER BY %1.ID")
        .arg(s.preTable, s.columns.first().expr, marks.join(QStringLiteral(", ")));
}

Groups readGroups(db::Connection &conn, const Select &s, const Where &where, const QVector<Total> &totals,
                  std::shared_ptr<GroupRows::Held> spare)
{
    requireReadable(s);
    const QVector<Measure> measures = measuresOf(s);
    const int n = int(measures.size());
    const bool twoStages = !s.preKey.isEmpty();
    const Collation collation = s.columns.first().collation;
    Groups out;
    for (const Column &c : s.columns) {
        out.aliases << c.alias;
        out.captions << c.caption;
    }

    // In two stages the parts' groups are records, told apart by key.
    const Collation partCollation = twoStages ? Collation::Binary : collation;
    GroupTable groups(partCollation, n);
    std::vector<size_t> order;
    if (spare) {
        groups.takeRoom(spare->table);
        order.swap(spare->order);
        spare.reset();
    }
    GroupTable part(partCollation, n);
    const bool summed = summedByDocument(s);
    const QString lines = lineSql(s, measures, where);
    // A part's rows one by one, their values as stored.
    const auto lineRow = [&](GroupTable &into, const db::Row &r) {
        Sum *sums = into.add(Key::of(r, 0));
        for (int i = 0; i < n; ++i)
            sums[i].add(r, i + 1);
    };
    const QString sql = summed ? summedSql(s, measures, where) : lines;
    // The keys there are now; documents saved after the ranges were taken
    // come in no part.
    forEachKeyRange(conn, s.partTable, [&](qint64 first, qint64 last, double) {
        db::Params params = where.params;
        const db::Connection::Resume resume = afterDocument(params.size());
        params << first << last;
        if (!summed) {
            conn.eachRow(lines, params, [&](const db::Row &r) { lineRow(groups, r); }, resume);
        } else {
            // A part's documents join the others once the whole part is
            // read; beyond 64 bits of ten-thousandths, its rows are added
            // up here one by one.
            part.clear();
            readSummed(
                conn, sql, lines, params,
                [&](const db::Row &r) {
                    Sum *sums = part.add(Key::of(r, 0));
                    for (int i = 0; i < n; ++i)
                        if (r.kind(i + 1) != db::Row::Kind::Null) {
                            if (measures.at(i).count)
                                sums[i].addWhole(r.integer(i + 1));
                            else
                                sums[i].addUnits(r.integer(i + 1));
                        }
                },
                [&] { part.clear(); }, [&](const db::Row &r) { lineRow(part, r); }, resume);
            groups.add(part);
        }
        if (g_afterPart)
            g_afterPart();
    });

    // The groups shown: in one stage the parts' own, else those of the
    // records' shown values.
    GroupTable named(collation, n);
    const GroupTable *shownGroups = &groups;
    if (twoStages) {
        // The records' shown values, read once, of one moment, in the order
        // of their keys, each added to the group of its value: of one
        // value, the spelling of the greatest key shows. A record gone by
        // then drops out, as the join of one statement drops it.
        std::vector<std::pair<qint64, size_t>> records;   // key, group
        records.reserve(groups.size());
        for (size_t g = 0; g < groups.size(); ++g) {
            const Key key = groups.key(g);
            if (key.kind == Key::Number && key.whole)
                records.push_back({key.integer, g});
        }
        std::sort(records.begin(), records.end());
        if (!records.empty()) {
            db::ReadTransaction read(conn);
            const QString byKey = namesSql(s, Names::ByKey), byRange = namesSql(s, Names::Range);
            size_t next = 0;   // the first record whose value is still to come
            const auto name = [&](const db::Row &r) {
                const qint64 id = r.integer(0);
                while (next < records.size() && records[next].first < id)
                    ++next;
                if (next == records.size() || records[next].first != id)
                    return;
                Sum *to = named.add(Key::of(r, 1));
                for (int i = 0; i < n; ++i)
                    to[i].add(groups.sums(records[next].second)[i]);
            };
            // Spans of keys as unsigned differences: the keys may lie at
            // both ends of 64 bits, 2^64 - 1 apart.
            const auto span = [&](size_t from, size_t to) {
                return quint64(records[to].first) - quint64(records[from].first);
            };
            for (size_t from = 0; from < records.size();) {
                // The keys within kPartKeys of the first: read as one range
                // where they fill an eighth of it at least.
                size_t to = from;
                while (to + 1 < records.size() && span(from, to + 1) < quint64(kPartKeys))
                    ++to;
                db::Params params;
                const bool asRange = 8 * quint64(to - from + 1) - 1 >= span(from, to);
                if (asRange) {
                    params << records[from].first << records[to].first;
                    from = to + 1;
                } else {
                    for (size_t i = 0; i < size_t(kNameKeys); ++i)
                        params << records[qMin(from + i, records.size() - 1)].first;
                    from += size_t(kNameKeys);
                }
                conn.eachRow(asRange ? byRange : byKey, params, name);
            }
        }
        shownGroups = &named;
    }

    shownGroups->ordered(&order);
    for (const Total &t : totals) {
        const int c = s.indexOf(t.column);
        if (c <= 0 || (!t.expr.isEmpty() && t.expr != s.columns.at(c).expr))
            throw db::Error(QStringLiteral("合计须是分组的一列：%1").arg(t.column));
        Sum sum;
        for (const size_t g : order)
            sum.add(shownGroups->sums(g)[c - 1]);
        QVariant v = sum.value();
        if (v.isNull() && measures.at(c - 1).count)
            v = qlonglong(0);
        out.totals << v;
    }
    out.rows = GroupRows(std::make_shared<GroupRows::Held>(std::move(twoStages ? named : groups), std::move(order)));
    return out;
}

std::shared_ptr<GroupRows::Held> GroupRows::release()
{
    std::shared_ptr<Held> held = std::move(m_held);
    return held.use_count() == 1 ? held : nullptr;
}

qsizetype GroupRows::size() const
{
    return m_held ? qsizetype(m_held->order.size()) : 0;
}

QVariantList GroupRows::at(qsizetype i) const
{
    QVariantList row;
    fill(i, &row);
    return row;
}

void GroupRows::fill(qsizetype i, QVariantList *row) const
{
    row->clear();
    if (i < 0 || i >= size())
        return;
    const GroupTable &t = m_held->table;
    const size_t g = m_held->order[size_t(i)];
    row->reserve(qsizetype(t.measures()) + 1);
    row->append(t.value(g));
    const Sum *sums = t.sums(g);
    for (size_t m = 0; m < t.measures(); ++m)
        row->append(sums[m].value());
}

} // namespace lists
