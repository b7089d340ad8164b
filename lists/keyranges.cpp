#include "lists/keyranges.h"

#include "platform/db.h"
#include "shell/schema/schema.h"

#include <QRegularExpression>

#include <optional>

namespace lists {

namespace {
int g_partKeys = kPartKeys;
} // namespace

int partKeys()
{
    return g_partKeys;
}

void setPartKeys(int keys)
{
    g_partKeys = keys > 0 ? keys : kPartKeys;
}

namespace {

// The column of a condition of one value of one column, "(T.c = ?)": the
// keys of its rows lie in order in the index of that column, each end found
// at once. Empty for any other condition.
QString oneValueColumn(const QString &within)
{
    static const QRegularExpression equal(QStringLiteral("^\\(*\\w+\\.(\\w+) = \\?\\)*$"));
    const QRegularExpressionMatch m = equal.match(within);
    return m.hasMatch() ? m.captured(1) : QString();
}

bool oneValue(const QString &within)
{
    return !oneValueColumn(within).isEmpty();
}

// The index that holds the rows of one value of `within` in the order of
// their keys, if any.
const schema::Index *oneValueIndex(const QString &table, const QString &within)
{
    const QString column = oneValueColumn(within);
    return column.isEmpty() ? nullptr : schema::indexOfColumn(table, column);
}

} // namespace

QString keyBoundsSql(const QString &table, const QString &within)
{
    // Each bound by a statement of its own: the engine finds MIN or MAX of
    // the key at one end of the table (or of one value of an index) only
    // when it is alone, and otherwise reads every row. Under a range of
    // values neither end of the key serves: the index of the range gives
    // the rows' keys, read once for both bounds.
    if (within.isEmpty())
        return QStringLiteral("SELECT (SELECT MIN(ID) FROM %1), (SELECT MAX(ID) FROM %1)").arg(table);
    if (oneValue(within))
        return QStringLiteral("SELECT (SELECT MIN(ID) FROM %1 WHERE %2), (SELECT MAX(ID) FROM %1 WHERE %2)").arg(table, within);
    return QStringLiteral("SELECT MIN(ID), MAX(ID) FROM %1 WHERE %2").arg(table, within);
}

QString nextKeySql(const QString &table, const QString &within)
{
    // One descent of the key's own tree, or of the index of the one value.
    if (const schema::Index *index = oneValueIndex(table, within))
        return QStringLiteral("SELECT ID FROM %1 INDEXED BY %2 WHERE %3 AND (ID > ?) ORDER BY ID LIMIT 1")
            .arg(table, index->name, within);
    return QStringLiteral("SELECT ID FROM %1 WHERE (ID > ?) ORDER BY ID LIMIT 1").arg(table);
}

void forEachKeyRange(db::Connection &conn, const QString &table,
                     const std::function<void(qint64 first, qint64 last, double share)> &part, int keys)
{
    forEachKeyRange(conn, table, QString(), {}, part, keys);
}

void forEachKeyRange(db::Connection &conn, const QString &table, const QString &within, const QVariantList &params,
                     const std::function<void(qint64 first, qint64 last, double share)> &part, int keys)
{
    // The parts keep the read's turn from one to the next while no save
    // waits, and for the read's while (Connection::holdMs) once one does: a
    // save of another copy comes between them then, not between each two
    // of them, making the read wait a whole save for each part.
    const db::TurnScope turns(conn);
    conn.checkFile();
    qint64 low = 0, high = -1;
    auto bounds = [&](const db::Row &r) {
        if (r.kind(0) != db::Row::Kind::Null) {
            low = r.integer(0);
            high = r.integer(1);
        }
    };
    const QString sql = keyBoundsSql(table, within);
    conn.eachRow(sql, within.isEmpty() ? QVariantList{} : oneValue(within) ? params + params : params, bounds);
    if (low > high)
        return;
    // After each range, the next key there is: a stretch of keys without
    // rows (keys another tool set far apart) costs no range, so there are
    // never more ranges than rows.
    const QString next = nextKeySql(table, within);
    const db::Params nextParams = oneValueIndex(table, within) ? params : db::Params{};
    // Differences of keys as unsigned numbers: the keys may lie at both
    // ends of 64 bits, 2^64 - 1 apart.
    const qint64 width = keys > 0 ? keys : partKeys();
    const double span = double(quint64(high) - quint64(low)) + 1.0;
    for (qint64 at = low;;) {
        // Beside a save the read's turn went to, a part about as long as
        // that save (db::Connection::partShare).
        const qint64 keys = qMax<qint64>(1, qint64(double(width) * conn.partShare()));
        const qint64 last = quint64(high) - quint64(at) < quint64(keys) ? high : at + (keys - 1);
        conn.checkFile();
        part(at, last, double(quint64(at) - quint64(low)) / span);
        if (last == high)
            return;
        std::optional<qint64> found;
        conn.eachRow(next, db::Params(nextParams) << last, [&](const db::Row &r) { found = r.integer(0); });
        if (!found || *found > high)
            return;   // rows saved after the bounds were read come in no range
        at = *found;
    }
}

} // namespace lists
