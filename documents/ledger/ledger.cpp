/*
 * Implements the ledger primitives on the caller's connection, so every statement joins the
 * caller's transaction. nextNumber derives a number from the SNum record and the header table's
 * rows of the work date; myRetNum only reads it, while myTakeNum also stores the sequence.
 * saveStock updates a stock row or inserts it, and itemLog and SA_List append flow-log rows
 * stamped with rt.theWorkDate and rt.theUserName. itemLog reads the stock row for WCount, so it
 * must run after the matching stock update to log the figure after the movement.
 */
#include "documents/ledger/ledger.h"

#include "shell/datamodule/runvalues.h"
#include "shell/schema/schema.h"

#include <QDate>

namespace ledger {

namespace {

// The checked table name, the sequence taken and the finished number text, kept together so
// myTakeNum can record the sequence it returns.
struct Number {
    QString table;
    qint64 sequence = 0;
    QString text;
};

Number nextNumber(db::Connection &conn, const QString &table, const QString &prefix)
{
    Number n;
    // The table name is put into the SQL text, so it goes through schema::checkedTable first.
    n.table = schema::checkedTable(table);
    const QDate day = QDate::fromString(rt.theWorkDate, QStringLiteral("yyyy-MM-dd"));
    // A work date not in yyyy-MM-dd form stops numbering with db::Error before any query runs.
    if (!day.isValid())
        throw db::Error(QStringLiteral("营业日期无效：%1").arg(rt.theWorkDate));
    // The rows of the day count too: documents entered before a sequence
    // was recorded keep their numbers.
    const QString sql = QStringLiteral("SELECT MAX(COALESCE((SELECT theSeq FROM SNum WHERE (theTable = ?) AND (theDate = ?)), 0), "
                                       "(SELECT COUNT(*) FROM %1 WHERE (theDate = ?))) AS n")
                            .arg(n.table);
    db::Query q(conn);
    q.open(sql, {n.table, rt.theWorkDate, rt.theWorkDate});
    // Example: SNum holds 3 for the table and day and the table has 5 rows of that date, so MAX
    // gives 5 and the sequence is 6.
    n.sequence = q.value(QStringLiteral("n")).toLongLong() + 1;
    QString s = QString::number(n.sequence);
    // Padding only widens: 6 becomes "0006", while 12345 keeps all five digits.
    if (s.size() < 4)
        s = s.rightJustified(4, QLatin1Char('0'));
    // Prefix, then the work date as yyMMdd, then the padded sequence: with prefix CG and sequence
    // 6 the number ends in 0006.
    n.text = prefix + day.toString(QStringLiteral("yyMMdd")) + s;
    return n;
}

void saveStock(db::Connection &conn, const char *table, const char *key, const QString &ck, qint64 id, double delta)
{
    // The addition happens on the stored value; the row is created by the
    // first movement, and the unique (warehouse, item) index keeps one row
    // per pair.
    const QString update = QStringLiteral("UPDATE %1 SET theCount = round4(theCount + ?) WHERE (theCK = ?) AND (%2 = ?)")
                               .arg(QLatin1String(table), QLatin1String(key));
    // exec returns the rows changed; 0 means the warehouse has no row for the item yet.
    if (conn.exec(update, {delta, ck, id}) > 0)
        return;
    const QString insert = QStringLiteral("INSERT INTO %1 (theCK, %2, theCount) VALUES (?, ?, ?)")
                               .arg(QLatin1String(table), QLatin1String(key));
    // The first movement becomes the stored count, so a first issue of 2 creates a row holding -2.
    conn.exec(insert, {ck, id, delta});
}

void itemLog(db::Connection &conn, const char *log, const char *stock, const char *key, const QString &theType,
             const QString &theNum, const QString &ck, qint64 id, double in, double out, double price)
{
    const QString sql = QStringLiteral("INSERT INTO %1 (theDate, UName, theType, theNum, theCK, %3, ICount, OCount, thePrice, WCount) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                       "COALESCE((SELECT theCount FROM %2 WHERE (theCK = ?) AND (%3 = ?)), 0))")
                            .arg(QLatin1String(log), QLatin1String(stock), QLatin1String(key));
    // ck and id appear twice, once for the log's own columns and once for the WCount subquery.
    conn.exec(sql, {rt.theWorkDate, rt.theUserName, theType, theNum, ck, id, in, out, price, ck, id});
}

} // namespace

QString myRetNum(db::Connection &conn, const QString &table, const QString &prefix)
{
    return nextNumber(conn, table, prefix).text;
}

QString myTakeNum(db::Connection &conn, const QString &table, const QString &prefix)
{
    const Number n = nextNumber(conn, table, prefix);
    const QString update = QStringLiteral("UPDATE SNum SET theSeq = ? WHERE (theTable = ?) AND (theDate = ?)");
    // Updates the day's SNum row and inserts it only when no row for the table and date exists
    // yet.
    if (conn.exec(update, {n.sequence, n.table, rt.theWorkDate}) == 0) {
        const QString insert = QStringLiteral("INSERT INTO SNum (theTable, theDate, theSeq) VALUES (?, ?, ?)");
        conn.exec(insert, {n.table, rt.theWorkDate, n.sequence});
    }
    return n.text;
}

void mySaveKC_CL(db::Connection &conn, const QString &theCK, qint64 CLID, double delta)
{
    saveStock(conn, "UCL_KC", "CLID", theCK, CLID, delta);
}

void mySaveKC_SP(db::Connection &conn, const QString &theCK, qint64 SPID, double delta)
{
    saveStock(conn, "USP_KC", "SPID", theCK, SPID, delta);
}

void SCL_List(db::Connection &conn, const QString &theType, const QString &theNum, const QString &theCK, qint64 CLID,
              double ICount, double OCount, double thePrice)
{
    itemLog(conn, "SCL_List", "UCL_KC", "CLID", theType, theNum, theCK, CLID, ICount, OCount, thePrice);
}

void SSP_List(db::Connection &conn, const QString &theType, const QString &theNum, const QString &theCK, qint64 SPID,
              double ICount, double OCount, double thePrice)
{
    itemLog(conn, "SSP_List", "USP_KC", "SPID", theType, theNum, theCK, SPID, ICount, OCount, thePrice);
}

void SA_List(db::Connection &conn, const QString &theType, const QString &theNum, const QString &theMT, qint64 UID,
             double IMoney, double OMoney)
{
    const QString sql = QStringLiteral("INSERT INTO SA_List (theDate, UName, theType, theNum, theMT, UID, IMoney, OMoney) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    conn.exec(sql, {rt.theWorkDate, rt.theUserName, theType, theNum, theMT, UID, IMoney, OMoney});
}

} // namespace ledger
