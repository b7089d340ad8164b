/*
 * Parses a list's FROM into its first table and a chain of INNER or CROSS joins, each an equality
 * of two table.column names, and rebuilds it so that every table is read one named way: NOT
 * INDEXED when it is reached by its ID, INDEXED BY an index led by its joined column otherwise.
 * partFrom keeps the given order of the joins behind a header, while rootedFrom reorders them so
 * they spread out from a chosen table. Text that fits none of these shapes is refused with
 * keyReadRefused's error. IdSet reads a table's IDs once, ascending, for look-ups in memory.
 */
#include "lists/joins.h"

#include "lists/keyorder.h"
#include "shell/schema/schema.h"

#include <QRegularExpression>

#include <algorithm>

namespace lists {

namespace {

// The way a table is read, as a FROM may name it after the table.
const QString kAccess = QStringLiteral("(?:\\s+NOT\\s+INDEXED|\\s+INDEXED\\s+BY\\s+\\w+)?");

} // namespace

// Only a bare "A.x = B.y" matches; a condition with AND, a constant or a function gives none,
// which joinKey skips and joinedAccess and rootedFrom refuse.
std::optional<Sides> sidesOf(const QString &on)
{
    static const QRegularExpression equal(QStringLiteral("^\\s*(\\w+)\\.(\\w+)\\s*=\\s*(\\w+)\\.(\\w+)\\s*$"));
    const QRegularExpressionMatch m = equal.match(on);
    if (!m.hasMatch())
        return std::nullopt;
    return Sides{{m.captured(1), m.captured(3)}, {m.captured(2), m.captured(4)}};
}

QString firstTable(const QString &from)
{
    static const QRegularExpression first(QStringLiteral("^\\s*(\\w+)"));
    return first.match(from).captured(1);
}

// Each join must begin exactly where the previous match ended, and its ON text runs lazily up to
// the next INNER or CROSS JOIN or to the end of the FROM.
QVector<Join> joinsOf(const QString &from)
{
    static const QRegularExpression first(QStringLiteral("^\\s*\\w+") + kAccess,
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression join(
        QStringLiteral("\\s+(?:INNER|CROSS)\\s+JOIN\\s+(\\w+)") + kAccess
            + QStringLiteral("\\s+ON\\s+(.*?)(?=\\s+(?:INNER|CROSS)\\s+JOIN\\s|\\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QVector<Join> out;
    qsizetype at = first.match(from).capturedEnd();
    for (auto it = join.globalMatch(from, at); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // A match further on would leave the text between the joins unparsed, so the scan stops
        // there.
        if (m.capturedStart() != at)
            break;
        out.push_back({m.captured(1), m.captured(2).trimmed()});
        at = m.capturedEnd();
    }
    // at is -1 when the FROM does not begin with a name; any text not taken as a join (a LEFT
    // JOIN, a comma, a WHERE) makes the FROM unreadable this way.
    if (at < 0 || !from.mid(at).trimmed().isEmpty())
        throw keyReadRefused(from);
    return out;
}

QString joinKey(const QString &from, const QString &table)
{
    for (const Join &j : joinsOf(from)) {
        const std::optional<Sides> s = sidesOf(j.on);
        if (!s)
            continue;
        // The table's ID may stand on either side; the other side must name another table, so a
        // join of a table to itself on ID gives nothing. The first such join in FROM order wins.
        for (int side = 0; side < 2; ++side)
            if (same(s->table[side], table) && same(s->column[side], QStringLiteral("ID"))
                && !same(s->table[1 - side], table))
                return s->table[1 - side] + QLatin1Char('.') + s->column[1 - side];
    }
    return QString();
}

QStringList columnsOf(const QString &text, const QString &table)
{
    // The table name is escaped into a new pattern on each call; \b keeps "UCG." from matching
    // inside "XUCG.". A column named twice, in any case, is listed once, in first-seen order.
    const QRegularExpression named(QStringLiteral("\\b%1\\.(\\w+)").arg(QRegularExpression::escape(table)),
                                   QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (auto it = named.globalMatch(text); it.hasNext();) {
        const QString c = it.next().captured(1);
        if (!out.contains(c, Qt::CaseInsensitive))
            out << c;
    }
    return out;
}

QString joinedAccess(const QString &table, const QString &on, const QStringList &used)
{
    const std::optional<Sides> s = sidesOf(on);
    if (!s)
        throw keyReadRefused(on);
    const int own = same(s->table[0], table) ? 0 : 1;
    // If neither side names the table, the condition cannot reach its rows and is refused.
    if (!same(s->table[own], table))
        throw keyReadRefused(on);
    const QString column = s->column[own];
    // Joined on its own ID, the table is reached by rowid, so NOT INDEXED keeps the planner from
    // any other index.
    if (same(column, QStringLiteral("ID")))
        return QStringLiteral(" NOT INDEXED");
    const schema::Index *index = schema::indexLedBy(table, column, used);
    // Without an index led by the joined column, each row would search the whole table, so the
    // join is refused instead.
    if (!index)
        throw keyReadRefused(QStringLiteral("%1 没有 %2 的索引").arg(table, column));
    return QStringLiteral(" INDEXED BY ") + index->name;
}

QString partFrom(const QString &header, const QVector<Join> &joins)
{
    QString from = header + QStringLiteral(" NOT INDEXED");
    for (const Join &j : joins)
        from += QStringLiteral(" CROSS JOIN %1%2 ON %3").arg(j.table, joinedAccess(j.table, j.on), j.on);
    return from;
}

QString rootedFrom(const QString &from, const QString &root, const QString &rootAccess, const QStringList &left,
                   const QString &text)
{
    QStringList tables{firstTable(from)};
    const QVector<Join> joins = joinsOf(from);
    for (const Join &j : joins)
        tables << j.table;
    if (!tables.contains(root, Qt::CaseInsensitive))
        throw keyReadRefused(QStringLiteral("%1 不在 %2 中").arg(root, from));
    QStringList placed{root};
    QString out = root + rootAccess;
    std::vector<bool> used(size_t(joins.size()), false);
    // Each pass takes the first unused join, in FROM order, that links a placed table to an
    // unplaced one, then starts again from the top; a pass that adds nothing ends the loop.
    // Example: FROM A JOIN B ON B.a = A.id JOIN C ON C.b = B.id rooted at C places B by the second
    // join, then A by the first.
    for (bool grew = true; grew;) {
        grew = false;
        for (qsizetype i = 0; i < joins.size() && !grew; ++i) {
            if (used[size_t(i)])
                continue;
            const std::optional<Sides> s = sidesOf(joins.at(i).on);
            if (!s)
                throw keyReadRefused(joins.at(i).on);
            for (int side = 0; side < 2 && !grew; ++side) {
                const QString &next = s->table[side];
                if (!placed.contains(s->table[1 - side], Qt::CaseInsensitive) || placed.contains(next, Qt::CaseInsensitive))
                    continue;
                used[size_t(i)] = true;
                grew = true;
                // A join into a table of `left` is used up but adds nothing, so tables reached
                // only beyond it stay unplaced and are refused below.
                if (left.contains(next, Qt::CaseInsensitive))
                    continue;
                placed << next;
                out += QStringLiteral(" CROSS JOIN %1%2 ON %3")
                           .arg(next, joinedAccess(next, joins.at(i).on, columnsOf(text, next)), joins.at(i).on);
            }
        }
    }
    for (const QString &t : std::as_const(tables))
        if (!placed.contains(t, Qt::CaseInsensitive) && !left.contains(t, Qt::CaseInsensitive))
            throw keyReadRefused(QStringLiteral("%1 从 %2 读不到").arg(t, root));
    return out;
}

IdSet IdSet::of(db::Connection &conn, const QString &table, const QString &condition, const db::Params &params)
{
    IdSet set;
    // The IDs come ascending, which the binary search of contains relies on.
    const QString sql =
        QStringLiteral("SELECT ID FROM %1%2 ORDER BY ID")
            .arg(schema::checkedTable(table), condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition);
    conn.eachRow(sql, params, [&](const db::Row &r) { set.m_ids.push_back(r.integer(0)); });
    // A bitmap by ID is built only when every ID lies between 0 and 2^26 - 1; IDs up to 999, for
    // example, give 1000 entries. Otherwise, and for an empty set, look-ups search m_ids.
    if (!set.m_ids.empty() && set.m_ids.front() >= 0 && set.m_ids.back() < kBitsAtMost) {
        set.m_bits.assign(size_t(set.m_ids.back()) + 1, false);
        for (const qint64 id : set.m_ids)
            set.m_bits[size_t(id)] = true;
    }
    return set;
}

bool IdSet::contains(qint64 id) const
{
    // An ID outside the bitmap's range is simply absent.
    if (!m_bits.empty())
        return id >= 0 && id < qint64(m_bits.size()) && m_bits[size_t(id)];
    return std::binary_search(m_ids.cbegin(), m_ids.cend(), id);
}

} // namespace lists
