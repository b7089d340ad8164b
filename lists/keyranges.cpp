#include "lists/keyranges.h"

#include "platform/db.h"
#include "shell/runtime.h"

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

QString keyBoundsSql(const QString &table, const QString &within)
{
    // Each bound by a statement of its own: the engine finds MIN or MAX of
    // the key at one end of the table only when it is alone, and otherwise
    // reads the whole table. Under a criterion neither end of the key
    // serves: the index of the criterion gives the rows' keys, read once
    // for both bounds.
    if (!within.isEmpty())
        return QStringLiteral("SELECT MIN(ID), MAX(ID) FROM %1 WHERE %2").arg(table, within);
    return QStringLiteral("SELECT (SELECT MIN(ID) FROM %1), (SELECT MAX(ID) FROM %1)").arg(table);
}

void forEachKeyRange(db::Connection &conn, const QString &table,
                     const std::function<void(qint64 first, qint64 last, double share)> &part, int keys)
{
    forEachKeyRange(conn, table, QString(), {}, part, keys);
}

void forEachKeyRange(db::Connection &conn, const QString &table, const QString &within, const QVariantList &params,
                     const std::function<void(qint64 first, qint64 last, double share)> &part, int keys)
{
    conn.checkFile();
    rt.theSQL = keyBoundsSql(table, within);
    qint64 low = 0, high = -1;
    conn.eachRow(rt.theSQL, params, [&](const db::Row &r) {
        if (r.kind(0) != db::Row::Kind::Null) {
            low = r.integer(0);
            high = r.integer(1);
        }
    });
    const qint64 step = keys > 0 ? keys : partKeys();
    for (qint64 at = low; at <= high;) {
        const qint64 last = high - at < step ? high : at + step - 1;
        conn.checkFile();
        part(at, last, double(at - low) / double(high - low + 1));
        if (last == high)
            break;
        at = last + 1;
    }
}

} // namespace lists
