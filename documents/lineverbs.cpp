/*
 * Implements the single-line delete of a production and the removal of a progress row.
 * removeProductionLine reads the line, then its header's theDel and warehouse, and refuses the
 * last line of its side. Only after these checks does it reverse the stock, write one flow-log
 * row, lower the header and progress totals and delete the line. The side index picks both the
 * registry's line table and the kSides columns, so both orders must match ProductionSide.
 */
#include "documents/lineverbs.h"

#include "documents/ledger/ledger.h"
#include "platform/db.h"
#include "shell/schema/registry.h"

namespace docs {

namespace {

// The production's columns of one line side: its totals in the header,
// which are also the columns of its order progress row.
struct SideColumns {
    const char *count;
    const char *money;
};
// Index 0 is materials and 1 is products, the same order as ProductionSide and the registry's line
// tables.
constexpr SideColumns kSides[2] = {{"CLCount", "CLMoney"}, {"SPCount", "SPMoney"}};

// Returns the first unconditional stock move of the type whose line table matches by name; without
// one it throws db::Error.
const reg::StockMove &moveOf(const reg::DocType &t, const char *lineTable)
{
    for (int m = 0; m < t.stockMoves; ++m)
        if (!t.stock[m].condition && qstrcmp(t.stock[m].lineTable, lineTable) == 0)
            return t.stock[m];
    throw db::Error(QStringLiteral("%1 没有库存变动").arg(QString::fromLatin1(lineTable)));
}

} // namespace

LineDeleteResult removeProductionLine(db::Connection &conn, ProductionSide side, qint64 lineId)
{
    const reg::DocType &t = reg::get(reg::Doc::SC);
    const int li = int(side);
    const QString lines = QString::fromLatin1(t.lines[li]);
    const QString header = QString::fromLatin1(t.header);
    const SideColumns &cols = kSides[li];

    db::Query line(conn);
    const QString lineSql = QStringLiteral("SELECT theNum, theID, thePrice, theCount, theMoney FROM %1 WHERE (ID = ?)").arg(lines);
    line.open(lineSql, {lineId});
    if (line.isEmpty())
        return LineDeleteResult::NotFound;
    const QString num = line.field(QStringLiteral("theNum"));

    // The line's own production, read now: its warehouse, whatever row a
    // list shows as current, and whether it is still live.
    const reg::StockMove &mv = moveOf(t, t.lines[li]);
    db::Query head(conn);
    const QString headSql = QStringLiteral("SELECT theDel, %1 AS ck FROM %2 WHERE (theNum = ?)")
                                .arg(QString::fromLatin1(mv.warehouse), header);
    head.open(headSql, {num});
    if (head.isEmpty())
        return LineDeleteResult::NotFound;
    if (head.field(QStringLiteral("theDel")) != QStringLiteral("否"))
        return LineDeleteResult::DocumentDeleted;
    const QString countSql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE (theNum = ?)").arg(lines);
    // The count includes the line itself, so 1 or less means deleting it would leave its side
    // empty.
    if (db::Query(conn).open(countSql, {num}).value(0, 0).toInt() <= 1)
        return LineDeleteResult::LastLine;

    const QString ck = head.field(QStringLiteral("ck"));
    const qint64 item = line.value(QStringLiteral("theID")).toLongLong();
    const double count = line.value(QStringLiteral("theCount")).toDouble();
    const double money = line.value(QStringLiteral("theMoney")).toDouble();
    const double price = line.value(QStringLiteral("thePrice")).toDouble();
    const QString logType = reg::qs(t.deleteText);
    // The reverse of the save's move: materials come back in, products go out.
    const bool in = mv.sign < 0;
    if (mv.side == reg::Side::Material) {
        ledger::mySaveKC_CL(conn, ck, item, in ? count : -count);
        ledger::SCL_List(conn, logType, num, ck, item, in ? count : 0, in ? 0 : count, price);
    } else {
        ledger::mySaveKC_SP(conn, ck, item, in ? count : -count);
        ledger::SSP_List(conn, logType, num, ck, item, in ? count : 0, in ? 0 : count, price);
    }

    // One SET fragment serves both updates, subtracting the line's count and money and rounding to
    // 4 places.
    const QString lower = QStringLiteral("%1 = ROUND(%1 - ?, 4), %2 = ROUND(%2 - ?, 4)")
                              .arg(QString::fromLatin1(cols.count), QString::fromLatin1(cols.money));
    const QString lowerHeader = QStringLiteral("UPDATE %1 SET %2 WHERE (theNum = ?)").arg(header, lower);
    conn.exec(lowerHeader, {count, money, num});
    const QString lowerProgress = QStringLiteral("UPDATE UDD_P SET %1 WHERE (theTNum = ?) AND (theType = ?)").arg(lower);
    // Only the progress row of this production with the type's progress word is lowered; a
    // production not made from an order changes no row.
    conn.exec(lowerProgress, {count, money, num, reg::qs(t.progressWord)});
    const QString removeLine = QStringLiteral("DELETE FROM %1 WHERE (ID = ?)").arg(lines);
    // The line row is deleted last, after the stock, log and totals were written from its values.
    conn.exec(removeLine, {lineId});
    return LineDeleteResult::Deleted;
}

bool removeProgressRow(db::Connection &conn, qint64 id)
{
    const QString sql = QStringLiteral("DELETE FROM UDD_P WHERE (ID = ?)");
    // exec returns the rows removed, so 0 means the row was already gone.
    return conn.exec(sql, {id}) > 0;
}

} // namespace docs
