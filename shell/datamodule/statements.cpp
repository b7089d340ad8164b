/*
 * Thin wrappers that run statements and row counts on the caller's connection. Table names pass
 * through schema::checkedTable before they reach a statement.
 */
#include "shell/datamodule/statements.h"

#include "shell/schema/schema.h"

namespace dm {

void myESQL(db::Connection &conn, const QString &sql, const db::Params &params)
{
    conn.exec(sql, params);
}

int myRetC(db::Connection &conn, const QString &sql, const db::Params &params)
{
    db::Query q(conn);
    q.open(sql, params);
    return q.recordCount();
}

QString myRetID(db::Connection &conn, const QString &table)
{
    const qint64 id = conn.lastInsertId(schema::checkedTable(table));
    // A key of zero or less gives "0".
    return id > 0 ? QString::number(id) : QStringLiteral("0");
}

QString myNum(db::Connection &conn, const QString &table, const QString &prefix)
{
    const QString sql = QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(schema::checkedTable(table));
    db::Query q(conn);
    q.open(sql);
    const qint64 n = q.value(QStringLiteral("n")).toLongLong() + 1;
    QString s = QString::number(n);
    // Only short counts are padded. For example, 41 rows with prefix "CL" give "CL000042", while
    // 1234567 rows give the seven digits unpadded.
    if (s.size() < 6)
        s = s.rightJustified(6, QLatin1Char('0'));
    return prefix + s;
}

} // namespace dm
